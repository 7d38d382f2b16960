/*
 * Checks the pixel rules behind the built-in textures on plain buffers, then the texture objects
 * made from them on a capturing test device. The first test needs no device, because the pixel
 * functions fill or return values directly. The second creates the set once with 3D textures
 * switched off, then follows the same objects through the getters, their image data and the
 * device's table of built-in entries. That order matters: the capability must be cleared before
 * the first creation, and the table is compared with ids that exist only afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

TEST(BuiltinTexturePixelTest, LookupRulesFollowTheirCurves)
{
    uint8_t rotation[4 * 2];
    RandomRotationPixels(rotation, 2);
    EXPECT_NEAR(17, rotation[0], 1);
    EXPECT_NEAR(192, rotation[1], 1);
    EXPECT_NEAR(63, rotation[2], 1);
    EXPECT_NEAR(17, rotation[3], 1);

    // The curve is checked by shape: exactly 1 at index 0, nearly 0 at the last index, and falling
    // between two inner samples.
    EXPECT_FLOAT_EQ(1.0f, AttenuationValue(0, 1024));
    EXPECT_LT(AttenuationValue(1023, 1024), 0.001f);
    EXPECT_GT(AttenuationValue(600, 1024), AttenuationValue(700, 1024));

    // Counts the texels equal to 255 in each 4x4 layer. Sixteen layers cannot show all 17 counts
    // from 0 to 16, so one is skipped: layer 7 covers 7 texels, layer 8 covers 9, and layer 15
    // reaches 16.
    int covered[16] = {};
    for (int layer = 0; layer < 16; ++layer)
    {
        uint8_t mask[16];
        DitherMaskLayer(layer, mask);
        for (uint8_t value : mask)
            covered[layer] += value == 255;
    }
    EXPECT_EQ(9, covered[8]);
    EXPECT_EQ(7, covered[7]);
    EXPECT_EQ(0, covered[0]);
    EXPECT_EQ(16, covered[15]);
}

TEST_F(TextureDeviceTest, BuiltinTexturesAreMadeOnceAndBoundByIndex)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved3D = caps.has3DTexture;
    caps.has3DTexture = false;
    CreateBuiltinTextures();
    const BuiltinTextureObjects& objects = GetBuiltinTextureObjects();
    // Taken after the first creation, so a second call that uploaded again or replaced an object
    // would show up as a changed count or pointer.
    const size_t uploads = device.uploads.size();
    Texture2D* white = objects.white;
    CreateBuiltinTextures();
    EXPECT_EQ(uploads, device.uploads.size());
    EXPECT_EQ(white, objects.white);
    EXPECT_EQ(white, GetWhiteTexture());
    // The lookup textures' getters hand out the created objects by name and size.
    struct Lookup
    {
        Texture* texture;
        const char* name;
        int width, height;
    };
    const Lookup lookups[] = {{GetAttenuationTexture(), "SorviAttenuation", 1024, 1},
                              {GetHaloTexture(), "SorviHalo", 64, 64},
                              {GetBlackCubeTexture(), "SorviBlackCube", 1, 1}};
    for (const Lookup& lookup : lookups)
    {
        ASSERT_NE(nullptr, lookup.texture) << lookup.name;
        EXPECT_STREQ(lookup.name, lookup.texture->GetName()) << lookup.name;
        EXPECT_EQ(lookup.width, lookup.texture->GetDataWidth()) << lookup.name;
        EXPECT_EQ(lookup.height, lookup.texture->GetDataHeight()) << lookup.name;
    }
    EXPECT_EQ(objects.attenuation, GetAttenuationTexture());
    EXPECT_EQ(objects.halo, GetHaloTexture());
    EXPECT_EQ(objects.blackCube, GetBlackCubeTexture());

    // The ramp's column x is (x, x, x, x) in both rows.
    const uint8_t* ramp = objects.grayscaleRamp->GetImageData()->GetData();
    // The ramp is 256 texels wide with 4 bytes each, so row two starts at texel 256. For x = 128
    // the bytes checked are 512 to 515 and 1536 to 1539.
    for (int x : {0, 1, 128, 255})
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(x, ramp[4 * x + k]);
            EXPECT_EQ(x, ramp[4 * (256 + x) + k]);
        }
    // The attenuation texture starts at its maximum in either format.
    const TextureFormat format = objects.attenuation->GetTextureFormat();
    const uint8_t* attenuation = objects.attenuation->GetImageData()->GetData();
    // This format stores 16 bits per texel with the low byte first, so 65535 needs both bytes to
    // be 255. In the other case the first byte alone is the maximum.
    if (format == kTexFormat9)
        EXPECT_EQ(65535, attenuation[0] | attenuation[1] << 8);
    else
        EXPECT_EQ(255, attenuation[0]);

    // Without 3D textures there is no 3D mask and _DitherMaskLOD is id 0.
    EXPECT_EQ(nullptr, objects.ditherMask3D);
    EXPECT_EQ(nullptr, objects.default3D);
    ASSERT_NE(nullptr, GetGfxDevice());
    const BuiltinTextureEntry* entries = device.GetBuiltinParamValues().textures;
    EXPECT_EQ(0, entries[16].textureID);
    EXPECT_EQ(0, entries[16].words[0]);
    EXPECT_EQ(int32_t(objects.ditherMask2D->GetTextureID().m_ID), entries[17].textureID);
    EXPECT_EQ(int32_t(objects.white->GetTextureID().m_ID), entries[12].textureID);
    // The constant is too large for a positive int32_t, so it is cast to compare as the same
    // signed bit pattern.
    EXPECT_EQ(int32_t(0xC0000000u | 8u), entries[8].words[1]);
    EXPECT_EQ(kTexDimCube, entries[8].words[0]);
    DeviceTextureId defaultOne, defaultTwo;
    GetDefaultTextureId(&defaultOne, 1);
    GetDefaultTextureId(&defaultTwo, 2);
    EXPECT_EQ(defaultTwo.m_ID, defaultOne.m_ID);
    EXPECT_EQ(0, GetDefaultTextureValue(1).textureID);
    caps.has3DTexture = saved3D;
}
