#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Net/Transport/SNetManager.h"

namespace
{
std::atomic<int> s_EventsAnnounced{0};
std::atomic<int> s_SendableCalls{0};

void CountSendable(int, int)
{
    s_SendableCalls.fetch_add(1, std::memory_order_relaxed);
}

void CountEvent(int)
{
    s_EventsAnnounced.fetch_add(1, std::memory_order_relaxed);
}

SNetEventType ReceiveOne(SNetManager& manager, int* connection, std::vector<uint8_t>& buffer, uint8_t* error)
{
    int host = 0, channel = 0, size = 0;
    return manager.Receive(&host, connection, &channel, buffer.data(), static_cast<int>(buffer.size()), &size, error);
}

// The caller's threads queue and receive while the reactors run; each side
// sees every reliable message once, and hosts go away with traffic in flight.
TEST(SNetConcurrencyTest, SendersReceiversAndHostRemovalShareTheManagers)
{
    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 2;
    global.OnEventAvailable = &CountEvent;
    global.OnConnectionSendable = &CountSendable;
    SNetManager a(global);
    SNetManager b(global);
    SNetConnectionConfig config;
    config.AddChannel(3);
    config.AddChannel(0);
    const SNetHostTopology topology(config, 2);
    const int hostA = a.AddHost(topology, "127.0.0.1", 0);
    const int hostB = b.AddHost(topology, "127.0.0.1", 0);
    uint8_t error = 0;
    const int connection = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
    std::vector<uint8_t> buffer(2048);
    int peer = 0;
    for (int i = 0; i < 3000 && ReceiveOne(a, &peer, buffer, &error) != EventConnect; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kMessages = 100;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread receiver(
        [&]
        {
            std::vector<uint8_t> local(2048);
            uint8_t receiveError = 0;
            int from = 0;
            while (!stop.load())
            {
                const SNetEventType type = ReceiveOne(b, &from, local, &receiveError);
                if (type == EventData)
                    delivered.fetch_add(1);
                else if (type == EventNothing)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    std::thread sender(
        [&]
        {
            uint8_t sendError = 0;
            for (int i = 0; i < kMessages; ++i)
            {
                const uint8_t body[4] = {static_cast<uint8_t>(i), 1, 2, 3};
                while (!a.Send(hostA, connection, 0, body, 4, &sendError))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                a.Send(hostA, connection, 1, body, 4, &sendError);
            }
        });
    sender.join();
    a.NotifyConnectionSendable(hostA, connection, &error);
    for (int i = 0; i < 5000 && delivered.load() < kMessages; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(delivered.load(), kMessages); // every reliable one, and the unreliable ones that made it
    // Removed while the other side keeps sending to it.
    std::thread remover([&] { EXPECT_TRUE(b.RemoveHost(hostB)); });
    for (int i = 0; i < 20; ++i)
    {
        const uint8_t body[1] = {9};
        a.Send(hostA, connection, 1, body, 1, &error);
    }
    remover.join();
    stop.store(true);
    receiver.join();
    EXPECT_GT(s_EventsAnnounced.load(), 0);
    for (int i = 0; i < 3000 && s_SendableCalls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s_SendableCalls.load(), 1); // once, on the next ping
    EXPECT_GT(b.GetIncomingPacketCountForAllHosts(), 0u);
}
} // namespace
