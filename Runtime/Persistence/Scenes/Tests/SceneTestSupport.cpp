#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"

#include <algorithm>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Persistence/Scenes/Tests/TestSceneManager.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
void OnLevelLoaded(Object* receiver, int, MessagePayload& data)
{
    static_cast<LevelLoadedListener*>(receiver)->levels.push_back(static_cast<int32_t>(data.value));
}

void InitializeLevelLoadedListenerClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<LevelLoadedListener>(), kOnLevelWasLoaded, &OnLevelLoaded,
                                                TypeOf<int>());
}

void RegisterSceneTestClasses(TypeRegistry& registry)
{
    RegisterObjectClass<SceneTestSupport::SceneLevelManager>(registry, {9316, "SceneLevelManager"});
    ObjectClassInfo listener{9315, "LevelLoadedListener"};
    listener.initCallback = &InitializeLevelLoadedListenerClass;
    RegisterObjectClass<LevelLoadedListener>(registry, listener);
}

const RegisterTestClass s_Registration(&RegisterSceneTestClasses);

int FindBuildSceneIndex(const char* name)
{
    const auto& scenes = GetTestBuildScenes().scenes;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const String path(scenes[i].first.c_str());
        if (CaseInsensitiveCompare(path.CStr(), name) == 0 ||
            CaseInsensitiveCompare(DeletePathNameExtension(GetLastPathNameComponent(path)).CStr(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
int GetBuildSceneCount()
{
    return static_cast<int>(GetTestBuildScenes().scenes.size());
}
bool GetBuildScene(int index, String& scenePath, String& filePath)
{
    const auto& scenes = GetTestBuildScenes().scenes;
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return false;
    scenePath.Assign(scenes[static_cast<size_t>(index)].first.c_str());
    filePath.Assign(scenes[static_cast<size_t>(index)].second.c_str());
    return true;
}

class TestBuildScenesOnly final : public SceneManagerPlayerInterface
{
public:
    int FindBuildSceneIndex(const char* name) override { return ::FindBuildSceneIndex(name); }
    int GetBuildSceneCount() override { return ::GetBuildSceneCount(); }
    bool GetBuildScene(int index, String& scenePath, String& filePath) override
    {
        return ::GetBuildScene(index, scenePath, filePath);
    }
    // The rest answers as while nothing is installed.
    void DestroyObject(Object* object) override
    {
        SceneManagerPlayerSeam().GetNullImplementation().DestroyObject(object);
    }
};
TestBuildScenesOnly s_TestBuildScenes;

void DestroyLiveObject(int32_t id)
{
    Object* object = FindInstanceIDInMap(id);
    if (object == nullptr)
        return;
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
    {
        DestroyObjectHierarchy(*gameObject);
        return;
    }
    if (Component* component = ObjectCast<Component>(object))
        if (component->GetGameObject() != nullptr)
            return; // goes with its game object
    DestroyObjectInstance(object);
}
} // namespace

TestBuildScenes& GetTestBuildScenes()
{
    static TestBuildScenes s_Scenes;
    return s_Scenes;
}

GameObject* MakeGameObject(const char* name, GameObject* parent)
{
    static const char* const kTransformOnly[] = {"Transform", nullptr};
    GameObject* gameObject = CreateEngineGameObject(name, kTransformOnly);
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
    return gameObject;
}

GameObject& SceneFileBuilder::AddGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = MakeGameObject(name, parent);
    m_Objects.push_back(gameObject);
    m_Objects.push_back(gameObject->GetTransform());
    return *gameObject;
}

std::string SceneFileBuilder::Write(const std::string& name)
{
    SerializedFileWriter writer;
    std::vector<Object*> all;
    for (Object* object : m_Objects)
    {
        if (std::find(all.begin(), all.end(), object) == all.end())
            all.push_back(object);
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
            for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                if (std::find(all.begin(), all.end(), gameObject->GetComponentAtIndex(i)) == all.end())
                    all.push_back(gameObject->GetComponentAtIndex(i));
    }
    for (size_t i = 0; i < all.size(); ++i)
        writer.MapInstanceID(all[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
    for (size_t i = 0; i < all.size(); ++i)
        writer.AddEngineObject(*all[i], static_cast<int64_t>(i + 1));
    const std::string path = WriteMemoryFile(name, writer);
    std::vector<int32_t> ids;
    for (Object* object : all)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
        DestroyLiveObject(id);
    m_Objects.clear();
    return path;
}

void SceneTestBase::SetUp()
{
    m_Registry = new ScopedRegistry();
    DynamicArray<int32_t> live(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), live);
    m_LiveAtStart.assign(live.begin(), live.end());
    GetTestBuildScenes().scenes.clear();
    // The scene code alone: the test's build scenes, nothing else above it.
    m_PreviousPlayer = SceneManagerPlayerSeam().Install(&s_TestBuildScenes);
    m_PreviousScripts = SceneManagerScriptSeam().Install(nullptr);
    m_PreviousLoadPlayer = SceneLoadPlayerSeam().Install(nullptr);
    m_PreviousInputTime = SceneLoadInputTimeSeam().Install(nullptr);
    m_SceneManagerAtStart = TakeTestSceneManager();
}

void SceneTestBase::TearDown()
{
    DestroyPreloadQueue();
    ReleaseTestSceneManager(m_SceneManagerAtStart);
    SceneManagerPlayerSeam().Install(m_PreviousPlayer);
    SceneManagerScriptSeam().Install(m_PreviousScripts);
    SceneLoadPlayerSeam().Install(m_PreviousLoadPlayer);
    SceneLoadInputTimeSeam().Install(m_PreviousInputTime);
    DynamicArray<int32_t> live(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<GameObject>(), live);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), live);
    for (int32_t id : live)
        if (std::find(m_LiveAtStart.begin(), m_LiveAtStart.end(), id) == m_LiveAtStart.end())
            DestroyLiveObject(id);
    for (int slot = kFirstLevelManagerSlot; slot < kGlobalManagerSlotCount; ++slot)
        GlobalManagerSlots::SetManager(slot, nullptr);
    delete m_Registry;
    m_Registry = nullptr;
}

void SceneTestBase::AddBuildScene(const std::string& scenePath)
{
    auto& scenes = GetTestBuildScenes().scenes;
    scenes.emplace_back(scenePath, "level" + std::to_string(scenes.size()));
}

void SceneTestBase::WriteBuildSceneFiles(int buildIndex, SceneFileBuilder& scene, SceneFileBuilder* sharedAssets)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string level = "level" + std::to_string(buildIndex);
    registry.AddPathRedirect(String(level.c_str()), String(scene.Write(level).c_str()));
    if (sharedAssets != nullptr)
    {
        const std::string assets = "sharedassets" + std::to_string(buildIndex) + ".assets";
        registry.AddPathRedirect(String(assets.c_str()), String(sharedAssets->Write(assets).c_str()));
    }
}

void SceneTestBase::Drain()
{
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
}

GameObject* SceneTestBase::FindGameObject(const char* name)
{
    DynamicArray<Object*> all(kMemTest);
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* object : all)
        if (strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}
