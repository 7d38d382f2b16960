/*
 * Stores a gradient as two separately timed key lists, colour and alpha, evaluates it at four
 * times per call, and bakes it into a table of 8-bit samples. The setters convert times to 16-bit
 * words, sort them and ensure at least two keys; evaluation relies on that order. Both lists share
 * m_Keys: slot i holds the RGB of colour key i and the alpha of alpha key i, which may lie at
 * different times. OptimizedGradient::Build merges the times of both lists and evaluates the
 * gradient there.
 */
#include "Runtime/Foundation/Math/Gradient.h"

#include <algorithm>
#include <utility>

#include "Runtime/Foundation/Math/FloatConversion.h"

namespace
{
// Caps the stored count so that a value above kMaxKeys cannot make a loop index past the key
// arrays.
int UsedKeys(uint8_t count)
{
    return std::min<int>(count, Gradient::kMaxKeys);
}

// Adjacent-exchange sort that steps back after each swap (stable for equal keys).
template <class Less, class Swap> void ExchangeSort(int count, Less less, Swap swap)
{
    int i = 1;
    while (i < count)
    {
        // i never drops below 1, so i - 1 is valid. For 3, 1, 2 the swaps give 1, 3, 2 and then 1,
        // 2, 3.
        if (less(i, i - 1))
        {
            swap(i, i - 1);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }
}

// Index of the right key of the pair around the scaled time: the first key not earlier, at least 1.
int RightKeyIndex(const uint16_t* times, int count, float scaled)
{
    for (int j = 1; j < count; ++j)
        if (times[j] >= scaled)
            return j;
    return count - 1;
}

float BlendFraction(const uint16_t* times, int right, float scaled)
{
    const float left = times[right - 1];
    // The minimum divisor prevents 0 ÷ 0 when the first two keys share a time. Coinciding keys
    // further on make a hard step: with times 0, 500, 500, 1000, a scaled time of 500 gives key 1,
    // and 750 lies halfway between keys 2 and 3.
    const float fraction = (scaled - left) / std::max(float(times[right]) - left, 0.00001f);
    return std::min(fraction, 1.0f);
}

float ClampedScaledTime(const uint16_t* times, int count, float t)
{
    return std::clamp(t * 65535.0f, float(times[0]), float(times[count - 1]));
}

uint8_t ToByte(float c)
{
    // 0.5 gives 127.5 + 0.5 = 128. NaN passes through Clamp01, truncates to INT_MIN and ends as 0,
    // its low byte.
    return static_cast<uint8_t>(TruncateToInt(Clamp01(c) * 255.0f + 0.5f));
}
} // namespace

uint16_t NormalizedToWord(float t)
{
    const float clamped = Clamp01(t);
    if (!(clamped >= 0.0f))
        return 0;
    return static_cast<uint16_t>(TruncateToInt(clamped * 65535.0f + 0.5f));
}

Gradient::Gradient() : m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(kModeBlend)
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        m_ColorTimes[i] = i == 1 ? 65535 : 0;
        m_AlphaTimes[i] = i == 1 ? 65535 : 0;
    }
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    // A null array counts as no keys. The cut to kMaxKeys comes before sorting, so surplus keys
    // are dropped by their position in the input, not by time.
    count = keys ? std::clamp(count, 0, kMaxKeys) : 0;
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(count);
    ExchangeSort(
        count, [this](int a, int b) { return m_ColorTimes[a] < m_ColorTimes[b]; },
        [this](int a, int b)
        {
            std::swap(m_ColorTimes[a], m_ColorTimes[b]);
            // Only RGB moves with the colour time; swapping whole m_Keys entries would also
            // reorder the alpha keys. Keys that round to the same word keep their input order.
            std::swap(m_Keys[a].r, m_Keys[b].r);
            std::swap(m_Keys[a].g, m_Keys[b].g);
            std::swap(m_Keys[a].b, m_Keys[b].b);
        });
    EnsureTwoColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    count = keys ? std::clamp(count, 0, kMaxKeys) : 0;
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(count);
    ExchangeSort(
        count, [this](int a, int b) { return m_AlphaTimes[a] < m_AlphaTimes[b]; },
        [this](int a, int b)
        {
            std::swap(m_AlphaTimes[a], m_AlphaTimes[b]);
            std::swap(m_Keys[a].a, m_Keys[b].a);
        });
    EnsureTwoAlphaKeys();
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                       int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys > 1)
        return;
    // A lone key loses its own time and spreads over the whole range. When no key was given, slot
    // 0 still has its previous RGB, which is used instead.
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_NumColorKeys = 2;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys > 1)
        return;
    m_Keys[1].a = m_Keys[0].a;
    m_NumAlphaKeys = 2;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

namespace
{
// The first key whose time is not less than the scaled time (the last when none).
int FixedKeyIndex(const uint16_t* times, int count, float scaled)
{
    // With keys at 0, 30000 and 65535, a scaled time of 10000 gives key 1: a key's value covers
    // the stretch that ends at its time.
    for (int k = 0; k < count; ++k)
        if (times[k] >= scaled)
            return k;
    return count - 1;
}

// The two keys a time falls between and its fraction from the left one; in
// fixed mode both are the key stepped to.
struct KeyBlend
{
    int left;
    int right;
    float fraction;
};

KeyBlend LocateKeys(const uint16_t* times, int count, float t, bool fixed)
{
    const float scaled = ClampedScaledTime(times, count, t);
    if (fixed)
    {
        const int k = FixedKeyIndex(times, count, scaled);
        return KeyBlend{k, k, 0.0f};
    }
    const int right = RightKeyIndex(times, count, scaled);
    return KeyBlend{right - 1, right, BlendFraction(times, right, scaled)};
}

float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

void Evaluate4(const Gradient& g, const float times[4], ColorRGBA out[4], bool fixed)
{
    const int colorCount = UsedKeys(g.m_NumColorKeys);
    const int alphaCount = UsedKeys(g.m_NumAlphaKeys);
    for (int i = 0; i < 4; ++i)
    {
        ColorRGBA result(1.0f, 1.0f, 1.0f, 1.0f);
        if (colorCount >= 2)
        {
            const KeyBlend k = LocateKeys(g.m_ColorTimes, colorCount, times[i], fixed);
            const ColorRGBA& a = g.m_Keys[k.left];
            const ColorRGBA& b = g.m_Keys[k.right];
            result.r = Lerp(a.r, b.r, k.fraction);
            result.g = Lerp(a.g, b.g, k.fraction);
            result.b = Lerp(a.b, b.b, k.fraction);
        }
        if (alphaCount >= 2)
        {
            const KeyBlend k = LocateKeys(g.m_AlphaTimes, alphaCount, times[i], fixed);
            result.a = Lerp(g.m_Keys[k.left].a, g.m_Keys[k.right].a, k.fraction);
        }
        out[i] = result;
    }
}
} // namespace

void Gradient::Evaluate4Blend(const Gradient& g, const float times[4], ColorRGBA out[4])
{
    Evaluate4(g, times, out, false);
}

void Gradient::Evaluate4Fixed(const Gradient& g, const float times[4], ColorRGBA out[4])
{
    Evaluate4(g, times, out, true);
}

void OptimizedGradient::Build(const Gradient& gradient, OptimizedGradient& out)
{
    // Must hold all colour and alpha times together, and kMaxSamples must be a multiple of four,
    // or the padding below could write past the end.
    float times[kMaxSamples];
    int count = 0;
    for (int i = 0; i < UsedKeys(gradient.m_NumColorKeys); ++i)
        times[count++] = gradient.m_ColorTimes[i] / 65535.0f;
    for (int i = 0; i < UsedKeys(gradient.m_NumAlphaKeys); ++i)
        times[count++] = gradient.m_AlphaTimes[i] / 65535.0f;

    // Exact duplicates are replaced by the last entry.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (times[j] == times[i])
            {
                // Stepping j back tests the entry just moved in. Times 0, 1, 0, 1 shrink to 0, 1;
                // equal words divide to equal floats, so an exact comparison suffices.
                times[j] = times[count - 1];
                --count;
                --j;
            }

    // In fixed mode each sample is taken one 16-bit step before its key. A key at 0 becomes
    // -1/65535, which ClampedScaledTime lifts back to the first key's time.
    const bool fixed = gradient.m_Mode == Gradient::kModeFixed;
    if (fixed)
        for (int i = 0; i < count; ++i)
            times[i] -= 1.0f / 65535.0f;
    ExchangeSort(
        count, [&times](int a, int b) { return times[a] < times[b]; },
        [&times](int a, int b) { std::swap(times[a], times[b]); });

    if (count < kMaxSamples)
        times[count++] = 1.0f;
    else
        times[kMaxSamples - 1] = 1.0f;
    // Evaluation works in blocks of four, so 5 samples are padded to 8, while out.count keeps 5.
    int padded = count;
    while (padded % 4 != 0)
        times[padded++] = 1.0f;

    for (int i = 0; i < padded; i += 4)
    {
        ColorRGBA colors[4];
        if (fixed)
            Gradient::Evaluate4Fixed(gradient, times + i, colors);
        else
            Gradient::Evaluate4Blend(gradient, times + i, colors);
        for (int k = 0; k < 4; ++k)
            out.colors[i + k] =
                ColorRGBA32(ToByte(colors[k].r), ToByte(colors[k].g), ToByte(colors[k].b), ToByte(colors[k].a));
    }
    for (int i = 0; i < kMaxSamples; ++i)
    {
        out.times[i] = i < padded ? times[i] : 1.0f;
        out.rcpTimeDeltas[i] = 0.0f;
    }
    for (int i = padded; i < kMaxSamples; ++i)
        out.colors[i] = ColorRGBA32();
    out.count = count;
    for (int i = 0; i + 1 < count; ++i)
        out.rcpTimeDeltas[i] = 1.0f / (times[i + 1] - times[i]);
}
