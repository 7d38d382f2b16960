#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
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

// Two terrains of many layers: the scene's load fills a 2048 x 2048 base map
// from 96 layers for each, seconds of work before the first frame.
std::string LayeredTerrainGame()
{
    std::string game = "product TerrainGame\n";
    for (const char* terrain : {"A", "B"})
    {
        game += std::string("terrain ") + terrain + " resolution 33 size 32 10 32 alphamap 64 base-map 2048\n";
        for (int layer = 0; layer < 96; ++layer)
            game += std::string("terrain-layer ") + terrain + " color " + std::to_string(layer % 3 * 0.5) + " " +
                    std::to_string(layer % 5 * 0.25) + " 0.5 1 tile 4 4\n";
    }
    game += "scene Assets/Scenes/Layers.sorvi\n"
            "object GroundA terrain-data A components Terrain\n"
            "object GroundB terrain-data B script TerrainQuitProbe components Terrain\n";
    return game;
}

// A batch-mode run of the player (its output read line by line), signalled
// with SIGTERM as soon as a line holds the text when signal is set.
struct SignalledRun
{
    int code = -1;
    std::string output;
    // Seconds from the line to the end of the run (signalled), or from the
    // line to the probe's first frame (not signalled).
    double seconds = -1;
};

SignalledRun RunUntil(const std::string& player, const char* line, bool signal)
{
    SignalledRun run;
    int readEnd = -1;
    const pid_t pid = StartBatchModePlayer(player, readEnd);
    if (pid < 0)
        return run;
    FILE* output = fdopen(readEnd, "r");
    char text[4096];
    std::chrono::steady_clock::time_point seen;
    bool found = false;
    while (fgets(text, sizeof text, output) != nullptr)
    {
        run.output += text;
        if (!found && std::string(text).find(line) != std::string::npos)
        {
            found = true;
            seen = std::chrono::steady_clock::now();
            if (signal)
                kill(pid, SIGTERM);
        }
        if (found && !signal && run.seconds < 0 &&
            std::string(text).find("TerrainQuitProbe: first frame") != std::string::npos)
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seen).count();
    }
    fclose(output);
    int status = 0;
    waitpid(pid, &status, 0);
    if (found && signal)
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seen).count();
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A quit signal that comes while the first scene loads (here: while the
// terrains' base maps are filled) ends the player within a second, the normal
// way: exit code 0 and the scripts' OnApplicationQuit, as a signal at any
// other time.
TEST(TerrainPlayerTest, AQuitSignalDuringALongTerrainLoadEndsThePlayerWithinASecond)
{
    TemporaryFolder folder("sorvi-terrain-quit");
    const std::string player = CopyPlayerInto(folder, "TerrainGame");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, LayeredTerrainGame().c_str(), TestBuildFolder() / kScripts), "");
    // The engine reports its version just before the first scene loads.
    const char* const kEngineUp = "Initialize engine version";

    // Unsignalled, the load takes well over the second.
    const SignalledRun whole = RunUntil(player, kEngineUp, false);
    EXPECT_EQ(whole.code, 0) << whole.output;
    EXPECT_GT(whole.seconds, 1.5) << whole.output;

    const SignalledRun quit = RunUntil(player, kEngineUp, true);
    EXPECT_EQ(quit.code, 0) << quit.output;
    EXPECT_NE(quit.output.find("TerrainQuitProbe: OnApplicationQuit"), std::string::npos) << quit.output;
#if !defined(SORVI_ASAN) && !defined(SORVI_TSAN)
    // Sanitized players take longer to tear down than to be told.
    EXPECT_LT(quit.seconds, 1.0) << quit.output;
#endif
}
} // namespace
