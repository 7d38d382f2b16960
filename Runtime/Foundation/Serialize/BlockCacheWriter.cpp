#include "Runtime/Foundation/Serialize/BlockCacheWriter.h"

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Cache != nullptr && m_Block >= 0)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
}

void BlockCacheWriter::Init(CacheWriterBase& cache)
{
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_Failed = m_BlockSize == 0;
    m_Block = -1;
    LockBlock(0);
}

void BlockCacheWriter::LockBlock(size_t block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    if (!m_Failed)
        m_Cache->LockCacheBlock(block, &begin, &end);
    if (begin == nullptr || end < begin)
    {
        end = begin;
        m_Failed = true;
    }
    m_Block = static_cast<int64_t>(block);
    m_BlockStart = block * m_BlockSize;
    m_Begin = m_Current = begin;
    m_End = end;
}

void BlockCacheWriter::Write(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size != 0)
    {
        const size_t room = static_cast<size_t>(m_End - m_Current);
        const size_t piece = room < size ? room : size;
        if (piece != 0)
            std::memcpy(m_Current, in, piece);
        m_Current += piece;
        in += piece;
        size -= piece;
        if (size == 0)
            break;
        if (m_Failed)
        {
            // Without room the rest is dropped; Complete reports the failure.
            m_BlockStart += size;
            return;
        }
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
        LockBlock(static_cast<size_t>(m_Block) + 1);
    }
}

void BlockCacheWriter::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    Write(kZeros, (4 - (Position() & 3)) & 3);
}

bool BlockCacheWriter::Complete()
{
    if (m_Cache == nullptr)
        return false;
    const size_t position = Position();
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
    const bool completed = m_Cache->CompleteWriting(position);
    m_Cache = nullptr;
    m_Current = m_Begin = m_End = nullptr;
    return completed && !m_Failed;
}
