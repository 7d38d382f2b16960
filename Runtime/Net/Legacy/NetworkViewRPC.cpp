// The calls a view sends: the header, the arguments packed by the scripts'
// dispatch, the local delivery of calls to all, and the targeted call.
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// The manager when a connection runs and the view's group may send.
NetworkManager* SendingManager(const NetworkView& view, const char* name)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    if (manager == nullptr || manager->GetPeerType() == kDisconnected)
    {
        NetworkError(&view, "Can't send RPC function since no connection was started.");
        return nullptr;
    }
    // The group is a bit position: group 5 tests the mask against 32.
    if ((manager->GetSendingGroupMask() & (1u << (view.GetGroup() % 32))) == 0)
    {
        NetworkInfo(&view, "RPC %s is ignored since the group of its network view is disabled.", name);
        return nullptr;
    }
    return manager;
}

// Ordinary and targeted calls share this header: the packed id, then the mode cut to its low three
// bits.
void WriteHeader(BitStream& stream, const NetworkViewID& id, int mode)
{
    id.Write(stream);
    const uint8_t bits = static_cast<uint8_t>(mode & 7);
    stream.WriteBits(&bits, kRPCModeBits);
}
} // namespace

// Packs header and arguments once, then uses the same stream for local delivery and for sending,
// in that order.
void NetworkView::RPC(const char* name, int mode, void* arguments)
{
    NetworkManager* manager = SendingManager(*this, name);
    GameObject* gameObject = GetGameObject();
    if (manager == nullptr || gameObject == nullptr)
        return;
    BitStream stream;
    WriteHeader(stream, m_ViewID, mode);
    const size_t header = stream.GetNumberOfBitsUsed();
    RPCScriptDispatch& scripts = manager->GetScriptDispatch();
    // The arguments are appended behind the header; when this fails, nothing is delivered or sent.
    if (!scripts.FindAndMarshal(*gameObject, name, arguments, stream))
        return;
    // The test looks at the low two bits, so the third bit, which the header also carries, does
    // not prevent local delivery.
    if ((mode & 3) == kRPCAll)
    {
        // The local scripts need the arguments alone, so reading starts at the bit after the
        // header.
        stream.SetReadOffset(header);
        NetworkMessageInfo info;
        info.timestamp = RakNetGetTime() / 1000.0;
        info.sender = manager->PlayerIndexOf(manager->GetPeer().GetInternalID());
        info.networkView = m_ViewID;
        scripts.InvokeRPCOnScripts(*gameObject, name, stream, info);
    }
    manager->PerformRPC(name, mode, stream, m_ViewID, m_Group);
}

void NetworkView::RPCToPlayer(const char* name, int target, void* arguments)
{
    NetworkManager* manager = SendingManager(*this, name);
    GameObject* gameObject = GetGameObject();
    if (manager == nullptr || gameObject == nullptr)
        return;
    BitStream stream;
    WriteHeader(stream, m_ViewID, kRPCTarget);
    // A 0 bit marks a call sent straight to its target. A client that does not know the target
    // sends to player 0 instead, with a 1 bit and the 32-bit target index ahead of the arguments,
    // so the flag has to be written before marshalling.
    const ConnectedPlayerRecord* player = manager->FindPlayer(target);
    if (player != nullptr)
        stream.Write0();
    else if (manager->IsClient() && (player = manager->FindPlayer(0)) != nullptr)
    {
        stream.Write1();
        stream.Write(static_cast<int32_t>(target));
    }
    else
    {
        NetworkError(this, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    // The record may move while scripts run: keep a copy.
    const ConnectedPlayerRecord to = *player;
    if (manager->GetScriptDispatch().FindAndMarshal(*gameObject, name, arguments, stream))
    {
        const uint64_t now = RakNetGetTime();
        manager->SendRPCToPlayer(name, to, stream, m_Group, &now);
    }
}
