// A game's image effects played by the built player on every device: the
// camera's scripts with "OnRenderImage" run as its effects, the opaque one
// after the opaque objects, the two final ones chained through "ImageEffects
// Temp", and the last one, which inverts the picture, shows on the
// screenshot. A last effect that blits a scene material covers the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
// The description's first lines: the product, the engine's assembly and the
// effects' scripts, the unlit shader.
std::string EffectsHead(const char* product)
{
    return std::string("product ") + product + "\nassembly " + BuiltEngineAssembly() + "\nassembly " +
           (TestBuildFolder() / "Player" / "ImageEffects" / "Assembly-CSharp.dll").string() +
           "\nshader \"Sample/Unlit Color\" unlit\n";
}

std::string EffectsGame()
{
    return EffectsHead("Effects") +
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
           "scene Assets/Scenes/Effects.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script FinalCopy script InvertPicture "
           "script OpaqueCopy components Camera\n"
           // Up and to the left: a picture turned over on the way shows.
           "object Box position -1 0.6 0 scale 0.8 0.8 0.8 mesh Cube material Orange components MeshFilter "
           "MeshRenderer\n";
}

struct Device
{
    const char* name;
    const char* api;
};

// The effect reads its source back with Texture2D.ReadPixels, which keeps a
// render texture's rows from the bottom on every device.
const Device kDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

// The pixel is within a few steps of the colour in every channel.
::testing::AssertionResult Near(const ForcedRun& run, uint32_t x, uint32_t y, int r, int g, int b)
{
    const size_t at = (size_t(y) * run.width + x) * 3;
    if (at + 2 >= run.pixels.size())
        return ::testing::AssertionFailure() << "no pixel at " << x << ", " << y;
    const int got[3] = {run.pixels[at], run.pixels[at + 1], run.pixels[at + 2]};
    const int want[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 6)
            return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << run.PixelAt(x, y)
                                                 << ", not " << r << " " << g << " " << b;
    return ::testing::AssertionSuccess();
}

// The composed game played headless on the device, its files named after the run.
ForcedRun PlayHeadless(TemporaryFolder& folder, const std::string& player, const Device& device,
                       const std::string& name)
{
    RunRequest request;
    request.options = std::string("-batchmode -force-") + device.api;
    request.environment = "EGL_PLATFORM=surfaceless";
    request.name = name;
    return RunPlayer(folder, player, request);
}

class ImageEffectPlayerTest : public testing::TestWithParam<size_t>
{
};

TEST_P(ImageEffectPlayerTest, TheCamerasScriptEffectsRunInOrderAndInvertThePicture)
{
    const Device& device = kDevices[GetParam()];
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-image-effects");
    const std::string player = CopyPlayerInto(folder, "Effects");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(EffectsGame(), player + "_Data"), "");
    const ForcedRun run = PlayHeadless(folder, player, device, "player");
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    EXPECT_NE(run.log.find("Forcing GfxDevice: "), std::string::npos) << run.log;

    // One frame's calls, in the camera's order: the opaque effect (reading a
    // copy of the texture it writes), then the final chain in component order.
    const size_t opaque = run.log.find("Effect OpaqueCopy: ImageEffects Temp -> ");
    const size_t copy = run.log.find("Effect FinalCopy: ");
    const size_t invert = run.log.find("Effect InvertPicture: ImageEffects Temp -> ");
    ASSERT_NE(opaque, std::string::npos) << run.log;
    ASSERT_NE(copy, std::string::npos) << run.log;
    ASSERT_NE(invert, std::string::npos) << run.log;
    EXPECT_LT(opaque, copy) << run.log;
    EXPECT_LT(copy, invert) << run.log;
    const std::string copyLine = run.log.substr(copy, run.log.find('\n', copy) - copy);
    EXPECT_NE(copyLine.find(" -> ImageEffects Temp"), std::string::npos) << copyLine;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("RenderTexture.Create failed"), std::string::npos) << run.log;

    // The background (49, 77, 121) and the orange box (255, 128, 51),
    // inverted, the box where it stands.
    ASSERT_EQ(run.width, 320u);
    ASSERT_EQ(run.height, 240u);
    const uint32_t boxRow = 88;
    EXPECT_TRUE(Near(run, 5, 5, 206, 178, 134));
    EXPECT_TRUE(Near(run, 104, boxRow, 0, 127, 204));
    EXPECT_TRUE(Near(run, 104, 240 - boxRow, 206, 178, 134)) << "the picture is upside down";
    EXPECT_TRUE(Near(run, 216, boxRow, 206, 178, 134)) << "the picture is mirrored";
}

INSTANTIATE_TEST_SUITE_P(Devices, ImageEffectPlayerTest, testing::Range<size_t>(0, std::size(kDevices)),
                         [](const testing::TestParamInfo<size_t>& info) { return kDevices[info.param].name; });

// A flat green material blitted by the camera's last effect, straight onto
// the screen or through a temporary texture: either way the screen is green.
// The material's pass culls back faces and tests depth, as a scene
// material does, against a back buffer whose depth no camera has cleared.
std::string MaterialBlitGame(const char* script)
{
    return EffectsHead("Blits") +
           "material Green \"Sample/Unlit Color\" color 0 1 0 1\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
           "scene Assets/Scenes/Blits.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script " +
           std::string(script) +
           " components Camera\n"
           "object Box position 0 0 0 mesh Cube material Orange components MeshFilter MeshRenderer\n"
           // Behind the camera: only the effect draws its material.
           "object Swatch position 0 0 -10 mesh Cube material Green components MeshFilter MeshRenderer\n";
}

// The two effects of the fixture's assembly.
const char* const kBlitScripts[] = {"MaterialBlit", "MaterialBlitThroughTemporary"};

using BlitCase = std::tuple<size_t, size_t>;

class MaterialBlitPlayerTest : public testing::TestWithParam<BlitCase>
{
};

TEST_P(MaterialBlitPlayerTest, TheMaterialCoversTheScreen)
{
    const auto [deviceIndex, scriptIndex] = GetParam();
    const Device& device = kDevices[deviceIndex];
    const char* script = kBlitScripts[scriptIndex];
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-material-blit");
    const std::string player = CopyPlayerInto(folder, "Blits");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(MaterialBlitGame(script), player + "_Data"), "");
    const ForcedRun run = PlayHeadless(folder, player, device, std::string(device.api) + script);
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    const size_t said = run.log.find(std::string("Effect ") + script + ": ");
    ASSERT_NE(said, std::string::npos) << run.log;
    const std::string line = run.log.substr(said, run.log.find('\n', said) - said);
    EXPECT_NE(line.find(" -> screen"), std::string::npos) << line;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    size_t green = 0;
    const size_t pixels = size_t(run.width) * run.height;
    for (size_t p = 0; p < pixels; ++p)
    {
        const uint8_t* rgb = &run.pixels[p * 3];
        green += rgb[0] <= 6 && rgb[1] >= 249 && rgb[2] <= 6;
    }
    std::printf("%s %s: %.2f %% of the pixels green, the centre %s\n", device.name, script,
                pixels == 0 ? 0.0 : 100.0 * double(green) / double(pixels),
                run.PixelAt(run.width / 2, run.height / 2).c_str());
    EXPECT_EQ(green, pixels) << "the centre is " << run.PixelAt(run.width / 2, run.height / 2) << ", the corner "
                             << run.PixelAt(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, MaterialBlitPlayerTest,
                         testing::Combine(testing::Range<size_t>(0, std::size(kDevices)),
                                          testing::Range<size_t>(0, std::size(kBlitScripts))),
                         [](const testing::TestParamInfo<BlitCase>& info) {
                             return std::string(kDevices[std::get<0>(info.param)].name) + "_" +
                                    kBlitScripts[std::get<1>(info.param)];
                         });
} // namespace
