/*
 * Runs a peer as server or client: it starts and stops the connection, drains incoming packets
 * once per update, and keeps the list of connected players. NetworkUpdate feeds packets to
 * DispatchPacket, which picks a handler by message id. A client joins in steps: Connect sends the
 * request, ConnectionAccepted answers with a join request, the server's AcceptClient assigns an id
 * and view id batches, and ClientWelcome stores them. Disconnect and ResetState bring the session
 * back to its start, and both InitializeServer and ConnectToAddress go through them first.
 * Handlers share m_Stream as scratch space, so its content lasts only until the next use.
 */
#include "Runtime/Net/Legacy/NetworkManager.h"

#include <sched.h>

#include <cstdint>
#include <ctime>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Net/Legacy/ConnectionTester.h"
#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Net/Legacy/Ping.h"
#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"

#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

NetworkServiceHosts& GetNetworkServiceHosts()
{
    static NetworkServiceHosts hosts;
    return hosts;
}

// Gives null when the slot is empty or holds another type, so callers need a test, as the logging
// helpers do.
NetworkManager* GetNetworkManagerPointer()
{
    return ObjectCast<NetworkManager>(GlobalManagerSlots::GetManager(kNetworkManagerSlot));
}

void NetworkManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{149, "NetworkManager"};
    info.facts.globalManagerSlot = kNetworkManagerSlot;
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<NetworkManager>(registry, info);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // The map is serialized as a list of pairs. Writing and remapping fill the list from the map
    // first; reading starts with an empty list and fills the map afterwards.
    AssetToPrefabPairs pairs;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [guid, prefab] : m_AssetToPrefab)
            pairs.push_back({guid, prefab});
    transfer.Transfer(pairs, "m_AssetToPrefab");
    if constexpr (TransferFunction::IsReading())
    {
        m_AssetToPrefab.clear();
        // A repeated key keeps the first prefab.
        for (const AssetToPrefabPair& pair : pairs)
            m_AssetToPrefab.emplace(pair.first, pair.second);
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap changes the object references in the temporary pairs, so they are copied back.
        // Matching by position works because the map has not changed since the pairs were built
        // from it in the same order.
        size_t i = 0;
        for (auto& entry : m_AssetToPrefab)
            entry.second = pairs[i++].second;
    }
}

// Sets up the peer without starting it. Own player -1 means no session yet, so the allocator gets
// no batch of its own. RPC names registered before this manager existed are then handed to it.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PeerLines(&RakNetGetTime)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_NatPunchthrough = std::make_unique<NatPunchthroughClient>();
    ResetViewIDBatches(-1);
    RegisterBuiltinProcedures();
    for (const std::string& name : GetRegisteredRPCNames())
        RegisterRPCName(name.c_str());
}

void NetworkManager::Reset()
{
    // Only the serialized settings return to defaults here. Session state belongs to ResetState,
    // and the prefab lookup is derived data that OnCreatedOrLoaded rebuilds.
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    RebuildPrefabLookup();
}

void NetworkManager::BeforeDestroy()
{
    // The plugin is detached and the tester dropped while the peer still exists; the peer goes
    // last. Clearing the pointer makes a second call skip this block.
    if (m_Peer != nullptr)
    {
        if (m_NatPunchthrough)
            m_Peer->DetachPlugin(m_NatPunchthrough.get());
        m_Tester.reset();
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    Super::BeforeDestroy();
}

// Rebuilds the reverse table from prefab instance id to GUID. It must run after each change to
// m_AssetToPrefab, or GetPrefabGUID answers from old data. If two GUIDs name one prefab, the later
// one in map order wins.
void NetworkManager::RebuildPrefabLookup()
{
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::AddPrefab(const GUID& guid, GameObject* prefab)
{
    // A GUID already in the map keeps its first prefab, since emplace does not overwrite. A null
    // prefab is stored as instance id 0, which InstantiateFromPayload reports as not being a
    // prefab.
    m_AssetToPrefab.emplace(guid, PPtr<GameObject>::FromInstanceID(prefab != nullptr ? prefab->GetInstanceID() : 0));
    RebuildPrefabLookup();
}

// The pointer leads into m_PrefabToAsset and goes stale at the next RebuildPrefabLookup, so use it
// at once or copy the GUID.
const GUID* NetworkManager::GetPrefabGUID(int instanceId) const
{
    auto found = m_PrefabToAsset.find(instanceId);
    return found != m_PrefabToAsset.end() ? &found->second : nullptr;
}

int64_t NetworkManager::CalendarNow() const
{
    return m_Clocks.calendar ? m_Clocks.calendar() : static_cast<int64_t>(time(nullptr));
}

// Seconds, from the first source available: the injected clock, the time manager, or the network
// clock's milliseconds divided by 1000.
double NetworkManager::RealtimeNow() const
{
    if (m_Clocks.realtime)
        return m_Clocks.realtime();
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRealtimeSinceStartup() : RakNetGetTime() / 1000.0;
}

MasterServerInterface* NetworkManager::GetMasterServer() const
{
    // A directly assigned interface takes precedence over the one in the global slot; the result
    // can be null.
    if (m_MasterServer != nullptr)
        return m_MasterServer;
    return ObjectCast<MasterServerInterface>(GlobalManagerSlots::GetManager(kMasterServerInterfaceSlot));
}

void NetworkManager::SendToAllNetworkViews(const ScriptMessageID& message, int argument)
{
    // The observer hears of the message before the scripts do. Its second argument tells whether a
    // value came with it, so a real 0 differs from no argument.
    if (m_Observer)
        m_Observer(message.GetName(), true, argument);
    SendMessageToAllActive(message, MessagePayload::WithInt(argument));
}

void NetworkManager::SendToAllNetworkViews(const ScriptMessageID& message)
{
    if (m_Observer)
        m_Observer(message.GetName(), false, 0);
    SendMessageToAllActive(message);
}

// The view id batches: the server owns batch 0 and never hands out id 0.
void NetworkManager::ResetViewIDBatches(int ownPlayer)
{
    // Batches are handed out by player 0. Only when this peer is that player does it take a batch
    // at once; a client receives its batches in ClientWelcome.
    m_ViewIDAllocator.Initialize(kViewIDBatchSize, m_MinimumAllocatableViewIDs, 0, ownPlayer);
    if (ownPlayer == 0)
        m_ViewIDAllocator.AddOwnBatch(m_ViewIDAllocator.AllocateBatch(0));
}

void NetworkManager::FreeScopeIndex(int index)
{
    // Indices outside the table are ignored, which also covers a release after ResetState has
    // emptied it.
    if (index >= 0 && index < static_cast<int>(m_UsedScopeIndices.size()))
        m_UsedScopeIndices[static_cast<size_t>(index)] = false;
}

bool NetworkManager::StartPeer(unsigned short slots, int port)
{
    SocketDescriptor where;
    where.port = static_cast<uint16_t>(port);
    return m_Peer->Startup(slots, 1, &where, 1);
}

// ---- per-frame update and dispatch

void NetworkManager::NetworkUpdate()
{
    // A paused queue leaves packets waiting in the peer. The flag is tested again after each
    // packet, so a handler that pauses the queue stops the drain right after its own packet. The
    // timeout check, tester and state sending go on regardless.
    Packet* packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    // The wait is counted in whole calendar seconds: a ping at 100 is still waited for at 105 and
    // given up at 106. The flag is cleared before scripts are told, so one lost ping gives one
    // failure.
    if (m_WaitingForPong && CalendarNow() - m_PingTime > 5)
    {
        m_WaitingForPong = false;
        NET_LOG(kNetworkLogNetError, "Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kOnFailedToConnect, kInternalDirectConnectFailed);
    }
    if (m_Tester)
        m_TesterStatus = m_Tester->Update();
    // Queued pings run on the ping thread's own queue (StartPing).
    while (packet != nullptr)
    {
        // The packet goes back to the peer right after dispatch, so handlers must copy whatever
        // they want to keep.
        DispatchPacket(packet);
        m_Peer->DeallocatePacket(packet);
        packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }
    m_PeerLines.Flush(); // the counts of held peer errors

    SendStates();
    sched_yield();
}

namespace
{
// The asynchronous failures that only log and notify.
struct FailureEntry
{
    uint8_t id;
    const char* text;
};
constexpr FailureEntry kFailures[] = {
    {ID_NO_FREE_INCOMING_CONNECTIONS, "The system we attempted to connect to is not accepting new connections."},
    {ID_RSA_PUBLIC_KEY_MISMATCH,
     "We preset an RSA public key which does not match what the system we connected to is using."},
    {ID_CONNECTION_BANNED, "We are banned from the system we attempted to connect to."},
};

// Finds the message id behind an optional timestamp. A timestamped packet has one marker byte and
// eight time bytes before the id, so the id is at offset 9 and the packet needs at least 10 bytes.
// A shorter one yields the timestamp marker itself.
uint8_t DispatchId(const Packet* packet)
{
    if (packet->length == 0)
        return 0;
    if (packet->data[0] == ID_TIMESTAMP && packet->length > 9)
        return packet->data[9];
    return packet->data[0];
}
} // namespace

void NetworkManager::Unhandled(Packet* packet)
{
    NET_LOG(kNetworkLogNetError, "Unhandled message %d from %s", packet->length > 0 ? packet->data[0] : 0,
            packet->systemAddress.ToString().c_str());
}

// Routes one packet to its handler. Packets from the master server's address go to that interface
// whole, whatever their id. For the others m_Packet points at the packet during handling, and both
// ways out clear it, since the packet is freed soon after.
void NetworkManager::DispatchPacket(Packet* packet)
{
    if (packet == nullptr || packet->length == 0)
        return;
    MasterServerInterface* master = GetMasterServer();
    if (master != nullptr && packet->systemAddress == master->GetAddress())
    {
        master->HandlePacket(packet);
        return;
    }
    m_Packet = packet;
    const uint8_t id = DispatchId(packet);
    const std::string sender = packet->systemAddress.ToString();
    // These failures need no handler: each logs its text and passes its own message id to scripts
    // as the error code.
    for (const FailureEntry& failure : kFailures)
        if (failure.id == id)
        {
            NET_LOG(kNetworkLogError, "%s", failure.text);
            SendToAllNetworkViews(kOnFailedToConnect, id);
            m_Packet = nullptr;
            return;
        }
    switch (id)
    {
    case ID_PING:
        break;
    case ID_RPC:
        if (!m_Peer->HandleRPC(*packet))
            NET_LOG(kNetworkLogError, "Malformed or unknown remote procedure call from %s", sender.c_str());
        break;
    case ID_CONNECTION_REQUEST_ACCEPTED:
        ConnectionAccepted(packet);
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        NET_LOG(kNetworkLogError, "The connection request to %s failed. Are you sure the server can be connected to?",
                sender.c_str());
        SendToAllNetworkViews(kOnFailedToConnect, kConnectionFailed);
        break;
    case ID_ALREADY_CONNECTED:
        NET_LOG(kNetworkLogNetError,
                "Failed to connect to %s because this system is already connected. This can occur when the network "
                "connection is disconnected too quickly for the remote system to receive the disconnect "
                "notification, for example when using Network.Disconnect(0).",
                sender.c_str());
        SendToAllNetworkViews(kOnFailedToConnect, kAlreadyConnectedToServer);
        break;
    case ID_NEW_INCOMING_CONNECTION:
        // The tester reaching this machine from outside proves it can be connected to, so this
        // counts as a test result and not as a player.
        if (m_Tester && packet->systemAddress == m_TesterAddress)
        {
            m_Tester->ReportPublicSuccess();
            m_TesterStatus = 2;
        }
        else if (IsServer())
            NET_LOG(kNetworkLogInfo, "New connection established (%s)", sender.c_str());
        else
        {
            // A peer that is not a server accepts no clients, so the link is closed with a
            // notification to the other side.
            m_Peer->CloseConnection(packet->systemAddress, true, 0, LOW_PRIORITY);
            NET_LOG(kNetworkLogNetError, "New incoming connection but not a server.");
        }
        break;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
        ConnectionLoss(packet);
        break;
    case ID_INVALID_PASSWORD:
        NET_LOG(kNetworkLogError, "%s",
                packet->systemAddress == m_ProxyAddress
                    ? "The proxy server is using a password and has refused our connection because we did not set it "
                      "correctly."
                    : "The remote system is using a password and has refused our connection because we did not set "
                      "the correct password.");
        SendToAllNetworkViews(kOnFailedToConnect, kInvalidPassword);
        break;
    case ID_MODIFIED_PACKET:
        NET_LOG(kNetworkLogError, "A packet has been tampered with in transit.");
        break;
    case ID_PONG:
        HandlePong(packet);
        break;
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    case ID_NAT_PUNCHTHROUGH_FAILED:
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        HandleNatResult(packet, id);
        break;
    case kNetMsgStateUpdate:
    case kNetMsgStateInitial:
        m_Stream.SetData(packet->data, packet->length);
        ReceiveStateMessage(m_Stream, packet->systemAddress);
        break;
    case kNetMsgWelcome:
        ClientWelcome(packet);
        break;
    case kNetMsgRemoveBufferedRpcs:
        HandleRemoveRPCs(packet);
        break;
    case kNetMsgJoinRequest:
        m_Stream.SetData(packet->data, packet->length);
        // Skips the message id so that AcceptClient starts reading at the version.
        m_Stream.IgnoreBytes(1);
        AcceptClient(packet, packet->systemAddress, false);
        break;
    case kNetMsgProxyRelayed:
    case kNetMsgProxyServerInit:
        // Only the proxy speaks these, and only while it is used.
        if (!m_UseProxy || packet->systemAddress != m_ProxyAddress)
            Unhandled(packet);
        else if (id == kNetMsgProxyRelayed)
            HandleRelayed(packet);
        else
            HandleProxyInit(packet);
        break;
    default:
        Unhandled(packet);
        break;
    }
    m_Packet = nullptr;
}

// ---- server and client start

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Security and the incoming password are kept, because both are set before the server starts
    // and must apply to it.
    Disconnect(200, false);
    m_MaxConnections = connections;
    if (useNat != m_UseNat)
        SetUseNat(useNat);
    // The two extra slots leave room for the links this peer opens itself, to the facilitator and
    // the proxy: 32 players give 34 slots but at most 32 incoming connections. Negative counts are
    // refused before the cast, where -3 + 2 would turn into 65535.
    if (connections < 0 || !StartPeer(static_cast<unsigned short>(connections + 2), listenPort))
    {
        NET_LOG(kNetworkLogError, "Failed to initialize network interface. Is the listen port already in use?");
        return kCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned short>(connections));
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_SendingGroups = 0xFFFFFFFFu;
    ResetViewIDBatches(0);
    m_PeerType = kServer;
    NET_LOG(kNetworkLogInfo, "Running as server. Player ID is 0.");
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress, true))
    {
        if (!ResolveFacilitator() ||
            !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
            NET_LOG(kNetworkLogError, "Failed to connect to NAT facilitator\n");
    }
    // Without a proxy the server is ready now. With one, scripts are not told here, because the
    // proxy has yet to answer.
    if (!m_UseProxy)
    {
        SendToAllNetworkViews(kOnServerInitialized, m_PlayerID);
        return kConnectionNoError;
    }
    if (!ResolveProxy() || !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port,
                                            m_ProxyPassword.CStr(), static_cast<int>(m_ProxyPassword.Length())))
    {
        NET_LOG(kNetworkLogError, "Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str());
        // Scripts hear of the refusal at once: no proxy answer will come.
        SendToAllNetworkViews(kOnServerInitialized, -1);
    }
    return kConnectionNoError;
}

namespace
{
// Tries the text as a numeric address first and asks DNS only when that fails. Empty text is not
// looked up and fails at once. The port is written only on success.
bool AddressFromText(const String& text, int port, SystemAddress& address)
{
    if (!address.SetBinaryAddress(text.CStr()))
    {
        const char* dotted = text.Empty() ? nullptr : DNSLookup(text.CStr());
        if (dotted == nullptr || !address.SetBinaryAddress(dotted))
            return false;
    }
    address.port = static_cast<uint16_t>(port);
    return true;
}
} // namespace

int NetworkManager::ConnectToAddress(const String& address, int remotePort, int localPort, const String& password)
{
    // Unlike the server start, this drops security and the incoming password, so a client does not
    // carry over settings from an earlier server role.
    Disconnect(200, true);
    if (!StartPeer(2, localPort))
    {
        NET_LOG(kNetworkLogError, "Failed to initialize network connection before connecting.");
        return kCreateSocketOrThreadFailure;
    }
    SystemAddress target;
    // An unresolved name does not end the call: address 0 with the port goes on to Connect, whose
    // direct path tests the address and returns the error code.
    if (!AddressFromText(address, remotePort, target))
        target = SystemAddress(0, static_cast<uint16_t>(remotePort));
    return Connect(target, password);
}

// Success means only that a request was sent. The outcome arrives later as a packet, and the peer
// type stays unchanged until ClientWelcome.
int NetworkManager::Connect(const SystemAddress& address, const String& password)
{
    if (m_UseNat)
        SetUseNat(false);
    if (m_UseProxy)
    {
        if (!ResolveProxy() || !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port,
                                                m_ProxyPassword.CStr(), static_cast<int>(m_ProxyPassword.Length())))
        {
            NET_LOG(kNetworkLogError, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return kCreateSocketOrThreadFailure;
        }
        NET_LOG(kNetworkLogInfo, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // Through a proxy, the real target and its password cannot be used yet. They are stored
        // for ConnectionAccepted, which puts them into the join request once the proxy has
        // answered.
        m_ServerAddress = address;
        if (!password.Empty())
            m_ServerPassword = password;
    }
    else if (!address.IsSet() || !m_Peer->Connect(address.ToString(false).c_str(), address.port, password.CStr(),
                                                  static_cast<int>(password.Length())))
    {
        NET_LOG(kNetworkLogError, "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                                  "many existing connections.");
        return kIncorrectParameters;
    }
    NET_LOG(kNetworkLogInfo, "Running as client. No player ID set yet.");
    return kConnectionNoError;
}

// ---- joining

void NetworkManager::ConnectionAccepted(Packet* packet)
{
    const SystemAddress& sender = packet->systemAddress;
    const std::string senderText = sender.ToString();
    if (m_FacilitatorAddress.IsSet() && sender == m_FacilitatorAddress)
    {
        if (IsServer())
        {
            NET_LOG(kNetworkLogInfo, "Connected to facilitator at %s\n", senderText.c_str());
            return;
        }
        if (m_UseNat)
        {
            NET_LOG(kNetworkLogInfo, "Connected to facilitator at %s\n", senderText.c_str());
            NET_LOG(kNetworkLogInfo, "Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                    senderText.c_str());
            // The facilitator is only a go-between: the link to the actual target starts here, by
            // its GUID.
            m_NatPunchthrough->OpenNAT(m_NatTargetGUID, sender);
            return;
        }
    }
    if (m_ProxyAddress.IsSet() && sender == m_ProxyAddress)
    {
        if (IsServer())
        {
            if (!m_UseProxy)
            {
                NET_LOG(kNetworkLogError, "Connected to proxy server but proxy support not enabled.");
                return;
            }
            m_Stream.Reset();
            m_Stream.Write(static_cast<uint8_t>(kNetMsgProxyServerInit));
            m_Stream.Write(static_cast<int32_t>(1));
            if (m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false))
                NET_LOG(kNetworkLogInfo, "Sending init req. to proxy server at %s", senderText.c_str());
            else
                NET_LOG(kNetworkLogError, "Failed to send server init to proxy server.");
            return;
        }
        if (m_UseProxy)
        {
            // The order is fixed: message id, a number, server address, a password flag, then
            // length and characters only if the flag is set, the NAT flag and a closing number.
            // The flag tells the reader whether to expect a password, so an empty one sends no
            // length.
            m_Stream.Reset();
            m_Stream.Write(static_cast<uint8_t>(kNetMsgProxyJoinRequest));
            m_Stream.Write(static_cast<int32_t>(1));
            m_Stream.Write(m_ServerAddress);
            m_Stream.Write(!m_ServerPassword.Empty());
            if (!m_ServerPassword.Empty())
            {
                m_Stream.Write(static_cast<int32_t>(m_ServerPassword.Length()));
                m_Stream.Write(m_ServerPassword.CStr(), m_ServerPassword.Length());
            }
            m_Stream.Write(m_UseNat);
            m_Stream.Write(static_cast<int32_t>(1));
            if (!m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false))
                NET_LOG(kNetworkLogError, "Failed to send client init to server.");
            NET_LOG(kNetworkLogInfo, "Sending init req. to %s, relayed through proxy",
                    m_ServerAddress.ToString().c_str());
            NET_LOG(kNetworkLogInfo, "Connected to %s\n", senderText.c_str());
            return;
        }
    }
    m_Stream.Reset();
    m_Stream.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    m_Stream.Write(static_cast<int32_t>(1));
    m_ServerAddress = sender;
    if (!m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sender, false))
        NET_LOG(kNetworkLogError, "Failed to send client init to server.");
    NET_LOG(kNetworkLogInfo, "Connected to %s\n", senderText.c_str());
}

// Registers a client and sends the welcome that ClientWelcome decodes. The caller must have set
// m_Stream to the version field. Ids count up from the server's 0, so the first client is 1, and
// an id is not reused within a session.
void NetworkManager::AcceptClient(Packet* packet, const SystemAddress& clientAddress, bool relayed)
{
    const int newId = ++m_HighestPlayerID;
    int32_t version = 0;
    m_Stream.Read(version);
    NET_LOG(kNetworkLogFull, "Network protocol version %d connected", version);
    ConnectedPlayerRecord record;
    record.playerId = newId;
    record.scopeIndex = AssignScopeIndex();
    record.address = clientAddress;
    record.relayed = relayed;
    record.guid = String(packet->guid.ToString().c_str());
    BitStream reply;
    // A proxied client's welcome starts with an envelope naming the client. The whole reply goes
    // to the address the packet came from, while the record keeps the client's own address.
    if (relayed)
    {
        NET_LOG(kNetworkLogInfo, "Registering new proxied client %s", clientAddress.ToString().c_str());
        reply.Write(static_cast<uint8_t>(kNetMsgProxyRelayToClient));
        reply.Write(clientAddress);
    }
    m_Players.push_back(record);
    // Rounds up so the batches cover the minimum: if a batch held 50 ids, a minimum of 100 gives
    // 99 / 50 + 1 = 2 and a minimum of 101 gives 3.
    const int batchCount = (m_MinimumAllocatableViewIDs - 1) / kViewIDBatchSize + 1;
    reply.Write(static_cast<uint8_t>(kNetMsgWelcome));
    reply.Write(static_cast<int32_t>(1));
    reply.Write(static_cast<int32_t>(m_PlayerID));
    reply.Write(static_cast<int32_t>(newId));
    reply.Write(static_cast<int32_t>(kViewIDBatchSize));
    reply.Write(static_cast<int32_t>(batchCount));
    for (int i = 0; i < batchCount; ++i)
        reply.Write(static_cast<int32_t>(m_ViewIDAllocator.AllocateBatch(newId)));
    NET_LOG(kNetworkLogFull, "Allocated %d batches of size %d for player %d", batchCount, kViewIDBatchSize, newId);
    if (m_Peer->Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false))
        NET_LOG(kNetworkLogInfo, "Sent initalization to player %d", newId);
    else
        NET_LOG(kNetworkLogError, "Failed to send initialization message to new client");
    // Buffered calls follow the welcome, because the client needs its player id and batches before
    // it replays them. Scripts are told last, when the player is listed and has been sent both.
    SendBufferedRPCs(record);
    SendToAllNetworkViews(kOnPlayerConnected, newId);
}

void NetworkManager::ClientWelcome(Packet* packet)
{
    m_Stream.SetData(packet->data, packet->length);
    m_Stream.IgnoreBytes(1);
    int32_t ignored = 0, serverId = 0, ownId = 0, batchSize = 0, batchCount = 0;
    // The header is read in full before anything is stored, so a truncated welcome leaves the
    // client as it was.
    if (!m_Stream.Read(ignored) || !m_Stream.Read(serverId) || !m_Stream.Read(ownId) || !m_Stream.Read(batchSize) ||
        !m_Stream.Read(batchCount))
        return;
    m_PlayerID = ownId;
    m_ViewIDAllocator.Initialize(batchSize, m_MinimumAllocatableViewIDs, serverId, ownId);
    int32_t number = 0;
    // Stops at the first failed read, so a count larger than the data adds only the batches really
    // present, and a negative count adds none.
    for (int32_t i = 0; i < batchCount && m_Stream.Read(number); ++i)
        m_ViewIDAllocator.AddReceivedBatch(number);
    // The server becomes this client's entry in the player list, which lets FindPlayer(0) address
    // it for RPCs.
    ConnectedPlayerRecord server;
    server.playerId = serverId;
    server.scopeIndex = 0;
    server.address = packet->systemAddress;
    server.guid = String(packet->guid.ToString().c_str());
    m_Players.push_back(server);
    // The peer counts as a client from here, not from the accepted connection. Scripts are
    // notified afterwards, so their callbacks already see the new role and player id.
    m_PeerType = kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAllNetworkViews(kOnConnectedToServer);
    NET_LOG(kNetworkLogInfo, "Set player ID to %d\n", m_PlayerID);
}

// ---- leaving

void NetworkManager::ConnectionLoss(Packet* packet)
{
    const SystemAddress& sender = packet->systemAddress;
    const int id = packet->data[0] == ID_TIMESTAMP ? DispatchId(packet) : packet->data[0];
    if (IsServer() && ((m_PreviousMasterServerAddress.IsSet() && sender == m_PreviousMasterServerAddress) ||
                       (m_PreviousFacilitatorAddress.IsSet() && sender == m_PreviousFacilitatorAddress)))
        return;
    if (m_TesterAddress.IsSet() && sender == m_TesterAddress)
        return;
    if (IsServer() && m_FacilitatorAddress.IsSet() && sender == m_FacilitatorAddress)
    {
        // A server keeps its facilitator link alive so that clients can still find a way in
        // through NAT; the players are not affected.
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
            NET_LOG(kNetworkLogPlain, "Connection lost to NAT facilitator, reconnecting.\n");
        else
            NET_LOG(kNetworkLogError, "Failed to reconnect to NAT facilitator at %s\n",
                    m_FacilitatorAddress.ToString().c_str());
        return;
    }
    if (m_ProxyAddress.IsSet() && sender == m_ProxyAddress)
    {
        NET_LOG(kNetworkLogFull, "Lost connection to proxy server at %s", sender.ToString().c_str());
        if (IsClient())
            SendToAllNetworkViews(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        const ConnectedPlayerRecord* player = FindPlayer(sender);
        NET_LOG(kNetworkLogInfo, "A client has disconnected from this server. Player ID %d, IP %s",
                player != nullptr ? player->playerId : -1, sender.ToString().c_str());
        PlayerLeaves(sender);
        return;
    }
    NET_LOG(kNetworkLogPlain, "The server has disconnected from the client. Most likely the server has shut down.");
    // Scripts are told while the old role and player list are still in place; both are cleared
    // only afterwards.
    SendToAllNetworkViews(kOnDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// Takes a player off the server's list, with the callbacks run in between. Setting the flag first
// hides the player from GetConnections, while FindPlayer still finds the record until it is
// erased.
void NetworkManager::PlayerLeaves(const SystemAddress& address)
{
    auto found = m_Players.begin();
    while (found != m_Players.end() && found->address != address)
        ++found;
    if (found == m_Players.end() || found->playerId == -1)
    {
        NET_LOG(kNetworkLogError, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    found->disconnecting = true;
    // Id and scope index are copied before the callbacks, which may change m_Players and
    // invalidate the iterator. For the same reason the erase searches again by id.
    const int id = found->playerId;
    const int scope = found->scopeIndex;
    SendToAllNetworkViews(kOnPlayerDisconnected, id);
    FreeScopeIndex(scope);
    m_Players.erase(std::find_if(m_Players.begin(), m_Players.end(),
                                 [&](const ConnectedPlayerRecord& r) { return r.playerId == id; }));
}

// Clears what belongs to one session. NAT, proxy and connection limit settings survive, and the
// view id allocator is left alone because InitializeServer and ClientWelcome set it up anew.
void NetworkManager::ResetState()
{
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused in the old session would otherwise keep the next one from receiving anything.
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_ServerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.Clear();
    m_HighestPlayerID = 0;
    m_PlayerID = -1;
    m_LastSendTime = -1;
    m_WaitingForPong = false;
    m_UsedScopeIndices.clear();
    m_RPCBuffer.clear();
}

// Can be called in any state: without a session it sends no script message but still shuts the
// peer down, which also ends a connection attempt that had not been welcomed yet.
void NetworkManager::Disconnect(int timeoutMs, bool resetSecurity)
{
    if (MasterServerInterface* master = GetMasterServer())
        master->OnGamePeerDisconnect();
    // A negative timeout counts as 0. The role is still set after the shutdown, so the next test
    // can tell whether there was a session to report; ResetState must stay last.
    m_Peer->Shutdown(static_cast<unsigned>(timeoutMs > 0 ? timeoutMs : 0), 0, LOW_PRIORITY);
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAllNetworkViews(kOnDisconnectedFromServer, kNetworkDisconnected);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    ResetState();
}

void NetworkManager::CloseConnection(int player, bool sendDisconnectionNotification)
{
    const ConnectedPlayerRecord* record = FindPlayer(player);
    if (record == nullptr)
    {
        NET_LOG(kNetworkLogError, "Couldn't close connection because the player is not connected.");
        return;
    }
    // A copy, because PlayerLeaves erases the record that this pointer leads to.
    const SystemAddress address = record->address;
    m_Peer->CloseConnection(address, sendDisconnectionNotification, 0, LOW_PRIORITY);
    // A closed connection reports nothing back to its closer: a server's
    // player leaves here, once.
    if (IsServer())
        PlayerLeaves(address);
}

// Has to come before the peer starts. InitializeServer keeps the setting, while ConnectToAddress
// removes it through its Disconnect.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        NET_LOG(kNetworkLogError, "You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr);
}

void NetworkManager::NetworkOnApplicationQuit()
{
    const InputManager* input = GetInputManager();
    // When an input manager exists and no quit was requested, nothing is torn down. Without an
    // input manager the shutdown goes ahead.
    if (input != nullptr && !input->IsQuitRequested())
        return;
    // The session ends first, while its settings still hold; after that the service addresses,
    // limits and flags go back to their defaults.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_FacilitatorAddress = SystemAddress(0, kDefaultFacilitatorPort);
    m_TesterAddress = SystemAddress(0, kDefaultConnectionTesterPort);
    m_Tester.reset();
    m_TesterStatus = -1;
    m_MaxConnections = 0;
    ShutdownPingThread();
    m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.Clear();
}

// ---- settings, groups and queries

void NetworkManager::SetMaxConnections(int count)
{
    // Here -1 means the present number of players: with three connected, the limit becomes 3 and
    // no further player gets in.
    if (count == -1)
        count = static_cast<int>(m_Players.size());
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned short>(count));
    m_MaxConnections = count;
}

void NetworkManager::SetIncomingPassword(const String& password)
{
    // An empty password is passed as null, which removes the requirement.
    m_Peer->SetIncomingPassword(password.Empty() ? nullptr : password.CStr(), static_cast<int>(password.Length()));
}

String NetworkManager::GetIncomingPassword() const
{
    int length = 0;
    // The first call, without a buffer, only asks for the length; the second fills the text that
    // was sized from it.
    m_Peer->GetIncomingPassword(nullptr, &length);
    String text;
    text.Resize(static_cast<size_t>(length));
    m_Peer->GetIncomingPassword(text.GetMutableData(), &length);
    return text;
}

String NetworkManager::GetExternalIP() const
{
    return String(m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false).c_str());
}

void NetworkManager::SetUseNat(bool useNat)
{
    // Leaving early on an unchanged value keeps the plugin from being attached twice or detached
    // when it is not attached.
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (useNat)
        m_Peer->AttachPlugin(m_NatPunchthrough.get());
    else
        m_Peer->DetachPlugin(m_NatPunchthrough.get());
}

void NetworkManager::SetSendingEnabledGlobal(int group, bool enabled)
{
    // Groups share 32 bits by remainder: group 33 uses the bit of group 1, and -1 becomes bit 31.
    // The other group methods compute the bit the same way, so setters and tests agree.
    const uint32_t bit = 1u << (static_cast<unsigned>(group) % 32u);
    m_SendingGroups = enabled ? (m_SendingGroups | bit) : (m_SendingGroups & ~bit);
}

void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    // The flag belongs to one player's record, so it is lost when that player leaves and does not
    // return with a new connection.
    for (ConnectedPlayerRecord& record : m_Players)
        if (record.playerId == player)
        {
            const uint32_t bit = 1u << (static_cast<unsigned>(group) % 32u);
            record.receivingGroups = enabled ? (record.receivingGroups | bit) : (record.receivingGroups & ~bit);
            return;
        }
    NET_LOG(kNetworkLogError, "SetReceivingEnabled failed because the player is not connected.");
}

void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    for (ConnectedPlayerRecord& record : m_Players)
        if (record.playerId == player)
        {
            const uint32_t bit = 1u << (static_cast<unsigned>(group) % 32u);
            record.sendingGroups = enabled ? (record.sendingGroups | bit) : (record.sendingGroups & ~bit);
            NET_LOG(kNetworkLogInfo,
                    enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                    group, player);
            return;
        }
    NET_LOG(kNetworkLogError, "SetSendingEnabled failed because the player is not connected.");
}

bool NetworkManager::IsReceivingEnabled(const SystemAddress& address, int group) const
{
    const ConnectedPlayerRecord* record = FindPlayer(address);
    // An unknown sender counts as disabled, without a log line. For a mask of binary 101, group 2
    // shifts down to 1 and is enabled, while group 1 gives 0.
    return record != nullptr && (record->receivingGroups >> (static_cast<unsigned>(group) % 32u) & 1u) != 0;
}

bool NetworkManager::IsSendingEnabled(const SystemAddress& address, int group) const
{
    const ConnectedPlayerRecord* record = FindPlayer(address);
    if (record == nullptr)
    {
        NET_LOG(kNetworkLogInfo, "NetworkPlayer instance not found for address %s, probably not connected",
                address.ToString().c_str());
        return false;
    }
    return (record->sendingGroups >> (static_cast<unsigned>(group) % 32u) & 1u) != 0;
}

// The pointer leads into m_Players and is valid only until the list changes. Copy what is needed
// before calling anything that adds or removes players, as CloseConnection does.
const ConnectedPlayerRecord* NetworkManager::FindPlayer(int player) const
{
    for (const ConnectedPlayerRecord& record : m_Players)
        if (record.playerId == player)
            return &record;
    return nullptr;
}

const ConnectedPlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address) const
{
    for (const ConnectedPlayerRecord& record : m_Players)
        if (record.address == address)
            return &record;
    return nullptr;
}

// A player who is leaving is no longer listed: "OnPlayerDisconnected" is
// told while its record still answers for its address.
std::vector<int> NetworkManager::GetConnections() const
{
    std::vector<int> ids;
    for (const ConnectedPlayerRecord& record : m_Players)
        if (!record.disconnecting)
            ids.push_back(record.playerId);
    return ids;
}

String NetworkManager::GetIPAddress(int player) const
{
    // Player -2 means this server as seen through its proxy, so the proxy's address is given.
    // GetPort and GetGUID treat it alike; for an unknown player the three return empty text, 0 and
    // "0".
    if (player == -2 && IsServer() && m_UseProxy)
        return String(m_ProxyAddress.ToString(false).c_str());
    const ConnectedPlayerRecord* record = FindPlayer(player);
    return record != nullptr ? String(record->address.ToString(false).c_str()) : String();
}

int NetworkManager::GetPort(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_RelayedPort;
    const ConnectedPlayerRecord* record = FindPlayer(player);
    return record != nullptr ? record->address.port : 0;
}

String NetworkManager::GetGUID(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return String(m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString().c_str());
    const ConnectedPlayerRecord* record = FindPlayer(player);
    return record != nullptr ? record->guid : String("0");
}

String NetworkManager::GetLocalGUID() const
{
    return String(m_Peer->GetMyGUID().ToString().c_str());
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
}

int NetworkManager::GetLocalPort() const
{
    // An inactive peer has no bound port, so it reports 0.
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

int NetworkManager::GetLastPing(int player) const
{
    const ConnectedPlayerRecord* record = FindPlayer(player);
    // An unknown player is not rejected here; the peer is asked about the unassigned address and
    // its answer is returned.
    return m_Peer->GetLastPing(record != nullptr ? record->address : UNASSIGNED_SYSTEM_ADDRESS);
}

double NetworkManager::GetTime() const
{
    // Seconds on the same millisecond clock that stamps a locally made Network.Instantiate, so
    // scripts can compare the two.
    return RakNetGetTime() / 1000.0;
}
