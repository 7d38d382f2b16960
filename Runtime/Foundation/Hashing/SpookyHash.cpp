/*
 * Hashes a byte range into two 64-bit words that enter as seeds and leave as the result, so
 * passing the same pair to successive calls chains them. Inputs under 192 bytes go through a
 * four-word state in 32-byte chunks; longer ones go through a twelve-word state in 96-byte blocks,
 * then one padded block. The rotation counts, constants and statement order together define the
 * output, so changing one changes stored or expected hashes.
 */
#include "Runtime/Foundation/Hashing/SpookyHash.h"

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"

#include <cstring>

namespace
{
constexpr uint64_t kSpookyConst = 0xDEADBEEFDEADBEEFull;
constexpr size_t kNumVars = 12;
constexpr size_t kBlockSize = kNumVars * 8; // 96 bytes
constexpr size_t kBufSize = 2 * kBlockSize; // 192 bytes: below this the short form is used

// k must stay within 1 to 63, since a shift by 64 is undefined; the counts used here run from 5 to
// 63.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

struct LongState
{
    uint64_t h[kNumVars];
};

// One 96-byte block of the long form.
inline void Mix(const uint8_t* block, LongState& st)
{
    uint64_t* s = st.h;
    uint64_t d[kNumVars];
    for (size_t i = 0; i < kNumVars; ++i)
        d[i] = LoadLE64(block + i * 8);
    static constexpr int kRot[kNumVars] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    // Each statement reads what the one before wrote, so their order is part of the hash. Indices
    // wrap modulo 12: at i = 11 the block word goes into s[11], s[9] into s[1], and s[11] then
    // s[0] into s[10].
    for (size_t i = 0; i < kNumVars; ++i)
    {
        s[i] += d[i];
        s[(i + 2) % kNumVars] ^= s[(i + 10) % kNumVars];
        s[(i + 11) % kNumVars] ^= s[i];
        s[i] = Rot64(s[i], kRot[i]);
        s[(i + 11) % kNumVars] += s[(i + 1) % kNumVars];
    }
}

inline void EndPartial(LongState& st)
{
    uint64_t* h = st.h;
    static constexpr int kRot[kNumVars] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    // Round i: h[i+11] += h[i+1]; h[i+2] ^= h[i+11]; h[i+1] = Rot(h[i+1]).
    for (size_t i = 0; i < kNumVars; ++i)
    {
        h[(i + 11) % kNumVars] += h[(i + 1) % kNumVars];
        h[(i + 2) % kNumVars] ^= h[(i + 11) % kNumVars];
        h[(i + 1) % kNumVars] = Rot64(h[(i + 1) % kNumVars], kRot[i]);
    }
}

// The final block is added without a Mix, so the three EndPartial passes do all of its spreading.
inline void End(const uint8_t* block, LongState& st)
{
    for (size_t i = 0; i < kNumVars; ++i)
        st.h[i] += LoadLE64(block + i * 8);
    EndPartial(st);
    EndPartial(st);
    EndPartial(st);
}

// clang-format off
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Each step rotates a word, adds its neighbour and xors the sum into the word two places on;
    // twelve steps visit every word three times.
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// The eleven steps finish on h0 and h1, the two words the caller returns.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
// clang-format on
} // namespace

void SpookyHashShort(const void* data, size_t length, uint64_t* first, uint64_t* second)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t remainder = length % 32;
    uint64_t a = *first;
    uint64_t b = *second;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;

    if (length > 15)
    {
        // Whole 32-byte chunks.
        const uint8_t* end = p + (length / 32) * 32;
        // The chunk's first half goes in before the mix and its second half after, so a and b
        // carry unmixed input into the next mix or ShortEnd.
        for (; p < end; p += 32)
        {
            c += LoadLE64(p);
            d += LoadLE64(p + 8);
            ShortMix(a, b, c, d);
            a += LoadLE64(p + 16);
            b += LoadLE64(p + 24);
        }
        // One more 16-byte piece when it is there.
        if (remainder >= 16)
        {
            // Length 20 has no whole chunk: this takes 16 bytes and leaves 4 for the switch.
            c += LoadLE64(p);
            d += LoadLE64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes and the length.
    d += static_cast<uint64_t>(length) << 56;
    // Tail bytes 0 to 7 belong to c and bytes 8 to 14 to the low 56 bits of d, below the length's
    // low byte in the top eight. Remainder 11 adds p[10], p[9] and p[8] to d, then falls to case 8
    // for the first eight.
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        // One load covers bytes 8 to 11, so this case fills c itself and breaks instead of falling
        // through to case 11, which would add bytes 8 to 10 twice.
        d += LoadLE32(p + 8);
        c += LoadLE64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += LoadLE64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += LoadLE32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    case 0:
        c += kSpookyConst;
        d += kSpookyConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *first = a;
    *second = b;
}

void SpookyHash128(const void* data, size_t length, uint64_t* first, uint64_t* second)
{
    if (length < kBufSize)
    {
        SpookyHashShort(data, length, first, second);
        return;
    }

    const uint8_t* p = static_cast<const uint8_t*>(data);
    LongState st;
    // The two seeds and the constant each fill four of the twelve words.
    st.h[0] = st.h[3] = st.h[6] = st.h[9] = *first;
    st.h[1] = st.h[4] = st.h[7] = st.h[10] = *second;
    st.h[2] = st.h[5] = st.h[8] = st.h[11] = kSpookyConst;

    const size_t wholeBlocks = length / kBlockSize;
    for (size_t i = 0; i < wholeBlocks; ++i, p += kBlockSize)
        Mix(p, st);

    // The tail, zero-padded to one block, its last byte holding the tail length.
    const size_t remainder = length - wholeBlocks * kBlockSize;
    // The remainder is at most 95, so the last byte is always free for it. Length 200 gives two
    // blocks and a tail of 8: buf[0..7] hold data and buf[95] holds 8. At length 192 the padded
    // block is all zero and is still added.
    uint8_t buf[kBlockSize];
    std::memcpy(buf, p, remainder);
    std::memset(buf + remainder, 0, kBlockSize - remainder);
    buf[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    End(buf, st);

    *first = st.h[0];
    *second = st.h[1];
}
