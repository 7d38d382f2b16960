/*
 * Hands out short-lived memory by advancing an offset through large blocks that threads share.
 * Each block packs its live count and used offset into one atomic word, so the usual allocation or
 * free needs no lock; m_Lock guards only the choice of the current block. A block's space is
 * reused as a whole, once its live count has returned to zero. Requests that do not fit, or arrive
 * while no block is available, go to the kMemTempOverflow allocator. A header in front of each
 * user pointer tells Deallocate which way the memory came.
 */
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemoryReporting.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"

namespace
{
constexpr int kMaxBlockIndex = 255; // the index lives in 8 bits

} // namespace

// The block limit is capped at 256 so that every index fits the header's 8 bits; a request for 300
// blocks gets 256.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlockCount, const char* name,
                                                     MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_Blocks(nullptr), m_BlockSize(blockSize),
      m_MaxBlockCount(maxBlockCount < kMaxBlockIndex + 1 ? maxBlockCount : kMaxBlockIndex + 1)
{
    m_Blocks = static_cast<Block*>(MallocTracked(sizeof(Block) * static_cast<size_t>(m_MaxBlockCount)));
    if (!m_Blocks)
    {
        // With a limit of zero, loops up to the limit skip the missing array and AddBlock cannot
        // write to it.
        m_MaxBlockCount = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    // No other thread can be here yet, but AddBlock expects the lock to be held. The argument -1
    // excludes no block.
    CriticalSection::AutoLock lock(m_Lock);
    AddBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    // Only the first m_BlockCount entries have memory, while every entry up to the limit was
    // constructed and has to be destroyed.
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        FreeTracked(m_Blocks[i].memory, m_BlockSize);
    for (int i = 0; i < m_MaxBlockCount; ++i)
        m_Blocks[i].~Block();
    FreeTracked(m_Blocks, sizeof(Block) * static_cast<size_t>(m_MaxBlockCount));
}

// Rewinds a block to offset 0, provided nothing in it is live. The exchange succeeds only if the
// state is still the one examined; an allocation slipping in between changes it, and the loop then
// looks at the live count again.
bool ThreadsafeLinearAllocator::ResetIfIdle(Block& block)
{
    uint64_t state = block.state.load(std::memory_order_acquire);
    while (LiveCount(state) == 0)
    {
        if (block.state.compare_exchange_weak(state, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

// Called under the lock: reuses the lowest-numbered idle block other than the
// current one, else makes a new block.
bool ThreadsafeLinearAllocator::AddBlock(int current)
{
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (i != current && ResetIfIdle(m_Blocks[i]))
        {
            m_CurrentBlock.store(i, std::memory_order_release);
            return true;
        }
    }
    if (count >= m_MaxBlockCount)
        return false;
    char* memory = static_cast<char*>(MallocTracked(m_BlockSize));
    if (!memory)
        return false;
    // The entry is filled in before the count is published, because readers such as OwnsPointer
    // take the count without the lock and then use every entry below it.
    m_Blocks[count].memory = memory;
    m_Blocks[count].state.store(0, std::memory_order_relaxed);
    m_BlockCount.store(count + 1, std::memory_order_release);
    m_CurrentBlock.store(count, std::memory_order_release);
    Add(m_ReservedBytes, m_BlockSize);
    return true;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t space, char** raw)
{
    // Counted before the call, since OwnsPointer skips the overflow allocator while this is zero;
    // a failed allocation takes it back.
    m_LiveOverflow.fetch_add(1, std::memory_order_relaxed);
    MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
    *raw = static_cast<char*>(router.Allocate(space, 16, kMemTempOverflow, 0, "", __LINE__));
    if (!*raw)
        m_LiveOverflow.fetch_sub(1, std::memory_order_relaxed);
    return *raw;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    alignment = NormalizeAlignment(alignment);
    // Rejects sizes for which the sum below would wrap around to a small number.
    if (size > SIZE_MAX - alignment - kHeaderSize)
        return nullptr;
    // Covers the worst padding: 100 bytes at alignment 16 reserve 115 bytes plus the header,
    // wherever the range starts.
    size_t space = size + alignment + kHeaderSize - 1;
    char* raw = nullptr;
    uint32_t location = 0;

    if (space < m_BlockSize)
    {
        for (;;)
        {
            int index = m_CurrentBlock.load(std::memory_order_acquire);
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            // One atomic step reserves the range and marks the block live, so it cannot be rewound
            // in between. The old offset is returned: with 500 and a space of 131, bytes 500 to
            // 630 belong to this caller.
            size_t offset = UsedOffset(block.state.fetch_add(kOneLive + space, std::memory_order_acq_rel));
            if (offset + space <= m_BlockSize)
            {
                raw = block.memory + offset;
                location = static_cast<uint32_t>(index);
                break;
            }
            // Only the live count is taken back. The offset stays past the end, so the block keeps
            // refusing requests until it is rewound.
            block.state.fetch_sub(kOneLive, std::memory_order_acq_rel);
            CriticalSection::AutoLock lock(m_Lock);
            // Another thread may have switched blocks while this one waited for the lock. In that
            // case no block is added and the loop tries the new current one.
            if (m_CurrentBlock.load(std::memory_order_acquire) == index && !AddBlock(index))
            {
                m_CurrentBlock.compare_exchange_strong(index, -1, std::memory_order_acq_rel);
                break;
            }
        }
    }
    if (!raw)
    {
        if (!AllocateOverflow(space, &raw))
            return nullptr;
        location = kOverflowBit;
    }

    // Finds the first aligned address that leaves room for the header. If kHeaderSize is 16, raw
    // 1000 at alignment 16 gives 1031, rounded down to 1024, and the header starts at 1008.
    uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    char* p = reinterpret_cast<char*>(user);
    // Read once, so that the tag and the counter raised below name the same frame even if
    // maintenance runs meanwhile.
    int frame = m_FrameIndex.load(std::memory_order_relaxed);
    Header* h = HeaderOf(p);
    h->size = size;
    // The low nine bits hold the block index or the overflow bit, the upper 23 the distance back
    // to the raw start. A distance of 24 in block 3 gives 24 * 512 + 3 = 12291.
    h->offsetWord = static_cast<uint32_t>((p - raw) << 9) | location;
    h->tag = (static_cast<uint32_t>(frame) << 28) | kLiveTag;
    m_FrameAllocations[frame].fetch_add(1, std::memory_order_relaxed);
    return p;
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    Header* h = HeaderOf(p);
    if ((h->tag & 0x0FFFFFFF) != kLiveTag)
    {
        MEMORY_LOG("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", kMemoryLogError);
        return;
    }
    uint32_t frame = h->tag >> 28;
    // The tag must change before the memory is given up below, because afterwards another thread
    // may already be writing there. The frame number is kept.
    h->tag = (frame << 28) | kFreedTag;
    m_FrameAllocations[frame & (kFrameCount - 1)].fetch_sub(1, std::memory_order_relaxed);

    if (h->offsetWord & kOverflowBit)
    {
        // The router knows the address it returned, not the aligned user pointer, so the distance
        // is subtracted first.
        char* raw = static_cast<char*>(p) - (h->offsetWord >> 9);
        MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
        router.Deallocate(raw, kMemTempOverflow);
        m_LiveOverflow.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    int index = static_cast<int>(h->offsetWord & 0xFF);
    // fetch_sub returns the state before the change, so a count of 1 means this was the last live
    // allocation. While some block is current, the idle one is left for AddBlock to find.
    if (LiveCount(m_Blocks[index].state.fetch_sub(kOneLive, std::memory_order_acq_rel)) == 1 &&
        m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        // Every block was full; this one has just become idle.
        CriticalSection::AutoLock lock(m_Lock);
        // Both conditions are tested again under the lock, as another thread may have installed a
        // block or allocated from this one since.
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0 && ResetIfIdle(m_Blocks[index]))
            m_CurrentBlock.store(index, std::memory_order_release);
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    Header* h = HeaderOf(p);
    if ((h->tag & 0x0FFFFFFF) != kLiveTag)
        return nullptr;
    alignment = NormalizeAlignment(alignment);
    // A block that is large enough and suitably aligned stays where it is, and its recorded size
    // is not lowered, so it can later grow back to that size in place.
    if (h->size >= size && reinterpret_cast<uintptr_t>(p) % alignment == 0)
        return p;
    // The old block is freed only after the copy; if this fails, it stays valid and still belongs
    // to the caller.
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, h->size < size ? h->size : size);
    Deallocate(p);
    return moved;
}

bool ThreadsafeLinearAllocator::OwnsPointer(const void* p)
{
    const char* c = static_cast<const char*>(p);
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (c >= m_Blocks[i].memory && c < m_Blocks[i].memory + m_BlockSize)
            return true;
    }
    // Without live overflow allocations the linear blocks were the only candidates, which saves
    // the router lookup.
    if (m_LiveOverflow.load(std::memory_order_relaxed) <= 0)
        return false;
    MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
    LabelAllocator* overflow = router.GetAllocatorForLabel(kMemTempOverflow);
    if (!overflow)
        return false;
    if (overflow->OwnsPointer(p))
        return true;
    // The overflow allocator knows the raw start, not the user pointer (a
    // large block is found by its exact address). A header that lies in the
    // same page as the pointer is safe to read and leads to the raw start.
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address % 16 != 0 || (address & 4095) < kHeaderSize)
        return false;
    const Header* h = HeaderOf(p);
    // Any frame number in the top four bits is accepted; the other 28 must match the live tag, and
    // the overflow bit must be set.
    if (h->tag != ((h->tag & 0xF0000000u) | kLiveTag) || !(h->offsetWord & kOverflowBit))
        return false;
    return overflow->OwnsPointer(c - (h->offsetWord >> 9));
}

size_t ThreadsafeLinearAllocator::GetBlockSize(const void* p)
{
    // The header is read without checking its tag, so the pointer must come from this allocator.
    return p ? HeaderOf(p)->size : 0;
}

size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    size_t total = 0;
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        // An idle block keeps its old offset until it is reused, so it is left out of the sum.
        if (LiveCount(state) > 0)
            total += UsedOffset(state);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_BlockCount.load(std::memory_order_acquire)) * m_BlockSize;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    int next = (m_FrameIndex.load(std::memory_order_relaxed) + 1) % kFrameCount;
    // The slot about to be reused still counts what is left from kFrameCount calls ago. The
    // exchange reads it and clears it in one step, so the new frame starts at zero and the same
    // leftovers are reported once.
    if (m_FrameAllocations[next].exchange(0, std::memory_order_relaxed) > 0)
        MEMORY_LOG("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and "
                   "likely a leak",
                   kMemoryLogWarning);
    m_FrameIndex.store(next, std::memory_order_relaxed);
    if (!cleanup)
        return;
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (LiveCount(m_Blocks[i].state.load(std::memory_order_relaxed)) > 0)
        {
            MEMORY_LOG("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                       "impact performance",
                       kMemoryLogWarning);
            // One warning is enough, however many blocks still hold allocations.
            break;
        }
    }
}
