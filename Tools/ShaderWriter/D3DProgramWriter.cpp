#include "Tools/ShaderWriter/D3DProgramWriter.h"

#include <algorithm>

#include "Runtime/GfxDevice/direct3d/bytecode/DXBCProgram.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
constexpr int32_t kGLSL330ProgramType = 6;

// The 16-byte register of a "$Globals" parameter, or -1.
int RegisterOf(const ShaderConstantBufferText& globals, const char* name)
{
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
    const DXBCOperand t = DXBCTemp(scratch);
    w.Instruction(DXBCOpcode::Mul, {t, DXBCConstant(0, at + 1), v.Swizzle(1, 1, 1, 1)});
    w.Instruction(DXBCOpcode::Mad, {t, DXBCConstant(0, at), v.Swizzle(0, 0, 0, 0), t});
    w.Instruction(DXBCOpcode::Mad, {t, DXBCConstant(0, at + 2), v.Swizzle(2, 2, 2, 2), t});
    if (one)
        w.Instruction(DXBCOpcode::Add, {dst, DXBCConstant(0, at + 3), t});
    else
        w.Instruction(DXBCOpcode::Mad, {dst, DXBCConstant(0, at + 3), v.Swizzle(3, 3, 3, 3), t});
}

std::vector<uint8_t> Finish(DXBCTokenWriter& w, const DXBCSignatureElement* inputs, size_t inputCount,
                            const DXBCSignatureElement* outputs, size_t outputCount, uint8_t constantBuffers)
{
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = inputCount;
    parts.outputs = outputs;
    parts.outputCount = outputCount;
    parts.tokens = &w.Finish();
    DXBCProgramCounts counts;
    counts.constantBuffers = constantBuffers;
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
    Transform(w, DXBCTemp(0), uint32_t(world), DXBCInput(0), true, 1);
    Transform(w, DXBCOutput(0), uint32_t(viewProjection), DXBCTemp(0), false, 1);
    const DXBCSignatureElement inputs[] = {{"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0x7}};
    const DXBCSignatureElement outputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    return Finish(w, inputs, 1, outputs, 1, 1);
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
    return Finish(w, inputs, 1, outputs, 1, 1);
}

struct StageShape
{
    const char* statement;
    StageWriter write;
};

constexpr StageShape kVertexShapes[] = {
    {"void SorviVertexMain() { gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0))); }",
     &WritePlacedPositionVertex},
};
constexpr StageShape kPixelShapes[] = {
    {"void main() { fragColor = _Color; }", &WriteColorPixel},
};

template <size_t N> StageWriter FindShape(const StageShape (&shapes)[N], const std::string& stage)
{
    for (const StageShape& shape : shapes)
        if (stage.find(shape.statement) != std::string::npos)
            return shape.write;
    return nullptr;
}

ShaderProgramText Record(int32_t type, const std::vector<uint8_t>& blob, const VulkanProgramSource& source, bool vertex)
{
    ShaderProgramText out;
    out.programType = type;
    out.code.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    out.ownDescription = true;
    if (vertex)
        out.channels = source.channels;
    out.constantBuffers = source.constantBuffers;
    // "$Globals" is cb0 of each stage.
    for (const ShaderConstantBufferText& cb : source.constantBuffers)
        out.bindings.push_back({cb.name, 1, 0, 0});
    return out;
}
} // namespace

bool MakeD3DPrograms(const std::string& glsl330, D3DProgramPair& out)
{
    const VulkanProgramSource source = TranslateToVulkanGLSL(glsl330);
    if (source.vertex.empty() || source.constantBuffers.size() != 1)
        return false;
    // Samplers are not written yet: a program with any is left out.
    for (const ShaderBindingText& binding : source.bindings)
        if (binding.kind != 1)
            return false;
    const StageWriter vertex = FindShape(kVertexShapes, source.vertex);
    const StageWriter pixel = FindShape(kPixelShapes, source.fragment);
    if (vertex == nullptr || pixel == nullptr)
        return false;
    StageInputs inputs;
    inputs.globals = &source.constantBuffers[0];
    inputs.globalsVectors = (source.constantBuffers[0].size + 15) / 16;
    const std::vector<uint8_t> vertexBlob = vertex(inputs), pixelBlob = pixel(inputs);
    if (vertexBlob.empty() || pixelBlob.empty())
        return false;
    out.vertex = Record(kD3DVertexProgramType, vertexBlob, source, true);
    out.pixel = Record(kD3DPixelProgramType, pixelBlob, source, false);
    return true;
}

void AddD3DPrograms(ShaderText& text)
{
    bool added = false;
    for (ShaderSubShaderText& subShader : text.subShaders)
        for (ShaderPassText& pass : subShader.passes)
        {
            std::vector<ShaderVariantText>& vertices = pass.stages[kShaderStageVertex];
            std::vector<ShaderVariantText>& pixels = pass.stages[kShaderStageFragment];
            if (vertices.size() != pixels.size())
                continue;
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const auto gl = vertices[i].programs.find(kShaderPlatformGLCore);
                if (gl == vertices[i].programs.end() || gl->second.programType != kGLSL330ProgramType ||
                    vertices[i].programs.count(kShaderPlatformD3D11) != 0)
                    continue;
                D3DProgramPair pair;
                if (!MakeD3DPrograms(gl->second.code, pair))
                    continue;
                vertices[i].programs[kShaderPlatformD3D11] = pair.vertex;
                pixels[i].programs[kShaderPlatformD3D11] = pair.pixel;
                added = true;
            }
        }
    if (added && std::find(text.platforms.begin(), text.platforms.end(), kShaderPlatformD3D11) == text.platforms.end())
        text.platforms.push_back(kShaderPlatformD3D11);
}
