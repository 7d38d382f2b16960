/*
 * Forwards the Direct3D 11 device's VR needs to whatever GetVRDeviceInterface returns, looked up
 * afresh on each call, so no state is kept here. With no VR device, every function falls back to
 * ordinary behaviour. A surface's address is passed both when its texture is requested and when it
 * is released.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11VRDevice.h"

#include <algorithm>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"

namespace
{
// A colour surface whose texture the VR device provides.
constexpr int32_t kSurfaceVR = 0x400;
} // namespace

bool RequestD3D11VREyeTexture(ID3D11Device& device, RenderSurfaceD3D11& surface)
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    // True means only that nothing failed, so the caller must look at surface.texture to learn
    // whether one was supplied. A texture already present is never replaced.
    if (vr == nullptr || (surface.flags & kSurfaceVR) == 0 || surface.texture != nullptr)
        return true;
    VREyeSurfaceDescription description;
    description.textureId = surface.textureID.m_ID;
    description.width = surface.width;
    description.height = surface.height;
    // A depth or sample count of 0 is sent as 1, while a depth of 2 stays two slices.
    description.slices = std::max(surface.depth, 1);
    description.samples = std::max(surface.samples, 1);
    description.flags = static_cast<uint32_t>(surface.flags);
    bool flag = false;
    ID3D11Resource* texture = nullptr;
    if (!vr->CreateEyeSurface(&device, &surface, description, &flag, &texture))
        return true;
    if (texture == nullptr)
    {
        LogMessage("InitD3D11RenderColorSurface: VRDevice said it created a texture, but the texture is NULL. VR "
                   "platform drivers may be running with elevated privileges.",
                   0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return false;
    }
    surface.texture = texture;
    return true;
}

void ReleaseD3D11VREyeTexture(RenderSurfaceD3D11& surface)
{
    // Tests the flag, not who made the texture, so surfaces the runtime declined are reported too.
    if ((surface.flags & kSurfaceVR) == 0)
        return;
    if (VRDeviceInterface* vr = GetVRDeviceInterface())
        vr->DestroyEyeSurface(&surface);
}

bool D3D11VRDevicePresents()
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    return vr != nullptr && vr->DevicePacesFrames();
}

int D3D11BackBufferDepthFormat()
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    return vr != nullptr ? vr->GetEyeDepthFormat() : 2;
}
