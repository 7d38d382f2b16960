#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"

namespace
{
// The job system for the test when none runs (main-thread callbacks), shut
// down after everything that uses it.
struct ScopedJobSystem
{
    ScopedJobSystem() : own(GetBackgroundJobScheduler() == nullptr)
    {
        if (own)
            InitializeJobSystem(2);
    }
    ~ScopedJobSystem()
    {
        if (own)
            ShutdownJobSystem();
    }
    bool own;
};

// The command line keeps the argument array it is given, not a copy: the
// test's arrays live until the test ends, and the program's own arguments
// are put back from an array that outlives every test.
class ScopedCommandLine
{
public:
    ScopedCommandLine()
    {
        for (int i = 0; i < GetCommandLineArgumentCount(); ++i)
            m_Saved.push_back(GetCommandLineArgument(i));
    }
    ~ScopedCommandLine()
    {
        static std::vector<const char*> restored;
        restored = m_Saved;
        SetupCommandLine(int(restored.size()), restored.data());
    }
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

    void Use(std::initializer_list<const char*> arguments)
    {
        m_Arrays.emplace_back(arguments);
        SetupCommandLine(int(m_Arrays.back().size()), m_Arrays.back().data());
    }

private:
    std::vector<const char*> m_Saved;
    std::deque<std::vector<const char*>> m_Arrays;
};

// A service started in test mode with its cloud service in a folder of the
// test; no endpoint is set, so nothing leaves the machine.
class SessionServiceTest : public ::testing::Test
{
protected:
    SessionServiceTest() : clock(1700000000000), connect(kConnectSettingsSlot)
    {
        connect->m_TestMode = true;
        service = CreateAnalyticsSessionService();
    }
    ~SessionServiceTest() override { DestroyAnalyticsSessionService(); }
    void Announce(int32_t state, uint64_t id, uint64_t elapsed)
    {
        GetPlayerSessionStateCallbacks().Invoke(state, uint32_t(id), uint32_t(id >> 32), uint32_t(elapsed),
                                                uint32_t(elapsed >> 32));
    }
    // Waits for the cached configuration's read on the cloud worker.
    void WaitForCachedConfiguration()
    {
        ASSERT_TRUE(cloud.PumpUntil([&] { return service->IsCachedConfigurationLoaded(); }));
    }

    ScopedJobSystem jobs;
    ScopedDataHome home;
    ScopedAnalyticsPreferences preferences;
    ScopedAnalyticsClock clock;
    ScopedCloudManager cloud;
    ScopedSlotManager<SorviConnectSettings> connect;
    AnalyticsSessionService* service = nullptr;
};
} // namespace

TEST_F(SessionServiceTest, AStartWaitsForTheConfigurationWithItsEventsPending)
{
    Announce(PlayerSessionTracker::kStarted, 77, 0);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kConfigRequested);
    ASSERT_NE(service->GetCloudService(), nullptr);
    EXPECT_TRUE(service->GetCloudService()->IsInitialized());
    EXPECT_EQ(service->GetHeader().userid.Length(), 32u);
    EXPECT_STREQ(service->GetHeader().platform.CStr(), "WindowsPlayer");
    WaitForCachedConfiguration();
    AnalyticsEvent event("custom", 0);
    EXPECT_EQ(service->RecordEvent(event, false), 1);
    EXPECT_EQ(service->GetPendingCount(), 1u);
    // A disabled service drops what waits and pauses.
    service->DispatchConfiguration(String("{\"connect\":{\"enabled\":false}}"));
    service->ApplyConfiguration();
    EXPECT_EQ(service->GetPendingCount(), 0u);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kPaused);
}

TEST_F(SessionServiceTest, AnAppliedConfigurationRunsTheSessionAndRecordsTheInstallOnce)
{
    Announce(PlayerSessionTracker::kStarted, 77, 0);
    WaitForCachedConfiguration();
    service->DispatchConfiguration(String("{\"connect\":{\"protocol_version\":0}}"));
    service->ApplyConfiguration();
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kRunning);
    EXPECT_EQ(service->GetHeader().sessionid, 77);
    EXPECT_TRUE(service->GetPersistentState().app_installed);
    EXPECT_STREQ(service->GetPersistentState().engine_ver.CStr(), "5.6.0b4");
    EXPECT_EQ(service->GetDispatchConfig().format, 1);
    EXPECT_EQ(service->GetDispatchConfig().maxEventsPerRequest, 30);
    // The state is kept in the service folder's "values".
    String values;
    ASSERT_TRUE(service->GetCloudService()->ReadFile(String("values"), values));
    EXPECT_NE(std::string(values.CStr()).find("\"app_installed\":true"), std::string::npos) << values.CStr();
    // Pause and resume within the session return to running at once.
    clock.Advance(1500);
    Announce(PlayerSessionTracker::kPaused, 77, 1500);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kPaused);
    Announce(PlayerSessionTracker::kResumed, 77, 1500);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kRunning);
    Announce(PlayerSessionTracker::kStopped, 77, 1500);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kStopped);
    EXPECT_EQ(service->GetCloudService(), nullptr);
}

// A start that moves the state asks for the advertising identifier only on
// the platform that has one and in an interactive run; a held answer is
// recorded at once as the advertising form of the device information, and a
// service that goes while it waits leaves the queue.
TEST_F(SessionServiceTest, OnlyThePlatformWithAnAdvertisingIdentifierAsksForItAfterATransition)
{
    ScopedCommandLine commandLine;
    AdvertisingIdentifierQueue& queue = GetAdvertisingIdentifierQueue();
    queue.Reset();
    commandLine.Use({"player"});
    Announce(PlayerSessionTracker::kStarted, 77, 0);
    EXPECT_EQ(service->GetState(), AnalyticsSessionService::kConfigRequested);
    EXPECT_EQ(queue.GetWaitingListenerCount(), 0u);
    EXPECT_EQ(queue.GetRequestState(), 0);

    commandLine.Use({"player", "-batchmode"});
    service->RequestAdvertisingIdentifierFor(kAdvertisingIdentifierPlatformId);
    EXPECT_EQ(queue.GetRequestState(), 0);

    commandLine.Use({"player"});
    queue.SetResult(String("ad-1"), true, String(), GetHighResolutionTime());
    service->RequestAdvertisingIdentifierFor(kAdvertisingIdentifierPlatformId);
    const std::vector<String> pending = service->GetPendingTexts();
    ASSERT_FALSE(pending.empty());
    EXPECT_NE(std::string(pending.back().CStr()).find("\"adsid\":\"ad-1\",\"ads_tracking\":true"), std::string::npos)
        << pending.back().CStr();

    queue.Reset();
    service->RequestAdvertisingIdentifierFor(kAdvertisingIdentifierPlatformId);
    EXPECT_EQ(queue.GetWaitingListenerCount(), 1u);
    DestroyAnalyticsSessionService();
    service = nullptr;
    EXPECT_EQ(queue.GetWaitingListenerCount(), 0u);
    queue.Reset();
}

TEST(SessionServiceStartTest, WithoutConnectSettingsNothingStarts)
{
    ScopedAnalyticsPreferences preferences;
    AnalyticsSessionService service;
    EXPECT_FALSE(service.OnSessionStateChanged(PlayerSessionTracker::kStarted, 1, 0, 0, 0));
    EXPECT_EQ(service.GetState(), AnalyticsSessionService::kNotStarted);
}

namespace
{
std::string s_Answer;

std::string Answer(const RecordedRequest&)
{
    return s_Answer;
}
} // namespace

TEST_F(SessionServiceTest, OnlyADeliveredOrUnchangedConfigurationKeepsItsETag)
{
    LoopbackHttpServer server(&Answer);
    connect->m_TestConfigUrl = server.Url("/config").c_str();
    struct Case
    {
        std::string response;
        const char* expected;
    };
    const Case cases[] = {
        {HttpResponse(500, "Server Error", "{}", "ETag: \"failed\"\r\n"), ""},
        {HttpResponse(200, "OK", "{\"connect\":{}}", "ETag: \"v1\"\r\n"), "\"v1\""},
        {HttpResponse(304, "Not Modified", "", "ETag: \"v2\"\r\n"), "\"v2\""},
    };
    Announce(PlayerSessionTracker::kStarted, 5, 0);
    size_t asked = 0;
    for (const Case& c : cases)
    {
        s_Answer = c.response;
        if (asked != 0)
            service->RequestConfiguration();
        ASSERT_TRUE(cloud.PumpUntil(
            [&]
            {
                GetBackgroundJobScheduler()->RunQueuedCallbacks();
                return server.Requests().size() > asked && service->GetCloudService()->GetDownloadCount() == 0;
            }));
        asked = server.Requests().size();
        EXPECT_EQ(std::string(service->GetPersistentState().config_etag.CStr()), c.expected) << c.response;
    }
    EXPECT_EQ(server.Requests().back().Header("if-none-match"), "\"v1\"");
}
