#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h" // TransferVector
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"

class SceneRecord;
class TypeRegistry;

// What a scene load needs of the subsystems above it, filled at start-up; a
// null pointer means the service is not there.
struct SceneLoadServices
{
    // The asset-bundle manager prepares a preload list for loading.
    void (*prepareAssetBundlePreload)(DynamicArray<int32_t>& instanceIDs,
                                      const TransferVector<String>& dependencies) = nullptr;
    // The audio module's scene-change hook.
    void (*audioSceneChange)() = nullptr;
    void (*resetInputState)() = nullptr;
    // The player's reload step after a level load.
    void (*reloadAfterLevelLoad)() = nullptr;
    // Sends a message to every active game object; without it the load
    // walks the active game-object lists itself.
    void (*sendMessageToAllActive)(const ScriptMessageID& message, MessagePayload payload) = nullptr;
    // The time manager learns that a level finished loading.
    void (*didFinishLoadingLevel)() = nullptr;
    // The run-on-load methods of the given kind (0: after the first scene loaded).
    void (*executeInitializeOnLoad)(int kind) = nullptr;
};
SceneLoadServices& GetSceneLoadServices();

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
    // Takes a reference on the scene.
    LoadSceneOperation(MemoryLabel label, SceneRecord* scene, const String& filePath, int32_t mode,
                       bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation != 0; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow ? 1 : 0; }
    void ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs) override;
    void Perform() override;
    bool UpdatePreloading(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame != 0; }
    bool CanProceedWithoutIntegration() override { return true; }

    SceneRecord* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    const String& GetFilePath() const { return m_FilePath; }

    // The scene file's objects to load, in file order, without the global
    // managers, and the positions in that list of those awakened with the
    // scene (not materials, sprites, clips, textures and meshes).
    static void GetSceneLoadList(const String& filePath, DynamicArray<int64_t>& pathIDs,
                                 DynamicArray<int32_t>& awakePositions);

private:
    void AwakeScene();
    void ActivateSingleScene();
    void UnloadPreviousScenes();
    void LoadPreloadList(DynamicArray<int32_t>& preloadList);

    SceneRecord* m_Scene;
    String m_FilePath{kMemString};
    AwakeFromLoadQueue m_AwakeQueue{kMemSerialization};
    int32_t m_LoadMode;
    uint8_t m_AllowSceneActivation = 1;
    uint8_t m_WaitedOneStep = 0;
    uint8_t m_MustCompleteNextFrame;
};
