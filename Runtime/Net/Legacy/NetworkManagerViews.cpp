// The network manager's views: the view lists, the lookup by id, scene id
// repair, view id allocation and the batch protocol.
#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"

#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

namespace
{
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
    Unlink(m_AllViews, view);
    m_AllViews.insert(m_AllViews.begin(), view);
}

void NetworkManager::UnlinkView(NetworkView* view)
{
    Unlink(m_AllViews, view);
}

NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id) const
{
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    NET_LOG(kNetworkLogError, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

NetworkViewID NetworkManager::NewSceneViewID() const
{
    uint32_t largest = 0;
    for (const NetworkView* view : m_AllViews)
        if (view->GetViewID().IsSceneID())
            largest = std::max(largest, view->GetViewID().id);
    return NetworkViewID::Scene(largest + 1);
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id) const
{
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
    BitStream in(call.input, (call.numberOfBitsOfData + 7) / 8);
    int32_t batch = 0;
    if (call.numberOfBitsOfData < 32 || !in.Read(batch) || call.sender != m_ServerAddress)
    {
        NET_LOG(kNetworkLogError, "Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddReceivedBatch(batch);
    m_ViewIDAllocator.AddRequested(-1);
}

void NetworkManager::RegisterBuiltinProcedures()
{
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate",
                                          [this](RPCParameters& call) { ReceiveNetworkInstantiate(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch",
                                          [this](RPCParameters& call) { ReceiveViewIDBatch(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch",
                                          [this](RPCParameters& call) { RequestViewIDBatch(call); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy",
                                          [this](RPCParameters& call) { ReceiveNetworkDestroy(call); });
}
