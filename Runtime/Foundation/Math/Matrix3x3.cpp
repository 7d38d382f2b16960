/*
 * Implements the 3x3 matrix operations on nine column-major floats. Products and rotations are
 * worked out in double and rounded to float once per element. The inverse is borrowed from the 4x4
 * kernel by embedding the matrix in a larger one. The mutating methods except InvertTranspose
 * return the matrix itself, so calls can be chained.
 */
#include "Runtime/Foundation/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    // The left operand is copied because the loop overwrites elements that later columns still
    // need.
    const Matrix3x3f a = *this;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
        {
            const double sum = double(a.Get(r, 0)) * other.Get(0, c) + double(a.Get(r, 1)) * other.Get(1, c) +
                               double(a.Get(r, 2)) * other.Get(2, c);
            Get(r, c) = static_cast<float>(sum);
        }
    return *this;
}

// Rodrigues' formula. For the z axis and 90 degrees, s is 1 and c about 0, so element 1 is 1 and
// element 3 is -1: x turns into y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& unitAxis, float angleRadians)
{
    const double s = std::sin(double(angleRadians));
    const double c = std::cos(double(angleRadians));
    const double x = unitAxis.x, y = unitAxis.y, z = unitAxis.z;
    const double t = 1.0 - c;
    m_Data[0] = static_cast<float>(x * x * t + c);
    m_Data[1] = static_cast<float>(x * y * t + z * s);
    m_Data[2] = static_cast<float>(x * z * t - y * s);
    m_Data[3] = static_cast<float>(x * y * t - z * s);
    m_Data[4] = static_cast<float>(y * y * t + c);
    m_Data[5] = static_cast<float>(y * z * t + x * s);
    m_Data[6] = static_cast<float>(x * z * t + y * s);
    m_Data[7] = static_cast<float>(y * z * t - x * s);
    m_Data[8] = static_cast<float>(z * z * t + c);
    return *this;
}

void Matrix3x3f::InvertTranspose()
{
    Matrix4x4f m;
    m.SetFromMatrix3x3(*this);
    // Inverts in place. A singular input leaves m all zeros, which the loop below then copies.
    InvertMatrix4x4Full(m, m);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(c, r);
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    const double x = v.x, y = v.y, z = v.z;
    return Vector3f(static_cast<float>(m_Data[0] * x + m_Data[3] * y + m_Data[6] * z),
                    static_cast<float>(m_Data[1] * x + m_Data[4] * y + m_Data[7] * z),
                    static_cast<float>(m_Data[2] * x + m_Data[5] * y + m_Data[8] * z));
}
