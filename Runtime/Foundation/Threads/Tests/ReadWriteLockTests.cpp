/*
 * Checks the lock's packed state word, its admission order and its mutual exclusion. The ordering
 * tests park threads inside the lock with semaphores and poll the state word until each one is
 * known to be queued, so every step starts from a fixed arrangement. The load test instead lets
 * readers and writers collide freely and looks for a broken invariant in plain data.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Tests/ThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
using RW = ReadWriteLock;

// Polls until the condition holds; false only after a very long time, so a
// broken lock fails instead of hanging the run.
bool WaitUntil(const std::function<bool()>& condition)
{
    // The first 1000 polls sleep for zero time and the other 20000 for a millisecond each, so
    // giving up takes at least 20 seconds.
    for (int i = 0; i < 21000; ++i)
    {
        if (condition())
            return true;
        ThreadSleep(i < 1000 ? 0.0 : 0.001);
    }
    // One more look, since the condition may have come true during the last sleep.
    return condition();
}

// A thread that takes the lock in one mode, reports it, and leaves when told.
struct Holder
{
    RW* lock = nullptr;
    bool writer = false;
    std::atomic<int>* inside = nullptr; // holders of this mode right now
    // Only ever grows, so it also tells of threads that have already left.
    std::atomic<int>* entered = nullptr;
    Semaphore* release = nullptr;
    Thread thread;

    static void* Body(void* p)
    {
        Holder* h = static_cast<Holder*>(p);
        h->writer ? h->lock->WriteLock() : h->lock->ReadLock();
        // Raised before entered, so a test that has seen the entry can rely on inside. It is
        // lowered again before the unlock, so the next holder never finds a leftover count.
        h->inside->fetch_add(1);
        h->entered->fetch_add(1);
        h->release->WaitForSignal();
        h->inside->fetch_sub(1);
        h->writer ? h->lock->WriteUnlock() : h->lock->ReadUnlock();
        return nullptr;
    }
    // All fields are set before Run, because the new thread reads them straight away. The
    // semaphore is shared by the holders of a mode: one signal lets out one of them, not a chosen
    // one.
    void Start(RW& l, bool asWriter, std::atomic<int>& in, std::atomic<int>& ent, Semaphore& rel)
    {
        lock = &l;
        writer = asWriter;
        inside = &in;
        entered = &ent;
        release = &rel;
        thread.Run(&Body, this);
    }
};

struct Counts
{
    uint32_t active, waiting, writers;
};

// Decodes a single snapshot, so the three counts belong to the same moment.
Counts CountsOf(const RW& lock)
{
    uint32_t s = lock.GetState();
    return Counts{RW::ActiveReaders(s), RW::WaitingReaders(s), RW::Writers(s)};
}
} // namespace

TEST(ReadWriteLockTest, UncontendedOperationsOnlyCount)
{
    RW lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetState(), RW::MakeState(2, 0, 0));
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
    lock.WriteLock();
    EXPECT_EQ(lock.GetState(), RW::kWriterUnit);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLockConcurrencyTest, ReadersQueueBehindAWaitingWriterEvenWhileReadersAreActive)
{
    RW lock;
    std::atomic<int> readersInside{0}, writersInside{0}, readersEntered{0}, writersEntered{0};
    Semaphore releaseReaders, releaseWriters;
    Holder first, writer, late;

    first.Start(lock, false, readersInside, readersEntered, releaseReaders);
    ASSERT_TRUE(WaitUntil([&] { return readersEntered == 1; }));
    writer.Start(lock, true, writersInside, writersEntered, releaseWriters);
    // The writer count includes writers that still wait. Without this step the late reader could
    // arrive before the writer has queued and be let in.
    ASSERT_TRUE(WaitUntil([&] { return CountsOf(lock).writers == 1; }));
    late.Start(lock, false, readersInside, readersEntered, releaseReaders);
    ASSERT_TRUE(WaitUntil([&] { return CountsOf(lock).waiting == 1; }));

    // The late reader waits although a reader is active: the writer is preferred.
    EXPECT_EQ(readersEntered.load(), 1);
    EXPECT_EQ(writersEntered.load(), 0);

    releaseReaders.Signal(); // only the first reader is inside to take it
    ASSERT_TRUE(WaitUntil([&] { return writersEntered == 1; }));
    EXPECT_EQ(readersInside.load(), 0);
    EXPECT_EQ(readersEntered.load(), 1);

    // With no other writer queued, the unlock lets the late reader in, which makes two entries.
    releaseWriters.Signal();
    ASSERT_TRUE(WaitUntil([&] { return readersEntered == 2; }));
    EXPECT_EQ(writersInside.load(), 0);
    releaseReaders.Signal();
    for (Holder* h : {&first, &writer, &late})
        h->thread.WaitForExit();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLockConcurrencyTest, WriterUnlockAdmitsAllQueuedReadersBeforeTheNextWriter)
{
    RW lock;
    std::atomic<int> readersInside{0}, writersInside{0}, readersEntered{0}, writersEntered{0};
    Semaphore releaseReaders, releaseWriters;
    Holder holder, readers[3], writers[2];

    holder.Start(lock, true, writersInside, writersEntered, releaseWriters);
    ASSERT_TRUE(WaitUntil([&] { return writersEntered == 1; }));
    for (Holder& r : readers)
        r.Start(lock, false, readersInside, readersEntered, releaseReaders);
    ASSERT_TRUE(WaitUntil([&] { return CountsOf(lock).waiting == 3; }));
    for (Holder& w : writers)
        w.Start(lock, true, writersInside, writersEntered, releaseWriters);
    // One writer inside plus two queued. The readers were seen waiting first, so they are in the
    // queue before either of these writers.
    ASSERT_TRUE(WaitUntil([&] { return CountsOf(lock).writers == 3; }));

    releaseWriters.Signal(); // the holder leaves
    // The three readers are admitted at once and hold the lock together.
    ASSERT_TRUE(WaitUntil([&] { return readersInside == 3; }));
    EXPECT_EQ(writersInside.load(), 0);
    // No reader leaves without a signal, so this state holds still while it is checked: three
    // active, none waiting, two writers queued.
    Counts c = CountsOf(lock);
    EXPECT_EQ(c.active, 3u);
    EXPECT_EQ(c.waiting, 0u);
    EXPECT_EQ(c.writers, 2u);

    releaseReaders.Signal(2);
    // Two of the three readers are gone, and the remaining one must still keep both writers out.
    ASSERT_TRUE(WaitUntil([&] { return CountsOf(lock).active == 1; }));
    EXPECT_EQ(writersEntered.load(), 1); // only the first holder so far

    releaseReaders.Signal(); // the last reader hands over to one writer
    ASSERT_TRUE(WaitUntil([&] { return writersEntered == 2; }));
    // Both writers are candidates, but just one may be inside; the other enters after the next
    // signal.
    EXPECT_EQ(writersInside.load(), 1);
    releaseWriters.Signal();
    ASSERT_TRUE(WaitUntil([&] { return writersEntered == 3; }));
    EXPECT_EQ(writersInside.load(), 1);
    releaseWriters.Signal();

    holder.thread.WaitForExit();
    for (Holder& h : readers)
        h.thread.WaitForExit();
    for (Holder& h : writers)
        h.thread.WaitForExit();
    EXPECT_EQ(lock.GetState(), 0u);
}

namespace
{
// The two counters are equal whenever no writer is inside, so a reader that finds them different
// has overlapped a write.
struct Guarded
{
    RW lock;
    int64_t a = 0, b = 0; // plain: written only under the write lock
    // Atomic because several readers can hold the lock together and count at the same time.
    std::atomic<int> tornReads{0};
    int rounds = 0;
};

void* WriterBody(void* p)
{
    Guarded* g = static_cast<Guarded*>(p);
    for (int i = 0; i < g->rounds; ++i)
    {
        RW::AutoWriteLock lock(g->lock);
        ++g->a;
        ++g->b;
    }
    return nullptr;
}

void* ReaderBody(void* p)
{
    Guarded* g = static_cast<Guarded*>(p);
    for (int i = 0; i < g->rounds * 4; ++i)
    {
        RW::AutoReadLock lock(g->lock);
        if (g->a != g->b)
            g->tornReads.fetch_add(1);
    }
    return nullptr;
}
} // namespace

TEST(ReadWriteLockConcurrencyTest, WritersExcludeEveryoneUnderLoad)
{
    Guarded g;
    g.rounds = 5000;
    {
        // Both groups join at the closing brace, so the checks after it can read the plain fields
        // without the lock. Overlapping writers would lose increments and leave a below 3 * 5000 =
        // 15000.
        ThreadGroup<3> writers(&WriterBody, &g);
        ThreadGroup<5> readers(&ReaderBody, &g);
    }
    EXPECT_EQ(g.tornReads.load(), 0);
    EXPECT_EQ(g.a, 3 * g.rounds);
    EXPECT_EQ(g.lock.GetState(), 0u);
}
