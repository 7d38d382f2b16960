#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

struct QueryCamera;
struct QueryWorkspace;
struct VisibilityResult;

// The flag word of a query; the caller always adds kQueryNearPlaneStart.
enum QueryFlags : uint32_t
{
    kQueryNearPlaneStart = 0x2,
    kQueryRaycast = 0x4,
    kQueryNoStaticCulling = 0x8,
    kQueryDrawStartCells = 0x10,
    kQueryDrawPortals = 0x20,
    kQueryDrawRaysAndDepthGrid = 0x40,
    kQueryDrawFrustum = 0x200,
    kQueryReportStats = 0x400,
};

// An optional adjustment of a query: the level-of-detail position, a
// distance scale (0 or less: 1) and the smallest screen area an object needs.
struct QueryOverride
{
    Vec3 position;
    float scale;
    uint8_t usePosition;
    uint32_t value;
};

// The query statuses.
enum QueryStatusCode : int
{
    kQueryDone = 0,
    kQueryExhausted = 2,
    kQueryInvalid = 3,
    kQueryOutside = 5,
    kQueryNoData = 6,
    kQueryMissingTile = 7,
};

// One camera job's visibility over the bound data: visible static objects,
// cell groups, the depth grid and the frustum, written into the result.
int RunCameraQuery(QueryWorkspace& workspace, uint32_t flags, VisibilityResult& result, QueryCamera& camera,
                   float boxPadding, float lodDistance, const QueryOverride* override, int jobIndex, int jobCount,
                   int jobColumns);
