// Exec to the first frame: the player started on the sample game headless
// (EGL_PLATFORM=surfaceless) until its screenshot of frame 1 is logged, each
// start a whole new process, against the minimal raw EGL/OpenGL program of
// FirstFramePeer.cpp, which draws the same frame and writes the same
// screenshot: the objects, the terrain's patches and trees, the sky, the
// title's text mesh, the video screen, the overlay canvas's caption and the
// GUI's button and label, with the player's programs for OpenGL core (the
// GUI's background and text with its blit and the font's program, which
// draw the same pixels where nothing is clipped). What the player reads or
// works out from its data folder is worked out here with the engine's own
// code and handed to the peer (FirstFramePeerInput.cpp); the glyph atlas the
// player rasterises and the video frame it decodes at run time come ready
// made, which favours the peer. The objects stand where the scene places
// them, not where frame 1's step has moved them. The first round logs the
// share of the two screenshots' pixels that differ by more than 8 in a
// channel. Both run once before the rounds, so the player's program binary
// cache and the driver's shader cache are warm for both, as on every start
// after the first on a user's machine.

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "bench/BenchSupport.h"
#include "bench/FirstFramePeerInput.h"

namespace fs = std::filesystem;

namespace
{
constexpr auto kPatience = std::chrono::seconds(30);

// The bench's own folder: the peer's input, the logs, the pictures, and the
// player's temporary and configuration folders.
struct Work
{
    fs::path folder;
    std::string error;

    Work()
    {
        folder = fs::temp_directory_path() / ("sorvi-bench-startup-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "tmp");
        fs::create_directories(folder / "config");
        if (!WriteFirstFramePeerInput(folder / "peer-input"))
            error = "the sample's first frame could not be worked out";
        Bench::AtEnd([path = folder] { fs::remove_all(path); });
    }
};

Work& TheWork()
{
    static Work work;
    return work;
}

bool LogHas(const fs::path& log, const std::string& text)
{
    std::ifstream in(log);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

// Starts the program and times it until its log holds the line; then ends
// it (a player plays on) and waits for it. Negative when it never got there.
double TimeToLine(const std::vector<std::string>& words, const fs::path& log, const std::string& line)
{
    fs::remove(log);
    const Work& work = TheWork();
    std::vector<std::string> environment = {"EGL_PLATFORM=surfaceless",
                                            "DISPLAY=", "TMPDIR=" + (work.folder / "tmp").string(),
                                            "XDG_CONFIG_HOME=" + (work.folder / "config").string()};
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "EGL_PLATFORM" && name != "DISPLAY" && name != "TMPDIR" && name != "XDG_CONFIG_HOME")
            environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    double seconds = -1;
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() - start < kPatience)
    {
        if (LogHas(log, line))
        {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            ended = true;
            if (LogHas(log, line))
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!ended)
    {
        kill(pid, SIGTERM);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    return seconds;
}

double PlayerFirstFrame()
{
    const Work& work = TheWork();
    return TimeToLine({SORVI_BENCH_PLAYER, "-logfile", (work.folder / "player.log").string(), "-screenshot", "1",
                       (work.folder / "player.png").string()},
                      work.folder / "player.log", "Screenshot of frame 1 written");
}

double PeerFirstFrame()
{
    const Work& work = TheWork();
    return TimeToLine({SORVI_BENCH_FIRST_FRAME_PEER, (work.folder / "peer-input").string(),
                       (work.folder / "peer.png").string(), (work.folder / "peer.log").string()},
                      work.folder / "peer.log", "frame 1 presented");
}

bool ReadRGB(const fs::path& path, png_image& image, std::vector<uint8_t>& pixels)
{
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// How far the peer's frame is from the player's: the share of pixels of the
// two screenshots that differ by more than 8 in a channel, logged once.
void LogPictureAgreement()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    const Work& work = TheWork();
    png_image player, peer;
    std::vector<uint8_t> a, b;
    if (!ReadRGB(work.folder / "player.png", player, a) || !ReadRGB(work.folder / "peer.png", peer, b) ||
        player.width != peer.width || player.height != peer.height)
    {
        fprintf(stderr, "exec to first frame: the two screenshots could not be compared\n");
        return;
    }
    size_t differing = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        differing +=
            std::abs(a[i] - b[i]) > 8 || std::abs(a[i + 1] - b[i + 1]) > 8 || std::abs(a[i + 2] - b[i + 2]) > 8;
    fprintf(stderr, "exec to first frame: %.2f %% of the pixels of player.png and peer.png differ by more than 8\n",
            100.0 * double(differing) / double(a.size() / 3));
}

void MeasureStart(benchmark::State& state, double (*start)(), const char* what)
{
    if (!TheWork().error.empty())
        return Bench::Fail(state, TheWork().error);
    // The first start of the program warms the caches; it is not counted.
    static bool warmed[2] = {false, false};
    bool& warm = warmed[start == &PlayerFirstFrame ? 0 : 1];
    if (!warm && start() < 0)
        return Bench::Fail(state, std::string(what) + " showed no first frame");
    warm = true;
    if (warmed[0] && warmed[1])
        LogPictureAgreement();
    for (auto _ : state)
    {
        const double seconds = start();
        if (seconds < 0)
            return Bench::Fail(state, std::string(what) + " showed no first frame");
        state.SetIterationTime(seconds);
    }
}

// The sample's frames unpaced: its description composed again with vsync 0,
// played headless until frame kUnpacedFrames is written, through the threaded
// client (the interactive player's choice on several processors) and with
// -force-gfx-direct. Both runs start the same way, so the start-up is in both.
constexpr int kUnpacedFrames = 200;

const fs::path& UnpacedSample()
{
    static const fs::path folder = []
    {
        const Work& work = TheWork();
        const fs::path data = work.folder / "unpaced" / "Sample_Data";
        std::ifstream in(SORVI_BENCH_SAMPLE_GAME);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::create_directories(data.parent_path());
        std::ofstream(work.folder / "unpaced" / "Sample.game") << text << "\nvsync 0\n";
        const std::string command = std::string("'") + SORVI_BENCH_COMPOSER + "' '" +
                                    (work.folder / "unpaced" / "Sample.game").string() + "' '" + data.string() + "' '" +
                                    SORVI_BENCH_ENGINE_ASSEMBLY + "' '" + SORVI_BENCH_SAMPLE_ASSEMBLY +
                                    "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? data : fs::path();
    }();
    return folder;
}

double UnpacedFrames(bool direct)
{
    const Work& work = TheWork();
    const std::string png = (work.folder / "unpaced.png").string();
    std::vector<std::string> words = {SORVI_BENCH_PLAYER,
                                      "-datafolder",
                                      UnpacedSample().string(),
                                      "-logfile",
                                      (work.folder / "unpaced.log").string(),
                                      "-screenshot",
                                      std::to_string(kUnpacedFrames),
                                      png};
    if (direct)
        words.push_back("-force-gfx-direct");
    return TimeToLine(words, work.folder / "unpaced.log",
                      "Screenshot of frame " + std::to_string(kUnpacedFrames) + " written");
}

double ThreadedFrames()
{
    return UnpacedFrames(false);
}

double DirectFrames()
{
    return UnpacedFrames(true);
}

void MeasureFrames(benchmark::State& state, double (*run)(), const char* what)
{
    if (!TheWork().error.empty())
        return Bench::Fail(state, TheWork().error);
    if (UnpacedSample().empty())
        return Bench::Fail(state, "the unpaced sample could not be composed");
    if (run() < 0)
        return Bench::Fail(state, std::string(what) + " did not reach its screenshot");
    for (auto _ : state)
    {
        const double seconds = run();
        if (seconds < 0)
            return Bench::Fail(state, std::string(what) + " did not reach its screenshot");
        state.SetIterationTime(seconds);
    }
}

// 500 lit cubes under 8 point lights, composed once per rendering path (3
// forward, 2 deferred) with vsync 0 and played headless at 320 x 240. A
// round's time is the time to the screenshot of frame kLitLastFrame less the
// time to frame 1's, each a new process, so that start-up drops out.
constexpr int kLitCubeRows = 20, kLitCubeColumns = 25, kLitPointLights = 8, kLitLastFrame = 101;

std::string LitCubesDescription(int renderingPath)
{
    auto number = [](float v) { return std::to_string(v); };
    std::string text = "product LitCubes\n"
                       "shader \"Sample/Lit Color\" lit\n"
                       "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
                       "scene Assets/Scenes/LitCubes.sorvi\n"
                       "vsync 0\n"
                       "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 rendering-path " +
                       std::to_string(renderingPath) + " components Camera\n";
    for (int row = 0; row < kLitCubeRows; ++row)
        for (int column = 0; column < kLitCubeColumns; ++column)
            text += "object Cube" + std::to_string(row * kLitCubeColumns + column) + " position " +
                    number(float(column - kLitCubeColumns / 2) * 1.6f) + " " +
                    number(float(row - kLitCubeRows / 2) * 1.2f) + " " + number(8.0f + float((row + column) % 3)) +
                    " rotation 0 30 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
    for (int i = 0; i < kLitPointLights; ++i)
        text += "object Point" + std::to_string(i) + " position " + number(float(i % 4) * 8.0f - 12.0f) + " " +
                number(i < 4 ? -5.0f : 5.0f) +
                " 6 light 2 light-range 10 color 1 0.9 0.8 1 intensity 1.5 "
                "components Light\n";
    return text;
}

const fs::path& LitCubesFolder(int renderingPath)
{
    static fs::path folders[4];
    fs::path& folder = folders[renderingPath & 3];
    if (folder.empty())
    {
        const fs::path base = TheWork().folder / ("lit-cubes-" + std::to_string(renderingPath));
        fs::create_directories(base);
        std::ofstream(base / "LitCubes.game") << LitCubesDescription(renderingPath);
        const fs::path data = base / "LitCubes_Data";
        const std::string command = std::string("'") + SORVI_BENCH_COMPOSER + "' '" +
                                    (base / "LitCubes.game").string() + "' '" + data.string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) == 0)
            folder = data;
    }
    return folder;
}

double LitCubesToFrame(int renderingPath, int frame)
{
    const Work& work = TheWork();
    const std::string log = (work.folder / "lit-cubes.log").string();
    return TimeToLine({SORVI_BENCH_PLAYER, "-datafolder", LitCubesFolder(renderingPath).string(), "-logfile", log,
                       "-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-screenshot",
                       std::to_string(frame), (work.folder / "lit-cubes.png").string()},
                      log, "Screenshot of frame " + std::to_string(frame) + " written");
}

double LitCubesFrames(int renderingPath)
{
    const double first = LitCubesToFrame(renderingPath, 1);
    const double last = LitCubesToFrame(renderingPath, kLitLastFrame);
    return first < 0 || last < 0 ? -1.0 : std::max(last - first, 1e-6);
}

void MeasureLitCubes(benchmark::State& state, int renderingPath)
{
    if (!TheWork().error.empty())
        return Bench::Fail(state, TheWork().error);
    if (LitCubesFolder(renderingPath).empty())
        return Bench::Fail(state, "the lit cubes could not be composed");
    if (LitCubesFrames(renderingPath) < 0)
        return Bench::Fail(state, "the lit cubes did not reach their screenshots");
    for (auto _ : state)
    {
        const double seconds = LitCubesFrames(renderingPath);
        if (seconds < 0)
            return Bench::Fail(state, "the lit cubes did not reach their screenshots");
        state.SetIterationTime(seconds);
    }
}

const bool s_Registered = []
{
    const std::string frames = "sample frames, threaded client: " + std::to_string(kUnpacedFrames) +
                               " unpaced frames headless, one new process each";
    Bench::Register(
        frames, Bench::kOurs,
        [](benchmark::State& state) { MeasureFrames(state, &ThreadedFrames, "the threaded player"); }, "", true);
    Bench::Register(
        frames, "the same player and frames with -force-gfx-direct",
        [](benchmark::State& state) { MeasureFrames(state, &DirectFrames, "the direct player"); }, "<= 1.3", true);
    Bench::MarkParallel(frames);

    const std::string lit = "lit frames, deferred shading: 500 lit cubes, 8 point lights, 320 x 240 headless, " +
                            std::to_string(kLitLastFrame - 1) + " frames";
    Bench::Register(
        lit, Bench::kOurs, [](benchmark::State& state) { MeasureLitCubes(state, 2); }, "", true);
    Bench::Register(
        lit, "the same frames on the forward path", [](benchmark::State& state) { MeasureLitCubes(state, 3); },
        "<= 1.5", true);
    Bench::MarkParallel(lit);

    const std::string name = "exec to first frame: the sample headless, one new process each";
    Bench::Register(
        name, Bench::kOurs, [](benchmark::State& state) { MeasureStart(state, &PlayerFirstFrame, "the player"); }, "",
        true);
    Bench::Register(
        name, "raw EGL/OpenGL: same context, programs, meshes, MSAA, screenshot",
        [](benchmark::State& state) { MeasureStart(state, &PeerFirstFrame, "the peer"); }, "<= 1.5", true);
    // The processes run threads of their own (the driver's, the loading thread).
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
