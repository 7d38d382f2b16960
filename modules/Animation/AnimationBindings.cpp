// The script calls of the legacy Animation component's settings and of the
// Animator's avatar queries, settings, parameters by name and controller.
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorOverrideController.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Resolves the native component behind a wrapper. A null or destroyed one raises in
// LiveScriptObject and comes back as null, which is why the calls below test the pointer and
// return a fallback without reporting anything themselves.
template <class T> T* Self(ScriptingObjectPtr self)
{
    return LiveScriptObject<T>(self);
}

// The fallback 0 goes with a pending exception, so the script does not get to see it as a real
// culling type.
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
// Each line defines one getter. The HumanScale line, for example, makes Animator_HumanScale, which
// returns GetHumanScale() or 1 if the Animator is gone. The fallbacks are chosen per value: 1 is
// neutral for a scale, and -1 for the playback time differs from a time at the start, 0.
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
    // The root is a native Transform, so it is turned into its script wrapper before it is
    // returned.
    Animator* animator = Self<Animator>(self);
    return animator != nullptr ? GetScriptingWrapper(animator->GetAvatarRoot()) : nullptr;
}

// The mode is passed on as a plain integer, without a check at this level. The other setters below
// follow the same form and do nothing when the Animator is gone.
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

// The flag is passed straight to the Animator, which does the whole rebind within this call.
void Animator_Rebind(ScriptingObjectPtr self, bool writeDefaultValues)
{
    if (Animator* animator = Self<Animator>(self))
        animator->Rebind(writeDefaultValues);
}

// Parameters by name: hashed, set or read, failures handed to the reporter.
template <class Call> void ReportedCall(ScriptingObjectPtr self, ScriptingStringPtr name, Call call)
{
    // The hash is computed once the Animator is known to be alive. The name is converted to an
    // engine string just for a failed call, because the report needs readable text and the hash
    // cannot be turned back into it. A successful call therefore pays for no string conversion.
    if (Animator* animator = Self<Animator>(self))
        if (const int32_t result = call(*animator, ScriptingStringToHash(name)); result != kParameterDone)
            animator->ReportParameterResult(result, ScriptingStringToEngineString(name).CStr());
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    // The lambda captures by reference, which is fine because ReportedCall runs it before
    // returning and does not store it.
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetFloat(id, value); });
}

float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The value is set beforehand because the lambda may not run at all: with a dead Animator the
    // script gets this 0. When the lambda runs, GetFloat writes through the captured reference,
    // while its return value is the result code and not the parameter.
    float value = 0.0f;
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.GetFloat(id, value); });
    return value;
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    // A setter yields nothing to the script, so an unknown name or a wrong type shows up solely
    // through the reporter, not as a return value.
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetBool(id, value); });
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // False is the answer when the Animator is gone. As with the float getter, the value and the
    // result code travel separately.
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
    // The start value 0 is what is returned if the call never gets to the Animator.
    int32_t value = 0;
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.GetInteger(id, value); });
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A trigger is addressed by name alone and takes no value. A failure code is reported in the
    // same way as for the other parameters.
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.SetTrigger(id); });
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The counterpart of the call above, with the same hashing, so both reach the same parameter
    // for the same name.
    ReportedCall(self, name, [&](Animator& a, uint32_t id) { return a.ResetTrigger(id); });
}

// Layers are addressed by index here, not by hashed name, so there is no result code and nothing
// for the reporter.
bool Animator_IsInTransition(ScriptingObjectPtr self, int32_t layer)
{
    Animator* animator = Self<Animator>(self);
    return animator != nullptr && animator->IsInTransition(layer);
}

float Animator_GetLayerWeight(ScriptingObjectPtr self, int32_t layer)
{
    Animator* animator = Self<Animator>(self);
    // The fallback is -1 rather than 0, so that a missing Animator is not taken for a layer with
    // weight 0.
    return animator != nullptr ? animator->GetLayerWeight(layer) : -1.0f;
}

void Animator_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight)
{
    if (Animator* animator = Self<Animator>(self))
        animator->SetLayerWeight(layer, weight);
}

ScriptingObjectPtr Animator_GetRuntimeAnimatorController(ScriptingObjectPtr self)
{
    Animator* animator = Self<Animator>(self);
    // What is returned is the controller as it was assigned, so an override controller comes back
    // as itself and not as its base.
    return animator != nullptr ? GetScriptingWrapper(animator->GetRuntimeAnimatorController()) : nullptr;
}

// An override controller without a controller to override is refused; the
// old controller stays.
void Animator_SetRuntimeAnimatorController(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    Animator* animator = Self<Animator>(self);
    if (animator == nullptr)
        return;
    // A native object that is not a RuntimeAnimatorController becomes null in the cast. Null then
    // passes the override check below and goes on to the Animator as the new controller.
    auto* given = ObjectCast<RuntimeAnimatorController>(ScriptingObjectGetNativeObject(controller));
    // The name override is legal for a variable, since the word is special only in member function
    // and class declarations. An override controller that has a base passes this test and is set
    // like any other controller.
    if (auto* override = ObjectCast<AnimatorOverrideController>(given); override && !override->GetBaseController())
    {
        // The refusal is an error in the log that names the controller, not an exception, so the
        // script carries on after the assignment.
        ErrorString(FormatString("Could not set Runtime Animator Controller. The controller %s is an "
                                 "AnimatorOverrideController with no AnimatorController to override.",
                                 override->GetName()));
        return;
    }
    animator->SetRuntimeAnimatorController(given);
}

// Advances the Animator by the given time within the call. The step is passed on as it is, without
// a lower or upper limit here.
void Animator_Update(ScriptingObjectPtr self, float deltaTime)
{
    if (Animator* animator = Self<Animator>(self))
        animator->Update(deltaTime);
}

// This table and the one below are written by hand and matched by position: entry 0 is the culling
// type in both, entry 1 the physics flag. A new binding has to be inserted at the same place in
// each.
const char* const kBindingNames[] = {
    "SorviEngine.Animation::get_cullingType",
    "SorviEngine.Animation::get_animatePhysics",
    nullptr,
};
// The addresses lose their signatures in the cast, so the compiler does not notice when a function
// does not fit its managed declaration or when two entries are swapped.
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&Animation_GetCullingType),
    reinterpret_cast<const void*>(&Animation_GetAnimatePhysics),
    nullptr,
};

// The Animator rows are kept apart from the tables above. RegisterAnimationBindings does not
// register them; they leave through GetAnimatorSettingBindings, for whoever assembles the
// Animator's binding table.
#define SORVI_ANIMATOR_SETTING_BINDINGS(X)                                                                             \
    X(get_isOptimizable, Animator_IsOptimizable)                                                                       \
    X(get_isHuman, Animator_IsHuman)                                                                                   \
    X(get_hasRootMotion, Animator_HasRootMotion)                                                                       \
    X(get_humanScale, Animator_HumanScale)                                                                             \
    X(get_leftFeetBottomHeight, Animator_LeftFeetBottomHeight)                                                         \
    X(get_rightFeetBottomHeight, Animator_RightFeetBottomHeight)                                                       \
    X(get_avatarRoot, Animator_AvatarRoot)                                                                             \
    X(get_cullingMode, Animator_CullingMode)                                                                           \
    X(set_cullingMode, Animator_SetCullingMode)                                                                        \
    X(get_fireEvents, Animator_FireEvents)                                                                             \
    X(set_fireEvents, Animator_SetFireEvents)                                                                          \
    X(get_playbackTime, Animator_PlaybackTime)                                                                         \
    X(set_playbackTime, Animator_SetPlaybackTime)                                                                      \
    X(Rebind, Animator_Rebind)                                                                                         \
    X(SetFloatString, Animator_SetFloatString)                                                                         \
    X(GetFloatString, Animator_GetFloatString)                                                                         \
    X(SetBoolString, Animator_SetBoolString)                                                                           \
    X(GetBoolString, Animator_GetBoolString)                                                                           \
    X(SetIntegerString, Animator_SetIntegerString)                                                                     \
    X(GetIntegerString, Animator_GetIntegerString)                                                                     \
    X(SetTriggerString, Animator_SetTriggerString)                                                                     \
    X(ResetTriggerString, Animator_ResetTriggerString)                                                                 \
    X(IsInTransition, Animator_IsInTransition)                                                                         \
    X(GetLayerWeight, Animator_GetLayerWeight)                                                                         \
    X(SetLayerWeight, Animator_SetLayerWeight)                                                                         \
    X(Update, Animator_Update)                                                                                         \
    X(get_runtimeAnimatorController, Animator_GetRuntimeAnimatorController)                                            \
    X(set_runtimeAnimatorController, Animator_SetRuntimeAnimatorController)

// The entry holds the bare method name, without namespace and class: the row for get_isHuman
// becomes {"get_isHuman", AnimatorBindingFunction(&Animator_IsHuman)}. The reader of the table has
// to supply the class.
#define SORVI_ANIMATOR_SETTING_ENTRY(method, function) {#method, AnimatorBindingFunction(&function)},
// Every row ends in a comma, so the pair of nulls can follow directly. It ends the table for
// readers that have no size to go by.
const AnimatorBinding kAnimatorBindings[] = {
    SORVI_ANIMATOR_SETTING_BINDINGS(SORVI_ANIMATOR_SETTING_ENTRY){nullptr, nullptr}};
#undef SORVI_ANIMATOR_SETTING_ENTRY

void RegisterAnimationBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

// Gives the id by which the parameter calls above address the Animator. The length is passed
// explicitly, so the hash does not depend on a terminating null character. A null name gives 0
// instead of being read, and the caller then treats 0 like any other id.
uint32_t ScriptingStringToHash(ScriptingStringPtr name)
{
    return name != nullptr ? ComputeCRC32OfUTF16(ScriptingStringChars(name), size_t(ScriptingStringLength(name))) : 0;
}

// Hands out the static table itself. It lives as long as the program, and readers stop at the
// entry with a null name.
const AnimatorBinding* GetAnimatorSettingBindings()
{
    return kAnimatorBindings;
}

// Covers the two bindings of the legacy Animation component. The Animator's table is not included
// and must be fetched separately.
void AddAnimationBindings()
{
    AddModuleScriptBindingsStep(&RegisterAnimationBindings);
}
