/*
 * Answers point, overlap and distance queries on axis-aligned boxes and carries the boxes through
 * matrices and rigid transforms. Most box transforms send the centre through the full transform
 * and the extents through the absolute values of its 3x3 part; the corner variants instead gather
 * the eight transformed corners into an accumulating MinMaxAABB. TransformAABB picks one of two
 * SIMD kernels at run time, and the scalar routine sets the order of operations that both must
 * reproduce. A change to the order or precision of one of these three therefore has to be made in
 * all of them.
 */
#include "Runtime/Foundation/Geometry/AABB.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>
#include <immintrin.h>

#include "Runtime/Foundation/Geometry/AABBKernels.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/SimdSupport.h"

bool AABB::Contains(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated "inside" test so that a NaN in the point or the box returns false.
        if (!(m_Center[i] - m_Extent[i] <= point[i] && point[i] <= m_Center[i] + m_Extent[i]))
            return false;
    }
    return true;
}

void AABB::GetVertices(Vector3f out[8]) const
{
    const Vector3f lo = GetMin();
    const Vector3f hi = GetMax();
    // Bits 0, 1 and 2 of i choose the maximum on x, y and z: i = 5 (binary 101) gives (hi.x, lo.y,
    // hi.z).
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

// The stored bound is the first argument of std::min and std::max, so a NaN coordinate compares
// false and leaves the bound as it was. On the empty box the first finite point becomes both
// corners.
void MinMaxAABB::Encapsulate(const Vector3f& point)
{
    for (int i = 0; i < 3; ++i)
    {
        m_Min[i] = std::min(m_Min[i], point[i]);
        m_Max[i] = std::max(m_Max[i], point[i]);
    }
}

bool MinMaxAABB::Overlaps(const MinMaxAABB& other) const
{
    for (int i = 0; i < 3; ++i)
    {
        // One separated axis is enough to decide. The default empty box has an infinite minimum,
        // so it overlaps no finite box.
        if (m_Min[i] > other.m_Max[i] || other.m_Min[i] > m_Max[i])
            return false;
    }
    return true;
}

bool MinMaxAABB::Intersects(const MinMaxAABB& other, MinMaxAABB& outIntersection) const
{
    // On failure outIntersection keeps its old value.
    if (!Overlaps(other))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        // Each component is read before it is overwritten, so the output may be either operand.
        // The ranges [0, 2] and [1, 3] give [1, 2].
        outIntersection.m_Min[i] = std::max(m_Min[i], other.m_Min[i]);
        outIntersection.m_Max[i] = std::min(m_Max[i], other.m_Max[i]);
    }
    return true;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    double sum = 0.0;
    Vector3f clamped = point;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = box.m_Center[i] - box.m_Extent[i];
        const float hi = box.m_Center[i] + box.m_Extent[i];
        if (point[i] < lo)
        {
            // Widening before the subtraction keeps the bits that a float difference could round
            // away.
            const double d = double(lo) - point[i];
            sum += d * d;
            clamped[i] = lo;
        }
        else if (point[i] > hi)
        {
            const double d = double(point[i]) - hi;
            sum += d * d;
            clamped[i] = hi;
        }
    }
    outSqrDistance = static_cast<float>(sum);
    // The test is on the rounded float, so the outputs agree: a point 1e-30 outside has a squared
    // distance of 1e-60, which becomes 0 as a float, and the point itself is returned instead of
    // the clamped one.
    outPoint = outSqrDistance == 0.0f ? point : clamped;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        // The differences are rounded to float here before they are squared, unlike in
        // ClosestPointOnAABB, so the two functions can differ in the last bits.
        const float below = (box.m_Center[i] - box.m_Extent[i]) - point[i];
        const float above = point[i] - (box.m_Center[i] + box.m_Extent[i]);
        if (below > 0.0f)
            sum += double(below) * below;
        else if (above > 0.0f)
            sum += double(above) * above;
    }
    return static_cast<float>(sum);
}

namespace
{
// Extent on axis i = Σⱼ |R(i, j)|·extentⱼ for a column-major 3x3 block read through get(i, j).
template <class Get> Vector3f AbsoluteExtent(const Vector3f& extent, Get get)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
    {
        // Some corner has the signs that make all three terms positive, and that corner sets the
        // reach along axis i. A 45 degree turn about z takes extents (1, 1, 1) to about (1.414,
        // 1.414, 1).
        out[i] = static_cast<float>(std::fabs(double(get(i, 0))) * extent.x + std::fabs(double(get(i, 1))) * extent.y +
                                    std::fabs(double(get(i, 2))) * extent.z);
    }
    return out;
}

// Grows the empty box by the eight corners, picked by the bits of i as in AABB::GetVertices.
MinMaxAABB TransformedCornerBounds(const Vector3f& lo, const Vector3f& hi, const Matrix4x4f& matrix)
{
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    }
    return bounds;
}
} // namespace

void TransformAABBScalar(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    // The centre is held in a local and AbsoluteExtent returns by value, so out may be the same
    // object as box.
    const Vector3f center = matrix.MultiplyPoint3(box.m_Center);
    out.m_Extent = AbsoluteExtent(box.m_Extent, [&](int r, int c) { return matrix.Get(r, c); });
    out.m_Center = center;
}

namespace
{
// Rows 0-1 and rows 2-3 of a column, widened to double.
struct WideColumn
{
    __m128d low;
    __m128d high;
};

WideColumn Widen(const float* column)
{
    // _mm_cvtps_pd converts just the lower two floats, so the upper pair is first moved down.
    const __m128 c = _mm_loadu_ps(column);
    return {_mm_cvtps_pd(c), _mm_cvtps_pd(_mm_movehl_ps(c, c))};
}

__m128d AbsoluteOf(__m128d v)
{
    // -0.0 has only its sign bit set; and-not clears that bit and keeps the others.
    return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
}

// ((a·x + b·y) + c·z), the order of the scalar sums.
__m128d SumOfProducts(__m128d a, __m128d x, __m128d b, __m128d y, __m128d c, __m128d z)
{
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, x), _mm_mul_pd(b, y)), _mm_mul_pd(c, z));
}

__m128 Narrow(__m128d low, __m128d high)
{
    // Each conversion leaves its two floats in the lower half of a register; the move joins them
    // back in row order.
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}
} // namespace

// The scalar sums two rows at a time in double lanes: the same products and
// additions in the same order, so the results match bit for bit.
void TransformAABBSSE2(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    // m_Data is column-major, so offsets 0, 4, 8 and 12 start the columns. Matrix and box are
    // fully read into registers before the first store.
    const WideColumn c0 = Widen(matrix.m_Data + 0);
    const WideColumn c1 = Widen(matrix.m_Data + 4);
    const WideColumn c2 = Widen(matrix.m_Data + 8);
    const WideColumn c3 = Widen(matrix.m_Data + 12);
    const __m128d x = _mm_set1_pd(box.m_Center.x);
    const __m128d y = _mm_set1_pd(box.m_Center.y);
    const __m128d z = _mm_set1_pd(box.m_Center.z);
    const __m128d ex = _mm_set1_pd(box.m_Extent.x);
    const __m128d ey = _mm_set1_pd(box.m_Extent.y);
    const __m128d ez = _mm_set1_pd(box.m_Extent.z);

    const __m128 center = Narrow(_mm_add_pd(SumOfProducts(c0.low, x, c1.low, y, c2.low, z), c3.low),
                                 _mm_add_pd(SumOfProducts(c0.high, x, c1.high, y, c2.high, z), c3.high));
    // The translation column c3 is left out, since moving a box does not change its size.
    const __m128 extent =
        Narrow(SumOfProducts(AbsoluteOf(c0.low), ex, AbsoluteOf(c1.low), ey, AbsoluteOf(c2.low), ez),
               SumOfProducts(AbsoluteOf(c0.high), ex, AbsoluteOf(c1.high), ey, AbsoluteOf(c2.high), ez));

    // Centre then extent, three floats each; box and out may be the same.
    static_assert(offsetof(AABB, m_Extent) == 3 * sizeof(float), "AABB packs its two vectors");
    float* to = &out.m_Center.x;
    // This store writes four floats, so its last lane lands in m_Extent.x and the next store must
    // come after it to put the real extent there. The extent is written as two floats and then
    // one, because a four-float store would run past the end of the box.
    _mm_storeu_ps(to, center);
    _mm_storel_pi(reinterpret_cast<__m64*>(to + 3), extent);
    _mm_store_ss(to + 5, _mm_movehl_ps(extent, extent));
}

// The same sums with a whole column in four double lanes. A product of two
// floats is exact in double, so a fused multiply-add rounds exactly where the
// separate multiply and add do.
__attribute__((target("avx2,fma"))) void TransformAABBAVX2(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    const __m256d c0 = _mm256_cvtps_pd(_mm_loadu_ps(matrix.m_Data + 0));
    const __m256d c1 = _mm256_cvtps_pd(_mm_loadu_ps(matrix.m_Data + 4));
    const __m256d c2 = _mm256_cvtps_pd(_mm_loadu_ps(matrix.m_Data + 8));
    const __m256d c3 = _mm256_cvtps_pd(_mm_loadu_ps(matrix.m_Data + 12));
    // The box's six floats: centre x, y, z and extent x, then extent y, z.
    static_assert(offsetof(AABB, m_Extent) == 3 * sizeof(float), "AABB packs its two vectors");
    const float* from = &box.m_Center.x;
    const __m256d low = _mm256_cvtps_pd(_mm_loadu_ps(from));
    // Loads eight bytes only, extent y and z; a full four-float load from here would read past the
    // box.
    const __m256d high = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 4))));
    const __m256d sign = _mm256_set1_pd(-0.0);
    // The permute constants 0x00, 0x55, 0xAA and 0xFF copy lane 0, 1, 2 or 3 to all lanes. The
    // innermost product is x, then y and z are added and the translation last, which is the scalar
    // order.
    const __m256d center =
        _mm256_add_pd(_mm256_fmadd_pd(c2, _mm256_permute4x64_pd(low, 0xAA),
                                      _mm256_fmadd_pd(c1, _mm256_permute4x64_pd(low, 0x55),
                                                      _mm256_mul_pd(c0, _mm256_permute4x64_pd(low, 0x00)))),
                      c3);
    // Extent x sits in lane 3 of low, while y and z are lanes 0 and 1 of high.
    const __m256d extent =
        _mm256_fmadd_pd(_mm256_andnot_pd(sign, c2), _mm256_permute4x64_pd(high, 0x55),
                        _mm256_fmadd_pd(_mm256_andnot_pd(sign, c1), _mm256_permute4x64_pd(high, 0x00),
                                        _mm256_mul_pd(_mm256_andnot_pd(sign, c0), _mm256_permute4x64_pd(low, 0xFF))));
    const __m128 e = _mm256_cvtpd_ps(extent);
    float* to = &out.m_Center.x;
    _mm_storeu_ps(to, _mm256_cvtpd_ps(center));
    _mm_storel_pi(reinterpret_cast<__m64*>(to + 3), e);
    _mm_store_ss(to + 5, _mm_movehl_ps(e, e));
}

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    // The kernel is compiled for both instruction sets, so both must be present; on a processor
    // lacking either it could stop with an illegal instruction.
    if (CpuHasAVX2() && CpuHasFMA())
        TransformAABBAVX2(box, matrix, out);
    else
        TransformAABBSSE2(box, matrix, out);
}

void TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    // The bounds are complete before out is assigned, so out may be box. For an affine matrix this
    // is the box of TransformAABB up to rounding, at the cost of eight point transforms.
    out = TransformedCornerBounds(box.GetMin(), box.GetMax(), matrix).ToAABB();
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    out = TransformedCornerBounds(box.m_Min, box.m_Max, matrix);
}

void TransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    const Vector3f center = position + r.MultiplyVector3(box.m_Center);
    out.m_Extent = AbsoluteExtent(box.m_Extent, [&](int i, int j) { return r.Get(i, j); });
    out.m_Center = center;
}

void InverseTransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                             AABB& out)
{
    Matrix3x3f r;
    // The conjugate is the inverse only for a unit quaternion, so rotation must be normalised. The
    // position is subtracted before rotating, undoing the rotate-then-translate order of the
    // forward function.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    const Vector3f center = r.MultiplyVector3(box.m_Center - position);
    out.m_Extent = AbsoluteExtent(box.m_Extent, [&](int i, int j) { return r.Get(i, j); });
    out.m_Center = center;
}

AABB CalculateBounds(const Vector3f* points, size_t count, const Matrix4x4f& matrix)
{
    if (points == nullptr || count == 0)
        return AABB(Vector3f(), Vector3f(kInfinity, kInfinity, kInfinity));
    MinMaxAABB bounds;
    // A matrix that passes with this tolerance is treated as the identity, so a tiny offset or
    // rotation in it is not applied to the points.
    if (matrix.IsIdentity(0.00001f))
    {
        for (size_t i = 0; i < count; ++i)
            bounds.Encapsulate(points[i]);
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            bounds.Encapsulate(matrix.MultiplyPoint3(points[i]));
    }
    return bounds.ToAABB();
}

// Half the length of the cross product of two edges, with the products taken in double. For (0, 0,
// 0), (3, 0, 0), (0, 4, 0) only z = -12 remains and the area is 6; collinear points give 0.
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f u = c - a;
    const Vector3f v = b - a;
    const double x = double(u.y) * v.z - double(u.z) * v.y;
    const double y = double(u.z) * v.x - double(u.x) * v.z;
    const double z = double(u.x) * v.y - double(u.y) * v.x;
    return static_cast<float>(0.5 * std::sqrt(x * x + y * y + z * z));
}
