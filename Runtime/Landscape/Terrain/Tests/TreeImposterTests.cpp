/*
 * Checks the arithmetic behind tree imposters: how cells are laid out in the atlas, when a camera
 * turn calls for a redraw, and how pitch changes the fade and squash terms. The functions are
 * called directly with plain numbers, so no renderer or fixture is needed. Angles are passed in
 * radians, and kDegree converts the degrees written in the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Landscape/Terrain/TreeImposterRenderer.h"

namespace
{
constexpr float kDegree = 3.14159265358979f / 180.0f;

TEST(TreeImposterTest, AtlasWidthIsTheNearerPowerOfTwoCappedAt2048)
{
    const struct
    {
        std::vector<float> aspects;
        int width;
    } cases[] = {
        {{1.0f, 1.0f, 1.0f}, 1024},           // 771 texels: 1024 - 771 <= 771 - 512
        {{0.5f, 0.25f}, 256},                 // 194 texels
        {std::vector<float>(12, 1.0f), 2048}, // 3084 texels, capped
        {{2.0f}, 256},                        // wider than tall counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeTreeImposterLayout(c.aspects, 256, 2048).width, c.width) << c.aspects.size();

    const TreeImposterLayout three = ComputeTreeImposterLayout({1.0f, 0.5f, 1.0f}, 256, 2048);
    ASSERT_EQ(three.cells.size(), 3u);
    // A cell takes 256 times its aspect plus one texel, so 257 + 129 + 257 = 643. Offsets add up
    // the widths without the extra texel (0, 256, 384), and each cell is then inset by one atlas
    // texel on both sides.
    const float sum = 257.0f + 129.0f + 257.0f;
    const float texel = 1.0f / 512.0f; // 643 texels: 512 is nearer
    EXPECT_EQ(three.width, 512);
    EXPECT_FLOAT_EQ(three.cells[0].x, texel);
    EXPECT_FLOAT_EQ(three.cells[0].z, 256.0f / sum - 2 * texel);
    EXPECT_FLOAT_EQ(three.cells[1].x, 256.0f / sum + texel);
    EXPECT_FLOAT_EQ(three.cells[2].x, 384.0f / sum + texel);
    EXPECT_EQ(three.cells[2].w, 1.0f);
}

// The angles a camera rotation gives the rule.
Vector3f ViewAngles(const Vector3f& degrees)
{
    return QuaternionToEuler(EulerToQuaternion(degrees * kDegree, kOrderZXY), kOrderZXY);
}

TEST(TreeImposterTest, OnlyATurnOfATenthOfADegreeInPitchOrYawRedraws)
{
    const Vector3f start = ViewAngles(Vector3f(20, 30, 0));
    // An infinite last angle stands for a view that has not been drawn yet, so the first
    // comparison must ask for a redraw.
    const float never = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(TreeImpostersNeedRedraw(never, never, start.x, start.y));
    auto needs = [&start](const Vector3f& a) { return TreeImpostersNeedRedraw(start.x, start.y, a.x, a.y); };
    EXPECT_FALSE(needs(ViewAngles(Vector3f(20, 30.05f, 0))));
    EXPECT_FALSE(needs(ViewAngles(Vector3f(20.05f, 30, 0))));
    EXPECT_TRUE(needs(ViewAngles(Vector3f(20, 30.2f, 0))));
    EXPECT_TRUE(needs(ViewAngles(Vector3f(20.2f, 30, 0))));
    EXPECT_FALSE(needs(ViewAngles(Vector3f(20, 30, 45)))); // a pure roll
    // Angles wrap: a yaw just below 180 and one just above -180 are close.
    EXPECT_NEAR(WrappedAngleDifference(179.99f * kDegree, -179.99f * kDegree), -0.02f * kDegree, 1e-5f);
}

TEST(TreeImposterTest, PitchTermsFadeFromFortyToNinetyDegreesWithAFloor)
{
    // The fades fit (pitch - 40) / 50 with a floor of 0.1: 30 degrees gives -0.2 and is raised to
    // 0.1, 65 gives 25 / 50 = 0.5, and 90 gives 1.
    EXPECT_FLOAT_EQ(ComputeTreeImposterPitchTerms(30 * kDegree).fade, 0.1f);
    EXPECT_NEAR(ComputeTreeImposterPitchTerms(65 * kDegree).fade, 0.5f, 1e-5f);
    EXPECT_NEAR(ComputeTreeImposterPitchTerms(90 * kDegree).fade, 1.0f, 1e-5f);
    EXPECT_NEAR(ComputeTreeImposterPitchTerms(60 * kDegree).squash, 0.5f, 1e-5f);
    // 300 degrees is -60: the same squash.
    EXPECT_NEAR(ComputeTreeImposterPitchTerms(300 * kDegree).squash, 0.5f, 1e-5f);
    EXPECT_EQ(ComputeTreeImposterPitchTerms(0.0f).squash, 0.0f);
}
} // namespace
