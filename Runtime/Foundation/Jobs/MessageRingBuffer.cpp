#include "Runtime/Foundation/Jobs/MessageRingBuffer.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
constexpr uint64_t PaddedSize(uint64_t size)
{
    return (size + 3) & ~uint64_t(3);
}
} // namespace

bool MessageRingBuffer::Create(uint32_t capacity)
{
    Destroy();
    if (capacity < 8 || (capacity & (capacity - 1)) != 0)
    {
        ErrorString("MessageRingBuffer: the capacity must be a power of two of at least 8 bytes");
        return false;
    }
    m_Buffer = static_cast<char*>(LabelAlloc(capacity, 16, kMemThread, 0, __FILE__, __LINE__));
    if (!m_Buffer)
        return false;
    m_End = m_Buffer + capacity;
    m_Capacity = capacity;
    m_ReadPosition.store(0, std::memory_order_relaxed);
    m_CommitPosition.store(0, std::memory_order_relaxed);
    m_ReservePosition.store(0, std::memory_order_relaxed);
    return true;
}

void MessageRingBuffer::Destroy()
{
    if (m_Buffer)
        LabelFree(m_Buffer, kMemThread);
    m_Buffer = m_End = nullptr;
    m_Capacity = 0;
}

uint32_t* MessageRingBuffer::Reserve(uint32_t size)
{
    if (!m_Buffer)
        return nullptr;
    const uint64_t recordSize = 4 + PaddedSize(size);
    // A record must leave at least one word free, or it would wrap onto itself.
    if (recordSize >= m_Capacity)
        return nullptr;
    for (;;)
    {
        // The positions count every byte ever reserved and read, so a stale
        // look at them never matches again a lap later: the exchange below
        // succeeds only while nothing was reserved since this look, and the
        // read position only moves on, making room.
        uint32_t r = m_ReservePosition.load(std::memory_order_seq_cst);
        const uint32_t q = m_ReadPosition.load(std::memory_order_seq_cst);
        if (uint64_t(r - q) + recordSize >= m_Capacity)
            return nullptr;
        if (m_ReservePosition.compare_exchange_weak(r, static_cast<uint32_t>(r + recordSize),
                                                    std::memory_order_seq_cst))
        {
            uint32_t* record = reinterpret_cast<uint32_t*>(m_Buffer + (r & (m_Capacity - 1)));
            *record = size;
            return record;
        }
    }
}

void MessageRingBuffer::CopyIn(uint32_t offset, const void* data, uint32_t size)
{
    if (size == 0)
        return;
    uint32_t first = m_Capacity - offset;
    if (size <= first)
    {
        memcpy(m_Buffer + offset, data, size);
        return;
    }
    memcpy(m_Buffer + offset, data, first);
    memcpy(m_Buffer, static_cast<const char*>(data) + first, size - first);
}

void MessageRingBuffer::CopyOut(uint32_t offset, void* destination, uint32_t size) const
{
    if (size == 0)
        return;
    uint32_t first = m_Capacity - offset;
    if (size <= first)
    {
        memcpy(destination, m_Buffer + offset, size);
        return;
    }
    memcpy(destination, m_Buffer + offset, first);
    memcpy(static_cast<char*>(destination) + first, m_Buffer, size - first);
}

void MessageRingBuffer::Commit(uint32_t* record, const void* data, uint32_t size)
{
    const uint32_t mask = m_Capacity - 1;
    const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<char*>(record) - m_Buffer);
    CopyIn((offset + 4) & mask, data, size);
    const uint32_t recordSize = static_cast<uint32_t>(4 + PaddedSize(size));
    // Records become readable in reservation order: wait for the ones before.
    // Less than a lap is reserved past the commit position, so the record's
    // offset names its place in the count.
    for (;;)
    {
        uint32_t committed = m_CommitPosition.load(std::memory_order_seq_cst);
        if ((committed & mask) == offset &&
            m_CommitPosition.compare_exchange_weak(committed, committed + recordSize, std::memory_order_seq_cst))
            return;
        ThreadSleep(0);
    }
}

bool MessageRingBuffer::Read(void* destination)
{
    if (!m_Buffer)
        return false;
    const uint32_t mask = m_Capacity - 1;
    const uint32_t q = m_ReadPosition.load(std::memory_order_relaxed);
    if (q == m_CommitPosition.load(std::memory_order_seq_cst))
        return false;
    const uint32_t size = *reinterpret_cast<const uint32_t*>(m_Buffer + (q & mask));
    const uint32_t padded = static_cast<uint32_t>(PaddedSize(size));
    CopyOut((q + 4) & mask, destination, padded);
    m_ReadPosition.store(q + 4 + padded, std::memory_order_seq_cst);
    return true;
}
