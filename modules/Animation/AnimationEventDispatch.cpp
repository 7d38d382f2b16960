// Delivery of animation events to the script behaviours of the object that
// plays a clip: the handler's parameter chosen from the event, the call and
// its failure message.
#include "modules/Animation/AnimationEventDispatch.h"
#include "modules/Animation/LegacyAnimationBindings.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Value fields take the address of the value; reference fields take the
// managed object itself.
template <class T> void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, T value)
{
    // A field the managed class lacks is skipped without an error, and the rest of the event is
    // still filled.
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        ScriptingFieldSetValue(object, field, &value);
}
void SetReferenceField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        ScriptingFieldSetValue(object, field, value);
}

// The managed copy of an event, as a handler taking an AnimationEvent sees it.
ScriptingObjectPtr CreateManagedEvent(ScriptingClassPtr klass, const AnimationEvent& event)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    SetField(object, klass, "m_Time", event.time);
    // The function name is passed with its explicit length, while the string parameter below is
    // read up to its terminator.
    SetReferenceField(object, klass, "m_FunctionName",
                      ScriptingStringNewLength(event.functionName.CStr(), int32_t(event.functionName.Length())));
    SetReferenceField(object, klass, "m_StringParameter", ScriptingStringNewUTF8(event.data.CStr()));
    SetReferenceField(object, klass, "m_ObjectReferenceParameter",
                      GetScriptingWrapper(event.objectReferenceParameter.Resolve()));
    SetField(object, klass, "m_FloatParameter", event.floatParameter);
    SetField(object, klass, "m_IntParameter", event.intParameter);
    SetField(object, klass, "m_MessageOptions", event.messageOptions);
    // Tells the managed side which context is present: 1 for a legacy state, 2 for an animator
    // clip, 0 for neither. The state is tested first and wins if both are set. An event converted
    // outside a firing, with no context pointers, gets 0.
    const int32_t source = event.stateSender != nullptr ? 1 : event.animatorClipInfo != nullptr ? 2 : 0;
    SetField(object, klass, "m_Source", source);
    if (event.stateSender != nullptr)
        SetReferenceField(object, klass, "m_StateSender", LegacyStateWrapper(event.stateSender));
    // Copied by value, so the managed event does not depend on the caller's struct after the
    // handler returns.
    if (event.animatorStateInfo != nullptr)
        SetField(object, klass, "m_AnimatorStateInfo", *event.animatorStateInfo);
    if (event.animatorClipInfo != nullptr)
    {
        // Mirrors the memory layout of the managed field, so the order and sizes of the two
        // members matter. The clip travels as an instance ID, not a pointer, and is 0 when it no
        // longer resolves.
        struct ManagedClipInfo
        {
            int32_t clip;
            float weight;
        } info{event.animatorClipInfo->clip.Resolve() != nullptr ? event.animatorClipInfo->clip.GetInstanceID() : 0,
               event.animatorClipInfo->weight};
        SetField(object, klass, "m_AnimatorClipInfo", info);
    }
    return object;
}

// An engine object handed to a parameter of an engine class: its wrapper
// when its managed class fits the parameter.
bool PushObjectParameter(ManagedCall& call, ScriptingClassPtr parameterClass, const AnimationEvent& event)
{
    Object* object = event.objectReferenceParameter.Resolve();
    // An unset or vanished object still counts as a match: the handler is called with null.
    if (object == nullptr)
    {
        call.AddObject(nullptr);
        return true;
    }
    ScriptingClassPtr objectClass = nullptr;
    // For a script behaviour the engine type is too general, so the class comes from the behaviour
    // itself.
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object))
        objectClass = behaviour->GetClass();
    else
        objectClass = FindScriptingClassForType(object->GetType());
    // Interfaces count as a fit too. On a mismatch nothing has been added to the call, so the
    // caller can go on to other parameter kinds.
    if (objectClass == nullptr || !ScriptingClassIsSubclassOfWithInterfaces(objectClass, parameterClass))
        return false;
    call.AddObject(GetScriptingWrapper(object));
    return true;
}
} // namespace

ScriptingObjectPtr NewManagedAnimationEvent(ScriptingClassPtr klass, const AnimationEvent& event)
{
    return CreateManagedEvent(klass, event);
}

// Picks the event value by the class of the handler's only parameter, with exact matches tried
// before the broader object and enum tests. Whenever it returns false, no argument has been
// appended.
bool PushAnimationEventArgument(ManagedCall& call, const ScriptingMethod& method, ScriptingClassPtr,
                                const AnimationEvent& event)
{
    const int count = ScriptingMethodGetParamCount(method.method);
    if (count == 0)
        return true;
    if (count > 1)
        return false;
    ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method.method, 0));
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    if (parameter == nullptr || corlib == nullptr)
        return false;
    if (parameter == corlib->Single)
    {
        call.AddFloat(event.floatParameter);
        return true;
    }
    if (parameter == corlib->Int32)
    {
        call.AddInt(event.intParameter);
        return true;
    }
    if (parameter == corlib->String)
    {
        call.AddString(event.data.CStr());
        return true;
    }
    // This handler kind receives the whole event, including the context that
    // InvokeAnimationEventHandler has just set on it.
    ScriptingClassPtr eventClass = GetAnimationScriptingClasses().animationEvent;
    if (eventClass != nullptr && parameter == eventClass)
    {
        call.AddObject(CreateManagedEvent(eventClass, event));
        return true;
    }
    ScriptingClassPtr objectClass = GetCommonScriptingClasses().Object;
    // A misfit object does not return at once; it falls through to the enum test and from there to
    // false.
    if (objectClass != nullptr && ScriptingClassIsSubclassOfWithInterfaces(parameter, objectClass) &&
        PushObjectParameter(call, parameter, event))
        return true;
    // An enum is a class of its own and so misses the Int32 test above. It takes the integer
    // parameter as its value: 2 arrives as the member equal to 2.
    if (ScriptingClassIsEnum(parameter))
    {
        call.AddInt(event.intParameter);
        return true;
    }
    return false;
}

bool InvokeAnimationEventHandler(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState* state,
                                 AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo,
                                 const ScriptingMethod& method, ScriptingClassPtr methodClass)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr || method.IsNull())
        return false;
    // The context pointers are only lent for this call. They must be set before the argument is
    // pushed, because a managed event copies them.
    event.stateSender = state;
    event.animatorStateInfo = stateInfo;
    event.animatorClipInfo = clipInfo;
    ManagedCall call;
    call.InitForObject(instance, method);
    // A handler with the wrong signature is logged and not called, yet the function still returns
    // true, since the method was found.
    if (!PushAnimationEventArgument(call, method, methodClass, event))
    {
        const String message = FormatString(
            "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters "
            "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
            ScriptingMethodGetName(method.method), behaviour.GetScriptClassName().CStr());
        LogMessage(message.CStr(), 0, "", 0, kLogModeErrorEntry, &behaviour);
    }
    else
    {
        // The previous flags are kept and put back after the call, so a handler that fires another
        // event gets its own setting back.
        const int previous = SetObjectActivityFlags(1);
        call.logException = true;
        call.contextInstanceID = behaviour.GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        SetObjectActivityFlags(previous);
        // The handler's result is offered to the behaviour as a coroutine, but not after an
        // exception.
        if (result != nullptr && exception == nullptr)
            behaviour.TryCreateAndRunCoroutine(method, result);
    }
    // Cleared on both paths, so the event does not keep pointers to state that belongs to the
    // caller.
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    return true;
}

bool FireAnimationEvent(AnimationEvent& event, Component& sender, AnimationState* state, AnimatorStateInfo* stateInfo,
                        AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = sender.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // The ID is taken before any handler runs, because afterwards the pointer may no longer be
    // valid and only a lookup by ID can tell.
    const int32_t id = gameObject->GetInstanceID();
    // Size and entry are read again on each round, since a handler can add or remove components
    // while the loop runs.
    for (size_t i = 0; i < gameObject->GetComponentList().Size(); ++i)
    {
        Component* component = gameObject->GetComponentList()[i].component;
        // This is an exact type comparison, which also makes the static cast below valid.
        if (component == nullptr || component->GetType() != TypeOf<MonoBehaviour>())
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        ScriptingClassPtr klass = behaviour->GetClass();
        if (klass == nullptr)
            continue;
        // Looked up by name alone; whether the parameters fit is decided later in
        // InvokeAnimationEventHandler.
        const ScriptingMethod method = FindMethodCached(klass, event.functionName.CStr());
        if (!method.IsNull())
            InvokeAnimationEventHandler(event, *behaviour, state, stateInfo, clipInfo, method, klass);
        // A handler may destroy the object that plays the clip.
        if (Object::FindByInstanceID(id) == nullptr)
            break;
    }
    // True even when no behaviour had a matching method or the loop stopped early.
    return true;
}

namespace
{
// Adapter through which the engine's animation code reaches the functions above without calling
// them directly.
class ScriptAnimationEventDispatch final : public AnimationEventDispatchInterface
{
public:
    bool FireAnimationEvent(AnimationEvent& event, Component& sender, AnimationState* state,
                            AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo) override
    {
        // The leading :: is required: without it the name would find this member and call itself
        // without end.
        return ::FireAnimationEvent(event, sender, state, stateInfo, clipInfo);
    }
    void ReleaseStateWrapper(AnimationState& state) override { ReleaseLegacyStateWrapper(state); }
};
// Holds no state, so one instance serves all senders. Its static storage keeps the address handed
// to Install valid.
ScriptAnimationEventDispatch s_Dispatch;
} // namespace

// Until this has run, the seam does not lead to this dispatcher.
void InstallAnimationEventDispatch()
{
    AnimationEventDispatchSeam().Install(&s_Dispatch);
}
