#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

class Object;

// A single-producer (preload thread), single-consumer (main thread) queue of
// fixed-size items in linked chunks. The producer links a new chunk when the
// current one is full; the consumer frees each chunk it has read through.
class ChunkedItemQueue
{
public:
    // chunkBytes: bytes per chunk (rounded up to a power of two for the
    // capacity); capacityLimit -1 for unbounded.
    ChunkedItemQueue(size_t itemSize, size_t chunkBytes, int64_t capacityLimit = -1,
                     MemoryLabel label = kMemSerialization);
    ~ChunkedItemQueue();
    ChunkedItemQueue(const ChunkedItemQueue&) = delete;
    ChunkedItemQueue& operator=(const ChunkedItemQueue&) = delete;

    // Producer: appends one item; false when the capacity limit is reached.
    bool Push(const void* item);
    // Consumer: the oldest item without taking it; false when empty.
    bool Peek(void* item);
    // Consumer: drops the oldest item.
    void Pop();
    bool IsEmpty() const { return m_BytesAvailable.load(std::memory_order_acquire) == 0; }
    // Frees every chunk (both sides idle).
    void FreeStorage();

private:
    struct Chunk
    {
        uint8_t* data;
        bool owned;
        MemoryLabel label;
        size_t capacity;
        size_t readPosition;
        std::atomic<size_t> writePosition;
        std::atomic<Chunk*> next;
    };
    Chunk* NewChunk();
    static void FreeChunk(Chunk* chunk);
    // Consumer: the address of the oldest item, moving past (and freeing)
    // chunks read through; null when empty.
    const uint8_t* ReadAddress();

    int64_t m_CapacityLimit;
    size_t m_ChunkSize;
    size_t m_ItemSize;
    MemoryLabel m_Label;
    // The first chunk, published by the producer for the consumer's first read.
    std::atomic<Chunk*> m_FirstChunk{nullptr};
    Chunk* m_WriteChunk = nullptr;
    Chunk* m_ReadChunk = nullptr;
    size_t m_ReadPosition = 0;
    std::atomic<int64_t> m_BytesAvailable{0};
};

// The objects an object-loading operation hands to the main thread one by
// one: those that wait for a GPU upload, and those integrated later.
class IntegrationQueue
{
public:
    struct UploadWaitItem
    {
        uint64_t uploadFence;
        int32_t instanceID;
    };
    static constexpr size_t kIntegrateLaterChunkBytes = 4096;
    static constexpr size_t kUploadWaitChunkBytes = 12288;

    IntegrationQueue();

    // Producer side.
    void PushIntegrateLater(int32_t instanceID);
    void PushUploadWait(uint64_t uploadFence, int32_t instanceID);
    // The progress-record callback: routes one loaded object (user data: the
    // integration queue).
    static void OnObjectLoaded(Object* object, void* userData);
    // Pushes every object still pending, in awake-bucket order.
    void QueueAllPendingForIntegration();

    // Consumer side: integrates objects within the budget; true once both
    // queues are empty.
    bool Step(int32_t budgetMs);
    bool IsEmpty() const { return m_IntegrateLater.IsEmpty() && m_UploadWait.IsEmpty(); }
    void FreeStorage();

private:
    ChunkedItemQueue m_IntegrateLater;
    ChunkedItemQueue m_UploadWait;
};

// Loads a list of objects on the preload thread (the asynchronous resource
// load) and integrates them on the main thread.
class LoadObjectsOperation : public AsyncOperation
{
public:
    explicit LoadObjectsOperation(MemoryLabel label) : AsyncOperation(label) {}
    ~LoadObjectsOperation() override = default;

    void Perform() override;
    bool UpdatePreloading(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    String GetDebugName() override { return m_DebugName; }

    DynamicArray<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    void SetDebugName(const String& name) { m_DebugName = name; }

protected:
    DynamicArray<int32_t> m_InstanceIDs{kMemDynamicArray};
    IntegrationQueue m_IntegrationQueue;
    String m_DebugName;
};

// Gathers the ids the asynchronous resource load of a path loads (the
// resource manager's entries and their dependencies; every entry for an empty
// path); false when no entry matches. Installed by the resource manager;
// without it no entry matches.
class GatherResourceInstanceIDsInterface
{
public:
    virtual bool GatherResourceInstanceIDs(const String& path, DynamicArray<int32_t>& out) = 0;

protected:
    ~GatherResourceInstanceIDsInterface() = default;
};

class NullGatherResourceInstanceIDsInterface final : public GatherResourceInstanceIDsInterface
{
public:
    bool GatherResourceInstanceIDs(const String&, DynamicArray<int32_t>&) override { return false; }
};

Seam<GatherResourceInstanceIDsInterface>& GatherResourceInstanceIDsSeam();

// The asynchronous resource load. With no matching entry the operation comes
// back already done and is not queued. The caller holds the creation reference.
AsyncOperation* LoadObjectsAsync(const String& path);
