/*
 * Drives the scene manager and checks the scene records, global manager slots, logged messages and
 * callbacks that result. The tests make scenes directly with CreateScene, or name them as build
 * scenes to be resolved or loaded. New root game objects go to the active scene, so several tests
 * depend on which scene is active when MakeGameObject runs. Ids and handles are read before an
 * unload or merge, since the pointers are dead afterwards. Script, bundle, transform and unload
 * hooks are reached through seams, whose installed object the tests swap or take away.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// Names in the order in which the scene keeps its roots, so a comparison checks order as well as
// membership.
std::vector<std::string> RootNames(const SceneRecord* scene)
{
    std::vector<std::string> names;
    scene->ForEachRoot([&](Transform& root) { names.push_back(root.GetName()); });
    return names;
}

// Records global callbacks for as long as it lives. The registered functions are static and find
// their log through s_Current, so two logs must not be alive at once: the second would take over
// the events and its end would leave the pointer null. Tests construct it after their setup when
// they want just the later events.
struct CallbackLog
{
    std::vector<int32_t> unloaded;
    std::vector<std::pair<SceneRecord*, SceneRecord*>> activeChanges;
    std::vector<std::pair<SceneRecord*, SceneRecord*>> merges;
    static CallbackLog* s_Current;

    CallbackLog()
    {
        // Set before registering, and cleared after unregistering in the destructor, because the
        // callbacks follow the pointer without a null check.
        s_Current = this;
        GetGlobalCallbacks().sceneUnloaded.Register(&Unloaded);
        GetGlobalCallbacks().activeSceneChanged.Register(&ActiveChanged);
        GetGlobalCallbacks().scenesMerged.Register(&Merged);
    }
    ~CallbackLog()
    {
        GetGlobalCallbacks().sceneUnloaded.Unregister(&Unloaded);
        GetGlobalCallbacks().activeSceneChanged.Unregister(&ActiveChanged);
        GetGlobalCallbacks().scenesMerged.Unregister(&Merged);
        s_Current = nullptr;
    }
    static void Unloaded(int32_t handle) { s_Current->unloaded.push_back(handle); }
    static void ActiveChanged(SceneRecord* a, SceneRecord* b) { s_Current->activeChanges.emplace_back(a, b); }
    static void Merged(SceneRecord* a, SceneRecord* b) { s_Current->merges.emplace_back(a, b); }
};
CallbackLog* CallbackLog::s_Current = nullptr;

class SceneManagerTest : public SceneTestBase
{
};

TEST_F(SceneManagerTest, UnknownScenesLogTheirErrorAndLoadNothing)
{
    AddBuildScene("Assets/Scenes/Menu.sorvi");
    struct Case
    {
        const char* name;
        int32_t buildIndex;
        const char* message;
    };
    // The third case shows that a build index other than -1 decides even when the name is known:
    // Menu exists, but with one build scene index 3 is out of range.
    const Case cases[] = {
        {"Missing", -1,
         "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Menu", 3,
         "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a "
         "scene to the build settings use the menu File->Build Settings..."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Scenes().LoadSceneAsync(c.name, c.buildIndex, false, false), nullptr) << c.name;
        EXPECT_EQ(log.Count(c.message), 1u) << c.name;
    }
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    EXPECT_FALSE(GetPreloadQueue().IsLoadingAnything());
}

TEST_F(SceneManagerTest, ResolvesScenesByNamePathIndexAndBundle)
{
    AddBuildScene("Assets/Scenes/Menu.sorvi");
    AddBuildScene("Assets/Scenes/Level.sorvi");
    ResolvedScene resolved;
    // The name matches without regard to case and without folder or extension; index 1 then gives
    // the file names "level1" and "sharedassets1.assets".
    ASSERT_TRUE(Scenes().ResolveScene("level", -1, resolved));
    EXPECT_STREQ(resolved.scenePath.CStr(), "Assets/Scenes/Level.sorvi");
    EXPECT_STREQ(resolved.filePath.CStr(), "level1");
    EXPECT_STREQ(resolved.sharedAssetsPath.CStr(), "sharedassets1.assets");
    EXPECT_EQ(resolved.buildIndex, 1);
    // With a null name the index alone decides; two build scenes make 0 and 1 valid, so 2 fails
    // below.
    ASSERT_TRUE(Scenes().ResolveScene(nullptr, 0, resolved));
    EXPECT_STREQ(resolved.filePath.CStr(), "level0");
    EXPECT_STREQ(resolved.sharedAssetsPath.CStr(), "sharedassets0.assets");
    EXPECT_FALSE(Scenes().ResolveScene(nullptr, 2, resolved));

    // A bundle's scene counts only once its file is an open explicit stream.
    static String s_BundleFile;
    // The string is static because the local class below cannot use the function's automatic
    // variables; it is assigned here so that a repeated run starts with the same value.
    s_BundleFile.Assign("archive:/bundle/scene");
    struct BundleScenes final : SceneManagerAssetBundleInterface
    {
        bool FindAssetBundleScene(const char* name, String& scenePath, String& filePath) override
        {
            if (strcmp(name, "Bundled") != 0)
                return false;
            scenePath.Assign("Assets/Bundled.sorvi");
            filePath = s_BundleFile;
            return true;
        }
    } bundles;
    // Declared after bundles, so it is destroyed first and the seam lets go of the object before
    // that one ends.
    ScopedSeamInstall<SceneManagerAssetBundleInterface> install(SceneManagerAssetBundleSeam(), &bundles);
    EXPECT_FALSE(Scenes().ResolveScene("Bundled", -1, resolved));
    const std::string real = WriteMemoryFile("scenes/bundle.bin", ThingsFile(1));
    ASSERT_TRUE(GetSerializedFileRegistry().LoadExternalStream(s_BundleFile, real.c_str(), 0, 0, -1));
    ASSERT_TRUE(Scenes().ResolveScene("Bundled", -1, resolved));
    EXPECT_STREQ(resolved.filePath.CStr(), "archive:/bundle/scene");
    // For a bundle scene the shared assets path is the file path with ".sharedAssets" added, and
    // there is no build index.
    EXPECT_STREQ(resolved.sharedAssetsPath.CStr(), "archive:/bundle/scene.sharedAssets");
    EXPECT_EQ(resolved.buildIndex, -1);
}

TEST_F(SceneManagerTest, CreatedSceneGetsFreshLevelManagersAndBecomesActive)
{
    // Registered before the startup scene is made, so the change from no active scene to the new
    // one is seen.
    CallbackLog callbacks;
    Scenes().CreateStartupScene();
    SceneRecord* scene = Scenes().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadingState(), kSceneLoaded);
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(scene->GetBuildIndex(), -1);
    ASSERT_EQ(callbacks.activeChanges.size(), 1u);
    EXPECT_EQ(callbacks.activeChanges[0].first, nullptr);
    EXPECT_EQ(callbacks.activeChanges[0].second, scene);

    // In slot order: entry i must name the class of slot kFirstLevelManagerSlot + i, and the array
    // needs at least kLevelManagerCount entries for the loop.
    const char* const classes[] = {"OcclusionCullingSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        Object* manager = Scenes().GetLevelManager(scene, kFirstLevelManagerSlot + i);
        ASSERT_NE(manager, nullptr) << classes[i];
        EXPECT_STREQ(manager->GetTypeName(), classes[i]);
        EXPECT_STREQ(manager->GetName(), classes[i]);
        EXPECT_EQ(GlobalManagerSlots::GetManager(kFirstLevelManagerSlot + i), manager);
    }
    // The occlusion module registers the slot's class under its persistent id.
    EXPECT_EQ(Scenes().GetLevelManager(scene, kOcclusionCullingSettingsSlot)->GetType()->persistentId, 29);
}

TEST_F(SceneManagerTest, UnloadingTheOnlyLoadedSceneWarnsAndKeepsIt)
{
    SceneRecord* scene = Scenes().CreateScene();
    scene->SetPath(String("Assets/Only.sorvi"));
    LogCapture log;
    EXPECT_FALSE(Scenes().UnloadScene(scene));
    EXPECT_EQ(Scenes().UnloadSceneAsync(scene), nullptr);
    // Both ways of unloading refuse and log the same warning, hence the count of two.
    EXPECT_EQ(log.Count("Unloading the last loaded scene Assets/Only.sorvi(build index: -1), is not supported. "
                        "Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another "
                        "scene."),
              2u);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    EXPECT_TRUE(scene->IsLoaded());
}

TEST_F(SceneManagerTest, UnloadDestroysRootsAndManagersAndMovesTheActiveScene)
{
    Scenes().CreateStartupScene();
    SceneRecord* first = Scenes().GetActiveScene();
    GameObject* root = MakeGameObject("FirstRoot");
    MakeGameObject("FirstChild", root);
    const int32_t rootID = root->GetInstanceID();
    Object* firstRender = Scenes().GetLevelManager(first, kRenderSettingsSlot);
    const int32_t firstRenderID = firstRender->GetInstanceID();
    SceneRecord* second = Scenes().CreateScene();
    EXPECT_EQ(RootNames(first), std::vector<std::string>{"FirstRoot"});
    EXPECT_EQ(Scenes().GetRootCount(second), 0u);

    // Created after both scenes, so it holds just the events of the unload: one unloaded handle
    // and one change of the active scene.
    CallbackLog callbacks;
    const int32_t firstHandle = first->GetHandle();
    ASSERT_TRUE(Scenes().UnloadScene(first));
    EXPECT_EQ(Scenes().GetActiveScene(), second);
    EXPECT_EQ(Scenes().FindSceneByHandle(firstHandle), nullptr);
    EXPECT_EQ(callbacks.unloaded, std::vector<int32_t>{firstHandle});
    ASSERT_EQ(callbacks.activeChanges.size(), 1u);
    EXPECT_EQ(callbacks.activeChanges[0].second, second);
    EXPECT_EQ(Object::FindByInstanceID(rootID), nullptr);
    EXPECT_EQ(FindGameObject("FirstChild"), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(firstRenderID), nullptr);
    // The global slot follows the active scene: with first gone it answers with the manager of
    // second.
    EXPECT_EQ(GlobalManagerSlots::GetManager(kRenderSettingsSlot),
              Scenes().GetLevelManager(second, kRenderSettingsSlot));
}

TEST_F(SceneManagerTest, ActivationAndUnloadRulesFollowTheLoadingState)
{
    AddBuildScene("Assets/Loading.sorvi");
    SceneRecord* loaded = Scenes().CreateScene();
    // A scene made with CreateScene is not active by itself here, so the first call changes
    // something and returns true.
    EXPECT_TRUE(Scenes().SetActiveScene(loaded));
    EXPECT_FALSE(Scenes().SetActiveScene(loaded)); // already active
    AsyncOperation* operation = Scenes().LoadSceneAsync("Loading", -1, true, false);
    ASSERT_NE(operation, nullptr);
    SceneRecord* loading = Scenes().GetSceneByName("Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetLoadingState(), kSceneLoading);
    EXPECT_EQ(loading->GetMemoryLabel(), kMemSceneLoad);
    LogCapture log;
    // A loading scene is refused in silence, unlike the last loaded scene, whose unload logs a
    // warning.
    EXPECT_FALSE(Scenes().SetActiveScene(loading));
    EXPECT_FALSE(Scenes().UnloadScene(loading));
    EXPECT_TRUE(log.Messages().empty());
    // CountLoadedScenes leaves out the scene that is still loading, while GetLoadedScenes lists
    // both.
    EXPECT_EQ(Scenes().CountLoadedScenes(), 1);
    DynamicArray<SceneRecord*> listed(kMemTest);
    Scenes().GetLoadedScenes(listed);
    EXPECT_EQ(listed.Size(), 2u);

    // At shut-down a load still in flight is unloaded and its scene removed.
    Scenes().UnloadInFlightScenes();
    EXPECT_EQ(Scenes().GetSceneByName("Loading"), nullptr);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    operation->Release();
}

// A backend that claims a loaded runtime, so that the managed notifications go out.
class LoadedRuntimeBackend : public NoRuntimeScriptingBackend
{
public:
    bool IsRuntimeLoaded() const override { return true; }
};

// At namespace scope because the local class that writes to it cannot use the test's automatic
// variables. It outlives the test, which therefore clears it first.
std::vector<std::string> s_ScriptCalls;

TEST_F(SceneManagerTest, ScriptNotificationsGoOutOnlyWhileARuntimeIsLoaded)
{
    s_ScriptCalls.clear();
    struct RecordingScripts final : SceneManagerScriptInterface
    {
        void SceneLoaded(int32_t handle, int32_t mode) override
        {
            s_ScriptCalls.push_back("loaded " + std::to_string(handle) + " " + std::to_string(mode));
        }
        void SceneUnloaded(int32_t handle) override { s_ScriptCalls.push_back("unloaded " + std::to_string(handle)); }
        void ActiveSceneChanged(int32_t previous, int32_t next) override
        {
            s_ScriptCalls.push_back("active " + std::to_string(previous) + " " + std::to_string(next));
        }
    } scripts;
    ScopedSeamInstall<SceneManagerScriptInterface> install(SceneManagerScriptSeam(), &scripts);

    // The first scene goes through its whole load while no runtime is loaded, so the list must
    // stay empty although the interface is installed.
    SceneRecord* first = Scenes().CreateScene();
    Scenes().SetActiveScene(first);
    Scenes().BeginIntegration(first);
    Scenes().SceneLoadComplete(first, kSceneLoadSingle);
    EXPECT_TRUE(s_ScriptCalls.empty());

    LoadedRuntimeBackend backend;
    // The backend is a local object, so the previous one has to be installed again before the test
    // returns. An ASSERT between here and that line could leave early and skip it.
    ScriptingBackend* previous = ScriptingBackendSeam().Install(&backend);
    SceneRecord* second = Scenes().CreateScene();
    Scenes().BeginIntegration(second);
    Scenes().SceneLoadComplete(second, kSceneLoadAdditive);
    const int32_t firstHandle = first->GetHandle();
    Scenes().UnloadScene(first);
    ScriptingBackendSeam().Install(previous);
    const std::string h1 = std::to_string(firstHandle);
    const std::string h2 = std::to_string(second->GetHandle());
    // The order matters: the additive load reports mode 1, then unloading the active scene first
    // hands activity to the second scene and after that reports the first as unloaded.
    EXPECT_EQ(s_ScriptCalls,
              (std::vector<std::string>{"loaded " + h2 + " 1", "active " + h1 + " " + h2, "unloaded " + h1}));
}

TEST_F(SceneManagerTest, FindsScenesByNamePathAndBuildIndex)
{
    SceneRecord* menu = Scenes().CreateScene();
    menu->SetPath(String("Assets/Scenes/Main Menu.sorvi"));
    menu->SetBuildIndex(4);
    SceneRecord* named = Scenes().CreateScene();
    // A name with a folder is found by its last part or by the whole, whatever the letter case.
    // "Other/Custom" fails although its last part matches, so a folder in the request has to
    // agree.
    Scenes().SetSceneName(named, "Folder/Custom");
    menu->SetLoadingState(kSceneNotLoaded); // found whatever its state

    EXPECT_STREQ(menu->GetName().CStr(), "Main Menu");
    EXPECT_EQ(Scenes().GetSceneByName("main menu"), menu);
    EXPECT_EQ(Scenes().GetSceneByName("Custom"), named);
    EXPECT_EQ(Scenes().GetSceneByName("folder/custom"), named);
    EXPECT_EQ(Scenes().GetSceneByName("Other/Custom"), nullptr);
    EXPECT_EQ(Scenes().GetSceneByPath("Assets/Scenes/Main Menu.sorvi"), menu);
    // Unlike names, paths are compared with their letter case.
    EXPECT_EQ(Scenes().GetSceneByPath("assets/scenes/main menu.sorvi"), nullptr);
    EXPECT_EQ(Scenes().GetSceneByBuildIndex(4), menu);
    EXPECT_EQ(Scenes().GetSceneByBuildIndex(5), nullptr);
    EXPECT_EQ(Scenes().FindSceneByHandle(named->GetHandle()), named);
}

TEST_F(SceneManagerTest, RootsKeepTheirOrderAndMergingAppendsTheSourceRoots)
{
    Scenes().CreateStartupScene();
    SceneRecord* destination = Scenes().GetActiveScene();
    MakeGameObject("D1");
    GameObject* d2 = MakeGameObject("D2");
    SceneRecord* source = Scenes().CreateScene();
    ASSERT_TRUE(Scenes().SetActiveScene(source));
    MakeGameObject("S1");
    MakeGameObject("S2");
    EXPECT_EQ(RootNames(destination), (std::vector<std::string>{"D1", "D2"}));
    EXPECT_EQ(RootNames(source), (std::vector<std::string>{"S1", "S2"}));

    // A root that gets a parent leaves the list; becoming a root again appends it.
    GameObject* s1 = FindGameObject("S1");
    s1->GetTransform()->SetParent(FindGameObject("S2")->GetTransform(), false);
    EXPECT_EQ(RootNames(source), std::vector<std::string>{"S2"});
    s1->GetTransform()->SetParent(nullptr, false);
    EXPECT_EQ(RootNames(source), (std::vector<std::string>{"S2", "S1"}));

    CallbackLog callbacks;
    const int32_t sourceHandle = source->GetHandle();
    // The source roots keep their current order, S2 before S1 after the reparenting above, and go
    // behind D1 and D2. The source record is gone afterwards, so its saved handle is used for the
    // lookup.
    EXPECT_TRUE(Scenes().MergeScenes(source, destination));
    EXPECT_EQ(RootNames(destination), (std::vector<std::string>{"D1", "D2", "S2", "S1"}));
    ASSERT_EQ(callbacks.merges.size(), 1u);
    EXPECT_EQ(callbacks.merges[0].second, destination);
    EXPECT_EQ(Scenes().FindSceneByHandle(sourceHandle), nullptr);
    EXPECT_EQ(d2->GetTransform()->GetScene(), destination);
    EXPECT_NE(FindGameObject("S2"), nullptr); // merged roots are not destroyed with their old scene
}

TEST_F(SceneManagerTest, DontDestroyOnLoadTakesRootsAndTheirComponentsOnly)
{
    Scenes().CreateStartupScene();
    SceneRecord* scene = Scenes().GetActiveScene();
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    {
        LogCapture log;
        EXPECT_FALSE(Scenes().DontDestroyOnLoad(child));
        EXPECT_FALSE(Scenes().DontDestroyOnLoad(child->GetTransform()));
        // A level manager is neither a root game object nor a component on one, so it is refused
        // with the same message; that makes three.
        EXPECT_FALSE(Scenes().DontDestroyOnLoad(scene != nullptr ? Scenes().GetLevelManager(scene, 26) : nullptr));
        EXPECT_EQ(log.Count("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."), 3u);
        EXPECT_EQ(Scenes().GetSurvivors().Size(), 0u);
        EXPECT_EQ(Scenes().GetSurvivorScene(), nullptr);
    }
    // Given a component, the manager records the id of its game object, as the list below shows.
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(root->GetTransform()));
    ASSERT_EQ(Scenes().GetSurvivors().Size(), 1u);
    EXPECT_EQ(Scenes().GetSurvivors()[0], root->GetInstanceID());
    EXPECT_TRUE(Scenes().IsSurvivor(root->GetInstanceID()));
    EXPECT_FALSE(Scenes().IsSurvivor(child->GetInstanceID()));
    EXPECT_EQ(Scenes().GetRootCount(scene), 0u);
    EXPECT_EQ(root->GetTransform()->GetScene(), nullptr);
    // The scene scripts see survivors in: named, loaded, outside the scene list.
    const SceneRecord* survivors = Scenes().GetSurvivorScene();
    ASSERT_NE(survivors, nullptr);
    EXPECT_STREQ(survivors->GetName().CStr(), "DontDestroyOnLoad");
    EXPECT_TRUE(survivors->IsLoaded());
    EXPECT_EQ(Scenes().FindSceneByHandle(survivors->GetHandle()), nullptr);
}

TEST_F(SceneManagerTest, SurvivorsBringTheirWholeHierarchyAndVanishWhenDestroyed)
{
    Scenes().CreateStartupScene();
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    GameObject* other = MakeGameObject("Other");
    ASSERT_TRUE(Scenes().DontDestroyOnLoad(root));
    std::set<Object*> kept;
    Scenes().CollectSurvivors(kept);
    // Two game objects with their transforms; the root alone was named, and the child comes in
    // through the hierarchy.
    const std::set<Object*> expected = {root, root->GetTransform(), child, child->GetTransform()};
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(kept.count(other), 0u);

    DestroyObjectForScene(root);
    // The set still holds the four objects of the first call, so an empty result shows that
    // CollectSurvivors replaces its contents.
    Scenes().CollectSurvivors(kept);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(Scenes().GetSurvivors().Size(), 0u);
}
} // namespace

// Transforms and scene unload operations reach the manager through their
// seams while it exists: unregistering the areas puts back what their
// registration found (no manager at the program's start), registering them
// again installs the manager there is, and ending it leaves the seams' absent
// answers.
TEST_F(SceneManagerTest, TheTransformAndUnloadSeamsAnswerTheManagerOnlyWhileItExists)
{
    Scenes().CreateStartupScene();
    SceneRecord* scene = Scenes().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    // Asks both seams anew at each call. It reads the handle through the scene pointer, so it must
    // not be called once DestroySceneManager has run.
    const auto reachesManager = [&]
    {
        return TransformSceneSeam()->GetActiveScene() == scene &&
               SceneUnloadSeam()->FindSceneByHandle(scene->GetHandle()) == scene;
    };
    EXPECT_TRUE(reachesManager());

    UnregisterAreasAtLevel(RegistrationLevel::kScene);
    UnregisterAreasAtLevel(RegistrationLevel::kServices);
    EXPECT_EQ(TransformSceneSeam().Installed(), nullptr);
    EXPECT_EQ(SceneUnloadSeam().Installed(), nullptr);
    RegisterAreasAtLevel(RegistrationLevel::kServices);
    RegisterAreasAtLevel(RegistrationLevel::kScene);
    EXPECT_TRUE(reachesManager());

    DestroySceneManager();
    EXPECT_EQ(TransformSceneSeam().Installed(), nullptr);
    EXPECT_EQ(SceneUnloadSeam().Installed(), nullptr);
    // With nothing installed the seam can still be called and answers null.
    EXPECT_EQ(TransformSceneSeam()->GetActiveScene(), nullptr);
    // Scenes() below needs a manager again, and creating one installs it in both seams without
    // registering the areas a second time.
    CreateSceneManager();
    EXPECT_EQ(TransformSceneSeam().Installed(), &Scenes().GetTransformScenes());
    EXPECT_EQ(SceneUnloadSeam().Installed(), &Scenes().GetSceneUnload());
}
