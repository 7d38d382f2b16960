/*
 * Builds and inverts matrices, turns a clip matrix into planes and corners, and answers overlap
 * and distance queries, keeping no state between calls. Data flows from a matrix through
 * FrustumPlanesFromMatrix to CornersFromPlanes, which relies on the plane order the former writes
 * and returns corners in the perimeter order the quad tests need. BoxIntersectsQuad goes from
 * cheap to costly: corner codes, then SegmentIntersectsBox per edge, then SegmentCrossesQuad.
 * Divisions by a determinant, an extent or a normal's length are mostly unguarded, so singular or
 * empty input yields infinities or NaN rather than an error.
 */
#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// 2x2 minors of rows 0 and 1 (s) and of rows 2 and 3 (c).
struct Minors
{
    // Both arrays order the column pairs 01, 02, 03, 12, 13, 23; the cofactor formulas in
    // Determinant4 and Inverse4 index them by that order.
    float s[6], c[6];
    explicit Minors(const float* m)
    {
        s[0] = m[0] * m[5] - m[1] * m[4];
        s[1] = m[0] * m[6] - m[2] * m[4];
        s[2] = m[0] * m[7] - m[3] * m[4];
        s[3] = m[1] * m[6] - m[2] * m[5];
        s[4] = m[1] * m[7] - m[3] * m[5];
        s[5] = m[2] * m[7] - m[3] * m[6];
        c[0] = m[8] * m[13] - m[9] * m[12];
        c[1] = m[8] * m[14] - m[10] * m[12];
        c[2] = m[8] * m[15] - m[11] * m[12];
        c[3] = m[9] * m[14] - m[10] * m[13];
        c[4] = m[9] * m[15] - m[11] * m[13];
        c[5] = m[10] * m[15] - m[11] * m[14];
    }
};

Vec3 Row(const Vec4& p)
{
    return {p.x, p.y, p.z};
}

// Scales w along with the normal, so that evaluating the plane at a point gives a signed distance.
// The normal must not be zero.
Vec4 Normalised(Vec4 p)
{
    const float inv = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x * inv, p.y * inv, p.z * inv, p.w * inv};
}

Vec4 MatrixRow(const float* m, int i)
{
    return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]};
}

Vec4 Add(Vec4 a, Vec4 b, float sign)
{
    return {a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w};
}

// Two bits per axis: bit 2k for below the minimum, bit 2k + 1 for above the maximum. A point left
// of the box and beyond its high z face gets 1 + 32 = 33. A point on a face sets no bit, so 0
// means inside or touching.
uint32_t Outcode(const Box3& box, Vec3 p)
{
    uint32_t code = 0;
    for (int k = 0; k < 3; ++k)
    {
        const float v = Component(p, k);
        code |= (v < Component(box.min, k) ? 1u : 0u) << (2 * k);
        code |= (v > Component(box.max, k) ? 1u : 0u) << (2 * k + 1);
    }
    return code;
}
} // namespace

// Expands along row 0, so only the minors of the two lower rows are used.
float Determinant4(const float* m)
{
    const Minors n(m);
    const float* c = n.c;
    return m[0] * (m[5] * c[5] - m[6] * c[4] + m[7] * c[3]) - m[1] * (m[4] * c[5] - m[6] * c[2] + m[7] * c[1]) +
           m[2] * (m[4] * c[4] - m[5] * c[2] + m[7] * c[0]) - m[3] * (m[4] * c[3] - m[5] * c[1] + m[6] * c[0]);
}

// The source is copied first, so out may be the same matrix. The matrix must be invertible.
void Inverse4(const float* source, float* out)
{
    float m[16];
    std::memcpy(m, source, sizeof m);
    // An exact comparison: a last row that is off by rounding takes the general path, which
    // handles it too.
    if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f)
    {
        // Affine: invert the 3x3 part by its cofactors, then the translation.
        float r[9] = {m[5] * m[10] - m[6] * m[9], m[2] * m[9] - m[1] * m[10], m[1] * m[6] - m[2] * m[5],
                      m[6] * m[8] - m[4] * m[10], m[0] * m[10] - m[2] * m[8], m[2] * m[4] - m[0] * m[6],
                      m[4] * m[9] - m[5] * m[8],  m[1] * m[8] - m[0] * m[9],  m[0] * m[5] - m[1] * m[4]};
        // r already holds the transposed cofactors, so row 0 of the matrix times column 0 of r is
        // the determinant.
        const float inv = 1.0f / (m[0] * r[0] + m[1] * r[3] + m[2] * r[6]);
        for (float& v : r)
            v *= inv;
        const float t[3] = {m[3], m[7], m[11]};
        for (int i = 0; i < 3; ++i)
        {
            out[4 * i] = r[3 * i];
            out[4 * i + 1] = r[3 * i + 1];
            out[4 * i + 2] = r[3 * i + 2];
            // The inverse of p -> R * p + t is p -> R' * p - R' * t, with R' the inverted 3x3
            // part; hence the negated product.
            out[4 * i + 3] = -(r[3 * i] * t[0] + r[3 * i + 1] * t[1] + r[3 * i + 2] * t[2]);
        }
        out[12] = out[13] = out[14] = 0.0f;
        out[15] = 1.0f;
        return;
    }
    const Minors n(m);
    const float* s = n.s;
    const float* c = n.c;
    float a[16] = {m[5] * c[5] - m[6] * c[4] + m[7] * c[3],     -m[1] * c[5] + m[2] * c[4] - m[3] * c[3],
                   m[13] * s[5] - m[14] * s[4] + m[15] * s[3],  -m[9] * s[5] + m[10] * s[4] - m[11] * s[3],
                   -m[4] * c[5] + m[6] * c[2] - m[7] * c[1],    m[0] * c[5] - m[2] * c[2] + m[3] * c[1],
                   -m[12] * s[5] + m[14] * s[2] - m[15] * s[1], m[8] * s[5] - m[10] * s[2] + m[11] * s[1],
                   m[4] * c[4] - m[5] * c[2] + m[7] * c[0],     -m[0] * c[4] + m[1] * c[2] - m[3] * c[0],
                   m[12] * s[4] - m[13] * s[2] + m[15] * s[0],  -m[8] * s[4] + m[9] * s[2] - m[11] * s[0],
                   -m[4] * c[3] + m[5] * c[1] - m[6] * c[0],    m[0] * c[3] - m[1] * c[1] + m[2] * c[0],
                   -m[12] * s[3] + m[13] * s[1] - m[14] * s[0], m[8] * s[3] - m[9] * s[1] + m[10] * s[0]};
    // Row 0 of the adjugate times column 0 of the matrix, which reuses the cofactors instead of
    // calling Determinant4.
    const float det = m[0] * a[0] + m[4] * a[1] + m[8] * a[2] + m[12] * a[3];
    if (det != 1.0f)
    {
        const float inv = 1.0f / det;
        for (float& v : a)
            v *= inv;
    }
    std::memcpy(out, a, sizeof a);
}

// With points as columns, the result applies a first and then b. Both inputs are copied, so out
// may also be b.
void Multiply4(float* out, const float* a, const float* b)
{
    float copy[16];
    std::memcpy(copy, a, sizeof copy);
    float bCopy[16];
    std::memcpy(bCopy, b, sizeof bCopy);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = bCopy[4 * i] * copy[j] + bCopy[4 * i + 1] * copy[4 + j] + bCopy[4 * i + 2] * copy[8 + j] +
                             bCopy[4 * i + 3] * copy[12 + j];
}

void FrustumPlanesFromMatrix(const float* m, Vec4* planes, bool* finiteFar)
{
    const Vec4 r0 = MatrixRow(m, 0), r1 = MatrixRow(m, 1), r2 = MatrixRow(m, 2), r3 = MatrixRow(m, 3);
    // The near plane is row 2 alone because clip depth runs from 0 to w; x and y run from -w to w,
    // so their planes add or subtract a row from row 3. The order is near, far, x high, x low, y
    // high, y low.
    planes[0] = r2;
    planes[1] = Add(r3, r2, -1.0f);
    planes[2] = Add(r3, r0, -1.0f);
    planes[3] = Add(r3, r0, 1.0f);
    planes[4] = Add(r3, r1, -1.0f);
    planes[5] = Add(r3, r1, 1.0f);
    // Tested before normalising, while a zero normal can still be recognised. With rows 2 and 3 of
    // (0, 0, 1, -n) and (0, 0, 1, 0), the far plane is (0, 0, 0, n): it has no direction,
    // finiteFar is false, and planes[1] holds no usable values after the loop.
    const Vec3 farNormal = Row(planes[1]);
    *finiteFar = std::sqrt(Dot(farNormal, farNormal)) > 0.0f && Dot(Row(planes[0]), farNormal) < 0.0f;
    for (int i = 0; i < 6; ++i)
        planes[i] = Normalised(planes[i]);
}

// Maps x and y to -1..1 and z to 0..1, the depth range FrustumPlanesFromMatrix expects. For z from
// 2 to 10 the scale is 1/8 and the offset -0.25, so 2 goes to 0 and 10 to 1. The box needs a
// non-zero extent on each axis.
void OrthoFromBox(Vec3 min, Vec3 max, float* out)
{
    std::fill(out, out + 16, 0.0f);
    out[0] = 2.0f / (max.x - min.x);
    out[3] = -(max.x + min.x) / (max.x - min.x);
    out[5] = 2.0f / (max.y - min.y);
    out[7] = -(max.y + min.y) / (max.y - min.y);
    out[10] = 1.0f / (max.z - min.z);
    out[11] = -min.z / (max.z - min.z);
    out[15] = 1.0f;
}

// Writes a rotation part whose columns are side, u and the unit direction; d must not be zero. The
// columns are orthonormal but left-handed: for (0, 0, 1) they are (1, 0, 0), (0, -1, 0) and (0, 0,
// 1), with determinant -1.
void BasisFromDirection(Vec3 d, float* out)
{
    const Vec3 n = d * (1.0f / std::sqrt(Dot(d, d)));
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // u is perpendicular to n by swapping two components and negating one. Leaving out the
    // smallest component keeps u well away from zero length; ties prefer x, then y.
    Vec3 u;
    if (ay >= ax && ax <= az)
        u = {0.0f, -n.z, n.y};
    else if (ay <= ax && ay <= az)
        u = {-n.z, 0.0f, n.x};
    else
        u = {-n.y, n.x, 0.0f};
    const float length = std::sqrt(Dot(u, u));
    if (length != 0.0f)
        u = u * (1.0f / length);
    Vec3 side = Cross(n, u);
    const float sideLength = std::sqrt(Dot(side, side));
    if (sideLength != 0.0f)
        side = side * (1.0f / sideLength);
    const Vec3 columns[3] = {side, u, n};
    std::fill(out, out + 16, 0.0f);
    for (int j = 0; j < 3; ++j)
    {
        out[j] = columns[j].x;
        out[4 + j] = columns[j].y;
        out[8 + j] = columns[j].z;
    }
    out[15] = 1.0f;
}

// Solves the three plane equations by Cramer's rule. The normals must be linearly independent, or
// the divisor is zero.
Vec3 IntersectThreePlanes(const Vec4& p0, const Vec4& p1, const Vec4& p2)
{
    const Vec3 n0 = Row(p0), n1 = Row(p1), n2 = Row(p2);
    const Vec3 c12 = Cross(n1, n2), c20 = Cross(n2, n0), c01 = Cross(n0, n1);
    const Vec3 sum = c12 * p0.w + c20 * p1.w + c01 * p2.w;
    return sum * (-1.0f / Dot(n0, c12));
}

void CornersFromPlanes(const Vec4* planes, Vec3* corners)
{
    // IntersectThreePlanes for each corner, its cross products made once per
    // pair of planes (each pair meets at two corners).
    Vec3 n[6];
    for (int k = 0; k < 6; ++k)
        n[k] = Row(planes[k]);
    Vec3 sides[2][2], nearSide[2][2], nearTop[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            sides[a][b] = Cross(n[2 + a], n[4 + b]);
            nearSide[a][b] = Cross(n[4 + b], n[a]);
            nearTop[a][b] = Cross(n[a], n[2 + b]);
        }
    for (int i = 0; i < 8; ++i)
    {
        // Bit 2 of i picks near or far, bit 1 plane 2 or 3, bit 0 plane 4 or 5.
        const int e = i >> 2, a = (i >> 1) & 1, b = i & 1;
        const Vec3& c12 = sides[a][b];
        const Vec3 sum = c12 * planes[e].w + nearSide[e][b] * planes[2 + a].w + nearTop[e][a] * planes[4 + b].w;
        corners[i] = sum * (-1.0f / Dot(n[e], c12));
    }
    // The bit order would visit each face in a zigzag. Swapping its first two corners makes
    // neighbours in the array share an edge, as BoxIntersectsQuad requires of a quad.
    std::swap(corners[0], corners[1]);
    std::swap(corners[4], corners[5]);
}

Box3 TransformBox(const float* m, Vec3 min, Vec3 max)
{
    Box3 out;
    float lo[3], hi[3];
    const float mins[3] = {min.x, min.y, min.z}, maxs[3] = {max.x, max.y, max.z};
    for (int i = 0; i < 3; ++i)
    {
        float a = 0.0f, b = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            // A negative coefficient swaps which end gives the minimum, so each product is sorted
            // on its own. With coefficient -2, offset 5 and x in 1..3, the products -2 and -6 give
            // the range -1..3.
            const float e = m[4 * i + j] * mins[j], f = m[4 * i + j] * maxs[j];
            a += std::min(e, f);
            b += std::max(e, f);
        }
        lo[i] = a + m[4 * i + 3];
        hi[i] = b + m[4 * i + 3];
    }
    out.min = {lo[0], lo[1], lo[2]};
    out.max = {hi[0], hi[1], hi[2]};
    return out;
}

// Separating axis test on half extents: the three box axes, then the cross products of the segment
// with x, y and z. Touching counts as a hit, since only a strictly greater distance rejects.
bool SegmentIntersectsBox(const Box3& box, Vec3 p0, Vec3 p1)
{
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 e = (box.max - box.min) * 0.5f;
    const Vec3 h = (p1 - p0) * 0.5f;
    const Vec3 c = (p0 + h) - centre;
    const Vec3 ah = {std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    if (std::fabs(c.x) > ah.x + e.x || std::fabs(c.y) > ah.y + e.y || std::fabs(c.z) > ah.z + e.z)
        return false;
    if (std::fabs(c.z * h.y - c.y * h.z) > e.y * ah.z + e.z * ah.y)
        return false;
    if (std::fabs(c.x * h.z - c.z * h.x) > e.x * ah.z + e.z * ah.x)
        return false;
    // For half extents of 1 about the origin and a segment from (3, 0, 0) to (0, 3, 0), the box
    // axes find no gap, but here 4.5 > 3 rejects it.
    if (std::fabs(c.y * h.x - c.x * h.y) > e.x * ah.y + e.y * ah.x)
        return false;
    return true;
}

// The quad must be convex and flat, with its corners in perimeter order; either winding works. An
// end on the plane counts with the non-negative side, so a segment lying in the plane does not
// cross.
bool SegmentCrossesQuad(Vec3 p0, Vec3 p1, const Vec3* q)
{
    auto side = [&](Vec3 p) { return Dot(q[0] - p, Cross(q[1] - p, q[2] - p)); };
    if ((side(p0) < 0.0f) == (side(p1) < 0.0f))
        return false;
    // The edges all run the same way round, so the line passes inside exactly when it has the same
    // turning sense about each of them.
    const int edges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    bool first = false;
    for (int k = 0; k < 4; ++k)
    {
        const Vec3 qa = q[edges[k][0]], qb = q[edges[k][1]];
        const bool positive = Dot(p0 - qa, Cross(p1 - qa, qb - qa)) >= 0.0f;
        if (k == 0)
            first = positive;
        else if (positive != first)
            return false;
    }
    return true;
}

bool BoxIntersectsQuad(const Box3& box, const Vec3* quad)
{
    uint32_t shared = ~0u;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t code = Outcode(box, quad[i]);
        if (code == 0)
            return true;
        shared &= code;
    }
    // A bit left in all four codes means the whole quad lies beyond one face of the box.
    if (shared != 0)
        return false;
    for (int i = 0; i < 4; ++i)
        if (SegmentIntersectsBox(box, quad[i], quad[(i + 1) & 3]))
            return true;
    // What remains is a box that pierces the quad's interior without touching its edges. The box
    // diagonal running most nearly along the normal then crosses the quad, so testing that one
    // suffices.
    const Vec3 n = Cross(quad[1] - quad[0], quad[2] - quad[0]);
    const Vec3 from = {n.x < 0 ? box.max.x : box.min.x, n.y < 0 ? box.max.y : box.min.y,
                       n.z < 0 ? box.max.z : box.min.z};
    const Vec3 to = {n.x < 0 ? box.min.x : box.max.x, n.y < 0 ? box.min.y : box.max.y, n.z < 0 ? box.min.z : box.max.z};
    return SegmentCrossesQuad(from, to, quad);
}

// Minimises the squared distance over t0 + s * e0 + t * e1 with s, t >= 0 and s + t <= 1. The
// signs of s, t and s + t - det choose the region, and with it the edge or corner to clamp to.
float PointTriangleDistanceSquared(Vec3 t1, Vec3 t2, Vec3 point, Vec3 t0)
{
    const Vec3 e0 = t1 - t0, e1 = t2 - t0, diff = t0 - point;
    const float a = Dot(e0, e0), b = Dot(e0, e1), c = Dot(e1, e1);
    const float d = Dot(e0, diff), e = Dot(e1, diff), f = Dot(diff, diff);
    // This is four times the squared area, so triangles with an area below 0.005 count as
    // degenerate whatever their shape.
    const float det = std::fabs(a * c - b * b);
    if (det < 0.0001f)
        return 3.4028235e38f;
    // Still scaled by det; only the interior case divides, the others replace both values.
    float s = b * e - c * d, t = b * d - a * e;
    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            if (t < 0.0f) // region 4
            {
                // d and e cannot both be negative in this region in exact arithmetic, so at most
                // one of the two edges can improve on the corner t0.
                if (d < 0.0f)
                {
                    t = 0.0f;
                    s = -d >= a ? 1.0f : -d / a;
                }
                else
                {
                    s = 0.0f;
                    t = e >= 0.0f ? 0.0f : (-e >= c ? 1.0f : -e / c);
                }
            }
            else // region 3
            {
                s = 0.0f;
                t = e >= 0.0f ? 0.0f : (-e >= c ? 1.0f : -e / c);
            }
        }
        else if (t < 0.0f) // region 5
        {
            t = 0.0f;
            s = d >= 0.0f ? 0.0f : (-d >= a ? 1.0f : -d / a);
        }
        else // region 0
        {
            s /= det;
            t /= det;
        }
    }
    else
    {
        auto edge12 = [&]()
        {
            // The minimum along s + t = 1. For the triangle (0,0,0), (1,0,0), (0,1,0) and the
            // point (1,1,0), numer is 1 and denom 2, so s = t = 0.5 and the result is 0.5.
            const float numer = c + e - b - d;
            if (numer <= 0.0f)
                s = 0.0f;
            else
            {
                const float denom = a - 2.0f * b + c;
                s = numer >= denom ? 1.0f : numer / denom;
            }
            t = 1.0f - s;
        };
        if (s < 0.0f) // region 2
        {
            const float tmp0 = b + d, tmp1 = c + e;
            if (tmp1 > tmp0)
                edge12();
            else
            {
                s = 0.0f;
                t = tmp1 <= 0.0f ? 1.0f : (e >= 0.0f ? 0.0f : -e / c);
            }
        }
        else if (t < 0.0f) // region 6
        {
            // Mirrors region 2 with the roles of s and t exchanged, so t is solved first and s
            // follows from it.
            const float tmp0 = b + e, tmp1 = a + d;
            if (tmp1 > tmp0)
            {
                const float numer = tmp1 - tmp0, denom = a - 2.0f * b + c;
                t = numer >= denom ? 1.0f : numer / denom;
                s = 1.0f - t;
            }
            else
            {
                t = 0.0f;
                s = tmp1 <= 0.0f ? 1.0f : (d >= 0.0f ? 0.0f : -d / a);
            }
        }
        else // region 1
            edge12();
    }
    const float distance = a * s * s + 2.0f * b * s * t + c * t * t + 2.0f * d * s + 2.0f * e * t + f;
    // Rounding can push a distance near zero slightly negative; the absolute value keeps it valid
    // for a square root.
    return std::fabs(distance);
}
