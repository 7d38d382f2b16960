#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCSignature.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCTokenWriter.h"

// A whole program container: its input and output signatures and its token
// stream (SHEX for shader model 5, SHDR below).
struct DXBCProgramParts
{
    const DXBCSignatureElement* inputs = nullptr;
    size_t inputCount = 0;
    const DXBCSignatureElement* outputs = nullptr;
    size_t outputCount = 0;
    const std::vector<uint32_t>* tokens = nullptr;
};

std::vector<uint8_t> WriteDXBCProgram(const DXBCProgramParts& parts);

// The device program blob of a container: version 1, the counts of shader
// resource views, constant buffers, samplers and unordered-access views and
// a geometry program's input primitive, then the container.
struct DXBCProgramCounts
{
    uint8_t shaderResources = 0;
    uint8_t constantBuffers = 0;
    uint8_t samplers = 0;
    uint8_t unorderedAccess = 0;
    uint8_t geometryInput = 0;
};
std::vector<uint8_t> WriteDXBCProgramBlob(const DXBCProgramCounts& counts, const std::vector<uint8_t>& container);

// The runtime's own small programs, shader model 5.0.
// POSITION (float4) to SV_Position.
std::vector<uint8_t> WritePassThroughVertexProgram();
// One colour to SV_Target0.
std::vector<uint8_t> WriteConstantColorPixelProgram(float r, float g, float b, float a);
// The blit: POSITION and TEXCOORD0 through to SV_Position and TEXCOORD0, and
// the pixel program sampling t0 with s0 at TEXCOORD0.
std::vector<uint8_t> WriteBlitVertexProgram();
std::vector<uint8_t> WriteBlitPixelProgram();
