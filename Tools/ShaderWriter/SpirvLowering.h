#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/bytecode/DXBCProgram.h"

// Shader model 5.0 programs from the SPIR-V glslangValidator makes of our
// Vulkan GLSL: one entry point whose functions are inlined, structured
// selections and loops, arithmetic, composites, access chains and sampling.
// The std140 uniform block (set 0, binding 0) becomes cb0, combined image
// sampler binding n becomes t(n-1) with s(n-1); vertex inputs at location n
// take the semantic of vertex channel n, varyings at location n are
// "TEXCOORD" n in register n + 1 (SV_Position holds register 0), fragment
// outputs at location n SV_Target n. The vertex stage's clip-space y, which
// the Vulkan programs turn to point down, is turned back at its end.
struct SpirvLoweredProgram
{
    std::vector<uint8_t> blob; // the device program blob (empty when the code could not be lowered)
    std::string error;         // what could not be lowered
};

SpirvLoweredProgram LowerSpirvToDXBC(const std::vector<uint32_t>& spirv, bool vertex);
