#include "Runtime/Shell/Objects/DestroyAllObjects.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
// The hide flag that keeps an object out of the first passes.
constexpr uint32_t kKeptHideFlag = 4;

GlobalCallbackList<> s_BeforeCallbacks;
GlobalCallbackList<> s_AfterCallbacks;

bool IsRoot(GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Destroys the non-persistent root game objects the filter accepts. Ids are
// taken first: each destruction takes children with it.
template <class Filter> void DestroyRootGameObjects(Filter accept)
{
    DynamicArray<int32_t> ids(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id));
        if (gameObject != nullptr && !gameObject->IsPersistent() && accept(*gameObject) && IsRoot(*gameObject))
            DestroyObjectHierarchy(*gameObject);
    }
}

// Deletes a component and takes it out of its game object's list, so that a
// sibling deleted later never walks over it.
void DeleteComponent(Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    DeleteObjectUnlocked(&component);
    if (gameObject != nullptr)
        gameObject->ForgetDeletedComponent(&component);
}

// Deletes (caller holds the object lock) every object the filter accepts,
// components first: a component's last calls may reach its game object (a
// persistent one outlives the scene passes), so no game object goes before
// its components. Objects an earlier deletion took along are skipped.
template <class Filter> void DeleteObjects(Filter accept)
{
    DynamicArray<int32_t> ids(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), ids, false);
    for (const bool components : {true, false})
        for (int32_t id : ids)
            if (Object* object = FindInstanceIDInMap(id);
                object != nullptr && object->IsKindOf(TypeOf<Component>()) == components && accept(*object))
            {
                if (components)
                    DeleteComponent(*static_cast<Component*>(object));
                else
                    DeleteObjectUnlocked(object);
            }
}

bool IsGameManager(const Object& object)
{
    return object.IsKindOf(TypeOf<GameManager>());
}

void DeleteGlobalManagers()
{
    for (int slot = kGlobalManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GlobalManagerSlots::GetManager(slot);
        if (manager == nullptr)
            continue;
        GetSerializedFileRegistry().MakeObjectUnpersistent(manager->GetInstanceID(), kForgetUnloaded);
        GlobalManagerSlots::SetManager(slot, nullptr);
        DeleteObjectUnlocked(manager);
    }
}
} // namespace

GlobalCallbackList<>& GetBeforeDestroyAllObjectsCallbacks()
{
    return s_BeforeCallbacks;
}

GlobalCallbackList<>& GetAfterDestroyAllObjectsCallbacks()
{
    return s_AfterCallbacks;
}

void DestroyAllObjects()
{
    s_BeforeCallbacks.Invoke();
    // Objects that refuse a high-level destruction (with an error) are left
    // to the deletions below.
    DestroyRootGameObjects([](GameObject& gameObject) { return (gameObject.GetHideFlags() & kKeptHideFlag) == 0; });
    // Objects that refuse a high-level destruction (with an error) are left
    // to the deletions below.
    DestroyRootGameObjects([](GameObject& gameObject)
                           { return (gameObject.GetHideFlags() & kDontAllowDestructionHideFlag) == 0; });
    PlayerScriptingSeam()->DisableAllScripts();

    LockObjects();
    DeleteObjects([](Object& object)
                  { return !IsGameManager(object) && (object.GetHideFlags() & kKeptHideFlag) == 0; });
    s_AfterCallbacks.Invoke();
    DeleteObjects([](Object& object) { return !IsGameManager(object); });
    DeleteGlobalManagers();
    DeleteObjects([](Object&) { return true; });
    // Screenshots still being stored are written out before the engine goes.
    WaitForScreenshotWriter();
    UnlockObjects();
}
