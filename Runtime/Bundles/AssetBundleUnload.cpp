#include "Runtime/Bundles/AssetBundleUnload.h"

#include <set>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// A converted archive's memory folder, made by its loader, goes with its
// bundle, and with it the bundle's user of the memory file system.
void DeleteMemoryFolder(const String& path)
{
    if (!DeletePath(path.CStr(), true))
        ErrorString(String("Could not delete '") + path + "' after unloading its asset bundle.");
    if (path.Find("mem:/") == 0)
        GetFileSystem().ReleaseMemoryHandler();
}
// The file's loaded objects stay in memory but belong to no file any more:
// nothing may try to read them again from a file that is about to close.
void DetachLoadedObjectsFromFile(const String& path)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    std::set<int32_t> loaded;
    registry.GetLoadedInstanceIDsAtPath(path, loaded);
    registry.ForgetInstanceIDsOfFile(path);
    AutoObjectLock lock;
    for (int32_t instanceID : loaded)
        if (Object* object = FindInstanceIDInMap(instanceID))
            object->SetBelongsToFile(false);
}
} // namespace

void UnloadAllObjectsOfFile(const String& path)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    std::set<int32_t> loaded;
    registry.GetLoadedInstanceIDsAtPath(path, loaded);
    {
        AutoObjectLock lock;
        // A component the file's game objects list but the file does not
        // hold (the Transform the load repair added) outlives them: it is
        // detached first, so that it never points at a freed game object.
        for (int32_t instanceID : loaded)
            if (GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(instanceID)))
                for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                {
                    Component* component = gameObject->GetComponentAtIndex(i);
                    if (component != nullptr && component->GetGameObject() == gameObject &&
                        loaded.count(component->GetInstanceID()) == 0)
                        component->SetGameObjectInternal(nullptr);
                }
        for (int32_t instanceID : loaded)
            if (Object* object = FindInstanceIDInMap(instanceID))
                DeleteObjectUnlocked(object);
    }
    registry.ForgetInstanceIDsOfFile(path);
}

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    const int32_t bundleID = bundle->GetInstanceID();
    bundle = ObjectCast<AssetBundle>(Object::FindByInstanceID(bundleID));
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().UnregisterAssetBundle(bundle);
    if (bundle->m_ArchiveStorage == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }

    // Everything needed after the bundle object is gone.
    ArchiveStorageReader* storage = bundle->m_ArchiveStorage;
    bundle->m_ArchiveStorage = nullptr;
    const std::vector<String> files = GetSerializedFilePaths(*storage);
    const String dataPath = bundle->m_DataFolderPath;
    const bool cached = bundle->m_DataFolderIsCached;
    const bool temporary = bundle->m_DataFolderIsTemporary;

    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    for (const String& path : files)
    {
        if (unloadAllLoadedObjects)
            UnloadAllObjectsOfFile(path);
        else
            DetachLoadedObjectsFromFile(path);
    }
    UnloadObjectByInstanceID(bundleID);
    for (const String& path : files)
        registry.UnloadStream(path, true);

    GetArchiveRedirectHandler().UnmountArchive(storage);
    storage->Release();

    if (dataPath.Empty())
        return;
    if (cached)
        GetCachingManager().ReleaseEntry(dataPath);
    else if (temporary)
        DeleteMemoryFolder(dataPath);
}
