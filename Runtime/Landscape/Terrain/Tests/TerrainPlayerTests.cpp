#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a folder the composer program made (it
// registers every engine class): a script makes a terrain game object
// through the terrain module, which the terrain physics module gives its
// collider.
namespace
{
// The probes' assembly, below the build folder.
const char* const kScripts = "Player/TerrainGameProbe/Assembly-CSharp.dll";

const char* const kGame = R"(
product TerrainGame
terrain Hills resolution 33 size 32 10 32
terrain-heights Hills formula "0.5"
scene Assets/Scenes/Terrain.sorvi
object Ground terrain-data Hills script TerrainGameProbe components Terrain
)";

TEST(TerrainPlayerTest, ATerrainGameObjectMadeByAScriptHasOneColliderHoldingItsData)
{
    const std::string output = PlayComposedGame("sorvi-terrain", "TerrainGame", kGame, kScripts);

    // Heights 0.5 of a 10-unit field: 5 at any point of the terrain.
    EXPECT_NE(output.find("TerrainGameProbe: made Terrain colliders 1 collider data True terrain data True active 2 "
                          "first True bias 0.001 height 5.00"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("treeLODBiasMultiplier must be greater than 0. Clamp to 0.001."), std::string::npos)
        << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A 33 x 33 terrain rising from 0 to 10 along x.
const char* const kRampGame = R"(
product TerrainGame
terrain Ramp resolution 33 size 32 10 32
terrain-heights Ramp formula "x"
scene Assets/Scenes/Ramp.sorvi
object Ground terrain-data Ramp script TerrainHeightProbe components Terrain
)";

// Far outside the map a script's height read answers the border on that side.
TEST(TerrainPlayerTest, HeightsFarOutsideTheMapAreTheNearBordersHeights)
{
    const std::string output = PlayComposedGame("sorvi-terrain-ramp", "TerrainGame", kRampGame, kScripts);
    EXPECT_NE(output.find("TerrainHeightProbe: border 10.00 far right 10.00 far left 0.00"), std::string::npos)
        << output;
}
} // namespace
