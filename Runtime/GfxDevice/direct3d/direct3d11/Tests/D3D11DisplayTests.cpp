/*
 * Drives a second display from activation to visible pixels. The child test installs a backend of
 * two monitors, activates the second, clears it while it is active, presents from the main display
 * and reads a pixel of the second window. The parent test starts an X server, hands its name to
 * the child through DISPLAY and checks the values the child reports. The display backend is
 * global, so it is replaced before the device is made and restored after the device is gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

// A machine of two monitors (the second over the first, inside the test's
// screen): display 1 gets a popup window with a swap chain of its own, and
// shows what is drawn while it is the active display.
TEST(D3D11DisplayChild, DISABLED_SecondaryDisplay)
{
    DisplayBackend& previous = GetDisplayBackend();
    HeadlessDisplayBackend monitors;
    monitors.AddMonitor("Left", 0, 0, 640, 480);
    monitors.AddMonitor("Second", 0, 0, 640, 480);
    SetDisplayBackend(&monitors);
    EnumerateDisplays(monitors);
    {
        // The inner block ends the device's life while the two monitors are still installed; the
        // window check after it depends on that.
        D3D11ChildDevice child;
        GfxDeviceD3D11* device = child.Get();
        if (device != nullptr)
        {
            // Two monitors exist, so index 7 names none and is refused.
            ReportGLChildValue("beyond", device->ActivateDisplay(7) ? 1 : 0);
            ReportGLChildValue("activated", device->ActivateDisplay(1) ? 1 : 0);
            // A display that is already active is not activated a second time; the parent expects
            // 0.
            ReportGLChildValue("again", device->ActivateDisplay(1) ? 1 : 0);
            DisplayInfo* info = GetDisplayInfo(1);
            PlatformWindow* window = info != nullptr ? info->window : nullptr;
            if (window != nullptr && device->SetActiveDisplay(1))
            {
                const ColorRGBA blue = {0, 0, 1, 1};
                // The active colour surface tells the displays apart: its backBuffer is 0 while
                // display 1 is active and 1 once display 0 is active again. With the successful
                // switch back this reports "111".
                const bool bound = device->GetActiveRenderColorSurface(0).object->backBuffer == 0;
                device->Clear(1, &blue, 1, 0);
                const bool main = device->SetActiveDisplay(0);
                const int32_t backBuffer = device->GetActiveRenderColorSurface(0).object->backBuffer;
                ReportGLChildValue("mainAgain",
                                   std::to_string(bound) + std::to_string(main) + std::to_string(backBuffer));
                // Presented with the main display active, yet the second window must show its own
                // clear colour.
                device->PresentFrame();
                ReportGLChildValue("pixel",
                                   ReadWindowPixel(static_cast<Display*>(window->GetNativeDisplay()),
                                                   static_cast<Window>(window->GetNativeWindow()), 320, 240, 0x0000FF));
            }
        }
    }
    ReportGLChildValue("windowGone", GetDisplayInfo(1) != nullptr && GetDisplayInfo(1)->window == nullptr ? 1 : 0);
    SetDisplayBackend(&previous);
    EnumerateDisplays(previous);
}

TEST(D3D11DisplayTest, ASecondaryDisplayShowsWhatIsDrawnWhileItIsActive)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    std::vector<std::string> environment = D3D12Environment("display", "");
    environment.push_back("DISPLAY=" + xvfb.Display());
    const GLChildResult r = RunGLChildTest("D3D11DisplayChild.DISABLED_SecondaryDisplay", environment);
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Asserted first, because without a device the child reports none of the values that follow.
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("beyond"), "0");
    EXPECT_EQ(r.Get("activated"), "1") << r.output;
    EXPECT_EQ(r.Get("again"), "0");
    EXPECT_EQ(r.Get("mainAgain"), "111");
    EXPECT_EQ(r.Get("pixel"), std::to_string(0x0000FF));
    EXPECT_EQ(r.Get("cleaned"), "1");
    EXPECT_EQ(r.Get("windowGone"), "1");
}
