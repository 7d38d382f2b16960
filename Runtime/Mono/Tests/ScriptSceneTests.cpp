#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Serialization/JsonFieldCommands.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/Tests/TestSceneManager.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Startup/ShellLoadingServices.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
using Calls = std::vector<std::string>;

template <class T> T* FindSceneObject(const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<T>(), objects);
    for (Object* object : objects)
        if (!object->IsPersistent() && strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    return nullptr;
}

template <class T> T* FindLoaded(const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<T>(), objects);
    for (Object* object : objects)
        if (object->IsPersistent() && strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    return nullptr;
}

// The memory files a test writes and loads, and the redirects that name
// them: when the test ends (a failed assertion included) the redirects go,
// the files close with their lists of destroyed objects and are deleted, so
// that the test can run again in the same process and find nothing of its
// first run.
class TestFiles
{
public:
    TestFiles(std::initializer_list<const char*> paths, std::initializer_list<const char*> redirects = {})
        : m_Paths(paths), m_Redirects(redirects)
    {
        GetFileSystem().AcquireMemoryHandler();
    }
    ~TestFiles()
    {
        SerializedFileRegistry& registry = GetSerializedFileRegistry();
        for (const char* redirect : m_Redirects)
        {
            registry.UnloadStream(String(redirect), true);
            registry.AddPathRedirect(String(redirect), String());
        }
        for (const char* path : m_Paths)
        {
            registry.UnloadStream(String(path), true);
            GetFileSystem().Delete(path, false);
        }
        GetFileSystem().ReleaseMemoryHandler();
    }
    TestFiles(const TestFiles&) = delete;
    TestFiles& operator=(const TestFiles&) = delete;

private:
    std::vector<const char*> m_Paths;
    std::vector<const char*> m_Redirects;
};

// Writes a game object of the name with a behaviour of the script (local id 1
// of the scripts file) into the file, and destroys it again.
bool WriteHeroFile(const char* name, MonoScript& script, const char* scriptsFile, const char* path)
{
    GameObject* hero = CreateGameObjectWithTransform(name);
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*hero, TypeOf<MonoBehaviour>()));
    behaviour->SetScript(&script);
    SerializedFileWriter file;
    Object* objects[] = {hero, hero->GetTransform(), behaviour};
    for (size_t i = 0; i < 3; ++i)
        file.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
    file.MapInstanceID(script.GetInstanceID(), scriptsFile, 1);
    for (size_t i = 0; i < 3; ++i)
        file.AddEngineObject(*objects[i], static_cast<int64_t>(i + 1));
    const bool written = file.WriteToFile(path);
    DestroyObjectHierarchy(*hero);
    return written;
}

// A build of the scene paths (scene i is the file "level<i>"), loaded
// additively through the scene manager and the preload queue; the scenes,
// the queue, the manager and the build settings go again when it ends.
class SceneBuild
{
public:
    explicit SceneBuild(std::initializer_list<const char*> scenePaths)
    {
        InstallShellLoadingServices();
        m_Previous = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Settings);
        for (const char* path : scenePaths)
            m_Settings->scenes.push_back(String(path));
        m_Settings->OnCreatedOrLoaded(kAwakeModeDefault);
        m_SceneManagerAtStart = TakeTestSceneManager();
    }
    ~SceneBuild()
    {
        UnloadScenes();
        DestroyPreloadQueue();
        ReleaseTestSceneManager(m_SceneManagerAtStart);
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Previous);
        DestroyObjectInstance(m_Settings);
    }
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    // Whether the load was queued and is done.
    bool Load(const char* name)
    {
        AsyncOperation* operation = GetSceneManager().LoadSceneAsync(name, -1, true, false);
        if (operation == nullptr)
            return false;
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
        const bool done = operation->IsDone();
        operation->Release();
        return done;
    }
    void UnloadScenes()
    {
        SceneManager& scenes = GetSceneManager();
        while (scenes.GetSceneCount() > 0)
        {
            SceneRecord* record = scenes.GetSceneAt(0);
            scenes.UnloadSceneInternal(record);
            scenes.RemoveScene(record);
        }
    }

private:
    BuildSettings* m_Settings = Object::Produce<BuildSettings>();
    Object* m_Previous = nullptr;
    bool m_SceneManagerAtStart = false;
};

// A script asset file and a scene (build index 0) whose game object has a behaviour of that
// script; both written by our writer, then loaded by the player's reader.
TEST(ScriptSceneTest, LoadedBehaviourBindsItsWrapperAndRunsUpdate)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/scripts/scripts.assets", "mem:/scripts/level0"}, {"level0"});
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetName("Lifecycle");
    script->SetScriptClassName("Lifecycle", "GameCode");
    script->SetAssemblyName("Game.dll");
    SerializedFileWriter scripts;
    scripts.MapInstanceID(script->GetInstanceID(), 1);
    scripts.AddEngineObject(*script, 1);
    ASSERT_TRUE(scripts.WriteToFile("mem:/scripts/scripts.assets"));

    ASSERT_TRUE(WriteHeroFile("Hero", *script, "mem:/scripts/scripts.assets", "mem:/scripts/level0"));
    GetSerializedFileRegistry().AddPathRedirect(String("level0"), String("mem:/scripts/level0"));
    DestroyObjectInstance(script);
    RecordedCalls().clear();

    ObjectLoader& loader = GetObjectLoader();
    ASSERT_EQ(loader.LoadFileCompletely(String("mem:/scripts/scripts.assets")), 0);
    MonoScript* loadedScript = FindLoaded<MonoScript>("Lifecycle");
    ASSERT_NE(loadedScript, nullptr);
    EXPECT_STREQ(loadedScript->GetAssemblyName().CStr(), "Game.dll");
    EXPECT_NE(loadedScript->GetClass(), nullptr);

    SceneBuild build({"Assets/Level.sorvi"});
    ASSERT_TRUE(build.Load("Level"));

    GameObject* loadedHero = FindSceneObject<GameObject>("Hero");
    ASSERT_NE(loadedHero, nullptr);
    MonoBehaviour* loaded = loadedHero->FindComponent<MonoBehaviour>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(ScriptingObjectGetNativeObject(loaded->GetInstance()), loaded);
    EXPECT_EQ(GetScriptingWrapper(loaded), loaded->GetInstance());
    EXPECT_EQ(loaded->GetScript(), loadedScript);
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
    RecordedCalls().clear();
    build.UnloadScenes();
    EXPECT_EQ(RecordedCalls(), (Calls{"OnDisable", "OnDestroy"}));
    DestroyObjectInstance(loadedScript);
}
} // namespace

namespace
{
// Scripts of version 1 named their assembly by an identifier.
TEST(ScriptSceneTest, OldScriptsConvertTheirAssemblyIdentifier)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/scripts/old.assets"});
    TypeTreeBuilder tree("MonoScript");
    tree.Version(1).String("m_Name").String("m_ClassName").String("m_Namespace").String("m_AssemblyIdentifier");
    SerializedFileWriter writer;
    const int32_t type = writer.AddType(MonoScript::kPersistentTypeID, &tree.Finish());
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    const Case cases[] = {
        {"Sorvi Engine Special", "SorviEngine.dll", "SorviEngine"},
        {"Sorvi Editor Special", "SorviEditor.dll", "SorviEditor"},
        {"Game", "Assembly - Game.dll", "Kept"},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        ByteWriter data;
        data.WriteAlignedString(("Old" + std::to_string(i)).c_str());
        data.WriteAlignedString("Thing");
        data.WriteAlignedString("Kept");
        data.WriteAlignedString(cases[i].identifier);
        writer.AddObject(static_cast<int64_t>(i + 1), type, data.TakeBytes());
    }
    ASSERT_TRUE(writer.WriteToFile("mem:/scripts/old.assets"));
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(String("mem:/scripts/old.assets")), 0);
    for (size_t i = 0; i < 3; ++i)
    {
        MonoScript* script = FindLoaded<MonoScript>(("Old" + std::to_string(i)).c_str());
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetAssemblyName().CStr(), cases[i].assembly);
        EXPECT_STREQ(script->GetNameSpace().CStr(), cases[i].nameSpace);
        DestroyObjectInstance(script);
    }
}
} // namespace

namespace
{
std::string Describe(MonoBehaviour* behaviour)
{
    ManagedCall call(behaviour->GetInstance(), "Describe");
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
}

// A behaviour's script fields written by our writer into a file and read
// back by the player's loader: values, arrays, lists, nested classes, engine
// values and references to the objects of the same file.
TEST(ScriptFieldSceneTest, BehaviourFieldsSurviveTheWriterAndTheLoader)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/fields/scripts.assets", "mem:/fields/level.assets"});
    MonoScript* script = world.Script("SceneFields");
    ASSERT_NE(script, nullptr);
    GameObject* hero = CreateGameObjectWithTransform("FieldHero");
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*hero, TypeOf<MonoBehaviour>()));
    behaviour->SetScript(script);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    {
        ManagedCall fill(behaviour->GetInstance(), "Fill");
        ScriptingExceptionPtr exception = nullptr;
        fill.Invoke(&exception);
        ASSERT_EQ(exception, nullptr);
    }
    const std::string expected = "7|2.5|hello|1,2,3|x,y|4:deep:3|2:5:0|target|1:same|-1,0.5,9|2:3|11,44";
    // A behaviour of another script class in the same file has a layout of its own.
    MonoScript* flagScript = world.Script("FlagHolder");
    GameObject* flagged = CreateGameObjectWithTransform("FieldFlagged");
    auto* flagBehaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*flagged, TypeOf<MonoBehaviour>()));
    flagBehaviour->SetScript(flagScript);
    String error;
    ASSERT_TRUE(JsonOverwriteObject("{\"flag\":true}", flagBehaviour->GetInstance(), error, 0));
    SerializedFileWriter scripts;
    scripts.MapInstanceID(script->GetInstanceID(), 1);
    scripts.MapInstanceID(flagScript->GetInstanceID(), 2);
    scripts.AddEngineObject(*script, 1);
    scripts.AddEngineObject(*flagScript, 2);
    ASSERT_TRUE(scripts.WriteToFile("mem:/fields/scripts.assets"));
    SerializedFileWriter file;
    const Object* objects[] = {hero, hero->GetTransform(), behaviour, flagged, flagged->GetTransform(), flagBehaviour};
    for (size_t i = 0; i < 6; ++i)
        file.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
    file.MapInstanceID(script->GetInstanceID(), "mem:/fields/scripts.assets", 1);
    file.MapInstanceID(flagScript->GetInstanceID(), "mem:/fields/scripts.assets", 2);
    for (size_t i = 0; i < 6; ++i)
        file.AddEngineObject(*const_cast<Object*>(objects[i]), static_cast<int64_t>(i + 1));
    ASSERT_TRUE(file.WriteToFile("mem:/fields/level.assets"));
    // The writer's stream carried the fields: the filled instance and one
    // written from the file agree.
    EXPECT_EQ(Describe(behaviour), expected);
    DestroyObjectHierarchy(*hero);
    DestroyObjectHierarchy(*flagged);

    ObjectLoader& loader = GetObjectLoader();
    ASSERT_EQ(loader.LoadFileCompletely(String("mem:/fields/scripts.assets")), 0);
    ASSERT_EQ(loader.LoadFileCompletely(String("mem:/fields/level.assets")), 0);
    GameObject* loadedHero = FindLoaded<GameObject>("FieldHero");
    ASSERT_NE(loadedHero, nullptr);
    MonoBehaviour* loaded = loadedHero->FindComponent<MonoBehaviour>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(Describe(loaded), expected);
    GameObject* loadedFlagged = FindLoaded<GameObject>("FieldFlagged");
    ASSERT_NE(loadedFlagged, nullptr);
    MonoBehaviour* loadedFlag = loadedFlagged->FindComponent<MonoBehaviour>();
    ASSERT_NE(loadedFlag, nullptr);
    String json;
    ObjectToJson(loadedFlag->GetInstance(), json, false, 0);
    EXPECT_STREQ(json.CStr(), "{\"flag\":true}");
    DestroyObjectHierarchy(*loadedHero);
    DestroyObjectHierarchy(*loadedFlagged);
    for (const char* name : {"SceneFields", "FlagHolder"})
        if (MonoScript* loadedScript = FindLoaded<MonoScript>(name))
            DestroyObjectInstance(loadedScript);
}

// A file without type trees whose behaviours' data ends inside their
// script's fields (a class that gained fields since): what is stored is
// read, the rest keeps the initial values, the read never leaves an object,
// and the layout message names the class once for the file, not as a
// corrupted file.
TEST(ScriptFieldSceneTest, ShortScriptDataIsReportedOnceByClassAndNeverReadPast)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/short/level.assets"});
    MonoScript* script = world.Script("SceneFields");
    ASSERT_NE(script, nullptr);
    SerializedFileWriter::Options options;
    options.typeTreesPresent = false;
    SerializedFileWriter file(options);
    file.MapInstanceID(script->GetInstanceID(), 1);
    file.AddEngineObject(*script, 1);
    std::vector<GameObject*> made;
    for (const char* name : {"ShortA", "ShortB"})
    {
        GameObject* holder = CreateGameObjectWithTransform(name);
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*holder, TypeOf<MonoBehaviour>()));
        behaviour->SetScript(script);
        ManagedCall fill(behaviour->GetInstance(), "Fill");
        ScriptingExceptionPtr exception = nullptr;
        fill.Invoke(&exception);
        const int64_t first = int64_t(made.size()) * 3 + 2;
        file.MapInstanceID(holder->GetInstanceID(), first);
        file.MapInstanceID(holder->GetTransform()->GetInstanceID(), first + 1);
        file.MapInstanceID(behaviour->GetInstanceID(), first + 2);
        made.push_back(holder);
    }
    for (size_t i = 0; i < made.size(); ++i)
    {
        const int64_t first = int64_t(i) * 3 + 2;
        file.AddEngineObject(*made[i], first);
        file.AddEngineObject(*made[i]->GetTransform(), first + 1);
        SerializedFileWriter::ObjectEntry& entry =
            file.AddEngineObject(*made[i]->FindComponent<MonoBehaviour>(), first + 2);
        // Cut after the title, inside the arrays.
        entry.data.resize(entry.data.size() - 200);
    }
    ASSERT_TRUE(file.WriteToFile("mem:/short/level.assets"));
    for (GameObject* holder : made)
        DestroyObjectHierarchy(*holder);
    DestroyObjectInstance(script);

    LogCapture log;
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(String("mem:/short/level.assets")), 0);
    size_t reports = 0, corrupted = 0;
    for (const std::string& message : log.Messages())
    {
        reports += message.find("SceneFields?) has a different serialization layout") != std::string::npos;
        corrupted += message.find("corrupted") != std::string::npos;
    }
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(corrupted, 0u);
    for (const char* name : {"ShortA", "ShortB"})
    {
        GameObject* loaded = FindLoaded<GameObject>(name);
        ASSERT_NE(loaded, nullptr);
        MonoBehaviour* behaviour = loaded->FindComponent<MonoBehaviour>();
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        String json;
        ObjectToJson(behaviour->GetInstance(), json, false, 0);
        // The stored number, ratio and title; the arrays as the class makes them.
        EXPECT_EQ(std::string(json.CStr())
                      .rfind("{\"number\":7,\"ratio\":2.5,\"title\":\"hello\",\"values\":[],"
                             "\"names\":[]",
                             0),
                  0u)
            << json.CStr();
        DestroyObjectHierarchy(*loaded);
    }
    if (MonoScript* loadedScript = FindLoaded<MonoScript>("SceneFields"))
        DestroyObjectInstance(loadedScript);
}

// A scene's behaviour whose field refers to a behaviour that is made but not
// read yet (its game object, read earlier, made its placeholder): the
// placeholder was bound to its script as it was made, so the field holds its
// instance instead of null.
TEST(ScriptSceneTest, AFieldFindsTheInstanceOfABehaviourReadAfterIt)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/partner/scripts.assets", "mem:/partner/level1"}, {"level1"});
    MonoScript* holderScript = world.Script("PartnerHolder");
    MonoScript* partnerScript = world.Script("FlagHolder");
    GameObject* holder = CreateGameObjectWithTransform("Holder");
    auto* holderBehaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*holder, TypeOf<MonoBehaviour>()));
    holderBehaviour->SetScript(holderScript);
    GameObject* partner = CreateGameObjectWithTransform("Partner");
    auto* partnerBehaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*partner, TypeOf<MonoBehaviour>()));
    partnerBehaviour->SetScript(partnerScript);
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(holderBehaviour->GetClass(), "partner");
    ASSERT_NE(field, nullptr);
    // The runtime takes a reference field's value as the object itself.
    ScriptingFieldSetValue(holderBehaviour->GetInstance(), field, partnerBehaviour->GetInstance());

    SerializedFileWriter scripts;
    scripts.MapInstanceID(holderScript->GetInstanceID(), 1);
    scripts.MapInstanceID(partnerScript->GetInstanceID(), 2);
    scripts.AddEngineObject(*holderScript, 1);
    scripts.AddEngineObject(*partnerScript, 2);
    ASSERT_TRUE(scripts.WriteToFile("mem:/partner/scripts.assets"));
    SerializedFileWriter file;
    // The partner's game object comes first: reading its component list makes
    // the partner behaviour's placeholder before the holder's field is read.
    Object* objects[] = {partner,         partner->GetTransform(), holder, holder->GetTransform(),
                         holderBehaviour, partnerBehaviour};
    for (size_t i = 0; i < 6; ++i)
        file.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
    file.MapInstanceID(holderScript->GetInstanceID(), "mem:/partner/scripts.assets", 1);
    file.MapInstanceID(partnerScript->GetInstanceID(), "mem:/partner/scripts.assets", 2);
    // Each behaviour's type names its script, as the loader expects of a
    // script-backed type.
    for (size_t i = 0; i < 6; ++i)
    {
        SerializedFileWriter::ObjectEntry& entry = file.AddEngineObject(*objects[i], static_cast<int64_t>(i + 1));
        if (auto* behaviour = ObjectCast<MonoBehaviour>(objects[i]))
        {
            const auto [scriptFile, scriptPath] = file.GetPointerIdentifier(behaviour->GetScript()->GetInstanceID());
            file.GetType(entry.typeIndex).scriptTypeIndex =
                static_cast<int16_t>(file.AddScriptType(scriptFile, scriptPath));
        }
    }
    ASSERT_TRUE(file.WriteToFile("mem:/partner/level1"));
    DestroyObjectHierarchy(*holder);
    DestroyObjectHierarchy(*partner);
    GetSerializedFileRegistry().AddPathRedirect(String("level1"), String("mem:/partner/level1"));
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(String("mem:/partner/scripts.assets")), 0);

    // Build index 1, a scene of its own beside the first test's "level0".
    SceneBuild build({"Assets/Unused.sorvi", "Assets/Partner.sorvi"});
    ASSERT_TRUE(build.Load("Partner"));

    GameObject* loadedHolder = FindSceneObject<GameObject>("Holder");
    GameObject* loadedPartner = FindSceneObject<GameObject>("Partner");
    ASSERT_NE(loadedHolder, nullptr);
    ASSERT_NE(loadedPartner, nullptr);
    MonoBehaviour* loaded = loadedHolder->FindComponent<MonoBehaviour>();
    MonoBehaviour* loadedPartnerBehaviour = loadedPartner->FindComponent<MonoBehaviour>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedPartnerBehaviour, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    ScriptingObjectPtr read = nullptr;
    std::memcpy(&read, reinterpret_cast<const uint8_t*>(loaded->GetInstance()) + ScriptingFieldGetOffset(field),
                sizeof(read));
    EXPECT_NE(read, nullptr);
    EXPECT_EQ(read, loadedPartnerBehaviour->GetInstance());
    EXPECT_EQ(loadedPartnerBehaviour->GetScript(), FindLoaded<MonoScript>("FlagHolder"));

    build.UnloadScenes();
    for (const char* name : {"PartnerHolder", "FlagHolder"})
        if (MonoScript* loadedScript = FindLoaded<MonoScript>(name))
            DestroyObjectInstance(loadedScript);
}

// A behaviour read before its script (whose file is not loaded yet) keeps
// the script the loading thread found for it, without loading recursively.
TEST(ScriptSceneTest, ABehaviourReadBeforeItsScriptKeepsTheScriptItWasHanded)
{
    BehaviourTestWorld world;
    TestFiles files({"mem:/later/scripts.assets", "mem:/later/level.assets"});
    MonoScript* script = world.Script("RunsEarly");
    SerializedFileWriter scripts;
    scripts.AddEngineObject(*script, 1);
    ASSERT_TRUE(scripts.WriteToFile("mem:/later/scripts.assets"));
    ASSERT_TRUE(WriteHeroFile("EarlyHero", *script, "mem:/later/scripts.assets", "mem:/later/level.assets"));

    LogCapture log;
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(String("mem:/later/level.assets")), 0);
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("Recursive Serialization"), std::string::npos) << message;
    GameObject* loadedHero = FindLoaded<GameObject>("EarlyHero");
    ASSERT_NE(loadedHero, nullptr);
    MonoBehaviour* loaded = loadedHero->FindComponent<MonoBehaviour>();
    ASSERT_NE(loaded, nullptr);
    MonoScript* loadedScript = FindLoaded<MonoScript>("RunsEarly");
    ASSERT_NE(loadedScript, nullptr);
    EXPECT_EQ(loaded->GetScript(), loadedScript);
    DestroyObjectHierarchy(*loadedHero);
    DestroyObjectInstance(loadedScript);
}
} // namespace
