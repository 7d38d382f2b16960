/*
 * Lets animation curves read and write a behaviour's enabled flag as a float. GenerateBinding
 * turns the attribute name into a CRC32, BindValue checks that hash against a concrete object and
 * fills the BoundCurve, and the get and set calls work on the object stored there. One heap
 * instance, s_Binding, is made at registration and lives until unregistration.
 */
#include "Runtime/Mono/Behaviours/BehaviourEnabledBinding.h"

#include <cstring>

#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
BehaviourEnabledBinding* s_Binding = nullptr;

Behaviour* BehaviourOf(const BoundCurve& bind)
{
    return bind.targetObject != nullptr && bind.targetObject->Is<Behaviour>()
               ? static_cast<Behaviour*>(bind.targetObject)
               : nullptr;
}
} // namespace

float BehaviourEnabledBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Behaviour* behaviour = BehaviourOf(bind);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void BehaviourEnabledBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // Curves give floats, so values within 0.001 of zero count as off: 0.0005 disables, while 0.5
    // and -1 enable.
    if (Behaviour* behaviour = BehaviourOf(bind))
        behaviour->SetEnabled(value > 0.001f || value < -0.001f);
}

bool BehaviourEnabledBinding::GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const
{
    if (isPPtrCurve || strcmp(attribute.CStr(), "m_Enabled") != 0)
        return false;
    outBinding.attribute = ComputeCRC32OfString("m_Enabled");
    return true;
}

const TypeDescriptor* BehaviourEnabledBinding::BindValue(Object* target, const CurveBinding& binding,
                                                         BoundCurve& outBind) const
{
    // The hash must be the one GenerateBinding writes, so both have to use the same string. On
    // refusal outBind is left untouched.
    if (target == nullptr || !target->Is<Behaviour>() || binding.isPPtrCurve != 0 ||
        binding.attribute != ComputeCRC32OfString("m_Enabled"))
        return nullptr;
    outBind.targetObject = target;
    outBind.boundPropertyIndex = 0;
    return TypeOf<bool>();
}

void RegisterBehaviourEnabledBinding()
{
    AnimationInterface* animation = GetAnimationInterface();
    // A repeated call keeps the first instance. Without an animation interface nothing is
    // allocated, so a later call can still register.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new BehaviourEnabledBinding();
    animation->RegisterGenericBinding(TypeOf<MonoBehaviour>(), kBehaviourEnabledBindingKind, s_Binding);
}

void UnregisterBehaviourEnabledBinding()
{
    if (s_Binding == nullptr)
        return;
    // The animation module stops using the binding before it goes.
    if (AnimationInterface* animation = GetAnimationInterface())
        animation->RegisterGenericBinding(TypeOf<MonoBehaviour>(), kBehaviourEnabledBindingKind, nullptr);
    delete s_Binding;
    s_Binding = nullptr;
}

const BehaviourEnabledBinding* GetBehaviourEnabledBinding()
{
    return s_Binding;
}
