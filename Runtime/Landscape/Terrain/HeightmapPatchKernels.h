#pragma once

#include <cstddef>
#include <cstdint>

// The per-patch scans of the heightmap's tables over samples stored with y
// fastest (column x starts at x * columnStride): SSE2 loops, so that a whole
// map's refresh after an edit costs a few passes over its samples.

// The largest |prediction - sample| of a patch of 16 x 16 cells of s steps
// whose first sample is at patch: the bilinear prediction of every sample
// from the corners of its cell (the last row and column from the cell
// before), in raw sample units.
float PatchMaximumError(const int16_t* patch, size_t columnStride, int s);

// The lowest and highest of the (count x count) samples from first.
void BlockMinMax(const int16_t* first, size_t columnStride, int count, int& lowest, int& highest);

// The block of width x height samples from first as normalised floats, rows
// of y one after another (out[j * width + i] = first[i * columnStride + j] *
// scale): the block turned in 8 x 8 squares held in registers.
void ReadHeightsTransposed(const int16_t* first, size_t columnStride, int width, int height, float scale, float* out);
