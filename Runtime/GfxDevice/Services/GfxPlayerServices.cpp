// The graphics device's part of the player's start-up and shut-down.
#include "Runtime/GfxDevice/Services/GfxPlayerServices.h"

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
class PlayerGraphics final : public PlayerGraphicsInterface
{
public:
    // The command line decides the device's API; its back end may start
    // once the player asks.
    void ApplyGraphicsCommandLine() override { ApplyGfxDeviceCommandLine(); }
    void StartGraphicsWarmUp() override { StartGfxDeviceWarmUps(); }
    bool InitializeGraphicsDevice() override
    {
        const bool made = InitializeGfxDevice(0) != nullptr;
        DiscardGfxDeviceWarmUps();
        return made;
    }
    void DestroyGraphicsDevice() override { DestroyGfxDevice(); }
    // The caps of this build's devices carry no vertical-sync frame count:
    // the frame limiter paces every frame.
    int GetDeviceVSyncInterval() override { return 0; }
};

PlayerGraphics s_Graphics;

class MainWindowMessagePump final : public GfxWindowMessagePumpInterface
{
public:
    bool PumpsMessages() override { return true; }
    void PumpMessages() override { PumpMainWindowMessages(); }
};

MainWindowMessagePump s_MessagePump;
} // namespace

void InstallPlayerGraphicsServices()
{
    PlayerGraphicsSeam().Install(&s_Graphics);
    // The main window's events keep moving while the client waits for a present.
    GfxWindowMessagePumpSeam().Install(&s_MessagePump);
}
