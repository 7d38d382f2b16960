#pragma once

#include <cstdint>

// Passes on tightly packed 8-bit RGBA images (alpha in the fourth byte) that
// prepare albedo-like textures: transparent texels filled from their opaque
// neighbours, optionally only within the same chart of a chart mask (one
// 32-bit value per texel), and 2x2 box downsampling.

// Copies the image, runs the dilation passes and then the downsamples, and
// writes the (width >> count) x (height >> count) result to output.
void DilateAndDownsampleImage(int width, int height, const uint8_t* pixels, int downsampleCount, int dilationPasses,
                              uint8_t* output, const uint32_t* chartMask);
// One dilation pass from source into target (stride in pixels).
void DilateImagePass(const uint8_t* source, uint8_t* target, int width, int height, int stride,
                     const uint32_t* chartMask);
// The mean of the opaque texels at the offsets (in texels, the centre's own
// included) around a transparent centre: colours weighted by alpha, alpha the
// plain mean of the contributing alphas. The chart form counts only texels
// whose mask value (centreMask[offset]) equals the centre's. False, out
// untouched, when no texel takes part.
bool AverageOpaqueNeighbours(const uint8_t* centre, uint8_t* out, const int* offsets, int count);
bool AverageOpaqueNeighboursInChart(const uint8_t* centre, uint8_t* out, const int* offsets, int count,
                                    const uint32_t* centreMask);
// Halves the image in place: each output pixel is the truncated mean of a 2x2 block.
void DownsampleImage2x2(uint8_t* buffer, int width, int height, int stride);
// (alpha, c0, c1, c2) -> (c0, c1, c2, alpha) for every pixel.
void SwapAlphaToLast(uint8_t* pixels, int width, int height);
