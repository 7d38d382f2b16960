#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobTransfer.h"

// Per-axis angular range of a joint, radians. A positive minimum or a
// negative maximum switches the normalisation of that side off.
struct alignas(16) Limit
{
    float3 m_Min{1.0f, 1.0f, 1.0f, 1.0f};
    float3 m_Max{-1.0f, -1.0f, -1.0f, -1.0f};

    static const char* GetTypeString() { return "Limit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

// Decomposition of a joint rotation into three axis values.
enum AxesType : uint32_t
{
    kAxesHalfTangent = 0, // (tx, ty, tz, 1), values 2 atan(t)
    kAxesSwingTwist = 1,  // swing after a twist about X
    kAxesTwistSwing = 2,  // twist about X after the swing
    kAxesEuler = 3,       // Euler angles, rotation order 0
};

// The joint frame, signs, limits and length of one skeleton node's muscles.
struct alignas(16) Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float3 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = kAxesEuler;

    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
        TransferImageTail(transfer, sizeof(Axes) - (offsetof(Axes, m_Type) + sizeof(m_Type)));
    }
};
template <> struct BlobElementTraits<Axes>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 76;
};

// What the humanoid set-up knows of one bone, from which its Axes is built.
struct alignas(16) AxesBoneDescription
{
    float4 preRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float3 referenceDirection{1.0f, 0.0f, 0.0f, 0.0f};
    float3 lowerLimits; // degrees
    float3 upperLimits; // degrees
    float3 signs{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t axesType = kAxesSwingTwist;
    // 0: X towards the child; -2 -Y, -1 -X, 1 +X, 2 +Y, 3 +Z, other -Z.
    int32_t fixedAxis = 0;
};

// Angle values to [-1, 1] muscle values and back, per lane.
float4 NormalizeByLimit(const Limit& limit, const float4& v);
float4 DenormalizeByLimit(const Limit& limit, const float4& m);

// A joint's local rotation into its joint frame (PreQ* q PostQ) and back
// (PreQ q PostQ*), normalised.
float4 ToAxesFrame(const float4& q, const Axes& axes);
float4 FromAxesFrame(const float4& q, const Axes& axes);

// A joint's local rotation to its axis values (w lane 0 for the tangent
// types) and back to a unit quaternion.
float4 QuaternionToAxisValues(const float4& q, const Axes& axes);
float4 AxisValuesToQuaternion(const float4& values, const Axes& axes);
