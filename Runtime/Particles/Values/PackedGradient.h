#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"

class Gradient;

// Byte-colour arithmetic of the colour modules.
// a + floor(((b − a) × f + 128) / 256) per channel, f in 0..255.
ColorRGBA32 LerpColor32(const ColorRGBA32& a, const ColorRGBA32& b, int f);
// c × g / 255 rounded to nearest per channel: white keeps, 0 clears.
ColorRGBA32 MultiplyColor32(const ColorRGBA32& c, const ColorRGBA32& g);
// A float colour as bytes: clamped to [0, 1], × 255 + 0.5, truncated.
ColorRGBA32 ToColor32(const ColorRGBA& color);

// A gradient prepared for byte evaluation: its colour and alpha key times
// merged, sorted and without duplicates, 1 as the last time, and the
// gradient's byte colour at each time.
class PackedGradient
{
public:
    explicit PackedGradient(const Gradient& gradient);
    void Evaluate4(const float times[4], ColorRGBA32 out[4]) const;

private:
    static constexpr int kMaxEntries = 17;
    float m_Times[kMaxEntries];
    float m_InverseSpans[kMaxEntries];
    ColorRGBA32 m_Colors[kMaxEntries];
    int m_Count = 0;
    bool m_Fixed = false;
};
