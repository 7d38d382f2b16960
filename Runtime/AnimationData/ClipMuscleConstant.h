#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/Clip.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/Foundation/Strings/String.h"

// The humanoid value slots a clip can animate: runs of seven (position x,
// y, z, rotation x, y, z, w) for the motion, the root and the four goals,
// then muscles, finger muscles and bone translations.
constexpr size_t kClipMuscleIndexCount = 161;

// A curve's value at the clip's start and stop.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};
template <> struct BlobElementTraits<ValueDelta>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 8;
};

// The runtime form of a clip: its curve data and what root motion and
// looping need. Read-only once loaded; shared by every evaluator.
struct alignas(16) ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    StaticVector<int32_t, kClipMuscleIndexCount> m_IndexArray;
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (size_t i = 0; i < kClipMuscleIndexCount; ++i)
            m_IndexArray[i] = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_StopX, "m_StopX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        TransferBlobPtr(transfer, m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticVector(transfer, m_IndexArray, "m_IndexArray");
        TransferBlobArray(transfer, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        TransferBlobArray(transfer, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose,
                          "m_ValueArrayReferencePose");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        // Older data had one flag for looping and loop blending.
        if (transfer.IsVersionAtMost(1))
            m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// The curve count of the constant's clip (0 without a clip).
uint64_t GetClipCurveCount(const ClipMuscleConstant& constant);

// Checks a loaded constant: its clip (ValidateClip), one start and stop pair
// per curve, a reference pose that is empty or one value per curve, and every
// index -1 or below the curve count. False with the fault in reason.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, String& reason);
