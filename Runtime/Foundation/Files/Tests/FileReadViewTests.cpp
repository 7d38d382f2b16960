/*
 * Checks which files FileReadView can show in place and that the shown bytes stay fixed. The
 * fixture mounts a memory file system under its own prefix, so ordinary File calls create the
 * files that are then viewed. Memory files appear as several 8192-byte blocks, while a local file
 * appears as a single mapped block. Files that cannot be shown in place must make Open fail and
 * leave no blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Runtime/Foundation/Files/FileReadView.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
class FileReadViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetFileSystem().Mount(&m_Handler)); }
    // Must come before the fixture is destroyed, because the file system was given a pointer to
    // m_Handler.
    void TearDown() override { GetFileSystem().Unmount(&m_Handler); }

    // Succeeds only if the whole content was written and the file closed, since a file still open
    // for writing cannot be viewed.
    static bool WriteFile(const char* path, const std::string& contents)
    {
        File file;
        uint64_t written = 0;
        return file.OpenPath(path, kFileOpenWrite) && file.Write(contents.size(), contents.data(), &written) &&
               written == contents.size() && file.Close();
    }
    static std::string ReadFile(const char* path)
    {
        File file;
        std::string contents;
        uint64_t read = 0;
        // The marker text keeps a missing file apart from an empty one.
        if (!file.OpenPath(path, kFileOpenRead))
            return "<no file>";
        contents.resize(size_t(file.GetLength()));
        file.Read(contents.size(), contents.data(), &read);
        return contents;
    }
    // The view's bytes, block after block.
    static std::string Viewed(const FileReadView& view)
    {
        std::string bytes;
        for (size_t i = 0; i < view.GetBlockCount(); ++i)
        {
            // The last block may be only partly used: for 24676 bytes three blocks give 24576, and
            // 100 are left for the fourth.
            const uint64_t left = view.GetLength() - bytes.size();
            bytes.append(reinterpret_cast<const char*>(view.GetBlocks()[i]),
                         size_t(left < view.GetBlockSize() ? left : view.GetBlockSize()));
        }
        return bytes;
    }
    static std::string Pattern(size_t size, char first)
    {
        std::string text(size, '\0');
        // A period of 61 does not divide 8192, so neighbouring blocks start with different
        // characters (8192 % 61 is 18) and swapped blocks would be noticed.
        for (size_t i = 0; i < size; ++i)
            text[i] = char(first + i % 61);
        return text;
    }

    MemoryFileHandler m_Handler{"memview:/"};
};

TEST_F(FileReadViewTest, AMemoryFileIsViewedInItsChunksAndWritingItLaterWritesACopy)
{
    const std::string before = Pattern(3 * 8192 + 100, 'a');
    ASSERT_TRUE(WriteFile("memview:/scene.assets", before));
    FileReadView view;
    ASSERT_TRUE(view.Open(String("memview:/scene.assets")));
    EXPECT_EQ(view.GetBlockSize(), 8192u);
    EXPECT_EQ(view.GetBlockCount(), 4u);
    EXPECT_EQ(Viewed(view), before);

    // Rewriting (truncating) the file leaves the viewed bytes as they were.
    const std::string after = Pattern(100, 'A');
    // The view is still open here, so the file must get new storage while the view keeps the old
    // chunks.
    ASSERT_TRUE(WriteFile("memview:/scene.assets", after));
    EXPECT_EQ(Viewed(view), before);
    EXPECT_EQ(ReadFile("memview:/scene.assets"), after);
    view.Close();
    EXPECT_FALSE(view.IsOpen());
    // Closing the view drops the old bytes without disturbing the new contents.
    EXPECT_EQ(ReadFile("memview:/scene.assets"), after);
}

TEST_F(FileReadViewTest, FilesWhoseBytesAreNotAllInPlaceAreRefused)
{
    ASSERT_TRUE(WriteFile("memview:/empty", ""));
    FileLocator folder("memview:/folder");
    ASSERT_TRUE(folder.CreateDirectory());
    File writing;
    // Stays open until after the loop, so that the file counts as being written when the view
    // tries it.
    ASSERT_TRUE(writing.OpenPath("memview:/being-written", kFileOpenWrite));
    // A chunk never written reads as zeros but holds no bytes.
    File sparse;
    uint64_t written = 0;
    ASSERT_TRUE(sparse.OpenPath("memview:/sparse", kFileOpenWrite));
    // Writes only into the fourth chunk, so the first three have a place in the file but no bytes.
    ASSERT_TRUE(sparse.WriteAt(3 * 8192, 4, "tail", &written));
    ASSERT_TRUE(sparse.Close());

    for (const char* path :
         {"memview:/missing", "memview:/empty", "memview:/folder", "memview:/being-written", "memview:/sparse"})
    {
        FileReadView view;
        EXPECT_FALSE(view.Open(String(path))) << path;
        EXPECT_EQ(view.GetBlockCount(), 0u) << path;
    }
    writing.Close();
}

// 70000 bytes would need nine chunks of a memory file, yet here they form one block. The block
// size is a multiple of 4 and may exceed the length, so only the first 70000 bytes are compared.
TEST(FileReadViewLocalTest, ALocalFileIsMappedAsOneBlockAndAnEmptyOneIsRefused)
{
    TemporaryFolder folder("sorvi-view");
    const std::string contents(70000, 'x');
    const std::string path = folder.Write("data.assets", contents);
    FileReadView view;
    ASSERT_TRUE(view.Open(String(path.c_str())));
    ASSERT_EQ(view.GetBlockCount(), 1u);
    EXPECT_EQ(view.GetLength(), contents.size());
    EXPECT_EQ(view.GetBlockSize() % 4, 0u);
    EXPECT_GE(view.GetBlockSize(), contents.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.GetBlocks()[0]), contents.size()), contents);

    FileReadView empty;
    EXPECT_FALSE(empty.Open(String(folder.Write("empty", "").c_str())));
    // A folder is refused too, and the same view object can be tried again after a failed Open.
    EXPECT_FALSE(empty.Open(String(folder.Path().c_str())));

    // A FIFO is refused at once instead of waiting for a writer.
    const std::string fifo = folder.Path() + "/level0";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(empty.Open(String(fifo.c_str())));
}
} // namespace
