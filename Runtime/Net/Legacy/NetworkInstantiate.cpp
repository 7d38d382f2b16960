// Network instantiation and destruction: a prefab copied on every peer with
// the same view ids, and the destruction of views and of a player's views.
#include <algorithm>
#include <string>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

// Expands to this and m_DebugLevel, so it works only inside NetworkManager members; the free
// functions below cannot use it.
#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

namespace
{
// Stands in the payload's one-byte component field for the game object itself; other values are an
// index into the prefab's components.
constexpr uint8_t kWholeGameObject = 255;
constexpr const char* kInstantiateName = "__RPCNetworkInstantiate";
constexpr const char* kDestroyName = "__RPCNetworkDestroy";

// The network views of a hierarchy: a game object's own in component order,
// then its children's, depth first.
void CollectViews(Transform& transform, std::vector<NetworkView*>& out)
{
    // The order is part of the protocol: the sender collects ids for the views in this order and
    // the receiver hands them out by position, so the third id must meet the third view on each
    // peer. A change to this walk has to reach all peers together.
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject != nullptr)
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (NetworkView* view = ObjectCast<NetworkView>(gameObject->GetComponentAtIndex(i)))
                out.push_back(view);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectViews(*transform.GetChild(i), out);
}

// Accepts a game object or one of its components and gives the game object; an object that is
// neither gives null, which callers must test.
GameObject* GameObjectOf(Object* object)
{
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject;
    Component* component = ObjectCast<Component>(object);
    return component != nullptr ? component->GetGameObject() : nullptr;
}

void DestroyViewObject(NetworkView& view)
{
    if (GameObject* gameObject = view.GetGameObject())
        DestroyObjectDelayed(gameObject, -1);
}
} // namespace

// Allocates one view id for each view in the prefab, packs the request and sends it as a buffered
// RPC, then decodes the same payload locally. The caller's copy is therefore built by the code the
// receivers run, with identical ids. Failures before the send return null and allocate no ids.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    unsigned group)
{
    if (m_PeerType == kDisconnected)
    {
        NET_LOG(kNetworkLogError, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* gameObject = GameObjectOf(&prefab);
    if (gameObject == nullptr)
    {
        NET_LOG(kNetworkLogError, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // The GUID table is keyed by game object, so a component reference is looked up through its
    // owner. Scene objects, which are not in the table, stop here.
    const GUID* guid = GetPrefabGUID(gameObject->GetInstanceID());
    if (guid == nullptr)
    {
        NET_LOG(kNetworkLogError, "The object %s must be a prefab in the project view.", prefab.GetName());
        return nullptr;
    }
    const int index = ObjectCast<GameObject>(&prefab) != nullptr
                          ? kWholeGameObject
                          : gameObject->GetComponentIndex(static_cast<Component*>(&prefab));
    std::vector<NetworkView*> views;
    if (Transform* transform = gameObject->GetTransform())
        CollectViews(*transform, views);
    std::vector<NetworkViewID> ids;
    for (size_t i = 0; i < views.size(); ++i)
        ids.push_back(AllocateViewID());

    // Field order is the wire format: group, the GUID words, component index, position, rotation,
    // id count, ids. InstantiateFromPayload reads the same sequence, and ReceiveNetworkInstantiate
    // relies on the group being first.
    BitStream payload;
    DeltaBitPacker packer(payload, false);
    int32_t groupValue = static_cast<int32_t>(group);
    packer.Serialize(groupValue);
    for (uint32_t word : guid->data)
    {
        int32_t value = static_cast<int32_t>(word);
        packer.Serialize(value);
    }
    // The index travels as a char and is turned back through uint8_t on arrival: 255 may be held
    // as -1 here, yet the receiver compares 255 again.
    char component = static_cast<char>(index);
    packer.Serialize(component);
    Vector3f where = position;
    Quaternionf turn = rotation;
    packer.Serialize(where, 0);
    packer.Serialize(turn, 0);
    int32_t count = static_cast<int32_t>(ids.size());
    packer.Serialize(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);

    // A prefab without views is still sent, under the unassigned id, because there is no first id
    // to name.
    PerformRPC(kInstantiateName, kRPCAllBuffered, payload, ids.empty() ? NetworkViewID::GetUnassigned() : ids.front(),
               group);
    // Decoding must start at the group again, so the stream is rewound before it is reused.
    payload.ResetReadPointer();
    return InstantiateFromPayload(payload, m_Peer->GetInternalID(), RakNetGetTime());
}

// Builds the copy for both the local caller and a remote request. Everything is decoded and
// checked before the clone is made, so a rejected payload leaves no object behind.
Object* NetworkManager::InstantiateFromPayload(BitStream& payload, const SystemAddress& sender, uint64_t timestamp)
{
    DeltaBitPacker packer(payload, true);
    int32_t group = 0, count = 0;
    GUID guid;
    char component = 0;
    Vector3f position;
    Quaternionf rotation;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(component);
    packer.Serialize(position, 0);
    packer.Serialize(rotation, 0);
    packer.Serialize(count);
    // Each packed id takes at least 16 bits: a larger count cannot be real.
    if (!packer.IsOk() || count < 0 || static_cast<size_t>(count) > payload.GetNumberOfUnreadBits() / 16)
    {
        NET_LOG(kNetworkLogError,
                "Network.Instantiate received non-matching number of view id's as contained in prefab");
        return nullptr;
    }
    // The count is bounded by now: with 160 unread bits, 160 / 16 allows at most 10 ids, so a
    // damaged count cannot ask for a huge vector.
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);

    auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NET_LOG(
            kNetworkLogError,
            "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NET_LOG(kNetworkLogError, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    // A component index selects that component as the object to clone, so the caller gets back the
    // kind of object it passed to Instantiate.
    Object* original = prefab;
    const uint8_t index = static_cast<uint8_t>(component);
    if (index != kWholeGameObject)
    {
        if (index >= prefab->GetComponentCount())
        {
            NET_LOG(kNetworkLogError, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        original = prefab->GetComponentAtIndex(index);
    }
    // The copies take the received ids before they wake, so the views join
    // their lists with their final ids.
    ClonePairList pairs(kMemTempAlloc);
    Object* clone = CloneObjectImpl(nullptr, original, pairs);
    GameObject* cloneObject = GameObjectOf(clone);
    Transform* transform = cloneObject != nullptr ? cloneObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return clone;
    clone->SetName((std::string(original->GetName()) + "(Clone)").c_str());
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    std::vector<NetworkView*> views;
    CollectViews(*transform, views);
    // Pairs by position up to the shorter list. With three views and two ids, the first two views
    // get theirs, the third keeps the id it had, and the mismatch is logged without dropping the
    // copy.
    for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
        views[i]->SetViewID(ids[i]);
    if (views.size() != ids.size())
        NET_LOG(kNetworkLogError,
                "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Waking comes after the name, transform and ids are set, so awake code sees final values.
    // Each clone is looked up by instance id, and one that no longer exists is skipped.
    ActivationAwakeQueue awake;
    for (const ClonePair& pair : pairs)
        if (Object* made = Object::FindByInstanceID(pair.cloneInstanceID))
        {
            made->SetHideFlags(0);
            awake.Add(*made);
        }
    awake.AwakeAll(kAwakeModeCloned);
    // Packet times are milliseconds and scripts get seconds: 1500 becomes 1.5.
    NetworkMessageInfo info;
    info.timestamp = static_cast<double>(timestamp) / 1000.0;
    info.sender = PlayerIndexOf(sender);
    GetScriptDispatch().CallOnNetworkInstantiate(*transform, info);
    return clone;
}

// Reads only the group at first, to decide whether this sender may use it. A refused request is
// neither instantiated nor passed to RelayAndBufferRPC.
void NetworkManager::ReceiveNetworkInstantiate(RPCParameters& call)
{
    BitStream data;
    data.SetDataBits(call.input, call.numberOfBitsOfData);
    int32_t group = 0;
    if (!data.Read(group))
        return;
    if (!IsReceivingEnabled(call.sender, group))
    {
        NET_LOG(kNetworkLogInfo, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Two rewinds: one so the full decode sees the group again, one so the relay gets the payload
    // from its start.
    data.ResetReadPointer();
    InstantiateFromPayload(data, call.sender, call.remoteTimestamp);
    data.ResetReadPointer();
    RelayAndBufferRPC(kInstantiateName, kRPCAllBuffered, NetworkViewID::GetUnassigned(), static_cast<unsigned>(group),
                      call.remoteTimestamp, call.sender, data);
}

// Destroys the local object first, then tells the others. A view that is unknown here ends the
// call with an error and nothing is sent.
void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    NET_LOG(kNetworkLogInfo, "Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = FindNetworkView(viewID);
    if (view == nullptr)
    {
        NET_LOG(kNetworkLogError, "Couldn't destroy object because the associate network view was not found");
        return;
    }
    // The group is read while the view is known to be alive, since the broadcast below still needs
    // it.
    const unsigned group = view->GetGroup();
    DestroyViewObject(*view);
    m_Stream.Reset();
    viewID.Write(m_Stream);
    // A client tells only player 0, the server, and ReceiveNetworkDestroy there passes the message
    // on to the remaining peers.
    if (IsClient())
    {
        if (const ConnectedPlayerRecord* server = FindPlayer(0))
            SendRPCToPlayer(kDestroyName, *server, m_Stream, group, nullptr);
    }
    else
        BroadcastRPC(kDestroyName, m_Stream, UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

void NetworkManager::ReceiveNetworkDestroy(RPCParameters& call)
{
    BitStream data;
    data.SetDataBits(call.input, call.numberOfBitsOfData);
    NetworkViewID id;
    id.Read(data);
    NET_LOG(kNetworkLogFull, "Network destroying view ID '%s'", id.ToString().c_str());
    unsigned group = 0;
    if (NetworkView* view = FindNetworkView(id))
    {
        group = view->GetGroup();
        DestroyViewObject(*view);
    }
    else
        NET_LOG(kNetworkLogError,
                "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                id.ToString().c_str());
    // The server relays even when it did not find the view itself, using group 0 then, because
    // other peers may still have it. The sender is left out, as it has already destroyed its own
    // copy.
    if (IsServer())
    {
        data.ResetReadPointer();
        BroadcastRPC(kDestroyName, data, call.sender, nullptr, group);
    }
}

// Ownership comes from the allocator's record of the view id, not from the view. A client may name
// only itself; a server may name any player.
void NetworkManager::DestroyPlayerObjects(int player)
{
    if (IsClient() && player != m_PlayerID)
    {
        NET_LOG(kNetworkLogError, "A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NET_LOG(kNetworkLogInfo, "Destroying objects belonging to player %d", player);
    bool destroyed = false;
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
    {
        // Works on a copy because destroying views may alter the manager's lists during the loop.
        const std::vector<NetworkView*> snapshot = *list;
        for (NetworkView* view : snapshot)
            if (m_ViewIDAllocator.FindOwner(view->GetViewID()) == player)
            {
                Destroy(view->GetViewID());
                destroyed = true;
            }
    }
    if (!destroyed)
        NET_LOG(kNetworkLogPlain, "No objects for the given player ID were deleted %d", player);
}
