/*
 * Runs queued operations in two halves: a worker thread takes them by priority and performs the
 * threaded part, and the main thread steps, integrates and completes them in the order they were
 * taken. m_QueueLock guards both the waiting queue and the processing list; an operation leaves
 * the second just before it is integrated. The queue semaphore wakes the worker, the progress
 * semaphore wakes a waiting main thread, and the integration event holds the worker back for
 * operations that must be integrated before the next one starts.
 */
#include "Runtime/Persistence/Preload/PreloadQueue.h"

#include <atomic>
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"

namespace
{
// Stack reserve of the preload thread.
constexpr size_t kPreloadThreadStackSize = 0x20000;
// The pause of the wait loops: the single-precision 0.01 widened to double,
// which the sleep cuts to 9 whole milliseconds.
constexpr float kWaitLoopSleepSeconds = 0.01f;
constexpr uint32_t kWaitLoopSleepMilliseconds = 9;

PreloadQueue* s_PreloadQueue = nullptr;
} // namespace

SORVI_DEFINE_SEAM(PreloadUploadSeam, PreloadUploadInterface, NullPreloadUploadInterface, Persistence,
                  OptionalUntil(Rendering))
// The substance system's generation queue answers it (the procedural-materials area installs it).
SORVI_DEFINE_SEAM(PreloadSubstanceSeam, PreloadSubstanceInterface, NullPreloadSubstanceInterface, Persistence,
                  kRequired)

bool IsSubstanceSystemBusyLoading()
{
    PreloadSubstanceInterface& substance = PreloadSubstanceSeam().Get();
    return substance.SubstanceSystemExists() && substance.IsSubstanceSystemBusy();
}

namespace
{
// Seconds -> milliseconds as the timing report gives them: each stage rounded
// to single precision.
float TicksToMilliseconds(int64_t ticks)
{
    const float seconds = static_cast<float>(static_cast<double>(ElapsedNanoseconds(ticks)) * 1e-9);
    return static_cast<float>(static_cast<double>(seconds) * 1000.0);
}
} // namespace

// The thread is only set up here; it starts in the first main-thread step that finds something
// queued.
PreloadQueue::PreloadQueue() : m_QueueSemaphore(new Semaphore())
{
    m_Thread.SetName("SorviPreload");
    m_Thread.SetPriority(Thread::kBelowNormalPriority);
}

PreloadQueue::~PreloadQueue()
{
    // The thread has to be gone before the locks and the semaphore it uses are destroyed.
    Stop();
    m_Queue.ClearDealloc();
    m_ProcessingList.ClearDealloc();
    m_QueueLock.Destroy();
    m_PauseLock.Destroy();
    delete m_QueueSemaphore;
}

void PreloadQueue::AddToQueue(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    CriticalSection::AutoLock lock(m_QueueLock);
    // This is the queue's own reference, dropped after completion or when Stop discards the
    // operation.
    operation->Retain();
    m_Queue.PushBack(operation);
    m_QueueSemaphore->Signal();
}

AsyncOperation* PreloadQueue::TakeNextOperation(bool mustCompleteOnly)
{
    CriticalSection::AutoLock lock(m_QueueLock);
    // The size stands for "none found". The strict comparison keeps the earliest on a tie:
    // priorities 0, 5, 5 pick index 1.
    size_t best = m_Queue.Size();
    for (size_t i = 0; i < m_Queue.Size(); ++i)
        if ((!mustCompleteOnly || m_Queue[i]->MustCompleteNextFrame()) &&
            (best == m_Queue.Size() || m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority()))
            best = i;
    if (best == m_Queue.Size())
        return nullptr;
    AsyncOperation* operation = m_Queue[best];
    m_Queue.Erase(best);
    // Both lists change under one lock, so the operation is not seen missing from both.
    m_ProcessingList.PushBack(operation);
    return operation;
}

void* PreloadQueue::ThreadEntry(void* self)
{
    static_cast<PreloadQueue*>(self)->ThreadLoop();
    return nullptr;
}

void PreloadQueue::ThreadLoop()
{
    // Without a loaded scripting runtime there is no domain to attach to.
    for (;;)
    {
        m_QueueSemaphore->WaitForSignal();
        // Taking the lock and dropping it at once holds the thread here while another holds it,
        // without keeping it through the load.
        m_PauseLock.Lock();
        m_PauseLock.Unlock();
        GetGlobalCallbacks().preloadThread.Invoke();
        // Checked before an operation is taken, so on quitting the rest stay queued for Stop to
        // discard.
        if (m_Thread.IsQuitSignaled())
            break;
        // Once a quit is requested, only operations that must complete next frame are taken,
        // unless a wait for everything is under way.
        const bool quitAsked = m_WaitsForEverything.load() == 0 && QuitRequestSeam()->IsQuitRequested();
        AsyncOperation* operation = TakeNextOperation(quitAsked);
        bool leftQueued = false;
        if (operation == nullptr && quitAsked)
        {
            CriticalSection::AutoLock lock(m_QueueLock);
            // Tells an empty queue, which needs no signal put back, from one whose operations were
            // passed over.
            leftQueued = !m_Queue.Empty();
        }
        if (leftQueued)
        {
            // The operation this signal was for waits: the signal stays for
            // when the quit is taken or refused.
            m_QueueSemaphore->Signal();
            ThreadSleep(kWaitLoopSleepSeconds);
            continue;
        }
        if (operation != nullptr)
        {
            const int64_t start = GetTimeTicks();
            operation->SetStartTime(start);
            operation->Perform();
            operation->SetThreadedTime(GetTimeTicks() - start);
            // Asked before the state is published: after that the main thread may integrate the
            // operation and drop the queue's reference, so it is not touched again here.
            const bool proceed = operation->CanProceedWithoutIntegration();
            operation->SetState(AsyncOperation::kStateThreadedDone);
            m_ProgressSemaphore.Signal();
            if (!proceed)
                m_IntegrationEvent.WaitForSignal();
        }
        if (MemorySystem* memory = GetMemorySystem())
            memory->ThreadFrameMaintenance();
    }
}

bool PreloadQueue::UpdatePreloadingSingleStep(uint32_t mode, int32_t budgetMs)
{
    if (!m_Thread.IsRunning() && (mode & kPreloadStepDoNotStartThread) == 0)
    {
        bool queued;
        {
            CriticalSection::AutoLock lock(m_QueueLock);
            queued = !m_Queue.Empty();
        }
        if (queued)
        {
            m_ScriptingDomain = nullptr;
            m_Thread.Run(&PreloadQueue::ThreadEntry, this, kPreloadThreadStackSize);
        }
    }

    PreloadUploadSeam()->ScheduleUploads();
    if (IsSubstanceSystemBusyLoading())
        PreloadSubstanceSeam()->UpdateSubstanceSystem((mode & 1) != 0);

    AsyncOperation* operation;
    {
        CriticalSection::AutoLock lock(m_QueueLock);
        // Only the head is stepped. A later operation whose threaded part is already done waits
        // until those before it complete.
        if (m_ProcessingList.Empty())
            return false;
        operation = m_ProcessingList[0];
    }

    // Read before the step on purpose. If the thread finishes during UpdatePreloading, that step
    // may have missed work queued at the last moment, so integration waits for another step.
    const bool threadedDone = operation->GetState() == AsyncOperation::kStateThreadedDone;
    const int64_t stepStart = GetTimeTicks();
    const bool finished = operation->UpdatePreloading(budgetMs);
    operation->AddMainThreadTime(GetTimeTicks() - stepStart);
    if (!finished)
        return false;
    // An operation that holds back activation stays at the head, and holds up those behind it,
    // unless the caller is waiting for all or stopping.
    const bool allowActivation = operation->GetAllowSceneActivation() ||
                                 (mode & (kPreloadStepDoNotStartThread | kPreloadStepForceActivation)) != 0;
    if (!threadedDone || !allowActivation)
        return false;

    {
        CriticalSection::AutoLock lock(m_QueueLock);
        // The thread only appends, so index 0 is still this operation. It leaves the list before
        // integrating, so a nested step does not pick it up again.
        m_ProcessingList.Erase(0);
    }
    const int64_t integrationStart = GetTimeTicks();
    operation->IntegrateMainThread();
    const int64_t integrationTime = GetTimeTicks() - integrationStart;
    // Frees the thread, which waits on this event after performing such an operation.
    if (!operation->CanProceedWithoutIntegration())
        m_IntegrationEvent.Signal();

    operation->ReportTiming(TicksToMilliseconds(operation->GetThreadedTime()), TicksToMilliseconds(integrationTime),
                            TicksToMilliseconds(operation->GetMainThreadTime()),
                            TicksToMilliseconds(GetTimeTicks() - operation->GetStartTime()));
    // Set before the callback, so whoever it resumes finds the operation complete.
    operation->SetState(AsyncOperation::kStateComplete);
    InvokeCompletionCallback(*operation);
    // Drops the queue's reference, which may free the operation; nothing below uses it.
    operation->Release();
    return true;
}

int32_t PreloadQueue::GetTimeBudgetForPriority(int32_t priority)
{
    // Main-thread milliseconds per time slice; a priority not listed gets 4, like below normal.
    switch (priority)
    {
    case Thread::kLowPriority:
        return 2;
    case Thread::kBelowNormalPriority:
        return 4;
    case Thread::kNormalPriority:
        return 10;
    case Thread::kHighPriority:
        return 50;
    default:
        return 4;
    }
}

void PreloadQueue::UpdateTimeSlice()
{
    bool mustComplete = false;
    {
        CriticalSection::AutoLock lock(m_QueueLock);
        // The call stands before the ||, so each operation is asked even after one has said yes.
        for (AsyncOperation* operation : m_Queue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (AsyncOperation* operation : m_ProcessingList)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete(true);
        return;
    }

    const int32_t budget = GetTimeBudgetForPriority(GetPriority());
    const int64_t sliceStart = GetTimeTicks();
    int64_t remaining = budget;
    // Goes on only while steps complete operations, each with what is left of the slice: of 10 ms,
    // 3 ms spent leave 7 for the next step.
    while (UpdatePreloadingSingleStep(0, static_cast<int32_t>(remaining)))
    {
        const uint64_t elapsedMs = static_cast<uint64_t>(ElapsedNanoseconds(GetTimeTicks() - sliceStart)) / 1000000u;
        remaining = budget - static_cast<int64_t>(elapsedMs);
        if (remaining <= 0)
            break;
    }
}

void PreloadQueue::WaitForAllAsyncOperationsToComplete(bool leaveForQuit)
{
    // Makes the thread take all operations even when a quit is requested. Without it some would
    // stay queued and this loop would not end.
    if (!leaveForQuit)
        m_WaitsForEverything.fetch_add(1);
    const int32_t savedPriority = GetPriority();
    SetPriority(Thread::kHighPriority);
    // Set when the first operation, its threaded part done, has had its one
    // step without a pause; cleared when an operation completes.
    bool steppedAfterItsThread = false;
    for (;;)
    {
        bool threadedDone = false;
        if (leaveForQuit && QuitRequestSeam()->IsQuitRequested() && OnlyLeavableOperationsLeft())
            break;
        {
            CriticalSection::AutoLock lock(m_QueueLock);
            if (m_Queue.Empty() && m_ProcessingList.Empty())
                break;
            // Read before the step below, so it tells whether the thread's part was already over
            // when that step began.
            threadedDone =
                !m_ProcessingList.Empty() && m_ProcessingList[0]->GetState() == AsyncOperation::kStateThreadedDone;
        }
        // A finished operation lets the next one be looked at at once.
        if (UpdatePreloadingSingleStep(kPreloadStepForceActivation, 0x7fffffff))
        {
            steppedAfterItsThread = false;
            continue;
        }
        // An operation whose threaded part is done may ask for one more
        // main-thread step before it integrates (a scene load does); nothing
        // on the thread is left to wait for, so that step comes at once.
        if (threadedDone && !steppedAfterItsThread)
        {
            steppedAfterItsThread = true;
            continue;
        }
        // Else the pause ends early when the thread finishes its part.
        ++m_WaitPauses;
        m_ProgressSemaphore.WaitForSignal(kWaitLoopSleepMilliseconds);
    }
    if (!leaveForQuit)
        m_WaitsForEverything.fetch_sub(1);
    SetPriority(savedPriority);
}

bool PreloadQueue::OnlyLeavableOperationsLeft()
{
    CriticalSection::AutoLock lock(m_QueueLock);
    // An operation the thread has already taken is seen through to its end, so it rules out
    // leaving.
    if (!m_ProcessingList.Empty())
        return false;
    for (AsyncOperation* operation : m_Queue)
        if (operation->MustCompleteNextFrame())
            return false;
    return true;
}

bool PreloadQueue::IsLoadingAnything()
{
    CriticalSection::AutoLock lock(m_QueueLock);
    return !m_Queue.Empty() || !m_ProcessingList.Empty();
}

void PreloadQueue::Stop()
{
    // The flag is set before the signal, so the thread, once woken, finds it and leaves its loop.
    m_Thread.SignalQuit();
    m_QueueSemaphore->Signal();
    for (;;)
    {
        bool processing;
        {
            CriticalSection::AutoLock lock(m_QueueLock);
            processing = !m_ProcessingList.Empty();
        }
        if (!m_Thread.IsRunning() && !processing)
            break;
        // Stepping goes on because the thread may be waiting for its operation to be integrated.
        // The flag keeps a step from starting the thread again for operations still queued.
        UpdatePreloadingSingleStep(kPreloadStepDoNotStartThread, 0x7fffffff);
        ThreadSleep(kWaitLoopSleepSeconds);
    }
    m_Thread.WaitForExit();
    // Signals left over from operations that were not taken go with the old semaphore, so a thread
    // started later does not wake for them.
    delete m_QueueSemaphore;
    m_QueueSemaphore = new Semaphore();

    DynamicArray<AsyncOperation*> dropped(kMemDynamicArray);
    {
        CriticalSection::AutoLock lock(m_QueueLock);
        // Moved out under the lock, so the release callbacks below run without holding it.
        dropped.Swap(m_Queue);
    }
    for (AsyncOperation* operation : dropped)
    {
        DiscardCompletionCallback(*operation);
        operation->Release();
    }
}

PreloadQueue& GetPreloadQueue()
{
    if (s_PreloadQueue == nullptr)
        s_PreloadQueue = new PreloadQueue();
    return *s_PreloadQueue;
}

void DestroyPreloadQueue()
{
    if (s_PreloadQueue == nullptr)
        return;
    // Stopped while still reachable: operations finishing now may ask for it.
    s_PreloadQueue->Stop();
    PreloadQueue* queue = s_PreloadQueue;
    // Cleared before the delete, so the global does not point at a queue being destroyed. The
    // destructor calls Stop once more.
    s_PreloadQueue = nullptr;
    delete queue;
}
