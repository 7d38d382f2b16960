#include "Runtime/Devices/VR/VRPlayerHooks.h"

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
// The installed device at the player's start-up and pause.
class VRPlayerDevice final : public PlayerVRDeviceInterface
{
public:
    // In place of the first scene's load: a device that wants its splash
    // shows it, and the splash loads the first scene once it is done.
    bool StartVRSplash() override
    {
        VRDeviceInterface* device = GetVRDeviceInterface();
        if (device == nullptr || !device->WantsSplash())
            return false;
        device->CreateSplash();
        return true;
    }
    bool AllowPause(int pauseState) override
    {
        VRDeviceInterface* device = GetVRDeviceInterface();
        return device == nullptr || device->AllowPause(pauseState);
    }
    void SetPaused(bool paused) override
    {
        if (VRDeviceInterface* device = GetVRDeviceInterface())
            device->SetPaused(paused);
    }
    // A headset shows the game while the desktop window has no focus; the
    // runtime's own focus decides the pause then.
    bool RequiresRunInBackground() override
    {
        VRDeviceInterface* device = GetVRDeviceInterface();
        return device != nullptr && device->IsActive() && device->IsHeadMounted();
    }
};

VRPlayerDevice s_PlayerDevice;

// The eye textures live on the graphics device: the output stops before the
// device lets its resources go.
void StopVROutputBeforeGraphicsRelease()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->Deactivate();
}

void ApplyVRAudioDevicesAfterAudioReinit()
{
    if (VRActiveDevice* device = VRDevice::GetActiveDevice())
        device->ApplyAudioDevices();
}
} // namespace

void RegisterVRPlayerHooks()
{
    PlayerVRDeviceSeam().Install(&s_PlayerDevice);
    GetGlobalCallbacks().graphicsResourcesReleased.Register(&StopVROutputBeforeGraphicsRelease);
    GetGlobalCallbacks().audioOutputReinitialized.Register(&ApplyVRAudioDevicesAfterAudioReinit);
}

void UnregisterVRPlayerHooks()
{
    if (PlayerVRDeviceSeam().Installed() == &s_PlayerDevice)
        PlayerVRDeviceSeam().Install(nullptr);
    GetGlobalCallbacks().graphicsResourcesReleased.Unregister(&StopVROutputBeforeGraphicsRelease);
    GetGlobalCallbacks().audioOutputReinitialized.Unregister(&ApplyVRAudioDevicesAfterAudioReinit);
}
