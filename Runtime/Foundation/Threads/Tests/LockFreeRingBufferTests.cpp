/*
 * Drives one ring through reserve, commit and read, first on a single thread and then with four
 * writers against one reader. Records come out in the order they were reserved, each with a 4-byte
 * header that counts against the capacity. The byte patterns and per-writer counters make a lost,
 * stale or reordered record show up as a mismatch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/LockFreeRingBuffer.h"

namespace
{
// False means nothing was reserved, so there is nothing to commit. A successful reservation is
// committed at once, in one piece from offset 0.
bool Write(LockFreeRingBuffer& ring, const std::vector<uint8_t>& bytes)
{
    LockFreeRingBuffer::Record record;
    if (!ring.TryReserve(static_cast<uint32_t>(bytes.size()), record))
        return false;
    ring.Commit(record, bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return true;
}

std::vector<uint8_t> Bytes(size_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

TEST(LockFreeRingBufferTest, RecordsWrapAroundTheEndAndKeepTheirBytes)
{
    LockFreeRingBuffer ring(64);
    std::vector<uint8_t> out(64);
    // 4 + 20 bytes a record: the third wraps past the end.
    for (int round = 0; round < 5; ++round)
    {
        // Round r uses values 40r to 40r+19 for a and 40r+20 to 40r+37 for b. The last is 197, so
        // no value repeats and bytes left from an earlier round cannot pass.
        const std::vector<uint8_t> a = Bytes(20, uint8_t(round * 40)), b = Bytes(18, uint8_t(round * 40 + 20));
        ASSERT_TRUE(Write(ring, a));
        ASSERT_TRUE(Write(ring, b));
        EXPECT_EQ(ring.PeekLength(), 20);
        ASSERT_TRUE(ring.TryRead(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), a.data(), a.size()), 0);
        ASSERT_TRUE(ring.TryRead(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), b.data(), b.size()), 0);
        EXPECT_FALSE(ring.TryRead(out.data()));
        EXPECT_EQ(ring.PeekLength(), -1);
    }
}

TEST(LockFreeRingBufferTest, FullRingRefusesUntilReadAndNeverLooksEmpty)
{
    LockFreeRingBuffer ring(32);
    std::vector<uint8_t> out(32);
    ASSERT_TRUE(Write(ring, Bytes(12, 0))); // 16 bytes
    ASSERT_TRUE(Write(ring, Bytes(8, 0)));  // 12 bytes: 4 left, which would reach the reader
    EXPECT_FALSE(Write(ring, Bytes(0, 0)));
    EXPECT_FALSE(Write(ring, Bytes(40, 0))); // larger than the ring
    ASSERT_TRUE(ring.TryRead(out.data()));
    // Reading the 16-byte record leaves 20 bytes free, enough for these 12.
    EXPECT_TRUE(Write(ring, Bytes(8, 0)));
    EXPECT_TRUE(ring.TryRead(out.data()));
    EXPECT_TRUE(ring.TryRead(out.data()));
    EXPECT_FALSE(ring.TryRead(out.data()));
}

TEST(LockFreeRingBufferConcurrencyTest, ManyWritersOneReader)
{
    LockFreeRingBuffer ring(1024);
    constexpr int kWriters = 4, kRecords = 20000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(
            [&ring, w]
            {
                for (int i = 0; i < kRecords; ++i)
                {
                    const int values[2] = {w, i};
                    LockFreeRingBuffer::Record record;
                    while (!ring.TryReserve(sizeof values, record))
                        std::this_thread::yield();
                    ring.Commit(record, values, 0, sizeof values);
                }
            });
    std::vector<int> next(kWriters, 0);
    int received = 0;
    bool ordered = true;
    while (received < kWriters * kRecords)
    {
        int values[2];
        if (!ring.TryRead(values))
            continue;
        // Order is promised per writer only, so each has its own expected counter; records of
        // different writers may interleave freely.
        ordered = ordered && values[1] == next[values[0]];
        next[values[0]] = values[1] + 1;
        ++received;
    }
    for (std::thread& t : writers)
        t.join();
    EXPECT_TRUE(ordered);
}
} // namespace
