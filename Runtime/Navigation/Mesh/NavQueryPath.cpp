// The sliced A* path search over the link graph, portal segments and the
// corners of a polygon path.
#include <cmath>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"

namespace
{
constexpr uint32_t kInvalidRef = kStatusFailure | kStatusInvalidParam;

// Replaces the state part of a status with `top` and keeps the detail bits, so an out-of-nodes
// mark raised during the search survives into the final success status.
uint32_t WithTopByte(uint32_t status, uint32_t top)
{
    return (status & kStatusDetailMask) | top;
}
} // namespace

// Prepares a search that ContinuePathSearch advances, FinishPathSearch or FinishPartialPathSearch
// closes and CopyPathResult reads out. The flags of a separate end polygon are not tested here:
// ExpandLink turns away targets the filter rejects, so such an end is not reached and the path
// comes out partial.
uint32_t NavQuery::BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPosition,
                                   const Vector3f& endPosition, const AreaFilter* filter)
{
    ClearSearch();
    m_Search.startRef = startRef;
    m_Search.endRef = endRef;
    m_Search.startPosition = startPosition;
    m_Search.endPosition = endPosition;
    m_Search.filter = filter;
    // Failure is stored before the checks, so that after a refused start ContinuePathSearch
    // returns at once instead of working without nodes.
    m_Search.status = kStatusFailure;
    if (filter == nullptr || m_NodePool.GetMaxNodes() == 0 || !m_Mesh->IsValidPolygonRef(startRef) ||
        !m_Mesh->IsValidPolygonRef(endRef))
        return kInvalidRef;
    if (!filter->Passes(m_Mesh->GetPolygonFlags(startRef)))
        return kStatusFailure;
    // No node is made for this case; the finishing and copying methods compare the two references
    // again and report a path of one polygon.
    if (startRef == endRef)
    {
        m_Search.status = kStatusSuccess;
        return m_Search.status;
    }
    // The open list holds pointers to pool nodes, so the two are emptied together.
    m_NodePool.ResetNodes();
    m_OpenList.ResetOpenList();
    Vector3f closest;
    if (NavStatusFailed(ClosestPointOnPolygon(startRef, endPosition, closest)))
        closest = startPosition;
    // The factor keeps the estimate just under the straight distance: 10 units count as 9.99.
    const float h = 0.999f * Length3(closest - endPosition);
    NavNode* start = m_NodePool.GetNode(startRef);
    start->position = startPosition;
    start->cost = 0.0f;
    start->total = h;
    // The heuristic an expansion reaching the start again uses: by its
    // boundary, like every other node's (none when that has no answer, so
    // that such a visit is passed over).
    Vector3f boundary;
    start->heuristic = NavStatusFailed(ClosestPointOnBoundary(startRef, endPosition, boundary))
                           ? INFINITY
                           : 0.999f * Length3(boundary - endPosition);
    // Plain assignment leaves the parent bits zero. That index stands for no parent, and it ends
    // the walk in ReverseChain.
    start->parentAndState = kNodeOpen;
    m_OpenList.Push(start);
    // With the start as first best node, a search that finds nothing nearer to the end still
    // yields a path holding the start polygon.
    m_Search.lastBestHeuristic = h;
    m_Search.lastBestNode = start;
    m_Search.status = kStatusInProgress;
    return m_Search.status;
}

// Tries one link out of `current`. The first visit fixes the target's position and estimate; later
// visits reuse both and compete on total cost alone.
void NavQuery::ExpandLink(NavNode* current, PolygonRef parentRef, const ExpansionSource& source,
                          const NavMeshLink& link)
{
    const PolygonRef n = link.target;
    // Skipping the parent avoids stepping straight back to where `current` was reached from.
    if (n == 0 || n == parentRef)
        return;
    const AreaFilter& filter = *m_Search.filter;
    // The target read once: a ground polygon with its tile, or an off-mesh link.
    const NavMeshTile* tile = nullptr;
    const NavMeshPolygon* polygon = nullptr;
    const OffMeshLinkSlot* slot = nullptr;
    if (GetPolygonRefKind(n) == kPolygonKindOffMeshLink)
    {
        if ((slot = m_Mesh->GetOffMeshLink(n)) == nullptr)
            return;
    }
    else if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(n, tile, polygon)))
        return;
    if (!filter.Passes(slot ? slot->flags : polygon->flags))
        return;
    NavNode* node = m_NodePool.GetNode(n);
    if (node == nullptr)
    {
        // Running out of nodes does not stop the search: nodes already in the pool can still be
        // improved and expanded, and the mark reaches the caller through the detail bits.
        m_Search.status |= kStatusOutOfNodes;
        return;
    }
    // A node abandoned by one of the returns below is still neither open nor closed, so the next
    // link leading to it counts as new and tries again.
    const bool isNew = !node->IsOpen() && !node->IsClosed();
    if (isNew)
    {
        Vector3f left, right;
        if (source.polygon != nullptr && polygon != nullptr)
        {
            // A new node is reached through the first of the source's links to
            // it, the one a portal look-up by target would find.
            GetLinkPortal(*source.tile, *source.polygon, link, left, right);
            // GetLinkPortal answers in the source tile's space while node positions are in world
            // space. GetPortalSegment, used in the other branch, has converted already.
            left = TileToWorld(*source.tile, left);
            right = TileToWorld(*source.tile, right);
        }
        else if (NavStatusFailed(GetPortalSegment(current->ref, n, left, right)))
            return;
        const Vector3f d = right - left;
        const float length = LengthSqr3(d);
        if (length > 0.0001f)
        {
            // `length` is the squared length, so t is a fraction of the portal. On a portal from x
            // = 0 to x = 10, a current position at x = 2 gives 20 / 100 = 0.2 and the node sits at
            // x = 2; one at x = -3 gives -0.3, raised to 0.05, so x = 0.5. The limits keep nodes
            // off the portal's ends.
            float t = Dot(current->position - left, d) / length;
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            node->position = left + d * t;
        }
        else
            node->position = left;
    }
    // The stretch up to the portal lies in the element being left, so that element's area sets the
    // price.
    float cost = current->cost + Length3(node->position - current->position) * source.areaCost;
    float heuristic = 0.0f;
    // For the end, the last leg to the end position is part of the cost and the estimate stays
    // zero, which makes the total the cost of the whole route.
    if (n == m_Search.endRef)
        cost += Length3(node->position - m_Search.endPosition) * GetAreaCost(n, *m_Mesh, filter.costs);
    else if (isNew)
    {
        Vector3f closest;
        if (polygon != nullptr)
            closest = ClosestPointOnPolygonBoundary(*tile, *polygon, m_Search.endPosition);
        else if (NavStatusFailed(ClosestPointOnBoundary(n, m_Search.endPosition, closest)))
            return;
        heuristic = 0.999f * Length3(closest - m_Search.endPosition);
        node->heuristic = heuristic;
    }
    else
        heuristic = node->heuristic;
    const float total = cost + heuristic;
    // Nearness is judged by the estimate, not the cost, and a tie keeps the earlier node. This is
    // the node a partial path leads to.
    if (heuristic < m_Search.lastBestHeuristic)
    {
        m_Search.lastBestHeuristic = heuristic;
        m_Search.lastBestNode = node;
    }
    // A closed node gets past this test too when the new total is lower, and is reopened below.
    if ((node->IsOpen() || node->IsClosed()) && total >= node->total)
        return;
    const bool wasOpen = node->IsOpen();
    node->ref = n;
    node->SetParent(m_NodePool.GetNodeIndex(current));
    node->cost = cost;
    node->total = total;
    // An open node is already in the list, so it is moved to fit its lower total; pushing it would
    // enter it twice.
    if (wasOpen)
        m_OpenList.Modify(node);
    else
    {
        node->parentAndState = (node->parentAndState & kNodeParentMask) | kNodeOpen;
        m_OpenList.Push(node);
    }
}

// Takes up to `maxIterations` nodes from the open list, so one search can be spread over several
// calls. A search that has ended returns its stored status with zero iterations done.
uint32_t NavQuery::ContinuePathSearch(int maxIterations, int* outDoneIterations)
{
    if (outDoneIterations != nullptr)
        *outDoneIterations = 0;
    if (!NavStatusInProgress(m_Search.status))
        return m_Search.status;
    if (!m_Mesh->IsValidPolygonRef(m_Search.startRef) || !m_Mesh->IsValidPolygonRef(m_Search.endRef))
    {
        m_Search.status = kStatusFailure;
        return m_Search.status;
    }
    // Nodes are made only for references found valid, and the mesh does not
    // change within one call: only nodes made before it (index + 1 below
    // this) may name tiles or links removed since, and are checked again.
    const uint32_t madeBefore = uint32_t(m_NodePool.GetNodeCount()) + 1;
    int iterations = 0;
    while (iterations < maxIterations && !m_OpenList.Empty())
    {
        NavNode* current = m_OpenList.Pop();
        // Closed before its links are tried: if it still counted as open, a cheaper way back to it
        // would call Modify on a node that has left the list.
        current->parentAndState = (current->parentAndState & kNodeParentMask) | kNodeClosed;
        ++iterations;
        // The search stops when the end is taken from the list, not when it is first reached, so a
        // cheaper way found in between can still replace its parent.
        if (current->ref == m_Search.endRef)
        {
            // ExpandLink's strict comparison passes over the end when another node already has an
            // estimate of zero, as when the end position lies on a shared edge, so it is set here
            // as well.
            m_Search.lastBestNode = current;
            m_Search.status = WithTopByte(m_Search.status, kStatusSuccess);
            break;
        }
        // A ground polygon's checked look-up is its validity test.
        const uint32_t parentIndex = current->GetParent();
        const NavNode* parent = m_NodePool.GetNodeAtIndex(parentIndex);
        ExpansionSource source;
        const bool ground = GetPolygonRefKind(current->ref) == kPolygonKindGround;
        // Node indices count from one: with five nodes at entry `madeBefore` is 6, so nodes 1 to 5
        // are checked again and the sixth is not.
        const bool recheck = m_NodePool.GetNodeIndex(current) < madeBefore || parentIndex < madeBefore;
        if (!recheck)
        {
            if (ground)
                m_Mesh->GetTileAndPolygonByRefUnchecked(current->ref, source.tile, source.polygon);
        }
        else if ((ground ? NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(current->ref, source.tile, source.polygon))
                         : !m_Mesh->IsValidPolygonRef(current->ref)) ||
                 (parent != nullptr && !m_Mesh->IsValidPolygonRef(parent->ref)))
        {
            // One removed polygon or parent fails the whole search and drops the detail bits; no
            // partial path can be taken from it afterwards.
            m_Search.status = kStatusFailure;
            if (outDoneIterations != nullptr)
                *outDoneIterations = iterations;
            return m_Search.status;
        }
        const PolygonRef parentRef = parent != nullptr ? parent->ref : 0;
        const NavMeshLink* first;
        if (ground)
        {
            // The remainder keeps the index inside the filter's cost table.
            source.areaCost = m_Search.filter->costs[source.polygon->area % kNavMeshAreaCount];
            // `polygonLinks` runs parallel to `polygons`, so the pointer difference is the
            // polygon's index in both.
            first = m_Mesh->GetLink(source.tile->polygonLinks[source.polygon - source.tile->polygons]);
        }
        else
        {
            source.areaCost = GetAreaCost(current->ref, *m_Mesh, m_Search.filter->costs);
            first = m_Mesh->GetFirstLink(current->ref);
        }
        for (const NavMeshLink* link = first; link != nullptr; link = m_Mesh->GetNextLink(link))
            ExpandLink(current, parentRef, source, *link);
    }
    // An exhausted list counts as success even when the end was not reached; FinishPathSearch
    // tells the two apart by the best node's reference.
    if (m_OpenList.Empty() && NavStatusInProgress(m_Search.status))
        m_Search.status = WithTopByte(m_Search.status, kStatusSuccess);
    if (outDoneIterations != nullptr)
        *outDoneIterations = iterations;
    return m_Search.status;
}

// Rewrites the parent links in place, so it may run once per search. With C reached from B and B
// from A, C becomes the last node, `pathHead` is A and the count is 3. From then on a node's
// parent is the next one along the path.
int NavQuery::ReverseChain(NavNode* last)
{
    // Reverse the parent links so the chain runs from the start to `last`.
    NavNode* previous = nullptr;
    NavNode* node = last;
    int count = 0;
    while (node != nullptr)
    {
        // Read before SetParent overwrites it, or the rest of the chain would be lost.
        NavNode* next = m_NodePool.GetNodeAtIndex(node->GetParent());
        node->SetParent(m_NodePool.GetNodeIndex(previous));
        previous = node;
        node = next;
        ++count;
    }
    m_Search.pathHead = previous;
    return count;
}

// Turns the search into a path ready for CopyPathResult and reports its length. A search still in
// progress is accepted too and gives the way to the best node so far.
uint32_t NavQuery::FinishPathSearch(int& outCount)
{
    outCount = 0;
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (m_Search.startRef == m_Search.endRef)
        outCount = 1;
    else
    {
        if (m_Search.lastBestNode == nullptr)
        {
            ClearSearch();
            return kStatusFailure;
        }
        // Stored in the search status, not just returned, so that CopyPathResult reports it as
        // well.
        if (m_Search.lastBestNode->ref != m_Search.endRef)
            m_Search.status |= kStatusPartialResult;
        outCount = ReverseChain(m_Search.lastBestNode);
    }
    return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
}

// Ends the search at the farthest polygon of an existing path that it has a node for. With a path
// A, B, C and nodes for A and B alone, the result runs from the start to B.
uint32_t NavQuery::FinishPartialPathSearch(const PolygonRef* existing, int existingCount, int& outCount)
{
    outCount = 0;
    if (existingCount <= 0)
        return kStatusFailure;
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (m_Search.startRef == m_Search.endRef)
        outCount = 1;
    else
    {
        NavNode* node = nullptr;
        for (int i = existingCount - 1; i >= 0 && node == nullptr; --i)
            node = m_NodePool.FindNode(existing[i]);
        if (node == nullptr)
            return kStatusFailure;
        outCount = ReverseChain(node);
    }
    return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
}

// Writes the path out and clears the search, so a result can be copied once. One of the finishing
// methods must have run before, since it sets `pathHead`.
uint32_t NavQuery::CopyPathResult(PolygonRef* outPath, int& outCount, int maximum)
{
    outCount = 0;
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    uint32_t status = m_Search.status & kStatusDetailMask;
    if (m_Search.startRef == m_Search.endRef)
    {
        if (maximum >= 1)
        {
            outPath[0] = m_Search.startRef;
            outCount = 1;
        }
        if (maximum <= 1)
            status |= kStatusBufferTooSmall;
    }
    else
    {
        if (m_Search.pathHead == nullptr)
            return kStatusFailure;
        for (NavNode* node = m_Search.pathHead; node != nullptr; node = m_NodePool.GetNodeAtIndex(node->GetParent()))
        {
            if (outCount >= maximum)
            {
                status |= kStatusBufferTooSmall;
                break;
            }
            outPath[outCount++] = node->ref;
            // The too-small mark is set as soon as the buffer is full, even if the path just fits:
            // three polygons with a maximum of 3 are all copied but marked, while a maximum of 4
            // leaves the mark off.
            if (outCount == maximum)
            {
                status |= kStatusBufferTooSmall;
                break;
            }
        }
    }
    ClearSearch();
    return status | kStatusSuccess;
}

// Gives the segment, in world space, through which a path passes from one element to the next. The
// two must be joined by a link from `from` to `to`; the reverse link does not count.
uint32_t NavQuery::GetPortalSegment(PolygonRef from, PolygonRef to, Vector3f& outLeft, Vector3f& outRight) const
{
    if (GetPolygonRefKind(from) == kPolygonKindOffMeshLink || GetPolygonRefKind(to) == kPolygonKindOffMeshLink)
    {
        // This choice relies on the ground kind being zero: `from` is used if it is the off-mesh
        // link, otherwise `to`.
        const OffMeshLinkSlot* slot = m_Mesh->GetOffMeshLink(GetPolygonRefKind(from) ? from : to);
        if (slot == nullptr || !m_Mesh->IsValidPolygonRef(from))
            return kStatusFailure;
        for (const NavMeshLink* link = m_Mesh->GetFirstLink(from); link != nullptr; link = m_Mesh->GetNextLink(link))
        {
            if (link->target != to)
                continue;
            // On links to or from an off-mesh link, `edge` carries the end it belongs to, 0 or 1,
            // instead of a polygon edge.
            const OffMeshLinkEnd& end = slot->ends[link->edge & 1];
            outLeft = end.segmentStart;
            outRight = end.segmentEnd;
            // Portions are fractions in 255ths: 51 and 204 give 0.2 and 0.8, so of a segment 10
            // units long the part from 2 to 8 remains.
            if (link->portionMin != 0 || link->portionMax != 255)
            {
                outLeft = Lerp3(end.segmentStart, end.segmentEnd, Clamp01(link->portionMin / 255.0f));
                outRight = Lerp3(end.segmentStart, end.segmentEnd, Clamp01(link->portionMax / 255.0f));
            }
            if (slot->width <= 0.0f)
                outLeft = outRight = end.segmentStart;
            return kStatusSuccess;
        }
        return kStatusFailure;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (NavStatusFailed(m_Mesh->GetTileAndPolygonByRef(from, tile, polygon)) || !m_Mesh->IsValidPolygonRef(to))
        return kInvalidRef;
    if (!GetGroundPortal(*m_Mesh, *tile, *polygon, to, outLeft, outRight))
        return kInvalidRef;
    outLeft = TileToWorld(*tile, outLeft);
    outRight = TileToWorld(*tile, outRight);
    return kStatusSuccess;
}

// Corners

namespace
{
// The frame of a path element: its tile's, or the world for off-mesh links.
struct PathFrame
{
    const NavMeshTile* tile = nullptr;
    Vector3f ToFrame(const Vector3f& world) const { return tile ? WorldToTile(*tile, world) : world; }
    Vector3f ToWorld(const Vector3f& local) const { return tile ? TileToWorld(*tile, local) : local; }
};

PathFrame FrameOf(const TiledNavMesh& mesh, PolygonRef ref)
{
    PathFrame frame;
    if (GetPolygonRefKind(ref) == kPolygonKindGround)
        frame.tile = mesh.GetTileByRef(ref);
    return frame;
}

// The point of segment p–q closest to the line a–b (3D); the midpoint when parallel.
Vector3f ClosestOnSegmentToLine(const Vector3f& p, const Vector3f& q, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d1 = q - p, d2 = b - a, r = p - a;
    const float aa = Dot(d1, d1), bb = Dot(d1, d2), cc = Dot(d2, d2), dd = Dot(d1, r), ee = Dot(d2, r);
    // The squared-length products give the parameter along p–q. For p = (0,0,0), q = (10,0,0) and
    // a line along z at x = 4, with a at z = -5 and b at z = 5, it is 4000 / 10000 = 0.4, the
    // point at x = 4. Clamping holds the result on the segment, while a–b counts as endless.
    const float denominator = aa * cc - bb * bb;
    if (std::fabs(denominator) < 1e-12f)
        return (p + q) * 0.5f;
    return p + d1 * Clamp01((bb * ee - cc * dd) / denominator);
}

// The portals the funnel has read lately, by path index: after each corner it
// walks back to the corner and reads the portals past it again.
struct PortalCache
{
    // Must be a power of two for the mask in Get: path index 33 falls on slot 1 and displaces
    // index 1.
    static constexpr int kSize = 32;
    int index[kSize];
    Vector3f left[kSize];
    Vector3f right[kSize];

    PortalCache()
    {
        for (int& i : index)
            i = -1;
    }
    template <class Read> bool Get(int i, Vector3f& outLeft, Vector3f& outRight, Read read)
    {
        const int slot = i & (kSize - 1);
        if (index[slot] != i)
        {
            if (!read(left[slot], right[slot]))
                return false;
            index[slot] = i;
        }
        outLeft = left[slot];
        outRight = right[slot];
        return true;
    }
};
} // namespace

// Writes the corner reached at path index `to`, preceded by a point for each change between ground
// and off-mesh link on the way there from `from`. Returns the new count, which stops at `maximum`.
int NavQuery::AppendCorner(int from, int to, const PolygonRef* path, int count, const Vector3f& corner,
                           Vector3f* outCorners, uint8_t* outFlags, PolygonRef* outRefs, int maximum) const
{
    for (int k = from + 1; k <= to - 1 && count < maximum; ++k)
    {
        if (GetPolygonRefKind(path[k - 1]) == GetPolygonRefKind(path[k]))
            continue;
        Vector3f left, right;
        if (NavStatusFailed(GetPortalSegment(path[k - 1], path[k], left, right)))
            continue;
        // The line runs from the point written last to the new corner, so successive crossings
        // build on one another.
        outCorners[count] = ClosestOnSegmentToLine(left, right, outCorners[count - 1], corner);
        outRefs[count] = path[k];
        outFlags[count] = GetPolygonRefKind(path[k]) == kPolygonKindOffMeshLink ? kCornerOffMeshLink : 0;
        ++count;
    }
    if (count >= maximum)
        return count;
    outCorners[count] = corner;
    outRefs[count] = path[to];
    outFlags[count] = GetPolygonRefKind(path[to]) == kPolygonKindOffMeshLink ? kCornerOffMeshLink : 0;
    return count + 1;
}

// Pulls a string through the portals: from an apex it narrows a wedge portal by portal, and where
// a portal lies wholly outside, the wedge side it passed becomes a corner and the next apex.
uint32_t NavQuery::FindCorners(const Vector3f& start, const Vector3f& end, const PolygonRef* path, int pathCount,
                               Vector3f* outCorners, uint8_t* outFlags, PolygonRef* outRefs, int& outCount,
                               int maximum) const
{
    outCount = 0;
    if (pathCount < 1 || !m_Mesh->IsValidPolygonRef(path[0]))
        return kInvalidRef;
    if (maximum < 1)
        return kStatusSuccess | kStatusBufferTooSmall;
    outCorners[0] = start;
    outRefs[0] = path[0];
    outFlags[0] = kCornerStart;
    int count = 1;
    int apexIndex = 0;
    if (pathCount >= 2)
    {
        // The wedge is computed in the space of the apex's tile; FrameOf is called anew whenever
        // the apex moves.
        PathFrame frame = FrameOf(*m_Mesh, path[0]);
        Vector3f apex = frame.ToFrame(start);
        Vector3f sideA, sideB;
        int indexA = -1, indexB = -1;
        PortalCache portals;
        for (int i = 1; i <= pathCount; ++i)
        {
            // The pass at `pathCount` has no portal and treats the end as one of zero width, so
            // the end itself can still force a last corner.
            Vector3f p = end, q = end;
            if (i < pathCount &&
                !portals.Get(i, p, q,
                             [&](Vector3f& left, Vector3f& right)
                             { return !NavStatusFailed(GetPortalSegment(path[i - 1], path[i], left, right)); }))
            {
                outCount = 0;
                return kInvalidRef;
            }
            Vector3f l = frame.ToFrame(p) - apex, r = frame.ToFrame(q) - apex;
            // Portals may come in either orientation; the swap puts both sides in one turning
            // order, on which the tests below depend.
            if (CrossXZ(l, r) < 0.0f)
                std::swap(l, r);
            int cornerIndex = -1;
            Vector3f cornerSide;
            // Seen from above with the apex at (0,0), sides through (-1,5) and (1,5) and a portal
            // from (2,6) to (4,6): even its near end is past the second side, as 2/6 exceeds 1/5,
            // so (1,5) becomes the corner.
            if (CrossXZ(sideA, r) < 0.0f)
            {
                cornerIndex = indexA;
                cornerSide = sideA;
            }
            else if (CrossXZ(sideB, l) > 0.0f)
            {
                cornerIndex = indexB;
                cornerSide = sideB;
            }
            if (cornerIndex >= 0)
            {
                const Vector3f corner = frame.ToWorld(apex + cornerSide);
                count =
                    AppendCorner(apexIndex, cornerIndex, path, count, corner, outCorners, outFlags, outRefs, maximum);
                if (count >= maximum)
                {
                    outCount = count;
                    return kStatusSuccess | kStatusBufferTooSmall;
                }
                frame = FrameOf(*m_Mesh, path[cornerIndex]);
                apex = frame.ToFrame(corner);
                // Zero sides give zero cross products, which raise no corner and pass both
                // narrowing tests, so the next portal sets both sides and their indices afresh.
                sideA = sideB = Vector3f();
                apexIndex = cornerIndex;
                // The loop's increment moves on to the portal after the corner. That index is past
                // the old apex, so the walk back ends.
                i = cornerIndex;
                continue;
            }
            // A side moves inward only; equality lets a farther point in the same direction take
            // over.
            if (CrossXZ(sideA, l) >= 0.0f)
            {
                sideA = l;
                indexA = i;
            }
            if (CrossXZ(sideB, r) <= 0.0f)
            {
                sideB = r;
                indexB = i;
            }
        }
    }
    // A corner already at the end is taken back and written again as the end. A path of one
    // polygon whose start equals its end thus gives one corner, flagged as end.
    if (count > 0 && outCorners[count - 1] == end)
        --count;
    if (count >= maximum)
    {
        outCount = count;
        return kStatusSuccess | kStatusBufferTooSmall;
    }
    count = AppendCorner(apexIndex, pathCount - 1, path, count, end, outCorners, outFlags, outRefs, maximum);
    outFlags[count - 1] = kCornerEnd;
    outCount = count;
    return kStatusSuccess;
}
