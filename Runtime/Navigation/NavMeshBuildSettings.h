#pragma once

#include <cstdint>

// The build record of one agent type: its size and abilities and the voxel
// and tile sizes of the build. The navigation mesh reads the agent type, the
// radius, the climb and the cell size from it.
struct NavMeshBuildSettings
{
    int32_t agentTypeID = 0;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentSlope = 45.0f;
    float agentClimb = 0.4f;
    float ledgeDropHeight = 0.0f;
    float maxJumpAcrossDistance = 0.0f;
    float minRegionArea = 2.0f;
    bool manualCellSize = false;
    float cellSize = 1.0f / 6.0f;
    bool manualTileSize = false;
    int32_t tileSize = 256;
    bool accuratePlacement = false;
};
