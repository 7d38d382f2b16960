#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// The clock the queue measures its budgets and timings with: performance
// counter ticks and their frequency. The machine's monotonic clock in
// nanosecond ticks by default; tests install a clock they move by hand.
class PreloadClockInterface
{
public:
    virtual int64_t GetTimeTicks() = 0;
    // Ticks per second.
    virtual int64_t GetTicksPerSecond() = 0;

protected:
    ~PreloadClockInterface() = default;
};

class SystemPreloadClock final : public PreloadClockInterface
{
public:
    int64_t GetTimeTicks() override;
    int64_t GetTicksPerSecond() override { return 1000000000; }
};

Seam<PreloadClockInterface>& PreloadClockSeam();
int64_t GetTimeTicks();
// Tick difference to nanoseconds.
int64_t ElapsedNanoseconds(int64_t ticks);
