#pragma once

#include <cstdint>

// Three non-negative floats as one shared-exponent value: red in bits 0-8,
// green 9-17, blue 18-26 and the exponent (bias 15) in bits 27-31.
uint32_t EncodeRGB9E5(float r, float g, float b);
