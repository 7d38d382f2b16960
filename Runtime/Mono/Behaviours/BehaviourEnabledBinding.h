#pragma once

#include <cstdint>

class Behaviour;
struct TypeDescriptor;

// How animation curves bind to the enabled state of script behaviours: one
// property, "m_Enabled", animated as a boolean.
class BehaviourEnabledBinding
{
public:
    virtual ~BehaviourEnabledBinding() = default;

    // The operations the animation module calls, in slot order.
    virtual float GetFloatValue(Behaviour& bound) const;
    virtual void SetFloatValue(Behaviour& bound, float value) const;
    virtual void SetObjectReferenceValue(Behaviour& bound, int32_t instanceID) const;
    virtual int32_t GetObjectReferenceValue(Behaviour& bound) const;
    virtual bool Bind(const char* attributeName, bool isObjectReference) const;
    virtual const TypeDescriptor* GetValueType() const;
    virtual const char* GetPropertyName() const { return ""; }
    virtual const char* GetSerializedPropertyName() const { return ""; }
};

// The binding kind script behaviours register under with the animation module.
constexpr int kBehaviourEnabledBindingKind = 24;

// Made when the animation module is present (its interface installed), freed
// by the cleanup; null otherwise.
void RegisterBehaviourEnabledBinding();
void UnregisterBehaviourEnabledBinding();
const BehaviourEnabledBinding* GetBehaviourEnabledBinding();
