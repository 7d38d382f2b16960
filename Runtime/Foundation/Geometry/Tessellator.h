#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

// Triangulation of closed 2D contours with the non-zero winding rule, through
// the system's polygon tessellator (the GLU tessellator, which implements the
// same sweep algorithm as libtess2). Contours may overlap and nest; where the
// tessellator has to cut edges it makes new vertices at the crossings.
class PolygonTessellator
{
public:
    PolygonTessellator();
    ~PolygonTessellator();
    PolygonTessellator(const PolygonTessellator&) = delete;
    PolygonTessellator& operator=(const PolygonTessellator&) = delete;

    // count points whose x and y floats lie at the start of every strideBytes bytes.
    void AddContour(const void* points, size_t strideBytes, size_t count);
    // The triangles of everything added, three corners each; false (with no
    // triangles) when the tessellator failed.
    bool Tessellate(std::vector<Vector2f>& outTriangleCorners);

private:
    std::vector<std::vector<Vector2f>> m_Contours;
};
