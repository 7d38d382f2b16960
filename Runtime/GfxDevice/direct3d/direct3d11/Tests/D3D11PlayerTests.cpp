// The built player forced onto Direct3D 11 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, logs its summary, and the screenshot of a frame read back
// from its swap chain holds the clear colour.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
// The composed description played headless, forced onto Direct3D 11.
ForcedRun RunForcedD3D11(TemporaryFolder& folder, const std::string& description, const std::string& environment = "")
{
    return RunForcedPlayer(folder, description, "-force-d3d11 -force-gfx-without-build", environment);
}
} // namespace

TEST(D3D11PlayerTest, ForceD3D11ClearsPresentsAndReadsBackTheCamerasBackground)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-player");
    const ForcedRun run =
        RunForcedD3D11(folder, "product Clear\n"
                               "scene Assets/Scenes/Clear.sorvi\n"
                               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n");
    const std::string& log = run.log;
    EXPECT_NE(log.find("Direct3D:\n    Version:  Direct3D 11.0 [level 11.0]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available in this build"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    ASSERT_FALSE(run.pixels.empty()) << log;
    EXPECT_EQ(run.width, 320u);
    EXPECT_EQ(run.height, 240u);
    // The camera's background colour, at the centre and in a corner.
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The sample's unlit orange cube ahead of the camera: the composer's
// Direct3D programs drawn by the device, the background around it, silent
// under the validation layer.
TEST(D3D11PlayerTest, ForceD3D11DrawsTheUnlitCube)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-cube");
    const ForcedRun run =
        RunForcedD3D11(folder, kUnlitCubeDescription, "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    for (const std::string* where : {&run.printed, &run.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    // The cube's centre, and a corner of the picture.
    EXPECT_EQ(run.PixelAt(160, 120), "255 128 51") << run.log;
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The sample's unlit-texture cube filling most of the picture: the
// procedural checker of 5 cells (white and grey 51) reaches the pixel
// program through the bound view and sampler, its white middle cell between
// grey neighbours, silent under the validation layer.
TEST(D3D11PlayerTest, ForceD3D11DrawsTheProceduralCheckerOfATexturedCube)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-checker");
    const ForcedRun run = RunForcedD3D11(
        folder,
        "product Clear\n"
        "shader \"Sample/Unlit Texture\" unlit-texture\n"
        "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n"
        "scene Assets/Scenes/Clear.sorvi\n"
        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
        "object Cube position 0 0 0 scale 2.5 2.5 2.5 mesh Cube material Checker components MeshFilter MeshRenderer\n",
        "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    for (const std::string* where : {&run.printed, &run.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    EXPECT_EQ(run.PixelAt(160, 120), "255 255 255") << run.log;
    EXPECT_EQ(run.PixelAt(198, 120), "51 51 51");
    EXPECT_EQ(run.PixelAt(160, 82), "51 51 51");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// A cube up and right of the camera's axis lands up and right in the
// picture: neither axis of the projection is mirrored.
TEST(D3D11PlayerTest, ForceD3D11PlacesACubeOffTheAxisWhereItIs)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-offaxis");
    const ForcedRun run = RunForcedD3D11(
        folder, "product Clear\n"
                "shader \"Sample/Unlit Color\" unlit\n"
                "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                "scene Assets/Scenes/Clear.sorvi\n"
                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                "object Box position 1 1 0 mesh Cube material Orange components MeshFilter MeshRenderer\n");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    // (1, 1, 0) seen from 4 units away with a 60-degree view of 320 x 240.
    EXPECT_EQ(run.PixelAt(212, 68), "255 128 51") << run.log;
    EXPECT_EQ(run.PixelAt(212, 172), "49 77 121");
    EXPECT_EQ(run.PixelAt(108, 68), "49 77 121");
}

// The same camera played in a window of a private X server: the screen
// hands the device its window, whose swap chain shows the background.
TEST(D3D11PlayerTest, ForceD3D11ShowsTheCamerasBackgroundInAWindow)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    TemporaryFolder folder("sorvi-d3d11-window");
    // The player stays up after its screenshot, so the window can be read.
    RunRequest request;
    request.options = "-force-d3d11 -force-gfx-without-build";
    request.environment = "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation";
    request.display = xvfb.Display();
    long long pixel = -1;
    request.whileUp = [&](const RunFiles&) { pixel = WindowCentrePixel(xvfb.Display(), "Clear"); };
    const ForcedRun run = RunComposedPlayer(folder,
                                            "product Clear\n"
                                            "scene Assets/Scenes/Clear.sorvi\n"
                                            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                                            request);
    const std::string frame = std::to_string(kFrame);
    const std::string &log = run.log, &printed = run.printed;
    EXPECT_NE(log.find("Screenshot of frame " + frame), std::string::npos) << log;
    EXPECT_NE(log.find("Direct3D 11.0 [level 11.0]"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d11: swap chain"), std::string::npos) << log;
    for (const std::string* where : {&printed, &log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    EXPECT_EQ(pixel, (49 << 16) | (77 << 8) | 121) << std::hex << pixel << "\n" << log;
}

// A project in linear colour space: the unlit orange cube and the camera's
// background read back from the Direct3D 11 swap chain as the OpenGL
// device shows them (through sRGB back buffers, not too dark).
TEST(D3D11PlayerTest, ALinearColourSpaceProjectLooksAsOnOpenGL)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::string description = "product Clear\n"
                                    "color-space linear\n"
                                    "shader \"Sample/Unlit Color\" unlit\n"
                                    "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                                    "scene Assets/Scenes/Clear.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                    "object Box position 0 0 0 mesh Cube material Orange components MeshFilter "
                                    "MeshRenderer\n";
    TemporaryFolder d3d11Folder("sorvi-d3d11-linear");
    const ForcedRun d3d11 =
        RunForcedPlayer(d3d11Folder, description, "-force-d3d11", "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    TemporaryFolder glFolder("sorvi-d3d11-linear-gl");
    const ForcedRun gl = RunForcedPlayer(glFolder, description, "-force-glcore", "EGL_PLATFORM=surfaceless");
    ASSERT_FALSE(d3d11.pixels.empty()) << d3d11.log;
    ASSERT_FALSE(gl.pixels.empty()) << gl.log;
    EXPECT_NE(d3d11.log.find("Direct3D 11.0 [level 11.0]"), std::string::npos) << d3d11.log;
    for (const std::string* where : {&d3d11.printed, &d3d11.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    // The cube's centre and a corner of the background.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{160, 120}, {5, 5}})
        EXPECT_EQ(d3d11.PixelAt(x, y), gl.PixelAt(x, y)) << x << " " << y << "\n" << d3d11.log;
}
