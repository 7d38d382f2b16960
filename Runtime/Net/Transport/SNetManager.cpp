/*
 * Carries out the transport's public calls on the callers' threads and leaves the connections'
 * work to worker threads and a reactor thread. A call holds its host so that it cannot be freed,
 * counts itself among a connection's senders before reading that connection's state, and then
 * posts to the worker. Events come back through the host's event bus, where TakeEvent also
 * completes the slot's change to connected or to free. Calls with the WebSocket host's id go to a
 * separate host object instead. One manager for the process is kept behind SNetInit and
 * SNetShutdown.
 */
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetManagerState.h"

#include <netdb.h>

#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetPacket.h"

const char* const kSNetNotInitialisedMessage =
    "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

// Milliseconds of the monotonic clock cut to 32 bits, so the value wraps after about 49.7 days.
// Compare two times by their unsigned difference and never by which is larger.
uint32_t SNetNowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

// Seeds from the system's random source and goes through the seeded constructor, so that the check
// for an all-zero state covers this way too.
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
    // Takes the oldest word before the others move down by one; the new last word is both the
    // result and part of the next state.
    const uint32_t s = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ s ^ (s >> 8);
    return m_W;
}

using namespace SNet;

namespace
{
// Runs `send` on a connected connection without the manager's lock: the
// caller holds the host and counts itself among the connection's senders,
// so neither the host nor the connection's channels and worker change
// meanwhile. False, with nothing run, when the host is not in use or the
// connection not connected.
template <typename Send> bool OnConnected(SNetManagerState& state, int hostId, int connectionId, Send&& send)
{
    if (!state.HoldHost(hostId))
        return false;
    Host& host = *state.hosts[hostId];
    bool ran = false;
    if (connectionId > 0 && connectionId < static_cast<int>(host.connections.size()))
    {
        Connection& c = host.connections[static_cast<size_t>(connectionId)];
        // Counted before the state is read: a worker closing the connection then either sees this
        // sender and leaves the channels alone, or has changed the state already and nothing is
        // run.
        c.senders.fetch_add(1);
        if (c.state.load() == kSlotConnected)
        {
            send(host, c);
            ran = true;
        }
        c.senders.fetch_sub(1);
    }
    // The host is let go last, because both references used above point into it and it may be
    // freed once no holder is left.
    state.ReleaseHost(hostId);
    return ran;
}

// The error for a connection that was not connected when looked at (or of
// its host, when that is not in use).
void RefuseConnection(SNetManagerState& state, int hostId, uint8_t* error)
{
    // Looks at the host a second time to tell the two reasons apart. If it can still be held, the
    // connection was at fault; if not, RefuseHost sets the error.
    if (!state.HoldHost(hostId))
    {
        state.RefuseHost(hostId, error);
        return;
    }
    *error = ErrConnection;
    state.ReleaseHost(hostId);
}

// A statistic of a connected connection; 0 with the error otherwise.
template <typename Read>
auto ConnectedStatistic(SNetManagerState& state, int hostId, int connectionId, uint8_t* error, Read read)
    -> decltype(read(std::declval<Connection&>()))
{
    *error = ErrNone;
    // The empty value is what the caller gets when nothing is read: 0 for a number, an empty
    // string for text. A reader that runs may set an error of its own, which is then left alone.
    decltype(read(std::declval<Connection&>())) result{};
    if (!OnConnected(state, hostId, connectionId, [&](Host&, Connection& c) { result = read(c); }))
        RefuseConnection(state, hostId, error);
    return result;
}
// The WebSocket host for its id, or null with ErrHost.
std::shared_ptr<SNetWebSocketHost> WebSocketOf(SNetManagerState& state, uint8_t* error)
{
    // The lock covers only the copy of the pointer. The copy keeps the host alive for the caller
    // even if RemoveHost takes it out meanwhile.
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.webSocket)
        *error = ErrHost;
    return state.webSocket;
}
} // namespace

// Sets up descriptors, pools and worker records first and starts the threads last, since they use
// all of these from their first step. If epoll or the wake descriptor cannot be made, it returns
// with started still false; IsStarted tells the caller, and the destructor closes what was opened.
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
    // Host sockets are registered under their slot number, 0 to kSNetHostTableSize - 1, so this
    // value marks the wake descriptor and no host.
    event.data.u32 = kSNetHostTableSize;
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, state.wake, &event);
    state.broadcastAddresses = GatherSNetBroadcastAddresses();
    state.receivedPool = std::make_unique<PacketPool>(
        "ReceivedMessagesBus", state.config.ReactorMaximumReceivedMessages, state.config.MaxPacketSize + 1u);
    // Room for the relay's slot header in front of a routed packet.
    state.sentMessagePool = std::make_unique<PacketPool>("SentMessagesBus", state.config.ReactorMaximumSentMessages,
                                                         state.config.MaxPacketSize, PacketPool::kManyTakers);
    state.sentPacketPool = std::make_unique<PacketPool>("SentPacketBus", state.config.ReactorMaximumSentMessages,
                                                        state.config.MaxPacketSize + 4u, PacketPool::kManyTakers);
    state.workerEvents = std::make_unique<WorkerEventPool>(state.config.ReactorMaximumSentMessages);
    state.fragmentAllocator = std::make_unique<ThreadsafeLinearAllocator>(
        static_cast<size_t>(state.config.MaxPacketSize) * kSNetMaxFragments + 168, 32,
        "Received fragmented message allocator");
    // A ThreadPoolSize of 0 still gives one worker, as a connection is served only through a
    // worker.
    const int workerCount = std::max<int>(1, state.config.ThreadPoolSize);
    for (int i = 0; i < workerCount; ++i)
    {
        state.workers.push_back(std::make_unique<Worker>());
        state.workers.back()->index = i;
        state.workers.back()->eventRecords = state.workerEvents.get();
        state.workers.back()->wheel =
            std::make_unique<TimerWheel>(state.config.MinTimerTimeout, state.config.MaxTimerTimeout, SNetNowMs());
        state.sinks.push_back(std::make_unique<StepSink>());
    }
    for (HostSlot& slot : state.slots)
        slot.holds = std::make_unique<std::atomic<uint8_t>[]>(state.workers.size() + 1);
    state.lastMeasurement = SNetNowMs();
    // Set before any thread exists, so no thread can find it unset.
    state.started = true;
    // The threads start in a loop of their own, once all worker records are in the list: the list
    // must not grow while a thread runs. They capture the state, which lives on the heap until the
    // destructor has joined them.
    for (std::unique_ptr<Worker>& worker : state.workers)
        worker->thread = std::thread([&state, &worker = *worker] { state.RunWorker(worker); });
    state.reactor = std::thread([&state] { state.Run(); });
}

// The reactor is joined first and the workers after it; the hosts and descriptors they use go only
// then. After a failed start no thread is joinable and a missing descriptor is negative, so the
// same steps apply. No other call on the manager may still be running.
SNetManager::~SNetManager()
{
    SNetManagerState& state = *m_State;
    state.quit.store(true, std::memory_order_release);
    if (state.reactor.joinable())
    {
        state.Wake();
        state.reactor.join();
    }
    for (std::unique_ptr<Worker>& worker : state.workers)
        if (worker->thread.joinable())
        {
            // A worker asleep on its semaphore would not notice the quit flag, and the join would
            // wait for ever.
            worker->wake.release();
            worker->thread.join();
        }
    for (Host*& host : state.hosts)
    {
        if (host != nullptr && host->descriptor >= 0)
            close(host->descriptor);
        delete host;
        host = nullptr;
    }
    if (state.discovery.descriptor >= 0)
        close(state.discovery.descriptor);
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

namespace
{
// What a small datagram takes of a socket's receive buffer on Linux, its
// bookkeeping included, with room to spare.
constexpr int kDatagramRoom = 2048;

// A host left at the system's receive buffer that has more connections than
// it holds pings for asks for room for a ping of each connection (at most
// what the system allows, without complaint), so that a reactor held off a
// moment on a busy machine loses none of its idle connections' pings.
void EnsureReceiveRoom(int descriptor, int connections)
{
    int current = 0;
    socklen_t length = sizeof(current);
    // For 200 connections this asks for 200 x 2048 = 409600 bytes. A buffer that already has as
    // much is left alone, so the call never makes one smaller.
    const int wanted = connections * kDatagramRoom;
    if (getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &current, &length) == 0 && current < wanted)
        (void)!setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof(wanted));
}
} // namespace

// Returns the host's slot number, or -1. The host is built completely before TakeSlot makes it
// visible to other threads, and its socket is given to the reactor only after that.
int SNetManager::AddHost(const SNetHostTopology& topology, const char* ip, int port)
{
    SNetManagerState& state = *m_State;
    // Entry 0 of the connection table is never given out, because 0 stands for no connection; a
    // total of 1 therefore leaves none to use.
    if (topology.TotalConnections() <= 1)
    {
        LogError("maximum hosts connections cannot be 0");
        return -1;
    }
    const uint16_t maximum = state.config.MaxPacketSize;
    // Every config that is too large is logged before the host is refused, so one call names them
    // all.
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
    // Held from the search for a free slot to the end, so that another AddHost cannot take the
    // slot found here, and RemoveHost cannot come in between.
    std::lock_guard<std::mutex> guard(state.lock);
    // A slot being removed is not free until its last holder lets go.
    if (std::none_of(std::begin(state.slots), std::end(state.slots),
                     [](const HostSlot& slot) { return slot.state.load(std::memory_order_acquire) == kHostFree; }))
    {
        LogError(FormatString("maximum hosts cannot exceed {%d}", kSNetHostTableSize));
        return -1;
    }
    int family = 0;
    // The family the socket was opened with is kept in the host; Connect and ConnectEndPoint bring
    // their target addresses into that family.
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
        // A size given in the config is asked for as it is. If the system refuses, this is logged
        // and the host is still made with the buffer it has.
        const int bytes = static_cast<int>(topology.DefaultConfig.UdpSocketReceiveBufferMaxSize);
        if (setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0)
            LogError("Cannot increase udp recv buffer");
    }
    else
        EnsureReceiveRoom(descriptor, topology.TotalConnections());
    Host* host = new Host(topology);
    host->descriptor = descriptor;
    host->family = family;
    // Made once at their size: a connection is not copied (its reassembly buffers are its own).
    host->connections = std::vector<Connection>(static_cast<size_t>(topology.TotalConnections()));
    host->workerOf = std::make_unique<std::atomic<uint8_t>[]>(host->connections.size());
    host->queuedOf = std::make_unique<std::atomic<int>[]>(host->connections.size());
    for (size_t id = 0; id < host->connections.size(); ++id)
    {
        // The connections point into arrays the host owns. Neither the arrays nor the table change
        // size later, so the pointers stay good for as long as the host lives.
        host->workerOf[id].store(kNoWorker, std::memory_order_relaxed);
        host->connections[id].queued = &host->queuedOf[id];
        host->connections[id].sentEvents = &host->sentEvents;
    }
    const uint32_t now = SNetNowMs();
    for (size_t id = 0; id < host->connections.size(); ++id)
    {
        Connection& c = host->connections[id];
        c.id = static_cast<int>(id);
        // Points into the host's own copy of the topology, so the caller may drop the one it
        // passed.
        c.config = &host->topology.ConfigOf(static_cast<int>(id));
        c.session = state.NextSession();
        state.ResetConnection(c, now);
        if (c.config->PacketSize > host->largestPacket)
            host->largestPacket = c.config->PacketSize;
    }
    // From here on other threads can hold the host, so whatever they read of it must be set above
    // this line.
    const int slot = state.TakeSlot(host);
    int inUse = 0;
    for (int i = 0; i < kSNetHostTableSize; ++i)
        inUse += state.InUse(i) ? 1 : 0;
    if (inUse == 1)
    {
        // The only host: the discard measurement starts again.
        state.discardPercent.store(0, std::memory_order_relaxed);
        state.restartMeasurement.store(true, std::memory_order_release);
    }
    epoll_event event = {};
    event.events = EPOLLIN;
    // Events of this socket come back with the slot number, which is why the slot is taken before
    // the socket is registered.
    event.data.u32 = static_cast<uint32_t>(slot);
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, descriptor, &event);
    state.Wake();
    return slot;
}

// There is at most one WebSocket host, and its id is a fixed number, not a slot in the table.
int SNetManager::AddWsHost(const SNetHostTopology& topology, const char* ip, int port)
{
    SNetManagerState& state = *m_State;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.webSocket)
        {
            LogError("web socket server has been already existed");
            return -1;
        }
    }
    if (topology.DefaultConfig.PacketSize > state.config.MaxPacketSize)
    {
        LogWarning(FormatString("Topology default config PacketSize {%d} is greater than global config MaxPacketSize "
                                "{%d} and will be decreased to {%d}",
                                topology.DefaultConfig.PacketSize, state.config.MaxPacketSize,
                                state.config.MaxPacketSize));
        return -1;
    }
    std::shared_ptr<SNetWebSocketHost> host = SNetWebSocketHost::Create(topology, ip, port, state.config.MaxPacketSize);
    if (!host)
    {
        LogError("Cannot initialize web socket server");
        return -1;
    }
    // The lock was not held while the host was made, so another call may have put its own in place
    // meanwhile. The check is repeated, and the host made here is then dropped.
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.webSocket)
    {
        LogError("web socket server has been already existed");
        return -1;
    }
    state.webSocket = std::move(host);
    // Lets Receive and the drop count pass over the WebSocket host without taking the lock when
    // there is none.
    state.webSocketPresent.store(true, std::memory_order_release);
    state.Wake();
    return kSNetWebSocketHostId;
}

bool SNetManager::RemoveHost(int hostId)
{
    SNetManagerState& state = *m_State;
    if (hostId == kSNetWebSocketHostId)
    {
        std::shared_ptr<SNetWebSocketHost> host;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            // Taken out under the lock, so later calls find no WebSocket host. Calls already under
            // way keep their own pointers, and the object goes with the last of them.
            host.swap(state.webSocket);
            state.webSocketPresent.store(false, std::memory_order_release);
        }
        if (!host)
        {
            LogError(FormatString("host id {%d} out of bound or host has been already removed", hostId));
            return false;
        }
        // Freed here once the reactor has let go of it.
        std::lock_guard<std::mutex> stepping(state.webSocketStep);
        host.reset();
        return true;
    }
    std::lock_guard<std::mutex> guard(state.lock);
    // The workers and the reactor let go of the host in their own time; the
    // last one frees it.
    if (hostId < 0 || hostId >= kSNetHostTableSize || !state.StartRemoval(hostId))
    {
        LogError(FormatString("host id {%d} out of bound or host has been already removed", hostId));
        return false;
    }
    return true;
}

// Needs no hold on the host: the slots belong to the manager's state, so their state can be read
// even during a removal. Ids outside the table give -1.
int SNetManager::GetHostSlotState(int hostId) const
{
    if (hostId < 0 || hostId >= kSNetHostTableSize)
        return -1;
    return m_State->slots[hostId].state.load(std::memory_order_acquire);
}

uint32_t SNetManager::GetSentPacketsInUse() const
{
    return m_State->sentPacketPool->InUse();
}

uint32_t SNetManager::GetReceivedPacketBuffersMade() const
{
    return m_State->receivedPool->Made();
}

uint64_t SNetManager::GetMisfitPacketCountForAllHosts() const
{
    return m_State->misfitPackets.load(std::memory_order_relaxed);
}

size_t SNetManager::GetArmedTimerCount(int worker) const
{
    if (worker < 0 || static_cast<size_t>(worker) >= m_State->workers.size())
        return 0;
    return m_State->workers[static_cast<size_t>(worker)]->wheel->Armed();
}

void SNetManager::ReceiveDatagram(int hostId, const void* data, size_t size, const void* fromAddress,
                                  unsigned fromLength)
{
    SNetManagerState& state = *m_State;
    // The length of the address is checked here because that many bytes are copied into the
    // packet's address field below.
    if (hostId < 0 || hostId >= kSNetHostTableSize || fromLength > sizeof(sockaddr_storage) || !state.HoldHost(hostId))
        return;
    // Routed as a datagram read from the socket; the call returns once the
    // worker (or the reactor's part, here) has handled it.
    PacketBuffer* packet = state.receivedPool->Take();
    // A datagram longer than the pooled buffer makes the buffer grow, so that the copy below fits.
    if (size > packet->data.size())
        packet->data.resize(size);
    if (size != 0)
        memcpy(packet->data.data(), data, size);
    packet->size = size;
    memcpy(&packet->from, fromAddress, fromLength);
    packet->fromLength = fromLength;
    const uint32_t now = SNetNowMs();
    packet->time = now;
    packet->hostId = hostId;
    packet->generation = state.generations[hostId];
    // Routing marks the workers that were given something, and each is then woken once, however
    // much it was given.
    std::vector<bool> woken(state.workers.size());
    if (state.CountDatagram(size))
        state.RoutePacket(packet, hostId, now, woken);
    for (size_t i = 0; i < woken.size(); ++i)
        if (woken[i])
            state.workers[i]->wake.release();
    // Waits until this call's reference is the only one left, which means no worker still uses the
    // packet. A datagram that CountDatagram turned down was never routed, so the wait ends at
    // once.
    while (packet->references.load(std::memory_order_acquire) != 1)
        std::this_thread::yield();
    PacketPool::Release(packet);
    // The list is swapped out under the lock, but the callbacks run after the lock and the host
    // are let go, so a callback can call the manager again without meeting either.
    std::vector<int> toNotify;
    {
        std::lock_guard<std::mutex> guard(state.serviceLock);
        toNotify.swap(state.notify);
    }
    state.ReleaseHost(hostId);
    if (state.config.OnEventAvailable != nullptr)
        for (int id : toNotify)
            state.config.OnEventAvailable(id);
}

// Reads the port from the socket, so a host opened on port 0 reports the one the system chose.
// Gives -1 when the host is not in use.
int SNetManager::GetHostPort(int hostId) const
{
    if (hostId == kSNetWebSocketHostId)
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        return m_State->webSocket ? m_State->webSocket->GetPort() : -1;
    }
    SNetManagerState& state = *m_State;
    if (!state.HoldHost(hostId))
        return -1;
    const int port = GetBoundPort(state.hosts[hostId]->descriptor);
    state.ReleaseHost(hostId);
    return port;
}

// Returns the id of the connection being made, or 0 with the error. A returned id does not mean
// connected: the worker does the exchange, and the outcome arrives as an event.
int SNetManager::Connect(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    if (hostId == kSNetWebSocketHostId)
    {
        std::shared_ptr<SNetWebSocketHost> host = WebSocketOf(state, error);
        return host ? host->Connect(address, port, exceptionConnectionId, error) : 0;
    }
    const HeldHost held(state, hostId, error);
    Host* host = held.Get();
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
    return StartConnecting(state, hostId, *host, target, static_cast<unsigned>(length), exceptionConnectionId, error);
}

// Takes the free slot a connect call asks for and hands it to its worker.
int SNet::StartConnecting(SNetManagerState& state, int hostId, Host& hostRecord, const sockaddr_storage& target,
                          unsigned length, int exceptionConnectionId, uint8_t* error,
                          void (*prepare)(Connection&, void*), void* context)
{
    Host* host = &hostRecord;
    const int specials = static_cast<int>(host->topology.SpecialConnectionConfigs.size());
    Connection* slot = nullptr;
    // Ids 1 to the number of special configs name those slots, so a larger one is refused before
    // it is used as an index. An id of 0 or less asks for any ordinary slot.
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
        if (!TakeFreeSlot(*slot))
        {
            LogError(FormatString(" Connection {%d} has been already in use", exceptionConnectionId));
            *error = ErrConnection;
            return 0;
        }
    }
    else
    {
        // A worker may take a free slot for an incoming request meanwhile;
        // one offered to a requester lately is taken last.
        const uint32_t now = SNetNowMs();
        // The first pass leaves out slots offered lately, the second takes them too. With slots 3
        // and 4 free and 3 just offered, 4 is taken; if 4 is in use, the second pass takes 3.
        // TakeFreeSlot both tests and claims, so of several threads only one gets a slot.
        for (bool offeredToo : {false, true})
            for (size_t id = static_cast<size_t>(specials) + 1; id < host->connections.size() && slot == nullptr; ++id)
                if ((offeredToo || !RecentlyOffered(host->connections[id], now)) && TakeFreeSlot(host->connections[id]))
                    slot = &host->connections[id];
    }
    if (slot == nullptr)
    {
        LogWarning("No free connection");
        *error = ErrNoResources;
        return 0;
    }
    // The slot is claimed, so this thread alone fills it until its state says connecting.
    // Everything the worker will read, including what prepare adds, has to be in place before
    // that.
    state.ResetConnection(*slot, SNetNowMs());
    state.AssignWorker(hostId, *slot);
    slot->address = target;
    slot->addressLength = length;
    if (prepare != nullptr)
        prepare(*slot, context);
    // Published with the state: the worker takes over from here.
    slot->state = kSlotConnecting;
    state.PostToWorker(WorkerEventKind::Connect, hostId, *slot);
    return slot->id;
}

// Takes the address as raw socket-address bytes, checks the family and length, and brings it into
// the form the host's socket uses before it connects.
int SNetManager::ConnectEndPoint(int hostId, const void* address, int length, int exceptionConnectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    const HeldHost held(state, hostId, error);
    Host* host = held.Get();
    if (host == nullptr)
        return 0;
    // Script socket-address bytes name IPv6 by family 23.
    uint16_t family = 0;
    // Copied byte by byte, since the caller's bytes need not be aligned. A null address or one
    // under 2 bytes leaves the family 0, which neither test below accepts.
    if (address != nullptr && length >= 2)
        memcpy(&family, address, sizeof(family));
    const bool v4 = family == kSocketFamilyIPv4 && length >= static_cast<int>(sizeof(sockaddr_in));
    const bool v6 =
        (family == kSocketFamilyIPv6 || family == AF_INET6) && length >= static_cast<int>(sizeof(sockaddr_in6));
    if (!v4 && !v6)
    {
        LogWarning("Invalid sockaddr object");
        *error = ErrWrongOperation;
        return 0;
    }
    sockaddr_storage target = {};
    unsigned targetLength = 0;
    if (v4)
    {
        memcpy(&target, address, sizeof(sockaddr_in));
        targetLength = sizeof(sockaddr_in);
        if (host->family == AF_INET6)
        {
            // An IPv4 peer of a dual-stack host goes by its mapped address.
            const sockaddr_in v4Address = reinterpret_cast<const sockaddr_in&>(target);
            // Starts with all bytes zero, so only the two FF bytes at 10 and 11 and the four
            // address bytes at 12 to 15 are left to fill. Port and address are copied unchanged
            // because both forms hold them in network order.
            sockaddr_in6 mapped = {};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = v4Address.sin_port;
            mapped.sin6_addr.s6_addr[10] = mapped.sin6_addr.s6_addr[11] = 0xFF;
            memcpy(&mapped.sin6_addr.s6_addr[12], &v4Address.sin_addr, 4);
            memcpy(&target, &mapped, sizeof(mapped));
            targetLength = sizeof(mapped);
        }
    }
    else
    {
        memcpy(&target, address, sizeof(sockaddr_in6));
        // The family may have come in as 23, which the socket calls here do not know, so the
        // system's own value is put in its place.
        reinterpret_cast<sockaddr_in6&>(target).sin6_family = AF_INET6;
        targetLength = sizeof(sockaddr_in6);
    }
    return StartConnecting(state, hostId, *host, target, targetLength, exceptionConnectionId, error);
}

// Always refused with ErrWrongOperation; no connection is started and none of the other arguments
// is looked at.
int SNetManager::ConnectWithSimulator(int, const char*, int, int, uint8_t* error)
{
    LogError("network simulation allowed only for editor or developer build or in debug mode only");
    *error = ErrWrongOperation;
    return 0;
}

// The outputs are set to 0 first, so a refused call leaves known values beside its empty string.
// The rest is read inside ConnectedStatistic, while the host is held and the connection is counted
// as in use.
String SNetManager::GetConnectionInfo(int hostId, int connectionId, int* port, uint64_t* networkId, uint16_t* nodeId,
                                      uint8_t* error)
{
    *port = 0;
    *networkId = 0;
    *nodeId = 0;
    if (hostId == kSNetWebSocketHostId)
    {
        *error = ErrWrongOperation; // a WebSocket peer has no datagram address
        return String();
    }
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [port, networkId, nodeId](Connection& c)
                              {
                                  // The relay identifiers; a direct connection keeps them 0.
                                  *networkId = c.networkId;
                                  *nodeId = c.nodeId;
                                  char host[NI_MAXHOST] = {};
                                  SocketAddressToHostPort(reinterpret_cast<const sockaddr*>(&c.address),
                                                          c.addressLength, host, sizeof(host), port);
                                  return String(host);
                              });
}

void SNetManager::Disconnect(int hostId, int connectionId, uint8_t* error)
{
    if (hostId == kSNetWebSocketHostId)
    {
        *error = ErrNone;
        if (std::shared_ptr<SNetWebSocketHost> host = WebSocketOf(*m_State, error))
            host->Disconnect(connectionId, error);
        return;
    }
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    // Only a connected connection is asked to close; one the worker closed
    // meanwhile is refused as not connected.
    bool requested = false;
    if (OnConnected(state, hostId, connectionId,
                    [&](Host&, Connection& c)
                    {
                        int connected = kSlotConnected;
                        // The exchange lets only one of several callers turn connected into a
                        // requested disconnect, and only that one posts the event. The others fall
                        // through to the refusal, hence the test of requested besides that of
                        // OnConnected. The closing itself is the worker's.
                        requested = c.state.compare_exchange_strong(connected, kSlotDisconnectRequested);
                        if (requested)
                            state.PostToWorker(WorkerEventKind::Disconnect, hostId, c);
                    }) &&
        requested)
        return;
    // Not connected when looked at (or no such host).
    RefuseConnection(state, hostId, error);
}

namespace
{
// The checks and queueing of a send on a connection of a host in use.
bool QueueOn(SNetManagerState& state, int hostId, Host& host, Connection& c, int connectionId, int channelId,
             const void* buffer, int size, uint8_t* error)
{
    // Ordinary sends wait until FinishSendMulticast has ended a prepared multicast on the host.
    if (host.multicastPrepared.load())
    {
        LogError("Broadcast or group sending have not finished yet");
        *error = ErrWrongOperation;
        return false;
    }
    // The channel list of the slot's config: the channels themselves are
    // replaced by the worker when it resets a connection no longer connected.
    if (channelId < 0 || channelId >= static_cast<int>(c.config->Channels.size()))
    {
        LogError(FormatString("Wrong channelId {%d} for connectionId {%d}", channelId, connectionId));
        *error = ErrChannel;
        return false;
    }
    // The caller has counted itself a sender before this is read, so once the state is found
    // connected, the channels used below are not replaced until that count goes down.
    if (c.state != kSlotConnected)
    {
        LogWarning(FormatString("Attempt to send to not connected connection {%d}", connectionId));
        *error = ErrConnection;
        return false;
    }
    ChannelState& channel = c.channels[static_cast<size_t>(channelId)];
    const SNetConnectionConfig& config = *c.config;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // What the connection's queue limit leaves after the messages waiting now; it may be 0 or
    // less.
    const int room = static_cast<int>(config.MaxSentMessageQueueSize) - c.queued->load(std::memory_order_relaxed);
    if (!(channel.flags & kSNetQosFragmented))
    {
        // A PacketSize of 1440 allows 1410 bytes. For larger packet sizes the second limit counts:
        // 32767 bytes is the most a message on such a channel can have.
        const int limit = config.PacketSize - 30;
        if (size > limit || size >= 32768)
        {
            LogWarning(FormatString("Channel {%d} for connection {%d} does not support fragmented messages; MTU: "
                                    "{%d}, message length: {%d}, max length {%d} ",
                                    channelId, connectionId, config.PacketSize, size, limit));
            *error = ErrMessageTooLong;
            return false;
        }
        // A newer state replaces the one waiting in the channel's slot and needs no room.
        const bool replaces = (channel.flags & kSNetQosStateUpdate) && channel.outgoing.load() != nullptr;
        if (!replaces && room <= 0)
        {
            PrintfConsole("no free events for message in the queue");
            *error = ErrNoResources;
            return false;
        }
        // When an older state is being replaced, failing to get an event is no obstacle.
        // OfferState is told whether one was taken, so that the count stays right.
        const bool reserved = c.sentEvents->Take(1);
        if (!reserved && !replaces)
        {
            PrintfConsole("no free events for message in the pool");
            *error = ErrNoResources;
            return false;
        }
        MessageRef copy;
        if (!state.TakeMessage(bytes, static_cast<size_t>(size), &copy))
        {
            // Given back only if it was taken; otherwise the count of events in use would fall
            // below the truth.
            if (reserved)
                c.sentEvents->Give(1);
            LogError(FormatString("No memory to allocate message with len {%d} ", size));
            *error = ErrNoResources;
            return false;
        }
        if (channel.flags & kSNetQosStateUpdate)
            state.OfferState(hostId, c, static_cast<uint8_t>(channelId), std::move(copy), reserved);
        else
            state.PostMessage(hostId, c, static_cast<uint8_t>(channelId), std::move(copy));
        return true;
    }
    const int fragmentSize = config.FragmentSize != 0 ? config.FragmentSize : 1;
    const int fragments = (size + fragmentSize - 1) / fragmentSize;
    // More pieces than the queue could hold even when empty is a message too long. More than
    // kSNetMaxFragments, or than the room left now, is a lack of resources. With a limit of 128
    // and 126 waiting, a message of 3 pieces meets the second test.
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
    if (!c.sentEvents->Take(fragments))
    {
        LogError("no free events for long message in the pool");
        *error = ErrNoResources;
        return false;
    }
    // Every piece is copied before any is queued: a buffer failing half-way
    // releases those taken and leaves the queue as it was.
    std::vector<MessageRef> pieces(static_cast<size_t>(fragments));
    for (int index = 0; index < fragments; ++index)
    {
        const int begin = index * fragmentSize;
        const int end = std::min(size, begin + fragmentSize);
        if (!state.TakeMessage(bytes + begin, static_cast<size_t>(end - begin), &pieces[static_cast<size_t>(index)]))
        {
            c.sentEvents->Give(fragments);
            LogWarning("no free memory for long message");
            *error = ErrMessageTooLong;
            return false;
        }
    }
    // Taken only after all pieces are copied, so a send that fails above uses up no set number.
    const uint8_t set = NextFragmentSet(channel);
    for (int index = 0; index < fragments; ++index)
        state.PostMessage(hostId, c, static_cast<uint8_t>(channelId), std::move(pieces[static_cast<size_t>(index)]),
                          set, static_cast<uint8_t>(index), static_cast<uint8_t>(fragments));
    return true;
}
} // namespace

// True means that the message was copied and handed to the connection's worker, not that it was
// sent or arrived. The caller's buffer is free for reuse on return.
bool SNetManager::QueueMessageForSending(int hostId, int connectionId, int channelId, const void* buffer, int size,
                                         uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    if (hostId == kSNetWebSocketHostId)
    {
        // Its own limit: MaxPacketSize x 128.
        std::shared_ptr<SNetWebSocketHost> ws = WebSocketOf(state, error);
        return ws && ws->QueueMessageForSending(connectionId, channelId, buffer, size, error);
    }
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
    // Comes after the size test, so a null buffer with size 0 is reported as ErrBadMessage.
    if (buffer == nullptr)
    {
        LogError("Data buffer is not initialized");
        *error = ErrWrongOperation;
        return false;
    }
    // Counted among the connection's senders whatever its state: the checks
    // read its state after that, so the channels stay while it is connected.
    if (!state.HoldHost(hostId))
    {
        state.RefuseHost(hostId, error);
        return false;
    }
    Host& host = *state.hosts[hostId];
    bool queued = false;
    if (connectionId <= 0 || connectionId >= static_cast<int>(host.connections.size()))
        *error = ErrConnection;
    else
    {
        Connection& c = host.connections[static_cast<size_t>(connectionId)];
        c.senders.fetch_add(1);
        queued = QueueOn(state, hostId, host, c, connectionId, channelId, buffer, size, error);
        c.senders.fetch_sub(1);
    }
    state.ReleaseHost(hostId);
    return queued;
}

// Only posts a flush; the worker does the sending later, on its own thread.
bool SNetManager::SendQueuedMessages(int hostId, int connectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    if (OnConnected(state, hostId, connectionId,
                    [&](Host&, Connection& c) { state.PostToWorker(WorkerEventKind::Flush, hostId, c); }))
        return true;
    RefuseConnection(state, hostId, error);
    return false;
}

// Queues the message and then asks for a flush. If the connection closes between the two steps,
// the result is false although the message had been queued.
bool SNetManager::Send(int hostId, int connectionId, int channelId, const void* buffer, int size, uint8_t* error)
{
    // The WebSocket host writes what is queued whenever the connection can take it.
    return QueueMessageForSending(hostId, connectionId, channelId, buffer, size, error) &&
           (hostId == kSNetWebSocketHostId || SendQueuedMessages(hostId, connectionId, error));
}

SNetEventType SNetManager::ReceiveFromHost(int hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                                           int* receivedSize, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    *receivedSize = 0;
    if (hostId == kSNetWebSocketHostId)
    {
        std::shared_ptr<SNetWebSocketHost> ws = WebSocketOf(state, error);
        return ws ? ws->Receive(connectionId, channelId, buffer, bufferSize, receivedSize, error) : EventNothing;
    }
    // The host stays held while the event is copied out, because the bus and the connections
    // belong to it.
    if (!state.HoldHost(hostId))
    {
        state.RefuseHost(hostId, error);
        return EventNothing;
    }
    const SNetEventType type =
        state.TakeEvent(hostId, *state.hosts[hostId], connectionId, channelId, buffer, bufferSize, receivedSize, error);
    state.ReleaseHost(hostId);
    return type;
}

namespace
{
// Takes a state-update channel's newest state out of its incoming slot; null
// when the slot is empty (a newer event took it) or the connection closed
// (its channels go with the reset, so the caller counts itself a sender).
std::vector<uint8_t>* TakeLatestState(Connection& c, uint8_t channel)
{
    std::vector<uint8_t>* state = nullptr;
    c.senders.fetch_add(1);
    const int slot = c.state.load();
    // The exchange makes the caller the owner of the state: it must delete it or give it to
    // KeepLatestState. Closed and free slots are left out because their channels may be reset at
    // any time.
    if (slot != kSlotClosed && slot != kSlotFree && channel < c.channels.size())
        state = c.channels[channel].incoming.exchange(nullptr, std::memory_order_acq_rel);
    c.senders.fetch_sub(1);
    return state;
}

// Puts a state the caller could not take back, unless a newer one came meanwhile.
void KeepLatestState(Connection& c, uint8_t channel, std::vector<uint8_t>* state)
{
    // The state goes back only into an empty slot. On success the local pointer becomes null, so
    // the delete at the end frees just a state that was not put back.
    std::vector<uint8_t>* empty = nullptr;
    c.senders.fetch_add(1);
    const int slot = c.state.load();
    if (slot != kSlotClosed && slot != kSlotFree &&
        c.channels[channel].incoming.compare_exchange_strong(empty, state, std::memory_order_acq_rel))
        state = nullptr;
    c.senders.fetch_sub(1);
    delete state;
}
} // namespace

// Decides whether an event that does not fit is dropped, which happens on the second failure at
// the same place. The place is the number of events taken so far and stands still while the same
// event waits in front. At place 7 the first failure stores 7 and returns false; the next finds 7
// and returns true. If an event was taken in between, the place is 8 and the counting starts
// again.
bool SNetManagerState::DropOversized(Host& host, uint64_t place, int size, int bufferSize)
{
    // Another caller took an event since the place was read: the front may
    // be a later one, reported first.
    if (host.events.Taken() != place || host.oversizedAt.exchange(place, std::memory_order_acq_rel) != place)
        return false;
    // No place reaches this value, so the next event that does not fit starts with its first
    // failure.
    host.oversizedAt.store(UINT64_MAX, std::memory_order_release);
    oversizedDropped.fetch_add(1, std::memory_order_relaxed);
    LogWarning(FormatString("Message of {%d} bytes did not fit the receive buffer of {%d} bytes twice and has been "
                            "dropped",
                            size, bufferSize));
    return true;
}

SNetEventType SNetManagerState::TakeEvent(int hostId, Host& host, int* connectionId, int* channelId, void* buffer,
                                          int bufferSize, int* receivedSize, uint8_t* error)
{
    (void)hostId;
    // An announcement can be read only until the next event is looked for on this host; after that
    // GetBroadcastConnectionInfo refuses.
    host.hasAnnouncement.store(false, std::memory_order_release);
    if (host.multicastPrepared.load())
    {
        LogError("Previous multicast sending has not finished yet");
        *error = ErrWrongOperation;
        return EventNothing;
    }
    // The reader keeps nodes readable even after they are taken, which is why the event can still
    // be copied after Take has returned.
    ReceivedEventBus::Reader reader(host.events);
    for (;;)
    {
        // Read before the front, so that an event taken by another caller in between shows as a
        // changed count in DropOversized.
        const uint64_t place = host.events.Taken();
        const Event* event = reader.Front();
        if (event == nullptr)
            break;
        if (event->type == EventBroadcast)
        {
            if (!reader.Take())
                continue;
            {
                // The event goes with the reader, so the announcement is copied into the host for
                // the two calls that ask about it. The flag is raised only after the copy is
                // complete.
                std::lock_guard<std::mutex> guard(host.announcementLock);
                host.announcement = *event;
            }
            host.hasAnnouncement.store(true, std::memory_order_release);
            *connectionId = 0;
            *channelId = 0;
            *receivedSize = static_cast<int>(event->data.size());
            return EventBroadcast;
        }
        Connection& c = host.connections[static_cast<size_t>(event->connection)];
        // The event belongs to an earlier use of the slot, and its user must not see it as one of
        // the present connection. Only the caller whose Take succeeds logs the drop.
        if (event->session != c.session.load())
        {
            if (reader.Take())
                PrintfConsole("Log: Dropping evnt belonging wrong session\n");
            continue;
        }
        if (event->type == EventData && event->latestState)
        {
            // The event stands for whatever state is newest when it is taken.
            std::vector<uint8_t>* latest = TakeLatestState(c, event->channel);
            if (latest == nullptr)
            {
                // The state this event stood for was already delivered through another event or
                // went with the connection, so the event is removed and the search goes on.
                reader.Take();
                continue;
            }
            *connectionId = event->connection;
            *channelId = event->channel;
            *receivedSize = static_cast<int>(latest->size());
            if (bufferSize < *receivedSize)
            {
                if (DropOversized(host, place, *receivedSize, bufferSize))
                {
                    delete latest;
                    reader.Take();
                    continue;
                }
                *error = ErrMessageTooLong; // kept for the next call
                // Hands the state back, and its ownership with it, so it must not be touched after
                // this call.
                KeepLatestState(c, event->channel, latest);
                return EventData;
            }
            if (!latest->empty())
                memcpy(buffer, latest->data(), latest->size());
            delete latest;
            reader.Take();
            return EventData;
        }
        // Tested before the event is taken, because it could not be put back in front. A 900-byte
        // event offered 512 bytes reports 900 with ErrMessageTooLong, so the caller can return
        // with a larger buffer.
        if (event->type == EventData && bufferSize < static_cast<int>(event->data.size()))
        {
            if (DropOversized(host, place, static_cast<int>(event->data.size()), bufferSize))
            {
                reader.Take();
                continue;
            }
            *connectionId = event->connection;
            *channelId = event->channel;
            *receivedSize = static_cast<int>(event->data.size());
            *error = ErrMessageTooLong; // kept for the next call
            return EventData;
        }
        // Another caller may have taken the event since Front. Beyond this line the event belongs
        // to this caller alone, so its effects on the connection happen once.
        if (!reader.Take())
            continue;
        *connectionId = event->connection;
        *channelId = event->channel;
        if (event->type == EventData)
        {
            *receivedSize = static_cast<int>(event->data.size());
            if (!event->data.empty())
                memcpy(buffer, event->data.data(), event->data.size());
        }
        else if (event->type == EventConnect)
        {
            // A connection the worker closed meanwhile stays closed; its disconnection follows.
            int unreported = kSlotConnectedUnreported;
            // Sends need kSlotConnected, so they are refused until the user has received the
            // connect event.
            c.state.compare_exchange_strong(unreported, kSlotConnected);
        }
        else if (event->type == EventDisconnect)
        {
            *error = c.closeReason.exchange(0);
            // The session changes before the slot is freed. Events still waiting from the old
            // connection then no longer match, and a new connection cannot claim the slot while it
            // has the old session.
            c.session.store(event->nextSession);
            c.state.store(kSlotFree);
        }
        return event->type;
    }
    return EventNothing;
}

// Looks at the WebSocket host first and then at each slot of the table once, and returns the first
// event found. A result of EventNothing can still carry an error, set by a host with a multicast
// prepared.
SNetEventType SNetManager::Receive(int* hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                                   int* receivedSize, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    *receivedSize = 0;
    if (state.webSocketPresent.load(std::memory_order_acquire))
    {
        // The WebSocket host is polled before the UDP hosts.
        uint8_t ignored = ErrNone;
        std::shared_ptr<SNetWebSocketHost> ws = WebSocketOf(state, &ignored);
        if (ws && ws->HasEvents())
        {
            const SNetEventType type = ws->Receive(connectionId, channelId, buffer, bufferSize, receivedSize, error);
            if (type != EventNothing)
            {
                *hostId = kSNetWebSocketHostId;
                return type;
            }
        }
    }
    // The search starts after the host served last and ends with it. After an event from host 2,
    // host 3 is looked at first and host 2 last, so a busy host cannot keep the others from being
    // served.
    const int cursor = state.receiveCursor.load(std::memory_order_relaxed);
    for (int step = 1; step <= kSNetHostTableSize; ++step)
    {
        const int candidate = (cursor + step) % kSNetHostTableSize;
        if (!state.HoldHost(candidate))
            continue;
        Host& host = *state.hosts[candidate];
        // An empty host is passed over without TakeEvent, which also leaves its last announcement
        // readable.
        const SNetEventType type = host.events.Size() == 0 ? EventNothing
                                                           : state.TakeEvent(candidate, host, connectionId, channelId,
                                                                             buffer, bufferSize, receivedSize, error);
        state.ReleaseHost(candidate);
        if (type != EventNothing)
        {
            *hostId = candidate;
            state.receiveCursor.store(candidate, std::memory_order_relaxed);
            return type;
        }
    }
    return EventNothing;
}

uint32_t SNetManager::GetMaxAllowedBandwidth(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [](Connection& c) { return c.bucket.allowedRate.load(); });
}

int SNetManager::GetCurrentRTT(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error, [](Connection& c) { return c.rtt.load(); });
}

// How long ago the remote stamp was made, in this machine's time. With a stamp of 5000, a clock
// offset of 300 and a clock now at 5350, the delay is 50 ms. While smallestRtt is negative the
// result is 0 with ErrWrongOperation.
int SNetManager::GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTimeStamp, uint8_t* error)
{
    const uint32_t now = SNetNowMs();
    int delay = ConnectedStatistic(*m_State, hostId, connectionId, error,
                                   [&](Connection& c)
                                   {
                                       if (c.smallestRtt < 0)
                                       {
                                           *error = ErrWrongOperation;
                                           return 0;
                                       }
                                       // Added unsigned, so that stamps near the clock's wrap go
                                       // round without signed overflow; the signed difference on
                                       // the next line then comes out small and right.
                                       const uint32_t local = static_cast<uint32_t>(remoteTimeStamp) +
                                                              static_cast<uint32_t>(c.peerClockOffset);
                                       return static_cast<int>(static_cast<int32_t>(now - local));
                                   });
    // Jitter in the estimated offset can place the stamp slightly in the future; such a delay is
    // reported as 0.
    return delay > 0 ? delay : 0;
}

int SNetManager::GetAckBufferCount(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [](Connection& c) { return c.inFlightCount.load(std::memory_order_relaxed); });
}

int SNetManager::GetIncomingPacketLossCount(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [](Connection& c) { return static_cast<int>(c.lost); });
}

int SNetManager::GetIncomingPacketCount(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [](Connection& c) { return static_cast<int>(c.received); });
}

int SNetManager::GetOutgoingPacketNetworkLossPercent(int hostId, int connectionId, uint8_t* error)
{
    return ConnectedStatistic(*m_State, hostId, connectionId, error,
                              [](Connection& c) { return static_cast<int>(c.peerLossPercent); });
}

int SNetManager::GetIncomingMessageQueueSize(int hostId, uint8_t* error)
{
    *error = ErrNone;
    SNetManagerState& state = *m_State;
    if (!state.HoldHost(hostId))
    {
        state.RefuseHost(hostId, error);
        return 0;
    }
    // Counts events of all kinds, connects and disconnects as well as data.
    const int waiting = state.hosts[hostId]->events.Size();
    state.ReleaseHost(hostId);
    return waiting;
}

int SNetManager::GetOutgoingMessageQueueSize(int hostId, uint8_t* error)
{
    *error = ErrNone;
    SNetManagerState& state = *m_State;
    if (!state.HoldHost(hostId))
    {
        state.RefuseHost(hostId, error);
        return 0;
    }
    // Adds up every slot of the host, whether connected or not.
    size_t queued = 0;
    for (const Connection& c : state.hosts[hostId]->connections)
        queued += static_cast<size_t>(c.queued->load(std::memory_order_relaxed));
    state.ReleaseHost(hostId);
    return static_cast<int>(queued);
}

void SNetManager::NotifyConnectionSendable(int hostId, int connectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    ConnectedStatistic(state, hostId, connectionId, error,
                       [&](Connection& c)
                       {
                           // The worker does the notifying. ConnectedStatistic is used here for
                           // its checks and its error alone, and the 0 returned only satisfies its
                           // form.
                           state.PostToWorker(WorkerEventKind::NotifySendable, hostId, c);
                           return 0;
                       });
}

uint64_t SNetManager::GetIncomingPacketCountForAllHosts() const
{
    return m_State->datagramsReceived.load(std::memory_order_relaxed);
}

uint64_t SNetManager::GetOversizedMessageDropCount() const
{
    // A missing WebSocket host is no error here. Its share is part of the sum only while that host
    // exists.
    uint8_t ignored = ErrNone;
    const std::shared_ptr<SNetWebSocketHost> ws =
        m_State->webSocketPresent.load(std::memory_order_acquire) ? WebSocketOf(*m_State, &ignored) : nullptr;
    return m_State->oversizedDropped.load(std::memory_order_relaxed) + (ws ? ws->GetOversizedDropCount() : 0);
}

uint64_t SNetManager::GetIncomingPacketDropCountForAllHosts() const
{
    return m_State->datagramsDiscarded.load(std::memory_order_relaxed);
}

int SNetManager::GetIncomingPacketDiscardPercent() const
{
    return m_State->discardPercent.load(std::memory_order_relaxed);
}

void SNetManager::SetPacketStat(int direction, int statId, int messageCount, int byteCount)
{
    (void)byteCount;
    // Replaces the stored count and does not add to it. Directions other than 0 and 1 and ids
    // outside 0 to 254 are ignored without an error.
    if ((direction == 0 || direction == 1) && statId >= 0 && statId < 255)
        m_State->packetStats[direction][statId].store(messageCount, std::memory_order_relaxed);
}

// The value turns negative once the 32-bit clock passes half its range, after about 24.9 days.
// GetRemoteDelayTimeMS treats it as unsigned again, so differences stay right.
int32_t SNetManager::GetNetworkTimestamp()
{
    return static_cast<int32_t>(SNetNowMs());
}

namespace
{
// A plain pointer without a lock: SNetInit and SNetShutdown must not run at the same time as other
// uses of the manager.
SNetManager* s_Manager = nullptr;
} // namespace

SNetManager* GetSNetManager()
{
    return s_Manager;
}

// A null config means the defaults. While a manager exists the call does nothing, and a different
// config is ignored. The manager is kept even if its start failed, so ask SNetIsStarted
// afterwards.
void SNetInit(const SNetGlobalConfig* config)
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new SNetManager(config != nullptr ? *config : SNetGlobalConfig());
}

// Waits for the reactor and the workers to end. Pointers got from GetSNetManager are invalid
// afterwards; calling this with no manager does nothing.
void SNetShutdown()
{
    delete s_Manager;
    s_Manager = nullptr;
}

bool SNetIsStarted()
{
    return s_Manager != nullptr && s_Manager->IsStarted();
}

// Ends the manager and makes a new one with the same config. All hosts and connections are gone
// after this, so the user has to add and connect them again.
void SNetOnApplicationPause()
{
    if (!SNetIsStarted())
        return;
    LogWarning("Application has been suspended, all multiplayer features will re-init");
    // Copied, because GetConfig returns a reference into the manager that is deleted next.
    const SNetGlobalConfig config = s_Manager->GetConfig();
    SNetShutdown();
    SNetInit(&config);
}
