// Long play under shadowed lights keeps the player's memory flat on every
// device: a floor, a ball and a box under a sun, a spot light and a point
// light that all cast hard shadows (the sun's and the spot's into depth maps,
// the point light's into its cube), played in batch mode by the built player
// on OpenGL core, Vulkan, Direct3D 12, 11 and 9 on the software rasterisers.
// The process's resident memory is read at frames 300 and 1,200 (each
// marked by its screenshot); by frame 300 every program, pipeline and pooled
// target has been made, so what it gains afterwards is what frames leave
// behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
constexpr int kFirstFrame = 300, kLastFrame = 1200;
// The most the resident memory may grow between the two frames. A frame's
// garbage (its geometry, constants, command lists and views) is reused or
// freed: what these runs gain over the 900 frames is allocator slack, under
// a megabyte on every device. Leaving 3.5 kB behind a frame fails the
// bound (a texture view made and let go at each binding beneath Direct3D 9
// left some 5 kB a frame here), and so does, ninety times over, a shadow
// caster's program that lavapipe makes anew for each draw.
constexpr long kMostGrowthKilobytes = 3 * 1024;

constexpr char kShadowedScene[] =
    "product Shadows\n"
    "shader \"Sample/Lit Color\" lit\n"
    "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
    "material Orange \"Sample/Lit Color\" color 1 0.5 0.2 1\n"
    "scene Assets/Scenes/Shadows.sorvi\n"
    "object \"Main Camera\" position 0 2 -6 rotation 15 0 0 clear 2 msaa 0 components Camera\n"
    "object Sun rotation 40 -30 0 light 1 shadows 1 components Light\n"
    "object Spot position 0 4 -2 rotation 60 0 0 light 0 light-range 12 spot-angle 60 shadows 1 components Light\n"
    "object Lamp position -1 2 -1 light 2 light-range 8 intensity 1.5 shadows 1 components Light\n"
    "object Floor position 0 -0.6 0 scale 8 0.2 8 mesh Cube material Grey components MeshFilter MeshRenderer\n"
    "object Ball position 1 0.4 0 scale 1.6 1.6 1.6 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
    "object Box position -1.5 0 0.5 rotation 0 30 0 mesh Cube material Orange components MeshFilter "
    "MeshRenderer\n";

// The resident memory (kB) of the process whose id the file holds; -1 when
// it is gone.
long ResidentKilobytes(const std::string& pidFile)
{
    const std::string pid = ReadText(pidFile);
    const std::string status = ReadText("/proc/" + pid.substr(0, pid.find('\n')) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Waits, a tenth of a second at a time, until the log says the frame's
// screenshot was written (true), the player is gone or five minutes passed.
bool WaitForScreenshot(const std::string& log, const std::string& pidFile, int frame)
{
    const std::string line = "Screenshot of frame " + std::to_string(frame) + " ";
    for (int i = 0; i < 3000; ++i)
    {
        if (ReadText(log).find(line) != std::string::npos)
            return true;
        if (ResidentKilobytes(pidFile) < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class ShadowMemoryPlayerTest : public testing::TestWithParam<const char*>
{
};

TEST_P(ShadowMemoryPlayerTest, LongPlayUnderShadowedLightsKeepsMemoryFlat)
{
#if defined(SORVI_ASAN)
    GTEST_SKIP() << "resident memory is the sanitizer allocator's here (freed blocks wait in its quarantine)";
#endif
    const std::string api = GetParam();
    if (api != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-shadow-memory");
    RunRequest request;
    request.name = api;
    request.frame = kFirstFrame;
    request.options = "-batchmode -force-" + api + " -screenshot " + std::to_string(kLastFrame) + " '" +
                      (folder / (api + "-last.png")) + "'";
    request.environment = "EGL_PLATFORM=surfaceless";
    long first = -1, last = -1;
    request.whileUp = [&](const RunFiles& files)
    {
        const std::string& pidFile = files.pid;
        const std::string& log = files.log;
        if (ReadText(log).find("Screenshot of frame " + std::to_string(kFirstFrame) + " ") == std::string::npos)
            return;
        first = ResidentKilobytes(pidFile);
        if (WaitForScreenshot(log, pidFile, kLastFrame))
            last = ResidentKilobytes(pidFile);
    };
    const ForcedRun run = RunComposedPlayer(folder, kShadowedScene, request);
    RecordProperty("ResidentKilobytesAtFirstFrame", std::to_string(first));
    RecordProperty("ResidentKilobytesAtLastFrame", std::to_string(last));
    ASSERT_GT(first, 0) << run.log << run.printed;
    ASSERT_GT(last, 0) << run.log << run.printed;
    EXPECT_EQ(run.log.find("Shader Unsupported"), std::string::npos) << run.log;
    EXPECT_LE(last - first, kMostGrowthKilobytes)
        << first << " kB at frame " << kFirstFrame << ", " << last << " kB at frame " << kLastFrame;
}

INSTANTIATE_TEST_SUITE_P(Devices, ShadowMemoryPlayerTest, testing::Values("glcore", "vulkan", "d3d12", "d3d11", "d3d9"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace
