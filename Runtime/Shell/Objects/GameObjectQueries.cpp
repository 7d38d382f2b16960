/*
 * Finds game objects and components by tag, type or script class, describes them as text, and
 * broadcasts messages. Tag searches walk the list of active tagged objects, while component
 * searches climb the transform parents or walk the hierarchy below an object. The text functions
 * share one route: GetObjectTransform resolves an object to its transform, GetTransformPath joins
 * the names, and GetSceneHierarchyPathText wraps the result. The collecting functions append to
 * the caller's array and do not clear it.
 */
#include "Runtime/Shell/Objects/GameObjectQueries.h"

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/HierarchyWalk.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Calls f for every tagged game object with the tag, oldest activation first,
// until f answers false. The lists link new members at the front.
template <class F> void ForEachActiveWithTag(int32_t tag, F&& f)
{
    // Tag 0 matches nothing, even if listed objects carry it.
    ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    if (lists == nullptr || tag == 0)
        return;
    GameObjectListNode& sentinel = lists->tagged;
    // The list is circular and new members go in at the front. After A and then B are activated it
    // reads sentinel, B, A, so going backwards from the sentinel yields A first. The sentinel ends
    // the walk and is not treated as a member. The next step is read after f returns, so f must
    // not activate, deactivate or retag game objects.
    for (ListNode* node = sentinel.prev; node != &sentinel; node = node->prev)
    {
        GameObject* gameObject = static_cast<GameObjectListNode*>(node)->owner;
        if (gameObject->GetTag() == tag && !f(*gameObject))
            return;
    }
}
} // namespace

GameObject* FindGameObjectWithTag(int32_t tag)
{
    GameObject* found = nullptr;
    ForEachActiveWithTag(tag,
                         [&](GameObject& gameObject)
                         {
                             found = &gameObject;
                             // Ends the walk, leaving the longest active match in found.
                             return false;
                         });
    return found;
}

void FindGameObjectsWithTag(int32_t tag, DynamicArray<GameObject*>& out)
{
    ForEachActiveWithTag(tag,
                         [&](GameObject& gameObject)
                         {
                             out.PushBack(&gameObject);
                             return true;
                         });
}

String GetComponentDisplayName(const Object* object)
{
    if (object == nullptr)
        return String();
    if (IsScriptBehaviour(object))
    {
        String name = GetScriptBehaviourInterface().GetBehaviourScriptClassName(*object);
        name.Append(" (Script)");
        return name;
    }
    return String(object->GetTypeName());
}

// Gives, for example, "Player (SorviEngine.GameObject)" for a game object named Player.
String GetObjectDescription(const Object* object)
{
    if (object == nullptr)
        return String("null");
    String typeText;
    const ScriptBehaviourInterface& scripts = GetScriptBehaviourInterface();
    // The null test covers a script interface that supplies no behaviour type. The comparison is
    // for the exact type, not for derived ones.
    if (scripts.GetBehaviourType() != nullptr && object->GetType() == scripts.GetBehaviourType())
        typeText = scripts.GetBehaviourFullClassName(*object);
    else
        typeText = FormatString("SorviEngine.%s", object->GetTypeName());
    return FormatString("%s (%s)", object->GetName(), typeText.CStr());
}

// Objects that are neither components nor game objects give null, as does a component without a
// game object. Path building relies on this to end up with an empty string.
Transform* GetObjectTransform(Object* object)
{
    if (const Component* component = ObjectCast<Component>(object))
    {
        GameObject* gameObject = component->GetGameObject();
        return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    }
    if (const GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject->GetTransform();
    return nullptr;
}

String GetTransformPath(const Object* object)
{
    String path;
    // The cast only satisfies the parameter type; the lookup does not modify the object.
    const Transform* transform = GetObjectTransform(const_cast<Object*>(object));
    // Climbs from the object to the root and puts each name in front of the text so far. For Hand
    // under Arm under Root the path grows from "Hand" to "Arm/Hand" to "Root/Arm/Hand".
    for (; transform != nullptr; transform = transform->GetParent())
    {
        String text(transform->GetName());
        if (!path.Empty())
        {
            text.Append('/');
            text.Append(path);
        }
        path = text;
    }
    return path;
}

String GetSceneHierarchyPathText(const Object* object)
{
    const String path = GetTransformPath(object);
    if (path.Empty())
        return path;
    return FormatString("Scene hierarchy path \"%s\"", path.CStr());
}

// Starts at the game object itself. Activity is not tested, so components on inactive objects are
// found too. A transform without a game object is passed over and the climb goes on.
Component* FindComponentInParents(GameObject& gameObject, const TypeDescriptor* type)
{
    for (const Transform* transform = gameObject.GetTransform(); transform != nullptr;
         transform = transform->GetParent())
    {
        if (const GameObject* holder = transform->GetGameObject())
            if (Component* component = holder->FindComponentOfType(type))
                return component;
    }
    return nullptr;
}

namespace
{
// Appends the matches in component order. The type must not be null, which both callers check
// first.
void AppendComponentsOfType(const GameObject& gameObject, const TypeDescriptor* type, DynamicArray<Component*>& out)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        // Tests the type index stored beside the component, so the component itself is not asked
        // for its type. Empty slots are skipped.
        if (component != nullptr &&
            TypeDescriptor::IsRuntimeIndexKindOf(static_cast<uint32_t>(gameObject.GetComponentTypeIndexAt(i)), type))
            out.PushBack(component);
    }
}

// The game object and the game objects below it, each before its children
// (an explicit stack: any depth).
template <class F> void ForEachInHierarchy(GameObject& gameObject, F&& f)
{
    Transform* transform = gameObject.GetTransform();
    // Without a transform there are no children to reach, so the game object alone is visited.
    if (transform == nullptr)
    {
        f(gameObject);
        return;
    }
    WalkHierarchyPreOrder(*transform,
                          [&](Transform& t)
                          {
                              if (GameObject* object = t.GetGameObject())
                                  f(*object);
                          });
}
} // namespace

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeDescriptor* type,
                                 DynamicArray<Component*>& out)
{
    if (type == nullptr)
        return;
    ForEachInHierarchy(gameObject,
                       [&](GameObject& object)
                       {
                           // Activity is tested for each object on its own and an inactive one
                           // does not stop the walk, so the objects below it are still visited.
                           if (includeInactive || object.IsActiveInHierarchy())
                               AppendComponentsOfType(object, type, out);
                       });
}

void CollectComponentsInHierarchy(GameObject& gameObject, const TypeDescriptor* type, DynamicArray<Component*>& out)
{
    if (type == nullptr)
        return;
    ForEachInHierarchy(gameObject, [&](GameObject& object) { AppendComponentsOfType(object, type, out); });
}

Component* FindComponentOfTypeOrScript(GameObject& gameObject, const TypeDescriptor* type, const MonoScript* script)
{
    const ScriptBehaviourInterface& scripts = GetScriptBehaviourInterface();
    // Script behaviours share one engine type, so that type alone cannot tell one script from
    // another; only this case needs the managed class. Other types, and null, go to the plain
    // lookup.
    if (type == nullptr || type != scripts.GetBehaviourType())
        return gameObject.FindComponentOfType(type);
    const ScriptingClassPtr scriptClass = script != nullptr ? scripts.GetScriptClass(*script) : nullptr;
    // Asking for a script behaviour without a resolvable class finds nothing; it does not fall
    // back to the first script on the object.
    if (scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const ScriptingClassPtr behaviourClass = GetScriptBehaviourClass(gameObject.GetComponentAtIndex(i));
        // The behaviour's class comes first and the wanted class second. If Boss derives from
        // Enemy, a search for Enemy accepts a Boss, but a search for Boss does not accept a plain
        // Enemy. Components without a managed class are skipped.
        if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(behaviourClass, scriptClass))
            return gameObject.GetComponentAtIndex(i);
    }
    return nullptr;
}

void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload argument)
{
    // The ids are collected once before the first send, so game objects that receivers create
    // during the broadcast do not get the message. Holding ids and not pointers lets each one be
    // looked up again at its turn, where a destroyed object resolves to null.
    DynamicArray<int32_t> ids(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        // A receiver may destroy or deactivate game objects later in the list.
        GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendMessage(message, argument);
    }
}
