#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/UnloadOperations.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"

class AwakeFromLoadQueue;
class Object;
class Transform;
class UnusedAssetMarker;

// What the scene manager needs of the subsystems above it, one seam per
// subsystem that installs it; the null implementation's answers is what the scene
// manager does while the subsystem is not there (no build settings, no asset
// bundles, no scripting runtime).

// The player shell's build settings and destruction.
class SceneManagerPlayerInterface
{
public:
    // The build settings: the build index of a scene given by path or name
    // (-1 when not listed), the number of listed scenes, and the scene path
    // and scene file ("level%d") of one.
    virtual int FindBuildSceneIndex(const char*) = 0;
    virtual int GetBuildSceneCount() = 0;
    virtual bool GetBuildScene(int, String&, String&) = 0;
    // The checked destruction of the player; without it a game object goes
    // with its whole hierarchy and anything else alone.
    virtual void DestroyObject(Object* object) = 0;

protected:
    ~SceneManagerPlayerInterface() = default;
};

class NullSceneManagerPlayerInterface final : public SceneManagerPlayerInterface
{
public:
    int FindBuildSceneIndex(const char*) override { return -1; }
    int GetBuildSceneCount() override { return 0; }
    bool GetBuildScene(int, String&, String&) override { return false; }
    void DestroyObject(Object* object) override;
};

Seam<SceneManagerPlayerInterface>& SceneManagerPlayerSeam();

// A scene of a loaded asset bundle: its scene path and file path.
class SceneManagerAssetBundleInterface
{
public:
    virtual bool FindAssetBundleScene(const char*, String&, String&) = 0;

protected:
    ~SceneManagerAssetBundleInterface() = default;
};

class NullSceneManagerAssetBundleInterface final : public SceneManagerAssetBundleInterface
{
public:
    bool FindAssetBundleScene(const char*, String&, String&) override { return false; }
};

Seam<SceneManagerAssetBundleInterface>& SceneManagerAssetBundleSeam();

// The managed SceneManager's notifications; called only while a scripting
// runtime is loaded.
class SceneManagerScriptInterface
{
public:
    virtual void SceneLoaded(int32_t, int32_t) = 0;
    virtual void SceneUnloaded(int32_t) = 0;
    virtual void ActiveSceneChanged(int32_t, int32_t) = 0;

protected:
    ~SceneManagerScriptInterface() = default;
};

class NullSceneManagerScriptInterface final : public SceneManagerScriptInterface
{
public:
    void SceneLoaded(int32_t, int32_t) override {}
    void SceneUnloaded(int32_t) override {}
    void ActiveSceneChanged(int32_t, int32_t) override {}
};

Seam<SceneManagerScriptInterface>& SceneManagerScriptSeam();

// Destroys an object through the installed destruction (see above).
void DestroyObjectForScene(Object* object);

// Where a scene's data lies, as ResolveScene finds it.
struct ResolvedScene
{
    String scenePath;
    String filePath;
    String sharedAssetsPath;
    int32_t buildIndex = -1;
};

// The scenes of the running game: which are loading, loaded or unloading,
// which one is active, which roots belong to which scene and which game
// objects survive scene changes. Main thread only. It takes the integration
// steps of the scene loads it makes, and ends its tie to those still running
// when it ends.
class SceneManager final : public SceneLoadSceneManagerInterface
{
public:
    SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Virtual operations, in slot order.
    virtual ~SceneManager();
    virtual SceneRecord* FindSceneByHandle(int32_t handle) const;
    // Moves the source's roots to the destination and unloads the source.
    virtual bool MergeScenes(SceneRecord* source, SceneRecord* destination);

    // ---- loading ----
    bool ResolveScene(const char* name, int32_t buildIndex, ResolvedScene& out) const;
    // The scripts' request; null (after logging why) for an unknown scene.
    AsyncOperation* LoadSceneAsync(const char* name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame);
    // The caller holds the creation reference of the returned operation.
    AsyncOperation* CreateSceneAndQueueLoad(const String& scenePath, const String& filePath,
                                            const String& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                            int32_t mode, bool mustCompleteNextFrame, SceneRecord** outRecord);
    // Queues the load and waits for every queued operation.
    SceneRecord* LoadSceneSync(const String& scenePath, const String& filePath, const String& sharedAssetsPath,
                               const GUID& guid, int32_t buildIndex, int32_t mode);
    void CreateStartupScene();
    SceneRecord* CreateScene();
    void SetSceneName(SceneRecord* record, const char* name);

    // ---- unloading ----
    bool CanUnloadScene(SceneRecord* record) const;
    AsyncOperation* UnloadSceneAsync(SceneRecord* record);
    bool UnloadScene(SceneRecord* record);

    // ---- the active scene ----
    bool SetActiveScene(SceneRecord* record);
    SceneRecord* GetActiveScene() const;

    // ---- finding scenes ----
    SceneRecord* GetSceneByPath(const char* path) const;
    SceneRecord* GetSceneByName(const char* name) const;
    SceneRecord* GetSceneByBuildIndex(int32_t buildIndex) const;
    // Every scene not in state 0, in list order.
    void GetLoadedScenes(DynamicArray<SceneRecord*>& out) const;
    int CountLoadedScenes() const;
    size_t GetRootCount(const SceneRecord* record) const { return record != nullptr ? record->GetRootCount() : 0; }
    size_t GetSceneCount() const { return m_Scenes.Size(); }
    SceneRecord* GetSceneAt(size_t index) const { return m_Scenes[index]; }

    // ---- roots and managers ----
    void AddRootToScene(SceneRecord* record, Transform& root);
    void RemoveRootFromScene(Transform& root);
    // Slot 25 to 28; the object of the scene's stored id, loaded when needed.
    Object* GetLevelManager(const SceneRecord* record, int slot) const;

    // ---- survivors ----
    bool DontDestroyOnLoad(Object* object);
    void CollectSurvivors(std::set<Object*>& out) override;
    const DynamicArray<int32_t>& GetSurvivors() const { return m_Survivors; }
    bool IsSurvivor(int32_t instanceID) const;
    // The scene scripts see the survivors in: "DontDestroyOnLoad", loaded,
    // in no scene list and holding no roots (a survivor's transform has no
    // scene). Made at the first survivor; null before.
    const SceneRecord* GetSurvivorScene() const { return m_SurvivorScene; }

    // ---- steps of the load operation ----
    void BeginIntegration(SceneRecord* record) override;
    void SceneLoadComplete(SceneRecord* record, int32_t mode) override;
    void UnloadAllLoadedScenes() override;
    void RegisterLevelManagers(SceneRecord* record, const AwakeFromLoadQueue& queue) override;
    void ActivateLevelManagers(SceneRecord* record) override;
    void DestroyObjectForScene(Object* object) override;
    void DestroyLevelManagers(SceneRecord* record);
    void UnloadSceneInternal(SceneRecord* record);
    bool RemoveScene(SceneRecord* record);
    // The scene whose load is being integrated last, or null.
    SceneRecord* GetIntegratingScene() const;

    // At shut-down: unloads every scene whose load is still in flight.
    void UnloadInFlightScenes();

    // The manager as transforms and scene unload operations reach it through
    // their seams while it exists (its own names for these steps answer
    // scene records, so the two sides are parts of it).
    TransformSceneInterface& GetTransformScenes() { return m_TransformScenes; }
    SceneUnloadInterface& GetSceneUnload() { return m_SceneUnload; }

private:
    class TransformScenes final : public TransformSceneInterface
    {
    public:
        explicit TransformScenes(SceneManager& manager) : m_Manager(manager) {}
        void AddRootTransform(Scene* scene, Transform& transform) override;
        void RemoveRootTransform(Transform& transform) override;
        Scene* GetActiveScene() override;
        Scene* GetMostRecentlyAddedScene() override;

    private:
        SceneManager& m_Manager;
    };

    class SceneUnload final : public SceneUnloadInterface
    {
    public:
        explicit SceneUnload(SceneManager& manager) : m_Manager(manager) {}
        void* FindSceneByHandle(int32_t handle) override;
        void UnloadSceneInternal(void* scene) override;
        void RemoveScene(void* scene) override;

    private:
        SceneManager& m_Manager;
    };

    SceneRecord* NewSceneRecord(MemoryLabel label);
    // Drops the references of the loads that are done.
    void ForgetFinishedLoads();
    void MakeActive(SceneRecord* record);
    static void MarkLevelManagerRoots(const void* self, UnusedAssetMarker& marker);
    static void NotifySceneUnloaded(int32_t handle);
    static void NotifyActiveSceneChanged(SceneRecord* previous, SceneRecord* next);

    DynamicArray<SceneRecord*> m_Scenes{kMemDynamicArray};
    DynamicArray<SceneRecord*> m_LoadsInFlight{kMemDynamicArray};
    // The loads it made, each with a reference, until they are done.
    DynamicArray<LoadSceneOperation*> m_Loads{kMemDynamicArray};
    SceneRecord* m_ActiveScene = nullptr;
    DynamicArray<SceneRecord*> m_Integrating{kMemDynamicArray};
    DynamicArray<int32_t> m_Survivors{kMemDynamicArray};
    SceneRecord* m_SurvivorScene = nullptr;
    TransformScenes m_TransformScenes{*this};
    SceneUnload m_SceneUnload{*this};
};

// The process's scene manager: made at engine start-up, destroyed at
// shut-down. Creating it installs it as the transforms' scenes and the
// scene-unload operation's scenes; ending it puts back the seams' absent
// answers.
void CreateSceneManager();
void DestroySceneManager();
SceneManager& GetSceneManager();
SceneManager* GetSceneManagerPtr();
