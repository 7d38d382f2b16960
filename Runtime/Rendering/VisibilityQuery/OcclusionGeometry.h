#pragma once

#include <cstdint>

// The geometric routines of the occlusion runtime, on 32-bit floats and
// without state. Planes (a, b, c, d) hold a point inside when
// a*x + b*y + c*z + d >= 0. Matrices are 16 floats, row-major (element
// (i, j) is float 4*i + j), and transform points as M * (p, 1).

struct Vec3
{
    float x, y, z;
};

struct Vec4
{
    float x, y, z, w;
};

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Component(Vec3 v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

struct Box3
{
    Vec3 min, max;
};

float Determinant4(const float* m);
void Inverse4(const float* m, float* out);
// out = B * A; A is copied first, so out may be A.
void Multiply4(float* out, const float* a, const float* b);
// The six planes of a clip matrix (near, far, four sides), normalised;
// finiteFar tells whether the far plane closes the volume.
void FrustumPlanesFromMatrix(const float* m, Vec4* planes, bool* finiteFar);
void OrthoFromBox(Vec3 min, Vec3 max, float* out);
void BasisFromDirection(Vec3 direction, float* out);
Vec3 IntersectThreePlanes(const Vec4& p0, const Vec4& p1, const Vec4& p2);
void CornersFromPlanes(const Vec4* planes, Vec3* corners);
// M as three rows of four.
Box3 TransformBox(const float* m, Vec3 min, Vec3 max);

bool SegmentIntersectsBox(const Box3& box, Vec3 p0, Vec3 p1);
bool SegmentCrossesQuad(Vec3 p0, Vec3 p1, const Vec3* quad);
bool BoxIntersectsQuad(const Box3& box, const Vec3* quad);
// Squared distance from point to the triangle (t0, t1, t2); a degenerate
// triangle gives the largest float.
float PointTriangleDistanceSquared(Vec3 t1, Vec3 t2, Vec3 point, Vec3 t0);
