// The lowering of glslang's SPIR-V to shader model 5.0: the interface the
// lit shader's programs declare, and malformed code refused without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/SpirvLowering.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
struct SignatureEntry
{
    std::string name;
    uint32_t index, systemValue, reg, mask;
    bool operator==(const SignatureEntry&) const = default;
};
void PrintTo(const SignatureEntry& e, std::ostream* out)
{
    *out << e.name << e.index << " sv " << e.systemValue << " r" << e.reg << " mask " << e.mask;
}

// The elements of a program's ISGN or OSGN chunk.
std::vector<SignatureEntry> Signature(const std::vector<uint8_t>& blob, uint32_t fourCC)
{
    std::vector<SignatureEntry> out;
    DXBCProgramBlob parsed;
    std::vector<DXBCChunk> chunks;
    if (!ReadDXBCProgramBlob(blob.data(), blob.size(), parsed) ||
        !ReadDXBCContainer(parsed.container, parsed.containerSize, chunks))
        return out;
    const DXBCChunk* chunk = FindDXBCChunk(chunks, fourCC);
    if (chunk == nullptr || chunk->size < 8)
        return out;
    auto word = [&](uint32_t at)
    {
        uint32_t v = 0;
        std::memcpy(&v, chunk->data + at, 4);
        return v;
    };
    for (uint32_t i = 0; i < word(0) && 8 + 24 * (i + 1) <= chunk->size; ++i)
    {
        const uint32_t at = 8 + 24 * i;
        out.push_back({reinterpret_cast<const char*>(chunk->data + word(at)), word(at + 4), word(at + 8), word(at + 16),
                       uint32_t(chunk->data[at + 20])});
    }
    return out;
}

// The SPIR-V of the lit shader's first pass, both stages.
std::vector<uint32_t> LitStage(bool vertex)
{
    const ShaderText text = MakeLitColorShaderText("Lit");
    const auto& variant = text.subShaders[0].passes[0].stages[vertex ? kShaderStageVertex : kShaderStageFragment][0];
    const VulkanProgramSource source = TranslateToVulkanGLSL(variant.programs.at(kShaderPlatformGLCore).code);
    return CompileVulkanGLSL(vertex ? source.vertex : source.fragment, vertex ? "vert" : "frag");
}

// An entry point whose one block holds `word` and returns.
std::vector<uint32_t> BodyWith(uint32_t word)
{
    return {
        0x0005000F, 4, 3, 0x6E69616D, 0, // OpEntryPoint Fragment %3 "main"
        0x00020013, 1,                   // %1 = OpTypeVoid
        0x00030021, 2, 1,                // %2 = OpTypeFunction %1
        0x00050036, 1, 3, 0,          2, // %3 = OpFunction %1 None %2
        0x000200F8, 4,                   // %4 = OpLabel
        word,                            // the instruction
        0x000100FD,                      // OpReturn
        0x00010038,                      // OpFunctionEnd
    };
}
} // namespace

TEST(SpirvLoweringTest, TheLitProgramsTakeChannelSemanticsAndNumberedVaryings)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const SpirvLoweredProgram vertex = LowerSpirvToDXBC(LitStage(true), true);
    const SpirvLoweredProgram pixel = LowerSpirvToDXBC(LitStage(false), false);
    ASSERT_FALSE(vertex.blob.empty()) << vertex.error;
    ASSERT_FALSE(pixel.blob.empty()) << pixel.error;
    // The blob heads: no textures, "$Globals" as the one constant buffer.
    EXPECT_EQ(std::vector<uint8_t>(vertex.blob.begin(), vertex.blob.begin() + 6),
              (std::vector<uint8_t>{1, 0, 1, 0, 0, 0}));
    const std::vector<SignatureEntry> inputs = Signature(vertex.blob, kDXBCInputSignature);
    const std::vector<SignatureEntry> expectedInputs = {{"POSITION", 0, 0, 0, 0xF}, {"NORMAL", 0, 0, 1, 0x7}};
    EXPECT_EQ(inputs, expectedInputs);
    // The varyings follow SV_Position, which the pixel stage reads at v0 too.
    const std::vector<SignatureEntry> outputs = Signature(vertex.blob, kDXBCOutputSignature);
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], (SignatureEntry{"SV_Position", 0, 1, 0, 0xF}));
    for (size_t i = 1; i < outputs.size(); ++i)
    {
        EXPECT_EQ(outputs[i].name, "TEXCOORD");
        EXPECT_EQ(outputs[i].reg, outputs[i].index + 1);
    }
    const std::vector<SignatureEntry> pixelInputs = Signature(pixel.blob, kDXBCInputSignature);
    ASSERT_EQ(pixelInputs.size(), outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        EXPECT_EQ(pixelInputs[i].name, outputs[i].name);
        EXPECT_EQ(pixelInputs[i].reg, outputs[i].reg);
    }
    const std::vector<SignatureEntry> targets = Signature(pixel.blob, kDXBCOutputSignature);
    EXPECT_EQ(targets, (std::vector<SignatureEntry>{{"SV_Target", 0, 0, 0, 0xF}}));
}

// A variant's keyword defines decide its blocks before the declarations
// move out: a branch it does not take declares nothing (here a sampler of
// the same name and another kind), and its depth write lowers to a program
// without a depth output.
TEST(SpirvLoweringTest, AVariantsDefinesDecideItsBlocks)
{
    const std::string text = "#version 330\n#define LIGHT_DIRECTIONAL 1\n#define WRITE_DEPTH 1\n"
                             "#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                             "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\n"
                             "#if defined(LIGHT_POINT)\nuniform samplerCube _Map;\n"
                             "#elif defined(LIGHT_DIRECTIONAL)\nuniform sampler2D _Map;\n"
                             "#else\nuniform sampler3D _Map;\n#endif\n"
                             "out vec4 fragColor;\n"
                             "void main() {\n"
                             "#ifdef LIGHT_DIRECTIONAL\n    fragColor = texture(_Map, vec2(0.5));\n"
                             "#else\n    fragColor = vec4(1.0);\n#endif\n"
                             "#if defined(WRITE_DEPTH)\n    gl_FragDepth = 0.5;\n#endif\n"
                             "}\n#endif\n";
    const VulkanProgramSource source = TranslateToVulkanGLSL(text);
    EXPECT_NE(source.fragment.find("uniform sampler2D _Map;"), std::string::npos) << source.fragment;
    EXPECT_EQ(source.fragment.find("samplerCube"), std::string::npos) << source.fragment;
    EXPECT_EQ(source.fragment.find("sampler3D"), std::string::npos) << source.fragment;
    EXPECT_EQ(source.fragment.find("vec4(1.0)"), std::string::npos) << source.fragment;
    EXPECT_EQ(source.fragment.find("#if"), std::string::npos) << source.fragment;
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const SpirvLoweredProgram pixel = LowerSpirvToDXBC(CompileVulkanGLSL(source.fragment, "frag"), false);
    ASSERT_FALSE(pixel.blob.empty()) << pixel.error;
    EXPECT_EQ(Signature(pixel.blob, kDXBCOutputSignature), (std::vector<SignatureEntry>{{"SV_Target", 0, 0, 0, 0xF}}));
}

TEST(SpirvLoweringTest, MalformedCodeIsRefusedWithAReason)
{
    EXPECT_EQ(LowerSpirvToDXBC({}, true).error, "not SPIR-V");
    EXPECT_EQ(LowerSpirvToDXBC({0x07230203, 0x10000, 0, 10, 0, 0x00FF0001}, false).error, "truncated code");
    // Small modules after the header: a vector too wide for a register, types
    // that contain themselves or the wrong kind, a type defined twice, an
    // import whose name is cut short, an entry point without blocks.
    const struct
    {
        std::vector<uint32_t> words;
        const char* error;
    } modules[] = {
        {{0x00030016, 1, 32, 0x00040017, 2, 1, 393220}, "vector or matrix of an unsupported size"},
        {{0x00030016, 1, 32, 0x00040018, 2, 1, 1}, "vector or matrix of an unsupported size"},
        // A matrix whose columns are itself (its loads and stores recursed
        // without end) or a scalar, a vector of vectors.
        {{0x00030016, 1, 32, 0x00040018, 2, 2, 2}, "type used before its declaration"},
        {{0x00030016, 1, 32, 0x00040018, 2, 1, 2}, "matrix of columns that are not vectors"},
        {{0x00030016, 1, 32, 0x00040017, 2, 1, 4, 0x00040017, 3, 2, 4}, "vector of a non-scalar type"},
        {{0x00030016, 1, 32, 0x00030016, 1, 16}, "type defined twice"},
        {{0x0002000B, 1}, "no entry point"},
        {{0x0005000F, 4, 3, 0x6E69616D, 0, 0x00020013, 1, 0x00030021, 2, 1, 0x00050036, 1, 3, 0, 2, 0x00010038},
         "entry point without a body"},
        // Instructions in the body that the lowering does not write, one
        // with an opcode past any it knows.
        {BodyWith(0x0001012C), "unsupported instruction 300"},
        {BodyWith(0x0001FFFF), "unsupported instruction 65535"},
    };
    for (const auto& m : modules)
    {
        std::vector<uint32_t> code = {0x07230203, 0x10000, 0, 10, 0};
        code.insert(code.end(), m.words.begin(), m.words.end());
        const SpirvLoweredProgram lowered = LowerSpirvToDXBC(code, false);
        EXPECT_TRUE(lowered.blob.empty());
        EXPECT_EQ(lowered.error, m.error);
    }
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const std::vector<uint32_t> code = LitStage(false);
    ASSERT_GT(code.size(), 100u);
    // Cut short and with words changed, the code gives a program or a reason,
    // never a crash or a read past its end.
    std::mt19937 random(137);
    for (size_t length = 5; length < code.size(); length += 13)
    {
        const std::vector<uint32_t> cut(code.begin(), code.begin() + long(length));
        const SpirvLoweredProgram lowered = LowerSpirvToDXBC(cut, false);
        EXPECT_NE(lowered.blob.empty(), lowered.error.empty());
    }
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint32_t> changed = code;
        const size_t at = 5 + random() % (changed.size() - 5);
        changed[at] = round % 2 == 0 ? uint32_t(random()) : changed[at] ^ (1u << (random() % 32));
        const SpirvLoweredProgram lowered = LowerSpirvToDXBC(changed, false);
        EXPECT_NE(lowered.blob.empty(), lowered.error.empty());
    }
}

TEST(SpirvLoweringTest, AShuffleWiderThanARegisterIsRefused)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    std::vector<uint32_t> code = LitStage(false);
    ASSERT_GT(code.size(), 5u);
    // The first OpVectorShuffle given four more component literals: eight
    // components do not fit one register's write mask.
    size_t at = 5;
    while (at < code.size() && (code[at] & 0xFFFF) != 79)
        at += std::max<uint32_t>(code[at] >> 16, 1);
    ASSERT_LT(at, code.size()) << "the lit program has no shuffle";
    const uint32_t count = code[at] >> 16;
    code.insert(code.begin() + long(at + count), {0u, 0u, 0u, 0u});
    code[at] = ((count + 4) << 16) | 79;
    const SpirvLoweredProgram lowered = LowerSpirvToDXBC(code, false);
    EXPECT_TRUE(lowered.blob.empty());
    EXPECT_EQ(lowered.error, "vector shuffle of more than four components");
}
