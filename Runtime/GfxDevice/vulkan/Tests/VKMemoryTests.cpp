/*
 * Exercises the Vulkan memory code on a fake driver: the buddy allocator by itself, the pooled
 * allocator above it, the choice of a memory type, and mapping and flushing. The fixture's table
 * has three types, device-local at 0, host-visible at 1 and coherent at 2, and the tests read the
 * fake's records of allocated, freed, flushed and invalidated memory to see what reached the
 * driver. A nonzero subAllocation marks a piece of a pool block, and 0 marks memory of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/VKMemory.h"

namespace
{
constexpr VkMemoryPropertyFlags kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags kCoherent = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags kLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;

class VulkanMemoryTest : public ::testing::Test
{
protected:
    ScopedFakeVulkan fake;
    VkPhysicalDeviceMemoryProperties table = MakeMemoryTable({kLocal, kHostVisible, kCoherent});
};
} // namespace

TEST_F(VulkanMemoryTest, PoolServesNodesBlocksAndDedicatedMemory)
{
    VKPooledAllocator pool;
    const VKAllocation small = pool.Allocate(FakeDevice(), table, 100, 0, 4);
    // Block 0 is made with the pool.
    ASSERT_EQ(fake.state.allocations.size(), 1u);
    EXPECT_EQ(fake.state.allocations[0].size, 0x40000u);
    // The first request fixes the granule: 100 bytes aligned to 4 give 256, and the piece is
    // rounded up to that.
    EXPECT_EQ(pool.GetPool(0)->buddy.GetMinSize(), 256u);
    EXPECT_EQ(small.size, 256u);
    EXPECT_EQ(small.offset, 0u);
    EXPECT_NE(small.subAllocation, 0u);
    EXPECT_EQ(uint64_t(small.memory), fake.state.allocations[0].memory);
    EXPECT_EQ(small.mappedPointer, nullptr);

    const VKAllocation second = pool.Allocate(FakeDevice(), table, 256, 0, 256);
    EXPECT_EQ(second.offset, 256u);
    // A whole block's worth takes the next block.
    const VKAllocation whole = pool.Allocate(FakeDevice(), table, 0x40000, 0, 256);
    EXPECT_EQ(whole.size, 0x40000u);
    EXPECT_EQ(whole.offset, 0u);
    // The first block already holds two pieces and cannot give all of its 0x40000 bytes, hence the
    // second driver allocation.
    EXPECT_EQ(fake.state.allocations.size(), 2u);
    EXPECT_NE(whole.memory, small.memory);
    // Larger than a block, or aligned beyond the granule: memory of its own.
    const VKAllocation large = pool.Allocate(FakeDevice(), table, 0x40001, 0, 256);
    EXPECT_EQ(large.subAllocation, 0u);
    EXPECT_EQ(large.size, 0x40001u);
    EXPECT_EQ(fake.state.allocations.back().size, 0x40001u);
    const VKAllocation aligned = pool.Allocate(FakeDevice(), table, 512, 0, 1024);
    EXPECT_EQ(aligned.subAllocation, 0u);
    EXPECT_EQ(fake.state.allocations.size(), 4u);

    pool.Free(FakeDevice(), large);
    EXPECT_EQ(fake.state.freed, std::vector<uint64_t>{uint64_t(large.memory)});
    // Pooled pieces go back to the buddy; the blocks stay.
    pool.Free(FakeDevice(), whole);
    pool.Free(FakeDevice(), small);
    EXPECT_EQ(fake.state.freed.size(), 1u);
}

TEST_F(VulkanMemoryTest, FirstRequestSetsTheGranuleAndHostVisibleBlocksAreMapped)
{
    VKPooledAllocator pool;
    // The alignment of 512 raises the granule of this type's pool to 512, and the 10 bytes take a
    // whole one.
    const VKAllocation a = pool.Allocate(FakeDevice(), table, 10, 1, 512);
    EXPECT_EQ(pool.GetPool(1)->buddy.GetMinSize(), 512u);
    EXPECT_EQ(a.size, 512u);
    ASSERT_NE(a.mappedPointer, nullptr);
    // A smaller alignment later does not lower the granule, so the two pieces lie 512 bytes apart.
    const VKAllocation b = pool.Allocate(FakeDevice(), table, 10, 1, 256);
    EXPECT_EQ(static_cast<char*>(b.mappedPointer) - static_cast<char*>(a.mappedPointer), 512);
    EXPECT_EQ(a.propertyFlags, kHostVisible);
    EXPECT_EQ(a.memoryTypeIndex, 1u);
    // Outside the table: nothing.
    EXPECT_TRUE(pool.Allocate(FakeDevice(), table, 10, 7, 4).IsEmpty());
}

TEST(VulkanBuddyTest, SplitNodesMergeBackInEitherOrder)
{
    // The smallest node is 256 bytes and there are two top nodes of 1024, so orders 0, 1 and 2 are
    // 256, 512 and 1024 bytes.
    BuddyAllocator buddy(256, 1024, 2);
    EXPECT_EQ(buddy.GetFreeCount(2), 2);
    for (int order = 0; order < 2; ++order)
    {
        // Taking 256 splits one top node into 512 + 512 and then 256 + 256. The request for 200
        // rounds up and takes the other 256, which leaves one free 512 and one free 1024.
        const uint32_t left = buddy.Allocate(256);
        const uint32_t right = buddy.Allocate(200);
        // The low 26 bits of a handle are the byte offset. Bits above them keep a handle at offset
        // 0 distinct from 0, the answer for a failed request.
        EXPECT_EQ(left & 0x3FFFFFF, 0u);
        EXPECT_EQ(right & 0x3FFFFFF, 256u);
        EXPECT_EQ(buddy.GetNodeSize(left), 256u);
        EXPECT_EQ(buddy.GetFreeCount(1), 1);
        EXPECT_EQ(buddy.GetFreeCount(2), 1);
        // The first free finds its buddy still taken; the second must merge 256 to 512 to 1024,
        // whichever half comes first.
        buddy.Free(order == 0 ? left : right);
        buddy.Free(order == 0 ? right : left);
        EXPECT_EQ(buddy.GetFreeCount(0), 0);
        EXPECT_EQ(buddy.GetFreeCount(1), 0);
        EXPECT_EQ(buddy.GetFreeCount(2), 2);
    }
    // Two top nodes, no more.
    const uint32_t a = buddy.Allocate(1024), b = buddy.Allocate(600);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    // The request for 600 took a full 1024, so both top nodes are gone and even one byte fails.
    // 1025 is more than a top node can hold.
    EXPECT_EQ(buddy.Allocate(1), 0u);
    EXPECT_EQ(buddy.Allocate(1025), 0u);
    // This handle was not given out and its offset lies far past the 2048 bytes managed. Freeing
    // it must do no harm: the free of a still makes room for 300 bytes.
    buddy.Free(0x3FFFFFF);
    buddy.Free(a);
    EXPECT_NE(buddy.Allocate(300), 0u);
}

TEST(VulkanBuddyConcurrencyTest, ThreadsNeverShareANode)
{
    BuddyAllocator buddy(256, 0x40000, 8);
    constexpr int kThreads = 4;
    std::vector<std::vector<uint32_t>> taken(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                {
                }
                std::vector<uint32_t> mine;
                for (int round = 0; round < 2000; ++round)
                {
                    // Sizes cycle through 256, 512, 1024 and 2048, shifted by t so that the
                    // threads ask for different sizes in the same round. A 0 means that no node
                    // was free, and is not kept.
                    const uint32_t handle = buddy.Allocate(256u << ((round + t) % 4));
                    if (handle != 0)
                        mine.push_back(handle);
                    if (round % 3 == 2 && !mine.empty())
                    {
                        buddy.Free(mine.front());
                        mine.erase(mine.begin());
                    }
                }
                // Each thread writes its own element of a vector sized beforehand, so no lock is
                // needed; the main thread reads them after the joins.
                taken[t] = mine;
            });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const auto& list : taken)
        for (uint32_t handle : list)
            ranges.push_back({handle & 0x3FFFFFF, buddy.GetNodeSize(handle)});
    std::sort(ranges.begin(), ranges.end());
    // In offset order a range may touch the next but not reach into it: 256 bytes at 0 allow a
    // neighbour at 256. A node given out twice fails too.
    for (size_t i = 1; i < ranges.size(); ++i)
        ASSERT_LE(ranges[i - 1].first + ranges[i - 1].second, ranges[i].first);
    for (const auto& list : taken)
        for (uint32_t handle : list)
            buddy.Free(handle);
    // With all handles returned the eight top nodes must be whole again; 256 << 10 is 0x40000, so
    // order 10 is the top.
    EXPECT_EQ(buddy.GetFreeCount(10), 8);
}

TEST_F(VulkanMemoryTest, MemoryTypeChoiceTakesTheFirstFit)
{
    const VkPhysicalDeviceMemoryProperties both = MakeMemoryTable({kCoherent, kCoherent | kLocal});
    // The mask has one bit for each type index. 0x3 allows both and the lower index wins, 0x2
    // rules out type 0, and 0x1 leaves only type 0, which is not device-local. 0x4 points past the
    // two entries, so it fails even with no flags asked for.
    EXPECT_EQ(FindMemoryType(both, 0x3, kHostVisible), 0);
    EXPECT_EQ(FindMemoryType(both, 0x2, kHostVisible), 1);
    EXPECT_EQ(FindMemoryType(both, 0x1, kLocal), -1);
    EXPECT_EQ(FindMemoryType(both, 0x4, 0), -1);

    fake.state.requirements = {300, 256, 0x2};
    VKDedicatedAllocator& dedicated = GetDedicatedAllocator();
    const VKAllocation bound =
        AllocateAndBindBufferMemory(FakeDevice(), both, dedicated, reinterpret_cast<VkBuffer>(uintptr_t(7)), 0);
    EXPECT_EQ(bound.memoryTypeIndex, 1u);
    EXPECT_EQ(bound.size, 300u);
    EXPECT_TRUE(AllocateAndBindBufferMemory(FakeDevice(), both, dedicated, VK_NULL_HANDLE, 0).IsEmpty());
    // The buffer may now use type 0 alone, which lacks kLocal, so nothing is allocated.
    fake.state.requirements = {300, 256, 0x1};
    EXPECT_TRUE(
        AllocateAndBindBufferMemory(FakeDevice(), both, dedicated, reinterpret_cast<VkBuffer>(uintptr_t(7)), kLocal)
            .IsEmpty());
    dedicated.Free(FakeDevice(), bound);
}

TEST_F(VulkanMemoryTest, MapAndFlushOnlyWhereCoherenceAndModeNeedIt)
{
    // The third 256-byte piece of a non-coherent type's first block.
    VKPooledAllocator pool;
    pool.Allocate(FakeDevice(), table, 256, 1, 256);
    pool.Allocate(FakeDevice(), table, 256, 1, 256);
    VKAllocation piece = pool.Allocate(FakeDevice(), table, 256, 1, 256);
    ASSERT_EQ(piece.offset, 512u);
    ASSERT_EQ(piece.size, 256u);
    ASSERT_NE(piece.mappedPointer, nullptr);

    // VK_WHOLE_SIZE stops at the end of the piece, not of the block: from 64 that leaves 256 - 64
    // = 192 bytes, and the driver sees offset 512 + 64 = 576.
    FlushAllocationRange(FakeDevice(), piece, 64, VK_WHOLE_SIZE);
    ASSERT_EQ(fake.state.flushed.size(), 1u);
    EXPECT_EQ(fake.state.flushed[0].memory, piece.memory);
    EXPECT_EQ(fake.state.flushed[0].offset, 512u + 64u);
    EXPECT_EQ(fake.state.flushed[0].size, 192u);
    FlushAllocation(FakeDevice(), piece, kMemoryMapReadOnly);
    EXPECT_EQ(fake.state.flushed.size(), 1u);
    FlushAllocation(FakeDevice(), piece, kMemoryMapWriteOnly);
    ASSERT_EQ(fake.state.flushed.size(), 2u);
    EXPECT_EQ(fake.state.flushed[1].size, 256u);

    // Only a map that reads needs an invalidate, so that the host sees the device's writes;
    // write-only skips it.
    EXPECT_EQ(MapAllocation(FakeDevice(), piece, kMemoryMapWriteOnly), piece.mappedPointer);
    EXPECT_TRUE(fake.state.invalidated.empty());
    EXPECT_EQ(MapAllocation(FakeDevice(), piece, kMemoryMapReadOnly), piece.mappedPointer);
    ASSERT_EQ(fake.state.invalidated.size(), 1u);
    EXPECT_EQ(fake.state.invalidated[0].offset, 512u);

    // Changes this copy of the allocation alone. Coherent memory needs neither invalidate nor
    // flush, so both counts must stay as they were.
    piece.propertyFlags = kCoherent;
    MapAllocation(FakeDevice(), piece, kMemoryMapReadWrite);
    FlushAllocation(FakeDevice(), piece, kMemoryMapReadWrite);
    FlushAllocationRange(FakeDevice(), piece, 0, 16);
    EXPECT_EQ(fake.state.invalidated.size(), 1u);
    EXPECT_EQ(fake.state.flushed.size(), 2u);
    piece.mappedPointer = nullptr;
    EXPECT_EQ(MapAllocation(FakeDevice(), piece, kMemoryMapReadWrite), nullptr);
}

namespace
{
// Refuses blocks of the pool's size; everything else goes to the fake.
VkResult RefuseBlocks(VkDevice device, const VkMemoryAllocateInfo* info, const VkAllocationCallbacks* callbacks,
                      VkDeviceMemory* memory)
{
    // Blocks are told apart by size alone, so the 100-byte request for dedicated memory still
    // passes.
    if (info->allocationSize == VKPooledAllocator::kBlockSize)
    {
        *memory = VK_NULL_HANDLE;
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    return FakeVulkan::AllocateMemory(device, info, callbacks, memory);
}
} // namespace

TEST_F(VulkanMemoryTest, ABlockThatCannotBeHadFallsBackToMemoryOfItsOwn)
{
    VulkanEntryPoints::vkAllocateMemory = RefuseBlocks;
    VKPooledAllocator pool;
    const VKAllocation first = pool.Allocate(FakeDevice(), table, 100, 0, 4);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.subAllocation, 0u);
    EXPECT_EQ(first.size, 100u);
    // The node went back: once blocks can be had, the pool serves from its start.
    VulkanEntryPoints::vkAllocateMemory = FakeVulkan::AllocateMemory;
    const VKAllocation second = pool.Allocate(FakeDevice(), table, 100, 0, 4);
    EXPECT_NE(second.subAllocation, 0u);
    EXPECT_EQ(second.offset, 0u);
    pool.Free(FakeDevice(), first);
    pool.Free(FakeDevice(), second);
}
