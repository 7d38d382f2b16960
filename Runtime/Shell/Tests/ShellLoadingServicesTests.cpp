/*
 * Tests the shell's loading services for scenes, resources and run-on-load methods with serialized
 * files the tests write themselves. A test writes its files, starts a load through the scene
 * manager or the resource load, drives the preload queue until the operation is done and then
 * checks the objects that appeared. Manager slots, the scene manager and the queue are shared by
 * the whole process, so the fixture saves the slots at the start and takes everything down in a
 * fixed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Scenes/Tests/TestSceneManager.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shell/Startup/ShellLoadingServices.h"
#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"
#include "Runtime/Shell/Tests/ResourceTestSupport.h"
#include "Runtime/Shell/Tests/RunOnLoadTestCalls.h"

namespace
{
const char* const kFirstScene = "Assets/Levels/First.sorvi";
const char* const kSecondScene = "Assets/Levels/Second.sorvi";

// The run-on-load calls of a scripting runtime in which every class and
// method exists; invoked methods are recorded by name.
std::vector<std::string> s_Invoked;
ScriptingClassPtr FindAnyClass(const char*, const char*, const char*)
{
    // Any non-null address passes for a class here, so every look-up succeeds whatever names it is
    // given.
    static char someClass;
    return reinterpret_cast<ScriptingClassPtr>(&someClass);
}
void* FindMethodByName(ScriptingClassPtr, const char* methodName)
{
    // The name itself serves as the method handle, which lets RecordInvocation read it back
    // without a table.
    return const_cast<char*>(methodName);
}
void RecordInvocation(void* method)
{
    // Copies the text, so the record stays good after the manager that holds the method name is
    // gone.
    s_Invoked.emplace_back(static_cast<const char*>(method));
}

GameObject* FindGameObject(const char* name)
{
    // The first match is returned, so look up only names that one object carries; the child in
    // every scene file is called "Child".
    DynamicArray<Object*> all(kMemTest);
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* object : all)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The player's build settings listing two scenes, files of the test's own
// ("mem:/") and a scene manager, with the shell's loading services installed.
class ShellLoadingServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallShellLoadingServices();
        // Saved before the first ProduceManager call overwrites a slot, or TearDown would put a
        // test's own manager back.
        for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
            m_SlotsAtStart.push_back(GlobalManagerSlots::GetManager(slot));

        BuildSettings* settings = ProduceManager<BuildSettings>(kBuildSettingsSlot);
        // The place in this list is the build index: the first scene is 0 and the second is 1.
        settings->scenes.push_back(String(kFirstScene));
        settings->scenes.push_back(String(kSecondScene));
        // Called by hand because these settings are filled in code, and only after both scenes are
        // in the list.
        settings->OnCreatedOrLoaded(kAwakeModeDefault);
        m_SceneManagerAtStart = TakeTestSceneManager();
    }

    void TearDown() override
    {
        // Every scene goes as an unload takes it: its roots and its managers.
        SceneManager& scenes = GetSceneManager();
        // RemoveScene shortens the list, so index 0 is a new scene each turn and the loop ends.
        // The record is unloaded while it is still listed.
        while (scenes.GetSceneCount() > 0)
        {
            SceneRecord* record = scenes.GetSceneAt(0);
            scenes.UnloadSceneInternal(record);
            scenes.RemoveScene(record);
        }
        DestroyPreloadQueue();
        ReleaseTestSceneManager(m_SceneManagerAtStart);
        // The slots are put back before the produced managers are destroyed, so no slot is left
        // pointing at a dead object.
        for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
            GlobalManagerSlots::SetManager(slot, m_SlotsAtStart[static_cast<size_t>(slot)]);
        // Ids are kept instead of pointers, so a manager that is already gone is simply not found
        // and skipped.
        for (int32_t id : m_Produced)
            if (Object* object = FindInstanceIDInMap(id))
                DestroyObjectInstance(object);
    }

    // A global manager of the test, in its slot until the test ends.
    template <class T> T* ProduceManager(int slot)
    {
        T* manager = Object::Produce<T>();
        m_Produced.push_back(manager->GetInstanceID());
        GlobalManagerSlots::SetManager(slot, manager);
        return manager;
    }

    // Writes the scene file of a build index ("level<index>") holding one
    // root game object with a child.
    static void WriteSceneFile(int buildIndex, const char* rootName)
    {
        GameObject* root = GameObjectTestSupport::MakeGameObject(rootName);
        GameObject* child = GameObjectTestSupport::MakeGameObject("Child", root);
        // The place in this array plus one is the id in the file: root 1, its transform 2, child
        // 3, the child's transform 4.
        const Object* objects[] = {root, root->GetTransform(), child, child->GetTransform()};
        SerializedFileWriter writer;
        // All ids are mapped before the first object is written, so a reference to an object that
        // comes later in the file already has its file id.
        for (size_t i = 0; i < 4; ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
        for (size_t i = 0; i < 4; ++i)
            writer.AddEngineObject(*const_cast<Object*>(objects[i]), static_cast<int64_t>(i + 1));
        const std::string level = "level" + std::to_string(buildIndex);
        const std::string path = WriteResourceFile(level, writer);
        // A load asks for the plain level name, such as "level0"; the redirect leads it to the
        // file just written.
        GetSerializedFileRegistry().AddPathRedirect(String(level.c_str()), String(path.c_str()));
        // The originals must go, or a later FindGameObject could return one of them instead of the
        // loaded copy.
        DestroyObjectHierarchy(*root);
    }

    // Gives up the caller's reference at the end, so the operation must not be used afterwards. A
    // failed assertion leaves only this function, and the calling test goes on.
    static void LoadAndWait(AsyncOperation* operation)
    {
        ASSERT_NE(operation, nullptr);
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    ResourceTestScope m_Scope;
    std::vector<int32_t> m_Produced;
    std::vector<Object*> m_SlotsAtStart;
    bool m_SceneManagerAtStart = false;
};

TEST_F(ShellLoadingServicesTest, ListedScenesLoadByNameAndByBuildIndex)
{
    WriteSceneFile(0, "First Root");
    WriteSceneFile(1, "Second Root");
    SceneManager& scenes = GetSceneManager();

    // The name matches without folder, ending or case: "second" finds
    // "Assets/Levels/Second.sorvi". The index -1 leaves the choice to the name.
    LoadAndWait(scenes.LoadSceneAsync("second", -1, true, false));
    SceneRecord* second = scenes.GetSceneByName("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_STREQ(second->GetPath().CStr(), kSecondScene);
    // The index comes from the place in the build settings, although the load was by name.
    EXPECT_EQ(second->GetBuildIndex(), 1);
    GameObject* secondRoot = FindGameObject("Second Root");
    ASSERT_NE(secondRoot, nullptr);
    // The child hangs below the loaded root, so the links between the transforms survived the
    // file.
    EXPECT_EQ(secondRoot->GetTransform()->GetChildrenCount(), 1u);
    EXPECT_EQ(scenes.GetRootCount(second), 1u);

    // With an empty name the build index picks the scene.
    LoadAndWait(scenes.LoadSceneAsync("", 0, true, false));
    SceneRecord* first = scenes.GetSceneByBuildIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_STREQ(first->GetPath().CStr(), kFirstScene);
    EXPECT_NE(FindGameObject("First Root"), nullptr);
    // The second scene is still loaded, and its root is not counted here.
    EXPECT_EQ(scenes.GetRootCount(first), 1u);
}

TEST_F(ShellLoadingServicesTest, ScenesTheBuildSettingsDoNotListAreRefused)
{
    SceneManager& scenes = GetSceneManager();
    LogCapture log;
    // A refused load gives null at once, so there is no operation to wait for or release.
    EXPECT_EQ(scenes.LoadSceneAsync("Missing", -1, true, false), nullptr);
    // Two scenes are listed, with indices 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(scenes.LoadSceneAsync("", 2, true, false), nullptr);
    EXPECT_EQ(log.Count("Scene 'Missing' couldn't be loaded because it has not been added to the build settings or "
                        "the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                        "File->Build Settings..."),
              1u);
    EXPECT_EQ(log.Count("Scene with build index: 2 couldn't be loaded because it has not been added to the build "
                        "settings.\nTo add a scene to the build settings use the menu File->Build Settings..."),
              1u);
    // A refusal must not leave a scene record behind.
    EXPECT_EQ(scenes.GetSceneCount(), 0u);
}

TEST_F(ShellLoadingServicesTest, SceneDestructionGoesThroughTheCheckedDestruction)
{
    WriteSceneFile(0, "First Root");
    // The full path works as a name too.
    LoadAndWait(GetSceneManager().LoadSceneAsync(kFirstScene, -1, true, false));
    GameObject* root = FindGameObject("First Root");
    ASSERT_NE(root, nullptr);
    Transform* transform = root->GetTransform();
    // The ids are taken now because the pointers cannot be read once the objects are destroyed.
    const int32_t rootID = root->GetInstanceID();
    const int32_t transformID = transform->GetInstanceID();

    LogCapture log;
    // Destroying a transform by itself is refused with a message and changes nothing: the object
    // keeps the same transform.
    DestroyObjectForScene(transform);
    EXPECT_TRUE(GameObjectTestSupport::IsAlive(transformID));
    EXPECT_EQ(root->GetTransform(), transform);
    EXPECT_EQ(log.Count("Can't destroy Transform component of 'First Root'. If you want to destroy the game object, "
                        "please call 'Destroy' on the game object instead. Destroying the transform component is not "
                        "allowed."),
              1u);

    // Destroying the game object is the allowed way and takes its transform along.
    DestroyObjectForScene(root);
    EXPECT_FALSE(GameObjectTestSupport::IsAlive(rootID));
    EXPECT_FALSE(GameObjectTestSupport::IsAlive(transformID));
}

// The first scene runs the "before" lists before its objects wake and the
// "after" lists once it is loaded; later loads run neither.
TEST_F(ShellLoadingServicesTest, FirstSceneRunsTheRunOnLoadMethodsAroundItsLoad)
{
    WriteSceneFile(0, "First Root");
    WriteSceneFile(1, "Second Root");
    // The list belongs to the whole file, so calls from an earlier run must not count here.
    s_Invoked.clear();
    RunOnLoadTestCalls calls(&FindAnyClass, &FindMethodByName, &RecordInvocation);
    ScopedSeamInstall<RunOnLoadScriptingInterface> install(RunOnLoadScriptingSeam(), &calls);
    RuntimeInitializeOnLoadManager* manager =
        ProduceManager<RuntimeInitializeOnLoadManager>(kRuntimeInitializeOnLoadManagerSlot);
    manager->m_AssemblyNames.push_back(String("Game"));
    manager->m_NamespaceNames.push_back(String(""));
    // The class info can stay as it is made, because FindAnyClass ignores the names it is asked
    // for.
    manager->m_ClassInfos.push_back(RuntimeInitializeClassInfo());
    const char* const names[] = {"EngineBefore", "GameBefore", "EngineAfter", "GameAfter"};
    for (const char* name : names)
    {
        RuntimeInitializeMethodInfo method;
        method.m_MethodName = name;
        manager->m_ClassMethodInfos.push_back(method);
    }
    // The order lists hold indices into m_ClassMethodInfos: 0 is "EngineBefore", 1 "GameBefore", 2
    // "EngineAfter" and 3 "GameAfter". Each list names one method, so the recorded order is the
    // order of the lists.
    manager->m_BeforeSorviMethodExecutionOrders.PushBack(0);
    manager->m_BeforeMethodExecutionOrders.PushBack(1);
    manager->m_AfterSorviMethodExecutionOrders.PushBack(2);
    manager->m_AfterMethodExecutionOrders.PushBack(3);

    SceneRecord* first = GetSceneManager().LoadSceneSync(String(kFirstScene), String("level0"),
                                                         String("sharedassets0.assets"), GUID(), 0, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(s_Invoked, (std::vector<std::string>{"EngineBefore", "GameBefore", "EngineAfter", "GameAfter"}));

    LoadAndWait(GetSceneManager().LoadSceneAsync("Second", -1, true, false));
    // Still the four calls of the first load; the second scene added none.
    EXPECT_EQ(s_Invoked.size(), 4u);
}

// The asynchronous resource load takes an entry's object and its
// dependencies, each once, from the resource manager.
TEST_F(ShellLoadingServicesTest, ResourceLoadsGatherEntriesAndTheirDependencies)
{
    SerializedFileWriter writer;
    AddAsset<ResourceTestSupport::Asset>(writer, 1, "Sword");
    AddAsset<ResourceTestSupport::Asset>(writer, 2, "Blade");
    AddAsset<ResourceTestSupport::Asset>(writer, 3, "Steel");
    AddAsset<ResourceTestSupport::Asset>(writer, 4, "Shield");
    const std::string file = WriteResourceFile("resources.assets", writer);
    // Turns an id within the file into the instance id under which the object is loaded.
    auto id = [&](int64_t localID)
    { return GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(String(file.c_str()), localID); };
    const int32_t sword = id(1), blade = id(2), steel = id(3), shield = id(4);

    ResourceManager* resources = ProduceManager<ResourceManager>(kResourceManagerSlot);
    resources->AddEntry("items/sword", sword);
    resources->AddEntry("items/shield", shield);
    // Steel is needed by sword, blade and shield, which gives the gathering a repeat to drop.
    resources->AddDependencies(sword, {blade, steel});
    resources->AddDependencies(blade, {steel});
    resources->AddDependencies(shield, {steel});

    struct Case
    {
        const char* path;
        bool found;
        std::vector<int32_t> ids;
    };
    // The first path differs from its entry in case and is still found. For the empty path,
    // "items/shield" sorts before "items/sword", so shield and steel come first and the sword then
    // adds only itself and blade.
    const Case cases[] = {
        {"Items/Sword", true, {sword, blade, steel}},
        // Every entry in key order; what two entries need comes once.
        {"", true, {shield, steel, sword, blade}},
        {"items/axe", false, {}},
    };
    for (const Case& c : cases)
    {
        DynamicArray<int32_t> out(kMemTest);
        EXPECT_EQ(GatherResourceInstanceIDs(String(c.path), out), c.found) << c.path;
        // The order counts here: an entry's own object comes before its dependencies.
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.end()), c.ids) << c.path;
    }

    // Unlike a refused scene, an unknown resource path still gives an operation. It is done from
    // the start and has to be released all the same.
    AsyncOperation* nothing = LoadObjectsAsync(String("items/axe"));
    EXPECT_TRUE(nothing->IsDone());
    nothing->Release();
    LoadAndWait(LoadObjectsAsync(String("items/sword")));
    std::vector<int32_t> loaded = ResourceTestSupport::LoadedLog();
    // Both sides are sorted, so the test does not depend on the order of loading. Shield is
    // missing from the expected ids because the sword does not need it.
    std::sort(loaded.begin(), loaded.end());
    std::vector<int32_t> expected = {sword, blade, steel};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);
}
} // namespace
