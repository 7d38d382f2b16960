/*
 * Tests CriticalSection across threads: nested locking by the owner, an Unlock from a thread that
 * does not hold it, contended counting with and without spinning, and waiting for a holder to
 * leave. The owner can re-enter, so its own TryLock cannot show whether the section is held;
 * OtherThreadCanEnter asks from a second thread instead. Helper threads work on objects on the
 * test's stack, so they are joined before those objects go away.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Tests/ThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
struct TryLockProbe
{
    CriticalSection* section;
    bool entered = false;
};

void* TryLockFromOtherThread(void* data)
{
    TryLockProbe* probe = static_cast<TryLockProbe*>(data);
    probe->entered = probe->section->TryLock();
    // Undoes a successful entry, so the probe leaves the section as it found it.
    if (probe->entered)
        probe->section->Unlock();
    return nullptr;
}

bool OtherThreadCanEnter(CriticalSection& section)
{
    TryLockProbe probe{&section};
    Thread thread;
    EXPECT_TRUE(thread.Run(&TryLockFromOtherThread, &probe));
    // entered is a plain bool, so it may be read only after the join.
    thread.WaitForExit();
    return probe.entered;
}
} // namespace

TEST(CriticalSectionConcurrencyTest, OwnerReentersAndEachLockNeedsOneUnlock)
{
    CriticalSection section;
    section.Lock();
    EXPECT_TRUE(section.TryLock());
    section.Lock();
    EXPECT_FALSE(OtherThreadCanEnter(section));
    section.Unlock();
    section.Unlock();
    // Three entries less two unlocks leave one, so the section is still held.
    EXPECT_FALSE(OtherThreadCanEnter(section));
    section.Unlock();
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(CriticalSectionConcurrencyTest, UnlockByAThreadThatDoesNotHoldItIsIgnored)
{
    CriticalSection section;
    section.Lock();
    Thread thread;
    thread.Run(
        [](void* s) -> void*
        {
            static_cast<CriticalSection*>(s)->Unlock();
            return nullptr;
        },
        &section);
    thread.WaitForExit();
    EXPECT_TRUE(section.IsOwnedByCurrentThread());
    // The other thread's Unlock must neither clear the owner nor open the section.
    EXPECT_FALSE(OtherThreadCanEnter(section));
    section.Unlock();
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
}

namespace
{
struct CounterWork
{
    explicit CounterWork(int spinCount) : section(spinCount) {}
    CriticalSection section;
    int64_t counter = 0; // plain: guarded by the section
    int iterations = 0;
};

void* IncrementUnderLock(void* data)
{
    CounterWork* work = static_cast<CounterWork*>(data);
    for (int i = 0; i < work->iterations; ++i)
    {
        CriticalSection::AutoLock lock(work->section);
        ++work->counter;
    }
    return nullptr;
}
} // namespace

// Without spinning every contended Lock sleeps, so a wake-up lost between a
// leaving holder and a thread going to sleep hangs the test.
TEST(CriticalSectionConcurrencyTest, ContendedIncrementsAreNotLost)
{
    constexpr int kThreads = 6;
    for (int spinCount : {CriticalSection::kDefaultSpinCount, 0})
    {
        CounterWork work(spinCount);
        work.iterations = 20000;
        ThreadGroup<kThreads>(&IncrementUnderLock, &work).Join();
        // Six threads times 20000 gives 120000; two overlapping increments would leave less.
        EXPECT_EQ(work.counter, int64_t(kThreads) * work.iterations) << "spin count " << spinCount;
    }
}

TEST(CriticalSectionConcurrencyTest, BlockUntilUnlockedWaitsForTheHolder)
{
    struct Shared
    {
        CriticalSection section;
        Semaphore held;
        Semaphore release;
        std::atomic<bool> holderDone{false};
    } shared;
    Thread holder;
    holder.Run(
        [](void* p) -> void*
        {
            Shared* s = static_cast<Shared*>(p);
            s->section.Lock();
            s->held.Signal();
            s->release.WaitForSignal();
            // Set before the Unlock, so a BlockUntilUnlocked that returned too early could find it
            // false.
            s->holderDone = true;
            s->section.Unlock();
            return nullptr;
        },
        &shared);
    // Without this wait, BlockUntilUnlocked could run before the holder has locked and find the
    // section free.
    shared.held.WaitForSignal();
    shared.release.Signal();
    shared.section.BlockUntilUnlocked();
    EXPECT_TRUE(shared.holderDone);
    holder.WaitForExit();
}
