#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/WString.h"

namespace
{
std::u16string Units(const WString& s)
{
    return std::u16string(s.CStr(), s.Length());
}

TEST(WStringTest, InlineUpToSevenUnitsThenHeap)
{
    WString s;
    ASSERT_TRUE(s.Assign(u"1234567", 7));
    EXPECT_TRUE(s.IsInline());
    ASSERT_TRUE(s.Assign(u"12345678", 8));
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(Units(s), u"12345678");
    EXPECT_EQ(s.CStr()[8], 0);
    ASSERT_TRUE(s.Reserve(3));
    EXPECT_FALSE(s.IsInline()); // the length (8) does not fit inline
    ASSERT_TRUE(s.Resize(2));
    ASSERT_TRUE(s.Reserve(2));
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(Units(s), u"12");
}

TEST(WStringTest, Utf8Conversion)
{
    WString s;
    ASSERT_TRUE(Utf8ToWString("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", 10, s));
    // Outside the Basic Multilingual Plane: U+FFFD, as the engine's conversion does.
    EXPECT_EQ(Units(s), u"a\u00e4\u20ac\uFFFD");
    EXPECT_EQ(s.CStr()[s.Length()], 0);

    // A failed conversion leaves an empty result, also after a longer text.
    ASSERT_TRUE(Utf8ToWString("a text longer than seven units", 30, s));
    EXPECT_FALSE(Utf8ToWString("ok\x80", 3, s));
    EXPECT_TRUE(s.Empty());
    EXPECT_TRUE(s.IsInline());
}

TEST(WStringTest, ConvertToWindowsPath)
{
    WString s;
    ConvertToWindowsPath("C:/Users/p\xc3\xa4ivi/log.txt", s);
    EXPECT_EQ(Units(s), u"C:\\Users\\p\u00e4ivi\\log.txt");
    ConvertToWindowsPath(nullptr, s);
    EXPECT_TRUE(s.Empty());
}
} // namespace
