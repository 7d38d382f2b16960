/*
 * Declares the runtime's vector kernels and defines inline the lane operators, constants and
 * transform types they share. Arithmetic goes from float4 or float3 into an SSE register and back
 * through LoadLanes and the Store functions, and acts on w as well as x, y and z. An xform holds
 * translation, rotation and scale apart; XFormToMatrix3x4 turns it into columns that
 * Matrix3x4Compose can chain.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <xmmintrin.h>

#include "Runtime/AnimationData/BlobTypes.h"

// The vector kernels of the animation runtime. Vectors are float4 / float3
// (four aligned lanes, one SSE register); quaternions are float4 (x, y, z,
// w) with the Hamilton product, p*q rotating by q first. The approximations
// and their constants are part of the results: poses, muscle values and
// limb solutions depend on them to the last bits.

namespace AnimationConstants
{
// Building a constant from its bits fixes it exactly, with no dependence on how a decimal literal
// is rounded.
constexpr float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
} // namespace AnimationConstants

// Bit-exact constants of the kernels.
inline constexpr float kNormalizeBias = AnimationConstants::FromBits(0x3f7ffffd);    // 0.9999998
// Together with kNormalizeBias this replaces the textbook 3 and 1 of the Newton step, so rounding
// either to a plain number changes every normalised quaternion.
inline constexpr float kNormalizeStep = AnimationConstants::FromBits(0x40400001);    // 3.0000002
// Used in the first of ReciprocalFast's two Newton steps; the second uses a plain 2.
inline constexpr float kReciprocalStep = AnimationConstants::FromBits(0x40000002);   // 2.0000005
inline constexpr float kLargestFloat = AnimationConstants::FromBits(0x7f7fffff);     // 3.4028235e38
// Eight float steps below kAnimHalfPi, so that HalfAngleTangent keeps a non-zero cosine.
inline constexpr float kHalfPiClamp = AnimationConstants::FromBits(0x3fc90fd3);      // 1.5707954
inline constexpr float kAnimPi = AnimationConstants::FromBits(0x40490fdb);           // 3.1415927
inline constexpr float kAnimHalfPi = AnimationConstants::FromBits(0x3fc90fdb);       // 1.5707964
inline constexpr float kAnimInvTwoPi = AnimationConstants::FromBits(0x3e22f983);     // 0.15915494
inline constexpr float kAnimTwoPi = AnimationConstants::FromBits(0x40c90fdb);        // 6.2831855
// Scale lanes smaller than this in magnitude are treated as 1 when XFormRelative inverts them.
inline constexpr float kScaleGuard = AnimationConstants::FromBits(0x3089705f);       // 1e-9
inline constexpr float kDegreesToRadians = AnimationConstants::FromBits(0x3c8efa35); // 0.017453292

// Lane access and conversion.
inline __m128 LoadLanes(const float4& v)
{
    // The aligned load needs v on a 16-byte boundary and reads x, y, z and w as one run, so their
    // order in the type matters.
    return _mm_load_ps(&v.x);
}
inline __m128 LoadLanes(const float3& v)
{
    return _mm_load_ps(&v.x);
}
inline float4 StoreFloat4(__m128 m)
{
    float4 r;
    _mm_store_ps(&r.x, m);
    return r;
}
inline float3 StoreFloat3(__m128 m)
{
    float3 r;
    _mm_store_ps(&r.x, m);
    return r;
}
inline float4 ToFloat4(const float3& v)
{
    // The w lane is carried over unchanged, not set to 0 or 1, so whatever a float3 holds there
    // becomes visible.
    return float4{v.x, v.y, v.z, v.w};
}
inline float3 ToFloat3(const float4& v)
{
    return float3{v.x, v.y, v.z, v.w};
}

inline float4 operator+(const float4& a, const float4& b)
{
    return StoreFloat4(_mm_add_ps(LoadLanes(a), LoadLanes(b)));
}
inline float4 operator-(const float4& a, const float4& b)
{
    return StoreFloat4(_mm_sub_ps(LoadLanes(a), LoadLanes(b)));
}
inline float4 operator*(const float4& a, const float4& b)
{
    return StoreFloat4(_mm_mul_ps(LoadLanes(a), LoadLanes(b)));
}
inline float4 operator*(const float4& a, float k)
{
    return StoreFloat4(_mm_mul_ps(LoadLanes(a), _mm_set1_ps(k)));
}
inline float4 operator-(const float4& a)
{
    // Subtracting from zero turns a 0 lane into +0, unlike negating the float, which would give
    // -0.
    return StoreFloat4(_mm_sub_ps(_mm_setzero_ps(), LoadLanes(a)));
}
inline float3 operator+(const float3& a, const float3& b)
{
    // The unused w lanes are added too, so a float3's w is not guaranteed to stay 0 through
    // arithmetic.
    return StoreFloat3(_mm_add_ps(LoadLanes(a), LoadLanes(b)));
}
inline float3 operator-(const float3& a, const float3& b)
{
    return StoreFloat3(_mm_sub_ps(LoadLanes(a), LoadLanes(b)));
}
inline float3 operator*(const float3& a, const float3& b)
{
    return StoreFloat3(_mm_mul_ps(LoadLanes(a), LoadLanes(b)));
}
inline float3 operator*(const float3& a, float k)
{
    return StoreFloat3(_mm_mul_ps(LoadLanes(a), _mm_set1_ps(k)));
}

inline float Dot3(const float3& a, const float3& b)
{
    // Leaves w out, so stray values in a float3's fourth lane do not affect lengths or angles.
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Right-handed: X cross Y gives Z. The w lane is set to 0.
inline float3 Cross(const float3& a, const float3& b)
{
    return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length3(const float3& v);

// A transform applied as scale, then rotation, then translation. The defaults form the identity,
// and Transfer's order of t, q, s is the stored order.
struct alignas(16) xform
{
    float3 t{0.0f, 0.0f, 0.0f, 0.0f};
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 1.0f};

    static const char* GetTypeString() { return "xform"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};
template <> struct BlobElementTraits<xform>
{
    static constexpr bool kIsScalar = false;
    // Equals ten 4-byte floats, three for t, four for q and three for s, while the type takes 48
    // bytes in memory with its w lanes.
    static constexpr size_t kMinStoredSize = 40;
};

// Three columns of rotation-and-scale (w lane 0) and the translation.
struct alignas(16) matrix3x4
{
    float4 c0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 c1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 c2{0.0f, 0.0f, 1.0f, 0.0f};
    // Added by Matrix3x4Compose after the columns are applied; the w lane comes straight from the
    // source xform's t.
    float4 t{0.0f, 0.0f, 0.0f, 0.0f};
};

float4 QuaternionProduct(const float4& p, const float4& q);
float4 QuaternionConjugate(const float4& q);
float4 NormalizeFast(const float4& v);
// NormalizeFast that leaves a zero vector zero (the blends of poses).
float4 NormalizeFastGuarded(const float4& v);
float4 ReciprocalFast(const float4& v);
float3 RotateVector(const float4& q, const float3& v);
xform XFormCompose(const xform& parent, const xform& local);
xform XFormRelative(const xform& parent, const xform& global);
matrix3x4 XFormToMatrix3x4(const xform& x);
matrix3x4 Matrix3x4Compose(const matrix3x4& parent, const matrix3x4& local);
// Takes y before x, and the signs of both select the quadrant, giving angles from -pi to pi.
float4 ArctangentFast(const float4& y, const float4& x);
float4 ArcsineFromSine(const float4& s);
// The argument counts whole turns, not radians: 0.25 is the peak.
float4 SineTurns(const float4& u);
float4 HalfAngleTangent(const float4& a);
// Reverses HalfAngleTangent for x, y and z, up to whole turns, and sets w to 0.
float4 TwiceArctangent(const float4& t);
float4 LawOfCosinesAngle(const float4& a, const float4& b, const float4& c);
float4 QuaternionFromBasis(const float3& x, const float3& y, const float3& z);
float4 ShortestArcRotation(const float3& u, const float3& v);
float4 PowFast(const float4& x, const float4& n);

// One-lane forms of the same approximations.
float ReciprocalFast(float v);
float ArctangentFast(float y, float x);
float ArcsineFromSine(float s);
float SineTurns(float u);
float LawOfCosinesAngle(float a, float b, float c);
float PowFast(float x, float n);
// cos(2 pi x) and sin(2 pi x) through SineTurns' reduction.
float CosineOfTurns(float x);
float SineOfTurns(float x);

inline float4 Splat(float v)
{
    return float4{v, v, v, v};
}
