// SorviEngine.Object, GameObject and Component: naming, hide flags,
// creation, tags, layers and activation.
#include <cstddef>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Mono/Behaviours/ComponentLookup.h"
#include "Runtime/Mono/Behaviours/ScriptMessagesByName.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Bindings/ScriptCreationNesting.h"
#include "Runtime/Mono/Bindings/ScriptTags.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/ScriptObjectOperations.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
// Resolves a script object to its native object of type T. A missing native object and one of
// another type both end as null from ObjectCast and raise in the same way. The null is still
// returned after the raise, so callers that use the result test it again and fall back to a
// neutral value.
template <class T> T* Self(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}
} // namespace

// Takes no script object, so the null rule of Self has no part here: the offset belongs to the
// native type, not to one instance.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return Object::GetInstanceIDOffset();
}

// After the raise for a missing object the result is a null string, not an empty one.
ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    Object* object = Self<Object>(self);
    return object != nullptr ? ScriptingStringNewUTF8(object->GetName()) : nullptr;
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The converted name is a temporary that lives to the end of this statement, so the pointer
    // given to SetName is valid for that call only.
    if (Object* object = Self<Object>(self))
        object->SetName(ScriptingStringToEngineString(name).CStr());
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    Object* object = Self<Object>(self);
    return object != nullptr ? static_cast<int32_t>(object->GetHideFlags()) : 0;
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The cast keeps the bit pattern: -1 from a script arrives as 0xFFFFFFFF, with all 32 flags
    // set.
    if (Object* object = Self<Object>(self))
        object->SetHideFlags(static_cast<uint32_t>(flags));
}

// "null" for a missing object; else "<name> (<type>)", the type being the
// script class for a script and "SorviEngine." and the engine class otherwise.
ScriptingStringPtr Object_ToString(ScriptingObjectPtr managedObject)
{
    // Goes round Self on purpose of the result: a missing object has a printable form here, so
    // nothing is raised.
    Object* object = ScriptingObjectGetNativeObject(managedObject);
    if (object == nullptr)
        return ScriptingStringNewUTF8("null");
    String type;
    // Scripts are tested first because the other branch would print the engine's type name for
    // them. A script of class Door on an object named Gate gives "Gate (Door)"; an engine object
    // of type Light named Sun gives "Sun (SorviEngine.Light)".
    if (const MonoBehaviour* script = ObjectCast<MonoBehaviour>(object))
        type = script->GetScriptClassName();
    else
        type = String("SorviEngine.") + object->GetTypeName();
    return ScriptingStringNewUTF8(FormatString("%s (%s)", object->GetName(), type.CStr()).CStr());
}

// The managed object already exists when this runs; the native one is created here and then tied
// to it. If creation gives null, the managed object stays unbound.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr managedObject, ScriptingStringPtr name)
{
    const String text = ScriptingStringToEngineString(name);
    // Null is decided on the script string, since the converted text can no longer tell a missing
    // name from an empty one. The text is a local, so its characters outlive the call.
    GameObject* gameObject = CreateGameObjectWithTransform(name != nullptr ? text.CStr() : nullptr);
    if (gameObject != nullptr)
        BindScriptingWrapper(managedObject, gameObject);
}

// 0 "Sphere" to 5 "Quad"; any other kind gives null.
ScriptingObjectPtr GameObject_CreatePrimitive(int32_t kind)
{
    // Kinds 0 to 5 pass. The test comes before CreatePrimitive, so -1 or 6 creates nothing and
    // raises nothing.
    if (kind < 0 || kind > 5)
        return nullptr;
    return GetScriptingWrapper(CreatePrimitive(kind));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = Self<GameObject>(self);
    return gameObject != nullptr ? GetScriptingWrapper(gameObject->GetTransform()) : nullptr;
}

// The 0 returned after the raise is also a valid layer number, so the value alone does not tell a
// caller that the object was missing.
int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    GameObject* gameObject = Self<GameObject>(self);
    return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

// Compared unsigned: a negative layer is refused as 32 is.
void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // The object is checked before the layer: a bad layer on a missing object raises and logs
    // nothing.
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return;
    // As unsigned, -1 becomes 4294967295 and fails the same single test as 32, while 0 and 31
    // pass.
    if (static_cast<uint32_t>(layer) >= 32)
    {
        // A refused layer is logged against the object, not raised, and the object keeps the layer
        // it had.
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, __FILE__,
                   __LINE__, kLogModeErrorEntry, gameObject);
        return;
    }
    gameObject->SetLayer(static_cast<uint32_t>(layer));
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    // ScriptTagToIndex answers -1 when the text gives no tag index; the tag functions here test
    // for it before they use the index.
    const int32_t index = ScriptTagToIndex(tag);
    return index != -1 ? GetScriptingWrapper(FindGameObjectWithTag(index)) : nullptr;
}

// Two empty outcomes differ: a tag without an index gives a null array, while a known tag that no
// object carries gives an array of length 0.
ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    const int32_t index = ScriptTagToIndex(tag);
    if (index == -1)
        return nullptr;
    DynamicArray<GameObject*> found;
    FindGameObjectsWithTag(index, found);
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "GameObject");
    // The length is fixed from the finished list, and the loop then fills each slot, so the script
    // array keeps the order of the native list.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, found.Size());
    for (size_t i = 0; i < found.Size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(found[i]));
    return array;
}

bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return false;
    // The index is looked up only after the object has passed, and -1 is ruled out before the
    // comparison, so an unknown tag matches no object.
    const int32_t index = ScriptTagToIndex(tag);
    return index != -1 && gameObject->GetTag() == index;
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    if (GameObject* gameObject = Self<GameObject>(self))
        gameObject->SetActive(value);
}

// Reports the object's own switch, whatever the state of its parents; activeInHierarchy below asks
// the other question.
bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    GameObject* gameObject = Self<GameObject>(self);
    return gameObject != nullptr && gameObject->IsSelfActive();
}

// The same native test decides which objects GameObject_Find may return.
bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    GameObject* gameObject = Self<GameObject>(self);
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void GameObject_SetActiveRecursively(ScriptingObjectPtr self, bool value)
{
    if (GameObject* gameObject = Self<GameObject>(self))
        gameObject->SetActiveRecursively(value);
}

bool GameObject_get_isStatic(ScriptingObjectPtr self)
{
    // Called for its raise alone, with the result dropped. An existing object gets false whatever
    // was passed to the setter.
    Self<GameObject>(self);
    return false;
}

// The value has no name because it is not stored; a missing object still raises, as in the getter.
void GameObject_set_isStatic(ScriptingObjectPtr self, bool)
{
    Self<GameObject>(self);
}

ScriptingObjectPtr Object_FindSceneObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, 1);
}

void Object_EnsureRunningOnMainThread()
{
    // On the main thread this does nothing; on any other thread it raises.
    if (!CurrentThread::IsMainThread())
        RaiseSorviException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_DestroyObject(ScriptingObjectPtr object, float delay)
{
    // Passes an instance ID and not a native pointer. Self is not used, so a missing object is
    // left for DestroyFromScripts to deal with.
    DestroyFromScripts(ScriptingObjectToInstanceID(object), delay);
}

namespace
{
// The required source of the clone forms and the parent's notice.
Object* CloneSource(ScriptingObjectPtr source)
{
    // Unlike Self there is no cast to a narrower type: any engine object can be the source of a
    // clone, not just a game object.
    Object* object = ScriptingObjectGetNativeObject(source);
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(source);
    return object;
}

// Takes a reference, so callers must have ruled out a null parent first. A transform without a
// game object has nobody to receive the message and is passed over.
void TellParentItsChildrenChanged(Transform& parent)
{
    if (GameObject* gameObject = parent.GetGameObject())
        gameObject->SendMessage(kOnTransformChildrenChanged);
}
} // namespace

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                         bool worldPositionStays)
{
    // The scope has to be a named local. It then lasts until the function returns and covers the
    // cloning and the parent's message; an unnamed temporary would end on this line. When it
    // refuses, the result is null and neither source nor parent has been looked at.
    const ScriptCreationScope scope("Instantiate");
    if (!scope.Allowed())
        return nullptr;
    Object* original = CloneSource(source);
    if (original == nullptr)
        return nullptr;
    // The parent is required in this form. A missing one and one that is not a Transform, such as
    // a game object, both come out null and raise before anything is cloned.
    Transform* parentTransform = ObjectCast<Transform>(ScriptingObjectGetNativeObject(parent));
    if (parentTransform == nullptr)
    {
        RaiseNullReferenceExceptionForObject(parent);
        return nullptr;
    }
    Object* clone = InstantiateWithParent(original, parentTransform, worldPositionStays);
    // Sent after the clone has been made under the parent, so that a receiver looking at the
    // children finds the new state.
    TellParentItsChildrenChanged(*parentTransform);
    return GetScriptingWrapper(clone);
}

// The form without a parent: there is no children notice to send. Position and rotation are read
// through their pointers only once the source has passed, and neither pointer is tested, so the
// caller must supply both.
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    const ScriptCreationScope scope("Instantiate");
    if (!scope.Allowed())
        return nullptr;
    Object* original = CloneSource(source);
    return original != nullptr ? GetScriptingWrapper(InstantiateAt(original, *position, *rotation)) : nullptr;
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    const ScriptCreationScope scope("Instantiate");
    if (!scope.Allowed())
        return nullptr;
    Object* original = CloneSource(source);
    if (original == nullptr)
        return nullptr;
    // Same order as the other parent form: scope, source, parent, clone, notice. Both script
    // objects are checked before cloning, so a raise leaves the hierarchy as it was.
    Transform* parentTransform = ObjectCast<Transform>(ScriptingObjectGetNativeObject(parent));
    if (parentTransform == nullptr)
    {
        RaiseNullReferenceExceptionForObject(parent);
        return nullptr;
    }
    Object* clone = InstantiateAtWithParent(original, parentTransform, *position, *rotation);
    TellParentItsChildrenChanged(*parentTransform);
    return GetScriptingWrapper(clone);
}

bool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    // Instance ID 0 stands for no object, so it is answered before either lookup.
    if (instanceID == 0)
        return false;
    if (Object::FindByInstanceID(instanceID) != nullptr)
        return true;
    // An object that is not in memory still exists if a registered serialized file can supply it.
    // A true result therefore does not promise that FindByInstanceID would return a pointer.
    return GetSerializedFileRegistry().IsObjectAvailable(instanceID);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A missing target is ignored without a raise, unlike the functions that go through Self.
    // Without a scene manager the call has no effect either.
    Object* object = ScriptingObjectGetNativeObject(target);
    if (object == nullptr)
        return;
    if (SceneManager* scenes = GetSceneManagerPtr())
        scenes->DontDestroyOnLoad(object);
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return nullptr;
    const TagManager* tags = GetTagManager();
    // The conditional yields a String temporary, and binding it to a const reference keeps it
    // alive to the end of the function, so the later reads of name are valid.
    const String& name = tags != nullptr ? tags->TagName(gameObject->GetTag()) : String();
    // An empty name covers two cases, a missing tag manager and an index the manager has no name
    // for. Both raise.
    if (name.Empty())
    {
        RaiseSorviException("GameObject has undefined tag!");
        return nullptr;
    }
    return ScriptingStringNewUTF8(name.CStr());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return;
    // Tested before conversion so that a null tag gets its own message. Null and undefined tags
    // are logged and leave the old tag in place, while the getter raises for its failure.
    if (tag == nullptr)
    {
        LogMessage("Tag: tag name is null.", 0, __FILE__, __LINE__, kLogModeErrorEntry, gameObject);
        return;
    }
    const String name = ScriptingStringToEngineString(tag);
    const TagManager* tags = GetTagManager();
    // Without a tag manager every name counts as undefined, which leads to the same log entry as
    // an unknown name.
    const int32_t index = tags != nullptr ? tags->TagFromName(name.CStr()) : -1;
    if (index == -1)
    {
        LogMessage(FormatString("Tag: %s is not defined.", name.CStr()).CStr(), 0, __FILE__, __LINE__,
                   kLogModeErrorEntry, gameObject);
        return;
    }
    // The tag is stored in 16 bits, so -1 has to be gone by now: the cast would turn it into
    // 65535.
    gameObject->SetTag(static_cast<uint16_t>(index));
    // Changing a tag sends the layers message too. It follows SetTag, so receivers that read the
    // tag get the new one.
    gameObject->SendMessage(kOnLayersChanged);
}

namespace
{
// Common path of the game object searches: the callers differ only in the switches they pass.
// Direction is 0 when searching towards children and 1 towards parents, and a null resultList
// means that the caller wants the answer as the return value.
ScriptingObjectPtr SearchComponents(ScriptingObjectPtr self, ScriptingObjectPtr type, bool recursive, bool single,
                                    bool includeInactive, int32_t direction, bool typedArray,
                                    ScriptingObjectPtr resultList)
{
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return nullptr;
    ComponentSearch search;
    search.gameObject = gameObject;
    search.type = type;
    search.resultList = resultList;
    search.recursive = recursive;
    search.singleResult = single;
    search.includeInactive = includeInactive;
    search.direction = direction;
    search.typedArray = typedArray;
    return GetComponentsOfManagedType(search);
}

// The game object of a component, raising NullReferenceException when it has none.
GameObject* OwnerOf(ScriptingObjectPtr self)
{
    // Two failures raise in two ways: a missing component is raised by Self for that object, a
    // component without a game object by the plain form below.
    Component* component = Self<Component>(self);
    if (component == nullptr)
        return nullptr;
    GameObject* gameObject = component->GetGameObject();
    if (gameObject == nullptr)
        RaiseNullReferenceException();
    return gameObject;
}
} // namespace

// The result goes into the slot just before the given pointer.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* oneFurther)
{
    // The caller passes the address one pointer past its result. With 8-byte pointers, 0x1008
    // means that the result is written at 0x1000.
    ScriptingObjectPtr* slot = oneFurther - 1;
    // Self is not used because it would raise before the slot could be cleared.
    GameObject* gameObject = ObjectCast<GameObject>(ScriptingObjectGetNativeObject(self));
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        // The slot already holds null here. Clearing it first gives the caller a defined result
        // even if control does not come back from the raise.
        RaiseNullReferenceExceptionForObject(self);
        return;
    }
    *slot = GetComponentFastPath(*gameObject, type);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    return SearchComponents(self, type, true, true, includeInactive, 0, false, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Inactive objects are always left out in this direction, as scripts have no argument for it;
    // the children form lets the caller choose.
    return SearchComponents(self, type, true, true, false, 1, false, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, ScriptingObjectPtr resultList)
{
    // Reverse selects direction 1, the one GetComponentInParent uses, and single is false so that
    // all matches are collected.
    return SearchComponents(self, type, recursive, false, includeInactive, reverse ? 1 : 0,
                            useSearchTypeAsArrayReturnType, resultList);
}

// The creation scope is tested before the object, so a refused call returns null without raising
// for a missing self.
ScriptingObjectPtr GameObject_AddComponentInternal(ScriptingObjectPtr self, ScriptingStringPtr className)
{
    const ScriptCreationScope scope("AddComponent");
    if (!scope.Allowed())
        return nullptr;
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return nullptr;
    String error;
    Component* component =
        AddEngineComponentByName(*gameObject, ScriptingStringToEngineString(className).CStr(), &error);
    if (component == nullptr)
    {
        // The error text is optional: a failure that leaves it empty returns null without a log
        // entry.
        if (!error.Empty())
            LogMessage(error.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry, gameObject);
        return nullptr;
    }
    return GetScriptingWrapper(component);
}

void GameObject_INTERNAL_get_scene(ScriptingObjectPtr self, int32_t* scene)
{
    GameObject* gameObject = Self<GameObject>(self);
    if (gameObject == nullptr)
        return;
    Transform* transform = gameObject->GetTransform();
    // The scene is read from the root of the hierarchy, so a child reports the scene of its
    // topmost ancestor. The cast relies on scenes attached to roots being SceneRecord objects.
    const SceneRecord* record =
        transform != nullptr ? static_cast<const SceneRecord*>(transform->GetRoot().GetScene()) : nullptr;
    // A survivor's root is in no scene: scripts see it in the survivors' one.
    const SceneManager* scenes = GetSceneManagerPtr();
    // An object without a transform serves as its own root, so the survivor test below still has
    // an ID to ask about. With no record found in the end, the handle written is 0.
    const GameObject* root = transform != nullptr ? transform->GetRoot().GetGameObject() : gameObject;
    if (record == nullptr && scenes != nullptr && root != nullptr && scenes->IsSurvivor(root->GetInstanceID()))
        record = scenes->GetSurvivorScene();
    *scene = record != nullptr ? record->GetHandle() : 0;
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* oneFurther)
{
    ScriptingObjectPtr* slot = oneFurther - 1;
    Component* component = ObjectCast<Component>(ScriptingObjectGetNativeObject(self));
    // A missing component and a component without a game object share one failure path here: slot
    // cleared, then the raise for self.
    GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        RaiseNullReferenceExceptionForObject(self);
        return;
    }
    *slot = GetComponentFastPath(*gameObject, type);
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr className)
{
    GameObject* gameObject = OwnerOf(self);
    return gameObject != nullptr ? GetComponentByTypeName(*gameObject, ScriptingStringToEngineString(className).CStr())
                                 : nullptr;
}

// Results are delivered through resultList, so the search's return value is dropped. The fields
// not set here keep the values ComponentSearch starts with.
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            ScriptingObjectPtr resultList)
{
    GameObject* gameObject = OwnerOf(self);
    if (gameObject == nullptr)
        return;
    ComponentSearch search;
    search.gameObject = gameObject;
    search.type = type;
    search.resultList = resultList;
    GetComponentsOfManagedType(search);
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    // Tags belong to the game object, so the component's owner is compared, by the same rule as
    // GameObject_CompareTag.
    GameObject* gameObject = OwnerOf(self);
    if (gameObject == nullptr)
        return false;
    const int32_t index = ScriptTagToIndex(tag);
    return index != -1 && gameObject->GetTag() == index;
}

// The last argument is accepted but unnamed and unused, here and in the two functions below, so it
// cannot change the outcome.
void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = OwnerOf(self))
        SendScriptMessage(*gameObject, ScriptingStringToEngineString(name).CStr(), value);
}

void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = OwnerOf(self))
        SendScriptMessageUpwards(*gameObject, ScriptingStringToEngineString(name).CStr(), value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = OwnerOf(self))
        BroadcastScriptMessage(*gameObject, ScriptingStringToEngineString(name).CStr(), value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    Behaviour* behaviour = Self<Behaviour>(self);
    // Answers from the behaviour's registration with its manager and not by combining an enabled
    // flag with the object's active state.
    return behaviour != nullptr && behaviour->IsAddedToManager();
}

namespace
{
bool IsActiveInHierarchy(Transform& transform)
{
    // A transform without a game object counts as inactive.
    GameObject* gameObject = transform.GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The transform at the path below and including the given one: its name is
// the path's first element, the rest is looked up among its active
// children; only an object active in its hierarchy is found.
Transform* MatchPath(Transform& transform, const String& first, const char* rest)
{
    GameObject* gameObject = transform.GetGameObject();
    // The null test must stay first, since the other two read the object. The name has to equal
    // the whole first element; a prefix does not match.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !(first == gameObject->GetName()))
        return nullptr;
    // With nothing left of the path the transform itself is the answer. For "Car/Door", the
    // transform named Car looks up "Door" below itself.
    Transform* found = *rest == '\0' ? &transform : transform.Find(rest, true);
    // The found transform is tested as well, which also guarantees that it has a game object for
    // GameObject_Find to wrap.
    return found != nullptr && IsActiveInHierarchy(*found) ? found : nullptr;
}

// Below an inactive object nothing is active in the hierarchy.
Transform* FindInHierarchy(Transform& transform, const String& first, const char* rest)
{
    if (!IsActiveInHierarchy(transform))
        return nullptr;
    // Parents are tried before their children. A name match whose remaining path fails does not
    // end the search: for "A/B", an outer A without a child B is passed over and an inner A that
    // has one is still found.
    if (Transform* found = MatchPath(transform, first, rest))
        return found;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* found = FindInHierarchy(*transform.GetChild(i), first, rest))
            return found;
    return nullptr;
}
} // namespace

// A path of names separated by "/" (a leading "/" anchors it at a root) to
// an object active in its hierarchy.
ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    const String text = ScriptingStringToEngineString(name);
    const char* path = text.CStr();
    // "/Car/Door/Handle" is anchored and splits into first "Car" and rest "Door/Handle". "Car" is
    // not anchored and leaves rest empty.
    const bool anchored = *path == '/';
    if (anchored)
        ++path;
    const char* slash = std::strchr(path, '/');
    const String first = slash != nullptr ? String(path, static_cast<size_t>(slash - path), kMemString) : String(path);
    const char* rest = slash != nullptr ? slash + 1 : "";
    // The roots of every live hierarchy, in instance-id order.
    DynamicArray<Object*> transforms;
    Object::FindObjectsOfType(TypeOf<Transform>(), transforms, true);
    for (size_t i = 0; i < transforms.Size(); ++i)
    {
        // The cast rests on the type asked for in the call above.
        Transform& root = *static_cast<Transform*>(transforms[i]);
        // Children are skipped because the search reaches them from their root; otherwise subtrees
        // would be searched repeatedly and an anchored path could match below a root.
        if (root.GetParent() != nullptr)
            continue;
        // An anchored path is tried at the root alone, any other at every active level. The first
        // match ends the search, so with duplicate names the earlier root wins.
        if (Transform* found = anchored ? MatchPath(root, first, rest) : FindInHierarchy(root, first, rest))
            return GetScriptingWrapper(found->GetGameObject());
    }
    return nullptr;
}

// Nothing to mark in a player; only the null rule applies.
void ScriptableObject_INTERNAL_CALL_SetDirty(ScriptingObjectPtr self)
{
    Self<Object>(self);
}
