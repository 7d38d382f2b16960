#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct LineParameters;
struct SpriteVertex;

// The vertices of the ribbon through pointCount points: two a point, 2 M
// more for every inner point (M corner vertices, when at least 1) and
// 2 (K + 2) for each end (K cap vertices, when at least 1).
int32_t LineVertexCount(int32_t pointCount, int32_t cornerVertices, int32_t capVertices);

// What one build reads; points go into the alignment space, in whose x-y
// plane the ribbon is widened, and the vertices come back to world space.
struct LineBuildInput
{
    const LineParameters* parameters = nullptr;
    const Vector3f* points = nullptr;
    int32_t pointCount = 0;
    Matrix4x4f pointToAlignment;
    Matrix4x4f alignmentToWorld;
    // Exchange red and blue in the vertex colours.
    bool swapRedBlue = false;
};

// Writes LineVertexCount(...) triangle-strip vertices to out; at least two
// points are needed (fewer write nothing).
void BuildLine(const LineBuildInput& input, SpriteVertex* out);
