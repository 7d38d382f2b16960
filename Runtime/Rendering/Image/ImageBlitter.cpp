#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Rendering/Image/Image.h"

namespace
{
// One integer pixel layout: channel bit fields of a little-endian word, in the
// order alpha, red, green, blue, and the weight bits of its bilinear kernel.
struct IntegerLayout
{
    TextureFormat format;
    int bytes;
    int bits[4];
    int shifts[4];
    int weightBits;
};

const IntegerLayout kLayouts[] = {
    {kTexFormatAlpha8, 1, {8, 0, 0, 0}, {0, 0, 0, 0}, 8},   {kTexFormatARGB4444, 2, {4, 4, 4, 4}, {12, 8, 4, 0}, 4},
    {kTexFormatRGB24, 3, {0, 8, 8, 8}, {0, 0, 8, 16}, 8},   {kTexFormatRGBA32, 4, {8, 8, 8, 8}, {24, 0, 8, 16}, 8},
    {kTexFormatARGB32, 4, {8, 8, 8, 8}, {0, 8, 16, 24}, 8}, {kTexFormatRGB565, 2, {0, 5, 6, 5}, {0, 11, 5, 0}, 5},
    {kTexFormatBGR24, 3, {0, 8, 8, 8}, {0, 16, 8, 0}, 8},   {kTexFormatRGBA4444, 2, {4, 4, 4, 4}, {0, 12, 8, 4}, 4},
    {kTexFormatBGRA32, 4, {8, 8, 8, 8}, {24, 16, 8, 0}, 8}, {kTexFormatABGR32, 4, {8, 8, 8, 8}, {0, 24, 16, 8}, 8},
};

const IntegerLayout* FindLayout(TextureFormat format)
{
    for (const IntegerLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t word = 0;
    for (int i = 0; i < bytes; ++i)
        word |= uint32_t(p[i]) << (8 * i);
    return word;
}

void WriteWord(uint8_t* p, int bytes, uint32_t word)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

uint32_t Field(uint32_t word, const IntegerLayout& layout, int channel)
{
    return (word >> layout.shifts[channel]) & ((1u << layout.bits[channel]) - 1u);
}

// To 8-bit alpha, red, green and blue: narrower fields replicate their bits;
// a missing alpha is opaque and missing colours are black.
void Unpack(uint32_t word, const IntegerLayout& layout, uint32_t out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        const int bits = layout.bits[c];
        if (bits == 0)
        {
            out[c] = c == 0 ? 255u : 0u;
            continue;
        }
        const uint32_t v = Field(word, layout, c);
        out[c] = bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8));
    }
}

// From 8-bit channels: narrower fields keep the top bits.
uint32_t Pack(const uint32_t channels[4], const IntegerLayout& layout)
{
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c)
        if (layout.bits[c] != 0)
            word |= (channels[c] >> (8 - layout.bits[c])) << layout.shifts[c];
    return word;
}

uint32_t Convert(uint32_t word, const IntegerLayout& from, const IntegerLayout& to)
{
    if (&from == &to)
        return word;
    uint32_t channels[4];
    Unpack(word, from, channels);
    return Pack(channels, to);
}

// One row of the source in the working layout.
void ConvertRow(const uint8_t* source, const IntegerLayout& from, uint32_t* out, int count, const IntegerLayout& to)
{
    for (int i = 0; i < count; ++i)
        out[i] = Convert(ReadWord(source + intptr_t(i) * from.bytes, from.bytes), from, to);
}

const IntegerLayout& ChooseWorkingLayout(const IntegerLayout& destination, const IntegerLayout& source, int mode,
                                         int sourceWidth, int destinationWidth)
{
    if (&destination == &source)
        return source;
    if (mode == 1)
        return sourceWidth > destinationWidth ? source : destination;
    static const TextureFormat kPriority[] = {
        kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32,   kTexFormatRGBA32,   kTexFormatRGB24,
        kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8};
    for (TextureFormat format : kPriority)
    {
        if (format == source.format)
            return source;
        if (format == destination.format)
            return destination;
    }
    return *FindLayout(kTexFormatARGB32);
}

// 16.16 fixed-point start and step of one axis.
void Steps(int source, int destination, int mode, int32_t& start, int32_t& step)
{
    if (mode == 1)
    {
        step = int32_t((int64_t(source) << 16) / destination);
        start = step >> 1;
    }
    else if (destination < source)
    {
        step = int32_t((int64_t(source) << 16) / destination);
        start = step / 2 - 0x8000;
    }
    else
    {
        start = 0;
        step = int32_t(((int64_t(source) << 16) - 0x10000) / std::max(destination - 1, 1));
    }
}

uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f, int weightBits)
{
    return (a * ((1u << weightBits) - f) + b * f) >> weightBits;
}

// Bilinear kernel on the channel fields of the working layout.
uint32_t Bilinear(const uint32_t* upper, const uint32_t* lower, int p, int width, uint32_t fx, uint32_t fy,
                  const IntegerLayout& layout)
{
    const int q = p + 1 < width ? p + 1 : p;
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (layout.bits[c] == 0)
            continue;
        const uint32_t top = Lerp(Field(upper[p], layout, c), Field(upper[q], layout, c), fx, layout.weightBits);
        const uint32_t bottom = Lerp(Field(lower[p], layout, c), Field(lower[q], layout, c), fx, layout.weightBits);
        word |= Lerp(top, bottom, fy, layout.weightBits) << layout.shifts[c];
    }
    return word;
}

void ScaledBlit(const ImageView& source, const IntegerLayout& from, const ImageView& destination,
                const IntegerLayout& to, int mode)
{
    const IntegerLayout& work = ChooseWorkingLayout(to, from, mode, source.GetWidth(), destination.GetWidth());
    int32_t startX, stepX, startY, stepY;
    Steps(source.GetWidth(), destination.GetWidth(), mode, startX, stepX);
    Steps(source.GetHeight(), destination.GetHeight(), mode, startY, stepY);
    const int sourceWidth = source.GetWidth();
    std::vector<uint32_t> upper(static_cast<size_t>(sourceWidth)), lower(static_cast<size_t>(sourceWidth));
    int cachedUpper = -1, cachedLower = -1;
    int32_t y = startY;
    for (int row = 0; row < destination.GetHeight(); ++row, y += stepY)
    {
        const int sy = std::max(y >> 16, 0);
        const int sy1 = sy + 1 < source.GetHeight() ? sy + 1 : sy;
        // Keep the last two converted rows.
        if (sy == cachedLower && sy != cachedUpper)
        {
            std::swap(upper, lower);
            std::swap(cachedUpper, cachedLower);
        }
        if (sy != cachedUpper)
        {
            ConvertRow(source.GetRowPtr(sy), from, upper.data(), sourceWidth, work);
            cachedUpper = sy;
        }
        if (mode == 2 && sy1 != cachedLower)
        {
            ConvertRow(source.GetRowPtr(sy1), from, lower.data(), sourceWidth, work);
            cachedLower = sy1;
        }
        uint8_t* out = destination.GetRowPtr(row);
        const uint32_t fy = uint32_t(y & 0xFFFF) >> (16 - work.weightBits);
        for (int i = 0; i < destination.GetWidth(); ++i)
        {
            const int32_t x = startX + i * stepX;
            const int p = std::min(std::max(x >> 16, 0), sourceWidth - 1);
            uint32_t word;
            if (mode == 1)
                word = upper[size_t(p)];
            else
                word = Bilinear(upper.data(), lower.data(), p, sourceWidth,
                                uint32_t(x & 0xFFFF) >> (16 - work.weightBits), fy, work);
            WriteWord(out + intptr_t(i) * to.bytes, to.bytes, Convert(word, work, to));
        }
    }
}
} // namespace

void BlitImageData(const ImageView& source, const ImageView& destination, int mode)
{
    if (source.GetData() == nullptr || destination.GetData() == nullptr)
        return;
    const IntegerLayout* from = FindLayout(source.GetFormat());
    const IntegerLayout* to = FindLayout(destination.GetFormat());
    const bool scaled =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == 1 || mode == 2);
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    if (source.GetFormat() == destination.GetFormat() && !scaled)
    {
        const size_t rowBytes =
            size_t(width) * size_t(from != nullptr ? from->bytes : GetBytesFromTextureFormat(source.GetFormat()));
        for (int y = 0; y < height; ++y)
            memmove(destination.GetRowPtr(y), source.GetRowPtr(y), rowBytes);
        return;
    }
    if (from == nullptr || to == nullptr)
        return; // half and float layouts: not served yet
    if (!scaled)
    {
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* in = source.GetRowPtr(y);
            uint8_t* out = destination.GetRowPtr(y);
            for (int x = 0; x < width; ++x)
                WriteWord(out + intptr_t(x) * to->bytes, to->bytes,
                          Convert(ReadWord(in + intptr_t(x) * from->bytes, from->bytes), *from, *to));
        }
        return;
    }
    ScaledBlit(source, *from, destination, *to, mode);
}
