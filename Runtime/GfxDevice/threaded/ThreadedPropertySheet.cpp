/*
 * Packs a property sheet into one block of bytes for a command and reads such a block back as a
 * sheet without copying it. The writer reserves GetFlatSheetSize bytes and hands them to
 * WriteFlatSheet; both take the value length from UsedValueBytes, so the sheet must not change
 * between the two calls. Attach works out the same layout from the block's size and header, and
 * refuses a block whose parts do not fit.
 */
#include "Runtime/GfxDevice/threaded/ThreadedPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
constexpr size_t kHeaderBytes = 4 * (kShaderPropKindCount + 1);
constexpr size_t kTrailerBytes = 8;

// The value bytes the properties use (a sheet may keep unused bytes after them).
size_t UsedValueBytes(const PropertySheetData& sheet)
{
    size_t end = 0;
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        for (int32_t i = sheet.KindBegin(kind); i < sheet.KindEnd(kind); ++i)
        {
            const uint32_t descriptor = sheet.GetDescriptor(i);
            const size_t last = PropertySheetData::DescriptorOffset(descriptor) +
                                size_t(PropertySheetData::ElementSize(kind)) *
                                    size_t(PropertySheetData::DescriptorArraySize(descriptor));
            end = last > end ? last : end;
        }
    // Rounded up to whole words: values that end at byte 18 take 20 bytes, and a sheet without
    // properties takes 0.
    return (end + 3) & ~size_t(3);
}
} // namespace

size_t GetFlatSheetSize(const PropertySheetData& sheet)
{
    // Three properties with 20 value bytes take 24 + 8 * 3 + 20 + 8 = 76 bytes.
    return kHeaderBytes + 8 * size_t(sheet.GetPropertyCount()) + UsedValueBytes(sheet) + kTrailerBytes;
}

void WriteFlatSheet(const PropertySheetData& sheet, uint8_t* out)
{
    const int32_t n = sheet.GetPropertyCount();
    uint32_t header[kShaderPropKindCount + 1] = {};
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        header[kind] = uint32_t(sheet.KindBegin(kind));
    header[kShaderPropKindCount] = uint32_t(n);
    memcpy(out, header, kHeaderBytes);
    uint8_t* names = out + kHeaderBytes;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t name = sheet.GetNameId(i);
        const uint32_t descriptor = sheet.GetDescriptor(i);
        memcpy(names + 4 * size_t(i), &name, 4);
        memcpy(names + 4 * size_t(n + i), &descriptor, 4);
    }
    const size_t values = UsedValueBytes(sheet);
    uint8_t* valueOut = names + 8 * size_t(n);
    if (values != 0)
        memcpy(valueOut, sheet.GetValueBytes(), values);
    memset(valueOut + values, 0, kTrailerBytes);
}

bool FlatPropertySheet::Attach(uint8_t* data, size_t size)
{
    uint32_t header[kShaderPropKindCount + 1];
    if (data == nullptr || size < kHeaderBytes + kTrailerBytes)
        return false;
    memcpy(header, data, kHeaderBytes);
    const size_t n = header[kShaderPropKindCount];
    // Dividing the remaining room by 8, instead of multiplying n, keeps a huge n from wrapping
    // around; the size test above does the same for the subtraction.
    if (header[0] != 0 || n > (size - kHeaderBytes - kTrailerBytes) / 8)
        return false;
    // Ascending boundaries that end at n keep every index used below inside the name and
    // descriptor arrays.
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        if (header[kind] > header[kind + 1])
            return false;
    const size_t values = size - kHeaderBytes - kTrailerBytes - 8 * n;
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        m_KindEnds[kind] = int32_t(header[kind + 1]);
    // The arrays point into data, so the block must stay in place for as long as the sheet is
    // read.
    m_Names.AssignExternal(reinterpret_cast<int32_t*>(data + kHeaderBytes), n);
    m_Descriptors.AssignExternal(reinterpret_cast<uint32_t*>(data + kHeaderBytes + 4 * n), n);
    m_Values.AssignExternal(data + kHeaderBytes + 8 * n, values);
    // Every value must lie inside the bytes that came with the sheet.
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        for (int32_t i = KindBegin(kind); i < KindEnd(kind); ++i)
        {
            const uint32_t descriptor = GetDescriptor(i);
            if (DescriptorOffset(descriptor) + size_t(ElementSize(kind)) * size_t(DescriptorArraySize(descriptor)) >
                values)
            {
                // A bad offset leaves an empty sheet behind, while the earlier returns leave
                // whatever was attached before.
                m_Names.AssignExternal(nullptr, 0);
                m_Descriptors.AssignExternal(nullptr, 0);
                m_Values.AssignExternal(nullptr, 0);
                std::fill(std::begin(m_KindEnds), std::end(m_KindEnds), 0);
                return false;
            }
        }
    return true;
}
