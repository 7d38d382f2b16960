// The crowd's slots, handles and the operations its owner calls.
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Navigation/Data/NavMeshHeightSampler.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

namespace
{
constexpr uint32_t kSaltMask = 0xFFFFu;

// Runs from 1 to 0xFFFF and then back to 1. Leaving out 0 keeps the handle of a live agent from
// being 0, the value that AddAgent returns on failure.
uint32_t AdvanceCrowdSalt(uint32_t salt)
{
    const uint32_t next = (salt + 1) & kSaltMask;
    return next == 0 ? 1 : next;
}

// Takes a handle apart: bits 0..3 hold the kind, 4..35 the slot index and 36..51 the salt. The
// index must be checked against the capacity before saltOf uses it to read the slot. A handle
// whose slot was freed since fails on the salt, and -1 is returned.
int32_t Resolve(CrowdHandle handle, uint32_t kind, int32_t capacity, uint32_t (*saltOf)(const void*, int32_t),
                const void* owner)
{
    if ((handle & 0xF) != kind)
        return -1;
    const uint64_t index = (handle >> 4) & 0xFFFFFFFFu;
    if (index >= uint64_t(capacity))
        return -1;
    const uint32_t salt = uint32_t(handle >> 36) & kSaltMask;
    return salt == saltOf(owner, int32_t(index)) ? int32_t(index) : -1;
}

} // namespace

CrowdHandle MakeCrowdHandle(uint32_t kind, int32_t index, uint32_t salt)
{
    // The product wraps at 32 bits and loses the top four bits of the index, which the high word
    // picks up. Index 5 with salt 3 gives a low word of 80 + kind and a high word of 48; index
    // 0x10000000 gives a low word of just kind and adds 1 to the high word.
    const uint32_t low = uint32_t(index) * 16u + kind;
    const uint32_t high = salt * 16u + (uint32_t(index) >> 28);
    return (uint64_t(high) << 32) | low;
}

// One job per ten agents or part of ten, at least one, and at most four per thread, counting the
// calling thread. With 25 agents and 3 workers, 24 / 10 + 1 = 3 jobs are wanted and the cap is 16
// or kCrowdMaxJobs, whichever is less. No agents still gives one job.
int ComputeJobCount(int32_t activeAgents, int workerThreads)
{
    if (workerThreads < 1)
        return 1;
    const int cap = std::min(4 * (workerThreads + 1), kCrowdMaxJobs);
    const int wanted = (activeAgents - 1) / 10 + 1;
    return wanted < 1 ? 1 : std::min(wanted, cap);
}

// Dividing what is left by the jobs left spreads the remainder over the later ranges: 10 agents in
// 3 jobs give 3, 3 and 4. The ranges follow one another without gaps and point into activeList,
// which must stay in place while they are used.
void SplitJobRanges(const int32_t* activeList, int32_t activeCount, int jobCount, CrowdJobRange* ranges)
{
    int32_t remaining = activeCount, offset = 0;
    for (int i = 0; i < jobCount; ++i)
    {
        const int32_t count = remaining / (jobCount - i);
        ranges[i] = CrowdJobRange{activeList + offset, count};
        offset += count;
        remaining -= count;
    }
}

AgentCrowd::AgentCrowd() = default;

AgentCrowd::~AgentCrowd()
{
    Clear();
}

// Call this before InitQueries, because Clear deletes the queries. maxAgents must be at least 1:
// after Clear the capacity is 0, and SetAgentCapacity returns false for a size that is no growth.
// The avoidance settings are reset here because Clear leaves them alone.
bool AgentCrowd::Init(int32_t maxAgents)
{
    Clear();
    for (AvoidanceSettings& settings : m_Avoidance)
        settings = AvoidanceSettings();
    m_DefaultFilter = AreaFilter();
    if (!SetAgentCapacity(maxAgents) || !SetObstacleCapacity(maxAgents))
        return false;
    m_ScratchPath.Resize(32);
    return true;
}

// May be called again, as the old queries are deleted before new ones take their place. If the
// request slot can't be set up, the old queries are left untouched.
bool AgentCrowd::InitQueries(const TiledNavMesh* mesh, const NavMeshHeightSampler* heights, int32_t maxNodes)
{
    if (!m_RequestSlot.Init(32, maxNodes, mesh))
        return false;
    delete m_Query;
    m_Query = new NavQuery(mesh, std::min(maxNodes, 512));
    // A constructor can't return a failure, so success is read from whether the query holds the
    // mesh it was given.
    bool ok = m_Query->GetMesh() == mesh;
    for (NavQuery*& query : m_JobQueries)
    {
        delete query;
        query = new NavQuery(mesh, kCrowdJobQueryNodes);
        ok = ok && query->GetMesh() == mesh;
    }
    // Borrowed: Clear doesn't delete it, so the sampler must outlive its use by the crowd.
    m_Heights = heights;
    return ok;
}

// Used by Init and by the destructor. The query pointers are set to null after deletion, so that a
// second Clear does no harm and the methods that test m_Query see that there is no mesh to ask.
void AgentCrowd::Clear()
{
    m_DefaultFilter = AreaFilter();
    m_Agents.clear();
    m_Traversals.Clear();
    m_Filters.Clear();
    m_Obstacles.Clear();
    m_ActiveAgents.Clear();
    m_ActiveObstacles.Clear();
    m_AgentCapacity = m_ObstacleCapacity = 0;
    m_FirstFreeAgent = m_FirstFreeObstacle = 0;
    m_ActiveAgentCount = m_ActiveObstacleCount = 0;
    m_RequestQueue.Clear();
    m_OccupiedLinks.clear();
    m_CurrentRequestID = 0;
    delete m_Query;
    m_Query = nullptr;
    for (NavQuery*& query : m_JobQueries)
    {
        delete query;
        query = nullptr;
    }
}

// Grows the arrays that run parallel to m_Agents, where one slot number serves them all. Returns
// false when memory runs out and also when the capacity would not grow. The active list and the
// request queue get room for one entry per slot.
bool AgentCrowd::SetAgentCapacity(int32_t capacity)
{
    if (capacity <= m_AgentCapacity)
        return false;
    const int32_t old = m_AgentCapacity;
    if (!m_Traversals.Resize(size_t(capacity)) || !m_Filters.Resize(size_t(capacity)) ||
        !m_PreviousPositions.Resize(size_t(capacity)) || !m_PreviousVelocities.Resize(size_t(capacity)) ||
        !m_ActiveAgents.Reserve(size_t(capacity)) || !m_RequestQueue.Reserve(size_t(capacity)))
        return false;
    m_Agents.resize(size_t(capacity));
    // The new slots chain up to the capacity; a free list of the old slots
    // ended at the old capacity, which is now the first new slot.
    for (int32_t i = old; i < capacity; ++i)
    {
        m_Agents[size_t(i)].flags = 0;
        // In a free slot neighbourCount holds the number of the next free slot. Growing from 4 to
        // 8 links slots 4 to 7 to 5, 6, 7 and 8, and 8, the capacity itself, marks the end.
        m_Agents[size_t(i)].neighbourCount = i + 1;
        m_Agents[size_t(i)].salt = 1;
        m_Traversals[size_t(i)].link = 0;
    }
    if (m_FirstFreeAgent >= old)
        m_FirstFreeAgent = old;
    // Raised after the allocations above succeeded, so that a failure leaves the old capacity in
    // force, and before RecreateGrid, which reads it.
    m_AgentCapacity = capacity;
    RecreateGrid();
    return true;
}

// Must run after a change of either capacity, as the size depends on both: 64 agents and 64
// obstacles give 1024.
void AgentCrowd::RecreateGrid()
{
    m_Grid.Init((m_AgentCapacity + m_ObstacleCapacity) * 8);
}

// A capacity that is already large enough counts as success here, unlike in SetAgentCapacity. The
// new slots are chained as the agents' are, but through a nextFree field of their own.
bool AgentCrowd::SetObstacleCapacity(int32_t capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return true;
    const int32_t old = m_ObstacleCapacity;
    if (!m_Obstacles.Resize(size_t(capacity)) || !m_ActiveObstacles.Reserve(size_t(capacity)))
        return false;
    for (int32_t i = old; i < capacity; ++i)
    {
        m_Obstacles[size_t(i)] = CrowdObstacle();
        m_Obstacles[size_t(i)].nextFree = i + 1;
    }
    if (m_FirstFreeObstacle >= old)
        m_FirstFreeObstacle = old;
    m_ObstacleCapacity = capacity;
    RecreateGrid();
    return true;
}

int32_t AgentCrowd::ResolveAgent(CrowdHandle handle) const
{
    // The lambda captures nothing, so that it converts to the plain function pointer Resolve
    // takes; the crowd is passed along as owner instead.
    return Resolve(
        handle, kCrowdHandleAgent, m_AgentCapacity,
        [](const void* owner, int32_t i) { return static_cast<const AgentCrowd*>(owner)->m_Agents[size_t(i)].salt; },
        this);
}

int32_t AgentCrowd::ResolveObstacle(CrowdHandle handle) const
{
    return Resolve(
        handle, kCrowdHandleObstacle, m_ObstacleCapacity,
        [](const void* owner, int32_t i) { return static_cast<const AgentCrowd*>(owner)->m_Obstacles[size_t(i)].salt; },
        this);
}

// Returns false when there is no sampler or it has no surfaces, and the point then keeps the
// height it came with.
bool AgentCrowd::SnapHeight(Vector3f& point) const
{
    return m_Heights != nullptr && m_Heights->GetSurfaceCount() != 0 && m_Heights->SampleHeight(point);
}

bool AgentCrowd::FindAgentPolygon(int32_t slot, const Vector3f& point, PolygonRef& polygon, Vector3f& nearest,
                                  NavQuery& query) const
{
    // Cleared first, so that a search that writes nothing counts as not found.
    polygon = 0;
    query.FindNearestPolygon(point, CrowdSearchExtents(m_Agents[size_t(slot)].params.radius), m_Filters[size_t(slot)],
                             &polygon, &nearest);
    return polygon != 0;
}

// Returns 0 when there is no mesh or no polygon near enough that the filter accepts. The search
// runs before a slot is taken, so a failed call leaves the free list as it was.
CrowdHandle AgentCrowd::AddAgent(const Vector3f& position, int32_t areaMask, int32_t agentTypeID,
                                 const AgentParameters& params)
{
    if (m_Query == nullptr || m_Query->GetMesh() == nullptr)
        return 0;
    // The new agent starts with the default area costs, and later changes of the defaults reach it
    // through SetDefaultAreaCost.
    AreaFilter filter = m_DefaultFilter;
    filter.areaMask = uint32_t(areaMask);
    filter.agentTypeId = agentTypeID;
    PolygonRef polygon = 0;
    Vector3f nearest;
    m_Query->FindNearestPolygon(position, CrowdSearchExtents(params.radius), filter, &polygon, &nearest);
    if (polygon == 0)
        return 0;
    SnapHeight(nearest);
    // A full crowd doubles, from 0 to 1 or from 4 to 8. Growing can move the slots, so the
    // reference to the new one is taken afterwards.
    if (m_FirstFreeAgent >= m_AgentCapacity && !SetAgentCapacity(std::max(2 * m_AgentCapacity, 1)))
        return 0;
    const int32_t index = m_FirstFreeAgent;
    AgentSlot& agent = m_Agents[size_t(index)];
    // The link to the next free slot and the salt must both be read before the slot is overwritten
    // with a fresh AgentSlot, which would wipe them.
    m_FirstFreeAgent = agent.neighbourCount;
    const uint32_t salt = agent.salt;
    agent = AgentSlot();
    agent.salt = salt;
    agent.corridor.mesh = m_Query->GetMesh();
    agent.corridor.Grow(32);
    agent.corridor.flags = kCorridorValid;
    agent.corridor.stamp = agent.corridor.CurrentStamp();
    m_Filters[size_t(index)] = filter;
    m_Traversals[size_t(index)] = OffMeshLinkTraversal();
    // The path starts as the single polygon under the agent, so the mesh and the room for the path
    // have to be set before this.
    agent.corridor.Reset(polygon, nearest);
    agent.position = nearest;
    agent.requestedTarget = nearest;
    agent.flags = kAgentActive;
    agent.params = params;
    return MakeCrowdHandle(kCrowdHandleAgent, index, salt);
}

// A stale handle is ignored. The link is finished first, while the slot still holds the agent's
// data. The slot goes to the head of the free list, so the next AddAgent takes it again, and the
// new salt makes the old handle fail from then on.
void AgentCrowd::RemoveAgent(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return;
    FinishOffMeshLink(index, false);
    AgentSlot& agent = m_Agents[size_t(index)];
    agent.flags &= uint8_t(~kAgentActive);
    agent.corridor.pathLength = 0;
    agent.neighbourCount = m_FirstFreeAgent;
    m_FirstFreeAgent = index;
    if (agent.targetState != kTargetNone)
        DropRequestOf(index);
    agent.salt = AdvanceCrowdSalt(agent.salt);
}

void AgentCrowd::FreeRequestSlot()
{
    m_RequestSlot.Free();
    m_CurrentRequestID = 0;
}

// Takes the agent out of the queue. The crowd has one request slot, and it is freed just when this
// agent's own request is in it, so that another agent's search is not cut off. The target state is
// reset even if no entry was found.
void AgentCrowd::DropRequestOf(int32_t slot)
{
    AgentSlot& agent = m_Agents[size_t(slot)];
    for (size_t i = 0; i < m_RequestQueue.Size(); ++i)
        if (m_RequestQueue[i] == slot)
        {
            if (agent.targetState == kTargetWaitingForPath)
                FreeRequestSlot();
            m_RequestQueue.Erase(i);
            break;
        }
    agent.targetState = kTargetNone;
}

void AgentCrowd::UpdateAgentParams(CrowdHandle handle, const AgentParameters& params)
{
    if (AgentSlot* agent = GetAgent(handle))
        agent->params = params;
}

// Called when a filter change may make the agent's route wrong. An agent standing on one polygon
// with no corners has no route to renew, but a partial path counts even then, since new costs or
// areas may open the rest of the way.
void AgentCrowd::MarkPathStale(int32_t slot)
{
    AgentSlot& agent = m_Agents[size_t(slot)];
    if (agent.cornerCount > 0 || agent.corridor.pathLength > 1 || (agent.corridor.flags & kCorridorPartial) != 0)
        agent.corridor.stamp = 0;
    // The request slot is shared, so it is marked only if the search in it belongs to this agent:
    // the IDs agree, the agent heads the queue, and the search has neither succeeded nor failed
    // yet.
    if (agent.targetState == kTargetWaitingForPath && m_CurrentRequestID != 0 &&
        m_RequestSlot.GetRequestID() == m_CurrentRequestID && !m_RequestQueue.Empty() && m_RequestQueue[0] == slot &&
        !NavStatusSucceeded(m_RequestSlot.GetStatus()) && !NavStatusFailed(m_RequestSlot.GetStatus()))
        m_RequestSlot.MarkStale();
}

void AgentCrowd::ResetToIdle(int32_t slot)
{
    AgentSlot& agent = m_Agents[size_t(slot)];
    agent.corridor.flags &= uint8_t(~kCorridorValid);
    agent.state = kAgentStateIdle;
    // A negative distance means not known, which makes GetAgentRemainingDistance work it out when
    // asked.
    agent.remainingDistance = -1.0f;
}

// A changed mask keeps the agent type's surface, so marking the path is enough. A changed type
// makes the old path useless: the agent is placed afresh and goes idle.
void AgentCrowd::SetAgentFilter(CrowdHandle handle, int32_t areaMask, int32_t agentTypeID)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return;
    AreaFilter& filter = m_Filters[size_t(index)];
    if (filter.agentTypeId == agentTypeID)
    {
        if (filter.areaMask != uint32_t(areaMask))
        {
            filter.areaMask = uint32_t(areaMask);
            MarkPathStale(index);
        }
        return;
    }
    // A new type keeps the old mask until the next call with that type.
    filter.agentTypeId = agentTypeID;
    AgentSlot& agent = m_Agents[size_t(index)];
    PolygonRef polygon = 0;
    Vector3f point = agent.position;
    // The new type must already be in the filter, as the search reads it from there. Without a
    // query or a polygon nearby, the corridor is reset to polygon 0 at the agent's present
    // position.
    if (m_Query != nullptr)
        FindAgentPolygon(index, agent.position, polygon, point, *m_Query);
    agent.corridor.Reset(polygon, point);
    ResetToIdle(index);
}

// Costs past kNavMeshAreaCount are ignored, and with a shorter list the remaining areas keep the
// costs they had.
void AgentCrowd::SetAgentAreaCosts(CrowdHandle handle, const float* costs, int32_t count)
{
    if (AreaFilter* filter = GetAgentFilter(handle))
        for (int32_t i = 0; i < std::min(count, int32_t(kNavMeshAreaCount)); ++i)
            filter->costs[i] = costs[i];
}

void AgentCrowd::SetAgentAreaCost(CrowdHandle handle, int32_t area, float cost)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0 || area < 0 || area >= kNavMeshAreaCount)
        return;
    float& stored = m_Filters[size_t(index)].costs[area];
    // Setting the cost it already has must not cost the agent a new path search.
    if (stored != cost)
    {
        stored = cost;
        MarkPathStale(index);
    }
}

// Overwrites the cost in the active agents too, even one set for a single agent. Free slots are
// passed over, because AddAgent gives them the default filter when they are taken.
void AgentCrowd::SetDefaultAreaCost(int32_t area, float cost)
{
    if (area < 0 || area >= kNavMeshAreaCount)
        return;
    m_DefaultFilter.costs[area] = cost;
    for (int32_t i = 0; i < m_AgentCapacity; ++i)
        if ((m_Agents[size_t(i)].flags & kAgentActive) != 0 && m_Filters[size_t(i)].costs[area] != cost)
        {
            m_Filters[size_t(i)].costs[area] = cost;
            MarkPathStale(i);
        }
}

void AgentCrowd::SetAgentVelocity(CrowdHandle handle, const Vector3f& velocity)
{
    if (AgentSlot* agent = GetAgent(handle))
        agent->velocity = velocity;
}

// An agent that is not idle, or a crowd without queries, just gets the raw position. An idle one
// is moved over the mesh from where it was, and its path is cut down to the polygon it ends on, so
// the final position can differ from the one asked for.
void AgentCrowd::SetAgentPosition(CrowdHandle handle, const Vector3f& position)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return;
    AgentSlot& agent = m_Agents[size_t(index)];
    agent.position = position;
    agent.remainingDistance = -1.0f;
    if (agent.state != kAgentStateIdle || m_Query == nullptr)
        return;
    agent.corridor.MovePosition(position, *m_Query, m_Filters[size_t(index)]);
    agent.corridor.Reset(agent.corridor.First(), agent.corridor.position);
    agent.position = agent.corridor.position;
    // The corners belonged to the path that was just dropped.
    agent.cornerCount = 0;
}

// Unlike SetAgentPosition this keeps the path and follows the mesh in whatever state the agent is.
// The result tells whether a height was found, so false can also come back after the agent has
// moved.
bool AgentCrowd::MoveAgent(CrowdHandle handle, const Vector3f& position)
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0 || m_Query == nullptr)
        return false;
    AgentSlot& agent = m_Agents[size_t(index)];
    agent.corridor.MovePosition(position, *m_Query, m_Filters[size_t(index)]);
    agent.position = agent.corridor.position;
    agent.remainingDistance = -1.0f;
    return SnapHeight(agent.position);
}

void AgentCrowd::SetAgentStopped(CrowdHandle handle, bool stopped)
{
    if (AgentSlot* agent = GetAgent(handle))
        agent->flags = stopped ? uint8_t(agent->flags | kAgentStopped) : uint8_t(agent->flags & ~kAgentStopped);
}

bool AgentCrowd::IsAgentStopped(CrowdHandle handle) const
{
    const AgentSlot* agent = GetAgent(handle);
    return agent != nullptr && (agent->flags & kAgentStopped) != 0;
}

void AgentCrowd::SetAgentLinkRef(CrowdHandle handle, PolygonRef link)
{
    if (OffMeshLinkTraversal* traversal = GetAgentLinkTraversal(handle))
        traversal->link = link;
}

// The pointer leads into m_Agents and is good until the array grows, which an AddAgent call on a
// full crowd does.
AgentSlot* AgentCrowd::GetAgent(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    return index >= 0 ? &m_Agents[size_t(index)] : nullptr;
}

const AgentSlot* AgentCrowd::GetAgent(CrowdHandle handle) const
{
    const int32_t index = ResolveAgent(handle);
    return index >= 0 ? &m_Agents[size_t(index)] : nullptr;
}

OffMeshLinkTraversal* AgentCrowd::GetAgentLinkTraversal(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    return index >= 0 ? &m_Traversals[size_t(index)] : nullptr;
}

AreaFilter* AgentCrowd::GetAgentFilter(CrowdHandle handle)
{
    const int32_t index = ResolveAgent(handle);
    return index >= 0 ? &m_Filters[size_t(index)] : nullptr;
}

Vector3f AgentCrowd::GetAgentDestination(CrowdHandle handle) const
{
    const AgentSlot* agent = GetAgent(handle);
    if (agent == nullptr)
        return Vector3f();
    // While a request is queued, the corridor still ends at the old target, so the requested one
    // is returned.
    return (agent->flags & kAgentRequestQueued) != 0 ? agent->meshTarget : agent->corridor.target;
}

Vector3f AgentCrowd::GetAgentSteeringTarget(CrowdHandle handle) const
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return Vector3f();
    const AgentSlot& agent = m_Agents[size_t(index)];
    // On a link the corners don't apply, so the agent heads for the link's end. Otherwise it is
    // the next corner, or the path's target when no corners are known.
    if (agent.state == kAgentStateOnLink)
        return m_Traversals[size_t(index)].end;
    return agent.cornerCount > 0 ? agent.cornerPoints[0] : agent.corridor.target;
}

// Asks the link the agent is on, or else the first polygon of its path. World up is the answer for
// a bad handle, a missing query, an empty path or a failed lookup.
Vector3f AgentCrowd::GetAgentUpVector(CrowdHandle handle) const
{
    const int32_t index = ResolveAgent(handle);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    if (index < 0 || m_Query == nullptr)
        return up;
    const PolygonRef link = m_Traversals[size_t(index)].link;
    const PolygonRef ref = link != 0 ? link : m_Agents[size_t(index)].corridor.First();
    Vector3f result;
    return ref != 0 && !NavStatusFailed(m_Query->GetUpAxis(ref, result)) ? result : up;
}

// A path of one polygon without corners is just the place where the agent stands and doesn't count
// as a path.
bool AgentCrowd::AgentHasPath(CrowdHandle handle) const
{
    const int32_t index = ResolveAgent(handle);
    if (index < 0)
        return false;
    const AgentSlot& agent = m_Agents[size_t(index)];
    return agent.cornerCount > 0 || agent.corridor.pathLength > 1 || m_Traversals[size_t(index)].link != 0;
}

float AgentCrowd::GetAgentRemainingDistance(CrowdHandle handle) const
{
    const AgentSlot* agent = GetAgent(handle);
    if (agent == nullptr)
        return 0.0f;
    // A stored distance wins, even while the agent is on a link.
    if (agent->remainingDistance >= 0.0f)
        return agent->remainingDistance;
    if (agent->state == kAgentStateOnLink || m_Query == nullptr)
        return std::numeric_limits<float>::infinity();
    // Worked out on the spot for an unknown distance and not stored, as the method is const, so
    // repeated calls repeat the corner search.
    Vector3f points[kCrowdMaxCorners];
    uint8_t flags[kCrowdMaxCorners];
    PolygonRef polygons[kCrowdMaxCorners];
    int32_t count = 0;
    agent->corridor.FindCorners(points, flags, polygons, count, kCrowdMaxCorners, *m_Query);
    return ComputePathLengthToEnd(agent->position, agent->corridor, points, flags, count);
}

// Takes a slot as AddAgent does, saving the link and the salt before the reset. The kind is set to
// capsule at once, because kObstacleFree marks a slot that is not in use; position and shape keep
// their defaults until they are set.
CrowdHandle AgentCrowd::AddObstacle()
{
    if (m_FirstFreeObstacle >= m_ObstacleCapacity && !SetObstacleCapacity(std::max(2 * m_ObstacleCapacity, 1)))
        return 0;
    const int32_t index = m_FirstFreeObstacle;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    m_FirstFreeObstacle = obstacle.nextFree;
    const uint32_t salt = obstacle.salt;
    obstacle = CrowdObstacle();
    obstacle.salt = salt;
    obstacle.kind = kObstacleCapsule;
    return MakeCrowdHandle(kCrowdHandleObstacle, index, salt);
}

// The salt moves on so that old handles fail, and the slot is the next one AddObstacle gives out.
void AgentCrowd::RemoveObstacle(CrowdHandle handle)
{
    const int32_t index = ResolveObstacle(handle);
    if (index < 0)
        return;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    obstacle.salt = AdvanceCrowdSalt(obstacle.salt);
    obstacle.kind = kObstacleFree;
    obstacle.nextFree = m_FirstFreeObstacle;
    m_FirstFreeObstacle = index;
}

void AgentCrowd::SetObstacleMotion(CrowdHandle handle, const Vector3f& position, const Vector3f& velocity)
{
    const int32_t index = ResolveObstacle(handle);
    if (index < 0)
        return;
    m_Obstacles[size_t(index)].position = position;
    m_Obstacles[size_t(index)].velocity = velocity;
}

void AgentCrowd::SetObstacleShape(CrowdHandle handle, int32_t kind, const Vector3f& size, const Vector3f& axisX,
                                  const Vector3f& axisY, const Vector3f& axisZ)
{
    const int32_t index = ResolveObstacle(handle);
    if (index < 0)
        return;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    obstacle.kind = kind;
    obstacle.size = size;
    obstacle.axisX = axisX;
    obstacle.axisY = axisY;
    obstacle.axisZ = axisZ;
    // The bounds depend on the kind, size and axes together, so they are worked out again whenever
    // a shape is set. The position is left out of them, which lets SetObstacleMotion move the
    // obstacle without touching them.
    obstacle.boundsExtents = kind == kObstacleCapsule ? CapsuleBoundsExtents(size, axisX, axisY, axisZ)
                                                      : BoxBoundsExtents(size, axisX, axisY, axisZ);
}

void AgentCrowd::SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX,
                                    const Vector3f& axisY, const Vector3f& axisZ)
{
    SetObstacleShape(handle, kObstacleCapsule, size, axisX, axisY, axisZ);
}

void AgentCrowd::SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY,
                                const Vector3f& axisZ)
{
    SetObstacleShape(handle, kObstacleBox, size, axisX, axisY, axisZ);
}

const CrowdObstacle* AgentCrowd::GetObstacle(CrowdHandle handle) const
{
    const int32_t index = ResolveObstacle(handle);
    return index >= 0 ? &m_Obstacles[size_t(index)] : nullptr;
}

// Null for an index out of range, which is how SetAvoidanceParams comes to ignore one.
AvoidanceSettings* AgentCrowd::GetAvoidanceParams(int index)
{
    return index >= 0 && index < kCrowdAvoidanceSettingsCount ? &m_Avoidance[index] : nullptr;
}

void AgentCrowd::SetAvoidanceParams(int index, const AvoidanceSettings& settings)
{
    if (AvoidanceSettings* stored = GetAvoidanceParams(index))
        *stored = settings;
}
