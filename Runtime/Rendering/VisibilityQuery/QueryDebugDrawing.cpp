/*
 * Draws a query's frustum and depth grid as world-space lines and quads through the sink. Frustum
 * corners come from intersecting planes, whereas grid points are carried back from clip space by
 * the inverse of the clip matrix. Neither function changes the frustum or the grid.
 */
#include "Runtime/Rendering/VisibilityQuery/QueryDebugDrawing.h"

#include <cmath>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"

namespace
{
const Vec4 kFrustumColour = {1, 1, 0, 1};

Vec3 Unproject(const float* inverse, float x, float y, float z)
{
    const float w = inverse[12] * x + inverse[13] * y + inverse[14] * z + inverse[15];
    // A zero w leaves the point undivided instead of dividing by zero.
    const float r = w != 0.0f ? 1.0f / w : 1.0f;
    return {(inverse[0] * x + inverse[1] * y + inverse[2] * z + inverse[3]) * r,
            (inverse[4] * x + inverse[5] * y + inverse[6] * z + inverse[7]) * r,
            (inverse[8] * x + inverse[9] * y + inverse[10] * z + inverse[11]) * r};
}
} // namespace

void DrawFrustum(QueryDebugSink& sink, const QueryFrustum& f)
{
    Vec3 nearCorners[4], farCorners[4];
    for (int i = 0; i < 4; ++i)
    {
        nearCorners[i] = IntersectThreePlanes(f.planes[0], f.planes[2 + ((i >> 1) & 1)], f.planes[4 + (i & 1)]);
        farCorners[i] = IntersectThreePlanes(f.planes[1], f.planes[2 + ((i >> 1) & 1)], f.planes[4 + (i & 1)]);
    }
    // Bit 1 of a corner index picks plane 2 or 3 and bit 0 picks plane 4 or 5. Neighbours in this
    // loop differ in one bit, so each line follows an edge and not a diagonal.
    const int loop[5] = {0, 1, 3, 2, 0};
    for (int k = 0; k < 4; ++k)
        sink.DrawLine(nearCorners[loop[k]], nearCorners[loop[k + 1]], kFrustumColour);
    if (!f.finiteFar)
        return;
    for (int k = 0; k < 4; ++k)
        sink.DrawLine(farCorners[loop[k]], farCorners[loop[k + 1]], kFrustumColour);
    for (int k = 0; k < 4; ++k)
        sink.DrawLine(nearCorners[k], farCorners[k], kFrustumColour);
}

void DrawDepthGrid(QueryDebugSink& sink, const QueryFrustum& frustum, const DepthGrid& grid)
{
    float inverse[16];
    Inverse4(frustum.clip, inverse);
    for (int a = 0; a < 63; ++a)
        for (int e = 0; e < 63;)
        {
            const float value = grid.At(e, a);
            int f = e + 1;
            // A run stops at the first column where either row differs, or after 16 columns. A
            // strip of equal values therefore gives quads over 0 to 16, 16 to 32, 32 to 48 and 48
            // to 63.
            while (f < 63 && f - e < 16 && grid.At(f, a) == value && grid.At(f, a + 1) == value)
                ++f;
            const int cx[4] = {e, f, f, e}, cy[4] = {a, a, a + 1, a + 1};
            Vec3 nearPoints[4], depthPoints[4];
            for (int k = 0; k < 4; ++k)
            {
                // Maps raster columns and rows to clip coordinates: 0 becomes -1, 32 becomes 0 and
                // 63 becomes 0.96875.
                const float x = float(cx[k]) * 0.03125f - 1.0f, y = float(cy[k]) * 0.03125f - 1.0f;
                nearPoints[k] = Unproject(inverse, x, y, 0.0f);
                depthPoints[k] = Unproject(inverse, x, y, grid.At(cx[k] < 64 ? cx[k] : 63, cy[k]));
            }
            Vec3 g = depthPoints[2] - depthPoints[0];
            const float length = std::sqrt(Dot(g, g));
            if (length != 0.0f)
                g = g * (1.0f / length);
            // Shades by the direction of the quad's diagonal against (1, 1, 1) normalised, which
            // keeps s between 0 and 1. A zero-length diagonal gives 0.5.
            const float s = 0.5f + 0.5f * Dot(g, {0.57735026f, 0.57735026f, 0.57735026f});
            sink.DrawQuad(depthPoints, {0, s, 0, 0.5f});
            auto wall = [&](int p, int q, const Vec4& colour)
            {
                const Vec3 quad[4] = {nearPoints[p], nearPoints[q], depthPoints[q], depthPoints[p]};
                sink.DrawQuad(quad, colour);
            };
            if (e == 0)
                wall(3, 0, {0, 0.5f, 0, 0.5f});
            if (f == 63)
                wall(1, 2, {0, 0.5f, 0, 0.5f});
            if (a == 0)
                wall(0, 1, {0, 1, 0, 0.5f});
            if (a + 1 == 63)
                wall(2, 3, {0, 1, 0, 0.5f});
            e = f;
        }
}
