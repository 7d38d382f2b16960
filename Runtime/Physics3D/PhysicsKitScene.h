#pragma once

// The physics kit's simulation events, tasks and scene (see PhysicsKit.h).

#include "Runtime/Physics3D/PhysicsKitQueries.h"

// ---------------------------------------------------------------------------
// Simulation events.

namespace PxContactPairHeaderFlag
{
enum Enum : uint16_t
{
    eREMOVED_ACTOR_0 = 1 << 0,
    eREMOVED_ACTOR_1 = 1 << 1,
};
}

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
    // The actors' linear velocities before the step's contacts were solved,
    // the velocities they met with: a simulated body's as the step began,
    // damped and with the step's gravity, a kinematic body's of its move, a
    // static actor's zero. A touch lost with a removed shape keeps the
    // velocities of the step before.
    PxVec3 preSolverVelocity[2];
};

namespace PxContactPairFlag
{
enum Enum : uint16_t
{
    eREMOVED_SHAPE_0 = 1 << 0,
    eREMOVED_SHAPE_1 = 1 << 1,
    eHAS_IMPULSES = 1 << 4,
};
}

// One contact point as extracted: the normal points from shape 1 to shape 0;
// impulse is the normal times the normal impulse of the step.
struct PxContactPairPoint
{
    PxVec3 position;
    float separation = 0;
    PxVec3 normal;
    uint32_t internalFaceIndex0 = 0;
    PxVec3 impulse;
    uint32_t internalFaceIndex1 = 0;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    uint16_t contactCount = 0;
    uint16_t flags = 0;  // PxContactPairFlag
    uint32_t events = 0; // PxPairFlag: touch found, persists, lost
    // Copies up to capacity points; returns how many.
    uint32_t extractContacts(PxContactPairPoint* buffer, uint32_t capacity) const;
    const PxContactPairPoint* points = nullptr;
};

namespace PxTriggerPairFlag
{
enum Enum : uint8_t
{
    eREMOVED_SHAPE_TRIGGER = 1 << 0,
    eREMOVED_SHAPE_OTHER = 1 << 1,
};
}

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    uint32_t status = 0; // PxPairFlag: touch found or lost
    uint8_t flags = 0;   // PxTriggerPairFlag
};

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    uint32_t type = 0;
};

// Called inside fetchResults on the calling thread.
class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, uint32_t count) = 0;
    // Actors with eSEND_SLEEP_NOTIFIES that woke or fell asleep in the step.
    virtual void onWake(PxActor** actors, uint32_t count) = 0;
    virtual void onSleep(PxActor** actors, uint32_t count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, uint32_t count) = 0;
};

// ---------------------------------------------------------------------------
// Tasks: the scene runs its step as a task of the engine's dispatcher and then
// starts the completion task.

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called by the dispatcher after run.
    virtual void release() {}
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    // Runs task.run() and then task.release(), on any thread.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// A task that is submitted when its last reference goes; simulate holds one
// reference of the completion task until the step has run.
class PxLightCpuTask : public PxBaseTask
{
public:
    // Takes the first reference (the caller's) and binds the dispatcher.
    void setContinuation(PxCpuDispatcher& dispatcher);
    void addReference();
    void removeReference();
    void release() override;

private:
    PxCpuDispatcher* m_Dispatcher = nullptr;
    std::atomic<int> m_RefCount{0};
};

// ---------------------------------------------------------------------------
// Scene.

namespace PxSceneFlag
{
enum Enum : uint32_t
{
    eENABLE_ACTIVETRANSFORMS = 1 << 1,
    eENABLE_CCD = 1 << 2,
    eADAPTIVE_FORCE = 1 << 5,
    eENABLE_PCM = 1 << 9,
};
}

struct PxTolerancesScale
{
    float length = 1;
    float mass = 1000;
    float speed = 10;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale)
        : bounceThresholdVelocity(0.2f * scale.speed), tolerancesScale(scale)
    {
    }
    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    uint32_t flags = 0;
    float bounceThresholdVelocity;
    PxTolerancesScale tolerancesScale;
    // A scene needs a dispatcher, a filter shader, finite gravity and a
    // non-negative bounce threshold.
    bool isValid() const;
};

namespace PxActorTypeSelectionFlag
{
enum Enum : uint16_t
{
    eRIGID_STATIC = 1 << 0,
    eRIGID_DYNAMIC = 1 << 1,
};
}

struct PxSimulationStatistics
{
    uint32_t nbActiveConstraints = 0;
    uint32_t nbActiveDynamicBodies = 0;   // awake and not kinematic
    uint32_t nbActiveKinematicBodies = 0; // kinematic and awake
    uint32_t nbStaticBodies = 0;
    uint32_t nbDynamicBodies = 0; // not kinematic
    uint32_t nbKinematicBodies = 0;
    uint32_t nbShapes[PxGeometryType::eHEIGHTFIELD + 1] = {};
};

class PxScene
{
public:
    virtual void release() = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    // Contacts that meet slower than this do not bounce.
    virtual void setBounceThresholdVelocity(float value) = 0;
    virtual float getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual void addActor(PxActor& actor) = 0;
    // Pairs the actor touched report touch lost with the removed-actor flag at the next fetchResults.
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual uint32_t getNbActors(uint16_t types) const = 0;
    virtual uint32_t getActors(uint16_t types, PxActor** buffer, uint32_t bufferSize,
                               uint32_t startIndex = 0) const = 0;
    // Asks the filter shader again for every pair of the actor's shapes.
    virtual void resetFiltering(PxActor& actor) = 0;
    // Starts one step of elapsedTime on the dispatcher; completionTask (when
    // given, prepared with setContinuation) is released when it has run.
    virtual void simulate(float elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          uint32_t scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    virtual bool checkResults(bool block = false) = 0;
    // Finishes the step and delivers its simulation events on this thread.
    virtual bool fetchResults(bool block = false, uint32_t* errorState = nullptr) = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;

    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                       PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                       const PxQueryFilterData& filterData = PxQueryFilterData(),
                       PxQueryFilterCallback* filterCall = nullptr, float inflation = 0) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) = 0;
    void* userData = nullptr;

protected:
    virtual ~PxScene() = default;
};
