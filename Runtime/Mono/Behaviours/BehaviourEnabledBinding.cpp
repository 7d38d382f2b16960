#include "Runtime/Mono/Behaviours/BehaviourEnabledBinding.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
BehaviourEnabledBinding* s_Binding = nullptr;
}

float BehaviourEnabledBinding::GetFloatValue(Behaviour& bound) const
{
    return bound.GetEnabled() ? 1.0f : 0.0f;
}

void BehaviourEnabledBinding::SetFloatValue(Behaviour& bound, float value) const
{
    bound.SetEnabled(value > 0.001f || value < -0.001f);
}

void BehaviourEnabledBinding::SetObjectReferenceValue(Behaviour&, int32_t) const {}

int32_t BehaviourEnabledBinding::GetObjectReferenceValue(Behaviour&) const
{
    return 0;
}

bool BehaviourEnabledBinding::Bind(const char* attributeName, bool isObjectReference) const
{
    return !isObjectReference && attributeName != nullptr && strcmp(attributeName, "m_Enabled") == 0;
}

const TypeDescriptor* BehaviourEnabledBinding::GetValueType() const
{
    return TypeOf<bool>();
}

void RegisterBehaviourEnabledBinding()
{
    if (GetAnimationInterface() == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new BehaviourEnabledBinding();
}

void UnregisterBehaviourEnabledBinding()
{
    delete s_Binding;
    s_Binding = nullptr;
}

const BehaviourEnabledBinding* GetBehaviourEnabledBinding()
{
    return s_Binding;
}
