#pragma once

#include <atomic>
#include <cstdint>

// A counting semaphore on a futex. Starts at count 0; the count never exceeds
// kMaxCount.
class Semaphore
{
public:
    static constexpr int32_t kMaxCount = 0x7fffffff;

    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count to the semaphore and wakes as many sleepers. A release that
    // would take the count past kMaxCount (or a count below 1) changes
    // nothing and returns false.
    bool Signal(int32_t count = 1);
    // Blocks until the count is positive, then takes one. Interrupted sleeps
    // are resumed after a 1 ms pause.
    void WaitForSignal();
    // Takes one when the count is positive or becomes positive within about
    // milliseconds; false otherwise (also on an early wake-up, so callers
    // that must wait on loop).
    bool WaitForSignal(uint32_t milliseconds);

    // The current count (diagnostics and tests).
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    bool TryTake();

    std::atomic<int32_t> m_Count{0};
    std::atomic<int32_t> m_Sleepers{0};
};

// An auto-reset event: Signal lets one waiter through (or the next one to
// wait) and the event resets itself.
class Event
{
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Signal();
    void WaitForSignal();

    bool IsSignaled() const { return m_State.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<int32_t> m_State{0};
    std::atomic<int32_t> m_Sleepers{0};
};
