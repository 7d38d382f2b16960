#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogLineLimiter.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Net/Legacy/NetworkLog.h"
#include "Runtime/Net/Legacy/NetworkRPC.h"
#include "Runtime/Net/Legacy/NetworkViewIDAllocator.h"
#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

class ConnectionTester;
class GameObject;
class MasterServerInterface;
class NatPunchthroughClient;
class NetworkView;
struct RPCParameters;
class ScriptMessageID;
class TypeRegistry;

// The engine's own message ids, above the peer layer's.
enum NetworkMessageId : uint8_t
{
    kNetMsgStateUpdate = 127,
    kNetMsgStateInitial = 128,
    kNetMsgWelcome = 129,
    kNetMsgRemoveBufferedRpcs = 130,
    kNetMsgJoinRequest = 131,
    kNetMsgProxyJoinRequest = 132,
    kNetMsgProxyClientMessage = 133,
    kNetMsgProxyRelayToClient = 134,
    kNetMsgProxyRelayed = 135,
    kNetMsgProxyServerInit = 136,
};

// What connect and initialise operations return ("NetworkConnectionError").
enum NetworkConnectionError : int
{
    kConnectionNoError = 0,
    kConnectionFailed = 15,
    kAlreadyConnectedToServer = 16,
    kTooManyConnectedPlayers = 18,
    kRSAPublicKeyMismatch = 21,
    kConnectionBanned = 22,
    kInvalidPassword = 23,
    kNATTargetNotConnected = 69,
    kNATTargetConnectionLost = 71,
    kNATPunchthroughFailed = 73,
    kCreateSocketOrThreadFailure = -2,
    kIncorrectParameters = -3,
    kEmptyConnectTarget = -4,
    kInternalDirectConnectFailed = -5,
};

enum NetworkPeerType : int
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// "NetworkDisconnection" values.
constexpr int kNetworkDisconnected = 19;
constexpr int kNetworkLostConnection = 20;

constexpr int kDefaultFacilitatorPort = 50005;
constexpr int kDefaultProxyPort = 10746;
constexpr int kDefaultConnectionTesterPort = 10737;
constexpr int kViewIDBatchSize = 50;

// One connected player.
struct ConnectedPlayerRecord
{
    int32_t playerId = -1;
    int32_t scopeIndex = -1;
    SystemAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool relayed = false;
    String guid;
};

// The clocks the manager reads: real time since start-up in seconds (the
// time manager's) and the calendar clock in whole seconds.
struct NetworkClocks
{
    std::function<double()> realtime;
    std::function<int64_t()> calendar;
};

// The default service host names (settings; empty by default).
struct NetworkServiceHosts
{
    String facilitator;
    String proxy;
    String connectionTester;
    String masterServer;
};
NetworkServiceHosts& GetNetworkServiceHosts();

// One element of m_AssetToPrefab as stored.
struct AssetToPrefabPair
{
    GUID first;
    PPtr<GameObject> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct AssetToPrefabPairs : TransferVector<AssetToPrefabPair>
{
};
template <> struct SerializeTraits<AssetToPrefabPairs> : SerializeTraits<TransferVector<AssetToPrefabPair>>
{
    static const char* GetTypeString() { return "map"; }
};

struct GUIDLess
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

// The legacy high-level networking: one peer run as server or client, the
// player list, the per-frame packet dispatch, the NAT, address-list and
// proxy paths, and the script notifications. Main thread only.
// Where HavePublicAddress lists the machine's IPv4 addresses: the machine's
// own list, which tests replace through the seam. Answers how many it wrote.
class LocalAddressListInterface
{
public:
    virtual int ListAddresses(char (&addresses)[10][16]) = 0;

protected:
    ~LocalAddressListInterface() = default;
};

class NullLocalAddressListInterface final : public LocalAddressListInterface
{
public:
    int ListAddresses(char (&addresses)[10][16]) override;
};

Seam<LocalAddressListInterface>& LocalAddressListSeam();

class NetworkManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    // The per-frame update of the legacy networking phase.
    void NetworkUpdate();
    // Runs when the input manager reports a quit request.
    void NetworkOnApplicationQuit();

    // Server and client paths.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int ConnectToAddress(const String& address, int remotePort, int localPort, const String& password);
    int ConnectToAddressList(const std::vector<String>& addresses, int remotePort, int localPort,
                             const String& password);
    int ConnectToGuid(const String& guid, int localPort, const String& password);
    void Disconnect(int timeoutMs, bool resetSecurity = true);
    void CloseConnection(int player, bool sendDisconnectionNotification);
    void InitializeSecurity();
    // The facilitator a master server redirect points to.
    void SwapFacilitator(const SystemAddress& address);
    // A master server redirect: the old server's disconnection notice is ignored.
    void SetPreviousMasterServerAddress(const SystemAddress& address) { m_PreviousMasterServerAddress = address; }

    // Settings and queries for scripts.
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int count)
    {
        m_MinimumAllocatableViewIDs = count;
        m_ViewIDAllocator.SetMinimumAvailable(count);
    }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count);
    void SetIncomingPassword(const String& password);
    String GetIncomingPassword() const;
    String GetExternalIP() const;
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool useNat);
    String GetFacilitatorIP();
    int GetFacilitatorPort();
    void SetFacilitatorIP(const String& address);
    void SetFacilitatorPort(int port) { m_FacilitatorAddress.port = static_cast<uint16_t>(port); }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    String GetProxyIP() const { return String(m_ProxyAddress.ToString(false).c_str()); }
    void SetProxyIP(const String& address);
    int GetProxyPort() const { return m_ProxyAddress.port; }
    void SetProxyPort(int port) { m_ProxyAddress.port = static_cast<uint16_t>(port); }
    String GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const String& password) { m_ProxyPassword = password; }
    uint16_t GetRelayedPort() const { return m_RelayedPort; }

    // Groups.
    void SetSendingEnabledGlobal(int group, bool enabled);
    uint32_t GetSendingGroupMask() const { return m_SendingGroups; }
    void SetReceivingEnabled(int player, int group, bool enabled);
    void SetSendingEnabled(int player, int group, bool enabled);
    bool IsReceivingEnabled(const SystemAddress& address, int group) const;
    bool IsSendingEnabled(const SystemAddress& address, int group) const;

    // Players.
    const std::vector<ConnectedPlayerRecord>& GetPlayers() const { return m_Players; }
    std::vector<int> GetConnections() const;
    String GetIPAddress(int player) const;
    int GetPort(int player) const;
    String GetGUID(int player) const;
    String GetLocalGUID() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    int GetLastPing(int player) const;
    int GetAveragePing(int player) const { return GetLastPing(player); }
    double GetTime() const;
    const ConnectedPlayerRecord* FindPlayer(int player) const;
    const ConnectedPlayerRecord* FindPlayer(const SystemAddress& address) const;

    // The connection tester.
    int TestConnection(bool forceNAT, bool forceTest);
    static bool HavePublicAddress();
    String GetConnectionTesterIP() const { return String(m_TesterAddress.ToString(false).c_str()); }
    int GetConnectionTesterPort() const { return m_TesterAddress.port; }
    void SetConnectionTesterAddress(const String& address, int port);

    // The prefab table.
    const std::map<GUID, PPtr<GameObject>, GUIDLess>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void RebuildPrefabLookup();
    // Adds an entry to the prefab table (a repeated GUID keeps the first).
    void AddPrefab(const GUID& guid, GameObject* prefab);
    const GUID* GetPrefabGUID(int instanceId) const;

    RakPeerInterface& GetPeer() { return *m_Peer; }
    const RakPeerInterface& GetPeer() const { return *m_Peer; }

    // Dispatches one packet as the update's loop does (fuzzing and tests).
    void DispatchPacket(Packet* packet);

    // Tests and embedders: the clocks, the master server client this manager
    // talks to (null: the one in slot 14), and an observer that hears every
    // script notification besides the broadcast.
    void SetClocks(const NetworkClocks& clocks) { m_Clocks = clocks; }
    void SetMasterServer(MasterServerInterface* master) { m_MasterServer = master; }
    MasterServerInterface* GetMasterServer() const;
    using NotificationObserver = std::function<void(const char* message, bool hasArgument, int argument)>;
    void SetNotificationObserver(NotificationObserver observer) { m_Observer = std::move(observer); }
    int64_t CalendarNow() const;
    double RealtimeNow() const;

    // Views and view ids.
    void JoinViewList(NetworkView* view, bool synchronising);
    void LeaveViewList(NetworkView* view);
    void LinkView(NetworkView* view);
    void UnlinkView(NetworkView* view);
    const std::vector<NetworkView*>& GetSynchronisingViews() const { return m_SyncViews; }
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    NetworkView* FindNetworkView(const NetworkViewID& id) const;
    // The view of the id, or null, without the lookup's error line.
    NetworkView* LookupNetworkView(const NetworkViewID& id) const;
    NetworkViewID AllocateViewID();
    NetworkViewID NewSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id) const;
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    size_t GetScopeIndexCount() const { return m_UsedScopeIndices.size(); }
    bool IsMine(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id) == m_PlayerID; }

    // Remote procedure calls.
    void PerformRPC(const char* name, int mode, BitStream& stream, const NetworkViewID& viewID, unsigned group);
    void BroadcastRPC(const char* name, const BitStream& stream, const SystemAddress& excluded,
                      const uint64_t* timestamp, unsigned group);
    void SendRPCToPlayer(const char* name, const ConnectedPlayerRecord& player, const BitStream& stream, unsigned group,
                         const uint64_t* timestamp);
    void RelayRPCToPlayer(const char* name, BitStream& stream, int target);
    // A message wrapped for the proxy: the proxy message id (133 from a
    // client, 134 from the server), the real destination, then the bytes.
    bool SendThroughProxy(uint8_t proxyMessageId, const SystemAddress& destination, const BitStream& message,
                          PacketReliability reliability);
    // A call through the proxy with its id and real destination.
    bool ProxiedRPC(uint8_t proxyMessageId, const char* name, const BitStream& stream, const SystemAddress& destination,
                    const uint64_t* timestamp);
    // A call to a player: wrapped for a player connected through the proxy.
    bool RPCToPlayerRecord(const char* name, const BitStream& stream, const ConnectedPlayerRecord& player,
                           const uint64_t* timestamp);
    void RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, unsigned group, uint64_t timestamp,
                           const SystemAddress& sender, const BitStream& stream);
    void ReceiveRPC(RPCParameters& call);
    // Takes calls of the name on this manager's peer.
    void RegisterRPCName(const char* name);
    RPCScriptDispatch& GetScriptDispatch() const;
    // Tests: the dispatch to scripts (null: the scripting runtime's).
    void SetScriptDispatch(RPCScriptDispatch* dispatch) { m_ScriptDispatch = dispatch; }
    int PlayerIndexOf(const SystemAddress& address) const;

    // The RPC buffer.
    void AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, unsigned group,
                        const BitStream& data);
    void SendBufferedRPCs(const ConnectedPlayerRecord& player);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }

    // Network instantiation and destruction.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, unsigned group);
    Object* InstantiateFromPayload(BitStream& payload, const SystemAddress& sender, uint64_t timestamp);
    void Destroy(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int player);

    // State synchronisation.
    void SendStates();
    void ReceiveStateMessage(BitStream& stream, const SystemAddress& sender);

    // Sends one script notification to every active game object.
    void SendToAllNetworkViews(const ScriptMessageID& message, int argument);
    void SendToAllNetworkViews(const ScriptMessageID& message);

private:
    friend class ConnectionTester;
    void ResetState();
    bool StartPeer(unsigned short slots, int port);
    int Connect(const SystemAddress& address, const String& password);
    void ConnectionAccepted(Packet* packet);
    void ClientWelcome(Packet* packet);
    void AcceptClient(Packet* packet, const SystemAddress& clientAddress, bool relayed);
    void ConnectionLoss(Packet* packet);
    void PlayerLeaves(const SystemAddress& address);
    void HandlePong(Packet* packet);
    void HandleNatResult(Packet* packet, uint8_t id);
    void HandleRelayed(Packet* packet);
    void HandleProxyInit(Packet* packet);
    void Unhandled(Packet* packet);
    bool ResolveService(SystemAddress& address, const String& host, const char* failure);
    bool ResolveFacilitator();
    bool ResolveProxy();
    int AssignScopeIndex();
    void FreeScopeIndex(int index);
    void ResetViewIDBatches(int ownPlayer);
    void RegisterBuiltinProcedures();
    void RequestViewIDBatch(const RPCParameters& call);
    void ReceiveNetworkInstantiate(RPCParameters& call);
    void ReceiveNetworkDestroy(RPCParameters& call);
    void HandleRemoveRPCs(Packet* packet);
    void ReceiveViewIDBatch(const RPCParameters& call);
    // An error a peer's message caused, at most a line a second per peer and
    // message (the repeats counted): a hostile peer cannot flood the log.
    void PeerError(const SystemAddress& peer, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Serialized settings.
    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    std::map<GUID, PPtr<GameObject>, GUIDLess> m_AssetToPrefab;
    std::map<int, GUID> m_PrefabToAsset;

    bool m_MessageQueueRunning = true;
    double m_LastSendTime = -1;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    LogLineLimiter m_PeerLines;
    RakPeerInterface* m_Peer = nullptr;
    Packet* m_Packet = nullptr;
    BitStream m_Stream;
    SystemAddress m_ServerAddress;
    String m_ServerPassword;
    RakNetGUID m_NatTargetGUID;
    std::vector<ConnectedPlayerRecord> m_Players;
    std::vector<bool> m_UsedScopeIndices;
    uint32_t m_SendingGroups = 0;
    NetworkViewIDAllocator m_ViewIDAllocator;
    int m_LevelPrefix = 0;
    // Views: joined and synchronising, joined and not, and every live one.
    std::vector<NetworkView*> m_SyncViews;
    std::vector<NetworkView*> m_NonSyncViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    RPCScriptDispatch* m_ScriptDispatch = nullptr;
    bool m_UseNat = false;
    std::unique_ptr<NatPunchthroughClient> m_NatPunchthrough;
    SystemAddress m_FacilitatorAddress{0, kDefaultFacilitatorPort};
    bool m_WaitingForPong = false;
    int64_t m_PingTime = 0;
    SystemAddress m_PreviousMasterServerAddress{0, 0};
    SystemAddress m_PreviousFacilitatorAddress{0, 0};
    std::unique_ptr<ConnectionTester> m_Tester;
    int m_TesterStatus = -1;
    SystemAddress m_TesterAddress{0, kDefaultConnectionTesterPort};
    int m_MaxConnections = 0;
    SystemAddress m_ProxyAddress{0, kDefaultProxyPort};
    bool m_UseProxy = false;
    String m_ProxyPassword;
    uint16_t m_RelayedPort = 0;

    NetworkClocks m_Clocks;
    MasterServerInterface* m_MasterServer = nullptr;
    NotificationObserver m_Observer;
};

// The manager in slot 13, or null.
NetworkManager* GetNetworkManagerPointer();
