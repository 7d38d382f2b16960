// The native side of the script bindings of script behaviours, components
// and game objects.
#include "Runtime/Mono/Bindings/MonoBehaviourBindings.h"
#include "Runtime/Mono/Bindings/ScriptCreationNesting.h"

#include "Runtime/Mono/Behaviours/ComponentLookup.h"
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Behaviours/ScriptMessagesByName.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptObjectOperations.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The engine object behind "this"; raises NullReferenceException (and the
// binding returns) when there is none.
template <class T> T* Self(ScriptingObjectPtr self)
{
    // An object of another type fails the cast as well, and raises the same exception as a missing
    // one.
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}

// Accepts a game object or a component as "this" and gives the game object in either case. A
// component that has no game object raises the exception, as does any other kind of object.
GameObject* GameObjectOfSelf(ScriptingObjectPtr self)
{
    Object* object = ScriptingObjectGetNativeObject(self);
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject;
    if (Component* component = ObjectCast<Component>(object); component != nullptr && component->GetGameObject())
        return component->GetGameObject();
    RaiseNullReferenceExceptionForObject(self);
    return nullptr;
}

void Invoke(ScriptingObjectPtr self, ScriptingStringPtr name, float time)
{
    // The repeat rate of 0 makes this a single call.
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        InvokeDelayed(behaviour, name, time, 0.0f);
}
// A repeat rate is 0 (once) or larger than 0.00001; checked before anything is queued.
void InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float time, float rate)
{
    // The same test as in InvokeDelayed, made before "this" is looked up. When both the rate and
    // the object are bad, the script therefore sees the exception about the rate.
    if (rate != 0.0f && !(rate > 0.00001f))
    {
        RaiseSorviException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        InvokeDelayed(behaviour, name, time, rate);
}
void CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        CancelInvokeByName(behaviour, name);
}
void CancelInvokeAllBinding(ScriptingObjectPtr self)
{
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        CancelInvokeAll(behaviour);
}
bool IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    MonoBehaviour* behaviour = Self<MonoBehaviour>(self);
    // For a missing behaviour the exception is already raised, and false only fills the return
    // value.
    return behaviour != nullptr && IsInvokingByName(behaviour, name);
}
bool IsInvokingAllBinding(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self<MonoBehaviour>(self);
    return behaviour != nullptr && IsInvokingAll(behaviour);
}

// Turns a native coroutine record into the object that the script receives. No record gives a null
// result, not an exception.
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    // Set before the wrapper exists, so the record is already marked as held when managed code
    // gets hold of it. ReleaseCoroutine is the binding that ends this hold.
    coroutine->heldByWrapper = 1;
    return NewCoroutineWrapper(coroutine);
}

// The checks of the coroutine bindings: a missing routine raises
// NullReferenceException "(null)", then a "this" that is no engine-created
// script raises ArgumentException.
MonoBehaviour* CoroutineOwner(ScriptingObjectPtr self, const void* routine, bool starting)
{
    if (routine == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(ScriptingObjectGetNativeObject(self));
    // An instance id of 0 counts as no usable owner even though the native object exists.
    if (behaviour == nullptr || behaviour->GetInstanceID() == 0)
    {
        // The flag changes nothing but the wording; starting and stopping pass the same checks.
        RaiseArgumentException(starting ? "Coroutines can only be started from a MonoBehaviour"
                                        : "Coroutines can only be stopped on a MonoBehaviour");
        return nullptr;
    }
    return behaviour;
}

ScriptingObjectPtr StartCoroutineAuto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    MonoBehaviour* behaviour = CoroutineOwner(self, enumerator, true);
    // StartCoroutineManaged already returns a managed object, so the result is passed on without
    // WrapCoroutine, unlike in the start by name.
    return behaviour != nullptr ? behaviour->StartCoroutineManaged(enumerator) : nullptr;
}
ScriptingObjectPtr StartCoroutineNamed(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value)
{
    // The name takes the place of the routine in the check, so a null name raises the "(null)"
    // exception before it is converted.
    MonoBehaviour* behaviour = CoroutineOwner(self, name, true);
    if (behaviour == nullptr)
        return nullptr;
    // Kept in a local so that the characters stay valid until StartCoroutineByName has returned.
    const String text = ScriptingStringToUTF8(name);
    return WrapCoroutine(behaviour->StartCoroutineByName(text.CStr(), value));
}
void StopCoroutineNamed(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Uses Self and not CoroutineOwner, so a bad "this" raises NullReferenceException here, where
    // the other two ways to stop a single coroutine raise ArgumentException.
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        behaviour->StopCoroutineByName(ScriptingStringToUTF8(name).CStr());
}
void StopCoroutineEnumerator(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // The false selects the message about stopping. The enumerator object itself identifies the
    // coroutine to stop.
    if (MonoBehaviour* behaviour = CoroutineOwner(self, enumerator, false))
        behaviour->StopCoroutineByEnumerator(enumerator);
}
void StopCoroutineRecord(ScriptingObjectPtr self, ScriptingObjectPtr coroutine)
{
    // A null argument and a wrapper without a record both end up as a null record, which
    // CoroutineOwner reports with the "(null)" exception.
    Coroutine* record = coroutine != nullptr ? CoroutineOfWrapper(coroutine) : nullptr;
    if (MonoBehaviour* behaviour = CoroutineOwner(self, record, false))
        behaviour->StopCoroutineByRecord(record);
}
void StopAllCoroutinesBinding(ScriptingObjectPtr self)
{
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        behaviour->StopAllCoroutines();
}
// Receives the native record pointer itself and not a managed object, so there is no "this" to
// look up or check.
void ReleaseCoroutine(void* coroutine)
{
    ReleaseCoroutineFromWrapper(static_cast<Coroutine*>(coroutine));
}
bool GetUseGUILayout(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self<MonoBehaviour>(self);
    return behaviour != nullptr && behaviour->GetUseGUILayout();
}
void SetUseGUILayout(ScriptingObjectPtr self, bool value)
{
    if (MonoBehaviour* behaviour = Self<MonoBehaviour>(self))
        behaviour->SetUseGUILayout(value);
}

bool GetEnabledBinding(ScriptingObjectPtr self)
{
    // Looks for a Behaviour, the wider type, so this pair of bindings is not limited to script
    // behaviours.
    Behaviour* behaviour = Self<Behaviour>(self);
    return behaviour != nullptr && behaviour->GetEnabled();
}
void SetEnabledBinding(ScriptingObjectPtr self, bool value)
{
    if (Behaviour* behaviour = Self<Behaviour>(self))
        behaviour->SetEnabled(value);
}
ScriptingObjectPtr GetGameObjectBinding(ScriptingObjectPtr self)
{
    Component* component = Self<Component>(self);
    // The owner is wrapped as it is, with no separate check for a component that has no game
    // object.
    return component != nullptr ? GetScriptingWrapper(component->GetGameObject()) : nullptr;
}

// The last argument is accepted but ignored, and must stay because the managed side passes it.
// Whether anyone received the message is not reported to the script.
void SendMessageBinding(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = GameObjectOfSelf(self))
        SendScriptMessage(*gameObject, ScriptingStringToUTF8(name).CStr(), value);
}
void SendMessageUpwardsBinding(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    // The converted name is a temporary that lasts to the end of the full statement, so it stays
    // valid through the whole walk and all the scripts called on the way.
    if (GameObject* gameObject = GameObjectOfSelf(self))
        SendScriptMessageUpwards(*gameObject, ScriptingStringToUTF8(name).CStr(), value);
}
void BroadcastMessageBinding(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = GameObjectOfSelf(self))
        BroadcastScriptMessage(*gameObject, ScriptingStringToUTF8(name).CStr(), value);
}

ScriptingObjectPtr GetComponentBinding(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // The object is checked before the type, so when both are missing the script sees the
    // NullReferenceException and not the one about the type.
    GameObject* gameObject = GameObjectOfSelf(self);
    if (gameObject == nullptr)
        return nullptr;
    if (type == nullptr)
    {
        RaiseArgumentException("Type cannot be null.");
        return nullptr;
    }
    return GetComponentFastPath(*gameObject, type);
}
// The new component's wrapper, or null (the failure is logged).
ScriptingObjectPtr AddComponentWithTypeBinding(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // A named local, so that it lasts to the end of the function and the whole creation happens
    // inside the scope. An unnamed temporary would end on this line, before anything is created.
    const ScriptCreationScope scope("AddComponent");
    // A refusal comes before "this" is looked at, so even a bad object then gives a plain null
    // from this binding.
    if (!scope.Allowed())
        return nullptr;
    GameObject* gameObject = GameObjectOfSelf(self);
    return gameObject != nullptr ? AddComponentWithType(*gameObject, type) : nullptr;
}
ScriptingObjectPtr GetComponentByNameBinding(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject* gameObject = GameObjectOfSelf(self);
    return gameObject != nullptr ? GetComponentByTypeName(*gameObject, ScriptingStringToUTF8(name).CStr()) : nullptr;
}

void DestroyBinding(ScriptingObjectPtr object, float delay)
{
    // Hands over the instance id, not the native pointer: the object may be gone before the delay
    // has passed, and an id can be looked up again where a pointer would dangle.
    DestroyFromScripts(ScriptingObjectToInstanceID(object), delay);
}
void DestroyImmediateBinding(ScriptingObjectPtr object, bool allowAssets)
{
    // No delay is involved here, so the native object is looked up now and passed directly.
    DestroyImmediateFromScripts(ScriptingObjectGetNativeObject(object), allowAssets);
}
// The copy of the source (its whole game object for a game object or a
// component), named with "(Clone)"; null for a missing source.
ScriptingObjectPtr CloneSingleBinding(ScriptingObjectPtr source)
{
    // The same guard as for AddComponent, under the name of this operation.
    const ScriptCreationScope scope("Instantiate");
    if (!scope.Allowed())
        return nullptr;
    // Works from the inside out: the managed source becomes its native object, that object is
    // copied, and the copy gets a managed wrapper to return.
    return GetScriptingWrapper(CloneObject(ScriptingObjectGetNativeObject(source)));
}
ScriptingObjectPtr FindObjectsOfTypeBinding(ScriptingObjectPtr type)
{
    // The three searches share one function and differ only in the mode number: 1 here, 0 for the
    // variant that includes assets and 2 for the one of Resources. A swapped number would still
    // compile and quietly change which objects a script finds.
    return FindAllObjectsOfType(type, 1);
}
ScriptingObjectPtr FindObjectsOfTypeIncludingAssetsBinding(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, 0);
}
ScriptingObjectPtr FindObjectsOfTypeAllBinding(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, 2);
}
void UnloadAssetBinding(ScriptingObjectPtr object)
{
    UnloadAssetFromScripts(ScriptingObjectGetNativeObject(object));
}
ScriptingObjectPtr CreateInstanceBinding(ScriptingStringPtr className)
{
    // The UTF-8 text is a temporary that lives until the call returns.
    return CreateScriptableObjectByName(ScriptingStringToUTF8(className).CStr());
}
ScriptingObjectPtr CreateInstanceFromTypeBinding(ScriptingObjectPtr type, bool initialize)
{
    return CreateScriptableObjectFromType(type, initialize);
}

// Each row pairs a managed name with its native function, and both arrays below are expanded from
// this one list, so they cannot get out of step. A new binding needs one row here and nothing else
// in the tables. The parameters and return type of a function must match the managed declaration
// by hand, because the cast to const void* hides any mismatch from the compiler.
#define SORVI_BEHAVIOUR_BINDINGS(X)                                                                                    \
    X("SorviEngine.MonoBehaviour::Invoke", Invoke)                                                                     \
    X("SorviEngine.MonoBehaviour::InvokeRepeating", InvokeRepeating)                                                   \
    X("SorviEngine.MonoBehaviour::CancelInvoke", CancelInvoke)                                                         \
    X("SorviEngine.MonoBehaviour::Internal_CancelInvokeAll", CancelInvokeAllBinding)                                   \
    X("SorviEngine.MonoBehaviour::IsInvoking", IsInvoking)                                                             \
    X("SorviEngine.MonoBehaviour::Internal_IsInvokingAll", IsInvokingAllBinding)                                       \
    X("SorviEngine.MonoBehaviour::StartCoroutine_Auto_Internal", StartCoroutineAuto)                                   \
    X("SorviEngine.MonoBehaviour::StartCoroutine", StartCoroutineNamed)                                                \
    X("SorviEngine.MonoBehaviour::StopCoroutine", StopCoroutineNamed)                                                  \
    X("SorviEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", StopCoroutineEnumerator)                           \
    X("SorviEngine.MonoBehaviour::StopCoroutine_Auto", StopCoroutineRecord)                                            \
    X("SorviEngine.MonoBehaviour::StopAllCoroutines", StopAllCoroutinesBinding)                                        \
    X("SorviEngine.MonoBehaviour::get_useGUILayout", GetUseGUILayout)                                                  \
    X("SorviEngine.MonoBehaviour::set_useGUILayout", SetUseGUILayout)                                                  \
    X("SorviEngine.Coroutine::ReleaseCoroutine", ReleaseCoroutine)                                                     \
    X("SorviEngine.Behaviour::get_enabled", GetEnabledBinding)                                                         \
    X("SorviEngine.Behaviour::set_enabled", SetEnabledBinding)                                                         \
    X("SorviEngine.Component::get_gameObject", GetGameObjectBinding)                                                   \
    X("SorviEngine.GameObject::SendMessage", SendMessageBinding)                                                       \
    X("SorviEngine.GameObject::SendMessageUpwards", SendMessageUpwardsBinding)                                         \
    X("SorviEngine.GameObject::BroadcastMessage", BroadcastMessageBinding)                                             \
    X("SorviEngine.GameObject::GetComponent", GetComponentBinding)                                                     \
    X("SorviEngine.GameObject::GetComponentByName", GetComponentByNameBinding)                                         \
    X("SorviEngine.GameObject::Internal_AddComponentWithType", AddComponentWithTypeBinding)                            \
    X("SorviEngine.Object::Destroy", DestroyBinding)                                                                   \
    X("SorviEngine.Object::DestroyImmediate", DestroyImmediateBinding)                                                 \
    X("SorviEngine.Object::Internal_CloneSingle", CloneSingleBinding)                                                  \
    X("SorviEngine.Object::FindObjectsOfType", FindObjectsOfTypeBinding)                                               \
    X("SorviEngine.Object::FindObjectsOfTypeIncludingAssets", FindObjectsOfTypeIncludingAssetsBinding)                 \
    X("SorviEngine.Resources::FindObjectsOfTypeAll", FindObjectsOfTypeAllBinding)                                      \
    X("SorviEngine.Resources::UnloadAsset", UnloadAssetBinding)                                                        \
    X("SorviEngine.ScriptableObject::Internal_CreateScriptableObject", CheckScriptableObjectConstruction)              \
    X("SorviEngine.ScriptableObject::CreateInstance", CreateInstanceBinding)                                           \
    X("SorviEngine.ScriptableObject::CreateInstanceFromType", CreateInstanceFromTypeBinding)

// Keeps the name of a row and drops the function. The trailing comma belongs to the macro, so the
// rows join into an initializer list.
#define SORVI_BINDING_NAME(name, function) name,
// Keeps the function of a row and drops the name. It takes the address, so an entry must be a real
// function and not a macro.
#define SORVI_BINDING_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// The first row expands to "SorviEngine.MonoBehaviour::Invoke" followed by a comma, and so on down
// the list; the nullptr after the last comma marks the end.
const char* const kBindingNames[] = {SORVI_BEHAVIOUR_BINDINGS(SORVI_BINDING_NAME) nullptr};
// Also closed with a null, so both arrays have the same length and position n in one belongs to
// position n in the other.
const void* const kBindingFunctions[] = {SORVI_BEHAVIOUR_BINDINGS(SORVI_BINDING_FUNCTION) nullptr};
#undef SORVI_BINDING_FUNCTION
#undef SORVI_BINDING_NAME
} // namespace

void ProvideMonoBehaviourBindings()
{
    // Both arrays have static storage, so the pointers stay valid after this function returns.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
