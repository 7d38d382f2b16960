/*
 * Measures seconds since a clock's first reading, over a replaceable set of counters. The first
 * call to any reading method runs Start, which picks the source and scale and publishes the start
 * count; later readings subtract that count without taking the lock. The free functions at the end
 * share one process-wide clock.
 */
#include "Runtime/Shell/Loop/TimeSource.h"

#include <ctime>

namespace
{
uint64_t NanosecondsOf(clockid_t clock)
{
    timespec now;
    // A failed read gives 0, which GetTime treats as no time elapsed when it uses the performance
    // counter.
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t SystemPerformanceFrequency()
{
    timespec resolution;
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 ? 1000000000u : 0;
}

uint64_t SystemPerformanceCounter()
{
    return NanosecondsOf(CLOCK_MONOTONIC);
}

uint32_t SystemMillisecondTime()
{
    // The cast drops the high bits, so the value wraps about every 49.7 days.
    return uint32_t(NanosecondsOf(CLOCK_MONOTONIC) / 1000000u);
}

uint32_t SystemTickCount()
{
    // Unlike the monotonic clock, the boot-time clock also counts time spent suspended.
    return uint32_t(NanosecondsOf(CLOCK_BOOTTIME) / 1000000u);
}

const TimeSourceCounters kSystemCounters = {&SystemPerformanceFrequency, &SystemPerformanceCounter,
                                            &SystemMillisecondTime, &SystemTickCount};
} // namespace

const TimeSourceCounters& GetSystemTimeSourceCounters()
{
    return kSystemCounters;
}

HighResolutionClock::HighResolutionClock(const TimeSourceCounters& counters) : m_Counters(counters) {}

uint64_t HighResolutionClock::ReadCount() const
{
    return m_UsesPerformanceCounter ? m_Counters.getPerformanceCounter() : m_Counters.getMillisecondTime();
}

bool HighResolutionClock::Start()
{
    CriticalSection::AutoLock lock(m_StartLock);
    // Checked again under the lock: of several threads that saw the clock unstarted, one starts it
    // and the others get false.
    if (m_StartCount.load(std::memory_order_acquire) != kNotStarted)
        return false;
    const uint64_t frequency = m_Counters.getPerformanceFrequency();
    m_UsesPerformanceCounter = frequency != 0;
    m_SecondsPerCount = m_UsesPerformanceCounter ? 1.0 / double(frequency) : 0.001;
    const uint64_t start = ReadCount();
    m_StartTickCount = m_Counters.getTickCount();
    // Stored last with release order, so a thread that sees a start count also sees the source,
    // scale and tick count set above.
    m_StartCount.store(start, std::memory_order_release);
    return true;
}

double HighResolutionClock::GetTime()
{
    uint64_t start = m_StartCount.load(std::memory_order_acquire);
    if (start == kNotStarted)
    {
        if (Start())
            return 0.0; // the first reading is the start
        start = m_StartCount.load(std::memory_order_acquire);
    }
    // On the millisecond timer, a start of 0xFFFFFFF0 and a reading of 0x10 differ by 0x20, so 32
    // counts times 0.001 give 0.032 seconds.
    const uint64_t now = ReadCount();
    // The millisecond timer wraps at 32 bits; the difference survives one wrap.
    // A counter read below the start (a clock stepped back) is no time, not
    // an unsigned wrap to centuries.
    const uint64_t elapsed =
        m_UsesPerformanceCounter ? (now > start ? now - start : 0) : uint32_t(uint32_t(now) - uint32_t(start));
    return double(elapsed) * m_SecondsPerCount;
}

uint32_t HighResolutionClock::GetStartTickCount()
{
    if (m_StartCount.load(std::memory_order_acquire) == kNotStarted)
        Start();
    return m_StartTickCount;
}

bool HighResolutionClock::UsesPerformanceCounter()
{
    if (m_StartCount.load(std::memory_order_acquire) == kNotStarted)
        Start();
    return m_UsesPerformanceCounter;
}

// ---------------------------------------------------------------------------

namespace
{
HighResolutionClock& ProcessClock()
{
    // Built on first use, so code running during static initialisation in other places can already
    // read the time.
    static HighResolutionClock clock(kSystemCounters);
    return clock;
}
} // namespace

double GetHighResolutionTime()
{
    return ProcessClock().GetTime();
}

uint32_t GetStartTickCount()
{
    return ProcessClock().GetStartTickCount();
}
