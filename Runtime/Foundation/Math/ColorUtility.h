#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"

class String;

// Colour of a correlated colour temperature in kelvin (clamped to 1000..40000); alpha is 1.
ColorRGBA CorrelatedColorTemperatureToRGB(float kelvin);

// Parses a colour name (ASCII case ignored) or "#" followed by 3, 4, 6 or 8
// hexadecimal digits. out is opaque white unless a colour was parsed.
bool DoTryParseHtmlColor(const String& text, ColorRGBA32& out);

// min(((pixel & mask) >> shift) × factor ÷ 510, 255) << shift.
uint32_t ScalePackedChannel(uint32_t pixel, int factor, uint32_t mask, int shift);
