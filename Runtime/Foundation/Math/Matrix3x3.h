#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Matrix4x4f;

// 3x3 float matrix, column-major: element (row r, column c) at index c·3 + r.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() : m_Data() {}

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    // Copies the upper-left 3x3 block.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    // Column c multiplied by component c of s.
    Matrix3x3f& Scale(const Vector3f& s);
    // this = this·other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // Rotation by angle (radians) about a unit axis, right-handed about the axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& unitAxis, float angleRadians);
    // Replaces the matrix by the transpose of its inverse; a singular matrix becomes all zeros.
    void InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const;
};
