/*
 * Checks the Direct3D 9 token writer and reader against tokens written out by hand and against
 * each other. The kEncodings table pairs a writer callback with the tokens it should give. The
 * writer test compares the two, and the round-trip test reads the same streams, writes the
 * instructions back through Rewrite and compares again. Only the writer test looks at the expected
 * tokens, so a wrong entry there fails that test and not the round trip. The remaining reader
 * tests use streams with comments, trailing tokens or a single fault.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/d3dbytecode/Tests/D3D9Registers.h"

using namespace D3D9Registers;

namespace
{
// The instructions are held as a callback, not as a finished stream, so that both tests can replay
// them on a new writer. One case may write several instructions.
struct EncodingCase
{
    const char* assembly;
    D3D9ProgramKind kind;
    std::function<void(D3D9TokenWriter&)> write;
    std::vector<uint32_t> tokens; // after the version token, before the end token
};

const EncodingCase kEncodings[] = {
    {"mov r0, c1",
     D3D9ProgramKind::Vertex,
     [](D3D9TokenWriter& w) {
         // In 0x02000001 the opcode is 1 and bits 24-27 count the two operand tokens that follow.
         // In 0xA0E40001 bit 31 marks a parameter, the 2 in bits 28-30 is the constant register
         // type, E4 is the identity swizzle and 1 the index.
         w.Instruction(D3D9Opcode::Mov, {R(0), C(1)});
     },
     {0x02000001, 0x800F0000, 0xA0E40001}},
    {"add_sat r1.xy, -r2.zwzw, c3",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w) {
         // The destination has its mask 3 in bits 16-19 and saturate in bit 20. A swizzle takes
         // two bits per component, x lowest: zwzw is 2 + 3*4 + 2*16 + 3*64 = 0xEE. The negation is
         // the 1 in bits 24-27.
         w.Instruction(D3D9Opcode::Add, {R(1).Mask(3).Saturate(), R(2).Swizzle(2, 3, 2, 3).Negate(), C(3)});
     },
     {0x03000002, 0x80130001, 0x81EE0002, 0xA0E40003}},
    {"mov r0, -|r1|",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w) {
         // Both calls end up in one modifier field, as the value 0xC in bits 24-27.
         w.Instruction(D3D9Opcode::Mov, {R(0), R(1).Absolute().Negate()});
     },
     {0x02000001, 0x800F0000, 0x8CE40001}},
    {"mov r0, c4[a0.y]",
     D3D9ProgramKind::Vertex,
     [](D3D9TokenWriter& w) {
         // Bit 13 (0x2000) marks the operand as relative and adds an address token after it, so
         // the length is 3 where a plain mov has 2. The 0x55 there is y in four places.
         w.Instruction(D3D9Opcode::Mov, {R(0), C(4).Relative(1)});
     },
     {0x03000001, 0x800F0000, 0xA0E42004, 0xB0550000}},
    {"mov o[aL], r0",
     D3D9ProgramKind::Vertex,
     [](D3D9TokenWriter& w) {
         // A register type above 7 is split: its low three bits go to bits 28-30 and the rest to
         // bits 11-12. The type of aL is 15, which gives 7 above and 0x800 below. The address
         // token directly follows its own operand, here the destination, and so comes before r0.
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0).Relative(0, kD3D9Loop), R(0)});
     },
     {0x03000001, 0xE00F2000, 0xF0000800, 0x80E40000}},
    {"dcl_texcoord1 v2.xy",
     D3D9ProgramKind::Vertex,
     [](D3D9TokenWriter& w) { w.Declare(kD3D9UsageTexCoord, 1, D3D9Register(kD3D9Input, 2).Mask(3)); },
     {0x0200001F, 0x80010005, 0x90030002}},
    {"dcl_2d s0 / dcl_cube s1",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w)
     {
         w.DeclareSampler(0);
         // The texture type sits in bits 27-30: 3 << 27 is 0x18000000, and with the parameter bit
         // 0x98000000. The call without a type gives a 2D texture.
         w.DeclareSampler(1, kD3D9TextureCube);
     },
     {0x0200001F, 0x90000000, 0xA00F0800, 0x0200001F, 0x98000000, 0xA00F0801}},
    {"def c5, 1, 0.5, 0, -1",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w) { w.DefineFloat(5, 1, 0.5f, 0, -1); },
     {0x05000051, 0xA00F0005, 0x3F800000, 0x3F000000, 0, 0xBF800000}},
    {"defi i2, 3, 0, 1, 0 / defb b1, true",
     D3D9ProgramKind::Vertex,
     [](D3D9TokenWriter& w)
     {
         w.DefineInt(2, 3, 0, 1, 0);
         // A bool definition has one value token and so length 2, against four values and length 5
         // for the int.
         w.DefineBool(1, true);
     },
     {0x05000030, 0xF00F0002, 3, 0, 1, 0, 0x0200002F, 0xE00F0801, 1}},
    {"texldb r0, r1, s2",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w) {
         // The controls go to bits 16-23, so the biased read keeps the opcode 0x42 and differs
         // only by the 2 there.
         w.Instruction(D3D9Opcode::TexLd, {R(0), R(1), D3D9Register(kD3D9Sampler, 2)}, kD3D9TexLdBias);
     },
     {0x03020042, 0x800F0000, 0x80E40001, 0xA0E40802}},
    {"ifc_lt r0.x, c0.x / endif",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w)
     {
         // The comparison uses the same control field. There is no destination, so bits 16-23 of
         // both operands are a swizzle, and 0 means xxxx, not an empty write mask.
         w.Instruction(D3D9Opcode::IfC, {R(0).Replicate(0), C(0).Replicate(0)}, kD3D9Less);
         w.Instruction(D3D9Opcode::EndIf, {});
     },
     {0x02040029, 0x80000000, 0xA0000000, 0x0000002B}},
    {"(p0) mov r0, r1",
     D3D9ProgramKind::Pixel,
     [](D3D9TokenWriter& w) {
         // Bit 28 of the instruction token is set, and the predicate's token stands between
         // destination and source. The length of 3 counts it.
         w.Predicated(D3D9Opcode::Mov, D3D9Register(kD3D9Predicate, 0), {R(0), R(1)});
     },
     {0x13000001, 0x800F0000, 0xB0E41000, 0x80E40001}},
};
} // namespace

TEST(D3D9TokenWriterTest, VersionTokensNameTheStageAndTheEndTokenClosesOnce)
{
    D3D9TokenWriter vs(D3D9ProgramKind::Vertex);
    EXPECT_EQ(vs.Finish(), (std::vector<uint32_t>{0xFFFE0300, kD3D9EndToken}));
    // A second Finish must not append another end token; the round-trip test relies on this when
    // it calls Finish twice on one writer.
    EXPECT_EQ(vs.Finish().size(), 2u);
    D3D9TokenWriter ps(D3D9ProgramKind::Pixel, 2, 0);
    EXPECT_EQ(ps.Finish(), (std::vector<uint32_t>{0xFFFF0200, kD3D9EndToken}));
}

TEST(D3D9TokenWriterTest, InstructionsEncodeAsTheAssemblyReads)
{
    for (const EncodingCase& c : kEncodings)
    {
        D3D9TokenWriter w(c.kind);
        c.write(w);
        const std::vector<uint32_t>& all = w.Finish();
        // The version and end tokens are cut off here, so the table entries need not repeat them
        // for each stage.
        EXPECT_EQ(std::vector<uint32_t>(all.begin() + 1, all.end() - 1), c.tokens) << c.assembly;
    }
}

namespace
{
bool Read(const std::vector<uint32_t>& tokens, D3D9Program& program, std::string& reason)
{
    return ReadD3D9Program(reinterpret_cast<const uint8_t*>(tokens.data()), tokens.size() * 4, program, reason);
}

// Writes an instruction back from what the reader gave.
void Rewrite(const D3D9Instruction& ins, D3D9TokenWriter& w)
{
    const D3D9Operand* s = ins.sources;
    // Declarations and definitions come first because their data is in the usage, texture type or
    // literal fields and not in the sources. Predicated instructions are tested before the general
    // destination branch, since a predicated mov has a destination too and would lose its
    // predicate there.
    if (ins.opcode == D3D9Opcode::Dcl)
    {
        if (ins.destination.type == kD3D9Sampler)
            w.DeclareSampler(ins.destination.index, ins.textureType);
        else
            w.Declare(ins.usage, ins.usageIndex, ins.destination);
    }
    else if (ins.opcode == D3D9Opcode::Def)
    {
        float v[4];
        // The literals are raw token bits, so they are copied and not converted: 0x3F000000 must
        // come back as 0.5, not as 1056964608.
        std::memcpy(v, ins.literal, 16);
        w.DefineFloat(ins.destination.index, v[0], v[1], v[2], v[3]);
    }
    else if (ins.opcode == D3D9Opcode::DefI)
        w.DefineInt(ins.destination.index, int32_t(ins.literal[0]), int32_t(ins.literal[1]), int32_t(ins.literal[2]),
                    int32_t(ins.literal[3]));
    else if (ins.opcode == D3D9Opcode::DefB)
        w.DefineBool(ins.destination.index, ins.literal[0] != 0);
    else if (ins.predicated)
        w.Predicated(ins.opcode, ins.predicate, {ins.destination, s[0]});
    else if (ins.hasDestination)
    {
        // An initializer list has a fixed size, so each source count needs its own call. A surplus
        // operand would change the length in the instruction token.
        if (ins.sourceCount == 1)
            w.Instruction(ins.opcode, {ins.destination, s[0]}, ins.controls);
        else if (ins.sourceCount == 2)
            w.Instruction(ins.opcode, {ins.destination, s[0], s[1]}, ins.controls);
        else
            w.Instruction(ins.opcode, {ins.destination, s[0], s[1], s[2]}, ins.controls);
    }
    else if (ins.sourceCount == 2)
        w.Instruction(ins.opcode, {s[0], s[1]}, ins.controls);
    else
        w.Instruction(ins.opcode, {}, ins.controls);
}
} // namespace

TEST(D3D9TokenReaderTest, ReadingAndRewritingGivesTheSameTokens)
{
    for (const EncodingCase& c : kEncodings)
    {
        D3D9TokenWriter w(c.kind);
        c.write(w);
        D3D9Program program;
        std::string reason;
        ASSERT_TRUE(Read(w.Finish(), program, reason)) << c.assembly << ": " << reason;
        EXPECT_EQ(program.kind, c.kind);
        // The writers here are built without a version, which gives 3.0.
        EXPECT_EQ(program.major, 3u);
        D3D9TokenWriter again(c.kind);
        for (const D3D9Instruction& ins : program.instructions)
            Rewrite(ins, again);
        EXPECT_EQ(again.Finish(), w.Finish()) << c.assembly;
    }
}

TEST(D3D9TokenReaderTest, CommentsAreSkippedAndTokensAfterTheEndIgnored)
{
    D3D9TokenWriter w(D3D9ProgramKind::Vertex, 2, 0);
    w.Comment({0x42415443, 0xFFFFFFFF, kD3D9EndToken}); // an end token inside a comment is not the end
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9RasterOut, kD3D9RasterPosition), D3D9Register(kD3D9Input, 0)});
    // A copy, so that a token can be added behind the end token that Finish wrote.
    std::vector<uint32_t> tokens = w.Finish();
    tokens.push_back(0x12345678);
    D3D9Program program;
    std::string reason;
    ASSERT_TRUE(Read(tokens, program, reason)) << reason;
    // A count of one shows that neither the comment's contents nor the trailing token was read as
    // an instruction.
    ASSERT_EQ(program.instructions.size(), 1u);
    EXPECT_EQ(program.instructions[0].destination.type, kD3D9RasterOut);
    EXPECT_EQ(program.instructions[0].sources[0].type, kD3D9Input);
}

TEST(D3D9TokenReaderTest, MalformedStreamsAreRefusedWithAReason)
{
    struct Refusal
    {
        std::vector<uint32_t> tokens;
        const char* reason;
    };
    // Lengths cause several of these faults: mov takes two operand tokens, so 0x01000001 announces
    // too few and 0x03000001 too many unless one operand is relative. 0x0005FFFE is a comment of
    // five tokens with only two left in the stream.
    const Refusal refusals[] = {
        {{}, "no version token at token 0"},
        {{0xFFFD0300, kD3D9EndToken}, "neither a vertex nor a pixel program"},
        {{0xFFFE0101, kD3D9EndToken}, "shader model other than 2.0, 2.x or 3.0"},
        {{0xFFFF0300}, "no end token at token 1"},
        {{0xFFFF0300, 0x02000001, 0x800F0000}, "instruction runs past the stream at token 1"},
        {{0xFFFF0300, 0x00000077, kD3D9EndToken}, "unknown opcode at token 1"},
        {{0xFFFF0300, 0x80000001, kD3D9EndToken}, "instruction token with reserved bits set"},
        {{0xFFFF0300, 0x02000001, 0x000F0000, 0x80E40001, kD3D9EndToken}, "operand token without its parameter bit"},
        {{0xFFFF0300, 0x01000001, 0x800F0000, kD3D9EndToken}, "fewer operands than the instruction takes"},
        {{0xFFFF0300, 0x03000001, 0x800F0000, 0x80E40001, 0x80E40001, kD3D9EndToken},
         "more operands than the instruction takes"},
        {{0xFFFF0300, 0x02000001, 0x80000000, 0x80E40001, kD3D9EndToken}, "destination with an empty write mask"},
        {{0xFFFF0300, 0x02000001, 0x800F0000, 0x8FE40001, kD3D9EndToken}, "unknown source modifier"},
        {{0xFFFF0300, 0x02000001, 0x800F0000, 0x80E41801 | 0x70000000, kD3D9EndToken}, "unknown register type"},
        {{0xFFFE0300, 0x02000001, 0x800F0000, 0xA0E42004, kD3D9EndToken}, "relative operand without its address token"},
        {{0xFFFE0300, 0x03000001, 0x800F0000, 0xA0E42004, 0x80000000, kD3D9EndToken},
         "relative address is neither a0 nor aL"},
        {{0xFFFF0300, 0x03000001, 0x800F0000, 0xA0E42004, 0xB0000000, kD3D9EndToken},
         "relative address is neither a0 nor aL"}, // pixel programs have no a0
        {{0xFFFE0300, 0x03000001, 0x800F2000, 0xB0000000, 0x80E40000, kD3D9EndToken},
         "relative destination other than a vs_3_0 output"},
        {{0xFFFF0300, 0x0200001F, 0xA8000000, 0xA00F0800, kD3D9EndToken}, "sampler of an unknown texture type"},
        {{0xFFFE0300, 0x0200001F, 0x8000001F, 0x900F0000, kD3D9EndToken}, "declaration of an unknown usage"},
        {{0xFFFF0300, 0x03000051, 0xA00F0005, 0, 0, kD3D9EndToken}, "definition without its values"},
        {{0xFFFF0300, 0x03000001, 0x800F0000, 0xA0E40000, 0xA0E40000, kD3D9EndToken},
         "more operands than the instruction takes"},
        {{0xFFFF0300, 0x13000001, 0x800F0000, 0x80E40002, 0x80E40001, kD3D9EndToken}, "predicate that is not p0"},
        {{0xFFFF0300, 0x0005FFFE, 0, kD3D9EndToken}, "comment runs past the stream"},
    };
    for (const Refusal& r : refusals)
    {
        D3D9Program program;
        std::string reason;
        EXPECT_FALSE(Read(r.tokens, program, reason)) << r.reason;
        // The wanted text may be just a part of the reason, as several entries leave out the token
        // position.
        EXPECT_NE(reason.find(r.reason), std::string::npos)
            << "wanted \"" << r.reason << "\", got \"" << reason << "\"";
        // A refused stream must not leave a partly read instruction behind for the caller.
        EXPECT_TRUE(program.instructions.empty());
    }
    // The first four bytes are a valid ps_3_0 version token in little-endian order, so only the
    // two left-over bytes can be the cause of the refusal.
    const uint8_t ragged[6] = {0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF};
    D3D9Program program;
    std::string reason;
    EXPECT_FALSE(ReadD3D9Program(ragged, sizeof ragged, program, reason));
    EXPECT_EQ(reason, "stream of 6 bytes is not whole tokens");
}
