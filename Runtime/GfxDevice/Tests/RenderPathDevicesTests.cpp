// The render paths' built-in shaders on every device, as a game meets them:
// a deferred camera, a pre-pass camera (each with a sun and a point light on
// a lit ball) and a mirror ball beside a realtime reflection probe, composed
// and played by the built player in batch mode on OpenGL core, Vulkan,
// Direct3D 12, 11 and 9 on the software rasterisers. No run may log that a
// shader is unsupported or that a texture copy is; the ball's pixels are
// drawn (not black) and within kThreshold of OpenGL's picture of the same
// folder; the camera says which path it rendered with. The entries below
// list where a device still differs, and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
// A channel difference above this counts a pixel as different.
constexpr int kThreshold = 24;

std::string PathReportAssemblies()
{
    return "assembly " + BuiltEngineAssembly() + "\nassembly " +
           (TestBuildFolder() / "Player" / "RenderingPathReport" / "Assembly-CSharp.dll").string() + "\n";
}

std::string LitBallScene(int renderingPath)
{
    return "product Paths\n" + PathReportAssemblies() +
           "shader \"Sample/Lit Color\" lit\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "scene Assets/Scenes/Paths.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 rendering-path " +
           std::to_string(renderingPath) +
           " script RenderingPathReport components Camera\n"
           "object Sun rotation 50 -30 0 light 1 components Light\n"
           "object Lamp position 1 1 -1.5 light 2 light-range 4 color 1 0.5 0.2 1 components Light\n"
           "object Ball position 0 0 0 scale 2 2 2 mesh Sphere material Grey components MeshFilter MeshRenderer\n";
}

std::string DeferredScene()
{
    return LitBallScene(3);
}

std::string PrePassScene()
{
    return LitBallScene(2);
}

// The probe captures its own background colour, which the mirror shows.
std::string ReflectionProbeScene()
{
    return "product Paths\n" + PathReportAssemblies() +
           "realtime-reflection-probes\n"
           "shader \"Sample/Mirror\" reflective\n"
           "material Mirror \"Sample/Mirror\"\n"
           "scene Assets/Scenes/Mirror.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 background 1 1 1 1 msaa 0 orthographic 1 script "
           "RenderingPathReport components Camera\n"
           "object Ball position 0 0 0 mesh Sphere material Mirror components MeshFilter MeshRenderer\n"
           "object Probe position 0 0 0 probe-size 4 4 4 probe-realtime clear 2 background 0.2 0.6 0.4 1 "
           "components ReflectionProbe\n";
}

struct Scene
{
    const char* name;
    std::string (*description)();
    const char* path; // the path the camera renders with on OpenGL
};

const Scene kScenes[] = {{"Deferred", &DeferredScene, "DeferredShading"},
                         {"PrePass", &PrePassScene, "DeferredLighting"},
                         {"ReflectionProbe", &ReflectionProbeScene, "Forward"}};

struct Device
{
    const char* name;
    const char* api;
};

const Device kDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

// Where a device differs from OpenGL today, with the reason: the path its
// camera renders with instead (or "" for the same), and whether the ball's
// picture is left unchecked (and, if so, whether the ball still stands out
// from the background). The first entry that matches holds.
struct Entry
{
    const char* device;
    const char* scene; // "" for every scene
    const char* path;
    bool pictureUnchecked;
    const char* reason;
    bool ballDrawn = false;
};

constexpr char kD3D11Unlit[] =
    "the ball shows its ambient light only (the lights add nothing to the light buffer, not found yet); until the "
    "device reports native depth textures its camera depth texture fails too (\"fmt 1\")";
// One case a line; every device draws every scene as OpenGL does today.
const std::vector<Entry> kEntries = {};

const Entry* EntryFor(const std::string& device, const std::string& scene)
{
    for (const Entry& entry : kEntries)
        if (device == entry.device && (entry.scene[0] == '\0' || scene == entry.scene))
            return &entry;
    return nullptr;
}

int PixelDifference(const ForcedRun& a, const ForcedRun& b, size_t p)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(a.pixels[p * 3 + c]) - int(b.pixels[p * 3 + c])));
    return most;
}

// The share of pixels more than kThreshold off the reference.
double ShareOver(const ForcedRun& run, const ForcedRun& reference)
{
    const size_t pixels = size_t(reference.width) * reference.height;
    size_t over = 0;
    for (size_t p = 0; p < pixels; ++p)
        over += PixelDifference(run, reference, p) > kThreshold;
    return pixels == 0 ? 1.0 : double(over) / double(pixels);
}

void ExpectCleanLog(const ForcedRun& run)
{
    EXPECT_NE(run.log.find("Screenshot of frame"), std::string::npos) << run.log;
    for (const char* line : {"Shader Unsupported", "Unsupported Graphics.CopyTexture", "Error creating GPU program",
                             "needs to have at least"})
        EXPECT_EQ(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

using PathCase = std::tuple<size_t, size_t>;

class RenderPathDevicesTest : public testing::TestWithParam<PathCase>
{
protected:
    ForcedRun Run(TemporaryFolder& folder, const std::string& player, const char* api)
    {
        RunRequest request;
        request.options = std::string("-batchmode -force-") + api;
        request.environment = "EGL_PLATFORM=surfaceless";
        request.name = api;
        return RunPlayer(folder, player, request);
    }
};

TEST_P(RenderPathDevicesTest, TheSceneDrawsAsOnOpenGLWithoutUnsupportedShaders)
{
    const auto [sceneIndex, deviceIndex] = GetParam();
    const Scene& scene = kScenes[sceneIndex];
    const Device& device = kDevices[deviceIndex];
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-render-paths");
    const std::string player = CopyPlayerInto(folder, "Paths");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(scene.description(), player + "_Data"), "");

    const ForcedRun gl = Run(folder, player, "glcore");
    ASSERT_FALSE(gl.pixels.empty()) << gl.log << gl.printed;
    ExpectCleanLog(gl);
    EXPECT_NE(gl.log.find(std::string("Rendering path: ") + scene.path), std::string::npos) << gl.log;
    const size_t centre = size_t(gl.height / 2) * gl.width + gl.width / 2;
    const uint8_t* ball = &gl.pixels[centre * 3];
    ASSERT_GT(int(ball[0]) + int(ball[1]) + int(ball[2]), 3 * 40) << "OpenGL's ball is drawn and lit";

    const ForcedRun run = Run(folder, player, device.api);
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    ExpectCleanLog(run);
    // Direct3D 9 plays the deferred paths by its INTZ depth textures and
    // four targets, as its start-up reports them.
    if (std::string(device.api) == "d3d9")
    {
        EXPECT_NE(run.log.find("\n    Caps:     Shader=30 DepthRT=1 NativeDepth=1 NativeShadow=1 DF16=1 INTZ=1 NULL=0 "
                               "RESZ=0 SlowINTZ=0 ATOC=1 BC4=1 BC5=1\n"),
                  std::string::npos)
            << run.log;
    }
    ASSERT_EQ(run.width, gl.width);
    ASSERT_EQ(run.height, gl.height);
    const Entry* entry = EntryFor(device.name, scene.name);
    const std::string path = entry != nullptr && entry->path[0] != '\0' ? entry->path : scene.path;
    EXPECT_NE(run.log.find("Rendering path: " + path), std::string::npos)
        << (entry != nullptr ? entry->reason : "") << "\n"
        << run.log;
    // A device without the camera's path says so once and renders forward.
    if (path == "Forward" && std::string(scene.path) != "Forward")
    {
        const size_t said = run.log.find("rendering path; cameras render forward.");
        EXPECT_NE(said, std::string::npos) << run.log;
        if (said != std::string::npos)
        {
            EXPECT_EQ(run.log.find("rendering path; cameras render forward.", said + 1), std::string::npos) << run.log;
        }
    }
    if (entry != nullptr && entry->pictureUnchecked)
    {
        std::printf("%s %s: picture not compared: %s\n", device.name, scene.name, entry->reason);
        // The objects' stencil marks survive their passes: the last pass
        // draws them, not the background.
        if (entry->ballDrawn)
        {
            int offCorner = 0;
            for (int c = 0; c < 3; ++c)
                offCorner = std::max(offCorner, std::abs(int(run.pixels[centre * 3 + c]) - int(run.pixels[c])));
            EXPECT_GT(offCorner, kThreshold) << "the ball's centre is " << run.PixelAt(gl.width / 2, gl.height / 2)
                                             << ", the background " << run.PixelAt(0, 0);
        }
        return;
    }
    EXPECT_LE(PixelDifference(run, gl, centre), kThreshold)
        << "the ball's centre is " << run.PixelAt(gl.width / 2, gl.height / 2) << ", on OpenGL "
        << gl.PixelAt(gl.width / 2, gl.height / 2);
    const double share = ShareOver(run, gl);
    std::printf("%s %s: %.3f %% of the pixels differ from OpenGL's\n", device.name, scene.name, 100.0 * share);
    EXPECT_LT(share, 0.01);
}

std::string CaseName(const testing::TestParamInfo<PathCase>& info)
{
    const auto [scene, device] = info.param;
    return std::string(kScenes[scene].name) + "_" + kDevices[device].name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderPathDevicesTest,
                         testing::Combine(testing::Range<size_t>(0, std::size(kScenes)),
                                          testing::Range<size_t>(0, std::size(kDevices))),
                         CaseName);
} // namespace
