// The per-step passes of the rotation and custom-data modules, and the
// size passes the renderer and the script queries apply to output sizes.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Modules/OutputModules.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"

using ModuleLanes::Ages;
using ModuleLanes::GroupEnd;
using ModuleLanes::Seeded;

namespace
{
// Both rotation passes draw the flip with this offset through AddSpin, so with equal thresholds a
// particle turns the same way in both.
constexpr uint32_t kFlipSeedOffset = 0xFF2BB1A4u;
constexpr uint32_t kRotationSeedOffset = 0x6AED452Eu;
constexpr uint32_t kRotationBySpeedSeedOffset = 0xDEC4AEA1u;
// Shared by the render pass and the single-particle query, so both use the same random value for a
// particle.
constexpr uint32_t kSizeSeedOffset = uint32_t(-1926462415);
constexpr uint32_t kSizeBySpeedSeedOffset = SizeBySpeedModule::kRandomOffset;
// Vector components count up from 1940387771 (plus 4k + i) and colour streams count down from
// 1940387770 (minus k), so the two modes never share an offset.
constexpr uint32_t kCustomVectorSeedOffset = 1940387763u + 8u;
constexpr uint32_t kCustomColorSeedOffset = 1940387770u;

Vector3f TotalVelocity(const ParticleBuffer& buffer, size_t i)
{
    return ModuleLanes::Get(buffer.velocity, i) + ModuleLanes::Get(buffer.animatedVelocity, i);
}

// rotationalSpeed += flip × curve(t, r) on the axes the module drives.
template <class Times>
void AddSpin(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes, uint32_t offset,
             float flipThreshold, ParticleBuffer& buffer, size_t first, size_t end, const Times& times)
{
    // A buffer that keeps no rotational speed is left untouched, before any curve is evaluated.
    if (!buffer.usesRotationalSpeed)
        return;
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    // All four lanes of a group are read and written, even those past end: for the range 0 to 5,
    // the second group covers 4 to 7. The buffer's arrays must therefore hold whole groups.
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], r[4], flip[4];
        times(group, t);
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t seed = buffer.randomSeed[group + size_t(lane)];
            r[lane] = ParticleRandom01(seed, offset);
            // With a threshold of 0.3, a draw of 0.7 keeps the direction and a draw of 0.2
            // reverses it, so about 30% of particles turn the other way. A draw equal to the
            // threshold also reverses.
            flip[lane] = flipThreshold < ParticleRandom01(seed, kFlipSeedOffset) ? 1.0f : -1.0f;
        }
        // Without separate axes only the third curve runs, and the spin about x and y stays as it
        // was.
        for (int a = separateAxes ? 0 : 2; a < 3; ++a)
        {
            float v[4];
            curves[a]->Evaluate4(t, r, v);
            // The spin is added, so the rotation passes sum up. It has to be cleared once per
            // sub-step before them, and running a range twice would count it twice.
            for (int lane = 0; lane < 4; ++lane)
                buffer.rotationalSpeed[a].Data()[group + size_t(lane)] += flip[lane] * v[lane];
        }
    }
}

// Render sizes ×= max(0, curve), the axes' curves shared unless separate.
template <class Times>
void ScaleSizes(const MinMaxCurve& curve, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes,
                uint32_t offset, const ParticleBuffer& buffer, float* const sizes[3], const Times& times)
{
    const MinMaxCurve* const curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    // With one axis only sizes[0] is touched and the y and z curves have no effect, even when
    // separateAxes is set.
    const int axes = buffer.usesSize3D ? 3 : 1;
    for (size_t group = 0; group < GroupEnd(buffer.Count()); group += 4)
    {
        float t[4], r[4];
        times(group, t);
        // One draw per particle serves all axes. With a shared curve a 3D size thus scales evenly
        // and keeps its proportions.
        for (int lane = 0; lane < 4; ++lane)
            r[lane] = ParticleRandom01(buffer.randomSeed[group + size_t(lane)], offset);
        for (int a = 0; a < axes; ++a)
        {
            float s[4];
            curves[a]->Evaluate4(t, r, s);
            // A negative curve value gives size 0 instead of a mirrored particle. Factors
            // multiply: size 2 with a curve value of 0.25 becomes 0.5.
            for (int lane = 0; lane < 4; ++lane)
                sizes[a][group + size_t(lane)] *= std::max(0.0f, s[lane]);
        }
    }
}

// One particle's size ×= max(0, curve) at (t, r).
void ScaleOneSize(const MinMaxCurve& curve, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes, bool size3D,
                  float t, float r, float* size)
{
    const MinMaxCurve* const curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    // Evaluate4 works on four lanes, so the single particle fills them all and lane 0 is the
    // answer.
    const float times[4] = {t, t, t, t}, randoms[4] = {r, r, r, r};
    for (int a = 0; a < (size3D ? 3 : 1); ++a)
    {
        float s[4];
        curves[a]->Evaluate4(times, randoms, s);
        size[a] *= std::max(0.0f, s[0]);
    }
}
} // namespace

// ---- Rotation

void RotationModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleBuffer& buffer, float flipThreshold, size_t first, size_t end) const
{
    (void)settings, (void)state;
    AddSpin(x, y, curve, separateAxes, kRotationSeedOffset, flipThreshold, buffer, first, end,
            [&](size_t group, float t[4]) { Ages(buffer, group, t); });
}

void RotationBySpeedModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                   ParticleBuffer& buffer, float flipThreshold, size_t first, size_t end) const
{
    (void)settings, (void)state;
    const ModuleLanes::SpeedToTime map(range);
    AddSpin(x, y, curve, separateAxes, kRotationBySpeedSeedOffset, flipThreshold, buffer, first, end,
            [&](size_t group, float t[4])
            {
                // The speed includes the animated velocity as it stands now, so whatever adds to
                // that velocity must run earlier to count here.
                for (int lane = 0; lane < 4; ++lane)
                    t[lane] = map.At(TotalVelocity(buffer, group + size_t(lane)));
            });
}

// ---- Size

void SizeModule::ApplyToRenderSizes(const ParticleBuffer& buffer, float* const sizes[3]) const
{
    ScaleSizes(curve, y, z, separateAxes, kSizeSeedOffset, buffer, sizes,
               [&](size_t group, float t[4]) { Ages(buffer, group, t); });
}

void SizeModule::ComputeParticleSize(const Particle& particle, bool size3D, float* size) const
{
    // A start lifetime of 4 with 1 remaining gives the age 0.75. A zero start lifetime gives age 0
    // and avoids the division. The result isn't clamped: a negative remaining lifetime gives an
    // age above 1.
    const float t = particle.startLifetime != 0.0f
                        ? float((double(particle.startLifetime) - double(particle.remainingLifetime)) /
                                double(particle.startLifetime))
                        : 0.0f;
    ScaleOneSize(curve, y, z, separateAxes, size3D, t, ParticleRandom01(particle.randomSeed, kSizeSeedOffset), size);
}

void SizeBySpeedModule::EvaluateParticle(const Particle& particle, bool size3D, float* size) const
{
    const ModuleLanes::SpeedToTime map(range);
    // Adds the same two velocities as TotalVelocity, so a query maps the speed the way the
    // per-step passes do.
    ScaleOneSize(curve, y, z, separateAxes, size3D, map.At(particle.velocity + particle.animatedVelocity),
                 ParticleRandom01(particle.randomSeed, kSizeBySpeedSeedOffset), size);
}

// ---- Custom data

void CustomDataModule::Update(ParticleBuffer& buffer, size_t first, size_t end) const
{
    // Streams the buffer doesn't use, or whose mode is neither vector nor colour, keep their
    // contents.
    for (int k = 0; k < kStreamCount; ++k)
    {
        if (!buffer.usesCustomData[k])
            continue;
        if (mode[k] == kModeVector)
        {
            // A count of 0 or less still evaluates one component, and a count above the limit is
            // cut to stay inside the arrays. Components beyond the count aren't written.
            const int components = std::clamp(vectorComponentCount[k], 1, kComponentCount);
            for (int i = 0; i < components; ++i)
                for (size_t group = first; group < GroupEnd(end); group += 4)
                {
                    float t[4], r[4];
                    Ages(buffer, group, t);
                    // The generator is seeded again from the particles' own seeds for each group,
                    // so its draws don't depend on earlier steps or groups. Component 2 of stream
                    // 1 uses the base offset plus 6.
                    ParticleRandom random = Seeded(buffer, group, kCustomVectorSeedOffset + uint32_t(4 * k + i));
                    random.NextFloat(r);
                    vector[k][i].Evaluate4(t, r, buffer.customData[k][i].Data() + group);
                }
        }
        else if (mode[k] == kModeColor)
        {
            for (size_t group = first; group < GroupEnd(end); group += 4)
            {
                float t[4], r[4];
                Ages(buffer, group, t);
                ParticleRandom random = Seeded(buffer, group, kCustomColorSeedOffset - uint32_t(k));
                random.NextFloat(r);
                ColorRGBA4 c;
                color[k].Evaluate4(t, r, c);
                const float* const channels[4] = {c.r, c.g, c.b, c.a};
                // The colour arrives as four lanes per channel, and each channel goes to its own
                // component array. All four are overwritten, whatever the vector component count
                // says.
                for (int channel = 0; channel < 4; ++channel)
                    std::copy(channels[channel], channels[channel] + 4, buffer.customData[k][channel].Data() + group);
            }
        }
    }
}
