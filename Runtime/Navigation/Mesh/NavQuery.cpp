/*
 * Answers questions about one point and one polygon or off-mesh link, and sets up and frees the
 * node storage that searches run on. The queries that take a reference share a pattern: its kind
 * picks the branch, an off-mesh link is measured from its two ends, and a ground polygon is
 * resolved to its tile and answered from the detail surface, the outline or the tile's rotation. A
 * reference that doesn't resolve gives kInvalidRef and leaves the output unwritten. These point
 * queries are const and touch no search state.
 */
#include "Runtime/Navigation/Mesh/NavQuery.h"

#include <cmath>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"

namespace
{
constexpr uint32_t kInvalidRef = kStatusFailure | kStatusInvalidParam;

} // namespace

// An override of -1 means none is set, so an override of 0 is a real cost. A link reference
// without a slot falls back to costs[0]. The modulo keeps the index inside the kNavMeshAreaCount
// entries that costs must hold.
float GetAreaCost(PolygonRef ref, const TiledNavMesh& mesh, const float* costs)
{
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot* slot = mesh.GetOffMeshLink(ref);
        if (slot == nullptr)
            return costs[0];
        return slot->costOverride != -1.0f ? slot->costOverride : costs[slot->area % kNavMeshAreaCount];
    }
    return costs[mesh.GetPolygonArea(ref) % kNavMeshAreaCount];
}

// Node pool

bool NavNodePool::Init(int maxNodes, int bucketCount)
{
    // Indices are 16-bit and 0xFFFF ends a chain, so 65535 nodes (indices 0 to 65534) are the most
    // that fit. bucketCount has to be a power of two, because look-ups mask the hash with the
    // count minus one.
    if (maxNodes > 65535 || !m_Nodes.Resize(size_t(maxNodes)) || !m_Buckets.Resize(size_t(bucketCount)) ||
        !m_NextInBucket.Resize(size_t(maxNodes)))
        return false;
    ResetNodes();
    return true;
}

void NavNodePool::Release()
{
    m_Nodes = DynamicArray<NavNode>(kMemAI);
    m_Buckets = DynamicArray<uint16_t>(kMemAI);
    m_NextInBucket = DynamicArray<uint16_t>(kMemAI);
    m_Count = 0;
}

void NavNodePool::ResetNodes()
{
    // Clearing the chain heads is enough: GetNode rewrites a slot's reference, costs, state and
    // chain link when it hands it out again. Node pointers taken before the reset then refer to
    // reused slots.
    for (uint16_t& bucket : m_Buckets)
        bucket = kNullIndex;
    m_Count = 0;
}

// Open list

void NavNodeQueue::Modify(NavNode* node)
{
    // The entry only moves up from where it is found, so the node's total must have dropped before
    // the call. A node that isn't queued is left alone.
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[size_t(i)].node == node)
        {
            BubbleUp(i, Entry{node->total, node});
            return;
        }
    }
}

// Query object

NavQuery::NavQuery(const TiledNavMesh* mesh, int maxNodes)
{
    Init(mesh, maxNodes);
}

uint32_t NavQuery::Init(const TiledNavMesh* mesh, int maxNodes)
{
    m_Mesh = mesh;
    // The search state points at pool nodes, so it is dropped before the arrays are resized.
    ClearSearch();
    if (!m_TinyNodePool.Init(kTinyNodeCount, kTinyNodeCount / 2))
        return kStatusFailure | kStatusOutOfMemory;
    if (maxNodes == 0)
        return kStatusSuccess;
    // Rounds a quarter of the node count up to a power of two: 500 gives 125 and so 128 buckets,
    // 4096 gives exactly 1024.
    int buckets = 1;
    while (buckets < maxNodes / 4)
        buckets *= 2;
    // Push silently drops a node when the heap is full, so the heap has room for the whole pool.
    if (!m_NodePool.Init(maxNodes, buckets) || !m_OpenList.Init(maxNodes + 1))
        return kStatusFailure | kStatusOutOfMemory;
    return kStatusSuccess;
}

void NavQuery::Release()
{
    m_TinyNodePool.Release();
    m_NodePool.Release();
    m_OpenList.Release();
}

uint32_t NavQuery::FindNearestPolygon(const Vector3f& center, const Vector3f& extents, const AreaFilter& filter,
                                      PolygonRef* outRef, Vector3f* outNearest) const
{
    // The closest point of the outline (the centre itself inside), on the detail surface.
    auto onSurface = [&filter](const NavMeshTile& tile, int index, const Vector3f& local, Vector3f& point)
    {
        const NavMeshPolygon& p = tile.polygons[index];
        if (!filter.Passes(p.flags))
            return false;
        point = ClosestPointOnPolygonOutline(tile, p, local);
        point.y = GetPolygonDetailHeight(tile, index, point);
        return true;
    };
    NearestPolygonCallback<decltype(onSurface)> nearest(onSurface, center);
    m_Mesh->QueryPolygons(filter.agentTypeId, center, extents, nearest);
    // Finding nothing still counts as success: outRef receives 0 and outNearest keeps its old
    // value, so callers have to test the reference.
    if (outRef != nullptr)
        *outRef = nearest.best;
    if (nearest.best != 0 && outNearest != nullptr)
        *outNearest = nearest.bestPoint;
    return kStatusSuccess;
}

uint32_t NavQuery::GetHeightOnPolygon(PolygonRef ref, const Vector3f& point, float& outHeight) const
{
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot* slot = m_Mesh->GetOffMeshLink(ref);
        if (slot == nullptr)
            return kInvalidRef;
        const Vector3f& s0 = slot->ends[0].segmentStart;
        const Vector3f& s1 = slot->ends[1].segmentStart;
        const float d0 = Length3(point - s0), d1 = Length3(point - s1);
        // The weight is the share of the two distances, not a projection: 1 from the first end and
        // 3 from the second give t = 0.25. The test avoids 0/0 when the point and both ends
        // coincide.
        const float t = d0 + d1 > 0.0f ? d0 / (d1 + d0) : 0.0f;
        outHeight = (1.0f - t) * s0.y + t * s1.y;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(ref, tile, polygon)))
        return kInvalidRef;
    outHeight = GetPolygonDetailHeight(*tile, int(polygon - tile->polygons), point);
    return kStatusSuccess;
}

uint32_t NavQuery::ClosestPointOnBoundary(PolygonRef ref, const Vector3f& point, Vector3f& outPoint) const
{
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot* slot = m_Mesh->GetOffMeshLink(ref);
        if (slot == nullptr)
            return kInvalidRef;
        // A known link that isn't attached at both ends fails without the invalid-parameter bit.
        if (slot->ends[0].connectedRef == 0 || slot->ends[1].connectedRef == 0)
            return kStatusFailure;
        const Vector3f& a = slot->ends[0].segmentStart;
        const Vector3f& b = slot->ends[1].segmentStart;
        outPoint = LengthSqr3(point - a) < LengthSqr3(point - b) ? a : b;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(ref, tile, polygon)))
        return kInvalidRef;
    outPoint = ClosestPointOnPolygonBoundary(*tile, *polygon, point);
    return kStatusSuccess;
}

uint32_t NavQuery::ClosestPointOnPolygon(PolygonRef ref, const Vector3f& point, Vector3f& outPoint) const
{
    // This call has already checked the reference, which is why the unchecked look-up below is
    // enough. For a link the nearer end is the final answer.
    const uint32_t status = ClosestPointOnBoundary(ref, point, outPoint);
    if (NavStatusFailed(status) || GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
        return status;
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    m_Mesh->GetTileAndPolygonByRefUnchecked(ref, tile, polygon);
    Vector3f local = WorldToTile(*tile, outPoint);
    local.y = GetPolygonDetailHeight(*tile, int(polygon - tile->polygons), local);
    outPoint = TileToWorld(*tile, local);
    return kStatusSuccess;
}

uint32_t NavQuery::ProjectToPolygon(Vector3f& outPoint, PolygonRef ref, const Vector3f& point) const
{
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot* slot = m_Mesh->GetOffMeshLink(ref);
        if (slot == nullptr)
            return kInvalidRef;
        // Measured between the middles of the two end segments, so the result lies on the link's
        // centre line.
        const Vector3f m0 = (slot->ends[0].segmentStart + slot->ends[0].segmentEnd) * 0.5f;
        const Vector3f m1 = (slot->ends[1].segmentStart + slot->ends[1].segmentEnd) * 0.5f;
        const float d0 = Length3(point - m0), d1 = Length3(point - m1);
        const float t = d0 + d1 > 0.0f ? d0 / (d1 + d0) : 0.0f;
        outPoint = m0 + (m1 - m0) * t;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(ref, tile, polygon)))
        return kInvalidRef;
    Vector3f local = WorldToTile(*tile, point);
    local.y = GetPolygonDetailHeight(*tile, int(polygon - tile->polygons), local);
    outPoint = TileToWorld(*tile, local);
    return kStatusSuccess;
}

uint32_t NavQuery::GetUpAxis(PolygonRef ref, Vector3f& outUp) const
{
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot* slot = m_Mesh->GetOffMeshLink(ref);
        if (slot == nullptr)
            return kInvalidRef;
        outUp = slot->up;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(ref, tile, polygon)))
        return kInvalidRef;
    outUp = RotateVectorByQuat(tile->rotation, Vector3f(0.0f, 1.0f, 0.0f));
    return kStatusSuccess;
}
