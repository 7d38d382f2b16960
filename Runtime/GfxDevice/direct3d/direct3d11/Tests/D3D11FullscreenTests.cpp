#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/Shell/Window/ScreenManager.h"

// Exclusive full screen comes back when the window is activated again, as
// the screen manager asks it of the device the player made.

namespace
{
char FullscreenState(GfxDeviceD3D11& device)
{
    BOOL fullscreen = FALSE;
    device.GetSwapChain()->GetFullscreenState(&fullscreen, nullptr);
    return fullscreen != FALSE ? '1' : '0';
}

// A headless mode of 640 x 480, exclusive full screen or windowed.
void SetMode(GfxDeviceD3D11& device, bool exclusive)
{
    SwapChainParams params;
    params.width = params.windowWidth = 640;
    params.height = params.windowHeight = 480;
    params.shellFlags[0] = exclusive ? 1 : 0;
    int32_t values[3] = {};
    device.SetWindowSwapChain(&params, values);
}
} // namespace

TEST(D3D11FullscreenChild, DISABLED_RestoredOnActivation)
{
    D3D11ChildValidation validation;
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    InitializeGfxDevice(0);
    auto* device = dynamic_cast<GfxDeviceD3D11*>(GetRealGfxDevice());
    ReportGLChildValue("made", device != nullptr ? 1 : 0);
    if (device == nullptr)
    {
        DestroyGfxDevice();
        return;
    }
    if (GetGfxDevice() != device)
        ReportGLChildValue("threaded", 1);
    WindowsScreenManager screen;
    // Per step: the state after the change, then after the activation. The
    // test's own calls own the device as the screen's do (a threaded
    // client's worker owns it otherwise).
    std::string states;
    const auto owned = [&](auto work)
    {
        GetGfxDevice()->AcquireThreadOwnership();
        work();
        GetGfxDevice()->ReleaseThreadOwnership();
    };
    const auto step = [&](auto change)
    {
        owned(
            [&]
            {
                change();
                states += FullscreenState(*device);
            });
        screen.OnWindowActivated();
        owned([&] { states += FullscreenState(*device); });
        states += ' ';
    };
    // Windowed stays windowed.
    step([] {});
    // Exclusive full screen, then lost to another window: back in it.
    step([&] { SetMode(*device, true); });
    step([&] { device->GetSwapChain()->SetFullscreenState(FALSE, nullptr); });
    // Windowed again by the player's choice: activation leaves it so.
    step([&] { SetMode(*device, false); });
    ReportGLChildValue("states", states);
    DestroyGfxDevice();
    ReportGLChildValue("cleaned", GetD3D11Device() == nullptr ? 1 : 0);
}

TEST(D3D11FullscreenTest, ExclusiveFullscreenComesBackWhenTheWindowIsActivated)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // Directly and behind the threaded client.
    for (const char* threading : {"-force-gfx-direct", "-force-gfx-mt"})
    {
        SCOPED_TRACE(threading);
        const GLChildResult r =
            RunCleanD3D11DeviceChild("D3D11FullscreenChild.DISABLED_RestoredOnActivation", "fullscreen",
                                     std::string("-force-d3d11 -force-gfx-without-build ") + threading);
        EXPECT_EQ(r.Get("states"), "00 11 01 00 ");
        EXPECT_EQ(r.Has("threaded"), std::string(threading) == "-force-gfx-mt");
    }
}
