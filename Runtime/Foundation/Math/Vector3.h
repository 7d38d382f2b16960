/*
 * Supplies the three-component vector and the free functions for products and lengths. Arithmetic
 * on components stays in float, while the two magnitude functions widen to double first; Normalize
 * builds on Magnitude and so shares its range.
 */
#pragma once

#include <cmath>

// Three-component float vector.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // The index counts from x, so i must be 0 to 2 and the three members must stay adjacent in
    // this order.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }
    Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

inline Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    // Right-handed order: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the arguments
    // flips the sign.
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Sums in double precision, rounded to float.
inline float SqrMagnitude(const Vector3f& v)
{
    // The squared length can still exceed float when it is rounded on return, and then becomes
    // infinity.
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(x * x + y * y + z * z);
}

inline float Magnitude(const Vector3f& v)
{
    // Squaring in double keeps long vectors finite: a component of 3e20 squares to 9e40, beyond
    // float's limit of about 3.4e38, yet the root fits again.
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// The vector must not have zero length: 0 / 0 makes every component NaN.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
