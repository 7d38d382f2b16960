/*
 * Copies and moves files and folder trees between a disk folder, two memory file systems and a
 * mounted archive, then checks what is left at both ends. The fixture mounts its handlers in the
 * shared file system, so a path's prefix decides which handler serves it, and the tests work
 * through FileLocator without calling the handlers directly. Failures are switched on in the
 * middle of a test by setting a text in the failing handler, after the source has been written.
 * The tests of failed moves then check that the source is still there and that the destination is
 * as it was before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// A memory file system under "fail:/" whose reads or deletions fail for
// paths that contain a chosen text.
class FailingMemoryHandler : public MemoryFileHandler
{
public:
    // The prefix differs from "mem:/", so a move from here to "mem:/" crosses handlers although
    // both ends are in memory.
    FailingMemoryHandler() : MemoryFileHandler("fail:/") {}
    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override
    {
        // Only opens for reading are refused, so a test can still create the file that will later
        // be unreadable.
        if (mode == kFileOpenRead && Matches(locator, m_FailReads))
        {
            // The base class is not reached on this path, so the error has to be set here for the
            // caller to find a reason in the locator.
            locator.SetError(kFileErrorOther);
            return false;
        }
        return MemoryFileHandler::Open(locator, mode, flags);
    }
    bool Delete(FileLocator& locator, bool recursive) override
    {
        if (Matches(locator, m_FailDeletes))
        {
            locator.SetError(kFileErrorAccessDenied);
            return false;
        }
        return MemoryFileHandler::Delete(locator, recursive);
    }
    // Both texts are compared on each call, so a change takes effect at once. While a text is
    // empty, nothing fails.
    std::string m_FailReads;
    std::string m_FailDeletes;

private:
    static bool Matches(FileLocator& locator, const std::string& text)
    {
        // The check for an empty text is needed because strstr finds an empty string in every
        // path, which would make every call fail. Otherwise any part of the path counts: "stuck"
        // matches "fail:/stuck.txt".
        return !text.empty() && strstr(locator.GetPath(), text.c_str()) != nullptr;
    }
};

class FileCopyMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        // Only the failing handler is mounted for every test. The archive handler is mounted by
        // the one test that needs it, once its archive exists.
        ASSERT_TRUE(GetFileSystem().Mount(&m_Failing));
    }
    void TearDown() override
    {
        // The handlers are members of the fixture and were mounted by address, so they must leave
        // the shared file system before the fixture is destroyed.
        GetFileSystem().Unmount(&m_Failing);
        GetFileSystem().Unmount(&m_Archives);
        DeleteMemoryFiles();
        GetFileSystem().ReleaseMemoryHandler();
    }
    static bool Put(const std::string& path, const std::string& text)
    {
        File file;
        uint64_t written = 0;
        return file.OpenPath(path.c_str(), kFileOpenWrite) && file.Write(text.size(), text.data(), &written) &&
               file.Close();
    }
    static bool Copy(const std::string& from, const std::string& to, uint32_t options = 0)
    {
        FileLocator source(from.c_str());
        FileLocator destination(to.c_str());
        return source.Copy(destination, options);
    }
    static bool Move(const std::string& from, const std::string& to, uint32_t options = 0, uint32_t* error = nullptr)
    {
        FileLocator source(from.c_str());
        FileLocator destination(to.c_str());
        const bool moved = source.Move(destination, options);
        // The error is taken from the source locator, after the move; the destination locator is
        // not asked.
        if (error)
            *error = source.GetError();
        return moved;
    }
    static bool IsLink(const std::string& path)
    {
        struct stat info;
        // lstat describes the link itself; stat would follow it and report the target's type.
        return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }
    static std::string LinkText(const std::string& path)
    {
        char text[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), text, sizeof(text));
        // readlink does not write a closing NUL, so the string is built from the returned length.
        // A failed call gives an empty text.
        return n < 0 ? "" : std::string(text, size_t(n));
    }
    // Parents are made before their contents. The empty folder is there because a copy that only
    // went from file to file would lose it.
    void MakeTree(const std::string& name)
    {
        m_Disk.MakeFolder(name);
        m_Disk.MakeFolder(name + "/sub");
        m_Disk.MakeFolder(name + "/empty");
        m_Disk.Write(name + "/a.txt", "alpha");
        m_Disk.Write(name + "/sub/b.txt", "beta");
    }

    // Declared first and so destroyed last, after the archive handler that may have an archive
    // from this folder mounted.
    TemporaryFolder m_Disk;
    FailingMemoryHandler m_Failing;
    ArchiveFileHandler m_Archives{"archives:/"};
};

TEST_F(FileCopyMoveTest, TreesCopyAcrossHandlersAndBack)
{
    MakeTree("tree");
    ASSERT_TRUE(Copy(m_Disk / "tree", "mem:/copied"));
    EXPECT_EQ(ReadWholeFile("mem:/copied/a.txt"), "alpha");
    EXPECT_EQ(ReadWholeFile("mem:/copied/sub/b.txt"), "beta");
    EXPECT_TRUE(FileLocator("mem:/copied/empty").DirectoryExists());

    ASSERT_TRUE(Copy("mem:/copied", m_Disk / "back"));
    EXPECT_EQ(ReadFileText(m_Disk / "back/a.txt"), "alpha");
    EXPECT_EQ(ReadFileText(m_Disk / "back/sub/b.txt"), "beta");
    EXPECT_TRUE(PathExists(m_Disk / "back/empty"));
    // An empty file copies as an empty file.
    m_Disk.Write("empty.txt", "");
    ASSERT_TRUE(Copy(m_Disk / "empty.txt", "mem:/empty.txt"));
    EXPECT_TRUE(FileLocator("mem:/empty.txt").Exists());
    // An empty result proves that the file opened, since ReadWholeFile returns "<absent>" when it
    // does not.
    EXPECT_EQ(ReadWholeFile("mem:/empty.txt"), "");
}

TEST_F(FileCopyMoveTest, CopyOptions)
{
    m_Disk.Write("source.txt", "new");
    m_Disk.Write("target.txt", "old");
    // Inside the local handler an existing target is not overwritten...
    EXPECT_FALSE(Copy(m_Disk / "source.txt", m_Disk / "target.txt"));
    // ...counts as copied with option 4...
    EXPECT_TRUE(Copy(m_Disk / "source.txt", m_Disk / "target.txt", kFileCopySkipExisting));
    // The copy reported success, yet the old text shows that nothing was written.
    EXPECT_EQ(ReadFileText(m_Disk / "target.txt"), "old");
    // ...and is replaced with option 1, even when it is a directory.
    EXPECT_TRUE(Copy(m_Disk / "source.txt", m_Disk / "target.txt", kFileCopyReplaceDestination));
    EXPECT_EQ(ReadFileText(m_Disk / "target.txt"), "new");
    MakeTree("folder");
    EXPECT_TRUE(Copy(m_Disk / "source.txt", m_Disk / "folder", kFileCopyReplaceDestination));
    EXPECT_EQ(ReadFileText(m_Disk / "folder"), "new");
    // Across handlers an existing file is overwritten.
    ASSERT_TRUE(Put("mem:/target.txt", "old"));
    // The options are 0 here too, the same call that failed above with both files on disk.
    EXPECT_TRUE(Copy(m_Disk / "source.txt", "mem:/target.txt"));
    EXPECT_EQ(ReadWholeFile("mem:/target.txt"), "new");
}

TEST_F(FileCopyMoveTest, SymbolicLinksAreNeverFollowed)
{
    m_Disk.MakeFolder("outside");
    m_Disk.MakeFolder("outside/dir");
    m_Disk.Write("outside/dir/kept.txt", "kept");
    m_Disk.Write("outside/target.txt", "target");
    m_Disk.MakeFolder("tree");
    m_Disk.Write("tree/own.txt", "own");
    // The link text is relative to the folder holding the link. The copy is made beside "tree", so
    // "../outside" leads to the same place from there, and a delete that followed the copied links
    // would reach the real targets.
    ASSERT_EQ(symlink("../outside/target.txt", (m_Disk / "tree/file-link").c_str()), 0);
    ASSERT_EQ(symlink("../outside/dir", (m_Disk / "tree/dir-link").c_str()), 0);

    // Copied as links, with the same text; what they point to is not copied.
    ASSERT_TRUE(Copy(m_Disk / "tree", m_Disk / "copy"));
    EXPECT_EQ(ReadFileText(m_Disk / "copy/own.txt"), "own");
    EXPECT_TRUE(IsLink(m_Disk / "copy/file-link"));
    EXPECT_EQ(LinkText(m_Disk / "copy/file-link"), "../outside/target.txt");
    EXPECT_TRUE(IsLink(m_Disk / "copy/dir-link"));
    EXPECT_EQ(LinkText(m_Disk / "copy/dir-link"), "../outside/dir");
    // A handler without links cannot take one.
    FileLocator link((m_Disk / "tree/file-link").c_str());
    FileLocator memory("mem:/file-link");
    EXPECT_FALSE(link.Copy(memory));
    EXPECT_EQ(link.GetError(), uint32_t(kFileErrorNotSupported));

    // A recursive delete removes the links, not their targets.
    EXPECT_TRUE(GetFileSystem().Delete((m_Disk / "copy").c_str(), true));
    EXPECT_FALSE(PathExists(m_Disk / "copy"));
    EXPECT_EQ(ReadFileText(m_Disk / "outside/dir/kept.txt"), "kept");
    EXPECT_EQ(ReadFileText(m_Disk / "outside/target.txt"), "target");

    // A file in use through a link does not lock the tree holding the link.
    File writer;
    ASSERT_TRUE(writer.OpenPath((m_Disk / "outside/target.txt").c_str(), kFileOpenReadWrite));
    // This shows that the open writer is noticed at all; without it the two negative checks below
    // would prove nothing.
    EXPECT_TRUE(FileLocator((m_Disk / "outside/target.txt").c_str()).IsLocked());
    EXPECT_FALSE(FileLocator((m_Disk / "tree/file-link").c_str()).IsLocked());
    EXPECT_FALSE(FileLocator((m_Disk / "tree").c_str()).IsLocked());
}

TEST_F(FileCopyMoveTest, MovesBetweenMemoryAndDisk)
{
    ASSERT_TRUE(Put("mem:/file.txt", "moved"));
    ASSERT_TRUE(Move("mem:/file.txt", m_Disk / "file.txt"));
    EXPECT_EQ(ReadFileText(m_Disk / "file.txt"), "moved");
    EXPECT_FALSE(FileLocator("mem:/file.txt").Exists());

    MakeTree("tree");
    ASSERT_TRUE(Move(m_Disk / "tree", "mem:/tree"));
    EXPECT_FALSE(PathExists(m_Disk / "tree"));
    // A tree is moved aside under this name before it is deleted, so neither name may remain after
    // a successful move.
    EXPECT_FALSE(PathExists(m_Disk / "tree.tmp"));
    EXPECT_EQ(ReadWholeFile("mem:/tree/a.txt"), "alpha");
    EXPECT_EQ(ReadWholeFile("mem:/tree/sub/b.txt"), "beta");

    // Inside one handler a move is the handler's own.
    ASSERT_TRUE(Move("mem:/tree", "mem:/renamed"));
    EXPECT_EQ(ReadWholeFile("mem:/renamed/a.txt"), "alpha");
    // Only a move inside one handler: error 10.
    FileLocator source("mem:/renamed/a.txt");
    FileLocator destination((m_Disk / "a.txt").c_str());
    EXPECT_FALSE(source.MoveWithinHandler(destination));
    EXPECT_EQ(source.GetError(), uint32_t(kFileErrorNotSameDevice));
}

TEST_F(FileCopyMoveTest, BackupOfTheDestinationLastsOnlyUntilTheMoveSucceeded)
{
    m_Disk.Write("dest.txt", "old");
    ASSERT_TRUE(Put("mem:/src.txt", "new"));
    ASSERT_TRUE(Move("mem:/src.txt", m_Disk / "dest.txt", kFileMoveKeepBackup));
    EXPECT_EQ(ReadFileText(m_Disk / "dest.txt"), "new");
    EXPECT_FALSE(PathExists(m_Disk / "dest.txt.bak"));

    // A source that cannot be read: the destination comes back.
    ASSERT_TRUE(Put("fail:/unreadable.txt", "never"));
    m_Failing.m_FailReads = "unreadable";
    EXPECT_FALSE(Move("fail:/unreadable.txt", m_Disk / "dest.txt", kFileMoveKeepBackup));
    // "new" was left by the first move, so this is the earlier destination and not a remnant of
    // the failed copy.
    EXPECT_EQ(ReadFileText(m_Disk / "dest.txt"), "new");
    EXPECT_FALSE(PathExists(m_Disk / "dest.txt.bak"));
    // Only existence is checked, because opening this path for reading still fails.
    EXPECT_TRUE(FileLocator("fail:/unreadable.txt").Exists());
}

TEST_F(FileCopyMoveTest, SourceThatCannotBeDeletedUndoesTheCopy)
{
    // Out of an archive: nodes cannot be deleted.
    ASSERT_TRUE(BuildArchiveFile(m_Disk / "pack.archive", {{"level0", "scene"}}));
    ASSERT_TRUE(m_Archives.MountArchive((m_Disk / "pack.archive").c_str()));
    ASSERT_TRUE(GetFileSystem().Mount(&m_Archives));
    EXPECT_FALSE(Move("archives:/level0", m_Disk / "level0"));
    // The contents can be read, so it is the deletion of the source that fails, and the copy
    // already made on disk has to be removed again.
    EXPECT_FALSE(PathExists(m_Disk / "level0"));
    EXPECT_EQ(ReadWholeFile("archives:/level0"), "scene");

    ASSERT_TRUE(Put("fail:/stuck.txt", "stuck"));
    // The destination is also called "stuck.txt", but it belongs to the other memory handler,
    // which ignores this text, so the copy there can be deleted.
    m_Failing.m_FailDeletes = "stuck";
    EXPECT_FALSE(Move("fail:/stuck.txt", "mem:/stuck.txt"));
    EXPECT_FALSE(FileLocator("mem:/stuck.txt").Exists());
    EXPECT_EQ(ReadWholeFile("fail:/stuck.txt"), "stuck");
}

TEST_F(FileCopyMoveTest, TreeThatCannotBeDeletedIsCopiedBack)
{
    ASSERT_TRUE(Put("fail:/dir/a.txt", "alpha"));
    ASSERT_TRUE(Put("fail:/dir/b.txt", "beta"));
    ASSERT_TRUE(FileLocator("fail:/dir").CreateDirectory());
    // The tree is moved aside to "dir.tmp", whose deletion fails.
    m_Failing.m_FailDeletes = "dir.tmp";
    // Capturing starts after the setup, so the check at the end covers the move and the reads
    // after it.
    LogCapture log;
    uint32_t error = 0;
    EXPECT_FALSE(Move("fail:/dir", m_Disk / "dir", 0, &error));
    // This is the code set by the refused deletion; copying the tree back must not replace it with
    // another result.
    EXPECT_EQ(error, uint32_t(kFileErrorAccessDenied));
    // The text "dir.tmp" does not occur in "fail:/dir/a.txt", so the restored files are outside
    // the reach of the forced failure.
    EXPECT_EQ(ReadWholeFile("fail:/dir/a.txt"), "alpha");
    EXPECT_EQ(ReadWholeFile("fail:/dir/b.txt"), "beta");
    EXPECT_TRUE(log.Messages().empty());
}
} // namespace
