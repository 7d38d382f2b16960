/*
 * A plain pair of floats with componentwise arithmetic, indexed access and a Transfer template
 * that hands each component to a visitor by name.
 */
#pragma once

// Two-component float vector.
struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // The components are addressed as an array starting at x, so they must stay adjacent and in
    // order, and i must be 0 or 1.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: 0 equals -0, and a vector holding NaN differs even from itself.
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }
    Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
