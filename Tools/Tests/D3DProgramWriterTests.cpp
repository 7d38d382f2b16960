// The composer's Direct3D programs: which shaders get them, what their
// records bind, and that vkd3d's compiler takes every one (its SPIR-V
// checked by spirv-val).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/Tests/AllShaderTexts.h"
#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// A shader with the outcome expected of it. The flag tells whether the Direct3D writer should list
// the platform and give both stages a program; where it is false, the test wants neither the
// listing nor a vertex program.
struct NamedShader
{
    const char* name;
    ShaderText text;
    bool written;
};

// Builds new texts on each call, so one caller's added programs don't reach another. The order
// matters: the test below takes unlit, error and blit by their positions 0, 1 and 2.
std::vector<NamedShader> Shaders()
{
    return {{"unlit", MakeUnlitColorShaderText("Unlit"), true},
            {"error", MakeErrorShaderText(), true},
            {"blit", MakeBlitCopyShaderText(), true},
            {"lit", MakeLitColorShaderText("Lit"), true},
            {"texture", MakeUnlitTextureShaderText("Texture"), true}};
}

// Returns a pointer into the text, taken from the first variant of its first pass, or null if the
// stage has no variants or the variant has no Direct3D 11 program.
const ShaderProgramText* Find(const ShaderText& text, int stage)
{
    const auto& variants = text.subShaders[0].passes[0].stages[stage];
    if (variants.empty())
        return nullptr;
    const auto found = variants[0].programs.find(kShaderPlatformD3D11);
    return found != variants[0].programs.end() ? &found->second : nullptr;
}

// Unwraps the blob to its container, writes that to a file, has vkd3d-compiler turn it into SPIR-V
// and spirv-val check the result. The log is filled on success too, with whatever the two tools
// printed.
bool Compiles(const TemporaryFolder& folder, const std::string& blob, std::string& log)
{
    DXBCProgramBlob parsed;
    if (!ReadDXBCProgramBlob(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), parsed))
    {
        log = "not a program blob";
        return false;
    }
    // The file names are fixed, so each call overwrites the files of the one before, and calls
    // that share a folder can't run side by side.
    const std::string in = folder / "program.dxbc", out = folder / "program.spv";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the compiler opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(parsed.container), parsed.containerSize);
    const std::string compile = "vkd3d-compiler -x dxbc-tpf -o " + out + " " + in + " > " + (folder / "log") + " 2>&1";
    // The validator runs only after a successful compile, so it never judges a program left over
    // from an earlier call. It appends to the log, which keeps the compiler's messages.
    const bool valid = std::system(compile.c_str()) == 0 &&
                       std::system(("spirv-val " + out + " >> " + (folder / "log") + " 2>&1").c_str()) == 0;
    std::ifstream text(folder / "log");
    log.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return valid;
}
} // namespace

TEST(D3DProgramWriterTest, KnownShapesGetAPairWhoseRecordsBindTheirRegisters)
{
    // The loop keeps the returned vector alive until it ends, so the texts can be changed in place
    // through the reference.
    for (NamedShader& shader : Shaders())
    {
        SCOPED_TRACE(shader.name);
        AddD3DPrograms(shader.text);
        const ShaderProgramText* vertex = Find(shader.text, kShaderStageVertex);
        const ShaderProgramText* pixel = Find(shader.text, kShaderStageFragment);
        // The list of platforms and the programs are stored apart, so each is checked: a program
        // alone doesn't show that its platform is listed.
        const bool listed = std::find(shader.text.platforms.begin(), shader.text.platforms.end(),
                                      kShaderPlatformD3D11) != shader.text.platforms.end();
        EXPECT_EQ(listed, shader.written);
        if (!shader.written)
        {
            EXPECT_EQ(vertex, nullptr);
            continue;
        }
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(vertex->programType, kD3DVertexProgramType);
        EXPECT_EQ(pixel->programType, kD3DPixelProgramType);
        // "$Globals" is cb0 of the vertex program, which reads the matrices.
        ASSERT_EQ(vertex->constantBuffers.size(), 1u);
        EXPECT_EQ(vertex->constantBuffers[0].name, "$Globals");
        ASSERT_FALSE(vertex->bindings.empty());
        // Kind 1 is a constant buffer here and kind 0, in the blit below, a texture; the index is
        // the register, so this is cb0.
        EXPECT_EQ(vertex->bindings[0].kind, 1);
        EXPECT_EQ(vertex->bindings[0].index, 0);
    }
    // The pixel programs: the colour from cb0, magenta without any, the
    // blit's texture at t0 with s0.
    std::vector<NamedShader> shaders = Shaders();
    // The texts of the loop above went with it, so the programs are added once more to a set that
    // outlives the pointers taken below.
    for (NamedShader& shader : shaders)
        AddD3DPrograms(shader.text);
    const ShaderProgramText* unlit = Find(shaders[0].text, kShaderStageFragment);
    const ShaderProgramText* error = Find(shaders[1].text, kShaderStageFragment);
    const ShaderProgramText* blit = Find(shaders[2].text, kShaderStageFragment);
    ASSERT_TRUE(unlit != nullptr && error != nullptr && blit != nullptr);
    // The length has to be given: built from the literal alone, the string would end at its first
    // zero byte and hold one byte in place of six.
    EXPECT_EQ(unlit->code.substr(0, 6), std::string("\x01\x00\x01\x00\x00\x00", 6));
    EXPECT_EQ(error->code.substr(0, 6), std::string("\x01\x00\x00\x00\x00\x00", 6));
    EXPECT_TRUE(error->bindings.empty());
    EXPECT_EQ(blit->code.substr(0, 6), std::string("\x01\x01\x00\x01\x00\x00", 6));
    ASSERT_EQ(blit->bindings.size(), 1u);
    EXPECT_EQ(blit->bindings[0].name, "_MainTex");
    EXPECT_EQ(blit->bindings[0].kind, 0);
    EXPECT_EQ(blit->bindings[0].index, 0);
    EXPECT_EQ(blit->bindings[0].extra, 2u);
}

TEST(D3DProgramWriterTest, Vkd3dCompilesTheProgramsOfEveryShaderToValidSpirv)
{
    // All three tools are needed here, since without the last two nothing would be left to check
    // beyond the presence of the programs. A machine that lacks one skips the test and doesn't
    // fail it.
    if (!VulkanCompilerAvailable() || access("/usr/bin/vkd3d-compiler", X_OK) != 0 ||
        access("/usr/bin/spirv-val", X_OK) != 0)
        GTEST_SKIP() << "glslangValidator, vkd3d-compiler or spirv-val is not installed";
    TemporaryFolder folder("sorvi-d3d-programs");
    int compiled = 0;
    for (ShaderText& text : AllShaders())
    {
        AddVulkanPrograms(text);
        const auto& platforms = text.platforms;
        EXPECT_NE(std::find(platforms.begin(), platforms.end(), kShaderPlatformD3D11), platforms.end()) << text.name;
        for (ShaderSubShaderText& subShader : text.subShaders)
            for (ShaderPassText& pass : subShader.passes)
                for (int stage : {kShaderStageVertex, kShaderStageFragment})
                    for (const ShaderVariantText& variant : pass.stages[stage])
                    {
                        // The Vulkan program is the yardstick: a variant that has none is passed
                        // over, and one that has it must have a Direct3D 11 program as well.
                        if (variant.programs.count(kShaderPlatformVulkan) == 0)
                            continue;
                        const auto d3d = variant.programs.find(kShaderPlatformD3D11);
                        if (d3d == variant.programs.end())
                        {
                            // Reports the gap and goes on, so that the end iterator isn't
                            // dereferenced and the remaining variants are still tried.
                            ADD_FAILURE() << text.name << " has a variant without Direct3D programs";
                            continue;
                        }
                        std::string log;
                        EXPECT_TRUE(Compiles(folder, d3d->second.code, log)) << text.name << " " << stage << "\n"
                                                                             << log;
                        // Counts the programs tried, including those that failed to compile.
                        ++compiled;
                    }
    }
    // Keeps the test from passing on nothing: had the loops skipped nearly every variant, no
    // expectation above would have failed. At least 61 programs must have been tried.
    EXPECT_GT(compiled, 60);
}
