#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

class Object;
struct TypeDescriptor;

// The records through which the animation system binds a curve to a
// property and then reads and writes it. Declared here so that components
// below the animation code can offer bindings.

// What a curve names: its hashed path and attribute, the script (by instance
// id) and class it belongs to. The animation code's own GenericBinding holds
// the same fields with the script as a reference.
struct CurveBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0; // instance id of the script, 0 for none
    int32_t typeID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};

// A bound curve: the target and the index its binding gave.
struct BoundCurve
{
    Object* targetObject = nullptr;
    int32_t boundPropertyIndex = 0;
};

// The operations of one binding type, in slot order.
class AnimationBindingInterface
{
public:
    virtual ~AnimationBindingInterface() = default;
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int32_t value) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const = 0;
    // The value type of the bound property, or null when it does not bind.
    virtual const TypeDescriptor* BindValue(Object* target, const CurveBinding& binding, BoundCurve& outBind) const = 0;
    virtual String SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const = 0;
    virtual String CurveAttributeToSerializedPath(const BoundCurve& bind) const = 0;
};

// The animation module's interface (GetAnimationInterface), declared here for
// the components below the animation code that register their bindings.
class AnimationInterface
{
public:
    virtual ~AnimationInterface() = default;
    // Makes the animation system use the binding for the animated properties
    // of objects of the type, under the binding kind; a null binding
    // withdraws the kind's (before its owner frees it).
    virtual void RegisterGenericBinding(const TypeDescriptor* type, int bindingKind,
                                        AnimationBindingInterface* binding) = 0;
};
