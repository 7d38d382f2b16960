/*
 * Routes time queries through a replaceable clock, with the steady clock as default, and converts
 * tick differences to nanoseconds.
 */
#include "Runtime/Persistence/Shared/PreloadClock.h"

#include <chrono>

namespace
{
constinit SystemPreloadClock s_SystemClock;
constinit Seam<PreloadClockInterface> s_ClockSeam("Persistence", "PreloadClockInterface", SeamNeed::kOptional,
                                                  s_SystemClock);
} // namespace

int64_t SystemPreloadClock::GetTimeTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Seam<PreloadClockInterface>& PreloadClockSeam()
{
    return s_ClockSeam;
}

int64_t GetTimeTicks()
{
    return s_ClockSeam->GetTimeTicks();
}

int64_t ElapsedNanoseconds(int64_t ticks)
{
    const int64_t frequency = s_ClockSeam->GetTicksPerSecond();
    // Guards the divisions below against a zero frequency.
    if (frequency <= 0)
        return 0;
    // At 10000000 ticks per second, 25000001 ticks give 2000000000 plus 500000100, or 2500000100
    // nanoseconds; the default clock needs no conversion.
    if (frequency == 1000000000)
        return ticks;
    // Whole seconds and the remainder apart, so large tick counts do not overflow.
    return (ticks / frequency) * 1000000000 + (ticks % frequency) * 1000000000 / frequency;
}
