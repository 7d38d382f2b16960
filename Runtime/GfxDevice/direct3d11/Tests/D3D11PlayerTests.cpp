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

#include "Runtime/GfxDevice/direct3d/Tests/D3DPlayerRun.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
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

// The player placed in the folder and run headless on the composed
// description, forced onto Direct3D 11: its log and the screenshot of frame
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

ForcedRun RunForcedD3D11(TemporaryFolder& folder, const std::string& description, const std::string& environment = "")
{
    ForcedRun result;
    const std::string player = CopyPlayerInto(folder, "Clear");
    if (player.empty() || ComposeFolder(description, player + "_Data") != "")
        return result;
    const std::string png = folder / "frame.png";
    const std::string logFile = folder / "player.log";
    const std::string out = folder / "player.out";
    const std::string frame = std::to_string(kFrame);
    // Headless: the swap chain keeps its buffer to itself; the run is ended
    // once the screenshot is written.
    const std::string run = "env -u DISPLAY " + environment + " VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd) +
                            " '" + player +
                            "' -force-d3d11 -force-gfx-without-build -screen-width 320 -screen-height 240 "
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

TEST(D3D11PlayerTest, ForceD3D11ClearsPresentsAndReadsBackTheCamerasBackground)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-player");
    const ForcedRun run =
        RunForcedD3D11(folder, "product Clear\n"
                               "scene Assets/Scenes/Clear.sorvi\n"
                               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n");
    const std::string& log = run.log;
    EXPECT_NE(log.find("Direct3D:\n    Version:  Direct3D 11.0 [level 11.0]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available in this build"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    ASSERT_FALSE(run.pixels.empty()) << log;
    EXPECT_EQ(run.width, 320u);
    EXPECT_EQ(run.height, 240u);
    // The camera's background colour, at the centre and in a corner.
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The sample's unlit orange cube ahead of the camera: the composer's
// Direct3D programs drawn by the device, the background around it, silent
// under the validation layer.
TEST(D3D11PlayerTest, ForceD3D11DrawsTheUnlitCube)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-cube");
    const ForcedRun run =
        RunForcedD3D11(folder, d3dplayer::kUnlitCubeDescription, "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    for (const std::string* where : {&run.printed, &run.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    // The cube's centre, and a corner of the picture.
    EXPECT_EQ(run.PixelAt(160, 120), "255 128 51") << run.log;
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The sample's unlit-texture cube filling most of the picture: the
// procedural checker of 5 cells (white and grey 51) reaches the pixel
// program through the bound view and sampler, its white middle cell between
// grey neighbours, silent under the validation layer.
TEST(D3D11PlayerTest, ForceD3D11DrawsTheProceduralCheckerOfATexturedCube)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-checker");
    // The procedural material's caches stay inside the folder.
    const ForcedRun run = RunForcedD3D11(
        folder,
        "product Clear\n"
        "shader \"Sample/Unlit Texture\" unlit-texture\n"
        "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n"
        "scene Assets/Scenes/Clear.sorvi\n"
        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
        "object Cube position 0 0 0 scale 2.5 2.5 2.5 mesh Cube material Checker components MeshFilter MeshRenderer\n",
        "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation XDG_DATA_HOME='" + std::string(folder / "data") +
            "' XDG_CACHE_HOME='" + std::string(folder / "cache") + "'");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    for (const std::string* where : {&run.printed, &run.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    EXPECT_EQ(run.PixelAt(160, 120), "255 255 255") << run.log;
    EXPECT_EQ(run.PixelAt(198, 120), "51 51 51");
    EXPECT_EQ(run.PixelAt(160, 82), "51 51 51");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// A cube up and right of the camera's axis lands up and right in the
// picture: neither axis of the projection is mirrored.
TEST(D3D11PlayerTest, ForceD3D11PlacesACubeOffTheAxisWhereItIs)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d11-offaxis");
    const ForcedRun run = RunForcedD3D11(
        folder, "product Clear\n"
                "shader \"Sample/Unlit Color\" unlit\n"
                "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                "scene Assets/Scenes/Clear.sorvi\n"
                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                "object Box position 1 1 0 mesh Cube material Orange components MeshFilter MeshRenderer\n");
    ASSERT_FALSE(run.pixels.empty()) << run.log;
    // (1, 1, 0) seen from 4 units away with a 60-degree view of 320 x 240.
    EXPECT_EQ(run.PixelAt(212, 68), "255 128 51") << run.log;
    EXPECT_EQ(run.PixelAt(212, 172), "49 77 121");
    EXPECT_EQ(run.PixelAt(108, 68), "49 77 121");
}

// The same camera played in a window of a private X server: the screen
// hands the device its window, whose swap chain shows the background.
TEST(D3D11PlayerTest, ForceD3D11ShowsTheCamerasBackgroundInAWindow)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    TemporaryFolder folder("sorvi-d3d11-window");
    const std::string player = CopyPlayerInto(folder, "Clear");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder("product Clear\n"
                            "scene Assets/Scenes/Clear.sorvi\n"
                            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                            player + "_Data"),
              "");
    const std::string png = folder / "frame.png", logFile = folder / "player.log", out = folder / "player.out",
                      pidFile = folder / "player.pid";
    const std::string frame = std::to_string(kFrame);
    // The player stays up after its screenshot, so the window can be read.
    const std::string start = "DISPLAY=" + xvfb.Display() + " VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd) +
                              " VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation XDG_CONFIG_HOME='" +
                              std::string(folder / "config") + "' '" + player +
                              "' -force-d3d11 -force-gfx-without-build -screen-width 320 -screen-height 240 "
                              "-screen-fullscreen 0 -screenshot " +
                              frame + " '" + png + "' -logfile '" + logFile + "' > '" + out + "' 2>&1 & echo $! > '" +
                              pidFile + "'; for i in $(seq 1200); do grep -q 'Screenshot of frame " + frame + "' '" +
                              logFile + "' 2>/dev/null && break; kill -0 $(cat '" + pidFile +
                              "') 2>/dev/null || break; sleep 0.1; done";
    std::system(start.c_str());
    const long long pixel = WindowCentrePixel(xvfb.Display(), "Clear");
    const std::string stop = "kill -TERM $(cat '" + pidFile + "') 2>/dev/null; sleep 0.5; kill -KILL $(cat '" +
                             pidFile + "') 2>/dev/null; true";
    std::system(stop.c_str());
    const std::string log = ReadText(logFile), printed = ReadText(out);
    EXPECT_NE(log.find("Screenshot of frame " + frame), std::string::npos) << log;
    EXPECT_NE(log.find("Direct3D 11.0 [level 11.0]"), std::string::npos) << log;
    EXPECT_EQ(log.find("d3d11: swap chain"), std::string::npos) << log;
    for (const std::string* where : {&printed, &log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    EXPECT_EQ(pixel, (49 << 16) | (77 << 8) | 121) << std::hex << pixel << "\n" << log;
}

// A project in linear colour space: the unlit orange cube and the camera's
// background read back from the Direct3D 11 swap chain as the OpenGL
// device shows them (through sRGB back buffers, not too dark).
TEST(D3D11PlayerTest, ALinearColourSpaceProjectLooksAsOnOpenGL)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::string description = "product Clear\n"
                                    "color-space linear\n"
                                    "shader \"Sample/Unlit Color\" unlit\n"
                                    "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                                    "scene Assets/Scenes/Clear.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                    "object Box position 0 0 0 mesh Cube material Orange components MeshFilter "
                                    "MeshRenderer\n";
    TemporaryFolder d3d11Folder("sorvi-d3d11-linear");
    const d3dplayer::ForcedRun d3d11 = d3dplayer::RunForcedPlayer(d3d11Folder, description, "-force-d3d11",
                                                                  "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
    TemporaryFolder glFolder("sorvi-d3d11-linear-gl");
    const d3dplayer::ForcedRun gl =
        d3dplayer::RunForcedPlayer(glFolder, description, "-force-glcore", "EGL_PLATFORM=surfaceless");
    ASSERT_FALSE(d3d11.pixels.empty()) << d3d11.log;
    ASSERT_FALSE(gl.pixels.empty()) << gl.log;
    EXPECT_NE(d3d11.log.find("Direct3D 11.0 [level 11.0]"), std::string::npos) << d3d11.log;
    for (const std::string* where : {&d3d11.printed, &d3d11.log})
        EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
    // The cube's centre and a corner of the background.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{160, 120}, {5, 5}})
        EXPECT_EQ(d3d11.PixelAt(x, y), gl.PixelAt(x, y)) << x << " " << y << "\n" << d3d11.log;
}
