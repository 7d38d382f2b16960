#include "Runtime/Persistence/Preload/UnloadOperations.h"

#include "Runtime/Persistence/Loading/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

void UnloadUnusedAssetsOperation::Perform()
{
    GetSerializedFileRegistry().UnloadUnusedSerializedFiles();
}

bool UnloadUnusedAssetsOperation::UpdatePreloading(int32_t budgetMs)
{
    (void)budgetMs;
    return true;
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    CollectUnusedAssets(m_IncludeScriptingObjects != 0);
    SetProgress(1.0f);
}

AsyncOperation* QueueUnloadUnusedAssets(bool includeScriptingObjects)
{
    AsyncOperation* operation = NewRefCounted<UnloadUnusedAssetsOperation>(kMemSerialization, includeScriptingObjects);
    if (operation == nullptr)
        return nullptr;
    GetPreloadQueue().AddToQueue(operation);
    return operation;
}

SceneUnloadHooks& GetSceneUnloadHooks()
{
    static SceneUnloadHooks hooks;
    return hooks;
}

void UnloadSceneOperation::IntegrateMainThread()
{
    const SceneUnloadHooks& hooks = GetSceneUnloadHooks();
    if (hooks.findSceneByHandle != nullptr)
    {
        if (void* scene = hooks.findSceneByHandle(m_SceneHandle))
        {
            if (hooks.unloadSceneInternal != nullptr)
                hooks.unloadSceneInternal(scene);
            if (hooks.removeScene != nullptr)
                hooks.removeScene(scene);
        }
    }
    m_SceneHandle = 0;
    SetProgress(1.0f);
}
