// The graphics device as the VR layer drives it: render-thread events, CPU
// fences, the native call bracket, flushes and the Vulkan handles.
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Calls reach the device in two ways. Events, fences and eye selection go through GetGfxDevice,
// while the native call bracket, flushes, renderer kind and Vulkan handles use GetRealGfxDevice,
// the device behind a threaded client. Each method looks the device up again, so no pointer
// outlives a device change.
class GfxVRServices final : public VRGraphicsDeviceInterface
{
public:
    bool IsGraphicsDeviceCreated() override { return IsGfxDeviceCreated() && GetGfxDevice() != nullptr; }
    bool IsDeviceStateLost() override
    {
        GfxDevice* device = GetGfxDevice();
        // Asking also attempts recovery: HandleInvalidState runs only when the state is invalid,
        // and the device counts as lost only if that fails. With no device the answer is false.
        return device != nullptr && !device->IsValidState() && !device->HandleInvalidState();
    }
    void SendRenderThreadEvent(int event, uint32_t value) override
    {
        // The number itself travels in the pointer argument: 5 arrives as a pointer whose integer
        // value is 5, so the receiver must convert it back and never dereference it.
        if (GfxDevice* device = GetGfxDevice())
            device->ForwardToVRDevice(event, reinterpret_cast<void*>(uintptr_t(value)));
    }
    uint32_t InsertCPUFence() override
    {
        GfxDevice* device = GetGfxDevice();
        return device != nullptr ? device->InsertCPUFence() : 0;
    }
    void WaitOnCPUFence(uint32_t fence) override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->WaitOnCPUFence(fence);
    }
    void SetStereoActiveEye(int eyeMask) override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->SetStereoActiveEye(eyeMask);
    }
    // Only a window that got its stereo format has a right back buffer;
    // without one both eyes draw into the one back buffer.
    void SelectStereoBackBuffer(int eye) override
    {
        WindowsScreenManager* screen = GetScreenManager();
        GfxDevice* device = GetGfxDevice();
        if (device != nullptr && screen != nullptr && screen->IsStereoscopic())
            device->SetStereoEyeBackBuffer(eye);
    }
    void BeginNativePluginCall() override
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->BeginNativePluginCall();
    }
    void EndNativePluginCall() override
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->EndNativePluginCall();
    }
    // Without a device this gives -1, which plug-ins also receive through RendererKindForPlugins.
    int GetRendererKind() override
    {
        GfxDevice* device = GetRealGfxDevice();
        return device != nullptr ? int(device->GetRenderer()) : -1;
    }
    void FlushDevice() override
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->Flush();
    }
    void FinishDevice() override
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->Finish();
    }
    bool GetVulkanDeviceInfo(VRVulkanHandles& handles) override
    {
        GfxDevice* device = GetRealGfxDevice();
        GfxNativeDeviceHandles native;
        // The renderer is checked before the handles are requested, and on any failure the
        // caller's handles stay untouched.
        if (device == nullptr || device->GetRenderer() != kGfxApiVulkan || !device->GetNativeDeviceHandles(&native))
            return false;
        handles.instance = native.instance;
        handles.physicalDevice = native.physicalDevice;
        handles.device = native.device;
        handles.queue = native.queue;
        handles.queueFamilyIndex = native.queueFamilyIndex;
        return true;
    }
};

GfxVRServices s_GfxVRServices;

// The graphics interface device modules find in the plug-in interface
// registry: the renderer's kind.
int RendererKindForPlugins()
{
    return s_GfxVRServices.GetRendererKind();
}
// Static storage, because the registry is given this object's address rather than a temporary.
VRGraphicsKindInterface s_GraphicsKindInterface{&RendererKindForPlugins};
} // namespace

void InstallGfxVRServices()
{
    VRGraphicsDeviceSeam().Install(&s_GfxVRServices);
    // Without a registry the seam is still installed; just the plug-in lookup is absent.
    if (PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry())
        registry->RegisterInterface(kVRGraphicsKindGUID, &s_GraphicsKindInterface);
}
