#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"
#include "Runtime/Net/Transport/SNetPlayerHooks.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"

namespace
{
// A test's own UDP socket on 127.0.0.1.
class TestSocket
{
public:
    TestSocket()
    {
        m_Descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    }
    ~TestSocket() { close(m_Descriptor); }
    int Port() const { return GetBoundPort(m_Descriptor); }
    // The datagrams that arrive within the time.
    std::vector<std::vector<uint8_t>> Collect(int milliseconds, sockaddr_in* from = nullptr)
    {
        std::vector<std::vector<uint8_t>> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            pollfd wait = {m_Descriptor, POLLIN, 0};
            if (poll(&wait, 1, 5) <= 0)
                continue;
            uint8_t buffer[2048];
            sockaddr_in source = {};
            socklen_t length = sizeof(source);
            const ssize_t n =
                recvfrom(m_Descriptor, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length);
            if (n >= 0)
                got.emplace_back(buffer, buffer + n);
            if (from != nullptr)
                *from = source;
        }
        return got;
    }
    void SendTo(int port, const std::vector<uint8_t>& data)
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_Descriptor, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    }

private:
    int m_Descriptor = -1;
};

struct Received
{
    SNetEventType type = EventNothing;
    int host = -1, connection = 0, channel = 0, size = 0;
    uint8_t error = 0;
    std::vector<uint8_t> data;
};

// Waits for the next event of any host other than EventNothing.
Received WaitEvent(SNetManager& manager, int milliseconds = 3000)
{
    Received r;
    std::vector<uint8_t> buffer(70000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (bool first = true; first || std::chrono::steady_clock::now() < end; first = false)
    {
        r.type = manager.Receive(&r.host, &r.connection, &r.channel, buffer.data(), static_cast<int>(buffer.size()),
                                 &r.size, &r.error);
        if (r.type != EventNothing)
        {
            if (r.type == EventData)
                r.data.assign(buffer.begin(), buffer.begin() + r.size);
            return r;
        }
        if (milliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
}

// The data events that arrive, waiting briefly for more once `expected` have.
int CountArrivals(SNetManager& manager, int expected)
{
    int arrived = 0;
    for (Received r = WaitEvent(manager); r.type == EventData; r = WaitEvent(manager, arrived >= expected ? 100 : 3000))
        ++arrived;
    return arrived;
}

SNetConnectionConfig ConfigWith(std::initializer_list<uint8_t> kinds)
{
    SNetConnectionConfig config;
    for (uint8_t kind : kinds)
        config.AddChannel(kind);
    return config;
}

// Two managers, each with one host on 127.0.0.1, connected.
struct ConnectedPair
{
    explicit ConnectedPair(const SNetConnectionConfig& config, const SNetGlobalConfig& global = SNetGlobalConfig(),
                           uint16_t sentEvents = SNetHostTopology(SNetConnectionConfig(), 1).SentMessagePoolSize)
        : a(global), b(SNetGlobalConfig())
    {
        SNetHostTopology topology(config, 4);
        topology.SentMessagePoolSize = sentEvents;
        hostA = a.AddHost(topology, "127.0.0.1", 0);
        hostB = b.AddHost(topology, "127.0.0.1", 0);
        uint8_t error = 0;
        connectionA = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
        const Received onA = WaitEvent(a);
        const Received onB = WaitEvent(b);
        connected = onA.type == EventConnect && onB.type == EventConnect && onA.connection == connectionA;
        connectionB = onB.connection;
    }
    SNetManager a, b;
    int hostA = -1, hostB = -1, connectionA = 0, connectionB = 0;
    bool connected = false;
};

TEST(SNetManagerTest, ConnectToASilentPeerSendsNineRequestsThenTimesOut)
{
    TestSocket peer;
    SNetManager manager{SNetGlobalConfig()};
    SNetConnectionConfig config = ConfigWith({0});
    config.ConnectTimeout = 50;
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    ASSERT_GE(host, 0);
    ConsoleText console;
    uint8_t error = 0;
    const int connection = manager.Connect(host, "127.0.0.1", peer.Port(), 0, &error);
    ASSERT_GT(connection, 0);
    // Requests are gathered until the connection gives up, however slow the machine is.
    std::vector<std::vector<uint8_t>> requests;
    Received closed;
    for (int i = 0; i < 10000 && closed.type == EventNothing; ++i)
    {
        for (std::vector<uint8_t>& datagram : peer.Collect(1))
            requests.push_back(std::move(datagram));
        closed = WaitEvent(manager, 0);
    }
    for (std::vector<uint8_t>& datagram : peer.Collect(20))
        requests.push_back(std::move(datagram));
    EXPECT_EQ(closed.type, EventDisconnect);
    EXPECT_EQ(closed.error, ErrTimeout);
    ASSERT_EQ(requests.size(), 9u);
    for (const std::vector<uint8_t>& request : requests)
    {
        ASSERT_EQ(request.size(), 19u);
        EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 3), (std::vector<uint8_t>{0, 0, 1}));
        EXPECT_EQ(std::vector<uint8_t>(request.begin() + 11, request.end()),
                  (std::vector<uint8_t>{1, 0, 2, 0, 0x30, 0xBF, 0x5E, 0x3E}));
    }
    EXPECT_NE(console.Text().find(
                  "Log: cannot connect after {10} attempt address {127.0.0.1:" + std::to_string(peer.Port()) + "}\n"),
              std::string::npos);

    config.MaxConnectionAttempt = 1;
    const int single = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    manager.Connect(single, "127.0.0.1", peer.Port(), 0, &error);
    EXPECT_EQ(WaitEvent(manager).error, ErrTimeout);
    EXPECT_TRUE(peer.Collect(20).empty());
}

TEST(SNetManagerTest, AddressesMustBeNumeric)
{
    SNetManager manager{SNetGlobalConfig()};
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0);
    uint8_t error = 0;
    EXPECT_EQ(manager.Connect(host, "localhost", 9, 0, &error), 0);
    EXPECT_EQ(error, ErrWrongOperation);
    EXPECT_EQ(manager.Connect(host, "", 9, 0, &error), 0);
    EXPECT_EQ(error, ErrWrongOperation);
    // The one slot is still free.
    EXPECT_GT(manager.Connect(host, "127.0.0.1", 9, 0, &error), 0);
    EXPECT_EQ(manager.Connect(host, "127.0.0.1", 9, 0, &error), 0);
    EXPECT_EQ(error, ErrNoResources);
    EXPECT_EQ(manager.Connect(99, "127.0.0.1", 9, 0, &error), 0);
    EXPECT_EQ(error, ErrHost);
    const uint8_t tooShort[4] = {2, 0, 0, 9};
    EXPECT_EQ(manager.ConnectEndPoint(host, tooShort, sizeof(tooShort), 0, &error), 0);
    EXPECT_EQ(error, ErrWrongOperation);
    EXPECT_EQ(manager.ConnectWithSimulator(host, "127.0.0.1", 9, 0, &error), 0);
    EXPECT_EQ(error, ErrWrongOperation);
}

TEST(SNetManagerTest, DifferentChannelListsRefuseTheConnection)
{
    SNetManager a{SNetGlobalConfig()};
    SNetManager b{SNetGlobalConfig()};
    const int hostA = a.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0);
    const int hostB = b.AddHost(SNetHostTopology(ConfigWith({0, 3}), 1), "127.0.0.1", 0);
    ConsoleText console;
    uint8_t error = 0;
    a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
    const Received refused = WaitEvent(a);
    EXPECT_EQ(refused.type, EventDisconnect);
    EXPECT_EQ(refused.error, ErrConfigMismatch);
    EXPECT_NE(console.Text().find("Log: Channel configuration mismatch\n"), std::string::npos);
    EXPECT_EQ(WaitEvent(b, 100).type, EventNothing);
}

TEST(SNetManagerTest, MessagesTravelAndDisconnectReachesBothEnds)
{
    SNetConnectionConfig config = ConfigWith({0, 3, 5, 6, 1});
    config.InitialBandwidth = 0;
    config.MinUpdateTimeout = 10;
    ConnectedPair pair(config);
    ASSERT_TRUE(pair.connected);
    uint8_t error = 0;
    EXPECT_EQ(pair.a.GetMaxAllowedBandwidth(pair.hostA, pair.connectionA, &error), 150000u);

    // Reliable and reliable sequenced, a few at a time.
    for (int i = 0; i < 20; ++i)
    {
        const uint8_t body[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3)};
        ASSERT_TRUE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 1 + (i & 1), body, 2, &error));
        if (i % 4 == 3)
        {
            ASSERT_TRUE(pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error));
        }
    }
    std::vector<int> plain, ordered;
    while (plain.size() + ordered.size() < 20)
    {
        const Received r = WaitEvent(pair.b);
        ASSERT_EQ(r.type, EventData);
        (r.channel == 1 ? plain : ordered).push_back(r.data[0]);
    }
    EXPECT_EQ(ordered, (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));

    // Ten states before one flush: only the last arrives.
    for (uint8_t i = 0; i < 10; ++i)
        ASSERT_TRUE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 3, &i, 1, &error));
    pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error);
    Received state = WaitEvent(pair.b);
    ASSERT_EQ(state.type, EventData);
    EXPECT_EQ(state.data, std::vector<uint8_t>{9});
    EXPECT_EQ(WaitEvent(pair.b, 100).type, EventNothing);

    // 2000 bytes on the fragmented channel come back whole; a small buffer keeps the message.
    std::vector<uint8_t> big(2000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(pair.a.Send(pair.hostA, pair.connectionA, 4, big.data(), 2000, &error));
    int host = 0, connection = 0, channel = 0, size = 0;
    uint8_t small[16];
    SNetEventType type = EventNothing;
    for (int i = 0; i < 3000 && type == EventNothing; ++i, usleep(1000))
        type = pair.b.Receive(&host, &connection, &channel, small, sizeof(small), &size, &error);
    ASSERT_EQ(type, EventData);
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_EQ(size, 2000);
    const Received whole = WaitEvent(pair.b);
    EXPECT_EQ(whole.data, big);

    int port = 0;
    uint64_t network = 1;
    uint16_t node = 1;
    EXPECT_EQ(pair.b.GetConnectionInfo(pair.hostB, pair.connectionB, &port, &network, &node, &error), "127.0.0.1");
    EXPECT_EQ(port, pair.a.GetHostPort(pair.hostA));
    EXPECT_EQ(network, 0u); // a direct connection has no relay identifiers
    EXPECT_EQ(node, 0u);
    EXPECT_GT(pair.b.GetIncomingPacketCount(pair.hostB, pair.connectionB, &error), 0);
    EXPECT_EQ(pair.b.GetIncomingPacketLossCount(pair.hostB, pair.connectionB, &error), 0);
    EXPECT_EQ(pair.a.GetOutgoingMessageQueueSize(pair.hostA, &error), 0);
    EXPECT_EQ(pair.a.GetIncomingPacketCount(pair.hostA, 3, &error), 0);
    EXPECT_EQ(error, ErrConnection);

    pair.a.Disconnect(pair.hostA, pair.connectionA, &error);
    const Received local = WaitEvent(pair.a);
    EXPECT_EQ(local.type, EventDisconnect);
    EXPECT_EQ(local.error, ErrNone);
    EXPECT_EQ(WaitEvent(pair.b).type, EventDisconnect);
}

// Both managers read the same clock, so a stamp of the peer's clock d ms ago
// comes back as about d once a round trip has set the clock offset (the
// handshake's pings usually have by the time both ends report the connection).
TEST(SNetManagerTest, RemoteDelayTranslatesThePeersClock)
{
    ConnectedPair pair(ConfigWith({0}));
    ASSERT_TRUE(pair.connected);
    uint8_t error = 0;
    const int32_t stamp = SNetManager::GetNetworkTimestamp() - 200;
    int delay = pair.a.GetRemoteDelayTimeMS(pair.hostA, pair.connectionA, stamp, &error);
    for (int i = 0; i < 3000 && error == ErrWrongOperation; ++i, usleep(1000))
        delay =
            pair.a.GetRemoteDelayTimeMS(pair.hostA, pair.connectionA, SNetManager::GetNetworkTimestamp() - 200, &error);
    ASSERT_EQ(error, ErrNone);
    const int slack = pair.a.GetCurrentRTT(pair.hostA, pair.connectionA, &error) + 20;
    EXPECT_NEAR(delay, 200, slack);
    EXPECT_EQ(
        pair.a.GetRemoteDelayTimeMS(pair.hostA, pair.connectionA, SNetManager::GetNetworkTimestamp() + 1000, &error),
        0);
    EXPECT_EQ(error, ErrNone);
    pair.a.GetRemoteDelayTimeMS(pair.hostA, 3, stamp, &error);
    EXPECT_EQ(error, ErrConnection);
    pair.a.GetRemoteDelayTimeMS(9, pair.connectionA, stamp, &error);
    EXPECT_EQ(error, ErrHost);

    // No relay server serves these hosts: nothing arrives, a bad host is refused.
    EXPECT_EQ(pair.a.ReceiveRelayEventFromHost(pair.hostA, &error), EventNothing);
    EXPECT_EQ(error, ErrNone);
    EXPECT_EQ(pair.a.ReceiveRelayEventFromHost(9, &error), EventNothing);
    EXPECT_EQ(error, ErrHost);
}

// A state arriving before the user took the one waiting replaces it: one
// event stands for the newest, and a too small buffer keeps that state.
TEST(SNetManagerTest, StatesArrivingBeforeReceiveLeaveOnlyTheNewest)
{
    ConnectedPair pair(ConfigWith({0, 6}));
    ASSERT_TRUE(pair.connected);
    uint8_t error = 0;
    const uint8_t older[3] = {1, 2, 3};
    ASSERT_TRUE(pair.a.Send(pair.hostA, pair.connectionA, 1, older, sizeof(older), &error));
    for (int i = 0; i < 3000 && pair.b.GetIncomingMessageQueueSize(pair.hostB, &error) == 0; ++i)
        usleep(1000);
    ASSERT_EQ(pair.b.GetIncomingMessageQueueSize(pair.hostB, &error), 1);
    const std::vector<uint8_t> newest = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(pair.a.Send(pair.hostA, pair.connectionA, 1, newest.data(), 10, &error));
    const int before = pair.b.GetIncomingPacketCount(pair.hostB, pair.connectionB, &error);
    for (int i = 0; i < 3000 && pair.b.GetIncomingPacketCount(pair.hostB, pair.connectionB, &error) == before; ++i)
        usleep(1000);
    usleep(50000);
    EXPECT_EQ(pair.b.GetIncomingMessageQueueSize(pair.hostB, &error), 1);
    int host = 0, connection = 0, channel = 0, size = 0;
    uint8_t small[4];
    EXPECT_EQ(pair.b.Receive(&host, &connection, &channel, small, sizeof(small), &size, &error), EventData);
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_EQ(size, 10);
    const Received state = WaitEvent(pair.b, 0);
    EXPECT_EQ(state.type, EventData);
    EXPECT_EQ(state.channel, 1);
    EXPECT_EQ(state.data, newest);
    EXPECT_EQ(WaitEvent(pair.b, 100).type, EventNothing);
}

TEST(SNetManagerTest, QueueingChecksSizesAndChannels)
{
    ConnectedPair pair(ConfigWith({0, 4}));
    ASSERT_TRUE(pair.connected);
    std::vector<uint8_t> body(65528, 1);
    uint8_t error = 0;
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 1, body.data(), 65528, &error));
    EXPECT_EQ(error, ErrMessageTooLong);
    // 65527 passes the size check and fails only for the fragment count (131 of 500 bytes).
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 1, body.data(), 65527, &error));
    EXPECT_EQ(error, ErrNoResources);
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 0, body.data(), 0, &error));
    EXPECT_EQ(error, ErrBadMessage);
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 0, body.data(), 1471, &error));
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_TRUE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 0, body.data(), 1470, &error));
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 2, body.data(), 1, &error));
    EXPECT_EQ(error, ErrChannel);
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, 0, 0, body.data(), 1, &error));
    EXPECT_EQ(error, ErrConnection);
}

// Queued messages hold buffers of the "SentMessagesBus" (four here) until
// they are sent: past them a message is refused, a fragmented one failing
// half-way leaves nothing queued, and a newer state gives its old buffer back.
TEST(SNetManagerTest, QueuedMessagesTakeTheSentMessagesBusBuffers)
{
    SNetGlobalConfig global;
    global.ReactorMaximumSentMessages = 4;
    ConnectedPair pair(ConfigWith({0, 1, 6}), global);
    ASSERT_TRUE(pair.connected);
    const std::vector<uint8_t> body(2500, 7);
    uint8_t error = 0;
    auto queue = [&](int channel, int size)
    { return pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, channel, body.data(), size, &error); };
    ConsoleText console;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(queue(2, 3)) << i; // one state record, its buffer replaced each time
    EXPECT_FALSE(queue(1, 2500));      // five pieces, four buffers left
    EXPECT_EQ(error, ErrMessageTooLong);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue(0, 1)) << i; // the pieces taken went back
    EXPECT_FALSE(queue(0, 1));
    EXPECT_EQ(error, ErrNoResources);
    const std::string text = console.Text();
    EXPECT_NE(text.find("no free memory for long message"), std::string::npos);
    EXPECT_NE(text.find("No memory to allocate message with len {1} "), std::string::npos);
    ASSERT_TRUE(pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error));
    EXPECT_EQ(CountArrivals(pair.b, 4), 4); // the newest state and three messages
    // Sent, the buffers are back.
    EXPECT_TRUE(queue(1, 2000));
}

// A host's "SentEventBus" holds an event for each message queued and not yet
// sent (three here): past them a message is refused, a fragmented one needs
// one a piece, a newer state replacing a waiting one needs none, and sent
// messages give theirs back.
TEST(SNetManagerTest, QueuedMessagesTakeTheHostsSendEvents)
{
    SNetConnectionConfig config = ConfigWith({0, 1, 6});
    config.FragmentSize = 100;
    ConnectedPair pair(config, SNetGlobalConfig(), 3);
    ASSERT_TRUE(pair.connected);
    const std::vector<uint8_t> body(200, 5);
    uint8_t error = 0;
    auto queue = [&](int channel, int size)
    { return pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, channel, body.data(), size, &error); };
    ConsoleText console;
    ASSERT_TRUE(queue(2, 4));   // the state's record
    ASSERT_TRUE(queue(1, 200)); // two pieces
    EXPECT_FALSE(queue(0, 1));
    EXPECT_EQ(error, ErrNoResources);
    EXPECT_TRUE(queue(2, 4)); // replaces the waiting state
    EXPECT_FALSE(queue(1, 50));
    EXPECT_EQ(error, ErrNoResources);
    const std::string text = console.Text();
    EXPECT_NE(text.find("no free events for message in the pool"), std::string::npos);
    EXPECT_NE(text.find("no free events for long message in the pool"), std::string::npos);
    ASSERT_TRUE(pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error));
    EXPECT_EQ(CountArrivals(pair.b, 2), 2); // the newest state and the joined message
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue(0, 1)) << i;
    EXPECT_FALSE(queue(0, 1));
}

// Messages handed to the worker count against the send queue's room at once;
// a state update whose channel already waits needs no room; what is sent
// gives its room back.
TEST(SNetManagerTest, PostedMessagesCountAgainstTheSendQueue)
{
    SNetConnectionConfig config = ConfigWith({0, 6});
    config.MaxSentMessageQueueSize = 4;
    ConnectedPair pair(config);
    ASSERT_TRUE(pair.connected);
    const uint8_t body[2] = {1, 2};
    uint8_t error = 0;
    auto queue = [&](int channel)
    { return pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, channel, body, 2, &error); };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue(0)) << i;
    EXPECT_TRUE(queue(1)); // the last room, for the channel's one record
    EXPECT_TRUE(queue(1)); // replaces the state waiting in its slot
    EXPECT_FALSE(queue(0));
    EXPECT_EQ(error, ErrNoResources);
    EXPECT_EQ(pair.a.GetOutgoingMessageQueueSize(pair.hostA, &error), 4);
    ASSERT_TRUE(pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error));
    EXPECT_EQ(CountArrivals(pair.b, 4), 4);
    EXPECT_EQ(pair.a.GetOutgoingMessageQueueSize(pair.hostA, &error), 0);
    EXPECT_TRUE(queue(0));
}

TEST(SNetManagerTest, ShortDatagramsAndMalformedPingsAreDropped)
{
    SNetManager manager{SNetGlobalConfig()};
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    TestSocket stranger;
    ConsoleText console;
    stranger.SendTo(manager.GetHostPort(host), {0, 0, 1, 0, 0});
    std::vector<uint8_t> ping(26, 0);
    ping[2] = kSNetPing;
    ping[10] = 1; // connection 1
    uint8_t error = 0;
    manager.Connect(host, "127.0.0.1", stranger.Port(), 0, &error); // connection 1 is now connecting
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stranger.SendTo(manager.GetHostPort(host), ping);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::string text = console.Text();
    EXPECT_NE(text.find("Warning: Received packet has size less than Packet header, possible hack attack\n"),
              std::string::npos);
    EXPECT_NE(text.find("Warning: malformed ping received\n"), std::string::npos);
}

TEST(SNetManagerTest, PauseStartsTheTransportAgainWithoutHosts)
{
    SNetGlobalConfig config;
    config.ThreadAwakeTimeout = 5;
    SNetInit(&config);
    ASSERT_TRUE(SNetIsStarted());
    ASSERT_GE(GetSNetManager()->AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0), 0);
    SNetOnApplicationPause();
    ASSERT_TRUE(SNetIsStarted());
    EXPECT_EQ(GetSNetManager()->GetConfig().ThreadAwakeTimeout, 5u);
    EXPECT_EQ(GetSNetManager()->GetHostPort(0), -1);
    SNetShutdown();
    EXPECT_FALSE(SNetIsStarted());
}

TEST(SNetManagerTest, SeventeenthHostAndOversizedPacketsAreRefused)
{
    SNetManager manager{SNetGlobalConfig()};
    SNetConnectionConfig big = ConfigWith({0});
    big.PacketSize = 2001;
    EXPECT_EQ(manager.AddHost(SNetHostTopology(big, 1), "127.0.0.1", 0), -1);
    for (int i = 0; i < kSNetHostTableSize; ++i)
        ASSERT_EQ(manager.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0), i);
    EXPECT_EQ(manager.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0), -1);
    EXPECT_TRUE(manager.RemoveHost(3));
    EXPECT_FALSE(manager.RemoveHost(3));
    // The slot is free once the reactor and the worker have let go.
    for (int i = 0; i < 3000 && manager.GetHostSlotState(3) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0), 3);
}

TEST(SNetRandomTest, InjectedSeedsGiveTheXorshiftSequenceAndOddSessions)
{
    const uint32_t seed[4] = {123456789, 362436069, 521288629, 88675123};
    SNetRandom random(seed);
    EXPECT_EQ(random.Next(), 3701687786u); // Marsaglia's published first value
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(random.NextSession() & 1, 1);
}
} // namespace

namespace
{
TEST(SNetPlayerHooksTest, ThePhaseAndPauseActOnlyOnTheProcessWideInstance)
{
    const PlayerLoopFunction saved = GetPlayerLoopPhase(PlayerLoopPhase::kNetworkTransportUpdate);
    InstallSNetPlayerHooks();
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kNetworkTransportUpdate), &SNetTransportUpdatePhase);

    // A private instance is left alone by a pause.
    SNetManager own{SNetGlobalConfig()};
    const int host = own.AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0);
    SNetPlayerPaused(true);
    EXPECT_GT(own.GetHostPort(host), 0);
    EXPECT_FALSE(SNetIsStarted());

    SNetInit();
    ASSERT_GE(GetSNetManager()->AddHost(SNetHostTopology(ConfigWith({0}), 1), "127.0.0.1", 0), 0);
    SNetTransportUpdatePhase(); // no networking assembly: nothing is called
    EXPECT_EQ(GetSNetStaticUpdateCallCount(), 0);
    SNetPlayerPaused(false);
    EXPECT_GT(GetSNetManager()->GetHostPort(0), 0);
    SNetPlayerPaused(true);
    EXPECT_TRUE(SNetIsStarted());
    EXPECT_EQ(GetSNetManager()->GetHostPort(0), -1);
    SNetShutdown();

    GetPlayerPauseCallbacks().Unregister(&SNetPlayerPaused);
    SetPlayerLoopPhase(PlayerLoopPhase::kNetworkTransportUpdate, saved);
}
} // namespace

namespace
{
TEST(SNetManagerTest, ScriptSocketAddressBytesConnectOverIPv6)
{
    SNetManager a{SNetGlobalConfig()};
    SNetManager b{SNetGlobalConfig()};
    const SNetConnectionConfig config = ConfigWith({0});
    const int hostA = a.AddHost(SNetHostTopology(config, 1), "::1", 0);
    const int hostB = b.AddHost(SNetHostTopology(config, 1), "::1", 0);
    if (hostA < 0 || hostB < 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    // Family 23 as scripts write it, then the IPv6 socket address fields.
    sockaddr_in6 target = {};
    target.sin6_port = htons(static_cast<uint16_t>(b.GetHostPort(hostB)));
    target.sin6_addr = in6addr_loopback;
    uint8_t bytes[sizeof(target)];
    memcpy(bytes, &target, sizeof(target));
    bytes[0] = kSocketFamilyIPv6;
    bytes[1] = 0;
    uint8_t error = 0;
    ASSERT_GT(a.ConnectEndPoint(hostA, bytes, sizeof(bytes), 0, &error), 0);
    EXPECT_EQ(WaitEvent(a).type, EventConnect);
    EXPECT_EQ(WaitEvent(b).type, EventConnect);
}
} // namespace

namespace
{
// Two managers with `count` connections between a host of each, asked for
// all at once (the events taken as they come).
struct ManyConnections
{
    ManyConnections(int count, const SNetGlobalConfig& acceptorGlobal, const SNetConnectionConfig& acceptorConfig)
        : a(SNetGlobalConfig()), b(acceptorGlobal), count(count)
    {
        const uint16_t slots = static_cast<uint16_t>(count);
        hostA = a.AddHost(SNetHostTopology(ConfigWith({0}), slots), "127.0.0.1", 0);
        hostB = b.AddHost(SNetHostTopology(acceptorConfig, slots), "127.0.0.1", 0);
        uint8_t error = 0;
        for (int i = 0; i < count; ++i)
        {
            if (a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error) <= 0)
                return;
            if (i % 50 == 49)
                Drain();
        }
        for (int tries = 0; tries < 30000 && (connectedA < count || connectedB < count) && lost == 0; ++tries)
            Drain();
    }
    bool AllConnected() const { return connectedA == count && connectedB == count && lost == 0; }
    // Takes the events of both managers, sleeping a millisecond when there were none.
    void Drain()
    {
        bool any = false;
        for (SNetManager* manager : {&a, &b})
            for (Received r = WaitEvent(*manager, 0); r.type != EventNothing; r = WaitEvent(*manager, 0))
            {
                any = true;
                if (r.type == EventConnect)
                    ++(manager == &a ? connectedA : connectedB);
                else if (r.type == EventDisconnect)
                    ++lost;
            }
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SNetManager a, b;
    int count;
    int hostA = -1, hostB = -1;
    int connectedA = 0, connectedB = 0, lost = 0;
};

// A thousand connections made together, left idle. The accepting host reads
// its socket once a tick (reactor model 1) into a buffer that holds some
// hundreds of pings: were the pings of connections made together to leave in
// one burst, every round the same tail of the burst would be dropped and
// those connections would time out. Under the thread checker, which slows
// every worker step many times while the time-outs stay in real time, a
// fifth of them still meets the pacing and every shared path.
TEST(SNetManagerTest, AThousandIdleConnectionsHoldThroughManyPingRounds)
{
    SNetGlobalConfig acceptorGlobal;
    acceptorGlobal.ReactorModel = 1;
    SNetConnectionConfig acceptorConfig = ConfigWith({0});
    acceptorConfig.UdpSocketReceiveBufferMaxSize = 65536;
#if defined(__SANITIZE_THREAD__)
    constexpr int kConnections = 200;
#else
    constexpr int kConnections = 1000;
#endif
    ManyConnections pair(kConnections, acceptorGlobal, acceptorConfig);
    ASSERT_TRUE(pair.AllConnected()) << pair.connectedA << " and " << pair.connectedB << " connected, " << pair.lost
                                     << " lost";

    // Held until each connection of the accepting host has counted 12 more
    // packets (pings every PingTimeout: three DisconnectTimeouts of silence
    // would have closed it meanwhile).
    constexpr int kRounds = 12;
    uint8_t error = 0;
    std::vector<int> start(kConnections + 1), counted(kConnections + 1);
    for (int id = 1; id <= kConnections; ++id)
        start[id] = pair.b.GetIncomingPacketCount(pair.hostB, id, &error);
    int behind = kConnections;
    for (int tries = 0; tries < 120000 && behind > 0 && pair.lost == 0; ++tries)
    {
        pair.Drain();
        if (tries % 100 != 0)
            continue;
        behind = 0;
        for (int id = 1; id <= kConnections; ++id)
            behind += pair.b.GetIncomingPacketCount(pair.hostB, id, &error) - start[id] < kRounds;
    }
    EXPECT_EQ(pair.lost, 0);
    EXPECT_EQ(behind, 0);
}

// Connections whose peer went silent all time out; their lines are one a
// second, with the count of the others.
TEST(SNetManagerTest, TimeOutLinesOfManyConnectionsAreRateLimited)
{
    constexpr int kConnections = 40;
    ManyConnections pair(kConnections, SNetGlobalConfig(), ConfigWith({0}));
    ASSERT_TRUE(pair.AllConnected());
    ConsoleText console;
    // A removed host says nothing to its peers.
    ASSERT_TRUE(pair.b.RemoveHost(pair.hostB));
    int timedOut = 0;
    for (int tries = 0; tries < 60000 && timedOut < kConnections; ++tries)
    {
        const Received r = WaitEvent(pair.a, 0);
        if (r.type == EventDisconnect && r.error == ErrTimeout)
            ++timedOut;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(timedOut, kConnections);
    const std::string text = console.Text();
    size_t lines = 0;
    for (size_t at = text.find("has been disconnected by timeout"); at != std::string::npos;
         at = text.find("has been disconnected by timeout", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 3u) << text;
}
} // namespace
