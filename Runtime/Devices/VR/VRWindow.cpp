// The output window of the VR device, made again on request.
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

void VRActiveDevice::RecreateWindow(bool destroyFirst)
{
    if (!m_Active)
        return;
    // The request still goes to the device: it knows best what it can do.
    if (!destroyFirst && VRGraphicsDeviceSeam().Get().IsDeviceStateLost())
        LogString("Could not recreate VR window because GfxDevice is in an invalid state (device lost)");
    SendRenderThreadEvent(kVRRenderRecreateOutput, destroyFirst ? 1u : 0u);
}
