#include <gtest/gtest.h>

#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetWebSocketHost.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The test's own libwebsockets client: offers the transport's protocol,
// sends what it is given and records what the server does.
class TestClient
{
public:
    TestClient(int port, Bytes message) : m_Message(std::move(message))
    {
        m_Protocols[0].name = "dadodeduz";
        m_Protocols[0].callback = &Callback;
        lws_context_creation_info info;
        memset(&info, 0, sizeof(info));
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = m_Protocols;
        info.gid = info.uid = -1;
        info.user = this;
        m_Context = lws_create_context(&info);
        lws_client_connect_info connect;
        memset(&connect, 0, sizeof(connect));
        connect.context = m_Context;
        connect.address = "127.0.0.1";
        connect.port = port;
        connect.path = "/";
        connect.host = connect.origin = "127.0.0.1";
        connect.protocol = "dadodeduz";
        lws_client_connect_via_info(&connect);
        m_Thread = std::thread(
            [this]
            {
                while (!m_Quit)
                    lws_service(m_Context, 0);
            });
    }
    ~TestClient()
    {
        m_Quit = true;
        lws_cancel_service(m_Context);
        m_Thread.join();
        lws_context_destroy(m_Context);
    }
    std::atomic<bool> established{false}, closed{false};
    std::atomic<int> closeStatus{0};

private:
    static int Callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t length)
    {
        lws_context* context = lws_get_context(wsi);
        TestClient* self = context != nullptr ? static_cast<TestClient*>(lws_context_user(context)) : nullptr;
        if (self == nullptr)
            return 0;
        switch (reason)
        {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            self->established = true;
            if (!self->m_Message.empty())
                lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
        {
            std::vector<uint8_t> buffer(LWS_PRE + self->m_Message.size());
            std::copy(self->m_Message.begin(), self->m_Message.end(), buffer.begin() + LWS_PRE);
            lws_write(wsi, buffer.data() + LWS_PRE, self->m_Message.size(), LWS_WRITE_BINARY);
            break;
        }
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
            if (length >= 2)
                self->closeStatus = static_cast<const uint8_t*>(in)[0] << 8 | static_cast<const uint8_t*>(in)[1];
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            self->closed = true;
            break;
        default:
            break;
        }
        return 0;
    }
    lws_protocols m_Protocols[2] = {};
    Bytes m_Message;
    lws_context* m_Context = nullptr;
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
};

struct Event
{
    SNetEventType type = EventNothing;
    int host = 0, connection = 0, channel = 0, size = 0;
    uint8_t error = 0;
    Bytes data;
};

Event WaitEvent(SNetManager& manager, int milliseconds = 5000)
{
    Event e;
    Bytes buffer(300000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        e.type = manager.Receive(&e.host, &e.connection, &e.channel, buffer.data(), static_cast<int>(buffer.size()),
                                 &e.size, &e.error);
        if (e.type != EventNothing)
        {
            if (e.type == EventData)
                e.data.assign(buffer.begin(), buffer.begin() + e.size);
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return e;
}

template <typename Condition> bool WaitUntil(Condition condition, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

SNetHostTopology Topology(uint32_t pingTimeout = 500, uint32_t disconnectTimeout = 2000)
{
    SNetConnectionConfig config;
    for (int channel = 0; channel < 10; ++channel) // channels 0 to 9
        config.AddChannel(3);
    config.PingTimeout = pingTimeout;
    config.DisconnectTimeout = disconnectTimeout;
    return SNetHostTopology(config, 4);
}

TEST(SNetWebSocketTest, AcceptsAClientAndDeliversItsMessageOnItsChannel)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    LogEntryCapture log;
    EXPECT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), -1);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "web socket server has been already existed"),
              messages.end());
    const int port = manager.GetHostPort(kSNetWebSocketHostId);
    ASSERT_GT(port, 0);

    TestClient client(port, {3, 'h', 'i'});
    const Event connected = WaitEvent(manager);
    ASSERT_EQ(connected.type, EventConnect);
    EXPECT_EQ(connected.host, kSNetWebSocketHostId);
    const Event data = WaitEvent(manager);
    ASSERT_EQ(data.type, EventData);
    EXPECT_EQ(data.connection, connected.connection);
    EXPECT_EQ(data.channel, 3);
    EXPECT_EQ(data.data, (Bytes{'h', 'i'}));
    EXPECT_TRUE(manager.RemoveHost(kSNetWebSocketHostId));
    EXPECT_FALSE(manager.RemoveHost(kSNetWebSocketHostId));
}

TEST(SNetWebSocketTest, IdleConnectionIsClosedWithNormalStatusAfterTheTimeout)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(50, 300), "127.0.0.1", 0), kSNetWebSocketHostId);
    TestClient client(manager.GetHostPort(kSNetWebSocketHostId), {});
    ASSERT_EQ(WaitEvent(manager).type, EventConnect);
    EXPECT_TRUE(WaitUntil([&] { return client.closed.load(); }));
    EXPECT_EQ(client.closeStatus, 1000);
    EXPECT_EQ(WaitEvent(manager).type, EventDisconnect);
}

TEST(SNetWebSocketTest, TwoTransportsExchangeMessagesBothWays)
{
    SNetManager server{SNetGlobalConfig()}, client{SNetGlobalConfig()};
    ASSERT_EQ(server.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    ASSERT_EQ(client.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    uint8_t error = 0;
    const int connection =
        client.Connect(kSNetWebSocketHostId, "127.0.0.1", server.GetHostPort(kSNetWebSocketHostId), 0, &error);
    ASSERT_GT(connection, 0);
    EXPECT_EQ(WaitEvent(client).type, EventConnect);
    const Event accepted = WaitEvent(server);
    ASSERT_EQ(accepted.type, EventConnect);

    const Bytes big(server.GetMaxPacketSize() * 64, 0x42);
    ASSERT_TRUE(client.Send(kSNetWebSocketHostId, connection, 7, big.data(), static_cast<int>(big.size()), &error));
    const Event got = WaitEvent(server);
    EXPECT_EQ(got.channel, 7);
    EXPECT_EQ(got.data, big);
    ASSERT_TRUE(server.Send(kSNetWebSocketHostId, accepted.connection, 0, "ok", 2, &error));
    EXPECT_EQ(WaitEvent(client).data, (Bytes{'o', 'k'}));
    int port = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    client.GetConnectionInfo(kSNetWebSocketHostId, connection, &port, &network, &node, &error);
    EXPECT_EQ(error, ErrWrongOperation);

    // A channel the topology does not have is refused on sending.
    {
        LogEntryCapture log;
        EXPECT_FALSE(client.Send(kSNetWebSocketHostId, connection, 10, "no", 2, &error));
        EXPECT_EQ(error, ErrChannel);
        const std::vector<std::string> messages = log.Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "Wrong channelId {10} for connectionId {1}"),
                  messages.end());
    }
    // Longer than MaxPacketSize x 128 is refused on sending.
    const Bytes tooLong(server.GetMaxPacketSize() * 128 + 1, 1);
    EXPECT_FALSE(
        client.Send(kSNetWebSocketHostId, connection, 0, tooLong.data(), static_cast<int>(tooLong.size()), &error));
    EXPECT_EQ(error, ErrMessageTooLong);

    client.Disconnect(kSNetWebSocketHostId, connection, &error);
    EXPECT_EQ(error, ErrNone);
    EXPECT_EQ(WaitEvent(client).type, EventDisconnect);
    EXPECT_EQ(WaitEvent(server).type, EventDisconnect);
    client.Disconnect(kSNetWebSocketHostId, connection, &error);
    EXPECT_EQ(error, ErrWrongOperation);
}

TEST(SNetWebSocketTest, AFailedClientConnectionReportsATimeout)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    // A port nobody listens on: the one this host's server just left.
    SNetManager other{SNetGlobalConfig()};
    other.AddWsHost(Topology(), "127.0.0.1", 0);
    const int closedPort = other.GetHostPort(kSNetWebSocketHostId);
    other.RemoveHost(kSNetWebSocketHostId);
    uint8_t error = 0;
    const int connection = manager.Connect(kSNetWebSocketHostId, "127.0.0.1", closedPort, 0, &error);
    ASSERT_GT(connection, 0);
    const Event failed = WaitEvent(manager);
    EXPECT_EQ(failed.type, EventDisconnect);
    EXPECT_EQ(failed.connection, connection);
    EXPECT_EQ(failed.error, ErrTimeout);
}

TEST(SNetWebSocketTest, MessagesAreJoinedCheckedAndDroppedByTheirLength)
{
    SNetManager manager{SNetGlobalConfig()};
    std::unique_ptr<SNetWebSocketHost> host = SNetWebSocketHost::Create(Topology(), "127.0.0.1", 0, 100);
    ASSERT_TRUE(host);
    const int connection = host->AdoptConnection();
    const uint8_t parts[] = {5, 'a', 'b', 'c'};
    host->OnFragment(connection, parts, 2, true, false);
    host->OnFragment(connection, parts + 2, 2, false, true);
    host->OnFragment(connection, nullptr, 0, true, true); // no channel byte
    const Bytes limit(100 * 128, 9), over(100 * 128 + 1, 9);
    ConsoleText console;
    const uint8_t unknownChannel[] = {10, 'x'};
    host->OnFragment(connection, unknownChannel, sizeof(unknownChannel), true, true);
    EXPECT_NE(console.Text().find("Received web socket message for non-existing channel {10}; it has been dropped\n"),
              std::string::npos);
    host->OnFragment(connection, over.data(), over.size(), true, true);
    host->OnFragment(connection, limit.data(), limit.size(), true, true);
    EXPECT_NE(console.Text().find("Received web socket message is too long to be handled. Max message length should "
                                  "be <= {12800}\n"),
              std::string::npos);
    Bytes buffer(20000);
    int id = 0, channel = 0, size = 0;
    uint8_t error = 0;
    ASSERT_EQ(host->Receive(&id, &channel, buffer.data(), 1, &size, &error), EventData);
    EXPECT_EQ(error, ErrMessageTooLong);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(host->Receive(&id, &channel, buffer.data(), 20000, &size, &error), EventData);
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{'a', 'b', 'c'}));
    ASSERT_EQ(host->Receive(&id, &channel, buffer.data(), 20000, &size, &error), EventData);
    EXPECT_EQ(size, 100 * 128 - 1);
    EXPECT_EQ(host->Receive(&id, &channel, buffer.data(), 20000, &size, &error), EventNothing);
}
} // namespace

namespace
{
// The manager's next event within the time, taken with a buffer of the given size.
Event NextEvent(SNetManager& manager, int bufferSize, int milliseconds = 4000)
{
    Event e;
    Bytes buffer(static_cast<size_t>(bufferSize) + 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        e.type = manager.Receive(&e.host, &e.connection, &e.channel, buffer.data(), bufferSize, &e.size, &e.error);
        if (e.type != EventNothing)
            return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return e;
}

// A message too long for the caller's buffer is reported once, kept for a
// larger buffer, and dropped by the next call that cannot take it: neither
// the WebSocket host (polled first) nor a UDP host stays stuck on it.
TEST(SNetWebSocketTest, AMessageLongerThanTheBufferIsReportedOnceThenDropped)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    TestClient client(manager.GetHostPort(kSNetWebSocketHostId), Bytes(101, 3));
    ASSERT_EQ(NextEvent(manager, 10).type, EventConnect);
    Event first = NextEvent(manager, 10);
    ASSERT_EQ(first.type, EventData);
    EXPECT_EQ(first.error, ErrMessageTooLong);
    EXPECT_EQ(first.size, 100);

    SNetConnectionConfig config;
    config.AddChannel(0);
    const int udp = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    SNetManager peer{SNetGlobalConfig()};
    const int peerHost = peer.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    uint8_t error = 0;
    const int connection = peer.Connect(peerHost, "127.0.0.1", manager.GetHostPort(udp), 0, &error);
    ASSERT_EQ(WaitEvent(peer).type, EventConnect);
    LogEntryCapture log;
    const Event connected = NextEvent(manager, 10);
    EXPECT_EQ(connected.type, EventConnect);
    EXPECT_EQ(connected.host, udp);

    const Bytes large(50, 'l'), small(5, 's');
    ASSERT_TRUE(peer.Send(peerHost, connection, 0, large.data(), 50, &error));
    Event reported = NextEvent(manager, 10);
    EXPECT_EQ(reported.type, EventData);
    EXPECT_EQ(reported.error, ErrMessageTooLong);
    ASSERT_TRUE(peer.Send(peerHost, connection, 0, small.data(), 5, &error));
    Event next = NextEvent(manager, 10);
    EXPECT_EQ(next.type, EventData);
    EXPECT_EQ(next.error, ErrNone);
    EXPECT_EQ(next.size, 5);
    EXPECT_EQ(manager.GetOversizedMessageDropCount(), 2u);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(),
                  "Message of {50} bytes did not fit the receive buffer of {10} bytes twice and has been dropped"),
        messages.end());
}

TEST(SNetWebSocketTest, ExceptionConnectionsAreRefusedWithTheirLine)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    LogEntryCapture log;
    uint8_t error = 0;
    EXPECT_EQ(manager.Connect(kSNetWebSocketHostId, "127.0.0.1", 9, 1, &error), 0);
    EXPECT_EQ(error, ErrConnection);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Web socket doesn't support exception connections"),
              messages.end());
}
} // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A client of the test's own on a plain TCP socket: the handshake, then the
// frames exactly as given.
class RawClient
{
public:
    static constexpr const char* kHandshake =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Protocol: dadodeduz\r\n\r\n";

    // `withHandshake`: bytes sent in the same segment as the handshake.
    explicit RawClient(int port, const Bytes& withHandshake = {}, const std::string& request = kHandshake)
        : m_Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in server = {};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(m_Socket, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
        Bytes segment(request.begin(), request.end());
        segment.insert(segment.end(), withHandshake.begin(), withHandshake.end());
        Write(segment);
    }
    ~RawClient() { close(m_Socket); }
    void Write(const Bytes& bytes) { (void)!send(m_Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Without waiting: what the socket takes now of the bytes, the rest of
    // them first on the next call; false when it takes nothing.
    bool TryWrite(const Bytes& bytes)
    {
        if (m_Pending.empty())
            m_Pending = bytes;
        const ssize_t n = send(m_Socket, m_Pending.data(), m_Pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            return false;
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + n);
        return true;
    }
    // What the server sent until it closed the stream, or nothing when it did not within the time.
    bool ClosedWithin(int milliseconds, Bytes* received)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            pollfd wait = {m_Socket, POLLIN, 0};
            if (poll(&wait, 1, 10) <= 0)
                continue;
            uint8_t buffer[512];
            const ssize_t n = recv(m_Socket, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return true;
            received->insert(received->end(), buffer, buffer + n);
        }
        return false;
    }

private:
    int m_Socket;
    Bytes m_Pending;
};

TEST(SNetWebSocketTest, UnmaskedClientFramesCloseTheConnectionAsAProtocolError)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    RawClient client(manager.GetHostPort(kSNetWebSocketHostId));
    ASSERT_EQ(WaitEvent(manager).type, EventConnect);
    // Channel 3 and "hi", masked with 1 2 3 4, then the same unmasked.
    client.Write({0x82, 0x83, 1, 2, 3, 4, 3 ^ 1, 'h' ^ 2, 'i' ^ 3});
    const Event masked = WaitEvent(manager);
    ASSERT_EQ(masked.type, EventData);
    EXPECT_EQ(masked.channel, 3);
    EXPECT_EQ(masked.data, (Bytes{'h', 'i'}));
    client.Write({0x82, 0x03, 3, 'h', 'i'});
    EXPECT_EQ(WaitEvent(manager, 2000).type, EventDisconnect);
    Bytes received;
    ASSERT_TRUE(client.ClosedWithin(2000, &received));
    const Bytes protocolError = {0x88, 0x02, 0x03, 0xEA};
    EXPECT_TRUE(std::search(received.begin(), received.end(), protocolError.begin(), protocolError.end()) !=
                received.end());
}

// A frame that rides in the handshake's own segment is checked like any other.
TEST(SNetWebSocketTest, AnUnmaskedFrameSentWithTheHandshakeIsRefused)
{
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    RawClient client(manager.GetHostPort(kSNetWebSocketHostId), {0x82, 0x03, 3, 'h', 'i'});
    Bytes received;
    ASSERT_TRUE(client.ClosedWithin(3000, &received));
    const Bytes protocolError = {0x88, 0x02, 0x03, 0xEA};
    EXPECT_TRUE(std::search(received.begin(), received.end(), protocolError.begin(), protocolError.end()) !=
                received.end());
    // Whatever the host reported of the connection, the frame is not among it.
    for (Event e = WaitEvent(manager, 500); e.type != EventNothing; e = WaitEvent(manager, 500))
        EXPECT_NE(e.type, EventData);
}

// A server that accepts the TCP connection and never answers the handshake:
// the connect is given up after ConnectTimeout as a time-out.
TEST(SNetWebSocketTest, AConnectToAServerThatStallsTimesOut)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0); // the kernel accepts; nothing ever answers
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    SNetHostTopology topology = Topology();
    topology.DefaultConfig.ConnectTimeout = 300;
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(topology, "127.0.0.1", 0), kSNetWebSocketHostId);
    uint8_t error = 0;
    const auto start = std::chrono::steady_clock::now();
    const int connection = manager.Connect(kSNetWebSocketHostId, "127.0.0.1", ntohs(address.sin_port), 0, &error);
    ASSERT_GT(connection, 0);
    const Event failed = WaitEvent(manager, 3000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failed.type, EventDisconnect);
    EXPECT_EQ(failed.connection, connection);
    EXPECT_EQ(failed.error, ErrTimeout);
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    // Nothing more is reported for it.
    EXPECT_EQ(WaitEvent(manager, 300).type, EventNothing);
    close(listener);
}

// Frame headers in pieces of every size give the answer of the whole stream.
TEST(SNetWebSocketTest, TheFrameScannerFollowsHeadersAcrossPieces)
{
    Bytes stream = {0x82, 0x81, 1,    2,    3, 4, 9,     // a short masked frame
                    0x82, 0xFE, 0x01, 0x00, 1, 2, 3, 4}; // 256 bytes, 16-bit length
    stream.resize(stream.size() + 256, 7);
    const Bytes longHead = {0x82, 0xFF, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6}; // 64-bit length 2
    stream.insert(stream.end(), longHead.begin(), longHead.end());
    const Bytes unmasked = {0x81, 0x01, 'x'};
    for (size_t piece = 1; piece <= stream.size(); piece += 7)
    {
        SNetClientFrameScanner scanner;
        bool accepted = true;
        for (size_t at = 0; at < stream.size(); at += piece)
            accepted = scanner.Feed(stream.data() + at, std::min(piece, stream.size() - at)) && accepted;
        EXPECT_TRUE(accepted) << piece;
        EXPECT_FALSE(scanner.Feed(unmasked.data(), unmasked.size())) << piece;
        EXPECT_FALSE(scanner.Feed(stream.data(), 7)) << piece; // and stays refused
    }
    // After a handshake head, "\r\n" pairs inside it included, the frames are followed.
    const std::string head = RawClient::kHandshake;
    Bytes handshake(head.begin(), head.end());
    handshake.insert(handshake.end(), unmasked.begin(), unmasked.end());
    for (size_t piece = 1; piece <= handshake.size(); ++piece)
    {
        SNetClientFrameScanner scanner(true);
        bool accepted = true;
        for (size_t at = 0; at < head.size(); at += piece)
            accepted = scanner.Feed(handshake.data() + at, std::min(piece, head.size() - at)) && accepted;
        EXPECT_TRUE(accepted) << piece;
        EXPECT_FALSE(scanner.Feed(handshake.data() + head.size(), unmasked.size())) << piece;
    }
}
} // namespace

namespace
{
// A masked client frame: opcode byte, payload up to 125 bytes.
Bytes ClientFrame(uint8_t opcode, const Bytes& payload)
{
    Bytes frame = {opcode, static_cast<uint8_t>(0x80 | payload.size()), 1, 2, 3, 4};
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(static_cast<uint8_t>(payload[i] ^ (i % 4 + 1)));
    return frame;
}
} // namespace

// A WebSocket client that sends pings and messages without ever reading,
// until the host stops taking them, then leaves: the host lets the
// connection go, a UDP connection of the same transport goes on being
// served, and the transport shuts down.
TEST(SNetWebSocketTest, AClientThatFloodsWithoutReadingThenLeavesStopsNothing)
{
    auto manager = std::make_unique<SNetManager>(SNetGlobalConfig());
    ASSERT_EQ(manager->AddWsHost(Topology(500, 60000), "127.0.0.1", 0), kSNetWebSocketHostId);
    SNetConnectionConfig config;
    config.AddChannel(0);
    const int udpHost = manager->AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    SNetManager peer{SNetGlobalConfig()};
    const int peerHost = peer.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    uint8_t error = 0;
    const int toServer = peer.Connect(peerHost, "127.0.0.1", manager->GetHostPort(udpHost), 0, &error);
    ASSERT_GT(toServer, 0);
    ASSERT_EQ(WaitEvent(peer).type, EventConnect);
    ASSERT_EQ(WaitEvent(*manager).type, EventConnect);
    {
        RawClient flooder(manager->GetHostPort(kSNetWebSocketHostId));
        ASSERT_EQ(WaitEvent(*manager).type, EventConnect);
        // The host's script answers every message with a larger one, which
        // the client never takes.
        std::atomic<bool> flooding{true};
        std::thread answering(
            [&]
            {
                Bytes buffer(70000);
                const Bytes answer(4000, 'e');
                while (flooding)
                {
                    int host = 0, connection = 0, channel = 0, size = 0;
                    uint8_t ignored = 0;
                    const SNetEventType type = manager->Receive(&host, &connection, &channel, buffer.data(),
                                                                static_cast<int>(buffer.size()), &size, &ignored);
                    if (type == EventData && host == kSNetWebSocketHostId)
                        manager->Send(host, connection, 0, answer.data(), static_cast<int>(answer.size()), &ignored);
                    else if (type == EventNothing)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        Bytes burst;
        const Bytes ping = ClientFrame(0x89, Bytes(125, 'p'));
        Bytes message = {0x82, 0xFE, 0xEA, 0x60, 1, 2, 3, 4};
        message.resize(8 + 60000, 0x11);
        for (int i = 0; i < 64; ++i)
            burst.insert(burst.end(), (i % 2 == 0 ? ping : message).begin(), (i % 2 == 0 ? ping : message).end());
        // Until the host stops reading (the socket's buffers full), at most 16 MiB.
        int refusedInARow = 0;
        for (int i = 0; i < 2000 && refusedInARow < 200; ++i)
        {
            if (flooder.TryWrite(burst))
                refusedInARow = 0;
            else
            {
                ++refusedInARow;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        flooding = false;
        answering.join();
    }
    // The host lets the client's connection go.
    Event left;
    for (int i = 0; i < 20000 && left.type != EventDisconnect; ++i)
        left = WaitEvent(*manager, 50);
    EXPECT_EQ(left.type, EventDisconnect);
    EXPECT_EQ(left.host, kSNetWebSocketHostId);
    // The UDP connection is still served, both ways.
    const Bytes hello = {'u', 'd', 'p'};
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(peer.Send(peerHost, toServer, 0, hello.data(), 3, &error));
        // The WebSocket host's events come first and are passed over.
        Event e;
        e.host = -1;
        for (int i = 0; i < 5000 && e.host != udpHost; ++i)
            e = WaitEvent(*manager, 50);
        ASSERT_EQ(e.host, udpHost) << round;
        ASSERT_EQ(e.type, EventData) << round;
        EXPECT_EQ(e.data, hello);
    }
    manager.reset(); // the transport's quit ends
}

namespace
{
bool Holds(const Bytes& bytes, const Bytes& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}
} // namespace

// A handshake that finds no free connection is answered over HTTP with 503,
// never upgraded; the connection that holds the only id is untouched.
TEST(SNetWebSocketTest, AHandshakeWithoutAFreeConnectionIsRefusedBeforeTheUpgrade)
{
    SNetManager manager{SNetGlobalConfig()};
    SNetConnectionConfig config;
    config.AddChannel(0);
    ASSERT_EQ(manager.AddWsHost(SNetHostTopology(config, 1), "127.0.0.1", 0), kSNetWebSocketHostId);
    RawClient first(manager.GetHostPort(kSNetWebSocketHostId));
    ASSERT_EQ(WaitEvent(manager).type, EventConnect);
    RawClient second(manager.GetHostPort(kSNetWebSocketHostId));
    Bytes answer;
    ASSERT_TRUE(second.ClosedWithin(3000, &answer));
    const std::string text(answer.begin(), answer.end());
    EXPECT_EQ(text.rfind("HTTP/1.", 0), 0u) << text;
    EXPECT_EQ(text.find(" 503 "), 8u) << text;
    EXPECT_EQ(text.find("101"), std::string::npos) << text;
    // The first client's message still arrives.
    first.Write(ClientFrame(0x82, {0, 'h', 'i'}));
    const Event got = WaitEvent(manager);
    ASSERT_EQ(got.type, EventData);
    EXPECT_EQ(got.data, (Bytes{'h', 'i'}));
}

// A close frame a server must fail the connection for is answered with the
// failure's status, and its payload is not sent back.
TEST(SNetWebSocketTest, ABadCloseFrameIsAnsweredWithItsStatusNotEchoed)
{
    struct Case
    {
        const char* what;
        Bytes payload;
        Bytes status;
    };
    const Case cases[] = {
        {"reason not UTF-8", {0x03, 0xE8, 'o', 0xC3, 0x28, 'k'}, {0x03, 0xEF}},
        {"a surrogate in the reason", {0x03, 0xE8, 0xED, 0xA0, 0x80}, {0x03, 0xEF}},
        {"one byte", {0x03}, {0x03, 0xEA}},
    };
    for (const Case& c : cases)
    {
        SNetManager manager{SNetGlobalConfig()};
        ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
        RawClient client(manager.GetHostPort(kSNetWebSocketHostId));
        ASSERT_EQ(WaitEvent(manager).type, EventConnect) << c.what;
        client.Write(ClientFrame(0x88, c.payload));
        Bytes received;
        ASSERT_TRUE(client.ClosedWithin(3000, &received)) << c.what;
        EXPECT_TRUE(Holds(received, Bytes{0x88, 0x02, c.status[0], c.status[1]})) << c.what;
        if (c.payload.size() > 2)
        {
            EXPECT_FALSE(Holds(received, Bytes(c.payload.begin() + 2, c.payload.end()))) << c.what;
        }
        EXPECT_EQ(WaitEvent(manager).type, EventDisconnect) << c.what;
    }
    EXPECT_TRUE(IsWellFormedUTF8(reinterpret_cast<const uint8_t*>("caf\xC3\xA9 \xF0\x9F\x98\x80"), 10));
    EXPECT_FALSE(IsWellFormedUTF8(reinterpret_cast<const uint8_t*>("\xC0\xAF"), 2)); // overlong
    EXPECT_FALSE(IsWellFormedUTF8(reinterpret_cast<const uint8_t*>("\xE2\x82"), 2)); // cut
}

namespace
{
// A guard put on one end of a stream pair, as on an accepted connection:
// `client` is the far end, `library` the descriptor the library keeps.
struct GuardedStream
{
    GuardedStream()
    {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        client = pair[0];
        library = pair[1];
        EXPECT_TRUE(guard.Attach(library));
        // The handshake's head, so that frames are followed after it.
        const std::string head = RawClient::kHandshake;
        (void)!send(client, head.data(), head.size(), MSG_NOSIGNAL);
    }
    ~GuardedStream()
    {
        close(client);
        close(library);
    }
    // Pumps until the guard lets go or the count runs out; the most it held on the way.
    size_t PumpUntilClosed(int pumps, bool* closed)
    {
        size_t most = 0;
        *closed = false;
        for (int i = 0; i < pumps && !*closed; ++i)
        {
            *closed = !guard.Pump();
            most = std::max(most, guard.Held());
        }
        return most;
    }
    // What the library's end reads until its end, false when it has not ended.
    bool LibraryReadsToTheEnd(Bytes* read)
    {
        uint8_t buffer[65536];
        for (int i = 0; i < 1000; ++i)
        {
            const ssize_t n = recv(library, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0)
                return true;
            if (n > 0)
                read->insert(read->end(), buffer, buffer + n);
        }
        return false;
    }
    SNetClientStreamGuard guard;
    int client = -1, library = -1;
};
} // namespace

// A client that leaves, or takes nothing of a flood the library sends it, is
// gone: the guard closes both ends and holds no more than its limit meanwhile.
TEST(SNetWebSocketTest, TheGuardLetsAGoneClientGoAndHoldsAtMostItsLimit)
{
    {
        GuardedStream stream;
        const Bytes frame = ClientFrame(0x82, {0, 'h', 'i'});
        (void)!send(stream.client, frame.data(), frame.size(), MSG_NOSIGNAL);
        shutdown(stream.client, SHUT_WR); // sent, then left
        bool closed = false;
        stream.PumpUntilClosed(100, &closed);
        EXPECT_TRUE(closed);
        Bytes read;
        ASSERT_TRUE(stream.LibraryReadsToTheEnd(&read)); // what it sent, then the end
        EXPECT_TRUE(Holds(read, frame));
    }
    {
        GuardedStream stream;
        // The library writes far more than the client takes; the client never reads.
        const Bytes flood(256 * 1024, 0x42);
        size_t most = 0;
        bool closed = false;
        for (int round = 0; round < 400 && !closed; ++round)
        {
            (void)!send(stream.library, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            most = std::max(most, stream.PumpUntilClosed(4, &closed));
        }
        EXPECT_TRUE(closed);
        EXPECT_LE(most, SNetClientStreamGuard::kHeldLimit + 65536);
        Bytes read;
        EXPECT_TRUE(stream.LibraryReadsToTheEnd(&read));
    }
}

namespace
{
// A head with one line replaced (the line starting with `from`), or added
// when `from` is empty.
std::string Handshake(const std::string& from, const std::string& line)
{
    std::string head = RawClient::kHandshake;
    if (from.empty())
        return head.insert(head.size() - 2, line + "\r\n");
    const size_t at = head.find(from);
    return head.replace(at, head.find("\r\n", at) - at, line);
}

// The status code of an HTTP answer, 0 when it is none.
int StatusOf(const Bytes& answer)
{
    const std::string text(answer.begin(), answer.end());
    return text.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(text.c_str() + 9) : 0;
}
} // namespace

// The opening handshake as RFC 6455 and HTTP/1.1 have a server answer it:
// another protocol version is told the one spoken, and anything that is not
// a well-formed upgrade is a bad request; neither is upgraded, answered
// with a frame or reported as a connection.
TEST(SNetWebSocketTest, HandshakesAServerMustRefuseAreAnsweredWithTheirStatus)
{
    const struct
    {
        const char* what;
        std::string head;
        int status;
    } cases[] = {
        {"another version", Handshake("Sec-WebSocket-Version", "Sec-WebSocket-Version: 99999999999999"), 426},
        {"no version", Handshake("Sec-WebSocket-Version", "X-None: 0"), 426},
        {"a NUL in the path", Handshake("GET", std::string("GET /a\0b HTTP/1.1", 17)), 400},
        {"a plain post", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"a chunked upgrade", Handshake("", "Transfer-Encoding: chunked") + "3\r\nabc\r\n0\r\n\r\n", 400},
        {"not an upgrade", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"HTTP/1.0", Handshake("GET", "GET / HTTP/1.0"), 400},
        {"two keys", Handshake("", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="), 400},
        {"a short key", Handshake("Sec-WebSocket-Key", "Sec-WebSocket-Key: c2hvcnQ="), 400},
        {"a folded line", Handshake("", " folded"), 400},
        {"a bare LF", Handshake("", "X-A: 1\nX-B: 2"), 400},
        {"only bare LFs", "GET / HTTP/1.1\nHost: 127.0.0.1\nUpgrade: websocket\nConnection: Upgrade\n\n", 400},
        {"no end", std::string(RawClient::kHandshake).substr(0, 50) + std::string(16384, 'x'), 400},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SNetManager manager{SNetGlobalConfig()};
        ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
        RawClient client(manager.GetHostPort(kSNetWebSocketHostId), {}, c.head);
        Bytes answer;
        ASSERT_TRUE(client.ClosedWithin(3000, &answer));
        EXPECT_EQ(StatusOf(answer), c.status) << std::string(answer.begin(), answer.end());
        const std::string text(answer.begin(), answer.end());
        EXPECT_EQ(text.find("Sec-WebSocket-Version: 13\r\n") != std::string::npos, c.status == 426) << text;
        EXPECT_EQ(WaitEvent(manager, 200).type, EventNothing);
    }
    // The head the host takes, in every letter case and with extra blanks.
    SNetManager manager{SNetGlobalConfig()};
    ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
    RawClient client(manager.GetHostPort(kSNetWebSocketHostId), {},
                     Handshake("Connection", "connection:  keep-alive, UPGRADE "));
    EXPECT_EQ(WaitEvent(manager).type, EventConnect);
}

// A text message is UTF-8 as a whole, its pieces split anywhere: one that
// is not ends the connection with 1007 and never arrives.
TEST(SNetWebSocketTest, TextThatIsNotUTF8ClosesTheConnectionWithInvalidPayload)
{
    const Bytes euro = {0xE2, 0x82, 0xAC};
    const struct
    {
        const char* what;
        std::vector<Bytes> frames;
        bool delivered;
    } cases[] = {
        {"a lone continuation byte", {ClientFrame(0x81, {3, 'o', 0x80, 'k'})}, false},
        {"a surrogate", {ClientFrame(0x81, {3, 0xED, 0xA0, 0x80})}, false},
        {"cut at the message's end", {ClientFrame(0x01, {3, 'a'}), ClientFrame(0x80, {0xE2, 0x82})}, false},
        {"split across pieces, a ping between",
         {ClientFrame(0x01, {3, euro[0]}), ClientFrame(0x89, {'p'}), ClientFrame(0x80, {euro[1], euro[2]})},
         true},
        {"binary bytes", {ClientFrame(0x82, {3, 0xFF, 0xFE})}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SNetManager manager{SNetGlobalConfig()};
        ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
        RawClient client(manager.GetHostPort(kSNetWebSocketHostId));
        ASSERT_EQ(WaitEvent(manager).type, EventConnect);
        for (const Bytes& frame : c.frames)
            client.Write(frame);
        const Event next = WaitEvent(manager);
        if (c.delivered)
        {
            EXPECT_EQ(next.type, EventData);
            EXPECT_EQ(next.channel, 3);
            continue;
        }
        EXPECT_EQ(next.type, EventDisconnect);
        Bytes received;
        ASSERT_TRUE(client.ClosedWithin(3000, &received));
        EXPECT_TRUE(Holds(received, Bytes{0x88, 0x02, 0x03, 0xEF}));
    }
}

#include "Runtime/Shell/Caching/Digests.h"

namespace
{
std::string Base64(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t group = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                               (i + 2 < size ? uint32_t(data[i + 2]) : 0);
        for (size_t k = 0; k < 4; ++k)
            text.push_back(k <= (size - i) ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return text;
}

// A server of the test's own on a plain TCP socket: it takes one client,
// answers its upgrade, sends the frames as given (unmasked, as a server's
// are) and keeps what the client sends until it closes.
class RawServer
{
public:
    RawServer() : m_Listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 1);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
    }
    ~RawServer() { close(m_Listener); }
    int Port() const { return m_Port; }

    // False when no client came or it did not close within the counts.
    bool Serve(const Bytes& frames, Bytes* received)
    {
        pollfd wait = {m_Listener, POLLIN, 0};
        if (poll(&wait, 1, 5000) <= 0)
            return false;
        const int client = accept(m_Listener, nullptr, nullptr);
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1)
            head.push_back(c);
        const size_t key = head.find("Sec-WebSocket-Key: ");
        const std::string nonce =
            key == std::string::npos ? "" : head.substr(key + 19, head.find("\r\n", key) - key - 19);
        const std::string joined = nonce + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        Sha1Context sha;
        uint8_t digest[kSha1DigestSize];
        Sha1Init(&sha);
        Sha1Update(&sha, joined.data(), joined.size());
        Sha1Final(&sha, digest);
        std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " +
                             Base64(digest, sizeof(digest)) + "\r\nSec-WebSocket-Protocol: dadodeduz\r\n\r\n";
        answer.append(frames.begin(), frames.end());
        (void)!send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        bool closed = false;
        for (int i = 0; i < 500 && !closed; ++i)
        {
            pollfd readable = {client, POLLIN, 0};
            if (poll(&readable, 1, 10) <= 0)
                continue;
            uint8_t buffer[512];
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            closed = n <= 0;
            if (n > 0)
                received->insert(received->end(), buffer, buffer + n);
        }
        close(client);
        return closed;
    }

private:
    int m_Listener;
    int m_Port = 0;
};

// The unmasked status of the first close frame a client sent, 0 for none.
int ClientCloseStatus(const Bytes& stream)
{
    for (size_t at = 0; at + 2 <= stream.size();)
    {
        const uint8_t opcode = stream[at] & 0x0F;
        const size_t length = stream[at + 1] & 0x7F;
        if (at + 6 + length > stream.size() || length > 125)
            return 0;
        const uint8_t* key = &stream[at + 2];
        if (opcode == 8 && length >= 2)
            return (stream[at + 6] ^ key[0]) << 8 | (stream[at + 7] ^ key[1]);
        at += 6 + length;
    }
    return 0;
}
} // namespace

// The host's own connection to a server holds that server to the same
// rule: text that is not UTF-8 closes it with 1007; a whole text arrives.
TEST(SNetWebSocketTest, TextFromTheServerOfAConnectionMustBeUTF8Too)
{
    const struct
    {
        const char* what;
        Bytes frames;
        bool delivered;
    } cases[] = {
        {"not UTF-8", {0x81, 0x03, 3, 0xC3, 0x28}, false},
        {"cut at the message's end", {0x01, 0x02, 3, 0xE2, 0x80, 0x01, 0x82}, false},
        {"UTF-8 in two pieces", {0x01, 0x02, 3, 0xE2, 0x80, 0x02, 0x82, 0xAC}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawServer server;
        SNetManager manager{SNetGlobalConfig()};
        ASSERT_EQ(manager.AddWsHost(Topology(), "127.0.0.1", 0), kSNetWebSocketHostId);
        uint8_t error = 0;
        ASSERT_GT(manager.Connect(kSNetWebSocketHostId, "127.0.0.1", server.Port(), 0, &error), 0);
        Bytes received;
        std::thread serving([&] { server.Serve(c.frames, &received); });
        EXPECT_EQ(WaitEvent(manager).type, EventConnect);
        const Event next = WaitEvent(manager);
        if (c.delivered)
        {
            EXPECT_EQ(next.type, EventData);
            EXPECT_EQ(next.data, (Bytes{0xE2, 0x82, 0xAC}));
            manager.RemoveHost(kSNetWebSocketHostId);
            serving.join();
            continue;
        }
        EXPECT_EQ(next.type, EventDisconnect);
        serving.join();
        EXPECT_EQ(ClientCloseStatus(received), 1007);
    }
}
