/*
 * Scans and copies blocks of signed 16-bit height samples with SSE2. The public functions share no
 * state and address samples alike: a pointer to the first one and a stride, in samples, between
 * columns. For a patch's error, PatchMaximumError interpolates across a cell to get the coarse
 * values of one column, and ColumnError interpolates down that column and compares. The min/max
 * scan and the transposing copy take full vectors first and finish the leftovers one sample at a
 * time.
 */
#include "Runtime/Landscape/Terrain/HeightmapPatchKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
// Cells along one side of a patch, which therefore reads 16 * s + 1 samples a side: 65 for s = 4.
constexpr int kCells = 16;

// Four samples as floats.
__m128 LoadFour(const int16_t* samples)
{
    // Reads exactly eight bytes, at any alignment. Pairing a sample with itself puts it in the
    // upper half of a 32-bit lane, and the arithmetic shift brings it down with its sign: -2 is
    // 0xFFFE, then 0xFFFEFFFE, then 0xFFFFFFFE.
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16));
}

__m128 AbsoluteDifference(__m128 a, __m128 b)
{
    // -0.0f has just the sign bit set, so the and-not clears the sign of the difference.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(a, b));
}

float Largest(__m128 v)
{
    // Swapping neighbours, then halves, spreads the maximum: 1, 7, 3, 5 becomes 7, 7, 5, 5 and
    // then 7 in all four lanes.
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(v);
}

// One column of a patch against its predictions: coarse[k] is the column's
// prediction at coarse row k (k = 0 .. 16), the samples between two coarse
// rows lie on the line joining them.
float ColumnError(const int16_t* column, const float* coarse, int s, float invS)
{
    __m128 largest = _mm_setzero_ps();
    // A cell covers offsets 0 to s - 1, so the column's end at 16 * s belongs to none of them and
    // is compared here.
    float scalar = std::fabs(coarse[kCells] - float(column[kCells * s]));
    // The vector path steps by four samples, so from 4 upwards s must be a multiple of four, or
    // the last step would run past its cell.
    if (s >= 4)
    {
        const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
        for (int c = 0; c < kCells; ++c)
        {
            // Change per sample: from 100 to 108 with s = 4 the slope is 2, predicting 100, 102,
            // 104 and 106.
            const float slope = (coarse[c + 1] - coarse[c]) * invS;
            const __m128 vSlope = _mm_set1_ps(slope);
            const int16_t* cell = column + c * s;
            for (int b = 0; b < s; b += 4)
            {
                const __m128 at = _mm_add_ps(_mm_set1_ps(float(b)), steps);
                const __m128 predicted = _mm_add_ps(_mm_set1_ps(coarse[c]), _mm_mul_ps(vSlope, at));
                largest = _mm_max_ps(largest, AbsoluteDifference(predicted, LoadFour(cell + b)));
            }
        }
    }
    else
        for (int c = 0; c < kCells; ++c)
            for (int b = 0; b < s; ++b)
            {
                const float predicted = coarse[c] + (coarse[c + 1] - coarse[c]) * invS * float(b);
                scalar = std::max(scalar, std::fabs(predicted - float(column[c * s + b])));
            }
    return std::max(scalar, Largest(largest));
}
} // namespace

float PatchMaximumError(const int16_t* patch, size_t columnStride, int s)
{
    const float invS = 1.0f / float(s);
    float largest = 0.0f;
    float left[kCells + 1], right[kCells + 1], coarse[kCells + 1];
    for (int ci = 0; ci < kCells; ++ci)
    {
        const int16_t* leftColumn = patch + size_t(ci * s) * columnStride;
        // For the last cell this is column 16 * s of the patch, which must be readable.
        const int16_t* rightColumn = leftColumn + size_t(s) * columnStride;
        for (int k = 0; k <= kCells; ++k)
        {
            left[k] = float(leftColumn[k * s]);
            right[k] = float(rightColumn[k * s]);
        }
        // The last cell also predicts the patch's last column.
        const int columns = ci == kCells - 1 ? s + 1 : s;
        // Leaving the right edge to the next cell keeps shared columns from being scanned twice.
        for (int a = 0; a < columns; ++a)
        {
            const float fa = float(a) * invS;
            for (int k = 0; k <= kCells; ++k)
                coarse[k] = left[k] + (right[k] - left[k]) * fa;
            largest = std::max(largest, ColumnError(leftColumn + size_t(a) * columnStride, coarse, s, invS));
        }
    }
    return largest;
}

void BlockMinMax(const int16_t* first, size_t columnStride, int count, int& lowest, int& highest)
{
    // The seeds are the extremes of int16_t, so a real sample replaces or equals them. Below a
    // count of 8 the vectors keep them and the scalar results decide; a count of 0 returns the
    // inverted range 32767 to -32768.
    __m128i low = _mm_set1_epi16(32767), high = _mm_set1_epi16(-32768);
    int scalarLow = 32767, scalarHigh = -32768;
    for (int i = 0; i < count; ++i)
    {
        const int16_t* column = first + size_t(i) * columnStride;
        int j = 0;
        for (; j + 8 <= count; j += 8)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + j));
            low = _mm_min_epi16(low, v);
            high = _mm_max_epi16(high, v);
        }
        for (; j < count; ++j)
        {
            scalarLow = std::min<int>(scalarLow, column[j]);
            scalarHigh = std::max<int>(scalarHigh, column[j]);
        }
    }
    alignas(16) int16_t lows[8], highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    lowest = std::min<int>(scalarLow, *std::min_element(lows, lows + 8));
    highest = std::max<int>(scalarHigh, *std::max_element(highs, highs + 8));
}

namespace
{
// Eight columns of eight samples in, eight rows of eight samples out.
void Transpose8x8(__m128i v[8])
{
    __m128i t[8], u[8];
    for (int k = 0; k < 4; ++k)
    {
        // Interleaving 16, then 32, then 64 bits gathers one sample of each column per register.
        // After the second round u[0] holds rows 0 and 1 of columns 0 to 3 and u[4] the same rows
        // of columns 4 to 7, which the last round joins.
        t[2 * k] = _mm_unpacklo_epi16(v[2 * k], v[2 * k + 1]);
        t[2 * k + 1] = _mm_unpackhi_epi16(v[2 * k], v[2 * k + 1]);
    }
    for (int k = 0; k < 2; ++k)
    {
        u[4 * k] = _mm_unpacklo_epi32(t[4 * k], t[4 * k + 2]);
        u[4 * k + 1] = _mm_unpackhi_epi32(t[4 * k], t[4 * k + 2]);
        u[4 * k + 2] = _mm_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);
        u[4 * k + 3] = _mm_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);
    }
    for (int k = 0; k < 4; ++k)
    {
        v[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
        v[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
    }
}

// Eight signed samples as two times four floats times the scale.
void StoreScaled(__m128i samples, __m128 scale, float* out)
{
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16);
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
    _mm_storeu_ps(out + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
}
} // namespace

void ReadHeightsTransposed(const int16_t* first, size_t columnStride, int width, int height, float scale, float* out)
{
    // Tiles of 32 x 32 keep the columns read and the rows written in cache.
    constexpr int kTile = 32;
    const __m128 scales = _mm_set1_ps(scale);
    const size_t rowStride = size_t(width);
    for (int i0 = 0; i0 < width; i0 += kTile)
        for (int j0 = 0; j0 < height; j0 += kTile)
        {
            const int iEnd = std::min(i0 + kTile, width), jEnd = std::min(j0 + kTile, height);
            // End of the part that full squares cover: with a width of 45, the tile at 32 ends at
            // 45 and its squares at 40.
            const int iSquares = i0 + (iEnd - i0) / 8 * 8, jSquares = j0 + (jEnd - j0) / 8 * 8;
            for (int i = i0; i < iSquares; i += 8)
                for (int j = j0; j < jSquares; j += 8)
                {
                    __m128i v[8];
                    for (int k = 0; k < 8; ++k)
                        v[k] = _mm_loadu_si128(
                            reinterpret_cast<const __m128i*>(first + size_t(i + k) * columnStride + size_t(j)));
                    Transpose8x8(v);
                    for (int k = 0; k < 8; ++k)
                        StoreScaled(v[k], scales, out + size_t(j + k) * rowStride + size_t(i));
                }
            // The rows and columns short of a square, one sample at a time.
            for (int i = i0; i < iEnd; ++i)
            {
                const int16_t* column = first + size_t(i) * columnStride;
                // Columns already covered by squares need just the rows below them, the others the
                // tile's full height, so no sample is skipped or written twice.
                for (int j = i < iSquares ? jSquares : j0; j < jEnd; ++j)
                    out[size_t(j) * rowStride + size_t(i)] = float(column[j]) * scale;
            }
        }
}
