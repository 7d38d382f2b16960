/*
 * Rotations are held as four floats and combined, inverted or applied to vectors, all inline.
 * Products chain right to left, and the conjugate undoes a rotation as long as the quaternion has
 * length 1. A vector is rotated by first expanding the quaternion into nine matrix elements. No
 * operator here renormalises its result, so a length changed by blending or rounding stays changed
 * until Normalize is called.
 */
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/Vector3.h"

// Hamilton quaternion (x, y, z, w), vector part first; rotates v as q·v·q*.
struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    // Indexes across the four members as if they were an array, so x, y, z, w must stay adjacent
    // and in this order; i must be 0..3 and is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: q and -q turn vectors alike but compare unequal, and a NaN component makes
    // a quaternion unequal to itself.
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternionf& o) const { return !(*this == o); }
    Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    Quaternionf operator/(float s) const { return Quaternionf(x / s, y / s, z / s, w / s); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    // Hamilton product: (this * o) applies o first.
    Quaternionf operator*(const Quaternionf& o) const
    {
        return Quaternionf(w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                           w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z);
    }

    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}

// Needs a non-zero q: a zero length divides 0 by 0 and gives NaN components.
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// Equals the inverse only at unit length; otherwise q times its conjugate is the squared length
// instead of 1.
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

// The nine rotation elements of a unit quaternion in column-major 3x3 order
// (element (r, c) at c·3 + r), computed in double precision and rounded.
inline void QuaternionToRotationElements(const Quaternionf& q, float out[9])
{
    // A quarter turn about z, (0, 0, 0.7071, 0.7071), gives out[0] = 0, out[1] = 1 and out[3] = -1
    // up to rounding: the first column is (0, 1, 0), so x turns into y.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = static_cast<float>(1.0 - 2.0 * (y * y + z * z));
    out[1] = static_cast<float>(2.0 * (x * y + w * z));
    out[2] = static_cast<float>(2.0 * (x * z - w * y));
    out[3] = static_cast<float>(2.0 * (x * y - w * z));
    out[4] = static_cast<float>(1.0 - 2.0 * (x * x + z * z));
    out[5] = static_cast<float>(2.0 * (y * z + w * x));
    out[6] = static_cast<float>(2.0 * (x * z + w * y));
    out[7] = static_cast<float>(2.0 * (y * z - w * x));
    out[8] = static_cast<float>(1.0 - 2.0 * (x * x + y * y));
}

// Rotation of v by the unit quaternion q, through the same elements as its rotation matrix.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float m[9];
    QuaternionToRotationElements(q, m);
    const double x = v.x, y = v.y, z = v.z;
    return Vector3f(static_cast<float>(m[0] * x + m[3] * y + m[6] * z),
                    static_cast<float>(m[1] * x + m[4] * y + m[7] * z),
                    static_cast<float>(m[2] * x + m[5] * y + m[8] * z));
}
