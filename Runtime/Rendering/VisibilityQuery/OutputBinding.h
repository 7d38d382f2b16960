#pragma once

#include <cstdint>

struct DepthGrid;
struct IndexList;
struct QueryContext;
struct QueryFrustum;
struct VisibilityBuffer;
struct VisibilityResult;

// A float output array of a query.
struct FloatOutput
{
    float* values;
    uint32_t capacity;
    uint32_t count;
};

// What a camera query job writes through, made from the caller's result:
// the visited and cell-group sets (from the arena), the cleared lists, the
// output buffer marked valid with the job's frustum, and the input grid.
struct OutputBinding
{
    QueryContext* context;
    IndexList* objects;
    IndexList* cellGroups;
    uint32_t* visited;    // one bit per static object: decided
    uint32_t* objectBits; // the caller's
    uint32_t* cellGroupSet;
    VisibilityBuffer* output;
    const DepthGrid* inputGrid;
    float inputLargest;
    FloatOutput distances;
    FloatOutput screenAreas;

    void Bind(QueryContext& queryContext, VisibilityResult& result, const QueryFrustum& frustum);
    // Marks a visible object decided and appends it to the outputs (its
    // distance and screen area beside it where those arrays have room).
    void EmitVisibleObject(uint32_t object, float distance, float screenArea);
    // Gives the sets back to the arena; status 2 when a list overflowed.
    void Release();
};
