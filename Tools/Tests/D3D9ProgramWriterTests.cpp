// The composer's Direct3D 9 programs: which shaders get them, what their
// records name, and that each translates into a container vkd3d's compiler
// takes (its SPIR-V checked by spirv-val).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/bytecode/D3D9TokenReader.h"
#include "Runtime/GfxDevice/direct3d/bytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/direct3d/bytecode/Tests/Vkd3dCompile.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
const ShaderProgramText* FindD3D9(const ShaderText& text, int stage)
{
    const auto& variants = text.subShaders[0].passes[0].stages[stage];
    if (variants.empty())
        return nullptr;
    const auto found = variants[0].programs.find(kShaderPlatformD3D9);
    return found != variants[0].programs.end() ? &found->second : nullptr;
}

bool Translates(const std::string& code, std::vector<uint8_t>& container, std::string& reason)
{
    return TranslateD3D9Program(reinterpret_cast<const uint8_t*>(code.data()), code.size(), {}, container, reason);
}
} // namespace

TEST(D3D9ProgramWriterTest, KnownShapesGetProgramsThatTranslateAndCompile)
{
    struct Case
    {
        const char* name;
        ShaderText text;
        std::vector<std::string> vertexReads, pixelReads;
        bool texture;
    };
    std::vector<Case> cases = {
        {"unlit", MakeUnlitColorShaderText("Unlit"), {"sorvi_ObjectToWorld", "sorvi_MatrixVP"}, {"_Color"}, false},
        {"error", MakeErrorShaderText(), {"sorvi_ObjectToWorld", "sorvi_MatrixVP"}, {}, false},
        {"blit", MakeBlitCopyShaderText(), {"sorvi_MatrixVP", "_MainTex_ST"}, {}, true},
    };
    const bool tools = Vkd3dToolsInstalled();
    TemporaryFolder folder("sorvi-d3d9-writer");
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AddVulkanPrograms(c.text);
        AddD3DPrograms(c.text);
        // Direct3D 9 is listed last, once.
        ASSERT_FALSE(c.text.platforms.empty());
        EXPECT_EQ(c.text.platforms.back(), kShaderPlatformD3D9);
        EXPECT_EQ(std::count(c.text.platforms.begin(), c.text.platforms.end(), kShaderPlatformD3D9), 1);
        const ShaderProgramText* vertex = FindD3D9(c.text, kShaderStageVertex);
        const ShaderProgramText* pixel = FindD3D9(c.text, kShaderStageFragment);
        ASSERT_TRUE(vertex != nullptr && pixel != nullptr);
        EXPECT_EQ(vertex->programType, kD3D9VertexProgramType);
        EXPECT_EQ(pixel->programType, kD3D9PixelProgramType);
        EXPECT_TRUE(vertex->constantBuffers.empty() && pixel->constantBuffers.empty());
        auto names = [](const ShaderProgramText& p)
        {
            std::vector<std::string> out;
            for (const ShaderParameterText& parameter : p.parameters)
                out.push_back(parameter.name);
            return out;
        };
        EXPECT_EQ(names(*vertex), c.vertexReads);
        EXPECT_EQ(names(*pixel), c.pixelReads);
        EXPECT_EQ(pixel->bindings.size(), c.texture ? 1u : 0u);
        for (const ShaderProgramText* p : {vertex, pixel})
        {
            D3D9Program program;
            std::string reason;
            ASSERT_TRUE(
                ReadD3D9Program(reinterpret_cast<const uint8_t*>(p->code.data()), p->code.size(), program, reason))
                << reason;
            // Every parameter's register is one the program reads.
            for (const ShaderParameterText& parameter : p->parameters)
            {
                bool read = false;
                for (const D3D9Instruction& ins : program.instructions)
                    for (uint32_t s = 0; s < ins.sourceCount; ++s)
                        read |= ins.sources[s].type == kD3D9Const &&
                                static_cast<int32_t>(ins.sources[s].index) == parameter.index;
                EXPECT_TRUE(read) << parameter.name << " at c" << parameter.index;
            }
            std::vector<uint8_t> container;
            ASSERT_TRUE(Translates(p->code, container, reason)) << reason;
            std::string log;
            if (tools)
                EXPECT_TRUE(CompilesToValidSpirv(folder, container, log)) << log;
        }
    }
}

TEST(D3D9ProgramWriterTest, TheVertexProgramMovesItsPositionByTheHalfPixelConstant)
{
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    AddD3DPrograms(text);
    const ShaderProgramText* vertex = FindD3D9(text, kShaderStageVertex);
    ASSERT_NE(vertex, nullptr);
    D3D9Program program;
    std::string reason;
    ASSERT_TRUE(
        ReadD3D9Program(reinterpret_cast<const uint8_t*>(vertex->code.data()), vertex->code.size(), program, reason));
    // mad r.xy, c255, r.w, r before the position is written.
    bool fixed = false;
    for (const D3D9Instruction& ins : program.instructions)
        fixed |= ins.opcode == D3D9Opcode::Mad && ins.destination.mask == 3 && ins.sources[0].type == kD3D9Const &&
                 ins.sources[0].index == kD3D9HalfPixelRegister;
    EXPECT_TRUE(fixed);
    // A shader of no known shape gets none.
    ShaderText lit = MakeLitColorShaderText("Lit");
    AddD3DPrograms(lit);
    EXPECT_EQ(FindD3D9(lit, kShaderStageVertex), nullptr);
    EXPECT_EQ(std::count(lit.platforms.begin(), lit.platforms.end(), kShaderPlatformD3D9), 0);
}
