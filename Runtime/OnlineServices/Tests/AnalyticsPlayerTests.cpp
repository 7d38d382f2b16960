/*
 * Runs a copied player twice in batch mode and judges it by its output and by the requests that
 * loopback servers recorded. Respond plays the remote side, RunAnalyticsGame composes and starts
 * the game, and Matching and Bodies narrow the recorded requests down for the checks. Both runs
 * share one data home and one config home, and the second depends on what the first stored there,
 * so their order matters. A server per run keeps their requests apart.
 */
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself on a composed folder whose connect settings run in test
// mode against a server of the test: it fetches its configuration, uploads
// its session events and reports a script's exception.
namespace
{
namespace fs = std::filesystem;

std::string Respond(const RecordedRequest& request)
{
    if (request.method == "GET" && request.target.rfind("/config/", 0) == 0)
    {
        // The tag is not compared here: a request that brings one is told that nothing changed and
        // gets an empty body. The test checks the tag's value itself.
        if (request.Has("if-none-match"))
            return HttpResponse(304, "Not Modified", "", "ETag: \"v1\"\r\n");
        return HttpResponse(200, "OK", "{\"connect\":{\"enabled\":true},\"prefs\":{\"k\":1}}", "ETag: \"v1\"\r\n");
    }
    // Event and crash uploads end up here and are accepted.
    return HttpResponse(200, "OK", "{}");
}

std::string RunAnalyticsGame(const LoopbackHttpServer& server)
{
    const fs::path assembly = TestBuildFolder() / "Player" / "AnalyticsProbe" / "Assembly-CSharp.dll";
    EXPECT_TRUE(fs::exists(assembly));
    TemporaryFolder folder("sorvi-analytics");
    const std::string player = CopyPlayerInto(folder, "AnalyticsGame");
    // An empty result stands for a player that could not be copied; the caller then finds no
    // recorded requests and stops at its first assertion.
    if (player.empty())
        return std::string();
    // One directive per line. The addresses come from the server passed in, so they are put
    // together at run time. They are base addresses: the player adds the project, so /config is
    // asked for as /config/proj-42.json.
    const std::string game = "product AnalyticsGame\ncloud-project proj-42\nconnect-test-mode\nconnect-test-urls " +
                             server.Url("/config") + " " + server.Url("/events") + "\ncrash-reporting " +
                             server.Url("/crash") +
                             "\nscene Assets/Scenes/Online.sorvi\nobject Probe script AnalyticsProbe\n";
    EXPECT_EQ(ComposeGameFor(player, game.c_str(), assembly), "");
    return RunPlayerInBatchMode(player);
}

std::vector<RecordedRequest> Matching(const std::vector<RecordedRequest>& requests, const std::string& method,
                                      const std::string& prefix)
{
    std::vector<RecordedRequest> found;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The order of arrival is kept, so the first element is the earliest match.
    for (const RecordedRequest& r : requests)
        if (r.method == method && r.target.rfind(prefix, 0) == 0)
            found.push_back(r);
    return found;
}

std::string Bodies(const std::vector<RecordedRequest>& requests)
{
    std::string all;
    // The newline keeps a search from matching across the end of one body and the start of the
    // next.
    for (const RecordedRequest& r : requests)
        all += r.body + "\n";
    return all;
}
} // namespace

TEST(AnalyticsPlayerTest, ARunFetchesItsConfigurationUploadsItsSessionAndReportsTheException)
{
    // Both homes span the two runs: the first must find them without a stored tag, and the second
    // must find the tag and the user the first left behind.
    ScopedDataHome home;
    ScopedConfigHome preferences;
    LoopbackHttpServer server(&Respond);
    const std::string output = RunAnalyticsGame(server);
    const std::vector<RecordedRequest> requests = server.Requests();

    const std::vector<RecordedRequest> configs = Matching(requests, "GET", "/config/");
    // An assertion that ends the test, because the lines below index the first element.
    ASSERT_FALSE(configs.empty()) << output;
    EXPECT_EQ(configs[0].target, "/config/proj-42.json");
    EXPECT_EQ(configs[0].Header("platform"), "WindowsPlayer");
    EXPECT_TRUE(std::regex_match(configs[0].Header("userid"), std::regex("[0-9a-f]{32}")))
        << configs[0].Header("userid");
    EXPECT_FALSE(configs[0].Has("if-none-match"));
    const std::string events = Bodies(Matching(requests, "POST", "/events"));
    EXPECT_NE(events.find("appStart"), std::string::npos) << events << output;
    EXPECT_NE(events.find("\"type\":\"appInstall\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"sorvi_ver\":\"5.6.0b4\""), std::string::npos) << events;
    const std::vector<RecordedRequest> crashes = Matching(requests, "POST", "/crash/proj-42");
    // The script throws twice, so exactly one upload shows that the second exception was not
    // captured.
    ASSERT_EQ(crashes.size(), 1u) << output;
    EXPECT_EQ(crashes[0].Header("content-type"), "application/json");
    EXPECT_NE(crashes[0].body.find("AnalyticsProbe failure"), std::string::npos) << crashes[0].body;
    EXPECT_NE(crashes[0].body.find("\"counter\":1"), std::string::npos) << crashes[0].body;
    // The script switched the capture off before its second exception.
    EXPECT_NE(output.find("AnalyticsProbe: capture True False"), std::string::npos) << output;
    EXPECT_EQ(Bodies(crashes).find("AnalyticsProbe ignored"), std::string::npos) << Bodies(crashes);
    EXPECT_NE(output.find("AnalyticsProbe: remote settings updated"), std::string::npos) << output;

    // The second run of the same user asks with the stored ETag and is no installation.
    LoopbackHttpServer second(&Respond);
    const std::string again = RunAnalyticsGame(second);
    const std::vector<RecordedRequest> secondRequests = second.Requests();
    const std::vector<RecordedRequest> secondConfigs = Matching(secondRequests, "GET", "/config/");
    ASSERT_FALSE(secondConfigs.empty()) << again;
    EXPECT_EQ(secondConfigs[0].Header("if-none-match"), "\"v1\"");
    const std::string secondEvents = Bodies(Matching(secondRequests, "POST", "/events"));
    EXPECT_NE(secondEvents.find("appStart"), std::string::npos) << secondEvents << again;
    EXPECT_EQ(secondEvents.find("appInstall"), std::string::npos) << secondEvents;
    // The device information waits in the session that the quit closes; the
    // next run uploads that archived session, at the latest.
    EXPECT_NE((events + secondEvents).find("\"type\":\"deviceInfo\""), std::string::npos) << events << secondEvents;
}
