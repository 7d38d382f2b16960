/*
 * Covers counting, timed waits and the self-resetting event, first on one thread and then across
 * threads. The threaded tests compare the number of completed waits with the number of signals,
 * then check that the count is back to zero, so both a lost and a doubled wake-up are caught.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Tests/ThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

TEST(SemaphoreTest, CountsSignalsAndRefusesToPassTheMaximum)
{
    Semaphore semaphore;
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_TRUE(semaphore.Signal(3));
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_EQ(semaphore.GetCount(), 1);

    // The count is 1 here, so adding the maximum would exceed it by one. A refused signal adds
    // nothing, not even the part that would fit.
    EXPECT_FALSE(semaphore.Signal(Semaphore::kMaxCount)); // would pass the maximum
    EXPECT_FALSE(semaphore.Signal(0));
    EXPECT_FALSE(semaphore.Signal(-2));
    EXPECT_EQ(semaphore.GetCount(), 1);
    // Lands exactly on the maximum, which is still allowed.
    EXPECT_TRUE(semaphore.Signal(Semaphore::kMaxCount - 1));
    EXPECT_EQ(semaphore.GetCount(), Semaphore::kMaxCount);
}

TEST(SemaphoreTest, TimedWaitTakesOnlyWhatIsThere)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.WaitForSignal(1u));
    EXPECT_TRUE(semaphore.Signal(2));
    // A zero timeout still takes a signal that is already there.
    EXPECT_TRUE(semaphore.WaitForSignal(0u));
    EXPECT_TRUE(semaphore.WaitForSignal(1u));
    EXPECT_FALSE(semaphore.WaitForSignal(0u));
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(SemaphoreTest, EventResetsItselfAfterOneWait)
{
    Event event;
    event.Signal();
    event.Signal(); // an event does not count
    event.WaitForSignal();
    EXPECT_FALSE(event.IsSignaled());
}

namespace
{
struct Handoff
{
    Semaphore items;
    std::atomic<int> consumed{0};
    int perConsumer = 0;
};

void* Consume(void* data)
{
    Handoff* h = static_cast<Handoff*>(data);
    for (int i = 0; i < h->perConsumer; ++i)
    {
        h->items.WaitForSignal();
        h->consumed.fetch_add(1);
    }
    return nullptr;
}
} // namespace

TEST(SemaphoreConcurrencyTest, EverySignalReleasesExactlyOneWait)
{
    constexpr int kConsumers = 4;
    Handoff handoff;
    handoff.perConsumer = 5000;
    ThreadGroup<kConsumers> consumers(&Consume, &handoff);
    // Mixed single and batched releases while consumers sleep and wake.
    int released = 0;
    while (released < kConsumers * handoff.perConsumer)
    {
        int n = (released % 7 == 0) ? 3 : 1;
        // Caps the last batch. Releases go 0, 3, 4, 5, 6, 7, 10 and so on; at 19999, a multiple of
        // 7, the batch of 3 is cut to 1 to end on 20000. Otherwise signals would be left over.
        n = std::min(n, kConsumers * handoff.perConsumer - released);
        ASSERT_TRUE(handoff.items.Signal(n));
        released += n;
    }
    consumers.Join();
    EXPECT_EQ(handoff.consumed.load(), kConsumers * handoff.perConsumer);
    EXPECT_EQ(handoff.items.GetCount(), 0);
}

TEST(SemaphoreConcurrencyTest, TimedWaitsReleaseExactlyOncePerSignal)
{
    constexpr int kItems = 20000;
    struct Shared
    {
        Semaphore items;
        std::atomic<int> taken{0};
    } shared;
    Thread taker;
    taker.Run(
        [](void* p) -> void*
        {
            Shared* s = static_cast<Shared*>(p);
            // Only a successful wait counts; a timeout just tries again. A timeout that swallowed
            // a signal would leave taken short of the total.
            while (s->taken.load() < kItems)
                if (s->items.WaitForSignal(1u))
                    s->taken.fetch_add(1);
            return nullptr;
        },
        &shared);
    for (int i = 0; i < kItems; ++i)
        ASSERT_TRUE(shared.items.Signal());
    // The body never looks at the quit request, so it still ends only after taking every item.
    taker.WaitForExit(true);
    EXPECT_EQ(shared.taken.load(), kItems);
    EXPECT_EQ(shared.items.GetCount(), 0);
}

TEST(SemaphoreConcurrencyTest, EventWakesASleepingWaiter)
{
    struct Shared
    {
        Event event;
        Semaphore started;
        int payload = 0;
    } shared;
    Thread waiter;
    waiter.Run(
        [](void* p) -> void*
        {
            Shared* s = static_cast<Shared*>(p);
            s->started.Signal();
            s->event.WaitForSignal();
            s->payload += 1; // ordered after the signaller's write
            return nullptr;
        },
        &shared);
    // The waiter is running by now but may not have reached its wait. Either way works, because
    // the event stays signaled until a wait takes it.
    shared.started.WaitForSignal();
    shared.payload = 41;
    shared.event.Signal();
    waiter.WaitForExit();
    EXPECT_EQ(shared.payload, 42);
}
