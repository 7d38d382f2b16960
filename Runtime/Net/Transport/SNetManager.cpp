#include "Runtime/Net/Transport/SNetManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetPacket.h"

const char* const kSNetNotInitialisedMessage =
    "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

uint32_t SNetNowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

SNetRandom::SNetRandom()
{
    uint32_t seed[4] = {};
    if (getrandom(seed, sizeof(seed), 0) != static_cast<ssize_t>(sizeof(seed)))
    {
        // The system's source refused: spread the clock as a last resort.
        seed[0] = SNetNowMs() ^ static_cast<uint32_t>(time(nullptr));
        for (int i = 1; i < 4; ++i)
            seed[i] = seed[i - 1] * 1812433253u + 1;
    }
    *this = SNetRandom(seed);
}

SNetRandom::SNetRandom(const uint32_t (&seed)[4]) : m_X(seed[0]), m_Y(seed[1]), m_Z(seed[2]), m_W(seed[3])
{
    if ((m_X | m_Y | m_Z | m_W) == 0)
        m_W = 1; // xorshift never leaves the all-zero state
}

uint32_t SNetRandom::Next()
{
    const uint32_t s = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ s ^ (s >> 8);
    return m_W;
}

namespace
{
// Slot states of a connection.
enum SlotState : int
{
    kSlotFree = 1,
    kSlotTaken = 0,
    kSlotConnecting = 4,
    kSlotAccepted = 20,
    kSlotConnectedUnreported = 8,
    kSlotConnected = 12,
    kSlotDisconnectRequested = 2,
    kSlotClosed = 3,
};

constexpr int kOrderingWindow = 66;
constexpr uint8_t kStateChannel = 255;

void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}

void LogWarning(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeWarningEntry);
}

bool IsNewer8(uint8_t s, uint8_t r)
{
    return (r < s && s - r < 128) || (s < r && r - s >= 128);
}

struct QueuedMessage
{
    uint8_t channel = 0;
    std::vector<uint8_t> body; // payload
    uint8_t fragmentSet = 0, fragmentIndex = 0, fragmentCount = 0;
};

struct InFlightGroup
{
    uint16_t id;
    std::vector<uint8_t> bytes; // the whole item, written again unchanged
    uint32_t resendAt;
    uint32_t timeout;
};

struct FragmentSet
{
    uint8_t count = 0;
    int received = 0;
    size_t bytes = 0;
    std::vector<std::vector<uint8_t>> parts;
    std::vector<bool> have;
};

struct ChannelState
{
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint8_t sequenceOut = 0;
    uint8_t newestIn = 0;
    uint8_t fragmentSetOut = 0;
    uint8_t expected = 1; // reliable sequenced
    std::map<uint8_t, std::vector<uint8_t>> ordering;
    std::map<uint8_t, FragmentSet> reassembly;
};

struct Event
{
    SNetEventType type;
    int connection;
    uint8_t channel;
    uint16_t session;
    uint8_t reason;
    std::vector<uint8_t> data;
};

struct Connection
{
    int id = 0;
    int state = kSlotFree;
    uint16_t session = 0;
    uint16_t peerSession = 0;
    uint16_t peerId = 0;
    uint8_t closeReason = 0;
    int protocol = 2;
    const SNetConnectionConfig* config = nullptr;
    sockaddr_storage address = {};
    unsigned addressLength = 0;
    int attemptsLeft = 0;
    bool connectArmed = false;
    uint32_t connectAt = 0;
    bool pingArmed = false;
    uint32_t pingAt = 0;
    bool sendArmed = false;
    uint32_t sendAt = 0;
    bool flushNow = false;
    bool ackArmed = false;
    uint32_t ackAt = 0;
    int ackRepeat = 0;
    uint32_t lastPacketAt = 0;
    uint16_t packetCounter = 0;
    uint32_t peerPingClock = 0;
    uint32_t peerPingArrival = 0;
    int rtt = 0;
    int smallestRtt = -1;
    uint32_t received = 0, lost = 0;
    SNetPacketIdWindow packets;
    SNetReliableWindow reliableIn;
    uint16_t reliableOut = 0;
    std::deque<InFlightGroup> inFlight;
    SNetBandwidthBucket bucket;
    std::deque<QueuedMessage> sendQueue;
    std::vector<ChannelState> channels;

    int WindowBits() const { return config->AckWindowKind == 2 ? 64 : 32; }
    size_t HeaderSize() const { return config->AckWindowKind == 0 ? 6 : config->AckWindowKind == 1 ? 12 : 16; }
};

struct Host
{
    explicit Host(const SNetHostTopology& t) : topology(t) {}
    SNetHostTopology topology;
    int descriptor = -1;
    int family = AF_INET;
    uint16_t largestPacket = 0;
    std::vector<Connection> connections;
    std::deque<Event> events;
};
} // namespace

struct SNetManagerState
{
    SNetGlobalConfig config;
    bool started = false;
    std::mutex lock;
    Host* hosts[kSNetHostTableSize] = {};
    int receiveCursor = 0;
    SNetRandom random;
    int epoll = -1;
    int wake = -1;
    std::atomic<bool> quit{false};
    std::thread reactor;
    std::vector<int> notify;

    // Everything below runs with the lock held.
    Host* HostOf(int hostId, uint8_t* error);
    Connection* ConnectionOf(Host& host, int connectionId, uint8_t* error, bool mustBeConnected);
    void Wake();
    void ResetConnection(Connection& c, uint32_t now);
    void PushEvent(int hostId, Host& host, Event event);
    void Teardown(int hostId, Host& host, Connection& c, uint8_t reason);
    void SendRaw(Host& host, const Connection& c, const uint8_t* data, size_t size);
    void SendRawTo(Host& host, const sockaddr* to, unsigned length, const uint8_t* data, size_t size);
    void SendPing(Host& host, Connection& c, uint32_t now);
    void ConnectAttempt(int hostId, Host& host, Connection& c, uint32_t now);
    void Flush(int hostId, Host& host, Connection& c, uint32_t now, bool force);
    void Tick(uint32_t now);
    void HandleDatagram(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                        unsigned fromLength, uint32_t now);
    void HandleSystem(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                      unsigned fromLength, uint32_t now);
    void HandleUser(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size, uint32_t now);
    void Complete(int hostId, Host& host, Connection& c, uint16_t packetId);
    void Deliver(int hostId, Host& host, Connection& c, const SNetParsedMessage& message);
    void DeliverPayload(int hostId, Host& host, Connection& c, uint8_t channel, const uint8_t* data, size_t size,
                        bool combined);
    void Run();
};

namespace
{
// Delivers what a user packet holds and applies the reliable window to groups.
class Delivery final : public SNetMessageVisitor
{
public:
    Delivery(SNetManagerState& state, int hostId, Host& host, Connection& c)
        : m_State(state), m_HostId(hostId), m_Host(host), m_Connection(c)
    {
    }
    bool OnReliableGroup(uint16_t id) override { return Examine(id); }
    bool OnMessage(const SNetParsedMessage& message) override
    {
        if (message.hasReliableId && !message.inGroup && !Examine(message.reliableId))
            return true;
        m_State.Deliver(m_HostId, m_Host, m_Connection, message);
        return m_Connection.state != kSlotClosed;
    }

private:
    bool Examine(uint16_t id)
    {
        m_Connection.ackRepeat = 3;
        if (!m_Connection.ackArmed)
        {
            m_Connection.ackArmed = true;
            m_Connection.ackAt = SNetNowMs() + m_Connection.config->AckDelay / 2;
        }
        const uint16_t newest = m_Connection.reliableIn.newest;
        switch (m_Connection.reliableIn.Accept(id))
        {
        case SNetReliableWindow::kAccepted:
            return true;
        case SNetReliableWindow::kOldNotAcknowledged:
            PrintfConsole("Warning: not all old messages was acknowledged\n");
            return false;
        case SNetReliableWindow::kTooYoung:
            PrintfConsole("Warning: receive reliable message younger than window size last was {%d} incoming is {%d}\n",
                          newest, id);
            return false;
        case SNetReliableWindow::kTooOld:
            PrintfConsole("Warning: receive reliable message older then window size\n");
            return false;
        case SNetReliableWindow::kDuplicate:
            break;
        }
        return false;
    }

    SNetManagerState& m_State;
    int m_HostId;
    Host& m_Host;
    Connection& m_Connection;
};
} // namespace

Host* SNetManagerState::HostOf(int hostId, uint8_t* error)
{
    if (hostId < 0 || hostId >= kSNetHostTableSize)
    {
        LogError(FormatString("host id out of bound id {%d} max id should be greater 0 and less than {%d}", hostId,
                              kSNetHostTableSize));
        *error = ErrHost;
        return nullptr;
    }
    if (hosts[hostId] == nullptr)
    {
        LogError(FormatString("host id {%d} has been already deleted", hostId));
        *error = ErrHost;
        return nullptr;
    }
    return hosts[hostId];
}

Connection* SNetManagerState::ConnectionOf(Host& host, int connectionId, uint8_t* error, bool mustBeConnected)
{
    if (connectionId <= 0 || connectionId >= static_cast<int>(host.connections.size()))
    {
        *error = ErrConnection;
        return nullptr;
    }
    Connection& c = host.connections[static_cast<size_t>(connectionId)];
    if (mustBeConnected && c.state != kSlotConnected)
    {
        *error = ErrConnection;
        return nullptr;
    }
    return &c;
}

void SNetManagerState::Wake()
{
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof(one));
}

void SNetManagerState::ResetConnection(Connection& c, uint32_t now)
{
    c.attemptsLeft = c.config->MaxConnectionAttempt;
    c.connectArmed = c.pingArmed = c.sendArmed = c.ackArmed = false;
    c.ackRepeat = 0;
    c.rtt = 0;
    c.smallestRtt = -1;
    c.received = c.lost = 0;
    c.lastPacketAt = now - 1500;
    c.addressLength = 0;
    c.peerId = 0;
    c.peerSession = 0;
    c.packets.Reset();
    c.packetCounter = static_cast<uint16_t>(random.Next());
    c.reliableIn.Reset(c.config->AckWindowKind == 2 ? 64 : 32);
    c.reliableOut = 0;
    c.inFlight.clear();
    c.sendQueue.clear();
    c.bucket.Setup(c.config->InitialBandwidth, c.config->BandwidthPeakFactor, now, true);
    c.protocol = 2;
    c.channels.assign(c.config->Channels.size(), ChannelState());
    for (size_t i = 0; i < c.channels.size(); ++i)
    {
        c.channels[i].kind = c.config->Channels[i] < kSNetQosKindCount ? c.config->Channels[i] : 0;
        c.channels[i].flags = SNetQosTable[c.channels[i].kind].flags;
    }
}

void SNetManagerState::PushEvent(int hostId, Host& host, Event event)
{
    host.events.push_back(std::move(event));
    notify.push_back(hostId);
}

void SNetManagerState::Teardown(int hostId, Host& host, Connection& c, uint8_t reason)
{
    if (c.state == kSlotClosed || c.state == kSlotFree)
        return;
    const uint16_t session = c.session;
    ResetConnection(c, SNetNowMs());
    c.closeReason = reason;
    c.state = kSlotClosed;
    PushEvent(hostId, host, {EventDisconnect, c.id, kStateChannel, session, reason, {}});
}

void SNetManagerState::SendRawTo(Host& host, const sockaddr* to, unsigned length, const uint8_t* data, size_t size)
{
    if (sendto(host.descriptor, data, size, MSG_NOSIGNAL, to, length) < 0 && errno != EAGAIN && errno != EINTR)
        PrintfConsole("Error: sent failed\n");
}

void SNetManagerState::SendRaw(Host& host, const Connection& c, const uint8_t* data, size_t size)
{
    SendRawTo(host, reinterpret_cast<const sockaddr*>(&c.address), c.addressLength, data, size);
}

void SNetManagerState::SendPing(Host& host, Connection& c, uint32_t now)
{
    uint8_t ping[kSNetPingSize];
    const uint32_t delay = c.peerPingClock != 0 ? now - c.peerPingArrival : 0;
    WriteSNetPing(ping, {++c.packetCounter, c.session, static_cast<uint16_t>(c.id), c.peerId},
                  {now, c.peerPingClock, delay, 0, 0, c.peerSession});
    SendRaw(host, c, ping, sizeof(ping));
}

void SNetManagerState::ConnectAttempt(int hostId, Host& host, Connection& c, uint32_t now)
{
    if (c.attemptsLeft-- <= 1)
    {
        PrintfConsole("Log: cannot connect after {%d} attempt address {%s}\n", c.config->MaxConnectionAttempt,
                      SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
        Teardown(hostId, host, c, ErrTimeout);
        return;
    }
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {++c.packetCounter, c.session, static_cast<uint16_t>(c.id), 0}, c.protocol,
                            c.config->ComputeChecksum());
    SendRaw(host, c, request, sizeof(request));
    c.connectArmed = true;
    c.connectAt = now + c.config->ConnectTimeout;
}

void SNetManagerState::Complete(int hostId, Host& host, Connection& c, uint16_t packetId)
{
    (void)packetId;
    c.connectArmed = false;
    c.state = kSlotConnectedUnreported;
    PushEvent(hostId, host, {EventConnect, c.id, kStateChannel, c.session, 0, {}});
}

// Builds packets from the send queue: unreliable items stand alone, the
// reliable ones of a packet form one group that is kept until acknowledged.
void SNetManagerState::Flush(int hostId, Host& host, Connection& c, uint32_t now, bool force)
{
    c.sendArmed = false;
    const size_t header = c.HeaderSize();
    const size_t packetSize = c.config->PacketSize;
    std::vector<uint8_t> packet;
    std::vector<uint8_t> group;
    auto beginPacket = [&]
    {
        packet.assign(header, 0);
        group.clear();
    };
    auto sendPacket = [&]
    {
        if (!group.empty())
        {
            const uint16_t id = ++c.reliableOut;
            std::vector<uint8_t> item(1, kSNetReliableGroupMarker);
            uint8_t length[2];
            const size_t lengthBytes = WriteSNetLength(length, static_cast<uint16_t>(group.size() + 2));
            item.insert(item.end(), length, length + lengthBytes);
            item.push_back(static_cast<uint8_t>(id >> 8));
            item.push_back(static_cast<uint8_t>(id));
            item.insert(item.end(), group.begin(), group.end());
            packet.insert(packet.end(), item.begin(), item.end());
            const uint32_t rto = std::min<uint32_t>(
                c.config->ResendTimeout,
                static_cast<uint32_t>(1.14 * c.rtt + 1.5 * c.config->AckDelay + 2 * config.MinTimerTimeout));
            c.inFlight.push_back({id, std::move(item), now + rto, rto});
            group.clear();
        }
        if (packet.size() <= header && !force)
            return;
        WriteBE16(packet.data(), c.peerId);
        WriteBE16(packet.data() + 2, ++c.packetCounter);
        WriteBE16(packet.data() + 4, c.session);
        if (c.config->AckWindowKind != 0)
        {
            WriteBE16(packet.data() + 6, c.reliableIn.newest);
            if (c.config->AckWindowKind == 1)
                WriteBE32(packet.data() + 8, static_cast<uint32_t>(c.reliableIn.mask));
            else
            {
                WriteLE32(packet.data() + 8, static_cast<uint32_t>(c.reliableIn.mask));
                WriteLE32(packet.data() + 12, static_cast<uint32_t>(c.reliableIn.mask >> 32));
            }
        }
        c.bucket.Charge(static_cast<uint32_t>(packet.size() + 48), now);
        SendRaw(host, c, packet.data(), packet.size());
        if (c.ackRepeat > 0)
            --c.ackRepeat;
        force = false;
        beginPacket();
    };
    beginPacket();
    while (!c.sendQueue.empty())
    {
        QueuedMessage& message = c.sendQueue.front();
        ChannelState& channel = c.channels[message.channel];
        const bool reliable = (channel.flags & kSNetQosReliable) != 0;
        if (reliable && static_cast<int>(c.inFlight.size()) >= c.WindowBits())
        {
            c.sendArmed = true;
            c.sendAt = now + c.config->AckDelay + static_cast<uint32_t>(c.rtt / 2);
            break;
        }
        const uint32_t wait = c.bucket.Charge(static_cast<uint32_t>(message.body.size() + 30), now);
        if (wait > 0)
        {
            if (wait > c.config->DisconnectTimeout)
            {
                sendPacket();
                Teardown(hostId, host, c, ErrTimeout);
                return;
            }
            c.sendArmed = true;
            c.sendAt = now + wait;
            break;
        }
        std::vector<uint8_t> item;
        item.push_back(message.channel);
        std::vector<uint8_t> body;
        if (channel.flags & kSNetQosFragmented)
            body = {message.fragmentSet, message.fragmentIndex, message.fragmentCount};
        else if (channel.flags & (kSNetQosSequenced | kSNetQosStateUpdate))
            body.push_back(++channel.sequenceOut);
        body.insert(body.end(), message.body.begin(), message.body.end());
        uint8_t length[2];
        const size_t lengthBytes = WriteSNetLength(length, static_cast<uint16_t>(body.size()));
        item.insert(item.end(), length, length + lengthBytes);
        item.insert(item.end(), body.begin(), body.end());
        const size_t groupRoom = reliable ? (group.empty() ? 5 : 0) : 0;
        if (packet.size() + group.size() + groupRoom + item.size() > packetSize)
        {
            if (packet.size() <= header && group.empty())
            {
                c.sendQueue.pop_front(); // cannot fit any packet: refused at queueing, never here
                continue;
            }
            sendPacket();
            continue;
        }
        (reliable ? group : packet).insert((reliable ? group : packet).end(), item.begin(), item.end());
        c.sendQueue.pop_front();
    }
    sendPacket();
}

void SNetManagerState::Tick(uint32_t now)
{
    for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
    {
        Host* host = hosts[hostId];
        if (host == nullptr)
            continue;
        for (Connection& c : host->connections)
        {
            if (c.state == kSlotFree || c.state == kSlotClosed)
                continue;
            if (c.state == kSlotDisconnectRequested)
            {
                uint8_t packet[kSNetDisconnectSize];
                WriteSNetDisconnect(packet, {0, c.session, static_cast<uint16_t>(c.id), c.peerId}, 0);
                SendRaw(*host, c, packet, sizeof(packet));
                Teardown(hostId, *host, c, ErrNone);
                continue;
            }
            if (c.connectArmed && static_cast<int32_t>(now - c.connectAt) >= 0)
                ConnectAttempt(hostId, *host, c, now);
            if (c.state == kSlotClosed)
                continue;
            if (c.pingArmed && static_cast<int32_t>(now - c.pingAt) >= 0)
            {
                if (static_cast<int32_t>(now - c.lastPacketAt) > static_cast<int32_t>(c.config->DisconnectTimeout) ||
                    c.rtt > static_cast<int>(c.config->DisconnectTimeout))
                {
                    PrintfConsole(
                        "Log: connection {%d} has been disconnected by timeout; address {%s}\n", c.id,
                        SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
                    Teardown(hostId, *host, c, ErrTimeout);
                    continue;
                }
                SendPing(*host, c, now);
                c.pingAt = now + (c.state == kSlotAccepted ? c.config->ReducedPingTimeout : c.config->PingTimeout);
            }
            bool resend = false;
            for (InFlightGroup& entry : c.inFlight)
                if (static_cast<int32_t>(now - entry.resendAt) >= 0)
                {
                    // Resent bytes go unchanged; the receiver skips an id it has.
                    std::vector<uint8_t> packet(c.HeaderSize(), 0);
                    packet.insert(packet.end(), entry.bytes.begin(), entry.bytes.end());
                    WriteBE16(packet.data(), c.peerId);
                    WriteBE16(packet.data() + 2, ++c.packetCounter);
                    WriteBE16(packet.data() + 4, c.session);
                    if (c.config->AckWindowKind != 0)
                    {
                        WriteBE16(packet.data() + 6, c.reliableIn.newest);
                        if (c.config->AckWindowKind == 1)
                            WriteBE32(packet.data() + 8, static_cast<uint32_t>(c.reliableIn.mask));
                        else
                        {
                            WriteLE32(packet.data() + 8, static_cast<uint32_t>(c.reliableIn.mask));
                            WriteLE32(packet.data() + 12, static_cast<uint32_t>(c.reliableIn.mask >> 32));
                        }
                    }
                    SendRaw(*host, c, packet.data(), packet.size());
                    entry.resendAt = now + entry.timeout;
                    resend = true;
                }
            (void)resend;
            const bool ackDue = c.ackArmed && static_cast<int32_t>(now - c.ackAt) >= 0;
            if (ackDue)
                c.ackArmed = false;
            if ((c.sendArmed && static_cast<int32_t>(now - c.sendAt) >= 0) || ackDue)
                Flush(hostId, *host, c, now, ackDue && c.ackRepeat > 0);
            if (c.ackRepeat > 0 && !c.ackArmed)
            {
                c.ackArmed = true;
                c.ackAt = now + c.config->AckDelay / 2;
            }
        }
    }
}

void SNetManagerState::HandleDatagram(int hostId, Host& host, const uint8_t* data, size_t size,
                                      const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    if (size <= 5)
    {
        PrintfConsole("Warning: Received packet has size less than Packet header, possible hack attack\n");
        return;
    }
    const uint16_t connectionId = ReadBE16(data);
    if (connectionId == 0)
    {
        HandleSystem(hostId, host, data, size, from, fromLength, now);
        return;
    }
    if (connectionId >= host.connections.size())
    {
        PrintfConsole("Warning: wrong connectionId in received user packet\n");
        return;
    }
    HandleUser(hostId, host, host.connections[connectionId], data, size, now);
}

void SNetManagerState::HandleSystem(int hostId, Host& host, const uint8_t* data, size_t size,
                                    const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    const uint8_t type = data[2];
    if (type < kSNetConnectRequest || type > kSNetPing)
        return; // relay and discovery datagrams are not served by this transport
    if (size < 11)
    {
        PrintfConsole("Warning: received system packet has wrong connection id\n");
        return;
    }
    const SNetRouting routing = ReadSNetRouting(data);
    if (routing.receiverConnection >= host.connections.size())
    {
        PrintfConsole("Warning: received system packet has wrong connection id\n");
        return;
    }
    if (type == kSNetConnectRequest || type == kSNetRelayConnectRequest)
    {
        if (type == kSNetRelayConnectRequest || size < kSNetConnectRequestSize)
            return;
        uint8_t refusal = ErrNone;
        Connection* slot = nullptr;
        for (size_t id = host.topology.SpecialConnectionConfigs.size() + 1; id < host.connections.size(); ++id)
            if (host.connections[id].state == kSlotFree)
            {
                slot = &host.connections[id];
                break;
            }
        if (slot == nullptr)
        {
            PrintfConsole("Warning: no free slot for incoming connection\n");
            refusal = ErrNoResources;
        }
        else if (ReadLE32(data + 11) != kSNetLibraryVersionCurrent)
            refusal = ErrVersionMismatch; // the old layout is read, never spoken
        else if (ReadBE32(data + 15) != slot->config->ComputeChecksum())
            refusal = ErrConfigMismatch;
        if (refusal != ErrNone)
        {
            uint8_t answer[kSNetDisconnectSize];
            WriteSNetDisconnect(answer, {0, 0, 0, routing.senderConnection}, refusal);
            SendRawTo(host, reinterpret_cast<const sockaddr*>(&from), fromLength, answer, sizeof(answer));
            return;
        }
        Connection& c = *slot;
        ResetConnection(c, now);
        c.state = kSlotAccepted;
        c.protocol = 1;
        c.address = from;
        c.addressLength = fromLength;
        c.peerId = routing.senderConnection;
        c.peerSession = routing.senderSession;
        c.lastPacketAt = now;
        SendPing(host, c, now);
        c.pingArmed = true;
        c.pingAt = now + c.config->MinUpdateTimeout;
        return;
    }
    Connection& c = host.connections[routing.receiverConnection];
    if (c.state == kSlotFree || c.state == kSlotClosed || c.state == kSlotDisconnectRequested)
        return;
    if (c.peerSession != 0 && routing.senderSession != c.peerSession)
    {
        PrintfConsole("Warning: received system packet belongs to wrong session\n");
        return;
    }
    if (type == kSNetDisconnect)
    {
        if (size < kSNetDisconnectSize)
            return;
        uint8_t reason = data[15];
        switch (reason)
        {
        case ErrNone:
            break;
        case ErrNoResources:
            PrintfConsole("Log: Connected peer has not got free resources\n");
            break;
        case ErrVersionMismatch:
            PrintfConsole("Log: Library version mismatch\n");
            break;
        case ErrConfigMismatch:
            PrintfConsole("Log: Channel configuration mismatch\n");
            break;
        default:
            PrintfConsole("Error: Hack attack in disconnect packet\n");
            reason = ErrBadMessage;
            break;
        }
        Teardown(hostId, host, c, reason);
        return;
    }
    // A ping: counted first, then checked.
    int lost = 0;
    switch (c.packets.Accept(routing.packetId, &lost))
    {
    case SNetPacketIdWindow::kDuplicate:
        PrintfConsole("Warning: Packet has been already received, connection {%d}\n", c.id);
        return;
    case SNetPacketIdWindow::kTooFarAhead:
        PrintfConsole("Warning: From ping lost enormous amount of packet, connection {%d} will be closed\n", c.id);
        Teardown(hostId, host, c, ErrBadMessage);
        return;
    case SNetPacketIdWindow::kAccepted:
        break;
    }
    c.received += static_cast<uint32_t>(lost + 1);
    c.lost += static_cast<uint32_t>(lost);
    SNetPingFields ping;
    if (!ReadSNetPing(data, size, &ping))
    {
        PrintfConsole("Warning: malformed ping received\n");
        return;
    }
    if (ping.receiverSession != c.session)
        return;
    c.lastPacketAt = now;
    if (ping.echo != 0)
    {
        const int64_t sample = static_cast<int64_t>(now) - ping.echo - ping.delay;
        c.rtt = sample > 0 ? static_cast<int>(sample) : 0;
        if (c.smallestRtt < 0 || c.rtt <= c.smallestRtt)
            c.smallestRtt = c.rtt;
    }
    c.peerPingClock = ping.clock;
    c.peerPingArrival = now;
    c.bucket.Adjust(ping.overflowPercent, c.config->OverflowDropThreshold);
    if (c.bucket.allowedRate == 0)
    {
        PrintfConsole("Warning: From ping, allowed bandwidth is zero; connection {%d} will be closed\n", c.id);
        Teardown(hostId, host, c, ErrTimeout);
        return;
    }
    if (c.state == kSlotConnecting || c.state == kSlotAccepted)
    {
        if (c.peerId == 0)
        {
            c.peerId = routing.senderConnection;
            c.peerSession = routing.senderSession;
        }
        SendPing(host, c, now);
        c.pingArmed = true;
        c.pingAt = now + c.config->ReducedPingTimeout;
        c.protocol = 1;
        Complete(hostId, host, c, routing.packetId);
    }
}

void SNetManagerState::HandleUser(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size, uint32_t now)
{
    if (c.state != kSlotConnected && c.state != kSlotConnectedUnreported && c.state != kSlotAccepted)
        return;
    if (ReadBE16(data + 4) != c.peerSession)
    {
        PrintfConsole("Warning: received user packet belongs to wrong session\n");
        return;
    }
    const uint16_t packetId = ReadBE16(data + 2);
    int lost = 0;
    switch (c.packets.Accept(packetId, &lost))
    {
    case SNetPacketIdWindow::kDuplicate:
        PrintfConsole("Log: Packet has been already received, connection {%d}\n", c.id);
        return;
    case SNetPacketIdWindow::kTooFarAhead:
        PrintfConsole("Warning: lost enormous amount of packet, connection {%d} will be closed\n", c.id);
        Teardown(hostId, host, c, ErrBadMessage);
        return;
    case SNetPacketIdWindow::kAccepted:
        break;
    }
    c.received += static_cast<uint32_t>(lost + 1);
    c.lost += static_cast<uint32_t>(lost);
    c.lastPacketAt = now;
    if (size - kSNetUserHeaderSize > host.largestPacket)
    {
        PrintfConsole("Warning: received not well-formed packet, connection {%d} will be closed\n", c.id);
        Teardown(hostId, host, c, ErrBadMessage);
        return;
    }
    if (c.state == kSlotAccepted)
        Complete(hostId, host, c, packetId);
    size_t at = kSNetUserHeaderSize;
    if (c.config->AckWindowKind != 0)
    {
        const size_t block = c.config->AckWindowKind == 1 ? 6 : 10;
        if (size - at < block)
        {
            PrintfConsole("Warning: received packet too short to hold regular acks, connection {%d} will be closed\n",
                          c.id);
            Teardown(hostId, host, c, ErrBadMessage);
            return;
        }
        const uint16_t acked = ReadBE16(data + at);
        const uint64_t mask = c.config->AckWindowKind == 1
                                  ? ReadBE32(data + at + 2)
                                  : ReadLE32(data + at + 2) | static_cast<uint64_t>(ReadLE32(data + at + 6)) << 32;
        at += block;
        if (static_cast<uint16_t>(c.reliableOut - acked) >= 513)
            PrintfConsole("Warning: Incoming message has out of window acknowledged id; connection {%d} ack Id {%d} "
                          "out Id {%d}\n",
                          c.id, acked, c.reliableOut);
        else
            for (auto entry = c.inFlight.begin(); entry != c.inFlight.end();)
            {
                const uint16_t behind = static_cast<uint16_t>(acked - entry->id);
                if (behind < c.WindowBits() && (mask >> behind & 1))
                    entry = c.inFlight.erase(entry);
                else
                    ++entry;
            }
    }
    Delivery delivery(*this, hostId, host, c);
    const SNetParseResult result =
        ParseSNetMessages(data + at, size - at, c.config->Channels.data(), c.config->Channels.size(),
                          c.protocol == 0 ? 0 : 1, c.config->MaxCombinedReliableMessageSize >= 256, delivery);
    if (result != kSNetParseOk)
    {
        PrintfConsole("%s", SNetParseWarning(result));
        Teardown(hostId, host, c, ErrBadMessage);
    }
}

void SNetManagerState::DeliverPayload(int hostId, Host& host, Connection& c, uint8_t channel, const uint8_t* data,
                                      size_t size, bool combined)
{
    struct Context
    {
        SNetManagerState* state;
        int hostId;
        Host* host;
        Connection* c;
        uint8_t channel;
    } context = {this, hostId, &host, &c, channel};
    auto push = [](void* raw, const uint8_t* bytes, size_t length)
    {
        Context& ctx = *static_cast<Context*>(raw);
        ctx.state->PushEvent(
            ctx.hostId, *ctx.host,
            {EventData, ctx.c->id, ctx.channel, ctx.c->session, 0, std::vector<uint8_t>(bytes, bytes + length)});
        return true;
    };
    if (combined)
        SplitSNetSubMessages(data, size, c.protocol == 0 ? 0 : 1, c.config->MaxCombinedReliableMessageSize >= 256, push,
                             &context);
    else
        push(&context, data, size);
}

void SNetManagerState::Deliver(int hostId, Host& host, Connection& c, const SNetParsedMessage& message)
{
    ChannelState& channel = c.channels[message.channel];
    if (channel.flags & kSNetQosStateUpdate)
    {
        if (!IsNewer8(message.sequence, channel.newestIn))
            return;
        channel.newestIn = message.sequence;
        // The newest state replaces one the user has not taken yet.
        for (Event& pending : host.events)
            if (pending.type == EventData && pending.connection == c.id && pending.channel == message.channel)
            {
                pending.data.assign(message.payload, message.payload + message.payloadSize);
                return;
            }
        DeliverPayload(hostId, host, c, message.channel, message.payload, message.payloadSize, false);
        return;
    }
    if (channel.flags & kSNetQosFragmented)
    {
        if (message.combined)
        {
            DeliverPayload(hostId, host, c, message.channel, message.payload, message.payloadSize, true);
            return;
        }
        FragmentSet& set = channel.reassembly[message.fragmentSet];
        if (set.count == 0)
        {
            set.count = message.fragmentCount;
            set.parts.assign(set.count, {});
            set.have.assign(set.count, false);
        }
        const size_t limit = static_cast<size_t>(config.MaxPacketSize) * kSNetMaxFragments;
        if (!IsSNetFragmentHeaderValid(message.fragmentIndex, message.fragmentCount, set.count) ||
            set.bytes + message.payloadSize > limit)
        {
            PrintfConsole("%s", SNetParseWarning(kSNetParseBadFragment));
            Teardown(hostId, host, c, ErrBadMessage);
            return;
        }
        if (set.have[message.fragmentIndex])
            return;
        set.have[message.fragmentIndex] = true;
        set.parts[message.fragmentIndex].assign(message.payload, message.payload + message.payloadSize);
        set.bytes += message.payloadSize;
        if (++set.received < set.count)
        {
            // An unreliable set that a far newer one overtook is given up.
            if (channel.reassembly.size() > kOrderingWindow)
                channel.reassembly.erase(channel.reassembly.begin());
            return;
        }
        std::vector<uint8_t> joined;
        joined.reserve(set.bytes);
        for (const std::vector<uint8_t>& part : set.parts)
            joined.insert(joined.end(), part.begin(), part.end());
        channel.reassembly.erase(message.fragmentSet);
        DeliverPayload(hostId, host, c, message.channel, joined.data(), joined.size(), false);
        return;
    }
    if ((channel.flags & kSNetQosSequenced) && (channel.flags & kSNetQosReliable))
    {
        const uint8_t distance = static_cast<uint8_t>(message.sequence - channel.expected);
        if (distance >= kOrderingWindow)
            return;
        channel.ordering.emplace(message.sequence,
                                 std::vector<uint8_t>(message.payload, message.payload + message.payloadSize));
        for (auto next = channel.ordering.find(channel.expected); next != channel.ordering.end();
             next = channel.ordering.find(channel.expected))
        {
            DeliverPayload(hostId, host, c, message.channel, next->second.data(), next->second.size(),
                           message.combined);
            channel.ordering.erase(next);
            ++channel.expected;
        }
        return;
    }
    if (channel.flags & kSNetQosSequenced)
    {
        if (!IsNewer8(message.sequence, channel.newestIn))
            return;
        channel.newestIn = message.sequence;
    }
    DeliverPayload(hostId, host, c, message.channel, message.payload, message.payloadSize, message.combined);
}

void SNetManagerState::Run()
{
    std::vector<uint8_t> buffer(config.MaxPacketSize + 1u);
    const int tick = static_cast<int>(config.ThreadAwakeTimeout == 0 ? 1 : config.ThreadAwakeTimeout);
    const bool polling = config.ReactorModel == 1 || config.ReactorModel == 2;
    uint32_t nextTick = SNetNowMs() + static_cast<uint32_t>(tick);
    while (!quit.load(std::memory_order_acquire))
    {
        epoll_event ready[kSNetHostTableSize + 1];
        const int left = static_cast<int32_t>(nextTick - SNetNowMs());
        const int count = polling ? (usleep(static_cast<useconds_t>(std::max(left, 0)) * 1000), 0)
                                  : epoll_wait(epoll, ready, kSNetHostTableSize + 1, std::max(left, 0));
        std::vector<int> toNotify;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (int i = 0; i < count; ++i)
                if (ready[i].data.u32 == kSNetHostTableSize)
                {
                    uint64_t value;
                    (void)!read(wake, &value, sizeof(value));
                }
            const uint32_t now = SNetNowMs();
            // Every socket is drained until it would block.
            for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
                for (Host* host = hosts[hostId]; host != nullptr;)
                {
                    sockaddr_storage from = {};
                    socklen_t fromLength = sizeof(from);
                    const ssize_t got = recvfrom(host->descriptor, buffer.data(), buffer.size(), 0,
                                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
                    if (got < 0)
                        break;
                    HandleDatagram(hostId, *host, buffer.data(), static_cast<size_t>(got), from, fromLength, now);
                }
            // Requests of the caller's side run at once; timers on the tick.
            for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
                if (Host* host = hosts[hostId])
                    for (Connection& c : host->connections)
                    {
                        if (c.state == kSlotConnecting && !c.connectArmed && c.protocol == 2)
                        {
                            c.protocol = 1;
                            ConnectAttempt(hostId, *host, c, now);
                        }
                        if (c.flushNow)
                        {
                            c.flushNow = false;
                            if (c.state == kSlotConnected)
                                Flush(hostId, *host, c, now, false);
                        }
                    }
            if (static_cast<int32_t>(now - nextTick) >= 0)
            {
                Tick(now);
                nextTick = now + static_cast<uint32_t>(tick);
            }
            toNotify.swap(notify);
        }
        for (int hostId : toNotify)
            if (config.OnEventAvailable != nullptr)
                config.OnEventAvailable(hostId);
    }
}

SNetManager::SNetManager(const SNetGlobalConfig& config) : m_State(std::make_unique<SNetManagerState>())
{
    SNetManagerState& state = *m_State;
    state.config = config;
    if (state.config.ReactorModel > 2)
        state.config.ReactorModel = 0;
    state.epoll = epoll_create1(EPOLL_CLOEXEC);
    state.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.epoll < 0 || state.wake < 0)
    {
        LogError(FormatString("Network initialization failed; error={%d}", errno));
        return;
    }
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.u32 = kSNetHostTableSize;
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, state.wake, &event);
    state.started = true;
    state.reactor = std::thread([&state] { state.Run(); });
}

SNetManager::~SNetManager()
{
    SNetManagerState& state = *m_State;
    state.quit.store(true, std::memory_order_release);
    if (state.reactor.joinable())
    {
        state.Wake();
        state.reactor.join();
    }
    for (Host*& host : state.hosts)
    {
        if (host != nullptr)
            close(host->descriptor);
        delete host;
        host = nullptr;
    }
    if (state.wake >= 0)
        close(state.wake);
    if (state.epoll >= 0)
        close(state.epoll);
}

bool SNetManager::IsStarted() const
{
    return m_State->started;
}

const SNetGlobalConfig& SNetManager::GetConfig() const
{
    return m_State->config;
}

uint16_t SNetManager::GetMaxPacketSize() const
{
    return m_State->config.MaxPacketSize;
}

void SNetManager::SeedRandom(const uint32_t (&seed)[4])
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->random = SNetRandom(seed);
}

int SNetManager::AddHost(const SNetHostTopology& topology, const char* ip, int port)
{
    SNetManagerState& state = *m_State;
    if (topology.TotalConnections() <= 1)
    {
        LogError("maximum hosts connections cannot be 0");
        return -1;
    }
    const uint16_t maximum = state.config.MaxPacketSize;
    bool tooLarge = false;
    if (topology.DefaultConfig.PacketSize > maximum)
    {
        LogWarning(FormatString("Topology default config PacketSize {%d} is greater than global config MaxPacketSize "
                                "{%d} and will be decreased to {%d}",
                                topology.DefaultConfig.PacketSize, maximum, maximum));
        tooLarge = true;
    }
    for (size_t i = 0; i < topology.SpecialConnectionConfigs.size(); ++i)
        if (topology.SpecialConnectionConfigs[i].PacketSize > maximum)
        {
            LogWarning(FormatString("Topology exception config {%d} PacketSize {%d} is greater than global config "
                                    "MaxPacketSize {%d} and will be decreased to {%d}",
                                    static_cast<int>(i), topology.SpecialConnectionConfigs[i].PacketSize, maximum,
                                    maximum));
            tooLarge = true;
        }
    if (tooLarge)
        return -1;
    std::lock_guard<std::mutex> guard(state.lock);
    int slot = -1;
    for (int i = 0; i < kSNetHostTableSize && slot < 0; ++i)
        if (state.hosts[i] == nullptr)
            slot = i;
    if (slot < 0)
    {
        LogError(FormatString("maximum hosts cannot exceed {%d}", kSNetHostTableSize));
        return -1;
    }
    int family = 0;
    const int descriptor = CreateDualModeSocket(ip, port, &family);
    if (descriptor < 0)
    {
        LogError(FormatString("Cannot open socket on ip {%s} and port {%d}; check please your network, most "
                              "probably port has been already occupied",
                              ip != nullptr ? ip : "", port));
        return -1;
    }
    if (topology.DefaultConfig.UdpSocketReceiveBufferMaxSize != 0)
    {
        const int bytes = static_cast<int>(topology.DefaultConfig.UdpSocketReceiveBufferMaxSize);
        if (setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0)
            LogError("Cannot increase udp recv buffer");
    }
    Host* host = new Host(topology);
    host->descriptor = descriptor;
    host->family = family;
    host->connections.resize(static_cast<size_t>(topology.TotalConnections()));
    const uint32_t now = SNetNowMs();
    for (size_t id = 0; id < host->connections.size(); ++id)
    {
        Connection& c = host->connections[id];
        c.id = static_cast<int>(id);
        c.config = &host->topology.ConfigOf(static_cast<int>(id));
        c.session = state.random.NextSession();
        state.ResetConnection(c, now);
        if (c.config->PacketSize > host->largestPacket)
            host->largestPacket = c.config->PacketSize;
    }
    state.hosts[slot] = host;
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.u32 = static_cast<uint32_t>(slot);
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, descriptor, &event);
    state.Wake();
    return slot;
}

bool SNetManager::RemoveHost(int hostId)
{
    SNetManagerState& state = *m_State;
    std::lock_guard<std::mutex> guard(state.lock);
    if (hostId < 0 || hostId >= kSNetHostTableSize || state.hosts[hostId] == nullptr)
    {
        LogError(FormatString("host id {%d} out of bound or host has been already removed", hostId));
        return false;
    }
    // The reactor holds the lock whenever it touches a host, so the host is
    // released here once no thread can still see it.
    Host* host = state.hosts[hostId];
    epoll_ctl(state.epoll, EPOLL_CTL_DEL, host->descriptor, nullptr);
    close(host->descriptor);
    state.hosts[hostId] = nullptr;
    delete host;
    return true;
}

void SNetManager::ReceiveDatagram(int hostId, const void* data, size_t size, const void* fromAddress,
                                  unsigned fromLength)
{
    std::vector<int> toNotify;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        if (hostId < 0 || hostId >= kSNetHostTableSize || m_State->hosts[hostId] == nullptr ||
            fromLength > sizeof(sockaddr_storage))
            return;
        sockaddr_storage from = {};
        memcpy(&from, fromAddress, fromLength);
        m_State->HandleDatagram(hostId, *m_State->hosts[hostId], static_cast<const uint8_t*>(data), size, from,
                                fromLength, SNetNowMs());
        toNotify.swap(m_State->notify);
    }
    if (m_State->config.OnEventAvailable != nullptr)
        for (int id : toNotify)
            m_State->config.OnEventAvailable(id);
}

int SNetManager::GetHostPort(int hostId) const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (hostId < 0 || hostId >= kSNetHostTableSize || m_State->hosts[hostId] == nullptr)
        return -1;
    return GetBoundPort(m_State->hosts[hostId]->descriptor);
}

int SNetManager::Connect(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(state.lock);
    Host* host = state.HostOf(hostId, error);
    if (host == nullptr)
        return 0;
    if (address == nullptr || *address == 0)
    {
        LogError(FormatString("Wrong ip address {} or port {%d}", port));
        *error = ErrWrongOperation;
        return 0;
    }
    sockaddr_storage target = {};
    const int length = ResolveSocketAddress(
        address, port, host->family == AF_INET6 ? kSocketFamilyIPv6 : kSocketFamilyIPv4, &target, sizeof(target));
    if (length < 0)
    {
        LogError(FormatString("Wrong ip address {%s} or port {%d}", address, port));
        *error = ErrWrongOperation;
        return 0;
    }
    const int specials = static_cast<int>(host->topology.SpecialConnectionConfigs.size());
    Connection* slot = nullptr;
    if (exceptionConnectionId > specials)
    {
        LogError(FormatString("connection Id {%d} greater then registered amount of connection exceptions",
                              exceptionConnectionId));
        *error = ErrConnection;
        return 0;
    }
    if (exceptionConnectionId > 0)
    {
        slot = &host->connections[static_cast<size_t>(exceptionConnectionId)];
        if (slot->state != kSlotFree)
        {
            LogError(FormatString(" Connection {%d} has been already in use", exceptionConnectionId));
            *error = ErrConnection;
            return 0;
        }
    }
    else
        for (size_t id = static_cast<size_t>(specials) + 1; id < host->connections.size() && slot == nullptr; ++id)
            if (host->connections[id].state == kSlotFree)
                slot = &host->connections[id];
    if (slot == nullptr)
    {
        LogWarning("No free connection");
        *error = ErrNoResources;
        return 0;
    }
    state.ResetConnection(*slot, SNetNowMs());
    slot->address = target;
    slot->addressLength = static_cast<unsigned>(length);
    slot->state = kSlotConnecting;
    state.Wake();
    return slot->id;
}

void SNetManager::Disconnect(int hostId, int connectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(state.lock);
    Host* host = state.HostOf(hostId, error);
    Connection* c = host != nullptr ? state.ConnectionOf(*host, connectionId, error, true) : nullptr;
    if (c == nullptr)
        return;
    c->state = kSlotDisconnectRequested;
    state.Wake();
}

bool SNetManager::QueueMessageForSending(int hostId, int connectionId, int channelId, const void* buffer, int size,
                                         uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    if (size >= static_cast<int>(kSNetMaxMessageSize) + 1)
    {
        LogError(FormatString("Max message size cannot be greater than %d", kSNetMaxMessageSize));
        *error = ErrMessageTooLong;
        return false;
    }
    if (size <= 0)
    {
        LogError("Cannot send message of 0 bytes length");
        *error = ErrBadMessage;
        return false;
    }
    if (buffer == nullptr)
    {
        LogError("Data buffer is not initialized");
        *error = ErrWrongOperation;
        return false;
    }
    std::lock_guard<std::mutex> guard(state.lock);
    Host* host = state.HostOf(hostId, error);
    Connection* c = host != nullptr ? state.ConnectionOf(*host, connectionId, error, false) : nullptr;
    if (c == nullptr)
        return false;
    if (channelId < 0 || channelId >= static_cast<int>(c->channels.size()))
    {
        LogError(FormatString("Wrong channelId {%d} for connectionId {%d}", channelId, connectionId));
        *error = ErrChannel;
        return false;
    }
    if (c->state != kSlotConnected)
    {
        LogWarning(FormatString("Attempt to send to not connected connection {%d}", connectionId));
        *error = ErrConnection;
        return false;
    }
    ChannelState& channel = c->channels[static_cast<size_t>(channelId)];
    const SNetConnectionConfig& config = *c->config;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    const int room = static_cast<int>(config.MaxSentMessageQueueSize) - static_cast<int>(c->sendQueue.size());
    if (!(channel.flags & kSNetQosFragmented))
    {
        const int limit = config.PacketSize - 30;
        if (size > limit || size >= 32768)
        {
            LogWarning(FormatString("Channel {%d} for connection {%d} does not support fragmented messages; MTU: "
                                    "{%d}, message length: {%d}, max length {%d} ",
                                    channelId, connectionId, config.PacketSize, size, limit));
            *error = ErrMessageTooLong;
            return false;
        }
        if (channel.flags & kSNetQosStateUpdate)
            for (QueuedMessage& queued : c->sendQueue)
                if (queued.channel == channelId)
                {
                    queued.body.assign(bytes, bytes + size); // only the newest state goes
                    return true;
                }
        if (room <= 0)
        {
            PrintfConsole("no free events for message in the queue");
            *error = ErrNoResources;
            return false;
        }
        QueuedMessage message;
        message.channel = static_cast<uint8_t>(channelId);
        message.body.assign(bytes, bytes + size);
        c->sendQueue.push_back(std::move(message));
        return true;
    }
    const int fragmentSize = config.FragmentSize != 0 ? config.FragmentSize : 1;
    const int fragments = (size + fragmentSize - 1) / fragmentSize;
    if (fragments > config.MaxSentMessageQueueSize)
    {
        LogWarning(FormatString("Number of fragments {%d} is greater than maximum allowed {%d}", fragments,
                                config.MaxSentMessageQueueSize));
        *error = ErrMessageTooLong;
        return false;
    }
    if (fragments > kSNetMaxFragments || fragments > room)
    {
        LogError("no free events for long message in the event queue");
        *error = ErrNoResources;
        return false;
    }
    channel.fragmentSetOut = static_cast<uint8_t>(channel.fragmentSetOut == 255 ? 1 : channel.fragmentSetOut + 1);
    for (int index = 0; index < fragments; ++index)
    {
        QueuedMessage message;
        message.channel = static_cast<uint8_t>(channelId);
        const int begin = index * fragmentSize;
        const int end = std::min(size, begin + fragmentSize);
        message.body.assign(bytes + begin, bytes + end);
        message.fragmentSet = channel.fragmentSetOut;
        message.fragmentIndex = static_cast<uint8_t>(index);
        message.fragmentCount = static_cast<uint8_t>(fragments);
        c->sendQueue.push_back(std::move(message));
    }
    return true;
}

bool SNetManager::SendQueuedMessages(int hostId, int connectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(state.lock);
    Host* host = state.HostOf(hostId, error);
    Connection* c = host != nullptr ? state.ConnectionOf(*host, connectionId, error, true) : nullptr;
    if (c == nullptr)
        return false;
    if (c->config->SendDelay > 0)
    {
        if (!c->sendArmed)
        {
            c->sendArmed = true;
            c->sendAt = SNetNowMs() + c->config->SendDelay;
        }
        return true;
    }
    c->flushNow = true;
    state.Wake();
    return true;
}

bool SNetManager::Send(int hostId, int connectionId, int channelId, const void* buffer, int size, uint8_t* error)
{
    return QueueMessageForSending(hostId, connectionId, channelId, buffer, size, error) &&
           SendQueuedMessages(hostId, connectionId, error);
}

SNetEventType SNetManager::ReceiveFromHost(int hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                                           int* receivedSize, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    *receivedSize = 0;
    std::lock_guard<std::mutex> guard(state.lock);
    Host* host = state.HostOf(hostId, error);
    if (host == nullptr)
        return EventNothing;
    while (!host->events.empty())
    {
        Event& event = host->events.front();
        Connection& c = host->connections[static_cast<size_t>(event.connection)];
        if (event.session != c.session)
        {
            PrintfConsole("Log: Dropping evnt belonging wrong session\n");
            host->events.pop_front();
            continue;
        }
        *connectionId = event.connection;
        *channelId = event.channel;
        const SNetEventType type = event.type;
        if (type == EventData)
        {
            *receivedSize = static_cast<int>(event.data.size());
            if (bufferSize < *receivedSize)
            {
                *error = ErrMessageTooLong; // kept for the next call
                return EventData;
            }
            if (!event.data.empty())
                memcpy(buffer, event.data.data(), event.data.size());
        }
        else if (type == EventConnect)
            c.state = kSlotConnected;
        else if (type == EventDisconnect)
        {
            *error = c.closeReason;
            c.closeReason = 0;
            c.session = state.random.NextSession();
            c.state = kSlotFree;
        }
        host->events.pop_front();
        return type;
    }
    return EventNothing;
}

SNetEventType SNetManager::Receive(int* hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                                   int* receivedSize, uint8_t* error)
{
    *error = ErrNone;
    *receivedSize = 0;
    for (int step = 1; step <= kSNetHostTableSize; ++step)
    {
        const int candidate = (m_State->receiveCursor + step) % kSNetHostTableSize;
        {
            std::lock_guard<std::mutex> guard(m_State->lock);
            if (m_State->hosts[candidate] == nullptr || m_State->hosts[candidate]->events.empty())
                continue;
        }
        const SNetEventType type =
            ReceiveFromHost(candidate, connectionId, channelId, buffer, bufferSize, receivedSize, error);
        if (type != EventNothing)
        {
            *hostId = candidate;
            m_State->receiveCursor = candidate;
            return type;
        }
    }
    return EventNothing;
}

uint32_t SNetManager::GetMaxAllowedBandwidth(int hostId, int connectionId, uint8_t* error)
{
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(m_State->lock);
    Host* host = m_State->HostOf(hostId, error);
    Connection* c = host != nullptr ? m_State->ConnectionOf(*host, connectionId, error, true) : nullptr;
    return c != nullptr ? c->bucket.allowedRate : 0;
}

int SNetManager::GetCurrentRTT(int hostId, int connectionId, uint8_t* error)
{
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(m_State->lock);
    Host* host = m_State->HostOf(hostId, error);
    Connection* c = host != nullptr ? m_State->ConnectionOf(*host, connectionId, error, true) : nullptr;
    return c != nullptr ? c->rtt : 0;
}

int SNetManager::GetAckBufferCount(int hostId, int connectionId, uint8_t* error)
{
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(m_State->lock);
    Host* host = m_State->HostOf(hostId, error);
    Connection* c = host != nullptr ? m_State->ConnectionOf(*host, connectionId, error, true) : nullptr;
    return c != nullptr ? static_cast<int>(c->inFlight.size()) : 0;
}

namespace
{
SNetManager* s_Manager = nullptr;
} // namespace

SNetManager* GetSNetManager()
{
    return s_Manager;
}

void SNetInit(const SNetGlobalConfig* config)
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new SNetManager(config != nullptr ? *config : SNetGlobalConfig());
}

void SNetShutdown()
{
    delete s_Manager;
    s_Manager = nullptr;
}

bool SNetIsStarted()
{
    return s_Manager != nullptr && s_Manager->IsStarted();
}

void SNetOnApplicationPause()
{
    if (!SNetIsStarted())
        return;
    LogWarning("Application has been suspended, all multiplayer features will re-init");
    const SNetGlobalConfig config = s_Manager->GetConfig();
    SNetShutdown();
    SNetInit(&config);
}
