#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h" // TransferVector
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"

class Object;
class SceneRecord;
class TypeRegistry;

// What a scene load needs of the subsystems above it, one seam per
// subsystem that installs it; the null implementation's answers is what the load does
// while the subsystem is not there.

// The player shell's steps.
class SceneLoadPlayerInterface
{
public:
    // Sends a message to every active game object; without the player the
    // load walks the active game-object lists itself.
    virtual void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload payload) = 0;
    // The run-on-load methods of the given kind (0: after the first scene loaded).
    virtual void ExecuteInitializeOnLoad(int) = 0;
    // The player's reload step after a level load.
    virtual void ReloadAfterLevelLoad() = 0;

protected:
    ~SceneLoadPlayerInterface() = default;
};

class NullSceneLoadPlayerInterface final : public SceneLoadPlayerInterface
{
public:
    void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload payload) override;
    void ExecuteInitializeOnLoad(int) override {}
    void ReloadAfterLevelLoad() override {}
};

Seam<SceneLoadPlayerInterface>& SceneLoadPlayerSeam();

// The input reset and the time manager's level-loaded step.
class SceneLoadInputTimeInterface
{
public:
    virtual void ResetInputState() = 0;
    // The time manager learns that a level finished loading.
    virtual void DidFinishLoadingLevel() = 0;

protected:
    ~SceneLoadInputTimeInterface() = default;
};

class NullSceneLoadInputTimeInterface final : public SceneLoadInputTimeInterface
{
public:
    void ResetInputState() override {}
    void DidFinishLoadingLevel() override {}
};

Seam<SceneLoadInputTimeInterface>& SceneLoadInputTimeSeam();

// The asset-bundle manager prepares a preload list for loading.
class SceneLoadAssetBundleInterface
{
public:
    virtual void PrepareAssetBundlePreload(DynamicArray<int32_t>&, const TransferVector<String>&) = 0;

protected:
    ~SceneLoadAssetBundleInterface() = default;
};

class NullSceneLoadAssetBundleInterface final : public SceneLoadAssetBundleInterface
{
public:
    void PrepareAssetBundlePreload(DynamicArray<int32_t>&, const TransferVector<String>&) override {}
};

Seam<SceneLoadAssetBundleInterface>& SceneLoadAssetBundleSeam();

// The audio module's scene-change hook.
class SceneLoadAudioInterface
{
public:
    virtual void AudioSceneChange() = 0;

protected:
    ~SceneLoadAudioInterface() = default;
};

class NullSceneLoadAudioInterface final : public SceneLoadAudioInterface
{
public:
    void AudioSceneChange() override {}
};

Seam<SceneLoadAudioInterface>& SceneLoadAudioSeam();

// The scene manager's steps of a load's integration: the scene manager hands
// them to each load it makes; they answer while the manager exists.
class SceneLoadSceneManagerInterface
{
public:
    virtual void BeginIntegration(SceneRecord* record) = 0;
    virtual void SceneLoadComplete(SceneRecord* record, int32_t mode) = 0;
    virtual void RegisterLevelManagers(SceneRecord* record, const AwakeFromLoadQueue& queue) = 0;
    virtual void ActivateLevelManagers(SceneRecord* record) = 0;
    virtual void CollectSurvivors(std::set<Object*>& out) = 0;
    virtual void UnloadAllLoadedScenes() = 0;
    // The scene manager's destruction of an object of the previous scenes.
    virtual void DestroyObjectForScene(Object* object) = 0;

protected:
    ~SceneLoadSceneManagerInterface() = default;
};

// Receives the timings of every finished scene load: threaded, integration,
// main-thread and total milliseconds, and the operation's debug name.
using SceneLoadTimingCallbackList = GlobalCallbackList<float, float, float, float, const String&>;
SceneLoadTimingCallbackList& GetSceneLoadTimingCallbacks();

// Brings one scene into memory: on the preload thread its preload list, its
// shared-assets file and its scene file; on the main thread, once the
// integration queue is drained and activation is allowed, the previous
// scenes are destroyed (single mode), the scene's managers registered, its
// objects awakened in class order and the scene reported loaded. Made only
// by the scene manager.
class LoadSceneOperation : public LoadObjectsOperation
{
public:
    // Takes a reference on the scene; integrates through the scene manager
    // that makes it.
    LoadSceneOperation(MemoryLabel label, SceneLoadSceneManagerInterface& sceneManager, SceneRecord* scene,
                       const String& filePath, int32_t mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation != 0; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow ? 1 : 0; }
    void ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs) override;
    void Perform() override;
    bool UpdatePreloading(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame != 0; }
    bool CanProceedWithoutIntegration() override { return true; }
    // The manager that made the load ends before it: the load's remaining
    // steps take no scene.
    void DetachSceneManager() { m_SceneManager = nullptr; }

    SceneRecord* GetScene() const { return m_Scene; }

    // The scene file's objects to load, in file order, without the global
    // managers, and the positions in that list of those awakened with the
    // scene (not materials, sprites, clips, textures and meshes).
    static void GetSceneLoadList(const String& filePath, DynamicArray<int64_t>& pathIDs,
                                 DynamicArray<int32_t>& awakePositions);

private:
    void AwakeScene();
    void DiscardReadObjects();
    void ActivateSingleScene();
    void UnloadPreviousScenes();
    void LoadPreloadList(DynamicArray<int32_t>& preloadList);

    // The manager that made the load; null once it ended first.
    SceneLoadSceneManagerInterface* m_SceneManager;
    SceneRecord* m_Scene;
    String m_FilePath{kMemString};
    AwakeFromLoadQueue m_AwakeQueue{kMemSerialization};
    int32_t m_LoadMode;
    uint8_t m_AllowSceneActivation = 1;
    uint8_t m_WaitedOneStep = 0;
    uint8_t m_MustCompleteNextFrame;
};
