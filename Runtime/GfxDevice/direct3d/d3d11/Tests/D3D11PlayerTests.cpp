// The built player forced onto Direct3D 11 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, logs its summary, and the screenshot of a frame read back
// from its swap chain holds the clear colour.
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
constexpr int kFrame = 10;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(D3D11PlayerTest, ForceD3D11ClearsPresentsAndReadsBackTheCamerasBackground)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-player");
    const std::string player = CopyPlayerInto(folder, "Clear");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder("product Clear\n"
                            "scene Assets/Scenes/Clear.sorvi\n"
                            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                            player + "_Data"),
              "");
    const std::string png = folder / "frame.png";
    const std::string logFile = folder / "player.log";
    const std::string frame = std::to_string(kFrame);
    // Headless: the swap chain keeps its buffer to itself; the run is ended
    // once the screenshot is written.
    const std::string run = "env -u DISPLAY VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd) + " '" + player +
                            "' -force-d3d11 -force-gfx-without-build -screen-width 320 -screen-height 240 "
                            "-screen-fullscreen 0 -screenshot " +
                            frame + " '" + png + "' -logfile '" + logFile + "' > /dev/null 2>&1 & pid=$!; " +
                            "for i in $(seq 1200); do grep -q 'Screenshot of frame " + frame + "' '" + logFile +
                            "' 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; " +
                            "kill -TERM $pid 2>/dev/null; wait $pid";
    std::system(run.c_str());
    const std::string log = ReadText(logFile);
    EXPECT_NE(log.find("Direct3D:\n    Version:  Direct3D 11.0 [level 11.0]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available in this build"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + frame), std::string::npos) << log;

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0) << log;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    // The camera's background colour, at the centre and in a corner.
    for (const size_t at : {(size_t(120) * image.width + 160) * 3, size_t(5 * image.width + 5) * 3})
        EXPECT_EQ(std::to_string(pixels[at]) + " " + std::to_string(pixels[at + 1]) + " " +
                      std::to_string(pixels[at + 2]),
                  "49 77 121");
}
