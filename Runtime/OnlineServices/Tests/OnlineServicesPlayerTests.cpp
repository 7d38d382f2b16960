#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself on a composed folder: its start-up loads the connect
// settings the composer wrote, and in test mode (or a run with a person in
// front of it) starts the Analytics cloud service, whose private folder then
// appears below the data home.
namespace
{
namespace fs = std::filesystem;

std::string Game(bool testMode)
{
    return std::string("product OnlineGame\ncloud-project proj-42\n") + (testMode ? "connect-test-mode\n" : "") +
           "scene Assets/Scenes/Online.sorvi\nobject Probe script OnlineProbe\n";
}

std::string RunOnlineGame(bool testMode, const ScopedDataHome& home)
{
    const fs::path assembly = TestBuildFolder() / "Player" / "OnlineProbe" / "Assembly-CSharp.dll";
    EXPECT_TRUE(fs::exists(assembly));
    TemporaryFolder folder("sorvi-online");
    const std::string player = CopyPlayerInto(folder, "OnlineGame");
    if (player.empty())
        return std::string();
    EXPECT_EQ(ComposeGameFor(player, Game(testMode).c_str(), assembly), "");
    (void)home;
    return RunPlayerInBatchMode(player);
}

TEST(OnlineServicesPlayerTest, TestModeStartsTheAnalyticsServiceInItsPrivateFolder)
{
    ScopedDataHome home;
    ScopedConfigHome preferences;
    const std::string output = RunOnlineGame(true, home);
    EXPECT_NE(output.find("OnlineProbe: test mode True enabled False ads on this platform False initialize on "
                          "start-up True game id []"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Error: Trying to get gameId on unsupported platform"), std::string::npos) << output;
    EXPECT_EQ(output.find("Player loop"), std::string::npos) << output;
    const std::string service = home.Folder() / "Sorvi/proj-42/Analytics";
    EXPECT_TRUE(fs::is_directory(service + "/ArchivedEvents")) << output;
    struct stat info = {};
    stat(service.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(OnlineServicesPlayerTest, ABatchRunOutsideTestModeLeavesTheServicesAlone)
{
    ScopedDataHome home;
    ScopedConfigHome preferences;
    const std::string output = RunOnlineGame(false, home);
    EXPECT_NE(output.find("OnlineProbe: test mode False"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home.Folder() / "Sorvi")) << output;
}
} // namespace
