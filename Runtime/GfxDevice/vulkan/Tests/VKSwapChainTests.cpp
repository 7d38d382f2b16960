/*
 * Tests the rules that pick swap-chain settings and then the swap chain itself on a fake driver.
 * The rule tests feed small tables to the free Choose functions. The swap-chain test points the
 * Vulkan entry points at local stubs, which share their state through g_Surface, so that pointer
 * has to be set before the first call and stay valid until the swap chain is destroyed. Scripted
 * acquire results then show when a swap chain is recreated and when it is kept.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"

TEST(VulkanSwapChainRulesTest, ImageCountsPresentModesFormatsAndSamples)
{
    struct CountCase
    {
        uint32_t minCount, maxCount, expected;
    };
    // Three images are wanted, but never fewer than the minimum nor more than the maximum, where a
    // maximum of 0 means no limit: {2, 0} gives 3, {2, 2} is capped at 2, and {4, 0} stays at 4.
    for (const CountCase& test : {CountCase{2, 0, 3}, CountCase{2, 2, 2}, CountCase{4, 0, 4}, CountCase{1, 8, 3}})
    {
        VkSurfaceCapabilitiesKHR capabilities = {};
        capabilities.minImageCount = test.minCount;
        capabilities.maxImageCount = test.maxCount;
        EXPECT_EQ(ChooseImageCount(capabilities), test.expected) << test.minCount << " " << test.maxCount;
    }

    const VkPresentModeKHR fifoOnly[] = {VK_PRESENT_MODE_FIFO_KHR};
    const VkPresentModeKHR all[] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR,
                                    VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR};
    const VkPresentModeKHR relaxed[] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR};
    // The last argument is the vertical sync count. With 1, mailbox is preferred and FIFO is the
    // fallback; with 0, immediate is preferred, then relaxed FIFO. An empty list still yields
    // FIFO, the mode Vulkan requires each presentable surface to support.
    EXPECT_EQ(ChoosePresentMode(fifoOnly, 1, 1), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ChoosePresentMode(all, 4, 1), VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(ChoosePresentMode(all, 4, 0), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(ChoosePresentMode(relaxed, 2, 0), VK_PRESENT_MODE_FIFO_RELAXED_KHR);
    EXPECT_EQ(ChoosePresentMode(nullptr, 0, 0), VK_PRESENT_MODE_FIFO_KHR);

    const VkSurfaceFormatKHR formats[] = {{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    EXPECT_EQ(ChooseSurfaceFormat(formats, 2, true).format, VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(ChooseSurfaceFormat(formats, 2, false).format, VK_FORMAT_B8G8R8A8_UNORM);
    // Nothing of the wanted kind: the first reported format.
    EXPECT_EQ(ChooseSurfaceFormat(formats + 1, 1, true).format, VK_FORMAT_B8G8R8A8_UNORM);

    struct SampleCase
    {
        int requested;
        VkSampleCountFlags supported;
        uint32_t expected;
    };
    // An unsupported count moves up to the next supported one, and drops to the highest available
    // only if nothing larger exists: 2 with {1, 4} gives 4, while 8 with {1, 2, 4} also gives 4.
    for (const SampleCase& test : {SampleCase{8, 1 | 2 | 4, 4}, SampleCase{2, 1 | 4, 4}, SampleCase{2, 1, 1},
                                   SampleCase{1, 1 | 4, 1}, SampleCase{4, 1 | 4, 4}, SampleCase{8, 1, 1}})
        EXPECT_EQ(ChooseBackBufferSamples(test.requested, test.supported), test.expected) << test.requested;
}

namespace
{
// A surface and swap chain for the fake driver; acquires answer from a list.
struct FakeSurface
{
    std::vector<VkResult> acquireResults;
    int swapchainsMade = 0;
    int acquires = 0;
    // These are shallow copies, so pointers inside them may be stale once the create call returns;
    // read only the plain values.
    std::vector<VkSwapchainCreateInfoKHR> infos;
};
// Vulkan entry points are plain functions without a user pointer, so the stubs reach the running
// test's state through this global.
FakeSurface* g_Surface = nullptr;

VkResult CreateSurface(VkInstance, const VkXlibSurfaceCreateInfoKHR*, const VkAllocationCallbacks*, VkSurfaceKHR* s)
{
    *s = FakeVulkan::Handle<VkSurfaceKHR>();
    return VK_SUCCESS;
}
void DestroySurface(VkInstance, VkSurfaceKHR, const VkAllocationCallbacks*) {}
VkResult Capabilities(VkPhysicalDevice, VkSurfaceKHR, VkSurfaceCapabilitiesKHR* capabilities)
{
    *capabilities = {};
    // The maximum stays 0 from the reset above, meaning unlimited, so the image count rule raises
    // this 2 to 3.
    capabilities->minImageCount = 2;
    capabilities->currentExtent = {320, 200};
    capabilities->supportedUsageFlags = 0x1F;
    capabilities->supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities->supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    return VK_SUCCESS;
}
VkResult Support(VkPhysicalDevice, uint32_t, VkSurfaceKHR, VkBool32* supported)
{
    *supported = VK_TRUE;
    return VK_SUCCESS;
}
VkResult Formats(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkSurfaceFormatKHR* formats)
{
    // Vulkan lists are queried twice, first with a null array for the count and then with storage,
    // so the stub must answer both forms.
    if (formats != nullptr)
        formats[0] = {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    *count = 1;
    return VK_SUCCESS;
}
VkResult Modes(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkPresentModeKHR* modes)
{
    if (modes != nullptr)
        modes[0] = VK_PRESENT_MODE_FIFO_KHR;
    *count = 1;
    return VK_SUCCESS;
}
VkResult CreateSwapchain(VkDevice, const VkSwapchainCreateInfoKHR* info, const VkAllocationCallbacks*,
                         VkSwapchainKHR* swapchain)
{
    g_Surface->infos.push_back(*info);
    ++g_Surface->swapchainsMade;
    *swapchain = FakeVulkan::Handle<VkSwapchainKHR>();
    return VK_SUCCESS;
}
void DestroySwapchain(VkDevice, VkSwapchainKHR, const VkAllocationCallbacks*) {}
VkResult Images(VkDevice, VkSwapchainKHR, uint32_t* count, VkImage* images)
{
    // The caller's count limits how many handles are written; it is replaced by 3 only after the
    // loop.
    if (images != nullptr)
        for (uint32_t i = 0; i < *count; ++i)
            images[i] = FakeVulkan::Handle<VkImage>();
    *count = 3;
    return VK_SUCCESS;
}
VkResult Acquire(VkDevice, VkSwapchainKHR, uint64_t, VkSemaphore, VkFence, uint32_t* index)
{
    ++g_Surface->acquires;
    *index = 1;
    if (g_Surface->acquireResults.empty())
        return VK_SUCCESS;
    // Scripted results are used up one per call, and an empty script means success. That lets a
    // single queued error be followed by a retry that works.
    const VkResult result = g_Surface->acquireResults.front();
    g_Surface->acquireResults.erase(g_Surface->acquireResults.begin());
    return result;
}
VkResult CreateView(VkDevice, const VkImageViewCreateInfo*, const VkAllocationCallbacks*, VkImageView* view)
{
    *view = FakeVulkan::Handle<VkImageView>();
    return VK_SUCCESS;
}
void DestroyView(VkDevice, VkImageView, const VkAllocationCallbacks*) {}
void DestroyImage(VkDevice, VkImage, const VkAllocationCallbacks*)
{
    // Images obtained from a swap chain belong to it and go away with it, so destroying one
    // separately is an error.
    ADD_FAILURE() << "a swap-chain image was destroyed";
}
} // namespace

TEST(VulkanSwapChainTest, AnOutOfDateAcquireRecreatesAndAcquiresAgain)
{
    ScopedFakeVulkan fake;
    FakeSurface surface;
    g_Surface = &surface;
    using namespace VulkanEntryPoints;
    vkCreateXlibSurfaceKHR = CreateSurface;
    vkDestroySurfaceKHR = DestroySurface;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR = Capabilities;
    vkGetPhysicalDeviceSurfaceSupportKHR = Support;
    vkGetPhysicalDeviceSurfaceFormatsKHR = Formats;
    vkGetPhysicalDeviceSurfacePresentModesKHR = Modes;
    vkCreateSwapchainKHR = CreateSwapchain;
    vkDestroySwapchainKHR = DestroySwapchain;
    vkGetSwapchainImagesKHR = Images;
    vkAcquireNextImageKHR = Acquire;
    vkCreateImageView = CreateView;
    vkDestroyImageView = DestroyView;
    vkDestroyImage = DestroyImage;
    ScopedActiveColorSpaceQuery gamma([] { return 0; });
    VKContext context;
    context.device = FakeDevice();
    {
        // The inner block destroys the swap chain while the stubs and g_Surface can still serve
        // its cleanup calls.
        VKSwapChain swapChain(context, nullptr);
        SwapChainParams params;
        params.width = 640;
        params.height = 480;
        params.vSyncCount = 1;
        ConsoleCapture console;
        ASSERT_TRUE(swapChain.InitOrReset(params));
        // FIFO has the value 2 in VkPresentModeKHR and is the one mode the stub offers.
        EXPECT_EQ(console.Text(), "Using present mode 2\n");
        ASSERT_EQ(surface.infos.size(), 1u);
        EXPECT_EQ(surface.infos[0].minImageCount, 3u);
        // A subset of the 0x1F the surface supports: 0x04 and 0x08 are not requested although they
        // are available.
        EXPECT_EQ(surface.infos[0].imageUsage, 0x13u);
        EXPECT_EQ(surface.infos[0].imageFormat, VK_FORMAT_B8G8R8A8_UNORM);
        // The surface's extent, not the requested size.
        EXPECT_EQ(swapChain.GetExtent().width, 320u);
        ASSERT_EQ(swapChain.GetImageCount(), 3u);
        EXPECT_NE(swapChain.GetImage(2)->mainView, VkImageView(VK_NULL_HANDLE));
        EXPECT_EQ(swapChain.GetImage(3), nullptr);

        // The first acquire reports out of date, the swap chain is rebuilt, and the second acquire
        // finds the script empty and succeeds. Hence two acquires and two swap chains in total,
        // with the caller seeing only the success.
        surface.acquireResults = {VK_ERROR_OUT_OF_DATE_KHR};
        uint32_t index = 0;
        EXPECT_EQ(swapChain.Acquire(VK_NULL_HANDLE, index), VK_SUCCESS);
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(surface.acquires, 2);
        EXPECT_EQ(surface.swapchainsMade, 2);
        // The requested size survives the rebuild and is not overwritten by the surface's 320.
        EXPECT_EQ(swapChain.GetParams().width, 640);
        // Suboptimal is used as it is.
        surface.acquireResults = {VK_SUBOPTIMAL_KHR};
        EXPECT_EQ(swapChain.Acquire(VK_NULL_HANDLE, index), VK_SUBOPTIMAL_KHR);
        EXPECT_EQ(surface.swapchainsMade, 2);
        console.Stop();
    }
    g_Surface = nullptr;
}
