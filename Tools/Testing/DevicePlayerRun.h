#pragma once

// A built player run on a composed data folder as a user runs it, on
// lavapipe, headless or in a window of a given X display: its log, what it
// printed, and the screenshot of one frame as RGB rows from the top (empty
// when it wrote none). The devices' player tests and the picture suites run
// the player through here.
#include <png.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/Testing/LavapipeHost.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace DevicePlayer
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

// A flat terrain of one green layer from the camera's feet on, one tree (a
// lit grey cube, the terrain's own billboard atlas renders it into a
// mip-mapped texture) and a lit ball beside it.
inline constexpr char kTerrainGameDescription[] =
    "product Clear\n"
    "shader \"Sample/Lit Color\" lit\n"
    "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
    "scene Assets/Scenes/Clear.sorvi\n"
    "object \"Main Camera\" position 0 2 -5 clear 2 msaa 0 components Camera\n"
    "object \"Directional Light\" rotation 50 -30 0 light 1 components Light\n"
    "object Pine position 0 -50 0 mesh Cube material Grey components MeshFilter MeshRenderer\n"
    "object Ball position 1 1 0 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
    "terrain Forest resolution 33 size 40 2 40\n"
    "terrain-layer Forest color 0.3 0.62 0.2 1 tile 10 10\n"
    "terrain-tree-prototype Forest Pine\n"
    "terrain-tree Forest 0 0.45 0.2 scale 2 2\n"
    "object Ground position -20 0 0 terrain-data Forest components Terrain\n";

// The windowed screen of 320 x 240 that most runs take.
inline constexpr char kSmallScreen[] = "-screen-width 320 -screen-height 240 -screen-fullscreen 0";

// A run's own folder inside the test's (its configuration, data and cache
// folders below it) and its files, named after the request.
struct RunFiles
{
    std::string folder, stem, png, log, out, pid;
};

// How a run is made: the player's options (the forced API among them), shell
// assignments for its environment (after the folder's own configuration,
// data and cache folders, which they may replace), the screen, the frame
// whose screenshot ends the run, the X display of its window (empty:
// headless), what to do while the player is still up once the screenshot is
// written (reading its window, say), and the name of the run's files (each
// run keeps them in a folder of its own, so one player can be run more than
// once).
struct RunRequest
{
    std::string options;
    std::string environment;
    std::string screen = kSmallScreen;
    int frame = kFrame;
    std::string display;
    // Called once the screenshot frame was reached, while the player still
    // runs, with the run's own files.
    std::function<void(const RunFiles&)> whileUp;
    std::string name = "player";
};

// The PNG's pixels, as RGB rows from the top, into the run (none when it
// cannot be read).
inline void ReadScreenshot(const std::string& png, ForcedRun& run)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0)
        return;
    image.format = PNG_FORMAT_RGB;
    run.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, run.pixels.data(), 0, nullptr) == 0)
    {
        run.pixels.clear();
        return;
    }
    run.width = image.width;
    run.height = image.height;
}

// A fresh stem for a run's files: the request's name and a count of the
// runs this test program made, so that two runs of one name never read each
// other's log or screenshot (a second run would otherwise find the first
// one's "Screenshot of frame" line before its own player had rewritten it).
inline std::string NextRunStem(const std::string& name)
{
    static std::atomic<unsigned> runs{0};
    return name + "-" + std::to_string(++runs);
}

inline RunFiles MakeRunFiles(const TemporaryFolder& folder, const std::string& name)
{
    RunFiles files;
    files.folder = folder / NextRunStem(name);
    std::filesystem::create_directories(files.folder);
    files.stem = files.folder + "/" + name;
    files.png = files.stem + ".png";
    files.log = files.stem + ".log";
    files.out = files.stem + ".out";
    files.pid = files.stem + ".pid";
    return files;
}

// The environment of a run: its display (none: headless), its own folders,
// the request's assignments and the software Vulkan driver.
inline std::string RunEnvironment(const RunFiles& files, const RunRequest& request)
{
    const std::string display = request.display.empty() ? "env -u DISPLAY" : "env DISPLAY=" + request.display;
    return display + " XDG_CONFIG_HOME='" + files.folder + "/config' XDG_DATA_HOME='" + files.folder +
           "/data' XDG_CACHE_HOME='" + files.folder + "/cache' " + request.environment +
           " VK_ICD_FILENAMES=" + std::string(kD3D12LavapipeIcd);
}

// The player (with its data folder beside it) run as the request says, its
// log, output, screenshot and configuration, data and cache folders kept in
// a folder of its own inside the given one; the run is ended once the
// screenshot is written (a headless player has no window whose close request
// would end it), or once the player ends. A player that hangs is stopped
// after ten minutes: a guard against hanging the test, not a bound a loaded
// machine is expected to meet.
inline ForcedRun RunPlayer(TemporaryFolder& folder, const std::string& player, const RunRequest& request)
{
    ForcedRun result;
    const RunFiles files = MakeRunFiles(folder, request.name);
    const std::string pidFile = files.pid;
    const std::string frame = std::to_string(request.frame);
    const std::string start =
        RunEnvironment(files, request) + " '" + player + "' " + request.options + " " + request.screen +
        " -screenshot " + frame + " '" + files.png + "' -logfile '" + files.log + "' > '" + files.out +
        "' 2>&1 & echo $! > '" + pidFile + "'; for i in $(seq 6000); do grep -q 'Screenshot of frame " + frame + "' '" +
        files.log + "' 2>/dev/null && break; kill -0 $(cat '" + pidFile + "') 2>/dev/null || break; sleep 0.1; done";
    std::system(start.c_str());
    if (request.whileUp)
        request.whileUp(files);
    // The player is no longer this shell's child: once ended it may stay a
    // zombie of whoever adopted it, which counts as gone.
    const std::string stop = "pid=$(cat '" + pidFile + "'); kill -TERM $pid 2>/dev/null; for i in $(seq 50); do " +
                             "[ -d /proc/$pid ] && ! grep -qs zombie /proc/$pid/status || break; sleep 0.1; done; " +
                             "kill -KILL $pid 2>/dev/null; true";
    std::system(stop.c_str());
    result.log = ReadText(files.log);
    result.printed = ReadText(files.out);
    ReadScreenshot(files.png, result);
    return result;
}

// The player run as the request says until it ends by itself (a game that
// quits): its log, output and screenshot (none when the request's frame is
// 0), with its wait status in status. A player that has not ended after ten
// minutes is stopped, a guard against a hung run rather than a bound a
// loaded machine is expected to meet.
inline ForcedRun RunPlayerToItsEnd(TemporaryFolder& folder, const std::string& player, const RunRequest& request,
                                   int& status)
{
    ForcedRun result;
    const RunFiles files = MakeRunFiles(folder, request.name);
    const std::string screenshot =
        request.frame > 0 ? " -screenshot " + std::to_string(request.frame) + " '" + files.png + "'" : std::string();
    // In a sanitizer build the leak check at the player's own exit is left
    // out: the Vulkan loader unloads the software driver (and Mono its class
    // library image) before the check runs, so the blocks they keep until exit
    // cannot be told apart by their library; the quitting player's own leaks
    // are checked by the OpenGL player runs.
#if defined(SORVI_ASAN)
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string leaks =
        " ASAN_OPTIONS='" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0'";
#else
    const std::string leaks;
#endif
    const std::string run = leaks + " " + RunEnvironment(files, request) + " timeout -k 10 600 '" + player + "' " +
                            request.options + " " + request.screen + screenshot + " -logfile '" + files.log + "' > '" +
                            files.out + "' 2>&1";
    status = std::system(run.c_str());
    result.log = ReadText(files.log);
    result.printed = ReadText(files.out);
    if (request.frame > 0)
        ReadScreenshot(files.png, result);
    return result;
}

// The player placed in the folder with the composed description as its data
// folder (which names the APIs it has programs for), run as the request says.
inline ForcedRun RunComposedPlayer(TemporaryFolder& folder, const std::string& description, const RunRequest& request)
{
    const std::string player = CopyPlayerInto(folder, "Clear");
    if (player.empty() || ComposeFolder(description, player + "_Data") != "")
        return {};
    return RunPlayer(folder, player, request);
}

// A headless run of the composed description with the given options.
inline ForcedRun RunForcedPlayer(TemporaryFolder& folder, const std::string& description, const std::string& options,
                                 const std::string& environment = "", const std::string& screen = kSmallScreen)
{
    RunRequest request;
    request.options = options;
    request.environment = environment;
    request.screen = screen;
    return RunComposedPlayer(folder, description, request);
}
} // namespace DevicePlayer
