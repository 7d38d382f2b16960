// The player itself on a composed folder: an agent sent by script across a
// baked floor, a terrain raised by script and a web request for a file of
// the streaming assets, each reported in the log.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// The ground's top is at y = -1; the walker starts 6 units from its
// destination; the terrain is 20 wide and deep and 4 high.
const char* const kGame = R"(
product Services
scene Assets/Scenes/Services.sorvi
object Probe script ServiceModulesProbe
object Ground position 0 -1.5 2 scale 10 1 10 mesh Cube collider-size 1 1 1 components MeshFilter BoxCollider
object Walker position -3 -1 -2 script WalkProbe agent-speed 3.5 agent-radius 0.5 components NavMeshAgent
navmesh-bake Ground agent-radius 0.5 agent-height 2 cell-size 0.05
terrain Field resolution 33 size 20 4 20
object Field position 20 0 20 script RaiseProbe terrain-data Field components Terrain
object Fetch script HelloProbe
)";

TEST(ServiceModulesPlayerTest, ScriptsWalkAnAgentRaiseATerrainAndFetchAStreamingFile)
{
    TemporaryFolder folder("sorvi-service-modules");
    const std::string player = CopyPlayerInto(folder, "Services");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "ServiceModulesProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    const std::string complaint = ComposeGameFor(player, kGame, scripts);
    ASSERT_EQ(complaint, "");
    fs::create_directories(player + "_Data/StreamingAssets");
    std::ofstream(player + "_Data/StreamingAssets/hello.txt") << "hello";

    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("Sample: got hello"), std::string::npos) << log;
    EXPECT_NE(log.find("Sample: terrain centre at 2.00"), std::string::npos) << log;
    const size_t arrived = log.find("Sample: arrived at ");
    ASSERT_NE(arrived, std::string::npos) << log;
    float x = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + arrived, "Sample: arrived at %f %f", &x, &z), 2);
    EXPECT_NEAR(x, 3.0f, 0.15f);
    EXPECT_NEAR(z, -2.0f, 0.15f);
}
// A script builds the navigation mesh at run time over the colliders of the
// ground and of a flat terrain, waits for the asynchronous update, and walks
// an agent across it.
const char* const kRuntimeBuild = R"(
product RuntimeBuild
scene Assets/Scenes/RuntimeBuild.sorvi
object Ground position 0 -1.5 2 scale 10 1 10 mesh Cube collider-size 1 1 1 components MeshFilter BoxCollider
object Walker position -3 -1 -2 script RuntimeBuildProbe
terrain Field resolution 33 size 20 4 20
object Field position 20 0 20 terrain-data Field components Terrain TerrainCollider
)";

TEST(ServiceModulesPlayerTest, AScriptBuildsANavigationMeshAtRunTimeAndAnAgentWalksIt)
{
    TemporaryFolder folder("sorvi-runtime-navmesh");
    const std::string player = CopyPlayerInto(folder, "RuntimeBuild");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "ServiceModulesProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    ASSERT_EQ(ComposeGameFor(player, kRuntimeBuild, scripts), "");

    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("Sample: built from 2 sources in "), std::string::npos) << log;
    EXPECT_NE(log.find("Sample: terrain surface at 0.0"), std::string::npos) << log;
    EXPECT_NE(log.find("progress 1.00"), std::string::npos) << log;
    EXPECT_EQ(log.find("gave no surface"), std::string::npos) << log;
    const size_t walked = log.find("Sample: walked the built mesh to ");
    ASSERT_NE(walked, std::string::npos) << log;
    float x = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + walked, "Sample: walked the built mesh to %f %f", &x, &z), 2);
    EXPECT_NEAR(x, 3.0f, 0.15f);
    EXPECT_NEAR(z, -2.0f, 0.15f);
}
} // namespace
