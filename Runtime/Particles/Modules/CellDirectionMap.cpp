/*
 * Turns a position's cell and a direction's dominant axis into a 64-bit key and keeps one entry
 * per key in a table that doubles as it fills. Set and Find both build the key first; a key equal
 * to m_EmptyKey goes to m_EmptyKeyEntry, the others go through Probe. Positions are not stored, so
 * a lookup matches by key alone and must pass the cell size used on insertion.
 */
#include "Runtime/Particles/Modules/CellDirectionMap.h"

#include "Runtime/Foundation/Hashing/CityHash.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kMinBuckets = 32;

// Rounds down to a 32-bit integer; values outside the range and NaN give
// INT32_MIN, as the processor's own conversion does.
int32_t FloorToInt(float v)
{
    // A plain cast would truncate toward zero; the floor puts -0.25 in cell -1, so the cell at
    // zero is no wider than the others.
    const float f = std::floor(v);
    // The negated form also catches NaN, for which both comparisons are false.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

uint32_t DominantAxisCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // A zero direction passes this test but not d.x > 0, so it gets code 1.
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}
} // namespace

uint64_t MakeCellDirectionKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const int32_t cell[3] = {FloorToInt(position.x / cellSize), FloorToInt(position.y / (4.0f * cellSize)),
                             FloorToInt(position.z / cellSize)};
    // Codes 0 to 5 change only the low three bits, so the six directions of one cell start probing
    // at six different buckets.
    return CityHash64(cell, sizeof(cell)) ^ DominantAxisCode(direction);
}

CellDirectionMap::CellDirectionMap(MemoryLabel label) : m_Label(label)
{
    const Vector3f big(FLT_MAX, FLT_MAX, FLT_MAX);
    m_EmptyKey = MakeCellDirectionKey(big, big, 1.0f);
}

CellDirectionMap::~CellDirectionMap()
{
    if (m_Slots)
        LabelFree(m_Slots, m_Label);
}

size_t CellDirectionMap::Probe(uint64_t key) const
{
    // Needs an allocated table with a free bucket, or the search for an absent key would not end.
    // From bucket 5 the path runs 5, 6, 8, 11.
    const size_t mask = m_BucketCount - 1;
    size_t index = static_cast<size_t>(key) & mask;
    for (size_t step = 1; m_Slots[index].key != m_EmptyKey && m_Slots[index].key != key; ++step)
        index = (index + step) & mask; // triangular steps visit every bucket of a power-of-two table
    return index;
}

bool CellDirectionMap::Grow()
{
    const size_t newCount = m_BucketCount ? m_BucketCount * 2 : kMinBuckets;
    Slot* fresh = static_cast<Slot*>(LabelAlloc(newCount * sizeof(Slot), 16, m_Label, 0, __FILE__, __LINE__));
    if (fresh == nullptr)
        return false;
    for (size_t i = 0; i < newCount; ++i)
        fresh[i].key = m_EmptyKey;

    Slot* old = m_Slots;
    const size_t oldCount = m_BucketCount;
    // Probe reads these members, so the new table must be in place before the old entries are
    // moved.
    m_Slots = fresh;
    m_BucketCount = newCount;
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].key != m_EmptyKey)
            m_Slots[Probe(old[i].key)] = old[i];
    if (old)
        LabelFree(old, m_Label);
    return true;
}

bool CellDirectionMap::Set(const Vector3f& position, const Vector3f& direction, const Vector3f& first,
                           const Vector3f& second, int32_t firstInt, int32_t secondInt, float cellSize)
{
    const uint64_t key = MakeCellDirectionKey(position, direction, cellSize);
    const Slot value = {key, first, second, firstInt, secondInt};
    if (key == m_EmptyKey)
    {
        m_Used += m_HasEmptyKeyEntry ? 0 : 1;
        m_HasEmptyKeyEntry = true;
        m_EmptyKeyEntry = value;
        return true;
    }
    // Keep at most half of the buckets in use.
    if ((m_Slots == nullptr || (m_Used + 1) * 2 > m_BucketCount) && !Grow())
        return false;
    // Probe runs after Grow because growing moves the entries; with 32 buckets, a Set that finds
    // 16 entries grows to 64 first.
    Slot& slot = m_Slots[Probe(key)];
    if (slot.key == m_EmptyKey)
        ++m_Used;
    slot = value;
    return true;
}

bool CellDirectionMap::Find(const Vector3f& position, const Vector3f& direction, Vector3f* first, Vector3f* second,
                            int32_t* firstInt, int32_t* secondInt, float cellSize) const
{
    const uint64_t key = MakeCellDirectionKey(position, direction, cellSize);
    const Slot* found = nullptr;
    if (key == m_EmptyKey)
        found = m_HasEmptyKeyEntry ? &m_EmptyKeyEntry : nullptr;
    else if (m_Slots)
    {
        const Slot& slot = m_Slots[Probe(key)];
        // Probe returns an empty slot for an absent key, hence the comparison.
        found = slot.key == key ? &slot : nullptr;
    }
    if (found == nullptr)
        return false;
    if (first)
        *first = found->first;
    if (second)
        *second = found->second;
    if (firstInt)
        *firstInt = found->firstInt;
    if (secondInt)
        *secondInt = found->secondInt;
    return true;
}
