#pragma once

#include <xmmintrin.h>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// 4x4 float matrix acting on column vectors, column-major: element (row r,
// column c) at index c·4 + r; translation in elements 12..14, bottom row in 3, 7, 11, 15.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() : m_Data() {}

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    // Upper 3x4 block applied to (p, 1); no projective divide.
    Vector3f MultiplyPoint3(const Vector3f& p) const;
    // Upper 3x3 block applied to v.
    Vector3f MultiplyVector3(const Vector3f& v) const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // x, y, z as the first three rows (the transpose of SetColumns).
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndColumns(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                      const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);

    // this = this·S.
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this·T.
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    // this = this·other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    bool IsIdentity(float epsilon) const;
    // 0 no scale, 1 uniform scale, 2 non-uniform scale of the upper 3x3 block.
    int ClassifyScale(float tolerance) const;
    float GetDeterminant() const;

    // Projections: view space looks down -z, depth maps to -1 at near and +1 at far.
    Matrix4x4f& SetPerspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    Matrix4x4f& AdjustDepthRange(float oldNear, float newNear, float newFar);

    static const char* GetTypeString() { return "Matrix4x4f"; }
    // Fields "e<row><column>", row by row.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }
};

// out = a·b four lanes at a time in single precision; out may alias a or b.
// Each column of out is ((a0·b0j + a1·b1j) + a2·b2j) + a3·b3j over the
// columns ak of a, computed in registers: a is loaded whole before any store
// and column j of b is read before column j of out is written.
inline void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const __m128 a0 = _mm_loadu_ps(a.m_Data + 0);
    const __m128 a1 = _mm_loadu_ps(a.m_Data + 4);
    const __m128 a2 = _mm_loadu_ps(a.m_Data + 8);
    const __m128 a3 = _mm_loadu_ps(a.m_Data + 12);
    for (int j = 0; j < 4; ++j)
    {
        const __m128 column = _mm_loadu_ps(b.m_Data + j * 4);
        __m128 sum = _mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(column, column, _MM_SHUFFLE(0, 0, 0, 0))),
                                _mm_mul_ps(a1, _mm_shuffle_ps(column, column, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_shuffle_ps(column, column, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_shuffle_ps(column, column, _MM_SHUFFLE(3, 3, 3, 3))));
        _mm_storeu_ps(out.m_Data + j * 4, sum);
    }
}
// The same product element by element in double precision; out may alias a or b.
void MultiplyMatrices4x4Ref(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Product of two affine matrices; the bottom row of out is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Source and destination must not overlap unless they are the same array.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride,
                                    int count);
void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count);

// General inverse with partial pivoting; in and out may be the same matrix.
// False, with out all zeros, when a pivot is exactly 0.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
// The same elimination on plain floats (the engine calls the vector kernel
// above: its AVX build where the processor has AVX, else its SSE2 build);
// every build gives the same values.
bool InvertMatrix4x4FullScalar(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix (the bottom row is taken as (0, 0, 0, 1)).
// False, with out all zeros, when the 3x3 block is singular.
bool InvertMatrix4x4General3D(const Matrix4x4f& in, Matrix4x4f& out);
