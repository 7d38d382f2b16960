/*
 * Checks that the global preload-thread callbacks run on the preload thread, and before an
 * operation's threaded part. A callback writes the kind of thread it ran on into the same journal
 * as the operation, so the order of entries is the evidence.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Preload/Tests/PreloadTestSupport.h"

namespace
{
using Journal = ScriptedOperation::Journal;

std::thread::id s_MainThread;

void RecordTick(const void* userData)
{
    Journal& journal = *static_cast<Journal*>(const_cast<void*>(userData));
    journal.Add(std::this_thread::get_id() == s_MainThread ? "tick:main" : "tick:preload");
}

TEST(PreloadThreadCallbacksConcurrencyTest, ThePreloadThreadRunsTheGlobalListBeforeEachOperation)
{
    // The list is changed only while no preload thread runs.
    DestroyPreloadQueue();
    s_MainThread = std::this_thread::get_id();
    Journal journal;
    GetGlobalCallbacks().preloadThread.Register(nullptr, &RecordTick, &journal);
    {
        ManualPreloadClock clock;
        ScriptedOperation* operation = NewRefCounted<ScriptedOperation>(kMemTest, journal, "a");
        // Unarmed, the operation cannot report finished in the single step below, so its threaded
        // part can be awaited apart from its completion.
        operation->armed = false;
        GetPreloadQueue().AddToQueue(operation);
        GetPreloadQueue().UpdatePreloadingSingleStep(0, 0);
        WaitForThreadedPart(*operation);
        operation->armed = true;
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
        // The queue ends before the callback is unregistered and while the manual clock still
        // exists.
        DestroyPreloadQueue();
        operation->Release();
    }
    GetGlobalCallbacks().preloadThread.Unregister(&RecordTick, &journal);

    const std::vector<std::string> entries = journal.Entries();
    // Stops the test here if entries are lacking, since the next lines index the first two.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "tick:preload");
    EXPECT_EQ(entries[1], "perform:a");
    for (const std::string& entry : entries)
        EXPECT_NE(entry, "tick:main");
}
} // namespace
