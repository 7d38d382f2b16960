#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"

// The run-time navigation mesh: tiles read in place from their blobs, grouped
// into placed surfaces, joined by a pool of links, with the off-mesh links
// added at run time. It reports through status words and never logs; all of
// its memory is under the "AI" label. Pools grow by doubling and recycle
// slots through free lists, and references hold indices and salts, so growth
// never invalidates them (pointers to tiles, links and slots do move).

constexpr int32_t kTileFlagOwnsData = 1;
constexpr int32_t kNullLink = -1;

struct NavMeshTile
{
    int32_t surfaceId;
    uint32_t salt;
    const NavMeshHeader* header;     // null while the slot is free
    int32_t* polygonLinks;           // first link of each polygon, −1 for none
    PolygonOutline* polygonOutlines; // each polygon's outline read from its vertices, for the outline pass
    const NavMeshPolygon* polygons;
    const Vector3f* vertices;
    const NavMeshDetailMesh* detailMeshes;
    const Vector3f* detailVertices;
    const NavMeshDetailTriangle* detailTriangles;
    const NavMeshBoundsNode* boundsNodes;
    uint8_t* data;
    int32_t dataSize;
    int32_t tileFlags;
    int32_t nextFree;
    Quaternionf rotation;
    Vector3f position;
    int32_t hasTransform;
};

struct NavMeshLink
{
    PolygonRef target;
    int32_t next;
    uint8_t edge; // the polygon edge, or the off-mesh link's end
    uint8_t side; // portal side across tile borders, 255 otherwise
    uint8_t portionMin;
    uint8_t portionMax;
};

struct NavMeshTileMapEntry
{
    int32_t tileX;
    int32_t tileY;
    int32_t tileIndex;
};

struct NavMeshSurface
{
    int32_t surfaceId = 0;
    NavMeshBuildSettings settings;
    MinMaxAABB worldBounds;
    Quaternionf rotation;
    Vector3f position;
    DynamicArray<NavMeshTileMapEntry> tileMap{kMemAI}; // by tileX, then tileY
};

// The caller's description of an off-mesh link.
struct OffMeshLinkParams
{
    Vector3f start;
    Vector3f end;
    Vector3f up{0.0f, 1.0f, 0.0f};
    float width = 0.0f;         // 0 or less: a point link
    float costOverride = -1.0f; // negative: the area cost
    uint8_t direction = 0;      // bit 0: end 1 to end 0 as well
    uint32_t flags = 1;
    uint8_t area = 0;
    uint16_t linkType = 0;
    uintptr_t userData = 0;
    int32_t agentTypeId = 0;
};

struct OffMeshLinkEnd
{
    Vector3f position;
    Vector3f segmentStart;
    Vector3f segmentEnd;
    PolygonRef connectedRef;
};

struct OffMeshLinkSlot
{
    int32_t agentTypeId;
    MinMaxAABB bounds;
    OffMeshLinkEnd ends[2];
    Vector3f right;
    Vector3f up;
    Vector3f forward;
    float width;
    float costOverride;
    uint8_t direction;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uintptr_t userData;
    int32_t firstLink;
    int32_t salt;
    int32_t next;
};

// Batches of up to 32 polygons found by a box query.
class PolygonQueryCallback
{
public:
    virtual ~PolygonQueryCallback() = default;
    virtual void Process(const NavMeshTile* tile, const NavMeshPolygon* const* polygons, const PolygonRef* refs,
                         int count) = 0;
};

// The nearest of the polygons a box query hands over to a world point, by the
// tile-local point each one offers (PointOf(tile, index, local, out point)
// answers false to pass a polygon over); the first of equal ones wins.
template <class PointOf> struct NearestPolygonCallback : PolygonQueryCallback
{
    PointOf pointOf;
    Vector3f center;
    float bestDistance = 3.4028235e38f;
    PolygonRef best = 0;
    Vector3f bestPoint;

    NearestPolygonCallback(PointOf p, const Vector3f& c) : pointOf(p), center(c) {}
    void Process(const NavMeshTile* tile, const NavMeshPolygon* const* polygons, const PolygonRef* refs,
                 int count) override;
};

class TiledNavMesh
{
public:
    TiledNavMesh();
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    void Clear();

    // Surfaces.
    int32_t CreateSurface(int32_t tileCapacity, const NavMeshBuildSettings& settings, const Vector3f& position,
                          const Quaternionf& rotation);
    void SetSurfaceSettings(int32_t surfaceId, const NavMeshBuildSettings& settings);
    bool RemoveSurface(int32_t surfaceId);
    NavMeshSurface& GetOrAddSurface(int32_t surfaceId);
    const NavMeshSurface* GetSurface(int32_t surfaceId) const;
    uint32_t GetSurfaceTransform(int32_t surfaceId, Vector3f& position, Quaternionf& rotation) const;
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }

    // Tiles. The blob must be 16-byte aligned and outlive the tile unless
    // the mesh owns it (kTileFlagOwnsData: allocated under "AI").
    uint32_t AddTile(uint8_t* data, int32_t dataSize, int32_t tileFlags, int32_t surfaceId, PolygonRef* outTileRef);
    uint32_t RemoveTile(PolygonRef tileRef, int32_t surfaceId, uint8_t** outData, int32_t* outDataSize);

    // Reference look-ups.
    const NavMeshTile* GetTileByRef(PolygonRef ref) const
    {
        const uint32_t tileIndex = uint32_t(ref >> 20) & 0xFFFFFFFu;
        if (ref == 0 || tileIndex >= m_Tiles.Size())
            return nullptr;
        const NavMeshTile& tile = m_Tiles[tileIndex];
        return tile.salt == (uint32_t(ref >> 48) & 0xFFFFu) && tile.header != nullptr ? &tile : nullptr;
    }
    uint32_t GetTileAndPolygonByRef(PolygonRef ref, const NavMeshTile*& tile, const NavMeshPolygon*& polygon) const
    {
        const NavMeshTile* t = GetTileByRef(ref);
        const uint32_t polygonIndex = uint32_t(ref) & 0xFFFFu;
        if (t == nullptr || GetPolygonRefKind(ref) != kPolygonKindGround ||
            int32_t(polygonIndex) >= t->header->polygonCount)
            return kStatusFailure | kStatusInvalidParam;
        tile = t;
        polygon = &t->polygons[polygonIndex];
        return kStatusSuccess;
    }
    void GetTileAndPolygonByRefUnchecked(PolygonRef ref, const NavMeshTile*& tile, const NavMeshPolygon*& polygon) const
    {
        const DecodedPolygonRef d = DecodePolygonRef(ref);
        tile = &m_Tiles[d.tileIndex];
        polygon = &tile->polygons[d.polygonIndex];
    }
    bool IsValidPolygonRef(PolygonRef ref) const
    {
        if (ref == 0)
            return false;
        const DecodedPolygonRef d = DecodePolygonRef(ref);
        if (d.kind == kPolygonKindOffMeshLink)
            return d.tileIndex == kOffMeshLinkTileIndex && d.polygonIndex < m_OffMeshLinks.Size() &&
                   uint32_t(m_OffMeshLinks[d.polygonIndex].salt) == d.salt;
        if (d.kind != kPolygonKindGround)
            return false;
        const NavMeshTile* tile = GetTileByRef(ref);
        return tile != nullptr && int32_t(d.polygonIndex) < tile->header->polygonCount;
    }
    PolygonRef GetTileRef(const NavMeshTile* tile) const;
    const NavMeshLink* GetFirstLink(PolygonRef ref) const;
    const NavMeshLink* GetLink(int32_t index) const { return index >= 0 ? &m_Links[size_t(index)] : nullptr; }
    const NavMeshLink* GetNextLink(const NavMeshLink* link) const { return GetLink(link->next); }
    uint32_t GetPolygonFlags(PolygonRef ref) const;
    uint8_t GetPolygonArea(PolygonRef ref) const;
    void GetPolygonFlagsAndArea(PolygonRef ref, uint32_t* outFlags, uint8_t* outArea) const;
    int GetPolygonGeometry(PolygonRef ref, Vector3f* outVertices, PolygonRef* outNeighbours,
                           int neighboursPerEdge) const;

    int32_t GetTileCapacity() const { return int32_t(m_Tiles.Size()); }
    const NavMeshTile* GetTile(int32_t index) const { return &m_Tiles[size_t(index)]; }
    int32_t GetLinkCapacity() const { return int32_t(m_Links.Size()); }
    int32_t GetLinkVersion() const { return m_LinkVersion; }

    // Box queries in world space, for surfaces of one agent type (−1: all).
    void QueryPolygons(int32_t agentTypeId, const Vector3f& center, const Vector3f& extents,
                       PolygonQueryCallback& callback) const;
    void QueryPolygonsInTile(const NavMeshTile* tile, const Vector3f& localCenter, const Vector3f& localExtents,
                             PolygonQueryCallback& callback) const;

    // The nearest polygon of an agent type to a world point in the box
    // centre ± extents, by the closest point on its detail triangles.
    PolygonRef FindNearestPolygonOnDetail(int32_t agentTypeId, const Vector3f& center, const Vector3f& extents,
                                          Vector3f& outNearest) const;

    // Off-mesh links.
    PolygonRef AddOffMeshLink(const OffMeshLinkParams& params, float agentRadius, float agentClimb);
    uint32_t RemoveOffMeshLink(PolygonRef ref);
    const OffMeshLinkSlot* GetOffMeshLink(PolygonRef ref) const;
    const OffMeshLinkSlot* GetFirstOffMeshLink() const;
    const OffMeshLinkSlot* GetNextOffMeshLink(const OffMeshLinkSlot* slot) const;
    uint32_t SetOffMeshLinkCostOverride(PolygonRef ref, float cost);
    uint32_t SetOffMeshLinkFlags(PolygonRef ref, uint32_t flags);
    uint32_t GetOffMeshLinkUserData(PolygonRef ref, uintptr_t& outUserData) const;
    uint32_t SetOffMeshLinkUserData(PolygonRef ref, uintptr_t userData);
    uint32_t GetOffMeshLinkEndPoints(PolygonRef previousRef, PolygonRef linkRef, Vector3f& outStart,
                                     Vector3f& outEnd) const;
    uint32_t GetOffMeshLinkEndPointsNear(PolygonRef previousRef, PolygonRef linkRef, PolygonRef nextRef,
                                         const Vector3f& position, Vector3f& outStart, Vector3f& outEnd) const;
    void ConnectOffMeshLink(int32_t slotIndex, float radius, float climb);
    void DisconnectOffMeshLink(int32_t slotIndex);
    void ReconnectOffMeshLinks(const NavMeshTile* tile);

    // Border connection between tiles of one surface.
    void ConnectExternalLinks(int32_t tileIndex, int32_t targetIndex, int side, float cellSize);
    uint32_t GetEdgeProfile(const NavMeshTile* tile, int polygonIndex, int edgeIndex, Vector3f* outPoints,
                            int& outCount, int maximum) const;
    int FindConnectingPolygons(const Vector3f* profile, int pointCount, const NavMeshTile* target, int side,
                               float* outIntervals, PolygonRef* outRefs, int maximum, float cellSize) const;

    // Removes the link from → to (both of them ground polygons or links).
    void UnlinkPolygon(PolygonRef from, PolygonRef to);

private:
    using SurfaceVector = std::vector<NavMeshSurface, LabelledStlAllocator<NavMeshSurface, kMemAI>>;

    NavMeshSurface* FindSurface(int32_t surfaceId);
    bool GrowTiles();
    bool GrowLinks();
    bool GrowOffMeshLinks();
    int32_t AllocateLink();
    void FreeLink(int32_t index);
    // Pushes a link at the head of a list; false when the pool cannot grow.
    bool AddLink(int32_t& head, PolygonRef target, uint8_t edge, uint8_t side, uint8_t portionMin, uint8_t portionMax);
    int32_t* GetLinkHead(PolygonRef ref);
    void ConnectInternalLinks(int32_t tileIndex);
    void UnconnectTile(int32_t tileIndex);
    void DetachOffMeshLinks(int32_t tileIndex);
    void ConnectPointLink(int32_t slotIndex, float radius, float climb);
    void ConnectWideLink(int32_t slotIndex, float climb);
    OffMeshLinkSlot* GetOffMeshLinkSlot(PolygonRef ref);
    void BumpLinkVersion();

    SurfaceVector m_Surfaces;
    DynamicArray<NavMeshTile> m_Tiles{kMemAI};
    int32_t m_FreeTile = -1;
    DynamicArray<NavMeshLink> m_Links{kMemAI};
    int32_t m_FreeLink = -1;
    DynamicArray<OffMeshLinkSlot> m_OffMeshLinks{kMemAI};
    int32_t m_FreeOffMeshLink = -1;
    int32_t m_FirstOffMeshLink = -1;
    int32_t m_LinkVersion = 1;
};

// Tile-local and world points of a tile (its placement applied or undone);
// unplaced tiles, the common case, pass points through without a call.
Vector3f PlacedTileToWorld(const NavMeshTile& tile, const Vector3f& local);
Vector3f PlacedWorldToTile(const NavMeshTile& tile, const Vector3f& world);
inline Vector3f TileToWorld(const NavMeshTile& tile, const Vector3f& local)
{
    return tile.hasTransform ? PlacedTileToWorld(tile, local) : local;
}
inline Vector3f WorldToTile(const NavMeshTile& tile, const Vector3f& world)
{
    return tile.hasTransform ? PlacedWorldToTile(tile, world) : world;
}
inline Vector3f TileDirectionToWorld(const NavMeshTile& tile, const Vector3f& local)
{
    return tile.hasTransform ? RotateVectorByQuat(tile.rotation, local) : local;
}

// The world box of a tile's header box under its placement.
MinMaxAABB GetTileWorldBounds(const NavMeshTile& tile);

// Detail vertex k of a polygon (its own vertices first).
const Vector3f& GetDetailVertex(const NavMeshTile& tile, const NavMeshPolygon& polygon, const NavMeshDetailMesh& detail,
                                int k);

// Height of the polygon's detail surface at a tile-local point: the
// containing triangle, else the nearest triangle edge; 3.4028235e38 without
// triangles.
float GetPolygonDetailHeight(const NavMeshTile& tile, int polygonIndex, const Vector3f& localPoint);

// The point itself when it lies inside the polygon on the x–z plane, else the
// nearest point of its outline (tile-local in and out).
inline Vector3f ClosestPointOnPolygonOutline(const NavMeshTile& tile, const NavMeshPolygon& polygon, const Vector3f& p)
{
    const OutlineNearest nearest =
        NearestOutlineEdgeXZ(p, tile.polygonOutlines[&polygon - tile.polygons], polygon.vertexCount);
    if (nearest.inside)
        return p;
    const int next = nearest.edge + 1 == polygon.vertexCount ? 0 : nearest.edge + 1;
    return Lerp3(tile.vertices[polygon.vertices[nearest.edge]], tile.vertices[polygon.vertices[next]], nearest.t);
}

// The same point, world in, world out.
inline Vector3f ClosestPointOnPolygonBoundary(const NavMeshTile& tile, const NavMeshPolygon& polygon,
                                              const Vector3f& world)
{
    return TileToWorld(tile, ClosestPointOnPolygonOutline(tile, polygon, WorldToTile(tile, world)));
}

// The portal through which `to` is entered from a ground polygon, by the first
// of its links to `to` (tile-local); false when none links there.
bool GetGroundPortal(const TiledNavMesh& mesh, const NavMeshTile& tile, const NavMeshPolygon& polygon, PolygonRef to,
                     Vector3f& outLeft, Vector3f& outRight);
// The portal of one of the ground polygon's own links (tile-local).
inline void GetLinkPortal(const NavMeshTile& tile, const NavMeshPolygon& polygon, const NavMeshLink& link,
                          Vector3f& outLeft, Vector3f& outRight)
{
    const int count = polygon.vertexCount;
    const int e = link.edge < count ? link.edge : link.edge % count;
    outLeft = tile.vertices[polygon.vertices[e]];
    outRight = tile.vertices[polygon.vertices[e + 1 == count ? 0 : e + 1]];
    if (link.side != kNoPortalSide && (link.portionMin != 0 || link.portionMax != 255))
    {
        const Vector3f a = outLeft;
        outLeft = Lerp3(a, outRight, link.portionMin / 255.0f);
        outRight = Lerp3(a, outRight, link.portionMax / 255.0f);
    }
}

// Closest point of the polygon's detail triangles to a tile-local point.
Vector3f ClosestPointOnDetailTriangles(const NavMeshTile& tile, int polygonIndex, const Vector3f& localPoint);

template <class PointOf>
void NearestPolygonCallback<PointOf>::Process(const NavMeshTile* tile, const NavMeshPolygon* const* polygons,
                                              const PolygonRef* refs, int count)
{
    const Vector3f local = WorldToTile(*tile, center);
    for (int i = 0; i < count; ++i)
    {
        Vector3f point;
        if (!pointOf(*tile, int(polygons[i] - tile->polygons), local, point))
            continue;
        const Vector3f d = point - local;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = refs[i];
            bestPoint = TileToWorld(*tile, point);
        }
    }
}

bool ProfilesOverlap(const float* profileA, int countA, const float* profileB, int countB, float eps, float threshold);
