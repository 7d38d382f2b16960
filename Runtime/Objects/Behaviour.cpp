/*
 * Keeps m_IsAdded in step with AddToManager and RemoveFromManager, so the joins and leaves made
 * here alternate. Loading and SetEnabled compare the wanted state with the flag and act on a
 * difference; Deactivate leaves outright and keeps m_Enabled.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{
constexpr TransferMetaFlags kEnabledMetaFlags = 257;
}

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

void Behaviour::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    UpdateManagerMembership();
}

void Behaviour::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // The wanted state is not evaluated here: the behaviour leaves even while it is still enabled,
    // and a later OnCreatedOrLoaded can join it again.
    LeaveUpdateListIfJoined();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership();
}

void Behaviour::LeaveUpdateListIfJoined()
{
    if (m_IsAdded == 0)
        return;
    m_IsAdded = 0;
    RemoveFromManager();
}

void Behaviour::UpdateManagerMembership()
{
    GameObject* gameObject = GetGameObject();
    const bool shouldBeAdded = gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled != 0;
    if (shouldBeAdded == (m_IsAdded != 0))
        return;
    // The flag changes first: a re-entrant evaluation from inside the call
    // sees the new state.
    m_IsAdded = shouldBeAdded ? 1 : 0;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    // m_Enabled takes a single byte, so the stream is aligned before a derived class transfers its
    // own fields. Every transfer kind runs this same step, which keeps their layouts equal.
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::RegisterType(TypeRegistry& registry)
{
    ObjectClassInfo info{8, "Behaviour", "", true};
    info.initCallback = &CreateBehaviourManagers;
    info.cleanupCallback = &DestroyBehaviourManagers;
    RegisterObjectClass<Behaviour>(registry, info);
}
