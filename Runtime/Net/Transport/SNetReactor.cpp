#include "Runtime/Net/Transport/SNetManagerState.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// The reactor thread reads the sockets into pooled buffers and hands each
// datagram to the worker of its connection; the workers run the protocol:
// the datagrams, the caller's requests and the timers of their connections.

using namespace SNet;

namespace
{
// The worker running on this thread (its sink and index), if any.
thread_local StepSink* t_Sink = nullptr;
thread_local int t_Worker = -1;
} // namespace

std::vector<int>& SNetManagerState::Notify()
{
    if (t_Sink != nullptr)
        return t_Sink->notify;
    lockedCallBacks.store(true, std::memory_order_release);
    return notify;
}

std::vector<std::pair<int, int>>& SNetManagerState::Sendable()
{
    if (t_Sink != nullptr)
        return t_Sink->sendable;
    lockedCallBacks.store(true, std::memory_order_release);
    return sendable;
}

uint32_t SNetManagerState::NextRandom()
{
    if (t_Sink != nullptr)
        return t_Sink->random.Next();
    std::lock_guard<std::mutex> guard(randomLock);
    return random.Next();
}

bool SNetManagerState::TakePingTurn(uint32_t now)
{
    if (t_Sink == nullptr)
        return true;
    if (t_Sink->pingTick != now)
    {
        t_Sink->pingTick = now;
        t_Sink->pingsInTick = 0;
    }
    return t_Sink->pingsInTick++ < kPingsPerTick;
}

bool SNetManagerState::HoldForVerdict(int hostId, const Connection& c)
{
    if (t_Sink == nullptr)
        return false;
    t_Sink->silent.push_back({hostId, generations[hostId], c.id, c.assignment});
    return true;
}

bool SNetManagerState::Owns(const Worker& worker, const Host& host, const Connection& c) const
{
    const int slot = c.state.load(std::memory_order_acquire);
    if (slot == kSlotFree || slot == kSlotTaken || slot == kSlotClosed)
        return false;
    return host.workerOf[c.id].load(std::memory_order_acquire) == worker.index;
}

void SNetManagerState::CallBack(std::vector<int>& toNotify, std::vector<std::pair<int, int>>& toCallBack)
{
    for (int hostId : toNotify)
        if (config.OnEventAvailable != nullptr)
            config.OnEventAvailable(hostId);
    for (const std::pair<int, int>& connection : toCallBack)
        if (config.OnConnectionSendable != nullptr)
            config.OnConnectionSendable(connection.first, connection.second);
    toNotify.clear();
    toCallBack.clear();
}

void SNetManagerState::ReceivePacket(PacketBuffer* packet, int hostId, uint32_t now, std::vector<bool>& woken)
{
    if (restartMeasurement.exchange(false, std::memory_order_acquire))
    {
        receivedBaseline = datagramsReceived.load(std::memory_order_relaxed);
        discardedBaseline = datagramsDiscarded.load(std::memory_order_relaxed);
        lastMeasurement = now;
    }
    packet->time = now;
    packet->hostId = hostId;
    packet->generation = generations[hostId];
    // The pool's capacity bounds what waits for the workers: past it a
    // datagram is dropped here and counted, whatever it is.
    if (CountDatagram(packet->size))
    {
        if (receivedPool->Beyond(*packet))
            datagramsDiscarded.fetch_add(1, std::memory_order_relaxed);
        else
            RoutePacket(packet, hostId, now, woken);
    }
    PacketPool::Release(packet);
    const uint32_t elapsed = now - lastMeasurement;
    if (elapsed > 1000)
    {
        const uint64_t received = datagramsReceived.load(std::memory_order_relaxed);
        const uint64_t discarded = datagramsDiscarded.load(std::memory_order_relaxed);
        const uint64_t interval = received - receivedBaseline;
        discardPercent.store(
            static_cast<uint8_t>(
                interval != 0 ? std::min<uint64_t>(100, (discarded - discardedBaseline) * 100 / interval) : 0),
            std::memory_order_relaxed);
        receivedBaseline = received;
        discardedBaseline = discarded;
        lastMeasurement = now;
    }
}

void SNetManagerState::RoutePacket(PacketBuffer* packet, int hostId, uint32_t now, std::vector<bool>& woken)
{
    const uint8_t* data = packet->data.data();
    const uint16_t connectionId = ReadBE16(data);
    const uint8_t type = data[2];
    const Host& host = *hosts[hostId];
    // A relay's answer for one connection goes to the connection's worker.
    const bool relayAnswer = connectionId == 0 && type == kSNetRelayConnect && packet->size >= 6 &&
                             ReadBE16(data + 4) != 0 && ReadBE16(data + 4) < host.connections.size();
    // Discovery and relay packets are the reactor's own, and so is a
    // system packet too short to name its connection (it only warns).
    if (connectionId == 0 && !relayAnswer &&
        (type == kSNetBroadcastDiscovery || type == kSNetRelayConnect || type == kSNetRelayDisconnect ||
         packet->size < 11))
    {
        std::lock_guard<std::mutex> guard(serviceLock);
        DispatchDatagram(hostId, *hosts[hostId], data, packet->size, packet->from, packet->fromLength, now);
        return;
    }
    if (connectionId >= host.connections.size())
    {
        strangerLines.Print("Warning: wrong connectionId in received user packet\n");
        return;
    }
    // A connect request takes its connection on the worker that will own it;
    // one through a relay only from the relay server the host is registered with.
    const bool request = connectionId == 0 && (type == kSNetConnectRequest || type == kSNetRelayConnectRequest);
    if (request && type == kSNetRelayConnectRequest &&
        !FromRelayServer(*hosts[hostId], packet->from, packet->fromLength))
    {
        strangerLines.Print("Warning: relayed connect request from an address that is not the host's relay server\n");
        return;
    }
    const uint16_t target = connectionId != 0 ? connectionId : relayAnswer ? ReadBE16(data + 4) : ReadBE16(data + 9);
    // A system packet naming no connection of the host is a worker's to warn about.
    const size_t owner = request                             ? static_cast<size_t>(FewestWorker())
                         : target >= host.connections.size() ? 0
                                                             : host.workerOf[target].load(std::memory_order_acquire);
    // A packet for a connection no worker owns yet is dropped, but for a
    // ping to a free one: it may be the first ping of a requester that was
    // answered without a slot.
    const bool pingToFree = connectionId == 0 && type == kSNetPing && packet->size == kSNetPingSize &&
                            target < host.connections.size() && host.connections[target].state.load() == kSlotFree;
    const size_t worker = owner >= workers.size() && pingToFree ? static_cast<size_t>(FewestWorker()) : owner;
    if (worker < workers.size())
    {
        PacketPool::AddReference(packet);
        workers[worker]->received.Push(packet);
        woken[worker] = true;
    }
}

namespace
{
// The connection a datagram on its way to a worker is for, or -1 when it
// names none of the host's (a connect request takes a free one).
int PacketConnection(const PacketBuffer& packet, size_t connections)
{
    const uint8_t* data = packet.data.data();
    const uint16_t connectionId = ReadBE16(data);
    const uint8_t type = data[2];
    if (connectionId != 0)
        return connectionId < connections ? connectionId : -1;
    if (type == kSNetConnectRequest || type == kSNetRelayConnectRequest)
        return -1;
    const uint16_t target = type == kSNetRelayConnect ? ReadBE16(data + 4) : ReadBE16(data + 9);
    return target < connections ? target : -1;
}
} // namespace

void SNetManagerState::WorkerStep(Worker& worker)
{
    // Without the manager's lock: the worker alone runs the protocol of the
    // connections it owns, and holds every host in use until it lets go.
    StepSink& sink = *t_Sink;
    // One step: the timers that are due, then the datagrams read since,
    // then the internal events; timers asked for on the way are armed last.
    const uint32_t now = SNetNowMs();
    std::vector<TimerEntry> fired;
    worker.wheel->Advance(now,
                          [&](TimerKind kind, const TimerEntry& entry)
                          {
                              // Entries of a removed host are dropped with it, and so
                              // are those of a connection given to a worker since.
                              if (!InUse(entry.host) || generations[entry.host] != entry.generation)
                                  return;
                              const Host& host = *hosts[entry.host];
                              const Connection& c = host.connections[entry.connection];
                              if (!Owns(worker, host, c) || c.assignment != entry.assignment)
                                  return;
                              hosts[entry.host]->connections[entry.connection].wheelArmed &=
                                  static_cast<uint8_t>(~(1u << kind));
                              fired.push_back(entry);
                          });
    for (const TimerEntry& entry : fired)
    {
        // An earlier timer of the step may have closed it.
        Host& host = *hosts[entry.host];
        Connection& c = host.connections[entry.connection];
        if (Owns(worker, host, c) && c.assignment == entry.assignment)
            ConnectionTick(entry.host, host, c, now);
    }
    while (PacketBuffer* packet = worker.received.Pop())
    {
        // A host removed (or replaced in its slot) since the packet was read.
        if (InUse(packet->hostId) && generations[packet->hostId] == packet->generation)
        {
            Host* host = hosts[packet->hostId];
            const int target = PacketConnection(*packet, host->connections.size());
            const int slot = target >= 0 ? host->connections[static_cast<size_t>(target)].state.load() : kSlotFree;
            // A connection being set up by a caller, or another worker's, is not touched.
            if (target >= 0 && slot != kSlotFree && slot != kSlotClosed &&
                !Owns(worker, *host, host->connections[static_cast<size_t>(target)]))
            {
            }
            else if (ReadBE16(packet->data.data()) != 0 && receivedPool->Beyond(*packet))
                datagramsDiscarded.fetch_add(1, std::memory_order_relaxed);
            else
                DispatchDatagram(packet->hostId, *host, packet->data.data(), packet->size, packet->from,
                                 packet->fromLength, SNetNowMs());
        }
        PacketPool::Release(packet);
    }
    // The connections the timers found silent, now that their datagrams are read.
    for (const TimerEntry& entry : sink.silent)
    {
        if (!InUse(entry.host) || generations[entry.host] != entry.generation)
            continue;
        Host& host = *hosts[entry.host];
        Connection& c = host.connections[static_cast<size_t>(entry.connection)];
        if (Owns(worker, host, c) && c.assignment == entry.assignment && c.pingArmed)
            PingTimerDue(entry.host, host, c, now, true);
    }
    sink.silent.clear();
    while (WorkerEvent* event = worker.events.Pop())
    {
        // The worker holds the host the event was posted for until it lets go.
        const bool sameHost = generations[event->hostId] == event->generation;
        auto ofTheHost = [&](const TimerEntry& entry)
        { return entry.host == event->hostId && entry.generation == event->generation; };
        if (event->kind == WorkerEventKind::RemoveHost)
        {
            // The host's connections of this worker go with their timers.
            if (sameHost)
            {
                worker.wheel->Remove(ofTheHost);
                LetGo(event->hostId, 1 + static_cast<size_t>(worker.index), false);
            }
        }
        else if (event->kind == WorkerEventKind::Forget)
            worker.wheel->Remove(
                [&](const TimerEntry& entry) {
                    return ofTheHost(entry) && entry.connection == event->connection &&
                           entry.assignment == event->assignment;
                });
        // A request for a host removed (or replaced in its slot) since it was posted is dropped.
        else if (sameHost && InUse(event->hostId))
        {
            Host& host = *hosts[event->hostId];
            Connection& c = host.connections[static_cast<size_t>(event->connection)];
            const bool mine = Owns(worker, host, c) && c.assignment == event->assignment;
            if (event->kind == WorkerEventKind::Message)
            {
                if (mine)
                    AcceptMessage(c, *event);
                else
                {
                    c.queued->fetch_sub(1, std::memory_order_relaxed);
                    c.sentEvents->Give(1);
                }
            }
            else if (mine)
                ConnectionRequest(event->kind, event->hostId, host, c, now);
        }
        worker.eventRecords->Give(event);
    }
    for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
        if (InUse(hostId))
            for (Connection& c : hosts[hostId]->connections)
                if (Owns(worker, *hosts[hostId], c))
                    ScheduleTimers(worker, hostId, c, now);
    CallBack(sink.notify, sink.sendable);
}

void SNetManagerState::ScheduleTimers(Worker& worker, int hostId, Connection& c, uint32_t now)
{
    if (c.state == kSlotFree || c.state == kSlotClosed)
        return;
    const TimerEntry entry = {hostId, generations[hostId], c.id, c.assignment};
    auto arm = [&](TimerKind kind, bool armed, uint32_t at)
    {
        if (!armed || (c.wheelArmed & (1u << kind)) != 0)
            return;
        const int32_t left = static_cast<int32_t>(at - now);
        worker.wheel->Arm(kind, entry, left > 0 ? static_cast<uint32_t>(left) : 0u, c.wheelArmed);
    };
    arm(kTimerConnect, c.connectArmed, c.connectAt);
    arm(kTimerPing, c.pingArmed, c.pingAt);
    arm(kTimerAck, c.ackArmed, c.ackAt);
    arm(kTimerSend, c.sendArmed, c.sendAt);
    if (!c.inFlight.empty())
    {
        uint32_t earliest = c.inFlight.front().resendAt;
        for (const InFlightGroup& group : c.inFlight)
            if (static_cast<int32_t>(group.resendAt - earliest) < 0)
                earliest = group.resendAt;
        arm(kTimerResend, true, earliest);
    }
}

int SNetManagerState::FewestWorker() const
{
    size_t fewest = 0;
    for (size_t i = 1; i < workers.size(); ++i)
        if (workers[i]->assigned.load(std::memory_order_relaxed) <
            workers[fewest]->assigned.load(std::memory_order_relaxed))
            fewest = i;
    return static_cast<int>(fewest);
}

void SNetManagerState::AssignWorker(int hostId, Connection& c)
{
    if (c.worker < workers.size())
        Post(*workers[c.worker], WorkerEventKind::Forget, hostId, c.id, c.assignment);
    ++c.assignment;
    c.wheelArmed = 0;
    const int index = t_Worker >= 0 ? t_Worker : FewestWorker();
    workers[static_cast<size_t>(index)]->assigned.fetch_add(1, std::memory_order_relaxed);
    c.worker = static_cast<uint8_t>(index);
    hosts[hostId]->workerOf[c.id].store(c.worker, std::memory_order_release);
}

bool SNetManagerState::OwnedHere(const Host& host, const Connection& c) const
{
    return t_Worker >= 0 && host.workerOf[c.id].load(std::memory_order_acquire) == t_Worker;
}

void SNetManagerState::PostToWorker(WorkerEventKind kind, int hostId, const Connection& c)
{
    if (c.worker < workers.size())
        Post(*workers[c.worker], kind, hostId, c.id, c.assignment);
}

void SNetManagerState::PostMessage(int hostId, const Connection& c, uint8_t channel, MessageRef message,
                                   uint8_t fragmentSet, uint8_t fragmentIndex, uint8_t fragmentCount)
{
    if (c.worker >= workers.size())
        return; // connected connections have their worker
    Worker& worker = *workers[c.worker];
    WorkerEvent* event = worker.eventRecords->Take();
    event->kind = WorkerEventKind::Message;
    event->hostId = hostId;
    event->generation = generations[hostId];
    event->connection = c.id;
    event->assignment = c.assignment;
    event->message = message.Detach();
    event->channel = channel;
    event->fragmentSet = fragmentSet;
    event->fragmentIndex = fragmentIndex;
    event->fragmentCount = fragmentCount;
    c.queued->fetch_add(1, std::memory_order_relaxed);
    worker.events.Push(event);
    worker.wake.release();
}

void SNetManagerState::OfferState(int hostId, Connection& c, uint8_t channel, MessageRef message, bool reserved)
{
    if (PacketBuffer* older = c.channels[channel].outgoing.exchange(message.Detach(), std::memory_order_acq_rel))
    {
        PacketPool::Release(older); // only the newest state goes, in the record already queued
        if (reserved)
            c.sentEvents->Give(1);
        return;
    }
    if (!reserved)
        c.sentEvents->Force(1); // the slot was sent meanwhile: its record goes all the same
    PostMessage(hostId, c, channel, MessageRef());
}

void SNetManagerState::AcceptMessage(Connection& c, WorkerEvent& event)
{
    // A message for an earlier session of the slot, or one closed since, goes.
    if (event.assignment != c.assignment || c.state != kSlotConnected)
    {
        c.queued->fetch_sub(1, std::memory_order_relaxed);
        c.sentEvents->Give(1);
        return;
    }
    QueuedMessage queued;
    queued.channel = event.channel;
    queued.message = MessageRef(std::exchange(event.message, nullptr));
    queued.fragmentSet = event.fragmentSet;
    queued.fragmentIndex = event.fragmentIndex;
    queued.fragmentCount = event.fragmentCount;
    c.sendQueue.push_back(std::move(queued));
}

void SNetManagerState::PopQueued(Connection& c)
{
    c.sendQueue.pop_front();
    c.queued->fetch_sub(1, std::memory_order_relaxed);
    c.sentEvents->Give(1);
}

void SNetManagerState::Post(Worker& worker, WorkerEventKind kind, int hostId, int connection, uint32_t assignment)
{
    WorkerEvent* event = worker.eventRecords->Take();
    event->kind = kind;
    event->hostId = hostId;
    event->generation = generations[hostId];
    event->connection = connection;
    event->assignment = assignment;
    worker.events.Push(event);
    worker.wake.release();
}

int SNetManagerState::TakeSlot(Host* host)
{
    for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
    {
        HostSlot& slot = slots[hostId];
        if (slot.state.load(std::memory_order_acquire) != kHostFree)
            continue;
        for (size_t holder = 0; holder <= workers.size(); ++holder)
            slot.holds[holder].store(1, std::memory_order_relaxed);
        slot.holders.store(static_cast<int>(workers.size()) + 1, std::memory_order_relaxed);
        hosts[hostId] = host;
        uint8_t expected = kHostFree;
        if (slot.state.compare_exchange_strong(expected, kHostInUse, std::memory_order_acq_rel))
            return hostId;
        hosts[hostId] = nullptr;
    }
    return -1;
}

bool SNetManagerState::StartRemoval(int hostId)
{
    uint8_t expected = kHostInUse;
    if (hosts[hostId] == nullptr ||
        !slots[hostId].state.compare_exchange_strong(expected, kHostRemoving, std::memory_order_acq_rel))
        return false;
    for (std::unique_ptr<Worker>& worker : workers)
        Post(*worker, WorkerEventKind::RemoveHost, hostId, 0, 0);
    Wake();
    return true;
}

void SNetManagerState::LetGo(int hostId, size_t holder, bool lockHeld)
{
    HostSlot& slot = slots[hostId];
    uint8_t held = 1;
    if (!slot.holds[holder].compare_exchange_strong(held, 0, std::memory_order_acq_rel) ||
        slot.holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (lockHeld)
    {
        FreeSlot(hostId);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    FreeSlot(hostId);
}

bool SNetManagerState::HoldHost(int hostId)
{
    if (hostId < 0 || hostId >= kSNetHostTableSize)
        return false;
    // A slot nobody holds is free (or being taken): its host is gone.
    std::atomic<int>& holders = slots[hostId].holders;
    int held = holders.load(std::memory_order_acquire);
    do
        if (held == 0)
            return false;
    while (!holders.compare_exchange_weak(held, held + 1, std::memory_order_acq_rel));
    if (InUse(hostId))
        return true;
    ReleaseHost(hostId);
    return false;
}

void SNetManagerState::ReleaseHost(int hostId)
{
    if (slots[hostId].holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    std::lock_guard<std::mutex> guard(lock);
    FreeSlot(hostId);
}

void SNetManagerState::FreeSlot(int hostId)
{
    HostSlot& slot = slots[hostId];
    // Late packets and events of the host miss whatever host takes the slot next.
    Host* host = hosts[hostId];
    hosts[hostId] = nullptr;
    if (host->descriptor >= 0)
        close(host->descriptor);
    delete host;
    ++generations[hostId];
    uint8_t removing = kHostRemoving;
    slot.state.compare_exchange_strong(removing, kHostFree, std::memory_order_acq_rel);
}

void SNetManagerState::ConnectionRequest(WorkerEventKind kind, int hostId, Host& host, Connection& c, uint32_t now)
{
    switch (kind)
    {
    case WorkerEventKind::Disconnect:
        // Goes out at once, unless a timer of the connection already sent it.
        if (c.state == kSlotDisconnectRequested)
            ConnectionTick(hostId, host, c, now);
        break;
    case WorkerEventKind::Connect:
        if (c.state == kSlotConnecting && !c.connectArmed && c.protocol == 2)
        {
            c.protocol = 1;
            ConnectAttempt(hostId, host, c, now);
        }
        break;
    case WorkerEventKind::Flush:
        if (c.state != kSlotConnected)
            break;
        // With a send delay the queue goes when the send timer fires.
        if (c.config->SendDelay == 0)
            Flush(hostId, host, c, now, false);
        else if (!c.sendArmed)
        {
            c.sendArmed = true;
            c.sendAt = now + c.config->SendDelay;
        }
        break;
    case WorkerEventKind::NotifySendable:
        c.notifySendable = true;
        break;
    case WorkerEventKind::Message:
    case WorkerEventKind::Forget:
    case WorkerEventKind::RemoveHost:
        break; // the worker's own, handled by its step
    }
}

void SNetManagerState::RunWorker(Worker& worker)
{
    char name[16];
    snprintf(name, sizeof(name), "snetworker %d", worker.index);
    pthread_setname_np(pthread_self(), name);
    t_Sink = sinks[static_cast<size_t>(worker.index)].get();
    t_Worker = worker.index;
    for (;;)
    {
        worker.wake.acquire();
        if (quit.load(std::memory_order_acquire))
            break;
        WorkerStep(worker);
    }
    // Whatever is still queued goes back to its pool.
    while (PacketBuffer* packet = worker.received.Pop())
        PacketPool::Release(packet);
    while (WorkerEvent* event = worker.events.Pop())
        worker.eventRecords->Give(event);
}

void SNetManagerState::Run()
{
    pthread_setname_np(pthread_self(), "SNET");
    std::vector<bool> woken(workers.size());
    const int tick = static_cast<int>(config.ThreadAwakeTimeout == 0 ? 1 : config.ThreadAwakeTimeout);
    const bool polling = config.ReactorModel == 1 || config.ReactorModel == 2;
    uint32_t nextTick = SNetNowMs() + static_cast<uint32_t>(tick);
    // A packet was still on its way into a host's bus at the last look.
    bool sendsPending = false;
    while (!quit.load(std::memory_order_acquire))
    {
        epoll_event ready[kSNetHostTableSize + 1];
        const bool hasWebSocketHost = webSocketPresent.load(std::memory_order_acquire);
        // The WebSocket host's service call does the waiting while it exists.
        const int left = hasWebSocketHost || sendsPending ? 0 : static_cast<int32_t>(nextTick - SNetNowMs());
        const int count = polling ? (usleep(static_cast<useconds_t>(std::max(left, 0)) * 1000), 0)
                                  : epoll_wait(epoll, ready, kSNetHostTableSize + 1, std::max(left, 0));
        std::vector<int> toNotify;
        std::vector<std::pair<int, int>> toCallBack;
        for (int i = 0; i < count; ++i)
            if (ready[i].data.u32 == kSNetHostTableSize)
            {
                uint64_t value;
                (void)!read(wake, &value, sizeof(value));
            }
        const uint32_t now = SNetNowMs();
        for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
            if (slots[hostId].state.load(std::memory_order_acquire) == kHostRemoving &&
                slots[hostId].holds[0].load(std::memory_order_acquire) != 0)
            {
                // A host being removed: its socket closes, and the reactor lets go.
                std::lock_guard<std::mutex> guard(lock);
                Host& host = *hosts[hostId];
                epoll_ctl(epoll, EPOLL_CTL_DEL, host.descriptor, nullptr);
                close(host.descriptor);
                host.descriptor = -1;
                DropWaiting(host);
                LetGo(hostId, 0, true);
            }
        // Every socket is drained until it would block, without the lock: a
        // host in use stays until the reactor has let go of it, and its
        // socket and connection table do not change meanwhile.
        for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
            for (Host* host = InUse(hostId) ? hosts[hostId] : nullptr; host != nullptr;)
            {
                PacketBuffer* packet = receivedPool->Take();
                socklen_t fromLength = sizeof(packet->from);
                const ssize_t got = recvfrom(host->descriptor, packet->data.data(), packet->data.size(), 0,
                                             reinterpret_cast<sockaddr*>(&packet->from), &fromLength);
                if (got < 0)
                {
                    PacketPool::Release(packet);
                    break;
                }
                packet->size = static_cast<size_t>(got);
                packet->fromLength = fromLength;
                ReceivePacket(packet, hostId, now, woken);
            }
        // The service lock only for the tick and for what work done under it announced.
        const bool tickDue = static_cast<int32_t>(now - nextTick) >= 0;
        if (tickDue || lockedCallBacks.exchange(false, std::memory_order_acq_rel))
        {
            std::lock_guard<std::mutex> guard(serviceLock);
            // A worker takes its datagrams as soon as they are read (held
            // until the tick, a burst would outgrow the received-packet pool
            // and be discarded), and runs its connections' timers after each
            // tick; the caller's requests wake a worker themselves.
            if (tickDue)
            {
                ReactorTick(now);
                nextTick = now + static_cast<uint32_t>(tick);
                woken.assign(workers.size(), true);
            }
            toNotify.swap(notify);
            toCallBack.swap(sendable);
        }
        // What the workers, the callers and the tick queued goes out (in
        // model 0 the first packet of an empty bus wakes the reactor; the
        // polling models send at their tick).
        sendsPending = false;
        for (int hostId = 0; hostId < kSNetHostTableSize; ++hostId)
            if (InUse(hostId) && SendWaiting(*hosts[hostId]))
                sendsPending = !polling;
        {
            // Removal takes the step lock after taking the host away, so it
            // waits for a step in progress and none starts after it.
            std::lock_guard<std::mutex> stepping(webSocketStep);
            std::shared_ptr<SNetWebSocketHost> webSocketHost;
            if (hasWebSocketHost)
            {
                std::lock_guard<std::mutex> guard(lock);
                webSocketHost = webSocket;
            }
            if (webSocketHost)
            {
                webSocketHost->Step();
                if (webSocketHost->HasEvents())
                    toNotify.push_back(kSNetWebSocketHostId);
            }
        }
        for (size_t i = 0; i < workers.size(); ++i)
            if (woken[i])
                workers[i]->wake.release();
        woken.assign(workers.size(), false);
        CallBack(toNotify, toCallBack);
    }
}
