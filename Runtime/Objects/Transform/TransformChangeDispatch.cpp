/*
 * Tracks which transform nodes changed for each of up to 32 systems and hands them to a system on
 * request. A tree records changes as one bit per system, per node and in a union for the whole
 * tree; QueueTree lists the tree once that union holds a bit other than the has-changed one.
 * GetAndClearChangedTransforms splits the list into ranges, runs CollectJob on each, then closes
 * the gaps. A tree's pendingListPosition mirrors its place in the list, so code that moves an
 * entry must update both.
 */
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"

#include <new>

#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/TransformTree.h"

TransformChangeDispatch* TransformChangeDispatch::s_Instance = nullptr;

// Shared by the jobs of one collection.
struct TransformChangeDispatch::JobHeader
{
    int systemIndex;
    TransformChangeDispatch* dispatch;
    BatchCallback batchCallback;
    void* userData;
    CompletionCallback completion;
    uint32_t hasChangedMask;
    int rangeCount;
    // Both input and output: a job reads its start and size here, then writes back how many trees
    // it kept, which the compaction relies on.
    BlockRange ranges[kMaxBlockRanges];
};

struct TransformChangeDispatch::JobRecord
{
    JobHeader* header;
    int rangeIndex;
};

TransformChangeDispatch::TransformChangeDispatch() : m_PendingTrees(kMemDynamicArray) {}

bool TransformChangeDispatch::Create()
{
    if (s_Instance)
        return false;
    void* block = LabelAlloc(sizeof(TransformChangeDispatch), alignof(TransformChangeDispatch), kMemDefault,
                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!block)
        return false;
    s_Instance = new (block) TransformChangeDispatch();
    // No index is taken on a fresh instance, so the has-changed system gets index 0 and its mask
    // becomes 1.
    s_Instance->m_HasChangedSystem =
        s_Instance->RegisterSystem(kTransformInterestPosition | kTransformInterestRotation | kTransformInterestScale);
    s_Instance->m_HasChangedMask = 1u << s_Instance->m_HasChangedSystem;
    return true;
}

void TransformChangeDispatch::Destroy()
{
    if (!s_Instance)
        return;
    // Trees that outlive the dispatch must not keep places in a list that is gone.
    for (TransformTree* tree : s_Instance->m_PendingTrees)
        tree->pendingListPosition = TransformTree::kNotPending;
    // The object was built by placement new in a labelled block, so destruction and freeing are
    // separate steps, and the label must match the one in Create.
    s_Instance->~TransformChangeDispatch();
    LabelFree(s_Instance, kMemDefault);
    s_Instance = nullptr;
}

int TransformChangeDispatch::RegisterSystem(uint32_t interestKinds)
{
    int index = 0;
    // The bound is tested before the shift, since shifting a 32-bit value by 32 is undefined. With
    // m_UsedSystems at binary 1011 the loop stops at index 2 and the new bit is 4.
    while (index < kMaxSystems && (m_UsedSystems & (1u << index)))
        ++index;
    if (index == kMaxSystems)
    {
        ErrorString("Only up to 32 systems are supported in TransformChangeDispatch");
        return -1;
    }
    const uint32_t bit = 1u << index;
    m_UsedSystems |= bit;
    for (int kind = 0; kind < kInterestKindCount; ++kind)
    {
        if (interestKinds & (1u << kind))
            m_KindMasks[kind] |= bit;
    }
    return index;
}

uint32_t TransformChangeDispatch::GetSystemMask(uint32_t interestKinds) const
{
    uint32_t mask = 0;
    for (int kind = 0; kind < kInterestKindCount; ++kind)
    {
        // A system counts when it registered at least one of the requested kinds.
        if (interestKinds & (1u << kind))
            mask |= m_KindMasks[kind];
    }
    return mask;
}

void TransformChangeDispatch::CopySystemMasks(TransformTree& tree) const
{
    // The tree gets a snapshot: a system registered later is missing from it until the masks are
    // copied again, as SetNodeInterest does on each call.
    tree.positionSystems = m_KindMasks[0];
    tree.rotationSystems = m_KindMasks[1];
    tree.scaleSystems = m_KindMasks[2];
}

void TransformChangeDispatch::SetNodeInterest(TransformTree& tree, int node, int systemIndex, bool on) const
{
    CopySystemMasks(tree);
    // The index must be 0 to 31, so the -1 of a failed RegisterSystem must not be passed in.
    const uint32_t bit = 1u << systemIndex;
    tree.markedNode = -1;
    if (on)
        tree.interestedSystems[node] |= bit;
    else
    {
        // Dropping interest also discards this node's uncollected change. changedUnion may keep
        // the bit; a later CollectJob for the system then finds no matching node in the tree and
        // clears it.
        tree.interestedSystems[node] &= ~bit;
        tree.changedSystems[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsNodeInterested(const TransformTree& tree, int node, int systemIndex) const
{
    return (tree.interestedSystems[node] >> systemIndex) & 1u;
}

void TransformChangeDispatch::QueueTree(TransformTree& tree)
{
    // With a has-changed mask of 1, a union of 1 leaves the tree unlisted, while 5 lists it
    // because bit 2 belongs to another system.
    if (tree.pendingListPosition != TransformTree::kNotPending || (tree.changedUnion & ~m_HasChangedMask) == 0)
        return;
    // If the list can't grow, the tree stays marked as not pending, so a later call can try again.
    if (!m_PendingTrees.PushBack(&tree))
        return;
    tree.pendingListPosition = static_cast<int32_t>(m_PendingTrees.Size() - 1);
}

void TransformChangeDispatch::RemoveTree(TransformTree& tree)
{
    const int32_t position = tree.pendingListPosition;
    // The stored position must lead back to this very tree; otherwise the list is left alone.
    if (position < 0 || static_cast<size_t>(position) >= m_PendingTrees.Size() || m_PendingTrees[position] != &tree)
        return;
    TransformTree* last = m_PendingTrees.Back();
    m_PendingTrees[position] = last;
    last->pendingListPosition = position;
    m_PendingTrees.PopBack();
    // This write must come last: when the tree is itself the last entry, the line that updates the
    // moved entry has just given it a position again.
    tree.pendingListPosition = TransformTree::kNotPending;
}

bool TransformChangeDispatch::GetHasChanged(const TransformTree& tree, int node)
{
    return s_Instance && (tree.changedSystems[node] & s_Instance->m_HasChangedMask) != 0;
}

void TransformChangeDispatch::SetHasChanged(TransformTree& tree, int node, bool value)
{
    if (!s_Instance)
        return;
    const uint32_t bit = s_Instance->m_HasChangedMask;
    if (value)
    {
        tree.changedSystems[node] |= bit;
        tree.changedUnion |= bit;
    }
    else
        tree.ClearChangedSystems(node, bit);
}

// ---------------------------------------------------------------------------
// Collection

// Walks one range of pending trees: collects and clears the system's bits in
// batches, and keeps at the front of the range the trees that still hold
// bits of other systems.
void TransformChangeDispatch::CollectJob(void* data)
{
    JobRecord* record = static_cast<JobRecord*>(data);
    JobHeader* header = record->header;
    BlockRange& range = header->ranges[record->rangeIndex];
    TransformTree** trees = header->dispatch->m_PendingTrees.Data();
    const uint32_t bit = 1u << header->systemIndex;

    // A batch may mix nodes of several trees, and jobs may call the callback at the same time with
    // the same user data. If one range holds 70 changed nodes, the calls carry 32, 32 and 6.
    TransformAccess batch[kItemsPerBatch];
    int batchCount = 0;
    int kept = 0;
    for (int i = 0; i < range.rangeSize; ++i)
    {
        TransformTree* tree = trees[range.startIndex + i];
        // The has-changed bit is masked out, so it neither keeps a tree pending nor gets collected
        // here. The nodes keep that bit, and GetHasChanged reads it from them.
        uint32_t remaining = tree->changedUnion & ~header->hasChangedMask;
        if (remaining & bit)
        {
            int node = 0;
            for (int count = tree->nodeCount; count > 0 && node != -1; --count, node = tree->next[node])
            {
                if (!(tree->changedSystems[node] & bit))
                    continue;
                tree->changedSystems[node] &= ~bit;
                batch[batchCount++] = TransformAccess{tree, node};
                if (batchCount == kItemsPerBatch)
                {
                    header->batchCallback(header->userData, batch, batchCount);
                    batchCount = 0;
                }
            }
            remaining &= ~bit;
            tree->changedUnion = remaining;
            // One job walks a tree: no other thread writes its fields.
            tree->markedNode = -1;
        }
        if (remaining)
        {
            tree->pendingListPosition = TransformTree::kKeptByJob;
            // Compacting in place works because kept never exceeds i, so an entry is overwritten
            // only after it was read.
            trees[range.startIndex + kept++] = tree;
        }
        else
            tree->pendingListPosition = TransformTree::kNotPending;
    }
    if (batchCount > 0)
        header->batchCallback(header->userData, batch, batchCount);
    range.rangeSize = kept;
}

void TransformChangeDispatch::GetAndClearChangedTransforms(int systemIndex, BatchCallback batchCallback, void* userData,
                                                           CompletionCallback completion, uint32_t /*reserved*/)
{
    if (m_PendingTrees.Empty() || systemIndex < 0 || systemIndex >= kMaxSystems || !batchCallback)
    {
        // Nothing is collected and no bit is cleared on this path, yet the completion callback
        // still runs.
        if (completion)
            completion(userData);
        return;
    }

    BlockRange ranges[kMaxBlockRanges];
    const int rangeCount = CalculateJobCountForItems(ranges, static_cast<int>(m_PendingTrees.Size()), 1);
    // One block holds the header, then the fences, then the records. The offset is rounded up to
    // the handle's alignment: a 20-byte header with alignment 8 would give 24.
    const size_t fenceOffset = (sizeof(JobHeader) + alignof(JobGroupHandle) - 1) & ~(alignof(JobGroupHandle) - 1);
    const size_t recordOffset = fenceOffset + sizeof(JobGroupHandle) * rangeCount;
    void* block =
        LabelAlloc(recordOffset + sizeof(JobRecord) * rangeCount, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (!block)
        return;
    JobHeader* header =
        new (block) JobHeader{systemIndex, this, batchCallback, userData, completion, m_HasChangedMask, rangeCount, {}};
    JobGroupHandle* fences = reinterpret_cast<JobGroupHandle*>(static_cast<char*>(block) + fenceOffset);
    JobRecord* records = reinterpret_cast<JobRecord*>(static_cast<char*>(block) + recordOffset);
    for (int i = 0; i < rangeCount; ++i)
    {
        header->ranges[i] = ranges[i];
        new (&fences[i]) JobGroupHandle();
        records[i] = JobRecord{header, i};
    }

    {
        JobSubmitBatch batch(kJobNoDefaultDependency, JobSubmitBatch::kNeverKick);
        for (int i = 0; i < rangeCount; ++i)
            batch.SubmitJobAfter(fences[i], &CollectJob, &records[i], JobGroupHandle());
        batch.KickJobs();
    }
    // Jobs use the list through a raw pointer and write their ranges in the block, so until these
    // waits end the list must not grow or shrink and the block must stay alive.
    for (int i = rangeCount - 1; i >= 0; --i)
        WaitForJobGroup(fences[i]);

    // Close the gaps behind each range's kept trees with trees from the end
    // of the last non-empty range (order is not kept).
    BlockRange* r = header->ranges;
    TransformTree** trees = m_PendingTrees.Data();
    for (int i = 0; i + 1 < rangeCount; ++i)
    {
        const int end = r[i + 1].startIndex;
        bool exhausted = false;
        // Say ranges start at 0, 4 and 8 and keep 2, 4 and 1 trees. Slots 2 and 3 take the trees
        // at 8 and 7; slot 7 then has nothing behind it to take, and the list ends with 7 entries.
        while (r[i].startIndex + r[i].rangeSize < end)
        {
            const int from = TakeLastFromBlockRanges(r, rangeCount, i);
            if (from < 0)
            {
                exhausted = true;
                break;
            }
            trees[r[i].startIndex + r[i].rangeSize++] = trees[from];
        }
        if (exhausted)
            break;
    }
    const int keptTotal = GetBlockRangeEnd(r, rangeCount);
    m_PendingTrees.Resize(static_cast<size_t>(keptTotal));
    // Replaces the kKeptByJob marks with real positions, which RemoveTree needs. It runs before
    // the completion callback, which therefore sees a consistent list.
    for (int i = 0; i < keptTotal; ++i)
        trees[i]->pendingListPosition = i;

    if (completion)
        completion(userData);
    LabelFree(block, kMemTempJobAlloc);
}
