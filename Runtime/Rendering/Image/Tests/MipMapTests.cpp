/*
 * Runs CreateMipMaps on buffers that hold level 0 followed by room for the smaller levels, then
 * reads those levels at their packed offsets. Covered are flat images, volumes, half and float
 * pixels, odd sizes and refused input. The caller must size the whole chain beforehand, since the
 * levels are written in place behind their source.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Image/Image.h"

TEST(MipMapTest, LevelsAverageTheirSourcePixels)
{
    // Three levels of 4, 2 and 1 pixels take 28 bytes, so level 1 starts at byte 16 and level 2 at
    // byte 24. Level 2 is made from the truncated 127 and 75, giving 101.
    std::vector<uint8_t> chain(CalculateMipChainSize(4, 1, kTexFormatRGBA32, 3), 0);
    const uint8_t level0[16] = {0, 0, 0, 0, 255, 255, 255, 255, 100, 100, 100, 100, 50, 50, 50, 50};
    memcpy(chain.data(), level0, 16);
    EXPECT_TRUE(CreateMipMaps(chain.data(), 4, 1, 1, kTexFormatRGBA32));
    EXPECT_EQ(127, chain[16]);
    EXPECT_EQ(75, chain[20]);
    EXPECT_EQ((127 + 75) / 2, chain[24]);

    // 5x5 -> 2x2 blends positions 0.75 and 3.25 of each axis.
    std::vector<uint8_t> odd(25 + 4 + 1, 0);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            odd[size_t(y) * 5 + x] = uint8_t(x * 40);
    EXPECT_TRUE(CreateMipMaps(odd.data(), 5, 5, 1, kTexFormatAlpha8));
    EXPECT_EQ(30, odd[25]);  // 0.75 of the way from 0 to 40
    EXPECT_EQ(130, odd[26]); // from 120 to 160 at 0.25
}

TEST(MipMapTest, VolumeLevelsAverageSlicePairs)
{
    // 4x4x3 RGBA32: slices of 255, 0 and 99. Level 1 (2x2x1) comes from slices 0
    // and 1 only, averaged to 127; level 2 is 1x1x1.
    const size_t slice = 4 * 4 * 4;
    // The 0xEE fill shows any byte of the smaller levels that is not written.
    std::vector<uint8_t> chain(slice * 3 + 2 * 2 * 4 + 4, 0xEE);
    memset(chain.data(), 255, slice);
    memset(chain.data() + slice, 0, slice);
    memset(chain.data() + 2 * slice, 99, slice);
    EXPECT_TRUE(CreateMipMaps(chain.data(), 4, 4, 3, kTexFormatRGBA32));
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(127, chain[3 * slice + i]) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(127, chain[3 * slice + 16 + i]);

    // Half and float volumes average in their own number type.
    std::vector<uint16_t> halves(2 * 2 * 2 + 1, 0);
    for (int i = 0; i < 4; ++i)
        halves[size_t(i)] = 0x3C00; // 1.0, then 0.0
    EXPECT_TRUE(CreateMipMaps(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, 2, kTexFormatRHalf));
    EXPECT_EQ(0x3800, halves[8]); // 0.5
    std::vector<float> floats(1 * 1 * 2 + 1, 0.0f);
    floats[0] = 3.0f;
    // A negative value checks signed averaging: (3 - 1) / 2 = 1.
    floats[1] = -1.0f;
    EXPECT_TRUE(CreateMipMaps(reinterpret_cast<uint8_t*>(floats.data()), 1, 1, 2, kTexFormatRFloat));
    EXPECT_EQ(1.0f, floats[2]);
}

TEST(MipMapTest, HalfAndFloatChainsAreMade)
{
    std::vector<uint16_t> halves(2 * 1 * 4 + 4, 0);
    const uint16_t level0[8] = {0x3C00, 0x4000, 0x0000, 0x3C00, 0x4000, 0x4000, 0x3C00, 0x3C00};
    memcpy(halves.data(), level0, sizeof(level0));
    EXPECT_TRUE(CreateMipMaps(reinterpret_cast<uint8_t*>(halves.data()), 2, 1, 1, kTexFormatRGBAHalf));
    // Channel means of the two pixels: 1 and 2 give 1.5, 2 and 2 give 2, 0 and 1 give 0.5, and 1
    // and 1 give 1.
    EXPECT_EQ((std::vector<uint16_t>{0x3E00, 0x4000, 0x3800, 0x3C00}),
              std::vector<uint16_t>(halves.begin() + 8, halves.end()));
}

TEST(MipMapTest, RefusalsLeaveTheBufferAlone)
{
    // A refused call must return false before writing, so the 7s have to survive all four calls.
    std::vector<uint8_t> chain(64, 7);
    {
        LogCapture log;
        EXPECT_FALSE(CreateMipMaps(chain.data(), 0, 4, 1, kTexFormatRGBA32));
        EXPECT_EQ(1u, log.Count("Invalid width (0) or height (4) used for creating mipmaps."));
    }
    EXPECT_FALSE(CreateMipMaps(chain.data(), 4, 4, 1, kTexFormatDXT1));
    EXPECT_FALSE(CreateMipMaps(chain.data(), 4, 4, 1, kTexFormat21)); // no pixel layout
    EXPECT_FALSE(CreateMipMaps(chain.data(), 2, 2, 2, kTexFormat22));
    EXPECT_EQ(std::vector<uint8_t>(64, 7), chain);
}
