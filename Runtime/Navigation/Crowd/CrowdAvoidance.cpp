// Each agent's new velocity: its neighbours, obstacles and walls handed to
// the sampler, as they stood before this pass's integration.
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/AvoidanceSampler.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"

namespace
{
// Falls back to identity when the corridor has no mesh, the first polygon has no tile or the tile
// has no transform, so agents on untransformed tiles compare as equal in SameRotation.
Quaternionf TileRotation(const AgentSlot& agent)
{
    const NavMeshTile* tile =
        agent.corridor.mesh != nullptr ? agent.corridor.mesh->GetTileByRef(agent.corridor.First()) : nullptr;
    return tile != nullptr && tile->hasTransform ? tile->rotation : Quaternionf::Identity();
}

// A quaternion and its negation turn a vector the same way, so the sum is tested as well as the
// difference. For (0, 0, 0, 1) and (0, 0, 0, -1), same is 4 but opposite is 0, and the rotations
// match.
bool SameRotation(const Quaternionf& a, const Quaternionf& b)
{
    float same = 0.0f, opposite = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        same += (a[i] - b[i]) * (a[i] - b[i]);
        opposite += (a[i] + b[i]) * (a[i] + b[i]);
    }
    return same <= 1e-10f || opposite <= 1e-10f;
}

// Matches the whole handle, so the caller must build it from the same kind, slot and salt that
// InsertIntoGrid used.
bool Lists(const AgentSlot& agent, CrowdHandle handle)
{
    for (int32_t i = 0; i < agent.neighbourCount; ++i)
        if (agent.neighbours[i].handle == handle)
            return true;
    return false;
}

void AddNeighbourAgent(AvoidanceSampler& sampler, const CrowdStageContext& context, int32_t slot, int32_t other,
                       const Quaternionf& rotation)
{
    const AgentSlot& agent = context.agents[slot];
    const AgentSlot& neighbour = context.agents[other];
    const uint8_t own = agent.params.avoidancePriority, theirs = neighbour.params.avoidancePriority;
    // Two agents of equal priority that list each other take half the avoidance each. Against a
    // higher number this agent takes all of it, since CollectNeighbourObstacles makes the other
    // agent skip lower numbers.
    float weight = own == theirs ? 0.5f : (own < theirs ? 1.0f : 0.0f);
    // A neighbour that does not list this agent will not steer round it, for instance because its
    // 8 entries are taken or it does not avoid at all, so this agent carries the full weight.
    if (!Lists(neighbour, MakeCrowdHandle(kCrowdHandleAgent, slot, agent.salt)))
        weight = 1.0f;
    const Vector3f& position = context.previousPositions[other];
    const Vector3f& velocity = context.previousVelocities[other];
    const Quaternionf theirRotation = TileRotation(neighbour);
    if (SameRotation(rotation, theirRotation))
    {
        const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
        const float h = Dot(position - context.previousPositions[slot], up);
        // Keeps the neighbour only if the two height spans touch along the shared up axis, h being
        // the offset between the bases. With an own height of 2 and a neighbour height of 1, h may
        // run from -1 to 2.
        if (-neighbour.params.height <= h && h <= agent.params.height)
            sampler.AddCircle(position, neighbour.params.radius, weight, velocity);
        return;
    }
    // With differently turned tiles the neighbour is not upright in this agent's frame, so it goes
    // in as a capsule along its own up axis, its centre raised half a height from the base.
    const Vector3f up = RotateVectorByQuat(theirRotation, Vector3f(0.0f, 1.0f, 0.0f));
    sampler.AddCapsuleObstacle(
        position + up * (neighbour.params.height * 0.5f),
        Vector3f(neighbour.params.radius, neighbour.params.height * 0.5f, neighbour.params.radius), up, velocity);
}
} // namespace

void ComputeAvoidanceVelocity(CrowdStageContext& context, const CrowdJobRange& range)
{
    // One sampler serves the whole range, so Begin must run for each agent before its shapes are
    // added.
    AvoidanceSampler sampler;
    for (int32_t k = 0; k < range.count; ++k)
    {
        const int32_t slot = range.agents[k];
        AgentSlot& agent = context.agents[slot];
        if (agent.state == kAgentStateOnLink)
            continue;
        if ((agent.params.updateFlags & kCrowdUpdateAvoidance) == 0)
        {
            agent.newVelocity = agent.desiredVelocity;
            continue;
        }
        const Quaternionf rotation = TileRotation(agent);
        sampler.Begin(context.previousPositions[slot], rotation, agent.params.radius, agent.params.height);
        for (int32_t i = 0; i < agent.neighbourCount; ++i)
        {
            const CrowdHandle handle = agent.neighbours[i].handle;
            const int32_t other = CrowdHandleIndex(handle);
            if (CrowdHandleKind(handle) == kCrowdHandleAgent)
                AddNeighbourAgent(sampler, context, slot, other, rotation);
            else if (context.obstacles[other].kind == kObstacleCapsule)
                sampler.AddCapsuleObstacle(context.obstacles[other].position, context.obstacles[other].size,
                                           context.obstacles[other].axisY, context.obstacles[other].velocity);
            else if (context.obstacles[other].kind == kObstacleBox)
            {
                const CrowdObstacle& box = context.obstacles[other];
                sampler.AddBoxObstacle(box.position, box.size, box.axisX, box.axisY, box.axisZ, box.velocity);
            }
        }
        for (int32_t i = 0; i < agent.boundary.segmentCount; ++i)
            sampler.AddWallSegment(agent.boundary.segments[i].start, agent.boundary.segments[i].end);
        // An out-of-range type falls back to settings entry 0 rather than reading past the array.
        const int type =
            agent.params.obstacleAvoidanceType < kCrowdAvoidanceSettingsCount ? agent.params.obstacleAvoidanceType : 0;
        sampler.SampleVelocity(agent.newVelocity, context.previousVelocities[slot], agent.desiredVelocity,
                               agent.desiredSpeed, context.predictionTime, context.avoidance[type]);
    }
}
