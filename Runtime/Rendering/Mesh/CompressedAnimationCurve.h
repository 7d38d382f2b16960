#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Rendering/Mesh/PackedBitVector.h"

// A rotation curve of an animation clip: its path and quaternion keys.
struct QuaternionCurve
{
    String path;
    AnimationCurveTpl<Quaternionf> curve{kMemAnimation};

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// A QuaternionCurve in packed form: key times in steps of 0.01, rotations in
// 32 bits, slopes in 6 bits.
class CompressedAnimationCurve
{
public:
    void CompressFrom(const QuaternionCurve& source);
    // False (after logging, the curve unchanged) when the stored counts disagree.
    bool DecompressTo(QuaternionCurve& destination) const;
    void PackKeyTimes(const DynamicArray<KeyframeQuat>& keys);
    // Into n keys of the array (times only).
    void UnpackKeyTimes(DynamicArray<KeyframeQuat>& keys) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    String m_Path;
};
