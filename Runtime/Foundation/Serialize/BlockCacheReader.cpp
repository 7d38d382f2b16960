#include "Runtime/Foundation/Serialize/BlockCacheReader.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"

BlockCacheReader::~BlockCacheReader()
{
    UnlockBlock();
}

void BlockCacheReader::Reset()
{
    UnlockBlock();
    m_Cache = nullptr;
    m_Current = m_Begin = m_End = nullptr;
    m_BlockStart = m_StartPosition = m_EndPosition = 0;
    m_BlockSize = 0;
    m_DataLength = 0;
    m_UnlocksBlocks = true;
    m_OutOfBounds = false;
    m_Stopped = false;
    m_ShortReadsQuiet = false;
    m_Shortfall = 0;
    m_KeptBlock = -1;
    m_KeptBegin = m_KeptEnd = nullptr;
    for (ResourceImage*& image : m_ResourceImages)
        image = nullptr;
}

void BlockCacheReader::InitRead(CacheReaderBase& cache, uint64_t start, uint64_t size)
{
    UnlockBlock();
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_DataLength = cache.GetDataLength();
    m_UnlocksBlocks = cache.UnlocksBlocks();
    m_KeptBlock = -1;
    StartRead(start, size);
}

void BlockCacheReader::ContinueRead(uint64_t start, uint64_t size)
{
    UnlockBlock();
    StartRead(start, size);
}

void BlockCacheReader::StartRead(uint64_t start, uint64_t size)
{
    m_OutOfBounds = false;
    m_Stopped = false;
    m_ShortReadsQuiet = false;
    m_Shortfall = 0;
    m_StartPosition = start;
    m_EndPosition = size <= UINT64_MAX - start ? start + size : UINT64_MAX;
    m_Current = m_Begin = m_End = nullptr;
    m_BlockStart = start;
    if (m_BlockSize == 0)
    {
        ReportOutOfBounds();
        return;
    }
    LockBlock(static_cast<size_t>(start / m_BlockSize));
    // The start lies in the block just locked: no seek beyond its bounds
    // check, of which only the data's length and an earlier failure remain
    // (the range starts at start and the read is not stopped).
    if (!m_OutOfBounds && start <= m_DataLength)
        m_Current = m_Begin + (start - m_BlockStart);
    else if (CheckBounds(start, 0))
        m_Current = m_Begin + (start - m_BlockStart);
}

void BlockCacheReader::LockBlock(size_t block)
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (static_cast<int64_t>(block) == m_KeptBlock)
    {
        begin = m_KeptBegin;
        end = m_KeptEnd;
    }
    else
    {
        m_Cache->LockCacheBlock(block, &begin, &end);
        if (begin == nullptr || end < begin)
            end = begin;
        if (!m_UnlocksBlocks)
        {
            m_KeptBlock = static_cast<int64_t>(block);
            m_KeptBegin = begin;
            m_KeptEnd = end;
        }
    }
    m_Block = static_cast<int64_t>(block);
    m_BlockStart = uint64_t(block) * m_BlockSize;
    // The fast path never passes the end of the data being read.
    if (m_BlockStart >= m_EndPosition)
        end = begin;
    else if (static_cast<uint64_t>(end - begin) > m_EndPosition - m_BlockStart)
        end = begin + (m_EndPosition - m_BlockStart);
    m_Begin = begin;
    m_End = end;
    m_Current = begin;
}

void BlockCacheReader::ReportOutOfBounds()
{
    m_OutOfBounds = true;
    String message("The file '");
    message += m_Cache != nullptr ? m_Cache->GetPathName() : "none";
    message += "' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";
    ErrorString(message);
}

bool BlockCacheReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_Stopped && m_ShortReadsQuiet)
        m_Shortfall += size;
    if (m_OutOfBounds || m_Stopped || m_Cache == nullptr)
        return false;
    const uint64_t length = m_DataLength;
    const bool pastData = position > length || size > length - position;
    const bool pastEnd = position > m_EndPosition || size > m_EndPosition - position;
    if (m_ShortReadsQuiet && position >= m_StartPosition && (pastData || pastEnd))
    {
        // What lies before the end is not read either: a value is read whole
        // or not at all.
        m_Shortfall += size;
        StopReading();
        return false;
    }
    if (pastData || pastEnd || position < m_StartPosition)
    {
        ReportOutOfBounds();
        return false;
    }
    return true;
}

bool BlockCacheReader::CheckBoundsOrZero(void* destination, uint64_t position, size_t size)
{
    if (CheckBounds(position, size))
        return true;
    std::memset(destination, 0, size);
    return false;
}

void BlockCacheReader::MoveTo(uint64_t position)
{
    const size_t block = static_cast<size_t>(position / m_BlockSize);
    if (m_Block != static_cast<int64_t>(block))
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Current = m_Begin + (position - m_BlockStart);
}

void BlockCacheReader::Seek(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    MoveTo(position);
}

void BlockCacheReader::Read(void* destination, size_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBoundsOrZero(out, position, size))
        return;
    while (size != 0)
    {
        MoveTo(position);
        const size_t available = Available();
        if (available == 0)
        {
            // The source delivered less than its stated length.
            ReportOutOfBounds();
            std::memset(out, 0, size);
            return;
        }
        const size_t piece = available < size ? available : size;
        std::memcpy(out, m_Current, piece);
        m_Current += piece;
        out += piece;
        size -= piece;
        position += piece;
    }
}

void BlockCacheReader::ReadDirect(void* destination, size_t size)
{
    if (size <= Available())
    {
        if (size != 0)
            std::memcpy(destination, m_Current, size);
        m_Current += size;
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBoundsOrZero(out, position, size))
        return;
    const uint64_t stop = position + size;
    // Up to the next block border through the slow path.
    const uint64_t border = (position / m_BlockSize + 1) * m_BlockSize;
    const size_t head = static_cast<size_t>((border < stop ? border : stop) - position);
    Read(out, head);
    out += head;
    position += head;
    // Whole blocks straight from the source, in one call.
    const uint64_t length = m_DataLength;
    const uint64_t limit = length < stop ? length : stop;
    if (limit > position && !m_OutOfBounds)
    {
        const uint64_t whole = (limit - position) / m_BlockSize * m_BlockSize;
        if (whole != 0)
        {
            m_Cache->DirectRead(out, position, static_cast<size_t>(whole));
            out += whole;
            position += whole;
            MoveTo(position);
        }
    }
    // The rest, at most one block at a time.
    while (position < stop)
    {
        const uint64_t left = stop - position;
        const size_t piece = static_cast<size_t>(left < m_BlockSize ? left : m_BlockSize);
        Read(out, piece);
        out += piece;
        position += piece;
    }
}

void BlockCacheReader::Skip(uint64_t count)
{
    if (count <= Available())
    {
        m_Current += count;
        return;
    }
    const uint64_t position = GetPosition();
    Seek(count <= UINT64_MAX - position ? position + count : UINT64_MAX);
}

void BlockCacheReader::Align()
{
    const uint64_t offset = static_cast<uint64_t>(m_Current - m_Begin);
    Skip(((offset + 3) & ~uint64_t(3)) - offset);
}

uint64_t BlockCacheReader::End()
{
    const uint64_t position = GetPosition();
    // Only a position outside the data can still report.
    if (position < m_StartPosition || position > m_EndPosition || position > m_DataLength)
        CheckBounds(position, 0);
    UnlockBlock();
    m_Current = m_Begin = m_End = nullptr;
    m_BlockStart = position;
    return position;
}
