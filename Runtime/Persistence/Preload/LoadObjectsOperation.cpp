/*
 * Loads a list of objects on the preload thread and finishes them on the main thread in budgeted
 * steps. Perform runs the loader, whose callback sorts loaded objects by id into two chunked
 * queues: waiting for an upload fence, or integrated later. UpdatePreloading drains both through
 * Step, and IntegrateMainThread then frees their storage. The queues take no lock: atomic write
 * positions and a byte count carry items from the one producer to the one consumer.
 */
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"

#include <cstring>
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

// ---- Chunked single-producer single-consumer queue ---------------------------

namespace
{
// Gives the smallest power of two not below the value: 12288 becomes 16384, and 0 becomes 1.
size_t RoundUpToPowerOfTwo(size_t value)
{
    size_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

ChunkedItemQueue::ChunkedItemQueue(size_t itemSize, size_t chunkBytes, int64_t capacityLimit, MemoryLabel label)
    : m_CapacityLimit(capacityLimit), m_ChunkSize(chunkBytes), m_ItemSize(itemSize), m_Label(label)
{
}

ChunkedItemQueue::~ChunkedItemQueue()
{
    FreeStorage();
}

ChunkedItemQueue::Chunk* ChunkedItemQueue::NewChunk()
{
    // A chunk has room for at least one item, however small the requested chunk size is.
    const size_t capacity = RoundUpToPowerOfTwo(m_ChunkSize < m_ItemSize ? m_ItemSize : m_ChunkSize);
    void* block =
        LabelAlloc(sizeof(Chunk), alignof(Chunk), m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    void* data = LabelAlloc(capacity, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (data == nullptr)
    {
        // The header is no use without its data, so it goes back and the caller sees a single
        // failure.
        LabelFree(block, m_Label);
        return nullptr;
    }
    Chunk* chunk = static_cast<Chunk*>(block);
    chunk->data = static_cast<uint8_t*>(data);
    chunk->owned = true;
    chunk->label = m_Label;
    chunk->capacity = capacity;
    chunk->readPosition = 0;
    // The block is raw memory, so the atomics have to be constructed in place before their first
    // use.
    new (&chunk->writePosition) std::atomic<size_t>(0);
    new (&chunk->next) std::atomic<Chunk*>(nullptr);
    return chunk;
}

bool ChunkedItemQueue::Push(const void* item)
{
    // A negative limit means unbounded. Pop lowers the count, so the limit bounds the unread
    // bytes, not the total ever pushed.
    if (m_CapacityLimit >= 0 &&
        m_BytesAvailable.load(std::memory_order_acquire) + static_cast<int64_t>(m_ItemSize) > m_CapacityLimit)
        return false;
    Chunk* chunk = m_WriteChunk;
    size_t position = chunk != nullptr ? chunk->writePosition.load(std::memory_order_relaxed) : 0;
    // Items do not straddle chunks: of 12-byte items, 1365 fit in 16384 bytes and the last 4 bytes
    // stay unused.
    if (chunk == nullptr || position + m_ItemSize > chunk->capacity)
    {
        Chunk* fresh = NewChunk();
        if (fresh == nullptr)
            return false;
        if (chunk != nullptr)
            chunk->next.store(fresh, std::memory_order_release);
        else
            m_FirstChunk.store(fresh, std::memory_order_release);
        m_WriteChunk = chunk = fresh;
        position = 0;
    }
    std::memcpy(chunk->data + position, item, m_ItemSize);
    // The order matters: the item is copied, then the write position is released, then the count.
    // A consumer that sees the count therefore finds a whole item.
    chunk->writePosition.store(position + m_ItemSize, std::memory_order_release);
    m_BytesAvailable.fetch_add(static_cast<int64_t>(m_ItemSize), std::memory_order_acq_rel);
    return true;
}

const uint8_t* ChunkedItemQueue::ReadAddress()
{
    if (m_BytesAvailable.load(std::memory_order_acquire) == 0)
        return nullptr;
    if (m_ReadChunk == nullptr)
        m_ReadChunk = m_FirstChunk.load(std::memory_order_acquire);
    // An item is available: it lies in this chunk or, once this one is read
    // through, in a chunk the producer linked before publishing the item.
    while (m_ReadPosition >= m_ReadChunk->writePosition.load(std::memory_order_acquire))
    {
        Chunk* next = m_ReadChunk->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return nullptr;
        // Once the next chunk is linked the producer no longer touches this one, so the consumer
        // can free it.
        FreeChunk(m_ReadChunk);
        m_ReadChunk = next;
        m_ReadPosition = 0;
    }
    return m_ReadChunk->data + m_ReadPosition;
}

bool ChunkedItemQueue::Peek(void* item)
{
    const uint8_t* address = ReadAddress();
    if (address == nullptr)
        return false;
    std::memcpy(item, address, m_ItemSize);
    return true;
}

void ChunkedItemQueue::Pop()
{
    // Looks the address up again instead of relying on an earlier Peek, so popping an empty queue
    // changes nothing.
    if (ReadAddress() == nullptr)
        return;
    m_ReadPosition += m_ItemSize;
    m_ReadChunk->readPosition = m_ReadPosition;
    m_BytesAvailable.fetch_sub(static_cast<int64_t>(m_ItemSize), std::memory_order_acq_rel);
}

void ChunkedItemQueue::FreeChunk(Chunk* chunk)
{
    // The data goes first, since its pointer and label are stored in the header freed below.
    if (chunk->owned)
        LabelFree(chunk->data, chunk->label);
    LabelFree(chunk, chunk->label);
}

void ChunkedItemQueue::FreeStorage()
{
    // Chunks before the read chunk are already freed, and m_FirstChunk may still point at one of
    // them. It is used only when nothing has been read yet.
    Chunk* chunk = m_ReadChunk != nullptr ? m_ReadChunk : m_FirstChunk.load(std::memory_order_acquire);
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next.load(std::memory_order_acquire);
        FreeChunk(chunk);
        chunk = next;
    }
    m_FirstChunk.store(nullptr, std::memory_order_release);
    m_WriteChunk = nullptr;
    m_ReadChunk = nullptr;
    m_ReadPosition = 0;
    m_BytesAvailable.store(0, std::memory_order_release);
}

// ---- Integration queue ---------------------------------------------------------

namespace
{
// Upload-wait items are stored packed: the 64-bit fence, then the id.
constexpr size_t kUploadWaitItemBytes = sizeof(uint64_t) + sizeof(int32_t);

// Objects integrated after the load: their classes say so (TypeFacts::integration).
bool IsIntegratedLater(const Object& object)
{
    return (object.GetType()->facts.integration & kIntegratedLater) != 0;
}

int64_t MillisecondsSince(int64_t startTicks)
{
    // Whole milliseconds, cut toward zero. With a budget of 0 the loops in Step therefore take no
    // item, as 0 < 0 fails.
    return ElapsedNanoseconds(GetTimeTicks() - startTicks) / 1000000;
}
} // namespace

IntegrationQueue::IntegrationQueue()
    : m_IntegrateLater(sizeof(int32_t), kIntegrateLaterChunkBytes),
      m_UploadWait(kUploadWaitItemBytes, kUploadWaitChunkBytes)
{
}

void IntegrationQueue::PushIntegrateLater(int32_t instanceID)
{
    m_IntegrateLater.Push(&instanceID);
}

void IntegrationQueue::PushUploadWait(uint64_t uploadFence, int32_t instanceID)
{
    uint8_t item[kUploadWaitItemBytes];
    std::memcpy(item, &uploadFence, sizeof(uploadFence));
    std::memcpy(item + sizeof(uploadFence), &instanceID, sizeof(instanceID));
    m_UploadWait.Push(item);
}

void IntegrationQueue::OnObjectLoaded(Object* object, void* userData)
{
    if (object == nullptr || userData == nullptr)
        return;
    IntegrationQueue& queue = *static_cast<IntegrationQueue*>(userData);
    // A nonzero fence decides first: such an object goes only to the upload queue, even when its
    // class is also integrated later. An object that fits neither case is not queued here.
    const uint64_t fence = PreloadUploadSeam()->GetUploadFence(object);
    if (fence != 0)
        queue.PushUploadWait(fence, object->GetInstanceID());
    else if (IsIntegratedLater(*object))
        queue.PushIntegrateLater(object->GetInstanceID());
}

void IntegrationQueue::QueueAllPendingForIntegration()
{
    DynamicArray<int32_t> pending(kMemTempAlloc);
    GetObjectLoader().QueueAllPendingForIntegration(pending);
    for (int32_t id : pending)
        PushIntegrateLater(id);
}

bool IntegrationQueue::Step(int32_t budgetMs)
{
    if (IsEmpty())
        return true;
    ObjectLoader& loader = GetObjectLoader();
    PreloadUploadInterface& uploads = PreloadUploadSeam().Get();
    // One start time serves both loops, so the budget covers them together and a long upload drain
    // leaves less for the second queue.
    const int64_t start = GetTimeTicks();
    while (!m_UploadWait.IsEmpty() && MillisecondsSince(start) < budgetMs)
    {
        uint8_t item[kUploadWaitItemBytes];
        if (!m_UploadWait.Peek(item))
            break;
        uint64_t fence;
        int32_t instanceID;
        std::memcpy(&fence, item, sizeof(fence));
        std::memcpy(&instanceID, item + sizeof(fence), sizeof(instanceID));
        // An unfinished fence at the head ends the whole step, the second queue included. The item
        // was only peeked, so it keeps its place for the next call.
        if (!uploads.IsUploadFenceDone(fence))
            return false;
        Object* object;
        if (!loader.TryTakeReadyObject(instanceID, object))
            return false;
        m_UploadWait.Pop();
    }
    while (!m_IntegrateLater.IsEmpty() && MillisecondsSince(start) < budgetMs)
    {
        int32_t instanceID;
        if (!m_IntegrateLater.Peek(&instanceID))
            break;
        Object* object;
        // The pop comes after the loader has handed the object over; one that is not ready stays
        // at the head and is tried again.
        if (!loader.TryTakeReadyObject(instanceID, object))
            return false;
        m_IntegrateLater.Pop();
    }
    // Running out of budget with items left gives false, so the caller steps again.
    return IsEmpty();
}

void IntegrationQueue::FreeStorage()
{
    m_IntegrateLater.FreeStorage();
    m_UploadWait.FreeStorage();
}

// ---- Object-loading operation ----------------------------------------------------

void LoadObjectsOperation::Perform()
{
    if (PreloadSubstanceSeam()->SubstanceSystemExists())
        PreloadSubstanceSeam()->IncrementSubstanceLoadCounter();
    LoadProgress progress;
    progress.progressOutput = &m_Progress;
    progress.maximumProgress = 0.9f;
    progress.total = static_cast<float>(m_InstanceIDs.Size());
    progress.processed = 0.0f;
    progress.callbacks.emplace_back(&IntegrationQueue::OnObjectLoaded, &m_IntegrationQueue);
    ObjectLoader& loader = GetObjectLoader();
    loader.LoadObjects(m_InstanceIDs.Data(), m_InstanceIDs.Size(), progress);
    // Still on the preload thread, since each queue allows one producer. The ids are pushed before
    // the state says the threaded part is done.
    m_IntegrationQueue.QueueAllPendingForIntegration();
    m_InstanceIDs.ClearDealloc();
    // Progress reaches 1 while objects may still wait in the queues, so the state, not the
    // progress, tells when the load is complete.
    SetProgress(1.0f);
}

bool LoadObjectsOperation::UpdatePreloading(int32_t budgetMs)
{
    // Can run while Perform is still pushing, and then gives true for queues that are only empty
    // for now. The preload queue integrates only if the threaded part was done before this step.
    if (!m_IntegrationQueue.Step(budgetMs))
        return false;
    return !IsSubstanceSystemBusyLoading();
}

void LoadObjectsOperation::IntegrateMainThread()
{
    // By now the threaded part is done and both queues were seen empty, so neither side still uses
    // the chunks.
    m_IntegrationQueue.FreeStorage();
}

SORVI_DEFINE_SEAM(GatherResourceInstanceIDsSeam, GatherResourceInstanceIDsInterface,
                  NullGatherResourceInstanceIDsInterface, Persistence, kRequired)

AsyncOperation* LoadObjectsAsync(const String& path)
{
    LoadObjectsOperation* operation = NewRefCounted<LoadObjectsOperation>(kMemSerialization);
    if (operation == nullptr)
        return nullptr;
    const bool found = GatherResourceInstanceIDsSeam()->GatherResourceInstanceIDs(path, operation->GetInstanceIDs());
    if (!found)
    {
        operation->MarkDone();
        return operation;
    }
    // The ids are gathered before this call, because the preload thread may start Perform as soon
    // as the operation is queued.
    GetPreloadQueue().AddToQueue(operation);
    return operation;
}
