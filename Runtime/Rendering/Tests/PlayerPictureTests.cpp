// The first picture end to end: the built player plays a composed data folder
// (a camera clearing to its background colour, a directional light and a cube
// with the sample's unlit material) on the OpenGL device over Mesa's llvmpipe,
// in a window of a private Xvfb and headless over EGL, and writes one frame
// with its screenshot option. The PNG is compared with a reference the test
// computes from the camera and the cube it wrote.
#include <array>
#include <functional>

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

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Late enough for a window to have settled at its size.
constexpr int kFrame = 20;
constexpr auto kPatience = std::chrono::seconds(60);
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
std::string PictureDescription(bool msaa = false)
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
std::string BatchedCubesDescription(bool dynamicBatching)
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

bool ReadPNG(const std::string& path, RGBImage& image)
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

// One run of a copy of the player: started with the words and the extra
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
        fs::copy_file(BuiltProgramPath("Player/SorviPlayer"), m_Player);
        fs::permissions(m_Player, fs::perms::owner_all);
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
    std::string Play(const std::string& png, const std::string& name, const std::vector<std::string>& extra = {},
                     int expectedExit = 0, int frame = kFrame)
    {
        const std::string log = (m_Folder / (name + ".log")).string();
        std::vector<std::string> words = {"-logfile",
                                          log,
                                          "-screen-width",
                                          std::to_string(m_Width),
                                          "-screen-height",
                                          std::to_string(m_Height),
                                          "-screen-fullscreen",
                                          m_Fullscreen ? "1" : "0",
                                          "-screenshot",
                                          std::to_string(frame),
                                          png};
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

    // Composes the description into the folder "<name>_Data", plays it and
    // reads frame kFrame into image; false (with the failures) when any step fails.
    bool PlayDescription(const std::string& description, const std::string& name, RGBImage& image,
                         std::string* logText = nullptr)
    {
        const std::string folder = (m_Folder / (name + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(description, folder);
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
void ExpectTheScenePicture(const RGBImage& image, const EyeView& view = EyeView())
{
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const ProjectedCube cube(view);
    ASSERT_GE(cube.CornerCount(), 6u) << "three faces of the cube face the camera";
    const ProjectedSphere sphere(view);
    const double share = view.width / kWidth;
    int inside = 0, outside = 0, wrong = 0, sphereLit = 0, sphereBackground = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = int(view.left); x < int(view.left + view.width); ++x)
        {
            // Pixel centres, measured from the bottom-left corner.
            const Point centre{x + 0.5, kHeight - row - 0.5};
            const uint8_t* pixel = image.At(x, row);
            if (sphere.Distance(centre) < sphere.inner)
            {
                sphereBackground += std::equal(kBackground, kBackground + 3, pixel);
                sphereLit += *std::max_element(pixel, pixel + 3) > 100;
            }
            if (sphere.Distance(centre) < sphere.outer)
                continue; // the lit sphere's colours are not computed here
            const double d = cube.SignedDistance(centre);
            if (std::abs(d) <= 1.0)
                continue; // an edge pixel: partly covered
            const uint8_t* expected = d > 0 ? kUnlitBytes : kBackground;
            (d > 0 ? inside : outside) += 1;
            const uint8_t* got = image.At(x, row);
            if (!std::equal(expected, expected + 3, got) && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") is " + std::to_string(got[0]) +
                             " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    EXPECT_GT(inside, 2000 * share * share);
    EXPECT_GT(outside, 20000 * share);
    EXPECT_EQ(sphereBackground, 0) << "the lit sphere is drawn";
    EXPECT_GT(sphereLit, 0) << "the light reaches the sphere";
    EXPECT_EQ(wrong, 0) << "first wrong pixel (from the top-left corner): " << firstWrong;
}

TEST_P(PlayerPictureTest, ScreenshotShowsTheUnlitCubeOnTheBackgroundColourBesideALitSphere)
{
    ExpectTheScenePicture(Screenshot("frame.png"));
}

// The scene through the Vulkan device on Mesa's software device, with the
// validation layer: the analytic picture, the OpenGL screenshot within 2 per
// channel away from its edges, and no validation message over 100 frames.
TEST_P(PlayerPictureTest, TheVulkanDeviceDrawsTheOpenGLPicture)
{
    constexpr char kLavapipe[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    constexpr char kValidation[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";
    if (GetParam() != PictureOutput::kWindow)
        GTEST_SKIP() << "the Vulkan device presents on the window";
    if (access(kLavapipe, R_OK) != 0 || access(kValidation, R_OK) != 0 || access("/usr/bin/glslangValidator", X_OK))
        GTEST_SKIP() << "lavapipe, the validation layer or glslangValidator is not installed";
    const RGBImage gl = Screenshot("opengl.png");
    m_Environment = {std::string("VK_ICD_FILENAMES=") + kLavapipe};
    const std::vector<std::string> vulkan = {"-force-vulkan", "-force-vulkan-layers"};
    const std::string png = (m_Folder / "vulkan.png").string();
    const std::string log = Play(png, "vulkan", vulkan);
    EXPECT_NE(log.find("Forcing GfxDevice: Vulkan"), std::string::npos) << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << log;
    ExpectTheScenePicture(image);
    ASSERT_EQ(image.width, gl.width);
    ASSERT_EQ(image.height, gl.height);
    // A pixel whose neighbours differ in the OpenGL picture lies on an edge.
    auto onEdge = [&](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = std::clamp(x + dx, 0, gl.width - 1), ny = std::clamp(y + dy, 0, gl.height - 1);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(gl.At(nx, ny)[c]) - int(gl.At(x, y)[c])) > 2)
                        return true;
            }
        return false;
    };
    int different = 0;
    std::string first;
    for (int y = 0; y < gl.height; ++y)
        for (int x = 0; x < gl.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(image.At(x, y)[c]) - int(gl.At(x, y)[c])) > 2 && !onEdge(x, y) && different++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    EXPECT_EQ(different, 0) << "first differing pixel " << first;
    EXPECT_EQ(log.find("Validation Error"), std::string::npos) << log;

    const std::string later = Play((m_Folder / "vulkan100.png").string(), "vulkan100", vulkan, 0, 100);
    EXPECT_NE(later.find("Screenshot of frame 100"), std::string::npos) << later;
    EXPECT_EQ(later.find("Validation"), std::string::npos) << later;
    EXPECT_EQ(later.find("Error creating GPU program"), std::string::npos) << later;
}

// The build enables the split stereo display: the camera renders each eye
// into its half of the window, the left eye (its view moved by minus half the
// camera's eye separation) on the left and the right eye on the right.
constexpr double kSplitSeparation = 0.5;

// The picture scene with the camera's eyes kSplitSeparation apart, on the
// split stereo display.
std::string SplitStereoDescription()
{
    std::string description = PictureDescription();
    const std::string camera = "components Camera\n";
    description.replace(description.find(camera), camera.size(),
                        "stereo-separation " + std::to_string(kSplitSeparation) + " " + camera);
    return description + "vr-devices split\n";
}

void ExpectEachEyeInItsHalf(const RGBImage& image)
{
    {
        SCOPED_TRACE("left eye");
        ExpectTheScenePicture(image, EyeView{-kSplitSeparation / 2, 0, kWidth / 2});
    }
    {
        SCOPED_TRACE("right eye");
        ExpectTheScenePicture(image, EyeView{kSplitSeparation / 2, kWidth / 2, kWidth / 2});
    }
}

TEST_P(PlayerPictureTest, TheSplitStereoDisplayShowsEachEyeInItsHalf)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(SplitStereoDescription(), "split", image, &log));
    ExpectEachEyeInItsHalf(image);
}

// With the splash screen on, the split stereo display shows its own splash
// first: in each eye's half the grey (77/255) background of the splash
// camera and the built-in 2:1 logo on a 1 x 0.5 quad, which floats 1 m in
// front of the root that itself sits 1 m in front of the camera (z = 2).
// The image stays at least 4.5 s; frames are held to 60 a second (vertical
// sync count 1), so frame 400 comes after that and shows the first scene.
TEST_P(PlayerPictureTest, TheSplitStereoDisplayShowsTheVRSplashBeforeTheFirstScene)
{
    const std::string folder = (m_Folder / "vrsplash_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription(SplitStereoDescription() + "splash-screen\nvsync 1\n", folder);
    ASSERT_TRUE(complaint.empty()) << complaint;

    const std::string early = (m_Folder / "vrsplash5.png").string();
    const std::string log = Play(early, "vrsplash5", {"-datafolder", folder}, 0, 5);
    RGBImage image;
    ASSERT_TRUE(ReadPNG(early, image)) << log;
    // The quad's outline in one half: z = 2, a vertical field of view of 60
    // degrees, the half's aspect 160 / 240.
    const double halfHeight = 2.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double quadHalfWidth = 0.5 / (halfHeight * (kWidth / 2.0) / kHeight) * (kWidth / 4.0);
    const double quadHalfHeight = 0.25 / halfHeight * (kHeight / 2.0);
    for (int eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
        const double centreX = kWidth / 4.0 + eye * kWidth / 2.0, centreY = kHeight / 2.0;
        int white = 0, wrong = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = eye * kWidth / 2; x < (eye + 1) * kWidth / 2; ++x)
            {
                const uint8_t* p = image.At(x, y);
                const double dx = std::abs(x + 0.5 - centreX), dy = std::abs(y + 0.5 - centreY);
                if (dx < quadHalfWidth - 2 && dy < quadHalfHeight - 2)
                {
                    white += p[0] > 240 && p[1] > 240 && p[2] > 240;
                    continue;
                }
                if (dx < quadHalfWidth + 2 && dy < quadHalfHeight + 2)
                    continue;
                const bool grey = std::abs(p[0] - 77) <= 2 && std::abs(p[1] - 77) <= 2 && std::abs(p[2] - 77) <= 2;
                if (!grey && wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(wrong, 0) << "first pixel off the splash background " << first;
        // The logo's face and bars cover about half of the quad.
        EXPECT_GT(white, int(quadHalfWidth * quadHalfHeight)) << "the logo on the quad";
    }

    const std::string later = (m_Folder / "vrsplash400.png").string();
    const std::string laterLog = Play(later, "vrsplash400", {"-datafolder", folder}, 0, 400);
    ASSERT_TRUE(ReadPNG(later, image)) << laterLog;
    SCOPED_TRACE("the first scene");
    ExpectEachEyeInItsHalf(image);
}

// A camera with MSAA renders into a multisampled intermediate target that
// the built-in copy shader brings to the screen: the same picture.
TEST_P(PlayerPictureTest, AnMSAACameraShowsTheSamePicture)
{
    const std::string folder = (m_Folder / "MSAA_Data").string();
    const std::string complaint = ComposeFolderFromDescription(PictureDescription(true), folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "msaa.png").string();
    const std::string log = Play(png, "msaa", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unable to use Blit"), std::string::npos) << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ExpectTheScenePicture(image);
}

// The sRGB transfer curves.
double GammaToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double LinearToGamma(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The project's colour space and the lights' intensity flag reach the
// shaders: a grey (0.5) cube face lit head-on by a white directional light,
// with the default ambient colour (0.212, 0.227, 0.259) of which the lit
// shader adds half, shows albedo x (ambient / 2 + light). A gamma project
// computes that on the stored values; a linear one on linearised values and
// writes the result through the sRGB encoding of its frame buffer. Its light
// is the linearised colour x intensity, or the linearised colour times the
// intensity when the graphics settings say lights use linear intensity.
TEST_P(PlayerPictureTest, TheColourSpaceAndTheLightFlagsDecideHowAFaceIsLit)
{
    const double ambient[3] = {0.212, 0.227, 0.259};
    const struct Case
    {
        const char* name;
        bool linear;
        bool linearIntensity;
        double intensity;
    } cases[] = {
        {"gamma", false, false, 1.0},
        {"linear", true, false, 1.0},
        {"linear-half", true, false, 0.5},
        {"linear-intensity-half", true, true, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string description = std::string("product Picture\ncolor-space ") + (c.linear ? "linear" : "gamma") +
                                        "\n" + (c.linearIntensity ? "light-flags linear-intensity\n" : "") +
                                        "shader \"Sample/Lit Color\" lit\n"
                                        "material Grey \"Sample/Lit Color\" color 0.5 0.5 0.5 1\n"
                                        "scene Assets/Scenes/Picture.sorvi\n"
                                        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                        "object Sun light 1 color 1 1 1 1 intensity " +
                                        std::to_string(c.intensity) +
                                        " components Light\n"
                                        "object Cube mesh Cube material Grey components MeshFilter MeshRenderer\n";
        const std::string complaint = ComposeFolderFromDescription(description, folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        Play(png, c.name, {"-datafolder", folder});
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        ASSERT_EQ(image.width, kWidth);
        const double light = !c.linear ? c.intensity : c.linearIntensity ? c.intensity : GammaToLinear(c.intensity);
        for (int channel = 0; channel < 3; ++channel)
        {
            const double albedo = c.linear ? GammaToLinear(0.5) : 0.5;
            const double lit = albedo * ((c.linear ? GammaToLinear(ambient[channel]) : ambient[channel]) / 2 + light);
            const double expected = (c.linear ? LinearToGamma(lit) : lit) * 255.0;
            // The middle of the screen shows the middle of the face.
            double worst = 0;
            for (int row = kHeight / 2 - 2; row <= kHeight / 2 + 2; ++row)
                for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x)
                    worst = std::max(worst, std::abs(image.At(x, row)[channel] - expected));
            EXPECT_LE(worst, 1.0) << "channel " << channel << ": expected " << expected << ", the middle shows "
                                  << int(image.At(kWidth / 2, kHeight / 2)[channel]);
        }
    }
}

// A red 4 x 4 GUI texture at the middle of the screen, a quarter of it wide
// and high, drawn by the camera's GUI layer over its black image: exactly the
// pixels x 120..200 and y 90..150 (rows from the bottom) turn red, as the
// texture's neutral grey colour leaves the texels as they are.
TEST_P(PlayerPictureTest, TheGUILayerDrawsAGUITextureOverTheCameraImage)
{
    const std::string folder = (m_Folder / "GUI_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription("product Picture\n"
                                     "scene Assets/Scenes/GUI.sorvi\n"
                                     "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 "
                                     "components Camera GUILayer\n"
                                     "object Badge position 0.5 0.5 0 scale 0.25 0.25 1 texture 1 0 0 1 "
                                     "components GUITexture\n",
                                     folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "gui.png").string();
    const std::string log = Play(png, "gui", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const uint8_t red[3] = {255, 0, 0};
    const uint8_t black[3] = {0, 0, 0};
    int wrong = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const int y = kHeight - 1 - row;
            const uint8_t* expected = x >= 120 && x < 200 && y >= 90 && y < 150 ? red : black;
            const uint8_t* got = image.At(x, row);
            if (!std::equal(expected, expected + 3, got) && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) +
                             " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel (from the bottom-left corner): " << firstWrong;
}

// Sprites of a 2 x 2 texture (red, green / blue, white from the bottom up)
// under an orthographic camera of size 1: 120 pixels per unit, the screen's
// middle at (160, 120). Each texel covers its quadrant at its pixel centres,
// times the renderer's tint; pixels within one of an edge are not checked.
TEST_P(PlayerPictureTest, SpriteRenderersDrawTheirTexelsTintedMirroredAndSliced)
{
    const char* texels = "sprite 2 1 0 0 1  0 1 0 1  0 0 1 1  1 1 1 1";
    struct Case
    {
        const char* name;
        std::string words;
        // The expected colour at a pixel (x, y from the bottom), or null where
        // the background shows.
        std::function<std::array<int, 3>(int, int)> expected;
    };
    const std::array<int, 3> background = {0, 0, 0};
    auto quadrants = [](bool mirrored)
    {
        return [mirrored](int x, int y) -> std::array<int, 3>
        {
            if (x < 100 || x >= 220 || y < 60 || y >= 180)
                return {0, 0, 0};
            const bool right = (x >= 160) != mirrored, top = y >= 120;
            // Tinted by (1, 0.5, 1, 1).
            if (!top)
                return right ? std::array<int, 3>{0, 128, 0} : std::array<int, 3>{255, 0, 0};
            return right ? std::array<int, 3>{255, 128, 255} : std::array<int, 3>{0, 0, 255};
        };
    };
    const std::vector<Case> cases = {
        {"simple", std::string(texels) + " tint 1 0.5 1 1", quadrants(false)},
        {"flipped", std::string(texels) + " tint 1 0.5 1 1 flip-x", quadrants(true)},
        // Sliced to (2, 1) with one-texel borders left and right: 60 pixels of
        // each border column, and no centre (the sprite has no texel left for it).
        {"sliced", std::string(texels) + " sprite-border 1 0 1 0 sprite-mode 1 2 1",
         [&](int x, int y) -> std::array<int, 3>
         {
             if (y < 60 || y >= 180 || x < 40 || x >= 280 || (x >= 100 && x < 220))
                 return background;
             const bool right = x >= 220, top = y >= 120;
             if (!top)
                 return right ? std::array<int, 3>{0, 255, 0} : std::array<int, 3>{255, 0, 0};
             return right ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 255};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            "product Picture\n"
            "scene Assets/Scenes/Sprite.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 "
            "components Camera\n"
            "object Sprite " +
                c.words + " components SpriteRenderer\n",
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        int wrong = 0;
        std::string firstWrong;
        auto nearEdge = [&](int x, int y)
        {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (c.expected(x + dx, y + dy) != c.expected(x, y))
                        return true;
            return false;
        };
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                const int y = kHeight - 1 - row;
                if (nearEdge(x, y))
                    continue;
                const std::array<int, 3> want = c.expected(x, y);
                const uint8_t* got = image.At(x, row);
                bool same = true;
                for (int k = 0; k < 3; ++k)
                    same = same && std::abs(int(got[k]) - want[k]) <= 1;
                if (!same && wrong++ == 0)
                    firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) +
                                 " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
            }
        EXPECT_EQ(wrong, 0) << "first wrong pixel (from the bottom-left corner): " << firstWrong;
    }
}

// Line renderers under an orthographic camera of size 1 (120 pixels per
// unit, the middle at (160, 120)), drawn with the material colour times the
// ribbon's white vertex colour. The ribbon of a straight line is the
// rectangle of its width around the segment; a right-angle turn with a miter
// joint adds the square of the corner. Pixels within one of an edge are not
// checked.
TEST_P(PlayerPictureTest, LineRenderersCoverTheStripsOfTheirPoints)
{
    struct Case
    {
        const char* name;
        const char* words;
        // Whether a world point (x, y) is covered.
        std::function<bool(double, double)> covered;
    };
    auto band = [](double ax, double ay, double bx, double by, double half)
    {
        return [=](double x, double y)
        {
            const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
            const double along = ((x - ax) * dx + (y - ay) * dy) / length;
            const double across = ((x - ax) * -dy + (y - ay) * dx) / length;
            return along >= 0 && along <= length && std::abs(across) <= half;
        };
    };
    auto box = [](double x0, double y0, double x1, double y1)
    { return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }; };
    const std::vector<Case> cases = {
        {"diagonal", "line-points 2 -1 -0.5 0 1 0.5 0 line-width 0.4", band(-1, -0.5, 1, 0.5, 0.2)},
        {"corner", "line-points 3 -0.8 -0.6 0 0.6 -0.6 0 0.6 0.7 0 line-width 0.3",
         [=](double x, double y) { return box(-0.8, -0.75, 0.75, -0.45)(x, y) || box(0.45, -0.75, 0.75, 0.7)(x, y); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            "product Picture\n"
            "shader \"Sample/Ribbon\" vertex-color\n"
            "material Ribbon \"Sample/Ribbon\" color 1 0.5 0 1\n"
            "scene Assets/Scenes/Line.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 "
            "components Camera\n"
            "object Line material Ribbon " +
                std::string(c.words) + " components LineRenderer\n",
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        auto expected = [&](int x, int y) { return c.covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0); };
        int wrong = 0, covered = 0;
        std::string firstWrong;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                const int y = kHeight - 1 - row;
                bool nearEdge = false;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        nearEdge = nearEdge || expected(x + dx, y + dy) != expected(x, y);
                if (nearEdge)
                    continue;
                const std::array<int, 3> want =
                    expected(x, y) ? std::array<int, 3>{255, 128, 0} : std::array<int, 3>{0, 0, 0};
                covered += expected(x, y) ? 1 : 0;
                const uint8_t* got = image.At(x, row);
                bool same = true;
                for (int k = 0; k < 3; ++k)
                    same = same && std::abs(int(got[k]) - want[k]) <= 1;
                if (!same && wrong++ == 0)
                    firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) +
                                 " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
            }
        EXPECT_GT(covered, 1000);
        EXPECT_EQ(wrong, 0) << "first wrong pixel (from the bottom-left corner): " << firstWrong;
    }
}

// A mirror sphere under an orthographic camera on a white background, beside
// a realtime probe around it that captures its own background colour: the
// sphere shows that colour; with an unlit cube behind the camera (out of its
// view, but in the probe's -z direction, which the shader samples) it shows
// the cube's colour; without the probe it shows the default reflection
// (black, the scene has no sky). The probe sits inside the sphere: every
// face of its capture must cull the sphere's inner side, and the copy into
// the probe's texture must carry all six faces.
TEST_P(PlayerPictureTest, AReflectiveSphereShowsTheColourOfItsRealtimeProbe)
{
    struct Case
    {
        const char* name;
        std::string objects;
        std::array<int, 3> centre;
    };
    const std::string probe = "object Probe position 0 0 0 probe-size 4 4 4 probe-realtime clear 2 background 0.2 0.6 "
                              "0.4 1 components ReflectionProbe\n";
    const Case cases[] = {
        {"probe", probe, {51, 153, 102}},
        {"cube",
         probe + "object Box position 0 0 -6 scale 3 3 1 mesh Cube material Red components MeshFilter "
                 "MeshRenderer\n",
         {255, 0, 0}},
        {"noprobe", "", {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RGBImage image;
        ASSERT_TRUE(PlayDescription("product Picture\n"
                                    "realtime-reflection-probes\n"
                                    "shader \"Sample/Mirror\" reflective\n"
                                    "shader \"Sample/Unlit Color\" unlit\n"
                                    "material Mirror \"Sample/Mirror\"\n"
                                    "material Red \"Sample/Unlit Color\" color 1 0 0 1\n"
                                    "scene Assets/Scenes/Mirror.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 background 1 1 1 1 msaa 0 "
                                    "orthographic 1 components Camera\n"
                                    "object Ball position 0 0 0 mesh Sphere material Mirror components MeshFilter "
                                    "MeshRenderer\n" +
                                        c.objects,
                                    std::string("mirror_") + c.name, image));
        const uint8_t* centre = image.At(kWidth / 2, kHeight / 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(centre[k]), c.centre[k], 2) << "channel " << k;
        const uint8_t* corner = image.At(2, 2);
        EXPECT_EQ(int(corner[0]) + int(corner[1]) + int(corner[2]), 3 * 255) << "the camera's white background";
    }
}

// A trail renderer behind an object that its script (TrailMover) keeps still
// for four frames and then moves along x by 0.15 a frame for twelve frames:
// by frame 20 the ribbon is the band of its width from the starting point to
// where the object stopped (no caps), under an orthographic camera of size 1.
TEST_P(PlayerPictureTest, ATrailRendererCoversTheBandBehindItsMovedObject)
{
    const std::string mover = BuiltProgramPath("Player/TrailMover/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(mover)) << mover;
    const std::string folder = (m_Folder / "Trail_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription("product Picture\n"
                                     "assembly " +
                                         BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + mover +
                                         "\n"
                                         "shader \"Sample/Ribbon\" vertex-color\n"
                                         "material Ribbon \"Sample/Ribbon\" color 1 0.5 0 1\n"
                                         "scene Assets/Scenes/Trail.sorvi\n"
                                         "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 "
                                         "orthographic 1 components Camera\n"
                                         "object Trail position -0.9 0.1 0 script TrailMover material Ribbon "
                                         "line-width 0.4 trail-time 1000 components TrailRenderer\n",
                                     folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "trail.png").string();
    const std::string log = Play(png, "trail", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    // From x -0.9 to -0.9 + 12 x 0.15 = 0.9, y 0.1 +- 0.2.
    auto covered = [](double x, double y) { return x >= -0.9 && x <= 0.9 && std::abs(y - 0.1) <= 0.2; };
    auto expected = [&](int x, int y) { return covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0); };
    int wrong = 0, inside = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const int y = kHeight - 1 - row;
            bool nearEdge = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    nearEdge = nearEdge || expected(x + dx, y + dy) != expected(x, y);
            if (nearEdge)
                continue;
            inside += expected(x, y) ? 1 : 0;
            const std::array<int, 3> want =
                expected(x, y) ? std::array<int, 3>{255, 128, 0} : std::array<int, 3>{0, 0, 0};
            const uint8_t* got = image.At(x, row);
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && std::abs(int(got[k]) - want[k]) <= 1;
            if (!same && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) +
                             " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    EXPECT_GT(inside, 8000);
    EXPECT_EQ(wrong, 0) << "first wrong pixel (from the bottom-left corner): " << firstWrong;
}

namespace
{
std::string SkinnedBoxDescription()
{
    return "product Picture\n"
           "shader \"Sample/Unlit Color\" unlit\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0 1\n"
           "scene Assets/Scenes/Skin.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 components Camera\n"
           "object LowerBone position 0 -1 0\n"
           "object UpperBone position 0 0 0 rotation 0 0 90\n"
           "object Skin skinned-box bones LowerBone UpperBone ; root-bone LowerBone material Orange "
           "components SkinnedMeshRenderer\n";
}

void ExpectTheTurnedSkinnedBox(const RGBImage& image)
{
    // Each segment's skin matrix: bone world x bind pose (the inverse of the
    // bone's bind-time place); a world point is covered when its inverse lies
    // in the segment's box.
    const float kDegree = 3.14159265358979323846f / 180.0f;
    const Vector3f bonePositions[2] = {{0, -1, 0}, {0, 0, 0}};
    const Quaternionf boneRotations[2] = {EulerToQuaternion(Vector3f(0, 0, 0), kOrderZXY),
                                          EulerToQuaternion(Vector3f(0, 0, 90 * kDegree), kOrderZXY)};
    Matrix4x4f toSegment[2];
    for (int s = 0; s < 2; ++s)
    {
        Matrix4x4f bone, bind, skin;
        bone.SetTRS(bonePositions[s], boneRotations[s], Vector3f(1, 1, 1));
        bind.SetIdentity();
        bind.Get(1, 3) = -kSkinnedBoxBindBoneY[s];
        MultiplyMatrices4x4(bone, bind, skin);
        ASSERT_TRUE(InvertMatrix4x4Full(skin, toSegment[s]));
    }
    auto covered = [&](double x, double y, bool bindPose)
    {
        for (int s = 0; s < 2; ++s)
        {
            const Vector3f p = bindPose ? Vector3f(float(x), float(y), 0)
                                        : toSegment[s].MultiplyPoint3(Vector3f(float(x), float(y), 0));
            if (std::abs(p.x) <= kSkinnedBoxHalfWidth && p.y >= float(s) - 1.0f && p.y <= float(s))
                return true;
        }
        return false;
    };
    auto expected = [&](int x, int y, bool bindPose)
    { return covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0, bindPose); };
    int wrong = 0, inside = 0, leftByTheBindPose = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const int y = kHeight - 1 - row;
            bool nearEdge = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    nearEdge = nearEdge || expected(x + dx, y + dy, false) != expected(x, y, false);
            if (nearEdge)
                continue;
            const bool in = expected(x, y, false);
            inside += in ? 1 : 0;
            leftByTheBindPose += !in && expected(x, y, true) ? 1 : 0;
            const std::array<int, 3> want = in ? std::array<int, 3>{255, 128, 0} : std::array<int, 3>{0, 0, 0};
            const uint8_t* got = image.At(x, row);
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && std::abs(int(got[k]) - want[k]) <= 1;
            if (!same && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) +
                             " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    EXPECT_GT(inside, 10000);
    EXPECT_GT(leftByTheBindPose, 3000) << "the bind pose's upper segment is empty in the turned pose";
    EXPECT_EQ(wrong, 0) << "first wrong pixel (from the bottom-left corner): " << firstWrong;
}

} // namespace

void PlayerPictureTest::PlayTheTurnedSkinnedBox(const std::string& description, const std::string& name,
                                                std::string& log)
{
    const std::string folder = (m_Folder / (name + "_Data")).string();
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / (name + ".png")).string();
    log = Play(png, name, {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ExpectTheTurnedSkinnedBox(image);
}

// The composer's two-segment skinned box under an orthographic camera of
// size 1 (120 pixels per unit): the lower bone stays where the box was bound,
// the upper one is turned 90 degrees about z, so the upper segment points
// left instead of up. The covered pixels are those the test's own skinning
// of the box puts there: a pixel is covered when some segment's bone x bind
// pose takes a point of that segment's box to it (edges within a pixel are
// not checked).
TEST_P(PlayerPictureTest, ASkinnedMeshIsDrawnWhereItsTurnedBonePutsIt)
{
    // Also when the player settings allow GPU skinning: the OpenGL device
    // offers none, so the renderer skins on the CPU whatever the project asks.
    for (const char* path : {"default", "gpu-allowed"})
    {
        SCOPED_TRACE(path);
        const std::string folder = (m_Folder / (std::string("Skin-") + path + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            std::string(path) == "gpu-allowed" ? "gpu-skinning\n" + SkinnedBoxDescription() : SkinnedBoxDescription(),
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string("skin-") + path + ".png")).string();
        const std::string log = Play(png, std::string("skin-") + path, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Bone influences do not match bones."), std::string::npos) << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        ExpectTheTurnedSkinnedBox(image);
    }
}

// The same box with its upper bone unturned in the scene: a script on the
// skinned object reaches the bones through its renderer (sharedMesh,
// rootBone, bones) and turns the second bone, so the picture is the turned one.
TEST_P(PlayerPictureTest, AScriptTurnsASkinnedMeshsBoneThroughItsRenderer)
{
    const std::string bender = BuiltProgramPath("Player/SkinBender/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(bender)) << bender;
    std::string description = SkinnedBoxDescription();
    const std::string turned = "object UpperBone position 0 0 0 rotation 0 0 90\n";
    ASSERT_NE(description.find(turned), std::string::npos);
    description.replace(description.find(turned), turned.size(), "object UpperBone position 0 0 0\n");
    const std::string skinned = "components SkinnedMeshRenderer\n";
    description.replace(description.find(skinned), skinned.size(), "script SkinBender " + skinned);
    description.insert(description.find('\n') + 1,
                       "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + bender + "\n");
    std::string log;
    PlayTheTurnedSkinnedBox(description, "skin-script", log);
    EXPECT_EQ(log.find("binding not implemented"), std::string::npos) << log;
}

// The same box on a character whose Animator bends it: its clip turns the
// upper bone 90 degrees about z (the scene has it unturned), and a script
// optimises the hierarchy away at start, so the bone transforms are gone and
// the renderer takes its bone matrices from the Animator's pose.
TEST_P(PlayerPictureTest, AnAnimatorWithAnOptimisedHierarchySkinsTheBox)
{
    const std::string optimizer = BuiltProgramPath("Player/SkinOptimizer/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(optimizer)) << optimizer;
    const std::string description =
        "product Picture\n"
        "assembly " +
        BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + optimizer +
        "\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Orange \"Sample/Unlit Color\" color 1 0.5 0 1\n"
        "animation-clip Bend loop\n"
        "animation-curve Bend UpperBone localEulerAngles.z 0 90 1 90\n"
        "animator-controller Bender\n"
        "animator-state Bender Bend Bend\n"
        "scene Assets/Scenes/Skin.sorvi\n"
        "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 components Camera\n"
        "object Rig script SkinOptimizer animator Bender avatar components Animator\n"
        "object LowerBone position 0 -1 0 parent Rig\n"
        "object UpperBone position 0 0 0 parent Rig\n"
        "object Skin skinned-box bones LowerBone UpperBone ; root-bone LowerBone material Orange parent Rig "
        "components SkinnedMeshRenderer\n";
    std::string log;
    PlayTheTurnedSkinnedBox(description, "skin-optimised", log);
    // Only the skinned object (a renderer besides its transform) is left.
    EXPECT_NE(log.find("Optimised: 1 left under the rig"), std::string::npos) << log;
    EXPECT_EQ(log.find("binding not implemented"), std::string::npos) << log;
    EXPECT_EQ(log.find("no animated pose"), std::string::npos) << log;
    EXPECT_EQ(log.find("do not match the skeleton"), std::string::npos) << log;
}

TEST_P(PlayerPictureTest, TheSameSceneRenderedTwiceGivesIdenticalBytes)
{
    const RGBImage image = Screenshot("first.png");
    const RGBImage again = Screenshot("second.png");
    // A picture, not an empty frame: both the cube and the background show.
    int cube = 0, background = 0;
    for (size_t i = 0; i + 3 <= image.pixels.size(); i += 3)
    {
        cube += std::equal(kUnlitBytes, kUnlitBytes + 3, &image.pixels[i]);
        background += std::equal(kBackground, kBackground + 3, &image.pixels[i]);
    }
    EXPECT_GT(cube, 0);
    EXPECT_GT(background, 0);
    const std::string first = ReadFileBytes((m_Folder / "first.png").string());
    const std::string second = ReadFileBytes((m_Folder / "second.png").string());
    EXPECT_FALSE(first.empty());
    size_t differing = 0;
    for (size_t i = 0; i < std::min(image.pixels.size(), again.pixels.size()); ++i)
        differing += image.pixels[i] != again.pixels[i];
    EXPECT_TRUE(first == second) << "the two runs wrote different PNG files: " << image.width << "x" << image.height
                                 << " and " << again.width << "x" << again.height << ", " << differing
                                 << " bytes of the pixels differ";
}

namespace
{
// The program files of a binary cache folder by name, with their inodes: a
// file the player writes again is renamed over, so it gets a new one.
std::map<std::string, ino_t> CachedPrograms(const fs::path& folder)
{
    std::map<std::string, ino_t> programs;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        struct stat info;
        const std::string name = entry.path().filename().string();
        if (name != "version" && lstat(entry.path().c_str(), &info) == 0)
            programs[name] = info.st_ino;
    }
    return programs;
}
} // namespace

// The second start links every program from the binary cache of the first
// (no file written again); damaged, short and foreign files are passed over
// without a word, and the programs they held are built and cached again.
TEST_P(PlayerPictureTest, ASecondStartReusesTheCachedProgramsAndDamagedOnesAreRebuilt)
{
    m_Environment = {"TMPDIR=" + (m_Folder / "tmp").string()};
    fs::create_directories(m_Folder / "tmp");
    const RGBImage first = Screenshot("first.png");
    ExpectTheScenePicture(first);
    const fs::path cache = m_Folder / "tmp" / "Sorvi" / "Picture" / "SorviShaderCache";
    const std::map<std::string, ino_t> written = CachedPrograms(cache);
    ASSERT_GE(written.size(), 3u) << cache;

    const std::string secondPng = (m_Folder / "second.png").string();
    const std::string cleanLog = Play(secondPng, "second");
    RGBImage second;
    ASSERT_TRUE(ReadPNG(secondPng, second)) << secondPng;
    EXPECT_TRUE(second.pixels == first.pixels);
    EXPECT_EQ(CachedPrograms(cache), written) << "a program was built again instead of loaded";

    // One file cut to 3 bytes, one with a format word no driver offers, one
    // with damaged bytes behind the driver's own format word.
    auto it = written.begin();
    const std::string cut = (it++)->first, foreign = (it++)->first, damaged = (it++)->first;
    fs::resize_file(cache / cut, 3);
    {
        std::fstream file(cache / foreign, std::ios::binary | std::ios::in | std::ios::out);
        file.write("\xEF\xBE\xAD\xDE", 4);
    }
    {
        std::fstream file(cache / damaged, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(fs::file_size(cache / damaged) / 2));
        file.write("\x5A\xA5\x5A\xA5\x5A\xA5\x5A\xA5", 8);
    }
    const std::string png = (m_Folder / "third.png").string();
    const std::string log = Play(png, "third");
    // The fixture's scripts log complaints of their own: the run over the
    // damaged cache has exactly those of the run over the sound one.
    const auto complaints = [](const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            for (const char* word : {"rror", "GLSL", "ailed", "hader", "rogram"})
                if (line.find(word) != std::string::npos)
                {
                    lines.push_back(line);
                    break;
                }
        return lines;
    };
    EXPECT_EQ(complaints(log), complaints(cleanLog)) << log;
    RGBImage third;
    ASSERT_TRUE(ReadPNG(png, third)) << png;
    EXPECT_TRUE(third.pixels == first.pixels) << "a rebuilt program draws differently";
    const std::map<std::string, ino_t> rebuilt = CachedPrograms(cache);
    ASSERT_EQ(rebuilt.size(), written.size());
    for (const auto& [name, inode] : written)
    {
        const bool replaced = name == cut || name == foreign || name == damaged;
        EXPECT_EQ(rebuilt.at(name) != inode, replaced) << name;
    }
    EXPECT_GT(fs::file_size(cache / cut), 4u);

    const RGBImage fourth = Screenshot("fourth.png");
    EXPECT_TRUE(fourth.pixels == first.pixels);
    EXPECT_EQ(CachedPrograms(cache), rebuilt) << "the rebuilt files are not reused";
}

// Batch mode with a graphics device renders its cameras in the frame's render
// phase without presenting: its screenshot is the picture of the same frame
// of the headless run. (Batch mode keeps off the window system, so only the
// headless device renders it at the screen's size.)
TEST_P(PlayerPictureTest, BatchModeRendersTheSamePicture)
{
    if (GetParam() == PictureOutput::kWindow)
        GTEST_SKIP() << "batch mode is compared with the headless run";
    const RGBImage shown = Screenshot("shown.png");
    const std::string png = (m_Folder / "batch.png").string();
    const std::string log = Play(png, "batch", {"-batchmode"});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage batch;
    ASSERT_TRUE(ReadPNG(png, batch)) << png;
    ExpectTheScenePicture(batch);
    EXPECT_TRUE(batch.pixels == shown.pixels) << "the batch-mode frame differs from the shown one";
}

// Small meshes of one material batched dynamically (transformed on the CPU
// into one chunk) give the picture of the same meshes drawn one by one.
TEST_P(PlayerPictureTest, DynamicallyBatchedCubesGiveTheUnbatchedPicture)
{
    std::vector<RGBImage> images;
    for (const bool batching : {true, false})
    {
        images.emplace_back();
        ASSERT_TRUE(
            PlayDescription(BatchedCubesDescription(batching), batching ? "batched" : "unbatched", images.back()));
    }
    const RGBImage& batched = images[0];
    const RGBImage& unbatched = images[1];
    ASSERT_EQ(batched.pixels.size(), unbatched.pixels.size());
    int orange = 0;
    size_t differing = 0;
    for (size_t i = 0; i + 3 <= batched.pixels.size(); i += 3)
    {
        orange += std::equal(kUnlitBytes, kUnlitBytes + 3, &unbatched.pixels[i]);
        differing += !std::equal(&batched.pixels[i], &batched.pixels[i] + 3, &unbatched.pixels[i]);
    }
    EXPECT_GT(orange, 3000) << "the three cubes show";
    EXPECT_EQ(differing, 0u) << "pixels that differ between the batched and the unbatched picture";
}

// A script pipeline that culls, sets the camera up, clears and draws the
// "Always" passes gives the forward loop's picture of one cube, byte for
// byte; a pipeline that throws leaves the frame to the built-in loop.
TEST_P(PlayerPictureTest, AScriptPipelineDrawsTheForwardLoopsPicture)
{
    const std::string pipeline = BuiltProgramPath("Player/ScriptPipeline/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(pipeline)) << pipeline;
    std::vector<RGBImage> images;
    for (const char* script : {"", "ScriptPipeline", "ThrowingPipeline"})
    {
        const std::string name = script[0] != '\0' ? script : "Forward";
        const std::string description =
            "product Picture\n"
            "assembly " +
            BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + pipeline +
            "\n"
            "shader \"Sample/Unlit Color\" unlit\n"
            "material Orange \"Sample/Unlit Color\" color 0.8 0.4 0.2 1\n"
            "scene Assets/Scenes/Pipeline.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 " +
            (script[0] != '\0' ? std::string("script ") + script + " " : std::string()) +
            "components Camera\n"
            "object Cube position 0.3 -0.2 0 rotation 25 35 0 mesh Cube material Orange components MeshFilter "
            "MeshRenderer\n";
        images.emplace_back();
        std::string log;
        ASSERT_TRUE(PlayDescription(description, name, images.back(), &log));
        if (name == "ScriptPipeline")
        {
            // The loop and cull kept past their frame's hand-off are refused.
            EXPECT_NE(log.find("Pipeline: a kept render loop is refused"), std::string::npos) << log;
            EXPECT_NE(log.find("GetLightIndicesCount: the CullResults does not come from a cull of the render loop "
                               "being rendered"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("Pipeline: a kept cull counts 0 light indices"), std::string::npos) << log;
        }
    }
    int orange = 0;
    for (size_t i = 0; i + 3 <= images[0].pixels.size(); i += 3)
        orange += std::equal(kUnlitBytes, kUnlitBytes + 3, &images[0].pixels[i]);
    EXPECT_GT(orange, 1000) << "the cube shows";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < images[0].pixels.size() && i < images[1].pixels.size(); ++i)
        if (images[0].pixels[i] != images[1].pixels[i] && differing++ == 0)
            first = i;
    EXPECT_TRUE(images[1].pixels == images[0].pixels)
        << "the pipeline's picture differs from the forward loop's in " << differing << " bytes, first at " << first / 3
        << ": " << int(images[1].pixels[first]) << " instead of " << int(images[0].pixels[first]);
    EXPECT_TRUE(images[2].pixels == images[0].pixels) << "the fallback picture differs from the forward loop's";
}

// The script-drawing pictures: a script on the camera draws into a 64 x 64
// render texture after the camera has rendered, logs the texels it reads back
// (rows from the bottom, "rrggbbaa" words) and blits the texture over the
// screen.
class ScriptDrawingRun
{
public:
    static constexpr int kSize = 64;

    // The read-back texels of the script's log lines; empty when a row is
    // missing or malformed.
    static std::vector<std::array<int, 4>> Texels(const std::string& log, const std::string& tag)
    {
        std::vector<std::array<int, 4>> texels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
        {
            const std::string head = tag + " row " + std::to_string(y) + ":";
            const size_t at = log.find(head);
            if (at == std::string::npos)
                return {};
            std::istringstream words(log.substr(at + head.size(), size_t(kSize) * 9));
            for (int x = 0; x < kSize; ++x)
            {
                std::string word;
                words >> word;
                if (word.size() != 8)
                    return {};
                for (int c = 0; c < 4; ++c)
                    texels[y * kSize + x][c] = std::stoi(word.substr(size_t(c) * 2, 2), nullptr, 16);
            }
        }
        return texels;
    }

    static std::string Description(const std::string& script)
    {
        return "product Picture\n"
               "assembly " +
               BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
               BuiltProgramPath("Player/ScriptDrawing/Assembly-CSharp.dll") +
               "\n"
               "scene Assets/Scenes/Drawing.sorvi\n"
               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script " +
               script + " components Camera\n";
    }
};

// Counts the texels that differ from the expected colour by more than one
// step in a channel, and says where the first one is.
template <class Expected>
int CountWrongTexels(const std::vector<std::array<int, 4>>& texels, Expected expected, std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < ScriptDrawingRun::kSize; ++y)
        for (int x = 0; x < ScriptDrawingRun::kSize; ++x)
        {
            std::array<int, 4> want;
            if (!expected(x, y, want))
                continue;
            const std::array<int, 4>& got = texels[y * ScriptDrawingRun::kSize + x];
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same = same && std::abs(got[c] - want[c]) <= 1;
            if (!same && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) + " " +
                        std::to_string(got[1]) + " " + std::to_string(got[2]) + " " + std::to_string(got[3]);
        }
    return wrong;
}

// A GL.QUADS square (0.25 to 0.75 under GL.LoadOrtho) drawn white on a dark
// blue clear covers exactly the texels of the analytic square; the texels
// within one texel of its edges are excepted. The blit shows it on the screen.
TEST_P(PlayerPictureTest, AScriptsImmediateModeSquareFillsItsRenderTexture)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(ScriptDrawingRun::Description("QuadSquare"), "square", image, &log));
    const std::vector<std::array<int, 4>> texels = ScriptDrawingRun::Texels(log, "QuadSquare");
    ASSERT_FALSE(texels.empty()) << log;
    int inside = 0, outside = 0;
    std::string first;
    const int wrong = CountWrongTexels(
        texels,
        [&](int x, int y, std::array<int, 4>& want)
        {
            // The square's signed distance from the texel centre, in texels.
            const double lo = 0.25 * ScriptDrawingRun::kSize, hi = 0.75 * ScriptDrawingRun::kSize;
            const double cx = x + 0.5, cy = y + 0.5;
            const double d = std::min({cx - lo, hi - cx, cy - lo, hi - cy});
            if (std::abs(d) <= 1.0)
                return false;
            (d > 0 ? inside : outside) += 1;
            want = d > 0 ? std::array<int, 4>{255, 255, 255, 255} : std::array<int, 4>{0, 0, 128, 255};
            return true;
        },
        first);
    EXPECT_GT(inside, 800);
    EXPECT_GT(outside, 2000);
    EXPECT_EQ(wrong, 0) << "first wrong texel (from the bottom-left corner): " << first;
    // The render texture's colour buffer is its GL texture, its depth buffer a
    // GL object of its own; the screen's colour buffer is the default
    // framebuffer's, which has none.
    const size_t at = log.find("QuadSquare buffers: colour ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream words(log.substr(at + 19));
    std::string colourWord, textureWord, depthWord, screenWord;
    long long colour = -1, texture = -2, depth = 0, screen = -1;
    words >> colourWord >> colour >> textureWord >> texture >> depthWord >> depth >> screenWord >> screen;
    EXPECT_GT(colour, 0);
    EXPECT_EQ(colour, texture);
    EXPECT_GT(depth, 0);
    EXPECT_EQ(screen, 0);
    // Stretched over the screen: white in the middle, the clear colour in a corner.
    const uint8_t* middle = image.At(kWidth / 2, kHeight / 2);
    const uint8_t* corner = image.At(4, 4);
    EXPECT_EQ(int(middle[0]) + middle[1] + middle[2], 3 * 255);
    EXPECT_EQ(int(corner[0]) + corner[1], 0);
    EXPECT_NEAR(corner[2], 128, 1);
}

// A 4 x 4 texture of 16 colours (SetPixels32, point filtered) on a mesh quad
// over the whole target (Graphics.DrawMeshNow) shows each texel's colour in
// its 16 x 16 block; the texels next to a block's edge are excepted.
TEST_P(PlayerPictureTest, AScriptsTexturedMeshQuadShowsItsTexelsInItsRenderTexture)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(ScriptDrawingRun::Description("TexturedQuad"), "textured", image, &log));
    const std::vector<std::array<int, 4>> texels = ScriptDrawingRun::Texels(log, "TexturedQuad");
    ASSERT_FALSE(texels.empty()) << log;
    std::string first;
    int checked = 0;
    const int wrong = CountWrongTexels(
        texels,
        [&](int x, int y, std::array<int, 4>& want)
        {
            if (x % 16 == 0 || x % 16 == 15 || y % 16 == 0 || y % 16 == 15)
                return false;
            const int u = x / 16, v = y / 16;
            want = {40 + 60 * u, 40 + 60 * v, 200 - 30 * (u + v), 255};
            ++checked;
            return true;
        },
        first);
    EXPECT_EQ(checked, 16 * 14 * 14);
    EXPECT_EQ(wrong, 0) << "first wrong texel (from the bottom-left corner): " << first;
    // The blit puts texel (0, 0) in the screen's bottom-left corner.
    const uint8_t* corner = image.At(4, kHeight - 5);
    EXPECT_NEAR(corner[0], 40, 1);
    EXPECT_NEAR(corner[1], 40, 1);
    EXPECT_NEAR(corner[2], 200, 1);
}

// A screenshot that cannot be written is logged as a failure and ends the
// run with an error that says why.
TEST_P(PlayerPictureTest, AScreenshotThatCannotBeWrittenIsLoggedAsAFailure)
{
    const std::string png = (m_Folder / "missing" / "frame.png").string();
    const std::string log = Play(png, "unwritable", {}, kScreenshotNotWrittenExit);
    EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " failed: cannot write " + png),
              std::string::npos)
        << log;
    EXPECT_NE(ReadFileBytes((m_Folder / "unwritable.out").string())
                  .find("SorviPlayer: the screenshot of frame " + std::to_string(kFrame) +
                        " was not written: cannot write " + png),
              std::string::npos);
    EXPECT_FALSE(fs::exists(png));
}

// The bundled sample as the build composes it: its camera (moved by its
// script) sees the unlit orange cube and the two lit objects on its
// background colour, and to the upper right the 2D fall: the ledge (x 2.5 to
// 5.5, y 1.5 to 2.5) and the crate above it.
// The sample's sky: along each pixel's view ray d, mix(ground, zenith,
// d.y * 0.5 + 0.5) of the sky shader, behind the three objects (the camera at
// (0, 1, -10) looks along +z with a 60-degree field of view). The rows above
// and below the objects and the columns beside them are all sky (±2), apart
// from the pixels next to an object's edge.
TEST_P(PlayerPictureTest, TheSampleGameDrawsItsObjectsUnderItsSky)
{
    const std::string built = BuiltProgramPath("Player/SorviPlayer_Data");
    ASSERT_TRUE(fs::exists(built)) << built;
    // The sample composed again with its own scripts, each frame advancing the
    // game by at most one fixed step: however slowly the first frames run, the
    // camera has turned by at most 20 steps' worth at the screenshot.
    const std::string sample = (m_Folder / "Sample_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        ReadFileBytes(SORVI_SAMPLE_GAME) + "\nassembly " + built + "/Managed/SorviEngine.dll\nassembly " + built +
            "/Managed/Assembly-CSharp.dll\nmaximum-timestep 0.02\n",
        sample);
    // The composer has no built-in resources: the sky's render settings ask
    // for the spot cookie in vain, as when the build composes the sample.
    std::istringstream said(complaint);
    for (std::string line; std::getline(said, line);)
    {
        ASSERT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                    line == "The resource Soft.psd could not be loaded from the resource file!")
            << complaint;
    }
    const std::string png = (m_Folder / "sample.png").string();
    const std::string log = Play(png, "sample", {"-datafolder", sample});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    // An interactive player on a machine of several processors draws through
    // the threaded client.
    if (std::thread::hardware_concurrency() > 1)
    {
        EXPECT_NE(log.find("GfxDevice: creating device client; threaded=1"), std::string::npos) << log;
    }
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    auto sky = [&](int x, int y, int channel)
    {
        const double dx = ((x + 0.5) / kWidth * 2 - 1) * halfHeight * aspect;
        const double dy = ((y + 0.5) / kHeight * 2 - 1) * halfHeight;
        const double t = dy / std::sqrt(dx * dx + dy * dy + 1.0) * 0.5 + 0.5;
        const double value = kSkyGroundColor[channel] + (kSkyZenithColor[channel] - kSkyGroundColor[channel]) * t;
        return int(std::lround(value * 255.0));
    };
    const uint8_t orange[3] = {255, 128, 51};
    // The script turns the camera by the game time of the frames before the
    // screenshot, which depends on how long the first ones took: the objects'
    // columns are found from the cube's left edge (its fully covered pixels start
    // near x 53 at the sample's pace; the blended edge lies before them).
    int cubeLeft = kWidth;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < cubeLeft; ++x)
            if (std::equal(orange, orange + 3, image.At(x, row)))
                cubeLeft = x;
    const int turn = cubeLeft - 53;
    int cube = 0, skyPixels = 0, other = 0, wrongSky = 0, ground = 0, ledge = 0, crate = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const int y = kHeight - 1 - row;
            const uint8_t* pixel = image.At(x, row);
            bool isSky = true;
            for (int c = 0; c < 3; ++c)
                isSky = isSky && std::abs(int(pixel[c]) - sky(x, y, c)) <= 2;
            const bool isCube = std::equal(orange, orange + 3, pixel);
            cube += isCube;
            skyPixels += isSky;
            other += !isCube && !isSky;
            // The ground's front face and top (10 wide, its top 2 below the
            // camera, from 7 to 17 ahead) cover these rows in the middle.
            if (!isSky && y >= 35 && y < 90 && x >= 100 + turn && x < 220 + turn)
                ++ground;
            // The 2D fall, to the upper right: the ledge, and the crate
            // above it (falling or at rest).
            const bool fall = x >= 170 + turn && y >= 120;
            ledge += fall && y < 158 && !isSky;
            crate += fall && y >= 160 && !isSky;
            // Only sky above the objects and the ball falling from 3 up, and
            // beside the objects above the ground.
            const bool clear =
                (y >= 175 || (y >= 105 && y < 135 && (x < cubeLeft - 3 || x >= cubeLeft + 140))) && !fall;
            if (clear && !isSky && wrongSky++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pixel[0]) +
                             " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + ", the sky there " +
                             std::to_string(sky(x, y, 0)) + " " + std::to_string(sky(x, y, 1)) + " " +
                             std::to_string(sky(x, y, 2));
        }
    EXPECT_GT(cube, 100);
    EXPECT_GT(skyPixels, kWidth * kHeight / 2);
    EXPECT_GT(other, 100) << "the lit sphere and capsule";
    EXPECT_GT(ground, 120 * 55 * 3 / 4) << "the ground under the falling ball";
    EXPECT_GT(ledge, 300) << "the ledge";
    EXPECT_GT(crate, 100) << "the crate";
    EXPECT_EQ(wrongSky, 0) << "first pixel that is not sky (from the bottom-left corner): " << firstWrong;
}

// Shadows: a grey lit cube on a grey lit plane (a flat box whose top is at
// y = 0) under a directional light with hard shadows of strength 1, seen
// straight down by an orthographic camera, so that each pixel shows the plane
// at a known point. A plane point is in shadow when the ray from it towards
// the light meets the cube. Pixels 2 or more pixels inside that region show
// _Color x ambient; pixels 2 or more pixels outside it (and off the cube's
// top) show the lit colour, brighter by _Color x light x N.L.
namespace
{
constexpr float kShadowLightRotation[3] = {50, 30, 0};
constexpr float kOrthographicSize = 3.0f;
constexpr double kPlaneGrey = 0.6;

Vector3f DirectionOfRotation(const float degrees[3])
{
    const double kDegrees = 3.14159265358979323846 / 180.0;
    Matrix4x4f rotation;
    QuaternionToMatrix(EulerToQuaternion(Vector3f(float(degrees[0] * kDegrees), float(degrees[1] * kDegrees),
                                                  float(degrees[2] * kDegrees)),
                                         kOrderZXY),
                       rotation);
    return rotation.MultiplyVector3(Vector3f(0, 0, 1));
}

// Whether the ray from p towards the light (against the light's direction d)
// meets the box [lo, hi].
bool RayMeetsBox(const double p[3], const Vector3f& d, const double lo[3], const double hi[3])
{
    const double towards[3] = {-d.x, -d.y, -d.z};
    double t0 = 1e-6, t1 = 1e9;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::abs(towards[axis]) < 1e-12)
        {
            if (p[axis] < lo[axis] || p[axis] > hi[axis])
                return false;
            continue;
        }
        double a = (lo[axis] - p[axis]) / towards[axis], b = (hi[axis] - p[axis]) / towards[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

std::string ShadowTriple(const float* v)
{
    return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
}

// The product, the lit grey material and the shadow quality of a shadow picture.
std::string ShadowSceneStatements(const std::string& quality)
{
    const std::string grey = std::to_string(kPlaneGrey);
    return "product Picture\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Grey \"Sample/Lit Color\" color " +
           grey + " " + grey + " " + grey + " 1\nshadow-quality " + quality + "\n";
}

// An axis-aligned box between two corners.
struct ShadowBox
{
    double lo[3];
    double hi[3];
};

struct ShadowPictureCounts
{
    int shadowed[2] = {0, 0};
    int lit = 0;
    int wrongShadow = 0;
    int wrongLit = 0;
    std::string firstWrong;
};

// Classifies every pixel of a shadow picture of the grey plane (y = 0) and
// its cubes under the shadow light: planePoint gives the plane point a
// pixel position shows (false where a cube hides the plane). Pixels whose
// neighbourhood of 2 pixels is all in one cube's shadow must show _Color x
// ambient, those all lit the lit colour, brighter by _Color x light x N.L,
// each within 2 levels. The light shines along its rotation's forward
// axis, or, given its position (a spot light), from there.
ShadowPictureCounts CheckShadowPicture(const RGBImage& image, const std::vector<ShadowBox>& cubes,
                                       const std::function<bool(double, double, double[3])>& planePoint,
                                       const float lightRotation[3] = kShadowLightRotation,
                                       const float* lightPosition = nullptr)
{
    const Vector3f forward = DirectionOfRotation(lightRotation);
    // The light's direction at a plane point.
    auto directionAt = [&](const double p[3])
    {
        if (lightPosition == nullptr)
            return forward;
        return Normalize(
            Vector3f(float(p[0] - lightPosition[0]), float(p[1] - lightPosition[1]), float(p[2] - lightPosition[2])));
    };
    const double ambient[3] = {0.212, 0.227, 0.259};
    ShadowPictureCounts counts;
    // -1 - i: in cube i's shadow 2 pixels around, 1: lit 2 pixels around, 0: near an edge.
    auto classify = [&](int x, int y)
    {
        int shadowedBy[2] = {0, 0}, lit = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                double p[3];
                if (!planePoint(x + 0.5 + dx, y + 0.5 + dy, p))
                    return 0;
                bool inShadow = false;
                const Vector3f d = directionAt(p);
                for (size_t i = 0; i < cubes.size() && i < 2; ++i)
                    if (RayMeetsBox(p, d, cubes[i].lo, cubes[i].hi))
                    {
                        shadowedBy[i] += 1;
                        inShadow = true;
                    }
                lit += inShadow ? 0 : 1;
            }
        return shadowedBy[0] == 25 ? -1 : shadowedBy[1] == 25 ? -2 : lit == 25 ? 1 : 0;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int kind = classify(x, y);
            if (kind == 0)
                continue;
            const uint8_t* got = image.At(x, image.height - 1 - y);
            double p[3];
            planePoint(x + 0.5, y + 0.5, p);
            const double nDotL = -directionAt(p).y;
            bool wrong = false;
            for (int c = 0; c < 3; ++c)
            {
                const double dark = kPlaneGrey * ambient[c] / 2 * 255.0;
                const double expected = kind < 0 ? dark : dark + kPlaneGrey * nDotL * 255.0;
                wrong = wrong || std::abs(got[c] - expected) > 2.0;
            }
            (kind < 0 ? counts.shadowed[-1 - kind] : counts.lit) += 1;
            if (wrong && (kind < 0 ? counts.wrongShadow++ : counts.wrongLit++) == 0 && counts.firstWrong.empty())
                counts.firstWrong = std::string(kind < 0 ? "shadowed" : "lit") + " (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ") is " + std::to_string(got[0]) + " " +
                                    std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    return counts;
}
} // namespace

// Both with the map sampled by the receivers and with the map resolved into
// the screen-space mask first.
TEST_P(PlayerPictureTest, ADirectionalLightsShadowFallsOnThePlane)
{
    for (const bool mask : {false, true})
    {
        SCOPED_TRACE(mask ? "screen-space mask" : "shadow map");
        const std::string name = mask ? "shadow-mask" : "shadow";
        const std::string folder = (m_Folder / (name + "_Data")).string();
        auto triple = ShadowTriple;
        const std::string description =
            ShadowSceneStatements("3 0 1 40") + std::string(mask ? "screen-space-shadows\n" : "") +
            "scene Assets/Scenes/Shadow.sorvi\n"
            "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 orthographic " +
            std::to_string(kOrthographicSize) +
            " components Camera\n"
            "object Sun rotation " +
            triple(kShadowLightRotation) +
            " light 1 color 1 1 1 1 shadows 1 strength 1 components Light\n"
            "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey components MeshFilter "
            "MeshRenderer\n"
            "object Cube position 0 0.5 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
        const std::string complaint = ComposeFolderFromDescription(description, folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", folder});
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png << log;
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);

        const double unitsPerPixel = 2.0 * kOrthographicSize / kHeight;
        // The plane point of a pixel (the screen's up is +z, its right +x),
        // none where the cube's top hides the plane.
        const ShadowPictureCounts counts = CheckShadowPicture(image, {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}},
                                                              [&](double x, double y, double p[3])
                                                              {
                                                                  p[0] = (x - kWidth / 2.0) * unitsPerPixel;
                                                                  p[1] = 0;
                                                                  p[2] = (y - kHeight / 2.0) * unitsPerPixel;
                                                                  return std::abs(p[0]) > 0.5 || std::abs(p[2]) > 0.5;
                                                              });
        EXPECT_GT(counts.shadowed[0], 500) << "the shadow covers a good part of the view";
        EXPECT_GT(counts.lit, 20000);
        EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
        EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
    }
}

// A spot light and a point light above the plane in front of a cube shadow
// the plane behind the cube, wider than the cube as the rays spread from the
// light. Each is an additional light of the forward loop (there is no
// directional light), so the base pass adds the ambient colour and the
// additional pass the light: the spot light through its depth map (its
// cone, 120 degrees wide, takes the whole view), the point light through its
// cube of distances (the cube floats, as distances within 3% count as lit).
// A plane that receives no shadows is lit all over.
struct LampShadowCase
{
    const char* name;
    const char* light;
    float cubeHeight;
    bool planeReceives;
    // The fewest shadowed pixels the deferred paths' picture (seen in
    // perspective from further away) must show.
    int deferredShadowedPixels;
};
const LampShadowCase kLampShadowCases[] = {
    {"spot", "rotation 68.2 0 0 light 0 spot-angle 120", 0.5f, true, 100},
    {"point", "light 2", 1.5f, true, 500},
    {"spot-unreceived", "rotation 68.2 0 0 light 0 spot-angle 120", 0.5f, false, 0},
};
constexpr float kLampPosition[3] = {0, 5, -2};

TEST_P(PlayerPictureTest, SpotAndPointLightsCastTheirShadowsOnThePlane)
{
    const float* lampPosition = kLampPosition;
    for (const LampShadowCase& c : kLampShadowCases)
    {
        SCOPED_TRACE(c.name);
        const std::string description =
            ShadowSceneStatements("3 0 1 40") +
            "scene Assets/Scenes/Lamp.sorvi\n"
            "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 orthographic " +
            std::to_string(kOrthographicSize) +
            " components Camera\n"
            "object Lamp position " +
            ShadowTriple(lampPosition) + " " + c.light +
            " color 1 1 1 1 light-range 20 shadows 1 strength 1 components Light\n"
            "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey " +
            (c.planeReceives ? "" : "receive-shadows 0 ") +
            "components MeshFilter MeshRenderer\n"
            "object Cube position 0 " +
            std::to_string(c.cubeHeight) + " 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
        RGBImage image;
        std::string log;
        ASSERT_TRUE(PlayDescription(description, c.name, image, &log));
        ASSERT_EQ(image.width, kWidth);
        const double unitsPerPixel = 2.0 * kOrthographicSize / kHeight;
        const double low = c.cubeHeight - 0.5;
        std::vector<ShadowBox> casters;
        if (c.planeReceives)
            casters.push_back(ShadowBox{{-0.5, low, -0.5}, {0.5, low + 1, 0.5}});
        const ShadowPictureCounts counts = CheckShadowPicture(
            image, casters,
            [&](double x, double y, double p[3])
            {
                p[0] = (x - kWidth / 2.0) * unitsPerPixel;
                p[1] = 0;
                p[2] = (y - kHeight / 2.0) * unitsPerPixel;
                return std::abs(p[0]) > 0.5 || std::abs(p[2]) > 0.5;
            },
            kShadowLightRotation, lampPosition);
        if (c.planeReceives)
        {
            EXPECT_GT(counts.shadowed[0], 1000) << "the shadow behind the cube";
        }
        EXPECT_GT(counts.lit, 20000);
        EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
        EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
    }
}

// Two screen-space cascades under a perspective camera looking down the
// plane: the near cube's shadow lies in the first cascade, the far cube's
// beyond the first split; both shadows are where the light puts them.
TEST_P(PlayerPictureTest, TwoCascadesCastTheShadowsOfANearAndAFarCube)
{
    const std::string folder = (m_Folder / "Cascades_Data").string();
    auto triple = ShadowTriple;
    // The light comes from the side, so that the shadows fall beside the cubes.
    const float cameraPosition[3] = {0, 4, -6}, cameraRotation[3] = {30, 0, 0}, sun[3] = {35, 260, 0};
    const std::string description =
        ShadowSceneStatements("3 0 2 40") +
        "screen-space-shadows\n"
        "scene Assets/Scenes/Cascades.sorvi\n"
        "object \"Main Camera\" position " +
        triple(cameraPosition) + " rotation " + triple(cameraRotation) +
        " clear 2 msaa 0 components Camera\n"
        "object Sun rotation " +
        triple(sun) +
        " light 1 color 1 1 1 1 shadows 1 strength 1 components Light\n"
        "object Plane position 0 -0.1 10 scale 60 0.2 60 mesh Cube material Grey "
        "components MeshFilter MeshRenderer\n"
        "object Near position 0 0.5 0 mesh Cube material Grey components MeshFilter "
        "MeshRenderer\n"
        "object Far position 1 1 14 scale 2 2 2 mesh Cube material Grey components MeshFilter "
        "MeshRenderer\n";
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "cascades.png").string();
    const std::string log = Play(png, "cascades", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    ASSERT_EQ(image.width, kWidth);
    const std::vector<ShadowBox> cubes = {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}, ShadowBox{{0, 0, 13}, {2, 2, 15}}};
    const Vector3f right(1, 0, 0);
    const Vector3f forward = DirectionOfRotation(cameraRotation);
    const Vector3f up = Cross(forward, right);
    const double halfHeight = std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    // The plane point a pixel's ray meets, none where a cube hides it.
    const ShadowPictureCounts counts = CheckShadowPicture(
        image, cubes,
        [&](double x, double y, double p[3])
        {
            const double sx = (x / kWidth * 2 - 1) * halfHeight * aspect, sy = (y / kHeight * 2 - 1) * halfHeight;
            const Vector3f ray = forward + right * float(sx) + up * float(sy);
            if (ray.y >= 0)
                return false;
            const double t = -cameraPosition[1] / ray.y;
            const double o[3] = {cameraPosition[0], cameraPosition[1], cameraPosition[2]};
            for (int i = 0; i < 3; ++i)
                p[i] = o[i] + t * (&ray.x)[i];
            for (const auto& cube : cubes)
                if (RayMeetsBox(o, -ray, cube.lo, cube.hi))
                    return false;
            return p[2] < 40;
        },
        sun);
    EXPECT_GT(counts.shadowed[0], 100) << "the near cube's shadow";
    EXPECT_GT(counts.shadowed[1], 20) << "the far cube's shadow";
    EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
    EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
}

// Two LOD groups of a red and a green cube each (level 0 ends at 5% of the
// screen height, level 1 at 0.1%): the near group, a group of size 1 at
// distance 3, shows its red level; the far one, at distance 40, its green
// level. Any quality level's LOD bias (0.3 to 2) keeps both choices.
TEST_P(PlayerPictureTest, LODGroupsDrawTheLevelOfTheirDistance)
{
    const std::string folder = (m_Folder / "LOD_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Red \"Sample/Unlit Color\" color 1 0 0 1\n"
        "material Green \"Sample/Unlit Color\" color 0 1 0 1\n"
        "scene Assets/Scenes/LOD.sorvi\n"
        "object \"Main Camera\" position 0 0 0 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
        "object NearDetail position -1 0 3 scale 0.5 0.5 0.5 mesh Cube material Red components MeshFilter "
        "MeshRenderer\n"
        "object NearPlain position -1 0 3 scale 0.5 0.5 0.5 mesh Cube material Green components MeshFilter "
        "MeshRenderer\n"
        "object FarDetail position 8 0 40 scale 4 4 4 mesh Cube material Red components MeshFilter MeshRenderer\n"
        "object FarPlain position 8 0 40 scale 4 4 4 mesh Cube material Green components MeshFilter MeshRenderer\n"
        "object NearGroup position -1 0 3 lods NearDetail 0.05 NearPlain 0.001 ; components LODGroup\n"
        "object FarGroup position 8 0 40 lods FarDetail 0.05 FarPlain 0.001 ; components LODGroup\n",
        folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "lod.png").string();
    const std::string log = Play(png, "lod", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    // Red and green pixels in the left (near) and right (far) halves.
    int counts[2][2] = {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.At(x, y);
            const int half = x < image.width / 2 ? 0 : 1;
            if (p[0] > 200 && p[1] < 50 && p[2] < 50)
                ++counts[half][0];
            if (p[1] > 200 && p[0] < 50 && p[2] < 50)
                ++counts[half][1];
        }
    EXPECT_GT(counts[0][0], 500) << "the near group's detailed level\n" << log;
    EXPECT_EQ(counts[0][1], 0) << "the near group's plain level stays hidden";
    EXPECT_GT(counts[1][1], 100) << "the far group's plain level";
    EXPECT_EQ(counts[1][0], 0) << "the far group's detailed level stays hidden";
}

// Billboards face the camera whatever their turn: a 2 x 2 billboard 5 units
// ahead, and one of half the scale turned a quarter about y, cover the
// squares the asset's size and their scales give, in the billboard colour.
TEST_P(PlayerPictureTest, BillboardsFaceTheCameraAtTheirScale)
{
    const std::string folder = (m_Folder / "Billboard_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "shader \"Sample/Billboard\" billboard\n"
        "material Leaves \"Sample/Billboard\" color 0 0 1 1\n"
        "scene Assets/Scenes/Billboard.sorvi\n"
        "object \"Main Camera\" position 0 0 0 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
        "object Tree position 0 -1 5 billboard 2 2 0 material Leaves components BillboardRenderer\n"
        "object Bush position 2.5 -1 5 rotation 0 90 0 scale 0.5 0.5 0.5 billboard 2 2 0 material Leaves "
        "components BillboardRenderer\n",
        folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "billboard.png").string();
    const std::string log = Play(png, "billboard", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    ASSERT_EQ(image.width, kWidth);
    const double pixelsPerUnit = kHeight / 2.0 / (5.0 * std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0));
    auto covered = [](double x, double y)
    { return (std::abs(x) <= 1 && std::abs(y) <= 1) || (x >= 2 && x <= 3 && y >= -1 && y <= 0); };
    int inside = 0, outside = 0, wrong = 0;
    std::string first;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px)
        {
            // 2 pixels around the pixel all on one side.
            int in = 0;
            for (int d = -2; d <= 2; ++d)
                for (int e = -2; e <= 2; ++e)
                    in += covered((px + 0.5 + d - kWidth / 2.0) / pixelsPerUnit,
                                  (py + 0.5 + e - kHeight / 2.0) / pixelsPerUnit)
                              ? 1
                              : 0;
            if (in != 0 && in != 25)
                continue;
            const uint8_t* p = image.At(px, image.height - 1 - py);
            const bool blue = p[2] > 250 && p[0] < 5 && p[1] < 5;
            const bool black = p[0] < 5 && p[1] < 5 && p[2] < 5;
            (in == 25 ? inside : outside) += 1;
            if ((in == 25 && !blue) || (in == 0 && !black))
                if (wrong++ == 0)
                    first = "(" + std::to_string(px) + ", " + std::to_string(py) + ") is " + std::to_string(p[0]) +
                            " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
        }
    EXPECT_GT(inside, 6000);
    EXPECT_GT(outside, 50000);
    EXPECT_EQ(wrong, 0) << first << "\n" << log;
}

// The deferred paths: the sample's objects (without their scripts, so that
// nothing moves) under its sky, with "msaa 0" and the camera on the given
// rendering path; without its light, or with HDR rendering, when asked.
std::string StaticSampleDescription(int renderingPath, bool light = true, bool hdr = false)
{
    return "product Picture\n"
           "shader \"Sample/Unlit Color\" unlit\n"
           "shader \"Sample/Lit Color\" lit\n"
           "shader \"Sample/Sky\" sky\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "material Sky \"Sample/Sky\"\n"
           "scene Assets/Scenes/Sample.sorvi\n"
           "skybox Sky\n"
           "object \"Main Camera\" position 0 1 -10 clear 1 msaa 0 rendering-path " +
           std::to_string(renderingPath) + " components Camera\n" +
           std::string(
               light ? "object \"Directional Light\" position 0 3 0 rotation 50 -30 0 light 1 color 1 0.96 0.84 1 "
                       "intensity 1 components Light\n"
                     : "") +
           "object Cube position -2 0 0 rotation 0 45 0 mesh Cube material Orange components MeshFilter "
           "MeshRenderer\n"
           "object Sphere position 0 0 0 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Capsule position 2 0 0 mesh Capsule material Grey components MeshFilter MeshRenderer\n"
           "object Ground position 0 -1.5 2 scale 10 1 10 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Ball position 0 3 2 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Crate position 4 5 0 mesh Cube material Grey components MeshFilter MeshRenderer\n"
           "object Ledge position 4 2 0 scale 3 1 1 mesh Cube material Grey components MeshFilter MeshRenderer\n" +
           (hdr ? "hdr-rendering\n" : "");
}

int LargestChannelDifference(const uint8_t* a, const uint8_t* b)
{
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    return largest;
}

// A pixel of the forward picture next to one of a clearly different colour.
bool OnAnEdge(const RGBImage& image, int x, int row)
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

// Without lights the pre-pass reads its (white) fake light buffer and the
// deferred path lights nothing: both show the ambient light alone.
class DeferredSamplePictureTest : public PlayerPictureTest
{
protected:
    void ExpectTheForwardPicture(bool light, bool hdr = false);
};

TEST_P(DeferredSamplePictureTest, TheDeferredPathsDrawTheSampleSceneAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(true);
}

TEST_P(DeferredSamplePictureTest, WithoutLightsTheDeferredPathsShowTheAmbientLightAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(false);
}

// In HDR the camera's own target is the lighting buffer: no final pass.
TEST_P(DeferredSamplePictureTest, InHDRTheDeferredPathsDrawTheSampleSceneAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(true, true);
}

void DeferredSamplePictureTest::ExpectTheForwardPicture(bool light, bool hdr)
{
    // The sky's render settings ask the composer for the spot cookie in vain,
    // as for the sample itself; nothing else may be said.
    auto play = [&](int path, RGBImage& image)
    {
        const std::string name = "path" + std::to_string(path);
        const std::string folder = (m_Folder / (name + "_Data")).string();
        std::istringstream said(ComposeFolderFromDescription(StaticSampleDescription(path, light, hdr), folder));
        for (std::string line; std::getline(said, line);)
            EXPECT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                        line == "The resource Soft.psd could not be loaded from the resource file!")
                << line;
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", folder});
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        return ReadPNG(png, image);
    };
    RGBImage forward;
    ASSERT_TRUE(play(1, forward));
    for (const int path : {3, 2})
    {
        RGBImage image;
        ASSERT_TRUE(play(path, image));
        ASSERT_EQ(image.width, forward.width);
        ASSERT_EQ(image.height, forward.height);
        const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
        int compared = 0, sky = 0, wrong = 0;
        std::string firstWrong;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                if (OnAnEdge(forward, x, row))
                    continue;
                // The sky of the forward picture (its gradient along the view
                // direction) must come out exactly.
                const double dx = ((x + 0.5) / kWidth * 2 - 1) * halfHeight * kWidth / kHeight;
                const double dy = (1 - (row + 0.5) / kHeight * 2) * halfHeight;
                const double t = dy / std::sqrt(dx * dx + dy * dy + 1.0) * 0.5 + 0.5;
                bool isSky = true;
                for (int c = 0; c < 3; ++c)
                    isSky =
                        isSky &&
                        std::abs(int(forward.At(x, row)[c]) -
                                 int(std::lround((kSkyGroundColor[c] + (kSkyZenithColor[c] - kSkyGroundColor[c]) * t) *
                                                 255.0))) <= 2;
                const int difference = LargestChannelDifference(forward.At(x, row), image.At(x, row));
                ++compared;
                sky += isSky;
                if (difference > (isSky ? 0 : 3) && wrong++ == 0)
                    firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") differs by " +
                                 std::to_string(difference) + (isSky ? " in the sky" : "");
            }
        EXPECT_GT(compared, kWidth * kHeight * 9 / 10) << path;
        EXPECT_GT(sky, kWidth * kHeight / 3) << path;
        EXPECT_EQ(wrong, 0) << "path " << path << ", first wrong pixel (from the top-left corner): " << firstWrong;
    }
}

// Two point lights and a spot light above a grey ground (its top at y = 0), seen straight down
// from 10 up by a deferred or pre-pass camera: each ground point shows
// 0.8 x (ambient + the sum of colour x N.L x falloff), the falloff
// 1 / (1 + 25 t) with t = d² / range², fading to 0 over t from 0.64 to 1.
struct PointLightRecord
{
    double position[3];
    double range;
    double color[3];
};
constexpr PointLightRecord kPointLights[2] = {{{-2, 1, 0}, 4, {2, 1, 0.5}}, {{2, 1.5, 1}, 5, {0.5, 1, 2}}};
// And a white spot light (intensity 2) looking down: its cone is the render
// settings' spot cookie, "Soft.psd" (alpha smoothstep(1 - r), r 1 at the cone's
// edge).
constexpr double kSpotPosition[3] = {0, 4, -3};
constexpr double kSpotRange = 8;
constexpr double kSpotAngle = 60;

// cameraSettings go on the camera's line (a script, say).
std::string PointLightsDescription(int renderingPath, const std::string& cameraSettings = "")
{
    std::string text = "product Picture\n"
                       "shader \"Sample/Lit Color\" lit\n"
                       "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
                       "scene Assets/Scenes/Points.sorvi\n"
                       "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 rendering-path " +
                       std::to_string(renderingPath) + cameraSettings + " components Camera\n";
    for (int i = 0; i < 2; ++i)
    {
        const PointLightRecord& light = kPointLights[i];
        auto number = [](double v) { return std::to_string(v); };
        // Intensity 2 doubles the colour: the records hold the doubled colour.
        text += "object Light" + std::to_string(i) + " position " + number(light.position[0]) + " " +
                number(light.position[1]) + " " + number(light.position[2]) + " light 2 light-range " +
                number(light.range) + " color " + number(light.color[0] / 2) + " " + number(light.color[1] / 2) + " " +
                number(light.color[2] / 2) + " 1 intensity 2 components Light\n";
    }
    // The spot light looks straight down.
    text += "object Spot position " + std::to_string(kSpotPosition[0]) + " " + std::to_string(kSpotPosition[1]) + " " +
            std::to_string(kSpotPosition[2]) + " rotation 90 0 0 light 0 light-range " + std::to_string(kSpotRange) +
            " spot-angle " + std::to_string(kSpotAngle) + " color 1 1 1 1 intensity 2 components Light\n";
    return text + "object Ground position 0 -0.5 0 scale 30 1 30 mesh Cube material Grey components MeshFilter "
                  "MeshRenderer\n";
}

double PointLightFalloff(double t)
{
    if (t > 1.0)
        return 0.0;
    double a = 1.0 / (1.0 + 25.0 * t);
    if (t >= 0.64)
        a *= 1.0 - (t - 0.64) / 0.36;
    return a;
}

// Under the perspective camera (field of view 60) and under the same camera
// given an orthographic projection of half height 6 by its script (the camera
// stays a perspective one, so the deferred loops still draw it, and rebuild
// each pixel's position from the linear depth).
TEST_P(PlayerPictureTest, PointAndSpotLightsOnTheDeferredPathsLightTheGroundAsTheirFalloffSays)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        double groundHalfHeight;
    };
    const Case cases[] = {{"points", false, 10.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0)},
                          {"ortho", true, 6.0}};
    const std::string assemblies = "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
                                   BuiltProgramPath("Player/ExplicitOrtho/Assembly-CSharp.dll") + "\n";
    for (const Case& view : cases)
        for (const int path : {3, 2})
        {
            std::string description = PointLightsDescription(path, view.orthographic ? " script ExplicitOrtho" : "");
            if (view.orthographic)
                description.insert(description.find('\n') + 1, assemblies);
            RGBImage image;
            ASSERT_TRUE(PlayDescription(description, view.name + std::to_string(path), image));
            ASSERT_EQ(image.width, kWidth);
            // The top-left corner lies beyond both ranges: the ambient term alone.
            const uint8_t* ambient = image.At(0, 0);
            int lit = 0, wrong = 0;
            std::string firstWrong;
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x)
                {
                    const double px = ((x + 0.5) / kWidth * 2 - 1) * view.groundHalfHeight * kWidth / kHeight;
                    const double pz = (1 - (row + 0.5) / kHeight * 2) * view.groundHalfHeight;
                    double light[3] = {0, 0, 0};
                    for (const PointLightRecord& l : kPointLights)
                    {
                        const double d[3] = {l.position[0] - px, l.position[1], l.position[2] - pz};
                        const double distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        const double n_l = d[1] / std::sqrt(distance2);
                        const double falloff = PointLightFalloff(distance2 / (l.range * l.range));
                        for (int c = 0; c < 3; ++c)
                            light[c] += l.color[c] * n_l * falloff;
                    }
                    {
                        const double d[3] = {kSpotPosition[0] - px, kSpotPosition[1], kSpotPosition[2] - pz};
                        const double distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        const double lateral = std::sqrt(d[0] * d[0] + d[2] * d[2]);
                        const double r = lateral / d[1] / std::tan(kSpotAngle * 3.14159265358979323846 / 360.0);
                        const double t = std::clamp(1.0 - r, 0.0, 1.0);
                        const double cookie = t * t * (3.0 - 2.0 * t);
                        const double spot = 2.0 * d[1] / std::sqrt(distance2) *
                                            PointLightFalloff(distance2 / (kSpotRange * kSpotRange)) * cookie;
                        for (double& channel : light)
                            channel += spot;
                    }
                    const uint8_t* got = image.At(x, row);
                    bool bright = false;
                    for (int c = 0; c < 3; ++c)
                    {
                        const double expected = std::min(255.0, ambient[c] + 0.8 * light[c] * 255.0);
                        bright = bright || expected > ambient[c] + 60;
                        if (std::abs(double(got[c]) - expected) > 4.0 && wrong++ == 0)
                            firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") channel " +
                                         std::to_string(c) + " is " + std::to_string(got[c]) + ", expected " +
                                         std::to_string(expected);
                    }
                    lit += bright;
                }
            EXPECT_GT(lit, 2000) << view.name << " path " << path << ": the lights reach the ground";
            EXPECT_EQ(wrong, 0) << view.name << " path " << path
                                << ", first wrong (from the top-left corner): " << firstWrong;
        }
}

// Shadows on the deferred paths: the grey cube on the grey plane under a
// shadowed light, seen straight down by a perspective camera 10 above the
// plane (fov 60). A pixel shows the plane point on its ray unless the cube's
// top face (the nearest, widest part of it) hides it.
std::string DeferredShadowSceneDescription(int renderingPath, const std::string& light, float cubeHeight,
                                           bool screenSpaceShadows, bool hdr = false)
{
    return ShadowSceneStatements("3 0 1 40") + (screenSpaceShadows ? "screen-space-shadows\n" : "") +
           (hdr ? "hdr-rendering\n" : "") +
           "scene Assets/Scenes/DeferredShadow.sorvi\n"
           "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 rendering-path " +
           std::to_string(renderingPath) + " components Camera\n" + light +
           " color 1 1 1 1 shadows 1 strength 1 components Light\n"
           "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Cube position 0 " +
           std::to_string(cubeHeight) + " 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
}

bool PerspectivePlanePoint(double x, double y, double cubeTop, double p[3])
{
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0) * 10.0;
    p[0] = (x / kWidth * 2 - 1) * halfHeight * kWidth / kHeight;
    p[1] = 0;
    p[2] = (y / kHeight * 2 - 1) * halfHeight;
    const double hidden = 0.5 * 10.0 / (10.0 - cubeTop) + 0.02;
    const bool onPlane = std::abs(p[0]) < 5.9 && std::abs(p[2]) < 5.9;
    return onPlane && (std::abs(p[0]) > hidden || std::abs(p[2]) > hidden);
}

// A directional light's shadow (drawn from its map, or from the screen-space
// mask the deferred paths collect it into) falls where the forward loop puts
// it, in the same colours: the deferred and pre-pass pictures match the
// forward one within 3 of 255 outside a one-pixel edge band, and the shadowed
// plane shows the ambient light alone. In HDR the light passes draw into
// the camera's own target, bound again after the shadow map.
TEST_P(PlayerPictureTest, ADirectionalLightsShadowOnTheDeferredPathsFallsAsOnTheForwardPath)
{
    const struct
    {
        const char* name;
        bool mask, hdr;
    } cases[] = {{"map", false, false}, {"mask", true, false}, {"mask-hdr", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string sun = "object Sun rotation " + ShadowTriple(kShadowLightRotation) + " light 1";
        auto play = [&](int path, RGBImage& image, std::string& log)
        {
            return PlayDescription(DeferredShadowSceneDescription(path, sun, 0.5f, c.mask, c.hdr),
                                   std::string(c.name) + "-path" + std::to_string(path), image, &log);
        };
        RGBImage forward;
        std::string log;
        ASSERT_TRUE(play(1, forward, log));
        for (const int path : {1, 3, 2})
        {
            SCOPED_TRACE("path " + std::to_string(path));
            RGBImage image = forward;
            if (path != 1)
            {
                ASSERT_TRUE(play(path, image, log));
            }
            const ShadowPictureCounts counts =
                CheckShadowPicture(image, {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}},
                                   [](double x, double y, double p[3]) { return PerspectivePlanePoint(x, y, 1.0, p); });
            // The shadow, 0.84 long behind the cube, is about 25 pixels across.
            EXPECT_GT(counts.shadowed[0], 150) << "the cube's shadow";
            EXPECT_GT(counts.lit, 20000);
            EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
            int wrong = 0;
            std::string firstWrong;
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x)
                {
                    const int difference = LargestChannelDifference(forward.At(x, row), image.At(x, row));
                    if (!OnAnEdge(forward, x, row) && difference > 3 && wrong++ == 0)
                        firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") differs by " +
                                     std::to_string(difference);
                }
            EXPECT_EQ(wrong, 0) << "first wrong pixel (from the top-left corner): " << firstWrong;
        }
    }
}

// A shadowed spot light and a shadowed point light above the plane on the
// deferred paths: behind the cube the plane shows the ambient light alone,
// while the light brightens the plane around the shadow.
TEST_P(PlayerPictureTest, SpotAndPointLightShadowsOnTheDeferredPathsLeaveTheAmbientLightAlone)
{
    const float* lampPosition = kLampPosition;
    for (const LampShadowCase& c : kLampShadowCases)
        for (const int path : {3, 2})
        {
            if (!c.planeReceives)
                continue;
            SCOPED_TRACE(std::string(c.name) + " on path " + std::to_string(path));
            const std::string lamp =
                "object Lamp position " + ShadowTriple(lampPosition) + " " + c.light + " light-range 20";
            RGBImage image;
            std::string log;
            ASSERT_TRUE(PlayDescription(DeferredShadowSceneDescription(path, lamp, c.cubeHeight, false),
                                        std::string(c.name) + std::to_string(path), image, &log));
            const double low = c.cubeHeight - 0.5;
            const ShadowPictureCounts counts = CheckShadowPicture(
                image, {ShadowBox{{-0.5, low, -0.5}, {0.5, low + 1, 0.5}}},
                [&](double x, double y, double p[3]) { return PerspectivePlanePoint(x, y, low + 1, p); },
                kShadowLightRotation, lampPosition);
            EXPECT_GT(counts.shadowed[0], c.deferredShadowedPixels) << "the shadow behind the cube";
            EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
            // The darkest plane colour is the ambient one; the light lifts
            // much of the plane well above it.
            int brightened = 0;
            const int ambientRed = int(kPlaneGrey * 0.212 / 2 * 255.0);
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x)
                    brightened += image.At(x, row)[0] > ambientRed + 20;
            EXPECT_GT(brightened, 10000);
        }
}

// A script's screenshot at super-size 2 (its camera without MSAA): the cameras
// render once per quarter-pixel offset and the interleaved file is the frame
// rendered at twice the screen's size, within 2 per channel everywhere.
TEST_P(PlayerPictureTest, AScriptsSuperSizedScreenshotIsTheFrameRenderedAtTwiceTheSize)
{
    const std::string shooter = BuiltProgramPath("Player/SuperSizeShot/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(shooter)) << shooter;
    std::string description = PictureDescription();
    const std::string camera = " components Camera\n";
    ASSERT_NE(description.find(camera), std::string::npos);
    description.replace(description.find(camera), camera.size(), " script SuperSizeShot" + camera);
    description.insert(description.find('\n') + 1,
                       "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + shooter + "\n");
    const std::string shot = (m_Folder / "super-sampled.png").string();
    m_Environment.push_back("SORVI_SUPER_SIZE_SHOT=" + shot);
    RGBImage plain;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "super-size", plain, &log));
    EXPECT_NE(log.find("Super-size screenshot requested"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
    RGBImage super;
    ASSERT_TRUE(ReadPNG(shot, super)) << shot;
    ASSERT_EQ(super.width, 2 * kWidth);
    ASSERT_EQ(super.height, 2 * kHeight);

    // A fresh preference store: the first run kept its screen size there.
    m_Environment.pop_back();
    fs::remove_all(m_Folder / "config");
    fs::create_directories(m_Folder / "config");
    m_Width = 2 * kWidth;
    m_Height = 2 * kHeight;
    RGBImage doubled;
    ASSERT_TRUE(PlayDescription(description, "doubled", doubled));
    ASSERT_EQ(doubled.width, super.width);
    ASSERT_EQ(doubled.height, super.height);
    // The samples are the same points of the scene; only a pixel whose centre
    // lies on an outline (within the rasteriser's sub-pixel snapping, which
    // differs between the two sizes) may fall on the other side of it.
    int wrong = 0, wrongOnEdges = 0;
    std::string first;
    for (int row = 0; row < super.height; ++row)
        for (int x = 0; x < super.width; ++x)
            if (LargestChannelDifference(super.At(x, row), doubled.At(x, row)) > 2)
            {
                if (OnAnEdge(doubled, x, row))
                    ++wrongOnEdges;
                else if (wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(row) + ")";
            }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    EXPECT_LE(wrongOnEdges, 8);
}

// What the screen of the display shows, as an RGB image (rows top first).
bool GrabScreen(const std::string& display, RGBImage& image)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Window root = DefaultRootWindow(connection);
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, root, &attributes);
    XImage* grabbed =
        XGetImage(connection, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (grabbed != nullptr)
    {
        image.width = attributes.width;
        image.height = attributes.height;
        image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
        for (int row = 0; row < image.height; ++row)
            for (int x = 0; x < image.width; ++x)
            {
                const unsigned long pixel = XGetPixel(grabbed, x, row);
                uint8_t* out = &image.pixels[(size_t(row) * size_t(image.width) + size_t(x)) * 3];
                out[0] = uint8_t((pixel & grabbed->red_mask) >> __builtin_ctzl(grabbed->red_mask));
                out[1] = uint8_t((pixel & grabbed->green_mask) >> __builtin_ctzl(grabbed->green_mask));
                out[2] = uint8_t((pixel & grabbed->blue_mask) >> __builtin_ctzl(grabbed->blue_mask));
            }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(connection);
    return grabbed != nullptr;
}

// A full-screen mode below the desktop's size renders into the downscale
// pair, which the frame's screenshot reads, and is scaled into the window as
// it is presented: the private Xvfb's whole 640 x 480 screen shows the
// 320 x 240 frame at twice its size (each pixel within the range of the
// frame's pixels around its source, as the linear scaling blends them).
TEST_P(PlayerPictureTest, AFullScreenModeBelowTheDesktopSizeIsScaledIntoTheWindow)
{
    m_Fullscreen = true;
    RGBImage screen;
    if (GetParam() == PictureOutput::kWindow)
        m_WhileRunning = [&] { EXPECT_TRUE(GrabScreen(m_Xvfb->Display(), screen)); };
    const RGBImage frame = Screenshot("fullscreen.png");
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    ExpectTheScenePicture(frame);
    // The headless drawable shows nothing one could look at.
    if (GetParam() == PictureOutput::kHeadless)
        return;
    ASSERT_EQ(screen.width, 2 * kWidth);
    ASSERT_EQ(screen.height, 2 * kHeight);
    int wrong = 0;
    std::string first;
    for (int row = 0; row < screen.height; ++row)
        for (int x = 0; x < screen.width; ++x)
        {
            const uint8_t* shown = screen.At(x, row);
            bool inside = true;
            for (int c = 0; c < 3; ++c)
            {
                int low = 255, high = 0;
                for (int sy = std::max(0, (row - 1) / 2); sy <= std::min(kHeight - 1, (row + 1) / 2); ++sy)
                    for (int sx = std::max(0, (x - 1) / 2); sx <= std::min(kWidth - 1, (x + 1) / 2); ++sx)
                    {
                        low = std::min(low, int(frame.At(sx, sy)[c]));
                        high = std::max(high, int(frame.At(sx, sy)[c]));
                    }
                inside = inside && shown[c] + 2 >= low && shown[c] <= high + 2;
            }
            if (!inside && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(row) + ")";
        }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(OpenGL, PlayerPictureTest, ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
INSTANTIATE_TEST_SUITE_P(OpenGL, DeferredSamplePictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace

namespace
{
// The option is checked before the player starts: no data folder is needed.
TEST(PlayerScreenshotOptionTest, AnIncompleteOptionEndsThePlayerWithItsUsage)
{
    for (const char* arguments :
         {"-screenshot", "-screenshot 3", "-screenshot 0 out.png", "-screenshot x out.png", "-screenshot 2.5 out.png"})
    {
        const std::string output = (fs::temp_directory_path() / ("sorvi-option-" + std::to_string(getpid()))).string();
        const std::string command = BuiltProgramPath("Player/SorviPlayer") + " " + arguments + " > " + output + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
        EXPECT_EQ(ReadFileBytes(output), "SorviPlayer: -screenshot takes a frame number (1 or more) and a PNG path\n")
            << arguments;
        fs::remove(output);
    }
}

// Batch mode without graphics renders no frames: the screenshot is refused
// by name, and the sample still plays to its own quit.
TEST(PlayerScreenshotOptionTest, BatchModeWithoutGraphicsLogsThatItRendersNoFrames)
{
    const fs::path folder = fs::temp_directory_path() / ("sorvi-batch-shot-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string log = (folder / "player.log").string();
    const std::string png = (folder / "frame.png").string();
    const std::string command = "XDG_CONFIG_HOME=" + (folder / "config").string() + " timeout 60 " +
                                BuiltProgramPath("Player/SorviPlayer") + " -batchmode -nographics -datafolder " +
                                BuiltProgramPath("Player/SorviPlayer_Data") + " -logfile " + log + " -screenshot 2 " +
                                png;
    const std::string output = (folder / "player.out").string();
    const int status = std::system((command + " > " + output + " 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kScreenshotNotWrittenExit) << command;
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Screenshot of frame 2 failed: batch mode renders no frames"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample: quitting after"), std::string::npos) << text;
    EXPECT_NE(ReadFileBytes(output).find(
                  "SorviPlayer: the screenshot of frame 2 was not written: batch mode renders no frames"),
              std::string::npos)
        << ReadFileBytes(output);
    EXPECT_FALSE(fs::exists(png));
    fs::remove_all(folder);
}

// After a single-mode scene load, before the new scene's scripts start, the
// player releases the temporary render textures nobody holds and collects
// the scripts' garbage: a script of the first scene drops a large array and
// a temporary texture, and the second scene's instance finds both gone.
TEST(PlayerLevelLoadTest, ASceneLoadReleasesUnusedTemporaryTexturesAndCollectsGarbage)
{
    const std::string probe = BuiltProgramPath("Player/LevelLoadProbe/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(probe)) << probe;
    PlayerScratchFolder scratch("sorvi-level-load");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string description = "product LevelLoad\nassembly " + BuiltProgramPath("Managed/SorviEngine.dll") +
                                    "\nassembly " + probe +
                                    "\n"
                                    "scene Assets/Scenes/First.sorvi\n"
                                    "object First script LevelLoadProbe\n"
                                    "scene Assets/Scenes/Second.sorvi\n"
                                    "object Second script LevelLoadProbe\n";
    const std::string folder = (scratch.Path() / "LevelLoad_Data").string();
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string log =
        RunPlayerInBatchMode(BuiltProgramPath("Player/SorviPlayer"), "-datafolder '" + folder + "'");
    EXPECT_NE(log.find("Level load probe: before the load, texture destroyed False"), std::string::npos) << log;
    EXPECT_NE(log.find("Level load probe: garbage collected True, texture destroyed True"), std::string::npos) << log;
}

// The composed sample carries the built-in resource file: the resources the
// engine asks for at start (the soft texture, the error shader) load from it.
TEST(PlayerBuiltinResourcesTest, TheComposedSampleStartsWithoutAMissingBuiltinResource)
{
    const fs::path folder = fs::temp_directory_path() / ("sorvi-builtins-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string log = (folder / "player.log").string();
    const std::string command = "XDG_CONFIG_HOME=" + (folder / "config").string() + " timeout 60 " +
                                BuiltProgramPath("Player/SorviPlayer") + " -batchmode -nographics -datafolder " +
                                BuiltProgramPath("Player/SorviPlayer_Data") + " -logfile " + log + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Sample: quitting after"), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be loaded from the resource file"), std::string::npos) << text;
    fs::remove_all(folder);
}
} // namespace
