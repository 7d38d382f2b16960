#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

// The contents of a file that lives in memory. Reference counted (one
// reference at creation): the memory file system's entry, every open
// accessor and every copy hold one. Each object guards its bytes with its
// own lock, so accessors on the same data may run on different threads.
class MemoryFileData : public RefCounted
{
public:
    explicit MemoryFileData(MemoryLabel label) : RefCounted(label) {}

    // A contiguous view of all bytes. On success the object's lock is held
    // until UnlockBuffer gets the same pointer back; on failure nothing is
    // held and the pointer is null.
    virtual bool LockBuffer(void** buffer) = 0;
    virtual void UnlockBuffer(void* buffer) = 0;
    // Bytes copied; reads are cut at the length.
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* buffer) = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t GetLength() = 0;
    // A new, independent copy with one reference, or null.
    virtual MemoryFileData* Clone() = 0;
    // True while a read beyond the current length may still be served later
    // (a stream whose writer has not been cut off): readers must not take
    // the length as the end of the data.
    virtual bool MayGrowWhileRead() { return false; }
    // The bytes as equal blocks in place (blockSize a multiple of 4, the last
    // block possibly shorter), for a reader that will not write them; false
    // when they do not lie in such blocks or the data is empty. The blocks
    // stay valid until the data is written or released.
    virtual bool GetReadBlocks(DynamicArray<const uint8_t*>& blocks, size_t& blockSize, uint64_t& length)
    {
        (void)blocks;
        (void)blockSize;
        (void)length;
        return false;
    }

protected:
    ~MemoryFileData() override = default;
};

// Bytes in equal chunks that are allocated on first write; a chunk never
// written reads as zeros. Every memory file of the memory file system is
// one of these, with 8192-byte chunks.
class ChunkedMemoryFileData : public MemoryFileData
{
public:
    static constexpr size_t kDefaultChunkSize = 8192;

    ChunkedMemoryFileData(MemoryLabel label, size_t chunkSize = kDefaultChunkSize);

    // The single chunk when the length fits in one that exists, else a
    // contiguous copy that UnlockBuffer frees.
    bool LockBuffer(void** buffer) override;
    void UnlockBuffer(void* buffer) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* buffer) override;
    // Keeps the chunks the new length needs and frees the others. The bytes
    // of the last kept chunk past the new length are cleared, so a file that
    // grows again reads zeros there.
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;
    MemoryFileData* Clone() override;
    // The chunks, when every one up to the length was written.
    bool GetReadBlocks(DynamicArray<const uint8_t*>& blocks, size_t& blockSize, uint64_t& length) override;

    size_t GetChunkSize() const { return m_ChunkSize; }
    // Chunks allocated so far (tests and diagnostics).
    size_t GetAllocatedChunkCount();

protected:
    ~ChunkedMemoryFileData() override;

private:
    uint8_t* ChunkAt(size_t index, bool create, bool overwritten = false);
    void FreeChunksFrom(size_t index);

    CriticalSection m_Lock;
    DynamicArray<uint8_t*> m_Chunks;
    size_t m_ChunkSize;
    uint64_t m_Length = 0;
    // The copy LockBuffer handed out, freed by UnlockBuffer.
    void* m_LockedCopy = nullptr;
};

// Bytes in one buffer: created empty, over a caller's buffer that it borrows
// (never freed, never grown beyond its size), or over a buffer it takes over
// (allocated under the data's label, freed with it).
class ContiguousMemoryFileData : public MemoryFileData
{
public:
    enum class Storage
    {
        kBorrowed,
        kTakeOwnership,
    };

    explicit ContiguousMemoryFileData(MemoryLabel label);
    ContiguousMemoryFileData(MemoryLabel label, void* buffer, size_t size, Storage storage);

    // The buffer itself; fails (nothing held) while empty.
    bool LockBuffer(void** buffer) override;
    void UnlockBuffer(void* buffer) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    // Writes to a borrowed buffer are cut at its size; otherwise the buffer
    // grows to at least twice its capacity. Bytes between the old length and
    // the offset read as zeros.
    uint64_t Write(uint64_t offset, uint64_t size, const void* buffer) override;
    // New bytes read as zeros; a borrowed buffer cannot grow beyond its size.
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;
    MemoryFileData* Clone() override;
    // The buffer as one block.
    bool GetReadBlocks(DynamicArray<const uint8_t*>& blocks, size_t& blockSize, uint64_t& length) override;

    bool IsBorrowed() const { return m_Borrowed; }

protected:
    ~ContiguousMemoryFileData() override;

private:
    bool Grow(size_t needed);
    // Sets the length, clearing the bytes that become part of the data.
    void ExtendTo(size_t length);

    CriticalSection m_Lock;
    uint8_t* m_Data = nullptr;
    size_t m_Length = 0;
    size_t m_Capacity = 0;
    bool m_Borrowed = false;
};
