#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// The Vulkan device's handles as a runtime needs them to take its images.
struct VRVulkanHandles
{
    uint64_t instance = 0;
    uint64_t physicalDevice = 0;
    uint64_t device = 0;
    uint64_t queue = 0;
    uint32_t queueFamilyIndex = 0;
};

// The graphics device as the VR layer drives it, installed by the graphics
// device area. The first group runs on the main thread; the second on the
// rendering thread, inside a render-thread event, on the real device.
class VRGraphicsDeviceInterface
{
public:
    virtual bool IsGraphicsDeviceCreated() = 0;
    // True when the device is in an invalid state it cannot leave (a lost
    // device that does not come back).
    virtual bool IsDeviceStateLost() = 0;
    // A render-thread event: the threaded device records it and its worker
    // replays it; the real device hands it to the VR device's
    // OnRenderThreadEvent.
    virtual void SendRenderThreadEvent(int event, uint32_t value) = 0;
    // 0 on a device without a rendering thread.
    virtual uint32_t InsertCPUFence() = 0;
    virtual void WaitOnCPUFence(uint32_t fence) = 0;
    // The eyes the next draws go to, as the camera code numbers them: 1 the
    // left, 2 the right, 3 both.
    virtual void SetStereoActiveEye(int eyeMask) = 0;
    // On a stereo swap chain: the eye's back buffer (0 left, 1 right).
    virtual void SelectStereoBackBuffer(int eye) = 0;

    virtual void BeginNativePluginCall() = 0;
    virtual void EndNativePluginCall() = 0;
    // The real device's GraphicsApiKind; -1 without one.
    virtual int GetRendererKind() = 0;
    // Hands the recorded work to the GPU; Finish waits until it is idle.
    virtual void FlushDevice() = 0;
    virtual void FinishDevice() = 0;
    // False on other renderers.
    virtual bool GetVulkanDeviceInfo(VRVulkanHandles& handles) = 0;

protected:
    ~VRGraphicsDeviceInterface() = default;
};

class NullVRGraphicsDeviceInterface final : public VRGraphicsDeviceInterface
{
public:
    bool IsGraphicsDeviceCreated() override { return false; }
    bool IsDeviceStateLost() override { return false; }
    void SendRenderThreadEvent(int, uint32_t) override {}
    uint32_t InsertCPUFence() override { return 0; }
    void WaitOnCPUFence(uint32_t) override {}
    void SetStereoActiveEye(int) override {}
    void SelectStereoBackBuffer(int) override {}
    void BeginNativePluginCall() override {}
    void EndNativePluginCall() override {}
    int GetRendererKind() override { return -1; }
    void FlushDevice() override {}
    void FinishDevice() override {}
    bool GetVulkanDeviceInfo(VRVulkanHandles&) override { return false; }
};

Seam<VRGraphicsDeviceInterface>& VRGraphicsDeviceSeam();
