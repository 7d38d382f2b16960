/*
 * Converts a joint's local rotation to three normalised axis values and back. The forward path
 * moves the rotation into the joint frame, splits it by axes type, applies signs and scales by the
 * limits; for the tangent types the return path undoes these steps in reverse. Those types work on
 * half-angle tangents, where the split is plain algebra.
 */
#include "Runtime/AnimationData/Axes.h"

#include <cmath>
#include <cstring>

#include "Runtime/AnimationData/EulerConversion.h"

namespace
{
constexpr float kSmallW = AnimationConstants::FromBits(0x358637bd); // 1e-6

// Scales each side by its own limit without clamping: with lower = -2, -1 gives -0.5 and -3 gives
// -1.5. A limit of exactly 0 yields 0, while one of the opposite sign passes v through.
float NormalizeLane(float v, float lower, float upper)
{
    if (v < 0.0f)
    {
        if (lower < 0.0f)
            return -v / lower;
        return lower > 0.0f ? v : 0.0f;
    }
    if (upper > 0.0f)
        return v / upper;
    return upper < 0.0f ? v : 0.0f;
}

// Reverses NormalizeLane, except on a side whose limit is 0, where the original value is already
// lost.
float DenormalizeLane(float v, float lower, float upper)
{
    if (v < 0.0f)
    {
        if (lower < 0.0f)
            return v * std::fabs(lower);
        return lower > 0.0f ? v : 0.0f;
    }
    if (upper > 0.0f)
        return v * upper;
    return upper < 0.0f ? v : 0.0f;
}

// Flips the sign bit of each lane whose sign lane has its sign bit set.
float4 ApplySigns(const float4& v, const float3& signs)
{
    float4 r = v;
    // Addresses x, y and z as an array; w is left as it was.
    float* lanes = &r.x;
    const float* s = &signs.x;
    for (int i = 0; i < 3; ++i)
        if (std::signbit(s[i]))
            lanes[i] = -lanes[i];
    return r;
}
} // namespace

float4 NormalizeByLimit(const Limit& limit, const float4& v)
{
    return float4{NormalizeLane(v.x, limit.m_Min.x, limit.m_Max.x), NormalizeLane(v.y, limit.m_Min.y, limit.m_Max.y),
                  NormalizeLane(v.z, limit.m_Min.z, limit.m_Max.z), NormalizeLane(v.w, limit.m_Min.w, limit.m_Max.w)};
}

float4 DenormalizeByLimit(const Limit& limit, const float4& m)
{
    return float4{
        DenormalizeLane(m.x, limit.m_Min.x, limit.m_Max.x), DenormalizeLane(m.y, limit.m_Min.y, limit.m_Max.y),
        DenormalizeLane(m.z, limit.m_Min.z, limit.m_Max.z), DenormalizeLane(m.w, limit.m_Min.w, limit.m_Max.w)};
}

float4 ToAxesFrame(const float4& q, const Axes& axes)
{
    return NormalizeFast(QuaternionProduct(QuaternionProduct(QuaternionConjugate(axes.m_PreQ), q), axes.m_PostQ));
}

float4 FromAxesFrame(const float4& q, const Axes& axes)
{
    return NormalizeFast(QuaternionProduct(QuaternionProduct(axes.m_PreQ, q), QuaternionConjugate(axes.m_PostQ)));
}

float4 QuaternionToAxisValues(const float4& q, const Axes& axes)
{
    const float4 r = ToAxesFrame(q, axes);
    if (axes.m_Type == kAxesEuler)
        return NormalizeByLimit(axes.m_Limit, QuaternionToEuler(r, 0));

    // Dividing by w gives half-angle tangents and cancels the sign, so q and -q agree. Near a half
    // turn w approaches 0, and the small substitute keeps the quotients finite.
    const float divisor = std::fabs(r.w) < kSmallW ? kSmallW : r.w;
    float4 t = float4{r.x / divisor, r.y / divisor, r.z / divisor, r.w / divisor};
    // Solves the products formed in AxisValuesToQuaternion. Tangents (1, 1, 0) are stored there as
    // y = 1, z = -1; here twist is 2, and (1 + 1) / 2 = 1 and (-1 + 1) / 2 = 0 recover them. The
    // divisor is at least 1.
    const float twist = t.x * t.x + 1.0f;
    if (axes.m_Type == kAxesSwingTwist)
        t = float4{t.x, (t.y - t.x * t.z) / twist, (t.z + t.x * t.y) / twist, t.w};
    else if (axes.m_Type == kAxesTwistSwing)
        t = float4{t.x, (t.y + t.x * t.z) / twist, (t.z - t.x * t.y) / twist, t.w};
    return NormalizeByLimit(axes.m_Limit, TwiceArctangent(ApplySigns(t, axes.m_Sgn)));
}

float4 AxisValuesToQuaternion(const float4& values, const Axes& axes)
{
    float4 r;
    if (axes.m_Type == kAxesEuler)
        r = EulerToQuaternionOrder0(values);
    else
    {
        // Signs come last here because they came before the arctangent on the way in. The constant
        // w of 1 below keeps the vector's length at 1 or more, so it can be normalised.
        const float4 t = ApplySigns(HalfAngleTangent(DenormalizeByLimit(axes.m_Limit, values)), axes.m_Sgn);
        if (axes.m_Type == kAxesSwingTwist)
            r = NormalizeFast(float4{t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f});
        else if (axes.m_Type == kAxesTwistSwing)
            r = NormalizeFast(float4{t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f});
        else
            r = NormalizeFast(float4{t.x, t.y, t.z, 1.0f});
    }
    return NormalizeFast(QuaternionProduct(QuaternionProduct(axes.m_PreQ, r), QuaternionConjugate(axes.m_PostQ)));
}
