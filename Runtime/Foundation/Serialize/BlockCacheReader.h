#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Serialize/CacheReaderBase.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"

class ResourceImage;

// The read cursor of every binary transfer: a pointer into the locked block
// of a block source, so that most values cost one comparison and one copy.
// Values that cross a block border take the slow path (Read); large byte
// ranges go through ReadDirect. Reads outside [start, end) of the data being
// read log the corruption message, yield zeros and leave the cursor where it
// was; from then on every slow-path read quietly yields zeros.
class BlockCacheReader
{
public:
    // The resource images that lie beside a serialized file.
    static constexpr int kResourceImageCount = 3;

    BlockCacheReader() = default;
    ~BlockCacheReader();
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    // Forgets the cache, the block, the out-of-bounds state and the images.
    void Reset();
    // Reads [start, start + size) of the cache's data, starting at start, as
    // a new cursor would: an earlier read's out-of-bounds or stopped state is
    // forgotten (the images stay).
    void InitRead(CacheReaderBase& cache, uint64_t start, uint64_t size);
    // Another read of the source of the last InitRead, which must still be
    // alive and unchanged: starts as InitRead does, without asking the source
    // for its block size, length and unlocking again; a block of a source
    // that does not unlock its blocks is not locked again for it.
    void ContinueRead(uint64_t start, uint64_t size);

    template <class T> void ReadValue(T& value)
    {
        if (sizeof(T) <= Available())
        {
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Read(&value, sizeof(T));
        }
    }
    // A value in the stream's byte order; a stored bool is a byte, and any
    // byte other than 0 is true.
    template <class T> void ReadStoredValue(T& value, bool swap)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            ReadValue(byte);
            value = byte != 0;
        }
        else
        {
            ReadValue(value);
            if (swap)
                SwapEndianBytes(value);
        }
    }
    // The slow path: a value that does not lie wholly in the current block.
    void Read(void* destination, size_t size);
    // Byte blocks of any length; whole cache blocks come from the source directly.
    void ReadDirect(void* destination, size_t size);
    // The next size bytes where they lie, the cursor moved past them, when
    // they lie wholly in the current block; otherwise null and the cursor stays.
    const uint8_t* TakeInBlock(size_t size)
    {
        if (size > Available())
            return nullptr;
        const uint8_t* bytes = m_Current;
        m_Current += size;
        return bytes;
    }
    void Seek(uint64_t position);
    void Skip(uint64_t count);
    // Rounds the position up to a multiple of 4.
    void Align();
    // Checks the final position, unlocks the block and returns the position.
    uint64_t End();

    uint64_t GetPosition() const { return m_BlockStart + static_cast<uint64_t>(m_Current - m_Begin); }
    uint64_t GetEndPosition() const { return m_EndPosition; }
    // Bytes between the position and the end of the data being read.
    uint64_t GetRemaining() const
    {
        if (m_Cache == nullptr)
            return 0;
        const uint64_t end = m_DataLength < m_EndPosition ? m_DataLength : m_EndPosition;
        const uint64_t position = GetPosition();
        return position < end ? end - position : 0;
    }
    // False, with the corruption message the first time, when [position,
    // position + size) leaves the data; always false once out of bounds.
    bool CheckBounds(uint64_t position, uint64_t size);
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Ends the read where it stands: every later read quietly yields zeros
    // (the caller refuses what it was reading and reports that itself).
    void StopReading()
    {
        m_Stopped = true;
        m_End = m_Current;
    }
    bool IsStopped() const { return m_Stopped; }
    // While set, a read that would leave the data stops the read quietly (no
    // corruption message, nothing marked out of bounds) and counts the bytes
    // it asked for: what a reader of data of a layout it did not expect (a
    // script's fields) uses, reporting the shortfall itself.
    void SetShortReadsQuiet(bool quiet) { m_ShortReadsQuiet = quiet; }
    // The bytes that quiet short reads asked for past where the read stopped.
    uint64_t GetShortfall() const { return m_Shortfall; }
    CacheReaderBase* GetCache() const { return m_Cache; }

    void SetResourceImage(int index, ResourceImage* image) { m_ResourceImages[index] = image; }

private:
    // Bytes left in the current block (none when a source delivered a short block).
    size_t Available() const { return m_Current < m_End ? static_cast<size_t>(m_End - m_Current) : 0; }
    // Starts the read of [start, start + size) of the current source.
    void StartRead(uint64_t start, uint64_t size);
    void LockBlock(size_t block);
    // Unlocks the block the cursor holds, if any.
    void UnlockBlock()
    {
        if (m_Block < 0)
            return;
        if (m_UnlocksBlocks && m_Cache != nullptr)
            m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
        m_Block = -1;
    }
    // Seek within bounds already checked.
    void MoveTo(uint64_t position);
    void ReportOutOfBounds();
    // CheckBounds for size bytes at the position; zero-fills the destination when it fails.
    bool CheckBoundsOrZero(void* destination, uint64_t position, size_t size);

    const uint8_t* m_Current = nullptr;
    const uint8_t* m_Begin = nullptr;
    const uint8_t* m_End = nullptr;
    CacheReaderBase* m_Cache = nullptr;
    int64_t m_Block = -1;
    size_t m_BlockSize = 0;
    // Absolute position of m_Begin.
    uint64_t m_BlockStart = 0;
    uint64_t m_StartPosition = 0;
    uint64_t m_EndPosition = 0;
    // The source's data length and whether it unlocks blocks, asked once a read.
    uint64_t m_DataLength = 0;
    bool m_UnlocksBlocks = true;
    bool m_OutOfBounds = false;
    bool m_Stopped = false;
    bool m_ShortReadsQuiet = false;
    uint64_t m_Shortfall = 0;
    // The last block locked from a source that does not unlock its blocks
    // (-1 none), with its bounds: ContinueRead takes it again without the source.
    int64_t m_KeptBlock = -1;
    const uint8_t* m_KeptBegin = nullptr;
    const uint8_t* m_KeptEnd = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {};
};
