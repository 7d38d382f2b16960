/*
 * Pins down the contract of the player's String and StringVector through exact results. Text
 * operations are checked on literals with known answers, storage by asking whether a string is
 * inline or owned and what its capacity is, and memory labels by building operands with different
 * ones. Several cases pass a container its own contents, where growth could invalidate the source.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shell/System/PlayerStrings.h"

namespace
{
TEST(PlayerStringsTest, ToLowerTouchesAsciiLettersOnly)
{
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x84
    // would swallow the "Bc".
    const String text("\xc3\x84"
                      "Bc/\xc3\x9cZ-9",
                      kMemTest);
    const String lowered = ToLower(text);
    EXPECT_STREQ(lowered.CStr(), "\xc3\x84"
                                 "bc/\xc3\x9cz-9");
    EXPECT_EQ(lowered.GetLabel(), kMemTest);
    EXPECT_STREQ(ToLower(String::Borrow("BORROWED")).CStr(), "borrowed");

    EXPECT_TRUE(EqualsNoCase(String("Player.Log"), "player.LOG"));
    EXPECT_FALSE(EqualsNoCase(String("\xc3\x84"), "\xc3\xa4")); // only A to Z fold
    EXPECT_FALSE(EqualsNoCase(String("a"), nullptr));
    // Parsing skips leading spaces, stops at the first non-digit, and gives 0 when no number
    // starts the text.
    EXPECT_EQ(ToInt(String("42abc")), 42);
    EXPECT_EQ(ToInt(String("  -17")), -17);
    EXPECT_EQ(ToInt(String("x1")), 0);
}

TEST(PlayerStringsTest, FindLastOfSearchesBackwardsFromTheStart)
{
    struct Case
    {
        const char* text;
        size_t start;
        size_t expected;
    };
    // The start index is itself searched and npos means from the end: "a/b/c" from 2 begins at 'b'
    // and finds 1, not the later slash at 3.
    const Case cases[] = {
        {"a/b/c", String::npos, 3},       {"abc", String::npos, String::npos},
        {"", String::npos, String::npos}, {"/abc", 0, 0},
        {"a/bc", 0, String::npos},        {"a/b/c", 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).FindLastOf("/", c.start), c.expected) << c.text << " from " << c.start;
}

TEST(PlayerStringsTest, StorageAndReplacementRules)
{
    String s(kMemTest);
    ASSERT_TRUE(s.Reserve(15));
    EXPECT_TRUE(s.IsInline());
    // Fifteen characters are the most that fit inline; sixteen move to owned storage of exactly
    // that capacity.
    ASSERT_TRUE(s.Reserve(16));
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.Capacity(), 16u);

    String borrowed = String::Borrow("borrowed text that is long");
    ASSERT_NE(borrowed.GetMutableData(), nullptr);
    EXPECT_TRUE(borrowed.IsOwned());

    String erased("0123456789");
    // A count past the end is clamped: only the 3 characters from index 7 go.
    ASSERT_TRUE(erased.Erase(7, 100));
    EXPECT_STREQ(erased.CStr(), "0123456");
    ASSERT_TRUE(erased.Erase(2, 0));
    EXPECT_STREQ(erased.CStr(), "0123456");

    // Sources inside the string, below and above the stack copy's size.
    for (size_t length : {10, 2500})
    {
        std::string expected(length, 'q');
        expected += "tail";
        String own(expected.c_str());
        // With length 10 the 14 characters start inline and double to 28, so the storage changes
        // while the source still points into it.
        ASSERT_TRUE(own.Replace(0, 0, own.CStr(), own.Length()));
        EXPECT_EQ(std::string(own.CStr()), expected + expected);
    }
}

TEST(PlayerStringsTest, ConcatenationsTakeTheStringOperandsLabel)
{
    const String first("first ", kMemTest);
    const String second("second", kMemFile);
    const String both = ConcatStringString(first, second);
    EXPECT_STREQ(both.CStr(), "first second");
    EXPECT_EQ(both.GetLabel(), kMemTest);
    const String withText = ConcatStringCStr(second, " and more text beyond the inline size");
    EXPECT_STREQ(withText.CStr(), "second and more text beyond the inline size");
    EXPECT_EQ(withText.GetLabel(), kMemFile);
    // The label follows the String operand even when it comes second.
    const String textFirst = ConcatCStrString("the ", second);
    EXPECT_STREQ(textFirst.CStr(), "the second");
    EXPECT_EQ(textFirst.GetLabel(), kMemFile);
}

TEST(PlayerStringsTest, StringVectorCopiesItsOwnElementsWhileGrowing)
{
    StringVector vector(kMemTest);
    ASSERT_TRUE(vector.PushBack(String("an element long enough for the heap")));
    for (int i = 0; i < 4; ++i)
    {
        // Full at sizes 1, 2 and 4: the argument lives in the storage being replaced.
        ASSERT_TRUE(vector.PushBack(vector[vector.Size() - 1]));
    }
    ASSERT_EQ(vector.Size(), 5u);
    // Capacity doubles from 1 to 2, 4 and 8, so the fifth element leaves room for three.
    EXPECT_EQ(vector.Capacity(), 8u);
    for (const String& element : vector)
        EXPECT_STREQ(element.CStr(), "an element long enough for the heap");

    // Destroying also gives up the capacity, yet the vector must accept new elements afterwards.
    DestroyStringVector(vector);
    EXPECT_TRUE(vector.Empty());
    EXPECT_EQ(vector.Capacity(), 0u);
    ASSERT_TRUE(vector.PushBack(String("again")));
    EXPECT_STREQ(vector[0].CStr(), "again");
}
} // namespace
