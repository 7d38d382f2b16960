/*
 * Builds the window's surface and swap chain, wraps the chain's images and passes them through
 * acquire and present. InitOrReset removes what exists, keeps the parameters and lets Create
 * choose format, present mode and image count from what the surface offers. Acquire rebuilds an
 * out-of-date chain from those kept parameters; Present only reports the state. Both hold m_Lock,
 * and both answer VK_ERROR_OUT_OF_DATE_KHR while there is no swap chain.
 */
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

using namespace VulkanEntryPoints;

namespace
{
constexpr const char kSwapChainSource[] = "Runtime/GfxDevice/vulkan/VKSwapChain";
constexpr VkImageUsageFlags kSwapChainUsage = 0x13;

// Covers the uncompressed 8-bit sRGB formats; any other format, block-compressed sRGB included,
// gives false.
bool IsSRGB8(VkFormat format)
{
    switch (format)
    {
    case VK_FORMAT_R8_SRGB:
    case VK_FORMAT_R8G8_SRGB:
    case VK_FORMAT_R8G8B8_SRGB:
    case VK_FORMAT_B8G8R8_SRGB:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
        return true;
    default:
        return false;
    }
}
} // namespace

VkSurfaceFormatKHR ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, uint32_t count, bool linear)
{
    // Linear rendering wants an sRGB format, so that the hardware encodes on write; otherwise a
    // format without that encoding is wanted. From B8G8R8A8_UNORM and B8G8R8A8_SRGB, linear takes
    // the second and non-linear the first. Among several matches the surface's own order decides.
    for (uint32_t i = 0; i < count; ++i)
        if (IsSRGB8(formats[i].format) == linear)
            return formats[i];
    // Nothing of the wanted kind: the surface's first format rather than none.
    if (count > 0)
        return formats[0];
    return VkSurfaceFormatKHR{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
}

VkPresentModeKHR ChoosePresentMode(const VkPresentModeKHR* modes, uint32_t count, int vSyncCount)
{
    // The lists run from most to least wanted. Neither synced mode tears. Only zero or non-zero
    // counts here: with IMMEDIATE and FIFO on offer, a vSyncCount of 2 gives FIFO and 0 gives
    // IMMEDIATE.
    static const VkPresentModeKHR kSynced[] = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
    static const VkPresentModeKHR kUnsynced[] = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR,
                                                 VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
    const VkPresentModeKHR* wanted = vSyncCount != 0 ? kSynced : kUnsynced;
    // These counts must follow the lengths of the two arrays above.
    const uint32_t wantedCount = vSyncCount != 0 ? 2 : 4;
    for (uint32_t w = 0; w < wantedCount; ++w)
        for (uint32_t i = 0; i < count; ++i)
            if (modes[i] == wanted[w])
                return wanted[w];
    // Vulkan requires every surface that can present to support FIFO, so this holds even for an
    // empty list.
    return VK_PRESENT_MODE_FIFO_KHR;
}

uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities)
{
    uint32_t count = 3;
    // A maxImageCount of 0 means no upper limit. Limits of 2 to 0 give 3 images, 2 to 2 give 2,
    // and 4 to 8 give 4.
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < count)
        count = capabilities.maxImageCount;
    if (count < capabilities.minImageCount)
        count = capabilities.minImageCount;
    return count;
}

uint32_t ChooseBackBufferSamples(int requested, VkSampleCountFlags supported)
{
    if (requested < 2)
        return 1;
    // A power-of-two sample count has the same value as its Vulkan flag bit, so the number itself
    // can be tested against the mask.
    uint32_t samples = uint32_t(requested);
    if ((supported & samples) != 0)
        return samples;
    // Two samples go up to four before falling back to none: a request for 2 with support for 1
    // and 4 gives 4.
    if (samples == 2 && (supported & 4) != 0)
        return 4;
    // Halves until a supported count is found: a request for 8 with support for 1 and 4 gives 4,
    // and with support for 1 alone gives 1.
    while (samples >= 2 && (supported & samples) == 0)
        samples >>= 1;
    return samples >= 2 ? samples : 1;
}

VKSwapChain::VKSwapChain(VKContext& context, DeferredReleaseQueue* releaseQueue)
    : m_Context(context), m_ReleaseQueue(releaseQueue)
{
}

VKSwapChain::~VKSwapChain()
{
    Teardown();
    m_Lock.Destroy();
}

// Does not take m_Lock itself, since AcquireLocked already holds it when it calls here. The GPU
// must be done with the old images, because Teardown destroys their views at once.
bool VKSwapChain::InitOrReset(const SwapChainParams& params)
{
    // The surface is tested too, because a failed swap chain creation leaves a surface behind on
    // its own.
    if (m_Swapchain != VK_NULL_HANDLE || m_Surface != VK_NULL_HANDLE)
        Teardown();
    m_Params = params;
    Create();
    return true;
}

void VKSwapChain::Create()
{
    VkXlibSurfaceCreateInfoKHR surfaceInfo = {};
    surfaceInfo.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    surfaceInfo.dpy = static_cast<Display*>(m_Params.display);
    surfaceInfo.window = m_Params.window;
    if (vkCreateXlibSurfaceKHR == nullptr ||
        vkCreateXlibSurfaceKHR(m_Context.instance, &surfaceInfo, nullptr, &m_Surface) != VK_SUCCESS)
    {
        // Teardown destroys any surface that is not null, so a failed creation must leave none.
        m_Surface = VK_NULL_HANDLE;
        return;
    }
    VkSurfaceCapabilitiesKHR capabilities = {};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_Context.physicalDevice, m_Surface, &capabilities);
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_Context.physicalDevice, m_Context.queueFamilyIndex, m_Surface, &supported);
    m_Extent = capabilities.currentExtent;

    // The first call, with a null array, only returns the count; the second fills an array of that
    // size. Present modes and images are fetched the same way.
    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_Context.physicalDevice, m_Surface, &formatCount, nullptr);
    DynamicArray<VkSurfaceFormatKHR> formats(kMemTempAlloc);
    formats.Resize(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_Context.physicalDevice, m_Surface, &formatCount, formats.Data());
    const VkSurfaceFormatKHR format = ChooseSurfaceFormat(formats.Data(), formatCount, GetActiveColorSpace() == 1);
    m_Format = format.format;

    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_Context.physicalDevice, m_Surface, &modeCount, nullptr);
    DynamicArray<VkPresentModeKHR> modes(kMemTempAlloc);
    modes.Resize(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_Context.physicalDevice, m_Surface, &modeCount, modes.Data());
    const VkPresentModeKHR mode = ChoosePresentMode(modes.Data(), modeCount, m_Params.vSyncCount);
    PrintfConsole("Using present mode %d\n", int(mode));

    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_Context.physicalDevice, m_Surface, &capabilities);
    VkSwapchainCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_Surface;
    info.minImageCount = ChooseImageCount(capabilities);
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = m_Extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Copying out of the images is optional: usage the surface does not support may not be asked
    // for.
    if ((capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0)
        info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Identity means the images are presented as rendered. Without it the surface's current
    // transform is declared.
    info.preTransform = (capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR) != 0
                            ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                            : capabilities.currentTransform;
    // Opaque makes the window system ignore the alpha left in the image.
    info.compositeAlpha = (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) != 0
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    vkCreateSwapchainKHR(m_Context.device, &info, nullptr, &m_Swapchain);
    if (m_Swapchain == VK_NULL_HANDLE)
        return;

    // The driver may create more images than minImageCount asked for, so the real count is
    // queried.
    uint32_t imageCount = 0;
    vkGetSwapchainImagesKHR(m_Context.device, m_Swapchain, &imageCount, nullptr);
    DynamicArray<VkImage> handles(kMemTempAlloc);
    handles.Resize(imageCount);
    vkGetSwapchainImagesKHR(m_Context.device, m_Swapchain, &imageCount, handles.Data());
    m_Target.format = format.format;
    for (uint32_t i = 0; i < imageCount; ++i)
    {
        // Allocated under the label that VKResource::Destroy frees with; plain new would not match
        // it.
        void* memory = LabelAllocAligned(sizeof(VKImage), kMemGfxDevice, 16, __FILE__, __LINE__);
        VKImage* image = new (memory) VKImage(m_ReleaseQueue, nullptr, m_Context.device);
        // The wrappers keep the driver's order, because the index from vkAcquireNextImageKHR is
        // looked up in this list by GetImage.
        image->image = handles[i];
        image->format = image->viewFormat = format.format;
        image->extent = {m_Extent.width, m_Extent.height, 1};
        image->dimension = kVKDimension2D;
        image->usage = info.imageUsage;
        image->aspect = VK_IMAGE_ASPECT_COLOR_BIT;
        // A zeroed component mapping is the identity swizzle.
        image->CreateViews(VkComponentMapping{}, format.format);
        m_Target.images.PushBack(image);
    }
}

// The order matters: Vulkan wants the views gone before the swap chain's images, and the swap
// chain gone before its surface. Handles are reset to null, so a second call does nothing.
void VKSwapChain::Teardown()
{
    for (VKImage* image : m_Target.images)
    {
        // The swap chain owns its images; only the views go with the object.
        image->image = VK_NULL_HANDLE;
        VKResource::Destroy(image);
    }
    m_Target.images.Clear();
    if (m_Swapchain != VK_NULL_HANDLE)
    {
        vkDestroySwapchainKHR(m_Context.device, m_Swapchain, nullptr);
        m_Swapchain = VK_NULL_HANDLE;
    }
    if (m_Surface != VK_NULL_HANDLE)
    {
        vkDestroySurfaceKHR(m_Context.instance, m_Surface, nullptr);
        m_Surface = VK_NULL_HANDLE;
    }
}

VKImage* VKSwapChain::GetImage(uint32_t index) const
{
    // An index past the end gives null, as does any index while no swap chain exists.
    return index < m_Target.images.Size() ? m_Target.images[index] : nullptr;
}

VkResult VKSwapChain::Acquire(VkSemaphore semaphore, uint32_t& imageIndex)
{
    CriticalSection::AutoLock guard(m_Lock);
    return AcquireLocked(semaphore, imageIndex);
}

// The caller must hold m_Lock. After a rebuild, VKImage pointers taken from GetImage earlier are
// dangling and must be fetched again.
VkResult VKSwapChain::AcquireLocked(VkSemaphore semaphore, uint32_t& imageIndex)
{
    if (m_Swapchain == VK_NULL_HANDLE)
        return VK_ERROR_OUT_OF_DATE_KHR;
    VkResult result =
        vkAcquireNextImageKHR(m_Context.device, m_Swapchain, UINT64_MAX, semaphore, VK_NULL_HANDLE, &imageIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR)
    {
        // The rebuild destroys the image views directly, not through the release queue, so the GPU
        // has to finish with them first.
        vkDeviceWaitIdle(m_Context.device);
        // InitOrReset assigns m_Params from its argument, so it gets a copy and not a reference to
        // the member itself.
        const SwapChainParams params = m_Params;
        InitOrReset(params);
        if (m_Swapchain == VK_NULL_HANDLE)
            return VK_ERROR_OUT_OF_DATE_KHR;
        // The failed acquire left the semaphore unsignalled, so the same one serves again. There
        // is one retry; a second failure goes to the caller.
        result =
            vkAcquireNextImageKHR(m_Context.device, m_Swapchain, UINT64_MAX, semaphore, VK_NULL_HANDLE, &imageIndex);
        CheckVkResult(result, kSwapChainSource, 472);
    }
    else if (result < 0)
        CheckVkResult(result, kSwapChainSource, 476);
    // Errors are negative. VK_SUBOPTIMAL_KHR is positive and comes with a usable image, so it does
    // not cause a rebuild.
    return result;
}

VkResult VKSwapChain::Present(VkSemaphore waitSemaphore, uint32_t imageIndex)
{
    CriticalSection::AutoLock guard(m_Lock);
    if (m_Swapchain == VK_NULL_HANDLE)
        return VK_ERROR_OUT_OF_DATE_KHR;
    VkPresentInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    // With a count of 0 the driver does not read pWaitSemaphores, so the pointer to a null handle
    // does no harm.
    info.waitSemaphoreCount = waitSemaphore != VK_NULL_HANDLE ? 1 : 0;
    info.pWaitSemaphores = &waitSemaphore;
    info.swapchainCount = 1;
    info.pSwapchains = &m_Swapchain;
    info.pImageIndices = &imageIndex;
    const VkResult result = vkQueuePresentKHR(m_Context.queues[1], &info);
    // An out-of-date chain is not rebuilt here; that is left to the next Acquire that gets the
    // same result.
    CheckVkResult(result, kSwapChainSource, 448);
    return result;
}
