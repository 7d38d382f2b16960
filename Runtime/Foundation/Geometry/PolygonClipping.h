#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

// Convex polygons are runs of corners with a byte count (at most 255 corners);
// a polygon list is one corner array with the polygons one after another and
// one array of counts.

// Sutherland–Hodgman against one plane (the front side is kept; a corner on
// the plane is inside). Writes up to count + 1 corners, starting with the end
// corner of the first edge, and appends every crossing point to the cap list.
// Returns whether a corner is left; fewer than 3 corners give 0 and false.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* corners, const Plane& plane, uint8_t& outCount,
                        Vector3f* outCorners, uint8_t& capCount, Vector3f* capCorners);

// Clips each polygon by the plane, projects the surviving corners by the
// matrix and grows the box by them; x and y are then clamped to [−1, 1].
// Polygons beyond the routine's capacity (64 polygons, 128 clipped corners)
// are left out.
void ProjectClippedPolygonsBounds(const Vector3f* corners, const uint8_t* counts, int polygonCount, const Plane& plane,
                                  const Matrix4x4f& matrix, MinMaxAABB& inOutBounds);

// Clips the frustum (eight corners) by the six faces of the box and appends
// every surviving corner followed by its exit point on the box along the
// negated light direction (when the ray meets the box).
void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& bounds,
                                DynamicArray<Vector3f>& out);

// Whether the ray meets the box at or beyond its origin, and where it leaves it.
bool IntersectRayMinMaxAABBExit(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box,
                                Vector3f& outExit);
