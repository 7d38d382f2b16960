/*
 * Checks the screen code from monitor enumeration and mode choice up to resolution switches,
 * cursor rules and secondary displays, without real hardware. Most tests add monitors to a
 * headless back end, set up the recording device, call Start and then compare the screen manager's
 * state with what the window, the device and the preferences received. Displays, the screen
 * manager and the installed seams are global, so monitors and device settings come before Start,
 * and the fixture's destructor clears up. Tests that enumerate without the fixture call
 * ClearDisplays themselves.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Shell/Tests/ScopedVSyncCount.h"
#include "Runtime/Shell/Tests/ScreenTestSupport.h"

namespace
{
DisplayModeEntry Mode(int32_t width, int32_t height)
{
    // One mode with a single refresh entry: 60 Hz at 32 bits.
    return DisplayModeEntry{width, height, {{60, 32}}};
}

// A 1920 x 1080 monitor offering three landscape modes.
void AddDesktop(HeadlessDisplayBackend& backend)
{
    HeadlessDisplayBackend::Monitor& monitor = backend.AddMonitor("DP-1", 0, 0, 1920, 1080);
    monitor.modes = {{800, 600, 60, 32}, {1024, 768, 60, 32}, {1920, 1080, 60, 32}};
}
} // namespace

TEST(DisplaysTest, MainDisplayFirstThenByPosition)
{
    // The monitors are added in neither the expected order nor position order, so a pass shows
    // that enumeration sorts them. The one at the origin comes first although "left" has a smaller
    // x.
    HeadlessDisplayBackend backend;
    backend.AddMonitor("right", 1920, 0, 1920, 1080);
    backend.AddMonitor("main", 0, 0, 2560, 1440);
    backend.AddMonitor("left", -1920, 0, 1920, 1080);
    EnumerateDisplays(backend);
    ASSERT_EQ(GetDisplayCount(), 3);
    const struct
    {
        const char* name;
        int32_t left;
    } expected[] = {{"main", 0}, {"left", -1920}, {"right", 1920}};
    for (int i = 0; i < 3; ++i)
    {
        const DisplayInfo& d = *GetDisplayInfo(i);
        EXPECT_STREQ(d.deviceName, expected[i].name);
        EXPECT_EQ(d.left, expected[i].left);
        EXPECT_EQ(d.index, i);
        EXPECT_EQ(d.adapterIndex, i);
        EXPECT_EQ(d.primary, i == 0);
        // Enumeration marks only the main display as active; the others wait for ActivateDisplay.
        EXPECT_EQ(d.active, i == 0);
    }
    EXPECT_EQ(GetDisplayInfo(0)->systemWidth, 2560);
    EXPECT_EQ(GetDisplayInfo(0)->renderingHeight, 1440);

    // No monitor at the origin: the records keep their position order.
    HeadlessDisplayBackend shifted;
    shifted.AddMonitor("b", 500, 10, 800, 600);
    shifted.AddMonitor("a", 100, 10, 800, 600);
    EnumerateDisplays(shifted);
    EXPECT_STREQ(GetDisplayInfo(0)->deviceName, "a");
    EXPECT_STREQ(GetDisplayInfo(1)->deviceName, "b");

    // Detached devices are skipped; the ninth and later are ignored.
    HeadlessDisplayBackend many;
    // Ten monitors less the detached "m0" leave nine, one more than the table takes. None of the
    // nine is at the origin, so "m1" at x = 100 leads.
    for (int i = 0; i < 10; ++i)
        many.AddMonitor("m" + std::to_string(i), i * 100, 0, 100, 100);
    many.monitors[0].description.attached = false;
    EnumerateDisplays(many);
    EXPECT_EQ(GetDisplayCount(), kMaxDisplays);
    EXPECT_STREQ(GetDisplayInfo(0)->deviceName, "m1");
    ClearDisplays();
}

TEST(DisplaysTest, RelativeMousePositionLeavesOutsUntouchedOutside)
{
    HeadlessDisplayBackend backend;
    backend.AddMonitor("main", 0, 0, 1920, 1080);
    EnumerateDisplays(backend);
    int32_t x = -7, y = -7;
    // The result is 0 both for a point outside and for a point on display 0, so the return value
    // alone cannot tell them apart. The outputs keeping -7 is what shows the miss.
    EXPECT_EQ(GetRelativeMousePosition(5000, 10, x, y), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
    EXPECT_EQ(GetRelativeMousePosition(100, 200, x, y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    ClearDisplays();
}

TEST(DisplayModesTest, ScoresFollowTheDesktop)
{
    ScreenWindowState state;
    state.desktopWidth = 1920;
    state.desktopHeight = 1080;
    EXPECT_EQ(state.ScoreMode(Mode(1280, 720), 1280, 720, true), 0);
    // The distance is (2560 - 1280) + (1440 - 720) = 2000, and a mode larger than the desktop
    // counts eight times: 16000. Lower scores are better, and an exact fit scores 0.
    EXPECT_EQ(state.ScoreMode(Mode(2560, 1440), 1280, 720, true), 16000);
    // The size matches exactly, so the whole 1048576 is the penalty for a windowed mode that is
    // not smaller than the desktop. It outweighs ordinary distances, as the windowed search below
    // relies on.
    EXPECT_EQ(state.ScoreMode(Mode(1920, 1080), 1920, 1080, false), 1048576);
    // Taller than the desktop (x 8), then portrait (x 16).
    EXPECT_EQ(state.ScoreMode(Mode(720, 1280), 1280, 720, true), 16 * 8 * (560 + 560));
    state.modes = {Mode(1600, 900), Mode(1920, 1080)};
    // Windowed, the closest mode strictly smaller than the desktop wins.
    EXPECT_EQ(state.FindBestModeIndex(1920, 1080, false), 0);
    EXPECT_EQ(state.FindBestModeIndex(1920, 1080, true), 1);
    state.modes.clear();
    // An empty mode list gives -1, and ChooseRefreshRate accepts that index and answers 0.
    EXPECT_EQ(state.FindBestModeIndex(1920, 1080, true), -1);
}

TEST(DisplayModesTest, RefreshRateNeedsEveryBitDepth)
{
    ScreenWindowState state;
    state.desktopRefreshRate = 75;
    state.modes = {DisplayModeEntry{1024, 768, {{60, 16}, {60, 32}, {75, 32}}}};
    // The desktop runs at 75, but 75 is offered at 32 bits only, while 60 is offered at both 16
    // and 32 bits. So 60 is the one candidate left.
    EXPECT_EQ(state.ChooseRefreshRate(0, 0), 60);
    EXPECT_EQ(state.ChooseRefreshRate(1, 0), 0);
    EXPECT_EQ(state.ChooseRefreshRate(-1, 0), 0);
    state.modes = {DisplayModeEntry{1024, 768, {{60, 16}, {75, 32}}}};
    // No rate is present at both depths here, and 0 reports that none could be chosen.
    EXPECT_EQ(state.ChooseRefreshRate(0, 0), 0);
    // Equal distance: the lower rate.
    state.modes = {DisplayModeEntry{1024, 768, {{50, 32}, {70, 32}}}};
    EXPECT_EQ(state.ChooseRefreshRate(0, 60), 50);
}

TEST(DisplayModesTest, ModeListIsSortedWithPortraitLast)
{
    ScreenFixture fixture;
    HeadlessDisplayBackend::Monitor& monitor = fixture.backend.AddMonitor("DP-1", 0, 0, 1920, 1080);
    monitor.modes = {{1920, 1080, 60, 32}, {600, 800, 60, 32}, {1024, 768, 75, 32},
                     {1024, 768, 60, 32},  {320, 240, 60, 32}, {1024, 600, 60, 32}};
    fixture.device.type = kScreenRendererD3D9;
    WindowsScreenManager& screen = fixture.Start();
    const std::vector<Resolution> list = screen.GetResolutions(0);
    // Six modes go in: one is too small and the two 1024 x 768 entries, which differ in rate only,
    // become one, which leaves four. Landscape modes are ordered by width and then height, so 1024
    // x 600 precedes 1024 x 768, and 600 x 800 goes last despite its small width.
    ASSERT_EQ(list.size(), 4u); // 320 x 240 is below 512 x 384
    const int32_t expected[][2] = {{1024, 600}, {1024, 768}, {1920, 1080}, {600, 800}};
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].width, expected[i][0]);
        EXPECT_EQ(list[i].height, expected[i][1]);
    }
    // The merged entry reports 60 although the 75 Hz mode was listed first.
    EXPECT_EQ(list[1].refreshRate, 60);
    // Direct3D 9 without a chosen monitor takes the device's adapter.
    EXPECT_EQ(ScreenFixture::PrefInt("SorviSelectMonitor"), 0);
}

TEST(DisplayModesTest, WindowStraddlingMonitorsGoesToTheLargerPart)
{
    ScreenFixture fixture;
    fixture.backend.AddMonitor("A", 0, 0, 1920, 1080);
    fixture.backend.AddMonitor("B", 1920, 0, 1920, 1080);
    fixture.Start();
    // The window spans x = 1620 to 2920, so 300 columns lie on monitor 0 and 1000 on monitor 1.
    fixture.window.SetPlacement(PlatformWindowRect{1620, 0, 1300, 700}, 0, true);
    EXPECT_EQ(GetScreenManager()->screen.FindMonitorUnderWindow(), 1);
    // A window that touches no monitor falls back to monitor 0.
    fixture.window.SetPlacement(PlatformWindowRect{9000, 0, 10, 10}, 0, true);
    EXPECT_EQ(GetScreenManager()->screen.FindMonitorUnderWindow(), 0);
}

TEST(ScreenManagerTest, RefusedSwitchesFallBackThenEndTheProcess)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    fixture.device.type = kScreenRendererVulkan;
    fixture.device.refuseAll = true;
    fixture.device.stereoSupported = true;
    WindowsScreenManager& screen = fixture.Start();
    // Dialogs are let through for this one switch so that the error text is recorded. They go off
    // again right after it, before the checks.
    SetNoDialogs(false);
    // Takes the place of ending the process, so the test can go on and read the number of calls
    // and the exit code.
    TerminateCapture terminate;
    EXPECT_FALSE(screen.SetResolutionImmediate(1024, 768, true, 0));
    SetNoDialogs(true);
    const std::vector<std::string> expected = {
        "Switching to resolution 1024x768 failed, trying lower one",
        "Switching to resolution 800x600 failed, trying lower one",
        "Switching to resolution 1024x768 failed, trying lower one",
        "Switching to resolution 800x600 failed, trying lower one",
        "Switching to resolution 1024x768 failed, trying lower one",
        "All resolution switches have failed",
        "Screen: Vulkan could not switch resolution (1024x768 fs=1 hz=0)",
    };
    EXPECT_EQ(fixture.NewPlayerMessages(), expected);
    ASSERT_EQ(fixture.device.requests.size(), 5u);
    // The five requests are 1024 x 768 and 800 x 600 with stereo, the same two without, and 1024 x
    // 768 once more without. Each refusal logs one line, and the last two lines report the final
    // failure.
    const bool stereo[] = {true, true, false, false, false};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(fixture.device.requests[i].stereo, stereo[i]) << i;
    EXPECT_STREQ(GetShownErrorText().CStr(), "Couldn't switch to requested monitor resolution");
    EXPECT_EQ(terminate.Calls(), 1);
    EXPECT_EQ(terminate.LastExitCode(), 1);
    // The switching flag must come down on the failure path too.
    EXPECT_FALSE(screen.IsSwitchingResolution());
}

// The quality level's vertical-sync count goes with every switch.
TEST(ScreenManagerTest, ASwitchCarriesTheQualityLevelsVSyncCount)
{
    // Declared before the fixture, so the count is in place for the whole life of the screen
    // manager and goes away after it.
    const ScopedVSyncCount quality(2);
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    fixture.device.type = kScreenRendererVulkan;
    WindowsScreenManager& screen = fixture.Start();
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, false, 0));
    ASSERT_EQ(fixture.device.requests.size(), 1u);
    EXPECT_EQ(fixture.device.requests[0].vSyncCount, 2);
}

TEST(ScreenManagerTest, BorderlessFullScreenLetterboxesAndRecordsTheSwitch)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    fixture.device.type = kScreenRendererD3D11; // borderless without player settings
    WindowsScreenManager& screen = fixture.Start();
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, true, 0));
    const ScreenWindowState& s = screen.screen;
    EXPECT_EQ(s.windowWidth, 1920);
    EXPECT_EQ(s.windowHeight, 1080);
    // The image keeps its 4:3 shape: 768 rows grow to 1080, a factor of 1.40625, so 1024 columns
    // become 1440. The 480 columns left over are split into bars of 240 on each side, and no bar
    // is needed above or below.
    EXPECT_EQ(s.imageX, 240);
    EXPECT_EQ(s.imageWidth, 1440);
    EXPECT_EQ(s.imageY, 0);
    EXPECT_EQ(s.imageHeight, 1080);
    // The scale goes from window pixels to game pixels, here about 0.711. GetWidth goes on
    // reporting the requested size, not the window's.
    EXPECT_FLOAT_EQ(s.scaleX, 1024.0f / 1440.0f);
    EXPECT_EQ(screen.GetWidth(), 1024);
    ASSERT_EQ(fixture.device.requests.size(), 1u);
    EXPECT_FALSE(fixture.device.requests[0].exclusive);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Resolution Width"), 1024);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Resolution Height"), 768);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Is Fullscreen mode"), 1);
    EXPECT_EQ(fixture.device.backBufferWidth, 1024);
    // The window covers the monitor without a frame, topmost.
    EXPECT_NE(fixture.window.GetStyle() & kWindowStylePopup, 0u);
    EXPECT_EQ(fixture.window.GetWindowRect().width, 1920);
    EXPECT_EQ(fixture.window.zOrder, kWindowZOrderTopmost);
    // Going full screen recorded the monitor under the window.
    EXPECT_EQ(ScreenFixture::PrefInt("SorviSelectMonitor"), 0);

    // Back to a window: the values follow.
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Is Fullscreen mode"), 0);
    EXPECT_EQ(fixture.window.zOrder, kWindowZOrderNotTopmost);
    EXPECT_EQ(fixture.window.GetStyle() & kWindowStylePopup, 0u);
    // The window is centred on the monitor: (1920 - 800) / 2 = 560.
    EXPECT_EQ(fixture.window.GetWindowRect().x, (1920 - 800) / 2);
}

TEST(ScreenManagerTest, WindowedRequestIsClampedToTheDesktop)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    fixture.window.frameBorder = 4;
    WindowsScreenManager& screen = fixture.Start();
    ASSERT_TRUE(screen.SetResolutionImmediate(2500, 900, false, 0));
    EXPECT_EQ(screen.GetWidth(), 1920);
    // The framed window is wider than the monitor: it stands at x = 0.
    EXPECT_EQ(fixture.window.GetWindowRect().x, 0);
    // The width 2500 is cut to 1920 for the client area, and a border of 4 on both sides makes the
    // outer window 1928 wide.
    EXPECT_EQ(fixture.window.GetWindowRect().width, 1928);
}

TEST(ScreenManagerTest, WithoutDeviceNothingSwitches)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    WindowsScreenManager& screen = fixture.Start();
    // The device is taken away after Start, so the manager exists but has nothing to ask. The
    // switch must fail and leave the full-screen state as it was.
    ScreenDeviceSeam().Install(nullptr);
    EXPECT_FALSE(screen.SetResolutionImmediate(800, 600, true, 0));
    EXPECT_FALSE(screen.IsFullscreen());
}

TEST(ScreenManagerTest, RequestsApplyOncePerFrame)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    WindowsScreenManager& screen = fixture.Start();
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    screen.SetFullscreenRequest(true);
    // In the request fields -1 means that nothing is asked. SetFullscreenRequest only stores the
    // wish; ApplyRequestedResolution carries it out and puts the field back to -1, so one request
    // is applied once.
    EXPECT_EQ(screen.requestedFullscreen, 1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_TRUE(screen.IsFullscreen());
    EXPECT_EQ(screen.requestedFullscreen, -1);
    screen.RequestResolution(800, 600, false, 0);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_FALSE(screen.IsFullscreen());
    EXPECT_EQ(screen.requestedWidth, -1);
}

TEST(ScreenManagerTest, SleepTimeoutAndCursorRules)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    WindowsScreenManager& screen = fixture.Start();
    screen.SetSleepTimeout(5);
    // A positive timeout is not kept and reads back as -2, while -1 is stored as given.
    EXPECT_EQ(screen.GetSleepTimeout(), -2);
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);

    fixture.window.SetPlacement(PlatformWindowRect{100, 50, 640, 480}, 0, true);
    screen.SetCursorLockState(1);
    // Lock state 1 moves the cursor to the middle of the window: 100 + 640 / 2 = 420 and 50 + 480
    // / 2 = 290.
    EXPECT_EQ(fixture.window.cursorX, 420);
    EXPECT_EQ(fixture.window.cursorY, 290);
    EXPECT_TRUE(fixture.window.clipped);
    // Focus lost: the lock is released and a new lock is stored as none.
    screen.SetCursorLockAllowed(false);
    EXPECT_FALSE(fixture.window.clipped);
    screen.SetCursorLockState(1);
    EXPECT_EQ(screen.GetCursorLockState(), 0);
    screen.SetCursorLockAllowed(true);
    screen.SetCursorLockState(2);
    // State 2 clips the cursor to the window's full width of 640.
    EXPECT_EQ(fixture.window.clip.width, 640);

    // A locked cursor hides over the game whatever scripts asked for.
    screen.SetCursorLockState(1);
    screen.SetCursorInsideWindow(true);
    EXPECT_FALSE(fixture.window.cursorShown);
    // GetCursorVisible returns what scripts asked for, not what is on screen, so it stays true
    // while the lock hides the cursor.
    EXPECT_TRUE(screen.GetCursorVisible());
    screen.SetCursorLockState(0);
    screen.SetCursorInsideWindow(false);
    EXPECT_TRUE(fixture.window.cursorShown);
}

TEST(ScreenManagerTest, UserResizeReachesTheBackBuffer)
{
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    fixture.device.type = kScreenRendererOpenGLCore;
    WindowsScreenManager& screen = fixture.Start();
    OnWindowSized(&fixture.window, 0, 0);
    // A size of 0 x 0 is raised to 1 x 1, so the stored size is never empty.
    EXPECT_EQ(screen.GetWidth(), 1);
    EXPECT_EQ(screen.GetHeight(), 1);
    OnWindowSized(&fixture.window, 700, 500);
    EXPECT_EQ(screen.GetWidth(), 700);
    EXPECT_EQ(screen.screen.windowedHeight, 500);
    EXPECT_EQ(fixture.device.backBufferWidth, 700);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Resolution Width"), 700);
    // The resizing state must be over once the handler has returned.
    EXPECT_FALSE(IsUserResizing());
    // Another window's size changes nothing.
    HeadlessPlatformWindow other;
    OnWindowSized(&other, 300, 300);
    EXPECT_EQ(screen.GetWidth(), 700);
    // The flag is set directly, without a switch, to reach the rule that a full-screen window
    // refuses a user resize.
    screen.screen.fullscreen = true;
    EXPECT_FALSE(screen.OnWindowResized(640, 480));
}

namespace
{
// An OpenGL device that records the downscale targets and the window
// contexts it is asked for.
class RecordingGLDevice : public RecordingScreenDevice
{
public:
    // The base records as a Direct3D 11 device by default, and the screen code picks its OpenGL
    // path by this type.
    RecordingGLDevice() { type = kScreenRendererOpenGLCore; }
    std::vector<std::string> calls;
    bool SetupGLContextForWindow(PlatformWindow*, int32_t& width, int32_t& height, bool& stereo) override
    {
        // The size is recorded as it comes in and left unchanged, so the caller goes on with the
        // size it asked for.
        calls.push_back("context " + std::to_string(width) + "x" + std::to_string(height));
        stereo = false;
        return true;
    }
    void CreateDownscaleTargets(int32_t width, int32_t height, bool) override
    {
        calls.push_back("downscale " + std::to_string(width) + "x" + std::to_string(height));
    }
    void BindDefaultFramebuffer() override { calls.push_back("default framebuffer"); }
};
} // namespace

TEST(ScreenManagerTest, OpenGLFullScreenBelowTheMonitorRendersOffScreen)
{
    RecordingGLDevice device; // outlives the screen manager the fixture destroys
    ScreenFixture fixture;
    AddDesktop(fixture.backend);
    // The fixture's constructor has installed its own device, so this one must be installed after
    // it and before Start.
    ScreenDeviceSeam().Install(&device);
    WindowsScreenManager& screen = fixture.Start();
    // The context is made at the monitor's size and the scene is drawn to a 1024 x 768 target, so
    // the order of the two calls matters as well as their sizes.
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, true, 0));
    EXPECT_EQ(screen.screen.windowWidth, 1920);
    EXPECT_TRUE(screen.screen.downscaleActive);
    // The fixture's window is headless: its surface is the back buffer, the
    // monitor-sized window the downscaled image is drawn into.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"context 1920x1080", "downscale 1024x768"}));
    // Back to a window: the default framebuffer again.
    device.calls.clear();
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
    EXPECT_FALSE(screen.screen.downscaleActive);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"context 800x600", "default framebuffer"}));
}

// The managed list receives one index a display, in order.
TEST(DisplaysTest, TheManagedListReceivesEveryDisplaysIndex)
{
    struct Receiver final : DisplayListInterface
    {
        std::vector<int32_t> indices;
        // The indices are copied because the pointer is only known to be good during the call.
        void RecreateDisplayList(const int32_t* list, int count) override { indices.assign(list, list + count); }
    } receiver;
    // Declared after the receiver, so it is destroyed first and the seam does not keep a pointer
    // to a dead receiver.
    ScopedSeamInstall<DisplayListInterface> install(DisplayListSeam(), &receiver);
    ScreenFixture fixture;
    fixture.backend.AddMonitor("main", 0, 0, 1920, 1080);
    fixture.backend.AddMonitor("side", 1920, 0, 1280, 1024);
    fixture.Start();
    RecreateManagedDisplayList();
    EXPECT_EQ(receiver.indices, (std::vector<int32_t>{0, 1}));
}

TEST(DisplaysTest, ActivationAndParameters)
{
    ScreenFixture fixture;
    fixture.backend.AddMonitor("main", 0, 0, 1920, 1080);
    fixture.backend.AddMonitor("side", 1920, 0, 1280, 1024);
    WindowsScreenManager& screen = fixture.Start();
    // An index past the two displays is refused.
    EXPECT_FALSE(ActivateDisplay(5, 0, 0, 60));
    // Display 0 only binds the game window; the first activation makes the
    // window borderless at display 0's size.
    ASSERT_TRUE(ActivateDisplay(0, 800, 600, 60));
    EXPECT_EQ(GetDisplayInfo(0)->window, &fixture.window);
    // The requested 800 x 600 is ignored for display 0, which keeps the monitor's size.
    EXPECT_EQ(GetDisplayInfo(0)->renderingWidth, 1920);
    EXPECT_TRUE(screen.IsMultiDisplayActive());
    EXPECT_EQ(fixture.window.GetStyle(), uint32_t(kWindowStylePopup | kWindowStyleVisible));
    // Width 0 keeps the rendering size and still stores the rate.
    ASSERT_TRUE(ActivateDisplay(1, 0, 0, 75));
    EXPECT_EQ(GetDisplayInfo(1)->renderingWidth, 1280);
    EXPECT_EQ(GetDisplayInfo(1)->refreshRate, 75);
    // Display 0 is active as well but does not count as a secondary display.
    EXPECT_EQ(GetActivatedSecondaryDisplays(), 1);
    // The parameters clamp to the monitor and move the display's window.
    EXPECT_FALSE(SetDisplayParams(0, 4000, 0, 10, 20));
    EXPECT_EQ(GetDisplayInfo(0)->renderingWidth, 1920);
    EXPECT_EQ(GetDisplayInfo(0)->renderingHeight, 1080);
    EXPECT_EQ(GetDisplayInfo(0)->windowX, 10);
    EXPECT_EQ(fixture.window.GetWindowRect().y, 20);
}
