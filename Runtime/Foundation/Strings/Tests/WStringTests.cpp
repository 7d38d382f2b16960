/*
 * Exercises the UTF-16 string through its inline, owned and borrowed states, then the UTF-8
 * conversions that fill it. Checks of the text mostly go through one helper that compares the
 * counted units and the zero after them, so a missed terminator fails there as well. Several tests
 * take one string through a series of states, so their steps depend on the order in which they
 * stand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/WString.h"

namespace
{
std::u16string Units(const WString& s)
{
    // Built from pointer and length, not from the terminator, so zero units inside the text take
    // part in the comparison.
    return std::u16string(s.CStr(), s.Length());
}

// Every state keeps a zero after the text.
void ExpectText(const WString& s, const std::u16string& text)
{
    EXPECT_EQ(Units(s), text);
    // The unit at index Length() belongs to the storage in each state: the inline array has 8
    // units, an owned buffer 2 spare bytes, and a lender must supply its own zero.
    EXPECT_EQ(s.CStr()[s.Length()], 0);
}

TEST(WStringTest, InlineUpToSevenUnitsThenAnOwnedBufferOfExactCapacity)
{
    WString s;
    ASSERT_TRUE(s.Assign(u"1234567", 7));
    EXPECT_TRUE(s.IsInline());
    ASSERT_TRUE(s.Assign(u"12345678", 8));
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.Capacity(), 8u); // 2 x 8 + 2 = 18 bytes
    ExpectText(s, u"12345678");

    ASSERT_TRUE(s.Reserve(3)); // never below the length
    EXPECT_TRUE(s.IsOwned());
    // Shortening alone keeps the heap buffer; the Reserve that follows moves the two units back
    // into the object.
    ASSERT_TRUE(s.Resize(2));
    ASSERT_TRUE(s.Reserve(2));
    EXPECT_TRUE(s.IsInline());
    ExpectText(s, u"12");
    // The inline array still holds units of the first text here: after the move back it reads 1,
    // 2, 0, 4, 5. Resize must zero indexes 2 to 4, or the old 4 and 5 would show up again.
    ASSERT_TRUE(s.Resize(5));
    ExpectText(s, std::u16string(u"12\0\0\0", 5));
}

TEST(WStringTest, AssigningPartOfItsOwnTextKeepsExactlyThatPart)
{
    // The first text has 6 units and stays inline, the second has 25 and is owned, so both kinds
    // of storage go through the overlapping move.
    for (const char16_t* text : {u"abcdef", u"a longer text on the heap"})
    {
        WString s;
        std::u16string original(text);
        ASSERT_TRUE(s.Assign(text, original.size()));
        ASSERT_TRUE(s.Assign(s.CStr() + s.Length() - 3, 3));
        ExpectText(s, original.substr(original.size() - 3));
        // A count reaching past the text is cut at its end.
        ASSERT_TRUE(s.Assign(s.CStr() + 1, 100));
        ExpectText(s, original.substr(original.size() - 2));
    }
}

TEST(WStringTest, CopiesOfABorrowedStringBorrowUntilTheyAreChanged)
{
    const char16_t lender[] = u"borrowed text";
    WString borrowed(kMemTest);
    // The array holds 13 units and its zero, which meets the demand that borrowed text is
    // terminated.
    borrowed.AssignBorrowed(lender, 13);
    EXPECT_TRUE(borrowed.IsBorrowed());
    EXPECT_EQ(borrowed.Capacity(), 13u);

    WString copy = WString::Copy(borrowed);
    EXPECT_TRUE(copy.IsBorrowed());
    EXPECT_EQ(copy.CStr(), lender);
    EXPECT_EQ(copy.GetLabel(), kMemTest);

    // The first write gives the copy 13 units of its own; 13 - 8 + 4 leaves 9 units of text, still
    // in the owned buffer.
    ASSERT_TRUE(copy.Replace(0, 8, u"lent", 4));
    EXPECT_TRUE(copy.IsOwned());
    ExpectText(copy, u"lent text");
    EXPECT_EQ(std::u16string(lender), u"borrowed text");

    // Shrinking or writing a borrowed string never touches the lender either.
    WString other(kMemTest);
    other.AssignWString(borrowed);
    ASSERT_TRUE(other.Resize(3));
    ExpectText(other, u"bor");
    other.AssignWString(borrowed);
    // The source is the lender's buffer itself. Four units fit inline, so the string lets go of
    // the borrowed pointer and copies from memory that is still valid.
    ASSERT_TRUE(other.Assign(other.CStr() + 9, 4));
    ExpectText(other, u"text");
    EXPECT_EQ(std::u16string(lender), u"borrowed text");
}

TEST(WStringTest, ReplaceGrowsShrinksAndTakesSourcesFromItself)
{
    struct Case
    {
        const char16_t* start;
        size_t position;
        size_t count;
        const char16_t* source;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abc", 1, 1, u"XYZW", u"aXYZWc"},          // grows past the inline buffer
        {u"a long heap text", 2, 100, u"!", u"a !"}, // count cut to the text
        {u"abcdefghij", 0, 5, u"", u"fghij"},        // shrinks
        {u"abc", 3, 0, u"def", u"abcdef"},           // appends
        {u"abc", 9, 0, u"d", u"abcd"},               // a position past the end appends
    };
    for (const Case& c : cases)
    {
        WString s;
        s.Assign(c.start, std::u16string(c.start).size());
        ASSERT_TRUE(s.Replace(c.position, c.count, c.source, std::u16string(c.source).size()));
        ExpectText(s, c.expected);
    }

    WString self;
    self.Assign(u"0123456789", 10);
    // 10 - 2 + 5 needs 13 units and the capacity is 10, so the buffer is reallocated while the
    // source points into it. The result is right only if 56789 was saved beforehand.
    ASSERT_TRUE(self.Replace(0, 2, self.CStr() + 5, 5)); // source moves with the text
    ExpectText(self, u"5678923456789");

    // A large source from the string itself is copied aside through a temporary allocation.
    std::u16string big(1500, u'x');
    big += u"END";
    WString large;
    large.Assign(big.data(), big.size());
    // 1503 units are 3006 bytes, more than the stack copy in Replace takes.
    ASSERT_TRUE(large.Replace(large.Length(), 0, large.CStr(), large.Length()));
    ExpectText(large, big + big);
}

TEST(WStringTest, ConstructionAndRanges)
{
    const std::u16string text = u"range of units";
    WString ranged(text.data(), text.data() + 5, kMemTest);
    ExpectText(ranged, u"range");
    EXPECT_EQ(ranged.GetLabel(), kMemTest);
    ExpectText(WString::FromStdWString(text, kMemTest), text);
    WString fromC = WString::FromCString(u"zero-terminated");
    ExpectText(fromC, u"zero-terminated");
    EXPECT_EQ(fromC.GetLabel(), kMemString);
    ExpectText(WString::FromCString(nullptr), u"");

    WString s;
    ASSERT_TRUE(s.AssignRange(text.data() + 9, text.data() + 14));
    ExpectText(s, u"units");
    // The range covers indexes 1 to 3 of the current text; clearing first would destroy it, so
    // this goes through the overlapping Assign.
    ASSERT_TRUE(s.AssignRange(s.CStr() + 1, s.CStr() + 4)); // its own units
    ExpectText(s, u"nit");

    DynamicArray<char16_t> units(kMemTest);
    for (char16_t c : text)
        ASSERT_TRUE(WString::PushBack(units, c));
    EXPECT_EQ(std::u16string(units.Data(), units.Size()), text);
    EXPECT_EQ(units.Capacity(), 16u); // doubled from 1
}

TEST(WStringTest, Utf8ConversionsFollowTheSystemConversion)
{
    WString s;
    // The 10 bytes are sequences of 1, 2, 3 and 4 bytes and give 1 + 1 + 1 + 2 = 5 units.
    ASSERT_TRUE(Utf8ToWString("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", 10, s));
    ExpectText(s, u"a\u00e4\u20ac\U0001F600"); // a surrogate pair beyond the BMP

    // Ill-formed input gives an empty result, also after a longer text.
    const char* illFormed[] = {"ok\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "trail\xe2\x82"};
    // The inputs are, in order, a stray continuation byte, an overlong form, an encoded surrogate,
    // a code point above U+10FFFF and a sequence cut at the end.
    for (const char* bad : illFormed)
    {
        // Thirty units force an owned buffer, so the inline check below proves that the failure
        // released it.
        ASSERT_TRUE(Utf8ToWString("a text longer than seven units", 30, s));
        EXPECT_FALSE(Utf8ToWString(bad, strlen(bad), s)) << bad;
        EXPECT_TRUE(s.Empty());
        EXPECT_TRUE(s.IsInline()); // the owned buffer was freed
    }
    EXPECT_TRUE(Utf8ToWString("", 0, s));
    EXPECT_TRUE(s.Empty());

    char16_t small[2];
    // Three units do not fit in two, which is reported as 0; with a null output the same text is
    // only measured.
    EXPECT_EQ(SystemUtf8ToUtf16("abc", 3, small, 2), 0u);
    EXPECT_EQ(SystemUtf8ToUtf16("abc", 3, nullptr, 0), 3u);

    StdWString wide = u"stale";
    ASSERT_TRUE(Utf8StringToStdWString("p\xc3\xa4iv\xc3\xa4", wide));
    EXPECT_EQ(wide, u"p\u00e4iv\u00e4");
    // The earlier text must be gone after a failure, not merely left in place with a false result.
    EXPECT_FALSE(Utf8ToStdWString("\xff", 1, wide));
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(Utf8CStrToStdWString(""), StdWString());
    EXPECT_EQ(Utf8CStrToStdWString(nullptr), StdWString());
    EXPECT_EQ(Utf8CStrToStdWString("Batch \xe2\x82\xac"), u"Batch \u20ac");
}

TEST(WStringTest, PathsGetBackslashesOnly)
{
    WString s;
    // Each slash is replaced on its own, so the doubled one stays doubled.
    ASSERT_TRUE(Utf8PathToWindowsPath(String("C:/Users/p\xc3\xa4ivi//log.txt"), s));
    ExpectText(s, u"C:\\Users\\p\u00e4ivi\\\\log.txt");
    ConvertToWindowsPath(nullptr, s);
    EXPECT_TRUE(s.Empty());
}
} // namespace
