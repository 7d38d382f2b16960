/*
 * Translates small Direct3D 9 programs into DXBC containers and checks the results at several
 * levels. Translate runs a table entry through the token writer and the translator. The containers
 * then go to vkd3d and spirv-val where those are installed, to SignatureOf for the names and
 * registers of inputs and outputs, or to a scan for discard tokens. The last test checks that
 * untranslatable programs are refused with an exact reason and an emptied container.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/d3dbytecode/Tests/D3D9Registers.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dbytecode/Tests/Vkd3dCompile.h"

using namespace D3D9Registers;

namespace
{
struct Program
{
    const char* name;
    D3D9ProgramKind kind;
    uint32_t major;
    std::function<void(D3D9TokenWriter&)> write;
    // The alpha test's function and reference value, which are not part of the token stream.
    // Functions 0 and 8 add no discard, as the alpha test below checks.
    D3D9TranslationOptions options;
};

// A vs_3_0 program of the composer's shape: a matrix transform, the
// half-pixel fix through c255, a normal and two texture coordinates.
void WriteTransformVertex(D3D9TokenWriter& w)
{
    w.Declare(kD3D9UsagePosition, 0, V(0));
    w.Declare(kD3D9UsageNormal, 0, V(1).Mask(7));
    w.Declare(kD3D9UsageTexCoord, 0, V(2).Mask(3));
    w.Declare(kD3D9UsagePosition, 0, O(0));
    w.Declare(kD3D9UsageTexCoord, 0, O(1).Mask(3));
    w.Declare(kD3D9UsageTexCoord, 1, O(2).Mask(7));
    w.DefineFloat(200, 0.5f, 1, 0, 0);
    // The matrix takes four constants, c0 to c3, which is why the 3x3 matrix further down starts
    // at c4.
    w.Instruction(D3D9Opcode::M4x4, {R(0), V(0), C(0)});
    // The offset is multiplied by w so that the later divide by w leaves it constant on screen:
    // with an offset of 0.01 and w of 2, 0.02 is added and 0.02 / 2 is 0.01 again.
    w.Instruction(D3D9Opcode::Mad, {R(0).Mask(3), C(255), R(0).Replicate(3), R(0)});
    w.Instruction(D3D9Opcode::Mov, {O(0), R(0)});
    w.Instruction(D3D9Opcode::Mul, {O(1).Mask(3), V(2), C(200)});
    w.Instruction(D3D9Opcode::Nrm, {R(1).Mask(7), V(1)});
    w.Instruction(D3D9Opcode::M3x3, {O(2).Mask(7), R(1), C(4)});
}

// The tests below pick entries by position (0, 2 and 5 for signatures, 4 for the alpha test), so a
// new program belongs at the end.
const Program kPrograms[] = {
    {"vs_3_0 transform", D3D9ProgramKind::Vertex, 3, WriteTransformVertex, {}},
    {"vs_3_0 skinning by a0 and a loop over aL",
     D3D9ProgramKind::Vertex,
     3,
     [](D3D9TokenWriter& w)
     {
         w.Declare(kD3D9UsagePosition, 0, V(0));
         w.Declare(kD3D9UsageBlendIndices, 0, V(1));
         w.Declare(kD3D9UsageColor, 0, V(2));
         w.Declare(kD3D9UsagePosition, 0, O(0));
         w.Declare(kD3D9UsageColor, 0, O(1));
         // Count 3, start 0 and step 1: the loop runs with aL at 0, 1 and 2, and the relative read
         // in it adds c20, c21 and c22.
         w.DefineInt(0, 3, 0, 1, 0);
         // The address register must be loaded before the relative read of c8 that follows.
         w.Instruction(D3D9Opcode::MovA, {D3D9Register(kD3D9Address, 0).Mask(1), V(1)});
         w.Instruction(D3D9Opcode::Dp4, {R(0).Mask(1), V(0), C(8).Relative(0)});
         w.Instruction(D3D9Opcode::Mov, {R(1), C(0)});
         w.Instruction(D3D9Opcode::Loop, {D3D9Register(kD3D9Loop, 0), D3D9Register(kD3D9ConstInt, 0)});
         w.Instruction(D3D9Opcode::Add, {R(1), R(1), C(20).Relative(0, kD3D9Loop)});
         w.Instruction(D3D9Opcode::EndLoop, {});
         w.Instruction(D3D9Opcode::Mov, {O(0), R(1)});
         // The swizzle exchanges red and blue, and combines with a saturated output in one mov.
         w.Instruction(D3D9Opcode::Mov, {O(1).Saturate(), V(2).Swizzle(2, 1, 0, 3)});
     },
     {}},
    {"vs_2_0 fixed outputs",
     D3D9ProgramKind::Vertex,
     2,
     [](D3D9TokenWriter& w)
     {
         w.Declare(kD3D9UsagePosition, 0, V(0));
         w.Declare(kD3D9UsageTexCoord, 0, V(1));
         // Outputs of vs_2_0 are not declared. The register written says what the value is, so the
         // translation has to derive the output signature from writes such as these.
         w.Instruction(D3D9Opcode::M4x4, {D3D9Register(kD3D9RasterOut, kD3D9RasterPosition), V(0), C(0)});
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9AttributeOut, 0), C(4)});
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0).Mask(3), V(1)});
         // The point size is written but is absent from the output signature that the signature
         // test expects.
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9RasterOut, kD3D9RasterPointSize).Mask(1), C(4)});
     },
     {}},
    {"ps_3_0 arithmetic and a texture",
     D3D9ProgramKind::Pixel,
     3,
     [](D3D9TokenWriter& w)
     {
         w.DeclareSampler(0);
         w.DeclareSampler(1, kD3D9TextureCube);
         w.Declare(kD3D9UsageTexCoord, 0, V(0).Mask(3));
         w.Declare(kD3D9UsageTexCoord, 1, V(1).Mask(7));
         // Only c0 is defined in the program. The other constants, such as c1 and c2, have no
         // value in the stream.
         w.DefineFloat(0, 0.5f, 2, 0, 1);
         w.Instruction(D3D9Opcode::TexLd, {R(0), V(0), S(0)});
         w.Instruction(D3D9Opcode::TexLd, {R(1), V(1), S(1)});
         w.Instruction(D3D9Opcode::Lrp, {R(0), C(1).Replicate(0), R(0), R(1)});
         // Cmp picks its second operand where the first is at least 0. With r0 negated, that gives
         // 0.5 where r0 is 0 or less, and c2 elsewhere.
         w.Instruction(D3D9Opcode::Cmp, {R(2), R(0).Negate(), C(0).Replicate(0), C(2)});
         // c0.y is 2, so this squares r0.x.
         w.Instruction(D3D9Opcode::Pow, {R(2).Mask(1), R(0).Replicate(0), C(0).Replicate(1)});
         w.Instruction(D3D9Opcode::Rcp, {R(2).Mask(2), R(0).Replicate(1)});
         w.Instruction(D3D9Opcode::Dp2Add, {R(2).Mask(4), R(0), C(3), C(0).Replicate(2)});
         w.Instruction(D3D9Opcode::Crs, {R(3).Mask(7), R(0), R(1)});
         // The sources and destinations of these steps overlap in r2 and r3, so one step's result
         // feeds the next: the angle is the power computed above into r2.x.
         w.Instruction(D3D9Opcode::SinCos, {R(3).Mask(3), R(2).Replicate(0)});
         w.Instruction(D3D9Opcode::Slt, {R(4), R(3), R(2)});
         // Slt gives 0 or 1, and c0.x is 0.5, so the branch is taken exactly when the comparison
         // held.
         w.Instruction(D3D9Opcode::IfC, {R(4).Replicate(0), C(0).Replicate(0)}, kD3D9Greater);
         w.Instruction(D3D9Opcode::TexLd, {R(0), V(0), S(0)}, kD3D9TexLdBias);
         w.Instruction(D3D9Opcode::Else, {});
         w.Instruction(D3D9Opcode::TexLdl, {R(0), V(0), S(0)});
         w.Instruction(D3D9Opcode::EndIf, {});
         // Neither b2 nor i1 below is defined in the program, unlike the loop count of the
         // skinning program, so the branch and the repeat count cannot be settled from the tokens.
         w.Instruction(D3D9Opcode::If, {D3D9Register(kD3D9ConstBool, 2)});
         w.Instruction(D3D9Opcode::Dsx, {R(5), V(0)});
         w.Instruction(D3D9Opcode::EndIf, {});
         w.Instruction(D3D9Opcode::Rep, {D3D9Register(kD3D9ConstInt, 1)});
         w.Instruction(D3D9Opcode::Add, {R(0), R(0), C(5)});
         // Leaves the repeat early once r0.w reaches c0.w, which is 1.
         w.Instruction(D3D9Opcode::BreakC, {R(0).Replicate(3), C(0).Replicate(3)}, kD3D9GreaterEqual);
         w.Instruction(D3D9Opcode::EndRep, {});
         w.Instruction(D3D9Opcode::TexKill, {R(0).Mask(7)});
         w.Instruction(D3D9Opcode::Mul, {D3D9Register(kD3D9ColorOut, 0), R(0), R(2).Absolute()});
     },
     {}},
    {"ps_3_0 alpha tested, vPos",
     D3D9ProgramKind::Pixel,
     3,
     [](D3D9TokenWriter& w)
     {
         w.Declare(kD3D9UsageColor, 0, V(0));
         // The usage is 0 because the register itself names this input.
         w.Declare(0, 0, D3D9Register(kD3D9Misc, kD3D9MiscPosition).Mask(3));
         w.Instruction(D3D9Opcode::Mul, {R(0), V(0), D3D9Register(kD3D9Misc, kD3D9MiscPosition).Replicate(0)});
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), R(0)});
     },
     {7, 0.5f}},
    {"ps_2_0 texture coordinates and colours",
     D3D9ProgramKind::Pixel,
     2,
     [](D3D9TokenWriter& w)
     {
         // As with vPos, the usages of t0 and v0 are 0 and tell nothing: the register type makes
         // them TEXCOORD and COLOR in the signature.
         w.Declare(0, 0, D3D9Register(kD3D9Address, 0).Mask(3));
         w.Declare(0, 0, V(0));
         w.DeclareSampler(0);
         w.Instruction(D3D9Opcode::TexLd, {R(0), D3D9Register(kD3D9Address, 0), S(0)}, kD3D9TexLdProject);
         w.Instruction(D3D9Opcode::Mul, {R(0), R(0), V(0)});
         w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), R(0)});
     },
     {2, 0.25f}},
};

bool Translate(const Program& p, std::vector<uint8_t>& container, std::string& reason)
{
    D3D9TokenWriter w(p.kind, p.major, 0);
    p.write(w);
    // This refers to the writer's own storage, so the writer has to live until the translation
    // returns.
    const std::vector<uint32_t>& tokens = w.Finish();
    return TranslateD3D9Program(reinterpret_cast<const uint8_t*>(tokens.data()), tokens.size() * 4, p.options,
                                container, reason);
}

// The names and registers of a signature chunk, as "NAME index @reg".
std::vector<std::string> SignatureOf(const std::vector<uint8_t>& container, uint32_t fourCC)
{
    std::vector<DXBCChunk> chunks;
    std::vector<std::string> out;
    // An unreadable container or a missing chunk gives an empty list, which then fails the
    // caller's comparison instead of reading through a null pointer.
    if (!ReadDXBCContainer(container.data(), container.size(), chunks) || FindDXBCChunk(chunks, fourCC) == nullptr)
        return out;
    const DXBCChunk& c = *FindDXBCChunk(chunks, fourCC);
    uint32_t count;
    std::memcpy(&count, c.data, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t e[6];
        // The elements start after 8 bytes, the first four of which are the count, and take 24
        // bytes each: element 2 is at 8 + 48 = 56. Word 0 is the name's offset from the start of
        // the chunk data, word 1 the semantic index and word 4 the register.
        std::memcpy(e, c.data + 8 + 24 * i, 24);
        out.push_back(std::string(reinterpret_cast<const char*>(c.data + e[0])) + " " + std::to_string(e[1]) + " @" +
                      std::to_string(e[4]));
    }
    return out;
}
} // namespace

TEST(D3D9TranslationTest, Vkd3dAcceptsEveryTranslationAndSpirvValPassesIt)
{
    // Skipping ends this test only; the others need no outside tool.
    if (!Vkd3dToolsInstalled())
        GTEST_SKIP() << "vkd3d-compiler or spirv-val is not installed";
    TemporaryFolder folder("sorvi-d3d9");
    for (const Program& p : kPrograms)
    {
        std::vector<uint8_t> container;
        std::string reason, log;
        // A failed translation ends the test, as there is no container to check. The two checks
        // after it let the loop go on to the next program.
        ASSERT_TRUE(Translate(p, container, reason)) << p.name << ": " << reason;
        EXPECT_TRUE(DXBCChecksumMatches(container.data(), container.size())) << p.name;
        EXPECT_TRUE(CompilesToValidSpirv(folder, container, log)) << p.name << "\n" << log;
    }
}

TEST(D3D9TranslationTest, UsagesBecomeSignaturesAtRegistersBothStagesAgreeOn)
{
    std::vector<uint8_t> vs, ps2;
    std::string reason;
    ASSERT_TRUE(Translate(kPrograms[0], vs, reason)) << reason;
    EXPECT_EQ(SignatureOf(vs, kDXBCInputSignature),
              (std::vector<std::string>{"POSITION 0 @0", "NORMAL 0 @1", "TEXCOORD 0 @2"}));
    // The register follows from the usage, not from the number in the source program: o1 holds
    // texture coordinate 0 and goes to register 3, o2 holds coordinate 1 and goes to 4.
    EXPECT_EQ(SignatureOf(vs, kDXBCOutputSignature),
              (std::vector<std::string>{"SV_Position 0 @0", "TEXCOORD 0 @3", "TEXCOORD 1 @4"}));
    // vs_2_0's oPos, oD0 and oT0 and ps_2_0's v0 and t0 meet at the same registers.
    ASSERT_TRUE(Translate(kPrograms[2], vs, reason)) << reason;
    EXPECT_EQ(SignatureOf(vs, kDXBCOutputSignature),
              (std::vector<std::string>{"SV_Position 0 @0", "COLOR 0 @1", "TEXCOORD 0 @3"}));
    ASSERT_TRUE(Translate(kPrograms[5], ps2, reason)) << reason;
    // The pixel program never reads a position, yet its signature has SV_Position at register 0,
    // as the vertex output does.
    EXPECT_EQ(SignatureOf(ps2, kDXBCInputSignature),
              (std::vector<std::string>{"SV_Position 0 @0", "COLOR 0 @1", "TEXCOORD 0 @3"}));
    EXPECT_EQ(SignatureOf(ps2, kDXBCOutputSignature), (std::vector<std::string>{"SV_Target 0 @0"}));
}

TEST(D3D9TranslationTest, AlphaTestDiscardsOnlyWhenAsked)
{
    // The alpha test is the only discard of this program: its translation
    // grows by the compare and the discard (3 + 2 tokens for one function,
    // none for "always").
    Program p = kPrograms[4];
    std::vector<uint8_t> always, tested;
    std::string reason;
    p.options = {8, 0.5f};
    ASSERT_TRUE(Translate(p, always, reason)) << reason;
    p.options = {0, 0};
    std::vector<uint8_t> none;
    ASSERT_TRUE(Translate(p, none, reason)) << reason;
    // The whole containers are compared, so "always" must leave no trace, not even an unused
    // compare.
    EXPECT_EQ(always, none);
    p.options = {5, 0.5f};
    ASSERT_TRUE(Translate(p, tested, reason)) << reason;
    // This is the opcode token alone: length 3 in bits 24-30, opcode 13, and bit 18 clear for a
    // test against zero. The register is in the tokens after it and is not compared.
    const uint32_t discard = 0x0300000D; // discard_z r34.x
    auto count = [&](const std::vector<uint8_t>& c)
    {
        int n = 0;
        // The scan covers the whole container in steps of four bytes, headers and signatures
        // included, and not just the shader's tokens.
        for (size_t i = 0; i + 4 <= c.size(); i += 4)
        {
            uint32_t t;
            std::memcpy(&t, c.data() + i, 4);
            n += t == discard;
        }
        return n;
    };
    EXPECT_EQ(count(none), 0);
    EXPECT_EQ(count(tested), 1);
}

TEST(D3D9TranslationTest, WhatTheTranslationCannotCarryIsRefusedWithAReason)
{
    struct Refusal
    {
        const char* name;
        std::function<void(D3D9TokenWriter&)> write;
        const char* reason;
    };
    // The programs are pixel programs of the writer's default version, translated with default
    // options, and each holds one construct that stops the translation.
    const Refusal refusals[] = {
        {"subroutine", [](D3D9TokenWriter& w) { w.Instruction(D3D9Opcode::Call, {D3D9Register(kD3D9Label, 0)}); },
         "instruction Call is not translated"},
        {"predicate",
         [](D3D9TokenWriter& w) {
             w.Predicated(D3D9Opcode::Mov, D3D9Register(kD3D9Predicate, 0), {R(0), R(1)});
         },
         "predicated instructions are not translated"},
        {"undeclared sampler",
         [](D3D9TokenWriter& w) {
             // The texture type comes from the sampler's declaration, so without one the kind of
             // texture to read is unknown.
             w.Instruction(D3D9Opcode::TexLd, {R(0), R(1), S(3)});
         },
         "texture read from an undeclared sampler"},
        {"depth",
         [](D3D9TokenWriter& w) {
             w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9DepthOut, 0), R(0)});
         },
         "depth output is not translated"},
        {"open loop", [](D3D9TokenWriter& w) { w.Instruction(D3D9Opcode::Rep, {D3D9Register(kD3D9ConstInt, 0)}); },
         "loop without its end"},
        {"temporary 40",
         [](D3D9TokenWriter& w) {
             // Shader model 3 has the temporaries r0 to r31. The token itself can hold 40, so it
             // is the translation that has to refuse it.
             w.Instruction(D3D9Opcode::Mov, {R(0), R(40)});
         },
         "temporary register out of range"},
    };
    for (const Refusal& r : refusals)
    {
        D3D9TokenWriter w(D3D9ProgramKind::Pixel);
        r.write(w);
        const std::vector<uint32_t>& tokens = w.Finish();
        // Starts with one byte so that the check for an empty container below proves that a
        // refusal clears it.
        std::vector<uint8_t> container(1);
        std::string reason;
        EXPECT_FALSE(TranslateD3D9Program(reinterpret_cast<const uint8_t*>(tokens.data()), tokens.size() * 4, {},
                                          container, reason))
            << r.name;
        EXPECT_EQ(reason, r.reason) << r.name;
        EXPECT_TRUE(container.empty()) << r.name;
    }
    std::vector<uint8_t> container;
    std::string reason;
    // A stream that the reader already refuses: the reader's reason, with its token position, must
    // come through the translation unchanged.
    const uint32_t bad[] = {0xFFFF0300, 0x00000077, kD3D9EndToken};
    EXPECT_FALSE(TranslateD3D9Program(reinterpret_cast<const uint8_t*>(bad), sizeof bad, {}, container, reason));
    EXPECT_EQ(reason, "unknown opcode at token 1");
}
