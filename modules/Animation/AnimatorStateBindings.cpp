// The script calls of the Animator's status, recorder, avatar, human bones,
// clip information into a list, and AnimatorClipInfo's clip look-up.
#include "modules/Animation/AnimatorStateBindings.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/HumanTrait.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"
#include "modules/Animation/AnimatorParameterBindings.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// These functions give scripts an Animator's status, recorder, avatar, bones and clip information,
// each starting from the Animator that Self finds and falling back to a default when there is
// none. Clip information leaves by two routes: into a list the script supplies, or as a new array
// of id and weight records. The Animator calls are listed once in a macro that builds both the
// names and the addresses of the table. The AnimatorClipInfo call belongs to another script class,
// so it is registered separately through a step that AddAnimatorStateBindings adds.
Animator* Self(ScriptingObjectPtr self)
{
    return LiveScriptObject<Animator>(self);
}

// The type(...) conversions let a query return something other than the declared script type and
// still leave as that type. The name must equal the managed method's name, since the binding table
// builds its string from the same word.
#define SORVI_ANIMATOR_GETTER(name, type, query, fallback)                                                             \
    type Animator_##name(ScriptingObjectPtr self)                                                                      \
    {                                                                                                                  \
        Animator* animator = Self(self);                                                                               \
        return animator != nullptr ? type(animator->query()) : type(fallback);                                         \
    }
// The value is passed without a conversion, unlike in the getter, so it must convert implicitly to
// the setter's parameter type.
#define SORVI_ANIMATOR_SETTER(name, type, setter)                                                                      \
    void Animator_##name(ScriptingObjectPtr self, type value)                                                          \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->setter(value);                                                                                   \
    }
// The fallbacks are plain zeros and false, so a dead wrapper reports a speed of 0 and no layers.
// StartRecording also goes through the setter macro, simply because it is a command with one
// integer argument.
SORVI_ANIMATOR_GETTER(get_hasTransformHierarchy, bool, GetHasTransformHierarchy, false)
SORVI_ANIMATOR_GETTER(get_layerCount, int32_t, GetLayerCount, 0)
SORVI_ANIMATOR_GETTER(get_recorderStartTime, float, GetRecorderStartTime, 0.0f)
SORVI_ANIMATOR_GETTER(get_recorderStopTime, float, GetRecorderStopTime, 0.0f)
SORVI_ANIMATOR_GETTER(get_recorderMode, int32_t, GetRecorderMode, 0)
SORVI_ANIMATOR_GETTER(get_speed, float, GetSpeed, 0.0f)
SORVI_ANIMATOR_SETTER(set_speed, float, SetSpeed)
SORVI_ANIMATOR_GETTER(get_isRootPositionOrRotationControlledByCurves, bool, IsRootPositionOrRotationControlledByCurves,
                      false)
SORVI_ANIMATOR_GETTER(get_updateMode, int32_t, GetUpdateMode, 0)
SORVI_ANIMATOR_SETTER(set_updateMode, int32_t, SetUpdateMode)
SORVI_ANIMATOR_SETTER(StartRecording, int32_t, StartRecording)
SORVI_ANIMATOR_GETTER(get_logWarnings, bool, GetLogWarnings, false)
SORVI_ANIMATOR_SETTER(set_logWarnings, bool, SetLogWarnings)
// Plain recorder commands.
#define SORVI_ANIMATOR_COMMAND(name)                                                                                   \
    void Animator_##name(ScriptingObjectPtr self)                                                                      \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->name();                                                                                          \
    }
SORVI_ANIMATOR_COMMAND(StartPlayback)
SORVI_ANIMATOR_COMMAND(StopPlayback)
SORVI_ANIMATOR_COMMAND(StopRecording)
#undef SORVI_ANIMATOR_COMMAND
#undef SORVI_ANIMATOR_GETTER
#undef SORVI_ANIMATOR_SETTER

// The recorder's range is its own; scripts cannot move it.
void Animator_set_recorderStartTime(ScriptingObjectPtr, float) {}
// Both empty setters remain in the binding list, so a script's assignment finds a function and has
// no effect. Reading the property afterwards still gives the recorder's own time.
void Animator_set_recorderStopTime(ScriptingObjectPtr, float) {}

// No animator is driven by another in this player.
bool Animator_IsControlled(ScriptingObjectPtr, ScriptingObjectPtr)
{
    // Neither argument is looked at, so the answer is the same for dead wrappers and null
    // references.
    return false;
}

// The engine's avatar has to be turned into its script wrapper before it can be returned, and a
// dead animator gives null without asking for one.
ScriptingObjectPtr Animator_get_avatar(ScriptingObjectPtr self)
{
    Animator* animator = Self(self);
    return animator != nullptr ? GetScriptingWrapper(animator->GetAvatar()) : nullptr;
}

void Animator_set_avatar(ScriptingObjectPtr self, ScriptingObjectPtr avatar)
{
    // The script reference is resolved to a native object and then narrowed to Avatar. This
    // happens inside the branch, so nothing is resolved when the animator is gone.
    if (Animator* animator = Self(self))
        animator->SetAvatar(ObjectCast<Avatar>(ScriptingObjectGetNativeObject(avatar)));
}

// Script bone numbers become the engine's; one outside the script's range is
// a missing bone.
ScriptingObjectPtr Animator_GetBoneTransformInternal(ScriptingObjectPtr self, int32_t scriptBone)
{
    Animator* animator = Self(self);
    // The conversion needs no animator, so it comes first and both failures meet in the single
    // test below.
    const int32_t bone = HumanTrait::BoneFromScriptIndex(scriptBone);
    // The && binds tighter than the ?:, so both conditions guard the call: GetBoneTransform never
    // sees -1 or a null animator.
    return animator != nullptr && bone != -1 ? GetScriptingWrapper(animator->GetBoneTransform(bone)) : nullptr;
}

void Animator_INTERNAL_CALL_SetBoneLocalRotationInternal(ScriptingObjectPtr self, int32_t scriptBone,
                                                         const Quaternionf* rotation)
{
    Animator* animator = Self(self);
    const int32_t bone = HumanTrait::BoneFromScriptIndex(scriptBone);
    // An unknown bone is ignored silently, in line with the getter's null. The rotation pointer is
    // read only after both tests pass.
    if (animator != nullptr && bone != -1)
        animator->SetBoneLocalRotation(bone, *rotation);
}

void Animator_GetAnimatorClipInfoInternal(ScriptingObjectPtr self, int32_t layer, bool current, ScriptingObjectPtr list)
{
    Animator* animator = Self(self);
    // The order of the tests decides what the script sees: a dead animator returns quietly even
    // with a null list, while a live one with a null list raises the null reference. Past this
    // line the list meets the never-null condition of FillScriptClipInfoList.
    if (animator == nullptr || RaiseNullReferenceIfNull(list))
        return;
    // Scratch storage for this call only; the array is released on return, so no pointer into it
    // may be kept.
    DynamicArray<AnimatorClipInfo> clips(kMemTempAlloc);
    animator->GetAnimatorClipInfo(layer, current, clips);
    FillScriptClipInfoList(clips, list);
}

// What the managed AnimatorClipInfo holds: the clip's instance id and weight.
struct ScriptClipInfo
{
    // These records are handed over as raw array elements, so field order and sizes must match the
    // managed struct. The clip is held as an id, which ClipInstanceToScriptingObject later turns
    // into an object.
    int32_t clip;
    float weight;
};

// A new AnimatorClipInfo array, one record per weighted clip of the layer's
// current or next state.
ScriptingArrayPtr NewClipInfoArray(ScriptingObjectPtr self, int32_t layer, bool current)
{
    Animator* animator = Self(self);
    // A dead wrapper gives a null array, whereas a live animator without clips goes on to create
    // an array with a count of 0.
    if (animator == nullptr)
        return nullptr;
    DynamicArray<AnimatorClipInfo> clips(kMemTempAlloc);
    animator->GetAnimatorClipInfo(layer, current, clips);
    DynamicArray<ScriptClipInfo> records(kMemTempAlloc);
    // The engine's record is reduced to what the managed one holds, keeping the order. Clips with
    // ids 120 and 134 weighted 0.7 and 0.3 become {120, 0.7} and {134, 0.3}.
    for (const AnimatorClipInfo& clip : clips)
        records.PushBack(ScriptClipInfo{clip.clip.GetInstanceID(), clip.weight});
    // The class given here determines the element type, so it has to describe the same layout as
    // ScriptClipInfo.
    return NewScriptingValueArray(GetAnimationScriptingClasses().animatorClipInfo, records.Data(), records.Size());
}

// Passing true selects the state the layer is in now.
ScriptingArrayPtr Animator_GetCurrentAnimatorClipInfo(ScriptingObjectPtr self, int32_t layer)
{
    return NewClipInfoArray(self, layer, true);
}

// Passing false selects the state the layer is moving to.
ScriptingArrayPtr Animator_GetNextAnimatorClipInfo(ScriptingObjectPtr self, int32_t layer)
{
    return NewClipInfoArray(self, layer, false);
}

// Asks the animator for the number directly, without collecting the clips. A dead wrapper counts
// as 0 here, although the array calls answer null.
int32_t ClipInfoCount(ScriptingObjectPtr self, int32_t layer, bool current)
{
    Animator* animator = Self(self);
    return animator != nullptr ? animator->GetAnimatorClipInfoCount(layer, current) : 0;
}

// Uses the same flag as the current-state array call, so count and array refer to the same state.
int32_t Animator_GetCurrentAnimatorClipInfoCount(ScriptingObjectPtr self, int32_t layer)
{
    return ClipInfoCount(self, layer, true);
}

// Counterpart for the next state, again matching the flag of its array call.
int32_t Animator_GetNextAnimatorClipInfoCount(ScriptingObjectPtr self, int32_t layer)
{
    return ClipInfoCount(self, layer, false);
}

// The clip of a clip record: loaded when needed, null when there is none.
ScriptingObjectPtr AnimatorClipInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // Id 0 stands for no clip and skips the look-up; other ids, negative ones included, go to it.
    return instanceID != 0 ? PPtrToScriptingWrapper(instanceID) : nullptr;
}

// To add an Animator call, write a function named Animator_ plus the managed name and list that
// name here. A listed name without a function fails to compile, but a function left off the list
// compiles and never reaches the table.
#define SORVI_ANIMATOR_STATE_BINDINGS(X)                                                                               \
    X(get_isRootPositionOrRotationControlledByCurves)                                                                  \
    X(get_hasTransformHierarchy)                                                                                       \
    X(get_layerCount)                                                                                                  \
    X(get_recorderStartTime)                                                                                           \
    X(get_recorderStopTime)                                                                                            \
    X(get_recorderMode)                                                                                                \
    X(get_updateMode)                                                                                                  \
    X(set_updateMode)                                                                                                  \
    X(get_speed)                                                                                                       \
    X(set_speed)                                                                                                       \
    X(get_logWarnings)                                                                                                 \
    X(set_logWarnings)                                                                                                 \
    X(set_recorderStartTime)                                                                                           \
    X(set_recorderStopTime)                                                                                            \
    X(INTERNAL_CALL_SetBoneLocalRotationInternal)                                                                      \
    X(GetCurrentAnimatorClipInfoCount)                                                                                 \
    X(GetNextAnimatorClipInfoCount)                                                                                    \
    X(GetCurrentAnimatorClipInfo)                                                                                      \
    X(GetNextAnimatorClipInfo)                                                                                         \
    X(GetAnimatorClipInfoInternal)                                                                                     \
    X(StartPlayback)                                                                                                   \
    X(StopPlayback)                                                                                                    \
    X(StartRecording)                                                                                                  \
    X(StopRecording)                                                                                                   \
    X(get_avatar)                                                                                                      \
    X(set_avatar)                                                                                                      \
    X(GetBoneTransformInternal)                                                                                        \
    X(IsControlled)

// X(get_speed) becomes {"get_speed", AnimatorBindingFunction(&Animator_get_speed)}, with the
// trailing comma. That comma lets the entries run straight into the closing null pair below.
#define SORVI_ANIMATOR_STATE_ENTRY(method) {#method, AnimatorBindingFunction(&Animator_##method)},
const AnimatorBinding kAnimatorBindings[] = {
    SORVI_ANIMATOR_STATE_BINDINGS(SORVI_ANIMATOR_STATE_ENTRY){nullptr, nullptr}};
#undef SORVI_ANIMATOR_STATE_ENTRY

// Names and functions are parallel arrays: the entry at one index belongs to the entry at the same
// index in the other, and both end in null. Unlike the Animator table, the name here is spelled
// out with its namespace and class.
const char* const kBindingNames[] = {"SorviEngine.AnimatorClipInfo::ClipInstanceToScriptingObject", nullptr};
// An addition or removal must be made in both arrays at the same position, or a name would be
// bound to another call's function.
const void* const kBindingFunctions[] = {reinterpret_cast<const void*>(&AnimatorClipInfo_ClipInstanceToScriptingObject),
                                         nullptr};

// Takes no arguments and returns nothing so that its address can serve as a registration step.
void RegisterAnimatorStateBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

// Returns the static table itself, not a copy, and covers only the Animator calls; the
// AnimatorClipInfo call is not in it.
const AnimatorBinding* GetAnimatorStateBindings()
{
    return kAnimatorBindings;
}

void AddAnimatorStateBindings()
{
    // Passes the function's address instead of calling it, leaving the moment of registration to
    // the module steps.
    AddModuleScriptBindingsStep(&RegisterAnimatorStateBindings);
}
