// State synchronisation: the observed component's state packed per send
// round (against the last sent state in the reliable delta mode), the
// arriving state unpacked, and the per-player scope.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// The mode a view starts with. With other values SendState packs the full state and keeps no
// history.
constexpr int kSyncReliableDelta = 1;

// One routine serves both directions: the current values are loaded first, and a reading packer
// replaces them through the references. The sequence of Serialize calls is the wire order, so both
// peers need the same one.
void SerializeTransform(Transform& transform, DeltaBitPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    if (packer.IsReading())
        transform.SetLocalPositionRotationScale(position, rotation, scale);
}

// A rigid body's state through the physics module; false without one (or
// when the component is not a rigid body).
bool SerializeRigidbody(Component& body, DeltaBitPacker& packer)
{
    // The state is fetched even for reading, so a missing module or a component that physics does
    // not accept ends here, before anything is packed or read.
    PhysicsInterface* physics = GetPhysicsInterface();
    RigidbodyState state;
    if (physics == nullptr || !physics->GetRigidbodyState(body, state))
        return false;
    packer.Serialize(state.position, 0.00001f);
    packer.Serialize(state.rotation, 0.0001f);
    packer.Serialize(state.velocity, 0.00001f);
    packer.Serialize(state.angularVelocity, 0.00001f);
    if (packer.IsReading())
        physics->SetRigidbodyState(body, state);
    return true;
}

// A legacy animation's states through the animation module, each as its
// enabled flag, weight and time; false without the module.
bool SerializeAnimation(Component& animation, DeltaBitPacker& packer)
{
    AnimationSyncInterface* sync = GetAnimationSyncInterface();
    if (sync == nullptr)
        return false;
    // A negative count would become a huge size when cast, hence the floor of 0. The count itself
    // is not sent: both peers need the same number of states in the same order, or the values read
    // end up in the wrong states.
    std::vector<AnimationStateRecord> states(static_cast<size_t>(std::max(sync->GetStateCount(animation), 0)));
    const int count = static_cast<int>(states.size());
    sync->GetStates(animation, states.data(), count);
    for (AnimationStateRecord& state : states)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, 0.01f);
        packer.Serialize(state.time, 0.01f);
    }
    // The records are copies, so values read from the stream reach the animation only through this
    // call.
    if (packer.IsReading())
        sync->SetStates(animation, states.data(), count);
    return true;
}

// What a send of one kind logs: the failures direct and through the proxy,
// and the full-level note of each proxied send.
struct StateSendTexts
{
    const char* failure;
    const char* relayedFailure;
    // Used as a format string with the target's address as its one argument, so it needs exactly
    // one %s; the failure texts are printed as plain arguments.
    const char* relayedNote;
};
constexpr StateSendTexts kUpdateTexts = {"Failed to send state update", "Failed to send relayed state update",
                                         "Sending state update relay message through proxy, destination is %s"};
constexpr StateSendTexts kInitialTexts = {"Failed to send initial update", "Failed to send relayed initial update",
                                          "Sending initial state relay message through proxy, destination is %s"};

// Players connected through the proxy get the message wrapped for it.
bool SendTo(NetworkManager& manager, const BitStream& stream, PacketReliability reliability,
            const std::vector<ConnectedPlayerRecord>& targets, const StateSendTexts& texts)
{
    // A failed target is logged and the loop goes on, so one bad connection does not keep the
    // message from the others.
    bool all = true;
    for (const ConnectedPlayerRecord& target : targets)
    {
        bool sent = false;
        if (target.relayed)
        {
            NetworkLogFull(&manager, texts.relayedNote, target.address.ToString().c_str());
            sent = manager.SendThroughProxy(kNetMsgProxyRelayToClient, target.address, stream, reliability);
        }
        else
            sent = manager.GetPeer().Send(&stream, HIGH_PRIORITY, reliability, 0, target.address, false);
        if (!sent)
        {
            NetworkError(&manager, "%s", target.relayed ? texts.relayedFailure : texts.failure);
            all = false;
        }
    }
    return all;
}

void SetBit(std::vector<bool>& bits, size_t index)
{
    // Indexes in the gap read as not set: setting 3 with one bit present gives four bits, with 1
    // and 2 false.
    if (bits.size() <= index)
        bits.resize(index + 1, false);
    bits[index] = true;
}
} // namespace

// What the observed component packs or unpacks; false when nothing can.
static bool SerializeObserved(NetworkView& view, DeltaBitPacker& packer, const NetworkMessageInfo& info, bool reading)
{
    Component* observed = view.GetObserved();
    NetworkManager* manager = GetNetworkManagerPointer();
    if (observed == nullptr)
    {
        if (reading)
            NetworkLogAtLevel(0, kNetworkLogPlain, &view,
                              "Receiving state for an object whose network view exists but the observed object no "
                              "longer exists");
        return false;
    }
    const char* className = observed->GetType() != nullptr ? observed->GetType()->className : "";
    // Rigid bodies and animations are matched by exact class name. A match returns the helper's
    // result directly, so a missing module gives false without the unsupported-type errors at the
    // end.
    if (strcmp(className, "Rigidbody") == 0)
        return SerializeRigidbody(*observed, packer);
    if (Transform* transform = ObjectCast<Transform>(observed))
    {
        SerializeTransform(*transform, packer);
        return true;
    }
    if (strcmp(className, "Animation") == 0)
        return SerializeAnimation(*observed, packer);
    RPCScriptDispatch& scripts = manager != nullptr ? manager->GetScriptDispatch() : GetScriptingRPCDispatch();
    if (scripts.IsScript(*observed))
    {
        GameObject* gameObject = observed->GetGameObject();
        // A script on an inactive object is not called, yet its type still counts as supported;
        // when packing, HasChanges in PackState then decides whether there is something to send.
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            scripts.SerializeScript(*observed, packer, info);
        return true;
    }
    if (reading)
        NetworkError(&view, "Network View synchronization error. Received packet but the observed class is not "
                            "supported as a synchronization type");
    else
        NetworkError(&view,
                     "Network View synchronization of  %s is not supported. Pack the state manually from a "
                     "script.",
                     className);
    return false;
}

bool NetworkView::PackState(BitStream& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>& previous,
                            uint8_t messageId)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    // SendState passes the same stream for updates and initial states, so the earlier content has
    // to go first.
    stream.Reset();
    // The proxy's message byte has to precede everything else, including the timestamp.
    if (manager != nullptr && manager->IsClient() && manager->GetUseProxy())
        stream.Write(static_cast<uint8_t>(kNetMsgProxyClientMessage));
    // RakNet's layout for a timestamped message: ID_TIMESTAMP, the time, then the real message id.
    stream.Write(static_cast<uint8_t>(ID_TIMESTAMP));
    stream.Write(static_cast<uint64_t>(RakNetGetTime()));
    stream.Write(messageId);
    m_ViewID.Write(stream);
    // An empty previous state leaves the packer nothing to compare with; a non-null newState
    // receives the state that the next delta is packed against.
    DeltaBitPacker packer(stream, false, previous.data(), previous.size(), newState);
    NetworkMessageInfo info;
    info.networkView = m_ViewID;
    if (!SerializeObserved(*this, packer, info, false))
        return false;
    // False stands for a state that could not be packed as well as for an unchanged one. The
    // stream holds the header in both cases, so its length does not tell them apart.
    return packer.HasChanges();
}

void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    if (manager == nullptr)
        return;
    std::vector<ConnectedPlayerRecord> updates, initials;
    const std::vector<ConnectedPlayerRecord> players = manager->GetPlayers();
    for (const ConnectedPlayerRecord& player : players)
    {
        // With broadcast, address is the one player left out; otherwise it is the only one served.
        // A client skips this filter and the group test and considers each player in its list.
        const bool addressed = broadcast ? player.address != address : player.address == address;
        if (!manager->IsClient() && !(addressed && (player.sendingGroups & (1u << (m_Group % 32))) != 0))
            continue;
        if (player.scopeIndex < 0)
            continue;
        const size_t index = static_cast<size_t>(player.scopeIndex);
        // A scope index the view has not met is brought into scope and served in this same round.
        if (index >= m_InScope.size())
            SetScopeIndex(player.scopeIndex, true);
        else if (!m_InScope[index])
            continue;
        if (index < m_InitialStateSent.size() && m_InitialStateSent[index])
            updates.push_back(player);
        else
        {
            if (index < m_InitialStateSent.size())
                NetworkInfo(this, "Initial state being sent to index %d", player.scopeIndex);
            // The bit belongs to the scope index and not to the player, so a reused index needs
            // ClearInitialStateSent before its new player can get an initial state.
            SetBit(m_InitialStateSent, index);
            initials.push_back(player);
        }
    }
    const bool delta = m_StateSynchronization == kSyncReliableDelta;
    BitStream stream;
    // Updates go out before initial states because they are packed against m_LastSentState, which
    // an initial send replaces.
    if (!updates.empty())
    {
        std::vector<uint8_t> recorded;
        const std::vector<uint8_t> none;
        if (PackState(stream, delta ? &recorded : nullptr, delta ? m_LastSentState : none, kNetMsgStateUpdate))
        {
            // A delta builds on the message before it, so each one must arrive, and in order. A
            // full state stands alone and may be lost; sequenced delivery drops those that arrive
            // late.
            SendTo(*manager, stream, delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, updates, kUpdateTexts);
            NetworkLogFull(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
            // Reached only when PackState reported changes; otherwise the history stays at the
            // state last sent.
            if (delta)
                m_LastSentState.swap(recorded);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> recorded;
        const std::vector<uint8_t> empty;
        // Packed against an empty history, since a new receiver has none. The result is not used:
        // the message goes out even when no change is reported, and its arrival sets
        // m_InitialStateReceived, without which a peer in delta mode refuses updates.
        PackState(stream, delta ? &recorded : nullptr, empty, kNetMsgStateInitial);
        SendTo(*manager, stream, RELIABLE_ORDERED, initials, kInitialTexts);
        NetworkLogFull(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                       broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        if (delta)
            m_LastSentState.swap(recorded);
    }
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageId)
{
    const bool delta = m_StateSynchronization == kSyncReliableDelta;
    if (messageId == kNetMsgStateInitial)
    {
        // Clearing the history matches the empty one the sender packs initial states against.
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (delta && !m_InitialStateReceived)
    {
        // A delta has no base to build on before the initial state. In the other modes an update
        // carries the full state and is accepted without one.
        NetworkError(this,
                     "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                     "message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    std::vector<uint8_t> recorded;
    // The mode is this peer's own setting and has to match the sender's: a delta read without the
    // history it was packed against would not decode to the sent values.
    DeltaBitPacker packer(stream, true, delta ? m_LastReceivedState.data() : nullptr,
                          delta ? m_LastReceivedState.size() : 0, delta ? &recorded : nullptr);
    SerializeObserved(*this, packer, info, true);
    NetworkLogFull(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Counterpart of the swap in SendState: both ends move on to the new history, so the next
    // delta is read against the state it was packed from.
    if (delta)
        m_LastReceivedState.swap(recorded);
}
