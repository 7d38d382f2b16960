#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Shaders/ShaderWriter.h"

// Direct3D programs of our sample shaders: a vertex program of type 16 and a
// pixel program of type 18 (shader model 5.0, which Direct3D 11 and 12 take
// at feature level 11.0), assembled with the runtime's bytecode library for
// the program shapes this writer knows. The loose uniforms of both stages
// are the std140 "$Globals" block the Vulkan programs use, bound as cb0 in
// both stages; vertex inputs take the semantics of their channel.

constexpr int32_t kD3DVertexProgramType = 16;
constexpr int32_t kD3DPixelProgramType = 18;
// The compiler platform that Direct3D 11 (feature level 10 and up) and 12 read.
constexpr uint32_t kShaderPlatformD3D11 = 4;

struct D3DProgramPair
{
    ShaderProgramText vertex;
    ShaderProgramText pixel;
};

// The pair of a combined GLSL 3.30 text; false when a stage has a shape the
// writer does not know (the shader then has no Direct3D programs).
bool MakeD3DPrograms(const std::string& glsl330, D3DProgramPair& out, std::string* error = nullptr);

// Gives every pass whose OpenGL core programs of the GLSL 3.30 kind all have
// a known shape its Direct3D programs, and the shader the Direct3D platform.
void AddD3DPrograms(ShaderText& text);
inline ShaderText WithD3DPrograms(ShaderText text)
{
    AddD3DPrograms(text);
    return text;
}
