#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"

// The copy, mask and blend kernels over value arrays that the animation
// playables run for every evaluation. None allocates but the creation
// functions; none keeps state. Counts come from the records, so arrays of
// different lengths are walked only as far as each kernel says.

// One weight per value of the five blendable kinds: the header in the order
// positions, quaternions, scales, integers, floats; the data block (one
// allocation, addressed by the first pointer) in the order positions,
// quaternions, scales, floats, integers.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// Creation (null when the allocator refuses) and release.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, BlobAllocator& allocator);
// count elements {id 0, type, index i}.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, BlobAllocator& allocator);
bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, BlobAllocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, BlobAllocator& allocator);
// The two-piece records: the data block, then the header; null does nothing.
void DestroyValueBlob(ValueArrayWeight* weights, BlobAllocator& allocator);
void DestroyValueBlob(ValueArrayConstant* constant, BlobAllocator& allocator);
void DestroyValueBlob(ValueArrayMask* mask, BlobAllocator& allocator);

// The index of the first element with the id; -1 for none or a null constant.
// Inline: scripts reach parameters through it on every call by hash.
inline int32_t FindValueIndexById(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return -1;
    const ValueConstant* elements = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (elements[i].m_ID == id)
            return int32_t(i);
    return -1;
}

// Copies.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// For every element i of B whose map entry names an element of A of the same type.
void CopyValuesFromMapped(const ValueArrayConstant& constantA, const ValueArray& valuesA,
                          const ValueArrayConstant& constantB, ValueArray& valuesB, const int32_t* map);
// For every element i of A whose map entry names an element of B of the same type.
void CopyValuesToMapped(const ValueArrayConstant& constantA, const ValueArray& valuesA,
                        const ValueArrayConstant& constantB, ValueArray& valuesB, const int32_t* map);

// Masks and weights.
void FillValueArrayMask(ValueArrayMask& mask, bool value);
void ClearValueArrayMask(ValueArrayMask& mask);
void AndValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other);
void InvertValueArrayMask(ValueArrayMask& mask);
void FillValueArrayWeight(ValueArrayWeight& weights, float value);

// Adds one mixer input by weight (integers: the heaviest input wins, an
// earlier one keeps a tie); a value not yet written starts from zero.
void AccumulateValueArray(ValueArray& accumulator, ValueArrayWeight& weights, ValueArrayMask& written,
                          const ValueArray& source, const ValueArrayMask& sourceMask, float weight);
// Fills a sum whose weight stays below 1 towards the defaults (when given)
// and normalises the written quaternions. The weights are not divided out.
void FinalizeValueArrayBlend(ValueArray& accumulator, const ValueArrayMask& written, const ValueArrayWeight& weights,
                             const ValueArray* defaults);
// Blends one layer onto the output; untouched marks values no earlier layer
// wrote (their base comes from base) and is cleared where the layer writes.
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& untouched);
// values become deltas against the reference.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// output += (a - b) x weight.
void AddWeightedValueDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                                const ValueArrayMask& mask);
