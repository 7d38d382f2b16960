#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Byte-order reversal of stored values. Big-endian data is only ever read:
// every value wider than one byte is reversed as a whole.
inline void SwapEndianBytes(void* value, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(value);
    switch (size)
    {
    case 2:
    {
        uint16_t v;
        std::memcpy(&v, bytes, 2);
        v = __builtin_bswap16(v);
        std::memcpy(bytes, &v, 2);
        return;
    }
    case 4:
    {
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        v = __builtin_bswap32(v);
        std::memcpy(bytes, &v, 4);
        return;
    }
    case 8:
    {
        uint64_t v;
        std::memcpy(&v, bytes, 8);
        v = __builtin_bswap64(v);
        std::memcpy(bytes, &v, 8);
        return;
    }
    default:
        for (size_t i = 0; i < size / 2; ++i)
        {
            const uint8_t t = bytes[i];
            bytes[i] = bytes[size - 1 - i];
            bytes[size - 1 - i] = t;
        }
    }
}

template <class T> inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are byte-swapped");
    if constexpr (sizeof(T) > 1)
        SwapEndianBytes(&value, sizeof(T));
}

// A value stored at p in the given byte order.
template <class T> inline T LoadStoredValue(const uint8_t* p, bool swap)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    if (swap)
        SwapEndianBytes(value);
    return value;
}
