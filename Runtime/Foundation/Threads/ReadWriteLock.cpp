/*
 * Implements the lock as compare-and-swap loops on one state word, plus two semaphores for threads
 * that must sleep. Each call publishes its change first, then decides from the word it replaced,
 * or in WriteUnlock also the one it installed, whether to sleep or wake others. The semaphores
 * count, so a signal sent before its target sleeps is kept.
 */
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

void ReadWriteLock::ReadLock()
{
    uint32_t old = m_State.load();
    uint32_t desired;
    do
    {
        if (Writers(old) == 0)
            desired = MakeState(ActiveReaders(old) + 1, WaitingReaders(old), Writers(old));
        else
            desired = MakeState(ActiveReaders(old), WaitingReaders(old) + 1, Writers(old));
    } while (!m_State.compare_exchange_weak(old, desired));
    // The writer that hands the lock over counts this thread as an active
    // reader before it wakes it.
    if (Writers(old) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    uint32_t old = m_State.load();
    uint32_t desired;
    do
    {
        desired = MakeState(ActiveReaders(old) - 1, WaitingReaders(old), Writers(old));
    } while (!m_State.compare_exchange_weak(old, desired));
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint32_t old = m_State.load();
    while (!m_State.compare_exchange_weak(old, old + kWriterUnit))
    {
    }
    // old is the word before this writer was added, so two zeros mean the lock was free.
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint32_t old = m_State.load();
    uint32_t desired;
    uint32_t admitted;
    do
    {
        // Every reader that queued during the write is admitted at once.
        admitted = WaitingReaders(old);
        // With 3 waiting readers and 2 writers this gives 3 active, 0 waiting, 1 writer; the last
        // of those readers wakes that writer in ReadUnlock.
        desired = MakeState(admitted != 0 ? admitted : ActiveReaders(old), 0, Writers(old) - 1);
    } while (!m_State.compare_exchange_weak(old, desired));
    if (admitted != 0)
        m_ReaderSemaphore.Signal(static_cast<int32_t>(admitted));
    else if (Writers(desired) != 0)
        m_WriterSemaphore.Signal();
}
