/*
 * Checks how the block allocator recycles blocks by frame fence, tears down, and behaves once its
 * page table is full. The pages come from a subclass that counts them, so no device is needed.
 * Each test opens a frame slot with RetireFrame before it allocates; that call takes the completed
 * fence value, then the value for the frame being ended.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BlockAllocator.h"

namespace
{
// Pages that are plain records; the counts tell what the allocator made.
class CountingAllocator final : public D3D12BlockAllocator
{
public:
    // ReleaseAll must run here and not in the base destructor, where the DestroyPage override
    // could no longer be reached.
    ~CountingAllocator() override { ReleaseAll(); }
    int created = 0;
    int destroyed = 0;

protected:
    D3D12BlockPage* CreatePage() override
    {
        ++created;
        return new D3D12BlockPage();
    }
    void DestroyPage(D3D12BlockPage* page) override
    {
        ++destroyed;
        delete page;
    }
    void DescribeBlock(D3D12BlockPage*, D3D12BlockAllocation& allocation) override { allocation.used = 0; }
};
} // namespace

TEST(D3D12BlockAllocatorTest, AFreedBlockReturnsOnlyAfterItsFrameHasCompleted)
{
    CountingAllocator allocator;
    allocator.Setup();
    allocator.RetireFrame(0, 1); // opens the first slot, stamps nothing
    D3D12BlockAllocation blocks[32];
    // A page holds 32 blocks, handed out in ascending order, so this loop fills page 0 exactly.
    for (int i = 0; i < 32; ++i)
    {
        allocator.Allocate(blocks[i]);
        EXPECT_EQ(blocks[i].pageIndex, 0);
        EXPECT_EQ(blocks[i].blockIndex, i);
    }
    allocator.Free(blocks[5]);
    EXPECT_EQ(blocks[5].pageIndex, -1);
    // Frame 1 (holding the free) ends with fence value 1, not yet completed:
    // the next block comes from a second page.
    allocator.RetireFrame(0, 1);
    D3D12BlockAllocation next;
    allocator.Allocate(next);
    EXPECT_EQ(next.pageIndex, 1);
    EXPECT_EQ(allocator.created, 2);
    // Fence 1 completed: block 5 of page 0 is free again.
    allocator.RetireFrame(1, 2);
    D3D12BlockAllocation again;
    allocator.Allocate(again);
    EXPECT_EQ(again.pageIndex, 0);
    EXPECT_EQ(again.blockIndex, 5);
}

TEST(D3D12BlockAllocatorTest, ReleaseAllReturnsPendingBlocksAndDestroysEveryPage)
{
    CountingAllocator allocator;
    allocator.Setup();
    allocator.RetireFrame(0, 1);
    D3D12BlockAllocation block;
    allocator.Allocate(block);
    allocator.Free(block);
    // The freed block's frame has not completed, yet ReleaseAll must not wait for it. The
    // destructor calls ReleaseAll again, so a second call on an empty allocator has to work too.
    allocator.ReleaseAll();
    EXPECT_EQ(allocator.GetPageCount(), 0);
    EXPECT_EQ(allocator.destroyed, allocator.created);
}

TEST(D3D12BlockAllocatorTest, TheTableNeverGrowsPastItsPagesAndFurtherRequestsGetDedicatedPages)
{
    CountingAllocator allocator;
    allocator.Setup();
    allocator.RetireFrame(0, 1);
    // A block handed out twice would leave the set smaller than the number of requests.
    std::set<std::pair<int, int>> seen;
    D3D12BlockAllocation block;
    for (int i = 0; i < kD3D12MaxBlockPages * kD3D12BlocksPerPage; ++i)
    {
        allocator.Allocate(block);
        seen.insert({block.pageIndex, block.blockIndex});
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kD3D12MaxBlockPages * kD3D12BlocksPerPage));
    EXPECT_EQ(allocator.GetPageCount(), kD3D12MaxBlockPages);
    // Kept to show that the extra request does not overwrite the last table slot.
    D3D12BlockPage* const lastTablePage = allocator.GetPage(kD3D12MaxBlockPages - 1);
    D3D12BlockAllocation extra;
    allocator.Allocate(extra);
    EXPECT_EQ(extra.pageIndex, kD3D12DedicatedPage);
    EXPECT_EQ(allocator.GetPageCount(), kD3D12MaxBlockPages);
    EXPECT_EQ(allocator.GetPage(kD3D12MaxBlockPages - 1), lastTablePage);
    EXPECT_EQ(allocator.GetDedicatedPageCount(), 1);
    // Its page goes once the frame that freed it has completed.
    allocator.Free(extra);
    // Fence 1 is stamped on the frame but not completed, so the dedicated page must survive this
    // call.
    allocator.RetireFrame(0, 1);
    EXPECT_EQ(allocator.GetDedicatedPageCount(), 1);
    const int destroyedBefore = allocator.destroyed;
    allocator.RetireFrame(1, 2);
    EXPECT_EQ(allocator.GetDedicatedPageCount(), 0);
    EXPECT_EQ(allocator.destroyed, destroyedBefore + 1);
}
