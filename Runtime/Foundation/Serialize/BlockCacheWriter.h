#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Serialize/CacheReaderBase.h"

// The write cursor of the binary writer: a pointer into the locked block of
// a block sink.
class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    ~BlockCacheWriter();
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    // Starts at block 0 of the sink.
    void Init(CacheWriterBase& cache);

    template <class T> void WriteValue(const T& value)
    {
        if (sizeof(T) <= static_cast<size_t>(m_End - m_Current))
        {
            std::memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Write(&value, sizeof(T));
        }
    }
    void Write(const void* source, size_t size);
    // Zero bytes up to the next multiple of 4.
    void Align();
    size_t Position() const { return m_BlockStart + static_cast<size_t>(m_Current - m_Begin); }
    // Unlocks the block and fixes the sink's length at the position reached;
    // false when the sink refused or a block could not be had.
    bool Complete();
    bool IsActive() const { return m_Cache != nullptr; }

private:
    void LockBlock(size_t block);

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    int64_t m_Block = -1;
    CacheWriterBase* m_Cache = nullptr;
    size_t m_BlockSize = 0;
    size_t m_BlockStart = 0;
    bool m_Failed = false;
};
