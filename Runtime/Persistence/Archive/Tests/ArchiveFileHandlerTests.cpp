/*
 * Builds small archives on disk, puts them into a handler mounted under "archtest:/", and checks
 * what a user of the global file system then finds there. An archive reaches the handler in one of
 * two ways: MountArchive takes a path, while Storage followed by AddStorage is for tests that need
 * a prefix or want to remove the archive again. Reads and listings mostly use full paths, so they
 * pass through GetFileSystem and depend on the mount made by the fixture. Contents and failures
 * come back as plain text such as "<absent>", which keeps the checks to one comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// A handler mounted under "archtest:/" for the life of the test.
class ArchiveFileHandlerTest : public ::testing::Test
{
protected:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    ArchiveFileHandlerTest() : m_Handler("archtest:/") { EXPECT_TRUE(GetFileSystem().Mount(&m_Handler)); }
    // The body runs before the members are destroyed, so the file system lets go of the handler
    // while it still exists.
    ~ArchiveFileHandlerTest() override { GetFileSystem().Unmount(&m_Handler); }

    std::string Build(const char* name, const std::vector<ArchiveFile>& files)
    {
        const std::string path = m_Folder / name;
        EXPECT_TRUE(BuildArchiveFile(path, files));
        return path;
    }
    // A reader with a mount prefix, released at the end of the test.
    ArchiveStorageReader* Storage(const std::string& path, const char* prefix)
    {
        // The holders sit behind unique_ptr, so growth of the vector moves pointers only and the
        // raw reader handed out stays valid.
        m_Readers.emplace_back(std::make_unique<ReaderHolder>());
        ArchiveStorageReader* reader = m_Readers.back()->Get();
        // Opening fills the node table, and the prefix is set before the caller passes the reader
        // to AddStorage. Close gives back the open made here, so later reads through the handler
        // do not lean on it.
        EXPECT_EQ(reader->OpenArchivePath(path.c_str(), 0), 0);
        reader->SetMountPrefix(prefix);
        reader->Close();
        return reader;
    }
    // Turns a listing into comparable text: directories get a trailing "/", and a failed
    // enumeration becomes the entry "<failed>", which tells it apart from an empty result.
    static std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        DirectoryEntries entries(kMemFile);
        std::vector<std::string> paths;
        if (!GetFileSystem().Enumerate(path, entries, recursive, filter))
            paths.push_back("<failed>");
        for (const DirectoryEntry& entry : entries)
            paths.push_back(std::string(entry.path) + (entry.isDirectory ? "/" : ""));
        return paths;
    }

    // Members are destroyed in reverse order, so the folder outlives the handler and the readers
    // that work on files inside it.
    TemporaryFolder m_Folder;
    ArchiveFileHandler m_Handler;
    std::vector<std::unique_ptr<ReaderHolder>> m_Readers;
};

TEST_F(ArchiveFileHandlerTest, MountingAnArchivePathTwiceKeepsTheFirst)
{
    const std::string path = Build("one.archive", {{"level0", "first scene"}});
    EXPECT_TRUE(m_Handler.MountArchive(path.c_str()));
    EXPECT_EQ(ReadWholeFile("archtest:/level0"), "first scene");
    EXPECT_FALSE(m_Handler.MountArchive(path.c_str()));
    EXPECT_EQ(ReadWholeFile("archtest:/level0"), "first scene");
    // A path that cannot be opened is refused without disturbing the archive already mounted.
    EXPECT_FALSE(m_Handler.MountArchive((m_Folder / "missing.archive").c_str()));
    EXPECT_TRUE(m_Handler.HasStorages());
}

TEST_F(ArchiveFileHandlerTest, StoragePrefixesKeepNodesApart)
{
    // Both archives hold a node called "level0". The prefixes turn the keys into "a/level0" and
    // "b/level0", so neither hides the other and the bare key finds nothing.
    ArchiveStorageReader* a = Storage(Build("a.archive", {{"level0", "scene of a"}}), "a/");
    ArchiveStorageReader* b = Storage(Build("b.archive", {{"level0", "scene of b"}}), "b/");
    EXPECT_FALSE(m_Handler.HasStorages());
    m_Handler.AddStorage(a);
    m_Handler.AddStorage(b);
    EXPECT_EQ(ReadWholeFile("archtest:/a/level0"), "scene of a");
    EXPECT_EQ(ReadWholeFile("archtest:/b/level0"), "scene of b");
    EXPECT_EQ(ReadWholeFile("archtest:/level0"), "<absent>");
    m_Handler.RemoveStorage(a);
    EXPECT_EQ(ReadWholeFile("archtest:/a/level0"), "<absent>");
    EXPECT_EQ(ReadWholeFile("archtest:/b/level0"), "scene of b");
    m_Handler.RemoveStorage(a); // not added any more: nothing changes
    EXPECT_TRUE(m_Handler.HasStorages());
}

TEST_F(ArchiveFileHandlerTest, LaterStorageHidesTheSameKey)
{
    const std::string first = Build("first.archive", {{"level0", "older"}});
    const std::string second = Build("second.archive", {{"level0", "newer"}});
    // The first pass removes the older storage first, the second pass the newer one.
    for (int removed = 0; removed < 2; ++removed)
    {
        SCOPED_TRACE(removed);
        ArchiveStorageReader* older = Storage(first, "");
        ArchiveStorageReader* newer = Storage(second, "");
        m_Handler.AddStorage(older);
        m_Handler.AddStorage(newer);
        EXPECT_EQ(ReadWholeFile("archtest:/level0"), "newer");
        // Removing either one removes the key.
        m_Handler.RemoveStorage(removed == 0 ? older : newer);
        // In the second pass the older storage is still added, yet its node does not come back:
        // the key went with the newer storage.
        EXPECT_EQ(ReadWholeFile("archtest:/level0"), "<absent>");
        // Takes out the remaining storage, so the next pass starts with an empty handler.
        m_Handler.RemoveStorage(removed == 0 ? newer : older);
    }
}

TEST_F(ArchiveFileHandlerTest, NodesAreReadOnlyFilesOfTheirSize)
{
    ASSERT_TRUE(m_Handler.MountArchive(
        Build("files.archive", {{"data", "", kArchiveNodeDirectory}, {"data/file.bin", "0123456789"}}).c_str()));
    FileLocator node("archtest:/data/file.bin");
    ASSERT_EQ(node.GetHandler(), &m_Handler);
    EXPECT_TRUE(node.Exists());
    EXPECT_FALSE(node.IsDirectory());
    EXPECT_EQ(node.GetSize(), 10u);
    EXPECT_TRUE(FileLocator("archtest:/data").IsDirectory());
    EXPECT_FALSE(FileLocator("archtest:/nothing").Exists());

    File writer;
    // A refused write leaves the error at 0, whereas opening a missing node for reading sets
    // kFileErrorOther.
    EXPECT_FALSE(writer.Open(node, kFileOpenWrite));
    EXPECT_EQ(writer.GetLocator().GetError(), 0u);
    File missing;
    EXPECT_FALSE(missing.OpenPath("archtest:/nothing", kFileOpenRead));
    EXPECT_EQ(missing.GetLocator().GetError(), uint32_t(kFileErrorOther));

    File file;
    ASSERT_TRUE(file.Open(node, kFileOpenRead));
    EXPECT_EQ(file.GetLength(), 10u);
    char text[16];
    uint64_t got = 0;
    // Asking for 16 bytes at 6 in a 10-byte node gives the 4 that exist, and the call also moves
    // the position to 10.
    ASSERT_TRUE(file.ReadAt(6, sizeof(text), text, &got));
    EXPECT_EQ(std::string(text, got), "6789");
    EXPECT_EQ(file.GetPosition(), 10u);
    // The node's end reads nothing; beyond it fails.
    EXPECT_TRUE(file.ReadAt(10, 4, text, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(file.ReadAt(11, 4, text, &got));
    // Only positions before the end are taken.
    EXPECT_TRUE(file.Seek(3, kFileSeekBegin));
    // The end is position 10, and 7 on from position 3 is 10 as well, so both are refused and the
    // position stays at 3.
    EXPECT_FALSE(file.Seek(0, kFileSeekEnd));
    EXPECT_FALSE(file.Seek(7, kFileSeekCurrent));
    EXPECT_EQ(file.GetPosition(), 3u);
    ASSERT_TRUE(file.Read(2, text, &got));
    EXPECT_EQ(std::string(text, got), "34");
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written));
    EXPECT_FALSE(file.SetLength(2));
    EXPECT_TRUE(file.Close());

    FileLocator target("archtest:/data/moved.bin");
    // The reason for the refusal is stored in the source locator, not in the target.
    EXPECT_FALSE(m_Handler.Move(node, target));
    EXPECT_EQ(node.GetError(), uint32_t(kFileErrorNotSupported));
    EXPECT_FALSE(node.Delete(false));
}

TEST_F(ArchiveFileHandlerTest, Listings)
{
    // The names test sorting: '!' and '.' come before '/', so "dir!x" and "dir.txt" fall between
    // "dir" and its children, and "dirz" falls behind them. A lookup by the bare text "dir" would
    // catch these siblings too.
    ASSERT_TRUE(m_Handler.MountArchive(Build("tree.archive", {{"dir", "", kArchiveNodeDirectory},
                                                              {"dir!x", "a"},
                                                              {"dir.txt", "b"},
                                                              {"dir/a", "c"},
                                                              {"dir/b/c", "d"},
                                                              {"dirz", "e"},
                                                              {"other", "f"}})
                                           .c_str()));
    using Paths = std::vector<std::string>;
    // "dir/b/c" lies one level deeper, and "dir/b" has no node of its own, so the flat listing
    // does not show it.
    EXPECT_EQ(List("archtest:/dir", false), Paths({"archtest:/dir/a"}));
    EXPECT_EQ(List("archtest:/dir/", true), Paths({"archtest:/dir/a", "archtest:/dir/b/c"}));
    EXPECT_EQ(List("archtest:/", false),
              Paths({"archtest:/dir/", "archtest:/dir!x", "archtest:/dir.txt", "archtest:/dirz", "archtest:/other"}));
    // Recursion from the root gives all seven nodes, the directory included.
    EXPECT_EQ(List("archtest:/", true).size(), 7u);
    EXPECT_EQ(List("archtest:/", false, kDirectoryFilterVisibleFiles), Paths({"archtest:/dir/"}));
    EXPECT_EQ(List("archtest:/missing", false), Paths({"<failed>"}));

    // A path without the prefix lists keys alone.
    DirectoryEntries entries(kMemFile);
    FileLocator plain("archtest:/dir");
    // The locator is already bound to the handler; only its text changes to the bare key.
    plain.SetPathRaw("dir");
    ASSERT_TRUE(m_Handler.Enumerate(plain, entries, false, 0, 0));
    ASSERT_EQ(entries.Size(), 1u);
    EXPECT_STREQ(entries[0].path, "dir/a");
}

TEST_F(ArchiveFileHandlerTest, PathsOfTheHandler)
{
    // The handler was constructed with "archtest:/", but its prefix is reported without the slash.
    EXPECT_STREQ(m_Handler.GetPrefix().CStr(), "archtest:");
    EXPECT_STREQ(m_Handler.GetName(), "Archive");
    // HandlesPath finds the prefix anywhere in the text, while IsAbsolutePath wants it at the
    // start.
    EXPECT_TRUE(m_Handler.HandlesPath("x/archtest:/y"));
    EXPECT_FALSE(m_Handler.IsAbsolutePath("x/archtest:/y"));
    EXPECT_TRUE(m_Handler.IsAbsolutePath("archtest:/y"));
    EXPECT_STREQ(m_Handler.ToAbsolutePath("level0").CStr(), "archtest:/level0");
    String parent;
    EXPECT_TRUE(m_Handler.GetParentDirectory("archtest:/a/b", parent));
    EXPECT_STREQ(parent.CStr(), "archtest:/a");
}
} // namespace
