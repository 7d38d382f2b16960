/*
 * Checks the arithmetic behind damped parameters, target matching windows and limb target
 * rotations. The functions under test take plain values and return results, so no Animator is set
 * up and the cases can run in any order. Times in the window cases count loops: the whole part is
 * the loop, the fraction the place in it.
 */
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/AnimatorMotionAccess.h"

namespace
{
TEST(AnimatorMotionAccess, DampedFloatsMoveByTheDeltaTimesShare)
{
    // The step is consistent with dt / (damp + dt): 0.1 / 0.2 covers half the way. A negative
    // delta counts by its size.
    EXPECT_FLOAT_EQ(DampFloat(0.0f, 1.0f, 0.1f, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(DampFloat(0.0f, 1.0f, 0.1f, -0.1f), 0.5f);
    // A damp time of zero or less jumps to the target, while a zero delta below keeps the current
    // value.
    EXPECT_EQ(DampFloat(0.0f, 1.0f, 0.0f, 0.1f), 1.0f);
    EXPECT_EQ(DampFloat(0.3f, 1.0f, -2.0f, 0.1f), 1.0f);
    EXPECT_EQ(DampFloat(0.25f, 1.0f, 0.5f, 0.0f), 0.25f);
}

TEST(AnimatorMotionAccess, MatchWindowsFollowTheLoop)
{
    struct Case
    {
        float now, start, target, expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {1.3f, 0.2f, 0.5f, 1.3f, 1.5f}, // started already: now
        {2.7f, 0.2f, 0.5f, 3.2f, 3.5f}, // passed: the next loop
        {0.1f, 0.2f, 0.5f, 0.2f, 0.5f}, // ahead in this loop
        {-0.5f, 0.2f, 0.5f, 0.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        const MatchTargetWindow w = ComputeMatchTargetWindow(c.now, c.start, c.target);
        EXPECT_NEAR(w.start, c.expectedStart, 1e-5f) << c.now;
        EXPECT_NEAR(w.end, c.expectedEnd, 1e-5f) << c.now;
        EXPECT_NEAR(MatchTargetEvaluationTime(w), c.expectedEnd, 1e-5f) << c.now;
    }
    // A window whose start passes its end aims one loop further.
    EXPECT_FLOAT_EQ(MatchTargetEvaluationTime(MatchTargetWindow{1.8f, 1.2f}), 2.2f);
}

TEST(AnimatorMotionAccess, RotationsAreNormalisedAndTargetsTurnByTheirLimb)
{
    EXPECT_EQ(NormalizeOrIdentity(Quaternionf(0, 0, 0, 2)), Quaternionf(0, 0, 0, 1));
    // A zero quaternion has no length to divide by, hence the identity.
    EXPECT_EQ(NormalizeOrIdentity(Quaternionf(0, 0, 0, 0)), Quaternionf(0, 0, 0, 1));
    const Quaternionf hand = GetTargetRotation(Quaternionf::Identity(), 4);
    EXPECT_NEAR(hand.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(hand.z, 0.70710677f, 1e-6f);
    EXPECT_EQ(hand.w, 0.0f);
    // Target 6 has no limb turn, and the input comes back without being normalised.
    EXPECT_EQ(GetTargetRotation(Quaternionf(0.1f, 0, 0, 0.9f), 6), Quaternionf(0.1f, 0, 0, 0.9f));
    EXPECT_EQ(GetLimbTargetOffset(1), Quaternionf::Identity());
    EXPECT_EQ(std::bit_cast<uint32_t>(0.707107f), 0x3F3504F7u);
}
} // namespace
