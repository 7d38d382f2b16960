#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player's own start-up with a composed folder whose script starts the
// process-wide transport, connects one of its hosts to the other and sends a
// message across loopback.
namespace
{
// A socket of the type bound to a free port on loopback, or -1.
int BoundLoopbackSocket(int type)
{
    const int descriptor = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0)
        return descriptor;
    close(descriptor);
    return -1;
}

// A port on loopback free a moment ago, of the socket type.
int FreePort(int type)
{
    const int probe = BoundLoopbackSocket(type);
    const int port = probe >= 0 ? GetBoundPort(probe) : 0;
    close(probe);
    return port;
}

TEST(TransportPlayerTest, AScriptsTwoHostsExchangeAMessageThroughThePlayer)
{
    TemporaryFolder folder("sorvi-transport-player");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script TransportProbe\n",
                             TestBuildFolder() / "Player" / "TransportProbe" / "Assembly-CSharp.dll"),
              "");
    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("TransportProbe: hosts 0 1 connect 1 error 0"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportProbe: connected, sent 24 bytes error 0"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportProbe: received \"hello over the transport\" on channel 1 datagrams True dropped 0"),
              std::string::npos)
        << log;
}

// The same run while a flood of connect requests from many addresses hits
// the receiving host's port: the script's connect still completes at once.
TEST(TransportPlayerTest, AScriptsConnectCompletesDuringAConnectRequestFlood)
{
    TemporaryFolder folder("sorvi-transport-flood");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script TransportProbe\n",
                             TestBuildFolder() / "Player" / "TransportProbe" / "Assembly-CSharp.dll"),
              "");
    // A port free a moment ago, for the script's receiving host.
    const int port = FreePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    SNetConnectionConfig config; // the script's channels
    config.AddChannel(0);
    config.AddChannel(3);
    std::string log;
    {
        ConnectRequestFlood flood(port, config.Resolved().ComputeChecksum());
        log = RunPlayerInBatchMode(player, "", "SORVI_TRANSPORT_RECEIVER_PORT=" + std::to_string(port));
        EXPECT_GT(flood.Sent(), 1000u);
    }
    EXPECT_NE(log.find("TransportProbe: received \"hello over the transport\" on channel 1"), std::string::npos) << log;
    const size_t took = log.find("TransportProbe: the connect took ");
    ASSERT_NE(took, std::string::npos) << log;
    EXPECT_LT(std::stoi(log.substr(took + 33)), 2000) << log;
}

// The player's WebSocket host connects to the test's, sends with Send, and
// takes the answers with a buffer too small for the first: that one is
// reported once, then dropped, and the next one comes through.
TEST(TransportPlayerTest, AScriptsWebSocketHostSendsAndIsNotHeldByAMessageTooLong)
{
    SNetManager server{SNetGlobalConfig()};
    SNetConnectionConfig config;
    config.AddChannel(0);
    ASSERT_EQ(server.AddWsHost(SNetHostTopology(config, 2), "127.0.0.1", 0), kSNetWebSocketHostId);
    std::atomic<bool> quit{false};
    std::mutex lock;
    std::string heard;
    std::thread answering(
        [&]
        {
            std::vector<uint8_t> buffer(256);
            while (!quit)
            {
                int host = 0, connection = 0, channel = 0, size = 0;
                uint8_t error = 0;
                if (server.Receive(&host, &connection, &channel, buffer.data(), static_cast<int>(buffer.size()), &size,
                                   &error) != EventData)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    heard.assign(buffer.begin(), buffer.begin() + size);
                }
                const std::vector<uint8_t> large(200, 'x');
                server.Send(kSNetWebSocketHostId, connection, 0, large.data(), 200, &error);
                server.Send(kSNetWebSocketHostId, connection, 0, "ok", 2, &error);
            }
        });
    TemporaryFolder folder("sorvi-websocket-player");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script WebSocketProbe\n",
                             TestBuildFolder() / "Player" / "WebSocketProbe" / "Assembly-CSharp.dll"),
              "");
    const std::string log = RunPlayerInBatchMode(
        player, "", "SORVI_PROBE_WEBSOCKET_PORT=" + std::to_string(server.GetHostPort(kSNetWebSocketHostId)));
    quit = true;
    answering.join();
    EXPECT_EQ(heard, "hello over a web socket");
    EXPECT_NE(log.find("WebSocketProbe: connected, sent True error 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("host id out of bound id {65534}"), std::string::npos) << log;
    EXPECT_NE(log.find("WebSocketProbe: too long 200 (1)"), std::string::npos) << log;
    EXPECT_NE(log.find("WebSocketProbe: received \"ok\" after 1 too long"), std::string::npos) << log;
}
// The test's own peer answers the player's connect, then sends from its own
// address what a stranger who forges that address would: packets with
// another session, with ids outside the connection's packets, a malformed
// one, disconnects with another session or a packet id other than 0. The
// script sees none of them: only the peer's own message after them, then the
// peer's close with its reason.
TEST(TransportPlayerTest, AScriptSeesNothingOfPacketsThatDoNotFitItsConnection)
{
    TemporaryFolder folder("sorvi-transport-forged");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script TransportPeerProbe\n",
                             TestBuildFolder() / "Player" / "TransportPeerProbe" / "Assembly-CSharp.dll"),
              "");
    const int peer = BoundLoopbackSocket(SOCK_DGRAM);
    ASSERT_GE(peer, 0);
    std::atomic<bool> answered{false};
    std::thread answering(
        [&]
        {
            constexpr uint16_t kSession = 0x1235;
            sockaddr_in player = {};
            socklen_t length = sizeof(player);
            uint8_t buffer[2048];
            SNetRouting asked = {};
            // The player's connect request.
            for (int i = 0; i < 3000 && !answered; ++i)
            {
                pollfd wait = {peer, POLLIN, 0};
                if (poll(&wait, 1, 10) <= 0)
                    continue;
                const ssize_t n =
                    recvfrom(peer, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&player), &length);
                if (n == static_cast<ssize_t>(kSNetConnectRequestSize) && buffer[2] == kSNetConnectRequest)
                {
                    asked = ReadSNetRouting(buffer);
                    answered = true;
                }
            }
            if (!answered)
                return;
            uint16_t packetId = 500;
            auto send = [&](const std::vector<uint8_t>& datagram) {
                sendto(peer, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&player),
                       sizeof(player));
            };
            auto ping = [&]
            {
                uint8_t bytes[kSNetPingSize];
                WriteSNetPing(bytes, {packetId++, kSession, 1, asked.senderConnection},
                              {1, 0, 0, 0, 0, asked.senderSession});
                send(std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
            };
            auto user = [&](uint16_t id, uint16_t session, const std::string& text)
            {
                std::vector<uint8_t> packet(6);
                WriteBE16(packet.data(), asked.senderConnection);
                WriteBE16(packet.data() + 2, id);
                WriteBE16(packet.data() + 4, session);
                if (text.empty())
                    packet.push_back(9); // a channel the connection does not have
                else
                {
                    packet.push_back(0);
                    packet.push_back(static_cast<uint8_t>(text.size()));
                    packet.insert(packet.end(), text.begin(), text.end());
                }
                send(packet);
            };
            auto disconnect = [&](uint16_t id, uint16_t session)
            {
                uint8_t bytes[kSNetDisconnectSize];
                WriteSNetDisconnect(bytes, {id, session, 1, asked.senderConnection}, ErrNone);
                send(std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
            };
            ping(); // the answer: the player's connection completes
            for (int i = 0; i < 5; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ping();
            }
            user(packetId, kSession ^ 2, "INJECTED by another session");
            user(static_cast<uint16_t>(packetId + 20000), kSession, "INJECTED far ahead");
            user(static_cast<uint16_t>(packetId - 600), kSession, "INJECTED far behind");
            user(packetId, kSession ^ 2, "");
            disconnect(0, kSession ^ 2);
            disconnect(77, kSession);
            user(packetId++, kSession, "hello after the forgeries");
            disconnect(0, kSession);
        });
    const std::string log =
        RunPlayerInBatchMode(player, "", "SORVI_TRANSPORT_PEER_PORT=" + std::to_string(GetBoundPort(peer)));
    answering.join();
    close(peer);
    EXPECT_TRUE(answered);
    EXPECT_NE(log.find("TransportPeerProbe: connected"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportPeerProbe: received \"hello after the forgeries\""), std::string::npos) << log;
    EXPECT_EQ(log.find("INJECTED"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportPeerProbe: disconnected, reason 0"), std::string::npos) << log;
}

// A WebSocket client on a plain socket: the handshake, then masked frames
// sent without waiting and without ever reading what comes back.
int OpenFloodingClient(int port)
{
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 400; ++attempt)
    {
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) == 0)
        {
            const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
                                        "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: dadodeduz\r\n\r\n";
            (void)!send(client, request.data(), request.size(), MSG_NOSIGNAL);
            std::string answer;
            char byte = 0;
            for (int i = 0; i < 2000 && answer.find("\r\n\r\n") == std::string::npos; ++i)
            {
                pollfd wait = {client, POLLIN, 0};
                if (poll(&wait, 1, 10) > 0 && recv(client, &byte, 1, 0) == 1)
                    answer += byte;
            }
            if (answer.find(" 101 ") != std::string::npos)
                return client;
        }
        close(client);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// A WebSocket client that sends pings and messages without reading, while
// the script answers every message with a larger one, then leaves: the
// player's UDP host goes on serving its client, and the script's quit ends
// the run.
TEST(TransportPlayerTest, AWebSocketClientThatFloodsAndLeavesStopsNeitherUdpNorTheQuit)
{
    TemporaryFolder folder("sorvi-transport-websocket-flood");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script TransportServerProbe\n",
                             TestBuildFolder() / "Player" / "TransportServerProbe" / "Assembly-CSharp.dll"),
              "");
    const int webSocketPort = FreePort(SOCK_STREAM), udpPort = FreePort(SOCK_DGRAM);
    std::string log;
    int status = -2;
    std::thread run(
        [&]
        {
            log = RunPlayerInBatchMode(player, "",
                                       "SORVI_PROBE_WEBSOCKET_PORT=" + std::to_string(webSocketPort) +
                                           " SORVI_PROBE_UDP_PORT=" + std::to_string(udpPort),
                                       &status);
        });
    SNetConnectionConfig config;
    config.AddChannel(0);
    SNetManager client{SNetGlobalConfig()};
    const int clientHost = client.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    std::vector<uint8_t> buffer(8192);
    auto next = [&](SNetEventType wanted, int looks)
    {
        for (int i = 0; i < looks; ++i)
        {
            int host = 0, connection = 0, channel = 0, size = 0;
            uint8_t error = 0;
            const SNetEventType type = client.Receive(&host, &connection, &channel, buffer.data(),
                                                      static_cast<int>(buffer.size()), &size, &error);
            if (type == wanted)
                return true;
            if (type == EventNothing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // The player starts its hosts in its own time: its UDP host first answers a connect.
    int connection = 0;
    bool connected = false;
    for (int attempt = 0; attempt < 3 && !connected; ++attempt)
    {
        uint8_t error = 0;
        connection = client.Connect(clientHost, "127.0.0.1", udpPort, 0, &error);
        connected = connection != 0 && next(EventConnect, 12000);
    }
    const int flooder = connected ? OpenFloodingClient(webSocketPort) : -1;
    EXPECT_TRUE(connected);
    EXPECT_GE(flooder, 0);
    if (flooder >= 0)
    {
        std::vector<uint8_t> burst;
        for (int i = 0; i < 64; ++i)
        {
            // A ping, then a message on channel 0, each 125 bytes masked with 1 2 3 4.
            const uint8_t opcode = i % 2 == 0 ? 0x89 : 0x82;
            const uint8_t head[] = {opcode, 0x80 | 125, 1, 2, 3, 4};
            burst.insert(burst.end(), head, head + sizeof(head));
            for (int k = 0; k < 125; ++k)
                burst.push_back(static_cast<uint8_t>((k == 0 && opcode == 0x82 ? 0 : 'p') ^ (k % 4 + 1)));
        }
        size_t at = 0;
        int refusedInARow = 0;
        for (int i = 0; i < 4000 && refusedInARow < 200; ++i)
        {
            const ssize_t n = send(flooder, burst.data() + at, burst.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
            {
                ++refusedInARow;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            refusedInARow = 0;
            at = (at + static_cast<size_t>(n)) % burst.size();
        }
        close(flooder);
    }
    // The UDP client is still served: each message is answered.
    for (int round = 0; connected && round < 3; ++round)
    {
        uint8_t error = 0;
        ASSERT_TRUE(client.Send(clientHost, connection, 0, "hello", 5, &error)) << round;
        EXPECT_TRUE(next(EventData, 12000)) << round;
    }
    uint8_t error = 0;
    client.Send(clientHost, connection, 0, "quit", 4, &error);
    run.join();
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("TransportServerProbe: quitting"), std::string::npos) << log.substr(0, 4000);
    // The host let the client go: reported, or freed at once when the events were full.
    EXPECT_TRUE(log.find("TransportServerProbe: host 65534 connection 1 disconnected") != std::string::npos ||
                log.find("No free events for disconnection events") != std::string::npos)
        << log.substr(0, 4000);
}
} // namespace
