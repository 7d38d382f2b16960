#pragma once

// The per-agent stages of the crowd's update, run over job ranges: each
// range writes only its own agents and uses only its own query.
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/NeighbourGrid.h"

struct CrowdStageContext
{
    AgentSlot* agents;
    AreaFilter* filters;
    OffMeshLinkTraversal* traversals;
    float deltaTime;
    const CrowdObstacle* obstacles;
    const NeighbourGrid* grid;
    float predictionTime;
    // By slot, as they were when the pass began.
    const Vector3f* previousPositions;
    const Vector3f* previousVelocities;
    const NavMeshHeightSampler* heights;
    const AvoidanceSettings* avoidance;
};

// The box searched around an agent or its target.
Vector3f CrowdSearchExtents(float radius);

void CheckPathValidity(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query);
void CheckAutoRepath(CrowdStageContext& context, const CrowdJobRange& range);
void UpdateCornersAndVisibility(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query);
void UpdateNeighboursAndBoundary(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query);
void ComputeDesiredVelocity(CrowdStageContext& context, const CrowdJobRange& range);
void ComputeAvoidanceVelocity(CrowdStageContext& context, const CrowdJobRange& range);
void IntegrateAgents(CrowdStageContext& context, const CrowdJobRange& range);
void SnapAgentHeights(CrowdStageContext& context, const CrowdJobRange& range);
void ComputeActualVelocities(CrowdStageContext& context, const CrowdJobRange& range);
void MoveCorridorsAndCorners(CrowdStageContext& context, const CrowdJobRange& range, NavQuery& query);
