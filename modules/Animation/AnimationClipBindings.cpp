// The script calls of the animation clip asset: creation, its time range,
// rate, wrap mode and bounds, curve editing and its events.
#include "modules/Animation/AnimationClipBindings.h"

#include <cmath>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/AnimationData/AnimationEvent.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimationEventDispatch.h"
#include "modules/Animation/LegacyAnimationBindings.h"

namespace
{
// Backs the script-side animation clip with native functions. Apart from creation, which binds a
// new clip to its wrapper, the calls turn the managed wrapper into the engine clip and work on
// that; when there is no live clip, the lookup has already raised the exception, so they return a
// neutral value or do nothing. The time getters share FiniteRange, and the event calls convert
// records through the event dispatch helpers. One macro list pairs script names with functions,
// and the step queued by AddAnimationClipBindings registers the resulting tables.
AnimationClip* Clip(ScriptingObjectPtr self)
{
    return LiveScriptObject<AnimationClip>(self);
}

// The wrapper arrives with no engine object behind it, so this call produces and binds one instead
// of looking it up through Clip.
void Internal_CreateAnimationClip(ScriptingObjectPtr self)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    // The wrapper stays unbound here, so later calls on it raise NullReferenceException in Clip.
    if (clip == nullptr)
        return;
    // Binding comes before OnCreatedOrLoaded, so the awake step already runs on a clip linked to
    // its wrapper.
    BindScriptingWrapper(self, clip);
    clip->OnCreatedOrLoaded(kAwakeModeCloned);
}

// The ends of an empty range (no keys) read as 0.
std::pair<float, float> FiniteRange(AnimationClip& clip)
{
    const std::pair<float, float> range = clip.GetRange();
    // Catches infinite or NaN ends as well as reversed ones. A range of 1.0 to 1.0 passes, so a
    // clip can have length 0 and still start at 1.
    if (!std::isfinite(range.first) || !std::isfinite(range.second) || range.second < range.first)
        return {0.0f, 0.0f};
    return range;
}

// The span between the ends, not the stop time: a range of 0.5 to 2.0 gives 1.5.
float GetLength(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    if (clip == nullptr)
        return 0.0f;
    const std::pair<float, float> range = FiniteRange(*clip);
    return range.second - range.first;
}

float GetStartTime(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr ? FiniteRange(*clip).first : 0.0f;
}

float GetStopTime(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr ? FiniteRange(*clip).second : 0.0f;
}

float GetFrameRate(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr ? clip->GetSampleRate() : 0.0f;
}

void SetFrameRate(ScriptingObjectPtr self, float rate)
{
    if (AnimationClip* clip = Clip(self))
        clip->SetSampleRate(rate);
}

int32_t GetWrapMode(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr ? clip->GetWrapMode() : 0;
}

void SetWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    if (AnimationClip* clip = Clip(self))
        clip->SetWrapMode(mode);
}

void SetLegacy(ScriptingObjectPtr self, bool legacy)
{
    if (AnimationClip* clip = Clip(self))
        clip->SetLegacy(legacy);
}

// A missing clip counts as empty, whereas the other yes/no getters answer false for it.
bool GetEmpty(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip == nullptr || clip->IsEmpty();
}

void EnsureQuaternionContinuity(ScriptingObjectPtr self)
{
    if (AnimationClip* clip = Clip(self))
        clip->EnsureQuaternionContinuity();
}

void ClearCurves(ScriptingObjectPtr self)
{
    if (AnimationClip* clip = Clip(self))
        clip->ClearCurves();
}

// The box is returned through the pointer, which is written on both paths, so the caller reads a
// zero box when there is no clip.
void GetLocalBounds(ScriptingObjectPtr self, AABB* bounds)
{
    AnimationClip* clip = Clip(self);
    *bounds = clip != nullptr ? clip->GetBounds() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SetLocalBounds(ScriptingObjectPtr self, const AABB* bounds)
{
    if (AnimationClip* clip = Clip(self))
        clip->SetBounds(*bounds);
}

// The type names the animated class; a script class animates its own script
// asset's fields.
void SetCurve(ScriptingObjectPtr self, ScriptingStringPtr path, ScriptingObjectPtr type, ScriptingStringPtr property,
              ScriptingObjectPtr curve)
{
    // The type is checked before the clip, so a null type is reported first even when the wrapper
    // is dead as well.
    if (type == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return;
    }
    const ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    // A class with no engine counterpart leaves this null, and the null is passed on to the clip's
    // SetCurve.
    const TypeDescriptor* engineType = klass != nullptr ? GetNativeTypeForScriptingClass(klass) : nullptr;
    // Stays 0 for engine classes; a nonzero ID is set only for script classes.
    int32_t scriptID = 0;
    // The engine type alone cannot tell one script class from another, so the instance ID of the
    // script asset goes along with it.
    if (engineType != nullptr && engineType->IsKindOf(TypeOf<MonoBehaviour>()))
    {
        MonoScript* script = FindScriptClassInCache(klass);
        if (script == nullptr)
        {
            // This case logs an error and raises no exception; the clip is left as it was.
            ErrorString("The script class couldn't be found");
            return;
        }
        scriptID = script->GetInstanceID();
    }
    const String pathText = ScriptingStringToEngineString(path);
    const String propertyText = ScriptingStringToEngineString(property);
    // A null curve is a valid argument and reaches the clip as null. It is kept apart from a curve
    // object that yields no native record, which ends the call on the next check.
    const AnimationCurve* native = curve != nullptr ? ManagedRecordOf<AnimationCurve>(curve) : nullptr;
    if (curve != nullptr && native == nullptr)
        return;
    if (AnimationClip* clip = Clip(self))
        clip->SetCurve(pathText.CStr(), engineType, scriptID, propertyText.CStr(), native);
}

ScriptingArrayPtr GetEventsInternal(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    const ScriptingClassPtr klass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "AnimationEvent");
    // Either failure returns a null array; a live clip without events returns an array of length 0
    // instead.
    if (clip == nullptr || klass == nullptr)
        return nullptr;
    const TransferVector<AnimationEvent>& events = clip->GetEvents();
    // The elements are new managed copies, so a script that edits one must hand the array back
    // through SetEventsInternal to change the clip.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, events.size());
    for (size_t i = 0; i < events.size(); ++i)
        ScriptingArraySetRef(array, i, NewManagedAnimationEvent(klass, events[i]));
    return array;
}

// Every element is read before the clip changes: a null one refuses the lot.
void SetEventsInternal(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    AnimationClip* clip = Clip(self);
    if (clip == nullptr)
        return;
    // A null array is treated as an empty one, so it replaces the clip's events with none.
    const uintptr_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    // Events are collected here first, which lets the loop stop halfway without leaving the clip
    // partly updated.
    std::vector<AnimationEvent> events(count);
    for (uintptr_t i = 0; i < count; ++i)
    {
        // The array holds references, so the element address has to be dereferenced once to get
        // the managed event.
        ScriptingObjectPtr element =
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(ScriptingObjectPtr)));
        // With three elements and a null second one, the message names element 1 and the clip
        // keeps its former events.
        if (element == nullptr)
        {
            RaiseNullReferenceExceptionFormat("Element %d is null", int(i));
            return;
        }
        ReadManagedAnimationEvent(element, events[i]);
    }
    // Reached only after the whole array was read; it passes the full set, not an addition to the
    // old one.
    clip->SetEvents(events.data(), events.size());
}

void AddEventInternal(ScriptingObjectPtr self, ScriptingObjectPtr managedEvent)
{
    AnimationClip* clip = LiveScriptObject<AnimationClip>(self);
    if (clip == nullptr)
        return;
    // Checked after the clip, so a dead clip is the error reported when both are bad.
    if (managedEvent == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    AnimationEvent event;
    ReadManagedAnimationEvent(managedEvent, event);
    clip->AddEventInternal(event);
}
// Poses the game object as the clip has it at the given time, using the clip's own wrap mode. Both
// wrappers must be live; the leading :: on the call selects the engine function instead of this
// binding of the same name.
void SampleAnimation(ScriptingObjectPtr self, ScriptingObjectPtr gameObject, float time)
{
    AnimationClip* clip = LiveScriptObject<AnimationClip>(self);
    if (clip == nullptr)
        return;
    if (GameObject* target = LiveScriptObject<GameObject>(gameObject))
        ::SampleAnimation(*target, *clip, time, clip->GetWrapMode());
}

bool GetLegacy(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr && clip->IsLegacy();
}

bool GetHumanMotion(ScriptingObjectPtr self)
{
    AnimationClip* clip = Clip(self);
    return clip != nullptr && clip->IsHumanMotion();
}

// The single list of script methods and the functions behind them. It is expanded twice, so names
// and functions keep the same order and a new binding needs just one line here.
#define SORVI_CLIP_BINDINGS(X)                                                                                         \
    X(Internal_CreateAnimationClip, Internal_CreateAnimationClip)                                                      \
    X(SampleAnimation, SampleAnimation)                                                                                \
    X(get_length, GetLength)                                                                                           \
    X(get_startTime, GetStartTime)                                                                                     \
    X(get_stopTime, GetStopTime)                                                                                       \
    X(get_frameRate, GetFrameRate)                                                                                     \
    X(set_frameRate, SetFrameRate)                                                                                     \
    X(get_wrapMode, GetWrapMode)                                                                                       \
    X(set_wrapMode, SetWrapMode)                                                                                       \
    X(get_legacy, GetLegacy)                                                                                           \
    X(set_legacy, SetLegacy)                                                                                           \
    X(get_humanMotion, GetHumanMotion)                                                                                 \
    X(get_empty, GetEmpty)                                                                                             \
    X(SetCurve, SetCurve)                                                                                              \
    X(INTERNAL_CALL_EnsureQuaternionContinuity, EnsureQuaternionContinuity)                                            \
    X(INTERNAL_CALL_ClearCurves, ClearCurves)                                                                          \
    X(INTERNAL_get_localBounds, GetLocalBounds)                                                                        \
    X(INTERNAL_set_localBounds, SetLocalBounds)                                                                        \
    X(GetEventsInternal, GetEventsInternal)                                                                            \
    X(AddEventInternal, AddEventInternal)                                                                              \
    X(SetEventsInternal, SetEventsInternal)

// Joins the class prefix and the method name into one literal: get_length becomes
// "SorviEngine.AnimationClip::get_length".
#define SORVI_CLIP_BINDING_NAME(method, function) "SorviEngine.AnimationClip::" #method,
// The cast drops the signature, so the compiler cannot check a function against its script
// declaration; parameter lists must be kept in step by hand.
#define SORVI_CLIP_BINDING_FUNCTION(method, function) reinterpret_cast<const void*>(&function),
// Entry i here belongs to entry i of kBindingFunctions: get_length and GetLength both sit at index
// 2. The closing null marks the end of the table.
const char* const kBindingNames[] = {SORVI_CLIP_BINDINGS(SORVI_CLIP_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_CLIP_BINDINGS(SORVI_CLIP_BINDING_FUNCTION) nullptr};
#undef SORVI_CLIP_BINDING_FUNCTION
#undef SORVI_CLIP_BINDING_NAME

void RegisterClipBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

// Passes the function's address instead of calling it, so the tables are registered when the
// bindings step runs, not here.
void AddAnimationClipBindings()
{
    AddModuleScriptBindingsStep(&RegisterClipBindings);
}

// Returns the very table that is registered. It has static storage, so the caller may keep the
// pointer and must not free it.
const char* const* GetAnimationClipBindingNames()
{
    return kBindingNames;
}
