// Corridors: reset, set, corners, shortcuts, moves; and the sliced request
// slot that serves one path search at a time.
#include "Runtime/Navigation/Crowd/CrowdPaths.h"

#include <cmath>
#include <limits>

namespace
{
// Keeps each corridor in step with its agent and runs one path search over several updates.
// MovePosition walks the mesh and MergeStartMoved puts the polygons it crossed at the front of the
// path; OptimizeVisibility and OptimizeTopology look for a shorter way, which MergeStartShortcut
// splices in. Both merges go through FurthestShared and ReplaceStart, so that path[0] follows the
// position. PathRequestSlot is used as Start, repeated Update calls, then GetResult.
constexpr int32_t kMoveVisitedMax = 16;
constexpr int32_t kShortcutVisitedMax = 32;
constexpr int32_t kTopologyIterations = 8;
constexpr int32_t kTopologyPathMax = 8;

float FlatDistanceSquared(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// With a step of 32, a count of 33 gives (33 + 31) / 32 * 32 = 64, and 32 stays 32. A step of 0 or
// less returns the count unrounded.
int32_t RoundUpToStep(int32_t count, int32_t step)
{
    return step > 0 ? (count + step - 1) / step * step : count;
}
} // namespace

bool AgentCorridor::Grow(int32_t count)
{
    if (int32_t(path.Size()) >= count)
        return true;
    return path.Resize(size_t(RoundUpToStep(count, growthStep)));
}

void AgentCorridor::Reset(PolygonRef polygon, const Vector3f& point)
{
    Grow(1);
    path[0] = polygon;
    pathLength = 1;
    stamp = CurrentStamp();
    if (polygon != 0)
    {
        position = point;
        target = point;
        flags = kCorridorValid;
    }
    else
        flags = 0;
}

// Leaves the position and the stamp alone, so the caller must see to it that polygons[0] holds the
// position and that the stamp fits the new path.
bool AgentCorridor::SetPath(const Vector3f& newTarget, const NavQuery& query, const PolygonRef* polygons, int32_t count,
                            bool partial)
{
    if (count < 1 || !Grow(count))
        return false;
    target = newTarget;
    for (int32_t i = 0; i < count; ++i)
        path[size_t(i)] = polygons[i];
    pathLength = count;
    flags = kCorridorValid | (partial ? kCorridorPartial : 0);
    query.ProjectToPolygon(target, Last(), target);
    return true;
}

void AgentCorridor::FindCorners(Vector3f* points, uint8_t* cornerFlags, PolygonRef* polygons, int32_t& count,
                                int32_t maximum, const NavQuery& query) const
{
    count = 0;
    int found = 0;
    if (pathLength < 1 || NavStatusFailed(query.FindCorners(position, target, path.Data(), pathLength, points,
                                                            cornerFlags, polygons, found, maximum)))
        return;
    // Corners within 0.01 of the position on the ground plane (squared, 0.0001) give no useful
    // direction. A link entry is kept even there, because TriggerOffMeshLinks needs it to start
    // the crossing.
    int first = 0;
    while (first < found && (cornerFlags[first] & kCornerOffMeshLink) == 0 &&
           FlatDistanceSquared(points[first], position) <= 0.0001f)
        ++first;
    // Packs the kept corners in place; count never passes i, so no corner is overwritten before it
    // is read. Stopping after a link makes its entry the last corner, where TriggerOffMeshLinks
    // looks.
    for (int i = first; i < found; ++i)
    {
        points[count] = points[i];
        cornerFlags[count] = cornerFlags[i];
        polygons[count] = polygons[i];
        ++count;
        if ((cornerFlags[i] & kCornerOffMeshLink) != 0)
            break;
    }
}

float ComputePathLengthToEnd(const Vector3f& position, const AgentCorridor& corridor, const Vector3f* corners,
                             const uint8_t* cornerFlags, int32_t cornerCount)
{
    const float infinity = std::numeric_limits<float>::infinity();
    if (cornerCount == 0)
        return corridor.pathLength == 1 ? Magnitude(corridor.target - position) : infinity;
    if ((cornerFlags[cornerCount - 1] & kCornerEnd) == 0)
        return infinity;
    float length = Magnitude(corners[0] - position);
    for (int32_t i = 1; i < cornerCount; ++i)
        length += Magnitude(corners[i] - corners[i - 1]);
    return length;
}

namespace
{
// The furthest path index that the visited list holds, searched from both
// ends backward; the highest visited index holding it, or with lowestVisited
// the lowest one. False when they share nothing.
bool FurthestShared(const DynamicArray<PolygonRef>& path, int32_t pathLength, const PolygonRef* visited,
                    int32_t visitedCount, bool lowestVisited, int32_t& pathIndex, int32_t& visitedIndex)
{
    for (int32_t i = pathLength - 1; i >= 0; --i)
    {
        visitedIndex = -1;
        for (int32_t j = visitedCount - 1; j >= 0 && (visitedIndex < 0 || lowestVisited); --j)
            if (path[size_t(i)] == visited[j])
                visitedIndex = j;
        if (visitedIndex >= 0)
        {
            pathIndex = i;
            return true;
        }
    }
    return false;
}
} // namespace

// The new start followed by the path from index `from`, cut to the storage.
void AgentCorridor::ReplaceStart(const DynamicArray<PolygonRef>& start, int32_t from)
{
    DynamicArray<PolygonRef> merged(start);
    for (int32_t i = from; i < pathLength; ++i)
        merged.PushBack(path[size_t(i)]);
    // Storage does not grow here, so an overlong result loses polygons at the target end.
    const int32_t kept = std::min(int32_t(merged.Size()), int32_t(path.Size()));
    for (int32_t i = 0; i < kept; ++i)
        path[size_t(i)] = merged[size_t(i)];
    pathLength = kept;
}

// The visited list runs from the old start to the polygon now reached, so it goes in reversed.
// With path A B C D and visited A B E, the furthest shared polygon is B: the start becomes E B,
// the path continues from index 2, and the result is E B C D.
void AgentCorridor::MergeStartMoved(const PolygonRef* visited, int32_t visitedCount)
{
    int32_t furthestPath = -1, furthestVisited = -1;
    if (!FurthestShared(path, pathLength, visited, visitedCount, false, furthestPath, furthestVisited))
        return;
    DynamicArray<PolygonRef> start(kMemTempAlloc);
    for (int32_t j = visitedCount - 1; j >= furthestVisited; --j)
        start.PushBack(visited[j]);
    ReplaceStart(start, furthestPath + 1);
}

// The visited list runs forward from the current start, so it goes in as it is, up to the shared
// polygon. With path A B C D E and visited A F D, D is shared at path index 3, and A F followed by
// D E replaces the path. The lowest visited index keeps loops in the list out of it.
void AgentCorridor::MergeStartShortcut(const PolygonRef* visited, int32_t visitedCount)
{
    int32_t furthestPath = -1, furthestVisited = -1;
    if (!FurthestShared(path, pathLength, visited, visitedCount, true, furthestPath, furthestVisited) ||
        furthestVisited < 1)
        return;
    DynamicArray<PolygonRef> start(kMemTempAlloc);
    start.Append(visited, size_t(furthestVisited));
    ReplaceStart(start, furthestPath);
}

void AgentCorridor::OptimizeVisibility(const Vector3f& point, const NavQuery& query, const AreaFilter& filter)
{
    PolygonRef visited[kShortcutVisitedMax];
    int visitedCount = 0;
    Navigation::RaycastHit hit;
    query.Raycast(First(), position, point, filter, hit, visited, &visitedCount, kShortcutVisitedMax);
    if (visitedCount > 1 && hit.t > 0.99f)
        MergeStartShortcut(visited, visitedCount);
}

bool AgentCorridor::OptimizeTopology(NavQuery& query, const AreaFilter& filter)
{
    if (pathLength <= 2)
        return false;
    uint32_t status = query.BeginPathSearch(First(), Last(), position, target, &filter);
    if (!NavStatusFailed(status))
        status = query.ContinuePathSearch(kTopologyIterations, nullptr);
    // A search still in progress after its 8 iterations counts as no result, and the corridor
    // stays unchanged.
    if (!NavStatusSucceeded(status))
        return false;
    int found = 0;
    PolygonRef buffer[kTopologyPathMax];
    int copied = 0;
    if (NavStatusFailed(query.FinishPartialPathSearch(path.Data(), pathLength, found)) ||
        NavStatusFailed(query.CopyPathResult(buffer, copied, kTopologyPathMax)) || copied <= 0)
        return false;
    // The buffer holds at most the first 8 polygons of the result; the merge joins them to the old
    // path at the furthest polygon both share.
    MergeStartShortcut(buffer, copied);
    return true;
}

void AgentCorridor::MovePosition(const Vector3f& point, NavQuery& query, const AreaFilter& filter)
{
    if (FlatDistanceSquared(point, position) == 0.0f)
        return;
    PolygonRef visited[kMoveVisitedMax];
    int visitedCount = 0;
    Vector3f result;
    if (NavStatusFailed(
            query.MoveAlongMesh(First(), position, point, filter, result, visited, visitedCount, kMoveVisitedMax)))
    {
        flags &= uint8_t(~kCorridorValid);
        return;
    }
    // The merge comes first because it makes the polygon reached First(), onto which the result is
    // then projected.
    MergeStartMoved(visited, visitedCount);
    query.ProjectToPolygon(position, First(), result);
}

bool AgentCorridor::MoveTargetIfSamePolygon(PolygonRef polygon, const Vector3f& point)
{
    // A stale corridor was built on other mesh links, so a matching polygon alone does not vouch
    // for its path.
    if (polygon != Last() || IsStale())
        return false;
    target = point;
    return true;
}

bool PathRequestSlot::Init(int32_t growthStep, int32_t maxNodes, const TiledNavMesh* mesh)
{
    delete m_Query;
    m_Query = nullptr;
    m_PathLength = 0;
    m_GrowthStep = growthStep;
    Free();
    m_Path.Clear();
    m_Path.Resize(size_t(growthStep));
    m_Query = new NavQuery(mesh, maxNodes);
    return m_Query->GetMesh() == mesh;
}

uint32_t PathRequestSlot::Start(PolygonRef startPolygon, PolygonRef endPolygon, const Vector3f& startPosition,
                                const Vector3f& endPosition, const AreaFilter& filter)
{
    if (m_RequestID != 0)
        return 0;
    m_RequestID = m_NextID;
    // 0 marks a free slot, so the count wraps from 0xFFFFFFFF to 1.
    m_NextID = m_NextID == 0xFFFFFFFFu ? 1 : m_NextID + 1;
    m_StartPolygon = startPolygon;
    m_EndPolygon = endPolygon;
    m_StartPosition = startPosition;
    m_EndPosition = endPosition;
    m_Status = 0;
    m_PathLength = 0;
    m_WaitCounter = 0;
    m_Filter = filter;
    return m_RequestID;
}

void PathRequestSlot::Update(int32_t budget, int32_t& used)
{
    used = 0;
    if (m_RequestID == 0 || m_Query == nullptr)
        return;
    // A finished or failed request waits here to be collected. The next two updates raise the
    // counter to 1 and 2, and the third frees the slot, so an abandoned result cannot block it.
    if (NavStatusSucceeded(m_Status) || NavStatusFailed(m_Status))
    {
        if (++m_WaitCounter > 2)
            Free();
        return;
    }
    if (m_Status == 0)
    {
        m_Status = m_Query->BeginPathSearch(m_StartPolygon, m_EndPolygon, m_StartPosition, m_EndPosition, &m_Filter);
        // Taken as the search begins, so that a change of links while it runs shows up as a
        // differing stamp.
        m_Stamp = m_Query->GetMesh() != nullptr ? uint32_t(m_Query->GetMesh()->GetLinkVersion()) : 0;
    }
    if (NavStatusInProgress(m_Status))
    {
        int done = 0;
        m_Status = m_Query->ContinuePathSearch(budget, &done);
        used = done;
    }
    if (NavStatusSucceeded(m_Status))
    {
        // Saved because m_Status is overwritten below, while GetResult still has to see the
        // out-of-nodes bit.
        const uint32_t details = m_Status & kStatusDetailMask;
        int count = 0;
        uint32_t finished = m_Query->FinishPathSearch(count);
        if (!NavStatusFailed(finished))
        {
            m_Path.Resize(size_t(RoundUpToStep(std::max(count, 1), m_GrowthStep)));
            int copied = 0;
            finished = m_Query->CopyPathResult(m_Path.Data(), copied, int(m_Path.Size()));
            m_PathLength = copied;
        }
        m_Status = NavStatusFailed(finished) ? finished : (kStatusSuccess | details | (finished & kStatusDetailMask));
    }
}

uint32_t PathRequestSlot::GetResult(uint32_t id, DynamicArray<PolygonRef>& buffer, int32_t& length,
                                    Vector3f& endPosition, uint32_t& stamp)
{
    if (id == 0 || id != m_RequestID)
        return kStatusFailure;
    // Read before Free, which zeroes the status. The path, its length, the end position and the
    // stamp outlast Free.
    const bool outOfNodes = (m_Status & kStatusOutOfNodes) != 0;
    Free();
    const int32_t copied = std::min(int32_t(buffer.Size()), m_PathLength);
    for (int32_t i = 0; i < copied; ++i)
        buffer[size_t(i)] = m_Path[size_t(i)];
    endPosition = m_EndPosition;
    length = m_PathLength;
    // A search that ran out of nodes hands back stamp 0, which IsStale treats as stale.
    stamp = outOfNodes ? 0 : m_Stamp;
    return kStatusSuccess;
}
