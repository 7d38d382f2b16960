/*
 * Checks the archive writer by the bytes and tables it produces and by the calls it must refuse. A
 * typical test opens a builder, begins a block, adds data and nodes and calls Complete; an
 * ArchiveStorageReader then reads the file back for comparison with the input. The smallest
 * archive is compared with a byte table written by hand, and the 4 GB one goes to a handler that
 * only counts lengths. The CRC expected from Complete depends on the layout: that of the
 * uncompressed data with the directory at the start, 0 with it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// The archive of one chunk ("hello", which LZ4 cannot shrink) with one node
// "a.txt" and the directory at the start, written out from the format's
// tables.
const uint8_t kOneChunkArchive[111] = {
    // signature "SorviFS", format version 6
    'S', 'o', 'r', 'v', 'i', 'F', 'S', 0, 0, 0, 0, 6,
    // player version "5.x.x", engine version "5.6.0b4"
    '5', '.', 'x', '.', 'x', 0, '5', '.', '6', '.', '0', 'b', '4', 0,
    // total size 111
    0, 0, 0, 0, 0, 0, 0, 111,
    // compressed and uncompressed directory size 60, flags: nodes, directory kind 0
    0, 0, 0, 60, 0, 0, 0, 60, 0, 0, 0, 0x40,
    // directory: 16-byte hash
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // one block: 5 bytes uncompressed, 5 stored, kind 0
    0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0,
    // one node: offset 0, size 5, flags 0, "a.txt"
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 'a', '.', 't', 'x', 't', 0,
    // data
    'h', 'e', 'l', 'l', 'o'};

// The copy runs over the string's whole length and does not stop at a zero byte, which archives
// are full of.
Bytes ReadBytes(const std::string& path)
{
    const std::string text = ReadFileText(path);
    return Bytes(text.begin(), text.end());
}

// Accepts writes under "counting:/" and keeps only the length and the
// position, so that archives of gigabytes can be built without the disk.
class CountingFileHandler : public FileHandler
{
public:
    // Matching the prefix alone also takes the name with ".tmp" appended, under which the builder
    // opens its output.
    bool HandlesPath(const char* path) override { return strncmp(path, "counting:/", 10) == 0; }
    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t) override
    {
        // Nothing is stored, so reading is refused; a test using this handler has to check the
        // builder's own tables instead of reading the archive back.
        if (mode != kFileOpenWrite)
            return false;
        // One length and one position serve the whole handler, not one pair per locator, so it can
        // follow a single open file at a time.
        m_Length = 0;
        m_Position = 0;
        locator.SetAccessor(this);
        locator.SetHandlers(this, this);
        return true;
    }
    bool Write(FileLocator&, uint64_t size, const void*, uint64_t* written) override
    {
        // The buffer is never looked at; advancing the position and reporting the full size is
        // enough for the writer to carry on.
        m_Position += size;
        // Writing after a seek back must not shorten the file: with length 1000 and position 0, a
        // write of 46 bytes moves the position to 46 and leaves the length at 1000.
        m_Length = std::max(m_Length, m_Position);
        *written = size;
        return true;
    }
    bool Seek(FileLocator&, int64_t offset, FileSeekOrigin origin) override
    {
        // m_Position is both the base of a relative seek and the place the result goes.
        return ComputeSeekPosition(m_Position, m_Length, offset, origin, &m_Position);
    }
    bool SetLength(FileLocator&, uint64_t length) override
    {
        // The position stays where it was, so the next write continues from there even if the
        // length was cut below it.
        m_Length = length;
        return true;
    }
    uint64_t GetFileLength(FileLocator&) override { return m_Length; }
    bool Close(FileLocator& locator) override
    {
        // The counters are left alone here; the next Open resets them.
        locator.SetAccessor(nullptr);
        return true;
    }

private:
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};

// GoogleTest builds a new fixture object for each test, so archives of different tests never meet
// in one folder, even under the same name.
class ArchiveBuilderTest : public ::testing::Test
{
protected:
    std::string Path(const char* name) const { return m_Folder / name; }
    TemporaryFolder m_Folder;
};

TEST_F(ArchiveBuilderTest, OneChunkWithTheDirectoryAtTheStartIsByteExact)
{
    const std::string path = Path("one.archive");
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Open(path.c_str(), true));
    // Kind 2 is asked for, but the five bytes do not shrink, so the expected block record says
    // kind 0 with 5 bytes stored.
    ASSERT_TRUE(builder.BeginBlock(false, 2, 1, 0x20000));
    ASSERT_TRUE(builder.AddData("hello", 5));
    ASSERT_TRUE(builder.AddNode("a.txt", 0, 0, 5));
    uint32_t crc = 0;
    ASSERT_TRUE(builder.Complete(&crc));

    EXPECT_TRUE(ReadBytes(path) == Bytes(kOneChunkArchive, kOneChunkArchive + sizeof(kOneChunkArchive)));
    EXPECT_EQ(crc, 0x3610A686u); // zlib.crc32(b"hello")
    // The header takes 8 + 4 + 6 + 8 + 8 + 12 = 46 bytes and the directory 16 + 14 + 30 = 60, so
    // the data begins at 106 and ends at the total size of 111.
    EXPECT_EQ(builder.GetDataOffset(), 106u);
    // The builder writes under the ".tmp" name; after Complete only the final name may be left.
    EXPECT_FALSE(PathExists(path + ".tmp"));
}

TEST_F(ArchiveBuilderTest, ChunkedLz4BlocksInAnyPieces)
{
    const Bytes data = PatternBytes(0x50000);
    // Each split adds up to 0x50000, but the pieces end at different places inside the 0x20000
    // chunks. Chunk borders must depend on the byte count alone, not on how the data was handed
    // over.
    const std::vector<std::vector<size_t>> splits = {
        {0x50000}, {1000, 0x30000, 0x50000 - 0x30000 - 1000}, {7, 0x4FFF9}};
    for (const std::vector<size_t>& split : splits)
    {
        SCOPED_TRACE(split.size());
        const std::string path = Path("chunked.archive");
        ArchiveBuilder builder;
        ASSERT_TRUE(builder.Open(path.c_str(), false));
        ASSERT_TRUE(builder.BeginBlock(false, 2, 1, 0x20000));
        size_t done = 0;
        for (size_t piece : split)
        {
            ASSERT_TRUE(builder.AddData(data.data() + done, uint32_t(piece)));
            done += piece;
        }
        ASSERT_TRUE(builder.AddNode("all.bin", 4, 0, data.size()));
        // Starts at 1 so that the 0 expected below proves that Complete wrote it.
        uint32_t crc = 1;
        ASSERT_TRUE(builder.Complete(&crc));
        EXPECT_EQ(crc, 0u);

        ReaderHolder reader;
        ASSERT_EQ(reader->OpenArchivePath(path.c_str(), 0), 0);
        const ArchiveBlocks& blocks = reader->GetBlocks();
        ASSERT_EQ(blocks.Size(), 3u);
        // 0x50000 bytes fill two chunks of 0x20000 and leave 0x10000 for a shorter last one.
        const uint32_t sizes[] = {0x20000, 0x20000, 0x10000};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(blocks[i].uncompressedSize, sizes[i]);
            EXPECT_LT(blocks[i].compressedSize, sizes[i]);
            EXPECT_EQ(blocks[i].flags, 2u);
        }
        EXPECT_TRUE(ReadAll(*reader.Get(), 0x8000) == data);
    }
}

TEST_F(ArchiveBuilderTest, ChunkThatDoesNotShrinkIsStoredAndBlocksFollowOneAnother)
{
    const std::string path = Path("mixed.archive");
    const Bytes noise = NoiseBytes(0x1000);
    const Bytes pattern = PatternBytes(0x3000);
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Open(path.c_str(), true));
    ASSERT_TRUE(builder.BeginBlock(false, 2, 1, 0x1000));
    ASSERT_TRUE(builder.AddData(noise.data(), uint32_t(noise.size())));
    // 0x1800 bytes make one full chunk of 0x1000 and leave 0x800 waiting in the builder.
    ASSERT_TRUE(builder.AddData(pattern.data(), 0x1800));
    // Beginning a block ends the last one with its partial chunk.
    ASSERT_TRUE(builder.BeginBlock(true, 0, 1, 0xFFFFFFFF));
    ASSERT_TRUE(builder.AddData(pattern.data() + 0x1800, 0x1800));
    ASSERT_TRUE(builder.AddNode("noise", 0, 0, 0x1000));
    ASSERT_TRUE(builder.AddNode("pattern", 0, 0x1000, 0x3000));
    uint32_t crc = 0;
    ASSERT_TRUE(builder.Complete(&crc));

    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(path.c_str(), 0), 0);
    const ArchiveBlocks& blocks = reader->GetBlocks();
    ASSERT_EQ(blocks.Size(), 4u);
    // Noise does not shrink, so its chunk is kept as it came, with kind 0 in the flags and equal
    // sizes; the pattern chunk after it keeps kind 2. The choice is made per chunk, not per
    // BeginBlock.
    EXPECT_EQ(blocks[0].flags, 0u);
    EXPECT_EQ(blocks[0].compressedSize, 0x1000u);
    EXPECT_EQ(blocks[1].flags, 2u);
    EXPECT_EQ(blocks[2].uncompressedSize, 0x800u);
    // 0x40 marks a streamed block. It becomes a single record of 0x1800 bytes, not cut into chunks
    // of 0x1000 like the block before it.
    EXPECT_EQ(blocks[3].flags, 0x40u);
    EXPECT_EQ(blocks[3].uncompressedSize, 0x1800u);
    EXPECT_EQ(blocks[3].compressedSize, 0x1800u);
    Bytes all = noise;
    all.insert(all.end(), pattern.begin(), pattern.end());
    // Steps of 0x700 do not divide the block sizes, so some reads cross from one block into the
    // next, for example the third, from 0xE00 to 0x1500 over the border at 0x1000.
    EXPECT_TRUE(ReadAll(*reader.Get(), 0x700) == all);
    // The CRC covers the uncompressed bytes in the order they were added, whatever each block was
    // stored as.
    EXPECT_EQ(crc, Crc32End(Crc32Update(Crc32Begin(), all.data(), all.size())));
}

TEST_F(ArchiveBuilderTest, StreamedBlockWithTheDirectoryAtTheEnd)
{
    const std::string path = Path("streamed.archive");
    const Bytes data = NoiseBytes(5000);
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Open(path.c_str(), false));
    ASSERT_TRUE(builder.AddNode("early", 0, 0, 10)); // nodes may come before the data
    ASSERT_TRUE(builder.BeginBlock(true, 0, 1, 0xFFFFFFFF));
    ASSERT_TRUE(builder.AddData(data.data(), 3000));
    ASSERT_TRUE(builder.AddData(data.data() + 3000, 2000));
    uint32_t crc = 1;
    ASSERT_TRUE(builder.Complete(&crc));
    EXPECT_EQ(crc, 0u);

    // Header, data, directory.
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(builder.GetBlocks().Size(), 1u);
    EXPECT_EQ(builder.GetBlocks()[0].uncompressedSize, 5000u);
    EXPECT_EQ(builder.GetBlocks()[0].compressedSize, 5000u);
    // Hash and block count take 16 + 4 bytes, one block record 10, the node count 4, and the node
    // its 5-letter name plus 21: two 8-byte numbers, 4 bytes of flags and the closing zero. That
    // makes 60.
    const uint64_t directorySize = 20 + 10 + 4 + (5 + 21);
    ASSERT_EQ(file.size(), 46 + 5000 + directorySize);
    EXPECT_EQ(builder.GetHeader().totalSize, file.size());
    // 0x40 says that the directory holds the nodes, 0x80 that it lies at the end of the file.
    EXPECT_EQ(builder.GetHeader().flags, 0xC0u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 46));
    EXPECT_EQ(file[46 + 5000 + 16 + 3], 1); // the block count opens the directory after the hash

    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(path.c_str(), 0), 0);
    EXPECT_TRUE(ReadAll(*reader.Get(), 999) == data);
}

// A block record holds its sizes in 32 bits, so a streamed block that grows past 0xFFFFFFFF bytes
// has to go on in a second record, even when the border falls inside one AddData call.
TEST_F(ArchiveBuilderTest, StreamedRecordsCloseAtTheirLargestSize)
{
    CountingFileHandler counting;
    ASSERT_TRUE(GetFileSystem().Mount(&counting));
    const Bytes piece = PatternBytes(0x1000000);
    ArchiveBuilder builder;
    EXPECT_TRUE(builder.Open("counting:/huge.archive", false));
    EXPECT_TRUE(builder.BeginBlock(true, 0, 1, 0xFFFFFFFF));
    // 256 pieces of 16 MB are 4 GB; the record holds 0xFFFFFFFF of them.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(builder.AddData(piece.data(), uint32_t(piece.size())));
    EXPECT_TRUE(builder.AddData(piece.data(), 99));
    EXPECT_TRUE(builder.Complete());
    // The handler lives on this function's stack, so the file system must let go of it before the
    // test returns.
    GetFileSystem().Unmount(&counting);

    const ArchiveBlocks& blocks = builder.GetBlocks();
    ASSERT_EQ(blocks.Size(), 2u);
    EXPECT_EQ(blocks[0].uncompressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(blocks[0].compressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(blocks[0].flags, 0x40u);
    // 0x100000000 + 99 bytes were added; less the 0xFFFFFFFF of the first record, 100 remain.
    EXPECT_EQ(blocks[1].uncompressedSize, 100u);
    EXPECT_EQ(blocks[1].flags, 0x40u);
    EXPECT_EQ(builder.GetTotalAdded(), 0x100000063u);
    // Header 46, data, hash and block count 20, two block records of 10 each, and 4 for the count
    // of a node table without entries.
    EXPECT_EQ(builder.GetHeader().totalSize, 46 + 0x100000063u + 20 + 20 + 4);
}

TEST_F(ArchiveBuilderTest, NodesMayTouchButNotOverlap)
{
    struct Case
    {
        uint64_t offset;
        uint64_t size;
        bool added;
    };
    // An existing node covers [100, 200).
    const Case cases[] = {
        {200, 10, true},                               // touches its end
        {199, 10, false}, {90, 10, true},              // touches its start
        {90, 11, false},  {200, 0, true},              // empty at its border
        {150, 0, false},                               // empty inside it
        {0, 1000, false}, {UINT64_MAX - 5, 100, true}, // an end past 2^64 is the end of the range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        // A new builder per case keeps a node accepted in one case from overlapping the next.
        ArchiveBuilder builder;
        ASSERT_TRUE(builder.Open(Path("nodes.archive").c_str(), false));
        ASSERT_TRUE(builder.AddNode("first", 0, 100, 100));
        LogCapture log;
        EXPECT_EQ(builder.AddNode("second", 0, c.offset, c.size), c.added);
        // The message must name the existing node as well, and an accepted node must log nothing
        // of the kind.
        EXPECT_EQ(log.Count("Node 'second' overlaps with existing node 'first' in the archive"), c.added ? 0u : 1u);
    }
}

TEST_F(ArchiveBuilderTest, RefusedCalls)
{
    const std::string path = Path("refused.archive");
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Open(path.c_str(), false));
    LogCapture log;
    EXPECT_FALSE(builder.AddData("x", 1));
    EXPECT_EQ(log.Count("BeginBlock must be called before adding any data to the archive '" + path + "'!"), 1u);
    EXPECT_FALSE(builder.BeginBlock(false, 1, 5, 0x20000));
    EXPECT_EQ(log.Count("Compressing this format (1) is not supported on this platform."), 1u);
    // A chunk must fit what a reader decodes whole; LZ4 has no stream mode.
    EXPECT_FALSE(builder.BeginBlock(false, 2, 5, 0x2000000));
    EXPECT_EQ(log.Count("Chunk size 33554432 is not usable for the archive '" + path + "'!"), 1u);
    EXPECT_FALSE(builder.BeginBlock(true, 2, 5, 0x20000));
    ASSERT_TRUE(builder.AddNode("a", 0, 0, 1));
    // The range [5, 6) is clear of [0, 1), so it is the repeated name alone that gets the node
    // refused.
    EXPECT_FALSE(builder.AddNode("a", 0, 5, 1));
    EXPECT_EQ(log.Count("Node 'a' already exists in the archive"), 1u);

    ArchiveBuilder nowhere;
    const std::string missing = Path("no/such/folder.archive");
    EXPECT_FALSE(nowhere.Open(missing.c_str(), true));
    // The message names the ".tmp" file that could not be opened, while the messages above give
    // the archive's own path.
    EXPECT_EQ(log.Count("Unable to open archive file for writing: '" + missing + ".tmp'"), 1u);
}
} // namespace
