/*
 * Write stores values at once and uses each register's state byte to decide whether to queue a
 * range; Flush sends the queued ranges from the stored values, so the last write wins.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ConstantCache.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

bool D3D9ConstantCache::Write(uint32_t first, const float* values, uint32_t count)
{
    // Subtracting keeps a huge count from wrapping: with limit 256, first 250 and count 10, 10 > 6
    // refuses.
    if (first > m_Limit || count > m_Limit - first)
    {
        if (!m_Refused)
            ErrorString(FormatString("D3D9: shader constant write of %u registers at c%u is past the %u registers",
                                     count, first, m_Limit)
                            .CStr());
        m_Refused = true;
        return false;
    }
    if (count == 0)
        return true;
    uint8_t state = 0xFF;
    for (uint32_t r = first; r < first + count; ++r)
        state &= m_State[r];
    if (state == kUploaded && count == 1 && memcmp(m_Registers[first], values, sizeof(m_Registers[0])) == 0)
        return true;
    memcpy(m_Registers[first], values, count * sizeof(m_Registers[0]));
    // The pending bit survives the AND only if every register is already queued; 3 & 1 gives 1,
    // which queues the whole span again.
    if ((state & 2) != 0)
        return true;
    memset(m_State + first, kPending, count);
    if (!m_Dirty.empty() && m_Dirty.back().end == first)
        m_Dirty.back().end += count;
    else
        m_Dirty.push_back({first, first + count});
    return true;
}

void D3D9ConstantCache::Flush(Sink sink, void* context)
{
    for (const Range& range : m_Dirty)
    {
        sink(context, range.first, m_Registers[range.first], range.end - range.first);
        memset(m_State + range.first, kUploaded, range.end - range.first);
    }
    m_Dirty.clear();
}

void D3D9ConstantCache::Invalidate()
{
    // Queued registers turn unknown too, so rewriting one before Flush queues it twice.
    memset(m_State, kUnknown, sizeof(m_State));
}
