/*
 * Turns a connection request's source address, ids and epoch into a cookie of two 16-bit values by
 * a keyed SipHash-2-4. The same key and inputs give the same cookie, so it can be recomputed
 * instead of stored for each requester. SNetSipHash feeds SipState eight bytes at a time, and
 * MakeSNetCookie packs the fields and cuts the hash down.
 */
#include "Runtime/Net/Transport/SNetConnectCookie.h"

#include <cstring>
#include <random>

#include <netinet/in.h>

namespace
{
inline uint64_t Rotate(uint64_t x, int b)
{
    return x << b | x >> (64 - b);
}

struct SipState
{
    uint64_t v0, v1, v2, v3;
    void Round()
    {
        v0 += v1;
        v1 = Rotate(v1, 13);
        v1 ^= v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotate(v1, 17);
        v1 ^= v2;
        v2 = Rotate(v2, 32);
    }
    void Absorb(uint64_t m)
    {
        // The word goes into v3 before the two rounds and into v0 after them; the hash depends on
        // that order.
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

uint64_t ReadLE64(const uint8_t* p, size_t n)
{
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i)
        value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}
} // namespace

uint64_t SNetSipHash(const SNetCookieKey& key, const uint8_t* data, size_t size)
{
    SipState s = {key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
                  key.k1 ^ 0x7465646279746573ull};
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        s.Absorb(ReadLE64(data + at, 8));
    // The last block holds the 0 to 7 leftover bytes with the length in its top byte: 30 bytes
    // make three full blocks, then 6 bytes and the value 30.
    s.Absorb(ReadLE64(data + at, size - at) | static_cast<uint64_t>(size & 0xFF) << 56);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

SNetCookieKey NewSNetCookieKey()
{
    std::random_device source;
    SNetCookieKey key;
    key.k0 = static_cast<uint64_t>(source()) << 32 | source();
    key.k1 = static_cast<uint64_t>(source()) << 32 | source();
    return key;
}

SNetCookie MakeSNetCookie(const SNetCookieKey& key, const sockaddr_storage& from, unsigned fromLength,
                          uint16_t requesterConnection, uint16_t requesterSession, uint16_t offered, uint32_t epoch)
{
    // Family, port and address, then the request's ids and the epoch.
    uint8_t bytes[2 + 2 + 16 + 2 + 2 + 2 + 4] = {};
    size_t size = 0;
    auto put = [&](const void* field, size_t n)
    {
        std::memcpy(bytes + size, field, n);
        size += n;
    };
    const uint16_t family = from.ss_family;
    put(&family, 2);
    if (from.ss_family == AF_INET6 && fromLength >= sizeof(sockaddr_in6))
    {
        const sockaddr_in6& address = reinterpret_cast<const sockaddr_in6&>(from);
        put(&address.sin6_port, 2);
        put(&address.sin6_addr, 16);
    }
    else if (fromLength >= sizeof(sockaddr_in))
    {
        const sockaddr_in& address = reinterpret_cast<const sockaddr_in&>(from);
        put(&address.sin_port, 2);
        put(&address.sin_addr, 4);
    }
    // With these ids and the epoch an IPv6 request fills all 30 bytes and an IPv4 one 18; size
    // tells the hash where the data ends.
    put(&requesterConnection, 2);
    put(&requesterSession, 2);
    put(&offered, 2);
    put(&epoch, 4);
    const uint64_t hash = SNetSipHash(key, bytes, size);
    // Setting the lowest bit keeps the first value from being 0; the second takes bits 16 to 31. A
    // hash ending in 0x12345678 gives 0x5679 and 0x1234.
    return {static_cast<uint16_t>(hash | 1), static_cast<uint16_t>(hash >> 16)};
}
