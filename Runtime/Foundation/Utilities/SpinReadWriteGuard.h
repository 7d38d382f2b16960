#pragma once

#include <atomic>
#include <cstdint>

// A reader-writer guard in one 32-bit word: 0 idle, the number of readers
// while readers hold it, -15 while a writer holds it. Waiters spin with a
// processor pause; it suits short lookups and insertions only.
class SpinReadWriteGuard
{
public:
    static constexpr int32_t kWriterHeld = -15;

    void ReadLock()
    {
        int32_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire))
        {
            if (expected == kWriterHeld)
            {
                Pause();
                expected = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        int32_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriterHeld, std::memory_order_acquire))
        {
            expected = 0;
            Pause();
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

private:
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int32_t> m_Word{0};
};
