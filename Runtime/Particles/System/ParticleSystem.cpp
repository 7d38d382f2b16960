/*
 * Drives a particle system's playback, its place on the manager's list, its part in the transform
 * hierarchy and its seeds. Control runs through three shared state fields: playState, stopEmitting
 * and needsRestart. Stop and Deactivate set needsRestart, and the next Play answers it by calling
 * Restart, which draws the seed and clears the clocks before the system joins the list. Pause
 * clears the flag instead, so that Play resumes where it left off. A culled system is judged by
 * comparing the manager's clock with recorded times, so the playback queries ask IsExpired first.
 */
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleRenderJobs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Objects/GameObjectCreation.h"

namespace
{
constexpr size_t kMaxReservedParticles = 50000;

template <class T> T* NewParticleObject()
{
    return NewLabelledObject<T>(kMemParticles, 16);
}

// Every transform below, depth first, while its game object has a system.
void SetPlayOnAwakeBelow(Transform& transform, bool value)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        GameObject* gameObject = child != nullptr ? child->GetGameObject() : nullptr;
        ParticleSystem* system = gameObject != nullptr ? gameObject->FindComponent<ParticleSystem>() : nullptr;
        // A child without a system is passed over with its whole subtree, while its siblings are
        // still visited. FindTopSystem breaks at the same kind of gap on the way up.
        if (system == nullptr)
            continue;
        system->GetSettings().playOnAwake = value;
        SetPlayOnAwakeBelow(*child, value);
    }
}
} // namespace

// ---- Construction

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // Modules, custom data and buffer live from here to the destructor, which is why the accessors
    // dereference them without a test.
    m_Modules = NewParticleObject<ParticleSystemModules>();
    m_CustomDataModule = NewParticleObject<CustomDataModule>();
    m_Particles = ParticleBuffer::Create();
}

ParticleSystem::~ParticleSystem()
{
    // Leaves the list before anything is freed, so that the manager is not left with an entry for
    // a dead system. After BeforeDestroy this call finds a negative index and returns.
    RemoveFromManager();
    // Geometry jobs read the modules until they are done.
    FinishParticleRenderJobs();
    DeleteLabelledObject(m_CustomDataModule, kMemParticles);
    DeleteLabelledObject(m_Modules, kMemParticles);
    if (m_Particles != nullptr)
        m_Particles->Release();
    m_Particles = nullptr;
}

void ParticleSystem::BeforeDestroy()
{
    RemoveFromManager();
    Component::BeforeDestroy();
}

void ParticleSystem::Reset()
{
    Component::Reset();
    if (GameObject* gameObject = GetGameObject())
    {
        if (FindParticleSystemRenderer(*gameObject) == nullptr)
        {
            String error(kMemTempAlloc);
            if (AddEngineComponent(*gameObject, TypeOf<ParticleSystemRenderer>(), nullptr, &error) == nullptr &&
                !error.Empty())
                LogString(error.CStr());
        }
    }
    m_Settings.Reset();
    // Comes after the settings reset, which would otherwise overwrite the new seed.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        m_Settings.randomSeed = manager->NextRandomSeed();
    m_Modules->Reset();
    m_CustomDataModule->Reset();
}

void ParticleSystem::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Component::OnCreatedOrLoaded(awakeMode);
    if (awakeMode == 16)
        return;
    // Runs ahead of the activity test, so the modules of an inactive object are seeded too.
    m_Modules->ResetSeeds(m_Settings.randomSeed);
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || awakeMode == kAwakeModeDefault)
        return;
    UpdateTransformData();
    m_State.maxScriptParticleSize = 0.0f;
    m_State.proceduralInvalid = m_State.hasRotation3D = m_State.hasSize3D = false;
    if (IsPlayModeActive() && m_Settings.playOnAwake)
        Play(true);
    // Particles that already exist put the system on the list even when it does not play.
    if (GetParticleCount() > 0 || IsPlaying())
        AddToManager();
}

void ParticleSystem::Deactivate(DeactivateMode mode)
{
    Component::Deactivate(mode);
    // Jobs may still be working on the buffer and the modules, so they are waited for before the
    // particles are cleared.
    SyncJobs(true);
    m_State.needsRestart = true;
    m_State.stopEmitting = true;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        m_State.stopTime = manager->Now();
    ClearParticles();
    m_State.playState = kParticleSystemStopped;
    UpdateBounds();
    RemoveFromManager();
}

size_t ParticleSystem::GetParticleCount() const
{
    return m_Particles != nullptr ? m_Particles->Count() : 0;
}

void ParticleSystem::SetRandomSeed(uint32_t seed)
{
    m_Settings.randomSeed = seed;
    // With the automatic seed left on, the next Restart would replace the seed given here.
    m_Settings.autoRandomSeed = false;
}

// ---- Playback

void ParticleSystem::Play(bool autoPrewarm)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // A sub-emitter is only marked as playing and listed. It neither restarts here nor has its
    // stopEmitting flag cleared, since its particles come through its parents.
    if (m_State.isSubEmitter)
    {
        if (m_State.playState == kParticleSystemPlaying)
            return;
        m_State.playState = kParticleSystemPlaying;
        m_State.needsRestart = true;
        AddToManager();
        return;
    }
    // False after Pause, so a paused system keeps its time, loop count and delay.
    if (m_State.needsRestart)
        Restart(autoPrewarm);
    m_State.playState = kParticleSystemPlaying;
    m_State.stopEmitting = false;
    m_State.firstUpdatePending = true;
    // Only a system that can be computed in closed form may start unseen. Its renderer still gets
    // current bounds, which need the fresh localToWorld matrix, and the return skips AddToManager.
    if (m_State.culled && m_State.supportsProcedural && !m_State.proceduralInvalid)
    {
        // Still unseen: it stays culled.
        UpdateTransformData();
        InvertMatrix4x4General3D(m_State.localToWorld, m_State.worldToLocal);
        if (ParticleSystemRendererBase* renderer = FindParticleSystemRenderer(*gameObject))
            renderer->SetParticleBounds(GetWorldBounds());
        Cull();
        return;
    }
    AddToManager();
}

void ParticleSystem::Restart(bool autoPrewarm)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    // The seed is settled first because the start delay, the emission state and the module streams
    // below all derive from it.
    if (m_Settings.autoRandomSeed && manager != nullptr)
        m_Settings.randomSeed = manager->NextRandomSeed();
    m_State.playState = kParticleSystemPlaying;
    if (!m_Settings.prewarm)
    {
        const float time[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float r = ParticleRandom01(m_Settings.randomSeed, 0);
        // All four lanes get the same time and random number, so one lane of the result is enough.
        const float randoms[4] = {r, r, r, r};
        float delay[4];
        m_Settings.startDelay.Evaluate4(time, randoms, delay);
        m_State.delayRemaining = delay[0];
    }
    else if (autoPrewarm && m_Settings.looping)
    {
        Simulate(0.0f, kSimulateRestart | kSimulateFixedTimeStep);
    }
    m_State.time = 0.0f;
    m_State.loopCount = 0;
    m_State.proceduralInvalid = m_State.hasRotation3D = m_State.hasSize3D = false;
    // Play reads this right after Restart to decide whether the system may stay culled.
    m_State.supportsProcedural = DetermineSupportsProcedural();
    m_State.accumulatedTime = 0.0f;
    m_State.emissionState.Restart(m_Settings.randomSeed);
    RestartEmission();
    m_State.needsRestart = false;
}

void ParticleSystem::RestartEmission()
{
    m_Modules->ResetSeeds(m_Settings.randomSeed);
    const SubModule& sub = m_Modules->SubModule_;
    if (!sub.enabled)
        return;
    // Goes one level down: sub-emitters of sub-emitters are not reached. Each system uses its own
    // seed, and an entry that names this system is skipped because its streams were reset above.
    for (const SubEmitterData& entry : sub.subEmitters)
        if (ParticleSystem* system = entry.emitter.Resolve(); system != nullptr && system != this)
            system->m_Modules->ResetSeeds(system->m_Settings.randomSeed);
}

void ParticleSystem::Stop(int behavior)
{
    m_State.needsRestart = true;
    m_State.stopEmitting = true;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        m_State.stopTime = manager->Now();
    // Live particles are left to run out: playState stays as it was while IsEmitting already
    // answers false. With no particles left, both behaviours end in the stopped state.
    if (behavior == kStopEmitting && GetParticleCount() > 0)
        return;
    ClearParticles();
    m_State.playState = kParticleSystemStopped;
    UpdateBounds();
}

void ParticleSystem::Pause()
{
    m_State.playState = kParticleSystemPaused;
    m_State.needsRestart = false;
    RemoveFromManager();
}

void ParticleSystem::Clear()
{
    ClearParticles();
    // A system that still emits goes on playing from an empty buffer. One whose emission had ended
    // has nothing more to show and becomes stopped.
    if (m_State.stopEmitting)
        m_State.playState = kParticleSystemStopped;
    UpdateBounds();
}

void ParticleSystem::ClearParticles()
{
    m_Particles->Clear();
    // The recorded emissions go with the buffer, because UpdateProcedural would rebuild the
    // particles from them.
    m_State.proceduralEmissions.Clear();
    m_State.culledTime = 0.0;
    m_State.stopTime = 0.0;
}

bool ParticleSystem::IsExpiredAt(double now) const
{
    const float lifetime = GetStartLifetime();
    // A system that does not loop ends once its length and one start lifetime have passed. With
    // length 5, lifetime 2, time 1 and culledTime 10, it expires when the clock passes 16.
    if (!m_Settings.looping && now - m_State.culledTime + m_State.time > double(lifetime) + m_Settings.lengthInSec)
        return true;
    // A looping system can expire only this way, one start lifetime after its emission stopped.
    return m_State.stopEmitting && now - m_State.stopTime > double(lifetime);
}

bool ParticleSystem::IsExpired() const
{
    // A system that is not culled never expires by the clock; its playState and particle count
    // tell its condition.
    if (!m_State.culled)
        return false;
    const ParticleSystemManager* manager = GetParticleSystemManager();
    return IsExpiredAt(manager != nullptr ? manager->Now() : 0.0);
}

bool ParticleSystem::IsCulledSystemAlive(double clock) const
{
    return !IsExpiredAt(clock);
}

bool ParticleSystem::IsPlaying() const
{
    return !IsExpired() && m_State.playState == kParticleSystemPlaying;
}

bool ParticleSystem::IsEmitting() const
{
    return !m_State.stopEmitting && IsPlaying();
}

bool ParticleSystem::IsStopped() const
{
    return IsExpired() || m_State.playState == kParticleSystemStopped;
}

bool ParticleSystem::IsAlive() const
{
    if (IsExpired())
        return false;
    return m_State.playState != kParticleSystemStopped || GetParticleCount() > 0;
}

float ParticleSystem::GetLoopedTime(float t) const
{
    // With a length of 5, time 12 becomes 2 when looping and stays 12 otherwise.
    return m_Settings.looping ? std::fmod(t, m_Settings.lengthInSec) : t;
}

// ---- Manager

void ParticleSystem::AddToManager()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    // The index doubles as the mark of membership, so a second call neither adds the system twice
    // nor reserves again.
    if (m_ManagerIndex >= 0 || manager == nullptr)
        return;
    manager->Add(*this);
    // Room for the particles the system is expected to hold; the buffer grows
    // on demand past that.
    const size_t maximum =
        size_t(m_Modules->InitialModule_.maxNumParticles > 0 ? m_Modules->InitialModule_.maxNumParticles : 0);
    // The smallest of the three limits is rounded up to a multiple of 32: 100 becomes 128, and the
    // cap of 50000 becomes 50016. A negative maximum counts as 0.
    size_t reserve = std::min({maximum, size_t(EstimateMaxParticleCount()), kMaxReservedParticles});
    reserve = (reserve + 31) & ~size_t(31);
    m_Particles->Reserve(reserve);
}

void ParticleSystem::RemoveFromManager()
{
    if (m_ManagerIndex < 0)
        return;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->Remove(*this);
    // Cleared even when no manager exists any more, so the system does not go on counting as
    // listed.
    m_ManagerIndex = -1;
}

// ---- Bounds and transforms

AABB ParticleSystem::GetWorldBounds() const
{
    const AABB local = m_State.bounds.ToAABB();
    // Particles simulated in world space already have world bounds; a second transform would move
    // them twice.
    if (m_Settings.simulationSpace == kSimulationSpaceWorld)
        return local;
    AABB world;
    TransformAABB(local, m_State.localToWorld, world);
    return world;
}

// ---- Hierarchy

ParticleSystem* ParticleSystem::FindTopSystem()
{
    ParticleSystem* top = this;
    Transform* transform = GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* gameObject = parent->GetGameObject();
        ParticleSystem* system = gameObject != nullptr ? gameObject->FindComponent<ParticleSystem>() : nullptr;
        // The first parent without a system ends the search, even if a system sits higher up.
        if (system == nullptr)
            break;
        top = system;
    }
    return top;
}

void ParticleSystem::SetPlayOnAwakeHierarchy(bool value)
{
    ParticleSystem* top = FindTopSystem();
    top->m_Settings.playOnAwake = value;
    if (Transform* transform = top->GetTransform())
        SetPlayOnAwakeBelow(*transform, value);
}

void ParticleSystem::OnTransformMessage(uint32_t flags)
{
    // The state read below may still be written by the update job.
    SyncJobs(false);
    if ((flags & 0x40) != 0 && (flags & 0x10) == 0)
    {
        ParticleSystem* top = FindTopSystem();
        // The top system's value wins: it is pushed down over whatever this system and its
        // neighbours held.
        top->SetPlayOnAwakeHierarchy(top->m_Settings.playOnAwake);
    }
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ParticleSystemRendererBase* renderer = FindParticleSystemRenderer(*gameObject);
    Transform* transform = GetTransform();
    if (renderer == nullptr || transform == nullptr)
        return;
    Matrix4x4f change;
    // The old inverse followed by the new matrix gives the movement since the last recorded pose.
    // An emitter moved from x = 2 to x = 5 shifts its box by 3. The state is left alone, so a
    // later message measures from the same recorded pose.
    MultiplyMatrices4x4(transform->GetLocalToWorldMatrix(), m_State.worldToLocal, change);
    AABB moved;
    TransformAABB(GetWorldBounds(), change, moved);
    renderer->SetParticleBounds(moved);
}

ParticleLightsSource ParticleSystem::GetLightsSource() const
{
    GameObject* gameObject = GetGameObject();
    const ParticleSystemRendererBase* renderer =
        gameObject != nullptr ? FindParticleSystemRenderer(*gameObject) : nullptr;
    // Render mode 4 is the one the bounds code names kRenderModeMesh; without a renderer the flag
    // is false.
    return {*m_Modules, m_State.emitterScale, renderer != nullptr && renderer->m_RenderMode == 4};
}
