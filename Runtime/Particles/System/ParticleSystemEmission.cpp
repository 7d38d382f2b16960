// Emission: slots for a counted batch, the start pipeline, the advance of
// each new particle by the part of the sub-step since its birth, and the
// capacity estimate of a listed system.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
// Rounds up to whole groups of four, the width the particle loops work in: 5 becomes 8, 8 stays 8.
size_t Round4(size_t x)
{
    return (x + 3) & ~size_t(3);
}

// round-to-nearest, plus one when that is below the value, truncated (the
// unsigned range's top for values beyond it).
unsigned RoundUp(float value)
{
    float rounded = std::nearbyint(value);
    if (rounded < value)
        rounded += 1.0f;
    // The negated comparison lets NaN in as well, which then gives 0; positive infinity gives
    // UINT_MAX.
    if (!(rounded < 4294967296.0f))
        return rounded > 0.0f ? UINT_MAX : 0u;
    return rounded > 0.0f ? unsigned(rounded) : 0u;
}
} // namespace

// Grants up to count slots and returns the index of the first, aligned to four. count is cut to
// what maxParticles leaves room for. With 5 particles, a request for 6 and a maximum of 100,
// newCount is 16, oldCount 5 and the result 8, so slots 5 to 7 are a gap until the caller
// compacts.
size_t ParticleSystem::AddParticleSlots(ParticleBuffer& buffer, int maxParticles, int& count, size_t& oldCount)
{
    const size_t old = buffer.Count();
    const size_t maximum = size_t(std::max(maxParticles, 0));
    const size_t total = std::min(maximum, old + size_t(std::max(count, 0)));
    // A buffer already at or above the maximum grants nothing and stays as it is.
    count = total > old ? int(std::min(size_t(count), total - old)) : 0;
    // With no grant the result is the unaligned old size and the buffer is not resized, so callers
    // must test count before using the index.
    if (count == 0)
    {
        oldCount = old;
        return old;
    }
    const size_t newCount = Round4(Round4(old) + size_t(count));
    buffer.Reserve((newCount + 31) & ~size_t(31));
    buffer.Resize(newCount);
    oldCount = std::min(total, old);
    return Round4(oldCount);
}

void ParticleSystem::EmitParticles(ParticleUpdateContext& context, ParticleBuffer& buffer, float t0, float t1,
                                   float deltaTime, int ratePart, int count, float backlog)
{
    (void)t0;
    if (count <= 0)
        return;
    ParticleSystem& system = *context.system;
    ParticleSystemState& state = *context.state;
    size_t oldCount = 0;
    const size_t first = AddParticleSlots(buffer, system.m_Modules->InitialModule_.maxNumParticles, count, oldCount);
    if (count == 0)
        return;
    const Matrix4x4f matrix =
        context.settings->simulationSpace != kSimulationSpaceLocal ? state.simulationMatrix : IdentityMatrix4();
    StartNewParticles(context, state.emissionState, context.settings->simulationSpace == kSimulationSpaceWorld,
                      state.emitterVelocity, matrix, buffer, first, deltaTime, t1, ratePart, backlog, count, true);
    // count may have dropped in StartNewParticles, so the compaction has to come after it.
    buffer.CompactRange(first, oldCount, size_t(count));
}

// Works on whole groups from first to the end of the buffer, padding lanes included, so that span
// must be a multiple of four, as AddParticleSlots arranges. count covers the real particles and
// comes back lower when some have already expired.
void ParticleSystem::StartNewParticles(ParticleUpdateContext& context, const EmissionState& emission,
                                       bool applyInheritance, const Vector3f& emitterVelocity,
                                       const Matrix4x4f& emissionMatrix, ParticleBuffer& buffer, size_t first,
                                       float deltaTime, float t1, int ratePart, float backlog, int& count,
                                       bool shapeMaySetAxis)
{
    ParticleSystem& system = *context.system;
    ParticleSystemModules& modules = *system.m_Modules;
    modules.InitialModule_.StartParticles(*context.settings, buffer, emissionMatrix, first, t1);
    if (modules.ShapeModule_.enabled)
        modules.ShapeModule_.SampleParticles(*context.state, buffer, emissionMatrix, first, shapeMaySetAxis);
    if (modules.LightsModule_.enabled && buffer.usesLightBits)
        modules.LightsModule_.SelectParticles(buffer, first, size_t(std::max(count, 0)));
    system.ApplyStartVelocity(buffer, first, emitterVelocity, t1, true, applyInheritance);
    const size_t end = buffer.Count();
    const float u = emission.invAmount, o = emission.accumulator;
    for (size_t group = first; group < end; group += 4)
    {
        float age[4], frac[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + lane - first;
            // The first ratePart particles are spread over the sub-step; the rest get age 0. With
            // accumulator 0.5, invAmount 0.25 and ratePart 4 the fractions are 0.125, 0.375, 0.625
            // and 0.875; a deltaTime of 0.02 makes the ages 0.0025 to 0.0175.
            frac[lane] = i < size_t(std::max(ratePart, 0)) ? std::clamp((float(i) + o) * u, 0.0f, 1.0f) : 0.0f;
            age[lane] = frac[lane] * deltaTime;
        }
        ModulePass1(context, buffer, group, group + 4, age);
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + lane;
            buffer.agePercent[i] += buffer.invStartLifetime[i] * age[lane] * 100.0f;
            for (int a = 0; a < 3; ++a)
            {
                // Steps back along the emitter's path to the place of birth. backlog is in units
                // of deltaTime: at speed 10, fraction 0.25, backlog 0 and deltaTime 0.02 the shift
                // is 0.05.
                buffer.position[a][i] -= emitterVelocity[a] * (frac[lane] + backlog) * deltaTime;
                buffer.position[a][i] += age[lane] * (buffer.velocity[a][i] + buffer.animatedVelocity[a][i]);
            }
            if (buffer.usesRotationalSpeed)
                for (int a = buffer.usesRotation3D ? 0 : 2; a < 3; ++a)
                    buffer.rotation[a][i] += buffer.rotationalSpeed[a][i] * age[lane];
        }
        if (modules.SubModule_.enabled)
            ParticleSystem::EmitBirthSubEmitters(context, buffer, group, std::min(group + 4, end), age);
    }
    // Particles already past their lifetime never join the buffer.
    size_t live = first + size_t(std::max(count, 0));
    // The last live particle replaces an expired one and i stays put, so the moved particle is
    // tested as well. Exactly 100 percent still counts as alive.
    for (size_t i = first; i < live;)
    {
        if (buffer.agePercent[i] > 100.0f)
        {
            if (i + 1 < live)
                buffer.CopyParticle(i, live - 1);
            --live;
            if (count > 0)
                --count;
        }
        else
        {
            ++i;
        }
    }
}

// Adds steady emission over the shortest lifetime to the largest burst total within one longest
// lifetime. A rate of 10, a lifetime of 1.5 and bursts of 30 at times 0, 1 and 5 give 15 plus 60,
// or 75.
unsigned ParticleSystem::EstimateMaxParticleCount() const
{
    const InitialModule& initial = m_Modules->InitialModule_;
    const EmissionModule& emission = m_Modules->EmissionModule_;
    const std::pair<float, float> lifetime = initial.startLifetime.FindMinMax();
    const std::pair<float, float> rateTime = emission.rateOverTime.FindMinMax();
    const std::pair<float, float> rateDistance = emission.rateOverDistance.FindMinMax();
    // The lane of the minimum ends.
    const unsigned ratePart = RoundUp((rateTime.first + rateDistance.first) * lifetime.first);
    unsigned burstPart = 0;
    const int bursts = std::clamp(emission.m_BurstCount, 0, int(EmissionModule::kMaxNumBursts));
    for (int i = 0; i < bursts; ++i)
    {
        uint64_t sum = 0;
        // Stops at the first burst outside the window, so times are expected in ascending order.
        // Negative counts add nothing, and the 64-bit sum cannot wrap before it is clamped.
        for (int j = i; j < bursts && emission.time[j] <= emission.time[i] + lifetime.second; ++j)
            sum += uint64_t(std::max(emission.cntmax[j], 0));
        burstPart = std::max(burstPart, unsigned(std::min<uint64_t>(sum, UINT_MAX)));
    }
    return unsigned(std::min<uint64_t>(uint64_t(burstPart) + ratePart, UINT_MAX));
}
