// What a game meets of each device's capabilities, through the built player
// on composed data folders: a render texture whose sides are not powers of
// two, linear rendering, a forced device the build has no programs for, and
// the rows ReadPixels reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Tools/Testing/DevicePlayerRun.h"

namespace
{
using namespace DevicePlayer;

struct Device
{
    const char* name;
    const char* option;
};

const Device kDevices[] = {{"OpenGL Core", "-force-glcore"},
                           {"Vulkan", "-force-vulkan"},
                           {"Direct3D 12", "-force-d3d12"},
                           {"Direct3D 11", "-force-d3d11"},
                           {"Direct3D 9", "-force-d3d9"}};

std::string ProbeAssembly()
{
    return (TestBuildFolder() / "Player" / "DeviceCapsProbe" / "Assembly-CSharp.dll").string();
}

// An unlit cube (orange unless a colour is given) before a camera whose
// script makes the 300 x 200 render texture, with the extra statements (a
// colour space, say).
std::string ProbeGame(const std::string& extra, const std::string& colour = "color 1 0.5 0.2 1")
{
    return "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() + "\n" + extra +
           "shader \"Sample/Unlit Color\" unlit\n"
           "material Paint \"Sample/Unlit Color\" " +
           colour +
           "\n"
           "scene Assets/Scenes/Caps.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script RenderTextureProbe components Camera\n"
           "object Box position 0 0 0 mesh Cube material Paint components MeshFilter MeshRenderer\n";
}

// The built player placed in the folder as "Caps" with the game composed as
// its data folder; player stays empty (and the test has failed) when either
// went wrong.
void ComposeCaps(const TemporaryFolder& folder, const std::string& game, std::string& player)
{
    const std::string placed = CopyPlayerInto(folder, "Caps");
    ASSERT_FALSE(placed.empty());
    ASSERT_EQ(ComposeFolder(game, placed + "_Data"), "");
    player = placed;
}

void ExpectScreenshot(const ForcedRun& run)
{
    EXPECT_NE(run.log.find("Screenshot of frame"), std::string::npos) << run.log << run.printed;
}

// Each channel of the run's centre pixel is near the value.
void ExpectCentreNear(const ForcedRun& run, int value)
{
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    std::istringstream centre(run.PixelAt(run.width / 2, run.height / 2));
    for (int c = 0, channel = 0; c < 3 && centre >> channel; ++c)
        EXPECT_NEAR(channel, value, 2) << run.PixelAt(run.width / 2, run.height / 2);
}

// The mean channel difference of two screenshots of one size (255: of
// different sizes).
double MeanDifference(const ForcedRun& a, const ForcedRun& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 255.0;
    uint64_t sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += uint64_t(std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return double(sum) / double(a.pixels.size());
}

// The mean difference of the red channels of two screenshots' centre boxes
// of 120 x 120 pixels, the second's red turned over (255 - red) when asked.
double MeanRedDifference(const ForcedRun& a, const ForcedRun& b, bool turned)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty() || b.pixels.empty())
        return 255.0;
    constexpr uint32_t kSide = 120;
    uint64_t sum = 0;
    for (uint32_t y = a.height / 2 - kSide / 2; y < a.height / 2 + kSide / 2; ++y)
        for (uint32_t x = a.width / 2 - kSide / 2; x < a.width / 2 + kSide / 2; ++x)
        {
            const size_t at = (size_t(y) * a.width + x) * 3;
            const int other = turned ? 255 - int(b.pixels[at]) : int(b.pixels[at]);
            sum += uint64_t(std::abs(int(a.pixels[at]) - other));
        }
    return double(sum) / double(kSide * kSide);
}

// A game composed once and played headless in batch mode on each of the
// devices in turn: what each run must show (a run without a screenshot ends
// the case when it needs the picture), then what the runs show together,
// each by the name of its option after "-force-".
struct EveryDeviceCase
{
    const char* name;
    std::string (*game)();
    void (*check)(const Device& device, const ForcedRun& run);
    bool needsPicture = false;
    void (*compare)(std::map<std::string, ForcedRun>& runs) = nullptr;
    std::vector<Device> devices = {std::begin(kDevices), std::end(kDevices)};
};

const EveryDeviceCase kEveryDeviceCases[] = {
    {"ARenderTextureOfThreeHundredByTwoHundredIsMadeOnEveryDevice", [] { return ProbeGame("", "color 1 0.5 0.2 1"); },
     [](const Device& device, const ForcedRun& run)
     {
         ExpectScreenshot(run);
         const std::string& log = run.log;
         EXPECT_NE(log.find(std::string("Forcing GfxDevice: ") + device.name), std::string::npos);
         EXPECT_NE(log.find("RenderTexture 300 x 200 created: True"), std::string::npos) << log;
         EXPECT_EQ(log.find("non-power-of-two"), std::string::npos) << log;
     }},
    // In linear colour space every device plays as forced, and an unlit grey
    // that is 0.5 in linear terms (the material's colour is given in sRGB and
    // converted) is written out encoded, as about 188 of 255; without the sRGB
    // write it would be 128.
    {"LinearColourSpacePlaysOnEveryDevice",
     [] { return ProbeGame("color-space linear\n", "color 0.7354 0.7354 0.7354 1"); },
     [](const Device& device, const ForcedRun& run)
     {
         ExpectScreenshot(run);
         EXPECT_NE(run.log.find(std::string("Forcing GfxDevice: ") + device.name), std::string::npos) << run.log;
         EXPECT_EQ(run.log.find("Your GPU"), std::string::npos) << run.log;
         EXPECT_EQ(run.log.find("doesn't support linear rendering"), std::string::npos) << run.log;
         ExpectCentreNear(run, 188);
     }},
    // In linear colour space an sRGB texture is read decoded: texels of 188
    // (0.5 in linear terms) on an unlit square come out as 188 again, not as
    // 224.
    {"LinearColourSpaceReadsSRGBTexturesOnEveryDevice",
     []
     {
         return "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() +
                "\ncolor-space linear\n"
                "shader \"Sample/Unlit Texture\" unlit-texture\n"
                "material Screen \"Sample/Unlit Texture\"\n"
                "scene Assets/Scenes/Caps.sorvi\n"
                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                "object Screen position 0 0 0 scale 2 2 2 mesh Cube material Screen script GreyTexture "
                "components MeshFilter MeshRenderer\n";
     },
     [](const Device&, const ForcedRun& run)
     {
         EXPECT_NE(run.log.find("Grey texture given"), std::string::npos) << run.log;
         EXPECT_EQ(run.log.find("doesn't support linear rendering"), std::string::npos) << run.log;
         ExpectCentreNear(run, 188);
     }},
    // A render texture of 512 x 512 with automatic mips, which a second camera
    // renders a finely checkered cube into, shown on a small cube: every
    // device keeps the mips, and Direct3D 9 samples their lower levels as
    // Direct3D 11 does over the same layers beneath (its first level alone
    // would alias).
    {"AnAutomaticallyMipmappedRenderTextureGetsItsLowerLevelsOnEveryDevice",
     []
     {
         const std::string scripts = (TestBuildFolder() / "Player" / "DevicePictures" / "Assembly-CSharp.dll").string();
         return "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + scripts + "\n" +
                "shader \"Sample/Unlit Texture\" unlit-texture\n"
                "material Checker \"Sample/Unlit Texture\" procedural-checker 48 9\n"
                "material Screen \"Sample/Unlit Texture\"\n"
                "scene Assets/Scenes/Caps.sorvi\n"
                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                "object \"Texture Camera\" position 100 0 -1.2 clear 2 background 0.9 0.9 0.2 1 msaa 0 "
                "components Camera\n"
                "object Subject position 100 0 0 rotation 25 35 0 mesh Cube material Checker components "
                "MeshFilter MeshRenderer\n"
                "object Screen position 0 0 0 mesh Cube material Screen script MipScreen "
                "components MeshFilter MeshRenderer\n";
     },
     [](const Device&, const ForcedRun& run)
     { EXPECT_NE(run.log.find("Mip screen: 512 x 512, mips True"), std::string::npos) << run.log; },
     true,
     [](std::map<std::string, ForcedRun>& runs)
     { EXPECT_LT(MeanDifference(runs["d3d9"], runs["d3d11"]), 0.1) << runs["d3d9"].log; }},
    // A camera renders a turned cube into a render texture of the depth
    // format, shown on a square facing the main camera: the texture's red
    // channel holds the cube's depth on every device, as on Direct3D 12 (whose
    // depth textures were always native): turned over on Direct3D 9, whose
    // depth is not reversed. Direct3D 9 and lavapipe repeat depth in green and
    // blue.
    {"ADepthRenderTextureHoldsDepthOnEveryDevice",
     []
     {
         return "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() + "\n" +
                "shader \"Sample/Unlit Color\" unlit\n"
                "shader \"Sample/Unlit Texture\" unlit-texture\n"
                "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                "material Screen \"Sample/Unlit Texture\"\n"
                "scene Assets/Scenes/Caps.sorvi\n"
                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                "object \"Depth Camera\" position 100 0 -2.5 clear 2 msaa 0 components Camera\n"
                "object Subject position 100 0 0 rotation 25 35 0 mesh Cube material Orange components "
                "MeshFilter MeshRenderer\n"
                "object Screen position 0 0 0 scale 2 2 2 mesh Cube material Screen script DepthScreen "
                "components MeshFilter MeshRenderer\n";
     },
     [](const Device&, const ForcedRun& run)
     { EXPECT_NE(run.log.find("Depth screen created: True"), std::string::npos) << run.log; },
     true,
     [](std::map<std::string, ForcedRun>& runs)
     {
         for (const char* name : {"vulkan", "d3d11", "d3d9"})
             EXPECT_LT(MeanRedDifference(runs[name], runs["d3d12"], std::string(name) == "d3d9"), 1.0) << name;
     }},
    // A forced device the build has no programs for falls back with one line
    // to the build's OpenGL core at core's own level (not the forced ES
    // level), so its programs are found and it draws what OpenGL core draws.
    {"AForcedDeviceTheBuildHasNoProgramsForFallsBackWithOneLine",
     [] { return ProbeGame(""); },
     [](const Device& device, const ForcedRun& run)
     {
         ExpectScreenshot(run);
         EXPECT_NE(run.log.find("RenderTexture 300 x 200 created: True"), std::string::npos) << run.log;
         EXPECT_NE(run.log.find("GLES:     0"), std::string::npos) << run.log;
         EXPECT_EQ(run.log.find("Context level  <OpenGL ES"), std::string::npos) << run.log;
         for (const char* line : {"Failed to find expected binary shader data", "GpuProgram creation error",
                                  "shaders will not be available"})
             EXPECT_EQ(run.log.find(line), std::string::npos) << line << "\n" << run.log;
         if (std::string(device.option) == "-force-glcore")
             return;
         const std::string line = "' was not built from editor, falling back to the next graphics API of the build";
         const size_t at = run.log.find(line);
         EXPECT_NE(at, std::string::npos) << run.log;
         EXPECT_EQ(run.log.find(line, at + 1), std::string::npos) << "one line";
     },
     true,
     [](std::map<std::string, ForcedRun>& runs)
     {
         for (const char* name : {"gles", "gles20", "gles30"})
             EXPECT_EQ(MeanDifference(runs[name], runs["glcore"]), 0.0) << name;
     },
     {{"-force-glcore", "-force-glcore"},
      {"-force-gles", "-force-gles"},
      {"-force-gles20", "-force-gles20"},
      {"-force-gles30", "-force-gles30"}}},
};

void PrintTo(const EveryDeviceCase& game, std::ostream* out)
{
    *out << game.name;
}

class DeviceCapsEveryDeviceTest : public testing::TestWithParam<EveryDeviceCase>
{
};

TEST_P(DeviceCapsEveryDeviceTest, PlaysOnEachDevice)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const EveryDeviceCase& game = GetParam();
    TemporaryFolder folder("sorvi-device-caps");
    std::string player;
    ComposeCaps(folder, game.game(), player);
    if (player.empty())
        return;
    std::map<std::string, ForcedRun> runs;
    for (const Device& device : game.devices)
    {
        SCOPED_TRACE(device.name);
        RunRequest request;
        request.options = std::string("-batchmode ") + device.option;
        request.environment = "EGL_PLATFORM=surfaceless";
        request.name = device.option + 7;
        ForcedRun run = RunPlayer(folder, player, request);
        game.check(device, run);
        if (game.needsPicture)
        {
            ASSERT_FALSE(run.pixels.empty()) << run.log;
        }
        runs[request.name] = std::move(run);
    }
    if (game.compare != nullptr)
        game.compare(runs);
}

INSTANTIATE_TEST_SUITE_P(Games, DeviceCapsEveryDeviceTest, testing::ValuesIn(kEveryDeviceCases),
                         [](const testing::TestParamInfo<EveryDeviceCase>& info) { return info.param.name; });

// Direct3D 9 in linear colour space shows the grey of 0.5 in linear terms
// encoded in its window too, through the sRGB view of its swap chain.
TEST(DeviceCapsPlayerTest, LinearColourSpaceShowsInADirect3D9Window)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    TemporaryFolder folder("sorvi-device-caps");
    std::string player;
    ComposeCaps(folder, ProbeGame("color-space linear\n", "color 0.7354 0.7354 0.7354 1"), player);
    if (player.empty())
        return;
    RunRequest request;
    request.options = "-force-d3d9";
    request.display = xvfb.Display();
    long long pixel = -1;
    request.whileUp = [&](const RunFiles&) { pixel = WindowCentrePixel(xvfb.Display(), "Caps"); };
    const ForcedRun run = RunPlayer(folder, player, request);
    EXPECT_NE(run.log.find("Forcing GfxDevice: Direct3D 9"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("doesn't support linear rendering"), std::string::npos) << run.log;
    ASSERT_GE(pixel, 0) << run.log;
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int((pixel >> shift) & 0xFF), 188, 2) << std::hex << pixel;
}

// The channels a read-back line of the log gives ("Read back <what>: low r g
// b high r g b"), the low texel's first; empty when there is none.
std::vector<int> ReadBackChannels(const std::string& log, const std::string& what)
{
    const std::string line = "Read back " + what + ": ";
    const size_t at = log.find(line);
    if (at == std::string::npos)
        return {};
    std::istringstream words(log.substr(at + line.size(), log.find('\n', at) - at - line.size()));
    std::vector<int> channels(6);
    std::string low, high;
    words >> low >> channels[0] >> channels[1] >> channels[2] >> high >> channels[3] >> channels[4] >> channels[5];
    return words && low == "low" && high == "high" ? channels : std::vector<int>();
}

// An unlit orange cube in the upper half of the picture over a blue
// background: Texture2D.ReadPixels of the screen and of a render texture the
// camera renders into keeps the picture's rows from the bottom on every
// device, in batch mode and in a window, as on OpenGL: the texel at three
// quarters of the height is the cube's, the one at a quarter the
// background's.
TEST(DeviceCapsPlayerTest, ReadPixelsKeepsThePicturesRowsFromTheBottomOnEveryDevice)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    TemporaryFolder folder("sorvi-device-caps");
    const std::string player = CopyPlayerInto(folder, "Caps");
    ASSERT_FALSE(player.empty());
    const std::string game = "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() +
                             "\n"
                             "shader \"Sample/Unlit Color\" unlit\n"
                             "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                             "scene Assets/Scenes/Caps.sorvi\n"
                             "object \"Main Camera\" position 0 0 -4 clear 2 background 0.2 0.3 0.6 1 msaa 0 script "
                             "ReadbackProbe components Camera\n"
                             "object Box position 0 1 0 mesh Cube material Orange components MeshFilter MeshRenderer\n";
    ASSERT_EQ(ComposeFolder(game, player + "_Data"), "");
    // The background's texel (0.2 0.3 0.6), then the cube's (1 0.5 0.2).
    const int expected[6] = {51, 77, 153, 255, 128, 51};
    for (const bool window : {false, true})
    {
        if (window && xvfb.Display().empty())
        {
            ADD_FAILURE() << "no X server could be started for the windowed runs";
            break;
        }
        for (const Device& device : kDevices)
        {
            SCOPED_TRACE(std::string(device.name) + (window ? " in a window" : " in batch mode"));
            RunRequest request;
            request.options = std::string(window ? "" : "-batchmode ") + device.option;
            request.environment = window ? "" : "EGL_PLATFORM=surfaceless";
            request.display = window ? xvfb.Display() : "";
            request.name = std::string(device.option + 7) + (window ? "-window" : "-batch");
            const ForcedRun run = RunPlayer(folder, player, request);
            EXPECT_NE(run.log.find(std::string("Forcing GfxDevice: ") + device.name), std::string::npos) << run.log;
            for (const char* what : {"screen", "texture"})
            {
                const std::vector<int> channels = ReadBackChannels(run.log, what);
                ASSERT_EQ(channels.size(), 6u) << what << "\n" << run.log;
                for (int c = 0; c < 6; ++c)
                    EXPECT_NEAR(channels[c], expected[c], 2) << what << " channel " << c;
            }
            EXPECT_EQ(run.log.find("ReadPixels outside"), std::string::npos) << run.log;
        }
    }
}
// An unlit orange cube in the top quarter of the picture over a blue
// background, rendered into a render texture: a grab of the texture's bottom
// quarter (Graphics.Blit without a source) holds the background, its rows
// counted from the bottom of the picture as OpenGL counts them.
TEST(DeviceCapsPlayerTest, AGrabFromARenderTextureCountsItsRowsFromTheBottom)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-device-grab");
    const std::string player = CopyPlayerInto(folder, "Caps");
    ASSERT_FALSE(player.empty());
    const std::string game =
        "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() +
        "\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
        "scene Assets/Scenes/Caps.sorvi\n"
        "object \"Main Camera\" position 0 0 -4 clear 2 background 0.2 0.3 0.6 1 msaa 0 script "
        "GrabProbe components Camera\n"
        "object Box position 0 1.6 0 mesh Cube material Orange components MeshFilter MeshRenderer\n";
    ASSERT_EQ(ComposeFolder(game, player + "_Data"), "");
    for (const Device& device : kDevices)
    {
        SCOPED_TRACE(device.name);
        RunRequest request;
        request.options = std::string("-batchmode ") + device.option;
        request.environment = "EGL_PLATFORM=surfaceless";
        request.name = std::string(device.option + 7) + "-grab";
        const ForcedRun run = RunPlayer(folder, player, request);
        const std::string line = "Grabbed bottom: ";
        const size_t at = run.log.find(line);
        ASSERT_NE(at, std::string::npos) << run.log;
        std::istringstream words(run.log.substr(at + line.size(), run.log.find('\n', at) - at - line.size()));
        int r = -1, g = -1, b = -1;
        words >> r >> g >> b;
        EXPECT_NEAR(r, 51, 2);
        EXPECT_NEAR(g, 77, 2);
        EXPECT_NEAR(b, 153, 2);
    }
}
} // namespace
