/*
 * Checks the free functions that work on String and raw text: number, size and hex formatting,
 * comparison, parsing, joining, trimming, replacing, splitting and file time conversion. Literal
 * inputs are run against expected results, in tables where edge cases are many. The expected
 * values also fix less visible rules: where long text is cut, how overflow is clamped, how much
 * capacity is reserved and which memory label a result carries. The tests share no state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
TEST(StringUtilityTest, FormatBytes)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    // The unit changes at half of the next one: 512 B is already 0.5 KB, and 524288 B is 0.5 MB.
    // KB and MB show one decimal, GB two. Just below a switch, rounding can still show 512.0, as
    // 524287 / 1024 = 511.999 does.
    const Case cases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {268435456, "256.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {5368709120LL, "5.00 GB"},
        // Whole megabytes first: one byte short of 1,542 MB counts as 1,541 MB
        // (1.5049 GB), not 1.5059 GB.
        {1542LL * 1048576 - 1, "1.50 GB"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatBytes(c.bytes).CStr(), c.text) << c.bytes;
}

TEST(StringUtilityTest, NumberFormats)
{
    EXPECT_STREQ(IntToString(-42).CStr(), "-42");
    // The magnitude of INT_MIN does not fit in an int, so negating the value before printing its
    // digits would overflow.
    EXPECT_STREQ(IntToString(INT_MIN).CStr(), "-2147483648");
    EXPECT_STREQ(UnsignedToString(4294967295u).CStr(), "4294967295");
    EXPECT_STREQ(Int64ToString(INT64_MIN).CStr(), "-9223372036854775808");
    EXPECT_STREQ(UInt64ToString(UINT64_MAX).CStr(), "18446744073709551615");
    // Fixed notation with six decimals, so 1e300 would take 301 + 1 + 6 = 308 characters and meets
    // the limit below.
    EXPECT_STREQ(DoubleToString(2.5).CStr(), "2.500000");
    // At most 255 characters.
    EXPECT_EQ(DoubleToString(1e300).Length(), 255u);

    String builder("x=");
    AppendInt(builder, -7);
    builder.Append(',');
    AppendUnsigned(builder, 7);
    EXPECT_STREQ(builder.CStr(), "x=-7,7");

    EXPECT_STREQ(FormatString("%s-%03d", "id", 5).CStr(), "id-005");
    const std::string huge(20000, 'z');
    // FormatString cuts long output without reporting it: 20,000 characters go in and 10,239 come
    // out.
    EXPECT_EQ(FormatString("%s", huge.c_str()).Length(), 10239u);
    // The buffered form formats a longer text whole.
    EXPECT_EQ(FormatStringToBuffer("%s", huge.c_str()).Length(), huge.size());
    EXPECT_STREQ(FormatStringToBuffer("%d-%s", 7, "x").CStr(), "7-x");

    char small[8];
    // The result is the length of the whole text, 9, not the number of characters stored. The
    // 8-byte buffer holds 7 and the terminator, so a result of at least the buffer size means the
    // text was cut.
    EXPECT_EQ(FormatToBuffer(small, sizeof(small), "%d", 123456789), 9);
    EXPECT_STREQ(small, "1234567");
}

TEST(StringUtilityTest, Hex)
{
    const uint8_t bytes[] = {0x00, 0x7f, 0xA5, 0xff, 0x10, 0x01, 0x23, 0x45, 0x67};
    EXPECT_STREQ(BytesToHexText(bytes, 4).CStr(), "007fa5ff");
    const String longer = BytesToHexText(bytes, 9);
    EXPECT_STREQ(longer.CStr(), "007fa5ff1001234567");
    // Two digits for each of 9 bytes: 18 characters, reserved exactly.
    EXPECT_EQ(longer.Capacity(), 18u);

    uint8_t out[4] = {};
    // The count is in output bytes, so 4 reads 8 digits; both letter cases are accepted.
    EXPECT_TRUE(HexToBytes("007FA5ff", 4, out));
    EXPECT_EQ(memcmp(out, bytes, 4), 0);
    EXPECT_FALSE(HexToBytes("0g", 1, out));
}

TEST(StringUtilityTest, Comparisons)
{
    EXPECT_LT(StrCmp("a", "b"), 0);
    // As a signed char, 0xff would be -1 and sort before 'a'.
    EXPECT_GT(StrCmp("\xff", "a"), 0); // unsigned bytes
    EXPECT_EQ(StrCmp("same", "same"), 0);
    EXPECT_EQ(CaseInsensitiveCompare("Hello", "hELLO"), 0);
    EXPECT_LT(CaseInsensitiveCompare("abc", "ABD"), 0);
    // These two bytes differ by 0x20, just like 'A' and 'a', so folding by that bit without a
    // range check would make them equal.
    EXPECT_NE(CaseInsensitiveCompare("\xc4", "\xe4"), 0); // only A to Z fold
    EXPECT_EQ(StrNCaseCmp("ABCx", "abcy", 3), 0);
    EXPECT_NE(StrNCaseCmp("ABCx", "abcy", 4), 0);
    // The limit of 10 lies beyond both texts; the comparison ends at their terminators.
    EXPECT_EQ(StrNCaseCmp("ab", "AB", 10), 0);

    EXPECT_TRUE(BeginsWith("prefix-rest", "prefix"));
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_FALSE(BeginsWith("pre", "prefix"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("PREfix", "prefix"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    // The suffix is longer than the text, so 3 - 4 gives no valid offset to compare from and the
    // answer is false.
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("FILE.TXS", 8, ".txt", 4));
}

TEST(StringUtilityTest, Parsing)
{
    int consumed = 0;
    // The count covers the sign and the point: "-2.25" is 5 characters, and parsing stops at 'x'.
    EXPECT_FLOAT_EQ(ParseFloat("-2.25x", &consumed), -2.25f);
    EXPECT_EQ(consumed, 5);
    EXPECT_FLOAT_EQ(ParseFloat("+10", &consumed), 10.0f);
    EXPECT_EQ(consumed, 3);
    EXPECT_FLOAT_EQ(ParseFloat("1e5", &consumed), 1.0f); // no exponent
    EXPECT_EQ(consumed, 1);
    EXPECT_FLOAT_EQ(ParseFloat(".5"), 0.5f);

    EXPECT_EQ(StringToInt("-123abc"), -123);
    // Values out of range are clamped to the nearest limit instead of wrapping around.
    EXPECT_EQ(StringToInt("99999999999"), INT_MAX);
    EXPECT_EQ(StringToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    // Leading zeros do not switch to octal, which would give 10.
    EXPECT_EQ(StringToUInt64("0012"), 12u);
}

TEST(StringUtilityTest, CheckNumberText)
{
    struct Case
    {
        const char* text;
        bool isNumber;
        size_t length;
    };
    // A sign may only come first, and one separator, point or comma, is allowed. The length counts
    // the characters accepted before the first bad one: "1.2.3" stops at its second point, after
    // 3. A lone "-" has length 1 but no digit, so the length alone does not tell a number.
    const Case cases[] = {
        {"-12.5", true, 5}, {"1,5", true, 3},    {"1+2", false, 1},   {"-", false, 1},   {"", false, 0},
        {"+7", true, 2},    {"1.2.3", false, 3}, {"1.2,3", false, 3}, {"12a", false, 2}, {".", false, 1},
    };
    for (const Case& c : cases)
    {
        const NumberTextCheck check = CheckNumberText(c.text);
        EXPECT_EQ(check.isNumber, c.isNumber) << c.text;
        EXPECT_EQ(check.length, c.length) << c.text;
    }
    EXPECT_TRUE(CheckNumberString(String("42")).isNumber);
    // An octal escape takes at most three digits, so the literal is '4', a zero byte and '2'. The
    // explicit length of 3 keeps them all, and the zero byte makes the check fail rather than end
    // early at "4".
    EXPECT_FALSE(CheckNumberString(String("4\0002", size_t(3), kMemString)).isNumber);
}

TEST(StringUtilityTest, ConcatAndJoin)
{
    const String a("first part");
    const String b(" and the second");
    const String ab = ConcatStrings(a, b);
    EXPECT_STREQ(ab.CStr(), "first part and the second");
    // 10 + 15 = 25 characters, past the inline limit, so the capacity shows the exact reservation.
    EXPECT_EQ(ab.Capacity(), ab.Length()); // reserved exactly
    EXPECT_STREQ(ConcatStringAndText(a, "!").CStr(), "first part!");

    const String logLabelled("left", kMemLog);
    const String joined = JoinWithSeparator(logLabelled, ", ", String("right"));
    EXPECT_STREQ(joined.CStr(), "left, right");
    // The result takes the label of the left operand.
    EXPECT_EQ(joined.GetLabel(), kMemLog);
    // The separator appears only between two non-empty parts.
    EXPECT_STREQ(JoinWithSeparator(String(), ", ", String("right")).CStr(), "right");
    EXPECT_STREQ(JoinWithSeparator(String("left"), ", ", String()).CStr(), "left");
}

TEST(StringUtilityTest, TrimString)
{
    EXPECT_STREQ(TrimString(String("  x "), " ").CStr(), "x");
    EXPECT_STREQ(TrimString(String("   "), " ").CStr(), "");
    // The second argument is a set of characters, not a substring: they are removed from both ends
    // in whatever order they occur.
    EXPECT_STREQ(TrimString(String("\t-a b-\n"), "\t\n-").CStr(), "a b");
    EXPECT_EQ(TrimString(String(" y ", kMemFile), " ").GetLabel(), kMemFile);
}

TEST(StringUtilityTest, ReplaceAll)
{
    String crlf("a\r\nb");
    ReplaceAll(crlf, "\r\n", "\n");
    EXPECT_STREQ(crlf.CStr(), "a\nb");

    String words("one two one two one");
    // The search starts at 1, so the "one" at 0 stays and those at 8 and 16 are replaced.
    ReplaceAll(words, "one", "three", 1);
    EXPECT_STREQ(words.CStr(), "one two three two three");

    // Single characters: the whole text, in place, whatever the start.
    char buffer[] = "a/b/c/d";
    String borrowed = String::Borrow(buffer);
    // The slashes are at 1, 3 and 5; the first two change although they lie before the start of 4.
    ReplaceAll(borrowed, "/", "\\", 4);
    EXPECT_STREQ(borrowed.CStr(), "a\\b\\c\\d");
    EXPECT_STREQ(buffer, "a/b/c/d");

    String unchanged("abc");
    // An empty pattern leaves the text alone.
    ReplaceAll(unchanged, "", "x");
    ReplaceAll(unchanged, "zz", "x");
    EXPECT_STREQ(unchanged.CStr(), "abc");

    String shrink("xxxxxxxx");
    // The search goes on after each match, so 8 characters give four separate pairs.
    ReplaceAll(shrink, "xx", "y");
    EXPECT_STREQ(shrink.CStr(), "yyyy");
}

TEST(StringUtilityTest, SplitString)
{
    const auto split = [](const char* text, int maximum)
    {
        std::vector<String> parts;
        SplitString(String(text), ',', parts, maximum);
        std::vector<std::string> out;
        for (const String& s : parts)
            out.emplace_back(s.CStr());
        return out;
    };
    // Empty parts are dropped, and a maximum of 0 or less means no limit.
    EXPECT_EQ(split(",a,,b,", 0), (std::vector<std::string>{"a", "b"}));
    // With a limit, the last part is the untouched rest: after "a" and its comma that is ",b,",
    // separators included.
    EXPECT_EQ(split(",a,,b,", 2), (std::vector<std::string>{"a", ",b,"}));
    EXPECT_EQ(split("a,b,c", 1), (std::vector<std::string>{"a,b,c"}));
    EXPECT_EQ(split("", 0), (std::vector<std::string>{}));
    EXPECT_EQ(split(",,,", -1), (std::vector<std::string>{}));

    std::vector<String> parts;
    SplitString(String("p,q", kMemFile), ',', parts);
    ASSERT_EQ(parts.size(), 2u);
    // Each part carries the label of the string it was cut from.
    EXPECT_EQ(parts[1].GetLabel(), kMemFile);
}

TEST(StringUtilityTest, FileTimeToTimestamp)
{
    // 2001-09-09 01:46:40 UTC = 1,000,000,000 s after 1970, plus 1234567 ticks.
    const uint64_t fileTime = (1000000000ULL + 11644473600ULL) * 10000000ULL + 1234567;
    FileTimestamp stamp;
    // The input counts ticks of 100 ns from 1601; 11,644,473,600 seconds lie between that and
    // 1970.
    FileTimeToTimestamp(fileTime, stamp);
    EXPECT_EQ(stamp.secondsHigh, 0);
    // 1234567 does not fit in 16 bits, so the low half is expected: 1234567 - 18 * 65536 = 54919.
    EXPECT_EQ(stamp.ticks, static_cast<uint16_t>(1234567));
    EXPECT_EQ(stamp.secondsLow, 1000000000u);

    // Beyond 32 bits of seconds: 0x1'0000'0005 s.
    FileTimeToTimestamp((0x100000005ULL + 11644473600ULL) * 10000000ULL, stamp);
    // The seconds are split at 32 bits: 0x100000005 gives 1 above and 5 below.
    EXPECT_EQ(stamp.secondsHigh, 1);
    EXPECT_EQ(stamp.ticks, 0);
    EXPECT_EQ(stamp.secondsLow, 5u);

    // The view points at a local variable, so Clear may only reset the pointer and the count, not
    // free the memory.
    SmallVector<int> view{reinterpret_cast<int*>(&stamp), 2};
    view.Clear();
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.count, 0u);
}
} // namespace
