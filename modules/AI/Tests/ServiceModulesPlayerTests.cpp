// The player itself on a composed folder: an agent sent by script across a
// baked floor, a terrain raised by script and a web request for a file of
// the streaming assets, each reported in the log.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// The player copied into the folder under the product's name and its game
// composed with the probes' scripts; empty (with a failure) when either fails.
std::string ComposedPlayer(TemporaryFolder& folder, const char* product, const char* game)
{
    const std::string player = CopyPlayerInto(folder, product);
    EXPECT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "ServiceModulesProbe" / "Assembly-CSharp.dll";
    EXPECT_TRUE(fs::exists(scripts)) << scripts;
    if (player.empty() || !fs::exists(scripts))
        return std::string();
    const std::string complaint = ComposeGameFor(player, game, scripts);
    EXPECT_EQ(complaint, "");
    return complaint.empty() ? player : std::string();
}

// The x and z the line starting with the prefix reports, checked against (3, -2).
void ExpectArrivedAtTheDestination(const std::string& log, const char* prefix)
{
    const size_t at = log.find(prefix);
    ASSERT_NE(at, std::string::npos) << log;
    float x = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + std::strlen(prefix), "%f %f", &x, &z), 2);
    EXPECT_NEAR(x, 3.0f, 0.15f);
    EXPECT_NEAR(z, -2.0f, 0.15f);
}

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
    const std::string player = ComposedPlayer(folder, "Services", kGame);
    ASSERT_FALSE(player.empty());
    fs::create_directories(player + "_Data/StreamingAssets");
    std::ofstream(player + "_Data/StreamingAssets/hello.txt") << "hello";

    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("Sample: got hello"), std::string::npos) << log;
    EXPECT_NE(log.find("Sample: terrain centre at 2.00"), std::string::npos) << log;
    ExpectArrivedAtTheDestination(log, "Sample: arrived at ");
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
    const std::string player = ComposedPlayer(folder, "RuntimeBuild", kRuntimeBuild);
    ASSERT_FALSE(player.empty());

    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("Sample: built from 2 sources in "), std::string::npos) << log;
    EXPECT_NE(log.find("Sample: terrain surface at 0.0"), std::string::npos) << log;
    EXPECT_NE(log.find("progress 1.00"), std::string::npos) << log;
    EXPECT_EQ(log.find("gave no surface"), std::string::npos) << log;
    ExpectArrivedAtTheDestination(log, "Sample: walked the built mesh to ");
}
} // namespace
