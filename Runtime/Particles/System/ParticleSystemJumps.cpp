// Time jumps: a script's Simulate with and without restart, the prewarm
// window that restart-simulation needs, culling of systems whose particles
// can be computed later in closed form, and that closed-form update itself.
#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
double Now()
{
    const ParticleSystemManager* manager = GetParticleSystemManager();
    return manager != nullptr ? manager->Now() : 0.0;
}

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Whether the curve has a closed form: constants always, curves of at most
// the polynomial form's segments.
bool Integrable(const MinMaxCurve& curve)
{
    const int16_t mode = curve.GetMode();
    return mode == MinMaxCurve::kCurveModeConstant || mode == MinMaxCurve::kCurveModeTwoConstants ||
           curve.IsIntegrable();
}

bool AllIntegrable(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return Integrable(x) && Integrable(y) && Integrable(z);
}
} // namespace

// ---- Simulate and prewarm

void ParticleSystem::StopAndClear()
{
    m_State.needsRestart = true;
    m_State.stopEmitting = true;
    m_State.stopTime = Now();
    ClearParticles();
    m_State.playState = kParticleSystemStopped;
    UpdateBounds();
}

// Without the restart flag this advances the current state by t. With it, the system restarts,
// Prewarm picks a window that ends at the wanted time, and that window is simulated. On success
// the system ends paused and RemoveFromManager has run, so a caller that wants it to go on must
// call Play, as Uncull does.
void ParticleSystem::Simulate(float t, uint32_t flags)
{
    const int fixed = (flags & kSimulateFixedTimeStep) != 0 ? kUpdateFixedTimeStep : 0;
    if ((flags & kSimulateRestart) == 0)
    {
        m_State.playState = kParticleSystemPlaying;
        UpdateOnMainThread(*this, t, fixed, 0);
    }
    else
    {
        RestartEmission();
        StopAndClear();
        Play(false);
        // The restart drew the start delay; the seek below consumes it.
        if (m_State.firstUpdatePending)
        {
            m_State.previousEmitterPosition = m_State.localToWorld.GetPosition();
            m_State.firstUpdatePending = false;
        }
        // A looping system with a nonzero t is first brought to time 0 by the window, then stepped
        // through t in full by a second update, which does not get the procedural flag.
        const bool secondUpdate = m_Settings.looping && t != 0.0f;
        float seek = secondUpdate ? 0.0f : t;
        if (!secondUpdate && m_State.time == 0.0f && m_State.delayRemaining > 0.0f)
        {
            // With a delay of 3, a t of 2 leaves 1 of the delay and seeks to 0; a t of 5 uses up
            // the delay and seeks to 2.
            const float d = m_State.delayRemaining - t;
            seek = std::max(-d, 0.0f);
            m_State.delayRemaining = std::max(d, 0.0f);
        }
        float window = 0.0f;
        if (!Prewarm(window, seek))
        {
            // This exit leaves the system stopped, not paused, and skips RemoveFromManager.
            StopAndClear();
            return;
        }
        int update = fixed;
        if (m_State.supportsProcedural && !m_State.proceduralInvalid)
            update |= kUpdateProcedural;
        UpdateOnMainThread(*this, window, update, 0);
        if (secondUpdate)
            UpdateOnMainThread(*this, t, fixed, 0);
    }
    m_State.playState = kParticleSystemPaused;
    m_State.needsRestart = false;
    RemoveFromManager();
}

// Chooses a window long enough that particles born before it would be dead by time t, and sets the
// clock and emission phase for its start. With prewarm, t 0, a longest lifetime of 3 and duration
// 5, the window is 3, the start of -3 moves one duration on to 2, and simulating 3 seconds ends at
// 5, the loop point. false means nothing is left alive or the floats are too coarse.
bool ParticleSystem::Prewarm(float& window, float t)
{
    const float fixedDt = FixedDeltaTime();
    const float lifetime = m_Modules->InitialModule_.startLifetime.FindMinMax().second;
    const float duration = m_Settings.lengthInSec;
    if (!m_Settings.looping && double(t) > double(duration) + double(lifetime))
        return false;
    // Sub-emitter descendants can outlive the parent particles, so the window covers the longer of
    // the two.
    const float descendants = m_Modules->SubModule_.enabled ? GetDescendantLifetime(lifetime) : 0.0f;
    const float L = std::max(lifetime, descendants);
    const float r = std::fmod(t, fixedDt);
    window = L + r;
    float o = float(double(t) - double(L) - double(r));
    if (!m_Settings.prewarm)
    {
        // Without prewarm nothing exists before time 0: for t 1 and a lifetime of 3 the window
        // shrinks to 1 and the start is 0.
        o = std::max(o, 0.0f);
        window = std::min(t, L + r);
    }
    // Converts system time to unscaled time: at speed 2 a window of 3 becomes 1.5. The floor keeps
    // a speed of 0 from dividing by zero.
    window = window / std::max(m_Settings.simulationSpeed, 0.001f);
    const float sign = o < 0.0f ? -1.0f : 1.0f;
    const float skipped = std::fabs(o);
    if (o < 0.0f)
        o = float(std::ceil(-o / duration)) * duration + o;
    const float end = skipped + o;
    m_State.time = std::fmod(o, duration);
    // The loop below would not end if adding fixedDt left o unchanged. That happens to a step of
    // 0.02 near 600000, where neighbouring floats are 0.0625 apart. The negated tests catch NaN as
    // well.
    if (!(float(o + fixedDt) > o) || !(float(end + fixedDt) > end))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          this);
        return false;
    }
    // The emission of the skipped span is counted, not emitted, so emission
    // continues in phase.
    EmissionState local;
    local.Restart(m_Settings.randomSeed);
    const EmissionModule& emission = m_Modules->EmissionModule_;
    while (end > o + 0.0001f)
    {
        const float next = o + fixedDt;
        if (emission.enabled)
        {
            int ratePart = 0;
            // Both ends are wrapped into the cycle, so the second can be the smaller: with
            // duration 5, a step from 4.99 to 5.01 is passed as 4.99 and 0.01.
            EmissionModule::CalculateTimeEmission(local, ratePart, emission, std::fmod(o, duration),
                                                  std::fmod(next, duration), duration);
        }
        o = next;
    }
    // A start before time 0 takes the complement, so 0.3 left in the local accumulator becomes
    // 0.7, plus the small offset.
    m_State.emissionState.accumulator = (sign > 0.0f ? local.accumulator : 1.0f - local.accumulator) + 0.0001f;
    return true;
}

// ---- Culling

namespace
{
// The closed-form contributions of the rotation, velocity and force modules
// are not part of the procedural update yet: their systems are stepped
// while one of them is enabled.
constexpr bool kClosedFormModuleContributions = false;

// The procedural path's condition on each module whose row names one.
bool ProceduralAllows(const InitialModule& initial)
{
    // UpdateProcedural reads the modifier's scalar once for the whole buffer, which fits a
    // constant and no other mode.
    return !initial.enabled || initial.gravityModifier.GetMode() == MinMaxCurve::kCurveModeConstant;
}

bool ProceduralAllows(const EmissionModule& emission)
{
    return emission.rateOverDistance.scalar == 0.0f;
}

bool ProceduralAllows(const RotationModule& rotation)
{
    if (!rotation.enabled)
        return true;
    const bool integrable =
        Integrable(rotation.curve) && (!rotation.separateAxes || (Integrable(rotation.x) && Integrable(rotation.y)));
    return integrable && kClosedFormModuleContributions;
}

bool ProceduralAllows(const VelocityModule& velocity)
{
    if (!velocity.enabled)
        return true;
    return AllIntegrable(velocity.x, velocity.y, velocity.z) && kClosedFormModuleContributions;
}

bool ProceduralAllows(const ForceModule& force)
{
    if (!force.enabled)
        return true;
    // Randomizing per frame makes the path depend on the steps taken, which rules out a closed
    // form.
    return AllIntegrable(force.x, force.y, force.z) && !force.randomizePerFrame && kClosedFormModuleContributions;
}

template <ParticleModuleProcedural Kind, class Module> bool ProceduralTerm(const Module& module)
{
    // Ties the overloads above to the module table: adding a ProceduralAllows without changing the
    // row, or the reverse, stops the build.
    constexpr bool hasCondition = requires
    {
        ProceduralAllows(module);
    };
    static_assert(hasCondition == (Kind == kProceduralIf),
                  "a module has a procedural condition exactly when its row says so");
    if constexpr (Kind == kProceduralOff)
        return !module.enabled;
    else if constexpr (Kind == kProceduralIf)
        return ProceduralAllows(module);
    else
        return true;
}
} // namespace

bool ParticleSystem::DetermineSupportsProcedural() const
{
    // AddProceduralEmission records no emitter transform, so birth places left behind by a moving
    // emitter could not be rebuilt in another space.
    if (m_Settings.simulationSpace != kSimulationSpaceLocal)
        return false;
    const ParticleSystemModules& m = *m_Modules;
#define PROCEDURAL_TERM(Name, pass1, pass2, render, seed, procedural)                                                  \
    if (!ProceduralTerm<procedural>(m.Name##_))                                                                        \
        return false;
    PARTICLE_SYSTEM_MODULES(PROCEDURAL_TERM)
#undef PROCEDURAL_TERM
#define PROCEDURAL_SEPARATE_TERM(Name, pass1, pass2, render, seed, procedural)                                         \
    if (!ProceduralTerm<procedural>(Get##Name()))                                                                      \
        return false;
    PARTICLE_SYSTEM_SEPARATE_MODULES(PROCEDURAL_SEPARATE_TERM)
#undef PROCEDURAL_SEPARATE_TERM
    return true;
}

// Leaves the play state alone and notes the time, so that Uncull can make up for the gap.
void ParticleSystem::Cull()
{
    if (!IsPlayModeActive())
        return;
    m_State.culled = true;
    m_State.culledTime = Now();
    RemoveFromManager();
}

void ParticleSystem::Uncull()
{
    if (!m_State.culled)
        return;
    m_State.culled = false;
    if (!IsPlaying() || !IsPlayModeActive())
        return;
    const double now = Now();
    if (!IsCulledSystemAlive(now))
    {
        Stop(kStopEmittingAndClear);
        return;
    }
    // Saved because the catch-up below changes stopEmitting; both values go back after Play, so a
    // stopped system does not resume emission.
    const bool stopEmitting = m_State.stopEmitting;
    const double stopTime = m_State.stopTime;
    float elapsed = float(now - m_State.culledTime);
    // Culled at 10, stopped at 12 and shown at 15: 2 seconds run with emission on, then the
    // remaining 3 with it off, provided GetLoopedTime leaves those spans as they are.
    if (m_State.stopTime > m_State.culledTime)
    {
        // Stopped while culled: emission ran up to the stop.
        const float d = GetLoopedTime(float(m_State.stopTime - m_State.culledTime));
        m_State.stopEmitting = false;
        Simulate(d, kSimulateFixedTimeStep);
        m_State.stopEmitting = true;
        elapsed -= d;
    }
    Simulate(GetLoopedTime(elapsed), kSimulateFixedTimeStep);
    Play(true);
    m_State.stopEmitting = stopEmitting;
    m_State.stopTime = stopTime;
}

void ParticleSystem::RendererBecameInvisible()
{
    if (!m_State.culled && m_State.supportsProcedural && !m_State.proceduralInvalid)
        Cull();
}

void ParticleSystem::RendererBecameVisible()
{
    Uncull();
}

// ---- Procedural update

void ParticleSystem::AddProceduralEmission(ParticleSystem& system, ParticleBuffer& buffer, float t0, float t1,
                                           float emissionTime, int ratePart, int count, float backlog)
{
    (void)buffer, (void)t0, (void)backlog;
    // Notes the batch in place of creating particles; UpdateProcedural builds them from the
    // records later. Room is counted over the records: with a maximum of 100 and 90 recorded, a
    // request for 20 stores 10.
    ParticleSystemState& state = system.m_State;
    int64_t existing = 0;
    for (const ProceduralEmission& record : state.proceduralEmissions)
        existing += record.count;
    const int64_t maximum = std::max(system.m_Modules->InitialModule_.maxNumParticles, 0);
    const int64_t total = std::min(maximum, existing + std::max(count, 0));
    // A lowered maximum leaves the records above it; nothing more is recorded.
    if (total <= existing)
        return;
    ProceduralEmission record;
    record.time = t1;
    record.phase = state.emissionState.accumulator;
    // Seconds between neighbouring births: invAmount 0.25 over an emissionTime of 0.02 gives
    // 0.005.
    record.spacing = state.emissionState.invAmount * emissionTime;
    record.count = uint32_t(total - existing);
    record.ratePart = uint32_t(std::max(ratePart, 0));
    state.proceduralEmissions.PushBack(record);
}

// Rebuilds the buffer from the records on each call, so no position carries over from the last
// one. Particles are started record by record, shape and lights follow, and then age and speed
// give position and velocity directly.
void ParticleSystem::UpdateProcedural(ParticleUpdateContext& context, ParticleBuffer& buffer)
{
    ParticleSystem& system = *context.system;
    ParticleSystemState& state = *context.state;
    const ParticleSystemSettings& settings = *context.settings;
    DynamicArray<ProceduralEmission>& records = state.proceduralEmissions;
    if (records.Empty())
        return;
    ParticleSystemModules& modules = *system.m_Modules;
    const bool world = settings.simulationSpace == kSimulationSpaceWorld;
    const Matrix4x4f matrix = world ? state.simulationMatrix : IdentityMatrix4();
    Vector3f gravity = modules.InitialModule_.GetGravity() * modules.InitialModule_.gravityModifier.scalar;
    if (!world)
        gravity = state.worldToLocal.MultiplyVector3(gravity);
    size_t total = 0;
    for (const ProceduralEmission& record : records)
        total += record.count;
    // Room for a whole group of four past the last record.
    buffer.Reserve((total + 3 + 4 + 31) & ~size_t(31));
    buffer.Resize(total + 4);
    DynamicArray<size_t> firsts(kMemTempAlloc);
    // The extra entry marks the end, so record i owns the slots from firsts[i] up to firsts[i +
    // 1], an empty range when none of its particles were kept.
    firsts.Resize(records.Size() + 1);
    size_t running = 0;
    for (size_t i = 0; i < records.Size(); ++i)
    {
        firsts[i] = running;
        modules.InitialModule_.StartRecordedParticles(settings, buffer, matrix, state.emitterVelocity, records[i],
                                                      running);
    }
    firsts[records.Size()] = running;
    buffer.Resize(running);
    if (modules.ShapeModule_.enabled)
        modules.ShapeModule_.SampleParticles(state, buffer, matrix, 0, true);
    if (modules.LightsModule_.enabled && buffer.usesLightBits)
        modules.LightsModule_.SelectParticles(buffer, 0, running);
    // Each particle's cycle time and age: the record's, plus its offset.
    DynamicArray<float> times(kMemTempAlloc), ages(kMemTempAlloc);
    times.Resize((running + 3) & ~size_t(3), 0.0f);
    ages.Resize((running + 3) & ~size_t(3), 0.0f);
    const double invDuration = 1.0 / double(settings.lengthInSec);
    for (size_t i = 0; i < records.Size(); ++i)
    {
        const ProceduralEmission& record = records[i];
        for (size_t j = firsts[i]; j < firsts[i + 1]; ++j)
        {
            const size_t k = j - firsts[i];
            // With phase 0.5 and spacing 0.005, particle 2 is 0.0125 seconds older than the
            // record; particles past ratePart share the record's age.
            const float offset = k < record.ratePart ? (record.phase + float(k)) * record.spacing : 0.0f;
            times[j] = float(double(record.time) * invDuration);
            ages[j] = record.age + offset;
        }
    }
    // Records from which no particle onward survived are done.
    for (size_t i = records.Size(); i-- > 0;)
        if (firsts[i] == running)
        {
            // Matches sit at the tail, so the remaining records keep their order. Kept counts of
            // 3, 2 and 0 make firsts 0, 3, 5, 5 and drop the last record; with 3, 0 and 2 the
            // empty middle one stays.
            records[i] = records.Back();
            records.PopBack();
        }
    const size_t end = (running + 3) & ~size_t(3);
    buffer.Resize(end);
    for (size_t group = 0; group < end; group += 4)
    {
        float randoms[4], speed[4];
        for (int lane = 0; lane < 4; ++lane)
            randoms[lane] = ParticleRandom01(buffer.randomSeed[group + lane], 0x96AA4DE3u);
        // The draw comes from the particle's own seed, so a rebuild gives it the same speed.
        modules.InitialModule_.startSpeed.Evaluate4(&times[group], randoms, speed);
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + size_t(lane);
            const float a = ages[i];
            for (int axis = 0; axis < 3; ++axis)
            {
                // velocity holds the unscaled start velocity here. With age 2, vs 5 and gravity
                // -10 the position moves by 10 - 20 = -10 and the velocity ends at 5 - 20 = -15.
                const float vs = buffer.velocity[axis][i] * speed[lane];
                buffer.position[axis][i] += a * vs + 0.5f * a * a * gravity[axis];
                buffer.velocity[axis][i] = vs + a * gravity[axis];
            }
        }
    }
    // Cuts off the padding lanes that the four-lane loop needed, before the dead are removed.
    buffer.Resize(running);
    size_t count = running;
    KillDeadParticles(count, context, buffer, 0);
}
