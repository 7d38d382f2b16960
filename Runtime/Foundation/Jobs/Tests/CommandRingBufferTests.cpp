/*
 * Checks the command ring as a read-only view, a growable recording, a threaded ring between one
 * writer and one reader, and a ring over buffers supplied by an owner. The reader repeats the
 * writer's sequence of sizes and alignments, because both sides work out the record positions from
 * those requests. In the threaded mode SubmitWrites makes data visible to the reader and
 * ReleaseReads gives the space back to the writer, which sleeps while the ring is full.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"

namespace
{
TEST(CommandRingBufferTest, WriteEndRoundsToFourOrToTheAlignment)
{
    struct Case
    {
        size_t position, size, alignment, end;
    } cases[] = {
        {0, 1, 1, 4}, {0, 4, 4, 4}, {4, 5, 2, 12}, {4, 8, 8, 16}, {12, 3, 16, 32}, {64, 64, 64, 128}, {8, 0, 4, 8},
    };
    // The rows follow one rule: round the position up to the larger of 4 and the alignment, add
    // the size, then round the sum up the same way. For {12, 3, 16} the data starts at 16 and ends
    // at 19, which rounds to 32.
    for (const Case& c : cases)
        EXPECT_EQ(CommandRingBuffer::GetWriteEnd(c.position, c.size, c.alignment), c.end)
            << c.position << " " << c.size << " " << c.alignment;
}

TEST(CommandRingBufferTest, ViewReadsUpToItsSizeAndNoFurther)
{
    uint32_t words[3] = {7, 8, 9};
    CommandRingBuffer view;
    // The size is in bytes: 12 here, so three 4-byte reads fit and the fourth must fail.
    view.AttachForReading(words, sizeof(words));
    uint32_t v = 0;
    for (uint32_t expected : words)
    {
        ASSERT_TRUE(view.ReadValueType(v));
        EXPECT_EQ(v, expected);
    }
    EXPECT_FALSE(view.ReadValueType(v));
    EXPECT_FALSE(view.WriteValueType(v)) << "a view is read-only";
}

TEST(CommandRingBufferTest, GrowableBufferGrowsByTheStepOrByTheRequest)
{
    CommandRingBuffer ring(CommandRingBuffer::kModeGrowable, 64, kMemTest);
    ASSERT_NE(ring.GetWriteDataPointer(64, 4), nullptr);
    // The shortfall is smaller than kGrowStep, so a whole step is added to the 64 bytes.
    size_t position = 64, end = 164; // 100 bytes past the end
    ASSERT_TRUE(ring.GetWriteSpace(position, end));
    EXPECT_EQ(ring.GetWriteBufferSize(), 64 + CommandRingBuffer::kGrowStep);

    size_t size = ring.GetWriteBufferSize();
    position = size;
    // This shortfall is larger than a step, so the buffer grows by exactly 10000 bytes and is not
    // rounded up to a multiple of the step.
    end = size + 10000;
    ASSERT_TRUE(ring.GetWriteSpace(position, end));
    EXPECT_EQ(ring.GetWriteBufferSize(), size + 10000);
    EXPECT_EQ(ring.GetReadBufferSize(), ring.GetWriteBufferSize()) << "the reader follows the grown buffer";
}

TEST(CommandRingBufferTest, RecordingReplaysThroughAView)
{
    // The initial size is 0, so even the first write has to grow the buffer.
    CommandRingBuffer recording(CommandRingBuffer::kModeGrowable, 0, kMemTest);
    std::vector<char> block(20000);
    // The pattern repeats every 256 bytes. The chunk size of 3000 is not a multiple of that, so a
    // lost or repeated chunk would shift the pattern and fail the comparison.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(recording.WriteValueType(uint16_t(0x1234)));
    ASSERT_TRUE(recording.WriteValueType(uint64_t(0x1122334455667788ull)));
    ASSERT_TRUE(recording.WriteStreamingData(block.data(), block.size(), 16, 3000));
    ASSERT_TRUE(recording.WriteValueType(uint32_t(99)));
    recording.SubmitWrites();

    // The 2-byte value ends at 4; the 8-byte value starts at 8 and ends at 16.
    // GetStreamingDataSize takes no start position, so the sum below relies on the block starting
    // at a 16-aligned place. The final 4 bytes are the trailing uint32_t.
    const size_t headerEnd = CommandRingBuffer::GetWriteEnd(CommandRingBuffer::GetWriteEnd(0, 2, 2), 8, 8);
    EXPECT_EQ(recording.GetWritePosition(),
              headerEnd + CommandRingBuffer::GetStreamingDataSize(block.size(), 16, 3000) + 4)
        << "the size helper matches what was written (the header ends 16-aligned)";

    CommandRingBuffer view;
    // The view is bounded by the write position and not by the buffer size, so reading past the
    // last record would fail instead of returning unused bytes.
    view.AttachForReading(recording.GetWriteBuffer(), recording.GetWritePosition());
    uint16_t a = 0;
    uint64_t b = 0;
    uint32_t c = 0;
    std::vector<char> out(block.size());
    ASSERT_TRUE(view.ReadValueType(a));
    ASSERT_TRUE(view.ReadValueType(b));
    // Alignment and chunk size must equal those of the write, since they decide where the data and
    // markers lie.
    ASSERT_TRUE(view.ReadStreamingData(out.data(), out.size(), 16, 3000));
    ASSERT_TRUE(view.ReadValueType(c));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x1122334455667788ull);
    EXPECT_EQ(out, block);
    EXPECT_EQ(c, 99u);
}

TEST(CommandRingBufferTest, StreamedBlockLayoutHasSizeDataAndMarkers)
{
    CommandRingBuffer recording(CommandRingBuffer::kModeGrowable, 0, kMemTest);
    const char data[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(recording.WriteStreamingData(data, sizeof(data), 1, 4));
    const uint32_t* words = reinterpret_cast<const uint32_t*>(recording.GetWriteBuffer());
    // The 20 bytes are the size word (4), the first chunk (4), a marker (4), the last 2 bytes
    // padded to 4, and a second marker (4).
    ASSERT_EQ(recording.GetWritePosition(), 20u);
    EXPECT_EQ(words[0], 6u);
    EXPECT_EQ(memcmp(&words[1], data, 4), 0);
    EXPECT_EQ(words[2], CommandRingBuffer::kStreamingMarker);
    EXPECT_EQ(memcmp(&words[3], data + 4, 2), 0);
    EXPECT_EQ(words[4], CommandRingBuffer::kStreamingMarker);
}

TEST(CommandRingBufferTest, WriteThatPassesTheEndRestartsAtTheNextLapOnBothSides)
{
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, 64, kMemTest);
    char* start = ring.GetWriteBuffer();
    for (int lap = 0; lap < 3; ++lap)
    {
        void* w = ring.GetWriteDataPointer(40, 4);
        ASSERT_NE(w, nullptr);
        // A different fill value per lap exposes stale bytes, since laps reuse the same addresses.
        memset(w, lap + 1, 40);
        ring.SubmitWrites();
        const void* r = ring.GetReadDataPointer(40, 4);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(w, r);
        EXPECT_EQ(static_cast<const char*>(r)[39], lap + 1);
        if (lap > 0)
        {
            EXPECT_EQ(w, start) << "40 bytes after 40 do not fit before the end: restart at 0";
            // Positions keep counting over the laps and include the skipped tail. Lap 1 skips 40
            // to 64 and writes 64 to 104; lap 2 skips 104 to 128 and ends at 168.
            EXPECT_EQ(ring.GetPublishedWritePosition(), size_t(64 * lap + 40));
        }
        // Without this release the next write would find the ring full, and the one thread here
        // would wait for itself.
        ring.ReleaseReads();
    }
}

TEST(CommandRingBufferTest, RequestLargerThanTheRingFails)
{
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, 64, kMemTest);
    // Both sides must fail at once instead of waiting: no release or submit could ever make 65
    // bytes available in a ring of 64.
    EXPECT_EQ(ring.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_EQ(ring.GetReadDataPointer(65, 4), nullptr);
}

// Stands in for the owner of the buffers: hands out two in order and records those given back. The
// callbacks have no user data argument, so they reach it through g_Owner. A test may cause at most
// two requests, because next is not checked against the array.
struct OwnerBuffers
{
    char buffers[2][64] = {};
    int next = 0;
    std::vector<void*> released;
};
OwnerBuffers* g_Owner = nullptr;

void HandOutBuffer(CallbackCommandRingBuffer& ring, size_t& position, size_t& end)
{
    // The size is taken before position and end are rewritten relative to the new buffer: a
    // request for 4 to 54 becomes 0 to 50.
    size_t size = end - position;
    ring.SetWriteBuffer(g_Owner->buffers[g_Owner->next++], 64, 0, 64);
    position = 0;
    end = size;
}

void TakeBackBuffer(CallbackCommandRingBuffer&, void* buffer)
{
    g_Owner->released.push_back(buffer);
}

TEST(CommandRingBufferTest, OwnerSuppliedBuffersComeFromTheGetSpaceCallback)
{
    OwnerBuffers owner;
    g_Owner = &owner;
    CallbackCommandRingBuffer ring(0, kMemTest, HandOutBuffer, TakeBackBuffer);
    EXPECT_TRUE(ring.IsFresh());

    // The ring has no buffer yet, so this write must ask the owner for one, with a request of 4
    // bytes.
    ASSERT_TRUE(ring.WriteValueType(uint32_t(11)));
    EXPECT_EQ(ring.GetWriteBuffer(), owner.buffers[0]);
    EXPECT_EQ(ring.GetLastRequestSize(), 4u);
    ring.SubmitWrites();

    ring.SetReadBuffer(owner.buffers[0], 64, 0, 0);
    uint32_t v = 0;
    ASSERT_TRUE(ring.ReadValueType(v));
    EXPECT_EQ(v, 11u);

    ring.SetWriteReserve(16);
    ring.BeginWrite(50); // 4 + 50 > 64 - 16: the owner is asked again
    EXPECT_EQ(ring.GetWriteBuffer(), owner.buffers[1]);
    ASSERT_TRUE(ring.WriteValueType(uint32_t(12)));
    ring.SubmitWrites();
    // The writer has moved on, so all of the reader's buffer counts as written.
    size_t position = 4, end = 64;
    EXPECT_TRUE(ring.GetReadData(position, end));

    ring.SetReadBuffer(owner.buffers[1], 64, 0, 0);
    // Just the buffer the reader has left comes back; the second one is still in use for writing
    // and reading.
    ASSERT_EQ(owner.released.size(), 1u);
    EXPECT_EQ(owner.released[0], owner.buffers[0]);
    ASSERT_TRUE(ring.ReadValueType(v));
    EXPECT_EQ(v, 12u);
    g_Owner = nullptr;
}

std::atomic<int> g_WriterSleeps{0};
std::atomic<int> g_WriterWakes{0};

// The argument is non-zero when the writer goes to sleep and zero when it wakes.
void CountWriterWaits(int sleeping)
{
    (sleeping ? g_WriterSleeps : g_WriterWakes).fetch_add(1);
}

TEST(CommandRingBufferConcurrencyTest, FullRingPutsTheWriterToSleepUntilTheReaderReleases)
{
    g_WriterSleeps = 0;
    g_WriterWakes = 0;
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, 64, kMemTest);
    ring.SetWriterWaitHook(CountWriterWaits);
    std::thread writer(
        [&]
        {
            for (uint32_t i = 0; i < 17; ++i) // the 17th word needs the first one released
            {
                ASSERT_TRUE(ring.WriteValueType(i));
                ring.SubmitWrites();
            }
        });
    // Reading starts once the writer has reported a sleep. An earlier release could make room for
    // the 17th word in time, and the expected sleep would never happen.
    while (g_WriterSleeps.load() == 0)
        std::this_thread::yield();
    uint32_t v = 0;
    ASSERT_TRUE(ring.ReadValueType(v));
    EXPECT_EQ(v, 0u);
    ring.ReleaseReads();
    writer.join();
    // The ring holds 64 / 4 = 16 words. Releasing one word frees exactly the 4 bytes the 17th
    // needs, so one sleep and one wake are expected.
    EXPECT_EQ(g_WriterSleeps.load(), 1);
    EXPECT_EQ(g_WriterWakes.load(), 1);
    EXPECT_GE(ring.GetWriterWaitTime(), 0.0);
    for (uint32_t i = 1; i < 17; ++i)
    {
        ASSERT_TRUE(ring.ReadValueType(v));
        EXPECT_EQ(v, i);
    }
}

TEST(CommandRingBufferConcurrencyTest, MixedRecordsCrossManyLapsIntact)
{
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, 256, kMemTest);
    constexpr uint32_t kCount = 20000;
    std::thread writer(
        [&]
        {
            for (uint32_t i = 0; i < kCount; ++i)
            {
                // Sizes cycle through 4, 16, 28, 40 and 52 bytes while the alignment alternates
                // between 4 and 16, so padding and restarts fall at changing places. The reader
                // must compute the same values from i.
                size_t size = 4 + (i % 5) * 12;
                auto* p = static_cast<uint32_t*>(ring.GetWriteDataPointer(size, i % 2 ? 16 : 4));
                ASSERT_NE(p, nullptr);
                for (size_t w = 0; w < size / 4; ++w)
                    p[w] = i + static_cast<uint32_t>(w);
                if (i % 3 == 0)
                    ring.SubmitWrites();
            }
            // The last record is 19999, but the loop last submits at 19998, the final multiple of
            // 3. Without this call the reader would wait for a record that is never published.
            ring.SubmitWrites();
        });
    for (uint32_t i = 0; i < kCount; ++i)
    {
        size_t size = 4 + (i % 5) * 12;
        auto* p = static_cast<const uint32_t*>(ring.GetReadDataPointer(size, i % 2 ? 16 : 4));
        ASSERT_NE(p, nullptr);
        for (size_t w = 0; w < size / 4; ++w)
            ASSERT_EQ(p[w], i + w) << "record " << i;
        ring.ReleaseReads();
    }
    writer.join();
}

TEST(CommandRingBufferConcurrencyTest, WriterThatNeverSubmitsStillPassesMoreThanTheRing)
{
    // The writer submits only at the end: when the ring is full it must
    // publish what it wrote itself, or the reader never frees any space.
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, 256, kMemTest);
    constexpr uint32_t kCount = 5000;
    std::thread writer(
        [&]
        {
            for (uint32_t i = 0; i < kCount; ++i)
                ASSERT_TRUE(ring.WriteValueType(i));
            ring.SubmitWrites();
        });
    for (uint32_t i = 0; i < kCount; ++i)
    {
        uint32_t v = 0;
        ASSERT_TRUE(ring.ReadValueType(v));
        ASSERT_EQ(v, i);
        // Releasing at every seventh word leaves at most 28 bytes held by the reader, far below
        // the 256 of the ring, so the writer can go on.
        if (i % 7 == 0)
            ring.ReleaseReads();
    }
    ring.ReleaseReads();
    writer.join();
}

TEST(CommandRingBufferConcurrencyTest, StreamedBlockThreeTimesTheRingArrivesIntact)
{
    constexpr size_t kRing = 1024;
    CommandRingBuffer ring(CommandRingBuffer::kModeThreaded, kRing, kMemTest);
    // 3195 bytes make six chunks of 512 and a tail of 123, so the last chunk is short and not a
    // multiple of 4.
    std::vector<uint8_t> block(3 * kRing + 123);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 31 + 5);
    // Neither side calls SubmitWrites or ReleaseReads here. The streaming calls must publish and
    // release as they go, or a block larger than the ring could not pass through it.
    std::thread writer(
        [&]
        {
            for (int round = 0; round < 4; ++round)
                ASSERT_TRUE(ring.WriteStreamingData(block.data(), block.size(), 16, 512));
            // A chunk of more than half the ring is cut, identically on both sides.
            ASSERT_TRUE(ring.WriteStreamingData(block.data(), block.size(), 4, 4 * kRing));
        });
    for (int round = 0; round < 4; ++round)
    {
        std::vector<uint8_t> out(block.size());
        ASSERT_TRUE(ring.ReadStreamingData(out.data(), out.size(), 16, 512));
        EXPECT_EQ(out, block);
    }
    std::vector<uint8_t> out(block.size());
    // The requested chunk of 4096 bytes exceeds the whole ring. Both sides pass the same value so
    // that they arrive at the same smaller chunk and expect the markers in the same places.
    ASSERT_TRUE(ring.ReadStreamingData(out.data(), out.size(), 4, 4 * kRing));
    EXPECT_EQ(out, block);
    writer.join();
}
} // namespace
