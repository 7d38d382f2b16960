/*
 * Evaluates gradients and particle colours as bytes, four lanes per call. A PackedGradient samples
 * its gradient once at each key time, and its Evaluate4 then just searches that table and mixes
 * two byte colours. The byte evaluation of MinMaxGradient does not use the table: it samples the
 * gradients in float, converts the samples with ToColor32 and blends the bytes by each lane's
 * random.
 */
#include "Runtime/Particles/Values/PackedGradient.h"

#include <algorithm>

#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"

namespace
{
// The clamp comes before the cast because converting a float outside the byte range is undefined.
// An input of 0.5 gives 128.
uint8_t ToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

void EvaluateGradient4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    ColorRGBA colors[4];
    if (gradient.GetMode() == Gradient::kModeFixed)
        Gradient::Evaluate4Fixed(gradient, times, colors);
    else
        Gradient::Evaluate4Blend(gradient, times, colors);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = ToColor32(colors[lane]);
}

// Truncates, so over [0, 1] only a random of exactly 1 gives 255, and 0.5 gives 127.
int BlendFactor(float random)
{
    return int(random * 255.0f);
}
} // namespace

ColorRGBA32 ToColor32(const ColorRGBA& color)
{
    return ColorRGBA32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
}

ColorRGBA32 LerpColor32(const ColorRGBA32& a, const ColorRGBA32& b, int f)
{
    const auto channel = [f](uint8_t x, uint8_t y)
    {
        // The 128 rounds to nearest and the shift rounds down, for negative differences too: 200
        // to 100 at f 128 gives -12672 >> 8 = -50, so 150. The divisor is 256 while f ends at 255,
        // so 0 to 255 at f 255 gives 254.
        const int d = (int(y) - int(x)) * f + 128;
        return uint8_t((int(x) + (d >> 8)) & 255);
    };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

ColorRGBA32 MultiplyColor32(const ColorRGBA32& c, const ColorRGBA32& g)
{
    const auto channel = [](uint8_t x, uint8_t y)
    {
        // Divides by 255 without a division: for 255 and 200, p is 51128, and (51128 + 199) >> 8
        // is 200.
        const uint32_t p = uint32_t(x) * uint32_t(y) + 128u;
        return uint8_t((p + (p >> 8)) >> 8);
    };
    return ColorRGBA32(channel(c.r, g.r), channel(c.g, g.g), channel(c.b, g.b), channel(c.a, g.a));
}

PackedGradient::PackedGradient(const Gradient& gradient) : m_Fixed(gradient.GetMode() == Gradient::kModeFixed)
{
    float times[2 * Gradient::kMaxKeys];
    int n = 0;
    // Key times are 16-bit fractions, and 65535 becomes exactly 1, which the test for a final 1
    // below relies on.
    for (int i = 0; i < gradient.GetNumColorKeys(); ++i)
        times[n++] = gradient.GetColorTime(i) / 65535.0f;
    for (int i = 0; i < gradient.GetNumAlphaKeys(); ++i)
        times[n++] = gradient.GetAlphaTime(i) / 65535.0f;
    // Sorting must come first, since unique removes only neighbouring duplicates. A repeated time
    // would make a span of 0 and a division by zero in the inverse spans.
    std::sort(times, times + n);
    n = int(std::unique(times, times + n) - times);
    // The table always ends at 1 and never repeats a time (no empty span).
    if (n == 0 || times[n - 1] < 1.0f)
        times[n++] = 1.0f;
    m_Count = n;
    for (int i = 0; i < n; i += 4)
    {
        float lanes[4];
        ColorRGBA32 colors[4];
        // Lanes past the end repeat the last time, so all four are set; the loop below does not
        // store them.
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = times[std::min(i + lane, n - 1)];
        EvaluateGradient4(gradient, lanes, colors);
        for (int lane = 0; lane < 4 && i + lane < n; ++lane)
            m_Colors[i + lane] = colors[lane];
    }
    for (int i = 0; i < n; ++i)
    {
        m_Times[i] = times[i];
        m_InverseSpans[i] = i > 0 ? 1.0f / (times[i] - times[i - 1]) : 0.0f;
    }
}

void PackedGradient::Evaluate4(const float times[4], ColorRGBA32 out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const float t = times[lane];
        // Finds the first entry later than t, or the last one, starting at 1 so that entry i - 1
        // exists.
        int i = 1;
        while (i < m_Count - 1 && !(m_Times[i] > t))
            ++i;
        if (m_Count == 1)
        {
            out[lane] = m_Colors[0];
            continue;
        }
        // Fixed mode takes the colour of the first entry later than t, which can be entry 0, so it
        // needs its own search. A time equal to an entry moves on to the next.
        if (m_Fixed)
        {
            int k = 0;
            while (k < m_Count - 1 && !(m_Times[k] > t))
                ++k;
            out[lane] = m_Colors[k];
            continue;
        }
        // With entries at 0, 0.5 and 1, t = 0.75 gives 0.25 * 2 * 255 = 127.5, so f is 127. A time
        // before the first entry clamps to 0 and keeps that entry's colour.
        const float f = std::clamp(t - m_Times[i - 1], 0.0f, 1.0f) * m_InverseSpans[i] * 255.0f;
        out[lane] = LerpColor32(m_Colors[i - 1], m_Colors[i], std::min(int(f), 255));
    }
}

void MinMaxGradient::EvaluateColor32x4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    switch (minMaxState)
    {
    case kGradientModeColor:
        std::fill(out, out + 4, ToColor32(maxColor));
        return;
    case kGradientModeGradient:
        EvaluateGradient4(maxGradient, times, out);
        return;
    case kGradientModeTwoColors:
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = LerpColor32(ToColor32(minColor), ToColor32(maxColor), BlendFactor(randoms[lane]));
        return;
    case kGradientModeTwoGradients:
    {
        ColorRGBA32 lo[4];
        EvaluateGradient4(minGradient, times, lo);
        EvaluateGradient4(maxGradient, times, out);
        // The max colours already sit in out and are blended in place, each lane being read before
        // it is overwritten.
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = LerpColor32(lo[lane], out[lane], BlendFactor(randoms[lane]));
        return;
    }
    default:
        EvaluateGradient4(maxGradient, randoms, out);
        return;
    }
}

ColorRGBA32 MinMaxGradient::EvaluateColor32(float time, float random) const
{
    const float times[4] = {time, time, time, time}, randoms[4] = {random, random, random, random};
    ColorRGBA32 out[4];
    EvaluateColor32x4(times, randoms, out);
    return out[0];
}
