// Sub-emitters: the records of a parent's update and the emissions one parent
// particle makes in another system when it is born, collides or dies.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

// Fills systems with the live sub-emitters, grouped by type and without duplicates, and returns
// their number. The caller provides room for sub.subEmitters.Size() entries; properties may be
// null, the three counts may not. A disabled module yields zero everywhere.
int ParticleSystem::GetActiveSubEmitters(const SubModule& sub, ParticleSystem** systems, int32_t* properties,
                                         int* birthCount, int* collisionCount, int* deathCount)
{
    *birthCount = *collisionCount = *deathCount = 0;
    if (!sub.enabled)
        return 0;
    struct Live
    {
        ParticleSystem* system;
        const SubEmitterData* entry;
    };
    DynamicArray<Live> live(kMemTempAlloc);
    live.Reserve(sub.subEmitters.Size());
    for (const SubEmitterData& entry : sub.subEmitters)
    {
        if (entry.emitter.IsNull())
            continue;
        // The reference may resolve to nothing even when it is not null, so both the system and
        // its game object are tested.
        ParticleSystem* system = entry.emitter.Resolve();
        GameObject* gameObject = system != nullptr ? system->GetGameObject() : nullptr;
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            live.PushBack({system, &entry});
    }
    // Sorting makes each type one contiguous run and puts duplicates side by side, which the loop
    // below depends on. The counts also need births to sort before collisions and collisions
    // before deaths.
    std::sort(live.begin(), live.end(),
              [](const Live& a, const Live& b)
              {
                  if (a.entry->type != b.entry->type)
                      return a.entry->type < b.entry->type;
                  return a.entry->emitter.GetInstanceID() < b.entry->emitter.GetInstanceID();
              });
    int total = 0;
    // Turns the running total into the size of the run just ended. With 2 births, 1 collision and
    // 3 deaths the totals are 2, 3 and 6, giving 2, 3 - 2 = 1 and 6 - 2 - 1 = 3. A type without
    // entries is never closed and keeps 0.
    const auto close = [&](int type)
    {
        if (type == SubEmitterData::kSubEmitterBirth)
            *birthCount = total;
        else if (type == SubEmitterData::kSubEmitterCollision)
            *collisionCount = total - *birthCount;
        else
            *deathCount = total - *birthCount - *collisionCount;
    };
    for (size_t i = 0; i < live.Size(); ++i)
    {
        const SubEmitterData& entry = *live[i].entry;
        if (i > 0)
        {
            const SubEmitterData& previous = *live[i - 1].entry;
            // The neighbour is compared even if it was itself skipped, so three equal entries
            // collapse into one.
            if (previous.type == entry.type && previous.emitter.GetInstanceID() == entry.emitter.GetInstanceID())
                continue;
            // Closing happens before the new entry is appended, so total still covers just the
            // earlier runs.
            if (previous.type != entry.type)
                close(previous.type);
        }
        systems[total] = live[i].system;
        if (properties != nullptr)
            properties[total] = entry.properties;
        ++total;
    }
    // The last run has no following entry to close it.
    if (!live.Empty())
        close(live.Back().entry->type);
    return total;
}

// Rebuilds the context's records, one per live sub-emitter, and readies each target system to
// receive particles. It has to run before births, collisions or deaths are triggered with this
// context, because those look records up by index.
void ParticleSystem::PrepareSubEmitters(const SubModule& sub, ParticleUpdateContext& context,
                                        const ParticleSystem& parent)
{
    (void)parent;
    SubEmitterSet& set = context.subEmitterSet;
    const size_t n = sub.subEmitters.Size();
    DynamicArray<ParticleSystem*> systems(kMemTempAlloc);
    DynamicArray<int32_t> properties(kMemTempAlloc);
    systems.Resize(n);
    properties.Resize(n);
    const int total = GetActiveSubEmitters(sub, systems.Data(), properties.Data(), &set.birthCount, &set.collisionCount,
                                           &set.deathCount);
    set.records.assign(size_t(total), SubEmitterEmitInfo{});
    for (int i = 0; i < total; ++i)
    {
        SubEmitterEmitInfo& record = set.records[size_t(i)];
        ParticleSystem& system = *systems[size_t(i)];
        const ParticleSystemSettings& settings = system.GetSettings();
        // Delay, duration and lifetime multiplier are set for birth records alone, since those
        // emit over the parent particle's life; births occupy the first birthCount places.
        if (i < set.birthCount)
        {
            XorShift128 random(0);
            // Seeding from the system's own seed gives the same delay on each call while the seed
            // and the delay setting stay unchanged. The four lanes get identical input, so the
            // first result is enough.
            random.Seed(settings.randomSeed);
            const float r = random.NextFloat();
            const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f}, randoms[4] = {r, r, r, r};
            float delay[4];
            settings.startDelay.Evaluate4(zeros, randoms, delay);
            record.startDelay = delay[0];
            // A looping system never reaches the end of its emission window.
            record.duration = settings.looping ? FLT_MAX : settings.lengthInSec;
            record.startLifetimeMultiplier = system.GetModules().InitialModule_.startLifetime.scalar;
        }
        record.properties = properties[size_t(i)];
        record.system = &system;
        system.PrepareChannels();
        record.emission = system.GetModules().EmissionModule_;
        ParticleSystemState& state = system.GetState();
        // These flags are set on the target system's own state and are not cleared here.
        state.isSubEmitter = state.stopEmitting = state.proceduralInvalid = true;
        if (system.GetModules().ShapeModule_.enabled)
            system.GetModules().ShapeModule_.PrepareMeshData();
    }
}

// Runs each birth record over the particles in [first, end), turning a particle's age into a time
// on the sub-emitter's clock and emitting for the last step of it.
void ParticleSystem::EmitBirthSubEmitters(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                                          size_t end, const float deltaTimes[4])
{
    const SubEmitterSet& set = context.subEmitterSet;
    if (first >= end || set.birthCount == 0)
        return;
    for (int k = 0; k < set.birthCount; ++k)
    {
        const SubEmitterEmitInfo& record = set.records[size_t(k)];
        // A system listed as its own sub-emitter would grow the buffer it is walking.
        if (record.system == context.system)
            continue;
        const double rate =
            double(record.emission.rateOverTime.scalar) + double(record.emission.rateOverDistance.scalar);
        // Records beyond the available accumulators have nowhere to keep the fraction of a
        // particle left over between updates.
        const bool stored = k < ParticleBuffer::kMaxEmitAccumulators && k < buffer.emitAccumulatorCount;
        for (size_t group = first; group < end; group += 4)
        {
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const size_t i = group + lane;
                if (i >= end)
                    break;
                // Age in seconds minus the delay: at 50 percent of a 4 second life, 50 * 0.01 /
                // 0.25 = 2, and a delay of 0.5 gives t = 1.5.
                const float t = buffer.agePercent[i] * 0.01f / buffer.invStartLifetime[i] - record.startDelay;
                // Emits only inside the window from 0 up to, but not including, the duration; the
                // negated form also skips a NaN time.
                if (!(t >= 0.0f && t < record.duration))
                    continue;
                const float rt = float(rate) * t;
                EmissionState emission;
                emission.Restart(context.state->emissionState.random.x);
                // Without a stored accumulator the fraction is rebuilt from the rate and time: 10
                // per second at t = 1.25 gives 12.5, so 0.5 is carried in.
                emission.accumulator = stored ? buffer.emitAccumulator[k][i] : rt - std::floor(rt);
                TriggerSubEmitter(emission, record, context, buffer, SubEmitterData::kSubEmitterBirth, k, i, t,
                                  deltaTimes[i & 3], record.duration);
                // TriggerSubEmitter takes the emission by reference, so the remainder it leaves is
                // kept for this particle's next update.
                if (stored)
                    buffer.emitAccumulator[k][i] = emission.accumulator;
            }
        }
    }
}

// Describes one parent particle as an emission request: place and motion in world space, the
// inherited properties, and a count from the rates for births or from the first burst for other
// kinds.
void ParticleSystem::TriggerSubEmitter(EmissionState& emission, const SubEmitterEmitInfo& record,
                                       ParticleUpdateContext& context, const ParticleBuffer& buffer, int kind, int k,
                                       size_t index, float time, float deltaTime, float duration)
{
    SubEmitterEmitRequest request;
    request.position = Vector3f(buffer.position[0][index], buffer.position[1][index], buffer.position[2][index]);
    request.velocity = Vector3f(buffer.velocity[0][index] + buffer.animatedVelocity[0][index],
                                buffer.velocity[1][index] + buffer.animatedVelocity[1][index],
                                buffer.velocity[2][index] + buffer.animatedVelocity[2][index]);
    // EmitFromSubEmitterRequest expects world space and converts to the target's own space itself.
    if (context.settings->simulationSpace != kSimulationSpaceWorld)
    {
        request.position = context.state->localToWorld.MultiplyPoint3(request.position);
        request.velocity = context.state->localToWorld.MultiplyVector3(request.velocity);
    }
    // k counts within its kind; the offset makes it an index into the full record list.
    request.recordIndex = int(context.subEmitterSet.Offset(kind)) + k;
    // A property that is not inherited keeps the request's default.
    if ((record.properties & SubEmitterData::kInheritColor) != 0)
        std::memcpy(&request.color, &buffer.color[index], sizeof(request.color));
    if ((record.properties & SubEmitterData::kInheritSize) != 0)
    {
        const float x = buffer.size[0][index];
        // Without separate axes only x is read, and it is repeated for all three components.
        request.size =
            buffer.usesSize3D ? Vector3f(x, buffer.size[1][index], buffer.size[2][index]) : Vector3f(x, x, x);
    }
    if ((record.properties & SubEmitterData::kInheritRotation) != 0)
    {
        const float z = buffer.rotation[2][index];
        request.rotation = buffer.usesRotation3D ? Vector3f(buffer.rotation[0][index], buffer.rotation[1][index], z)
                                                 : Vector3f(z, z, z);
        if (buffer.usesAxisOfRotation)
            request.axisOfRotation = Vector3f(buffer.axisOfRotation[0][index], buffer.axisOfRotation[1][index],
                                              buffer.axisOfRotation[2][index]);
    }
    request.time = time;
    request.deltaTime = deltaTime;
    request.remainingTime = context.state->accumulatedTime;
    const EmissionModule& settings = record.emission;
    if (kind != SubEmitterData::kSubEmitterBirth)
    {
        // Collisions and deaths are single events, so rates play no part: with no burst there is
        // nothing to emit.
        if (settings.m_BurstCount == 0)
            return;
        // The upper argument is one past cntmax so that cntmax itself can be drawn.
        request.count = XorShift128::RangeInt(emission.random, settings.cnt[0], settings.cntmax[0] + 1);
        request.ratePart = 0;
    }
    else
    {
        // The interval cannot begin before the sub-emitter's clock does: time 0.01 with a step of
        // 0.03 covers 0 to 0.01, not 0.03 seconds.
        const float t0 = std::max(time - deltaTime, 0.0f);
        int ratePart = 0;
        request.count =
            EmissionModule::CalculateDistanceEmission(emission, settings, request.velocity, t0, time - t0, duration) +
            EmissionModule::CalculateTimeEmission(emission, ratePart, settings, t0, time, duration);
        request.ratePart = ratePart;
    }
    // Stored after the counting above, which advances the emission state.
    request.emission = emission;
    EmitFromSubEmitterRequest(*record.system, request);
}

// Starts the requested particles in the target system, oriented along the parent's motion, then
// simulates them through the time left in the frame.
void ParticleSystem::EmitFromSubEmitterRequest(ParticleSystem& system, const SubEmitterEmitRequest& request)
{
    InitialModule& initial = system.m_Modules->InitialModule_;
    // Particles whose lifetime would be used up by the remaining time are not created at all.
    if (request.count <= 0 || request.remainingTime >= initial.startLifetime.scalar)
        return;
    // Emit along the parent's motion.
    const float speed = Magnitude(request.velocity);
    const Vector3f dir = speed > 0.00001f ? request.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float t = std::fabs(dir.y);
    // The up vector leans away from the direction: horizontal motion gives t = 0 and up (0, 1, 0),
    // vertical motion gives t = 1 and up (0, 0, 1), so neither case has the two parallel.
    const Vector3f up(0.0f, 1.0f - t, t);
    Matrix3x3f look = IdentityMatrix3();
    if (!LookRotationToMatrix(dir, up, look))
        look = IdentityMatrix3();
    Matrix3x3f rotation = system.m_State.emitterRotation;
    rotation *= look;
    Matrix4x4f matrix;
    matrix.SetFromMatrix3x3(rotation);
    // Elements 12 to 14 hold the translation.
    matrix[12] = request.position.x;
    matrix[13] = request.position.y;
    matrix[14] = request.position.z;
    Vector3f velocity = request.velocity;
    // Matrix and velocity are both moved into the target's space, so they must be converted
    // together.
    if (system.m_Settings.simulationSpace != kSimulationSpaceWorld)
    {
        Matrix4x4f local = system.m_State.worldToLocal;
        local *= matrix;
        matrix = local;
        velocity = system.m_State.worldToLocal.MultiplyVector3(velocity);
    }

    const TimeManager* timeManager = GetTimeManager();
    float step = IsPlayModeActive() && timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
    float remaining = request.remainingTime;
    // Long catch-ups take coarser steps to bound the work: 12 seconds left with a 0.02 step and a
    // length of 5 runs about 12 steps of 1 instead of 600. A step that is already coarser is kept.
    if (remaining > 10.0f && step <= 1.0f)
        step = std::min(system.m_Settings.lengthInSec, 1.0f);
    else if (remaining > 5.0f && step <= 0.2f)
        step = std::min(system.m_Settings.lengthInSec, 0.2f);
    // Wraps a looping system's time into its length: 7 seconds at length 5 becomes 2.
    const float time =
        system.m_Settings.looping ? std::fmod(request.time, system.m_Settings.lengthInSec) : request.time;

    // These overrides live in the target's shared initial module, so they are set just before the
    // particles start and reset right after; left in place they would leak into its later
    // emissions.
    initial.startTint = request.color;
    initial.startSizeScale = request.size;
    initial.startRotationOffset = request.rotation;
    initial.startAxisOfRotation = request.axisOfRotation;
    ParticleBuffer& buffer = *system.m_Particles;
    ParticleUpdateContext context(system, system.m_Settings, system.m_State);
    int count = request.count;
    size_t oldCount = 0;
    const size_t first = AddParticleSlots(buffer, initial.maxNumParticles, count, oldCount);
    // Compares squared lengths, which avoids a square root; a near-zero axis counts as not given.
    const bool axisUnset = SqrMagnitude(request.axisOfRotation) <= 0.00001f * 0.00001f;
    if (count > 0)
        StartNewParticles(context, request.emission, true, velocity, matrix, buffer, first, request.deltaTime, time,
                          request.ratePart, 0.0f, count, axisUnset);
    initial.ResetStartOverrides();
    // Catch the new particles up with the rest of the frame.
    if (step > 0.0001f)
    {
        const float steps[4] = {step, step, step, step};
        int emitted = count;
        // Whole steps only: 0.05 left at a step of 0.02 runs twice and leaves 0.01. The loop also
        // ends once none of the new particles is left.
        while (remaining >= step && buffer.Count() > first)
        {
            remaining -= step;
            ModulePass1(context, buffer, first, buffer.Count(), steps);
            IntegrateParticles(context, buffer, first, steps, &emitted);
            ModulePass2(context, buffer, first, steps);
        }
        count = emitted;
    }
    // Uses the count after the catch-up, so particles that died during it are not included.
    buffer.CompactRange(first, oldCount, size_t(std::max(count, 0)));
    context.ReleaseUpdateData();
}
