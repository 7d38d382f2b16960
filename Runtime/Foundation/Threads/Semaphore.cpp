#include "Runtime/Foundation/Threads/Semaphore.h"

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Futex.h"

namespace
{
// Sleeps on word while it is 0. A sleeper announces itself before it checks,
// so a signaller that raises the word and then reads the sleeper count either
// sees the sleeper (and wakes it) or the sleeper sees the raised word.
void SleepWhileZero(std::atomic<int32_t>& word, std::atomic<int32_t>& sleepers)
{
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (!FutexWait(&word, 0))
        ThreadSleep(0.001); // interrupted: pause 1 ms before waiting again
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}
} // namespace

bool Semaphore::TryTake()
{
    int32_t c = m_Count.load(std::memory_order_relaxed);
    while (c > 0)
    {
        if (m_Count.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool Semaphore::Signal(int32_t count)
{
    if (count < 1)
        return false;
    int32_t c = m_Count.load(std::memory_order_relaxed);
    do
    {
        if (c > kMaxCount - count)
            return false;
    } while (!m_Count.compare_exchange_weak(c, c + count, std::memory_order_seq_cst, std::memory_order_relaxed));
    if (m_Sleepers.load(std::memory_order_seq_cst) > 0)
        FutexWake(&m_Count, count);
    return true;
}

void Semaphore::WaitForSignal()
{
    while (!TryTake())
        SleepWhileZero(m_Count, m_Sleepers);
}

bool Semaphore::WaitForSignal(uint32_t milliseconds)
{
    if (TryTake())
        return true;
    m_Sleepers.fetch_add(1, std::memory_order_seq_cst);
    FutexWaitFor(&m_Count, 0, milliseconds);
    m_Sleepers.fetch_sub(1, std::memory_order_relaxed);
    return TryTake();
}

void Event::Signal()
{
    m_State.store(1, std::memory_order_seq_cst);
    if (m_Sleepers.load(std::memory_order_seq_cst) > 0)
        FutexWake(&m_State, 1);
}

void Event::WaitForSignal()
{
    for (;;)
    {
        int32_t expected = 1;
        if (m_State.compare_exchange_strong(expected, 0, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        SleepWhileZero(m_State, m_Sleepers);
    }
}
