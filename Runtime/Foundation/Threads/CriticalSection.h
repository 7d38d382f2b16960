#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/CurrentThread.h"

// A recursive lock: the owner may lock again, and each Lock needs one Unlock.
// A contended Lock spins a short while before it sleeps on a futex.
class CriticalSection
{
public:
    static constexpr int kDefaultSpinCount = 200;

    explicit CriticalSection(int spinCount = kDefaultSpinCount) : m_SpinCount(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Nothing to release: the lock holds no system resource. Kept so owners
    // can end the lock's life explicitly; the section must not be held.
    void Destroy() {}

    void Lock();
    // Takes the lock when it is free or already held by the caller.
    bool TryLock();
    void Unlock();
    // Waits until no other thread holds the section (locks and unlocks).
    void BlockUntilUnlocked();

    // True when the calling thread holds the section.
    bool IsOwnedByCurrentThread() const { return m_Owner.load(std::memory_order_relaxed) == GetCurrentThreadID(); }

    // Holds the section for the lifetime of the guard.
    class AutoLock
    {
    public:
        explicit AutoLock(CriticalSection& section) : m_Section(section) { m_Section.Lock(); }
        ~AutoLock() { m_Section.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        CriticalSection& m_Section;
    };

private:
    bool TryAcquire();
    void TakeOwnership(ThreadId self);

    // 0 free, 1 held, 2 held with possible sleepers.
    std::atomic<int32_t> m_State{0};
    std::atomic<ThreadId> m_Owner{0};
    int m_Recursion = 0; // touched by the owner only
    int m_SpinCount;
};
