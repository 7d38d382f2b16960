#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"

// The ray-cast mode of a camera query: one ray per raster cell walks the
// cells it passes through from the camera's cell, makes visible the objects
// its beam touches and reports how far along it space is known to be open.

struct OutputBinding;
struct QueryContext;
struct QueryFrustum;
struct QueryOverride;

// A pending cell of the current ray: its tile number, its cell in that tile
// and its bit in the visited-cell set (global cell numbering).
struct RayStackEntry
{
    float unused;
    int32_t tile;
    int32_t cell;
    int32_t bit;
};

// The bound tile and entered cell of the walk.
struct RayCellView
{
    int32_t tileNumber; // -1: none bound
    TileView tile;
    const uint8_t* cells;
    uint32_t cellCount;
    Vec3 tileMin, tileMax;
    Vec3 quantScale; // (max - min) / 65535 per axis
    int32_t cameraQ[3];
    float margin;
    const uint8_t* cell;
    const uint8_t* portals; // the cell's first portal record
    uint32_t portalCount;

    void Init();
};

constexpr int kRayStackSize = 256;

struct RaycastContext
{
    QueryContext* context;
    Vec3 cameraPosition;
    const QueryFrustum* frustum;
    uint8_t* mark; // the arena position at construction
    OutputBinding* output;
    const uint8_t* data;

    float inverseClip[16];
    Vec3 stepA, stepB; // half a raster cell's diagonals at the unprojection depth
    Vec3 growth;       // the beam's half-width per axis at parameter 1
    uint32_t* visitedCells;
    uint32_t visitedWords;
    float distanceScale;
    float minScreenArea;
    float unprojectDepth;

    // The current ray.
    Vec3 direction, reciprocal;
    float inverseLengthSq;
    float farthest;

    RayCellView view;
    RayStackEntry stack[kRayStackSize];
    uint32_t stackCount;

    CompactTree tileTree;
    const uint8_t* tileFirstCells;
    uint32_t tileTotal;
    const uint8_t* objectBounds;
    const uint8_t* objectDistances;

    // Built in the context's arena; null when it does not fit.
    static RaycastContext* Create(QueryContext& context, const Vec3& cameraPosition, const QueryOverride* override,
                                  const QueryFrustum& frustum, OutputBinding& output);
    // Gives the context's storage back to the arena.
    void Release();

    void SetRay(const Vec3& farEnd);
    // Pushes a cell of tile number `tile` onto the ray's stack; false when
    // the stack is full or the tile is unknown.
    bool Push(int32_t tile, int32_t cell);
    void CastRay();
    void BindTile(int32_t tileNumber);
    bool EnterCell(const RayStackEntry& entry);
    bool BeamTest(const Vec3& boxMin, const Vec3& boxMax, float& inOutNear, float& outFar) const;

private:
    void VisitObjects();
    void FollowPortals();
};

// The ray grid of one job: the depth at which each ray of the job's raster
// cells stops, written into the bound depth grid (a query status).
int CastDepthRays(RaycastContext& rays, OutputBinding& output);
