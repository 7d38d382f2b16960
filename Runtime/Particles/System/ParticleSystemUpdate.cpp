// The per-frame update of the listed systems: transform data on the main
// thread, one update job per root system with its sub-emitter systems' jobs
// after it, and the synchronisation that finishes each update.
#include <new>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

namespace
{
// Zero when there is no manager, which UpdateAll and SyncJobs treat like a frame in which no time
// passed.
float CurrentFrameDelta()
{
    const ParticleSystemManager* manager = GetParticleSystemManager();
    return manager != nullptr ? manager->FrameDeltaTime() : 0.0f;
}

// The systems the entries of an enabled sub-emitter module start.
void GatherSubEmitters(const ParticleSystem& system, DynamicArray<ParticleSystem*>& out)
{
    const SubModule& sub = system.GetModules().SubModule_;
    if (!sub.enabled)
        return;
    // Entries whose reference does not resolve are skipped. Two entries naming the same system put
    // it in the list twice.
    for (const SubEmitterData& entry : sub.subEmitters)
        if (ParticleSystem* emitter = entry.emitter.Resolve(); emitter != nullptr)
            out.PushBack(emitter);
}
} // namespace

// Runs in passes over the listed systems: clear the marks, mark the sub-emitters, refresh
// transforms and collect roots, then schedule from the roots. Outside play mode, or with a zero
// delta, no job is scheduled and the frame does not begin.
void ParticleSystemManager::UpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    const float dt = CurrentFrameDelta();
    if (manager == nullptr || !IsPlayModeActive() || dt == 0.0f)
        return;
    manager->SetDeltaTime(dt);
    manager->BeginFrame();
    const size_t count = manager->GetCount();
    // Cleared for all systems before marking starts, because a sub-emitter may be listed before or
    // after its parent. Clearing inside the marking loop could erase a mark already made.
    for (size_t i = 0; i < count; ++i)
        manager->GetSystem(i)->GetState().isSubEmitter = false;
    DynamicArray<ParticleSystem*> subEmitters(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        subEmitters.Clear();
        GatherSubEmitters(*manager->GetSystem(i), subEmitters);
        for (ParticleSystem* emitter : subEmitters)
        {
            ParticleSystemState& state = emitter->GetState();
            state.stopEmitting = state.proceduralInvalid = state.isSubEmitter = true;
        }
    }
    DynamicArray<ParticleSystem*> roots(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem* system = manager->GetSystem(i);
        // Sub-emitter systems are refreshed here as well, since ScheduleUpdateJobs does not do it
        // for the systems it reaches.
        system->RefreshTransformState();
        if (!system->GetState().isSubEmitter)
            roots.PushBack(system);
    }
    ParticleSystem::UpdateRaycastBudgets();
    const double now = manager->Now();
    // Scheduling can add systems to the manager, so it walks the collected roots and not the
    // manager's list.
    for (ParticleSystem* root : roots)
        ParticleSystem::ScheduleUpdateJobs(*root, JobGroupHandle(), false, now);
}

// Prepares one system on the calling thread, submits its job after the dependency, then recurses
// into its sub-emitters with this system's fence as their dependency. A parent's job has therefore
// finished before a child's job starts.
void ParticleSystem::ScheduleUpdateJobs(ParticleSystem& system, JobGroupHandle dependency, bool waitLeaf, double now)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    // Stamped before the recursion. If A starts B and B starts A, the call for B finds A already
    // stamped with this frame and does not schedule it again.
    system.m_ScheduledFrame = manager != nullptr ? manager->GetFrame() : 0;
    // The block outlives this call. UpdateJob destroys the context and frees the block under the
    // same label.
    void* block = LabelAllocAligned(sizeof(ParticleUpdateContext), kMemTempJobAlloc, 16, __FILE__, __LINE__);
    auto* context = new (block) ParticleUpdateContext(system, system.m_Settings, system.m_State);
    system.PrepareUpdateContext(*context);
    // The context belongs to the job once submitted; keep the chain here.
    DynamicArray<ParticleSystem*> chain(kMemTempAlloc);
    for (ParticleSystem* emitter : context->subEmitters)
    {
        GameObject* gameObject = emitter->GetGameObject();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            // A stopped sub-emitter is set playing so that it is updated and its particles live
            // on, but it does not emit by itself.
            if (emitter->m_State.playState != kParticleSystemPlaying)
            {
                emitter->m_State.playState = kParticleSystemPlaying;
                emitter->m_State.stopEmitting = true;
            }
            emitter->AddToManager();
        }
        // Set for inactive emitters too. With it set, SyncAllAndRemoveFinished takes the system
        // out once it has no particles left.
        emitter->m_State.stopEmitting = true;
        emitter->m_State.stopTime = now;
        chain.PushBack(emitter);
    }
    // Set in the inline case as well, because SyncJobs returns early without it and FinishUpdate
    // would not run.
    system.m_UpdateJobPending = true;
    if (manager != nullptr && manager->RunsJobsInline())
    {
        WaitForJobGroup(dependency);
        UpdateJob(context);
    }
    else
    {
        SubmitJobAfter(system.m_UpdateJobFence, &ParticleSystem::UpdateJob, context, dependency, 0);
    }
    // A collision or trigger module makes the whole branch below this system wait. If A collides
    // and starts B, the call for B waits on B's fence, which also covers A because B's job runs
    // after A's.
    waitLeaf |= system.m_Modules->CollisionModule_.enabled || system.m_Modules->TriggerModule_.enabled;
    for (ParticleSystem* emitter : chain)
    {
        // A chain that returns to a system scheduled this frame stops there.
        if (manager != nullptr && emitter->m_ScheduledFrame == manager->GetFrame())
            continue;
        ScheduleUpdateJobs(*emitter, system.m_UpdateJobFence, waitLeaf, now);
    }
    if (waitLeaf && chain.Empty() && !system.m_UpdateJobFence.IsEmpty())
        WaitForJobGroup(system.m_UpdateJobFence);
}

// Takes over the context and releases it when the step is done. The delta is the one UpdateAll set
// on the manager before scheduling.
void ParticleSystem::UpdateJob(void* userData)
{
    auto* context = static_cast<ParticleUpdateContext*>(userData);
    const ParticleSystemManager* manager = GetParticleSystemManager();
    UpdateStep(*context, manager != nullptr ? manager->GetDeltaTime() : 0.0f, 0,
               context->system->collisionRaycastBudget);
    context->~ParticleUpdateContext();
    LabelFree(context, kMemTempJobAlloc);
}

// The same sequence as a scheduled update, but run at once with the context on the stack. It
// leaves the pending flag and the fence untouched.
void ParticleSystem::UpdateOnMainThread(ParticleSystem& system, float deltaTime, int flags, int raycastBudget)
{
    ParticleUpdateContext context(system, system.m_Settings, system.m_State);
    system.RefreshTransformState();
    system.PrepareUpdateContext(context);
    UpdateStep(context, deltaTime, flags, raycastBudget);
    system.FinishUpdate();
}

// Gathers on the calling thread what the step reads later. The sub-emitter list stays empty when
// that module is disabled.
void ParticleSystem::PrepareUpdateContext(ParticleUpdateContext& context)
{
    GatherSubEmitters(*this, context.subEmitters);
    if (m_Modules->SubModule_.enabled)
        PrepareSubEmitters(m_Modules->SubModule_, context, *this);
    if (m_Modules->ExternalForcesModule_.enabled)
        ExternalForcesModule::GatherWindZones(context);
    if (m_Modules->ShapeModule_.enabled)
        m_Modules->ShapeModule_.PrepareMeshData();
    if (m_Modules->CollisionModule_.enabled)
        m_Modules->CollisionModule_.PreparePlanes(context);
    if (m_Modules->LightsModule_.enabled)
        m_Modules->LightsModule_.UpdateLightPrefab();
}

void ParticleSystem::RefreshTransformState()
{
    // Must be taken before UpdateTransformData overwrites the matrix, or the previous and current
    // positions would be the same.
    m_State.previousEmitterPosition = m_State.localToWorld.GetPosition();
    UpdateTransformData();
    InvertMatrix4x4General3D(m_State.localToWorld, m_State.worldToLocal);
    CaptureEmitterVelocity();
}

void ParticleSystem::UpdateTransformData()
{
    Transform* transform = GetTransform();
    const ShapeModule& shape = m_Modules->ShapeModule_;
    int scalingMode = m_Settings.scalingMode;
    if (shape.enabled && (shape.type == kShapeMeshRenderer || shape.type == kShapeSkinnedMeshRenderer))
    {
        // Emission from a renderer's mesh uses the full hierarchy scale whatever the setting says.
        // If the renderer does not resolve, the system's own transform is used, still with this
        // mode.
        scalingMode = kScalingModeHierarchy;
        Transform* rendering = nullptr;
        if (shape.type == kShapeMeshRenderer)
        {
            if (MeshRenderer* renderer = shape.m_MeshRenderer.Resolve())
                rendering = renderer->GetRenderingTransform();
        }
        else if (SkinnedMeshRenderer* renderer = shape.m_SkinnedMeshRenderer.Resolve())
        {
            rendering = renderer->GetTransform();
        }
        if (rendering != nullptr)
            transform = rendering;
    }
    // Without a transform the matrices of the last update stay in place.
    if (transform == nullptr)
        return;
    const Vector3f one(1.0f, 1.0f, 1.0f);
    // The modes decide which scale goes where. With a parent scale of 2 and an own scale of 3,
    // hierarchy mode gives emitterScale 6 and shapeScale 1, shape mode gives 1 and 6, and the
    // default gives 3 and 1, ignoring the parent's scale.
    switch (scalingMode)
    {
    case kScalingModeHierarchy:
        m_State.shapeScale = one;
        m_State.localToWorld = transform->GetLocalToWorldMatrix();
        m_State.emitterScale = transform->GetLossyScale();
        break;
    case kScalingModeShape:
        m_State.emitterScale = one;
        m_State.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_State.shapeScale = transform->GetLossyScale();
        break;
    default:
        m_State.emitterScale = transform->GetLocalScale();
        m_State.shapeScale = one;
        m_State.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_State.localToWorld.Scale(m_State.emitterScale);
        break;
    }
    m_State.simulationMatrix = m_State.localToWorld;
    if (m_Settings.simulationSpace == kSimulationSpaceCustom)
    {
        if (Transform* custom = m_Settings.customSimulationSpace.Resolve())
        {
            Matrix4x4f customToWorld = custom->GetLocalToWorldMatrix(), worldToCustom;
            InvertMatrix4x4General3D(customToWorld, worldToCustom);
            // Computed before localToWorld is replaced, since it needs the emitter's matrix. With
            // the emitter at x = 5 and an unrotated, unscaled custom space at x = 2,
            // simulationMatrix moves by 3 and localToWorld then moves by 2.
            MultiplyMatrices4x4(worldToCustom, m_State.localToWorld, m_State.simulationMatrix);
            m_State.localToWorld = customToWorld;
        }
    }
    QuaternionToMatrix3x3(transform->GetLocalRotation(), m_State.emitterRotation);
}

// Needs the update's results, so a scheduled job has to be finished first; SyncJobs waits for it
// before calling.
void ParticleSystem::FinishUpdate()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    SendCollisionAndTriggerMessages();
    if (ParticleSystemRendererBase* renderer = FindParticleSystemRenderer(*gameObject))
        renderer->SetParticleBounds(GetWorldBounds());
    if (m_State.sendTransformChanged)
    {
        // Cleared before the call, so a request made while the change is being sent is kept for
        // the next update.
        m_State.sendTransformChanged = false;
        if (Transform* transform = GetTransform())
            transform->SendTransformChanged(8);
    }
}

void ParticleSystem::SyncJobs(bool all)
{
    (void)all;
    if (!m_UpdateJobPending)
        return;
    // Cleared first, so a nested call made from the messages of FinishUpdate returns at once.
    m_UpdateJobPending = false;
    if (!m_UpdateJobFence.IsEmpty())
        WaitForJobGroup(m_UpdateJobFence);
    if (CurrentFrameDelta() != 0.0f)
        FinishUpdate();
}

void ParticleSystemManager::SyncAll()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    // The count is read again on each pass, because the messages sent by FinishUpdate may change
    // the list.
    for (size_t i = 0; i < manager->GetCount(); ++i)
        manager->GetSystem(i)->SyncJobs(false);
}

void ParticleSystemManager::SyncAllAndRemoveFinished()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    // A removal moves the last system into the slot, which is examined next.
    for (size_t i = 0; i < manager->GetCount();)
    {
        ParticleSystem& system = *manager->GetSystem(i);
        // The job must be finished before the particle count is read, or the decision would rest
        // on a list still being changed.
        system.SyncJobs(false);
        if (system.GetParticleCount() > 0 || !system.GetState().stopEmitting)
        {
            ++i;
            continue;
        }
        system.GetState().playState = kParticleSystemStopped;
        system.RemoveFromManager();
    }
}
