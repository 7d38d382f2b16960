/*
 * Tests the conversion of UTF-8 into caller-supplied wide buffers, the formatting of system
 * message templates with inserts, and the texts for error codes. The conversions return the units
 * written including the terminator, or 0 on failure, and the formatter answers a bad template with
 * an empty string.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Runtime/Shell/Services/ErrorText.h"

namespace
{
std::u16string Units(const char16_t* buffer)
{
    return std::u16string(buffer);
}

TEST(ErrorTextTest, Utf8ToWideFillsCallerBuffersOrLeavesThemEmpty)
{
    char16_t buffer[8];
    EXPECT_EQ(Utf8ToWide("p\xc3\xa4iv\xc3\xa4", buffer, 8), 6u); // five units and the terminator
    EXPECT_EQ(Units(buffer), u"p\u00e4iv\u00e4");
    EXPECT_EQ(Utf8ToWide("1234567", buffer, 8), 8u); // exactly fits
    // Eight characters and the terminator need nine units. The call fails as a whole and empties
    // the buffer instead of cutting the text short.
    EXPECT_EQ(Utf8ToWide("12345678", buffer, 8), 0u);
    EXPECT_EQ(buffer[0], 0);
    // The last byte opens a two-byte sequence that never continues, so the valid "ok" before it is
    // dropped too.
    EXPECT_EQ(Utf8ToWide("ok\xc3", buffer, 8), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(Utf8ToWide("", buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(Utf8ToWide("x", nullptr, 8), 0u);

    // The path has 14 characters and needs 15 units with its terminator: too many for 8, but fine
    // for 32.
    EXPECT_EQ(Utf8ToWindowsPath("C:/Games/Demo/", buffer, 8), 0u);
    char16_t path[32];
    EXPECT_EQ(Utf8ToWindowsPath("C:/Games/Demo/", path, 32), 15u);
    EXPECT_EQ(Units(path), u"C:\\Games\\Demo\\");
}

TEST(ErrorTextTest, SystemMessageInsertsAndEscapes)
{
    struct Case
    {
        const char16_t* messageTemplate;
        std::initializer_list<SystemMessageInsert> inserts;
        const char16_t* expected;
    };
    // Inserts are numbered from 1, and "%12" means the twelfth, not the first followed by a 2.
    // "%0" ends the message, so "ignored" is lost.
    const Case cases[] = {
        {u"%2 before %1", {u"one", u"two"}, u"two before one"},
        {u"error %1!#x! (%1!d!)", {5}, u"error 0x5 (5)"},
        {u"[%1!04u!] [%2!-5s!] [%2!5s!] [%2!.2s!]", {7u, u"ab"}, u"[0007] [ab   ] [   ab] [ab]"},
        {u"%1!I64d! %1!lx! %2!c!", {int64_t(-2), int('Z')}, u"-2 fffffffffffffffe Z"},
        {u"100%% %. %! % done%0ignored", {}, u"100% . !  done"},
        {u"line%nnext%rcr%ttab", {}, u"line\r\nnext\rcr\ttab"},
        {u"%12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, u"twelve"}, u"twelve"},
        // What the system formatter refuses gives nothing.
        {u"%3", {u"one", u"two"}, u""},
        {u"%1!s!", {5}, u""},
        {u"%1!d!", {u"text"}, u""},
        {u"%1!f!", {5}, u""},
        {u"%1!x", {5}, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSystemMessage(c.messageTemplate, c.inserts), StdWString(c.expected))
            << std::string(c.messageTemplate, c.messageTemplate + std::u16string(c.messageTemplate).size());
}

TEST(ErrorTextTest, ErrorCodesAndTheirTexts)
{
    EXPECT_STREQ(WinErrorToString(EACCES).CStr(), strerrordesc_np(EACCES));
    EXPECT_STREQ(WinErrorToString(EACCES).CStr(), "Permission denied");
    EXPECT_STREQ(WinErrorToString(99999).CStr(), "Unknown error [99999]");
    EXPECT_STREQ(WinErrorToString(-1).CStr(), "Unknown error [-1]");

    EXPECT_STREQ(DescribeSystemError(ENOENT).CStr(), "Operation has failed with error 0x2: No such file or directory");
    // 99999 is 0x1869f. An unknown code leaves nothing after the colon here, whereas
    // WinErrorToString gives a text with the number.
    EXPECT_STREQ(DescribeSystemError(99999).CStr(), "Operation has failed with error 0x1869f: ");
}
} // namespace
