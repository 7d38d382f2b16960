#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/Foundation/Strings/String.h"

// A clip's sampled curve data inside its muscle constant blob. Sampling
// writes one float per curve: the streamed curves, then the dense curves,
// then the constant curves.

// Piecewise cubic curves in one time-ordered stream of 32-bit words. A frame
// is {time, key count n, n keys of {curve index, c0, c1, c2, c3}}; a key
// starts a segment ((c0·d + c1)·d + c2)·d + c3 of its curve, d = t − time.
struct StreamedClip
{
    uint32_t m_DataCount = 0;
    OffsetPtr<uint32_t> m_Data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_DataCount, m_Data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

// Curves sampled at a fixed rate: m_FrameCount rows of m_CurveCount floats.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArrayCount = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(transfer, m_SampleArrayCount, m_SampleArray, "m_SampleArray");
    }
};

// One value per constant curve.
struct ConstantClip
{
    uint32_t m_DataCount = 0;
    OffsetPtr<float> m_Data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_DataCount, m_Data, "data");
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        TransferBlobPtr(transfer, m_Binding, "m_Binding");
    }
};

// The segment a streamed curve is on: its start time and coefficients.
struct StreamedCacheEntry
{
    float time = 0.0f;
    float coeff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The per-evaluator state of sampling one clip.
struct ClipMemory
{
    StreamedCacheEntry* m_StreamedCache = nullptr;
    uint32_t m_StreamedCurveCount = 0;
    float m_CachedTime = 0.0f;
    // Word offset of the next unread frame in the stream.
    uint32_t m_ReadPosition = 0;
    uint32_t m_ConstantCount = 0;
};

struct ClipOutput
{
    float* m_Values = nullptr;
    uint32_t m_Count = 0;
};

// Streamed + dense + constant curve counts (64-bit: stored counts are 32-bit each).
uint64_t GetClipCurveCount(const Clip& clip);
// usedCurveCount: GetClipCurveCount or less (the leading constants only).
// Null when the allocator refuses.
ClipMemory* CreateClipMemory(const Clip& clip, uint64_t usedCurveCount, BlobAllocator& allocator);
ClipMemory* CreateClipMemory(const Clip& clip, BlobAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, BlobAllocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, BlobAllocator& allocator);
void DestroyClipOutput(ClipOutput* output, BlobAllocator& allocator);

// Writes the sample at time into output (never past its arrays or the clip's).
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);

// Checks a loaded clip: every streamed frame inside the data with key curve
// indices below curveCount, the dense samples exactly frames × curves with at
// least one frame when there are curves. False with the fault in reason.
bool ValidateClip(const Clip& clip, String& reason);
