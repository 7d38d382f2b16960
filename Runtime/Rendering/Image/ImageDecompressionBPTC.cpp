// BC6H (unsigned) and BC7 block decoding, as the published formats define them.

#include <cstring>
#include <utility>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"

namespace
{
// Bits of one 128-bit block, read from the lowest bit up.
class BlockBits
{
public:
    explicit BlockBits(const uint8_t* block)
    {
        // The block needs no alignment because its bytes are copied. Byte 0 must land in the low
        // eight bits of m_Low for the bit order to hold, so this relies on a little-endian
        // machine.
        memcpy(&m_Low, block, 8);
        memcpy(&m_High, block + 8, 8);
    }
    // count <= 32 bits; bits past the end read as 0.
    uint32_t Read(int count)
    {
        // A zero count leaves the position alone, so the BC7 decoder can read a field its mode
        // lacks without a test.
        if (count == 0)
            return 0;
        const int p = m_Position;
        m_Position += count;
        uint64_t bits;
        // Shifting a 64-bit value by 64 is undefined, so positions from 128 on are answered here,
        // and p == 0 has its own branch below because m_High << (64 - p) would shift by 64.
        if (p >= 128)
            return 0;
        // A field may straddle the halves: with p = 62 and count = 5, two bits come from the top
        // of m_Low and three from the bottom of m_High.
        if (p >= 64)
            bits = m_High >> (p - 64);
        else if (p == 0)
            bits = m_Low;
        else
            bits = (m_Low >> p) | (m_High << (64 - p));
        return uint32_t(bits & ((uint64_t(1) << count) - 1));
    }
    int Position() const { return m_Position; }

private:
    uint64_t m_Low = 0, m_High = 0;
    int m_Position = 0;
};

// Subsets of the two-subset partitions, bit i set when pixel i is in subset 1.
const uint16_t kPartitions2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22};

// Subsets of the three-subset partitions, two bits per pixel (pixel 0 lowest).
const uint32_t kPartitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254};

// Pixel whose index is stored one bit short in subset 1, by partition. It must itself lie in
// subset 1: partition 17 (0x008E) holds pixels 1, 2, 3 and 7, and its anchor is 2.
const uint8_t kAnchor2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2, 2, 8,
                              8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8, 2, 2,
                              2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15};
// Anchor pixel of subset 1 in the three-subset partitions; the next table has that of subset 2.
// Subset 0 needs no table, its anchor being pixel 0.
const uint8_t kAnchor3Second[64] = {3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
                                    6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
                                    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3};
const uint8_t kAnchor3Third[64] = {15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
                                   15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
                                   3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

// Shares of the second endpoint in 64ths. Entries mirrored around the middle of a table add up to
// 64, so swapping the endpoints and inverting the indices gives the same colours. That freedom is
// what lets an anchor index drop its top bit.
const uint8_t kWeights2[4] = {0, 21, 43, 64};
const uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Widths other than 2 and 3 get the 16-entry table, so callers must pass 2, 3 or 4, and an index
// must come from a field of the same width.
const uint8_t* Weights(int bits)
{
    return bits == 2 ? kWeights2 : (bits == 3 ? kWeights3 : kWeights4);
}

// Subset number of a pixel, which picks the endpoint pair. With one subset the partition is
// ignored and the answer is 0.
int Subset(int subsets, int partition, int pixel)
{
    if (subsets == 2)
        return (kPartitions2[partition] >> pixel) & 1;
    if (subsets == 3)
        return int((kPartitions3[partition] >> (2 * pixel)) & 3);
    return 0;
}

// Anchor indices have an implied top bit of 0 and are stored one bit shorter. A wrong answer here
// shifts the indices read after it, not just the one pixel.
bool IsAnchor(int subsets, int partition, int pixel)
{
    if (pixel == 0)
        return true;
    if (subsets == 2)
        return pixel == kAnchor2[partition];
    if (subsets == 3)
        return pixel == kAnchor3Second[partition] || pixel == kAnchor3Third[partition];
    return false;
}

// ---- BC7 ----

struct BC7Mode
{
    // Apart from subsets, these are widths in bits, and 0 means the mode has no such field. Colour
    // and alpha widths are per channel and endpoint, without the P bit, which adds one low bit to
    // each.
    int subsets, partitionBits, rotationBits, indexSelectionBits, colorBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, secondaryIndexBits;
};
// Indexed by mode number. The widths of a row must use up exactly 128 bits: mode 4 takes 5 mode, 2
// rotation, 1 selection, 30 colour and 12 alpha bits, then 31 primary and 47 secondary index bits.
const BC7Mode kBC7Modes[8] = {{3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0},
                              {3, 6, 0, 0, 5, 0, 0, 0, 2, 0}, {2, 6, 0, 0, 7, 0, 1, 0, 2, 0},
                              {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
                              {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0}};

// Widens to 8 bits by repeating the top bits at the bottom, so 0 stays 0 and the maximum becomes
// 255. Five-bit 22 gives 176 | 5 = 181. Needs bits >= 4, or the right shift would be negative; the
// narrowest width reaching it is 5.
uint32_t Expand(uint32_t value, int bits)
{
    return bits >= 8 ? value : (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// Rounded blend with weight in 0..64. The ends are exact, and 0 to 255 at weight 21 gives (5355 +
// 32) >> 6 = 84.
uint32_t Interpolate(uint32_t e0, uint32_t e1, uint32_t weight)
{
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}
} // namespace

// The Read calls follow the order of the fields in the block, so moving, skipping or adding one
// shifts everything read after it. Endpoints are completed with their P bits before they are
// widened, and the pixels are built only once the indices have been read.
void DecodeBC7BlockBytes(const uint8_t* block, uint8_t pixels[16][4])
{
    // The mode is the position of the lowest set bit of the first byte. With no bit set there is
    // no mode: the block becomes transparent black, and the search below is sure to end.
    if (block[0] == 0)
    {
        memset(pixels, 0, 64);
        return;
    }
    int mode = 0;
    while (((block[0] >> mode) & 1) == 0)
        ++mode;
    const BC7Mode& m = kBC7Modes[mode];
    BlockBits bits(block);
    // Skips the zeros and the one that ends them: a first byte of 0x40 is mode 6 and uses seven
    // bits.
    bits.Read(mode + 1);
    const int partition = int(bits.Read(m.partitionBits));
    const int rotation = int(bits.Read(m.rotationBits));
    const int indexSelection = int(bits.Read(m.indexSelectionBits));

    // endpoints[subset][endpoint][channel r, g, b, a]
    uint32_t endpoints[3][2][4] = {};
    // The stream is grouped by channel: the reds of the endpoints in all subsets come first, then
    // the greens, then the blues.
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e)
                endpoints[s][e][c] = bits.Read(m.colorBits);
    // Without stored alpha both endpoints are 255, and Interpolate returns 255 for any weight
    // between them, so the pixels come out opaque.
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e)
            endpoints[s][e][3] = m.alphaBits != 0 ? bits.Read(m.alphaBits) : 255;

    int colorBits = m.colorBits, alphaBits = m.alphaBits;
    if (m.endpointPBits != 0 || m.sharedPBits != 0)
    {
        for (int s = 0; s < m.subsets; ++s)
        {
            // A shared P bit is read once per subset and serves both endpoints; otherwise each
            // endpoint reads its own.
            uint32_t shared = m.sharedPBits != 0 ? bits.Read(1) : 0;
            for (int e = 0; e < 2; ++e)
            {
                const uint32_t p = m.endpointPBits != 0 ? bits.Read(1) : shared;
                // The P bit becomes the new lowest bit of each stored channel. Alpha is left out
                // where the mode has none, as its 255 is already final.
                for (int c = 0; c < (m.alphaBits != 0 ? 4 : 3); ++c)
                    endpoints[s][e][c] = (endpoints[s][e][c] << 1) | p;
            }
        }
        // Expand must see the width including the P bit: in mode 0 a 4-bit 9 with P bit 1 is 19 in
        // five bits, which widens to 152 | 4 = 156.
        ++colorBits;
        if (alphaBits != 0)
            ++alphaBits;
    }
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e)
        {
            for (int c = 0; c < 3; ++c)
                endpoints[s][e][c] = Expand(endpoints[s][e][c], colorBits);
            if (alphaBits != 0)
                endpoints[s][e][3] = Expand(endpoints[s][e][3], alphaBits);
        }

    uint32_t primary[16], secondary[16] = {};
    // The whole primary set precedes the secondary one, so the two loops cannot be merged.
    for (int i = 0; i < 16; ++i)
        primary[i] = bits.Read(IsAnchor(m.subsets, partition, i) ? m.indexBits - 1 : m.indexBits);
    // Only the single-subset modes 4 and 5 have a second set, so pixel 0 is its one anchor.
    if (m.secondaryIndexBits != 0)
        for (int i = 0; i < 16; ++i)
            secondary[i] = bits.Read(i == 0 ? m.secondaryIndexBits - 1 : m.secondaryIndexBits);

    for (int i = 0; i < 16; ++i)
    {
        const int s = Subset(m.subsets, partition, i);
        uint32_t colorIndex = primary[i], alphaIndex = primary[i];
        int colorIndexBits = m.indexBits, alphaIndexBits = m.indexBits;
        // With two index sets the primary drives colour and the secondary alpha, unless the
        // selection bit exchanges them.
        if (m.secondaryIndexBits != 0)
        {
            alphaIndex = secondary[i];
            alphaIndexBits = m.secondaryIndexBits;
            if (indexSelection != 0)
            {
                // Index and width must swap together, or a 3-bit index would reach past the end of
                // the 4-entry weight table.
                std::swap(colorIndex, alphaIndex);
                std::swap(colorIndexBits, alphaIndexBits);
            }
        }
        uint32_t out[4];
        for (int c = 0; c < 3; ++c)
            out[c] = Interpolate(endpoints[s][0][c], endpoints[s][1][c], Weights(colorIndexBits)[colorIndex]);
        out[3] = Interpolate(endpoints[s][0][3], endpoints[s][1][3], Weights(alphaIndexBits)[alphaIndex]);
        // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It works on interpolated
        // values because the channel stored as alpha has its own precision and indices.
        if (rotation != 0)
            std::swap(out[3], out[rotation - 1]);
        for (int c = 0; c < 4; ++c)
            pixels[i][c] = uint8_t(out[c]);
    }
}

void DecodeBC7Block(const uint8_t* block, float pixels[16][4])
{
    uint8_t bytes[16][4];
    DecodeBC7BlockBytes(block, bytes);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[i][c] = float(bytes[i][c]) / 255.0f;
}

// ---- BC6H ----

namespace
{
// Endpoint fields: w, x (region 0) and y, z (region 1), red, green, blue; the partition.
enum Field : uint8_t
{
    // The order matters: DecodeBC6HBlock finds a field as RW + 3 * e + c, with e counting w, x, y,
    // z and c red, green, blue. GY is 3 * 2 + 1 = 7.
    RW,
    GW,
    BW,
    RX,
    GX,
    BX,
    RY,
    GY,
    BY,
    RZ,
    GZ,
    BZ,
    D,
    // Ends a layout and also gives the size of the array of decoded fields.
    kEnd
};
// Bits first, first + step, ... of a field, in the order they are read.
struct Run
{
    uint8_t field;
    uint8_t first;
    uint8_t count;
    // Signed, since Reversed walks downwards with -1.
    int8_t step;
};
constexpr Run B(Field f, int bit)
{
    return {f, uint8_t(bit), 1, 1};
}
// Bits high..low, read from low to high.
constexpr Run S(Field f, int high, int low)
{
    return {f, uint8_t(low), uint8_t(high - low + 1), 1};
}
// Bits read from high to low.
constexpr Run Reversed(Field f, int high, int low)
{
    // Reversed(RW, 11, 10) puts the first bit read into bit 11 and the next into bit 10.
    return {f, uint8_t(high), uint8_t(high - low + 1), -1};
}

struct BC6HMode
{
    uint8_t modeValue;
    uint8_t modeBits;
    uint8_t regions;
    // When set, x, y and z are signed offsets from w; otherwise they are plain values and
    // deltaBits is not used.
    bool transformed;
    uint8_t endpointBits;
    uint8_t deltaBits[3];
    // Runs in stream order, closed by a kEnd entry. They cover the block from behind the mode bits
    // up to the first index, so their counts must add up to 77 or 80 bits with two regions (2 or 5
    // mode bits) and 60 with one.
    Run layout[28];
};

const BC6HMode kBC6HModes[14] = {
    {0, 2, 2, true, 10, {5, 5, 5}, {B(GY, 4),    B(BY, 4),   B(BZ, 4),       S(RW, 9, 0), S(GW, 9, 0), S(BW, 9, 0),
                                    S(RX, 4, 0), B(GZ, 4),   S(GY, 3, 0),    S(GX, 4, 0), B(BZ, 0),    S(GZ, 3, 0),
                                    S(BX, 4, 0), B(BZ, 1),   S(BY, 3, 0),    S(RY, 4, 0), B(BZ, 2),    S(RZ, 4, 0),
                                    B(BZ, 3),    S(D, 4, 0), {kEnd, 0, 0, 0}}},
    {1, 2, 2, true, 7, {6, 6, 6}, {B(GY, 5),    B(GZ, 4),    B(GZ, 5),    S(RW, 6, 0), B(BZ, 0),
                                   B(BZ, 1),    B(BY, 4),    S(GW, 6, 0), B(BY, 5),    B(BZ, 2),
                                   B(GY, 4),    S(BW, 6, 0), B(BZ, 3),    B(BZ, 5),    B(BZ, 4),
                                   S(RX, 5, 0), S(GY, 3, 0), S(GX, 5, 0), S(GZ, 3, 0), S(BX, 5, 0),
                                   S(BY, 3, 0), S(RY, 5, 0), S(RZ, 5, 0), S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {2, 5, 2, true, 11, {5, 4, 4}, {S(RW, 9, 0), S(GW, 9, 0), S(BW, 9, 0), S(RX, 4, 0), B(RW, 10),
                                    S(GY, 3, 0), S(GX, 3, 0), B(GW, 10),   B(BZ, 0),    S(GZ, 3, 0),
                                    S(BX, 3, 0), B(BW, 10),   B(BZ, 1),    S(BY, 3, 0), S(RY, 4, 0),
                                    B(BZ, 2),    S(RZ, 4, 0), B(BZ, 3),    S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {6, 5, 2, true, 11, {4, 5, 4}, {S(RW, 9, 0), S(GW, 9, 0), S(BW, 9, 0), S(RX, 3, 0),    B(RW, 10),   B(GZ, 4),
                                    S(GY, 3, 0), S(GX, 4, 0), B(GW, 10),   S(GZ, 3, 0),    S(BX, 3, 0), B(BW, 10),
                                    B(BZ, 1),    S(BY, 3, 0), S(RY, 3, 0), B(BZ, 0),       B(BZ, 2),    S(RZ, 3, 0),
                                    B(GY, 4),    B(BZ, 3),    S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {10, 5, 2, true, 11, {4, 4, 5}, {S(RW, 9, 0), S(GW, 9, 0), S(BW, 9, 0), S(RX, 3, 0),    B(RW, 10),   B(BY, 4),
                                     S(GY, 3, 0), S(GX, 3, 0), B(GW, 10),   B(BZ, 0),       S(GZ, 3, 0), S(BX, 4, 0),
                                     B(BW, 10),   S(BY, 3, 0), S(RY, 3, 0), B(BZ, 1),       B(BZ, 2),    S(RZ, 3, 0),
                                     B(BZ, 4),    B(BZ, 3),    S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {14, 5, 2, true, 9, {5, 5, 5}, {S(RW, 8, 0), B(BY, 4),   S(GW, 8, 0),    B(GY, 4),    S(BW, 8, 0), B(BZ, 4),
                                    S(RX, 4, 0), B(GZ, 4),   S(GY, 3, 0),    S(GX, 4, 0), B(BZ, 0),    S(GZ, 3, 0),
                                    S(BX, 4, 0), B(BZ, 1),   S(BY, 3, 0),    S(RY, 4, 0), B(BZ, 2),    S(RZ, 4, 0),
                                    B(BZ, 3),    S(D, 4, 0), {kEnd, 0, 0, 0}}},
    {18, 5, 2, true, 8, {6, 5, 5}, {S(RW, 7, 0), B(GZ, 4),    B(BY, 4),       S(GW, 7, 0), B(BZ, 2),    B(GY, 4),
                                    S(BW, 7, 0), B(BZ, 3),    B(BZ, 4),       S(RX, 5, 0), S(GY, 3, 0), S(GX, 4, 0),
                                    B(BZ, 0),    S(GZ, 3, 0), S(BX, 4, 0),    B(BZ, 1),    S(BY, 3, 0), S(RY, 5, 0),
                                    S(RZ, 5, 0), S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {22, 5, 2, true, 8, {5, 6, 5}, {S(RW, 7, 0), B(BZ, 0),    B(BY, 4),    S(GW, 7, 0), B(GY, 5),       B(GY, 4),
                                    S(BW, 7, 0), B(GZ, 5),    B(BZ, 4),    S(RX, 4, 0), B(GZ, 4),       S(GY, 3, 0),
                                    S(GX, 5, 0), S(GZ, 3, 0), S(BX, 4, 0), B(BZ, 1),    S(BY, 3, 0),    S(RY, 4, 0),
                                    B(BZ, 2),    S(RZ, 4, 0), B(BZ, 3),    S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {26, 5, 2, true, 8, {5, 5, 6}, {S(RW, 7, 0), B(BZ, 1),    B(BY, 4),    S(GW, 7, 0), B(BY, 5),       B(GY, 4),
                                    S(BW, 7, 0), B(BZ, 5),    B(BZ, 4),    S(RX, 4, 0), B(GZ, 4),       S(GY, 3, 0),
                                    S(GX, 4, 0), B(BZ, 0),    S(GZ, 3, 0), S(BX, 5, 0), S(BY, 3, 0),    S(RY, 4, 0),
                                    B(BZ, 2),    S(RZ, 4, 0), B(BZ, 3),    S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {30, 5, 2, false, 6, {6, 6, 6}, {S(RW, 5, 0), B(GZ, 4),    B(BZ, 0),    B(BZ, 1),    B(BY, 4),
                                     S(GW, 5, 0), B(GY, 5),    B(BY, 5),    B(BZ, 2),    B(GY, 4),
                                     S(BW, 5, 0), B(GZ, 5),    B(BZ, 3),    B(BZ, 5),    B(BZ, 4),
                                     S(RX, 5, 0), S(GY, 3, 0), S(GX, 5, 0), S(GZ, 3, 0), S(BX, 5, 0),
                                     S(BY, 3, 0), S(RY, 5, 0), S(RZ, 5, 0), S(D, 4, 0),  {kEnd, 0, 0, 0}}},
    {3,
     5,
     1,
     false,
     10,
     {10, 10, 10},
     {S(RW, 9, 0), S(GW, 9, 0), S(BW, 9, 0), S(RX, 9, 0), S(GX, 9, 0), S(BX, 9, 0), {kEnd, 0, 0, 0}}},
    {7,
     5,
     1,
     true,
     11,
     {9, 9, 9},
     {S(RW, 9, 0),
      S(GW, 9, 0),
      S(BW, 9, 0),
      S(RX, 8, 0),
      B(RW, 10),
      S(GX, 8, 0),
      B(GW, 10),
      S(BX, 8, 0),
      B(BW, 10),
      {kEnd, 0, 0, 0}}},
    {11,
     5,
     1,
     true,
     12,
     {8, 8, 8},
     {S(RW, 9, 0),
      S(GW, 9, 0),
      S(BW, 9, 0),
      S(RX, 7, 0),
      Reversed(RW, 11, 10),
      S(GX, 7, 0),
      Reversed(GW, 11, 10),
      S(BX, 7, 0),
      Reversed(BW, 11, 10),
      {kEnd, 0, 0, 0}}},
    {15,
     5,
     1,
     true,
     16,
     {4, 4, 4},
     {S(RW, 9, 0),
      S(GW, 9, 0),
      S(BW, 9, 0),
      S(RX, 3, 0),
      Reversed(RW, 15, 10),
      S(GX, 3, 0),
      Reversed(GW, 15, 10),
      S(BX, 3, 0),
      Reversed(BW, 15, 10),
      {kEnd, 0, 0, 0}}},
};

// Returns an entry of the static table, or null for the five-bit values 19, 23, 27 and 31, which
// have no row.
const BC6HMode* FindBC6HMode(const uint8_t* block)
{
    // Low bits 0 and 1 are complete two-bit modes. With 2 or 3 there, the mode number takes five
    // bits.
    const uint32_t two = block[0] & 3u, five = block[0] & 31u;
    for (const BC6HMode& mode : kBC6HModes)
        if ((mode.modeBits == 2 && two < 2 && mode.modeValue == two) || (mode.modeBits == 5 && mode.modeValue == five))
            return &mode;
    return nullptr;
}

// Flipping the sign bit and subtracting it again extends it: five-bit 31 becomes 15 - 16 = -1,
// while 15 becomes 31 - 16 = 15.
int32_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return int32_t((value ^ sign) - sign);
}

// Scales an endpoint of the given width to 0..0xFFFF. Zero and the maximum are mapped exactly,
// other values to the middle of their step: 512 in ten bits gives 512 * 64 + 32 = 32800. The shift
// cannot overflow, as the widths below 15 in the table go up to 12.
int32_t Unquantize(int32_t value, int bits)
{
    if (bits >= 15)
        return value;
    if (value == 0)
        return 0;
    if (value == (1 << bits) - 1)
        return 0xFFFF;
    return ((value << 16) + 0x8000) >> bits;
}
} // namespace

void DecodeBC6HBlock(const uint8_t* block, float pixels[16][4])
{
    const BC6HMode* mode = FindBC6HMode(block);
    if (mode == nullptr)
    {
        // A block with a reserved mode becomes opaque black, unlike the transparent black of BC7.
        for (int i = 0; i < 16; ++i)
        {
            pixels[i][0] = pixels[i][1] = pixels[i][2] = 0.0f;
            pixels[i][3] = 1.0f;
        }
        return;
    }
    BlockBits bits(block);
    bits.Read(mode->modeBits);
    uint32_t fields[kEnd] = {};
    for (const Run& run : mode->layout)
    {
        if (run.field == kEnd)
            break;
        int bit = run.first;
        // Bits are placed one by one because a field may be scattered over several runs, some of
        // them descending.
        for (int i = 0; i < run.count; ++i, bit += run.step)
            fields[run.field] |= bits.Read(1) << bit;
    }
    // Layouts with one region have no D run, so this stays 0 there. With two regions it has five
    // bits and selects among the first 32 two-subset partitions.
    const int partition = int(fields[D]);
    const int endpointCount = mode->regions * 2;
    const int epb = mode->endpointBits;
    // endpoints[w, x, y, z][r, g, b]
    int32_t endpoints[4][3];
    for (int c = 0; c < 3; ++c)
    {
        endpoints[0][c] = int32_t(fields[RW + c]);
        for (int e = 1; e < endpointCount; ++e)
        {
            const uint32_t raw = fields[RW + 3 * e + c];
            // The sum wraps within the endpoint width: in a ten-bit mode, base 0 with offset -1
            // gives 1023.
            if (mode->transformed)
                endpoints[e][c] = (endpoints[0][c] + SignExtend(raw, mode->deltaBits[c])) & ((1 << epb) - 1);
            else
                endpoints[e][c] = int32_t(raw);
        }
        // Runs after the loop above because the offsets apply to w as stored, not to its
        // unquantized value.
        for (int e = 0; e < endpointCount; ++e)
            endpoints[e][c] = Unquantize(endpoints[e][c], epb);
    }

    // The indices fill the rest of the block: 16 * 3 - 2 = 46 bits after 82, or 16 * 4 - 1 = 63
    // after 65.
    const int indexBits = mode->regions == 2 ? 3 : 4;
    const uint8_t* weights = Weights(indexBits);
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t index = bits.Read(IsAnchor(mode->regions, partition, i) ? indexBits - 1 : indexBits);
        const int region = Subset(mode->regions, partition, i);
        for (int c = 0; c < 3; ++c)
        {
            // Region 0 blends w to x and region 1 blends y to z.
            const int32_t e0 = endpoints[2 * region][c], e1 = endpoints[2 * region + 1][c];
            const int32_t value = ((64 - weights[index]) * e0 + weights[index] * e1 + 32) >> 6;
            // Scaling by 31/64 turns the 16-bit range into half-float bits. The top value 0xFFFF
            // gives 31743 = 0x7BFF, the largest finite half, so no pixel becomes infinity or NaN.
            pixels[i][c] = HalfToFloat(uint16_t((value * 31) >> 6));
        }
        pixels[i][3] = 1.0f;
    }
}
