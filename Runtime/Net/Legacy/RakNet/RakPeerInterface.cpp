/*
 * Runs the legacy peer protocol over the SNet transport: messages go out as frames through
 * SendFrame, and incoming events become packets queued for the application. Receive drives this,
 * since its ProcessTransport call polls events, advances each connection's state and ends
 * connections whose linger time is over. A join runs hello, challenge, answer, accept, with the
 * password proved by a keyed hash; a probe ends after hello and pong. Connection records sit in
 * one table keyed by transport connection id. Startup must succeed before Connect, Ping or Send
 * can work.
 */
#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/RakNet/PeerProtocol.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManager.h"

namespace
{
// These values are transport channel indexes, so they must follow the order of the AddChannel
// calls in Startup.
enum PeerChannel
{
    kChannelOrdered = 0,
    kChannelReliable = 1,
    kChannelUnreliable = 2,
};

// A dying connection is ended this long after its last frame was queued.
constexpr uint32_t kLingerMs = 300;
constexpr int kProbeSlots = 8;
// Wrong passwords one address may give before its joins are refused, and for how long.
constexpr int kWrongPasswordLimit = 5;
constexpr uint32_t kWrongPasswordRefusalMs = 60000;
// Addresses remembered at most: a full table forgets the ones not refused.
constexpr size_t kWrongPasswordAddresses = 1024;

// getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop goes
// on from the last byte written and returns once the buffer is full.
void RandomBytes(void* out, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = getrandom(bytes + done, size - done, 0);
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

// Computes HMAC-SHA256 over the nonce with the password as key. Both ends run it on the same
// nonce, so the answer frame carries the proof and not the password. The output buffer must hold
// kPeerProofSize bytes.
void Proof(const std::string& password, const uint8_t* nonce, uint8_t* out)
{
    unsigned length = kPeerProofSize;
    static const uint8_t kNoKey = 0;
    HMAC(EVP_sha256(), password.empty() ? static_cast<const void*>(&kNoKey) : password.data(),
         static_cast<int>(password.size()), nonce, kPeerNonceSize, out, &length);
}

// Three channels serve five reliabilities, so some share: RELIABLE_SEQUENCED takes the default
// branch and travels on the ordered channel, and UNRELIABLE_SEQUENCED goes out as plain
// unreliable.
int ChannelOf(PacketReliability reliability)
{
    switch (reliability)
    {
    case RELIABLE:
        return kChannelReliable;
    case UNRELIABLE:
    case UNRELIABLE_SEQUENCED:
        return kChannelUnreliable;
    default:
        return kChannelOrdered;
    }
}

// Tries the text as a dotted address first, so a DNS lookup is made just for real names. The port
// is not touched; callers set it afterwards.
bool ResolveHost(const char* host, SystemAddress& address)
{
    if (address.SetBinaryAddress(host))
        return true;
    const char* dotted = host != nullptr && *host != 0 ? DNSLookup(host) : nullptr;
    return dotted != nullptr && address.SetBinaryAddress(dotted);
}
} // namespace

// Milliseconds of a monotonic clock cut to 32 bits, which wraps after about 49.7 days. Compare two
// times by their difference, not by which is larger.
uint32_t RakNetGetTime()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// State for one transport connection, from either side. The state moves forward from kOpening to
// kClosing, and HandleFrame uses it together with the outgoing and probe flags to decide which
// frames count.
struct RakPeerInterface::Connection
{
    enum State
    {
        kOpening,   // the transport connection is being made
        kHandshake, // hello or challenge exchanged
        kJoined,
        kClosing, // refused, noticed or closed: nothing more is reported
    };
    int id = 0;
    State state = kOpening;
    bool outgoing = false;
    // A probe is a ping: Find, IncomingCount and the slot check in Connect skip it, so it takes no
    // player slot.
    bool probe = false;
    SystemAddress address;
    // This peer's own address as the other end sees it, received in the answer or accept frame. It
    // stays unassigned until then.
    SystemAddress seenAs = UNASSIGNED_SYSTEM_ADDRESS;
    // Filled from the hello on the accepting side and from the challenge or pong on the connecting
    // side, so packets reported earlier carry the unassigned value.
    RakNetGUID guid;
    std::string password;
    // Drawn at random by the accepting side and copied from the challenge by the connecting side;
    // the proof covers it.
    uint8_t nonce[kPeerNonceSize] = {};
};

// The injected clock times the wrong-password refusals, while the linger time of closing
// connections reads RakNetGetTime directly. An empty function falls back to RakNetGetTime for
// both.
RakPeerInterface::RakPeerInterface(std::function<uint32_t()> clock)
    : m_Clock(clock ? std::move(clock) : std::function<uint32_t()>(&RakNetGetTime)), m_Buffer(kSNetMaxMessageSize + 16)
{
    RandomBytes(&m_Guid.g, sizeof(m_Guid.g));
}

// Plug-ins are told to detach but not deleted, as the peer does not own them. An attached plug-in
// must therefore outlive the peer or be detached first.
RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    for (PluginInterface* plugin : m_Plugins)
        plugin->OnDetach();
}

// Uses just the first socket descriptor, or a default one if none is given. The transport is built
// in a local and stored after AddHost has succeeded, so a failed start leaves the peer inactive
// and Startup can be called again.
bool RakPeerInterface::Startup(unsigned short maxConnections, int, const SocketDescriptor* socketDescriptors,
                               unsigned socketDescriptorCount, int)
{
    if (IsActive())
        return false;
    if (maxConnections == 0)
        return false;
    SNetGlobalConfig global;
    auto net = std::make_unique<SNetManager>(global);
    SNetConnectionConfig config;
    // Channel 0, then 1, then 2: the order has to match PeerChannel, or frames would go out with
    // another channel's delivery rules.
    config.AddChannel(10);
    config.AddChannel(4);
    config.AddChannel(9);
    // 12 attempts 500 ms apart, as the callers ask for.
    config.ConnectTimeout = 500;
    config.MaxConnectionAttempt = 12;
    // Room beyond the slots for probe connections and ones still closing.
    SNetHostTopology topology(config, static_cast<uint16_t>(maxConnections + kProbeSlots));
    const SocketDescriptor any;
    const SocketDescriptor& where = socketDescriptorCount > 0 && socketDescriptors ? socketDescriptors[0] : any;
    const char* host = where.hostAddress[0] != 0 ? where.hostAddress : "0.0.0.0";
    const int hostId = net->AddHost(topology, host, where.port);
    if (hostId < 0)
        return false;
    m_Net = std::move(net);
    m_Host = hostId;
    m_MaxPeers = maxConnections;
    // Each successful start draws a new identity, so a GUID read before Startup no longer names
    // this peer.
    RandomBytes(&m_Guid.g, sizeof(m_Guid.g));
    return true;
}

// Sends a notice to joined connections, then destroys the transport and all connection records.
// Packets still queued are freed, while those already handed out by Receive stay with the caller.
// Plug-ins, registered procedures and the incoming password survive for a later Startup.
void RakPeerInterface::Shutdown(unsigned blockDurationMs, unsigned char, PacketPriority)
{
    if (!m_Net)
        return;
    bool noticed = false;
    for (auto& [id, connection] : m_Connections)
        if (connection->state == Connection::kJoined)
        {
            BitStream notice;
            notice.Write(static_cast<uint8_t>(kPeerFrameNotice));
            // SendFrame stands first in the expression so that it runs for every joined
            // connection; the other way round, the first success would short-circuit the rest.
            noticed = SendFrame(id, kChannelOrdered, notice) || noticed;
        }
    // Resetting the transport at once could discard the notices just queued. The wait is capped at
    // 200 ms whatever the caller asks for, and a duration of 0 skips it.
    if (noticed && blockDurationMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(blockDurationMs, 200u)));
    m_Net.reset();
    m_Host = -1;
    m_Connections.clear();
    m_Dying.clear();
    for (Packet* packet : m_Packets)
        DeallocatePacket(packet);
    m_Packets.clear();
}

bool RakPeerInterface::IsActive() const
{
    return m_Net != nullptr;
}

RakPeerInterface::Connection* RakPeerInterface::Find(const SystemAddress& address, bool includeInProgress)
{
    return const_cast<Connection*>(static_cast<const RakPeerInterface*>(this)->Find(address, includeInProgress));
}

// Looks up by address and port. Probes and closing connections are never returned, so an address
// whose old connection is still lingering counts as free for a new one.
const RakPeerInterface::Connection* RakPeerInterface::Find(const SystemAddress& address, bool includeInProgress) const
{
    for (const auto& [id, connection] : m_Connections)
        if (connection->address == address && !connection->probe &&
            (connection->state == Connection::kJoined ||
             (includeInProgress && connection->state != Connection::kClosing)))
            return connection.get();
    return nullptr;
}

// Returns the record for a transport id, creating it on first sight. An incoming connection gets
// its address from the transport here; for outgoing ones Open then overwrites it.
RakPeerInterface::Connection& RakPeerInterface::ConnectionOf(int connectionId)
{
    std::unique_ptr<Connection>& slot = m_Connections[connectionId];
    if (!slot)
    {
        slot = std::make_unique<Connection>();
        slot->id = connectionId;
        if (m_Net)
        {
            int port = 0;
            uint64_t network = 0;
            uint16_t node = 0;
            uint8_t error = 0;
            String text = m_Net->GetConnectionInfo(m_Host, connectionId, &port, &network, &node, &error);
            const char* dotted = text.CStr();
            // The transport may report an IPv4 peer in mapped form. "::ffff:a.b.c.d" loses its
            // first 7 characters, because SetBinaryAddress accepts plain dotted IPv4 and nothing
            // else.
            if (strncmp(dotted, "::ffff:", 7) == 0)
                dotted += 7;
            slot->address.SetBinaryAddress(dotted);
            slot->address.port = static_cast<uint16_t>(port);
        }
    }
    return *slot;
}

// Counts incoming connections in handshake as well as joined ones, so several peers joining at
// once cannot all claim the last slot.
unsigned RakPeerInterface::IncomingCount() const
{
    unsigned count = 0;
    for (const auto& [id, connection] : m_Connections)
        count += !connection->outgoing && !connection->probe && connection->state != Connection::kClosing &&
                 connection->state != Connection::kOpening;
    return count;
}

unsigned short RakPeerInterface::NumberOfConnections() const
{
    unsigned short count = 0;
    for (const auto& [id, connection] : m_Connections)
        count += connection->state == Connection::kJoined;
    return count;
}

// True means that an attempt was started or that the address is already joined; the outcome itself
// arrives later as a packet. The password is kept in the connection until the challenge asks for
// its proof.
bool RakPeerInterface::Connect(const char* host, unsigned short remotePort, const char* passwordData,
                               int passwordDataLength, unsigned, unsigned, unsigned, uint32_t)
{
    SystemAddress address;
    if (!IsActive() || !ResolveHost(host, address))
        return false;
    address.port = remotePort;
    if (Find(address, false) != nullptr)
    {
        // An existing join is reported as a queued packet, so the caller handles it in the same
        // place as other connection results.
        const uint8_t id = ID_ALREADY_CONNECTED;
        PushPacket(&id, 1, address, GetGuidFromSystemAddress(address));
        return true;
    }
    unsigned used = 0;
    // Incoming and outgoing connections share the limit, and attempts still opening count too.
    // With m_MaxPeers at 4, three joined peers and one pending attempt make a further Connect
    // return false.
    for (const auto& [id, connection] : m_Connections)
        used += connection->state != Connection::kClosing && !connection->probe;
    if (used >= m_MaxPeers)
        return false;
    Connection* connection = Open(address);
    if (connection == nullptr)
        return false;
    if (passwordData != nullptr && passwordDataLength > 0)
        connection->password.assign(passwordData, static_cast<size_t>(passwordDataLength));
    return true;
}

// Starts a transport connection and marks its record outgoing. HandleConnect relies on that mark
// to send the hello, so it has to be set before events are next processed.
RakPeerInterface::Connection* RakPeerInterface::Open(const SystemAddress& address)
{
    uint8_t error = 0;
    const std::string dotted = address.ToString(false);
    const int id = m_Net->Connect(m_Host, dotted.c_str(), address.port, 0, &error);
    if (id <= 0 || error != 0)
        return nullptr;
    Connection& connection = ConnectionOf(id);
    connection.outgoing = true;
    // The requested address replaces what the transport reported, so later lookups match the
    // address the caller used.
    connection.address = address;
    return &connection;
}

// Opens a short-lived connection whose hello carries the probe flag. An answer arrives as an
// ID_PONG packet; if none comes, nothing is reported.
bool RakPeerInterface::Ping(const char* host, unsigned short remotePort, bool, unsigned)
{
    SystemAddress address;
    if (!IsActive() || !ResolveHost(host, address))
        return false;
    address.port = remotePort;
    Connection* connection = Open(address);
    if (connection == nullptr)
        return false;
    // Set before the next ProcessTransport, because HandleConnect copies this flag into the hello.
    connection->probe = true;
    return true;
}

// Also ends attempts still in progress. The transport stays connected for the linger time so the
// notice can get out, but the record is closing at once and no packet about it is queued on this
// side.
void RakPeerInterface::CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char,
                                       PacketPriority)
{
    Connection* connection = Find(target, true);
    if (connection == nullptr)
        return;
    if (sendDisconnectionNotification && connection->state == Connection::kJoined)
    {
        BitStream notice;
        notice.Write(static_cast<uint8_t>(kPeerFrameNotice));
        SendFrame(connection->id, kChannelOrdered, notice);
    }
    Drop(connection->id);
}

bool RakPeerInterface::IsConnected(const SystemAddress& address, bool includeInProgress) const
{
    return Find(address, includeInProgress) != nullptr;
}

// True means the transport accepted the frame for sending, not that the other end received it.
bool RakPeerInterface::SendFrame(int connectionId, int channel, const BitStream& frame)
{
    if (!m_Net)
        return false;
    uint8_t error = 0;
    return m_Net->Send(m_Host, connectionId, channel, frame.GetData(), static_cast<int>(frame.GetNumberOfBytesUsed()),
                       &error) &&
           error == 0;
}

bool RakPeerInterface::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const SystemAddress& target, bool broadcast)
{
    return Send(reinterpret_cast<const char*>(stream->GetData()), static_cast<int>(stream->GetNumberOfBytesUsed()),
                priority, reliability, orderingChannel, target, broadcast);
}

// Puts the data frame byte before the message and sends it to joined connections. Priority and
// ordering channel are ignored, and reliability alone picks the transport channel. True means at
// least one connection took the frame.
bool RakPeerInterface::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char,
                            const SystemAddress& target, bool broadcast)
{
    if (!IsActive() || data == nullptr || length <= 0)
        return false;
    BitStream frame;
    frame.Write(static_cast<uint8_t>(kPeerFrameData));
    frame.Write(data, static_cast<size_t>(length));
    bool sent = false;
    for (const auto& [id, connection] : m_Connections)
    {
        if (connection->state != Connection::kJoined)
            continue;
        // The target reverses its meaning in a broadcast: it is the one address left out, so a
        // message can be relayed to the others without going back to its sender.
        if (broadcast ? connection->address == target : connection->address != target)
            continue;
        sent = SendFrame(id, ChannelOf(reliability), frame) || sent;
        if (!broadcast)
            break;
    }
    return sent;
}

// The frame is the kind byte, the plug-in id, then the payload, which is the layout HandleFrame
// takes apart. The target must be joined.
bool RakPeerInterface::SendPluginMessage(uint8_t pluginId, const BitStream& payload, const SystemAddress& target)
{
    const Connection* connection = Find(target, false);
    if (connection == nullptr)
        return false;
    BitStream frame;
    frame.Write(static_cast<uint8_t>(kPeerFramePlugin));
    frame.Write(pluginId);
    frame.Write(payload.GetData(), payload.GetNumberOfBytesUsed());
    return SendFrame(connection->id, kChannelOrdered, frame);
}

// Copies the bytes, since callers pass the shared receive buffer or a local variable that is gone
// by the time the packet is read. A 3-byte message gets a bitSize of 24.
void RakPeerInterface::PushPacket(const uint8_t* data, size_t length, const SystemAddress& from, const RakNetGUID& guid)
{
    Packet* packet = new Packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = static_cast<uint32_t>(length);
    packet->bitSize = static_cast<uint32_t>(length * 8);
    // At least one byte is allocated, so the data pointer is not null even for an empty message.
    packet->data = new uint8_t[length > 0 ? length : 1];
    if (length > 0)
        memcpy(packet->data, data, length);
    m_Packets.push_back(packet);
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

// Processes the transport, then hands over the oldest queued packet or null. The caller owns the
// packet and must return it through DeallocatePacket.
Packet* RakPeerInterface::Receive()
{
    ProcessTransport();
    if (m_Packets.empty())
        return nullptr;
    Packet* packet = m_Packets.front();
    m_Packets.pop_front();
    return packet;
}

// Drains pending transport events, then ends the connections whose linger time is over.
void RakPeerInterface::ProcessTransport()
{
    if (!m_Net)
        return;
    // The cap of 256 events keeps a busy transport from holding the caller; the rest wait for the
    // next call. m_Net is tested again each round because a plug-in callback may have shut the
    // peer down.
    for (int i = 0; i < 256 && m_Net; ++i)
    {
        int connectionId = 0, channel = 0, size = 0;
        uint8_t error = 0;
        const SNetEventType type = m_Net->ReceiveFromHost(m_Host, &connectionId, &channel, m_Buffer.data(),
                                                          static_cast<int>(m_Buffer.size()), &size, &error);
        if (type == EventNothing)
            break;
        if (type == EventConnect)
            HandleConnect(connectionId);
        else if (type == EventDisconnect)
            HandleDisconnect(connectionId);
        else if (type == EventData && size > 0)
            HandleFrame(connectionId, m_Buffer.data(), static_cast<size_t>(size));
    }
    const uint32_t now = RakNetGetTime();
    for (size_t i = 0; i < m_Dying.size();)
    {
        // Unsigned subtraction stays right when the clock wraps: dropped at 4294967200 and checked
        // at 100, the difference is 196, below 300, so the connection is kept.
        if (now - m_Dying[i].second < kLingerMs)
        {
            ++i;
            continue;
        }
        uint8_t error = 0;
        if (m_Net)
            m_Net->Disconnect(m_Host, m_Dying[i].first, &error);
        m_Connections.erase(m_Dying[i].first);
        // The index does not advance here, because the next entry has moved into this place.
        m_Dying.erase(m_Dying.begin() + static_cast<long>(i));
    }
}

// The connecting side speaks first. For an incoming connection this just creates the record, which
// stays in kOpening until a hello arrives.
void RakPeerInterface::HandleConnect(int connectionId)
{
    Connection& connection = ConnectionOf(connectionId);
    if (!connection.outgoing || connection.state != Connection::kOpening)
        return;
    connection.state = Connection::kHandshake;
    BitStream hello;
    hello.Write(static_cast<uint8_t>(kPeerFrameHello));
    hello.Write(static_cast<uint8_t>(connection.probe ? 1 : 0));
    hello.Write(m_Guid);
    SendFrame(connectionId, kChannelOrdered, hello);
}

// Reports the loss of a joined connection or the failure of an outgoing attempt. Probes, incoming
// connections that never joined and closing ones end without a packet, the last because their end
// was already dealt with.
void RakPeerInterface::HandleDisconnect(int connectionId)
{
    auto found = m_Connections.find(connectionId);
    if (found == m_Connections.end())
        return;
    Connection& connection = *found->second;
    if (connection.state == Connection::kJoined)
    {
        const uint8_t id = ID_CONNECTION_LOST;
        PushPacket(&id, 1, connection.address, connection.guid);
    }
    else if (connection.outgoing && !connection.probe && connection.state != Connection::kClosing)
    {
        const uint8_t id = ID_CONNECTION_ATTEMPT_FAILED;
        PushPacket(&id, 1, connection.address, connection.guid);
    }
    // Without this the linger timer would still fire for the id and could cut off a newer
    // connection that had been given the same one.
    m_Dying.erase(std::remove_if(m_Dying.begin(), m_Dying.end(),
                                 [&](const std::pair<int, uint32_t>& d) { return d.first == connectionId; }),
                  m_Dying.end());
    m_Connections.erase(found);
}

// Marks the connection as closing and lets ProcessTransport disconnect it after kLingerMs. The
// record is not erased here, so references held by callers stay valid, and a second call does
// nothing.
void RakPeerInterface::Drop(int connectionId)
{
    auto found = m_Connections.find(connectionId);
    if (found == m_Connections.end() || found->second->state == Connection::kClosing)
        return;
    found->second->state = Connection::kClosing;
    m_Dying.emplace_back(connectionId, RakNetGetTime());
}

// The reason must be one of the two that the refuse branch of HandleFrame accepts, or the other
// end ignores the frame. Drop leaves time for it to arrive.
void RakPeerInterface::Refuse(Connection& connection, uint8_t reason)
{
    BitStream refuse;
    refuse.Write(static_cast<uint8_t>(kPeerFrameRefuse));
    refuse.Write(reason);
    SendFrame(connection.id, kChannelOrdered, refuse);
    Drop(connection.id);
}

// Handles one frame, whose first byte is its kind. Each kind is checked against the connection's
// side and state, and a frame that does not fit is ignored without closing the connection.
void RakPeerInterface::HandleFrame(int connectionId, const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    Connection& connection = ConnectionOf(connectionId);
    if (connection.state == Connection::kClosing)
        return;
    BitStream in(data + 1, size - 1);
    switch (data[0])
    {
    case kPeerFrameData:
        // The kind byte is stripped, so the packet starts with the application's own message id.
        // Data arriving before the join is complete is dropped.
        if (connection.state == Connection::kJoined && size > 1)
            PushPacket(data + 1, size - 1, connection.address, connection.guid);
        return;
    case kPeerFrameHello:
    {
        uint8_t probe = 0;
        // Accepted once per connection, as both branches below leave kOpening.
        if (connection.outgoing || connection.state != Connection::kOpening || !in.Read(probe) ||
            !in.Read(connection.guid))
            return;
        // A probe is answered before the password and slot checks, so a full peer still replies to
        // pings.
        if (probe != 0)
        {
            connection.probe = true;
            BitStream pong;
            pong.Write(static_cast<uint8_t>(kPeerFramePong));
            pong.Write(m_Guid);
            SendFrame(connectionId, kChannelOrdered, pong);
            const uint8_t id = ID_PING;
            PushPacket(&id, 1, connection.address, connection.guid);
            Drop(connectionId);
            return;
        }
        connection.state = Connection::kHandshake;
        // An address under refusal gets the same reason as a wrong password, and no challenge is
        // made for it.
        if (IsRefused(connection.address))
        {
            Refuse(connection, ID_INVALID_PASSWORD);
            return;
        }
        // This connection is already in kHandshake and so counts itself, hence > and not >=. With
        // a limit of 2 and two peers present, the count is 3 and the newcomer is refused.
        if (IncomingCount() > m_MaxIncoming)
        {
            Refuse(connection, ID_NO_FREE_INCOMING_CONNECTIONS);
            return;
        }
        // A fresh nonce for each handshake means that a proof made for an earlier one does not
        // match.
        RandomBytes(connection.nonce, sizeof(connection.nonce));
        BitStream challenge;
        challenge.Write(static_cast<uint8_t>(kPeerFrameChallenge));
        challenge.Write(connection.nonce, sizeof(connection.nonce));
        challenge.Write(m_Guid);
        SendFrame(connectionId, kChannelOrdered, challenge);
        return;
    }
    case kPeerFrameChallenge:
    {
        // The state stays kHandshake after the answer is sent, since the accept or refuse frame
        // decides what comes next.
        if (!connection.outgoing || connection.probe || connection.state != Connection::kHandshake ||
            !in.Read(connection.nonce, sizeof(connection.nonce)) || !in.Read(connection.guid))
            return;
        uint8_t proof[kPeerProofSize];
        Proof(connection.password, connection.nonce, proof);
        BitStream answer;
        answer.Write(static_cast<uint8_t>(kPeerFrameAnswer));
        answer.Write(proof, sizeof(proof));
        // Tells the other end which address this side reached it at; it stores this as seenAs for
        // GetExternalID.
        answer.Write(connection.address);
        SendFrame(connectionId, kChannelOrdered, answer);
        return;
    }
    case kPeerFrameAnswer:
    {
        uint8_t proof[kPeerProofSize], expected[kPeerProofSize];
        if (connection.outgoing || connection.state != Connection::kHandshake || !in.Read(proof, sizeof(proof)))
            return;
        // The result is not tested: the address is extra information, and the join does not depend
        // on it.
        in.Read(connection.seenAs);
        Proof(m_Password, connection.nonce, expected);
        // With no incoming password set, any proof is accepted. CRYPTO_memcmp takes the same time
        // wherever the bytes differ, so timing does not show how much of a proof matched.
        if (!m_Password.empty() && CRYPTO_memcmp(proof, expected, sizeof(proof)) != 0)
        {
            CountWrongPassword(connection.address);
            Refuse(connection, ID_INVALID_PASSWORD);
            return;
        }
        // A successful join clears the count of wrong passwords, which is kept per IPv4 address
        // without the port.
        m_WrongPasswords.erase(connection.address.binaryAddress);
        connection.state = Connection::kJoined;
        BitStream accept;
        accept.Write(static_cast<uint8_t>(kPeerFrameAccept));
        accept.Write(connection.address);
        // Sent before the application learns of the peer, so on the ordered channel the accept
        // comes ahead of any data the application then sends.
        SendFrame(connectionId, kChannelOrdered, accept);
        const uint8_t id = ID_NEW_INCOMING_CONNECTION;
        PushPacket(&id, 1, connection.address, connection.guid);
        return;
    }
    case kPeerFrameAccept:
    {
        if (!connection.outgoing || connection.probe || connection.state != Connection::kHandshake)
            return;
        in.Read(connection.seenAs);
        connection.state = Connection::kJoined;
        const uint8_t id = ID_CONNECTION_REQUEST_ACCEPTED;
        PushPacket(&id, 1, connection.address, connection.guid);
        return;
    }
    case kPeerFrameRefuse:
    {
        uint8_t reason = 0;
        // The reason is passed on as a message id, so it is limited to these two; otherwise the
        // remote end could make this peer report any id it liked.
        if (!connection.outgoing || connection.state != Connection::kHandshake || !in.Read(reason) ||
            (reason != ID_NO_FREE_INCOMING_CONNECTIONS && reason != ID_INVALID_PASSWORD))
            return;
        PushPacket(&reason, 1, connection.address, connection.guid);
        Drop(connectionId);
        return;
    }
    case kPeerFramePong:
    {
        if (!connection.probe || !connection.outgoing)
            return;
        in.Read(connection.guid);
        BitStream pong;
        pong.Write(static_cast<uint8_t>(ID_PONG));
        // The time is this peer's own clock when the pong arrives; the frame from the other end
        // supplies just its GUID.
        pong.Write(RakNetGetTime());
        PushPacket(pong.GetData(), pong.GetNumberOfBytesUsed(), connection.address, connection.guid);
        Drop(connectionId);
        return;
    }
    case kPeerFrameNotice:
        if (connection.state != Connection::kJoined)
            return;
        {
            const uint8_t id = ID_DISCONNECTION_NOTIFICATION;
            PushPacket(&id, 1, connection.address, connection.guid);
        }
        // Moving to kClosing keeps the transport disconnect that follows from being reported as a
        // lost connection too.
        Drop(connectionId);
        return;
    case kPeerFramePlugin:
    {
        uint8_t pluginId = 0;
        if (connection.state != Connection::kJoined || !in.Read(pluginId))
            return;
        // The successful read of pluginId proves there are at least 2 bytes, so size - 2 cannot
        // underflow.
        BitStream payload(data + 2, size - 2);
        for (PluginInterface* plugin : m_Plugins)
            if (plugin->GetPluginId() == pluginId)
            {
                plugin->OnPluginMessage(connection.address, connection.guid, payload);
                // Returns straight after the callback, as a plug-in that detaches itself there
                // would invalidate the loop's iterator.
                return;
            }
        // Frames whose id matches no attached plug-in go to the general handler, if one is set.
        if (m_PluginHandler)
            m_PluginHandler(pluginId, connection.address, connection.guid, payload);
        return;
    }
    default:
        return;
    }
}

bool RakPeerInterface::IsRefused(const SystemAddress& address)
{
    auto found = m_WrongPasswords.find(address.binaryAddress);
    if (found == m_WrongPasswords.end() || !found->second.refused)
        return false;
    // The signed difference works across a clock wrap: with until at 100 and the clock at
    // 4294967290 it is -106, so the refusal still holds.
    if (static_cast<int32_t>(m_Clock() - found->second.until) < 0)
        return true;
    m_WrongPasswords.erase(found); // its time is over: a fresh count
    return false;
}

void RakPeerInterface::CountWrongPassword(const SystemAddress& address)
{
    // Pruning runs just when a new address meets a full table. Refused entries are kept, because
    // forgetting one would lift its refusal early.
    if (m_WrongPasswords.size() >= kWrongPasswordAddresses && m_WrongPasswords.count(address.binaryAddress) == 0)
        for (auto entry = m_WrongPasswords.begin(); entry != m_WrongPasswords.end();)
            entry = entry->second.refused ? std::next(entry) : m_WrongPasswords.erase(entry);
    WrongPasswords& wrong = m_WrongPasswords[address.binaryAddress];
    // The first four wrong passwords just count; the fifth starts the refusal. Handshakes already
    // under way can still fail during it, but they do not extend its end.
    if (++wrong.count < kWrongPasswordLimit || wrong.refused)
        return;
    wrong.refused = true;
    wrong.until = m_Clock() + kWrongPasswordRefusalMs;
    LogMessage(FormatString("Too many wrong passwords from %s: its connections are refused for %u seconds",
                            address.ToString(false).c_str(), kWrongPasswordRefusalMs / 1000)
                   .CStr(),
               0, __FILE__, __LINE__, kLogModeWarningEntry);
}

// Stores raw bytes by length, so zero bytes inside the password are kept. Null data or a length of
// 0 or less removes the password, and answers checked after that pass without one.
void RakPeerInterface::SetIncomingPassword(const char* data, int length)
{
    if (data == nullptr || length <= 0)
        m_Password.clear();
    else
        m_Password.assign(data, static_cast<size_t>(length));
}

void RakPeerInterface::GetIncomingPassword(char* data, int* length) const
{
    // A null buffer asks for the size, so a caller can query it first and then call again with
    // enough room.
    if (data == nullptr)
    {
        *length = static_cast<int>(m_Password.size());
        return;
    }
    // Copies at most *length bytes and adds no terminator; *length then holds the number copied.
    const int count = std::min(*length, static_cast<int>(m_Password.size()));
    memcpy(data, m_Password.data(), static_cast<size_t>(count));
    *length = count;
}

// Gives the transport's round-trip time for a joined connection and is unrelated to Ping. The
// result is -1 if the address is not joined or the transport reports an error.
int RakPeerInterface::GetLastPing(const SystemAddress& address) const
{
    const Connection* connection = Find(address, false);
    if (connection == nullptr || !m_Net)
        return -1;
    uint8_t error = 0;
    const int rtt = m_Net->GetCurrentRTT(m_Host, connection->id, &error);
    return error == 0 ? rtt : -1;
}

// Combines the loopback address with the port the transport host is bound to; an inactive peer
// gives the unassigned address.
SystemAddress RakPeerInterface::GetInternalID() const
{
    if (!m_Net)
        return UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = static_cast<uint16_t>(m_Net->GetHostPort(m_Host));
    return address;
}

SystemAddress RakPeerInterface::GetExternalID(const SystemAddress& target) const
{
    const Connection* connection = Find(target, false);
    if (connection == nullptr)
    {
        // For a target that is not joined, any joined peer's view of this peer's address will do,
        // so the first usable one in the table is returned.
        for (const auto& [id, any] : m_Connections)
            if (any->state == Connection::kJoined && any->seenAs.IsSet() && any->seenAs != UNASSIGNED_SYSTEM_ADDRESS)
                return any->seenAs;
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    return connection->seenAs;
}

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    // The unassigned address stands for this peer itself.
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Guid;
    // Attempts in progress are included, so the result may still be the unassigned GUID if the
    // other end has not sent its own yet.
    const Connection* connection = Find(address, true);
    return connection != nullptr ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    for (const auto& [id, connection] : m_Connections)
        if (connection->state == Connection::kJoined && connection->guid == guid)
            return connection->address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// Null and already attached plug-ins are ignored. The plug-in enters the list before OnAttach
// runs, so IsAttached is already true inside that callback.
void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr || IsAttached(plugin))
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Removed before OnDetach, so a callback that asks IsAttached gets false.
    m_Plugins.erase(found);
    plugin->OnDetach();
}

bool RakPeerInterface::IsAttached(const PluginInterface* plugin) const
{
    return std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end();
}

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return new RakPeerInterface();
}

// Deleting runs Shutdown(0), so joined peers are sent a notice but no time is spent waiting for it
// to leave.
void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    delete peer;
}

// ---- remote procedures

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function)
{
    if (uniqueID != nullptr)
        m_Procedures[uniqueID] = std::move(function);
}

// Writes the message id, a timestamp flag, the timestamp if there is one, the encoded name, the
// parameter length in bits and the parameter bits. HandleRPC reads the fields in this same order,
// so both must change together.
void RakPeerInterface::WriteRPCMessage(BitStream& out, const char* uniqueID, const BitStream* parameters,
                                       const uint64_t* includedTimestamp)
{
    out.Write(static_cast<uint8_t>(ID_RPC));
    out.Write(includedTimestamp != nullptr);
    if (includedTimestamp != nullptr)
        out.Write(*includedTimestamp);
    StringCompressor::Instance()->EncodeString(uniqueID, 256, &out);
    const size_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out.Write(static_cast<uint32_t>(bits));
    if (bits > 0)
        out.WriteBits(parameters->GetData(), bits, false);
}

// Calls the procedure on the remote end, not here; the target and broadcast rules are those of
// Send.
bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const SystemAddress& target,
                           bool broadcast, const uint64_t* includedTimestamp)
{
    BitStream message;
    WriteRPCMessage(message, uniqueID, parameters, includedTimestamp);
    return Send(&message, priority, reliability, orderingChannel, target, broadcast);
}

// Decodes a call and runs the procedure registered under its name. False means that the message
// was malformed or the name has no handler, and in both cases nothing was run.
bool RakPeerInterface::HandleRPC(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    uint8_t id = 0;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    std::string name;
    uint32_t bits = 0;
    // The claimed bit count is checked against what is really left in the packet before it is used
    // to size the buffer below.
    if (!in.Read(id) || id != ID_RPC || !in.Read(hasTimestamp) || (hasTimestamp && !in.Read(timestamp)) ||
        !StringCompressor::Instance()->DecodeString(name, 256, &in) || !in.Read(bits) ||
        bits > in.GetNumberOfUnreadBits())
        return false;
    auto found = m_Procedures.find(name);
    if (found == m_Procedures.end() || !found->second)
        return false;
    // Rounds up to whole bytes and adds a zero byte: 13 bits give 2 + 1 = 3 bytes. Even a call
    // without parameters has a buffer to point to.
    std::vector<uint8_t> data((bits + 7) / 8 + 1, 0);
    in.ReadBits(data.data(), bits, false);
    RPCParameters call;
    // The handler gets a pointer into a local buffer that is gone when this method returns, so it
    // must copy whatever it wants to keep.
    call.input = data.data();
    call.numberOfBitsOfData = bits;
    call.sender = packet.systemAddress;
    call.guid = packet.guid;
    // Stays 0 when the caller included no timestamp.
    call.remoteTimestamp = timestamp;
    call.functionName = found->first.c_str();
    call.recipient = this;
    // The handler may register or replace procedures: run a copy.
    RPCFunction function = found->second;
    function(call);
    return true;
}
