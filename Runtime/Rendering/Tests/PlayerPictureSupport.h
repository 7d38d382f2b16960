#pragma once

// What the player picture tests share: the scene they compose and its
// outlines on the screen, a run of the placed player to its screenshot,
// the fixture that plays a data folder in a window of a private Xvfb or
// headless over EGL, and the comparison of a screenshot with the picture a
// test expects.
#include <array>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Rendering/Tests/ComposedFolderSupport.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Tools/Testing/ProgramPlacement.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace PlayerPictures
{
namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Late enough for a window to have settled at its size.
constexpr int kFrame = 20;
// A guard against a hung player, not a bound a run is expected to meet: a
// loaded machine may take minutes to reach a frame.
constexpr auto kPatience = std::chrono::seconds(600);
// The player's exit code for a run that did not write its screenshot.
constexpr int kScreenshotNotWrittenExit = 3;

// The scene: the camera's defaults (field of view 60, the default background
// (49, 77, 121)) but clear flags 2; the cube turned so that three faces show.
constexpr float kCameraPosition[3] = {0, 0, -4};
constexpr float kCubePosition[3] = {0.3f, -0.2f, 0};
constexpr float kCubeRotation[3] = {25, 35, 0};
constexpr float kFieldOfView = 60;
constexpr uint8_t kBackground[3] = {49, 77, 121};
constexpr float kUnlit[3] = {0.8f, 0.4f, 0.2f};
constexpr uint8_t kUnlitBytes[3] = {204, 102, 51};
// A lit sphere (radius 0.5) to the left of the cube, lit from above and in
// front by the directional light.
constexpr float kSpherePosition[3] = {-1.6f, 0.6f, 1};

// The description the composer reads, with the sample's shaders and
// materials; the camera may render with MSAA (its default, through an
// intermediate target copied to the screen) or not.
inline std::string PictureDescription(bool msaa = false)
{
    auto triple = [](const float* v)
    { return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]); };
    return "product Picture\n"
           "shader \"Sample/Unlit Color\" unlit\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Orange \"Sample/Unlit Color\" color " +
           triple(kUnlit) +
           " 1\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position " +
           triple(kCameraPosition) + " clear 2" + (msaa ? "" : " msaa 0") +
           " components Camera\n"
           "object \"Directional Light\" rotation 50 0 0 light 1 components Light\n"
           "object Cube position " +
           triple(kCubePosition) + " rotation " + triple(kCubeRotation) +
           " mesh Cube material Orange components MeshFilter MeshRenderer\n"
           "object Sphere position " +
           triple(kSpherePosition) + " mesh Sphere material Grey components MeshFilter MeshRenderer\n";
}

// Three unlit cubes in a row, which the forward loop batches dynamically
// unless the build settings turn that off.
inline std::string BatchedCubesDescription(bool dynamicBatching)
{
    std::string text = "product Picture\n"
                       "shader \"Sample/Unlit Color\" unlit\n"
                       "material Orange \"Sample/Unlit Color\" color 0.8 0.4 0.2 1\n"
                       "scene Assets/Scenes/Cubes.sorvi\n"
                       "object \"Main Camera\" position 0 0 -6 clear 2 msaa 0 components Camera\n";
    for (int i = 0; i < 3; ++i)
        text += "object Cube" + std::to_string(i) + " position " + std::to_string(1.8f * float(i - 1)) + " " +
                std::to_string(0.4f * float(i - 1)) + " 0 rotation 25 " + std::to_string(20 + 15 * i) +
                " 0 mesh Cube material Orange components MeshFilter MeshRenderer\n";
    return text + (dynamicBatching ? "" : "no-dynamic-batching\n");
}

struct Point
{
    double x, y;
};

// Where one camera image lands: the view-space x offset of its eye, and the
// screen columns it fills (the whole screen for a camera without eyes).
struct EyeView
{
    double offsetX = 0;
    double left = 0;
    double width = kWidth;
};

// The cube's outline on the screen: the convex hull of its eight corners
// projected by the camera, in pixels from the bottom-left corner.
class ProjectedCube
{
public:
    explicit ProjectedCube(const EyeView& view = EyeView())
    {
        const double kDegrees = 3.14159265358979323846 / 180.0;
        Matrix4x4f rotation;
        QuaternionToMatrix(
            EulerToQuaternion(Vector3f(float(kCubeRotation[0] * kDegrees), float(kCubeRotation[1] * kDegrees),
                                       float(kCubeRotation[2] * kDegrees)),
                              kOrderZXY),
            rotation);
        const double halfHeight = std::tan(kFieldOfView * 0.5 * kDegrees);
        const double aspect = view.width / double(kHeight);
        std::vector<Point> corners;
        for (int i = 0; i < 8; ++i)
        {
            const Vector3f local((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
            const Vector3f turned = rotation.MultiplyVector3(local);
            // The camera looks along +z without turning.
            const double x = turned.x + kCubePosition[0] - kCameraPosition[0] + view.offsetX;
            const double y = turned.y + kCubePosition[1] - kCameraPosition[1];
            const double z = turned.z + kCubePosition[2] - kCameraPosition[2];
            corners.push_back({view.left + (x / (z * halfHeight * aspect) * 0.5 + 0.5) * view.width,
                               (y / (z * halfHeight) * 0.5 + 0.5) * kHeight});
        }
        m_Hull = ConvexHull(corners);
    }

    // Positive inside: the distance to the nearest edge; negative outside:
    // minus a lower bound of the distance to the outline.
    double SignedDistance(Point p) const
    {
        double inside = 1e9, outside = 0;
        for (size_t i = 0; i < m_Hull.size(); ++i)
        {
            const Point a = m_Hull[i], b = m_Hull[(i + 1) % m_Hull.size()];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const double d = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
            inside = std::min(inside, d);
            outside = std::max(outside, -d);
        }
        return outside > 0 ? -outside : inside;
    }
    size_t CornerCount() const { return m_Hull.size(); }

private:
    // Counter-clockwise, by the monotone chain.
    static std::vector<Point> ConvexHull(std::vector<Point> points)
    {
        std::sort(points.begin(), points.end(),
                  [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        auto cross = [](const Point& o, const Point& a, const Point& b)
        { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
        std::vector<Point> hull(points.size() * 2);
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i)
        {
            while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
                --k;
            hull[k++] = points[i - 1];
        }
        hull.resize(k - 1);
        return hull;
    }

    std::vector<Point> m_Hull;
};

// The sphere's outline on the screen, bounded by circles around its projected
// centre: every pixel outside the outer one shows no sphere, every pixel
// inside the inner one shows it.
struct ProjectedSphere
{
    explicit ProjectedSphere(const EyeView& view = EyeView())
    {
        const double halfHeight = std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
        const double aspect = view.width / double(kHeight);
        const double z = kSpherePosition[2] - kCameraPosition[2];
        const double x = kSpherePosition[0] - kCameraPosition[0] + view.offsetX;
        centre = {view.left + (x / (z * halfHeight * aspect) * 0.5 + 0.5) * view.width,
                  ((kSpherePosition[1] - kCameraPosition[1]) / (z * halfHeight) * 0.5 + 0.5) * kHeight};
        const double radius = 0.5 / (z * halfHeight) * 0.5 * kHeight;
        outer = radius * 1.25 + 1;
        inner = radius * 0.5;
    }
    double Distance(Point p) const { return std::hypot(p.x - centre.x, p.y - centre.y); }
    Point centre;
    double outer, inner;
};

// An RGB image, rows top first as a PNG stores them.
struct RGBImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* At(int x, int row) const { return &pixels[(size_t(row) * size_t(width) + size_t(x)) * 3]; }
};

inline bool ReadPNG(const std::string& path, RGBImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

using PictureColour = std::array<int, 3>;

// A pixel's colour, x and y from the bottom-left corner.
inline PictureColour ColourAt(const RGBImage& image, int x, int y)
{
    const uint8_t* pixel = image.At(x, image.height - 1 - y);
    return {pixel[0], pixel[1], pixel[2]};
}

// What a comparison of a screenshot with the picture a test expects found:
// the pixels looked at (and of them those inside and outside a region), the
// ones off their expected colour and where the first of them is.
struct PictureComparison
{
    int compared = 0;
    int inside = 0;
    int outside = 0;
    int wrong = 0;
    // "(x, y) is r g b", x and y from the bottom-left corner.
    std::string firstWrong;
};

inline int LargestChannelDifference(const uint8_t* a, const uint8_t* b)
{
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    return largest;
}

// A pixel of the forward picture next to one of a clearly different colour.
inline bool OnAnEdge(const RGBImage& image, int x, int row)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = std::clamp(x + dx, 0, image.width - 1), ny = std::clamp(row + dy, 0, image.height - 1);
            if (LargestChannelDifference(image.At(x, row), image.At(nx, ny)) > 8)
                return true;
        }
    return false;
}

// Compares the image with the colour expected(x, y) gives for each pixel (x
// and y from the bottom-left corner; no colour: the pixel is not looked at).
// A pixel with a neighbour within margin that expects another colour sits on
// an edge, partly covered, and is passed over too. A pixel is wrong when a
// channel is more than tolerance off. onCompared sees every pixel looked at.
inline PictureComparison ComparePicture(const RGBImage& image,
                                        const std::function<std::optional<PictureColour>(int x, int y)>& expected,
                                        int tolerance, int margin = 1,
                                        const std::function<void(int x, int y)>& onCompared = {})
{
    PictureComparison result;
    auto nearEdge = [&](int x, int y, const PictureColour& want)
    {
        for (int dx = -margin; dx <= margin; ++dx)
            for (int dy = -margin; dy <= margin; ++dy)
                if ((dx != 0 || dy != 0) && expected(x + dx, y + dy) != want)
                    return true;
        return false;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const std::optional<PictureColour> want = expected(x, y);
            if (!want || nearEdge(x, y, *want))
                continue;
            ++result.compared;
            if (onCompared)
                onCompared(x, y);
            const uint8_t* got = image.At(x, image.height - 1 - y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(got[c]) - (*want)[c]) <= tolerance;
            if (!same && result.wrong++ == 0)
                result.firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                    std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                                    std::to_string(got[2]);
        }
    return result;
}

// The same for a region of one colour on another: inside and outside count
// the pixels looked at in each.
inline PictureComparison CompareRegion(const RGBImage& image, const std::function<bool(int x, int y)>& region,
                                       const PictureColour& in, const PictureColour& out, int tolerance = 1,
                                       int margin = 1, const std::function<void(int x, int y)>& onCompared = {})
{
    int inside = 0, outside = 0;
    PictureComparison result = ComparePicture(
        image, [&](int x, int y) -> std::optional<PictureColour> { return region(x, y) ? in : out; }, tolerance, margin,
        [&](int x, int y)
        {
            (region(x, y) ? inside : outside) += 1;
            if (onCompared)
                onCompared(x, y);
        });
    result.inside = inside;
    result.outside = outside;
    return result;
}

// The failure message of a comparison.
inline std::string FirstWrongPixel(const PictureComparison& comparison)
{
    return "first wrong pixel (from the bottom-left corner): " + comparison.firstWrong;
}

// One run of the placed player: started with the words and the extra
// environment, its output in a file; stopped with SIGTERM once its log says
// the screenshot was handled.
class PictureRun
{
public:
    PictureRun(const std::string& player, const std::vector<std::string>& words,
               const std::vector<std::string>& environment, const std::string& output)
    {
        m_Pid = fork();
        if (m_Pid != 0)
            return;
        FILE* out = fopen(output.c_str(), "w");
        if (out != nullptr)
        {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        for (const std::string& entry : environment)
        {
            const size_t equals = entry.find('=');
            if (entry.compare(equals + 1, std::string::npos, "") == 0)
                unsetenv(entry.substr(0, equals).c_str());
            else
                setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        std::vector<char*> argv = {const_cast<char*>(player.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(player.c_str(), argv.data());
        _exit(127);
    }
    ~PictureRun()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    // Waits for the screenshot line of the log, then (after looking at the
    // running player, when asked) ends the run; the exit code (-1 for a
    // signal or a run that had to be killed).
    int AwaitScreenshotAndQuit(const std::string& log, const std::function<void()>& whileRunning = {})
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (ReadFileBytes(log).find("Screenshot of frame") != std::string::npos)
            {
                if (whileRunning)
                    whileRunning();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (std::chrono::steady_clock::now() >= end)
            m_Trouble = "the player logged no screenshot within the patience; its threads then:\n" + Stacks();
        // The quit gets a patience of its own: on a loaded machine reaching the
        // frame may have taken most of the first.
        kill(m_Pid, SIGTERM);
        const auto quitEnd = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < quitEnd)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_Trouble += "the player did not quit within the patience after SIGTERM; its threads then:\n" + Stacks();
        return -1;
    }

    // What went wrong while waiting, for the failure message; empty when
    // the run neither stalled nor hung.
    const std::string& Trouble() const { return m_Trouble; }

private:
    // Every thread's stack of the running player, when a debugger is at
    // hand: a stalled run says where it stalled.
    std::string Stacks() const
    {
        if (access("/usr/bin/gdb", X_OK) != 0)
            return "(gdb is not installed: no stacks)\n";
        const std::string command =
            "timeout 30 /usr/bin/gdb -p " + std::to_string(m_Pid) + " -batch -nx -ex 'thread apply all bt' 2>&1";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                text.append(buffer, n);
            pclose(pipe);
        }
        return text;
    }

    pid_t m_Pid = -1;
    bool m_Ended = false;
    std::string m_Trouble;
};

// How the player reaches the OpenGL device: a window on a private Xvfb
// (GLX), or headless with EGL's surfaceless platform.
enum class PictureOutput
{
    kWindow,
    kHeadless
};

class PlayerPictureTest : public ::testing::TestWithParam<PictureOutput>
{
protected:
    void SetUp() override
    {
        if (GetParam() == PictureOutput::kWindow)
        {
            m_Xvfb = std::make_unique<ScopedXvfb>();
            if (m_Xvfb->Display().empty())
            {
                if (getenv("SORVI_REQUIRE_DISPLAY") != nullptr)
                    FAIL() << "Xvfb is required here but could not be started";
                GTEST_SKIP() << "Xvfb is not available: the windowed picture needs a display";
            }
        }
        ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/SorviPlayer"))) << BuiltProgramPath("Player/SorviPlayer");
        m_Folder = fs::temp_directory_path() / ("sorvi-picture-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "config");
        m_Player = (m_Folder / "Picture").string();
        PlaceProgram(BuiltProgramPath("Player/SorviPlayer"), m_Player);
        const std::string complaint = ComposeFolderFromDescription(PictureDescription(), m_Player + "_Data");
        ASSERT_TRUE(complaint.empty()) << complaint;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            fs::remove_all(m_Folder);
    }

    // Composes the description into <name>_Data, plays it to the screenshot
    // and checks that it shows the skinned box with its upper bone turned;
    // the player's log.
    void PlayTheTurnedSkinnedBox(const std::string& description, const std::string& name, std::string& log);

    // Plays the folder until frame kFrame is written to the path; the image.
    // Plays the folder (or the one the extra words name) until the screenshot
    // of frame kFrame is handled, then quits it; the log, with the exit code
    // checked.
    // Without sized, the screen takes the size the extra words or the stored
    // preferences give.
    std::string Play(const std::string& png, const std::string& name, const std::vector<std::string>& extra = {},
                     int expectedExit = 0, int frame = kFrame, bool sized = true)
    {
        const std::string log = (m_Folder / (name + ".log")).string();
        // A name played before must not hand this run the earlier log or
        // picture: the wait below ends at the first screenshot line it reads.
        for (const std::string& stale : {log, png, (m_Folder / (name + ".out")).string()})
            fs::remove(stale);
        std::vector<std::string> words = {"-logfile", log, "-screenshot", std::to_string(frame), png};
        if (sized)
            words.insert(words.end(), {"-screen-width", std::to_string(m_Width), "-screen-height",
                                       std::to_string(m_Height), "-screen-fullscreen", m_Fullscreen ? "1" : "0"});
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + (m_Folder / "config").string()};
        environment.insert(environment.end(), m_Environment.begin(), m_Environment.end());
        if (GetParam() == PictureOutput::kWindow)
            environment.push_back("DISPLAY=" + m_Xvfb->Display());
        else
            environment.insert(environment.end(), {"DISPLAY=", "EGL_PLATFORM=surfaceless"});
        PictureRun run(m_Player, words, environment, (m_Folder / (name + ".out")).string());
        const int exitCode = run.AwaitScreenshotAndQuit(log, m_WhileRunning);
        const std::string text = ReadFileBytes(log);
        EXPECT_EQ(exitCode, expectedExit)
            << run.Trouble() << ReadFileBytes((m_Folder / (name + ".out")).string()) << text;
        EXPECT_TRUE(run.Trouble().empty()) << run.Trouble();
        return text;
    }

    // Plays the folder until frame kFrame is written to the file; the image.
    RGBImage Screenshot(const std::string& name)
    {
        const std::string png = (m_Folder / name).string();
        const std::string log = Play(png, name);
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        RGBImage image;
        EXPECT_TRUE(ReadPNG(png, image)) << png;
        return image;
    }

    // Composes the description into the folder "<name>_Data" (with the game
    // scripts of the assembly when one is named), plays it and reads frame
    // kFrame into image; false (with the failures) when any step fails.
    bool PlayDescription(const std::string& description, const std::string& name, RGBImage& image,
                         std::string* logText = nullptr, const char* gameAssembly = nullptr)
    {
        const std::string folder = (m_Folder / (name + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(description, folder, gameAssembly);
        EXPECT_TRUE(complaint.empty()) << complaint;
        if (!complaint.empty())
            return false;
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", folder});
        if (logText != nullptr)
            *logText = log;
        const bool written =
            log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png) != std::string::npos;
        EXPECT_TRUE(written) << log;
        const bool read = written && ReadPNG(png, image);
        EXPECT_TRUE(read || !written) << png;
        return read;
    }

    std::unique_ptr<ScopedXvfb> m_Xvfb;
    fs::path m_Folder;
    std::string m_Player;
    // Added to every run's environment.
    std::vector<std::string> m_Environment;
    // The screen size the runs ask for.
    int m_Width = kWidth;
    int m_Height = kHeight;
    // Called once a run logged its screenshot, before it is ended.
    std::function<void()> m_WhileRunning;
    bool m_Fullscreen = false;
};

// The picture the scene must give: the unlit cube on the background colour
// (pixels within one pixel of its outline excepted) and a lit sphere.
// With an eye view, only the columns of that eye are looked at.
inline void ExpectTheScenePicture(const RGBImage& image, const EyeView& view = EyeView())
{
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const ProjectedCube cube(view);
    ASSERT_GE(cube.CornerCount(), 6u) << "three faces of the cube face the camera";
    const ProjectedSphere sphere(view);
    const double share = view.width / kWidth;
    const int left = int(view.left), right = int(view.left + view.width);
    // Pixel centres, measured from the bottom-left corner.
    auto centre = [](int x, int y) { return Point{x + 0.5, y + 0.5}; };
    int sphereLit = 0, sphereBackground = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = left; x < right; ++x)
            if (sphere.Distance(centre(x, y)) < sphere.inner)
            {
                const uint8_t* pixel = image.At(x, kHeight - 1 - y);
                sphereBackground += std::equal(kBackground, kBackground + 3, pixel);
                sphereLit += *std::max_element(pixel, pixel + 3) > 100;
            }
    // The lit sphere's colours are not computed here, and a pixel within one
    // of the cube's outline is partly covered.
    const PictureColour unlit = {kUnlitBytes[0], kUnlitBytes[1], kUnlitBytes[2]};
    const PictureColour background = {kBackground[0], kBackground[1], kBackground[2]};
    int inside = 0, outside = 0;
    const PictureComparison picture = ComparePicture(
        image,
        [&](int x, int y) -> std::optional<PictureColour>
        {
            if (x < left || x >= right || sphere.Distance(centre(x, y)) < sphere.outer)
                return std::nullopt;
            const double d = cube.SignedDistance(centre(x, y));
            if (std::abs(d) <= 1.0)
                return std::nullopt;
            return d > 0 ? unlit : background;
        },
        0, 0, [&](int x, int y) { (cube.SignedDistance(centre(x, y)) > 0 ? inside : outside) += 1; });
    EXPECT_GT(inside, 2000 * share * share);
    EXPECT_GT(outside, 20000 * share);
    EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
    EXPECT_EQ(sphereBackground, 0) << "the lit sphere is drawn";
    EXPECT_GT(sphereLit, 0) << "the light reaches the sphere";
}
} // namespace PlayerPictures
