// The built player on the Vulkan device: a composed data folder whose camera
// clears to its background colour, played with -force-vulkan in a window of a
// private Xvfb on Mesa's lavapipe with the validation layer on. The window
// shows the presented frames, the screenshot option reads the back buffer,
// and the layer reports nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "Tools/Testing/ProgramPlacement.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace
{
constexpr char kLavapipeIcd[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr char kValidationLayerManifest[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";
constexpr char kProduct[] = "Clear";
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrame = 20;
// The camera's default background colour.
constexpr uint32_t kBackground = (49u << 16) | (77u << 8) | 121u;
// A guard against a hung player, not a bound a run is expected to meet: a
// loaded machine may take minutes to reach a frame.
constexpr auto kPatience = std::chrono::seconds(600);

std::string BuiltPath(const char* relative)
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / relative).string();
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One player process with the extra environment; output into a file.
class PlayerRun
{
public:
    PlayerRun(const std::string& program, const std::vector<std::string>& words,
              const std::vector<std::string>& environment, const std::string& output)
    {
        m_Pid = fork();
        if (m_Pid != 0)
            return;
        if (FILE* out = fopen(output.c_str(), "w"))
        {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        for (const std::string& entry : environment)
        {
            const size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~PlayerRun()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    // True once the log holds the text; false when the player ended or the
    // patience ran out first.
    bool AwaitLog(const fs::path& log, const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end)
        {
            if (ReadText(log).find(text) != std::string::npos)
                return true;
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // SIGTERM; the exit code, -1 for a signal or a player that did not quit.
    int Quit()
    {
        if (m_Ended)
            return -1;
        kill(m_Pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_Pid = -1;
    bool m_Ended = false;
};

// The RGB pixels of a PNG, rows from the top; empty when unreadable.
std::vector<uint8_t> ReadPNG(const std::string& path, int& width, int& height)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        return {};
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    width = int(png.width);
    height = int(png.height);
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    return pixels;
}

class VulkanPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (access(kLavapipeIcd, R_OK) != 0 || access(kValidationLayerManifest, R_OK) != 0)
            GTEST_SKIP() << "lavapipe or the validation layer is not installed";
        m_Xvfb = std::make_unique<ScopedXvfb>();
        if (m_Xvfb->Display().empty())
            GTEST_SKIP() << "no X server could be started";
        ASSERT_TRUE(fs::exists(BuiltPath("Player/SorviPlayer")));
        ASSERT_TRUE(fs::exists(BuiltPath("Tools/sorvi-compose")));
        m_Folder = fs::temp_directory_path() / ("sorvi-vulkan-player-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "config");
        fs::create_directories(m_Folder / "tmp");
        m_Player = (m_Folder / kProduct).string();
        PlaceProgram(BuiltPath("Player/SorviPlayer"), m_Player);
        fs::permissions(m_Player, fs::perms::owner_all);
        ASSERT_EQ(ComposeFolder(std::string("product ") + kProduct +
                                    "\n"
                                    "scene Assets/Scenes/Clear.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                                m_Player + "_Data"),
                  "");
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            fs::remove_all(m_Folder);
    }
    // The player's window on the private X server, lavapipe with the
    // validation layer, and its own configuration and temporary folders.
    std::vector<std::string> PlayerEnvironment(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> environment = {
            "DISPLAY=" + m_Xvfb->Display(), std::string("VK_ICD_FILENAMES=") + kLavapipeIcd,
            "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation", "XDG_CONFIG_HOME=" + (m_Folder / "config").string(),
            "TMPDIR=" + (m_Folder / "tmp").string()};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    std::unique_ptr<ScopedXvfb> m_Xvfb;
    fs::path m_Folder;
    std::string m_Player;
};

// A windowed player forced onto Vulkan, logging to the given file and
// writing the given frame's screenshot.
std::vector<std::string> VulkanWindowArguments(const fs::path& log, const std::string& png)
{
    return {"-force-vulkan",
            "-force-gfx-without-build",
            "-logfile",
            log.string(),
            "-screen-width",
            std::to_string(kWidth),
            "-screen-height",
            std::to_string(kHeight),
            "-screen-fullscreen",
            "0",
            "-screenshot",
            std::to_string(kFrame),
            png};
}
} // namespace

TEST_F(VulkanPlayerTest, ForceVulkanPresentsTheCamerasClearInTheWindowWithGraphicsJobsOffAndOn)
{
    for (const bool jobs : {false, true})
    {
        SCOPED_TRACE(jobs ? "graphics jobs" : "no graphics jobs");
        const std::string name = jobs ? "jobs" : "direct";
        const fs::path log = m_Folder / (name + ".log");
        const fs::path output = m_Folder / (name + ".out");
        const std::string png = (m_Folder / (name + ".png")).string();
        // The build's API list names OpenGL core alone: the forced device is
        // taken without it.
        std::vector<std::string> words = VulkanWindowArguments(log, png);
        if (jobs)
            words.push_back("-force-gfx-jobs");
        PlayerRun run(m_Player, words, PlayerEnvironment(), output.string());
        const bool shot = run.AwaitLog(log, "Screenshot of frame " + std::to_string(kFrame) + " written to " + png);
        // Frames go on after the screenshot: the window shows the cleared back buffer.
        const long long pixel = shot ? WindowCentrePixel(m_Xvfb->Display(), kProduct) : -1;
        const int exitCode = run.Quit();
        const std::string text = ReadText(log), printed = ReadText(output);
        ASSERT_TRUE(shot) << printed << text;
        EXPECT_EQ(exitCode, 0) << printed << text;
        EXPECT_NE(text.find("Vulkan renderer=[llvmpipe"), std::string::npos) << text;
        EXPECT_NE(text.find("InitializeOrResetSwapChain 320x240 samples=1\n"), std::string::npos) << text;
        EXPECT_EQ(pixel, kBackground) << std::hex << pixel;
        // The pipeline cache file is looked for in the temporary cache folder,
        // and not written at the end: no pipelines were made.
        EXPECT_NE(text.find("Vulkan PSO: cache data not found [path=" + (m_Folder / "tmp").string() + "/"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Vulkan PSO: No pipeline cache data available, skipping save to disk size[32]\n"),
                  std::string::npos)
            << text;
        // The layer's messages reach the player's log.
        for (const std::string* where : {&printed, &text})
        {
            EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
            EXPECT_EQ(where->find("Validation Warning"), std::string::npos) << *where;
        }
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = ReadPNG(png, width, height);
        ASSERT_FALSE(pixels.empty()) << png;
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        size_t wrong = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
            wrong += (uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]) != kBackground;
        EXPECT_EQ(wrong, 0u);
    }
}

// An OpenVR runtime (the tests' stand-in, in the plug-in folder) on the
// Vulkan device: the device makes each eye's image through the VR device and
// the runtime receives both eyes' images every frame, with the device's queue.
// The stand-in copies each image on that queue from the transfer-source
// layout, as the compositor does: the device has moved the image there (the
// validation layer reports any other layout) and the image holds the eye the
// camera cleared.
TEST_F(VulkanPlayerTest, OpenVRReceivesBothEyeImagesOfTheVulkanDeviceEveryFrameWithGraphicsJobsOffAndOn)
{
    const fs::path data = m_Player + "_Data";
    fs::remove_all(data);
    ASSERT_EQ(ComposeFolder(std::string("product ") + kProduct +
                                "\n"
                                "scene Assets/Scenes/Clear.sorvi\n"
                                "vr-devices OpenVR\n"
                                "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                            data.string()),
              "");
    const fs::path runtime = BuiltPath("Fixtures/FakeOpenVR.so");
    ASSERT_TRUE(fs::exists(runtime)) << runtime;
    fs::create_directories(data / "Plugins/x86_64");
    fs::copy_file(runtime, data / "Plugins/x86_64/openvr_api.so");

    for (const bool jobs : {false, true})
    {
        SCOPED_TRACE(jobs ? "graphics jobs" : "no graphics jobs");
        const std::string name = jobs ? "vr-jobs" : "vr";
        const fs::path log = m_Folder / (name + ".log");
        const fs::path output = m_Folder / (name + ".out");
        const fs::path submits = m_Folder / (name + "-submits.txt");
        const std::string png = (m_Folder / (name + ".png")).string();
        std::vector<std::string> words = VulkanWindowArguments(log, png);
        // With graphics jobs the device submits on a thread of its own: the
        // runtime's use of the queue waits for it.
        if (jobs)
            words.push_back("-force-gfx-jobs");
        PlayerRun run(
            m_Player, words,
            PlayerEnvironment({"SORVI_FAKE_OPENVR_LOG=" + submits.string(), "SORVI_FAKE_OPENVR_READ_IMAGES=1"}),
            output.string());
        const bool shot = run.AwaitLog(log, "Screenshot of frame " + std::to_string(kFrame) + " written to " + png);
        const int exitCode = run.Quit();
        const std::string text = ReadText(log), printed = ReadText(output);
        ASSERT_TRUE(shot) << printed << text;
        EXPECT_EQ(exitCode, 0) << printed << text;
        EXPECT_NE(text.find("OpenVR initialized!"), std::string::npos) << text;
        // The layer's messages reach the player's log.
        for (const std::string* where : {&printed, &text})
        {
            EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;
            EXPECT_EQ(where->find("Validation Warning"), std::string::npos) << *where;
        }

        // Every frame both eyes, each its own image of the recommended size,
        // the whole texture upside down.
        std::istringstream lines(ReadText(submits));
        std::string line;
        int eyes[2] = {0, 0};
        unsigned long long images[2] = {0, 0};
        while (std::getline(lines, line))
        {
            int eye = -1, type = -1;
            unsigned long long image = 0;
            unsigned width = 0, height = 0, format = 0, samples = 0, family = 0, pixel = 0;
            float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
            ASSERT_EQ(std::sscanf(
                          line.c_str(),
                          "eye %d type %d bounds %f %f %f %f flags 0 image %llu %ux%u format %u samples %u family "
                          "%u pixel %x",
                          &eye, &type, &u0, &v0, &u1, &v1, &image, &width, &height, &format, &samples, &family, &pixel),
                      13)
                << line;
            EXPECT_EQ(pixel, kBackground) << line;
            ASSERT_TRUE(eye == 0 || eye == 1) << line;
            ++eyes[eye];
            images[eye] = image;
            EXPECT_EQ(type, 2) << line;
            EXPECT_EQ(std::vector<float>({u0, v0, u1, v1}), std::vector<float>({0.0f, 1.0f, 1.0f, 0.0f})) << line;
            EXPECT_NE(image, 0u) << line;
            EXPECT_EQ(width, 1200u) << line;
            EXPECT_EQ(height, 1300u) << line;
            EXPECT_TRUE(format == 37 || format == 43) << line;
            EXPECT_EQ(samples, 1u) << line;
        }
        EXPECT_GE(eyes[0], kFrame / 2) << "a submit a frame";
        EXPECT_EQ(eyes[0], eyes[1]);
        EXPECT_NE(images[0], images[1]) << "each eye its own image";
    }
}
