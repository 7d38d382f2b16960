// The script calls of the legacy Animation component and of its states. A
// state is a plain record of its component; scripts reach it through one
// managed AnimationState per state that holds the record pointer.
#include "modules/Animation/LegacyAnimationBindings.h"
#include "modules/Animation/AnimationBindings.h"

#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/AnimationData/AnimationEvent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
Animation* Self(ScriptingObjectPtr self)
{
    // The component calls below resolve their managed object here and test the result for null, so
    // a call on an object without a live component does nothing or returns its fallback.
    return LiveScriptObject<Animation>(self);
}

AnimationState* StateOf(ScriptingObjectPtr self)
{
    // The pointer comes out of the managed object's record slot. ReleaseLegacyStateWrapper sets
    // that slot to null, so a script can hold an AnimationState that no longer has a record, and
    // each caller has to test for null.
    return ManagedRecordOf<AnimationState>(self);
}

String NameOf(ScriptingStringPtr name)
{
    // A null name becomes an empty string, so a by-name call still reaches the component, with ""
    // as the name, and is not skipped.
    return name != nullptr ? ScriptingStringToEngineString(name) : String();
}

ScriptingStringPtr ManagedString(const String& text)
{
    // The length is counted in bytes up to the first zero byte, not in characters, so a text with
    // a zero byte inside would be cut there.
    return ScriptingStringNewLength(text.CStr(), static_cast<int32_t>(std::strlen(text.CStr())));
}

// The one managed object of a state, made on the first request.
ScriptingObjectPtr StateWrapper(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    // Returning the existing object keeps the identity stable: two requests for the same state
    // give scripts the same reference, and the record never gets a second wrapper while the first
    // is alive.
    if (ScriptingObjectPtr existing = state->m_ScriptWrapper.GetTarget())
        return existing;
    ScriptingClassPtr klass = GetAnimationScriptingClasses().animationState;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    void** slot = ManagedRecordSlot(object);
    // Without a slot the record pointer has nowhere to go, so the new object is dropped and the
    // state stays without a wrapper; the next request tries again.
    if (slot == nullptr)
        return nullptr;
    *slot = state;
    // The strong handle keeps the managed object from being collected even when no script refers
    // to it, so a later request finds it through GetTarget(). It is taken only after the slot is
    // filled, so a stored wrapper already points to its state.
    state->m_ScriptWrapper.AcquireStrong(object);
    return object;
}

// ---- Animation ----

ScriptingObjectPtr Animation_GetClip(ScriptingObjectPtr self)
{
    Animation* animation = Self(self);
    // The component gives an instance ID and not a pointer, so the clip is looked up again on each
    // call.
    return animation != nullptr ? GetScriptingWrapper(Object::FindByInstanceID(animation->GetDefaultClipID()))
                                : nullptr;
}

void Animation_SetClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The cast result is passed on without a null test, unlike in Animation_AddClip and
    // Animation_RemoveClip, which make no call when their clip does not resolve. SetClip can
    // therefore be reached with a null clip.
    if (Animation* animation = Self(self))
        animation->SetClip(ObjectCast<AnimationClip>(ScriptingObjectGetNativeObject(clip)));
}

// The query text is pasted after "animation->", so it may be more than a plain call:
// "GetCullingType() == 1" compares the returned number and casts the outcome to the result type.
// The fallback is returned when there is no live component.
#define SORVI_ANIMATION_GET(name, type, query, fallback)                                                               \
    type Animation_##name(ScriptingObjectPtr self)                                                                     \
    {                                                                                                                  \
        Animation* animation = Self(self);                                                                             \
        return animation != nullptr ? static_cast<type>(animation->query) : fallback;                                  \
    }
// The call text refers to the setter's parameter, so it has to use the name "value".
#define SORVI_ANIMATION_SET(name, type, call)                                                                          \
    void Animation_##name(ScriptingObjectPtr self, type value)                                                         \
    {                                                                                                                  \
        if (Animation* animation = Self(self))                                                                         \
            animation->call;                                                                                           \
    }
// The two animateOnlyIfVisible calls are a yes/no view of the culling type: true stands for 1, and
// setting false stores 0. The view loses detail, since a culling type of 2 reads as false and
// writing that false back turns it into 0.
SORVI_ANIMATION_GET(GetPlayAutomatically, bool, GetPlayAutomatically(), false)
SORVI_ANIMATION_SET(SetPlayAutomatically, bool, SetPlayAutomatically(value))
SORVI_ANIMATION_GET(GetWrapMode, int32_t, GetWrapMode(), 0)
SORVI_ANIMATION_SET(SetWrapMode, int32_t, SetWrapMode(value))
SORVI_ANIMATION_SET(SetAnimatePhysics, bool, SetAnimatePhysics(value))
SORVI_ANIMATION_SET(SetCullingType, int32_t, SetCullingType(value))
SORVI_ANIMATION_GET(GetAnimateOnlyIfVisible, bool, GetCullingType() == 1, false)
SORVI_ANIMATION_SET(SetAnimateOnlyIfVisible, bool, SetCullingType(value ? 1 : 0))
SORVI_ANIMATION_GET(IsPlaying, bool, IsPlaying(), false)
SORVI_ANIMATION_GET(GetClipCount, int32_t, GetClipCount(), 0)
#undef SORVI_ANIMATION_GET
#undef SORVI_ANIMATION_SET

void Animation_Stop(ScriptingObjectPtr self)
{
    if (Animation* animation = Self(self))
        animation->Stop();
}

void Animation_Rewind(ScriptingObjectPtr self)
{
    if (Animation* animation = Self(self))
        animation->Rewind();
}

void Animation_Sample(ScriptingObjectPtr self)
{
    if (Animation* animation = Self(self))
        animation->Sample();
}

// The by-name calls: the name crosses as an engine string.
template <class Call> void ByName(ScriptingObjectPtr self, ScriptingStringPtr name, Call call)
{
    // The converted name is a temporary that lives until this statement ends, so the callback may
    // use the pointer during the call but must not keep it. Without a live component the callback
    // is not run at all, and variables it would have set keep their initial values.
    if (Animation* animation = Self(self))
        call(*animation, NameOf(name).CStr());
}

void Animation_StopByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ByName(self, name, [](Animation& a, const char* n) { a.StopByName(n); });
}

void Animation_RewindByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ByName(self, name, [](Animation& a, const char* n) { a.RewindByName(n); });
}

bool Animation_IsPlayingByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // This initial value is also the answer when the component is gone, because ByName then never
    // runs the lambda.
    bool playing = false;
    ByName(self, name, [&](Animation& a, const char* n) { playing = a.IsPlayingByName(n); });
    return playing;
}

void Animation_RemoveClipByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The string argument selects the overload of RemoveClip that goes by name;
    // Animation_RemoveClip below uses the one that takes a clip pointer.
    ByName(self, name, [](Animation& a, const char* n) { a.RemoveClip(n); });
}

bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode)
{
    bool played = false;
    // The lambda captures by reference, which is how the result gets out of ByName, whose own
    // return type is void. This is sound because ByName runs the lambda before it returns and does
    // not store it.
    ByName(self, name, [&](Animation& a, const char* n) { played = a.Play(n, mode); });
    return played;
}

void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength, int32_t mode)
{
    ByName(self, name, [&](Animation& a, const char* n) { a.CrossFade(n, fadeLength, mode); });
}

void Animation_Blend(ScriptingObjectPtr self, ScriptingStringPtr name, float targetWeight, float fadeLength)
{
    ByName(self, name, [&](Animation& a, const char* n) { a.Blend(n, targetWeight, fadeLength); });
}

ScriptingObjectPtr Animation_CrossFadeQueued(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength,
                                             int32_t queueMode, int32_t playMode)
{
    // Stays null when there is no live component or when no state comes back, and StateWrapper
    // then turns it into a null managed reference.
    AnimationState* queued = nullptr;
    ByName(self, name,
           [&](Animation& a, const char* n) { queued = a.CrossFadeQueued(n, fadeLength, queueMode, playMode); });
    // The queued state gets its managed object right here, so a later look-up that yields the same
    // record returns the same object to the script.
    return StateWrapper(queued);
}

ScriptingObjectPtr Animation_PlayQueued(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t queueMode,
                                        int32_t playMode)
{
    // Queued playing is a queued cross-fade with a fade length of 0, so both script calls share
    // one path and one way of wrapping the result.
    return Animation_CrossFadeQueued(self, name, 0.0f, queueMode, playMode);
}

void Animation_AddClip(ScriptingObjectPtr self, ScriptingObjectPtr clip, ScriptingStringPtr name, int32_t firstFrame,
                       int32_t lastFrame, bool addLoopFrame)
{
    Animation* animation = Self(self);
    if (animation == nullptr)
        return;
    // Both objects must be live before anything is added. The name's temporary string lasts until
    // AddClip returns, and the frame range is passed on as the script gave it.
    if (AnimationClip* source = LiveScriptObject<AnimationClip>(clip))
        animation->AddClip(source, NameOf(name).CStr(), firstFrame, lastFrame, addLoopFrame);
}

void Animation_RemoveClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    Animation* animation = Self(self);
    if (animation == nullptr)
        return;
    if (AnimationClip* target = LiveScriptObject<AnimationClip>(clip))
        animation->RemoveClip(target);
}

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    Animation* animation = Self(self);
    // The short circuit keeps PlayDefaultAnimation from being called on a null component; false
    // then means that nothing was started.
    return animation != nullptr && animation->PlayDefaultAnimation(mode);
}

ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AnimationState* state = nullptr;
    // An unknown name and a missing component can both end as null here, so the script cannot tell
    // them apart from the result.
    ByName(self, name, [&](Animation& a, const char* n) { state = a.GetState(n); });
    return StateWrapper(state);
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation* animation = Self(self);
    if (animation == nullptr)
        return nullptr;
    // The states are built before the list is read, as in Animation_GetStateCount, so an index
    // below the count from that call refers to the same kind of list. The reference is taken only
    // after the build, since building may change the list.
    animation->BuildAnimationStates();
    const DynamicArray<AnimationState*>& states = animation->GetStateList();
    // The sign is tested before the cast because a negative index would become a huge unsigned
    // number. With three states, 0 to 2 are accepted, while -1 and 3 raise the exception.
    if (index < 0 || static_cast<size_t>(index) >= states.Size())
    {
        RaiseSorviException("Animation State out of bounds!");
        return nullptr;
    }
    return StateWrapper(states[static_cast<size_t>(index)]);
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Animation* animation = Self(self);
    if (animation == nullptr)
        return 0;
    // A component whose states were not built yet would otherwise report a stale count, and a
    // script looping up to it would miss states.
    animation->BuildAnimationStates();
    return static_cast<int32_t>(animation->GetStateList().Size());
}

void Animation_GetLocalBounds(ScriptingObjectPtr self, AABB* bounds)
{
    if (Self(self) != nullptr && bounds != nullptr)
        *bounds = AABB();
}

void Animation_SetLocalBounds(ScriptingObjectPtr self, const AABB*)
{
    Self(self);
}

void Animation_SyncLayer(ScriptingObjectPtr self, int32_t layer)
{
    if (Animation* animation = Self(self))
        animation->SyncLayer(layer);
}

// ---- AnimationState ----

#define SORVI_STATE_GET(name, type, read)                                                                              \
    type AnimationState_##name(ScriptingObjectPtr self)                                                                \
    {                                                                                                                  \
        AnimationState* state = StateOf(self);                                                                         \
        return state != nullptr ? static_cast<type>(read) : type();                                                    \
    }
// The write text becomes the single statement under the if and reads the parameter as "value". A
// setter that needs two writes joins them with a comma inside parentheses, as SetLayer does;
// without the parentheses the preprocessor would take the comma as the start of another macro
// argument.
#define SORVI_STATE_SET(name, type, write)                                                                             \
    void AnimationState_##name(ScriptingObjectPtr self, type value)                                                    \
    {                                                                                                                  \
        if (AnimationState* state = StateOf(self))                                                                     \
            write;                                                                                                     \
    }
// Getters without a record return the zero value of their type. Normalized values are measured in
// clip lengths and are not wrapped to 0..1: with a length of 2, a time of 3 reads as 1.5, and
// setting 0.25 calls SetTime with 0.5. Setting a normalized speed of 0.5 there stores 1 in both
// m_Speed and m_SyncedSpeed, without going through SetSpeed. SetLayer also sets bit 2 of
// m_ChangeMask and leaves the other bits as they were.
SORVI_STATE_GET(GetEnabled, bool, state->IsEnabled())
SORVI_STATE_GET(GetWeight, float, state->m_Weight)
SORVI_STATE_SET(SetWeight, float, state->m_Weight = value)
SORVI_STATE_GET(GetWrapMode, int32_t, state->m_WrapMode)
SORVI_STATE_SET(SetWrapMode, int32_t, state->SetWrapMode(value))
SORVI_STATE_GET(GetTime, float, state->m_Time)
SORVI_STATE_SET(SetTime, float, state->SetTime(value))
SORVI_STATE_GET(GetNormalizedTime, float, state->m_Time / state->GetLength())
SORVI_STATE_SET(SetNormalizedTime, float, state->SetTime(static_cast<double>(state->GetLength() * value)))
SORVI_STATE_GET(GetSpeed, float, state->m_Speed)
SORVI_STATE_SET(SetSpeed, float, state->SetSpeed(value))
SORVI_STATE_GET(GetNormalizedSpeed, float, state->m_Speed / state->GetLength())
SORVI_STATE_SET(SetNormalizedSpeed, float, state->m_Speed = state->m_SyncedSpeed = state->GetLength() * value)
SORVI_STATE_GET(GetLength, float, state->GetLength())
SORVI_STATE_GET(GetLayer, int32_t, state->m_Layer)
SORVI_STATE_SET(SetLayer, int32_t, (state->m_Layer = value, state->m_ChangeMask |= 2))
SORVI_STATE_GET(GetBlendMode, int32_t, state->m_BlendMode)
SORVI_STATE_SET(SetBlendMode, int32_t, state->m_BlendMode = value)
#undef SORVI_STATE_GET
#undef SORVI_STATE_SET

void AnimationState_SetEnabled(ScriptingObjectPtr self, bool enabled)
{
    AnimationState* state = StateOf(self);
    if (state == nullptr)
        return;
    // Enabling needs the current time as well as the flag, which is why this setter is written out
    // and not made by the macro. Without a time manager the time passed is 0.
    const TimeManager* time = GetTimeManager();
    state->SetEnabled(enabled, time != nullptr ? time->GetCurTime() : 0.0);
}

ScriptingObjectPtr AnimationState_GetClip(ScriptingObjectPtr self)
{
    AnimationState* state = StateOf(self);
    // The wrapper returned is that of the clip object itself, not a managed record like the one
    // made for a state.
    return state != nullptr ? GetScriptingWrapper(state->m_Clip) : nullptr;
}

ScriptingStringPtr AnimationState_GetName(ScriptingObjectPtr self)
{
    AnimationState* state = StateOf(self);
    // A state without a record gives a null string, while a state with an empty name gives an
    // empty one.
    return state != nullptr ? ManagedString(state->m_Name) : nullptr;
}

void AnimationState_SetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A null name is stored as an empty string. Only the record's own text is written here; the
    // component is not told of the change.
    if (AnimationState* state = StateOf(self))
        state->m_Name = NameOf(name);
}

void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform, bool recursive)
{
    AnimationState* state = StateOf(self);
    if (state == nullptr)
        return;
    // The state takes the transform by reference, so the call is made only when the managed
    // argument resolves to a live Transform.
    if (Transform* mix = LiveScriptObject<Transform>(transform))
        state->AddMixingTransform(*mix, recursive);
}

void AnimationState_RemoveMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    AnimationState* state = StateOf(self);
    if (state == nullptr)
        return;
    // Removal takes no recursive flag, unlike adding, so a script cannot choose here whether
    // children are included.
    if (Transform* mix = LiveScriptObject<Transform>(transform))
        state->RemoveMixingTransform(*mix);
}

// ---- AnimationClip ----

// A field of a managed object read in place; the fallback without the field.
template <class T> T ManagedField(ScriptingObjectPtr object, const char* name, T fallback)
{
    // The field is searched by its text name in the object's class on each read. A field renamed
    // on the managed side raises no error here: the read just gives the fallback from then on.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
    if (field == nullptr)
        return fallback;
    // The offset counts from the start of the managed object, so it is added to the object pointer
    // as bytes. T must match the size and kind of the managed field, because the cast is not
    // checked and a wrong type would read neighbouring memory.
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field));
}

} // namespace

// The managed event must not be null, since its class is queried and its memory is read directly.
// The function stands outside the unnamed namespace so that other sources can link to it, while
// its helpers stay local.
void ReadManagedAnimationEvent(ScriptingObjectPtr managedEvent, AnimationEvent& event)
{
    // The type to read is deduced from the fallback, so 0.0f makes this a float read; writing
    // plain 0 would read the same bytes as an int.
    event.time = ManagedField(managedEvent, "m_Time", 0.0f);
    // The type is spelled out because nullptr alone would not let the template deduce it. A null
    // or absent string field ends up as an empty name.
    event.functionName = NameOf(ManagedField<ScriptingStringPtr>(managedEvent, "m_FunctionName", nullptr));
    event.data = NameOf(ManagedField<ScriptingStringPtr>(managedEvent, "m_StringParameter", nullptr));
    // The managed reference is first turned into its native object, and the event keeps it as a
    // PPtr and not as a managed pointer.
    event.objectReferenceParameter = PPtr<Object>(ScriptingObjectGetNativeObject(
        ManagedField<ScriptingObjectPtr>(managedEvent, "m_ObjectReferenceParameter", nullptr)));
    event.floatParameter = ManagedField(managedEvent, "m_FloatParameter", 0.0f);
    // The int32_t(0) fallback fixes the read at four bytes, whatever width a plain int has on the
    // platform.
    event.intParameter = ManagedField(managedEvent, "m_IntParameter", int32_t(0));
    event.messageOptions = ManagedField(managedEvent, "m_MessageOptions", int32_t(0));
}

namespace
{

// Each row holds the script class, the script method and the native function. The list is expanded
// twice, once for names and once for functions, so the two tables cannot get out of step. The
// method column must match the managed declaration exactly and may differ from the native name:
// RemoveClip2 leads to Animation_RemoveClipByName.
#define SORVI_LEGACY_BINDINGS(X)                                                                                       \
    X(Animation, get_clip, Animation_GetClip)                                                                          \
    X(Animation, set_clip, Animation_SetClip)                                                                          \
    X(Animation, get_playAutomatically, Animation_GetPlayAutomatically)                                                \
    X(Animation, set_playAutomatically, Animation_SetPlayAutomatically)                                                \
    X(Animation, get_wrapMode, Animation_GetWrapMode)                                                                  \
    X(Animation, set_wrapMode, Animation_SetWrapMode)                                                                  \
    X(Animation, INTERNAL_CALL_Stop, Animation_Stop)                                                                   \
    X(Animation, Internal_StopByName, Animation_StopByName)                                                            \
    X(Animation, Internal_RewindByName, Animation_RewindByName)                                                        \
    X(Animation, INTERNAL_CALL_Rewind, Animation_Rewind)                                                               \
    X(Animation, INTERNAL_CALL_Sample, Animation_Sample)                                                               \
    X(Animation, get_isPlaying, Animation_IsPlaying)                                                                   \
    X(Animation, IsPlaying, Animation_IsPlayingByName)                                                                 \
    X(Animation, Play, Animation_Play)                                                                                 \
    X(Animation, CrossFade, Animation_CrossFade)                                                                       \
    X(Animation, Blend, Animation_Blend)                                                                               \
    X(Animation, CrossFadeQueued, Animation_CrossFadeQueued)                                                           \
    X(Animation, PlayQueued, Animation_PlayQueued)                                                                     \
    X(Animation, AddClip, Animation_AddClip)                                                                           \
    X(Animation, RemoveClip, Animation_RemoveClip)                                                                     \
    X(Animation, RemoveClip2, Animation_RemoveClipByName)                                                              \
    X(Animation, GetClipCount, Animation_GetClipCount)                                                                 \
    X(Animation, PlayDefaultAnimation, Animation_PlayDefaultAnimation)                                                 \
    X(Animation, GetState, Animation_GetState)                                                                         \
    X(Animation, GetStateAtIndex, Animation_GetStateAtIndex)                                                           \
    X(Animation, GetStateCount, Animation_GetStateCount)                                                               \
    X(Animation, set_animatePhysics, Animation_SetAnimatePhysics)                                                      \
    X(Animation, set_cullingType, Animation_SetCullingType)                                                            \
    X(Animation, get_animateOnlyIfVisible, Animation_GetAnimateOnlyIfVisible)                                          \
    X(Animation, set_animateOnlyIfVisible, Animation_SetAnimateOnlyIfVisible)                                          \
    X(Animation, INTERNAL_get_localBounds, Animation_GetLocalBounds)                                                   \
    X(Animation, INTERNAL_set_localBounds, Animation_SetLocalBounds)                                                   \
    X(Animation, INTERNAL_CALL_SyncLayer, Animation_SyncLayer)                                                         \
    X(AnimationState, get_enabled, AnimationState_GetEnabled)                                                          \
    X(AnimationState, set_enabled, AnimationState_SetEnabled)                                                          \
    X(AnimationState, get_weight, AnimationState_GetWeight)                                                            \
    X(AnimationState, set_weight, AnimationState_SetWeight)                                                            \
    X(AnimationState, get_wrapMode, AnimationState_GetWrapMode)                                                        \
    X(AnimationState, set_wrapMode, AnimationState_SetWrapMode)                                                        \
    X(AnimationState, get_time, AnimationState_GetTime)                                                                \
    X(AnimationState, set_time, AnimationState_SetTime)                                                                \
    X(AnimationState, get_normalizedTime, AnimationState_GetNormalizedTime)                                            \
    X(AnimationState, set_normalizedTime, AnimationState_SetNormalizedTime)                                            \
    X(AnimationState, get_speed, AnimationState_GetSpeed)                                                              \
    X(AnimationState, set_speed, AnimationState_SetSpeed)                                                              \
    X(AnimationState, get_normalizedSpeed, AnimationState_GetNormalizedSpeed)                                          \
    X(AnimationState, set_normalizedSpeed, AnimationState_SetNormalizedSpeed)                                          \
    X(AnimationState, get_length, AnimationState_GetLength)                                                            \
    X(AnimationState, get_layer, AnimationState_GetLayer)                                                              \
    X(AnimationState, set_layer, AnimationState_SetLayer)                                                              \
    X(AnimationState, get_clip, AnimationState_GetClip)                                                                \
    X(AnimationState, AddMixingTransform, AnimationState_AddMixingTransform)                                           \
    X(AnimationState, RemoveMixingTransform, AnimationState_RemoveMixingTransform)                                     \
    X(AnimationState, get_name, AnimationState_GetName)                                                                \
    X(AnimationState, set_name, AnimationState_SetName)                                                                \
    X(AnimationState, get_blendMode, AnimationState_GetBlendMode)                                                      \
    X(AnimationState, set_blendMode, AnimationState_SetBlendMode)

// The arguments are turned into text and the adjacent literals join, so the row for Play becomes
// "SorviEngine.Animation::Play". The trailing comma makes each row an array element.
#define SORVI_LEGACY_NAME(klass, name, function) "SorviEngine." #klass "::" #name,
// The cast to a plain pointer drops the signature, so the compiler cannot notice when a function's
// parameters no longer fit the managed declaration. Both have to be changed together.
#define SORVI_LEGACY_FUNCTION(klass, name, function) reinterpret_cast<const void*>(&function),
// The rows bring their own commas, so the closing nullptr follows them directly and marks the end
// of the table.
const char* const kLegacyBindingNames[] = {SORVI_LEGACY_BINDINGS(SORVI_LEGACY_NAME) nullptr};
const void* const kLegacyBindingFunctions[] = {SORVI_LEGACY_BINDINGS(SORVI_LEGACY_FUNCTION) nullptr};
#undef SORVI_LEGACY_NAME
#undef SORVI_LEGACY_FUNCTION

void RegisterLegacyAnimationBindings()
{
    // Both tables are static constants, so the pointers passed here stay valid for the whole run.
    RegisterBindingTable(kLegacyBindingNames, kLegacyBindingFunctions);
}
} // namespace

ScriptingObjectPtr LegacyStateWrapper(AnimationState* state)
{
    // Gives code outside this file the same wrapper that the script calls return, since
    // StateWrapper itself is local to the file.
    return StateWrapper(state);
}

// To be called while the state still exists, before its record goes away. Scripts may hold the
// managed object longer than that, and clearing its pointer makes later calls on it take their
// no-record path instead of reaching freed memory.
void ReleaseLegacyStateWrapper(AnimationState& state)
{
    // Without a loaded runtime the wrapper is gone with its domain.
    if (!GetScriptingBackend().IsRuntimeLoaded())
        return;
    // Only the link from the managed object back to the record is cut; the handle in
    // m_ScriptWrapper is left as it is. A state that never had a wrapper has no slot to clear.
    if (void** slot = ManagedRecordSlot(state.m_ScriptWrapper.GetTarget()))
        *slot = nullptr;
}

void AddLegacyAnimationBindings()
{
    // Nothing is bound at this point; the function is queued as a module step and fills in the
    // script calls when that step runs.
    AddModuleScriptBindingsStep(&RegisterLegacyAnimationBindings);
}
