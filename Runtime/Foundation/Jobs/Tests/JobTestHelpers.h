#pragma once

#include <pthread.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

// The calling thread's name as the system keeps it.
inline std::string CurrentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// A job that reports that it started, then holds its thread until opened.
struct JobGate
{
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
};

inline void WaitAtJobGate(void* data)
{
    JobGate* gate = static_cast<JobGate*>(data);
    gate->started = true;
    while (!gate->open.load())
        std::this_thread::yield();
}

// What a parallel-for did: calls per index, and its completion's view.
struct ParallelRecord
{
    explicit ParallelRecord(int n) : calls(new std::atomic<int>[n]), count(n)
    {
        for (int i = 0; i < n; ++i)
            calls[i] = 0;
    }
    std::unique_ptr<std::atomic<int>[]> calls;
    int count;
    std::atomic<int> done{0};
    std::atomic<int> completions{0};
    std::atomic<int> doneSeenByCompletion{-1};
    std::atomic<bool> completionStarted{false};
    std::atomic<bool> completionMayReturn{true};
};

inline void RecordIndex(void* data, unsigned index)
{
    auto* r = static_cast<ParallelRecord*>(data);
    r->calls[index].fetch_add(1);
    r->done.fetch_add(1);
}

inline void RecordCompletion(void* data)
{
    auto* r = static_cast<ParallelRecord*>(data);
    r->doneSeenByCompletion = r->done.load();
    r->completions.fetch_add(1);
    r->completionStarted = true;
    while (!r->completionMayReturn.load())
        std::this_thread::yield();
}

// Job function that stores the name of the thread running it.
inline void RecordThreadName(void* name)
{
    *static_cast<std::string*>(name) = CurrentThreadName();
}
