#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A byte ring of variable-length records, written by many threads and read
// by one. A record is a 32-bit length word n and n data bytes, padded to a
// multiple of 4; the length word never wraps, the data may continue at the
// buffer start. Writers reserve space lock-free and commit in reservation
// order, so records become readable in the order they were reserved.
class LockFreeRingBuffer
{
public:
    // size: a power of two, at least 8.
    explicit LockFreeRingBuffer(size_t size);
    ~LockFreeRingBuffer();
    LockFreeRingBuffer(const LockFreeRingBuffer&) = delete;
    LockFreeRingBuffer& operator=(const LockFreeRingBuffer&) = delete;

    // A reserved record; its data is written with WriteAt and Commit.
    struct Record
    {
        uint32_t offset; // of the length word
        uint32_t length; // data bytes
    };

    // Reserves room for n data bytes (n + 4, padded, must be below the size);
    // false when the ring has no room now.
    bool TryReserve(uint32_t n, Record& record);
    // Copies count bytes into the record's data at the offset.
    void WriteAt(const Record& record, const void* source, uint32_t offset, uint32_t count);
    // Writes the bytes when given, then publishes the record once every record
    // reserved before it is published.
    void Commit(const Record& record, const void* source, uint32_t offset, uint32_t count);
    // Copies the oldest published record's data (its padded length) into
    // destination and consumes it; false when nothing is published.
    bool TryRead(void* destination);
    // The data length of the oldest published record, or -1 when none.
    int64_t PeekLength() const;

    size_t GetSize() const { return m_Size; }

private:
    static uint32_t Padded(uint32_t n) { return (n + 3u) & ~3u; }
    void CopyIn(uint32_t position, const void* source, uint32_t count);
    void CopyOut(uint32_t position, void* destination, uint32_t count) const;

    uint8_t* m_Base;
    uint32_t m_Size;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Commit{0};
    std::atomic<uint32_t> m_Reserve{0};
};
