// The script calls of the animation classes whose bodies are shared answers
// of the clip and of the legacy Animation component.
#include "modules/Animation/AnimationBindings.h"

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorOverrideController.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
template <class T> T* Self(ScriptingObjectPtr self)
{
    return LiveScriptObject<T>(self);
}

bool Motion_IsLegacy(ScriptingObjectPtr self)
{
    Motion* motion = Self<Motion>(self);
    return motion != nullptr && motion->IsLegacy();
}

bool Motion_IsHumanMotion(ScriptingObjectPtr self)
{
    AnimationClip* clip = Self<AnimationClip>(self);
    return clip != nullptr && clip->IsHumanMotion();
}

int32_t Animation_GetCullingType(ScriptingObjectPtr self)
{
    Animation* animation = Self<Animation>(self);
    return animation != nullptr ? animation->GetCullingType() : 0;
}

bool Animation_GetAnimatePhysics(ScriptingObjectPtr self)
{
    Animation* animation = Self<Animation>(self);
    return animation != nullptr && animation->GetAnimatePhysics();
}

// The Animator's avatar queries and settings.
#define SORVI_ANIMATOR_QUERY(name, type, query, fallback)                                                              \
    type Animator_##name(ScriptingObjectPtr self)                                                                      \
    {                                                                                                                  \
        Animator* animator = Self<Animator>(self);                                                                     \
        return animator != nullptr ? animator->query() : fallback;                                                     \
    }
SORVI_ANIMATOR_QUERY(IsOptimizable, bool, IsOptimizable, false)
SORVI_ANIMATOR_QUERY(IsHuman, bool, IsHuman, false)
SORVI_ANIMATOR_QUERY(HasRootMotion, bool, HasRootMotion, false)
SORVI_ANIMATOR_QUERY(HumanScale, float, GetHumanScale, 1.0f)
SORVI_ANIMATOR_QUERY(LeftFeetBottomHeight, float, GetLeftFeetBottomHeight, 0.0f)
SORVI_ANIMATOR_QUERY(RightFeetBottomHeight, float, GetRightFeetBottomHeight, 0.0f)
SORVI_ANIMATOR_QUERY(CullingMode, int32_t, GetCullingMode, 0)
SORVI_ANIMATOR_QUERY(FireEvents, bool, GetFireEvents, false)
SORVI_ANIMATOR_QUERY(PlaybackTime, float, GetPlaybackTime, -1.0f)
#undef SORVI_ANIMATOR_QUERY

ScriptingObjectPtr Animator_AvatarRoot(ScriptingObjectPtr self)
{
    Animator* animator = Self<Animator>(self);
    return animator != nullptr ? GetScriptingWrapper(animator->GetAvatarRoot()) : nullptr;
}

void Animator_SetCullingMode(ScriptingObjectPtr self, int32_t mode)
{
    if (Animator* animator = Self<Animator>(self))
        animator->SetCullingMode(mode);
}

void Animator_SetFireEvents(ScriptingObjectPtr self, bool value)
{
    if (Animator* animator = Self<Animator>(self))
        animator->SetFireEvents(value);
}

void Animator_SetPlaybackTime(ScriptingObjectPtr self, float time)
{
    if (Animator* animator = Self<Animator>(self))
        animator->SetPlaybackTime(time);
}

void Animator_Rebind(ScriptingObjectPtr self, bool writeDefaultValues)
{
    if (Animator* animator = Self<Animator>(self))
        animator->Rebind(writeDefaultValues);
}

// Parameters by name: hashed, set or read, failures handed to the reporter.
uint32_t HashOf(ScriptingStringPtr name)
{
    return name != nullptr ? ComputeCRC32OfString(ScriptingStringToEngineString(name).CStr()) : 0;
}

template <class Call> void ReportedCall(ScriptingObjectPtr self, ScriptingStringPtr name, Call call)
{
    if (Animator* animator = Self<Animator>(self))
        if (const int32_t result = call(*animator, HashOf(name)); result != kParameterDone)
            animator->ReportParameterResult(result, ScriptingStringToEngineString(name).CStr());
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetFloat(id, value); });
}

float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float value = 0.0f;
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.GetFloat(id, value); });
    return value;
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetBool(id, value); });
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    bool value = false;
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.GetBool(id, value); });
    return value;
}

void Animator_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value)
{
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetInteger(id, value); });
}

int32_t Animator_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    int32_t value = 0;
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.GetInteger(id, value); });
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetTrigger(id); });
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.ResetTrigger(id); });
}

void Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer, bool next, AnimatorStateInfo* info)
{
    Animator* animator = Self<Animator>(self);
    if (info == nullptr)
        return;
    *info = AnimatorStateInfo();
    if (animator != nullptr)
        animator->GetAnimatorStateInfo(layer, next ? 1 : 0, *info);
}

bool Animator_IsInTransition(ScriptingObjectPtr self, int32_t layer)
{
    Animator* animator = Self<Animator>(self);
    return animator != nullptr && animator->IsInTransition(layer);
}

float Animator_GetLayerWeight(ScriptingObjectPtr self, int32_t layer)
{
    Animator* animator = Self<Animator>(self);
    return animator != nullptr ? animator->GetLayerWeight(layer) : -1.0f;
}

void Animator_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight)
{
    if (Animator* animator = Self<Animator>(self))
        animator->SetLayerWeight(layer, weight);
}

void Animator_CrossFade(ScriptingObjectPtr self, int32_t stateID, float duration, int32_t layer, float time)
{
    if (Animator* animator = Self<Animator>(self))
        animator->CrossFade(layer, uint32_t(stateID), time, duration, false);
}

ScriptingObjectPtr Animator_GetRuntimeAnimatorController(ScriptingObjectPtr self)
{
    Animator* animator = Self<Animator>(self);
    return animator != nullptr ? GetScriptingWrapper(animator->GetRuntimeAnimatorController()) : nullptr;
}

// An override controller without a controller to override is refused; the
// old controller stays.
void Animator_SetRuntimeAnimatorController(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    Animator* animator = Self<Animator>(self);
    if (animator == nullptr)
        return;
    auto* given = ObjectCast<RuntimeAnimatorController>(ScriptingObjectGetNativeObject(controller));
    if (auto* override = ObjectCast<AnimatorOverrideController>(given); override && !override->GetBaseController())
    {
        ErrorString(FormatString("Could not set Runtime Animator Controller. The controller %s is an "
                                 "AnimatorOverrideController with no AnimatorController to override.",
                                 override->GetName()));
        return;
    }
    animator->SetRuntimeAnimatorController(given);
}

void Animator_Update(ScriptingObjectPtr self, float deltaTime)
{
    if (Animator* animator = Self<Animator>(self))
        animator->Update(deltaTime);
}

ScriptingObjectPtr Animator_Internal_GetBehaviour(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Animator* animator = Self<Animator>(self);
    if (animator != nullptr && type == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return animator != nullptr && type != nullptr ? animator->GetBehaviour(ScriptingClassFromSystemType(type))
                                                  : nullptr;
}

// A new array of the asked class holding the matching behaviours in order.
ScriptingArrayPtr Animator_Internal_GetBehaviours(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Animator* animator = Self<Animator>(self);
    if (animator == nullptr)
        return nullptr;
    if (type == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    const ScriptingClassPtr element = ScriptingClassFromSystemType(type);
    DynamicArray<ScriptingObjectPtr> found(kMemTempAlloc);
    animator->GetBehaviours(element, found);
    ScriptingArrayPtr array = ScriptingArrayNew(element, found.Size());
    for (size_t i = 0; i < found.Size(); ++i)
        ScriptingArraySetRef(array, i, found[i]);
    return array;
}

const char* const kBindingNames[] = {
    "SorviEngine.AnimationClip::get_legacy",
    "SorviEngine.AnimationClip::get_humanMotion",
    "SorviEngine.Animation::get_cullingType",
    "SorviEngine.Animation::get_animatePhysics",
    "SorviEngine.Animator::get_isOptimizable",
    "SorviEngine.Animator::get_isHuman",
    "SorviEngine.Animator::get_hasRootMotion",
    "SorviEngine.Animator::get_humanScale",
    "SorviEngine.Animator::get_leftFeetBottomHeight",
    "SorviEngine.Animator::get_rightFeetBottomHeight",
    "SorviEngine.Animator::get_avatarRoot",
    "SorviEngine.Animator::get_cullingMode",
    "SorviEngine.Animator::set_cullingMode",
    "SorviEngine.Animator::get_fireEvents",
    "SorviEngine.Animator::set_fireEvents",
    "SorviEngine.Animator::get_playbackTime",
    "SorviEngine.Animator::set_playbackTime",
    "SorviEngine.Animator::Rebind",
    "SorviEngine.Animator::Internal_GetBehaviour",
    "SorviEngine.Animator::Internal_GetBehaviours",
    "SorviEngine.Animator::SetFloatString",
    "SorviEngine.Animator::GetFloatString",
    "SorviEngine.Animator::SetBoolString",
    "SorviEngine.Animator::GetBoolString",
    "SorviEngine.Animator::SetIntegerString",
    "SorviEngine.Animator::GetIntegerString",
    "SorviEngine.Animator::SetTriggerString",
    "SorviEngine.Animator::ResetTriggerString",
    "SorviEngine.Animator::GetAnimatorStateInfoInternal",
    "SorviEngine.Animator::IsInTransition",
    "SorviEngine.Animator::GetLayerWeight",
    "SorviEngine.Animator::SetLayerWeight",
    "SorviEngine.Animator::CrossFadeInternal",
    "SorviEngine.Animator::Update",
    "SorviEngine.Animator::get_runtimeAnimatorController",
    "SorviEngine.Animator::set_runtimeAnimatorController",
    nullptr,
};
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&Motion_IsLegacy),
    reinterpret_cast<const void*>(&Motion_IsHumanMotion),
    reinterpret_cast<const void*>(&Animation_GetCullingType),
    reinterpret_cast<const void*>(&Animation_GetAnimatePhysics),
    reinterpret_cast<const void*>(&Animator_IsOptimizable),
    reinterpret_cast<const void*>(&Animator_IsHuman),
    reinterpret_cast<const void*>(&Animator_HasRootMotion),
    reinterpret_cast<const void*>(&Animator_HumanScale),
    reinterpret_cast<const void*>(&Animator_LeftFeetBottomHeight),
    reinterpret_cast<const void*>(&Animator_RightFeetBottomHeight),
    reinterpret_cast<const void*>(&Animator_AvatarRoot),
    reinterpret_cast<const void*>(&Animator_CullingMode),
    reinterpret_cast<const void*>(&Animator_SetCullingMode),
    reinterpret_cast<const void*>(&Animator_FireEvents),
    reinterpret_cast<const void*>(&Animator_SetFireEvents),
    reinterpret_cast<const void*>(&Animator_PlaybackTime),
    reinterpret_cast<const void*>(&Animator_SetPlaybackTime),
    reinterpret_cast<const void*>(&Animator_Rebind),
    reinterpret_cast<const void*>(&Animator_Internal_GetBehaviour),
    reinterpret_cast<const void*>(&Animator_Internal_GetBehaviours),
    reinterpret_cast<const void*>(&Animator_SetFloatString),
    reinterpret_cast<const void*>(&Animator_GetFloatString),
    reinterpret_cast<const void*>(&Animator_SetBoolString),
    reinterpret_cast<const void*>(&Animator_GetBoolString),
    reinterpret_cast<const void*>(&Animator_SetIntegerString),
    reinterpret_cast<const void*>(&Animator_GetIntegerString),
    reinterpret_cast<const void*>(&Animator_SetTriggerString),
    reinterpret_cast<const void*>(&Animator_ResetTriggerString),
    reinterpret_cast<const void*>(&Animator_GetAnimatorStateInfo),
    reinterpret_cast<const void*>(&Animator_IsInTransition),
    reinterpret_cast<const void*>(&Animator_GetLayerWeight),
    reinterpret_cast<const void*>(&Animator_SetLayerWeight),
    reinterpret_cast<const void*>(&Animator_CrossFade),
    reinterpret_cast<const void*>(&Animator_Update),
    reinterpret_cast<const void*>(&Animator_GetRuntimeAnimatorController),
    reinterpret_cast<const void*>(&Animator_SetRuntimeAnimatorController),
    nullptr,
};

void RegisterAnimationBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AddAnimationBindings()
{
    AddModuleScriptBindingsStep(&RegisterAnimationBindings);
}
