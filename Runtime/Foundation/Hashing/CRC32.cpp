/*
 * Computes reflected CRC-32 values over byte ranges and over 8-bit and UTF-16 strings. The state
 * passes in and out of the update functions, so data can be fed in pieces between Crc32Begin and
 * Crc32End. Crc32Update folds the whole 16-byte blocks of longer input with carry-less
 * multiplication where the processor has it, and leaves the rest to Crc32UpdateTables, which works
 * on the same state. The string functions use these updates or walk the byte table themselves.
 */
#include "Runtime/Foundation/Hashing/CRC32.h"

#include <immintrin.h>

#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

namespace
{
// entries[0] is the byte table; entries[k][i] is the CRC of byte i followed
// by k zero bytes, so that sixteen bytes are looked up independently.
struct Crc32Tables
{
    uint32_t entries[16][256];

    Crc32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            // One step per bit, lowest first. For i = 128, seven plain shifts bring c to 1, and
            // the eighth step gives 0xEDB88320.
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[0][i] = c;
        }
        for (int k = 1; k < 16; ++k)
        {
            for (uint32_t i = 0; i < 256; ++i)
            {
                // Appends one zero byte to the input behind the previous table's entry, which is
                // an ordinary step of the byte loop with a data byte of 0.
                const uint32_t previous = entries[k - 1][i];
                entries[k][i] = (previous >> 8) ^ entries[0][previous & 0xFF];
            }
        }
    }
};

const Crc32Tables& Tables()
{
    // Built once, thread-safely, before the first CRC is taken.
    static const Crc32Tables tables;
    return tables;
}

// Assembled byte by byte, so neither alignment nor the processor's byte order matters.
uint32_t LoadLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Fold constants of the reflected polynomial: x^(4*128+32), x^(4*128-32),
// x^(128+32), x^(128-32) and x^64 mod P, bit-reflected and shifted left by
// one; then P itself and floor(x^64 / P), reflected, for the Barrett step.
constexpr long long kFold4Low = 0x154442bd4ll;
constexpr long long kFold4High = 0x1c6e41596ll;
constexpr long long kFold1Low = 0x1751997d0ll;
constexpr long long kFold1High = 0x0ccaa009ell;
constexpr long long kFold64To32 = 0x163cd6124ll;
constexpr long long kPolynomial = 0x1db710641ll;
constexpr long long kBarrettQuotient = 0x1f7011641ll;
// Below this the set-up of the folding costs more than it saves.
constexpr size_t kMinFoldingLength = 64;

// Multiplies the lane's two halves by their constants, which carries it forward to the position of
// next: 64 bytes on with the fold4 constants, 16 with fold1. It may run only where the processor
// has PCLMULQDQ and SSE4.1.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The CRC state after the whole 16-byte blocks of at least 64 bytes.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldBlocks(uint32_t state, const uint8_t* p, size_t length)
{
    // The length must be a multiple of 16 as well, or the bytes left over would be ignored;
    // Crc32Update rounds it down first.
    const __m128i fold4 = _mm_set_epi64x(kFold4High, kFold4Low);
    const __m128i fold1 = _mm_set_epi64x(kFold1High, kFold1Low);
    // The incoming state is XORed into the first four bytes, as in the table loop.
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64)
    {
        x1 = Fold(x1, fold4, Load(p));
        x2 = Fold(x2, fold4, Load(p + 16));
        x3 = Fold(x3, fold4, Load(p + 32));
        x4 = Fold(x4, fold4, Load(p + 48));
        p += 64;
        length -= 64;
    }
    // The four lanes hold consecutive blocks, so x1 is folded onto x2, x3 and x4 in that order to
    // leave 128 bits.
    x1 = Fold(x1, fold1, x2);
    x1 = Fold(x1, fold1, x3);
    x1 = Fold(x1, fold1, x4);
    while (length >= 16)
    {
        x1 = Fold(x1, fold1, Load(p));
        p += 16;
        length -= 16;
    }

    // 128 bits to 64 (appending the 32 zero bits of the CRC), then to 32.
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold1, 0x10));
    const __m128i fold64 = _mm_set_epi64x(0, kFold64To32);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00));

    // Barrett reduction to the 32-bit remainder.
    const __m128i barrett = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CpuHasFolding()
{
    const ProcessorFeatureSet& features = DetectedProcessorFeatures();
    return features.pclmul && features.sse41;
}

// Reads as false until its initialiser has run, so a CRC needed earlier during start-up takes the
// table path, with the same result.
const bool s_HasFolding = CpuHasFolding();
} // namespace

const uint32_t* GetCrc32Table()
{
    return Tables().entries[0];
}

uint32_t Crc32UpdateTables(uint32_t state, const void* data, size_t length)
{
    const Crc32Tables& tables = Tables();
    const uint32_t(*t)[256] = tables.entries;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (; length >= 16; p += 16, length -= 16)
    {
        // The state affects only the first four bytes. The first byte has fifteen more after it in
        // the block and so uses t[15]; the last uses t[0].
        const uint32_t a = LoadLittle32(p) ^ state;
        const uint32_t b = LoadLittle32(p + 4);
        const uint32_t c = LoadLittle32(p + 8);
        const uint32_t d = LoadLittle32(p + 12);
        state = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
                t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^
                t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
                t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    for (; length > 0; ++p, --length)
        state = (state >> 8) ^ t[0][(state ^ *p) & 0xFF];
    return state;
}

bool Crc32HasFoldingPath()
{
    return s_HasFolding;
}

uint32_t Crc32Update(uint32_t state, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length >= kMinFoldingLength && s_HasFolding)
    {
        // Rounds down to whole blocks: of 100 bytes, 96 are folded and the last 4 go through the
        // tables.
        const size_t blocks = length & ~size_t(15);
        state = FoldBlocks(state, p, blocks);
        p += blocks;
        length -= blocks;
    }
    return Crc32UpdateTables(state, p, length);
}

uint32_t ComputeCRC32OfString(const char* text)
{
    if (text == nullptr)
        return 0;
    const uint32_t* table = GetCrc32Table();
    uint32_t state = Crc32Begin();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        state = (state >> 8) ^ table[(state ^ *p) & 0xFF];
    return Crc32End(state);
}

uint32_t ComputeCRC32OfUTF16(const uint16_t* units, size_t count)
{
    if (units == nullptr || count == 0)
        return 0;
    const uint32_t* table = GetCrc32Table();
    uint32_t state = Crc32Begin();
    bool ascii = true;
    for (size_t i = 0; i < count && ascii; ++i)
        ascii = units[i] <= 127;
    if (ascii)
    {
        // A unit up to 127 is its own UTF-8 byte, so the CRC of the UTF-8 text needs no conversion
        // here.
        for (size_t i = 0; i < count; ++i)
            state = (state >> 8) ^ table[(state ^ units[i]) & 0xFF];
        return Crc32End(state);
    }
    // Convert in pieces on the stack, never splitting a surrogate pair.
    constexpr size_t kPieceUnits = 64;
    char utf8[kPieceUnits * 4];
    for (size_t done = 0; done < count;)
    {
        size_t n = count - done < kPieceUnits ? count - done : kPieceUnits;
        // A high surrogate at the end of a piece waits for the next one: if units[63] is 0xD83D
        // and more follows, the first piece takes 63 units. Each pass still advances by at least
        // one.
        if (done + n < count && n > 1 && units[done + n - 1] >= 0xD800 && units[done + n - 1] <= 0xDBFF)
            --n;
        const size_t bytes = ConvertUTF16toUTF8Buffer(units + done, n, utf8);
        state = Crc32Update(state, utf8, bytes);
        done += n;
    }
    return Crc32End(state);
}
