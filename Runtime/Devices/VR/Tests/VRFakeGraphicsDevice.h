/*
 * Stands in for the graphics device on a single thread, keeping an ordered log by which a test can
 * check, for instance, that a wait follows its fence. Public fields choose the device's state and
 * renderer kind.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// A graphics device whose rendering thread is the caller's: render-thread
// events reach the installed VR device at once, and every fence, wait,
// flush and native call bracket is written into the log.
class FakeVRGraphicsDevice final : public VRGraphicsDeviceInterface
{
public:
    bool IsGraphicsDeviceCreated() override { return created; }
    bool IsDeviceStateLost() override { return lost; }
    void SendRenderThreadEvent(int event, uint32_t value) override
    {
        // Without an installed VR device the event is dropped and leaves no trace in the log.
        if (VRDeviceInterface* vr = GetVRDeviceInterface())
            vr->OnRenderThreadEvent(event, value);
    }
    uint32_t InsertCPUFence() override
    {
        // Counted up before use, so the first fence is 1 and the logged number equals the returned
        // one.
        log.push_back("fence " + std::to_string(++fences));
        return fences;
    }
    void WaitOnCPUFence(uint32_t fence) override { log.push_back("wait " + std::to_string(fence)); }
    void SetStereoActiveEye(int eyeMask) override { log.push_back("eye mask " + std::to_string(eyeMask)); }
    void SelectStereoBackBuffer(int eye) override { log.push_back("back buffer " + std::to_string(eye)); }
    // Brackets change only this counter, which is back at 0 when each begin had its end.
    void BeginNativePluginCall() override { ++nativeDepth; }
    void EndNativePluginCall() override { --nativeDepth; }
    int GetRendererKind() override { return rendererKind; }
    void FlushDevice() override { log.push_back("flush"); }
    void FinishDevice() override { log.push_back("finish"); }
    bool GetVulkanDeviceInfo(VRVulkanHandles& handles) override
    {
        // For kinds other than 21, which includes the initial 17, handles stays untouched.
        if (rendererKind != 21)
            return false;
        handles = vulkan;
        return true;
    }

    std::vector<std::string> log;
    bool created = true;
    bool lost = false;
    int rendererKind = 17;
    uint32_t fences = 0;
    int nativeDepth = 0;
    VRVulkanHandles vulkan{0x1000, 0x2000, 0x3000, 0x4000, 7};
};
