/*
 * Turns a GLSL 330 program into a pair of Direct3D 9 program records. The source is translated to
 * Vulkan GLSL, then WriteStage takes a stage through SPIR-V and the lowering to shader model 3
 * tokens, and Record wraps those with the stage's parameters and samplers. The vertex stage goes
 * first, and the fragment stage is tried only if it succeeded. An empty token list marks a failed
 * stage, with the reason in its error text.
 */
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"

#include <algorithm>
#include <vector>

#include "Tools/ShaderWriter/D3D9Lowering.h"
#include "Tools/ShaderWriter/ProgramShapes.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// The parameters of "$Globals" whose registers the stage reads, in the
// buffer's order, each at its first register.
std::vector<ShaderParameterText> ParametersRead(const ShaderConstantBufferText& globals,
                                                const std::vector<uint32_t>& registers)
{
    std::vector<ShaderParameterText> out;
    for (const ShaderParameterText& p : globals.parameters)
    {
        // Offsets are in bytes, 16 to a register: an array of two 4-row matrices at offset 64
        // spans c4 to c11, and a read of any of these keeps the whole parameter. An arraySize of 0
        // counts as 1.
        const int32_t first = p.index / 16;
        const int32_t count = (p.isMatrix ? p.rows : 1) * std::max(p.arraySize, 1);
        const bool read = std::any_of(registers.begin(), registers.end(),
                                      [&](uint32_t r) { return int32_t(r) >= first && int32_t(r) < first + count; });
        if (read)
        {
            out.push_back(p);
            out.back().index = first;
        }
    }
    return out;
}

// The stage's Vulkan GLSL through glslangValidator and the lowering, then
// written as a shader model 3.0 stream.
D3D9LoweredStage WriteStage(const std::string& glsl, bool vertex, const VulkanProgramSource& source)
{
    // The device sends a matrix one row a register.
    std::vector<D3D9MatrixRegisters> matrices;
    if (!source.constantBuffers.empty())
        for (const ShaderParameterText& p : source.constantBuffers[0].parameters)
            if (p.isMatrix && p.rows == 4 && p.columns == 4)
                matrices.push_back({uint32_t(p.index / 16), uint32_t(std::max(p.arraySize, 1))});
    D3D9LoweredStage out;
    const std::vector<uint32_t> spirv = CompileVulkanGLSL(glsl, vertex ? "vert" : "frag", &out.error);
    if (!spirv.empty())
        out = WriteD3D9Stage(LowerSpirv(spirv, vertex), vertex, matrices);
    // Covers both ways to fail: no SPIR-V, where the compile step was handed the error string to
    // fill, and a refusal from the writer.
    if (out.tokens.empty())
        out.error = (vertex ? "vertex stage: " : "fragment stage: ") + out.error;
    return out;
}

// The record of a stage: its uniforms as loose parameters at their
// registers, its samplers s n in the order of the program's bindings.
ShaderProgramText Record(int32_t type, const D3D9LoweredStage& stage, const VulkanProgramSource& source, bool vertex)
{
    ShaderProgramText out;
    out.programType = type;
    out.code.assign(reinterpret_cast<const char*>(stage.tokens.data()), stage.tokens.size() * 4);
    out.ownDescription = true;
    if (vertex)
        out.channels = source.channels;
    if (!source.constantBuffers.empty())
        out.parameters = ParametersRead(source.constantBuffers[0], stage.constantsRead);
    // Advances for samplers this stage does not have as well, so the numbers follow the program's
    // bindings: if the stage has samplers 0 and 2, the third binding still gets 2.
    uint32_t reg = 0;
    for (const ShaderBindingText& binding : source.bindings)
        if (binding.kind == 0)
        {
            if (std::count(stage.samplers.begin(), stage.samplers.end(), reg) != 0)
                out.bindings.push_back({binding.name, 0, int32_t(reg), binding.extra & 0xFF});
            ++reg;
        }
    return out;
}
} // namespace

bool MakeD3D9Programs(const std::string& glsl330, D3DProgramPair& out, std::string* error)
{
    const VulkanProgramSource source = TranslateToVulkanGLSL(glsl330);
    if (source.vertex.empty() || source.constantBuffers.size() > 1)
    {
        if (error != nullptr)
            *error = "not a program of two stages and one uniform block";
        return false;
    }
    const D3D9LoweredStage vertex = WriteStage(source.vertex, true, source);
    const D3D9LoweredStage pixel =
        vertex.tokens.empty() ? D3D9LoweredStage{} : WriteStage(source.fragment, false, source);
    if (vertex.tokens.empty() || pixel.tokens.empty())
    {
        if (error != nullptr)
            *error = vertex.tokens.empty() ? vertex.error : pixel.error;
        return false;
    }
    // Reached when both stages succeeded, so a failure leaves out untouched.
    out.vertex = Record(kD3D9VertexProgramType, vertex, source, true);
    out.pixel = Record(kD3D9PixelProgramType, pixel, source, false);
    return true;
}

void AddD3D9Programs(ShaderText& text)
{
    AddProgramPairs(text, kShaderPlatformD3D9, &MakeD3D9Programs, "Direct3D 9");
}
