/*
 * Chains SpookyHash over the first 16 bytes of each element, so order matters; zero elements leave
 * a null pointer untouched.
 */
#include "Runtime/GI/Realtime/Hash128SortedSet.h"

#include "Runtime/Foundation/Hashing/SpookyHash.h"

Hash128 HashSortedKeys(const Hash128* keys, size_t count, size_t stride)
{
    uint64_t first = 0, second = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(keys);
    for (size_t i = 0; i < count; ++i)
        SpookyHash128(bytes + i * stride, 16, &first, &second);
    return Hash128(first, second);
}
