/*
 * Keeps the nodes of a cluster in step, one exchange per call of the cluster network phase. The
 * command line decides whether the process gets a master node, a slave node or none, and each node
 * drives a link that owns the transport. The first exchange gathers the slaves and releases them
 * with a start byte; from then on the master publishes the frame state and blocks for
 * acknowledgements, while a slave blocks for the state, acknowledges it and applies it. Writer and
 * reader of the state must keep the same field order, since nothing in the code checks it.
 */
#include "Runtime/Net/Cluster/ClusterNetwork.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Net/Cluster/ClusterInputManager.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
// One channel for each kind of message, so a receiver can tell start, acknowledgement and state
// apart before it looks at the bytes. OpenHost adds three channels to match the ids 0 to 2.
constexpr uint8_t kStartChannel = 0, kAckChannel = 1, kStateChannel = 2;
constexpr uint8_t kStartByte = 'S', kAckByte = 1;
// 15 characters hold the longest dotted IPv4 address, 255.255.255.255.
constexpr size_t kMaxIpLength = 15, kMaxPortLength = 7, kMaxMasterAddressLength = 127;

void LogSNetError(const char* step, uint8_t error)
{
    ErrorString(FormatString("%s SNET Error code: %d", step, error));
}

void Sleep1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A decimal from an optional sign and the leading digits; 0 without digits.
int ReadNumber(const std::vector<String>& values, size_t index, int fallback)
{
    // The fallback stands in for a missing value only. A timeout given as "abc" becomes 0 and not
    // the default of 1000.
    return index < values.size() ? static_cast<int>(strtol(values[index].CStr(), nullptr, 10)) : fallback;
}

// Gives an empty string and not null for a missing value, because the slave link's constructor
// calls strlen on it. The pointer belongs to the list, which must outlive its use.
const char* ValueOr(const std::vector<String>& values, size_t index)
{
    return index < values.size() ? values[index].CStr() : "";
}

// The command-line listing the start-up prints: every argument on its own line.
void ListCommandLine()
{
    for (int i = 0; i < GetCommandLineArgumentCount(); ++i)
        PrintfConsole("%s\n", GetCommandLineArgument(i) != nullptr ? GetCommandLineArgument(i) : "");
}

// Set by StartClusterNetwork and deleted by CleanupClusterNetwork. The interface slot holds the
// same pointer without owning it, and the callbacks and bindings below test it for null.
ClusterNetwork* s_Network = nullptr;
} // namespace

bool ParseClusterAddress(const char* text, String& ip, int& port)
{
    const char* colon = text != nullptr ? strrchr(text, ':') : nullptr;
    if (colon == nullptr)
    {
        ErrorString("Invalid IP format");
        return false;
    }
    const char* slash = static_cast<const char*>(memrchr(text, '/', static_cast<size_t>(colon - text)));
    const char* begin = slash != nullptr ? slash + 1 : text;
    const size_t ipLength = static_cast<size_t>(colon - begin);
    const char* portText = colon + 1;
    const size_t portLength = strlen(portText);
    static const char kAllowed[] = "1234567890*.";
    // The span of the IP part stops at the colon at the latest, as a colon is not in the set, so
    // reaching ipLength means every character before it is allowed. The port text must match up to
    // its end.
    const bool allowed = strspn(begin, kAllowed) >= ipLength && strspn(portText, kAllowed) == portLength;
    if (!allowed || ipLength > kMaxIpLength || portLength > kMaxPortLength)
    {
        ErrorString("Invalid IP or Port");
        return false;
    }
    ip = String(std::string(begin, ipLength).c_str());
    // A port that starts with "*" becomes 0, so "*:*" yields the IP "*" and port 0.
    port = portText[0] == '*' ? 0 : static_cast<int>(strtol(portText, nullptr, 10));
    return true;
}

ClusterLink::~ClusterLink() = default; // the manager's destructor stops its threads and hosts

// Shared by both kinds of link, so master and slave set up the same channels and timeouts. The
// packet and fragment sizes come from each node's own command line.
bool ClusterLink::OpenHost(const char* address, int maxConnections, int packetSize, int fragmentSize)
{
    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 1;
    global.MaxPacketSize = static_cast<uint16_t>(packetSize);
    // Created before the address is parsed, so m_Manager is set even when this returns false and
    // the links can still call through it with host id -1.
    m_Manager = std::make_unique<SNetManager>(global);
    String ip;
    int port = 0;
    if (!ParseClusterAddress(address, ip, port))
        return false;
    SNetConnectionConfig config;
    config.PacketSize = static_cast<uint16_t>(packetSize);
    config.FragmentSize = static_cast<uint16_t>(fragmentSize);
    config.DisconnectTimeout = 100000;
    config.MinUpdateTimeout = 1;
    config.IsAcksLong = 1;
    config.AddChannel(3);
    config.AddChannel(3);
    config.AddChannel(4);
    // A master started for 0 slaves still asks for a topology of one connection.
    SNetHostTopology topology(config, static_cast<uint16_t>(maxConnections > 0 ? maxConnections : 1));
    m_HostId = m_Manager->AddHost(topology, ip == "*" ? nullptr : ip.CStr(), port);
    return m_HostId >= 0;
}

ClusterMasterLink::ClusterMasterLink(const char* ownAddress, int slaveCount, int packetSize, int fragmentSize)
{
    if (!OpenHost(ownAddress, slaveCount, packetSize, fragmentSize))
        ErrorString("Master : Failed to open socket.");
}

// Collects connections until the expected number is reached. No timeout applies, so the master's
// first frame is held until its slaves have come or one of the early exits is taken.
void ClusterMasterLink::WaitForSubscribers(int expected)
{
    // With no slave to wait for the cluster starts at once.
    while (expected > 0)
    {
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0, buffer[3];
        const SNetEventType event =
            m_Manager->ReceiveFromHost(m_HostId, &connection, &channel, buffer, sizeof(buffer), &received, &error);
        if (error != ErrNone)
            LogSNetError("Failed to wait for subscriber.", error);
        if (event == EventConnect)
        {
            m_Subscribers.push_back(connection);
            if (static_cast<int>(m_Subscribers.size()) >= expected)
                return;
            // Skips the sleep so that connections already queued are taken one after another.
            continue;
        }
        // A slave that leaves during the wait ends it, and the cluster starts with those gathered
        // so far. The host id test keeps a master whose socket failed to open from looping
        // forever.
        if (event == EventDisconnect || m_HostId < 0)
            return;
        Sleep1ms();
    }
}

// Must follow WaitForSubscribers, which fills the list. The slaves sit in WaitForStart until this
// one byte arrives.
void ClusterMasterLink::SendStart()
{
    for (int connection : m_Subscribers)
    {
        uint8_t error = 0;
        if (!m_Manager->Send(m_HostId, connection, kStartChannel, &kStartByte, 1, &error))
            LogSNetError("Failed to send start message.", error);
    }
}

// A failed send is only logged and the slave stays in the list. WaitForAcknowledgements then
// settles its fate, by a late answer, a disconnection or the timeout.
void ClusterMasterLink::Publish(const std::vector<uint8_t>& state)
{
    for (int connection : m_Subscribers)
    {
        uint8_t error = 0;
        if (!m_Manager->Send(m_HostId, connection, kStateChannel, state.data(), static_cast<int>(state.size()), &error))
            LogSNetError("Failed to publish.", error);
    }
}

// Returns once as many slaves have acknowledged as are still subscribed. The list can shrink on
// the way, through disconnections and through the timeout, so a lost slave holds the master up for
// a limited time.
void ClusterMasterLink::WaitForAcknowledgements(int timeoutMs)
{
    if (m_Subscribers.empty())
        return;
    const int32_t start = SNetManager::GetNetworkTimestamp();
    std::vector<int> acknowledged;
    for (;;)
    {
        // At most one receive per subscriber before the clock is checked and the thread sleeps, so
        // steady traffic cannot keep the timeout from being seen. The bound is read anew each
        // pass, as a disconnection shortens the list.
        for (size_t pass = 0; pass < m_Subscribers.size(); ++pass)
        {
            int connection = 0, channel = 0, received = 0;
            uint8_t error = 0, buffer[3];
            const SNetEventType event =
                m_Manager->ReceiveFromHost(m_HostId, &connection, &channel, buffer, sizeof(buffer), &received, &error);
            if (error != ErrNone)
                LogSNetError("Failed to read ack.", error);
            if (event == EventData && channel == kAckChannel && received == 1 && buffer[0] == kAckByte)
                acknowledged.push_back(connection);
            else if (event == EventDisconnect)
            {
                PrintfConsole("Server gets a disconnection signal from client %d.\n", connection);
                // Removed from both lists, or the two sizes compared below would no longer speak
                // of the same slaves. When the last slave leaves, both are 0 and the wait ends.
                std::erase(m_Subscribers, connection);
                std::erase(acknowledged, connection);
            }
        }
        const int32_t waited = SNetManager::GetNetworkTimestamp() - start;
        // The limit itself still counts as in time: with 1000 ms the drop comes at 1001. If two of
        // three slaves have answered by then, the list becomes those two, the sizes match and the
        // method returns in the same round.
        if (waited > timeoutMs)
        {
            ErrorString(FormatString("Server timed out waiting for client's acknowledgement. Waited : %d milliseconds "
                                     "and left : %d clients",
                                     waited, static_cast<int>(acknowledged.size())));
            m_Subscribers = acknowledged; // silent slaves are dropped for good
        }
        if (acknowledged.size() == m_Subscribers.size())
            return;
        Sleep1ms();
    }
}

ClusterSlaveLink::ClusterSlaveLink(const char* masterAddress, const char* ownAddress, int packetSize, int fragmentSize)
{
    // An address that is too long is logged and left empty, which Subscribe takes as a sign not to
    // connect.
    if (strlen(masterAddress) > kMaxMasterAddressLength)
        ErrorString("Invalid IP format");
    else
        m_MasterAddress = masterAddress;
    if (!OpenHost(ownAddress, 1, packetSize, fragmentSize))
        ErrorString("Slave : Failed to open socket.");
}

// Starts the connection and keeps its id for SendAcknowledgement and Disconnect. The master counts
// this slave when its own host reports the connect event.
void ClusterSlaveLink::Subscribe()
{
    String ip;
    int port = 0;
    if (m_MasterAddress.Empty() || !ParseClusterAddress(m_MasterAddress.CStr(), ip, port))
        return;
    uint8_t error = 0;
    m_MasterConnection = m_Manager->Connect(m_HostId, ip.CStr(), port, 0, &error);
    if (error != ErrNone)
        LogSNetError("Failed to subscribe.", error);
}

// Blocks until the exact start byte comes on the start channel. Other events are taken from the
// queue and dropped.
void ClusterSlaveLink::WaitForStart()
{
    for (;;)
    {
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0, buffer[1];
        const SNetEventType event =
            m_Manager->ReceiveFromHost(m_HostId, &connection, &channel, buffer, sizeof(buffer), &received, &error);
        if (error != ErrNone)
            LogSNetError("Failed to listen to start.", error);
        if (event == EventData && channel == kStartChannel && received == 1 && buffer[0] == kStartByte)
            return;
        Sleep1ms();
    }
}

// On success state is cut to the bytes received. On a timeout it keeps the size of the receive
// buffer and its content is not a message, so the caller must not read it.
bool ClusterSlaveLink::ReceiveState(std::vector<uint8_t>& state, int timeoutMs)
{
    const int32_t start = SNetManager::GetNetworkTimestamp();
    state.resize(static_cast<size_t>(m_ReceiveBufferSize));
    for (;;)
    {
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        const SNetEventType event = m_Manager->ReceiveFromHost(m_HostId, &connection, &channel, state.data(),
                                                               m_ReceiveBufferSize, &received, &error);
        // Here received holds the size needed, not a size delivered. A message of 200 bytes
        // against the first buffer of 64 sets the size to 220, and the loop receives again without
        // a sleep.
        if (error == ErrMessageTooLong)
        {
            // Grown once to 1.1 times the need, kept for later frames.
            m_ReceiveBufferSize = static_cast<int>(received * 1.1);
            state.resize(static_cast<size_t>(m_ReceiveBufferSize));
            continue;
        }
        if (error != ErrNone)
            LogSNetError("Failed to get sync data.", error);
        if (event == EventData && channel == kStateChannel)
        {
            // The reader takes its end from the vector's size, so the unused rest of the buffer
            // must go. The next call grows the vector again from m_ReceiveBufferSize.
            state.resize(static_cast<size_t>(received));
            return true;
        }
        const int32_t waited = SNetManager::GetNetworkTimestamp() - start;
        if (waited > timeoutMs)
        {
            ErrorString(FormatString("Client timed out waiting for server's data. Waited : %d milliseconds.", waited));
            return false;
        }
        Sleep1ms();
    }
}

void ClusterSlaveLink::SendAcknowledgement()
{
    uint8_t error = 0;
    if (!m_Manager->Send(m_HostId, m_MasterConnection, kAckChannel, &kAckByte, 1, &error))
        LogSNetError("Failed to send ack.", error);
}

void ClusterSlaveLink::Disconnect()
{
    uint8_t error = 0;
    m_Manager->Disconnect(m_HostId, m_MasterConnection, &error);
    if (error != ErrNone)
        LogSNetError("Failed to unsubscibe.", error);
}

ClusterMasterNode::ClusterMasterNode(std::unique_ptr<ClusterMasterLink> link, int expected, int timeoutMs)
    : ClusterNode(true, -1), m_Link(std::move(link)), m_Expected(expected), m_TimeoutMs(timeoutMs)
{
}

// The start handshake runs once, within the first frame. With no slaves the state is still built,
// but nothing is sent and the wait returns at once.
void ClusterMasterNode::Synchronize()
{
    if (!m_Started)
    {
        m_Link->WaitForSubscribers(m_Expected);
        m_Link->SendStart();
        m_Started = true;
    }
    // The state is written after the handshake, so the first message holds the values as they are
    // once all waiting is over.
    m_Link->Publish(WriteClusterState());
    m_Link->WaitForAcknowledgements(m_TimeoutMs);
}

ClusterSlaveNode::ClusterSlaveNode(std::unique_ptr<ClusterSlaveLink> link, int32_t index, int timeoutMs)
    : ClusterNode(false, index), m_Link(std::move(link)), m_TimeoutMs(timeoutMs)
{
}

ClusterSlaveNode::~ClusterSlaveNode()
{
    // Runs before the members are destroyed, while the link and its host still exist to carry the
    // disconnect.
    m_Link->Disconnect();
}

void ClusterSlaveNode::Synchronize()
{
    // Disconnection is final: after one missed state no later frame waits for the master again.
    if (m_Disconnected)
        return;
    if (!m_Subscribed)
    {
        m_Link->Subscribe();
        m_Link->WaitForStart();
        m_Subscribed = true;
    }
    std::vector<uint8_t> state;
    if (!m_Link->ReceiveState(state, m_TimeoutMs))
    {
        m_Disconnected = true; // the node runs on its own from now on
        return;
    }
    // The acknowledgement goes out before the state is applied, so the master can go on while this
    // node is still reading.
    m_Link->SendAcknowledgement();
    ReadClusterState(state);
}

// Packs the frame as four random generator words, then input, time and cluster inputs. A manager
// that is absent adds no bytes and leaves no mark, so both ends need the same set of managers.
std::vector<uint8_t> WriteClusterState()
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        // With the generator's full state copied, scripts on every node draw the same random
        // numbers from here on.
        Rand& random = GetScriptRand();
        writer.Transfer(random.x, "x");
        writer.Transfer(random.y, "y");
        writer.Transfer(random.z, "z");
        writer.Transfer(random.w, "w");
        if (InputManager* input = GetInputManager())
            input->WriteSyncState(writer);
        if (TimeManager* time = GetTimeManager())
            time->WriteSyncState(writer);
    }
    std::vector<uint8_t> state(bytes.Data(), bytes.Data() + bytes.Size());
    // Appended as raw bytes behind the serialized part, 33 for each input: two inputs add 66
    // bytes.
    if (ClusterInputManager* inputs = GetClusterInputManager())
        inputs->WriteClusterValues(state);
    return state;
}

// Mirrors WriteClusterState step by step. A field added, removed or moved there must change here
// too, or everything behind it is read from the wrong place.
void ReadClusterState(const std::vector<uint8_t>& state)
{
    BinaryReadTransfer reader(state.data(), state.size(), 0, kMemTempAlloc);
    Rand& random = GetScriptRand();
    reader.Transfer(random.x, "x");
    reader.Transfer(random.y, "y");
    reader.Transfer(random.z, "z");
    reader.Transfer(random.w, "w");
    if (InputManager* input = GetInputManager())
        input->ReadSyncState(reader);
    if (TimeManager* time = GetTimeManager())
        time->ReadSyncState(reader);
    // The cluster inputs were not written through the transfer, so they are read directly from
    // where the reader stopped.
    size_t offset = reader.GetPosition();
    if (ClusterInputManager* inputs = GetClusterInputManager())
        inputs->ReadClusterValues(state.data(), state.size(), offset);
}

// The server option wins if both are given. With neither, no node is made, Synchronize does
// nothing and the process counts as a master.
void ClusterNetwork::Initialize()
{
    if (HasCommandLineArgument(CommandLineOption::Server))
    {
        // Values by position: slave count, own address, one that is not read here, timeout in
        // milliseconds, packet size, fragment size.
        const std::vector<String> values = GetCommandLineArgumentValues(CommandLineOption::Server);
        const int count = ReadNumber(values, 0, 0);
        auto link = std::make_unique<ClusterMasterLink>(ValueOr(values, 1), count, ReadNumber(values, 4, 3500),
                                                        ReadNumber(values, 5, 3000));
        m_Node = std::make_unique<ClusterMasterNode>(std::move(link), count, ReadNumber(values, 3, 1000));
    }
    else if (HasCommandLineArgument(CommandLineOption::Client))
    {
        // Values by position: node index, master address, own address, timeout in milliseconds,
        // packet size, fragment size.
        const std::vector<String> values = GetCommandLineArgumentValues(CommandLineOption::Client);
        auto link = std::make_unique<ClusterSlaveLink>(ValueOr(values, 1), ValueOr(values, 2),
                                                       ReadNumber(values, 4, 3500), ReadNumber(values, 5, 3000));
        m_Node =
            std::make_unique<ClusterSlaveNode>(std::move(link), ReadNumber(values, 0, 0), ReadNumber(values, 3, 1000));
    }
    else
        return;
    PrintfConsole("Cluster Renderer Log : ARG list\n");
    ListCommandLine();
    // The other nodes wait for this one in each frame, so it has to keep running without the
    // focus.
    SetRunInBackground(true);
}

void ClusterNetwork::Synchronize()
{
    if (m_Node)
        m_Node->Synchronize();
}

bool ClusterNetwork::IsMasterOfCluster()
{
    // A process without a node answers true, so code meant for the master alone also runs outside
    // a cluster.
    return !m_Node || m_Node->IsMaster();
}

bool ClusterNetwork::IsDisconnected()
{
    return !m_Node || m_Node->IsDisconnected();
}

// Destroying the node makes a slave disconnect and frees the link. The network object stays and
// answers as one without a node.
void ClusterNetwork::Shutdown()
{
    m_Node.reset();
}

int32_t ClusterNetwork::GetNodeIndex()
{
    return m_Node ? m_Node->GetNodeIndex() : -1;
}

void ClusterNetwork::SetNodeIndex(int32_t index)
{
    if (m_Node)
        m_Node->SetNodeIndex(index);
}

ClusterNetwork* GetClusterNetwork()
{
    return s_Network;
}

namespace
{
void SynchronizeCluster()
{
    if (s_Network != nullptr)
        s_Network->Synchronize();
}

void ShutdownClusterAtQuit()
{
    if (s_Network != nullptr)
        s_Network->Shutdown();
}

// Differs from the method when there is no network object at all: the answer is then false,
// whereas an object without a node says true.
bool ClusterNetwork_get_isMasterOfCluster()
{
    return s_Network != nullptr && s_Network->IsMasterOfCluster();
}

bool ClusterNetwork_get_isDisconnected()
{
    return s_Network == nullptr || s_Network->IsDisconnected();
}

int32_t ClusterNetwork_get_nodeIndex()
{
    return s_Network != nullptr ? s_Network->GetNodeIndex() : -1;
}

void ClusterNetwork_set_nodeIndex(int32_t index)
{
    if (s_Network != nullptr)
        s_Network->SetNodeIndex(index);
}

// Names and functions are paired by position and both end with null, so an entry must be added to
// both tables at the same place.
const char* const kClusterNetworkBindingNames[] = {
    "SorviEngine.ClusterNetwork::get_isMasterOfCluster", "SorviEngine.ClusterNetwork::get_isDisconnected",
    "SorviEngine.ClusterNetwork::get_nodeIndex", "SorviEngine.ClusterNetwork::set_nodeIndex", nullptr};
const void* const kClusterNetworkBindingFunctions[] = {
    reinterpret_cast<const void*>(&ClusterNetwork_get_isMasterOfCluster),
    reinterpret_cast<const void*>(&ClusterNetwork_get_isDisconnected),
    reinterpret_cast<const void*>(&ClusterNetwork_get_nodeIndex),
    reinterpret_cast<const void*>(&ClusterNetwork_set_nodeIndex), nullptr};

void RegisterClusterNetworkBindings()
{
    RegisterBindingTable(kClusterNetworkBindingNames, kClusterNetworkBindingFunctions);
}

void InitializeClusterNetwork()
{
    GetGlobalCallbacks().graphicsCapsReady.Register(&StartClusterNetwork);
    GetApplicationQuitCallbacks().Register(&ShutdownClusterAtQuit);
}
} // namespace

void StartClusterNetwork()
{
    const BuildSettings* build = GetBuildSettings();
    // The last test makes a repeated graphics callback harmless, as a second network would replace
    // the running one.
    if (build == nullptr || !build->hasClusterRendering || s_Network != nullptr)
        return;
    SetPlayerLoopPhase(PlayerLoopPhase::kClusterNetworkUpdate, &SynchronizeCluster);
    s_Network = new ClusterNetwork();
    SetClusterInterface(s_Network);
    s_Network->Initialize();
}

void CleanupClusterNetwork()
{
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&StartClusterNetwork);
    GetApplicationQuitCallbacks().Unregister(&ShutdownClusterAtQuit);
    // The phase is cleared only if it still holds this function, so that a handler set by someone
    // else survives.
    if (GetPlayerLoopPhase(PlayerLoopPhase::kClusterNetworkUpdate) == &SynchronizeCluster)
        SetPlayerLoopPhase(PlayerLoopPhase::kClusterNetworkUpdate, nullptr);
    if (s_Network == nullptr)
        return;
    // The slot is emptied before the delete, or it would point to a destroyed object.
    if (GetClusterInterface() == s_Network)
        SetClusterInterface(nullptr);
    delete s_Network;
    s_Network = nullptr;
}

void RegisterClusterNetworkModule()
{
    AddModuleScriptBindingsStep(&RegisterClusterNetworkBindings);
    AddModuleInitializeStep(&InitializeClusterNetwork);
    GetModuleCallbacks().cleanup.Register(&CleanupClusterNetwork);
}
