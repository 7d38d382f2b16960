// Colour over lifetime and colour by speed: the output colours of the
// renderer and of the script's colour query are multiplied by the
// gradient at the particle's age or mapped speed. The stored colour stays
// the start colour.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Values/PackedGradient.h"

namespace
{
// Multiplies colours by a gradient in two ways: MultiplyColors works on groups of four lanes of
// the buffer, ApplyToParticle on one particle. Each way takes a time in the gradient, from age or
// from speed, and a random number from the particle's seed and the module's offset below, so a
// particle keeps its blend between two gradients from call to call. The buffer and the particle
// are read and not changed; just the colours passed in are written.
constexpr uint32_t kColorSeedOffset = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedSeedOffset = 0x40EB95E4u;

// Colours ×= the gradient at the times the given function gives per group.
template <class Times>
void MultiplyColors(const MinMaxGradient& gradient, uint32_t offset, const ParticleBuffer& buffer, ColorRGBA32* colors,
                    const Times& times)
{
    const int16_t mode = gradient.minMaxState;
    const bool packed =
        mode == MinMaxGradient::kGradientModeGradient || mode == MinMaxGradient::kGradientModeTwoGradients;
    const PackedGradient maxTable(gradient.maxGradient);
    const PackedGradient minTable(mode == MinMaxGradient::kGradientModeTwoGradients ? gradient.minGradient
                                                                                    : gradient.maxGradient);
    // Works in whole groups: colors is read and written four entries at a time, so it needs room
    // for the full last group even when fewer particles are alive.
    for (size_t group = 0; group < ModuleLanes::GroupEnd(buffer.Count()); group += 4)
    {
        float t[4], r[4];
        times(group, t);
        // Built anew from the seeds for each group, so the numbers don't depend on how many groups
        // came before.
        ParticleRandom random = ModuleLanes::Seeded(buffer, group, offset);
        random.NextFloat(r);
        ColorRGBA32 g[4];
        if (packed)
        {
            maxTable.Evaluate4(t, g);
            if (mode == MinMaxGradient::kGradientModeTwoGradients)
            {
                ColorRGBA32 lo[4];
                minTable.Evaluate4(t, lo);
                // The weight goes from 0..1 to 0..255, cut down: 0.5 gives 127. 0 keeps the min
                // colour.
                for (int lane = 0; lane < 4; ++lane)
                    g[lane] = LerpColor32(lo[lane], g[lane], int(r[lane] * 255.0f));
            }
        }
        else
        {
            gradient.EvaluateColor32x4(t, r, g);
        }
        for (int lane = 0; lane < 4; ++lane)
            colors[group + size_t(lane)] = MultiplyColor32(colors[group + size_t(lane)], g[lane]);
    }
}

// ((g + 1) × c) >> 8 per channel: the script query's multiply.
void MultiplyQueried(ColorRGBA32& c, const ColorRGBA32& g)
{
    // The added 1 makes 255 neutral: (256 × 200) >> 8 = 200. With y = 127 the result is 100, and y
    // = 0 gives 0.
    const auto channel = [](uint8_t x, uint8_t y) { return uint8_t(((uint32_t(y) + 1u) * uint32_t(x)) >> 8); };
    c = ColorRGBA32(channel(c.r, g.r), channel(c.g, g.g), channel(c.b, g.b), channel(c.a, g.a));
}

} // namespace

void ColorModule::UpdateColors(const ParticleBuffer& buffer, ColorRGBA32* colors) const
{
    MultiplyColors(gradient, kColorSeedOffset, buffer, colors,
                   [&](size_t group, float t[4]) { ModuleLanes::Ages(buffer, group, t); });
}

void ColorModule::ApplyToParticle(const Particle& particle, ColorRGBA32& color) const
{
    // The share of the life that is over: 10 at the start and 7.5 left gives 0.25. A zero lifetime
    // reads the gradient's start instead of dividing by zero.
    const float t = particle.startLifetime != 0.0f
                        ? float((double(particle.startLifetime) - double(particle.remainingLifetime)) /
                                double(particle.startLifetime))
                        : 0.0f;
    MultiplyQueried(color, gradient.EvaluateColor32(t, ParticleRandom01(particle.randomSeed, kColorSeedOffset)));
}

void ColorBySpeedModule::UpdateColors(const ParticleBuffer& buffer, ColorRGBA32* colors) const
{
    const ModuleLanes::SpeedToTime map(range);
    MultiplyColors(gradient, kColorBySpeedSeedOffset, buffer, colors,
                   [&](size_t group, float t[4])
                   {
                       for (int lane = 0; lane < 4; ++lane)
                       {
                           const size_t i = group + size_t(lane);
                           // The speed is that of both velocities added, as in ApplyToParticle
                           // below; the two must agree for the script to see the drawn colour.
                           t[lane] = map.At(ModuleLanes::Get(buffer.velocity, i) +
                                            ModuleLanes::Get(buffer.animatedVelocity, i));
                       }
                   });
}

void ColorBySpeedModule::ApplyToParticle(const Particle& particle, ColorRGBA32& color) const
{
    const ModuleLanes::SpeedToTime map(range);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const double speed = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const float t = map.At(float(speed));
    MultiplyQueried(color, gradient.EvaluateColor32(t, ParticleRandom01(particle.randomSeed, kColorBySpeedSeedOffset)));
}
