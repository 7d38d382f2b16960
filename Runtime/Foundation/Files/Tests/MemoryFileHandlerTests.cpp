/*
 * Tests the in-memory file system through mounted paths, using File and FileLocator, and through
 * direct calls to the handler. MemoryFileHandlerTest mounts a handler of its own for each test, so
 * a test starts without files; MemoryFileSystemTest holds the process-wide one and deletes what is
 * left in it. WriteFile, ReadFile and List turn a whole transfer or listing into one value to
 * compare. Entries are found without regard to letter case, a file does not need an entry for the
 * folder it lies in, and a file open for writing blocks further opens, copies and moves of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// A memory file system of its own under "memtest:/", mounted for one test.
class MemoryFileHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetFileSystem().Mount(&m_Handler)); }
    // Runs before the fixture destroys m_Handler, so the file system does not keep the address of
    // a dead handler.
    void TearDown() override { GetFileSystem().Unmount(&m_Handler); }

    static bool WriteFile(const char* path, const std::string& contents, FileOpenMode mode = kFileOpenWrite)
    {
        File file;
        uint64_t written = 0;
        // Stops at the first step that fails, and succeeds only if the full count was written and
        // Close succeeds. The mode decides what becomes of old contents: the default drops them,
        // kFileOpenReadWrite overwrites from the start, kFileOpenAppend adds at the end.
        return file.OpenPath(path, mode) && file.Write(contents.size(), contents.data(), &written) &&
               written == contents.size() && file.Close();
    }
    static std::string ReadFile(const char* path)
    {
        File file;
        // The marker tells a file that cannot be opened, because it is missing or being written,
        // from an empty one, which gives an empty string.
        if (!file.OpenPath(path, kFileOpenRead))
            return "<no file>";
        std::string contents(size_t(file.GetLength()), '\0');
        uint64_t read = 0;
        file.Read(contents.size(), contents.data(), &read);
        contents.resize(size_t(read));
        return contents;
    }
    // Turns a listing into sorted strings, with a slash after directories, so that expectations do
    // not rest on the order of Enumerate. The slash is added before sorting, so Art-notes.txt
    // comes ahead of Art/ because '-' is less than '/'. A failure adds a marker, which sets it
    // apart from an empty listing.
    static std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        DirectoryEntries entries(kMemTest);
        std::vector<std::string> paths;
        if (!GetFileSystem().Enumerate(path, entries, recursive, filter))
            paths.push_back("<failed>");
        for (const DirectoryEntry& entry : entries)
            paths.push_back(std::string(entry.path) + (entry.isDirectory ? "/" : ""));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    MemoryFileHandler m_Handler{"memtest:/"};
};

using Paths = std::vector<std::string>;

// The process's "mem:/" file system, held for one test; what the test leaves
// there is deleted, whatever its outcome.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { GetFileSystem().AcquireMemoryHandler(); }
    void TearDown() override
    {
        // Done first, while the hold on the handler taken in SetUp still lasts.
        DeleteMemoryFiles();
        GetFileSystem().ReleaseMemoryHandler();
    }
};

TEST_F(MemoryFileSystemTest, MemFilesIgnoreLetterCaseAndListTheirFirstSpelling)
{
    FileSystem& fileSystem = GetFileSystem();
    {
        File file;
        // Each block ends the writer's life before the next open, which would be refused while the
        // file is being written.
        ASSERT_TRUE(file.OpenPath("mem:/Bundles/Level.Data", kFileOpenWrite));
        EXPECT_STREQ(file.GetLocator().GetHandler()->GetName(), "Memory");
        ASSERT_TRUE(file.Write(5, "hello", nullptr));
    }
    {
        File file;
        ASSERT_TRUE(file.OpenPath("mem:\\bundles\\LEVEL.data", kFileOpenAppend));
        ASSERT_TRUE(file.Write(6, " world", nullptr));
    }
    File file;
    // Text before the mem:/ prefix is ignored, as are letter case and the kind of slash, so the
    // three paths name one file of 5 + 6 = 11 bytes.
    ASSERT_TRUE(file.OpenPath("prefix-mem:/BUNDLES/level.data", kFileOpenRead));
    char buffer[16] = {};
    uint64_t read = 0;
    ASSERT_TRUE(file.Read(sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "hello world");
    file.Close();

    DirectoryEntries entries(kMemTest);
    ASSERT_TRUE(fileSystem.Enumerate("mem:/", entries, true, 0));
    // Only the file is listed: the folder Bundles was not created, and writing a file under it
    // makes no entry for it.
    ASSERT_EQ(entries.Size(), 1u);
    EXPECT_STREQ(entries[0].path, "mem:/Bundles/Level.Data");
    EXPECT_FALSE(entries[0].isDirectory);

    EXPECT_TRUE(fileSystem.Delete("mem:/BUNDLES/LEVEL.DATA", false));
}

TEST_F(MemoryFileHandlerTest, OpenModesTruncateAppendOrKeep)
{
    ASSERT_TRUE(WriteFile("memtest:/a.txt", "abcdef"));
    ASSERT_TRUE(WriteFile("memtest:/a.txt", "XY", kFileOpenReadWrite));
    EXPECT_EQ(ReadFile("memtest:/a.txt"), "XYcdef");
    ASSERT_TRUE(WriteFile("memtest:/a.txt", "gh", kFileOpenAppend));
    EXPECT_EQ(ReadFile("memtest:/a.txt"), "XYcdefgh");
    ASSERT_TRUE(WriteFile("memtest:/a.txt", "new"));
    EXPECT_EQ(ReadFile("memtest:/a.txt"), "new");
    ASSERT_TRUE(WriteFile("memtest:/fresh.txt", "made", kFileOpenAppend));
    EXPECT_EQ(ReadFile("memtest:/fresh.txt"), "made");

    File file;
    EXPECT_FALSE(file.OpenPath("memtest:/a.txt", FileOpenMode(4)));
    EXPECT_FALSE(file.OpenPath("memtest:/missing.txt", kFileOpenRead));
    EXPECT_EQ(file.GetLocator().GetError(), uint32_t(kFileErrorOther));
}

TEST_F(MemoryFileHandlerTest, OneWriterAtATimeAndNoReaderWhileWriting)
{
    ASSERT_TRUE(WriteFile("memtest:/f.bin", "data"));
    File reader1, reader2;
    ASSERT_TRUE(reader1.OpenPath("memtest:/f.bin", kFileOpenRead));
    ASSERT_TRUE(reader2.OpenPath("memtest:/F.BIN", kFileOpenRead));

    File writer, secondWriter, lateReader;
    // Open readers do not keep a writer out, but an open writer keeps out both later writers and
    // later readers.
    ASSERT_TRUE(writer.OpenPath("memtest:/f.bin", kFileOpenReadWrite));
    FileLocator locator("memtest:/f.bin");
    EXPECT_TRUE(locator.IsLocked());
    EXPECT_FALSE(secondWriter.OpenPath("memtest:/f.bin", kFileOpenWrite));
    EXPECT_EQ(secondWriter.GetLocator().GetError(), uint32_t(kFileErrorOther));
    EXPECT_FALSE(lateReader.OpenPath("memtest:/f.bin", kFileOpenRead));

    // Readers that were already open see what the writer writes.
    ASSERT_TRUE(writer.Write(4, "DATA", nullptr));
    char buffer[4];
    uint64_t read = 0;
    ASSERT_TRUE(reader1.Read(4, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "DATA");

    reader1.Close();
    EXPECT_TRUE(locator.IsLocked());
    // Once the writer is gone the file is no longer locked, even while a
    // reader is still open.
    writer.Close();
    EXPECT_FALSE(locator.IsLocked());
    EXPECT_TRUE(lateReader.OpenPath("memtest:/f.bin", kFileOpenRead));
    reader2.Close();
    lateReader.Close();
    EXPECT_EQ(ReadFile("memtest:/f.bin"), "DATA");
}

TEST_F(MemoryFileHandlerTest, CopiesShareDataUntilEitherIsWritten)
{
    ASSERT_TRUE(WriteFile("memtest:/A", "original"));
    FileLocator a("memtest:/A");
    FileLocator b("memtest:/B");
    FileLocator c("memtest:/C");
    ASSERT_TRUE(m_Handler.Copy(a, b));
    ASSERT_TRUE(m_Handler.Copy(a, c));
    EXPECT_EQ(ReadFile("memtest:/B"), "original");

    // Opening B without truncation has to separate its data from A and C before the first byte
    // changes. The nine characters cover all eight of the old text, so nothing of it remains. The
    // later write to A truncates, which must not empty the data C still uses.
    ASSERT_TRUE(WriteFile("memtest:/B", "changed B", kFileOpenReadWrite));
    EXPECT_EQ(ReadFile("memtest:/A"), "original");
    ASSERT_TRUE(WriteFile("memtest:/A", "changed A"));
    EXPECT_EQ(ReadFile("memtest:/C"), "original");
    EXPECT_EQ(ReadFile("memtest:/B"), "changed B");
    EXPECT_EQ(ReadFile("memtest:/A"), "changed A");

    // No copy from a file being written, onto one being written, or onto a directory.
    File writer;
    ASSERT_TRUE(writer.OpenPath("memtest:/A", kFileOpenReadWrite));
    EXPECT_FALSE(m_Handler.Copy(a, b));
    EXPECT_FALSE(m_Handler.Copy(b, a));
    // Closed first, so that the next copies are refused for the directory alone and not for a
    // locked A.
    writer.Close();
    FileLocator folder("memtest:/folder");
    ASSERT_TRUE(folder.CreateDirectory());
    EXPECT_FALSE(m_Handler.Copy(a, folder));
    EXPECT_FALSE(m_Handler.Copy(folder, b));
    EXPECT_TRUE(m_Handler.Copy(a, a));
    EXPECT_EQ(ReadFile("memtest:/A"), "changed A");
}

TEST_F(MemoryFileHandlerTest, DeletingADirectoryNeedsRecursionForEntriesUnderIt)
{
    FileLocator dir("memtest:/dir");
    ASSERT_TRUE(dir.CreateDirectory());
    ASSERT_TRUE(WriteFile("memtest:/dirx", "sibling"));
    EXPECT_TRUE(dir.Delete(false)); // the sibling only begins with the name

    ASSERT_TRUE(dir.CreateDirectory());
    // Makes an entry for the file but none for dir/sub. The file counts as lying under dir at this
    // depth too, so the plain delete is refused.
    ASSERT_TRUE(WriteFile("memtest:/dir/sub/deep.bin", "deep"));
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_EQ(List("memtest:/", true), (Paths{"memtest:/dirx"}));

    EXPECT_FALSE(dir.Delete(true)); // missing
    FileLocator root("memtest:/");
    EXPECT_FALSE(root.Delete(true));
    EXPECT_TRUE(root.DirectoryExists());
}

TEST_F(MemoryFileHandlerTest, ListingsTakeDirectChildrenOrEverythingBelow)
{
    FileLocator("memtest:/Art").CreateDirectory();
    WriteFile("memtest:/Art/Hero.png", "1");
    WriteFile("memtest:/Art/old/Hero.png~", "2");
    WriteFile("memtest:/Art/.hidden", "3");
    WriteFile("memtest:/Art-notes.txt", "4");
    FileLocator("memtest:/Art/Cache.TMP").CreateDirectory();

    // Paths come back in the spelling they were created with, whatever the case of the request.
    // The folder old was not created itself, so it is not listed; its file appears in the
    // recursive listing.
    EXPECT_EQ(List("memtest:/art", false),
              (Paths{"memtest:/Art/.hidden", "memtest:/Art/Cache.TMP/", "memtest:/Art/Hero.png"}));
    EXPECT_EQ(List("memtest:/ART/", true), (Paths{"memtest:/Art/.hidden", "memtest:/Art/Cache.TMP/",
                                                  "memtest:/Art/Hero.png", "memtest:/Art/old/Hero.png~"}));
    // The filters drop .hidden and Hero.png~, while Cache.TMP, a directory, stays.
    EXPECT_EQ(List("memtest:/Art", true, kDirectoryFilterJunkNames | kDirectoryFilterTempFiles),
              (Paths{"memtest:/Art/Cache.TMP/", "memtest:/Art/Hero.png"}));
    EXPECT_EQ(List("memtest:/", false), (Paths{"memtest:/Art-notes.txt", "memtest:/Art/"}));
    EXPECT_EQ(List("memtest:/nothing", true), (Paths{"<failed>"}));

    // A path without the prefix lists names without it.
    FileLocator unprefixed("art");
    DirectoryEntries entries(kMemTest);
    ASSERT_TRUE(m_Handler.Enumerate(unprefixed, entries, false, 0, kDirectoryFilterJunkNames));
    // Checked by index without sorting: Cache.TMP comes first although Hero.png was created before
    // it, so the order is not that of creation.
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_STREQ(entries[0].path, "Art/Cache.TMP");
    EXPECT_STREQ(entries[1].path, "Art/Hero.png");
}

TEST_F(MemoryFileHandlerTest, MovesCarryTheWholeSubtree)
{
    FileLocator("memtest:/Src").CreateDirectory();
    WriteFile("memtest:/Src/One.txt", "one");
    WriteFile("memtest:/Src/Deeper/Two.txt", "two");
    WriteFile("memtest:/Srcfile", "not under Src");
    FileLocator one("memtest:/Src/One.txt");
    // Set before the move, to see that an entry's flags travel with its data.
    one.SetFileFlags(kFileFlagHidden, kFileFlagHidden);

    FileLocator src("memtest:/src");
    FileLocator dst("memtest:/Moved/Here");
    ASSERT_TRUE(src.MoveWithinHandler(dst));
    // Each path under Src gets the new beginning, so Src/Deeper/Two.txt becomes
    // Moved/Here/Deeper/Two.txt. Srcfile stays, because a match on the folder's name must end at a
    // separator. Moved and Deeper were not created, so they are not listed.
    EXPECT_EQ(List("memtest:/", true), (Paths{"memtest:/Moved/Here/", "memtest:/Moved/Here/Deeper/Two.txt",
                                              "memtest:/Moved/Here/One.txt", "memtest:/Srcfile"}));
    EXPECT_EQ(ReadFile("memtest:/moved/here/deeper/two.txt"), "two");
    FileLocator moved("memtest:/Moved/Here/One.txt");
    EXPECT_TRUE(moved.GetHandler()->IsHidden(moved));
    EXPECT_FALSE(src.Exists());
}

TEST_F(MemoryFileHandlerTest, MovesThatWouldLoseDataAreRefused)
{
    FileLocator("memtest:/d").CreateDirectory();
    FileLocator("memtest:/e").CreateDirectory();
    WriteFile("memtest:/d/f", "f");
    WriteFile("memtest:/g", "g");
    FileLocator d("memtest:/d"), e("memtest:/e"), f("memtest:/d/f"), g("memtest:/g"), inside("memtest:/d/sub");
    FileLocator same("memtest:/D"), missing("memtest:/none"), root("memtest:/");

    EXPECT_FALSE(d.MoveWithinHandler(e));      // onto an existing directory
    EXPECT_FALSE(d.MoveWithinHandler(inside)); // into itself
    EXPECT_FALSE(d.MoveWithinHandler(same));   // onto itself
    EXPECT_FALSE(missing.MoveWithinHandler(g));
    EXPECT_FALSE(root.MoveWithinHandler(g));
    {
        File writer;
        ASSERT_TRUE(writer.OpenPath("memtest:/d/f", kFileOpenReadWrite));
        // Refused because of d/f alone: a directory may replace a file, as the last move of this
        // test does. The end of the block closes the writer, so the file can be read again.
        EXPECT_FALSE(d.MoveWithinHandler(g)); // something under it is being written
        EXPECT_FALSE(g.MoveWithinHandler(f)); // onto a file being written
    }
    EXPECT_EQ(ReadFile("memtest:/d/f"), "f");

    // A file replaced by a move loses its old data; the moved data is kept
    // even where a new path equals one still to be moved.
    WriteFile("memtest:/a/b/b", "bb");
    WriteFile("memtest:/a/b/c", "bc");
    WriteFile("memtest:/a/b/b/c", "bbc");
    WriteFile("memtest:/a", "file a");
    FileLocator ab("memtest:/a/b"), a("memtest:/a");
    ab.CreateDirectory();
    // This turns a/b into a, a/b/b into a/b, a/b/c into a/c, and a/b/b/c into a/b/c. The new path
    // a/b/c is also the old path of the data bc, so moving entries one by one could overwrite bc
    // before its turn. The file a gives way to the directory.
    ASSERT_TRUE(ab.MoveWithinHandler(a));
    EXPECT_EQ(ReadFile("memtest:/a/b"), "bb");
    EXPECT_EQ(ReadFile("memtest:/a/c"), "bc");
    EXPECT_EQ(ReadFile("memtest:/a/b/c"), "bbc");
    EXPECT_TRUE(a.IsDirectory());
}

TEST_F(MemoryFileHandlerTest, GetOrCreateEntryFindsAnyKindBeforeMakingAClosedOne)
{
    ASSERT_TRUE(WriteFile("memtest:/Kept.txt", "abc"));
    // Found in another letter case and despite asking for a directory. Non-null data marks a file;
    // a directory has none, as the folder below shows.
    MemoryFileEntry* kept = m_Handler.GetOrCreateEntry("memtest:/kept.TXT", true);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->data, nullptr) << "the existing file is answered, not a new directory";
    EXPECT_EQ(m_Handler.GetOrCreateEntry("memtest:/Kept.txt", false), kept);

    MemoryFileEntry* file = m_Handler.GetOrCreateEntry("memtest:/New.bin", false);
    ASSERT_NE(file, nullptr);
    // A new entry is closed, not left open for writing, so ReadFile can open it right away.
    EXPECT_EQ(file->state, MemoryFileEntry::kClosed);
    EXPECT_EQ(file->fileFlags, 0u);
    EXPECT_NE(file->data, nullptr);
    EXPECT_EQ(ReadFile("memtest:/New.bin"), "");
    MemoryFileEntry* folder = m_Handler.GetOrCreateEntry("memtest:/Folder", true);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->data, nullptr);
    EXPECT_EQ(folder->state, MemoryFileEntry::kClosed);
}

TEST_F(MemoryFileHandlerTest, EntryQueriesAndFlags)
{
    FileLocator file("memtest:/Docs/Readme.md");
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.SetFileFlags(kFileFlagHidden, kFileFlagHidden));
    ASSERT_TRUE(file.CreateNewFile());
    EXPECT_FALSE(file.CreateNewFile());
    EXPECT_FALSE(file.CreateDirectory());
    EXPECT_FALSE(file.IsDirectory());

    ASSERT_TRUE(file.SetFileFlags(kFileFlagHidden | kFileFlagTemporary, kFileFlagHidden | kFileFlagTemporary));
    // This call names just the temporary flag, and the hidden one must survive it.
    ASSERT_TRUE(file.SetFileFlags(kFileFlagTemporary, 0));
    EXPECT_TRUE(m_Handler.IsHidden(file));

    ASSERT_TRUE(WriteFile("memtest:/docs/readme.MD", "12345"));
    EXPECT_EQ(file.GetSize(), 5u);
    File open;
    ASSERT_TRUE(open.OpenPath("memtest:/Docs/Readme.md", kFileOpenReadWrite));
    ASSERT_TRUE(open.SetLength(2));
    EXPECT_EQ(open.GetLength(), 2u);
    open.Close();

    // A directory opened for reading reads as an empty file.
    FileLocator("memtest:/Docs").CreateDirectory();
    File directory;
    ASSERT_TRUE(directory.OpenPath("memtest:/Docs", kFileOpenRead));
    EXPECT_EQ(directory.GetLength(), 0u);
    directory.Close();
    EXPECT_FALSE(directory.OpenPath("memtest:/Docs", kFileOpenWrite));

    String parent;
    // The parent comes without a trailing slash. A bare name has no parent, and the call fails.
    EXPECT_TRUE(m_Handler.GetParentDirectory("memtest:/Docs/Readme.md", parent));
    EXPECT_EQ(parent, "memtest:/Docs");
    EXPECT_FALSE(m_Handler.GetParentDirectory("Readme.md", parent));
    EXPECT_STREQ(m_Handler.GetFileName("memtest:/Docs\\Readme.md"), "Readme.md");
    // The key drops everything through the prefix, strips the separators at both ends and lowers
    // the letters. Text before the prefix is thus accepted here, while IsAbsolutePath below
    // demands the prefix at the very start.
    EXPECT_EQ(m_Handler.MakeKey("x/memtest:/\\Docs\\Sub/"), "docs\\sub");
    EXPECT_TRUE(m_Handler.IsAbsolutePath("memtest:/a"));
    EXPECT_FALSE(m_Handler.IsAbsolutePath("a/memtest:/a"));
    EXPECT_EQ(m_Handler.ToAbsolutePath("a/b"), "memtest:/a/b");
}
} // namespace
