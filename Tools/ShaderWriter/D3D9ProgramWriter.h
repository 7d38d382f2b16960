#pragma once

#include <cstdint>
#include <string>

#include "Tools/ShaderWriter/D3D9Lowering.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"

// Direct3D 9 programs of our sample shaders: a vs_3_0 program of type 10 and
// a ps_3_0 program of type 12, from the same lowered form as the shader
// model 5.0 programs (see D3D9Lowering.h). Direct3D 9 has no constant
// buffers: each loose uniform the stage reads is a float constant at the
// register its "$Globals" offset gives (a matrix one register per row, as
// the device sends it), and the record names that register.
// Vertex inputs take the usage of their channel; the vertex program moves
// its position by the half-pixel offset the device keeps in c255.

constexpr int32_t kD3D9VertexProgramType = 10;
constexpr int32_t kD3D9PixelProgramType = 12;
// The compiler platform the Direct3D 9 device reads.
constexpr uint32_t kShaderPlatformD3D9 = 1;

// The pair of a combined GLSL 3.30 text; false (with the reason) when a
// stage cannot be lowered or written in shader model 3.0.
bool MakeD3D9Programs(const std::string& glsl330, D3DProgramPair& out, std::string* error = nullptr);

// Gives every pass whose OpenGL core programs of the GLSL 3.30 kind can all
// be written its Direct3D 9 programs, and lists the Direct3D 9 platform
// last.
void AddD3D9Programs(ShaderText& text);
