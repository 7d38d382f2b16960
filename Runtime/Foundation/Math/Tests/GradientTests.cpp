/*
 * Covers a gradient of up to eight colour and eight alpha keys, from storing the keys to
 * evaluating four times per call and baking a sampled table. Colour and alpha share one key array
 * but have separate counts and time arrays, so a slot can hold a colour and an alpha that belong
 * to different times. Times are stored as 16-bit words, which is why many blended values are
 * compared with a tolerance. The setters sort and repair keys; tests that write the members
 * directly bypass that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Gradient.h"

namespace
{
ColorRGBA EvaluateBlend(const Gradient& g, float t)
{
    const float times[4] = {t, t, t, t};
    ColorRGBA out[4];
    Gradient::Evaluate4Blend(g, times, out);
    return out[0];
}

ColorRGBA EvaluateFixed(const Gradient& g, float t)
{
    const float times[4] = {t, t, t, t};
    ColorRGBA out[4];
    Gradient::Evaluate4Fixed(g, times, out);
    return out[0];
}

// The 0.5 alpha should not reach a gradient: alpha comes from the alpha keys alone, and a colour
// setter that copied it would fail the alpha checks.
GradientColorKey ColorKey(float r, float g, float b, float time)
{
    return GradientColorKey{ColorRGBA(r, g, b, 0.5f), time};
}
} // namespace

TEST(GradientTest, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    // Slots past the two default keys read as zero, alpha included.
    EXPECT_EQ(g.GetKey(2), ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    const float times[4] = {0.0f, 0.3f, 1.0f, 2.0f};
    ColorRGBA out[4];
    Gradient::Evaluate4Blend(g, times, out);
    for (const ColorRGBA& c : out)
        EXPECT_EQ(c, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Gradient::Evaluate4Fixed(g, times, out);
    for (const ColorRGBA& c : out)
        EXPECT_EQ(c, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
}

// Input is clamped to 0..1 and rounded to nearest: 0.5 × 65535 = 32767.5 becomes 32768. NaN maps
// to 0.
TEST(GradientTest, NormalizedToWord)
{
    EXPECT_EQ(NormalizedToWord(-1.0f), 0);
    EXPECT_EQ(NormalizedToWord(2.0f), 65535);
    EXPECT_EQ(NormalizedToWord(0.5f), 32768);
    EXPECT_EQ(NormalizedToWord(1.0f), 65535);
    EXPECT_EQ(NormalizedToWord(0.0f), 0);
    EXPECT_EQ(NormalizedToWord(1.0f / 65535.0f), 1);
    EXPECT_EQ(NormalizedToWord(0.4999f / 65535.0f), 0);
    EXPECT_EQ(NormalizedToWord(NAN), 0);
}

TEST(GradientTest, SettingKeysSortsAndRepairs)
{
    Gradient g;
    // Keys given out of order are sorted; alpha values stay with their own times.
    const GradientColorKey colors[2] = {ColorKey(1, 0, 0, 0.8f), ColorKey(0, 0, 1, 0.2f)};
    // Each entry is alpha, then time. Sorted by time the alphas become 0.25, 0.5, 0.75, so slot 1
    // pairs the alpha from time 0.5 with the colour from time 0.8.
    const GradientAlphaKey alphas[3] = {{0.25f, 0.1f}, {0.75f, 0.9f}, {0.5f, 0.5f}};
    g.SetKeys(colors, 2, alphas, 3);
    EXPECT_EQ(g.GetColorTime(0), NormalizedToWord(0.2f));
    EXPECT_EQ(g.GetColorTime(1), NormalizedToWord(0.8f));
    EXPECT_EQ(g.GetKey(0).b, 1.0f);
    EXPECT_EQ(g.GetKey(1).r, 1.0f);
    EXPECT_EQ(g.GetAlphaTime(1), NormalizedToWord(0.5f));
    EXPECT_EQ(g.GetKey(0).a, 0.25f);
    EXPECT_EQ(g.GetKey(1).a, 0.5f);
    EXPECT_EQ(g.GetKey(2).a, 0.75f);
    EXPECT_EQ(g.GetNumAlphaKeys(), 3);

    // Nine keys: the first eight are kept.
    GradientColorKey nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = ColorKey(float(i), 0, 0, i / 8.0f);
    g.SetColorKeys(nine, 9);
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    // The key at time 1 is the one dropped, so the last stored time is 7/8. Colour values are not
    // clamped to 1.
    EXPECT_EQ(g.GetKey(7).r, 7.0f);
    EXPECT_EQ(g.GetColorTime(7), NormalizedToWord(7.0f / 8.0f));

    // One key becomes a constant from 0 to 1; its own time is not kept.
    const GradientColorKey red = ColorKey(1, 0, 0, 0.3f);
    g.SetColorKeys(&red, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetKey(1).r, 1.0f);
    EXPECT_EQ(g.GetKey(1).g, 0.0f);
    EXPECT_EQ(EvaluateBlend(g, 0.9f).r, 1.0f);

    // No keys: the previous key 0 colour is duplicated.
    g.SetColorKeys(nullptr, 0);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetKey(1).r, 1.0f);
    // Alpha was never touched by the colour setters.
    EXPECT_EQ(g.GetKey(0).a, 0.25f);
}

TEST(GradientTest, EqualTimesKeepTheirOrder)
{
    Gradient g;
    const GradientColorKey keys[3] = {ColorKey(0.1f, 0, 0, 0.5f), ColorKey(0.2f, 0, 0, 0.5f),
                                      ColorKey(0.3f, 0, 0, 0.1f)};
    // The sort must be stable: the key at 0.1 moves to the front and the two at 0.5 stay in the
    // order given.
    g.SetColorKeys(keys, 3);
    EXPECT_EQ(g.GetKey(0).r, 0.3f);
    EXPECT_EQ(g.GetKey(1).r, 0.1f);
    EXPECT_EQ(g.GetKey(2).r, 0.2f);
}

TEST(GradientTest, EnsureTwoKeysRepairsStoredGradients)
{
    Gradient g;
    // Writing the members skips the setters' repair. Counts of 0 and 1 both have to end at two
    // keys, with slot 0 copied to slot 1 and the leftover time 100 replaced by 65535.
    g.m_NumColorKeys = 0;
    g.m_NumAlphaKeys = 1;
    g.m_Keys[0] = ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f);
    g.m_ColorTimes[1] = 100;
    g.EnsureTwoColorKeys();
    g.EnsureTwoAlphaKeys();
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetKey(1), ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(EvaluateBlend(g, 0.7f), ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));

    // Three keys are left alone.
    g.m_NumColorKeys = 3;
    g.m_ColorTimes[2] = 7;
    g.EnsureTwoColorKeys();
    EXPECT_EQ(g.GetColorTime(2), 7);
}

TEST(GradientTest, BlendAndFixedEvaluation)
{
    Gradient g;
    const GradientColorKey colors[3] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 0, 0, 0.5f), ColorKey(1, 1, 0, 1.0f)};
    const GradientAlphaKey alphas[2] = {{0.0f, 0.25f}, {1.0f, 0.75f}};
    g.SetKeys(colors, 3, alphas, 2);

    ColorRGBA c = EvaluateBlend(g, 0.25f);
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 0.0f); // before the first alpha key: clamped
    c = EvaluateBlend(g, 0.75f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 0.5f, 1e-4f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_NEAR(EvaluateBlend(g, 0.5f).a, 0.5f, 1e-4f);
    EXPECT_EQ(EvaluateBlend(g, -3.0f).r, 0.0f);

    // Fixed mode takes the first key at or after the time: 0.25 gives the red key at 0.5, and 0.6
    // the yellow one at 1.
    c = EvaluateFixed(g, 0.25f);
    EXPECT_EQ(c.r, 1.0f); // the next key's value
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 0.0f);
    EXPECT_EQ(EvaluateFixed(g, 0.5f).r, 1.0f);
    EXPECT_EQ(EvaluateFixed(g, 0.0f).r, 0.0f);
    EXPECT_EQ(EvaluateFixed(g, 0.6f).g, 1.0f);

    // The lanes fall in different segments and out of order, so one lane's key search must not
    // affect another's.
    const float times[4] = {0.0f, 0.5f, 1.0f, 0.75f};
    ColorRGBA out[4];
    Gradient::Evaluate4Blend(g, times, out);
    EXPECT_EQ(out[0].r, 0.0f);
    EXPECT_NEAR(out[1].r, 1.0f, 1e-4f); // 0.5 is stored as 32768, a hair after 0.5 × 65535
    EXPECT_EQ(out[2].g, 1.0f);
    EXPECT_NEAR(out[3].g, 0.5f, 1e-4f);
}

TEST(GradientTest, CorruptKeyCountsDoNotReadPastTheKeys)
{
    Gradient g;
    // Both counts exceed the eight slots, one by far and one by a single key, so the code must
    // limit them itself before it indexes.
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    OptimizedGradient table;
    OptimizedGradient::Build(g, table);
    EXPECT_LE(table.count, OptimizedGradient::kMaxSamples);
    EXPECT_EQ(EvaluateBlend(g, 0.0f).r, 1.0f);
}

TEST(GradientTest, OptimizedGradientSamplesTheKeyTimes)
{
    Gradient g;
    const GradientColorKey colors[3] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 0, 0, 0.5f), ColorKey(1, 1, 0, 1.0f)};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 0.25f}};
    g.SetKeys(colors, 3, alphas, 2);

    OptimizedGradient table;
    OptimizedGradient::Build(g, table);
    // Times 0, 0.5, 1 and 0.25 (duplicate 0 dropped), sorted, then the closing time 1.
    ASSERT_EQ(table.count, 5);
    const float expectedTimes[5] = {0.0f, 0.25f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(table.times[i], expectedTimes[i], 1e-4f) << i;
    EXPECT_EQ(table.times[5], 1.0f); // padding to a multiple of four
    EXPECT_EQ(table.colors[0], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(table.colors[2], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(table.colors[3], ColorRGBA32(255, 255, 0, 0));
    // At 0.25 red is half way to the key at 0.5: 127.5 rounds to 128.
    EXPECT_EQ(table.colors[1].r, 128);
    // Entry i is 1 / (next time − this time): 1 / 0.25 = 4 here, and 1 / (1 − 0.5) = 2 for entry
    // 2.
    EXPECT_NEAR(table.rcpTimeDeltas[0], 4.0f, 1e-2f);
    EXPECT_NEAR(table.rcpTimeDeltas[2], 2.0f, 1e-3f);

    // Fixed mode moves every key time one step earlier.
    g.SetMode(Gradient::kModeFixed);
    OptimizedGradient fixed;
    OptimizedGradient::Build(g, fixed);
    EXPECT_FLOAT_EQ(fixed.times[0], -1.0f / 65535.0f);
    // Sample 1 belongs to time 0.25, where fixed mode already takes the full red of the key at
    // 0.5, not the blended 128.
    EXPECT_EQ(fixed.colors[1], ColorRGBA32(255, 0, 0, 0));

    // Sixteen distinct times: the largest is replaced by 1.
    GradientColorKey manyColors[8];
    GradientAlphaKey manyAlphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times run from 0 to 0.35 and alpha times from 0.5 to 0.85, so no two coincide.
        // All 16 entries are used: 0.85 gives way to the closing 1, and 0.8 stays at index 14.
        manyColors[i] = ColorKey(0, 0, 0, 0.05f * i);
        manyAlphas[i] = {1.0f, 0.5f + 0.05f * i};
    }
    g.SetMode(Gradient::kModeBlend);
    g.SetKeys(manyColors, 8, manyAlphas, 8);
    OptimizedGradient full;
    OptimizedGradient::Build(g, full);
    EXPECT_EQ(full.count, 16);
    EXPECT_EQ(full.times[15], 1.0f);
    EXPECT_NEAR(full.times[14], 0.8f, 1e-4f);
}
