/*
 * Connects lower-level systems to the asset bundle code through small adapter objects, so those
 * systems depend on an interface and not on the manager. The adapters hold no state: some pass the
 * call to the bundle manager, the others create a new object for the caller.
 * InstallAssetBundleSeams hands their addresses to the seams, and has to run before a seam can
 * reach them.
 */
#include "Runtime/Bundles/AssetBundleSeams.h"

#include <new>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"

namespace
{
class BundleScenes final : public SceneManagerAssetBundleInterface
{
public:
    bool FindAssetBundleScene(const char* scene, String& scenePath, String& filePath) override
    {
        return GetAssetBundleManager().GetSceneArchivePath(scene, scenePath, filePath);
    }
};

class BundleScenePreload final : public SceneLoadAssetBundleInterface
{
public:
    void PrepareAssetBundlePreload(DynamicArray<int32_t>& ids, const TransferVector<String>& dependencies) override
    {
        // Without dependencies the ids keep the order they came in.
        if (dependencies.empty())
            return;
        std::vector<int32_t> list(ids.begin(), ids.end());
        const std::vector<String> names(dependencies.begin(), dependencies.end());
        // The null bundle means that only the dependency names say which bundles take part. The
        // call edits the list in place, so it is copied out of the DynamicArray before and written
        // back after.
        GetAssetBundleManager().CollectPreloadObjects(nullptr, names, false, list);
        ids.Clear();
        for (int32_t id : list)
            ids.PushBack(id);
    }
};

class BundleHeldObjects final : public MarkAssetBundleObjectsInterface
{
public:
    void MarkAssetBundleObjects(UnusedAssetMarker& marker) override
    {
        std::vector<int32_t> held;
        // Objects that active requests hold may have no other reference yet; marking them keeps
        // the unused-asset pass from unloading them.
        GetAssetBundleManager().GetObjectsHeldByRequests(held);
        for (int32_t id : held)
            MarkInstanceID(id, marker);
    }
};

class BundleStreamLoads final : public AssetBundleStreamLoadMakerInterface
{
public:
    AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String& name) override
    {
        return NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, name);
    }
};

// A legacy download's archive body becomes a bundle through a download stream.
class BundleDownloadStreams final : public DownloadBundleStreamInterface
{
public:
    DownloadBundleStream* CreateDownloadBundleStream(const String& url, const Hash128& version, uint32_t crc,
                                                     bool useCache) override
    {
        return new AssetBundleDownloadStream(url, version, crc, useCache);
    }
};

// The seams keep plain pointers to these objects, so they need static lifetime. With constinit
// they are ready before any dynamic initialiser runs, whatever the order of the source files.
constinit BundleScenes s_Scenes;
constinit BundleScenePreload s_ScenePreload;
constinit BundleHeldObjects s_HeldObjects;
constinit BundleStreamLoads s_StreamLoads;
constinit BundleDownloadStreams s_DownloadStreams;
} // namespace

void InstallAssetBundleSeams()
{
    SceneManagerAssetBundleSeam().Install(&s_Scenes);
    SceneLoadAssetBundleSeam().Install(&s_ScenePreload);
    MarkAssetBundleObjectsSeam().Install(&s_HeldObjects);
    AssetBundleStreamLoadMakerSeam().Install(&s_StreamLoads);
    DownloadBundleStreamSeam().Install(&s_DownloadStreams);
}
