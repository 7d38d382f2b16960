// The case tables of the bundle, cache, networking, procedural and speech
// bindings, run under the real scripting runtime. Each table has a fixture
// that composes what its cases read (files under SORVI_CASE_FOLDER, an engine
// object handed to every case that takes one argument) and removes it after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundleManifest.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace fs = std::filesystem;

namespace
{
// What a case table needs around its cases: made before the first case in
// the table's folder, removed after the last. The object, when there is
// one, is handed to every case that takes an argument.
class CaseFixture
{
public:
    virtual ~CaseFixture() = default;
    virtual Object* SetUp(const std::string& folder) = 0;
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
    Object* SetUp(const std::string& folder) override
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
        return m_Gone;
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
    Object* SetUp(const std::string&) override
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
        return m_Manifest;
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
    Object* SetUp(const std::string& folder) override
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
        if (m_InUse)
            manager.GetCurrentCache()->LockFolder(String(m_Version.c_str()));
        return nullptr;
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
    Object* argument = fixture->SetUp(folder.Path());
    for (MonoMethod* method : cases)
    {
        const std::string name = SORVI_MONO.mono_method_get_name(method);
        ScriptingMethod caseMethod;
        caseMethod.method = method;
        ManagedCall call(caseMethod);
        if (SORVI_MONO.mono_signature_get_param_count(SORVI_MONO.mono_method_signature(method)) == 1)
            call.AddObject(GetScriptingWrapper(argument));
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

INSTANTIATE_TEST_SUITE_P(Tables, CoreBindingCaseTablesTest, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<CaseTable>& info) { return info.param.className; });
} // namespace
