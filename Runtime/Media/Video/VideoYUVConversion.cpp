/*
 * Converts decoded YUV pictures to 8-bit colour in two separate ways. ConvertYUV420ToRGBA works
 * row by row in fixed point with 6 fraction bits, eight pixels at a time where SSE2 is available,
 * and ends each row with the scalar form; both forms must stay in step, or the last pixels of a
 * row would differ in colour. ConvertTheoraPicture instead adds up entries of precomputed tables
 * and writes the image bottom row first. It builds the tables itself on first use, and afterwards
 * they are only read.
 */
#include "Runtime/Media/Video/VideoYUVConversion.h"

#include <algorithm>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
inline uint8_t Clamp255(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// A separate alpha plane wins over the side-by-side layout, and without either the pixel is
// opaque. Side by side, the luma row must hold twice the width: at width 640, pixel 10 takes its
// alpha from byte 650.
inline uint8_t AlphaAt(const YUV420Planes& planes, const uint8_t* yRow, const uint8_t* alphaRow, int x, int width)
{
    if (alphaRow != nullptr)
        return alphaRow[x];
    if (planes.sideBySideAlpha)
        return yRow[x + width];
    return 255;
}

void ConvertRowScalar(const YUV420Planes& planes, const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow,
                      const uint8_t* alphaRow, int first, int width, uint8_t* out)
{
    for (int x = first; x < width; ++x)
    {
        uint8_t* pixel = out + x * 4;
        // Two neighbouring pixels share a chroma sample: pixels 4 and 5 both read sample 2.
        ConvertYUVPixel(yRow[x], uRow[x >> 1], vRow[x >> 1], pixel);
        pixel[3] = AlphaAt(planes, yRow, alphaRow, x, width);
    }
}

#if defined(__SSE2__)
// Eight pixels; the same arithmetic as the scalar form on 16-bit lanes.
// Saturation only touches values that clamp to 255 anyway.
void Convert8(const uint8_t* y, const uint8_t* u, const uint8_t* v, __m128i alpha, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i yw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero);
    // Chroma samples doubled: one per two pixels.
    const __m128i u4 =
        _mm_cvtsi32_si128(int(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24));
    const __m128i v4 =
        _mm_cvtsi32_si128(int(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24));
    const __m128i uw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(u4, u4), zero);
    const __m128i vw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(v4, v4), zero);
    // At most 239 * 74 = 17686, which fits a signed 16-bit lane.
    const __m128i ys = _mm_mullo_epi16(_mm_sub_epi16(yw, _mm_set1_epi16(16)), _mm_set1_epi16(74));
    const __m128i cb = _mm_sub_epi16(uw, _mm_set1_epi16(128));
    const __m128i cr = _mm_sub_epi16(vw, _mm_set1_epi16(128));
    // Red peaks at 17686 + 127 * 102 = 30640 and still fits.
    __m128i r = _mm_adds_epi16(ys, _mm_mullo_epi16(cr, _mm_set1_epi16(102)));
    __m128i g = _mm_subs_epi16(_mm_subs_epi16(ys, _mm_mullo_epi16(cr, _mm_set1_epi16(52))),
                               _mm_mullo_epi16(cb, _mm_set1_epi16(25)));
    // Blue is the one sum that can pass 32767: 17686 + 127 * 127 = 33815. It saturates to 32767,
    // which is 511 after the shift and packs to 255, just as the scalar 528 clamps to 255.
    __m128i b = _mm_adds_epi16(ys, _mm_mullo_epi16(cb, _mm_set1_epi16(127)));
    // The shift is arithmetic, so negative sums stay negative and the unsigned pack below turns
    // them into 0.
    r = _mm_srai_epi16(r, 6);
    g = _mm_srai_epi16(g, 6);
    b = _mm_srai_epi16(b, 6);
    const __m128i r8 = _mm_packus_epi16(r, zero);
    const __m128i g8 = _mm_packus_epi16(g, zero);
    const __m128i b8 = _mm_packus_epi16(b, zero);
    // Pairing bytes gives R,G and B,A; pairing those 16-bit units gives R,G,B,A. The low half
    // holds pixels 0 to 3, the high half pixels 4 to 7.
    const __m128i rg = _mm_unpacklo_epi8(r8, g8);
    const __m128i ba = _mm_unpacklo_epi8(b8, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rg, ba));
}
#endif

void ConvertRow(const YUV420Planes& planes, const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow,
                const uint8_t* alphaRow, int width, uint8_t* out)
{
    int x = 0;
#if defined(__SSE2__)
    if (width >= 8)
    {
        // x moves in steps of 8, so x >> 1 always starts on a whole chroma sample.
        for (; x + 8 <= width; x += 8)
        {
            const uint8_t* alphaBytes = alphaRow != nullptr      ? alphaRow + x
                                        : planes.sideBySideAlpha ? yRow + x + width
                                                                 : nullptr;
            const __m128i alpha = alphaBytes != nullptr ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alphaBytes))
                                                        : _mm_set1_epi8(char(0xFF));
            Convert8(yRow + x, uRow + (x >> 1), vRow + (x >> 1), alpha, out + x * 4);
        }
    }
#endif
    // Finishes from where the vector loop stopped: at width 20 it converts pixels 16 to 19, and at
    // width 6, or without SSE2, the entire row.
    ConvertRowScalar(planes, yRow, uRow, vRow, alphaRow, x, width, out);
}

struct MovieYUVTables
{
    int rOffset[256];
    int gOffsetCb[256];
    int gOffsetCr[256];
    int bOffset[256];
    int luma[256];
    uint8_t clamp[1024];
};

MovieYUVTables s_Tables;
std::once_flag s_TablesBuilt;

inline uint8_t TableClamp(int value)
{
    // Entry i stands for the value i - 384. The table sums run from -277 to 534, so they lie
    // inside the covered range -384 to 639; the clamp keeps the index valid for other values too.
    return s_Tables.clamp[std::clamp(value, -384, 639) + 384];
}
} // namespace

void ConvertYUVPixel(int y, int cb, int cr, uint8_t* rgb)
{
    // The offsets of 16 for luma and 128 for chroma are folded into the constants: 1184 = 16 * 74,
    // 13056 = 128 * 102, 9856 = 128 * (52 + 25), 16256 = 128 * 127. With y = 100 and neutral
    // chroma of 128, 7400 - 1184 = 6216, and the shift by 6 gives 97 in all three channels. The
    // vector form uses the same factors, so a change here has to be made there as well.
    const int ys = 74 * y - 1184;
    rgb[0] = Clamp255((ys + 102 * cr - 13056) >> 6);
    rgb[1] = Clamp255((ys - 52 * cr - 25 * cb + 9856) >> 6);
    rgb[2] = Clamp255((ys + 127 * cb - 16256) >> 6);
}

void ConvertYUV420ToRGBA(const YUV420Planes& planes, const RGBAOutput& output)
{
    // With any of these pointers missing the output is left untouched; a missing alpha plane is
    // allowed.
    if (output.pixels == nullptr || planes.y == nullptr || planes.u == nullptr || planes.v == nullptr)
        return;
    for (int row = 0; row < output.height; ++row)
    {
        const uint8_t* yRow = planes.y + row * planes.yStride;
        // Two rows share a chroma row: rows 6 and 7 both read row 3.
        const uint8_t* uRow = planes.u + (row >> 1) * planes.uStride;
        const uint8_t* vRow = planes.v + (row >> 1) * planes.vStride;
        const uint8_t* alphaRow = planes.alpha != nullptr ? planes.alpha + row * planes.alphaStride : nullptr;
        ConvertRow(planes, yRow, uRow, vRow, alphaRow, output.width, output.pixels + row * output.stride);
    }
}

void BuildMovieYUVTables()
{
    // A caller that arrives during the build waits for it to finish, so the tables can be read
    // afterwards without a lock.
    std::call_once(s_TablesBuilt,
                   []
                   {
                       for (int i = 0; i < 256; ++i)
                       {
                           // Factors are scaled by 256, and adding 128 before the shift rounds to
                           // the nearest value: for i = 255, 409 * 127 + 128 = 52071 gives 203.
                           s_Tables.rOffset[i] = (409 * (i - 128) + 128) >> 8;
                           s_Tables.gOffsetCb[i] = (100 * (i - 128) + 128) >> 8;
                           s_Tables.gOffsetCr[i] = (208 * (i - 128) + 128) >> 8;
                           s_Tables.bOffset[i] = (516 * (i - 128) + 128) >> 8;
                           s_Tables.luma[i] = (298 * (i - 16)) >> 8;
                       }
                       for (int i = 0; i < 1024; ++i)
                           s_Tables.clamp[i] = uint8_t(std::clamp(i - 384, 0, 255));
                   });
}

void ConvertTheoraPicture(uint8_t* argbImage, int imageWidth, int imageHeight, const TheoraPlane planes[3],
                          int pictureX, int pictureY, int pictureWidth, int pictureHeight)
{
    BuildMovieYUVTables();
    if (argbImage == nullptr || planes[0].data == nullptr || planes[1].data == nullptr || planes[2].data == nullptr)
        return;
    // Each direction is judged by itself, so chroma may be halved in width, in height, in both or
    // in neither. A smaller chroma plane is taken to be half the size.
    const int xShift = planes[1].width < planes[0].width ? 1 : 0;
    const int yShift = planes[1].height < planes[0].height ? 1 : 0;
    // Only what lies inside both the planes and the image.
    const int width = std::min({pictureWidth, imageWidth, planes[0].width - pictureX});
    const int height = std::min({pictureHeight, imageHeight, planes[0].height - pictureY});
    for (int row = 0; row < height; ++row)
    {
        const int py = pictureY + row;
        const uint8_t* yRow = planes[0].data + intptr_t(py) * planes[0].stride;
        const uint8_t* cbRow = planes[1].data + intptr_t(py >> yShift) * planes[1].stride;
        const uint8_t* crRow = planes[2].data + intptr_t(py >> yShift) * planes[2].stride;
        // Image rows are packed without padding. With an image height of 4, picture row 0 goes to
        // image row 3. The widening to intptr_t keeps large offsets from overflowing int.
        uint8_t* out = argbImage + intptr_t(imageHeight - 1 - row) * imageWidth * 4;
        for (int column = 0; column < width; ++column)
        {
            // Chroma is indexed by the position in the plane, not in the picture: with pictureX =
            // 1, column 1 is plane column 2 and reads chroma sample 1.
            const int px = pictureX + column;
            const int luma = s_Tables.luma[yRow[px]];
            const int cb = cbRow[px >> xShift];
            const int cr = crRow[px >> xShift];
            uint8_t* pixel = out + column * 4;
            pixel[1] = TableClamp(luma + s_Tables.rOffset[cr]);
            pixel[2] = TableClamp(luma - s_Tables.gOffsetCb[cb] - s_Tables.gOffsetCr[cr]);
            pixel[3] = TableClamp(luma + s_Tables.bOffset[cb]);
        }
    }
}
