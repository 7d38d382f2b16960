#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

// The point through the matrix with the projective divide (the reciprocal of
// W rounded to float first); the origin when |W| is not above 1e-7.
Vector3f ProjectPointOrOrigin(const Matrix4x4f& matrix, const Vector3f& point);

// Frustum corners: index i (0..3) on the near face, i + 4 the same corner on
// the far face; a face's corners run (−1, −1), (+1, −1), (+1, +1), (−1, +1).

// The cube corners of normalised space through the matrix (with the
// projective divide); a corner mapped to W ≈ 0 becomes the origin. Given the
// inverse of a view-projection matrix this yields the world-space corners.
void GetFrustumCornersFromMatrix(const Matrix4x4f& matrix, Vector3f outCorners[8]);
// The corners of the slice between the fractions a and b of each near-to-far edge.
void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8]);
// The sphere through four points. Coplanar points (no such sphere) give the
// sphere around their bounding box instead.
void CalculateCircumsphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                           Vector3f& outCenter, float& outRadius);
void CalculateFrustumSliceSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The apex (the matrix's translation) and the base corners at depth d with half-size d/k.
void GetPyramidCorners(float depth, float factor, const Matrix4x4f& matrix, Vector3f outPoints[5]);

// Planes packed four at a time: the normals' x components of four planes,
// then their y components, their z components and their distances.
struct alignas(16) PlaneBlockSoA
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

// Fills ⌈count/4⌉ blocks, repeating the last plane in unused lanes; returns
// the slot count (a multiple of 4), 0 without planes.
int PackPlanesSoA(const Plane* planes, int count, PlaneBlockSoA* out);
// False when the box lies wholly behind any packed plane.
bool IntersectAABBPlanesSoA(const AABB& box, const PlaneBlockSoA* planes, int slotCount);
// Sphere as (centre x, y, z, radius); false when it lies wholly behind any
// packed plane, a sphere touching a plane from behind passes.
bool IntersectSpherePlanesSoA(const Vector4f& sphere, const PlaneBlockSoA* planes, int slotCount);

// Four boxes packed as centres and extents, each a run of x, y and z vectors of four lanes.
struct alignas(16) BoxVectorsSoA
{
    float x[4];
    float y[4];
    float z[4];
};

// True as soon as a box of the array overlaps one of the four packed boxes;
// touching counts, NaN does not. count = 0 gives false.
bool IntersectAABBArrayBoxesSoA(const BoxVectorsSoA& centers, const BoxVectorsSoA& extents, const AABB* boxes,
                                int count);
