#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Net/Transport/SNetEventBus.h"

namespace
{
using SNet::Event;
using SNet::ReceivedEventBus;

Event DataEvent(int producer, int sequence)
{
    Event event{EventData, producer, 0, 0, 0, {}};
    event.data = {static_cast<uint8_t>(producer), static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                  static_cast<uint8_t>(sequence >> 16)};
    return event;
}

int SequenceOf(const Event& event)
{
    return event.data[1] | event.data[2] << 8 | event.data[3] << 16;
}

// A caller looks at the front without taking it (a too small buffer); of two
// callers looking at once only one takes it, and the other's look stays
// readable until it goes.
TEST(SNetEventBusTest, TheFrontStaysUntilOneCallerTakesIt)
{
    ReceivedEventBus bus(2);
    {
        ReceivedEventBus::Reader reader(bus);
        EXPECT_EQ(reader.Front(), nullptr);
        EXPECT_FALSE(reader.Take());
    }
    for (int i = 0; i < 5; ++i) // past the records prepared
        bus.Push(DataEvent(1, i));
    EXPECT_EQ(bus.Size(), 5);
    {
        ReceivedEventBus::Reader first(bus);
        ReceivedEventBus::Reader second(bus);
        ASSERT_NE(first.Front(), nullptr);
        EXPECT_EQ(SequenceOf(*first.Front()), 0); // looking again changes nothing
        const Event* seen = second.Front();
        ASSERT_NE(seen, nullptr);
        EXPECT_TRUE(first.Take());
        EXPECT_FALSE(second.Take());
        EXPECT_EQ(SequenceOf(*seen), 0);
        ASSERT_NE(second.Front(), nullptr);
        EXPECT_EQ(SequenceOf(*second.Front()), 1);
        EXPECT_TRUE(second.Take());
    }
    EXPECT_EQ(bus.Size(), 3);
    ReceivedEventBus::Reader reader(bus);
    for (int expected = 2; expected < 5; ++expected)
    {
        ASSERT_NE(reader.Front(), nullptr);
        EXPECT_EQ(SequenceOf(*reader.Front()), expected);
        EXPECT_TRUE(reader.Take());
    }
    EXPECT_EQ(reader.Front(), nullptr);
    EXPECT_EQ(bus.Size(), 0);
}

// Four producers and four callers at once: every event is taken exactly once,
// and each caller sees the events of one producer in the order pushed.
TEST(SNetEventBusConcurrencyTest, EveryEventIsTakenOnceInItsProducersOrder)
{
    constexpr int kProducers = 4, kConsumers = 4, kEach = 20000;
    ReceivedEventBus bus(64);
    std::vector<std::atomic<int>> taken(kProducers * kEach);
    std::atomic<int> total{0};
    std::atomic<bool> ordered{true};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&bus, p]
            {
                for (int i = 0; i < kEach; ++i)
                    bus.Push(DataEvent(p, i));
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&, c]
            {
                std::vector<int> last(kProducers, -1);
                while (total.load() < kProducers * kEach)
                {
                    ReceivedEventBus::Reader reader(bus);
                    const Event* event = reader.Front();
                    if (event == nullptr)
                        continue;
                    // A look that is not taken (odd callers look twice).
                    if ((c & 1) != 0 && reader.Front() != event)
                        continue;
                    const int producer = event->connection;
                    const int sequence = SequenceOf(*event);
                    if (!reader.Take())
                        continue;
                    if (sequence <= last[static_cast<size_t>(producer)])
                        ordered.store(false);
                    last[static_cast<size_t>(producer)] = sequence;
                    taken[static_cast<size_t>(producer * kEach + sequence)].fetch_add(1);
                    total.fetch_add(1);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(ordered.load());
    int once = 0;
    for (const std::atomic<int>& count : taken)
        once += count.load() == 1 ? 1 : 0;
    EXPECT_EQ(once, kProducers * kEach);
    EXPECT_EQ(bus.Size(), 0);
}
} // namespace
