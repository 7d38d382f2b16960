/*
 * Checks how motion outputs are summed, blended, copied and turned into velocities, and how
 * animation node states are created, reset, copied and destroyed. A weighted sum runs in a fixed
 * order: clear, accumulate each input with its weight, then finish with the total weight. Two
 * flags, for root motion and humanoid, together with a pose mask choose which parts of an output
 * take part. Node states come from a heap whose live count must return to zero.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/AnimationNodeState.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// The axis must have unit length, or the result is not a unit quaternion.
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Puts one rotation about y into all four root and motion transforms, so that a transform skipped
// by an operation shows up; the other fields keep their reset values.
MotionOutput Turning(float angle)
{
    MotionOutput motion;
    ResetMotionOutput(motion);
    for (xform* x : {&motion.m_RootX, &motion.m_MotionX, &motion.m_MotionStartX, &motion.m_MotionStopX})
        x->q = AxisAngle(0.0f, 1.0f, 0.0f, angle);
    motion.m_GravityWeight = 0.8f;
    motion.m_Velocity = float4{4.0f, 0.0f, 0.0f, 0.0f};
    return motion;
}

// Passed where the humanoid flag is false, so no human part is selected.
const HumanPoseMask kNoMask{};

TEST(MotionOutputTest, AWeightedSumBelowOneIsCompletedWithIdentity)
{
    MotionOutput sum;
    ResetMotionOutput(sum);
    sum.m_DeltaTime = 0.5f;
    // Clearing for a sum differs from a reset: the rotation's w becomes 0, not 1, so the weighted
    // quaternions add up from nothing. Scale stays 1 and the step time survives.
    ClearMotionOutputForSum(sum);
    EXPECT_EQ(sum.m_DeltaTime, 0.5f);
    EXPECT_EQ(sum.m_RootX.q.w, 0.0f);
    EXPECT_EQ(sum.m_RootX.s.x, 1.0f);
    const float angle = 1.2f;
    AccumulateMotionOutput(sum, Turning(angle), 0.25f, true, false, kNoMask);
    FinishMotionOutputSum(sum, true, false, kNoMask, 0.25f);
    // 0.25 of the rotation plus 0.75 in w, normalised.
    const float4 input = AxisAngle(0.0f, 1.0f, 0.0f, angle);
    const float y = 0.25f * input.y, w = 0.25f * input.w + 0.75f;
    const float length = std::sqrt(y * y + w * w);
    for (const xform* x : {&sum.m_RootX, &sum.m_MotionX, &sum.m_MotionStartX, &sum.m_MotionStopX})
    {
        EXPECT_NEAR(x->q.y, y / length, 1e-5f);
        EXPECT_NEAR(x->q.w, w / length, 1e-5f);
    }
    // The gravity weight returns at its full 0.8 although it was added with weight 0.25, while the
    // velocity keeps the shortfall: 0.25 * 4 = 1.
    EXPECT_NEAR(sum.m_GravityWeight, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(sum.m_Velocity.x, 1.0f);
}

TEST(MotionOutputTest, OppositeSignQuaternionsSumToTheSameRotation)
{
    MotionOutput a = Turning(0.6f);
    MotionOutput b = Turning(0.6f);
    // The negated quaternion is the same rotation, but adding it at equal weight without matching
    // signs would cancel the sum to zero.
    b.m_RootX.q = -b.m_RootX.q;
    MotionOutput sum;
    ClearMotionOutputForSum(sum);
    AccumulateMotionOutput(sum, a, 0.5f, true, false, kNoMask);
    AccumulateMotionOutput(sum, b, 0.5f, true, false, kNoMask);
    FinishMotionOutputSum(sum, true, false, kNoMask, 1.0f);
    const float4 expected = AxisAngle(0.0f, 1.0f, 0.0f, 0.6f);
    // Either sign of the result is acceptable, hence the absolute values.
    EXPECT_NEAR(std::fabs(sum.m_RootX.q.y), expected.y, 1e-5f);
    EXPECT_NEAR(std::fabs(sum.m_RootX.q.w), expected.w, 1e-5f);
}

TEST(MotionOutputTest, BlendAboveOneCopiesAndPartsFollowTheFlags)
{
    MotionOutput destination;
    ResetMotionOutput(destination);
    const MotionOutput source = Turning(0.9f);
    // A weight above one must not extrapolate: the velocity becomes 4, not 1.5 * 4 = 6.
    BlendMotionOutput(destination, source, 1.5f, true, false, kNoMask);
    EXPECT_EQ(destination.m_RootX.q.y, source.m_RootX.q.y);
    EXPECT_EQ(destination.m_Velocity.x, 4.0f);

    MotionOutput half;
    ResetMotionOutput(half);
    BlendMotionOutput(half, source, 0.5f, true, false, kNoMask);
    EXPECT_FLOAT_EQ(half.m_Velocity.x, 2.0f);
    EXPECT_NEAR(half.m_RootX.q.y, AxisAngle(0.0f, 1.0f, 0.0f, 0.45f).y, 1e-3f);

    // Neither root motion nor humanoid: nothing is copied.
    MotionOutput untouched;
    ResetMotionOutput(untouched);
    CopyMotionOutput(untouched, source, false, false, kNoMask);
    EXPECT_EQ(untouched.m_Velocity.x, 0.0f);
    // Humanoid with a mask without the root: the root part stays.
    HumanPoseMask feet{};
    // Mask bit 56 lies in the second 32-bit word, at position 56 - 32 = 24. It selects the left
    // foot's part alone, so the speed is copied and the root velocity is not.
    feet.word1 = 1u << (56 - 32);
    MotionOutput footOnly;
    ResetMotionOutput(footOnly);
    MotionOutput withFoot = source;
    withFoot.m_LeftFootSpeed = 3.0f;
    CopyMotionOutput(footOnly, withFoot, false, true, feet);
    EXPECT_EQ(footOnly.m_Velocity.x, 0.0f);
    EXPECT_EQ(footOnly.m_LeftFootSpeed, 3.0f);
}

TEST(MotionOutputTest, VelocitiesAndDeltasConvertBothWays)
{
    MotionOutput motion;
    ResetMotionOutput(motion);
    xform delta;
    delta.t = float3{1.0f, 0.0f, -2.0f, 0.0f};
    delta.q = AxisAngle(0.0f, 0.0f, 1.0f, 0.5f);
    // The step time is still zero here, so the velocities must come out as zero and not as a
    // division by zero.
    VelocityFromMotionDelta(motion, delta);
    EXPECT_EQ(motion.m_Velocity.x, 0.0f);
    EXPECT_EQ(motion.m_AngularVelocity.z, 0.0f);

    motion.m_DeltaTime = 0.25f;
    // Dividing by the step of 0.25 gives 1 / 0.25 = 4, -2 / 0.25 = -8 and, for the turn of 0.5
    // radians, 2 radians per second.
    VelocityFromMotionDelta(motion, delta);
    EXPECT_FLOAT_EQ(motion.m_Velocity.x, 4.0f);
    EXPECT_FLOAT_EQ(motion.m_Velocity.z, -8.0f);
    EXPECT_NEAR(motion.m_AngularVelocity.z, 2.0f, 1e-4f);
    // Multiplying by the same step time leads back to the delta; scale is not carried by a
    // velocity and returns as 1.
    const xform back = MotionDeltaFromVelocity(motion);
    EXPECT_NEAR(back.t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(back.q.z, delta.q.z, 1e-4f);
    EXPECT_NEAR(back.q.w, delta.q.w, 1e-4f);
    EXPECT_EQ(back.s.x, 1.0f);
}

TEST(MotionOutputTest, ADeltaPositionIsAVelocityOverTheStepTime)
{
    MotionOutput motion;
    ResetMotionOutput(motion);
    // Starting from 5 shows that a zero step time overwrites the old velocity instead of leaving
    // it.
    motion.m_Velocity = float4{5.0f, 5.0f, 5.0f, 0.0f};
    VelocityFromDeltaPosition(motion, float4{1.0f, -2.0f, 0.5f, 0.0f});
    EXPECT_EQ(motion.m_Velocity.x, 0.0f) << "no step time gives no velocity";
    EXPECT_EQ(motion.m_Velocity.y, 0.0f);
    motion.m_DeltaTime = 0.5f;
    VelocityFromDeltaPosition(motion, float4{1.0f, -2.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(motion.m_Velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(motion.m_Velocity.y, -4.0f);
    EXPECT_FLOAT_EQ(motion.m_Velocity.z, 1.0f);
    EXPECT_FLOAT_EQ(DeltaPositionFromVelocity(motion).y, -2.0f);
}

TEST(AnimationNodeStateTest, CreationResetAndCopy)
{
    ChainedBlockAllocator blob;
    ValueArrayConstant* layout = NewRecord<ValueArrayConstant>(blob);
    ValueConstant* values = NewArray(blob, layout->m_Count, layout->m_ValueArray, 3);
    values[0] = {1, kFloatValueType, 0};
    values[1] = {2, kPositionValueType, 0};
    values[2] = {3, kBoolValueType, 0};
    HeapBlobAllocator heap(kMemTest);

    // Made without the motion and human parts, whose pointers must stay null; the second state
    // below has them. The value mask starts out cleared.
    AnimationNodeState* plain = CreateAnimationNodeState(layout, false, false, true, heap);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_MotionOutput, nullptr);
    EXPECT_EQ(plain->m_HumanPose, nullptr);
    EXPECT_EQ(plain->m_Mask->m_FloatCount, 1u);
    EXPECT_EQ(plain->m_Mask->m_PositionCount, 1u);
    EXPECT_FALSE(plain->m_Mask->m_FloatValues.Get()[0]);
    plain->m_HasRootMotion = true;
    // With false the reset leaves m_HasRootMotion as it was. With true, on the second state, the
    // pose flag is cleared and the motion output returns to its defaults.
    ResetAnimationNodeState(*plain, false);
    EXPECT_TRUE(plain->m_HasRootMotion);

    AnimationNodeState* human = CreateAnimationNodeState(layout, false, true, false, heap);
    ASSERT_NE(human, nullptr);
    ASSERT_NE(human->m_MotionOutput, nullptr);
    ASSERT_NE(human->m_SecondHumanPose, nullptr);
    EXPECT_EQ(human->m_MotionOutput->m_RootX.q.w, 1.0f);
    human->m_HasHumanPose = true;
    human->m_MotionOutput->m_GravityWeight = 2.0f;
    ResetAnimationNodeState(*human, true);
    EXPECT_FALSE(human->m_HasHumanPose);
    EXPECT_EQ(human->m_MotionOutput->m_GravityWeight, 0.0f);

    plain->m_Values->m_FloatValues.Get()[0] = 7.0f;
    plain->m_Mask->m_FloatValues.Get()[0] = true;
    HumanPoseMask full;
    SetFullHumanPoseMask(full);
    // The source has neither motion output nor human pose while the destination has both, so the
    // copy must cope with parts present on one side only. Values and their mask flags are both
    // carried over.
    CopyAnimationNodeState(*plain, *human, false, true, full);
    EXPECT_EQ(human->m_Values->m_FloatValues.Get()[0], 7.0f);
    EXPECT_TRUE(human->m_Mask->m_FloatValues.Get()[0]);

    DestroyAnimationNodeState(plain, heap);
    DestroyAnimationNodeState(human, heap);
    // Destroying null does nothing. The layout lives in the blob allocator, so it does not enter
    // the heap's count.
    DestroyAnimationNodeState(nullptr, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}
} // namespace
