/*
 * Runs scene loads from request to finished scene: the tests write small serialized files, request
 * loads from the scene manager and step the preload queue until the operations are done. The
 * fixture puts recorders in place of the player's load steps and among the unused-asset callbacks,
 * so that a test can compare what ran, how often and in which order. These records are file-level
 * variables shared by the tests, cleared in SetUp or by the test that uses them. Objects and
 * scenes that a load may destroy are looked up again by name, handle or instance ID afterwards.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// Counts the runs of the unused-asset collector.
int s_Collections = 0;
// Leaves the marker untouched, so counting the runs does not change which assets the collector
// keeps.
void CountCollection(UnusedAssetMarker&)
{
    ++s_Collections;
}

// The run-on-load kinds and messages the load asked the higher layers for.
std::vector<int> s_InitializeOnLoadKinds;
std::vector<std::pair<std::string, int32_t>> s_SentMessages;

// The player's steps of a scene load, recorded; the messages only when asked.
struct RecordingLoadSteps final : SceneLoadPlayerInterface
{
    bool recordMessages = false;
    void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload payload) override
    {
        // While recording is off, the null implementation takes the message, and a
        // LevelLoadedListener still gets its level index that way. While it is on, the message is
        // only noted here and reaches no listener.
        if (!recordMessages)
            return SceneLoadPlayerSeam().GetNullImplementation().SendMessageToAllActive(message, payload);
        s_SentMessages.emplace_back(message.GetName(), static_cast<int32_t>(payload.value));
    }
    void ExecuteInitializeOnLoad(int kind) override { s_InitializeOnLoadKinds.push_back(kind); }
    // The rest answers as while nothing is installed.
    void ReloadAfterLevelLoad() override {}
};

size_t CountLive(const TypeDescriptor* type)
{
    DynamicArray<int32_t> ids(kMemTest);
    FindAllDerivedInstanceIDs(type, ids);
    return ids.Size();
}

class LoadSceneOperationTest : public SceneTestBase
{
protected:
    void SetUp() override
    {
        SceneTestBase::SetUp();
        s_Collections = 0;
        s_InitializeOnLoadKinds.clear();
        s_SentMessages.clear();
        GetGlobalCallbacks().unusedAssetRoots.Register(&CountCollection);
        // The seam holds a plain pointer to a member of this fixture, so TearDown has to put the
        // previous steps back before the fixture is destroyed.
        m_PreviousSteps = SceneLoadPlayerSeam().Install(&m_Steps);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().unusedAssetRoots.Unregister(&CountCollection);
        SceneLoadPlayerSeam().Install(m_PreviousSteps);
        SceneTestBase::TearDown();
    }

    RecordingLoadSteps m_Steps;
    SceneLoadPlayerInterface* m_PreviousSteps = nullptr;

    // Scene "A" (build index 0): a root with a child and a listener, its
    // render settings; scene "B" (1): one root.
    void WriteTwoScenes()
    {
        // The order of these two calls gives the build indices 0 and 1, which must match the
        // indices the files are written under below.
        AddBuildScene("Assets/A.sorvi");
        AddBuildScene("Assets/B.sorvi");
        SceneFileBuilder a;
        GameObject& root = a.AddGameObject("A_Root");
        a.AddGameObject("A_Child", &root);
        a.AddObject<RenderSettings>();
        WriteBuildSceneFiles(0, a);
        // B stores no render settings, so any that a test finds for B were made during its load.
        SceneFileBuilder b;
        GameObject& bRoot = b.AddGameObject("B_Root");
        // Only B's root listens, so tests read the level-loaded messages from a load of B.
        AddComponentUnchecked(bRoot, TypeOf<LevelLoadedListener>());
        WriteBuildSceneFiles(1, b);
    }

    // Steps the queue until the preload thread has read the operation's scene
    // (bounded only against a hang).
    static bool WaitUntilRead(AsyncOperation& operation)
    {
        // The loop waits for one exact state, so callers hold activation back first; otherwise a
        // step could carry the operation past that state unseen. The bound of 120000 rounds, each
        // sleeping at least 1 ms, gives up after two minutes or more.
        for (int wait = 0; operation.GetState() != AsyncOperation::kStateThreadedDone && wait < 120000; ++wait)
        {
            GetPreloadQueue().UpdatePreloadingSingleStep(0, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return operation.GetState() == AsyncOperation::kStateThreadedDone;
    }

    SceneRecord* LoadAndDrain(const char* name, bool additive)
    {
        AsyncOperation* operation = Scenes().LoadSceneAsync(name, -1, additive, false);
        // The ASSERT macros of gtest need a function returning void, so a null operation is
        // reported with EXPECT and left by hand.
        EXPECT_NE(operation, nullptr);
        if (operation == nullptr)
            return nullptr;
        Drain();
        EXPECT_TRUE(operation->IsDone());
        // Gives back the reference the caller got with the operation. The record returned next is
        // a plain pointer without a reference of its own, valid only while the scene manager keeps
        // the scene.
        operation->Release();
        return Scenes().GetSceneByName(name);
    }
};

TEST_F(LoadSceneOperationTest, SingleLoadReplacesThePreviousSceneButKeepsSurvivors)
{
    WriteTwoScenes();
    SceneRecord* a = LoadAndDrain("A", false);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(Scenes().GetActiveScene(), a);
    GameObject* aRoot = FindGameObject("A_Root");
    ASSERT_NE(aRoot, nullptr);
    ASSERT_NE(FindGameObject("A_Child"), nullptr);
    EXPECT_EQ(aRoot->GetTransform()->GetScene(), a);
    EXPECT_EQ(Scenes().GetRootCount(a), 1u);
    EXPECT_FALSE(aRoot->IsPersistent());
    // One single load brings one run of the collector: 1 here and 2 after B. Additive loads and
    // the first-scene load add none, as the tests below check.
    EXPECT_EQ(s_Collections, 1);

    GameObject* keeper = MakeGameObject("Keeper");
    GameObject* keeperChild = MakeGameObject("KeeperChild", keeper);
    ASSERT_TRUE(Scenes().DontDestroyOnLoad(keeper));
    // Both numbers are taken before B is loaded, because the load may free what the pointers refer
    // to. The handle must then find nothing, while the instance ID must still lead to the same
    // keeper object.
    const int32_t keeperID = keeper->GetInstanceID();
    const int32_t aHandle = a->GetHandle();

    // The unload time is printed to standard output and not checked through the log, so the
    // capture has to span the whole load.
    testing::internal::CaptureStdout();
    SceneRecord* b = LoadAndDrain("B", false);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(printed.find("UnloadTime: "), std::string::npos);
    EXPECT_NE(printed.find(" ms\n"), std::string::npos);
    EXPECT_EQ(FindGameObject("A_Root"), nullptr);
    EXPECT_EQ(FindGameObject("A_Child"), nullptr);
    EXPECT_EQ(Scenes().FindSceneByHandle(aHandle), nullptr);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    EXPECT_EQ(Scenes().GetActiveScene(), b);
    ASSERT_EQ(FindInstanceIDInMap(keeperID), keeper);
    EXPECT_NE(FindGameObject("KeeperChild"), nullptr);
    EXPECT_EQ(keeper->GetHideFlags() & 4u, 0u);
    EXPECT_EQ(keeperChild->GetTransform()->GetHideFlags() & 4u, 0u);
    EXPECT_EQ(s_Collections, 2);
    // The old scene's render settings went with it; the new scene made its own.
    EXPECT_EQ(CountLive(TypeOf<RenderSettings>()), 1u);
    // A single load makes the new scene active, and the global slot must follow it to that scene's
    // own manager.
    EXPECT_EQ(GlobalManagerSlots::GetManager(kRenderSettingsSlot), Scenes().GetLevelManager(b, kRenderSettingsSlot));

    GameObject* bRoot = FindGameObject("B_Root");
    ASSERT_NE(bRoot, nullptr);
    auto* listener = bRoot->FindComponent<LevelLoadedListener>();
    ASSERT_NE(listener, nullptr);
    // The message carries the build index of the loaded scene, which is 1 for B, and arrives
    // exactly once.
    EXPECT_EQ(listener->levels, std::vector<int32_t>{1});
}

TEST_F(LoadSceneOperationTest, AdditiveLoadKeepsTheLoadedScenesAndQueuesNoUnload)
{
    WriteTwoScenes();
    SceneRecord* a = LoadAndDrain("A", false);
    ASSERT_NE(a, nullptr);
    Object* aRender = Scenes().GetLevelManager(a, kRenderSettingsSlot);
    ASSERT_NE(aRender, nullptr);
    EXPECT_EQ(s_Collections, 1);

    SceneRecord* b = LoadAndDrain("B", true);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(b->IsLoaded());
    // An additive load leaves the active scene alone, which is why the render settings slot
    // checked below still belongs to A.
    EXPECT_EQ(Scenes().GetActiveScene(), a);
    EXPECT_NE(FindGameObject("A_Root"), nullptr);
    EXPECT_EQ(FindGameObject("B_Root")->GetTransform()->GetScene(), b);
    EXPECT_EQ(s_Collections, 1);
    // The additive scene's managers exist but do not take the slots.
    EXPECT_NE(Scenes().GetLevelManager(b, kRenderSettingsSlot), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(kRenderSettingsSlot), aRender);
    // No "OnLevelWasLoaded" for additive loads.
    EXPECT_TRUE(FindGameObject("B_Root")->FindComponent<LevelLoadedListener>()->levels.empty());

    // Unloading one of two loaded scenes goes through the queue.
    AsyncOperation* unload = Scenes().UnloadSceneAsync(a);
    ASSERT_NE(unload, nullptr);
    // The request alone moves the state to unloading while the record is still there to be asked.
    // After Drain the pointer must not be used again, so the checks go by count and by name.
    EXPECT_EQ(a->GetLoadingState(), kSceneUnloading);
    Drain();
    unload->Release();
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    EXPECT_EQ(FindGameObject("A_Root"), nullptr);
    // A was the active scene, so its unload has to hand that role to the one scene left.
    EXPECT_EQ(Scenes().GetActiveScene(), b);
}

// What the scene lists of the global callbacks announced, in order.
std::vector<std::string> s_SceneEvents;

TEST_F(LoadSceneOperationTest, LoadsRunTheSceneListsOfTheGlobalCallbacks)
{
    WriteTwoScenes();
    s_SceneEvents.clear();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The lambdas capture nothing and write to a file-level list, so they convert to plain
    // function pointers, and the same ones can be passed to Unregister at the end. A handle of 5
    // loaded in mode 0 would be noted as "before:5:0".
    const auto before = [](int32_t handle, AwakeFromLoadQueue&, int32_t mode)
    { s_SceneEvents.push_back("before:" + std::to_string(handle) + ":" + std::to_string(mode)); };
    const auto after = [](int32_t handle, AwakeFromLoadQueue&, int32_t mode)
    { s_SceneEvents.push_back("after:" + std::to_string(handle) + ":" + std::to_string(mode)); };
    const auto unloaded = [](int32_t handle) { s_SceneEvents.push_back("unloaded:" + std::to_string(handle)); };
    const auto previousGone = []() { s_SceneEvents.push_back("previous-gone"); };
    const auto singleLoaded = []() { s_SceneEvents.push_back("single-loaded"); };
    callbacks.beforeSceneAwake.Register(before);
    callbacks.afterSceneAwake.Register(after);
    callbacks.sceneUnloaded.Register(unloaded);
    callbacks.afterPreviousScenesUnloaded.Register(previousGone);
    callbacks.singleSceneLoaded.Register(singleLoaded);

    SceneRecord* a = LoadAndDrain("A", false);
    ASSERT_NE(a, nullptr);
    const std::string aHandle = std::to_string(a->GetHandle());
    // The callback for unloaded previous scenes runs on a single load even when there was no scene
    // to unload, as here.
    EXPECT_EQ(s_SceneEvents, (std::vector<std::string>{"previous-gone", "before:" + aHandle + ":0",
                                                       "after:" + aHandle + ":0", "single-loaded"}));

    // Additive: only the awake lists.
    s_SceneEvents.clear();
    SceneRecord* b = LoadAndDrain("B", true);
    ASSERT_NE(b, nullptr);
    const std::string bHandle = std::to_string(b->GetHandle());
    EXPECT_EQ(s_SceneEvents, (std::vector<std::string>{"before:" + bHandle + ":1", "after:" + bHandle + ":1"}));

    // Single again: both previous scenes are unloaded before the new one wakes.
    s_SceneEvents.clear();
    SceneRecord* again = LoadAndDrain("A", false);
    ASSERT_NE(again, nullptr);
    const std::string againHandle = std::to_string(again->GetHandle());
    // The handles were turned into strings while the records lived, since this load frees both.
    // The scenes go in the order they were loaded, A before B, and the second load of A has a
    // record and handle of its own.
    EXPECT_EQ(s_SceneEvents, (std::vector<std::string>{"unloaded:" + aHandle, "unloaded:" + bHandle, "previous-gone",
                                                       "before:" + againHandle + ":0", "after:" + againHandle + ":0",
                                                       "single-loaded"}));

    // The callback lists are global, so entries left in them would run during later tests too.
    callbacks.beforeSceneAwake.Unregister(before);
    callbacks.afterSceneAwake.Unregister(after);
    callbacks.sceneUnloaded.Unregister(unloaded);
    callbacks.afterPreviousScenesUnloaded.Unregister(previousGone);
    callbacks.singleSceneLoaded.Unregister(singleLoaded);
}

TEST_F(LoadSceneOperationTest, FirstSceneRunsTheStartupStepsWithoutLevelLoadedMessage)
{
    WriteTwoScenes();
    // Scene A has no listener, so its level-loaded message can only be seen by recording it at the
    // seam.
    m_Steps.recordMessages = true;
    int beforeAwakeModes = 0;
    // A lambda without captures cannot reach a local variable, but it can use a static one, so the
    // static pointer leads it to this test's counter.
    static int* s_Modes = nullptr;
    s_Modes = &beforeAwakeModes;
    auto before = [](int32_t, AwakeFromLoadQueue& queue, int32_t mode)
    {
        // Objects are registered but not yet awake when the before list runs.
        EXPECT_FALSE(queue.IsEmpty());
        *s_Modes = mode;
    };
    GetGlobalCallbacks().beforeSceneAwake.Register(before);

    // The synchronous load takes its paths directly instead of looking up a build scene, and
    // returns only after the queue is empty, so no Drain is needed.
    SceneRecord* first = Scenes().LoadSceneSync(String("Assets/B.sorvi"), String("level1"),
                                                String("sharedassets1.assets"), GUID(), 1, kSceneLoadFirstScene);
    GetGlobalCallbacks().beforeSceneAwake.Unregister(before);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(Scenes().GetActiveScene(), first);
    EXPECT_EQ(beforeAwakeModes, kSceneLoadFirstScene);
    // The run-on-load step belongs to the first scene alone: the list holds one entry here and
    // still only that one after the ordinary load of A below.
    EXPECT_EQ(s_InitializeOnLoadKinds, std::vector<int>{0});
    EXPECT_TRUE(s_SentMessages.empty());
    EXPECT_EQ(s_Collections, 0);

    ASSERT_NE(LoadAndDrain("A", false), nullptr);
    ASSERT_EQ(s_SentMessages.size(), 1u);
    EXPECT_EQ(s_SentMessages[0].first, "OnLevelWasLoaded");
    // The value sent is A's build index, 0.
    EXPECT_EQ(s_SentMessages[0].second, 0);
    EXPECT_EQ(s_InitializeOnLoadKinds, std::vector<int>{0});
}

TEST_F(LoadSceneOperationTest, SceneLoadListLeavesOutGlobalManagersAndAwakensAssetsSeparately)
{
    AddBuildScene("Assets/Mixed.sorvi");
    SceneFileBuilder scene;
    scene.AddGameObject("Mixed_Root");                      // local ids 1, 2
    scene.AddObject<LoadTestManager>();                     // 3
    scene.AddObject<LoadTestTexture>();                     // 4
    scene.AddObject<SceneTestSupport::SceneLevelManager>(); // 5
    WriteBuildSceneFiles(0, scene);

    DynamicArray<int64_t> pathIDs(kMemTest);
    DynamicArray<int32_t> awake(kMemTest);
    LoadSceneOperation::GetSceneLoadList(String("level0"), pathIDs, awake);
    // The manager with id 3 is left out of the path ids. The awake list holds positions in that
    // list, not ids: 0, 1 and 3 stand for ids 1, 2 and 5. Position 2 is the texture, id 4, which
    // is missing because it is awakened apart from the scene.
    EXPECT_EQ(std::vector<int64_t>(pathIDs.begin(), pathIDs.end()), (std::vector<int64_t>{1, 2, 4, 5}));
    EXPECT_EQ(std::vector<int32_t>(awake.begin(), awake.end()), (std::vector<int32_t>{0, 1, 3}));

    static std::vector<std::string> s_Timings;
    s_Timings.clear();
    auto timing = [](float threaded, float integration, float mainThread, float total, const String& name)
    {
        // The times vary from run to run, so only their relations are checked: none is negative,
        // and the total is no shorter than the threaded part.
        const bool sane = threaded >= 0 && integration >= 0 && mainThread >= 0 && total >= threaded;
        s_Timings.push_back(std::string(sane ? "sane:" : "odd:") + name.CStr());
    };
    GetSceneLoadTimingCallbacks().Register(timing);
    // Drops entries of earlier work, so that the log read below starts with this load.
    AwakeLog().clear();
    // Additive: no unused-asset unload comes after to take the texture away.
    SceneRecord* mixed = LoadAndDrain("Mixed", true);
    GetSceneLoadTimingCallbacks().Unregister(timing);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(s_Timings, std::vector<std::string>{"sane:"});
    EXPECT_EQ(CountLive(TypeOf<LoadTestManager>()), 0u);
    EXPECT_NE(FindGameObject("Mixed_Root"), nullptr);

    // The texture was integrated on its own, before the scene's awake pass.
    DynamicArray<int32_t> textures(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<LoadTestTexture>(), textures);
    ASSERT_EQ(textures.Size(), 1u);
    DynamicArray<int32_t> levelManagers(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<SceneTestSupport::SceneLevelManager>(), levelManagers);
    ASSERT_EQ(levelManagers.Size(), 1u);
    const int32_t managerID = levelManagers[0];
    std::vector<std::pair<int32_t, int32_t>> awakened;
    // Other objects may have entries as well. Dropping them while keeping the log's order lets the
    // comparison prove that the texture came before the level manager.
    for (const auto& entry : AwakeLog())
        if (entry.first == textures[0] || entry.first == managerID)
            awakened.push_back(entry);
    EXPECT_EQ(awakened, (std::vector<std::pair<int32_t, int32_t>>{{textures[0], 3}, {managerID, 3}}));
}

TEST_F(LoadSceneOperationTest, ActivationHeldBackLeavesTheSceneReadButAsleep)
{
    WriteTwoScenes();
    AsyncOperation* operation = Scenes().LoadSceneAsync("A", -1, false, false);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    PreloadQueue& queue = GetPreloadQueue();
    ASSERT_TRUE(WaitUntilRead(*operation));
    // Reading is finished, so each further step must return false and integrate nothing for as
    // long as activation is held back.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(queue.UpdatePreloadingSingleStep(0, 1000));
    SceneRecord* a = Scenes().GetSceneByName("A");
    EXPECT_EQ(a->GetLoadingState(), kSceneLoading);
    EXPECT_EQ(FindGameObject("A_Root"), nullptr);
    // Progress stops at 0.9 while the scene waits for activation, and reaches 1.0 only with
    // integration.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);

    operation->SetAllowSceneActivation(true);
    // With the file already read, a single step is enough to integrate the scene and finish the
    // operation.
    EXPECT_TRUE(queue.UpdatePreloadingSingleStep(0, 1000));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_NE(FindGameObject("A_Root"), nullptr);
    operation->Release();
}

// A manager that ends while its load waits to integrate leaves the load to
// finish on its own: the load takes no step of the manager that is gone, nor
// of the one made after it.
TEST_F(LoadSceneOperationTest, ALoadWhoseManagerEndedFinishesWithoutScenes)
{
    WriteTwoScenes();
    AsyncOperation* operation = Scenes().LoadSceneAsync("A", -1, false, false);
    ASSERT_NE(operation, nullptr);
    operation->SetAllowSceneActivation(false);
    PreloadQueue& queue = GetPreloadQueue();
    ASSERT_TRUE(WaitUntilRead(*operation));
    // The new manager starts without scenes, so a step of the old load that reached it by mistake
    // would show as a scene in the checks below. The operation itself lives on through the
    // reference this test holds.
    DestroySceneManager();
    CreateSceneManager();

    operation->SetAllowSceneActivation(true);
    // Integration comes a main-thread step after the threaded part.
    for (int step = 0; step < 5 && !operation->IsDone(); ++step)
        queue.UpdatePreloadingSingleStep(0, 1000);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(Scenes().GetSceneByName("A"), nullptr);
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, PreloadListAndSharedAssetsAreLoadedWithTheScene)
{
    AddBuildScene("Assets/WithAssets.sorvi");
    SceneFileBuilder shared;
    // Being the first object added to the shared file, the preload data gets local id 1, which the
    // registry lookup further down depends on.
    PreloadData& preload = shared.AddObject<PreloadData>();
    LoadTestThing& thing = shared.AddObject<LoadTestThing>();
    thing.SetName("needed");
    preload.m_Assets.PushBack(PPtr<Object>(&thing));
    preload.m_Dependencies.push_back(String("bundle-a"));
    SceneFileBuilder scene;
    scene.AddGameObject("WithAssets_Root");
    WriteBuildSceneFiles(0, scene, &shared);
    // Methods of a local struct cannot use the automatic variables of the function around it, so
    // the record is static and has to be cleared by hand.
    static std::vector<std::string> s_Prepared;
    s_Prepared.clear();
    struct RecordingBundles final : SceneLoadAssetBundleInterface
    {
        void PrepareAssetBundlePreload(DynamicArray<int32_t>& ids, const TransferVector<String>& dependencies) override
        {
            s_Prepared.push_back(std::to_string(ids.Size()));
            for (const String& dependency : dependencies)
                s_Prepared.push_back(dependency.CStr());
        }
    } bundles;
    // Declared after the bundles object, so it is destroyed first, and the seam never outlasts
    // what it points at.
    ScopedSeamInstall<SceneLoadAssetBundleInterface> install(SceneLoadAssetBundleSeam(), &bundles);

    // Loaded additively because a single load brings a collection, which could take away assets
    // that no scene object refers to.
    ASSERT_NE(LoadAndDrain("WithAssets", true), nullptr);
    // The first entry is the number of ids handed over, one for the single asset in the preload
    // list, followed by the name of each dependency.
    EXPECT_EQ(s_Prepared, (std::vector<std::string>{"1", "bundle-a"}));
    const int32_t preloadID =
        GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(String("sharedassets0.assets"), 1);
    auto* loadedPreload = ObjectCast<PreloadData>(FindInstanceIDInMap(preloadID));
    ASSERT_NE(loadedPreload, nullptr);
    ASSERT_EQ(loadedPreload->m_Assets.Size(), 1u);
    Object* loadedThing = FindInstanceIDInMap(loadedPreload->m_Assets[0].GetInstanceID());
    ASSERT_NE(loadedThing, nullptr);
    EXPECT_STREQ(loadedThing->GetName(), "needed");
}

TEST_F(LoadSceneOperationTest, BrokenOrMissingSceneFilesCompleteAsEmptyScenes)
{
    AddBuildScene("Assets/Broken.sorvi");
    AddBuildScene("Assets/Missing.sorvi");
    const std::string broken = WriteMemoryFile("scenes/broken", std::vector<uint8_t>(64, 0xEE));
    // The redirect lets the load ask for "level0" as usual while the bytes come from the
    // unreadable memory file.
    GetSerializedFileRegistry().AddPathRedirect(String("level0"), String(broken.c_str()));
    GetSerializedFileRegistry().AddPathRedirect(String("level1"), String("mem:/scenes/nothing-here"));
    {
        LogCapture log;
        SceneRecord* scene = LoadAndDrain("Broken", false);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->IsLoaded());
        EXPECT_NE(Scenes().GetLevelManager(scene, kRenderSettingsSlot), nullptr);
        // Makes sure there is an error text before the next line counts how often that text was
        // logged.
        EXPECT_FALSE(GetSerializedFileRegistry().GetLoadErrorMessage(String("level0")).Empty());
        EXPECT_EQ(log.Count(GetSerializedFileRegistry().GetLoadErrorMessage(String("level0")).CStr()), 1u);
    }
    {
        // A capture of its own for each load keeps the messages of the broken scene out of the
        // counts for the missing one.
        LogCapture log;
        SceneRecord* scene = LoadAndDrain("Missing", false);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->IsLoaded());
        // A missing file is reported once, as missing.
        EXPECT_EQ(log.Count("The scene file 'level1' is missing."), 1u);
        // Looks through all messages, so that a second report about the same file in other words,
        // such as a general read error, fails the test as well.
        for (const std::string& message : log.Messages())
        {
            if (message.find("level1") != std::string::npos)
            {
                EXPECT_EQ(message, "The scene file 'level1' is missing.");
            }
        }
    }
}

TEST_F(LoadSceneOperationTest, DuplicateLevelManagersKeepTheFirst)
{
    AddBuildScene("Assets/Twice.sorvi");
    SceneFileBuilder scene;
    scene.AddObject<RenderSettings>();
    scene.AddObject<RenderSettings>();
    WriteBuildSceneFiles(0, scene);
    LogCapture log;
    SceneRecord* loaded = LoadAndDrain("Twice", true);
    ASSERT_NE(loaded, nullptr);
    // Two objects of the type give one message: the first is accepted silently and the second is
    // reported.
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: RenderSettings"), 1u);
    Object* kept = Scenes().GetLevelManager(loaded, kRenderSettingsSlot);
    ASSERT_NE(kept, nullptr);
    DynamicArray<int32_t> ids(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<RenderSettings>(), ids, true);
    // The duplicate is not destroyed. Both objects stay registered, and just the first becomes the
    // scene's manager.
    ASSERT_EQ(ids.Size(), 2u);
    EXPECT_EQ(kept->GetInstanceID(), ids[0]);
}
} // namespace
