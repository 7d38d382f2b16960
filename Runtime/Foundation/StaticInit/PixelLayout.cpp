/*
 * Maps texture format numbers to channel layouts through a table built at compile time and
 * searched in order. The helpers fill in the kind flags and the empty leading channel, so a row
 * gives its number, pixel size and channels as alpha, red, green, blue. Lookups return references
 * to static objects, which stay valid and can be compared by address.
 */
#include "Runtime/Foundation/StaticInit/PixelLayout.h"

namespace
{
// With a zero mask, DecodePackedChannel yields 0 for a missing channel.
constexpr PixelChannel kNone{0, 0, 0};

constexpr PixelChannel Bits(uint32_t bits, uint32_t shift, uint32_t mask)
{
    return PixelChannel{bits, shift, mask};
}

// Component(3) gives (1, 3, 8).
constexpr PixelChannel Component(uint32_t index)
{
    return PixelChannel{1, index, 1u << index};
}

constexpr PixelLayout Integer(uint32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{1, 0, 0, bytes, kNone, a, r, g, b};
}

constexpr PixelLayout Float(uint32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{0, 1, 0, bytes, kNone, a, r, g, b};
}

constexpr PixelLayout Half(uint32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{0, 0, 1, bytes, kNone, a, r, g, b};
}

struct FormatLayout
{
    int format;
    PixelLayout layout;
};

// The mask must equal ((1 << bits) - 1) << shift, because decoding uses the mask and shift without
// the bit count. For format 7, red has 5 bits at shift 11: 31 << 11 is 0xF800.
constexpr FormatLayout kLayouts[] = {
    {1, Integer(1, Bits(8, 0, 0xFF), kNone, kNone, kNone)},
    {2, Integer(2, Bits(4, 12, 0xF000), Bits(4, 8, 0x0F00), Bits(4, 4, 0x00F0), Bits(4, 0, 0x000F))},
    {3, Integer(3, kNone, Bits(8, 0, 0xFF), Bits(8, 8, 0xFF00), Bits(8, 16, 0xFF0000))},
    {5, Integer(4, Bits(8, 0, 0xFF), Bits(8, 8, 0xFF00), Bits(8, 16, 0xFF0000), Bits(8, 24, 0xFF000000))},
    {6, Float(16, Component(0), Component(1), Component(2), Component(3))},
    {7, Integer(2, kNone, Bits(5, 11, 0xF800), Bits(6, 5, 0x07E0), Bits(5, 0, 0x001F))},
    {8, Integer(3, kNone, Bits(8, 16, 0xFF0000), Bits(8, 8, 0xFF00), Bits(8, 0, 0xFF))},
    {13, Integer(2, Bits(4, 0, 0x000F), Bits(4, 12, 0xF000), Bits(4, 8, 0x0F00), Bits(4, 4, 0x00F0))},
    {14, Integer(4, Bits(8, 24, 0xFF000000), Bits(8, 16, 0xFF0000), Bits(8, 8, 0xFF00), Bits(8, 0, 0xFF))},
    {15, Half(2, kNone, Component(0), kNone, kNone)},
    {16, Half(4, kNone, Component(0), Component(1), kNone)},
    {17, Half(8, Component(3), Component(0), Component(1), Component(2))},
    {18, Float(4, kNone, Component(0), kNone, kNone)},
    {19, Float(8, kNone, Component(0), Component(1), kNone)},
    {20, Float(16, Component(3), Component(0), Component(1), Component(2))},
    {23, Float(12, kNone, Component(0), Component(1), Component(2))},
    {1000, Integer(4, Bits(8, 0, 0xFF), Bits(8, 24, 0xFF000000), Bits(8, 16, 0xFF0000), Bits(8, 8, 0xFF00))},
};

// Red is in the lowest byte and alpha in the highest: 0x44332211 has red 0x11 and alpha 0x44.
// Format 4 has no row and ends up here.
constexpr PixelLayout kDefaultLayout =
    Integer(4, Bits(8, 24, 0xFF000000), Bits(8, 0, 0xFF), Bits(8, 8, 0xFF00), Bits(8, 16, 0xFF0000));
} // namespace

const PixelLayout& GetPixelLayout(int textureFormat)
{
    // No number occurs twice in the table, so the order of rows does not affect the result.
    for (const FormatLayout& entry : kLayouts)
    {
        if (entry.format == textureFormat)
            return entry.layout;
    }
    return kDefaultLayout;
}
