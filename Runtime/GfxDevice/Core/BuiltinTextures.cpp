/*
 * Holds one shared record of the built-in textures, along with the pixel rules and helpers that
 * fill and allocate images. SetBuiltinTextures replaces the whole record and ClearBuiltinTextures
 * empties it. The getters read it without a lock, so neither call may overlap with reads on
 * another thread. The rules share one signature, which lets FillPixelsWithRule run whichever it is
 * given.
 */
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
BuiltinTextureSet s_Textures;
// Static because GetDefaultTextureValue returns a reference to it.
const TexturePropertyValue s_NoTexture;

void WriteColor(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}
} // namespace

void SetBuiltinTextures(const BuiltinTextureSet& textures)
{
    s_Textures = textures;
}

void ClearBuiltinTextures()
{
    // Only the record is emptied; the texture objects are not destroyed here.
    s_Textures = BuiltinTextureSet();
}

Texture2D* GetWhiteTexture()
{
    return s_Textures.white;
}

Texture2D* GetBlackTexture()
{
    return s_Textures.black;
}

Texture2D* GetAttenuationTexture()
{
    return s_Textures.attenuation;
}

Texture2D* GetHaloTexture()
{
    return s_Textures.halo;
}

Cubemap* GetBlackCubeTexture()
{
    return s_Textures.blackCube;
}

void GetBlackTextureId(DeviceTextureId* out)
{
    *out = s_Textures.blackId;
}

void GetBlackCubeTextureId(DeviceTextureId* out)
{
    *out = s_Textures.blackCubeId;
}

void GetDefaultTextureId(DeviceTextureId* out, int32_t dimension)
{
    const bool inside = dimension >= 0 && dimension < kDefaultTextureDimensionCount;
    *out = inside ? s_Textures.defaultIds[dimension] : DeviceTextureId{};
}

const TexturePropertyValue& GetDefaultTextureValue(int32_t dimension)
{
    const bool inside = dimension >= 0 && dimension < kDefaultTextureDimensionCount;
    // The reference points into the shared record, so a later set or clear changes what the caller
    // sees.
    return inside ? s_Textures.defaultValues[dimension] : s_NoTexture;
}

void NormalMapPixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    // Decoded as value / 255 * 2 - 1, this is x and y near 0 and z 1, a normal pointing straight
    // out of the surface.
    WriteColor(pixel, 127, 127, 255, 127);
}

void RedPixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    WriteColor(pixel, 255, 0, 0, 0);
}

void GreyPixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    WriteColor(pixel, 127, 127, 127, 127);
}

void GrayscaleRampPixel(Texture*, uint8_t* pixel, int x, int, int, int)
{
    // Keeps the low byte, so the ramp starts again at 0 when x reaches 256.
    const uint8_t v = static_cast<uint8_t>(x);
    WriteColor(pixel, v, v, v, v);
}

void Default2DPixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    WriteColor(pixel, 128, 128, 128, 128);
}

void WhitePixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    WriteColor(pixel, 255, 255, 255, 255);
}

void BlackPixel(Texture*, uint8_t* pixel, int, int, int, int)
{
    WriteColor(pixel, 0, 0, 0, 0);
}

void HaloPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height)
{
    const int hw = width / 2;
    const int hh = height / 2;
    // A side shorter than 2 pixels halves to 0, which the divisions below cannot take.
    if (hw == 0 || hh == 0)
    {
        *pixel = 0;
        return;
    }
    // The half puts the sample at the pixel's centre, keeping the halo symmetric: at width 4, x =
    // 0 gives -0.75 and x = 3 gives 0.75.
    const float dx = (float(x - hw) + 0.5f) / float(hw);
    const float dy = (float(y - hh) + 0.5f) / float(hh);
    // The squared distance, with no root taken. In a 4 x 4 image pixel (1, 1) has r = 0.125 and
    // stores 223; a corner has 1.125, is clamped to 1 and stores 0.
    float r = dx * dx + dy * dy;
    if (r > 1.0f)
        r = 1.0f;
    *pixel = static_cast<uint8_t>((1.0f - r) * 255.0f + 0.5f);
}

void FillPixelsWithRule(Texture* texture, uint8_t* pixels, int width, int height, int pixelSize, BuiltinPixelRule rule)
{
    // Rows follow each other without padding. pixelSize must cover what the rule writes: one byte
    // for HaloPixel, four for the colour rules.
    uint8_t* pixel = pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += pixelSize)
            rule(texture, pixel, x, y, width, height);
}

void FillPixels32(uint8_t* buffer, int width, int height, int depth, const uint8_t color[4])
{
    // Widened before multiplying, so the product does not overflow int. A negative size would
    // become a huge count.
    const size_t count = size_t(width) * size_t(height) * size_t(depth);
    for (size_t i = 0; i < count; ++i)
        memcpy(buffer + 4 * i, color, 4);
}

uint8_t* AllocateImagePixels(size_t rowBytes, size_t rows, MemoryLabel label)
{
    // Dividing tests the size without overflowing and leaves room for the 16 extra bytes. With 0
    // rows the division is skipped and the block is just those 16 bytes.
    if (rows != 0 && rowBytes > (SIZE_MAX - 16) / rows)
        return nullptr;
    const size_t size = rowBytes * rows;
    uint8_t* memory = static_cast<uint8_t*>(LabelAlloc(size + 16, 16, label, 0, __FILE__, __LINE__));
    if (memory != nullptr)
        memset(memory + size, 0, 16);
    return memory;
}
