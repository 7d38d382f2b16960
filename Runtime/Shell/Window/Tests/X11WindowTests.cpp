// The player's window and monitors on a private X server.
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Window/X11Window.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Tests/ScreenTestSupport.h"

// Xlib's macros (None, Bool, Status) come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "Runtime/Shell/Linux/Tests/X11CloseRequest.h"

namespace
{
// An OpenGL device as far as the screen manager asks: resizes need no
// device call.
class OpenGLScreenDevice : public AbsentScreenDevice
{
public:
    bool IsCreated() override { return true; }
    int GetRendererType() override { return kScreenRendererOpenGLCore; }
};

void PrintQuit()
{
    printf("quit sequence\n");
    fflush(stdout);
}

bool WaitForMapped(Display* display, Window window)
{
    for (int i = 0; i < 200; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The helper's next line of its own, past what the input layer prints.
bool ReadHelperLine(HelperProcess& helper, std::string& line)
{
    while (helper.ReadLine(line))
        if (line.rfind("<RI>", 0) != 0)
            return true;
    return false;
}

} // namespace

// The helper role: the main window of an 800 x 600 game whose screen size
// changes and quit are printed, until the quit message or 20 seconds.
int RunMainWindowHelper()
{
    GetPlayerCommandLineValues().width = 800;
    GetPlayerCommandLineValues().height = 600;
    static OpenGLScreenDevice device;
    ScreenDeviceSeam().Install(&device);
    GetApplicationQuitCallbacks().Register(&PrintQuit);
    if (!CreateMainWindow())
        return 2;
    printf("window %llu\n", static_cast<unsigned long long>(GetMainWindow()->GetNativeWindow()));
    fflush(stdout);
    GetPlayerState().playerRunning = true;
    int width = GetScreenManager()->GetWidth();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        PumpMainWindowMessages();
        if (GetScreenManager()->GetWidth() != width)
        {
            width = GetScreenManager()->GetWidth();
            printf("size %d %d\n", width, GetScreenManager()->GetHeight());
            fflush(stdout);
        }
        PlayerMessage message{};
        if (PeekPlayerMessage(message) && message.kind == kPlayerMessageQuit)
        {
            printf("quit message %d %d\n", message.code, GetMainWindow() == nullptr ? 1 : 0);
            fflush(stdout);
            DestroyMainWindow();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 3;
}

TEST(X11WindowTest, PlayerWindowOpensResizesAndQuitsOnCloseRequest)
{
    ScopedXvfb server;
    if (server.Display().empty())
        GTEST_SKIP() << "no Xvfb";
    HelperProcess helper;
    ASSERT_TRUE(helper.Start(GetTestProgramPath(), "main-window", {}, {"DISPLAY=" + server.Display()}));
    std::string line;
    ASSERT_TRUE(ReadHelperLine(helper, line));
    unsigned long long id = 0;
    ASSERT_EQ(sscanf(line.c_str(), "window %llu", &id), 1) << line;

    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(WaitForMapped(display, Window(id)));
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Window(id), &attributes);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    // Resizing the window reaches the screen manager.
    XResizeWindow(display, Window(id), 700, 500);
    XFlush(display);
    ASSERT_TRUE(ReadHelperLine(helper, line));
    EXPECT_EQ(line, "size 700 500");

    // The window manager's close request runs the quit sequence, destroys
    // the window and posts the quit message.
    SendDeleteRequest(display, Window(id));
    ASSERT_TRUE(ReadHelperLine(helper, line));
    EXPECT_EQ(line, "quit sequence");
    ASSERT_TRUE(ReadHelperLine(helper, line));
    EXPECT_EQ(line, "quit message 0 1");
    const int status = helper.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    XCloseDisplay(display);
}

TEST(X11WindowTest, MonitorsComeFromXRandR)
{
    ScopedXvfb server;
    if (server.Display().empty())
        GTEST_SKIP() << "no Xvfb";
    ScopedEnvironment environment("DISPLAY", server.Display().c_str());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    // Two monitors side by side on the one screen; the right one takes the
    // server's output, which replaces the output's own monitor.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(resources->noutput, 0);
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    const char* names[] = {"RIGHT", "LEFT"};
    const int lefts[] = {320, 0};
    for (int i = 0; i < 2; ++i)
    {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
        if (i == 0)
            monitor->outputs[0] = output;
        monitor->name = XInternAtom(display, names[i], False);
        monitor->x = lefts[i];
        monitor->y = 0;
        monitor->width = 320;
        monitor->height = 480;
        monitor->mwidth = 80;
        monitor->mheight = 120;
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(display, False);

    X11DisplayBackend backend;
    ASSERT_TRUE(backend.IsOpen());
    EnumerateDisplays(backend);
    std::vector<MonitorDescription> monitors;
    backend.ListMonitors(monitors);
    if (GetDisplayCount() < 2)
        GTEST_SKIP() << "this X server keeps one monitor";
    EXPECT_STREQ(GetDisplayInfo(0)->deviceName, "LEFT");
    EXPECT_EQ(GetDisplayInfo(1)->left, 320);
    EXPECT_EQ(GetDisplayInfo(1)->systemWidth, 320);
    std::vector<DisplayModeDescription> modes;
    backend.ListModes("RIGHT", modes);
    EXPECT_FALSE(modes.empty());
    // A monitor without an output of its own offers its size.
    backend.ListModes("LEFT", modes);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].width, 320);
    EXPECT_EQ(modes[0].height, 480);
    int32_t x = -1, y = -1, w = 0, h = 0;
    backend.GetVirtualDesktop(x, y, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ClearDisplays();
    XCloseDisplay(display);
}
