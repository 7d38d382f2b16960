// Each agent's most urgent neighbours from the proximity grid, and the walls
// near it.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"

namespace
{
// Caps the candidates one agent examines. Grid results beyond this many are never ranked, however
// near they are.
constexpr int32_t kGridQueryMax = 64;
constexpr int kNeighbourhoodMax = 16;
// Counts walls, not points: each wall takes two entries in the segment buffer, which is why that
// buffer is twice this size.
constexpr int kWallsPerPolygon = 18;

bool Avoids(const AgentSlot& agent, const OffMeshLinkTraversal& traversal)
{
    (void)traversal;
    return agent.state != kAgentStateOnLink && (agent.params.updateFlags & kCrowdUpdateAvoidance) != 0;
}

// The 8 smallest times to reach, kept sorted.
void InsertNeighbour(AgentSlot& agent, CrowdHandle handle, float timeToReach)
{
    // Searches from the far end and stops at the first time that is not greater, so a newcomer
    // with an equal time goes behind the existing entries.
    int32_t at = agent.neighbourCount;
    while (at > 0 && agent.neighbours[at - 1].timeToReach > timeToReach)
        --at;
    // Reached only with a full list whose entries are all at least as urgent as the newcomer.
    if (at >= kCrowdMaxNeighbours)
        return;
    // In a full list the shift starts at index 7, so the old last entry is overwritten and drops
    // out. With 3 entries it starts at index 3, the free place, and nothing is lost.
    const int32_t last = std::min(agent.neighbourCount, kCrowdMaxNeighbours - 1);
    for (int32_t i = last; i > at; --i)
        agent.neighbours[i] = agent.neighbours[i - 1];
    agent.neighbours[at] = CrowdNeighbour{handle, timeToReach};
    agent.neighbourCount = std::min(agent.neighbourCount + 1, kCrowdMaxNeighbours);
}

// Rebuilds the list from nothing, so neighbours do not carry over between passes. The grid must
// already hold the current agents and obstacles, because their positions and velocities are then
// read through the handles it returns.
void CollectNeighbourObstacles(CrowdStageContext& context, int32_t slot)
{
    AgentSlot& agent = context.agents[slot];
    agent.neighbourCount = 0;
    // The farthest the agent can get within the prediction time. At 3.5 units per second, 2
    // seconds and a radius of 0.5, the query box extends 7.5 to each side. The others' own motion
    // is already covered by the swept boxes InsertIntoGrid stores.
    const float range = context.predictionTime * agent.params.maxSpeed + agent.params.radius;
    CrowdHandle found[kGridQueryMax];
    const int32_t count =
        context.grid->QueryItems(agent.position.x - range, agent.position.z - range, agent.position.x + range,
                                 agent.position.z + range, found, kGridQueryMax);
    // Below a desired speed of 0.1 the direction is too weak to tell front from back, so nothing
    // is culled. The test also keeps Normalize away from a zero vector.
    const bool cull = SqrMagnitude(agent.desiredVelocity) > 0.01f;
    const Vector3f direction = cull ? Normalize(agent.desiredVelocity) : Vector3f();
    for (int32_t i = 0; i < count; ++i)
    {
        const CrowdHandle handle = found[i];
        const int32_t index = CrowdHandleIndex(handle);
        Vector3f position, velocity;
        float radius = 0.0f;
        if (CrowdHandleKind(handle) == kCrowdHandleAgent)
        {
            const AgentSlot& other = context.agents[index];
            // The agent finds itself in the grid and must be skipped. Agents with a lower priority
            // number are ignored too, leaving the avoidance to them.
            if (index == slot || other.params.avoidancePriority < agent.params.avoidancePriority)
                continue;
            position = other.position;
            velocity = other.velocity;
            radius = other.params.radius;
        }
        else if (CrowdHandleKind(handle) == kCrowdHandleObstacle)
        {
            const CrowdObstacle& obstacle = context.obstacles[index];
            position = obstacle.position;
            velocity = obstacle.velocity;
            // The circle round the bounds in the ground plane: extents of 3 and 4 give a radius of
            // 5.
            radius = std::sqrt(obstacle.boundsExtents.x * obstacle.boundsExtents.x +
                               obstacle.boundsExtents.z * obstacle.boundsExtents.z);
        }
        else
        {
            ErrorString(
                FormatString("CollectNeighbourObstacles. Unknown neighbour type %i", int(CrowdHandleKind(handle))));
            continue;
        }
        // Drops items lying behind the agent by more than both radii together, so one that still
        // overlaps it from behind is kept.
        if (cull && Dot(position - agent.position, direction) < -(radius + agent.params.radius))
            continue;
        // A closing speed of 0 never reaches: beyond the prediction time.
        const float closing = Magnitude(velocity) + agent.params.maxSpeed;
        if (closing <= 0.0f)
            continue;
        // An optimistic estimate, as if both moved straight at each other at full speed. With
        // centres 10 apart, radii of 0.5 each, an agent maximum of 4 and an item speed of 2, it is
        // 9 / 6 = 1.5 seconds. Overlapping items give a negative time and so sort first.
        const float timeToReach = (Magnitude(position - agent.position) - radius - agent.params.radius) / closing;
        if (timeToReach > context.predictionTime)
            continue;
        InsertNeighbour(agent, handle, timeToReach);
    }
}

// Works in the xz plane and ignores height. From (0, 0) to the segment (3, -1) to (3, 1), t is 2 /
// 4 = 0.5 and the result is 9.
float FlatSegmentDistanceSquared(const Vector3f& point, const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float length2 = dx * dx + dz * dz;
    // A segment of no length would divide by zero, so it is treated as its start point.
    float t = length2 > 0.0f ? ((point.x - a.x) * dx + (point.z - a.z) * dz) / length2 : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = a.x + dx * t - point.x, ez = a.z + dz * t - point.z;
    return ex * ex + ez * ez;
}

void InsertSegment(NearbyWalls& walls, const Vector3f& start, const Vector3f& end, float distanceSquared)
{
    const CrowdWallSegment segment{start, end, distanceSquared};
    // The empty list is handled first because the next test reads the last entry.
    if (walls.segmentCount == 0)
    {
        walls.segments[walls.segmentCount++] = segment;
        return;
    }
    // At or beyond the farthest wall the newcomer can only go at the end, or nowhere once the list
    // is full.
    if (distanceSquared >= walls.segments[walls.segmentCount - 1].distanceSquared)
    {
        if (walls.segmentCount < kCrowdMaxWallSegments)
            walls.segments[walls.segmentCount++] = segment;
        return;
    }
    // Needs no bounds check: the last entry is known to be farther than the newcomer, so the loop
    // stops there at the latest.
    int32_t at = 0;
    while (walls.segments[at].distanceSquared < distanceSquared)
        ++at;
    // When the list is full the farthest wall is overwritten by the shift, so the nearest ones
    // remain in ascending order.
    const int32_t last = std::min(walls.segmentCount, kCrowdMaxWallSegments - 1);
    for (int32_t i = last; i > at; --i)
        walls.segments[i] = walls.segments[i - 1];
    walls.segments[at] = segment;
    walls.segmentCount = std::min(walls.segmentCount + 1, kCrowdMaxWallSegments);
}

void UpdateWalls(NearbyWalls& walls, PolygonRef polygon, const Vector3f& position, float radius, NavQuery& query,
                 const AreaFilter& filter)
{
    walls.Clear();
    if (polygon == 0)
        return;
    // The centre and polygon are what UpdateNeighboursAndBoundary later compares to decide whether
    // these walls still hold.
    walls.centre = position;
    walls.polygon = polygon;
    walls.queryRadius = radius;
    PolygonRef refs[kNeighbourhoodMax];
    int count = 0;
    query.CollectLocalNeighbourhood(polygon, position, radius, filter, refs, nullptr, count, kNeighbourhoodMax);
    const TiledNavMesh* mesh = query.GetMesh();
    const NavMeshTile* tile = mesh != nullptr ? mesh->GetTileByRef(polygon) : nullptr;
    for (int k = 0; k < count; ++k)
    {
        Vector3f segments[kWallsPerPolygon * 2];
        PolygonRef across[kWallsPerPolygon];
        int segmentCount = 0;
        query.GetPolygonWallSegments(refs[k], filter, segments, across, segmentCount, kWallsPerPolygon);
        for (int s = 0; s < segmentCount; ++s)
        {
            // An edge is no wall if a polygon lies across it whose flags meet the filter's mask.
            // Edges with nothing beyond, or with an excluded polygon beyond, are kept.
            if (across[s] != 0 && (mesh->GetPolygonFlags(across[s]) & filter.areaMask) != 0)
                continue;
            Vector3f start = segments[s * 2], end = segments[s * 2 + 1];
            if (tile != nullptr)
            {
                // The distance test needs world space, as position is in world space and the
                // avoidance pass hands the stored ends to the sampler unchanged.
                start = TileToWorld(*tile, start);
                end = TileToWorld(*tile, end);
            }
            const float distanceSquared = FlatSegmentDistanceSquared(position, start, end);
            if (distanceSquared <= radius * radius)
                InsertSegment(walls, start, end, distanceSquared);
        }
    }
}
} // namespace

void UpdateNeighboursAndBoundary(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        if (!Avoids(agent, context.traversals[slot]))
        {
            // Clearing the count also matters to others: Lists then finds nobody here, so agents
            // avoiding this one take the full weight.
            agent.neighbourCount = 0;
            continue;
        }
        CollectNeighbourObstacles(context, slot);
        // Half the travel allowance used for neighbours. From here to the end of the body the name
        // means this distance and not the job range.
        const float range = 0.5f * agent.params.maxSpeed * context.predictionTime + agent.params.radius;
        // With no corners the corridor target stands in for the end of the path. Otherwise only a
        // first corner that is the end or an off-mesh link is tested, since an ordinary corner
        // does not stop the walls from being gathered.
        bool check = agent.cornerCount == 0;
        Vector3f checkPoint = agent.corridor.target;
        if (!check && (agent.cornerFlags[0] & (kCornerEnd | kCornerOffMeshLink)) != 0)
        {
            check = true;
            checkPoint = agent.cornerPoints[0];
        }
        // Close to the goal or a link the walls are dropped, so they no longer push the sampled
        // velocity away from that point.
        if (check && range > Magnitude(checkPoint - agent.position))
        {
            agent.boundary.Clear();
            continue;
        }
        const PolygonRef first = agent.corridor.First();
        // The stored walls are reused until the first polygon changes or the agent has moved more
        // than a quarter of the range. With a range of 4 that is 1 unit, compared in squares to
        // avoid a root.
        if (agent.boundary.polygon != first ||
            SqrMagnitude(agent.boundary.centre - agent.position) > (0.25f * range) * (0.25f * range))
            UpdateWalls(agent.boundary, first, agent.position, range, query, context.filters[slot]);
    }
}

// Makes a cell about as large as the average swept item: the distance covered in the prediction
// time plus the item's width. Two agents of radius 0.5, one standing and one moving at 3 along x,
// give widths of 1 and 7 over 2 seconds, hence a cell 4 wide. It has to run before InsertIntoGrid,
// because Clear sets up the grid that is filled there.
void AgentCrowd::ComputeGridCellSize()
{
    const int32_t n = m_ActiveAgentCount + m_ActiveObstacleCount;
    // Avoids dividing by zero below, while still clearing out the previous contents.
    if (n == 0)
    {
        m_Grid.Clear(1.0f, 1.0f);
        return;
    }
    const float horizon = avoidancePredictionTime;
    float sx = 0.0f, sz = 0.0f;
    for (int32_t slot : m_ActiveAgents)
    {
        const AgentSlot& agent = m_Agents[size_t(slot)];
        sx += std::fabs(agent.velocity.x) * horizon + 2.0f * agent.params.radius;
        sz += std::fabs(agent.velocity.z) * horizon + 2.0f * agent.params.radius;
    }
    for (int32_t slot : m_ActiveObstacles)
    {
        const CrowdObstacle& obstacle = m_Obstacles[size_t(slot)];
        sx += std::fabs(obstacle.velocity.x) * horizon + 2.0f * obstacle.boundsExtents.x;
        sz += std::fabs(obstacle.velocity.z) * horizon + 2.0f * obstacle.boundsExtents.z;
    }
    // The floor of 1 keeps small, slow items from producing tiny cells.
    m_Grid.Clear(std::max(sx / float(n), 1.0f), std::max(sz / float(n), 1.0f));
}

void AgentCrowd::InsertIntoGrid()
{
    const float horizon = avoidancePredictionTime;
    const auto insert = [&](CrowdHandle handle, const Vector3f& p, const Vector3f& v, float ex, float ez)
    {
        // The box spans the present and the predicted position, whichever way the item moves. At x
        // = 10 with a velocity of -2, a 2 second horizon and an extent of 0.5, it runs from 5.5 to
        // 10.5.
        const float ax = p.x + v.x * horizon, az = p.z + v.z * horizon;
        m_Grid.AddItem(handle, std::min(p.x, ax) - ex, std::min(p.z, az) - ez, std::max(p.x, ax) + ex,
                       std::max(p.z, az) + ez);
    };
    for (int32_t slot : m_ActiveAgents)
    {
        const AgentSlot& agent = m_Agents[size_t(slot)];
        insert(MakeCrowdHandle(kCrowdHandleAgent, slot, agent.salt), agent.position, agent.velocity,
               agent.params.radius, agent.params.radius);
    }
    for (int32_t slot : m_ActiveObstacles)
    {
        const CrowdObstacle& obstacle = m_Obstacles[size_t(slot)];
        insert(MakeCrowdHandle(kCrowdHandleObstacle, slot, obstacle.salt), obstacle.position, obstacle.velocity,
               obstacle.boundsExtents.x, obstacle.boundsExtents.z);
    }
}
