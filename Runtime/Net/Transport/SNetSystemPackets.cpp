/*
 * Takes a system datagram from its type byte to the handler for it, checking the routing header on
 * the way. A direct connect request takes no slot: it is answered with a ping whose session is a
 * cookie computed from the requester's address and ids, and a slot is taken only when a ping
 * brings that cookie back. A relayed request takes its slot at once. Disconnects and pings first
 * pass ConnectionOfSystem, which settles whose connection they belong to; a ping then updates
 * timing and bandwidth and completes a connection still being set up, while a disconnect ends in
 * CloseOrHold.
 */
#include "Runtime/Net/Transport/SNetManagerState.h"

#include <algorithm>
#include <cstring>

// System packets: connect requests and their answers, disconnects and
// pings, each type with its handler. A disconnect or ping is heard only from
// its connection's peer address and session, and a ping only when its packet
// id fits the connection's packets; what does not fit is dropped and
// counted, and past the misfit budget a close waits for the peer's silence.

using namespace SNet;

namespace
{
// A peer whose socket is bound to any address may answer a connect request
// from another of its addresses: while connecting directly, a ping that
// carries this connection's session is its answer, and its address becomes
// the connection's.
bool TakesAnswerFrom(Connection& c, uint8_t type, const uint8_t* data, size_t size, const sockaddr_storage& from,
                     unsigned fromLength)
{
    SNetPingFields ping;
    if (type != kSNetPing || c.state != kSlotConnecting || c.relayMode != kRelayDirect ||
        !ReadSNetPing(data, size, &ping) || ping.receiverSession != c.session)
        return false;
    // The change lasts: later packets are compared with this address, so those from the address
    // first dialled no longer match.
    c.address = from;
    c.addressLength = fromLength;
    return true;
}

// An incoming connection taken for its requester: waiting for its first
// ping or user packet.
void AcceptPeer(Connection& c, const SNetRouting& routing, const sockaddr_storage& from, unsigned fromLength,
                uint32_t now)
{
    c.state = kSlotAccepted;
    c.protocol = 1;
    c.address = from;
    c.addressLength = fromLength;
    // Known from the request itself, so the first ping HandlePing sees on an accepted connection
    // does not set them again.
    c.peerId = routing.senderConnection;
    c.peerSession = routing.senderSession;
    c.lastPacketAt = now;
}

using SystemHandler = void (*)(SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet);

// By request type; types 5, 6 and 9 are the reactor's, under the service lock.
constexpr SystemHandler kSystemHandlers[] = {
    nullptr,
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleConnectRequest(hostId, host, packet); },
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleRelayedConnectRequest(hostId, host, packet); },
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleDisconnect(hostId, host, packet); },
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandlePing(hostId, host, packet); },
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleRelay(hostId, host, packet.data, packet.size, packet.from, packet.fromLength, packet.now); },
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleRelay(hostId, host, packet.data, packet.size, packet.from, packet.fromLength, packet.now); },
    nullptr,
    nullptr,
    [](SNetManagerState& state, int hostId, Host& host, const SystemPacket& packet)
    { state.HandleAnnouncement(hostId, host, packet.data, packet.size, packet.from, packet.fromLength); },
};

// Relies on the routed types being consecutive. Other types have no routing header, and their
// handlers get an empty one.
bool IsRouted(uint8_t type)
{
    return type >= kSNetConnectRequest && type <= kSNetPing;
}
} // namespace

// The caller must have checked the request's size, since this reads up to byte 18. The slot comes
// first because the checksum is compared with that slot's own configuration, and the version
// before the checksum, so a peer differing in both is told about the version.
uint8_t SNetManagerState::RefusalOf(const uint8_t* data, const Connection* slot)
{
    if (slot == nullptr)
    {
        strangerLines.Print("Warning: no free slot for incoming connection\n");
        return ErrNoResources;
    }
    if (ReadLE32(data + 11) != kSNetLibraryVersionCurrent)
        return ErrVersionMismatch; // the old layout is read, never spoken
    if (ReadBE32(data + 15) != slot->config->ComputeChecksum())
        return ErrConfigMismatch;
    return ErrNone;
}

void SNetManagerState::RefuseRequest(Host& host, const uint8_t* data, const SNetRouting& routing,
                                     const sockaddr_storage& from, unsigned fromLength, uint8_t refusal, bool relayed)
{
    // Room for the longer form: a relayed answer has the two slot numbers in front of the
    // disconnect, a direct one starts with the disconnect itself.
    uint8_t answer[4 + kSNetDisconnectSize];
    const size_t head = relayed ? 4 : 0;
    // No connection answers: packet id, session and our id are 0.
    WriteSNetDisconnect(*reinterpret_cast<uint8_t(*)[kSNetDisconnectSize]>(answer + head),
                        {0, 0, 0, routing.senderConnection}, refusal);
    if (relayed)
    {
        // Back through the relay: the request's two slots, turned round.
        WriteBE16(answer, ReadBE16(data + 21));
        // If the request held 7 at offset 19 and 4 at 21, the answer starts with 4, then 7.
        WriteBE16(answer + 2, ReadBE16(data + 19));
    }
    SendRawTo(host, reinterpret_cast<const sockaddr*>(&from), fromLength, answer, head + kSNetDisconnectSize);
}

void SNetManagerState::AnswerConnectRequest(Host& host, const uint8_t* data, const SNetRouting& routing,
                                            const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    // Made with connection 0 and epoch 0, so the same requester gets the same value however often
    // it asks and whenever it does.
    const SNetCookie requester =
        MakeSNetCookie(host.cookieKey, from, fromLength, routing.senderConnection, routing.senderSession, 0, 0);
    // The low bit is forced on because 0 means no offer: packet id 0x1234 and session 0x5678 give
    // 0x12345679.
    const uint32_t tag = (static_cast<uint32_t>(requester.packetId) << 16 | requester.session) | 1;
    const int offered = OfferIncomingSlot(host, tag, now);
    const uint8_t refusal = RefusalOf(data, offered != 0 ? &host.connections[static_cast<size_t>(offered)] : nullptr);
    if (refusal != ErrNone)
    {
        // Withdraws the offer, so the slot does not go on counting as recently offered to someone
        // who was refused.
        if (offered != 0)
            host.connections[static_cast<size_t>(offered)].offerTag.store(0, std::memory_order_relaxed);
        RefuseRequest(host, data, routing, from, fromLength, refusal, false);
        return;
    }
    // This second cookie does cover the slot and the time, so it proves an answer for this one
    // connection and only for a while.
    const SNetCookie cookie =
        MakeSNetCookie(host.cookieKey, from, fromLength, routing.senderConnection, routing.senderSession,
                       static_cast<uint16_t>(offered), now / kSNetCookieEpochMs);
    uint8_t ping[kSNetPingSize];
    WriteSNetPing(ping, {cookie.packetId, cookie.session, static_cast<uint16_t>(offered), routing.senderConnection},
                  {now, 0, 0, discardPercent.load(std::memory_order_relaxed), 0, routing.senderSession});
    SendRawTo(host, reinterpret_cast<const sockaddr*>(&from), fromLength, ping, sizeof(ping));
}

// Recomputes the cookie instead of looking it up, as nothing was stored per requester. The result
// in cookie means something only when this returns true.
bool SNetManagerState::CarriesAnswer(const Host& host, const uint8_t* data, size_t size, const SNetRouting& routing,
                                     const sockaddr_storage& from, unsigned fromLength, uint32_t now,
                                     SNetCookie* cookie) const
{
    // Special connections and id 0 are never offered, so a ping naming one of them cannot be an
    // answer.
    if (data[2] != kSNetPing || size != kSNetPingSize ||
        routing.receiverConnection <= host.topology.SpecialConnectionConfigs.size())
        return false;
    const uint16_t carried = static_cast<uint16_t>(data[26] << 8 | data[25]);
    const uint32_t epoch = now / kSNetCookieEpochMs;
    // The previous epoch counts too, or an answer sent just before a change would fail at once. A
    // cookie made in epoch 41 holds through 42 and is refused in 43.
    for (uint32_t e : {epoch, epoch - 1})
    {
        *cookie = MakeSNetCookie(host.cookieKey, from, fromLength, routing.senderConnection, routing.senderSession,
                                 routing.receiverConnection, e);
        if (cookie->session == carried)
            return true;
    }
    return false;
}

void SNetManagerState::RefuseAnswered(Host& host, const SNetRouting& routing, const SNetCookie& cookie,
                                      const sockaddr_storage& from, unsigned fromLength)
{
    // As the offered connection would: its session and id.
    uint8_t refusal[kSNetDisconnectSize];
    // The requester may already have learned this session from our ping and would drop a
    // disconnect carrying another. The packet id is 0 because HandleDisconnect accepts nothing
    // else.
    WriteSNetDisconnect(refusal, {0, cookie.session, routing.receiverConnection, routing.senderConnection},
                        ErrNoResources);
    SendRawTo(host, reinterpret_cast<const sockaddr*>(&from), fromLength, refusal, sizeof(refusal));
}

bool SNetManagerState::TakeAnsweredSlot(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size,
                                        const SNetRouting& routing, const sockaddr_storage& from, unsigned fromLength,
                                        uint32_t now)
{
    SNetCookie cookie;
    if (!CarriesAnswer(host, data, size, routing, from, fromLength, now, &cookie))
        return false;
    // The cookie was good but someone else has claimed the slot since the offer, so the requester
    // is told rather than left to time out.
    if (!TakeFreeSlot(c))
    {
        RefuseAnswered(host, routing, cookie, from, fromLength);
        return false;
    }
    // The reset has to come before the assignments below, which would otherwise be lost.
    ResetConnection(c, now);
    AssignWorker(hostId, c);
    c.offerTag.store(0, std::memory_order_relaxed);
    // The peer already knows this session from the answer and names it in its pings, so the
    // connection must take it over and not pick its own.
    c.session.store(cookie.session);
    c.packetCounter = cookie.packetId; // the answer was the connection's first packet
    AcceptPeer(c, routing, from, fromLength, now);
    return true;
}

void SNetManagerState::HandleSystem(int hostId, Host& host, const uint8_t* data, size_t size,
                                    const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    const uint8_t type = data[2];
    // Types 0, 7 and 8 have no handler and anything past 9 is outside the table; both are dropped
    // without a log line.
    if (type >= std::size(kSystemHandlers) || kSystemHandlers[type] == nullptr)
        return;
    SystemPacket packet{data, size, from, fromLength, now, {}};
    if (IsRouted(type))
    {
        if (size < 11)
        {
            strangerLines.Print("Warning: received system packet has wrong connection id\n");
            return;
        }
        packet.routing = ReadSNetRouting(data);
        // This check lets ConnectionOfSystem index the connections without one of its own.
        if (packet.routing.receiverConnection >= host.connections.size())
        {
            strangerLines.Print("Warning: received system packet has wrong connection id\n");
            return;
        }
    }
    kSystemHandlers[type](*this, hostId, host, packet);
}

void SNetManagerState::HandleConnectRequest(int, Host& host, const SystemPacket& packet)
{
    if (packet.size >= kSNetConnectRequestSize)
        AnswerConnectRequest(host, packet.data, packet.routing, packet.from, packet.fromLength, packet.now);
}

void SNetManagerState::HandleRelayedConnectRequest(int hostId, Host& host, const SystemPacket& packet)
{
    // Through a relay the answer cannot carry the relay's fields, so the
    // request takes a slot (within the half-open cap).
    if (packet.size < kSNetRelayConnectRequestSize)
        return;
    const uint8_t* data = packet.data;
    const SNetRouting& routing = packet.routing;
    Connection* slot = TakeIncomingSlot(host);
    const uint8_t refusal = RefusalOf(data, slot);
    if (refusal != ErrNone)
    {
        // Possible because nothing has been written to the slot yet: the refusal is decided before
        // ResetConnection.
        if (slot != nullptr)
            slot->state.store(kSlotFree); // untouched, free again
        RefuseRequest(host, data, routing, packet.from, packet.fromLength, refusal, true);
        return;
    }
    Connection& c = *slot;
    ResetConnection(c, packet.now);
    AssignWorker(hostId, c);
    c.relayMode = kRelayRouted;
    c.relayOwnSlot = ReadBE16(data + 19);
    c.relayPeerSlot = ReadBE16(data + 21);
    c.networkId = ReadLE64(data + 23);
    AcceptPeer(c, routing, packet.from, packet.fromLength, packet.now);
    // The peer's packets go on from its request's id.
    int lost = 0;
    c.packets.Accept(routing.packetId, &lost);
    {
        std::lock_guard<std::mutex> guard(host.halfOpenLock);
        // Stores the peer's address, id and session beside the connection id, so the entry names
        // the requester and not just the slot. The lock is released before the ping is sent.
        host.halfOpen.push_back({c.id, packet.from, packet.fromLength, c.peerId, c.peerSession});
    }
    SendPing(host, c, packet.now);
    c.pingArmed = true;
    c.pingAt = packet.now + c.config->MinUpdateTimeout;
}

// Returns the connection only if the packet comes from its peer; on null the packet has been dealt
// with and the handler must stop. A slot just taken by TakeAnsweredSlot passes the checks below,
// since its address and session were set from this same packet.
Connection* SNetManagerState::ConnectionOfSystem(int hostId, Host& host, const SystemPacket& packet)
{
    const SNetRouting& routing = packet.routing;
    Connection& c = host.connections[routing.receiverConnection];
    const uint8_t type = packet.data[2];
    // The first ping of a requester we answered takes the connection offered.
    if (c.state == kSlotFree && !TakeAnsweredSlot(hostId, host, c, packet.data, packet.size, routing, packet.from,
                                                  packet.fromLength, packet.now))
        return nullptr;
    if (c.state == kSlotFree || c.state == kSlotClosed || c.state == kSlotDisconnectRequested)
        return nullptr;
    if (!IsSameAddress(c.address, c.addressLength, packet.from, packet.fromLength) &&
        !TakesAnswerFrom(c, type, packet.data, packet.size, packet.from, packet.fromLength))
    {
        // A requester we answered whose connection went to another meanwhile.
        SNetCookie cookie;
        // A valid cookie shows that this sender was offered the slot before another got it, so it
        // gets a refusal; without one the packet is only logged.
        if (CarriesAnswer(host, packet.data, packet.size, routing, packet.from, packet.fromLength, packet.now, &cookie))
            RefuseAnswered(host, routing, cookie, packet.from, packet.fromLength);
        else
            strangerLines.Print("Warning: received packet from an address that is not the connection's peer\n");
        return nullptr;
    }
    // A session of 0 means the peer is not known yet, as on an outgoing connection before its
    // first ping, so there is nothing to compare.
    if (c.peerSession != 0 && routing.senderSession != c.peerSession)
    {
        Misfit(c, "Warning: received system packet belongs to wrong session\n");
        return nullptr;
    }
    return &c;
}

void SNetManagerState::Misfit(Connection& c, const char* line)
{
    // Counted twice: per connection, where it decides between closing and holding in CloseOrHold,
    // and for the whole manager. A null line counts without logging.
    ++c.misfits;
    misfitPackets.fetch_add(1, std::memory_order_relaxed);
    if (line != nullptr)
        strangerLines.Print(line, c.id);
}

void SNetManagerState::CloseOrHold(int hostId, Host& host, Connection& c, uint8_t reason)
{
    // Misfits equal to the budget still close at once; one more and the close is held.
    if (c.misfits <= kSNetMisfitBudget)
    {
        Teardown(hostId, host, c, reason);
        return;
    }
    if (!c.closeHeld)
        strangerLines.Print("Log: connection {%d} closes only once its peer is silent: too many packets did not fit "
                            "it\n",
                            c.id);
    // Each further request to close renews the reason and the time, so silence is measured from
    // the latest one, while the log line appears only for the first.
    c.closeHeld = true;
    c.heldReason = reason;
    c.heldAt = SNetNowMs();
}

uint8_t SNetManagerState::SilenceReason(const Connection& c)
{
    // Held, and nothing heard from the peer since.
    return c.closeHeld && static_cast<int32_t>(c.lastPacketAt - c.heldAt) <= 0 ? c.heldReason
                                                                               : static_cast<uint8_t>(ErrTimeout);
}

bool SNetManagerState::FromRelayServer(Host& host, const sockaddr_storage& from, unsigned fromLength)
{
    // Takes the service lock itself, and the mutex is not recursive, so code already holding it,
    // such as the relay handlers, must not call this.
    std::lock_guard<std::mutex> guard(serviceLock);
    return host.relay.state != kRelayIdle &&
           IsSameAddress(host.relay.server, host.relay.serverLength, from, fromLength);
}

void SNetManagerState::HandleDisconnect(int hostId, Host& host, const SystemPacket& packet)
{
    if (packet.size < kSNetDisconnectSize)
        return;
    Connection* connection = ConnectionOfSystem(hostId, host, packet);
    if (connection == nullptr)
        return;
    Connection& c = *connection;
    // A disconnect's packet id is 0, whoever sends it.
    if (packet.routing.packetId != 0)
    {
        Misfit(c, "Warning: received disconnect that does not fit the connection's packets\n");
        return;
    }
    uint8_t reason = packet.data[15];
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
        // Unknown codes are replaced, so the peer cannot pass an arbitrary number on as the reason
        // for the close.
        reason = ErrBadMessage;
        break;
    }
    CloseOrHold(hostId, host, c, reason);
}

void SNetManagerState::HandlePing(int hostId, Host& host, const SystemPacket& packet)
{
    Connection* connection = ConnectionOfSystem(hostId, host, packet);
    if (connection == nullptr)
        return;
    Connection& c = *connection;
    const SNetRouting& routing = packet.routing;
    const uint32_t now = packet.now;
    // One of the right size must name our session; its packet id must fit
    // the connection's packets before it counts.
    if (packet.size == kSNetPingSize && static_cast<uint16_t>(packet.data[26] << 8 | packet.data[25]) != c.session)
    {
        Misfit(c, nullptr);
        return;
    }
    // Comes before anything in the ping is used, so a repeated ping cannot refresh the silence
    // timer or shift the round-trip figures.
    if (!CountPacket(c, routing.packetId, "Warning: Packet has been already received, connection {%d}\n",
                     "Warning: received ping outside the connection's packets, connection {%d}\n"))
        return;
    SNetPingFields ping;
    if (!ReadSNetPing(packet.data, packet.size, &ping))
    {
        PrintfConsole("Warning: malformed ping received\n");
        return;
    }
    c.lastPacketAt = now;
    // An echo of 0 means the peer had none of our clock values to return, so there is no round
    // trip to measure.
    if (ping.echo != 0)
    {
        // Our clock now, less our clock as echoed, less the time the peer held it: 10500 - 10300 -
        // 50 = 150. The 64-bit type lets a delay larger than the trip come out negative and be set
        // to 0 instead of wrapping.
        const int64_t sample = static_cast<int64_t>(now) - ping.echo - ping.delay;
        c.rtt = sample > 0 ? static_cast<int>(sample) : 0;
        if (c.smallestRtt < 0 || c.rtt <= c.smallestRtt)
        {
            c.smallestRtt = c.rtt.load();
            // Taken from the quickest round trip, where the guess that half of it was the way here
            // is least off: with now 10500, peer clock 4000 and a trip of 150 the offset is 6500 -
            // 75 = 6425. A tie also updates it, so the newest of equal samples is used.
            c.peerClockOffset = static_cast<int32_t>(now - ping.clock - static_cast<uint32_t>(c.rtt / 2));
        }
    }
    c.peerLossPercent = ping.lossPercent;
    c.peerPingClock = ping.clock;
    c.peerPingArrival = now;
    c.bucket.Adjust(ping.overflowPercent, c.config->OverflowDropThreshold);
    if (c.bucket.allowedRate == 0)
    {
        PrintfConsole("Warning: From ping, allowed bandwidth is zero; connection {%d} will be closed\n", c.id);
        CloseOrHold(hostId, host, c, ErrTimeout);
        return;
    }
    if (c.state == kSlotConnecting || c.state == kSlotAccepted)
    {
        // True on the connecting side only: this ping is the first to tell it the peer's
        // connection id and session. It must happen before SendPing, which answers that peer.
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
