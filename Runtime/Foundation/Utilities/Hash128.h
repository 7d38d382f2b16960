#pragma once

#include <cstdint>

// A 128-bit identity: sixteen bytes, seen as four 32-bit words or two 64-bit
// halves. GUIDs share the same layout.
union Hash128
{
    uint8_t bytes[16];
    uint32_t u32[4];
    uint64_t u64[2];

    constexpr Hash128() : u64{0, 0} {}
    constexpr Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    friend bool operator==(const Hash128& a, const Hash128& b) { return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1]; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
};
static_assert(sizeof(Hash128) == 16);
