#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Transform/TransformTree.h"

// Four-wide helpers over the 16-byte node vectors of a TransformTree
// (SSE2, the x86-64 baseline).
namespace TransformMath
{
using float4 = __m128;

inline float4 Load(const TransformVector4& v)
{
    return _mm_load_ps(&v.x);
}

inline float4 FromVector3(const Vector3f& v)
{
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

inline float4 FromQuaternion(const Quaternionf& q)
{
    return _mm_setr_ps(q.x, q.y, q.z, q.w);
}

inline Vector3f ToVector3(float4 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return Vector3f(f[0], f[1], f[2]);
}

inline Quaternionf ToQuaternion(float4 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return Quaternionf(f[0], f[1], f[2], f[3]);
}

inline float4 BitsAsFloat4(int x, int y, int z, int w)
{
    return _mm_castsi128_ps(_mm_setr_epi32(x, y, z, w));
}

inline float4 SignMaskXYZ()
{
    return BitsAsFloat4(int(0x80000000u), int(0x80000000u), int(0x80000000u), 0);
}

#define SORVI_SHUFFLE(v, a, b, c, d) _mm_shuffle_ps((v), (v), _MM_SHUFFLE((d), (c), (b), (a)))

// Cross product of the x, y, z lanes; the w lane becomes 0.
inline float4 Cross(float4 a, float4 b)
{
    const float4 aYZX = SORVI_SHUFFLE(a, 1, 2, 0, 3);
    const float4 bYZX = SORVI_SHUFFLE(b, 1, 2, 0, 3);
    const float4 c = _mm_sub_ps(_mm_mul_ps(a, bYZX), _mm_mul_ps(aYZX, b));
    return SORVI_SHUFFLE(c, 1, 2, 0, 3);
}

// Hamilton product a·b (b applied first).
inline float4 QuaternionMultiply(float4 a, float4 b)
{
    const float4 flipW = BitsAsFloat4(0, 0, 0, int(0x80000000u));
    const float4 aW = SORVI_SHUFFLE(a, 3, 3, 3, 3);
    const float4 t1 = _mm_mul_ps(SORVI_SHUFFLE(a, 0, 1, 2, 0), SORVI_SHUFFLE(b, 3, 3, 3, 0));
    const float4 t2 = _mm_mul_ps(SORVI_SHUFFLE(a, 1, 2, 0, 1), SORVI_SHUFFLE(b, 2, 0, 1, 1));
    const float4 t3 = _mm_mul_ps(SORVI_SHUFFLE(a, 2, 0, 1, 2), SORVI_SHUFFLE(b, 1, 2, 0, 2));
    float4 r = _mm_mul_ps(aW, b);
    r = _mm_add_ps(r, _mm_xor_ps(t1, flipW));
    r = _mm_add_ps(r, _mm_xor_ps(t2, flipW));
    return _mm_sub_ps(r, t3);
}

inline float4 Conjugate(float4 q)
{
    return _mm_xor_ps(q, SignMaskXYZ());
}

// Rotation of v (w lane 0) by the unit quaternion q: v + w·t + q×t with t = 2·(q×v).
inline float4 Rotate(float4 q, float4 v)
{
    const float4 t = Cross(q, _mm_add_ps(v, v));
    const float4 w = SORVI_SHUFFLE(q, 3, 3, 3, 3);
    return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(w, t)), Cross(q, t));
}

// The sign bits of the x, y, z lanes of a scale (w cleared).
inline float4 SignBits(float4 scale)
{
    return _mm_and_ps(scale, SignMaskXYZ());
}

// Componentwise product by the signs of a scale.
inline float4 MultiplyBySigns(float4 v, float4 scale)
{
    return _mm_xor_ps(v, SignBits(scale));
}

// The sign bits a scale's mirror flips in a rotation: x when sign(sy·sz) is
// negative, y when sign(sx·sz), z when sign(sx·sy). Always none or two of
// them, so a mirror keeps products: M(a·b) = M(a)·M(b).
inline float4 MirrorMask(float4 scale)
{
    const float4 s = SignBits(scale);
    const float4 mask = _mm_xor_ps(SORVI_SHUFFLE(s, 1, 0, 0, 3), SORVI_SHUFFLE(s, 2, 2, 1, 3));
    return _mm_and_ps(mask, SignMaskXYZ());
}

// Mirrors a rotation by the signs of a scale.
inline float4 MirrorRotation(float4 q, float4 scale)
{
    return _mm_xor_ps(q, MirrorMask(scale));
}

// 1 / s per lane: magnitudes below 1e-9 are inverted as 1; the hardware
// estimate refined by two Newton steps, the estimate itself where the
// refinement gives NaN.
inline float4 SafeReciprocal(float4 s)
{
    const float4 absolute = _mm_andnot_ps(_mm_set1_ps(-0.0f), s);
    const float4 tiny = _mm_cmplt_ps(absolute, _mm_set1_ps(1e-9f));
    s = _mm_or_ps(_mm_and_ps(tiny, _mm_set1_ps(1.0f)), _mm_andnot_ps(tiny, s));
    const float4 estimate = _mm_rcp_ps(s);
    const float4 twoPlus = _mm_castsi128_ps(_mm_set1_epi32(0x40000002));
    float4 r = _mm_mul_ps(estimate, _mm_sub_ps(twoPlus, _mm_mul_ps(estimate, s)));
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(r, s)));
    const float4 isNumber = _mm_cmpord_ps(r, r);
    return _mm_or_ps(_mm_and_ps(isNumber, r), _mm_andnot_ps(isNumber, estimate));
}

#undef SORVI_SHUFFLE
} // namespace TransformMath
