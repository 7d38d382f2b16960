#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The physics kit as the engine's physics glue calls it: foundation, physics
// object, one scene, rigid static and dynamic actors with box, sphere and
// capsule shapes, materials, simulation events and scene queries. Behind it
// runs Bullet (Runtime/Physics3D/Kit); no Bullet type appears here.
//
// Approximations of the simulation behind this interface:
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

constexpr uint32_t PX_PHYSICS_VERSION = 0x03030300;
constexpr float PX_MAX_F32 = 3.4028235e38f;

// ---------------------------------------------------------------------------
// Math records.

struct PxVec3
{
    float x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    constexpr explicit PxVec3(float v) : x(v), y(v), z(v) {}
    PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    PxVec3& operator+=(const PxVec3& o) { return *this = *this + o; }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float magnitudeSquared() const { return dot(*this); }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxQuat
{
    float x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    constexpr PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // A rotation by angle (radians) about a unit axis.
    PxQuat(float angle, const PxVec3& axis)
    {
        const float s = std::sin(angle * 0.5f);
        x = axis.x * s, y = axis.y * s, z = axis.z * s, w = std::cos(angle * 0.5f);
    }
    PxQuat operator*(const PxQuat& q) const
    {
        return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // Finite and of unit length within 1e-3.
    bool isSane() const { return isFinite() && std::fabs(magnitudeSquared() - 1.0f) < 1e-3f; }
};

struct PxTransform
{
    PxVec3 p;
    PxQuat q;
    constexpr PxTransform() = default;
    constexpr explicit PxTransform(const PxVec3& position) : p(position) {}
    constexpr PxTransform(const PxVec3& position, const PxQuat& rotation) : p(position), q(rotation) {}
    PxTransform operator*(const PxTransform& o) const { return {transform(o.p), q * o.q}; }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxTransform getInverse() const { return {q.rotateInv(-p), q.getConjugate()}; }
    bool isValid() const { return p.isFinite() && q.isSane(); }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// ---------------------------------------------------------------------------
// Foundation: the allocator and error callbacks every other object reports to.

namespace PxErrorCode
{
enum Enum : int
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1,
};
}

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned memory, or null.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxFoundation
{
public:
    virtual void release() = 0;
    // The error codes that reach the error callback (a mask of PxErrorCode).
    virtual void setErrorLevel(int mask) = 0;
    virtual int getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;

protected:
    virtual ~PxFoundation() = default;
};

// One foundation per process: null (with a report) for another version or
// while one exists.
PxFoundation* PxCreateFoundation(uint32_t version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxFoundation* PxGetFoundation();

// ---------------------------------------------------------------------------
// Filter data, pair flags and the simulation filter shader.

// Four words the engine attaches to every shape and to every query.
struct PxFilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

namespace PxPairFlag
{
enum Enum : uint32_t
{
    eSOLVE_CONTACT = 1 << 0,
    eMODIFY_CONTACTS = 1 << 1,
    eNOTIFY_TOUCH_FOUND = 1 << 2,
    eNOTIFY_TOUCH_PERSISTS = 1 << 3,
    eNOTIFY_TOUCH_LOST = 1 << 4,
    eNOTIFY_CONTACT_POINTS = 1 << 9,
    eDETECT_DISCRETE_CONTACT = 1 << 10,
    eDETECT_CCD_CONTACT = 1 << 11,
    eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,                           // 0x401
    eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT, // 0x414
};
}
using PxPairFlags = uint32_t;

namespace PxFilterFlag
{
enum Enum : uint16_t
{
    eDEFAULT = 0,
    eKILL = 1 << 0,
    eSUPPRESS = 1 << 1,
};
}
using PxFilterFlags = uint16_t;

// What the shader knows of a shape's actor: its kind and whether the shape is a trigger.
namespace PxFilterObjectFlag
{
enum Enum : uint32_t
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
    eKINEMATIC = 1 << 4,
    eTRIGGER = 1 << 5,
};
}
using PxFilterObjectAttributes = uint32_t;
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes a)
{
    return (a & PxFilterObjectFlag::eTRIGGER) != 0;
}
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes a)
{
    return (a & PxFilterObjectFlag::eKINEMATIC) != 0;
}

// Asked once for every new shape pair and again after refiltering; the pair
// flags it writes say what the pair solves and reports.
using PxSimulationFilterShader = PxFilterFlags (*)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                   PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                   PxPairFlags& pairFlags, const void* constantBlock,
                                                   uint32_t constantBlockSize);
// Pairs are kept and solved with the contact default.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              uint32_t constantBlockSize);

// ---------------------------------------------------------------------------
// Geometry.

namespace PxGeometryType
{
enum Enum : int
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1,
};
}

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return m_Type; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : m_Type(type) {}
    PxGeometryType::Enum m_Type;
};

struct PxBoxGeometry : PxGeometry
{
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxVec3 halfExtents;
};

struct PxSphereGeometry : PxGeometry
{
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    float radius = 0;
};

// A capsule along its local +X axis: two half spheres around a cylinder of
// length 2 * halfHeight.
struct PxCapsuleGeometry : PxGeometry
{
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(float r, float hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    float radius = 0;
    float halfHeight = 0;
};

class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;

// A mesh's scale along the axes of the rotation (this kit scales along the
// shape's own axes and keeps the rotation only to hand it back).
struct PxMeshScale
{
    PxMeshScale() = default;
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
};

struct PxConvexMeshGeometry : PxGeometry
{
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s)
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

struct PxTriangleMeshGeometry : PxGeometry
{
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s, uint8_t flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    uint8_t meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// A height field placed with its first sample at the shape's origin: rows
// run along x (rowScale apart), columns along z (columnScale apart), and a
// sample's height is its 16-bit value times heightScale.
struct PxHeightFieldGeometry : PxGeometry
{
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, uint8_t flags, float height, float row, float column)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(height), rowScale(row),
          columnScale(column), heightFieldFlags(flags)
    {
    }
    PxHeightField* heightField = nullptr;
    float heightScale = 1;
    float rowScale = 1;
    float columnScale = 1;
    uint8_t heightFieldFlags = 0;
};

// Any one geometry, by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType::Enum getType() const { return m_Type; }
    const PxGeometry& any() const;
    const PxBoxGeometry& box() const { return m_Box; }
    const PxSphereGeometry& sphere() const { return m_Sphere; }
    const PxCapsuleGeometry& capsule() const { return m_Capsule; }
    const PxConvexMeshGeometry& convexMesh() const { return m_Convex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return m_Triangles; }
    const PxHeightFieldGeometry& heightField() const { return m_HeightField; }
    void storeAny(const PxGeometry& geometry);

private:
    PxGeometryType::Enum m_Type = PxGeometryType::eINVALID;
    PxBoxGeometry m_Box;
    PxSphereGeometry m_Sphere;
    PxCapsuleGeometry m_Capsule;
    PxConvexMeshGeometry m_Convex;
    PxTriangleMeshGeometry m_Triangles;
    PxHeightFieldGeometry m_HeightField;
};

// ---------------------------------------------------------------------------
// Materials.

namespace PxCombineMode
{
// A pair combines with the larger of its two modes.
enum Enum : int
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3,
};
} // namespace PxCombineMode

namespace PxMaterialFlag
{
enum Enum : uint16_t
{
    eDISABLE_FRICTION = 1 << 0,
    eDISABLE_STRONG_FRICTION = 1 << 1,
};
}

class PxMaterial
{
public:
    virtual void release() = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual float getStaticFriction() const = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual float getDynamicFriction() const = 0;
    virtual void setRestitution(float value) = 0;
    virtual float getRestitution() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    virtual void setFlags(uint16_t flags) = 0;
    virtual uint16_t getFlags() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxMaterial() = default;
};

// The value a pair of materials uses: the larger combine mode of the two.
float PxCombineMaterialValues(float a, PxCombineMode::Enum modeA, float b, PxCombineMode::Enum modeB);

// ---------------------------------------------------------------------------
// Actors and shapes.

class PxScene;
class PxShape;
class PxRigidActor;

namespace PxActorType
{
enum Enum : int
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
};
}

namespace PxActorFlag
{
enum Enum : uint8_t
{
    eVISUALIZATION = 1 << 0,
    eDISABLE_GRAVITY = 1 << 1,
    eSEND_SLEEP_NOTIFIES = 1 << 2,
    eDISABLE_SIMULATION = 1 << 3,
};
}

class PxActor
{
public:
    // Removes the actor from its scene (reporting lost touches) and frees it with its shapes.
    virtual void release() = 0;
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    // The union of its shapes' world bounds, each scaled about its centre by inflation.
    virtual PxBounds3 getWorldBounds(float inflation = 1.01f) const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual uint8_t getActorFlags() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxActor() = default;
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // A new shape of this actor only; null (with a report) for bad geometry.
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                                 const PxTransform& localPose = PxTransform()) = 0;
    // With count materials (the first one is simulated) and the shape's flags.
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t count,
                                 uint8_t shapeFlags = 11) = 0;
    // Releases the shape, reporting its lost touches.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual uint32_t getNbShapes() const = 0;
    virtual uint32_t getShapes(PxShape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

namespace PxForceMode
{
enum Enum : int
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3,
};
}

namespace PxRigidBodyFlag
{
enum Enum : uint8_t
{
    eKINEMATIC = 1 << 0,
    eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 1 << 1,
    eENABLE_CCD = 1 << 2,
};
}

class PxRigidBody : public PxRigidActor
{
public:
    // The mass frame relative to the actor.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual float getInvMass() const = 0;
    // Diagonal inertia in the mass frame; a zero component is infinite.
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual void setMaxAngularVelocity(float value) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    // Applied at the centre of mass in the next step.
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE,
                           bool autowake = true) = 0;
    virtual void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual uint8_t getRigidBodyFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    // A kinematic body reaches the target at the end of the next step.
    virtual void setKinematicTarget(const PxTransform& destination) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setSleepThreshold(float threshold) = 0;
    virtual float getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const = 0;
    virtual void setMaxDepenetrationVelocity(float value) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
};

namespace PxShapeFlag
{
enum Enum : uint8_t
{
    eSIMULATION_SHAPE = 1 << 0,
    eSCENE_QUERY_SHAPE = 1 << 1,
    eTRIGGER_SHAPE = 1 << 2,
    eVISUALIZATION = 1 << 3,
};
}
using PxShapeFlags = uint8_t;

class PxShape
{
public:
    // Detaches the shape from its actor (reporting its lost touches) and frees it.
    virtual void release() = 0;
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const = 0;
    virtual bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const = 0;
    virtual PxRigidActor* getActor() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    // Simulation and trigger are exclusive; a trigger never solves contacts.
    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual void setFlags(PxShapeFlags flags) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    // Setting the simulation filter data, even unchanged, filters the shape's pairs anew.
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual void setRestOffset(float offset) = 0;
    virtual float getRestOffset() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, uint16_t count) = 0;
    virtual uint16_t getNbMaterials() const = 0;
    virtual uint32_t getMaterials(PxMaterial** buffer, uint32_t bufferSize) const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxShape() = default;
};

class PxShapeExt
{
public:
    // The actor's pose times the shape's local pose.
    static PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
    // The geometry's bounds at that pose, extents scaled by inflation.
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation = 1.01f);
};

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
    int getReference() const;
    void release() override;

private:
    PxCpuDispatcher* m_Dispatcher = nullptr;
    std::atomic<int> m_RefCount{0};
};

// ---------------------------------------------------------------------------
// Scene queries.

namespace PxHitFlag
{
enum Enum : uint16_t
{
    ePOSITION = 1 << 0,
    eIMPACT = 1 << 1,
    eNORMAL = 1 << 2,
    eDISTANCE = 1 << 3,
    eUV = 1 << 4,
    eASSUME_NO_INITIAL_OVERLAP = 1 << 5,
    eMESH_MULTIPLE = 1 << 6,
    eMESH_ANY = 1 << 7,
    eMESH_BOTH_SIDES = 1 << 8,
    ePRECISE_SWEEP = 1 << 9,
    eINITIAL_OVERLAP = 1 << 10,
    eDEFAULT = ePOSITION | eNORMAL | eDISTANCE,
};
}
using PxHitFlags = uint16_t;

namespace PxQueryHitType
{
enum Enum : uint32_t
{
    eNONE = 0,  // the shape is ignored
    eTOUCH = 1, // a touching hit
    eBLOCK = 2, // a blocking hit
};
}

namespace PxQueryFlag
{
enum Enum : uint16_t
{
    eSTATIC = 1 << 0,
    eDYNAMIC = 1 << 1,
    ePREFILTER = 1 << 2,
    ePOSTFILTER = 1 << 3,
    eANY_HIT = 1 << 4,
    eNO_BLOCK = 1 << 5,
};
}
using PxQueryFlags = uint16_t;

// Which actors a query meets, and its words: without a pre-filter, a shape
// is skipped when nonzero query words share no bit with its query words.
struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    uint32_t faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = PX_MAX_F32;
};

struct PxRaycastHit : PxLocationHit
{
    float u = 0, v = 0;
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Receives a query's blocking hit and its touches. Touches beyond the buffer
// are handed to processTouches in buffer-sized batches; returning false stops.
template <typename HitType> struct PxHitCallback
{
    PxHitCallback(HitType* buffer, uint32_t count) : touches(buffer), maxNbTouches(count) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, uint32_t count)
    {
        (void)buffer, (void)count;
        return false;
    }
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    uint32_t maxNbTouches;
    uint32_t nbTouches = 0;
};

template <typename HitType, uint32_t N = 1> struct PxHitBuffer : PxHitCallback<HitType>
{
    PxHitBuffer(HitType* buffer = nullptr, uint32_t count = 0) : PxHitCallback<HitType>(buffer, count) {}
};
using PxRaycastCallback = PxHitCallback<PxRaycastHit>;
using PxSweepCallback = PxHitCallback<PxSweepHit>;
using PxOverlapCallback = PxHitCallback<PxOverlapHit>;
using PxRaycastBuffer = PxHitBuffer<PxRaycastHit>;
using PxSweepBuffer = PxHitBuffer<PxSweepHit>;
using PxOverlapBuffer = PxHitBuffer<PxOverlapHit>;

// Called for every shape a batched query meets, before the hit is computed.
using PxBatchQueryPreFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                             PxFilterData objectFilterData, const void* constantBlock,
                                                             uint32_t constantBlockSize, PxHitFlags& hitFlags);
using PxBatchQueryPostFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                              PxFilterData objectFilterData, const void* constantBlock,
                                                              uint32_t constantBlockSize, const void* hit);

namespace PxBatchQueryStatus
{
enum Enum : uint8_t
{
    ePENDING = 0,
    eSUCCESS = 1,
    eOVERFLOW = 2,
};
}

// One batched raycast's answer: its block, and its touches in the batch's touch buffer.
struct PxRaycastQueryResult
{
    PxRaycastHit block;
    PxRaycastHit* touches = nullptr;
    uint32_t nbTouches = 0;
    void* userData = nullptr;
    uint8_t queryStatus = PxBatchQueryStatus::ePENDING;
    bool hasBlock = false;
};
struct PxSweepQueryResult;
struct PxOverlapQueryResult;

// The caller's memory a batch query writes its results into.
struct PxBatchQueryMemory
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxSweepQueryResult* userSweepResultBuffer = nullptr;
    PxSweepHit* userSweepTouchBuffer = nullptr;
    PxOverlapQueryResult* userOverlapResultBuffer = nullptr;
    PxOverlapHit* userOverlapTouchBuffer = nullptr;
    uint32_t raycastTouchBufferSize = 0;
    uint32_t sweepTouchBufferSize = 0;
    uint32_t overlapTouchBufferSize = 0;
    uint32_t raycastResultBufferSize = 0;
    uint32_t sweepResultBufferSize = 0;
    uint32_t overlapResultBufferSize = 0;
};

struct PxBatchQueryDesc
{
    void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    PxBatchQueryPostFilterShader postFilterShader = nullptr;
    // A further pre-filter program and its size, and the matching post-filter ones.
    const void* spuPreFilterShader = nullptr;
    uint32_t spuPreFilterShaderSize = 0;
    const void* spuPostFilterShader = nullptr;
    uint32_t spuPostFilterShaderSize = 0;
    uint8_t ownerClient = 0;
    PxBatchQueryMemory queryMemory;
    uint8_t runOnSpu = 0;
};

// Raycasts queued with raycast and answered together by execute, in order,
// into the descriptor's memory; a query whose touches do not fit reports eOVERFLOW.
class PxBatchQuery
{
public:
    virtual void release() = 0;
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, uint16_t maxTouchHits = 0,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                         const PxQueryFilterData& filterData = PxQueryFilterData(), void* userData = nullptr) = 0;
    virtual void execute() = 0;
    virtual PxBatchQueryPreFilterShader getPreFilterShader() const = 0;
    virtual PxBatchQueryPostFilterShader getPostFilterShader() const = 0;
    virtual const void* getFilterShaderData() const = 0;
    virtual uint32_t getFilterShaderDataSize() const = 0;
    virtual const PxBatchQueryDesc& getDesc() const = 0;

protected:
    virtual ~PxBatchQuery() = default;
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

// ---------------------------------------------------------------------------
// Collision meshes and cooking. Cooking turns a description into the kit's
// own versioned bytes; the physics object makes a mesh from such bytes.

// count items of stride bytes each from data.
struct PxBoundedData
{
    uint32_t count = 0;
    uint32_t stride = 0;
    const void* data = nullptr;
};

namespace PxConvexFlag
{
enum Enum : uint16_t
{
    e16_BIT_INDICES = 1 << 0,
    eCOMPUTE_CONVEX = 1 << 2,
    eINFLATE_CONVEX = 1 << 3,
};
}

namespace PxMeshFlag
{
enum Enum : uint16_t
{
    eFLIPNORMALS = 1 << 0,
    e16_BIT_INDICES = 1 << 1,
};
}

// Points whose hull is computed (eCOMPUTE_CONVEX is required), at most
// vertexLimit hull vertices (up to 256).
struct PxConvexMeshDesc
{
    PxBoundedData points;
    uint16_t flags = 0;
    uint16_t vertexLimit = 256;
};

// Points and triangles (three 16-bit indices each with e16_BIT_INDICES,
// 32-bit otherwise).
struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    uint16_t flags = 0;
    float convexEdgeThreshold = 0.001f;
};

class PxOutputStream
{
public:
    virtual uint32_t write(const void* source, uint32_t count) = 0;

protected:
    virtual ~PxOutputStream() = default;
};

class PxInputData
{
public:
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    virtual uint32_t getLength() const = 0;
    virtual void seek(uint32_t offset) = 0;
    virtual uint32_t tell() const = 0;

protected:
    virtual ~PxInputData() = default;
};

namespace PxPlatform
{
enum Enum : int
{
    ePC = 0,
    eXENON = 1,
    ePLAYSTATION3 = 2,
    eARM = 3,
};
}

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale) : skinWidth(0.025f * scale.length) {}
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
    // How far eINFLATE_CONVEX moves the hull's planes out.
    float skinWidth;
    bool suppressTriangleMeshRemapTable = false;
};

class PxCooking
{
public:
    virtual void release() = 0;
    // False (with a report) for a negative or non-finite skin width or an unknown platform.
    virtual bool setParams(const PxCookingParams& params) = 0;
    virtual const PxCookingParams& getParams() = 0;
    // False when the points are not valid, fewer than 4 or flat, or the hull
    // has more vertices than the limit (and inflation is not asked for, which
    // reduces the hull to the limit).
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) = 0;
    // False (with a report) for non-finite points, no triangles or an index
    // beyond the points.
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;

protected:
    virtual ~PxCooking() = default;
};

// Null (with a report) for another version or bad parameters.
PxCooking* PxCreateCooking(uint32_t version, PxFoundation& foundation, const PxCookingParams& params);

// Meshes are shared by the shapes that use them: release drops the creator's
// reference, and the mesh goes when its last shape does.
class PxConvexMesh
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
    virtual uint32_t getReferenceCount() const = 0;

protected:
    virtual ~PxConvexMesh() = default;
};

class PxTriangleMesh
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual uint32_t getNbTriangles() const = 0;
    // Three 32-bit indices per triangle, normals already flipped when asked.
    virtual const uint32_t* getTriangles() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
    virtual uint32_t getReferenceCount() const = 0;

protected:
    virtual ~PxTriangleMesh() = default;
};

// One sample of a height field: its height and two material bytes (bit 7
// of the first is the tessellation flag, which picks the cell's diagonal).
struct PxHeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};

namespace PxHeightFieldFormat
{
enum Enum
{
    eS16_TM = 1, // 16-bit heights with the material bytes
};
}

// nbRows x nbColumns samples, row by row (a row is one x position).
struct PxHeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    PxHeightFieldFormat::Enum format = PxHeightFieldFormat::eS16_TM;
    PxBoundedData samples;
};

// Shared by the shapes that use it, as meshes are; it needs no physics
// object to live, so its owner may release it at any time.
class PxHeightField
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbRows() const = 0;
    virtual uint32_t getNbColumns() const = 0;
    // The stored height of a sample (not scaled); 0 outside the field.
    virtual float getHeight(uint32_t row, uint32_t column) const = 0;
    virtual uint32_t getReferenceCount() const = 0;

protected:
    virtual ~PxHeightField() = default;
};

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
    static void addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& localPosition,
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
