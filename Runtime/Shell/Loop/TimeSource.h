#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/CriticalSection.h"

// The counters a clock reads. The performance counter counts at a fixed
// frequency (0 when the machine has none); the millisecond timer and the
// system tick count are 32-bit millisecond counts that wrap around.
struct TimeSourceCounters
{
    uint64_t (*getPerformanceFrequency)();
    uint64_t (*getPerformanceCounter)();
    uint32_t (*getMillisecondTime)();
    uint32_t (*getTickCount)();
};

// The machine's counters: a nanosecond performance counter over the
// monotonic clock, the same clock in milliseconds as the millisecond timer,
// and the milliseconds since boot as the tick count.
const TimeSourceCounters& GetSystemTimeSourceCounters();

// Seconds since the first reading. The first reading picks the source: the
// performance counter when it has a frequency, else the millisecond timer.
// Concurrent first readings agree on one start.
class HighResolutionClock
{
public:
    explicit HighResolutionClock(const TimeSourceCounters& counters);
    HighResolutionClock(const HighResolutionClock&) = delete;
    HighResolutionClock& operator=(const HighResolutionClock&) = delete;

    double GetTime();
    // The tick count taken when the clock started (starting it if needed).
    uint32_t GetStartTickCount();
    bool UsesPerformanceCounter();

private:
    static constexpr uint64_t kNotStarted = ~uint64_t(0);

    // True for the call that started the clock.
    bool Start();
    uint64_t ReadCount() const;

    const TimeSourceCounters m_Counters;
    CriticalSection m_StartLock;
    std::atomic<uint64_t> m_StartCount{kNotStarted};
    bool m_UsesPerformanceCounter = false;
    double m_SecondsPerCount = 0.001;
    uint32_t m_StartTickCount = 0;
};

// The process's clock behind all engine timing.
double GetHighResolutionTime();
uint32_t GetStartTickCount();
