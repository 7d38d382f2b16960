// End-to-end runs of the player executable in its X11 window on the OpenGL
// device, under a private Xvfb: the window opens at the requested size,
// frames run, a resize reaches the screen manager, and the window manager's
// close request or SIGTERM ends the run with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/DataFolder/DataFolderComposer.h"

// The X headers define macros (None, Bool, Status) that must come after ours.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "Runtime/Shell/Linux/Tests/X11CloseRequest.h"
#include "Tools/Testing/TestApplicationFolders.h"
#include "Tools/Testing/ProgramPlacement.h"

namespace fs = std::filesystem;

namespace
{
constexpr char kProduct[] = "Window Game";
constexpr char kCompany[] = "Window Tests";
// A bound on every wait, far above what a run needs even on a loaded
// machine: a slow machine only makes the test slower.
constexpr auto kPatience = std::chrono::seconds(600);

std::string BuiltPlayerPath()
{
    return (fs::path(GetTestProgramPath()).parent_path() / "Player" / "SorviPlayer").string();
}

// One player process: its own environment entries added to the test's,
// standard output and error into a file.
class WindowedPlayer
{
public:
    WindowedPlayer(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outputPath)
        : m_OutputPath(outputPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            variables.push_back(*entry); // later entries of a name lose to the first
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WindowedPlayer()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }
    bool Running()
    {
        if (m_Ended)
            return false;
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
        {
            m_Ended = true;
            m_Status = status;
            return false;
        }
        return true;
    }
    void Signal(int signal) { kill(m_Pid, signal); }
    // The exit code once the process ends within the patience; -1 for a
    // signal or a hang (the process is then killed).
    int Wait()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!m_Ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &m_Status, 0);
            m_Ended = true;
            return -1;
        }
        return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : -1;
    }
    std::string Output() const { return ReadFileText(m_OutputPath); }

private:
    std::string m_OutputPath;
    pid_t m_Pid = -1;
    bool m_Ended = false;
    int m_Status = 0;
};

// The test's own connection to the private X server.
class XConnection
{
public:
    explicit XConnection(const std::string& name) : m_Display(XOpenDisplay(name.c_str())) {}
    ~XConnection()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    Display* Get() const { return m_Display; }

    // The top-level window of that title, 0 when there is none.
    Window FindWindow(const char* title)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(m_Display, DefaultRootWindow(m_Display), &root, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            if (XFetchName(m_Display, children[i], &name) && name != nullptr)
            {
                if (std::string(name) == title)
                    found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }
    bool Size(Window window, int& width, int& height, bool& mapped)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_Display, window, &attributes))
            return false;
        width = attributes.width;
        height = attributes.height;
        mapped = attributes.map_state == IsViewable;
        return true;
    }

private:
    Display* m_Display;
};

// Polls until the condition holds or the patience runs out.
template <typename F> bool Eventually(F&& condition)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class PlayerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (m_Xvfb.Display().empty())
        {
            if (getenv("SORVI_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "Xvfb is required here but could not be started";
            GTEST_SKIP() << "Xvfb is not available: the windowed player runs need a display";
        }
        ASSERT_TRUE(fs::exists(BuiltPlayerPath())) << BuiltPlayerPath();
        m_Player = (fs::path(m_Folder.Path()) / "WindowGame").string();
        PlaceProgram(BuiltPlayerPath(), m_Player);
        DataFolderDescription description;
        description.company = kCompany;
        description.product = kProduct;
        ComposedScene scene;
        scene.path = "Assets/Scenes/Window.sorvi";
        ComposedObject camera;
        camera.name = "Main Camera";
        camera.components = {"Camera"};
        scene.objects.push_back(camera);
        description.scenes.push_back(scene);
        std::string error;
        ASSERT_TRUE(ComposeDataFolder(description, m_Player + "_Data", error)) << error;
        m_Config = m_Folder.Path() + "/config";
        fs::create_directories(m_Config);
        // The data home too stays inside the test's folder (the online services write there).
        fs::create_directories(m_Folder.Path() + "/data");
    }

    std::unique_ptr<WindowedPlayer> Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {"-logfile", m_Folder.Path() + "/" + m_LogName};
        words.insert(words.end(), arguments.begin(), arguments.end());
        auto player = std::make_unique<WindowedPlayer>(
            m_Player, words,
            std::vector<std::string>{"DISPLAY=" + m_Xvfb.Display(), "XDG_CONFIG_HOME=" + m_Config,
                                     "XDG_DATA_HOME=" + m_Folder.Path() + "/data"},
            m_Folder.Path() + "/output-" + m_LogName);
        EXPECT_TRUE(player->Started());
        return player;
    }
    std::string Log() const { return ReadFileText(m_Folder.Path() + "/" + m_LogName); }

    // A game of the window tests' scripts (the MouseProbe assembly) in the
    // test's folder: a camera at (0, 0, -4) looking at the objects given as
    // description lines, an orange unlit material for them. Its data folder,
    // or empty with a failed expectation.
    std::string ComposeScriptGame(const std::string& product, const std::string& objects)
    {
        const fs::path build = fs::path(BuiltPlayerPath()).parent_path().parent_path();
        std::string folder = product;
        std::erase(folder, ' ');
        const std::string data = m_Folder.Path() + "/" + folder + "_Data";
        const std::string game = m_Folder.Path() + "/" + folder + ".game";
        std::ofstream(game) << "product \"" << product << "\"\n"
                            << "assembly " << (build / "Managed" / "SorviEngine.dll").string() << "\n"
                            << "assembly " << (build / "Player" / "MouseProbe" / "Assembly-CSharp.dll").string() << "\n"
                            << "shader \"Sample/Unlit Color\" unlit\n"
                               "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                               "scene Assets/Scenes/Game.sorvi\n"
                               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                            << objects;
        const std::string compose = "'" + (build / "Tools" / "sorvi-compose").string() + "' '" + game + "' '" + data +
                                    "' > '" + m_Folder.Path() + "/compose.txt' 2>&1";
        const bool composed = std::system(compose.c_str()) == 0;
        EXPECT_TRUE(composed) << ReadFileText(m_Folder.Path() + "/compose.txt");
        return composed ? data : std::string();
    }

    // The bundled sample in a small window.
    std::unique_ptr<WindowedPlayer> StartSampleWindow(const std::string& sample)
    {
        return Start(
            {"-datafolder", sample, "-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0"});
    }
    // The sample's window once it shows, with the XTest extension checked (0 without it).
    Window WaitForXTestWindow(XConnection& x, WindowedPlayer& player)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        const bool xtest = XTestQueryExtension(x.Get(), &eventBase, &errorBase, &major, &minor);
        EXPECT_TRUE(xtest);
        return xtest ? WaitForWindow(x, player, "Sorvi Sample") : 0;
    }

    // Waits for the player's window to show and its frames to run: the window
    // is viewable and the first scene has loaded (its unused assets were
    // unloaded), which comes after the start-up resolution switch.
    Window WaitForWindow(XConnection& x, WindowedPlayer& player, const char* title = kProduct)
    {
        Window window = 0;
        const bool shown = Eventually(
            [&]
            {
                if (!player.Running())
                    return true;
                window = x.FindWindow(title);
                int w = 0, h = 0;
                bool mapped = false;
                return window != 0 && x.Size(window, w, h, mapped) && mapped &&
                       Log().find("UnloadTime") != std::string::npos;
            });
        EXPECT_TRUE(shown && player.Running()) << player.Output() << Log();
        // Some frames run before the test goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return player.Running() ? window : 0;
    }

    // Starts the player, lets its window show and its frames run, then ends
    // it with SIGTERM; answers the exit code.
    int RunShownThenTerminate(const std::vector<std::string>& arguments)
    {
        auto player = Start(arguments);
        XConnection x(m_Xvfb.Display());
        EXPECT_NE(x.Get(), nullptr);
        if (x.Get() == nullptr || WaitForWindow(x, *player) == 0)
            return -1;
        player->Signal(SIGTERM);
        const int code = player->Wait();
        EXPECT_EQ(code, 0) << player->Output();
        return code;
    }

    // A preference the player stored, read back through the engine's store.
    int StoredPreference(const char* name)
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", m_Config.c_str());
        TestApplicationFolders services;
        services.companyAndProductName = [](String& company, String& product)
        {
            company = kCompany;
            product = kProduct;
            return true;
        };
        ScopedSeamInstall<ApplicationFolderInterface> install(ApplicationFolderSeam(), &services);
        int value = -1;
        PlayerPrefsGetInt(name, -1, value);
        return value;
    }

    void ExpectCleanRun(const std::string& log)
    {
        EXPECT_EQ(log.find("GLContext:"), std::string::npos) << log;
        EXPECT_EQ(log.find("Skipped rendering frame"), std::string::npos) << log;
        EXPECT_EQ(log.find("not available"), std::string::npos) << log;
    }

    ScopedXvfb m_Xvfb;
    TemporaryFolder m_Folder;
    // The run's own log (and output) in the folder.
    std::string m_LogName = "player.log";
    std::string m_Player;
    std::string m_Config;
};

TEST_F(PlayerWindowTest, OpensAtTheRequestedSizeFollowsAResizeAndQuitsOnTheCloseRequest)
{
    auto player = Start({"-force-glcore", "-screen-width", "640", "-screen-height", "480", "-screen-fullscreen", "0"});
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    const Window window = WaitForWindow(x, *player);
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    bool mapped = false;
    ASSERT_TRUE(x.Size(window, width, height, mapped));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // The user drags the frame: the screen manager stores the new size.
    XResizeWindow(x.Get(), window, 500, 400);
    XFlush(x.Get());
    // The two values are written one after the other: wait for both.
    EXPECT_TRUE(Eventually(
        [&]
        {
            return StoredPreference("Screenmanager Resolution Width") == 500 &&
                   StoredPreference("Screenmanager Resolution Height") == 400;
        }))
        << StoredPreference("Screenmanager Resolution Width") << " x "
        << StoredPreference("Screenmanager Resolution Height");

    SendDeleteRequest(x.Get(), window);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
    ExpectCleanRun(Log());
    EXPECT_EQ(StoredPreference("Screenmanager Is Fullscreen mode"), 0);
}

// Window tools find the player's window by its process, class and name: it
// carries _NET_WM_PID, WM_CLASS (the executable's name and the product's)
// and WM_NAME, the product name.
TEST_F(PlayerWindowTest, TheWindowCarriesItsProcessClassAndName)
{
    auto player = Start({"-force-glcore", "-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0"});
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    const Window window = WaitForWindow(x, *player);
    ASSERT_NE(window, 0u);

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x.Get(), window, XInternAtom(x.Get(), "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_PID";
    EXPECT_EQ(format, 32);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)), player->Pid());
    XFree(data);

    XClassHint hint{};
    ASSERT_NE(XGetClassHint(x.Get(), window, &hint), 0) << "no WM_CLASS";
    EXPECT_STREQ(hint.res_name, "WindowGame");
    EXPECT_STREQ(hint.res_class, kProduct);
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* name = nullptr;
    ASSERT_NE(XFetchName(x.Get(), window, &name), 0);
    EXPECT_STREQ(name, kProduct);
    XFree(name);

    SendDeleteRequest(x.Get(), window);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
}

TEST_F(PlayerWindowTest, ChoosesOpenGLCoreByDefaultAndQuitsCleanlyOnSIGTERM)
{
    ASSERT_EQ(RunShownThenTerminate({}), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("OPENGL LOG: Creating OpenGL 4.5 graphics device"), std::string::npos) << log;
    EXPECT_EQ(log.find("Forcing GfxDevice"), std::string::npos);
    ExpectCleanRun(log);
}
// The bundled sample in its window: a space key pressed on the window reaches
// the input manager through the frame's input step, and the sample's script
// sees it.
TEST_F(PlayerWindowTest, ASpaceKeyPressedOnTheWindowReachesTheSampleScript)
{
    const std::string sample = BuiltPlayerPath() + "_Data";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    auto player = StartSampleWindow(sample);
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    const Window window = WaitForXTestWindow(x, *player);
    ASSERT_NE(window, 0u);
    XSetInputFocus(x.Get(), window, RevertToParent, CurrentTime);
    const KeyCode space = XKeysymToKeycode(x.Get(), XK_space);
    // Pressed and released until the script reports it: the first press may
    // come before the window has taken the focus.
    const bool seen = Eventually(
        [&]
        {
            XTestFakeKeyEvent(x.Get(), space, True, CurrentTime);
            XSync(x.Get(), False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XTestFakeKeyEvent(x.Get(), space, False, CurrentTime);
            XSync(x.Get(), False);
            return !player->Running() || Log().find("Sample: space pressed") != std::string::npos;
        });
    EXPECT_TRUE(seen && player->Running()) << player->Output() << Log();
    player->Signal(SIGTERM);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
}

// The bundled sample's OnGUI button: the pointer moved onto it and clicked
// reaches the GUI event phase, and the button answers once; a click beside
// it adds nothing.
TEST_F(PlayerWindowTest, AClickOnTheSampleButtonReachesItsOnGUI)
{
    const std::string sample = BuiltPlayerPath() + "_Data";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    auto player = StartSampleWindow(sample);
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    const Window window = WaitForXTestWindow(x, *player);
    ASSERT_NE(window, 0u);
    // A click at a point of the window (pixels from its top-left corner).
    auto clickAt = [&](int wx, int wy)
    {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(x.Get(), window, DefaultRootWindow(x.Get()), wx, wy, &rx, &ry, &child);
        XTestFakeMotionEvent(x.Get(), DefaultScreen(x.Get()), rx, ry, CurrentTime);
        XSync(x.Get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        XTestFakeButtonEvent(x.Get(), 1, True, CurrentTime);
        XSync(x.Get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        XTestFakeButtonEvent(x.Get(), 1, False, CurrentTime);
        XSync(x.Get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    auto presses = [&]
    {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find("Sample: button pressed"); at != std::string::npos;
             at = log.find("Sample: button pressed", at + 1))
            ++count;
        return count;
    };
    clickAt(50, 25);
    EXPECT_TRUE(Eventually([&] { return !player->Running() || presses() > 0; })) << player->Output() << Log();
    EXPECT_EQ(presses(), 1u) << Log();
    clickAt(250, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(presses(), 1u) << Log();
    EXPECT_TRUE(player->Running());
    player->Signal(SIGTERM);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
}

// A game's collider under the mouse: the pointer moved onto the box's centre
// through the X server reaches the input layer, and the box's script hears
// it enter, a click (down, drag, up as a button, up) and a press dragged off
// the box (down, drag, exit, up without a click).
TEST_F(PlayerWindowTest, TheMouseOverAColliderSendsItsMouseMessages)
{
    const std::string data =
        ComposeScriptGame("Mouse Game", "object Box mesh Cube material Orange collider-size 1 1 1 script MouseProbe "
                                        "components MeshFilter MeshRenderer BoxCollider\n");
    ASSERT_FALSE(data.empty());
    auto player =
        Start({"-datafolder", data, "-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0"});
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.Get(), &eventBase, &errorBase, &major, &minor));
    const Window window = WaitForWindow(x, *player, "Mouse Game");
    ASSERT_NE(window, 0u);
    auto moveTo = [&](int wx, int wy)
    {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(x.Get(), window, DefaultRootWindow(x.Get()), wx, wy, &rx, &ry, &child);
        XTestFakeMotionEvent(x.Get(), DefaultScreen(x.Get()), rx, ry, CurrentTime);
        XSync(x.Get(), False);
    };
    auto button = [&](bool down)
    {
        XTestFakeButtonEvent(x.Get(), 1, down ? True : False, CurrentTime);
        XSync(x.Get(), False);
    };
    // The messages the box heard, in order.
    auto heard = [&]
    {
        std::vector<std::string> messages;
        const std::string log = Log();
        for (size_t at = log.find("Mouse: "); at != std::string::npos; at = log.find("Mouse: ", at + 1))
            messages.push_back(log.substr(at + 7, log.find('\n', at) - at - 7));
        return messages;
    };
    auto waitFor = [&](size_t count)
    {
        Eventually([&] { return !player->Running() || heard().size() >= count; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    moveTo(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(heard().empty()) << Log();
    moveTo(160, 120);
    waitFor(2);
    // Held for some frames: dragged on the box, released over it (a click
    // before the release).
    button(true);
    waitFor(4);
    button(false);
    waitFor(6);
    // Pressed on the box, dragged off it, released beside it: no click.
    button(true);
    waitFor(8);
    moveTo(20, 20);
    waitFor(9);
    button(false);
    waitFor(10);
    EXPECT_EQ(heard(), (std::vector<std::string>{"enter Box", "over Box", "down Box", "drag Box", "click Box", "up Box",
                                                 "down Box", "drag Box", "exit Box", "up Box"}))
        << Log();
    EXPECT_TRUE(player->Running());
    player->Signal(SIGTERM);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
}

// Where the pointer is at start: Input.mousePosition is the pointer's real
// place (moved there through the X server before the player starts) from
// Awake on. A box under it hears it enter at the first frame; a pointer that
// starts beside the box is heard only when it moves onto it.
TEST_F(PlayerWindowTest, TheMousePositionIsThePointersPlaceFromTheFirstFrame)
{
    const std::string data =
        ComposeScriptGame("Pointer Game", "object Box mesh Cube material Orange collider-size 1 1 1 "
                                          "script PointerProbe components MeshFilter MeshRenderer "
                                          "BoxCollider\n");
    ASSERT_FALSE(data.empty());
    // Held for the whole test: the server puts the pointer back in the
    // middle of the screen when its last client leaves.
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.Get(), &eventBase, &errorBase, &major, &minor));
    const struct
    {
        int rootX, rootY; // where the pointer starts, on the screen
        bool onTheBox;    // the box fills the middle of the 320 x 240 window
    } cases[] = {{40, 40, false}, {160, 120, true}, {300, 20, false}};
    for (const auto& c : cases)
    {
        m_LogName = "pointer-" + std::to_string(c.rootX) + "-" + std::to_string(c.rootY) + ".log";
        XTestFakeMotionEvent(x.Get(), DefaultScreen(x.Get()), c.rootX, c.rootY, CurrentTime);
        XSync(x.Get(), False);
        auto player =
            Start({"-datafolder", data, "-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0"});
        const Window window = WaitForWindow(x, *player, "Pointer Game");
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(
            Eventually([&] { return !player->Running() || Log().find("Pointer: frame 1") != std::string::npos; }));
        // The engine's place: from the window's bottom-left corner, y up.
        int wx = 0, wy = 0;
        Window child = 0;
        XTranslateCoordinates(x.Get(), DefaultRootWindow(x.Get()), window, c.rootX, c.rootY, &wx, &wy, &child);
        const std::string place = std::to_string(wx) + "," + std::to_string(240 - wy - 1);
        const std::string log = Log();
        EXPECT_NE(log.find("Pointer: awake " + place + "\n"), std::string::npos) << place << "\n" << log;
        EXPECT_NE(log.find("Pointer: frame 1 " + place + " present True"), std::string::npos) << place << "\n" << log;
        if (c.onTheBox)
            EXPECT_NE(log.find("Pointer: enter at frame 1 " + place), std::string::npos) << log;
        else
        {
            EXPECT_EQ(log.find("Pointer: enter"), std::string::npos) << log;
            // Onto the box: heard then, at the pointer's new place.
            int rx = 0, ry = 0;
            XTranslateCoordinates(x.Get(), window, DefaultRootWindow(x.Get()), 160, 120, &rx, &ry, &child);
            XTestFakeMotionEvent(x.Get(), DefaultScreen(x.Get()), rx, ry, CurrentTime);
            XSync(x.Get(), False);
            EXPECT_TRUE(
                Eventually([&] { return !player->Running() || Log().find("Pointer: enter") != std::string::npos; }));
            const std::string moved = Log();
            const size_t enter = moved.find("Pointer: enter at frame ");
            ASSERT_NE(enter, std::string::npos) << moved;
            const std::string line = moved.substr(enter, moved.find('\n', enter) - enter);
            EXPECT_EQ(line.find("Pointer: enter at frame 1 "), std::string::npos) << line;
            EXPECT_NE(line.find(" 160,119"), std::string::npos) << line;
        }
        EXPECT_TRUE(player->Running());
        player->Signal(SIGTERM);
        EXPECT_EQ(player->Wait(), 0) << player->Output();
    }
}

// A batch-mode player has no pointer: Input.mousePresent is false,
// Input.mousePosition stays (0, 0, 0), and a collider covering the screen's
// bottom-left corner hears no mouse message.
TEST_F(PlayerWindowTest, InBatchModeThereIsNoPointerAndNoMouseMessage)
{
    const std::string data = ComposeScriptGame("Batch Pointer", "object Box scale 20 20 1 mesh Cube material Orange "
                                                                "collider-size 1 1 1 script PointerProbe components "
                                                                "MeshFilter MeshRenderer BoxCollider\n");
    ASSERT_FALSE(data.empty());
    for (const char* device : {"-nographics", "-force-glcore"})
    {
        m_LogName = std::string("batch") + device + ".log";
        auto player = Start({"-batchmode", device, "-datafolder", data});
        EXPECT_EQ(player->Wait(), 0) << player->Output();
        const std::string log = Log();
        EXPECT_NE(log.find("Pointer: awake 0,0\n"), std::string::npos) << device << "\n" << log;
        EXPECT_NE(log.find("Pointer: frame 1 0,0 present False"), std::string::npos) << device << "\n" << log;
        EXPECT_NE(log.find("Pointer: none after 30 frames"), std::string::npos) << device << "\n" << log;
        EXPECT_EQ(log.find("Pointer: enter"), std::string::npos) << device << "\n" << log;
    }
}

// The windowed start-up installs every required seam as well.
TEST_F(PlayerWindowTest, StartUpInAWindowLeavesNoRequiredSeamMissing)
{
    // Exit code 0 comes only past the check, at the end of the run.
    ASSERT_EQ(RunShownThenTerminate({}), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("UnloadTime"), std::string::npos) << log;
    EXPECT_EQ(log.find("Required seam"), std::string::npos) << log;
}

// A project that enables the splash screen: the window shows the splash's
// background (red here) first, the first scene loads behind it and the game
// runs once the splash is over.
TEST_F(PlayerWindowTest, TheSplashScreenShowsWhileTheFirstSceneLoads)
{
    fs::remove_all(m_Player + "_Data");
    DataFolderDescription description;
    description.company = kCompany;
    description.product = kProduct;
    description.splashScreen = true;
    description.splashBackground = {1.0f, 0.0f, 0.0f, 1.0f};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Splash.sorvi";
    ComposedObject camera;
    camera.name = "Main Camera";
    camera.components = {"Camera"};
    scene.objects.push_back(camera);
    description.scenes.push_back(scene);
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, m_Player + "_Data", error)) << error;

    auto player = Start({"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0"});
    XConnection x(m_Xvfb.Display());
    ASSERT_NE(x.Get(), nullptr);
    bool sawSplash = false;
    bool sceneBeforeSplash = false;
    Eventually(
        [&]
        {
            if (!player->Running())
                return true;
            const Window window = x.FindWindow(kProduct);
            int w = 0, h = 0;
            bool mapped = false;
            if (window == 0 || !x.Size(window, w, h, mapped) || !mapped)
                return false;
            XImage* image = XGetImage(x.Get(), window, 4, 4, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return false;
            const unsigned long pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
            sawSplash = (pixel & 0xFFFFFFul) == 0xFF0000ul;
            if (!sawSplash && Log().find("UnloadTime") != std::string::npos)
                sceneBeforeSplash = true; // the game ran without the splash
            return sawSplash || sceneBeforeSplash;
        });
    EXPECT_TRUE(sawSplash) << player->Output() << Log();
    EXPECT_TRUE(player->Running()) << player->Output();
    // The scene is let in once the logos are over and the game runs.
    EXPECT_TRUE(Eventually([&] { return !player->Running() || Log().find("UnloadTime") != std::string::npos; }));
    EXPECT_TRUE(player->Running()) << player->Output() << Log();
    player->Signal(SIGTERM);
    EXPECT_EQ(player->Wait(), 0) << player->Output();
    ExpectCleanRun(Log());
}
} // namespace
