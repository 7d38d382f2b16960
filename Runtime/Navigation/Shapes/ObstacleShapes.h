#pragma once

// Obstacle shapes (oriented boxes and capsules) cut at an agent's height
// range, and the 2D convex hull. 2D points are world (x, z) as Vector2f
// (x, y); heights are world y. Pure functions; arrays they fill are
// reserved once per call.
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

enum CarveShapeKind : int32_t
{
    kCarveShapeCapsule = 0,
    kCarveShapeBox = 1,
};

// The shape of one obstacle, copied by value into carving jobs. Box extents
// are half-extents along the axes; a capsule's radius is max(extents.x,
// extents.z), its axis axisY and extents.y the distance to either tip.
struct CarveShape
{
    int32_t kind = kCarveShapeBox;
    Vector3f centre;
    Vector3f extents;
    Vector3f axisX{1.0f, 0.0f, 0.0f};
    Vector3f axisY{0.0f, 1.0f, 0.0f};
    Vector3f axisZ{0.0f, 0.0f, 1.0f};
    MinMaxAABB bounds;
};

// A wall segment: start (x, z) then end (x, z).
struct WallSegment2D
{
    float startX, startZ, endX, endZ;
};

// Half-extents of the world box around a box or a capsule.
Vector3f BoxBoundsExtents(const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
Vector3f CapsuleBoundsExtents(const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                              const Vector3f& axisZ);

// Corner i has +extent along axis X, Y, Z where bit 0, 1, 2 of i is set.
void BoxCorners(Vector3f corners[8], const Vector3f& centre, const Vector3f& extents, const Vector3f& axisX,
                const Vector3f& axisY, const Vector3f& axisZ);
// The box's section with the slab yMin..yMax: corners inside, then edge
// crossings of yMax and yMin; unordered.
void SliceBoxPoints(DynamicArray<Vector2f>& out, const Vector3f corners[8], float yMin, float yMax);
// The capsule's footprint in the slab: 0 none, 1 a disc at segment[0], 2 the
// segment swept by radius.
int SliceCapsule(Vector2f segment[2], float& radius, const Vector3f& centre, const Vector3f& extents,
                 const Vector3f& axis, float yMin, float yMax);
// Whether a circle at point (x, z) overlaps the capsule's footprint
// (touching counts); depth is the overlap, 0 without one.
bool CapsuleOverlap(float& depth, const Vector3f& centre, const Vector3f& extents, const Vector3f& axis,
                    const Vector3f& point, float radius, float yMin, float yMax);
float DistanceToSegment2D(const Vector2f& point, const Vector2f& a, const Vector2f& b);
Vector2f PolygonCentroid2D(const Vector2f* points, size_t count);
// A circle against a clockwise convex polygon; depth is how far it reaches in.
bool CirclePolygonPenetration(float& depth, const Vector2f* polygon, size_t count, const Vector2f& point, float radius);
// The walls of the box's footprint in the slab pushed out by distance, one
// per hull edge (segments and vertices hold at least 13 entries); the count.
int BoxWallSegments(WallSegment2D* segments, Vector2f* vertices, const Vector3f corners[8], float yMin, float yMax,
                    float distance);
bool BoxOverlap(float& depth, const Vector3f corners[8], const Vector3f& point, float radius, float yMin, float yMax);
// Monotone chain: the hull clockwise seen from above, collinear and repeated
// points dropped; points are sorted in place.
void ComputeConvexHull2D(DynamicArray<Vector2f>& hull, DynamicArray<Vector2f>& points);
