/*
 * Shows Direct3D 12 back buffers in an X11 window by blitting them into the images of a Vulkan
 * swapchain on vkd3d's own device and queue. Create runs Initialize, which loads the Vulkan
 * commands and makes the surface, command buffer and fences; a failure at any stage is cleaned up
 * by the destructor. CreateBuffers makes the images that Present later reads. The Vulkan swapchain
 * is made lazily in Present, and made anew when the present mode changes or the surface goes out
 * of date. Present waits on the CPU at each stage, so a single command buffer and one fence per
 * purpose are enough.
 */
#include "Runtime/GfxDevice/d3dplatform/DXGIWindowPresenter.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12FenceResignal.h"
#include "Runtime/GfxDevice/d3dplatform/DXGIBufferImages.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

// The instance and device commands a presenter calls, resolved on vkd3d's
// instance and device (the process-wide table belongs to the Vulkan device).
#define DXGI_PRESENT_INSTANCE_COMMANDS(X)                                                                              \
    X(vkGetDeviceProcAddr)                                                                                             \
    X(vkCreateXlibSurfaceKHR)                                                                                          \
    X(vkDestroySurfaceKHR)                                                                                             \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)                                                                            \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)                                                                       \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)                                                                            \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR)
// These are looked up through vkGetDeviceProcAddr, so the instance list above has to be loaded
// first. A name added to either list gets its slot, its lookup and its null check from the macros
// that expand the list.
#define DXGI_PRESENT_DEVICE_COMMANDS(X)                                                                                \
    X(vkCreateSwapchainKHR)                                                                                            \
    X(vkDestroySwapchainKHR)                                                                                           \
    X(vkGetSwapchainImagesKHR)                                                                                         \
    X(vkAcquireNextImageKHR)                                                                                           \
    X(vkQueuePresentKHR)                                                                                               \
    X(vkCreateCommandPool)                                                                                             \
    X(vkDestroyCommandPool)                                                                                            \
    X(vkAllocateCommandBuffers)                                                                                        \
    X(vkBeginCommandBuffer)                                                                                            \
    X(vkEndCommandBuffer)                                                                                              \
    X(vkCmdPipelineBarrier)                                                                                            \
    X(vkCmdBlitImage)                                                                                                  \
    X(vkQueueSubmit)                                                                                                   \
    X(vkCreateFence)                                                                                                   \
    X(vkDestroyFence)                                                                                                  \
    X(vkWaitForFences)                                                                                                 \
    X(vkResetFences)                                                                                                   \
    X(vkDeviceWaitIdle)

// One function pointer for each listed command, null until Initialize has looked it up. The
// destructor relies on the null to tell how far the setup came.
struct DXGIWindowPresenter::Functions
{
#define DXGI_PRESENT_SLOT(name) PFN_##name name = nullptr;
    DXGI_PRESENT_INSTANCE_COMMANDS(DXGI_PRESENT_SLOT)
    DXGI_PRESENT_DEVICE_COMMANDS(DXGI_PRESENT_SLOT)
#undef DXGI_PRESENT_SLOT
};

namespace
{
// A barrier of a whole colour image from one layout to another.
VkImageMemoryBarrier ImageBarrier(VkImage image, VkImageLayout from, VkImageLayout to, VkAccessFlags fromAccess,
                                  VkAccessFlags toAccess)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = fromAccess;
    barrier.dstAccessMask = toAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // The image stays with one queue family, so no ownership transfer is asked for.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Covers one mip level and one array layer, which is all that the blit in Present touches.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    return barrier;
}
} // namespace

// Returns a presenter the caller must delete, or null when the window is missing, vkd3d's entries
// are not available or any step of Initialize fails.
DXGIWindowPresenter* DXGIWindowPresenter::Create(ID3D12Device* device, ID3D12CommandQueue* queue,
                                                 const DXGIWindow& window)
{
    if (window.display == nullptr || window.window == 0 || GetVkd3dPresentEntries() == nullptr)
        return nullptr;
    DXGIWindowPresenter* presenter = new DXGIWindowPresenter();
    if (!presenter->Initialize(device, queue, window))
    {
        delete presenter;
        return nullptr;
    }
    return presenter;
}

// Sets up everything that lasts as long as the presenter. It returns false at the first failure
// without undoing anything, because the destructor frees whatever members are set. No Vulkan
// swapchain is made here, as its mode depends on the sync interval given to Present.
bool DXGIWindowPresenter::Initialize(ID3D12Device* device, ID3D12CommandQueue* queue, const DXGIWindow& window)
{
    const Vkd3dPresentEntries& vkd3d = *GetVkd3dPresentEntries();
    m_Device = device;
    m_Queue = queue;
    // References are taken before the first step that can fail, so the destructor's releases
    // always match them.
    m_Device->AddRef();
    m_Queue->AddRef();
    m_Instance = vkd3d.getVkInstance(vkd3d.instanceFromDevice(device));
    m_Physical = vkd3d.getVkPhysicalDevice(device);
    m_VkDevice = vkd3d.getVkDevice(device);
    m_QueueFamily = vkd3d.getQueueFamilyIndex(queue);
    m_Buffers = DXGIBufferImages::Create(device);
    if (m_Buffers == nullptr)
        return false;
    m_Vk = new Functions();
    // Gathers the result over a whole list: one missing command makes it false, and the setup
    // stops after that list.
    bool complete = true;
// The macro turns each name into both the member to fill and the string to look up, so the two
// cannot differ.
#define DXGI_PRESENT_INSTANCE(name)                                                                                    \
    m_Vk->name = reinterpret_cast<PFN_##name>(VulkanEntryPoints::vkGetInstanceProcAddr(m_Instance, #name));            \
    complete = complete && m_Vk->name != nullptr;
    DXGI_PRESENT_INSTANCE_COMMANDS(DXGI_PRESENT_INSTANCE)
#undef DXGI_PRESENT_INSTANCE
    if (!complete)
        return false;
// The lookup uses vkd3d's device, so the pointers must be called only with that device and its
// queues and command buffers.
#define DXGI_PRESENT_DEVICE(name)                                                                                      \
    m_Vk->name = reinterpret_cast<PFN_##name>(m_Vk->vkGetDeviceProcAddr(m_VkDevice, #name));                           \
    complete = complete && m_Vk->name != nullptr;
    DXGI_PRESENT_DEVICE_COMMANDS(DXGI_PRESENT_DEVICE)
#undef DXGI_PRESENT_DEVICE
    if (!complete)
        return false;

    VkXlibSurfaceCreateInfoKHR surfaceInfo = {};
    surfaceInfo.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    surfaceInfo.dpy = static_cast<Display*>(window.display);
    surfaceInfo.window = window.window;
    if (m_Vk->vkCreateXlibSurfaceKHR(m_Instance, &surfaceInfo, nullptr, &m_Surface) != VK_SUCCESS)
        return false;
    // Starts as false, so a query that fails without writing it counts as unsupported. The queue
    // family must be able to present, since the blit and the present go to the same queue.
    VkBool32 supported = VK_FALSE;
    m_Vk->vkGetPhysicalDeviceSurfaceSupportKHR(m_Physical, m_QueueFamily, m_Surface, &supported);
    if (supported != VK_TRUE)
        return false;
    // The usual two calls: the first gets the count, the second fills an array of that size.
    uint32_t formatCount = 0;
    m_Vk->vkGetPhysicalDeviceSurfaceFormatsKHR(m_Physical, m_Surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    if (formatCount != 0)
        m_Vk->vkGetPhysicalDeviceSurfaceFormatsKHR(m_Physical, m_Surface, &formatCount, formats.data());
    // The back buffers hold UNORM values: a UNORM image shows them unchanged.
    for (const VkSurfaceFormatKHR& format : formats)
        if (format.format == VK_FORMAT_R8G8B8A8_UNORM || format.format == VK_FORMAT_B8G8R8A8_UNORM)
        {
            // The first match in the surface's order wins. From B8G8R8A8_SRGB, B8G8R8A8_UNORM,
            // R8G8B8A8_UNORM it takes B8G8R8A8_UNORM; the blit then puts the channels in the right
            // order.
            m_Format = format.format;
            break;
        }
    if (m_Format == VK_FORMAT_UNDEFINED)
        return false;

    VkCommandPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Present begins the same command buffer again for each frame, which resets it implicitly.
    // Vulkan allows that only for pools made with this flag.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = m_QueueFamily;
    if (m_Vk->vkCreateCommandPool(m_VkDevice, &poolInfo, nullptr, &m_Pool) != VK_SUCCESS)
        return false;
    VkCommandBufferAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = m_Pool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    // No signalled flag is set: each fence must start unsignalled, because Present hands it to
    // Vulkan first and waits on it after.
    VkFenceCreateInfo fenceInfo = {};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // The chain stops at the first failure, so handles not reached keep their null value and the
    // destructor skips them.
    return m_Vk->vkAllocateCommandBuffers(m_VkDevice, &allocateInfo, &m_Commands) == VK_SUCCESS &&
           m_Vk->vkCreateFence(m_VkDevice, &fenceInfo, nullptr, &m_Done) == VK_SUCCESS &&
           m_Vk->vkCreateFence(m_VkDevice, &fenceInfo, nullptr, &m_Acquired) == VK_SUCCESS &&
           SUCCEEDED(m_Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, SORVI_IID(ID3D12Fence),
                                           reinterpret_cast<void**>(&m_Fence)));
}

// Works on a presenter that is only partly set up, and frees in the order Vulkan needs: the device
// goes idle first, the swapchain goes before its surface, and the function table is deleted after
// the last call through it.
DXGIWindowPresenter::~DXGIWindowPresenter()
{
    // Without vkDeviceWaitIdle the setup stopped before it made a pool, fence or swapchain, so
    // there is nothing in this block to free.
    if (m_Vk != nullptr && m_Vk->vkDeviceWaitIdle != nullptr)
    {
        // vkd3d's queue may be in use on another thread: wait under its lock.
        GetVkd3dPresentEntries()->acquireQueue(m_Queue);
        m_Vk->vkDeviceWaitIdle(m_VkDevice);
        GetVkd3dPresentEntries()->releaseQueue(m_Queue);
        ReleaseBuffers();
        DestroySwapchain();
        if (m_Acquired != VK_NULL_HANDLE)
            m_Vk->vkDestroyFence(m_VkDevice, m_Acquired, nullptr);
        if (m_Done != VK_NULL_HANDLE)
            m_Vk->vkDestroyFence(m_VkDevice, m_Done, nullptr);
        // The command buffer is freed along with its pool.
        if (m_Pool != VK_NULL_HANDLE)
            m_Vk->vkDestroyCommandPool(m_VkDevice, m_Pool, nullptr);
    }
    delete m_Buffers;
    // A surface can exist only after both command lists loaded in full, so m_Vk is set here.
    if (m_Surface != VK_NULL_HANDLE)
        m_Vk->vkDestroySurfaceKHR(m_Instance, m_Surface, nullptr);
    delete m_Vk;
    if (m_Fence != nullptr)
        m_Fence->Release();
    if (m_Queue != nullptr)
        m_Queue->Release();
    if (m_Device != nullptr)
        m_Device->Release();
}

// Makes the back buffers and writes them to the caller's array, while m_Buffers keeps the Vulkan
// images behind them for Present. Any other count or format is refused before anything is made.
HRESULT DXGIWindowPresenter::CreateBuffers(const DXGI_SWAP_CHAIN_DESC1& desc, ID3D12Resource** buffers, uint32_t count)
{
    // The blit of Present reads R8G8B8A8 images.
    if (count != kBufferCount ||
        (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM_SRGB))
        return DXGI_ERROR_INVALID_CALL;
    return m_Buffers->Make(desc, buffers, count, true);
}

// Runs twice when a swap chain is destroyed, once from the chain and once from the presenter's
// destructor, so a repeated call must do no harm.
void DXGIWindowPresenter::ReleaseBuffers()
{
    // The swap chain has released the Direct3D 12 resources and waited for
    // the queue: the images are unused.
    if (m_Buffers != nullptr)
        m_Buffers->Release();
}

// Maps a sync interval to a present mode: 1 to 4 all give FIFO, and 0 takes the first of IMMEDIATE
// and MAILBOX that the surface offers. FIFO needs no query, as Vulkan requires it of every surface
// that can present.
VkPresentModeKHR DXGIWindowPresenter::ChooseMode(uint32_t syncInterval) const
{
    if (syncInterval >= 1)
        return VK_PRESENT_MODE_FIFO_KHR;
    uint32_t count = 0;
    m_Vk->vkGetPhysicalDeviceSurfacePresentModesKHR(m_Physical, m_Surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    if (count != 0)
        m_Vk->vkGetPhysicalDeviceSurfacePresentModesKHR(m_Physical, m_Surface, &count, modes.data());
    // The order of this list is the preference. A surface with FIFO and MAILBOX gives MAILBOX, and
    // one with FIFO alone falls through to the return below.
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
        if (std::find(modes.begin(), modes.end(), wanted) != modes.end())
            return wanted;
    return VK_PRESENT_MODE_FIFO_KHR;
}

// Replaces the current swapchain with one in the given mode, sized to the window as it is now. The
// caller must have let the device go idle, because the old swapchain is destroyed here.
VkResult DXGIWindowPresenter::CreateSwapchain(VkPresentModeKHR mode)
{
    VkSurfaceCapabilitiesKHR caps = {};
    VkResult result = m_Vk->vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_Physical, m_Surface, &caps);
    if (result != VK_SUCCESS)
        return result;
    m_Extent = caps.currentExtent;
    // This special width means the surface has no size of its own and takes that of the swapchain,
    // so the back buffer size is used.
    if (m_Extent.width == 0xFFFFFFFFu)
        m_Extent = {m_Buffers->Width(), m_Buffers->Height()};
    // Vulkan does not allow a swapchain with an empty extent. This code makes Present skip the
    // frame and report success, and the old swapchain is left in place.
    if (m_Extent.width == 0 || m_Extent.height == 0)
        return VK_ERROR_OUT_OF_DATE_KHR;
    VkSwapchainCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_Surface;
    // Asks for three images within the surface's limits, where a maximum of 0 means no limit. A
    // minimum of 2 without a maximum gives 3, a minimum of 4 gives 4, and a maximum of 2 gives 2.
    info.minImageCount = std::max(3u, caps.minImageCount);
    if (caps.maxImageCount != 0)
        info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = m_Format;
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = m_Extent;
    info.imageArrayLayers = 1;
    // The images are written only by the blit, so transfer destination is the one use they need.
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) != 0
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = m_Swapchain;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    result = m_Vk->vkCreateSwapchainKHR(m_VkDevice, &info, nullptr, &made);
    // Creation retires the swapchain passed as oldSwapchain even when it fails, so the old one
    // goes in both cases. It must still exist during the call above.
    DestroySwapchain();
    if (result != VK_SUCCESS)
        return result;
    m_Swapchain = made;
    m_Mode = static_cast<int>(mode);
    // On input this is the most handles the call may write to m_Images; on return it holds the
    // number written.
    m_ImageCount = 16;
    result = m_Vk->vkGetSwapchainImagesKHR(m_VkDevice, m_Swapchain, &m_ImageCount, m_Images);
    return result == VK_INCOMPLETE ? VK_SUCCESS : result;
}

// Can be called with no swapchain. The null handle it leaves makes the next pass through Present
// create a new one.
void DXGIWindowPresenter::DestroySwapchain()
{
    if (m_Swapchain != VK_NULL_HANDLE)
        m_Vk->vkDestroySwapchainKHR(m_VkDevice, m_Swapchain, nullptr);
    m_Swapchain = VK_NULL_HANDLE;
    m_ImageCount = 0;
    m_Mode = -1;
}

// Copies back buffer index to the window and returns once the present is queued. The steps are:
// wait for the drawing, make sure of a swapchain in the right mode, acquire an image, blit, submit
// and present. A frame that cannot be shown because the surface changed is dropped with S_OK, so
// the swap chain still moves on to its next buffer; other errors become DXGI_ERROR_DEVICE_REMOVED.
HRESULT DXGIWindowPresenter::Present(uint32_t index, uint32_t syncInterval)
{
    // The range test must come first, as it guards the index passed to Image.
    if (index >= kBufferCount || m_Buffers->Image(index) == VK_NULL_HANDLE)
        return DXGI_ERROR_INVALID_CALL;
    // What the queue drew into the buffer is done before the blit reads it.
    if (FAILED(m_Queue->Signal(m_Fence, ++m_FenceValue)))
        return DXGI_ERROR_DEVICE_REMOVED;
    PollD3D12Fence(m_Queue, m_Fence, m_FenceValue, 50);

    const VkPresentModeKHR mode = ChooseMode(syncInterval);
    const Vkd3dPresentEntries& vkd3d = *GetVkd3dPresentEntries();
    // The second attempt is for an acquire that finds the swapchain out of date: it is destroyed,
    // and the next pass makes one that fits the surface.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (m_Swapchain == VK_NULL_HANDLE || m_Mode != static_cast<int>(mode))
        {
            // Waiting for the device to go idle needs every queue left alone, so vkd3d's queue is
            // held for the wait. It is given back before the swapchain is made.
            vkd3d.acquireQueue(m_Queue);
            m_Vk->vkDeviceWaitIdle(m_VkDevice);
            vkd3d.releaseQueue(m_Queue);
            const VkResult made = CreateSwapchain(mode);
            if (made == VK_ERROR_OUT_OF_DATE_KHR)
                return S_OK;
            if (made != VK_SUCCESS)
                return DXGI_ERROR_DEVICE_REMOVED;
        }
        uint32_t image = 0;
        // Signals a fence and no semaphore; the CPU waits until the image can be written, so the
        // submit below needs no wait semaphore.
        const VkResult acquired =
            m_Vk->vkAcquireNextImageKHR(m_VkDevice, m_Swapchain, UINT64_MAX, VK_NULL_HANDLE, m_Acquired, &image);
        if (acquired == VK_ERROR_OUT_OF_DATE_KHR)
        {
            DestroySwapchain();
            continue;
        }
        // A suboptimal acquire still delivers an image and signals the fence, so that frame goes
        // on as normal.
        if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
            return DXGI_ERROR_DEVICE_REMOVED;
        m_Vk->vkWaitForFences(m_VkDevice, 1, &m_Acquired, VK_TRUE, UINT64_MAX);
        // Must be unsignalled again before the next acquire can use it.
        m_Vk->vkResetFences(m_VkDevice, 1, &m_Acquired);

        VkCommandBufferBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        m_Vk->vkBeginCommandBuffer(m_Commands, &begin);
        const VkImage source = m_Buffers->Image(index);
        const VkImage target = m_Images[image];
        // The source is taken to be in the present layout, the one that belongs to the common
        // state, so the buffer must be back in that state before Present. The target starts as
        // UNDEFINED because its old content is not needed.
        const VkImageMemoryBarrier before[2] = {
            ImageBarrier(source, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         VK_ACCESS_MEMORY_READ_BIT, VK_ACCESS_TRANSFER_READ_BIT),
            ImageBarrier(target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                         VK_ACCESS_TRANSFER_WRITE_BIT)};
        m_Vk->vkCmdPipelineBarrier(m_Commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                                   nullptr, 0, nullptr, 2, before);
        // The copy is not scaled: both sides use the smaller width and height, from the top left
        // corner. An 800x600 window with 1024x576 buffers copies 800x576.
        const int32_t width = static_cast<int32_t>(std::min(m_Extent.width, m_Buffers->Width()));
        const int32_t height = static_cast<int32_t>(std::min(m_Extent.height, m_Buffers->Height()));
        VkImageBlit region = {};
        region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.srcOffsets[1] = {width, height, 1};
        region.dstSubresource = region.srcSubresource;
        region.dstOffsets[1] = region.srcOffsets[1];
        m_Vk->vkCmdBlitImage(m_Commands, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_NEAREST);
        // Puts the back buffer into the layout it was found in, so that Direct3D 12 can use it
        // again in the common state, and the target into the layout that presenting requires.
        const VkImageMemoryBarrier after[2] = {
            ImageBarrier(source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                         VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_MEMORY_READ_BIT),
            ImageBarrier(target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                         VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT)};
        m_Vk->vkCmdPipelineBarrier(m_Commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0,
                                   0, nullptr, 0, nullptr, 2, after);
        m_Vk->vkEndCommandBuffer(m_Commands);

        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &m_Commands;
        // Names no wait semaphore, because the fence wait between submit and present already
        // ensures that the blit is done.
        VkPresentInfoKHR present = {};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.swapchainCount = 1;
        present.pSwapchains = &m_Swapchain;
        present.pImageIndices = &image;
        // The lock is held from the submit to the end of the present: Vulkan queues must not be
        // used by two threads at once, and vkd3d submits to this one too.
        VkQueue queue = vkd3d.acquireQueue(m_Queue);
        VkResult result = m_Vk->vkQueueSubmit(queue, 1, &submit, m_Done);
        if (result == VK_SUCCESS)
        {
            // The blit is finished before the image is handed to the window.
            m_Vk->vkWaitForFences(m_VkDevice, 1, &m_Done, VK_TRUE, UINT64_MAX);
            result = m_Vk->vkQueuePresentKHR(queue, &present);
        }
        vkd3d.releaseQueue(m_Queue);
        // Reset on every path, so the next submit finds the fence unsignalled.
        m_Vk->vkResetFences(m_VkDevice, 1, &m_Done);
        // The swapchain no longer matches the window. It is dropped here and the next Present
        // makes a new one; this frame is not tried again.
        if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR)
        {
            DestroySwapchain();
            return S_OK;
        }
        return result == VK_SUCCESS ? S_OK : DXGI_ERROR_DEVICE_REMOVED;
    }
    // Reached only when both attempts found the swapchain out of date at the acquire. The frame is
    // skipped and not treated as an error.
    return S_OK;
}
