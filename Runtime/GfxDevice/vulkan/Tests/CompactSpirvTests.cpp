/*
 * Checks the compact SPIR-V decoder against streams encoded by hand. Stream writes a 24-byte
 * header and then instructions as varints, raw words or bytes; Decode asks for the declared size,
 * decodes into a buffer with a guard word behind it and returns the words. Tests with known output
 * compare them with the plain five-word header plus the expected instructions, and set the
 * declared size at byte 20 once those words are counted. The others feed bad headers, cut or
 * mismatched streams and pseudo-random bytes.
 */
#include "Runtime/GfxDevice/vulkan/CompactSpirv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a compact stream byte by byte.
struct Stream
{
    std::vector<uint8_t> bytes;

    // declaredSize is the decoded size in bytes including the five-word plain header, so a module
    // without instructions declares 20. It is the sixth word and starts at byte 20.
    explicit Stream(uint32_t declaredSize, uint32_t version = 0x00010000)
    {
        Word(kCompactSpirvMagic);
        Word(version);
        Word(0x00080001); // generator
        Word(40);         // id bound
        Word(0);          // schema
        Word(declaredSize);
    }
    // Lowest byte first: 0x6E69616D is stored as 6D 61 69 6E, the text "main".
    Stream& Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
        return *this;
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 0x113 becomes
    // 0x93 0x02. The loop tests at its end so that 0 still writes one byte.
    Stream& Varint(uint32_t v)
    {
        do
        {
            const uint8_t low = v & 0x7F;
            v >>= 7;
            bytes.push_back(v ? (low | 0x80) : low);
        } while (v);
        return *this;
    }
    Stream& Byte(uint8_t b)
    {
        bytes.push_back(b);
        return *this;
    }
};

const std::vector<uint32_t> kModuleHeader = {0x07230203, 0x00010000, 0x00080001, 40, 0};

std::vector<uint32_t> Decode(const Stream& s, bool* ok)
{
    const size_t size = CompactSpirvDecodedSize(s.bytes.data(), s.bytes.size());
    // The extra last word is the guard. For a size that is not a multiple of 4 the division rounds
    // down: 30 gives 7 + 1 words, so filling all 30 bytes would already touch the guard.
    std::vector<uint32_t> out(size / 4 + 1, 0xCCCCCCCC);
    *ok = DecodeCompactSpirv(s.bytes.data(), s.bytes.size(), out.data(), size);
    EXPECT_EQ(out.back(), 0xCCCCCCCCu) << "wrote past the declared size";
    out.pop_back();
    return out;
}

std::vector<uint32_t> WithHeader(std::vector<uint32_t> words)
{
    std::vector<uint32_t> all = kModuleHeader;
    all.insert(all.end(), words.begin(), words.end());
    return all;
}
} // namespace

TEST(CompactSpirvTest, HeaderValidation)
{
    Stream good(20);
    EXPECT_EQ(CompactSpirvDecodedSize(good.bytes.data(), good.bytes.size()), 20u);
    // Version 0x00010100 is accepted as well, while 0x00010200 below is refused.
    EXPECT_EQ(CompactSpirvDecodedSize(Stream(20, 0x00010100).bytes.data(), 24), 20u);

    EXPECT_EQ(CompactSpirvDecodedSize(nullptr, 24), 0u);
    // One byte short of the 24-byte header.
    EXPECT_EQ(CompactSpirvDecodedSize(good.bytes.data(), 23), 0u);
    const Stream newer(20, 0x00010200);
    EXPECT_EQ(CompactSpirvDecodedSize(newer.bytes.data(), newer.bytes.size()), 0u);
    Stream plain(20);
    plain.bytes[0] = 0x03; // plain SPIR-V starts with its own magic
    EXPECT_EQ(CompactSpirvDecodedSize(plain.bytes.data(), plain.bytes.size()), 0u);

    uint32_t out[8];
    EXPECT_FALSE(DecodeCompactSpirv(newer.bytes.data(), newer.bytes.size(), out, sizeof(out)));
    EXPECT_FALSE(DecodeCompactSpirv(plain.bytes.data(), plain.bytes.size(), out, sizeof(out)));
    EXPECT_FALSE(DecodeCompactSpirv(good.bytes.data(), good.bytes.size(), nullptr, 20));
    EXPECT_FALSE(DecodeCompactSpirv(good.bytes.data(), good.bytes.size(), out, 16)); // too small
    const Stream zero(0);
    EXPECT_FALSE(DecodeCompactSpirv(zero.bytes.data(), zero.bytes.size(), out, sizeof(out)));
}

TEST(CompactSpirvTest, HeaderOnlyModule)
{
    bool ok = false;
    EXPECT_EQ(Decode(Stream(20), &ok), kModuleHeader);
    EXPECT_TRUE(ok);
    // An empty stream must declare exactly the five header words.
    Decode(Stream(24), &ok);
    EXPECT_FALSE(ok);
    // 16 bytes could not even hold the plain header.
    Decode(Stream(16), &ok);
    EXPECT_FALSE(ok);
}

TEST(CompactSpirvTest, ResultIdsAndDecorationTargetsAreDeltaCoded)
{
    // The size is not known yet; byte 20 is filled in below.
    Stream s(0);
    s.Varint(0x111).Varint(1);                     // OpCapability Shader: varint operand
    s.Varint(0x113).Varint(2);                     // %1 = OpTypeVoid (zigzag +1)
    // The first varint holds the low four opcode bits, then four length bits, then the upper
    // opcode bits: 0x221 is opcode 0x21 with length 2, so 3 words. The type operand counts back
    // from the new result: 2 - 1 = %1.
    s.Varint(0x221).Varint(2).Varint(1);           // %2 = OpTypeFunction %1
    s.Varint(0x113).Varint(1);                     // %1 again: result ids may go down (zigzag -1)
    s.Varint(0x113).Varint(12);                    // %7 (+6)
    s.Varint(0x113).Varint(3);                     // %5 (-2)
    s.Varint(0x10).Varint(5).Varint(30).Varint(0); // code 0 = OpDecorate %5 Location 0
    // Targets count up from the previous decoration's target, without zigzag: 5 + 2 = 7.
    s.Varint(0x10).Varint(2).Varint(30).Varint(1); // OpDecorate %7 Location 1
    const std::vector<uint32_t> expected = WithHeader({
        0x00020011, 1,        //
        0x00020013, 1,        //
        0x00030021, 2, 1,     //
        0x00020013, 1,        //
        0x00020013, 7,        //
        0x00020013, 5,        //
        0x00040047, 5, 30, 0, //
        0x00040047, 7, 30, 1, //
    });
    // Sets only the lowest byte of the size, which is enough below 256: 26 words make 104 bytes.
    s.bytes[20] = static_cast<uint8_t>(expected.size() * 4);
    bool ok = false;
    EXPECT_EQ(Decode(s, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST(CompactSpirvTest, DeltaOperandsRawOperandsAndSwappedCodes)
{
    Stream s(0);
    s.Varint(0x113).Varint(20);                             // %10 = OpTypeVoid
    s.Varint(0x01).Varint(3).Varint(2).Varint(4);           // code 1 = %11 = OpLoad %3 %7 (pointer 11 - 4)
    // The result moves on to %12 and the pointer is 12 - 1 = %11; the trailing 2 is taken as it
    // is.
    s.Varint(0x11).Varint(3).Varint(2).Varint(1).Varint(2); // OpLoad with a memory-access operand
    // Operand deltas are subtracted from the latest result, so a forward branch needs a negative
    // one: 12 - (-2) = 14.
    s.Varint(0xF19).Varint(3);                              // OpBranch %14: zigzag delta -2 from %12
    s.Varint(0x407);                                        // code 71 = OpNop
    s.Varint(0x35).Word(1).Word(0x6E69616D).Word(0);        // OpName %1 "main": raw words
    const std::vector<uint32_t> expected = WithHeader({
        0x00020013,
        10, //
        0x0004003D,
        3,
        11,
        7, //
        0x0005003D,
        3,
        12,
        11,
        2, //
        0x000200F9,
        14,         //
        0x00010000, //
        0x00040005,
        1,
        0x6E69616D,
        0,
    });
    s.bytes[20] = static_cast<uint8_t>(expected.size() * 4);
    bool ok = false;
    EXPECT_EQ(Decode(s, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST(CompactSpirvTest, CompactVectorShuffleComponents)
{
    Stream s(0);
    s.Varint(0x113).Varint(20);                                        // %10
    // The byte holds two bits per component from the top: 0x40 is 01 00 00 00, and the first two
    // pairs give 1 and 0.
    s.Varint(0x2D).Varint(4).Varint(2).Varint(1).Varint(2).Byte(0x40); // 2 components: 1, 0
    s.Varint(0x4D).Varint(4).Varint(2).Varint(1).Varint(1).Byte(0xE4); // 4 components: 3, 2, 1, 0
    // A byte has room for four components only, so a fifth switches the whole list to varints.
    s.Varint(0x5D).Varint(4).Varint(2).Varint(1).Varint(1);            // 5 components: varints
    for (uint32_t c : {0u, 1u, 2u, 3u, 0xFFFFFFFFu})
        s.Varint(c);
    const std::vector<uint32_t> expected = WithHeader({
        0x00020013, 10,                                     //
        0x0007004F, 4,  11, 10, 9,  1, 0,                   //
        0x0009004F, 4,  12, 11, 11, 3, 2, 1, 0,             //
        0x000A004F, 4,  13, 12, 12, 0, 1, 2, 3, 0xFFFFFFFF, //
    });
    s.bytes[20] = static_cast<uint8_t>(expected.size() * 4);
    bool ok = false;
    EXPECT_EQ(Decode(s, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST(CompactSpirvTest, TruncatedOrOversizedStreamsFail)
{
    // A raw operand cut short by the end of the stream.
    Stream raw(36);
    raw.Varint(0x35).Word(1).Word(0x6E69616D).Byte(0);
    bool ok = true;
    Decode(raw, &ok);
    EXPECT_FALSE(ok);

    // Varint operands cut short read as 0, so the size decides.
    Stream cut(36);
    // The missing operand still yields a full instruction, 20 + 12 = 32 bytes, which is not the
    // declared 36.
    cut.Varint(0x221).Varint(2);
    Decode(cut, &ok);
    EXPECT_FALSE(ok);

    // More instructions than the declared size: stops at the declared size.
    Stream longer(28);
    // The first instruction already fills 20 + 8 = 28 bytes, so the second is left over.
    longer.Varint(0x113).Varint(2).Varint(0x113).Varint(2);
    Decode(longer, &ok);
    EXPECT_FALSE(ok);

    // Declared size not a whole number of words.
    Stream odd(30);
    odd.Varint(0x113).Varint(2);
    Decode(odd, &ok);
    EXPECT_FALSE(ok);
}

TEST(CompactSpirvTest, ArbitraryBytesNeverWritePastTheDeclaredSize)
{
    // A fixed seed repeats the same streams on each run, so a failure can be reproduced. It must
    // not be 0, from which these shifts and xors never move away.
    uint32_t state = 0x12345678;
    auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 2000; ++round)
    {
        // Declares 20 to 144 bytes, always whole words and never less than the header.
        Stream s(20 + 4 * (next() % 32));
        const size_t length = next() % 64;
        for (size_t i = 0; i < length; ++i)
            s.Byte(static_cast<uint8_t>(next()));
        bool ok;
        Decode(s, &ok); // checks the guard word
    }
}
