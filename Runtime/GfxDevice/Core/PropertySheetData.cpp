/*
 * Keeps shader properties in parallel name and descriptor arrays, grouped by kind, with their
 * values in one separate byte store. The end position of each kind delimits its group, so adding
 * or removing a property shifts the ends of the groups after it. Positions are therefore valid
 * only until the next such change, while a value's byte offset stays put until Clear.
 */
#include "Runtime/GfxDevice/Core/PropertySheetData.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Appends, then rotates the new element into place: inserting x at 1 in a, b, c gives a, b, c, x
// and then a, x, b, c.
template <typename T> void InsertAt(DynamicArray<T>& array, size_t position, T value)
{
    if (array.PushBack(value) != nullptr)
        std::rotate(array.begin() + position, array.end() - 1, array.end());
}
} // namespace

int32_t PropertySheetData::ElementSize(int32_t kind)
{
    switch (kind)
    {
    case kShaderPropFloat:
        return 4;
    case kShaderPropVector:
        return 16;
    case kShaderPropMatrix:
        return 64;
    case kShaderPropTexture:
        return static_cast<int32_t>(sizeof(TexturePropertyValue));
    default:
        return 4; // a DeviceBufferId
    }
}

int32_t PropertySheetData::Find(int32_t kind, int32_t nameId) const
{
    // The kind indexes m_KindEnds, so it is checked before the range is read.
    if (kind < 0 || kind >= kShaderPropKindCount)
        return -1;
    for (int32_t i = KindBegin(kind); i < KindEnd(kind); ++i)
        if (m_Names[i] == nameId)
            return i;
    return -1;
}

int32_t PropertySheetData::FindBufferOffset(int32_t nameId) const
{
    const int32_t position = Find(kShaderPropBuffer, nameId);
    return position < 0 ? -1 : static_cast<int32_t>(DescriptorOffset(m_Descriptors[position]));
}

int32_t PropertySheetData::AddProperty(int32_t kind, int32_t nameId, const void* data, int32_t arrayCount)
{
    if (kind < 0 || kind >= kShaderPropKindCount || arrayCount < 0 || arrayCount > kMaxArraySize)
        return -1;
    const size_t bytes = size_t(ElementSize(kind)) * size_t(arrayCount == 0 ? 1 : arrayCount);
    // Rounds the start up to a multiple of four: a store of 5 bytes places the next value at 8.
    const size_t offset = (m_Values.Size() + 3) & ~size_t(3);
    // The value must end within the 1,048,576 bytes that a 20-bit offset can address.
    if (offset + bytes > kOffsetMask + 1 || !m_Values.Resize(offset + bytes))
    {
        ErrorString("Property sheet value storage is full");
        return -1;
    }
    if (data != nullptr)
        memcpy(m_Values.Data() + offset, data, bytes);
    else
        memset(m_Values.Data() + offset, 0, bytes);
    const int32_t position = KindEnd(kind);
    // Offset 16 with 3 elements packs to 0x300010.
    const uint32_t descriptor = uint32_t(offset) | (uint32_t(arrayCount) << kArraySizeShift);
    InsertAt(m_Names, size_t(position), nameId);
    InsertAt(m_Descriptors, size_t(position), descriptor);
    // This kind and all later ones now end one position further on.
    for (int32_t k = kind; k < kShaderPropKindCount; ++k)
        ++m_KindEnds[k];
    return position;
}

int32_t PropertySheetData::SetArray(int32_t kind, int32_t nameId, const void* data, int32_t count)
{
    count = std::clamp(count, 0, kMaxArraySize);
    const int32_t existing = Find(kind, nameId);
    // With an equal element count the bytes are overwritten in place and the descriptor is kept,
    // so 0 and 1 count as the same size here.
    if (existing >= 0 && DescriptorArraySize(m_Descriptors[existing]) == (count == 0 ? 1 : count))
    {
        memcpy(GetMutableValue(existing), data, size_t(ElementSize(kind)) * size_t(count == 0 ? 1 : count));
        return existing;
    }
    if (existing >= 0)
        RemoveProperty(existing);
    return AddProperty(kind, nameId, data, count);
}

void PropertySheetData::RemoveProperty(int32_t position)
{
    if (position < 0 || position >= GetPropertyCount())
        return;
    m_Names.Erase(size_t(position));
    m_Descriptors.Erase(size_t(position));
    // With ends 2, 3, 3, 3, 3, removing position 2 leaves the float end at 2 and lowers the others
    // to 2.
    for (int32_t& end : m_KindEnds)
        if (end > position)
            --end;
}

void PropertySheetData::Clear()
{
    m_Names.Clear();
    m_Descriptors.Clear();
    m_Values.Clear();
    // Zero ends make every range empty, matching the emptied arrays. Clearing the values also
    // reclaims bytes left behind by removed properties.
    std::fill(std::begin(m_KindEnds), std::end(m_KindEnds), 0);
}
