#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobTransfer.h"

// Value type codes of a ValueConstant: which typed array of a ValueArray
// holds the value. Codes 2 and 5 (and any other) have no storage.
enum ValueType : uint32_t
{
    kFloatValueType = 1,
    kIntValueType = 3,
    kBoolValueType = 4,
    kPositionValueType = 6,
    kQuaternionValueType = 7,
    kScaleValueType = 8,
    kTriggerValueType = 9,
    kNewValueConstantType = 10,
};

// Where one value lives: its id, its type code and its index in the array
// of that type.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kNewValueConstantType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

// The layout of a ValueArray: one element per value, stored inline.
struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
    }
};

// Typed arrays of animated and parameter values.
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues");
        TransferBlobArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        TransferBlobArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
        TransferBlobArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues");
        TransferBlobArray(transfer, m_IntCount, m_IntValues, "m_IntValues");
        TransferBlobArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues");
        transfer.Align();
    }
};

// The element count of the ValueArray array that holds values of type; 0
// for the types without storage.
uint32_t GetValueArrayCount(const ValueArray& values, uint32_t type);

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

// Per-transform weights of a layer, by path hash.
struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_Data, "m_Data");
    }
};

// A 96-bit set of humanoid body parts, held inline.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    bool Test(uint32_t bit) const
    {
        const uint32_t words[3] = {word0, word1, word2};
        return bit < 96 && (words[bit / 32] >> (bit % 32) & 1u) != 0;
    }
    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};
