// The player itself on a composed folder: a carving obstacle resting on a
// baked floor is cut out of the mesh, and a script's path goes around it.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// The floor's top is at y = -1, 10 by 10; the wall stands across its middle,
// 2 wide in x and 6 deep in z, so with the agent radius 0.5 the hole reaches
// z = +-3.5 and the way from x = -3 to x = 3 leads around one of its ends.
const char* const kGame = R"(
product Carving
scene Assets/Scenes/Carving.sorvi
object Probe script CarvingProbe
object Ground position 0 -1.5 0 scale 10 1 10 mesh Cube collider-size 1 1 1 components MeshFilter BoxCollider
object Wall position 0 -1 0 obstacle-shape 1 obstacle-size 2 2 6 obstacle-carve 1 components NavMeshObstacle
navmesh-bake Ground agent-radius 0.5 agent-height 2 cell-size 0.05
)";

TEST(CarvingPlayerTest, APathGoesAroundACarvingObstacleOnABakedFloor)
{
    TemporaryFolder folder("sorvi-carving");
    const std::string player = CopyPlayerInto(folder, "Carving");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "CarvingProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    ASSERT_EQ(ComposeGameFor(player, kGame, scripts), "");

    const std::string log = RunPlayerInBatchMode(player);
    const size_t line = log.find("Sample: carved path ");
    ASSERT_NE(line, std::string::npos) << log;
    char found[16] = {}, raycast[16] = {};
    int corners = 0;
    float widest = 0.0f, stop = 0.0f;
    ASSERT_EQ(std::sscanf(log.c_str() + line, "Sample: carved path %15s corners %d widest %f raycast %15s at %f", found,
                          &corners, &widest, raycast, &stop),
              5)
        << log;
    EXPECT_STREQ(found, "found");
    EXPECT_GE(corners, 3);
    EXPECT_GE(widest, 3.4f);
    EXPECT_STREQ(raycast, "blocked");
    EXPECT_NEAR(stop, -1.5f, 0.1f);
}
} // namespace
