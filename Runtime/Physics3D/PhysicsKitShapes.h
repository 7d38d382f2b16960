#pragma once

// The physics kit's filter data, geometries, materials and shapes (see
// PhysicsKit.h).

#include "Runtime/Physics3D/PhysicsKitMath.h"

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

class PxScene;
class PxShape;
class PxRigidActor;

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
