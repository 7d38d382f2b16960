#include "Runtime/Foundation/Strings/UTF8.h"

#include "Runtime/Foundation/Strings/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint16_t> ToUTF16(const std::string& bytes, bool* ok)
{
    DynamicArray<uint16_t> units(kMemUTF16String);
    *ok = ConvertUTF8toUTF16(bytes.data(), bytes.size(), units);
    return std::vector<uint16_t>(units.begin(), units.end());
}

std::string ToUTF8(const std::vector<uint16_t>& units)
{
    DynamicArray<uint16_t> input(kMemUTF16String);
    input.Assign(units.data(), units.size());
    String out;
    EXPECT_TRUE(ConvertUTF16toUTF8(input, out));
    return std::string(out.CStr(), out.Length());
}
} // namespace

TEST(UTF8ToUTF16Test, WellFormedInput)
{
    struct Case
    {
        std::string bytes;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"", {}},
        {"h\xC3\xA9", {0x0068, 0x00E9}},
        {"\x7F\xC2\x80\xDF\xBF", {0x007F, 0x0080, 0x07FF}},
        {"\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", {0x0800, 0x20AC, 0xD7FF, 0xE000, 0xFFFF}},
        // Outside the Basic Multilingual Plane: one replacement unit, no pair.
        {"\xF0\x9F\x98\x80", {0xFFFD}},
        {"a\xF0\x90\x80\x80"
         "b\xF4\x8F\xBF\xBF",
         {0x0061, 0xFFFD, 0x0062, 0xFFFD}},
        // An incomplete sequence at the end is dropped; the rest stands.
        {"ab\xE2\x82", {0x0061, 0x0062}},
        {"x\xF0\x9F\x98", {0x0078}},
        {"\xC3", {}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ToUTF16(c.bytes, &ok), c.units) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(ok) << testing::PrintToString(c.bytes);
    }
}

TEST(UTF8ToUTF16Test, IllFormedSequenceFailsWholeConversion)
{
    const std::string cases[] = {
        "\xED\xA0\x80",   // an encoded surrogate
        "ok\xED\xBF\xBF", // the last surrogate
        "\x80",           // lone continuation byte
        "a\xBF"
        "b",                    //
        "\xC0\xAF",             // overlong
        "\xC1\xBF",             //
        "\xE0\x80\xAF",         // overlong three-byte form
        "\xF0\x8F\xBF\xBF",     // overlong four-byte form
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF5\x80\x80\x80",     // lead byte above 0xF4
        "\xF8\x88\x80\x80\x80", // five-byte form
        "\xFC\x84\x80\x80\x80\x80",
        "\xC3\x28",         // missing continuation
        "\xE2\x28\xA1",     //
        "\xE2\x82\x28",     //
        "\xF0\x9F\x98\xC0", //
    };
    for (const std::string& bytes : cases)
    {
        bool ok = true;
        EXPECT_TRUE(ToUTF16(bytes, &ok).empty()) << testing::PrintToString(bytes);
        EXPECT_FALSE(ok) << testing::PrintToString(bytes);
    }
}

TEST(UTF8ToUTF16Test, BufferFormReportsZeroUnitsOnFailure)
{
    uint16_t out[8] = {};
    size_t units = 99;
    EXPECT_TRUE(ConvertUTF8toUTF16Buffer("h\xC3\xA9", 3, out, &units));
    EXPECT_EQ(units, 2u);
    units = 99;
    EXPECT_FALSE(ConvertUTF8toUTF16Buffer("ab\xED\xA0\x80", 5, out, &units));
    EXPECT_EQ(units, 0u);

    // The String form converts the string's bytes.
    DynamicArray<uint16_t> array(kMemUTF16String);
    EXPECT_TRUE(ConvertUTF8StringToUTF16(String("h\xC3\xA9"), array));
    ASSERT_EQ(array.Size(), 2u);
    EXPECT_EQ(array[1], 0x00E9);
}

TEST(UTF16ToUTF8Test, PairsCombineAndLoneSurrogatesStandAlone)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::string bytes;
    };
    const Case cases[] = {
        {{}, ""},
        {{0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF}, "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {{0xD83D}, "\xED\xA0\xBD"},
        // A low surrogate before a high one is no pair.
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
        {{0xD83D, 0x0041},
         "\xED\xA0\xBD"
         "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(c.units), c.bytes) << testing::PrintToString(c.units);
}

// The well-formed form: pairs combine as above, an unpaired surrogate (either
// half, anywhere) becomes U+FFFD and a zero unit stays a zero byte.
TEST(UTF16ToUTF8Test, WellFormedFormReplacesLoneSurrogates)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::string bytes;
    };
    const Case cases[] = {
        {{0x0078, 0xD800, 0x0079}, "x\xEF\xBF\xBDy"},
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0x0061, 0x0000, 0x00E9}, std::string("a\0\xC3\xA9", 4)},
        {{0xDBFF}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        std::string bytes(c.units.size() * 3, '\0');
        bytes.resize(ConvertUTF16toWellFormedUTF8Buffer(c.units.data(), c.units.size(), bytes.data()));
        EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(c.units);
    }
}

TEST(UTF16ToUTF8Test, BasicPlaneTextRoundTrips)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC";
    bool ok = false;
    const std::vector<uint16_t> units = ToUTF16(text, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(units.size(), 10u);
    EXPECT_EQ(ToUTF8(units), text);
}

// Stray bytes become U+FFFD one by one; well-formed sequences of every length
// stay as they are.
TEST(ReplaceIllFormedUTF8Test, StrayBytesBecomeReplacementCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // An overlong form, a surrogate and a code point above U+10FFFF.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A sequence cut by the next character or by the end.
        {"\xC3(", "\xEF\xBF\xBD("},
        {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (auto [text, expected] : cases)
        EXPECT_STREQ(ReplaceIllFormedUTF8(text).CStr(), expected) << text;
    // The counted form keeps zero bytes and does not read past its count.
    const String counted = ReplaceIllFormedUTF8("a\0\xED\xA0\x80\xE2\x82\xAC", 6);
    EXPECT_EQ(std::string(counted.CStr(), counted.Length()),
              std::string("a\0\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 14));
}
