/*
 * Pins the human bone and muscle tables through static queries. Bones have two numberings, a
 * script index and an internal one, and the two conversions must undo each other for script
 * indices 0 to 54. Muscles 0 to 94 must each lead to a bone that leads back to the muscle.
 * Arguments outside the ranges are expected to give a neutral answer such as -1 or an empty name.
 */
#include <string>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/HumanTables.h"
#include "Runtime/Animation/Human/HumanTrait.h"

TEST(HumanTrait, CountsNamesAndOrders)
{
    EXPECT_EQ(HumanTrait::GetMuscleCount(), 95);
    EXPECT_EQ(HumanTrait::GetBoneCount(), 55);
    EXPECT_EQ(HumanTrait::GetRequiredBoneCount(), 15);
    EXPECT_STREQ(HumanTrait::GetBoneNameScript(54), "UpperChest");
    EXPECT_STREQ(HumanTrait::GetBoneNameScript(9), "Neck");
    EXPECT_STREQ(HumanTrait::GetBoneNameScript(0), "Hips");
    EXPECT_STREQ(HumanTrait::GetMuscleName(55), "Left Thumb 1 Stretched");
    EXPECT_STREQ(HumanTrait::GetBoneNameInternal(25), "Left Thumb Proximal");
    EXPECT_STREQ(HumanTrait::GetBoneNameInternal(54), "Right Little Distal");
    EXPECT_STREQ(HumanTrait::GetMuscleName(95), "");
    EXPECT_EQ(HumanTrait::FindBoneByName("Right Thumb Intermediate"), 41);
    // The loop runs one step past the valid range at both ends, so -1 and 55 check the rejection.
    for (int32_t s = -1; s <= 55; ++s)
    {
        const int32_t i = HumanTrait::BoneFromScriptIndex(s);
        if (s < 0 || s > 54)
        {
            EXPECT_EQ(i, -1);
        }
        else
        {
            EXPECT_EQ(HumanTrait::BoneToScriptIndex(i), s);
        }
    }
    // Internally UpperChest sits at 9 and pushes Neck to 10, while the script order keeps Neck at
    // 9 and puts UpperChest last.
    EXPECT_EQ(HumanTrait::BoneToScriptIndex(9), 54);
    EXPECT_EQ(HumanTrait::BoneToScriptIndex(10), 9);
}

TEST(HumanTrait, BoneMuscleQueries)
{
    EXPECT_EQ(HumanTrait::BoneFromMuscle(95), -1);
    EXPECT_EQ(HumanTrait::BoneFromMuscle(-1), -1);
    EXPECT_EQ(HumanTrait::MuscleFromBone(0, 3), -1);
    EXPECT_EQ(HumanTrait::GetParentBone(0), -1);
    EXPECT_EQ(HumanTrait::GetParentBone(99), -1);
    // Script 54 is UpperChest, whose parent is Chest (script 8).
    EXPECT_EQ(HumanTrait::GetParentBone(54), HumanTrait::BoneToScriptIndex(GetHumanParentBone(kUpperChest)));
    // Neck (script 9) hangs on UpperChest, script 54.
    EXPECT_EQ(HumanTrait::GetParentBone(9), 54);
    for (int32_t s = 24; s < 55; ++s)
    {
        // Internal indices from 25 on are the finger bones. The filter uses them because script
        // index 54 is UpperChest, which is internal 9.
        if (HumanTrait::BoneFromScriptIndex(s) >= 25)
        {
            EXPECT_FALSE(HumanTrait::RequiredBone(s)) << s;
        }
    }
    EXPECT_TRUE(HumanTrait::RequiredBone(0));
    // Every muscle's bone gives the muscle back on one of its axes.
    for (int32_t m = 0; m < 95; ++m)
    {
        const int32_t bone = HumanTrait::BoneFromMuscle(m);
        ASSERT_NE(bone, -1) << m;
        bool found = false;
        for (int32_t dof = 0; dof < 3; ++dof)
            found = found || HumanTrait::MuscleFromBone(bone, dof) == m;
        EXPECT_TRUE(found) << m;
        EXPECT_LE(HumanTrait::GetMuscleDefaultMin(m), HumanTrait::GetMuscleDefaultMax(m)) << m;
    }
    EXPECT_EQ(HumanTrait::BoneFromMuscle(55), HumanTrait::BoneToScriptIndex(25));
    EXPECT_EQ(HumanTrait::BoneFromMuscle(75), HumanTrait::BoneToScriptIndex(40));
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMin(-3), 0.0f);
    EXPECT_FALSE(HumanTrait::HasCollider(nullptr, 0));
}
