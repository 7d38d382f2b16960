#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Geometry/Sphere.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"

// Overlap and containment. Touching boxes do not overlap in the strict test
// and do in the inclusive one.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Coincident faces count as contained.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
// Touching does not count.
bool IntersectSphereAABB(const AABB& box, const Sphere& sphere);
// The box is in local space, the matrix places it in the world; scaleClass is
// Matrix4x4f::ClassifyScale of the matrix (0 unit, 1 uniform, 2 non-uniform).
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& matrix, int scaleClass,
                                    const Sphere& sphere);

// Boxes against plane sets: a box fails a plane when it lies wholly behind it.
bool IsAABBBehindPlane(const AABB& box, const Plane& plane);
// False as soon as the box lies behind one of the first count planes; count ≤ 0 gives true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// Tests plane i only when bit i of the mask is set.
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t mask);
// Planes beyond index 31 are not tested (the mask has 32 bits).
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);
// How far the point lies behind the nearest plane it is behind; 0 in front of all.
float GetPointDepthBehindPlanes(const Vector3f& point, const Plane* planes, int count);

// Rays and segments.
// False for a ray parallel to the plane (t left unset); otherwise t is written
// and the result is t > 0.
bool IntersectRayPlaneDistance(const Ray& ray, const Plane& plane, float& outT);
// Entry and exit distances; a ray starting inside gets a negative entry.
bool IntersectRayAABBInterval(const Ray& ray, const AABB& box, float& outEntry, float& outExit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry);
// Both faces; hits on vertices and edges count.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangleTest(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Segment a→b against the infinite line through c and d.
bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& outPoint);
