/*
 * Runs one process-wide low-priority job scheduler and carries callbacks from any thread back to
 * the main thread. A callback travels in a queue node whose payload points to a separately
 * allocated record; after it is taken out, the node goes to a free stack with its record still
 * attached, so later callbacks reuse both. Initialize must succeed before the instance can be
 * used, and Shutdown stops the scheduler before it frees the queue and the stack.
 */
#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
const char kBackgroundQueueName[] = "BackgroundWorker";

BackgroundJobScheduler* g_BackgroundJobScheduler = nullptr;

// What a callback node's first payload word points to.
struct CallbackRecord
{
    BackgroundJobScheduler::MainThreadCallback function;
    void* userData;
};

CallbackRecord* RecordOfNode(const LockFreeQueueNode* node)
{
    return reinterpret_cast<CallbackRecord*>(node->GetPayload(0));
}

// The record goes first, since its address is read from the node.
void FreeCallbackNode(LockFreeQueueNode* node)
{
    LabelFree(RecordOfNode(node), kMemThread);
    node->~LockFreeQueueNode();
    LabelFree(node, kMemThread);
}
} // namespace

BackgroundJobScheduler* GetBackgroundJobScheduler()
{
    return g_BackgroundJobScheduler;
}

bool BackgroundJobScheduler::Initialize()
{
    if (g_BackgroundJobScheduler)
        return false;
    void* block = LabelAlloc(sizeof(BackgroundJobScheduler), 16, kMemThread, 0, __FILE__, __LINE__);
    void* schedulerBlock =
        LabelAlloc(sizeof(JobScheduler), alignof(JobScheduler), kMemJobScheduler, 0, __FILE__, __LINE__);
    LockFreeQueue* callbacks = LockFreeQueue::Create();
    LockFreeStack* freeNodes = LockFreeStack::Create();
    // All four pieces are obtained before anything is constructed in the two raw blocks, so a
    // failure releases memory without running a destructor and leaves the global pointer null.
    if (!block || !schedulerBlock || !callbacks || !freeNodes)
    {
        LabelFree(block, kMemThread);
        LabelFree(schedulerBlock, kMemJobScheduler);
        LockFreeQueue::Destroy(callbacks);
        LockFreeStack::Destroy(freeNodes);
        return false;
    }
    BackgroundJobScheduler* self = new (block) BackgroundJobScheduler();
    self->m_Scheduler = new (schedulerBlock)
        JobScheduler(kThreadCount, kTempAllocatorSize, -1, 2, kBackgroundQueueName, kBackgroundQueueName);
    self->m_Scheduler->SetPriority(Thread::kLowPriority);
    self->m_Callbacks = callbacks;
    self->m_FreeCallbackNodes = freeNodes;
    // Published last, once every member is set.
    g_BackgroundJobScheduler = self;
    return true;
}

void BackgroundJobScheduler::Shutdown()
{
    BackgroundJobScheduler* self = g_BackgroundJobScheduler;
    if (!self)
        return;
    // Cleared before the remaining jobs finish, so a job that calls GetBackgroundJobScheduler
    // during shutdown gets null.
    g_BackgroundJobScheduler = nullptr;
    self->Destroy();
    self->~BackgroundJobScheduler();
    LabelFree(self, kMemThread);
}

void BackgroundJobScheduler::Destroy()
{
    // The workers must stop first, because a running job may still queue callbacks into the
    // containers emptied below.
    m_Scheduler->Shutdown(JobScheduler::kQuitWhenIdle);
    m_Scheduler->Destroy();
    m_Scheduler->~JobScheduler();
    LabelFree(m_Scheduler, kMemJobScheduler);
    m_Scheduler = nullptr;

    // Callbacks that never ran join the idle nodes, so one loop frees them all.
    while (LockFreeQueueNode* node = m_Callbacks->Dequeue())
        m_FreeCallbackNodes->Push(node);
    for (LockFreeNode* n = m_FreeCallbackNodes->PopAll(); n;)
    {
        LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(n);
        // The link is read before the node that holds it is freed.
        n = n->GetNext();
        FreeCallbackNode(node);
    }
    LockFreeQueue::Destroy(m_Callbacks);
    LockFreeStack::Destroy(m_FreeCallbackNodes);
    m_Callbacks = nullptr;
    m_FreeCallbackNodes = nullptr;
}

void BackgroundJobScheduler::SubmitJob(JobGroupHandle& fence, JobFunc function, void* userData,
                                       JobGroupHandle dependsOn)
{
    fence.Clear();
    fence = m_Scheduler->SubmitGroup(function, userData, dependsOn, 0);
}

void BackgroundJobScheduler::QueueMainThreadCallback(MainThreadCallback function, void* userData)
{
    // A recycled node already owns a record; a new pair is allocated when the free stack is empty.
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(m_FreeCallbackNodes->Pop());
    if (!node)
    {
        void* nodeBlock = LabelAlloc(sizeof(LockFreeQueueNode), 16, kMemThread, 0, __FILE__, __LINE__);
        void* recordBlock = LabelAlloc(sizeof(CallbackRecord), 16, kMemThread, 0, __FILE__, __LINE__);
        if (!nodeBlock || !recordBlock)
        {
            LabelFree(nodeBlock, kMemThread);
            LabelFree(recordBlock, kMemThread);
            return;
        }
        node = new (nodeBlock) LockFreeQueueNode();
        node->SetPayload(0, reinterpret_cast<uintptr_t>(new (recordBlock) CallbackRecord()));
    }
    // The record is filled before Enqueue, after which the main thread may read it at once.
    CallbackRecord* record = RecordOfNode(node);
    record->function = function;
    record->userData = userData;
    m_Callbacks->Enqueue(node);
}

void BackgroundJobScheduler::RunQueuedCallbacks()
{
    while (LockFreeQueueNode* node = m_Callbacks->Dequeue())
    {
        CallbackRecord* record = RecordOfNode(node);
        // Both values are copied out before the node is pushed, because from then on another
        // thread may pop it and overwrite the record. Pushing before the call also lets a callback
        // that queues another one reuse this node.
        MainThreadCallback function = record->function;
        void* userData = record->userData;
        m_FreeCallbackNodes->Push(node);
        function(userData);
    }
}
