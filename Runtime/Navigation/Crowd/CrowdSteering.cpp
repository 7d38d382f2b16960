// Turning corners into motion: desired speed and velocity with arrival,
// braking and separation; integration under the acceleration limit; the
// push-apart of overlaps; the height snap; off-mesh link crossings; and the
// actual velocity reported to the owner.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"
#include "Runtime/Navigation/Data/NavMeshHeightSampler.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

namespace
{
// Moves agents one step at a time, on the mesh or across off-mesh links. ComputeDesiredVelocity
// steers at the first corner, IntegrateAgents moves the agent and ResolveCollisions pushes
// overlaps apart. IntegrateAgents parks the old position in actualVelocity, and
// ComputeActualVelocities later turns it into a velocity, so the two must run as a pair in that
// order. For links, TriggerOffMeshLinks claims the link and fills the traversal,
// AnimateOffMeshLinks advances it, and FinishOffMeshLink releases it; m_Traversals and
// m_OccupiedLinks are their shared state.
constexpr int kCollisionIterations = 4;

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length2 = SqrMagnitude(v);
    return length2 != 0.0f ? v * (1.0f / std::sqrt(length2)) : v;
}

// Equal priorities share, a less important agent yields fully.
float PriorityShare(uint8_t own, uint8_t other)
{
    // Called once from each side of a pair, the two shares add up to one: 0.5 and 0.5, or 1 and 0.
    return own == other ? 0.5f : (own < other ? 1.0f : 0.0f);
}

// Without the end flag on the last corner the path runs on past the corners, so the limit is
// returned. Otherwise this is the straight line to the end, not the way through the corners.
float DistanceToPathEndClamped(const AgentSlot& agent, float limit)
{
    if (agent.cornerCount > 0)
    {
        if ((agent.cornerFlags[agent.cornerCount - 1] & kCornerEnd) == 0)
            return limit;
        return std::min(Magnitude(agent.cornerPoints[agent.cornerCount - 1] - agent.position), limit);
    }
    return std::min(Magnitude(agent.corridor.target - agent.position), limit);
}

void Arrive(AgentSlot& agent)
{
    AgentCorridor& corridor = agent.corridor;
    corridor.position = corridor.target;
    if (corridor.pathLength > 0)
    {
        // Last() depends on pathLength, so it must be read before the length is cut to 1.
        corridor.path[0] = corridor.Last();
        corridor.pathLength = 1;
    }
    agent.position = corridor.position;
    agent.velocity = Vector3f();
    agent.desiredSpeed = 0.0f;
}

// Acts only near the path end. With a radius of 0.5 the reach is 1; at 0.5 from the end, a
// maxSpeed of 4 and a speed of 4, braking starts because 4 * 1 > 4 * 0.5. A deltaTime of 0.02 then
// gives 4 - 16 * 0.02 / 1 = 3.68, the constant deceleration that stops at the end.
void AutoBrake(AgentSlot& agent, float deltaTime)
{
    const float reach = 2.0f * agent.params.radius;
    float end = reach;
    if (agent.cornerCount == 0)
        end = std::min(Magnitude(agent.corridor.target - agent.position), reach);
    else if ((agent.cornerFlags[agent.cornerCount - 1] & kCornerEnd) != 0)
        end = std::min(Magnitude(agent.cornerPoints[agent.cornerCount - 1] - agent.position), reach);
    const float speed = Magnitude(agent.velocity);
    const float step = speed * deltaTime;
    // Arrives when this step would cover the remaining distance; the second test catches agents so
    // fast that one step exceeds the reach. An end of 0 is taken here too, which keeps the
    // division by end below from meeting zero.
    if ((step + 0.0001f > end && reach > end) || (step > reach && DistanceToPathEndClamped(agent, step) < step))
        Arrive(agent);
    else if (reach > end && speed * reach > agent.params.maxSpeed * end)
        agent.desiredSpeed = speed - speed * speed * deltaTime / (2.0f * end);
    else
        return;
    agent.boundary.Clear();
    // Makes IntegrateAgents follow desiredVelocity instead of newVelocity.
    agent.flags |= kAgentBraking;
}

// Averages the pushes from neighbours within 2.5 radii, each fading with the square of distance.
// With a radius of 0.5 the range is 1.25; at 0.625 the weight is (1 - 0.25) * 0.7 = 0.525, and an
// equal priority makes that the length of the push.
Vector3f Separation(const CrowdStageContext& context, const AgentSlot& agent, const Vector3f& position)
{
    const float range = 2.5f * agent.params.radius;
    Vector3f sum;
    float count = 0.0f;
    for (int32_t i = 0; i < agent.neighbourCount; ++i)
    {
        const CrowdHandle handle = agent.neighbours[i].handle;
        if (CrowdHandleKind(handle) != kCrowdHandleAgent)
            continue;
        const int32_t other = CrowdHandleIndex(handle);
        // Reads the positions from the start of the pass, because other job ranges may be changing
        // their agents meanwhile, as Arrive does.
        const Vector3f diff = position - context.previousPositions[other];
        const float d2 = SqrMagnitude(diff);
        // Nearly coincident agents give no usable direction; ResolveCollisions parts them.
        if (d2 < 1e-5f || d2 > range * range)
            continue;
        const float d = std::sqrt(d2);
        const float weight = (1.0f - (d / range) * (d / range)) * 0.7f;
        const float share =
            PriorityShare(agent.params.avoidancePriority, context.agents[other].params.avoidancePriority);
        sum += diff * (share * 2.0f * weight / d);
        count += 1.0f;
    }
    return count > 0.0001f ? sum * (1.0f / count) : Vector3f();
}
} // namespace

void ComputeDesiredVelocity(CrowdStageContext& context, const CrowdJobRange& range)
{
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        agent.flags &= uint8_t(~kAgentBraking);
        if (agent.state != kAgentStateWalking)
        {
            agent.desiredSpeed = 0.0f;
            agent.desiredVelocity = Vector3f();
            continue;
        }
        Vector3f direction;
        if (agent.cornerCount > 0)
            direction = NormalizedOrZero(agent.cornerPoints[0] - agent.position);
        else if (agent.corridor.pathLength > 0)
            direction = NormalizedOrZero(agent.corridor.target - agent.position);
        agent.desiredSpeed = (agent.flags & kAgentStopped) != 0 ? 0.0f : agent.params.maxSpeed;
        if (agent.params.stoppingDistance > agent.remainingDistance &&
            (agent.cornerCount > 0 || agent.corridor.pathLength > 1))
            agent.desiredSpeed = 0.0f;
        if ((agent.params.updateFlags & kCrowdUpdateAutoBraking) != 0)
            AutoBrake(agent, context.deltaTime);
        Vector3f desired = direction * agent.desiredSpeed;
        const Vector3f push = Separation(context, agent, agent.position);
        if (SqrMagnitude(push) > 0.0f)
        {
            desired += push;
            const float length2 = SqrMagnitude(desired);
            const float speed2 = agent.desiredSpeed * agent.desiredSpeed;
            // Scales by the ratio of the squares, so the result falls below desiredSpeed: a length
            // of 5 at speed 3 is multiplied by 9 / 25 and becomes 1.8. At speed 0 the push
            // vanishes entirely.
            if (length2 > speed2)
                desired *= speed2 / length2;
        }
        agent.desiredVelocity = desired;
    }
}

void IntegrateAgents(CrowdStageContext& context, const CrowdJobRange& range)
{
    const float dt = context.deltaTime;
    for (int32_t k = 0; k < range.count; ++k)
    {
        AgentSlot& agent = context.agents[range.agents[k]];
        // Holds the position before the move until ComputeActualVelocities runs. It is set ahead
        // of the link test because that function converts the value for agents on links too.
        agent.actualVelocity = agent.position;
        if (agent.state == kAgentStateOnLink)
            continue;
        // Uses the velocity from before this call's update. Arrive has zeroed it for an agent
        // placed on its target, which therefore stays there.
        agent.position += agent.velocity * dt;
        const float c = agent.params.maxAcceleration * dt;
        if ((agent.flags & kAgentBraking) != 0)
        {
            Vector3f u = agent.desiredVelocity;
            // While braking, the acceleration limit applies only to speeding up; a slower desired
            // velocity is taken at once.
            if (SqrMagnitude(agent.desiredVelocity) > SqrMagnitude(agent.velocity))
            {
                const Vector3f diff = agent.desiredVelocity - agent.velocity;
                if (SqrMagnitude(diff) > c * c)
                    u = agent.velocity + diff * (c / Magnitude(diff));
            }
            agent.desiredVelocity = agent.newVelocity = agent.velocity = u;
            continue;
        }
        const Vector3f diff = agent.newVelocity - agent.velocity;
        agent.velocity =
            SqrMagnitude(diff) <= c * c ? agent.newVelocity : agent.velocity + diff * (c / Magnitude(diff));
    }
}

void SnapAgentHeights(CrowdStageContext& context, const CrowdJobRange& range)
{
    if (context.heights == nullptr || context.heights->GetSurfaceCount() == 0)
        return;
    for (int32_t k = 0; k < range.count; ++k)
    {
        AgentSlot& agent = context.agents[range.agents[k]];
        // Agents on a link get their height from the interpolation in AnimateOffMeshLinks.
        if (agent.state != kAgentStateOnLink)
            context.heights->SampleHeight(agent.position);
    }
}

// Expects the old position in actualVelocity, so it runs once after each IntegrateAgents; a second
// run would take a velocity for a position. A zero deltaTime yields zero velocity.
void ComputeActualVelocities(CrowdStageContext& context, const CrowdJobRange& range)
{
    const float inverse = context.deltaTime > 0.0f ? 1.0f / context.deltaTime : 0.0f;
    for (int32_t k = 0; k < range.count; ++k)
    {
        AgentSlot& agent = context.agents[range.agents[k]];
        agent.actualVelocity = (agent.position - agent.actualVelocity) * inverse;
    }
}

// Each iteration first works out all displacements from unchanged positions and only then applies
// them, so the order of agents does not favour any of them. Neighbour lists stay fixed, while
// distances are measured anew each time.
void AgentCrowd::ResolveCollisions()
{
    for (int iteration = 0; iteration < kCollisionIterations; ++iteration)
    {
        for (int32_t slot : m_ActiveAgents)
        {
            AgentSlot& agent = m_Agents[size_t(slot)];
            // Cleared before the early exit, since the second loop also adds it for agents without
            // neighbours.
            agent.displacement = Vector3f();
            if (agent.state == kAgentStateOnLink || agent.neighbourCount == 0)
                continue;
            const NavMeshTile* tile =
                agent.corridor.mesh != nullptr ? agent.corridor.mesh->GetTileByRef(agent.corridor.First()) : nullptr;
            const Quaternionf toLocal =
                tile != nullptr && tile->hasTransform ? Conjugate(tile->rotation) : Quaternionf::Identity();
            float count = 0.0f;
            for (int32_t i = 0; i < agent.neighbourCount; ++i)
            {
                const CrowdHandle handle = agent.neighbours[i].handle;
                const int32_t other = CrowdHandleIndex(handle);
                if (CrowdHandleKind(handle) == kCrowdHandleAgent)
                {
                    const AgentSlot& neighbour = m_Agents[size_t(other)];
                    Vector3f diff = agent.position - neighbour.position;
                    const float reach = agent.params.radius + neighbour.params.radius;
                    const float d2 = SqrMagnitude(diff);
                    if (d2 > reach * reach)
                        continue;
                    const float d = std::sqrt(d2);
                    float factor;
                    if (d < 0.0001f)
                    {
                        // With no direction between the two, they part sideways to the desired
                        // velocity. Comparing slots gives each the opposite side, so agents that
                        // want the same way do not move together.
                        const Vector3f& dv = agent.desiredVelocity;
                        diff = other < slot ? Vector3f(-dv.z, 0.0f, dv.x) : Vector3f(dv.z, 0.0f, -dv.x);
                        factor = 0.01f;
                    }
                    else
                        factor = PriorityShare(agent.params.avoidancePriority, neighbour.params.avoidancePriority) *
                                 (reach - d) * 0.7f / d;
                    // With radii of 0.5 and a distance of 0.8, the overlap is 0.2 and equal
                    // priorities give 0.5 * 0.2 * 0.7 / 0.8 = 0.0875, a move of 0.07 each. Later
                    // iterations work on what remains.
                    agent.displacement += diff * factor;
                    count += 1.0f;
                    continue;
                }
                const CrowdObstacle& obstacle = m_Obstacles[size_t(other)];
                const Vector3f relative = RotateVectorByQuat(toLocal, obstacle.position - agent.position);
                const Vector3f ax = RotateVectorByQuat(toLocal, obstacle.axisX);
                const Vector3f ay = RotateVectorByQuat(toLocal, obstacle.axisY);
                const Vector3f az = RotateVectorByQuat(toLocal, obstacle.axisZ);
                float depth = 0.0f;
                if (obstacle.kind == kObstacleCapsule)
                    CapsuleOverlap(depth, relative, obstacle.size, ay, Vector3f(), agent.params.radius, 0.0f,
                                   agent.params.height);
                else
                {
                    Vector3f corners[8];
                    BoxCorners(corners, relative, obstacle.size, ax, ay, az);
                    BoxOverlap(depth, corners, Vector3f(), agent.params.radius, 0.0f, agent.params.height);
                }
                if (depth <= 0.0f)
                    continue;
                const float length = Magnitude(relative);
                const Vector3f n = length > 0.0001f ? relative * (-1.0f / length) : Vector3f(1.0f, 0.0f, 0.0f);
                agent.displacement += n * (depth * 0.7f);
                count += 1.0f;
            }
            // Averaging keeps an agent hemmed in by many neighbours from being thrown by the sum
            // of their pushes.
            if (count > 0.0001f)
                agent.displacement *= 1.0f / count;
        }
        for (int32_t slot : m_ActiveAgents)
        {
            AgentSlot& agent = m_Agents[size_t(slot)];
            if (agent.state != kAgentStateOnLink)
                agent.position += agent.displacement;
        }
    }
}

// Cuts the path so that the link comes first: A B L C becomes L C. If the link is not in the path
// nothing changes, but a failure after the cut leaves the path shortened and the position as it
// was, so the caller has to treat the corridor as invalid.
bool AgentCorridor::MoveOverOffMeshLink(PolygonRef link, const Vector3f& from, Vector3f& start, Vector3f& end)
{
    int32_t at = -1;
    for (int32_t i = 0; i < pathLength && at < 0; ++i)
        if (path[size_t(i)] == link)
            at = i;
    if (at < 0 || mesh == nullptr)
        return false;
    // Read before the shift below, which overwrites the entries in front of the link.
    const PolygonRef previous = at > 0 ? path[size_t(at - 1)] : 0;
    const PolygonRef next = at + 1 < pathLength ? path[size_t(at + 1)] : 0;
    for (int32_t i = at; i < pathLength; ++i)
        path[size_t(i - at)] = path[size_t(i)];
    pathLength -= at;
    const OffMeshLinkSlot* slot = mesh->GetOffMeshLink(link);
    if (slot == nullptr)
        return false;
    const uint32_t status = slot->width > 0.0f
                                ? mesh->GetOffMeshLinkEndPointsNear(previous, link, next, from, start, end)
                                : mesh->GetOffMeshLinkEndPoints(previous, link, start, end);
    if (NavStatusFailed(status))
        return false;
    position = end;
    return true;
}

void AgentCrowd::TriggerOffMeshLinks(float deltaTime)
{
    for (int32_t slot : m_ActiveAgents)
    {
        AgentSlot& agent = m_Agents[size_t(slot)];
        if (agent.state == kAgentStateOnLink)
            continue;
        bool entering = false;
        if (agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & kCornerOffMeshLink) != 0)
        {
            const float reach = 2.25f * agent.params.radius;
            const float d2 = SqrMagnitude(agent.cornerPoints[agent.cornerCount - 1] - agent.position);
            // Near enough is 2.25 radii, or any distance this step would cover, so a fast agent
            // does not run past the entry.
            entering = d2 < reach * reach || SqrMagnitude(agent.velocity) * deltaTime * deltaTime > d2;
        }
        // Decided anew each time, so an agent pushed away from the entry walks again. One that
        // waits for an occupied link keeps the entering state, for which ComputeDesiredVelocity
        // gives no speed.
        if (entering)
            agent.state = kAgentStateEnteringLink;
        else if (agent.state == kAgentStateEnteringLink)
            agent.state = kAgentStateWalking;
        if (agent.state != kAgentStateEnteringLink)
            continue;
        const PolygonRef link = agent.cornerPolygons[agent.cornerCount - 1];
        if (m_OccupiedLinks.count(link) != 0)
            continue; // waits at the entry: one agent crosses a link at a time
        OffMeshLinkTraversal& traversal = m_Traversals[size_t(slot)];
        Vector3f start, end;
        if (!agent.corridor.MoveOverOffMeshLink(link, agent.position, start, end))
        {
            agent.corridor.flags &= uint8_t(~kCorridorValid);
            continue;
        }
        traversal.entry = agent.position;
        traversal.start = agent.cornerPoints[agent.cornerCount - 1];
        traversal.end = end;
        traversal.link = link;
        traversal.progress = 0.0f;
        traversal.length = Magnitude(end - traversal.start);
        // Stays claimed until FinishOffMeshLink erases it; a crossing dropped in some other way
        // would block the link for everyone.
        m_OccupiedLinks.insert(link);
        agent.state = kAgentStateOnLink;
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

void AgentCrowd::AnimateOffMeshLinks(float deltaTime)
{
    for (int32_t slot : m_ActiveAgents)
    {
        AgentSlot& agent = m_Agents[size_t(slot)];
        OffMeshLinkTraversal& traversal = m_Traversals[size_t(slot)];
        // Without automatic traversal the agent stays put until CompleteOffMeshLink ends the
        // crossing.
        if (traversal.link == 0 || (agent.params.updateFlags & kCrowdUpdateAutoTraverseLinks) == 0 ||
            (agent.flags & kAgentStopped) != 0)
            continue;
        traversal.progress += 2.0f * agent.params.maxSpeed * deltaTime;
        // The first part of the progress brings the agent from where it stood to the link's start.
        // For a length of 4 and a radius of 0.5 it is min(0.6, 1.125) = 0.6; at progress 2.3 the
        // agent is then (2.3 - 0.6) / 3.4 = 0.5 of the way across.
        const float approach = std::min(0.15f * traversal.length, 2.25f * agent.params.radius);
        const auto along = [&]() {
            // The two are equal only for a link of zero length, where the division would fail.
            return traversal.length == approach ? 1.0f
                                                : (traversal.progress - approach) / (traversal.length - approach);
        };
        Vector3f direction;
        if (traversal.progress < approach)
        {
            const float u = approach != 0.0f ? traversal.progress / approach : 1.0f;
            agent.position = traversal.entry * (1.0f - u) + traversal.start * u;
            direction = NormalizedOrZero(traversal.start - traversal.entry);
        }
        else if (traversal.progress < traversal.length)
        {
            const float u = along();
            agent.position = traversal.start * (1.0f - u) + traversal.end * u;
            direction = NormalizedOrZero(traversal.end - traversal.start);
        }
        else
        {
            const Vector3f start = traversal.start, end = traversal.end;
            const float u = along();
            FinishOffMeshLink(slot, false);
            // Here u is 1 or more, so the point lies at or past the link's end, and the corridor,
            // already standing at that end, walks the excess along the mesh. Without a query the
            // agent just lands on the end.
            if (m_Query != nullptr)
                agent.corridor.MovePosition(start * (1.0f - u) + end * u, *m_Query, m_Filters[size_t(slot)]);
            agent.position = agent.corridor.position;
            direction = NormalizedOrZero(agent.position - end);
        }
        agent.velocity = agent.newVelocity = direction * agent.params.maxSpeed;
    }
}

void AgentCrowd::FinishOffMeshLink(int32_t slot, bool placeAtEnd)
{
    OffMeshLinkTraversal& traversal = m_Traversals[size_t(slot)];
    // Makes a repeated call harmless, and a call for an agent that is not crossing.
    if (traversal.link == 0)
        return;
    m_OccupiedLinks.erase(traversal.link);
    traversal.link = 0;
    AgentSlot& agent = m_Agents[size_t(slot)];
    agent.state = kAgentStateWalking;
    agent.remainingDistance = -1.0f;
    if (placeAtEnd)
        agent.position = traversal.end;
}

void AgentCrowd::CompleteOffMeshLink(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    // Placing the agent at the end matches the corridor, whose position MoveOverOffMeshLink set
    // there when the crossing began.
    if (index >= 0)
        FinishOffMeshLink(index, true);
}
