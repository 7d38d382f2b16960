#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"

class SNetManager;
class RakPeerInterface;

// What a remote procedure's handler is given: the call's data bits, the
// sender and the timestamp the caller included (0 when none).
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakNetGUID guid;
    uint64_t remoteTimestamp = 0;
    const char* functionName = "";
    RakPeerInterface* recipient = nullptr;
};
using RPCFunction = std::function<void(RPCParameters& call)>;

// Where a peer's socket is bound: a port (0 any) and a dotted host (empty: any).
struct SocketDescriptor
{
    uint16_t port = 0;
    char hostAddress[32] = "";
};

// A plug-in attached to a peer: it receives the plug-in frames with its id
// (PeerProtocol.h) and reports results as packets of the peer.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual uint8_t GetPluginId() const = 0;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    virtual void OnPluginMessage(const SystemAddress& from, const RakNetGUID& guid, BitStream& payload) = 0;
    RakPeerInterface* GetPeer() const { return m_Peer; }

protected:
    RakPeerInterface* m_Peer = nullptr;
};

// One peer: started on one UDP host of a private transport, it connects to
// other peers and listens for them, with the join handshake of
// PeerProtocol.h. Main thread only; the transport runs its own threads.
class RakPeerInterface
{
public:
    // The clock in milliseconds (RakNetGetTime), for how long an address
    // that gave too many wrong passwords stays refused.
    explicit RakPeerInterface(std::function<uint32_t()> clock = {});
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // maxConnections slots for outgoing and incoming connections together.
    bool Startup(unsigned short maxConnections, int threadSleepTimer, const SocketDescriptor* socketDescriptors,
                 unsigned socketDescriptorCount, int threadPriority = -99999);
    // Sends the disconnection notices, waits up to the duration (at most
    // 200 ms) for them to leave, then stops the transport.
    void Shutdown(unsigned blockDurationMs, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const;

    // Asynchronous: the outcome arrives as 14, 15, 18 or 23. False when not
    // active, the host is no dotted or resolvable name, or the slots are full.
    // Already connected to the address: true, and 16 arrives.
    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned connectionSocketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                 unsigned timeBetweenSendConnectionAttemptsMS = 500, uint32_t timeoutTime = 0);
    void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsConnected(const SystemAddress& address, bool includeInProgress = false) const;
    // A probe connection: an active peer at the address answers, 28 arrives.
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned connectionSocketIndex = 0);

    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& target, bool broadcast);
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, const SystemAddress& target, bool broadcast);
    // Remote procedures by name: a call is one data message
    // [11][timestamp bit][timestamp u64 when set][name text][bit count u32][data bits].
    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function);
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp);
    // Runs the handler of a received call; false for a malformed call or an
    // unregistered name.
    bool HandleRPC(const Packet& packet);
    // The call message as RPC sends it (also the form test peers craft).
    static void WriteRPCMessage(BitStream& out, const char* uniqueID, const BitStream* parameters,
                                const uint64_t* includedTimestamp);

    // A plug-in frame to one connected address.
    bool SendPluginMessage(uint8_t pluginId, const BitStream& payload, const SystemAddress& target);

    // The next packet, or null. Runs the transport's events first.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);
    // Queues a packet as if it had arrived (plug-ins report so).
    void PushPacket(const uint8_t* data, size_t length, const SystemAddress& from, const RakNetGUID& guid);

    void SetMaximumIncomingConnections(unsigned short count) { m_MaxIncoming = count; }
    unsigned short GetMaximumIncomingConnections() const { return m_MaxIncoming; }
    unsigned short GetMaximumNumberOfPeers() const { return m_MaxPeers; }
    // Joined connections.
    unsigned short NumberOfConnections() const;
    // Empty data or length 0 clears the password.
    void SetIncomingPassword(const char* data, int length);
    // Asked with a null buffer, only the length is given.
    void GetIncomingPassword(char* data, int* length) const;
    // No security layer here: both keep the handshake as it is.
    void InitializeSecurity(const char*, const char*) {}
    void DisableSecurity() {}

    // Milliseconds of the last round trip, -1 without a connection.
    int GetLastPing(const SystemAddress& address) const;
    int GetAveragePing(const SystemAddress& address) const { return GetLastPing(address); }
    // The bound address (127.0.0.1 for a host bound to any address), the
    // unassigned address when not active.
    SystemAddress GetInternalID() const;
    // This peer's address as the remote side reported it.
    SystemAddress GetExternalID(const SystemAddress& target) const;
    const RakNetGUID& GetMyGUID() const { return m_Guid; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const;

    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);
    bool IsAttached(const PluginInterface* plugin) const;
    // Plug-in frames no attached plug-in takes (the services of tests).
    using PluginHandler =
        std::function<void(uint8_t pluginId, const SystemAddress& from, const RakNetGUID& guid, BitStream& payload)>;
    void SetPluginMessageHandler(PluginHandler handler) { m_PluginHandler = std::move(handler); }

    // One frame from a joined or joining connection, as the transport hands
    // it over (also the way fuzzing feeds frames). Unknown connections are
    // taken as incoming.
    void HandleFrame(int connectionId, const uint8_t* data, size_t size);

private:
    struct Connection;
    Connection* Find(const SystemAddress& address, bool includeInProgress);
    const Connection* Find(const SystemAddress& address, bool includeInProgress) const;
    Connection& ConnectionOf(int connectionId);
    // A new outgoing transport connection, or null when refused.
    Connection* Open(const SystemAddress& address);
    bool SendFrame(int connectionId, int channel, const BitStream& frame);
    void HandleConnect(int connectionId);
    void HandleDisconnect(int connectionId);
    void Refuse(Connection& connection, uint8_t reason);
    void Drop(int connectionId);
    void ProcessTransport();
    unsigned IncomingCount() const;
    // Whether joins from the address (its port aside) are refused for now.
    bool IsRefused(const SystemAddress& address);
    void CountWrongPassword(const SystemAddress& address);

    std::unique_ptr<SNetManager> m_Net;
    int m_Host = -1;
    RakNetGUID m_Guid;
    unsigned short m_MaxPeers = 0;
    unsigned short m_MaxIncoming = 0;
    std::string m_Password;
    std::function<uint32_t()> m_Clock;
    // Wrong passwords by address since its last join or refusal; at the
    // limit the address is refused until the time.
    struct WrongPasswords
    {
        int count = 0;
        bool refused = false;
        uint32_t until = 0;
    };
    std::map<uint32_t, WrongPasswords> m_WrongPasswords;
    std::map<int, std::unique_ptr<Connection>> m_Connections;
    // Connections to end once their last frame had time to leave.
    std::vector<std::pair<int, uint32_t>> m_Dying;
    std::deque<Packet*> m_Packets;
    std::vector<PluginInterface*> m_Plugins;
    PluginHandler m_PluginHandler;
    std::vector<uint8_t> m_Buffer;
    std::map<std::string, RPCFunction> m_Procedures;
};

// Makes and destroys peers.
class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
};

// The layer's millisecond clock (monotonic).
uint32_t RakNetGetTime();
