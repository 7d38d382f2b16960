/*
 * Turns a combined GLSL 3.30 text into a pair of shader model 5.0 blobs, each with a record of its
 * bindings. MakeD3DPrograms translates the text to Vulkan GLSL and looks both stages up in the
 * shape tables; known shapes are assembled directly from the register offsets in the constant
 * buffer. If that gives no blob for either stage, both stages are compiled to SPIR-V and lowered
 * instead, so the two halves of a pair come from the same route. Record reads count bytes at the
 * head of the finished blob to decide which bindings to list, which ties it to the counts the
 * writers hand over.
 */
#include "Tools/ShaderWriter/D3DProgramWriter.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/SpirvLowering.h"
#include "Tools/ShaderWriter/ProgramShapes.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{

// The 16-byte register of a "$Globals" parameter, or -1.
int RegisterOf(const ShaderConstantBufferText& globals, const char* name)
{
    // The index is a byte offset into the block, so a parameter at byte 64 sits in register 4. A
    // name the block lacks gives -1, and the writers answer that with an empty blob, which sends
    // the pair to the lowering.
    for (const ShaderParameterText& p : globals.parameters)
        if (p.name == name)
            return p.index / 16;
    return -1;
}

struct StageInputs
{
    const ShaderConstantBufferText* globals = nullptr;
    uint32_t globalsVectors = 0;
};

// The shapes: a statement that only that stage's main holds, the uniforms
// it reads, and its writer.
using StageWriter = std::vector<uint8_t> (*)(const StageInputs&);

// dst = m * v, the matrix's columns at cb0[at .. at + 3]; v's w is 1 when
// `one` is set (then only v.xyz is read).
void Transform(DXBCTokenWriter& w, DXBCOperand dst, uint32_t at, DXBCOperand v, bool one, uint32_t scratch)
{
    // The scratch register is written before the last read of v, so it must not be the register v
    // lives in. dst is written only by the final instruction, so it may be an output that cannot
    // be read back.
    const DXBCOperand t = DXBCTemp(scratch);
    w.Instruction(DXBCOpcode::Mul, {t, DXBCConstant(0, at + 1), v.Swizzle(1, 1, 1, 1)});
    w.Instruction(DXBCOpcode::Mad, {t, DXBCConstant(0, at), v.Swizzle(0, 0, 0, 0), t});
    w.Instruction(DXBCOpcode::Mad, {t, DXBCConstant(0, at + 2), v.Swizzle(2, 2, 2, 2), t});
    // With w known to be 1 the translation column is added as it is. This keeps v.w unread, as it
    // must be for inputs declared with the xyz mask 0x7.
    if (one)
        w.Instruction(DXBCOpcode::Add, {dst, DXBCConstant(0, at + 3), t});
    else
        w.Instruction(DXBCOpcode::Mad, {dst, DXBCConstant(0, at + 3), v.Swizzle(3, 3, 3, 3), t});
}

std::vector<uint8_t> Finish(DXBCTokenWriter& w, const DXBCSignatureElement* inputs, size_t inputCount,
                            const DXBCSignatureElement* outputs, size_t outputCount, const DXBCProgramCounts& counts)
{
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = inputCount;
    parts.outputs = outputs;
    parts.outputCount = outputCount;
    // parts holds only pointers to the signatures and the token list, so the caller's arrays and
    // the token writer have to live until WriteDXBCProgram returns.
    parts.tokens = &w.Finish();
    return WriteDXBCProgramBlob(counts, WriteDXBCProgram(parts));
}

// gl_Position = MatrixVP * (ObjectToWorld * (POSITION.xyz, 1)).
std::vector<uint8_t> WritePlacedPositionVertex(const StageInputs& in)
{
    const int world = RegisterOf(*in.globals, "sorvi_ObjectToWorld");
    const int viewProjection = RegisterOf(*in.globals, "sorvi_MatrixVP");
    if (world < 0 || viewProjection < 0)
        return {};
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareConstantBuffer(0, in.globalsVectors);
    w.DeclareInput(0, 0x7);
    w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
    w.DeclareTemps(2);
    // The world position stays in temp 0 as the source of the second transform, so the scratch has
    // to be temp 1, hence two temps.
    Transform(w, DXBCTemp(0), uint32_t(world), DXBCInput(0), true, 1);
    Transform(w, DXBCOutput(0), uint32_t(viewProjection), DXBCTemp(0), false, 1);
    const DXBCSignatureElement inputs[] = {{"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0x7}};
    const DXBCSignatureElement outputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    return Finish(w, inputs, 1, outputs, 1, {0, 1});
}

// fragColor = _Color.
std::vector<uint8_t> WriteColorPixel(const StageInputs& in)
{
    const int color = RegisterOf(*in.globals, "_Color");
    if (color < 0)
        return {};
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareConstantBuffer(0, in.globalsVectors);
    w.DeclareOutput(0, 0xF);
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCConstant(0, uint32_t(color))});
    const DXBCSignatureElement inputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    const DXBCSignatureElement outputs[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};
    return Finish(w, inputs, 1, outputs, 1, {0, 1});
}

// fragColor = vec4(1.0, 0.0, 1.0, 1.0): the error shader's magenta.
std::vector<uint8_t> WriteMagentaPixel(const StageInputs&)
{
    return WriteDXBCProgramBlob({}, WriteConstantColorPixelProgram(1.0f, 0.0f, 1.0f, 1.0f));
}

// The blit's quad: uv = TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw and
// gl_Position = MatrixVP * (POSITION.xyz, 1).
std::vector<uint8_t> WriteBlitVertex(const StageInputs& in)
{
    const int viewProjection = RegisterOf(*in.globals, "sorvi_MatrixVP");
    const int scaleOffset = RegisterOf(*in.globals, "_MainTex_ST");
    if (viewProjection < 0 || scaleOffset < 0)
        return {};
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareConstantBuffer(0, in.globalsVectors);
    w.DeclareInput(0, 0x7);
    w.DeclareInput(1, 0x3);
    w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
    w.DeclareOutput(1, 0x3);
    w.DeclareTemps(1);
    const DXBCOperand st = DXBCConstant(0, uint32_t(scaleOffset));
    // One instruction scales by st.xy and adds st.zw; the mask keeps it to the two components
    // declared for output 1. With uv (0.5, 0.25) and st (2, 2, 0.1, 0) the result is (1.1, 0.5).
    w.Instruction(DXBCOpcode::Mad, {DXBCOutput(1).Mask(0x3), DXBCInput(1).Swizzle(0, 1, 0, 0), st.Swizzle(0, 1, 0, 0),
                                    st.Swizzle(2, 3, 2, 2)});
    Transform(w, DXBCOutput(0), uint32_t(viewProjection), DXBCInput(0), true, 0);
    const DXBCSignatureElement inputs[] = {{"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0x7},
                                           {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0xF, 0x3}};
    const DXBCSignatureElement outputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0},
        {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0xC}};
    return Finish(w, inputs, 2, outputs, 2, {0, 1});
}

// fragColor = texture(_MainTex, uv): t0 with s0 at TEXCOORD0, the
// library's blit pixel program.
std::vector<uint8_t> WriteTexturePixel(const StageInputs&)
{
    DXBCProgramCounts counts;
    counts.shaderResources = 1;
    counts.samplers = 1;
    return WriteDXBCProgramBlob(counts, WriteBlitPixelProgram());
}

// The stage's Vulkan GLSL through glslangValidator (the Vulkan program's
// own SPIR-V, compiled once) and our lowering.
std::vector<uint8_t> LowerStage(const std::string& glsl, bool vertex, std::string* error)
{
    // An empty result here leaves the reason to CompileVulkanGLSL; only a failure of the lowering
    // gets the stage prefix below.
    const std::vector<uint32_t> spirv = CompileVulkanGLSL(glsl, vertex ? "vert" : "frag", error);
    if (spirv.empty())
        return {};
    SpirvLoweredProgram lowered = LowerSpirvToDXBC(spirv, vertex);
    if (error != nullptr && lowered.blob.empty())
        *error = (vertex ? "vertex stage: " : "fragment stage: ") + lowered.error;
    return std::move(lowered.blob);
}

// A writer emits its bytecode without looking at the stage's text again, so each shape has to
// match only texts that compute exactly what its writer does.
constexpr StageShape<StageWriter> kVertexShapes[] = {
    {kPlacedPositionVertexShape, &WritePlacedPositionVertex},
    {kBlitVertexShape, &WriteBlitVertex},
};
constexpr StageShape<StageWriter> kPixelShapes[] = {
    {kColorPixelShape, &WriteColorPixel},
    {kMagentaPixelShape, &WriteMagentaPixel},
    {kTexturePixelShape, &WriteTexturePixel},
};

// The record of a stage's blob: "$Globals" as cb0 when the program reads
// constant buffers, the samplers in order as t n with s n when it reads
// textures.
ShaderProgramText Record(int32_t type, const std::vector<uint8_t>& blob, const VulkanProgramSource& source, bool vertex)
{
    ShaderProgramText out;
    out.programType = type;
    out.code.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    out.ownDescription = true;
    if (vertex)
        out.channels = source.channels;
    // Bytes 1 and 2 of the blob are its texture and constant buffer counts, so the blob must not
    // be empty; MakeD3DPrograms checks that before it calls this.
    if (blob[2] != 0)
    {
        // Each buffer is bound at register 0, which holds because MakeD3DPrograms turns away
        // sources with more than one.
        out.constantBuffers = source.constantBuffers;
        for (const ShaderConstantBufferText& cb : source.constantBuffers)
            out.bindings.push_back({cb.name, 1, 0, 0});
    }
    if (blob[1] != 0)
    {
        int32_t reg = 0;
        for (const ShaderBindingText& binding : source.bindings)
            if (binding.kind == 0)
            {
                // The sampler register goes above the low byte of extra: register 2 with extra 3
                // gives 0x203. Only texture bindings advance reg, so other kinds in between leave
                // no gap.
                out.bindings.push_back({binding.name, 0, reg, (uint32_t(reg) << 8) | (binding.extra & 0xFF)});
                ++reg;
            }
    }
    return out;
}
} // namespace

bool MakeD3DPrograms(const std::string& glsl330, D3DProgramPair& out, std::string* error)
{
    const VulkanProgramSource source = TranslateToVulkanGLSL(glsl330);
    if (source.vertex.empty() || source.constantBuffers.size() > 1)
        return false;
    const StageWriter vertex = FindShape(kVertexShapes, source.vertex);
    const StageWriter pixel = FindShape(kPixelShapes, source.fragment);
    std::vector<uint8_t> vertexBlob, pixelBlob;
    if (vertex != nullptr && pixel != nullptr && !source.constantBuffers.empty())
    {
        StageInputs inputs;
        inputs.globals = &source.constantBuffers[0];
        // Rounds the byte size up to whole registers: 84 bytes take 6.
        inputs.globalsVectors = (source.constantBuffers[0].size + 15) / 16;
        vertexBlob = vertex(inputs);
        pixelBlob = pixel(inputs);
    }
    // Also reached when a known shape's writer could not find a uniform. Both stages are then
    // redone, even if one blob was already good. A failed vertex stage skips the fragment stage,
    // so the reported error stays that of the vertex stage.
    if (vertexBlob.empty() || pixelBlob.empty())
    {
        vertexBlob = LowerStage(source.vertex, true, error);
        if (!vertexBlob.empty())
            pixelBlob = LowerStage(source.fragment, false, error);
    }
    if (vertexBlob.empty() || pixelBlob.empty())
        return false;
    // out is written only once both blobs exist, so a false return leaves it untouched.
    out.vertex = Record(kD3DVertexProgramType, vertexBlob, source, true);
    out.pixel = Record(kD3DPixelProgramType, pixelBlob, source, false);
    return true;
}

void AddD3DPrograms(ShaderText& text)
{
    AddProgramPairs(text, kShaderPlatformD3D11, &MakeD3DPrograms, "Direct3D");
    // Direct3D 9's programs, listed after every other platform.
    AddD3D9Programs(text);
}
