#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Physics3D/Components/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsKit.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"

class Collider;
class Rigidbody;
struct ColliderMessageRecord;
struct RigidbodyDepthLink;
struct RigidbodyInterpolation;
class TypeRegistry;

// The project-wide 3D physics settings (global manager slot 9): gravity, the
// default material, thresholds, solver defaults, query switches and the
// 32 x 32 layer collision matrix (row i has bit j set when layers i and j
// collide). Its class callbacks start and stop the physics module: the kit's
// foundation and physics object and the one simulation scene.
class PhysicsManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kLayerCount = 32;
    static constexpr int kMinSolverIterations = 1;
    static constexpr int kMaxSolverIterations = 255;

    static constexpr int kDepthListCount = 64;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Module start-up and shut-down (the class callbacks).
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    // Gravity and the bounce threshold reach the scene; then, when this is the
    // manager of slot 9, the default material reaches the kit.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // The defaults; nothing while the kit's physics object is missing.
    void Reset() override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    // Wakes every dynamic body of the scene when the value changes.
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float threshold);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float threshold);
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    void SetDefaultSolverIterations(int iterations);
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    void SetDefaultSolverVelocityIterations(int iterations);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // A value not greater than zero logs and changes nothing.
    void SetDefaultContactOffset(float offset);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool value) { m_QueriesHitBackfaces = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    const PPtr<PhysicMaterial>& GetDefaultMaterial() const { return m_DefaultMaterial; }
    // Names the default material and copies it into the kit's material 0.
    void SetDefaultMaterial(PhysicMaterial* material);

    // The layer matrix; layer numbers outside 0 to 31 log and change nothing
    // (the getter answers false). A change refilters the shapes of the
    // dynamic actors on either layer.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    uint32_t GetLayerCollisionRow(int layer) const;

    // The per-collider ignore sets: a and b stop (or start again) colliding
    // with each other; nothing when a already answers the request.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    // Copies the default material into the kit's material 0.
    void UpdateDefaultMaterial();
    // The default material as last resolved; null without one.
    const PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

    // After a level load: a scene left without actors is released and built
    // again with this manager's scene switches.
    static void RecreateSceneIfEmpty();

    // The scene event callback attached to the scene.
    PxSimulationEventCallback& GetEventCallback();

    // One fixed step (the fixed-step phase): pending collider messages, the
    // poses before the step, the simulation, the write-back of awake bodies
    // by hierarchy depth, then the trigger, collision and joint reports.
    void FixedUpdate();
    // The after-step phase: interpolated and extrapolated bodies moved to the
    // frame time.
    void InterpolatePoses();
    // Moves the link to the end of the list of the depth (at most 63; 63 or
    // more logs).
    void SetRigidbodyDepth(int depth, RigidbodyDepthLink& link);
    const ListNode& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    void AddInterpolationRecord(RigidbodyInterpolation& record);
    // Appends (or moves to the end) a collider's message for the next step.
    void QueueColliderMessage(ColliderMessageRecord& record);
    // Whether the collider classes (and, with the flag, the Rigidbody class)
    // receive "OnTransformChanged": off while the step writes poses back.
    void SetColliderTransformSubscription(bool enabled);
    bool GetColliderTransformSubscription() const { return m_ColliderTransformSubscription; }
    // Delivers the step's contact records: Enter, Exit, Stay, each to side 0
    // then side 1.
    void ProcessCollisionEvents();
    // Delivers the step's trigger events and the stays of the overlapping
    // pairs that need them, then drops the pairs flagged as gone.
    void ProcessTriggerEvents();
    void ProcessTriggerStays();
    // Delivers "OnJointBreak" for the joints the step broke.
    void ProcessJointBreaks();
    // Flags every pair in which the collider (or a collider of the body)
    // takes part as gone.
    void RemoveTriggerPairsOfCollider(const Collider* collider);
    void RemoveTriggerPairsOfRigidbody(const Rigidbody* body);
    // Copies the enter-only pairs of the collider (or of the body's
    // colliders) into the stay map, keyed by their current shapes.
    void PromoteTriggerPairsOfCollider(const Collider* collider);
    void PromoteTriggerPairsOfRigidbody(const Rigidbody* body);
    // The scene queries of scripts.
    PhysicsQuery& GetPhysicsQuery() { return m_Query; }
    // The number of live pairs of each map (stay, enter-only).
    size_t GetTriggerPairCount(bool stayMap) const;

private:
    void ApplyReadSettings();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold = 2.0f;
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    int32_t m_DefaultSolverIterations = 6;
    int32_t m_DefaultSolverVelocityIterations = 1;
    bool m_QueriesHitBackfaces = false;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    bool m_EnablePCM = true;
    TransferVector<uint32_t> m_LayerCollisionMatrix;

    // Read into before being applied (the checked fields).
    float m_ReadContactOffset = 0.01f;
    float m_ReadSleepThreshold = 0.005f;
    int32_t m_ReadSolverIterations = 6;
    int32_t m_ReadSolverVelocityIterations = 1;

    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    ListNode m_DepthLists[kDepthListCount];
    ListNode m_InterpolationList;
    ListNode m_PendingMessages;
    std::vector<uint32_t> m_ColliderTypeIndices;
    bool m_ColliderTransformSubscription = true;
    bool m_InterpolationEnabled = true;
    PhysicsQuery m_Query;
};

// The manager in slot 9, or null.
PhysicsManager* GetPhysicsManager();

// The module's kit objects; null before start-up and after shut-down.
PxFoundation* GetPhysicsFoundation();
PxPhysics* GetPhysicsObject();
PxScene* GetPhysicsScene();
// The character controllers' manager of the scene (made and released with it).
PxControllerManager* GetPhysicsControllerManager();
// The module's cooking object (made with the physics object).
PxCooking* GetPhysXCooking();
bool IsPhysicsModuleInitialized();
// The fixed step and the pose interpolation as the player-loop phases 40 and
// 45, from the area's registration; both do nothing until the kit starts.
void InstallPhysicsPlayerLoopPhases();
// Counts scene creations and releases: an actor made under another count died
// with its scene.
uint32_t GetPhysicsSceneGeneration();

// Filter words 1 and 3 hold the low and high halves of the shape's collider.
void WriteColliderToFilterData(PxFilterData& data, const Collider* collider);
// The collider the words name; null when they name none, or one that is not
// a live object.
Collider* ReadColliderFromFilterData(const PxFilterData& data);
// Both shapes name colliders and the first one's ignore set holds the second.
bool CollidersIgnoreEachOther(const PxFilterData& a, const PxFilterData& b);

// The scene's filter shader: the layer matrix, the per-collider ignore sets
// and the no-collision bit of word 2 suppress a pair; otherwise the shapes'
// report flags with the trigger or contact default, and continuous detection
// where word 2 asks for it.
PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                  PxPairFlags& pairFlags, const void* constantBlock, uint32_t constantBlockSize);

// The kit's error, allocator and task-dispatch callbacks of the module.
PxErrorCallback& GetPhysicsErrorCallback();
PxAllocatorCallback& GetPhysicsAllocatorCallback();
PxCpuDispatcher& GetPhysicsCpuDispatcher();
// Waits for every task handed to the engine's jobs so far.
void WaitForPhysicsTasks();
