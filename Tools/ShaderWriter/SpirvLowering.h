#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"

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

// The lowered form itself, before declarations and container: the body's
// instructions as written (ending with ret), the interface by register and
// the textures (slot n is t n with s n). The Direct3D 9 writer starts here.
struct SpirvLoweredElement
{
    std::string name;
    uint32_t semanticIndex = 0, reg = 0, mask = 0, systemValue = 0;
};
struct SpirvLoweredTexture
{
    uint32_t slot = 0;
    DXBCResourceDimension dimension = DXBCResourceDimension::Texture2D;
    bool comparison = false;
};
struct SpirvLoweredForm
{
    std::vector<DXBCInstruction> instructions;
    std::vector<SpirvLoweredElement> inputs, outputs;
    std::vector<SpirvLoweredTexture> textures;
    std::string error; // what could not be lowered (then the rest is empty)
};

SpirvLoweredForm LowerSpirv(const std::vector<uint32_t>& spirv, bool vertex);
