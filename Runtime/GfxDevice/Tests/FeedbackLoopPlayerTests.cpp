// A game's read-while-writing mistake on every device, through the built
// player: a second camera renders into a render texture (of colour, 300 x
// 200, or of depth, 256 x 256) that a cube in that camera's own view shows as
// its main texture, also beside a lit floor under each light and shadow kind
// and in each render path. No device may crash on it: each player finishes its
// frames and quits with 0, and the screen shows what the device reads of a
// texture its draw writes (the frame before on OpenGL, black elsewhere).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <iterator>
#include <string>
#include <tuple>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
std::string FeedbackAssemblies()
{
    return "assembly " + BuiltEngineAssembly() + "\nassembly " +
           (TestBuildFolder() / "Player" / "FeedbackLoop" / "Assembly-CSharp.dll").string() + "\n";
}

// The screen faces the cameras square on, so the middle of the picture is
// the middle of the texture, where the screen's own image stands.
std::string ColourLoopGame()
{
    return "product Loop\n" + FeedbackAssemblies() +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "scene Assets/Scenes/Loop.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script QuitAtFrame components Camera\n"
           "object \"Texture Camera\" position 0 0 -3 clear 2 background 0.9 0.9 0.2 1 msaa 0 components Camera\n"
           "object Screen position 0 0 0 scale 2.4 1.6 0.1 mesh Cube material Screen script FeedbackScreen "
           "components MeshFilter MeshRenderer\n";
}

// The colour loop with a lit floor under a shadowed sun, of each light and
// shadow kind, in each render path: the shadow map's comparing sampler is
// in the slot the screen's texture then takes.
std::string ShadowedLoopGame(const std::string& settings, const std::string& camera, const std::string& light)
{
    return "product Loop\n" + FeedbackAssemblies() + settings +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "scene Assets/Scenes/Loop.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 " +
           camera + " script QuitAtFrame components Camera\n" + light +
           "object Floor position 0 -1.2 0 scale 8 0.2 8 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object \"Texture Camera\" position 0 0 -3 clear 2 background 0.9 0.9 0.2 1 msaa 0 " +
           camera +
           " components Camera\n"
           "object Screen position 0 0 0 scale 2.4 1.6 0.1 mesh Cube material Screen script FeedbackScreen "
           "components MeshFilter MeshRenderer\n";
}

const char kHardSun[] = "object Sun rotation 40 -30 0 light 1 shadows 1 components Light\n";
const char kSoftSun[] = "object Sun rotation 40 -30 0 light 1 shadows 2 components Light\n";

std::string DepthLoopGame()
{
    return "product Loop\n" + FeedbackAssemblies() +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "scene Assets/Scenes/Loop.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script QuitAtFrame components Camera\n"
           "object \"Depth Camera\" position 0 0 -2.5 clear 2 msaa 0 components Camera\n"
           "object Screen position 0 0 0 scale 2 2 2 mesh Cube material Screen script DepthScreen components "
           "MeshFilter MeshRenderer\n";
}

struct LoopGame
{
    const char* name;
    std::string (*description)();
    const char* created; // the script's line once it made the texture
};

const LoopGame kGames[] = {{"Colour", &ColourLoopGame, "Feedback screen created: True"},
                           {"Depth", &DepthLoopGame, "Depth screen created: True"}};

// The shadowed loops: the statements before the scene, the cameras' words
// and the light.
struct ShadowedLoop
{
    const char* name;
    const char* settings;
    const char* camera;
    const char* light;
};

const ShadowedLoop kShadowedLoops[] = {
    {"HardSun", "", "", kHardSun},
    {"SoftSun", "", "", kSoftSun},
    {"ScreenShadows", "screen-space-shadows\n", "", kSoftSun},
    {"Deferred", "", "rendering-path 3", kHardSun},
    {"Spot", "", "", "object Spot position 0 2 -2 rotation 60 0 0 light 0 light-range 8 shadows 2 components Light\n"},
    {"Point", "", "", "object Lamp position 0 1.5 -1 light 2 light-range 8 shadows 1 components Light\n"}};

struct LoopDevice
{
    const char* name;
    const char* api;
    // What a draw reads of its own colour target: black, or (OpenGL, where
    // the read is undefined and the software rasteriser gives the frame
    // before) left unchecked.
    bool readsBlack;
};

const LoopDevice kLoopDevices[] = {{"OpenGL", "glcore", false},
                                   {"Vulkan", "vulkan", true},
                                   {"D3D12", "d3d12", true},
                                   {"D3D11", "d3d11", true},
                                   {"D3D9", "d3d9", true}};

// Plays the loop on the device to its quit, which the player reaches with
// 0; the colour texture's middle is what the texture camera's draw of the
// screen read of its own target.
void ExpectTheLoopPlays(const std::string& description, const char* created, const LoopDevice& device, bool colour)
{
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-feedback-loop");
    const std::string player = CopyPlayerInto(folder, "Loop");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(description, player + "_Data"), "");
    RunRequest request;
    request.options = std::string("-batchmode -force-") + device.api;
    request.environment = "EGL_PLATFORM=surfaceless";
    request.frame = 20;
    request.name = device.api;
    int status = -1;
    const ForcedRun run = RunPlayerToItsEnd(folder, player, request, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.log << run.printed;
    EXPECT_NE(run.log.find(created), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Quitting at frame 30"), std::string::npos) << run.log;
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    if (device.readsBlack && colour)
    {
        EXPECT_EQ(run.PixelAt(run.width / 2, run.height / 2), "0 0 0") << run.log;
    }
}

using LoopCase = std::tuple<size_t, size_t>;

class FeedbackLoopPlayerTest : public testing::TestWithParam<LoopCase>
{
};

TEST_P(FeedbackLoopPlayerTest, ThePlayerFinishesItsFramesAndQuits)
{
    const auto [gameIndex, deviceIndex] = GetParam();
    const LoopGame& game = kGames[gameIndex];
    ExpectTheLoopPlays(game.description(), game.created, kLoopDevices[deviceIndex],
                       game.description == &ColourLoopGame);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FeedbackLoopPlayerTest,
    testing::Combine(testing::Range(size_t(0), std::size(kGames)), testing::Range(size_t(0), std::size(kLoopDevices))),
    [](const testing::TestParamInfo<LoopCase>& info)
    { return std::string(kGames[std::get<0>(info.param)].name) + "_" + kLoopDevices[std::get<1>(info.param)].name; });

class ShadowedFeedbackLoopPlayerTest : public testing::TestWithParam<LoopCase>
{
};

TEST_P(ShadowedFeedbackLoopPlayerTest, ThePlayerFinishesItsFramesAndQuits)
{
    const auto [loopIndex, deviceIndex] = GetParam();
    const ShadowedLoop& loop = kShadowedLoops[loopIndex];
    ExpectTheLoopPlays(ShadowedLoopGame(loop.settings, loop.camera, loop.light), "Feedback screen created: True",
                       kLoopDevices[deviceIndex], true);
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowedFeedbackLoopPlayerTest,
                         testing::Combine(testing::Range(size_t(0), std::size(kShadowedLoops)),
                                          testing::Range(size_t(0), std::size(kLoopDevices))),
                         [](const testing::TestParamInfo<LoopCase>& info)
                         {
                             return std::string(kShadowedLoops[std::get<0>(info.param)].name) + "_" +
                                    kLoopDevices[std::get<1>(info.param)].name;
                         });
} // namespace
