/*
 * Builds platform events by hand, feeds them through the input layer and checks what reaches the
 * InputManager, the GUI records and the touch tracker. The fixture supplies a fake window and a
 * fake joystick source, so no real display or device is needed. A typical test calls Start, queues
 * input with Send or a joystick Push, then calls Frame and reads m_Input. Keys wait for that
 * frame, while mouse buttons, pointer moves, text and loss of focus show as soon as they are sent.
 * Time comes from s_Now, which a test moves by hand to let device rescans fall due. The conversion
 * tables and the joystick decoding are tested directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/Linux/X11KeyTable.h"
#include "Runtime/Devices/RawInputBackend.h"
#include "Runtime/Devices/TextInput.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/Tests/InputTestSupport.h"
#include "Runtime/Devices/Linux/EvdevJoystickSource.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// Seconds, as the back end sees them. SetClock is given a plain function, which can carry no
// state, so the value lives at namespace scope and each user has to set it.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

class PlatformInputTest : public ::testing::Test
{
protected:
    // The fake source is installed before a test can call InitializeInput, because devices present
    // at that moment count as start-up devices.
    PlatformInputTest()
    {
        s_Now = 0.0;
        SetJoystickDeviceSource(&m_Joysticks);
    }
    // Input is shut down first, while the window, the joystick source and the managers still
    // exist: members are destroyed after this body. The GUI queue and the last GUI mouse position
    // outlive the fixture, so they are reset here or the next test would start with them.
    ~PlatformInputTest() override
    {
        ShutdownInput();
        SetJoystickDeviceSource(nullptr);
        GetGUIEventManager().Clear();
        ResetLastGUIMousePosition();
    }

    // Starts the classic back end, active as a focused window is.
    RawInputBackend& Start()
    {
        InitializeInput(&m_Window);
        RawInputBackend* backend = GetRawInputBackend();
        // The back end exists only once InitializeInput has run, so its clock can be replaced no
        // earlier than this.
        backend->SetClock(&TestClock);
        // Without focus the back end stays inactive and keeps keys queued, so tests that skip
        // Start see nothing applied.
        Send(SimpleEvent(kPlatformFocusIn));
        return *backend;
    }
    void Send(const PlatformInputEvent& event)
    {
        // Required by the call but not looked at; the tests judge an event by the state it leaves.
        int handled = 0;
        ForwardInputEvent(&m_Window, event, handled);
    }
    // The idle tick, then the end of the frame after the player loop.
    void Frame()
    {
        // Clearing has to come first. It ends the presses and releases of the previous frame;
        // after the update it would wipe the ones just applied.
        m_Input->ClearFrameInput();
        UpdateInputFrame();
    }
    // Collects the codes that went down in this frame, not the keys held. Comparing the whole set
    // shows an unexpected key as well as a missing one. Joystick buttons have codes in the same
    // range and appear here too.
    std::set<int> KeysDown() const
    {
        std::set<int> down;
        for (int code = 0; code < kKeyCodeCount; ++code)
            if (m_Input->GetKeyDown(code))
                down.insert(code);
        return down;
    }

    ManualClock m_Clock;
    // UpdateInputFrame is handed no manager; the ones placed in these slots are where its results
    // are looked for.
    ManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
    FakeInputWindow m_Window;
    FakeJoystickSource m_Joysticks;
};

TEST(X11KeyTableTest, KeySymsGiveTheEngineKeyCodes)
{
    // A code of 0 means the keysym has no engine key. Both cases of a letter give the same code,
    // so Shift does not change which key is meant. The function keys run in step: 0xffcc is 14
    // above 0xffbe, and 282 + 14 = 296.
    const struct
    {
        unsigned long keysym;
        int code;
    } cases[] = {
        {0xff61, 317}, // Print
        {0xff8d, 271}, // KP_Enter
        {0xff0d, 13},  // Return
        {0xffe3, 306}, // Control_L
        {0xffe4, 305}, // Control_R
        {0xffe1, 304}, // Shift_L
        {0xffe2, 303}, // Shift_R
        {0xffe9, 308}, // Alt_L
        {'a', 97},     {'A', 97},     {'7', 55},   {0xffb7, 263},
        {0xffbe, 282}, {0xffcc, 296}, {0xffcd, 0}, // F16 has no code
        {0xff52, 273},                             // Up
        {0xffff, 127}, {';', 59},     {0x1234, 0},
    };
    // The keysym is printed in hex so that a failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(KeySymToKeyCode(c.keysym), c.code) << std::hex << c.keysym;
    // 0xfe03 is ISO_Level3_Shift, the keysym X layouts commonly give to AltGr.
    EXPECT_TRUE(IsAltGrKeySym(0xfe03));
    // Physical keys: KEY_A, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_KPENTER, KEY_SYSRQ.
    EXPECT_EQ(LinuxKeyToKeyCode(30), 97);
    EXPECT_EQ(LinuxKeyToKeyCode(29), 306);
    EXPECT_EQ(LinuxKeyToKeyCode(97), 305);
    EXPECT_EQ(LinuxKeyToKeyCode(96), 271);
    EXPECT_EQ(LinuxKeyToKeyCode(99), 317);
    // The two numberings overlap, so direction matters: 97 as a Linux key is the right Control and
    // gives 305, while 97 as an engine code is the letter a and gives 30.
    EXPECT_EQ(KeyCodeToLinuxKey(97), 30);
}

TEST_F(PlatformInputTest, PrintScreenKeypadEnterAndBothControlsReachTheInputManager)
{
    Start();
    // Press and release arrive before one update, so the frame has to report both instead of
    // letting the release cancel the press.
    Send(KeyEvent(317, true));
    Send(KeyEvent(317, false));
    Send(KeyEvent(271, true));
    Send(KeyEvent(306, true));
    Send(KeyEvent(305, true));
    EXPECT_TRUE(KeysDown().empty()) << "keys wait for the frame's update";
    Frame();
    EXPECT_EQ(KeysDown(), (std::set<int>{271, 305, 306, 317}));
    EXPECT_TRUE(m_Input->GetKeyUp(317)) << "Print Screen is pressed and released in one frame";
    // Clearing removes the presses and releases but not the held state: 317 was let go and reads
    // up, 306 was never released and stays down.
    m_Input->ClearFrameInput();
    EXPECT_FALSE(m_Input->GetKey(317));
    EXPECT_TRUE(m_Input->GetKey(306));
}

TEST_F(PlatformInputTest, AltGrPressesRightAltTooAndKeysWaitUntilTheBackEndIsActive)
{
    // Start is not used here because it also sends the focus event, and this test needs the time
    // before it.
    InitializeInput(&m_Window);
    PlatformInputEvent altGr = KeyEvent(307, true);
    // The flag makes one event press two codes: the key's own 307 and 313 beside it.
    altGr.altGr = true;
    Send(altGr);
    // This frame must neither apply the key nor drop it; the set read after focus arrives shows
    // that it was kept.
    Frame();
    EXPECT_TRUE(KeysDown().empty()) << "inactive: nothing applied";
    Send(SimpleEvent(kPlatformFocusIn));
    Frame();
    EXPECT_EQ(KeysDown(), (std::set<int>{307, 313})) << "nor lost";
}

TEST_F(PlatformInputTest, APausedPlayerDiscardsQueuedKeys)
{
    Start();
    // While the function returns 2, a frame throws its queued keys away. An inactive back end, by
    // contrast, keeps them.
    SetInputPauseStateFunction([] { return 2; });
    Send(KeyEvent('a', true));
    Frame();
    // Removes the global hook, then runs an ordinary frame. A key that had merely been delayed
    // would show up in that frame.
    SetInputPauseStateFunction(nullptr);
    Frame();
    EXPECT_FALSE(m_Input->GetKey('a'));
}

TEST_F(PlatformInputTest, LosingFocusReleasesEveryKeyButtonAndZeroesTheJoystickAxes)
{
    // The device has to be listed before Start, so that it is open when the events are pushed.
    m_Joysticks.devices["/dev/input/event3"].caps = PadCapabilities("Pad", 4);
    Start();
    // The axis goes to the top of its range and reads 1.0. Key 0x120 is the pad's button 0, seen
    // as code 350 for joystick 1 and as 330 for any joystick.
    m_Joysticks.Push("/dev/input/event3", {{kJoystickItemAbsolute, 0x00, 32767}, {kJoystickItemKey, 0x120, 1}});
    Send(KeyEvent('w', true));
    PlatformInputEvent button = SimpleEvent(kPlatformButtonDown);
    button.button = 1;
    Send(button);
    Frame();
    // These checks prove that everything was held. Without them the checks after the loss of focus
    // would also pass if no input had arrived.
    ASSERT_TRUE(m_Input->GetKey('w'));
    ASSERT_TRUE(m_Input->GetMouseButton(1));
    ASSERT_TRUE(m_Input->GetKey(350));
    ASSERT_FLOAT_EQ(m_Input->GetJoystickAxis(1, 0), 1.0f);

    m_Input->ClearFrameInput();
    // The release happens inside this Send: no Frame follows before the state is read.
    Send(SimpleEvent(kPlatformFocusOut));
    EXPECT_FALSE(m_Input->GetKey('w'));
    EXPECT_FALSE(m_Input->GetMouseButton(1));
    EXPECT_FALSE(m_Input->GetKey(350));
    EXPECT_FALSE(m_Input->GetKey(330));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 0), 0.0f);
    // The back end's own copy is zeroed too, so the old deflection is not left there for a later
    // update. The manager counts this joystick as 1, the back end's list as 0.
    EXPECT_EQ(GetRawInputBackend()->GetJoysticks().at(0)->axes[0], 0.0f);
}

TEST_F(PlatformInputTest, MouseMovesButtonsWheelAndRawMotion)
{
    Start();
    PlatformInputEvent move = SimpleEvent(kPlatformPointerMove);
    // The fake window's client area starts at screen position 100, 50, so this is the client point
    // 20, 30. With a height of 480 the engine's y is 480 - 30 - 1 = 449.
    move.screenX = 100 + 20;
    move.screenY = 50 + 30;
    Send(move);
    EXPECT_EQ(m_Input->mousePosition[0], 20.0f);
    EXPECT_EQ(m_Input->mousePosition[1], 480.0f - 30.0f - 1.0f);

    PlatformInputEvent raw = SimpleEvent(kPlatformRawMotion);
    raw.dx = 4.0f;
    raw.dy = 2.0f;
    Send(raw);
    PlatformInputEvent wheel = SimpleEvent(kPlatformWheel);
    wheel.dy = -2.0f; // a report of two notches still counts as one step
    Send(wheel);
    // Keeps the fake window's own cursor at the place the move event reported.
    m_Window.cursor[0] = 100 + 20;
    m_Window.cursor[1] = 50 + 30;
    Frame();
    // Raw motion is halved and its y turned upwards: 4 and 2 become 2 and -1.
    EXPECT_EQ(m_Input->mouseDelta[0], 2.0f);
    EXPECT_EQ(m_Input->mouseDelta[1], -1.0f);
    EXPECT_EQ(m_Input->mouseDelta[3], -1.0f);

    PlatformInputEvent down = SimpleEvent(kPlatformButtonDown);
    down.button = 0;
    Send(down);
    EXPECT_TRUE(m_Input->GetMouseButtonDown(0)) << "buttons are set at once";
    // A pressed button captures the mouse, so that a drag still reports its release outside the
    // window; the matching release gives it up.
    EXPECT_EQ(GetMouseCaptureCount(), 1);
    // The button field keeps its default, which is the same button 0 that went down.
    PlatformInputEvent up = SimpleEvent(kPlatformButtonUp);
    Send(up);
    EXPECT_TRUE(m_Input->GetMouseButtonUp(0));
    EXPECT_EQ(GetMouseCaptureCount(), 0);
    EXPECT_EQ(m_Window.ungrabs, 1);
}

// The pointer's place is read from the window system when a window is
// attached, before it first moves and before the first frame; a window not
// yet shown is read at the first frame.
TEST_F(PlatformInputTest, ThePointerIsWhereItIsFromTheMomentAWindowIsAttached)
{
    m_Window.cursor[0] = 100 + 20;
    m_Window.cursor[1] = 50 + 30;
    // Neither an event nor a frame comes between this call and the checks, so the position can
    // only come from attaching the window.
    InitializeInput(&m_Window);
    EXPECT_EQ(m_Input->mousePosition[0], 20.0f);
    EXPECT_EQ(m_Input->mousePosition[1], 480.0f - 30.0f - 1.0f);

    FakeInputWindow hidden;
    hidden.visible = false;
    hidden.cursor[0] = 100 + 5;
    hidden.cursor[1] = 50 + 400;
    // Attaching an unshown window leaves the position of the previous one, 20, in place until a
    // frame finds the window visible.
    AttachInputWindow(&hidden);
    EXPECT_EQ(m_Input->mousePosition[0], 20.0f) << "an unshown window has no place for the pointer yet";
    hidden.visible = true;
    Frame();
    EXPECT_EQ(m_Input->mousePosition[0], 5.0f);
    EXPECT_EQ(m_Input->mousePosition[1], 480.0f - 400.0f - 1.0f);
    // The hidden window is a local and dies before the fixture shuts input down, so the
    // longer-lived window is attached again first.
    AttachInputWindow(&m_Window);
}

TEST_F(PlatformInputTest, TextKeepsBackspaceTabAndLineBreaksOnly)
{
    Start();
    PlatformInputEvent text = SimpleEvent(kPlatformText);
    // Only the escape character is dropped. The last two bytes are one UTF-8 character and must
    // both pass, so bytes of 0x80 and above may not be taken for control characters.
    std::snprintf(text.text, sizeof(text.text), "a\t\x1b\r\b\xc3\xa4");
    Send(text);
    EXPECT_STREQ(m_Input->inputString.CStr(), "a\t\r\b\xc3\xa4");
}

TEST(ClientToEngineCoordinatesTest, TheOriginIsBottomLeftAndClampingKeepsPointsOnTheScreen)
{
    InputScreenInfo screen;
    screen.width = 640;
    screen.height = 480;
    // The y axis is turned over as 479 - y, so 600 gives -121 unclamped and 0 clamped. Clamping
    // allows the full width and height: 700 becomes 640 and not 639, and y = -20 gives 499, which
    // is held at 480.
    const struct
    {
        int32_t x, y;
        bool clamp;
        float ex, ey;
    } cases[] = {
        {0, 0, false, 0.0f, 479.0f},      {639, 479, false, 639.0f, 0.0f},  {-1, 0, false, -1.0f, 479.0f},
        {-50, 600, true, 0.0f, 0.0f},     {700, -20, true, 640.0f, 480.0f}, {-50, 600, false, -50.0f, -121.0f},
        {320, 240, true, 320.0f, 239.0f},
    };
    for (const auto& c : cases)
    {
        float out[2];
        ClientToEngineCoordinates(screen, c.x, c.y, c.clamp, out);
        EXPECT_EQ(out[0], c.ex) << c.x << "," << c.y;
        EXPECT_EQ(out[1], c.ey) << c.x << "," << c.y;
    }
    // The rendering area's origin and scale inside the client area.
    screen.originX = 10;
    screen.originY = 20;
    screen.scaleX = 2.0f;
    screen.scaleY = 2.0f;
    float out[2];
    // The origin is taken off before scaling: (15 - 10) * 2 = 10, and (20 - 20) * 2 = 0, which
    // lies on the top row, 479.
    ClientToEngineCoordinates(screen, 15, 20, false, out);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 479.0f);
}

TEST_F(PlatformInputTest, AnInvisibleWindowKeepsTheMousePosition)
{
    Start();
    // A value no event produces. Had the move been applied, x would be 300 - 100 = 200.
    m_Input->mousePosition[0] = 7.0f;
    m_Window.visible = false;
    PlatformInputEvent move = SimpleEvent(kPlatformPointerMove);
    move.screenX = 300;
    Send(move);
    EXPECT_EQ(m_Input->mousePosition[0], 7.0f);
}

// Captures nest for one window: the first grabs the pointer and the last release lets it go.
TEST_F(PlatformInputTest, CaptureIsCountedPerWindow)
{
    FakeInputWindow other;
    CaptureMouse(&m_Window);
    CaptureMouse(&m_Window);
    EXPECT_EQ(m_Window.grabs, 1);
    ReleaseMouse();
    EXPECT_EQ(m_Window.ungrabs, 0) << "two captures need two releases";
    ReleaseMouse();
    EXPECT_EQ(m_Window.ungrabs, 1);
    CaptureMouse(&m_Window);
    CaptureMouse(&other);
    EXPECT_EQ(m_Window.ungrabs, 2) << "another window's capture ends the first at once";
    // The count starts again at 1 for the new window; the capture of the first is not added to it.
    EXPECT_EQ(GetMouseCaptureCount(), 1);
    // Drops the capture at once, whatever its count. It also keeps the capture from outlasting the
    // local window that holds it.
    ClearMouseCapture();
    EXPECT_EQ(GetMouseCaptureCount(), 0);
}

TEST(JoystickDecodingTest, AxesHatsAndButtons)
{
    // The device's range is mapped linearly onto -1 to 1, whatever its limits: 0 to 255 gives -1
    // at 0 and 1 at 255.
    EXPECT_EQ(ScaleJoystickAxis(-32768, -32768, 32767), -1.0f);
    EXPECT_EQ(ScaleJoystickAxis(32767, -32768, 32767), 1.0f);
    EXPECT_EQ(ScaleJoystickAxis(0, 0, 255), -1.0f);
    EXPECT_EQ(ScaleJoystickAxis(255, 0, 255), 1.0f);
    EXPECT_EQ(ScaleJoystickAxis(5, 7, 7), 0.0f) << "an axis without range reads 0";
    float x, y;
    // Hat values 0 to 7 go clockwise from up in steps of 45 degrees, so 1 is up and right with
    // both parts at the sine of 45 degrees. A value outside them, such as 8, is a centred hat.
    HatDirection(1, x, y);
    EXPECT_EQ(x, 0.70710677f);
    EXPECT_EQ(y, 0.70710677f);
    HatDirection(8, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // evdev hats: x right, y down.
    EXPECT_EQ(HatValueFromAxes(0, -1), 0);
    EXPECT_EQ(HatValueFromAxes(1, -1), 1);
    EXPECT_EQ(HatValueFromAxes(1, 1), 3);
    EXPECT_EQ(HatValueFromAxes(-1, -1), 7);
    // A centred hat is -1, because 0 already means up.
    EXPECT_EQ(HatValueFromAxes(0, 0), -1);
}

TEST(JoystickDecodingTest, AxisSlotsFollowTheSortedEntriesAndGamePadTriggersAreAxesEightAndNine)
{
    FakeJoystickSource source;
    // The helper's axes are replaced below, to put both triggers between ordinary axes and a
    // slider after them.
    JoystickCapabilities caps = PadCapabilities("Pad", 2, true);
    // X, Y, Z (a trigger on a pad), Rx, Rz (the other trigger), a throttle, two hats.
    caps.axes = {{0x00, 0, 255}, {0x01, 0, 255}, {0x02, 0, 1023}, {0x03, 0, 255}, {0x05, 0, 1023},
                 {0x06, 0, 255}, {0x10, -1, 1},  {0x11, -1, 1},   {0x12, -1, 1},  {0x13, -1, 1}};
    source.devices["pad"].caps = caps;
    // The device is given the source's address, so it is declared after the source and destroyed
    // before it.
    JoystickDevice device(0, &source);
    ASSERT_TRUE(device.Open("pad"));
    source.Push("pad", {{kJoystickItemAbsolute, 0x03, 255},
                        {kJoystickItemAbsolute, 0x06, 0},
                        {kJoystickItemAbsolute, 0x02, 1023},
                        {kJoystickItemAbsolute, 0x10, 1},
                        {kJoystickItemAbsolute, 0x11, -1},
                        {kJoystickItemAbsolute, 0x13, 1}});
    ASSERT_TRUE(device.Poll());
    const float* axes = device.GetState()->axes;
    // Triggers take no place among the ordinary axes. X and Y fill 0 and 1, Rx is 2, the slider 3,
    // the hats 4 to 7, and Z and Rz go to 8 and 9.
    EXPECT_EQ(axes[2], 1.0f) << "Rx follows X and Y";
    EXPECT_EQ(axes[3], -1.0f) << "the slider comes after the axes";
    EXPECT_EQ(axes[4], 0.70710677f) << "the first hat drives two axes";
    EXPECT_EQ(axes[5], 0.70710677f);
    EXPECT_EQ(axes[6], 0.0f) << "second hat down";
    EXPECT_EQ(axes[7], -1.0f);
    EXPECT_EQ(axes[8], 1.0f) << "left trigger";
    EXPECT_EQ(axes[9], 0.0f);
    // The count is 20 although the pad was asked for with 2 buttons.
    EXPECT_EQ(device.GetButtonBitCount(), 20u);
}

TEST_F(PlatformInputTest, ButtonsBeyondTwentyAreDecodedButDoNotReachTheInputManager)
{
    m_Joysticks.devices["/dev/input/event3"].caps = PadCapabilities("Pad", 24);
    RawInputBackend& backend = Start();
    m_Joysticks.Push(
        "/dev/input/event3",
        {{kJoystickItemKey, 0x120 + 21, 1}, {kJoystickItemKey, 0x120, 1}, {kJoystickItemAbsolute, 0x10, 1}});
    // Polling decodes the reports without applying them, so the button list can be read before
    // Frame hands it on.
    ASSERT_TRUE(backend.PollDevices());
    const auto& events = backend.GetJoysticks().at(0)->buttonEvents;
    ASSERT_EQ(events.size(), 2u);
    // The list is in order of button number and not of arrival: 21 was pushed first.
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[1].button, 21);
    Frame();
    // Button 21 would be 350 + 21 = 371, which is past the 20 codes of this joystick, so just
    // button 0 appears, under both its codes.
    EXPECT_EQ(KeysDown(), (std::set<int>{330, 350}));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 2), 1.0f) << "hat right";
}

TEST_F(PlatformInputTest, UnpluggingWarnsOnceAndPluggingBackKeepsTheNumber)
{
    m_Joysticks.devices["/dev/input/event3"].caps = PadCapabilities("Pad", 4);
    LogCapture log;
    RawInputBackend& backend = Start();
    EXPECT_TRUE(log.Messages().empty()) << "devices present at start-up are not announced";

    m_Joysticks.Unplug("/dev/input/event3");
    EXPECT_FALSE(backend.Update(false)) << "a device that went away fails that frame";
    // Moves the clock on so that the next update may look at the devices again.
    s_Now = 1.5;
    backend.Update(false);
    EXPECT_EQ(log.Count("Joystick disconnected (\"Pad\")."), 1u);
    std::vector<String> names;
    ASSERT_TRUE(GetJoystickNames(names));
    ASSERT_EQ(names.size(), 1u);
    // The lost pad leaves an empty name in its place, so joysticks after it keep their numbers.
    EXPECT_STREQ(names[0].CStr(), "");

    m_Joysticks.devices["/dev/input/event3"].present = true;
    // A new device turns up in the same rescan. It must take the second number and leave the first
    // to the returning pad.
    m_Joysticks.devices["/dev/input/event9"].caps = PadCapabilities("Other", 4);
    s_Now = 3.0;
    backend.Update(false);
    EXPECT_EQ(log.Count("Joystick reconnected (\"Pad\")."), 1u);
    EXPECT_EQ(log.Count("Joystick connected (\"Other\")."), 1u);
    ASSERT_TRUE(GetJoystickNames(names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].CStr(), "Pad");
    EXPECT_STREQ(names[1].CStr(), "Other");
    // Counted again at the end, to show that later updates did not repeat the warning.
    EXPECT_EQ(log.Count("Joystick disconnected (\"Pad\")."), 1u);
}

TEST_F(PlatformInputTest, AFailedJoystickPollLeavesTheFramesInputForTheNextFrame)
{
    m_Joysticks.devices["a"].caps = PadCapabilities("Pad", 4);
    RawInputBackend& backend = Start();
    Send(KeyEvent('k', true));
    m_Joysticks.Unplug("a");
    // The failed poll ends the update before the queue is applied, so the key stays queued. The
    // next update succeeds with the clock still at 0.
    EXPECT_FALSE(backend.Update(false));
    EXPECT_FALSE(m_Input->GetKey('k'));
    EXPECT_TRUE(backend.Update(false));
    EXPECT_TRUE(m_Input->GetKeyDown('k'));
}

TEST_F(PlatformInputTest, GUIRecordsOfKeysTextAndTheMouse)
{
    Start();
    std::vector<InputEventRecord> records;
    PlatformInputEvent key = KeyEvent(282, true);
    key.modifiers = kPlatformModShift | kPlatformModControl;
    key.repeat = true;
    // Records are added to the end of the vector, which is why it is cleared between the cases.
    MakeInputEventRecords(key, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 4);
    EXPECT_EQ(records[0].keyCode, 282);
    EXPECT_EQ(records[0].modifiers, 1 | 2 | 0x40) << "F1 is a function key";
    EXPECT_TRUE(records[0].keyRepeat);

    records.clear();
    PlatformInputEvent text = SimpleEvent(kPlatformText);
    // The literal is split because b is a hex digit: written together, it would be read as part of
    // the escape before it. The escape character gives no record, so three characters make two.
    std::snprintf(text.text, sizeof(text.text),
                  "\r\x1b"
                  "b");
    MakeInputEventRecords(text, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].character, 10) << "a carriage return is reported as a line feed";
    EXPECT_EQ(records[1].character, 'b');

    records.clear();
    // GUI positions count from the top: 480 - 400 = 80. The last GUI position starts at 0, which
    // makes the first move's x delta 10.
    m_Input->mousePosition[0] = 10.0f;
    m_Input->mousePosition[1] = 400.0f;
    MakeInputEventRecords(SimpleEvent(kPlatformPointerMove), records);
    MakeInputEventRecords(SimpleEvent(kPlatformPointerMove), records);
    ASSERT_EQ(records.size(), 1u) << "a move that does not change the position gives no record";
    EXPECT_EQ(records[0].type, 2);
    EXPECT_EQ(records[0].position[1], 80.0f);
    EXPECT_EQ(records[0].delta[0], 10.0f);

    records.clear();
    PlatformInputEvent wheel = SimpleEvent(kPlatformWheel);
    wheel.dy = 1.0f;
    MakeInputEventRecords(wheel, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 6);
    // One wheel step is three units in a record, with the sign turned.
    EXPECT_EQ(records[0].delta[1], -3.0f);
    EXPECT_EQ(records[0].delta[0], 0.0f) << "the wheel leaves the last mouse position";

    PlatformInputEvent click = SimpleEvent(kPlatformButtonDown);
    click.button = 1;
    click.doubleClick = true;
    records.clear();
    MakeInputEventRecords(click, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].button, 1);
    EXPECT_EQ(records[0].clickCount, 2);
}

TEST_F(PlatformInputTest, TouchSupportIsPrinted)
{
    ::testing::internal::CaptureStdout();
    InitializeTouchInput(&m_Window);
    m_Window.touch = false;
    // The same call again, now with a window that reports no touch screen, gives the failure line.
    // Both lines are compared whole, carriage returns included.
    InitializeTouchInput(&m_Window);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "<RI> Initialized touch support.\r\n<RI> Touch support initialization failed: no touch screen.\r\n");
}

TEST_F(PlatformInputTest, TheExperimentalBackEndLeavesTheClassicQueriesAlone)
{
    ManagerInSlot<PlayerSettings> settings{0};
    // Set before InitializeInput, which chooses the back end by it. Start cannot be used in this
    // test, since it relies on a raw back end.
    settings->enableNewInputSystem = true;
    ::testing::internal::CaptureStdout();
    InitializeInput(&m_Window);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(GetInputBackend(), nullptr);
    EXPECT_EQ(GetRawInputBackend(), nullptr);
    Send(SimpleEvent(kPlatformFocusIn));
    Send(KeyEvent('a', true));
    // Update and reset also have to work when there is no raw back end.
    UpdateInputFrame();
    ResetInput();
    EXPECT_FALSE(m_Input->GetKey('a'));
    std::vector<String> names;
    EXPECT_FALSE(GetJoystickNames(names));
    EXPECT_EQ(GetTouchCount(), 0);
    // Shut down while the settings are still in their slot. The fixture's destructor shuts down
    // once more, so a second call has to do no harm.
    ShutdownInput();
    GlobalManagerSlots::SetManager(0, nullptr);
}

TEST_F(PlatformInputTest, TouchesAreClampedAndOnlyThePrimaryCountsWithoutMultiTouch)
{
    RawInputBackend& backend = Start();
    PlatformInputEvent touch = SimpleEvent(kPlatformTouch);
    touch.touchPhase = kPlatformTouchBegin;
    touch.touchId = 5;
    // Client point 900, 900 lies outside the 640 by 480 area: x is held at 640, and y, 479 - 900,
    // at 0.
    touch.screenX = 100 + 900; // right of the client area
    touch.screenY = 50 + 900;  // below it
    touch.primary = true;
    Send(touch);
    Frame();
    ASSERT_EQ(GetTouchCount(), 1);
    Touch record;
    ASSERT_TRUE(GetTouchRecord(0, record));
    EXPECT_EQ(record.position[0], 640.0f);
    EXPECT_EQ(record.position[1], 0.0f);

    SetMultiTouchEnabled(false);
    PlatformInputEvent second = touch;
    second.touchId = 6;
    second.primary = false;
    Send(second);
    // The second touch begins like the first but is not the primary one, so with multi-touch off
    // the tracker still counts 1.
    EXPECT_EQ(backend.GetTouchTracker().CountActiveTouches(), 1);
}
} // namespace

namespace
{
TEST(EvdevJoystickSourceTest, EventFilesAreListedInOrderAndAFileThatIsNoDeviceIsRefusedOnce)
{
    TemporaryFolder folder;
    // The names check two things: mouse0 is left out, and the order is that of strings, which puts
    // event10 before event2.
    for (const char* name : {"event10", "event2", "mouse0"})
    {
        FILE* file = std::fopen((folder.Path() + "/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EvdevJoystickSource source(folder.Path());
    std::vector<std::string> paths;
    source.ListDevicePaths(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{folder.Path() + "/event10", folder.Path() + "/event2"}));
    JoystickCapabilities caps;
    int errorCode = 0;
    std::string error;
    EXPECT_EQ(source.Open(paths[0], caps, errorCode, error), -1);
    EXPECT_NE(errorCode, 0) << "a plain file is no input device";
    EXPECT_FALSE(error.empty());

    // The back end tries such a path once, not at every rescan.
    ManagerInSlot<InputManager> input{kInputManagerSlot};
    SetJoystickDeviceSource(&source);
    // Capturing starts before InitializeInput, so a failure logged at start-up is counted too.
    LogCapture log;
    FakeInputWindow window;
    InitializeInput(&window);
    GetRawInputBackend()->SetClock(&TestClock);
    // Takes the place of the focus event that the fixture would send.
    SetInputActive(true);
    s_Now = 5.0;
    UpdateInputFrame();
    s_Now = 10.0;
    UpdateInputFrame();
    // Shut down before the source is removed, since the back end uses it and it is a local of this
    // test.
    ShutdownInput();
    SetJoystickDeviceSource(nullptr);
    EXPECT_EQ(log.Messages().size(), 2u) << "one failure for each of the two files";
}
} // namespace
