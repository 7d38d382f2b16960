/*
 * Tests the reference-counted stores behind memory files: a chunked one, a contiguous one that may
 * borrow a caller's buffer, and a streaming one shared by a writer and a reader. DataRef drops the
 * test's reference at the end of its scope, and ReadAll returns just the bytes a read reports, so
 * length and content are checked together. The accessor tests put MemoryFileAccessor or File on
 * top of such data. In the streaming tests SetBlocking(false) closes the stream and so ends waits,
 * and a thread's results are looked at after its join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/MemoryFile.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Files/StreamingMemoryFileData.h"

namespace
{
// Holds the one reference a data object is made with.
template <typename T> struct DataRef
{
    T* data;
    // Takes over the reference the object was made with and adds none, so the destructor's Release
    // balances it. T is deduced from the pointer, which is why tests can write DataRef without an
    // argument.
    explicit DataRef(T* made) : data(made) {}
    ~DataRef()
    {
        // Clone may answer null, and a test that fails its null check still leaves through this
        // destructor.
        if (data)
            data->Release();
    }
    T* operator->() const { return data; }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

std::vector<uint8_t> ReadAll(MemoryFileData* data, uint64_t offset, size_t size)
{
    // The 0xEE filling shows up in a comparison if Read counts a byte it did not write, for
    // instance in a gap that must read as zeros. The result is then cut to the count Read
    // returned.
    std::vector<uint8_t> bytes(size, 0xEE);
    bytes.resize(size_t(data->Read(offset, size, bytes.data())));
    return bytes;
}

TEST(ChunkedMemoryFileDataTest, ChunksNeverWrittenReadAsZerosAndAreNotAllocated)
{
    DataRef data(NewRefCounted<ChunkedMemoryFileData>(kMemTest, ChunkedMemoryFileData::kDefaultChunkSize));
    const std::vector<uint8_t> tail = Pattern(10);
    EXPECT_EQ(data->Write(20000, tail.size(), tail.data()), 10u);
    EXPECT_EQ(data->GetLength(), 20010u);
    EXPECT_EQ(data->GetAllocatedChunkCount(), 1u);

    const std::vector<uint8_t> all = ReadAll(data.data, 0, 30000); // cut at the length
    ASSERT_EQ(all.size(), 20010u);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 20000), std::vector<uint8_t>(20000, 0));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 20000, all.end()), tail);
    EXPECT_TRUE(ReadAll(data.data, 20010, 5).empty());
}

TEST(ChunkedMemoryFileDataTest, SetLengthKeepsLeadingBytesAndGrowingAgainReadsZeros)
{
    DataRef data(NewRefCounted<ChunkedMemoryFileData>(kMemTest, ChunkedMemoryFileData::kDefaultChunkSize));
    const std::vector<uint8_t> bytes = Pattern(20000);
    ASSERT_EQ(data->Write(0, bytes.size(), bytes.data()), 20000u);
    ASSERT_EQ(data->GetAllocatedChunkCount(), 3u);

    ASSERT_TRUE(data->SetLength(100));
    EXPECT_EQ(data->GetAllocatedChunkCount(), 1u);
    EXPECT_EQ(ReadAll(data.data, 0, 200), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));

    // The cut bytes do not come back when the file grows again.
    ASSERT_TRUE(data->SetLength(20000));
    // The range begins inside the first chunk, which stayed allocated, so its old bytes must be
    // cleared at the cut or on growing, or they would show here.
    const std::vector<uint8_t> grown = ReadAll(data.data, 100, 19900);
    EXPECT_EQ(grown, std::vector<uint8_t>(19900, 0));
}

TEST(ChunkedMemoryFileDataTest, LockBufferGivesTheChunkOrAContiguousCopy)
{
    // A chunk size of 16 keeps both cases small: 10 bytes lie in one chunk, while 40 bytes need
    // three (16, 16 and 8) and have to be joined in a copy to be seen as one block.
    DataRef data(NewRefCounted<ChunkedMemoryFileData>(kMemTest, size_t(16)));
    void* view = nullptr;
    EXPECT_FALSE(data->LockBuffer(&view)); // empty: nothing to view
    EXPECT_EQ(view, nullptr);

    const std::vector<uint8_t> bytes = Pattern(40);
    data->Write(0, 10, bytes.data());
    ASSERT_TRUE(data->LockBuffer(&view));
    EXPECT_EQ(memcmp(view, bytes.data(), 10), 0);
    data->UnlockBuffer(view);

    data->Write(10, 30, bytes.data() + 10);
    ASSERT_TRUE(data->LockBuffer(&view));
    EXPECT_EQ(memcmp(view, bytes.data(), 40), 0);
    data->UnlockBuffer(view); // frees the copy (a leak check would see it otherwise)
}

TEST(MemoryFileDataTest, ClonesAreIndependent)
{
    DataRef chunked(NewRefCounted<ChunkedMemoryFileData>(kMemTest, ChunkedMemoryFileData::kDefaultChunkSize));
    DataRef contiguous(NewRefCounted<ContiguousMemoryFileData>(kMemTest));
    for (MemoryFileData* data :
         {static_cast<MemoryFileData*>(chunked.data), static_cast<MemoryFileData*>(contiguous.data)})
    {
        const std::vector<uint8_t> bytes = Pattern(9000);
        data->Write(0, bytes.size(), bytes.data());
        DataRef copy(data->Clone());
        ASSERT_NE(copy.data, nullptr);
        const uint8_t changed[3] = {0, 0, 0};
        // Covers offsets 8190 to 8192, where the pattern holds 243, 250 and 1. The zeros differ
        // from the original at each place, so a clone that still shared memory when written would
        // fail the next check.
        copy->Write(8190, 3, changed);
        EXPECT_EQ(ReadAll(data, 0, 9000), bytes);
        EXPECT_EQ(ReadAll(copy.data, 8190, 3), std::vector<uint8_t>(3, 0));
    }
}

TEST(ContiguousMemoryFileDataTest, BorrowedBufferIsNeverGrownAndGapsReadAsZeros)
{
    // Declared before the data object that borrows it, so it still exists when that object is
    // released.
    uint8_t buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    DataRef borrowed(NewRefCounted<ContiguousMemoryFileData>(kMemTest, buffer, size_t(8),
                                                             ContiguousMemoryFileData::Storage::kBorrowed));
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(borrowed->Write(5, 6, bytes), 3u); // cut at the borrowed size
    EXPECT_EQ(borrowed->Write(8, 1, bytes), 0u);
    EXPECT_FALSE(borrowed->SetLength(9));
    EXPECT_EQ(borrowed->GetLength(), 8u);
    EXPECT_EQ(buffer[5], 1);

    DataRef owned(NewRefCounted<ContiguousMemoryFileData>(kMemTest));
    void* view = nullptr;
    EXPECT_FALSE(owned->LockBuffer(&view));
    EXPECT_EQ(owned->Write(4, 2, bytes), 2u);
    EXPECT_EQ(ReadAll(owned.data, 0, 10), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2}));
    // Cutting to one byte and growing to six must not bring back the 1 and 2 written at offsets 4
    // and 5. Byte 0 was a zero from the gap, so all six read as zero.
    ASSERT_TRUE(owned->SetLength(1));
    ASSERT_TRUE(owned->SetLength(6));
    EXPECT_EQ(ReadAll(owned.data, 0, 10), std::vector<uint8_t>(6, 0));
}

TEST(MemoryFileDataTest, WritesNearTheEndOfTheOffsetRangeDoNotWrap)
{
    DataRef chunked(NewRefCounted<ChunkedMemoryFileData>(kMemTest, ChunkedMemoryFileData::kDefaultChunkSize));
    DataRef contiguous(NewRefCounted<ContiguousMemoryFileData>(kMemTest));
    const uint8_t bytes[16] = {};
    for (MemoryFileData* data :
         {static_cast<MemoryFileData*>(chunked.data), static_cast<MemoryFileData*>(contiguous.data)})
    {
        // The end of this write would be UINT64_MAX - 4 + 16, which wraps around to 11. A check of
        // the wrapped end alone would take it for a short write near the start.
        EXPECT_EQ(data->Write(UINT64_MAX - 4, sizeof(bytes), bytes), 0u);
        EXPECT_EQ(data->GetLength(), 0u);
        EXPECT_EQ(data->Read(UINT64_MAX - 4, sizeof(bytes), nullptr), 0u);
    }
}

// ---------------------------------------------------------------------------
// Accessors

TEST(MemoryFileAccessorTest, ModesDecideWhatMayBeReadAndWritten)
{
    DataRef data(NewRefCounted<ChunkedMemoryFileData>(kMemTest, ChunkedMemoryFileData::kDefaultChunkSize));
    data->Write(0, 4, "abcd");
    char buffer[8] = {};
    uint64_t done = 99;

    MemoryFileAccessor reader(kMemTest, kFileOpenRead, data.data);
    EXPECT_FALSE(reader.WriteAt(0, 1, "z", &done));
    EXPECT_FALSE(reader.SetLength(0));
    // Eight bytes are asked for from offset 1 but three exist, b to d. The read also moves the
    // position, to 1 + 3 = 4.
    EXPECT_TRUE(reader.ReadAt(1, 8, buffer, &done));
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(reader.GetPosition(), 4u);
    EXPECT_TRUE(reader.ReadAt(4, 8, buffer, &done)); // at the end: nothing, no failure
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(reader.ReadAt(100, 8, buffer, &done));
    EXPECT_EQ(done, 0u);

    MemoryFileAccessor appender(kMemTest, kFileOpenAppend, data.data);
    EXPECT_FALSE(appender.Read(1, buffer, &done));
    ASSERT_TRUE(appender.Seek(0, kFileSeekEnd));
    EXPECT_TRUE(appender.Write(2, "ef", &done));
    EXPECT_EQ(done, 2u);

    MemoryFileAccessor both(kMemTest, kFileOpenReadWrite, data.data);
    EXPECT_TRUE(both.Read(8, buffer, &done));
    EXPECT_EQ(std::string(buffer, done), "abcdef");

    // One reference belongs to the test and one to each of the three accessors. Close gives its
    // own back at once, before the accessor is destroyed.
    EXPECT_EQ(data->GetRefCount(), 4);
    EXPECT_TRUE(both.Close());
    EXPECT_FALSE(both.IsOpen());
    EXPECT_FALSE(both.Read(1, buffer, &done));
    EXPECT_EQ(data->GetRefCount(), 3);
}

TEST(MemoryFileAccessorTest, SeekAcceptsPositionsUpToTheLength)
{
    MemoryFileAccessor accessor(kMemTest, kFileOpenReadWrite);
    accessor.Write(10, "0123456789", nullptr);
    struct Case
    {
        int64_t offset;
        int origin;
        bool accepted;
        uint64_t position;
    };
    // The cases share one accessor and depend on their order, since a relative seek starts where
    // the case before left off: 4, then 4 + 3 = 7. Positions 0 to 10 are accepted. A refused seek,
    // such as -11 from the end (10 - 11 = -1), leaves the position where it was.
    const Case cases[] = {
        {4, kFileSeekBegin, true, 4},   {3, kFileSeekCurrent, true, 7},
        {0, kFileSeekEnd, true, 10},    {11, kFileSeekBegin, false, 10},
        {-11, kFileSeekEnd, false, 10}, {1, kFileSeekCurrent, false, 10},
        {-2, kFileSeekEnd, true, 8},    {5, 0, true, 5}, // an unknown origin counts from the beginning
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(accessor.Seek(c.offset, FileSeekOrigin(c.origin)), c.accepted) << c.offset << " " << c.origin;
        EXPECT_EQ(accessor.GetPosition(), c.position) << c.offset << " " << c.origin;
    }
    MemoryFileAccessor closed(kMemTest, kFileOpenRead, nullptr);
    EXPECT_FALSE(closed.Seek(0, kFileSeekBegin));
}

TEST(MemoryFileAccessorTest, MemoryFileLocatorServesACallersBuffer)
{
    char text[] = "borrowed bytes";
    FileLocator locator;
    // The 14 leaves out the terminating zero, so the read from offset 9 gives the last five
    // letters. The write goes straight into the caller's array.
    MakeMemoryFileLocator(locator, kMemTest, kFileOpenReadWrite, text, 14, false);
    File file;
    ASSERT_TRUE(file.Open(locator, kFileOpenReadWrite));
    char buffer[32] = {};
    uint64_t done = 0;
    ASSERT_TRUE(file.ReadAt(9, 32, buffer, &done));
    EXPECT_EQ(std::string(buffer, done), "bytes");
    ASSERT_TRUE(file.WriteAt(0, 4, "BORR", &done));
    EXPECT_EQ(file.GetLength(), 14u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::string(text), "BORRowed bytes");

    // A buffer handed over is freed with the file.
    void* owned = LabelAlloc(64, 16, kMemTest, 0, __FILE__, __LINE__);
    memset(owned, 'o', 64);
    MakeMemoryFileLocator(locator, kMemTest, kFileOpenRead, owned, 64, true);
    File second;
    ASSERT_TRUE(second.Open(locator, kFileOpenRead));
    EXPECT_EQ(second.GetLength(), 64u);
    EXPECT_FALSE(second.Write(1, "x", &done));
    EXPECT_TRUE(second.Close());
}

// ---------------------------------------------------------------------------
// Streams

using Stream = DataRef<StreamingMemoryFileData>;

Stream MakeStream()
{
    // The result is built directly in the caller's variable, so there is no second DataRef that
    // would release the same reference again.
    return Stream(NewRefCounted<StreamingMemoryFileData>(kMemTest));
}

TEST(StreamingMemoryFileDataTest, OnlyFullChunksAreReadableUntilWritingEnds)
{
    Stream stream = MakeStream();
    const std::vector<uint8_t> bytes = Pattern(StreamingMemoryFileData::kChunkSize + 10);
    EXPECT_EQ(stream->Write(12345, bytes.size(), bytes.data()), bytes.size()); // the offset is ignored
    EXPECT_EQ(stream->GetLength(), uint64_t(StreamingMemoryFileData::kChunkSize));
    EXPECT_EQ(ReadAll(stream.data, 0, StreamingMemoryFileData::kChunkSize),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + StreamingMemoryFileData::kChunkSize));

    stream->FinishWriting();
    EXPECT_EQ(stream->GetLength(), bytes.size());
    EXPECT_EQ(stream->Write(0, 1, bytes.data()), 0u);
    // Needed before a read that asks for 100 bytes too many: on a blocking stream it would wait
    // for more, even after FinishWriting.
    stream->SetBlocking(false);
    EXPECT_EQ(ReadAll(stream.data, 0, bytes.size() + 100), bytes);

    // Non-null at first, so the check below shows that a refused LockBuffer clears it.
    void* view = &view;
    EXPECT_FALSE(stream->LockBuffer(&view));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(stream->Clone(), nullptr);
}

TEST(StreamingMemoryFileDataTest, PartialChunkStaysUnreadableWithoutFinishWriting)
{
    Stream stream = MakeStream();
    stream->Write(0, 10, "0123456789");
    // Without this the read would wait for a full chunk. Closing the stream does not publish the
    // ten bytes; that takes FinishWriting.
    stream->SetBlocking(false);
    char buffer[100];
    EXPECT_EQ(stream->Read(0, 100, buffer), 0u);
    EXPECT_EQ(stream->GetLength(), 0u);
}

TEST(StreamingMemoryFileDataTest, ReleasedChunksReadNothingAndAdvanceTheBase)
{
    Stream stream = MakeStream();
    const std::vector<uint8_t> bytes = Pattern(3 * StreamingMemoryFileData::kChunkSize);
    stream->Write(0, bytes.size(), bytes.data());
    // With a chunk size of K, chunk 0 ends at K and is dropped, while chunk 1 ends at 2K, one past
    // the given offset, and stays. Offsets are not renumbered: the length remains 3K, and the
    // third chunk still starts at 2K.
    stream->ReleaseBefore(2 * StreamingMemoryFileData::kChunkSize - 1); // only the first lies wholly before
    EXPECT_EQ(stream->GetReleasedBase(), uint64_t(StreamingMemoryFileData::kChunkSize));
    EXPECT_EQ(stream->GetLength(), bytes.size());
    stream->SetBlocking(false);
    EXPECT_TRUE(ReadAll(stream.data, 10, 10).empty());
    EXPECT_EQ(ReadAll(stream.data, 2 * StreamingMemoryFileData::kChunkSize, 4),
              std::vector<uint8_t>(bytes.begin() + 2 * StreamingMemoryFileData::kChunkSize,
                                   bytes.begin() + 2 * StreamingMemoryFileData::kChunkSize + 4));
}

TEST(StreamingMemoryFileDataConcurrencyTest, ReadAfterFinishWaitsUntilTheStreamIsClosed)
{
    Stream stream = MakeStream();
    stream->Write(0, 10, "0123456789");
    stream->FinishWriting();
    char buffer[100] = {};
    uint64_t got = 0;
    // The result is 10 whichever thread goes first. An early reader waits for the other 90 bytes
    // until the stream is closed; a late one finds it closed already.
    std::thread reader([&] { got = stream->Read(0, 100, buffer); });
    stream->SetBlocking(false);
    reader.join();
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST(StreamingMemoryFileDataConcurrencyTest, BoundedStreamCarriesEverythingWrittenSoFar)
{
    Stream stream = MakeStream();
    stream->SetUnbounded(false); // at most 4 chunks: the writer must wait for the reader
    const std::vector<uint8_t> bytes = Pattern(40 * StreamingMemoryFileData::kChunkSize + 123, 5);

    std::thread writer(
        [&]
        {
            size_t done = 0;
            while (done < bytes.size())
            {
                const size_t piece = std::min<size_t>(5000, bytes.size() - done);
                done += size_t(stream->Write(done, piece, bytes.data() + done));
            }
            // Publishes the last 123 bytes, which do not fill a chunk; without it the reader would
            // wait for them without end.
            stream->FinishWriting();
        });

    // Reads through an accessor as a converter would, dropping what it has read.
    MemoryFileAccessor source(kMemTest, kFileOpenRead, stream.data);
    std::vector<uint8_t> received;
    std::vector<uint8_t> piece(7000);
    while (received.size() < bytes.size())
    {
        uint64_t got = 0;
        // Capped at what is left, since asking past the last byte would wait: nothing closes this
        // stream during the loop.
        const size_t want = std::min(piece.size(), bytes.size() - received.size());
        ASSERT_TRUE(source.ReadAt(received.size(), want, piece.data(), &got));
        received.insert(received.end(), piece.begin(), piece.begin() + got);
        // Gives the writer room again. Without it four chunks would stay full, the writer waiting
        // for the reader and the reader for a fifth chunk.
        stream->ReleaseBefore(received.size());
    }
    writer.join();
    EXPECT_EQ(received, bytes);
}

TEST(StreamingMemoryFileDataConcurrencyTest, ClosingReleasesAWriterWaitingForRoom)
{
    Stream stream = MakeStream();
    stream->SetUnbounded(false);
    const std::vector<uint8_t> bytes = Pattern(6 * StreamingMemoryFileData::kChunkSize);
    uint64_t taken = 0;
    std::thread writer([&] { taken = stream->Write(0, bytes.size(), bytes.data()); });
    // The order of the threads does not matter: four chunks are taken without waiting, and the
    // fifth finds the stream closed, at once or after a wait.
    stream->SetBlocking(false);
    writer.join();
    // Four chunks fit; the writer stops at the fifth once the stream closes.
    EXPECT_EQ(taken, 4u * StreamingMemoryFileData::kChunkSize);
}

TEST(StreamingMemoryFileDataConcurrencyTest, AccessorWaitsAtTheEndOfAStreamThatMayGrow)
{
    Stream stream = MakeStream();
    MemoryFileAccessor source(kMemTest, kFileOpenRead, stream.data);
    const std::vector<uint8_t> bytes = Pattern(StreamingMemoryFileData::kChunkSize);
    std::vector<uint8_t> received(bytes.size());
    uint64_t got = 0;
    bool ok = false;
    std::atomic<bool> started{false};
    std::thread reader(
        [&]
        {
            started = true;
            ok = source.ReadAt(0, received.size(), received.data(), &got);
        });
    // Let the reader reach the empty stream first (the result holds either way).
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    // Fills one chunk exactly, so it becomes readable without FinishWriting. The accessor must
    // wait for it instead of taking the length of 0 as the end of the file.
    stream->Write(0, bytes.size(), bytes.data());
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, bytes.size());
    EXPECT_EQ(received, bytes);

    // Once closed, the end of the stream is its end.
    stream->SetBlocking(false);
    EXPECT_TRUE(source.ReadAt(bytes.size(), 10, received.data(), &got));
    EXPECT_EQ(got, 0u);
}
} // namespace
