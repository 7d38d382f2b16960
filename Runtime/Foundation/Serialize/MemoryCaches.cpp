#include "Runtime/Foundation/Serialize/MemoryCaches.h"

#include <cstring>

namespace
{
// Copies what lies inside [0, length) and zeroes the rest of the request.
void CopyInside(void* destination, const uint8_t* data, uint64_t length, uint64_t position, size_t size)
{
    const size_t inside =
        position < length ? static_cast<size_t>(length - position < size ? length - position : size) : 0;
    if (inside != 0)
        std::memcpy(destination, data + position, inside);
    if (inside < size)
        std::memset(static_cast<uint8_t*>(destination) + inside, 0, size - inside);
}
} // namespace

void MemoryCacheReader::DirectRead(void* destination, uint64_t position, size_t size)
{
    CopyInside(destination, m_Data.Data(), m_Data.Size(), position, size);
}

void MemoryCacheReader::LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    ++m_LockCount;
    const uint64_t start = uint64_t(block) * kBlockSize;
    if (start >= m_Data.Size())
    {
        *begin = *end = m_Data.Data() + m_Data.Size();
        return;
    }
    const uint64_t left = m_Data.Size() - start;
    *begin = m_Data.Data() + start;
    *end = *begin + (left < kBlockSize ? left : kBlockSize);
}

void MemoryCacheReader::UnlockCacheBlock(size_t block)
{
    (void)block;
    --m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    if (size > m_Data.Size())
        return false;
    m_Data.ResizeUninitialized(size);
    m_Data.ShrinkToFit();
    return m_Data.Size() == size;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t needed = (block + 1) * kBlockSize;
    if (m_Data.Size() < needed)
    {
        // Geometric growth keeps writing a large object linear.
        if (m_Data.Capacity() < needed)
            m_Data.Reserve(needed > m_Data.Capacity() * 2 ? needed : m_Data.Capacity() * 2);
        m_Data.ResizeUninitialized(needed);
    }
    if (m_Data.Size() < needed)
    {
        *begin = *end = nullptr; // out of memory
        return;
    }
    *begin = m_Data.Data() + block * kBlockSize;
    *end = *begin + kBlockSize;
}

BlockArrayCacheReader::BlockArrayCacheReader(const uint8_t* const* blocks, size_t blockCount, uint64_t length,
                                             size_t blockSize)
    : m_Blocks(blocks), m_BlockCount(blockCount), m_Length(length), m_BlockSize(blockSize)
{
}

void BlockArrayCacheReader::SetSingleBlock(const uint8_t* data, uint64_t length)
{
    m_SingleBlock = data;
    m_Blocks = &m_SingleBlock;
    m_BlockCount = 1;
    m_Length = data != nullptr ? length : 0;
    // A multiple of 4 that holds everything, so positions never leave the block.
    m_BlockSize = static_cast<size_t>((m_Length + 4) & ~uint64_t(3));
}

void BlockArrayCacheReader::LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    const uint64_t start = uint64_t(block) * m_BlockSize;
    if (block >= m_BlockCount || start >= m_Length || m_Blocks[block] == nullptr)
    {
        *begin = *end = nullptr;
        return;
    }
    const uint64_t left = m_Length - start;
    *begin = m_Blocks[block];
    *end = *begin + (left < m_BlockSize ? left : m_BlockSize);
}

void BlockArrayCacheReader::DirectRead(void* destination, uint64_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memset(out, 0, size);
    if (size == 0 || position >= m_Length)
        return;
    const uint64_t last = (position + size - 1) / m_BlockSize;
    for (uint64_t block = position / m_BlockSize; block <= last; ++block)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        LockCacheBlock(static_cast<size_t>(block), &begin, &end);
        const uint64_t blockStart = block * m_BlockSize;
        const uint64_t from = position > blockStart ? position : blockStart;
        uint64_t to = blockStart + static_cast<uint64_t>(end - begin);
        if (to > position + size)
            to = position + size;
        if (from < to)
            std::memcpy(out + (from - position), begin + (from - blockStart), static_cast<size_t>(to - from));
        UnlockCacheBlock(static_cast<size_t>(block));
    }
}
