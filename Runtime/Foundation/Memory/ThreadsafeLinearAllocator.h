#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class MemorySystem;

// A lock-free linear allocator in fixed-size blocks for data that jobs share
// across threads within a few frames. A block becomes reusable as soon as its
// live allocations reach 0; requests that do not fit go to label TempOverflow.
// Allocations alive through four frame maintenances are reported.
//
// Each block handed out is preceded by a header {requested size; offset from
// the raw start x 512, bit 8 for overflow blocks, block index in the low 8
// bits; tag: frame index << 28 | 0xD06F00D, 0xDCDCDCD once freed}.
class ThreadsafeLinearAllocator : public LabelAllocator
{
public:
    struct Header
    {
        size_t size;
        uint32_t offsetWord;
        uint32_t tag;
    };
    static constexpr size_t kHeaderSize = sizeof(Header);
    static constexpr uint32_t kLiveTag = 0xD06F00D;
    static constexpr uint32_t kFreedTag = 0xDCDCDCD;
    static constexpr uint32_t kOverflowBit = 1u << 8;
    static constexpr int kFrameCount = 4;

    // router: the allocation router that serves TempOverflow; null means the
    // process-wide router.
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlockCount, const char* name, MemorySystem* router = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool FreeIfOwned(void* p) override
    {
        Deallocate(p);
        return true;
    }
    bool OwnsPointer(const void* p) override;
    size_t GetBlockSize(const void* p) override;

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetPeakUsedBytes() const override { return 0; }
    size_t GetOverheadBytes() const override { return 0; }
    size_t GetAllocationCount() const override { return 0; }

    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetLiveOverflowCount() const { return m_LiveOverflow.load(std::memory_order_relaxed); }
    int GetFrameIndex() const { return m_FrameIndex.load(std::memory_order_relaxed); }

private:
    // A block's live allocation count (high bits) and used offset (low 40
    // bits) share one word: a taker adds both in one step, and a block is
    // emptied only by a compare-and-swap that sees no live allocation, so no
    // reset can race a thread that has just taken an offset from it.
    struct Block
    {
        char* memory;
        std::atomic<uint64_t> state;
    };
    static constexpr int kOffsetBits = 40;
    static constexpr uint64_t kOffsetMask = (uint64_t(1) << kOffsetBits) - 1;
    static constexpr uint64_t kOneLive = uint64_t(1) << kOffsetBits;
    static size_t UsedOffset(uint64_t state) { return size_t(state & kOffsetMask); }
    static int64_t LiveCount(uint64_t state) { return int64_t(state >> kOffsetBits); }
    // Empties an idle block; false when an allocation holds it.
    static bool ResetIfIdle(Block& block);

    static Header* HeaderOf(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    bool AddBlock(int current);
    void* AllocateOverflow(size_t space, char** raw);

    MemorySystem* m_Router;
    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_LiveOverflow{0};
    size_t m_BlockSize;
    int m_MaxBlockCount;
    CriticalSection m_Lock;
    std::atomic<int> m_FrameIndex{0};
    std::atomic<int32_t> m_FrameAllocations[kFrameCount] = {};
};
