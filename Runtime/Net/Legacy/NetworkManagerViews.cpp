// The network manager's views: the view lists, the lookup by id, scene id
// repair, view id allocation and the batch protocol.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"

// Keeps the manager's views in three lists, hands out view ids and moves state updates between
// peers. Linked views sit in m_AllViews, while joining puts a view in either m_SyncViews or
// m_NonSyncViews, and lookup by id searches just those two. State goes out from m_SyncViews at a
// limited rate and arrives through a chain of checks before a view unpacks it. Ids come from
// batches: a server makes its own, while a client asks the server and gets the reply in a later
// call.
#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

namespace
{
// Drops every occurrence and does nothing when the view is absent, so callers need no check first.
void Unlink(std::vector<NetworkView*>& list, NetworkView* view)
{
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}

bool Contains(const std::vector<NetworkView*>& list, const NetworkView* view)
{
    return std::find(list.begin(), list.end(), view) != list.end();
}
} // namespace

void NetworkManager::JoinViewList(NetworkView* view, bool synchronising)
{
    std::vector<NetworkView*>& list = synchronising ? m_SyncViews : m_NonSyncViews;
    // A view already in the wanted list keeps its place. Otherwise it leaves both lists before it
    // is inserted, which keeps it in at most one of them.
    if (Contains(list, view))
        return;
    LeaveViewList(view);
    list.insert(list.begin(), view);
}

void NetworkManager::LeaveViewList(NetworkView* view)
{
    Unlink(m_SyncViews, view);
    Unlink(m_NonSyncViews, view);
}

void NetworkManager::LinkView(NetworkView* view)
{
    // Removing first means that linking a view twice moves it to the front instead of listing it
    // twice.
    Unlink(m_AllViews, view);
    m_AllViews.insert(m_AllViews.begin(), view);
}

void NetworkManager::UnlinkView(NetworkView* view)
{
    Unlink(m_AllViews, view);
}

NetworkView* NetworkManager::LookupNetworkView(const NetworkViewID& id) const
{
    // The synchronised list is searched first, so its view wins if two share an id. A view that is
    // linked but has not joined a list is not found.
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    return nullptr;
}

NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id) const
{
    NetworkView* view = LookupNetworkView(id);
    if (view == nullptr)
        NET_LOG(kNetworkLogError, "View ID %s not found during lookup. Strange behaviour may occur",
                id.ToString().c_str());
    return view;
}

void NetworkManager::PeerError(const SystemAddress& peer, const char* format, ...)
{
    // Longer texts are cut to 511 characters plus the terminator. The key below is built from the
    // format, not the finished text, so messages from one peer that differ only in their view id
    // share a key.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The held count's line ends with the text: it gets its own line break.
    if (m_PeerLines.Take(peer.ToString() + " " + format, std::string(text) + "\n"))
        NET_LOG(kNetworkLogError, "%s", text);
}

NetworkViewID NetworkManager::NewSceneViewID() const
{
    // Scans all linked views, joined or not. Scene ids 3 and 7 give 8, leaving the gaps unused,
    // and no scene ids at all give 1, so 0 stays free to mean invalid.
    uint32_t largest = 0;
    for (const NetworkView* view : m_AllViews)
        if (view->GetViewID().IsSceneID())
            largest = std::max(largest, view->GetViewID().id);
    return NetworkViewID::Scene(largest + 1);
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id) const
{
    // An id passes if it is a non-zero scene id that no other joined view has; the view itself is
    // left out of the comparison. The result is only returned, so the caller has to store it.
    bool valid = id.IsSceneID() && id.id != 0;
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (const NetworkView* other : *list)
            valid = valid && (other == view || other->GetViewID() != id);
    if (valid)
        return id;
    NET_LOG(kNetworkLogPlain, "Fixing invalid scene view ID %s", id.ToString().c_str());
    return NewSceneViewID();
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // A server adds its batches at once, so TakeID below can already use them. A client's batches
    // arrive later through ReceiveViewIDBatch, so this call can only draw on ids it already holds.
    const int batches = m_ViewIDAllocator.BatchesNeeded();
    if (batches > 0 && IsServer())
        for (int i = 0; i < batches; ++i)
            m_ViewIDAllocator.AddOwnBatch(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    else if (batches > 0 && IsClient())
    {
        m_ViewIDAllocator.AddRequested(batches);
        BitStream empty;
        for (int i = 0; i < batches; ++i)
            if (!m_Peer->RPC("__RPCRequestViewIDBatch", &empty, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress,
                             false, nullptr))
                ErrorString("Failed to request view id batch");
    }
    // This can be the unassigned id, which is reported but still returned, so callers must check
    // for it.
    const NetworkViewID id = m_ViewIDAllocator.TakeID();
    if (id.IsUnassigned())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You "
                    "should increase the minimum client NetworkViewID count.");
    NET_LOG(kNetworkLogInfo, "Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

void NetworkManager::RequestViewIDBatch(const RPCParameters& call)
{
    const ConnectedPlayerRecord* player = FindPlayer(call.sender);
    // A player index of -1 means the sender has no index to allocate a batch for.
    if (player == nullptr || player->playerId == -1)
    {
        NET_LOG(kNetworkLogError, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int batch = m_ViewIDAllocator.AllocateBatch(player->playerId);
    BitStream reply;
    reply.Write(static_cast<int32_t>(batch));
    if (m_Peer->RPC("__RPCReceiveViewIDBatch", &reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, call.sender, false, nullptr))
        NET_LOG(kNetworkLogFull, "Sent batch %d of size %d to %d\n", batch, m_ViewIDAllocator.GetBatchSize(),
                player->playerId);
    else
        NET_LOG(kNetworkLogError, "Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(const RPCParameters& call)
{
    // Rounds the bit count up to whole bytes: 33 bits take 5 bytes. The test below therefore uses
    // the bit count itself, because 25 bits would also round up to 4 bytes and look like a full
    // index.
    BitStream in(call.input, (call.numberOfBitsOfData + 7) / 8);
    int32_t batch = 0;
    if (call.numberOfBitsOfData < 32 || !in.Read(batch) || call.sender != m_ServerAddress)
    {
        NET_LOG(kNetworkLogError, "Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddReceivedBatch(batch);
    // Each reply carries one batch, so it takes one off the count that AllocateViewID raised.
    m_ViewIDAllocator.AddRequested(-1);
}

void NetworkManager::RegisterBuiltinProcedures()
{
    // The names must match the strings used in the RPC calls. The handlers capture this, so the
    // manager must outlive their registration.
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate",
                                          [this](RPCParameters& call) { ReceiveNetworkInstantiate(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch",
                                          [this](RPCParameters& call) { ReceiveViewIDBatch(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch",
                                          [this](RPCParameters& call) { RequestViewIDBatch(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy",
                                          [this](RPCParameters& call) { ReceiveNetworkDestroy(call); });
}

// ---- state synchronisation and scope

void NetworkManager::SendStates()
{
    if (!m_Peer->IsActive() || m_Players.empty())
        return;
    const double now = RealtimeNow();
    // At a rate of 20, updates go out at most once every 0.05 seconds.
    if (!(now > m_LastSendTime + 1.0 / m_Sendrate))
        return;
    const SystemAddress own = m_Peer->GetInternalID();
    // Sending never changes the lists, but a view's scripts may: walk a copy.
    const std::vector<NetworkView*> views = m_SyncViews;
    for (NetworkView* view : views)
    {
        // Groups map to 32 mask bits, so group 33 shares bit 1 with group 1.
        if ((m_SendingGroups & (1u << (view->GetGroup() % 32))) == 0)
            continue;
        // A server sends every view that passes the group test, while a client sends only the
        // views it owns, and only to the server.
        if (IsServer())
            view->SendState(view->GetOwnerAddress(), true);
        else if (IsClient() && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
    // Uses the time taken before sending, so the time spent sending counts towards the next
    // interval.
    m_LastSendTime = now;
}

void NetworkManager::ReceiveStateMessage(BitStream& stream, const SystemAddress& sender)
{
    uint8_t id = 0;
    double timestamp = -1;
    if (!stream.Read(id))
        return;
    // A timestamped message carries a 64-bit time in milliseconds and then the real message id:
    // 1500 becomes 1.5 seconds. Without it the timestamp stays -1.
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        if (!stream.Read(time) || !stream.Read(id))
            return;
        timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        PeerError(sender, "Received a state message without a view id from %s", sender.ToString().c_str());
        return;
    }
    const ConnectedPlayerRecord* player = FindPlayer(sender);
    NetworkView* view = LookupNetworkView(viewID);
    if (view == nullptr)
    {
        PeerError(sender, "Received state update for view id' %s' but the NetworkView doesn't exist",
                  viewID.ToString().c_str());
        return;
    }
    // The mask belongs to the sending player. This test also turns away unlisted senders, which is
    // why player can be dereferenced further down.
    if (player == nullptr || (player->receivingGroups & (1u << (view->GetGroup() % 32))) == 0)
    {
        NET_LOG(kNetworkLogInfo,
                "Received state update for view '%s' and ignored it because the channel %d is "
                "disabled.\n",
                viewID.ToString().c_str(), int(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        if (view->GetOwnerAddress().IsSet())
        {
            NET_LOG(kNetworkLogError,
                    "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // With a proxy in use, the server's updates arrive from the proxy's address.
        const SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != server)
        {
            NET_LOG(kNetworkLogError,
                    "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                    sender.ToString().c_str());
            return;
        }
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = player->playerId;
    info.networkView = viewID;
    view->UnpackState(stream, info, id);
}

int NetworkManager::AssignScopeIndex()
{
    // Takes the lowest free index: used, free, used gives 1, and three used ones grow the list and
    // give 3.
    size_t index = 0;
    while (index < m_UsedScopeIndices.size() && m_UsedScopeIndices[index])
        ++index;
    const bool reused = index < m_UsedScopeIndices.size();
    if (reused)
        m_UsedScopeIndices[index] = true;
    else
        m_UsedScopeIndices.push_back(true);
    const int scope = static_cast<int>(index);
    for (NetworkView* view : m_AllViews)
    {
        // A freed index starts again from the initial state.
        if (reused)
            view->ClearInitialStateSent(scope);
        view->SetScopeIndex(scope, true);
    }
    return scope;
}
