// Obstacle shapes cut at a height range, their overlaps with agent circles,
// and the monotone-chain hull.
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Box edges as corner pairs.
const int kBoxEdges[12][2] = {{1, 0}, {3, 1}, {2, 3}, {0, 2}, {5, 4}, {7, 5},
                              {6, 7}, {4, 6}, {4, 0}, {5, 1}, {6, 2}, {7, 3}};
// A box cut by two planes is a convex solid of at most 8 faces, so it has at most 2 * 8 - 4 = 12
// corners.
constexpr size_t kSlicePoints = 12;
// One more than the slice, as ComputeConvexHull2D pushes the first point twice before dropping the
// repeat.
constexpr size_t kHullPoints = 13;

Vector2f Flat(const Vector3f& v)
{
    return Vector2f(v.x, v.z);
}

float Length2D(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Dot2D(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

// The hull's orientation test: u.x·v.z - u.z·v.x.
float HullCross(const Vector2f& u, const Vector2f& v)
{
    return u.x * v.y - u.y * v.x;
}

// The wedge test of the circle-polygon step: u.z·v.x - v.z·u.x.
float WedgeCross(const Vector2f& u, const Vector2f& v)
{
    return u.y * v.x - v.y * u.x;
}

Vector2f Lerp2D(const Vector3f& to, const Vector3f& from, float f)
{
    return Vector2f(to.x * f + from.x * (1.0f - f), to.z * f + from.z * (1.0f - f));
}

// Splits the half height into core and cap: extents (0.5, 2, 0.5) give r = 0.5 and h = 1.5. If the
// radius exceeds extents.y, h stops at 0 and leaves a sphere.
void CapsuleSize(const Vector3f& extents, float& r, float& h)
{
    r = std::max(extents.x, extents.z);
    h = std::max(extents.y - r, 0.0f);
}

void SliceHull(DynamicArray<Vector2f>& hull, const Vector3f corners[8], float yMin, float yMax)
{
    DynamicArray<Vector2f> points(kMemTempAlloc);
    SliceBoxPoints(points, corners, yMin, yMax);
    hull.Reserve(kHullPoints);
    ComputeConvexHull2D(hull, points);
}
} // namespace

// Sums how far each half-extent reaches along a world axis. With unit axes, a cube of half-extents
// 1 turned 45 degrees about y gets x = 0.707 + 0.707 = 1.414.
Vector3f BoxBoundsExtents(const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    Vector3f out;
    for (int c = 0; c < 3; ++c)
        out[c] = std::fabs(axisX[c]) * extents.x + std::fabs(axisY[c]) * extents.y + std::fabs(axisZ[c]) * extents.z;
    return out;
}

Vector3f CapsuleBoundsExtents(const Vector3f& extents, const Vector3f&, const Vector3f& axisY, const Vector3f&)
{
    float r, h;
    CapsuleSize(extents, r, h);
    Vector3f out;
    for (int c = 0; c < 3; ++c)
        out[c] = std::fabs(axisY[c]) * h + r;
    return out;
}

void BoxCorners(Vector3f corners[8], const Vector3f& centre, const Vector3f& extents, const Vector3f& axisX,
                const Vector3f& axisY, const Vector3f& axisZ)
{
    // kBoxEdges relies on this numbering: the two corners of each pair differ in exactly one bit.
    for (int i = 0; i < 8; ++i)
    {
        const float sx = (i & 1) != 0 ? 1.0f : -1.0f;
        const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
        corners[i] = centre + axisX * (sx * extents.x) + axisY * (sy * extents.y) + axisZ * (sz * extents.z);
    }
}

void SliceBoxPoints(DynamicArray<Vector2f>& out, const Vector3f corners[8], float yMin, float yMax)
{
    out.Clear();
    out.Reserve(kSlicePoints);
    for (int i = 0; i < 8; ++i)
        if (yMin < corners[i].y && corners[i].y < yMax)
            out.PushBack(Flat(corners[i]));
    for (const auto& edge : kBoxEdges)
    {
        const Vector3f& a = corners[edge[0]];
        const Vector3f& b = corners[edge[1]];
        const Vector3f& hi = a.y > b.y ? a : b;
        const Vector3f& lo = a.y > b.y ? b : a;
        // The strict tests skip level edges, so the division by hi.y - lo.y never meets 0. An edge
        // from y = -1 to 1 crosses y = 0.5 at f = 1.5 / 2 = 0.75.
        for (float y : {yMax, yMin})
            if (lo.y < y && y < hi.y)
                out.PushBack(Lerp2D(hi, lo, (y - lo.y) / (hi.y - lo.y)));
    }
}

// Picks a case by whether the core, from B up to T, lies above, across or below the slab. A result
// of 0 leaves both outputs unwritten and 1 leaves segment[1] unwritten, so callers must check the
// count first.
int SliceCapsule(Vector2f segment[2], float& radius, const Vector3f& centre, const Vector3f& extents,
                 const Vector3f& axis, float yMin, float yMax)
{
    float r, h;
    CapsuleSize(extents, r, h);
    // Turning the axis upward gives yB <= yT, which the cases and fractions below depend on.
    const Vector3f a = axis.y < 0.0f ? -axis : axis;
    const Vector3f B = centre - a * h;
    const Vector3f T = centre + a * h;
    const float yB = B.y, yT = T.y;
    // Allowance for tilt when the core is trimmed: 0 for an upright capsule, r for a lying one.
    const float k = (1.0f - a.y) * r;
    if (yB > yMax)
    {
        // The lower cap meets the slab top in a disc: r = 0.5 and dy = 0.3 give sqrt(0.25 - 0.09)
        // = 0.4. Touching, with r equal to dy, still counts.
        const float dy = yB - yMax;
        if (r < dy)
            return 0;
        segment[0] = Flat(B);
        radius = std::sqrt(r * r - dy * dy);
        if (a.y > 0.99f)
            return 1;
        // T is kept unless it lies at least r above the slab top. With r = 0.5, a.y = 0.6, dy =
        // 0.3 and a core 1.5 high, the cut is at (0.2 + 0.3) / 1.5, a third of the way up.
        segment[1] = r <= yT - yMax ? Lerp2D(T, B, Clamp01((k + dy) / (yT - yB))) : Flat(T);
        return 2;
    }
    // Core and slab share some height here, so an end moves only where it sticks out of the slab.
    // In both trims yB < yT, so neither fraction divides by 0.
    if (yMin <= yT)
    {
        segment[0] = yB < yMin ? Lerp2D(T, B, Clamp01(((yMin - yB) - k) / (yT - yB))) : Flat(B);
        segment[1] = yMax < yT ? Lerp2D(T, B, Clamp01((k + (yMax - yB)) / (yT - yB))) : Flat(T);
        radius = r;
        return 2;
    }
    // The first case mirrored: the upper cap gives the disc and the segment runs down from T.
    const float dy = yMin - yT;
    if (r < dy)
        return 0;
    segment[0] = Flat(T);
    radius = std::sqrt(r * r - dy * dy);
    if (a.y > 0.99f)
        return 1;
    segment[1] = yMin - yB < r ? Flat(B) : Lerp2D(T, B, Clamp01(((yMin - yB) - k) / (yT - yB)));
    return 2;
}

float DistanceToSegment2D(const Vector2f& point, const Vector2f& a, const Vector2f& b)
{
    Vector2f d = b - a;
    const float length = Length2D(d);
    if (length > 1e-5f)
        d = d * (1.0f / length);
    // The clamp keeps the nearest point on the segment: for (3, 0) against (-1, 0) to (1, 0), the
    // projection 4 becomes 2, which is b. It also holds s near 0 when the segment has almost no
    // length.
    const float s = std::min(std::max(Dot2D(point - a, d), 0.0f), length);
    return Length2D(a + d * s - point);
}

bool CapsuleOverlap(float& depth, const Vector3f& centre, const Vector3f& extents, const Vector3f& axis,
                    const Vector3f& point, float radius, float yMin, float yMax)
{
    depth = 0.0f;
    Vector2f segment[2];
    float sliceRadius = 0.0f;
    const int n = SliceCapsule(segment, sliceRadius, centre, extents, axis, yMin, yMax);
    if (n == 0)
        return false;
    const Vector2f p = Flat(point);
    const float distance = n == 1 ? Length2D(p - segment[0]) : DistanceToSegment2D(p, segment[0], segment[1]);
    const float gap = distance - sliceRadius - radius;
    if (gap > 0.0f)
        return false;
    depth = -gap;
    return true;
}

// The mean of the corners, not the centre of area; in a convex polygon it still lies inside, as
// the wedge search of CirclePolygonPenetration needs.
Vector2f PolygonCentroid2D(const Vector2f* points, size_t count)
{
    Vector2f sum;
    for (size_t i = 0; i < count; ++i)
        sum = sum + points[i];
    return count != 0 ? sum * (1.0f / float(count)) : sum;
}

bool CirclePolygonPenetration(float& depth, const Vector2f* polygon, size_t count, const Vector2f& point, float radius)
{
    depth = 0.0f;
    if (count == 0)
        return false;
    const Vector2f c = PolygonCentroid2D(polygon, count);
    const Vector2f* a = nullptr;
    const Vector2f* b = nullptr;
    // Finds the wedge around the centroid that holds the point, trying the closing edge first. All
    // later steps measure against this one edge, even if another lies nearer.
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        if (WedgeCross(point - c, polygon[j] - c) <= 0.0f && WedgeCross(point - c, polygon[i] - c) >= 0.0f)
        {
            a = &polygon[j];
            b = &polygon[i];
            break;
        }
    if (a == nullptr)
        return false;
    const Vector2f edge = *b - *a;
    const float length2 = Dot2D(edge, edge);
    const float t = length2 > 0.0f ? Dot2D(point - *a, edge) / length2 : 0.0f;
    const Vector2f q = length2 == 0.0f || t <= 0.0f ? *a : (t >= 1.0f ? *b : *a + edge * t);
    const float dist2 = Dot2D(q - point, q - point);
    // Clockwise order puts the inside on the negative side. The depth there is the way back to the
    // edge plus the whole radius: 0.5 from the wall with radius 0.5 gives 1.0.
    if ((point.y - a->y) * (b->x - a->x) - (b->y - a->y) * (point.x - a->x) < 0.0f)
    {
        depth = std::sqrt(dist2) + radius;
        return true;
    }
    // Unlike in CapsuleOverlap, touching at exactly the radius is no overlap.
    if (radius * radius <= dist2)
        return false;
    depth = radius - std::sqrt(dist2);
    return true;
}

int BoxWallSegments(WallSegment2D* segments, Vector2f* vertices, const Vector3f corners[8], float yMin, float yMax,
                    float distance)
{
    DynamicArray<Vector2f> hull(kMemTempAlloc);
    SliceHull(hull, corners, yMin, yMax);
    if (hull.Size() < 3)
        return 0;
    for (size_t k = 0; k < hull.Size(); ++k)
    {
        const Vector2f& from = hull[k];
        const Vector2f& to = hull[(k + 1) % hull.Size()];
        vertices[k] = from;
        const Vector2f d = to - from;
        const float length = Length2D(d);
        // The left of a clockwise edge is outward: (-1, -1) to (-1, 1) has d = (0, 2) and normal
        // (-1, 0). Each wall moves along its own normal, so pushed-out neighbours no longer meet
        // at the corner kept in vertices.
        const Vector2f normal = length <= 1e-5f ? Vector2f() : Vector2f(-d.y, d.x) * (1.0f / length);
        const Vector2f start = from + normal * distance;
        const Vector2f end = to + normal * distance;
        segments[k] = WallSegment2D{start.x, start.y, end.x, end.y};
    }
    return int(hull.Size());
}

bool BoxOverlap(float& depth, const Vector3f corners[8], const Vector3f& point, float radius, float yMin, float yMax)
{
    DynamicArray<Vector2f> hull(kMemTempAlloc);
    SliceHull(hull, corners, yMin, yMax);
    if (hull.Size() > 2)
        return CirclePolygonPenetration(depth, hull.Data(), hull.Size(), Flat(point), radius);
    // Fewer than three hull points enclose no area; depth is cleared here because the penetration
    // test did not run.
    depth = 0.0f;
    return false;
}

void ComputeConvexHull2D(DynamicArray<Vector2f>& hull, DynamicArray<Vector2f>& points)
{
    hull.Clear();
    if (points.Empty())
        return;
    hull.Reserve(points.Size() + 1);
    std::sort(points.begin(), points.end(),
              [](const Vector2f& l, const Vector2f& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    const auto turnsOff = [&](const Vector2f& q)
    {
        const Vector2f& a = hull[hull.Size() - 2];
        const Vector2f& b = hull[hull.Size() - 1];
        // A left turn or a straight line drops b, so only right turns stay and the hull runs
        // clockwise.
        return HullCross(b - a, q - a) >= 0.0f;
    };
    for (const Vector2f& q : points)
    {
        while (hull.Size() >= 2 && turnsOff(q))
            hull.PopBack();
        hull.PushBack(q);
    }
    // Stops the return pass from popping the end of the first chain, where it sets out.
    const size_t limit = hull.Size() + 1;
    for (size_t i = points.Size() - 1; i-- > 0;)
    {
        while (hull.Size() >= limit && turnsOff(points[i]))
            hull.PopBack();
        hull.PushBack(points[i]);
    }
    // The return pass ends on the first point again, so the repeat goes.
    hull.PopBack();
}
