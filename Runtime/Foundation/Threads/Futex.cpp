#include "Runtime/Foundation/Threads/Futex.h"

#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "futex words are plain 32-bit integers");

bool FutexWait(std::atomic<int32_t>* word, int32_t expected)
{
    long r = syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
    return r == 0 || errno != EINTR;
}

bool FutexWaitFor(std::atomic<int32_t>* word, int32_t expected, uint32_t milliseconds)
{
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    long r = syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
    return r == 0 || errno != EINTR;
}

void FutexWake(std::atomic<int32_t>* word, int32_t count)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
