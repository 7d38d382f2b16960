#include "Runtime/Foundation/Utilities/EngineVersion.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
std::array<int32_t, 5> Fields(const EngineVersion& v)
{
    return {v.m_Major, v.m_Minor, v.m_Patch, v.m_ReleaseType, v.m_ReleaseNumber};
}
} // namespace

TEST(EngineVersionTest, ParsesValidTexts)
{
    struct Case
    {
        const char* text;
        std::array<int32_t, 5> fields;
    };
    const Case cases[] = {
        {"5.6.0b4", {5, 6, 0, 1, 4}},
        {"5.0.0a1", {5, 0, 0, 0, 1}},
        {"2017.1.12f3", {2017, 1, 12, 2, 3}},
        {"5.6.1p2", {5, 6, 1, 3, 2}},
        {"5.6.0B4", {5, 6, 0, 1, 4}},  // type letters ignore case
        {"5.6", {5, 6, 0, 2, 0}},      // missing parts: final, number 0
        {"5", {5, 0, 0, 2, 0}},        //
        {"", {0, 0, 0, 2, 0}},         //
        {"5.6.0b", {5, 6, 0, 1, 0}},   //
        {"5.6.0x", {5, 6, 0, 4, 0}},   // experimental: no release number
        {"5.6.0x12", {5, 6, 0, 4, 0}}, // digits after the 'x' are ignored
        {"2147483647.0.0f1", {2147483647, 0, 0, 2, 1}},
    };
    for (const Case& c : cases)
    {
        LogEntryCapture log;
        EngineVersion v;
        EXPECT_TRUE(v.Parse(c.text)) << c.text;
        EXPECT_EQ(Fields(v), c.fields) << c.text;
        EXPECT_EQ(Fields(EngineVersion(c.text)), c.fields) << c.text;
        EXPECT_EQ(log.Count(), 0u) << c.text;
    }
}

TEST(EngineVersionTest, ErrorsKeepTheFieldsParsedSoFar)
{
    struct Case
    {
        const char* text;
        std::array<int32_t, 5> fields;
        const char* message;
    };
    const Case cases[] = {
        {"5-6", {5, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got -"},
        {"5.6.0c4",
         {5, 6, 0, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got c"},
        {"5.y", {5, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got y"},
        {"v5", {0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"5.6.0b-1",
         {5, 6, 0, 1, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got -"},
        // Numbers beyond the 32-bit signed range are refused, not wrapped.
        {"5.2147483648.0f1",
         {5, 0, 0, 0, 0},
         "Invalid version provided - number in range (0 - 2147483647) or end of string expected, got 8"},
        {"99999999999999999999",
         {0, 0, 0, 0, 0},
         "Invalid version provided - number in range (0 - 2147483647) or end of string expected, got 9"},
    };
    for (const Case& c : cases)
    {
        LogEntryCapture log;
        EngineVersion v;
        EXPECT_FALSE(v.Parse(c.text)) << c.text;
        EXPECT_EQ(Fields(v), c.fields) << c.text;
        ASSERT_EQ(log.Count(), 1u) << c.text;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
}

TEST(EngineVersionTest, ParseClearsThePreviousValue)
{
    EngineVersion v("5.6.0b4");
    LogEntryCapture log;
    v.Parse("7-");
    EXPECT_EQ(Fields(v), (std::array<int32_t, 5>{7, 0, 0, 0, 0}));
    v.Parse(nullptr);
    EXPECT_EQ(Fields(v), (std::array<int32_t, 5>{0, 0, 0, 2, 0}));
}

TEST(EngineVersionTest, OrdersFieldByField)
{
    const char* ascending[] = {"4.9.9f9", "5.0.0a1", "5.0.0a2", "5.0.0b1", "5.0.0f1",  "5.0.0p1",
                               "5.0.0x",  "5.0.1a1", "5.6.0b4", "5.6.0f1", "5.10.0a1", "2017.1.0f3"};
    const size_t n = sizeof(ascending) / sizeof(ascending[0]);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(EngineVersion(ascending[i]).IsLess(EngineVersion(ascending[j])), i < j)
                << ascending[i] << " vs " << ascending[j];

    // A beta orders before any final of the same major, minor and patch.
    EXPECT_TRUE(EngineVersion("5.6.0b9").IsLess(EngineVersion("5.6.0f1")));
    // The build-settings gate: anything older than 5.0.0a1 is refused.
    EXPECT_TRUE(EngineVersion("4.7.2f1") < EngineVersion("5.0.0a1"));
    EXPECT_FALSE(EngineVersion("5.0.0a1") < EngineVersion("5.0.0a1"));
}
