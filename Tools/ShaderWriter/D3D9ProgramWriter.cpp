#include "Tools/ShaderWriter/D3D9ProgramWriter.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/direct3d/bytecode/D3D9TokenWriter.h"
#include "Tools/ShaderWriter/ProgramShapes.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// A constant the programs define for themselves, below the half-pixel one.
constexpr uint32_t kOneRegister = 254;

struct Stage
{
    std::vector<uint32_t> tokens;
    std::vector<std::string> reads; // the uniforms, by name
    bool texture = false;
};

const ShaderParameterText* Parameter(const ShaderConstantBufferText& globals, const char* name)
{
    for (const ShaderParameterText& p : globals.parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}

D3D9Operand Constant(const ShaderParameterText& p)
{
    return D3D9Register(kD3D9Const, static_cast<uint32_t>(p.index / 16));
}

// r<to> = clip position of (v0.xyz, 1) through the matrices, moved by the
// half-pixel offset, written to o0.
void Place(D3D9TokenWriter& w, const std::vector<const ShaderParameterText*>& matrices)
{
    const D3D9Operand r0 = D3D9Register(kD3D9Temp, 0), r1 = D3D9Register(kD3D9Temp, 1);
    w.DefineFloat(kOneRegister, 1, 0, 0, 0);
    w.Instruction(D3D9Opcode::Mov, {r0.Mask(7), D3D9Register(kD3D9Input, 0)});
    w.Instruction(D3D9Opcode::Mov, {r0.Mask(8), D3D9Register(kD3D9Const, kOneRegister).Replicate(0)});
    bool into1 = true;
    for (const ShaderParameterText* m : matrices)
    {
        w.Instruction(D3D9Opcode::M4x4, {into1 ? r1 : r0, into1 ? r0 : r1, Constant(*m)});
        into1 = !into1;
    }
    const D3D9Operand clip = into1 ? r0 : r1;
    w.Instruction(D3D9Opcode::Mad,
                  {clip.Mask(3), D3D9Register(kD3D9Const, kD3D9HalfPixelRegister), clip.Replicate(3), clip});
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0), clip});
}

using StageWriter = bool (*)(const ShaderConstantBufferText&, Stage&);

// gl_Position = MatrixVP * (ObjectToWorld * (POSITION.xyz, 1)).
bool WritePlacedPositionVertex(const ShaderConstantBufferText& globals, Stage& out)
{
    const ShaderParameterText* world = Parameter(globals, "sorvi_ObjectToWorld");
    const ShaderParameterText* viewProjection = Parameter(globals, "sorvi_MatrixVP");
    if (world == nullptr || viewProjection == nullptr)
        return false;
    D3D9TokenWriter w(D3D9ProgramKind::Vertex);
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    Place(w, {world, viewProjection});
    out.tokens = w.Finish();
    out.reads = {world->name, viewProjection->name};
    return true;
}

// uv = TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw and
// gl_Position = MatrixVP * (POSITION.xyz, 1).
bool WriteBlitVertex(const ShaderConstantBufferText& globals, Stage& out)
{
    const ShaderParameterText* viewProjection = Parameter(globals, "sorvi_MatrixVP");
    const ShaderParameterText* scaleOffset = Parameter(globals, "_MainTex_ST");
    if (viewProjection == nullptr || scaleOffset == nullptr)
        return false;
    D3D9TokenWriter w(D3D9ProgramKind::Vertex);
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Input, 1));
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Output, 1).Mask(3));
    const D3D9Operand st = Constant(*scaleOffset);
    w.Instruction(D3D9Opcode::Mad,
                  {D3D9Register(kD3D9Output, 1).Mask(3), D3D9Register(kD3D9Input, 1), st, st.Swizzle(2, 3, 2, 3)});
    Place(w, {viewProjection});
    out.tokens = w.Finish();
    out.reads = {viewProjection->name, scaleOffset->name};
    return true;
}

// fragColor = _Color.
bool WriteColorPixel(const ShaderConstantBufferText& globals, Stage& out)
{
    const ShaderParameterText* color = Parameter(globals, "_Color");
    if (color == nullptr)
        return false;
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), Constant(*color)});
    out.tokens = w.Finish();
    out.reads = {color->name};
    return true;
}

// fragColor = vec4(1.0, 0.0, 1.0, 1.0): the error shader's magenta.
bool WriteMagentaPixel(const ShaderConstantBufferText&, Stage& out)
{
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.DefineFloat(0, 1, 0, 1, 1);
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Const, 0)});
    out.tokens = w.Finish();
    return true;
}

// fragColor = texture(_MainTex, uv), s0 at TEXCOORD0.
bool WriteTexturePixel(const ShaderConstantBufferText&, Stage& out)
{
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Input, 0).Mask(3));
    w.DeclareSampler(0);
    w.Instruction(D3D9Opcode::TexLd,
                  {D3D9Register(kD3D9Temp, 0), D3D9Register(kD3D9Input, 0), D3D9Register(kD3D9Sampler, 0)});
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Temp, 0)});
    out.tokens = w.Finish();
    out.texture = true;
    return true;
}

constexpr StageShape<StageWriter> kVertexShapes[] = {
    {kPlacedPositionVertexShape, &WritePlacedPositionVertex},
    {kBlitVertexShape, &WriteBlitVertex},
};
constexpr StageShape<StageWriter> kPixelShapes[] = {
    {kColorPixelShape, &WriteColorPixel},
    {kMagentaPixelShape, &WriteMagentaPixel},
    {kTexturePixelShape, &WriteTexturePixel},
};

// The record of a stage: its uniforms as loose parameters at their
// registers, its sampler s0 when it reads a texture.
ShaderProgramText Record(int32_t type, const Stage& stage, const VulkanProgramSource& source, bool vertex)
{
    ShaderProgramText out;
    out.programType = type;
    out.code.assign(reinterpret_cast<const char*>(stage.tokens.data()), stage.tokens.size() * 4);
    out.ownDescription = true;
    if (vertex)
        out.channels = source.channels;
    for (const std::string& name : stage.reads)
    {
        ShaderParameterText p = *Parameter(source.constantBuffers[0], name.c_str());
        p.index /= 16;
        out.parameters.push_back(p);
    }
    if (stage.texture)
        for (const ShaderBindingText& binding : source.bindings)
            if (binding.kind == 0)
            {
                out.bindings.push_back({binding.name, 0, 0, binding.extra & 0xFF});
                break;
            }
    return out;
}
} // namespace

bool MakeD3D9Programs(const std::string& glsl330, D3DProgramPair& out, std::string* error)
{
    const VulkanProgramSource source = TranslateToVulkanGLSL(glsl330);
    const StageWriter vertex = FindShape(kVertexShapes, source.vertex);
    const StageWriter pixel = FindShape(kPixelShapes, source.fragment);
    Stage vertexStage, pixelStage;
    if (source.constantBuffers.size() != 1 || vertex == nullptr || pixel == nullptr ||
        !vertex(source.constantBuffers[0], vertexStage) || !pixel(source.constantBuffers[0], pixelStage))
    {
        if (error != nullptr)
            *error = "no Direct3D 9 shape for this program";
        return false;
    }
    out.vertex = Record(kD3D9VertexProgramType, vertexStage, source, true);
    out.pixel = Record(kD3D9PixelProgramType, pixelStage, source, false);
    return true;
}

void AddD3D9Programs(ShaderText& text)
{
    AddProgramPairs(text, kShaderPlatformD3D9, &MakeD3D9Programs, nullptr);
}
