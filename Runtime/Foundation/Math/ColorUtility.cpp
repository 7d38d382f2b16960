/*
 * Turns other descriptions of a colour into channel values: a temperature into float RGB, and a
 * name or hexadecimal text into 8-bit RGBA. A third function scales one channel inside a packed
 * pixel. The three work independently and share no mutable state. Temperatures go through
 * quotients of polynomials and are clamped at the end, while text takes either a table search or
 * digit expansion followed by HexToBytes.
 */
#include "Runtime/Foundation/Math/ColorUtility.h"

#include <cstring>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Keeps the constants at float precision while the arithmetic runs in double; writing them as
// double literals would shift the results slightly.
double Widen(float value)
{
    return static_cast<double>(value);
}

float ClampChannel(double value)
{
    return Clamp01(static_cast<float>(value));
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Names must be lower case here, because EqualsIgnoringCase folds only the text. Green is half
// intensity (0, 128, 0); full green is lime.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},           {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},          {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},      {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},     {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},           {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},       {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},          {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},        {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool EqualsIgnoringCase(const String& text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= text.Length() || ToLowerAscii(text[i]) != name[i])
            return false;
    // Rejects text that merely starts with the name, such as redd for red.
    return i == text.Length();
}
} // namespace

ColorRGBA CorrelatedColorTemperatureToRGB(float kelvin)
{
    if (kelvin < 1000.0f)
        kelvin = 1000.0f;
    if (kelvin > 40000.0f)
        kelvin = 40000.0f;
    const float tf = static_cast<float>(double(kelvin) / 1000.0);
    const float t2f = static_cast<float>(double(tf) * double(tf));
    const double t = tf, t2 = t2f;
    // Below the split red is fixed at 1, above it blue is. The split also keeps the upper
    // quotients away from their poles, near t = 3.53 for red and t = 2.72 for green.
    const double split = Widen(6.57f);

    double red = 1.0;
    if (!(t < split))
        red = (Widen(1.35651f) + Widen(0.216422f) * t + Widen(0.000633715f) * t2) /
              (Widen(-3.24223f) + Widen(0.918711f) * t);

    double green;
    if (t < split)
        green = (Widen(-399.809f) + Widen(414.271f) * t + Widen(111.543f) * t2) /
                (Widen(2779.24f) + Widen(164.143f) * t + Widen(84.7356f) * t2);
    else
        green =
            (Widen(1370.38f) + Widen(734.616f) * t + Widen(0.689955f) * t2) / (Widen(-4625.69f) + Widen(1699.87f) * t);

    double blue = 1.0;
    if (!(t > split))
        blue = (Widen(348.963f) - Widen(523.53f) * t + Widen(183.62f) * t2) /
               (Widen(2848.82f) - Widen(214.52f) * t + Widen(78.8614f) * t2);

    // The quotients can leave 0..1: at 1400 K blue comes out near -0.009 and becomes 0.
    return ColorRGBA(ClampChannel(red), ClampChannel(green), ClampChannel(blue), 1.0f);
}

bool DoTryParseHtmlColor(const String& text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    const size_t length = text.Length();
    if (length == 0 || text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
            if (EqualsIgnoringCase(text, named.name))
            {
                out = named.color;
                return true;
            }
        return false;
    }
    if (length > 9)
        return false;
    // Three or four digits stand for each digit written twice: #f80 is #ff8800.
    const size_t count = length - 1;
    char digits[8];
    size_t pairs;
    if (count == 3 || count == 4)
    {
        for (size_t i = 0; i < count; ++i)
            digits[2 * i] = digits[2 * i + 1] = text[i + 1];
        pairs = count;
    }
    else if (count == 6 || count == 8)
    {
        memcpy(digits, text.CStr() + 1, count);
        pairs = count / 2;
    }
    else
        return false;
    // With three pairs the fourth entry stays 255, so #f80 gives (255, 136, 0, 255).
    uint8_t channels[4] = {255, 255, 255, 255};
    if (!HexToBytes(digits, pairs, channels))
        return false;
    out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

uint32_t ScalePackedChannel(uint32_t pixel, int factor, uint32_t mask, int shift)
{
    // A shift outside the word selects no channel.
    if (shift < 0 || shift > 31)
        return 0;
    const uint32_t channel = (pixel & mask) >> shift;
    // A factor of 510 keeps the channel and 255 halves it: 200 × 255 ÷ 510 = 100. A factor of 1020
    // turns 200 into 400, which is then capped at 255.
    uint32_t scaled = channel * static_cast<uint32_t>(factor) / 510u;
    if (scaled > 255u)
        scaled = 255u;
    return scaled << shift;
}
