/*
 * Follows a JSON configuration document from DispatchConfiguration to the code that reads its
 * sections: "connect" fills a ConnectConfig and "prefs" fills the remote settings store. A section
 * reader is registered by name together with its owner and a flag, and gets documents until it is
 * unregistered. The common rule is that absent, unusable or unparsable input leaves the earlier
 * values alone, while a valid "prefs" object replaces the whole store. Other tests cover the
 * persisted state text and the thread on which the update callback runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"
#include "Runtime/OnlineServices/Analytics/RemoteSettingsStore.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"

namespace
{
std::string Text(const String& s)
{
    return s.CStr();
}
} // namespace

TEST(RemoteConfigurationTest, ADocumentWithoutConnectKeepsEveryDefault)
{
    AnalyticsSessionService service;
    // The "enabled" here belongs to another section and must not reach the connect configuration.
    // The second document does not parse at all, and it must not change anything either.
    service.DispatchConfiguration(String("{\"prefs\":{},\"other\":{\"enabled\":false}}"));
    service.DispatchConfiguration(String("not json"));
    const ConnectConfig& c = service.GetConnectConfig();
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.protocol_version, -1);
    EXPECT_EQ(c.app_running_event_timeout_in_sec, 3600u);
    EXPECT_EQ(c.session.resume_timeout_in_sec, 1800);
    const GroupingConfig& g = c.session.grouping;
    // Both lists name the values in the same order, so a field added to one needs its default at
    // the same place in the other.
    EXPECT_EQ(std::vector<uint32_t>({g.max_num_in_queue, g.max_num_in_group, g.min_wait_num_in_group,
                                     g.max_timeout_in_sec, g.archived_session_expiry_time_in_sec,
                                     g.max_continuous_request, g.max_continuous_request_timeout_in_sec}),
              std::vector<uint32_t>({300, 30, 1, 300, 2592000, 20, 60}));
    EXPECT_EQ(c.session.dispatch_retry_in_sec, std::vector<int32_t>({1, 2, 30, 60, 120, 300}));
}

TEST(RemoteConfigurationTest, TheConnectSectionIsReadOnlyWhileTheServiceListensForIt)
{
    // The service registers "connect" when it starts; a registry of the test stands in for that.
    ConnectConfig config;
    // The registry hands back the owner pointer given at registration. Casting away const is valid
    // because config itself is not const. The same function and owner are passed again to
    // unregister.
    auto read = [](const void* owner, const String&, JsonReadTransfer& reader)
    { static_cast<ConnectConfig*>(const_cast<void*>(owner))->Read(reader); };
    ConfigSectionRegistry* registry = new ConfigSectionRegistry();
    bool registered = false;
    RegisterSection(*registry, "connect", read, &config, registered);
    struct Case
    {
        const char* retries;
        std::vector<int32_t> expected;
    };
    // Zeros are dropped, so "[5, 0, 7]" leaves {5, 7}. At most 20 entries are read, dropped ones
    // included: the long list ends at 20, and the 9 in the last case lies beyond the limit. If no
    // usable entry remains, the current list stays. The order of the cases therefore matters: the
    // first one keeps the defaults of a fresh config, the last one keeps the result of the case
    // before it.
    const Case cases[] = {
        {"[0, 0]", {1, 2, 30, 60, 120, 300}},
        {"[5, 0, 7]", {5, 7}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9]",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Case& c : cases)
    {
        registry->DispatchConfiguration(
            String((std::string("{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":") + c.retries + "}}}").c_str()));
        EXPECT_EQ(config.session.dispatch_retry_in_sec, c.expected) << c.retries;
    }
    // A resume timeout of 0 is not accepted, so 1800 stays. Inside "grouping" just the named
    // member changes to 7, and max_num_in_queue keeps its 300.
    registry->DispatchConfiguration(
        String("{\"connect\":{\"enabled\":false,\"protocol_version\":2,\"events_end_point\":\"http://e\","
               "\"session\":{\"resume_timeout_in_sec\":0,\"grouping\":{\"max_num_in_group\":7}}}}"));
    EXPECT_FALSE(config.enabled);
    EXPECT_EQ(config.protocol_version, 2);
    EXPECT_EQ(Text(config.events_end_point), "http://e");
    EXPECT_EQ(config.session.resume_timeout_in_sec, 1800);
    EXPECT_EQ(config.session.grouping.max_num_in_group, 7u);
    EXPECT_EQ(config.session.grouping.max_num_in_queue, 300u);
    UnregisterSection(*registry, "connect", read, &config, registered);
    EXPECT_FALSE(registered);
    // The previous document left enabled false, so a true here would show that the reader still
    // runs after it was unregistered.
    registry->DispatchConfiguration(String("{\"connect\":{\"enabled\":true}}"));
    EXPECT_FALSE(config.enabled);
    // The registry was made with new and is given up through Release, after its section is gone
    // and while config still exists.
    registry->Release();
}

TEST(RemoteConfigurationTest, PersistedStateRoundTripsAndKeepsAbsentMembers)
{
    AnalyticsPersistentState state;
    state.config_etag = "\"abc\"";
    state.app_info_hash = 77;
    state.app_installed = true;
    state.engine_ver = "5.6.0b4";
    state.custom_event_time = 1700000000123ull;
    state.custom_event_count = 4;
    // The text holds members that were never set, such as the empty app_ver. Quotes inside the
    // etag are escaped, and the time, which needs more than 32 bits, is written in full.
    EXPECT_EQ(Text(state.ToText()), "{\"config_etag\":\"\\\"abc\\\"\",\"app_info_hash\":77,\"app_installed\":true,"
                                    "\"engine_ver\":\"5.6.0b4\",\"app_ver\":\"\",\"custom_event_time\":1700000000123,"
                                    "\"custom_event_count\":4}");
    AnalyticsPersistentState read;
    read.app_ver = "kept";
    // Names two members only, so app_ver must keep the value set before. The broken text on the
    // next line must not undo what this one read.
    read.FromText(String("{\"app_installed\":true,\"config_etag\":\"e1\"}"));
    read.FromText(String("{broken"));
    EXPECT_TRUE(read.app_installed);
    EXPECT_EQ(Text(read.config_etag), "e1");
    EXPECT_EQ(Text(read.app_ver), "kept");
}

TEST(RemoteSettingsTest, PrefsKeepTheirKindsAndASecondDocumentReplacesThem)
{
    AnalyticsSessionService service;
    RemoteSettingsStore& store = service.GetRemoteSettings();
    // "i" occurs twice and the first value wins, so 1 is expected and not 9. 3000000000 is above
    // the signed 32-bit maximum of 2147483647 and is left out instead of wrapping. Null and arrays
    // have no matching kind and are left out too.
    service.DispatchConfiguration(String(
        "{\"prefs\":{\"i\":1,\"f\":1.5,\"b\":true,\"s\":\"text\",\"big\":3000000000,\"n\":null,\"a\":[1],\"i\":9}}"));
    EXPECT_EQ(store.GetKind(String("i")), RemoteSettingsStore::kInt);
    EXPECT_EQ(store.GetKind(String("f")), RemoteSettingsStore::kFloat);
    EXPECT_EQ(store.GetKind(String("b")), RemoteSettingsStore::kBool);
    EXPECT_EQ(store.GetKind(String("s")), RemoteSettingsStore::kString);
    EXPECT_EQ(store.GetInt(String("i"), -1), 1);
    EXPECT_FLOAT_EQ(store.GetFloat(String("f"), 0), 1.5f);
    EXPECT_TRUE(store.GetBool(String("b"), false));
    EXPECT_EQ(Text(store.GetString(String("s"), String("d"))), "text");
    // Another kind gives the default.
    EXPECT_FLOAT_EQ(store.GetFloat(String("i"), 2.5f), 2.5f);
    EXPECT_FALSE(store.HasKey(String("big")));
    EXPECT_FALSE(store.HasKey(String("n")));
    EXPECT_FALSE(store.HasKey(String("a")));
    // The new document names just "s", so "i" from the first one disappears: contents are
    // replaced, not merged.
    service.DispatchConfiguration(String("{\"prefs\":{\"s\":\"other\"}}"));
    EXPECT_FALSE(store.HasKey(String("i")));
    EXPECT_EQ(Text(store.GetString(String("s"), String())), "other");
    // A "prefs" that is not an object leaves the content.
    service.DispatchConfiguration(String("{\"prefs\":3}"));
    EXPECT_EQ(store.GetCount(), 1u);
    // An empty object is still a valid section and clears the store, unlike the number above,
    // which left one entry.
    service.DispatchConfiguration(String("{\"prefs\":{}}"));
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST(RemoteSettingsTest, CallOnUpdateRunsOnTheMainThreadAfterTheContentIsComplete)
{
    // Starts the job system only if none is running, and the end of the test shuts it down only in
    // that case, so one that was already there keeps running.
    const bool ownJobs = GetBackgroundJobScheduler() == nullptr;
    if (ownJobs)
        InitializeJobSystem(2);
    ASSERT_NE(GetBackgroundJobScheduler(), nullptr);
    // Runs callbacks that are already queued, so they cannot be counted on top of the starting
    // value taken below.
    GetBackgroundJobScheduler()->RunQueuedCallbacks();
    AnalyticsSessionService service;
    const uint32_t before = GetRemoteSettingsUpdateCount();
    // Dispatching on another thread stores the settings there but just queues the update callback.
    // After the join the dispatch is complete, so the unchanged count shows that the callback
    // waits for RunQueuedCallbacks and is not merely late.
    std::thread worker([&] { service.DispatchConfiguration(String("{\"prefs\":{\"k\":1}}")); });
    worker.join();
    EXPECT_EQ(GetRemoteSettingsUpdateCount(), before);
    GetBackgroundJobScheduler()->RunQueuedCallbacks();
    EXPECT_EQ(GetRemoteSettingsUpdateCount(), before + 1);
    // A document without "prefs" fires nothing.
    service.DispatchConfiguration(String("{\"connect\":{}}"));
    GetBackgroundJobScheduler()->RunQueuedCallbacks();
    EXPECT_EQ(GetRemoteSettingsUpdateCount(), before + 1);
    if (ownJobs)
        ShutdownJobSystem();
}
