/*
 * Checks that the swizzle flag swaps red and blue in a packed colour, turning 0x44332211 into
 * 0x44112233.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
TEST(GraphicsCapsTest, PackedColoursFollowTheDeviceByteOrder)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so the flag is put back at the end.
    const bool saved = caps.needsToSwizzleVertexColors;
    const ColorRGBA32 colour(0x11, 0x22, 0x33, 0x44);

    caps.needsToSwizzleVertexColors = false;
    EXPECT_EQ(ConvertColor32ForDevice(colour), 0x44332211u);
    caps.needsToSwizzleVertexColors = true;
    EXPECT_EQ(ConvertColor32ForDevice(colour), 0x44112233u);

    caps.needsToSwizzleVertexColors = saved;
}
} // namespace
