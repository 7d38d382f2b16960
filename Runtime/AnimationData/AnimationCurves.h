#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/CompressedAnimationCurve.h"

// The editable curve records of an animation clip. QuaternionCurve (a path
// and a rotation curve) lives beside its compressed form.
class MonoScript;

// The class of a curve's target for a persistent type id: none for -1, the
// registered class, or the registry's placeholder that keeps an unknown id.
const TypeDescriptor* ResolveCurveTargetType(int32_t persistentId);

// A field holding a class, stored as its persistent type id ("Type*", 4
// bytes; -1 for none). A guided read of data without the field keeps the class.
template <class TransferFunction>
void TransferTypeReference(TransferFunction& transfer, const TypeDescriptor*& type, const char* name)
{
    int32_t id = type != nullptr ? type->persistentId : -1;
    transfer.TransferWithTypeString(id, name, "Type*");
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (!transfer.DidReadLastField())
                return;
        type = ResolveCurveTargetType(id);
    }
}

// A position, scale or Euler-angle path.
struct Vector3Curve
{
    String path{kMemAnimation};
    AnimationCurveVec3 curve{kMemAnimation};

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// One float property of a component below the animated root.
struct FloatCurve
{
    String path{kMemAnimation};
    String attribute{kMemAnimation};
    const TypeDescriptor* classID = nullptr;
    PPtr<MonoScript> script;
    AnimationCurve curve{kMemAnimation};
    // The legacy binding key of path and attribute, computed on first use;
    // 0 while not computed yet (a computed key is never 0).
    mutable uint32_t keyHash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
            keyHash = 0;
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferTypeReference(transfer, classID, "classID");
        transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.TransferWithTypeString(value, "value", "PPtr<Object>");
    }
};

// A property that switches between object references.
struct PPtrCurve
{
    String path{kMemAnimation};
    String attribute{kMemAnimation};
    const TypeDescriptor* classID = nullptr;
    PPtr<MonoScript> script;
    DynamicArray<PPtrKeyframe> curve{kMemAnimation};

    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferTypeReference(transfer, classID, "classID");
        transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
    }
};
