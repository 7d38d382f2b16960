#pragma once

#include <cstdint>

// How the pixel of an uncompressed texture format is laid out, channel by
// channel. For packed integer layouts a channel triplet is (bits, shift, mask)
// of the pixel read as a little-endian word of its size; for float and half
// layouts it is (present, component index, 1 << index). A missing channel is
// (0, 0, 0).
struct PixelChannel
{
    uint32_t a; // bits, or present
    uint32_t b; // shift, or component index
    uint32_t c; // mask, or component bit
};

struct PixelLayout
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    uint32_t bytesPerPixel;
    PixelChannel leading; // zero in every layout
    PixelChannel alpha;
    PixelChannel red;
    PixelChannel green;
    PixelChannel blue;
};

// The layout of a texture format number; formats without a layout of their
// own (compressed ones among them) get the default 32-bit layout.
const PixelLayout& GetPixelLayout(int textureFormat);

// The value of a packed integer channel of a pixel word.
inline uint32_t DecodePackedChannel(const PixelChannel& channel, uint32_t pixel)
{
    return (pixel & channel.c) >> channel.b;
}
