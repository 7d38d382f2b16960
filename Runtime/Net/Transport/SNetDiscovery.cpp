// LAN discovery (announcements to the machine's broadcast addresses) and
// multicast (one message prepared once, queued to many connections).
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Transport/SNetManagerState.h"

using namespace SNet;

namespace
{
// An announcement is laid out as two zero bytes, the kind at 2, the port at 3 and 4, and the 44
// credential bytes at 5 to 48. The payload so begins at 2 + 1 + 2 + 44 = 49.
constexpr size_t kAnnouncementHeader = 49;
constexpr size_t kMaxBroadcastAddresses = 16;
constexpr size_t kMaxMulticastPieces = 32;

// The sender's datagram and the receiving host both fill their credentials here, so
// HandleAnnouncement can compare the whole block with one memcmp. That is why the gap between the
// key and the version must be zeroed: leftover bytes there would make equal credentials differ.
void WriteCredentials(uint8_t (&out)[44], int key, int version, int subversion)
{
    memset(out, 0, sizeof(out));
    WriteBE32(out, static_cast<uint32_t>(key));
    WriteBE32(out + 36, static_cast<uint32_t>(version));
    WriteBE32(out + 40, static_cast<uint32_t>(subversion));
}

// Returns false so that a caller can log, set the error and leave in one statement. Callers that
// return something else ignore the result.
bool Refuse(uint8_t* error, SNetError code, const char* text)
{
    LogError(text);
    *error = code;
    return false;
}
} // namespace

// The port of each entry stays 0, since Announce fills it in for each send. With no address found
// the list is empty, and StartBroadcastDiscovery then refuses to start.
std::vector<sockaddr_in> GatherSNetBroadcastAddresses()
{
    uint32_t addresses[kMaxBroadcastAddresses];
    const int count = GetBroadcastAddresses(addresses, static_cast<int>(kMaxBroadcastAddresses));
    std::vector<sockaddr_in> found;
    for (int i = 0; i < count; ++i)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = addresses[i];
        found.push_back(address);
    }
    return found;
}

// Entries after the sixteenth are left out. A running announcement uses the new list from its next
// round on, because Announce reads the list afresh each time.
void SNetManager::SetBroadcastAddresses(const std::vector<sockaddr_in>& addresses)
{
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    m_State->broadcastAddresses.assign(addresses.begin(),
                                       addresses.begin() + std::min(addresses.size(), kMaxBroadcastAddresses));
}

// The caller gets its own copy, made under the lock, and can walk through it while another thread
// replaces the list.
std::vector<sockaddr_in> SNetManager::GetBroadcastAddresses() const
{
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    return m_State->broadcastAddresses;
}

// Builds the whole datagram once and marks the sender as running, but sends nothing itself:
// Announce does that once the interval has passed. The datagram carries the host's own port,
// because it leaves from a separate socket whose port is no use for connecting.
bool SNetManager::StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion,
                                          const void* data, int size, int intervalMs, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    // Ports 1 to 65534 pass, and so does 0 for the key, the version and the subversion.
    if (broadcastPort <= 0 || broadcastPort >= 0xFFFF || key < 0 || version < 0 || subversion < 0)
        return Refuse(error, ErrWrongOperation,
                      "check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, "
                      "subversion < 0xFFFFFFFF");
    // The host is held before the lock is taken. Locals go in reverse order, so the lock is
    // released first and the host is let go after it.
    const HeldHost held(state, hostId, error);
    std::lock_guard<std::mutex> guard(state.serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return false;
    if (state.broadcastAddresses.empty())
        return Refuse(error, ErrWrongOperation, "By some reason host doesn't have broadcast addreses");
    // A null pointer or a size of 0 or less gives an announcement of the header alone.
    const int length = data != nullptr && size > 0 ? size : 0;
    // With a MaxPacketSize of 1400 the payload may have 1400 - 49 = 1351 bytes. The casts keep the
    // subtraction signed: a maximum below 49 gives a negative limit, which refuses even an empty
    // payload, where unsigned arithmetic would wrap to a huge one.
    if (length > static_cast<int>(state.config.MaxPacketSize) - static_cast<int>(kAnnouncementHeader))
        return Refuse(error, ErrMessageTooLong, "Broadcast message is too long to be sent");
    DiscoverySender& sender = state.discovery;
    // The socket is opened on the first start and kept when discovery stops, so later starts come
    // to the state check instead. That check also refuses a sender still in kStopping, which
    // Announce has yet to turn idle.
    if (sender.descriptor < 0)
    {
        sender.descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
        if (sender.descriptor < 0)
            return Refuse(error, ErrNoResources, "Cannot open broadcasting socket");
        const int on = 1;
        if (setsockopt(sender.descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
        {
            close(sender.descriptor);
            // Back to -1, so that the next start opens a new socket and the other calls see none.
            sender.descriptor = -1;
            return Refuse(error, ErrNoResources, "Cannot set broadcast option for socket");
        }
    }
    else if (sender.state != DiscoverySender::kIdle)
        return Refuse(error, ErrWrongOperation,
                      "Broadcast discovery has been already running. Stop discovery first before repeat this call");
    uint8_t credentials[44];
    WriteCredentials(credentials, key, version, subversion);
    // Filling with zeros also clears what an earlier start left in the buffer; the first two bytes
    // keep that zero.
    sender.datagram.assign(kAnnouncementHeader + static_cast<size_t>(length), 0);
    sender.datagram[2] = kSNetBroadcastDiscovery;
    // The port is asked of the socket, so a host opened on port 0 announces the port the system
    // chose for it.
    sockaddr_storage bound = {};
    socklen_t boundLength = sizeof(bound);
    getsockname(host->descriptor, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const uint16_t ownPort = bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                         : reinterpret_cast<sockaddr_in*>(&bound)->sin_port;
    WriteBE16(sender.datagram.data() + 3, ntohs(ownPort));
    memcpy(sender.datagram.data() + 5, credentials, sizeof(credentials));
    if (length > 0)
        memcpy(sender.datagram.data() + kAnnouncementHeader, data, static_cast<size_t>(length));
    sender.port = static_cast<uint16_t>(broadcastPort);
    // A negative interval counts as 0, which makes Announce send each time it is called.
    sender.interval = static_cast<uint32_t>(std::max(intervalMs, 0));
    // Counting from now puts the first announcement one interval after the start, not at the
    // start.
    sender.last = SNetNowMs();
    sender.state = DiscoverySender::kRunning;
    return true;
}

// Only asks for the stop. The sender becomes idle at the next Announce, and until then
// IsBroadcastDiscoveryRunning stays true and a new start is refused. A second call before that
// changes nothing, and the socket stays open for the next start.
void SNetManager::StopBroadcastDiscovery()
{
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    DiscoverySender& sender = m_State->discovery;
    if (sender.descriptor < 0)
    {
        LogError("Broadcasting socket doesn't exist");
        return;
    }
    if (sender.state == DiscoverySender::kRunning)
        sender.state = DiscoverySender::kStopping;
}

// A sender that is stopping still counts as running, so a caller who wants to start again can wait
// until this turns false.
bool SNetManager::IsBroadcastDiscoveryRunning() const
{
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    return m_State->discovery.descriptor >= 0 && m_State->discovery.state != DiscoverySender::kIdle;
}

// Sets what an incoming announcement must carry to be reported by this host; HandleAnnouncement
// drops those that differ in any byte. It has no effect on what StartBroadcastDiscovery sends,
// which takes its own credentials.
void SNetManager::SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t* error)
{
    *error = ErrNone;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    if (Host* host = held.Get())
        WriteCredentials(host->credentials, key, version, subversion);
}

// Gives the sender of the announcement that TakeEvent returned last for this host. TakeEvent
// clears hasAnnouncement each time it begins, so ask after an EventBroadcast and before the next
// event is taken from the host. The port is the announced one, put there by HandleAnnouncement.
String SNetManager::GetBroadcastConnectionInfo(int hostId, int* port, uint8_t* error)
{
    *error = ErrNone;
    *port = 0;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return String();
    // TakeEvent replaces the announcement under this lock and without serviceLock, so serviceLock
    // alone would not keep the address and its length together.
    std::lock_guard<std::mutex> reading(host->announcementLock);
    if (!host->hasAnnouncement)
    {
        Refuse(error, ErrWrongOperation, "No diecovery message received");
        return String();
    }
    const sockaddr_storage& from = host->announcement.from;
    *port = ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port
                                             : reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
    char text[NI_MAXHOST];
    // The port has been read from the address already, so the one this conversion gives is not
    // needed.
    int ignored = 0;
    if (SocketAddressToHostPort(reinterpret_cast<const sockaddr*>(&from), host->announcement.fromLength, text,
                                sizeof(text), &ignored) < 0)
        return String();
    return String(text);
}

// Copies the payload of the announcement TakeEvent returned last. The size is reported before the
// buffer is checked: a 20-byte payload offered 16 bytes gives a receivedSize of 20 with
// ErrMessageTooLong and copies nothing. The announcement stays, so the caller can ask again with a
// larger buffer.
void SNetManager::GetBroadcastConnectionMessage(int hostId, void* buffer, int size, int* receivedSize, uint8_t* error)
{
    *error = ErrNone;
    *receivedSize = 0;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return;
    std::lock_guard<std::mutex> reading(host->announcementLock);
    if (!host->hasAnnouncement)
    {
        Refuse(error, ErrWrongOperation, "No diecovery message received");
        return;
    }
    const std::vector<uint8_t>& data = host->announcement.data;
    *receivedSize = static_cast<int>(data.size());
    if (size < *receivedSize)
    {
        *error = ErrMessageTooLong;
        return;
    }
    if (!data.empty())
        memcpy(buffer, data.data(), data.size());
}

// One step of the sender: it completes a requested stop, or sends a round when the interval is
// over. The unsigned difference stays right when the clock wraps: from 4294967290 to 10 is 16 ms.
void SNetManagerState::Announce(uint32_t now)
{
    if (discovery.state == DiscoverySender::kStopping)
        discovery.state = DiscoverySender::kIdle;
    if (discovery.state != DiscoverySender::kRunning || now - discovery.last < discovery.interval)
        return;
    // The loop works on a copy of each address, so the port set for sending does not get into the
    // list. A failed send is not reported; the next round repeats the announcement.
    for (sockaddr_in to : broadcastAddresses)
    {
        to.sin_port = htons(discovery.port);
        sendto(discovery.descriptor, discovery.datagram.data(), discovery.datagram.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // Counting from now, not from the time the round was due, keeps a late call from being
    // followed by a burst of rounds to catch up.
    discovery.last = now;
}

void SNetManagerState::HandleAnnouncement(int hostId, Host& host, const uint8_t* data, size_t size,
                                          const sockaddr_storage& from, unsigned fromLength)
{
    // From here on the reads of the port and the credentials are within the datagram. Exactly 49
    // bytes is a valid announcement with an empty payload.
    if (size < kAnnouncementHeader)
        return;
    if (memcmp(data + 5, host.credentials, sizeof(host.credentials)) != 0)
    {
        strangerLines.Print("incoming broadcast packet has wrong credentials\n");
        return;
    }
    // The zeros for connection, channel and session name no slot. TakeEvent handles a broadcast
    // before it looks at any connection.
    Event event{EventBroadcast, 0, 0, 0, 0, std::vector<uint8_t>(data + kAnnouncementHeader, data + size)};
    event.from = from;
    event.fromLength = fromLength;
    // Only the port is replaced. The address stays the one the datagram came from, so the two
    // together name the announcing host's own socket.
    const uint16_t port = htons(ReadBE16(data + 3));
    if (from.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&event.from)->sin6_port = port;
    else
        reinterpret_cast<sockaddr_in*>(&event.from)->sin_port = port;
    PushEvent(hostId, host, std::move(event));
}

// Copies the message once into buffers that SendMulticast then queues to one connection after
// another, until FinishSendMulticast drops them. While the set is prepared, QueueOn refuses
// ordinary sends on this host and TakeEvent refuses to take events, so the three calls belong
// close together.
bool SNetManager::StartSendMulticast(int hostId, int channelId, const void* buffer, int size, uint8_t* error)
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
        return Refuse(error, ErrBadMessage, "Cannot send message of 0 bytes length");
    const HeldHost held(state, hostId, error);
    std::lock_guard<std::mutex> guard(state.serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return false;
    if (!host->multicast.empty())
        return Refuse(error, ErrWrongOperation, "Previous multicast sending has not finished yet");
    // The default config decides the channel's kind and the size limits for all receivers, which
    // is why SendMulticast refuses connections that have a special config.
    const SNetConnectionConfig& config = host->topology.DefaultConfig;
    if (channelId < 0 || channelId >= static_cast<int>(config.Channels.size()))
        return Refuse(error, ErrChannel, "Channel not exist");
    if (buffer == nullptr)
        return Refuse(error, ErrWrongOperation, "Data buffer is not initialized");
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    const uint8_t kind = config.GetChannel(static_cast<uint8_t>(channelId));
    if (!(GetSNetQos(kind).flags & kSNetQosFragmented))
    {
        // A PacketSize of 1440 so admits messages of up to 1410 bytes.
        const int limit = config.PacketSize - 30;
        if (size > limit)
        {
            LogError(
                FormatString("Multicast message is too long, maximum message length should be less then {%d}", limit));
            *error = ErrMessageTooLong;
            return false;
        }
        MessageRef copy;
        if (!state.TakeMessage(bytes, static_cast<size_t>(size), &copy))
        {
            LogWarning(FormatString("No memory to allocate message with len {%d} ", size));
            *error = ErrNoResources;
            return false;
        }
        host->multicast.push_back(std::move(copy));
    }
    else
    {
        // A fragment size of 0 counts as 1, as it is divided by next. The division rounds up: 1200
        // bytes in pieces of 500 give 1699 / 500 = 3 pieces, of 500, 500 and 200 bytes.
        const int piece = config.FragmentSize != 0 ? config.FragmentSize : 1;
        const int pieces = (size + piece - 1) / piece;
        // The prepared set holds 32 pieces at most.
        if (pieces > static_cast<int>(kMaxMulticastPieces))
        {
            LogError(FormatString("Multicast message is too long, maximum message length should be less then {%d}",
                                  piece * static_cast<int>(kMaxMulticastPieces)));
            *error = ErrMessageTooLong;
            return false;
        }
        for (int index = 0; index < pieces; ++index)
        {
            const int begin = index * piece;
            const int end = std::min(size, begin + piece);
            MessageRef copy;
            if (!state.TakeMessage(bytes + begin, static_cast<size_t>(end - begin), &copy))
            {
                host->multicast.clear(); // the pieces taken go back
                LogError("no free memory for long message");
                *error = ErrNoResources;
                return false;
            }
            host->multicast.push_back(std::move(copy));
        }
    }
    host->multicastChannel = static_cast<uint8_t>(channelId);
    // Set last, after the pieces and the channel are in place. QueueOn and TakeEvent read this
    // flag without serviceLock.
    host->multicastPrepared.store(true);
    return true;
}

// Queues the prepared message to one connection and leaves the set as it is, so the call can be
// repeated for other connections.
bool SNetManager::SendMulticast(int hostId, int connectionId, uint8_t* error)
{
    SNetManagerState& state = *m_State;
    *error = ErrNone;
    const HeldHost held(state, hostId, error);
    std::lock_guard<std::mutex> guard(state.serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return false;
    if (host->multicast.empty())
        return Refuse(error, ErrWrongOperation, "No multicast/brodacst messages were initialized");
    const int specials = static_cast<int>(host->topology.SpecialConnectionConfigs.size());
    auto refuseConnection = [&](const char* text)
    {
        LogWarning(text);
        *error = ErrConnection;
        return false;
    };
    // With two special configs and a table of 11 entries, ids 1 and 2 are refused here, 0 and 11
    // below, and 3 to 10 go on.
    if (connectionId >= 1 && connectionId <= specials)
        return refuseConnection("Only default connection can be used for multicast or broadcast sending");
    if (connectionId < 1 || connectionId >= static_cast<int>(host->connections.size()))
        return refuseConnection("Connection Id is too large");
    Connection& c = host->connections[static_cast<size_t>(connectionId)];
    // Counted among the connection's senders: its worker resets the channels
    // only once no sender is left.
    struct Sending
    {
        std::atomic<int>& senders;
        ~Sending() { senders.fetch_sub(1); }
    };
    // The count goes up before the state is read. The other way round, the worker could find no
    // sender and reset the channels between the two steps.
    c.senders.fetch_add(1);
    const Sending sending{c.senders};
    if (c.state != kSlotConnected)
        return refuseConnection("Attempt to send to not connected connection");
    ChannelState& channel = c.channels[host->multicastChannel];
    // May be 0 or less when the queue is at its limit. A fragmented message needs room for all its
    // pieces: with 8 places left, 8 pieces go and 9 are refused.
    const int room = static_cast<int>(c.config->MaxSentMessageQueueSize) - c.queued->load(std::memory_order_relaxed);
    const int pieces = static_cast<int>(host->multicast.size());
    const bool fragmented = channel.flags & kSNetQosFragmented;
    if (fragmented ? pieces > room || pieces > 128 : room <= 0)
    {
        PrintfConsole(fragmented ? "no free events for long message in the queue for multicast call"
                                 : "no free events for message in the queue for multicast call");
        *error = ErrNoResources;
        return false;
    }
    const bool stateUpdate = channel.flags & kSNetQosStateUpdate;
    // Takes an event for each piece, or none at all. A state update may go on without one if an
    // older state still waits in the channel, since it replaces that one and adds no record;
    // OfferState is told which case it is.
    const bool reserved = c.sentEvents->Take(fragmented ? pieces : 1);
    if (!reserved && (fragmented || !stateUpdate || channel.outgoing.load() == nullptr))
    {
        PrintfConsole(fragmented ? "no free events for long message in the pool in multicast call"
                                 : "no free events for message in the pool for multicast call");
        *error = ErrNoResources;
        return false;
    }
    // The pieces go to the worker by reference (a state update replaces its
    // channel's queued one there).
    if (stateUpdate)
        state.OfferState(hostId, c, host->multicastChannel, host->multicast.front(), reserved);
    else if (!fragmented)
        state.PostMessage(hostId, c, host->multicastChannel, host->multicast.front());
    if (!fragmented)
        return true;
    // The pieces share one set number, and each carries its index and the count: three pieces go
    // as 0, 1 and 2 of 3.
    const uint8_t set = NextFragmentSet(channel);
    for (int index = 0; index < pieces; ++index)
        state.PostMessage(hostId, c, host->multicastChannel, host->multicast[static_cast<size_t>(index)], set,
                          static_cast<uint8_t>(index), static_cast<uint8_t>(pieces));
    return true;
}

// Drops the host's references to the pieces and clears the flag, after which ordinary sends and
// receiving work again. It must follow each successful StartSendMulticast, even if nothing was
// sent.
bool SNetManager::FinishSendMulticast(int hostId, uint8_t* error)
{
    *error = ErrNone;
    const HeldHost held(*m_State, hostId, error);
    std::lock_guard<std::mutex> guard(m_State->serviceLock);
    Host* host = held.Get();
    if (host == nullptr)
        return false;
    if (host->multicast.empty())
        return Refuse(error, ErrWrongOperation, "No Multicast operation was invoked");
    host->multicast.clear();
    host->multicastPrepared.store(false);
    return true;
}
