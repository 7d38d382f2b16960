/*
 * Compares the tokens DXBCTokenWriter produces with hand-written words, one table row per line of
 * shader assembly. A row's function drives a fresh pixel-shader writer, and the words left after
 * the two framing tokens are compared with the row's list. The framing tokens have a test of their
 * own, so the rows stay independent of program type and stream length.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCTokenWriter.h"

namespace
{
// The tokens one call adds after the version and length tokens.
std::vector<uint32_t> Tokens(const std::function<void(DXBCTokenWriter&)>& write)
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    write(w);
    // Finish gives a reference into the local writer, so the words are copied out before it goes
    // away.
    const std::vector<uint32_t>& all = w.Finish();
    return std::vector<uint32_t>(all.begin() + 2, all.end());
}

struct EncodingCase
{
    // Printed when the row fails; it takes no part in the comparison.
    const char* assembly;
    std::function<void(DXBCTokenWriter&)> write;
    std::vector<uint32_t> tokens;
};
} // namespace

TEST(DXBCTokenWriterTest, TheVersionAndLengthTokensFrameTheStream)
{
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.Instruction(DXBCOpcode::Ret, {});
    // The version token holds the program type in its high half and the version below, so
    // 0x00010050 is vertex 5.0. The length counts every word including the two framing ones: 2 + 1
    // = 3. In 0x0100003E the top byte is the instruction's own length, 1, and the low bits are the
    // opcode.
    EXPECT_EQ(w.Finish(), (std::vector<uint32_t>{0x00010050, 3, 0x0100003E}));
    DXBCTokenWriter old(DXBCProgramType::Pixel, 4, 0);
    // An empty program still has both framing tokens, which gives a length of 2.
    EXPECT_EQ(old.Finish(), (std::vector<uint32_t>{0x00000040, 2}));
}

TEST(DXBCTokenWriterTest, InstructionsAndDeclarationsEncodeAsTheAssemblyReads)
{
    // In the first word of a row, bits 24 and up hold the length in words, operands included, and
    // the low bits hold the opcode. Flags sit between them: 0x2000 is saturate, 0x40000 the
    // non-zero test, and 0x800 marks a dynamically indexed constant buffer. Resource dimension and
    // interpolation start at bit 11, so 0x1800 is dimension 3, a 2D texture.
    const EncodingCase cases[] = {
        {"mov o0.xyzw, v0.xyzw",
         [](DXBCTokenWriter& w) {
             w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCInput(0)});
         },
         {0x05000036, 0x001020F2, 0, 0x00101E46, 0}},
        {"add_sat r1.xy, -|r2.zwzw|, l(1.0)",
         [](DXBCTokenWriter& w)
         {
             // The modifiers go into an extra word, announced by the top bit of 0x80100EE6: 0xC1
             // means negate and absolute together. The length is 1 + 2 + 3 + 2 = 8. The swizzle
             // zwzw packs two bits per component, 2 + 12 + 32 + 192 = 0xEE.
             w.Instruction(DXBCOpcode::Add,
                           {DXBCTemp(1).Mask(3), DXBCTemp(2).Swizzle(2, 3, 2, 3).Absolute().Negate(), DXBCImmediate(1)},
                           kDXBCSaturate);
         },
         {0x08002000, 0x00100032, 1, 0x80100EE6, 0xC1, 2, 0x00004001, 0x3F800000}},
        {"mov r0.xyzw, cb0[r1.x + 4].xyzw",
         [](DXBCTokenWriter& w) {
             // The constant takes five words: the operand, buffer 0, the fixed offset 4, and then
             // r1.x as a nested two-word operand.
             w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0), DXBCConstant(0, 4).Relative(1, 1, 0)});
         },
         {0x08000036, 0x001000F2, 0, 0x06208E46, 0, 4, 0x0010000A, 1}},
        {"mov o0.xyzw, l(1, 0.5, 0.25, 1)",
         [](DXBCTokenWriter& w) {
             w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCImmediate(1, 0.5f, 0.25f, 1)});
         },
         {0x08000036, 0x001020F2, 0, 0x00004002, 0x3F800000, 0x3F000000, 0x3E800000, 0x3F800000}},
        {"mov r3.w, r0.x",
         [](DXBCTokenWriter& w) {
             // The same Select encodes differently by position. As the destination it becomes a
             // write mask, 1 << 3 = 8 in 0x82; as a source it becomes a single-component select,
             // 0x0A.
             w.Instruction(DXBCOpcode::Mov, {DXBCTemp(3).Select(3), DXBCTemp(0).Select(0)});
         },
         {0x05000036, 0x00100082, 3, 0x0010000A, 0}},
        {"sample o0.xyzw, v1.xyyy, t0.xyzw, s0",
         [](DXBCTokenWriter& w)
         {
             // The swizzle xyyy packs to 0x54. The sampler operand carries no components, hence
             // the zero low bits of 0x00106000.
             w.Instruction(DXBCOpcode::Sample, {DXBCOutput(0), DXBCInput(1).Swizzle(0, 1, 1, 1),
                                                DXBCResourceRegister(0), DXBCSamplerRegister(0)});
         },
         {0x09000045, 0x001020F2, 0, 0x00101546, 1, 0x00107E46, 0, 0x00106000, 0}},
        {"if_nz r0.x",
         [](DXBCTokenWriter& w) { w.Instruction(DXBCOpcode::If, {DXBCTemp(0).Select(0)}, kDXBCTestNonZero); },
         {0x0304001F, 0x0010000A, 0}},
        {"dcl_globalFlags refactoringAllowed",
         [](DXBCTokenWriter& w) { w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed); },
         {0x0100086A}},
        {"dcl_constantbuffer cb0[4], immediateIndexed",
         [](DXBCTokenWriter& w) { w.DeclareConstantBuffer(0, 4); },
         {0x04000059, 0x00208E46, 0, 4}},
        {"dcl_constantbuffer cb2[3], dynamicIndexed",
         [](DXBCTokenWriter& w) { w.DeclareConstantBuffer(2, 3, true); },
         {0x04000859, 0x00208E46, 2, 3}},
        {"dcl_sampler s1, mode_default", [](DXBCTokenWriter& w) { w.DeclareSampler(1); }, {0x0300005A, 0x00106000, 1}},
        {"dcl_resource_texture2d (float,float,float,float) t0",
         [](DXBCTokenWriter& w) { w.DeclareResource(0, DXBCResourceDimension::Texture2D); },
         {0x04001858, 0x00107000, 0, 0x5555}},
        {"dcl_input_ps linear v1.xy",
         [](DXBCTokenWriter& w) { w.DeclarePixelInput(1, 3, DXBCInterpolation::Linear); },
         {0x03001062, 0x00101032, 1}},
        {"dcl_input_sgv v2.x, vertex_id",
         [](DXBCTokenWriter& w) { w.DeclareInputSystemValue(2, 1, kDXBCNameVertexId); },
         {0x04000060, 0x00101012, 2, 6}},
        {"dcl_output_siv o0.xyzw, position",
         [](DXBCTokenWriter& w) { w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition); },
         {0x04000067, 0x001020F2, 0, 1}},
        {"dcl_temps 2", [](DXBCTokenWriter& w) { w.DeclareTemps(2); }, {0x02000068, 2}},
        {"dcl_uav_raw u0", [](DXBCTokenWriter& w) { w.DeclareRawUnorderedAccess(0); }, {0x0300009D, 0x0011E000, 0}},
        {"dcl_uav_typed_texture2d (float,float,float,float) u0",
         [](DXBCTokenWriter& w) { w.DeclareTypedUnorderedAccess(0, DXBCResourceDimension::Texture2D); },
         {0x0400189C, 0x0011E000, 0, 0x5555}},
        {"dcl_input vThreadID.xy", [](DXBCTokenWriter& w) { w.DeclareThreadIdInput(0x3); }, {0x0200005F, 0x00020032}},
        {"dcl_resource_structured t1, 16",
         [](DXBCTokenWriter& w) { w.DeclareStructuredResource(1, 16); },
         {0x040000A2, 0x00107000, 1, 16}},
        {"store_raw u0.xyzw, r0.x, r1.xyzw",
         [](DXBCTokenWriter& w) {
             // As a destination the view operand has a full write mask, 0x0011E0F2, whereas its
             // declaration above uses the bare 0x0011E000.
             w.Instruction(DXBCOpcode::StoreRaw, {DXBCUnorderedAccess(0), DXBCTemp(0).Select(0), DXBCTemp(1)});
         },
         {0x070000A6, 0x0011E0F2, 0, 0x0010000A, 0, 0x00100E46, 1}},
    };
    for (const EncodingCase& c : cases)
        EXPECT_EQ(Tokens(c.write), c.tokens) << c.assembly;
}
