/*
 * Destroys one object at once, or logs the reason for refusing and leaves it alone.
 * DestroyObjectChecked filters out null and protected objects, then picks a path by kind:
 * component, game object, asset bundle (refused) or anything else. The component and game object
 * paths run their refusal tests before changing any state. Removing a component calls out to code
 * that may destroy that same component, so the path checks after each such call that the component
 * still exists. The RemovalsStarted list carries the knowledge of a running removal into nested
 * calls.
 */
#include "Runtime/Shell/Objects/DestroyObjects.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/AddComponent.h"

// Serve here only as type arguments for kind tests, so declarations are enough.
class AssetBundle;
class MonoBehaviour;

namespace
{
// Deactivation of a component that is removed from an active game object.
constexpr DeactivateMode kRemoveComponentDeactivate = 1;
// Bit 0 of the object-activity word: physics, animation-event or validation
// callbacks are running.
constexpr int kCallbackContextFlag = 1;

const char* const kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// Instance ids of the script behaviours whose removal notification has
// started and that are not yet destroyed (main thread only).
DynamicArray<int32_t>& RemovalsStarted()
{
    // Function-local, so the array is made on first use and not during static initialisation.
    static DynamicArray<int32_t> ids(kMemBaseObject);
    return ids;
}

// True while an outer call is still inside this script's removal notification. Other component
// kinds are not recorded in the list, so they answer false without a search.
bool IsDestroyStarted(const Component& component)
{
    if (!component.Is<MonoBehaviour>())
        return false;
    for (int32_t id : RemovalsStarted())
        if (id == component.GetInstanceID())
            return true;
    return false;
}

// Takes out one entry and does nothing when the id is absent, so the early exit below may call it
// for components that were not recorded.
void ForgetDestroyStarted(int32_t instanceID)
{
    DynamicArray<int32_t>& ids = RemovalsStarted();
    // Searches from the back because nested removals finish first. With ids {7, 9}, forgetting 9
    // matches at i = 2 and erases index 1, leaving {7}. Counting i down to 1 and reading i - 1
    // keeps the unsigned index from wrapping.
    for (size_t i = ids.Size(); i > 0; --i)
    {
        if (ids[i - 1] == instanceID)
        {
            ids.Erase(i - 1);
            return;
        }
    }
}

// Tells whether the object outlived a callback. It compares addresses and does not read the
// object, which may already be gone; the caller must therefore have copied the id beforehand.
bool StillResolves(const Object& object, int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID) == &object;
}

void DestroyComponentChecked(Component& component, bool skipDependencyCheck)
{
    // Comes first, so a script that destroys itself from its own removal notification gets an
    // error here and does not recurse.
    if (IsDestroyStarted(component))
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    GameObject* gameObject = component.GetGameObject();
    // Without a game object there is no component list to leave and no activation state to
    // respect, so the remaining tests are skipped.
    if (gameObject == nullptr)
    {
        component.OnGameObjectWillBeDestroyed();
        DestroyObjectInstance(&component);
        return;
    }
    if (GetObjectActivityFlags() & kCallbackContextFlag)
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          &component);
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject->IsActivationInProgress())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject);
        return;
    }
    if (!skipDependencyCheck)
    {
        String error;
        if (!CanRemoveComponent(component, nullptr, &error))
        {
            ErrorStringObject(error, &component);
            return;
        }
    }
    // Stands outside the dependency check, so skipDependencyCheck does not permit removing a
    // transform.
    if (component.Is<Transform>())
    {
        const char* typeName = component.GetTypeName();
        ErrorStringObject(FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                                       "please call 'Destroy' on the game object instead. Destroying the %s "
                                       "component is not allowed.",
                                       typeName, gameObject->GetName(), typeName),
                          &component);
        return;
    }

    // Copied while the component certainly exists; the tests after each callback need it.
    const int32_t instanceID = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kRemoveComponentDeactivate);
        if (!StillResolves(component, instanceID))
            return;
    }
    const bool script = component.Is<MonoBehaviour>();
    if (script)
        RemovalsStarted().PushBack(instanceID);
    // The id is already in the list at this point, which is what makes a nested destroy of the
    // same script detectable.
    component.OnGameObjectWillBeDestroyed();
    if (!StillResolves(component, instanceID))
    {
        // The nested destruction finished the job. Only the list entry is left to clear; touching
        // the component would read freed memory.
        ForgetDestroyStarted(instanceID);
        return;
    }
    // Looked up only now because the callbacks may have added or removed siblings and shifted the
    // index. The component leaves the list before it is destroyed, so the game object keeps no
    // pointer to it. If it is not found, the error is logged and destruction still goes ahead.
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->DetachComponentAt(static_cast<size_t>(index));
    if (script)
        ForgetDestroyStarted(instanceID);
    DestroyObjectInstance(&component);
}

void DestroyGameObjectChecked(GameObject& gameObject)
{
    if (GetObjectActivityFlags() & kCallbackContextFlag)
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          &gameObject);
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject.IsActivationInProgress())
    {
        ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.", &gameObject);
        return;
    }
    if (Transform* transform = gameObject.GetTransform())
    {
        Transform* parent = transform->GetParent();
        GameObject* parentObject = parent != nullptr ? parent->GetGameObject() : nullptr;
        // Either bit on the direct parent means that it is walking its children, and removing one
        // now would change the list under that walk.
        const uint32_t walkingChildren = GameObject::kActivatingSubtree | GameObject::kDeactivatingSubtree;
        if (parentObject != nullptr && (parentObject->GetActivationState() & walkingChildren) != 0)
        {
            ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                              &gameObject);
            return;
        }
    }
    DestroyGameObjectHierarchy(gameObject);
}
} // namespace

void DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    // The null test must stay first, since the second test dereferences the object.
    if (object == nullptr || !CheckDestructionAllowed(*object))
        return;
    if (Component* component = ObjectCast<Component>(object))
    {
        DestroyComponentChecked(*component, skipDependencyCheck);
        return;
    }
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
    {
        DestroyGameObjectChecked(*gameObject);
        return;
    }
    if (object->IsKindOf(TypeOf<AssetBundle>()))
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an AssetBundle.",
                          object);
        return;
    }
    DestroyObjectInstance(object);
}
