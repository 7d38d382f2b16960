/*
 * Checks how clip motion is derived from two sets of sampled curve values, and how the same values
 * fill a human pose. Each test builds a small constant in a blob, maps slots of m_IndexArray to
 * curve numbers, and supplies the samples by hand, since ComputeClipMotion receives values for the
 * previous and current time as input. Slots start at 0 for motion and 7 for the root, each holding
 * a position followed by a quaternion. The pose tests also cover the later slots and the step that
 * places a pose on the motion's root.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/ClipMotion.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// A constant whose curve 0 drives the x position of one slot group, with
// start and stop values 0 and 1 over a clip of one second.
ClipMuscleConstant* PositionClip(ChainedBlockAllocator& blob, size_t slot, float startX = 0.0f, float stopX = 1.0f)
{
    ClipMuscleConstant* c = NewRecord<ClipMuscleConstant>(blob);
    // The single pair holds curve 0's values at the clip's start and stop; loop handling takes the
    // travel of a full cycle from it.
    ValueDelta* deltas = NewArray(blob, c->m_ValueArrayDeltaCount, c->m_ValueArrayDelta, 1);
    deltas[0] = {startX, stopX};
    c->m_IndexArray[slot] = 0;
    c->m_KeepOriginalPositionY = false;
    return c;
}

struct Samples
{
    std::vector<float> values;
    ClipOutput output;
    explicit Samples(std::vector<float> v) : values(std::move(v))
    {
        // The output only points into the vector, so values must not be resized and must outlive
        // every use of output. A copied Samples would still point at the original's storage.
        output.m_Values = values.data();
        output.m_Count = uint32_t(values.size());
    }
};

// The two x values must agree with the two times, because nothing here samples a curve. Both
// sample sets live until the call returns, and the result is handed back by value.
MotionOutput Motion(const ClipMuscleConstant& c, float previousTime, float currentTime, float speed, float previousX,
                    float currentX, bool removeStartOffset = false)
{
    ClipMotionInput input;
    input.m_PreviousTime = previousTime;
    input.m_CurrentTime = currentTime;
    input.m_Speed = speed;
    input.m_RemoveStartOffset = removeStartOffset;
    Samples before({previousX}), now({currentX});
    MotionOutput motion;
    ComputeClipMotion(input, c, before.output, now.output, motion, false);
    return motion;
}

TEST(ClipMotionTest, LoopingAcrossTheEndAddsOneCycleEitherWay)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* c = PositionClip(blob, 0);
    c->m_LoopTime = true;
    // 0.9 to 1.1: from 0.9 to the end, then from the start to 0.1.
    const MotionOutput forward = Motion(*c, 0.9f, 1.1f, 1.0f, 0.9f, 0.1f);
    EXPECT_NEAR(forward.m_DeltaTime, 0.2f, 1e-6f);
    // 0.1 up to the end plus 0.1 from the start is 0.2 in 0.2 seconds, hence 1. Without the added
    // cycle it would be (0.1 - 0.9) / 0.2 = -4.
    EXPECT_NEAR(forward.m_Velocity.x, 1.0f, 1e-4f);
    // Backwards over the same place takes the cycle off again.
    const MotionOutput backward = Motion(*c, 0.9f, 1.1f, -1.0f, 0.1f, 0.9f);
    // The raw difference is 0.9 - 0.1 = 0.8; taking off a cycle of 1 leaves -0.2 in 0.2 seconds.
    EXPECT_NEAR(backward.m_Velocity.x, -1.0f, 1e-4f);
    // Without looping the clamped end gives no motion past the clip.
    c->m_LoopTime = false;
    // Both times lie past the one-second clip, so both samples hold the stop value and their
    // difference is 0.
    const MotionOutput clamped = Motion(*c, 1.2f, 1.5f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(clamped.m_Velocity.x, 0.0f);
}

TEST(ClipMotionTest, RootMotionWithEveryLoopBlendIsStill)
{
    ChainedBlockAllocator blob;
    // Slot 7 is the root's x. With no motion curves mapped, the root drives the movement: 0.3 in
    // 0.3 seconds.
    ClipMuscleConstant* c = PositionClip(blob, 7);
    const MotionOutput free = Motion(*c, 0.2f, 0.5f, 1.0f, 0.2f, 0.5f);
    EXPECT_NEAR(free.m_Velocity.x, 1.0f, 1e-4f);
    EXPECT_EQ(free.m_BodyHorizontalWeight, 1.0f);
    // With orientation, height and horizontal position all blended into the pose, no root movement
    // is left to report, and the horizontal weight drops from 1 to 0.
    c->m_LoopBlendOrientation = c->m_LoopBlendPositionY = c->m_LoopBlendPositionXZ = true;
    const MotionOutput still = Motion(*c, 0.2f, 0.5f, 1.0f, 0.2f, 0.5f);
    EXPECT_EQ(still.m_Velocity.x, 0.0f);
    EXPECT_EQ(still.m_AngularVelocity.y, 0.0f);
    EXPECT_EQ(still.m_BodyHorizontalWeight, 0.0f);
    // Neither motion nor root curves: nothing moves.
    ClipMuscleConstant none;
    Samples empty({});
    ClipMotionInput input;
    MotionOutput motion;
    // The stale value shows that the output is reset even when there is nothing to compute.
    motion.m_GravityWeight = 3.0f;
    ComputeClipMotion(input, none, empty.output, empty.output, motion, false);
    EXPECT_EQ(motion.m_GravityWeight, 0.0f);
    EXPECT_EQ(motion.m_RootX.q.w, 1.0f);
}

TEST(ClipMotionTest, AMirroredHumanoidTurnsTheOtherWay)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* c = NewRecord<ClipMuscleConstant>(blob);
    NewArray(blob, c->m_ValueArrayDeltaCount, c->m_ValueArrayDelta, 4);
    // Root z position and the rotation's y and w.
    c->m_IndexArray[9] = 0;
    // Counting from the root's first slot, 7 to 9 are the position and 10 to 13 the quaternion x,
    // y, z, w, so 11 is y and 13 is w.
    c->m_IndexArray[11] = 1;
    c->m_IndexArray[13] = 2;
    // A quaternion stores the sine and cosine of half the angle, so this is a turn of 0.6 radians
    // about y.
    const float half = 0.3f;
    Samples before({0.0f, 0.0f, 1.0f}), now({1.0f, std::sin(half), std::cos(half)});
    ClipMotionInput input;
    input.m_PreviousTime = 0.0f;
    input.m_CurrentTime = 0.5f;
    MotionOutput plain, mirrored;
    ComputeClipMotion(input, *c, before.output, now.output, plain, true);
    input.m_Mirror = true;
    ComputeClipMotion(input, *c, before.output, now.output, mirrored, true);
    // z goes from 0 to 1 in 0.5 seconds, which gives 2.
    EXPECT_NEAR(plain.m_Velocity.z, 2.0f, 1e-4f);
    EXPECT_NEAR(mirrored.m_Velocity.z, plain.m_Velocity.z, 1e-5f);
    EXPECT_GT(plain.m_AngularVelocity.y, 0.1f);
    // Mirroring swaps left and right: forward speed stays the same while the turn about y changes
    // sign.
    EXPECT_NEAR(mirrored.m_AngularVelocity.y, -plain.m_AngularVelocity.y, 1e-5f);
    EXPECT_NEAR(mirrored.m_RootX.q.y, -plain.m_RootX.q.y, 1e-6f);
}

TEST(ClipMotionTest, RemovingTheStartOffset)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* c = PositionClip(blob, 0, 2.0f, 5.0f);
    const MotionOutput kept = Motion(*c, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f);
    EXPECT_EQ(kept.m_MotionStartX.t.x, 2.0f);
    // Removing the offset makes the start the identity and expresses the rest relative to it:
    // current 2 - 2 = 0, stop 5 - 2 = 3.
    const MotionOutput removed = Motion(*c, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f, true);
    EXPECT_EQ(removed.m_MotionStartX.t.x, 0.0f);
    EXPECT_EQ(removed.m_MotionStartX.q.w, 1.0f);
    EXPECT_NEAR(removed.m_MotionX.t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(removed.m_MotionStopX.t.x, 3.0f, 1e-6f);
}

TEST(ClipMotionTest, ApplyLoopCyclesComposesWholeCycles)
{
    xform start, stop, source;
    // One cycle moves by stop minus start, here 1 in x and 2 in z.
    stop.t = float3{1.0f, 0.0f, 2.0f, 0.0f};
    source.t = float3{0.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(ApplyLoopCycles(source, start, stop, 0, 1.0f).t.x, 0.5f);
    // Two cycles on top of the source: 0.5 + 2 * 1 = 2.5 in x and 2 * 2 = 4 in z.
    EXPECT_NEAR(ApplyLoopCycles(source, start, stop, 2, 1.0f).t.x, 2.5f, 1e-6f);
    EXPECT_NEAR(ApplyLoopCycles(source, start, stop, 2, 1.0f).t.z, 4.0f, 1e-6f);
    EXPECT_NEAR(ApplyLoopCycles(source, start, stop, -1, 1.0f).t.x, -0.5f, 1e-6f);
    // A negative last argument reverses the cycle's direction, so -1 cycles adds one: 0.5 + 1 =
    // 1.5.
    EXPECT_NEAR(ApplyLoopCycles(source, start, stop, -1, -1.0f).t.x, 1.5f, 1e-6f);
}

TEST(ClipMotionTest, HumanPoseFromCurveValuesAndItsPlacement)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* c = NewRecord<ClipMuscleConstant>(blob);
    // These slots sit at group edges, where an offset wrong by one would land in a neighbouring
    // field.
    const size_t slots[] = {7, 14, 42, 96, 97, 136, 160};
    std::vector<float> values;
    for (size_t i = 0; i < std::size(slots); ++i)
    {
        c->m_IndexArray[slots[i]] = int32_t(i);
        // Curve i holds i + 1, so each value is distinct and none equals the 0 of a missing curve.
        values.push_back(float(i + 1));
    }
    HumanPose pose;
    InitHumanPose(pose);
    HumanPoseFromCurveValues(*c, values.data(), uint32_t(values.size()), pose);
    EXPECT_EQ(pose.m_RootX.t.x, 1.0f);
    // No slot is mapped for the rotation, so it stays the identity.
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, 2.0f);
    EXPECT_EQ(pose.m_DoFArray[0], 3.0f);
    EXPECT_EQ(pose.m_DoFArray[54], 4.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], 5.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 6.0f);
    // The triples start at slot 137, and 160 - 137 = 23 = 7 * 3 + 2, the z of entry 7. Likewise 96
    // - 42 = 54 and 136 - 117 = 19 above.
    EXPECT_EQ(pose.m_TDoFArray[7].z, 7.0f);

    // The evaluated pose sits on the motion's root; goals follow it.
    Samples now(values);
    MotionOutput motion;
    ResetMotionOutput(motion);
    motion.m_RootX.t = float3{10.0f, 0.0f, 0.0f, 0.0f};
    ClipMotionInput input;
    HumanPose evaluated;
    InitHumanPose(evaluated);
    EvaluateClipHumanPose(*c, input, now.output, motion, evaluated);
    // The motion's root replaces the curve's own x of 1. The goal's x of 2 is carried along to 10
    // + 2 = 12, and muscles are unaffected.
    EXPECT_EQ(evaluated.m_RootX.t.x, 10.0f);
    EXPECT_EQ(evaluated.m_GoalArray[0].m_X.t.x, 12.0f);
    EXPECT_EQ(evaluated.m_DoFArray[0], 3.0f);
}

TEST(ClipMotionTest, HumanPoseFromDeltaStartValuesReadsTheStartOfEachPair)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* c = NewRecord<ClipMuscleConstant>(blob);
    ValueDelta* deltas = NewArray(blob, c->m_ValueArrayDeltaCount, c->m_ValueArrayDelta, 3);
    deltas[0] = {2.0f, 20.0f};
    deltas[1] = {3.0f, 30.0f};
    deltas[2] = {4.0f, 40.0f};
    c->m_IndexArray[7] = 0;   // the root's x
    c->m_IndexArray[42] = 1;  // the first body muscle
    c->m_IndexArray[117] = 2; // the right hand's first finger muscle
    c->m_IndexArray[43] = 5;  // past the pairs: read as missing
    HumanPose pose;
    InitHumanPose(pose);
    // A stale value tells a muscle reset to 0 apart from one that was skipped.
    pose.m_DoFArray[1] = 9.0f;
    // The start of each pair is used, so 2, 3 and 4 are expected, never 20, 30 or 40. Curve number
    // 5 is beyond the three pairs and must not be read from memory.
    HumanPoseFromDeltaStartValues(*c, pose);
    EXPECT_EQ(pose.m_RootX.t.x, 2.0f);
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_DoFArray[0], 3.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], 4.0f);
    EXPECT_EQ(pose.m_DoFArray[1], 0.0f);
}
} // namespace
