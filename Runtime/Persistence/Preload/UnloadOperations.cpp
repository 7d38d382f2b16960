/*
 * Implements two unloads as queued operations: one drops unused serialized files and then collects
 * unused assets, the other removes a single scene. Their main-thread work sits in the integration
 * step, which also sets progress to 1.
 */
#include "Runtime/Persistence/Preload/UnloadOperations.h"

#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

void UnloadUnusedAssetsOperation::Perform()
{
    GetSerializedFileRegistry().UnloadUnusedSerializedFiles();
}

bool UnloadUnusedAssetsOperation::UpdatePreloading(int32_t budgetMs)
{
    (void)budgetMs;
    // There is no stepwise main-thread work to wait for, so the budget is not needed.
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

// Filled by the scene manager while it exists; without it no handle names a
// scene.
SORVI_DEFINE_SEAM(SceneUnloadSeam, SceneUnloadInterface, NullSceneUnloadInterface, Persistence,
                  OptionalUntil(Persistence))

void UnloadSceneOperation::IntegrateMainThread()
{
    SceneUnloadInterface& scenes = SceneUnloadSeam().Get();
    // A handle that no longer names a scene is no error: the unload is skipped and the operation
    // still completes.
    if (void* scene = scenes.FindSceneByHandle(m_SceneHandle))
    {
        scenes.UnloadSceneInternal(scene);
        scenes.RemoveScene(scene);
    }
    // Cleared in both cases, so GetSceneHandle returns 0 once integration has run.
    m_SceneHandle = 0;
    SetProgress(1.0f);
}
