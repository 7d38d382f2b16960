/*
 * Checks the path helpers mostly through tables of inputs and expected results, each failure
 * naming its input. The tests need no files on disk: the paths are plain text. The rules that
 * recur are that the forward slash is the separator unless a helper's name or result shows
 * otherwise, and that folder names match only as whole components.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"

namespace
{
// One row for helpers taking one or two strings. Tables for one-argument helpers leave second
// empty and never read it.
struct TwoPartCase
{
    const char* first;
    const char* second;
    const char* expected;
};

TEST(PathHelpersTest, AppendPathNameUsesOneSeparator)
{
    // At most one slash is dropped at the joint, so "a//" and "/b" still give "a//b". An empty
    // side adds no separator. A backslash does not count as one, hence "x\/y".
    const TwoPartCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"", "b", "b"},        {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"a//", "/b", "a//b"}, {"x\\", "y", "x\\/y"},
    };
    for (const TwoPartCase& c : cases)
        EXPECT_STREQ(AppendPathName(c.first, c.second).CStr(), c.expected) << c.first << " + " << c.second;
    EXPECT_STREQ(AppendPathNameWindows("a\\", "\\b").CStr(), "a\\b");
    EXPECT_STREQ(AppendPathNameWindows("a", "b").CStr(), "a\\b");
    // The result keeps the memory label of the first string.
    EXPECT_EQ(AppendPathName(String("a", kMemFile), "b").GetLabel(), kMemFile);
}

TEST(PathHelpersTest, Extensions)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
    };
    // Only a dot in the last component counts, and the last such dot wins: "file.tar.gz" splits
    // into "file.tar" and "gz". A trailing dot gives an empty extension but is still removed.
    const Case cases[] = {
        {"dir.old/file", "", "dir.old/file"},
        {"file.tar.gz", "gz", "file.tar"},
        {"file", "", "file"},
        {"a/b.", "", "a/b"},
        {".hidden", "hidden", ""},
        {"a.b/c.d", "d", "a.b/c"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetPathNameExtension(c.path).CStr(), c.extension) << c.path;
        EXPECT_STREQ(DeletePathNameExtension(c.path).CStr(), c.withoutExtension) << c.path;
    }
    EXPECT_STREQ(AppendPathNameExtension("data", "bak").CStr(), "data.bak");
    EXPECT_STREQ(AppendPathNameExtension("data", "").CStr(), "data");
}

TEST(PathHelpersTest, DeleteLastPathNameComponent)
{
    // A trailing slash does not count as an empty component, so "a/b/" gives "a". The root
    // survives as "/" when something follows it, while "/" alone gives nothing.
    const TwoPartCase cases[] = {
        {"a/b/", "", "a"}, {"/a", "", "/"},  {"a", "", ""}, {"a/b/c", "", "a/b"},
        {"a//b", "", "a"}, {"//a", "", "/"}, {"/", "", ""}, {"", "", ""},
    };
    for (const TwoPartCase& c : cases)
        EXPECT_STREQ(DeleteLastPathNameComponent(c.first).CStr(), c.expected) << c.first;
    // To this form "a\b" is a single component, so nothing remains.
    EXPECT_STREQ(DeleteLastPathNameComponent("a\\b").CStr(), "");
    EXPECT_STREQ(DeleteLastPathNameComponentAnySeparator("a\\b/c\\").CStr(), "a\\b");
    EXPECT_STREQ(DeleteLastPathNameComponentAnySeparator("\\x").CStr(), "/");
}

TEST(PathHelpersTest, FirstComponentLeadingSlashAndSeparators)
{
    EXPECT_STREQ(DeleteFirstPathNameComponent("a/b/c").CStr(), "b/c");
    EXPECT_STREQ(DeleteFirstPathNameComponent("abc").CStr(), "");

    // Only a single slash with something other than a slash after it is trimmed.
    const TwoPartCase trims[] = {{"/a", "", "a"}, {"//a", "", "//a"}, {"/", "", "/"}, {"a/", "", "a/"}};
    for (const TwoPartCase& c : trims)
        EXPECT_STREQ(TrimLeadingSlash(c.first).CStr(), c.expected) << c.first;

    String path("a/b/c");
    ConvertSlashesToBackslashes(path);
    EXPECT_STREQ(path.CStr(), "a\\b\\c");
}

TEST(PathHelpersTest, SkipPathPrefix)
{
    // The 8 is the length of "archive:". The whole mixed run of separators after the prefix is
    // skipped too. With true the prefix counts only at the start; with false it is also found
    // further in.
    const char* path = "archive:/\\/CAB-1/level0";
    EXPECT_STREQ(SkipPathPrefix(path, "archive:", 8, true), "CAB-1/level0");
    EXPECT_STREQ(SkipPathPrefix("other/x", "archive:", 8, true), "other/x");
    EXPECT_STREQ(SkipPathPrefix("/x", "archive:", 8, true), "x"); // separators go even without the prefix
    EXPECT_STREQ(SkipPathPrefix("data/archive:/a", "archive:", 8, false), "a");
    EXPECT_STREQ(SkipPathPrefix("data/a", "archive:", 8, false), "data/a");
}

TEST(PathHelpersTest, IsPathUnder)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool under;
    };
    // Case is ignored and a folder lies under itself. "Assets/Foobar" is not under "Assets/Foo",
    // because the match must end at a component boundary.
    const Case cases[] = {
        {"Assets/Foo/x", "assets/foo", true}, {"Assets/Foobar", "Assets/Foo", false},
        {"Assets/Foo", "Assets/Foo", true},   {"Assets", "", true},
        {"Assets/Foobar", "Assets/", true},   {"Asset", "Assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathUnder(c.path, c.folder), c.under) << c.path << " under " << c.folder;
}

TEST(PathHelpersTest, RebasePathMovesOnlyPathsBelowTheOldBase)
{
    // A moved path comes back with forward slashes throughout.
    EXPECT_STREQ(RebasePath("Assets\\Sub\\x.png", "Assets", "Library/Cache").CStr(), "Library/Cache/Sub/x.png");
    EXPECT_STREQ(RebasePath("Assets/x", "Assets/", "New").CStr(), "New/x");
    EXPECT_STREQ(RebasePath("Assets", "Assets", "New").CStr(), "New");
    // Not below the old base: unchanged, whatever its separators.
    EXPECT_STREQ(RebasePath("Other\\x", "Assets", "New").CStr(), "Other\\x");
    EXPECT_STREQ(RebasePath("Assetsx/y", "Assets", "New").CStr(), "Assetsx/y");
    EXPECT_STREQ(RebasePath("As", "Assets", "New").CStr(), "As");
}
} // namespace
