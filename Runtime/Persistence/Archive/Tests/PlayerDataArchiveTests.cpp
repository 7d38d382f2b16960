/*
 * Checks how a player data archive is layered over the files on disk. Each test fills a temporary
 * folder, mounts data.sorvi3d from that folder onto a new file system, then reads through the
 * default handler. Both the contents read back and the text printed while mounting are compared.
 * The cases are a missing archive, a valid one that shadows the disk, and one that cannot be read.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Persistence/Archive/PlayerDataArchive.h"

namespace
{
// Mounting changes the default handler for good, so every test runs on a
// file system of its own.
class PlayerDataArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { DestroyFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }

    std::string ArchivePath() const { return m_Data / "data.sorvi3d"; }
    void Mount() { MountPlayerDataArchive(GetFileSystem(), m_Data.Path().c_str(), ArchivePath().c_str()); }
    // Stdout is captured around the mount alone, so an empty result means that mounting itself
    // printed nothing.
    std::string MountAndCapture()
    {
        testing::internal::CaptureStdout();
        Mount();
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder m_Data;
};

TEST_F(PlayerDataArchiveTest, WithoutAnArchiveNothingChanges)
{
    EXPECT_EQ(MountAndCapture(), "");
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_EQ(fileSystem.GetDefaultHandler(), &fileSystem.GetLocalHandler());
}

TEST_F(PlayerDataArchiveTest, ArchiveComesFirstAndTheDiskSecond)
{
    ASSERT_TRUE(BuildArchiveFile(ArchivePath(), {{"level0", "scene from the archive"},
                                                 {"Resources", "", kArchiveNodeDirectory},
                                                 {"Resources/sorvi_builtin_extra", "builtin"}}));
    // level0 now exists in both places with different text, so the contents read back tell which
    // handler answered.
    m_Data.Write("level0", "scene from the disk");
    m_Data.Write("only-on-disk", "disk file");
    EXPECT_EQ(MountAndCapture(), "");
    EXPECT_STREQ(GetFileSystem().GetDefaultHandler()->GetName(), "Chain");

    EXPECT_EQ(ReadWholeFile(m_Data / "level0"), "scene from the archive");
    EXPECT_EQ(ReadWholeFile(m_Data / "Resources/sorvi_builtin_extra"), "builtin");
    EXPECT_EQ(ReadWholeFile(m_Data / "only-on-disk"), "disk file");
    // Neither the archive nor the disk has this name, so the lookup has to fail in both.
    EXPECT_EQ(ReadWholeFile(m_Data / "nowhere"), "<absent>");
    FileLocator level0((m_Data / "level0").c_str());
    EXPECT_TRUE(level0.Exists());
    // The size must come from the archive entry too: its text has 22 characters, the disk file's
    // only 19.
    EXPECT_EQ(level0.GetSize(), std::string("scene from the archive").size());
    EXPECT_TRUE(FileLocator((m_Data / "Resources").c_str()).IsDirectory());
    EXPECT_TRUE(FileLocator((m_Data / "only-on-disk").c_str()).Exists());

    // A second mount keeps the first.
    EXPECT_EQ(MountAndCapture(), "Player data archive is already mounted!\n");
    EXPECT_EQ(ReadWholeFile(m_Data / "level0"), "scene from the archive");
}

TEST_F(PlayerDataArchiveTest, AnArchiveThatCannotBeReadLeavesTheDisk)
{
    m_Data.Write("data.sorvi3d", "SorviFS\0 not really an archive");
    m_Data.Write("level0", "scene from the disk");
    const std::string printed = MountAndCapture();
    // Searches for the message instead of comparing the whole output, so other lines printed on
    // the way are tolerated.
    EXPECT_NE(printed.find("Failed to install Player data archive: " + ArchivePath() + "!\n"), std::string::npos);
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_EQ(fileSystem.GetDefaultHandler(), &fileSystem.GetLocalHandler());
    EXPECT_EQ(ReadWholeFile(m_Data / "level0"), "scene from the disk");
}
} // namespace
