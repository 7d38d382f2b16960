#pragma once

// The physics kit's collision meshes, height fields and cooking (see
// PhysicsKit.h).

#include "Runtime/Physics3D/PhysicsKitScene.h"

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
    // Kept for the callers' descriptions; this kit's fields have no
    // thickness and no edge threshold.
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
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
    // Replaces a block of samples: rows from startRow, columns from
    // startColumn, the block's size given by the description; false (and
    // nothing changed) for a block reaching outside the field. The vertical
    // bounds only grow (shrinkBounds is not supported); a shape using the
    // field takes them when its geometry is set again.
    virtual bool modifySamples(int32_t startColumn, int32_t startRow, const PxHeightFieldDesc& block,
                               bool shrinkBounds) = 0;

protected:
    virtual ~PxHeightField() = default;
};
