/*
 * Builds, combines, classifies and inverts 4x4 float matrices stored column-major, with the
 * translation in elements 12 to 14, and applies them to points and directions. Matrix products and
 * transforms are summed in double and rounded to float at the end. General inversion runs Gaussian
 * elimination with row pivoting on the matrix beside an identity, in SSE or plain floats, and
 * InvertMatrix4x4Full picks the AVX build at run time when the CPU has it. A cheaper inverse
 * handles affine matrices through the 3x3 block. Both kinds of inverse zero the output and return
 * false for a matrix they reject.
 */
#include "Runtime/Foundation/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/MatrixInverseKernels.h"
#include "Runtime/Foundation/Math/SimdSupport.h"

namespace
{
// Clears element 15 too, so a caller that wants an affine matrix must set it back to 1.
void SetZero(Matrix4x4f& m)
{
    for (float& e : m.m_Data)
        e = 0.0f;
}

// Toggles just the sign bit, so 0 becomes -0 and a NaN keeps its payload.
float FlipSign(float value)
{
    return BitsAsFloat(FloatAsBits(value) ^ 0x80000000u);
}

// Touches three elements and nothing else; the caller must already have filled in the rest of the
// matrix.
void WriteTranslation(Matrix4x4f& m, const Vector3f& t)
{
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}
} // namespace

// Treats p as having w = 1 and does not read the bottom row, so a projection matrix gets no divide
// by w here.
Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    const double x = p.x, y = p.y, z = p.z;
    const float* m = m_Data;
    return Vector3f(static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                    static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                    static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]));
}

// Leaves out elements 12 to 14, so directions turn and scale but do not move.
Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    const double x = v.x, y = v.y, z = v.z;
    const float* m = m_Data;
    return Vector3f(static_cast<float>(m[0] * x + m[4] * y + m[8] * z),
                    static_cast<float>(m[1] * x + m[5] * y + m[9] * z),
                    static_cast<float>(m[2] * x + m[6] * y + m[10] * z));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    WriteTranslation(*this, t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero(*this);
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndColumns(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

// The vectors become rows, where SetColumns makes them columns. The matrix therefore maps v to its
// dot products with x, y and z; for orthonormal axes that is the inverse of SetColumns.
Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetZero(*this);
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndColumns(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                              const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &position};
    for (int c = 0; c < 4; ++c)
    {
        m_Data[c * 4 + 0] = columns[c]->x;
        m_Data[c * 4 + 1] = columns[c]->y;
        m_Data[c * 4 + 2] = columns[c]->z;
        // The bottom row becomes 0, 0, 0, 1, which keeps the matrix affine.
        m_Data[c * 4 + 3] = (c == 3) ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // This overwrites the whole matrix, so the translation has to be written afterwards.
    QuaternionToMatrix(rotation, *this);
    WriteTranslation(*this, position);
    return *this;
}

// Scale acts first, then rotation, then translation, because the scale multiplies the columns of
// the finished rotation. Scale (2, 1, 1) doubles column 0 and leaves the position alone.
Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

// Inverse of SetTR for a unit quaternion, without a general inversion: the conjugate undoes the
// rotation, and the translation is the negated position turned by that inverse rotation. With no
// rotation, position (5, 0, 0) gives a translation of -5 in x.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    const Quaternionf conjugate(FlipSign(rotation.x), FlipSign(rotation.y), FlipSign(rotation.z), rotation.w);
    QuaternionToMatrix(conjugate, *this);
    // MultiplyVector3 reads the rotation just stored in this matrix, so it must run after
    // QuaternionToMatrix.
    WriteTranslation(*this,
                     MultiplyVector3(Vector3f(FlipSign(position.x), FlipSign(position.y), FlipSign(position.z))));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    SetZero(*this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    m_Data[15] = 1.0f;
    return *this;
}

// Multiplies by a scale matrix on the right, so the scale acts before the existing transform and
// the translation stays. Row 3 is included, which keeps the product right for projection matrices
// as well.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= s[c];
    return *this;
}

// Multiplies by a translation on the right, so t is measured in the matrix's own input space. With
// a scale of 2 and a translation of 10 in x, translating by 3 gives 10 + 2 · 3 = 16.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
    {
        const double sum = double(Get(r, 0)) * t.x + double(Get(r, 1)) * t.y + double(Get(r, 2)) * t.z;
        Get(r, 3) = static_cast<float>(double(Get(r, 3)) + sum);
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting at c = r + 1 visits each pair across the diagonal once; a full loop would swap
    // every pair twice and change nothing.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    // The output is also the left operand, so the multiply routine must accept that overlap.
    MultiplyMatrices4x4(*this, other, *this);
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return CompareApproximately(*this, identity, epsilon);
}

// Returns 0 when the three axis columns have about unit length, 1 when they share some other
// length, and 2 otherwise. Column lengths 2, 2, 2 give 1; lengths 1, 1, 2 have a ratio of 2 and
// give 2 at small tolerances. Mirroring and shear are not detected, as lengths alone are compared.
int Matrix4x4f::ClassifyScale(float tolerance) const
{
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = SqrMagnitude(Vector3f(Get(0, c), Get(1, c), Get(2, c)));
    const float minLength = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    const float maxLength = std::max(lengths[0], std::max(lengths[1], lengths[2]));
    // The squared lengths, not the lengths, are compared with 1 ± tolerance.
    if (1.0f - tolerance <= minLength && maxLength <= 1.0f + tolerance)
        return 0;
    // The zero test comes first so that a collapsed axis skips the division and is reported as 2.
    if (minLength != 0.0f && 1.0f + tolerance > std::sqrt(maxLength) / std::sqrt(minLength))
        return 1;
    return 2;
}

float Matrix4x4f::GetDeterminant() const
{
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = m_Data[i];
    // Expansion along the first two columns by their 2x2 minors (the 24 terms grouped).
    const double s0 = m[0] * m[5] - m[1] * m[4];
    const double s1 = m[0] * m[6] - m[2] * m[4];
    const double s2 = m[0] * m[7] - m[3] * m[4];
    const double s3 = m[1] * m[6] - m[2] * m[5];
    const double s4 = m[1] * m[7] - m[3] * m[5];
    const double s5 = m[2] * m[7] - m[3] * m[6];
    // Minors of the last two columns. Each is paired below with the minor of the other two rows:
    // s0 uses rows 0 and 1, c5 rows 2 and 3.
    const double c5 = m[10] * m[15] - m[11] * m[14];
    const double c4 = m[9] * m[15] - m[11] * m[13];
    const double c3 = m[9] * m[14] - m[10] * m[13];
    const double c2 = m[8] * m[15] - m[11] * m[12];
    const double c1 = m[8] * m[14] - m[10] * m[12];
    const double c0 = m[8] * m[13] - m[9] * m[12];
    return static_cast<float>(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

// The angle is the vertical one; aspect is width over height and narrows x alone. For 90 degrees
// and aspect 2 the cotangent is 1, so element 5 is 1 and element 0 is 0.5. An angle or aspect of 0
// would divide by zero.
Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane)
{
    const double halfAngle = Deg2Rad(fieldOfViewDegrees * 0.5f);
    const float cotangent = static_cast<float>(std::cos(halfAngle) / std::sin(halfAngle));
    SetPerspectiveCotan(cotangent, nearPlane, farPlane);
    // Must follow SetPerspectiveCotan, which writes the plain cotangent here.
    m_Data[0] = cotangent / aspect;
    return *this;
}

// The view looks down -z and w becomes -z, so after the divide the near plane lands at -1 and the
// far plane at 1. For planes 1 and 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 and z
// = -3 gives 3 / 3. The planes must differ.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane)
{
    SetZero(*this);
    const float depth = nearPlane - farPlane;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (nearPlane + farPlane) / depth;
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * nearPlane * farPlane / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    // The vertical pair enters bottom first: element 5 is positive when bottom > top.
    SetZero(*this);
    m_Data[0] = 2.0f * nearPlane / (right - left);
    // Zero for a frustum centred in x. This element multiplies z, so after the divide by -z it is
    // a constant sideways shift; left -1 and right 3 give 0.5.
    m_Data[8] = (right + left) / (right - left);
    m_Data[5] = 2.0f * nearPlane / (bottom - top);
    m_Data[9] = (bottom + top) / (bottom - top);
    m_Data[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m_Data[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    m_Data[11] = -1.0f;
    return *this;
}

// Maps the box linearly onto -1..1 on each axis, with z = -nearPlane going to -1, and w stays 1.
// For left 0 and right 4, elements 0 and 12 are 0.5 and -1, so x = 0 gives -1 and x = 4 gives 1.
// Opposite sides must not coincide.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    SetZero(*this);
    m_Data[0] = 2.0f / (right - left);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[10] = -2.0f / (farPlane - nearPlane);
    m_Data[14] = -(nearPlane + farPlane) / (farPlane - nearPlane);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    const float depth = newFar - newNear;
    // A bottom row of 0, 0, 0, 1 means an orthographic projection, whose x and y terms do not
    // depend on the planes, so replacing the depth terms is enough.
    if (m_Data[3] == 0.0f && m_Data[7] == 0.0f && m_Data[11] == 0.0f && m_Data[15] == 1.0f)
    {
        m_Data[10] = -2.0f / depth;
        m_Data[14] = -(newNear + newFar) / depth;
        return *this;
    }
    // Extents of the frustum at the new near plane, then a standard frustum rebuilt from them.
    const float nearRatio = newNear / oldNear;
    // Element 0 is 2 · near / width, so this recovers the width and carries it to the new near
    // plane. With oldNear 1, element 0 equal to 1 and newNear 2 the width is 4; dividing 2 · 2 by
    // it below gives 1 again, so the field of view is kept.
    const float scaleX = 2.0f * oldNear / m_Data[0] * nearRatio;
    // Element 8 is (right + left) / (right - left), so kx is the share of the width that lies up
    // to the right edge: 0.5 when centred.
    const float kx = (m_Data[8] + 1.0f) * 0.5f;
    const float right = kx * scaleX;
    const float left = (kx - 1.0f) * scaleX;
    const float scaleY = 2.0f * oldNear / m_Data[5] * nearRatio;
    const float ky = (m_Data[9] + 1.0f) * 0.5f;
    const float top = ky * scaleY;
    const float bottom = (ky - 1.0f) * scaleY;
    // Clearing has to wait until the extents have been read out of elements 0, 5, 8 and 9.
    SetZero(*this);
    m_Data[0] = 2.0f * newNear / (right - left);
    m_Data[8] = (left + right) / (right - left);
    m_Data[5] = 2.0f * newNear / (top - bottom);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(newFar + newNear) / depth;
    m_Data[14] = -2.0f * newFar * newNear / depth;
    m_Data[11] = -1.0f;
    return *this;
}

// out may be a or b: b is copied whole, and row r of a is copied before row r of out is written.
// The brackets in the sum fix the order of the additions and with it the rounding.
void MultiplyMatrices4x4Ref(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    double rhs[16];
    for (int i = 0; i < 16; ++i)
        rhs[i] = b.m_Data[i];
    for (int r = 0; r < 4; ++r)
    {
        const double row[4] = {a.Get(r, 0), a.Get(r, 1), a.Get(r, 2), a.Get(r, 3)};
        for (int c = 0; c < 4; ++c)
        {
            const double* column = rhs + c * 4;
            const double sum = ((row[0] * column[0] + row[1] * column[1]) + row[2] * column[2]) + row[3] * column[3];
            out.Get(r, c) = static_cast<float>(sum);
        }
    }
}

// Product of two affine matrices. The bottom rows of a and b are taken as 0, 0, 0, 1 without being
// read, so projection matrices do not belong here. Both inputs are copied, which lets out be
// either of them.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const Matrix4x4f lhs = a;
    const Matrix4x4f rhs = b;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            double sum = double(lhs.Get(r, 0)) * rhs.Get(0, c) + double(lhs.Get(r, 1)) * rhs.Get(1, c) +
                         double(lhs.Get(r, 2)) * rhs.Get(2, c);
            // The assumed 1 at the bottom of b's last column brings in a's translation.
            if (c == 3)
                sum += lhs.Get(r, 3);
            out.Get(r, c) = static_cast<float>(sum);
        }
    }
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    float r[9];
    QuaternionToRotationElements(q, r);
    Matrix3x3f m;
    // The nine elements arrive in Matrix3x3f's own order, so a plain copy is enough.
    memcpy(m.m_Data, r, sizeof(r));
    out.SetFromMatrix3x3(m);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    QuaternionToRotationElements(q, out.m_Data);
}

// Compares element by element with the same absolute epsilon, so large translations get no extra
// slack.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}

// A result is complete before it is stored, so in and out may be the same array.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

// Strides are in bytes and may differ. Going through memcpy means neither buffer has to be aligned
// for Vector3f, and bytes between the vectors are left untouched, so vectors inside larger vertex
// records can be transformed in place.
void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride,
                                    int count)
{
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        memcpy(dst, &v, sizeof(v));
    }
}

// As TransformDirectionArrayStrided, but with the translation added.
void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        memcpy(&p, src, sizeof(p));
        p = m.MultiplyPoint3(p);
        memcpy(dst, &p, sizeof(p));
    }
}

namespace
{
// The kernel's helpers are compiled into each of its two builds (SSE2, and
// the same operations in AVX's three-operand encoding, which needs no register
// copies), so they are always inlined.
#define SORVI_INVERSE_INLINE inline __attribute__((always_inline))

// One augmented row of the elimination: a row of the input (left), then the
// same row of the identity (right), four lanes each.
struct AugmentedRow
{
    __m128 left;
    __m128 right;
};

template <int lane> SORVI_INVERSE_INLINE __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

template <int lane> SORVI_INVERSE_INLINE float Lane(__m128 v)
{
    return _mm_cvtss_f32(Broadcast<lane>(v));
}

// Puts the row with the larger magnitude in the given column above.
template <int column> SORVI_INVERSE_INLINE void PivotUp(AugmentedRow& above, AugmentedRow& below)
{
    // The strict comparison leaves rows of equal magnitude where they are.
    if (std::fabs(Lane<column>(below.left)) > std::fabs(Lane<column>(above.left)))
    {
        const AugmentedRow t = above;
        above = below;
        below = t;
    }
}

// Whether the pivot search of a step swaps anything: the magnitudes of the
// column's rows (pivot row first, lanes past the last row repeating it) in
// order, none below the next. Only then do the swaps run one by one; a NaN
// compares false, as in PivotUp.
SORVI_INVERSE_INLINE bool NeedsPivoting(__m128 column)
{
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), column);
    // Lines up each magnitude with its successor; the last lane meets itself and cannot trigger.
    // Magnitudes 4, 2, 1, 1 need no swap, while 1, 2, 1, 1 do, since 2 > 1 in lane 0.
    const __m128 next = _mm_shuffle_ps(magnitude, magnitude, _MM_SHUFFLE(3, 3, 2, 1));
    return _mm_movemask_ps(_mm_cmpgt_ps(next, magnitude)) != 0;
}

// Column 1 of rows 1, 2 and 3 in lanes 0, 1 and 2 (and 3).
SORVI_INVERSE_INLINE __m128 SecondColumnOfRows(__m128 r1, __m128 r2, __m128 r3)
{
    // The unpack yields r1[0], r2[0], r1[1], r2[1]; the shuffle keeps its upper two lanes and adds
    // r3[1] twice.
    return _mm_shuffle_ps(_mm_unpacklo_ps(r1, r2), r3, _MM_SHUFFLE(1, 1, 3, 2));
}

// Subtracts multiplier·pivot from row (the multiplier in every lane). The
// left lanes before the pivot's column come out as rounding noise and are
// never read again; right lanes whose pivot value is zero are left as they
// are (subtracting +0 keeps every value, the sign of a zero included), as
// they would gain nothing.
SORVI_INVERSE_INLINE void EliminateRow(AugmentedRow& row, const AugmentedRow& pivot, __m128 m)
{
    row.left = _mm_sub_ps(row.left, _mm_mul_ps(m, pivot.left));
    // The mask also keeps a zero times an infinite multiplier from turning into a NaN.
    const __m128 used = _mm_cmpneq_ps(pivot.right, _mm_setzero_ps());
    row.right = _mm_sub_ps(row.right, _mm_and_ps(_mm_mul_ps(m, pivot.right), used));
}

// EliminateRow for the first step, whose pivot row's right half is a row of
// the identity: its one non-zero value is 1, so the product there is the
// multiplier itself.
SORVI_INVERSE_INLINE void EliminateFirstColumn(AugmentedRow& row, const AugmentedRow& pivot, __m128 m)
{
    row.left = _mm_sub_ps(row.left, _mm_mul_ps(m, pivot.left));
    row.right = _mm_sub_ps(row.right, _mm_and_ps(m, _mm_cmpneq_ps(pivot.right, _mm_setzero_ps())));
}

// The values of column 1 of a and b in lanes 0 and 1, so that one division
// gives the multipliers of a whole elimination step (the divider is the
// kernel's bottleneck).
SORVI_INVERSE_INLINE __m128 SecondColumnOf(__m128 a, __m128 b)
{
    // Interleaving puts a[1] and b[1] in the upper lanes, and movehl brings them down.
    const __m128 ab = _mm_unpacklo_ps(a, b);
    return _mm_movehl_ps(ab, ab);
}

// The same elimination on plain floats, for targets without SSE2.
struct ScalarRow
{
    float v[8];
};

void ScalarPivotUp(int column, ScalarRow& above, ScalarRow& below)
{
    if (std::fabs(below.v[column]) > std::fabs(above.v[column]))
    {
        const ScalarRow t = above;
        above = below;
        below = t;
    }
}

void ScalarEliminateRow(int column, ScalarRow& row, const ScalarRow& pivot, bool allRight)
{
    // Taken before the loop, which overwrites row.v[column]. The caller has already ruled out a
    // zero pivot.
    const float m = row.v[column] / pivot.v[column];
    for (int i = 0; i < 4; ++i)
        row.v[i] -= m * pivot.v[i];
    for (int i = 4; i < 8; ++i)
    {
        if (allRight || pivot.v[i] != 0.0f)
            row.v[i] -= m * pivot.v[i];
    }
}

// r[4..7] = (r[4..7] - r[column]·s[4..7]), divided by divisor when one is given.
void ScalarSubstitute(ScalarRow& r, int column, const ScalarRow& s, const float* divisor)
{
    // Read from the left half, which substitution does not alter, so the coefficients stay valid
    // for later steps.
    const float f = r.v[column];
    for (int i = 4; i < 8; ++i)
    {
        r.v[i] = r.v[i] - f * s.v[i];
        if (divisor)
            r.v[i] = r.v[i] / *divisor;
    }
}
} // namespace

// Plain-float counterpart of InvertFull. The input is copied into r before out is written, so both
// may be the same matrix. Leaving the do block early means a zero pivot was met, and ok stays
// false.
bool InvertMatrix4x4FullScalar(const Matrix4x4f& in, Matrix4x4f& out)
{
    ScalarRow r[4];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            r[row].v[column] = in.Get(row, column);
            r[row].v[4 + column] = row == column ? 1.0f : 0.0f;
        }
    }
    bool ok = false;
    do
    {
        // One bubble pass from the bottom lifts the largest magnitude to the top. A column of 1,
        // 3, 2, 5 becomes 1, 3, 5, 2, then 1, 5, 3, 2, then 5, 1, 3, 2. The identity half moves
        // along with its row.
        ScalarPivotUp(0, r[2], r[3]);
        ScalarPivotUp(0, r[1], r[2]);
        ScalarPivotUp(0, r[0], r[1]);
        // If even the chosen pivot is zero, the column offers nothing to divide by and the matrix
        // is singular.
        if (r[0].v[0] == 0.0f)
            break;
        for (int i = 1; i < 4; ++i)
            ScalarEliminateRow(0, r[i], r[0], false);
        ScalarPivotUp(1, r[2], r[3]);
        ScalarPivotUp(1, r[1], r[2]);
        if (r[1].v[1] == 0.0f)
            break;
        for (int i = 2; i < 4; ++i)
            ScalarEliminateRow(1, r[i], r[1], false);
        ScalarPivotUp(2, r[2], r[3]);
        if (r[2].v[2] == 0.0f)
            break;
        // Every value of the pivot row counts here, zeros included.
        ScalarEliminateRow(2, r[3], r[2], true);
        if (r[3].v[3] == 0.0f)
            break;

        // Back substitution.
        const float s = 1.0f / r[3].v[3];
        for (int i = 4; i < 8; ++i)
            r[3].v[i] *= s;
        // Rows are solved from the bottom up: row 2 must be finished, division included, before
        // rows 1 and 0 use it, and row 1 before row 0.
        ScalarSubstitute(r[2], 3, r[3], &r[2].v[2]);
        ScalarSubstitute(r[1], 3, r[3], nullptr);
        ScalarSubstitute(r[0], 3, r[3], nullptr);
        ScalarSubstitute(r[1], 2, r[2], &r[1].v[1]);
        ScalarSubstitute(r[0], 2, r[2], nullptr);
        ScalarSubstitute(r[0], 1, r[1], &r[0].v[0]);
        ok = true;
    } while (false);

    if (!ok)
    {
        SetZero(out);
        return false;
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.Get(row, column) = r[row].v[4 + column];
    return true;
}

namespace
{
// Back substitution on the eliminated rows (the pivots in every lane, none zero), then
// the right halves, the rows of the inverse, into out.
SORVI_INVERSE_INLINE void BackSubstitute(AugmentedRow r0, AugmentedRow r1, AugmentedRow r2, AugmentedRow r3, __m128 p0,
                                         __m128 p1, __m128 p2, __m128 p3, Matrix4x4f& out)
{
    // Same order of operations as the scalar version: a reciprocal for the last row, true
    // divisions for the others.
    const __m128 s = _mm_div_ps(_mm_set1_ps(1.0f), p3);
    r3.right = _mm_mul_ps(r3.right, s);
    r2.right = _mm_div_ps(_mm_sub_ps(r2.right, _mm_mul_ps(Broadcast<3>(r2.left), r3.right)), p2);
    r1.right = _mm_sub_ps(r1.right, _mm_mul_ps(Broadcast<3>(r1.left), r3.right));
    r0.right = _mm_sub_ps(r0.right, _mm_mul_ps(Broadcast<3>(r0.left), r3.right));
    r1.right = _mm_div_ps(_mm_sub_ps(r1.right, _mm_mul_ps(Broadcast<2>(r1.left), r2.right)), p1);
    r0.right = _mm_sub_ps(r0.right, _mm_mul_ps(Broadcast<2>(r0.left), r2.right));
    r0.right = _mm_div_ps(_mm_sub_ps(r0.right, _mm_mul_ps(Broadcast<1>(r0.left), r1.right)), p0);
    // The registers hold rows of the inverse, while the matrix is stored by columns.
    _MM_TRANSPOSE4_PS(r0.right, r1.right, r2.right, r3.right);
    _mm_storeu_ps(out.m_Data + 0, r0.right);
    _mm_storeu_ps(out.m_Data + 4, r1.right);
    _mm_storeu_ps(out.m_Data + 8, r2.right);
    _mm_storeu_ps(out.m_Data + 12, r3.right);
}

// The augmented rows of the input: its transposed columns, then the identity.
struct InputRows
{
    __m128 r0, r1, r2, r3;

    explicit InputRows(const Matrix4x4f& in)
        : r0(_mm_loadu_ps(in.m_Data + 0)), r1(_mm_loadu_ps(in.m_Data + 4)), r2(_mm_loadu_ps(in.m_Data + 8)),
          r3(_mm_loadu_ps(in.m_Data + 12))
    {
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    }
};

// Forward elimination with row swaps, then BackSubstitute. The input is loaded into registers
// before anything is stored, so in and out may be the same matrix.
SORVI_INVERSE_INLINE bool InvertFull(const Matrix4x4f& in, Matrix4x4f& out)
{
    const InputRows rows(in);
    AugmentedRow r0 = {rows.r0, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)};
    AugmentedRow r1 = {rows.r1, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f)};
    AugmentedRow r2 = {rows.r2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)};
    AugmentedRow r3 = {rows.r3, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)};
    // The four pivots are tested for zero together once the elimination is
    // done: after a zero pivot the steps only make values that are dropped.
    // Column 0 of the rows is the input's first column, straight from memory
    // unless rows were swapped.
    __m128 column0 = _mm_loadu_ps(in.m_Data);
    if (NeedsPivoting(column0))
    {
        PivotUp<0>(r2, r3);
        PivotUp<0>(r1, r2);
        PivotUp<0>(r0, r1);
        // Gathers element 0 of the four rows again, in their new order.
        column0 = _mm_movelh_ps(_mm_unpacklo_ps(r0.left, r1.left), _mm_unpacklo_ps(r2.left, r3.left));
    }
    const __m128 p0 = Broadcast<0>(column0);
    // The shuffle moves rows 1 to 3 into lanes 0 to 2, so one division gives their multipliers. A
    // column of 4, 2, 1, -1 gives 0.5, 0.25 and -0.25.
    const __m128 m0 = _mm_div_ps(_mm_shuffle_ps(column0, column0, _MM_SHUFFLE(3, 3, 2, 1)), p0);
    EliminateFirstColumn(r1, r0, Broadcast<0>(m0));
    EliminateFirstColumn(r2, r0, Broadcast<1>(m0));
    EliminateFirstColumn(r3, r0, Broadcast<2>(m0));

    // Row 0 is finished and takes no part in this search.
    if (NeedsPivoting(SecondColumnOfRows(r1.left, r2.left, r3.left)))
    {
        PivotUp<1>(r2, r3);
        PivotUp<1>(r1, r2);
    }
    const __m128 p1 = Broadcast<1>(r1.left);
    const __m128 m1 = _mm_div_ps(SecondColumnOf(r2.left, r3.left), p1);
    EliminateRow(r2, r1, Broadcast<0>(m1));
    EliminateRow(r3, r1, Broadcast<1>(m1));

    // Two candidate rows need a single comparison, so no check runs ahead of it.
    PivotUp<2>(r2, r3);
    const __m128 p2 = Broadcast<2>(r2.left);
    {
        // Every value of the pivot row counts here, zeros included.
        const __m128 m3 = _mm_div_ps(Broadcast<2>(r3.left), p2);
        r3.left = _mm_sub_ps(r3.left, _mm_mul_ps(m3, r2.left));
        r3.right = _mm_sub_ps(r3.right, _mm_mul_ps(m3, r2.right));
    }
    const __m128 p3 = Broadcast<3>(r3.left);
    // A zero pivot still shows in its own lane even when it has turned later pivots into NaN. A
    // NaN does not equal zero, so NaN input is not reported as singular.
    const __m128 pivots = _mm_movelh_ps(_mm_unpacklo_ps(p0, p1), _mm_unpacklo_ps(p2, p3));
    if (_mm_movemask_ps(_mm_cmpeq_ps(pivots, _mm_setzero_ps())) != 0)
    {
        SetZero(out);
        return false;
    }
    BackSubstitute(r0, r1, r2, r3, p0, p1, p2, p3, out);
    return true;
}

} // namespace

bool InvertMatrix4x4FullSSE2(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertFull(in, out);
}

// Must be called only on a CPU with AVX; InvertMatrix4x4Full checks that first.
__attribute__((target("avx"))) bool InvertMatrix4x4FullAVX(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertFull(in, out);
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    if (CpuHasAVX())
        return InvertMatrix4x4FullAVX(in, out);
    return InvertFull(in, out);
}

// Inverts an affine matrix: the 3x3 block through its cofactors, then the translation. The bottom
// row of the input is assumed to be 0, 0, 0, 1 and is not read. Working from the copy lets in and
// out be the same matrix.
bool InvertMatrix4x4General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const Matrix4x4f src = in;
    const float* m = src.m_Data;
    // The determinant of the 3x3 block, with positive and negative products summed apart.
    const float products[6] = {m[0] * m[5] * m[10], m[1] * m[6] * m[8],   m[2] * m[4] * m[9],
                               -m[2] * m[5] * m[8], -m[1] * m[4] * m[10], -m[0] * m[6] * m[9]};
    float positive = 0.0f;
    float negative = 0.0f;
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float determinant = positive + negative;
    // Rejects determinants below about 3.2e-13 in magnitude, whatever the sign. A uniform scale of
    // 0.0001 has determinant 1e-12 and passes; 0.00005 gives 1.25e-13 and is refused.
    if (double(determinant) * double(determinant) < 1e-25)
    {
        SetZero(out);
        return false;
    }
    const float inv = 1.0f / determinant;
    const float a00 = src.Get(0, 0), a01 = src.Get(0, 1), a02 = src.Get(0, 2);
    const float a10 = src.Get(1, 0), a11 = src.Get(1, 1), a12 = src.Get(1, 2);
    const float a20 = src.Get(2, 0), a21 = src.Get(2, 1), a22 = src.Get(2, 2);
    // Element (r, c) of the inverse is the cofactor of element (c, r) over the determinant, hence
    // the exchanged indices and alternating signs.
    out.Get(0, 0) = (a11 * a22 - a12 * a21) * inv;
    out.Get(0, 1) = -(a01 * a22 - a02 * a21) * inv;
    out.Get(0, 2) = (a01 * a12 - a02 * a11) * inv;
    out.Get(1, 0) = -(a10 * a22 - a12 * a20) * inv;
    out.Get(1, 1) = (a00 * a22 - a02 * a20) * inv;
    out.Get(1, 2) = -(a00 * a12 - a02 * a10) * inv;
    out.Get(2, 0) = (a10 * a21 - a11 * a20) * inv;
    out.Get(2, 1) = -(a00 * a21 - a01 * a20) * inv;
    out.Get(2, 2) = (a00 * a11 - a01 * a10) * inv;
    // Uses the inverse block just written; MultiplyVector3 ignores column 3, which is not filled
    // in yet. With a scale of 2 and a translation of 6, the new translation is -(0.5 · 6) = -3.
    const Vector3f t = out.MultiplyVector3(src.GetPosition());
    out.Get(0, 3) = -t.x;
    out.Get(1, 3) = -t.y;
    out.Get(2, 3) = -t.z;
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return true;
}
