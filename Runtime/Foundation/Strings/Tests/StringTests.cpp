/*
 * Pins down how String moves between three storage states: inline for up to 15 characters, an
 * owned heap buffer of exact size, and a borrowed buffer that it points at without writing. The
 * state is read through IsInline, IsOwned, IsBorrowed and Capacity, and reuse of a buffer is shown
 * by comparing CStr() pointers before and after an operation. Later tests cover editing, also from
 * the string's own text, then searching, moving and comparing. Each test builds its own strings,
 * so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Strings/CompareStrings.h"
#include "Runtime/Foundation/Strings/String.h"

namespace
{
void ExpectTerminated(const String& s)
{
    // strlen stops at the first zero byte, so this helper suits only strings without embedded
    // zeros.
    EXPECT_EQ(s.CStr()[s.Length()], '\0');
    EXPECT_EQ(strlen(s.CStr()), s.Length());
}

TEST(StringTest, InlineUpToFifteenCharactersThenExactHeapBuffer)
{
    String s;
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.GetLabel(), kMemString);
    // 15 characters is the longest text that stays inline; the next Assign has one more and has to
    // go to the heap.
    s.Assign("123456789012345");
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.Capacity(), 15u);

    s.Assign("1234567890123456");
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.Capacity(), 16u); // 17-byte buffer, never rounded up
    EXPECT_STREQ(s.CStr(), "1234567890123456");
    ExpectTerminated(s);

    // Back below 16 characters the owned buffer is reused, not dropped.
    const char* heap = s.CStr();
    s.Assign("short");
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.CStr(), heap);
    ExpectTerminated(s);
}

TEST(StringTest, AssignmentReusesAnOwnedBufferThatIsLargeEnough)
{
    String s;
    s.Reserve(40);
    EXPECT_EQ(s.Capacity(), 40u);
    const char* heap = s.CStr();
    // Ten characters would fit inline, yet Assign keeps the buffer and its capacity of 40. Only
    // the capacity check decides here, not the inline limit.
    s.Assign("0123456789");
    EXPECT_EQ(s.CStr(), heap);
    EXPECT_EQ(s.Capacity(), 40u);
    EXPECT_STREQ(s.CStr(), "0123456789");

    // Larger than the capacity: a new buffer of exactly count + 1 bytes.
    const std::string longer(41, 'x');
    s.Assign(longer.c_str());
    EXPECT_EQ(s.Capacity(), 41u);
    EXPECT_EQ(std::string(s.CStr()), longer);
}

TEST(StringTest, AssigningPartOfItsOwnText)
{
    String inlineText("abcdef");
    inlineText.Assign(inlineText.CStr(), 3);
    EXPECT_STREQ(inlineText.CStr(), "abc");
    EXPECT_EQ(inlineText.Length(), 3u);
    EXPECT_EQ(inlineText.CStr()[3], '\0');

    // A tail of the text moves to the start (overlapping move); the count
    // is cut to the text that is there.
    String owned("0123456789abcdefghij");
    // The text has 20 characters, so 15 remain from offset 5 and the count of 100 becomes 15.
    owned.Assign(owned.CStr() + 5, 100);
    EXPECT_STREQ(owned.CStr(), "56789abcdefghij");
    ExpectTerminated(owned);
}

TEST(StringTest, BorrowedBufferIsNeverWritten)
{
    char buffer[] = "borrowed buffer text of some length";
    const std::string original = buffer;

    String a = String::Borrow(buffer);
    EXPECT_TRUE(a.IsBorrowed());
    EXPECT_EQ(a.CStr(), buffer);
    // Zero capacity marks a borrowed string as having no writable room, although its text is not
    // empty.
    EXPECT_EQ(a.Capacity(), 0u);

    // 20 characters exceed the inline limit, so the string leaves the borrowed buffer for a heap
    // buffer of its own.
    a.Assign("twenty characters!!!");
    EXPECT_TRUE(a.IsOwned());
    EXPECT_STREQ(a.CStr(), "twenty characters!!!");
    EXPECT_EQ(original, buffer);

    String b = String::Borrow(buffer);
    b.Assign("");
    EXPECT_TRUE(b.IsInline());
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(original, buffer);

    // A prefix of the borrowed text goes into the string's own storage.
    String c = String::Borrow(buffer);
    c.Assign(c.CStr(), 8);
    EXPECT_TRUE(c.IsInline());
    EXPECT_STREQ(c.CStr(), "borrowed");
    String d = String::Borrow(buffer);
    d.Assign(d.CStr(), 20);
    EXPECT_TRUE(d.IsOwned());
    EXPECT_EQ(std::string(d.CStr()), original.substr(0, 20));
    EXPECT_EQ(original, buffer);
}

TEST(StringTest, CopyOfABorrowedStringSharesTheBuffer)
{
    // Borrowed copies hold only this pointer, so the array must outlive them all; static storage
    // ensures that.
    static const char kText[] = "a constant text that is borrowed";
    String source = String::Borrow(kText);
    // The target starts with a heap buffer, so the assignment has to change its storage state as
    // well as its text.
    String target("some owned text longer than fifteen");
    target = source;
    EXPECT_TRUE(target.IsBorrowed());
    EXPECT_EQ(target.CStr(), kText);
    EXPECT_EQ(target.Length(), strlen(kText));

    String copy(source);
    EXPECT_TRUE(copy.IsBorrowed());
    EXPECT_EQ(copy.CStr(), kText);

    // Copying a non-borrowed string copies the characters; the target keeps its label.
    String owned("owned characters beyond inline", kMemLog);
    String labelled(kMemFile);
    labelled = owned;
    EXPECT_EQ(labelled.GetLabel(), kMemFile);
    EXPECT_NE(labelled.CStr(), owned.CStr());
    EXPECT_EQ(labelled, owned);
}

TEST(StringTest, ReserveMovesBetweenStorageStates)
{
    String s("12345678");
    s.Reserve(30);
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.Capacity(), 30u);
    EXPECT_STREQ(s.CStr(), "12345678");
    // Unlike Assign, Reserve can give up the heap buffer: both the request (10) and the text (8)
    // fit inline, and the text moves back.
    s.Reserve(10);
    EXPECT_TRUE(s.IsInline());
    EXPECT_STREQ(s.CStr(), "12345678");

    char buffer[] = "short";
    String b = String::Borrow(buffer);
    // Even a request no larger than the borrowed text gives the string its own storage.
    b.Reserve(5);
    EXPECT_TRUE(b.IsInline());
    EXPECT_STREQ(b.CStr(), "short");
    String c = String::Borrow(buffer);
    c.Reserve(20);
    EXPECT_TRUE(c.IsOwned());
    EXPECT_EQ(c.Capacity(), 20u);
    EXPECT_STREQ(c.CStr(), "short");
    EXPECT_STREQ(buffer, "short");
}

TEST(StringTest, MutableDataOfABorrowedStringIsOwnStorage)
{
    char buffer[] = "borrowed!";
    String s = String::Borrow(buffer);
    // The text is copied before the pointer is returned, so a pointer taken earlier from CStr() is
    // not the one to write through.
    char* data = s.GetMutableData();
    EXPECT_NE(data, buffer);
    EXPECT_TRUE(s.IsInline());
    data[0] = 'B';
    EXPECT_STREQ(s.CStr(), "Borrowed!");
    EXPECT_STREQ(buffer, "borrowed!");
}

TEST(StringTest, ReplaceAndAppendGrowExactly)
{
    String s("hello world");
    // 11 - 5 + 15 = 21 characters, and the capacity matches with no spare room for later growth.
    s.Replace(6, 5, "there, everyone", 15);
    EXPECT_STREQ(s.CStr(), "hello there, everyone");
    EXPECT_EQ(s.Capacity(), s.Length());

    // The count is cut to the characters after the position.
    s.Replace(5, 1000, "!", 1);
    // 16 characters follow position 5, so 1000 is cut to 16 and the result has 5 + 1 characters.
    EXPECT_STREQ(s.CStr(), "hello!");

    s.Append(" and more text");
    EXPECT_STREQ(s.CStr(), "hello! and more text");
    s.Insert(0, ">> ", 3);
    EXPECT_STREQ(s.CStr(), ">> hello! and more text");
    // The second argument is a count, not an end position: the 7 characters from index 2 are "
    // hello!".
    s.Erase(2, 7);
    EXPECT_STREQ(s.CStr(), ">> and more text");
    ExpectTerminated(s);
}

TEST(StringTest, ReplaceWithItsOwnText)
{
    // Short source: copied aside on the stack.
    String s("abcdefghijklmnopqrstuvwxyz");
    // The insertion shifts the text by 6. A source read only after the shift would yield "opqrst"
    // at offset 20 instead of "uvwxyz".
    s.Replace(0, 0, s.CStr() + 20, 6);
    EXPECT_STREQ(s.CStr(), "uvwxyzabcdefghijklmnopqrstuvwxyz");
    s.Append(s.CStr(), s.Length());
    EXPECT_STREQ(s.CStr(), "uvwxyzabcdefghijklmnopqrstuvwxyzuvwxyzabcdefghijklmnopqrstuvwxyz");

    // A source of 2,000 bytes or more goes through a temporary block.
    std::string big(3000, 'q');
    // The distinct first character shows where the inserted copy begins; 3,000 equal characters
    // would hide a misplaced one.
    big[0] = 'A';
    String large(big.c_str());
    large.Replace(1, 0, large.CStr(), large.Length());
    EXPECT_EQ(large.Length(), 6000u);
    EXPECT_EQ(std::string(large.CStr()), "A" + big + big.substr(1));

    // A borrowed string being replaced gets its own storage first.
    char buffer[] = "borrowed text";
    String b = String::Borrow(buffer);
    b.Replace(0, 8, "lent", 4);
    EXPECT_STREQ(b.CStr(), "lent text");
    EXPECT_STREQ(buffer, "borrowed text");
}

TEST(StringTest, Find)
{
    const String s("abcabcab");
    struct Case
    {
        const char* pattern;
        size_t start;
        size_t expected;
    };
    // An empty pattern matches at the start position. "abc" from 4 fails because only "ab" is left
    // at 6, and a pattern of 9 characters cannot fit in a text of 8.
    const Case cases[] = {
        {"abc", 0, 0}, {"abc", 1, 3},           {"abc", 4, String::npos},
        {"", 5, 5},    {"cab", 0, 2},           {"abcabcabc", 0, String::npos},
        {"ab", 6, 6},  {"ab", 7, String::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.pattern, c.start), c.expected) << c.pattern << " from " << c.start;

    EXPECT_EQ(s.FindLast("ab"), 6u);
    // The position is the last index where a match may begin, so the match at 6 is ruled out and
    // the one at 3 is found.
    EXPECT_EQ(s.FindLast("ab", 5), 3u);
    EXPECT_EQ(s.FindLast("", 3), 3u);
    // A position beyond the end is cut to the length, 8.
    EXPECT_EQ(s.FindLast("", 100), 8u);
    EXPECT_EQ(s.FindLastOf("a"), 6u);
    EXPECT_EQ(s.FindLastNotOf("ab"), 5u);
    EXPECT_EQ(s.FindFirstNotOf("abc"), String::npos);
    // An empty string has no last character to start from, so the backward search reports npos.
    EXPECT_EQ(String().FindLastOf("a"), String::npos);
}

TEST(StringTest, MoveKeepsTheBuffer)
{
    String a("a text long enough to be on the heap");
    const char* heap = a.CStr();
    // Both strings have the default label, so the heap buffer itself changes hands and the source
    // is left empty but still terminated.
    String b(std::move(a));
    EXPECT_EQ(b.CStr(), heap);
    EXPECT_TRUE(a.Empty());
    ExpectTerminated(a);

    String c;
    c = std::move(b);
    EXPECT_EQ(c.CStr(), heap);

    // Different labels: the characters are copied so each buffer keeps its label.
    String d(kMemLog);
    d = std::move(c);
    EXPECT_EQ(d.GetLabel(), kMemLog);
    EXPECT_STREQ(d.CStr(), "a text long enough to be on the heap");
}

TEST(StringTest, ResizeAndSubstr)
{
    String s("abc");
    s.Resize(20, '-');
    EXPECT_STREQ(s.CStr(), "abc-----------------");
    s.Resize(2);
    EXPECT_STREQ(s.CStr(), "ab");
    EXPECT_STREQ(String("hello world").Substr(6).CStr(), "world");
    // A start beyond the end gives an empty string, not a failure.
    EXPECT_STREQ(String("hello").Substr(10).CStr(), "");

    String path("a\\b\\c");
    path.ConvertToForwardSlashes();
    EXPECT_STREQ(path.CStr(), "a/b/c");
}
TEST(StringTest, CompareStringsOrdersByUnsignedBytesThenLength)
{
    EXPECT_LT(CompareStrings(String("abc"), String("abd")), 0);
    // The shared prefix is equal, so the length decides. The exact value -1 is expected here, not
    // just a negative sign.
    EXPECT_EQ(CompareStrings(String("ab"), String("abc")), -1);
    EXPECT_EQ(CompareStrings(String("abc"), String("abc")), 0);
    // A byte above 127 sorts after every ASCII byte.
    EXPECT_GT(CompareStrings(String("\xE9"), String("z")), 0);
}
} // namespace
