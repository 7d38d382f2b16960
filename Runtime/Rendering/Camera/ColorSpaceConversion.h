#pragma once

// A gamma-space colour channel in linear space: the sRGB curve below 1, and
// the power 2.2 above it (negative values stay negative).
float GammaToLinearSpace(float value);
// The inverse: a linear channel in gamma space.
float LinearToGammaSpace(float value);
