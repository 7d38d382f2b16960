/*
 * Serves reads from a range of memory; a short read or a seek past the end clears the good flag,
 * and nothing here sets it again.
 */
#include "Runtime/GI/RadiosityKit/GeoStream.h"

#include <cstring>

namespace Geo
{
size_t MemoryInputStream::Read(void* destination, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    uint64_t left = m_Position < m_Size ? m_Size - m_Position : 0;
    // Only whole elements are taken: with 10 bytes left, a request for three 4-byte elements
    // copies 2 and moves the position by 8.
    uint64_t whole = left / elementSize;
    uint64_t taken = whole < count ? whole : count;
    if (taken < count)
        m_Good = false;
    if (taken > 0)
        std::memcpy(destination, m_Data + m_Position, taken * elementSize);
    m_Position += taken * elementSize;
    return size_t(taken);
}

bool MemoryInputStream::Seek(uint64_t position)
{
    if (position > m_Size)
    {
        m_Good = false;
        return false;
    }
    m_Position = position;
    return true;
}

bool HoldsBytes(IGeoInputStream& stream, uint64_t bytes)
{
    if (bytes == 0)
        return true;
    uint64_t start = stream.Tell();
    if (bytes - 1 > UINT64_MAX - start)
        return false;
    uint8_t probe;
    return stream.Seek(start + bytes - 1) && stream.Read(&probe, 1, 1) == 1 && stream.Seek(start);
}
} // namespace Geo
