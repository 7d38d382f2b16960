// A host's own registration with a relay server, and connections set up
// through one. The relay forwards datagrams between slots it assigns; what
// the transport sends it and expects back is fixed here.
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManagerState.h"

using namespace SNet;

namespace
{
// Type at byte 2 and four fixed bytes after it, two 8-byte ids from offset 7, two 2-byte ids from
// offset 23: 7 + 16 + 4 = 27.
constexpr size_t kRelayRequestSize = 27;
constexpr size_t kRelayReplySize = 10;
constexpr size_t kRelayDisconnectInSize = 11;
constexpr size_t kRelayNodeSize = 5;

// Byte order is mixed: the two 64-bit ids go little-endian, the node and connection ids
// big-endian. The connection id comes back in the relay's reply, where HandleRelay uses it to find
// what the reply is for; 0 stands for the host's own registration.
void WriteRelayRequest(uint8_t (&out)[kRelayRequestSize], uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                       uint16_t connectionId)
{
    memset(out, 0, sizeof(out));
    out[2] = kSNetRelayConnect;
    out[3] = 0x00;
    out[4] = 0x01;
    out[5] = 0x01;
    out[6] = 0x00;
    WriteLE64(out + 7, networkId);
    WriteLE64(out + 15, sourceId);
    WriteBE16(out + 23, nodeId);
    WriteBE16(out + 25, connectionId);
}

// Keep-alive and disconnect share this form: two zero bytes, the type, then the node id
// big-endian, so node 0x0102 ends in 01 02.
void SendRelayNode(SNetManagerState& state, Host& host, uint8_t type, uint16_t nodeId)
{
    uint8_t packet[kRelayNodeSize] = {0, 0, type, 0, 0};
    WriteBE16(packet + 3, nodeId);
    state.SendRawTo(host, reinterpret_cast<const sockaddr*>(&host.relay.server), host.relay.serverLength, packet,
                    sizeof(packet));
}

// Returns a negative length for a null or empty address without trying to resolve it; callers
// treat any negative result as a wrong address. The lookup is tied to the family of the host's
// socket, so the result can be used with that socket.
int ResolveFor(const Host& host, const char* address, int port, sockaddr_storage* out)
{
    if (address == nullptr || *address == 0)
        return -1;
    return ResolveSocketAddress(address, port, host.family == AF_INET6 ? kSocketFamilyIPv6 : kSocketFamilyIPv4, out,
                                sizeof(*out));
}
} // namespace

// Only records the registration, under the service lock; RelayTick sends the requests and
// HandleRelay takes the reply. The outcome reaches the caller later through
// ReceiveRelayEventFromHost.
void SNetManager::ConnectAsNetworkHost(int hostId, const char* relayAddress, int port, uint64_t networkId,
                                       uint64_t sourceId, uint16_t nodeId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    const HeldHost held(state, hostId, nullptr);
    std::lock_guard<std::mutex> guard(state.serviceLock);
    if (held.Get() == nullptr)
    {
        LogError("Host doesn't exist");
        *error = ErrHost;
        return;
    }
    Host& host = *held.Get();
    Host::Relay& relay = host.relay;
    // A registration that has ended but whose disconnect event has not been collected is not idle
    // either, so the caller must fetch that event before registering again.
    if (relay.state != kRelayIdle)
    {
        LogWarning(FormatString("Network host has been already existed state={%d}", relay.state));
        *error = ErrNoResources;
        return;
    }
    sockaddr_storage server = {};
    const int length = ResolveFor(host, relayAddress, port, &server);
    if (length < 0)
    {
        LogError(FormatString("Wrong ip address {%s} or port {%d}", relayAddress != nullptr ? relayAddress : "", port));
        *error = ErrWrongOperation;
        return;
    }
    relay.server = server;
    relay.serverLength = static_cast<unsigned>(length);
    relay.networkId = networkId;
    relay.sourceId = sourceId;
    relay.nodeId = nodeId;
    // Until a reply assigns a node there is nothing to release, and RelayTick sends no disconnect
    // while this is false.
    relay.nodeAssigned = false;
    relay.attemptsLeft = host.topology.DefaultConfig.MaxConnectionAttempt;
    // Backdated so that the first tick sends at once. With an interval of 200 at time 5000 this is
    // 4799, and 5000 - 4799 = 201 passes the tick's test, which still waits at exactly 200.
    relay.lastRequest = SNetNowMs() - host.topology.DefaultConfig.RelayConnectInterval - 1;
    relay.state = kRelayConnecting;
    state.Wake();
}

void SNetManager::DisconnectNetworkHost(int hostId, uint8_t* error)
{
    *error = ErrNone;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return;
    if (host->relay.state != kRelayConnected)
    {
        LogWarning(FormatString("Host in the wrong state {%d}", host->relay.state));
        *error = ErrWrongOperation;
    }
    // The disconnect packet is not sent here: RelayTick sends it and then moves the state on, and
    // the caller learns of the end from ReceiveRelayEventFromHost.
    host->relay.state = kRelayDisconnecting;
    m_State->Wake();
}

// No event queue stands behind this: the event is read off the relay state, and reading it moves
// the state on, so each is returned once. If the relay drops the host before the connect event was
// read, the state is overwritten and the caller sees only the disconnect.
SNetEventType SNetManager::ReceiveRelayEventFromHost(int hostId, uint8_t* error)
{
    *error = ErrNone;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return EventNothing;
    Host::Relay& relay = host->relay;
    if (relay.state == kRelayConnectedUnreported)
    {
        relay.state = kRelayConnected;
        return EventConnect;
    }
    if (relay.state == kRelayDisconnectedUnreported)
    {
        // The server address, ids and attempt count are dropped only now, so they stay readable
        // until the end has been reported.
        relay = Host::Relay();
        return EventDisconnect;
    }
    return EventNothing;
}

// The address given is the relay's, not the peer's. The connection first asks the relay for a
// route (RelayAttempt), and only the relay's reply starts the connect request proper, in
// HandleRelay.
int SNetManager::ConnectToNetworkPeer(int hostId, const char* address, int port, int exceptionConnectionId,
                                      int relaySlotId, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                      int bytesPerSecond, float bucketSizeFactor, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    const HeldHost held(state, hostId, error);
    Host* host = held.Get();
    if (host == nullptr)
        return 0;
    sockaddr_storage target = {};
    const int length = ResolveFor(*host, address, port, &target);
    if (length < 0)
    {
        LogError(FormatString("Wrong ip address {%s} or port {%d}", address != nullptr ? address : "", port));
        *error = ErrWrongOperation;
        return 0;
    }
    // The relay fields are set before the worker can see the slot.
    struct Relay
    {
        int slot;
        uint64_t networkId, sourceId;
        uint16_t nodeId;
        int bytesPerSecond;
        float bucketSizeFactor;
    } relay = {relaySlotId, networkId, sourceId, nodeId, bytesPerSecond, bucketSizeFactor};
    // The context points at a local of this function, so it must be used before StartConnecting
    // returns and never be kept.
    auto prepare = [](Connection& c, void* context)
    {
        const Relay& r = *static_cast<const Relay*>(context);
        c.relayMode = kRelayWaiting;
        // A slot of 0 means the caller has none; HandleRelay then fills in the one the relay
        // assigns.
        c.relayOwnSlot = static_cast<uint16_t>(r.slot);
        c.networkId = r.networkId;
        c.sourceId = r.sourceId;
        c.nodeId = r.nodeId;
        c.relayAttemptsLeft = c.config->MaxConnectionAttempt;
        // A zero in either value leaves the bucket as it was, rather than setting up one with no
        // rate or no size.
        if (r.bytesPerSecond != 0 && r.bucketSizeFactor != 0.0f)
            c.bucket.Setup(static_cast<uint32_t>(r.bytesPerSecond), r.bucketSizeFactor, SNetNowMs(), true);
    };
    return StartConnecting(state, hostId, *host, target, static_cast<unsigned>(length), exceptionConnectionId, error,
                           prepare, &relay);
}

// The slot returned is already claimed, so the caller must either use it or set it free again. Ids
// up to the number of special connections are passed over: with two of them the search starts at
// 3.
Connection* SNetManagerState::FreeIncomingSlot(Host& host)
{
    // A caller's Connect may take a free slot meanwhile.
    const uint32_t now = SNetNowMs();
    // The first pass leaves out slots recently offered to a requester whose answering ping may
    // still be on its way; the second takes those too, so an offer never makes a request fail
    // while a slot is free.
    for (bool offeredToo : {false, true})
        for (size_t id = host.topology.SpecialConnectionConfigs.size() + 1; id < host.connections.size(); ++id)
            if ((offeredToo || !RecentlyOffered(host.connections[id], now)) && TakeFreeSlot(host.connections[id]))
                return &host.connections[id];
    return nullptr;
}

// One request to the relay for a waiting connection, repeated on the connect timer until
// HandleRelay disarms it. The count drops before sending, so the last request still has a full
// interval to be answered before the call that gives up.
void SNetManagerState::RelayAttempt(int hostId, Host& host, Connection& c, uint32_t now)
{
    if (--c.relayAttemptsLeft <= 0)
    {
        PrintfConsole("Log: cannot connect to relay server after %d attempt to address {%s}\n",
                      c.config->MaxConnectionAttempt,
                      SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
        Teardown(hostId, host, c, ErrTimeout);
        return;
    }
    uint8_t request[kRelayRequestSize];
    // The reply repeats this id, which is how HandleRelay finds the connection again.
    WriteRelayRequest(request, c.networkId, c.sourceId, c.nodeId, static_cast<uint16_t>(c.id));
    SendRawTo(host, reinterpret_cast<const sockaddr*>(&c.address), c.addressLength, request, sizeof(request));
    c.connectArmed = true;
    c.connectAt = now + c.config->RelayConnectInterval;
}

// Moves the host's own registration along by time. It shares the relay state with the calls above
// and with HandleRelay, and reports endings only by leaving an unreported state for
// ReceiveRelayEventFromHost.
void SNetManagerState::RelayTick(Host& host, uint32_t now)
{
    Host::Relay& relay = host.relay;
    const SNetConnectionConfig& config = host.topology.DefaultConfig;
    switch (relay.state)
    {
    case kRelayConnecting:
        if (now - relay.lastRequest <= config.RelayConnectInterval)
            return;
        // With a budget of 3, the first tick leaves 2 and sends, the second leaves 1 and sends,
        // the third reaches 0 and gives up.
        if (--relay.attemptsLeft <= 0)
        {
            PrintfConsole("Warning: Cannot connect to relay server after {%d} attempt\n", config.MaxConnectionAttempt);
            relay.state = kRelayDisconnectedUnreported;
            return;
        }
        {
            uint8_t request[kRelayRequestSize];
            WriteRelayRequest(request, relay.networkId, relay.sourceId, relay.nodeId, 0);
            SendRawTo(host, reinterpret_cast<const sockaddr*>(&relay.server), relay.serverLength, request,
                      sizeof(request));
        }
        relay.lastRequest = now;
        return;
    case kRelayConnectedUnreported:
    case kRelayConnected:
        // Keep-alives start as soon as the relay has accepted the host, whether or not the caller
        // has collected the connect event.
        if (now - relay.lastPing >= config.RelayPingInterval)
        {
            SendRelayNode(*this, host, kSNetRelayKeepAlive, relay.nodeId);
            relay.lastPing = now;
        }
        return;
    case kRelayDisconnecting:
        if (relay.nodeAssigned)
            SendRelayNode(*this, host, kSNetRelayDisconnect, relay.nodeId);
        // No answer from the relay is awaited, so the registration ends here even if the packet is
        // lost.
        relay.state = kRelayDisconnectedUnreported;
        return;
    default:
        return;
    }
}

void SNetManagerState::HandleRelay(int hostId, Host& host, const uint8_t* data, size_t size,
                                   const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    Host::Relay& relay = host.relay;
    if (data[2] == kSNetRelayDisconnect)
    {
        // Checked before anything is logged, so a disconnect from elsewhere leaves no trace.
        if (!IsSameAddress(relay.server, relay.serverLength, from, fromLength))
            return;
        if (size != kRelayDisconnectInSize)
        {
            strangerLines.Print("Log: malformed disconnection packet from relay come in\n");
            return;
        }
        // A repeated disconnect stops here; otherwise it would bring back an end the caller has
        // already collected and report it twice.
        if (relay.state != kRelayConnectedUnreported && relay.state != kRelayConnected)
        {
            strangerLines.Print("Log: host has been already disconnected\n");
            return;
        }
        const uint64_t network = ReadLE64(data + 3);
        if (network != relay.networkId)
        {
            strangerLines.Print("Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n",
                                static_cast<unsigned long long>(network),
                                static_cast<unsigned long long>(relay.networkId));
            return;
        }
        relay.state = kRelayDisconnectedUnreported;
        return;
    }
    if (size != kRelayReplySize)
    {
        strangerLines.Print("Log: malformed connection packet from relay come in\n");
        return;
    }
    const uint8_t code = data[3];
    const uint16_t connectionId = ReadBE16(data + 4);
    const uint16_t ownSlot = ReadBE16(data + 6);
    const uint16_t peerSlot = ReadBE16(data + 8);
    // The id comes from the datagram and is used as an index further down, so the range check must
    // stay ahead of it.
    if (connectionId >= host.connections.size())
    {
        strangerLines.Print("Log: malformed connection packet from relay come in, connection id is not in the allowed "
                            "range\n");
        return;
    }
    if (connectionId == 0)
    {
        // Replies count only while one is awaited, so a late duplicate cannot change the node id
        // or report a second connect.
        if (relay.state != kRelayConnecting || !IsSameAddress(relay.server, relay.serverLength, from, fromLength))
            return;
        if (code != 0)
        {
            PrintfConsole("Error: host connection request failed with error code {%d}\n", code);
            relay.state = kRelayDisconnectedUnreported;
        }
        else if (ownSlot != peerSlot)
        {
            PrintfConsole("Error: host connection request failed host nodeid assignment\n");
            relay.state = kRelayDisconnectedUnreported;
        }
        else
        {
            // For a host the relay must send the same number in both slot fields: 7 and 7 gives
            // node 7, while 7 and 9 was turned down above.
            relay.nodeId = ownSlot;
            relay.nodeAssigned = true;
            // Puts the first keep-alive one full ping interval after the reply.
            relay.lastPing = now;
            relay.state = kRelayConnectedUnreported;
        }
        return;
    }
    Connection& c = host.connections[connectionId];
    // Only the relay the connection goes through answers for it.
    if (!IsSameAddress(c.address, c.addressLength, from, fromLength))
        return;
    if (code != 0)
    {
        PrintfConsole("Error: relay connection request for connection {%d} failed with error code {%d}\n", c.id, code);
        Teardown(hostId, host, c, ErrBadMessage);
        return;
    }
    // Only the first good reply moves the connection on. A duplicate finds it already routed and
    // is dropped without a line in the log.
    if (c.relayMode == kRelayWaiting && c.state == kSlotConnecting)
    {
        c.relayPeerSlot = peerSlot;
        if (c.relayOwnSlot == 0)
            c.relayOwnSlot = ownSlot;
        c.relayMode = kRelayRouted;
        // Stops the repeated relay requests. It comes before ConnectAttempt so that nothing that
        // call arms is undone.
        c.connectArmed = false;
        c.protocol = 1;
        ConnectAttempt(hostId, host, c, now);
    }
    else if (c.relayMode != kRelayRouted)
        PrintfConsole("Error: receive relay packet for connection {%d} which in the wrong state {%d}\n", c.id,
                      c.state.load());
}
