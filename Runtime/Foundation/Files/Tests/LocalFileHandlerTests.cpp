/*
 * Runs the local handler against real files in a temporary folder, partly by direct calls and
 * partly through File and FileLocator. POSIX calls such as stat, chmod and symlink prepare the
 * files or confirm results independently of the handler. Failures are checked through the error
 * code on the locator, and in some tests also through the system error that the handler keeps for
 * each thread. Files that must be released before the next check are closed explicitly or by the
 * end of a block, because an open writer changes what other calls may do.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// The file system owns this handler and all tests share it, so its last system error can carry
// over from one test to the next.
LocalFileHandler& Local()
{
    return GetFileSystem().GetLocalHandler();
}

// Copies the paths out so that one comparison covers the number, the names and the order of the
// entries.
std::vector<std::string> EntryPaths(const DirectoryEntries& entries)
{
    std::vector<std::string> paths;
    for (const DirectoryEntry& entry : entries)
        paths.push_back(entry.path);
    return paths;
}

class LocalFileHandlerTest : public ::testing::Test
{
protected:
    TemporaryFolder m_Folder;
};

TEST_F(LocalFileHandlerTest, OpenErrorsAreMappedToEngineCodes)
{
    File missing;
    EXPECT_FALSE(missing.OpenPath((m_Folder / "missing.bin").c_str(), kFileOpenRead));
    EXPECT_EQ(missing.GetLocator().GetError(), uint32_t(kFileErrorNotFound));
    // The original errno stays available next to the engine code on the locator.
    EXPECT_EQ(Local().GetLastSystemError(), ENOENT);

    File inMissingFolder;
    // A missing parent folder gives the same code as a missing file, even when opening for
    // writing.
    EXPECT_FALSE(inMissingFolder.OpenPath((m_Folder / "no/such/file").c_str(), kFileOpenWrite));
    EXPECT_EQ(inMissingFolder.GetLocator().GetError(), uint32_t(kFileErrorNotFound));

    // A file open for writing cannot be opened again, for writing or reading.
    const std::string path = m_Folder.Write("held.bin", "data");
    File writer;
    // Read-write access keeps the contents, so "data" is still there for the check further down.
    ASSERT_TRUE(writer.OpenPath(path.c_str(), kFileOpenReadWrite));
    File second;
    EXPECT_FALSE(second.OpenPath(path.c_str(), kFileOpenWrite));
    EXPECT_EQ(second.GetLocator().GetError(), uint32_t(kFileErrorAccessDenied));
    File reader;
    EXPECT_FALSE(reader.OpenPath(path.c_str(), kFileOpenRead));
    EXPECT_EQ(reader.GetLocator().GetError(), uint32_t(kFileErrorAccessDenied));
    EXPECT_EQ(ReadFileText(path), "data"); // the refused write open truncated nothing
    writer.Close();
    // The same File object can be used again after its failed open, and closing the writer was
    // enough to lift the refusal.
    EXPECT_TRUE(reader.OpenPath(path.c_str(), kFileOpenRead));

    File folder;
    EXPECT_FALSE(folder.OpenPath(m_Folder.Path().c_str(), kFileOpenRead));
    // The folder exists, so the error is a denied access and not a missing file.
    EXPECT_EQ(folder.GetLocator().GetError(), uint32_t(kFileErrorAccessDenied));
}

TEST_F(LocalFileHandlerTest, SystemErrorsMapToEngineCodes)
{
    struct Case
    {
        int error;
        uint32_t code;
    };
    // The codes are written as numbers, so renumbering the engine's error values makes this test
    // fail. Several system errors share a code: EACCES, EPERM and EBUSY all give 9, and both
    // ENOSPC and EIO give 14.
    const Case cases[] = {{0, 0},     {ENOENT, 2}, {ENOTDIR, 2},  {EACCES, 9},  {EPERM, 9},
                          {EBUSY, 9}, {EXDEV, 10}, {ENOTSUP, 15}, {ENOSPC, 14}, {EIO, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(FileErrorFromSystemError(c.error), c.code) << strerror(c.error);
}

TEST_F(LocalFileHandlerTest, OpeningAnOpenLocatorKeepsItsFile)
{
    const std::string path = m_Folder.Write("file.bin", "0123456789");
    FileLocator locator(path.c_str());
    ASSERT_TRUE(Local().Open(locator, kFileOpenRead, 0));
    void* handle = locator.GetAccessor();
    // Moves away from the start so that a newly opened file, which would stand at 0, can be told
    // from the kept one.
    ASSERT_TRUE(Local().Seek(locator, 4, kFileSeekBegin));
    EXPECT_TRUE(Local().Open(locator, kFileOpenRead, 0));
    EXPECT_EQ(locator.GetAccessor(), handle);
    EXPECT_EQ(Local().GetPosition(locator), 4u);
    EXPECT_TRUE(Local().Close(locator));
    EXPECT_TRUE(Local().Close(locator)); // nothing open any more
}

TEST_F(LocalFileHandlerTest, ReadsSeeksAndLengths)
{
    const std::string path = m_Folder.Write("file.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenReadWrite));
    EXPECT_EQ(file.GetLength(), 10u);

    EXPECT_TRUE(file.Seek(0, kFileSeekEnd));
    EXPECT_EQ(file.GetPosition(), 10u);
    char buffer[16];
    // Starts at a value that no read here returns, so that the zero below must have been written
    // by Read.
    uint64_t count = 99;
    EXPECT_FALSE(file.Read(4, buffer, &count)); // at the end: nothing comes back
    EXPECT_EQ(count, 0u);

    // Counting from the current position would turn the second round into 3 + 3 = 6. Staying at 3
    // shows that origins 1 and 7 count from the start, just like 0.
    for (int origin : {0, 1, 7})
    {
        EXPECT_TRUE(file.Seek(3, FileSeekOrigin(origin))) << origin;
        EXPECT_EQ(file.GetPosition(), 3u) << origin;
    }
    EXPECT_TRUE(file.Seek(2, kFileSeekCurrent));
    EXPECT_EQ(file.GetPosition(), 5u);
    // 5 - 20 lies before the start of the file, so the seek is refused.
    EXPECT_FALSE(file.Seek(-20, kFileSeekCurrent));
    EXPECT_EQ(file.GetLocator().GetError(), uint32_t(kFileErrorOther));

    EXPECT_TRUE(file.ReadAt(7, 16, buffer, &count)); // a short read still succeeds
    EXPECT_EQ(std::string(buffer, size_t(count)), "789");
    // The position follows the bytes actually read, 7 + 3 = 10, and not the 16 asked for.
    EXPECT_EQ(file.GetPosition(), 10u);

    EXPECT_TRUE(file.Seek(4, kFileSeekBegin));
    // Growing the file leaves the position alone, though it was not at the end.
    EXPECT_TRUE(file.SetLength(100));
    EXPECT_EQ(file.GetLength(), 100u);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_TRUE(file.Close());
    // Asks the system directly once the file is closed, so the new length is seen on disk and not
    // only through the handler.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100);
}

TEST_F(LocalFileHandlerTest, WriteModesTruncateKeepOrAppend)
{
    const std::string path = m_Folder.Write("file.txt", "abcdef");
    uint64_t written = 0;
    {
        // Each File lives in a block of its own, so it is closed before the contents are read back
        // and before the next mode opens the same path.
        File file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenAppend));
        // Append mode adds at the end without a seek.
        EXPECT_TRUE(file.Write(3, "XYZ", &written));
        EXPECT_EQ(written, 3u);
    }
    EXPECT_EQ(ReadFileText(path), "abcdefXYZ");
    {
        File file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenReadWrite));
        // Overwrites the two bytes at offsets 1 and 2, turning "bc" into "--"; read-write mode
        // keeps the rest.
        EXPECT_TRUE(file.WriteAt(1, 2, "--", &written));
    }
    EXPECT_EQ(ReadFileText(path), "a--defXYZ");
    {
        File file;
        // Write mode empties the file first, otherwise "ok" would replace only the first two of
        // nine bytes.
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenWrite));
        EXPECT_TRUE(file.Write(2, "ok", &written));
    }
    EXPECT_EQ(ReadFileText(path), "ok");

    FileLocator closed(path.c_str());
    EXPECT_FALSE(Local().Write(closed, 2, "no", &written));
    // The count was 2 after the write before, so a failed write resets it.
    EXPECT_EQ(written, 0u);
}

TEST_F(LocalFileHandlerTest, AbsolutePathRule)
{
    struct Case
    {
        const char* path;
        bool absolute;
    };
    // A colon as the second character is enough, even in "a:b/c". A leading slash or backslash
    // needs at least one more character, so "/" alone is not absolute while "//" is.
    const Case cases[] = {
        {"C:/Games", true},       {"d:", true}, {"/", false}, {"//", true},   {"/usr", true}, {"\\dir", true},
        {"Assets/level0", false}, {"a", false}, {"", false},  {"a:b/c", true}};
    for (const Case& c : cases)
        EXPECT_EQ(Local().IsAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_STREQ(Local().GetName(), "Local");
    EXPECT_TRUE(Local().HandlesPath("anything"));
}

TEST_F(LocalFileHandlerTest, ParentDirectoryAndFileName)
{
    String parent;
    // The trailing separator is dropped before the last component is cut off, and the result uses
    // forward slashes.
    EXPECT_TRUE(Local().GetParentDirectory("a\\b\\c\\", parent));
    EXPECT_STREQ(parent.CStr(), "a/b");
    // The parent of "/a" is an empty string and still a success, whereas "name///" has no
    // separator left once its end is trimmed and fails.
    EXPECT_TRUE(Local().GetParentDirectory("/a", parent));
    EXPECT_STREQ(parent.CStr(), "");
    EXPECT_FALSE(Local().GetParentDirectory("name///", parent));

    // A forward slash takes precedence: the name starts after the last one, even if a backslash
    // follows. Backslashes separate only when the path has no slash at all.
    EXPECT_STREQ(Local().GetFileName("dir/sub\\file"), "sub\\file");
    EXPECT_STREQ(Local().GetFileName("dir\\file"), "file");
    EXPECT_STREQ(Local().GetFileName("file"), "file");
}

TEST_F(LocalFileHandlerTest, ListingPathsDoNotDependOnATrailingSlash)
{
    m_Folder.Write("b.txt", "1");
    m_Folder.Write(".hidden", "2");
    m_Folder.MakeFolder("sub");
    m_Folder.Write("sub/inner.txt", "3");

    const std::string base = m_Folder.Path();
    // Both spellings have to give the same paths, so a slash at the end must not show up doubled
    // in the entries.
    for (const std::string& listed : {base, base + "/"})
    {
        FileLocator folder(listed.c_str());
        DirectoryEntries entries(kMemFile);
        ASSERT_TRUE(Local().Enumerate(folder, entries, false, 0, 0));
        // The entries come sorted by name, which the indexes below depend on. "sub/inner.txt" is
        // absent because this listing does not descend.
        EXPECT_EQ(EntryPaths(entries), (std::vector<std::string>{base + "/.hidden", base + "/b.txt", base + "/sub"}));
        ASSERT_EQ(entries.Size(), 3u);
        EXPECT_TRUE(entries[0].isHidden);
        EXPECT_FALSE(entries[1].isHidden);
        EXPECT_TRUE(entries[2].isDirectory);
        EXPECT_NE(entries[1].modificationTime.secondsLow, 0u);
    }

    FileLocator folder(base.c_str());
    DirectoryEntries entries(kMemFile);
    ASSERT_TRUE(Local().Enumerate(folder, entries, true, 0, kDirectoryFilterJunkNames));
    // The recursive listing puts a folder before its contents, and the junk filter has removed
    // ".hidden".
    EXPECT_EQ(EntryPaths(entries), (std::vector<std::string>{base + "/b.txt", base + "/sub", base + "/sub/inner.txt"}));

    FileLocator missing((m_Folder / "missing").c_str());
    EXPECT_FALSE(Local().Enumerate(missing, entries, false, 0, 0));
    EXPECT_EQ(missing.GetError(), uint32_t(kFileErrorNotFound));
}

TEST_F(LocalFileHandlerTest, ListingFilterDropsJunkAndTemporaryFiles)
{
    // Mixed case in "CvS" and "scratch.TMP" checks that names and endings are matched regardless
    // of case.
    for (const char* name : {".git", "keep.txt", "notes~", "CvS", "scratch.TMP", "cache.tmp"})
        m_Folder.Write(name, "x");
    m_Folder.MakeFolder("folder.tmp");
    FileLocator folder(m_Folder.Path().c_str());
    DirectoryEntries entries(kMemFile);
    // 0x60 combines 0x20 and 0x40. The first drops ".git", "notes~" and "CvS", the second the two
    // files with a temporary ending; "folder.tmp" stays because it is a directory.
    ASSERT_TRUE(Local().Enumerate(folder, entries, false, 0, 0x60));
    EXPECT_EQ(EntryPaths(entries), (std::vector<std::string>{m_Folder / "folder.tmp", m_Folder / "keep.txt"}));
}

TEST_F(LocalFileHandlerTest, LinkedFoldersAreListedButNotFollowed)
{
    m_Folder.MakeFolder("real");
    m_Folder.Write("real/file", "x");
    // The link leads back to the folder that contains "real", so a listing that followed it would
    // run in circles through real/loop/real/loop.
    ASSERT_EQ(symlink(m_Folder.Path().c_str(), (m_Folder / "real/loop").c_str()), 0);
    FileLocator folder((m_Folder / "real").c_str());
    DirectoryEntries entries(kMemFile);
    ASSERT_TRUE(Local().Enumerate(folder, entries, true, 0, 0));
    // Just "file" and "loop", with nothing from behind the link.
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_TRUE(entries[1].isSymlink);
    // The entry carries both marks: it is a link, and what it points to is a directory.
    EXPECT_TRUE(entries[1].isDirectory);
    FileLocator link((m_Folder / "real/loop").c_str());
    EXPECT_TRUE(Local().IsSymlink(link));
}

TEST_F(LocalFileHandlerTest, DeleteRemovesReadOnlyFilesAndRefusesHeldOnes)
{
    const std::string readOnly = m_Folder.Write("readonly.bin", "x");
    // Takes away write permission for everyone, which must not stop the delete below.
    chmod(readOnly.c_str(), 0444);
    FileLocator readOnlyFile(readOnly.c_str());
    EXPECT_TRUE(readOnlyFile.Delete(false));
    EXPECT_FALSE(PathExists(readOnly));

    m_Folder.MakeFolder("tree");
    m_Folder.MakeFolder("tree/sub");
    m_Folder.Write("tree/sub/a", "a");
    const std::string held = m_Folder.Write("tree/held", "b");
    FileLocator tree((m_Folder / "tree").c_str());
    EXPECT_FALSE(tree.Delete(false)); // not empty
    {
        File writer;
        ASSERT_TRUE(writer.OpenPath(held.c_str(), kFileOpenReadWrite));
        // One file held by a writer makes the whole recursive delete fail, and that file stays.
        // What became of "tree/sub" is deliberately left unchecked here.
        EXPECT_FALSE(tree.Delete(true));
        EXPECT_EQ(tree.GetError(), uint32_t(kFileErrorAccessDenied));
        EXPECT_TRUE(PathExists(held));
    }
    // A reader does not hold a file against deletion.
    File reader;
    ASSERT_TRUE(reader.OpenPath(held.c_str(), kFileOpenRead));
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(PathExists(m_Folder / "tree"));

    // The tree has just been deleted, so its path now serves as the missing one.
    FileLocator missing((m_Folder / "tree").c_str());
    EXPECT_FALSE(missing.Delete(true));
    EXPECT_EQ(missing.GetError(), uint32_t(kFileErrorNotFound));
}

TEST_F(LocalFileHandlerTest, IsLockedWhileSomeoneHasTheFileOpen)
{
    FileLocator missing((m_Folder / "missing").c_str());
    EXPECT_FALSE(missing.IsLocked());
    // Asking whether a missing file is locked must not create it.
    EXPECT_FALSE(PathExists(m_Folder / "missing"));

    m_Folder.MakeFolder("dir");
    const std::string path = m_Folder.Write("dir/file", "x");
    FileLocator file(path.c_str());
    FileLocator folder((m_Folder / "dir").c_str());
    EXPECT_FALSE(file.IsLocked());
    {
        File writer;
        ASSERT_TRUE(writer.OpenPath(path.c_str(), kFileOpenWrite));
        EXPECT_TRUE(file.IsLocked());
        // A folder counts as locked while a file inside it is open.
        EXPECT_TRUE(folder.IsLocked());
    }
    EXPECT_FALSE(file.IsLocked());
    EXPECT_FALSE(folder.IsLocked());
}

TEST_F(LocalFileHandlerTest, CreateCopyMoveAndTouch)
{
    FileLocator created((m_Folder / "new.bin").c_str());
    EXPECT_TRUE(created.CreateNewFile());
    // An existing file makes CreateNewFile fail, while CreateDirectory below accepts an existing
    // folder.
    EXPECT_FALSE(created.CreateNewFile());
    FileLocator folder((m_Folder / "folder").c_str());
    EXPECT_TRUE(folder.CreateDirectory());
    EXPECT_TRUE(folder.CreateDirectory()); // already there
    EXPECT_TRUE(folder.DirectoryExists());

    const std::string source = m_Folder.Write("source.txt", "payload");
    FileLocator from(source.c_str());
    FileLocator to((m_Folder / "copy.txt").c_str());
    EXPECT_TRUE(Local().Copy(from, to));
    EXPECT_EQ(ReadFileText(m_Folder / "copy.txt"), "payload");
    // Copy never replaces an existing target, in contrast to the move below.
    EXPECT_FALSE(Local().Copy(from, to)); // the target exists

    const std::string target = m_Folder.Write("target.txt", "old");
    FileLocator moveTo(target.c_str());
    EXPECT_TRUE(from.MoveWithinHandler(moveTo)); // replaces the target
    EXPECT_EQ(ReadFileText(target), "payload");
    EXPECT_FALSE(PathExists(source));
    EXPECT_FALSE(from.MoveWithinHandler(moveTo));
    // The source went away with the first move. The failure is recorded on both locators, so a
    // caller may look at either one.
    EXPECT_EQ(from.GetError(), uint32_t(kFileErrorNotFound));
    EXPECT_EQ(moveTo.GetError(), uint32_t(kFileErrorNotFound));

    // Sets the file's times back to second 1000 after the epoch, so that Touch makes a visible
    // difference without waiting for the clock.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    EXPECT_EQ(Local().GetLastModificationTime(moveTo).secondsLow, 1000u);
    EXPECT_TRUE(Local().Touch(moveTo));
    EXPECT_GT(Local().GetLastModificationTime(moveTo).secondsLow, 1000u);
    FileLocator absent((m_Folder / "absent").c_str());
    // Touch does not create a missing file, and the time reported for one is zero.
    EXPECT_FALSE(Local().Touch(absent));
    EXPECT_TRUE(Local().GetLastModificationTime(absent).secondsLow == 0);
}

TEST_F(LocalFileHandlerTest, MoveToTrashUsesTheDesktopTrash)
{
    // Redirects the desktop trash into the temporary folder, so the test leaves the user's own
    // trash alone.
    ScopedEnvironment dataHome("XDG_DATA_HOME", m_Folder / "data");
    FileLocator missing((m_Folder / "missing").c_str());
    EXPECT_FALSE(Local().MoveToTrash(missing));

    const std::string path = m_Folder.Write("old file.txt", "bytes");
    FileLocator file(path.c_str());
    EXPECT_TRUE(Local().MoveToTrash(file));
    EXPECT_FALSE(PathExists(path));
    // The trash keeps the file under "files" and a record of its origin under "info", with
    // ".trashinfo" added to the name.
    EXPECT_EQ(ReadFileText(m_Folder / "data/Trash/files/old file.txt"), "bytes");
    const std::string info = ReadFileText(m_Folder / "data/Trash/info/old file.txt.trashinfo");
    // The record holds the absolute original path in percent-encoded form, so the space in the
    // name becomes %20.
    EXPECT_NE(info.find("Path=" + m_Folder.Path() + "/old%20file.txt\n"), std::string::npos) << info;
}

TEST_F(LocalFileHandlerTest, FileFlagsAreKeptAsAttributes)
{
    const std::string path = m_Folder.Write("plain.txt", "x");
    FileLocator file(path.c_str());
    EXPECT_FALSE(Local().IsHidden(file));
    // The first argument selects the flags to change and the second gives their new values: this
    // call sets the hidden flag and clears the temporary one.
    if (!file.SetFileFlags(kFileFlagHidden | kFileFlagTemporary, kFileFlagHidden))
    {
        // The flags live in extended attributes, which not every file system offers. Only that
        // reason is accepted for skipping; any other error fails the test.
        ASSERT_EQ(file.GetError(), uint32_t(kFileErrorNotSupported));
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    }
    EXPECT_TRUE(Local().IsHidden(file));
    EXPECT_TRUE(file.SetFileFlags(kFileFlagHidden, 0));
    EXPECT_FALSE(Local().IsHidden(file));

    // A leading dot hides a file without any flag being set.
    FileLocator dotted(m_Folder.Write(".dotted", "x").c_str());
    EXPECT_TRUE(Local().IsHidden(dotted));
    FileLocator missing((m_Folder / "missing").c_str());
    EXPECT_FALSE(missing.SetFileFlags(kFileFlagHidden, kFileFlagHidden));
    EXPECT_EQ(missing.GetError(), uint32_t(kFileErrorNotFound));
}

TEST_F(LocalFileHandlerTest, CanonicalizeCollapsesDotComponents)
{
    ScopedCurrentDirectory current("/games/demo");
    struct Case
    {
        const char* path;
        const char* canonical;
    };
    // Only the text is worked on, as the test creates none of these paths. In "/a/./b/../c" the
    // "." disappears and ".." takes "b" with it. At the root ".." has nothing to remove. The
    // "Data" path is joined to the current directory first, while "C:/a/../b" already counts as
    // absolute.
    const Case cases[] = {{"/a/./b/../c", "/a/c"},
                          {"/../x", "/x"},
                          {"Data/../Managed/./x.dll", "/games/demo/Managed/x.dll"},
                          {"C:/a/../b", "C:/b"}};
    for (const Case& c : cases)
    {
        FileLocator locator(c.path);
        FileLocator canonical;
        ASSERT_TRUE(Local().Canonicalize(locator, canonical)) << c.path;
        EXPECT_STREQ(canonical.GetPath(), c.canonical) << c.path;
    }
}

TEST_F(LocalFileHandlerTest, ReopenTruncatesForWriting)
{
    const std::string path = m_Folder.Write("file.txt", "contents");
    File file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead));
    FileLocator reopened;
    EXPECT_TRUE(file.GetLocator().Reopen(1, &reopened));
    // The reopened locator refers to the same open file and not to a second one.
    EXPECT_EQ(reopened.GetAccessor(), file.GetLocator().GetAccessor());
    uint64_t written = 0;
    // The file was opened for reading, so this write works only because of the reopen. Without
    // truncation the result would be "newtents".
    EXPECT_TRUE(file.Write(3, "new", &written));
    file.Close();
    EXPECT_EQ(ReadFileText(path), "new");
}

TEST_F(LocalFileHandlerTest, LastSystemErrorIsPerThread)
{
    FileLocator missing((m_Folder / "missing").c_str());
    File file;
    EXPECT_FALSE(file.Open(missing, kFileOpenRead));
    EXPECT_EQ(Local().GetLastSystemError(), ENOENT);
    EXPECT_FALSE(Local().GetLastErrorText().Empty());
    // Starts at -1 so that the zero below can only have come from the other thread.
    int otherThreadError = -1;
    std::thread other([&] { otherThreadError = Local().GetLastSystemError(); });
    // The join has to come before the variable is read, as the other thread writes to it.
    other.join();
    EXPECT_EQ(otherThreadError, 0);
    // Passing true records a success and thereby clears the ENOENT left by the failed open.
    EXPECT_EQ(Local().StoreLastSystemError(true), 0);
    EXPECT_EQ(Local().GetLastSystemError(), 0);
}

TEST_F(LocalFileHandlerTest, ApplicationFolders)
{
    const String path = Local().GetApplicationPath();
    EXPECT_EQ(path[0], '/');
    EXPECT_STREQ(Local().GetApplicationFolder().CStr(), DeleteLastPathNameComponent(path).CStr());
    EXPECT_STREQ(Local().GetManagedFolder().CStr(),
                 (std::string(Local().GetApplicationFolder().CStr()) + "/Data/Managed").c_str());
    // The file system passes on the local handler's answer unchanged.
    EXPECT_STREQ(GetFileSystem().GetApplicationPath().CStr(), path.CStr());

    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem().GetDiskFreeSpace(m_Folder.Path().c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    // The query needs an existing path; it does not fall back to the parent folder.
    EXPECT_FALSE(GetFileSystem().GetDiskFreeSpace((m_Folder / "missing").c_str(), bytes));
}
} // namespace
