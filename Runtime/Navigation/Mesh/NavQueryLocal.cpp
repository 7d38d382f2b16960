// Walking queries and local neighbourhoods, read in the frame of the start
// polygon's tile (tiles of one surface share it); off-mesh links play no part.
#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"

namespace
{
constexpr uint32_t kInvalidRef = kStatusFailure | kStatusInvalidParam;
// Edge j owns the neighbour slots from j * 4 to j * 4 + 3; a slot of 0 holds no neighbour.
constexpr int kNeighboursPerEdge = 4;
// The largest finite float, used as the starting "best" so that the first real squared distance
// replaces it.
constexpr float kFarAway = 3.4028235e38f;

// One polygon's outline and its neighbours by edge. Edge j runs from vertex j to the following
// vertex; the loops below hold that pair as (j, i) and begin with the closing edge, from the last
// vertex to vertex 0.
struct PolygonGeometry
{
    Vector3f vertices[kNavMeshMaxPolygonVertices];
    PolygonRef neighbours[kNavMeshMaxPolygonVertices * kNeighboursPerEdge];
    int count = 0;
};

void ReadGeometry(const TiledNavMesh& mesh, PolygonRef ref, PolygonGeometry& g)
{
    g.count = mesh.GetPolygonGeometry(ref, g.vertices, g.neighbours, kNeighboursPerEdge);
}

// Reads only the links leaving "from"; a link in the other direction isn't noticed.
bool LinksTo(const TiledNavMesh& mesh, PolygonRef from, PolygonRef to)
{
    for (const NavMeshLink* link = mesh.GetFirstLink(from); link != nullptr; link = mesh.GetNextLink(link))
    {
        if (link->target == to)
            return true;
    }
    return false;
}

// Separating-axis test of two convex outlines on the x–z plane.
bool OutlinesOverlap(const Vector3f* a, int countA, const Vector3f* b, int countB)
{
    // Outlines that merely share an edge must count as apart, so a sliver of overlap is ignored.
    // The axes aren't normalised, so the tolerance depends on the edge: for an edge 10 units long
    // it amounts to 0.00001 units.
    constexpr float kEpsilon = 0.0001f;
    const Vector3f* shapes[2] = {a, b};
    const int counts[2] = {countA, countB};
    for (int s = 0; s < 2; ++s)
    {
        const Vector3f* v = shapes[s];
        for (int i = 0, j = counts[s] - 1; i < counts[s]; j = i++)
        {
            // The edge turned by a quarter: a direction of (dx, dz) gives the axis (dz, -dx). Both
            // outlines are projected onto it and their ranges compared.
            const float ax = v[i].z - v[j].z, az = v[j].x - v[i].x;
            float minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (int k = 0; k < countA; ++k)
            {
                const float d = a[k].x * ax + a[k].z * az;
                minA = std::min(minA, d);
                maxA = std::max(maxA, d);
            }
            for (int k = 0; k < countB; ++k)
            {
                const float d = b[k].x * ax + b[k].z * az;
                minB = std::min(minB, d);
                maxB = std::max(maxB, d);
            }
            // One axis with separate ranges proves that the outlines don't meet, so the remaining
            // edges needn't be tried.
            if (minA + kEpsilon > maxB || minB > maxA - kEpsilon)
                return false;
        }
    }
    // For convex outlines the edge normals are all the axes that matter, so no gap on any of them
    // means an overlap.
    return true;
}
} // namespace

// Walks polygon by polygon without a node pool: each turn clips the ray against the current
// polygon, then looks for a link through the exit edge. t is the fraction of the ray covered so
// far, and 1 means the end was reached. When the walk stops at an edge, hitRef is the polygon the
// filter refused, or 0 if no link was found there; otherwise it is the polygon the walk ended in.
uint32_t NavQuery::Raycast(PolygonRef startRef, const Vector3f& start, const Vector3f& end, const AreaFilter& filter,
                           Navigation::RaycastHit& hit, PolygonRef* outPath, int* outPathCount, int maximum) const
{
    hit = Navigation::RaycastHit();
    if (outPathCount != nullptr)
        *outPathCount = 0;
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPolygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(startRef, startTile, startPolygon)))
        return kInvalidRef;
    // The whole ray is taken into the start tile's frame once, so it can be compared with the
    // vertices of each polygon on the way without converting again.
    const Vector3f a = WorldToTile(*startTile, start), b = WorldToTile(*startTile, end);
    uint32_t status = kStatusSuccess;
    float t = 0.0f, cost = 0.0f;
    PolygonRef current = startRef, hitRef = 0;
    int pathCount = 0;
    Vector3f normal;
    for (;;)
    {
        PolygonGeometry g;
        ReadGeometry(*m_Mesh, current, g);
        float tEntry, tExit;
        int entryEdge, exitEdge;
        // The ray misses the current polygon, so the walk stops with the t and cost gathered up to
        // here.
        if (!IntersectSegmentPolygonXZ(a, b, g.vertices, g.count, tEntry, tExit, entryEdge, exitEdge))
        {
            hitRef = current;
            break;
        }
        // Only forward progress is charged. A polygon touched at a corner can have a tExit no
        // greater than t and then adds nothing, which also keeps t from going backwards.
        if (tExit > t)
        {
            cost += filter.costs[m_Mesh->GetPolygonArea(current) % kNavMeshAreaCount] * (tExit - t);
            t = tExit;
        }
        if (outPath != nullptr && pathCount < maximum)
            outPath[pathCount++] = current;
        else
            status |= kStatusBufferTooSmall;
        // No exit edge means that the end of the ray lies in this polygon.
        if (exitEdge == -1)
        {
            t = 1.0f;
            hitRef = current;
            break;
        }
        PolygonRef next = 0;
        for (const NavMeshLink* link = m_Mesh->GetFirstLink(current); link != nullptr; link = m_Mesh->GetNextLink(link))
        {
            if (GetPolygonRefKind(link->target) != kPolygonKindGround || link->edge != exitEdge)
                continue;
            // A link without a portal side, or one spanning the full range from 0 to 255, covers
            // the whole edge and needs no range test.
            if (link->side == kNoPortalSide || (link->portionMin == 0 && link->portionMax == 255))
            {
                next = link->target;
                break;
            }
            const Vector3f& v0 = g.vertices[exitEdge];
            const Vector3f& v1 = g.vertices[(exitEdge + 1) % g.count];
            // Portals on sides 0 and 4 are compared by z, the others by x.
            const bool alongZ = link->side == 0 || link->side == 4;
            const float e0 = alongZ ? v0.z : v0.x, e1 = alongZ ? v1.z : v1.x;
            // Portions are fractions of the edge in steps of 1/255: on an edge from z = 0 to z =
            // 10, 51 to 102 covers z = 2 to 4. An edge can also run towards smaller coordinates,
            // which reverses the two limits, hence the swap.
            float lo = e0 + (e1 - e0) * (link->portionMin / 255.0f);
            float hi = e0 + (e1 - e0) * (link->portionMax / 255.0f);
            if (lo > hi)
                std::swap(lo, hi);
            // The point where the ray leaves the polygon, on the same axis as the limits. Several
            // links can share one edge, and this picks the one whose span contains the crossing.
            const float crossing = alongZ ? a.z + (b.z - a.z) * tExit : a.x + (b.x - a.x) * tExit;
            if (crossing >= lo && crossing <= hi)
            {
                next = link->target;
                break;
            }
        }
        if (next != 0 && filter.Passes(m_Mesh->GetPolygonFlags(next)))
        {
            current = next;
            continue;
        }
        hitRef = next;
        const Vector3f& v0 = g.vertices[exitEdge];
        const Vector3f& v1 = g.vertices[(exitEdge + 1) % g.count];
        const float dx = v1.x - v0.x, dz = v1.z - v0.z, length = dx * dx + dz * dz;
        // The normal points back into the polygon the ray was in: a wall from (0, 0) to (0, 1) in
        // x and z gives (1, 0). An edge of no length would divide by zero and is left out.
        if (length > 0.0f)
            normal = Vector3f(dz, 0.0f, -dx) / std::sqrt(length);
        break;
    }
    hit.t = t;
    // cost was summed over fractions of the ray, so it is scaled by the ray's length here. With
    // 0.4 of a 10-unit ray at cost 1 and 0.6 at cost 2, the sum of 1.6 becomes 16. After a stop
    // only the covered part counts.
    hit.pathCost = cost * Length3(end - start);
    hit.lastRef = current;
    hit.hitRef = hitRef;
    hit.normal = TileDirectionToWorld(*startTile, normal);
    if (outPathCount != nullptr)
        *outPathCount = pathCount;
    return status;
}

// Searches breadth-first from the start polygon for one that contains the target. If none is
// found, the result is the closest point on the edges where the search could not go on. It works
// in the tiny pool, so nodes in the main pool are left as they are. outVisited receives the chain
// of polygons from the start to the one holding the result.
uint32_t NavQuery::MoveAlongMesh(PolygonRef startRef, const Vector3f& start, const Vector3f& target,
                                 const AreaFilter& filter, Vector3f& outResult, PolygonRef* outVisited,
                                 int& outVisitedCount, int maximum)
{
    outVisitedCount = 0;
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPolygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(startRef, startTile, startPolygon)))
        return kInvalidRef;
    if (!filter.Passes(startPolygon->flags))
        return kStatusFailure;
    const Vector3f from = WorldToTile(*startTile, start), to = WorldToTile(*startTile, target);
    NavNodePool& pool = m_TinyNodePool;
    pool.ResetNodes();
    // The pool was reset just above, so after a successful Init there is room and the start node
    // isn't null.
    NavNode* startNode = pool.GetNode(startRef);
    startNode->cost = startNode->total = 0.0f;
    startNode->parentAndState = kNodeClosed;

    // Only edges that come within this circle are crossed. It is centred on the middle of the
    // move: a move of 4 units searches a radius of 2.001, and the added 0.001 keeps a move of no
    // length from having an empty circle.
    const Vector3f center = (from + to) * 0.5f;
    const float radius = Length3(to - from) * 0.5f + 0.001f;
    const float radiusSqr = radius * radius;
    Vector3f bestPosition = from;
    float bestDistance = kFarAway;
    NavNode* bestNode = nullptr;
    // The queue doesn't wrap: head and tail only grow, so at most kLocalQueueSize polygons are
    // expanded in one call.
    NavNode* queue[kLocalQueueSize];
    int head = 0, tail = 0;
    queue[tail++] = startNode;
    while (head < tail)
    {
        NavNode* current = queue[head++];
        PolygonGeometry g;
        ReadGeometry(*m_Mesh, current->ref, g);
        bool inside = g.count > 0;
        for (int i = 0, j = g.count - 1; i < g.count; j = i++)
        {
            const Vector3f& vi = g.vertices[i];
            const Vector3f& vj = g.vertices[j];
            // The sign of the cross product tells on which side of the edge the target lies. The
            // comparison is strict, so a target exactly on an edge still counts as inside.
            if ((to.z - vj.z) * (vi.x - vj.x) > (vi.z - vj.z) * (to.x - vj.x))
                inside = false;
        }
        if (inside)
        {
            bestPosition = to;
            bestNode = current;
            break;
        }
        for (int i = 0, j = g.count - 1; i < g.count; j = i++)
        {
            bool through = false;
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const PolygonRef n = g.neighbours[j * kNeighboursPerEdge + k];
                if (n == 0)
                    continue;
                NavNode* node = pool.GetNode(n);
                if (node == nullptr || node->IsClosed() || !filter.Passes(m_Mesh->GetPolygonFlags(n)))
                    continue;
                float s;
                if (SegmentDistanceSqrXZ(center, g.vertices[j], g.vertices[i], s) > radiusSqr)
                    continue;
                // Set before the queue is checked, so an edge that leads to a new polygon isn't
                // taken for a wall merely because the queue is full.
                through = true;
                if (tail < kLocalQueueSize)
                {
                    // The node is closed when it is queued, not when it is expanded. Another
                    // polygon next to it therefore can't queue it twice or replace its parent, and
                    // the parent chain stays free of loops.
                    node->SetParent(pool.GetNodeIndex(current));
                    node->parentAndState |= kNodeClosed;
                    queue[tail++] = node;
                }
            }
            if (!through)
            {
                float s;
                // This edge opened no new polygon, so the move may have to end on it. The point
                // nearest the target is kept; on equal distance the earlier edge stays.
                const float d = SegmentDistanceSqrXZ(to, g.vertices[j], g.vertices[i], s);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    bestPosition = Lerp3(g.vertices[j], g.vertices[i], s);
                    bestNode = current;
                }
            }
        }
    }
    uint32_t status = kStatusSuccess;
    if (bestNode != nullptr)
    {
        int length = 0;
        for (NavNode* node = bestNode; node != nullptr; node = pool.GetNodeAtIndex(node->GetParent()))
            ++length;
        // The parent chain runs from the end back to the start, so slots are filled from the back.
        // If it doesn't fit, the far end is dropped: with 5 polygons and room for 3, positions 4
        // and 3 are passed over and 2, 1 and 0 are written, beginning with the start polygon.
        int skip = length > maximum ? length - maximum : 0;
        if (skip > 0)
            status |= kStatusBufferTooSmall;
        const int written = length - skip;
        int at = length;
        for (NavNode* node = bestNode; node != nullptr; node = pool.GetNodeAtIndex(node->GetParent()))
        {
            --at;
            if (at < written)
                outVisited[at] = node->ref;
        }
        outVisitedCount = written;
    }
    outResult = TileToWorld(*startTile, bestPosition);
    return status;
}

// Spreads outwards from the start polygon, nearest first by distance travelled, and measures each
// edge that can't be passed. Edges farther away than the best wall so far aren't crossed, so the
// search closes in as walls are found. Distances to edges are measured in the x–z plane and stay
// squared until the end.
uint32_t NavQuery::FindClosestEdge(PolygonRef startRef, const Vector3f& centerWorld, const AreaFilter& filter,
                                   float& outDistance, Vector3f& outPosition, Vector3f& outNormal, uint32_t* outFlags)
{
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPolygon;
    // This search needs the main pool, so a query created with 0 nodes is turned away before
    // GetNode could return null for the start.
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(startRef, startTile, startPolygon)) ||
        m_NodePool.GetMaxNodes() == 0)
        return kInvalidRef;
    const Vector3f center = WorldToTile(*startTile, centerWorld);
    uint32_t status = kStatusSuccess;
    // Nodes and open list of an earlier search in the main pool are lost from here on.
    m_NodePool.ResetNodes();
    m_OpenList.ResetOpenList();
    NavNode* startNode = m_NodePool.GetNode(startRef);
    startNode->position = center;
    startNode->cost = startNode->total = 0.0f;
    startNode->parentAndState = kNodeOpen;
    m_OpenList.Push(startNode);
    float best = kFarAway;
    Vector3f position = center, wall;
    while (!m_OpenList.Empty())
    {
        NavNode* current = m_OpenList.Pop();
        // Moves the node from open to closed but leaves the parent bits, which are read on the
        // following line.
        current->parentAndState = (current->parentAndState & ~kNodeOpen) | kNodeClosed;
        const NavNode* parent = m_NodePool.GetNodeAtIndex(current->GetParent());
        const PolygonRef parentRef = parent != nullptr ? parent->ref : 0;
        PolygonGeometry g;
        ReadGeometry(*m_Mesh, current->ref, g);
        for (int i = 0, j = g.count - 1; i < g.count; j = i++)
        {
            const Vector3f& vj = g.vertices[j];
            const Vector3f& vi = g.vertices[i];
            const PolygonRef* row = g.neighbours + j * kNeighboursPerEdge;
            bool passable = false;
            // The edge is a wall when none of its slots holds a polygon the filter accepts. A
            // neighbour the filter refuses thus blocks just like a missing one.
            for (int k = 0; k < kNeighboursPerEdge; ++k)
                passable = passable || (row[k] != 0 && filter.Passes(m_Mesh->GetPolygonFlags(row[k])));
            float s;
            const float d = SegmentDistanceSqrXZ(center, vj, vi, s);
            if (!passable)
            {
                // On equal distance, for example at a corner shared by two walls, the edge seen
                // later wins.
                if (d <= best)
                {
                    best = d;
                    if (outFlags != nullptr)
                        *outFlags = m_Mesh->GetPolygonFlags(current->ref);
                    position = Lerp3(vj, vi, s);
                    // The edge's inward normal, not yet scaled to unit length; it is needed only
                    // if the centre turns out to lie on the wall.
                    wall = Vector3f(vi.z - vj.z, 0.0f, vj.x - vi.x);
                }
                continue;
            }
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const PolygonRef n = row[k];
                // Going straight back to the parent is pointless, and an edge beyond the best wall
                // isn't worth crossing.
                if (n == 0 || n == parentRef || d > best || !filter.Passes(m_Mesh->GetPolygonFlags(n)))
                    continue;
                NavNode* node = m_NodePool.GetNode(n);
                if (node == nullptr)
                {
                    // The search carries on with the nodes it has, and the status tells the caller
                    // that a nearer wall may have been missed.
                    status |= kStatusOutOfNodes;
                    continue;
                }
                if (node->IsClosed())
                    continue;
                const bool isNew = !node->IsOpen();
                // The position is fixed on the first visit, at the middle of the edge used then.
                // Later routes to this polygon are measured to the same point, so their totals can
                // be compared.
                if (isNew)
                    node->position = (vj + vi) * 0.5f;
                const float total = current->total + Length3(node->position - current->position);
                // Only a shorter route passes, which is what Modify relies on, since it moves
                // entries up only.
                if (node->IsOpen() && total >= node->total)
                    continue;
                node->ref = n;
                node->SetParent(m_NodePool.GetNodeIndex(current));
                node->total = total;
                if (isNew)
                {
                    node->parentAndState |= kNodeOpen;
                    m_OpenList.Push(node);
                }
                else
                    m_OpenList.Modify(node);
            }
        }
    }
    const float vx = center.x - position.x, vz = center.z - position.z;
    Vector3f normal;
    // With the centre clearly on the inner side, the normal points from the wall to the centre,
    // which also gives a sensible direction at corners. With the centre on the wall that offset is
    // close to zero and has no usable direction, so the edge's own normal is used.
    if (wall.x * vx + wall.z * vz > 0.0001f)
        normal = Vector3f(vx, 0.0f, vz) / std::sqrt(vx * vx + vz * vz);
    else
    {
        const float length = std::sqrt(wall.x * wall.x + wall.z * wall.z);
        if (length > 1e-5f)
            normal = wall / length;
    }
    // If no wall was found, the distance is the root of kFarAway, about 1.8e19, and the position
    // is the centre itself.
    outDistance = std::sqrt(best);
    outPosition = TileToWorld(*startTile, position);
    outNormal = TileDirectionToWorld(*startTile, normal);
    return status;
}

// Gathers the polygons around the start whose portals come within the radius, breadth-first in the
// tiny pool. A candidate that overlaps an already collected polygon in the x–z plane is left out,
// so the result can be treated as a flat patch. The start polygon comes first with parent 0; each
// later entry's parent is the polygon it was reached from.
uint32_t NavQuery::CollectLocalNeighbourhood(PolygonRef startRef, const Vector3f& centerWorld, float radius,
                                             const AreaFilter& filter, PolygonRef* outRefs, PolygonRef* outParents,
                                             int& outCount, int maximum)
{
    outCount = 0;
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPolygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(startRef, startTile, startPolygon)))
        return kInvalidRef;
    const Vector3f center = WorldToTile(*startTile, centerWorld);
    NavNodePool& pool = m_TinyNodePool;
    pool.ResetNodes();
    NavNode* startNode = pool.GetNode(startRef);
    startNode->parentAndState = kNodeClosed;
    const float radiusSqr = radius * radius;
    // Not even the start polygon fits, and outRefs must not be written.
    if (maximum < 1)
        return kStatusSuccess | kStatusBufferTooSmall;
    uint32_t status = kStatusSuccess;
    outRefs[0] = startRef;
    if (outParents != nullptr)
        outParents[0] = 0;
    int count = 1;
    NavNode* queue[kLocalQueueSize];
    int head = 0, tail = 0;
    queue[tail++] = startNode;
    while (head < tail)
    {
        const NavNode* current = queue[head++];
        for (const NavMeshLink* link = m_Mesh->GetFirstLink(current->ref); link != nullptr;
             link = m_Mesh->GetNextLink(link))
        {
            const PolygonRef n = link->target;
            if (n == 0 || GetPolygonRefKind(n) != kPolygonKindGround)
                continue;
            NavNode* node = pool.GetNode(n);
            if (node == nullptr || node->IsClosed() || !filter.Passes(m_Mesh->GetPolygonFlags(n)))
                continue;
            Vector3f left, right;
            if (NavStatusFailed(GetPortalSegment(current->ref, n, left, right)))
                continue;
            float s;
            // The portal's ends are taken into the start tile's frame, where the centre is. What
            // counts is the distance to the portal, not to the polygon behind it.
            if (SegmentDistanceSqrXZ(center, WorldToTile(*startTile, left), WorldToTile(*startTile, right), s) >
                radiusSqr)
                continue;
            // Marked only after the filter and distance tests, so a polygon out of reach through
            // one portal can still be tried through another. One that fails the overlap test below
            // stays closed and isn't tried again. The assignment wipes the parent bits, so
            // SetParent has to come second.
            node->parentAndState = kNodeClosed;
            node->SetParent(pool.GetNodeIndex(current));

            PolygonGeometry g;
            ReadGeometry(*m_Mesh, n, g);
            bool overlaps = false;
            for (int j = 0; j < count && !overlaps; ++j)
            {
                // Polygons linked to the current one are taken as neighbours rather than overlaps
                // and aren't tested. The others are, because surfaces at different heights can
                // cover the same x–z area.
                if (LinksTo(*m_Mesh, current->ref, outRefs[j]))
                    continue;
                Vector3f other[kNavMeshMaxPolygonVertices];
                const int otherCount = m_Mesh->GetPolygonGeometry(outRefs[j], other, nullptr, 0);
                overlaps = OutlinesOverlap(g.vertices, g.count, other, otherCount);
            }
            if (overlaps)
                continue;
            if (count < maximum)
            {
                outRefs[count] = n;
                if (outParents != nullptr)
                    outParents[count] = current->ref;
                ++count;
            }
            else
                status |= kStatusBufferTooSmall;
            // A polygon that finds no place in the queue can still be in the output, but its own
            // neighbours aren't explored from it.
            if (tail < kLocalQueueSize)
                queue[tail++] = node;
        }
    }
    outCount = count;
    return status;
}

// Goes round the outline and treats each edge by its neighbour code: a portal is divided into
// spans, any other non-zero code names a polygon of the same tile, and 0 is a wall. Passing
// outSegmentRefs also asks for the segments that lead to a neighbour, marked with its reference; a
// wall segment has 0.
uint32_t NavQuery::GetPolygonWallSegments(PolygonRef ref, const AreaFilter& filter, Vector3f* outSegments,
                                          PolygonRef* outSegmentRefs, int& outCount, int maximum) const
{
    outCount = 0;
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (GetPolygonRefKind(ref) != kPolygonKindGround ||
        NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(ref, tile, polygon)))
        return kInvalidRef;
    uint32_t status = kStatusSuccess;
    int count = 0;
    // Segment k takes entries 2k and 2k + 1, so outSegments needs room for twice the maximum. Once
    // full, further segments are dropped and the status says so.
    auto emit = [&](const Vector3f& a, const Vector3f& b, PolygonRef segmentRef)
    {
        if (count >= maximum)
        {
            status |= kStatusBufferTooSmall;
            return;
        }
        outSegments[count * 2] = a;
        outSegments[count * 2 + 1] = b;
        if (outSegmentRefs != nullptr)
            outSegmentRefs[count] = segmentRef;
        ++count;
    };
    const bool withRefs = outSegmentRefs != nullptr;
    const int n = polygon->vertexCount;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector3f& v0 = tile->vertices[polygon->vertices[j]];
        const Vector3f& v1 = tile->vertices[polygon->vertices[i]];
        const uint16_t code = polygon->neighbours[j];
        if (code & kPortalFlag)
        {
            struct Interval
            {
                int start, end;
                PolygonRef ref;
            };
            constexpr int kMaxIntervals = 16;
            Interval intervals[kMaxIntervals];
            int intervalCount = 0;
            // Keeps the spans ordered by start, which the gap search below depends on. Later spans
            // are shifted up by one, and the check above it keeps that shift inside the array.
            auto insert = [&](int start, int end, PolygonRef r)
            {
                if (intervalCount >= kMaxIntervals)
                    return;
                int at = 0;
                while (at < intervalCount && intervals[at].start < end)
                    ++at;
                std::copy_backward(intervals + at, intervals + intervalCount, intervals + intervalCount + 1);
                intervals[at] = {start, end, r};
                ++intervalCount;
            };
            for (const NavMeshLink* link = m_Mesh->GetFirstLink(ref); link != nullptr; link = m_Mesh->GetNextLink(link))
            {
                if (link->edge == j && GetPolygonRefKind(link->target) == kPolygonKindGround &&
                    filter.Passes(m_Mesh->GetPolygonFlags(link->target)))
                    insert(link->portionMin, link->portionMax, link->target);
            }
            // Two markers just outside the range from 0 to 255 let the ends of the edge be handled
            // like any other gap. With links over 64 to 128 and 128 to 200, the walls are 0 to 64
            // and 200 to 255. With no links at all, the single gap from 0 to 255 makes the whole
            // edge a wall.
            insert(-1, 0, 0);
            if (intervalCount < kMaxIntervals)
                intervals[intervalCount++] = {255, 256, 0};
            for (int k = 0; k < intervalCount; ++k)
            {
                const Interval& current = intervals[k];
                if (current.ref != 0 && withRefs)
                    emit(Lerp3(v0, v1, current.start / 255.0f), Lerp3(v0, v1, current.end / 255.0f), current.ref);
                // The space between the end of one span and the start of the next is wall; spans
                // that meet exactly leave none.
                if (k + 1 < intervalCount && current.end != intervals[k + 1].start)
                    emit(Lerp3(v0, v1, current.end / 255.0f), Lerp3(v0, v1, intervals[k + 1].start / 255.0f), 0);
            }
        }
        else if (code != 0)
        {
            // The code is the polygon's index plus one, so that 0 can mean no neighbour: code 7 is
            // polygon 6. The index is merged into the tile's reference to form a full polygon
            // reference.
            const PolygonRef neighbour = m_Mesh->GetTileRef(tile) | PolygonRef(code - 1);
            if (withRefs)
                emit(v0, v1, neighbour);
            else if (!filter.Passes(m_Mesh->GetPolygonFlags(neighbour)))
                emit(v0, v1, 0);
        }
        else
            emit(v0, v1, 0);
    }
    outCount = count;
    return status;
}
