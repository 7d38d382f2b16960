// The engine values behind SorviEngine.AnimationCurve, Gradient and
// RectOffset: created by their managed constructors, freed by their
// finalizers.
#include <new>

#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// STAND-IN: AnimationCurve, Gradient and RectOffset bindings: only creation, key count and adding keys, mode, edges
template <class T> T* CreateValue()
{
    void* memory = LabelAlloc(sizeof(T), alignof(T), kMemScriptManager, 0, __FILE__, __LINE__);
    return new (memory) T();
}

template <class T> void DestroyValue(T* value)
{
    if (value == nullptr)
        return;
    value->~T();
    LabelFree(value, kMemScriptManager);
}

AnimationCurve* AnimationCurve_Internal_Create()
{
    return CreateValue<AnimationCurve>();
}

void AnimationCurve_Internal_Destroy(AnimationCurve* curve)
{
    DestroyValue(curve);
}

int32_t AnimationCurve_Internal_GetLength(AnimationCurve* curve)
{
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

int32_t AnimationCurve_Internal_AddKey(AnimationCurve* curve, float time, float value)
{
    if (curve == nullptr)
        return -1;
    AnimationCurve::KeyframeType key;
    key.time = time;
    key.value = value;
    key.inSlope = 0.0f;
    key.outSlope = 0.0f;
    return curve->AddKey(key);
}

float AnimationCurve_Internal_GetKeyValue(AnimationCurve* curve, int32_t index)
{
    if (curve == nullptr || index < 0 || index >= curve->GetKeyCount())
        return 0.0f;
    return curve->GetKey(index).value;
}

Gradient* Gradient_Internal_Create()
{
    return CreateValue<Gradient>();
}

void Gradient_Internal_Destroy(Gradient* gradient)
{
    DestroyValue(gradient);
}

int32_t Gradient_Internal_GetMode(Gradient* gradient)
{
    return gradient != nullptr ? gradient->GetMode() : 0;
}

void Gradient_Internal_SetMode(Gradient* gradient, int32_t mode)
{
    if (gradient != nullptr)
        gradient->SetMode(mode);
}

RectOffset* RectOffset_Internal_Create()
{
    return CreateValue<RectOffset>();
}

void RectOffset_Internal_Destroy(RectOffset* offset)
{
    DestroyValue(offset);
}

int32_t* RectOffsetEdge(RectOffset* offset, int32_t edge)
{
    if (offset == nullptr)
        return nullptr;
    int32_t* edges[] = {&offset->m_Left, &offset->m_Right, &offset->m_Top, &offset->m_Bottom};
    return edge >= 0 && edge < 4 ? edges[edge] : nullptr;
}

int32_t RectOffset_Internal_GetEdge(RectOffset* offset, int32_t edge)
{
    const int32_t* value = RectOffsetEdge(offset, edge);
    return value != nullptr ? *value : 0;
}

void RectOffset_Internal_SetEdge(RectOffset* offset, int32_t edge, int32_t value)
{
    if (int32_t* slot = RectOffsetEdge(offset, edge))
        *slot = value;
}

const char* const kNames[] = {
    "SorviEngine.AnimationCurve::Internal_Create",      "SorviEngine.AnimationCurve::Internal_Destroy",
    "SorviEngine.AnimationCurve::Internal_GetLength",   "SorviEngine.AnimationCurve::Internal_AddKey",
    "SorviEngine.AnimationCurve::Internal_GetKeyValue", "SorviEngine.Gradient::Internal_Create",
    "SorviEngine.Gradient::Internal_Destroy",           "SorviEngine.Gradient::Internal_GetMode",
    "SorviEngine.Gradient::Internal_SetMode",           "SorviEngine.RectOffset::Internal_Create",
    "SorviEngine.RectOffset::Internal_Destroy",         "SorviEngine.RectOffset::Internal_GetEdge",
    "SorviEngine.RectOffset::Internal_SetEdge",         nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&AnimationCurve_Internal_Create),
    reinterpret_cast<const void*>(&AnimationCurve_Internal_Destroy),
    reinterpret_cast<const void*>(&AnimationCurve_Internal_GetLength),
    reinterpret_cast<const void*>(&AnimationCurve_Internal_AddKey),
    reinterpret_cast<const void*>(&AnimationCurve_Internal_GetKeyValue),
    reinterpret_cast<const void*>(&Gradient_Internal_Create),
    reinterpret_cast<const void*>(&Gradient_Internal_Destroy),
    reinterpret_cast<const void*>(&Gradient_Internal_GetMode),
    reinterpret_cast<const void*>(&Gradient_Internal_SetMode),
    reinterpret_cast<const void*>(&RectOffset_Internal_Create),
    reinterpret_cast<const void*>(&RectOffset_Internal_Destroy),
    reinterpret_cast<const void*>(&RectOffset_Internal_GetEdge),
    reinterpret_cast<const void*>(&RectOffset_Internal_SetEdge),
};
} // namespace

void ProvideEngineValueBindings()
{
    ProvideCoreBindingFunctions(kNames, kFunctions);
}
