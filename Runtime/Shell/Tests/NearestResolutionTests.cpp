/*
 * Checks which index FindNearestResolution picks from a list of display modes.
 */
#include <gtest/gtest.h>

#include "Runtime/Shell/Window/ScreenManager.h"

TEST(NearestResolutionTest, SmallestSumOfDifferencesFirstOfEquals)
{
    const Resolution modes[] = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {800, 600, 75}};
    // Both 800 x 600 modes differ by 10 + 10 = 20, so the lower index wins.
    EXPECT_EQ(FindNearestResolution(modes, 4, 810, 590), 1) << "the first of the two 800 x 600";
    EXPECT_EQ(FindNearestResolution(modes, 4, 5000, 5000), 2);
    EXPECT_EQ(FindNearestResolution(modes, 4, 0, 0), 0);
    EXPECT_EQ(FindNearestResolution(modes, 0, 800, 600), -1);
}
