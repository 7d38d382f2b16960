#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

struct IndexList;
struct QueryArena;
struct QueryContext;

// A cleared bit set of bitCount bits from the arena (16-byte header holding
// the word count) with the bit of every listed item below bitCount set; null
// when the arena has no room.
uint32_t* AllocBitSetFromList(QueryArena& arena, uint32_t bitCount, const IndexList* list);

// The walk over the cell-group graph from the group holding a sphere's
// centre, through the group portals the sphere reaches.
struct CellGroupWalk
{
    static constexpr uint32_t kStackLimit = 2048;

    QueryContext* context;
    const uint8_t* data;
    uint32_t* visited;
    uint32_t* stack;
    uint32_t groupCount;

    // False (status 2) when the arena cannot hold the stack and visited set.
    bool Init(QueryContext& queryContext);
    // Whether a group the camera saw is reachable; a walk that outgrows its
    // stack answers true (status 2), so nothing is culled for it.
    bool ReachesVisibleGroup(const uint32_t* visibleGroups, uint32_t startGroup, const Vec3& centre, float radius);
};

// The start state of a shadow caster job.
struct CasterIteration
{
    int32_t jobIndex;
    int32_t jobCount;
    int32_t rangeStart;
    int32_t rangeCount;
    int32_t cursor;
    float limit;

    void Init(int index, int count)
    {
        jobIndex = index, jobCount = count, rangeStart = 0, rangeCount = 1, cursor = -1, limit = 3.4028235e38f;
    }
};

struct QueryWorkspace;
// Keeps, in candidate order, the objects (centre x, y, z and radius) from
// whose cell group a group the camera saw can be reached.
int CullObjectsByCells(QueryWorkspace& workspace, IndexList& out, const float (*objects)[4], int objectCount,
                       const IndexList& visibleGroups, const IndexList* candidates);
