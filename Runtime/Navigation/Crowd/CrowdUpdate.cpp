// The crowd's per-frame step: its stages in fixed order, the per-agent ones
// as parallel job groups over ranges of the active list.
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/CrowdStages.h"

namespace
{
// Advances the crowd by one step, switching between parallel passes and serial work on the calling
// thread. Update rebuilds the active lists and splits the agents into ranges once, for all passes
// to reuse. RunPass returns only when its jobs have finished, so a serial step sees the complete
// result of the pass before it. Stages reach the crowd's arrays through the context StageContext
// builds inside each job.
struct PassData
{
    AgentCrowd* crowd;
    AgentCrowd::RangeStage stage;
    const CrowdJobRange* ranges;
    NavQuery* const* queries;
};

void RunRange(void* userData, unsigned index)
{
    // One index picks both the range and the query, so no two jobs of a pass get the same query
    // entry.
    PassData& pass = *static_cast<PassData*>(userData);
    pass.stage(*pass.crowd, pass.ranges[index], *pass.queries[index]);
}
} // namespace

void AgentCrowd::RunPass(RangeStage stage, const CrowdJobRange* ranges, int jobCount)
{
    PassData pass{this, stage, ranges, m_JobQueries};
    // The jobs hold the address of pass, a local, so the wait must come before the return.
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunRange, &pass, jobCount, nullptr);
    WaitForJobGroup(fence);
}

void AgentCrowd::Update(float deltaTime)
{
    // Reset ahead of the early return, so an update without active agents reports zero jobs.
    m_LastJobCount = 0;
    m_ActiveAgents.Clear();
    m_OccupiedLinks.clear();
    for (int32_t i = 0; i < m_AgentCapacity; ++i)
        if ((m_Agents[size_t(i)].flags & kAgentActive) != 0)
        {
            m_ActiveAgents.PushBack(i);
            if (m_Traversals[size_t(i)].link != 0)
                m_OccupiedLinks.insert(m_Traversals[size_t(i)].link);
        }
    m_ActiveAgentCount = int32_t(m_ActiveAgents.Size());
    if (m_ActiveAgents.Empty() || m_Query == nullptr || m_JobQueries[0] == nullptr)
        return;
    m_ActiveObstacles.Clear();
    for (int32_t i = 0; i < m_ObstacleCapacity; ++i)
        if (m_Obstacles[size_t(i)].kind != kObstacleFree)
            m_ActiveObstacles.PushBack(i);
    m_ActiveObstacleCount = int32_t(m_ActiveObstacles.Size());

    // For example, 25 agents and one worker give three jobs, with ranges of 8, 8 and 9 agents.
    const int jobCount = ComputeJobCount(m_ActiveAgentCount, GetJobWorkerCount());
    CrowdJobRange ranges[kCrowdMaxJobs];
    SplitJobRanges(m_ActiveAgents.Data(), m_ActiveAgentCount, jobCount, ranges);
    m_LastJobCount = jobCount;
    // Must be set before the first pass, because StageContext reads it in each job.
    m_StepDelta = deltaTime;

    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery& query)
        {
            // Both stages run back to back on one range, so the second can't rely on other ranges
            // having finished the first.
            CrowdStageContext context = crowd.StageContext();
            CheckPathValidity(context, range, query);
            CheckAutoRepath(context, range);
        },
        ranges, jobCount);

    // Replan flags become requests here, while no job of the pass is running and before path
    // requests are processed. Clearing the bit keeps the next update from repeating the request.
    for (int32_t slot : m_ActiveAgents)
        if ((m_Agents[size_t(slot)].flags & kAgentReplan) != 0)
        {
            RequestMoveTargetFor(slot, m_Agents[size_t(slot)].requestedTarget);
            m_Agents[size_t(slot)].flags &= uint8_t(~kAgentReplan);
        }
    ProcessPathRequests();
    OptimizePathTopologyOfOne(deltaTime);
    ComputeGridCellSize();
    InsertIntoGrid();

    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery& query)
        {
            CrowdStageContext context = crowd.StageContext();
            UpdateNeighboursAndBoundary(context, range, query);
        },
        ranges, jobCount);

    // Gives the next pass a copy of positions and velocities that stays fixed while its jobs write
    // to the agent slots.
    SnapshotKinematics();
    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery& query)
        {
            CrowdStageContext context = crowd.StageContext();
            UpdateCornersAndVisibility(context, range, query);
            ComputeDesiredVelocity(context, range);
        },
        ranges, jobCount);

    // Copied again, so the avoidance pass starts from the state the previous pass left.
    SnapshotKinematics();
    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery&)
        {
            CrowdStageContext context = crowd.StageContext();
            ComputeAvoidanceVelocity(context, range);
            IntegrateAgents(context, range);
        },
        ranges, jobCount);

    // Runs serially once every range has been integrated, and before corridors follow the agents.
    ResolveCollisions();

    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery& query)
        {
            CrowdStageContext context = crowd.StageContext();
            MoveCorridorsAndCorners(context, range, query);
            SnapAgentHeights(context, range);
        },
        ranges, jobCount);

    TriggerOffMeshLinks(deltaTime);
    AnimateOffMeshLinks(deltaTime);

    RunPass(
        [](AgentCrowd& crowd, const CrowdJobRange& range, NavQuery&)
        {
            CrowdStageContext context = crowd.StageContext();
            ComputeActualVelocities(context, range);
        },
        ranges, jobCount);
}

void AgentCrowd::SnapshotKinematics()
{
    for (int32_t slot : m_ActiveAgents)
    {
        m_PreviousPositions[size_t(slot)] = m_Agents[size_t(slot)].position;
        m_PreviousVelocities[size_t(slot)] = m_Agents[size_t(slot)].velocity;
    }
}

CrowdStageContext AgentCrowd::StageContext()
{
    // Values match the context's fields by position, so both orders must change together.
    return CrowdStageContext{m_Agents.data(),
                             m_Filters.Data(),
                             m_Traversals.Data(),
                             m_StepDelta,
                             m_Obstacles.Data(),
                             &m_Grid,
                             avoidancePredictionTime,
                             m_PreviousPositions.Data(),
                             m_PreviousVelocities.Data(),
                             m_Heights,
                             m_Avoidance};
}
