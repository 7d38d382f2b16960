// A sloped terrain seen nearly edge on, beside a realtime reflection probe
// that renders it into its faces every frame, played by the built player on
// every device at the highest quality level (anisotropic filtering forced on
// every texture): the player keeps drawing frames. The terrain's triangles
// are slivers from the camera, and filtering its textures far past the
// terrain's own coordinates used to keep the software rasterizer in one draw.
#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
struct Device
{
    const char* name;
    const char* api;
};

const Device kDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

// The camera stands a little above the slope's plane (0.625 high where the
// camera stands), with the composer's default multisampling.
const char* const kSlopeAndProbe = "product TerrainProbe\n"
                                   "realtime-reflection-probes\n"
                                   "terrain Slope resolution 33 size 20 3 20\n"
                                   "terrain-heights Slope formula \"0.3 * x\"\n"
                                   "scene Assets/Scenes/Slope.sorvi\n"
                                   "object \"Main Camera\" position 0 0.7 -10 components Camera\n"
                                   "object Ground position -25 -0.5 10 terrain-data Slope components Terrain\n"
                                   "object Probe probe-size 20 10 20 probe-realtime components ReflectionProbe\n";

// Frames the player must reach.
constexpr int kFrames = 30;

class TerrainProbePlayerTest : public testing::TestWithParam<size_t>
{
};

TEST_P(TerrainProbePlayerTest, TheSlopeAndItsRealtimeProbeKeepDrawingFrames)
{
    const Device& device = kDevices[GetParam()];
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-terrain-probe");
    RunRequest request;
    request.options = std::string("-batchmode -force-") + device.api;
    request.environment = "EGL_PLATFORM=surfaceless";
    request.frame = kFrames;
    request.name = device.api;
    const ForcedRun run = RunComposedPlayer(folder, kSlopeAndProbe, request);
    EXPECT_NE(run.log.find("Forcing GfxDevice: "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Screenshot of frame " + std::to_string(kFrames)), std::string::npos) << run.log;
    EXPECT_FALSE(run.pixels.empty()) << run.printed;
}

INSTANTIATE_TEST_SUITE_P(Devices, TerrainProbePlayerTest, testing::Range<size_t>(0, std::size(kDevices)),
                         [](const testing::TestParamInfo<size_t>& info) { return kDevices[info.param].name; });
} // namespace
