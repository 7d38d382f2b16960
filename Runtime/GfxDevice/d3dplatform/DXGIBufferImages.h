#pragma once

#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

// The back buffers of a swap chain as Vulkan images of our own on the device
// under vkd3d's, handed to Direct3D 12 through vkd3d_create_image_resource.
// Each image is UNORM with the mutable format whatever the buffer's format:
// as on a flip-model swap chain, a UNORM buffer takes sRGB render-target
// views and an sRGB buffer linear ones, and a copy of the image moves the
// encoded values unconverted.
class DXGIBufferImages
{
public:
    // Null without vkd3d's entry points or the Vulkan commands.
    static DXGIBufferImages* Create(ID3D12Device* device);
    ~DXGIBufferImages();
    DXGIBufferImages(const DXGIBufferImages&) = delete;
    DXGIBufferImages& operator=(const DXGIBufferImages&) = delete;

    // Whether buffers of the format are made here (8-bit RGBA or BGRA,
    // linear or sRGB).
    static bool Makes(DXGI_FORMAT format);
    // Makes `count` buffers (at most kMaxBuffers) of the description's size
    // and format; `presented` buffers take the Vulkan present layout in the
    // common (present) state, which a blit to a window reads from.
    HRESULT Make(const DXGI_SWAP_CHAIN_DESC1& desc, ID3D12Resource** buffers, uint32_t count, bool presented);
    // Frees the images once the resources made of them are released and the
    // queue is done with them.
    void Release();
    VkImage Image(uint32_t index) const { return index < kMaxBuffers ? m_Images[index] : VK_NULL_HANDLE; }
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }

    static constexpr uint32_t kMaxBuffers = 3;
    struct Functions;

private:
    DXGIBufferImages() = default;

    Functions* m_Vk = nullptr;
    ID3D12Device* m_Device = nullptr;
    VkPhysicalDevice m_Physical = VK_NULL_HANDLE;
    VkDevice m_VkDevice = VK_NULL_HANDLE;
    VkImage m_Images[kMaxBuffers] = {};
    VkDeviceMemory m_Memory[kMaxBuffers] = {};
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};
