/*
 * Moves datagrams between the host's queues and its connection slots. Incoming data passes
 * CountDatagram and DispatchDatagram, then HandleUser checks it against the connection, applies
 * acknowledgements and hands the parsed messages through Delivery to Deliver, which ends in events
 * for the user. Outgoing data starts in ConnectionTick, whose timers drive connection attempts,
 * pings, resends and Flush; their packets wait in the host's sentPackets queue until SendWaiting
 * writes them to the socket. A connection's state field ties these paths together: any step may
 * close the slot, so callers look at the state again before they go on.
 */
#include "Runtime/Net/Transport/SNetManagerState.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/Sockets.h"

using namespace SNet;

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
    // A message with a reliable id of its own passes the window here; a group member was already
    // covered by its group's id. A refused id still returns true, so the rest of the packet is
    // parsed; only a connection that the delivery closed stops the parser.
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
        // The acknowledgement is armed before the window gives its answer, so a duplicate is
        // acknowledged as well: its sender may have missed the earlier acknowledgement and would
        // otherwise go on resending. The 3 is the number of packets Flush sends before
        // ConnectionTick stops arming the timer again.
        m_Connection.ackRepeat = 3;
        if (!m_Connection.ackArmed)
        {
            m_Connection.ackArmed = true;
            m_Connection.ackAt = SNetNowMs() + m_Connection.config->AckDelay / 2;
        }
        // Copied before Accept, which can change the window, so the warning shows the id the
        // incoming one was judged against.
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
        // Resends make duplicates ordinary traffic, so this case prints nothing.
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

// Compares family, address and, if asked, port, field by field, because the rest of a
// sockaddr_storage may hold anything. A length of 0 matches nobody, so a slot that ResetConnection
// has cleared takes no sender for its peer.
bool SNet::IsSameAddress(const sockaddr_storage& address, unsigned length, const sockaddr_storage& from,
                         unsigned fromLength, bool withPort)
{
    if (length == 0 || fromLength == 0 || address.ss_family != from.ss_family)
        return false;
    if (address.ss_family == AF_INET)
    {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        const auto& b = reinterpret_cast<const sockaddr_in&>(from);
        return (!withPort || a.sin_port == b.sin_port) && a.sin_addr.s_addr == b.sin_addr.s_addr;
    }
    if (address.ss_family == AF_INET6)
    {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        const auto& b = reinterpret_cast<const sockaddr_in6&>(from);
        return (!withPort || a.sin6_port == b.sin6_port) &&
               memcmp(&a.sin6_addr, &b.sin6_addr, sizeof(a.sin6_addr)) == 0;
    }
    return false;
}

// Call this only once the id is known to be unusable: an id inside the table is reported as
// deleted without another look at the slot.
void SNetManagerState::RefuseHost(int hostId, uint8_t* error) const
{
    *error = ErrHost;
    if (hostId < 0 || hostId >= kSNetHostTableSize)
        LogError(FormatString("host id out of bound id {%d} max id should be greater 0 and less than {%d}", hostId,
                              kSNetHostTableSize));
    else
        LogError(FormatString("host id {%d} has been already deleted", hostId));
}

// Returns the slot, or null with *error set. Id 0 is refused because it marks system packets on
// the wire; with 11 entries, ids 1 to 10 pass. mustBeConnected demands kSlotConnected itself, so a
// connection whose connect event is still unreported is refused too.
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

// Copies the bytes into a pooled buffer. False means the pool is past its capacity, and *message
// is then left as it was. The buffer's data may be longer than the message, so buffer->size is
// what tells the real length.
bool SNetManagerState::TakeMessage(const uint8_t* bytes, size_t size, MessageRef* message)
{
    PacketBuffer* buffer = sentMessagePool->Take();
    MessageRef taken(buffer);
    if (sentMessagePool->Beyond(*buffer))
        return false;
    // A fragment size above the packet size still fits.
    if (size > buffer->data.size())
        buffer->data.resize(size);
    memcpy(buffer->data.data(), bytes, size);
    buffer->size = size;
    *message = std::move(taken);
    return true;
}

void SNetManagerState::Wake()
{
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof(one));
}

// Returns a slot to its starting values. The caller must first move the state away from connected,
// or new senders could keep the wait below from ending. State, session and close reason are not
// touched here; Teardown and FreeHalfOpen set those themselves.
void SNetManagerState::ResetConnection(Connection& c, uint32_t now)
{
    // The slot is no longer connected, so no new sender comes in; those
    // still sending read the channels and the worker about to change.
    while (c.senders.load() != 0)
        std::this_thread::yield();
    c.attemptsLeft = c.config->MaxConnectionAttempt;
    c.connectArmed = c.pingArmed = c.sendArmed = c.ackArmed = false;
    c.ackRepeat = 0;
    c.misfits = 0;
    c.closeHeld = false;
    c.heldReason = 0;
    c.rtt = 0;
    c.smallestRtt = -1;
    c.received = c.lost = c.receivedAtLastPing = c.lostAtLastPing = 0;
    c.peerLossPercent = 0;
    // Backdates the last arrival, so a connection that hears nothing runs into its timeout sooner.
    // With a DisconnectTimeout of 2000 and no later update, PingTimerDue finds the limit passed
    // 501 ms after the reset.
    c.lastPacketAt = now - 1500;
    c.addressLength = 0;
    c.peerId = 0;
    c.peerSession = 0;
    c.packets.Reset();
    c.packetCounter = static_cast<uint16_t>(NextRandom());
    // The window width follows the acknowledgement block HandleUser reads: kind 2 carries a 64-bit
    // mask, the others at most 32 bits.
    c.reliableIn.Reset(c.config->AckWindowKind == 2 ? 64 : 32);
    c.reliableOut = 0;
    c.inFlight.clear();
    c.inFlightCount.store(0, std::memory_order_relaxed);
    // The unsent items are taken off the queued count and their events given back while the queue
    // still knows its size; after clear() both lines would subtract and return 0.
    c.queued->fetch_sub(static_cast<int>(c.sendQueue.size()), std::memory_order_relaxed);
    c.sentEvents->Give(static_cast<int>(c.sendQueue.size()));
    c.sendQueue.clear();
    c.bucket.Setup(c.config->InitialBandwidth, c.config->BandwidthPeakFactor, now, true);
    c.protocol = 2;
    c.relayMode = kRelayDirect;
    c.relayOwnSlot = c.relayPeerSlot = 0;
    c.networkId = c.sourceId = 0;
    c.nodeId = 0;
    c.channels = std::vector<ChannelState>(c.config->Channels.size());
    for (size_t i = 0; i < c.channels.size(); ++i)
    {
        // A kind beyond the table becomes 0, which keeps the lookup on the next line within
        // bounds.
        c.channels[i].kind = c.config->Channels[i] < kSNetQosKindCount ? c.config->Channels[i] : 0;
        c.channels[i].flags = SNetQosTable[c.channels[i].kind].flags;
    }
}

void SNetManagerState::PushEvent(int hostId, Host& host, Event event)
{
    // The event is queued before the host is listed, so whoever works through the list finds it
    // there.
    host.events.Push(std::move(event));
    Notify().push_back(hostId);
}

// Closes a connection and reports it once: a slot already closed or free returns at once, so a
// second call adds no second event. The slot ends as kSlotClosed and not as free, and its queue,
// channels and address are gone, so callers must not use references into them afterwards.
void SNetManagerState::Teardown(int hostId, Host& host, Connection& c, uint8_t reason)
{
    if (c.state == kSlotClosed || c.state == kSlotFree)
        return;
    const uint16_t session = c.session;
    ForgetHalfOpen(host, c.id);
    c.state = kSlotClosed; // before the reset, which waits for the senders
    ResetConnection(c, SNetNowMs());
    c.closeReason = reason;
    Event event{EventDisconnect, c.id, kStateChannel, session, reason, {}};
    // The slot's next session, taken up when the user sees the disconnection.
    event.nextSession = NextSession();
    PushEvent(hostId, host, std::move(event));
}

namespace
{
void SendNow(int descriptor, const sockaddr* to, unsigned length, const uint8_t* data, size_t size)
{
    // EAGAIN and EINTR lose the packet without a word, just as the network might; reliable groups
    // come again through their resend timer.
    if (sendto(descriptor, data, size, MSG_NOSIGNAL, to, length) < 0 && errno != EAGAIN && errno != EINTR)
        PrintfConsole("Error: sent failed\n");
}
} // namespace

// Copies prefix and data into one pooled packet and queues it, so callers may pass stack buffers.
// Once pushed, the packet belongs to the queue, and SendWaiting or DropWaiting releases it.
void SNetManagerState::SendRawTo(Host& host, const sockaddr* to, unsigned length, const uint8_t* data, size_t size,
                                 const uint8_t* prefix, size_t prefixSize)
{
    // What waits for the reactor is bounded by the pool's capacity: past it
    // the packet is dropped, as the network might have.
    PacketBuffer* packet = sentPacketPool->Take();
    if (sentPacketPool->Beyond(*packet))
    {
        PacketPool::Release(packet);
        strangerLines.Print("Error: sent failed\n");
        return;
    }
    if (prefixSize + size > packet->data.size())
        packet->data.resize(prefixSize + size);
    if (prefixSize != 0)
        memcpy(packet->data.data(), prefix, prefixSize);
    memcpy(packet->data.data() + prefixSize, data, size);
    packet->size = prefixSize + size;
    // On the way out the from field holds the destination; SendWaiting reads it back as such.
    memcpy(&packet->from, to, std::min<size_t>(length, sizeof(packet->from)));
    packet->fromLength = length;
    // Pushed before sentWaiting is raised, because a reactor woken by that count has to find the
    // packet in the queue.
    host.sentPackets.Push(packet);
    // Model 0 sends at once, woken by the first packet the bus gets; the
    // polling models send at their tick.
    if (host.sentWaiting.fetch_add(1, std::memory_order_acq_rel) == 0 && config.ReactorModel == 0)
        Wake();
}

bool SNetManagerState::SendWaiting(Host& host)
{
    uint32_t sent = 0;
    while (PacketBuffer* packet = host.sentPackets.Pop())
    {
        SendNow(host.descriptor, reinterpret_cast<const sockaddr*>(&packet->from), packet->fromLength,
                packet->data.data(), packet->size);
        PacketPool::Release(packet);
        ++sent;
    }
    // fetch_sub returns the count from before the subtraction. With 5 counted and 3 popped, 5
    // differs from 3 and true tells the caller that packets remain. When both match the count is 0
    // again, and the next packet wakes the reactor under model 0.
    return host.sentWaiting.fetch_sub(sent, std::memory_order_acq_rel) != sent;
}

void SNetManagerState::DropWaiting(Host& host)
{
    // Counts what it releases, as SendWaiting does, so sentWaiting stays in step with the queue
    // and a later first packet can still wake the reactor.
    uint32_t dropped = 0;
    while (PacketBuffer* packet = host.sentPackets.Pop())
    {
        PacketPool::Release(packet);
        ++dropped;
    }
    host.sentWaiting.fetch_sub(dropped, std::memory_order_acq_rel);
}

void SNetManagerState::SendRaw(Host& host, const Connection& c, const uint8_t* data, size_t size)
{
    const sockaddr* to = reinterpret_cast<const sockaddr*>(&c.address);
    if (c.relayMode != kRelayRouted)
    {
        SendRawTo(host, to, c.addressLength, data, size);
        return;
    }
    // Through the relay: the peer's slot, then ours, before the datagram.
    uint8_t routed[4];
    // For peer slot 5 and own slot 2 the datagram is preceded by the bytes 00 05 00 02.
    WriteBE16(routed, c.relayPeerSlot);
    WriteBE16(routed + 2, c.relayOwnSlot);
    SendRawTo(host, to, c.addressLength, data, size, routed, sizeof(routed));
}

void SNetManagerState::SendPing(Host& host, Connection& c, uint32_t now)
{
    uint8_t ping[kSNetPingSize];
    // How long the peer's last clock value has been held here, sent beside its echo so that this
    // time can be told apart from travel time. A ping that arrived at 1000 and is answered at 1040
    // gives 40; a clock of 0 means no ping has come yet.
    const uint32_t delay = c.peerPingClock != 0 ? now - c.peerPingArrival : 0;
    const uint32_t received = c.received - c.receivedAtLastPing;
    const uint32_t lost = c.lost - c.lostAtLastPing;
    c.receivedAtLastPing = c.received;
    c.lostAtLastPing = c.lost;
    // The share lost since the previous ping. CountPacket adds the missing packets to received as
    // well, so the result cannot exceed 100: 3 lost among 12 counted gives 25. An interval without
    // packets gives 0 instead of dividing by zero.
    const uint8_t lossPercent = static_cast<uint8_t>(received != 0 ? lost * 100 / received : 0);
    // Pings draw their ids from the same counter as user packets, since the receiver checks both
    // against one window.
    WriteSNetPing(
        ping, {++c.packetCounter, c.session, static_cast<uint16_t>(c.id), c.peerId},
        {now, c.peerPingClock, delay, discardPercent.load(std::memory_order_relaxed), lossPercent, c.peerSession});
    SendRaw(host, c, ping, sizeof(ping));
}

void SNetManagerState::ConnectAttempt(int hostId, Host& host, Connection& c, uint32_t now)
{
    if (c.relayMode == kRelayWaiting)
    {
        RelayAttempt(hostId, host, c, now);
        return;
    }
    // Each call lowers the count, and the call that finds 1 left gives up. Starting from 3, two
    // calls send a request and the third tears the connection down, so the last request still had
    // a full ConnectTimeout to be answered.
    if (c.attemptsLeft-- <= 1)
    {
        PrintfConsole("Log: cannot connect after {%d} attempt address {%s}\n", c.config->MaxConnectionAttempt,
                      SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
        Teardown(hostId, host, c, SilenceReason(c));
        return;
    }
    uint8_t request[kSNetRelayConnectRequestSize];
    // The plain request is written into the first 19 bytes of the larger buffer. A routed
    // connection then extends it in place: a new type in byte 2, the two slots at 19 and 21, and
    // the network id, little-endian, in bytes 23 to 30.
    uint8_t(&plain)[kSNetConnectRequestSize] = *reinterpret_cast<uint8_t(*)[kSNetConnectRequestSize]>(request);
    WriteSNetConnectRequest(plain, {++c.packetCounter, c.session, static_cast<uint16_t>(c.id), 0}, c.protocol,
                            c.config->ComputeChecksum());
    size_t size = kSNetConnectRequestSize;
    if (c.relayMode == kRelayRouted)
    {
        request[2] = kSNetRelayConnectRequest;
        WriteBE16(request + 19, c.relayPeerSlot);
        WriteBE16(request + 21, c.relayOwnSlot);
        WriteLE64(request + 23, c.networkId);
        size = kSNetRelayConnectRequestSize;
    }
    SendRaw(host, c, request, size);
    c.connectArmed = true;
    c.connectAt = now + c.config->ConnectTimeout;
}

// Finishes the handshake of an accepted connection. It leaves the half-open list first, so it is
// no longer picked for eviction. The state stays unreported: packets are already handled, but
// ConnectionOf refuses calls that need a connected slot.
void SNetManagerState::Complete(int hostId, Host& host, Connection& c, uint16_t packetId)
{
    (void)packetId;
    ForgetHalfOpen(host, c.id);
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
        // Leaves zeroed room for the user header, which WriteUserHeader fills in just before the
        // packet goes out.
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
            // The length covers the two id bytes as well as the members. A group of 100 bytes gets
            // length 102, which fits one byte, and becomes 104 bytes in the packet with its
            // marker, length and id.
            const size_t lengthBytes = WriteSNetLength(length, static_cast<uint16_t>(group.size() + 2));
            item.insert(item.end(), length, length + lengthBytes);
            item.push_back(static_cast<uint8_t>(id >> 8));
            item.push_back(static_cast<uint8_t>(id));
            item.insert(item.end(), group.begin(), group.end());
            packet.insert(packet.end(), item.begin(), item.end());
            // The time to wait for an acknowledgement, capped by ResendTimeout. A round trip of
            // 100, an AckDelay of 33 and a MinTimerTimeout of 10 give 114 + 49.5 + 20, cut to 183
            // ms.
            const uint32_t rto = std::min<uint32_t>(
                c.config->ResendTimeout,
                static_cast<uint32_t>(1.14 * c.rtt + 1.5 * c.config->AckDelay + 2 * config.MinTimerTimeout));
            // The packet already has its copy of the bytes, so the item can move into the list. It
            // is kept without a user header, because each resend gets a new one.
            c.inFlight.push_back({id, std::move(item), now + rto, rto});
            c.inFlightCount.fetch_add(1, std::memory_order_relaxed);
            group.clear();
        }
        // A packet holding nothing but its header goes out only when forced, to carry
        // acknowledgements alone. force is cleared after the first packet, so the closing call
        // does not add an empty one behind the data.
        if (packet.size() <= header && !force)
            return;
        WriteUserHeader(c, packet.data());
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
        const bool stateUpdate = (channel.flags & kSNetQosStateUpdate) != 0;
        // A state-update record sends the newest state of its channel's slot.
        if (stateUpdate && !message.message.Held())
        {
            message.message = MessageRef(channel.outgoing.exchange(nullptr, std::memory_order_acq_rel));
            if (!message.message.Held())
            {
                PopQueued(c);
                continue;
            }
        }
        // Not sent yet: the state goes back to the slot unless a newer one came.
        auto keepState = [&]
        {
            // Once detached, the record holds nothing, so the next Flush takes from the slot
            // whatever state is newest by then.
            if (!stateUpdate)
                return;
            PacketBuffer* newest = nullptr;
            PacketBuffer* taken = message.message.Detach();
            if (!channel.outgoing.compare_exchange_strong(newest, taken, std::memory_order_acq_rel))
                PacketPool::Release(taken);
        };
        const bool reliable = (channel.flags & kSNetQosReliable) != 0;
        // An acknowledgement mask reaches back only WindowBits ids, so a group beyond that could
        // not be confirmed. The loop stops instead of skipping ahead: messages behind this one,
        // unreliable ones included, wait with it.
        if (reliable && static_cast<int>(c.inFlight.size()) >= c.WindowBits())
        {
            keepState();
            c.sendArmed = true;
            c.sendAt = now + c.config->AckDelay + static_cast<uint32_t>(c.rtt / 2);
            break;
        }
        const uint32_t wait = c.bucket.Charge(static_cast<uint32_t>(message.message.Size() + 30), now);
        if (wait > 0)
        {
            // A wait this long would outlast the connection's own timeout, so it is closed now.
            // What has been gathered is sent first, because Teardown clears the address. The
            // return is needed too, as Teardown also empties the queue that message refers into.
            if (wait > c.config->DisconnectTimeout)
            {
                sendPacket();
                Teardown(hostId, host, c, ErrTimeout);
                return;
            }
            keepState();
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
        body.insert(body.end(), message.message.Data(), message.message.Data() + message.message.Size());
        uint8_t length[2];
        // An item is the channel, a length and the body. A 200-byte payload on a fragmented
        // channel has a body of 203 with its three header bytes; 203 needs the two-byte length 80
        // CB, which makes the item 206 bytes.
        const size_t lengthBytes = WriteSNetLength(length, static_cast<uint16_t>(body.size()));
        item.insert(item.end(), length, length + lengthBytes);
        item.insert(item.end(), body.begin(), body.end());
        const size_t groupRoom = reliable ? (group.empty() ? 5 : 0) : 0;
        if (packet.size() + group.size() + groupRoom + item.size() > packetSize)
        {
            if (packet.size() <= header && group.empty())
            {
                PopQueued(c); // cannot fit any packet: refused at queueing, never here
                continue;
            }
            sendPacket();
            continue;
        }
        (reliable ? group : packet).insert((reliable ? group : packet).end(), item.begin(), item.end());
        PopQueued(c);
    }
    // The breaks above lead here too, so messages already gathered leave now even though the one
    // at the front has to wait.
    sendPacket();
}

void SNetManagerState::ReactorTick(uint32_t now)
{
    strangerLines.Flush();
    Announce(now);
    for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
        if (InUse(hostId))
            RelayTick(*hosts[hostId], now);
}

void SNetManagerState::SendPingAndRearm(int hostId, Host& host, Connection& c, uint32_t now)
{
    SendPing(host, c, now);
    // A half-open connection pings at its own interval until the first user packet completes it.
    c.pingAt = now + (c.state == kSlotAccepted ? c.config->ReducedPingTimeout : c.config->PingTimeout);
    // notifySendable is a request for a single notice and is cleared when answered. It is looked
    // at only when a ping goes out, so the notice can trail the queue's draining by up to a ping
    // interval.
    if (c.notifySendable && c.queued->load(std::memory_order_relaxed) < c.config->MaxSentMessageQueueSize)
    {
        c.notifySendable = false;
        Sendable().emplace_back(hostId, c.id);
    }
}

// Ends a connection that was silent, or whose round trip grew, beyond DisconnectTimeout; otherwise
// pings. With verdict false, HoldForVerdict may take the decision over, and then nothing is done
// here; with true the teardown follows directly.
void SNetManagerState::PingTimerDue(int hostId, Host& host, Connection& c, uint32_t now, bool verdict)
{
    // Compared as signed numbers, so an arrival stamped just after now counts as recent: 1000 -
    // 1005 is -5, not a silence of four billion ms.
    if (static_cast<int32_t>(now - c.lastPacketAt) > static_cast<int32_t>(c.config->DisconnectTimeout) ||
        c.rtt > static_cast<int>(c.config->DisconnectTimeout))
    {
        if (!verdict && HoldForVerdict(hostId, c))
            return;
        closeLines.Print("Log: connection {%d} has been disconnected by timeout; address {%s}\n", c.id,
                         SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
        Teardown(hostId, host, c, SilenceReason(c));
        return;
    }
    // Without a turn the ping is tried again 1 ms later and does not lose its whole interval.
    if (!TakePingTurn(now))
        c.pingAt = now + 1;
    else
        SendPingAndRearm(hostId, host, c, now);
}

// Runs one connection's timers in a fixed order: eviction, requested disconnect, connection
// attempt, ping, resends, then acknowledgements and queued messages. Attempts and pings can close
// the slot, hence the state checks after them.
void SNetManagerState::ConnectionTick(int hostId, Host& host, Connection& c, uint32_t now)
{
    if (c.state == kSlotFree || c.state == kSlotClosed)
        return;
    // The exchange consumes the mark whatever the state is, so a connection that completed its
    // handshake in the meantime survives and is not evicted later by a stale mark.
    if (c.evict.exchange(false) && c.state == kSlotAccepted)
    {
        FreeHalfOpen(host, c);
        return;
    }
    if (c.state == kSlotDisconnectRequested)
    {
        uint8_t packet[kSNetDisconnectSize];
        WriteSNetDisconnect(packet, {0, c.session, static_cast<uint16_t>(c.id), c.peerId}, ErrNone);
        // Sent before Teardown, whose reset wipes the address and relay slots SendRaw needs. The
        // slot closes at once and waits for no answer.
        SendRaw(host, c, packet, sizeof(packet));
        Teardown(hostId, host, c, ErrNone);
        return;
    }
    // The signed difference keeps timers right when the 32-bit clock wraps: due at 0xFFFFFFF0 and
    // now 0x10 gives 32, which is due.
    if (c.connectArmed && static_cast<int32_t>(now - c.connectAt) >= 0)
        ConnectAttempt(hostId, host, c, now);
    if (c.state == kSlotClosed)
        return;
    if (c.pingArmed && static_cast<int32_t>(now - c.pingAt) >= 0)
    {
        PingTimerDue(hostId, host, c, now, false);
        if (c.state == kSlotClosed)
            return;
    }
    bool resend = false;
    // Each overdue group travels alone under a new packet header but with its old group id. The
    // interval does not grow: with a timeout of 183 it is sent again about every 183 ms until
    // HandleUser erases it.
    for (InFlightGroup& entry : c.inFlight)
        if (static_cast<int32_t>(now - entry.resendAt) >= 0)
        {
            // Resent bytes go unchanged; the receiver skips an id it has.
            std::vector<uint8_t> packet(c.HeaderSize(), 0);
            packet.insert(packet.end(), entry.bytes.begin(), entry.bytes.end());
            WriteUserHeader(c, packet.data());
            SendRaw(host, c, packet.data(), packet.size());
            entry.resendAt = now + entry.timeout;
            resend = true;
        }
    (void)resend;
    const bool ackDue = c.ackArmed && static_cast<int32_t>(now - c.ackAt) >= 0;
    if (ackDue)
        c.ackArmed = false;
    // A due acknowledgement rides on queued messages if there are any; otherwise the force flag
    // makes Flush send it alone, as long as repeats remain.
    if ((c.sendArmed && static_cast<int32_t>(now - c.sendAt) >= 0) || ackDue)
        Flush(hostId, host, c, now, ackDue && c.ackRepeat > 0);
    // After one reliable arrival on an idle connection, three forced packets take ackRepeat from 3
    // to 0, AckDelay / 2 apart, and then the timer stays off. The repeats cover the loss of a
    // single acknowledgement.
    if (c.ackRepeat > 0 && !c.ackArmed)
    {
        c.ackArmed = true;
        c.ackAt = now + c.config->AckDelay / 2;
    }
}

// Takes a packet id into the window; on false the caller must drop the packet. duplicateLine is a
// format string and is printed with the connection id as its one argument.
bool SNetManagerState::CountPacket(Connection& c, uint16_t packetId, const char* duplicateLine, const char* outsideLine)
{
    int lost = 0;
    switch (c.packets.Accept(packetId, &lost))
    {
    case SNetPacketIdWindow::kDuplicate:
        PrintfConsole(duplicateLine, c.id);
        return false;
    case SNetPacketIdWindow::kOutside:
        Misfit(c, outsideLine);
        return false;
    case SNetPacketIdWindow::kAccepted:
        break;
    }
    // Packets found missing count as received too, so the loss percentage is taken from all that
    // the peer sent. If an accepted packet reveals 2 missing, received grows by 3 and lost by 2.
    c.received += static_cast<uint32_t>(lost + 1);
    c.lost += static_cast<uint32_t>(lost);
    return true;
}

// An id that is not listed changes nothing, so Teardown can call this for connections that were
// never half-open.
void SNetManagerState::ForgetHalfOpen(Host& host, int id)
{
    std::lock_guard<std::mutex> guard(host.halfOpenLock);
    for (auto entry = host.halfOpen.begin(); entry != host.halfOpen.end(); ++entry)
        if (entry->id == id)
        {
            host.halfOpen.erase(entry);
            return;
        }
}

// Clears a half-open slot without an event, since the user was never told of the connection. The
// new session is stored before the state becomes free, so whoever takes the slot finds a number
// that differs from the departed peer's.
void SNetManagerState::FreeHalfOpen(Host& host, Connection& c)
{
    strangerLines.Print("Log: half-open connection {%d} has been freed for a new peer; address {%s}\n", c.id,
                        SocketAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).CStr());
    ForgetHalfOpen(host, c.id);
    c.state = kSlotClosed; // before the reset, which waits for the senders
    ResetConnection(c, SNetNowMs());
    c.session.store(NextSession());
    c.state = kSlotFree;
}

bool SNetManagerState::Evict(Host& host, int id)
{
    Connection& c = host.connections[static_cast<size_t>(id)];
    if (c.state != kSlotAccepted)
        return false;
    // Only the owner may reset the slot. Elsewhere the mark is left for it and false is returned,
    // so the present request goes without this slot although a later one may get it.
    if (!OwnedHere(host, c))
    {
        c.evict = true; // its worker's next tick frees it
        return false;
    }
    FreeHalfOpen(host, c);
    return true;
}

Connection* SNetManagerState::TakeIncomingSlot(Host& host)
{
    // Half-open connections may fill half of the default slots, but at least one. With 11 entries
    // and 2 special configs, entry 0 aside, 8 are default and the cap is 4; at 4 the front one has
    // to go even if free slots remain.
    const size_t defaults = host.connections.size() - 1 - host.topology.SpecialConnectionConfigs.size();
    const size_t cap = std::max<size_t>(defaults / 2, 1);
    int oldest = 0;
    size_t halfOpen = 0;
    {
        // The lock ends with this block because Evict can reach ForgetHalfOpen, which takes the
        // same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> guard(host.halfOpenLock);
        halfOpen = host.halfOpen.size();
        if (halfOpen != 0)
            oldest = host.halfOpen.front().id;
    }
    if (halfOpen >= cap)
        return Evict(host, oldest) ? FreeIncomingSlot(host) : nullptr;
    if (Connection* slot = FreeIncomingSlot(host))
        return slot;
    return oldest != 0 && Evict(host, oldest) ? FreeIncomingSlot(host) : nullptr;
}

// Picks a free default slot to name to a requester without taking it: only the time and tag of the
// offer are stored. A requester's own recent offer wins, then the first slot not offered recently,
// then the one whose offer is oldest. With recent offers 10 and 50 ms old, the second is chosen. 0
// means no slot is free.
int SNetManagerState::OfferIncomingSlot(Host& host, uint32_t tag, uint32_t now)
{
    int unoffered = 0, longestAgo = 0;
    uint32_t longestAge = 0;
    for (size_t id = host.topology.SpecialConnectionConfigs.size() + 1; id < host.connections.size(); ++id)
    {
        Connection& c = host.connections[id];
        if (c.state.load() != kSlotFree)
            continue;
        const bool recent = RecentlyOffered(c, now);
        // Returned without renewing offeredAt, so asking again does not prolong the offer.
        if (recent && c.offerTag.load(std::memory_order_relaxed) == tag)
            return static_cast<int>(id); // the same requester asking again
        const uint32_t age = now - c.offeredAt.load(std::memory_order_relaxed);
        if (!recent && unoffered == 0)
            unoffered = static_cast<int>(id);
        else if (recent && (longestAgo == 0 || age > longestAge))
        {
            longestAgo = static_cast<int>(id);
            longestAge = age;
        }
    }
    const int chosen = unoffered != 0 ? unoffered : longestAgo;
    if (chosen != 0)
    {
        Connection& c = host.connections[static_cast<size_t>(chosen)];
        c.offeredAt.store(now, std::memory_order_relaxed);
        c.offerTag.store(tag, std::memory_order_relaxed);
    }
    return chosen;
}

// Counts every datagram, but lets through only those of 6 bytes or more. DispatchDatagram and
// HandleUser read the user header without checking the size, so this has to come first.
bool SNetManagerState::CountDatagram(size_t size)
{
    datagramsReceived.fetch_add(1, std::memory_order_relaxed);
    if (size > 5)
        return true;
    strangerLines.Print("Warning: Received packet has size less than Packet header, possible hack attack\n");
    return false;
}

void SNetManagerState::DispatchDatagram(int hostId, Host& host, const uint8_t* data, size_t size,
                                        const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    const uint16_t connectionId = ReadBE16(data);
    if (connectionId == 0)
    {
        HandleSystem(hostId, host, data, size, from, fromLength, now);
        return;
    }
    if (connectionId >= host.connections.size())
    {
        strangerLines.Print("Warning: wrong connectionId in received user packet\n");
        return;
    }
    HandleUser(hostId, host, host.connections[connectionId], data, size, from, fromLength, now);
}

// Address, session and packet id must all match before anything in the packet can affect delivery.
// The header holds the connection id at 0, the packet id at 2 and the session at 4; an optional
// acknowledgement block and the messages follow.
void SNetManagerState::HandleUser(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size,
                                  const sockaddr_storage& from, unsigned fromLength, uint32_t now)
{
    if (c.state != kSlotConnected && c.state != kSlotConnectedUnreported && c.state != kSlotAccepted)
        return;
    if (!IsSameAddress(c.address, c.addressLength, from, fromLength))
    {
        strangerLines.Print("Warning: received packet from an address that is not the connection's peer\n");
        return;
    }
    if (ReadBE16(data + 4) != c.peerSession)
    {
        Misfit(c, "Warning: received user packet belongs to wrong session\n");
        return;
    }
    // Only a packet that fits is looked into: one whose id is outside the
    // window closes nothing and delivers nothing.
    const uint16_t packetId = ReadBE16(data + 2);
    if (!CountPacket(c, packetId, "Log: Packet has been already received, connection {%d}\n",
                     "Warning: received user packet outside the connection's packets, connection {%d}\n"))
        return;
    // Set only after those checks, so a stray packet does not extend the life of a connection
    // whose peer has gone silent.
    c.lastPacketAt = now;
    if (size - kSNetUserHeaderSize > host.largestPacket)
    {
        PrintfConsole("Warning: received not well-formed packet, connection {%d} will be closed\n", c.id);
        CloseOrHold(hostId, host, c, ErrBadMessage);
        return;
    }
    // The first fitting user packet completes the handshake. This happens before parsing, so the
    // connect event is queued ahead of any data from the same packet.
    if (c.state == kSlotAccepted)
        Complete(hostId, host, c, packetId);
    size_t at = kSNetUserHeaderSize;
    if (c.config->AckWindowKind != 0)
    {
        // Two bytes for the acknowledged id, then a mask of 4 or 8 bytes.
        const size_t block = c.config->AckWindowKind == 1 ? 6 : 10;
        if (size - at < block)
        {
            PrintfConsole("Warning: received packet too short to hold regular acks, connection {%d} will be closed\n",
                          c.id);
            CloseOrHold(hostId, host, c, ErrBadMessage);
            return;
        }
        const uint16_t acked = ReadBE16(data + at);
        const uint64_t mask = c.config->AckWindowKind == 1
                                  ? ReadBE32(data + at + 2)
                                  : ReadLE32(data + at + 2) | static_cast<uint64_t>(ReadLE32(data + at + 6)) << 32;
        at += block;
        // An acknowledged id must be reliableOut or one of the 512 before it, with 16-bit wrap:
        // reliableOut 5 and acked 65535 are 6 apart and pass, while acked 6 was never sent and
        // gives 65535. Such a block is ignored, but the messages behind it are still parsed.
        if (static_cast<uint16_t>(c.reliableOut - acked) >= 513)
            PrintfConsole("Warning: Incoming message has out of window acknowledged id; connection {%d} ack Id {%d} "
                          "out Id {%d}\n",
                          c.id, acked, c.reliableOut);
        else
            for (auto entry = c.inFlight.begin(); entry != c.inFlight.end();)
            {
                // Bit n of the mask stands for the id n before acked: with acked 20 and mask 101
                // in binary, 20 and 18 are erased and 19 stays. An id newer than acked wraps to a
                // large distance and stays too. The window test also keeps the shift below the
                // mask's width.
                const uint16_t behind = static_cast<uint16_t>(acked - entry->id);
                if (behind < c.WindowBits() && (mask >> behind & 1))
                {
                    entry = c.inFlight.erase(entry);
                    c.inFlightCount.fetch_sub(1, std::memory_order_relaxed);
                }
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
        CloseOrHold(hostId, host, c, ErrBadMessage);
    }
}

// Queues one data event for a plain payload, or one per sub-message of a combined one. The bytes
// are copied, so the caller may free or reuse its buffer afterwards.
void SNetManagerState::DeliverPayload(int hostId, Host& host, Connection& c, uint8_t channel, const uint8_t* data,
                                      size_t size, bool combined)
{
    // The splitter takes a plain function pointer, so the callback cannot capture; what it needs
    // travels through this struct.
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

// Applies the channel's ordering rules, testing state-update first, then fragmented, reliable
// sequenced and sequenced; other messages are delivered as they come. Reliable duplicates were
// already refused in Delivery.
void SNetManagerState::Deliver(int hostId, Host& host, Connection& c, const SNetParsedMessage& message)
{
    ChannelState& channel = c.channels[message.channel];
    if (channel.flags & kSNetQosStateUpdate)
    {
        if (!IsNewer8(message.sequence, channel.newestIn))
            return;
        channel.newestIn = message.sequence;
        // The newest state replaces one the user has not taken yet; only an
        // empty slot announces itself with an event.
        auto* newest = new std::vector<uint8_t>(message.payload, message.payload + message.payloadSize);
        if (std::vector<uint8_t>* untaken = channel.incoming.exchange(newest, std::memory_order_acq_rel))
        {
            delete untaken;
            return;
        }
        // The event carries no bytes: latestState marks that the content waits in the channel's
        // incoming slot, where a newer state may still replace it.
        Event event{EventData, c.id, message.channel, c.session, 0, {}};
        event.latestState = true;
        PushEvent(hostId, host, std::move(event));
        return;
    }
    if (channel.flags & kSNetQosFragmented)
    {
        // A combined item on a fragmented channel holds whole messages, so it needs no reassembly.
        if (message.combined)
        {
            DeliverPayload(hostId, host, c, message.channel, message.payload, message.payloadSize, true);
            return;
        }
        FragmentSet& set = channel.reassembly[message.fragmentSet];
        const size_t stride = config.MaxPacketSize;
        // A count of 0 marks a set this fragment has just created, so it supplies the count the
        // later ones must match. Room for the largest set is reserved at once, which lets
        // fragments arrive in any order: with a stride of 1500 that is 192000 bytes, and fragment
        // 3 goes to 4500.
        if (set.count == 0)
        {
            set.count = message.fragmentCount;
            set.stride = stride;
            set.allocator = fragmentAllocator.get();
            set.buffer = static_cast<uint8_t*>(fragmentAllocator->Allocate(stride * kSNetMaxFragments, 16));
        }
        // A fragment larger than a packet can only be fed, never read from a socket.
        if (!IsSNetFragmentHeaderValid(message.fragmentIndex, message.fragmentCount, set.count) ||
            set.bytes + message.payloadSize > stride * kSNetMaxFragments || message.payloadSize > stride ||
            set.buffer == nullptr)
        {
            PrintfConsole("%s", SNetParseWarning(kSNetParseBadFragment));
            CloseOrHold(hostId, host, c, ErrBadMessage);
            return;
        }
        // A repeated fragment must not raise received, or the set would seem complete while
        // another piece is still missing.
        if (set.have[message.fragmentIndex])
            return;
        set.have[message.fragmentIndex] = true;
        if (message.payloadSize != 0)
            memcpy(set.buffer + message.fragmentIndex * set.stride, message.payload, message.payloadSize);
        set.sizes[message.fragmentIndex] = static_cast<uint16_t>(message.payloadSize);
        set.bytes += message.payloadSize;
        if (++set.received < set.count)
        {
            // An unreliable set that a far newer one overtook is given up.
            if (channel.reassembly.size() > kOrderingWindow)
                channel.reassembly.erase(channel.reassembly.begin());
            return;
        }
        // Joined in place: each fragment moves down behind the one before it.
        size_t joined = 0;
        // Going upwards, a fragment never moves past its own start, but the ranges can overlap,
        // hence memmove. With stride 1500 and sizes 1000, 1000 and 500, the second moves from 1500
        // to 1000 and the third from 3000 to 2000, 2500 bytes in all.
        for (uint8_t i = 0; i < set.count; ++i)
        {
            if (joined != i * set.stride && set.sizes[i] != 0)
                memmove(set.buffer + joined, set.buffer + i * set.stride, set.sizes[i]);
            joined += set.sizes[i];
        }
        // The set goes before the delivery, which may reset the connection.
        uint8_t* buffer = set.buffer;
        set.buffer = nullptr;
        channel.reassembly.erase(message.fragmentSet);
        DeliverPayload(hostId, host, c, message.channel, buffer, joined, false);
        fragmentAllocator->Deallocate(buffer);
        return;
    }
    if ((channel.flags & kSNetQosSequenced) && (channel.flags & kSNetQosReliable))
    {
        // How far ahead of the next expected message this one is, modulo 256. With 250 expected,
        // sequence 3 is 9 ahead, while the already delivered 249 wraps to 255.
        const uint8_t distance = static_cast<uint8_t>(message.sequence - channel.expected);
        if (distance >= kOrderingWindow)
            return;
        channel.ordering.emplace(message.sequence,
                                 std::vector<uint8_t>(message.payload, message.payload + message.payloadSize));
        // Delivers the unbroken run from expected on. If 6 and 7 are stored and 5 arrives, all
        // three go out in order and expected becomes 8; if 5 is still missing, nothing is
        // delivered.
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
        // Without reliability a gap is not waited for: after 12 has been delivered, a late 11 is
        // dropped.
        if (!IsNewer8(message.sequence, channel.newestIn))
            return;
        channel.newestIn = message.sequence;
    }
    DeliverPayload(hostId, host, c, message.channel, message.payload, message.payloadSize, message.combined);
}
