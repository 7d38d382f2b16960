#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Net/Transport/SNetConfig.h"

// The xorshift128 generator of session ids and packet counters. Its four
// words are seeded once from the system's random source (a clock seed would
// let a stranger guess sessions); tests give their own seed.
class SNetRandom
{
public:
    SNetRandom();
    explicit SNetRandom(const uint32_t (&seed)[4]);
    uint32_t Next();
    // Odd, never 0.
    uint16_t NextSession() { return static_cast<uint16_t>(Next() | 1); }

private:
    uint32_t m_X, m_Y, m_Z, m_W;
};

// The transport's clock: CLOCK_MONOTONIC in ms, cut to 32 bits.
uint32_t SNetNowMs();

struct SNetManagerState;

// The message transport: hosts bound to UDP ports, connections between them,
// channels by kind. One reactor thread reads the sockets and runs the
// timers; ThreadPoolSize worker threads handle the datagrams of their
// connections; the caller's thread queues requests and collects events.
class SNetManager
{
public:
    explicit SNetManager(const SNetGlobalConfig& config);
    ~SNetManager();
    SNetManager(const SNetManager&) = delete;
    SNetManager& operator=(const SNetManager&) = delete;

    bool IsStarted() const;
    const SNetGlobalConfig& GetConfig() const;
    uint16_t GetMaxPacketSize() const;

    int AddHost(const SNetHostTopology& topology, const char* ip, int port);
    // The one WebSocket host: kSNetWebSocketHostId, or -1.
    int AddWsHost(const SNetHostTopology& topology, const char* ip, int port);
    bool RemoveHost(int hostId);
    // The port a host's socket is bound to (for the WebSocket host the port
    // it listens on), -1 for a bad host.
    int GetHostPort(int hostId) const;

    int Connect(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t* error);
    // Socket-address bytes of family 2 (IPv4) or 23 (IPv6).
    int ConnectEndPoint(int hostId, const void* address, int length, int exceptionConnectionId, uint8_t* error);
    // There is no network simulator: logs and refuses.
    int ConnectWithSimulator(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t* error);
    void Disconnect(int hostId, int connectionId, uint8_t* error);
    // The peer's numeric address and port.
    String GetConnectionInfo(int hostId, int connectionId, int* port, uint64_t* networkId, uint16_t* nodeId,
                             uint8_t* error);

    bool QueueMessageForSending(int hostId, int connectionId, int channelId, const void* buffer, int size,
                                uint8_t* error);
    bool SendQueuedMessages(int hostId, int connectionId, uint8_t* error);
    bool Send(int hostId, int connectionId, int channelId, const void* buffer, int size, uint8_t* error);

    SNetEventType Receive(int* hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                          int* receivedSize, uint8_t* error);
    SNetEventType ReceiveFromHost(int hostId, int* connectionId, int* channelId, void* buffer, int bufferSize,
                                  int* receivedSize, uint8_t* error);

    uint32_t GetMaxAllowedBandwidth(int hostId, int connectionId, uint8_t* error);
    int GetCurrentRTT(int hostId, int connectionId, uint8_t* error);
    int GetAckBufferCount(int hostId, int connectionId, uint8_t* error);
    // Packets found missing in the packet-id sequence, and those plus the received ones.
    int GetIncomingPacketLossCount(int hostId, int connectionId, uint8_t* error);
    int GetIncomingPacketCount(int hostId, int connectionId, uint8_t* error);
    // The loss of our packets the peer reported in its last ping.
    int GetOutgoingPacketNetworkLossPercent(int hostId, int connectionId, uint8_t* error);
    int GetOutgoingPacketOverflowLossPercent(int hostId, int connectionId, uint8_t* error)
    {
        return GetOutgoingPacketNetworkLossPercent(hostId, connectionId, error);
    }
    // How long ago, in ms, the peer's clock showed remoteTimeStamp, by the
    // clock offset of the smallest round trip; 0 when not in the past.
    // ErrWrongOperation before the first round-trip measurement.
    int GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTimeStamp, uint8_t* error);
    // LAN discovery: announcements every interval to the broadcast addresses,
    // and the announcements of hosts with equal credentials as EventBroadcast.
    bool StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion, const void* data,
                                 int size, int intervalMs, uint8_t* error);
    void StopBroadcastDiscovery();
    bool IsBroadcastDiscoveryRunning() const;
    void SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t* error);
    // The current announcement's sender and announced port, and its data.
    String GetBroadcastConnectionInfo(int hostId, int* port, uint8_t* error);
    void GetBroadcastConnectionMessage(int hostId, void* buffer, int size, int* receivedSize, uint8_t* error);
    // The addresses announcements go to; gathered from the interfaces at
    // construction, replaced by tests (which announce on loopback only).
    void SetBroadcastAddresses(const std::vector<sockaddr_in>& addresses);
    std::vector<sockaddr_in> GetBroadcastAddresses() const;

    // One message prepared once and queued, shared, to many connections.
    bool StartSendMulticast(int hostId, int channelId, const void* buffer, int size, uint8_t* error);
    bool SendMulticast(int hostId, int connectionId, uint8_t* error);
    bool FinishSendMulticast(int hostId, uint8_t* error);

    // The host's own registration with a relay server.
    void ConnectAsNetworkHost(int hostId, const char* relayAddress, int port, uint64_t networkId, uint64_t sourceId,
                              uint16_t nodeId, uint8_t* error);
    void DisconnectNetworkHost(int hostId, uint8_t* error);
    SNetEventType ReceiveRelayEventFromHost(int hostId, uint8_t* error);
    // A connection to a peer through the relay server at address:port.
    int ConnectToNetworkPeer(int hostId, const char* address, int port, int exceptionConnectionId, int relaySlotId,
                             uint64_t networkId, uint64_t sourceId, uint16_t nodeId, int bytesPerSecond,
                             float bucketSizeFactor, uint8_t* error);
    // Events waiting for Receive, and messages waiting in the send queues.
    int GetIncomingMessageQueueSize(int hostId, uint8_t* error);
    int GetOutgoingMessageQueueSize(int hostId, uint8_t* error);
    static int32_t GetNetworkTimestamp();
    // Arms the one OnConnectionSendable call for when the send queue has room.
    void NotifyConnectionSendable(int hostId, int connectionId, uint8_t* error);
    // Datagrams every host received.
    uint64_t GetIncomingPacketCountForAllHosts() const;
    // User packets every host discarded because the received-packet pool was
    // past ReactorMaximumReceivedMessages, and the percentage of datagrams
    // discarded over the last measuring interval (at least a second).
    uint64_t GetIncomingPacketDropCountForAllHosts() const;
    // Messages dropped on receipt, the WebSocket host's too: one too long for
    // the caller's buffer is reported once (ErrMessageTooLong, kept) and
    // dropped when the next call cannot take it either.
    uint64_t GetOversizedMessageDropCount() const;
    int GetIncomingPacketDiscardPercent() const;
    // Stored for the statistics tables; nothing in the transport reads them.
    void SetPacketStat(int direction, int statId, int messageCount, int byteCount);

    // The receive path of a host for one datagram from an address, as the
    // reactor runs it (also the way fuzzing and tests feed datagrams).
    void ReceiveDatagram(int hostId, const void* data, size_t size, const void* fromAddress, unsigned fromLength);

    // Tests: a host table slot's state (0 free, 1 in use, 2 being removed;
    // -1 out of the table), and the timers armed on a worker's wheel.
    int GetHostSlotState(int hostId) const;
    size_t GetArmedTimerCount(int worker) const;
    // Tests: packets of the "SentPacketBus" not yet given back (those waiting
    // in the hosts' buses for the reactor).
    uint32_t GetSentPacketsInUse() const;
    // Tests: buffers the "ReceivedMessagesBus" ever made (what it holds of
    // memory), and datagrams for a connection that fitted neither its peer's
    // session nor its packets, dropped (all hosts).
    uint32_t GetReceivedPacketBuffersMade() const;
    uint64_t GetMisfitPacketCountForAllHosts() const;

private:
    std::unique_ptr<SNetManagerState> m_State;
};

// The process-wide instance scripts use; null between Shutdown and Init.
SNetManager* GetSNetManager();
void SNetInit(const SNetGlobalConfig* config = nullptr);
void SNetShutdown();
bool SNetIsStarted();
// The pause callback: the transport starts again with its config and no hosts.
void SNetOnApplicationPause();
// The error text operations before Init raise in the calling script.
extern const char* const kSNetNotInitialisedMessage;
