#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The match is on a whole message, not a part of it, and any message captured since the last Clear
// can satisfy it.
bool Logged(const LogEntryCapture& log, const std::string& text)
{
    const std::vector<std::string> messages = log.Messages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

sockaddr_in Loopback(const char* text)
{
    // The port stays zero, so binding to this address lets the system pick a free port. A caller
    // that needs a fixed port sets sin_port itself.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

// The position in the list becomes the channel id: {3, 4} gives channel 0 of kind 3 and channel 1
// of kind 4.
SNetConnectionConfig ConfigWith(std::initializer_list<uint8_t> kinds)
{
    SNetConnectionConfig config;
    for (uint8_t kind : kinds)
        config.AddChannel(kind);
    return config;
}

// Calls poll until it returns something other than the default value of its result type, so false,
// zero or the first enum value reads as "not yet". On timeout the last result is returned, which
// lets callers assert on it directly. It cannot be used to wait for a value that equals the
// default.
template <typename Poll> auto WaitFor(Poll poll, int milliseconds = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto result = poll();
    while (result == decltype(result)() && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = poll();
    }
    return result;
}

// The defaults describe "nothing received". The payload is a copy, so it outlives the receive
// buffer it came from.
struct Event
{
    SNetEventType type = EventNothing;
    int connection = 0, channel = 0, size = 0;
    uint8_t error = 0;
    Bytes data;
};

// Polls the host until an event other than EventNothing arrives or the time runs out, and consumes
// that event. Since the loop tests the clock after receiving, a limit of 0 still makes one receive
// call, which is enough for datagrams that were injected directly.
Event WaitHostEvent(SNetManager& manager, int host, int milliseconds = 3000)
{
    Event e;
    Bytes buffer(70000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        e.type = manager.ReceiveFromHost(host, &e.connection, &e.channel, buffer.data(),
                                         static_cast<int>(buffer.size()), &e.size, &e.error);
        if (e.type != EventNothing)
        {
            // The payload is copied for data events alone. For other types data stays empty, and
            // an announcement has to be read with GetBroadcastConnectionMessage.
            if (e.type == EventData)
                e.data.assign(buffer.begin(), buffer.begin() + e.size);
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return e;
}

TEST(SNetDiscoveryTest, StartRefusesBadParametersAndTooLongData)
{
    SNetManager manager{SNetGlobalConfig()};
    manager.SetBroadcastAddresses({Loopback("127.255.255.255")});
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    LogEntryCapture log;
    uint8_t error = 0;
    const std::string check = "check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, "
                              "version, subversion < 0xFFFFFFFF";
    // Both ends of the port range are exclusive, so 0 and 65535 are each refused. The log is
    // cleared per port so that the line from the first pass cannot satisfy the second.
    for (int port : {0, 65535})
    {
        log.Clear();
        EXPECT_FALSE(manager.StartBroadcastDiscovery(host, port, 1, 1, 1, nullptr, 0, 100, &error));
        EXPECT_EQ(error, ErrWrongOperation);
        EXPECT_TRUE(Logged(log, check)) << port;
    }
    // As a 32-bit pattern -1 is 0xFFFFFFFF, the first value that the check message rules out.
    EXPECT_FALSE(manager.StartBroadcastDiscovery(host, 9, 1, -1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, ErrWrongOperation);
    // A single host was added, so id 7 names none and the error changes from ErrWrongOperation to
    // ErrHost.
    EXPECT_FALSE(manager.StartBroadcastDiscovery(7, 9, 1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, ErrHost);

    // One byte more than an announcement may carry. With a maximum packet of 1500 the buffer holds
    // 1452 bytes and is refused, while the start below passes one byte less, 1451, and succeeds.
    const Bytes data(manager.GetMaxPacketSize() - 49 + 1, 0x5A);
    log.Clear();
    EXPECT_FALSE(
        manager.StartBroadcastDiscovery(host, 9, 1, 1, 1, data.data(), static_cast<int>(data.size()), 100000, &error));
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_TRUE(Logged(log, "Broadcast message is too long to be sent"));
    EXPECT_TRUE(manager.StartBroadcastDiscovery(host, 9, 1, 1, 1, data.data(), static_cast<int>(data.size()) - 1,
                                                100000, &error));
    EXPECT_TRUE(manager.IsBroadcastDiscoveryRunning());
    // The parameters are valid here; the refusal comes from the broadcast that is already running.
    EXPECT_FALSE(manager.StartBroadcastDiscovery(host, 9, 1, 1, 1, nullptr, 0, 100000, &error));
    EXPECT_EQ(error, ErrWrongOperation);
    manager.StopBroadcastDiscovery();
    // Stopping does not have to take effect before the call returns, so the running state is
    // polled.
    EXPECT_TRUE(WaitFor([&] { return !manager.IsBroadcastDiscoveryRunning(); }));

    // A manager with an empty broadcast address list refuses to start even with good parameters,
    // and stopping it afterwards logs that there is no socket.
    SNetManager empty{SNetGlobalConfig()};
    empty.SetBroadcastAddresses({});
    const int other = empty.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    log.Clear();
    EXPECT_FALSE(empty.StartBroadcastDiscovery(other, 9, 1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_TRUE(Logged(log, "By some reason host doesn't have broadcast addreses"));
    empty.StopBroadcastDiscovery();
    EXPECT_TRUE(Logged(log, "Broadcasting socket doesn't exist"));
}

// A and B share the credentials 11, 2, 3 and announce to each other's port, so each sees the
// other. C differs in the last number alone, and that is enough for it to refuse A's announcement.
TEST(SNetDiscoveryTest, HostsWithEqualCredentialsSeeEachOther)
{
    SNetManager a{SNetGlobalConfig()}, b{SNetGlobalConfig()}, c{SNetGlobalConfig()};
    const SNetHostTopology topology(ConfigWith({0}), 2);
    // Bound to every address so that the loopback broadcast reaches them.
    const int hostA = a.AddHost(topology, "0.0.0.0", 0);
    const int hostB = b.AddHost(topology, "0.0.0.0", 0);
    const int hostC = c.AddHost(topology, "0.0.0.0", 0);
    const int portA = a.GetHostPort(hostA), portB = b.GetHostPort(hostB), portC = c.GetHostPort(hostC);
    // The address lists are replaced before any broadcast starts, which keeps the announcements on
    // the loopback network.
    for (SNetManager* m : {&a, &b, &c})
        m->SetBroadcastAddresses({Loopback("127.255.255.255")});
    uint8_t error = 0;
    a.SetBroadcastCredentials(hostA, 11, 2, 3, &error);
    b.SetBroadcastCredentials(hostB, 11, 2, 3, &error);
    c.SetBroadcastCredentials(hostC, 11, 2, 4, &error);
    const Bytes fromA = {'f', 'r', 'o', 'm', 'A'}, fromB = {'B'};
    ASSERT_TRUE(a.StartBroadcastDiscovery(hostA, portB, 11, 2, 3, fromA.data(), 5, 20, &error));
    ASSERT_TRUE(b.StartBroadcastDiscovery(hostB, portA, 11, 2, 3, fromB.data(), 1, 20, &error));

    // This receive makes A's announcement the current one on B. The queries below depend on it, so
    // no further receive on B may come between them.
    const Event onB = WaitHostEvent(b, hostB);
    ASSERT_EQ(onB.type, EventBroadcast);
    int port = 0;
    EXPECT_EQ(std::string(b.GetBroadcastConnectionInfo(hostB, &port, &error).CStr()), "127.0.0.1");
    EXPECT_EQ(port, portA);
    // Two bytes are too few for the five of "fromA". The call fails but still reports the full
    // size, and the announcement stays readable, so a caller can grow its buffer and ask again.
    Bytes got(2);
    int size = 0;
    b.GetBroadcastConnectionMessage(hostB, got.data(), 2, &size, &error);
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_EQ(size, 5);
    got.resize(5);
    b.GetBroadcastConnectionMessage(hostB, got.data(), 5, &size, &error);
    EXPECT_EQ(error, ErrNone);
    EXPECT_EQ(got, fromA);
    const Event onA = WaitHostEvent(a, hostA);
    ASSERT_EQ(onA.type, EventBroadcast);
    a.GetBroadcastConnectionInfo(hostA, &port, &error);
    EXPECT_EQ(port, portB);

    // The announcement is the current one only until the next receive call.
    a.ReceiveFromHost(hostA, &size, &size, got.data(), 5, &size, &error);
    LogEntryCapture log;
    a.GetBroadcastConnectionInfo(hostA, &port, &error);
    EXPECT_EQ(error, ErrWrongOperation);
    EXPECT_TRUE(Logged(log, "No diecovery message received"));

    // Another subversion: refused with the credentials line.
    a.StopBroadcastDiscovery();
    // A start is refused while the previous broadcast is still running, so the stop must have
    // completed before A can announce to C.
    WaitFor([&] { return !a.IsBroadcastDiscoveryRunning(); });
    bool refused = false;
    {
        // The capture is in place before the broadcast starts, so the first refusal cannot slip
        // past it.
        ConsoleText console;
        ASSERT_TRUE(a.StartBroadcastDiscovery(hostA, portC, 11, 2, 3, nullptr, 0, 20, &error));
        refused = WaitFor(
            [&]
            { return console.Text().find("incoming broadcast packet has wrong credentials\n") != std::string::npos; });
    }
    EXPECT_TRUE(refused);
    // The refused announcement must leave no event behind for C's user.
    EXPECT_EQ(WaitHostEvent(c, hostC, 50).type, EventNothing);
}

// Three datagrams are injected and exactly one may become an event: 48 bytes is too short, 49
// zeroed bytes match, and the last has one credential byte changed. ReceiveDatagram is called
// directly, so no sockets or waiting are involved.
TEST(SNetDiscoveryTest, ShortAndForeignAnnouncementsAreDropped)
{
    SNetManager manager{SNetGlobalConfig()};
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    const sockaddr_in from = Loopback("127.0.0.1");
    Bytes datagram(48, 0);
    // Byte 2 carries the packet type, the same place where the relay packets further down hold 5
    // or 6.
    datagram[2] = 9;
    ConsoleText console;
    manager.ReceiveDatagram(host, datagram.data(), datagram.size(), &from, sizeof(from));
    datagram.push_back(0); // 49 bytes, all-zero credentials match a host that set none
    manager.ReceiveDatagram(host, datagram.data(), datagram.size(), &from, sizeof(from));
    datagram[8] = 1;
    manager.ReceiveDatagram(host, datagram.data(), datagram.size(), &from, sizeof(from));
    EXPECT_EQ(WaitHostEvent(manager, host, 0).type, EventBroadcast);
    // A second event here would mean that the short or the foreign datagram had been let through.
    EXPECT_EQ(WaitHostEvent(manager, host, 0).type, EventNothing);
    EXPECT_NE(console.Text().find("incoming broadcast packet has wrong credentials\n"), std::string::npos);
}

// Two managers whose hosts are connected on 127.0.0.1.
struct Pair
{
    // A constructor cannot use the fatal gtest assertions, so the outcome is left in connected for
    // the test to assert. Waiting on both hosts also consumes the two connect events, so the next
    // event a test receives is its own. If A does not connect, B is not waited for.
    explicit Pair(const SNetHostTopology& topology) : a(SNetGlobalConfig()), b(SNetGlobalConfig())
    {
        hostA = a.AddHost(topology, "127.0.0.1", 0);
        hostB = b.AddHost(topology, "127.0.0.1", 0);
        uint8_t error = 0;
        connectionA = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
        connected = WaitHostEvent(a, hostA).type == EventConnect && WaitHostEvent(b, hostB).type == EventConnect;
    }
    SNetManager a, b;
    int hostA = -1, hostB = -1, connectionA = 0;
    bool connected = false;
};

// Walks through the required order: StartSendMulticast, SendMulticast for each receiver,
// FinishSendMulticast, then SendQueuedMessages to send what was queued. Steps taken out of order
// are refused, and so are other operations on the host while a multicast is open.
TEST(SNetMulticastTest, PreparedOnceQueuedToConnectionsAndRefusedWhereItMust)
{
    SNetHostTopology topology(ConfigWith({3, 4}), 2);
    // Adds one special connection, which takes id 1. The ErrConnection check below relies on it,
    // because multicast accepts default connections alone.
    topology.AddSpecialConnectionConfig(ConfigWith({3, 4}));
    Pair pair(topology);
    ASSERT_TRUE(pair.connected);
    LogEntryCapture log;
    uint8_t error = 0;
    EXPECT_FALSE(pair.a.SendMulticast(pair.hostA, pair.connectionA, &error));
    EXPECT_TRUE(Logged(log, "No multicast/brodacst messages were initialized"));
    EXPECT_FALSE(pair.a.FinishSendMulticast(pair.hostA, &error));
    EXPECT_TRUE(Logged(log, "No Multicast operation was invoked"));
    // The topology has channels 0 and 1, so 2 is the first invalid id. The next call uses a valid
    // channel but an empty message, which is refused with a different error.
    EXPECT_FALSE(pair.a.StartSendMulticast(pair.hostA, 2, "x", 1, &error));
    EXPECT_EQ(error, ErrChannel);
    EXPECT_FALSE(pair.a.StartSendMulticast(pair.hostA, 0, "x", 0, &error));
    EXPECT_EQ(error, ErrBadMessage);

    // The pattern i * 7 cut to a byte repeats only after 256 positions, so lost or shifted bytes
    // show up when the received message is compared.
    Bytes big(3000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(pair.a.StartSendMulticast(pair.hostA, 1, big.data(), static_cast<int>(big.size()), &error));
    // From here to FinishSendMulticast the first message stays open, and the refused calls in
    // between must not disturb it.
    EXPECT_FALSE(pair.a.StartSendMulticast(pair.hostA, 1, big.data(), 10, &error));
    EXPECT_TRUE(Logged(log, "Previous multicast sending has not finished yet"));
    log.Clear();
    EXPECT_FALSE(pair.a.SendMulticast(pair.hostA, 1, &error));
    EXPECT_EQ(error, ErrConnection);
    EXPECT_TRUE(Logged(log, "Only default connection can be used for multicast or broadcast sending"));
    EXPECT_FALSE(pair.a.SendMulticast(pair.hostA, 99, &error));
    EXPECT_TRUE(Logged(log, "Connection Id is too large"));
    // Ordinary sends on the host are blocked as well while the multicast is open, even on a valid
    // connection and channel.
    EXPECT_FALSE(pair.a.QueueMessageForSending(pair.hostA, pair.connectionA, 0, "x", 1, &error));
    EXPECT_EQ(error, ErrWrongOperation);
    int id = 0, size = 0;
    // Receiving is refused too, and EventNothing is then told apart from an idle host by the error
    // code. The refused call must not write to big, since big is compared with the received
    // message later.
    EXPECT_EQ(pair.a.ReceiveFromHost(pair.hostA, &id, &id, big.data(), 1, &size, &error), EventNothing);
    EXPECT_EQ(error, ErrWrongOperation);

    ASSERT_TRUE(pair.a.SendMulticast(pair.hostA, pair.connectionA, &error));
    ASSERT_TRUE(pair.a.FinishSendMulticast(pair.hostA, &error));
    // Queued multicast data is sent to this connection here, after the multicast has been closed.
    ASSERT_TRUE(pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error));
    const Event got = WaitHostEvent(pair.b, pair.hostB);
    EXPECT_EQ(got.type, EventData);
    EXPECT_EQ(got.channel, 1);
    EXPECT_EQ(got.data, big);

    // An unfragmented channel takes what fits one packet.
    const int limit = topology.DefaultConfig.PacketSize - 30;
    // With a PacketSize of 1500 the limit is 1470, so 1471 bytes are refused and 1470 are
    // delivered whole. Both lengths read from big, so limit + 1 must not exceed its 3000 bytes.
    EXPECT_FALSE(pair.a.StartSendMulticast(pair.hostA, 0, big.data(), limit + 1, &error));
    EXPECT_EQ(error, ErrMessageTooLong);
    ASSERT_TRUE(pair.a.StartSendMulticast(pair.hostA, 0, big.data(), limit, &error));
    ASSERT_TRUE(pair.a.SendMulticast(pair.hostA, pair.connectionA, &error));
    pair.a.FinishSendMulticast(pair.hostA, &error);
    pair.a.SendQueuedMessages(pair.hostA, pair.connectionA, &error);
    EXPECT_EQ(WaitHostEvent(pair.b, pair.hostB).data, Bytes(big.begin(), big.begin() + limit));
}

// The test's relay server: assigns slots and forwards prefixed datagrams
// between them, on 127.0.0.1.
class TestRelay
{
public:
    // The thread starts in the constructor body, when every member is already initialized,
    // including those declared after m_Thread. It also has to come after the bind, because Run
    // reads from the socket at once.
    TestRelay()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = Loopback("127.0.0.1");
        bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        m_Thread = std::thread([this] { Run(); });
    }
    // The order matters: Run must have ended before the socket it polls is closed. It notices
    // m_Quit after at most one poll timeout of 5 ms when idle.
    ~TestRelay()
    {
        m_Quit = true;
        m_Thread.join();
        close(m_Socket);
    }
    int Port() const { return GetBoundPort(m_Socket); }
    // Returns a copy made under the lock, because the relay thread may append while a test is
    // reading.
    std::vector<Bytes> Requests()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Requests;
    }
    std::atomic<int> forwarded{0};

private:
    // Builds the ten-byte answer: two zero bytes, type 5, a zero byte, then three big-endian
    // numbers. A host that registers node 7 receives 0 0 5 0 0 0 0 7 0 7.
    void Reply(const sockaddr_in& to, uint16_t connection, uint16_t own, uint16_t peer)
    {
        uint8_t reply[10] = {0, 0, 5, 0};
        WriteBE16(reply + 4, connection);
        WriteBE16(reply + 6, own);
        WriteBE16(reply + 8, peer);
        sendto(m_Socket, reply, sizeof(reply), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    void Run()
    {
        while (!m_Quit)
        {
            // The short timeout exists so that the loop gets back to checking m_Quit when no
            // traffic arrives.
            pollfd wait = {m_Socket, POLLIN, 0};
            if (poll(&wait, 1, 5) <= 0)
                continue;
            uint8_t buffer[4096];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            const ssize_t n =
                recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Also covers a failed recvfrom, which returns -1. Five bytes is the size of a
            // disconnect request, the shortest packet the tests look for.
            if (n < 5)
                continue;
            // A leading zero marks a packet meant for the relay itself, so zero can never serve as
            // a destination slot.
            const uint16_t first = ReadBE16(buffer);
            if (first != 0)
            {
                // Prefixed: destination slot, source slot, datagram.
                auto target = m_Slots.find(first);
                if (target != m_Slots.end())
                {
                    // Both two-byte prefixes are removed, so the receiver gets the bare datagram.
                    // One addressed to an unknown slot is dropped and not counted.
                    sendto(m_Socket, buffer + 4, static_cast<size_t>(n - 4), 0,
                           reinterpret_cast<const sockaddr*>(&target->second), sizeof(target->second));
                    ++forwarded;
                }
                continue;
            }
            {
                // Recorded before the type check below, so that requests the relay does not
                // answer, such as a disconnect, are still visible to the tests.
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Requests.emplace_back(buffer, buffer + n);
            }
            if (buffer[2] != 5 || n != 27)
                continue;
            // The last four bytes of a 27-byte request are the node id at 23 and the connection id
            // at 25, both big-endian. Connection 0 means that a host is registering; anything else
            // is a peer calling that node.
            const uint16_t node = ReadBE16(buffer + 23), connection = ReadBE16(buffer + 25);
            if (connection == 0)
            {
                m_Slots[node] = from; // a host registers under its node id
                Reply(from, 0, node, node);
            }
            else
            {
                // The caller gets a slot of its own and is told the node id as its peer. The first
                // caller of node 7 gets slot 40, so its datagrams go out prefixed with 7 and then
                // 40.
                const uint16_t slot = m_NextSlot++;
                m_Slots[slot] = from;
                Reply(from, connection, slot, node);
            }
        }
    }
    int m_Socket = -1;
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
    std::mutex m_Lock;
    std::vector<Bytes> m_Requests;
    // Read and written on the relay thread alone, so unlike m_Requests it needs no lock. Node ids
    // and caller slots share this one map and must not collide; callers are numbered from 40, away
    // from the node id 7 used by the test.
    std::map<uint16_t, sockaddr_in> m_Slots;
    uint16_t m_NextSlot = 40;
};

TEST(SNetRelayTest, HostRegistersAndPeersExchangeDataThroughTheRelay)
{
    TestRelay relay;
    SNetManager a{SNetGlobalConfig()}, b{SNetGlobalConfig()};
    const SNetHostTopology topology(ConfigWith({3}), 2);
    const int hostA = a.AddHost(topology, "127.0.0.1", 0);
    const int hostB = b.AddHost(topology, "127.0.0.1", 0);
    uint8_t error = 0;
    const uint64_t network = 0x1122334455667788ull;
    b.ConnectAsNetworkHost(hostB, "127.0.0.1", relay.Port(), network, 5, 7, &error);
    ASSERT_EQ(error, ErrNone);
    // The event type is compared inside the lambda because WaitFor needs a result whose default
    // means "not yet".
    EXPECT_EQ(WaitFor([&] { return b.ReceiveRelayEventFromHost(hostB, &error) == EventConnect; }), true);
    // The relay stores a request before answering it, so once the connect event has arrived the
    // first entry is certain to exist.
    const Bytes request = relay.Requests().at(0);
    ASSERT_EQ(request.size(), 27u);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 7), (Bytes{0, 0, 5, 0, 1, 1, 0}));
    // The two 64-bit ids are little-endian, unlike the 16-bit ones that the relay reads from the
    // end of the same packet.
    EXPECT_EQ(ReadLE64(request.data() + 7), network);
    EXPECT_EQ(ReadLE64(request.data() + 15), 5u);
    LogEntryCapture log;
    // A host can hold one network registration at a time, so repeating the call with the same
    // arguments is refused.
    b.ConnectAsNetworkHost(hostB, "127.0.0.1", relay.Port(), network, 5, 7, &error);
    EXPECT_EQ(error, ErrNoResources);
    EXPECT_TRUE(Logged(log, "Network host has been already existed state={12}"));

    const int connection =
        a.ConnectToNetworkPeer(hostA, "127.0.0.1", relay.Port(), 0, 0, network, 6, 7, 0, 0.0f, &error);
    ASSERT_GT(connection, 0);
    EXPECT_EQ(WaitHostEvent(a, hostA).type, EventConnect);
    const Event accepted = WaitHostEvent(b, hostB);
    ASSERT_EQ(accepted.type, EventConnect);
    ASSERT_TRUE(a.Send(hostA, connection, 0, "hello", 5, &error));
    const Event onB = WaitHostEvent(b, hostB);
    EXPECT_EQ(onB.data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(b.Send(hostB, accepted.connection, 0, "back", 4, &error));
    EXPECT_EQ(WaitHostEvent(a, hostA).data, (Bytes{'b', 'a', 'c', 'k'}));
    // At least four datagrams must have been forwarded, which shows that the connection and its
    // data went through the relay and not directly between the hosts.
    EXPECT_GT(relay.forwarded.load(), 3);
    // Both ends report the relay identifiers of their connection: the caller the
    // ones it connected with, the accepting end the network id of its request.
    struct Info
    {
        // A reference, so the entries in the list below refer to the live managers without copying
        // them.
        SNetManager& manager;
        int host, connection;
        uint64_t network;
        uint16_t node;
    };
    for (const Info& expected :
         {Info{a, hostA, connection, network, 7}, Info{b, hostB, accepted.connection, network, 0}})
    {
        int port = 0;
        uint64_t gotNetwork = 0;
        // Starts at a value neither end expects, so an output that was left unwritten cannot pass
        // for the 0 expected from the accepting end.
        uint16_t gotNode = 0xFFFF;
        EXPECT_EQ(expected.manager.GetConnectionInfo(expected.host, expected.connection, &port, &gotNetwork, &gotNode,
                                                     &error),
                  "127.0.0.1");
        EXPECT_EQ(error, ErrNone);
        EXPECT_EQ(gotNetwork, expected.network);
        EXPECT_EQ(gotNode, expected.node);
    }

    b.DisconnectNetworkHost(hostB, &error);
    EXPECT_EQ(error, ErrNone);
    EXPECT_EQ(WaitFor([&] { return b.ReceiveRelayEventFromHost(hostB, &error) == EventDisconnect; }), true);
    // The disconnect request may reach the relay after the event was reported, so the record is
    // polled. It is five bytes long, with type 6 at byte 2 and the node id 7 directly after it.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            for (const Bytes& r : relay.Requests())
                if (r.size() == 5 && r[2] == 6 && ReadBE16(r.data() + 3) == 7)
                    return true;
            return false;
        }));
}

TEST(SNetRelayTest, DisconnectBeforeANodeIdSendsNothing)
{
    TestRelay silentRelay; // answers nothing that is not type 5
    // A bound socket that nobody answers from: the connect request has somewhere to go, but no
    // node id ever comes back.
    int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = Loopback("127.0.0.1");
    bind(silent, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    SNetManager manager{SNetGlobalConfig()};
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    uint8_t error = 0;
    manager.ConnectAsNetworkHost(host, "127.0.0.1", GetBoundPort(silent), 1, 2, 3, &error);
    LogEntryCapture log;
    manager.DisconnectNetworkHost(host, &error);
    EXPECT_EQ(error, ErrWrongOperation);
    EXPECT_TRUE(Logged(log, "Host in the wrong state {4}"));
    // Although the call above reported an error, the host still ends up disconnected. The event is
    // delivered once, and the next receive finds nothing.
    EXPECT_EQ(WaitFor([&] { return manager.ReceiveRelayEventFromHost(host, &error) == EventDisconnect; }), true);
    EXPECT_EQ(manager.ReceiveRelayEventFromHost(host, &error), EventNothing);
    // At most the connect request left; no disconnect.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint8_t buffer[64];
    ssize_t n;
    // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop. An empty
    // queue passes too; what may not appear is a packet of a type other than 5.
    while ((n = recv(silent, buffer, sizeof(buffer), MSG_DONTWAIT)) >= 0)
        EXPECT_EQ(buffer[2], 5) << n;
    close(silent);
}

TEST(SNetRelayTest, RepliesAreCheckedBeforeTheyMoveTheHost)
{
    SNetManager manager{SNetGlobalConfig()};
    const int host = manager.AddHost(SNetHostTopology(ConfigWith({0}), 2), "127.0.0.1", 0);
    uint8_t error = 0;
    manager.ConnectAsNetworkHost(host, "127.0.0.1", 9, 1, 2, 3, &error);
    // From the relay itself: another address is not heard at all.
    sockaddr_in from = Loopback("127.0.0.1");
    // The sender has to match the relay given to ConnectAsNetworkHost in port as well as in
    // address.
    from.sin_port = htons(9);
    struct Case
    {
        Bytes datagram;
        const char* line;
    };
    // The cases run in order against the same host, so its state carries over from one to the
    // next. The first is one byte short of a ten-byte reply and the second names connection 9. The
    // third is a disconnect one byte shorter than the fourth, which passes the length check. The
    // last gives 4 and 5 where a registration answer from TestRelay repeats the same node id.
    const Case cases[] = {
        {{0, 0, 5, 0, 0, 0, 0, 4, 0}, "Log: malformed connection packet from relay come in\n"},
        {{0, 0, 5, 0, 0, 9, 0, 4, 0, 4},
         "Log: malformed connection packet from relay come in, connection id is not "
         "in the allowed range\n"},
        {{0, 0, 6, 1, 0, 0, 0, 0, 0, 0}, "Log: malformed disconnection packet from relay come in\n"},
        {{0, 0, 6, 1, 0, 0, 0, 0, 0, 0, 0}, "Log: host has been already disconnected\n"},
        {{0, 0, 5, 0, 0, 0, 0, 4, 0, 5}, "Error: host connection request failed host nodeid assignment\n"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps a line from an earlier datagram from satisfying a
        // later check.
        ConsoleText console;
        manager.ReceiveDatagram(host, c.datagram.data(), c.datagram.size(), &from, sizeof(from));
        EXPECT_NE(console.Text().find(c.line), std::string::npos) << c.line;
    }
    // After all five replies the user of the host is told of a disconnect, not of a successful
    // registration.
    EXPECT_EQ(manager.ReceiveRelayEventFromHost(host, &error), EventDisconnect);
}
} // namespace
