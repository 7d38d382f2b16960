#pragma once

#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"

class DXGIBufferImages;

// The Vulkan side of a swap chain on an X11 window: a VkSurfaceKHR and
// VkSwapchainKHR on the instance and device under vkd3d's, and three back
// buffers that are Vulkan images of our own handed to Direct3D 12 through
// vkd3d_create_image_resource. Present blits the current back buffer into
// the acquired image on the direct queue (under vkd3d_acquire_vk_queue) and
// presents it; the blit also converts to the window's channel order, which
// a copy would not (Mesa's X11 surfaces offer B8G8R8A8 formats only).
class DXGIWindowPresenter
{
public:
    // Null when the window cannot be presented to (no display, no surface
    // extension, a queue that cannot present).
    static DXGIWindowPresenter* Create(ID3D12Device* device, ID3D12CommandQueue* queue, const DXGIWindow& window);
    ~DXGIWindowPresenter();
    DXGIWindowPresenter(const DXGIWindowPresenter&) = delete;
    DXGIWindowPresenter& operator=(const DXGIWindowPresenter&) = delete;

    // Makes the three back buffers (in the common state, presentable).
    HRESULT CreateBuffers(const DXGI_SWAP_CHAIN_DESC1& desc, ID3D12Resource** buffers, uint32_t count);
    void ReleaseBuffers();
    // Shows buffer `index`; the queue's earlier work is complete on return.
    HRESULT Present(uint32_t index, uint32_t syncInterval);
    // The present mode in use (VkPresentModeKHR), or -1 before the first present.
    int GetPresentMode() const { return m_Mode; }

    struct Functions;

private:
    DXGIWindowPresenter() = default;
    bool Initialize(ID3D12Device* device, ID3D12CommandQueue* queue, const DXGIWindow& window);
    VkResult CreateSwapchain(VkPresentModeKHR mode);
    void DestroySwapchain();
    VkPresentModeKHR ChooseMode(uint32_t syncInterval) const;

    Functions* m_Vk = nullptr;
    ID3D12Device* m_Device = nullptr;
    ID3D12CommandQueue* m_Queue = nullptr;
    ID3D12Fence* m_Fence = nullptr;
    uint64_t m_FenceValue = 0;
    VkInstance m_Instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_Physical = VK_NULL_HANDLE;
    VkDevice m_VkDevice = VK_NULL_HANDLE;
    uint32_t m_QueueFamily = 0;
    VkSurfaceKHR m_Surface = VK_NULL_HANDLE;
    VkSwapchainKHR m_Swapchain = VK_NULL_HANDLE;
    VkFormat m_Format = VK_FORMAT_UNDEFINED;
    VkExtent2D m_Extent = {};
    int m_Mode = -1;
    VkImage m_Images[16] = {};
    uint32_t m_ImageCount = 0;
    VkCommandPool m_Pool = VK_NULL_HANDLE;
    VkCommandBuffer m_Commands = VK_NULL_HANDLE;
    VkFence m_Done = VK_NULL_HANDLE;
    VkFence m_Acquired = VK_NULL_HANDLE;
    static constexpr uint32_t kBufferCount = 3;
    DXGIBufferImages* m_Buffers = nullptr;
};
