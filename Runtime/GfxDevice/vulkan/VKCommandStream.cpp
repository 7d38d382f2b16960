/*
 * Appends aligned blocks to a growable byte buffer and reads them back in place with the same
 * rounding, so both sides must use equal sizes and alignments.
 */
#include "Runtime/GfxDevice/vulkan/VKCommandStream.h"

namespace
{
constexpr size_t AlignUp(size_t value, size_t alignment)
{
    // Needs a power of two: 13 aligned to 8 is 20 & ~7 = 16.
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

VKCommandStream::VKCommandStream()
{
    m_Buffer.Init(kMemGfxDevice, 1024, 1024);
}

VKCommandStream::~VKCommandStream()
{
    m_Buffer.Free();
}

void VKCommandStream::WriteBytes(const void* data, size_t size, size_t alignment)
{
    const size_t start = AlignUp(m_Buffer.size, alignment);
    const size_t end = AlignUp(start + size, alignment);
    if (end > m_Buffer.capacity && !m_Buffer.Grow(start, end))
        return;
    if (start > m_Buffer.size)
        memset(m_Buffer.data + m_Buffer.size, 0, start - m_Buffer.size);
    if (size != 0)
        memcpy(m_Buffer.data + start, data, size);
    if (end > start + size)
        memset(m_Buffer.data + start + size, 0, end - start - size);
    m_Buffer.size = end;
}

const void* VKCommandStreamReader::Read(size_t size, size_t alignment)
{
    const size_t start = AlignUp(m_Position, alignment);
    const size_t end = AlignUp(start + size, alignment);
    // Subtracting after the start check keeps a huge size from wrapping past the limit.
    if (start > m_Size || size > m_Size - start)
    {
        m_Position = m_Size;
        return nullptr;
    }
    m_Position = end;
    return m_Data + start;
}
