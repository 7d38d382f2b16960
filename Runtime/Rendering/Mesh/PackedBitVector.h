#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Fixed-width unsigned integers packed back to back, least significant bit
// first: item k occupies bits k·bitSize to (k + 1)·bitSize − 1, bit n being
// bit n mod 8 of byte n / 8.

// Floats quantised over [m_Start, m_Start + m_Range].
struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    DynamicArray<uint8_t> m_Data{kMemVertexData};

    // chunkCount chunks of itemsPerChunk floats, chunk c chunkStride·c bytes after data.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // chunkCount −1: m_NumItems / itemsPerChunk chunks. Never reads past m_Data.
    void UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int startItem, int chunkCount) const;
    // The stored byte count agrees with the items, and the bit size is at most 32.
    bool IsConsistent() const;
    // The bit size is at most 32 and the bytes hold every item (more are allowed).
    bool HoldsItems() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    DynamicArray<uint8_t> m_Data{kMemVertexData};

    template <class T> void PackInts(const T* values, size_t count);
    // All m_NumItems items; missing bits read as zero.
    template <class T> void UnpackInts(T* destination) const;
    bool IsConsistent() const;
    // The bit size is at most 32 and the bytes hold every item (more are allowed).
    bool HoldsItems() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: 2 bits of the omitted component's index,
// 1 bit of its sign, then the three others in index order (the one after the
// omitted index in 9 bits, the other two in 10).
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    DynamicArray<uint8_t> m_Data{kMemVertexData};

    // quaternions: 4 floats (x, y, z, w) each.
    void PackRotations(const float* quaternions, size_t count);
    // 4 floats per item; missing bits read as zero.
    void UnpackRotations(float* destination) const;
    // The bytes hold 32 bits for every item.
    bool HoldsItems() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

// Bit gathering shared by the three kinds.
uint32_t ReadPackedBits(const uint8_t* data, size_t byteCount, uint64_t bitPosition, int bitCount);
void WritePackedBits(uint8_t* data, uint64_t bitPosition, int bitCount, uint32_t value);
size_t PackedByteCount(uint64_t items, int bitSize);
// Bytes that items of bitSize bits fill, in 64 bits (for checking stored counts).
uint64_t PackedByteCount64(uint64_t items, int bitSize);

template <class T> void PackedIntVector::PackInts(const T* values, size_t count)
{
    uint32_t highest = 0;
    for (size_t i = 0; i < count; ++i)
        highest = highest > static_cast<uint32_t>(values[i]) ? highest : static_cast<uint32_t>(values[i]);
    int bits = 0;
    while (bits < 32 && (highest >> bits) != 0)
        ++bits;
    m_NumItems = static_cast<uint32_t>(count);
    m_BitSize = static_cast<uint8_t>(bits);
    m_Data.Clear();
    m_Data.Resize(PackedByteCount(count, bits));
    if (bits == 0 || m_Data.Size() != PackedByteCount(count, bits))
        return;
    for (size_t i = 0; i < count; ++i)
        WritePackedBits(m_Data.Data(), uint64_t(i) * bits, bits, static_cast<uint32_t>(values[i]));
}

template <class T> void PackedIntVector::UnpackInts(T* destination) const
{
    const int bits = m_BitSize > 32 ? 32 : m_BitSize;
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = static_cast<T>(ReadPackedBits(m_Data.Data(), m_Data.Size(), uint64_t(i) * bits, bits));
}
