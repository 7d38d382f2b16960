/*
 * Checks how the last component is found, how backslashes are converted in a character buffer, and
 * which file URLs are turned into local paths. Text that is not a file URL passes through
 * unchanged, while a file URL that names no usable local path is refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"

namespace
{
TEST(PathNameUtilityTest, GetLastPathNameComponent)
{
    EXPECT_STREQ(GetLastPathNameComponent(String("a/b/file.txt")).CStr(), "file.txt");
    EXPECT_STREQ(GetLastPathNameComponent(String("file.txt")).CStr(), "file.txt");
    // A trailing slash means an empty last name, not the folder's name.
    EXPECT_STREQ(GetLastPathNameComponent(String("a/b/")).CStr(), "");
    EXPECT_STREQ(GetLastPathNameComponent(String("")).CStr(), "");
    EXPECT_EQ(GetLastPathNameComponent(String("x/y", kMemFile)).GetLabel(), kMemFile);

    // The range form points into the range and ignores what lies past it.
    const char* text = "dir/name/more";
    // Eight characters cover "dir/name", so the name starts at offset 4. Three cover just "dir",
    // which has no slash, so the range's start is returned.
    EXPECT_EQ(GetLastPathNameComponent(text, 8), text + 4);
    EXPECT_EQ(GetLastPathNameComponent(text, 3), text);
}

TEST(PathNameUtilityTest, ConvertBackslashesToSlashes)
{
    // An array, not a pointer to a literal, because the text is changed in place.
    char path[] = "C:\\dir\\sub/file.cpp";
    ConvertBackslashesToSlashes(path);
    EXPECT_STREQ(path, "C:/dir/sub/file.cpp");
    ConvertBackslashesToSlashes(nullptr);
}

TEST(PathNameUtilityTest, FileUrlsNameTheirLocalPath)
{
    const struct
    {
        const char* url;
        bool ok;
        const char* path;
    } cases[] = {
        {"file:///data/clip.webm", true, "/data/clip.webm"},
        {"file://localhost/data/clip.webm", true, "/data/clip.webm"},
        {"FILE://LocalHost/data/clip.webm", true, "/data/clip.webm"},
        {"file:/data/clip.webm", true, "/data/clip.webm"},
        {"file:///data/my%20clip.webm", true, "/data/my clip.webm"},
        {"http://host/clip.webm", true, "http://host/clip.webm"},
        {"/data/clip.webm", true, "/data/clip.webm"},
        {"file://server/share/clip.webm", false, nullptr},
        {"file://localhost", false, nullptr},
        {"file:relative/clip.webm", false, nullptr},
        {"file:///data/bad%2", false, nullptr},
        {"file:///data/nul%00.webm", false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        String path;
        EXPECT_EQ(FileUrlToLocalPath(c.url, path), c.ok);
        // Refused rows have a null path, so the output is compared only after success.
        if (c.ok)
        {
            EXPECT_STREQ(path.CStr(), c.path);
        }
    }
}
} // namespace
