/*
 * Checks which sizes count as valid images and how Image::Clear treats its channel mask, the
 * zeroed tail and an image without pixels.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/Image.h"

namespace
{
TEST(ImageUtilityTest, ImageSizesNeedPositiveNumbersAndAValidFormat)
{
    EXPECT_FALSE(IsValidImageSize(0, 4, TextureFormat(4)));
    EXPECT_FALSE(IsValidImageSize(4, 0, TextureFormat(4)));
    EXPECT_FALSE(IsValidImageSize(4, 4, TextureFormat(0)));
    EXPECT_TRUE(IsValidImageSize(4, 4, TextureFormat(4)));
}

TEST(ImageUtilityTest, ClearWritesTheSelectedChannelsOnly)
{
    // Format 4: 32-bit RGBA.
    Image image(2, 2, TextureFormat(4));
    ASSERT_NE(image.GetData(), nullptr);
    // The mask is a pair of bits, 1 for colour and 2 for alpha. Clearing both first gives known
    // bytes for the partial clears that follow.
    image.Clear(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f), 3);
    image.Clear(ColorRGBA(1.0f, 0.0f, 1.0f, 0.0f), 1);
    const uint8_t* p = image.GetData();
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 0);
    image.Clear(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 2);
    EXPECT_EQ(image.GetData()[4 * 3 + 3], 255);
    EXPECT_EQ(image.GetData()[4 * 3 + 0], 255);
    // The pixel buffer ends in 16 zero bytes.
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ(image.GetData()[i], 0) << i;
    // Clearing an image without a buffer does nothing and allocates nothing.
    Image empty;
    empty.Clear(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 3);
    EXPECT_EQ(empty.GetData(), nullptr);
}
} // namespace
