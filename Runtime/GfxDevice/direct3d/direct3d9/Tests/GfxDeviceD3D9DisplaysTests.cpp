// The Direct3D 9 device on lavapipe: extra displays with swap chains of
// their own (under Xvfb), clears into a D16 depth surface, float read-back
// and the PerfHUD adapter that asks for the reference device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Displays.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9ForwardingDirect3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

namespace
{
// The layer's IDirect3D9 with one more adapter, described "PerfHUD", that
// answers as adapter 0 does otherwise.
class PerfHUDDirect3D9 final : public ForwardingDirect3D9
{
public:
    using ForwardingDirect3D9::ForwardingDirect3D9;
    // The extra adapter takes the index just past the real ones: with one real adapter, index 0 is
    // real and index 1 is the PerfHUD one.
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return m_Inner->GetAdapterCount() + 1; }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override
    {
        const HRESULT result = m_Inner->GetAdapterIdentifier(Map(adapter), flags, id);
        // The identifier was filled in from adapter 0, so only the description needs replacing,
        // and only if the call succeeded.
        if (SUCCEEDED(result) && adapter == m_Inner->GetAdapterCount())
            strcpy(id->Description, "NVIDIA PerfHUD");
        return result;
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                              BOOL windowed) override
    {
        // Counted before forwarding, so a refused check is counted as well. Slot 1 is for the
        // reference type and slot 0 for the others.
        ++checks[type == D3DDEVTYPE_REF ? 1 : 0];
        return m_Inner->CheckDeviceType(Map(adapter), type, display, backBuffer, windowed);
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD flags,
                                           D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        ++creations;
        return m_Inner->CreateDevice(Map(adapter), type, window, flags, parameters, device);
    }

    // Static, because the scenario reads the counts without holding a pointer to the object, even
    // after device creation has failed. In scenarios that don't install this class they stay zero.
    static inline int checks[2] = {};
    static inline int creations = 0;

private:
    // Real indices pass through unchanged. The extra one would be out of range for the wrapped
    // object, so it is answered as adapter 0.
    UINT Map(UINT adapter) override { return adapter < m_Inner->GetAdapterCount() ? adapter : 0; }
};

// Has the signature of Direct3DCreate9, as it is installed in place of that entry point. A null
// result is passed on and not wrapped, so the caller still sees the failure.
IDirect3D9* STDMETHODCALLTYPE CreatePerfHUDDirect3D9(UINT sdkVersion)
{
    IDirect3D9* inner = Direct3DCreate9(sdkVersion);
    return inner != nullptr ? new PerfHUDDirect3D9(inner) : nullptr;
}

// The first pixel of render target 0 through the device's read-back, as
// the bytes of one pixel of an image format.
std::string ReadPixel(GfxDeviceD3D9& device, int32_t format, int32_t bytes)
{
    // Sixteen bytes hold one pixel of up to four 32-bit channels. Only the first bytes asked for
    // are printed, so a red pixel in a four-byte format reads "255 0 0 255".
    uint8_t pixel[16] = {};
    GfxImageDestination image = {pixel, 1, 1, 16, format};
    // A refused read-back gives a word that no pixel text can equal, so the parent's comparison
    // fails with a clear cause.
    if (!device.ReadbackImage(&image, 0, 0, 1, 1, 0, 0))
        return "refused";
    std::string text;
    for (int32_t b = 0; b < bytes; ++b)
        text += (b == 0 ? "" : " ") + std::to_string(pixel[b]);
    return text;
}

// A failure is reported under a key that the parent test expects to be absent. The surface is
// returned even then, so the caller can still release it.
RenderSurface* MakeTarget(GfxDeviceD3D9& device, int32_t id, int32_t format)
{
    RenderSurface* surface = device.AllocRenderSurface(true);
    surface->textureID = {id};
    surface->width = surface->height = 8;
    if (!device.CreateColorRenderSurfacePlatform(surface, format))
        ReportGLChildValue("colorFailed", id);
    return surface;
}

// A D16 depth surface takes colour and depth clears (the layer refuses a
// clear asking stencil of it, as Direct3D 9 does, so nothing would be
// cleared); without a depth surface colour alone.
void RunClears(GfxDeviceD3D9& device)
{
    RenderSurface* color = MakeTarget(device, 81, 0);
    RenderSurface* depth = device.AllocRenderSurface(false);
    depth->width = depth->height = 8;
    device.CreateDepthRenderSurfacePlatform(depth, 1);
    const ColorRGBA red = {1.0f, 0.0f, 0.0f, 1.0f};
    const ColorRGBA green = {0.0f, 1.0f, 0.0f, 1.0f};
    device.BindD3D9RenderTargets(1, &color, depth, 0, -1, false);
    // Mask 7 asks for stencil along with colour and depth, which a D16 surface doesn't have. If
    // the device passed that on unchanged, the whole clear would be refused and the pixel would
    // not turn red.
    device.Clear(7, &red, 1.0f, 0);
    ReportGLChildValue("d16", ReadPixel(device, 4, 4));
    device.BindD3D9RenderTargets(1, &color, nullptr, 0, -1, false);
    // Green, so that red left over from the first clear can't pass for a successful second one.
    device.Clear(7, &green, 1.0f, 0);
    ReportGLChildValue("noDepth", ReadPixel(device, 4, 4));

    // A half-float target read as floats (A, R, G, B and R, G, B, A) and as
    // its own halves.
    RenderSurface* halves = MakeTarget(device, 82, 2);
    device.BindD3D9RenderTargets(1, &halves, nullptr, 0, -1, false);
    // Alpha is 0 while red is 1, which tells the two channel orders apart: A, R, G, B reads 0101
    // and R, G, B, A reads 1010.
    const ColorRGBA magenta = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(1, &magenta, 1.0f, 0);
    std::string floats;
    for (int32_t format : {6, 20})
    {
        float values[4] = {};
        GfxImageDestination image = {reinterpret_cast<uint8_t*>(values), 1, 1, 16, format};
        floats += device.ReadbackImage(&image, 0, 0, 1, 1, 0, 0) ? "" : "refused";
        // The cast leaves one digit per channel, as the cleared values are exactly 0 or 1.
        for (float value : values)
            floats += std::to_string(static_cast<int>(value));
        floats += " ";
    }
    // Four 16-bit halves make the row 8 bytes long. A half of 1.0 is 0x3C00, which prints as
    // 15360.
    uint16_t words[4] = {};
    GfxImageDestination image = {reinterpret_cast<uint8_t*>(words), 1, 1, 8, 17};
    floats += device.ReadbackImage(&image, 0, 0, 1, 1, 0, 0) ? "" : "refused";
    for (uint16_t word : words)
        floats += std::to_string(word) + ".";
    ReportGLChildValue("halfTarget", floats);
    // The back buffer is bound again before the surfaces are destroyed, so the device isn't left
    // with a freed target bound.
    RenderSurface* colors[1] = {device.GetBackBufferColorSurface().object};
    device.BindD3D9RenderTargets(1, colors, device.GetBackBufferDepthSurface().object, 0, -1, false);
    for (RenderSurface* surface : {color, depth, halves})
    {
        // The platform resources go first, since the second call gives up the surface object that
        // refers to them.
        device.DestroyRenderSurfacePlatform(surface);
        device.DeallocRenderSurface(surface);
    }
}

// Reads the middle of a 640 by 480 window straight from the X server, so it sees what was
// presented and not what the device holds. A display without a window gives -1, which no expected
// colour equals.
long long DisplayPixel(int32_t index, int expected)
{
    DisplayInfo* info = GetDisplayInfo(index);
    PlatformWindow* window = info != nullptr ? info->window : nullptr;
    if (window == nullptr)
        return -1;
    return ReadWindowPixel(static_cast<Display*>(window->GetNativeDisplay()),
                           static_cast<Window>(window->GetNativeWindow()), 320, 240, expected);
}

// Display 1 shows what is cleared while it is active, through a reset of
// the main swap chain and a lost device; a refused swap chain leaves no
// window behind.
void RunDisplays(GfxDeviceD3D9& device)
{
    const ColorRGBA blue = {0.0f, 0.0f, 1.0f, 1.0f};
    // Draws one whole frame that clears display 1 to blue. The main display is selected again
    // before the frame ends, and the result tells whether display 1 could be selected. The clear
    // is issued either way, so the caller has to check that result.
    auto frame = [&device, &blue]()
    {
        device.BeginFrame();
        const bool selected = device.SetActiveDisplay(1);
        device.Clear(1, &blue, 1.0f, 0);
        device.SetActiveDisplay(0);
        device.EndFrame();
        device.PresentFrame();
        return selected;
    };
    // A native device that makes no swap chain: the window goes again.
    {
        // The inner block limits the refusing device to this one attempt; the activations further
        // down need the real one.
        D3D9RecordingDevice refusing;
        ScopedD3D9NativeDevice slot(&refusing);
        ReportGLChildValue("refused", device.ActivateDisplay(1) ? 1 : 0);
    }
    const AdditionalDisplayD3D9* record = FindAdditionalDisplay(1);
    // Both digits must be 1: the display has no window, and its record exists but holds none
    // either.
    ReportGLChildValue("refusedLeft", std::to_string(GetDisplayInfo(1)->window == nullptr) +
                                          std::to_string(record != nullptr && record->window == nullptr));

    // Display 1 has no swap chain yet, so selecting it must fail.
    ReportGLChildValue("closed", device.SetActiveDisplay(1) ? 1 : 0);
    // Only two monitors were added, so index 7 names no display.
    ReportGLChildValue("beyond", device.ActivateDisplay(7) ? 1 : 0);
    ReportGLChildValue("activated", device.ActivateDisplay(1) ? 1 : 0);
    // Activating a display that is already open returns false, and the drawing below shows that it
    // goes on working.
    ReportGLChildValue("again", device.ActivateDisplay(1) ? 1 : 0);
    ReportGLChildValue("selected", frame() ? 1 : 0);
    // Read after a frame has switched back to display 0, this must be the main back buffer, not
    // the surface of display 1.
    ReportGLChildValue("mainAfter", device.GetActiveRenderColorSurface(0).object->backBuffer);
    ReportGLChildValue("pixel", DisplayPixel(1, 0x0000FF));

    // A new size of the main swap chain with the display open.
    int32_t color = 0, display = 0, depth = 0;
    // Only the main swap chain gets the new size. The next frame then shows whether display 1
    // still presents.
    ReportGLChildValue("resized", InitializeOrResetD3D9Device(&device, nullptr, 400, 300, 400, 300, 0, false, 0, &color,
                                                              &display, &depth)
                                      ? 1
                                      : 0);
    frame();
    ReportGLChildValue("pixelAfterResize", DisplayPixel(1, 0x0000FF));

    // A lost device drops the display's swap chain for the reset and makes it again.
    LoseD3D9Device(GetD3D9Device());
    device.PresentFrame();
    device.HandleInvalidState();
    // Recovery takes two calls here. The result of the first is dropped, and the second must
    // report success.
    const bool recovered = device.HandleInvalidState();
    record = FindAdditionalDisplay(1);
    // The first digit is the device's own recovery and the second says that display 1 has a swap
    // chain again, so "11" needs both.
    ReportGLChildValue("recovered",
                       std::to_string(recovered) + std::to_string(record != nullptr && record->swapChain != nullptr));
    frame();
    ReportGLChildValue("pixelAfterLoss", DisplayPixel(1, 0x0000FF));
}
} // namespace

// Runs in a child process started by the fixture's Run, hence the DISABLED_ prefix, which keeps it
// out of ordinary runs. It picks a scenario from the environment, creates the device, runs the
// scenario, tears everything down and reports named values. Nearly all expectations on those
// values are in the parent tests.
TEST(GfxDeviceD3D9DisplaysChild, DISABLED_Scenario)
{
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    EveryInstanceValidation hook;
    // Installed before the device is created, so that creation is covered too.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    DisplayBackend& previous = GetDisplayBackend();
    HeadlessDisplayBackend monitors;
    // Two monitors of equal size give display indices 0 and 1. At 640 by 480, the point that
    // DisplayPixel reads is the centre.
    monitors.AddMonitor("Left", 0, 0, 640, 480);
    monitors.AddMonitor("Second", 0, 0, 640, 480);
    const bool displays = strcmp(scenario, "displays") == 0;
    if (displays)
    {
        // The monitors must be enumerated before the device exists, since the scenario activates
        // display 1 by its index.
        SetDisplayBackend(&monitors);
        EnumerateDisplays(monitors);
    }
    // Must come before the device is created, because that is when the entry point is looked up.
    if (strcmp(scenario, "perfhud") == 0)
        ReplacePlatformEntryPoint("d3d9.dll", "Direct3DCreate9", reinterpret_cast<void*>(&CreatePerfHUDDirect3D9));
    GfxDevice* made = CreateGfxDeviceD3D9(false);
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    // The first figure is only a yes or no, as the number of hardware checks may vary; the other
    // two are exact counts.
    ReportGLChildValue("checks", std::to_string(PerfHUDDirect3D9::checks[0] > 0) + " " +
                                     std::to_string(PerfHUDDirect3D9::checks[1]) + " " +
                                     std::to_string(PerfHUDDirect3D9::creations));
    if (made != nullptr)
    {
        GfxDeviceD3D9& device = *static_cast<GfxDeviceD3D9*>(made);
        SetRealGfxDevice(made);
        SetRealGfxDeviceThread();
        if (strcmp(scenario, "clears") == 0)
            RunClears(device);
        if (displays)
            RunDisplays(device);
        // The global pointer is cleared before the device is destroyed, so nothing can reach a
        // dead device through it.
        SetRealGfxDevice(nullptr);
        // The destructor is called by hand and the memory then returned under its label, as it
        // comes from the labelled allocator and not from plain new.
        device.~GfxDeviceD3D9();
        LabelFree(made, kMemGfxDevice);
    }
    // Read after the device is gone but before the previous backend is enumerated again, which
    // would replace the display list. No display at all counts as gone too, as in scenarios
    // without added monitors.
    ReportGLChildValue("windowGone", GetDisplayInfo(1) == nullptr || GetDisplayInfo(1)->window == nullptr ? 1 : 0);
    ReportGLChildValue("unloaded", GetD3D9() == nullptr ? 1 : 0);
    if (displays)
    {
        // The added monitors live in a local object, so the previous backend has to be back in
        // place before this function returns.
        SetDisplayBackend(&previous);
        EnumerateDisplays(previous);
    }
    ResetGfxDeviceSelection();
    // Checked last, so validation messages raised while the device was being destroyed count as
    // well.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

class GfxDeviceD3D9DisplaysTest : public ::testing::Test
{
protected:
    // Skipping in SetUp keeps the test body from running, so no child process is started without
    // the driver.
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    // Runs one scenario in a child process and returns its reported values and output. The checks
    // common to all scenarios are made here: a failed expectation in the child shows up in its
    // exit code, and reported validation messages fail the parent. An empty display name leaves
    // DISPLAY as it was.
    static GLChildResult Run(const std::string& scenario, const std::string& display = "")
    {
        std::vector<std::string> environment = D3D12Environment(scenario);
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        GLChildResult r = RunGLChildTest("GfxDeviceD3D9DisplaysChild.DISABLED_Scenario", environment);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        return r;
    }
};

TEST_F(GfxDeviceD3D9DisplaysTest, ClearsFollowTheBoundDepthSurfaceAndFloatTargetsReadBack)
{
    const GLChildResult r = Run("clears");
    // Fatal, because the remaining values are reported only if a device was created.
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_FALSE(r.Has("colorFailed")) << r.Get("colorFailed");
    EXPECT_EQ(r.Get("d16"), "255 0 0 255");
    EXPECT_EQ(r.Get("noDepth"), "0 255 0 255");
    // (1, 0, 1, 0) as A R G B floats, R G B A floats and R G B A halves.
    EXPECT_EQ(r.Get("halfTarget"), "0101 1010 15360.0.15360.0.");
}

TEST_F(GfxDeviceD3D9DisplaysTest, AnAdapterDescribedPerfHUDAsksForTheReferenceDeviceWhichIsRefused)
{
    const GLChildResult r = Run("perfhud");
    EXPECT_EQ(r.Get("made"), "0");
    // The hardware check of loading passes; the reference one of the PerfHUD
    // adapter is refused before any device is made.
    EXPECT_EQ(r.Get("checks"), "1 1 0");
    // This text is printed by the device code and not reported as a named value, so it is looked
    // up in the raw output.
    EXPECT_NE(r.output.find("d3d: no support for this device type (accelerated/ref)\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.Get("unloaded"), "1");
}

TEST_F(GfxDeviceD3D9DisplaysTest, ASecondaryDisplayShowsWhatIsClearedWhileActiveThroughResetsAndLoss)
{
    // Declared before the child runs and kept to the end of the test, as the child's windows live
    // on this server.
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    const GLChildResult r = Run("displays", xvfb.Display());
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("refused"), "0");
    EXPECT_EQ(r.Get("refusedLeft"), "11");
    EXPECT_EQ(r.Get("closed"), "0");
    EXPECT_EQ(r.Get("beyond"), "0");
    EXPECT_EQ(r.Get("activated"), "1") << r.output;
    EXPECT_EQ(r.Get("again"), "0");
    EXPECT_EQ(r.Get("selected"), "1");
    EXPECT_EQ(r.Get("mainAfter"), "1");
    // Pixels are reported as decimal numbers, so blue, 0x0000FF, arrives as "255".
    EXPECT_EQ(r.Get("pixel"), std::to_string(0x0000FF));
    EXPECT_EQ(r.Get("resized"), "1") << r.output;
    EXPECT_EQ(r.Get("pixelAfterResize"), std::to_string(0x0000FF));
    EXPECT_EQ(r.Get("recovered"), "11") << r.output;
    EXPECT_EQ(r.Get("pixelAfterLoss"), std::to_string(0x0000FF));
    // Destroying the device must also close the window of display 1, which the scenario never
    // closes itself.
    EXPECT_EQ(r.Get("windowGone"), "1");
    EXPECT_EQ(r.Get("unloaded"), "1");
}
