#pragma once

// The kit's objects over Bullet. Only the kit's own sources include this.

#include <atomic>
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/Physics3D/Kit/KitBroadphase.h"
#include "Runtime/Physics3D/PhysicsKit.h"

class KitScene;
struct KitActorCore;

// Reports through the foundation's error callback when its level lets the code pass.
void KitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define KIT_INVALID(...) KitReport(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, __VA_ARGS__)
#define KIT_INVALID_OPERATION(...) KitReport(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, __VA_ARGS__)

// Kit objects allocate through the foundation's allocator, as Bullet does.
struct KitAllocated
{
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

inline btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline PxVec3 ToPx(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}
inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToBt(t.p));
}
inline PxTransform ToPx(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(ToPx(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}
inline bool IsFinite(float v)
{
    return std::isfinite(v);
}

// User index of Bullet shapes and objects: what their user pointer holds.
constexpr int kKitShapeTag = 1;    // a KitShape
constexpr int kKitCompoundTag = 2; // a KitActorCore (the actor's body)
constexpr int kKitTriggerTag = 3;  // a KitShape (its trigger object)

class KitMaterial final : public PxMaterial, public KitAllocated
{
public:
    void release() override;
    void setStaticFriction(float value) override;
    float getStaticFriction() const override { return m_StaticFriction; }
    void setDynamicFriction(float value) override;
    float getDynamicFriction() const override { return m_DynamicFriction; }
    void setRestitution(float value) override;
    float getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override;
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionMode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override;
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionMode; }
    void setFlags(uint16_t flags) override { m_Flags = flags; }
    uint16_t getFlags() const override { return m_Flags; }

    void AddReference() { ++m_References; }
    void RemoveReference();

    float m_StaticFriction = 0, m_DynamicFriction = 0, m_Restitution = 0;
    PxCombineMode::Enum m_FrictionMode = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionMode = PxCombineMode::eAVERAGE;
    uint16_t m_Flags = 0;
    int m_References = 1; // the owner's and one per shape
    bool m_Released = false;
};

// A shape's geometry as the kit keeps it.
class KitConvexMesh;
class KitTriangleMesh;
class KitHeightField;
struct KitGeometry
{
    PxGeometryType::Enum type = PxGeometryType::eINVALID;
    PxVec3 halfExtents;
    float radius = 0;
    float halfHeight = 0;
    PxMeshScale meshScale;
    uint8_t meshFlags = 0;
    KitConvexMesh* convexMesh = nullptr;
    KitTriangleMesh* triangleMesh = nullptr;
    KitHeightField* heightField = nullptr;
    float heightScale = 1, rowScale = 1, columnScale = 1;
};
// False (naming the call in the report) for an unsupported type, a size not
// above 0, a mesh geometry without its mesh or with a scale component of 0,
// and a triangle mesh where only convex geometry serves (queries).
bool ReadGeometry(const PxGeometry& geometry, KitGeometry& out, const char* call, bool allowTriangleMesh = false);
// A new Bullet shape for a convex geometry; capsules lie along +X.
btConvexShape* MakeBulletShape(const KitGeometry& geometry);
// The same for any geometry a shape may carry (triangle meshes included).
btCollisionShape* MakeShapeBullet(const KitGeometry& geometry);
// The geometry's hold on its mesh, taken and given back.
void HoldMesh(const KitGeometry& geometry);
void ReleaseMesh(const KitGeometry& geometry);
PxBounds3 GeometryBounds(const KitGeometry& geometry, const PxTransform& pose, float inflation);
// Height-field geometry (KitHeightField.cpp): its checks, its Bullet shape and its bounds.
bool ValidHeightFieldGeometry(const PxHeightFieldGeometry& geometry);
btCollisionShape* MakeHeightFieldBullet(const KitGeometry& geometry);
// Whether a shape MakeHeightFieldBullet made still serves the geometry: the
// same field and scales, and the field's heights still inside the range it
// was built for (edited samples outside it need a new shape).
bool HeightFieldBulletServes(const btCollisionShape& shape, const KitGeometry& geometry);
PxBounds3 HeightFieldBounds(const KitGeometry& geometry, const PxTransform& pose, float inflation);
// Half extents of a mesh geometry's scaled bounds; the smallest half size of any geometry.
PxVec3 MeshHalfExtents(const KitGeometry& geometry);
float SmallestSize(const KitGeometry& geometry);

class KitShape final : public PxShape, public KitAllocated
{
public:
    void release() override;
    PxGeometryType::Enum getGeometryType() const override { return m_Geometry.type; }
    void setGeometry(const PxGeometry& geometry) override;
    PxGeometryHolder getGeometry() const override;
    bool getBoxGeometry(PxBoxGeometry& geometry) const override;
    bool getSphereGeometry(PxSphereGeometry& geometry) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const override;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const override;
    PxRigidActor* getActor() const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override;
    void setFlags(PxShapeFlags flags) override;
    PxShapeFlags getFlags() const override { return m_Flags; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setContactOffset(float offset) override;
    float getContactOffset() const override { return m_ContactOffset; }
    void setRestOffset(float offset) override;
    float getRestOffset() const override { return m_RestOffset; }
    void setMaterials(PxMaterial* const* materials, uint16_t count) override;
    uint16_t getNbMaterials() const override { return uint16_t(m_Materials.size()); }
    uint32_t getMaterials(PxMaterial** buffer, uint32_t bufferSize) const override;

    ~KitShape() override;
    bool IsTrigger() const { return (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    bool IsSimulated() const { return (m_Flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0; }
    PxTransform GlobalPose() const;
    const KitMaterial* FirstMaterial() const { return m_Materials.empty() ? nullptr : m_Materials[0]; }

    KitActorCore* m_Actor = nullptr;
    uint32_t m_Id = 0; // never reused: keys of pair records
    KitGeometry m_Geometry;
    btCollisionShape* m_Bullet = nullptr;
    btCollisionObject* m_TriggerObject = nullptr; // while a trigger of an actor in a scene
    PxTransform m_LocalPose;
    PxShapeFlags m_Flags =
        PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
    PxFilterData m_SimulationFilter, m_QueryFilter;
    float m_ContactOffset = 0.02f, m_RestOffset = 0;
    std::vector<KitMaterial*> m_Materials;
};

// What static and dynamic actors share: the Bullet body whose compound
// holds the solid shapes, and the shapes.
struct KitActorCore
{
    KitActorCore(PxRigidActor& self, bool dynamic, const PxTransform& pose);
    ~KitActorCore();

    PxTransform GetGlobalPose() const;
    void SetGlobalPose(const PxTransform& pose, bool autowake);
    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose);
    PxShape* CreateShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t count, uint8_t flags);
    // Rebuilds the compound and the trigger objects after shapes or the mass frame changed.
    void RebuildShapes();
    void SyncTriggers();
    PxBounds3 WorldBounds(float inflation) const;
    bool IsKinematic() const { return (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    bool IsSleeping() const;
    void ApplyMassProperties();
    PxFilterObjectAttributes Attributes(const KitShape& shape) const;

    PxRigidActor& m_Self;
    bool m_Dynamic;
    KitScene* m_Scene = nullptr;
    size_t m_SceneIndex = 0;
    btCompoundShape* m_Compound = nullptr;
    btRigidBody* m_Body = nullptr;
    std::vector<KitShape*> m_Shapes;
    uint8_t m_ActorFlags = PxActorFlag::eVISUALIZATION;
    // Dynamic state.
    uint8_t m_BodyFlags = 0;
    PxTransform m_MassFrame;
    // The mass and its inverse (0 for a mass of 0), set together: forces read
    // the inverse.
    void StoreMass(float mass)
    {
        m_Mass = mass;
        m_InvMass = mass > 0 ? 1 / mass : 0;
    }
    float m_Mass = 1;
    float m_InvMass = 1;
    PxVec3 m_Inertia{1, 1, 1};
    float m_LinearDamping = 0, m_AngularDamping = 0.05f;
    float m_MaxAngularVelocity = 7, m_MaxDepenetrationVelocity = 1e32f;
    float m_SleepThreshold = 0.005f;
    uint32_t m_PositionIterations = 4, m_VelocityIterations = 1;
    bool m_HasTarget = false;
    PxTransform m_Target;
    // Velocity changes waiting for the next step: per second of step (forces,
    // accelerations) and at once (impulses, velocity changes).
    PxVec3 m_LinearPerSecond[2], m_LinearAtOnce[2], m_AngularPerSecond[2], m_AngularAtOnce[2];
    // A simulated body's velocity as the solver of the last step started from it.
    PxVec3 m_PreSolverVelocity;
    bool m_WasSleeping = true;
    bool m_Overflowed = false;
};

KitActorCore& CoreOf(PxActor& actor);
const KitActorCore& CoreOf(const PxActor& actor);

template <class Interface> class KitRigidActor : public Interface, public KitActorCore, public KitAllocated
{
public:
    KitRigidActor(bool dynamic, const PxTransform& pose) : KitActorCore(*this, dynamic, pose) {}
    void release() override;
    PxScene* getScene() const override;
    PxBounds3 getWorldBounds(float inflation) const override { return WorldBounds(inflation); }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    uint8_t getActorFlags() const override { return m_ActorFlags; }
    PxTransform getGlobalPose() const override { return GetGlobalPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override;
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose) override
    {
        return CreateShape(geometry, material, localPose);
    }
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t count,
                         uint8_t shapeFlags) override
    {
        return CreateShape(geometry, materials, count, shapeFlags);
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override;
    uint32_t getNbShapes() const override { return uint32_t(m_Shapes.size()); }
    uint32_t getShapes(PxShape** buffer, uint32_t bufferSize, uint32_t startIndex) const override;
};

class KitRigidStatic final : public KitRigidActor<PxRigidStatic>
{
public:
    explicit KitRigidStatic(const PxTransform& pose) : KitRigidActor(false, pose) {}
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
};

class KitRigidDynamic final : public KitRigidActor<PxRigidDynamic>
{
public:
    explicit KitRigidDynamic(const PxTransform& pose) : KitRigidActor(true, pose) {}
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    void setCMassLocalPose(const PxTransform& pose) override;
    PxTransform getCMassLocalPose() const override { return m_MassFrame; }
    void setMass(float mass) override;
    float getMass() const override { return m_Mass; }
    float getInvMass() const override { return m_InvMass; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Inertia; }
    void setLinearDamping(float damping) override;
    float getLinearDamping() const override { return m_LinearDamping; }
    void setAngularDamping(float damping) override;
    float getAngularDamping() const override { return m_AngularDamping; }
    PxVec3 getLinearVelocity() const override { return ToPx(m_Body->getLinearVelocity()); }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override;
    PxVec3 getAngularVelocity() const override { return ToPx(m_Body->getAngularVelocity()); }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override;
    void setMaxAngularVelocity(float value) override;
    float getMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override;
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override;
    void clearForce(PxForceMode::Enum mode) override;
    void clearTorque(PxForceMode::Enum mode) override;
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    uint8_t getRigidBodyFlags() const override { return m_BodyFlags; }
    void setKinematicTarget(const PxTransform& destination) override;
    bool getKinematicTarget(PxTransform& target) const override;
    bool isSleeping() const override { return IsSleeping(); }
    void wakeUp() override;
    void putToSleep() override;
    void setSleepThreshold(float threshold) override;
    float getSleepThreshold() const override { return m_SleepThreshold; }
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) override;
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const override
    {
        positionIterations = m_PositionIterations, velocityIterations = m_VelocityIterations;
    }
    void setMaxDepenetrationVelocity(float value) override;
    float getMaxDepenetrationVelocity() const override { return m_MaxDepenetrationVelocity; }

    // The inverse world inertia applied to a world vector.
    PxVec3 ApplyInverseInertia(const PxVec3& v) const;
    // A forced activation changes nothing on a body already awake with its
    // sleep timer at zero, so the call into the simulation is spared for it.
    void WakeForForce()
    {
        if (m_Body->getActivationState() != ACTIVE_TAG || m_Body->getDeactivationTime() != 0)
            m_Body->activate(true);
    }
    void ApplySleepThreshold();
};

// The filter shader's answer for one shape pair, kept until refiltering.
struct KitPairFilter
{
    bool kept = false;
    PxPairFlags flags = 0;
};

// A touching shape pair of the last step.
struct KitTouch
{
    KitShape* shapes[2];
    PxPairFlags flags;
    bool trigger;
};

struct KitContactRecord
{
    PxContactPairHeader header;
    PxContactPair pair;
    size_t firstPoint = 0;
};

class KitPhysics;

class KitScene final : public PxScene, public KitAllocated
{
public:
    KitScene(KitPhysics& physics, const PxSceneDesc& desc);
    ~KitScene() override;
    void release() override;
    void setGravity(const PxVec3& gravity) override;
    PxVec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(float value) override;
    float getBounceThresholdVelocity() const override { return m_BounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) override { m_Events = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Events; }
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    uint32_t getNbActors(uint16_t types) const override;
    uint32_t getActors(uint16_t types, PxActor** buffer, uint32_t bufferSize, uint32_t startIndex) const override;
    void resetFiltering(PxActor& actor) override;
    void simulate(float elapsedTime, PxBaseTask* completionTask, void* scratchMemBlock, uint32_t scratchMemBlockSize,
                  bool controlSimulation) override;
    bool checkResults(bool block) override;
    bool fetchResults(bool block, uint32_t* errorState) override;
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    uint32_t getFlags() const override { return m_Flags; }
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, float inflation) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) override;

    // Called from Bullet during the step.
    bool NeedPair(const btCollisionObject& a, const btCollisionObject& b);
    const KitPairFilter& FilterPair(KitShape& a, KitShape& b);
    // Shape or actor changes between steps.
    void ForgetShape(KitShape& shape, uint16_t removedFlags);
    void RefilterObject(btCollisionObject& object);
    void WakeTouching(const KitShape& shape);
    void AddBulletObjects(KitActorCore& actor);
    void RemoveBulletObjects(KitActorCore& actor);
    void RunStep();
    void FinishStep();
    btDiscreteDynamicsWorld& World() { return *m_World; }
    const btDiscreteDynamicsWorld& World() const { return *m_World; }
    float ClampedRayLength(const PxVec3& origin, float distance) const;
    KitPhysics& Physics() { return m_Physics; }

private:
    void PrepareStep(float dt);
    void CollectTouches();
    void HoldDormantTouches(const btCollisionObject& refiltered);
    void KeepHeldTouches();
    bool Reported(const KitShape& a, const KitShape& b) const;
    static bool Reports(const KitPairFilter& filter);
    void Deliver();
    void DetectSleepChanges();

    KitPhysics& m_Physics;
    PxVec3 m_Gravity;
    float m_BounceThreshold;
    uint32_t m_Flags;
    PxSimulationEventCallback* m_Events;
    PxSimulationFilterShader m_Shader;
    std::vector<unsigned char> m_ShaderData;
    PxCpuDispatcher* m_Dispatcher;

    btDefaultCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Collision = nullptr;
    KitBroadphase* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    btOverlapFilterCallback* m_PairFilter = nullptr;

    std::vector<PxRigidActor*> m_Actors;
    std::unordered_map<uint64_t, KitPairFilter> m_FilterCache;
    size_t m_ReportingPairs = 0; // cached pairs with a notify flag
    std::unordered_map<uint64_t, KitTouch> m_Touches, m_PreviousTouches;
    std::vector<btCollisionObject*> m_Refilter;
    // Touches of dormant pairs that a refilter took out of Bullet: Bullet makes
    // no manifold for them until a body wakes, so they are kept as they were.
    std::unordered_set<uint64_t> m_HeldTouches;

    // The step in flight and the events it leaves for fetchResults.
    class StepTask;
    StepTask* m_StepTask = nullptr;
    std::mutex m_StepLock;
    std::condition_variable m_StepDoneSignal;
    bool m_StepDone = false; // guarded by m_StepLock
    bool m_Stepping = false;
    float m_StepTime = 0;
    PxBaseTask* m_Completion = nullptr;
    std::vector<KitContactRecord> m_Contacts, m_RemovedContacts;
    std::vector<PxContactPairPoint> m_Points;
    std::vector<PxTriggerPair> m_Triggers, m_RemovedTriggers;
    std::vector<PxActor*> m_Woken, m_Slept;
};

class KitPhysics final : public PxPhysics, public KitAllocated
{
public:
    KitPhysics(PxFoundation& foundation, const PxTolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}
    void release() override;
    PxFoundation& getFoundation() override { return m_Foundation; }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    uint32_t getNbMaterials() const override { return uint32_t(m_Materials.size()); }
    uint32_t getMaterials(PxMaterial** buffer, uint32_t bufferSize, uint32_t startIndex) const override;
    PxConvexMesh* createConvexMesh(PxInputData& stream) override;
    PxTriangleMesh* createTriangleMesh(PxInputData& stream) override;
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override;

    void ForgetScene(KitScene* scene);
    void ForgetActor(PxRigidActor* actor);
    void ForgetMaterial(KitMaterial* material);
    uint32_t NextShapeId() { return ++m_ShapeIds; }

    PxFoundation& m_Foundation;
    PxTolerancesScale m_Scale;
    std::vector<KitScene*> m_Scenes;
    std::vector<PxRigidActor*> m_AllActors;
    std::vector<KitMaterial*> m_Materials;
    std::vector<struct KitJointCore*> m_Joints;
    uint32_t m_ShapeIds = 0;
};

// The joints' part in the objects' lives and in the step (KitJoints.cpp).
void KitJointsForgetActor(KitPhysics& physics, PxRigidActor& actor);
void KitJointsForgetScene(KitPhysics& physics, KitScene& scene);
void KitJointsReleaseAll(KitPhysics& physics);
// Before the step: constraints in the world for joints whose bodies are in it.
void KitJointsPrepare(KitPhysics& physics, KitScene& scene, float dt);
// After the step: forces read and joints over their limits broken.
void KitJointsAfterStep(KitPhysics& physics, KitScene& scene);
void KitJointsDeliver(KitPhysics& physics, KitScene& scene, PxSimulationEventCallback& events);

// Collision meshes: one reference of their creator and one per shape.
template <class Mesh> struct KitMeshReferences
{
    void AddReference() { ++m_References; }
    void RemoveReference()
    {
        if (--m_References == 0)
            delete static_cast<Mesh*>(this);
    }
    uint32_t m_References = 1;
};

PxBounds3 VertexBounds(const std::vector<PxVec3>& vertices);

class KitConvexMesh final : public PxConvexMesh, public KitMeshReferences<KitConvexMesh>, public KitAllocated
{
public:
    explicit KitConvexMesh(std::vector<PxVec3> vertices) : m_Vertices(std::move(vertices)) {}
    void release() override { RemoveReference(); }
    uint32_t getNbVertices() const override { return uint32_t(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxBounds3 getLocalBounds() const override { return VertexBounds(m_Vertices); }
    uint32_t getReferenceCount() const override { return m_References; }

    std::vector<PxVec3> m_Vertices;
};

class KitTriangleMesh final : public PxTriangleMesh, public KitMeshReferences<KitTriangleMesh>, public KitAllocated
{
public:
    KitTriangleMesh(std::vector<PxVec3> vertices, std::vector<uint32_t> indices);
    ~KitTriangleMesh();
    void release() override { RemoveReference(); }
    uint32_t getNbVertices() const override { return uint32_t(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    uint32_t getNbTriangles() const override { return uint32_t(m_Indices.size() / 3); }
    const uint32_t* getTriangles() const override { return m_Indices.data(); }
    PxBounds3 getLocalBounds() const override { return VertexBounds(m_Vertices); }
    uint32_t getReferenceCount() const override { return m_References; }

    std::vector<PxVec3> m_Vertices;
    std::vector<uint32_t> m_Indices;
    btTriangleIndexVertexArray m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Bvh;
};

// The samples of a height field, as given (row by row) and as Bullet reads
// them (column by column: x runs fastest).
class KitHeightField final : public PxHeightField, public KitMeshReferences<KitHeightField>
{
public:
    KitHeightField(uint32_t rows, uint32_t columns, std::vector<int16_t> samples);
    void release() override { RemoveReference(); }
    uint32_t getNbRows() const override { return m_Rows; }
    uint32_t getNbColumns() const override { return m_Columns; }
    float getHeight(uint32_t row, uint32_t column) const override
    {
        return row < m_Rows && column < m_Columns ? float(m_Samples[size_t(row) * m_Columns + column]) : 0.0f;
    }
    uint32_t getReferenceCount() const override { return m_References; }
    bool modifySamples(int32_t startColumn, int32_t startRow, const PxHeightFieldDesc& block,
                       bool shrinkBounds) override;

    uint32_t m_Rows, m_Columns;
    std::vector<int16_t> m_Samples;
    std::vector<int16_t> m_BulletSamples;
    int16_t m_Lowest = 0, m_Highest = 0;
};

KitPhysics* GetKitPhysics();
bool ValidMaterialValue(float v);
