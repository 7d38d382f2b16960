// 100,000 unreliable 64-byte messages between two transport managers on
// loopback, against a plain loop that sends each message as its own datagram
// between two UDP sockets. Both sides send in batches and drain the receiver
// between them, and wait for the stragglers at the end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kMessages = 100000;
constexpr int kMessageSize = 64;
constexpr int kBatch = 256;
constexpr int kSendEvents = 4096;
constexpr int kReceiveBuffer = 8 * 1024 * 1024;
// Below this share the loopback lost too much for the times to compare.
constexpr int kLeastDelivered = kMessages * 9 / 10;
constexpr auto kQuiet = std::chrono::milliseconds(20);
// The receiving manager reads its socket on a worker of its own, which a busy
// machine may hold off: the sender keeps no more than this in flight, well
// within what the socket's buffer holds (the plain loop drains on its own
// thread after every batch, so it never has more than a batch in flight).
constexpr int kMostInFlight = 8 * kBatch;
constexpr auto kInFlightWait = std::chrono::milliseconds(200);

// Room in the manager's send pools for every message the sender queues.
SNetGlobalConfig PairConfig()
{
    SNetGlobalConfig config;
    config.ReactorMaximumSentMessages = kSendEvents;
    return config;
}

struct TransportPair
{
    TransportPair() : sender(PairConfig()), receiver(PairConfig())
    {
        SNetConnectionConfig config;
        config.AddChannel(0);
        config.InitialBandwidth = 1000000000;
        config.SendDelay = 0;
        config.MaxSentMessageQueueSize = kSendEvents;
        config.UdpSocketReceiveBufferMaxSize = kReceiveBuffer;
        SNetHostTopology topology(config, 1);
        topology.SentMessagePoolSize = kSendEvents;
        senderHost = sender.AddHost(topology, "127.0.0.1", 0);
        receiverHost = receiver.AddHost(topology, "127.0.0.1", 0);
        uint8_t error = 0;
        connection = sender.Connect(senderHost, "127.0.0.1", receiver.GetHostPort(receiverHost), 0, &error);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool senderUp = false, receiverUp = false;
        while ((!senderUp || !receiverUp) && std::chrono::steady_clock::now() < end)
        {
            int connectionId = 0, channel = 0, size = 0;
            uint8_t buffer[16];
            senderUp |= sender.ReceiveFromHost(senderHost, &connectionId, &channel, buffer, sizeof(buffer), &size,
                                               &error) == EventConnect;
            receiverUp |= receiver.ReceiveFromHost(receiverHost, &connectionId, &channel, buffer, sizeof(buffer), &size,
                                                   &error) == EventConnect;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        connected = senderUp && receiverUp;
    }

    // Takes every waiting message; the count of those.
    int Drain()
    {
        int got = 0;
        uint8_t buffer[kMessageSize * 2];
        for (;;)
        {
            int connectionId = 0, channel = 0, size = 0;
            uint8_t error = 0;
            const SNetEventType type =
                receiver.ReceiveFromHost(receiverHost, &connectionId, &channel, buffer, sizeof(buffer), &size, &error);
            if (type == EventNothing)
                return got;
            got += type == EventData && size == kMessageSize;
        }
    }

    SNetManager sender, receiver;
    int senderHost = -1, receiverHost = -1, connection = 0;
    bool connected = false;
};

// Waits for the last messages until none came for a while.
template <class DrainStep> int DrainUntilQuiet(int delivered, DrainStep drain)
{
    auto lastArrival = std::chrono::steady_clock::now();
    while (delivered < kMessages && std::chrono::steady_clock::now() - lastArrival < kQuiet)
    {
        const int got = drain();
        if (got > 0)
            lastArrival = std::chrono::steady_clock::now();
        else
            std::this_thread::yield();
        delivered += got;
    }
    return delivered;
}

void OurTransport(benchmark::State& state)
{
    TransportPair pair;
    if (!pair.connected)
    {
        Bench::Fail(state, "the managers did not connect");
        return;
    }
    uint8_t message[kMessageSize];
    std::memset(message, 0x5A, sizeof(message));
    int64_t delivered = 0;
    for (auto _ : state)
    {
        int got = 0;
        uint8_t error = 0;
        for (int sent = 0; sent < kMessages; ++sent)
        {
            if (!pair.sender.QueueMessageForSending(pair.senderHost, pair.connection, 0, message, kMessageSize, &error))
            {
                Bench::Fail(state, "a message was refused");
                return;
            }
            if ((sent + 1) % kBatch != 0)
                continue;
            pair.sender.SendQueuedMessages(pair.senderHost, pair.connection, &error);
            got += pair.Drain();
            // Queue no further than the send events allow.
            while (pair.sender.GetOutgoingMessageQueueSize(pair.senderHost, &error) > kSendEvents - kBatch)
            {
                got += pair.Drain();
                std::this_thread::yield();
            }
            auto lastArrival = std::chrono::steady_clock::now();
            while (sent + 1 - got > kMostInFlight && std::chrono::steady_clock::now() - lastArrival < kInFlightWait)
            {
                const int arrived = pair.Drain();
                if (arrived > 0)
                    lastArrival = std::chrono::steady_clock::now();
                else
                    std::this_thread::yield();
                got += arrived;
            }
        }
        pair.sender.SendQueuedMessages(pair.senderHost, pair.connection, &error);
        got = DrainUntilQuiet(got, [&] { return pair.Drain(); });
        if (got < kLeastDelivered)
        {
            Bench::Fail(state, "most messages were lost");
            return;
        }
        delivered += got;
    }
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(delivered) / state.iterations());
    state.SetItemsProcessed(state.iterations() * kMessages);
}

int BoundLoopbackSocket()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int size = kReceiveBuffer;
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    return descriptor;
}

void RawDatagrams(benchmark::State& state)
{
    const int from = BoundLoopbackSocket();
    const int to = BoundLoopbackSocket();
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(GetBoundPort(to)));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint8_t message[kMessageSize];
    std::memset(message, 0x5A, sizeof(message));
    auto drain = [to]
    {
        int got = 0;
        uint8_t buffer[kMessageSize * 2];
        while (recv(to, buffer, sizeof(buffer), 0) == kMessageSize)
            ++got;
        return got;
    };
    int64_t delivered = 0;
    for (auto _ : state)
    {
        int got = 0;
        for (int sent = 0; sent < kMessages; ++sent)
        {
            sendto(from, message, kMessageSize, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
            if ((sent + 1) % kBatch == 0)
                got += drain();
        }
        got = DrainUntilQuiet(got, drain);
        if (got < kLeastDelivered)
        {
            Bench::Fail(state, "most datagrams were lost");
            break;
        }
        delivered += got;
    }
    close(from);
    close(to);
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(delivered) / state.iterations());
    state.SetItemsProcessed(state.iterations() * kMessages);
}

const bool s_Registered = []
{
    const std::string body = "network transport: 100,000 unreliable 64-byte messages between two managers on loopback";
    Bench::Register(body, Bench::kOurs, OurTransport);
    Bench::Register(body, "one datagram per message between two sockets", RawDatagrams, "<= 2.0");
    Bench::MarkParallel(body);
    return true;
}();
} // namespace
