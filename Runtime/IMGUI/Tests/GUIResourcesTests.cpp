/*
 * Checks that the clip texture's alpha is 255 inside and 0 at coordinates 0 and 15, its border,
 * and that skin indices 1 and -1 give a null name.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIResources.h"

namespace
{
TEST(GUIClipTexture, IsOpaqueInsideAndTransparentOnItsBorder)
{
    struct Case
    {
        int x, y;
        uint8_t alpha;
    };
    for (const Case& c : {Case{1, 1, 255}, Case{14, 14, 255}, Case{7, 8, 255}, Case{0, 5, 0}, Case{15, 5, 0},
                          Case{5, 0, 0}, Case{5, 15, 0}, Case{0, 0, 0}})
        EXPECT_EQ(GUIClipTexelAlpha(c.x, c.y), c.alpha) << c.x << ", " << c.y;
}

TEST(GUIBuiltinSkin, OnlyIndexZeroNamesTheBuiltinSkin)
{
    EXPECT_EQ(GetBuiltinGUISkin(1), nullptr);
    EXPECT_EQ(GetBuiltinGUISkin(-1), nullptr);
}
} // namespace
