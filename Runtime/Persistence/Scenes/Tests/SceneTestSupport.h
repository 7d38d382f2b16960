#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"

// A per-scene manager of no slot, written into scene files: it records its
// resets and awake modes. The managers of the slots are the engine's own
// classes (OcclusionCullingSettings, RenderSettings, LightmapSettings,
// NavMeshSettings).
namespace SceneTestSupport
{
class SceneLevelManager : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(SceneLevelManager, LevelGameManager)
    SceneLevelManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    void Reset() override { ++resets; }
    void OnCreatedOrLoaded(AwakeMode mode) override
    {
        awakeModes.push_back(mode);
        AwakeLog().emplace_back(GetInstanceID(), mode);
    }
    int resets = 0;
    std::vector<AwakeMode> awakeModes;
};
} // namespace SceneTestSupport

// A component that records the build indices of the "OnLevelWasLoaded"
// messages it receives.
class LevelLoadedListener : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LevelLoadedListener, Component)
    LevelLoadedListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t QueryHandledMessages() const override { return 0; }
    std::vector<int32_t> levels;
};

// An active game object with a transform, below the parent when given.
GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr);

// One scene file's contents, made from live objects: the builder gives every
// object a local id (1, 2, ... in the order added), writes them and then
// destroys the live objects.
class SceneFileBuilder
{
public:
    GameObject& AddGameObject(const char* name, GameObject* parent = nullptr);
    template <class T> T& AddObject()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return *object;
    }
    // The builder writes the object too (and destroys it afterwards).
    void Adopt(Object& object) { m_Objects.push_back(&object); }
    // The file as "mem:/" + name.
    std::string Write(const std::string& name);

private:
    std::vector<Object*> m_Objects;
};

// The build settings the tests' scene manager sees: (scene path, scene file).
struct TestBuildScenes
{
    std::vector<std::pair<std::string, std::string>> scenes;
};
TestBuildScenes& GetTestBuildScenes();

// Every scene test: a registry of its own, a fresh scene manager with the test build
// settings, and at the end the destruction of what the test left alive.
class SceneTestBase : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Lists a scene in the build settings with its file "level<index>".
    void AddBuildScene(const std::string& scenePath);
    // Writes the scene's file and shared-assets file (when given) under the
    // names the build settings and the loader use.
    void WriteBuildSceneFiles(int buildIndex, SceneFileBuilder& scene, SceneFileBuilder* sharedAssets = nullptr);
    // Loads through the preload queue until every operation is complete.
    static void Drain();
    static GameObject* FindGameObject(const char* name);

    SceneManager& Scenes() { return GetSceneManager(); }

private:
    ScopedRegistry* m_Registry = nullptr;
    std::vector<int32_t> m_LiveAtStart;
    SceneManagerPlayerInterface* m_PreviousPlayer = nullptr;
    SceneManagerScriptInterface* m_PreviousScripts = nullptr;
    SceneLoadPlayerInterface* m_PreviousLoadPlayer = nullptr;
    SceneLoadInputTimeInterface* m_PreviousInputTime = nullptr;
    bool m_SceneManagerAtStart = false;
};
