#pragma once

#include <cmath>
#include <cstdint>

// A flat colour of a test picture.
struct MediaTestColor
{
    uint8_t r = 0, g = 0, b = 0;
};

// The colour as studio-range BT.601 Y, Cb and Cr, the way the players convert back.
inline void StudioRangeYCbCr(const MediaTestColor& c, int out[3])
{
    out[0] = int(std::lround(16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b));
    out[1] = int(std::lround(128 - 0.148 * c.r - 0.291 * c.g + 0.439 * c.b));
    out[2] = int(std::lround(128 + 0.439 * c.r - 0.368 * c.g - 0.071 * c.b));
}
