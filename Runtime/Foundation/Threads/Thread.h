#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "Runtime/Foundation/Threads/CurrentThread.h"

// An engine thread. The owner sets the name and the temporary allocator size,
// calls Run, and calls WaitForExit before the object goes away. An owner that
// forgets is not left with a thread running on freed memory: destroying a
// Thread whose system thread was not joined joins it (without signalling).
class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    enum Priority
    {
        kLowPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kAboveNormalPriority = 3,
        kHighPriority = 4,
    };

    static constexpr size_t kDefaultTempAllocatorSize = 0x10000;
    // Longest name the system keeps; longer names are cut for the system only.
    static constexpr size_t kMaxSystemNameLength = 15;

    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread. stackSize 0 takes the default
    // stack; the affinity mask (-1 = any processor) is accepted and not
    // applied. Returns false, starting nothing, when the system refuses the
    // thread or when this object's previous thread is still running.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int affinityMask = -1);
    // Run in two halves, so that an owner of several threads waits for all of
    // them to come up at once instead of one after another: Start returns as
    // soon as the system took the thread, WaitUntilStarted once the thread has
    // named itself and published its id (at once when nothing was started).
    bool Start(EntryFunction entry, void* userData, size_t stackSize = 0, int affinityMask = -1);
    void WaitUntilStarted();
    // Optionally asks the thread to quit, then waits for it to end. A thread
    // waiting for itself logs an error and returns at once; an object that
    // was never started returns at once.
    void WaitForExit(bool signalQuit = false);
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_seq_cst); }

    // Stores the priority and, while the thread runs, applies it at once.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }

    // The name is not copied: it must outlive the thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    // The system id of the started thread; 0 when none was started.
    ThreadId GetThreadId() const { return static_cast<ThreadId>(m_ThreadId.load(std::memory_order_acquire)); }
    // True when the calling thread is this thread.
    bool IsCurrentThread() const { return GetThreadId() == GetCurrentThreadID(); }

private:
    static void* StartRoutine(void* self);
    void ApplyPriority(int priority) const;

    pthread_t m_Handle{};
    bool m_HasHandle = false;
    std::atomic<int32_t> m_ThreadId{0}; // published by the new thread itself
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    std::atomic<int> m_Priority{kNormalPriority};
    std::atomic<int> m_BaseNice{0}; // scheduling niceness the thread starts with
    size_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};
