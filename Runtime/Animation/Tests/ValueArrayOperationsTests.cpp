/*
 * Checks the operations on value arrays, masks and weights: creation, lookup, weighted
 * accumulation, layer blending, differences and masked or mapped copies. The fixture builds three
 * arrays, three masks and one weight set from a single layout, and the tests use these as sources,
 * accumulators and results. Accumulation needs its three parts together, since the mask and the
 * weights record what has gone into the sum, and FinalizeValueArrayBlend then reads them to
 * complete it. Teardown frees everything and fails the test if an allocation is left.
 */
#include <utility>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

namespace
{
// One value of each blendable kind, with arrays, masks and weights for it.
class ValueArrayKernelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Indices count within a kind, and there is one value of each kind, so all of them are 0.
        elements[0] = ValueConstant{1, kPositionValueType, 0};
        elements[1] = ValueConstant{2, kQuaternionValueType, 0};
        elements[2] = ValueConstant{3, kScaleValueType, 0};
        elements[3] = ValueConstant{4, kFloatValueType, 0};
        elements[4] = ValueConstant{5, kIntValueType, 0};
        // Repeats the id of the float above on purpose; the lookup test needs a duplicate.
        elements[5] = ValueConstant{4, kBoolValueType, 0};
        constant.m_Count = 6;
        constant.m_ValueArray.Set(elements);
        // The loop takes the pointers by reference, so the created arrays land in the fixture's
        // members.
        for (ValueArray*& v : values)
            v = CreateValueArray(&constant, allocator);
        for (ValueArrayMask*& m : masks)
            m = CreateValueArrayMask(&constant, allocator);
        weights = CreateValueArrayWeight(&constant, allocator);
    }
    void TearDown() override
    {
        // Value arrays have their own destroy function, while masks and weights go through
        // DestroyValueBlob.
        for (ValueArray* v : values)
            DestroyValueArray(v, allocator);
        for (ValueArrayMask* m : masks)
            DestroyValueBlob(m, allocator);
        DestroyValueBlob(weights, allocator);
        EXPECT_EQ(allocator.GetLiveCount(), 0u);
    }
    static float4& Q(ValueArray* v) { return v->m_QuaternionValues.Get()[0]; }
    static float& F(ValueArray* v) { return v->m_FloatValues.Get()[0]; }
    static int32_t& I(ValueArray* v) { return v->m_IntValues.Get()[0]; }
    static float3& P(ValueArray* v) { return v->m_PositionValues.Get()[0]; }

    HeapBlobAllocator allocator;
    ValueConstant elements[6];
    ValueArrayConstant constant;
    ValueArray* values[3] = {};
    ValueArrayMask* masks[3] = {};
    ValueArrayWeight* weights = nullptr;
};

TEST_F(ValueArrayKernelTest, CreationCountsKindsAndDestroysInPieces)
{
    EXPECT_EQ(weights->m_PositionCount, 1u);
    EXPECT_EQ(weights->m_IntCount, 1u);
    EXPECT_EQ(masks[0]->m_FloatCount, 1u);
    ValueArrayConstant* made = CreateValueArrayConstant(kFloatValueType, 3, allocator);
    ASSERT_NE(made, nullptr);
    // The created values share one kind, so their indices run 0, 1, 2.
    EXPECT_EQ(made->m_ValueArray.Get()[2].m_Index, 2u);
    ValueArrayConstant* copy = CopyValueArrayConstant(constant, allocator);
    EXPECT_EQ(copy->m_Count, 6u);
    EXPECT_EQ(copy->m_ValueArray.Get()[4].m_Type, uint32_t(kIntValueType));
    DestroyValueBlob(made, allocator);
    DestroyValueBlob(copy, allocator);
    // Destroying null is allowed; the cast supplies the type that a bare nullptr lacks.
    DestroyValueBlob(static_cast<ValueArrayWeight*>(nullptr), allocator);
    ValueArrayConstant empty;
    // A layout without values still yields an array, with zero counts, and it has to be destroyed
    // like the others.
    ValueArray* none = CreateValueArray(&empty, allocator);
    EXPECT_EQ(none->m_FloatCount + none->m_PositionCount + none->m_BoolCount, 0u);
    DestroyValueArray(none, allocator);
}

TEST_F(ValueArrayKernelTest, LookupFindsTheFirstOfDuplicates)
{
    // Id 4 belongs to the float at position 3 and the bool at position 5; the result is the
    // position in the layout, not the index within the kind.
    EXPECT_EQ(FindValueIndexById(&constant, 4), 3);
    EXPECT_EQ(FindValueIndexById(&constant, 99), -1);
    // A missing layout gives the same answer as an unknown id.
    EXPECT_EQ(FindValueIndexById(nullptr, 4), -1);
}

TEST_F(ValueArrayKernelTest, OppositeQuaternionsAccumulateToTwice)
{
    // Unit length: 0.36 + 0.64 = 1. Its negation stands for the same rotation, so a plain sum of
    // the two would cancel to 0.
    const float4 q{0.0f, 0.6f, 0.0f, 0.8f};
    Q(values[1]) = q;
    Q(values[2]) = -q;
    FillValueArrayMask(*masks[1], true);
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[1], *masks[1], 1.0f);
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[2], *masks[1], 1.0f);
    // The second input is flipped to the side of the first: 0.6 + 0.6 = 1.2 and 0.8 + 0.8 = 1.6.
    // The accumulator's default w of 1 is not part of the sum, because the first input replaces
    // it.
    EXPECT_FLOAT_EQ(Q(values[0]).y, 1.2f);
    EXPECT_FLOAT_EQ(Q(values[0]).w, 1.6f);
    // Finalizing brings the length of 2 back to 1, so w goes from 1.6 to 0.8. No defaults are
    // needed here, hence the null.
    FinalizeValueArrayBlend(*values[0], *masks[0], *weights, nullptr);
    EXPECT_NEAR(Q(values[0]).w, 0.8f, 1e-5f);
}

TEST_F(ValueArrayKernelTest, TheHeaviestIntegerWinsAndAnEarlierOneKeepsATie)
{
    FillValueArrayMask(*masks[1], true);
    I(values[1]) = 3;
    I(values[2]) = 8;
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[1], *masks[1], 0.4f);
    // Integers are chosen, not mixed. An equal weight does not replace the value already held, so
    // the order of the inputs decides a tie.
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[2], *masks[1], 0.4f);
    EXPECT_EQ(I(values[0]), 3);
    // 0.5 exceeds the 0.4 that 3 won with, so 8 takes over.
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[2], *masks[1], 0.5f);
    EXPECT_EQ(I(values[0]), 8);
}

TEST_F(ValueArrayKernelTest, APartialSumFillsUpTowardsTheDefaults)
{
    FillValueArrayMask(*masks[1], true);
    F(values[1]) = 2.0f;
    P(values[1]) = float3{1.0f, 2.0f, 3.0f, 0.0f};
    F(values[2]) = 10.0f;
    P(values[2]) = float3{10.0f, 10.0f, 10.0f, 0.0f};
    AccumulateValueArray(*values[0], *weights, *masks[0], *values[1], *masks[1], 0.3f);
    // The weights add up to 0.3, so the remaining 0.7 comes from the defaults: 0.3 * 2 + 0.7 * 10
    // = 7.6, for the float and for y alike.
    FinalizeValueArrayBlend(*values[0], *masks[0], *weights, values[2]);
    EXPECT_FLOAT_EQ(F(values[0]), float(0.3 * 2.0 + 0.7 * 10.0));
    EXPECT_FLOAT_EQ(P(values[0]).y, 0.3f * 2.0f + 0.7f * 10.0f);
    // A value no input wrote keeps its accumulator (a default quaternion here).
    ClearValueArrayMask(*masks[0]);
    EXPECT_FALSE(masks[0]->m_QuaternionValues.Get()[0]);
}

TEST_F(ValueArrayKernelTest, AWeightFillReachesEveryKind)
{
    FillValueArrayWeight(*weights, 0.25f);
    // Each count is paired with its array so that one loop can check kinds stored in separate
    // members.
    const std::pair<uint32_t, const OffsetPtr<float>*> kinds[] = {
        {weights->m_PositionCount, &weights->m_PositionValues},
        {weights->m_QuaternionCount, &weights->m_QuaternionValues},
        {weights->m_ScaleCount, &weights->m_ScaleValues},
        {weights->m_IntCount, &weights->m_IntValues},
        {weights->m_FloatCount, &weights->m_FloatValues}};
    for (const auto& [count, array] : kinds)
    {
        // With a count of 0 the inner loop would check nothing and the test would pass without
        // having tested that kind.
        ASSERT_GT(count, 0u);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(array->Get()[i], 0.25f);
    }
}

TEST_F(ValueArrayKernelTest, LayerBlends)
{
    struct Case
    {
        float weight;
        bool additive;
        int32_t expectedInt;
        float expectedFloat;
    };
    // Base 1 (int 4), layer 3 (int 9).
    const Case kCases[] = {{0.5f, false, 4, 2.0f},
                           {0.51f, false, 9, float((1.0 - 0.51) * 1.0 + 0.51 * 3.0)},
                           {1.0f, false, 9, 3.0f},
                           {0.5f, true, 4, 2.5f}};
    // An override mixes floats, 0.5 * 1 + 0.5 * 3 = 2, while an additive layer adds its share on
    // top, 1 + 0.5 * 3 = 2.5. The integer switches to the layer's only above one half: 0.5 keeps 4
    // and 0.51 takes 9.
    for (const Case& c : kCases)
    {
        F(values[0]) = 1.0f;
        I(values[0]) = 4;
        F(values[1]) = 3.0f;
        I(values[1]) = 9;
        // Deliberately not of unit length: a normalized result would have w 1, so the weight 1
        // case can tell a plain copy from a blend.
        Q(values[1]) = float4{0.0f, 0.0f, 0.0f, 2.0f};
        FillValueArrayMask(*masks[1], true);
        // Filled again for each case, because the blend clears the entry of the float it writes,
        // and the check below needs to see that change.
        FillValueArrayMask(*masks[2], true);
        BlendValueArrayLayer(*values[0], *values[1], *masks[1], c.weight, c.additive, *values[2], *masks[2]);
        EXPECT_EQ(I(values[2]), c.expectedInt) << c.weight << c.additive;
        EXPECT_FLOAT_EQ(F(values[2]), c.expectedFloat) << c.weight << c.additive;
        EXPECT_FALSE(masks[2]->m_FloatValues.Get()[0]);
        // Weight 1 copies the layer's quaternion as it is.
        if (c.weight == 1.0f)
        {
            EXPECT_EQ(Q(values[2]).w, 2.0f);
        }
    }
}

TEST_F(ValueArrayKernelTest, DifferencesAndDeltas)
{
    FillValueArrayMask(*masks[0], true);
    F(values[0]) = 5.0f;
    F(values[1]) = 2.0f;
    P(values[0]) = float3{1.0f, 1.0f, 1.0f, 0.0f};
    // The result replaces the second argument: 5 - 2 = 3.
    SubtractValueArray(*values[1], *values[0], *masks[0]);
    EXPECT_FLOAT_EQ(F(values[0]), 3.0f);
    F(values[2]) = 1.0f;
    // Adds half the difference between the first two arrays to the third: 1 + 0.5 * (3 - 2) = 1.5
    // for the float, and 0 + 0.5 * (1 - 0) = 0.5 for x. The rotations do not differ, so the
    // quaternion stays at identity.
    AddWeightedValueDifference(*values[0], *values[1], *values[2], 0.5f, *masks[0]);
    EXPECT_FLOAT_EQ(F(values[2]), 1.5f);
    EXPECT_FLOAT_EQ(P(values[2]).x, 0.5f);
    EXPECT_NEAR(Q(values[2]).w, 1.0f, 1e-5f);
}

TEST_F(ValueArrayKernelTest, MaskedCopiesAndMaskLogic)
{
    F(values[1]) = 6.0f;
    I(values[1]) = 2;
    masks[0]->m_FloatValues.Get()[0] = true;
    // Only the float is marked in the mask, so the integer keeps its 0 although the source holds
    // 2.
    CopyValueArrayMasked(*values[1], *values[0], *masks[0]);
    EXPECT_EQ(F(values[0]), 6.0f);
    EXPECT_EQ(I(values[0]), 0);
    InvertValueArrayMask(*masks[0]);
    EXPECT_FALSE(masks[0]->m_FloatValues.Get()[0]);
    EXPECT_TRUE(masks[0]->m_IntValues.Get()[0]);
    FillValueArrayMask(*masks[1], true);
    masks[1]->m_IntValues.Get()[0] = false;
    // The result goes into the first mask. The integer was true there after the inversion and is
    // turned off by the second mask; the position is true in both and stays.
    AndValueArrayMask(*masks[0], *masks[1]);
    EXPECT_FALSE(masks[0]->m_IntValues.Get()[0]);
    EXPECT_TRUE(masks[0]->m_PositionValues.Get()[0]);
    // One entry per layout value. The -1 leaves out the integer at position 4, so the target keeps
    // 0 while the source holds 2; the other values map to their own positions.
    const int32_t map[6] = {0, 1, 2, 3, -1, 5};
    values[1]->m_BoolValues.Get()[0] = true;
    CopyValuesFromMapped(constant, *values[1], constant, *values[2], map);
    EXPECT_EQ(F(values[2]), 6.0f);
    EXPECT_EQ(I(values[2]), 0);
    EXPECT_TRUE(values[2]->m_BoolValues.Get()[0]);
}
} // namespace
