/*
 * Distributes a clip's flat list of sampled floats over the typed value arrays of an animation
 * set, using the per-clip index tables of an AnimationSetClipRecord. WriteClipValues does this for
 * one sample, fills gaps from fallback values and marks in a mask what it wrote.
 * ComputeClipReferenceValues uses such a mask to pick which entries get the clip's start, stop and
 * reference values. Both read through FloatSource, so an index outside the data never reaches
 * memory.
 */
#include "Runtime/AnimationEvaluation/ClipValues.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Sign rows of the six rotation orders (x-y-z, x-z-y, y-z-x, y-x-z, z-x-y, z-y-x).
const float kOrderSignsA[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1},  {1, -1, 1, 1},
                                  {1, 1, 1, 1}, {1, -1, 1, 1}, {1, -1, 1, 1}};
const float kOrderSignsB[6][4] = {{-1, 1, -1, 1}, {1, 1, -1, -1}, {-1, 1, 1, 1},
                                  {-1, 1, 1, -1}, {1, 1, -1, 1},  {1, 1, 1, -1}};

// Where a value's floats come from: the clip's samples or one side of its start and stop values.
struct FloatSource
{
    const float* values;
    uint64_t count;
    float At(int32_t index, int k) const
    {
        // Added in 64 bits, so that index + k can't wrap round; a negative index is rejected
        // before i is used.
        const uint64_t i = uint64_t(index) + uint64_t(k);
        return values != nullptr && index >= 0 && i < count ? values[i] : 0.0f;
    }
    bool Holds(int32_t index, int width) const
    {
        // Checks the full width, because At gives 0 for a single missing float: a position whose z
        // lies past the end counts as absent and is not returned with z = 0.
        return values != nullptr && index >= 0 && uint64_t(index) + uint64_t(width) <= count;
    }
};

template <class T> T* Values(const OffsetPtr<T>& pointer)
{
    return pointer.Get();
}

bool* Flags(const OffsetPtr<bool>& pointer, uint32_t count, uint32_t index)
{
    // Null when the array is missing or too short, which lets SetFlag skip the write and FlagSet
    // answer false.
    return !pointer.IsNull() && index < count ? pointer.Get() + index : nullptr;
}

void SetFlag(const OffsetPtr<bool>& pointer, uint32_t count, uint32_t index, bool value)
{
    if (bool* flag = Flags(pointer, count, index))
        *flag = value;
}

bool FlagSet(const OffsetPtr<bool>& pointer, uint32_t count, uint32_t index)
{
    const bool* flag = Flags(pointer, count, index);
    return flag != nullptr && *flag;
}

float3 Read3(const FloatSource& source, int32_t index)
{
    return float3{source.At(index, 0), source.At(index, 1), source.At(index, 2), 0.0f};
}

float4 Read4(const FloatSource& source, int32_t index)
{
    return float4{source.At(index, 0), source.At(index, 1), source.At(index, 2), source.At(index, 3)};
}

int32_t OrderOf(const AnimationSetClipRecord& record, uint32_t index)
{
    const int32_t order = record.rotationOrders.At(index);
    // An order outside 0 to 5 falls back to 0, which keeps it a valid row of the sign tables.
    return order >= 0 && order < 6 ? order : 0;
}

template <class T> T Fallback(const OffsetPtr<T>& pointer, uint32_t count, uint32_t index, const T& otherwise)
{
    return !pointer.IsNull() && index < count ? pointer.Get()[index] : otherwise;
}
} // namespace

float4 EulerDegreesToQuaternion(const float3& degrees, int32_t order)
{
    if (order < 0 || order > 5)
        order = 0;
    // Half angles in turns: degrees × π/180 / 2 / 2π.
    auto half = [](float d) { return d * kDegreesToRadians * 0.5f * 0.15915494f; };
    // The sine and cosine helpers take turns: 90 degrees gives a half angle of 45 degrees, which
    // is 0.125 turns.
    const float hx = half(degrees.x), hy = half(degrees.y), hz = half(degrees.z);
    const float cx = CosineOfTurns(hx), sx = SineOfTurns(hx);
    const float cy = CosineOfTurns(hy), sy = SineOfTurns(hy);
    const float cz = CosineOfTurns(hz), sz = SineOfTurns(hz);
    // Each quaternion component is a cos(y) product plus a sin(y) product, and the rotation order
    // changes only their signs. The products that survive a turn about a single axis have sign +1
    // in each row, so such a turn comes out the same in all orders.
    const float e[4] = {sx * cz, sx * sz, cx * sz, cx * cz};
    const float f[4] = {cx * sz, cx * cz, sx * cz, sx * sz};
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = cy * (kOrderSignsA[order][i] * e[i]) + sy * (kOrderSignsB[order][i] * f[i]);
    return float4{q[0], q[1], q[2], q[3]};
}

// The lengths of values decide how many entries are visited, and each entry is written, either
// from the clip or from fallback. fallback and mask may be shorter or empty: a missing fallback
// gives zero, the identity rotation or scale 1, and a missing flag is skipped. With
// markUnanimated, entries filled from fallback are flagged too.
void WriteClipValues(const ValueArray& fallback, const ClipOutput& output, const AnimationSetClipRecord& record,
                     int32_t objectReferenceStride, ValueArray& values, ValueArrayMask& mask, bool markUnanimated)
{
    const FloatSource samples{output.m_Values, output.m_Values != nullptr ? output.m_Count : 0u};
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
    {
        const int32_t index = record.positions.At(i);
        const bool animated = samples.Holds(index, 3);
        values.m_PositionValues.Get()[i] =
            animated ? Read3(samples, index)
                     : Fallback(fallback.m_PositionValues, fallback.m_PositionCount, i, float3{});
        SetFlag(mask.m_PositionValues, mask.m_PositionCount, i, animated || markUnanimated);
    }
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
    {
        // A quaternion curve wins over Euler angles, which are tried only when the quaternion
        // index is negative. An index that is set but outside the samples therefore leads to the
        // fallback.
        const int32_t index = record.rotations.At(i);
        const int32_t euler = record.eulers.At(i);
        float4& value = values.m_QuaternionValues.Get()[i];
        bool animated = true;
        if (samples.Holds(index, 4))
            value = Read4(samples, index);
        else if (index < 0 && samples.Holds(euler, 3))
            value = EulerDegreesToQuaternion(Read3(samples, euler), OrderOf(record, i));
        else
        {
            animated = false;
            value = Fallback(fallback.m_QuaternionValues, fallback.m_QuaternionCount, i, float4{0, 0, 0, 1});
        }
        SetFlag(mask.m_QuaternionValues, mask.m_QuaternionCount, i, animated || markUnanimated);
    }
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
    {
        const int32_t index = record.scales.At(i);
        const bool animated = samples.Holds(index, 3);
        values.m_ScaleValues.Get()[i] =
            animated ? Read3(samples, index)
                     : Fallback(fallback.m_ScaleValues, fallback.m_ScaleCount, i, float3{1.0f, 1.0f, 1.0f, 0.0f});
        SetFlag(mask.m_ScaleValues, mask.m_ScaleCount, i, animated || markUnanimated);
    }
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int32_t index = record.floats.At(i);
        const bool animated = samples.Holds(index, 1);
        values.m_FloatValues.Get()[i] =
            animated ? samples.At(index, 0) : Fallback(fallback.m_FloatValues, fallback.m_FloatCount, i, 0.0f);
        SetFlag(mask.m_FloatValues, mask.m_FloatCount, i, animated || markUnanimated);
    }
    // A stride of zero or less becomes 0, which turns object references off below.
    const uint64_t stride = objectReferenceStride > 0 ? uint64_t(objectReferenceStride) : 0;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int32_t index = record.objectReferences.At(i);
        bool animated = false;
        if (samples.Holds(index, 1) && stride != 0 && record.objectReferenceMapping != nullptr)
        {
            // The sample selects an entry of the mapping; one outside it animates nothing.
            const float sample = std::trunc(samples.At(index, 0));
            // Tested before the cast, as converting a float outside the integer's range is
            // undefined; NaN fails the test as well. The limit also keeps the product with the
            // stride within 64 bits.
            if (sample >= 0.0f && sample < 4294967296.0f)
            {
                // The stride is in bytes, while the mapping holds 4-byte integers. Sample 3 with
                // stride 8 is byte 24, so element 6; an offset that is not a multiple of 4 selects
                // nothing.
                const uint64_t byteOffset = uint64_t(sample) * stride;
                if (byteOffset % 4 == 0 && byteOffset / 4 < record.objectReferenceMappingCount)
                {
                    values.m_IntValues.Get()[i] = record.objectReferenceMapping[byteOffset / 4];
                    animated = true;
                }
            }
        }
        if (!animated)
            values.m_IntValues.Get()[i] = Fallback(fallback.m_IntValues, fallback.m_IntCount, i, int32_t(0));
        SetFlag(mask.m_IntValues, mask.m_IntCount, i, animated || markUnanimated);
    }
}

// Entries that are not flagged in mask, or that have no curve in the clip, are left as they were
// in start, stop and reference, so the caller has to give these arrays sensible contents
// beforehand.
void ComputeClipReferenceValues(const ClipMuscleConstant& constant, const AnimationSetClipRecord& record,
                                const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    const uint32_t deltaCount = constant.m_ValueArrayDelta.IsNull() ? 0 : constant.m_ValueArrayDeltaCount;
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // The start and stop values are interleaved in the clip; splitting them into two flat arrays
    // lets FloatSource read them with the same indices as samples. This allocates on each call.
    std::vector<float> starts(deltaCount), stops(deltaCount);
    for (uint32_t i = 0; i < deltaCount; ++i)
    {
        starts[i] = deltas[i].m_Start;
        stops[i] = deltas[i].m_Stop;
    }
    const FloatSource startValues{starts.data(), deltaCount};
    const FloatSource stopValues{stops.data(), deltaCount};
    // The reference pose is used only if it has as many floats as the deltas; otherwise the start
    // values take its place. With equal lengths, one Holds check on startValues covers all three
    // sources.
    const bool hasReference = !constant.m_ValueArrayReferencePose.IsNull() &&
                              constant.m_ValueArrayReferencePoseCount == deltaCount && deltaCount != 0;
    const FloatSource referenceValues =
        hasReference ? FloatSource{constant.m_ValueArrayReferencePose.Get(), deltaCount} : startValues;
    auto fill3 = [&](const ClipValueTable& table, const OffsetPtr<bool>& flags, uint32_t flagCount, uint32_t count,
                     float3* a, float3* b, float3* r, uint32_t aCount, uint32_t bCount, uint32_t rCount)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t index = table.At(i);
            // The flag alone is not enough: WriteClipValues may also have flagged entries that
            // have no curve.
            if (!FlagSet(flags, flagCount, i) || !startValues.Holds(index, 3))
                continue;
            if (i < aCount)
                a[i] = Read3(startValues, index);
            if (i < bCount)
                b[i] = Read3(stopValues, index);
            if (i < rCount)
                r[i] = Read3(referenceValues, index);
        }
    };
    fill3(record.positions, mask.m_PositionValues, mask.m_PositionCount, mask.m_PositionCount,
          Values(start.m_PositionValues), Values(stop.m_PositionValues), Values(reference.m_PositionValues),
          start.m_PositionCount, stop.m_PositionCount, reference.m_PositionCount);
    fill3(record.scales, mask.m_ScaleValues, mask.m_ScaleCount, mask.m_ScaleCount, Values(start.m_ScaleValues),
          Values(stop.m_ScaleValues), Values(reference.m_ScaleValues), start.m_ScaleCount, stop.m_ScaleCount,
          reference.m_ScaleCount);
    for (uint32_t i = 0; i < mask.m_QuaternionCount; ++i)
    {
        if (!FlagSet(mask.m_QuaternionValues, mask.m_QuaternionCount, i))
            continue;
        const int32_t index = record.rotations.At(i);
        const int32_t euler = record.eulers.At(i);
        const FloatSource* sources[3] = {&startValues, &stopValues, &referenceValues};
        ValueArray* targets[3] = {&start, &stop, &reference};
        for (int s = 0; s < 3; ++s)
        {
            if (i >= targets[s]->m_QuaternionCount)
                continue;
            // Same precedence as in WriteClipValues, so a rotation's start and stop come from the
            // same kind of curve as its sample.
            if (startValues.Holds(index, 4))
                targets[s]->m_QuaternionValues.Get()[i] = Read4(*sources[s], index);
            else if (index < 0 && startValues.Holds(euler, 3))
                targets[s]->m_QuaternionValues.Get()[i] =
                    EulerDegreesToQuaternion(Read3(*sources[s], euler), OrderOf(record, i));
        }
    }
    for (uint32_t i = 0; i < mask.m_FloatCount; ++i)
    {
        const int32_t index = record.floats.At(i);
        if (!FlagSet(mask.m_FloatValues, mask.m_FloatCount, i) || !startValues.Holds(index, 1))
            continue;
        if (i < start.m_FloatCount)
            start.m_FloatValues.Get()[i] = startValues.At(index, 0);
        if (i < stop.m_FloatCount)
            stop.m_FloatValues.Get()[i] = stopValues.At(index, 0);
        if (i < reference.m_FloatCount)
            reference.m_FloatValues.Get()[i] = referenceValues.At(index, 0);
    }
}
