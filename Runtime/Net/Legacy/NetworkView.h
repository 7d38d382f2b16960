#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Net/Legacy/NetworkRPC.h"
#include "Runtime/Net/Legacy/NetworkViewID.h"
#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Component;
class TypeRegistry;

// The legacy network's component of a game object ("NetworkView", 148): the
// view id that addresses the object on every peer, the observed component
// whose state is synchronised, the group and the per-player scope. While it
// is active and enabled it sits in one of the manager's two view lists
// (synchronising or not, chosen when it joins); from creation to destruction
// it sits in the manager's list of all views.
class NetworkView : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    void AddToManager() override;
    void RemoveFromManager() override;
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // The observed component defaults to the game object's Transform.
    void Reset() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Assigns the id, the owner address and the in-scope bits.
    void SetViewID(const NetworkViewID& id);
    // Scene ids are fixed while not in play mode.
    void SetupSceneViewID();

    unsigned GetGroup() const { return m_Group; }
    // Groups 0 to 31; others are refused.
    void SetGroup(unsigned group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Component* GetObserved() const;
    void SetObserved(Component* component);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // Remote procedure calls from this view; the arguments are the script
    // dispatch's opaque list.
    void RPC(const char* name, int mode, void* arguments);
    void RPCToPlayer(const char* name, int target, void* arguments);

    // State synchronisation.
    void SendState(const SystemAddress& address, bool broadcast);
    bool PackState(BitStream& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>& previous,
                   uint8_t messageId);
    void UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageId);

    // Scope per player scope index.
    bool SetScope(int player, bool relevant);
    void SetScopeIndex(int index, bool inScope);
    // A scope index freed and handed out again starts from the initial state.
    void ClearInitialStateSent(int index);
    void SetInitialStateReceived(bool received) { m_InitialStateReceived = received; }

private:
    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    SystemAddress m_OwnerAddress{0, 0};
    unsigned m_Group = 0;
    int m_StateSynchronization = 1;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_InScope;
    bool m_InitialStateReceived = false;
};
