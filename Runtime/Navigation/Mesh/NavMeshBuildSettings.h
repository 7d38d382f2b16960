#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

struct AABB;

// The build record of one agent type: its size and abilities and the voxel
// and tile sizes of the build. The navigation mesh reads the agent type, the
// radius, the climb and the cell size from it. The stored form is these 13
// fields in order, each bool followed by alignment (52 bytes).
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

    static const char* GetTypeString() { return "NavMeshBuildSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(agentTypeID, "agentTypeID");
        transfer.Transfer(agentRadius, "agentRadius");
        transfer.Transfer(agentHeight, "agentHeight");
        transfer.Transfer(agentSlope, "agentSlope");
        transfer.Transfer(agentClimb, "agentClimb");
        transfer.Transfer(ledgeDropHeight, "ledgeDropHeight");
        transfer.Transfer(maxJumpAcrossDistance, "maxJumpAcrossDistance");
        transfer.Transfer(minRegionArea, "minRegionArea");
        transfer.Transfer(manualCellSize, "manualCellSize");
        transfer.Align();
        transfer.Transfer(cellSize, "cellSize");
        transfer.Transfer(manualTileSize, "manualTileSize");
        transfer.Align();
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(accuratePlacement, "accuratePlacement");
        transfer.Align();
    }
};

// Corrects a copy of the settings into range (the copy the builder builds
// with) and, when messages is given, appends advice in the order of the
// checks. Nothing fails: every value out of range is clamped.
void ValidateBuildSettings(NavMeshBuildSettings& corrected, std::vector<String>* messages,
                           const NavMeshBuildSettings& settings, const AABB& sceneBounds);
