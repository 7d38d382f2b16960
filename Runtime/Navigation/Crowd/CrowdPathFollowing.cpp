// How move targets become path requests, how the one request slot serves
// them in order within the iteration budget, and the corridor stages of the
// per-frame update.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"

namespace
{
// Only this many polygons from the corridor start are checked per pass. Damage farther along is
// noticed once the agent has come nearer to it.
constexpr int32_t kRepairLookAhead = 8;
// Counted from the failing polygon itself, so at most 20 polygons behind it are tried as a
// rejoining point.
constexpr int32_t kRepairSearchSpan = 21;
// A repair runs inside the frame's stage and cannot continue in a later frame, so a detour needing
// more iterations counts as failed.
constexpr int32_t kRepairIterations = 128;
constexpr int32_t kRepairPathMax = 128;

float DistanceSquared(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b);
}

// The order matters: flags are read only once the mesh exists and the reference is known to be
// valid.
bool Passes(const TiledNavMesh* mesh, PolygonRef ref, const AreaFilter& filter)
{
    return mesh != nullptr && mesh->IsValidPolygonRef(ref) && filter.Passes(mesh->GetPolygonFlags(ref));
}

void FindAgentCorners(AgentSlot& agent, const NavQuery& query)
{
    agent.corridor.FindCorners(agent.cornerPoints, agent.cornerFlags, agent.cornerPolygons, agent.cornerCount,
                               kCrowdMaxCorners, query);
    // The remaining length is derived from the corners just found, so it has to come after them.
    agent.remainingDistance = ComputePathLengthToEnd(agent.position, agent.corridor, agent.cornerPoints,
                                                     agent.cornerFlags, agent.cornerCount);
}
} // namespace

bool AgentCrowd::RequestMoveTarget(CrowdHandle handle, const Vector3f& target)
{
    const int32_t index = ResolveAgent(handle);
    return index >= 0 && RequestMoveTargetFor(index, target);
}

bool AgentCrowd::RequestMoveTargetFor(int32_t slot, const Vector3f& point)
{
    AgentSlot& agent = m_Agents[size_t(slot)];
    // Stored before the polygon lookup, so the wish is kept even when no polygon is found and the
    // call returns false.
    agent.requestedTarget = point;
    agent.flags |= kAgentHasTarget;
    PolygonRef polygon = 0;
    Vector3f nearest;
    if (m_Query == nullptr || !FindAgentPolygon(slot, point, polygon, nearest, *m_Query))
    {
        agent.targetPolygon = 0;
        return false;
    }
    // An agent on a link keeps that state, since the per-range stages use it to leave the agent
    // alone.
    if (agent.state != kAgentStateOnLink)
        agent.state = kAgentStateWalking;
    if (agent.targetState == kTargetWaitingForPath)
    {
        // The running search already leads to this polygon, so it is left to finish instead of
        // being started over.
        if (polygon == agent.targetPolygon)
            return true;
        // The search in progress is for the wrong polygon. It is abandoned and its entry at the
        // queue's front removed, so that the push below does not queue the agent twice.
        FreeRequestSlot();
        if (!m_RequestQueue.Empty() && m_RequestQueue[0] == slot)
            m_RequestQueue.Erase(0);
        agent.targetState = kTargetNone;
    }
    if (agent.targetState == kTargetNone)
    {
        // A target inside the polygon where the corridor already ends needs no search; only the
        // end point moves.
        if (agent.corridor.MoveTargetIfSamePolygon(polygon, nearest))
        {
            agent.remainingDistance = -1.0f;
            agent.targetPolygon = polygon;
            return true;
        }
        m_RequestQueue.PushBack(slot);
        agent.flags |= kAgentRequestQueued;
        agent.targetState = kTargetRequesting;
        agent.meshTarget = nearest;
    }
    // An agent that is queued but not yet started gets here without a second entry.
    // ProcessPathRequests resolves requestedTarget when it starts the search, so the newest target
    // is the one served.
    agent.targetPolygon = polygon;
    return true;
}

void AgentCrowd::ResetMoveTarget(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return;
    // Any link traversal is ended first, because the corridor and position read below must be
    // those the agent has after leaving the link.
    FinishOffMeshLink(index, false);
    AgentSlot& agent = m_Agents[size_t(index)];
    // The queue entry itself stays. Without kAgentRequestQueued, ProcessPathRequests drops it when
    // it gets there and frees the request slot if a search was running.
    agent.flags &= uint8_t(~(kAgentRequestQueued | kAgentStopped | kAgentHasTarget | kAgentReplan));
    agent.cornerCount = 0;
    agent.corridor.Reset(agent.corridor.First(), agent.position);
    agent.remainingDistance = -1.0f;
    agent.state = kAgentStateIdle;
    agent.desiredVelocity = Vector3f();
    agent.requestedTarget = agent.position;
    agent.targetPolygon = 0;
}

// Accepts a ready-made path only if it can be joined to the polygon the agent stands on. A path
// containing that polygon is cut to start there; any other is laid from its own start and the
// agent's position is then moved along it. On rejection the corridor shrinks back to the current
// polygon and the agent goes idle.
void AgentCrowd::SetAgentPath(CrowdHandle handle, const Vector3f& start, const Vector3f& end, const PolygonRef* path,
                              int32_t count, bool partial)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0 || m_Query == nullptr)
        return;
    AgentSlot& agent = m_Agents[size_t(index)];
    const AreaFilter& filter = m_Filters[size_t(index)];
    OffMeshLinkTraversal& traversal = m_Traversals[size_t(index)];
    if (traversal.link != 0)
    {
        // The link must be given up before the agent is placed on the mesh again, or it would stay
        // marked as occupied.
        m_OccupiedLinks.erase(traversal.link);
        traversal.link = 0;
        PolygonRef polygon = 0;
        Vector3f point = agent.position;
        FindAgentPolygon(index, agent.position, polygon, point, *m_Query);
        agent.corridor.Reset(polygon, point);
        ResetToIdle(index);
    }
    agent.cornerCount = 0;
    // Read after the link handling, which may have put the corridor on another polygon.
    const PolygonRef current = agent.corridor.First();
    if (count == 0)
    {
        agent.corridor.Reset(current, agent.position);
        ResetToIdle(index);
        return;
    }
    // The value count means not found. It also results when the agent has no current polygon, as
    // the loop then does not run.
    int32_t first = count;
    for (int32_t i = 0; current != 0 && i < count; ++i)
        if (path[i] == current)
        {
            first = i;
            break;
        }
    if (first < count)
    {
        // One polygon that is invalid or filtered out rejects the whole path. The flags are zeroed
        // as well, so CheckAutoRepath sees a corridor without kCorridorValid and can ask for a new
        // plan.
        for (int32_t i = first; i < count; ++i)
            if (!Passes(agent.corridor.mesh, path[i], filter))
            {
                agent.corridor.Reset(current, agent.position);
                agent.corridor.flags = 0;
                agent.state = kAgentStateIdle;
                agent.remainingDistance = -1.0f;
                return;
            }
        // For a path A, B, C, D with the agent on C, first is 2 and only the two polygons C and D
        // are handed over.
        agent.corridor.SetPath(end, *m_Query, path + first, count - first, partial);
    }
    else
    {
        agent.corridor.Reset(path[0], start);
        agent.corridor.SetPath(end, *m_Query, path, count, partial);
        agent.corridor.MovePosition(agent.position, *m_Query, filter);
        // Moving from the path's start to the agent must end on the polygon it was on, otherwise
        // the path does not connect to it.
        if (agent.corridor.First() != current)
        {
            agent.corridor.Reset(current, agent.position);
            ResetToIdle(index);
            return;
        }
    }
    FindAgentCorners(agent, *m_Query);
    // Must follow FindAgentCorners, which writes a length of its own into this field.
    agent.remainingDistance = -1.0f;
    agent.state = kAgentStateWalking;
    agent.requestedTarget = end;
    agent.meshTarget = end;
}

void AgentCrowd::ProcessPathRequests()
{
    // Shared by the whole queue: iterations spent on one request are no longer there for the next,
    // and what is left undone waits for a later call.
    int32_t budget = pathfindingIterationsPerFrame;
    size_t i = 0;
    while (i < m_RequestQueue.Size() && budget > 0)
    {
        const int32_t slot = m_RequestQueue[i];
        AgentSlot& agent = m_Agents[size_t(slot)];
        // The agent was removed or its request withdrawn. Setting the state to kTargetNone sends
        // the entry to the common removal at the end of the loop.
        if ((agent.flags & kAgentActive) == 0 || (agent.flags & kAgentRequestQueued) == 0)
        {
            if (agent.targetState == kTargetWaitingForPath)
                FreeRequestSlot();
            agent.targetState = kTargetNone;
        }
        else if (agent.targetState == kTargetRequesting)
        {
            PolygonRef polygon = 0;
            Vector3f end;
            // Resolved again here because the target may have changed while the agent was queued.
            FindAgentPolygon(slot, agent.requestedTarget, polygon, end, *m_Query);
            agent.targetPolygon = polygon;
            // An id of 0 stands for no search, whether an end polygon is missing or the slot did
            // not accept the request. The entry is then dropped.
            const uint32_t id = polygon != 0 && agent.corridor.First() != 0
                                    ? m_RequestSlot.Start(agent.corridor.First(), polygon, agent.corridor.position, end,
                                                          m_Filters[size_t(slot)])
                                    : 0;
            if (id != 0)
            {
                m_CurrentRequestID = id;
                agent.targetState = kTargetWaitingForPath;
                // The agent holds still on its first polygon while it waits.
                agent.corridor.pathLength = 1;
                agent.corridor.target = agent.corridor.position;
                // Assigned rather than combined, so a partial mark from the old path does not
                // survive.
                agent.corridor.flags = kCorridorValid;
                m_Query->ProjectToPolygon(agent.corridor.target, agent.corridor.First(), agent.corridor.target);
            }
            else
                agent.targetState = kTargetNone;
        }
        // Deliberately not an else branch: a search started just above gets its first iterations
        // in the same pass.
        if (agent.targetState == kTargetWaitingForPath)
        {
            int32_t used = 0;
            m_RequestSlot.Update(budget, used);
            budget -= used;
            // The result counts only if the slot still holds the id recorded at the start;
            // anything else is treated as failure.
            const uint32_t status = m_RequestSlot.GetRequestID() == m_CurrentRequestID && m_CurrentRequestID != 0
                                        ? m_RequestSlot.GetStatus()
                                        : kStatusFailure;
            if (NavStatusFailed(status))
            {
                // Without the valid flag, CheckAutoRepath marks the agent for replanning if it has
                // a target and automatic repathing on.
                agent.corridor.flags &= uint8_t(~kCorridorValid);
                agent.targetState = kTargetNone;
            }
            else if (NavStatusSucceeded(status))
            {
                DeliverPath(slot, status);
                agent.targetState = kTargetNone;
            }
        }
        if (agent.targetState == kTargetNone)
        {
            agent.flags &= uint8_t(~kAgentRequestQueued);
            FreeRequestSlot();
            // Erasing moves the next entry into this index, so i must not advance.
            m_RequestQueue.Erase(i);
            continue;
        }
        ++i;
    }
}

// The finished search joined onto the corridor start (dropped when it does
// not join).
void AgentCrowd::DeliverPath(int32_t slot, uint32_t status)
{
    AgentSlot& agent = m_Agents[size_t(slot)];
    AgentCorridor& corridor = agent.corridor;
    // Room for the search result plus the current corridor, rounded up to a multiple of 32: 20 and
    // 15 polygons need 35, which gives 64.
    const int32_t needed = std::max(m_RequestSlot.GetPathLength(), 1) + corridor.pathLength;
    m_ScratchPath.Resize(size_t((needed + 31) / 32 * 32));
    int32_t length = 0;
    Vector3f end;
    uint32_t stamp = 0;
    m_RequestSlot.GetResult(m_CurrentRequestID, m_ScratchPath, length, end, stamp);
    corridor.stamp = stamp;
    length = std::min(length, int32_t(m_ScratchPath.Size()));
    // The search began at the polygon that was then the corridor's only one. If the corridor no
    // longer ends there, the result does not connect and the corridor stays as it is.
    if (length <= 0 || m_ScratchPath[0] != corridor.Last())
        return;
    // The corridor may have grown at its front while the agent was waiting. For a corridor X, Y, A
    // and a result A, B, C, prefix is 2 and the joined path is X, Y, A, B, C, with the shared A
    // kept once.
    if (corridor.pathLength > 1)
    {
        const int32_t prefix = corridor.pathLength - 1;
        const int32_t kept = std::min(length, int32_t(m_ScratchPath.Size()) - prefix);
        // Runs from the back because source and destination overlap in the same buffer; going
        // forwards would overwrite entries not yet copied.
        for (int32_t k = kept - 1; k >= 0; --k)
            m_ScratchPath[size_t(k + prefix)] = m_ScratchPath[size_t(k)];
        for (int32_t k = 0; k < prefix; ++k)
            m_ScratchPath[size_t(k)] = corridor.path[size_t(k)];
        length = kept + prefix;
    }
    const bool partial = (status & kStatusPartialResult) != 0;
    const PolygonRef last = m_ScratchPath[size_t(length - 1)];
    // Only a path that arrives at the wanted polygon may keep the requested end point. Otherwise
    // the end is pulled onto the last polygon reached, so the target lies on the corridor.
    if (last == agent.targetPolygon)
    {
        corridor.SetPath(end, *m_Query, m_ScratchPath.Data(), length, partial);
        return;
    }
    Vector3f closest;
    if (!NavStatusFailed(m_Query->ClosestPointOnPolygon(last, end, closest)))
        corridor.SetPath(closest, *m_Query, m_ScratchPath.Data(), length, partial);
}

// Handles at most one agent per call, the one that has waited longest beyond half a second. With
// timers at 0.6, 0.9 and 0.7 the second is chosen and set to 0, so the others get their turn in
// later calls.
void AgentCrowd::OptimizePathTopologyOfOne(float deltaTime)
{
    int32_t picked = -1;
    float longest = 0.5f;
    for (int32_t slot : m_ActiveAgents)
    {
        AgentSlot& agent = m_Agents[size_t(slot)];
        // Up to two polygons leave nothing to shorten. Such agents, and those not walking, do not
        // build up waiting time.
        if (agent.state != kAgentStateWalking || agent.corridor.pathLength <= 2)
            continue;
        agent.topologyTimer += deltaTime;
        if (agent.topologyTimer > longest)
        {
            longest = agent.topologyTimer;
            picked = slot;
        }
    }
    if (picked < 0 || m_Query == nullptr)
        return;
    m_Agents[size_t(picked)].corridor.OptimizeTopology(*m_Query, m_Filters[size_t(picked)]);
    m_Agents[size_t(picked)].topologyTimer = 0.0f;
}

// ---- per-range stages ---------------------------------------------------------

namespace
{
enum class Repair
{
    kValid,
    kInvalid,
};

// Looks for a blocked polygon near the corridor's start and replaces the stretch up to the next
// usable one by a short search. On return start holds the polygon the agent stands on, or 0 if
// none was found, and CheckPathValidity resets the corridor to it when the repair fails.
Repair RepairCorridor(CrowdStageContext& context, int32_t slot, NavQuery& query, PolygonRef& start)
{
    AgentSlot& agent = context.agents[slot];
    AgentCorridor& corridor = agent.corridor;
    const AreaFilter& filter = context.filters[slot];
    const TiledNavMesh* mesh = corridor.mesh;
    Vector3f startPoint = agent.position;
    start = corridor.First();
    if (!Passes(mesh, start, filter))
    {
        start = 0;
        query.FindNearestPolygon(agent.position, CrowdSearchExtents(agent.params.radius), filter, &start, &startPoint);
        if (start == 0)
            return Repair::kInvalid;
        // The agent is snapped to the nearest usable polygon. The corridor still begins with the
        // blocked one, so a walking agent fails the check below at index 0 and is rerouted from
        // here.
        agent.position = startPoint;
    }
    // An idle agent follows no path, so a valid polygon under it is enough.
    if (agent.state == kAgentStateIdle)
    {
        corridor.Reset(start, startPoint);
        return Repair::kValid;
    }
    const int32_t checked = std::min(corridor.pathLength, kRepairLookAhead);
    int32_t failing = 0;
    while (failing < checked && Passes(mesh, corridor.path[size_t(failing)], filter))
        ++failing;
    if (failing == checked)
        return Repair::kValid;
    // If no rejoining point is in reach, at least two good polygons ahead let the agent walk on
    // for now; with fewer the corridor is given up.
    const Repair fallback = failing >= 2 ? Repair::kValid : Repair::kInvalid;
    int32_t survivor = -1;
    const int32_t searchEnd = std::min(corridor.pathLength, failing + kRepairSearchSpan);
    // Takes the first usable polygon behind the gap. For a failure at 2 in a corridor of 40,
    // indices 3 to 22 are tried.
    for (int32_t m = failing + 1; m < searchEnd && survivor < 0; ++m)
        if (Passes(mesh, corridor.path[size_t(m)], filter))
            survivor = m;
    PolygonRef endPolygon = 0;
    Vector3f endPoint = corridor.target;
    if (survivor >= 0)
        endPolygon = corridor.path[size_t(survivor)];
    else if (searchEnd < corridor.pathLength)
        return fallback;
    else
    {
        query.FindNearestPolygon(corridor.target, CrowdSearchExtents(agent.params.radius), filter, &endPolygon,
                                 &endPoint);
        if (endPolygon == 0)
            return fallback;
        // Everything behind the failure is blocked, so the path now ends near the old target.
        // Pointing at the last index keeps any of the old tail from being appended below.
        survivor = corridor.pathLength - 1;
    }
    uint32_t status = query.BeginPathSearch(start, endPolygon, agent.position, endPoint, &filter);
    if (!NavStatusFailed(status))
        status = query.ContinuePathSearch(kRepairIterations, nullptr);
    int found = 0;
    if (!NavStatusFailed(status))
        status = query.FinishPathSearch(found);
    // A partial result does not reach the rejoining polygon, so the old tail could not be attached
    // to it.
    if (NavStatusFailed(status) || (status & kStatusPartialResult) != 0)
        return Repair::kInvalid;
    PolygonRef buffer[kRepairPathMax];
    int copied = 0;
    query.CopyPathResult(buffer, copied, kRepairPathMax);
    DynamicArray<PolygonRef> repaired(kMemTempAlloc);
    repaired.Append(buffer, size_t(copied));
    // For a corridor A, B, C, D, E, F with C blocked, the survivor is D. A search yielding A, G, D
    // followed by the tail gives A, G, D, E, F.
    for (int32_t k = survivor + 1; k < corridor.pathLength; ++k)
        repaired.PushBack(corridor.path[size_t(k)]);
    if (repaired.Empty())
        return Repair::kInvalid;
    // The end polygon differs only when a substitute near the target was used. The short repaired
    // path is still followed, but a proper replan is asked for.
    if (repaired.Size() < 8 && (agent.params.updateFlags & kCrowdUpdateAutoRepath) != 0 &&
        repaired[repaired.Size() - 1] != corridor.Last())
        agent.flags |= kAgentReplan;
    corridor.SetPath(endPoint, query, repaired.Data(), int32_t(repaired.Size()),
                     (corridor.flags & kCorridorPartial) != 0);
    return Repair::kValid;
}
} // namespace

// Scales the search box with the agent: a radius of 0.5 gives 10, 7.5 and 10.
Vector3f CrowdSearchExtents(float radius)
{
    return Vector3f(20.0f * radius, 15.0f * radius, 20.0f * radius);
}

void CheckPathValidity(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        if (agent.state == kAgentStateOnLink)
            continue;
        PolygonRef start = 0;
        if (RepairCorridor(context, slot, query, start) == Repair::kValid)
            continue;
        // Here start may be 0, which leaves the agent on no polygon at all. The walls, neighbours
        // and corners belonged to the lost path and are cleared with it, so later stages do not
        // steer by them.
        agent.corridor.Reset(start, agent.position);
        agent.flags |= kAgentReplan;
        // Withdraws a waiting request too; ProcessPathRequests then discards its queue entry.
        agent.flags &= uint8_t(~kAgentRequestQueued);
        agent.boundary.Clear();
        agent.neighbourCount = 0;
        agent.cornerCount = 0;
        agent.targetPolygon = 0;
        agent.state = kAgentStateIdle;
        agent.remainingDistance = -1.0f;
        agent.desiredVelocity = Vector3f();
    }
}

void CheckAutoRepath(CrowdStageContext& context, const CrowdJobRange& range)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        AgentSlot& agent = context.agents[range.agents[k]];
        if (agent.state == kAgentStateOnLink || (agent.flags & kAgentHasTarget) == 0 ||
            (agent.params.updateFlags & kCrowdUpdateAutoRepath) == 0)
            continue;
        const AgentCorridor& corridor = agent.corridor;
        if ((corridor.flags & kCorridorValid) == 0)
            agent.flags |= kAgentReplan;
        else if ((corridor.flags & kCorridorPartial) != 0 && corridor.IsStale() && agent.cornerCount > 0 &&
                 (agent.cornerFlags[0] & kCornerEnd) != 0 &&
                 DistanceSquared(agent.position, agent.cornerPoints[0]) < agent.params.radius * agent.params.radius)
            agent.flags |= kAgentReplan;
    }
}

void UpdateCornersAndVisibility(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        if (agent.state != kAgentStateWalking)
            continue;
        FindAgentCorners(agent, query);
        AgentCorridor& corridor = agent.corridor;
        const AreaFilter& filter = context.filters[slot];
        if (agent.cornerCount == 1)
        {
            // Squared, so a corner nearer than 0.01 is left out: there is no useful direction to
            // straighten towards.
            if (DistanceSquared(agent.cornerPoints[0], corridor.position) >= 0.0001f)
                corridor.OptimizeVisibility(agent.cornerPoints[0], query, filter);
            continue;
        }
        // Beyond the first corner, the second is tried as a shortcut, unless the agent already
        // stands on it.
        if (agent.cornerCount < 2 || DistanceSquared(agent.cornerPoints[1], corridor.position) < 0.0001f)
            continue;
        Navigation::RaycastHit direct, toFirst, onward;
        query.Raycast(corridor.First(), corridor.position, agent.cornerPoints[1], filter, direct, nullptr, nullptr, 0);
        if (direct.pathCost < 1.0f)
            continue;
        query.Raycast(corridor.First(), corridor.position, agent.cornerPoints[0], filter, toFirst, nullptr, nullptr, 0);
        query.Raycast(agent.cornerPolygons[0], agent.cornerPoints[0], agent.cornerPoints[1], filter, onward, nullptr,
                      nullptr, 0);
        // Cutting the corner must be cheaper, not just shorter. A direct cost of 9 beats 4 to the
        // first corner plus 6 onward, while through costly ground a direct 11 would not.
        if (direct.pathCost < toFirst.pathCost + onward.pathCost)
            corridor.OptimizeVisibility(agent.cornerPoints[1], query, filter);
    }
}

void MoveCorridorsAndCorners(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        if (agent.state == kAgentStateOnLink)
        {
            // The length of the remaining path is not computed during a link traversal, so it
            // reads as infinite.
            agent.remainingDistance = std::numeric_limits<float>::infinity();
            continue;
        }
        agent.corridor.MovePosition(agent.position, query, context.filters[slot]);
        // The corridor keeps the move on the mesh, and its result is copied back so that the agent
        // and its corridor agree on the position.
        agent.position = agent.corridor.position;
        if (agent.state == kAgentStateIdle)
            agent.corridor.Reset(agent.corridor.First(), agent.corridor.position);
        // Both corners and remaining distance depend on the position just changed, so they are
        // computed again at the end.
        FindAgentCorners(agent, query);
    }
}
