/*
 * Exercises colour conversion: temperature to RGB, HTML text to bytes, scaling of one channel
 * inside a packed word, and the byte order of the packed form. Parsing cases run through Parse,
 * which checks the success flag and hands the resulting colour on to ExpectColor, so a rejected
 * string is checked for its output as well. The packed form is checked through the getter, the
 * setter and a recording transfer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/Math/Tests/MathTestHelpers.h"
#include "Runtime/Foundation/Strings/String.h"

namespace
{
ColorRGBA32 Parse(const char* text, bool expectedResult)
{
    // The odd starting channels would show through if a failed parse left its output unwritten.
    ColorRGBA32 out(1, 2, 3, 4);
    EXPECT_EQ(DoTryParseHtmlColor(String(text), out), expectedResult) << text;
    return out;
}

void ExpectColor(const ColorRGBA32& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}
} // namespace

TEST(ColorUtilityTest, ColorTemperature)
{
    // Expected channels from the rational fits evaluated independently in double precision.
    struct Case
    {
        float kelvin;
        float r, g, b;
    };
    const Case cases[] = {
        {500.0f, 1.0f, 0.041611649096012115f, 0.0033366899006068707f}, // clamped to 1000 K
        {1000.0f, 1.0f, 0.041611649096012115f, 0.0033366899006068707f},
        {2700.0f, 1.0f, 0.3989093601703644f, 0.09633336216211319f},
        {6500.0f, 1.0f, 0.9433624744415283f, 0.9827902913093567f},
        // At exactly 6.57 red and blue use their fits and green its upper fit.
        {6570.0f, 1.0f, 0.9517204165458679f, 0.9983155727386475f},
        {10000.0f, 0.602888822555542f, 0.710056483745575f, 1.0f},
        {40000.0f, 0.3291131556034088f, 0.5027520656585693f, 1.0f},
        {50000.0f, 0.3291131556034088f, 0.5027520656585693f, 1.0f}, // clamped to 40000 K
    };
    for (const Case& c : cases)
    {
        const ColorRGBA color = CorrelatedColorTemperatureToRGB(c.kelvin);
        EXPECT_EQ(color.r, c.r) << c.kelvin;
        EXPECT_EQ(color.g, c.g) << c.kelvin;
        EXPECT_EQ(color.b, c.b) << c.kelvin;
        EXPECT_EQ(color.a, 1.0f);
    }
    // NaN must pass through the 1000 to 40000 K clamp into red instead of turning into a limit,
    // while alpha stays 1.
    const ColorRGBA nan = CorrelatedColorTemperatureToRGB(NAN);
    EXPECT_TRUE(std::isnan(nan.r));
    EXPECT_EQ(nan.a, 1.0f);
}

// Names match in full: a prefix, an added letter or a space is refused. The accented literal is
// split because the hex escape would otherwise take the following d as another digit.
TEST(ColorUtilityTest, HtmlColorNamesIgnoreAsciiCase)
{
    ExpectColor(Parse("red", true), 255, 0, 0, 255);
    ExpectColor(Parse("RED", true), 255, 0, 0, 255);
    ExpectColor(Parse("Red", true), 255, 0, 0, 255);
    ExpectColor(Parse("LightBlue", true), 173, 216, 230, 255);
    ExpectColor(Parse("darkblue", true), 0, 0, 160, 255);
    ExpectColor(Parse("grey", true), 128, 128, 128, 255);
    ExpectColor(Parse("magenta", true), 255, 0, 255, 255);
    ExpectColor(Parse("brown", true), 165, 42, 42, 255);

    // A failed parse leaves opaque white.
    for (const char* bad : {"re", "reds", "gray", "dark blue", "", " red",
                            "r\xC3\xA9"
                            "d"})
        ExpectColor(Parse(bad, false), 255, 255, 255, 255);
}

TEST(ColorUtilityTest, HtmlHexColors)
{
    ExpectColor(Parse("#FFF", true), 255, 255, 255, 255);
    // Short forms repeat each digit: f80 gives FF, 88, 00, so green is 136. A fourth digit is
    // alpha.
    ExpectColor(Parse("#f80", true), 255, 136, 0, 255);
    ExpectColor(Parse("#0000", true), 0, 0, 0, 0);
    ExpectColor(Parse("#80FF0080", true), 128, 255, 0, 128);
    ExpectColor(Parse("#12aBcD", true), 0x12, 0xAB, 0xCD, 255);
    ExpectColor(Parse("#1234", true), 0x11, 0x22, 0x33, 0x44);

    // The last two have six characters after the hash, a valid length, so the digit check has to
    // refuse them.
    for (const char* bad : {"#12345", "#GG0000", "#", "#12", "#1234567", "#123456789", "#12 456", "#-12345"})
        ExpectColor(Parse(bad, false), 255, 255, 255, 255);
}

TEST(ColorUtilityTest, ScalePackedChannel)
{
    // factor 510 is unity.
    EXPECT_EQ(ScalePackedChannel(0x00FF0000u, 510, 0x00FF0000u, 16), 0x00FF0000u);
    EXPECT_EQ(ScalePackedChannel(0x00FF0000u, 1275, 0x00FF0000u, 16), 0x00FF0000u); // saturates
    // Byte 1 is 0x56 = 86, and 86 × 255 / 510 = 43, shifted back to bit 8.
    EXPECT_EQ(ScalePackedChannel(0x12345678u, 255, 0x0000FF00u, 8), uint32_t(0x56 / 2) << 8);
    EXPECT_EQ(ScalePackedChannel(0xFFFFFFFFu, 0, 0xFF000000u, 24), 0u);
    // Other channels are dropped from the result.
    EXPECT_EQ(ScalePackedChannel(0xFFFFFF10u, 1020, 0x000000FFu, 0), 0x20u);
    EXPECT_EQ(ScalePackedChannel(0xFFFFFFFFu, 510, 0xFFu, 40), 0u);
}

TEST(ColorUtilityTest, PackedColorByteOrder)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetPacked(), 0x44332211u);
    ColorRGBA32 back;
    // Red is the lowest byte, so 0xAA lands in red and 0xDD in alpha.
    back.SetPacked(0xDDCCBBAAu);
    ExpectColor(back, 0xAA, 0xBB, 0xCC, 0xDD);

    RecordingTransfer transfer;
    c.Transfer(transfer);
    ASSERT_EQ(transfer.fields.size(), 1u);
    EXPECT_EQ(transfer.fields[0].name, "rgba");
    // A double holds any 32-bit integer exactly, so exact comparison works.
    EXPECT_EQ(transfer.fields[0].value, double(0x44332211u));
}
