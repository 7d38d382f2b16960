// The composer's Direct3D 9 programs: which shaders get them, what their
// records name, and that each translates into a container vkd3d's compiler
// takes (its SPIR-V checked by spirv-val).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/d3dbytecode/Tests/Vkd3dCompile.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"
#include "Tools/Tests/AllShaderTexts.h"

namespace
{
// Looks only in the first variant of the first pass of the first subshader, and indexes the
// subshader and pass unchecked, so the text must have both. The result points into the text and
// lives no longer than it. Null stands for a stage without variants as well as for a variant
// without this platform, which is why callers assert before they dereference.
const ShaderProgramText* FindD3D9(const ShaderText& text, int stage)
{
    const auto& variants = text.subShaders[0].passes[0].stages[stage];
    if (variants.empty())
        return nullptr;
    const auto found = variants[0].programs.find(kShaderPlatformD3D9);
    return found != variants[0].programs.end() ? &found->second : nullptr;
}

// The float registers a program reads from the device: not def'd, not the
// half-pixel offset.
std::vector<uint32_t> ConstantsRead(const D3D9Program& program)
{
    // Definitions and reads are gathered apart and subtracted at the end, so the result doesn't
    // depend on whether a def stands before the instruction that reads its register.
    std::vector<uint32_t> defined, read;
    for (const D3D9Instruction& ins : program.instructions)
    {
        // A def carries its literal inside the program, so the device has nothing to send for that
        // register and no parameter has to name it.
        if (ins.opcode == D3D9Opcode::Def)
            defined.push_back(ins.destination.index);
        for (uint32_t s = 0; s < ins.sourceCount; ++s)
            if (ins.sources[s].type == kD3D9Const && ins.sources[s].index != kD3D9HalfPixelRegister)
                read.push_back(ins.sources[s].index);
    }
    // Only defined registers go. One read by several instructions stays in the list several times,
    // which is harmless because the callers only ask whether a register lies in a range.
    std::erase_if(read, [&](uint32_t r) { return std::count(defined.begin(), defined.end(), r) != 0; });
    return read;
}

// Counts the consecutive float registers a parameter covers: one for each row of a matrix, one for
// anything else, times the array length. An array size of 0 counts as one element. A matrix of 4
// rows that is no array gives 4 * 1 = 4, and a vector array of 3 gives 1 * 3 = 3.
int32_t Span(const ShaderParameterText& p)
{
    return (p.isMatrix ? p.rows : 1) * std::max(p.arraySize, 1);
}

bool Translates(const std::string& code, std::vector<uint8_t>& container, std::string& reason)
{
    return TranslateD3D9Program(reinterpret_cast<const uint8_t*>(code.data()), code.size(), {}, container, reason);
}
} // namespace

// Every program the composer writes reads back, keeps to the 32
// temporaries, names registers it reads and translates into a container
// vkd3d's compiler takes; the unlit, texture, lit and vertex-colour shaders
// and the error and blit ones have them.
TEST(D3D9ProgramWriterTest, EveryProgramWrittenTranslatesAndCompiles)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    // Missing vkd3d tools don't skip the test: they only switch off the compile step at the end of
    // the loop, while reading back, the register checks and the translation still run.
    const bool tools = Vkd3dToolsInstalled();
    TemporaryFolder folder("sorvi-d3d9-writer");
    const std::vector<std::string> needed = {
        "Unlit", "Texture", "Lit", "VertexColor", "Hidden/InternalErrorShader", "Hidden/BlitCopy"};
    // Variants without a Direct3D 9 program are passed over in the loop, so a shader that lost its
    // programs would go unnoticed there. The names gathered here let the needed ones be checked
    // after it.
    std::vector<std::string> written;
    for (ShaderText& text : AllShaders())
    {
        // Has to run before the platform list and the programs are looked at, since it fills in
        // both.
        AddVulkanPrograms(text);
        if (std::count(text.platforms.begin(), text.platforms.end(), kShaderPlatformD3D9) != 0)
        {
            written.push_back(text.name);
            // Direct3D 9 is listed last, once.
            EXPECT_EQ(text.platforms.back(), kShaderPlatformD3D9) << text.name;
            EXPECT_EQ(std::count(text.platforms.begin(), text.platforms.end(), kShaderPlatformD3D9), 1);
        }
        for (const ShaderSubShaderText& subShader : text.subShaders)
            for (const ShaderPassText& pass : subShader.passes)
                for (int stage : {kShaderStageVertex, kShaderStageFragment})
                    for (const ShaderVariantText& variant : pass.stages[stage])
                    {
                        const auto found = variant.programs.find(kShaderPlatformD3D9);
                        // Having no Direct3D 9 program is allowed for a variant; what is checked
                        // below is that a program which was written is right.
                        if (found == variant.programs.end())
                            continue;
                        SCOPED_TRACE(text.name + (stage == kShaderStageVertex ? " vertex" : " pixel"));
                        const ShaderProgramText& p = found->second;
                        EXPECT_EQ(p.programType,
                                  stage == kShaderStageVertex ? kD3D9VertexProgramType : kD3D9PixelProgramType);
                        // Direct3D 9 sets its constants by register number and knows no constant
                        // buffers, so the record describes them through its parameters alone.
                        EXPECT_TRUE(p.constantBuffers.empty());
                        D3D9Program program;
                        std::string reason;
                        // An assertion, because everything below walks the decoded instructions. A
                        // failure here ends the whole test, so the shaders after it go unchecked.
                        ASSERT_TRUE(ReadD3D9Program(reinterpret_cast<const uint8_t*>(p.code.data()), p.code.size(),
                                                    program, reason))
                            << reason;
                        // Gathered in one flag, so that a program is reported once and not for
                        // each operand. The flag can only go from true to false.
                        bool withinTemps = true;
                        for (const D3D9Instruction& ins : program.instructions)
                        {
                            // The limit applies to temporaries only: r31 passes and r32 clears the
                            // flag, while a register of another type passes whatever its index.
                            withinTemps &= ins.destination.type != kD3D9Temp || ins.destination.index < 32;
                            for (uint32_t s = 0; s < ins.sourceCount; ++s)
                                withinTemps &= ins.sources[s].type != kD3D9Temp || ins.sources[s].index < 32;
                        }
                        EXPECT_TRUE(withinTemps);
                        // Every float register the device must send lies in a parameter the
                        // record names, and every parameter named is read.
                        for (uint32_t r : ConstantsRead(program))
                            EXPECT_TRUE(std::any_of(p.parameters.begin(), p.parameters.end(),
                                                    [&](const ShaderParameterText& q) {
                                                        // The range is half open: a matrix of 4 rows at
                                                        // index 4 takes c4 to c7, and c8 belongs to the next
                                                        // parameter.
                                                        return int32_t(r) >= q.index && int32_t(r) < q.index + Span(q);
                                                    }))
                                << "c" << r;
                        for (const ShaderParameterText& q : p.parameters)
                        {
                            // The same test the other way round. One register read within the span
                            // is enough, so a matrix of which a single row is used still counts as
                            // read.
                            bool read = false;
                            for (uint32_t r : ConstantsRead(program))
                                read |= int32_t(r) >= q.index && int32_t(r) < q.index + Span(q);
                            EXPECT_TRUE(read) << q.name << " at c" << q.index;
                        }
                        std::vector<uint8_t> container;
                        ASSERT_TRUE(Translates(p.code, container, reason)) << reason;
                        std::string log;
                        // The translation above has to succeed with or without the tools; only the
                        // check of its container by outside programs depends on them.
                        if (tools)
                        {
                            EXPECT_TRUE(CompilesToValidSpirv(folder, container, log)) << log;
                        }
                    }
    }
    for (const std::string& name : needed)
        EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;
}

TEST(D3D9ProgramWriterTest, TheVertexProgramMovesItsPositionByTheHalfPixelConstant)
{
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    // Calls the Direct3D writer directly, so this test has no glslangValidator guard, unlike the
    // other two here.
    AddD3DPrograms(text);
    const ShaderProgramText* vertex = FindD3D9(text, kShaderStageVertex);
    ASSERT_NE(vertex, nullptr);
    D3D9Program program;
    std::string reason;
    ASSERT_TRUE(
        ReadD3D9Program(reinterpret_cast<const uint8_t*>(vertex->code.data()), vertex->code.size(), program, reason));
    // mad r.xy, c255, r.w, r before the position is written.
    bool fixed = false;
    // Mask 3 is the x and y bits, 1 + 2, so z and w stay as they were. The offset is multiplied by
    // w because the divide by w comes later: an offset of 0.01 at w = 2 adds 0.02 to x, which the
    // divide brings back to 0.01.
    for (const D3D9Instruction& ins : program.instructions)
        fixed |= ins.opcode == D3D9Opcode::Mad && ins.destination.mask == 3 && ins.sources[0].type == kD3D9Const &&
                 ins.sources[0].index == kD3D9HalfPixelRegister;
    EXPECT_TRUE(fixed);
}

// The vertex program declares each usage its shader's vertex stage reads,
// at the index of its channel.
TEST(D3D9ProgramWriterTest, VertexProgramsDeclareTheUsagesTheirShadersRead)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    struct Case
    {
        ShaderText text;
        std::vector<std::pair<uint32_t, uint32_t>> usages; // usage, index
    };
    // The texture coordinates past the first in a shader of our own: no
    // sample shader reads the fourth set.
    GLSLProgramText sets;
    sets.common = "#version 330\n";
    // Each texture coordinate set goes into uv, and the fragment stage writes uv out, so no input
    // is dead and all three have to be declared.
    sets.vertex = "in vec4 in_POSITION0;\nin vec4 in_TEXCOORD1;\nin vec4 in_TEXCOORD2;\nin vec4 in_TEXCOORD3;\n"
                  "out vec4 uv;\n"
                  "void main() { uv = in_TEXCOORD1 + in_TEXCOORD2 * in_TEXCOORD3; gl_Position = in_POSITION0; }\n";
    sets.fragment = "in vec4 uv;\nout vec4 fragColor;\nvoid main() { fragColor = uv; }\n";
    // Borrows the subshader, pass and variants of the unlit shader, so that only the GLSL code has
    // to be swapped.
    ShaderText setsText = MakeUnlitColorShaderText("Sets");
    // Both stages get the same combined text. The swap has to come before the loop below derives
    // the other platforms' programs; at() throws if a variant has no GL core program to replace.
    for (auto* stage : {&setsText.subShaders[0].passes[0].stages[kShaderStageVertex],
                        &setsText.subShaders[0].passes[0].stages[kShaderStageFragment]})
        for (ShaderVariantText& variant : *stage)
            variant.programs.at(kShaderPlatformGLCore).code = WriteGLSLProgramText(sets);
    std::vector<Case> cases;
    cases.push_back({MakeLitColorShaderText("Lit"), {{kD3D9UsagePosition, 0}, {kD3D9UsageNormal, 0}}});
    cases.push_back({MakeVertexColorShaderText("VertexColor"), {{kD3D9UsagePosition, 0}, {kD3D9UsageColor, 0}}});
    cases.push_back({MakeUnlitTextureShaderText("Texture"),
                     {{kD3D9UsagePosition, 0}, {kD3D9UsageNormal, 0}, {kD3D9UsageTexCoord, 0}}});
    cases.push_back({MakeDetailShaderText("Detail", true),
                     {{kD3D9UsagePosition, 0},
                      {kD3D9UsageNormal, 0},
                      {kD3D9UsageTexCoord, 0},
                      {kD3D9UsageColor, 0},
                      {kD3D9UsageTangent, 0}}});
    // The usage index is the number of the channel and isn't closed up: in_TEXCOORD3 is expected
    // at 3 although no set 0 is declared.
    cases.push_back(
        {setsText,
         {{kD3D9UsagePosition, 0}, {kD3D9UsageTexCoord, 1}, {kD3D9UsageTexCoord, 2}, {kD3D9UsageTexCoord, 3}}});
    // Not const, because programs are added to each text and its expected list is sorted in place.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.text.name);
        AddVulkanPrograms(c.text);
        const ShaderProgramText* vertex = FindD3D9(c.text, kShaderStageVertex);
        ASSERT_NE(vertex, nullptr);
        D3D9Program program;
        std::string reason;
        ASSERT_TRUE(ReadD3D9Program(reinterpret_cast<const uint8_t*>(vertex->code.data()), vertex->code.size(), program,
                                    reason));
        std::vector<std::pair<uint32_t, uint32_t>> declared;
        // Dcl serves for other registers too, such as outputs and samplers, so only those of input
        // registers are taken.
        for (const D3D9Instruction& ins : program.instructions)
            if (ins.opcode == D3D9Opcode::Dcl && ins.destination.type == kD3D9Input)
                declared.push_back({ins.usage, ins.usageIndex});
        // The order of declarations isn't part of what is tested. Both lists are sorted, by usage
        // and then by index, before they are compared.
        std::sort(declared.begin(), declared.end());
        std::sort(c.usages.begin(), c.usages.end());
        // Whole lists are compared, so an extra or a doubled declaration fails just as a missing
        // one does.
        EXPECT_EQ(declared, c.usages);
    }
}
