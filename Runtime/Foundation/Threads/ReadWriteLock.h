#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/Semaphore.h"

// Many readers or one writer, with writers preferred: once a writer has
// announced itself, new readers queue behind it. Not re-entrant; a reader
// cannot upgrade to writer.
//
// The whole state is one 32-bit word: active readers in bits 0-10, waiting
// readers in bits 11-21, writers (the holder plus those waiting) in bits
// 22-31. Hand-over is direct: the releasing thread counts the threads it wakes
// as owners before it wakes them. At most 1023 active readers, 1023 waiting
// readers and 511 writers at a time.
class ReadWriteLock
{
public:
    static constexpr uint32_t kReaderMask = 0x7ff;
    static constexpr int kWaitingReaderShift = 11;
    static constexpr int kWriterShift = 22;
    static constexpr uint32_t kWriterUnit = 1u << kWriterShift; // 0x400000

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The state word (diagnostics and tests).
    uint32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    static uint32_t ActiveReaders(uint32_t state) { return state & kReaderMask; }
    static uint32_t WaitingReaders(uint32_t state) { return (state >> kWaitingReaderShift) & kReaderMask; }
    static uint32_t Writers(uint32_t state) { return state >> kWriterShift; }
    static uint32_t MakeState(uint32_t active, uint32_t waiting, uint32_t writers)
    {
        return (active & kReaderMask) | ((waiting & kReaderMask) << kWaitingReaderShift) | (writers << kWriterShift);
    }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint32_t> m_State{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};
