/*
 * Exercises a lock made of one integer word: zero is free, a positive value counts readers and
 * kWriter marks a writer. The tests play the writer by hand on the raw word, while SpinReadGuard
 * and the sorted set take the reader side.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ReadWriteSpinLock.h"

namespace
{
TEST(SpinReadGuardTest, AddsOneReaderWhileHeldAndGivesItBack)
{
    for (int32_t readers : {0, 3})
    {
        std::atomic<int32_t> word{readers};
        {
            SpinReadGuard guard(&word);
            EXPECT_EQ(word.load(), readers + 1);
        }
        EXPECT_EQ(word.load(), readers);
    }
}

TEST(LockedSortedIntSetTest, FindsSignedMembersAndLeavesTheWordAsItWas)
{
    // Sorted as signed values; compared as unsigned, -5 would come after 9. The duplicate 2 must
    // not upset the search.
    const int32_t values[] = {-5, 2, 2, 9};
    LockedSortedIntSet set;
    set.begin = values;
    set.end = values + 4;
    set.lock.word = 2; // two other readers
    for (int32_t present : {-5, 2, 9})
        EXPECT_TRUE(set.Contains(present)) << present;
    // One value below the first, one in a gap and one past the last.
    for (int32_t absent : {-6, 3, 10})
        EXPECT_FALSE(set.Contains(absent)) << absent;
    EXPECT_EQ(set.lock.word.load(), 2);

    LockedSortedIntSet empty;
    EXPECT_FALSE(empty.Contains(0));
}

TEST(SpinReadGuardConcurrencyTest, ReaderWaitsForTheWriterToStoreZero)
{
    // The word starts out held by a writer, so the reader has to wait from its first try.
    std::atomic<int32_t> word{ReadWriteSpinLock::kWriter};
    std::atomic<bool> taken{false};
    int32_t guarded = 0; // written by the writer, read by the reader under the word
    std::thread reader(
        [&]
        {
            SpinReadGuard guard(&word);
            EXPECT_EQ(guarded, 7);
            EXPECT_EQ(word.load(), 1);
            taken.store(true);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    // Written before the release store, so a reader that gets in through that zero also sees the
    // 7.
    guarded = 7;
    word.store(0, std::memory_order_release);
    reader.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(word.load(), 0);
}

TEST(SpinReadGuardConcurrencyTest, WriterExcludesManyReaders)
{
    std::atomic<int32_t> word{0};
    int32_t counter = 0;
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                int32_t expected = 0;
                while (!word.compare_exchange_weak(expected, ReadWriteSpinLock::kWriter, std::memory_order_acquire))
                    expected = 0;
                // Two separate steps make the counter odd in between, which a reader can see only
                // if it overlaps the writer.
                ++counter;
                ++counter;
                word.store(0, std::memory_order_release);
            }
            stop.store(true);
        });
    std::thread readers[3];
    for (std::thread& t : readers)
        t = std::thread(
            [&]
            {
                while (!stop.load())
                {
                    SpinReadGuard guard(&word);
                    EXPECT_EQ(counter % 2, 0);
                }
            });
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(word.load(), 0);
}

} // namespace
