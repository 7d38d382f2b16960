/*
 * Tests how the flat samples of a clip become typed values such as positions, rotations, floats
 * and references. Layout lists the values, Record maps them to their first sample, and the arrays
 * and masks are created from the layout on a heap that must also destroy them. One test writes a
 * sampled output with a fallback for what the clip does not animate. Another fills start, stop and
 * reference values from the constant's stored pairs through the same tables. The Euler conversion
 * that both depend on has its own test.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// Builds a unit quaternion from half the angle: sin(h) on the axis and cos(h) in w, with
// 0.017453292 turning degrees into radians. For 90 degrees about x this gives x = w = 0.7071. The
// axis must be 0 to 2 and is used as an offset from x, so x, y and z must follow each other in
// memory.
float4 AxisRotation(int axis, float degrees)
{
    const float h = degrees * 0.017453292f * 0.5f;
    float4 q{0.0f, 0.0f, 0.0f, std::cos(h)};
    (&q.x)[axis] = std::sin(h);
    return q;
}

TEST(ClipValuesTest, EulerAnglesFollowTheRotationOrder)
{
    // The three angles differ and none is zero, so the six orders give different rotations and a
    // mixed-up order fails.
    const float3 degrees{30.0f, -50.0f, 110.0f, 0.0f};
    const float4 x = AxisRotation(0, degrees.x), y = AxisRotation(1, degrees.y), z = AxisRotation(2, degrees.z);
    // Applied first on the right: x-y-z, x-z-y, y-z-x, y-x-z, z-x-y, z-y-x.
    const float4 expected[6] = {
        QuaternionProduct(z, QuaternionProduct(y, x)), QuaternionProduct(y, QuaternionProduct(z, x)),
        QuaternionProduct(x, QuaternionProduct(z, y)), QuaternionProduct(z, QuaternionProduct(x, y)),
        QuaternionProduct(y, QuaternionProduct(x, z)), QuaternionProduct(x, QuaternionProduct(y, z)),
    };
    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE(order);
        const float4 q = EulerDegreesToQuaternion(degrees, order);
        // Components are compared directly, so the sign must match too, although q and -q describe
        // the same rotation.
        EXPECT_NEAR(q.x, expected[order].x, 1e-4f);
        EXPECT_NEAR(q.y, expected[order].y, 1e-4f);
        EXPECT_NEAR(q.z, expected[order].z, 1e-4f);
        EXPECT_NEAR(q.w, expected[order].w, 1e-4f);
    }
}

// A layout of one position, two rotations, one float and one object reference.
ValueArrayConstant* Layout(ChainedBlockAllocator& blob)
{
    ValueArrayConstant* layout = NewRecord<ValueArrayConstant>(blob);
    ValueConstant* v = NewArray(blob, layout->m_Count, layout->m_ValueArray, 5);
    // An entry holds an id, a type and an index that counts within the type, so the second
    // rotation has index 1 while the float starts again at 0.
    v[0] = {1, kPositionValueType, 0};
    v[1] = {2, kQuaternionValueType, 0};
    v[2] = {3, kQuaternionValueType, 1};
    v[3] = {4, kFloatValueType, 0};
    // Object references are written to the integer values.
    v[4] = {5, kIntValueType, 0};
    return layout;
}

// The tables have one entry per value of a kind, giving the first sample it reads, or -1 for none.
// The record member points into this same object, so it is usable as long as the object lives, and
// a copy would still refer to the first one's arrays.
struct Record
{
    int16_t positions[1] = {0};
    int16_t rotations[2] = {-1, -1};
    // The first rotation reads Euler degrees from samples 3 to 5, with order 0 for x-y-z. The
    // second has -1 in both rotation tables, so nothing animates it.
    int16_t eulers[2] = {3, -1};
    int16_t orders[2] = {0, 0};
    int16_t floats[1] = {-1};
    int16_t references[1] = {6};
    int32_t mapping[3] = {100, 200, 300};
    AnimationSetClipRecord record;
    Record()
    {
        record.positions = {1, positions};
        record.rotations = {2, rotations};
        record.eulers = {2, eulers};
        record.rotationOrders = {2, orders};
        record.floats = {1, floats};
        record.objectReferences = {1, references};
        record.objectReferenceMapping = mapping;
        record.objectReferenceMappingCount = 3;
    }
};

TEST(ClipValuesTest, WriteClipValuesFillsAnimatedValuesAndMarksTheRest)
{
    ChainedBlockAllocator blob;
    const ValueArrayConstant* layout = Layout(blob);
    HeapBlobAllocator heap(kMemTest);
    ValueArray* fallback = CreateValueArray(layout, heap);
    // The float has no sample, so this 9 must come through to the result.
    fallback->m_FloatValues.Get()[0] = 9.0f;
    // Samples 0 to 2 are the position, 3 to 5 the Euler angles and 6 the place in the reference
    // mapping.
    std::vector<float> samples = {1.0f, 2.0f, 3.0f, 90.0f, 0.0f, 0.0f, 1.7f};
    ClipOutput output{samples.data(), uint32_t(samples.size())};
    Record r;
    // Values that are not animated take the fallback in both passes; the flag changes their mask
    // alone.
    for (bool markUnanimated : {false, true})
    {
        SCOPED_TRACE(markUnanimated);
        ValueArray* values = CreateValueArray(layout, heap);
        ValueArrayMask* mask = CreateValueArrayMask(layout, heap);
        WriteClipValues(*fallback, output, r.record, 4, *values, *mask, markUnanimated);
        EXPECT_EQ(values->m_PositionValues.Get()[0].y, 2.0f);
        EXPECT_TRUE(mask->m_PositionValues.Get()[0]);
        // 90 degrees about x gives x = sin(45 degrees) = sqrt(0.5).
        EXPECT_NEAR(values->m_QuaternionValues.Get()[0].x, std::sqrt(0.5f), 1e-4f);
        EXPECT_TRUE(mask->m_QuaternionValues.Get()[0]);
        EXPECT_EQ(values->m_QuaternionValues.Get()[1].w, 1.0f);
        EXPECT_EQ(mask->m_QuaternionValues.Get()[1], markUnanimated);
        EXPECT_EQ(values->m_FloatValues.Get()[0], 9.0f);
        EXPECT_EQ(mask->m_FloatValues.Get()[0], markUnanimated);
        // The sample 1.7 is cut to 1 and picks the mapping's 200; rounding would pick 300.
        EXPECT_EQ(values->m_IntValues.Get()[0], 200);
        EXPECT_TRUE(mask->m_IntValues.Get()[0]);
        DestroyValueArray(values, heap);
        DestroyValueArrayMask(mask, heap);
    }
    // A sample past the mapping, or a table entry past the samples, animates nothing.
    samples[6] = 7.0f;
    // A position needs three samples. From 5 these are 5, 6 and 7, but the last sample is 6, so
    // the entry is refused as a whole.
    r.positions[0] = 5;
    ValueArray* values = CreateValueArray(layout, heap);
    ValueArrayMask* mask = CreateValueArrayMask(layout, heap);
    WriteClipValues(*fallback, output, r.record, 4, *values, *mask, false);
    EXPECT_EQ(values->m_IntValues.Get()[0], 0);
    EXPECT_FALSE(mask->m_IntValues.Get()[0]);
    EXPECT_EQ(values->m_PositionValues.Get()[0].y, 0.0f);
    EXPECT_FALSE(mask->m_PositionValues.Get()[0]);
    DestroyValueArray(values, heap);
    DestroyValueArrayMask(mask, heap);
    DestroyValueArray(fallback, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}

TEST(ClipValuesTest, ReferenceValuesComeFromTheStartAndStopPairs)
{
    ChainedBlockAllocator blob;
    const ValueArrayConstant* layout = Layout(blob);
    ClipMuscleConstant* constant = NewRecord<ClipMuscleConstant>(blob);
    // There is one pair per sample, so the tables of Record index the pairs just as they index a
    // sampled output.
    ValueDelta* deltas = NewArray(blob, constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, 7);
    for (int i = 0; i < 7; ++i)
        deltas[i] = {float(i), float(10 * i)};
    // The Euler pairs start at (90, 0, 0) and stop at zero, which is the identity. The other two
    // angles must be cleared, or the values from the loop would turn the result.
    deltas[3] = {90.0f, 0.0f};
    deltas[4] = deltas[5] = {0.0f, 0.0f};
    HeapBlobAllocator heap(kMemTest);
    ValueArray* start = CreateValueArray(layout, heap);
    ValueArray* stop = CreateValueArray(layout, heap);
    ValueArray* reference = CreateValueArray(layout, heap);
    ValueArrayMask* mask = CreateValueArrayMask(layout, heap);
    mask->m_PositionValues.Get()[0] = true;
    mask->m_QuaternionValues.Get()[0] = true;
    Record r;
    ComputeClipReferenceValues(*constant, r.record, *mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_PositionValues.Get()[0].z, 2.0f);
    EXPECT_EQ(stop->m_PositionValues.Get()[0].z, 20.0f);
    // Without a reference pose the reference takes the start value.
    EXPECT_EQ(reference->m_PositionValues.Get()[0].z, 2.0f);
    EXPECT_NEAR(start->m_QuaternionValues.Get()[0].x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(stop->m_QuaternionValues.Get()[0].w, 1.0f, 1e-6f);

    // Once the constant has a reference pose, the reference is read from it through the same
    // indices and no longer from the start values.
    float* pose = NewArray(blob, constant->m_ValueArrayReferencePoseCount, constant->m_ValueArrayReferencePose, 7);
    pose[2] = -4.0f;
    ComputeClipReferenceValues(*constant, r.record, *mask, *start, *stop, *reference);
    EXPECT_EQ(reference->m_PositionValues.Get()[0].z, -4.0f);
    for (ValueArray* v : {start, stop, reference})
        DestroyValueArray(v, heap);
    DestroyValueArrayMask(mask, heap);
}
} // namespace
