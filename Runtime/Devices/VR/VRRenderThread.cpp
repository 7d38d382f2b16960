// What the VR device does on the graphics device's rendering thread, and the
// eye texture surfaces the graphics devices make through it.
#include <cstring>

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"

namespace
{
constexpr int kRendererD3D12 = 18;
constexpr int kRendererVulkan = 21;
} // namespace

void VRActiveDevice::SendRenderThreadEvent(int event, uint32_t value)
{
    VRGraphicsDeviceSeam().Get().SendRenderThreadEvent(event, value);
}

void VRActiveDevice::WaitForRenderThread()
{
    VRGraphicsDeviceInterface& graphics = VRGraphicsDeviceSeam().Get();
    graphics.WaitOnCPUFence(graphics.InsertCPUFence());
}

void VRActiveDevice::OnRenderThreadEvent(int event, uint32_t value)
{
    VRGraphicsDeviceInterface& graphics = VRGraphicsDeviceSeam().Get();
    graphics.BeginNativePluginCall();
    // Direct3D 12 and Vulkan: the frame's work reaches the GPU before the
    // runtime takes the eyes (flush mode 1 waits for it at the frame's end).
    const int kind = graphics.GetRendererKind();
    const bool flushes = kind == kRendererD3D12 || kind == kRendererVulkan;
    if (flushes && event == kVRRenderFrameRendered && m_Info.gpuFlushMode == 1)
        graphics.FinishDevice();
    if (flushes && event == kVRRenderFramePresented && (m_Info.gpuFlushMode == 1 || m_Info.gpuFlushMode == 2))
        graphics.FlushDevice();
    if (m_Info.OnRenderThreadEvent != nullptr)
        m_Info.OnRenderThreadEvent(event, value);
    graphics.EndNativePluginCall();
}

bool VRActiveDevice::CreateEyeSurface(void* argument, void* surface, const VREyeSurfaceDescription& description,
                                      bool* flag, void* nativeTexture)
{
    VREyeSurfaces::Entry entry;
    if (!m_EyeSurfaces.Attach(description.textureId, surface, entry))
        return false;
    if (flag != nullptr)
        *flag = !entry.singlePassInstancing;
    if (m_Info.CreateEyeTexture == nullptr)
        return false;
    const VREyeTextureSurface shape{description.width, description.height, description.slices, description.samples,
                                    uint8_t((description.flags >> 2) & 1u)};
    return m_Info.CreateEyeTexture(entry.eye, entry.set, argument, entry.layout, &shape, nativeTexture);
}

bool VRActiveDevice::DestroyEyeSurface(void* surface)
{
    VREyeSurfaces::Entry entry;
    if (m_EyeSurfaces.Detach(surface, entry) && m_Info.DestroyEyeTexture != nullptr)
        m_Info.DestroyEyeTexture(entry.eye, entry.set);
    return false;
}

SORVI_DEFINE_SEAM(VRGraphicsDeviceSeam, VRGraphicsDeviceInterface, NullVRGraphicsDeviceInterface, Devices, kRequired)
