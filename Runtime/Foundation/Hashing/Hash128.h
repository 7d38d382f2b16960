#pragma once

#include <cstddef>
#include <cstdint>

class String;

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

// 32 lower-case hex digits: the sixteen bytes in memory order, two per byte.
String BytesToHexString(const void* sixteenBytes);
String Hash128ToString(const Hash128& hash);

// Clears the identity, then sets byte i from the digit pair at 2i, 2i + 1
// (first digit high) for i below min(length / 2, 16). Characters that are
// not hex digits count as 0.
Hash128 Hash128FromString(const char* text, size_t length);
Hash128 Hash128FromString(const String& text);

// Stores 0 into both 64-bit halves with release ordering.
void ClearHash128(Hash128& hash);
