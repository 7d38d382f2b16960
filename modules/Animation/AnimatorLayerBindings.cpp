// The script calls of the Animator's layers and states, its go-to requests,
// its behaviours, bones, statistics and the name hash.
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"

namespace
{
Animator* Self(ScriptingObjectPtr self)
{
    // The calls below test this for null and then fall back to false, null, -1, a zeroed record or
    // doing nothing.
    return LiveScriptObject<Animator>(self);
}

// Queries read the first controller playable; null without one.
AnimatorControllerPlayable* FirstController(const Animator& animator)
{
    // The list holds pointers in temporary memory; it goes away on return, while the pointer taken
    // from it stays usable.
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    animator.CollectControllerPlayables(controllers);
    return controllers.Size() != 0 ? controllers[0] : nullptr;
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    // Script has the hash as a signed int. The calls that take an id cast it back to uint32_t,
    // which restores the same bits.
    return int32_t(ScriptingStringToHash(name));
}

bool Animator_CheckIfInIKPassInternal(ScriptingObjectPtr self)
{
    Animator* animator = Self(self);
    return animator != nullptr && animator->CheckIfInIKPass();
}

ScriptingStringPtr Animator_GetLayerName(ScriptingObjectPtr self, int32_t layer)
{
    Animator* animator = Self(self);
    // Without an animator script gets null, not an empty string.
    return animator != nullptr ? ScriptingStringNewUTF8(animator->GetLayerName(layer).CStr()) : nullptr;
}

int32_t Animator_GetLayerIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = Self(self);
    // -1 stands for no animator, since 0 is a usable layer index.
    return animator != nullptr ? animator->GetLayerIndex(ScriptingStringToEngineString(name).CStr()) : -1;
}

// Zero-filled, then filled for the slot (0 current, 1 next) when there is
// one to read.
template <int32_t Slot> void Animator_GetStateInfo(ScriptingObjectPtr self, int32_t layer, AnimatorStateInfo* info)
{
    *info = AnimatorStateInfo();
    // The getter writes straight into the caller's record, so a false return clears it again and
    // script can't see a half-filled one.
    if (Animator* animator = Self(self); animator != nullptr && !animator->GetAnimatorStateInfo(layer, Slot, *info))
        *info = AnimatorStateInfo();
}

void Animator_GetAnimatorTransitionInfo(ScriptingObjectPtr self, int32_t layer, AnimatorTransitionInfo* info)
{
    *info = AnimatorTransitionInfo();
    // Cleared again on failure for the same reason as in Animator_GetStateInfo.
    if (Animator* animator = Self(self); animator != nullptr && !animator->GetAnimatorTransitionInfo(layer, *info))
        *info = AnimatorTransitionInfo();
}

bool Animator_HasState(ScriptingObjectPtr self, int32_t layer, int32_t stateID)
{
    Animator* animator = Self(self);
    return animator != nullptr && animator->HasState(layer, uint32_t(stateID));
}

ScriptingStringPtr Animator_ResolveHash(ScriptingObjectPtr self, int32_t hash)
{
    Animator* animator = Self(self);
    if (animator == nullptr)
        return nullptr;
    AnimatorControllerPlayable* controller = FirstController(*animator);
    // An animator without a controller gives an empty string, while a missing animator gave null
    // above. A temporary string behind CStr() lives until the whole expression is done, so the
    // pointer is still good when the script string is made.
    return ScriptingStringNewUTF8(controller != nullptr ? controller->ResolveHash(uint32_t(hash)).CStr() : "");
}

// Play is the cross-fade of duration 0; the fixed forms count in seconds.
template <bool Fixed>
void Animator_CrossFadeTo(ScriptingObjectPtr self, int32_t stateID, float duration, int32_t layer, float time)
{
    // The order changes here: script passes state, duration, layer, time, and the animator takes
    // layer, state, time, duration. Both floats would compile if swapped.
    if (Animator* animator = Self(self))
        animator->CrossFade(layer, uint32_t(stateID), time, duration, Fixed);
}

template <bool Fixed> void Animator_PlayTo(ScriptingObjectPtr self, int32_t stateID, int32_t layer, float time)
{
    // A play of a state on layer 1 at time 0.5 becomes CrossFade(1, state, 0.5, 0, Fixed).
    Animator_CrossFadeTo<Fixed>(self, stateID, 0.0f, layer, time);
}

bool Animator_IsBoneTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    Animator* animator = Self(self);
    if (animator == nullptr)
        return false;
    Transform* native = ObjectCast<Transform>(ScriptingObjectGetNativeObject(transform));
    // A null or foreign object is looked up as instance id 0 instead of being answered here.
    return animator->IsBoneTransform(native != nullptr ? native->GetInstanceID() : 0);
}

// A null type raises NullReferenceException "(null)".
ScriptingClassPtr BehaviourClass(ScriptingObjectPtr type)
{
    if (type == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        // Callers take the null class as the sign to stop, so the pending exception is what script
        // sees.
        return nullptr;
    }
    return ScriptingClassFromSystemType(type);
}

ScriptingObjectPtr Animator_GetBehaviour(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Animator* animator = Self(self);
    // The animator is tested first, so a null type raises nothing when there is no animator.
    const ScriptingClassPtr klass = animator != nullptr ? BehaviourClass(type) : nullptr;
    // A class is found only when the animator exists, so this one test covers both.
    return klass != nullptr ? animator->GetBehaviour(klass) : nullptr;
}

// A new array of the asked class holding the matching behaviours in order.
ScriptingArrayPtr Animator_GetBehaviours(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Animator* animator = Self(self);
    const ScriptingClassPtr klass = animator != nullptr ? BehaviourClass(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    DynamicArray<ScriptingObjectPtr> found(kMemTempAlloc);
    animator->GetBehaviours(klass, found);
    // Sized by what was found: no match gives an empty array, and null is left for a missing
    // animator or class.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, found.Size());
    for (size_t i = 0; i < found.Size(); ++i)
        ScriptingArraySetRef(array, i, found[i]);
    return array;
}

ScriptingStringPtr Animator_GetStats(ScriptingObjectPtr self)
{
    Animator* animator = Self(self);
    return animator != nullptr ? ScriptingStringNewUTF8(animator->GetClipStatisticsText().CStr()) : nullptr;
}

// Found by method name, so the order of rows is free, but each string has to match its .def entry
// exactly. A row whose name is not in the .def is not registered and shows up in
// CountUnlistedAnimatorBindings. The null row ends the search loops, so new rows go before it.
const AnimatorBinding kAnimatorBindings[] = {
    {"StringToHash", AnimatorBindingFunction(&Animator_StringToHash)},
    {"CheckIfInIKPassInternal", AnimatorBindingFunction(&Animator_CheckIfInIKPassInternal)},
    {"GetLayerName", AnimatorBindingFunction(&Animator_GetLayerName)},
    {"GetLayerIndex", AnimatorBindingFunction(&Animator_GetLayerIndex)},
    {"GetCurrentAnimatorStateInfo", AnimatorBindingFunction(&Animator_GetStateInfo<0>)},
    {"GetNextAnimatorStateInfo", AnimatorBindingFunction(&Animator_GetStateInfo<1>)},
    {"GetAnimatorTransitionInfo", AnimatorBindingFunction(&Animator_GetAnimatorTransitionInfo)},
    {"HasState", AnimatorBindingFunction(&Animator_HasState)},
    {"ResolveHash", AnimatorBindingFunction(&Animator_ResolveHash)},
    {"CrossFade", AnimatorBindingFunction(&Animator_CrossFadeTo<false>)},
    {"CrossFadeInFixedTime", AnimatorBindingFunction(&Animator_CrossFadeTo<true>)},
    {"Play", AnimatorBindingFunction(&Animator_PlayTo<false>)},
    {"PlayInFixedTime", AnimatorBindingFunction(&Animator_PlayTo<true>)},
    {"IsBoneTransform", AnimatorBindingFunction(&Animator_IsBoneTransform)},
    {"GetBehaviour", AnimatorBindingFunction(&Animator_GetBehaviour)},
    {"GetBehaviours", AnimatorBindingFunction(&Animator_GetBehaviours)},
    {"GetStats", AnimatorBindingFunction(&Animator_GetStats)},
    {nullptr, nullptr},
};
} // namespace

const AnimatorBinding* GetAnimatorLayerBindings()
{
    return kAnimatorBindings;
}
