/*
 * Exercises file system lookup, path handling, directory filters, a handler chain and files that
 * run on a caller's own accessor. Small fake handlers and accessors answer from fixed strings, so
 * a test decides beforehand which of them claims a path and what it returns. The fixture tests
 * work on the one object behind GetFileSystem(), so mounted handlers, memory handler users and the
 * current directory are shared state that a test has to put back. Handlers mounted through the
 * fixture are kept in a list for TearDown, and a test that unmounts one itself also takes it off
 * that list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/ChainFileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// Claims every path in which its prefix occurs, like the archive and memory
// handlers, and remembers the paths it was asked about.
class PrefixHandler : public FileHandler
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}
    bool HandlesPath(const char* path) override
    {
        // Recorded before the match is tried, so paths that the handler turns down are in the list
        // too.
        m_Asked.push_back(path);
        // A hit anywhere counts: with the prefix "pack:/" the path "x/pack:/level0" is claimed,
        // although IsAbsolutePath, which compares from the first byte, says no to it.
        return strstr(path, m_Prefix.c_str()) != nullptr;
    }
    bool IsAbsolutePath(const char* path) override { return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    std::string m_Prefix;
    std::vector<std::string> m_Asked;
};

// Unmounts what a test mounted, whatever the test's outcome.
class FileSystemTest : public ::testing::Test
{
protected:
    // GoogleTest runs this after the test body, also when a fatal assertion ended the body early.
    void TearDown() override
    {
        for (FileHandler* handler : m_Mounted)
            GetFileSystem().Unmount(handler);
    }
    void Mount(FileHandler* handler)
    {
        // A fatal assertion leaves only the function it stands in, so a refused handler never
        // reaches m_Mounted, while the calling test goes on.
        ASSERT_TRUE(GetFileSystem().Mount(handler));
        m_Mounted.push_back(handler);
    }
    // Borrowed pointers in mounting order; nothing here deletes them.
    std::vector<FileHandler*> m_Mounted;
};

TEST_F(FileSystemTest, LastMountedHandlerWinsWhenBothPrefixesOccur)
{
    PrefixHandler first("pack:/");
    PrefixHandler second("mods/");
    Mount(&first);
    Mount(&second);
    FileSystem& fileSystem = GetFileSystem();

    // Both "pack:/" and "mods/" occur in this path, so only the mounting order can decide between
    // the two handlers.
    EXPECT_EQ(fileSystem.FindHandler("pack:/mods/level0"), &second);
    EXPECT_EQ(fileSystem.FindHandler("pack:/level0"), &first);
    // Neither prefix occurs here, so the lookup falls back to the default handler, which is the
    // local one.
    EXPECT_EQ(fileSystem.FindHandler("Assets/level0"), fileSystem.GetDefaultHandler());
    EXPECT_EQ(fileSystem.GetDefaultHandler(), &fileSystem.GetLocalHandler());

    ASSERT_TRUE(fileSystem.Unmount(&second));
    // The second handler was pushed last, so pop_back drops exactly that one and leaves the first
    // for TearDown.
    m_Mounted.pop_back();
    EXPECT_EQ(fileSystem.FindHandler("pack:/mods/level0"), &first);
}

TEST_F(FileSystemTest, MountAndUnmountRefuseRepeatsAndStrangers)
{
    PrefixHandler handler("x:/");
    PrefixHandler stranger("y:/");
    Mount(&handler);
    // A repeated mount, a null handler, a handler that was never mounted and a second unmount are
    // all reported by a false result.
    EXPECT_FALSE(GetFileSystem().Mount(&handler));
    EXPECT_FALSE(GetFileSystem().Mount(nullptr));
    EXPECT_FALSE(GetFileSystem().Unmount(&stranger));
    EXPECT_TRUE(GetFileSystem().Unmount(&handler));
    EXPECT_FALSE(GetFileSystem().Unmount(&handler));
    m_Mounted.clear();
}

TEST_F(FileSystemTest, BackslashesBecomeSlashesBeforeTheHandlerIsChosen)
{
    PrefixHandler handler("pack:/");
    Mount(&handler);
    // With C++ escapes resolved, the locator receives single backslashes.
    FileLocator locator("pack:\\dir\\file.bin");
    EXPECT_STREQ(locator.GetPath(), "pack:/dir/file.bin");
    ASSERT_FALSE(handler.m_Asked.empty());
    // The handler noted the path as it was asked, so this shows that the conversion came before
    // the question and not merely before GetPath.
    EXPECT_EQ(handler.m_Asked.back(), "pack:/dir/file.bin");
    // The two handlers are the same on a fresh locator; they can part once a chain member opens
    // the file, as the chain test below shows.
    EXPECT_EQ(locator.GetHandler(), &handler);
    EXPECT_EQ(locator.GetAccessHandler(), &handler);
}

TEST_F(FileSystemTest, LongPathsAreCutTo1039Bytes)
{
    const std::string longPath(1500, 'a');
    FileLocator locator(longPath.c_str());
    EXPECT_EQ(locator.GetPathLength(), kMaxFileLocatorPathLength);
    // The first 1039 of the 1500 characters are kept; an overlong path is shortened without being
    // refused.
    EXPECT_EQ(std::string(locator.GetPath()), longPath.substr(0, 1039));

    // SetCurrentDirectory returns the directory it replaces. That value is needed to restore the
    // old one, and the restoring call in turn hands back the shortened path for the last check.
    const String previous = GetFileSystem().SetCurrentDirectory(longPath.c_str());
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory().Length(), 1039u);
    EXPECT_EQ(std::string(GetFileSystem().SetCurrentDirectory(previous.CStr()).CStr()), longPath.substr(0, 1039));
}

TEST_F(FileSystemTest, ResolvePathJoinsRelativePathsToTheCurrentDirectory)
{
    PrefixHandler handler("pack:/");
    Mount(&handler);
    ScopedCurrentDirectory current("/games/demo/Data");
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_STREQ(fileSystem.ResolvePath("level0").CStr(), "/games/demo/Data/level0");
    // The mounted handler does not claim this path, so the default handler's idea of an absolute
    // path applies.
    EXPECT_STREQ(fileSystem.ResolvePath("/etc/level0").CStr(), "/etc/level0");
    EXPECT_STREQ(fileSystem.ResolvePath("pack:/level0").CStr(), "pack:/level0");
    // Claimed by the mounted handler, but not absolute for it.
    EXPECT_STREQ(fileSystem.ResolvePath("x/pack:/level0").CStr(), "/games/demo/Data/x/pack:/level0");
    EXPECT_TRUE(fileSystem.IsAbsolutePath("pack:/level0"));
    EXPECT_FALSE(fileSystem.IsAbsolutePath("level0"));
}

TEST_F(FileSystemTest, MemoryHandlerStaysMountedWhileItHasUsers)
{
    FileSystem& fileSystem = GetFileSystem();
    MemoryFileHandler* memory = &fileSystem.GetMemoryHandler();
    EXPECT_FALSE(fileSystem.IsMounted(memory));
    // Two users are registered against two releases below: the first release leaves one user and
    // the mount in place, the second takes the count to zero and unmounts.
    EXPECT_EQ(fileSystem.AcquireMemoryHandler(), memory);
    EXPECT_EQ(fileSystem.AcquireMemoryHandler(), memory);
    fileSystem.ReleaseMemoryHandler();
    EXPECT_TRUE(fileSystem.IsMounted(memory));
    EXPECT_EQ(fileSystem.FindHandler("mem:/bundle/data"), memory);
    fileSystem.ReleaseMemoryHandler();
    EXPECT_FALSE(fileSystem.IsMounted(memory));
    // Without the mount, "mem:/" has no special meaning and the path goes to the local handler
    // like any other.
    EXPECT_EQ(fileSystem.FindHandler("mem:/bundle/data"), &fileSystem.GetLocalHandler());
}

TEST_F(FileSystemTest, MoveBetweenMemoryAndLocalFilesFailsWithNotSameDevice)
{
    TemporaryFolder folder;
    const std::string local = folder.Write("local.bin", "data");
    // Needed for the test to have two handlers at all: without the mount "mem:/file.bin" would
    // belong to the local handler too.
    GetFileSystem().AcquireMemoryHandler();
    FileLocator memoryFile("mem:/file.bin");
    FileLocator localFile(local.c_str());
    EXPECT_FALSE(memoryFile.MoveWithinHandler(localFile));
    // The error is read from the locator on which the move was called, here and in the opposite
    // direction.
    EXPECT_EQ(memoryFile.GetError(), uint32_t(kFileErrorNotSameDevice));
    EXPECT_FALSE(localFile.MoveWithinHandler(memoryFile));
    EXPECT_EQ(localFile.GetError(), uint32_t(kFileErrorNotSameDevice));
    EXPECT_TRUE(PathExists(local));
    // Balances the acquire above, so that later tests find the memory handler unmounted.
    GetFileSystem().ReleaseMemoryHandler();
}

TEST(DirectoryFilterTest, FilterBitsByKindAndVisibility)
{
    struct Case
    {
        const char* path;
        bool directory;
        bool hidden;
        uint32_t flags;
        bool filtered;
    };
    // Rows set a bit against entries it drops and entries it spares. For files, 0x8 drops the
    // visible one and 0x2 the hidden one; for directories, 0x10 drops the visible one and 0x4 the
    // hidden one. 0x20 goes by whole names, so "CVS" is dropped but "cvsroot" stays, and the name
    // may also start after a backslash. 0x40 drops "x.TMP" whatever its case, but spares a
    // directory called "x.tmp".
    const Case cases[] = {
        {"a/file", false, false, 0, false},       {"a/file", false, false, 0x8, true},
        {"a/file", false, true, 0x8, false},      {"a/file", false, true, 0x2, true},
        {"a/dir", true, false, 0x8 | 0x2, false}, {"a/dir", true, false, 0x10, true},
        {"a/dir", true, true, 0x10, false},       {"a/dir", true, true, 0x4, true},
        {"a/.git", true, true, 0x20, true},       {"a/CVS", true, false, 0x20, true},
        {"a/cvsroot", false, false, 0x20, false}, {"a/notes~", false, false, 0x20, true},
        {"a/x.TMP", false, false, 0x40, true},    {"a/x.tmp", true, false, 0x40, false},
        {"a/x.tmp", false, false, 0x20, false},   {"a\\.hidden", false, false, 0x20, true},
    };
    for (const Case& c : cases)
    {
        DirectoryEntry entry;
        SetDirectoryEntry(entry, c.path, strlen(c.path), c.directory, false, c.hidden, ZeroFileTimestamp());
        // The streamed values are printed only on failure and tell which row was wrong.
        EXPECT_EQ(IsDirectoryEntryFiltered(entry, c.flags), c.filtered)
            << c.path << " directory " << c.directory << " hidden " << c.hidden << " flags " << c.flags;
    }
}

// A member of a chain that serves one path from its own table.
class TableHandler : public FileHandler
{
public:
    TableHandler(const char* path, uint64_t length) : m_Path(path), m_Length(length) {}
    // Success puts this member on the locator as both handlers, which is how the chain test can
    // tell who opened the file. Failure sets an error and leaves the handlers as they were.
    bool Open(FileLocator& locator, FileOpenMode, uint32_t) override
    {
        if (m_Path != locator.GetPath())
        {
            locator.SetError(kFileErrorOther);
            return false;
        }
        locator.SetHandlers(this, this);
        return true;
    }
    bool Close(FileLocator&) override { return true; }
    bool HandlesPath(const char*) override { return true; }
    // Ignores the path, so a chain that asked a member lacking the file would get a wrong length
    // instead of zero.
    uint64_t GetFileLength(FileLocator&) override { return m_Length; }
    bool Exists(FileLocator& locator) override { return m_Path == locator.GetPath(); }
    // Ignores the locator and the filter and appends without clearing, so the entries of several
    // members add up in one list.
    bool Enumerate(FileLocator&, DirectoryEntries& entries, bool, uintptr_t, uint32_t) override
    {
        DirectoryEntry entry;
        SetDirectoryEntry(entry, m_Path.c_str(), m_Path.size(), false, false, false, ZeroFileTimestamp());
        entries.PushBack(entry);
        return true;
    }
    std::string m_Path;
    uint64_t m_Length;
};

TEST(ChainFileHandlerTest, AsksItsMembersFromTheLastAdded)
{
    // The disk and the archive share a path but differ in length, so 10 or 20 tells which of them
    // answered.
    TableHandler disk("data/level0", 10);
    TableHandler archive("data/level0", 20);
    TableHandler other("data/level1", 30);
    ChainFileHandler chain;
    chain.AddMember(&disk);
    chain.AddMember(&other);
    chain.AddMember(&archive);
    EXPECT_STREQ(chain.GetName(), "Chain");

    FileLocator locator;
    locator.SetPathRaw("data/level0");
    // The chain is not mounted, so it is put on the locator by hand.
    chain.InitLocator(locator);
    EXPECT_EQ(locator.GetHandler(), &chain);
    EXPECT_EQ(chain.GetFileLength(locator), 20u);
    ASSERT_TRUE(chain.Open(locator, kFileOpenRead, 0));
    EXPECT_EQ(locator.GetAccessHandler(), &archive); // later reads go to the member

    locator.SetPathRaw("data/level1");
    EXPECT_TRUE(chain.Exists(locator));
    // The archive was added last and would answer 20 for any path, so 30 shows that the chain
    // passed over it to the member that has the file.
    EXPECT_EQ(chain.GetFileLength(locator), 30u);
    locator.SetPathRaw("data/level2");
    EXPECT_FALSE(chain.Exists(locator));
    EXPECT_EQ(chain.GetFileLength(locator), 0u);
    EXPECT_FALSE(chain.Open(locator, kFileOpenRead, 0));

    DirectoryEntries entries(kMemFile);
    EXPECT_TRUE(chain.Enumerate(locator, entries, false, 0, 0));
    // Three and not two: "data/level0" comes from both the disk and the archive, and the chain
    // does not merge duplicates. That no member has the locator's path makes no difference.
    EXPECT_EQ(entries.Size(), 3u);
}

// An accessor over a fixed buffer that counts its destructions.
class BufferAccessor : public FileAccessor
{
public:
    // The buffer and the counter are borrowed and have to outlive the accessor; the destructor
    // still writes to the counter.
    BufferAccessor(const char* data, uint64_t length, int* destroyed)
        : m_Data(data), m_Length(length), m_Destroyed(destroyed)
    {
    }
    ~BufferAccessor() override { ++*m_Destroyed; }
    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return ReadAt(m_Position, size, buffer, bytesRead);
    }
    // Copies what is left from offset on and moves the position behind it. With ten bytes, a
    // request for 8 at offset 6 gives min(8, 10 - 6) = 4 bytes and position 10.
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        *bytesRead = offset >= m_Length ? 0 : std::min(size, m_Length - offset);
        // The start is clamped as well, so that an offset beyond the end never forms a pointer
        // past the buffer's end, even with zero bytes to copy.
        memcpy(buffer, m_Data + std::min(offset, m_Length), size_t(*bytesRead));
        m_Position = offset + *bytesRead;
        // Reading exactly at the end succeeds with zero bytes; starting beyond it is a failure.
        return offset <= m_Length;
    }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileSeekOrigin origin) override
    {
        uint64_t position;
        // The end itself is a valid position, anything past it is not. On failure m_Position is
        // left untouched.
        if (!ComputeSeekPosition(m_Position, m_Length, offset, origin, &position) || position > m_Length)
            return false;
        m_Position = position;
        return true;
    }
    uint64_t GetPosition() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t GetLength() const override { return m_Length; }

private:
    const char* m_Data;
    uint64_t m_Length;
    uint64_t m_Position = 0;
    int* m_Destroyed;
};

TEST(AccessorLocatorTest, FileRunsOnTheAccessorAndCloseDestroysAnOwnedOne)
{
    int destroyed = 0;
    // Created under the same label that the locator is given, because passing true below hands the
    // accessor over to be destroyed on close.
    BufferAccessor* accessor = NewLabelled<BufferAccessor>(kMemFile, "0123456789", 10, &destroyed);
    FileLocator locator;
    MakeAccessorLocator(locator, kMemFile, accessor, true);
    EXPECT_EQ(locator.GetHandler(), nullptr);
    EXPECT_FALSE(locator.Exists()); // queries need a handler

    File file;
    ASSERT_TRUE(file.Open(locator, kFileOpenRead));
    char buffer[8] = {};
    uint64_t bytesRead = 0;
    EXPECT_TRUE(file.ReadAt(6, 8, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_TRUE(file.Seek(0, kFileSeekEnd));
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_FALSE(file.Seek(-11, kFileSeekCurrent)); // before the start: position kept
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_TRUE(file.Seek(3, FileSeekOrigin(7))); // an unknown origin counts from the start
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(file.Close()); // closing again has nothing to close
}

TEST(AccessorLocatorTest, BorrowedAccessorSurvivesCloseAndTheLocatorLosesTheWrapper)
{
    int destroyed = 0;
    // Lives on the stack, so ownership must stay here: the false below keeps the close from
    // destroying it.
    BufferAccessor accessor("abc", 3, &destroyed);
    FileLocator locator;
    MakeAccessorLocator(locator, kMemFile, &accessor, false);
    {
        File file;
        ASSERT_TRUE(file.Open(locator, kFileOpenRead));
        EXPECT_EQ(locator.GetAccessHandler(), nullptr); // the file took the wrapper
        EXPECT_EQ(file.GetLength(), 3u);
    }
    // The file went out of scope without an explicit Close, and the accessor is still alive.
    EXPECT_EQ(destroyed, 0);
    // The wrapper went with the file: opening the locator again fails instead of using it.
    File again;
    EXPECT_FALSE(again.Open(locator, kFileOpenRead));
    EXPECT_EQ(again.GetLength(), 0u);
    EXPECT_TRUE(again.Close());
}

TEST(FileTest, OpenWithoutHandlerFailsAndClosesCleanly)
{
    File file;
    // A default locator has no path and no handler, so there is nothing that could open it.
    EXPECT_FALSE(file.Open(FileLocator(), kFileOpenRead));
    EXPECT_TRUE(file.IsOpen()); // marked open with nothing to close
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}
} // namespace
