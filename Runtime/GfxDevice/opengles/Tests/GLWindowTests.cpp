// The OpenGL device on the player's X11 window under a private Xvfb: the
// start-up switch puts the device's context on the window, frames present
// there, a user resize reaches the back buffer, screenshots read the cleared
// frame back into a PNG, and the device goes before the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FixedGfxDeviceHost.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/Shell/Window/X11Window.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Window/Screenshots.h"

// The X headers define macros (DestroyAll, None, Bool) that must come after ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
const char* Env(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

std::string RGB(const uint8_t* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The first pixel of a PNG file as "r,g,b" and its size; empty when unreadable.
std::string ReadPNGCorner(const std::string& path, int& width, int& height)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string result;
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_read_info(png, info);
        width = int(png_get_image_width(png, info));
        height = int(png_get_image_height(png, info));
        std::vector<uint8_t> row(png_get_rowbytes(png, info));
        png_read_row(png, row.data(), nullptr);
        result = RGB(row.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return result;
}

// The window's pixel at (x, y) as the X server shows it.
std::string WindowPixel(uint64_t window, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return "";
    XImage* image = XGetImage(display, Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    std::string result;
    if (image != nullptr)
    {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const uint8_t rgb[3] = {uint8_t((pixel >> 16) & 0xff), uint8_t((pixel >> 8) & 0xff), uint8_t(pixel & 0xff)};
        result = RGB(rgb);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

void ClearTo(float r, float g, float b)
{
    const ColorRGBA color(r, g, b, 1.0f);
    GetGfxDevice()->Clear(7, &color, 1.0f, 0);
}

int s_XErrors = 0;
int CountXError(Display*, XErrorEvent*)
{
    ++s_XErrors;
    return 0;
}
} // namespace

TEST(GLWindowChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    XSetErrorHandler(CountXError);
    ResetGfxDeviceSelection();
    ParseGfxDeviceCommandLine();
    // One processor, a non-interactive run and a build of OpenGL core shaders only.
    const FixedGfxDeviceHost host({kGfxApiOpenGLCore});

    CreateScreenManager();
    X11Window window;
    PlatformWindowDesc desc;
    desc.width = 200;
    desc.height = 150;
    std::string error;
    ASSERT_TRUE(window.Create(desc, error)) << error;
    GetScreenManager()->SetWindow(&window);
    ASSERT_NE(InitializeGfxDevice(0), nullptr);
    ReportGLChildValue("renderer", GetGfxDevice()->GetRenderer());

    // The start-up switch: the current context is the window's own.
    ReportGLChildValue("switched", GetScreenManager()->SetResolutionImmediate(200, 150, false, 0));
    const GraphicsContextHandle current = GetCurrentGraphicsContext();
    ReportGLChildValue("contextOnWindow", current.IsValid() && !(current == GetMasterGraphicsContext()) &&
                                              current.Get()->window == window.GetNativeWindow());
    // The OpenGL device itself, behind the client device creation may put in front of it.
    GfxDeviceGLES& device = *static_cast<GfxDeviceGLES*>(GetRealGfxDevice());
    ReportGLChildValue("backWidth", device.GetFramebuffers().GetBackBufferColor()->width);

    // A cleared frame captured to a PNG, then presented on the window.
    const std::string path = std::string(Env("SORVI_GL_FOLDER")) + "/shot.png";
    device.BeginFrame();
    ClearTo(1.0f, 0.0f, 0.0f);
    QueueScreenshot(path.c_str(), 1);
    ProcessPendingScreenshot();
    WaitForScreenshotWriter();
    int width = 0, height = 0;
    ReportGLChildValue("pngCorner", ReadPNGCorner(path, width, height));
    ReportGLChildValue("pngSize", std::to_string(width) + "x" + std::to_string(height));
    PresentFrame(); // ends the device's frame, then presents
    device.Finish();
    ReportGLChildValue("windowPixel", WindowPixel(window.GetNativeWindow(), 100, 75));

    // The frame rows of the loop with nothing rendering cameras: a black frame.
    ResetPresentationState();
    RenderAllDisplaysPhase();
    PresentAfterEndFramePhase();
    device.Finish();
    ReportGLChildValue("loopPixel", WindowPixel(window.GetNativeWindow(), 100, 75));

    // A user resize reaches the back buffer.
    OnWindowSized(&window, 320, 240);
    ReportGLChildValue("resizedBackWidth", device.GetFramebuffers().GetBackBufferColor()->width);
    ReportGLChildValue("resizedBackHeight", device.GetFramebuffers().GetBackBufferColor()->height);

    // A second switch replaces the window context instead of adding one.
    GetScreenManager()->SetResolutionImmediate(240, 180, false, 0);
    ReportGLChildValue("secondContextOnWindow", GetCurrentGraphicsContext().Get()->window == window.GetNativeWindow());

    // Shut-down: the device and its contexts, then the window.
    DestroyGfxDevice();
    ReportGLChildValue("masterAfterDestroy", HasMasterGraphicsContext());
    DestroyScreenManager();
    window.Destroy();
    ReportGLChildValue("xErrors", s_XErrors);
}

TEST(GLWindow, TheDeviceDrawsPresentsAndCapturesOnThePlayerWindow)
{
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
    {
        if (getenv("SORVI_REQUIRE_DISPLAY") != nullptr)
            FAIL() << "Xvfb is required here but could not be started";
        GTEST_SKIP() << "Xvfb is not available: the OpenGL window tests need a display";
    }
    char folder[] = "/tmp/sorvi-glwindow-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const GLChildResult r =
        RunGLChildTest("GLWindowChild.DISABLED_Scenario", {"DISPLAY=" + xvfb.Display(), "SORVI_GL_ARGS=-force-glcore",
                                                           std::string("SORVI_GL_FOLDER=") + folder});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("renderer"), kGfxApiOpenGLCore) << r.output;
    EXPECT_EQ(r.GetInt("switched"), 1);
    EXPECT_EQ(r.GetInt("contextOnWindow"), 1) << r.output;
    EXPECT_EQ(r.GetInt("backWidth"), 200);
    EXPECT_EQ(r.Get("pngCorner"), "255,0,0");
    EXPECT_EQ(r.Get("pngSize"), "200x150");
    EXPECT_EQ(r.Get("windowPixel"), "255,0,0");
    EXPECT_EQ(r.Get("loopPixel"), "0,0,0");
    EXPECT_EQ(r.GetInt("resizedBackWidth"), 320);
    EXPECT_EQ(r.GetInt("resizedBackHeight"), 240);
    EXPECT_EQ(r.GetInt("secondContextOnWindow"), 1);
    EXPECT_EQ(r.GetInt("masterAfterDestroy"), 0);
    EXPECT_EQ(r.GetInt("xErrors"), 0) << r.output;
    remove((std::string(folder) + "/shot.png").c_str());
    rmdir(folder);
}
