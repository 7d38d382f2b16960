/*
 * Finds equal positions through a temporary hash table whose chains link the vertices kept so far,
 * compacting the array in the same pass. The indices are rewritten through remap only if something
 * merged.
 */
#include "Runtime/Shell/Objects/VertexWelding.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t PositionHash(const Vector3f& p)
{
    uint32_t h = FloatBits(p.y) * 11u + FloatBits(p.x) - FloatBits(p.z) * 17u;
    // Dropping the top bit makes 0.0 and -0.0 hash alike, as the == test below requires: they
    // differ only in bit 31, and multiplying by the odd 11 or 17 keeps that difference there.
    h &= 0x7FFFFFFFu;
    return (((h >> 10) ^ h) >> 12) ^ h;
}
} // namespace

bool WeldVertexPositions(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices,
                         DynamicArray<uint16_t>& remap)
{
    const size_t count = positions.Size();
    if (count > 65536)
    {
        ErrorString("WeldVertexPositions: more vertices than 16-bit indices can address");
        return false;
    }
    remap.Resize(count);
    // A power of two lets buckets - 1 serve as a mask: 5 vertices give 8 buckets.
    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    DynamicArray<int32_t> bucketHeads(buckets, kMemTempAlloc);
    DynamicArray<int32_t> chainNext(count, kMemTempAlloc);
    for (int32_t& head : bucketHeads)
        head = -1;

    size_t unique = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f p = positions[j];
        int32_t& head = bucketHeads[PositionHash(p) & (buckets - 1)];
        int32_t match = -1;
        for (int32_t v = head; v != -1; v = chainNext[size_t(v)])
        {
            const Vector3f& q = positions[size_t(v)];
            if (q.x == p.x && q.y == p.y && q.z == p.z)
            {
                match = v;
                break;
            }
        }
        if (match >= 0)
        {
            remap[j] = uint16_t(match);
            continue;
        }
        remap[j] = uint16_t(unique);
        // unique never exceeds j, so no unread vertex is overwritten. A, B, A, C becomes A, B, C
        // with remap 0, 1, 0, 2.
        positions[unique] = p;
        chainNext[unique] = head;
        head = int32_t(unique);
        ++unique;
    }
    if (unique == count)
        return false;
    positions.Resize(unique);
    // Indices outside the input are left unchanged, since remap has no entry for them.
    for (uint16_t& index : indices)
        index = index < count ? remap[index] : index;
    return true;
}
