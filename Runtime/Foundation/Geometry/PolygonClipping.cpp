/*
 * Clips convex polygons against planes and turns the surviving corners into bounds or point lists.
 * ClipPolygonByPlane does the cutting for both larger routines: one grows a projected box from a
 * polygon list, the other cuts a frustum by the six faces of a box. The frustum routine passes its
 * polygons back and forth between two buffers, one pass per plane, then casts a ray from each
 * remaining corner to find where it leaves the box. Working storage has a fixed size, so polygons
 * that might not fit are dropped.
 */
#include "Runtime/Foundation/Geometry/PolygonClipping.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/FrustumGeometry.h"
#include "Runtime/Foundation/Geometry/PreciseSums.h"

namespace
{
// The crossing point of edge p→q with the plane, when the edge is not parallel to it.
bool EdgeCrossing(const Vector3f& p, const Vector3f& q, const Plane& plane, Vector3f& out)
{
    // The denominator is the change in signed distance from p to q, so t is the fraction of the
    // edge at which that distance reaches zero. With distances −1 at p and 3 at q, den is 4 and t
    // is 0.25.
    const float den = DotPrecise(plane.normal, q - p);
    if (std::fabs(den) <= 0.000001f)
        return false;
    const float t = (-DotPrecise(plane.normal, p) - plane.distance) / den;
    // The negated range test also refuses a NaN t.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    out = p + (q - p) * t;
    return true;
}
} // namespace

// outCount is reset here but capCount is not: crossings continue from the caller's value, which
// lets several polygons share one cap list. The output must not overlap the input, which is still
// being read while corners are written.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* corners, const Plane& plane, uint8_t& outCount,
                        Vector3f* outCorners, uint8_t& capCount, Vector3f* capCorners)
{
    outCount = 0;
    if (count < 3)
        return false;
    int written = 0;
    bool outside = plane.GetDistanceToPoint(corners[0]) < 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = corners[i];
        const Vector3f& q = corners[(i + 1) % count];
        const bool nextOutside = plane.GetDistanceToPoint(q) < 0.0f;
        if (outside != nextOutside)
        {
            // The crossing is written before q, which keeps the corners in order around the
            // polygon. Clipping the square (−1, −1), (−1, 1), (1, 1), (1, −1) to x ≥ 0 writes (0,
            // 1), (1, 1), (1, −1), (0, −1); the first and last also go to the caps.
            Vector3f crossing;
            if (EdgeCrossing(p, q, plane, crossing))
            {
                outCorners[written++] = crossing;
                capCorners[capCount++] = crossing;
            }
        }
        if (!nextOutside)
            outCorners[written++] = q;
        outside = nextOutside;
    }
    outCount = static_cast<uint8_t>(written);
    return written != 0;
}

void ProjectClippedPolygonsBounds(const Vector3f* corners, const uint8_t* counts, int polygonCount, const Plane& plane,
                                  const Matrix4x4f& matrix, MinMaxAABB& inOutBounds)
{
    constexpr int kMaxPolygons = 64;
    constexpr int kMaxCorners = 128;
    Vector3f clipped[kMaxCorners];
    // Every cap point is also a corner of a clipped polygon; they are kept apart and unused.
    Vector3f caps[kMaxCorners];
    int clippedCount = 0;
    int capTotal = 0;
    const Vector3f* polygon = corners;
    for (int i = 0; i < std::min(polygonCount, kMaxPolygons); ++i)
    {
        // The first polygon that might not fit ends the loop, so smaller ones after it are left
        // out as well.
        const int n = counts[i];
        // A clipped polygon gains at most one corner and adds at most two cap points.
        if (clippedCount + n + 1 > kMaxCorners || capTotal + 2 > kMaxCorners)
            break;
        uint8_t outCount = 0;
        uint8_t capCount = 0;
        // The result can be ignored: a polygon with nothing left reports 0 corners, so the next
        // one is written at the same place.
        ClipPolygonByPlane(static_cast<uint8_t>(n), polygon, plane, outCount, clipped + clippedCount, capCount,
                           caps + capTotal);
        clippedCount += outCount;
        capTotal += capCount;
        polygon += n;
    }
    for (int i = 0; i < clippedCount; ++i)
        inOutBounds.Encapsulate(ProjectPointOrOrigin(matrix, clipped[i]));
    // z keeps its projected range. The clamp also applies when no corner survived.
    inOutBounds.m_Min.x = std::max(inOutBounds.m_Min.x, -1.0f);
    inOutBounds.m_Min.y = std::max(inOutBounds.m_Min.y, -1.0f);
    inOutBounds.m_Max.x = std::min(inOutBounds.m_Max.x, 1.0f);
    inOutBounds.m_Max.y = std::min(inOutBounds.m_Max.y, 1.0f);
}

namespace
{
// One side of the ping-pong polygon buffers of the cascade routine.
struct PolygonBuffer
{
    static constexpr int kMaxCorners = 256;
    static constexpr int kMaxPolygons = 128;
    Vector3f corners[kMaxCorners];
    uint8_t counts[kMaxPolygons];
    // Equals the sum of the counts in use, and so marks where the next polygon's corners go.
    int cornerCount = 0;
    int polygonCount = 0;

    void Clear()
    {
        cornerCount = 0;
        polygonCount = 0;
    }
    bool HasRoomFor(int corners) const { return polygonCount < kMaxPolygons && cornerCount + corners <= kMaxCorners; }
    // Does no capacity check of its own; HasRoomFor must have agreed first, except where the size
    // is known to fit.
    void Append(const Vector3f* polygon, int count)
    {
        std::copy(polygon, polygon + count, corners + cornerCount);
        cornerCount += count;
        counts[polygonCount++] = static_cast<uint8_t>(count);
    }
};

void ClipPolygonsByPlane(const PolygonBuffer& in, const Plane& plane, PolygonBuffer& out, Vector3f* caps,
                         uint8_t& capCount)
{
    // The two buffers must be different objects, because the output is emptied before the input is
    // read.
    out.Clear();
    const Vector3f* polygon = in.corners;
    for (int i = 0; i < in.polygonCount; ++i)
    {
        const int n = in.counts[i];
        // A clipped polygon gains at most one corner and adds at most two cap points.
        if (out.HasRoomFor(n + 1) && capCount + 2 <= 255)
        {
            uint8_t clippedCount = 0;
            // Corners go straight into the unused tail of the output and become part of it only
            // when the counters below move.
            if (ClipPolygonByPlane(static_cast<uint8_t>(n), polygon, plane, clippedCount, out.corners + out.cornerCount,
                                   capCount, caps))
            {
                out.cornerCount += clippedCount;
                out.counts[out.polygonCount++] = clippedCount;
            }
        }
        polygon += n;
    }
}
} // namespace

void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& bounds,
                                DynamicArray<Vector3f>& out)
{
    // Corners 0 to 3 form one face and 4 to 7 the opposite one, with corner i joined to corner i +
    // 4.
    static const int kQuads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // The normals point into the box. With m_Min.y = −2 the first plane has distance 2, so a point
    // at y = −3 gets −1 and is outside.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -bounds.m_Min.y), Plane(Vector3f(0, -1, 0), bounds.m_Max.y),
        Plane(Vector3f(1, 0, 0), -bounds.m_Min.x), Plane(Vector3f(-1, 0, 0), bounds.m_Max.x),
        Plane(Vector3f(0, 0, 1), -bounds.m_Min.z), Plane(Vector3f(0, 0, -1), bounds.m_Max.z),
    };

    PolygonBuffer buffers[2];
    Vector3f caps[PolygonBuffer::kMaxCorners];
    for (const int(&quad)[4] : kQuads)
    {
        const Vector3f q[4] = {corners[quad[0]], corners[quad[1]], corners[quad[2]], corners[quad[3]]};
        buffers[0].Append(q, 4);
    }
    int current = 0;
    for (int p = 0; p < 6; ++p)
    {
        // Starts at zero for each plane, so a cut face holds the crossings of that plane alone.
        // The last plane's cut face can be left out, since its points are already corners of the
        // clipped polygons.
        uint8_t capCount = 0;
        ClipPolygonsByPlane(buffers[current], planes[p], buffers[1 - current], caps, capCount);
        current = 1 - current;
        // The cut face becomes one more polygon, clipped in turn by the later planes.
        if (p < 5 && capCount != 0 && buffers[current].HasRoomFor(capCount))
            buffers[current].Append(caps, capCount);
    }

    const PolygonBuffer& result = buffers[current];
    if (result.polygonCount == 0)
        return;
    out.Reserve(out.Size() + 2 * size_t(result.cornerCount));
    const Vector3f towardsLight = -lightDirection;
    for (int i = 0; i < result.cornerCount; ++i)
    {
        out.PushBack(result.corners[i]);
        Vector3f exitPoint;
        // A corner whose ray misses adds only itself, so the output cannot be read as strict
        // pairs.
        if (IntersectRayMinMaxAABBExit(result.corners[i], towardsLight, bounds, exitPoint))
            out.PushBack(exitPoint);
    }
}

bool IntersectRayMinMaxAABBExit(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box,
                                Vector3f& outExit)
{
    // Starting at zero instead of minus infinity rules out a box that lies wholly behind the
    // origin.
    float tMin = 0.0f;
    float tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // The minimum face, then the maximum face.
        const float ps[2] = {-direction[axis], direction[axis]};
        // A negative p means the ray enters through the face, a positive p that it leaves. On one
        // axis, origin 0, direction 1 and box 2 to 5 give −2 / −1 = 2 as entry and 5 / 1 = 5 as
        // exit.
        const float qs[2] = {origin[axis] - box.m_Min[axis], box.m_Max[axis] - origin[axis]};
        for (int face = 0; face < 2; ++face)
        {
            const float p = ps[face];
            const float q = qs[face];
            if (std::fabs(p) <= 1e-10f)
            {
                // A ray parallel to the face never crosses it, so it misses if it starts on the
                // outer side.
                if (q < 0.0f)
                    return false;
                continue;
            }
            const float t = q / p;
            if (p < 0.0f)
            {
                if (t > tMax)
                    return false;
                tMin = std::max(tMin, t);
            }
            else
            {
                if (t < tMin)
                    return false;
                tMax = std::min(tMax, t);
            }
        }
    }
    outExit = origin + direction * tMax;
    return true;
}
