/*
 * A first entry claims a futex word by spinning and then sleeping, a nested entry only raises a
 * count, and the last exit frees the word and wakes one sleeper if the word reads 2. The owner id
 * is stored only while the word is held. A relaxed read can therefore match the caller's id only
 * if the caller stored it.
 */
#include "Runtime/Foundation/Threads/CriticalSection.h"

#include "Runtime/Foundation/Threads/Futex.h"

bool CriticalSection::TryAcquire()
{
    int32_t expected = 0;
    return m_State.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void CriticalSection::TakeOwnership(ThreadId self)
{
    m_Owner.store(self, std::memory_order_relaxed);
    m_Recursion = 1;
}

void CriticalSection::Lock()
{
    ThreadId self = GetCurrentThreadID();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Recursion;
        return;
    }
    for (int spin = 0; spin < m_SpinCount; ++spin)
    {
        if (m_State.load(std::memory_order_relaxed) == 0 && TryAcquire())
        {
            TakeOwnership(self);
            return;
        }
        CpuPause();
    }
    // Mark the section contended so the holder wakes us when it leaves.
    while (m_State.exchange(2, std::memory_order_acquire) != 0)
        FutexWait(&m_State, 2);
    // The word stays 2 here even if nobody else sleeps, which costs at most a needless wake later.
    TakeOwnership(self);
}

bool CriticalSection::TryLock()
{
    ThreadId self = GetCurrentThreadID();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Recursion;
        return true;
    }
    if (!TryAcquire())
        return false;
    TakeOwnership(self);
    return true;
}

void CriticalSection::Unlock()
{
    // Leaving a section the caller does not hold would release another
    // thread's lock; it is ignored.
    if (m_Owner.load(std::memory_order_relaxed) != GetCurrentThreadID())
        return;
    if (--m_Recursion > 0)
        return;
    // Cleared before the word is released; afterwards it could erase the next holder's id.
    m_Owner.store(0, std::memory_order_relaxed);
    if (m_State.exchange(0, std::memory_order_release) == 2)
        FutexWake(&m_State, 1);
}

void CriticalSection::BlockUntilUnlocked()
{
    Lock();
    Unlock();
}
