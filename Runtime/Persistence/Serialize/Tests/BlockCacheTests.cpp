#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Foundation/Serialize/BlockCacheReader.h"
#include "Runtime/Foundation/Serialize/BlockCacheWriter.h"
#include "Runtime/Persistence/Serialize/FileCacheReader.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Persistence/Serialize/ResourceImage.h"

namespace
{
std::string Corrupted(const char* name)
{
    return std::string("The file '") + name +
           "' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";
}

// Bytes 0, 1, 2, ... (mod 251) in blocks of a chosen size; records what the
// cursor asks of it.
class RecordingCache : public CacheReaderBase
{
public:
    RecordingCache(size_t length, size_t blockSize) : m_BlockSize(blockSize)
    {
        for (size_t i = 0; i < length; ++i)
            m_Data.push_back(uint8_t(i % 251));
    }

    void DirectRead(void* destination, uint64_t position, size_t size) override
    {
        directReads.push_back({position, size});
        std::memcpy(destination, m_Data.data() + position, size);
    }
    void LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end) override
    {
        locks.push_back(block);
        ++locked;
        const size_t start = block * m_BlockSize;
        *begin = m_Data.data() + (start < m_Data.size() ? start : m_Data.size());
        *end = m_Data.data() + (start + m_BlockSize < m_Data.size() ? start + m_BlockSize : m_Data.size());
        if (block == failingBlock)
            *end = *begin; // a source that delivers less than it promised
    }
    void UnlockCacheBlock(size_t) override
    {
        --locked;
        ++unlockCalls;
    }
    bool UnlocksBlocks() const override { return unlocks; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "recorded"; }
    uint64_t GetDataLength() const override { return m_Data.size(); }

    std::vector<std::pair<uint64_t, size_t>> directReads;
    std::vector<size_t> locks;
    int locked = 0;
    int unlockCalls = 0;
    bool unlocks = true;
    size_t failingBlock = SIZE_MAX;

private:
    std::vector<uint8_t> m_Data;
    size_t m_BlockSize;
};

bool IsPattern(const uint8_t* bytes, uint64_t from, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != uint8_t((from + i) % 251))
            return false;
    return true;
}

TEST(BlockCacheReaderTest, ValueAcrossABlockBorderIsReadWhole)
{
    RecordingCache cache(7168 * 2, 7168);
    BlockCacheReader reader;
    reader.InitRead(cache, 7166, 100);
    uint32_t value = 0;
    reader.ReadValue(value);
    const uint8_t expected[4] = {uint8_t(7166 % 251), uint8_t(7167 % 251), uint8_t(7168 % 251), uint8_t(7169 % 251)};
    EXPECT_EQ(std::memcmp(&value, expected, 4), 0);
    EXPECT_EQ(reader.GetPosition(), 7170u);
    EXPECT_EQ(cache.locks, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(reader.End(), 7170u);
    EXPECT_EQ(cache.locked, 0);
}

TEST(BlockCacheReaderTest, DirectReadSplitsIntoSlowPathWholeBlocksAndSlowPath)
{
    RecordingCache cache(40000, 7168);
    BlockCacheReader reader;
    reader.InitRead(cache, 0, 40000);
    reader.Seek(100);
    std::vector<uint8_t> bytes(20000);
    reader.ReadDirect(bytes.data(), bytes.size());
    EXPECT_TRUE(IsPattern(bytes.data(), 100, bytes.size()));
    EXPECT_EQ(reader.GetPosition(), 20100u);
    // 7068 bytes from block 0, block 1 straight from the source, 5764 from block 2.
    ASSERT_EQ(cache.directReads.size(), 1u);
    EXPECT_EQ(cache.directReads[0], (std::pair<uint64_t, size_t>{7168, 7168}));
    EXPECT_EQ(cache.locks, (std::vector<size_t>{0, 2}));

    // Bytes that lie in the current block are copied without the source.
    reader.ReadDirect(bytes.data(), 16);
    EXPECT_TRUE(IsPattern(bytes.data(), 20100, 16));
    EXPECT_EQ(cache.directReads.size(), 1u);
}

TEST(BlockCacheReaderTest, ReadPastTheEndReportsOnceAndYieldsZeros)
{
    LogCapture log;
    RecordingCache cache(64, 16);
    BlockCacheReader reader;
    reader.InitRead(cache, 8, 40); // data [8, 48)
    reader.Seek(46);
    uint32_t value = 0xFFFFFFFF;
    reader.ReadValue(value); // ends one byte past the end
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(reader.GetPosition(), 46u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.Count(Corrupted("recorded")), 1u);

    // What still fits in the block reads as usual; the slow path stays quiet and zero.
    uint16_t small = 0;
    reader.ReadValue(small);
    EXPECT_EQ(small, uint16_t((46 % 251) | ((47 % 251) << 8)));
    uint8_t bytes[8];
    std::memset(bytes, 0xAB, sizeof(bytes));
    reader.Read(bytes, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[7], 0);
    reader.ReadDirect(bytes, sizeof(bytes));
    reader.Seek(8);
    EXPECT_EQ(reader.GetPosition(), 48u);
    EXPECT_EQ(log.Count(Corrupted("recorded")), 1u);

    // Resetting and starting again clears the state; a position below the
    // start is out of bounds too.
    reader.Reset();
    reader.InitRead(cache, 0, 64);
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.Reset();
    reader.InitRead(cache, 16, 16);
    reader.Seek(15);
    EXPECT_EQ(log.Count(Corrupted("recorded")), 2u);
}

// A reader of data of another layout than it expects: a read past the end
// stops the read without the message, nothing past the end is read (not
// even what still lies in the block), and the bytes asked for are counted.
TEST(BlockCacheReaderTest, QuietShortReadsStopAtTheEndAndCountWhatTheyAskedFor)
{
    LogCapture log;
    RecordingCache cache(64, 16);
    BlockCacheReader reader;
    reader.InitRead(cache, 8, 40); // data [8, 48)
    reader.SetShortReadsQuiet(true);
    reader.Seek(44);
    uint32_t inside = 0;
    reader.ReadValue(inside);
    EXPECT_TRUE(IsPattern(reinterpret_cast<const uint8_t*>(&inside), 44, 4));
    uint64_t wide = 0;
    reader.ReadValue(wide); // at the end: stops
    EXPECT_TRUE(reader.IsStopped());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.GetShortfall(), 8u);
    uint8_t bytes[6];
    reader.Read(bytes, sizeof(bytes));
    uint16_t small = 0;
    reader.ReadValue(small);
    EXPECT_EQ(reader.GetShortfall(), 16u);
    EXPECT_EQ(reader.End(), 48u);
    EXPECT_EQ(log.Count(Corrupted("recorded")), 0u);

    // A value that crosses the end is not read in part either; a new read
    // starts loud again.
    reader.InitRead(cache, 8, 40);
    reader.SetShortReadsQuiet(true);
    reader.Seek(46);
    uint32_t across = 0xFFFFFFFF;
    reader.ReadValue(across);
    EXPECT_EQ(reader.GetPosition(), 46u);
    EXPECT_EQ(reader.GetShortfall(), 4u);
    reader.InitRead(cache, 8, 40);
    EXPECT_EQ(reader.GetShortfall(), 0u);
    reader.Seek(46);
    reader.ReadValue(across);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.Count(Corrupted("recorded")), 1u);
}

TEST(BlockCacheReaderTest, ShortBlockOfTheSourceReadsAsZerosWithTheMessage)
{
    LogCapture log;
    RecordingCache cache(64, 16);
    cache.failingBlock = 1;
    BlockCacheReader reader;
    reader.InitRead(cache, 0, 64);
    reader.Seek(20);
    uint64_t value = ~uint64_t(0);
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.Count(Corrupted("recorded")), 1u);

    // A value that starts in a good block and continues into the short one.
    reader.Reset();
    reader.InitRead(cache, 0, 64);
    uint8_t bytes[20];
    std::memset(bytes, 0xAB, sizeof(bytes));
    reader.Read(bytes, sizeof(bytes));
    EXPECT_TRUE(IsPattern(bytes, 0, 16));
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[19], 0);
    EXPECT_EQ(log.Count(Corrupted("recorded")), 2u);
}

TEST(BlockCacheReaderTest, SeekAlignSkipAndEnd)
{
    RecordingCache cache(64, 16);
    BlockCacheReader reader;
    reader.InitRead(cache, 0, 40);
    const struct
    {
        uint64_t from;
        uint64_t aligned;
    } aligns[] = {{5, 8}, {8, 8}, {13, 16}, {17, 20}};
    for (const auto& a : aligns)
    {
        reader.Seek(a.from);
        reader.Align();
        EXPECT_EQ(reader.GetPosition(), a.aligned) << a.from;
    }
    reader.Skip(20); // leaves block 1 for block 2
    EXPECT_EQ(reader.GetPosition(), 40u);
    reader.Seek(40); // exactly the end is allowed
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(reader.End(), 40u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(cache.locked, 0);
}

// Where a read starts decides the first value, the state and what is left.
TEST(BlockCacheReaderTest, ReadsStartWhereTheyAreAskedOrReportOnce)
{
    const struct
    {
        uint64_t start;
        uint64_t size;
        bool outOfBounds;
        uint64_t remaining;
    } cases[] = {
        {0, 64, false, 64},  // the whole data
        {21, 8, false, 8},   // inside a block
        {16, 16, false, 16}, // at a block border
        {60, 10, false, 4},  // a size past the data leaves what the data has
        {64, 0, false, 0},   // the data's end
        {65, 4, true, 0},    // past the data
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        RecordingCache cache(64, 16);
        BlockCacheReader reader;
        reader.InitRead(cache, c.start, c.size);
        EXPECT_EQ(reader.IsOutOfBounds(), c.outOfBounds) << c.start;
        EXPECT_EQ(log.Count(Corrupted("recorded")), c.outOfBounds ? 1u : 0u) << c.start;
        EXPECT_EQ(reader.GetRemaining(), c.remaining) << c.start;
        uint8_t first = 0xAB;
        reader.ReadValue(first);
        EXPECT_EQ(first, c.remaining != 0 ? uint8_t(c.start % 251) : 0) << c.start;
        reader.End();
        EXPECT_EQ(cache.locked, 0) << c.start;
    }
}

// A source whose blocks need no unlocking is not asked to unlock them; any
// other gets one unlock for each lock, across reads and resets.
TEST(BlockCacheReaderTest, UnlocksBlocksOnlyForSourcesThatUnlock)
{
    for (const bool unlocks : {true, false})
    {
        RecordingCache cache(64, 16);
        cache.unlocks = unlocks;
        BlockCacheReader reader;
        reader.InitRead(cache, 4, 40);
        uint64_t value = 0;
        for (int i = 0; i < 4; ++i)
            reader.ReadValue(value); // crosses into block 2
        EXPECT_TRUE(IsPattern(reinterpret_cast<const uint8_t*>(&value), 28, sizeof(value)));
        reader.End();
        reader.InitRead(cache, 48, 8);
        reader.Reset();
        {
            BlockCacheReader other;
            other.InitRead(cache, 0, 8);
        }
        const int locks = static_cast<int>(cache.locks.size());
        EXPECT_EQ(cache.unlockCalls, unlocks ? locks : 0);
        EXPECT_EQ(cache.locked, unlocks ? 0 : locks);
    }
}

// A continued read starts as a first read of its range would, and takes a
// block of a source that does not unlock it again without the source; a new
// InitRead forgets that block, as its source may be another one.
TEST(BlockCacheReaderTest, ContinuedReadsStartCleanAndKeepOnlyBlocksThatStayValid)
{
    for (const bool unlocks : {true, false})
    {
        SCOPED_TRACE(unlocks ? "unlocking source" : "source whose blocks stay valid");
        LogCapture log;
        RecordingCache cache(64, 16);
        cache.unlocks = unlocks;
        BlockCacheReader reader;
        reader.InitRead(cache, 0, 4);
        uint64_t value = ~uint64_t(0);
        reader.ReadValue(value); // leaves the 4 bytes
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(reader.End(), 0u);

        const struct
        {
            uint64_t start;
            uint64_t size;
            bool fits; // the 8-byte value lies inside the range
        } reads[] = {{4, 8, true}, {8, 4, false}, {18, 8, true}, {24, 8, true}};
        for (const auto& r : reads)
        {
            reader.ContinueRead(r.start, r.size);
            EXPECT_FALSE(reader.IsOutOfBounds()) << r.start;
            EXPECT_EQ(reader.GetPosition(), r.start);
            value = ~uint64_t(0);
            reader.ReadValue(value);
            if (r.fits)
                EXPECT_TRUE(IsPattern(reinterpret_cast<const uint8_t*>(&value), r.start, sizeof(value))) << r.start;
            else
                EXPECT_EQ(value, 0u) << r.start;
            EXPECT_EQ(reader.End(), r.fits ? r.start + 8 : r.start);
        }
        EXPECT_EQ(log.Count(Corrupted("recorded")), 2u);
        EXPECT_EQ(cache.locks, unlocks ? (std::vector<size_t>{0, 0, 0, 1, 1}) : (std::vector<size_t>{0, 1}));

        reader.InitRead(cache, 20, 4);
        EXPECT_EQ(cache.locks.back(), 1u);
        EXPECT_EQ(cache.locks.size(), unlocks ? 6u : 3u);
        reader.End();
        EXPECT_EQ(cache.unlockCalls, unlocks ? 6 : 0);
    }
}

TEST(MemoryCachesTest, ReaderWriterAndBlockArray)
{
    DynamicArray<uint8_t> buffer(kMemTest);
    {
        MemoryCacheWriter sink(buffer);
        BlockCacheWriter writer;
        writer.Init(sink);
        const uint8_t five[5] = {1, 2, 3, 4, 5};
        writer.Write(five, 5);
        writer.Align();
        EXPECT_EQ(writer.Position(), 8u);
        std::vector<uint8_t> big(600);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i);
        writer.Write(big.data(), big.size()); // crosses three 256-byte blocks
        EXPECT_TRUE(writer.Complete());
    }
    ASSERT_EQ(buffer.Size(), 608u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(buffer[8 + 300], uint8_t(300));
    EXPECT_EQ(buffer.Capacity(), 608u);

    MemoryCacheReader source(buffer);
    EXPECT_STREQ(source.GetPathName(), "MemoryStream");
    EXPECT_EQ(source.GetAddressOfMemory(), buffer.Data());
    {
        BlockCacheReader reader;
        reader.InitRead(source, 0, buffer.Size());
        std::vector<uint8_t> back(608);
        reader.ReadDirect(back.data(), back.size());
        EXPECT_EQ(std::memcmp(back.data(), buffer.Data(), back.size()), 0);
        reader.End();
    }
    EXPECT_EQ(source.GetLockCount(), 0);

    // Blocks at separate addresses read as one stream.
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[4] = {5, 6, 7, 8};
    const uint8_t c[2] = {9, 10};
    const uint8_t* blocks[3] = {a, b, c};
    BlockArrayCacheReader array(blocks, 3, 10, 4);
    EXPECT_STREQ(array.GetPathName(), "none");
    uint8_t all[10];
    array.DirectRead(all, 0, 10);
    EXPECT_EQ(std::vector<uint8_t>(all, all + 10), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    BlockCacheReader reader;
    reader.InitRead(array, 2, 8);
    uint32_t across = 0;
    reader.ReadValue(across);
    EXPECT_EQ(across, 0x06050403u);
}

TEST(MemoryCachesTest, BaseAddressQueriesReport)
{
    LogCapture log;
    RecordingCache cache(4, 4);
    EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1u);
}

std::string PatternFile(const TemporaryFolder& folder, size_t length)
{
    std::string contents(length, '\0');
    for (size_t i = 0; i < length; ++i)
        contents[i] = char(i % 251);
    return folder.Write("blocks.bin", contents);
}

void ReadWholeFileThroughBlocks(const std::string& path, size_t length)
{
    FileCacheReader file(String(path.c_str()), FileCacheReader::kSerializedFileBlockSize);
    ASSERT_EQ(file.GetDataLength(), length);
    EXPECT_EQ(file.GetCacheSize(), 7168u);
    BlockCacheReader reader;
    reader.InitRead(file, 0, length);
    std::vector<uint8_t> bytes(length);
    // Values across borders, then a large direct read, then the rest.
    for (size_t i = 0; i < 2000; ++i)
        reader.ReadValue(bytes[i]);
    reader.ReadDirect(bytes.data() + 2000, 20000);
    reader.ReadDirect(bytes.data() + 22000, length - 22000);
    EXPECT_TRUE(IsPattern(bytes.data(), 0, length));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), length);
    // Going back to an earlier block works too.
    reader.InitRead(file, 100, 8);
    uint64_t value = 0;
    reader.ReadValue(value);
    EXPECT_TRUE(IsPattern(reinterpret_cast<uint8_t*>(&value), 100, 8));
}

TEST(FileCacheReaderTest, ReadsSynchronouslyWithoutTheReadThread)
{
    ASSERT_EQ(GetAsyncReadManager(), nullptr);
    TemporaryFolder folder;
    ReadWholeFileThroughBlocks(PatternFile(folder, 7168 * 4 + 123), 7168 * 4 + 123);
}

TEST(FileCacheReaderConcurrencyTest, ReadsBlocksThroughTheReadThread)
{
    ASSERT_NE(CreateAsyncReadManager(), nullptr);
    {
        TemporaryFolder folder;
        ReadWholeFileThroughBlocks(PatternFile(folder, 7168 * 4 + 123), 7168 * 4 + 123);
    }
    DestroyAsyncReadManager();
}

TEST(FileCacheReaderTest, DirectReadBeyondTheFileAsserts)
{
    LogCapture log;
    TemporaryFolder folder;
    FileCacheReader file(String(PatternFile(folder, 100).c_str()), 64);
    uint8_t bytes[16];
    file.DirectRead(bytes, 90, 16);
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 1u);
    file.DirectRead(bytes, 0, 16);
    EXPECT_TRUE(IsPattern(bytes, 0, 16));
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 1u);
}

TEST(ResourceImageTest, LoadsAWholeFile)
{
    LogCapture log;
    TemporaryFolder folder;
    ResourceImage image;
    ASSERT_TRUE(image.Load(String(PatternFile(folder, 5000).c_str())));
    ASSERT_EQ(image.GetSize(), 5000u);
    EXPECT_TRUE(IsPattern(image.GetData(), 0, 5000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);
    image.Release();
    EXPECT_EQ(image.GetData(), nullptr);

    EXPECT_FALSE(image.Load(String((folder / "missing.resS").c_str())));
    EXPECT_EQ(image.GetSize(), 0u);
}
} // namespace
