/*
 * Creates Vulkan images with their own device-local memory on the device beneath a Direct3D 12
 * device and wraps each one as an ID3D12Resource. Create finds the Vulkan handles through vkd3d
 * and loads the commands; an object exists for callers only if all of them were found. Make then
 * fills the image and memory slots, and Release empties them again. The resources go to the caller
 * while images and memory stay owned here, so the caller must let go of the resources before
 * Release or destruction.
 */
#include "Runtime/GfxDevice/d3dplatform/DXGIBufferImages.h"

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"

// These lists drive both the slots in Functions and the loading in Create, so a command added here
// gets its slot and its null check together. vkGetDeviceProcAddr has to stay in the instance list,
// because the device commands are loaded through it.
#define DXGI_BUFFER_INSTANCE_COMMANDS(X)                                                                               \
    X(vkGetDeviceProcAddr)                                                                                             \
    X(vkGetPhysicalDeviceMemoryProperties)
#define DXGI_BUFFER_DEVICE_COMMANDS(X)                                                                                 \
    X(vkCreateImage)                                                                                                   \
    X(vkDestroyImage)                                                                                                  \
    X(vkGetImageMemoryRequirements)                                                                                    \
    X(vkAllocateMemory)                                                                                                \
    X(vkFreeMemory)                                                                                                    \
    X(vkBindImageMemory)

// One null-initialized pointer per listed command. The nulls matter to the destructor, which may
// meet a table that was only partly loaded.
struct DXGIBufferImages::Functions
{
#define DXGI_BUFFER_SLOT(name) PFN_##name name = nullptr;
    DXGI_BUFFER_INSTANCE_COMMANDS(DXGI_BUFFER_SLOT)
    DXGI_BUFFER_DEVICE_COMMANDS(DXGI_BUFFER_SLOT)
#undef DXGI_BUFFER_SLOT
};

namespace
{
// The Vulkan format of the images of a buffer format; undefined for formats
// not made here.
VkFormat ImageFormat(DXGI_FORMAT format)
{
    // An sRGB format and its linear twin share one UNORM image format. Makes and Make both go
    // through this switch, so a format added here is accepted by both.
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        return VK_FORMAT_B8G8R8A8_UNORM;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}
} // namespace

DXGIBufferImages* DXGIBufferImages::Create(ID3D12Device* device)
{
    const Vkd3dPresentEntries* vkd3d = GetVkd3dPresentEntries();
    if (device == nullptr || vkd3d == nullptr)
        return nullptr;
    DXGIBufferImages* images = new DXGIBufferImages();
    images->m_Device = device;
    // Held until destruction, because m_VkDevice belongs to this device and every later Vulkan
    // call uses it.
    images->m_Device->AddRef();
    const VkInstance instance = vkd3d->getVkInstance(vkd3d->instanceFromDevice(device));
    images->m_Physical = vkd3d->getVkPhysicalDevice(device);
    images->m_VkDevice = vkd3d->getVkDevice(device);
    images->m_Vk = new Functions();
    Functions& vk = *images->m_Vk;
    // Once false it stays false: a missing instance command skips the whole device list, so a null
    // vkGetDeviceProcAddr is not called.
    bool complete = true;
#define DXGI_BUFFER_INSTANCE(name)                                                                                     \
    vk.name = reinterpret_cast<PFN_##name>(VulkanEntryPoints::vkGetInstanceProcAddr(instance, #name));                 \
    complete = complete && vk.name != nullptr;
    DXGI_BUFFER_INSTANCE_COMMANDS(DXGI_BUFFER_INSTANCE)
#undef DXGI_BUFFER_INSTANCE
#define DXGI_BUFFER_DEVICE(name)                                                                                       \
    if (complete)                                                                                                      \
    {                                                                                                                  \
        vk.name = reinterpret_cast<PFN_##name>(vk.vkGetDeviceProcAddr(images->m_VkDevice, #name));                     \
        complete = vk.name != nullptr;                                                                                 \
    }
    DXGI_BUFFER_DEVICE_COMMANDS(DXGI_BUFFER_DEVICE)
#undef DXGI_BUFFER_DEVICE
    if (!complete)
    {
        // The destructor copes with the partial table: the image and memory slots are still null,
        // so Release has no Vulkan call to make.
        delete images;
        return nullptr;
    }
    return images;
}

DXGIBufferImages::~DXGIBufferImages()
{
    // The order matters: freeing the images needs both the command table and the Vulkan device, so
    // the table goes next and the device reference last.
    if (m_Vk != nullptr && m_Vk->vkDestroyImage != nullptr)
        Release();
    delete m_Vk;
    if (m_Device != nullptr)
        m_Device->Release();
}

bool DXGIBufferImages::Makes(DXGI_FORMAT format)
{
    return ImageFormat(format) != VK_FORMAT_UNDEFINED;
}

// Expects empty slots, since new handles overwrite what is there; call Release before making
// buffers of another size. After a failure, images made so far stay in their slots for Release,
// and resources already written to `buffers` stay with the caller.
HRESULT DXGIBufferImages::Make(const DXGI_SWAP_CHAIN_DESC1& desc, ID3D12Resource** buffers, uint32_t count,
                               bool presented)
{
    const VkFormat format = ImageFormat(desc.Format);
    if (count > kMaxBuffers || format == VK_FORMAT_UNDEFINED)
        return DXGI_ERROR_INVALID_CALL;
    VkPhysicalDeviceMemoryProperties memory = {};
    m_Vk->vkGetPhysicalDeviceMemoryProperties(m_Physical, &memory);
    VkImageCreateInfo imageInfo = {};
    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    // The image is UNORM while the resource below keeps the swap chain's format, so views may use
    // the sRGB twin; Vulkan allows a view format that differs from the image's only with this
    // flag.
    imageInfo.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = format;
    imageInfo.extent = {desc.Width, desc.Height, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Covers rendering into the buffer, sampling it and copying from or to it. A use outside this
    // list needs its bit added here.
    imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                      VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The contents start undefined. This pairs with VKD3D_RESOURCE_INITIAL_STATE_TRANSITION below,
    // which leaves the first layout transition to vkd3d.
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_Vk->vkCreateImage(m_VkDevice, &imageInfo, nullptr, &m_Images[i]) != VK_SUCCESS)
            return E_OUTOFMEMORY;
        VkMemoryRequirements requirements = {};
        m_Vk->vkGetImageMemoryRequirements(m_VkDevice, m_Images[i], &requirements);
        // memoryTypeCount stands for "none found" and also ends the loop at the first match. With
        // memoryTypeBits 0b1010, where type 1 is not device-local and type 3 is, the result is 3.
        uint32_t type = memory.memoryTypeCount;
        for (uint32_t t = 0; t < memory.memoryTypeCount && type == memory.memoryTypeCount; ++t)
            if ((requirements.memoryTypeBits & (1u << t)) != 0 &&
                (memory.memoryTypes[t].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) != 0)
                type = t;
        VkMemoryAllocateInfo allocation = {};
        allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocation.allocationSize = requirements.size;
        allocation.memoryTypeIndex = type;
        // The "none found" test comes first, so an out-of-range type index does not reach
        // vkAllocateMemory. Each image has an allocation to itself, so binding at offset 0 meets
        // any alignment.
        if (type == memory.memoryTypeCount ||
            m_Vk->vkAllocateMemory(m_VkDevice, &allocation, nullptr, &m_Memory[i]) != VK_SUCCESS ||
            m_Vk->vkBindImageMemory(m_VkDevice, m_Images[i], m_Memory[i], 0) != VK_SUCCESS)
            return E_OUTOFMEMORY;
        vkd3d_image_resource_create_info wrap = {};
        wrap.type = VKD3D_STRUCTURE_TYPE_IMAGE_RESOURCE_CREATE_INFO;
        wrap.vk_image = m_Images[i];
        wrap.desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        wrap.desc.Width = desc.Width;
        wrap.desc.Height = desc.Height;
        wrap.desc.DepthOrArraySize = 1;
        wrap.desc.MipLevels = 1;
        // The swap chain's own format, sRGB included, not the image's UNORM: this is the format
        // Direct3D sees on the resource.
        wrap.desc.Format = desc.Format;
        wrap.desc.SampleDesc.Count = 1;
        wrap.desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        wrap.flags =
            VKD3D_RESOURCE_INITIAL_STATE_TRANSITION | (presented ? VKD3D_RESOURCE_PRESENT_STATE_TRANSITION : 0);
        wrap.present_state = D3D12_RESOURCE_STATE_PRESENT;
        const HRESULT result = GetVkd3dPresentEntries()->createImageResource(m_Device, &wrap, &buffers[i]);
        if (FAILED(result))
            return result;
    }
    // Recorded once all buffers exist; a failed Make leaves the earlier size in place.
    m_Width = desc.Width;
    m_Height = desc.Height;
    return S_OK;
}

void DXGIBufferImages::Release()
{
    // Walks all slots, not just those of the last Make, so it also cleans up after a partial
    // failure. The image goes before the memory bound to it.
    for (uint32_t i = 0; i < kMaxBuffers; ++i)
    {
        if (m_Images[i] != VK_NULL_HANDLE)
            m_Vk->vkDestroyImage(m_VkDevice, m_Images[i], nullptr);
        if (m_Memory[i] != VK_NULL_HANDLE)
            m_Vk->vkFreeMemory(m_VkDevice, m_Memory[i], nullptr);
        // Clearing the handles makes a second call harmless, which the destructor relies on after
        // an explicit Release. Width and Height keep their last values.
        m_Images[i] = VK_NULL_HANDLE;
        m_Memory[i] = VK_NULL_HANDLE;
    }
}
