// One simulation step of a system: time advance in sub-steps, the module
// passes, integration, deaths and emission, then the bounds.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Simulation/ParticleLanes.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
// The next float above 100: a dead particle reads above 100 without growing.
constexpr float kDeadAgePercent = 100.00001f;

// Without a manager the time reads 0, so a step can still run and stamp its stop time.
double CurrentTime()
{
    const ParticleSystemManager* manager = GetParticleSystemManager();
    return manager != nullptr ? manager->Now() : 0.0;
}

// The state's clock advance by s: a looping system wraps (once) and counts
// the loop, another stops at the duration.
void AdvanceTime(ParticleSystemState& state, const ParticleSystemSettings& settings, float s)
{
    state.time += s;
    const float d = settings.lengthInSec;
    // A time equal to the duration has not wrapped yet. With a duration of 5, going from 4.9 by
    // 0.3 gives 5.2, which a looping system turns into 0.2 and one more loop, and another system
    // into 5.
    if (state.time <= d)
        return;
    if (settings.looping)
    {
        state.time -= d;
        if (state.loopCount < INT32_MAX)
            ++state.loopCount;
    }
    else
    {
        state.time = d;
    }
}

// Owed time beyond this margin keeps the sub-step lengths of a large catch-up.
constexpr double kOwedTimeMargin = 10.0;

// Drops the owed time that can no longer show in the result. Every particle
// alive at the end is born within its longest lifetime of the end, so two
// lifetimes (the earlier one fills the buffer as it would be) plus the delay
// are enough; a looping system's clock repeats with each cycle, so it skips
// whole cycles and keeps its phase, and a finished system owes nothing more.
void CapOwedTime(ParticleSystemState& state, const ParticleSystemSettings& settings, float lifetime)
{
    // An infinite owed time becomes the largest float, because fmod of infinity would give NaN.
    const double owed = std::min(double(state.accumulatedTime), double(FLT_MAX));
    const double d = settings.lengthInSec;
    double keep = double(state.delayRemaining) + 2.0 * double(lifetime) + kOwedTimeMargin;
    if (!settings.looping)
    {
        // A system that does not loop still needs the rest of its duration, or nothing once its
        // time has reached the end.
        keep += std::max(d - double(state.time), 0.0);
        if (owed > keep)
            state.accumulatedTime = float(keep);
        return;
    }
    keep += d;
    if (!(owed > keep) || !(d > 0.0))
        return;
    // Example with duration 5, lifetime 3 and no delay: keep is 6 + 10 + 5 = 21. With 103 owed,
    // the phase is 3, kept is 3 + 4 * 5 = 23, and the 80 seconds dropped count as 16 loops. The
    // phase is kept so that the clock ends at the same point of its cycle.
    const double phase = std::fmod(owed, d);
    const double kept = phase + std::ceil((keep - phase) / d) * d;
    const double cycles = std::floor((owed - kept) / d + 0.5);
    const double room = double(INT32_MAX) - double(state.loopCount);
    // The skipped cycles are added only up to INT32_MAX, so the loop count saturates as it does in
    // AdvanceTime.
    state.loopCount += int32_t(std::clamp(cycles, 0.0, std::max(room, 0.0)));
    state.accumulatedTime = float(kept);
}

// Callers walk whole groups of four, so an index can lie past the last particle; such a lane is
// never reported dead.
bool IsDead(const ParticleBuffer& buffer, size_t index, size_t count)
{
    return index < count && buffer.agePercent[index] > 100.0f;
}
} // namespace

void ParticleSystem::FireSubEmitters(ParticleUpdateContext& context, const ParticleBuffer& buffer, int kind,
                                     size_t index)
{
    const SubEmitterSet& set = context.subEmitterSet;
    const size_t offset = set.Offset(kind);
    for (int k = 0; k < set.Count(kind); ++k)
    {
        const SubEmitterEmitInfo& record = set.records[offset + size_t(k)];
        // A system listed as its own sub-emitter would grow the buffer it is walking.
        if (record.system == context.system)
            continue;
        // Each record starts from a fresh emission state based on the system's random x, so no
        // accumulator carries over from one record to the next.
        EmissionState emission;
        emission.Restart(context.state->emissionState.random.x);
        TriggerSubEmitter(emission, record, context, buffer, kind, k, index, 0.0001f, 0.0001f, 1.0f);
    }
}

// Fixed stepping uses the fixed delta in play mode and 0.02 otherwise. Variable stepping cuts the
// span into equal parts no longer than the maximum: 0.1 with a maximum of 0.03 gives ceil(3.33) =
// 4 parts of 0.025. A maximum of zero or less leaves the span whole.
float ParticleSystem::GetSubStepLength(float scaledDelta, bool fixedTimeStep)
{
    const TimeManager* time = GetTimeManager();
    if (fixedTimeStep)
        return IsPlayModeActive() && time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    const float maximum = time != nullptr ? time->GetMaximumParticleDeltaTime() : 0.03f;
    if (maximum > 0.0f && scaledDelta > maximum)
    {
        const float parts = std::ceil(scaledDelta / maximum);
        // A span so long that the float count overflows is cut in double.
        if (std::isinf(parts))
            return float(double(scaledDelta) / std::ceil(double(scaledDelta) / double(maximum)));
        return scaledDelta / parts;
    }
    return scaledDelta;
}

// Runs one update: first-step setup, emitter velocity, buffer channels, distance emission, the
// sub-steps, then bounds and release of the data taken for the step. deltaTime is unscaled and
// serves the emitter velocity, while the simulation uses it multiplied by simulationSpeed, with
// negative speeds treated as 0.
void ParticleSystem::UpdateStep(ParticleUpdateContext& context, float deltaTime, int flags, int raycastBudget)
{
    ParticleSystem& system = *context.system;
    ParticleSystemState& state = *context.state;
    const ParticleSystemSettings& settings = *context.settings;
    ParticleBuffer& buffer = *system.m_Particles;
    if (system.m_Modules->SubModule_.enabled && context.subEmitterSet.birthCount > 0)
        buffer.SetEmitAccumulatorCount(std::min(context.subEmitterSet.birthCount, 2));
    // Rounded up to a multiple of four, so 5 becomes 8 and 0 stays 0.
    state.raycastBudget = (raycastBudget + 3) / 4 * 4;
    if (state.firstUpdatePending)
    {
        // Without this the first step would measure movement from a stale position and give the
        // emitter a false velocity.
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        // The start delay is drawn only for a system at time 0 with no culled time; one that is
        // further along keeps the delay it has. The draw depends on the random seed alone, so the
        // same seed gives the same delay.
        if (state.time == 0.0f && state.culledTime == 0.0)
        {
            const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float r = ParticleRandom01(settings.randomSeed, 0);
            const float randoms[4] = {r, r, r, r};
            float delay[4];
            settings.startDelay.Evaluate4(times, randoms, delay);
            state.delayRemaining = delay[0];
        }
        state.firstUpdatePending = false;
    }
    // A very short delta keeps the previous velocity, since dividing by it would blow up small
    // movements.
    if (state.playState == kParticleSystemPlaying && double(deltaTime) > 0.0001)
    {
        if (settings.simulationSpace == kSimulationSpaceWorld)
        {
            const Vector3f position = state.localToWorld.GetPosition();
            const Vector3f moved = position - state.previousEmitterPosition;
            if (state.rigidbodyDriven)
            {
                const Vector3f bodyMoved = state.rigidbodyPosition - state.previousRigidbodyPosition;
                // The body's own velocity is used for its share of the movement, and only what the
                // emitter moved beyond the body is divided by time. If the emitter moved 0.3 and
                // the body 0.2 in 0.1 seconds, 1 is added to the body's velocity.
                state.emitterVelocity = state.rigidbodyVelocity + (moved - bodyMoved) / deltaTime;
            }
            else
            {
                state.emitterVelocity = moved / deltaTime;
            }
        }
        else
        {
            state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        }
    }
    buffer.collisionEvents.Clear();
    // The channels must exist before any emission or module pass writes to them.
    system.PrepareChannels();
    const float scaled = std::max(settings.simulationSpeed, 0.0f) * deltaTime;
    const float step = GetSubStepLength(scaled, (flags & kUpdateFixedTimeStep) != 0);
    if (step < 0.00001f)
        return;
    if (state.playState == kParticleSystemPlaying)
    {
        state.accumulatedTime += scaled;
        const EmissionModule& emission = system.m_Modules->EmissionModule_;
        // Distance emission runs once for the whole scaled delta, ahead of the sub-steps, because
        // there is one emitter velocity per update.
        if (!state.stopEmitting && emission.enabled && emission.rateOverDistance.scalar > 0.0f)
        {
            float end = state.time + scaled;
            // With a duration of 5, time 4.8 plus 0.4 ends at 0.2 when looping and at 5 when not.
            end = settings.looping ? std::fmod(end, settings.lengthInSec) : std::min(end, settings.lengthInSec);
            const int n = EmissionModule::CalculateDistanceEmission(
                state.emissionState, emission, state.emitterVelocity, state.time, scaled, settings.lengthInSec);
            EmitParticles(context, buffer, state.time, end, scaled, n, n, 0.0f);
        }
        SimulateSubSteps(context, buffer, step, flags);
        // In procedural mode the sub-steps only keep emission records, so the particles are worked
        // out from them afterwards.
        if ((flags & kUpdateProcedural) != 0)
            UpdateProcedural(context, buffer);
    }
    system.UpdateBounds();
    // The shapes' mesh data taken for this step (the sub-emitters' first).
    for (ParticleSystem* sub : context.subEmitters)
        sub->m_Modules->ShapeModule_.ReleaseEmissionReferences();
    system.m_Modules->ShapeModule_.ReleaseEmissionReferences();
    if (system.m_Modules->TrailModule_.enabled)
        system.m_Modules->TrailModule_.CountVertices(buffer);
    context.ReleaseUpdateData();
}

// Spends the accumulated time in sub-steps, each one advancing the clock, updating existing
// particles and then emitting new ones. What is left below one sub-step stays in accumulatedTime
// for the next update: 0.05 owed with dt 0.02 runs two and keeps 0.01.
void ParticleSystem::SimulateSubSteps(ParticleUpdateContext& context, ParticleBuffer& buffer, float dt, int flags)
{
    ParticleSystem& system = *context.system;
    ParticleSystemState& state = *context.state;
    const ParticleSystemSettings& settings = *context.settings;
    const float d = settings.lengthInSec;
    // Read once before the loop. The clock stands still while a delay remains, so a system waiting
    // at time 0 still reads as at its start on the next update.
    const bool atCycleStart = state.time == 0.0f;
    const bool procedural = (flags & kUpdateProcedural) != 0;
    // The longest start lifetime is passed, since the cap must hold for the particle that lives
    // longest.
    if (double(state.accumulatedTime) > kOwedTimeMargin)
        CapOwedTime(state, settings, system.m_Modules->InitialModule_.startLifetime.FindMinMax().second);
    if (state.accumulatedTime < dt)
        return;
    float previous = dt, s = dt;
    while (state.accumulatedTime >= s)
    {
        // Large debts are paid in coarse steps, and a coarse step is kept until 5 seconds or less
        // are owed. With 12 owed, dt 0.02 and a duration of 5, steps of 1 run until 5 is left,
        // then steps of 0.02.
        if (state.accumulatedTime > 10.0f)
            s = previous > 1.0f ? previous : std::min(d, 1.0f);
        else if (state.accumulatedTime > 5.0f)
            s = previous > 0.2f ? previous : std::min(d, 0.2f);
        else
            s = dt;
        // The loop condition tested the previous length; s may have just grown, so it is tested
        // again.
        if (state.accumulatedTime < s)
            break;
        // A sub-step the float owed time cannot absorb would repeat forever.
        if (!(state.accumulatedTime - s < state.accumulatedTime))
        {
            state.accumulatedTime = 0.0f;
            break;
        }
        previous = s;
        const float t0 = state.time;
        // t0 and t1 bound the span that emission is calculated for. During the delay they are
        // equal.
        if (state.delayRemaining == 0.0f)
            AdvanceTime(state, settings, s);
        const float t1 = state.time;
        // The number of sub-steps still owed after this one: 0.1 owed at 0.02 each gives 4.
        const float backlog = std::max(state.accumulatedTime / s - 1.0f, 0.0f);
        // A system that reaches its end stops emitting at once, before the emission below. It
        // counts as stopped only when its buffer is empty, so living particles are simulated to
        // their end first.
        if (!settings.looping && t1 >= d)
        {
            state.needsRestart = state.stopEmitting = true;
            state.stopTime = CurrentTime();
            if (buffer.Count() == 0)
            {
                system.ClearParticles();
                state.playState = kParticleSystemStopped;
                system.UpdateBounds();
            }
        }
        if (!procedural)
        {
            const float lanes[4] = {s, s, s, s};
            // The planes are transformed before the passes, as the collision update in pass 2 runs
            // after the particles have moved.
            if (system.m_Modules->CollisionModule_.enabled)
                system.m_Modules->CollisionModule_.TransformPlanes(context);
            // The order matters: pass 1 runs before the move, and pass 2 sees the new positions
            // with the dead already removed. Emission follows, so particles born in this sub-step
            // are not moved by this integration.
            ModulePass1(context, buffer, 0, buffer.Count(), lanes);
            IntegrateParticles(context, buffer, 0, lanes, nullptr);
            ModulePass2(context, buffer, 0, lanes);
        }
        else
        {
            for (ProceduralEmission& record : state.proceduralEmissions)
                record.age += s;
        }
        if (!state.stopEmitting)
        {
            float e = s;
            // The sub-step that uses up the delay emits only for the remainder. A delay of 0.05 at
            // 0.02 per step goes to 0.03, then 0.01, then -0.01, so the third step emits for 0.01
            // and the delay is set to 0.
            if (atCycleStart && state.delayRemaining > 0.0f)
            {
                state.delayRemaining -= s;
                e = std::max(-state.delayRemaining, 0.0f);
                state.delayRemaining = std::max(state.delayRemaining, 0.0f);
            }
            const EmissionModule& emission = system.m_Modules->EmissionModule_;
            if (e > 0.0f && emission.enabled)
            {
                int ratePart = 0;
                const int count =
                    EmissionModule::CalculateTimeEmission(state.emissionState, ratePart, emission, t0, t1, d);
                if (!procedural)
                    EmitParticles(context, buffer, t0, t1, e, ratePart, count, backlog);
                else
                    AddProceduralEmission(system, buffer, t0, t1, e, ratePart, count, backlog);
            }
        }
        state.accumulatedTime -= s;
        // External forces get fresh bounds when another sub-step may follow; after the last one
        // UpdateStep refreshes them anyway.
        if (!procedural && state.accumulatedTime >= s && system.m_Modules->ExternalForcesModule_.enabled)
            system.UpdateBounds();
    }
}

namespace
{
// Bundles the inputs of pass 2 so that every RunPass2 overload has one signature and the table can
// hold plain function pointers. It holds references and must not outlive the ModulePass2 call.
struct Pass2Arguments
{
    ParticleUpdateContext& context;
    ParticleSystemModules& modules;
    ParticleBuffer& buffer;
    size_t first;
    const float* deltaTimes;
};

// Each module's pass-2 update, after the particles moved.
void RunPass2(SubModule&, Pass2Arguments& p)
{
    ParticleSystem::EmitBirthSubEmitters(p.context, p.buffer, p.first, p.buffer.Count(), p.deltaTimes);
}

// The module takes a single delta, that of lane 0. Sub-emitters are fired through the function
// pointer.
void RunPass2(CollisionModule& module, Pass2Arguments& p)
{
    module.Update(p.context, p.buffer, p.first, p.deltaTimes[0], &ParticleSystem::FireSubEmitters);
}

void RunPass2(TriggerModule& module, Pass2Arguments& p)
{
    module.Update(p.context, p.buffer, p.first, p.deltaTimes[0]);
}

void RunPass2(LightsModule& module, Pass2Arguments& p)
{
    module.Update(p.context, p.buffer, p.context.system->GetLightsSource());
}

void RunPass2(TrailModule& module, Pass2Arguments& p)
{
    if (p.buffer.usesTrails)
        module.Update(p.context, p.buffer, p.first, p.deltaTimes[0]);
}

// What pass 2 does for a disabled module: the points of a disabled trail
// module are dropped.
void RunPass2Disabled(TrailModule&, Pass2Arguments& p)
{
    if (p.buffer.trailStore.GetMax() > 0)
    {
        p.buffer.trailStore.Clear();
        p.buffer.SetUsesTrails(false);
    }
}

// ModulePass2 calls run without a null test, so an entry that keeps kNoStage, and with it a null
// run, must not end up in kPass2.
struct Pass2Entry
{
    const char* name = nullptr;
    int place = kNoStage;
    void (*run)(Pass2Arguments&) = nullptr;
};

// Builds the table entry for a module and checks it at compile time. A module with a RunPass2
// overload but no place fails the assertion, and one with a place but no overload does not
// compile, so table and overloads cannot drift apart.
template <class Module, int Place> constexpr Pass2Entry MakePass2Entry(const char* name)
{
    static_assert(kIsBlockModule<Module> || Place == kNoStage, "pass 2 runs the modules of the block");
    if constexpr (Place == kNoStage)
    {
        constexpr bool hasUpdate = requires(Module & m, Pass2Arguments & p)
        {
            RunPass2(m, p);
        };
        static_assert(!hasUpdate, "a module with a pass-2 update has its row's place");
        return Pass2Entry{name, Place};
    }
    else
    {
        return Pass2Entry{name, Place,
                          [](Pass2Arguments& p)
                          {
                              Module& module = p.modules.*ParticleModuleMember<Module>::kMember;
                              if (module.enabled)
                                  RunPass2(module, p);
                              else if constexpr (requires { RunPass2Disabled(module, p); })
                                  RunPass2Disabled(module, p);
                          }};
    }
}

// Takes the module name and the pass 2 column of each row and ignores the rest.
#define PASS2_ROW(Name, pass1, pass2, ...) MakePass2Entry<Name, pass2>(#Name),
PARTICLE_STAGE_TABLE(kPass2, PASS2_ROW)
#undef PASS2_ROW
} // namespace

void ParticleSystem::ModulePass2(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                                 const float deltaTimes[4])
{
    Pass2Arguments arguments{context, *context.system->m_Modules, buffer, first, deltaTimes};
    for (const Pass2Entry& entry : kPass2)
        entry.run(arguments);
}

// Ages and moves the particles from first on, removes the dead, then applies rotational speed to
// those left. deltaTimes holds one length per lane, chosen by index & 3. emissionCounter, when
// given, goes down by one for each particle removed, but not below 0.
void ParticleSystem::IntegrateParticles(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                                        const float deltaTimes[4], int* emissionCounter)
{
    const TrailModule& trails = context.system->m_Modules->TrailModule_;
    const bool keep = trails.enabled && !trails.dieWithParticles;
    size_t count = buffer.Count();
    // Rounded up to whole groups, so 5 particles process 8 lanes; the arrays must have room for
    // the padding.
    const size_t end = (count + 3) & ~size_t(3);
    float* age = buffer.agePercent.Data();
    const float* inv = buffer.invStartLifetime.Data();
    const bool even =
        deltaTimes[0] == deltaTimes[1] && deltaTimes[0] == deltaTimes[2] && deltaTimes[0] == deltaTimes[3];
    // The lane routines take one delta and whole groups, so they need equal deltas and a first
    // that is a multiple of four.
    const bool lanes = even && (first & 3) == 0;
    if (lanes)
    {
        ParticleLanes::Age(age, inv, 100.0f * deltaTimes[0], kDeadAgePercent, first, end);
    }
    else
    {
        // Age is a percentage of the lifetime: a 2 second lifetime has an inverse of 0.5, so 0.02
        // seconds adds 1. The cap keeps the dead just above 100.
        for (size_t i = first; i < end; ++i)
            age[i] = std::min(age[i] + inv[i] * 100.0f * deltaTimes[i & 3], kDeadAgePercent);
    }
    // A particle whose trail outlives it stays where it died.
    if (keep)
        for (size_t i = first; i < end; ++i)
            if (age[i] > 100.0f)
                for (int axis = 0; axis < 3; ++axis)
                    buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float* p = buffer.position[axis].Data();
        const float* v = buffer.velocity[axis].Data();
        const float* a = buffer.animatedVelocity[axis].Data();
        if (lanes)
            ParticleLanes::Move(p, v, a, deltaTimes[0], first, end);
        else
            for (size_t i = first; i < end; ++i)
                p[i] += (v[i] + a[i]) * deltaTimes[i & 3];
    }
    // The slower path is needed when a dead particle may have to stay for its trail, or when
    // removals must be counted.
    if (keep || emissionCounter != nullptr)
    {
        for (size_t group = first; group < count;)
        {
            bool removed = false;
            for (size_t lane = 4; lane-- > 0;)
            {
                const size_t i = group + lane;
                // A dead particle with trail points left stays in the buffer and is removed once
                // its trail is empty.
                if (!IsDead(buffer, i, count) || (keep && buffer.usesTrails && buffer.trailStore.Count(i) > 0))
                    continue;
                KillParticle(context, buffer, i, count);
                if (emissionCounter != nullptr && *emissionCounter > 0)
                    --*emissionCounter;
                removed = true;
            }
            // After a removal the same group is checked again, because the particle moved in from
            // the end may be dead too. With 6 particles and number 1 dead, number 5 moves into 1
            // and is then tested there. Each repeat lowers count, so the loop ends.
            if (!removed)
                group += 4;
        }
        buffer.Resize(count);
    }
    else
    {
        KillDeadParticles(count, context, buffer, first);
    }
    if (buffer.usesRotationalSpeed)
    {
        const int firstAxis = buffer.usesRotation3D ? 0 : 2;
        for (int axis = firstAxis; axis < 3; ++axis)
            for (size_t i = first; i < count; ++i)
                buffer.rotation[axis][i] += buffer.rotationalSpeed[axis][i] * deltaTimes[i & 3];
    }
}

void ParticleSystem::KillDeadParticles(size_t& count, ParticleUpdateContext& context, ParticleBuffer& buffer,
                                       size_t first)
{
    // Most steps kill nobody: one pass finds the first dead lane.
    const float* age = buffer.agePercent.Data();
    if ((first & 3) == 0 && !ParticleLanes::AnyAbove(age, 100.0f, first, (count + 3) & ~size_t(3)))
    {
        buffer.Resize(count);
        return;
    }
    // The lane test also reads the padding past count, so a hit there may belong to no particle.
    // This walk looks at real particles only, and finding none leaves the count as it was.
    size_t firstDead = first;
    while (firstDead < count && !(age[firstDead] > 100.0f))
        ++firstDead;
    if (firstDead >= count)
    {
        buffer.Resize(count);
        return;
    }
    // Back to the start of the group, since the removal loop works on whole groups.
    first = firstDead & ~size_t(3);
    for (size_t group = first; group < count;)
    {
        bool removed = false;
        for (size_t lane = 4; lane-- > 0;)
            if (IsDead(buffer, group + lane, count))
            {
                KillParticle(context, buffer, group + lane, count);
                removed = true;
            }
        if (!removed)
            group += 4;
    }
    buffer.Resize(count);
}

// Removes by moving the last particle into the gap, so particle order is not kept. Only the
// caller's count is lowered; the caller must resize the buffer when it is done.
void ParticleSystem::KillParticle(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t index, size_t& count)
{
    // Fired before the copy below overwrites the particle, whose data the sub-emitters start from.
    FireSubEmitters(context, buffer, SubEmitterData::kSubEmitterDeath, index);
    if (index + 1 < count)
        buffer.CopyParticle(index, count - 1);
    --count;
}

// Switches on the optional buffer channels that the enabled modules and the renderer need. Trails
// follow their module both ways; 3D size and rotation are switched off again when neither a module
// nor the state's own flag asks for them. The other channels are left on here.
void ParticleSystem::PrepareChannels()
{
    ParticleBuffer& buffer = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    GameObject* gameObject = GetGameObject();
    const ParticleSystemRendererBase* renderer =
        gameObject != nullptr ? FindParticleSystemRenderer(*gameObject) : nullptr;
    // Render mode 4 is kParticleRenderMesh.
    if (renderer != nullptr && renderer->m_RenderMode == 4 && !buffer.usesAxisOfRotation)
        buffer.EnableAxisOfRotation();
    const bool rotation3D = modules.InitialModule_.rotation3D ||
                            (modules.ShapeModule_.enabled && modules.ShapeModule_.alignToDirection) ||
                            (modules.RotationModule_.enabled && modules.RotationModule_.separateAxes) ||
                            (modules.RotationBySpeedModule_.enabled && modules.RotationBySpeedModule_.separateAxes);
    const bool size3D = modules.InitialModule_.size3D ||
                        (modules.SizeModule_.enabled && modules.SizeModule_.separateAxes) ||
                        (modules.SizeBySpeedModule_.enabled && modules.SizeBySpeedModule_.separateAxes);
    if (rotation3D && !buffer.usesRotation3D)
        buffer.EnableRotation3D();
    if (size3D && !buffer.usesSize3D)
        buffer.EnableSize3D();
    if ((modules.RotationModule_.enabled || modules.RotationBySpeedModule_.enabled) && !buffer.usesRotationalSpeed)
        buffer.EnableRotationalSpeed();
    const InheritVelocityModule& inherit = modules.InheritVelocityModule_;
    // Only curve modes need the stored velocity; ApplyStartVelocity adds the other modes straight
    // to the particle's velocity.
    if (inherit.enabled && inherit.m_Mode == InheritVelocityModule::kInheritModeInitial &&
        (inherit.m_Curve.GetMode() == MinMaxCurve::kCurveModeCurve ||
         inherit.m_Curve.GetMode() == MinMaxCurve::kCurveModeTwoCurves) &&
        !buffer.usesInitialVelocity)
        buffer.EnableInitialVelocity();
    if (modules.TrailModule_.enabled != buffer.usesTrails)
        buffer.SetUsesTrails(modules.TrailModule_.enabled);
    if (modules.LightsModule_.enabled && !buffer.usesLightBits)
        buffer.SetUsesLightBits(true);
    for (int stream = 0; stream < 2; ++stream)
        if (m_CustomDataModule->enabled && m_CustomDataModule->mode[stream] != 0 && !buffer.usesCustomData[stream])
            buffer.EnableCustomData(stream);
    if (!size3D && !m_State.hasSize3D)
        buffer.DisableSize3D();
    if (!rotation3D && !m_State.hasRotation3D)
        buffer.DisableRotation3D();
}

// Reads the body that carries the emitter, for world space systems only. It must run before
// UpdateStep, which clears firstUpdatePending and uses these values. Without a usable body
// rigidbodyDriven stays false, and the velocity comes from the emitter's movement alone.
void ParticleSystem::CaptureEmitterVelocity()
{
    m_State.rigidbodyDriven = false;
    GameObject* gameObject = GetGameObject();
    if (m_Settings.simulationSpace != kSimulationSpaceWorld || gameObject == nullptr)
        return;
    // A 3D body wins, kinematic or not; only without one is a 2D body asked.
    Component* body = nullptr;
    bool kinematic = false;
    if (PhysicsInterface* physics = GetPhysicsInterface())
        body = physics->FindRigidbodyInParents(*gameObject, kinematic);
    if (body != nullptr)
    {
        // A kinematic body also ends the search: the 2D body is not asked, and the emitter's own
        // movement is used.
        if (kinematic)
            return;
        m_State.rigidbodyVelocity = GetPhysicsInterface()->GetRigidbodyVelocity(*body);
    }
    else if (Physics2DInterface* physics2D = GetPhysics2DInterface())
    {
        Component* body2D = physics2D->FindRigidbodyInParents(*gameObject, kinematic);
        if (body2D == nullptr || kinematic)
            return;
        Vector2f velocity;
        physics2D->GetRigidbodyVelocity(velocity, *body2D);
        m_State.rigidbodyVelocity = Vector3f(velocity.x, velocity.y, 0.0f);
        body = body2D;
    }
    if (body == nullptr)
        return;
    m_State.rigidbodyDriven = true;
    const Transform* transform = body->GetGameObject() != nullptr ? body->GetGameObject()->GetTransform() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetLocalToWorldMatrix().GetPosition() : Vector3f();
    // On the first update both positions are the same, so the body's movement is zero.
    m_State.previousRigidbodyPosition = m_State.firstUpdatePending ? p : m_State.rigidbodyPosition;
    m_State.rigidbodyPosition = p;
}

// Scales the velocity already in the buffer by the start speed and adds the inherited emitter
// velocity, for the particles from first to the end. first must be a multiple of four, or the last
// group would run past the rounded end.
void ParticleSystem::ApplyStartVelocity(ParticleBuffer& buffer, size_t first, const Vector3f& emitterVelocity,
                                        float emissionTime, bool applyStartSpeed, bool applyInheritance) const
{
    const size_t end = (buffer.Count() + 3) & ~size_t(3);
    // Curves are read at the fraction of the duration, so an emission at 2.5 of 5 seconds reads
    // them at 0.5.
    const float nt = emissionTime / m_Settings.lengthInSec;
    const float times[4] = {nt, nt, nt, nt};
    const InheritVelocityModule& inherit = m_Modules->InheritVelocityModule_;
    const bool inheritInitial =
        applyInheritance && inherit.enabled && inherit.m_Mode == InheritVelocityModule::kInheritModeInitial;
    const bool inheritCurve = inherit.m_Curve.GetMode() == MinMaxCurve::kCurveModeCurve ||
                              inherit.m_Curve.GetMode() == MinMaxCurve::kCurveModeTwoCurves;
    for (size_t group = first; group < end; group += 4)
    {
        const uint32_t* seeds = buffer.randomSeed.Data() + group;
        // Speed comes first, so that it does not scale the inherited part added below.
        if (applyStartSpeed)
        {
            float randoms[4], speed[4];
            // The draw depends only on the particle's seed and a constant. Inheritance uses
            // another constant, so the two draws are separate.
            for (int lane = 0; lane < 4; ++lane)
                randoms[lane] = ParticleRandom01(seeds[lane], 0x96AA4DE3u);
            m_Modules->InitialModule_.startSpeed.Evaluate4(times, randoms, speed);
            for (int axis = 0; axis < 3; ++axis)
                for (int lane = 0; lane < 4; ++lane)
                    buffer.velocity[axis][group + lane] *= speed[lane];
        }
        if (!inheritInitial)
            continue;
        // For a curve the emitter velocity is stored per particle, if the channel is on, and
        // nothing is added to the velocity here.
        if (inheritCurve)
        {
            if (buffer.usesInitialVelocity)
                for (int lane = 0; lane < 4; ++lane)
                    for (int axis = 0; axis < 3; ++axis)
                        buffer.initialVelocity[axis][group + lane] = emitterVelocity[axis];
            continue;
        }
        float randoms[4], k[4];
        for (int lane = 0; lane < 4; ++lane)
            randoms[lane] = ParticleRandom01(seeds[lane], 0x33E627u);
        inherit.m_Curve.Evaluate4(times, randoms, k);
        for (int axis = 0; axis < 3; ++axis)
            for (int lane = 0; lane < 4; ++lane)
                buffer.velocity[axis][group + lane] += k[lane] * emitterVelocity[axis];
    }
}
