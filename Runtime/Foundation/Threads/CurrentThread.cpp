#include "Runtime/Foundation/Threads/CurrentThread.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <unistd.h>

std::atomic<ThreadId> MainThreadID{0};

thread_local constinit ThreadId CurrentThreadDetail::t_ThreadID __attribute__((tls_model("initial-exec"))) = 0;

ThreadId CurrentThreadDetail::QueryThreadID()
{
    return static_cast<ThreadId>(gettid());
}

void CurrentThread::SetAsMainThread()
{
    MainThreadID.store(GetCurrentThreadID(), std::memory_order_relaxed);
}

bool CurrentThread::IsMainThread()
{
    return MainThreadID.load(std::memory_order_relaxed) == GetCurrentThreadID();
}

int64_t ThreadSleepMilliseconds(double seconds)
{
    double ms = seconds * 1000.0;
    if (!(ms > 0.0)) // negative and NaN sleep nothing
        return 0;
    if (ms >= 9.2e18)
        return INT64_MAX;
    return static_cast<int64_t>(ms);
}

void ThreadSleep(double seconds)
{
    int64_t ms = ThreadSleepMilliseconds(seconds);
    if (ms == 0)
    {
        sched_yield();
        return;
    }
    timespec remaining;
    remaining.tv_sec = static_cast<time_t>(ms / 1000);
    remaining.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal interrupts the sleep; the rest is slept so callers always get
    // at least what they asked for.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
