#pragma once

#include <cstdint>

#include "Runtime/Foundation/ModuleSlots/AnimationBindingInterface.h"

// How animation curves bind to the enabled state of script behaviours: one
// property, "m_Enabled", animated as a boolean; the bound object is the
// behaviour.
class BehaviourEnabledBinding final : public AnimationBindingInterface
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const override;
    const TypeDescriptor* BindValue(Object* target, const CurveBinding& binding, BoundCurve& outBind) const override;
    String SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return String(); }
    String CurveAttributeToSerializedPath(const BoundCurve&) const override { return String(); }
};

// The binding kind script behaviours register under with the animation module.
constexpr int kBehaviourEnabledBindingKind = 24;

// Made and registered for MonoBehaviour when the animation module is present
// (its interface installed); withdrawn and freed by the cleanup.
void RegisterBehaviourEnabledBinding();
void UnregisterBehaviourEnabledBinding();
const BehaviourEnabledBinding* GetBehaviourEnabledBinding();
