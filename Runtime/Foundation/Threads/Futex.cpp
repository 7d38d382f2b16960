#include "Runtime/Foundation/Threads/Futex.h"

#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "futex words are plain 32-bit integers");

namespace
{
long FutexWaitSyscall(std::atomic<int32_t>* word, int32_t expected, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

timespec FromMilliseconds(uint32_t milliseconds)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(milliseconds / 1000);
    t.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    return t;
}

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer holds back an asynchronous signal that lands while the
// thread sits in a system call it does not wrap, and hands it to the thread's
// handler only when the thread next passes through a call it does wrap. A raw
// futex sleep is such a call and the kernel restarts it after the signal, so
// the signal would wait for the sleep to end: a runtime that stops threads
// with signals (the script runtime's collector stops every attached thread
// this way) would then wait for a sleeper that never answers. In such builds
// sleep in short slices and pass through a wrapped call between them.
constexpr uint32_t kSanitizerSliceMilliseconds = 10;

void DeliverHeldSignals()
{
    timespec none{};
    nanosleep(&none, nullptr);
}

// The time left is counted down by the slices slept (each timed out in full),
// not read from a clock, so a clock stepped back cannot lengthen the wait.
long SleepInSlices(std::atomic<int32_t>* word, int32_t expected, const uint32_t* milliseconds)
{
    uint32_t left = milliseconds ? *milliseconds : 0;
    for (;;)
    {
        uint32_t slice = kSanitizerSliceMilliseconds;
        if (milliseconds != nullptr)
        {
            if (left == 0)
            {
                errno = ETIMEDOUT;
                return -1;
            }
            if (left < slice)
                slice = left;
            left -= slice;
        }
        const timespec timeout = FromMilliseconds(slice);
        const long r = FutexWaitSyscall(word, expected, &timeout);
        const int error = errno;
        DeliverHeldSignals();
        if (r == 0 || error != ETIMEDOUT)
        {
            errno = error;
            return r;
        }
        if (word->load(std::memory_order_relaxed) != expected)
            return 0;
    }
}
#endif
} // namespace

bool FutexWait(std::atomic<int32_t>* word, int32_t expected)
{
#if defined(__SANITIZE_THREAD__)
    long r = SleepInSlices(word, expected, nullptr);
#else
    long r = FutexWaitSyscall(word, expected, nullptr);
#endif
    return r == 0 || errno != EINTR;
}

bool FutexWaitFor(std::atomic<int32_t>* word, int32_t expected, uint32_t milliseconds)
{
#if defined(__SANITIZE_THREAD__)
    long r = SleepInSlices(word, expected, &milliseconds);
#else
    const timespec timeout = FromMilliseconds(milliseconds);
    long r = FutexWaitSyscall(word, expected, &timeout);
#endif
    return r == 0 || errno != EINTR;
}

void FutexWake(std::atomic<int32_t>* word, int32_t count)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
