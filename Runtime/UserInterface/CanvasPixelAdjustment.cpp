/*
 * Snaps points and rectangles to a canvas's pixel grid and tests screen positions against a
 * rectangle. For snapping, FindPixelGrid decides whether a grid applies and builds the matrices to
 * and from the reference canvas; SnapPoint then goes there, rounds x and y, and comes back. The
 * hit test works on world corners instead, either by casting a camera ray at two triangles or by
 * measuring the distance to a quadrilateral.
 */
#include "Runtime/UserInterface/CanvasPixelAdjustment.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/UserInterface/Canvas.h"

namespace
{
// The point through m with perspective division; (0, 0, 0) when w is nearly 0.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // Written as a negated greater-than so that a NaN w also takes this exit.
    if (!(std::fabs(w) > 1.0000000116860974e-7f))
        return Vector3f(0, 0, 0);
    Vector3f out;
    for (int row = 0; row < 3; ++row)
        (&out.x)[row] = (m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3)) / w;
    return out;
}

// Rounds to the nearest multiple of 1 / scale counted from origin, with halves going up. For value
// 10.3, origin 0 and scale 2, 20.6 becomes cell 21 and the result is 10.5. The scale must not be
// 0, which FindPixelGrid ensures.
float SnapToGrid(float value, float origin, float scale)
{
    const float scaled = static_cast<float>((double(value) - double(origin)) * double(scale));
    const float cell = static_cast<float>(std::floor(double(scaled) + 0.5));
    const float inverse = static_cast<float>(1.0 / double(scale));
    return static_cast<float>(double(static_cast<float>(double(cell) * double(inverse))) + double(origin));
}

// The grid that snaps an element of the canvas: the reference canvas's rectangle and the root's
// scale factor, with the matrices between the element and the reference space.
struct PixelGrid
{
    Rectf reference;
    float scale = 1.0f;
    Matrix4x4f toReference;
    Matrix4x4f fromReference;
};

bool FindPixelGrid(const Transform* element, const Canvas* canvas, PixelGrid& grid)
{
    if (element == nullptr || canvas == nullptr || canvas->GetEffectiveRenderMode() == Canvas::kRenderModeWorld)
        return false;
    grid.scale = canvas->GetScaleFactor();
    // A zero scale has to stop here because SnapToGrid divides by it.
    if (grid.scale == 0.0f || !canvas->GetPixelPerfect())
        return false;
    const Canvas* reference = canvas;
    // Climbs only through an unbroken run of pixel-perfect parents. If the direct parent is not
    // pixel perfect, the canvas itself is the reference, even when a grandparent is.
    while (reference->GetParentCanvas() != nullptr && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    GameObject* go = reference->GetGameObject();
    RectTransform* rect = go != nullptr ? go->FindComponent<RectTransform>() : nullptr;
    if (rect == nullptr)
        return false;
    grid.reference = rect->GetRect();
    // Takes element space to world space and then into the reference canvas's local space, where
    // the grid is laid out from its rectangle's x and y.
    MultiplyMatrices4x4(rect->GetWorldToLocalMatrix(), element->GetLocalToWorldMatrix(), grid.toReference);
    InvertMatrix4x4Full(grid.toReference, grid.fromReference);
    return true;
}

Vector2f SnapPoint(const Vector2f& point, const PixelGrid& grid)
{
    const Vector3f at = ProjectPoint(grid.toReference, Vector3f(point.x, point.y, 0));
    // Depth is kept unsnapped so that the inverse matrix starts from the same plane the point was
    // projected to.
    const Vector3f snapped(SnapToGrid(at.x, grid.reference.x, grid.scale),
                           SnapToGrid(at.y, grid.reference.y, grid.scale), at.z);
    const Vector3f back = ProjectPoint(grid.fromReference, snapped);
    return Vector2f(back.x, back.y);
}
} // namespace

Vector2f PixelAdjustPoint(const Vector2f& point, const Transform* element, const Canvas* canvas)
{
    PixelGrid grid;
    return FindPixelGrid(element, canvas, grid) ? SnapPoint(point, grid) : point;
}

Rectf PixelAdjustRect(RectTransform* rect, const Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rect->GetRect();
    PixelGrid grid;
    if (!FindPixelGrid(rect, canvas, grid))
        return r;
    // Each edge is snapped at its midpoint, and only the coordinate across that edge is used. The
    // size comes from the snapped edges: with an unrotated, unscaled element, scale 1 and grid
    // origin 0, x = 0.4 and width 10.3 give edges 0 and 11, so the width becomes 11.
    const Vector2f left = SnapPoint(Vector2f(r.x, r.y + r.height * 0.5f), grid);
    const Vector2f bottom = SnapPoint(Vector2f(r.x + r.width * 0.5f, r.y), grid);
    const Vector2f right = SnapPoint(Vector2f(r.x + r.width, r.y + r.height * 0.5f), grid);
    const Vector2f top = SnapPoint(Vector2f(r.x + r.width * 0.5f, r.y + r.height), grid);
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

float PointToSegmentDistance(const Vector3f& point, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = Dot(d, d);
    // A segment of no length would divide by zero below, so it is treated as a point.
    if (lengthSquared == 0.0f)
        return Magnitude(point - a);
    // t is the position of the perpendicular foot along the segment, 0 at a and 1 at b. For a =
    // (0, 0, 0), b = (10, 0, 0) and point (13, 4, 0), t is 1.3, so the distance is taken to b and
    // is 5.
    const float t = Dot(point - a, d) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(point - a);
    if (t > 1.0f)
        return Magnitude(point - b);
    return Magnitude(point - (a + d * t));
}

float PointToQuadDistance(const Vector3f corners[4], float x, float y)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[(i + 1) % 4];
        // Toggles for each edge crossed by a ray going towards larger x. The first test skips
        // horizontal edges, so the division never has a zero height, and it counts a corner where
        // the outline passes through the ray's height once.
        if ((a.y > y) != (b.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    // Z is dropped from the point and the corners alike, so the distance is measured in the xy
    // plane.
    const Vector3f point(x, y, 0);
    float nearest =
        PointToSegmentDistance(point, Vector3f(corners[0].x, corners[0].y, 0), Vector3f(corners[1].x, corners[1].y, 0));
    for (int i = 1; i < 4; ++i)
        nearest =
            std::min(nearest, PointToSegmentDistance(point, Vector3f(corners[i].x, corners[i].y, 0),
                                                     Vector3f(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0)));
    return nearest;
}

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, const Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    // The corners must run around the outline: PointToQuadDistance joins neighbours as edges, and
    // the two triangles below share the diagonal from corner 0 to corner 2.
    const Vector3f corners[4] = {
        rect->TransformPoint(Vector3f(r.x, r.y, 0)),
        rect->TransformPoint(Vector3f(r.x, r.y + r.height, 0)),
        rect->TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0)),
        rect->TransformPoint(Vector3f(r.x + r.width, r.y, 0)),
    };
    // The exact compare works because an inside point returns a literal 0.
    if (camera == nullptr)
        return PointToQuadDistance(corners, screenPoint.x, screenPoint.y) == 0.0f;
    Ray ray;
    camera->ScreenPointToRay(screenPoint.x, screenPoint.y, ray.origin, ray.direction);
    float distance = 0.0f;
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], distance) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3], distance);
}
