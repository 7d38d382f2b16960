#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"
#include "Tools/Testing/StoredObjectPatching.h"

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

// A terrain of two layers whose stored data was spoilt: its alpha texture
// reference names no object and its alphamap resolution says 2^29. The
// player sizes no map from that resolution (the alpha map it makes again for
// the layers is of the largest size at most) and plays on to the script's
// quit.
TEST(TerrainPlayerTest, ATerrainWithoutItsAlphaTexturesAndAHugeResolutionPlaysOn)
{
    TemporaryFolder folder("sorvi-terrain-spoilt");
    const std::string player = CopyPlayerInto(folder, "TerrainGame");
    ASSERT_FALSE(player.empty());
    const char* const game = R"(
product TerrainGame
terrain Field resolution 33 size 32 10 32 alphamap 32 base-map 272
terrain-layer Field color 0.3 0.6 0.2 1 tile 10 10
terrain-layer Field color 0.6 0.5 0.3 1 tile 10 10
scene Assets/Scenes/Field.sorvi
object Ground terrain-data Field script TerrainQuitProbe components Terrain
)";
    ASSERT_EQ(ComposeGameFor(player, game, TestBuildFolder() / kScripts), "");
    const std::string data = player + "_Data";

    std::vector<int64_t> alphaTextures;
    for (const StoredObjectPlace& texture : FindStoredObjects(data, 28))
    {
        const std::vector<uint8_t> bytes = ReadStoredObjectBytes(texture);
        const char kName[] = "SplatAlpha";
        if (bytes.size() > 4 + sizeof(kName) && std::memcmp(bytes.data() + 4, kName, sizeof(kName) - 1) == 0)
        {
            alphaTextures.push_back(texture.localID);
        }
    }
    ASSERT_EQ(alphaTextures.size(), 1u);
    const std::vector<StoredObjectPlace> terrains = FindStoredObjects(data, 156);
    ASSERT_EQ(terrains.size(), 1u);
    const std::vector<uint8_t> bytes = ReadStoredObjectBytes(terrains[0]);
    const auto find = [&bytes](const std::vector<uint8_t>& pattern)
    {
        const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
        return at == bytes.end() ? -1 : int(at - bytes.begin());
    };
    const auto little = [](std::initializer_list<std::pair<uint64_t, int>> values)
    {
        std::vector<uint8_t> out;
        for (const auto& [value, size] : values)
            for (int i = 0; i < size; ++i)
                out.push_back(uint8_t(value >> (8 * i)));
        return out;
    };
    // The reference (file 0, the texture's local id); the resolution just
    // before the base map's.
    const int reference = find(little({{0, 4}, {uint64_t(alphaTextures[0]), 8}}));
    const int resolution = find(little({{32, 4}, {272, 4}}));
    ASSERT_GE(reference, 0);
    ASSERT_GE(resolution, 0);
    ASSERT_TRUE(PatchStoredObject(terrains[0], uint32_t(reference + 4), int64_t(0x7FFF0000)));
    ASSERT_TRUE(PatchStoredObject(terrains[0], uint32_t(resolution), int32_t(0x20000000)));

    int code = -2;
    const std::string output = RunPlayerInBatchMode(player, "", "", &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("TerrainQuitProbe: first frame"), std::string::npos) << output;
    EXPECT_EQ(output.find("Could not allocate memory"), std::string::npos) << output;
    // The alpha map made again for the layers is of the largest size at
    // most (16 MB with its mips), not of a 16384-texel side (a gigabyte).
    rusage children = {};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1500L * 1024L) << output;
}
} // namespace
