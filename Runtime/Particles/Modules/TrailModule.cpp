// Trail recording: each step expires the points older than their lifetime
// and records a particle's position when it moved far enough from its newest
// point.
#include <algorithm>

#include "Runtime/Particles/Modules/OutputModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
constexpr uint32_t kLifetimeRandomOffset = 884714267u;
constexpr uint32_t kRatioRandomOffset = uint32_t(-1967131808);
} // namespace

void TrailModule::SetWorldSpace(bool value)
{
    // Recorded points are in the old space, so they cannot be joined to new ones. The clearing
    // waits for the next Update, which has the buffer.
    if (value != worldSpace)
        clearHistory = true;
    worldSpace = value;
}

void TrailModule::Update(const ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, float deltaTime)
{
    TrailStore& store = buffer.trailStore;
    if (clearHistory)
    {
        store.Clear();
        clearHistory = false;
    }
    const float d2 = minVertexDistance * minVertexDistance;
    trailTime += deltaTime;
    const size_t count = std::min(buffer.Count(), store.GetParticleCount());
    const bool toWorld = worldSpace && context.settings->simulationSpace != kSimulationSpaceWorld;
    for (size_t i = first; i < count; ++i)
    {
        const uint32_t seed = buffer.randomSeed[i];
        const float t = buffer.agePercent[i] * 0.01f;
        // Evaluate4 works on four lanes; one particle fills them all and lane 0 is read.
        const float times[4] = {t, t, t, t};
        const float r = ParticleRandom01(seed, kLifetimeRandomOffset);
        const float randoms[4] = {r, r, r, r};
        float values[4];
        lifetime.Evaluate4(times, randoms, values);
        float L = values[0];
        if (sizeAffectsLifetime)
        {
            float size = buffer.size[0][i];
            if (buffer.usesSize3D)
                size = std::max(size, std::max(buffer.size[1][i], buffer.size[2][i]));
            L *= size;
        }
        // L is a share of the particle's lifetime, and dividing by the inverse lifetime gives
        // seconds: 0.5 / 0.25 is 2 s.
        const float span = L / buffer.invStartLifetime[i];
        while (store.Count(i) > 0 && trailTime > store.Oldest(i).time + span)
            store.DropOldest(i);
        // Expiry has already run, so particles that stop recording still lose old points. The zero
        // ratio needs its own test because a draw of exactly 0 would pass the second one.
        if (ratio == 0.0f || ratio < ParticleRandom01(seed, kRatioRandomOffset) || !(buffer.agePercent[i] < 100.0f))
            continue;
        Vector3f p(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]);
        // Must precede the distance test, since stored points are already in the trail's space.
        if (toWorld)
            p = context.state->localToWorld.MultiplyPoint3(p);
        if (store.Count(i) > 0)
        {
            const TrailPoint& newest = store.Newest(i);
            const Vector3f delta = p - Vector3f(newest.x, newest.y, newest.z);
            // Written as a negation so that a NaN distance records nothing; with a minimum
            // distance of 0 a resting particle adds no point either.
            if (!(SqrMagnitude(delta) > d2))
                continue;
        }
        store.Record(i, TrailPoint{p.x, p.y, p.z, trailTime});
    }
}

void TrailModule::CountVertices(const ParticleBuffer& buffer)
{
    const TrailStore& store = buffer.trailStore;
    const size_t count = std::min(buffer.Count(), store.GetParticleCount());
    int32_t total = 0;
    // A trail of 3 points counts 2 * (3 + 2) = 10 vertices; a particle without points adds none.
    for (size_t i = 0; i < count; ++i)
        if (store.Count(i) > 0)
            total += 2 * (store.Count(i) + 2);
    lastVertexCount = total;
}
