/*
 * Expands block-compressed textures on the CPU into plain pixels, for formats the graphics device
 * does not support. DecompressNativeTextureFormat picks a routine by source format; that routine
 * walks the 4x4 blocks row by row, decodes each into a local 16-pixel array and copies it to its
 * place in the destination. Source blocks are read back to back, 8 or 16 bytes each. The pitch
 * counts pixels, not bytes. Whole blocks are written even at the edges, so the destination needs
 * room for both dimensions rounded up to multiples of 4.
 */
#include "Runtime/Rendering/Image/ImageDecompression.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

bool TextureFormatNeedsDecompression(TextureFormat format)
{
    // The range test must precede the lookup, because the format indexes the capability table.
    return IsCompressedTextureFormat(format) && format >= 0 && format < kTextureFormatCount &&
           !GetGraphicsCaps().supportsTextureFormat[format];
}

void PrintDecompressionWarning(TextureFormat format)
{
    const char* family = nullptr;
    if (IsDXTTextureFormat(format))
        family = "DXT";
    else if (IsPVRTCTextureFormat(format))
        family = "PVRTC";
    else if (IsETCTextureFormat(format))
        family = "ETC";
    else if (IsATCTextureFormat(format))
        family = "ATC";
    else if (IsEACTextureFormat(format))
        family = "EAC";
    else if (IsETC2TextureFormat(format))
        family = "ETC2";
    else if (IsASTCTextureFormat(format))
        family = "ASTC";
    else if (IsCrunchedTextureFormat(format))
        family = "Crunch";
    else if (IsBC4BC5TextureFormat(format))
        family = "BC4/BC5";
    else if (IsBC6HBC7TextureFormat(format))
        family = "BC6H/BC7";
    // Formats outside the listed families are reported by number.
    if (family != nullptr)
        PrintfConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintfConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

namespace
{
// Red sits in the lowest byte, which on a little-endian machine gives R, G, B, A order in memory.
// Pack(1, 2, 3, 255) is 0xFF030201.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Writes the 16 pixels of block (bx, by) into an RGBA32 image of the pitch.
void StoreBlock(const uint32_t pixels[16], uint8_t* destination, int pitch, int bx, int by)
{
    // With pitch 8, block (1, 1) starts at pixel 4 * 8 + 4 = 36, which is byte 144. Each step
    // copies one row of 4 pixels, 16 bytes.
    for (int y = 0; y < 4; ++y)
        memcpy(destination + (size_t(4 * by + y) * size_t(pitch) + size_t(4 * bx)) * 4, pixels + 4 * y, 16);
}
} // namespace

// Decodes 8 bytes: two 16-bit 5-6-5 end colours, then a 2-bit palette index per pixel. It
// overwrites all 16 pixels including alpha, so alpha decoders have to run after it.
void DecodeDXTColorBlock(const uint8_t* block, uint32_t pixels[16])
{
    const uint32_t c0 = uint32_t(block[0]) | (uint32_t(block[1]) << 8);
    const uint32_t c1 = uint32_t(block[2]) | (uint32_t(block[3]) << 8);
    uint32_t r[4], g[4], b[4];
    const uint32_t words[2] = {c0, c1};
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t r5 = words[i] >> 11, g6 = (words[i] >> 5) & 0x3F, b5 = words[i] & 0x1F;
        // Repeating the top bits in the low ones stretches the range to its full width: 31 becomes
        // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        r[i] = (r5 << 3) | (r5 >> 2);
        g[i] = (g6 << 2) | (g6 >> 4);
        b[i] = (b5 << 3) | (b5 >> 2);
    }
    uint32_t palette[4];
    palette[0] = Pack(r[0], g[0], b[0], 255);
    palette[1] = Pack(r[1], g[1], b[1], 255);
    // The order of the end colours selects the mode. If the first is larger, two blends at thirds
    // follow: reds 255 and 0 give 170 and 85. Otherwise there is one midpoint, and index 3 means
    // transparent black.
    if (c0 > c1)
    {
        palette[2] = Pack((2 * r[0] + r[1]) / 3, (2 * g[0] + g[1]) / 3, (2 * b[0] + b[1]) / 3, 255);
        palette[3] = Pack((r[0] + 2 * r[1]) / 3, (g[0] + 2 * g[1]) / 3, (b[0] + 2 * b[1]) / 3, 255);
    }
    else
    {
        palette[2] = Pack((r[0] + r[1]) >> 1, (g[0] + g[1]) >> 1, (b[0] + b[1]) >> 1, 255);
        palette[3] = 0;
    }
    // One byte holds a row, with the leftmost pixel in the lowest bits: 0xE4 gives indices 0, 1,
    // 2, 3.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[4 * y + x] = palette[(block[4 + y] >> (2 * x)) & 3];
}

void DecodeDXTExplicitAlphaBlock(const uint8_t* block, uint32_t pixels[16])
{
    for (int y = 0; y < 4; ++y)
    {
        const uint32_t row = uint32_t(block[2 * y]) | (uint32_t(block[2 * y + 1]) << 8);
        for (int x = 0; x < 4; ++x)
        {
            // Multiplying by 17 maps 0..15 exactly onto 0..255; 8 becomes 136. The colour bits
            // below stay as they were.
            const uint32_t alpha = ((row >> (4 * x)) & 0xF) * 17;
            pixels[4 * y + x] = (pixels[4 * y + x] & 0x00FFFFFF) | (alpha << 24);
        }
    }
}

// Decodes an 8-byte block of two end values and 3-bit indices into one byte of each pixel. The
// value starts in the top byte and is moved down by shift; keep names the bits that survive from
// before. The byte being written must be clear beforehand or outside keep, since the value is
// merged by OR.
void DecodeDXTInterpolatedAlphaBlock(const uint8_t* block, uint32_t pixels[16], uint32_t keep, int shift)
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // A larger first value gives six rounded steps between the ends: 255 and 0 give (6 * 255 + 3)
    // / 7 = 219 at index 2. Otherwise there are four steps, 0 and 255 giving 51 at index 2, and
    // the last two entries are fixed at 0 and 255.
    if (a0 > a1)
    {
        for (uint32_t i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    }
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 16 indices fill 48 bits and cross byte borders, so they are gathered into one integer
    // first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t v = palette[(bits >> (3 * i)) & 7];
        pixels[i] = (pixels[i] & keep) | (((v << 24) & ~keep) >> shift);
    }
}

void DecompressDXT1Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination)
{
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 8)
        {
            DecodeDXTColorBlock(source, pixels);
            StoreBlock(pixels, destination, pitch, bx, by);
        }
}

void DecompressDXT3Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination)
{
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 16)
        {
            // The colour half comes second in the block but is decoded first, because it would
            // overwrite the alpha.
            DecodeDXTColorBlock(source + 8, pixels);
            DecodeDXTExplicitAlphaBlock(source, pixels);
            StoreBlock(pixels, destination, pitch, bx, by);
        }
}

void DecompressDXT5Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination)
{
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 16)
        {
            DecodeDXTColorBlock(source + 8, pixels);
            DecodeDXTInterpolatedAlphaBlock(source, pixels, 0x00FFFFFF, 0);
            StoreBlock(pixels, destination, pitch, bx, by);
        }
}

void DecompressBC4BC5Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination,
                           bool twoChannels)
{
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // Keeping nothing and shifting by 24 puts the value in red and clears the rest: 200
            // gives 0x000000C8. The second channel then goes into the empty green byte: 100 gives
            // 0x000064C8.
            DecodeDXTInterpolatedAlphaBlock(source, pixels, 0, 24);
            source += 8;
            if (twoChannels)
            {
                DecodeDXTInterpolatedAlphaBlock(source, pixels, 0x00FFFFFF, 16);
                source += 8;
            }
            StoreBlock(pixels, destination, pitch, bx, by);
        }
}

namespace
{
uint8_t FloatToByte(float value)
{
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Truncates rather than rounds, so 0.5 becomes 127; the small addend keeps products a hair
    // below a whole number from losing a step.
    return uint8_t(value * 255.0f + 0.001f);
}

// One decoded float block into the destination format's pixels.
void StoreFloatBlock(const float pixels[16][4], uint8_t* destination, int pitch, int bx, int by, TextureFormat format)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const float* p = pixels[4 * y + x];
            // Counted in pixels; each branch scales it by its own pixel size of 16, 8 or 4 bytes.
            const size_t index = size_t(4 * by + y) * size_t(pitch) + size_t(4 * bx + x);
            if (format == kTexFormatRGBAFloat)
                memcpy(destination + index * 16, p, 16);
            else if (format == kTexFormatRGBAHalf)
            {
                const uint16_t halves[4] = {FloatToHalf(p[0]), FloatToHalf(p[1]), FloatToHalf(p[2]), FloatToHalf(p[3])};
                memcpy(destination + index * 8, halves, 8);
            }
            else
            {
                const uint8_t bytes[4] = {FloatToByte(p[0]), FloatToByte(p[1]), FloatToByte(p[2]), FloatToByte(p[3])};
                memcpy(destination + index * 4, bytes, 4);
            }
        }
}
} // namespace

void DecompressBC6HImage(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination,
                         TextureFormat destinationFormat)
{
    // Any other request is written as RGBA32, 4 bytes a pixel with values clamped to 0..1, so the
    // destination must be sized for that.
    if (destinationFormat != kTexFormatRGBAHalf && destinationFormat != kTexFormatRGBAFloat)
        destinationFormat = kTexFormatRGBA32;
    float pixels[16][4];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 16)
        {
            DecodeBC6HBlock(source, pixels);
            StoreFloatBlock(pixels, destination, pitch, bx, by, destinationFormat);
        }
}

void DecompressBC7Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination)
{
    // Aligned because the bytes are passed on as 32-bit words.
    alignas(4) uint8_t pixels[16][4];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 16)
        {
            DecodeBC7BlockBytes(source, pixels);
            StoreBlock(reinterpret_cast<const uint32_t*>(pixels), destination, pitch, bx, by);
        }
}

bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                                   const uint8_t* source, int destinationPitch, int, uint8_t* destination)
{
    // Rounds up, so a partial block at the edge counts as a whole one: width 5 gives 2 blocks,
    // width 4 gives 1 and width 0 gives none.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    switch (sourceFormat)
    {
    case kTexFormatDXT1:
        DecompressDXT1Image(blocksX, blocksY, destinationPitch, source, destination);
        return true;
    case kTexFormatDXT3:
        DecompressDXT3Image(blocksX, blocksY, destinationPitch, source, destination);
        return true;
    case kTexFormatDXT5:
        DecompressDXT5Image(blocksX, blocksY, destinationPitch, source, destination);
        return true;
    case kTexFormatBC6H:
        // The one case that heeds the destination format; the others write RGBA32 whatever was
        // asked for.
        DecompressBC6HImage(blocksX, blocksY, destinationPitch, source, destination, destinationFormat);
        return true;
    case kTexFormatBC7:
        DecompressBC7Image(blocksX, blocksY, destinationPitch, source, destination);
        return true;
    case kTexFormatBC4:
        DecompressBC4BC5Image(blocksX, blocksY, destinationPitch, source, destination, false);
        return true;
    case kTexFormatBC5:
        DecompressBC4BC5Image(blocksX, blocksY, destinationPitch, source, destination, true);
        return true;
    default:
        // Nothing has been written at this point, so the destination is unchanged.
        return false;
    }
}

// Forwards to the overload above; the extra integer before the source has no influence on the
// result.
bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                                   int, const uint8_t* source, int destinationPitch, int destinationHeight,
                                   uint8_t* destination)
{
    return DecompressNativeTextureFormat(sourceFormat, destinationFormat, width, height, source, destinationPitch,
                                         destinationHeight, destination);
}
