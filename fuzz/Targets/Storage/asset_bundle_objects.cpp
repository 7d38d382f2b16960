// Arbitrary bytes loaded as an asset bundle from memory with the classes a
// bundle of prefabs carries registered (the bundle object, game objects,
// transforms, rect transforms, text assets): the bundle object and every
// asset are loaded, with the repairs of their stored component lists, the
// bundle is unloaded with everything it loaded, and what is left is deleted
// in the shut-down's order. The player's DestroyAllObjects lies above this
// runtime (its scripts and screenshots); its passes are repeated here: the
// non-persistent root game objects destroyed with their hierarchies, then
// every object deleted, components first, each taken out of its game
// object's list. Nothing may stay loaded, mounted or on "mem:/".

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Persistence/PersistenceInstalls.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "fuzz/BundleObjectClasses.h"

namespace
{
bool SetUp()
{
    SetUpBundleObjectClasses();
    CreateSerializedFileRegistry();
    // What the persistence area's registration installs for the object
    // model: the loading of objects by id, file references and field
    // renames; without a scene manager root transforms belong to no scene.
    InstallPersistentObjectStore();
    InstallPersistentReferenceMapping();
    InstallDescendantFieldRenames();
    return true;
}

bool IsRoot(GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

void DestroyRootGameObjects()
{
    DynamicArray<int32_t> ids(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(id));
        if (gameObject != nullptr && !gameObject->IsPersistent() && IsRoot(*gameObject))
            DestroyObjectHierarchy(*gameObject);
    }
}

void DeleteAllObjects()
{
    DynamicArray<int32_t> ids(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), ids, false);
    AutoObjectLock lock;
    for (const bool components : {true, false})
        for (int32_t id : ids)
            if (Object* object = FindInstanceIDInMap(id);
                object != nullptr && object->IsKindOf(TypeOf<Component>()) == components)
            {
                if (!components)
                {
                    DeleteObjectUnlocked(object);
                    continue;
                }
                Component* component = static_cast<Component*>(object);
                GameObject* gameObject = component->GetGameObject();
                DeleteObjectUnlocked(component);
                if (gameObject != nullptr)
                    gameObject->ForgetDeletedComponent(component);
            }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUp();
    (void)s_Ready;
    String folder;
    if (AssetBundle* bundle = LoadAssetBundleFromMemory(data, size, 0))
    {
        folder = bundle->m_DataFolderPath;
        std::vector<Object*> assets;
        LoadAssets(*bundle, AllEntries(*bundle), nullptr, false, assets);
        UnloadAssetBundle(bundle, true);
    }
    DestroyRootGameObjects();
    DeleteAllObjects();

    DynamicArray<int32_t> left(kMemTempAlloc);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), left, false);
    if (!left.Empty())
        __builtin_trap();
    if (ArchiveFileHandler* archives = GetArchiveRedirectHandler().GetArchives();
        archives != nullptr && archives->HasStorages())
        __builtin_trap();
    if (!folder.Empty() && IsFileOrDirectoryCreated(folder))
        __builtin_trap();
    return 0;
}
