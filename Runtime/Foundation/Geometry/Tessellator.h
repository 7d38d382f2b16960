#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

// Triangulation of closed 2D contours with the non-zero (or odd) winding rule, through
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
    // Which areas count as inside: non-zero winding (the default) or odd.
    enum WindingRule
    {
        kWindingNonZero,
        kWindingOdd
    };
    void SetWindingRule(WindingRule rule) { m_Rule = rule; }

    // The triangles of everything added, three corners each, counter-
    // clockwise; false (with no triangles) when the tessellator failed.
    bool Tessellate(std::vector<Vector2f>& outTriangleCorners);
    // The same area as convex polygons of at most maxVertices (at least 3)
    // counter-clockwise vertices each: the triangles merged across their
    // shared edges while the union stays convex.
    bool TessellateConvex(std::vector<std::vector<Vector2f>>& outPolygons, size_t maxVertices);

private:
    std::vector<std::vector<Vector2f>> m_Contours;
    WindingRule m_Rule = kWindingNonZero;
};
