/*
 * Checks HighResolutionClock on hand-set counters, then the process's own clock on the real ones.
 * A clock takes its start at its first use, and later readings are the distance from there in
 * seconds. The fake counters are static and keep their values from test to test, so each test sets
 * the ones its results depend on before that first use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
// Counters a test sets by hand.
struct FakeCounters
{
    static inline std::atomic<uint64_t> frequency{0};
    static inline std::atomic<uint64_t> counter{0};
    static inline std::atomic<uint32_t> milliseconds{0};
    static inline std::atomic<uint32_t> ticks{0};
    static inline std::atomic<int> frequencyQueries{0};
    // Each read of the performance counter moves it on by this much.
    static inline std::atomic<uint64_t> step{0};

    // Resets just the query count and the step, so a step has to be set after this call. The
    // performance counter returns its value from before the step is added.
    static TimeSourceCounters Make()
    {
        frequencyQueries = 0;
        step = 0;
        return TimeSourceCounters{
            []
            {
                ++frequencyQueries;
                return frequency.load();
            },
            [] { return counter.fetch_add(step.load()); },
            [] { return milliseconds.load(); },
            [] { return ticks.load(); },
        };
    }
};

// Start 5000 at 1000 counts a second: 5500 reads as 0.5 s and 7250 as 2.25 s. The start tick count
// stays 777 although the ticks move on.
TEST(HighResolutionClockTest, CountsSecondsOfThePerformanceCounterFromTheFirstReading)
{
    FakeCounters::frequency = 1000;
    FakeCounters::counter = 5000;
    FakeCounters::ticks = 777;
    HighResolutionClock clock(FakeCounters::Make());

    EXPECT_EQ(clock.GetTime(), 0.0);
    FakeCounters::counter = 5500;
    FakeCounters::ticks = 900;
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.5);
    FakeCounters::counter = 7250;
    EXPECT_DOUBLE_EQ(clock.GetTime(), 2.25);
    EXPECT_TRUE(clock.UsesPerformanceCounter());
    EXPECT_EQ(clock.GetStartTickCount(), 777u);
    EXPECT_EQ(FakeCounters::frequencyQueries.load(), 1);
}

TEST(HighResolutionClockTest, ACounterBelowItsStartReadsAsNoTime)
{
    FakeCounters::frequency = 1000;
    FakeCounters::counter = 5000;
    HighResolutionClock clock(FakeCounters::Make());
    EXPECT_EQ(clock.GetTime(), 0.0);
    // An unsigned 4000 - 5000 would wrap to a huge time. The start stays at 5000, so 6000 then
    // reads as one second.
    FakeCounters::counter = 4000; // stepped back
    EXPECT_EQ(clock.GetTime(), 0.0);
    FakeCounters::counter = 6000;
    EXPECT_DOUBLE_EQ(clock.GetTime(), 1.0);
}

TEST(HighResolutionClockTest, FallsBackToTheMillisecondTimerAcrossItsWrap)
{
    // A frequency of 0 means there is no performance counter to use.
    FakeCounters::frequency = 0;
    FakeCounters::milliseconds = 0xFFFFFF00u;
    HighResolutionClock clock(FakeCounters::Make());
    EXPECT_EQ(clock.GetStartTickCount(), FakeCounters::ticks.load()); // starts the clock
    EXPECT_FALSE(clock.UsesPerformanceCounter());
    EXPECT_EQ(clock.GetTime(), 0.0);
    FakeCounters::milliseconds = 0x100u; // wrapped around
    // In 32-bit arithmetic 0x100 - 0xFFFFFF00 is 0x200, which is 512 ms.
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.512);
}

TEST(HighResolutionClockConcurrencyTest, ConcurrentFirstReadingsShareOneStart)
{
    FakeCounters::frequency = 1000000;
    FakeCounters::counter = 0;
    HighResolutionClock clock(FakeCounters::Make());
    FakeCounters::step = 1;
    // A slot that no thread wrote would keep -1 and fail the lower bound below.
    std::vector<double> times(8, -1.0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < times.size(); ++i)
        threads.emplace_back([&, i] { times[i] = clock.GetTime(); });
    for (std::thread& thread : threads)
        thread.join();
    // One query shows that the racing threads set the clock up once.
    EXPECT_EQ(FakeCounters::frequencyQueries.load(), 1);
    for (double time : times)
    {
        // Every reading counts from the one start: at most the reads made since.
        EXPECT_GE(time, 0.0);
        EXPECT_LE(time, double(times.size()) / 1000000.0);
    }
}

TEST(HighResolutionClockTest, ProcessClockNeverRunsBackwards)
{
    double previous = GetHighResolutionTime();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetHighResolutionTime();
        // Two readings may fall on the same count, so equal times are allowed.
        EXPECT_GE(now, previous);
        previous = now;
    }
    // A fresh clock on the machine's counters starts at zero.
    HighResolutionClock fresh(GetSystemTimeSourceCounters());
    EXPECT_EQ(fresh.GetTime(), 0.0);
    EXPECT_TRUE(fresh.UsesPerformanceCounter());
}
} // namespace
