#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A power-of-two ring of variable-size records: many producers reserve and
// commit records concurrently, one consumer reads them in reservation order.
// A record is a 32-bit size followed by the payload padded to a multiple of
// 4; records may wrap around the end of the buffer.
class MessageRingBuffer
{
public:
    MessageRingBuffer() = default;
    ~MessageRingBuffer() { Destroy(); }
    MessageRingBuffer(const MessageRingBuffer&) = delete;
    MessageRingBuffer& operator=(const MessageRingBuffer&) = delete;

    // capacity: a power of two of at least 8 bytes. False when it is not or
    // the buffer cannot be allocated.
    bool Create(uint32_t capacity);
    void Destroy();

    // Room for a record of size payload bytes: the address of its size word,
    // or null when the ring is too full (or the record could never fit).
    uint32_t* Reserve(uint32_t size);
    // Copies the payload into a reserved record and makes it readable once
    // every record reserved before it is committed.
    void Commit(uint32_t* record, const void* data, uint32_t size);
    // Copies the next committed record's padded payload into destination and
    // consumes it; false when nothing is committed. One reading thread only.
    bool Read(void* destination);

    uint32_t GetCapacity() const { return m_Capacity; }

private:
    void CopyIn(uint32_t offset, const void* data, uint32_t size);
    void CopyOut(uint32_t offset, void* destination, uint32_t size) const;

    char* m_Buffer = nullptr;
    char* m_End = nullptr;
    uint32_t m_Capacity = 0;
    // Bytes read, committed and reserved since the start, counted on past
    // the capacity (wrapping at 2^32); a record sits at its count modulo the
    // capacity.
    alignas(64) std::atomic<uint32_t> m_ReadPosition{0};
    alignas(64) std::atomic<uint32_t> m_CommitPosition{0};
    alignas(64) std::atomic<uint32_t> m_ReservePosition{0};
};
