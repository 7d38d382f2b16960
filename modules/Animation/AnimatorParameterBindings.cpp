// The script calls that reach controller parameters by hash, the parameter
// lists, the controller playable made and driven from scripts, and the
// override controller asset.
#include "modules/Animation/AnimatorParameterBindings.h"

#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorOverrideController.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Playables/PlayableBindings.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"

namespace
{
// ---- Animator: parameters by hash, curves, damping, the parameter list ------

// Failed parameter calls of the Animator stay silent: scripts probe
// parameters that a controller may not have.
template <class Call> void ForAnimator(ScriptingObjectPtr self, Call call)
{
    // Without a live Animator the call is skipped, so callers prepare their fallback value
    // beforehand.
    if (Animator* animator = LiveScriptObject<Animator>(self))
        call(*animator);
}

// The typed parameter calls by hash, one shape for each of float, int and bool.
template <class T, int32_t (Animator::*Set)(uint32_t, T)> void AnimatorSet(ScriptingObjectPtr self, int32_t id, T value)
{
    // The int32_t result of the setter is dropped here, which is what keeps a failed call silent.
    // The id is cast back to the unsigned hash without changing its bits.
    ForAnimator(self, [&](Animator& a) { (a.*Set)(uint32_t(id), value); });
}

template <class T, int32_t (Animator::*Get)(uint32_t, T&) const> T AnimatorGet(ScriptingObjectPtr self, int32_t id)
{
    // Set before the call because the lambda may not run: with no animator script reads 0, 0.0 or
    // false.
    T value = T();
    // The getter fills value through its reference; its result code is dropped as in AnimatorSet.
    ForAnimator(self, [&](Animator& a) { (a.*Get)(uint32_t(id), value); });
    return value;
}

template <int32_t (Animator::*Call)(uint32_t)> void AnimatorTrigger(ScriptingObjectPtr self, int32_t id)
{
    // Serves both setting and resetting a trigger, which take a hash and no value.
    ForAnimator(self, [&](Animator& a) { (a.*Call)(uint32_t(id)); });
}

// These are references to functions, not pointers. Each gives a template instance a plain name,
// and taking the address of a reference yields the function itself, which is what the binding
// table must hold; with a pointer variable, & would give the address of the variable.
void (&Animator_SetFloatID)(ScriptingObjectPtr, int32_t, float) = AnimatorSet<float, &Animator::SetFloat>;
float (&Animator_GetFloatID)(ScriptingObjectPtr, int32_t) = AnimatorGet<float, &Animator::GetFloat>;
void (&Animator_SetIntegerID)(ScriptingObjectPtr, int32_t, int32_t) = AnimatorSet<int32_t, &Animator::SetInteger>;
int32_t (&Animator_GetIntegerID)(ScriptingObjectPtr, int32_t) = AnimatorGet<int32_t, &Animator::GetInteger>;
void (&Animator_SetBoolID)(ScriptingObjectPtr, int32_t, bool) = AnimatorSet<bool, &Animator::SetBool>;
bool (&Animator_GetBoolID)(ScriptingObjectPtr, int32_t) = AnimatorGet<bool, &Animator::GetBool>;
void (&Animator_SetTriggerID)(ScriptingObjectPtr, int32_t) = AnimatorTrigger<&Animator::SetTrigger>;
void (&Animator_ResetTriggerID)(ScriptingObjectPtr, int32_t) = AnimatorTrigger<&Animator::ResetTrigger>;

bool Animator_IsParameterControlledByCurveID(ScriptingObjectPtr self, int32_t id)
{
    // Stays false when there is no animator to ask.
    bool curve = false;
    // The result is a code, not a bool, so it is compared with the one value that means a curve. A
    // plain parameter and a failed lookup both come out as false.
    ForAnimator(self, [&](Animator& a)
                { curve = a.IsParameterControlledByCurve(uint32_t(id)) == kParameterControlledByCurve; });
    return curve;
}

bool Animator_IsParameterControlledByCurveString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The name form only hashes and forwards, so both forms give the same answer for the same
    // parameter.
    return Animator_IsParameterControlledByCurveID(self, int32_t(ScriptingStringToHash(name)));
}

void Animator_SetFloatIDDamp(ScriptingObjectPtr self, int32_t id, float value, float dampTime, float deltaTime)
{
    // Damping is left to the animator; the result, if there is one, is ignored like that of the
    // plain setters.
    ForAnimator(self, [&](Animator& a) { a.SetFloatDamped(uint32_t(id), value, dampTime, deltaTime); });
}

void Animator_SetFloatStringDamp(ScriptingObjectPtr self, ScriptingStringPtr name, float value, float dampTime,
                                 float deltaTime)
{
    // Hashes the name and takes the path of the ID form, so the two can't drift apart.
    Animator_SetFloatIDDamp(self, int32_t(ScriptingStringToHash(name)), value, dampTime, deltaTime);
}

AnimatorControllerPlayable* FirstControllerPlayable(const Animator& animator)
{
    // Only the list lives in temporary memory. The playables it points to are not owned by it, so
    // the first pointer may be returned after the list is gone.
    DynamicArray<AnimatorControllerPlayable*> list(kMemTempAlloc);
    animator.CollectControllerPlayables(list);
    return list.Empty() ? nullptr : list[0];
}

// One managed AnimatorControllerParameter per parameter, in the controller's order.
ScriptingArrayPtr NewParameterArray(const std::vector<AnimatorControllerParameter>& parameters)
{
    // The managed class is looked up by name on each call, and nothing is cached between calls.
    const ScriptingClassPtr klass =
        GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "AnimatorControllerParameter");
    // Without the class no array can be typed, so the result is null even when there are
    // parameters.
    if (klass == nullptr)
        return nullptr;
    // An empty vector gives an array of length 0, not null.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const AnimatorControllerParameter& parameter = parameters[i];
        // A separate managed object is made per element; the array then refers to it.
        ScriptingObjectPtr object = ScriptingObjectNew(klass);
        // The string is a managed reference and is passed as itself, whereas the value fields
        // below are passed by address. A field the class lacks is skipped and the others are still
        // written.
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Name"))
            ScriptingFieldSetValue(object, field, ScriptingStringNewUTF8(parameter.name.CStr()));
        // Copied into locals of the field's width: the type is widened or narrowed to int32_t
        // here, so its address can be passed as a 32-bit value whatever the enum's own size.
        int32_t type = int32_t(parameter.type);
        float defaultFloat = parameter.defaultFloat;
        int32_t defaultInt = parameter.defaultInt;
        bool defaultBool = parameter.defaultBool;
        // values and names run in step: entry 0 is the type under "m_Type", entry 3 the bool under
        // "m_DefaultBool". A new field needs an entry in both arrays at the same place, and the
        // loop bound of 4 raised.
        void* const values[] = {&type, &defaultFloat, &defaultInt, &defaultBool};
        const char* const names[] = {"m_Type", "m_DefaultFloat", "m_DefaultInt", "m_DefaultBool"};
        for (int f = 0; f < 4; ++f)
            if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, names[f]))
                ScriptingFieldSetValue(object, field, values[f]);
        ScriptingArraySetRef(array, i, object);
    }
    return array;
}

ScriptingArrayPtr Animator_GetParameters(ScriptingObjectPtr self)
{
    std::vector<AnimatorControllerParameter> parameters;
    Animator* animator = LiveScriptObject<Animator>(self);
    // No animator gives null. An animator without a controller goes on with the empty vector and
    // gives an empty array.
    if (animator == nullptr)
        return nullptr;
    // Parameters come from the first controller playable, even when the animator has several.
    if (AnimatorControllerPlayable* playable = FirstControllerPlayable(*animator))
        parameters = playable->GetParameters();
    return NewParameterArray(parameters);
}

int32_t Animator_GetParameterCount(ScriptingObjectPtr self)
{
    Animator* animator = LiveScriptObject<Animator>(self);
    AnimatorControllerPlayable* playable = animator != nullptr ? FirstControllerPlayable(*animator) : nullptr;
    // Counts the list of the same playable that Animator_GetParameters reads, so the count and the
    // array length agree.
    return playable != nullptr ? int32_t(playable->GetParameters().size()) : 0;
}

// ---- AnimatorControllerPlayable ---------------------------------------------

AnimatorControllerPlayable* ControllerPlayable(const PlayableHandle* handle)
{
    // The handle is checked before its target is touched, since script may hold one whose playable
    // is gone. The pointer itself must not be null, as it is dereferenced here.
    if (!ValidatePlayableHandle(*handle, false))
        return nullptr;
    // The cast gives null when the handle belongs to another kind of playable, so callers need one
    // null test for both a dead handle and a wrong type.
    return dynamic_cast<AnimatorControllerPlayable*>(HandleTarget<Playable>(*handle));
}

// A failed access warns once per bit, naming the parameter or its hash.
template <class Call> void ReportedOnPlayable(const PlayableHandle* handle, ScriptingStringPtr name, Call call)
{
    // A dead handle ends the call without a parameter report, as there is no playable to report
    // on. Otherwise the name is hashed for the call, and the name itself is kept for the report.
    if (AnimatorControllerPlayable* playable = ControllerPlayable(handle))
        if (const int32_t result = call(*playable, ScriptingStringToHash(name)); result != kParameterDone)
            playable->ReportParameterResult(result, ScriptingStringToEngineString(name).CStr());
}

// The overload for int32_t keys. Templates below pass their key unchanged, and its type picks this
// one or the name form above.
template <class Call> void ReportedOnPlayable(const PlayableHandle* handle, int32_t id, Call call)
{
    if (AnimatorControllerPlayable* playable = ControllerPlayable(handle))
        if (const int32_t result = call(*playable, uint32_t(id)); result != kParameterDone)
            playable->ReportParameterResult(result, uint32_t(id));
}

// Each parameter call exists by name and by hash (Key is the script's
// ScriptingStringPtr or int32_t), in one shape for each of float, int and bool.
using ControllerPlayableClass = AnimatorControllerPlayable;
// Value type and member function are given explicitly and Key comes last; the aliases below spell
// out all three.
template <class T, int32_t (ControllerPlayableClass::*Set)(uint32_t, T), class Key>
void PlayableSet(const PlayableHandle* h, Key key, T value)
{
    // The lambda returns the setter's result, which ReportedOnPlayable needs to tell success from
    // failure. The id it receives is already the hash, whichever kind of key came in.
    ReportedOnPlayable(h, key, [&](AnimatorControllerPlayable& p, uint32_t id) { return (p.*Set)(id, value); });
}

template <class T, int32_t (ControllerPlayableClass::*Get)(uint32_t, T&) const, class Key>
T PlayableGet(const PlayableHandle* h, Key key)
{
    // The default is what script reads when the handle is dead: 0, 0.0 or false.
    T value = T();
    // Unlike AnimatorGet, the result code is passed on, so a failed read is reported as well.
    ReportedOnPlayable(h, key, [&](AnimatorControllerPlayable& p, uint32_t id) { return (p.*Get)(id, value); });
    return value;
}

template <int32_t (ControllerPlayableClass::*Call)(uint32_t), class Key>
void PlayableTrigger(const PlayableHandle* h, Key key)
{
    // Like the setters, but with no value to capture.
    ReportedOnPlayable(h, key, [&](AnimatorControllerPlayable& p, uint32_t id) { return (p.*Call)(id); });
}

using Name = ScriptingStringPtr;
using Hash = int32_t;
using Handle = const PlayableHandle*;
// Plain names for the template instances. The binding lists below need them: a macro argument is
// split at commas outside parentheses, and angle brackets don't protect them, so
// PlayableSet<float, ..., Name> could not be written there directly.
void (&Playable_SetFloatString)(Handle, Name, float) = PlayableSet<float, &ControllerPlayableClass::SetFloat, Name>;
// The ID forms differ from the String forms in the key type alone; it selects the other
// ReportedOnPlayable overload.
void (&Playable_SetFloatID)(Handle, Hash, float) = PlayableSet<float, &ControllerPlayableClass::SetFloat, Hash>;
float (&Playable_GetFloatString)(Handle, Name) = PlayableGet<float, &ControllerPlayableClass::GetFloat, Name>;
float (&Playable_GetFloatID)(Handle, Hash) = PlayableGet<float, &ControllerPlayableClass::GetFloat, Hash>;
void (&Playable_SetIntegerString)(Handle, Name,
                                  int32_t) = PlayableSet<int32_t, &ControllerPlayableClass::SetInteger, Name>;
void (&Playable_SetIntegerID)(Handle, Hash, int32_t) = PlayableSet<int32_t, &ControllerPlayableClass::SetInteger, Hash>;
int32_t (&Playable_GetIntegerString)(Handle, Name) = PlayableGet<int32_t, &ControllerPlayableClass::GetInteger, Name>;
int32_t (&Playable_GetIntegerID)(Handle, Hash) = PlayableGet<int32_t, &ControllerPlayableClass::GetInteger, Hash>;
void (&Playable_SetBoolString)(Handle, Name, bool) = PlayableSet<bool, &ControllerPlayableClass::SetBool, Name>;
void (&Playable_SetBoolID)(Handle, Hash, bool) = PlayableSet<bool, &ControllerPlayableClass::SetBool, Hash>;
bool (&Playable_GetBoolString)(Handle, Name) = PlayableGet<bool, &ControllerPlayableClass::GetBool, Name>;
bool (&Playable_GetBoolID)(Handle, Hash) = PlayableGet<bool, &ControllerPlayableClass::GetBool, Hash>;
void (&Playable_SetTriggerString)(Handle, Name) = PlayableTrigger<&ControllerPlayableClass::SetTrigger, Name>;
void (&Playable_SetTriggerID)(Handle, Hash) = PlayableTrigger<&ControllerPlayableClass::SetTrigger, Hash>;
void (&Playable_ResetTriggerString)(Handle, Name) = PlayableTrigger<&ControllerPlayableClass::ResetTrigger, Name>;
void (&Playable_ResetTriggerID)(Handle, Hash) = PlayableTrigger<&ControllerPlayableClass::ResetTrigger, Hash>;

// True for a curve-driven parameter, silently; false for a plain one, and
// false with the warnings for any failure.
template <class Key> bool Playable_IsParameterControlledByCurve(const PlayableHandle* h, Key key)
{
    // Captured by reference and set in the lambda; it stays false when the handle is dead and the
    // lambda never runs.
    bool curve = false;
    ReportedOnPlayable(h, key,
                       [&](AnimatorControllerPlayable& p, uint32_t id)
                       {
                           const int32_t result = p.IsParameterControlledByCurve(id);
                           curve = result == kParameterControlledByCurve;
                           // kParameterControlledByCurve is not kParameterDone, so returning it
                           // unchanged would be reported as a failure. It is swapped for
                           // kParameterDone, and other results go through as they are.
                           return curve ? int32_t(kParameterDone) : result;
                       });
    return curve;
}

int32_t Playable_GetParameterCount(const PlayableHandle* h)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // 0 covers both a dead handle and a controller without parameters.
    return playable != nullptr ? int32_t(playable->GetParameters().size()) : 0;
}

ScriptingArrayPtr Playable_GetParametersArray(const PlayableHandle* h)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // A dead handle gives null, while a live playable without parameters gives an empty array.
    return playable != nullptr ? NewParameterArray(playable->GetParameters()) : nullptr;
}

ScriptingObjectPtr Playable_GetAnimatorController(const PlayableHandle* h)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // The controller is given back as its script wrapper, not as a new object.
    return playable != nullptr ? GetScriptingWrapper(playable->GetController()) : nullptr;
}

ScriptingObjectPtr Playable_GetBehaviour(const PlayableHandle* h, ScriptingObjectPtr type)
{
    // The type is tested before the handle, so a null type raises even when the playable is gone.
    // Animator_GetBehaviour does it the other way round and stays silent without an animator.
    if (type == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // The system type is turned into a class only once the playable is known to exist.
    return playable != nullptr ? playable->GetBehaviour(ScriptingClassFromSystemType(type)) : nullptr;
}

ScriptingArrayPtr Playable_GetBehaviours(const PlayableHandle* h, ScriptingObjectPtr type)
{
    // Same order as in Playable_GetBehaviour: the exception for a null type comes first, then the
    // handle is looked at.
    if (type == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    if (playable == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    // Gathered natively first, because the managed array needs its length when it is made.
    DynamicArray<ScriptingObjectPtr> found(kMemTempAlloc);
    playable->GetBehaviours(klass, found);
    // Typed by the asked class rather than a base class, so script can use it as an array of that
    // type.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, found.Size());
    for (size_t i = 0; i < found.Size(); ++i)
        ScriptingArraySetRef(array, i, found[i]);
    return array;
}

// ---- AnimatorControllerPlayable: layers, states and state changes ----------

int32_t Playable_GetLayerCount(const PlayableHandle* h)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // A dead handle counts as a playable with no layers, so a script loop over the layers simply
    // doesn't run.
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

ScriptingStringPtr Playable_GetLayerName(const PlayableHandle* h, int32_t layer)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // Gives an empty string for a dead handle, where Animator_GetLayerName gives null.
    return ScriptingStringNewUTF8(playable != nullptr ? playable->GetLayerName(layer).CStr() : "");
}

int32_t Playable_GetLayerIndex(const PlayableHandle* h, ScriptingStringPtr name)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // -1 keeps a dead handle apart from layer 0.
    return playable != nullptr ? playable->GetLayerIndex(ScriptingStringToEngineString(name).CStr()) : -1;
}

float Playable_GetLayerWeight(const PlayableHandle* h, int32_t layer)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // 0 is also a legal weight, so script can't tell a dead handle from a weightless layer by this
    // value.
    return playable != nullptr ? playable->GetLayerWeight(layer) : 0.0f;
}

void Playable_SetLayerWeight(const PlayableHandle* h, int32_t layer, float weight)
{
    // With a dead handle the weight is dropped without a message.
    if (AnimatorControllerPlayable* playable = ControllerPlayable(h))
        playable->SetLayerWeight(layer, weight);
}

// Records are zero first and stay zero when the playable cannot fill them.
template <int32_t Which> void Playable_GetStateInfo(const PlayableHandle* h, int32_t layer, AnimatorStateInfo* info)
{
    *info = AnimatorStateInfo();
    // The record is already zero here. The playable writes into it directly, so a false return
    // clears it once more, in case some fields were filled before it gave up.
    if (AnimatorControllerPlayable* playable = ControllerPlayable(h))
        if (!playable->GetAnimatorStateInfo(layer, Which, *info))
            *info = AnimatorStateInfo();
}

void Playable_GetTransitionInfo(const PlayableHandle* h, int32_t layer, AnimatorTransitionInfo* info)
{
    *info = AnimatorTransitionInfo();
    // Cleared twice for the same reason as in Playable_GetStateInfo.
    if (AnimatorControllerPlayable* playable = ControllerPlayable(h))
        if (!playable->GetAnimatorTransitionInfo(layer, *info))
            *info = AnimatorTransitionInfo();
}

// What the managed AnimatorClipInfo holds: the clip's instance id and weight.
struct ScriptClipInfo
{
    // Array elements are written as raw memory through this struct, so field order and sizes have
    // to match the managed struct. The clip travels as a 32-bit instance id, not as a pointer or a
    // wrapper.
    int32_t clip;
    // Follows the id directly: 4 + 4 bytes make 8 per element, so element 3 starts 24 bytes into
    // the array data.
    float weight;
};

ScriptingArrayPtr NewClipInfoArray(AnimatorControllerPlayable* playable, int32_t layer, bool current)
{
    // Stays empty when there is nothing to read, and the array made below then has length 0.
    DynamicArray<AnimatorClipInfo> clips(kMemTempAlloc);
    if (playable != nullptr)
        playable->GetAnimatorClipInfo(layer, current, clips);
    const ScriptingClassPtr klass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "AnimatorClipInfo");
    // Without the managed class there is no element type, and the result is null.
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, clips.Size());
    // AnimatorClipInfo is a value type in the array, so elements are written in place; the object
    // arrays above store references through ScriptingArraySetRef instead.
    for (size_t i = 0; i < clips.Size(); ++i)
        *static_cast<ScriptClipInfo*>(ScriptingArrayElementPtr(array, i, sizeof(ScriptClipInfo))) =
            ScriptClipInfo{clips[i].clip.GetInstanceID(), clips[i].weight};
    return array;
}

template <bool Current> ScriptingArrayPtr Playable_GetClipInfo(const PlayableHandle* h, int32_t layer)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // Current picks which clips are read: true serves the "Current" script call and false the
    // "Next" one.
    return playable != nullptr ? NewClipInfoArray(playable, layer, Current) : nullptr;
}

} // namespace

// Fills a script's list: its item array is kept when it holds enough room
// (replaced by one of exactly the clip count otherwise), its count becomes
// the clip count and its version goes up by one. The list's layout is read
// from the runtime.
void FillScriptClipInfoList(const DynamicArray<AnimatorClipInfo>& clips, ScriptingObjectPtr list)
{
    // The list must not be null, since its class is read at once. Playable_GetClipInfoList tests
    // for that before it calls here.
    const ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    // These are the private fields of the .NET List<T>. They are looked up by name, so the code
    // doesn't depend on fixed offsets.
    const ScriptingFieldPtr itemsField = ScriptingClassGetFieldFromName(listClass, "_items");
    const ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
    const ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
    const ScriptingClassPtr klass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "AnimatorClipInfo");
    // Everything is looked up before the first write, so a missing field or class leaves the list
    // exactly as it was.
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr || klass == nullptr)
        return;
    // Field offsets are applied to the start of the managed object, so the object pointer is used
    // as a byte address.
    char* base = reinterpret_cast<char*>(list);
    ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(base + ScriptingFieldGetOffset(itemsField));
    // The test is on the array's length, not on the list's old count. A list with room for 4 keeps
    // its array for 3 clips; for 5 clips it gets a new one of length 5.
    if (items == nullptr || ScriptingArrayLength(items) < clips.Size())
    {
        items = ScriptingArrayNew(klass, clips.Size());
        // The new array has to be stored in the list, or the elements written below would never be
        // seen through it. The old elements are not copied, as the whole content is replaced.
        ScriptingFieldSetValue(list, itemsField, items);
    }
    // Only the first clips.Size() slots are written. Slots behind them keep their old values,
    // which the count set below puts out of the list's reach.
    for (size_t i = 0; i < clips.Size(); ++i)
        *static_cast<ScriptClipInfo*>(ScriptingArrayElementPtr(items, i, sizeof(ScriptClipInfo))) =
            ScriptClipInfo{clips[i].clip.GetInstanceID(), clips[i].weight};
    // Held in a local of the field's width, because the setter takes the address of a value.
    int32_t size = int32_t(clips.Size());
    ScriptingFieldSetValue(list, sizeField, &size);
    // List<T> enumerators compare this version, so a foreach running over the list while it is
    // refilled throws instead of going on with changed content. Old version 7 becomes 8, even when
    // the clips are the same as before.
    int32_t version = *reinterpret_cast<int32_t*>(base + ScriptingFieldGetOffset(versionField)) + 1;
    ScriptingFieldSetValue(list, versionField, &version);
}

namespace
{
void Playable_GetClipInfoList(const PlayableHandle* h, int32_t layer, bool current, ScriptingObjectPtr list)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // The handle comes first: with a dead playable a null list raises nothing, and a given list
    // keeps its old content.
    if (playable == nullptr)
        return;
    if (list == nullptr)
    {
        // "clips" is the parameter name that the managed exception shows.
        RaiseArgumentNullException("clips");
        return;
    }
    // The clips are collected natively before the list is touched, so its array is replaced at
    // most once, with the final size known.
    DynamicArray<AnimatorClipInfo> clips(kMemTempAlloc);
    playable->GetAnimatorClipInfo(layer, current, clips);
    FillScriptClipInfoList(clips, list);
}

int32_t Playable_GetClipInfoCount(const PlayableHandle* h, int32_t layer, bool current)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // Lets script learn the count without an array or a list being made.
    return playable != nullptr ? playable->GetAnimatorClipInfoCount(layer, current) : 0;
}

bool Playable_IsInTransition(const PlayableHandle* h, int32_t layer)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // A dead handle counts as not being in a transition.
    return playable != nullptr && playable->IsInTransition(layer);
}

bool Playable_HasState(const PlayableHandle* h, int32_t layer, int32_t stateID)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // The signed id from script is turned back into the unsigned hash.
    return playable != nullptr && playable->HasState(layer, uint32_t(stateID));
}

ScriptingStringPtr Playable_ResolveHash(const PlayableHandle* h, int32_t hash)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    // Script gets an empty string, not null, for a dead handle.
    return ScriptingStringNewUTF8(playable != nullptr ? playable->ResolveHash(uint32_t(hash)).CStr() : "");
}

// Play is the cross-fade of duration 0; the fixed forms count in seconds.
template <bool Fixed>
void Playable_CrossFade(const PlayableHandle* h, int32_t stateID, float duration, int32_t layer, float time)
{
    AnimatorControllerPlayable* playable = ControllerPlayable(h);
    if (playable == nullptr)
        return;
    // Two separate methods are called here, where the Animator's version passes Fixed as an
    // argument. Script's order state, duration, layer, time is turned into layer, state, time,
    // duration; the two floats would compile just as well if swapped.
    if (Fixed)
        playable->CrossFadeInFixedTime(layer, uint32_t(stateID), time, duration, 0.0f);
    else
        playable->CrossFade(layer, uint32_t(stateID), time, duration, 0.0f);
}

template <bool Fixed> void Playable_Play(const PlayableHandle* h, int32_t stateID, int32_t layer, float time)
{
    // Playing a state on layer 1 at time 0.5 becomes a cross-fade of duration 0, which reaches the
    // playable as (1, state, 0.5, 0, 0).
    Playable_CrossFade<Fixed>(h, stateID, 0.0f, layer, time);
}

int32_t Playable_StringToHash(ScriptingStringPtr name)
{
    // Gives the same number that the name forms compute themselves, so a hash kept by script can
    // be used with the ID forms.
    return int32_t(ScriptingStringToHash(name));
}

// Made in the graph, its handle written out, then given its controller (which
// is also its source asset).
bool Graph_CreateAnimatorControllerPlayable(const PlayableGraphHandle* graphHandle, ScriptingObjectPtr controller,
                                            PlayableHandle* out)
{
    // A dead graph is refused before anything is allocated, and the caller's handle is left
    // unwritten.
    if (!ValidatePlayableGraphHandle(*graphHandle))
        return false;
    PlayableGraph* graph = HandleTarget<PlayableGraph>(*graphHandle);
    // There is no early return after this point, so no path has to delete the playable again.
    AnimatorControllerPlayable* playable = new AnimatorControllerPlayable;
    graph->AdoptPlayable(playable);
    *out = playable->GetHandle();
    // The result is not tested: an object that is no RuntimeAnimatorController casts to null, and
    // the playable is still made and true returned. True therefore says that the playable exists,
    // not that it has a controller.
    playable->SetController(ObjectCast<RuntimeAnimatorController>(ScriptingObjectGetNativeObject(controller)));
    return true;
}

// ---- AnimatorOverrideController ---------------------------------------------

AnimationClip* ClipOf(ScriptingObjectPtr clip)
{
    // Gives null for an object that is no clip. Callers skip the call when the original clip is
    // null, but hand a null replacement on to SetClip.
    return ObjectCast<AnimationClip>(ScriptingObjectGetNativeObject(clip));
}

// The first plain controller down a chain of override controllers.
RuntimeAnimatorController* PlainController(RuntimeAnimatorController* controller)
{
    // The bound of 64 makes the walk end even if the controllers refer to each other in a ring; a
    // chain of 64 or more overrides gives null.
    for (int hops = 0; controller != nullptr && hops < 64; ++hops)
    {
        // The cast doubles as the test: a controller that is no override controller is the end of
        // the chain. For override A over override B over plain C, the third pass returns C.
        auto* nested = ObjectCast<AnimatorOverrideController>(controller);
        if (nested == nullptr)
            return controller;
        controller = nested->GetBaseController();
    }
    // Reached when the chain ends in an override controller without a base, when the start was
    // null, or when the bound ran out.
    return nullptr;
}

void Override_Create(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    AnimatorOverrideController* created = Object::Produce<AnimatorOverrideController>();
    // On failure the script object stays without a native one, and the calls below find nothing
    // through it.
    if (created == nullptr)
        return;
    // The wrapper is tied to the native object before the object is woken and given its base, so
    // both later steps already run on a bound object.
    BindScriptingWrapper(self, created);
    created->OnCreatedOrLoaded(kAwakeModeCloned);
    // The base is reduced to a plain controller here, so an override made from another override
    // sits directly on that one's plain base.
    created->SetBaseController(
        PlainController(ObjectCast<RuntimeAnimatorController>(ScriptingObjectGetNativeObject(controller))));
}

ScriptingObjectPtr Override_GetController(ScriptingObjectPtr self)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    // The stored base controller; no chain is followed on reading.
    return override != nullptr ? GetScriptingWrapper(override->GetBaseController()) : nullptr;
}

void Override_SetController(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    // Passes the controller on as given, without the walk through PlainController that
    // Override_Create makes. A null or unfitting object arrives as a null base.
    if (AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self))
        override->SetBaseController(ObjectCast<RuntimeAnimatorController>(ScriptingObjectGetNativeObject(controller)));
}

AnimationClip* OriginalByName(AnimatorOverrideController& override, ScriptingStringPtr name)
{
    // The converted text is kept in a local because CStr() points into it.
    const String text = ScriptingStringToEngineString(name);
    // An empty or unknown name gives null, which the callers take as nothing to do.
    return text.Empty() ? nullptr : override.FindOriginalClipByName(text.CStr());
}

void Override_SetClipByName(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr clip)
{
    // The new clip may be null and is still passed on; an unknown original ends the call. The true
    // at the end asks for the notification at once, as this form has no flag for it.
    if (AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self))
        if (AnimationClip* original = OriginalByName(*override, name))
            override->SetClip(original, ClipOf(clip), true);
}

void Override_SetClip(ScriptingObjectPtr self, ScriptingObjectPtr original, ScriptingObjectPtr clip, bool notify)
{
    // Here script decides on the notification. With notify false it can change several clips and
    // then call Override_SendNotification once.
    if (AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self))
        if (AnimationClip* source = ClipOf(original))
            override->SetClip(source, ClipOf(clip), notify);
}

void Override_SendNotification(ScriptingObjectPtr self)
{
    // Goes with clip changes made with notify set to false in Override_SetClip.
    if (AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self))
        override->SendNotification();
}

int32_t Override_GetOverridesCount(ScriptingObjectPtr self)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    // A missing native object counts as having no overrides.
    return override != nullptr ? override->GetOverridesCount() : 0;
}

ScriptingObjectPtr Override_GetClipByName(ScriptingObjectPtr self, ScriptingStringPtr name, bool effective)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    // Both failures, no controller and no matching clip, end up as a null original, so the last
    // line needs a single test before it uses the controller.
    AnimationClip* original = override != nullptr ? OriginalByName(*override, name) : nullptr;
    return original != nullptr ? GetScriptingWrapper(override->GetClip(original, effective)) : nullptr;
}

ScriptingObjectPtr Override_GetClip(ScriptingObjectPtr self, ScriptingObjectPtr original, bool effective)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    // ClipOf runs only when the controller exists; a non-null source therefore proves both.
    AnimationClip* source = override != nullptr ? ClipOf(original) : nullptr;
    return source != nullptr ? GetScriptingWrapper(override->GetClip(source, effective)) : nullptr;
}

ScriptingObjectPtr Override_GetOriginalClip(ScriptingObjectPtr self, int32_t index)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    if (override == nullptr)
        return nullptr;
    const DynamicArray<PPtr<AnimationClip>>& originals = override->GetOriginalClips();
    // The sign is tested before the cast to size_t. With 3 original clips, 0 to 2 are looked up,
    // while -1 and 3 give null.
    return index >= 0 && size_t(index) < originals.Size() ? GetScriptingWrapper(originals[index].Resolve()) : nullptr;
}

// The stored override of the clip's entry, alive or not.
ScriptingObjectPtr Override_GetOverrideClip(ScriptingObjectPtr self, ScriptingObjectPtr original)
{
    AnimatorOverrideController* override = LiveScriptObject<AnimatorOverrideController>(self);
    // Entries are compared by instance id, so neither clip of an entry has to be resolved to find
    // it. Id 0 is refused, since it would match an entry whose original clip is unset.
    const int32_t id = ScriptingObjectToInstanceID(original);
    if (override == nullptr || id == 0)
        return nullptr;
    // The first entry with the id decides. An entry without an override gives null, the same
    // answer as no entry at all.
    for (const AnimationClipOverride& entry : *override->GetOverrides())
        if (entry.m_OriginalClip.GetInstanceID() == id)
            return entry.m_OverrideClip.GetInstanceID() != 0
                       ? PPtrToScriptingWrapper(entry.m_OverrideClip.GetInstanceID())
                       : nullptr;
    return nullptr;
}

// The controller playable's calls, in their registered order.
#define SORVI_CONTROLLER_PLAYABLE_BINDINGS(X)                                                                          \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetFloatString", Playable_SetFloatString)       \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetFloatString", Playable_GetFloatString)       \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetBoolString", Playable_SetBoolString)         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetBoolString", Playable_GetBoolString)         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetIntegerString", Playable_SetIntegerString)   \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetIntegerString", Playable_GetIntegerString)   \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetTriggerString", Playable_SetTriggerString)   \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_ResetTriggerString",                            \
      Playable_ResetTriggerString)                                                                                     \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_IsParameterControlledByCurveString",            \
      Playable_IsParameterControlledByCurve<ScriptingStringPtr>)                                                       \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetFloatID", Playable_SetFloatID)               \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetFloatID", Playable_GetFloatID)               \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetBoolID", Playable_SetBoolID)                 \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetBoolID", Playable_GetBoolID)                 \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetIntegerID", Playable_SetIntegerID)           \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetIntegerID", Playable_GetIntegerID)           \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetTriggerID", Playable_SetTriggerID)           \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_ResetTriggerID", Playable_ResetTriggerID)       \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_IsParameterControlledByCurveID",                \
      Playable_IsParameterControlledByCurve<int32_t>)                                                                  \
    X("Experimental.Director.AnimatorControllerPlayable::StringToHash", Playable_StringToHash)                         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetAnimatorControllerInternal",                 \
      Playable_GetAnimatorController)                                                                                  \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetLayerCountInternal", Playable_GetLayerCount) \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetLayerNameInternal", Playable_GetLayerName)   \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetLayerIndexInternal", Playable_GetLayerIndex) \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetLayerWeightInternal",                        \
      Playable_GetLayerWeight)                                                                                         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetLayerWeightInternal",                        \
      Playable_SetLayerWeight)                                                                                         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal",           \
      Playable_GetStateInfo<0>)                                                                                        \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetNextAnimatorStateInfoInternal",              \
      Playable_GetStateInfo<1>)                                                                                        \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetAnimatorTransitionInfoInternal",             \
      Playable_GetTransitionInfo)                                                                                      \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal",            \
      Playable_GetClipInfo<true>)                                                                                      \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetNextAnimatorClipInfoInternal",               \
      Playable_GetClipInfo<false>)                                                                                     \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetAnimatorClipInfoInternal",                   \
      Playable_GetClipInfoList)                                                                                        \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetAnimatorClipInfoCountInternal",              \
      Playable_GetClipInfoCount)                                                                                       \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_IsInTransitionInternal",                        \
      Playable_IsInTransition)                                                                                         \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_HasStateInternal", Playable_HasState)           \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_ResolveHashInternal", Playable_ResolveHash)     \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_CrossFadeInternal", Playable_CrossFade<false>)  \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_CrossFadeInFixedTimeInternal",                  \
      Playable_CrossFade<true>)                                                                                        \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_PlayInternal", Playable_Play<false>)            \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_PlayInFixedTimeInternal", Playable_Play<true>)  \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetParameterCountInternal",                     \
      Playable_GetParameterCount)                                                                                      \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetParametersArrayInternal",                    \
      Playable_GetParametersArray)

// Kept apart from the list above because GetControllerPlayableBindingNames hands out that list
// alone. The two GetBehaviour calls and the graph call are thus registered without being part of
// those names.
#define SORVI_PARAMETER_BINDINGS(X)                                                                                    \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetBehaviourInternal", Playable_GetBehaviour)   \
    X("Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_GetBehavioursInternal", Playable_GetBehaviours) \
    X("Experimental.Director.AnimationPlayableGraphExtensions::INTERNAL_CALL_"                                         \
      "InternalCreateAnimatorControllerPlayable",                                                                      \
      Graph_CreateAnimatorControllerPlayable)                                                                          \
    X("AnimatorOverrideController::Internal_CreateAnimatorOverrideController", Override_Create)                        \
    X("AnimatorOverrideController::get_runtimeAnimatorController", Override_GetController)                             \
    X("AnimatorOverrideController::set_runtimeAnimatorController", Override_SetController)                             \
    X("AnimatorOverrideController::Internal_SetClipByName", Override_SetClipByName)                                    \
    X("AnimatorOverrideController::Internal_SetClip", Override_SetClip)                                                \
    X("AnimatorOverrideController::SendNotification", Override_SendNotification)                                       \
    X("AnimatorOverrideController::get_overridesCount", Override_GetOverridesCount)                                    \
    X("AnimatorOverrideController::Internal_GetClipByName", Override_GetClipByName)                                    \
    X("AnimatorOverrideController::Internal_GetClip", Override_GetClip)                                                \
    X("AnimatorOverrideController::Internal_GetOriginalClip", Override_GetOriginalClip)                                \
    X("AnimatorOverrideController::Internal_GetOverrideClip", Override_GetOverrideClip)

// Neighbouring literals are joined by the compiler, so "SorviEngine." and
// "AnimatorOverrideController::SendNotification" become one name. The function argument is unused
// in this expansion.
#define SORVI_PARAMETER_BINDING_NAME(name, function) "SorviEngine." name,
// & works on plain functions and on the function references above alike, giving the code address
// in both cases.
#define SORVI_PARAMETER_BINDING_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Names and functions are expanded from the same list, so entry i of one array belongs to entry i
// of the other. Add or move calls in the list macro, not in the arrays. Every expansion ends in a
// comma, which is why nullptr follows without one.
const char* const kPlayableBindingNames[] = {SORVI_CONTROLLER_PLAYABLE_BINDINGS(SORVI_PARAMETER_BINDING_NAME) nullptr};
const void* const kPlayableBindingFunctions[] = {
    SORVI_CONTROLLER_PLAYABLE_BINDINGS(SORVI_PARAMETER_BINDING_FUNCTION) nullptr};
// The second pair of arrays, built the same way and closed by nullptr as well.
const char* const kBindingNames[] = {SORVI_PARAMETER_BINDINGS(SORVI_PARAMETER_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_PARAMETER_BINDINGS(SORVI_PARAMETER_BINDING_FUNCTION) nullptr};
#undef SORVI_PARAMETER_BINDING_FUNCTION
#undef SORVI_PARAMETER_BINDING_NAME

// These rows carry bare method names and are not registered in this file's own step: the
// Animator's table finds them by name through GetAnimatorParameterBindings. Their order is
// therefore free, but the null row has to stay last.
const AnimatorBinding kAnimatorBindings[] = {
    {"SetFloatID", AnimatorBindingFunction(&Animator_SetFloatID)},
    {"GetFloatID", AnimatorBindingFunction(&Animator_GetFloatID)},
    {"SetIntegerID", AnimatorBindingFunction(&Animator_SetIntegerID)},
    {"GetIntegerID", AnimatorBindingFunction(&Animator_GetIntegerID)},
    {"SetBoolID", AnimatorBindingFunction(&Animator_SetBoolID)},
    {"GetBoolID", AnimatorBindingFunction(&Animator_GetBoolID)},
    {"SetTriggerID", AnimatorBindingFunction(&Animator_SetTriggerID)},
    {"ResetTriggerID", AnimatorBindingFunction(&Animator_ResetTriggerID)},
    {"IsParameterControlledByCurveID", AnimatorBindingFunction(&Animator_IsParameterControlledByCurveID)},
    {"IsParameterControlledByCurveString", AnimatorBindingFunction(&Animator_IsParameterControlledByCurveString)},
    {"SetFloatIDDamp", AnimatorBindingFunction(&Animator_SetFloatIDDamp)},
    {"SetFloatStringDamp", AnimatorBindingFunction(&Animator_SetFloatStringDamp)},
    {"get_parameters", AnimatorBindingFunction(&Animator_GetParameters)},
    {"get_parameterCount", AnimatorBindingFunction(&Animator_GetParameterCount)},
    {nullptr, nullptr},
};

void RegisterParameterBindings()
{
    // The controller playable's calls go in first, then the second list; each table keeps the
    // order of its macro.
    RegisterBindingTable(kPlayableBindingNames, kPlayableBindingFunctions);
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

const char* const* GetControllerPlayableBindingNames()
{
    // The array has static storage, so the pointer stays valid for the whole run; readers stop at
    // the closing nullptr.
    return kPlayableBindingNames;
}

const AnimatorBinding* GetAnimatorParameterBindings()
{
    // Null-ended, as the search loops over the parts expect.
    return kAnimatorBindings;
}

void AddAnimatorParameterBindings()
{
    // Covers the controller playable, graph and override controller calls. The Animator's own
    // calls come in through AddAnimatorBindingTable, so both functions are needed for the full
    // set.
    AddModuleScriptBindingsStep(&RegisterParameterBindings);
}
