// The case tables of the bundle, cache, networking, procedural and speech
// bindings, run under the real scripting runtime. Each table has a fixture
// that composes what its cases read (files under SORVI_CASE_FOLDER, an engine
// object handed to every case that takes one argument) and removes it after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundleManifest.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Media/Speech/SpeechRecognizers.h"
#include "Runtime/Media/Speech/Tests/FakeSpeechRuntime.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkBitStreamBindings.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Net/Legacy/Tests/MasterServerTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace fs = std::filesystem;

namespace
{
// What a case table needs around its cases: made before the first case in
// the table's folder, removed after the last. A case taking n arguments is
// handed the first n managed objects SetUp answered (kept alive by the
// fixture).
class CaseFixture
{
public:
    virtual ~CaseFixture() = default;
    virtual std::vector<ScriptingObjectPtr> SetUp(const std::string& folder) = 0;
    virtual void TearDown() = 0;
};

// The static methods of a case class of Game.dll, in declaration order.
std::vector<MonoMethod*> CasesOf(const char* className)
{
    std::vector<MonoMethod*> cases;
    ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", className);
    if (klass == nullptr)
        return cases;
    void* iterator = nullptr;
    while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
        if (SORVI_MONO.mono_method_get_name(method)[0] != '.')
            cases.push_back(method);
    return cases;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Bundle files on disk and a bundle whose resource file is gone.
class BundleCaseFixture final : public CaseFixture
{
public:
    std::vector<ScriptingObjectPtr> SetUp(const std::string& folder) override
    {
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        BundleTexts props;
        WriteFileBytes(folder + "/props.sorvi3d", ComposeTextBundle(props, ComposedBundleCompression::kLz4Chunked));
        BundleTexts scenes;
        scenes.bundleName = "scenes";
        scenes.assets = {"hall", "yard"};
        scenes.scenes = true;
        WriteFileBytes(folder + "/scenes.sorvi3d",
                       ComposeTextBundle(scenes, ComposedBundleCompression::kStored, "CAB-scenes"));
        m_Gone = Object::Produce<AssetBundle>();
        return {GetScriptingWrapper(m_Gone)};
    }
    void TearDown() override
    {
        DestroyObjectInstance(m_Gone);
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
    }

private:
    AssetBundle* m_Gone = nullptr;
};

// "a" needs "c" and "b", which both need "d"; "b" has a variant.
class ManifestCaseFixture final : public CaseFixture
{
public:
    std::vector<ScriptingObjectPtr> SetUp(const std::string&) override
    {
        m_Manifest = Object::Produce<AssetBundleManifest>();
        m_Manifest->SetName("manifest");
        const char* names[] = {"d", "a", "c", "b"};
        for (int32_t i = 0; i < 4; ++i)
            m_Manifest->GetNames().GetOrInsert(i) = InternedString(names[i], kMemTempAlloc);
        m_Manifest->GetBundlesWithVariant().Insert(3);
        m_Manifest->GetInfos().GetOrInsert(1).dependencies.Insert(2);
        m_Manifest->GetInfos().GetOrInsert(1).dependencies.Insert(3);
        m_Manifest->GetInfos().GetOrInsert(2).dependencies.Insert(0);
        m_Manifest->GetInfos().GetOrInsert(3).dependencies.Insert(0);
        return {GetScriptingWrapper(m_Manifest)};
    }
    void TearDown() override { DestroyObjectInstance(m_Manifest); }

private:
    AssetBundleManifest* m_Manifest = nullptr;
};

std::string s_LocalLow;
String CaseLocalLow()
{
    return String(s_LocalLow.c_str());
}

// A caching root in the case folder, the manager's current cache "Game"
// holding one indexed version of 100 bytes, another cache "Other", a folder
// beside the root and a link from the root to a folder outside it. With
// inUse, the version is locked as a loaded bundle locks it.
class CachingCaseFixture final : public CaseFixture
{
public:
    explicit CachingCaseFixture(bool inUse) : m_InUse(inUse) {}
    std::vector<ScriptingObjectPtr> SetUp(const std::string& folder) override
    {
        s_LocalLow = folder;
        m_Folders.localLowFolder = &CaseLocalLow;
        m_Previous = ApplicationFolderSeam().Install(&m_Folders);
        const fs::path root = fs::path(folder) / "Sorvi/WebPlayer/Cache";
        m_Version = root / "Game" / "v1";
        WriteText(m_Version / "__data", std::string(100, 'x'));
        EXPECT_GT(WriteVersionFileNow(String(m_Version.c_str()), {String("__data")}), 0u);
        WriteText(root / "Other" / "v2" / "__data", "y");
        WriteText(root.parent_path() / "x" / "keep", "k");
        WriteText(fs::path(folder) / "outside" / "keep", "k");
        fs::create_directory_symlink(fs::path(folder) / "outside", root / "Outside");
        {
            Cache other;
            EXPECT_TRUE(other.Init(String("Other"), false));
            other.WriteIndexFile(true);
        }
        DestroyCacheList();
        CachingManager& manager = GetCachingManager();
        EXPECT_TRUE(manager.SetCache(String("Game"), 1u << 30, false));
        manager.GetCurrentCache()->WaitUntilIndexed();
        // The list of caches indexes each one on a thread of its own; done
        // before the cases, so that none is still being read when a case
        // cleans it.
        for (Cache* cache : GetCacheList())
            cache->WaitUntilIndexed();
        if (m_InUse)
            manager.GetCurrentCache()->LockFolder(String(m_Version.c_str()));
        return {};
    }
    void TearDown() override
    {
        CachingManager& manager = GetCachingManager();
        if (m_InUse)
            manager.GetCurrentCache()->UnlockFolder(String(m_Version.c_str()));
        manager.GetCurrentCache()->WaitUntilIndexed();
        DestroyCacheList();
        ApplicationFolderSeam().Install(m_Previous);
        manager.Init();
        manager.GetCurrentCache()->WaitUntilIndexed();
    }

private:
    bool m_InUse;
    fs::path m_Version;
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_Previous = nullptr;
};

// A network manager in slot 13 and a master server client in slot 14 that
// fetched two hosts from a master server on 127.0.0.1; a network view and a
// script BitStream over a writing packer.
class NetworkCaseFixture final : public CaseFixture
{
public:
    std::vector<ScriptingObjectPtr> SetUp(const std::string&) override
    {
        using namespace LegacyNetTest;
        m_PreviousManager = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
        m_PreviousMaster = GlobalManagerSlots::GetManager(kMasterServerInterfaceSlot);
        m_Manager = Object::Produce<NetworkManager>();
        m_Master = Object::Produce<MasterServerInterface>();
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, m_Manager);
        GlobalManagerSlots::SetManager(kMasterServerInterfaceSlot, m_Master);
        m_Master->SetNetworkManager(m_Manager);
        FetchHosts();
        m_Probe = CreateGameObject("Probe", "Transform", "NetworkView", nullptr);
        m_Packer = std::make_unique<DeltaBitPacker>(m_Stream, false);
        ScriptingObjectPtr stream = CreateScriptBitStream(*m_Packer);
        m_KeepStream.AcquireStrong(stream);
        return {GetScriptingWrapper(m_Probe->FindComponent<NetworkView>()), stream};
    }
    void TearDown() override
    {
        ReleaseScriptBitStream(m_KeepStream.GetTarget());
        m_KeepStream.Release();
        m_Packer.reset();
        DestroyGameObjectHierarchy(*m_Probe);
        m_Manager->Disconnect(0);
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, m_PreviousManager);
        GlobalManagerSlots::SetManager(kMasterServerInterfaceSlot, m_PreviousMaster);
        DestroyObjectInstance(m_Master);
        DestroyObjectInstance(m_Manager);
    }

private:
    void FetchHosts()
    {
        using namespace LegacyNetTest;
        MasterServer service;
        const DatabaseColumnType types[13] = {kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric,
                                              kDatabaseNumeric, kDatabaseString,  kDatabaseNumeric, kDatabaseNumeric,
                                              kDatabaseNumeric, kDatabaseBinary,  kDatabaseNumeric, kDatabaseString,
                                              kDatabaseString};
        for (DatabaseColumnType type : types)
            service.reply.columns.push_back({"c", type});
        std::string two(32, '\0');
        std::memcpy(&two[0], "10.0.0.1", 8);
        std::memcpy(&two[16], "10.0.0.2", 8);
        service.reply.rows.push_back(HostRow("Good", two, "111"));
        service.reply.rows.push_back(HostRow("Second", two.substr(0, 16), "222"));
        m_Master->SetIPAddress(String("127.0.0.1"));
        m_Master->SetPort(service.Port());
        m_Master->RequestHostList(String("race"));
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                m_Master->NetworkUpdate();
                service.Poll();
            },
            [&] { return m_Master->PollHostList().size() == 2; }));
    }

    Object* m_PreviousManager = nullptr;
    Object* m_PreviousMaster = nullptr;
    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Master = nullptr;
    GameObject* m_Probe = nullptr;
    BitStream m_Stream;
    std::unique_ptr<DeltaBitPacker> m_Packer;
    ManagedHandle m_KeepStream;
};

// A material "M" over an archive (not generated at load, not readable) with
// a ranged float input and an enum input, and one RAW output texture.
class ProceduralCaseFixture final : public CaseFixture
{
public:
    std::vector<ScriptingObjectPtr> SetUp(const std::string&) override
    {
        m_MadeSystem = GetSubstanceSystem() == nullptr;
        CreateSubstanceSystem();
        const float even[4] = {1, 1, 1, 1}, odd[4] = {0, 0, 0, 1};
        SubstanceArchive* archive = Make<SubstanceArchive>();
        archive->SetPackageBytes(SubstancePackageWriter::Checker("M", 2, even, odd, 1, 2));
        archive->OnCreatedOrLoaded(kAwakeModeDefault);
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->SetName("M_diffuse");
        texture->SetOutput(1, 1, 1, 1);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->SetName("M");
        material->SetSubstancePackage(archive);
        material->SetPrototypeName("M");
        material->SetLoadingBehavior(kSubstanceNoGeneration);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        texture->SetSubstanceMaterial(material);
        SubstanceInput shade;
        shade.name = "shade";
        shade.label = "Shade";
        shade.group = "Look";
        shade.type = 1;
        shade.internalType = kSubstanceInputFloat;
        shade.minimum = 0;
        shade.maximum = 1;
        shade.step = 0.25f;
        shade.flags |= 1u << 4;
        shade.componentLabels.push_back(String("amount"));
        SubstanceInput pattern;
        pattern.name = "pattern";
        pattern.type = 7;
        pattern.internalType = kSubstanceInputInt;
        pattern.flags &= ~(1u << 4);
        pattern.value.scalar[0] = 9;
        pattern.enumValues.push_back({4, String("stripes")});
        pattern.enumValues.push_back({9, String("dots")});
        material->GetInputs().push_back(shade);
        material->GetInputs().push_back(pattern);
        material->OnCreatedOrLoaded(kAwakeModeDefault);
        return {GetScriptingWrapper(material)};
    }
    void TearDown() override
    {
        GetSubstanceSystem()->WaitForAll();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        GetSubstanceSystem()->WaitForAll();
        if (m_MadeSystem)
            DestroySubstanceSystem();
    }

private:
    template <class T> T* Make()
    {
        T* object = Object::Produce<T>();
        object->Reset();
        m_Objects.push_back(object);
        return object;
    }

    bool m_MadeSystem = false;
    std::vector<Object*> m_Objects;
};

// The speech layer over the default service (none on this machine) or the
// scripted fake, completing its calls at once; the system is shut down and
// forgotten after the table.
class SpeechCaseFixture final : public CaseFixture
{
public:
    explicit SpeechCaseFixture(bool fake)
        : m_Install(WinRTRuntimeSeam(), fake ? static_cast<WinRTRuntimeInterface*>(&m_Fake) : &m_None)
    {
    }
    std::vector<ScriptingObjectPtr> SetUp(const std::string&) override
    {
        PhraseRecognitionSystem::ResetSupportCheck();
        m_Fake.completeAtOnce = true;
        return {};
    }
    void TearDown() override
    {
        m_Fake.CompleteAll();
        PhraseRecognitionSystem::DestroyInstance();
        DispatchPluginEvents();
        PhraseRecognitionSystem::ResetSupportCheck();
    }

private:
    FakeSpeechRuntime m_Fake;
    NullWinRTRuntimeInterface m_None;
    ScopedSeamInstall<WinRTRuntimeInterface> m_Install;
};

struct CaseTable
{
    const char* className;
    std::function<std::unique_ptr<CaseFixture>()> fixture;
};

const CaseTable kTables[] = {
    {"AssetBundleBindingCases", [] { return std::make_unique<BundleCaseFixture>(); }},
    {"AssetBundleManifestBindingCases", [] { return std::make_unique<ManifestCaseFixture>(); }},
    {"CachingBindingCases", [] { return std::make_unique<CachingCaseFixture>(false); }},
    {"CachingInUseBindingCases", [] { return std::make_unique<CachingCaseFixture>(true); }},
    {"NetworkBindingCases", [] { return std::make_unique<NetworkCaseFixture>(); }},
    {"ProceduralBindingCases", [] { return std::make_unique<ProceduralCaseFixture>(); }},
    {"SpeechDefaultBindingCases", [] { return std::make_unique<SpeechCaseFixture>(false); }},
    {"SpeechFakeBindingCases", [] { return std::make_unique<SpeechCaseFixture>(true); }},
};

class CoreBindingCaseTablesTest : public ::testing::TestWithParam<CaseTable>
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
};

// Every case of the table holds. A case answering "log:<text>" holds when
// the engine logged that text while it ran; one answering "" holds when the
// engine logged nothing.
TEST_P(CoreBindingCaseTablesTest, EveryCaseHolds)
{
    const std::vector<MonoMethod*> cases = CasesOf(GetParam().className);
    ASSERT_FALSE(cases.empty()) << GetParam().className;
    TemporaryFolder folder;
    setenv("SORVI_CASE_FOLDER", folder.Path().c_str(), 1);
    std::unique_ptr<CaseFixture> fixture = GetParam().fixture();
    const std::vector<ScriptingObjectPtr> arguments = fixture->SetUp(folder.Path());
    for (MonoMethod* method : cases)
    {
        const std::string name = SORVI_MONO.mono_method_get_name(method);
        ScriptingMethod caseMethod;
        caseMethod.method = method;
        ManagedCall call(caseMethod);
        const uint32_t count = SORVI_MONO.mono_signature_get_param_count(SORVI_MONO.mono_method_signature(method));
        ASSERT_LE(count, arguments.size()) << name;
        for (uint32_t i = 0; i < count; ++i)
            call.AddObject(arguments[i]);
        LogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        ASSERT_EQ(exception, nullptr) << name;
        std::string text = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
        if (text.rfind("log:", 0) == 0)
        {
            EXPECT_GE(log.Count(text.substr(4)), 1u) << name;
            text.clear();
        }
        else
        {
            EXPECT_EQ(log.Messages(), std::vector<std::string>()) << name;
        }
        EXPECT_EQ(text, "") << name;
    }
    fixture->TearDown();
    unsetenv("SORVI_CASE_FOLDER");
}

// A dictation recogniser over the fake, by its handle: a Stop while stopped
// only warns and queues nothing; after Destroy the handle finds nothing, so
// a second Destroy, Stop and GetStatus do nothing.
TEST(SpeechBindingHandlesTest, ADictationHandleStopsQuietlyAndDiesOnce)
{
    FakeSpeechRuntime fake;
    ScopedSeamInstall<WinRTRuntimeInterface> install(WinRTRuntimeSeam(), &fake);
    PhraseRecognitionSystem::ResetSupportCheck();
    int64_t handle = 0;
    DictationRecognizer_INTERNAL_CALL_Create(nullptr, 1, 2, &handle);
    ASSERT_NE(handle, 0);
    fake.CompleteAll();
    const std::vector<std::string> callsBefore = fake.calls;
    {
        LogCapture log;
        DictationRecognizer_Stop(handle);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Warning: DictationRecognizer.Stop() was called when "
                                                           "DictationRecognizer was not running."});
    }
    EXPECT_EQ(fake.PendingCount(), 0u);
    EXPECT_EQ(fake.calls, callsBefore);
    EXPECT_EQ(DictationRecognizer_GetStatus(handle), 0);
    DictationRecognizer_Destroy(handle);
    LogCapture quiet;
    DictationRecognizer_Destroy(handle);
    DictationRecognizer_Stop(handle);
    DictationRecognizer_Start(handle);
    EXPECT_EQ(DictationRecognizer_GetStatus(handle), 0);
    EXPECT_TRUE(quiet.Messages().empty());
    fake.CompleteAll();
    PhraseRecognitionSystem::DestroyInstance();
    DispatchPluginEvents();
    PhraseRecognitionSystem::ResetSupportCheck();
}

// The speech layer's events reach the script's handlers: a dictation's
// hypothesis, result (one dropped below its minimum confidence), completion
// (a pause limit is an unknown error to scripts) and error, the system's
// status and error, and a phrase with its semantic meanings, marshalled by
// the script library, and one without any.
TEST(SpeechScriptEventsTest, EventsReachTheScriptsHandlers)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    FakeSpeechRuntime fake;
    ScopedSeamInstall<WinRTRuntimeInterface> install(WinRTRuntimeSeam(), &fake);
    PhraseRecognitionSystem::ResetSupportCheck();
    auto probe = [](const char* method)
    {
        ManagedCall call("Game.dll", "GameCode", "SpeechEventProbe", method);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    };
    ScriptingObjectPtr dictationObject = probe("MakeDictation");
    ASSERT_NE(dictationObject, nullptr);
    fake.CompleteAll();
    String error;
    // The recogniser the script made is the last one the fake's handlers were given.
    auto result = std::make_shared<FakeSpeechRuntime::Result>();
    ManagedCall start(dictationObject, "Start");
    ScriptingExceptionPtr exception = nullptr;
    start.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    fake.CompleteAll();
    result->confidence = 2;
    FakeSpeechRuntime::FromWinRTThread([&] { fake.resultHandlers.back()(result); });
    result->confidence = 0;
    FakeSpeechRuntime::FromWinRTThread([&] { fake.resultHandlers.back()(result); });
    HString text = MakeHString("hel");
    FakeSpeechRuntime::FromWinRTThread([&] { fake.hypothesisHandler(kComOk, text); });
    WindowsDeleteString(text);
    FakeSpeechRuntime::FromWinRTThread([&] { fake.completedHandlers.back()(8); });
    SpeechScriptEventsInterface& events = SpeechScriptEventsSeam().Get();
    {
        LogCapture log;
        events.DictationError(dictationObject, String("bad"), -5);
        events.SystemStatusChanged(1);
        events.SystemError(9);
    }
    ScriptingObjectPtr keywords = probe("MakeKeywords");
    ASSERT_NE(keywords, nullptr);
    std::vector<SpeechSemanticProperty> meanings(2);
    meanings[0].key = u"colour";
    meanings[0].values = {u"red", u"blue"};
    meanings[1].key = u"size";
    meanings[1].values = {u"big"};
    events.PhraseRecognized(keywords, String("go"), 1, meanings, 116444736000000000, 2000);
    events.PhraseRecognized(keywords, String("go"), 2, {}, 116444736000000000, 0);
    ScriptingObjectPtr linesObject = probe("Lines");
    ASSERT_NE(linesObject, nullptr);
    const std::string lines = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(linesObject)).CStr();
    EXPECT_EQ(lines, "result hello High;hypothesis hel;complete UnknownError;error bad -5;status Running;"
                     "system error UnknownError;phrase go Medium colour=red,blue size=big 116444736000000000 2000;"
                     "phrase go Low none 116444736000000000 0;");
    fake.CompleteAll();
    PhraseRecognitionSystem::DestroyInstance();
    DispatchPluginEvents();
    PhraseRecognitionSystem::ResetSupportCheck();
}

INSTANTIATE_TEST_SUITE_P(Tables, CoreBindingCaseTablesTest, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<CaseTable>& info) { return info.param.className; });
} // namespace
