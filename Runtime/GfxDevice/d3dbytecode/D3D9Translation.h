#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The translation of a shader model 2.0/3.0 program into a shader model 4.0
// DXBC container, for devices that run Direct3D 9 programs over Direct3D
// 10-12. Float constants c n become cb0[n] (256 registers), integer
// constants i n cb1[n] (16 registers, as integers) and boolean constants
// b n the x of cb2[n] (16 registers, zero is false), each declared only
// when the program reads it from the device; samplers s n become
// t n and s n; declared usages become signature elements; oPos and a
// POSITION0 output become SV_Position.
//
// Varyings sit at fixed registers by usage so that every vertex program's
// outputs meet every pixel program's inputs: SV_Position 0, COLOR 0-1 at
// 1-2, TEXCOORD 0-9 at 3-12, then NORMAL, TANGENT, BINORMAL and FOG.

constexpr uint32_t kD3D9FloatConstantCount = 256;
constexpr uint32_t kD3D9IntConstantCount = 16;
constexpr uint32_t kD3D9BoolConstantCount = 16;
constexpr uint32_t kD3D9FloatConstantSlot = 0;
constexpr uint32_t kD3D9IntConstantSlot = 1;
constexpr uint32_t kD3D9BoolConstantSlot = 2;

struct D3D9TranslationOptions
{
    // Alpha test of a pixel program: a comparison function of the render
    // state (1 never ... 8 always; 0 or 8 test nothing) against `alphaReference`
    // (0 to 1); a pixel that fails is discarded.
    uint32_t alphaFunction = 0;
    float alphaReference = 0;
};

// false with `reason` for a stream the reader refuses or that uses what the
// translation does not carry (subroutines, predicates, depth output and the
// like).
bool TranslateD3D9Program(const uint8_t* bytes, size_t size, const D3D9TranslationOptions& options,
                          std::vector<uint8_t>& container, std::string& reason);
