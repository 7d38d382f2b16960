#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ShaderWriter/SpirvLowering.h"

// A vs_3_0 or ps_3_0 token stream from the lowered form of a stage. The
// lowering's temps are allocated into the 32 temporaries by their live
// ranges (six of them kept for expansions, gathered matrix columns and the
// position); cb0[n] is
// the float constant c n; immediates become def'd constants counted down
// from c254; vertex inputs and varyings take the usage of their semantic;
// t n with s n is the sampler s n. Comparisons give 1.0 for true (not all
// bits set), so the boolean instructions that combine them are written as
// arithmetic. The vertex program moves its position by the half-pixel
// offset the device keeps in c255; the pixel program reads the pixel's
// centre as vPos + 0.5 (vPos counts whole pixels). Loops become rep i0
// (255 times at most, i0 def'd); continues, integer arithmetic, comparison
// samplers and texel loads are refused with a reason.
struct D3D9LoweredStage
{
    std::vector<uint32_t> tokens;        // empty when refused
    std::vector<uint32_t> constantsRead; // the float registers the program reads, ascending
    std::vector<uint32_t> samplers;      // the sampler registers, ascending
    std::string error;
};

constexpr uint32_t kD3D9HalfPixelRegister = 255;
constexpr uint32_t kD3D9Temporaries = 32;

// Float registers holding matrices: `count` 4x4 matrices from `first`. The
// lowered code reads such a register as one column; the device sends one
// row a register, so each read gathers the column from the rows.
struct D3D9MatrixRegisters
{
    uint32_t first = 0, count = 1;
};

D3D9LoweredStage WriteD3D9Stage(const SpirvLoweredForm& form, bool vertex,
                                const std::vector<D3D9MatrixRegisters>& matrices = {});
