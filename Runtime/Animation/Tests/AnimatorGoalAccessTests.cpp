/*
 * Checks the accessors that read and write goals and look-at weights in a HumanPose, the hash of
 * animator names, and the reporting of parameter access results. The pose tests fill a local
 * HumanPose through setters or its fields, then compare what the getters or fields give. A goal
 * index outside the array is legal input: getters answer identity or zero, and the rotation setter
 * leaves the goals alone.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/AnimatorGoalAccess.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"

namespace
{
TEST(AnimatorGoalAccess, GoalRotationsTurnByTheirAxisRotation)
{
    HumanPose pose;
    // With the identity as input, the stored value is the goal's axis rotation alone.
    SetGoalRotation(pose, 2, Quaternionf(0, 0, 0, 1));
    const float4 stored = pose.m_GoalArray[2].m_X.q;
    EXPECT_NEAR(stored.x, -0.7071068f, 1e-6f);
    EXPECT_NEAR(stored.y, 0.0f, 1e-6f);
    EXPECT_NEAR(stored.z, -0.7071068f, 1e-6f);
    EXPECT_NEAR(stored.w, 0.0f, 1e-6f);
    const Quaternionf back = GetGoalRotation(pose, 2);
    EXPECT_NEAR(back.x, 0.0f, 1e-6f);
    EXPECT_NEAR(back.z, 0.0f, 1e-6f);
    // q and -q are the same rotation, so the sign of w is left open.
    EXPECT_NEAR(std::fabs(back.w), 1.0f, 1e-6f);

    const Quaternionf turned(0.2f, 0.3f, -0.1f, 0.927362f);
    for (int goal = 0; goal < 4; ++goal)
    {
        SetGoalRotation(pose, goal, turned);
        const Quaternionf read = GetGoalRotation(pose, goal);
        // For unit quaternions the dot product is 1 or -1 exactly when both describe the same
        // rotation.
        const float dot = read.x * turned.x + read.y * turned.y + read.z * turned.z + read.w * turned.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << goal;
    }
    // Outside 0-3: the identity, and nothing stored.
    HumanPose before = pose;
    EXPECT_EQ(GetGoalRotation(pose, 4), Quaternionf(0, 0, 0, 1));
    SetGoalRotation(pose, 4, turned);
    SetGoalRotation(pose, -1, turned);
    // Compares all four goals byte for byte, so a stray write to a position or hint would show
    // too.
    EXPECT_EQ(std::memcmp(&before.m_GoalArray[0], &pose.m_GoalArray[0], sizeof(HumanGoal) * 4), 0);
}

TEST(AnimatorGoalAccess, PositionsLookAtAndNameHashes)
{
    HumanPose pose;
    pose.m_RootX.t = float3{1, 2, 3, 0};
    pose.m_GoalArray[1].m_X.t = float3{4, 5, 6, 0};
    pose.m_GoalArray[3].m_HintT = float3{7, 8, 9, 0};
    EXPECT_EQ(GetGoalPoseBodyPosition(pose).y, 2.0f);
    EXPECT_EQ(GetGoalPosition(pose, 1).z, 6.0f);
    EXPECT_EQ(GetGoalHintPosition(pose, 3).x, 7.0f);
    EXPECT_EQ(GetGoalPosition(pose, 7).x, 0.0f);
    EXPECT_EQ(GetGoalHintPosition(pose, -2).y, 0.0f);
    // The first weight scales the next three: 0.5 * 0.2 = 0.1, 0.5 * 0.4 = 0.2 and 0.5 * 0.6 = 0.3
    // land in y, z and w. The last, 0.9, goes to x unscaled.
    SetLookAtWeights(pose, 0.5f, 0.2f, 0.4f, 0.6f, 0.9f);
    EXPECT_FLOAT_EQ(pose.m_LookAtWeight.x, 0.9f);
    EXPECT_FLOAT_EQ(pose.m_LookAtWeight.y, 0.1f);
    EXPECT_FLOAT_EQ(pose.m_LookAtWeight.z, 0.2f);
    EXPECT_FLOAT_EQ(pose.m_LookAtWeight.w, 0.3f);
    SetLookAtWeightLane(pose, 4, 2.0f);

    const uint16_t speed[] = {'S', 'p', 'e', 'e', 'd'};
    EXPECT_EQ(AnimatorNameHash(speed, 5), 0xCEE7D1F2u);
    EXPECT_EQ(AnimatorNameHash(nullptr, 0), 0u);
    // "é" hashes as its two UTF-8 bytes.
    const uint16_t accented[] = {0xE9};
    // U+00E9 is one UTF-16 unit but encodes as 0xC3 0xA9.
    EXPECT_EQ(AnimatorNameHash(accented, 1), 0x0E048D3Eu);
}
} // namespace

// Failed parameter accesses are silent in the player, by name and by id.
TEST(ParameterAccessReportTest, NoResultCodeLeavesALogEntry)
{
    // Has to exist before the reports, since it can only hold what is logged during its lifetime.
    LogCapture log;
    const int32_t results[] = {kParameterSucceeded,
                               kParameterTypeMismatch,
                               kParameterNotFound,
                               kParameterFailed,
                               kParameterControlledByCurve,
                               kParameterTypeMismatch | kParameterNotFound,
                               0,
                               -1};
    for (int32_t result : results)
    {
        ReportParameterAccess(result, "Speed");
        ReportParameterAccess(result, nullptr);
        ReportParameterAccessByHash(result, 0x1234u);
    }
    EXPECT_TRUE(log.Messages().empty());
}
