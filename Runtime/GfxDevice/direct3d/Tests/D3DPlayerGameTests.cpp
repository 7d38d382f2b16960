// A small game of a user's own, composed and played by the built player on
// each Direct3D device as its flag asks (no other option): a terrain with a
// tree and a lit ball in a window-sized run, and a cube in batch mode, whose
// screenshot is the whole frame at the screen's size.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
// The three channels of a "r g b" pixel.
struct Rgb
{
    int r = -1, g = -1, b = -1;
};
Rgb Channels(const std::string& pixel)
{
    Rgb rgb;
    if (sscanf(pixel.c_str(), "%d %d %d", &rgb.r, &rgb.g, &rgb.b) != 3)
        return {};
    return rgb;
}

// What no run of a composed game may log.
void ExpectCleanLog(const std::string& log)
{
    for (const char* line : {"was not built from editor", "Assertion", "Invalid argument passed to GetUploadFormat",
                             "Possible device removal", "ReadPixels outside"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

class D3DPlayerGameTest : public testing::TestWithParam<const char*>
{
};

// The terrain game: the terrain's green, the lit ball and the sky.
TEST_P(D3DPlayerGameTest, ATerrainWithATreeAndALitBallDraws)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d-terrain");
    const ForcedRun run = RunForcedPlayer(folder, kTerrainGameDescription, std::string("-force-") + GetParam());
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    ExpectCleanLog(run.log + run.printed);
    // The terrain 3 units beyond its near edge, left of the ball: its green.
    const Rgb ground = Channels(run.PixelAt(40, 170));
    EXPECT_TRUE(ground.g > ground.r + 20 && ground.g > ground.b + 20) << run.PixelAt(40, 170);
    // The ball's middle: lit grey, neither the background nor black.
    const Rgb ball = Channels(run.PixelAt(201, 161));
    EXPECT_TRUE(ball.r > 60 && std::abs(ball.r - ball.g) < 12 && std::abs(ball.g - ball.b) < 12)
        << run.PixelAt(201, 161);
    // The sky above the horizon keeps the background.
    EXPECT_EQ(run.PixelAt(160, 20), "49 77 121");
}

INSTANTIATE_TEST_SUITE_P(Devices, D3DPlayerGameTest, testing::Values("d3d12", "d3d11"));

class D3DBatchScreenshotTest : public testing::TestWithParam<const char*>
{
};

// In batch mode the back buffers take the screen's size, the size asked on
// the command line or else the headless monitor's (1024 x 768), and the
// screenshot is the frame rendered at that size; so on the Vulkan device,
// whose batch back buffer is an image of its own too.
TEST_P(D3DBatchScreenshotTest, TheScreenshotIsTheWholeFrameAtTheScreensSize)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const struct
    {
        const char* screen;
        uint32_t width, height;
    } cases[] = {{"", 1024, 768}, {"-screen-width 400 -screen-height 300", 400, 300}};
    for (const auto& c : cases)
    {
        TemporaryFolder folder("sorvi-d3d-batch");
        const ForcedRun run = RunForcedPlayer(folder, kUnlitCubeDescription,
                                              std::string("-batchmode -force-") + GetParam(), "", c.screen);
        ASSERT_FALSE(run.pixels.empty()) << c.screen << "\n" << run.log;
        ExpectCleanLog(run.log + run.printed);
        EXPECT_EQ(run.width, c.width) << c.screen;
        EXPECT_EQ(run.height, c.height) << c.screen;
        EXPECT_EQ(run.PixelAt(c.width / 2, c.height / 2), "255 128 51") << c.screen;
        EXPECT_EQ(run.PixelAt(5, 5), "49 77 121") << c.screen;
        EXPECT_EQ(run.PixelAt(c.width - 5, c.height - 5), "49 77 121") << c.screen;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, D3DBatchScreenshotTest, testing::Values("d3d12", "d3d11", "d3d9", "vulkan"));
} // namespace

namespace
{
// The player run headless on lavapipe until it ends by itself, with the
// screenshot of the frame (none for 0): what it logged and printed, and its
// wait status.
std::string RunUntilExit(TemporaryFolder& folder, const std::string& player, const std::string& options, int frame,
                         int& status)
{
    RunRequest request;
    request.options = options;
    request.screen = "";
    request.frame = frame;
    const ForcedRun run = RunPlayerToItsEnd(folder, player, request, status);
    return run.log + run.printed;
}

class D3DBatchQuitTest : public testing::TestWithParam<const char*>
{
};

// The terrain game with an MSAA camera whose script (the sample's status
// behaviour) quits after 3 s of game time in batch mode: every frame's work
// runs in its frame, and the quitting player ends cleanly.
TEST_P(D3DBatchQuitTest, AnMsaaTerrainGameQuitsCleanly)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::filesystem::path build = TestBuildFolder();
    const std::string script = (build / "Player" / "SorviPlayer_Data" / "Managed" / "Assembly-CSharp.dll").string();
    ASSERT_TRUE(std::filesystem::exists(script)) << "the sample game is built beside the player";
    TemporaryFolder folder("sorvi-d3d-quit");
    const std::string player = CopyPlayerInto(folder, "Quit");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder("product Quit\n"
                            "assembly " +
                                (build / "Managed" / "SorviEngine.dll").string() + "\nassembly " + script +
                                "\n"
                                "shader \"Sample/Lit Color\" lit\n"
                                "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
                                "scene Assets/Scenes/Quit.sorvi\n"
                                "object \"Main Camera\" position 0 2 -5 script SampleStatus clear 2 components Camera\n"
                                "object \"Directional Light\" rotation 50 -30 0 light 1 components Light\n"
                                "object Pine position 0 -50 0 mesh Cube material Grey components MeshFilter "
                                "MeshRenderer\n"
                                "object Ball position 1 1 0 mesh Sphere material Grey components MeshFilter "
                                "MeshRenderer\n"
                                "terrain Forest resolution 33 size 40 2 40\n"
                                "terrain-layer Forest color 0.3 0.62 0.2 1 tile 10 10\n"
                                "terrain-tree-prototype Forest Pine\n"
                                "terrain-tree Forest 0 0.45 0.2 scale 2 2\n"
                                "object Ground position -20 0 0 terrain-data Forest components Terrain\n",
                            player + "_Data"),
              "");
    int status = 0;
    const std::string log = RunUntilExit(folder, player, std::string("-batchmode -force-") + GetParam(), 0, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
    EXPECT_NE(log.find("Sample: quitting after"), std::string::npos) << log;
    ExpectCleanLog(log);
}

INSTANTIATE_TEST_SUITE_P(Devices, D3DBatchQuitTest, testing::Values("d3d12", "d3d11"));
} // namespace

namespace
{
class D3DSamplePlayTest : public testing::TestWithParam<const char*>
{
};

// The bundled sample game, as the build composes it, played in batch mode
// to its own quit: every shader it draws with has the device's programs, so
// nothing is said about missing programs or unsupported shaders.
TEST_P(D3DSamplePlayTest, TheSampleGamePlaysToItsQuitWithoutAnErrorLine)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::filesystem::path player = TestBuildFolder() / "Player" / "SorviPlayer";
    ASSERT_TRUE(std::filesystem::exists(player.string() + "_Data")) << "the sample game is built beside the player";
    TemporaryFolder folder("sorvi-d3d-sample");
    int status = 0;
    const std::string log =
        RunUntilExit(folder, player.string(), std::string("-batchmode -force-") + GetParam(), 20, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
    EXPECT_NE(log.find("Screenshot of frame 20 written"), std::string::npos) << log;
    EXPECT_NE(log.find("Sample: quitting after"), std::string::npos) << log;
    ExpectCleanLog(log);
    for (const char* line : {"Failed to find expected binary shader data", "shader program type is unrecognised",
                             "Shader Unsupported", "is not supported on this GPU"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Devices, D3DSamplePlayTest, testing::Values("d3d9", "d3d11", "d3d12"));
} // namespace

namespace
{
class D3DCanvasTest : public testing::TestWithParam<const char*>
{
};

// An overlay canvas whose script fills its renderer's mesh (which the
// canvas uploads into a default buffer): its 200 x 100 quad of (0, 0.5, 1)
// at the screen's centre over the camera's background.
TEST_P(D3DCanvasTest, AnOverlayCanvasDrawsItsQuad)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::filesystem::path build = TestBuildFolder();
    TemporaryFolder folder("sorvi-d3d-canvas");
    const ForcedRun run =
        RunForcedPlayer(folder,
                        "product Clear\n"
                        "assembly " +
                            (build / "Managed" / "SorviEngine.dll").string() + "\nassembly " +
                            (build / "Player" / "D3DCanvasQuad" / "Assembly-CSharp.dll").string() +
                            "\n"
                            "scene Assets/Scenes/Clear.sorvi\n"
                            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                            "object Canvas canvas-mode 0 components Canvas\n"
                            "object Quad parent Canvas script CanvasQuad components CanvasRenderer\n",
                        std::string("-force-") + GetParam());
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    ExpectCleanLog(run.log + run.printed);
    EXPECT_NE(run.log.find("Canvas quad set for 320 x 240"), std::string::npos) << run.log;
    EXPECT_EQ(run.PixelAt(160, 120), "0 128 255") << run.log;
    EXPECT_EQ(run.PixelAt(65, 75), "0 128 255");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
    EXPECT_EQ(run.PixelAt(160, 60), "49 77 121");
}

INSTANTIATE_TEST_SUITE_P(Devices, D3DCanvasTest, testing::Values("d3d12", "d3d11"));
} // namespace
