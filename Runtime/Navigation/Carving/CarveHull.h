#pragma once

// The carve hull of an obstacle: a convex volume in tile space holding every
// point an agent's centre must not reach. Its side planes are the shape's
// footprint seen from above widened by the agent radius; it reaches from one
// agent height below the shape up to the shape's top. Normals point out; a
// point is inside a plane when n . p + d <= 0.
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

using CarveHull = DynamicArray<Vector4f>;

// The shape is in surface space; centre is the tile centre.
bool BoxHullPoints(const CarveShape& shape, const Vector3f& centre, CarveHull& hull, float agentHeight,
                   float agentRadius);
bool CapsuleHullPoints(const CarveShape& shape, const Vector3f& centre, CarveHull& hull, float agentHeight,
                       float agentRadius);
// False when the footprint degenerates (fewer than 3 corners after inflation).
bool BuildCarveHull(const CarveShape& shape, const Vector3f& centre, float agentHeight, float agentRadius,
                    const Vector3f* points, int32_t count, CarveHull& hull);
// Drops vertices closer than tolerance to the segment of their neighbours,
// while more than two remain.
void SimplifyPolygon(DynamicArray<Vector2f>& polygon, float tolerance);
// Grows a clockwise polygon by distance; corners sharper than about 90
// degrees are bevelled with two vertices.
void InflatePolygon(DynamicArray<Vector2f>& out, const DynamicArray<Vector2f>& polygon, float distance);
// Vertical planes of a clockwise 2D polygon's edges (vertex j - 1 to j),
// normals outward; a zero normal for an edge of length 1e-5 or less.
void AppendEdgePlanes2D(CarveHull& planes, const DynamicArray<Vector2f>& polygon);
