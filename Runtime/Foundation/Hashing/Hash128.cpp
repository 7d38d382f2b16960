/*
 * Turns 128-bit identities into hex text and back, and zeroes them in place. The String overload
 * and the hash formatter forward to the routines over raw characters and bytes, so byte 0 is the
 * first digit pair in both directions.
 */
#include "Runtime/Foundation/Hashing/Hash128.h"

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#include <atomic>

namespace
{
uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}
} // namespace

String BytesToHexString(const void* sixteenBytes)
{
    char text[32];
    BytesToHex(sixteenBytes, 16, text);
    return String(text, sizeof(text), kMemString);
}

String Hash128ToString(const Hash128& hash)
{
    return BytesToHexString(hash.bytes);
}

Hash128 Hash128FromString(const char* text, size_t length)
{
    Hash128 hash;
    if (text == nullptr)
        return hash;
    // Integer division drops an odd last digit, and the cap keeps writes inside the sixteen bytes:
    // length 5 fills two bytes and leaves fourteen at 0.
    const size_t count = length / 2 < 16 ? length / 2 : 16;
    for (size_t i = 0; i < count; ++i)
        hash.bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
    return hash;
}

Hash128 Hash128FromString(const String& text)
{
    return Hash128FromString(text.CStr(), text.Length());
}

void ClearHash128(Hash128& hash)
{
    std::atomic_ref<uint64_t>(hash.u64[0]).store(0, std::memory_order_release);
    std::atomic_ref<uint64_t>(hash.u64[1]).store(0, std::memory_order_release);
}
