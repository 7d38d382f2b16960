#pragma once

#include <chrono>
#include <cstdint>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Futex.h"

// How long an idle worker, or a main thread waiting for a running group,
// keeps looking for work before it sleeps: at least this many pauses and
// this much time, so that short gaps between submissions cost no system call
// on either side, nor the wake-up of a sleeping processor, which takes far
// longer than the gap.
constexpr int kIdleSpinPauses = 4096;
constexpr std::chrono::microseconds kIdleSpinTime(500);
// An idle worker that has looked this long gives its processor away between
// looks (a yield instead of pauses): on a busy machine its spinning would
// otherwise take the processor from the threads doing the work it waits
// for; on an idle one the yield returns at once.
constexpr std::chrono::microseconds kIdleYieldAfter(50);
// A looking thread pauses this many times between looks at first. An idle
// worker doubles that every few fruitless looks, up to the most below: each
// look reads the shared heads, and a thread that then submits or takes a job
// has to win their cache lines back from every worker that looked.
constexpr int kPausesPerSpinRound = 16;
constexpr int kRoundsPerBackoffStep = 16;
constexpr int kMostPausesPerWorkerRound = 256;
// The clock is read at most once per this many pauses.
constexpr int kPausesPerTimeCheck = 256;

// What an idle spin reads and does: the system's clock, pause and yield;
// tests give their own.
struct IdleSpinHooks
{
    std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
    void (*pause)() = &CpuPause;
    void (*yield)() = [] { ThreadSleep(0); };
};

// Counts the pauses of an idle thread between its looks for work.
class IdleSpin
{
public:
    // yieldsWhenLong: an idle worker's spin, which yields between looks once
    // it has looked kIdleYieldAfter (a waiting main thread's does not).
    IdleSpin(int mostPausesPerRound, bool yieldsWhenLong, IdleSpinHooks hooks = IdleSpinHooks())
        : m_MostPausesPerRound(mostPausesPerRound), m_YieldsWhenLong(yieldsWhenLong), m_Hooks(hooks)
    {
    }
    void Reset()
    {
        m_Pauses = 0;
        m_Rounds = 0;
        m_PausesPerRound = kPausesPerSpinRound;
        m_LookedLongEnough = false;
        m_Yielding = false;
    }
    // One round of pauses (or one yield); false once the thread has looked long enough.
    bool Spin()
    {
        if (m_Pauses == 0)
        {
            m_Start = m_Hooks.now();
            m_NextTimeCheck = kIdleSpinPauses;
        }
        if (m_Yielding)
            m_Hooks.yield();
        else
            for (int i = 0; i < m_PausesPerRound; ++i)
                m_Hooks.pause();
        m_Pauses += m_PausesPerRound;
        if (++m_Rounds % kRoundsPerBackoffStep == 0 && m_PausesPerRound < m_MostPausesPerRound)
            m_PausesPerRound *= 2;
        if (m_LookedLongEnough)
            return false; // checked again every round from now on
        if (m_Pauses < m_NextTimeCheck)
            return true;
        m_NextTimeCheck = m_Pauses + kPausesPerTimeCheck;
        const auto looked = m_Hooks.now() - m_Start;
        m_Yielding = m_YieldsWhenLong && looked >= kIdleYieldAfter;
        if (looked < kIdleSpinTime)
            return true;
        m_LookedLongEnough = true;
        return false;
    }

private:
    const int m_MostPausesPerRound;
    const bool m_YieldsWhenLong;
    const IdleSpinHooks m_Hooks;
    bool m_Yielding = false;
    int m_PausesPerRound = kPausesPerSpinRound;
    int m_Rounds = 0;
    int64_t m_Pauses = 0;
    int64_t m_NextTimeCheck = 0;
    bool m_LookedLongEnough = false;
    std::chrono::steady_clock::time_point m_Start;
};
