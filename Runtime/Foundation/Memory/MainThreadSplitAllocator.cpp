#include "Runtime/Foundation/Memory/MainThreadSplitAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
// Serialises the creation of every split allocator's deferred-free queue.
CriticalSection& QueueCreationLock()
{
    static CriticalSection s_Lock;
    return s_Lock;
}

constexpr size_t kMinQueueCapacity = 128;
} // namespace

MainThreadSplitAllocator::MainThreadSplitAllocator(const char* name, BucketAllocator* bucket,
                                                   DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap,
                                                   MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_Bucket(bucket), m_MainHeap(mainHeap), m_ThreadHeap(threadHeap)
{
}

MainThreadSplitAllocator::~MainThreadSplitAllocator()
{
    ReleaseQueue();
}

DynamicHeapAllocator* MainThreadSplitAllocator::CallerHeap() const
{
    return CurrentThread::IsMainThread() ? m_MainHeap : m_ThreadHeap;
}

DynamicHeapAllocator* MainThreadSplitAllocator::OtherHeap() const
{
    return CurrentThread::IsMainThread() ? m_ThreadHeap : m_MainHeap;
}

void* MainThreadSplitAllocator::AllocateFromMainHeap(size_t size, size_t alignment)
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue && queue->pending.load(std::memory_order_acquire))
        ProcessDeferredFrees();
    return m_MainHeap->Allocate(size, alignment);
}

void* MainThreadSplitAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_Bucket && m_Bucket->CanServe(size, alignment))
    {
        if (void* p = m_Bucket->AllocateCached(size))
            return p;
        return AllocateSmall(size, alignment);
    }
    return AllocateFromHeaps(size, alignment);
}

void* MainThreadSplitAllocator::AllocateSmall(size_t size, size_t alignment)
{
    if (void* p = m_Bucket->TryAllocate(size))
        return p;
    return AllocateFromHeaps(size, alignment);
}

void* MainThreadSplitAllocator::AllocateFromHeaps(size_t size, size_t alignment)
{
    if (CurrentThread::IsMainThread())
        return AllocateFromMainHeap(size, alignment);
    return m_ThreadHeap->Allocate(size, alignment);
}

bool MainThreadSplitAllocator::FreeIfOwned(void* p)
{
    if (m_Bucket)
    {
        int bucket = m_Bucket->BucketOf(p);
        if (bucket >= 0)
        {
            if (m_Bucket->FreeCached(p))
                return true;
            return FreeSmall(p, bucket);
        }
    }
    return p ? FreeFromHeaps(p) : true;
}

bool MainThreadSplitAllocator::FreeSmall(void* p, int bucket)
{
    m_Bucket->FreeBlockOfBucket(p, bucket);
    return true;
}

bool MainThreadSplitAllocator::FreeFromHeaps(void* p)
{
    if (CurrentThread::IsMainThread())
        return m_MainHeap->FreeIfOwned(p) || m_ThreadHeap->FreeIfOwned(p);
    if (m_ThreadHeap->FreeIfOwned(p))
        return true;
    // A main-heap block freed on another thread waits for the main thread.
    // A block of neither heap is not ours: the caller finds its owner.
    if (!m_MainHeap->OwnsPointer(p))
        return false;
    QueueFree(p);
    return true;
}

void* MainThreadSplitAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        FreeIfOwned(p);
        return nullptr;
    }
    if (m_Bucket && m_Bucket->Contains(p))
        return m_Bucket->ReallocateInto(p, size, alignment, *this);
    DynamicHeapAllocator* own = CallerHeap();
    if (own->OwnsPointer(p))
        return own->Reallocate(p, size, alignment);

    DynamicHeapAllocator* other = OtherHeap();
    if (!other->OwnsPointer(p))
        return nullptr;
    size_t oldSize = other->GetBlockSize(p);
    void* moved = own == m_MainHeap ? AllocateFromMainHeap(size, alignment) : own->Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    FreeIfOwned(p);
    return moved;
}

bool MainThreadSplitAllocator::OwnsPointer(const void* p)
{
    if (m_Bucket && m_Bucket->Contains(p))
        return true;
    return CallerHeap()->OwnsPointer(p) || OtherHeap()->OwnsPointer(p);
}

size_t MainThreadSplitAllocator::GetBlockSize(const void* p)
{
    if (m_Bucket)
    {
        if (size_t size = m_Bucket->GetBlockSize(p))
            return size;
    }
    DynamicHeapAllocator* own = CallerHeap();
    if (own->OwnsPointer(p))
        return own->GetBlockSize(p);
    return OtherHeap()->GetBlockSize(p);
}

bool MainThreadSplitAllocator::ValidatePools()
{
    bool sound = m_ThreadHeap->ValidatePools();
    if (CurrentThread::IsMainThread())
        sound = m_MainHeap->ValidatePools() && sound;
    return sound;
}

size_t MainThreadSplitAllocator::GetUsedBytes() const
{
    return m_MainHeap->GetUsedBytes() + m_ThreadHeap->GetUsedBytes() + LabelAllocator::GetUsedBytes();
}

size_t MainThreadSplitAllocator::GetReservedBytes() const
{
    return m_MainHeap->GetReservedBytes() + m_ThreadHeap->GetReservedBytes() + LabelAllocator::GetReservedBytes();
}

size_t MainThreadSplitAllocator::GetOverheadBytes() const
{
    return m_MainHeap->GetOverheadBytes() + m_ThreadHeap->GetOverheadBytes() + LabelAllocator::GetOverheadBytes();
}

size_t MainThreadSplitAllocator::GetPeakUsedBytes() const
{
    return m_MainHeap->GetPeakUsedBytes() + m_ThreadHeap->GetPeakUsedBytes() + LabelAllocator::GetPeakUsedBytes();
}

size_t MainThreadSplitAllocator::GetAllocationCount() const
{
    return m_MainHeap->GetAllocationCount() + m_ThreadHeap->GetAllocationCount() + LabelAllocator::GetAllocationCount();
}

size_t MainThreadSplitAllocator::GetDeferredFreeCount() const
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (!queue)
        return 0;
    CriticalSection::AutoLock lock(queue->lock);
    return queue->count;
}

void MainThreadSplitAllocator::QueueFree(void* p)
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (!queue)
    {
        CriticalSection::AutoLock creation(QueueCreationLock());
        queue = m_Queue.load(std::memory_order_acquire);
        if (!queue)
        {
            MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
            void* storage = router.Allocate(sizeof(DeferredFreeQueue), 16, kMemManager, 0, __FILE__, __LINE__);
            if (!storage)
                return; // out of memory, reported; the block stays allocated
            queue = new (storage) DeferredFreeQueue();
            queue->freeingHeap = m_MainHeap;
            queue->storageHeap = m_ThreadHeap;
            m_Queue.store(queue, std::memory_order_release);
        }
    }
    CriticalSection::AutoLock lock(queue->lock);
    if (queue->count == queue->capacity)
    {
        size_t capacity = queue->capacity * 2 > kMinQueueCapacity ? queue->capacity * 2 : kMinQueueCapacity;
        void** grown =
            static_cast<void**>(queue->storageHeap->Reallocate(queue->pointers, capacity * sizeof(void*), 16));
        if (!grown)
            return; // the block stays allocated rather than being freed by the wrong thread
        queue->pointers = grown;
        queue->capacity = capacity;
    }
    queue->pointers[queue->count++] = p;
    queue->pending.store(true, std::memory_order_release);
}

void MainThreadSplitAllocator::ProcessDeferredFrees()
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (!queue)
        return;
    CriticalSection::AutoLock lock(queue->lock);
    queue->pending.store(false, std::memory_order_relaxed);
    for (size_t i = 0; i < queue->count; ++i)
        queue->freeingHeap->FreeIfOwned(queue->pointers[i]);
    queue->count = 0;
}

void MainThreadSplitAllocator::ReleaseQueue()
{
    DeferredFreeQueue* queue = m_Queue.exchange(nullptr, std::memory_order_acq_rel);
    if (!queue)
        return;
    {
        CriticalSection::AutoLock lock(queue->lock);
        for (size_t i = 0; i < queue->count; ++i)
            queue->freeingHeap->FreeIfOwned(queue->pointers[i]);
        queue->storageHeap->FreeIfOwned(queue->pointers);
    }
    queue->lock.Destroy();
    queue->~DeferredFreeQueue();
    MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
    router.Deallocate(queue, kMemManager);
}

void MainThreadSplitAllocator::ThreadCleanup()
{
    if (CurrentThread::IsMainThread())
        ReleaseQueue();
}

void MainThreadSplitAllocator::FrameMaintenance(bool cleanup)
{
    ProcessDeferredFrees();
    if (!cleanup)
        return;
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue)
    {
        CriticalSection::AutoLock lock(queue->lock);
        queue->storageHeap->FreeIfOwned(queue->pointers);
        queue->pointers = nullptr;
        queue->capacity = 0;
    }
    if (CurrentThread::IsMainThread())
        m_MainHeap->FrameMaintenance(true);
    m_ThreadHeap->FrameMaintenance(true);
    ThreadCleanup();
}
