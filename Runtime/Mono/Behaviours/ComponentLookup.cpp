/*
 * Finds components by managed type or by name and returns their managed objects.
 * GetComponentsOfManagedType resolves the type to a class, MakeMatcher picks one kind of test for
 * the whole search, and a routine for the object, its descendants or its ancestors appends matches
 * to a vector that becomes a single wrapper, a filled list or a new array. GetComponentFastPath
 * looks engine types up directly and falls back to that search for the rest.
 * GetComponentByTypeName starts from a string and resolves it on its own.
 */
#include "Runtime/Mono/Behaviours/ComponentLookup.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
enum TestKind
{
    kTestEngineType,
    kTestScriptClass,
    kTestInterface,
};

struct Matcher
{
    TestKind kind;
    ScriptingClassPtr klass;
    // Set only for kTestEngineType; the other two kinds compare klass and leave this null.
    const TypeDescriptor* type;

    bool Matches(const ComponentPair& pair) const
    {
        Component* component = pair.component;
        if (component == nullptr)
            return false;
        // The type index stored in the pair is enough here, so no managed class has to be
        // resolved.
        if (kind == kTestEngineType)
            return TypeDescriptor::IsRuntimeIndexKindOf(static_cast<uint32_t>(pair.typeIndex), type);
        const bool script = component->GetType() == TypeOf<MonoBehaviour>();
        if (kind == kTestScriptClass)
        {
            // A native component gets a null class and so never matches a script class; neither
            // does a MonoBehaviour whose GetClass is null.
            ScriptingClassPtr own = script ? static_cast<MonoBehaviour*>(component)->GetClass() : nullptr;
            return own != nullptr && ScriptingClassIsSubclassOfClass(own, klass);
        }
        // An interface can be implemented by a script class or by the managed class that stands
        // for an engine type, so both sorts of component are resolved to a class.
        ScriptingClassPtr own = script ? static_cast<MonoBehaviour*>(component)->GetClass()
                                       : GetScriptingClassForType(component->GetType());
        return own != nullptr && ScriptingClassIsSubclassOfWithInterfaces(own, klass);
    }
};

Matcher MakeMatcher(ScriptingClassPtr klass)
{
    const MonoManager* manager = GetMonoManager();
    // The engine type is tried first; a class without one, or a missing manager, leads to the
    // script or interface test.
    const TypeDescriptor* type = manager != nullptr ? manager->FindEngineTypeForScriptingClass(klass) : nullptr;
    if (type != nullptr)
        return {kTestEngineType, klass, type};
    return {ScriptingClassIsInterface(klass) ? kTestInterface : kTestScriptClass, klass, nullptr};
}

// Collects matches; true when the search can stop (single result found).
bool SearchObject(GameObject& gameObject, const Matcher& matcher, bool single, std::vector<Component*>& found)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (matcher.Matches(pair))
        {
            found.push_back(pair.component);
            if (single)
                return true;
        }
    return false;
}

// The game object and its descendants in depth-first order, children in
// order, below the children that the search leaves out; an explicit stack, so
// any depth. True when a single result was found.
bool SearchDescendants(GameObject& gameObject, const Matcher& matcher, const ComponentSearch& search,
                       std::vector<Component*>& found)
{
    std::vector<GameObject*> pending{&gameObject};
    while (!pending.empty())
    {
        // The reference is to the game object, not to the vector slot, so it stays valid through
        // the pop and the pushes below.
        GameObject& current = *pending.back();
        pending.pop_back();
        if (SearchObject(current, matcher, search.singleResult, found))
            return true;
        Transform* transform = current.GetTransform();
        if (transform == nullptr)
            continue;
        // Pushed last to first, so the first child is searched next.
        const DynamicArray<Transform*>& children = transform->GetChildren();
        // The decrement sits in the condition because size_t cannot go below zero: with 3 children
        // i runs 2, 1, 0, and with none the body is skipped.
        for (size_t i = children.Size(); i-- > 0;)
        {
            GameObject* childObject = children[i] != nullptr ? children[i]->GetGameObject() : nullptr;
            // An inactive child is left out together with its whole subtree. The starting object
            // itself is searched without this test.
            if (childObject != nullptr && (search.includeInactive || childObject->IsSelfActive()))
                pending.push_back(childObject);
        }
    }
    return false;
}

void SearchAncestors(GameObject& gameObject, const Matcher& matcher, const ComponentSearch& search,
                     std::vector<Component*>& found)
{
    for (GameObject* level = &gameObject; level != nullptr;)
    {
        // An inactive level is skipped but the climb goes on, so an active ancestor can still
        // match. The test covers the whole hierarchy, not just the level's own flag.
        if ((search.includeInactive || level->IsActiveInHierarchy()) &&
            SearchObject(*level, matcher, search.singleResult, found))
            return;
        Transform* transform = level->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        level = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
}

void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const std::vector<Component*>& found)
{
    // The resize also runs when nothing was found, with a size of 0.
    ScriptingArrayPtr items = ResizeScriptingList(list, elementClass, found.size());
    if (items == nullptr)
        return;
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(items, i, GetScriptingWrapper(found[i]));
}
} // namespace

ScriptingObjectPtr GetComponentsOfManagedType(const ComponentSearch& search)
{
    if (search.type == nullptr)
    {
        RaiseArgumentException("Type cannot be null.");
        return nullptr;
    }
    ScriptingClassPtr klass = ScriptingClassFromSystemType(search.type);
    // An unresolved class or a missing game object gives null without an exception, and a passed
    // list is not filled.
    if (klass == nullptr || search.gameObject == nullptr)
        return nullptr;
    const Matcher matcher = MakeMatcher(klass);
    std::vector<Component*> found;
    found.reserve(10);
    if (!search.recursive)
        SearchObject(*search.gameObject, matcher, search.singleResult, found);
    else if (search.direction == 0)
        SearchDescendants(*search.gameObject, matcher, search, found);
    else
        SearchAncestors(*search.gameObject, matcher, search, found);
    // A single result takes precedence over the list and the array; the search has then stored at
    // most one component.
    if (search.singleResult)
        return found.empty() ? nullptr : GetScriptingWrapper(found[0]);
    // With typedArray the elements have the requested class; otherwise they are declared as
    // Component, whatever was searched for.
    ScriptingClassPtr elementClass = search.typedArray ? klass : GetCommonScriptingClasses().Component;
    if (search.resultList != nullptr)
    {
        FillList(search.resultList, elementClass, found);
        return nullptr;
    }
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    const MonoManager* manager = GetMonoManager();
    const TypeDescriptor* type =
        klass != nullptr && manager != nullptr ? manager->FindEngineTypeForScriptingClass(klass) : nullptr;
    if (type != nullptr)
        return GetScriptingWrapper(gameObject.FindComponentOfType(type));
    // A null type also ends up here, so that the general search raises its ArgumentException. As
    // recursive stays false, only this object's own components are looked at.
    ComponentSearch search;
    search.gameObject = &gameObject;
    search.type = systemType;
    search.singleResult = true;
    search.includeInactive = true;
    search.typedArray = true;
    return GetComponentsOfManagedType(search);
}

ScriptingObjectPtr GetComponentByTypeName(GameObject& gameObject, const char* name)
{
    const TypeRegistry* registry = GetTypeRegistry();
    // An engine type wins over a script class of the same name. A registered type that is not a
    // component falls through to the scripts.
    const TypeDescriptor* type = registry != nullptr && name != nullptr ? registry->FindByName(name) : nullptr;
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
        return GetScriptingWrapper(gameObject.FindComponentOfType(type));
    ScriptingClassPtr klass = nullptr;
    if (MonoScript* script = FindMonoScriptByClassName(name))
        klass = script->GetClass();
    // When no script asset supplies a class, the behaviours already on the object are asked for
    // theirs.
    if (klass == nullptr && name != nullptr && name[0] != '\0')
        for (const ComponentPair& pair : gameObject.GetComponentList())
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(pair.component))
                if (behaviour->GetClass() != nullptr && behaviour->GetScriptClassName() == name)
                    klass = behaviour->GetClass();
    if (klass == nullptr)
        return nullptr;
    // Derived classes count too, so the name of a base script finds a component of a subclass.
    // Behaviours without a live instance are passed over, since the instance itself is returned.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(pair.component))
            if (behaviour->IsInstanceAlive() && ScriptingClassIsSubclassOf(behaviour->GetClass(), klass))
                return behaviour->GetInstance();
    return nullptr;
}
