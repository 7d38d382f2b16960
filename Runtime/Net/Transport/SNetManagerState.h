#pragma once

// The transport's shared state: hosts, connections, their channels and
// events. Each connection's protocol state is its worker's; callers hold the
// host for a call and count themselves as the connection's senders while
// they touch its channels. The host table's lock guards creating and freeing
// hosts; the service lock the discovery, multicast and relay state.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <bitset>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Net/Transport/SNetConnectCookie.h"
#include "Runtime/Net/Transport/SNetEventBus.h"
#include "Runtime/Foundation/Logging/LogLineLimiter.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Runtime/Net/Transport/SNetWebSocketHost.h"
#include "Runtime/Net/Transport/SNetWorkers.h"

namespace SNet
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
constexpr uint8_t kNoWorker = 255;

inline void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}

inline void LogWarning(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeWarningEntry);
}

inline bool IsNewer8(uint8_t s, uint8_t r)
{
    return (r < s && s - r < 128) || (s < r && r - s >= 128);
}

// A message, or one piece of a fragmented one, in a buffer of the
// "SentMessagesBus", held by reference: a multicast piece is shared by the
// send queues of many connections and goes back to the pool with its last holder.
class MessageRef
{
public:
    MessageRef() = default;
    // Takes over the buffer's reference.
    explicit MessageRef(PacketBuffer* buffer) : m_Buffer(buffer) {}
    MessageRef(const MessageRef& other) : m_Buffer(other.m_Buffer)
    {
        if (m_Buffer != nullptr)
            PacketPool::AddReference(m_Buffer);
    }
    MessageRef(MessageRef&& other) noexcept : m_Buffer(std::exchange(other.m_Buffer, nullptr)) {}
    MessageRef& operator=(MessageRef other) noexcept
    {
        std::swap(m_Buffer, other.m_Buffer);
        return *this;
    }
    ~MessageRef()
    {
        if (m_Buffer != nullptr)
            PacketPool::Release(m_Buffer);
    }
    // Hands the buffer and its reference over.
    PacketBuffer* Detach() { return std::exchange(m_Buffer, nullptr); }
    bool Held() const { return m_Buffer != nullptr; }
    const uint8_t* Data() const { return m_Buffer->data.data(); }
    size_t Size() const { return m_Buffer->size; }

private:
    PacketBuffer* m_Buffer = nullptr;
};

struct QueuedMessage
{
    uint8_t channel = 0;
    MessageRef message;
    uint8_t fragmentSet = 0, fragmentIndex = 0, fragmentCount = 0;
};

// Relay modes of a connection.
enum RelayMode : int
{
    kRelayDirect = 1,
    kRelayWaiting = 4,
    kRelayRouted = 12,
};

// States of a host's own connection to its relay server.
enum RelayHostState : int
{
    kRelayIdle = 1,
    kRelayConnecting = 4,
    kRelayConnectedUnreported = 8,
    kRelayConnected = 12,
    kRelayDisconnecting = 2,
    kRelayDisconnectedUnreported = 3,
};

struct InFlightGroup
{
    uint16_t id;
    std::vector<uint8_t> bytes; // the whole item, written again unchanged
    uint32_t resendAt;
    uint32_t timeout;
};

// A fragmented message being joined, in one buffer of the "Received
// fragmented message allocator": fragment i at i x the stride (MaxPacketSize).
struct FragmentSet
{
    FragmentSet() = default;
    FragmentSet(const FragmentSet&) = delete;
    FragmentSet& operator=(const FragmentSet&) = delete;
    ~FragmentSet()
    {
        if (buffer != nullptr)
            allocator->Deallocate(buffer);
    }
    uint8_t count = 0;
    int received = 0;
    size_t bytes = 0;
    size_t stride = 0;
    ThreadsafeLinearAllocator* allocator = nullptr;
    uint8_t* buffer = nullptr;
    uint16_t sizes[kSNetMaxFragments] = {};
    std::bitset<kSNetMaxFragments> have;
};

struct ChannelState
{
    ChannelState() = default;
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;
    ~ChannelState()
    {
        if (PacketBuffer* newest = outgoing.load(std::memory_order_acquire))
            PacketPool::Release(newest);
        delete incoming.load(std::memory_order_acquire);
    }
    // A state-update channel's outgoing slot: the newest state, exchanged in
    // by the callers; the worker takes it when the channel's one record in
    // the send queue comes to be sent.
    std::atomic<PacketBuffer*> outgoing{nullptr};
    // A state-update channel's incoming slot: the newest state not yet
    // taken by the user, exchanged in by the worker and out by the caller
    // that takes its event (a newer state replaces an untaken one).
    std::atomic<std::vector<uint8_t>*> incoming{nullptr};
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint8_t sequenceOut = 0;
    uint8_t newestIn = 0;
    // Moved on by every fragmented send, from any calling thread.
    std::atomic<uint8_t> fragmentSetOut{0};
    uint8_t expected = 1; // reliable sequenced
    std::map<uint8_t, std::vector<uint8_t>> ordering;
    std::map<uint8_t, FragmentSet> reassembly;
};

// Moves the channel's fragment set number on (1 to 255, then 1 again) and gives the new one.
inline uint8_t NextFragmentSet(ChannelState& channel)
{
    uint8_t set = channel.fragmentSetOut.load(std::memory_order_relaxed);
    uint8_t next = 0;
    do
        next = static_cast<uint8_t>(set == 255 ? 1 : set + 1);
    while (!channel.fragmentSetOut.compare_exchange_weak(set, next, std::memory_order_relaxed));
    return next;
}

struct Connection
{
    int id = 0;
    // The slot state. Taken from free by compare-and-swap (a caller's
    // connect or a worker's incoming request), taken out of use by its worker
    // only, freed by the caller that takes the disconnection; the callers'
    // sends count themselves in `senders` before they read it.
    std::atomic<int> state{kSlotFree};
    // Callers sending on the connection without the lock. The slot's
    // channels, worker and queue are reset only once it is no longer
    // connected and no sender is left (ResetConnection waits for them).
    std::atomic<int> senders{0};
    // Written by the caller that takes the connection's disconnection event.
    std::atomic<uint16_t> session{0};
    uint16_t peerSession = 0;
    uint16_t peerId = 0;
    std::atomic<uint8_t> closeReason{0};
    int protocol = 2;
    const SNetConnectionConfig* config = nullptr;
    sockaddr_storage address = {};
    unsigned addressLength = 0;
    int attemptsLeft = 0;
    bool connectArmed = false;
    uint32_t connectAt = 0;
    bool pingArmed = false;
    bool notifySendable = false;
    uint32_t pingAt = 0;
    bool sendArmed = false;
    uint32_t sendAt = 0;
    bool ackArmed = false;
    // The timer kinds this connection stands in on its worker's wheel.
    uint8_t wheelArmed = 0;
    // The worker that runs this connection's protocol, given when the slot is
    // taken (kNoWorker until then), and how many times a worker was given:
    // timer entries of an earlier assignment are no longer the connection's.
    uint8_t worker = kNoWorker;
    std::atomic<uint32_t> assignment{0};
    uint32_t ackAt = 0;
    int ackRepeat = 0;
    uint32_t lastPacketAt = 0;
    uint16_t packetCounter = 0;
    uint32_t peerPingClock = 0;
    uint32_t peerPingArrival = 0;
    // The statistics: written by the worker, read by the statistics calls.
    std::atomic<int> rtt{0};
    std::atomic<int> smallestRtt{-1};
    // Local clock minus the peer's, taken at the smallest round trip.
    std::atomic<int32_t> peerClockOffset{0};
    std::atomic<uint32_t> received{0}, lost{0};
    std::atomic<uint8_t> peerLossPercent{0};
    uint32_t receivedAtLastPing = 0, lostAtLastPing = 0;
    SNetPacketIdWindow packets;
    SNetReliableWindow reliableIn;
    uint16_t reliableOut = 0;
    std::deque<InFlightGroup> inFlight;
    // Its size, as the statistics calls read it.
    std::atomic<int> inFlightCount{0};
    SNetBandwidthBucket bucket;
    // Written by the connection's worker only: callers hand messages over
    // through the worker's event queue.
    std::deque<QueuedMessage> sendQueue;
    // The messages in the send queue and those on their way to it, counted
    // by the callers when they post and by the worker when one leaves (the
    // host's table).
    std::atomic<int>* queued = nullptr;
    // The host's "SentEventBus", given back an event as each record leaves.
    SentEventBus* sentEvents = nullptr;
    std::vector<ChannelState> channels;
    int relayMode = kRelayDirect;
    uint16_t relayOwnSlot = 0, relayPeerSlot = 0;
    uint64_t networkId = 0, sourceId = 0;
    uint16_t nodeId = 0;
    int relayAttemptsLeft = 0;
    // The connection's misfits (kSNetMisfitBudget), and a close asked for
    // past the budget: its reason, taken when the peer then stays silent.
    uint32_t misfits = 0;
    bool closeHeld = false;
    uint8_t heldReason = 0;
    uint32_t heldAt = 0;
    // Asked of the worker that owns the half-open connection: free it for a new peer.
    std::atomic<bool> evict{false};
    // While free: when an answer to a connect request last offered it, and
    // to whom (a hash of the requester; 0 never offered). Written by any
    // worker, read by everyone taking a slot.
    std::atomic<uint32_t> offeredAt{0}, offerTag{0};

    int WindowBits() const { return config->AckWindowKind == 2 ? 64 : 32; }
    size_t HeaderSize() const { return config->AckWindowKind == 0 ? 6 : config->AckWindowKind == 1 ? 12 : 16; }
};

// Whether a datagram came from the address: family, address and port.
// Connection ids and sessions are no proof of the sender.
bool IsSameAddress(const sockaddr_storage& address, unsigned length, const sockaddr_storage& from, unsigned fromLength,
                   bool withPort = true);

// Whether an answer offered the free connection within ConnectTimeout: its
// requester may be about to take it, so others look for another first.
inline bool RecentlyOffered(const Connection& c, uint32_t now)
{
    return c.offerTag.load(std::memory_order_relaxed) != 0 &&
           now - c.offeredAt.load(std::memory_order_relaxed) < c.config->ConnectTimeout;
}

// The user packet header with the acknowledgement block of the connection's
// window; the packet counter moves on.
inline void WriteUserHeader(Connection& c, uint8_t* packet)
{
    WriteBE16(packet, c.peerId);
    WriteBE16(packet + 2, ++c.packetCounter);
    WriteBE16(packet + 4, c.session);
    if (c.config->AckWindowKind == 0)
        return;
    WriteBE16(packet + 6, c.reliableIn.newest);
    if (c.config->AckWindowKind == 1)
        WriteBE32(packet + 8, static_cast<uint32_t>(c.reliableIn.mask));
    else
    {
        WriteLE32(packet + 8, static_cast<uint32_t>(c.reliableIn.mask));
        WriteLE32(packet + 12, static_cast<uint32_t>(c.reliableIn.mask >> 32));
    }
}

struct Host
{
    explicit Host(const SNetHostTopology& t)
        : topology(t), events(t.ReceivedPoolSize), sentEvents(t.SentMessagePoolSize)
    {
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Packets still waiting to be sent are only released.
    ~Host()
    {
        while (PacketBuffer* packet = sentPackets.Pop())
            PacketPool::Release(packet);
    }
    SNetHostTopology topology;
    // Closed by the reactor when the host is removed; read by GetHostPort without the lock.
    std::atomic<int> descriptor{-1};
    // "SentPacketHostBus": packets the workers, the callers and the reactor
    // itself built, waiting for the reactor to send them to their
    // destinations; popped by the reactor only (and by the destructor once
    // the reactor has let go). The count of packets pushed and not yet sent.
    PacketQueue sentPackets;
    std::atomic<uint32_t> sentWaiting{0};
    int family = AF_INET;
    uint16_t largestPacket = 0;
    std::vector<Connection> connections;
    // Incoming connections accepted and not yet complete, oldest first, as
    // the workers add and remove them: those asked for through a relay
    // (direct requests keep no state until they are answered).
    struct HalfOpen
    {
        int id;
        sockaddr_storage address;
        unsigned length;
        uint16_t peerId, peerSession;
    };
    std::mutex halfOpenLock;
    std::deque<HalfOpen> halfOpen;
    // Keys the answers to direct connect requests (SNetConnectCookie.h).
    SNetCookieKey cookieKey = NewSNetCookieKey();
    // Each connection's worker as the reactor reads it (without the lock).
    std::unique_ptr<std::atomic<uint8_t>[]> workerOf;
    // Each connection's count of queued messages (Connection::queued).
    std::unique_ptr<std::atomic<int>[]> queuedOf;
    // "ReceivedEventBus": pushed by the workers and the reactor, taken by the callers.
    ReceivedEventBus events;
    // The place (ReceivedEventBus::Taken) of the data event last reported
    // too long for the caller's buffer; the next call too small drops it.
    std::atomic<uint64_t> oversizedAt{UINT64_MAX};
    SentEventBus sentEvents;
    // Discovery credentials as the wire carries them: key block, version, subversion.
    uint8_t credentials[44] = {};
    // The current announcement, until the next receive call; written by the
    // caller that takes it, read by the discovery calls, under its own lock.
    std::atomic<bool> hasAnnouncement{false};
    std::mutex announcementLock;
    Event announcement;
    // The prepared multicast: one piece, or one per fragment.
    uint8_t multicastChannel = 0;
    std::vector<MessageRef> multicast;
    // Whether a multicast is prepared, as the callers' sends read it without the lock.
    std::atomic<bool> multicastPrepared{false};
    struct Relay
    {
        int state = kRelayIdle;
        sockaddr_storage server = {};
        unsigned serverLength = 0;
        uint64_t networkId = 0, sourceId = 0;
        uint16_t nodeId = 0;
        bool nodeAssigned = false;
        int attemptsLeft = 0;
        uint32_t lastRequest = 0, lastPing = 0;
    } relay;
};

// A system packet on its way to the handler of its type.
struct SystemPacket
{
    const uint8_t* data;
    size_t size;
    const sockaddr_storage& from;
    unsigned fromLength;
    uint32_t now;
    SNetRouting routing; // types 1 to 4 only
};

// The LAN announcer, one per manager.
struct DiscoverySender
{
    enum : int
    {
        kIdle = 0,
        kRunning = 1,
        kStopping = 2,
    };
    int state = kIdle;
    int descriptor = -1;
    uint16_t port = 0; // host order
    uint32_t interval = 0;
    uint32_t last = 0;
    std::vector<uint8_t> datagram;
};
} // namespace SNet

// The IPv4 broadcast address of every interface that is up, broadcast-capable
// and not loopback, each once, at most 16.
std::vector<sockaddr_in> GatherSNetBroadcastAddresses();

namespace SNet
{
// What a worker's step announces (called back once the step is over) and
// the random source the worker draws from; callers and the reactor use the
// manager's own, under the service lock and the random source's own lock.
struct StepSink
{
    std::vector<int> notify;
    std::vector<std::pair<int, int>> sendable;
    SNetRandom random;
    // The pings the worker sent in the millisecond pingTick of the clock.
    uint32_t pingTick = 0;
    uint32_t pingsInTick = 0;
    // Connections whose ping timer found them silent in this step: judged
    // once the step has read the datagrams that arrived meanwhile, so that a
    // worker held off a while on a busy machine does not close connections
    // whose pings wait in its own queue.
    std::vector<TimerEntry> silent;
};

// The timer pings a worker sends in one millisecond; those due beyond it go
// a tick later. Connections made together would otherwise ping together for
// good: a burst of a thousand datagrams overflows the peer's socket buffer
// whenever its reactor is held off a moment, and the same connections, last
// in every burst, go silent until they time out. Deferred pings spread the
// burst, and the connections keep their new phases.
constexpr uint32_t kPingsPerTick = 64;

// States of a host table slot.
enum HostSlotState : uint8_t
{
    kHostFree = 0,
    kHostInUse = 1,
    kHostRemoving = 2,
};

// A host table slot. The state and the hold flags change by compare-and-swap;
// a host is destroyed by whoever lets go of it last.
struct HostSlot
{
    std::atomic<uint8_t> state{kHostFree};
    // The reactor's hold (index 0) and one for each worker (1 + its index).
    std::unique_ptr<std::atomic<uint8_t>[]> holds;
    std::atomic<int> holders{0};
};
} // namespace SNet

struct SNetManagerState
{
    using Host = SNet::Host;
    using Connection = SNet::Connection;
    using Event = SNet::Event;

    SNetGlobalConfig config;
    bool started = false;
    // The host table's critical section: a host is created and freed under it
    // (and the WebSocket host is set and taken away).
    std::mutex lock;
    // The discovery, multicast and relay-registration state of the manager
    // and its hosts, which the callers and the reactor share; the two
    // call-back lists below are fed under it.
    std::mutex serviceLock;
    Host* hosts[kSNetHostTableSize] = {};
    SNet::HostSlot slots[kSNetHostTableSize];
    std::atomic<int> receiveCursor{0};
    SNetRandom random;
    int epoll = -1;
    int wake = -1;
    std::atomic<bool> quit{false};
    std::thread reactor;
    std::vector<int> notify;
    // Connections whose send queue has room again, called back outside the lock.
    std::vector<std::pair<int, int>> sendable;
    // Set when work under the service lock left call-backs in the two lists above.
    std::atomic<bool> lockedCallBacks{false};
    // One for each worker, its thread's own.
    std::vector<std::unique_ptr<SNet::StepSink>> sinks;
    // The calling thread's: a worker's own, else the manager's (with the service lock held).
    std::vector<int>& Notify();
    std::vector<std::pair<int, int>>& Sendable();
    // The next number and session of the calling thread's source: a
    // worker's own, else the manager's under its own small lock.
    uint32_t NextRandom();
    // Whether a worker's timer ping may go now (kPingsPerTick); always on
    // other threads.
    bool TakePingTurn(uint32_t now);
    // A worker's step keeps the silent connection for its verdict (true);
    // other threads judge at once (false).
    bool HoldForVerdict(int hostId, const Connection& c);
    uint16_t NextSession() { return static_cast<uint16_t>(NextRandom() | 1); }
    std::mutex randomLock;
    std::atomic<uint64_t> datagramsReceived{0};
    // The lines a stranger's datagrams can cause, at most one each a second.
    LogLineLimiter strangerLines{&SNetNowMs};
    // The lines of connections closing on their own (time-outs), at most one each a second.
    LogLineLimiter closeLines{&SNetNowMs};
    // Datagrams for a connection that did not fit it (every host).
    std::atomic<uint64_t> misfitPackets{0};
    // User packets discarded because the received-packet pool was past its capacity.
    std::atomic<uint64_t> datagramsDiscarded{0};
    // Messages dropped because two calls in a row had too small a buffer.
    std::atomic<uint64_t> oversizedDropped{0};
    // The last measurement (reactor only) and the discard percentage of its
    // interval; a host alone in the table has the reactor start it again.
    uint64_t receivedBaseline = 0, discardedBaseline = 0;
    uint32_t lastMeasurement = 0;
    std::atomic<bool> restartMeasurement{false};
    std::atomic<uint8_t> discardPercent{0};
    // Incremented each time a host slot is freed: late packets of the old host are dropped.
    std::atomic<uint8_t> generations[kSNetHostTableSize] = {};
    // "ReceivedMessagesBus": datagrams on their way from the sockets to the workers.
    std::unique_ptr<SNet::PacketPool> receivedPool;
    // "SentMessagesBus": the messages waiting in the connections' send queues.
    std::unique_ptr<SNet::PacketPool> sentMessagePool;
    // "SentPacketBus": the packets of every host's "SentPacketHostBus".
    std::unique_ptr<SNet::PacketPool> sentPacketPool;
    std::unique_ptr<SNet::WorkerEventPool> workerEvents;
    // Reassembly buffers, one a fragmented message being joined.
    std::unique_ptr<ThreadsafeLinearAllocator> fragmentAllocator;
    std::vector<std::unique_ptr<SNet::Worker>> workers;
    // Set by the callers from any thread.
    std::atomic<int32_t> packetStats[2][255] = {};
    SNet::DiscoverySender discovery;
    // The one WebSocket host; the reactor holds a reference, and the step
    // lock, while it steps it.
    std::shared_ptr<SNetWebSocketHost> webSocket;
    // Whether there is one, as Receive asks without the lock.
    std::atomic<bool> webSocketPresent{false};
    std::mutex webSocketStep;
    std::vector<sockaddr_in> broadcastAddresses;

    // A host that neither is being removed nor has been.
    // The reactor asks without the lock: a slot in use has its host, which
    // stays until the reactor itself has let go.
    bool InUse(int hostId) const { return slots[hostId].state.load(std::memory_order_acquire) == SNet::kHostInUse; }
    // Takes a free slot for the host, held by the reactor and every worker; -1 when none is free.
    int TakeSlot(Host* host);
    // In use to being removed, with a removal event to every worker; false
    // when the slot holds no host in use.
    bool StartRemoval(int hostId);
    // The holder (0 the reactor, 1 + n worker n) lets go of a host being
    // removed; the last one destroys it and frees the slot.
    void LetGo(int hostId, size_t holder, bool lockHeld);
    // A caller's hold on a host in use, taken without the lock (so the host
    // outlives the call); false when the slot holds no host in use.
    bool HoldHost(int hostId);
    // Lets go of a caller's hold; the last holder of a host being removed
    // destroys it (taking the lock).
    void ReleaseHost(int hostId);
    // The last holder of a host being removed: the host goes and the slot is
    // free again. Runs with the lock held.
    void FreeSlot(int hostId);
    // A "SentMessagesBus" buffer with a copy of the bytes; false when the
    // pool is past its capacity (ReactorMaximumSentMessages).
    bool TakeMessage(const uint8_t* bytes, size_t size, SNet::MessageRef* message);
    // The error of a host id that names no host in use (no lock needed).
    void RefuseHost(int hostId, uint8_t* error) const;
    // A caller's Receive on a host it holds: the events in order, each
    // handled by the caller that takes it from the bus.
    SNetEventType TakeEvent(int hostId, Host& host, int* connectionId, int* channelId, void* buffer, int bufferSize,
                            int* receivedSize, uint8_t* error);
    // A data event too long for the buffer: reported the first time (false,
    // the event's place remembered), dropped and counted the second.
    bool DropOversized(Host& host, uint64_t place, int size, int bufferSize);
    Connection* ConnectionOf(Host& host, int connectionId, uint8_t* error, bool mustBeConnected);
    void Wake();
    void ResetConnection(Connection& c, uint32_t now);
    void PushEvent(int hostId, Host& host, Event event);
    void Teardown(int hostId, Host& host, Connection& c, uint8_t reason);
    // Hands a packet to the reactor through the host's "SentPacketHostBus"
    // (a connection routed through the relay gets the relay's slot header in
    // front) and wakes the reactor when the bus was empty.
    void SendRaw(Host& host, const Connection& c, const uint8_t* data, size_t size);
    void SendRawTo(Host& host, const sockaddr* to, unsigned length, const uint8_t* data, size_t size,
                   const uint8_t* prefix = nullptr, size_t prefixSize = 0);
    // The reactor: sends what waits in the host's bus; true when a packet
    // pushed meanwhile is still on its way into the bus.
    bool SendWaiting(Host& host);
    // The reactor: releases what waits in the bus of a host being removed.
    void DropWaiting(Host& host);
    void SendPing(Host& host, Connection& c, uint32_t now);
    // The ping timer's ping, re-armed, and the sendable call it owes.
    void SendPingAndRearm(int hostId, Host& host, Connection& c, uint32_t now);
    // The ping timer's work once it has fired: the time-out of a silent
    // connection (held for the step's verdict while the timers run), else
    // the ping, when its turn has come.
    void PingTimerDue(int hostId, Host& host, Connection& c, uint32_t now, bool verdict);
    // Discovery, multicast and relay work of the reactor.
    void Announce(uint32_t now);
    void HandleAnnouncement(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                            unsigned fromLength);
    void RelayTick(Host& host, uint32_t now);
    void HandleRelay(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                     unsigned fromLength, uint32_t now);
    void RelayAttempt(int hostId, Host& host, Connection& c, uint32_t now);
    // Takes the first free default-config slot for an incoming request, one
    // no answer offered lately before the others.
    Connection* FreeIncomingSlot(Host& host);
    // Takes a slot for a relayed request: at most half the default slots
    // (at least one) wait half-open; at that cap, or when no slot is free,
    // the oldest half-open connection is freed first (at once when this
    // worker owns it, else by its worker soon, and the request is refused).
    Connection* TakeIncomingSlot(Host& host);
    // A direct connect request: refused with a disconnect, or answered with
    // a ping that offers a free connection and keeps nothing.
    void AnswerConnectRequest(Host& host, const uint8_t* data, const SNetRouting& routing, const sockaddr_storage& from,
                              unsigned fromLength, uint32_t now);
    // The free default connection to offer a requester (tag): the one
    // offered to it already, else one no answer offered lately, else the
    // one offered longest ago; 0 when none is free.
    int OfferIncomingSlot(Host& host, uint32_t tag, uint32_t now);
    // Whether the ping carries, at its offset 25, the session an answer of
    // this or the last epoch gave its sender for the connection; the
    // answer's fields then.
    bool CarriesAnswer(const Host& host, const uint8_t* data, size_t size, const SNetRouting& routing,
                       const sockaddr_storage& from, unsigned fromLength, uint32_t now, SNetCookie* cookie) const;
    // A ping for a free connection carrying an answer's session: the
    // connection is taken for its sender, waiting for this first ping, and
    // true. A sender whose connection went to another meanwhile is told
    // there is no room.
    bool TakeAnsweredSlot(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size,
                          const SNetRouting& routing, const sockaddr_storage& from, unsigned fromLength, uint32_t now);
    // Why a connect request is refused, the connection it would take given
    // (null: none is free), or ErrNone when it is not.
    uint8_t RefusalOf(const uint8_t* data, const Connection* slot);
    // The disconnect that refuses a connect request its connection, sent to
    // its sender, through the relay it came by when relayed.
    void RefuseRequest(Host& host, const uint8_t* data, const SNetRouting& routing, const sockaddr_storage& from,
                       unsigned fromLength, uint8_t refusal, bool relayed);
    // The disconnect that refuses an answered requester its connection.
    void RefuseAnswered(Host& host, const SNetRouting& routing, const SNetCookie& cookie, const sockaddr_storage& from,
                        unsigned fromLength);
    // Frees the half-open connection when this worker owns it; else asks its worker to.
    bool Evict(Host& host, int id);
    // A half-open connection goes without an event: the user never saw it.
    void FreeHalfOpen(Host& host, Connection& c);
    void ForgetHalfOpen(Host& host, int id);
    // Whether the calling thread is the connection's worker.
    bool OwnedHere(const Host& host, const Connection& c) const;
    void ConnectAttempt(int hostId, Host& host, Connection& c, uint32_t now);
    void Flush(int hostId, Host& host, Connection& c, uint32_t now, bool force);
    // The reactor's periodic work: announcements and relay registrations.
    void ReactorTick(uint32_t now);
    // A worker's work on one of its connections: a request of the caller's
    // (the first connect attempt, a flush, a disconnect), and on a tick its
    // due timers.
    void ConnectionRequest(SNet::WorkerEventKind kind, int hostId, Host& host, Connection& c, uint32_t now);
    // Hands a request for the connection to its worker and wakes the worker.
    void PostToWorker(SNet::WorkerEventKind kind, int hostId, const Connection& c);
    // Hands a message for the connection's send queue to its worker, counted as queued.
    void PostMessage(int hostId, const Connection& c, uint8_t channel, SNet::MessageRef message,
                     uint8_t fragmentSet = 0, uint8_t fragmentIndex = 0, uint8_t fragmentCount = 0);
    // A state-update channel's newest state takes its outgoing slot; the one
    // there is released, and only an empty slot sends a record to the queue.
    // `reserved`: the caller took a send event for the record.
    void OfferState(int hostId, Connection& c, uint8_t channel, SNet::MessageRef message, bool reserved);
    // The worker: a message posted by a caller enters the send queue.
    void AcceptMessage(Connection& c, SNet::WorkerEvent& event);
    // The worker: the send queue's front leaves it.
    static void PopQueued(Connection& c);
    void Post(SNet::Worker& worker, SNet::WorkerEventKind kind, int hostId, int connection, uint32_t assignment);
    void ConnectionTick(int hostId, Host& host, Connection& c, uint32_t now);
    // Puts each armed timer of the connection not yet on the wheel there.
    void ScheduleTimers(SNet::Worker& worker, int hostId, Connection& c, uint32_t now);
    // The reactor's receive step for one datagram in a pool buffer: stamped,
    // counted, then handed to the worker of its connection (or handled here,
    // under the service lock).
    void ReceivePacket(SNet::PacketBuffer* buffer, int hostId, uint32_t now, std::vector<bool>& woken);
    // A worker's step: its queued packets, handled in arrival order.
    void WorkerStep(SNet::Worker& worker);
    void RunWorker(SNet::Worker& worker);
    // Hands a received datagram to the worker of its connection (or handles
    // it here, under the service lock, when it is the reactor's own).
    void RoutePacket(SNet::PacketBuffer* packet, int hostId, uint32_t now, std::vector<bool>& woken);
    // The worker with the fewest connections ever given to it.
    int FewestWorker() const;
    // Gives a connection whose slot was just taken to that worker; the
    // worker it had before takes the connection's timers off its wheel.
    // A worker taking an incoming connection keeps it.
    void AssignWorker(int hostId, Connection& c);
    // Whether the connection's protocol state is this worker's now: it is
    // being set up or in use and the worker runs it. Only the owner takes a
    // connection out of use, so the answer holds until the worker lets it go.
    bool Owns(const SNet::Worker& worker, const Host& host, const Connection& c) const;
    // Calls OnEventAvailable and OnConnectionSendable for what the step announced.
    void CallBack(std::vector<int>& toNotify, std::vector<std::pair<int, int>>& toCallBack);
    // Counts a datagram; false (with the warning) when it is too short to have a header.
    bool CountDatagram(size_t size);
    void DispatchDatagram(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                          unsigned fromLength, uint32_t now);
    void HandleSystem(int hostId, Host& host, const uint8_t* data, size_t size, const sockaddr_storage& from,
                      unsigned fromLength, uint32_t now);
    // The handlers of the system packet types (SNetSystemPackets.cpp).
    void HandleConnectRequest(int hostId, Host& host, const SNet::SystemPacket& packet);
    void HandleRelayedConnectRequest(int hostId, Host& host, const SNet::SystemPacket& packet);
    void HandleDisconnect(int hostId, Host& host, const SNet::SystemPacket& packet);
    void HandlePing(int hostId, Host& host, const SNet::SystemPacket& packet);
    // The connection a disconnect or ping is for, when it comes from its
    // peer's address and session (null otherwise; a wrong session counted).
    Connection* ConnectionOfSystem(int hostId, Host& host, const SNet::SystemPacket& packet);
    // A packet that does not fit the connection: dropped, counted, its line
    // (if any) printed at most once a second.
    void Misfit(Connection& c, const char* line);
    // A close a received packet asks for: at once within the misfit budget,
    // past it held until the peer stays silent for DisconnectTimeout.
    void CloseOrHold(int hostId, Host& host, Connection& c, uint8_t reason);
    // The reason a silent connection closes with: a held close's, else a time-out.
    static uint8_t SilenceReason(const Connection& c);
    // Whether a relayed connect request comes from the relay server the host is registered with.
    bool FromRelayServer(Host& host, const sockaddr_storage& from, unsigned fromLength);
    void HandleUser(int hostId, Host& host, Connection& c, const uint8_t* data, size_t size,
                    const sockaddr_storage& from, unsigned fromLength, uint32_t now);
    // Counts a packet id in the duplicate window; false when the packet is
    // dropped: a repeat, or an id outside the window (a misfit).
    bool CountPacket(Connection& c, uint16_t packetId, const char* duplicateLine, const char* outsideLine);
    void Complete(int hostId, Host& host, Connection& c, uint16_t packetId);
    void Deliver(int hostId, Host& host, Connection& c, const SNetParsedMessage& message);
    void DeliverPayload(int hostId, Host& host, Connection& c, uint8_t channel, const uint8_t* data, size_t size,
                        bool combined);
    void Run();
};

namespace SNet
{
// Takes the free slot a connect call asks for and hands it to its worker.
// `prepare` sets what the worker must see before its first attempt.
int StartConnecting(SNetManagerState& state, int hostId, Host& host, const sockaddr_storage& target, unsigned length,
                    int exceptionConnectionId, uint8_t* error, void (*prepare)(Connection&, void*) = nullptr,
                    void* context = nullptr);
// Takes the free slot for a connection: false when another thread took it first.
inline bool TakeFreeSlot(Connection& c)
{
    int free = kSlotFree;
    return c.state.compare_exchange_strong(free, kSlotTaken);
}
} // namespace SNet

namespace SNet
{
// A caller's hold on a host in use for the length of a call (the error of
// the host id otherwise): the host is not freed meanwhile.
class HeldHost
{
public:
    // A null `error` refuses quietly.
    HeldHost(SNetManagerState& state, int hostId, uint8_t* error) : m_State(state), m_HostId(hostId)
    {
        if (state.HoldHost(hostId))
            m_Host = state.hosts[hostId];
        else if (error != nullptr)
            state.RefuseHost(hostId, error);
    }
    ~HeldHost()
    {
        if (m_Host != nullptr)
            m_State.ReleaseHost(m_HostId);
    }
    HeldHost(const HeldHost&) = delete;
    HeldHost& operator=(const HeldHost&) = delete;
    Host* Get() const { return m_Host; }

private:
    SNetManagerState& m_State;
    int m_HostId;
    Host* m_Host = nullptr;
};
} // namespace SNet
