#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKMemory.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

class VKBufferManager;
class VKCommandRecorder;

// One VkBuffer with its memory and, for texel-buffer usage, an R32 float view
// over the whole buffer. Destroyed through the deferred-release queue.
class VKBuffer final : public VKResource
{
public:
    VKBuffer(DeferredReleaseQueue* queue, VKMemoryAllocator* allocator, VkDevice device, VkBuffer buffer,
             const VKAllocation& allocation, VkBufferUsageFlags usage, uint32_t size);
    ~VKBuffer() override;

    void* Map(MemoryMapMode mode);
    void Unmap(MemoryMapMode mode);
    void Flush();
    void FlushRange(uint32_t offset, uint32_t size);
    // Writes size bytes at offset (zeros without data): through the mapping
    // for host-visible memory, else through a staging buffer copied by the
    // recorder. False for size 0 or when the bytes could not be written.
    bool Update(const void* data, uint32_t size, uint32_t offset, VKCommandRecorder* recorder,
                VKBufferManager* manager);

    VKMemoryAllocator* allocator;
    VkDevice device;
    VkBuffer buffer;
    VKAllocation allocation;
    VkBufferUsageFlags usage;
    uint32_t size;
    VkMemoryPropertyFlags memoryFlags;
    VkBufferView view = VK_NULL_HANDLE;
};

// Makes the device's VKBuffers; callable from any thread.
class VKBufferManager
{
public:
    VKBufferManager(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                    DeferredReleaseQueue* releaseQueue);
    ~VKBufferManager();
    VKBufferManager(const VKBufferManager&) = delete;
    VKBufferManager& operator=(const VKBufferManager&) = delete;

    // Null when no memory with the required flags could be had.
    VKBuffer* CreateBuffer(uint32_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags required);

    VkDevice GetDevice() const { return m_Device; }

private:
    CriticalSection m_Lock;
    VkDevice m_Device;
    VKPooledAllocator m_Allocator;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties;
    DeferredReleaseQueue* m_ReleaseQueue;
};

// The buffer usage and memory flags a device buffer of the description gets.
void GetBufferVKFlags(const GfxBufferDesc& desc, bool discreteMemory, VkBufferUsageFlags& usage,
                      VkMemoryPropertyFlags& memory);

// A vertex or index buffer of the device. Its contents live in `current`;
// writes the GPU may still be reading go to a fresh VKBuffer, and streamed
// buffers (mode 2) keep the buffers they gave up for reuse.
class BufferVK final : public GfxBuffer
{
public:
    // recorder: the upload recording (device-local memory only).
    BufferVK(VKBufferManager* manager, const GfxBufferDesc& desc, const void* initialData, VKCommandRecorder* recorder,
             bool discreteMemory);
    ~BufferVK() override;

    // Stamps the buffer used in this frame; every bound buffer goes through here.
    virtual VkBuffer GetVkBuffer();

    // Gives the buffer a VKBuffer the GPU is not using; false when none could be made.
    bool Rename();
    void Update(const void* data, VKCommandRecorder* recorder);
    // The host address of byte offset; null (and a console line when there is
    // no buffer at all) when it cannot be written.
    void* Map(uint32_t offset);
    // Makes what was written since Map visible to the device.
    void EndWrite();

    VKBuffer* GetCurrent() const { return m_Current; }
    size_t GetRetiredCount() const { return m_Retired.size(); }

private:
    bool HasStorage() const { return m_Current != nullptr && m_Current->buffer != VK_NULL_HANDLE; }
    void ReleaseRetired();

    VKBuffer* m_Current = nullptr;
    VKBufferManager* m_Manager;
    std::deque<VKBuffer*> m_Retired;
    VkBufferUsageFlags m_Usage = 0;
    VkMemoryPropertyFlags m_MemoryFlags = 0;
};
