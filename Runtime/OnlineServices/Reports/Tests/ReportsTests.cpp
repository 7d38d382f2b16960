/*
 * Exercises crash capture, form encoding, the hardware statistics report, scene load events, the
 * cloud user id and the device report body. Crash documents go to a recording sender installed
 * through a seam, while the hardware report is really posted, to a loopback HTTP server.
 * Process-wide state such as preferences, the clock, manager slots and data folders is replaced by
 * scoped objects, so their order of declaration is also the order in which a test builds its
 * surroundings. The command line and the endpoints have no such guard and are set by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/CloudUserId.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/OnlineServices/Reports/CrashReportManager.h"
#include "Runtime/OnlineServices/Reports/PerformanceReportingManager.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// The tests below put PerformanceReportingManager and PlayerSettings objects into manager slots,
// so the type system of the test program has to know these classes.
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        CrashReportManager::RegisterClass(registry);
        PerformanceReportingManager::RegisterClass(registry);
        PlayerSettings::RegisterClass(registry);
    });

// URL and document of the crash reports in sending order. It is shared by the recorder and the
// test bodies, and the fixture empties it before and after a test so that counts start from zero.
std::vector<std::pair<std::string, std::string>> s_Sent;

class RecordSend final : public CrashReportSendInterface
{
public:
    void Send(const String& url, const String& document) override { s_Sent.emplace_back(url.CStr(), document.CStr()); }
};

class CrashReportTest : public ::testing::Test
{
protected:
    CrashReportTest() { s_Sent.clear(); }
    ~CrashReportTest() override { s_Sent.clear(); }
    // Declared before m_Install because members are built in order and destroyed in reverse: the
    // recorder exists when its address is installed and is still there when the install is undone.
    RecordSend m_Record;
    ScopedSeamInstall<CrashReportSendInterface> m_Install{CrashReportSendSeam(), &m_Record};
};

// Reads the number after the member name, whose quoted text and colon take 10 characters. Parsing
// stops at the first non-digit, so a document holding "counter":2 followed by a brace gives 2. A
// document without the member gives -1, which no expected count equals.
int CounterOf(const std::string& document)
{
    const size_t at = document.find("\"counter\":");
    return at == std::string::npos ? -1 : std::stoi(document.substr(at + 10));
}
} // namespace

TEST_F(CrashReportTest, RepeatsAreCountedAndSentAtThePause)
{
    CrashReportService service(String("http://reports"), String("proj"));
    EXPECT_STREQ(service.GetReportUrl().CStr(), "http://reports/proj");
    // The first of the three equal captures is sent at once with counter 1. The other two are only
    // counted, and Flush later sends them as one document with counter 2.
    for (int i = 0; i < 3; ++i)
        service.Capture("NullReferenceException: boom", "Probe.Update ()", 4);
    // Types 2 and 0 are not captured, so neither call adds a document; of the types used here, 4
    // is the one that is reported.
    service.Capture("a warning", "", 2);
    service.Capture("an error", "", 0);
    ASSERT_EQ(s_Sent.size(), 1u);
    EXPECT_EQ(CounterOf(s_Sent[0].second), 1);
    EXPECT_EQ(service.Flush(), 1u);
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(CounterOf(s_Sent[1].second), 2);
    EXPECT_EQ(s_Sent[1].first, "http://reports/proj");
    const std::string& document = s_Sent[1].second;
    const char* members[] = {"\"project_id\":\"proj\"",
                             "\"message\":\"NullReferenceException: boom\"",
                             "\"stack_trace\":\"Probe.Update ()\"",
                             "\"version\":",
                             "\"os\":",
                             "\"cpu\":",
                             "\"gfx\":",
                             "\"counter\":"};
    // The position found for one member becomes the lower bound for the next, so the members must
    // appear in the listed order. Further members between them would not fail the check.
    size_t last = 0;
    for (const char* member : members)
    {
        const size_t at = document.find(member);
        ASSERT_NE(at, std::string::npos) << member << " in " << document;
        EXPECT_GE(at, last) << member;
        last = at;
    }
    EXPECT_EQ(service.GetPendingCount(), 0u);
}

TEST_F(CrashReportTest, KeysCutTheMessageAndReportsEndOnWholeCharacters)
{
    CrashReportService service(String("u"), String("p"));
    // The first two messages differ only in their 256th character, beyond the cut, so they share a
    // key and the second is held as a repeat. The third has another stack trace and therefore a
    // key of its own, which makes two documents sent and one repeat pending.
    const std::string base(255, 'm');
    service.Capture((base + "1").c_str(), "s", 4);
    service.Capture((base + "2").c_str(), "s", 4);
    service.Capture((base + "2").c_str(), "t", 4);
    EXPECT_EQ(s_Sent.size(), 2u);
    // A two-byte character across the 255th byte is left out whole.
    const std::string accented = std::string(254, 'a') + "\xc3\xa9" + "tail";
    EXPECT_EQ(std::string(CutToWholeCharacters(accented.c_str(), 255).CStr()), std::string(254, 'a'));
    EXPECT_EQ(std::string(CutToWholeCharacters("short", 255).CStr()), "short");
    // Switching the capture off drops new exceptions but not what was counted before: the repeat
    // held from above still goes out with Flush.
    service.SetCaptureExceptions(false);
    service.Capture("other", "x", 4);
    EXPECT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(service.Flush(), 1u);
}

TEST_F(CrashReportTest, TheHundredAndFirstReportEndsTheCapture)
{
    CrashReportService service(String("u"), String("p"));
    // The messages e0 to e100 are all different, so none is folded into a repeat. The 101st report
    // is still sent before the service unregisters, and a direct Capture afterwards has no effect.
    for (int i = 0; i < 101; ++i)
        service.Capture(("e" + std::to_string(i)).c_str(), "", 4);
    EXPECT_FALSE(service.IsRegistered());
    EXPECT_EQ(s_Sent.size(), 101u);
    service.Capture("later", "", 4);
    EXPECT_EQ(s_Sent.size(), 101u);
}

TEST_F(CrashReportTest, TheServiceListensToTheLogOnlyWhileItLives)
{
    {
        // The block bounds the service's lifetime. Its construction is enough to hook it to the
        // log callback, and its destruction must unhook it, or the second message would be sent as
        // well.
        CrashReportService service(String("u"), String("p"));
        GetGlobalCallbacks().logMessage.Invoke("Exception: x", "trace", 4, true);
        EXPECT_EQ(s_Sent.size(), 1u);
    }
    GetGlobalCallbacks().logMessage.Invoke("Exception: y", "trace", 4, true);
    EXPECT_EQ(s_Sent.size(), 1u);
}

TEST(HardwareReportTest, FormValuesAreEncoded)
{
    // The last row covers 15 of the 16 reserved characters and the first row the remaining one,
    // the ampersand. The two-byte character shows that encoding works byte by byte, giving two
    // escapes.
    const std::pair<const char*, const char*> cases[] = {
        {"a b&c", "a+b%26c"},
        {"\xc3\xa9", "%c3%a9"},
        {"\t", "%09"},
        {"x-y_z.~", "x-y_z.~"},
        {"@;:<>=?\"'/\\!#%+", "%40%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"}};
    for (const auto& [value, encoded] : cases)
        EXPECT_STREQ(UrlEncodeFormValue(String(value)).CStr(), encoded) << value;
}

TEST(HardwareReportTest, TheBodyHasNoGraphicsApiBeforeADeviceAndNoProjectWithoutOne)
{
    const std::string body = BuildHardwareStatsBody().CStr();
    // The first field has no ampersand before it, unlike the later ones, which is why the other
    // searches include it.
    EXPECT_EQ(body.find("os="), 0u);
    EXPECT_EQ(body.find("&gfxapi="), std::string::npos) << body;
    EXPECT_EQ(body.find("&projectId="), std::string::npos) << body;
    EXPECT_NE(body.find("&localProjectId="), std::string::npos) << body;
    EXPECT_NE(body.find("&sorvi=5.6.0b4&build="), std::string::npos) << body;
    const size_t hash = body.find("&hash=");
    // Without this stop, a missing field would leave hash at npos and the offset below would be
    // meaningless. The offset 6 skips the field's name with its ampersand and equals sign.
    ASSERT_NE(hash, std::string::npos);
    EXPECT_EQ(body.substr(hash + 6, 32).find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(PerformanceReportingTest, SceneLoadsBecomePerfEventsUntilTheSectionSwitchesThemOff)
{
    ScopedAnalyticsPreferences preferences;
    ScopedAnalyticsClock clock(1000);
    ScopedSlotManager<SorviConnectSettings> connect(kConnectSettingsSlot);
    // Set before the session state arrives below, because the manager starts in a project that has
    // analytics or performance reporting on.
    connect->m_PerformanceReportingSettings.m_Enabled = true;
    ASSERT_EQ(GetAnalyticsSessionService(), nullptr);
    AnalyticsSessionService* service = CreateAnalyticsSessionService();
    {
        ScopedSlotManager<PerformanceReportingManager> manager(kPerformanceReportingManagerSlot);
        manager->OnSessionState(PlayerSessionTracker::kStarted);
        ASSERT_TRUE(manager->IsStarted());
        // The durations are sums of powers of two, so they survive the step from float to double
        // exactly and the expected text can spell them out. The ts value of 1000 is the one given
        // to the scoped clock.
        GetSceneLoadTimingCallbacks().Invoke(0.5f, 0.25f, 0.125f, 1.0f, String("Assets/Scenes/Online.sorvi"));
        ASSERT_EQ(service->GetPendingTexts().size(), 1u);
        EXPECT_STREQ(service->GetPendingTexts()[0].CStr(),
                     "{\"type\":\"perf.sceneLoadingTime.v1\",\"msg\":{\"ts\":1000,\"scene_name\":\"Assets/Scenes/"
                     "Online.sorvi\",\"background_time\":0.5,\"integrate_time\":0.25,\"ts_integrate_time\":0.125,"
                     "\"total_time\":1.0}}");
        // A section without the enabled member leaves the current state alone; an explicit false
        // is needed to switch the events off.
        service->DispatchConfiguration(String("{\"performance\":{}}"));
        EXPECT_TRUE(manager->IsEnabled());
        service->DispatchConfiguration(String("{\"performance\":{\"enabled\":false}}"));
        EXPECT_FALSE(manager->IsEnabled());
        GetSceneLoadTimingCallbacks().Invoke(0, 0, 0, 0, String("b"));
        EXPECT_EQ(service->GetPendingTexts().size(), 1u);
    }
    // The service outlives the manager's scope, so its pending texts can still be counted here;
    // the load adds none.
    GetSceneLoadTimingCallbacks().Invoke(0, 0, 0, 0, String("c"));
    EXPECT_EQ(service->GetPendingTexts().size(), 1u);
    DestroyAnalyticsSessionService();
}

TEST(CloudUserIdTest, LegacyFilesAndAllZeroPreferences)
{
    EXPECT_STREQ(ExtractLegacyUserId("{\"x\":1,\"userid\":\"abc\",\"y\":2}", 30).CStr(), "abc");
    // A value without a closing quote runs to the end of the 14 bytes given. A space after the
    // colon defeats the match and yields an empty id, as does a null text.
    EXPECT_STREQ(ExtractLegacyUserId("\"userid\":\"open", 14).CStr(), "open");
    EXPECT_STREQ(ExtractLegacyUserId("\"userid\": \"abc\"", 15).CStr(), "");
    EXPECT_STREQ(ExtractLegacyUserId(nullptr, 0).CStr(), "");

    ScopedDataHome home;
    ScopedAnalyticsPreferences preferences;
    ScopedSlotManager<SorviConnectSettings> connect(kConnectSettingsSlot);
    preferences.Set(kCloudUserIdKey, "00000000000000000000000000000000");
    // Without player settings the project part of the legacy path is empty.
    const std::string folder = home.Folder() / "Sorvi/Analytics";
    ASSERT_TRUE(CreateDirectoryRecursive(String(folder.c_str())));
    {
        File file;
        ASSERT_TRUE(file.OpenPath((folder + "/values").c_str(), kFileOpenWrite));
        const char text[] = "{\"userid\":\"abc\"}";
        uint64_t written = 0;
        // The size leaves out the literal's terminating zero, so the file holds just the JSON
        // text.
        file.Write(sizeof(text) - 1, text, &written);
        file.Close();
    }
    EXPECT_STREQ(GetCloudUserId(*connect).CStr(), "abc");
    EXPECT_EQ(preferences.Get(kCloudUserIdKey), "abc");
    // A new settings object, together with the deleted legacy file, leaves no earlier id to pick
    // up, so one of 32 characters is generated and stored back in the preference.
    ScopedSlotManager<SorviConnectSettings> fresh(kConnectSettingsSlot);
    preferences.Set(kCloudUserIdKey, "00000000000000000000000000000000");
    DeleteFileOrDirectory(String((folder + "/values").c_str()));
    const std::string generated = GetCloudUserId(*fresh).CStr();
    EXPECT_EQ(generated.size(), 32u);
    EXPECT_NE(generated, "00000000000000000000000000000000");
    EXPECT_EQ(preferences.Get(kCloudUserIdKey), generated);
}

TEST(DeviceReportTest, TheBodyNamesTheUserEngineSystemAndDevice)
{
    ScopedAnalyticsPreferences preferences;
    PlayerSessionTracker tracker;
    const std::string device = GetDeviceUniqueIdentifier().CStr();
    const std::string system = GetOperatingSystemName().CStr();
    // Device id and system name are taken from the machine that runs the test, and the uuid field
    // is expected only where there is an id. With no settings managers in place, user and project
    // fields are absent.
    std::string expected = "&sorvi=5.6.0b4&os=" + system + (device.empty() ? "" : "&uuid=" + device);
    EXPECT_EQ(std::string(tracker.BuildDeviceReportBody().CStr()), expected);
    ScopedSlotManager<SorviConnectSettings> connect(kConnectSettingsSlot);
    connect->m_CloudUserId = "u1";
    ScopedSlotManager<PlayerSettings> settings(kPlayerSettingsSlot);
    settings->cloudProjectId = "p1";
    EXPECT_EQ(std::string(tracker.BuildDeviceReportBody().CStr()), "&sorviId=u1" + expected + "&projectId=p1");
    tracker.SetAdvertisingIdentifier(String("ad"));
    // Once an advertising identifier is set, the idfa field stands where uuid stood, and the
    // device id is no longer sent.
    EXPECT_EQ(std::string(tracker.BuildDeviceReportBody().CStr()),
              "&sorviId=u1&sorvi=5.6.0b4&os=" + system + "&idfa=ad&projectId=p1");
}

namespace
{

void SetArguments(std::vector<const char*> arguments)
{
    // Static, so the pointer array handed to SetupCommandLine stays in place after this function
    // returns. The first entry takes the place of the program name; the callers' options follow
    // it.
    static std::vector<const char*> argv;
    argv = {"player"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SetupCommandLine(static_cast<int>(argv.size()), argv.data());
}
} // namespace

TEST(HardwareReportTest, TheReportIsSentOncePerUserAndNeverInBatchMode)
{
    ScopedConfigHome config;
    ScopedAnalyticsPreferences preferences;
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", ""); });
    OnlineServicesEndpoints& endpoints = GetOnlineServicesEndpoints();
    // The endpoints are one shared object, so a copy is kept to put back at the end.
    const OnlineServicesEndpoints saved = endpoints;
    endpoints.hardwareStatsUrl = server.Url("/stats").c_str();
    ScopedSlotManager<PlayerSettings> settings(kPlayerSettingsSlot);
    settings->submitAnalytics = true;
    // Sending does not wait for the answer, so the server's record is read only after this. It
    // does nothing when no request was made, as in the batch mode case.
    auto wait = []
    {
        if (WWW* request = GetHardwareStatsReport().GetRequest())
            request->BlockUntilDone();
    };

    // A batch mode run must leave the preference unset as well; otherwise it would use up the one
    // report, and the interactive run below would send nothing.
    SetArguments({"-batchmode"});
    SendHardwareStatsReport();
    wait();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(PreferenceStore::HasValue(kStandaloneStatsKey, kStandaloneStatsDone));

    SetArguments({});
    SendHardwareStatsReport();
    wait();
    ASSERT_EQ(server.Requests().size(), 1u);
    const RecordedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body.find("os="), 0u) << request.body;
    EXPECT_STREQ(PreferenceStore::GetString(kStandaloneStatsKey, kStandaloneStatsDone).CStr(), "yes");
    SendHardwareStatsReport();
    wait();
    EXPECT_EQ(server.Requests().size(), 1u);
    // The owner of the request lives longer than this test, so the finished request is let go
    // while the server is still there.
    GetHardwareStatsReport().SetRequest(nullptr);
    endpoints = saved;
}
