#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Key of a spatial cell and a dominant direction: the position divided by the
// cell size (y by four times the cell size) and rounded down, hashed with
// CityHash64; the low 32 bits are XORed with the direction's dominant axis
// (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z; x wins ties, then y).
uint64_t MakeCellDirectionKey(const Vector3f& position, const Vector3f& direction, float cellSize);

// Open-addressing map (power-of-two buckets, triangular probing, 40-byte
// slots) from cell-direction keys to two vectors and two integers; used by
// the particle collision cache.
class CellDirectionMap
{
public:
    explicit CellDirectionMap(MemoryLabel label = kMemParticles);
    ~CellDirectionMap();
    CellDirectionMap(const CellDirectionMap&) = delete;
    CellDirectionMap& operator=(const CellDirectionMap&) = delete;

    // Inserts or overwrites; false only when memory ran out. The key that
    // marks empty slots (that of positions beyond the integer range with a
    // +x direction) is stored beside the slots, so every key can be held.
    bool Set(const Vector3f& position, const Vector3f& direction, const Vector3f& first, const Vector3f& second,
             int32_t firstInt, int32_t secondInt, float cellSize);
    bool Find(const Vector3f& position, const Vector3f& direction, Vector3f* first, Vector3f* second, int32_t* firstInt,
              int32_t* secondInt, float cellSize) const;

    size_t Size() const { return m_Used; }
    uint64_t GetEmptyKey() const { return m_EmptyKey; }

    struct Slot
    {
        uint64_t key;
        Vector3f first;
        Vector3f second;
        int32_t firstInt;
        int32_t secondInt;
    };
    static_assert(sizeof(Slot) == 40);

private:
    // The slot holding the key, or the empty slot where it belongs.
    size_t Probe(uint64_t key) const;
    bool Grow();

    Slot* m_Slots = nullptr;
    size_t m_BucketCount = 0; // 0 or a power of two
    size_t m_Used = 0;
    uint64_t m_EmptyKey;
    bool m_HasEmptyKeyEntry = false;
    Slot m_EmptyKeyEntry = {};
    MemoryLabel m_Label;
};
