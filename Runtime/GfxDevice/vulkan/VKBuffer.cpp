/*
 * Creates, fills, recycles and destroys the Vulkan buffers behind vertex and index buffers. A
 * BufferVK holds one current VKBuffer and calls Rename when it needs another, which comes from its
 * retired queue (streamed mode) or from VKBufferManager::CreateBuffer. VKBuffer::Update writes
 * host-visible memory directly and reaches other memory through a staging buffer and a copy in the
 * caller's recording. Reuse rests on usage stamps: GetVkBuffer and the staging path call MarkUsed,
 * and IsInFlight is asked before old storage is handed out again. Buffers point at their manager's
 * allocator, so the manager has to outlive them.
 */
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

using namespace VulkanEntryPoints;

namespace
{
// Either of these bits makes CreateBuffer add a buffer view.
constexpr VkBufferUsageFlags kTexelUsage =
    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
constexpr uint32_t kTargetVertex = 1;
constexpr uint32_t kModeDynamic = 1;
constexpr uint32_t kModeStreamed = 2;
} // namespace

// memoryFlags holds the flags of the memory actually obtained, which can be more than were
// requested; Update chooses its path by them.
VKBuffer::VKBuffer(DeferredReleaseQueue* queue, VKMemoryAllocator* allocator_, VkDevice device_, VkBuffer buffer_,
                   const VKAllocation& allocation_, VkBufferUsageFlags usage_, uint32_t size_)
    : VKResource(queue), allocator(allocator_), device(device_), buffer(buffer_), allocation(allocation_),
      usage(usage_), size(size_), memoryFlags(allocation_.propertyFlags)
{
}

// Listeners hear of a handle while it still exists, so they can drop what they keep under it
// before the driver may hand the same value out again. The view goes before its buffer, and the
// memory goes last because the buffer is bound to it.
VKBuffer::~VKBuffer()
{
    VKResourceListenerRegistry& listeners = GetResourceListenerRegistry();
    if (view != VK_NULL_HANDLE)
    {
        listeners.NotifyBufferViewDestroyed(view);
        vkDestroyBufferView(device, view, nullptr);
    }
    if (buffer != VK_NULL_HANDLE)
    {
        listeners.NotifyBufferDestroyed(buffer);
        if ((usage & kVKDescriptorBufferUsage) != 0)
            listeners.NotifyDescriptorBufferDestroyed(buffer);
        vkDestroyBuffer(device, buffer, nullptr);
    }
    if (allocator != nullptr)
        allocator->Free(device, allocation);
}

void* VKBuffer::Map(MemoryMapMode mode)
{
    return MapAllocation(device, allocation, mode);
}

void VKBuffer::Unmap(MemoryMapMode mode)
{
    FlushAllocation(device, allocation, mode);
}

void VKBuffer::Flush()
{
    FlushAllocationRange(device, allocation, 0, VK_WHOLE_SIZE);
}

void VKBuffer::FlushRange(uint32_t offset, uint32_t length)
{
    FlushAllocationRange(device, allocation, offset, length);
}

// The actual memory flags pick the path, so a buffer that landed in host-visible memory needs
// neither recorder nor manager. On the staging path a true result means the copy was recorded, not
// that the GPU has run it.
bool VKBuffer::Update(const void* data, uint32_t length, uint32_t offset, VKCommandRecorder* recorder,
                      VKBufferManager* manager)
{
    if (length == 0)
        return false;
    if ((memoryFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0)
    {
        uint8_t* mapped = static_cast<uint8_t*>(Map(kMemoryMapWriteOnly));
        if (mapped == nullptr)
            return false;
        // Never past the end of the buffer.
        if (offset >= size)
            return false;
        // The offset is below size here, so the subtraction cannot wrap. With size 256, offset 200
        // and length 100, 56 bytes are written and the call still returns true.
        const uint32_t count = std::min(length, size - offset);
        if (data != nullptr)
            memcpy(mapped + offset, data, count);
        else
            memset(mapped + offset, 0, count);
        Unmap(kMemoryMapWriteOnly);
        return true;
    }

    // Device-local: a staging copy recorded into the caller's recording.
    if (recorder == nullptr || manager == nullptr || offset >= size)
        return false;
    length = std::min(length, size - offset);
    VKBuffer* staging =
        manager->CreateBuffer(length, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr)
        return false;
    // Null recorder and manager are enough here: the staging buffer was requested host-visible, so
    // this nested call takes the mapped path and cannot recurse further.
    if (!staging->Update(data, length, 0, nullptr, nullptr))
    {
        staging->Release(false);
        return false;
    }
    if ((staging->memoryFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0)
        staging->Flush();
    const VkBufferCopy region = {0, offset, length};
    recorder->CopyBuffer(staging->buffer, buffer, 1, &region);
    // The copy's writes are made visible to the vertex and index fetches of
    // the frames that follow the upload recording.
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_INDEX_READ_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer;
    barrier.offset = offset;
    barrier.size = length;
    recorder->BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, 1, &barrier);
    // The stamp has to come before the release: the recorded copy still reads the staging buffer
    // after this method returns, and the stamp is what marks it as in use.
    staging->MarkUsed();
    staging->Release(false);
    MarkUsed();
    return true;
}

VKBufferManager::VKBufferManager(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                 DeferredReleaseQueue* releaseQueue)
    : m_Device(device), m_MemoryProperties(memoryProperties), m_ReleaseQueue(releaseQueue)
{
}

VKBufferManager::~VKBufferManager()
{
    m_Lock.Destroy();
}

// The lock is held for the whole call, since callers on several threads share m_Allocator.
VKBuffer* VKBufferManager::CreateBuffer(uint32_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags required)
{
    CriticalSection::AutoLock guard(m_Lock);
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer buffer = VK_NULL_HANDLE;
    vkCreateBuffer(m_Device, &info, nullptr, &buffer);
    const VKAllocation allocation =
        AllocateAndBindBufferMemory(m_Device, m_MemoryProperties, m_Allocator, buffer, required);
    // Without memory the bare VkBuffer has no owner yet, so it is destroyed directly instead of
    // through the release queue.
    if (allocation.memory == VK_NULL_HANDLE)
    {
        if (buffer != VK_NULL_HANDLE)
            vkDestroyBuffer(m_Device, buffer, nullptr);
        return nullptr;
    }
    void* memory = LabelAllocAligned(sizeof(VKBuffer), kMemGfxDevice, 16, __FILE__, __LINE__);
    VKBuffer* made = new (memory) VKBuffer(m_ReleaseQueue, &m_Allocator, m_Device, buffer, allocation, usage, size);
    if ((usage & kTexelUsage) != 0)
    {
        VkBufferViewCreateInfo viewInfo = {};
        viewInfo.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
        viewInfo.buffer = buffer;
        viewInfo.format = VK_FORMAT_R32_SFLOAT;
        viewInfo.offset = 0;
        viewInfo.range = VK_WHOLE_SIZE;
        vkCreateBufferView(m_Device, &viewInfo, nullptr, &made->view);
    }
    return made;
}

// On discrete memory a mode other than 1 or 2 yields device-local memory, plus the
// transfer-destination usage that the staging copy in VKBuffer::Update requires. Mode 1 on the
// same device stays host-visible and is written through its mapping.
void GetBufferVKFlags(const GfxBufferDesc& desc, bool discreteMemory, VkBufferUsageFlags& usage,
                      VkMemoryPropertyFlags& memory)
{
    usage = desc.target == kTargetVertex ? VK_BUFFER_USAGE_VERTEX_BUFFER_BIT : VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    memory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    if (desc.mode == kModeDynamic || desc.mode == kModeStreamed || !discreteMemory)
        return;
    usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    memory = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
}

// Without initial data no VKBuffer is made here; the first Update or Map creates it through
// Rename.
BufferVK::BufferVK(VKBufferManager* manager, const GfxBufferDesc& desc, const void* initialData,
                   VKCommandRecorder* recorder, bool discreteMemory)
    : GfxBuffer(desc), m_Manager(manager)
{
    GetBufferVKFlags(desc, discreteMemory, m_Usage, m_MemoryFlags);
    if (initialData != nullptr && Rename())
        m_Current->Update(initialData, m_Desc.size, 0, recorder, m_Manager);
}

BufferVK::~BufferVK()
{
    if (m_Current != nullptr)
    {
        if (m_Desc.mode == kModeStreamed)
            m_Retired.push_back(m_Current);
        else
            m_Current->Release(false);
        m_Current = nullptr;
    }
    ReleaseRetired();
}

// A bind that skipped this stamp would let Update or Map overwrite storage the GPU is still
// reading.
VkBuffer BufferVK::GetVkBuffer()
{
    if (m_Current == nullptr)
        return VK_NULL_HANDLE;
    m_Current->MarkUsed();
    return m_Current->buffer;
}

void BufferVK::ReleaseRetired()
{
    for (VKBuffer* buffer : m_Retired)
        buffer->Release(false);
    m_Retired.clear();
}

// The current buffer is given up first, so m_Current is null if creation fails. In streamed mode
// it joins the back of the queue and the front, the one retired longest ago, is considered for
// reuse; if that one is still in flight, the others are not examined and a new buffer is made. A
// streamed buffer that is idle and alone in the queue comes straight back.
bool BufferVK::Rename()
{
    const bool streamed = m_Desc.mode == kModeStreamed;
    if (m_Current != nullptr)
    {
        if (streamed)
            m_Retired.push_back(m_Current);
        else
            m_Current->Release(false);
        m_Current = nullptr;
    }
    if (streamed && !m_Retired.empty())
    {
        VKBuffer* front = m_Retired.front();
        // One front buffer below the described size empties the whole queue, and a new buffer is
        // created below.
        if (front->size < m_Desc.size)
            ReleaseRetired();
        else if (!front->GetUsage().IsInFlight())
        {
            m_Retired.pop_front();
            m_Current = front;
            return true;
        }
    }
    m_Current = m_Manager->CreateBuffer(m_Desc.size, m_Usage, m_MemoryFlags);
    return m_Current != nullptr;
}

// Storage is kept only for modes 1 and 2 while the GPU is not using it; other modes get a new
// VKBuffer on each call. Null data still performs the rename but writes nothing.
void BufferVK::Update(const void* data, VKCommandRecorder* recorder)
{
    const bool dynamic = m_Desc.mode == kModeDynamic || m_Desc.mode == kModeStreamed;
    if (!(HasStorage() && dynamic && !m_Current->GetUsage().IsInFlight()))
        Rename();
    if (m_Current != nullptr && data != nullptr)
        m_Current->Update(data, m_Desc.size, 0, recorder, m_Manager);
}

// For streamed buffers offset 0 starts a new round and may switch storage, while a later offset
// keeps writing into the buffer in flight. Mapping at 0 and then at 4096 thus appends to one
// VKBuffer, and the caller must not touch ranges already handed to the GPU. Other modes switch
// whenever the storage is in flight, so earlier contents are not carried over.
void* BufferVK::Map(uint32_t offset)
{
    if (!HasStorage() || (m_Current->GetUsage().IsInFlight() && (m_Desc.mode != kModeStreamed || offset == 0)))
        Rename();
    if (HasStorage())
    {
        uint8_t* mapped =
            static_cast<uint8_t*>(MapAllocation(m_Current->device, m_Current->allocation, kMemoryMapReadWrite));
        // A failed mapping is passed on as null rather than as null plus offset, which would look
        // like a valid address.
        return mapped != nullptr ? mapped + offset : nullptr;
    }
    PrintfConsole("Vulkan: attempting to map a null buffer\n");
    return nullptr;
}

void BufferVK::EndWrite()
{
    if (m_Current != nullptr)
        FlushAllocation(m_Current->device, m_Current->allocation, kMemoryMapReadWrite);
}
