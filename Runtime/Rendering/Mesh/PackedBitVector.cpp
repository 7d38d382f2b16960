/*
 * Packs floats and unit quaternions into fixed-width bit fields and unpacks them again, with size
 * checks for stored data. The packers and unpackers shown here move their fields through
 * WritePackedBits and ReadPackedBits while keeping a running bit position, so both sides must walk
 * the fields in the same order and widths. A packer sizes its byte array first and gives up when
 * the array did not reach that size, leaving the item count set; HoldsItems tells such a vector
 * from a full one.
 */
#include "Runtime/Rendering/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Clamped to [0, 1]; not-a-number becomes 0.
float UnitInterval(float t)
{
    // Comparisons with not-a-number are false, so testing t >= 0 first sends it to the final 0;
    // testing t < 0 first would let it through to the upper bound.
    return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f;
}
} // namespace

// A 32-bit item count times an 8-bit width cannot overflow 64 bits, so a damaged stored count
// still compares correctly. Three items of 10 bits give (30 + 7) / 8 = 4 bytes.
uint64_t PackedByteCount64(uint64_t items, int bitSize)
{
    return (items * static_cast<uint64_t>(bitSize) + 7) / 8;
}

size_t PackedByteCount(uint64_t items, int bitSize)
{
    return static_cast<size_t>((items * static_cast<uint64_t>(bitSize) + 7) / 8);
}

// Takes what is left of the current byte, then goes on to the next, placing each piece above the
// bits already gathered. Ten bits at position 6 are two from byte 0 and eight from byte 1. Bytes
// at or past byteCount count as zero.
uint32_t ReadPackedBits(const uint8_t* data, size_t byteCount, uint64_t bitPosition, int bitCount)
{
    uint64_t value = 0;
    int gathered = 0;
    uint64_t byte = bitPosition / 8;
    int offset = static_cast<int>(bitPosition % 8);
    while (gathered < bitCount)
    {
        const int take = std::min(8 - offset, bitCount - gathered);
        const uint32_t source = byte < byteCount ? data[byte] : 0;
        value |= uint64_t((source >> offset) & ((1u << take) - 1)) << gathered;
        gathered += take;
        offset += take;
        if (offset == 8)
        {
            offset = 0;
            ++byte;
        }
    }
    return static_cast<uint32_t>(value & (bitCount >= 32 ? 0xFFFFFFFFull : ((1ull << bitCount) - 1)));
}

// Only sets bits and never clears them, so the target bits must be zero beforehand. There is no
// bounds check: the caller sizes the buffer for the last field.
void WritePackedBits(uint8_t* data, uint64_t bitPosition, int bitCount, uint32_t value)
{
    for (int b = 0; b < bitCount; ++b, ++bitPosition)
        if ((value >> b) & 1u)
            data[bitPosition / 8] |= static_cast<uint8_t>(1u << (bitPosition % 8));
}

// One pass finds the range, a second rounds each float to the nearest of 2^bitSize − 1 steps over
// it.
void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    auto item = [&](int chunk, int k)
    {
        float v;
        memcpy(&v, bytes + size_t(chunk) * chunkStride + size_t(k) * 4, 4);
        return v;
    };
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < itemsPerChunk; ++k)
        {
            // The argument order matters: with the running value first, a not-a-number item fails
            // the comparison and leaves the bounds alone. It is later stored as 0, the minimum.
            minimum = std::min(minimum, item(c, k));
            maximum = std::max(maximum, item(c, k));
        }
    m_Range = maximum - minimum;
    m_Start = minimum;
    m_NumItems = static_cast<uint32_t>(itemsPerChunk) * static_cast<uint32_t>(chunkCount);
    // Widening by the logarithm of the range keeps the absolute step roughly constant: 8 bits
    // become 10 for a range of 4, and 7 for a range of 0.3.
    if (adjustBitSize && m_Range > 0.0f && std::isfinite(m_Range))
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal items need no bits, since UnpackFloats then yields m_Start for each.
    if (minimum == maximum)
        bitSize = 0;
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Data.Clear();
    m_Data.Resize(PackedByteCount(m_NumItems, bitSize));
    if (bitSize == 0 || m_Data.Size() != PackedByteCount(m_NumItems, bitSize))
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint64_t largest = (1ull << bitSize) - 1;
    const float steps = static_cast<float>(largest);
    uint64_t position = 0;
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < itemsPerChunk; ++k)
        {
            const float t = UnitInterval((item(c, k) - m_Start) * scale);
            // From 24 bits up, single precision cannot hold the step count
            // plus a half: the top of the range would round to one past the
            // largest integer the width holds (and be written as 0).
            const uint64_t wide = static_cast<uint64_t>(steps * t + 0.5f);
            // At 24 bits, 16777215 + 0.5 rounds to 16777216 in single precision, and the minimum
            // brings it back to 16777215.
            const uint32_t stored = static_cast<uint32_t>(std::min(wide, largest));
            WritePackedBits(m_Data.Data(), position, bitSize, stored);
            position += static_cast<uint64_t>(bitSize);
        }
}

// startItem counts single floats, not chunks. A negative chunkCount drops an incomplete last
// chunk: 10 items at 3 per chunk give 3 chunks.
void PackedFloatVector::UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int startItem,
                                     int chunkCount) const
{
    if (itemsPerChunk <= 0)
        return;
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    const int bits = std::min<int>(m_BitSize, 32);
    double scale = m_Range;
    // Skipped for zero bits, where the step count would be a division by zero.
    if (bits != 0)
        scale = double(m_Range) / double((1ull << bits) - 1);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    uint64_t position = uint64_t(static_cast<uint32_t>(startItem)) * bits;
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < itemsPerChunk; ++k)
        {
            const uint32_t stored = bits != 0 ? ReadPackedBits(m_Data.Data(), m_Data.Size(), position, bits) : 0;
            const float value = static_cast<float>(m_Start + scale * stored);
            memcpy(out + size_t(c) * chunkStride + size_t(k) * 4, &value, 4);
            position += static_cast<uint64_t>(bits);
        }
}

bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.Size() == PackedByteCount(m_NumItems, m_BitSize);
}

bool PackedFloatVector::HoldsItems() const
{
    return m_BitSize <= 32 && uint64_t(m_Data.Size()) >= PackedByteCount64(m_NumItems, m_BitSize);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.Size() == PackedByteCount(m_NumItems, m_BitSize);
}

bool PackedIntVector::HoldsItems() const
{
    return m_BitSize <= 32 && uint64_t(m_Data.Size()) >= PackedByteCount64(m_NumItems, m_BitSize);
}

bool PackedQuatVector::HoldsItems() const
{
    return uint64_t(m_Data.Size()) >= PackedByteCount64(m_NumItems, 32);
}

// Drops the component of largest magnitude, which the unit length gives back, and stores only its
// sign. On a tie the lowest index is dropped.
void PackedQuatVector::PackRotations(const float* quaternions, size_t count)
{
    m_NumItems = static_cast<uint32_t>(count);
    m_Data.Clear();
    m_Data.Resize(count * 4);
    if (m_Data.Size() != count * 4)
        return;
    uint64_t position = 0;
    for (size_t q = 0; q < count; ++q)
    {
        const float* v = quaternions + q * 4;
        int omitted = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(v[k]) > std::fabs(v[omitted]))
                omitted = k;
        const uint32_t header = static_cast<uint32_t>(omitted) + (v[omitted] < 0.0f ? 4u : 0u);
        WritePackedBits(m_Data.Data(), position, 3, header);
        position += 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == omitted)
                continue;
            const int bits = k == (omitted + 1) % 4 ? 9 : 10;
            const float u = UnitInterval(static_cast<float>((double(v[k]) + 1.0) * 0.5));
            // Truncates instead of rounding: a zero component becomes 255 of 511 or 511 of 1023,
            // so it comes back slightly below zero.
            const uint32_t stored = static_cast<uint32_t>(static_cast<float>((1u << bits) - 1) * u);
            WritePackedBits(m_Data.Data(), position, bits, stored);
            position += static_cast<uint64_t>(bits);
        }
    }
}

// The field widths must mirror PackRotations: 3 + 9 + 10 + 10 = 32 bits per item.
void PackedQuatVector::UnpackRotations(float* destination) const
{
    uint64_t position = 0;
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        float* out = destination + size_t(q) * 4;
        const uint32_t header = ReadPackedBits(m_Data.Data(), m_Data.Size(), position, 3);
        position += 3;
        const int omitted = static_cast<int>(header & 3);
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (k == omitted)
                continue;
            const int bits = k == (omitted + 1) % 4 ? 9 : 10;
            const uint32_t stored = ReadPackedBits(m_Data.Data(), m_Data.Size(), position, bits);
            position += static_cast<uint64_t>(bits);
            out[k] = static_cast<float>(stored) / (static_cast<float>((1u << bits) - 1) / 2.0f) - 1.0f;
            // Each square in double, the running sum kept in single precision.
            sum = static_cast<float>(double(sum) + double(out[k]) * double(out[k]));
        }
        // Quantisation can push the sum of squares above 1; without the clamp the root would be
        // not-a-number.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        out[omitted] = (header & 4) ? -rest : rest;
    }
}
