#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Devices/NativeInputSystem.h"

namespace
{
std::atomic<int64_t> s_Delivered{0};
std::atomic<int64_t> s_Sum{0};

void Consume(int32_t count, const void* events)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t size = 0, control = 0;
        std::memcpy(&size, bytes + 4, 4);
        std::memcpy(&control, bytes + 24, 4);
        s_Sum += control;
        bytes += size;
    }
    s_Delivered += count;
}

// Reader threads queue while the main thread flushes; nothing is lost or torn.
TEST(NativeInputQueueConcurrencyTest, EventsFromManyThreadsArriveWholeAcrossFlushes)
{
    NativeInputSystemState state;
    NativeInputManagedMethods methods;
    methods.notifyEvents = &Consume;
    state.SetManagedMethods(methods);
    s_Delivered = 0;
    s_Sum = 0;
    constexpr int kThreads = 4;
    constexpr int kEvents = 2000;
    std::vector<std::thread> producers;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&state, &done]
            {
                for (int i = 0; i < kEvents; ++i)
                {
                    uint8_t record[40] = {};
                    const int32_t type = 2, size = 40, control = 1;
                    std::memcpy(record, &type, 4);
                    std::memcpy(record + 4, &size, 4);
                    std::memcpy(record + 24, &control, 4);
                    state.QueueInputEvent(record);
                    if (i % 100 == 0)
                        state.ReportInputDevice("device", "", nullptr);
                }
                ++done;
            });
    while (done.load() < kThreads)
        state.Flush();
    for (std::thread& producer : producers)
        producer.join();
    state.Flush();
    EXPECT_EQ(s_Delivered.load(), kThreads * kEvents);
    EXPECT_EQ(s_Sum.load(), kThreads * kEvents);
    EXPECT_EQ(state.ReportInputDevice("last", "", nullptr), kThreads * (kEvents / 100) + 1);
}
} // namespace
