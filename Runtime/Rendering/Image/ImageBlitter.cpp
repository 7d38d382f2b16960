/*
 * Copies, converts and scales images one row at a time, and also clears, flips and packs pixels.
 * BlitImageData sends a request down one of four paths: a byte copy for equal formats, an unscaled
 * conversion, a scaled integer blit, or the float path when either side is float or half.
 * Conversions go through RowConverter, which owns the scratch row. Scaling steps through the
 * source in 16.16 fixed point: Steps sets the walk, MakeRowArgs picks two source rows and a row
 * kernel fills one destination row. Kernels read and write the same layout, so differing formats
 * need a conversion before or after them.
 */
#include "Runtime/Rendering/Image/ImageBlitter.h"

#include <half.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Image/Image.h"

namespace
{
// Integer rows meet in ARGB32 (bytes alpha, red, green, blue); float rows in
// four floats red, green, blue, alpha.
constexpr int kIntermediateBytes = 4;
constexpr int kFloatIntermediateBytes = 16;

// Must be asked before GetPixelLayout is used on a format that comes from outside, as
// BlitImageData and ClearImageData do.
bool HasLayoutRecord(TextureFormat format)
{
    return format != kTexFormat21 && format != kTexFormat22;
}

// Halves count as float here; code that needs the component size, 2 or 4 bytes, looks at isHalf
// afterwards.
bool IsFloatLayout(const PixelLayout& layout)
{
    return layout.isFloat || layout.isHalf;
}

// Grey of a colour: the sum of three weighted bytes, at most 254.
struct GreyWeights
{
    // One table per channel, indexed by the channel byte, so a grey pixel costs three lookups and
    // two additions.
    uint8_t red[256], green[256], blue[256];
    GreyWeights()
    {
        for (int v = 0; v < 256; ++v)
        {
            // Each product is cut down to a whole number before the sum. White therefore gives 76
            // + 149 + 29 = 254, not 255, and the sum of three entries still fits a byte.
            red[v] = uint8_t(float(v) * 0.299f);
            green[v] = uint8_t(float(v) * 0.587f);
            blue[v] = uint8_t(float(v) * 0.114f);
        }
    }
};
const GreyWeights& Grey()
{
    // Built on the first call and then shared; the language guarantees a single initialisation
    // even if several threads arrive together.
    static const GreyWeights s_Weights;
    return s_Weights;
}

// Puts the lowest byte first whatever the byte order of the machine, so the bytes 0x34, 0x12 give
// 0x1234. The channel masks and shifts rely on this order. At most 4 bytes fit the word, and p
// needs no alignment.
uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t word = 0;
    for (int i = 0; i < bytes; ++i)
        word |= uint32_t(p[i]) << (8 * i);
    return word;
}

// The inverse of ReadWord: it touches exactly the given number of bytes and drops higher bits of
// the word.
void WriteWord(uint8_t* p, int bytes, uint32_t word)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

// Widening replicates the top bits of the field into the low ones.
uint32_t Widen(uint32_t v, uint32_t bits)
{
    // A full field must become 255 and an empty one 0, which a plain shift would not give. With 5
    // bits, 31 becomes 248 | 7 = 255 and 25 becomes 200 | 6 = 206. The second shift count needs a
    // field of at least 4 bits.
    return bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8));
}

// Integer layout (or Grey8) -> ARGB32 bytes.
void IntegerToARGB32(TextureFormat format, const uint8_t* in, uint8_t* out, int count)
{
    if (format == kTexFormatGrey8)
    {
        for (int i = 0; i < count; ++i, out += 4)
        {
            // Grey has no alpha of its own, so the pixel is opaque and the one value serves all
            // three colours.
            out[0] = 255;
            out[1] = out[2] = out[3] = in[i];
        }
        return;
    }
    const PixelLayout& layout = GetPixelLayout(format);
    // The last argument makes absent colours 0, so an alpha-only pixel turns black with its alpha
    // kept.
    for (int i = 0; i < count; ++i, in += int(layout.bytesPerPixel), out += 4)
        UnpackIntegerPixel(in, layout, out, 0);
}

// ARGB32 bytes -> integer layout (or Grey8); narrower fields keep the top bits.
void ARGB32ToInteger(const uint8_t* in, TextureFormat format, uint8_t* out, int count)
{
    if (format == kTexFormatGrey8)
    {
        const GreyWeights& grey = Grey();
        // Byte 0, the alpha, is skipped: it has no influence on the grey value.
        for (int i = 0; i < count; ++i, in += 4)
            out[i] = uint8_t(grey.red[in[1]] + grey.green[in[2]] + grey.blue[in[3]]);
        return;
    }
    const PixelLayout& layout = GetPixelLayout(format);
    for (int i = 0; i < count; ++i, in += 4, out += int(layout.bytesPerPixel))
        PackIntegerPixel(in, layout, out);
}

// The index counts components, not bytes. Callers that go by channel pass ch.b, which in float and
// half layouts is the component's position, while in integer layouts it is the bit shift.
float ReadComponent(const uint8_t* pixel, const PixelLayout& layout, uint32_t index)
{
    if (layout.isHalf)
    {
        uint16_t bits;
        // Copying the bytes out avoids reading a possibly unaligned address through a wider type.
        memcpy(&bits, pixel + 2 * index, 2);
        half h;
        h.setBits(bits);
        return float(h);
    }
    float value;
    memcpy(&value, pixel + 4 * index, 4);
    return value;
}

// The truncate flag matters for halves only; floats are stored unchanged. Conversions pass false
// and the bilinear kernel passes true, so the two can differ in the last bit of a half.
void WriteComponent(uint8_t* pixel, const PixelLayout& layout, uint32_t index, float value, bool truncate)
{
    if (layout.isHalf)
    {
        const uint16_t bits = truncate ? FloatToHalf(value) : FloatToHalfRounded(value);
        memcpy(pixel + 2 * index, &bits, 2);
    }
    else
        memcpy(pixel + 4 * index, &value, 4);
}

// Float or half layout -> floats red, green, blue, alpha; absent channels are 1.
void FloatLayoutToRGBA(const PixelLayout& layout, const uint8_t* in, float* out, int count)
{
    // The intermediate puts alpha last, while the channel constants put it first; this table does
    // the reordering. RGBAToFloatLayout needs the same order to reverse it.
    static const int kOrder[4] = {kPixelRed, kPixelGreen, kPixelBlue, kPixelAlpha};
    for (int i = 0; i < count; ++i, in += int(layout.bytesPerPixel), out += 4)
        for (int c = 0; c < 4; ++c)
        {
            const PixelChannel& ch = GetPixelChannel(layout, kOrder[c]);
            // A width of 0 in ch.a marks an absent channel. Colours are filled with 1 as well as
            // alpha, unlike the integer path, where absent colours become 0.
            out[c] = ch.a != 0 ? ReadComponent(in, layout, ch.b) : 1.0f;
        }
}

// Floats red, green, blue, alpha -> float or half layout (rounding to half).
void RGBAToFloatLayout(const float* in, const PixelLayout& layout, uint8_t* out, int count)
{
    static const int kOrder[4] = {kPixelRed, kPixelGreen, kPixelBlue, kPixelAlpha};
    for (int i = 0; i < count; ++i, in += 4, out += int(layout.bytesPerPixel))
        for (int c = 0; c < 4; ++c)
        {
            const PixelChannel& ch = GetPixelChannel(layout, kOrder[c]);
            // A channel the destination lacks is dropped; there is no component to write it to.
            if (ch.a != 0)
                WriteComponent(out, layout, ch.b, in[c], false);
        }
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 7.0 gives 255.
// The test is written as !(value > 0) because every comparison with NaN is false, which sends NaN
// to the 0 branch.
uint8_t FloatToByte(float value)
{
    // NaN (from stored half or float pixels) reads as 0.
    const float clamped = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f + 0.5f);
}

// Converts rows between any two layouts the blitter knows, through the
// intermediate of their family. The intermediate row grows when a longer
// row comes; its extra last pixel is zeroed.
class RowConverter
{
public:
    // The path is chosen once here, since the formats stay fixed for the object's life. Grey8 is
    // tested by name and treated as integer without looking at a layout record.
    RowConverter(TextureFormat from, TextureFormat to) : m_From(from), m_To(to)
    {
        const bool fromFloat = from != kTexFormatGrey8 && IsFloatLayout(GetPixelLayout(from));
        const bool toFloat = to != kTexFormatGrey8 && IsFloatLayout(GetPixelLayout(to));
        m_Kind = fromFloat ? (toFloat ? kFloatToFloat : kFloatToInteger) : (toFloat ? kIntegerToFloat : kInteger);
    }

    // Both buffers must hold count pixels of their format. The scratch row belongs to the object,
    // so one converter must not be used by two threads at once.
    void Convert(const uint8_t* in, uint8_t* out, int count)
    {
        switch (m_Kind)
        {
        case kInteger:
            // When one side is already ARGB32 it serves as the intermediate itself, so the row is
            // converted in a single pass without scratch memory.
            if (m_From == kTexFormatARGB32)
                ARGB32ToInteger(in, m_To, out, count);
            else if (m_To == kTexFormatARGB32)
                IntegerToARGB32(m_From, in, out, count);
            else
            {
                uint8_t* row = Intermediate(count, kIntermediateBytes);
                IntegerToARGB32(m_From, in, row, count);
                ARGB32ToInteger(row, m_To, out, count);
            }
            break;
        case kFloatToFloat:
        {
            float* row = reinterpret_cast<float*>(Intermediate(count, kFloatIntermediateBytes));
            FloatLayoutToRGBA(GetPixelLayout(m_From), in, row, count);
            RGBAToFloatLayout(row, GetPixelLayout(m_To), out, count);
            break;
        }
        case kFloatToInteger:
        {
            // One allocation holds two rows: count + 1 float pixels, then count + 1 byte pixels.
            // For count 3 that is 4 * 20 = 80 bytes, with the byte row starting at 64.
            float* floats = reinterpret_cast<float*>(Intermediate(count, kFloatIntermediateBytes + kIntermediateBytes));
            uint8_t* bytes = reinterpret_cast<uint8_t*>(floats + 4 * (count + 1));
            FloatLayoutToRGBA(GetPixelLayout(m_From), in, floats, count);
            // An ARGB32 destination takes the bytes directly, so the second pass below is left out
            // for it.
            uint8_t* argb = m_To == kTexFormatARGB32 ? out : bytes;
            for (int i = 0; i < count; ++i)
            {
                // Alpha moves from the last float to the first byte, and the three colours shift
                // up by one.
                argb[4 * i + 0] = FloatToByte(floats[4 * i + 3]);
                argb[4 * i + 1] = FloatToByte(floats[4 * i + 0]);
                argb[4 * i + 2] = FloatToByte(floats[4 * i + 1]);
                argb[4 * i + 3] = FloatToByte(floats[4 * i + 2]);
            }
            if (m_To != kTexFormatARGB32)
                ARGB32ToInteger(bytes, m_To, out, count);
            break;
        }
        case kIntegerToFloat:
        {
            float* floats = reinterpret_cast<float*>(Intermediate(count, kFloatIntermediateBytes + kIntermediateBytes));
            uint8_t* bytes = reinterpret_cast<uint8_t*>(floats + 4 * (count + 1));
            const uint8_t* argb = in;
            // An ARGB32 source is read in place; other layouts are first unpacked into the byte
            // row behind the floats.
            if (m_From != kTexFormatARGB32)
            {
                IntegerToARGB32(m_From, in, bytes, count);
                argb = bytes;
            }
            const float scale = 1.0f / 255.0f;
            for (int i = 0; i < count; ++i)
            {
                floats[4 * i + 0] = float(argb[4 * i + 1]) * scale;
                floats[4 * i + 1] = float(argb[4 * i + 2]) * scale;
                floats[4 * i + 2] = float(argb[4 * i + 3]) * scale;
                floats[4 * i + 3] = float(argb[4 * i + 0]) * scale;
            }
            RGBAToFloatLayout(floats, GetPixelLayout(m_To), out, count);
            break;
        }
        }
    }

private:
    enum Kind
    {
        kInteger,
        kFloatToFloat,
        kFloatToInteger,
        kIntegerToFloat
    };

    // Growing may move the buffer, so a pointer from an earlier call must not be kept, and a path
    // that needs two rows asks for both at once. A shorter row reuses the memory with old contents
    // in it; each path writes its pixels before reading them.
    uint8_t* Intermediate(int count, int bytesPerPixel)
    {
        const size_t size = (size_t(count) + 1) * size_t(bytesPerPixel);
        if (m_Buffer.size() < size)
            m_Buffer.assign(size, 0);
        return m_Buffer.data();
    }

    TextureFormat m_From;
    TextureFormat m_To;
    Kind m_Kind;
    std::vector<uint8_t> m_Buffer;
};

// Only the overlapping top-left rectangle is converted; the rest of a larger destination stays as
// it was. Passing the converter in lets all rows share its buffer.
void ConvertImageRows(RowConverter& converter, const ImageView& source, const ImageView& destination)
{
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    for (int y = 0; y < height; ++y)
        converter.Convert(source.GetRowPtr(y), destination.GetRowPtr(y), width);
}

// 16.16 fixed-point start and step of one axis.
void Steps(int source, int destination, int mode, int64_t& start, int64_t& step)
{
    // Nearest sampling takes the middle of each step. Reducing 4 pixels to 2 gives step 2.0 and
    // start 1.0, which picks pixels 1 and 3.
    if (mode == 1)
    {
        step = (int64_t(source) << 16) / destination;
        start = step >> 1;
    }
    else if (destination < source)
    {
        step = (int64_t(source) << 16) / destination;
        // The half pixel is subtracted because bilinear positions count from pixel centres.
        // Reducing 4 to 2 starts at 0.5 and goes on to 2.5, blending pixels 0 and 1, then 2 and 3.
        // The step is at least 1.0 here, so the start is never negative.
        start = step / 2 - 0x8000;
    }
    else
    {
        start = 0;
        // Enlarging ties the first and last pixels of both sides together. From 2 to 4 pixels the
        // step is 65536 / 3 = 21845 and the last position 65535, just short of pixel 1. Equal
        // sizes give a step of exactly 1.0, and the max avoids dividing by zero for a single
        // destination pixel.
        step = ((int64_t(source) << 16) - 0x10000) / std::max(destination - 1, 1);
    }
}

// Arguments of one row kernel call.
struct RowArgs
{
    // The row pointers are borrowed. ScaledIntegerBlit replaces upper and lower with its converted
    // rows before calling a kernel, so they need not point into the source image.
    uint8_t* destination;
    const uint8_t* upper;
    const uint8_t* lower;
    int count;
    int sourceWidth;
    int64_t startX;
    int64_t stepX;
    uint32_t fraction; // low 16 bits of the vertical position
};

// The upper source row of vertical position y and the one below it (the
// upper again on the last row).
RowArgs MakeRowArgs(const ImageView& source, uint8_t* destinationRow, int count, int64_t startX, int64_t stepX,
                    int64_t y, int& sy, int& sy1)
{
    // Splits the position into a row and a fraction: y = 0x18000 gives row 1 and fraction 0x8000,
    // halfway to row 2. Both row numbers are handed back because ScaledIntegerBlit keys its cache
    // on them.
    sy = int(std::min<int64_t>(std::max<int64_t>(y >> 16, 0), source.GetHeight() - 1));
    sy1 = sy + 1 < source.GetHeight() ? sy + 1 : sy;
    return {destinationRow, source.GetRowPtr(sy), source.GetRowPtr(sy1), count, source.GetWidth(), startX,
            stepX,          uint32_t(y) & 0xFFFF};
}

// Reads the upper row only, and moves whole pixels without looking into them, so the byte count is
// all it needs to know of the layout.
void NearestRow(const RowArgs& a, int bytes)
{
    for (int i = 0; i < a.count; ++i)
    {
        const int p = int(std::min<int64_t>((a.startX + i * a.stepX) >> 16, a.sourceWidth - 1));
        memcpy(a.destination + intptr_t(i) * bytes, a.upper + intptr_t(p) * bytes, size_t(bytes));
    }
}

// The two weights add up to 1 << weightBits, so the result stays between a and b and cannot spill
// out of its bit field. With 8 bits, a = 10, b = 20 and f = 128 give 3840 >> 8 = 15. f must be
// below 1 << weightBits.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f, uint32_t weightBits)
{
    return (a * ((1u << weightBits) - f) + b * f) >> weightBits;
}

// Bilinear kernel of a packed layout (or Grey8) with weights of weightBits bits.
void IntegerBilinearRow(const RowArgs& a, const PixelLayout& layout, uint32_t weightBits)
{
    const int bytes = int(layout.bytesPerPixel);
    // Keeps only the top bits of the fraction: with 5 weight bits, 0x8000 becomes 16 of 32.
    const uint32_t fy = a.fraction >> (16 - weightBits);
    for (int i = 0; i < a.count; ++i)
    {
        const int64_t x = a.startX + i * a.stepX;
        const int p = int(std::min<int64_t>(x >> 16, a.sourceWidth - 1));
        // On the last column the right neighbour is the pixel itself, so nothing past the row's
        // end is read.
        const int q = p + 1 < a.sourceWidth ? p + 1 : p;
        const uint32_t fx = (uint32_t(x) & 0xFFFF) >> (16 - weightBits);
        const uint32_t u0 = ReadWord(a.upper + intptr_t(p) * bytes, bytes);
        const uint32_t u1 = ReadWord(a.upper + intptr_t(q) * bytes, bytes);
        const uint32_t l0 = ReadWord(a.lower + intptr_t(p) * bytes, bytes);
        const uint32_t l1 = ReadWord(a.lower + intptr_t(q) * bytes, bytes);
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
        {
            const PixelChannel& ch = GetPixelChannel(layout, c);
            if (ch.a == 0)
                continue;
            // Fields are shifted down before blending and back afterwards, so channels never mix.
            // Each blend truncates: first along the two rows, then between their results.
            const uint32_t top = Lerp((u0 & ch.c) >> ch.b, (u1 & ch.c) >> ch.b, fx, weightBits);
            const uint32_t bottom = Lerp((l0 & ch.c) >> ch.b, (l1 & ch.c) >> ch.b, fx, weightBits);
            word |= Lerp(top, bottom, fy, weightBits) << ch.b;
        }
        WriteWord(a.destination + intptr_t(i) * bytes, bytes, word);
    }
}

// Bilinear kernel of a float or half layout, in single precision; halves
// come back through the truncating conversion.
void FloatBilinearRow(const RowArgs& a, const PixelLayout& layout, float fy)
{
    const int bytes = int(layout.bytesPerPixel);
    // Blends stored components in order, without asking which channel they are; that works because
    // source and destination share one layout.
    const int components = layout.isHalf ? bytes / 2 : bytes / 4;
    for (int i = 0; i < a.count; ++i)
    {
        const int64_t x = a.startX + i * a.stepX;
        const int p = int(std::min<int64_t>(x >> 16, a.sourceWidth - 1));
        const int q = p + 1 < a.sourceWidth ? p + 1 : p;
        const float cx = float(uint32_t(x) & 0xFFFF) / 65536.0f;
        for (int c = 0; c < components; ++c)
        {
            const float top = ReadComponent(a.upper + intptr_t(p) * bytes, layout, uint32_t(c)) * (1.0f - cx) +
                              ReadComponent(a.upper + intptr_t(q) * bytes, layout, uint32_t(c)) * cx;
            const float bottom = ReadComponent(a.lower + intptr_t(p) * bytes, layout, uint32_t(c)) * (1.0f - cx) +
                                 ReadComponent(a.lower + intptr_t(q) * bytes, layout, uint32_t(c)) * cx;
            WriteComponent(a.destination + intptr_t(i) * bytes, layout, uint32_t(c), top * (1.0f - fy) + bottom * fy,
                           true);
        }
    }
}

// Blend weights get coarser with narrow layouts: RGB565 uses 32 steps for each of its channels,
// the two 4444 formats 16, and the others 256.
uint32_t WeightBits(TextureFormat working)
{
    if (working == kTexFormatRGB565)
        return 5;
    if (working == kTexFormatARGB4444 || working == kTexFormatRGBA4444)
        return 4;
    return 8;
}

TextureFormat ChooseWorkingFormat(TextureFormat destination, TextureFormat source, int mode, int sourceWidth,
                                  int destinationWidth)
{
    // Equal formats need no conversion at all, so both flags in ScaledIntegerBlit end up false.
    if (destination == source)
        return source;
    if (mode == 1)
        return sourceWidth > destinationWidth ? source : destination;
    static const TextureFormat kPriority[] = {
        kTexFormatARGB32, kTexFormatABGR32,   kTexFormatBGRA32,   kTexFormatRGBA32, kTexFormatRGB24, kTexFormatBGR24,
        kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatGrey8};
    // For bilinear scaling the first listed format that is on either side wins, whichever side it
    // is: RGB565 to RGB24 is blended in RGB24. If neither is listed, ARGB32 is used and both ends
    // are converted.
    for (TextureFormat format : kPriority)
        if (format == source || format == destination)
            return format;
    return kTexFormatARGB32;
}

// Scaled integer blit through the working layout, with a cache of the two
// last converted source rows.
void ScaledIntegerBlit(const ImageView& source, const ImageView& destination, int mode)
{
    const TextureFormat from = source.GetFormat(), to = destination.GetFormat();
    const TextureFormat working = ChooseWorkingFormat(to, from, mode, source.GetWidth(), destination.GetWidth());
    const int workBytes = working == kTexFormatGrey8 ? 1 : int(GetPixelLayout(working).bytesPerPixel);
    const bool convertSource = working != from, convertDestination = working != to;
    RowConverter sourceConverter(from, working), destinationConverter(working, to);

    int64_t startX, stepX, startY, stepY;
    Steps(source.GetWidth(), destination.GetWidth(), mode, startX, stepX);
    Steps(source.GetHeight(), destination.GetHeight(), mode, startY, stepY);

    // Every scratch row has the same size, wide enough for the longer of the rows converted, plus
    // one spare pixel.
    const int rowPixels =
        std::max(convertSource ? source.GetWidth() : 0, convertDestination ? destination.GetWidth() : 0) + 1;
    // Bilinear sampling needs an upper and a lower source row, nearest only one; a source already
    // in the working layout needs none.
    const int sourceRows = convertSource ? (mode == 2 ? 2 : 1) : 0;
    std::vector<uint8_t> rows(size_t(rowPixels) * size_t(workBytes) * size_t(sourceRows + (convertDestination ? 1 : 0)),
                              0);
    // Pointers only into rows that exist (without conversions there are none).
    const size_t rowBytes = size_t(rowPixels) * size_t(workBytes);
    // cache[0] is the upper row and cache[1] the lower. The destination row comes after them in
    // the same buffer, and rows must not be resized while these pointers are in use.
    uint8_t* cache[2] = {rows.data(), sourceRows == 2 ? rows.data() + rowBytes : rows.data()};
    uint8_t* destinationRow = convertDestination ? rows.data() + rowBytes * size_t(sourceRows) : nullptr;
    // Source row numbers held in the cache; -1 matches no row, so the first pass always converts.
    int cachedUpper = -1, cachedLower = -1;

    int64_t y = startY;
    for (int row = 0; row < destination.GetHeight(); ++row, y += stepY)
    {
        int sy, sy1;
        RowArgs args = MakeRowArgs(source, convertDestination ? destinationRow : destination.GetRowPtr(row),
                                   destination.GetWidth(), startX, stepX, y, sy, sy1);
        if (convertSource)
        {
            if (sy != cachedUpper)
            {
                if (sy == cachedLower)
                {
                    // Moving down one source row makes the old lower row the new upper. Going from
                    // rows 0 and 1 to rows 1 and 2, the swap saves row 1 and only row 2 is
                    // converted below. The numbers must be swapped together with the pointers.
                    std::swap(cache[0], cache[1]);
                    std::swap(cachedUpper, cachedLower);
                }
                else
                {
                    sourceConverter.Convert(source.GetRowPtr(sy), cache[0], source.GetWidth());
                    cachedUpper = sy;
                }
            }
            // This must follow the upper-row step, since a swap leaves the outdated row in
            // cache[1].
            if (mode == 2 && sy1 != cachedLower)
            {
                // Happens on the last source row, where upper and lower are the same: copying the
                // finished row is enough.
                if (sy1 == cachedUpper)
                    memcpy(cache[1], cache[0], size_t(source.GetWidth()) * workBytes);
                else
                    sourceConverter.Convert(source.GetRowPtr(sy1), cache[1], source.GetWidth());
                cachedLower = sy1;
            }
            args.upper = cache[0];
            args.lower = mode == 2 ? cache[1] : cache[0];
        }
        if (mode == 1)
            NearestRow(args, workBytes);
        else if (working == kTexFormatGrey8)
            IntegerBilinearRow(args, GetPixelLayout(kTexFormatAlpha8), 8);
        else
            IntegerBilinearRow(args, GetPixelLayout(working), WeightBits(working));
        if (convertDestination)
            destinationConverter.Convert(destinationRow, destination.GetRowPtr(row), destination.GetWidth());
    }
}

bool BlitFloatBilinear(const ImageView& source, const ImageView& destination)
{
    // The kernel has a single layout for reading and writing, so a scaled blit between two
    // different float or half formats ends here with an error. The calls that go through a
    // temporary image have already made the formats equal.
    if (source.GetFormat() != destination.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return false;
    }
    const PixelLayout& layout = GetPixelLayout(source.GetFormat());
    int64_t startX, stepX, startY, stepY;
    Steps(source.GetWidth(), destination.GetWidth(), 2, startX, stepX);
    Steps(source.GetHeight(), destination.GetHeight(), 2, startY, stepY);
    int64_t y = startY;
    for (int row = 0; row < destination.GetHeight(); ++row, y += stepY)
    {
        int sy, sy1;
        const RowArgs args =
            MakeRowArgs(source, destination.GetRowPtr(row), destination.GetWidth(), startX, stepX, y, sy, sy1);
        FloatBilinearRow(args, layout, float(uint32_t(y) & 0xFFFF) / 65536.0f);
    }
    return true;
}

// At least one side is float or half here. Each scaled case ends in BlitFloatBilinear, which works
// on float data only, so an integer side is converted outside of it through a temporary image.
bool BlitFloatImageData(const ImageView& source, const ImageView& destination, bool scaled)
{
    const bool sourceFloat = IsFloatLayout(GetPixelLayout(source.GetFormat()));
    const bool destinationFloat = IsFloatLayout(GetPixelLayout(destination.GetFormat()));
    RowConverter converter(source.GetFormat(), destination.GetFormat());
    if (!scaled)
    {
        ConvertImageRows(converter, source, destination);
        return true;
    }
    if (sourceFloat && destinationFloat)
        return BlitFloatBilinear(source, destination);
    if (sourceFloat)
    {
        // Scale in the source layout, then convert.
        Image scaledImage(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        if (scaledImage.GetData() == nullptr || !BlitFloatBilinear(source, scaledImage))
            return false;
        ConvertImageRows(converter, scaledImage, destination);
        return true;
    }
    // Convert into the destination layout, then scale.
    Image converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
    // A temporary image without memory ends the blit before the destination is touched.
    if (converted.GetData() == nullptr)
        return false;
    ConvertImageRows(converter, source, converted);
    return BlitFloatBilinear(converted, destination);
}
} // namespace

// The index follows the order alpha, red, green, blue, which is also the byte order of the
// intermediate; loops over 0..3 depend on that. Any other index yields blue.
const PixelChannel& GetPixelChannel(const PixelLayout& layout, int channel)
{
    switch (channel)
    {
    case kPixelAlpha:
        return layout.alpha;
    case kPixelRed:
        return layout.red;
    case kPixelGreen:
        return layout.green;
    default:
        return layout.blue;
    }
}

bool BlitImageData(const ImageView& source, const ImageView& destination, int mode)
{
    // Fills the grey tables before any row work begins; the result is not needed here.
    Grey();
    if (source.GetData() == nullptr || destination.GetData() == nullptr || source.GetWidth() <= 0 ||
        source.GetHeight() <= 0 || destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return false;
    // Equal sizes are never scaled, so modes 1 and 2 then act like mode 0.
    const bool scaled =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == 1 || mode == 2);
    // Comes before the layout check on purpose of order: a byte copy needs only the pixel size, so
    // formats 21 and 22 can still be copied to themselves.
    if (source.GetFormat() == destination.GetFormat() && !scaled)
    {
        const int width = std::min(source.GetWidth(), destination.GetWidth());
        const int height = std::min(source.GetHeight(), destination.GetHeight());
        const size_t rowBytes = size_t(width) * size_t(GetImageBytesPerPixel(source.GetFormat()));
        for (int y = 0; y < height; ++y)
            memmove(destination.GetRowPtr(y), source.GetRowPtr(y), rowBytes);
        return true;
    }
    // Formats 21 and 22 have no layout record: read as RGBA32 they would overrun their rows.
    if (!HasLayoutRecord(source.GetFormat()) || !HasLayoutRecord(destination.GetFormat()))
        return false;
    if (IsFloatLayout(GetPixelLayout(source.GetFormat())) || IsFloatLayout(GetPixelLayout(destination.GetFormat())))
        return BlitFloatImageData(source, destination, scaled);
    if (!scaled)
    {
        RowConverter converter(source.GetFormat(), destination.GetFormat());
        ConvertImageRows(converter, source, destination);
        return true;
    }
    ScaledIntegerBlit(source, destination, mode);
    return true;
}

bool BlitImageDataAt(const ImageView& source, const ImageView& destination, int x, int y)
{
    // Clips the placed rectangle to the destination. With x = -3, a source 10 wide and a
    // destination 20 wide, right is 7 and w is 7; the destination window starts at 0 and the
    // source window at 0 - (-3) = 3. With x = 15, w is 5 and the source window starts at 0.
    const int right = std::min(source.GetWidth() + x, destination.GetWidth());
    const int bottom = std::min(source.GetHeight() + y, destination.GetHeight());
    const int w = std::max(right - std::max(x, 0), 0);
    const int h = std::max(bottom - std::max(y, 0), 0);
    if (w == 0 || h == 0)
        return false;
    const ImageView destinationWindow = destination.SubView(std::max(x, 0), std::max(y, 0), w, h);
    const ImageView sourceWindow = source.SubView(std::max(x, 0) - x, std::max(y, 0) - y, w, h);
    // Both windows have the same size, so mode 0 covers them entirely.
    return BlitImageData(sourceWindow, destinationWindow, 0);
}

void ClearImageData(const ImageView& view, const uint8_t colour[4], int flags)
{
    if (view.GetData() == nullptr || !HasLayoutRecord(view.GetFormat()))
        return;
    const PixelLayout& layout = GetPixelLayout(view.GetFormat());
    if (IsFloatLayout(layout))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    // Colour bytes in the order of the layout's channels.
    const uint8_t channels[4] = {colour[3], colour[0], colour[1], colour[2]};
    uint32_t packed = 0;
    for (int c = 0; c < 4; ++c)
    {
        const PixelChannel& ch = GetPixelChannel(layout, c);
        // Keeps the top bits of the colour byte, as PackIntegerPixel does: in a 5-bit field 200
        // becomes 25.
        if (ch.a != 0)
            packed |= (uint32_t(channels[c]) >> (8 - ch.a)) << ch.b;
    }
    uint32_t mask = 0;
    if ((flags & 1) != 0)
        mask |= GetPixelChannel(layout, kPixelRed).c | GetPixelChannel(layout, kPixelGreen).c |
                GetPixelChannel(layout, kPixelBlue).c;
    if ((flags & 2) != 0)
        mask |= GetPixelChannel(layout, kPixelAlpha).c;
    // The colour is cut to the selected channels once; the loop then keeps every pixel bit outside
    // the mask. With neither flag set the mask is 0 and the pixels keep their values.
    const uint32_t value = packed & mask;
    const int bytes = int(layout.bytesPerPixel);
    for (int y = 0; y < view.GetHeight(); ++y)
    {
        uint8_t* p = view.GetRowPtr(y);
        for (int x = 0; x < view.GetWidth(); ++x, p += bytes)
            WriteWord(p, bytes, value | (ReadWord(p, bytes) & ~mask));
    }
}

void FlipImageData(const ImageView& view)
{
    if (view.GetData() == nullptr)
        return;
    // Rows are swapped whole: the same bytes as swapping unit by unit.
    const size_t rowBytes = size_t(view.GetWidth()) * size_t(GetImageBytesPerPixel(view.GetFormat()));
    std::vector<uint8_t> temporary(rowBytes);
    // The two indices meet in the middle: 5 rows swap 0 with 4 and 1 with 3, and row 2 stays. With
    // one row or none the loop does not run.
    for (int top = 0, bottom = view.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        memcpy(temporary.data(), view.GetRowPtr(top), rowBytes);
        memcpy(view.GetRowPtr(top), view.GetRowPtr(bottom), rowBytes);
        memcpy(view.GetRowPtr(bottom), temporary.data(), rowBytes);
    }
}

// Makes a converter for each call, so its scratch row is not kept between calls; long runs are
// cheaper than many short ones. Formats 21 and 22 are not filtered out here and must not be
// passed.
void ConvertIntegerPixels(TextureFormat from, const void* source, TextureFormat to, void* destination, int count)
{
    RowConverter converter(from, to);
    converter.Convert(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), count);
}

// Channel index and output byte coincide, so argb[c] needs no reordering. Fields wider than 8 bits
// are not scaled down.
void UnpackIntegerPixel(const uint8_t* pixel, const PixelLayout& layout, uint8_t argb[4], uint8_t missingColour)
{
    const uint32_t word = ReadWord(pixel, int(layout.bytesPerPixel));
    for (int c = 0; c < 4; ++c)
    {
        const PixelChannel& ch = GetPixelChannel(layout, c);
        argb[c] = ch.a == 0 ? (c == kPixelAlpha ? 255 : missingColour) : uint8_t(Widen((word & ch.c) >> ch.b, ch.a));
    }
}

// Undoes UnpackIntegerPixel exactly for the channels present, because widening leaves the original
// field in the top bits: 25 widens to 206, and 206 >> 3 is 25 again. Bits that belong to no
// channel are written as 0, and a field may be at most 8 bits wide.
void PackIntegerPixel(const uint8_t argb[4], const PixelLayout& layout, uint8_t* pixel)
{
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c)
    {
        const PixelChannel& ch = GetPixelChannel(layout, c);
        if (ch.a != 0)
            word |= (uint32_t(argb[c]) >> (8 - ch.a)) << ch.b;
    }
    WriteWord(pixel, int(layout.bytesPerPixel), word);
}
