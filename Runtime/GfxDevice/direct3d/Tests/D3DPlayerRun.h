#pragma once

// A built player run on a composed data folder forced onto a Direct3D device
// on lavapipe without a display: its log, what it printed, and the screenshot
// of frame kFrame as RGB rows from the top (empty when it wrote none).
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace d3dplayer
{
constexpr int kFrame = 10;

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

// An unlit orange cube before a camera that clears to its background.
inline constexpr char kUnlitCubeDescription[] =
    "product Clear\n"
    "shader \"Sample/Unlit Color\" unlit\n"
    "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
    "scene Assets/Scenes/Clear.sorvi\n"
    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
    "object Box position 0 0 0 mesh Cube material Orange components MeshFilter MeshRenderer\n";

// The windowed screen of 320 x 240 that most runs take.
inline constexpr char kSmallScreen[] = "-screen-width 320 -screen-height 240 -screen-fullscreen 0";

// The player placed in the folder and run headless on lavapipe with the
// given options (the forced API among them) on the composed description, as
// a user would: the composed folder names the APIs it has programs for.
inline ForcedRun RunForcedPlayer(TemporaryFolder& folder, const std::string& description, const std::string& options,
                                 const std::string& environment = "", const std::string& screen = kSmallScreen)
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
                            " '" + player + "' " + options + " " + screen + " -screenshot " + frame + " '" + png +
                            "' -logfile '" + logFile + "' > '" + out + "' 2>&1 & pid=$!; " +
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
} // namespace d3dplayer
