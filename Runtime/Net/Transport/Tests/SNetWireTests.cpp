#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetConnectCookie.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

int OpenLoopbackSocket()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    return descriptor;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The next datagram within the time, or nothing.
Bytes ReceiveWithin(int descriptor, int milliseconds, sockaddr_in* from = nullptr)
{
    pollfd wait = {descriptor, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0)
        return {};
    uint8_t buffer[4096];
    sockaddr_in source = {};
    socklen_t length = sizeof(source);
    const ssize_t n = recvfrom(descriptor, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (from != nullptr)
        *from = source;
    return n > 0 ? Bytes(buffer, buffer + n) : Bytes();
}

SNetEventType WaitFor(SNetManager& manager, SNetEventType wanted, Bytes* data = nullptr, int* channel = nullptr,
                      int milliseconds = 4000)
{
    std::vector<uint8_t> buffer(70000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        int host = 0, connection = 0, ch = 0, size = 0;
        uint8_t error = 0;
        const SNetEventType type =
            manager.Receive(&host, &connection, &ch, buffer.data(), static_cast<int>(buffer.size()), &size, &error);
        if (type == wanted)
        {
            if (data != nullptr)
                data->assign(buffer.begin(), buffer.begin() + size);
            if (channel != nullptr)
                *channel = ch;
            return type;
        }
        if (type == EventNothing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return EventNothing;
}

// A peer of the test's own: one socket that asks a manager's host for a
// connection and answers its ping, so the test writes and reads raw datagrams.
struct RawPeer
{
    explicit RawPeer(SNetManager& m, int hostId) : manager(m), host(hostId), descriptor(OpenLoopbackSocket()) {}
    ~RawPeer() { close(descriptor); }

    // Sends a connect request with the config's checksum and completes with a ping.
    bool Connect(const SNetConnectionConfig& config)
    {
        uint8_t request[kSNetConnectRequestSize];
        WriteSNetConnectRequest(request, {1, kSession, 1, 0}, 1, config.Resolved().ComputeChecksum());
        Send(Bytes(request, request + sizeof(request)));
        const Bytes answer = ReceiveWithin(descriptor, 1000);
        if (answer.size() != kSNetPingSize)
            return false;
        const SNetRouting routing = ReadSNetRouting(answer.data());
        hostSession = routing.senderSession;
        connection = routing.senderConnection;
        uint8_t ping[kSNetPingSize];
        WriteSNetPing(ping, {packetId++, kSession, 1, connection}, {1, 0, 0, 0, 0, hostSession});
        Send(Bytes(ping, ping + sizeof(ping)));
        return WaitFor(manager, EventConnect) == EventConnect;
    }
    void Send(const Bytes& datagram)
    {
        const sockaddr_in target = Loopback(manager.GetHostPort(host));
        sendto(descriptor, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof(target));
    }
    // A user packet to the host's connection with the given ack block and items.
    void SendUser(const Bytes& rest)
    {
        Bytes packet(6);
        WriteBE16(packet.data(), connection);
        WriteBE16(packet.data() + 2, packetId++);
        WriteBE16(packet.data() + 4, kSession);
        packet.insert(packet.end(), rest.begin(), rest.end());
        Send(packet);
    }
    // The next user packet the host sends (pings are skipped).
    Bytes NextUserPacket()
    {
        for (int i = 0; i < 50; ++i)
        {
            const Bytes got = ReceiveWithin(descriptor, 100);
            if (got.size() > 2 && (got[0] | got[1]) != 0)
                return got;
        }
        return {};
    }

    static constexpr uint16_t kSession = 0x1235;
    SNetManager& manager;
    int host;
    int descriptor;
    uint16_t hostSession = 0;
    uint16_t connection = 0;
    uint16_t packetId = 100;
};

SNetConnectionConfig Channels(std::initializer_list<uint8_t> kinds)
{
    SNetConnectionConfig config;
    for (uint8_t kind : kinds)
        config.AddChannel(kind);
    return config;
}

TEST(SNetWireTest, BodyLengthsOnTheWire)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    uint8_t error = 0;
    const Bytes small(127, 'a'), large(128, 'b');
    ASSERT_TRUE(manager.QueueMessageForSending(host, peer.connection, 0, small.data(), 127, &error));
    ASSERT_TRUE(manager.Send(host, peer.connection, 0, large.data(), 128, &error));
    const Bytes packet = peer.NextUserPacket();
    ASSERT_EQ(packet.size(), 6u + 2 + 127 + 3 + 128);
    EXPECT_EQ(ReadBE16(packet.data()), 1); // our connection id
    EXPECT_EQ(ReadBE16(packet.data() + 4), peer.hostSession);
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.begin() + 8), (Bytes{0, 0x7F}));
    EXPECT_EQ(Bytes(packet.begin() + 135, packet.begin() + 138), (Bytes{0, 0x80, 0x80}));
}

TEST(SNetWireTest, HostileUserPacketsWarnAndClose)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({3, 1});
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    ConsoleText console;
    // A 32-bit window: a reliable group 33 ahead of the newest (0) is refused, 32 ahead is accepted.
    peer.SendUser({0, 0, 0, 0, 0, 0, 255, 5, 0, 33, 0, 1, 'x'});
    peer.SendUser({0, 0, 0, 0, 0, 0, 255, 5, 0, 32, 0, 1, 'y'});
    Bytes data;
    ASSERT_EQ(WaitFor(manager, EventData, &data), EventData);
    EXPECT_EQ(data, Bytes{'y'});
    EXPECT_NE(console.Text().find(
                  "Warning: receive reliable message younger than window size last was {0} incoming is {33}\n"),
              std::string::npos);
    // A fragment whose count changes within its set closes the connection as hostile.
    peer.SendUser({0, 0, 0, 0, 0, 0, 1, 4, 7, 0, 3, 'a'});
    peer.SendUser({0, 0, 0, 0, 0, 0, 1, 4, 7, 1, 4, 'b'});
    EXPECT_EQ(WaitFor(manager, EventDisconnect), EventDisconnect);
    EXPECT_NE(console.Text().find(
                  "Warning: this packet is not well formed. Possible hack attack, connection will be closed. \n"),
              std::string::npos);
}

// The events of the manager until the wanted one, or nothing within the time.
std::vector<SNetEventType> EventsUntil(SNetManager& manager, SNetEventType wanted, Bytes* data = nullptr)
{
    std::vector<SNetEventType> seen;
    std::vector<uint8_t> buffer(2048);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < end)
    {
        int host = 0, connection = 0, channel = 0, size = 0;
        uint8_t error = 0;
        const SNetEventType type = manager.Receive(&host, &connection, &channel, buffer.data(),
                                                   static_cast<int>(buffer.size()), &size, &error);
        if (type == EventNothing)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        seen.push_back(type);
        if (type == wanted)
        {
            if (data != nullptr)
                data->assign(buffer.begin(), buffer.begin() + size);
            break;
        }
    }
    return seen;
}

// The manager's next event and its error, or nothing within some 6,000 looks.
SNetEventType NextEvent(SNetManager& manager, uint8_t* error)
{
    std::vector<uint8_t> buffer(64);
    int hostId = 0, connection = 0, channel = 0, size = 0;
    SNetEventType type = EventNothing;
    for (int i = 0; i < 6000 && type == EventNothing; ++i)
    {
        type = manager.Receive(&hostId, &connection, &channel, buffer.data(), 64, &size, error);
        if (type == EventNothing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return type;
}

TEST(SNetWireTest, OnlyThePeersAddressSpeaksForItsConnection)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    // Another socket that knows the connection id and the session.
    RawPeer stranger(manager, host);
    stranger.connection = peer.connection;
    stranger.packetId = 500;
    uint8_t disconnect[kSNetDisconnectSize];
    WriteSNetDisconnect(disconnect, {0, RawPeer::kSession, 1, peer.connection}, ErrNone);
    uint8_t relayRefusal[10] = {0, 0, kSNetRelayConnect, 1, 0, 0, 0, 0, 0, 0};
    WriteBE16(relayRefusal + 4, peer.connection);
    stranger.SendUser({0, 1, 'z'});
    stranger.Send(Bytes(disconnect, disconnect + sizeof(disconnect)));
    stranger.Send(Bytes(relayRefusal, relayRefusal + sizeof(relayRefusal)));
    peer.SendUser({0, 1, 'y'});
    Bytes data;
    EXPECT_EQ(EventsUntil(manager, EventData, &data), std::vector<SNetEventType>{EventData});
    EXPECT_EQ(data, Bytes{'y'});
    // The peer's own disconnection is taken.
    WriteSNetDisconnect(disconnect, {0, RawPeer::kSession, 1, peer.connection}, ErrNone);
    peer.Send(Bytes(disconnect, disconnect + sizeof(disconnect)));
    EXPECT_EQ(EventsUntil(manager, EventDisconnect), std::vector<SNetEventType>{EventDisconnect});
}

// A peer bound to any address may answer from another one: the ping that
// carries the connecting side's session completes the connection.
TEST(SNetWireTest, AConnectIsAnsweredFromAnotherAddressOfThePeer)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    const int targeted = OpenLoopbackSocket(), answering = OpenLoopbackSocket();
    uint8_t error = 0;
    ASSERT_GT(manager.Connect(host, "127.0.0.1", GetBoundPort(targeted), 0, &error), 0);
    const Bytes request = ReceiveWithin(targeted, 2000);
    ASSERT_EQ(request.size(), kSNetConnectRequestSize);
    const SNetRouting asked = ReadSNetRouting(request.data());
    const sockaddr_in to = Loopback(manager.GetHostPort(host));
    auto answer = [&](uint16_t session)
    {
        uint8_t ping[kSNetPingSize];
        WriteSNetPing(ping, {7, 0x4321, 1, asked.senderConnection}, {1, 0, 0, 0, 0, session});
        sendto(answering, ping, sizeof(ping), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    };
    answer(static_cast<uint16_t>(asked.senderSession ^ 2)); // not our session: not an answer
    EXPECT_EQ(WaitFor(manager, EventConnect, nullptr, nullptr, 200), EventNothing);
    answer(asked.senderSession);
    EXPECT_EQ(WaitFor(manager, EventConnect), EventConnect);
    close(targeted);
    close(answering);
}

// Connect requests prove nothing of their sender: one sender's requests,
// repeated or from many connection ids, cannot keep another peer out.
TEST(SNetWireTest, ConnectRequestsOfOneSenderCannotLockOthersOut)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 3), "127.0.0.1", 0);
    RawPeer flooder(manager, host);
    auto request = [&](uint16_t sender)
    {
        uint8_t bytes[kSNetConnectRequestSize];
        WriteSNetConnectRequest(bytes, {1, RawPeer::kSession, sender, 0}, 1, config.Resolved().ComputeChecksum());
        flooder.Send(Bytes(bytes, bytes + sizeof(bytes)));
    };
    // The pings the host answers with, by the connection they come from.
    auto answeringConnections = [&]
    {
        std::set<uint16_t> connections;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end)
        {
            const Bytes got = ReceiveWithin(flooder.descriptor, 20);
            if (got.size() == kSNetPingSize)
                connections.insert(ReadSNetRouting(got.data()).senderConnection);
        }
        return connections;
    };
    // A repeated request is answered by the connection it already has.
    for (int i = 0; i < 3; ++i)
        request(1);
    EXPECT_EQ(answeringConnections().size(), 1u);
    for (uint16_t sender = 2; sender <= 8; ++sender)
        request(sender);
    answeringConnections();
    RawPeer peer(manager, host);
    EXPECT_TRUE(peer.Connect(config));
}

// The answer's session is a keyed hash of everything the request and the
// offer name: any other requester, connection, epoch or key gives another.
TEST(SNetCookieTest, TheAnswersSessionNamesTheRequesterTheOfferAndTheEpoch)
{
    // The SipHash-2-4 reference: key 00..0f, message 00..0e.
    SNetCookieKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    uint8_t message[15];
    for (uint8_t i = 0; i < 15; ++i)
        message[i] = i;
    EXPECT_EQ(SNetSipHash(key, message, sizeof(message)), 0xa129ca6149be45e5ull);

    sockaddr_storage from = {}, other = {};
    reinterpret_cast<sockaddr_in&>(from) = Loopback(4000);
    reinterpret_cast<sockaddr_in&>(other) = Loopback(4001);
    const SNetCookie base = MakeSNetCookie(key, from, sizeof(sockaddr_in), 1, 0x1235, 3, 77);
    EXPECT_EQ(base.session & 1, 1);
    const SNetCookie changed[] = {
        MakeSNetCookie(key, other, sizeof(sockaddr_in), 1, 0x1235, 3, 77),
        MakeSNetCookie(key, from, sizeof(sockaddr_in), 2, 0x1235, 3, 77),
        MakeSNetCookie(key, from, sizeof(sockaddr_in), 1, 0x1237, 3, 77),
        MakeSNetCookie(key, from, sizeof(sockaddr_in), 1, 0x1235, 4, 77),
        MakeSNetCookie(key, from, sizeof(sockaddr_in), 1, 0x1235, 3, 78),
        MakeSNetCookie({1, 2}, from, sizeof(sockaddr_in), 1, 0x1235, 3, 77),
    };
    for (const SNetCookie& cookie : changed)
        EXPECT_FALSE(cookie.session == base.session && cookie.packetId == base.packetId);
}

// A connect request takes no connection: the host answers with a ping that
// offers one, and only the first ping carrying the answer's session takes
// it. A requester whose offer went to another meanwhile is told so.
TEST(SNetWireTest, AConnectRequestTakesNoSlotUntilItsAnswerComesBack)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    RawPeer first(manager, host);
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {1, RawPeer::kSession, 1, 0}, 1, config.Resolved().ComputeChecksum());
    first.Send(Bytes(request, request + sizeof(request)));
    const Bytes answer = ReceiveWithin(first.descriptor, 1000);
    ASSERT_EQ(answer.size(), kSNetPingSize);
    const SNetRouting offer = ReadSNetRouting(answer.data());
    EXPECT_EQ(offer.receiverConnection, 1);
    EXPECT_EQ(offer.senderConnection, 1);
    // A ping naming another session, or sent from another address, takes nothing.
    uint8_t ping[kSNetPingSize];
    WriteSNetPing(ping, {100, RawPeer::kSession, 1, 1},
                  {1, 0, 0, 0, 0, static_cast<uint16_t>(offer.senderSession ^ 2)});
    first.Send(Bytes(ping, ping + sizeof(ping)));
    RawPeer stranger(manager, host);
    WriteSNetPing(ping, {100, RawPeer::kSession, 1, 1}, {1, 0, 0, 0, 0, offer.senderSession});
    stranger.Send(Bytes(ping, ping + sizeof(ping)));
    EXPECT_EQ(WaitFor(manager, EventConnect, nullptr, nullptr, 300), EventNothing);
    // The only connection is still free for a peer that completes.
    RawPeer second(manager, host);
    ASSERT_TRUE(second.Connect(config));
    EXPECT_EQ(second.connection, 1);
    // The first requester's answer comes back too late: refused for want of room.
    first.Send(Bytes(ping, ping + sizeof(ping)));
    const Bytes refusal = ReceiveWithin(first.descriptor, 1000);
    ASSERT_EQ(refusal.size(), kSNetDisconnectSize);
    const SNetRouting refused = ReadSNetRouting(refusal.data());
    EXPECT_EQ(refused.senderSession, offer.senderSession);
    EXPECT_EQ(refused.packetId, 0);
    EXPECT_EQ(refusal[15], ErrNoResources);
    // The connection the second peer holds is untouched.
    second.SendUser({0, 1, 'y'});
    Bytes data;
    EXPECT_EQ(WaitFor(manager, EventData, &data), EventData);
    EXPECT_EQ(data, Bytes{'y'});
}

// Connect requests from many addresses and ports, as fast as the senders
// go, while a real client connects: the client's handshake completes while
// the flood goes on, and so does the host's side. A host that let the flood
// keep the client out would never answer it while the flood lasts, so the
// wait is bounded generously: a busy machine slows the handshake, not the
// verdict.
TEST(SNetWireTest, AConnectRequestFloodFromManyAddressesDoesNotKeepAClientOut)
{
    const SNetConnectionConfig config = Channels({0});
    SNetManager server{SNetGlobalConfig()};
    const int host = server.AddHost(SNetHostTopology(config, 8), "127.0.0.1", 0);
    ConnectRequestFlood flood(server.GetHostPort(host), config.Resolved().ComputeChecksum());
    ASSERT_TRUE(flood.WaitForSent(10000));

    SNetManager client{SNetGlobalConfig()};
    const int clientHost = client.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    uint8_t error = 0;
    const uint64_t sentBefore = flood.Sent();
    ASSERT_GT(client.Connect(clientHost, "127.0.0.1", server.GetHostPort(host), 0, &error), 0);
    EXPECT_EQ(WaitFor(client, EventConnect, nullptr, nullptr, 20000), EventConnect);
    EXPECT_EQ(WaitFor(server, EventConnect, nullptr, nullptr, 20000), EventConnect);
    // The flood went on meanwhile and goes on still (its senders pause a few
    // milliseconds now and then, which a quick handshake can fall within).
    EXPECT_TRUE(flood.WaitForSent(sentBefore + 64));
}

// A disconnect carries 0 where other packets carry their id, a refusal 0 as
// session and sender too: the bytes as sent, and a peer's close in that form heeded.
TEST(SNetWireTest, RefusalsAndClosesCarryZeroAsTheirPacketId)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    // The only connection is taken: a request from another is refused.
    RawPeer refused(manager, host);
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {0x1234, 0x5679, 0x0203, 0}, 1, config.Resolved().ComputeChecksum());
    refused.Send(Bytes(request, request + sizeof(request)));
    EXPECT_EQ(ReceiveWithin(refused.descriptor, 2000),
              (Bytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0x02, 0x03, 0x01, 0x00, 0x02, 0x00, ErrNoResources}));
    // The host's own close of the connection.
    uint8_t error = 0;
    manager.Disconnect(host, peer.connection, &error);
    Bytes close;
    for (int i = 0; i < 50 && close.size() != kSNetDisconnectSize; ++i)
        close = ReceiveWithin(peer.descriptor, 100);
    EXPECT_EQ(close,
              (Bytes{0, 0, 3, 0, 0, static_cast<uint8_t>(peer.hostSession >> 8), static_cast<uint8_t>(peer.hostSession),
                     0, static_cast<uint8_t>(peer.connection), 0, 1, 0x01, 0x00, 0x02, 0x00, ErrNone}));
    EXPECT_EQ(EventsUntil(manager, EventDisconnect), std::vector<SNetEventType>{EventDisconnect});

    // A peer's close with 0 at its packet id ends the connection at once, with its reason.
    RawPeer closing(manager, host);
    ASSERT_TRUE(closing.Connect(config));
    uint8_t bytes[kSNetDisconnectSize];
    WriteSNetDisconnect(bytes, {0, RawPeer::kSession, 1, closing.connection}, ErrNone);
    closing.Send(Bytes(bytes, bytes + sizeof(bytes)));
    closing.SendUser({0, 1, 'x'}); // after the close: never delivered
    uint8_t reason = 0xFF;
    EXPECT_EQ(NextEvent(manager, &reason), EventDisconnect);
    EXPECT_EQ(reason, ErrNone); // the peer's own close, not a time-out
}

// Packets sent from the peer's address that do not fit the connection, by
// their session or their packet id, are dropped and counted: none closes the
// connection, none is delivered, and the peer's next packet goes through.
TEST(SNetWireTest, ForgedPacketsThatDoNotFitAreDroppedAndCounted)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0, 3});
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    struct Forged
    {
        const char* what;
        int fromNext; // the packet id, from the peer's next one
        uint16_t session;
        Bytes rest;
    };
    const uint16_t wrongSession = RawPeer::kSession ^ 2;
    const Forged forged[] = {
        {"wrong session", 0, wrongSession, {0, 0, 0, 0, 0, 0, 0, 8, 'I', 'N', 'J', 'E', 'C', 'T', 'E', 'D'}},
        {"wrong session, bad tail", 0, wrongSession, {0, 0, 0, 0, 0, 0, 9}},
        {"513 ahead", 512, RawPeer::kSession, {0, 0, 0, 0, 0, 0, 0, 1, 'a'}},
        {"far ahead, bad tail", 20000, RawPeer::kSession, {0, 0, 0, 0, 0, 0, 9}},
        {"512 behind", -513, RawPeer::kSession, {0, 0, 0, 0, 0, 0, 0, 1, 'b'}},
        {"far behind", -30000, RawPeer::kSession, {0, 0, 0, 0, 0, 0, 0, 1, 'c'}},
    };
    uint64_t misfits = manager.GetMisfitPacketCountForAllHosts();
    for (const Forged& f : forged)
    {
        Bytes packet(6);
        WriteBE16(packet.data(), peer.connection);
        WriteBE16(packet.data() + 2, static_cast<uint16_t>(peer.packetId + f.fromNext));
        WriteBE16(packet.data() + 4, f.session);
        packet.insert(packet.end(), f.rest.begin(), f.rest.end());
        peer.Send(packet);
        // The peer's own packet after it: delivered, and the only event.
        peer.SendUser({0, 0, 0, 0, 0, 0, 0, 1, 'y'});
        Bytes data;
        EXPECT_EQ(EventsUntil(manager, EventData, &data), std::vector<SNetEventType>{EventData}) << f.what;
        EXPECT_EQ(data, Bytes{'y'}) << f.what;
        EXPECT_EQ(manager.GetMisfitPacketCountForAllHosts(), misfits + 1) << f.what;
        misfits = manager.GetMisfitPacketCountForAllHosts();
    }
    // Disconnects and pings that do not fit: a wrong session, a packet id
    // other than 0, a ping outside the packets or naming another session.
    auto disconnect = [&](uint16_t packetId, uint16_t session)
    {
        uint8_t bytes[kSNetDisconnectSize];
        WriteSNetDisconnect(bytes, {packetId, session, 1, peer.connection}, ErrNone);
        peer.Send(Bytes(bytes, bytes + sizeof(bytes)));
    };
    auto ping = [&](uint16_t packetId, uint16_t ours)
    {
        uint8_t bytes[kSNetPingSize];
        WriteSNetPing(bytes, {packetId, RawPeer::kSession, 1, peer.connection}, {1, 0, 0, 0, 0, ours});
        peer.Send(Bytes(bytes, bytes + sizeof(bytes)));
    };
    disconnect(0, wrongSession);
    disconnect(peer.packetId, RawPeer::kSession);
    ping(static_cast<uint16_t>(peer.packetId + 20000), peer.hostSession);
    ping(peer.packetId, static_cast<uint16_t>(peer.hostSession ^ 2));
    peer.SendUser({0, 0, 0, 0, 0, 0, 0, 1, 'z'});
    Bytes data;
    EXPECT_EQ(EventsUntil(manager, EventData, &data), std::vector<SNetEventType>{EventData});
    EXPECT_EQ(data, Bytes{'z'});
    EXPECT_EQ(manager.GetMisfitPacketCountForAllHosts(), misfits + 4);
}

// Past the misfit budget a close is not obeyed at once: the connection goes
// on while the peer speaks, and closes with the close's reason once the
// peer has been silent for DisconnectTimeout.
TEST(SNetWireTest, PastTheMisfitBudgetACloseWaitsForThePeersSilence)
{
    SNetManager manager{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    RawPeer peer(manager, host);
    ASSERT_TRUE(peer.Connect(config));
    auto sendClose = [&]
    {
        uint8_t bytes[kSNetDisconnectSize];
        WriteSNetDisconnect(bytes, {0, RawPeer::kSession, 1, peer.connection}, ErrNoResources);
        peer.Send(Bytes(bytes, bytes + sizeof(bytes)));
    };
    const uint64_t before = manager.GetMisfitPacketCountForAllHosts();
    for (uint16_t guess = 1; guess <= 2 * kSNetMisfitBudget + 2; guess += 2)
    {
        Bytes packet(7, 0);
        WriteBE16(packet.data(), peer.connection);
        WriteBE16(packet.data() + 2, peer.packetId);
        WriteBE16(packet.data() + 4, static_cast<uint16_t>(RawPeer::kSession + 2 * guess));
        peer.Send(packet);
    }
    sendClose();
    // The peer goes on speaking: its packets arrive, no disconnection comes.
    for (int round = 0; round < 3; ++round)
    {
        peer.SendUser({0, 1, static_cast<uint8_t>('a' + round)});
        Bytes data;
        EXPECT_EQ(EventsUntil(manager, EventData, &data), std::vector<SNetEventType>{EventData}) << round;
        EXPECT_EQ(data, Bytes{static_cast<uint8_t>('a' + round)});
    }
    EXPECT_EQ(manager.GetMisfitPacketCountForAllHosts(), before + kSNetMisfitBudget + 1);
    // Now it asks again and falls silent: closed, with the close's reason.
    sendClose();
    uint8_t reason = 0xFF;
    EXPECT_EQ(NextEvent(manager, &reason), EventDisconnect);
    EXPECT_EQ(reason, ErrNoResources);
}

// Relayed connect requests reach no worker on a host that has no relay
// server; any flood waits for the workers within the received pool's
// capacity, the rest dropped and counted.
TEST(SNetWireTest, RequestFloodsWaitWithinTheReceivedPool)
{
    SNetGlobalConfig global;
    global.ReactorModel = 1; // reads a whole burst before the workers run
    global.ThreadAwakeTimeout = 100;
    global.ReactorMaximumReceivedMessages = 16;
    SNetManager manager(global);
    const SNetConnectionConfig config = Channels({0});
    const int host = manager.AddHost(SNetHostTopology(config, 4), "127.0.0.1", 0);
    ConsoleText console;
    const int flooder = OpenLoopbackSocket();
    const sockaddr_in target = Loopback(manager.GetHostPort(host));
    constexpr int kBurst = 200;
    auto flood = [&](uint8_t type)
    {
        const uint64_t counted = manager.GetIncomingPacketCountForAllHosts();
        uint8_t request[kSNetRelayConnectRequestSize] = {};
        for (int i = 0; i < kBurst; ++i)
        {
            WriteSNetConnectRequest(*reinterpret_cast<uint8_t(*)[kSNetConnectRequestSize]>(request),
                                    {static_cast<uint16_t>(i), 0x1235, static_cast<uint16_t>(i + 1), 0}, 1,
                                    config.Resolved().ComputeChecksum());
            request[2] = type;
            sendto(flooder, request, type == kSNetRelayConnectRequest ? sizeof(request) : kSNetConnectRequestSize, 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        }
        for (int i = 0; i < 3000 && manager.GetIncomingPacketCountForAllHosts() < counted + kBurst; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return manager.GetIncomingPacketCountForAllHosts() - counted;
    };
    const uint64_t relayedRead = flood(kSNetRelayConnectRequest);
    EXPECT_GT(relayedRead, 0u);
    EXPECT_NE(console.Text().find("relayed connect request from an address that is not the host's relay server"),
              std::string::npos);
    const uint64_t droppedBefore = manager.GetIncomingPacketDropCountForAllHosts();
    const uint64_t directRead = flood(kSNetConnectRequest);
    EXPECT_GT(directRead, 16u);
    // What the reactor read beyond the pool was dropped, not queued.
    EXPECT_LE(manager.GetReceivedPacketBuffersMade(), 17u);
    EXPECT_GT(manager.GetIncomingPacketDropCountForAllHosts(), droppedBefore);
    close(flooder);
    // No slot was taken: a peer still connects.
    RawPeer peer(manager, host);
    EXPECT_TRUE(peer.Connect(config));
}

// Forwards datagrams between a manager and a peer manager, dropping,
// duplicating and reordering them on a seeded schedule.
class Relay
{
public:
    Relay(int targetPort, unsigned seed, int dropPercent)
        : m_Front(OpenLoopbackSocket()), m_Back(OpenLoopbackSocket()), m_Target(Loopback(targetPort)), m_Random(seed),
          m_DropPercent(dropPercent)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~Relay()
    {
        m_Quit = true;
        m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    int Port() const { return GetBoundPort(m_Front); }
    // Drops every user packet that holds a fragment from now on (a set then never completes).
    void DropFragments(bool drop) { m_DropFragments = drop; }
    int FragmentsSeen() const { return m_Fragments; }

private:
    void Forward(int out, const sockaddr_in& to, const Bytes& datagram)
    {
        sendto(out, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    bool HoldsFragment(const Bytes& d)
    {
        // Fragment-only connections carry no ack block: items start after 6 bytes.
        return d.size() > 9 && (d[0] | d[1]) != 0 && d[6] == 0 && d.size() > 400;
    }
    void Pass(int out, const sockaddr_in& to, const Bytes& datagram)
    {
        const int roll = static_cast<int>(m_Random() % 100);
        if (roll < m_DropPercent)
            return;
        if (roll < m_DropPercent + 10 && !m_Held.empty())
        {
            Forward(out, to, datagram); // this one overtakes the held one
            Forward(out, to, m_Held);
            m_Held.clear();
            return;
        }
        if (roll < m_DropPercent + 20 && m_Held.empty() && out == m_Back)
        {
            m_Held = datagram;
            return;
        }
        Forward(out, to, datagram);
        if (roll >= 90)
            Forward(out, to, datagram); // duplicated
    }
    void Run()
    {
        while (!m_Quit)
        {
            pollfd wait[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(wait, 2, 5) <= 0)
            {
                if (!m_Held.empty())
                    Forward(m_Back, m_Target, m_Held);
                m_Held.clear();
                continue;
            }
            if (wait[0].revents & POLLIN)
            {
                const Bytes d = ReceiveWithin(m_Front, 0, &m_Client);
                if (d.size() > 6 && (d[0] | d[1]) != 0)
                {
                    // Count fragment items of the fragment channel (channel 0, kind 1).
                    if (d[6] == 0 && d.size() > 400)
                        m_Fragments += d.size() > 1000 ? 2 : 1;
                }
                if (m_DropFragments && HoldsFragment(d))
                {
                    m_DropFragments = false;
                    continue;
                }
                Pass(m_Back, m_Target, d);
            }
            if (wait[1].revents & POLLIN)
            {
                const Bytes d = ReceiveWithin(m_Back, 0);
                Pass(m_Front, m_Client, d);
            }
        }
    }

    int m_Front, m_Back;
    sockaddr_in m_Target;
    sockaddr_in m_Client = {};
    std::mt19937 m_Random;
    int m_DropPercent;
    Bytes m_Held;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_DropFragments{false};
    std::atomic<int> m_Fragments{0};
    std::thread m_Thread;
};

TEST(SNetWireTest, ReliableChannelsSurviveALossyRelay)
{
    SNetManager a{SNetGlobalConfig()};
    SNetManager b{SNetGlobalConfig()};
    SNetConnectionConfig config = Channels({3, 5});
    config.ResendTimeout = 100;
    const int hostA = a.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    const int hostB = b.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    Relay relay(b.GetHostPort(hostB), 7, 10);
    uint8_t error = 0;
    const int connection = a.Connect(hostA, "127.0.0.1", relay.Port(), 0, &error);
    ASSERT_EQ(WaitFor(a, EventConnect), EventConnect);
    ASSERT_EQ(WaitFor(b, EventConnect), EventConnect);
    constexpr int kCount = 200;
    std::vector<int> plain(kCount, 0);
    std::vector<int> ordered;
    int sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<uint8_t> buffer(2048);
    while ((ordered.size() < kCount || std::count(plain.begin(), plain.end(), 0) > 0) &&
           std::chrono::steady_clock::now() < end)
    {
        if (sent < kCount)
        {
            const uint8_t body[2] = {static_cast<uint8_t>(sent), static_cast<uint8_t>(sent >> 8)};
            if (a.QueueMessageForSending(hostA, connection, 0, body, 2, &error) &&
                a.QueueMessageForSending(hostA, connection, 1, body, 2, &error))
                ++sent;
            if (sent % 8 == 0)
                a.SendQueuedMessages(hostA, connection, &error);
        }
        int host = 0, from = 0, channel = 0, size = 0;
        const SNetEventType type =
            b.Receive(&host, &from, &channel, buffer.data(), static_cast<int>(buffer.size()), &size, &error);
        if (type == EventData)
        {
            const int value = buffer[0] | buffer[1] << 8;
            if (channel == 0)
                ++plain[static_cast<size_t>(value)];
            else
                ordered.push_back(value);
        }
        else
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(std::count(plain.begin(), plain.end(), 1), kCount); // each once
    ASSERT_EQ(ordered.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(ordered[static_cast<size_t>(i)], i);
}

TEST(SNetWireTest, AFragmentLostOnAnUnreliableChannelLosesTheMessage)
{
    SNetManager a{SNetGlobalConfig()};
    SNetManager b{SNetGlobalConfig()};
    const SNetConnectionConfig config = Channels({1});
    const int hostA = a.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    const int hostB = b.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    Relay relay(b.GetHostPort(hostB), 1, 0);
    uint8_t error = 0;
    const int connection = a.Connect(hostA, "127.0.0.1", relay.Port(), 0, &error);
    ASSERT_EQ(WaitFor(a, EventConnect), EventConnect);
    ASSERT_EQ(WaitFor(b, EventConnect), EventConnect);
    const Bytes message(2000, 'm');
    ASSERT_TRUE(a.Send(hostA, connection, 0, message.data(), 2000, &error));
    Bytes got;
    ASSERT_EQ(WaitFor(b, EventData, &got), EventData);
    EXPECT_EQ(got, message);
    EXPECT_EQ(relay.FragmentsSeen(), 4);
    relay.DropFragments(true);
    ASSERT_TRUE(a.Send(hostA, connection, 0, message.data(), 2000, &error));
    EXPECT_EQ(WaitFor(b, EventData, &got, nullptr, 300), EventNothing);
}
} // namespace
