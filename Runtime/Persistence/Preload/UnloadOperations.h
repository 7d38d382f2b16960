#pragma once
#include <cstdint>
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

// Unloads the serialized files nothing uses on the preload thread, then runs
// the unused-asset collector as its integration; the preload thread waits
// until the collection is over.
class UnloadUnusedAssetsOperation : public AsyncOperation
{
public:
    UnloadUnusedAssetsOperation(MemoryLabel label, bool includeScriptingObjects)
        : AsyncOperation(label), m_IncludeScriptingObjects(includeScriptingObjects)
    {
    }
    void Perform() override;
    bool UpdatePreloading(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return false; }
    bool CanProceedWithoutIntegration() override { return false; }

private:
    uint8_t m_IncludeScriptingObjects;
};

// Creates the operation, queues it and returns it; the caller holds the
// creation reference.
AsyncOperation* QueueUnloadUnusedAssets(bool includeScriptingObjects);

// The scene manager's side of a scene unload, installed by the scene manager
// so that this operation needs nothing of it at build time.
class SceneUnloadInterface
{
public:
    // The scene record of a handle, or null.
    virtual void* FindSceneByHandle(int32_t handle) = 0;
    virtual void UnloadSceneInternal(void* scene) = 0;
    virtual void RemoveScene(void* scene) = 0;

protected:
    ~SceneUnloadInterface() = default;
};

class NullSceneUnloadInterface final : public SceneUnloadInterface
{
public:
    void* FindSceneByHandle(int32_t) override { return nullptr; }
    void UnloadSceneInternal(void*) override {}
    void RemoveScene(void*) override {}
};

Seam<SceneUnloadInterface>& SceneUnloadSeam();

// Unloads one scene as its integration step; created by the scene manager.
class UnloadSceneOperation : public AsyncOperation
{
public:
    UnloadSceneOperation(MemoryLabel label, int32_t sceneHandle) : AsyncOperation(label), m_SceneHandle(sceneHandle) {}
    void Perform() override {}
    void IntegrateMainThread() override;
    int32_t GetSceneHandle() const { return m_SceneHandle; }

private:
    int32_t m_SceneHandle;
};
