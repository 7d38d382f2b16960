// Reference values come from independent implementations: Python's zlib.crc32
// and hashlib.md5, the SpookyHash V2 reference (through its node binding) and
// the CityHash64 v1.1 reference. Inputs "seq(n)" are the bytes 0, 1, 2, ...
// (byte i = i mod 256) of length n.
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Hashing/CityHash.h"
#include "Runtime/Foundation/Hashing/MD5.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Seq(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i);
    return v;
}

// Feeds the data in pieces of at most pieceSize bytes, so one input can be digested under
// different splits. pieceSize must not be 0 for non-empty data, or the loop would not advance;
// with length 0 no update is made at all.
std::string Md5Hex(const void* data, size_t length, size_t pieceSize)
{
    Md5Context ctx;
    Md5Init(&ctx);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < length;)
    {
        const size_t n = std::min(pieceSize, length - done);
        Md5Update(&ctx, p + done, n);
        done += n;
    }
    uint8_t digest[16];
    Md5Final(&ctx, digest);
    std::string hex;
    // Two digits and the NUL that snprintf writes.
    char pair[3];
    for (uint8_t b : digest)
    {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}
} // namespace

TEST(Crc32Test, MatchesZlibForStringsAndBuffers)
{
    // No bytes leave the all-ones start state untouched, and the final complement turns it into 0.
    EXPECT_EQ(ComputeCRC32OfString(""), 0u);
    EXPECT_EQ(ComputeCRC32OfString("abc"), 0x352441C2u);
    EXPECT_EQ(ComputeCRC32OfString("ForceModule.x.scalar"), 0x3343BDD6u);
    EXPECT_EQ(ComputeCRC32OfString("The quick brown fox jumps over the lazy dog"), 0x414FA339u);

    // The begin, update and end calls must agree with the string helper, which leaves out the NUL.
    EXPECT_EQ(Crc32End(Crc32Update(Crc32Begin(), "abc", 3)), 0x352441C2u);

    struct Case
    {
        size_t length;
        uint32_t crc;
    };
    const Case cases[] = {{1, 0xD202EF8D}, {64, 0x100ECE8C}, {127, 0xDEC481AA}, {1000, 0x74E3FB41}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> data = Seq(c.length);
        EXPECT_EQ(Crc32End(Crc32Update(Crc32Begin(), data.data(), data.size())), c.crc) << c.length;
        // Incremental updates give the same value as one pass.
        uint32_t state = Crc32Begin();
        // The split falls at a third of the length: 127 becomes 42 and 85, while length 1 becomes
        // 0 and 1, which also checks that an empty update keeps the state.
        state = Crc32Update(state, data.data(), c.length / 3);
        state = Crc32Update(state, data.data() + c.length / 3, c.length - c.length / 3);
        EXPECT_EQ(Crc32End(state), c.crc) << c.length;
    }
}

TEST(Crc32Test, TableIsTheStandardReflectedTable)
{
    const uint32_t* table = GetCrc32Table();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    // Index 128 has its single bit shifted out on the last of the eight steps, so the entry is the
    // polynomial itself.
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    // A second call must hand back the same table, not a new one.
    EXPECT_EQ(GetCrc32Table(), table);
}

TEST(Crc32Test, BitsToWordsRoundsUp)
{
    // Adding 31 before the shift rounds up: 32 gives 63 >> 5 = 1 and 33 gives 64 >> 5 = 2, while 0
    // gives 31 >> 5 = 0.
    EXPECT_EQ(BitsToWords(0), 0);
    EXPECT_EQ(BitsToWords(1), 1);
    EXPECT_EQ(BitsToWords(32), 1);
    EXPECT_EQ(BitsToWords(33), 2);
}

TEST(Md5Test, MatchesReferenceAcrossPaddingBoundaries)
{
    // Initialising and finishing with no update between them must give the digest of empty input.
    EXPECT_EQ(Md5Hex("", 0, 1), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc", 3, 3), "900150983cd24fb0d6963f7d28e17f72");
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Md5Hex(fox, 43, 43), "9e107d9d372bb6826bd81d3542a419d6");

    struct Case
    {
        size_t length;
        const char* digest;
    };
    // MD5 padding needs one marker byte and eight length bytes. At 55 bytes these exactly fill the
    // 64-byte block; at 56 they spill into a second one. Lengths 63, 64 and 65 surround the block
    // size itself.
    const Case cases[] = {
        {55, "6912ee65fff2d9f9ce2508cddf8bcda0"},   {56, "51fdd1acda72405dfdfa03fcb85896d7"},
        {63, "48a6295221902e8e0938f773a7185e72"},   {64, "b2d3f56bc197fd985d5965079b5e7148"},
        {65, "8bd7053801c768420faf816fadba971c"},   {128, "37eff01866ba3f538421b30b7cbefcac"},
        {1000, "cbecbdb0fdd5cec1e242493b6008cc79"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> data = Seq(c.length);
        // One update, and odd-sized pieces that straddle the 64-byte blocks.
        EXPECT_EQ(Md5Hex(data.data(), c.length, c.length), c.digest) << c.length;
        // With pieces of 7, the tenth covers bytes 63 to 69, so it completes one block and starts
        // the next within a single update.
        EXPECT_EQ(Md5Hex(data.data(), c.length, 7), c.digest) << c.length;
    }
}

TEST(Md5Test, ProgramCacheStampOverVersionTextWithItsNul)
{
    Md5Context ctx;
    Md5Init(&ctx);
    // Length 8 takes in the seven characters and the NUL; the next update passes ten characters
    // and leaves its NUL out. Counting either one differently changes the digest.
    Md5Update(&ctx, "5.6.0b4", 8);
    Md5Update(&ctx, "Windows 10", 10);
    uint8_t digest[16];
    Md5Final(&ctx, digest);
    const uint8_t expected[16] = {0xf7, 0x9f, 0xd6, 0xf4, 0xfc, 0xbb, 0xcc, 0x96,
                                  0xcf, 0x19, 0xd0, 0x7f, 0xe0, 0x37, 0x4d, 0xae};
    EXPECT_EQ(0, std::memcmp(digest, expected, 16));
}

TEST(SpookyHashTest, MatchesReferenceOnBothSidesOfTheShortForm)
{
    struct Case
    {
        size_t length;
        uint64_t first, second;
    };
    // The short lengths reach different tail cases: 7 and 12 end in the switch directly, 16 uses
    // the 16-byte piece with nothing left, and 31 uses it with 15 left. 191 is the last short
    // length and 192 the first long one. 192 and 288 are whole blocks with an empty tail, while
    // 500 is five blocks and a tail of 20.
    const Case cases[] = {
        {0, 0x232706FC6BF50919ull, 0x8B72EE65B4E851C7ull},   {1, 0x8AE2F41804291280ull, 0x1F315D714E2D1D29ull},
        {7, 0xDF46961A1163469Dull, 0x52A663B93D351D39ull},   {12, 0x76585DC839CDCA5Aull, 0xA74A2CCA2D7EA43Full},
        {15, 0xD9AA86DE65DC278Bull, 0xDA240564552A4A10ull},  {16, 0x340225D6331F2651ull, 0x886E7C23939A583Dull},
        {31, 0xA3962A6C761FFE09ull, 0x678FC7DA4AC3197Aull},  {32, 0x57F50B68E2623FD2ull, 0x893924EFF994198Bull},
        {47, 0xD816B2A0A787C231ull, 0xAA838809DED5E202ull},  {191, 0x71043A03B5BB462Full, 0xFE7D0AD0A893B638ull},
        {192, 0x02D13F94B2A31A54ull, 0x0EA393DB758D85D3ull}, {193, 0x3000E51613F6E430ull, 0x226030278B4737A0ull},
        {200, 0xFE37A87670835F72ull, 0xA2A00EC680624BF2ull}, {288, 0xCD1959F5C2C45178ull, 0x431A8F2961D5E22Bull},
        {500, 0x99867B08D2067F11ull, 0x743E6A44A900462Cull},
    };
    for (const Case& c : cases)
    {
        // Unaligned input as well: the hash reads words through byte copies.
        std::vector<uint8_t> storage(c.length + 1);
        const std::vector<uint8_t> data = Seq(c.length);
        std::copy(data.begin(), data.end(), storage.begin() + 1);
        // Zero seeds are set afresh for each case, because the call overwrites them with the hash.
        uint64_t a = 0, b = 0;
        SpookyHash128(storage.data() + 1, c.length, &a, &b);
        EXPECT_EQ(a, c.first) << c.length;
        EXPECT_EQ(b, c.second) << c.length;
    }
}

TEST(SpookyHashTest, SeedsAndFieldOrderChangeTheResult)
{
    // 193 bytes take the long form, so this checks how the seeds enter the twelve-word state; the
    // empty input below checks the same seeds in the short form.
    const std::vector<uint8_t> data = Seq(193);
    uint64_t a = 0x0123456789ABCDEFull, b = 0xFEDCBA9876543210ull;
    SpookyHash128(data.data(), 193, &a, &b);
    EXPECT_EQ(a, 0x2A349554FED521FAull);
    EXPECT_EQ(b, 0x856B814E67F1205Aull);

    // The previous call left its hash in both variables, so the seeds have to be restored.
    a = 0x0123456789ABCDEFull, b = 0xFEDCBA9876543210ull;
    // A null pointer works here because no byte is read at length 0; the result then depends on
    // the seeds alone.
    SpookyHash128(nullptr, 0, &a, &b);
    EXPECT_EQ(a, 0x9650BC819F542799ull);
    EXPECT_EQ(b, 0xF0D126948B81E07Full);

    // Field-by-field identity: the running pair seeds the next field.
    const char fieldA[2] = {'a', 'b'};
    // The integer is hashed as it lies in memory, which is 2A 00 00 00 on a little-endian machine.
    const uint32_t fieldB = 42;
    uint64_t ab0 = 0, ab1 = 0, ba0 = 0, ba1 = 0;
    // The same two fields go in both orders, each pair starting from zero, and the expected
    // results differ.
    SpookyHash128(fieldA, sizeof(fieldA), &ab0, &ab1);
    SpookyHash128(&fieldB, sizeof(fieldB), &ab0, &ab1);
    SpookyHash128(&fieldB, sizeof(fieldB), &ba0, &ba1);
    SpookyHash128(fieldA, sizeof(fieldA), &ba0, &ba1);
    EXPECT_EQ(ab0, 0xA13BAEABAB37D70Full);
    EXPECT_EQ(ab1, 0xC0A53C554506F598ull);
    EXPECT_EQ(ba0, 0x6A0B0B092650D327ull);
    EXPECT_EQ(ba1, 0x5C365BD654DB5161ull);
}

TEST(CityHashTest, MatchesReferenceInEveryLengthBranch)
{
    struct Case
    {
        size_t length;
        uint64_t hash;
    };
    // CityHash64 picks its method by length, with limits at 16, 32 and 64 bytes, so 16 and 17, 32
    // and 33, 64 and 65 sit on either side of each. 0, 1, 4 and 8 reach the separate cases for the
    // smallest inputs, and 128 and 200 the 64-byte loop.
    const Case cases[] = {
        {0, 0x9AE16A3B2F90404Full},  {1, 0xBE6056EDF5E94B54ull},   {4, 0x82BFFD898958E540ull},
        {8, 0xAD5A13E1E8E93B98ull},  {16, 0x0EFD25A0A34156D4ull},  {17, 0xBBB6A6F8F20D1F1Cull},
        {32, 0x1A9D8199972CDF49ull}, {33, 0x46E1378CBC22DABAull},  {64, 0xE99AB80F5EC7DCA5ull},
        {65, 0xAC589C990483DD2Eull}, {128, 0x10B153630AF1F395ull}, {200, 0xF4D24E8C7493C3D8ull},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> data = Seq(c.length);
        EXPECT_EQ(CityHash64(data.data(), c.length), c.hash) << c.length;
    }
    // Eleven characters, without the NUL.
    EXPECT_EQ(CityHash64("hello world", 11), 0x588FB7478BD6B01Bull);
}
