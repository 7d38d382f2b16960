#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GI/RadiosityKit/UpdateManager.h"

class Thread;
class Semaphore;

// The number of GI worker threads for a processor count: the lightmap
// settings' CPU usage (25 % without settings), clamped to [0, 100] %, of the
// processors, at least one.
int GetGIWorkerThreadCount(int processorCount);
// The same rule on a given percentage.
int GetGIWorkerThreadCountForUsage(int processorCount, int percent);

// One worker: its thread, the task it runs (null when idle), and the
// semaphores that start it and report it done.
struct EnlightenWorkerRecord
{
    Thread* thread = nullptr;
    Enlighten::TaskEntry* task = nullptr;
    Semaphore* start = nullptr;
    Semaphore* done = nullptr;
};

// The kit's worker thread group on engine threads ("EnlightenWorker").
class EnlightenWorkerGroup : public Enlighten::IThreadGroup
{
public:
    explicit EnlightenWorkerGroup(int32_t threadCount);
    ~EnlightenWorkerGroup() override;

    void Release() override;
    void Start() override;
    void Stop() override;
    int32_t GetThreadCount() const override { return m_ThreadCount; }
    void RunTaskOnAllThreads(Enlighten::TaskEntry* entries) override;

    // Threads currently created (tests).
    int32_t GetRunningThreadCount() const;

private:
    static void* WorkerMain(void* record);

    const int32_t m_ThreadCount;
    DynamicArray<Thread*> m_Threads{kMemDynamicArray};
    DynamicArray<EnlightenWorkerRecord*> m_Records{kMemDynamicArray};
};
