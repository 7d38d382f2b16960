/*
 * Builds value layouts and weight arrays, copies values between layouts, and blends arrays of
 * positions, quaternions, scales, floats and integers under per-element masks. The typed arrays
 * are read through counted spans, so a null array behaves as an empty one. Weighted blending has a
 * fixed order: a cleared written mask, one AccumulateValueArray per source, then a single
 * FinalizeValueArrayBlend that fills missing weight from the defaults and normalizes. Layers stack
 * through BlendValueArrayLayer instead, where the untouched mask tells whether an element still
 * starts from the base or already from the output. SubtractValueArray produces the differences
 * that an additive layer can put back. Bool and trigger values take part only in the mapped
 * copies.
 */
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/AnimationData/AnimationMath.h"

namespace
{
// The five blendable kinds, in mask order.
enum Kind
{
    // The order is shared with the count and pointer tables in CreateValueArrayWeight, which are
    // indexed by these values, so a new or moved kind must change there and in both switches
    // below.
    kPositions,
    kQuaternions,
    kScales,
    kFloats,
    kInts,
    kKindCount
};

// Maps a value type to its blendable kind, or -1 for types that have neither a mask nor a weight,
// such as bools and triggers.
int KindOfType(uint32_t type)
{
    switch (type)
    {
    case kPositionValueType:
        return kPositions;
    case kQuaternionValueType:
        return kQuaternions;
    case kScaleValueType:
        return kScales;
    case kFloatValueType:
        return kFloats;
    case kIntValueType:
        return kInts;
    default:
        return -1;
    }
}

// Tallies the elements of each kind in a layout. A null layout or one without an array leaves all
// counts at zero, and elements of other types are skipped.
void CountKinds(const ValueArrayConstant* constant, uint32_t counts[kKindCount])
{
    std::fill(counts, counts + kKindCount, 0u);
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const int kind = KindOfType(constant->m_ValueArray.Get()[i].m_Type);
        if (kind >= 0)
            ++counts[kind];
    }
}

// Counted views of the typed arrays; a null array counts 0.
template <class T> struct Span
{
    T* data;
    uint32_t count;
};

// Pairs a pointer with its count and forces the count to 0 when the pointer is null, so loops need
// only the index test. The const is cast away so that one accessor serves both sources and
// targets; code that views a const array must therefore keep from writing to it by itself.
template <class T> Span<T> View(uint32_t count, const OffsetPtr<T>& pointer)
{
    return Span<T>{pointer.IsNull() ? nullptr : const_cast<T*>(pointer.Get()), pointer.IsNull() ? 0u : count};
}

Span<float3> Positions(const ValueArray& v)
{
    return View(v.m_PositionCount, v.m_PositionValues);
}
Span<float4> Quaternions(const ValueArray& v)
{
    return View(v.m_QuaternionCount, v.m_QuaternionValues);
}
Span<float3> Scales(const ValueArray& v)
{
    return View(v.m_ScaleCount, v.m_ScaleValues);
}
Span<float> Floats(const ValueArray& v)
{
    return View(v.m_FloatCount, v.m_FloatValues);
}
Span<int32_t> Ints(const ValueArray& v)
{
    return View(v.m_IntCount, v.m_IntValues);
}

// Selects the mask array of a kind. Integers are the default branch, so an out-of-range kind would
// silently read the integer flags.
Span<bool> MaskOf(const ValueArrayMask& m, int kind)
{
    switch (kind)
    {
    case kPositions:
        return View(m.m_PositionCount, m.m_PositionValues);
    case kQuaternions:
        return View(m.m_QuaternionCount, m.m_QuaternionValues);
    case kScales:
        return View(m.m_ScaleCount, m.m_ScaleValues);
    case kFloats:
        return View(m.m_FloatCount, m.m_FloatValues);
    default:
        return View(m.m_IntCount, m.m_IntValues);
    }
}

// Weight counterpart of MaskOf, with the same fallback to integers.
Span<float> WeightsOf(const ValueArrayWeight& w, int kind)
{
    switch (kind)
    {
    case kPositions:
        return View(w.m_PositionCount, w.m_PositionValues);
    case kQuaternions:
        return View(w.m_QuaternionCount, w.m_QuaternionValues);
    case kScales:
        return View(w.m_ScaleCount, w.m_ScaleValues);
    case kFloats:
        return View(w.m_FloatCount, w.m_FloatValues);
    default:
        return View(w.m_IntCount, w.m_IntValues);
    }
}

// An index past the end of the mask reads as false, so elements that a short or null mask doesn't
// cover count as not selected.
bool Flag(const Span<bool>& mask, uint32_t i)
{
    return i < mask.count && mask.data[i];
}

// A quaternion and its negative describe the same rotation, but a sum of the two cancels out.
// Flipping q into the hemisphere of the reference prevents that. Against an all-zero reference the
// dot product is 0, so q comes back unchanged.
float4 Aligned(const float4& q, const float4& reference)
{
    return Dot4(reference, q) < 0.0f ? -q : q;
}

// Adds b scaled by k to x, y and z only; the w lane of a passes through, so it never collects
// weighted sums.
float3 AddScaled3(const float3& a, const float3& b, float k)
{
    return float3{a.x + b.x * k, a.y + b.y * k, a.z + b.z * k, a.w};
}

// Adds in double and rounds to float once at the end.
float Mix(float value, float add, float k)
{
    return float(double(value) + double(k) * double(add));
}

// Constructs an empty header in allocator memory, or returns null when the allocation fails. The
// callers attach the arrays afterwards.
template <class T> T* NewHeader(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), 4);
    return memory != nullptr ? new (memory) T() : nullptr;
}
} // namespace

// --- creation -----------------------------------------------------------------

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, BlobAllocator& allocator)
{
    // Makes a zeroed weight for each blendable element of the layout. The result is two
    // allocations, the header and one float block that the five arrays share, and DestroyValueBlob
    // relies on exactly that shape. Null is returned if either allocation fails.
    uint32_t counts[kKindCount];
    CountKinds(constant, counts);
    ValueArrayWeight* weights = NewHeader<ValueArrayWeight>(allocator);
    if (weights == nullptr)
        return nullptr;
    // The first cast makes the whole sum run in size_t rather than in 32-bit counts.
    const size_t total = size_t(counts[0]) + counts[1] + counts[2] + counts[3] + counts[4];
    float* block = nullptr;
    if (total != 0)
    {
        block = static_cast<float*>(allocator.Allocate(total * sizeof(float), 4));
        if (block == nullptr)
        {
            // The header is given back here, so a failed call leaves nothing allocated.
            allocator.Deallocate(weights);
            return nullptr;
        }
        std::fill(block, block + total, 0.0f);
    }
    // Data order: positions, quaternions, scales, floats, integers.
    uint32_t* countFields[kKindCount] = {&weights->m_PositionCount, &weights->m_QuaternionCount, &weights->m_ScaleCount,
                                         &weights->m_FloatCount, &weights->m_IntCount};
    OffsetPtr<float>* arrays[kKindCount] = {&weights->m_PositionValues, &weights->m_QuaternionValues,
                                            &weights->m_ScaleValues, &weights->m_FloatValues, &weights->m_IntValues};
    // Hands out consecutive slices of the block. With counts 2, 1, 0, 3, 0 the block has 6 floats:
    // positions start at 0, quaternions at 2, floats at 3, and the two empty kinds get null.
    size_t offset = 0;
    for (int k = 0; k < kKindCount; ++k)
    {
        *countFields[k] = counts[k];
        // An empty kind gets null rather than a pointer to the start of the next kind's slice.
        arrays[k]->Set(counts[k] != 0 ? block + offset : nullptr);
        offset += counts[k];
    }
    // The block stays reachable through the first pointer.
    if (block != nullptr && weights->m_PositionValues.IsNull())
        weights->m_PositionValues.Set(block);
    // When there are no positions the position pointer may still be set, but its count is 0, so
    // nothing reads weights through it.
    return weights;
}

// Fills a layout with count elements of a single type, indexed 0 to count - 1 within their typed
// array. Any array the constant already pointed to is dropped without being freed, so pass one
// that owns nothing.
bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, BlobAllocator& allocator)
{
    // Emptied before allocating, so that a failure leaves a valid empty layout and a count of 0
    // succeeds without an array.
    constant.m_Count = 0;
    constant.m_ValueArray.Set(nullptr);
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(sizeof(ValueConstant) * count, alignof(ValueConstant));
    if (memory == nullptr)
        return false;
    ValueConstant* elements = static_cast<ValueConstant*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) ValueConstant{0, type, i};
    constant.m_Count = count;
    constant.m_ValueArray.Set(elements);
    return true;
}

// Heap form of InitValueArrayConstant: the caller gets both header and array, or null with nothing
// left allocated.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, BlobAllocator& allocator)
{
    ValueArrayConstant* constant = NewHeader<ValueArrayConstant>(allocator);
    if (constant != nullptr && !InitValueArrayConstant(*constant, type, count, allocator))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

// Makes an independent copy with its own element array, to be released through DestroyValueBlob. A
// source without an array copies as empty, whatever its count says.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, BlobAllocator& allocator)
{
    ValueArrayConstant* copy = NewHeader<ValueArrayConstant>(allocator);
    if (copy == nullptr)
        return nullptr;
    const uint32_t count = source.m_ValueArray.IsNull() ? 0 : source.m_Count;
    if (count != 0)
    {
        void* memory = allocator.Allocate(sizeof(ValueConstant) * count, alignof(ValueConstant));
        if (memory == nullptr)
        {
            allocator.Deallocate(copy);
            return nullptr;
        }
        std::memcpy(memory, source.m_ValueArray.Get(), sizeof(ValueConstant) * count);
        copy->m_ValueArray.Set(static_cast<ValueConstant*>(memory));
    }
    // Uses the checked count rather than the source's own, so the copy never has a count without
    // an array behind it.
    copy->m_Count = count;
    return copy;
}

// Frees weights made by CreateValueArrayWeight. The position pointer stands for the whole shared
// block, even when there are no positions, so the other four pointers must not be freed. An array
// set laid out in any other way can't go through here.
void DestroyValueBlob(ValueArrayWeight* weights, BlobAllocator& allocator)
{
    if (weights == nullptr)
        return;
    if (!weights->m_PositionValues.IsNull())
        allocator.Deallocate(weights->m_PositionValues.Get());
    // The header goes last because the block's pointer is read from it.
    allocator.Deallocate(weights);
}

// Frees the element array and then its header. The header itself must come from the same
// allocator, so this doesn't suit a constant embedded in another object.
void DestroyValueBlob(ValueArrayConstant* constant, BlobAllocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

// Lets masks be released under the same overloaded name as weights and layouts.
void DestroyValueBlob(ValueArrayMask* mask, BlobAllocator& allocator)
{
    DestroyValueArrayMask(mask, allocator);
}

// --- copies -------------------------------------------------------------------

void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // Copies the flagged elements of one kind, up to the shorter of the two arrays. Unflagged
    // elements of the destination keep their values.
    auto copy = [](auto to, auto from, const Span<bool>& flags)
    {
        for (uint32_t i = 0; i < to.count && i < from.count; ++i)
            if (Flag(flags, i))
                to.data[i] = from.data[i];
    };
    copy(Positions(destination), Positions(source), MaskOf(mask, kPositions));
    copy(Quaternions(destination), Quaternions(source), MaskOf(mask, kQuaternions));
    copy(Scales(destination), Scales(source), MaskOf(mask, kScales));
    copy(Floats(destination), Floats(source), MaskOf(mask, kFloats));
    copy(Ints(destination), Ints(source), MaskOf(mask, kInts));
}

namespace
{
// Copies the value of element from (of valuesA) to element to (of valuesB).
void CopyOneValue(const ValueConstant& from, const ValueArray& valuesA, const ValueConstant& to, ValueArray& valuesB)
{
    // Layout elements of different types never convert into each other; the target keeps its
    // value. This also holds between bool and trigger, although both live in the bool array.
    if (from.m_Type != to.m_Type)
        return;
    // The two indices are positions within the typed arrays, not within the layouts, so each is
    // checked against its own array. An index out of range skips the copy.
    auto copy = [](auto target, auto source, uint32_t t, uint32_t s)
    {
        if (t < target.count && s < source.count)
            target.data[t] = source.data[s];
    };
    switch (from.m_Type)
    {
    case kFloatValueType:
        copy(Floats(valuesB), Floats(valuesA), to.m_Index, from.m_Index);
        break;
    case kIntValueType:
        copy(Ints(valuesB), Ints(valuesA), to.m_Index, from.m_Index);
        break;
    case kBoolValueType:
    case kTriggerValueType:
        copy(View(valuesB.m_BoolCount, valuesB.m_BoolValues), View(valuesA.m_BoolCount, valuesA.m_BoolValues),
             to.m_Index, from.m_Index);
        break;
    case kPositionValueType:
        copy(Positions(valuesB), Positions(valuesA), to.m_Index, from.m_Index);
        break;
    case kQuaternionValueType:
        copy(Quaternions(valuesB), Quaternions(valuesA), to.m_Index, from.m_Index);
        break;
    case kScaleValueType:
        copy(Scales(valuesB), Scales(valuesA), to.m_Index, from.m_Index);
        break;
    default:
        break;
    }
}
} // namespace

// Pulls values from A into B. The map has one entry for each element of B, naming the element of A
// to read, and so must hold at least constantB.m_Count entries. With map {2, -1}, element 0 of B
// takes element 2 of A and element 1 of B stays as it was.
void CopyValuesFromMapped(const ValueArrayConstant& constantA, const ValueArray& valuesA,
                          const ValueArrayConstant& constantB, ValueArray& valuesB, const int32_t* map)
{
    if (map == nullptr || constantA.m_ValueArray.IsNull() || constantB.m_ValueArray.IsNull())
        return;
    for (uint32_t i = 0; i < constantB.m_Count; ++i)
    {
        const int32_t a = map[i];
        if (a >= 0 && uint32_t(a) < constantA.m_Count)
            CopyOneValue(constantA.m_ValueArray.Get()[a], valuesA, constantB.m_ValueArray.Get()[i], valuesB);
    }
}

// Pushes values from A into B, with the map indexed the other way: one entry for each element of
// A, naming its target in B. If two entries name the same target, the later element of A wins.
// Negative or out-of-range entries are skipped.
void CopyValuesToMapped(const ValueArrayConstant& constantA, const ValueArray& valuesA,
                        const ValueArrayConstant& constantB, ValueArray& valuesB, const int32_t* map)
{
    if (map == nullptr || constantA.m_ValueArray.IsNull() || constantB.m_ValueArray.IsNull())
        return;
    for (uint32_t i = 0; i < constantA.m_Count; ++i)
    {
        const int32_t b = map[i];
        if (b >= 0 && uint32_t(b) < constantB.m_Count)
            CopyOneValue(constantA.m_ValueArray.Get()[i], valuesA, constantB.m_ValueArray.Get()[b], valuesB);
    }
}

// --- masks and weights --------------------------------------------------------

void FillValueArrayMask(ValueArrayMask& mask, bool value)
{
    // A null mask array gives an empty range here, so the fill does nothing for that kind.
    for (int k = 0; k < kKindCount; ++k)
    {
        const Span<bool> flags = MaskOf(mask, k);
        std::fill(flags.data, flags.data + flags.count, value);
    }
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    FillValueArrayMask(mask, false);
}

// Narrows the mask in place. Elements that the other mask doesn't cover become false, so a shorter
// mask removes the tail instead of leaving it alone.
void AndValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other)
{
    for (int k = 0; k < kKindCount; ++k)
    {
        const Span<bool> flags = MaskOf(mask, k);
        const Span<bool> with = MaskOf(other, k);
        for (uint32_t i = 0; i < flags.count; ++i)
            flags.data[i] = flags.data[i] && Flag(with, i);
    }
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    for (int k = 0; k < kKindCount; ++k)
    {
        const Span<bool> flags = MaskOf(mask, k);
        for (uint32_t i = 0; i < flags.count; ++i)
            flags.data[i] = !flags.data[i];
    }
}

// Covers integer weights too, though AccumulateValueArray treats those as the best weight so far
// and not as a sum.
void FillValueArrayWeight(ValueArrayWeight& weights, float value)
{
    for (int k = 0; k < kKindCount; ++k)
    {
        const Span<float> w = WeightsOf(weights, k);
        std::fill(w.data, w.data + w.count, value);
    }
}

// --- blending -----------------------------------------------------------------

void AccumulateValueArray(ValueArray& accumulator, ValueArrayWeight& weights, ValueArrayMask& written,
                          const ValueArray& source, const ValueArrayMask& sourceMask, float weight)
{
    // One pass per kind: first touch of a value zeroes it, then it gains the weighted source.
    auto vectors = [&](Span<float3> acc, Span<float3> src, int kind)
    {
        // An element needs a weight and a written flag as well as a value in both arrays; the loop
        // stops at the shortest of them.
        const Span<bool> from = MaskOf(sourceMask, kind), done = MaskOf(written, kind);
        const Span<float> w = WeightsOf(weights, kind);
        for (uint32_t i = 0; i < acc.count && i < src.count && i < w.count && i < done.count; ++i)
        {
            if (!Flag(from, i))
                continue;
            // The first source to reach an element resets it, so neither accumulator nor weights
            // need clearing beforehand. What must be cleared is the written mask: a flag left over
            // from an earlier blend would add onto the old result.
            if (!done.data[i])
            {
                w.data[i] = 0.0f;
                acc.data[i] = float3{0.0f, 0.0f, 0.0f, acc.data[i].w};
                done.data[i] = true;
            }
            // The running sum tells FinalizeValueArrayBlend how much is missing. It isn't clamped
            // or divided out, so sources whose weights pass 1 overshoot.
            w.data[i] = float(double(w.data[i]) + double(weight));
            acc.data[i] = AddScaled3(acc.data[i], src.data[i], weight);
        }
    };
    vectors(Positions(accumulator), Positions(source), kPositions);
    vectors(Scales(accumulator), Scales(source), kScales);
    {
        const Span<float4> acc = Quaternions(accumulator), src = Quaternions(source);
        const Span<bool> from = MaskOf(sourceMask, kQuaternions), done = MaskOf(written, kQuaternions);
        const Span<float> w = WeightsOf(weights, kQuaternions);
        for (uint32_t i = 0; i < acc.count && i < src.count && i < w.count && i < done.count; ++i)
        {
            if (!Flag(from, i))
                continue;
            if (!done.data[i])
            {
                w.data[i] = 0.0f;
                acc.data[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
                done.data[i] = true;
            }
            w.data[i] = float(double(w.data[i]) + double(weight));
            // Aligning against the running sum keeps sources from cancelling each other. The sum
            // isn't a unit quaternion until FinalizeValueArrayBlend has run.
            acc.data[i] = acc.data[i] + Aligned(src.data[i], acc.data[i]) * weight;
        }
    }
    {
        const Span<float> acc = Floats(accumulator), src = Floats(source);
        const Span<bool> from = MaskOf(sourceMask, kFloats), done = MaskOf(written, kFloats);
        const Span<float> w = WeightsOf(weights, kFloats);
        for (uint32_t i = 0; i < acc.count && i < src.count && i < w.count && i < done.count; ++i)
        {
            if (!Flag(from, i))
                continue;
            if (!done.data[i])
            {
                w.data[i] = 0.0f;
                acc.data[i] = 0.0f;
                done.data[i] = true;
            }
            w.data[i] = float(double(w.data[i]) + double(weight));
            // Two floats 10 and 20 at weights 0.25 and 0.5 give 2.5 + 10 = 12.5, with 0.75
            // recorded as the weight.
            acc.data[i] = Mix(acc.data[i], src.data[i], weight);
        }
    }
    {
        const Span<int32_t> acc = Ints(accumulator), src = Ints(source);
        const Span<bool> from = MaskOf(sourceMask, kInts), done = MaskOf(written, kInts);
        const Span<float> w = WeightsOf(weights, kInts);
        for (uint32_t i = 0; i < acc.count && i < src.count && i < w.count && i < done.count; ++i)
        {
            if (!Flag(from, i))
                continue;
            if (!done.data[i])
            {
                // Starting below zero lets a first source of weight 0 still supply its value.
                w.data[i] = -1.0f;
                acc.data[i] = 0;
                done.data[i] = true;
            }
            // Integers aren't mixed: the source with the largest weight wins. The test is strict,
            // so on a tie the earlier source stays.
            if (weight > w.data[i])
            {
                w.data[i] = weight;
                acc.data[i] = src.data[i];
            }
        }
    }
}

// Completes a blend after the last source and should run once, since a second call would add the
// defaults again. Only written elements change. Integers are left alone, as they already hold one
// source's value.
void FinalizeValueArrayBlend(ValueArray& accumulator, const ValueArrayMask& written, const ValueArrayWeight& weights,
                             const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        auto vectors = [&](Span<float3> acc, Span<float3> def, int kind)
        {
            const Span<bool> done = MaskOf(written, kind);
            const Span<float> w = WeightsOf(weights, kind);
            // The defaults take the share that the sources left open. A float sum of 12.5 at
            // weight 0.75 with a default of 4 becomes 12.5 + 4 * 0.25 = 13.5. Elements whose
            // weight reached 1 need nothing.
            for (uint32_t i = 0; i < acc.count && i < def.count && i < w.count; ++i)
                if (Flag(done, i) && w.data[i] < 1.0f)
                    acc.data[i] = AddScaled3(acc.data[i], def.data[i], float(1.0 - double(w.data[i])));
        };
        vectors(Positions(accumulator), Positions(*defaults), kPositions);
        vectors(Scales(accumulator), Scales(*defaults), kScales);
        const Span<float4> quats = Quaternions(accumulator), defQuats = Quaternions(*defaults);
        const Span<bool> quatDone = MaskOf(written, kQuaternions);
        const Span<float> quatWeights = WeightsOf(weights, kQuaternions);
        for (uint32_t i = 0; i < quats.count && i < defQuats.count && i < quatWeights.count; ++i)
            if (Flag(quatDone, i) && quatWeights.data[i] < 1.0f)
                quats.data[i] =
                    quats.data[i] + Aligned(defQuats.data[i], quats.data[i]) * float(1.0 - double(quatWeights.data[i]));
        const Span<float> floats = Floats(accumulator), defFloats = Floats(*defaults);
        const Span<bool> floatDone = MaskOf(written, kFloats);
        const Span<float> floatWeights = WeightsOf(weights, kFloats);
        for (uint32_t i = 0; i < floats.count && i < defFloats.count && i < floatWeights.count; ++i)
            if (Flag(floatDone, i) && floatWeights.data[i] < 1.0f)
                floats.data[i] = Mix(floats.data[i], defFloats.data[i], float(1.0 - double(floatWeights.data[i])));
    }
    // Normalizing happens with or without defaults, because the weighted sums are not unit length.
    // It must follow the default fill, which adds another scaled quaternion.
    const Span<float4> quats = Quaternions(accumulator);
    const Span<bool> quatDone = MaskOf(written, kQuaternions);
    for (uint32_t i = 0; i < quats.count; ++i)
        if (Flag(quatDone, i))
            quats.data[i] = NormalizeFast(quats.data[i]);
}

// Puts one layer over the result so far. Calls run from the lowest layer up with the same output
// and untouched mask, which starts out set so that the first layer to reach an element blends from
// the base. Elements outside the layer mask are not written and keep their flag, so the output
// still lacks the base value there.
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& untouched)
{
    auto vectors = [&](Span<float3> b, Span<float3> s, Span<float3> out, int kind)
    {
        const Span<bool> in = MaskOf(layerMask, kind), fresh = MaskOf(untouched, kind);
        for (uint32_t i = 0; i < s.count && i < out.count; ++i)
        {
            if (!Flag(in, i))
                continue;
            // Picks the value under this layer. With a base of 10, a layer of 20 at weight 0.25
            // gives 12.5; a next layer of 0 at weight 0.5 starts from that 12.5 and gives 6.25.
            // Without a base element the output's own value is used.
            const float3 g = Flag(fresh, i) && i < b.count ? b.data[i] : out.data[i];
            const float3 v = s.data[i];
            if (additive)
                out.data[i] = float3{weight * v.x + g.x, weight * v.y + g.y, weight * v.z + g.z, weight * v.w + g.w};
            else if (weight < 1.0f)
                out.data[i] = float3{g.x + (v.x - g.x) * weight, g.y + (v.y - g.y) * weight, g.z + (v.z - g.z) * weight,
                                     out.data[i].w};
            else
                out.data[i] = v;
            // From now on the output holds the result, and a later layer must build on it rather
            // than on the base.
            if (i < fresh.count)
                fresh.data[i] = false;
        }
    };
    vectors(Positions(base), Positions(layer), Positions(output), kPositions);
    vectors(Scales(base), Scales(layer), Scales(output), kScales);
    {
        const Span<float4> b = Quaternions(base), s = Quaternions(layer), out = Quaternions(output);
        const Span<bool> in = MaskOf(layerMask, kQuaternions), fresh = MaskOf(untouched, kQuaternions);
        for (uint32_t i = 0; i < s.count && i < out.count; ++i)
        {
            if (!Flag(in, i))
                continue;
            const float4 g = Flag(fresh, i) && i < b.count ? b.data[i] : out.data[i];
            const float4 v = s.data[i];
            // Scaling only x, y and z and then normalizing shrinks the rotation toward none as the
            // weight falls. The delta is multiplied on the right of the value below, matching how
            // SubtractValueArray forms it.
            if (additive)
                out.data[i] =
                    QuaternionProduct(g, NormalizeFast(float4{v.x * weight, v.y * weight, v.z * weight, v.w}));
            else if (weight < 1.0f)
                out.data[i] = NormalizeFast(g + (Aligned(v, g) - g) * weight);
            else
                out.data[i] = v;
            if (i < fresh.count)
                fresh.data[i] = false;
        }
    }
    {
        const Span<float> b = Floats(base), s = Floats(layer), out = Floats(output);
        const Span<bool> in = MaskOf(layerMask, kFloats), fresh = MaskOf(untouched, kFloats);
        for (uint32_t i = 0; i < s.count && i < out.count; ++i)
        {
            if (!Flag(in, i))
                continue;
            // Widened to double so the mix below rounds only once, when stored.
            const double g = Flag(fresh, i) && i < b.count ? b.data[i] : out.data[i];
            const double v = s.data[i];
            if (additive)
                out.data[i] = float(double(weight) * v + g);
            else if (weight < 1.0f)
                out.data[i] = float((1.0 - double(weight)) * g + double(weight) * v);
            else
                out.data[i] = float(v);
            if (i < fresh.count)
                fresh.data[i] = false;
        }
    }
    {
        const Span<int32_t> b = Ints(base), s = Ints(layer), out = Ints(output);
        const Span<bool> in = MaskOf(layerMask, kInts), fresh = MaskOf(untouched, kInts);
        for (uint32_t i = 0; i < s.count && i < out.count; ++i)
        {
            if (!Flag(in, i))
                continue;
            const int32_t g = Flag(fresh, i) && i < b.count ? b.data[i] : out.data[i];
            // Integers switch rather than blend, and the additive flag plays no part. A weight of
            // exactly 0.5 keeps the lower value, which is still written so that a base value
            // reaches the output.
            out.data[i] = weight > 0.5f ? s.data[i] : g;
            if (i < fresh.count)
                fresh.data[i] = false;
        }
    }
}

// Turns values into differences from the reference, in place, for masked elements. A value of 5
// against a reference of 3 becomes 2, and an additive layer of weight 1 over 3 gives 5 again.
// Integers stay absolute, and vectors keep their w lane.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto vectors = [&](Span<float3> ref, Span<float3> v, int kind)
    {
        const Span<bool> flags = MaskOf(mask, kind);
        for (uint32_t i = 0; i < v.count && i < ref.count; ++i)
            if (Flag(flags, i))
                v.data[i] = float3{v.data[i].x - ref.data[i].x, v.data[i].y - ref.data[i].y,
                                   v.data[i].z - ref.data[i].z, v.data[i].w};
    };
    vectors(Positions(reference), Positions(values), kPositions);
    vectors(Scales(reference), Scales(values), kScales);
    const Span<float4> refQuats = Quaternions(reference), quats = Quaternions(values);
    const Span<bool> quatFlags = MaskOf(mask, kQuaternions);
    // The conjugate of a unit quaternion is its inverse, so this is the rotation that leads from
    // the reference to the value when multiplied on the reference's right.
    for (uint32_t i = 0; i < quats.count && i < refQuats.count; ++i)
        if (Flag(quatFlags, i))
            quats.data[i] = NormalizeFast(QuaternionProduct(QuaternionConjugate(refQuats.data[i]), quats.data[i]));
    const Span<float> refFloats = Floats(reference), floats = Floats(values);
    const Span<bool> floatFlags = MaskOf(mask, kFloats);
    for (uint32_t i = 0; i < floats.count && i < refFloats.count; ++i)
        if (Flag(floatFlags, i))
            floats.data[i] -= refFloats.data[i];
}

// Adds the weighted change from b to a onto the output. For a = 8, b = 2 and weight 0.5, an output
// of 1 becomes 1 + 6 * 0.5 = 4. Integers don't take part.
void AddWeightedValueDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                                const ValueArrayMask& mask)
{
    auto vectors = [&](Span<float3> x, Span<float3> y, Span<float3> out, int kind)
    {
        const Span<bool> flags = MaskOf(mask, kind);
        for (uint32_t i = 0; i < out.count && i < x.count && i < y.count; ++i)
            if (Flag(flags, i))
                out.data[i] = AddScaled3(out.data[i], x.data[i] - y.data[i], weight);
    };
    vectors(Positions(a), Positions(b), Positions(output), kPositions);
    vectors(Scales(a), Scales(b), Scales(output), kScales);
    const Span<float4> qa = Quaternions(a), qb = Quaternions(b), qout = Quaternions(output);
    const Span<bool> quatFlags = MaskOf(mask, kQuaternions);
    for (uint32_t i = 0; i < qout.count && i < qa.count && i < qb.count; ++i)
    {
        if (!Flag(quatFlags, i))
            continue;
        // Takes the rotation from b to a, scales it as an additive layer does, and applies it on
        // the right of the output. Equal rotations in a and b leave the output's rotation as it
        // was.
        float4 d = QuaternionProduct(QuaternionConjugate(qb.data[i]), qa.data[i]);
        d = NormalizeFast(float4{d.x * weight, d.y * weight, d.z * weight, d.w});
        qout.data[i] = NormalizeFast(QuaternionProduct(qout.data[i], d));
    }
    const Span<float> fa = Floats(a), fb = Floats(b), fout = Floats(output);
    const Span<bool> floatFlags = MaskOf(mask, kFloats);
    for (uint32_t i = 0; i < fout.count && i < fa.count && i < fb.count; ++i)
        if (Flag(floatFlags, i))
            fout.data[i] = float(double(fout.data[i]) + (double(fa.data[i]) - double(fb.data[i])) * double(weight));
}
