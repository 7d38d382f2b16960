/*
 * Routes labelled allocation requests through progressively more general paths. The Label
 * functions at the end first pick out labels served on the system heap, then the commonest calls
 * try the thread's temporary stack, the bucket cache or the main heap's cache, and what remains
 * goes to AllocateGeneral and DeallocateGeneral, which consult the label table. Frees that the
 * label does not settle end in a search by address. The main thread's InitializeThread fills the
 * table and its CleanupThread empties it; outside that span the fallback heap serves requests, so
 * the main thread must be set up first and torn down last.
 */
#include "Runtime/Foundation/Memory/MemorySystem.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemoryReporting.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
constexpr size_t kMB = 1024 * 1024;

// Replaces the full report when that could not be formatted or did not fit its buffer; being
// static text, it needs no memory of its own.
constexpr char kOutOfMemoryText[] = "Could not allocate memory: System out of memory!\n";
constexpr char kOverviewHeading[] = "Memory overview\n\n";
// The terminating NUL is left out, so the heading counts 17 characters.
constexpr size_t kOverviewHeadingLength = sizeof(kOverviewHeading) - 1;
constexpr size_t kOverviewLineSize = 256;

// The process-wide router, built on first use.
std::atomic<MemorySystem*> s_Router{nullptr};

// Set while the calling thread writes an out-of-memory report, so that a
// failure inside the report (the log allocates) does not report again.
thread_local bool t_InOutOfMemoryReport = false;

// Copies the smaller of the two sizes, so neither block is overrun: growing from 100 to 200 bytes
// copies 100, shrinking from 200 to 50 copies 50. The blocks must not overlap, as memcpy requires.
void CopyBlock(void* to, const void* from, size_t oldSize, size_t newSize)
{
    memcpy(to, from, oldSize < newSize ? oldSize : newSize);
}
} // namespace

MemorySystem::MemorySystem()
{
    // The fallback heap serves every label until the main thread initialises
    // the router, and again after shut-down.
    m_Fallback = CreateStatic<DynamicHeapAllocator>(kMB, size_t(0), true, nullptr, "ALLOC_FALLBACK");
    // Chains the free slots: slot 0 holds 1, slot 1 holds 2, and the last slot holds
    // kCustomAllocatorSlots, which is no valid index and so marks the end of the list. Allocator
    // pointers share these entries and are told apart by being larger than that value.
    for (int i = 0; i < kCustomAllocatorSlots; ++i)
        m_CustomAllocators[i].store(static_cast<uintptr_t>(i + 1), std::memory_order_relaxed);
    m_FirstFreeCustom = 0;
    PointAllLabelsAt(m_Fallback);
}

MemorySystem::~MemorySystem()
{
    if (m_AllocatorCount > 0 || IsInitialized())
        CleanupThread();
    // The heap was built by placement new inside m_Area, so it is destroyed by hand and its
    // storage is never passed to delete. It goes last because CleanupThread points the labels back
    // at it.
    m_Fallback->~DynamicHeapAllocator();
}

LabelAllocator* MemorySystem::GetFallbackAllocator() const
{
    return m_Fallback;
}

// Bumps an offset through m_Area in 16-byte steps; a 40-byte object takes 48. Nothing is handed
// back, so kStaticAreaSize must grow with each allocator object added to the set-up. A full area
// gives null, which CreateStatic passes on without running a constructor.
void* MemorySystem::TakeStatic(size_t size)
{
    size = AreaSlot(size);
    if (m_AreaUsed + size > sizeof(m_Area))
        return nullptr;
    void* p = m_Area + m_AreaUsed;
    m_AreaUsed += size;
    return p;
}

template <typename T, typename... Args> T* MemorySystem::CreateStatic(Args&&... args)
{
    static_assert(alignof(T) <= 16, "static area slots are 16-byte aligned");
    void* storage = TakeStatic(sizeof(T));
    return storage ? new (storage) T(std::forward<Args>(args)...) : nullptr;
}

void MemorySystem::PointAllLabelsAt(LabelAllocator* allocator)
{
    for (LabelAllocator*& entry : m_Labels)
        entry = allocator;
}

// Derives m_SplitLabels and the copied bucket fields from the finished label table, so it must run
// after the last change to m_Labels. Without a bucket allocator the inner loop never runs and each
// label's note becomes null, which turns the cached paths off.
void MemorySystem::MarkBucketLabels()
{
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        MainThreadSplitAllocator* split = nullptr;
        for (int i = 0; m_Bucket && i < m_AllocatorCount && !split; ++i)
        {
            // Only CreateGroup enters an allocator together with a main heap, so a non-null main
            // heap proves that the entry is a split allocator and makes the cast valid. A label
            // pointing straight at a thread heap matches no entry and keeps null.
            if (m_MainHeaps[i] && m_Labels[label] == m_Allocators[i])
                split = static_cast<MainThreadSplitAllocator*>(m_Allocators[i]);
        }
        m_SplitLabels[label] = split;
    }
    m_BucketMaxSize = m_Bucket ? m_Bucket->GetMaxSize() : 0;
    m_BucketFast = m_Bucket ? m_Bucket->GetFastPathCopy() : BucketAllocator::FastPathCopy();
}

// Enters an allocator in the list that is walked for ownership searches, maintenance, totals and
// tear-down. The two heaps are stored at the same index, or as null for an allocator that has
// none, so that CleanupThread can destroy them after the allocator built over them.
void MemorySystem::AddAllocator(LabelAllocator* allocator, DynamicHeapAllocator* mainHeap,
                                DynamicHeapAllocator* threadHeap)
{
    if (!allocator || m_AllocatorCount >= kMaxAllocators)
        return;
    m_Allocators[m_AllocatorCount] = allocator;
    m_MainHeaps[m_AllocatorCount] = mainHeap;
    m_ThreadHeaps[m_AllocatorCount] = threadHeap;
    ++m_AllocatorCount;
}

// Builds two heaps and the split allocator over them. The split receives m_Bucket, so the bucket
// allocator has to exist before the first group is made. Only the split enters the list; its heaps
// are recorded beside it.
MainThreadSplitAllocator* MemorySystem::CreateGroup(const char* mainName, const char* threadName, const char* splitName,
                                                    size_t mainPool, size_t threadPool, size_t smallBlockThreshold)
{
    auto* mainHeap = CreateStatic<DynamicHeapAllocator>(mainPool, smallBlockThreshold, false, nullptr, mainName);
    auto* threadHeap = CreateStatic<DynamicHeapAllocator>(threadPool, smallBlockThreshold, true, nullptr, threadName);
    auto* split = CreateStatic<MainThreadSplitAllocator>(splitName, m_Bucket, mainHeap, threadHeap, this);
    AddAllocator(split, mainHeap, threadHeap);
    return split;
}

void MemorySystem::InitializeDefaultAllocators()
{
    m_Bucket = CreateStatic<BucketAllocator>("ALLOC_BUCKET", kBucketGranularity, 8, 4 * kMB, 1, this);

    MainThreadSplitAllocator* defaults =
        CreateGroup("ALLOC_DEFAULT_MAIN", "ALLOC_DEFAULT_THREAD", "ALLOC_DEFAULT", 4 * kMB, kMB, 1024);
    // Gives each label a valid default first; the assignments below then override single labels.
    // Labels not named there, such as kMemTempOverflow, stay with the default group, so this call
    // must come before them.
    PointAllLabelsAt(defaults);

    auto* tempJob = CreateStatic<ThreadsafeLinearAllocator>(kMB, 64, "ALLOC_TEMP_JOB", this);
    AddAllocator(tempJob, nullptr, nullptr);
    m_Labels[kMemTempJobAlloc] = tempJob;

    MainThreadSplitAllocator* gfx = CreateGroup("ALLOC_GFX_MAIN", "ALLOC_GFX_THREAD", "ALLOC_GFX", 4 * kMB, kMB, 0);
    MainThreadSplitAllocator* cache =
        CreateGroup("ALLOC_CACHEOBJECTS_MAIN", "ALLOC_CACHEOBJECTS_THREAD", "ALLOC_CACHEOBJECTS", 8 * kMB, 2 * kMB, 0);
    MainThreadSplitAllocator* typeTree =
        CreateGroup("ALLOC_TYPETREE_MAIN", "ALLOC_TYPETREE_THREAD", "ALLOC_TYPETREE", 4 * kMB, kMB, 0);
    MainThreadSplitAllocator* profiler =
        CreateGroup("ALLOC_PROFILER_MAIN", "ALLOC_PROFILER_THREAD", "ALLOC_PROFILER", 4 * kMB, 4 * kMB, 0);

    // These two labels bypass the split and go straight to the thread heap of their group, so
    // MarkBucketLabels gives them no split and their requests take the general routing.
    m_Labels[kMemThread] = defaults->GetThreadHeap();
    m_Labels[kMemGfxThread] = gfx->GetThreadHeap();
    for (MemoryLabel label :
         {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_Labels[label] = gfx;
    for (MemoryLabel label : {kMemTextureCache, kMemSerialization, kMemFile})
        m_Labels[label] = cache;
    m_Labels[kMemTypeTree] = typeTree;
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Labels[label] = profiler;
}

void MemorySystem::InitializeMainThreadTempAllocator()
{
    InitializeDefaultAllocators();
    m_TLSAllocator = CreateStatic<TLSAllocator>("ALLOC_TEMP_THREAD", this);
    m_Labels[kMemTempAlloc] = m_TLSAllocator;
    // Added after the other allocators, so the reverse walk in CleanupThread destroys it first.
    AddAllocator(m_TLSAllocator, nullptr, nullptr);
    m_MainThreadTempAllocatorExists = true;
    MarkBucketLabels();
    // Raised last: until then AllocateGeneral keeps using the fallback heap, so no request is
    // routed through a half-filled label table.
    m_Initialized.store(true, std::memory_order_release);
}

// Gives the calling thread its temporary stack, and on the main thread's first call builds the
// allocators beforehand. Another thread that arrives before that finds no m_TLSAllocator and
// returns without a stack; a thread that already has one keeps it, so a repeated call changes
// nothing.
void MemorySystem::InitializeThread(size_t tempSize)
{
    bool mainThread = CurrentThread::IsMainThread();
    // The flag is not cleared at shut-down, so a router builds its allocators at most once; its
    // static area has room for one set only.
    if (mainThread && !m_MainThreadTempAllocatorExists)
        InitializeMainThreadTempAllocator();
    if (!m_TLSAllocator || m_TLSAllocator->GetThreadStack())
        return;
    // The stack object itself comes from the ordinary routing under kMemManager. Without it the
    // thread still works, since AllocateTemp serves a thread without a stack under
    // kMemTempOverflow.
    void* storage = Allocate(sizeof(StackAllocator), 16, kMemManager, 0, "", __LINE__);
    if (!storage)
        return;
    // The overflow label depends on the thread: the main thread's stack spills into the job
    // allocator, the other threads' stacks into the allocator behind kMemTempOverflow.
    auto* stack = new (storage)
        StackAllocator(tempSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD", this);
    m_TLSAllocator->ThreadInitialize(stack);
}

// On any thread but the main one this only releases that thread's state in the allocators. On the
// main thread it goes on to destroy them all, so the other threads must have finished using the
// router by then.
void MemorySystem::CleanupThread()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThread::IsMainThread())
    {
        if (m_Bucket)
            m_Bucket->ThreadCleanup();
        return;
    }

    // The shortcuts to the allocators are closed before the first destructor runs. From here on
    // CurrentThreadStack gives null, AllocateGeneral uses the fallback heap and frees look up
    // their owner by address, so calls made by the destructors do not reach a destroyed allocator
    // through a stale note.
    m_TLSAllocator = nullptr;
    m_Initialized.store(false, std::memory_order_release);
    // Only the process-wide router does this; tearing down a separate MemorySystem object leaves
    // the counters alone.
    if (this == s_Router.load(std::memory_order_acquire))
        ForgetSystemHeapCounters();
    for (MainThreadSplitAllocator*& split : m_SplitLabels)
        split = nullptr;
    m_BucketMaxSize = 0;
    m_BucketFast = BucketAllocator::FastPathCopy();
    // Last to first; an allocator leaves the list before it is destroyed, so
    // frees made by the destructors find only live allocators.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        LabelAllocator* allocator = m_Allocators[i];
        m_AllocatorCount = i;
        // The split allocator goes before the two heaps it was built over, the reverse of the
        // order in CreateGroup.
        allocator->~LabelAllocator();
        if (m_MainHeaps[i])
            m_MainHeaps[i]->~DynamicHeapAllocator();
        if (m_ThreadHeaps[i])
            m_ThreadHeaps[i]->~DynamicHeapAllocator();
        m_Allocators[i] = nullptr;
        m_MainHeaps[i] = nullptr;
        m_ThreadHeaps[i] = nullptr;
    }
    if (m_Bucket)
    {
        // The bucket allocator outlives the split allocators that were given its address. The
        // member is cleared before the destructor runs, so nothing called from there finds it
        // through the router.
        BucketAllocator* bucket = m_Bucket;
        m_Bucket = nullptr;
        bucket->~BucketAllocator();
    }
    PointAllLabelsAt(m_Fallback);
}

// A caller that accepts null gets a warning, any other a core error. Either way CheckSize returns
// false and the request ends in null without an out-of-memory report.
void MemorySystem::ReportSizeOverflow(int options)
{
    MEMORY_LOG("Overflow in memory allocator.",
               (options & kAllocateOptionReturnNullIfOutOfMemory) ? kMemoryLogWarning : kMemoryLogCoreError);
}

void* MemorySystem::FailOrReport(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                                 int line)
{
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

// Serves what the cached paths did not. Order matters: the size and alignment are normalised
// first, then checked for overflow, so the allocators below can add headers and padding to the
// size.
void* MemorySystem::AllocateGeneral(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                                    int line)
{
    // A request for 0 bytes becomes one for 1 byte, so it can yield a real block that the caller
    // frees like any other.
    if (size == 0)
        size = 1;
    alignment = NormalizeAlignment(alignment);
    // The check keeps alignment plus 65536 bytes of headroom below SIZE_MAX. At alignment 16,
    // SIZE_MAX - 65552 is the largest size that passes, and one byte more is refused.
    if (!CheckSize(size, alignment, options))
        return nullptr;
    if (__builtin_expect(!IsInitialized(), 0))
        return m_Fallback->Allocate(size, alignment);
    if (__builtin_expect(label != kMemTempAlloc, 1))
    {
        if (LabelAllocator* allocator = GetAllocatorForLabel(label))
        {
            if (void* p = allocator->Allocate(size, alignment))
                return p;
        }
        return FailOrReport(size, alignment, label, options, file, line);
    }
    // Tries the top of the stack in place; AllocateTemp, kept out of line, deals with a full stack
    // and with a thread that has none.
    if (StackAllocator* stack = CurrentThreadStack())
    {
        if (void* p = stack->TryAllocate(size, alignment))
            return p;
    }
    return AllocateTemp(size, alignment, options, file, line);
}

void* MemorySystem::AllocateTemp(size_t size, size_t alignment, int options, const char* file, int line)
{
    // A stack passes what it cannot hold to its overflow allocator itself;
    // a thread without a stack is served under TempOverflow.
    MemoryLabel label = kMemTempAlloc;
    // The label is changed only in the branch without a stack, so a failure report names the label
    // under which the request was really tried.
    if (StackAllocator* stack = CurrentThreadStack())
    {
        if (void* p = stack->Allocate(size, alignment))
            return p;
    }
    else
    {
        label = kMemTempOverflow;
        if (void* p = m_Labels[kMemTempOverflow]->Allocate(size, alignment))
            return p;
    }
    return FailOrReport(size, alignment, label, options, file, line);
}

// Tries the allocator that the label names and leaves the rest to DeallocateSlow. FreeIfOwned
// returns false for a foreign block, so freeing under the wrong regular label still works through
// the search by address, only more slowly.
void MemorySystem::DeallocateGeneral(void* p, MemoryLabel label)
{
    if (__builtin_expect(IsInitialized(), 1))
    {
        if (label >= kMemRegularLabels)
        {
            LabelAllocator* allocator = GetAllocatorForLabel(label);
            if (allocator && allocator->FreeIfOwned(p))
                return;
        }
        else if (label == kMemTempAlloc)
        {
            StackAllocator* stack = CurrentThreadStack();
            if (stack && stack->TryFreeTop(p))
                return;
        }
    }
    DeallocateSlow(p, label);
}

void MemorySystem::DeallocateSlow(void* p, MemoryLabel label)
{
    if (!p)
        return;
    // Before set-up and after shut-down the label says nothing about the owner, so it is found by
    // address. A block without an owner, such as one whose allocator is already destroyed, is
    // ignored silently.
    if (!IsInitialized())
    {
        if (LabelAllocator* owner = FindAllocatorContaining(p))
            owner->Deallocate(p);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = CurrentThreadStack())
        {
            stack->FreeIfOwned(p);
            return;
        }
        label = kMemTempOverflow;
    }
    // Regular labels were tried by the caller already.
    LabelAllocator* allocator = label >= 0 && label < kMemRegularLabels ? GetAllocatorForLabel(label) : nullptr;
    // Reached with an allocator for the temporary labels only. Regular, custom and negative labels
    // have null here and go straight to the search.
    if (allocator && allocator->FreeIfOwned(p))
        return;
    DeallocateAnywhere(p);
}

void* MemorySystem::Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                               int line)
{
    // Follows the realloc conventions: a null block means a plain allocation, and a size of 0
    // frees the block and returns null, which is then no sign of failure.
    if (!p)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    alignment = NormalizeAlignment(alignment);
    if (!CheckSize(size, alignment, options))
        return nullptr;
    if (!IsInitialized())
        return m_Fallback->Reallocate(p, size, alignment);

    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = CurrentThreadStack())
        {
            void* q = stack->Reallocate(p, size, alignment);
            return q ? q : FailOrReport(size, alignment, label, options, file, line);
        }
        label = kMemTempOverflow;
    }
    LabelAllocator* allocator = label >= 0 ? GetAllocatorForLabel(label) : nullptr;
    if (label < kMemRegularLabels)
    {
        // The temporary allocators keep the old block when they fail; a
        // retry elsewhere could not resize a block that it does not own.
        void* q = allocator ? allocator->Reallocate(p, size, alignment) : nullptr;
        return q ? q : FailOrReport(size, alignment, label, options, file, line);
    }
    // Ownership is checked before resizing, because a block may be reallocated under another
    // regular label than the one it was allocated with; such a block is moved below.
    if (allocator && allocator->OwnsPointer(p))
    {
        void* q = allocator->Reallocate(p, size, alignment);
        return q ? q : FailOrReport(size, alignment, label, options, file, line);
    }

    // The block belongs to another allocator: move it under this label.
    LabelAllocator* owner = FindAllocatorContaining(p);
    if (!owner)
    {
        ReportUnownedFree();
        return nullptr;
    }
    size_t oldSize = owner->GetBlockSize(p);
    // The new block is taken before the old one is released, so on failure the old block and its
    // contents remain valid and still belong to the caller. Allocate has already done any
    // reporting by then.
    void* q = Allocate(size, alignment, label, options, file, line);
    if (!q)
        return nullptr;
    CopyBlock(q, p, oldSize, size);
    DeallocateAnywhere(p);
    return q;
}

// Searches by address in a fixed order: the listed allocators, the fallback heap, the custom
// allocators, then the temporary front. Returns null when none claims the block. The cost grows
// with the number of allocators, which is why frees try the label first.
LabelAllocator* MemorySystem::FindAllocatorContaining(const void* p)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        LabelAllocator* allocator = m_Allocators[i];
        if (allocator->IsAvailable() && allocator->OwnsPointer(p))
            return allocator;
    }
    if (m_Fallback->OwnsPointer(p))
        return m_Fallback;
    {
        // The lock keeps entries from being registered or unregistered while they are read. It is
        // released on return, so whoever registered an allocator must keep it alive while its
        // blocks may still be freed.
        CriticalSection::AutoLock lock(m_CustomLock);
        for (int i = 0; i < kCustomAllocatorSlots; ++i)
        {
            uintptr_t entry = m_CustomAllocators[i].load(std::memory_order_relaxed);
            // Values up to kCustomAllocatorSlots are free-list links and must not be dereferenced.
            if (entry > static_cast<uintptr_t>(kCustomAllocatorSlots) &&
                reinterpret_cast<LabelAllocator*>(entry)->OwnsPointer(p))
                return reinterpret_cast<LabelAllocator*>(entry);
        }
    }
    // The temporary front is also in the list above, but there it is skipped while IsAvailable is
    // false; this second look asks it regardless.
    if (m_TLSAllocator && m_TLSAllocator->OwnsPointer(p))
        return m_TLSAllocator;
    return nullptr;
}

void MemorySystem::ReportUnownedFree()
{
    // The exchange lets one thread log once in the router's lifetime. The initialisation test
    // comes first, so a stray free before set-up does not use up that single message.
    if (!IsInitialized() || m_LoggedUnownedFree.exchange(true, std::memory_order_relaxed))
        return;
    MEMORY_LOG("Could not free memory: the block does not belong to any memory allocator. It is ignored.",
               kMemoryLogError);
}

void MemorySystem::DeallocateAnywhere(void* p)
{
    if (!p)
        return;
    if (LabelAllocator* owner = FindAllocatorContaining(p))
    {
        owner->Deallocate(p);
        return;
    }
    ReportUnownedFree();
}

void MemorySystem::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
    TrimKeptMappings(cleanup);
}

void MemorySystem::ThreadFrameMaintenance()
{
    if (StackAllocator* stack = CurrentThreadStack())
        stack->FrameMaintenance(false);
}

size_t MemorySystem::GetTempAllocatorSize() const
{
    StackAllocator* stack = CurrentThreadStack();
    return stack ? stack->GetCapacity() : 0;
}

bool MemorySystem::SetTempAllocatorRequestedSize(size_t size)
{
    StackAllocator* stack = CurrentThreadStack();
    if (!stack || size < kMinTempAllocatorRequestedSize)
        return false;
    stack->SetRequestedSize(size);
    return true;
}

// Adds up f over the bucket allocator, which is not in the list and so needs its own term, the
// listed allocators and the custom ones. The fallback heap is not counted. For custom allocators f
// runs with m_CustomLock held, so it must not register or unregister one.
template <typename F> size_t MemorySystem::SumOverAllocators(F f)
{
    size_t total = m_Bucket ? f(m_Bucket) : 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += f(m_Allocators[i]);
    CriticalSection::AutoLock lock(m_CustomLock);
    for (int i = 0; i < kCustomAllocatorSlots; ++i)
    {
        uintptr_t entry = m_CustomAllocators[i].load(std::memory_order_relaxed);
        if (entry > static_cast<uintptr_t>(kCustomAllocatorSlots))
            total += f(reinterpret_cast<LabelAllocator*>(entry));
    }
    return total;
}

size_t MemorySystem::GetTotalAllocatedMemory()
{
    return SumOverAllocators([](LabelAllocator* a) { return a->GetUsedBytes(); });
}

size_t MemorySystem::GetTotalReservedMemory()
{
    return SumOverAllocators([](LabelAllocator* a) { return a->GetReservedBytes(); });
}

size_t MemorySystem::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

// Pops the head of the free list. The first registration takes slot 0, moves the head to 1 and
// returns kMemFirstCustomLabel; the next returns that plus 1. The router does not take ownership:
// it never destroys a custom allocator.
MemoryLabel MemorySystem::RegisterCustomAllocator(LabelAllocator* allocator)
{
    if (!reinterpret_cast<uintptr_t>(allocator))
        return -1;
    CriticalSection::AutoLock lock(m_CustomLock);
    int slot = m_FirstFreeCustom;
    if (slot >= kCustomAllocatorSlots)
        return -1;
    m_FirstFreeCustom = static_cast<int>(m_CustomAllocators[slot].load(std::memory_order_relaxed));
    // The release store pairs with the acquire load in GetAllocatorForLabel, which reads the entry
    // without the lock, so a thread that sees the pointer also sees the allocator fully built.
    m_CustomAllocators[slot].store(reinterpret_cast<uintptr_t>(allocator), std::memory_order_release);
    return kMemFirstCustomLabel + slot;
}

bool MemorySystem::UnregisterCustomAllocator(MemoryLabel label)
{
    uint32_t slot = static_cast<uint32_t>(label) - static_cast<uint32_t>(kMemFirstCustomLabel);
    if (label < kMemFirstCustomLabel || slot >= static_cast<uint32_t>(kCustomAllocatorSlots))
        return false;
    CriticalSection::AutoLock lock(m_CustomLock);
    // A slot that holds a link is already free. Pushing it a second time would make the free list
    // run in a circle and hand one slot to two allocators.
    if (m_CustomAllocators[slot].load(std::memory_order_relaxed) <= static_cast<uintptr_t>(kCustomAllocatorSlots))
        return false;
    // Pushes the slot on the front of the list: with the head at 2, freeing slot 1 stores 2 there
    // and moves the head to 1. The label is thus the next to be reissued and must not be used
    // after this call.
    m_CustomAllocators[slot].store(static_cast<uintptr_t>(m_FirstFreeCustom), std::memory_order_release);
    m_FirstFreeCustom = static_cast<int>(slot);
    return true;
}

size_t MemorySystem::GetMemoryOverview(char* buffer, size_t capacity)
{
    // With no room for the heading nothing is written, not even the NUL, and the length is 0.
    if (!buffer || capacity < kOverviewHeadingLength)
        return 0;
    memcpy(buffer, kOverviewHeading, kOverviewHeadingLength);
    size_t length = kOverviewHeadingLength;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        LabelAllocator* allocator = m_Allocators[i];
        char line[kOverviewLineSize];
        int n = snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                         allocator->GetUsedBytes(), allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
        // A line that snprintf had to cut short is left out whole, and the listing goes on with
        // the next allocator.
        if (n < 0 || static_cast<size_t>(n) >= sizeof(line))
            continue;
        // The length never exceeds the capacity, so the subtraction cannot wrap. With a capacity
        // of 100 the heading leaves 83 characters, and a line of 90 ends the listing.
        if (static_cast<size_t>(n) > capacity - length)
            break;
        memcpy(buffer + length, line, static_cast<size_t>(n));
        length += static_cast<size_t>(n);
    }
    // The index can equal the capacity, so the buffer needs capacity + 1 bytes.
    buffer[length] = '\0';
    return length;
}

void MemorySystem::ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    if (t_InOutOfMemoryReport)
        return;
    // Set before the buffer is requested, since that request can run out of memory too.
    t_InOutOfMemoryReport = true;

    char fallback[kReportFallbackBufferSize];
    // Asks for the large buffer with the option that returns null, so a failure here falls back to
    // the 512 bytes on the call stack instead of starting another report.
    char* large = static_cast<char*>(
        Allocate(kReportBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    char* buffer = large ? large : fallback;
    size_t capacity = large ? kReportBufferSize : kReportFallbackBufferSize;

    int n = snprintf(buffer, capacity,
                     "Could not allocate memory: System out of memory!\n"
                     "Trying to allocate: %zuB with %zu alignment. MemoryLabel: %s\n"
                     "Allocation happend at: Line:%d in %s\n",
                     size, alignment, GetMemoryLabelName(label), line, file ? file : "");
    const char* text = buffer;
    // The overview is appended only to the large buffer. It starts on the NUL that snprintf left,
    // and the 1 taken off the capacity pays for its own NUL: after a 200-character header in 32768
    // bytes it may write 32567 characters and the NUL. If the heading does not fit, the first NUL
    // stays and the text still ends properly.
    if (n < 0 || static_cast<size_t>(n) >= capacity)
        text = kOutOfMemoryText;
    else if (large)
        GetMemoryOverview(buffer + n, capacity - static_cast<size_t>(n) - 1);

    MemoryPrintConsoleText(text);
    MEMORY_LOG(text, kMemoryLogOutOfMemory);

    // Freed only after both outputs have read the text, which may lie in this buffer.
    if (large)
        Deallocate(large, kMemTempAlloc);
    t_InOutOfMemoryReport = false;
}

// Reports a null result and hands p back unchanged, so a call can be wrapped in place; the caller
// still has to deal with null.
void* MemorySystem::CheckAllocationResult(void* p, size_t size, size_t alignment, MemoryLabel label, const char* file,
                                          int line)
{
    if (!p)
        ReportOutOfMemory(size, alignment, label, line, file);
    return p;
}

namespace
{

__attribute__((noinline)) MemorySystem* ConstructRouter()
{
    // Static storage, built on first use (during static initialisation) and
    // never destroyed, so blocks freed at process exit still find it.
    alignas(MemorySystem) static unsigned char s_Storage[sizeof(MemorySystem)];
    // The language runs this initialiser once even when several threads arrive together; the
    // others wait, and then each stores the same pointer in s_Router.
    static MemorySystem* s_System = new (s_Storage) MemorySystem();
    s_Router.store(s_System, std::memory_order_release);
    return s_System;
}

inline MemorySystem* Router()
{
    // The acquire load pairs with the release store in ConstructRouter, so a thread that sees the
    // pointer also sees the constructed router.
    MemorySystem* router = s_Router.load(std::memory_order_acquire);
    return __builtin_expect(router != nullptr, 1) ? router : ConstructRouter();
}
} // namespace

MemorySystem* GetMemorySystem()
{
    return Router();
}

void MemorySystem::ThreadInitialize(size_t tempSize)
{
    Router()->InitializeThread(tempSize);
}

void MemorySystem::ThreadCleanup()
{
    Router()->CleanupThread();
}

// Records the caller as the main thread if none is recorded yet. This has to come first, because
// InitializeThread builds the allocators only when it runs on the main thread.
void ThreadInitializeMemory()
{
    if (MainThreadID.load(std::memory_order_relaxed) == 0)
        CurrentThread::SetAsMainThread();
    MemorySystem::ThreadInitialize(MemorySystem::kMainThreadTempSize);
}

// Must run on the main thread; on any other, CleanupThread would release only that thread's state
// and leave the router initialised.
void ShutdownMemorySystem()
{
    MemorySystem::ThreadCleanup();
}

size_t GetMemoryOverview(char* buffer, size_t capacity)
{
    return Router()->GetMemoryOverview(buffer, capacity);
}

namespace
{
// The general paths of the entry points, called with the entry points' own
// arguments so that the fast paths end in a plain jump and need no frame.
__attribute__((noinline)) void* LabelAllocGeneral(size_t size, size_t alignment, MemoryLabel label, int options,
                                                  const char* file, int line)
{
    return Router()->Allocate(size, alignment, label, options, file, line);
}

// The fast paths were tried already: the routing behind them.
__attribute__((noinline)) void* LabelAllocRouted(size_t size, size_t alignment, MemoryLabel label, int options,
                                                 const char* file, int line)
{
    // A relaxed load is enough: the entry point has already read a non-null pointer with acquire
    // on this same thread.
    return s_Router.load(std::memory_order_relaxed)->AllocateGeneral(size, alignment, label, options, file, line);
}

// Requests of a split label above the buckets' sizes: the main heap's cache
// (main thread only), else the routing; 0 bytes go to the routing, which
// serves them as the buckets' smallest. Kept out of the entry point so that
// the buckets' path needs no frame.
__attribute__((noinline)) void* LabelAllocFromMainHeapCache(size_t size, size_t alignment, MemoryLabel label,
                                                            int options, const char* file, int line)
{
    MemorySystem* router = s_Router.load(std::memory_order_relaxed);
    // A size of 0 lands here because BucketMayServe computes size - 1, which wraps to SIZE_MAX and
    // fails the comparison.
    if (size == 0)
        return LabelAllocRouted(size, alignment, label, options, file, line);
    if (void* p = router->SplitOfLabel(label)->AllocateCachedOnMainThread(size))
        return p;
    return LabelAllocRouted(size, alignment, label, options, file, line);
}

__attribute__((noinline)) void LabelFreeGeneral(void* p, MemoryLabel label)
{
    Router()->Deallocate(p, label);
}

__attribute__((noinline)) void LabelFreeRouted(MemorySystem* router, void* p, MemoryLabel label)
{
    router->DeallocateGeneral(p, label);
}

// A block of a split label that no span of the main heap holds: its pools'
// cache, else the routing.
__attribute__((noinline)) void LabelFreeToMainHeapPool(MemorySystem* router, MainThreadSplitAllocator* split, void* p,
                                                       MemoryLabel label)
{
    if (!split->FreeCachedToPoolOnMainThread(p))
        router->DeallocateGeneral(p, label);
}

// A block of a split label outside the buckets' first region. The span step
// ends in tail calls only, so that it needs no frame.
__attribute__((noinline)) void LabelFreeToMainHeapCache(MemorySystem* router, MainThreadSplitAllocator* split, void* p,
                                                        MemoryLabel label)
{
    if (split->FreeCachedToSpanOnMainThread(p))
        return;
    LabelFreeToMainHeapPool(router, split, p, label);
}
} // namespace

void* LabelAlloc(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The label alone decides between the system heap and the router, here as in LabelRealloc and
    // LabelFree, so a block must be resized and freed under a label of the same side.
    if (IsServedOnSystemHeap(label))
        return SystemHeapAllocate(size, alignment, label, options, file, line);
    // Temporary blocks first, in a path of its own that needs no frame; a
    // thread's stack exists only once the router is initialised.
    if (label == kMemTempAlloc)
    {
        MemorySystem* router = s_Router.load(std::memory_order_acquire);
        if (__builtin_expect(router != nullptr, 1))
        {
            if (void* p = router->AllocateTempFast(size, alignment))
                return p;
        }
        return LabelAllocGeneral(size, alignment, label, options, file, line);
    }
    MemorySystem* router = s_Router.load(std::memory_order_acquire);
    if (__builtin_expect(router != nullptr, 1))
    {
        // One look at the label and the size picks the path.
        if (router->FastPathSplit(label, alignment))
        {
            // (The alignment is one the buckets serve; without buckets the
            // largest size is 0 and the cache below has no page.)
            if (!router->BucketMayServe(size))
                return LabelAllocFromMainHeapCache(size, alignment, label, options, file, line);
            // Null means the thread's cache has no block ready, and the request goes on to the
            // routing below.
            if (void* p = router->AllocateFromBucketCache(size))
                return p;
        }
        return LabelAllocRouted(size, alignment, label, options, file, line);
    }
    return LabelAllocGeneral(size, alignment, label, options, file, line);
}

void* LabelAllocAligned(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    if (IsServedOnSystemHeap(label))
        return SystemHeapAllocate(size, alignment, label, 0, file, line);
    return Router()->Allocate(size, alignment, label, 0, file, line);
}

void* LabelCalloc(size_t count, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                  int line)
{
    // A product that overflows is refused by the size check.
    size_t total = (size != 0 && count > SIZE_MAX / size) ? SIZE_MAX : count * size;
    void* p = IsServedOnSystemHeap(label) ? SystemHeapAllocate(total, alignment, label, options, file, line)
                                          : Router()->Allocate(total, alignment, label, options, file, line);
    if (p)
        memset(p, 0, total);
    return p;
}

void* LabelRealloc(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (IsServedOnSystemHeap(label))
        return SystemHeapReallocate(p, size, alignment, label, options, file, line);
    return Router()->Reallocate(p, size, alignment, label, options, file, line);
}

void LabelFree(void* p, MemoryLabel label)
{
    if (IsServedOnSystemHeap(label))
        return SystemHeapFree(p);
    // The block's line is fetched while its owner is found: a bucket block
    // is written there, and a heap block's size word (just before it) most
    // often shares the line; either was touched long ago more often than not.
    __builtin_prefetch(p, 1);
    MemorySystem* router = s_Router.load(std::memory_order_acquire);
    if (__builtin_expect(router != nullptr, 1))
    {
        // Only the top block of the calling thread's stack is freed here. Any other temporary
        // block falls through to LabelFreeRouted, because its label has no split allocator.
        if (label == kMemTempAlloc && router->FreeTempFast(p))
            return;
        // One look at the address picks the path.
        if (MainThreadSplitAllocator* split = router->SplitOfLabel(label))
        {
            if (!router->InBucketFirstRegion(p))
                return LabelFreeToMainHeapCache(router, split, p, label);
            // False when the block's page is not the caller's own; the routing then returns the
            // block to its owner.
            if (router->FreeToBucketCache(p))
                return;
        }
        LabelFreeRouted(router, p, label);
        return;
    }
    LabelFreeGeneral(p, label);
}
