/*
 * Keeps a view registered with the network manager over its life and maintains the id, owner,
 * group and scope bits that sending relies on. Loading links the view, settles its scene id and
 * then stamps the level prefix; destruction takes it out of the manager's lists again. SetViewID
 * derives the owner address from the id through the manager's allocator. The scope methods edit
 * m_InScope and m_InitialStateSent, which SendState reads by player scope index.
 */
#include "Runtime/Net/Legacy/NetworkView.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

void NetworkView::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{148, "NetworkView"};
    info.facts.allowMultiple = true;
    RegisterObjectClass<NetworkView>(registry, info);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    // A remap pass visits just m_Observed, the object reference declared in this class. The other
    // passes leave out m_Group, the owner address and the state buffers, so these are not stored
    // with the view.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Observed, "m_Observed");
        return;
    }
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

// The list is picked from the mode at this moment; SetStateSynchronization stores a number and
// does not itself move a view that has already joined.
void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->JoinViewList(this, m_StateSynchronization != 0);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->LeaveViewList(this);
}

void NetworkView::BeforeDestroy()
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
    {
        manager->LeaveViewList(this);
        manager->UnlinkView(this);
    }
    Super::BeforeDestroy();
}

void NetworkView::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    NetworkManager* manager = GetNetworkManagerPointer();
    if (manager == nullptr)
        return;
    manager->LinkView(this);
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        SetupSceneViewID();
    // Comes after SetupSceneViewID, which may replace the whole id. The stored form of an id has
    // no level prefix, so the manager's current one is filled in here.
    if ((awakeMode & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.levelPrefix = static_cast<uint32_t>(manager->GetLevelPrefix());
}

void NetworkView::Reset()
{
    Super::Reset();
    if (m_Observed.GetInstanceID() == 0 && GetGameObject() != nullptr)
        SetObserved(GetGameObject()->GetTransform());
}

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPointer();
    if (manager == nullptr || IsPlayModeActive())
        return;
    if (!m_ViewID.IsUnassigned())
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
    else
    {
        NetworkInfo(this, "Allocating scene view ID to new object");
        m_ViewID = manager->NewSceneViewID();
    }
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    NetworkLogFull(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                   id.ToString().c_str());
    if (manager != nullptr)
    {
        const int owner = manager->GetViewIDAllocator().FindOwner(id);
        // Only the server looks up another player's address; a client stores 0, 0 for a view it
        // does not own.
        if (owner == manager->GetPlayerID())
            m_OwnerAddress = manager->GetPeer().GetInternalID();
        else if (manager->IsServer())
        {
            const ConnectedPlayerRecord* player = manager->FindPlayer(owner);
            m_OwnerAddress = player != nullptr ? player->address : UNASSIGNED_SYSTEM_ADDRESS;
        }
        else
            m_OwnerAddress = SystemAddress(0, 0);
        // Scope indexes new to the view start in scope, while known bits keep their value: with
        // one bit and three scopes, bits 1 and 2 become true and bit 0 stays.
        const size_t scopes = manager->GetScopeIndexCount();
        if (m_InScope.size() < scopes)
            m_InScope.resize(scopes, true);
    }
    m_ViewID = id;
}

void NetworkView::SetGroup(unsigned group)
{
    // Senders test bit m_Group % 32 of a group mask, so 32 would land on the bit of group 0.
    if (group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* component)
{
    // Instance id 0 means no component; Reset tests for it before applying its default.
    m_Observed.SetInstanceID(component != nullptr ? component->GetInstanceID() : 0);
}

bool NetworkView::SetScope(int player, bool relevant)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    const ConnectedPlayerRecord* record = manager != nullptr ? manager->FindPlayer(player) : nullptr;
    if (record == nullptr || record->scopeIndex == -1)
    {
        NetworkError(this, "Player index %d not found when setting scope in network view %s", player,
                     m_ViewID.ToString().c_str());
        return false;
    }
    SetScopeIndex(record->scopeIndex, relevant);
    return true;
}

void NetworkView::SetScopeIndex(int index, bool inScope)
{
    if (index < 0)
        return;
    const size_t at = static_cast<size_t>(index);
    const char* state = inScope ? "in" : "out of";
    if (at < m_InScope.size())
    {
        m_InScope[at] = inScope;
        NetworkInfo(this, "Scope index %d is now %s scope for %s", index, state, m_ViewID.ToString().c_str());
        return;
    }
    // Indexes skipped by the growth are out of scope: setting index 4 with two bits present makes
    // five, and 2 and 3 read false.
    m_InScope.resize(at + 1, false);
    m_InScope[at] = inScope;
    NetworkInfo(this, "New scope index %d is now %s scope for %s", index, state, m_ViewID.ToString().c_str());
}

void NetworkView::ClearInitialStateSent(int index)
{
    // An index past the end needs no clearing, since SendState treats it as not yet sent.
    if (index < 0 || static_cast<size_t>(index) >= m_InitialStateSent.size())
        return;
    m_InitialStateSent[static_cast<size_t>(index)] = false;
    NetworkInfo(this, "Initial state being sent to index %d", index);
}
