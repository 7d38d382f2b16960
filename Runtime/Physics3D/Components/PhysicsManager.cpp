/*
 * Runs the physics kit for the engine: it owns the kit's objects, steps the scene at each fixed
 * step and turns the results into transforms and script messages. The kit objects sit in one
 * module state outside the manager object, so settings are kept on the manager and pushed to the
 * scene when there is one. During a step the kit's callbacks record contacts and trigger events
 * instead of sending messages. FixedUpdate then writes poses back, delivers the records and purges
 * ended trigger pairs, in that order. InterpolatePoses later places transforms between two fixed
 * steps. Layer and collider rules reach the kit through the filter words that PhysicsFilterShader
 * reads.
 */
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/VehiclesInterface.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/ModuleSlots/ClothInterface.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Components/ParticleCollision.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsReports.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
SORVI_DEFINE_SEAM(VehicleModuleLifetimeSeam, VehicleModuleLifetimeInterface, NullVehicleModuleLifetimeInterface,
                  Physics3D, kRequired)

namespace
{
// Data of version 1 names the trigger query flag differently; Transfer handles that name.
constexpr int kSerializedVersion = 3;
// A matrix row with all 32 bits set, one bit per layer: it collides with everything.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// The buffer lies on the stack of the reporting thread; snprintf cuts a longer message to fit.
constexpr size_t kErrorBufferSize = 10240;
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

// The kit objects of the module, one each.
struct PhysicsModuleState
{
    // Made first and released last, since the other kit objects are created from it.
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxScene* scene = nullptr;
    // Outlives the scene: a new scene puts the starting values back on the same material instead
    // of making another.
    PxMaterial* material0 = nullptr;
    // Set at the end of InitializeClass even when the kit failed to load, so the pointers above
    // still need null checks of their own.
    bool initialized = false;
    // Goes up on release as well as on creation, so code holding kit objects can tell by comparing
    // that their scene is gone. It starts at 1, the first scene makes it 2, and a rebuild makes it
    // 4.
    uint32_t sceneGeneration = 1;
    PxControllerManager* controllers = nullptr;
};
PhysicsModuleState s_Module;

// The object whose values the main thread is handing to the kit, when set.
thread_local const Object* t_ReportContext = nullptr;

// Passes kit reports to the engine's log. The kit may report from several threads, hence the lock
// around the shared set. The context is thread local, so a report raised on a job worker carries
// no object even while the main thread has one set.
class PhysicsErrorCallback final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) override
    {
        // The error level set in InitializeClass masks these too; this check also covers callers
        // that got the callback from GetPhysicsErrorCallback.
        if (code == PxErrorCode::eDEBUG_WARNING || code == PxErrorCode::ePERF_WARNING)
            return;
        char text[kErrorBufferSize];
        std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
        if (const Object* context = t_ReportContext)
        {
            // A refused value of an object is told once per object.
            std::lock_guard<std::mutex> lock(m_Lock);
            // The second member is false when the pair was already in the set. Two objects with
            // the same text are thus both logged, while one object repeating a text is logged
            // once.
            if (!m_Reported.insert({context->GetInstanceID(), text}).second)
                return;
            LogMessage(text, 0, file != nullptr ? file : "", line, kLogModeErrorEntry, context);
            return;
        }
        if (code == PxErrorCode::eDEBUG_INFO)
            LogMessageOnce(String(text), kLogModeLogEntry);
        LogMessage(text, 0, file != nullptr ? file : "", line, kLogModeErrorEntry);
    }

private:
    std::mutex m_Lock;
    // Entries are not erased, so a text counts as told for its instance ID until the process ends.
    std::set<std::pair<int32_t, std::string>> m_Reported;
};

class PhysicsAllocatorCallback final : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char* file, int line) override
    {
        // The kit requires blocks aligned to 16 bytes.
        return LabelAlloc(size, 16, kMemPhysics, 0, file, line);
    }
    void deallocate(void* ptr) override
    {
        if (ptr != nullptr)
            LabelFree(ptr, kMemPhysics);
    }
};

// Hands every kit task to the engine's jobs. Tasks may be submitted from the
// job workers (a task's continuation), so each gets a fence of its own.
class PhysicsCpuDispatcher final : public PxCpuDispatcher
{
public:
    // Called by the kit from the main thread and from workers. The task is not copied: the job
    // gets its address, and the kit keeps it alive until RunTask releases it.
    void submitTask(PxBaseTask& task) override
    {
        JobGroupHandle fence;
        SubmitJob(fence, &RunTask, &task);
        // Without a group there is nothing for WaitAll to wait on, so no fence is stored.
        if (fence.group == nullptr)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Fences.push_back(fence);
    }
    // One more than the job workers, for the main thread, which runs queued jobs itself while it
    // waits for a step: 7 workers give 8.
    uint32_t getWorkerCount() const override { return static_cast<uint32_t>(GetJobWorkerCount()) + 1; }
    // Waits until no fence is left. A task being waited on may submit its continuation and so add
    // a fence, which is why the list is taken again after each round until it comes back empty.
    void WaitAll()
    {
        for (;;)
        {
            std::vector<JobGroupHandle> fences;
            {
                // The lock covers the swap but not the waiting: tasks still running take the same
                // lock in submitTask, and holding it here would block the very jobs being waited
                // for.
                std::lock_guard<std::mutex> lock(m_Lock);
                fences.swap(m_Fences);
            }
            if (fences.empty())
                return;
            for (JobGroupHandle& fence : fences)
                WaitForJobGroup(fence);
        }
    }

private:
    static void RunTask(void* userData)
    {
        PxBaseTask* task = static_cast<PxBaseTask*>(userData);
        task->run();
        // Comes after run because it lets the continuation go, which may call submitTask from this
        // worker. The task must not be touched afterwards, as its owner may reuse it.
        task->release();
    }

    std::mutex m_Lock;
    std::vector<JobGroupHandle> m_Fences;
};

// Zero stands for no object. The callbacks store IDs beside the pointers so that delivery can
// check an object is still there before touching it.
int32_t IdOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// One trigger event of a step.
struct TriggerEvent
{
    uint32_t status; // 4 touch found, 16 touch lost
    Collider* trigger;
    Collider* other;
    // Taken while the callback runs; by delivery time an earlier message may have destroyed the
    // collider, and IsAlive then compares this ID with the pointer.
    int32_t triggerId;
    int32_t otherId;
};

// Overlapping trigger pairs keyed by (trigger shape, other shape); entries
// flagged as removed count as absent until Purge erases them.
class TriggerPairMap
{
public:
    using Key = std::pair<PxShape*, PxShape*>;
    struct Entry
    {
        bool removed = false;
        // Kept with the pair because a removed shape can no longer be asked for its collider when
        // the end of the touch is reported.
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        int32_t triggerId = 0;
        int32_t otherId = 0;
    };
    // Overwrites an entry with the same key, also one flagged as removed, which brings that pair
    // back to life.
    void Insert(const Key& key, const Entry& entry) { m_Entries[key] = entry; }
    Entry* Find(const Key& key)
    {
        auto it = m_Entries.find(key);
        return it != m_Entries.end() && !it->second.removed ? &it->second : nullptr;
    }
    // Flags the entry instead of erasing it, so loops over the map keep valid iterators. A pair
    // that is missing or already flagged is left alone.
    void MarkRemoved(const Key& key)
    {
        auto it = m_Entries.find(key);
        if (it == m_Entries.end() || it->second.removed)
            return;
        it->second.removed = true;
        m_Removals.push_back(key);
    }
    void Purge()
    {
        for (const Key& key : m_Removals)
        {
            auto it = m_Entries.find(key);
            // The flag is read again because a pair may be inserted anew after it was marked.
            // Marked, inserted, then purged: the flag is false and the entry stays. A key listed
            // twice is simply not found the second time.
            if (it != m_Entries.end() && it->second.removed)
                m_Entries.erase(it);
        }
        m_Removals.clear();
    }
    void Clear()
    {
        m_Entries.clear();
        m_Removals.clear();
    }
    // Includes the entries flagged as removed, so a caller that walks the map has to check the
    // flag itself.
    std::map<Key, Entry>& Entries() { return m_Entries; }

private:
    std::map<Key, Entry> m_Entries;
    std::vector<Key> m_Removals;
};

// The pairs that need "OnTriggerStay" and those where no receiver handles it.
TriggerPairMap s_StayPairs;
// A pair promoted to the stay map keeps its entry here as well, so the end of a touch has to be
// marked in both maps.
TriggerPairMap s_EnterOnlyPairs;

// The scene event callback: records the step's contact pairs and trigger
// events, which the fixed step delivers after the write-back.
class PhysicsEventCallback final : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo* constraints, uint32_t count) override
    {
        // Joint breaks wait as well; FixedUpdate delivers them through ProcessJointBreaks after
        // the collision messages.
        for (uint32_t i = 0; i < count; ++i)
            RecordJointBreak(constraints[i]);
    }
    void onWake(PxActor**, uint32_t) override {}
    void onSleep(PxActor**, uint32_t) override {}
    // The kit calls this from within fetchResults, where the scene must not be changed. It
    // therefore copies what the messages need into records and sends nothing.
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, uint32_t count) override
    {
        // The actor pointers of such a header may point to deleted actors, so the whole header is
        // passed over before they are read.
        if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) !=
            0)
            return;
        for (uint32_t i = 0; i < count; ++i)
        {
            const PxContactPair& pair = pairs[i];
            // The same for a single shape, but the other pairs of the header still count.
            if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
                continue;
            Collision& record = collisions.emplace_back();
            record.events = pair.events;
            // An actor without user data, or no actor, gives no rigidbody; the messages then go to
            // the collider of that side.
            record.rigidbody0 =
                static_cast<Rigidbody*>(header.actors[0] != nullptr ? header.actors[0]->userData : nullptr);
            record.rigidbody1 =
                static_cast<Rigidbody*>(header.actors[1] != nullptr ? header.actors[1]->userData : nullptr);
            record.collider0 = static_cast<Collider*>(pair.shapes[0]->userData);
            record.collider1 = static_cast<Collider*>(pair.shapes[1]->userData);
            // Slots 0 and 1 hold the bodies, 2 and 3 the colliders; ProcessCollisionEvents relies
            // on this order.
            record.ids[0] = IdOf(record.rigidbody0);
            record.ids[1] = IdOf(record.rigidbody1);
            record.ids[2] = IdOf(record.collider0);
            record.ids[3] = IdOf(record.collider1);
            if (pair.contactCount != 0)
            {
                std::vector<PxContactPairPoint> points(pair.contactCount);
                // extractContacts returns how many points it wrote, and the list is cut to that
                // number.
                points.resize(pair.extractContacts(points.data(), static_cast<uint32_t>(points.size())));
                for (const PxContactPairPoint& p : points)
                {
                    record.points.push_back(
                        {record.collider0, record.collider1, FromKit(p.position), FromKit(p.normal), p.separation});
                    // Without this flag the kit gives no valid impulses, so they are not added to
                    // the total.
                    if ((pair.flags & PxContactPairFlag::eHAS_IMPULSES) != 0)
                        record.totalImpulse = record.totalImpulse + FromKit(p.impulse);
                }
            }
            // The velocities they met with, not those the solver left them.
            record.relativeVelocity = FromKit(header.preSolverVelocity[0] - header.preSolverVelocity[1]);
        }
    }
    // Also called from within fetchResults. Besides recording, it flags pairs whose shape was
    // removed, so that no stay message follows for them.
    void onTrigger(PxTriggerPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const PxTriggerPair& pair = pairs[i];
            Collider* trigger = nullptr;
            Collider* other = nullptr;
            // The shape pointers of such a pair may be dangling. They serve as a lookup key below
            // but are not dereferenced.
            if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) !=
                0)
            {
                // The colliders stored with the pair stand for the gone shape.
                const TriggerPairMap::Key key(pair.triggerShape, pair.otherShape);
                bool found = false;
                // Both maps are searched, since a promoted pair is in both and has to be flagged
                // in each.
                for (TriggerPairMap* map : {&s_StayPairs, &s_EnterOnlyPairs})
                    if (TriggerPairMap::Entry* entry = map->Find(key))
                    {
                        trigger = entry->trigger, other = entry->other, found = true;
                        map->MarkRemoved(key);
                    }
                // No stored pair means no colliders to name, so the event is dropped.
                if (!found)
                    continue;
            }
            else
            {
                trigger = static_cast<Collider*>(pair.triggerShape->userData);
                other = static_cast<Collider*>(pair.otherShape->userData);
            }
            triggers.push_back({pair.status, trigger, other, IdOf(trigger), IdOf(other)});
        }
    }

    // Filled during fetchResults and emptied by ProcessCollisionEvents, which swaps the list out.
    std::vector<Collision> collisions;
    std::vector<TriggerEvent> triggers;
};

PhysicsErrorCallback s_ErrorCallback;
PhysicsAllocatorCallback s_AllocatorCallback;
PhysicsCpuDispatcher s_Dispatcher;
PhysicsEventCallback s_EventCallback;

bool IsLayer(int layer)
{
    // One comparison covers both ends: as unsigned, -1 becomes 4294967295 and fails just as
    // kLayerCount does.
    return static_cast<unsigned>(layer) < static_cast<unsigned>(PhysicsManager::kLayerCount);
}

void LayerRangeError()
{
    ErrorString(FormatString("layer numbers must be between 0 and %d", PhysicsManager::kLayerCount - 1));
}

int ClampIterations(int iterations)
{
    return std::clamp(iterations, PhysicsManager::kMinSolverIterations, PhysicsManager::kMaxSolverIterations);
}

void ContactOffsetError()
{
    ErrorString("The default contact offset must be greater than zero");
}

// The dynamic actors of the scene.
std::vector<PxActor*> DynamicActors()
{
    std::vector<PxActor*> actors;
    if (s_Module.scene == nullptr)
        return actors;
    // Kinematic bodies are included, since to the kit they are dynamic actors with a flag set.
    const uint16_t kinds = PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    // Sized by the count first, then cut to the number the kit really wrote.
    actors.resize(s_Module.scene->getNbActors(kinds));
    actors.resize(s_Module.scene->getActors(kinds, actors.data(), static_cast<uint32_t>(actors.size())));
    return actors;
}

// Makes the scene and what depends on it, with default gravity and material values. A caller with
// a manager has to push that manager's settings and event callback afterwards.
void CreatePhysicsScene(bool adaptiveForce, bool pcm)
{
    if (s_Module.physics == nullptr)
        return;
    PxSceneDesc desc(s_Module.physics->getTolerancesScale());
    desc.gravity = ToKit(kDefaultGravity);
    if (desc.cpuDispatcher == nullptr)
        desc.cpuDispatcher = &s_Dispatcher;
    if (desc.filterShader == nullptr)
        desc.filterShader = &PhysicsFilterShader;
    // Assigning replaces the descriptor's default flags, so PCM is on just when asked for. CCD is
    // enabled scene-wide here, but a pair uses it only if PhysicsFilterShader adds the matching
    // pair flag.
    desc.flags = PxSceneFlag::eENABLE_CCD;
    if (adaptiveForce)
        desc.flags |= PxSceneFlag::eADAPTIVE_FORCE;
    if (pcm)
        desc.flags |= PxSceneFlag::eENABLE_PCM;
    s_Module.scene = s_Module.physics->createScene(desc);
    // Counted, and cloth told, before the null check below, so both happen even when no scene
    // could be made.
    ++s_Module.sceneGeneration;
    if (ClothInterface* cloth = GetClothInterface())
        cloth->ForgetScene();
    if (s_Module.scene == nullptr)
        return;
    s_Module.controllers = PxCreateControllerManager(*s_Module.scene);
    s_Module.scene->setGravity(ToKit(kDefaultGravity));
    if (VehiclesInterface* vehicles = GetVehiclesInterface())
        vehicles->OnSceneCreated();
    // These values hold until a manager's UpdateDefaultMaterial writes its own over them.
    if (s_Module.material0 != nullptr)
    {
        s_Module.material0->setStaticFriction(1.0f);
        s_Module.material0->setDynamicFriction(1.0f);
        s_Module.material0->setRestitution(0.01f);
    }
    else
    {
        s_Module.material0 = s_Module.physics->createMaterial(1.0f, 1.0f, 0.01f);
    }
}

// Takes the scene down in dependency order: cloth, running tasks, vehicles, character controllers,
// then the scene itself. Does nothing without a scene.
void ReleasePhysicsScene()
{
    if (s_Module.scene == nullptr)
        return;
    if (ClothInterface* cloth = GetClothInterface())
        cloth->ReleaseScene();
    // Blocks until a running step has ended. Its event callbacks would fire here, which is why
    // callers detach the callback beforehand.
    s_Module.scene->fetchResults(true);
    WaitForPhysicsTasks();
    if (VehiclesInterface* vehicles = GetVehiclesInterface())
        vehicles->OnSceneReleased();
    // The controllers have actors in the scene, so their manager has to go before it.
    if (s_Module.controllers != nullptr)
        s_Module.controllers->release();
    s_Module.controllers = nullptr;
    s_Module.scene->release();
    s_Module.scene = nullptr;
    ++s_Module.sceneGeneration;
}

// Every PhysicMaterial object.
DynamicArray<Object*> AllPhysicMaterials()
{
    DynamicArray<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<PhysicMaterial>(), materials);
    return materials;
}

// The module's raycast service for other modules (flares, particles): the
// closest hit of a ray, as the script raycast filters it.
class PhysicsRaycast final : public RaycastInterface
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                 int32_t flags, RaycastHit* hit) override
    {
        PhysicsRaycastHit found;
        if (!PhysicsQuery().Raycast(origin, direction, maxDistance, found, layerMask, flags))
            return false;
        // A caller that needs just the yes or no may pass null.
        if (hit != nullptr)
            *hit = ToServiceHit(found);
        return true;
    }
    // Appends to the list without clearing it and returns the hits of this call alone: with 2
    // entries already in it and 3 hits, the list ends with 5 and the result is 3.
    size_t RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                      int32_t flags, std::vector<RaycastHit>& out) override
    {
        // Kept in a named object because RaycastAll hands back a reference that the loop below
        // still reads.
        PhysicsQuery query;
        const std::vector<PhysicsRaycastHit>& hits = query.RaycastAll(origin, direction, maxDistance, layerMask, flags);
        for (const PhysicsRaycastHit& found : hits)
            out.push_back(ToServiceHit(found));
        return hits.size();
    }
    // The game object of the rigidbody wins over that of the collider, so a hit on a child
    // collider reports the body it belongs to. Gives 0 when the collider has died since the hit.
    int32_t GetHitGameObject(const RaycastHit& hit) override
    {
        Collider* collider = ObjectCast<Collider>(Object::FindByInstanceID(hit.colliderInstanceID));
        if (collider == nullptr)
            return 0;
        Rigidbody* body = collider->GetAttachedRigidbody();
        GameObject* gameObject = body != nullptr ? body->GetGameObject() : collider->GetGameObject();
        return gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    }
    size_t CollideParticlesWithWorld(const ParticleCollisionInput& particles, uint32_t layerMask, bool includeDynamic,
                                     int maxCollisionShapes, bool interiorCollisions,
                                     std::vector<ParticleCollisionRecord>& out) override
    {
        return CollideParticleSegments(particles,
                                       CollidersNearParticles(particles, layerMask, includeDynamic, maxCollisionShapes),
                                       interiorCollisions, out);
    }
    size_t CollideParticlesWithColliders(const ParticleCollisionInput& particles, const int32_t* colliders,
                                         size_t colliderCount, bool bothSides,
                                         std::vector<ParticleCollisionRecord>& out) override
    {
        return CollideParticleSegments(particles, GivenCollidersNearParticles(particles, colliders, colliderCount),
                                       bothSides, out);
    }

private:
    static RaycastHit ToServiceHit(const PhysicsRaycastHit& found)
    {
        RaycastHit hit;
        hit.point = found.point;
        hit.normal = found.normal;
        hit.distance = found.distance;
        // The ID is stored instead of the pointer, so a hit may be kept after its collider is
        // destroyed.
        hit.colliderInstanceID = found.collider != nullptr ? found.collider->GetInstanceID() : 0;
        return hit;
    }
};
PhysicsRaycast s_Raycast;

// The task the main thread waits on while the kit steps.
class CompletionTask final : public PxLightCpuTask
{
public:
    // Empty on purpose: what counts is that the kit releases the task once the step is through.
    void run() override {}
    const char* getName() const override { return "Completion Task"; }
    // Done once released: the job that ran it no longer touches it, so the
    // next step may prepare it again.
    void release() override
    {
        // The base release still works on the task, so it has to come before the flag that tells
        // the main thread the task is free.
        PxLightCpuTask::release();
        done.store(true);
    }
    std::atomic<bool> done{false};
};
CompletionTask s_CompletionTask;

// Both phases do nothing while the physics kit is not started.
void PhysicsFixedUpdatePhase()
{
    if (!IsPlayModeThisFrame() || !s_Module.initialized)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->FixedUpdate();
}

// Runs after the fixed steps of a frame and works on the poses they left in the kit.
void PhysicsAfterStepPhase()
{
    if (!IsPlayModeThisFrame() || !s_Module.initialized)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->InterpolatePoses();
}
} // namespace

void InstallPhysicsPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kPhysicsSimulationStep, &PhysicsFixedUpdatePhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kPhysicsAfterFixedSteps, &PhysicsAfterStepPhase);
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(kDefaultGravity)
{
    // A new manager lets every layer collide with every other.
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    // An empty list is a sentinel linked to itself, so this has to happen before the first node is
    // inserted.
    for (ListNode& list : m_DepthLists)
        list.InitSentinel();
    m_InterpolationList.InitSentinel();
    m_PendingMessages.InitSentinel();
    if (const TypeRegistry* registry = GetTypeRegistry())
    {
        DynamicArray<const TypeDescriptor*> colliders(kMemTempAlloc);
        // Looked up once and kept, because SetColliderTransformSubscription goes through these
        // indices several times a frame.
        registry->FindAllDerivedTypes(TypeOf<Collider>(), colliders, false);
        for (const TypeDescriptor* type : colliders)
            m_ColliderTypeIndices.push_back(type->runtimeIndex);
    }
    // InitializeClass makes the scene without an event callback; it gets one when a manager is
    // constructed.
    if (s_Module.scene != nullptr)
        s_Module.scene->setSimulationEventCallback(&GetEventCallback());
}

namespace
{
// Unlinks every node of the list; the nodes belong to their owners.
void EmptyList(ListNode& list)
{
    // Reads the first node anew each round, since unlinking changes it; the loop ends when the
    // sentinel points to itself again.
    while (list.next != &list)
        list.next->RemoveFromList();
}
} // namespace

// Nodes still linked would keep pointers into the sentinels that die with this object. After
// BeforeDestroy the lists are normally empty, and the loops then do nothing.
PhysicsManager::~PhysicsManager()
{
    for (ListNode& list : m_DepthLists)
        EmptyList(list);
    EmptyList(m_InterpolationList);
    EmptyList(m_PendingMessages);
}

void PhysicsManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{55, "PhysicsManager"};
    info.facts.globalManagerSlot = kPhysicsManagerSlot;
    // The class callbacks start and stop the kit, so it can be running while no manager object
    // exists. Hence the many null checks on the manager.
    info.initCallback = &PhysicsManager::InitializeClass;
    info.cleanupCallback = &PhysicsManager::CleanupClass;
    RegisterObjectClass<PhysicsManager>(registry, info);
}

// Starts the kit once; a second call returns at the check. If a kit object can't be created, the
// error is logged and its pointer stays null, and the rest of the module then skips its kit work.
void PhysicsManager::InitializeClass()
{
    if (s_Module.initialized)
        return;
    // Maps field names found in older data to the current ones; both old names of the velocity
    // iterations lead to the same field.
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterRenamedField("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    SetRaycastInterface(&s_Raycast);
    s_Module.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, s_AllocatorCallback, s_ErrorCallback);
    if (s_Module.foundation == nullptr)
    {
        ErrorString("Couldn't load physics");
    }
    else
    {
        s_Module.foundation->setErrorLevel(PxErrorCode::eMASK_ALL &
                                           ~(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
        s_Module.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Module.foundation, PxTolerancesScale(), false);
        if (s_Module.physics == nullptr)
            ErrorString("Couldn't load physics");
        else
            s_Module.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *s_Module.foundation,
                                               PxCookingParams(s_Module.physics->getTolerancesScale()));
    }
    // Installed before the interface is asked for on the next line.
    VehicleModuleLifetimeSeam()->InstallModule();
    if (VehiclesInterface* vehicles = GetVehiclesInterface(); vehicles != nullptr && s_Module.physics != nullptr)
        vehicles->OnPhysicsCreated();
    // The same flags as the defaults in Reset. A manager's own choice takes effect when
    // RecreateSceneIfEmpty builds the next scene, as the scene gets these flags at creation.
    CreatePhysicsScene(false, true);
    GetGlobalCallbacks().singleSceneLoaded.Register(&PhysicsManager::RecreateSceneIfEmpty);
    s_Module.initialized = true;
}

// Undoes InitializeClass in reverse dependency order and nulls each pointer, so a repeated call
// finds nothing left to release.
void PhysicsManager::CleanupClass()
{
    const bool wasInitialized = s_Module.initialized;
    // Cleared first, so that the player loop phases stop using the kit from here on.
    s_Module.initialized = false;
    // Removed only while it is still this module's own service, so one installed in its place
    // stays.
    if (GetRaycastInterface() == &s_Raycast)
        SetRaycastInterface(nullptr);
    if (wasInitialized)
        GetGlobalCallbacks().singleSceneLoaded.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    if (s_Module.cooking != nullptr)
    {
        s_Module.cooking->release();
        s_Module.cooking = nullptr;
    }
    if (s_Module.physics != nullptr)
    {
        // The material objects give up their kit materials while the physics object still exists;
        // after its release their pointers would dangle.
        for (Object* material : AllPhysicMaterials())
            static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
        // Detached before the scene is released, because that fetches results and would otherwise
        // still record events.
        if (s_Module.scene != nullptr)
            s_Module.scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene();
        if (VehiclesInterface* vehicles = GetVehiclesInterface())
            vehicles->Shutdown();
        // The physics object releases its materials with it.
        s_Module.material0 = nullptr;
        s_Module.physics->release();
        s_Module.physics = nullptr;
    }
    WaitForPhysicsTasks();
    VehicleModuleLifetimeSeam()->RemoveModule();
    if (s_Module.foundation != nullptr)
    {
        // Last of all: whatever the kit frees before this still goes through the foundation's
        // allocator.
        s_Module.foundation->release();
        s_Module.foundation = nullptr;
    }
}

void PhysicsManager::BeforeDestroy()
{
    EmptyList(m_InterpolationList);
    for (ListNode& list : m_DepthLists)
        EmptyList(list);
    EmptyList(m_PendingMessages);
    // The callback is one object shared by all managers; a different callback set on the scene is
    // left in place.
    if (s_Module.scene != nullptr && s_Module.scene->getSimulationEventCallback() == &GetEventCallback())
        s_Module.scene->setSimulationEventCallback(nullptr);
    Super::BeforeDestroy();
}

void PhysicsManager::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (s_Module.scene != nullptr)
    {
        // A scene starts with default gravity, so the stored settings are pushed whenever the
        // manager is loaded or the scene is rebuilt.
        s_Module.scene->setGravity(ToKit(m_Gravity));
        s_Module.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default material exists once in the kit, so just the manager in the global slot may
    // write to it.
    if (GlobalManagerSlots::GetManager(kPhysicsManagerSlot) == this)
        UpdateDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    // Without the kit the fields keep their values, like most of the setters below.
    if (s_Module.physics == nullptr)
        return;
    // Only the fields change here; gravity and bounce threshold reach the scene in
    // OnCreatedOrLoaded.
    m_Gravity = kDefaultGravity;
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_EnablePCM = true;
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    UpdateDefaultMaterial();
    s_StayPairs.Clear();
    s_EnterOnlyPairs.Clear();
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // These four settings pass through staging fields, so that ApplyReadSettings can check or
    // clamp what was read before it counts. They are filled with the current values first, because
    // a write sends out the staging fields.
    m_ReadContactOffset = m_DefaultContactOffset;
    m_ReadSleepThreshold = m_SleepThreshold;
    m_ReadSolverIterations = m_DefaultSolverIterations;
    m_ReadSolverVelocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A remap pass is concerned with object references alone. A new reference field therefore has
    // to be transferred above this line.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    transfer.Transfer(m_ReadSleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_ReadContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(m_ReadSolverIterations, "m_DefaultSolverIterations");
    transfer.Transfer(m_ReadSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    // The bool fields before this leave the position unaligned; the matrix of 32-bit rows follows.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::IsReading())
        ApplyReadSettings();
}

void PhysicsManager::ApplyReadSettings()
{
    // Exactly 32 rows; missing rows collide with every layer.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    // The staged values are dropped without the kit. Gravity, bounce threshold and the query flags
    // were read straight into their fields and stay.
    if (s_Module.physics == nullptr)
        return;
    // Goes through the setter, so a read offset of zero, below zero or NaN logs an error and the
    // old value stays.
    SetDefaultContactOffset(m_ReadContactOffset);
    m_SleepThreshold = m_ReadSleepThreshold;
    m_DefaultSolverIterations = ClampIterations(m_ReadSolverIterations);
    m_DefaultSolverVelocityIterations = ClampIterations(m_ReadSolverVelocityIterations);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Returning early also spares sleeping bodies from being woken for nothing.
    if (gravity == m_Gravity)
        return;
    m_Gravity = gravity;
    // Cloth and the stored value follow even when there is no scene.
    if (ClothInterface* cloth = GetClothInterface())
        cloth->SetGravity(gravity);
    if (s_Module.scene == nullptr)
        return;
    s_Module.scene->setGravity(ToKit(gravity));
    // A sleeping body is not simulated and would hang where it is under the new gravity, so all
    // are woken. The cast holds because DynamicActors asks for rigid dynamics alone.
    for (PxActor* actor : DynamicActors())
        static_cast<PxRigidDynamic*>(actor)->wakeUp();
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (s_Module.physics == nullptr || threshold == m_BounceThreshold)
        return;
    m_BounceThreshold = threshold;
    if (s_Module.scene != nullptr)
        s_Module.scene->setBounceThresholdVelocity(threshold);
}

void PhysicsManager::SetSleepThreshold(float threshold)
{
    // Changes the stored default and touches no existing body; ignored while the kit is not there.
    if (s_Module.physics != nullptr)
        m_SleepThreshold = threshold;
}

void PhysicsManager::SetDefaultSolverIterations(int iterations)
{
    if (s_Module.physics != nullptr)
        m_DefaultSolverIterations = ClampIterations(iterations);
}

void PhysicsManager::SetDefaultSolverVelocityIterations(int iterations)
{
    if (s_Module.physics != nullptr)
        m_DefaultSolverVelocityIterations = ClampIterations(iterations);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    // Written so that a NaN is refused too.
    if (!(offset > 0.0f))
    {
        ContactOffsetError();
        return;
    }
    m_DefaultContactOffset = offset;
}

// Row layer1 holds the answer in bit layer2, where a set bit means they collide. For layers 8 and
// 9 it tests 0x200 in row 8. An invalid layer logs an error and counts as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LayerRangeError();
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

uint32_t PhysicsManager::GetLayerCollisionRow(int layer) const
{
    // An invalid layer gets the row that collides with everything, here without an error.
    return IsLayer(layer) ? m_LayerCollisionMatrix[layer] : kAllLayers;
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LayerRangeError();
        return;
    }
    // Checks row layer1 alone, which is enough as long as the matrix stays symmetric. It also
    // avoids filtering every shape again when nothing changes.
    if (GetIgnoreLayerCollision(layer1, layer2) == ignore)
        return;
    if (ignore)
    {
        // Both rows are changed to keep the matrix symmetric: ignoring 8 and 9 clears 0x200 in row
        // 8 and 0x100 in row 9. The kit may name the two shapes of a pair in either order.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
    // Setting a shape's filter data again, unchanged, makes the kit filter its
    // pairs anew.
    std::vector<PxShape*> shapes;
    // Dynamic actors are enough, because two static shapes form no contact pair: a pair to be
    // filtered anew has a dynamic actor in it.
    for (PxActor* actor : DynamicActors())
    {
        PxRigidActor* rigid = static_cast<PxRigidActor*>(actor);
        shapes.resize(rigid->getNbShapes());
        shapes.resize(rigid->getShapes(shapes.data(), static_cast<uint32_t>(shapes.size())));
        for (PxShape* shape : shapes)
        {
            const PxFilterData data = shape->getSimulationFilterData();
            // The low byte of word0 holds the shape's layer; PhysicsFilterShader reads it the same
            // way.
            const int layer = static_cast<int>(data.word0 & 0xFF);
            if (layer == layer1 || layer == layer2)
                shape->setSimulationFilterData(data);
        }
    }
}

// Each collider stores the other, because CollidersIgnoreEachOther asks just the first of a pair
// and the kit decides which one that is. Testing one side is enough while both are set together
// here.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.IsIgnoringCollisionWith(&b) == ignore)
        return;
    a.SetIgnoreCollisionWith(&b, ignore);
    b.SetIgnoreCollisionWith(&a, ignore);
}

void PhysicsManager::UpdateDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (s_Module.physics == nullptr)
        return;
    // Asks the kit for its first material and writes to that one in place, so shapes already using
    // it follow the change.
    PxMaterial* material0 = nullptr;
    if (s_Module.physics->getMaterials(&material0, 1) == 0 || material0 == nullptr)
        return;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->ApplyTo(material0);
        return;
    }
    // The combine modes stay as they are.
    material0->setDynamicFriction(0.6f);
    material0->setStaticFriction(0.6f);
    material0->setRestitution(0.0f);
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    UpdateDefaultMaterial();
}

// Runs after a single scene was loaded and swaps in a fresh kit scene if no rigid actor is left in
// the old one. This is where changed adaptive force and PCM settings take effect.
void PhysicsManager::RecreateSceneIfEmpty()
{
    if (s_Module.physics == nullptr || s_Module.scene == nullptr)
        return;
    // The keys are pointers to shapes that may be gone after the load.
    s_StayPairs.Clear();
    s_EnterOnlyPairs.Clear();
    // A step still running has to finish before the actors can be counted.
    s_Module.scene->fetchResults(true);
    WaitForPhysicsTasks();
    const uint16_t kinds = PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC;
    if (s_Module.scene->getNbActors(kinds) != 0)
        return;
    const DynamicArray<Object*> materials = AllPhysicMaterials();
    // Each material gives up its kit material here and gets its load call again below, once the
    // new scene stands.
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    PhysicsManager* manager = GetPhysicsManager();
    s_Module.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    // Without a manager the flags are the defaults, adaptive force off and PCM on.
    CreatePhysicsScene(manager != nullptr && manager->m_EnableAdaptiveForce,
                       manager == nullptr || manager->m_EnablePCM);
    if (manager != nullptr && s_Module.scene != nullptr)
        s_Module.scene->setSimulationEventCallback(&manager->GetEventCallback());
    // The materials come before the manager, whose call then pushes gravity, bounce threshold and
    // default material over the values CreatePhysicsScene set.
    for (Object* material : materials)
        material->OnCreatedOrLoaded(kAwakeModeDefault);
    if (manager != nullptr)
        manager->OnCreatedOrLoaded(kAwakeModeDefault);
}

PxSimulationEventCallback& PhysicsManager::GetEventCallback()
{
    return s_EventCallback;
}

// Files a body under its depth in the hierarchy. FixedUpdate walks the lists from 0 upward, so a
// parent is written back before the bodies nested in it.
void PhysicsManager::SetRigidbodyDepth(int depth, RigidbodyDepthLink& link)
{
    if (depth > kDepthListCount - 2)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    // Too great a depth shares the last list, where the order among the bodies is no longer by
    // depth; a negative one goes to list 0.
    ListNode& list = m_DepthLists[std::clamp(depth, 0, kDepthListCount - 1)];
    if (&link == &list)
        return;
    // Inserting before the sentinel appends at the end of the list.
    link.InsertBefore(list);
}

void PhysicsManager::AddInterpolationRecord(RigidbodyInterpolation& record)
{
    record.InsertBefore(m_InterpolationList);
}

// The record is linked, not copied, so it has to stay alive until FixedUpdate has logged and
// unlinked it.
void PhysicsManager::QueueColliderMessage(ColliderMessageRecord& record)
{
    record.InsertBefore(m_PendingMessages);
}

// Switches the transform-changed message for whole collider classes. It is off while this module
// writes kit poses into transforms, so colliders don't react to poses that came from the kit in
// the first place.
void PhysicsManager::SetColliderTransformSubscription(bool enabled)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    for (uint32_t index : m_ColliderTypeIndices)
        table.SetClassHandlesMessage(index, kOnTransformChanged.GetMessageID(), enabled);
    m_ColliderTransformSubscription = enabled;
}

namespace
{
// The text of a pending collider message: the message and where the collider sits.
String ColliderMessageText(const ColliderMessageRecord& record)
{
    String text(record.message != nullptr ? record.message : "");
    text += " ";
    text += GetSceneHierarchyPathText(record.context);
    const MeshCollider* meshCollider = ObjectCast<MeshCollider>(record.context);
    // Only mesh colliders with a mesh get the asset path and mesh name added.
    if (const Mesh* mesh = meshCollider != nullptr ? meshCollider->GetSharedMesh() : nullptr)
        text += ", " + MeshAssetPathText(mesh) + FormatString(" Mesh name \"%s\"", mesh->GetName());
    return text;
}

// Copies one body's pose from the kit to its transform. A sleeping body has not moved and is left
// out, which keeps scenes at rest cheap.
void WriteBack(Rigidbody& body)
{
    PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr || actor->isSleeping())
        return;
    // Applied before the pose is read below, so that the transform gets what they leave.
    if (body.GetConstraints() != 0)
        body.ApplyConstraints();
    Transform* transform = body.GetTransform();
    // A pose that came from the transform is not written back over it.
    if (body.IsPoseSetFromTransform() || transform == nullptr)
        return;
    const PxTransform pose = actor->getGlobalPose();
    transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
    GameObject* gameObject = body.GetGameObject();
    if (gameObject != nullptr && gameObject->AnyComponentHandles(kOnDidVelocityChange))
    {
        // The payload gets the address of this local, so a handler may use it during the call but
        // must not keep it.
        Vector3f velocity = FromKit(actor->getLinearVelocity());
        gameObject->SendMessage(kOnDidVelocityChange, MessagePayload::WithObject<Vector3f>(&velocity));
    }
}
} // namespace

// One fixed step. Queued messages are logged first, even without a kit. Then come the poses for
// interpolation, the simulation, the write-back and the script messages. Handlers therefore see
// the transforms of this step, not of the last one.
void PhysicsManager::FixedUpdate()
{
    const TimeManager* time = GetTimeManager();
    const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    while (m_PendingMessages.next != &m_PendingMessages)
    {
        ColliderMessageRecord& record = *static_cast<ColliderMessageRecord*>(m_PendingMessages.next);
        // Unlinked before it is logged, so the loop ends and the owner may queue the record again.
        record.RemoveFromList();
        LogMessageOnce(ColliderMessageText(record), record.warning ? kLogModeWarningEntry : kLogModeErrorEntry,
                       record.context);
    }
    if (s_Module.physics == nullptr || s_Module.scene == nullptr)
        return;
    for (ListNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        RigidbodyInterpolation& record = *static_cast<RigidbodyInterpolation*>(node);
        // A record marked to be skipped is left out of InterpolatePoses until this next step
        // clears the mark.
        record.skip = false;
        if (record.body->GetInterpolation() == Rigidbody::kInterpolate && record.body->GetActor() != nullptr)
        {
            // Taken before the step moves the body: it is the start of the blend in
            // InterpolatePoses, and the pose after the step is the end.
            const PxTransform pose = record.body->GetActor()->getGlobalPose();
            record.previousPosition = FromKit(pose.p);
            record.previousRotation = FromKit(pose.q);
        }
    }
    PxSimulationStatistics statistics;
    s_Module.scene->getSimulationStatistics(statistics);
    VehiclesInterface* vehicles = GetVehiclesInterface();
    const bool hasVehicles = vehicles != nullptr && vehicles->HasVehicles();
    // A scene moves when it holds a dynamic body, asleep or not, or a
    // kinematic one that is awake (character controllers ride kinematic
    // actors): their moves and their triggers need the step. Static
    // colliders alone cost only this check.
    if (statistics.nbDynamicBodies == 0 && statistics.nbActiveKinematicBodies == 0 && !hasVehicles)
        return;
    if (hasVehicles)
        vehicles->Update(step);

    PxLightCpuTask& completion = s_CompletionTask;
    completion.setContinuation(s_Dispatcher);
    // Cleared before the step starts; the value left by the last step would end the wait below at
    // once.
    s_CompletionTask.done.store(false);
    s_Module.scene->simulate(step, &completion, nullptr, 0, true);
    // simulate holds its own reference on the task until the step is through. Dropping this one
    // lets the task run then, and not earlier.
    completion.removeReference();
    // The main thread helps with queued jobs instead of just blocking, so the step goes on even
    // when all workers are busy. With no job to take, it waits for the tasks already handed out.
    while (!s_CompletionTask.done.load())
        if (!RunOneQueuedJob())
            WaitForPhysicsTasks();
    // Makes the new poses readable and fires the event callbacks, so the records are complete
    // after this line.
    s_Module.scene->fetchResults(true);
    WaitForPhysicsTasks();

    SetColliderTransformSubscription(false);
    for (ListNode& list : m_DepthLists)
        for (ListNode* node = list.next; node != &list;)
        {
            Rigidbody* body = static_cast<RigidbodyDepthLink*>(node)->body;
            // The next node is read before the write-back, because its velocity message may unlink
            // this body from the list.
            node = node->next;
            WriteBack(*body);
        }
    SetColliderTransformSubscription(true);

    const int previous = SetObjectActivityFlags(1);
    // Enters and exits come before stays: a pair that began in this step gets its enter and then
    // its first stay, and one that ended is flagged and gets no stay.
    ProcessTriggerEvents();
    ProcessTriggerStays();
    ProcessCollisionEvents();
    // Restored before the joint breaks, which are thus delivered under the previous flags.
    SetObjectActivityFlags(previous);
    ProcessJointBreaks();
    // Erasing waits until here, when no loop is walking the maps any more.
    s_StayPairs.Purge();
    s_EnterOnlyPairs.Purge();
}

// Places the transforms for the rendered frame between fixed steps and leaves the kit's own poses
// alone. Interpolation shows a pose up to one step old, while extrapolation runs ahead of the last
// step.
void PhysicsManager::InterpolatePoses()
{
    if (!m_InterpolationEnabled)
        return;
    SetColliderTransformSubscription(false);
    MessageDispatchTable& table = GetMessageDispatchTable();
    const uint32_t bodyIndex = TypeOf<Rigidbody>()->runtimeIndex;
    // Bodies are unsubscribed too, or these display poses would reach their own transform-changed
    // handling.
    table.SetClassHandlesMessage(bodyIndex, kOnTransformChanged.GetMessageID(), false);
    const TimeManager* time = GetTimeManager();
    const double d = time != nullptr ? time->GetCurTime() - time->GetFixedTime() : 0.0;
    const float fixedStep = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // The share of the step that has passed. With a fixed time of 1.00, a current time of 1.005
    // and a step of 0.02 this is 0.25, so the blend takes a quarter of the new pose and three
    // quarters of the previous one.
    const float t = std::clamp(static_cast<float>(d / fixedStep), 0.0f, 1.0f);
    for (ListNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        const RigidbodyInterpolation& record = *static_cast<RigidbodyInterpolation*>(node);
        Rigidbody& body = *record.body;
        PxRigidDynamic* actor = body.GetActor();
        Transform* transform = body.GetTransform();
        if (record.skip || actor == nullptr || actor->isSleeping() || transform == nullptr)
            continue;
        const PxTransform pose = actor->getGlobalPose();
        const Vector3f position = FromKit(pose.p);
        const Quaternionf rotation = FromKit(pose.q);
        if (body.GetInterpolation() == Rigidbody::kInterpolate)
        {
            const Vector3f blended(position.x * t + record.previousPosition.x * (1.0f - t),
                                   position.y * t + record.previousPosition.y * (1.0f - t),
                                   position.z * t + record.previousPosition.z * (1.0f - t));
            transform->SetPositionAndRotation(blended, Slerp(record.previousRotation, rotation, t));
        }
        else if (body.GetInterpolation() == Rigidbody::kExtrapolate)
        {
            // Extrapolation uses the seconds since the step as they are, not the clamped share.
            const float seconds = static_cast<float>(d);
            const Vector3f moved = position + FromKit(actor->getLinearVelocity()) * seconds;
            const Vector3f omega = FromKit(actor->getAngularVelocity());
            const float speed = Magnitude(omega);
            Quaternionf turn = Quaternionf::Identity();
            // Nearly no spin gives no usable axis, as the division below would be by almost zero;
            // the turn then stays the identity.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the angle: 2 rad/s over 0.01 s is a turn of 0.02, so
                // sine and cosine are taken of 0.01.
                const float half = speed * seconds * 0.5f;
                const Vector3f axis = omega / speed * std::sin(half);
                const Quaternionf q(axis.x, axis.y, axis.z, std::cos(half));
                if (Magnitude(q) >= 1e-5f)
                    turn = Normalize(q);
            }
            // The angular velocity is in world space, so the turn goes on the left and is applied
            // after the body's own rotation.
            transform->SetPositionAndRotation(moved, turn * rotation);
        }
    }
    table.SetClassHandlesMessage(bodyIndex, kOnTransformChanged.GetMessageID(), true);
    SetColliderTransformSubscription(true);
}

namespace
{
// Compares the pointer with what the ID leads to and does not dereference it. A new object at the
// same address has another ID and doesn't pass for the old one.
bool IsAlive(const Object* object, int32_t id)
{
    return object != nullptr && FindInstanceIDInMap(id) == object;
}

// The collider's rigidbody, or the collider itself.
Component* BodyOrCollider(Collider* collider)
{
    Rigidbody* body = collider->GetAttachedRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : collider;
}

// Tells both sides of a touch, each getting the other's collider. Example: x is a collider on a
// child of a car's body, y a zone without a body. The zone gets x and the car's body gets the
// zone; the child gets it as well only if x is itself a trigger.
void SendTriggerMessage(Collider* x, Collider* y, const ScriptMessageID& message)
{
    Component* rx = BodyOrCollider(x);
    Component* ry = BodyOrCollider(y);
    y->SendMessage(message, MessagePayload::WithObject<Collider>(x));
    rx->SendMessage(message, MessagePayload::WithObject<Collider>(y));
    if (rx->GetGameObject() != x->GetGameObject() && x->GetIsTrigger())
        x->SendMessage(message, MessagePayload::WithObject<Collider>(y));
    // With a body on another object, y's side is told twice: the collider above and its body here.
    if (ry->GetGameObject() != y->GetGameObject())
        ry->SendMessage(message, MessagePayload::WithObject<Collider>(x));
}

bool HandlesTriggerStay(const Component* component)
{
    const GameObject* gameObject = component->GetGameObject();
    return gameObject != nullptr && (gameObject->GetHandledMessages() & kOnTriggerStay.GetMaskBit()) != 0;
}
} // namespace

void PhysicsManager::ProcessTriggerEvents()
{
    std::vector<TriggerEvent> events;
    // Swapped out so that events recorded while handlers run don't disturb this loop.
    events.swap(s_EventCallback.triggers);
    for (const TriggerEvent& event : events)
    {
        // Checked for each event in turn, as the handler of an earlier one may have destroyed or
        // disabled these colliders.
        if (!IsAlive(event.trigger, event.triggerId) || !IsAlive(event.other, event.otherId) ||
            event.trigger->GetShape() == nullptr || event.other->GetShape() == nullptr)
            continue;
        const TriggerPairMap::Key key(event.trigger->GetShape(), event.other->GetShape());
        if ((event.status & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0)
        {
            // The four possible receivers are asked once, at the start of the touch. If one gains
            // a stay handler later, the pair has to be moved over by the promote methods.
            const bool stays = HandlesTriggerStay(event.trigger) || HandlesTriggerStay(event.other) ||
                               HandlesTriggerStay(BodyOrCollider(event.other)) ||
                               HandlesTriggerStay(BodyOrCollider(event.trigger));
            TriggerPairMap::Entry entry;
            entry.trigger = event.trigger, entry.other = event.other;
            entry.triggerId = event.triggerId, entry.otherId = event.otherId;
            (stays ? s_StayPairs : s_EnterOnlyPairs).Insert(key, entry);
            // Sent after the pair is stored, so a handler that removes a collider finds the pair
            // and can flag it.
            SendTriggerMessage(event.other, event.trigger, kOnTriggerEnter);
        }
        else if ((event.status & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
        {
            // Flagged before the exit message, so the pair counts as gone while the handlers run.
            s_StayPairs.MarkRemoved(key);
            s_EnterOnlyPairs.MarkRemoved(key);
            SendTriggerMessage(event.other, event.trigger, kOnTriggerExit);
        }
    }
}

void PhysicsManager::ProcessTriggerStays()
{
    // A message may change the map; walk a copy of the live keys.
    std::vector<TriggerPairMap::Key> keys;
    for (auto& [key, entry] : s_StayPairs.Entries())
        if (!entry.removed)
            keys.push_back(key);
    for (const TriggerPairMap::Key& key : keys)
    {
        // Looked up again for each key, because the handler of an earlier pair may have ended this
        // one.
        TriggerPairMap::Entry* entry = s_StayPairs.Find(key);
        if (entry == nullptr)
            continue;
        Collider* trigger = entry->trigger;
        Collider* other = entry->other;
        // A collider that got a new shape no longer matches the key; the old pair is then dropped,
        // and the new shape is reported by the kit as a touch of its own.
        if (IsAlive(trigger, entry->triggerId) && IsAlive(other, entry->otherId) && trigger->GetShape() == key.first &&
            other->GetShape() == key.second)
            SendTriggerMessage(other, trigger, kOnTriggerStay);
        else
            s_StayPairs.MarkRemoved(key);
    }
}

namespace
{
bool TakesPart(const TriggerPairMap::Entry& entry, const Collider* collider)
{
    return entry.trigger == collider || entry.other == collider;
}

// Reads both colliders, so the caller has to check first that they are alive, as the two templates
// below do.
bool TakesPart(const TriggerPairMap::Entry& entry, const Rigidbody* body)
{
    return entry.trigger->GetAttachedRigidbody() == body || entry.other->GetAttachedRigidbody() == body;
}

// Flags the owner's pairs in both maps and sends no exit message. The entries disappear in the
// purge that ends a later step.
template <class Owner> void RemovePairsOf(const Owner* owner)
{
    for (TriggerPairMap* map : {&s_StayPairs, &s_EnterOnlyPairs})
    {
        std::vector<TriggerPairMap::Key> keys;
        for (auto& [key, entry] : map->Entries())
            if (!entry.removed && IsAlive(entry.trigger, entry.triggerId) && IsAlive(entry.other, entry.otherId) &&
                TakesPart(entry, owner))
                keys.push_back(key);
        for (const TriggerPairMap::Key& key : keys)
            map->MarkRemoved(key);
    }
}

// Copies the owner's pairs to the stay map, so that they get stay messages from the next
// ProcessTriggerStays on. The originals remain in the other map, which also keeps the iteration
// here valid.
template <class Owner> void PromotePairsOf(const Owner* owner)
{
    for (auto& [key, entry] : s_EnterOnlyPairs.Entries())
    {
        if (entry.removed || !IsAlive(entry.trigger, entry.triggerId) || !IsAlive(entry.other, entry.otherId) ||
            !TakesPart(entry, owner))
            continue;
        PxShape* trigger = entry.trigger->GetShape();
        PxShape* other = entry.other->GetShape();
        // The key is built from the current shapes; a collider without one can't be touching
        // anything.
        if (trigger != nullptr && other != nullptr)
            s_StayPairs.Insert({trigger, other}, entry);
    }
}
} // namespace

void PhysicsManager::RemoveTriggerPairsOfRigidbody(const Rigidbody* body)
{
    RemovePairsOf(body);
}

void PhysicsManager::RemoveTriggerPairsOfCollider(const Collider* collider)
{
    RemovePairsOf(collider);
}

void PhysicsManager::PromoteTriggerPairsOfCollider(const Collider* collider)
{
    PromotePairsOf(collider);
}

void PhysicsManager::PromoteTriggerPairsOfRigidbody(const Rigidbody* body)
{
    PromotePairsOf(body);
}

size_t PhysicsManager::GetTriggerPairCount(bool stayMap) const
{
    size_t count = 0;
    // Pairs waiting for the purge are not counted; a promoted pair counts in either map.
    for (const auto& [key, entry] : (stayMap ? s_StayPairs : s_EnterOnlyPairs).Entries())
        count += entry.removed ? 0 : 1;
    return count;
}

void PhysicsManager::ProcessJointBreaks()
{
    DeliverJointBreaks();
}

void PhysicsManager::ProcessCollisionEvents()
{
    std::vector<Collision> records;
    records.swap(s_EventCallback.collisions);
    // Runs parallel to the flags below: the same index means the same kind. A pair that both began
    // and ended in one step thus gets its enter before its exit.
    const ScriptMessageID* messages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    const uint32_t events[3] = {PxPairFlag::eNOTIFY_TOUCH_FOUND, PxPairFlag::eNOTIFY_TOUCH_LOST,
                                PxPairFlag::eNOTIFY_TOUCH_PERSISTS};
    for (Collision& record : records)
    {
        // Objects that died since the step are left out.
        const auto alive = [](const Object* object, int32_t id)
        { return object != nullptr && FindInstanceIDInMap(id) == object; };
        if (!alive(record.collider0, record.ids[2]) || !alive(record.collider1, record.ids[3]))
            continue;
        // A body that died is dropped from the record, and its side's messages go to the collider
        // instead.
        if (record.rigidbody0 != nullptr && !alive(record.rigidbody0, record.ids[0]))
            record.rigidbody0 = nullptr;
        if (record.rigidbody1 != nullptr && !alive(record.rigidbody1, record.ids[1]))
            record.rigidbody1 = nullptr;
        for (int kind = 0; kind < 3; ++kind)
        {
            if ((record.events & events[kind]) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                // Both receivers get the same record, and ConvertCollisionForScript reads the side
                // to tell whose view to give. It has to be set before each send.
                record.side = side;
                Component* receiver =
                    side == 0 ? static_cast<Component*>(record.rigidbody0) : static_cast<Component*>(record.rigidbody1);
                if (receiver == nullptr)
                    receiver = side == 0 ? static_cast<Component*>(record.collider0)
                                         : static_cast<Component*>(record.collider1);
                if (receiver->GetGameObject() != nullptr)
                    receiver->SendMessage(*messages[kind], MessagePayload::WithObject<Collision>(&record));
            }
        }
    }
}

PhysicsManager* GetPhysicsManager()
{
    // Null while the slot holds no PhysicsManager, so callers have to check.
    return ObjectCast<PhysicsManager>(GlobalManagerSlots::GetManager(kPhysicsManagerSlot));
}

PxFoundation* GetPhysicsFoundation()
{
    return s_Module.foundation;
}

PxPhysics* GetPhysicsObject()
{
    return s_Module.physics;
}

PxCooking* GetPhysXCooking()
{
    return s_Module.cooking;
}

PxControllerManager* GetPhysicsControllerManager()
{
    return s_Module.controllers;
}

PxScene* GetPhysicsScene()
{
    return s_Module.scene;
}

uint32_t GetPhysicsSceneGeneration()
{
    return s_Module.sceneGeneration;
}

bool IsPhysicsModuleInitialized()
{
    return s_Module.initialized;
}

PxErrorCallback& GetPhysicsErrorCallback()
{
    return s_ErrorCallback;
}

PxAllocatorCallback& GetPhysicsAllocatorCallback()
{
    return s_AllocatorCallback;
}

PxCpuDispatcher& GetPhysicsCpuDispatcher()
{
    return s_Dispatcher;
}

// Returns once every stored fence has been waited for, including those added during the wait.
void WaitForPhysicsTasks()
{
    s_Dispatcher.WaitAll();
}

// Splits the collider's address over the two words not used for layer and flags. An address of
// 0xA123456780 puts 0x23456780 in word1 and 0xA1 in word3.
void WriteColliderToFilterData(PxFilterData& data, const Collider* collider)
{
    const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider));
    data.word1 = static_cast<uint32_t>(address);
    data.word3 = static_cast<uint32_t>(address >> 32);
}

Collider* ReadColliderFromFilterData(const PxFilterData& data)
{
    // The halves are widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    const uint64_t address = uint64_t(data.word1) | (uint64_t(data.word3) << 32);
    Collider* collider = reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
    if (collider == nullptr || FindInstanceIDInMap(collider->GetInstanceID()) != collider)
        return nullptr;
    return collider;
}

bool CollidersIgnoreEachOther(const PxFilterData& a, const PxFilterData& b)
{
    // A query's words name no collider: the second is not looked up then.
    const Collider* first = ReadColliderFromFilterData(a);
    if (first == nullptr)
        return false;
    const Collider* second = ReadColliderFromFilterData(b);
    return second != nullptr && first->IsIgnoringCollisionWith(second);
}

// Decides for each new pair whether it is dropped, a trigger or a contact. The kit calls it from
// its tasks during a step, so the layer matrix and the colliders' ignore lists must not change
// while a step runs.
PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                  PxPairFlags& pairFlags, const void*, uint32_t)
{
    const int layer0 = static_cast<int>(filterData0.word0 & 0xFF);
    const int layer1 = static_cast<int>(filterData1.word0 & 0xFF);
    const PhysicsManager* manager = GetPhysicsManager();
    // The low byte can hold up to 255; checking the layers here first keeps
    // GetIgnoreLayerCollision from logging an error for such a value.
    const bool layersIgnored =
        manager != nullptr && IsLayer(layer0) && IsLayer(layer1) && manager->GetIgnoreLayerCollision(layer0, layer1);
    // Bit 0x10 in word2 of either shape turns the pair off as well. A suppressed pair stays off
    // until its filter data is set again, which is what IgnoreLayerCollision does.
    if (layersIgnored || CollidersIgnoreEachOther(filterData0, filterData1) ||
        ((filterData0.word2 | filterData1.word2) & 0x10) != 0)
        return PxFilterFlag::eSUPPRESS;
    // The bits above the layer byte are pair flags, and what either shape asks for is granted. A
    // word0 of 0x0405 means layer 5 and flag 4, touch found.
    pairFlags = (filterData0.word0 >> 8) | (filterData1.word0 >> 8);
    // The trigger default already asks for found and lost touches. The contact default asks for no
    // notifications, so collision events depend on the flags from word0.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags |= PxPairFlag::eTRIGGER_DEFAULT;
    else
        pairFlags |= PxPairFlag::eCONTACT_DEFAULT;
    const uint32_t w2a = filterData0.word2;
    const uint32_t w2b = filterData1.word2;
    // A flag two bits up in one word2 needs its partner bit in the other, tested in both
    // directions. With 0x4 and 0x1, 0x4 shifted down by 2 is 1 and matches. The mask leaves bits 2
    // and 3 of the result out.
    if ((((w2a >> 2) & w2b) | ((w2b >> 2) & w2a)) & 0x3FF3)
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// Turns a record into the view of the receiver named by its side: the rigidbody and collider given
// out are those of the other party.
ScriptCollision ConvertCollisionForScript(const Collision& record)
{
    const bool side1 = record.side == 1;
    ScriptCollision out;
    out.rigidbodyId = IdOf(side1 ? static_cast<const Object*>(record.rigidbody0) : record.rigidbody1);
    out.colliderId = IdOf(side1 ? static_cast<const Object*>(record.collider0) : record.collider1);
    // Stored as body 0 minus body 1, given out as the other minus the receiver. If body 0 moves at
    // 3 along x towards a resting body 1, side 0 gets -3 and side 1 gets 3.
    out.relativeVelocity = side1 ? record.relativeVelocity : -record.relativeVelocity;
    out.impulse = record.totalImpulse;
    for (const ContactRecordPoint& p : record.points)
    {
        const int32_t id0 = IdOf(p.collider0), id1 = IdOf(p.collider1);
        // The kit's normal points from the second shape to the first, so it is reversed for side 1
        // and points towards the receiver either way. The receiver's collider comes first, then
        // the other.
        out.contacts.push_back(
            {p.point, side1 ? -p.normal : p.normal, side1 ? id1 : id0, side1 ? id0 : id1, p.separation});
    }
    return out;
}

// Contexts nest: the one set before is remembered and comes back at the end of the scope. They
// have to end in reverse order on the thread that made them, as local objects do.
PhysicsReportContext::PhysicsReportContext(const Object* object) : m_Previous(t_ReportContext)
{
    t_ReportContext = object;
}

PhysicsReportContext::~PhysicsReportContext()
{
    t_ReportContext = m_Previous;
}

const Object* PhysicsReportContext::Current()
{
    return t_ReportContext;
}
