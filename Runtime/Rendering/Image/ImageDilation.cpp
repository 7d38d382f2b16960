/*
 * Spreads colour from opaque texels into transparent ones and shrinks images by averaging 2x2
 * blocks. DilateAndDownsampleImage works on two private buffers: a dilation pass reads one and
 * writes the other, then they swap, so the newest image is always in the first. Each pass reaches
 * one texel further, since texels filled by one pass feed the next. The downsamples come last and
 * run in place on that first buffer. SwapAlphaToLast stands apart and reorders the channels of
 * images stored with alpha first.
 */
#include "Runtime/Rendering/Image/ImageDilation.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// Offsets of the 3x3 neighbourhood that lie inside the image, for the nine
// regions (interior, edges, corners) of an image; the centre is included.
struct Neighbourhood
{
    int offsets[9];
    int count;
};

// The flags tell which borders the texel touches; a texel of a one-texel-wide image touches both
// left and right. An interior texel gets nine offsets, an edge six, a corner four: top left with
// stride 8 gives 0, 1, 8 and 9.
Neighbourhood MakeNeighbourhood(bool left, bool right, bool top, bool bottom, int stride)
{
    Neighbourhood n = {{}, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            if ((dx < 0 && left) || (dx > 0 && right) || (dy < 0 && top) || (dy > 0 && bottom))
                continue;
            n.offsets[n.count++] = dy * stride + dx;
        }
    return n;
}

} // namespace

namespace
{
// The alpha-weighted mean of the opaque texels at the offsets (in texels) from
// the centre; with a mask only those of the centre's chart. False when none takes part.
bool AverageNeighbours(const uint8_t* centre, uint8_t* out, const int* offsets, int count, const uint32_t* centreMask)
{
    float sum[3] = {0.0f, 0.0f, 0.0f}, weights = 0.0f;
    int contributing = 0;
    for (int k = 0; k < count; ++k)
    {
        // Mask and offsets both count texels, while the colour pointer below needs four bytes per
        // texel.
        if (centreMask != nullptr && centreMask[offsets[k]] != *centreMask)
            continue;
        const uint8_t* p = centre + intptr_t(offsets[k]) * 4;
        // This also drops the centre itself, which is among the offsets but transparent when
        // DilateImagePass calls.
        if (p[3] == 0)
            continue;
        const float w = float(p[3]) / 255.0f;
        for (int c = 0; c < 3; ++c)
            sum[c] += w * (float(p[c]) / 255.0f);
        weights += w;
        ++contributing;
    }
    // Past this test weights is above zero, as each contributing texel has an alpha of at least 1,
    // so the divisions are defined.
    if (contributing == 0)
        return false;
    // Results are truncated. Reds 255 and 0 with alphas 255 and 102 weigh 1 and 0.4, giving red
    // 255 / 1.4 = 182 and alpha 0.7 * 255 = 178.
    for (int c = 0; c < 3; ++c)
        out[c] = uint8_t(sum[c] / weights * 255.0f);
    out[3] = uint8_t(weights / float(contributing) * 255.0f);
    return true;
}
} // namespace

bool AverageOpaqueNeighbours(const uint8_t* centre, uint8_t* out, const int* offsets, int count)
{
    return AverageNeighbours(centre, out, offsets, count, nullptr);
}

bool AverageOpaqueNeighboursInChart(const uint8_t* centre, uint8_t* out, const int* offsets, int count,
                                    const uint32_t* centreMask)
{
    return AverageNeighbours(centre, out, offsets, count, centreMask);
}

// Source and target must be different buffers, or texels filled early in the pass would feed their
// neighbours in the same pass.
void DilateImagePass(const uint8_t* source, uint8_t* target, int width, int height, int stride,
                     const uint32_t* chartMask)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int index = y * stride + x;
            const uint8_t* p = source + size_t(index) * 4;
            uint8_t* out = target + size_t(index) * 4;
            if (p[3] != 0)
            {
                memcpy(out, p, 4);
                continue;
            }
            const Neighbourhood n = MakeNeighbourhood(x == 0, x == width - 1, y == 0, y == height - 1, stride);
            uint8_t mean[4];
            const bool filled = chartMask != nullptr
                                    ? AverageOpaqueNeighboursInChart(p, mean, n.offsets, n.count, chartMask + index)
                                    : AverageOpaqueNeighbours(p, mean, n.offsets, n.count);
            // A texel without a usable neighbour is not written, so the target must already hold
            // defined values.
            if (filled)
                memcpy(out, mean, 4);
        }
    }
}

// Working in place is possible because a result never lands beyond the block it is made from. The
// output rows are packed at stride / 2, which the next call must take as its stride. An odd last
// row or column is dropped: width 5 gives 2.
void DownsampleImage2x2(uint8_t* buffer, int width, int height, int stride)
{
    const int halfWidth = width / 2, halfHeight = height / 2, halfStride = stride / 2;
    for (int y = 0; y < halfHeight; ++y)
        for (int x = 0; x < halfWidth; ++x)
        {
            const uint8_t* a = buffer + (size_t(2 * y) * stride + 2 * x) * 4;
            const uint8_t* b = a + size_t(stride) * 4;
            uint8_t* out = buffer + (size_t(y) * halfStride + x) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((unsigned(a[c]) + a[c + 4] + b[c] + b[c + 4]) >> 2);
        }
}

void SwapAlphaToLast(uint8_t* pixels, int width, int height)
{
    // A negative size counts as zero, so it cannot turn into a huge unsigned count.
    for (size_t i = 0, n = size_t(std::max(width, 0)) * size_t(std::max(height, 0)); i < n; ++i, pixels += 4)
    {
        const uint8_t alpha = pixels[0];
        // The three bytes move within the same pixel and overlap, hence memmove, and alpha has to
        // be saved first.
        memmove(pixels, pixels + 1, 3);
        pixels[3] = alpha;
    }
}

void DilateAndDownsampleImage(int width, int height, const uint8_t* pixels, int downsampleCount, int dilationPasses,
                              uint8_t* output, const uint32_t* chartMask)
{
    if (width <= 0 || height <= 0 || pixels == nullptr || output == nullptr)
        return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    constexpr size_t kStackBytes = 2000;
    alignas(16) uint8_t stack[2][kStackBytes];
    uint8_t* buffers[2] = {stack[0], stack[1]};
    // Up to 500 texels fit on the stack: 22x22 needs 1936 bytes, while 23x23 needs 2116 and goes
    // to the heap.
    const bool onHeap = bytes > kStackBytes;
    if (onHeap)
    {
        buffers[0] = static_cast<uint8_t*>(LabelAlloc(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        buffers[1] = static_cast<uint8_t*>(LabelAlloc(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    // If either allocation fails, output is left unwritten, and the buffer that was obtained is
    // still freed below.
    if (buffers[0] != nullptr && buffers[1] != nullptr)
    {
        memcpy(buffers[0], pixels, bytes);
        // The first pass skips texels it cannot fill, and these must read as transparent in the
        // next one.
        memset(buffers[1], 0, bytes);
        for (int pass = 0; pass < dilationPasses; ++pass)
        {
            DilateImagePass(buffers[0], buffers[1], width, height, width, chartMask);
            std::swap(buffers[0], buffers[1]);
        }
        int w = width, h = height;
        for (int step = 0; step < downsampleCount; ++step)
        {
            // The current width doubles as stride because each result is tightly packed. A side of
            // 1 halves to 0, after which nothing is written to output.
            DownsampleImage2x2(buffers[0], w, h, w);
            w /= 2;
            h /= 2;
        }
        memcpy(output, buffers[0], size_t(w) * size_t(h) * 4);
    }
    if (onHeap)
    {
        if (buffers[0] != nullptr)
            LabelFree(buffers[0], kMemTempAlloc);
        if (buffers[1] != nullptr)
            LabelFree(buffers[1], kMemTempAlloc);
    }
}
