// Preloaded into a player by the end-to-end tests: once the file named by
// SORVI_TEST_CLOCK_STEP_FILE exists, every monotonic clock the process reads
// runs SORVI_TEST_CLOCK_STEP_SECONDS behind, as if the clock had been stepped
// back. The file is looked for at most every 10 ms; the step is said once on
// standard error ("Monotonic clock stepped back <n> s").
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using ClockGetTime = int (*)(clockid_t, timespec*);

std::atomic<bool> s_Stepped{false};
std::atomic<long long> s_NextLook{0};

bool IsMonotonic(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
           clock == CLOCK_BOOTTIME;
}

long StepSeconds()
{
    const char* seconds = getenv("SORVI_TEST_CLOCK_STEP_SECONDS");
    return seconds != nullptr ? atol(seconds) : 0;
}

// Whether the step is taken, looking for the file when 10 ms of the real
// clock have passed since the last look.
bool Stepped(const timespec& real)
{
    if (s_Stepped.load(std::memory_order_relaxed))
        return true;
    const long long now = (long long)real.tv_sec * 1000 + real.tv_nsec / 1000000;
    long long next = s_NextLook.load(std::memory_order_relaxed);
    if (now < next || !s_NextLook.compare_exchange_strong(next, now + 10))
        return false;
    const char* file = getenv("SORVI_TEST_CLOCK_STEP_FILE");
    if (file == nullptr || access(file, F_OK) != 0)
        return false;
    if (!s_Stepped.exchange(true))
    {
        char line[64];
        const int length = snprintf(line, sizeof line, "Monotonic clock stepped back %ld s\n", StepSeconds());
        ssize_t ignored = write(STDERR_FILENO, line, size_t(length));
        (void)ignored;
    }
    return true;
}
} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time)
{
    static const ClockGetTime real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, time);
    if (result == 0 && IsMonotonic(clock) && Stepped(*time))
        time->tv_sec -= StepSeconds();
    return result;
}
