#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"

namespace
{
TEST(PathNameUtilityTest, GetLastPathNameComponent)
{
    EXPECT_STREQ(GetLastPathNameComponent(String("a/b/file.txt")).CStr(), "file.txt");
    EXPECT_STREQ(GetLastPathNameComponent(String("file.txt")).CStr(), "file.txt");
    EXPECT_STREQ(GetLastPathNameComponent(String("a/b/")).CStr(), "");
    EXPECT_STREQ(GetLastPathNameComponent(String("")).CStr(), "");
    EXPECT_EQ(GetLastPathNameComponent(String("x/y", kMemFile)).GetLabel(), kMemFile);

    // The range form points into the range and ignores what lies past it.
    const char* text = "dir/name/more";
    EXPECT_EQ(GetLastPathNameComponent(text, 8), text + 4);
    EXPECT_EQ(GetLastPathNameComponent(text, 3), text);
}

TEST(PathNameUtilityTest, ConvertBackslashesToSlashes)
{
    char path[] = "C:\\dir\\sub/file.cpp";
    ConvertBackslashesToSlashes(path);
    EXPECT_STREQ(path, "C:/dir/sub/file.cpp");
    ConvertBackslashesToSlashes(nullptr);
}
} // namespace
