#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// Splitting an item count over the main queue's workers.

// One job's share of a parallel loop. After the jobs ran, a job may replace
// its count by the number of results it produced at the range's start.
struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal;
};

// The most ranges the job-count rules ever make.
constexpr int kMaxBlockRanges = 16;

// min(2 * workers + 2, ceil(items / minimum), 16); 1 without workers.
int CalculateJobCount(int items, int minimumItemsPerJob);
// The job count above, at least 1 and at most the workers; 0 without workers.
int CalculateJobCountClampedToWorkers(int items, int minimumItemsPerJob);
// The job count above, then ConfigureBlockRanges; ranges needs room for
// kMaxBlockRanges entries. Returns the number of ranges made (0 for no items).
int CalculateJobCountForItems(BlockRange* ranges, int items, int minimumItemsPerJob);
// Ranges of ceil(items / jobs) items, the last one taking what is left.
// Returns the number of ranges (0 for no items or no jobs).
int ConfigureBlockRanges(BlockRange* ranges, int items, int jobs);
// End (start + count) of the last range that holds anything; 0 when none.
int GetBlockRangeEnd(const BlockRange* ranges, int rangeCount);
// Takes the last item of the last non-empty range above lowerIndex: that
// range's count drops by one and the item's index is returned; -1 when every
// range above lowerIndex is empty.
int TakeLastFromBlockRanges(BlockRange* ranges, int rangeCount, int lowerIndex);

// Spreading runs of items over batches of a fixed number of items.
struct ItemBatch
{
    uint32_t firstEntry;
    uint32_t entryCount;
    uint32_t userValue; // not set by the packer
};

struct ItemBatchEntry
{
    uint32_t offset; // of the piece within its run
    uint32_t count;
    uint32_t userValue; // not set by the packer
};

struct ItemBatchPacker
{
    uint32_t currentBatch;
    uint32_t usedInBatch;
    uint32_t nextId;
    ItemBatch* batches;     // room for every batch the runs fill
    uint32_t batchCapacity; // items per batch
};

struct ItemBatchRun
{
    uint32_t firstEntry;
    uint32_t entryCount;
};

// Appends the pieces of one run of itemCount items: each piece fills the
// current batch as far as it goes (moving to the next batch when it is
// full), gets an entry and the run's id. The run's id is the packer's
// running id, which then advances. False (nothing appended) for a batch
// capacity of 0 or when memory runs out.
bool DistributeItemsToBatches(ItemBatchRun& run, ItemBatchPacker& packer, uint32_t itemCount,
                              DynamicArray<ItemBatchEntry>& entries, DynamicArray<uint32_t>& ids);
