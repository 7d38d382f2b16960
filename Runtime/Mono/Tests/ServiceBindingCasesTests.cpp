/*
 * Runs managed code through the Mono embedding calls and compares what comes back with what the
 * engine holds on the C++ side. Most suites pass a class name to RunCases, which invokes the
 * class's parameterless methods and reads the returned string as the verdict. Fixtures fill global
 * manager slots and swap the application folders before the scripts run, then undo both. The
 * remaining tests call one managed method directly and check captured output, recorded log entries
 * or pending state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Window/Screenshots.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// Calls a static method of the engine assembly with string arguments (and a
// leading integer when one is given).
void CallEngine(const char* className, const char* method, const char* text, const int* number = nullptr,
                bool trailingNull = false)
{
    // Arguments must be added in the order of the managed signature. With trailingNull the order
    // is number, text, null, as for Internal_Log; without it the text comes first and the number
    // second, as for CaptureScreenshot.
    ManagedCall call("SorviEngine.dll", "SorviEngine", className, method);
    // A fatal assertion returns from this helper only, so the calling test carries on after a
    // missing method.
    ASSERT_FALSE(call.method.IsNull()) << className << "." << method;
    if (number != nullptr && trailingNull)
        call.AddEnum(*number);
    if (text != nullptr)
        call.AddString(text);
    else
        call.AddObject(nullptr);
    if (number != nullptr && !trailingNull)
        call.AddInt(*number);
    if (trailingNull)
        call.AddObject(nullptr);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << className << "." << method;
}

// Used as the companyAndProductName callback of the test folders, so the signature has to match
// that member.
bool TestCompanyAndProduct(String& company, String& product)
{
    company = "Sorvi Tests";
    product = "Binding Cases";
    return true;
}

String TestDataFolder()
{
    return String(GetMonoTestRuntime().dataFolder.c_str());
}

// Runs every case of a class of Game.dll (see CoreBindingCasesTests.cpp).
void RunCases(const char* className)
{
    // The class name alone selects the cases, so a new case needs no registration here: adding a
    // parameterless static method that returns a string is enough.
    ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", className);
    ASSERT_NE(klass, nullptr) << className;
    // Mono keeps its position in this pointer: it must start as null, and the call returns null
    // after the last method.
    void* iterator = nullptr;
    int cases = 0;
    while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
    {
        // Skips methods that take arguments, constructors such as ".ctor", and the methods C#
        // generates for lambdas, whose names start with '<'. A parameterless helper in the class
        // is not skipped and would run as a case.
        if (SORVI_MONO.mono_signature_get_param_count(SORVI_MONO.mono_method_signature(method)) != 0 ||
            std::string("<.").find(SORVI_MONO.mono_method_get_name(method)[0]) != std::string::npos)
            continue;
        ++cases;
        const std::string name = SORVI_MONO.mono_method_get_name(method);
        // Created anew for each case, so a message logged by an earlier case cannot satisfy a
        // later one.
        LogCapture log;
        ScriptingMethod staticMethod;
        staticMethod.method = method;
        ManagedCall call(staticMethod);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        // An exception ends the whole class here, while a wrong text below is recorded and the
        // next case still runs.
        ASSERT_EQ(exception, nullptr) << name;
        std::string text = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
        // A case that returns "log:abc" expects "abc" to have been logged at least once; substr(4)
        // drops the prefix. The text is then cleared so that the check for an empty verdict
        // passes.
        if (text.rfind("log:", 0) == 0)
        {
            EXPECT_GE(log.Count(text.substr(4).c_str()), 1u) << name;
            text.clear();
        }
        EXPECT_EQ(text, "") << className << "." << name;
    }
    // Without this, a class whose methods were all skipped would pass without testing anything.
    EXPECT_GT(cases, 0) << className;
}

class ServiceBindingCasesTest : public ::testing::TestWithParam<const char*>
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no script is called without
    // a runtime.
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
    // The property blocks the cases made go with their finalizers.
    void TearDown() override
    {
        ManagedCall call(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ShaderProbe"), "CollectBlocks", 0));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
};

TEST_P(ServiceBindingCasesTest, EveryCaseHolds)
{
    RunCases(GetParam());
}

// GoogleTest numbers the generated tests by position, so "RandomBindingCases" runs with the suffix
// /0; inserting a name in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Services, ServiceBindingCasesTest,
                         ::testing::Values("RandomBindingCases", "UtilityBindingCases", "SystemBindingCases",
                                           "DebugBindingCases", "MathBindingCases", "CurveBindingCases",
                                           "LODGroupBindingCases", "BillboardBindingCases", "LightBindingCases",
                                           "LineBindingCases", "RendererBindingCases", "CullingGroupBindingCases"));

// A second instantiation of the same suite needs its own prefix to keep the test names distinct.
INSTANTIATE_TEST_SUITE_P(RenderingState, ServiceBindingCasesTest,
                         ::testing::Values("RenderingComponentBindingCases", "GraphicsBindingCases",
                                           "MaterialBindingCases", "CameraBindingCases", "CommandBufferBindingCases",
                                           "Texture2DBindingCases", "RenderTextureBindingCases", "MeshBindingCases",
                                           "ProbeBindingCases", "SpriteRendererBindingCases", "SpriteBindingCases"));

// The cases that need the time, input and tag managers and a preference key
// of their own; the managers and folders are put back afterwards.
class ManagedServicesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        m_Folders.dataFolderPath = &TestDataFolder;
        m_Folders.companyAndProductName = &TestCompanyAndProduct;
        // Install hands back the interface that was active before, which TearDown needs to restore
        // it.
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        Install(kTimeManagerSlot, Object::Produce<TimeManager>());
        Install(kInputManagerSlot, Object::Produce<InputManager>());
        TagManager* tags = Object::Produce<TagManager>();
        // Reset comes before Install, so the slot never exposes a tag manager that has not been
        // reset.
        tags->Reset();
        Install(kTagManagerSlot, tags);
    }
    void TearDown() override
    {
        // Undone in reverse order of installation. The slot is emptied before its manager is
        // destroyed, so no lookup can return a destroyed object.
        for (int i = m_Installed - 1; i >= 0; --i)
        {
            GlobalManagerSlots::SetManager(m_Slots[i], nullptr);
            DestroyObjectInstance(m_Managers[i]);
        }
        ApplicationFolderSeam().Install(m_PreviousFolders);
    }
    void Install(int slot, Object* manager)
    {
        // Refuses a slot that is already filled and returns before recording it, so TearDown
        // leaves a manager it did not install alone.
        ASSERT_EQ(GlobalManagerSlots::GetManager(slot), nullptr) << slot;
        GlobalManagerSlots::SetManager(slot, manager);
        m_Slots[m_Installed] = slot;
        m_Managers[m_Installed++] = manager;
    }

    TemporaryFolder m_Config;
    // Must stay declared after m_Config, whose path it reads during construction. Members are
    // destroyed in reverse, so the folder object outlives this one.
    ScopedEnvironment m_ConfigHome{"XDG_CONFIG_HOME", m_Config.Path().c_str()};
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    // Parallel to m_Managers, with m_Installed as the count of used entries. The base fixture
    // fills three and the settings fixture four more, 7 of 8; further managers may need larger
    // arrays.
    int m_Slots[8] = {};
    Object* m_Managers[8] = {};
    int m_Installed = 0;
};

// Adds only the parameter interface, because ::testing::Test already comes from the fixture;
// TestWithParam would bring in a second copy of that base.
class ManagedServiceBindingCasesTest : public ManagedServicesFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ManagedServiceBindingCasesTest, EveryCaseHolds)
{
    RunCases(GetParam());
    // The input manager is inspected here because TearDown destroys it: after the time cases no
    // quit may be requested or pending.
    if (std::string(GetParam()) == "TimeBindingCases")
    {
        const InputManager* input = GetInputManager();
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->IsQuitRequested());
        EXPECT_FALSE(input->IsQuitPending());
    }
}

INSTANTIATE_TEST_SUITE_P(Services, ManagedServiceBindingCasesTest,
                         ::testing::Values("TimeBindingCases", "InputBindingCases", "PreferenceBindingCases"));

// The settings cases, with fresh quality (six levels), graphics, render and
// lightmap managers; the chosen quality level lands in the preferences.
class SettingsBindingCasesTest : public ManagedServicesFixture
{
protected:
    void SetUp() override
    {
        // The base goes first and takes entries 0 to 2; the settings managers follow as 3 to 6, so
        // the inherited TearDown removes them first.
        ManagedServicesFixture::SetUp();
        Install(kQualitySettingsSlot, Fresh("QualitySettings"));
        Install(kGraphicsSettingsSlot, Fresh("GraphicsSettings"));
        Install(kRenderSettingsSlot, Fresh("RenderSettings"));
        Install(kLightmapSettingsSlot, Fresh("LightmapSettings"));
    }
    // Made by class name: the managers live in an area above this one.
    static Object* Fresh(const char* className)
    {
        Object* manager =
            Object::ProduceFromType(GetTypeRegistry()->FindByName(className), 0, kMemBaseObject, kCreateObjectDefault);
        manager->Reset();
        return manager;
    }
};

TEST_F(SettingsBindingCasesTest, EveryCaseHolds)
{
    RunCases("SettingsBindingCases");
    // The six levels are numbered 0 to 5, so this is the highest. The fallback -1 is no valid
    // level and shows that the key was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("SorviGraphicsQuality", -1), 5);
}

// Key and axis state of the input manager as scripts read it: a key pressed
// and released within the frame is held, down and up at once; of two axes of
// one name the larger magnitude wins; a reset clears it all.
TEST_F(ManagedServicesFixture, KeyAndAxisStateReachScripts)
{
    InputManager* input = GetInputManager();
    ASSERT_NE(input, nullptr);
    // No frame passes between press and release, so key 32 has both events in one frame, while key
    // 323 stays held.
    input->SetKeyState(32, true);
    input->SetKeyState(32, false);
    input->SetKeyState(323, true);
    InputAxis first("Twin"), second("Twin");
    // Values are set before push_back, which stores copies. By magnitude 0.8 beats 0.5, so scripts
    // should read -0.8 with its sign kept.
    first.value = 0.5f;
    second.value = -0.8f;
    second.rawValue = -1.0f;
    input->GetAxes().push_back(first);
    input->GetAxes().push_back(second);
    input->mousePosition[0] = 12.0f;
    input->mousePosition[1] = 34.0f;
    RunCases("InputStateCases");
    // Nothing on this side releases the key or clears the axes, so these checks rely on the script
    // cases having done the reset.
    EXPECT_FALSE(input->GetKey(323));
    EXPECT_EQ(input->GetAxis("Twin"), 0.0f);
}

// A text asset's text and its bytes: the UTF-8 bytes of the text.
TEST(TextAssetBindingTest, TextAndBytes)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    TextAsset* asset = Object::Produce<TextAsset>();
    // Five characters but six bytes, since the accented letter takes two in UTF-8. The hex escape
    // ends at 'l', which is not a hex digit.
    asset->SetText("h\xC3\xA9llo", true);
    ScriptingObjectPtr wrapper = GetScriptingWrapper(asset);
    ASSERT_NE(wrapper, nullptr);
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "TextAssetProbe"), "Read", 1));
    call.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    // The probe returns the text, a colon and the byte count, so 6 rather than 5 proves that bytes
    // were counted.
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "h\xC3\xA9llo:6");
    DestroyObjectInstance(asset);
}

// The entry of a script log: its mode bits, file and line as the log core
// sees them.
class RecordingStackTraces final : public StackTraceProviderInterface
{
public:
    void ProvideStackTrace(const String& message, String&, String&, int, String& file, int* line, uint32_t mode,
                           const Object*) override
    {
        // Filters out unrelated messages logged while the recorder is installed, which would shift
        // the indexes the test reads.
        if (message == "entry")
        {
            modes.push_back(mode);
            files.push_back(file.CStr());
            lines.push_back(*line);
        }
    }
    std::vector<uint32_t> modes;
    std::vector<std::string> files;
    std::vector<int> lines;
};

TEST(ScriptLogBindingTest, LogTypesBecomeModeBitsAtTheGeneratedLocation)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    const int policy = GetStackTraceLogType(kLogTypeAssert);
    SetStackTraceLogType(kLogTypeAssert, kStackTraceScriptOnly);
    SetStackTraceLogType(kLogTypeLog, kStackTraceScriptOnly);
    RecordingStackTraces traces;
    {
        // Limited to this block so that the recorder is uninstalled before the results are read;
        // traces is declared outside and outlives it.
        ScopedSeamInstall<StackTraceProviderInterface> install(StackTraceProviderSeam(), &traces);
        for (int type : {7, 1, 3})
            CallEngine("DebugLogHandler", "Internal_Log", "entry", &type, true);
    }
    SetStackTraceLogType(kLogTypeAssert, policy);
    SetStackTraceLogType(kLogTypeLog, kStackTraceNone);
    // Fatal, because the indexing below needs three entries. They follow the call order: types 7
    // and 1 give the same mode bits, type 3 gives different ones.
    ASSERT_EQ(traces.modes.size(), 3u);
    EXPECT_EQ(traces.modes[0], 0x200000u | 0x4000u);
    EXPECT_EQ(traces.modes[1], 0x200000u | 0x4000u);
    EXPECT_EQ(traces.modes[2], 0x400u | 0x4000u);
    EXPECT_EQ(traces.files[0], "artifacts/generated/common/runtime/DebugBindings.gen");
    EXPECT_EQ(traces.lines[0], 51);
}

// Line ends become line feeds; a lone carriage return writes nothing.
TEST(ScriptLogBindingTest, LogWriterDropsCarriageReturns)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    testing::internal::CaptureStdout();
    // Both carriage returns go and both line feeds stay, giving "a\nb\n". The lone return and the
    // null string that follow must add nothing to it.
    CallEngine("SorviLogWriter", "WriteStringToSorviLog", "a\r\nb\r\n");
    CallEngine("SorviLogWriter", "WriteStringToSorviLog", "\r");
    CallEngine("SorviLogWriter", "WriteStringToSorviLog", nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\n");
}

// An address that is not http, https or mailto is never handed on.
TEST(OpenURLBindingTest, OtherAddressesFailWithoutOpening)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    testing::internal::CaptureStdout();
    // The refusal shows up as a line on standard output, not as a managed exception, which
    // CallEngine would report as a failure.
    CallEngine("Application", "OpenURL", "file:///etc/passwd");
    CallEngine("Application", "OpenURL", "javascript:alert(1)");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenURL failed with error 22\nOpenURL failed with error 22\n");
}

// The size factor is limited to 0 to 16 before the capture is queued.
TEST(ScreenshotBindingTest, SizeFactorIsLimited)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    const int large = 40, negative = -3;
    // 40 is cut to 16, and below -3 is raised to 0. The second request replaces the factor of the
    // first while that one is still pending.
    CallEngine("Application", "CaptureScreenshot", "shot.png", &large);
    EXPECT_TRUE(HasPendingScreenshot());
    EXPECT_EQ(GetPendingScreenshotSuperSize(), 16);
    CallEngine("Application", "CaptureScreenshot", "shot.png", &negative);
    EXPECT_EQ(GetPendingScreenshotSuperSize(), 0);
    EXPECT_NE(std::string(GetPendingScreenshotPath().CStr()).find("shot.png"), std::string::npos);
    // Nothing captures without the graphics side: the pending shot is dropped.
    ScopedSeamInstall<ScreenshotInterface> none(ScreenshotSeam(), nullptr);
    LogCapture log;
    // Also clears the pending request, which is held outside the test and would otherwise remain
    // for later ones.
    ProcessPendingScreenshot();
    EXPECT_FALSE(HasPendingScreenshot());
}
} // namespace
