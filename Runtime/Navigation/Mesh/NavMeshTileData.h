#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// The byte layout of a navigation tile blob, the 64-bit polygon reference and
// the status words of the navigation mesh and its queries.

// Status word: one of the three top bits, detail bits in the low 24.
constexpr uint32_t kStatusFailure = 0x80000000u;
constexpr uint32_t kStatusSuccess = 0x40000000u;
constexpr uint32_t kStatusInProgress = 0x20000000u;
constexpr uint32_t kStatusDetailMask = 0x00FFFFFFu;
constexpr uint32_t kStatusWrongMagic = 0x01u;
constexpr uint32_t kStatusWrongVersion = 0x02u;
constexpr uint32_t kStatusOutOfMemory = 0x04u;
constexpr uint32_t kStatusInvalidParam = 0x08u;
constexpr uint32_t kStatusBufferTooSmall = 0x10u;
constexpr uint32_t kStatusOutOfNodes = 0x20u;
constexpr uint32_t kStatusPartialResult = 0x40u;

inline bool NavStatusFailed(uint32_t status)
{
    return (status & kStatusFailure) != 0;
}
inline bool NavStatusSucceeded(uint32_t status)
{
    return (status & kStatusSuccess) != 0;
}
inline bool NavStatusInProgress(uint32_t status)
{
    return (status & kStatusInProgress) != 0;
}

// Reference to a ground polygon or an off-mesh link; 0 is null.
// Bits 0-15 polygon (or link slot), 16-19 kind, 20-47 tile index, 48-63 salt.
using PolygonRef = uint64_t;

enum PolygonKind : uint32_t
{
    kPolygonKindGround = 0,
    kPolygonKindOffMeshLink = 1,
};

constexpr uint32_t kOffMeshLinkTileIndex = 0xFFFFFFFu;
constexpr uint32_t kMaxTileIndex = 0xFFFFFFEu;

inline PolygonRef EncodePolygonRef(uint32_t salt, uint32_t tileIndex, uint32_t polygonIndex)
{
    return (PolygonRef(salt & 0xFFFFu) << 48) | (PolygonRef(tileIndex & 0xFFFFFFFu) << 20) |
           PolygonRef(polygonIndex & 0xFFFFu);
}

inline PolygonRef EncodeOffMeshLinkRef(uint32_t salt, uint32_t slotIndex)
{
    return (PolygonRef(salt & 0xFFFFu) << 48) | (PolygonRef(kOffMeshLinkTileIndex) << 20) |
           (PolygonRef(kPolygonKindOffMeshLink) << 16) | PolygonRef(slotIndex & 0xFFFFu);
}

struct DecodedPolygonRef
{
    uint32_t salt;
    uint32_t tileIndex;
    uint32_t polygonIndex;
    uint32_t kind;
};

inline DecodedPolygonRef DecodePolygonRef(PolygonRef ref)
{
    return {uint32_t(ref >> 48) & 0xFFFFu, uint32_t(ref >> 20) & 0xFFFFFFFu, uint32_t(ref) & 0xFFFFu,
            uint32_t(ref >> 16) & 0xFu};
}

inline uint32_t GetPolygonRefKind(PolygonRef ref)
{
    return uint32_t(ref >> 16) & 0xFu;
}

// A salt advanced when its slot is released: modulo 2^16, skipping 0.
inline uint32_t NextSalt(uint32_t salt)
{
    const uint32_t next = (salt + 1) & 0xFFFFu;
    return next == 0 ? 1 : next;
}

constexpr uint32_t kNavMeshMagic = 0x444E4156u; // "VAND" in the file
constexpr int32_t kNavMeshVersion = 16;
constexpr int kNavMeshMaxPolygonVertices = 6;
constexpr int kNavMeshAreaCount = 32;
constexpr int kNavMeshMaxPolygons = 32767;
constexpr uint16_t kPortalFlag = 0x8000;
constexpr uint8_t kNoPortalSide = 255;

struct NavMeshHeader
{
    uint32_t magic;
    int32_t version;
    int32_t tileX;
    int32_t tileY;
    int32_t agentTypeId;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t boundsNodeCount;
    float boundsMin[3];
    float boundsMax[3];
    float boundsQuantization;
};
static_assert(sizeof(NavMeshHeader) == 72, "the tile header is 72 bytes");

struct NavMeshPolygon
{
    uint16_t vertices[kNavMeshMaxPolygonVertices];
    // Per edge (vertex i to i + 1): 0 border, 1..0x7FFF polygon index + 1,
    // 0x8000 | side a portal to the neighbouring tile.
    uint16_t neighbours[kNavMeshMaxPolygonVertices];
    uint32_t flags;
    uint8_t vertexCount;
    uint8_t area;
    uint8_t reserved[2];
};
static_assert(sizeof(NavMeshPolygon) == 32, "a tile polygon is 32 bytes");

struct NavMeshDetailMesh
{
    uint32_t vertexBase;
    uint32_t triangleBase;
    uint16_t vertexCount;
    uint16_t triangleCount;
};
static_assert(sizeof(NavMeshDetailMesh) == 12, "a detail mesh record is 12 bytes");

struct NavMeshDetailTriangle
{
    uint16_t vertices[3];
    uint16_t edgeFlags;
};
static_assert(sizeof(NavMeshDetailTriangle) == 8, "a detail triangle is 8 bytes");

// Quantised box; a leaf holds polygon index ≥ 0, an inner node −index is its
// subtree's node count.
struct NavMeshBoundsNode
{
    uint16_t min[3];
    uint16_t max[3];
    int32_t index;
};
static_assert(sizeof(NavMeshBoundsNode) == 16, "a bounds-tree node is 16 bytes");
static_assert(sizeof(Vector3f) == 12, "tile vertices are read as Vector3f");

// The section pointers of a blob, in blob order.
struct NavMeshTileSections
{
    const Vector3f* vertices;
    const NavMeshPolygon* polygons;
    const NavMeshDetailMesh* detailMeshes;
    const Vector3f* detailVertices;
    const NavMeshDetailTriangle* detailTriangles;
    const NavMeshBoundsNode* boundsNodes;
};

// 72 plus the section sizes of the header's counts; −1 when a count is negative.
int64_t ComputeNavMeshDataSize(const NavMeshHeader& header);
NavMeshTileSections GetNavMeshTileSections(const uint8_t* blob);

// The first three checks of a blob (magic, version, size), answered as status words.
uint32_t CheckNavMeshDataHeader(const uint8_t* blob, size_t size);
// Every index the blob carries lies inside the tile; 0x80000008 otherwise.
// The header must have passed CheckNavMeshDataHeader.
uint32_t CheckNavMeshDataIndices(const uint8_t* blob);

// Byte order of the 18 header words; the header must read natively or
// swapped, else false and unchanged.
bool NavMeshHeaderSwapEndian(uint8_t* blob);
// Byte order of every section field, under a native header whose counts add
// up to the size; else false and unchanged.
bool NavMeshDataSwapEndian(uint8_t* blob, size_t size);
