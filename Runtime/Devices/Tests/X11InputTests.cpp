/*
 * Sends fake key, button and motion events through a private X server and checks that they arrive
 * in the input manager. The events pass from XTest through the server to X11InputSource, then
 * PumpInputEvents and UpdateInputFrame bring them into the frame's state. Each step syncs with the
 * server before pumping, since the events would otherwise possibly not be there yet.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/Linux/X11InputSource.h"
#include "Runtime/Devices/RawInputBackend.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/Tests/InputTestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"

// Xlib last: its macros would rename engine names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// Waits (bounded) until the window is mapped.
bool WaitForMap(Display* display, Window window)
{
    // Mapping happens in the server some time after the request, and setting the focus on a window
    // that is not viewable is an X error. 200 tries of 10 ms give up after about two seconds.
    for (int tries = 0; tries < 200; ++tries)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(X11InputSourceTest, XTestKeyAndButtonPressesReachTheInputManagerInTheNextFrame)
{
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no Xvfb";
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(display, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 200, 0, 0, 0);
    XMapWindow(display, window);
    ASSERT_TRUE(WaitForMap(display, window));

    ManualClock clock;
    ManagerInSlot<TimeManager> time{kTimeManagerSlot};
    ManagerInSlot<InputManager> input{kInputManagerSlot};
    // Stands in for real joysticks. It is a local object, so the pointer to it is reset before the
    // test returns.
    FakeJoystickSource noJoysticks;
    SetJoystickDeviceSource(&noJoysticks);
    {
        // The inner scope destroys the source before the window and the display it was built with
        // are closed.
        X11InputSource source(display, window);
        EXPECT_TRUE(source.HasRawMotion());
        InitializeInput(&source);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        // The pointer has to be over the window before the press below, because X sends a button
        // press to the window under the pointer.
        XTestFakeMotionEvent(display, 0, 50, 60, CurrentTime);
        // XSync returns only when the server has handled the requests so far, so their events
        // exist before the pump.
        XSync(display, False);
        PumpInputEvents(&source);
        ASSERT_TRUE(GetRawInputBackend()->IsActive()) << "the focus reached the back end";

        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_a), True, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        // The next frame: the window's events, then the idle tick.
        input->ClearFrameInput();
        PumpInputEvents(&source);
        UpdateInputFrame();
        EXPECT_TRUE(input->GetKeyDown(KeyNameToCode("a")));
        // X counts buttons from 1, the input manager from 0.
        EXPECT_TRUE(input->GetMouseButtonDown(0));
        EXPECT_STREQ(input->inputString.CStr(), "a");
        EXPECT_EQ(input->mousePosition[0], 50.0f);
        // X measures y downwards from the top and the input manager upwards from the bottom: in a
        // window 200 high, 60 becomes 139.
        EXPECT_EQ(input->mousePosition[1], 200.0f - 60.0f - 1.0f);
        EXPECT_EQ(GetMouseCaptureCount(), 1) << "the press grabbed the pointer";

        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_a), False, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        // The next frame: the window's events, then the idle tick.
        input->ClearFrameInput();
        PumpInputEvents(&source);
        UpdateInputFrame();
        EXPECT_TRUE(input->GetKeyUp(KeyNameToCode("a")));
        EXPECT_TRUE(input->GetMouseButtonUp(0));
        EXPECT_EQ(GetMouseCaptureCount(), 0);
        ShutdownInput();
    }
    SetJoystickDeviceSource(nullptr);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
} // namespace
