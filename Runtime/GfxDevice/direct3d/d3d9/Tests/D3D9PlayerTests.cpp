// The built player forced onto Direct3D 9 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, logs its summary, and the screenshot of a frame read back
// from its main surface holds the clear colour.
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

// The player copied into the folder and run headless on the composed
// description, forced onto Direct3D 9: its log and the screenshot of frame
// kFrame as RGB rows from the top (empty when it wrote none), and what it
// printed.
struct ForcedRun
{
    std::string log;
    std::string printed;
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    std::string PixelAt(uint32_t x, uint32_t y) const
    {
        const size_t at = (size_t(y) * width + x) * 3;
        if (at + 2 >= pixels.size())
            return "none";
        return std::to_string(pixels[at]) + " " + std::to_string(pixels[at + 1]) + " " + std::to_string(pixels[at + 2]);
    }
};

ForcedRun RunForcedD3D9(TemporaryFolder& folder, const std::string& description, const std::string& environment = "",
                        const std::string& options = "")
{
    ForcedRun result;
    const std::string player = CopyPlayerInto(folder, "Clear");
    if (player.empty() || ComposeFolder(description, player + "_Data") != "")
        return result;
    const std::string png = folder / "frame.png";
    const std::string logFile = folder / "player.log";
    const std::string out = folder / "player.out";
    const std::string frame = std::to_string(kFrame);
    // Headless; the run is ended once the screenshot is written.
    const std::string run = "env -u DISPLAY " + environment + " VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd) +
                            " '" + player + "' -force-d3d9 " + options +
                            " -force-gfx-without-build -screen-width 320 -screen-height 240 "
                            "-screen-fullscreen 0 -screenshot " +
                            frame + " '" + png + "' -logfile '" + logFile + "' > '" + out + "' 2>&1 & pid=$!; " +
                            "for i in $(seq 1200); do grep -q 'Screenshot of frame " + frame + "' '" + logFile +
                            "' 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; " +
                            "kill -TERM $pid 2>/dev/null; wait $pid";
    std::system(run.c_str());
    result.log = ReadText(logFile);
    result.printed = ReadText(out);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0)
        return result;
    image.format = PNG_FORMAT_RGB;
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0)
        result.pixels.clear();
    result.width = image.width;
    result.height = image.height;
    return result;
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
