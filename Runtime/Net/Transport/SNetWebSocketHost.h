#pragma once

// The transport's one WebSocket host (id kSNetWebSocketHostId): peers that
// speak only WebSockets exchange channel messages with the same calls as UDP
// hosts. libwebsockets does the framing and the handshake; every message is
// binary, its first byte the channel id, the rest the payload. The library's
// contexts, the records' connection handles and the timers belong to the
// reactor thread, which calls Step; the caller's thread queues and collects.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Net/Transport/SNetConfig.h"
#include "Runtime/Foundation/Logging/LogLineLimiter.h"
#include "Runtime/Net/Transport/SNetWebSocketGuard.h"

struct lws;
struct lws_context;

class SNetWebSocketHost
{
public:
    // Null (with the failure logged) when a library context cannot be made.
    static std::unique_ptr<SNetWebSocketHost> Create(const SNetHostTopology& topology, const char* ip, int port,
                                                     uint16_t maxPacketSize);
    ~SNetWebSocketHost();
    SNetWebSocketHost(const SNetWebSocketHost&) = delete;
    SNetWebSocketHost& operator=(const SNetWebSocketHost&) = delete;

    // The port the server context listens on.
    int GetPort() const { return m_Port; }

    int Connect(const char* address, int port, int exceptionConnectionId, uint8_t* error);
    void Disconnect(int connectionId, uint8_t* error);
    bool QueueMessageForSending(int connectionId, int channelId, const void* buffer, int size, uint8_t* error);
    SNetEventType Receive(int* connectionId, int* channelId, void* buffer, int bufferSize, int* receivedSize,
                          uint8_t* error);
    bool HasEvents();
    // Messages dropped after a caller's buffer was too small for them twice.
    uint64_t GetOversizedDropCount();

    // One reactor pass: queued sends, due pings and time-outs, then both
    // contexts serviced once.
    void Step();

    // The message path of the library's receive callback, for one fragment of
    // a message on a connected record (also how fuzzing feeds messages).
    void OnFragment(int connectionId, const uint8_t* data, size_t size, bool first, bool final);
    // Takes a free id as an accepted connection without a socket, and reports
    // its close as the library would (fuzzing).
    int AdoptConnection();
    void CloseAdopted(int connectionId);

    struct Record;
    struct Library;

private:
    SNetWebSocketHost(const SNetHostTopology& topology, uint16_t maxPacketSize);
    void QueueStateEvent(Record& record, uint8_t error);
    void Accept(Record& record, lws* wsi);
    void Closed(Record& record);
    int Writable(Record& record);
    void FreeRecord(Record& record);
    Record* RecordOf(int connectionId);
    uint32_t PingInterval() const;
    // A message arriving in pieces is joined in one buffer of the "web
    // socket allocator", taken at its first piece.
    void AppendPiece(Record& record, const uint8_t* data, size_t size);
    void ClearPieces(Record& record);
    // The front event leaves the queue (with m_Lock held).
    void PopFront();

    SNetHostTopology m_Topology;
    size_t m_MaxMessage;
    ThreadsafeLinearAllocator m_PieceAllocator;
    int m_Port = 0;
    std::unique_ptr<Library> m_Library;
    lws_context* m_Server = nullptr;
    lws_context* m_Client = nullptr;
    // Held around every call into the library; taken before m_Lock.
    std::mutex m_ServiceLock;
    std::mutex m_Lock;
    std::deque<int> m_FreeIds;
    std::vector<std::unique_ptr<Record>> m_Records;
    struct Event
    {
        int connection;
        uint8_t channel;
        bool hasData;
        uint8_t error;
        std::vector<uint8_t> data;
    };
    struct Send
    {
        int connection;
        std::vector<uint8_t> bytes; // headroom, channel byte, payload; empty to close
    };
    std::deque<Event> m_Received;
    // The front event has been reported too long once.
    bool m_FrontReported = false;
    uint64_t m_OversizedDropped = 0;
    std::deque<Send> m_Sent;
    // The streams of the accepted connections (reactor thread, m_ServiceLock).
    std::vector<std::unique_ptr<SNetClientStreamGuard>> m_Guards;
    void PumpGuards();
    // The lines a client can cause, at most once a second each.
    LogLineLimiter m_Lines;
};
