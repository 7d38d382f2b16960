#pragma once

#include <cstdint>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class TypeRegistry;

// A component that can be switched on and off and takes part in per-frame
// work. While it is enabled and its game object is active in the hierarchy
// it is a member of the lists or registries its class chooses
// (AddToManager / RemoveFromManager). Serialized: the Component fields, then
// m_Enabled "UInt8".
class Behaviour : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Behaviour, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Behaviour(MemoryLabel label, ObjectCreationMode mode);

    // Runs the base operation, then joins or leaves as the state asks.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // Leaves the lists when the component stops being active.
    void Deactivate(DeactivateMode mode) override;
    bool IsBehaviour() const override { return true; }
    bool GetEnabled() const override { return IsEnabledByteSet(); }
    // Whether the serialized "m_Enabled" byte is set; the enabled query of
    // the behaviours that keep no state of their own.
    bool IsEnabledByteSet() const { return m_Enabled != 0; }
    // Nothing when the value is the current one.
    void SetEnabled(bool enabled) override;

    // The operations the three update lists call; empty here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Join and leave the lists or registries of the class.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // When the behaviour is a member: clears the flag and leaves.
    void LeaveUpdateListIfJoined();
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // Registers the class; its initialisation makes the three update lists
    // and its cleanup destroys them.
    static void RegisterType(TypeRegistry& registry);
    // The registered descriptor of Behaviour, the base its derived classes name.
    static const TypeDescriptor* GetTypeDescriptor() { return TypeOf<Behaviour>(); }

private:
    void UpdateManagerMembership();

    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};
