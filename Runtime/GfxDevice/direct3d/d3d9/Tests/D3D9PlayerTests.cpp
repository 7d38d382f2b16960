// The built player forced onto Direct3D 9 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, logs its summary, and the screenshot of a frame read back
// from its main surface holds the clear colour.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d/Tests/D3DPlayerRun.h"

using namespace d3dplayer;

namespace
{
ForcedRun RunForcedD3D9(TemporaryFolder& folder, const std::string& description, const std::string& environment = "",
                        const std::string& options = "")
{
    return RunForcedPlayer(folder, description, "-force-d3d9 " + options, environment);
}
} // namespace

TEST(D3D9PlayerTest, ForceD3D9ClearsPresentsAndReadsBackTheCamerasBackground)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d9-player");
    const ForcedRun run =
        RunForcedD3D9(folder, "product Clear\n"
                              "scene Assets/Scenes/Clear.sorvi\n"
                              "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n");
    const std::string& log = run.log;
    EXPECT_NE(log.find("Direct3D:\n    Version:  Direct3D 9.0c [libvkd3d.so.1 0.0.0.1]\n"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    ASSERT_FALSE(run.pixels.empty()) << log;
    EXPECT_EQ(run.width, 320u);
    EXPECT_EQ(run.height, 240u);
    // The camera's background colour, at the centre and in a corner.
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The layer has no reference device: the forced Direct3D 9 device is
// refused, and the next API of the data folder's list plays the frame.
TEST(D3D9PlayerTest, TheReferenceDeviceIsRefusedAndTheNextApiPlays)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d9-ref");
    const ForcedRun run = RunForcedD3D9(folder,
                                        "product Clear\n"
                                        "scene Assets/Scenes/Clear.sorvi\n"
                                        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                                        "EGL_PLATFORM=surfaceless", "-force-d3d9-ref");
    const std::string& log = run.log;
    EXPECT_NE(log.find("d3d: no support for this device type (accelerated/ref)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Direct3D 9.0c"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
}
