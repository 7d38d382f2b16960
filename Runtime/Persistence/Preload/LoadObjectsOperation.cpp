#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"

ChunkedItemQueue::ChunkedItemQueue(size_t itemSize, size_t chunkBytes, int64_t capacityLimit, MemoryLabel label)
    : m_CapacityLimit(capacityLimit), m_ChunkSize(chunkBytes), m_ItemSize(itemSize), m_Label(label)
{
}

ChunkedItemQueue::~ChunkedItemQueue()
{
    FreeStorage();
}

bool ChunkedItemQueue::Push(const void* item)
{
    (void)item;
    return false;
}

bool ChunkedItemQueue::Peek(void* item) const
{
    (void)item;
    return false;
}

void ChunkedItemQueue::Pop() {}

void ChunkedItemQueue::FreeStorage() {}

IntegrationQueue::IntegrationQueue()
    : m_IntegrateLater(sizeof(int32_t), kIntegrateLaterChunkBytes),
      m_UploadWait(sizeof(UploadWaitItem), kUploadWaitChunkBytes)
{
}

void IntegrationQueue::PushIntegrateLater(int32_t instanceID)
{
    m_IntegrateLater.Push(&instanceID);
}

void IntegrationQueue::PushUploadWait(uint64_t uploadFence, int32_t instanceID)
{
    UploadWaitItem item{uploadFence, instanceID};
    m_UploadWait.Push(&item);
}

void IntegrationQueue::OnObjectLoaded(Object* object, void* userData)
{
    (void)object;
    (void)userData;
}

void IntegrationQueue::QueueAllPendingForIntegration() {}

bool IntegrationQueue::Step(int32_t budgetMs)
{
    (void)budgetMs;
    return IsEmpty();
}

void IntegrationQueue::FreeStorage()
{
    m_IntegrateLater.FreeStorage();
    m_UploadWait.FreeStorage();
}

void LoadObjectsOperation::Perform()
{
    SetProgress(1.0f);
}

bool LoadObjectsOperation::UpdatePreloading(int32_t budgetMs)
{
    return m_IntegrationQueue.Step(budgetMs);
}

void LoadObjectsOperation::IntegrateMainThread()
{
    m_IntegrationQueue.FreeStorage();
}

namespace
{
GatherResourceInstanceIDsFunction s_GatherResourceInstanceIDs = nullptr;
}

void SetGatherResourceInstanceIDsFunction(GatherResourceInstanceIDsFunction function)
{
    s_GatherResourceInstanceIDs = function;
}

AsyncOperation* LoadObjectsAsync(const String& path)
{
    (void)path;
    LoadObjectsOperation* operation = new LoadObjectsOperation();
    operation->MarkDone();
    return operation;
}
