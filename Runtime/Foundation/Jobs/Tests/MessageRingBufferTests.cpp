/*
 * Checks a ring buffer of length-prefixed messages, first on one thread and then with several
 * producers against one consumer. A record is reserved, then filled and published by a commit, and
 * becomes readable only after that; Post joins the two steps and returns false when the ring has
 * no room. The threaded tests put the producer and a running counter into each message, so the
 * consumer can tell lost, repeated or torn records from whole ones.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/MessageRingBuffer.h"

namespace
{
bool Post(MessageRingBuffer& ring, const void* data, uint32_t size)
{
    uint32_t* record = ring.Reserve(size);
    // A successful reservation has to be committed, because an open record also holds back the
    // records behind it.
    if (!record)
        return false;
    ring.Commit(record, data, size);
    return true;
}

TEST(MessageRingBufferTest, CreateNeedsAPowerOfTwo)
{
    MessageRingBuffer ring;
    EXPECT_FALSE(ring.Create(48));
    // 4 is a power of two as well, so this refusal shows that there is also a smallest size.
    EXPECT_FALSE(ring.Create(4));
    EXPECT_TRUE(ring.Create(64));
    EXPECT_EQ(ring.GetCapacity(), 64u);
}

TEST(MessageRingBufferTest, FullRingHoldsCapacityMinusOneWord)
{
    MessageRingBuffer ring;
    ASSERT_TRUE(ring.Create(64));
    int posted = 0;
    while (Post(ring, nullptr, 0))
        ++posted;
    EXPECT_EQ(posted, 15) << "15 empty records of 4 bytes: 60 of 64 bytes";
    char out[4];
    ASSERT_TRUE(ring.Read(out));
    EXPECT_TRUE(Post(ring, nullptr, 0)) << "reading frees room again";
    EXPECT_EQ(ring.Reserve(60), nullptr) << "a record as large as the ring never fits";
}

TEST(MessageRingBufferTest, ReservedButUncommittedRecordIsNotReadable)
{
    MessageRingBuffer ring;
    ASSERT_TRUE(ring.Create(64));
    char out[8];
    EXPECT_FALSE(ring.Read(out));
    uint32_t* record = ring.Reserve(5);
    ASSERT_NE(record, nullptr);
    // The first word of a reservation already holds the payload size, yet the record stays hidden
    // until Commit.
    EXPECT_EQ(*record, 5u);
    EXPECT_FALSE(ring.Read(out));
    ring.Commit(record, "hello", 5);
    ASSERT_TRUE(ring.Read(out));
    EXPECT_EQ(memcmp(out, "hello", 5), 0);
    EXPECT_FALSE(ring.Read(out));
}

TEST(MessageRingBufferTest, RecordsWrapAroundTheEnd)
{
    MessageRingBuffer ring;
    ASSERT_TRUE(ring.Create(64));
    char payload[20], out[20];
    for (int round = 0; round < 10; ++round) // 24-byte records: every lap ends mid-record
    {
        // With its length word the third record spans bytes 48 to 71 of a 64-byte ring, so its
        // payload continues at the start.
        for (int i = 0; i < 20; ++i)
            payload[i] = static_cast<char>(round * 20 + i);
        ASSERT_TRUE(Post(ring, payload, 20));
        ASSERT_TRUE(ring.Read(out));
        EXPECT_EQ(memcmp(out, payload, 20), 0) << "round " << round;
    }
}

TEST(MessageRingBufferConcurrencyTest, LaterCommitWaitsForEarlierReservation)
{
    MessageRingBuffer ring;
    ASSERT_TRUE(ring.Create(256));
    uint32_t* first = ring.Reserve(4);
    uint32_t* second = ring.Reserve(4);
    ASSERT_TRUE(first && second);
    std::atomic<bool> secondDone{false};
    // This commit may have to wait for the earlier record, so it gets its own thread; made here,
    // it could keep the first commit from being reached.
    std::thread committer(
        [&]
        {
            uint32_t v = 2;
            ring.Commit(second, &v, 4);
            secondDone = true;
        });
    uint32_t out = 0;
    EXPECT_FALSE(ring.Read(&out)) << "nothing readable while the first record is open";
    uint32_t v = 1;
    ring.Commit(first, &v, 4);
    committer.join();
    EXPECT_TRUE(secondDone.load());
    ASSERT_TRUE(ring.Read(&out));
    EXPECT_EQ(out, 1u);
    ASSERT_TRUE(ring.Read(&out));
    EXPECT_EQ(out, 2u);
}

TEST(MessageRingBufferConcurrencyTest, ManyProducersOneConsumerLoseNothing)
{
    MessageRingBuffer ring;
    ASSERT_TRUE(ring.Create(512));
    constexpr uint32_t kProducers = 4, kEach = 3000;
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&ring, p]
            {
                for (uint32_t i = 0; i < kEach; ++i)
                {
                    uint32_t message[3] = {p, i, p * 1000003u + i};
                    // Odd counters send the third word and even ones leave it out: producer 2 with
                    // i = 5 sends 12 bytes ending in 2 * 1000003 + 5 = 2000011.
                    uint32_t size = 8 + (i % 2) * 4; // 8 or 12 bytes
                    while (!Post(ring, message, size))
                        std::this_thread::yield();
                }
            });
    std::vector<uint32_t> next(kProducers, 0);
    for (uint32_t received = 0; received < kProducers * kEach;)
    {
        uint32_t message[3];
        if (!ring.Read(message))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_LT(message[0], kProducers);
        ASSERT_EQ(message[1], next[message[0]]) << "per-producer order";
        if (message[1] % 2)
        {
            ASSERT_EQ(message[2], message[0] * 1000003u + message[1]);
        }
        ++next[message[0]];
        ++received;
    }
    for (std::thread& t : producers)
        t.join();
}
// A ring of a few records laps many times a millisecond: a producer held
// up between its look at the positions and its reservation must not take
// room the ring no longer has. Every message arrives whole and in order.
TEST(MessageRingBufferConcurrencyTest, ASmallRingThatLapsConstantlyKeepsEveryMessageWhole)
{
    MessageRingBuffer ring;
    // With the length word a record takes 12 or 16 bytes, so the 60 usable bytes hold three to
    // five of them.
    ASSERT_TRUE(ring.Create(64));
    constexpr uint32_t kProducers = 6, kEach = 4000;
    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&ring, &finished, p]
            {
                for (uint32_t i = 0; i < kEach; ++i)
                {
                    const uint32_t message[3] = {p, i, ~(p * 1000003u + i)};
                    while (!Post(ring, message, 8 + (i % 2) * 4))
                        std::this_thread::yield();
                }
                finished.fetch_add(1);
            });
    std::vector<uint32_t> next(kProducers, 0);
    uint32_t received = 0, faults = 0;
    for (;;)
    {
        // Taken before the ring is tried. Loaded after a failed Read, the count could include
        // messages posted in between, and the loop would end with them still in the ring.
        const bool allPosted = finished.load() == kProducers;
        uint32_t message[3] = {};
        if (!ring.Read(message))
        {
            if (allPosted)
                break;
            std::this_thread::yield();
            continue;
        }
        ++received;
        const uint32_t p = message[0];
        // Faults are counted, not asserted, so the consumer keeps making room and the producers
        // can finish and be joined. A lost message leaves next[p] behind, so the later messages of
        // that producer count as faults too.
        if (p >= kProducers || message[1] != next[p] || (message[1] % 2 && message[2] != ~(p * 1000003u + message[1])))
            ++faults;
        else
            ++next[p];
    }
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(faults, 0u);
    EXPECT_EQ(received, kProducers * kEach);
}
} // namespace
