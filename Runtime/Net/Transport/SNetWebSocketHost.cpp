/*
 * Runs WebSocket connections, accepted and self-made, on two libwebsockets contexts and presents
 * them as numbered connections with a queue of events. Callers put messages and disconnects into
 * m_Sent; Step hands them to the connection records, drives both contexts, and the library's
 * callback writes data out and pushes events into m_Received, which Receive drains. A record is
 * normally returned to the free list only when Receive has reported its disconnection, so an id is
 * not reused before the caller knows. m_ServiceLock keeps Connect and Step from entering the
 * library together, and m_Lock guards records and queues. Where both are needed m_ServiceLock is
 * taken first, and m_Lock is released before library calls that can run the callback, since the
 * callback takes it.
 */
#include "Runtime/Net/Transport/SNetWebSocketHost.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Net/Transport/SNetManager.h"

namespace
{
// Used both in the server's protocol table and in the client's request, so that the two ends agree
// on it.
constexpr const char* kProtocolName = "dadodeduz";
// The ping payload: "ping" with its terminating zero.
constexpr uint8_t kPing[] = {'p', 'i', 'n', 'g', 0};

// An accepted client goes from kFree straight to kConnectedUnreported, one of our own passes
// through kConnecting. Receive turns kConnectedUnreported into kConnected, and kClosedUnreported
// back into kFree. The two unreported states mean that an event for the caller is still queued.
enum RecordState : int
{
    kFree = 1,
    kConnecting = 4,
    kConnectedUnreported = 8,
    kConnected = 12,
    kClosing = 2,
    kClosedUnreported = 3,
};

void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}

// A closing connection does not count as open: it takes no new messages and what it receives is
// ignored.
bool IsOpen(int state)
{
    return state == kConnectedUnreported || state == kConnected;
}
} // namespace

struct SNetWebSocketHost::Record
{
    Record* self = this; // the per-connection user data points here
    int id = 0;
    int state = kFree;
    lws* wsi = nullptr;
    // Times are 32-bit milliseconds that wrap around, so they are compared by their difference and
    // not by size.
    uint32_t lastActivity = 0;
    bool pingArmed = false;
    uint32_t pingAt = 0;
    // Set by Step when a ping is due and cleared by Writable when it sends one.
    bool pingWanted = false;
    // While connecting: the library's handle of the attempt (until the
    // library lets go of it) and when the attempt began.
    lws* attempt = nullptr;
    uint32_t connectStartedAt = 0;
    // Each entry is laid out for lws_write: LWS_PRE spare bytes, the channel byte, then the
    // payload.
    std::deque<std::vector<uint8_t>> sendQueue;
    // Messages queued by callers and not yet written (in sendQueue or on their way).
    int queued = 0;
    // A message arriving in fragments, joined before its event is queued.
    uint8_t* partial = nullptr;
    size_t partialSize = 0;
    // Set when a message grows too long; its remaining fragments are ignored until the next first
    // fragment.
    bool dropping = false;
    // A text message from the server of our own connection, under way.
    bool inText = false;
    UTF8Checker text;
};

// The protocol table and the 1 ms timers that keep a service call from
// blocking once a connection exists.
struct SNetWebSocketHost::Library
{
    lws_protocols protocols[2] = {};
    lws_sorted_usec_list_t serverTimer = {};
    lws_sorted_usec_list_t clientTimer = {};
    lws_context* serverContext = nullptr;
    lws_context* clientContext = nullptr;

    static void OnServerTimer(lws_sorted_usec_list_t* timer)
    {
        // The timer is embedded in the Library object, so its address leads back to the object
        // without a separate user pointer.
        Library* library = lws_container_of(timer, Library, serverTimer);
        // A scheduled timer fires once, so each call arms the next one, 1000 microseconds ahead.
        lws_sul_schedule(library->serverContext, 0, timer, &OnServerTimer, 1000);
    }
    static void OnClientTimer(lws_sorted_usec_list_t* timer)
    {
        Library* library = lws_container_of(timer, Library, clientTimer);
        lws_sul_schedule(library->clientContext, 0, timer, &OnClientTimer, 1000);
    }

    // A text message, in the pieces the library hands over, is UTF-8 as a
    // whole; binary ones pass.
    static bool IsWholeText(Record& record, lws* wsi, const uint8_t* data, size_t size)
    {
        // A character may be split between two pieces, so the checker lives in the record and is
        // reset only when a new message begins.
        if (lws_is_first_fragment(wsi))
        {
            record.inText = !lws_frame_is_binary(wsi);
            record.text = UTF8Checker();
        }
        if (!record.inText)
            return true;
        for (size_t i = 0; i < size; ++i)
            if (!record.text.Feed(data[i]))
                return false;
        // The final flag belongs to the frame, and a long frame arrives in several pieces. Only
        // when no payload remains is this the end of the message.
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0)
            return true;
        record.inText = false;
        // A message that stops inside a character is refused here: each of its bytes was
        // acceptable, but the last character is unfinished.
        return record.text.AtBoundary();
    }

    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length)
    {
        lws_context* context = lws_get_context(wsi);
        auto* host = context != nullptr ? static_cast<SNetWebSocketHost*>(lws_context_user(context)) : nullptr;
        // In both kinds of connection the user data is a place that holds a Record pointer: the
        // per-session slot for an accepted client, the record's own self field for one made by
        // Connect. That is why it is read through one more level.
        Record* record = user != nullptr ? *static_cast<Record**>(user) : nullptr;
        if (host == nullptr)
            return 0;
        switch (reason)
        {
        case LWS_CALLBACK_FILTER_NETWORK_CONNECTION:
        {
            // A client just accepted, nothing read from it yet (`in` holds
            // its descriptor): its whole stream, handshake included, goes
            // through a guard. Inside Step's service call: the guards are
            // the reactor's. Without one the connection is refused.
            auto streamGuard = std::make_unique<SNetClientStreamGuard>();
            if (!streamGuard->Attach(static_cast<int>(reinterpret_cast<intptr_t>(in))))
                return -1;
            host->m_Guards.push_back(std::move(streamGuard));
            return 0;
        }
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        {
            // The handshake is in, the upgrade not yet answered: without a
            // free connection or event the client is told so over HTTP.
            std::lock_guard<std::mutex> guard(host->m_Lock);
            if (!host->m_FreeIds.empty() && host->m_Received.size() < host->m_Topology.ReceivedPoolSize)
                return 0;
            host->m_Lines.Print("Web socket connection refused: no free connection\n");
            lws_return_http_status(wsi, HTTP_STATUS_SERVICE_UNAVAILABLE, nullptr);
            return -1;
        }
        // The earlier filter reserved nothing and let go of the lock, so a record or event slot
        // may have been taken since, for instance by AdoptConnection. Both are checked again under
        // the lock that takes the record.
        case LWS_CALLBACK_ESTABLISHED:
        {
            std::lock_guard<std::mutex> guard(host->m_Lock);
            if (host->m_FreeIds.empty() || host->m_Received.size() >= host->m_Topology.ReceivedPoolSize)
            {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_UNEXPECTED_CONDITION, nullptr, 0);
                return -1;
            }
            Record& taken = *host->m_Records[static_cast<size_t>(host->m_FreeIds.front())];
            host->m_FreeIds.pop_front();
            *static_cast<Record**>(user) = &taken;
            host->Accept(taken, wsi);
            return 0;
        }
        // The record was taken from the free list by Connect, so there is nothing to allocate
        // here.
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            if (record != nullptr)
            {
                std::lock_guard<std::mutex> guard(host->m_Lock);
                host->Accept(*record, wsi);
            }
            return 0;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            // Reported as a time-out, so that the caller learns of it.
            if (record != nullptr)
            {
                std::lock_guard<std::mutex> guard(host->m_Lock);
                record->wsi = nullptr;
                record->attempt = nullptr;
                // In another state the outcome has already been reported, and a second event would
                // be one too many.
                if (record->state == kConnecting)
                    host->QueueStateEvent(*record, ErrTimeout);
            }
            return 0;
        case LWS_CALLBACK_WSI_DESTROY:
        {
            // The handle goes: no record may keep it (its user data may be
            // gone already, so the records are looked through).
            std::lock_guard<std::mutex> guard(host->m_Lock);
            // The handle is only compared, not used. Accept clears the attempt, so a match means
            // that the connection was never established.
            for (const std::unique_ptr<Record>& entry : host->m_Records)
                if (entry->attempt == wsi)
                {
                    entry->attempt = nullptr;
                    if (entry->state == kConnecting)
                        host->QueueStateEvent(*entry, ErrTimeout);
                }
            return 0;
        }
        // When Writable asked for the close, it queued the event beforehand, and Closed then finds
        // the record already reported.
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (record != nullptr)
            {
                std::lock_guard<std::mutex> guard(host->m_Lock);
                record->wsi = nullptr;
                host->Closed(*record);
            }
            return 0;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            // What an accepted client sends its guard checks; what the
            // server of our own connection sends is checked here.
            if (record != nullptr && !IsWholeText(*record, wsi, static_cast<const uint8_t*>(in), length))
            {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD, nullptr, 0);
                return -1;
            }
            [[fallthrough]];
        // Reached by both kinds of connection. The last argument is true only for the last piece
        // of the last frame.
        case LWS_CALLBACK_RECEIVE:
            if (record != nullptr)
                host->OnFragment(record->id, static_cast<const uint8_t*>(in), length, lws_is_first_fragment(wsi),
                                 lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0);
            return 0;
        // A pong proves that the peer is alive: it renews the activity time and puts off the next
        // ping by a full interval.
        case LWS_CALLBACK_CLIENT_RECEIVE_PONG:
            if (record != nullptr)
            {
                std::lock_guard<std::mutex> guard(host->m_Lock);
                record->lastActivity = SNetNowMs();
                record->pingAt = record->lastActivity + host->m_Topology.DefaultConfig.PingTimeout;
            }
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            // A result of -1 makes the library close the connection.
            return record != nullptr ? host->Writable(*record) : 0;
        default:
            return 0;
        }
    }
};

// The longest message is 128 packets: a maxPacketSize of 1000 allows 128000 bytes. The piece
// allocator is dimensioned from the same figure.
SNetWebSocketHost::SNetWebSocketHost(const SNetHostTopology& topology, uint16_t maxPacketSize)
    : m_Topology(topology), m_MaxMessage(static_cast<size_t>(maxPacketSize) * 128u),
      m_PieceAllocator(m_MaxMessage + 185, 32, "web socket allocator"), m_Library(std::make_unique<Library>()),
      m_Lines(&SNetNowMs)
{
    // Ids index the table directly, and 0 stands for "no connection" in return values. Hence one
    // record more than connections, with record 0 kept out of the free list.
    const int count = topology.DefaultConnectionCount;
    m_Records.resize(static_cast<size_t>(count) + 1);
    for (int id = 0; id <= count; ++id)
    {
        m_Records[static_cast<size_t>(id)] = std::make_unique<Record>();
        m_Records[static_cast<size_t>(id)]->id = id;
        if (id > 0)
            m_FreeIds.push_back(id);
    }
}

// Returns null when either context cannot be created. The timers are started last because they
// schedule themselves on contexts that must exist by then.
std::unique_ptr<SNetWebSocketHost> SNetWebSocketHost::Create(const SNetHostTopology& topology, const char* ip, int port,
                                                             uint16_t maxPacketSize)
{
    std::unique_ptr<SNetWebSocketHost> host(new SNetWebSocketHost(topology, maxPacketSize));
    Library& library = *host->m_Library;
    library.protocols[0].name = kProtocolName;
    library.protocols[0].callback = &Library::Callback;
    // Room for one pointer per accepted client; the callback stores the record there once the
    // connection is established.
    library.protocols[0].per_session_data_size = sizeof(Record*);
    library.protocols[0].rx_buffer_size = topology.DefaultConfig.WebSocketReceiveBufferMaxSize;
    lws_set_log_level(LLL_ERR, nullptr);

    lws_context_creation_info info;
    memset(&info, 0, sizeof(info));
    info.port = port;
    info.iface = ip != nullptr && *ip != 0 ? ip : nullptr;
    info.protocols = library.protocols;
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    // -1 leaves the group and user of the process as they are.
    info.gid = -1;
    info.uid = -1;
    // The callback finds its host through this pointer, so the host must stay at this address as
    // long as the contexts live.
    info.user = host.get();
    host->m_Server = library.serverContext = lws_create_context(&info);
    if (host->m_Server == nullptr)
    {
        LogError("libwebsocket init failed");
        return nullptr;
    }
    // The same settings serve the second context, which only makes connections and does not
    // listen.
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.iface = nullptr;
    host->m_Client = library.clientContext = lws_create_context(&info);
    if (host->m_Client == nullptr)
    {
        LogError("libwebsocket client init failed");
        return nullptr; // the destructor frees the server context
    }
    // The port is read back from the library because it differs from the one asked for when that
    // was 0 and the system chose. "default" is the name the library gives to the virtual host it
    // creates with the context.
    if (lws_vhost* vhost = lws_get_vhost_by_name(host->m_Server, "default"))
        host->m_Port = lws_get_vhost_listen_port(vhost);
    Library::OnServerTimer(&library.serverTimer);
    Library::OnClientTimer(&library.clientTimer);
    return host;
}

// The contexts go first: destroying them still runs the callback, which uses the records, the lock
// and the queues. Only afterwards are the buffers of unfinished messages given back to the
// allocator.
SNetWebSocketHost::~SNetWebSocketHost()
{
    if (m_Client != nullptr)
        lws_context_destroy(m_Client);
    if (m_Server != nullptr)
        lws_context_destroy(m_Server);
    for (std::unique_ptr<Record>& record : m_Records)
        ClearPieces(*record);
}

// The caller has checked that the fragment fits within m_MaxMessage. The buffer is allocated at
// that full size on the first fragment, so later ones are appended without growing or moving it.
void SNetWebSocketHost::AppendPiece(Record& record, const uint8_t* data, size_t size)
{
    if (record.partial == nullptr)
        record.partial = static_cast<uint8_t*>(m_PieceAllocator.Allocate(m_MaxMessage, 16));
    if (record.partial == nullptr)
        return; // no memory: the message is lost
    memcpy(record.partial + record.partialSize, data, size);
    record.partialSize += size;
}

// May be called when there is no buffer; it then only resets the size.
void SNetWebSocketHost::ClearPieces(Record& record)
{
    if (record.partial != nullptr)
        m_PieceAllocator.Deallocate(record.partial);
    record.partial = nullptr;
    record.partialSize = 0;
}

// The configured PingTimeout is used as the gap between pings, not as the time to wait for an
// answer.
uint32_t SNetWebSocketHost::PingInterval() const
{
    return m_Topology.DefaultConfig.PingTimeout;
}

// Null for 0, a negative id or one past the table. The record found may be in any state, so
// callers check that themselves.
SNetWebSocketHost::Record* SNetWebSocketHost::RecordOf(int connectionId)
{
    if (connectionId <= 0 || connectionId >= static_cast<int>(m_Records.size()))
        return nullptr;
    return m_Records[static_cast<size_t>(connectionId)].get();
}

// Starts a record afresh on a connection; m_Lock must be held. The event it queues carries no
// data, since Receive tells from the record's state what to report.
void SNetWebSocketHost::Accept(Record& record, lws* wsi)
{
    record.wsi = wsi;
    // From here on Step no longer times the attempt, and the destruction of its handle no longer
    // counts as a failure.
    record.attempt = nullptr;
    record.lastActivity = SNetNowMs();
    record.state = kConnectedUnreported;
    record.pingWanted = false;
    record.pingArmed = true;
    record.pingAt = record.lastActivity + PingInterval();
    ClearPieces(record);
    record.dropping = false;
    m_Received.push_back({record.id, 0, false, ErrNone, {}});
}

// Ends a connection from the host's side; m_Lock must be held. Pings stop at once. The record
// waits in kClosedUnreported until Receive takes the event, but when the event queue is full it is
// freed immediately and only the log tells of it.
void SNetWebSocketHost::QueueStateEvent(Record& record, uint8_t error)
{
    record.pingArmed = false;
    record.pingWanted = false;
    if (m_Received.size() >= m_Topology.ReceivedPoolSize)
    {
        LogError("No free events for disconnection events");
        FreeRecord(record);
        return;
    }
    record.state = kClosedUnreported;
    m_Received.push_back({record.id, 0, false, error, {}});
}

// May be called more than once for the same end of a connection: a record that is free or has its
// event queued is left alone.
void SNetWebSocketHost::Closed(Record& record)
{
    if (record.state == kFree || record.state == kClosedUnreported)
        return;
    QueueStateEvent(record, ErrNone);
}

// The id goes to the back of the list while new connections take from the front, so the id free
// the longest is reused first. Calling it for a record already free would list the id twice.
void SNetWebSocketHost::FreeRecord(Record& record)
{
    record.state = kFree;
    record.wsi = nullptr;
    record.sendQueue.clear();
    record.queued = 0;
    ClearPieces(record);
    m_FreeIds.push_back(record.id);
}

// Does one thing per call: a queued message first, else a wanted ping, else the close of a closing
// connection. The choice is made under m_Lock and the writing after it, so callers that queue
// messages do not wait for a write.
int SNetWebSocketHost::Writable(Record& record)
{
    std::vector<uint8_t> next;
    bool more = false, ping = false, closing = false;
    // The connection the call is for, taken under the lock: a caller taking
    // the record's disconnection frees the record meanwhile.
    lws* wsi = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        wsi = record.wsi;
        if (!record.sendQueue.empty())
        {
            next = std::move(record.sendQueue.front());
            record.sendQueue.pop_front();
            record.queued = std::max(record.queued - 1, 0);
            more = !record.sendQueue.empty();
        }
        else if (record.pingWanted)
        {
            record.pingWanted = false;
            ping = true;
            closing = record.state == kClosing;
        }
        else if (record.state == kClosing)
        {
            // The event is queued here and not left to the closed callback, so the caller hears of
            // the end without waiting for the library to finish closing.
            QueueStateEvent(record, ErrNone);
            lws_close_reason(record.wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            record.wsi = nullptr;
            return -1;
        }
    }
    if (wsi == nullptr)
        return 0;
    // A queued message has at least the spare bytes and its channel byte, so an empty vector means
    // that none was taken.
    if (!next.empty())
    {
        // The library writes its frame header into the LWS_PRE bytes before the pointer, so the
        // length leaves them out. A payload of 5 bytes is sent as 6, the channel byte included.
        lws_write(wsi, next.data() + LWS_PRE, next.size() - LWS_PRE, LWS_WRITE_BINARY);
        // One write per writable callback is the library's rule, so the next message needs another
        // request.
        if (more)
            lws_callback_on_writable(wsi);
    }
    else if (ping)
    {
        uint8_t buffer[LWS_PRE + sizeof(kPing)];
        memcpy(buffer + LWS_PRE, kPing, sizeof(kPing));
        lws_write(wsi, buffer + LWS_PRE, sizeof(kPing), LWS_WRITE_PING);
        // The ping went ahead of the close; another call is needed to reach the closing branch.
        if (closing)
            lws_callback_on_writable(wsi);
    }
    return 0;
}

// Returns the connection's id at once, while the outcome arrives later as an event; 0 with an
// error means that nothing was started.
int SNetWebSocketHost::Connect(const char* address, int port, int exceptionConnectionId, uint8_t* error)
{
    *error = ErrNone;
    if (exceptionConnectionId != 0)
    {
        LogError("Web socket doesn't support exception connections");
        *error = ErrConnection;
        return 0;
    }
    // Waits for a running Step to finish, as the library must not be entered from two threads.
    std::lock_guard<std::mutex> service(m_ServiceLock);
    Record* record = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_FreeIds.empty())
        {
            LogError("no reosurces for connection");
            *error = ErrNoResources;
            return 0;
        }
        record = m_Records[static_cast<size_t>(m_FreeIds.front())].get();
        m_FreeIds.pop_front();
        // The record is marked before the library is called, because the callback may run inside
        // that call and looks at this state. The lock ends with this block for the same reason.
        record->state = kConnecting;
    }
    lws_client_connect_info info;
    memset(&info, 0, sizeof(info));
    info.context = m_Client;
    info.address = address != nullptr ? address : "";
    info.port = port;
    info.path = "/";
    info.host = info.address;
    info.origin = info.address;
    info.protocol = kProtocolName;
    info.userdata = &record->self;
    // Taken before the call, so that time spent inside it counts towards the connect timeout.
    const uint32_t startedAt = SNetNowMs();
    lws* wsi = *info.address != 0 ? lws_client_connect_via_info(&info) : nullptr;
    std::lock_guard<std::mutex> guard(m_Lock);
    // If the callback has already reported the failure, the state is no longer kConnecting. The id
    // is then returned as usual and the caller learns of the failure from the event.
    if (wsi == nullptr && record->state == kConnecting)
    {
        LogError(FormatString("Cannot create connection to {%s}:{%d}", info.address, port));
        *error = ErrWrongOperation;
        FreeRecord(*record);
        return 0;
    }
    // Still on its way (the library may have failed or finished it inside
    // the call): timed by Step.
    if (wsi != nullptr && record->state == kConnecting)
    {
        record->attempt = wsi;
        record->connectStartedAt = startedAt;
    }
    return record->id;
}

// Only a connection whose connect event has been taken can be closed. The call just marks it; the
// id stays in use until Receive returns the disconnect event.
void SNetWebSocketHost::Disconnect(int connectionId, uint8_t* error)
{
    *error = ErrNone;
    std::lock_guard<std::mutex> guard(m_Lock);
    Record* record = RecordOf(connectionId);
    if (record == nullptr || record->state != kConnected)
    {
        *error = ErrWrongOperation;
        return;
    }
    // Checked before the state changes, so a refused call leaves the connection open and can be
    // repeated.
    if (m_Sent.size() >= m_Topology.SentMessagePoolSize)
    {
        *error = ErrNoResources;
        return;
    }
    record->state = kClosing;
    // A send without bytes stands for the disconnect: it makes Step ask for the writable callback,
    // in which the close is done.
    m_Sent.push_back({connectionId, {}});
}

// True means queued, not sent. The connection's state is not looked at here: Step discards a
// message whose connection is not open by then.
bool SNetWebSocketHost::QueueMessageForSending(int connectionId, int channelId, const void* buffer, int size,
                                               uint8_t* error)
{
    *error = ErrNone;
    if (buffer == nullptr || size < 0)
    {
        LogError("Data buffer is not initialized");
        *error = ErrWrongOperation;
        return false;
    }
    if (static_cast<size_t>(size) > m_MaxMessage)
    {
        LogError(FormatString("Message too long; The max message length shoule be <= {%d} bytes",
                              static_cast<int>(m_MaxMessage)));
        *error = ErrMessageTooLong;
        return false;
    }
    // Read without the lock, as the table is not resized after the constructor.
    Record* record = RecordOf(connectionId);
    if (record == nullptr)
    {
        *error = ErrConnection;
        return false;
    }
    if (channelId < 0 || static_cast<size_t>(channelId) >= m_Topology.DefaultConfig.Channels.size())
    {
        LogError(FormatString("Wrong channelId {%d} for connectionId {%d}", channelId, connectionId));
        *error = ErrChannel;
        return false;
    }
    // Three bytes on channel 2 become LWS_PRE + 4 bytes, with the 2 at index LWS_PRE. The copy is
    // made before the lock is taken, which keeps the lock short.
    std::vector<uint8_t> bytes(LWS_PRE + 1 + static_cast<size_t>(size));
    bytes[LWS_PRE] = static_cast<uint8_t>(channelId);
    if (size > 0)
        memcpy(bytes.data() + LWS_PRE + 1, buffer, static_cast<size_t>(size));
    std::lock_guard<std::mutex> guard(m_Lock);
    // What waits for one connection is bounded as a UDP connection's send queue is.
    if (m_Sent.size() >= m_Topology.SentMessagePoolSize ||
        record->queued >= static_cast<int>(m_Topology.DefaultConfig.MaxSentMessageQueueSize))
    {
        *error = ErrNoResources;
        return false;
    }
    // The count stays up while the message moves from m_Sent to the record's queue, and goes down
    // when it is written or discarded.
    ++record->queued;
    m_Sent.push_back({connectionId, std::move(bytes)});
    return true;
}

// m_Lock must be held. The flag describes the front event only, so it is reset for the next one.
void SNetWebSocketHost::PopFront()
{
    m_Received.pop_front();
    m_FrontReported = false;
}

uint64_t SNetWebSocketHost::GetOversizedDropCount()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_OversizedDropped;
}

bool SNetWebSocketHost::HasEvents()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return !m_Received.empty();
}

// Returns one event per call. With a 100-byte message and a 50-byte buffer, the first call gives
// EventData, ErrMessageTooLong and a size of 100. A call with 100 bytes then gets the message,
// while another with 50 drops it and goes on to the next event.
SNetEventType SNetWebSocketHost::Receive(int* connectionId, int* channelId, void* buffer, int bufferSize,
                                         int* receivedSize, uint8_t* error)
{
    *error = ErrNone;
    *receivedSize = 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    // A message too long for the buffer is reported once and kept for a
    // larger one; a second call that cannot take it drops it.
    while (!m_Received.empty() && m_Received.front().hasData &&
           bufferSize < static_cast<int>(m_Received.front().data.size()) && m_FrontReported)
    {
        LogMessage(FormatString("Message of {%d} bytes did not fit the receive buffer of {%d} bytes twice and has "
                                "been dropped",
                                static_cast<int>(m_Received.front().data.size()), bufferSize)
                       .CStr(),
                   0, __FILE__, __LINE__, kLogModeWarningEntry);
        ++m_OversizedDropped;
        PopFront();
    }
    if (m_Received.empty())
        return EventNothing;
    Event& event = m_Received.front();
    *connectionId = event.connection;
    *channelId = event.channel;
    if (event.hasData)
    {
        *receivedSize = static_cast<int>(event.data.size());
        if (bufferSize < *receivedSize)
        {
            *error = ErrMessageTooLong; // kept for the next call
            m_FrontReported = true;
            return EventData;
        }
        // A message of only a channel byte has no payload: it is delivered with size 0 and the
        // buffer is left untouched.
        if (!event.data.empty())
            memcpy(buffer, event.data.data(), event.data.size());
        PopFront();
        return EventData;
    }
    Record& record = *m_Records[static_cast<size_t>(event.connection)];
    // Copied now, because PopFront destroys the event that the reference points to.
    const uint8_t reported = event.error;
    PopFront();
    // What is reported depends on the record's state at this moment, not on the state when the
    // event was queued.
    if (record.state == kConnectedUnreported)
    {
        record.state = kConnected;
        return EventConnect;
    }
    if (record.state == kClosedUnreported)
    {
        // Taking the disconnection is what makes the id available again.
        FreeRecord(record);
        *error = reported;
        return EventDisconnect;
    }
    return EventNothing;
}

// Joins the pieces of a message and queues it as an event when the last one is in. The first byte
// is the channel, the rest the payload: 02 41 42 becomes two bytes on channel 2.
void SNetWebSocketHost::OnFragment(int connectionId, const uint8_t* data, size_t size, bool first, bool final)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Record* record = RecordOf(connectionId);
    if (record == nullptr || !IsOpen(record->state))
        return;
    // An empty message (no channel byte; the library also reports a pong
    // this way) is dropped and does not count as activity.
    if (first && final && size == 0)
        return;
    record->lastActivity = SNetNowMs();
    record->pingAt = record->lastActivity + PingInterval();
    if (first)
    {
        // What an unfinished earlier message left behind must not run into this one.
        ClearPieces(*record);
        record->dropping = false;
    }
    // With a limit of 128000 and 127000 bytes joined, a further 1500 drops the whole message. This
    // check is what keeps AppendPiece within its buffer.
    if (!record->dropping && record->partialSize + size > m_MaxMessage)
    {
        PrintfConsole("Received web socket message is too long to be handled. Max message length should be <= "
                      "{%d}\n",
                      static_cast<int>(m_MaxMessage));
        record->dropping = true;
        ClearPieces(*record);
    }
    if (!record->dropping && size > 0)
        AppendPiece(*record, data, size);
    if (!final)
        return;
    // May be null when no piece was stored; the length is then 0, and the tests below look at it
    // before reading the first byte.
    const uint8_t* message = record->partial;
    const size_t length = record->partialSize;
    if (!record->dropping && length != 0 && message[0] >= m_Topology.DefaultConfig.Channels.size())
        m_Lines.Print("Received web socket message for non-existing channel {%d}; it has been dropped\n", message[0]);
    else if (!record->dropping && length != 0)
    {
        // A full event queue costs this message, while the connection stays open.
        if (m_Received.size() >= m_Topology.ReceivedPoolSize)
            m_Lines.Print("No free events for incoming message\n");
        else
            m_Received.push_back(
                {connectionId, message[0], true, ErrNone, std::vector<uint8_t>(message + 1, message + length)});
    }
    ClearPieces(*record); // no channel byte: nothing to deliver
}

// Takes a record for a connection that the library does not run; returns 0 when none is free.
// Having no handle, it is not pinged, and Step discards what is queued for it.
int SNetWebSocketHost::AdoptConnection()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_FreeIds.empty())
        return 0;
    Record& record = *m_Records[static_cast<size_t>(m_FreeIds.front())];
    m_FreeIds.pop_front();
    Accept(record, nullptr);
    record.state = kConnected;
    // Accept has just queued a connect event. The lock has been held since, so the last event is
    // that one; it is removed because the record already counts as reported.
    m_Received.pop_back();
    return record.id;
}

// Queues a disconnect event like any other close; the id becomes free when Receive takes it. An
// unknown id is ignored.
void SNetWebSocketHost::CloseAdopted(int connectionId)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (Record* record = RecordOf(connectionId))
        Closed(*record);
}

// One round of the reactor. Under m_Lock it only collects the handles to act on, then it releases
// the lock and calls the library, whose callback takes that lock itself.
void SNetWebSocketHost::Step()
{
    std::lock_guard<std::mutex> service(m_ServiceLock);
    std::vector<lws*> writable, givenUp;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        const uint32_t now = SNetNowMs();
        // A connect not established within ConnectTimeout is given up and
        // reported as a time-out; the library's handle no longer points at
        // the record, which the caller frees when it takes the event.
        for (const std::unique_ptr<Record>& entry : m_Records)
        {
            Record& record = *entry;
            // The unsigned difference survives the wrap of the clock: started at 4294967290 and
            // now at 10 gives 16 ms.
            if (record.state != kConnecting || record.attempt == nullptr ||
                now - record.connectStartedAt < m_Topology.DefaultConfig.ConnectTimeout)
                continue;
            givenUp.push_back(record.attempt);
            record.attempt = nullptr;
            QueueStateEvent(record, ErrTimeout);
        }
        for (Send& send : m_Sent)
        {
            Record& record = *m_Records[static_cast<size_t>(send.connection)];
            // No handle: the connection is gone, not yet established or adopted. The message is
            // discarded and taken off the count, or the count would stay too high and block later
            // sends.
            if (record.wsi == nullptr)
            {
                if (!send.bytes.empty())
                    record.queued = std::max(record.queued - 1, 0);
                continue;
            }
            // A message for a connection that is closing by now is not moved on, only taken off
            // the count.
            if (IsOpen(record.state) && !send.bytes.empty())
                record.sendQueue.push_back(std::move(send.bytes));
            else if (!send.bytes.empty())
                record.queued = std::max(record.queued - 1, 0);
            if (IsOpen(record.state) || record.state == kClosing)
                writable.push_back(record.wsi);
        }
        m_Sent.clear();
        const SNetConnectionConfig& config = m_Topology.DefaultConfig;
        for (const std::unique_ptr<Record>& entry : m_Records)
        {
            Record& record = *entry;
            // The signed difference is negative until the ping is due, also across a wrap of the
            // clock.
            if (!record.pingArmed || static_cast<int32_t>(now - record.pingAt) < 0 || record.wsi == nullptr)
                continue;
            // Silence is only looked at when a ping is due. With pings every 500 ms and a
            // DisconnectTimeout of 1800, a connection silent since 0 is marked as closing at 2000.
            if (IsOpen(record.state) &&
                static_cast<int32_t>(now - (record.lastActivity + config.DisconnectTimeout)) >= 0)
                record.state = kClosing;
            record.pingWanted = true;
            // Counted from now and not from the time missed, so a late Step does not cause a burst
            // of pings.
            record.pingAt = now + PingInterval();
            writable.push_back(record.wsi);
        }
    }
    for (lws* wsi : givenUp)
    {
        // Without user data, later callbacks for this handle find no record, which by then may
        // serve another connection.
        lws_set_wsi_user(wsi, nullptr);
        lws_set_timeout(wsi, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, LWS_TO_KILL_ASYNC);
    }
    // A handle may be listed several times, which only repeats the request.
    for (lws* wsi : writable)
        lws_callback_on_writable(wsi);
    // The guards are pumped before the service call, and again after it for what the call has
    // accepted or written.
    PumpGuards();
    lws_service(m_Server, 0);
    lws_service(m_Client, 0);
    PumpGuards();
}

// Pumps each guard exactly once and removes those whose Pump returns false, which also destroys
// them. New guards are added only by the callback, during the service call, so the list does not
// change under this loop.
void SNetWebSocketHost::PumpGuards()
{
    m_Guards.erase(std::remove_if(m_Guards.begin(), m_Guards.end(),
                                  [](const std::unique_ptr<SNetClientStreamGuard>& g) { return !g->Pump(); }),
                   m_Guards.end());
}
