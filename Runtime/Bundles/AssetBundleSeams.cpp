#include "Runtime/Bundles/AssetBundleSeams.h"

#include <new>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Persistence/Loading/UnloadUnusedAssets.h"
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
        if (dependencies.empty())
            return;
        std::vector<int32_t> list(ids.begin(), ids.end());
        const std::vector<String> names(dependencies.begin(), dependencies.end());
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

constinit BundleScenes s_Scenes;
constinit BundleScenePreload s_ScenePreload;
constinit BundleHeldObjects s_HeldObjects;
constinit BundleStreamLoads s_StreamLoads;
} // namespace

void InstallAssetBundleSeams()
{
    SceneManagerAssetBundleSeam().Install(&s_Scenes);
    SceneLoadAssetBundleSeam().Install(&s_ScenePreload);
    MarkAssetBundleObjectsSeam().Install(&s_HeldObjects);
    AssetBundleStreamLoadMakerSeam().Install(&s_StreamLoads);
}
