#pragma once

#include <cstdint>

#include "Runtime/Foundation/ModuleSlots/AnimationBindingInterface.h"

// The animatable properties of one component type: up to 16 attribute paths
// (kept as CRC-32 hashes), each with a value type ("float" or "bool") and a
// getter and setter exchanging a float. The animation system binds a curve's
// attribute path to an index and then reads and writes through it.
class GenericPropertyBinding : public AnimationBindingInterface
{
public:
    static constexpr int kMaxProperties = 16;
    using Getter = float (*)(Object* target);
    using Setter = void (*)(Object* target, float value);

    // A 17th property is refused with an error.
    void AddProperty(const char* attributePath, const TypeDescriptor* valueType, Getter getter, Setter setter);
    int GetCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const override;
    const TypeDescriptor* BindValue(Object* target, const CurveBinding& binding, BoundCurve& outBind) const override;
    String SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return String(); }
    String CurveAttributeToSerializedPath(const BoundCurve&) const override { return String(); }

private:
    // The index of the hash, or -1.
    int FindIndex(uint32_t hash) const;

    uint32_t m_AttributeHashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    const TypeDescriptor* m_ValueTypes[kMaxProperties] = {};
    int m_Count = 0;
};
