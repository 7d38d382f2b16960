/*
 * Divides an item count into contiguous ranges for parallel jobs, and cuts runs of items into
 * pieces that fill batches of a fixed capacity. The job count comes from the worker count and a
 * minimum share, and the ranges are then laid out from it. Ranges and batches live in storage the
 * caller passes in, and the packer carries its fill level and next id from run to run.
 */
#include "Runtime/Foundation/Jobs/BlockRange.h"

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// b must be positive. The sum is made in 64 bits so that an a near INT_MAX does not overflow.
int CeilDiv(int a, int b)
{
    return static_cast<int>((static_cast<int64_t>(a) + b - 1) / b);
}
} // namespace

int CalculateJobCount(int items, int minimumItemsPerJob)
{
    int workers = GetJobWorkerCount();
    if (workers == 0)
        return 1;
    if (items <= 0)
        return 0;
    int byItems = CeilDiv(items, minimumItemsPerJob > 0 ? minimumItemsPerJob : 1);
    // With 4 workers the ceiling is 10, so 100 items at a minimum of 30 give 4 jobs; 8 workers
    // would allow 18, cut to 16 below.
    int count = 2 * workers + 2;
    if (byItems < count)
        count = byItems;
    return count < kMaxBlockRanges ? count : kMaxBlockRanges;
}

int CalculateJobCountClampedToWorkers(int items, int minimumItemsPerJob)
{
    int workers = GetJobWorkerCount();
    if (workers == 0)
        return 0;
    int count = CalculateJobCount(items, minimumItemsPerJob);
    // Lifts the 0 that CalculateJobCount gives for no items.
    if (count < 1)
        count = 1;
    return count < workers ? count : workers;
}

int CalculateJobCountForItems(BlockRange* ranges, int items, int minimumItemsPerJob)
{
    return ConfigureBlockRanges(ranges, items, CalculateJobCount(items, minimumItemsPerJob));
}

int ConfigureBlockRanges(BlockRange* ranges, int items, int jobs)
{
    if (items <= 0 || jobs <= 0)
        return 0;
    int size = CeilDiv(items, jobs);
    // Rounding the size up can leave fewer ranges than jobs: 5 items for 4 jobs give size 2 and
    // three ranges of 2, 2 and 1.
    int count = CeilDiv(items, size);
    for (int i = 0; i < count; ++i)
    {
        int start = i * size;
        ranges[i].startIndex = start;
        ranges[i].rangeSize = i == count - 1 ? items - start : size;
        ranges[i].rangesTotal = count;
    }
    return count;
}

int GetBlockRangeEnd(const BlockRange* ranges, int rangeCount)
{
    for (int i = rangeCount - 1; i >= 0; --i)
    {
        if (ranges[i].rangeSize != 0)
            return ranges[i].startIndex + ranges[i].rangeSize;
    }
    return 0;
}

int TakeLastFromBlockRanges(BlockRange* ranges, int rangeCount, int lowerIndex)
{
    for (int i = rangeCount - 1; i > lowerIndex; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            // Shrinking first makes start + size the removed item: start 6 and size 3 become size
            // 2 and index 8.
            ranges[i].rangeSize -= 1;
            return ranges[i].startIndex + ranges[i].rangeSize;
        }
    }
    return -1;
}

bool DistributeItemsToBatches(ItemBatchRun& run, ItemBatchPacker& packer, uint32_t itemCount,
                              DynamicArray<ItemBatchEntry>& entries, DynamicArray<uint32_t>& ids)
{
    run.firstEntry = static_cast<uint32_t>(entries.Size());
    run.entryCount = 0;
    if (packer.batchCapacity == 0)
    {
        ErrorString("DistributeItemsToBatches: batches of 0 items cannot hold anything");
        return false;
    }
    for (uint32_t offset = 0; offset < itemCount;)
    {
        // A full batch is left only when another item needs room, so a run never ends by opening
        // an empty one. With capacity 10 and 7 used, 15 items become pieces of 3, 10 and 2.
        if (packer.usedInBatch >= packer.batchCapacity)
        {
            packer.currentBatch += 1;
            ItemBatch& next = packer.batches[packer.currentBatch];
            next.firstEntry = static_cast<uint32_t>(entries.Size());
            next.entryCount = 0;
            packer.usedInBatch = 0;
        }
        uint32_t room = packer.batchCapacity - packer.usedInBatch;
        uint32_t piece = itemCount - offset < room ? itemCount - offset : room;
        ItemBatchEntry entry = {offset, piece, 0};
        if (!entries.PushBack(entry) || !ids.PushBack(packer.nextId))
            return false;
        packer.batches[packer.currentBatch].entryCount += 1;
        packer.usedInBatch += piece;
        run.entryCount += 1;
        offset += piece;
    }
    // The pieces of a run share one id, and a run of 0 items still uses one up.
    packer.nextId += 1;
    return true;
}
