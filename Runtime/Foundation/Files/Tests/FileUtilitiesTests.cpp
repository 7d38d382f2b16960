/*
 * Checks the path-based helper functions and FileStream against real files and folders. Every
 * fixture test has a TemporaryFolder of its own, and PathOf turns names inside it into the
 * absolute paths that the helpers take and the expectations compare with. Tests that use relative
 * names first point the file system's current directory at that folder. This directory is shared
 * by the whole process, so it is changed through a scoped object or put back by hand.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Foundation/Files/FileStream.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
class FileUtilitiesTest : public ::testing::Test
{
protected:
    String PathOf(const std::string& name) const { return String((m_Folder / name).c_str()); }
    TemporaryFolder m_Folder;
};

// Runs body with standard output captured and returns what it printed.
std::string CaptureStdout(void (*body)(const String&), const String& argument)
{
    // GoogleTest allows one capture of standard output at a time, so the body must not start
    // another. The body is a plain function pointer, which only a lambda without captures converts
    // to; that is why its path comes in as an argument.
    testing::internal::CaptureStdout();
    body(argument);
    return testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilitiesTest, ExistenceQueries)
{
    m_Folder.Write("file.txt", "12345");
    m_Folder.MakeFolder("dir");
    // An empty path names nothing and is not taken for the current directory.
    EXPECT_FALSE(IsFileOrDirectoryCreated(String()));
    EXPECT_TRUE(IsFileOrDirectoryCreated(PathOf("file.txt")));
    EXPECT_TRUE(IsFileCreated(PathOf("file.txt")));
    EXPECT_FALSE(IsDirectoryCreated(PathOf("file.txt")));
    EXPECT_TRUE(IsDirectoryCreated(PathOf("dir")));
    EXPECT_FALSE(IsFileCreated(PathOf("dir")));
    EXPECT_FALSE(IsFileOrDirectoryCreated(PathOf("missing")));
    // A FIFO is there but is not a file.
    ASSERT_EQ(mkfifo((m_Folder / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(IsFileOrDirectoryCreated(PathOf("fifo")));
    EXPECT_FALSE(IsFileCreated(PathOf("fifo")));
    EXPECT_FALSE(IsDirectoryCreated(PathOf("fifo")));
    EXPECT_EQ(GetFileLength(PathOf("file.txt")), 5u);
    // Zero also stands for a missing file, so the length alone cannot tell a missing file from an
    // empty one.
    EXPECT_EQ(GetFileLength(PathOf("missing")), 0u);

    // Relative paths resolve against the file system's current directory.
    ScopedCurrentDirectory current(m_Folder.Path());
    EXPECT_TRUE(IsFileCreated("file.txt"));
    EXPECT_STREQ(ResolvePath("dir/x").CStr(), PathOf("dir/x").CStr());
    EXPECT_TRUE(IsAbsoluteFilePath(PathOf("x")));
    EXPECT_FALSE(IsAbsoluteFilePath("x"));
}

TEST_F(FileUtilitiesTest, CreateDirectoryAtPath)
{
    const std::string file = m_Folder.Write("file", "x");
    // A file in the way makes the call fail without printing anything, unlike the missing parent
    // below.
    EXPECT_EQ(CaptureStdout([](const String& p) { EXPECT_FALSE(CreateDirectoryAtPath(p)); }, PathOf("file")), "");
    EXPECT_EQ(CaptureStdout([](const String& p) { EXPECT_TRUE(CreateDirectoryAtPath(p)); }, PathOf("dir")), "");
    EXPECT_TRUE(IsDirectoryCreated(PathOf("dir")));
    EXPECT_TRUE(CreateDirectoryAtPath(PathOf("dir"))); // already there

    // Fixes the directory that the printed message is expected to end with.
    ScopedCurrentDirectory current(m_Folder.Path());
    const std::string printed =
        CaptureStdout([](const String& p) { EXPECT_FALSE(CreateDirectoryAtPath(p)); }, PathOf("no/such"));
    // The message carries the path, the system's text for ENOENT and the current directory, and
    // ends with a line break.
    EXPECT_EQ(printed, "CreateDirectory '" + (m_Folder / "no/such") + "' failed: " + strerror(ENOENT) +
                           " (current dir: " + m_Folder.Path() + ")\n");
    // The parent "no" does not exist and this call does not create it; that is left to
    // CreateDirectoryRecursive.
    EXPECT_FALSE(CreateDirectoryIfMissing((m_Folder / "no/such").c_str()));
    EXPECT_TRUE(CreateDirectoryIfMissing((m_Folder / "made").c_str()));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveCreatesMissingParents)
{
    m_Folder.MakeFolder("a");
    // Only "a" exists, so both "b" and "c" have to be made.
    EXPECT_TRUE(CreateDirectoryRecursive(PathOf("a/b/c")));
    EXPECT_TRUE(IsDirectoryCreated(PathOf("a/b")));
    EXPECT_TRUE(IsDirectoryCreated(PathOf("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(PathOf("a/b/c")));

    m_Folder.Write("a/file", "x");
    // An existing directory counts as success, but a file does not, neither as the target nor as a
    // parent on the way to it.
    EXPECT_FALSE(CreateDirectoryRecursive(PathOf("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(PathOf("a/file/deeper")));

    // A bare relative name is created, not taken as existing.
    ScopedCurrentDirectory current(m_Folder.Path());
    EXPECT_TRUE(CreateDirectoryRecursive("top/inner"));
    EXPECT_TRUE(IsDirectoryCreated(PathOf("top/inner")));
}

TEST_F(FileUtilitiesTest, WholeFilesAndRanges)
{
    String text;
    m_Folder.Write("empty", "");
    EXPECT_TRUE(ReadWholeFile(text, PathOf("empty")));
    // An empty file is a successful read with empty text, so the result and not the text tells it
    // from a failure.
    EXPECT_TRUE(text.Empty());

    EXPECT_TRUE(WriteWholeFile("hello world", 11, PathOf("hello.txt")));
    EXPECT_TRUE(ReadWholeFile(text, PathOf("hello.txt")));
    EXPECT_STREQ(text.CStr(), "hello world");
    EXPECT_FALSE(ReadWholeFile(text, PathOf("missing")));
    // The text still held "hello world" from the read before, so a failed read clears it.
    EXPECT_TRUE(text.Empty());
    EXPECT_FALSE(WriteWholeFile("x", 1, PathOf("no/such/file")));

    char range[5] = {};
    // Offset 6 and length 5 cover bytes 6 to 10 of the eleven, which is "world". The buffer has no
    // room for a terminator, hence the explicit length in the next check.
    EXPECT_TRUE(ReadFileRange(PathOf("hello.txt"), range, 6, 5));
    EXPECT_EQ(std::string(range, 5), "world");
    // 8 + 5 = 13 runs past the 11 bytes. A range that is only partly there fails, where
    // FileStream::ReadAt would return a short count.
    EXPECT_FALSE(ReadFileRange(PathOf("hello.txt"), range, 8, 5));
}

TEST_F(FileUtilitiesTest, CreateAndDeleteFiles)
{
    EXPECT_TRUE(CreateFileIfMissing((m_Folder / "made").c_str()));
    EXPECT_TRUE(IsFileCreated(PathOf("made")));
    m_Folder.MakeFolder("dir");
    // A directory of that name does not pass for the file.
    EXPECT_FALSE(CreateFileIfMissing((m_Folder / "dir").c_str()));
    EXPECT_TRUE(CreateEmptyFile(PathOf("empty")));
    // The file made by the line before is in the way now, and this function refuses to reuse it.
    EXPECT_FALSE(CreateEmptyFile(PathOf("empty")));

    m_Folder.Write("dir/inside", "x");
    // Even a recursive delete reports a missing path as a failure.
    EXPECT_FALSE(DeletePath((m_Folder / "missing").c_str(), true));
    // The folder holds a file, and without the recursive flag it is not removed;
    // DeleteFileOrDirectory below takes the contents along.
    EXPECT_FALSE(DeletePath((m_Folder / "dir").c_str(), false));
    EXPECT_TRUE(DeleteFileOrDirectory(PathOf("dir")));
    EXPECT_FALSE(IsFileOrDirectoryCreated(PathOf("dir")));
    EXPECT_TRUE(DeletePath((m_Folder / "made").c_str(), false));
}

TEST_F(FileUtilitiesTest, DirectoryContentsPathKinds)
{
    m_Folder.MakeFolder("sub");
    m_Folder.Write("sub/a.txt", "a");
    m_Folder.Write("sub/b.txt", "b");
    ScopedCurrentDirectory current(m_Folder.Path());

    std::vector<String> relative;
    EXPECT_TRUE(GetDirectoryContents("sub", relative, kDirectoryContentsRelativeToCurrent));
    ASSERT_EQ(relative.size(), 2u);
    // The checks by index rely on the entries coming in name order.
    EXPECT_STREQ(relative[0].CStr(), "sub/a.txt");
    EXPECT_STREQ(relative[1].CStr(), "sub/b.txt");

    std::vector<String> toBase;
    // The folder is given as a relative path and the base as an absolute one, so the two can only
    // be compared once both are resolved.
    GetDirectoryContents("sub", toBase, kDirectoryContentsRelativeToBase, PathOf("sub"));
    ASSERT_EQ(toBase.size(), 2u);
    EXPECT_STREQ(toBase[0].CStr(), "a.txt");

    std::vector<String> absolute;
    GetDirectoryContents("sub", absolute, kDirectoryContentsAbsolute);
    ASSERT_EQ(absolute.size(), 2u);
    EXPECT_STREQ(absolute[1].CStr(), PathOf("sub/b.txt").CStr());

    // An entry outside the current directory keeps its full path.
    ScopedCurrentDirectory elsewhere(m_Folder / "sub/a");
    std::vector<String> outside;
    GetDirectoryContents(PathOf("sub"), outside, kDirectoryContentsRelativeToCurrent);
    ASSERT_EQ(outside.size(), 2u);
    // The current directory now ends in "sub/a", which is also how the path of "a.txt" begins. A
    // comparison by characters alone would cut it down to ".txt"; the match has to end at a slash.
    EXPECT_STREQ(outside[0].CStr(), PathOf("sub/a.txt").CStr());
}

TEST_F(FileUtilitiesTest, CurrentDirectory)
{
    const String previous = GetCurrentDirectory();
    SetCurrentDirectory("/games/demo");
    EXPECT_STREQ(GetCurrentDirectory().CStr(), "/games/demo");
    ResetCurrentDirectory();
    EXPECT_STREQ(GetCurrentDirectory().CStr(), "");
    // No scoped object is used here, so the directory saved at the start is put back by hand for
    // the tests that follow.
    SetCurrentDirectory(previous);
}

TEST_F(FileUtilitiesTest, FileStreamReadsAndWrites)
{
    FileStream stream;
    EXPECT_FALSE(stream.IsOpen());
    // Closing a stream that was never opened is a success.
    EXPECT_TRUE(stream.Close());
    ASSERT_TRUE(stream.Open((m_Folder / "stream.bin").c_str(), kFileOpenWrite, 0));
    EXPECT_TRUE(stream.Write("0123456789", 10));
    EXPECT_EQ(stream.GetPosition(), 10u);
    EXPECT_TRUE(stream.Close());

    ASSERT_TRUE(stream.Open((m_Folder / "stream.bin").c_str(), kFileOpenRead, 0));
    EXPECT_EQ(stream.GetSize(), 10u);
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(stream.GetPosition(), 4u);
    // Past the end: the bytes actually read, and the position after them.
    EXPECT_EQ(stream.ReadAt(7, buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(stream.GetPosition(), 10u);
    // The file has ten bytes, so nothing is read at 20, yet the position still moves there.
    EXPECT_EQ(stream.ReadAt(20, buffer, 8), 0u);
    EXPECT_EQ(stream.GetPosition(), 20u);
    EXPECT_FALSE(stream.Write("x", 1)); // opened for reading

    // The stream still has "stream.bin" open at this point. After the failed open it holds neither
    // file, and reads return zero.
    EXPECT_FALSE(stream.Open((m_Folder / "missing").c_str(), kFileOpenRead, 0));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
}
} // namespace
