#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Physics3D/PhysicsKitMeshes.h"

// The physics kit as the engine's physics glue calls it: foundation, physics
// object, one scene, rigid static and dynamic actors with box, sphere and
// capsule shapes, materials, simulation events and scene queries. Behind it
// runs Bullet (Runtime/Physics3D/Kit); no Bullet type appears here.
//
// Approximations of the simulation behind this interface:
// - a height field's modified samples are seen by the shapes built on it,
//   but a shape keeps the vertical bounds it was built with until it is
//   rebuilt; the description's thickness is not used;
// - one friction coefficient per contact: the combined dynamic friction
//   (static friction is stored and combined but not simulated apart);
// - sleep: a body sleeps after 0.4 s below the speed sqrt(2 * threshold),
//   linear and angular, instead of a mass-normalised energy test;
// - contact and rest offsets are stored and read back; touching means a
//   contact point no farther apart than the two contact offsets (triggers:
//   overlapping);
// - continuous detection is per body (the body's CCD flag with the scene's
//   CCD flag); the pair's CCD flag is not read;
// - pair flags decide what is reported; a solid pair without the solve flag
//   still collides;
// - mass-space inertia and the mass frame are the body's, shapes are compound
//   children relative to the mass frame (a body whose one solid shape sits at
//   its frame carries that shape alone);
// - the scene steps on one dispatcher task with the largest position
//   iteration count of its awake bodies; pairs of two triggers, and solid
//   pairs without a simulated (dynamic, not kinematic) body, are never made;
// - the maximum depenetration velocity and the adaptive-force and PCM scene
//   flags are stored and read back only;
// - a ray that starts inside a shape is not sure to hit it; a shape that
//   is only a query shape is found where its actor's simulation shapes or
//   triggers reach;
// - kinematic bodies never sleep; the forces of a step are applied as
//   velocity changes before it;
// - the filter shader is asked when a pair's bounds first overlap: inside the
//   step, or inside addActor for an actor added where others already are.

// The kit's topics, in the order they build on each other: math and
// foundation, shapes, actors, queries, scene, meshes (each header includes the
// one before it); here the physics object, the extensions and the character
// controllers.

// ---------------------------------------------------------------------------
// Physics object: the factory of scenes, actors and materials.

class PxPhysics
{
public:
    virtual void release() = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    virtual PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual uint32_t getNbMaterials() const = 0;
    virtual uint32_t getMaterials(PxMaterial** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const = 0;
    // Null (with one report) when the bytes are not cooked mesh bytes of this kit.
    virtual PxConvexMesh* createConvexMesh(PxInputData& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputData& stream) = 0;
    // Null (with a report) for fewer than 2 rows or columns, another format or missing samples.
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;

protected:
    virtual ~PxPhysics() = default;
};

// Null (with a report) for another version, no foundation, a bad scale or
// while a physics object exists.
PxPhysics* PxCreatePhysics(uint32_t version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();

// ---------------------------------------------------------------------------
// Extensions.

class PxRigidBodyExt
{
public:
    // Mass frame and inertia from the body's simulation shapes for the given
    // mass (uniform density); massLocalPose, when given, keeps that centre of mass.
    static bool setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose = nullptr);
    // The same from a density.
    static bool updateMassAndInertia(PxRigidBody& body, float density, const PxVec3* massLocalPose = nullptr);
    static PxVec3 getVelocityAtPos(const PxRigidBody& body, const PxVec3& worldPosition);
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& worldPosition,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& localForce, const PxVec3& localPosition,
                                        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    // Sweeps every shape of the body from where it is: the closest blocking
    // hit and the index of the shape that made it.
    static bool linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                  PxHitFlags outputFlags, PxSweepHit& closestHit, uint32_t& shapeIndex,
                                  const PxQueryFilterData& filterData = PxQueryFilterData(),
                                  PxQueryFilterCallback* filterCall = nullptr, float inflation = 0);
    // The touches of all shapes up to the buffer's size (overflow set when
    // more were found) and the closest block (blockingShapeIndex -1 without one).
    static uint32_t linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                        PxHitFlags outputFlags, PxSweepHit* touchHitBuffer,
                                        uint32_t* touchHitShapeIndices, uint32_t touchHitBufferSize, PxSweepHit& block,
                                        int32_t& blockingShapeIndex, bool& overflow,
                                        const PxQueryFilterData& filterData = PxQueryFilterData(),
                                        PxQueryFilterCallback* filterCall = nullptr, float inflation = 0);
};

// Queries against one geometry at a pose, without a scene.
class PxGeometryQuery
{
public:
    // Bounds of the geometry at the pose, extents scaled by inflation about the centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
    // Up to maxHits hits (this kit gives one); 0 when the ray misses.
    static uint32_t raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                            const PxTransform& pose, float maxDist, PxHitFlags hitFlags, uint32_t maxHits,
                            PxRaycastHit* rayHits);
    static bool overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
                        const PxTransform& pose1);
    static bool sweep(const PxVec3& unitDir, float maxDist, const PxGeometry& geometry0, const PxTransform& pose0,
                      const PxGeometry& geometry1, const PxTransform& pose1, PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlag::eDEFAULT, float inflation = 0);
    // Whether they overlap; then the direction to move geometry0 and the depth.
    static bool computePenetration(PxVec3& direction, float& depth, const PxGeometry& geometry0,
                                   const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1);
    // Squared distance from the point to the geometry (0 inside), with the closest point.
    static float pointDistance(const PxVec3& point, const PxGeometry& geometry, const PxTransform& pose,
                               PxVec3* closestPoint = nullptr);
};

// ---------------------------------------------------------------------------
// Character controllers: upright capsules on kinematic actors of the scene,
// moved by sweeps. A move lifts the capsule by the step offset, slides it
// sideways along what it meets, then lowers it by the lift and the motion's
// downward part. Surfaces steeper than the slope limit act as walls in the
// sideways pass (the constrained climbing mode: nothing higher than the step
// offset is climbed); obstacles and behaviour callbacks are not supported.

struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    constexpr PxExtendedVec3() = default;
    constexpr PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

namespace PxControllerCollisionFlag
{
enum Enum : uint8_t
{
    eCOLLISION_SIDES = 1 << 0,
    eCOLLISION_UP = 1 << 1,
    eCOLLISION_DOWN = 1 << 2,
};
}
using PxControllerCollisionFlags = uint8_t;

namespace PxCapsuleClimbingMode
{
enum Enum : int
{
    eEASY = 0,
    eCONSTRAINED = 1,
};
}

namespace PxControllerNonWalkableMode
{
enum Enum : int
{
    ePREVENT_CLIMBING = 0,
    ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1,
};
}

class PxController;
class PxControllerManager;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    // The unit direction of the pass that touched, and how far it had gone.
    PxVec3 dir;
    float length = 0;
};
struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    uint32_t triangleIndex = 0xFFFFFFFF;
};
struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

// Whether two controllers meet in a move.
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerFilters
{
    PxControllerFilters() = default;
    PxControllerFilters(const PxFilterData* data, PxQueryFilterCallback* callback = nullptr,
                        PxControllerFilterCallback* controllerCallback = nullptr)
        : mFilterData(data), mFilterCallback(callback), mCCTFilterCallback(controllerCallback)
    {
    }
    const PxFilterData* mFilterData = nullptr;
    PxQueryFilterCallback* mFilterCallback = nullptr;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback = nullptr;
};

struct PxCapsuleControllerDesc
{
    PxCapsuleControllerDesc() { setToDefault(); }
    void setToDefault() { *this = PxCapsuleControllerDesc(0); }
    // Radius and height above 0, slope limit and offsets not below 0 (contact
    // offset above), a finite position, a unit up direction and a material.
    bool isValid() const;

    PxExtendedVec3 position;
    PxVec3 upDirection{0, 1, 0};
    // The cosine of the steepest walkable slope; 0 walks everything.
    float slopeLimit = 0.707f;
    float invisibleWallHeight = 0;
    float maxJumpHeight = 0;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10.0f;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    bool registerDeletionListener = true;
    PxMaterial* material = nullptr;
    void* userData = nullptr;
    float radius = 0;
    // The cylinder between the two cap centres.
    float height = 0;
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;

private:
    explicit PxCapsuleControllerDesc(int) {}
};

class PxController
{
public:
    // Removes the actor from the scene and frees the controller.
    virtual void release() = 0;
    // minDist: a motion shorter than this does not move. elapsedTime is
    // stored for the move only.
    virtual PxControllerCollisionFlags move(const PxVec3& disp, float minDist, float elapsedTime,
                                            const PxControllerFilters& filters, const void* obstacles = nullptr) = 0;
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float getStepOffset() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual float getSlopeLimit() const = 0;
    virtual void invalidateCache() = 0;
    virtual PxScene* getScene() = 0;
    virtual void* getUserData() const = 0;
    virtual PxControllerManager* getControllerManager() const = 0;

protected:
    virtual ~PxController() = default;
};

class PxCapsuleController : public PxController
{
public:
    virtual float getRadius() const = 0;
    virtual bool setRadius(float radius) = 0;
    virtual float getHeight() const = 0;
    virtual bool setHeight(float height) = 0;
    virtual PxCapsuleClimbingMode::Enum getClimbingMode() const = 0;
};

class PxControllerManager
{
public:
    // Releases every controller, then the manager.
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual uint32_t getNbControllers() const = 0;
    virtual PxController* getController(uint32_t index) = 0;
    // Null (with a report) for a description that is not valid.
    virtual PxController* createController(const PxCapsuleControllerDesc& desc) = 0;
    // On: a move first pushes the capsule out of what it overlaps.
    virtual void setOverlapRecoveryModule(bool enabled) = 0;
    virtual bool getOverlapRecoveryModule() const = 0;

protected:
    virtual ~PxControllerManager() = default;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);
