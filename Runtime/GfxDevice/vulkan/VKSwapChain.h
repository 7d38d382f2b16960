#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

class DeferredReleaseQueue;
class VKImage;
struct VKContext;

// The swap chain of the player window with one image object per swap-chain
// image, so that the back buffer is a render target like any other.
class VKSwapChain final : public VKPresenterInterface
{
public:
    VKSwapChain(VKContext& context, DeferredReleaseQueue* releaseQueue);
    ~VKSwapChain();
    VKSwapChain(const VKSwapChain&) = delete;
    VKSwapChain& operator=(const VKSwapChain&) = delete;

    bool InitOrReset(const SwapChainParams& params);
    // Re-creates the swap chain once when it is out of date.
    VkResult Acquire(VkSemaphore semaphore, uint32_t& imageIndex);
    VkResult Present(VkSemaphore waitSemaphore, uint32_t imageIndex);
    void PresentImage(int32_t imageIndex, VkSemaphore waitSemaphore) override
    {
        Present(waitSemaphore, uint32_t(imageIndex));
    }
    void Teardown();

    VKImage* GetImage(uint32_t index) const;
    uint32_t GetImageCount() const { return uint32_t(m_Target.images.Size()); }
    VKSwapChainTarget& GetTarget() { return m_Target; }
    VkExtent2D GetExtent() const { return m_Extent; }
    VkFormat GetFormat() const { return m_Format; }
    const SwapChainParams& GetParams() const { return m_Params; }
    VkSwapchainKHR GetHandle() const { return m_Swapchain; }

private:
    void Create();
    VkResult AcquireLocked(VkSemaphore semaphore, uint32_t& imageIndex);

    VkExtent2D m_Extent = {};
    CriticalSection m_Lock;
    VkSwapchainKHR m_Swapchain = VK_NULL_HANDLE;
    VkSurfaceKHR m_Surface = VK_NULL_HANDLE;
    VKSwapChainTarget m_Target;
    VkFormat m_Format = VK_FORMAT_UNDEFINED;
    VKContext& m_Context;
    DeferredReleaseQueue* m_ReleaseQueue;
    SwapChainParams m_Params;
};

// The first wanted-kind format the surface reports: sRGB in linear colour
// space, any other in gamma; the first format when none is of that kind.
VkSurfaceFormatKHR ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, uint32_t count, bool linear);
VkPresentModeKHR ChoosePresentMode(const VkPresentModeKHR* modes, uint32_t count, int vSyncCount);
uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities);
// The back buffer's sample count for a request, from the counts supported.
uint32_t ChooseBackBufferSamples(int requested, VkSampleCountFlags supported);
