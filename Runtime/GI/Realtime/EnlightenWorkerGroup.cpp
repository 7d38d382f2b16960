/*
 * Runs the kit's tasks on a fixed set of engine threads, each paired with a record that holds its
 * task pointer and two semaphores. Start builds the pairs, RunTaskOnAllThreads hands one entry to
 * each record and blocks until all have reported done, and Stop ends the threads and frees
 * everything. Between tasks a worker sleeps on its start semaphore, so Stop belongs outside a run.
 */
#include "Runtime/GI/Realtime/EnlightenWorkerGroup.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

namespace
{
template <typename T> T* NewGI()
{
    void* memory = LabelAllocAligned(sizeof(T), kMemGI, 16, __FILE__, __LINE__);
    return memory ? new (memory) T() : nullptr;
}

template <typename T> void DeleteGI(T*& object)
{
    if (!object)
        return;
    object->~T();
    LabelFree(object, kMemGI);
    object = nullptr;
}
} // namespace

int GetGIWorkerThreadCountForUsage(int processorCount, int percent)
{
    // The share is limited to 0..1 and the product truncated: 8 processors at 25 % give 2, while 2
    // processors give 0.5, hence 0, which the last line raises to 1.
    float share = std::clamp(float(percent) / 100.0f, 0.0f, 1.0f);
    int count = std::min(int(float(processorCount) * share), processorCount);
    return std::max(count, 1);
}

int GetGIWorkerThreadCount(int processorCount)
{
    LightmapSettings* settings = GetLightmapSettings();
    return GetGIWorkerThreadCountForUsage(processorCount, settings ? settings->GetRuntimeCPUUsage() : 25);
}

EnlightenWorkerGroup::EnlightenWorkerGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}

EnlightenWorkerGroup::~EnlightenWorkerGroup()
{
    Stop();
}

// The object frees its own memory, so it must have been allocated under kMemGI, and the pointer is
// dead once this returns.
void EnlightenWorkerGroup::Release()
{
    this->~EnlightenWorkerGroup();
    LabelFree(this, kMemGI);
}

void EnlightenWorkerGroup::Start()
{
    Stop();
    // A negative count is treated as zero and leaves the group empty.
    size_t count = size_t(std::max(m_ThreadCount, 0));
    m_Threads.Resize(count, nullptr);
    m_Records.Resize(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = NewGI<Thread>();
        m_Records[i] = NewGI<EnlightenWorkerRecord>();
    }
    PrintfConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        EnlightenWorkerRecord* record = m_Records[i];
        if (!record || !m_Threads[i])
            continue;
        record->task = nullptr;
        record->thread = m_Threads[i];
        // Both semaphores live as long as the worker: the other thread may
        // still be signalling or waiting on either. Each task is one start
        // signal and one done signal, so no surplus is left between tasks.
        record->start = NewGI<Semaphore>();
        record->done = NewGI<Semaphore>();
        record->thread->SetName("EnlightenWorker");
        record->thread->Start(&EnlightenWorkerGroup::WorkerMain, record, 0, -1);
    }
    // All come up together: their ids are known when Start returns.
    for (Thread* thread : m_Threads)
        if (thread != nullptr)
            thread->WaitUntilStarted();
}

void EnlightenWorkerGroup::Stop()
{
    for (size_t i = 0; i < m_Threads.Size(); ++i)
    {
        if (!m_Threads[i])
            continue;
        // The quit flag is set before the start signal, so a worker woken by it sees the flag and
        // leaves without taking a task. Without the signal an idle worker would sleep on and
        // WaitForExit would not return.
        m_Threads[i]->SignalQuit();
        if (m_Records[i] && m_Records[i]->start)
            m_Records[i]->start->Signal();
        m_Threads[i]->WaitForExit();
    }
    // Records and semaphores are freed only after the threads have exited, because a worker uses
    // its record until then.
    for (size_t i = 0; i < m_Threads.Size(); ++i)
    {
        DeleteGI(m_Threads[i]);
        if (EnlightenWorkerRecord* record = m_Records[i])
        {
            DeleteGI(record->done);
            DeleteGI(record->start);
            DeleteGI(m_Records[i]);
        }
    }
    m_Threads.Resize(0);
    m_Records.Resize(0);
}

int32_t EnlightenWorkerGroup::GetRunningThreadCount() const
{
    int32_t running = 0;
    for (Thread* thread : m_Threads)
        running += thread && thread->IsRunning() ? 1 : 0;
    return running;
}

void EnlightenWorkerGroup::RunTaskOnAllThreads(Enlighten::TaskEntry* entries)
{
    for (size_t i = 0; i < m_Records.Size(); ++i)
    {
        EnlightenWorkerRecord* record = m_Records[i];
        // Worker i gets entry i, so the array needs an entry for each record. The pointer is
        // stored before the signal that lets the worker read it.
        record->task = &entries[i];
        record->start->Signal();
    }
    for (EnlightenWorkerRecord* record : m_Records)
        record->done->WaitForSignal();
}

void* EnlightenWorkerGroup::WorkerMain(void* argument)
{
    auto* record = static_cast<EnlightenWorkerRecord*>(argument);
    Thread* thread = record->thread;
    thread->SetPriority(1);
    PrintfConsole("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(GetCurrentThreadID()),
                  thread->GetPriority());
    while (!thread->IsQuitSignaled())
    {
        record->start->WaitForSignal();
        if (thread->IsQuitSignaled())
            break;
        if (Enlighten::TaskEntry* entry = record->task)
        {
            // Cancellation is tested after an item, so even a task that is already cancelled gets
            // one ExecuteNextItem call per worker.
            while (entry->task->ExecuteNextItem(entry->threadIndex) &&
                   !(entry->cancellation && entry->cancellation->ShouldStop()))
            {
            }
        }
        // Clearing comes before the done signal: after it the caller may already be storing the
        // next task, which a late clear would erase.
        record->task = nullptr;
        record->done->Signal();
    }
    return nullptr;
}
