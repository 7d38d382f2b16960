/*
 * Hands out Vulkan device memory, either as a whole memory object per request or as pieces of
 * large blocks shared through one pool per memory type. A pooled request picks its pool, takes a
 * node from a lock-free buddy allocator, and creates the block behind that node on first use.
 * Whatever the pool cannot serve falls back to the dedicated allocator, which also supplies the
 * blocks. Host-visible memory is mapped once when allocated, so the map and flush helpers at the
 * end only handle cache visibility. An allocation must go back through the allocator that made it,
 * with its fields unchanged.
 */
#include "Runtime/GfxDevice/vulkan/VKMemory.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

namespace
{
VKDedicatedAllocator s_DedicatedAllocator;

uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Rounds up for values that are not powers of two: 1024 gives 10, and so does 1000.
// BuddyAllocator::Allocate relies on this to find the smallest node that fits.
uint32_t Log2(uint64_t power)
{
    uint32_t shift = 0;
    while ((uint64_t(1) << shift) < power)
        ++shift;
    return shift;
}

// The count is not stored in the block, so FreeArray must be given the same one. T()
// value-initialises each element, which is what starts the bit words at zero and the block
// pointers at null.
template <typename T> T* AllocateArray(size_t count)
{
    void* block =
        LabelAlloc(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T), kMemGfxDevice, 0, __FILE__, __LINE__);
    T* array = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

template <typename T> void FreeArray(T* array, size_t count)
{
    if (array == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        array[i].~T();
    LabelFree(array, kMemGfxDevice);
}
} // namespace

VKDedicatedAllocator& GetDedicatedAllocator()
{
    return s_DedicatedAllocator;
}

// The alignment is ignored because the memory is used from offset 0, which meets any alignment. On
// failure only the memory handle stays null; size, flags and type index are still filled in, so
// callers have to test for an empty allocation and not look at the size.
VKAllocation VKDedicatedAllocator::Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                            uint64_t size, uint32_t memoryTypeIndex, uint64_t)
{
    VKAllocation allocation;
    if (memoryTypeIndex >= memoryProperties.memoryTypeCount || memoryTypeIndex >= VK_MAX_MEMORY_TYPES)
        return allocation;
    VkMemoryAllocateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = size;
    info.memoryTypeIndex = memoryTypeIndex;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (vkAllocateMemory(device, &info, nullptr, &memory) != VK_SUCCESS)
        memory = VK_NULL_HANDLE;
    allocation.memory = memory;
    allocation.size = size;
    allocation.propertyFlags = memoryProperties.memoryTypes[memoryTypeIndex].propertyFlags;
    allocation.memoryTypeIndex = memoryTypeIndex;
    // Vulkan does not allow a memory object to be mapped twice at once, so the single mapping made
    // here lasts as long as the memory and pooled pieces share it. If mapping fails, the
    // allocation is still returned, with a null pointer.
    if (memory != VK_NULL_HANDLE && (allocation.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0)
    {
        void* pointer = nullptr;
        if (vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &pointer) == VK_SUCCESS)
            allocation.mappedPointer = pointer;
    }
    return allocation;
}

// Only for whole memory objects. A pooled piece carries its block's memory handle, so passing one
// here would unmap and free the block under its neighbours.
void VKDedicatedAllocator::Free(VkDevice device, const VKAllocation& allocation)
{
    if (allocation.mappedPointer != nullptr)
        vkUnmapMemory(device, allocation.memory);
    if (allocation.memory != VK_NULL_HANDLE || allocation.offset != 0)
        vkFreeMemory(device, allocation.memory, nullptr);
}

// Level 0 holds the smallest nodes and each level above doubles the size, up to m_MaxLevel, where
// a node is a whole block. A set bit means a free node. Handles keep byte offsets in 26 bits, so
// the maximum size times the top count has to stay within 64 MiB.
BuddyAllocator::BuddyAllocator(uint32_t minimumSize, uint32_t maximumSize, uint32_t topCount)
{
    m_MinSize = static_cast<uint32_t>(NextPowerOfTwo(minimumSize < 1 ? 1 : minimumSize));
    m_MaxSize = static_cast<uint32_t>(NextPowerOfTwo(maximumSize > m_MinSize ? maximumSize : m_MinSize));
    m_TopCount = topCount < 1 ? 1 : topCount;
    m_MinShift = Log2(m_MinSize);
    m_MaxShift = Log2(m_MaxSize);
    m_MaxLevel = m_MaxShift - m_MinShift;
    // Counts the smallest nodes, rounded up to a power of two. With sizes 256 to 1024 and three
    // blocks, 3072 becomes 4096 and gives 16 units, so the top level has four bits. Only three are
    // marked free below; the fourth is never set and so never handed out.
    const uint64_t units = NextPowerOfTwo(uint64_t(m_MaxSize) * m_TopCount) / m_MinSize;
    m_Levels = AllocateArray<Level>(m_MaxLevel + 1);
    for (uint32_t level = 0; level <= m_MaxLevel; ++level)
    {
        Level& l = m_Levels[level];
        l.wordCount = static_cast<uint32_t>(((units >> level) + 31) / 32);
        l.bits = AllocateArray<std::atomic<uint32_t>>(l.wordCount);
    }
    for (uint32_t node = 0; node < m_TopCount; ++node)
        MarkFree(m_MaxLevel, node);
    // Blocks are taken from the first on.
    m_Levels[m_MaxLevel].hint.store(0, std::memory_order_relaxed);
}

BuddyAllocator::~BuddyAllocator()
{
    for (uint32_t level = 0; level <= m_MaxLevel; ++level)
        FreeArray(m_Levels[level].bits, m_Levels[level].wordCount);
    FreeArray(m_Levels, m_MaxLevel + 1);
}

// A relaxed snapshot that may be out of date while other threads allocate or free. A level above
// the top one answers 0.
int32_t BuddyAllocator::GetFreeCount(uint32_t level) const
{
    return level <= m_MaxLevel ? m_Levels[level].freeCount.load(std::memory_order_relaxed) : 0;
}

// The bit is published before the count is raised, so a thread that acts on the new count can find
// the node. The hint sends the next search straight to this word.
void BuddyAllocator::MarkFree(uint32_t level, uint64_t node)
{
    Level& l = m_Levels[level];
    const uint32_t word = static_cast<uint32_t>(node / 32);
    l.bits[word].fetch_or(1u << (node % 32), std::memory_order_acq_rel);
    l.freeCount.fetch_add(1, std::memory_order_acq_rel);
    l.hint.store(word, std::memory_order_relaxed);
}

// Claims the lowest set bit. A failed exchange reloads the value, so the loop picks again from the
// current bits and gives up only once the word is zero. No two threads can win the same bit.
bool BuddyAllocator::TakeBit(std::atomic<uint32_t>& word, uint32_t& bit)
{
    uint32_t value = word.load(std::memory_order_acquire);
    while (value != 0)
    {
        const uint32_t lowest = static_cast<uint32_t>(__builtin_ctz(value));
        if (word.compare_exchange_weak(value, value & ~(1u << lowest), std::memory_order_acq_rel))
        {
            bit = lowest;
            return true;
        }
    }
    return false;
}

// Answers the index of a node now owned by the caller, or -1 when neither this level nor any above
// it has one. The hinted word is tried first, then all words in order.
int64_t BuddyAllocator::TakeNode(uint32_t level)
{
    if (level > m_MaxLevel)
        return -1;
    Level& l = m_Levels[level];
    if (l.freeCount.load(std::memory_order_acquire) != 0)
    {
        uint32_t bit = 0;
        const uint32_t hint = l.hint.load(std::memory_order_relaxed);
        if (hint < l.wordCount && TakeBit(l.bits[hint], bit))
        {
            l.freeCount.fetch_sub(1, std::memory_order_acq_rel);
            return int64_t(hint) * 32 + bit;
        }
        for (uint32_t word = 0; word < l.wordCount; ++word)
        {
            if (TakeBit(l.bits[word], bit))
            {
                l.freeCount.fetch_sub(1, std::memory_order_acq_rel);
                return int64_t(word) * 32 + bit;
            }
        }
    }
    // Nothing was found here, so a larger node is split: the right half is marked free and the
    // left one returned. If only block 0 is free at level 2, a level 0 request frees node 1 at
    // level 1, then node 1 at level 0, and takes node 0.
    const int64_t parent = TakeNode(level + 1);
    if (parent < 0)
        return -1;
    MarkFree(level, uint64_t(parent) * 2 + 1);
    return parent * 2;
}

// The handle packs the byte offset into the low 26 bits and the level plus one into the bits
// above, so a valid handle is never 0 and 0 can mean failure. With a minimum of 256, a size of
// 1000 needs 1024 bytes, which is level 2; node 3 there starts at offset 3072, and the handle is
// 3072 with 3 in the upper bits.
uint32_t BuddyAllocator::Allocate(uint32_t size)
{
    const uint32_t level = size <= m_MinSize ? 0 : Log2(size) - m_MinShift;
    if (level > m_MaxLevel)
        return 0;
    const int64_t node = TakeNode(level);
    if (node < 0)
        return 0;
    return static_cast<uint32_t>(uint64_t(node) << (level + m_MinShift)) | ((level + 1) << 26);
}

// Gives the node back and merges it with its free buddy, level by level. Handles with no level in
// the upper bits, including 0, are ignored. Each handle may be freed only once, since nothing here
// checks that the node is in use.
void BuddyAllocator::Free(uint32_t handle)
{
    if (handle <= 0x3FFFFFF)
        return;
    uint32_t level = (handle >> 26) - 1;
    if (level > m_MaxLevel)
        return;
    uint64_t node = (handle & 0x3FFFFFF) >> (level + m_MinShift);
    for (; level < m_MaxLevel; ++level)
    {
        Level& l = m_Levels[level];
        const uint32_t wordIndex = static_cast<uint32_t>(node / 32);
        std::atomic<uint32_t>& word = l.bits[wordIndex];
        const uint32_t own = 1u << (node % 32);
        // Buddies differ only in the lowest bit of their index, as 4 and 5 do, so both always lie
        // in the same 32-bit word.
        const uint32_t buddy = 1u << ((node ^ 1) % 32);
        uint32_t value = word.load(std::memory_order_acquire);
        bool merged = false;
        for (;;)
        {
            // The node and its buddy share the word: one swap decides and changes.
            const bool buddyFree = (value & buddy) != 0;
            const uint32_t wanted = buddyFree ? value & ~buddy : value | own;
            if (word.compare_exchange_weak(value, wanted, std::memory_order_acq_rel))
            {
                merged = buddyFree;
                break;
            }
        }
        // A merge removes the buddy from this level without ever setting the node's own bit, so
        // the count drops by one. Without a merge the node itself becomes free here and the count
        // rises.
        l.freeCount.fetch_add(merged ? -1 : 1, std::memory_order_acq_rel);
        l.hint.store(wordIndex, std::memory_order_relaxed);
        if (!merged)
            return;
        // The parent's index is half the child's: nodes 4 and 5 at one level form node 2 at the
        // next.
        node >>= 1;
    }
    // Whole blocks have no buddy to merge with, so a node that gets this far is simply marked
    // free.
    MarkFree(m_MaxLevel, node);
}

uint32_t BuddyAllocator::GetNodeSize(uint32_t handle) const
{
    return handle > 0x3FFFFFF ? 1u << ((handle >> 26) + m_MinShift - 1) : 0;
}

VKMemoryPool::VKMemoryPool(VkDevice owner, uint32_t minSize, uint32_t blockSize)
    : device(owner), buddy(minSize, blockSize, kBlockCount)
{
    blocks = AllocateArray<VKAllocation>(kBlockCount);
    blockPointers = AllocateArray<std::atomic<VKAllocation*>>(kBlockCount);
}

// Frees the blocks whether or not pieces of them are still in use, so every suballocation must be
// finished with, by the device too, before the pool goes.
VKMemoryPool::~VKMemoryPool()
{
    for (uint32_t i = 0; i < kBlockCount; ++i)
        if (blockPointers[i].load(std::memory_order_acquire) != nullptr)
            GetDedicatedAllocator().Free(device, blocks[i]);
    FreeArray(blocks, kBlockCount);
    FreeArray(blockPointers, kBlockCount);
}

VKPooledAllocator::~VKPooledAllocator()
{
    for (std::atomic<VKMemoryPool*>& slot : m_Pools)
    {
        VKMemoryPool* pool = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (pool == nullptr)
            continue;
        // The pool was built with placement new in labelled memory, so the destructor runs by hand
        // before the memory is released.
        pool->~VKMemoryPool();
        LabelFree(pool, kMemGfxDevice);
    }
}

VKMemoryPool* VKPooledAllocator::GetPool(uint32_t memoryTypeIndex) const
{
    return memoryTypeIndex < VK_MAX_MEMORY_TYPES ? m_Pools[memoryTypeIndex].load(std::memory_order_acquire) : nullptr;
}

// The index must already be below VK_MAX_MEMORY_TYPES. The pool is looked up again under the lock
// because another thread may have made it between the first look and the lock.
VKMemoryPool* VKPooledAllocator::GetOrCreatePool(VkDevice device,
                                                 const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                                 uint32_t memoryTypeIndex, uint64_t alignment)
{
    VKMemoryPool* pool = m_Pools[memoryTypeIndex].load(std::memory_order_acquire);
    if (pool != nullptr)
        return pool;
    CriticalSection::AutoLock guard(m_Lock);
    pool = m_Pools[memoryTypeIndex].load(std::memory_order_acquire);
    if (pool != nullptr)
        return pool;
    // The first request's alignment sets the granule, never above a block.
    uint64_t granule = alignment > kMinGranule ? alignment : kMinGranule;
    granule = granule > kBlockSize ? kBlockSize : granule;
    void* memory = LabelAllocAligned(sizeof(VKMemoryPool), kMemGfxDevice, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    pool = new (memory) VKMemoryPool(device, static_cast<uint32_t>(granule), kBlockSize);
    // The first block is made before the pool is visible to other threads. A failure here is not
    // fatal: the pool is stored anyway, and Allocate asks for the block again.
    GetOrCreateBlock(*pool, memoryProperties, memoryTypeIndex, 0);
    m_Pools[memoryTypeIndex].store(pool, std::memory_order_release);
    return pool;
}

// Makes the memory of a block when a node inside it is first handed out. The pool's own lock keeps
// two threads from allocating the same block twice.
VKAllocation* VKPooledAllocator::GetOrCreateBlock(VKMemoryPool& pool,
                                                  const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                                  uint32_t memoryTypeIndex, uint32_t block)
{
    VKAllocation* record = pool.blockPointers[block].load(std::memory_order_acquire);
    if (record != nullptr)
        return record;
    CriticalSection::AutoLock guard(pool.lock);
    record = pool.blockPointers[block].load(std::memory_order_acquire);
    if (record != nullptr)
        return record;
    const VKAllocation made =
        GetDedicatedAllocator().Allocate(pool.device, memoryProperties, pool.buddy.GetMaxSize(), memoryTypeIndex, 0);
    // A block that could not be had stays empty: a later request tries again.
    if (made.IsEmpty())
        return nullptr;
    pool.blocks[block] = made;
    // The record is written in full before its pointer is stored with release order, so a reader
    // that sees the pointer without the lock also sees the finished record.
    pool.blockPointers[block].store(&pool.blocks[block], std::memory_order_release);
    return &pool.blocks[block];
}

VKAllocation VKPooledAllocator::Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                         uint64_t size, uint32_t memoryTypeIndex, uint64_t alignment)
{
    if (memoryTypeIndex >= VK_MAX_MEMORY_TYPES || memoryTypeIndex >= memoryProperties.memoryTypeCount)
        return VKAllocation();
    VKMemoryPool* pool = GetOrCreatePool(device, memoryProperties, memoryTypeIndex, alignment);
    // Nodes start at multiples of their size, which is at least the granule, so any alignment up
    // to the granule is met without further work. Stricter alignments and sizes above a block get
    // memory of their own.
    if (pool == nullptr || alignment > 0xFFFFFFFFu || alignment > pool->buddy.GetMinSize() ||
        size > pool->buddy.GetMaxSize())
        return GetDedicatedAllocator().Allocate(device, memoryProperties, size, memoryTypeIndex, alignment);
    const uint32_t handle = pool->buddy.Allocate(static_cast<uint32_t>(size));
    if (handle == 0)
        return GetDedicatedAllocator().Allocate(device, memoryProperties, size, memoryTypeIndex, alignment);
    const uint32_t maxSize = pool->buddy.GetMaxSize();
    // The upper part of the offset selects the block and the rest is the position in it. With 4
    // MiB blocks, offset 5 MiB is block 1, 1 MiB in.
    const uint32_t block = (handle & 0x3FFFFFF) >> pool->buddy.GetMaxShift();
    const uint32_t inside = handle & (maxSize - 1) & 0x3FFFFFF;
    const VKAllocation* record = GetOrCreateBlock(*pool, memoryProperties, memoryTypeIndex, block);
    if (record == nullptr)
    {
        // The node has no memory behind it, so it goes back to the buddy allocator before the
        // request falls back; otherwise that range would stay taken.
        pool->buddy.Free(handle);
        return GetDedicatedAllocator().Allocate(device, memoryProperties, size, memoryTypeIndex, alignment);
    }
    VKAllocation allocation;
    allocation.memory = record->memory;
    allocation.offset = inside;
    // The size recorded is that of the node, not of the request, so flushing or invalidating the
    // whole allocation covers the rounded-up range.
    allocation.size = pool->buddy.GetNodeSize(handle);
    allocation.mappedPointer =
        record->mappedPointer != nullptr ? static_cast<char*>(record->mappedPointer) + inside : nullptr;
    allocation.propertyFlags = record->propertyFlags;
    allocation.memoryTypeIndex = record->memoryTypeIndex;
    allocation.subAllocation = handle;
    return allocation;
}

void VKPooledAllocator::Free(VkDevice device, const VKAllocation& allocation)
{
    // A nonzero handle marks a pooled piece. Only its node is returned; the block stays allocated
    // and mapped for later requests until the pool is destroyed.
    if (allocation.subAllocation != 0)
    {
        if (VKMemoryPool* pool = GetPool(allocation.memoryTypeIndex))
            pool->buddy.Free(allocation.subAllocation);
        return;
    }
    GetDedicatedAllocator().Free(device, allocation);
}

// Answers the first type that the resource accepts and that has all the required flags; extra
// flags do not rule a type out. With typeBits of 6, only types 1 and 2 are considered. The result
// is -1 when nothing fits, so it must be tested before use as an index.
int FindMemoryType(const VkPhysicalDeviceMemoryProperties& memoryProperties, uint32_t typeBits,
                   VkMemoryPropertyFlags requiredFlags)
{
    for (uint32_t i = 0; i < VK_MAX_MEMORY_TYPES && i < memoryProperties.memoryTypeCount; ++i)
        if ((typeBits & (1u << i)) != 0 &&
            (memoryProperties.memoryTypes[i].propertyFlags & requiredFlags) == requiredFlags)
            return static_cast<int>(i);
    return -1;
}

namespace
{
VKAllocation AllocateFor(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                         VKMemoryAllocator& allocator, const VkMemoryRequirements& requirements,
                         VkMemoryPropertyFlags requiredFlags)
{
    const int type = FindMemoryType(memoryProperties, requirements.memoryTypeBits, requiredFlags);
    if (type < 0)
        return VKAllocation();
    return allocator.Allocate(device, memoryProperties, requirements.size, static_cast<uint32_t>(type),
                              requirements.alignment);
}
} // namespace

// The caller owns the returned memory and frees it through the same allocator once the buffer is
// gone. The result is empty for a null buffer, when no memory type fits or when allocation fails,
// and the buffer is then left unbound.
VKAllocation AllocateAndBindBufferMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                         VKMemoryAllocator& allocator, VkBuffer buffer,
                                         VkMemoryPropertyFlags requiredFlags)
{
    if (buffer == VK_NULL_HANDLE)
        return VKAllocation();
    VkMemoryRequirements requirements = {};
    vkGetBufferMemoryRequirements(device, buffer, &requirements);
    const VKAllocation allocation = AllocateFor(device, memoryProperties, allocator, requirements, requiredFlags);
    if (!allocation.IsEmpty())
        vkBindBufferMemory(device, buffer, allocation.memory, allocation.offset);
    return allocation;
}

VKAllocation AllocateAndBindImageMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                        VKMemoryAllocator& allocator, VkImage image,
                                        VkMemoryPropertyFlags requiredFlags)
{
    if (image == VK_NULL_HANDLE)
        return VKAllocation();
    VkMemoryRequirements requirements = {};
    vkGetImageMemoryRequirements(device, image, &requirements);
    const VKAllocation allocation = AllocateFor(device, memoryProperties, allocator, requirements, requiredFlags);
    if (!allocation.IsEmpty())
        vkBindImageMemory(device, image, allocation.memory, allocation.offset);
    return allocation;
}

namespace
{
VkMappedMemoryRange MakeRange(const VKAllocation& allocation, uint64_t offset, uint64_t size)
{
    VkMappedMemoryRange range = {};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = allocation.memory;
    // Vulkan counts ranges from the start of the memory object, so the position of a pooled piece
    // in its block is added to the caller's offset.
    range.offset = allocation.offset + offset;
    range.size = size;
    return range;
}

bool IsCoherent(const VKAllocation& allocation)
{
    return (allocation.propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
}
} // namespace

// Maps nothing itself; it returns the lasting pointer, or null for memory that has none. Unless
// the caller only writes, non-coherent memory is invalidated first so that the CPU does not read
// stale cached data.
void* MapAllocation(VkDevice device, const VKAllocation& allocation, MemoryMapMode mode)
{
    if (allocation.mappedPointer == nullptr)
        return nullptr;
    if (mode == kMemoryMapWriteOnly || IsCoherent(allocation))
        return allocation.mappedPointer;
    const VkMappedMemoryRange range = MakeRange(allocation, 0, allocation.size);
    vkInvalidateMappedMemoryRanges(device, 1, &range);
    return allocation.mappedPointer;
}

// The counterpart of MapAllocation, called after the CPU has written. Without it, writes to
// non-coherent memory may not reach the device.
void FlushAllocation(VkDevice device, const VKAllocation& allocation, MemoryMapMode mode)
{
    if (mode == kMemoryMapReadOnly || IsCoherent(allocation))
        return;
    const VkMappedMemoryRange range = MakeRange(allocation, 0, allocation.size);
    vkFlushMappedMemoryRanges(device, 1, &range);
}

void FlushAllocationRange(VkDevice device, const VKAllocation& allocation, uint64_t offset, uint64_t size)
{
    if (IsCoherent(allocation) || offset >= allocation.size)
        return;
    // VK_WHOLE_SIZE would run to the end of the memory object and so past a pooled piece. It is
    // turned into the rest of this allocation: size 1024 and offset 256 give 768.
    const uint64_t length = size == VK_WHOLE_SIZE ? allocation.size - offset : size;
    const VkMappedMemoryRange range = MakeRange(allocation, offset, length);
    vkFlushMappedMemoryRanges(device, 1, &range);
}
