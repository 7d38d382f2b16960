#include <gtest/gtest.h>

#include <string>

#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"

namespace
{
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

TEST(SessionServiceStartTest, WithoutConnectSettingsNothingStarts)
{
    ScopedAnalyticsPreferences preferences;
    AnalyticsSessionService service;
    EXPECT_FALSE(service.OnSessionStateChanged(PlayerSessionTracker::kStarted, 1, 0, 0, 0));
    EXPECT_EQ(service.GetState(), AnalyticsSessionService::kNotStarted);
}
