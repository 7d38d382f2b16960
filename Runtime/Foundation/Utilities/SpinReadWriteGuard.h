#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/ReadWriteSpinLock.h"

// A reader-writer guard on one spin lock word (0 idle, the number of readers
// while readers hold it, -15 while a writer holds it), readers taking their
// holds as SpinReadGuard does. Waiters spin with a processor pause; it suits
// short lookups and insertions only.
class SpinReadWriteGuard
{
public:
    static constexpr int32_t kWriterHeld = ReadWriteSpinLock::kWriter;

    void ReadLock() { SpinReadGuard::Acquire(&m_Lock.word); }
    void ReadUnlock() { m_Lock.word.fetch_sub(1, std::memory_order_seq_cst); }

    void WriteLock()
    {
        int32_t expected = 0;
        while (!m_Lock.word.compare_exchange_weak(expected, kWriterHeld, std::memory_order_acquire))
        {
            expected = 0;
            Pause();
        }
    }
    void WriteUnlock() { m_Lock.word.store(0, std::memory_order_release); }

private:
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    ReadWriteSpinLock m_Lock;
};
