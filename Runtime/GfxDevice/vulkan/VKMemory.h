#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// Device memory of Vulkan buffers and images: a memory type chosen per
// resource, small resources sub-allocated from 256 KiB blocks of a pool per
// memory type, large ones given memory of their own. Host-visible memory is
// mapped once for its whole life.

// One piece of device memory, copied in and out of the resources that hold it.
struct VKAllocation
{
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    // The requested size (dedicated) or the buddy node's size (pooled).
    VkDeviceSize size = 0;
    // The first byte of the range when the memory is host-visible.
    void* mappedPointer = nullptr;
    VkMemoryPropertyFlags propertyFlags = 0;
    uint32_t memoryTypeIndex = 0;
    // The buddy handle of a pooled piece; 0 for memory of its own.
    uint32_t subAllocation = 0;

    bool IsEmpty() const { return memory == VK_NULL_HANDLE && offset == 0; }
};

// The access a caller intends when it maps or unmaps.
enum MemoryMapMode
{
    kMemoryMapReadWrite = 0,
    kMemoryMapReadOnly = 1,
    kMemoryMapWriteOnly = 2,
};

class VKMemoryAllocator
{
public:
    virtual ~VKMemoryAllocator() = default;
    // An empty allocation on failure.
    virtual VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                  uint64_t size, uint32_t memoryTypeIndex, uint64_t alignment) = 0;
    virtual void Free(VkDevice device, const VKAllocation& allocation) = 0;
};

// One vkAllocateMemory per allocation; the alignment is not needed (device
// memory starts suitably aligned for anything).
class VKDedicatedAllocator final : public VKMemoryAllocator
{
public:
    VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties, uint64_t size,
                          uint32_t memoryTypeIndex, uint64_t alignment) override;
    void Free(VkDevice device, const VKAllocation& allocation) override;
};

// The process-wide dedicated allocator.
VKDedicatedAllocator& GetDedicatedAllocator();

// A lock-free binary buddy allocator over topCount top-level nodes of maxSize
// bytes. Handles: byte offset in bits 0-25, level + 1 in bits 26-31; 0 fails.
class BuddyAllocator
{
public:
    BuddyAllocator(uint32_t minimumSize, uint32_t maximumSize, uint32_t topCount);
    ~BuddyAllocator();
    BuddyAllocator(const BuddyAllocator&) = delete;
    BuddyAllocator& operator=(const BuddyAllocator&) = delete;

    uint32_t Allocate(uint32_t size);
    // Handles of 0x3FFFFFF and below are ignored.
    void Free(uint32_t handle);
    uint32_t GetNodeSize(uint32_t handle) const;

    uint32_t GetMinSize() const { return m_MinSize; }
    uint32_t GetMaxSize() const { return m_MaxSize; }
    uint32_t GetMaxShift() const { return m_MaxShift; }
    int32_t GetFreeCount(uint32_t level) const;

private:
    struct Level
    {
        std::atomic<uint32_t>* bits = nullptr;
        std::atomic<int32_t> freeCount{0};
        uint32_t wordCount = 0;
        std::atomic<uint32_t> hint{0};
    };

    int64_t TakeNode(uint32_t level);
    static bool TakeBit(std::atomic<uint32_t>& word, uint32_t& bit);
    void MarkFree(uint32_t level, uint64_t node);

    uint32_t m_MinSize;
    uint32_t m_MaxSize;
    uint32_t m_TopCount;
    uint32_t m_MinShift;
    uint32_t m_MaxShift;
    uint32_t m_MaxLevel;
    Level* m_Levels = nullptr;
};

// The pool of one memory type: a buddy over 128 blocks made on demand.
struct VKMemoryPool
{
    static constexpr uint32_t kBlockCount = 128;

    VKMemoryPool(VkDevice device, uint32_t minSize, uint32_t blockSize);
    ~VKMemoryPool();

    CriticalSection lock;
    VkDevice device;
    BuddyAllocator buddy;
    VKAllocation* blocks;
    std::atomic<VKAllocation*>* blockPointers;
};

class VKPooledAllocator final : public VKMemoryAllocator
{
public:
    static constexpr uint32_t kMinGranule = 256;
    static constexpr uint32_t kBlockSize = 0x40000;

    VKPooledAllocator() = default;
    ~VKPooledAllocator() override;
    VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties, uint64_t size,
                          uint32_t memoryTypeIndex, uint64_t alignment) override;
    void Free(VkDevice device, const VKAllocation& allocation) override;

    // The pool of a memory type, null until its first allocation.
    VKMemoryPool* GetPool(uint32_t memoryTypeIndex) const;

private:
    VKMemoryPool* GetOrCreatePool(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                  uint32_t memoryTypeIndex, uint64_t alignment);
    VKAllocation* GetOrCreateBlock(VKMemoryPool& pool, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                   uint32_t memoryTypeIndex, uint32_t block);

    std::atomic<VKMemoryPool*> m_Pools[VK_MAX_MEMORY_TYPES] = {};
    CriticalSection m_Lock;
};

// The first memory type allowed by typeBits whose flags hold every required
// flag; -1 when none.
int FindMemoryType(const VkPhysicalDeviceMemoryProperties& memoryProperties, uint32_t typeBits,
                   VkMemoryPropertyFlags requiredFlags);

VKAllocation AllocateAndBindBufferMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                         VKMemoryAllocator& allocator, VkBuffer buffer,
                                         VkMemoryPropertyFlags requiredFlags);
VKAllocation AllocateAndBindImageMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                        VKMemoryAllocator& allocator, VkImage image,
                                        VkMemoryPropertyFlags requiredFlags);

// The host pointer, invalidated first when the memory is not coherent and the
// caller reads; null for memory that is not host-visible.
void* MapAllocation(VkDevice device, const VKAllocation& allocation, MemoryMapMode mode);
void FlushAllocation(VkDevice device, const VKAllocation& allocation, MemoryMapMode mode);
// size VK_WHOLE_SIZE flushes to the end of the allocation.
void FlushAllocationRange(VkDevice device, const VKAllocation& allocation, uint64_t offset, uint64_t size);
