/*
 * Drives the player's main window without a display: creation, window messages, focus, cursor,
 * closing and the paused message pump. A factory installed through a seam makes headless windows,
 * and the tests read what the player did to the window or set what it reports. Messages go
 * straight to the window procedure, so their effects can be checked on the next line. Further
 * tests cover saved input bindings, window classes, tab pages and process-wide window values. Much
 * of this state is global, so the fixture and the tests put it back.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Settings/InputPage.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Linux/WindowUtilities.h"
#include "Runtime/Shell/Tests/ScreenTestSupport.h"
#include "Runtime/Shell/Window/WindowClasses.h"

namespace
{
// The window made last, kept so that tests can look behind the platform interface. The tests never
// delete it, and a second CreateMainWindow replaces the pointer.
HeadlessPlatformWindow* s_Made = nullptr;

// Headless windows whose parent is 1111 x 555.
class HeadlessWindowFactory final : public PlatformWindowFactoryInterface
{
public:
    PlatformWindow* MakeWindow() override
    {
        s_Made = new HeadlessPlatformWindow();
        s_Made->parentWidth = 1111;
        s_Made->parentHeight = 555;
        return s_Made;
    }
};

// Player settings in their slot, a headless main window and a screen of one
// 1920 x 1080 monitor.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings come first, since the window title is taken from them. The monitor is added
        // before the displays are enumerated, and the screen manager is created after that.
        m_Settings = Object::Produce<PlayerSettings>();
        m_Settings->productName = "Window Game";
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, m_Settings);
        m_Screen.backend.AddMonitor("DP-1", 0, 0, 1920, 1080);
        m_Screen.device.type = kScreenRendererOpenGLCore;
        EnumerateDisplays(m_Screen.backend);
        CreateScreenManager();
        ClearPlayerMessages();
    }
    void TearDown() override
    {
        // The window goes before the settings it was made from. Messages and player state are
        // cleared so that a quit or pause left by one test does not reach the next.
        DestroyMainWindow();
        ClearPlayerMessages();
        GetPlayerState() = PlayerState();
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, nullptr);
        DestroyObjectInstance(m_Settings);
    }
    void Send(const PlatformWindowMessage& message) { PlayerWindowProc(GetMainWindow(), message); }
    static PlatformWindowMessage AltEnter(bool repeat)
    {
        PlatformWindowMessage message{kWindowMessageSysKeyDown};
        message.keyCode = 13;
        message.alt = true;
        message.repeat = repeat;
        return message;
    }

    ScreenFixture m_Screen;
    HeadlessWindowFactory m_WindowFactory;
    // Declared after the factory whose address it holds, so it is destroyed first and the seam
    // never points to a dead factory.
    ScopedSeamInstall<PlatformWindowFactoryInterface> m_WindowFactoryInstall{PlatformWindowFactorySeam(),
                                                                             &m_WindowFactory};
    TestCommandLine m_CommandLine;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(MainWindowTest, CreatedWithTheTitleAndHandedToTheScreen)
{
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(s_Made->title, "Window Game");
    EXPECT_EQ(GetScreenManager()->GetWindow(), s_Made);
    EXPECT_EQ(s_Made->created.style, GetWindowedStyle());
    EXPECT_TRUE(s_Made->visible);
}

TEST_F(MainWindowTest, ParentWindowOption)
{
    // The handle is read as hexadecimal. With a parent the window becomes a visible child that
    // takes the parent's width, 1111, and the saved preferences are changed to that width and to
    // windowed mode.
    m_CommandLine.Set({"-parentHWND", "0x1A2B"});
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(s_Made->created.parent, 0x1A2Bu);
    EXPECT_EQ(s_Made->created.style, uint32_t(kWindowStyleChild | kWindowStyleVisible));
    EXPECT_EQ(s_Made->created.width, 1111);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Resolution Width"), 1111);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Is Fullscreen mode"), 0);
    EXPECT_EQ(m_Settings->displayResolutionDialog, 0);
    DestroyMainWindow();

    // A parent of 0: the child window cannot be made.
    m_CommandLine.Set({"-parentHWND", "0"});
    // Dialogs are allowed for this part, so that the failure is reported as shown error text, and
    // turned off again afterwards.
    SetNoDialogs(false);
    // Catches the termination, so the test survives it and can check that it was asked for exactly
    // once.
    TerminateCapture terminate;
    EXPECT_FALSE(CreateMainWindow());
    SetNoDialogs(true);
    EXPECT_EQ(terminate.Calls(), 1);
    EXPECT_STREQ(GetShownErrorText().CStr(), "Failed to create window");
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MainWindowTest, AltEnterTogglesOnceWhenAllowed)
{
    ASSERT_TRUE(CreateMainWindow());
    m_Settings->allowFullscreenSwitch = false;
    Send(AltEnter(false));
    EXPECT_FALSE(GetScreenManager()->IsFullscreen());
    m_Settings->allowFullscreenSwitch = true;
    Send(AltEnter(false));
    // A repeat from a held key. If it toggled too, the window would be back in windowed mode and
    // the next check would fail.
    Send(AltEnter(true));
    EXPECT_TRUE(GetScreenManager()->IsFullscreen());
    Send(AltEnter(false));
    EXPECT_FALSE(GetScreenManager()->IsFullscreen());
}

TEST_F(MainWindowTest, FocusChangesReleaseTheLockAndMinimiseFullScreen)
{
    ASSERT_TRUE(CreateMainWindow());
    WindowsScreenManager& screen = *GetScreenManager();
    // Starts in full screen with a cursor lock, the state in which losing the focus has the most
    // to undo.
    ASSERT_TRUE(screen.SetResolutionImmediate(1920, 1080, true, 0));
    screen.SetCursorLockState(2);
    PlatformWindowMessage focus{kWindowMessageActivate};
    focus.active = false;
    Send(focus);
    EXPECT_FALSE(GetPlayerState().windowActive);
    EXPECT_FALSE(screen.cursorLockAllowed);
    EXPECT_EQ(screen.GetCursorLockState(), 0);
    EXPECT_TRUE(s_Made->minimisedOrMaximised);
    // Remembered because the window may already have been brought to the front; only the one call
    // caused by regaining the focus is of interest.
    const int foreground = s_Made->foregroundCount;
    focus.active = true;
    Send(focus);
    EXPECT_TRUE(GetPlayerState().windowActive);
    EXPECT_TRUE(screen.cursorLockAllowed);
    // The lock is not re-applied: scripts set it again.
    EXPECT_EQ(screen.GetCursorLockState(), 0);
    EXPECT_EQ(s_Made->foregroundCount, foreground + 1);

    // Visible in the background: full screen stays when the focus goes.
    m_Settings->visibleInBackground = true;
    // Cleared because the first focus loss set it; the next check would otherwise see the old
    // value.
    s_Made->minimisedOrMaximised = false;
    focus.active = false;
    Send(focus);
    EXPECT_FALSE(s_Made->minimisedOrMaximised);
}

TEST_F(MainWindowTest, CursorInsideFollowsTheGameArea)
{
    ASSERT_TRUE(CreateMainWindow());
    WindowsScreenManager& screen = *GetScreenManager();
    // A 1024 x 768 picture on a 1920 x 1080 monitor is scaled by 1080 / 768 to 1440 x 1080, which
    // leaves bars of (1920 - 1440) / 2 = 240 on each side. The game area thus runs from x = 240 up
    // to but not including 1680.
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, true, 0));
    const struct
    {
        int32_t x;
        bool over, inside;
    } cases[] = {{100, true, false}, {240, true, true}, {1679, true, true}, {1680, true, false}, {500, false, false}};
    // The last case lies within the area, but the pointer is not over the window, so it does not
    // count as inside.
    for (const auto& c : cases)
    {
        s_Made->cursorX = c.x;
        s_Made->cursorY = 10;
        s_Made->pointerOverWindow = c.over;
        UpdateCursorInsideWindow();
        EXPECT_EQ(screen.IsCursorInsideWindow(), c.inside) << c.x;
    }
}

TEST_F(MainWindowTest, ScreenSaverBlockedWhileSleepTimeoutIsNever)
{
    ASSERT_TRUE(CreateMainWindow());
    // The sleep timeout has not been touched yet and counts as never, so the message is answered
    // with 0. Once a timeout of 5 is set, the answer becomes 1.
    EXPECT_EQ(PlayerWindowProc(GetMainWindow(), PlatformWindowMessage{kWindowMessageScreenSave}), 0);
    GetScreenManager()->SetSleepTimeout(5);
    EXPECT_EQ(PlayerWindowProc(GetMainWindow(), PlatformWindowMessage{kWindowMessageScreenSave}), 1);
}

TEST_F(MainWindowTest, SizeMessagesAndRefusedClose)
{
    ASSERT_TRUE(CreateMainWindow());
    PlatformWindowMessage size{kWindowMessageSize};
    // A minimised size message only sets the flag; the screen takes its width from the later
    // message that restores the window.
    size.minimised = true;
    Send(size);
    EXPECT_TRUE(IsWindowMinimised());
    size.minimised = false;
    size.width = 640;
    size.height = 360;
    Send(size);
    EXPECT_FALSE(IsWindowMinimised());
    EXPECT_EQ(GetScreenManager()->GetWidth(), 640);

    // A script that refuses to quit keeps the window and the player running.
    {
        class RefusingInput final : public PlayerInputInterface
        {
        public:
            // After a close request, clear quit flags mean that a script took the quit back. The
            // player reads that as a refusal.
            bool AreQuitFlagsClear() override { return true; }

        public:
            // The rest answers as while nothing is installed.
            bool IsQuitRequested() override { return false; }
            void SetQuitFlags() override {}
            void UpdateInputFrame(bool paused) override { (void)paused; }
            void ResetInput() override {}
        } refusing;
        const ScopedSeamInstall<PlayerInputInterface> install(PlayerInputSeam(), &refusing);
        GetPlayerState().playerRunning = true;
        Send(PlatformWindowMessage{kWindowMessageClose});
    }
    EXPECT_EQ(GetMainWindow(), s_Made);
    EXPECT_TRUE(s_Made->Exists());
    EXPECT_TRUE(GetPlayerState().playerRunning);
    PlayerMessage message{};
    // No message may be waiting: a refused close must not leave a quit behind for the pump to find
    // later.
    EXPECT_FALSE(PeekPlayerMessage(message));
}

TEST_F(MainWindowTest, SavedBindingsAreReadBack)
{
    // One axis of each kind: Fire1 keeps type 0 and uses keys, Steer is a joystick axis and Mouse
    // X a mouse axis.
    std::vector<InputPageAxis> axes(3);
    axes[0].name = "Fire1";
    axes[0].positiveButton = 97;
    axes[1].name = "Steer";
    axes[1].type = 2;
    axes[1].joyNum = 1;
    axes[2].name = "Mouse X";
    axes[2].type = 1;
    // The axis name is appended to the preference key: directly after "Pos" and "Neg", but after a
    // space for the joystick entries.
    PlayerPrefsSetString("__Input Key PosFire1", "Right Mouse");
    PlayerPrefsSetString("__Input Key NegFire1", "nothing known");
    PlayerPrefsSetString("__Input Joystick Number Steer", "3x");
    PlayerPrefsSetString("__Input Joystick Axis Steer", "4");
    PlayerPrefsSetString("__Input Key PosMouse X", "Right Mouse");
    // The callback turns key names into codes. "Right Mouse" gives 324, and an unknown name gives
    // 0, which leaves the negative button at 0.
    LoadInputBindingsFromPrefs(axes, [](const char* name) { return std::string(name) == "Right Mouse" ? 324 : 0; });
    EXPECT_EQ(axes[0].positiveButton, 324);
    EXPECT_EQ(axes[0].negativeButton, 0);
    EXPECT_EQ(axes[1].joyNum, 1); // not a number
    EXPECT_EQ(axes[1].axis, 4);
    // A key was saved for Mouse X as well, but an axis of type 1 does not take it.
    EXPECT_EQ(axes[2].positiveButton, 0);
}

TEST(WindowClassesTest, RegisteredOnceAndUnregistered)
{
    const uint16_t atom = RegisterWindowClass("TestClass", &BackgroundlessWindowProc, 3);
    EXPECT_NE(atom, 0);
    // A name can be registered once; a second attempt gives 0 and leaves the first procedure in
    // place. After unregistering, the name is free again.
    EXPECT_EQ(RegisterWindowClass("TestClass", &BackgroundlessWindowProc, 3), 0);
    EXPECT_EQ(GetWindowClassProcedure("TestClass"), &BackgroundlessWindowProc);
    UnregisterWindowClass("TestClass");
    EXPECT_FALSE(IsWindowClassRegistered("TestClass"));
    EXPECT_NE(RegisterWindowClass("TestClass", &BackgroundlessWindowProc, 3), 0);
    UnregisterWindowClass("TestClass");
}

TEST(WindowClassesTest, CentringAndTabPages)
{
    HeadlessPlatformWindow window;
    std::string error;
    PlatformWindowDesc desc;
    // An odd width shows the rounding: (1000 - 301) / 2 is 349, so x becomes 449. Centring moves
    // the window and leaves its size alone.
    desc.width = 301;
    desc.height = 200;
    ASSERT_TRUE(window.Create(desc, error));
    CentreWindow(window, PlatformWindowRect{100, 50, 1000, 600});
    EXPECT_EQ(window.GetWindowRect().x, 100 + (1000 - 301) / 2);
    EXPECT_EQ(window.GetWindowRect().y, 250);
    EXPECT_EQ(window.GetWindowRect().width, 301);

    TabPageState pages;
    InitTabPages(pages, {"Graphics", "Input"}, 0);
    EXPECT_EQ(pages.shown, (std::vector<bool>{true, false}));
    // Any notification other than a selection change is answered with 0 and leaves the shown page
    // alone.
    EXPECT_EQ(OnTabNotify(pages, -552, 1), 0);
    EXPECT_EQ(OnTabNotify(pages, kTabSelectionChange, 1), 1);
    EXPECT_EQ(pages.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(pages.current, 1);
    DestroyTabPages(pages);
    EXPECT_TRUE(pages.shown.empty());
    EXPECT_EQ(OnTabNotify(pages, kTabSelectionChange, 0), 0) << "no pages left to show";

    // Tabs on top: the area starts below the items; a smaller page is centred.
    const PlatformWindowRect page = PositionTabPage(PlatformWindowRect{10, 20, 400, 300}, 60, 20, 0, 300, 100);
    EXPECT_EQ(page.x, 14 + (388 - 300) / 2);
    EXPECT_EQ(page.y, 46 + (264 - 100) / 2);
    // With vertical tabs the item width of 60 shifts the area to x = 64, and y is 6. The page is
    // larger than the area, so it stays at that corner instead of being centred to a negative
    // offset.
    const PlatformWindowRect left =
        PositionTabPage(PlatformWindowRect{0, 0, 400, 300}, 60, 20, kTabStyleVertical, 500, 500);
    EXPECT_EQ(left.x, 64);
    EXPECT_EQ(left.y, 6);
}

// The window layer's process-wide values: what is set is answered, and put back.
TEST(WindowUtilitiesTest, ValuesSetAreAnsweredAndThisDesktopIsNotNT)
{
    EXPECT_EQ(GetWindowsVersionNumber(), 0);
    // The old handle is read first so that it can be put back; the address of a local variable
    // must not stay behind in a process-wide value.
    void* const handle = GetInstanceHandle();
    int module = 0;
    SetInstanceHandle(&module);
    EXPECT_EQ(GetInstanceHandle(), &module);
    SetInstanceHandle(handle);

    const int value = GetMasterContextValue();
    MasterContextRecord* const context = GetMasterContext();
    MasterContextRecord record{&module, nullptr, nullptr};
    SetMasterContextValue(7);
    SetMasterContext(&record);
    EXPECT_EQ(GetMasterContextValue(), 7);
    EXPECT_EQ(GetMasterContext(), &record);
    // Put back before record goes out of scope, since the context pointer refers to it.
    SetMasterContextValue(value);
    SetMasterContext(context);
}

namespace
{
int s_PausedFrames = 0;
// Ends the pump from within: the third paused frame posts the quit message that lets
// PlayerMessagePump return.
void CountPausedFrameAndQuitAtThird()
{
    if (++s_PausedFrames == 3)
        PostPlayerQuitMessage(0);
}
} // namespace

// A paused player (no focus, not running in the background) waits for its
// window between idle ticks instead of spinning a core.
TEST_F(MainWindowTest, APausedPumpWaitsForTheWindowBetweenIdleTicks)
{
    ASSERT_TRUE(CreateMainWindow());
    s_PausedFrames = 0;
    SetPlayerPauseStateValue(2);
    // Callbacks are process-wide, so this one is removed after the pump; otherwise it would go on
    // counting in later tests.
    GetPausedFrameCallbacks().Register(&CountPausedFrameAndQuitAtThird);
    EXPECT_EQ(PlayerMessagePump(), 0);
    GetPausedFrameCallbacks().Unregister(&CountPausedFrameAndQuitAtThird);
    SetPlayerPauseStateValue(0);
    EXPECT_EQ(s_PausedFrames, 3);
    // One wait for each of the three paused frames. A pump that spun would show fewer waits than
    // frames.
    EXPECT_EQ(s_Made->waitCount, 3);
}
