// The built player forced onto Direct3D 12 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, prints its summary and runs the camera's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
constexpr int kD3D12Frame = 20;

// A headless run forced onto Direct3D 12 whose screenshot is of frame
// kD3D12Frame.
RunRequest ForcedD3D12(const std::string& environment = "")
{
    RunRequest request;
    request.options = "-force-d3d12 -force-gfx-without-build";
    request.environment = environment;
    request.frame = kD3D12Frame;
    return request;
}

ForcedRun RunForcedD3D12(TemporaryFolder& folder, const std::string& description)
{
    return RunComposedPlayer(folder, description, ForcedD3D12());
}
} // namespace

TEST(D3D12PlayerTest, ForceD3D12BringsTheDeviceUpAndRunsTheCamerasFrames)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d12-player");
    const ForcedRun run =
        RunForcedD3D12(folder, "product Clear\n"
                               "scene Assets/Scenes/Clear.sorvi\n"
                               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n");
    const std::string& log = run.log;
    EXPECT_NE(log.find("Direct3D:\n    Version:         Direct3D 12 [level 11.0]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available in this build"), std::string::npos) << log;
    EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kD3D12Frame)), std::string::npos) << log;
    EXPECT_NE(log.find("d3d12: loaded!"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: swapchain"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not switch resolution"), std::string::npos) << log;
    // The screenshot holds the camera's background colour.
    ASSERT_FALSE(run.pixels.empty()) << log;
    EXPECT_EQ(run.width, 320u);
    EXPECT_EQ(run.height, 240u);
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
}

// The sample's unlit orange cube ahead of the camera: the composer's
// Direct3D programs drawn by the device, the background around it.
TEST(D3D12PlayerTest, ForceD3D12DrawsTheUnlitCube)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d12-cube");
    const ForcedRun run = RunForcedD3D12(folder, kUnlitCubeDescription);
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    EXPECT_EQ(run.log.find("d3d12: could not"), std::string::npos) << run.log;
    // The cube's centre, and a corner of the picture.
    EXPECT_EQ(run.PixelAt(160, 120), "255 128 51") << run.log;
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The same cube played in a window of a private X server: the swap chain
// presents on the window, which shows the cube, with the validation layer on.
TEST(D3D12PlayerTest, ForceD3D12ShowsTheUnlitCubeInAWindow)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    TemporaryFolder folder("sorvi-d3d12-window");
    // The player stays up after its screenshot, so the window can be read.
    RunRequest request = ForcedD3D12("VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    request.display = xvfb.Display();
    long long pixel = -1;
    request.whileUp = [&](const RunFiles&) { pixel = WindowCentrePixel(xvfb.Display(), "Clear"); };
    const ForcedRun run = RunComposedPlayer(folder, kUnlitCubeDescription, request);
    const std::string frame = std::to_string(kD3D12Frame);
    const std::string &log = run.log, &printed = run.printed;
    EXPECT_NE(log.find("Screenshot of frame " + frame), std::string::npos) << log;
    EXPECT_NE(log.find("Direct3D 12 [level 11.0]"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: swapchain"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: could not"), std::string::npos) << log;
    for (const std::string* where : {&printed, &log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    // The window shows the cube's orange.
    EXPECT_EQ(pixel, (255 << 16) | (128 << 8) | 51) << std::hex << pixel << "\n" << log;
}

// Cubes of the sample's other shaders, drawn with the programs lowered from
// their SPIR-V: the lit grey cube under a white sun behind the camera shows
// albedo x (ambient / 2 + light) with the default ambient colour (0.212,
// 0.227, 0.259), of which the shader adds half; a procedural checker of 5
// cells (white and grey 51) on a face filling most of the picture shows its
// white middle cell and grey neighbours. The corner shows the background.
TEST(D3D12PlayerTest, ForceD3D12DrawsTheLitAndTexturedCubes)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const struct Case
    {
        const char* name;
        const char* objects;
        std::vector<std::pair<std::pair<uint32_t, uint32_t>, const char*>> pixels;
    } cases[] = {
        {"lit",
         "shader \"Sample/Lit Color\" lit\n"
         "material Grey \"Sample/Lit Color\" color 0.5 0.5 0.5 1\n"
         "scene Assets/Scenes/Clear.sorvi\n"
         "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
         "object Sun light 1 color 1 1 1 1 intensity 1 components Light\n"
         "object Cube mesh Cube material Grey components MeshFilter MeshRenderer\n",
         {{{160, 120}, "141 142 144"}, {{5, 5}, "49 77 121"}}},
        {"checker",
         "shader \"Sample/Unlit Texture\" unlit-texture\n"
         "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n"
         "scene Assets/Scenes/Clear.sorvi\n"
         "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
         "object Cube position 0 0 0 scale 2.5 2.5 2.5 mesh Cube material Checker components MeshFilter "
         "MeshRenderer\n",
         {{{160, 120}, "255 255 255"}, {{198, 120}, "51 51 51"}, {{160, 82}, "51 51 51"}, {{5, 5}, "49 77 121"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder("sorvi-d3d12-cubes");
        const ForcedRun run = RunForcedD3D12(folder, std::string("product Clear\n") + c.objects);
        ASSERT_FALSE(run.pixels.empty()) << run.log;
        EXPECT_EQ(run.log.find("d3d12: could not"), std::string::npos) << run.log;
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(run.PixelAt(at.first, at.second), expected) << at.first << ", " << at.second;
    }
}

// The built player's own sample game through Direct3D 12 on lavapipe: the
// screenshot shows the game's objects, as the OpenGL device draws them (the
// cube's orange, the grey ground across the middle, the green hills behind).
TEST(D3D12PlayerTest, ForceD3D12PlaysTheSampleGameWithItsObjects)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::filesystem::path player = TestBuildFolder() / "Player" / "SorviPlayer";
    ASSERT_TRUE(std::filesystem::exists(player.string() + "_Data")) << "the sample game is built beside the player";
    TemporaryFolder folder("sorvi-d3d12-sample");
    const ForcedRun run = RunPlayer(folder, player.string(), ForcedD3D12());
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    EXPECT_NE(run.log.find("Forcing GfxDevice: Direct3D 12"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("d3d12: could not"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("RenderTexture.Create failed"), std::string::npos) << run.log;
    int orange = 0, ground = 0, green = 0, dark = 0;
    for (size_t at = 0; at + 2 < run.pixels.size(); at += 3)
    {
        const int r = run.pixels[at], g = run.pixels[at + 1], b = run.pixels[at + 2];
        orange += r > 240 && g > 100 && g < 150 && b < 80;
        ground += std::abs(r - g) < 12 && std::abs(g - b) < 16 && r > 120 && r < 220;
        green += g > r + 40 && g > b + 40;
        dark += r < 8 && g < 8 && b < 8;
    }
    const int pixels = int(run.width * run.height);
    EXPECT_GT(orange, 300) << "the cube and the walker";
    EXPECT_GT(ground, pixels / 8) << "the ground";
    EXPECT_GT(green, 300) << "the hills";
    // No part of the frame is left undrawn (the camera's image reaches the
    // back buffer whole).
    EXPECT_LT(dark, pixels / 50);
    // The sky behind the objects, high and just above the horizon on the
    // right, where nothing passes: the gradient from the ground colour to the
    // zenith colour by the view direction's height (the camera looks along z
    // with a vertical field of view of 60 degrees).
    for (const uint32_t y : {8u, 100u})
    {
        SCOPED_TRACE(y);
        const uint32_t x = 300;
        const float halfHeight = std::tan(30.0f * 3.14159265f / 180.0f);
        const float dx = ((x + 0.5f) / (run.width / 2.0f) - 1.0f) * halfHeight * run.width / run.height;
        const float dy = (1.0f - (y + 0.5f) / (run.height / 2.0f)) * halfHeight;
        const float t = dy / std::sqrt(dx * dx + dy * dy + 1.0f) * 0.5f + 0.5f;
        for (int c = 0; c < 3; ++c)
        {
            const float expected = 255.0f * (kSkyGroundColor[c] + (kSkyZenithColor[c] - kSkyGroundColor[c]) * t);
            EXPECT_NEAR(run.pixels[(size_t(y) * run.width + x) * 3 + c], expected, 2.0f) << run.PixelAt(x, y);
        }
    }
}
