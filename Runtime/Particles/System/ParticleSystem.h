#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/System/ParticleSystemRendererBase.h"
#include "Runtime/Particles/Values/ParticleRandom.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class ParticleBuffer;
struct EmitParams;
struct Particle;
struct ParticleUpdateContext;

// Stop behaviours scripts pass.
enum ParticleSystemStopBehavior : int32_t
{
    kStopEmittingAndClear = 0,
    kStopEmitting = 1
};

// Simulate flags.
constexpr uint32_t kSimulateFixedTimeStep = 1;
constexpr uint32_t kSimulateRestart = 2;

// One emission in a sub-emitter system for one parent particle: where and how
// fast the parent moved (world space), what the new particles inherit, how
// many come (the first ratePart of them from a rate) and how much of the
// frame they must still be advanced.
struct SubEmitterEmitRequest
{
    EmissionState emission;
    Vector3f position;
    Vector3f velocity;
    uint32_t color = 0xFFFFFFFFu;
    Vector3f size{1.0f, 1.0f, 1.0f};
    Vector3f rotation{0.0f, 0.0f, 0.0f};
    Vector3f axisOfRotation{0.0f, 0.0f, 0.0f};
    int recordIndex = 0;
    int count = 0;
    int ratePart = 0;
    float deltaTime = 0.0f;
    float time = 0.0f;
    float remainingTime = 0.0f;
};
struct SubEmitterEmitInfo;

// The particle system component ("ParticleSystem", 198): settings, state,
// the modules, the custom data module and the particle buffer, and the
// playback state machine scripts drive. Playing systems sit on the
// manager's list, which the per-frame update visits.
struct ParticleCollisionEvent;
class ParticleSystem : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kClassVersion = 5;

    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;

    // ---- Playback
    void Play(bool autoPrewarm = true);
    void Stop(int behavior = kStopEmittingAndClear);
    void Pause();
    void Clear();
    void Simulate(float t, uint32_t flags);
    bool IsAlive() const;
    bool IsPlaying() const;
    bool IsEmitting() const;
    bool IsStopped() const;
    bool IsPaused() const { return m_State.playState == kParticleSystemPaused; }
    // Whether a culled system would still be alive at the given clock time.
    bool IsCulledSystemAlive(double clock) const;
    float GetLoopedTime(float t) const;

    // Waits for the system's update job (and, with all, the render jobs).
    void SyncJobs(bool all);
    void AddToManager();
    void RemoveFromManager();
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    void ClearParticles();
    // The modules' random streams from the seed, also those of the active
    // sub-emitters.
    void RestartEmission();
    bool DetermineSupportsProcedural() const;
    // Recomputes the bounds of the particles and pads the buffer to a
    // multiple of four with copies of the last particle.
    void UpdateBounds();
    AABB GetWorldBounds() const;
    // The emitter matrices from the Transform (or the shape's renderer), by
    // scaling mode, and the custom simulation space.
    void UpdateTransformData();
    // The main-thread refresh before a step: transform data, inverse and
    // the rigidbody that carries the emitter.
    void RefreshTransformState();
    void CaptureEmitterVelocity();

    // ---- Update (the per-frame update runs one job per system)
    static void ScheduleUpdateJobs(ParticleSystem& system, JobGroupHandle dependency, bool waitLeaf, double now);
    static void UpdateJob(void* context);
    static void UpdateOnMainThread(ParticleSystem& system, float deltaTime, int flags, int raycastBudget);
    void PrepareUpdateContext(ParticleUpdateContext& context);
    // The main-thread end of an update.
    void FinishUpdate();
    bool IsUpdateJobPending() const { return m_UpdateJobPending; }

    // ---- Simulation step
    static void UpdateStep(ParticleUpdateContext& context, float deltaTime, int flags, int raycastBudget);
    static void SimulateSubSteps(ParticleUpdateContext& context, ParticleBuffer& buffer, float step, int flags);
    static void IntegrateParticles(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                                   const float deltaTimes[4], int* emissionCounter);
    static void KillDeadParticles(size_t& count, ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first);
    static void KillParticle(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t index, size_t& count);
    // The per-step modules of pass 1, in their fixed order, by name.
    static void GetModulePass1Order(DynamicArray<const char*>& names);
    static void ModulePass1(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, size_t end,
                            const float deltaTimes[4]);
    static void ModulePass2(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                            const float deltaTimes[4]);
    void PrepareChannels();
    static float GetSubStepLength(float scaledDelta, bool fixedTimeStep);
    void ApplyStartVelocity(ParticleBuffer& buffer, size_t first, const Vector3f& emitterVelocity, float emissionTime,
                            bool applyStartSpeed, bool applyInheritance) const;

    // ---- Emission
    static void EmitParticles(ParticleUpdateContext& context, ParticleBuffer& buffer, float t0, float t1,
                              float deltaTime, int ratePart, int count, float backlog);
    // Grows the buffer for count particles (count capped by the maximum);
    // answers the first new index, on a four-particle boundary.
    static size_t AddParticleSlots(ParticleBuffer& buffer, int maxParticles, int& count, size_t& oldCount);
    static void StartNewParticles(ParticleUpdateContext& context, const EmissionState& emission, bool applyInheritance,
                                  const Vector3f& emitterVelocity, const Matrix4x4f& emissionMatrix,
                                  ParticleBuffer& buffer, size_t first, float deltaTime, float t1, int ratePart,
                                  float backlog, int& count, bool shapeMaySetAxis);
    unsigned EstimateMaxParticleCount() const;
    // One parent particle's emission in the k-th sub-emitter of the kind.
    static void TriggerSubEmitter(EmissionState& emission, const SubEmitterEmitInfo& record,
                                  ParticleUpdateContext& context, const ParticleBuffer& buffer, int kind, int k,
                                  size_t index, float time, float deltaTime, float duration);
    static void EmitFromSubEmitterRequest(ParticleSystem& system, const SubEmitterEmitRequest& request);
    // A parent particle's emissions in every sub-emitter of the kind (deaths
    // and collisions; each from a stream seeded by the parent's emission).
    static void FireSubEmitters(ParticleUpdateContext& context, const ParticleBuffer& buffer, int kind, size_t index);
    // The systems of the sub-emitter module that emit this update: entries
    // whose system loads and whose game object is active, ordered by type then
    // instance id, repeats of one system and type once. Fills systems (and
    // properties when given) and the three counts; returns the total. A
    // disabled module has none.
    static int GetActiveSubEmitters(const SubModule& sub, ParticleSystem** systems, int32_t* properties,
                                    int* birthCount, int* collisionCount, int* deathCount);
    // The records of the parent's update from the module's live sub-emitters;
    // their systems are readied to emit only through their parents.
    static void PrepareSubEmitters(const SubModule& sub, ParticleUpdateContext& context, const ParticleSystem& parent);
    // The birth records over parent particles [first, end): each particle
    // emits in every birth sub-emitter while its age minus the record's start
    // delay lies in [0, duration).
    static void EmitBirthSubEmitters(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, size_t end,
                                     const float deltaTimes[4]);

    // Emits count particles now (a script's Emit); the simulation decides
    // their values.
    void Emit(int count);
    // Emits count particles from the record, its unset fields from the start values.
    void EmitWithParams(const EmitParams& params, int count);
    // A script's single particle.
    void EmitParticle(const Particle& record);
    // Copies the first n particles out; answers n.
    size_t GetParticles(Particle* records, size_t n);
    // Replaces the particles with the records.
    void SetParticles(const Particle* records, size_t n);
    size_t GetCustomParticleData(Vector4f* values, size_t count, int stream);
    size_t SetCustomParticleData(const Vector4f* values, size_t count, int stream);
    // The longest chain of maximum start lifetimes through the sub-emitter
    // systems, from base; a system already on the chain ends it.
    float GetDescendantLifetime(float base) const;

    // ---- Simulation in jumps and in closed form
    // The window a restart-simulation to t needs; sets the time and the
    // emission phase. False when nothing is left to simulate or the floats
    // lose the step.
    bool Prewarm(float& window, float t);
    // Off the update list while the renderer does not see the system.
    void Cull();
    // Catches a culled system up when its renderer sees it again.
    void Uncull();
    // The renderer's visibility changes: an unseen system that qualifies is
    // culled, a seen one caught up.
    void RendererBecameInvisible();
    void RendererBecameVisible();
    static void AddProceduralEmission(ParticleSystem& system, ParticleBuffer& buffer, float t0, float t1,
                                      float emissionTime, int ratePart, int count, float backlog);
    // Rebuilds the buffer from the recorded emissions.
    static void UpdateProcedural(ParticleUpdateContext& context, ParticleBuffer& buffer);

    // The highest system reached through parents that all carry one.
    ParticleSystem* FindTopSystem();
    void SetPlayOnAwakeHierarchy(bool value);
    void OnTransformMessage(uint32_t flags);

    // ---- Settings and state
    ParticleSystemSettings& GetSettings() { return m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return m_Settings; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    const ParticleSystemModules& GetModules() const { return *m_Modules; }
    // What the lights module places this system's lights by.
    ParticleLightsSource GetLightsSource() const;
    CustomDataModule& GetCustomDataModule() { return *m_CustomDataModule; }
    const CustomDataModule& GetCustomDataModule() const { return *m_CustomDataModule; }
    ParticleBuffer& GetParticles() { return *m_Particles; }
    const ParticleBuffer& GetParticles() const { return *m_Particles; }
    size_t GetParticleCount() const;

    float GetTime() const { return m_State.time; }
    void SetTime(float time) { m_State.time = time; }
    // Setting the seed turns the automatic seed off.
    void SetRandomSeed(uint32_t seed);
    void SetStartDelay(float delay) { SetCurveScalar(m_Settings.startDelay, delay); }

    static void InitializeClass();
    static void CleanupClass();

    // ---- Collision and trigger events (main thread, after an update)
    void SendCollisionAndTriggerMessages();
    size_t GetSafeCollisionEventSize() const;
    // The events of the first receiver whose game object has the id.
    size_t GetCollisionEvents(int32_t gameObjectInstanceID, ParticleCollisionEvent* records, size_t n) const;
    // The size of a trigger list whose action is Callback, else 0.
    size_t GetSafeTriggerParticlesSize(int type) const;
    size_t GetTriggerParticles(int type, Particle* records, size_t n) const;
    void SetTriggerParticles(int type, const Particle* records, int offset, size_t n);
    // Once per frame before the updates: each listed system's share of the
    // quality level's world-collision ray budget.
    static void UpdateRaycastBudgets();
    static void UpdateRaycastBudgets(int total);
    // The camera's visible-light callback: the particle lights of every
    // listed system with the lights module on.
    static void LightsCullingCallback(const LightDepthPlane& depth, const ShadowCullData& data, ActiveLights& lights,
                                      int32_t& typeCount, int32_t type);

    // The four raycast budget fields of the world collision.
    int32_t collisionQuality = 0;
    int32_t collisionRaycastInterval = 0;
    int32_t collisionRaycastCountdown = 0;
    int32_t collisionRaycastBudget = 0;

private:
    void Restart(bool autoPrewarm);
    bool IsExpired() const;
    float GetDescendantLifetime(float base, DynamicArray<const ParticleSystem*>& chain) const;
    // Stop and clear without a restart; the bounds follow.
    void StopAndClear();
    // A script's emission plays a system (of an active object) that is not
    // playing, without emission of its own.
    void PlayScriptParticles();
    // The particles set from a script's records: the largest script size, the
    // 3D channels the records need; answers whether the records use spin.
    void PrepareScriptParticles(const Particle* records, size_t n, bool createSpin);
    bool IsExpiredAt(double clock) const;
    float GetStartLifetime() const { return m_Modules->InitialModule_.startLifetime.scalar; }

    ParticleBuffer* m_Particles = nullptr;
    ParticleSystemSettings m_Settings;
    ParticleSystemState m_State;
    ParticleSystemModules* m_Modules = nullptr;
    CustomDataModule* m_CustomDataModule = nullptr;
    int32_t m_ManagerIndex = -1;
    bool m_UpdateJobPending = false;
    JobGroupHandle m_UpdateJobFence;
    uint64_t m_ScheduledFrame = 0;
};
