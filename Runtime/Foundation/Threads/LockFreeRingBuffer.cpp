/*
 * Three offsets chase each other around the buffer: writers advance m_Reserve to claim space,
 * m_Commit to publish it, and the single reader advances m_Read to give it back. A writer calls
 * TryReserve, fills the data with WriteAt or Commit, and must finish with Commit, since a record
 * left uncommitted holds back all later ones. Equal read and commit offsets mean that nothing is
 * readable.
 */
#include "Runtime/Foundation/Threads/LockFreeRingBuffer.h"

#include <cstring>
#include <sched.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// A failed allocation leaves m_Size at 0, which makes TryReserve refuse every record.
LockFreeRingBuffer::LockFreeRingBuffer(size_t size)
    : m_Base(static_cast<uint8_t*>(LabelAllocAligned(size, kMemThread, 16, __FILE__, __LINE__))),
      m_Size(m_Base != nullptr ? static_cast<uint32_t>(size) : 0)
{
}

LockFreeRingBuffer::~LockFreeRingBuffer()
{
    if (m_Base != nullptr)
        LabelFree(m_Base, kMemThread);
}

bool LockFreeRingBuffer::TryReserve(uint32_t n, Record& record)
{
    const uint64_t recordBytes = 4ull + Padded(n);
    if (m_Size == 0 || recordBytes >= m_Size)
        return false;
    uint32_t reserve = m_Reserve.load(std::memory_order_relaxed);
    for (;;)
    {
        // Acquire pairs with the release store in TryRead, so the reader's copy is finished before
        // its space is reused. For example, with size 64, read 0 and reserve 48, n = 8 ends at 60
        // and fits, while n = 12 ends at 64, wraps onto the read offset and is refused.
        const uint32_t read = m_Read.load(std::memory_order_acquire);
        const uint64_t end = reserve + recordBytes;
        // The ring keeps one gap: an end that reaches the read offset would
        // make a full ring look empty.
        if (reserve < read ? end >= read : (end >= m_Size && end - m_Size >= read))
            return false;
        const uint32_t next = static_cast<uint32_t>(end % m_Size);
        if (m_Reserve.compare_exchange_weak(reserve, next, std::memory_order_acq_rel, std::memory_order_relaxed))
            break;
    }
    record.offset = reserve;
    record.length = n;
    std::memcpy(m_Base + reserve, &n, sizeof n);
    return true;
}

void LockFreeRingBuffer::CopyIn(uint32_t position, const void* source, uint32_t count)
{
    position %= m_Size;
    const uint32_t first = count < m_Size - position ? count : m_Size - position;
    std::memcpy(m_Base + position, source, first);
    if (count > first)
        std::memcpy(m_Base, static_cast<const uint8_t*>(source) + first, count - first);
}

void LockFreeRingBuffer::CopyOut(uint32_t position, void* destination, uint32_t count) const
{
    position %= m_Size;
    const uint32_t first = count < m_Size - position ? count : m_Size - position;
    std::memcpy(destination, m_Base + position, first);
    if (count > first)
        std::memcpy(static_cast<uint8_t*>(destination) + first, m_Base, count - first);
}

void LockFreeRingBuffer::WriteAt(const Record& record, const void* source, uint32_t offset, uint32_t count)
{
    // A range outside the record is dropped whole; subtracting from the length avoids the overflow
    // that offset + count could have.
    if (count == 0 || offset > record.length || count > record.length - offset)
        return;
    CopyIn(record.offset + 4 + offset, source, count);
}

void LockFreeRingBuffer::Commit(const Record& record, const void* source, uint32_t offset, uint32_t count)
{
    if (source != nullptr && count > 0)
        WriteAt(record, source, offset, count);
    // A record at 0 with 5 data bytes pads to 8 and moves the commit offset to 12, which is what a
    // writer whose record starts at 12 waits for.
    const uint32_t next = static_cast<uint32_t>((uint64_t(record.offset) + 4 + Padded(record.length)) % m_Size);
    uint32_t expected = record.offset;
    while (!m_Commit.compare_exchange_weak(expected, next, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
        // An earlier writer has not published yet.
        expected = record.offset;
        sched_yield();
    }
}

int64_t LockFreeRingBuffer::PeekLength() const
{
    const uint32_t read = m_Read.load(std::memory_order_relaxed);
    if (read == m_Commit.load(std::memory_order_acquire))
        return -1;
    uint32_t n;
    std::memcpy(&n, m_Base + read, sizeof n);
    return n;
}

bool LockFreeRingBuffer::TryRead(void* destination)
{
    const uint32_t read = m_Read.load(std::memory_order_relaxed);
    if (read == m_Commit.load(std::memory_order_acquire))
        return false;
    uint32_t n;
    std::memcpy(&n, m_Base + read, sizeof n);
    // The padded length is copied, so destination needs up to 3 bytes more than PeekLength
    // reports.
    CopyOut(read + 4, destination, Padded(n));
    // Stored last, since a writer may overwrite the record as soon as it sees the new offset.
    m_Read.store(static_cast<uint32_t>((uint64_t(read) + 4 + Padded(n)) % m_Size), std::memory_order_release);
    return true;
}
