/*
 * Decodes packed value lists and copies their entries into the CPU copy of a constant buffer.
 * WriteD3D12ValueList walks the stream, ElementBytes tells how far each entry reaches, and
 * WriteEntry lays the values out once FitsOrWarn has checked the end. The stream carries no
 * length, so it must hold an end marker.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12ConstantBufferWrites.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
size_t ElementBytes(const ValueParameter* p)
{
    if (p == nullptr)
        return 16;
    return (p->flags & 1) != 0 ? 64 : p->colCount == 1 ? 4 : 16;
}

bool FitsOrWarn(D3D12ConstantBufferTarget& target, uint64_t offset, uint64_t bytes)
{
    if (offset + bytes <= target.size)
        return true;
    if (!target.warnedPastEnd)
    {
        char text[96];
        snprintf(text, sizeof(text), "d3d12: shader parameter write past the end of constant buffer %d", target.nameId);
        ErrorString(text);
        target.warnedPastEnd = true;
    }
    return false;
}

void WriteEntry(const ValueParameter& p, int n, const uint8_t* values, D3D12ConstantBufferTarget& target)
{
    // A negative index turns into an offset of at least 2 GiB, which the size check refuses for
    // any smaller buffer.
    const uint64_t offset = static_cast<uint32_t>(p.index);
    const bool matrix = (p.flags & 1) != 0;
    if (matrix)
    {
        if (FitsOrWarn(target, offset, uint64_t(n) * 64))
            std::memcpy(target.data + offset, values, size_t(n) * 64);
        return;
    }
    if (p.colCount == 1)
    {
        if (!FitsOrWarn(target, offset, uint64_t(n - 1) * 16 + 4))
            return;
        // Scalars are packed in the stream but start 16 bytes apart in the buffer: three of them
        // read 12 bytes and span 36.
        for (int e = 0; e < n; ++e)
            std::memcpy(target.data + offset + size_t(e) * 16, values + size_t(e) * 4, 4);
        return;
    }
    // The last element stops at its own columns, so two 3-column values write 28 bytes and leave
    // the final 4 to whatever is packed there. The caller has already dropped n == 0.
    const size_t bytes = size_t(n - 1) * 16 + size_t(p.colCount) * 4;
    if (!FitsOrWarn(target, offset, bytes))
        return;
    if (p.type == 0)
    {
        std::memcpy(target.data + offset, values, bytes);
        return;
    }
    for (size_t word = 0; word < bytes / 4; ++word)
    {
        float value;
        std::memcpy(&value, values + word * 4, 4);
        const int32_t truncated = static_cast<int32_t>(value);
        std::memcpy(target.data + offset + word * 4, &truncated, 4);
    }
}
} // namespace

void WriteD3D12ValueList(const ValueParameterList& list, const uint8_t*& stream, D3D12ConstantBufferTarget* target)
{
    for (;;)
    {
        uint32_t header;
        std::memcpy(&header, stream, 4);
        stream += 4;
        // Header 0x00020005 is index 5 with count 2.
        const int16_t index = static_cast<int16_t>(header & 0xFFFFu);
        if (index == -1)
            return;
        const int n = static_cast<int>(header >> 16);
        const ValueParameter* p =
            index >= 0 && size_t(index) < list.values.Size() ? &list.values[size_t(index)] : nullptr;
        const uint8_t* values = stream;
        // Advanced before any skip, so a dropped entry does not shift the next one; an unknown
        // parameter counts 16 bytes per element.
        stream += ElementBytes(p) * size_t(n);
        if (p == nullptr || n == 0 || target == nullptr || target->data == nullptr)
            continue;
        WriteEntry(*p, n, values, *target);
        target->dirty = true;
    }
}
