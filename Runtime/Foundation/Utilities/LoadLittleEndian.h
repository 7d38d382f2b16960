#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Loads of little-endian values from any byte address (hash inputs and byte
// streams need not be aligned).
static_assert(std::endian::native == std::endian::little, "the loads below assume a little-endian host");

inline uint64_t LoadLE64(const void* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint32_t LoadLE32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
