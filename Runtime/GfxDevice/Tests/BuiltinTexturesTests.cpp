/*
 * Checks the pixel rules that fill the built-in textures, the accessors that read the registered
 * set, and the allocator for image pixels. The pixel checks work on plain buffers and pass a null
 * first argument to the rules. The accessor test shares one registered set with the rest of the
 * process, so it reads the empty state first, registers, and clears at its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"

namespace
{
TEST(BuiltinTexturesTest, PixelRulesFillTheLookupTextures)
{
    std::vector<uint8_t> ramp(256 * 2 * 4);
    FillPixelsWithRule(nullptr, ramp.data(), 256, 2, 4, &GrayscaleRampPixel);
    EXPECT_EQ(std::vector<uint8_t>(ramp.begin(), ramp.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(ramp.begin() + 255 * 4, ramp.begin() + 256 * 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    // The second row repeats the first.
    EXPECT_EQ(ramp[(256 + 200) * 4], 200);

    std::vector<uint8_t> halo(64 * 64);
    FillPixelsWithRule(nullptr, halo.data(), 64, 64, 1, &HaloPixel);
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[63], 0);
    EXPECT_EQ(halo[63 * 64], 0);
    EXPECT_EQ(halo[63 * 64 + 63], 0);
    // Halfway from the left edge to the centre the value must lie strictly between 0 and 255, so a
    // hard-edged disc fails.
    EXPECT_GT(halo[32 * 64 + 16], 0);
    EXPECT_LT(halo[32 * 64 + 16], 255);

    uint8_t normal[4];
    NormalMapPixel(nullptr, normal, 0, 0, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(normal, normal + 4), (std::vector<uint8_t>{127, 127, 255, 127}));
    const uint8_t grey[4] = {128, 128, 128, 128};
    // The 2 x 2 x 3 texels take 48 bytes; the 49th keeps its 7 only if the fill stops in time.
    std::vector<uint8_t> volume(2 * 2 * 3 * 4 + 1, 7);
    FillPixels32(volume.data(), 2, 2, 3, grey);
    EXPECT_EQ(volume[2 * 2 * 3 * 4 - 1], 128);
    EXPECT_EQ(volume.back(), 7);
}

TEST(BuiltinTexturesTest, AccessorsReadWhatTheCreationCodeSet)
{
    // Starts at 99 so that reading 0 proves the accessor wrote the id.
    DeviceTextureId id{99};
    GetDefaultTextureId(&id, 4);
    EXPECT_EQ(id.m_ID, 0);
    EXPECT_EQ(GetWhiteTexture(), nullptr);

    BuiltinTextureSet set;
    set.blackId.m_ID = 5;
    set.blackCubeId.m_ID = 6;
    set.defaultIds[2].m_ID = 20;
    set.defaultIds[4].m_ID = 40;
    set.defaultValues[4].textureID = 40;
    set.defaultValues[4].assignedDimension = 4;
    SetBuiltinTextures(set);
    GetDefaultTextureId(&id, 4);
    EXPECT_EQ(id.m_ID, 40);
    GetDefaultTextureId(&id, 2);
    EXPECT_EQ(id.m_ID, 20);
    // The id still holds 20 here, so an index without a texture must overwrite it with 0.
    GetDefaultTextureId(&id, 9);
    EXPECT_EQ(id.m_ID, 0);
    EXPECT_EQ(GetDefaultTextureValue(4).assignedDimension, 4);
    EXPECT_EQ(GetDefaultTextureValue(-1).textureID, 0);
    GetBlackTextureId(&id);
    EXPECT_EQ(id.m_ID, 5);
    GetBlackCubeTextureId(&id);
    EXPECT_EQ(id.m_ID, 6);
    ClearBuiltinTextures();
}

TEST(BuiltinTexturesTest, ImagePixelsEndInSixteenZeroBytes)
{
    uint8_t* pixels = AllocateImagePixels(16, 4, kMemTempAlloc);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % 16, 0u);
    // The 16 x 4 pixel bytes end at 64, and the zero bytes follow at 64 to 79.
    for (int i = 64; i < 80; ++i)
        EXPECT_EQ(pixels[i], 0) << i;
    LabelFree(pixels, kMemTempAlloc);
    // In size_t arithmetic this product plus 16 wraps round to 12, so the request must yield null,
    // not a tiny block.
    EXPECT_EQ(AllocateImagePixels(SIZE_MAX / 2, 4, kMemTempAlloc), nullptr);
}
} // namespace
