#pragma once

#include <atomic>
#include <cstdint>

// Identity of the calling thread: the kernel thread id, never 0.
using ThreadId = uint32_t;

namespace CurrentThreadDetail
{
// The calling thread's id once asked for (0 before): gettid is a system call.
// The runtime is linked into executables, so it takes the initial-exec
// model: one fs-relative load, no call (every lock and allocation asks).
extern thread_local constinit ThreadId t_ThreadID __attribute__((tls_model("initial-exec")));
ThreadId QueryThreadID();
} // namespace CurrentThreadDetail

// Inline: every lock and unlock asks for it.
inline ThreadId GetCurrentThreadID()
{
    ThreadId id = CurrentThreadDetail::t_ThreadID;
    if (id == 0)
        id = CurrentThreadDetail::t_ThreadID = CurrentThreadDetail::QueryThreadID();
    return id;
}

// The calling thread's id when it was asked for already, else 0: for fast
// paths that leave a thread not yet known to their general path.
inline ThreadId KnownCurrentThreadID()
{
    return CurrentThreadDetail::t_ThreadID;
}

// The main thread's id, recorded by the runtime at start-up (0 until then).
extern std::atomic<ThreadId> MainThreadID;

namespace CurrentThread
{
// Records the calling thread as the main thread.
void SetAsMainThread();
// True when the calling thread is the recorded main thread.
bool IsMainThread();
} // namespace CurrentThread

// Sleeps the calling thread for the seconds cut to whole milliseconds; a sleep
// of 0 ms gives up the rest of the time slice.
void ThreadSleep(double seconds);
// The whole milliseconds ThreadSleep sleeps for the given seconds (truncated).
int64_t ThreadSleepMilliseconds(double seconds);
