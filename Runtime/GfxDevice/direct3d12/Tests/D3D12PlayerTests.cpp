// The built player forced onto Direct3D 12 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, prints its summary and runs the camera's frames.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
constexpr int kFrame = 20;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(D3D12PlayerTest, ForceD3D12BringsTheDeviceUpAndRunsTheCamerasFrames)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d12-player");
    const std::string player = CopyPlayerInto(folder, "Clear");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder("product Clear\n"
                            "scene Assets/Scenes/Clear.sorvi\n"
                            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                            player + "_Data"),
              "");
    const std::string png = folder / "frame.png";
    const std::string logFile = folder / "player.log";
    // No display: the swap chain keeps its back buffers to itself, and the
    // screenshot of a frame is read back from them; then the run is ended (a
    // headless player has no window whose close request would end it).
    const std::string frame = std::to_string(kFrame);
    const std::string run = "env -u DISPLAY VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd) + " '" + player +
                            "' -force-d3d12 -force-gfx-without-build -screen-width 320 -screen-height 240 "
                            "-screen-fullscreen 0 -screenshot " +
                            frame + " '" + png + "' -logfile '" + logFile + "' > /dev/null 2>&1 & pid=$!; " +
                            "for i in $(seq 1200); do grep -q 'Screenshot of frame " + frame + "' '" + logFile +
                            "' 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; " +
                            "kill -TERM $pid 2>/dev/null; wait $pid";
    std::system(run.c_str());
    const std::string log = ReadText(logFile);
    EXPECT_NE(log.find("Direct3D:\n    Version:         Direct3D 12 [level 11.0]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available in this build"), std::string::npos) << log;
    EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    EXPECT_NE(log.find("d3d12: loaded!"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: swapchain"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d12: failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not switch resolution"), std::string::npos) << log;
    // The screenshot holds the camera's background colour.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0) << log;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    const size_t centre = (size_t(120) * 320 + 160) * 3;
    EXPECT_EQ(std::to_string(pixels[centre]) + " " + std::to_string(pixels[centre + 1]) + " " +
                  std::to_string(pixels[centre + 2]),
              "49 77 121");
}
