// The graphics device's part of the player's start-up and shut-down.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shell/PlayerServices.h"

namespace
{
bool InitializePlayerGraphicsDevice()
{
    // Success means that a device pointer came back; null reports failure.
    return InitializeGfxDevice(0) != nullptr;
}

// Exists for its initializer, which fills the player's graphics entries during static
// initialization; the int itself carries no information.
[[maybe_unused]] const int s_Installed = []
{
    PlayerServices& services = GetPlayerServices();
    services.applyGraphicsCommandLine = &ApplyGfxDeviceCommandLine;
    services.initializeGraphicsDevice = &InitializePlayerGraphicsDevice;
    services.destroyGraphicsDevice = &DestroyGfxDevice;
    services.isGraphicsDeviceCreated = &IsGfxDeviceCreated;
    return 0;
}();
} // namespace
