/*
 * Checks that records queued by several threads reach the managed callback whole while the main
 * thread flushes. Consume walks each batch and adds to two totals, which the test compares with
 * what the producers sent. The totals are plain integers because the callback runs inside the
 * flush, on the flushing thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"

namespace
{
int64_t s_Delivered = 0;
int64_t s_Sum = 0;

void Consume(const FakeLookup::Call& call)
{
    if (call.arguments.size() != 2)
        return;
    const uint8_t* bytes = *static_cast<uint8_t* const*>(call.arguments[1]);
    for (int32_t i = 0; i < call.firstInt; ++i)
    {
        // The size at offset 4 leads to the next record. The control at offset 24 is 1 for each
        // event queued here, so the sum must equal the count; a torn record would upset it.
        int32_t size = 0, control = 0;
        std::memcpy(&size, bytes + 4, 4);
        std::memcpy(&control, bytes + 24, 4);
        s_Sum += control;
        bytes += size;
    }
    s_Delivered += call.firstInt;
}

// Reader threads queue while the main thread flushes; nothing is lost or torn.
TEST(NativeInputQueueConcurrencyTest, EventsFromManyThreadsArriveWholeAcrossFlushes)
{
    FakeLookup lookup;
    const std::string input = FakeLookup::Key("SorviEngine", "SorviEngineInternal.Input", "NativeInputSystem");
    lookup.classes[input] = 0x4000;
    lookup.methods[input + "::NotifyEvents"] = 0x4002;
    lookup.onInvoke = &Consume;
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    NativeInputReset();
    GetManagedCallbackCache(kManagedCacheExperimentalInput).Clear();
    s_Delivered = 0;
    s_Sum = 0;
    constexpr int kThreads = 4;
    constexpr int kEvents = 2000;
    std::vector<std::thread> producers;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&done]
            {
                for (int i = 0; i < kEvents; ++i)
                {
                    QueueControlValueEvent(kNativeControlValue, 1, 0.0, 1, 0, 0.0);
                    if (i % 100 == 0)
                        ReportInputDevice("device", "", nullptr);
                }
                ++done;
            });
    while (done.load() < kThreads)
    {
        NativeInputFlush();
        lookup.calls.clear();
    }
    for (std::thread& producer : producers)
        producer.join();
    // Collects what was queued after the loop's last flush; with the producers joined, nothing can
    // follow it.
    NativeInputFlush();
    EXPECT_EQ(s_Delivered, kThreads * kEvents);
    EXPECT_EQ(s_Sum, kThreads * kEvents);
    // Four threads report 2000 / 100 = 20 devices each, so 80 ids are taken and the next is 81.
    EXPECT_EQ(ReportInputDevice("last", "", nullptr), kThreads * (kEvents / 100) + 1);
    NativeInputReset();
    GetManagedCallbackCache(kManagedCacheExperimentalInput).Clear();
    SetScriptingLookup(previous);
}
} // namespace
