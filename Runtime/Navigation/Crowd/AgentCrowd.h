#pragma once

// A crowd of navigation agents over one TiledNavMesh: slots and 64-bit
// handles for agents and moving obstacles, one corridor per agent, path
// requests served one at a time within an iteration budget, and the
// per-frame update whose per-agent stages run as job ranges on the main job
// queue. It knows no engine objects.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Crowd/CrowdPaths.h"
#include "Runtime/Navigation/Crowd/NeighbourGrid.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"

class NavMeshHeightSampler;
struct CrowdStageContext;

// bits 0-3 kind, 4-35 slot index, 36-51 salt; 0 is no handle.
CrowdHandle MakeCrowdHandle(uint32_t kind, int32_t index, uint32_t salt);
inline uint32_t CrowdHandleKind(CrowdHandle handle)
{
    return uint32_t(handle & 0xF);
}
inline int32_t CrowdHandleIndex(CrowdHandle handle)
{
    return int32_t((handle >> 4) & 0xFFFFFFFFu);
}
constexpr uint32_t kCrowdHandleAgent = 1;
constexpr uint32_t kCrowdHandleObstacle = 2;

constexpr uint8_t kCrowdUpdateAvoidance = 0x1;
constexpr uint8_t kCrowdUpdateAutoTraverseLinks = 0x2;
constexpr uint8_t kCrowdUpdateAutoBraking = 0x4;
constexpr uint8_t kCrowdUpdateAutoRepath = 0x8;

struct AgentParameters
{
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float stoppingDistance = 0.0f;
    uint8_t avoidancePriority = 49;
    uint8_t updateFlags = 0;
    uint8_t obstacleAvoidanceType = 0;
};

struct AvoidanceSettings
{
    float velocityBias = 0.7f;
    float desiredVelocityWeight = 0.2f;
    float currentVelocityWeight = 0.1f;
    float impactTimeWeight = 2.0f;
    uint8_t adaptiveDivisions = 7;
    uint8_t adaptiveRings = 3;
    uint8_t adaptiveDepth = 3;
};
constexpr int kCrowdAvoidanceSettingsCount = 5;

constexpr int kCrowdMaxNeighbours = 8;
constexpr int kCrowdMaxWallSegments = 8;

struct CrowdWallSegment
{
    Vector3f start;
    Vector3f end;
    float distanceSquared;
};

// The walls near an agent, found around a centre.
struct NearbyWalls
{
    Vector3f centre{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    PolygonRef polygon = 0;
    float queryRadius = 0.0f;
    CrowdWallSegment segments[kCrowdMaxWallSegments];
    int32_t segmentCount = 0;

    void Clear() { *this = NearbyWalls(); }
};

struct CrowdNeighbour
{
    CrowdHandle handle;
    float timeToReach;
};

enum AgentTargetState : uint8_t
{
    kTargetNone = 0,
    kTargetRequesting = 1,
    kTargetWaitingForPath = 2,
};

enum AgentMotionState : uint8_t
{
    kAgentStateIdle = 0,
    kAgentStateWalking = 1,
    kAgentStateOnLink = 2,
    kAgentStateEnteringLink = 3,
};

constexpr uint8_t kAgentActive = 0x1;
constexpr uint8_t kAgentBraking = 0x2;
constexpr uint8_t kAgentRequestQueued = 0x4;
constexpr uint8_t kAgentStopped = 0x8;
constexpr uint8_t kAgentHasTarget = 0x10;
constexpr uint8_t kAgentReplan = 0x20;

struct AgentSlot
{
    AgentCorridor corridor;
    NearbyWalls boundary;
    AgentParameters params;
    CrowdNeighbour neighbours[kCrowdMaxNeighbours];
    int32_t neighbourCount = 0; // the next free slot while the slot is free
    PolygonRef cornerPolygons[kCrowdMaxCorners];
    Vector3f cornerPoints[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners];
    int32_t cornerCount = 0;
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f newVelocity;
    Vector3f actualVelocity;
    float remainingDistance = -1.0f;
    float topologyTimer = 0.0f;
    float desiredSpeed = 0.0f;
    Vector3f requestedTarget;
    Vector3f meshTarget;
    PolygonRef targetPolygon = 0;
    uint8_t targetState = kTargetNone;
    uint8_t state = kAgentStateIdle;
    uint8_t flags = 0;
    uint32_t salt = 1;
};

struct OffMeshLinkTraversal
{
    Vector3f entry;
    Vector3f start;
    Vector3f end;
    PolygonRef link = 0;
    float progress = 0.0f;
    float length = 0.0f;
};

enum CrowdObstacleKind : int32_t
{
    kObstacleFree = 0,
    kObstacleCapsule = 1,
    kObstacleBox = 2,
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f size;
    Vector3f boundsExtents;
    Vector3f axisX{1.0f, 0.0f, 0.0f};
    Vector3f axisY{0.0f, 1.0f, 0.0f};
    Vector3f axisZ{0.0f, 0.0f, 1.0f};
    int32_t kind = kObstacleFree;
    int32_t nextFree = 0;
    uint32_t salt = 1;
};

// The agents one job of a parallel pass works on: a run of the active list.
struct CrowdJobRange
{
    const int32_t* agents;
    int32_t count;
};
constexpr int kCrowdMaxJobs = 16;
constexpr int kCrowdJobQueryNodes = 500;

// Jobs for a pass over this many active agents: one per started ten
// agents, at most 4 per thread of the main queue and 16 in all.
int ComputeJobCount(int32_t activeAgents, int workerThreads);
// Ranges over the active list; earlier ranges are never longer than later ones.
void SplitJobRanges(const int32_t* activeList, int32_t activeCount, int jobCount, CrowdJobRange* ranges);

class AgentCrowd
{
public:
    AgentCrowd();
    ~AgentCrowd();
    AgentCrowd(const AgentCrowd&) = delete;
    AgentCrowd& operator=(const AgentCrowd&) = delete;

    bool Init(int32_t maxAgents);
    bool InitQueries(const TiledNavMesh* mesh, const NavMeshHeightSampler* heights, int32_t maxNodes);
    void Clear();
    bool SetAgentCapacity(int32_t capacity);
    bool SetObstacleCapacity(int32_t capacity);
    int32_t GetAgentCapacity() const { return m_AgentCapacity; }

    CrowdHandle AddAgent(const Vector3f& position, int32_t areaMask, int32_t agentTypeID,
                         const AgentParameters& params);
    void RemoveAgent(CrowdHandle handle);
    void UpdateAgentParams(CrowdHandle handle, const AgentParameters& params);
    void SetAgentFilter(CrowdHandle handle, int32_t areaMask, int32_t agentTypeID);
    void SetAgentAreaCosts(CrowdHandle handle, const float* costs, int32_t count);
    // Area indices outside 0..31 are refused and change nothing.
    void SetAgentAreaCost(CrowdHandle handle, int32_t area, float cost);
    void SetDefaultAreaCost(int32_t area, float cost);
    void SetAgentVelocity(CrowdHandle handle, const Vector3f& velocity);
    void SetAgentPosition(CrowdHandle handle, const Vector3f& position);
    bool MoveAgent(CrowdHandle handle, const Vector3f& position);
    bool RequestMoveTarget(CrowdHandle handle, const Vector3f& target);
    void ResetMoveTarget(CrowdHandle handle);
    void SetAgentPath(CrowdHandle handle, const Vector3f& start, const Vector3f& end, const PolygonRef* path,
                      int32_t count, bool partial);
    void SetAgentStopped(CrowdHandle handle, bool stopped);
    bool IsAgentStopped(CrowdHandle handle) const;
    void SetAgentLinkRef(CrowdHandle handle, PolygonRef link);
    // Ends a crossing, the agent placed at the link's end.
    void CompleteOffMeshLink(CrowdHandle handle);
    bool IsOffMeshLinkOccupied(PolygonRef link) const { return m_OccupiedLinks.count(link) != 0; }
    AgentSlot* GetAgent(CrowdHandle handle);
    const AgentSlot* GetAgent(CrowdHandle handle) const;
    OffMeshLinkTraversal* GetAgentLinkTraversal(CrowdHandle handle);
    AreaFilter* GetAgentFilter(CrowdHandle handle);
    const AreaFilter& GetDefaultFilter() const { return m_DefaultFilter; }
    Vector3f GetAgentDestination(CrowdHandle handle) const;
    Vector3f GetAgentSteeringTarget(CrowdHandle handle) const;
    Vector3f GetAgentUpVector(CrowdHandle handle) const;
    bool AgentHasPath(CrowdHandle handle) const;
    float GetAgentRemainingDistance(CrowdHandle handle) const;

    CrowdHandle AddObstacle();
    void RemoveObstacle(CrowdHandle handle);
    void SetObstacleMotion(CrowdHandle handle, const Vector3f& position, const Vector3f& velocity);
    void SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY,
                            const Vector3f& axisZ);
    void SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY,
                        const Vector3f& axisZ);
    const CrowdObstacle* GetObstacle(CrowdHandle handle) const;

    AvoidanceSettings* GetAvoidanceParams(int index);
    void SetAvoidanceParams(int index, const AvoidanceSettings& settings);

    void Update(float deltaTime);
    using RangeStage = void (*)(AgentCrowd& crowd, const CrowdJobRange& range, NavQuery& query);
    // The jobs of the last update's passes (0 when it stopped early).
    int GetLastJobCount() const { return m_LastJobCount; }
    const NeighbourGrid& GetGrid() const { return m_Grid; }

    float avoidancePredictionTime = 2.0f;
    int32_t pathfindingIterationsPerFrame = 100;

private:
    int32_t ResolveAgent(CrowdHandle handle) const;
    int32_t ResolveObstacle(CrowdHandle handle) const;
    bool FindAgentPolygon(int32_t slot, const Vector3f& point, PolygonRef& polygon, Vector3f& nearest,
                          NavQuery& query) const;
    bool RequestMoveTargetFor(int32_t slot, const Vector3f& point);
    void MarkPathStale(int32_t slot);
    void DropRequestOf(int32_t slot);
    void FreeRequestSlot();
    void FinishOffMeshLink(int32_t slot, bool placeAtEnd);
    void ResolveCollisions();
    void TriggerOffMeshLinks(float deltaTime);
    void AnimateOffMeshLinks(float deltaTime);
    // The positions and velocities neighbours read during a pass that also
    // changes them, kept from its start.
    void SnapshotKinematics();
    void ProcessPathRequests();
    void DeliverPath(int32_t slot, uint32_t status);
    // One parallel pass of a stage over the job ranges, waited for.
    void RunPass(RangeStage stage, const CrowdJobRange* ranges, int jobCount);
    CrowdStageContext StageContext();
    void OptimizePathTopologyOfOne(float deltaTime);
    bool SnapHeight(Vector3f& point) const;
    void ResetToIdle(int32_t slot);
    void SetObstacleShape(CrowdHandle handle, int32_t kind, const Vector3f& size, const Vector3f& axisX,
                          const Vector3f& axisY, const Vector3f& axisZ);
    void RecreateGrid();
    void ComputeGridCellSize();
    void InsertIntoGrid();

    int32_t m_AgentCapacity = 0;
    int32_t m_FirstFreeAgent = 0;
    int32_t m_ActiveAgentCount = 0;
    int32_t m_ObstacleCapacity = 0;
    int32_t m_FirstFreeObstacle = 0;
    int32_t m_ActiveObstacleCount = 0;
    AreaFilter m_DefaultFilter;
    // Slots own their corridor storage, so they move as whole objects.
    std::vector<AgentSlot> m_Agents;
    DynamicArray<OffMeshLinkTraversal> m_Traversals{kMemAI};
    DynamicArray<AreaFilter> m_Filters{kMemAI};
    DynamicArray<Vector3f> m_PreviousPositions{kMemAI};
    DynamicArray<Vector3f> m_PreviousVelocities{kMemAI};
    DynamicArray<PolygonRef> m_ScratchPath{kMemAI};
    DynamicArray<CrowdObstacle> m_Obstacles{kMemAI};
    DynamicArray<int32_t> m_RequestQueue{kMemAI};
    DynamicArray<int32_t> m_ActiveAgents{kMemAI};
    DynamicArray<int32_t> m_ActiveObstacles{kMemAI};
    PathRequestSlot m_RequestSlot;
    AvoidanceSettings m_Avoidance[kCrowdAvoidanceSettingsCount];
    NeighbourGrid m_Grid;
    std::set<PolygonRef> m_OccupiedLinks;
    uint32_t m_CurrentRequestID = 0;
    NavQuery* m_Query = nullptr;
    NavQuery* m_JobQueries[kCrowdMaxJobs] = {};
    const NavMeshHeightSampler* m_Heights = nullptr;
    int m_LastJobCount = 0;
    float m_StepDelta = 0.0f;
};
