#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Tools/ShaderWriter/D3DProgramWriter.h"

// The statements by which the Direct3D program writers know the shape of a
// stage of our sample shaders' Vulkan GLSL, and the lookup of a stage's
// writer by them.

constexpr const char* kPlacedPositionVertexShape =
    "void SorviVertexMain() { gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0))); }";
constexpr const char* kBlitVertexShape = "    uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                         "    gl_Position = WorldToClip(vec4(in_POSITION0.xyz, 1.0));\n";
constexpr const char* kColorPixelShape = "void main() { fragColor = _Color; }";
constexpr const char* kMagentaPixelShape = "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }";
constexpr const char* kTexturePixelShape =
    "in vec2 uv;\nlayout(location = 0) out vec4 fragColor;\nvoid main() { fragColor = texture(_MainTex, uv); }";

template <typename Writer> struct StageShape
{
    const char* statement;
    Writer write;
};

template <typename Writer, size_t N> Writer FindShape(const StageShape<Writer> (&shapes)[N], const std::string& stage)
{
    for (const StageShape<Writer>& shape : shapes)
        if (stage.find(shape.statement) != std::string::npos)
            return shape.write;
    return nullptr;
}

// Gives every pass whose OpenGL core programs of the GLSL 3.30 kind `make`
// turns into pairs the pair of `platform` (a variant that has one keeps it),
// and appends the platform to the shader's list when it added any. When a
// pair cannot be made the shader gets none of the platform (it is written for
// a platform whole or not at all), said once on stderr as "<what> programs of
// '<shader>' not made" with the first reason when `what` is set.
using ProgramPairMaker = bool (*)(const std::string& glsl330, D3DProgramPair& out, std::string* error);
void AddProgramPairs(ShaderText& text, uint32_t platform, ProgramPairMaker make, const char* what);
