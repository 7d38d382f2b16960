#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"

// A shader model 2.0/3.0 program read from its tokens.
struct D3D9Instruction
{
    D3D9Opcode opcode = D3D9Opcode::Nop;
    uint32_t controls = 0;
    bool predicated = false;
    D3D9Operand predicate;
    bool hasDestination = false;
    D3D9Operand destination;
    uint32_t sourceCount = 0;
    D3D9Operand sources[4];
    // dcl: the usage, its index and a sampler's texture type.
    uint32_t usage = 0;
    uint32_t usageIndex = 0;
    uint32_t textureType = 0;
    // def, defi, defb: the literal bits (defb uses the first).
    uint32_t literal[4] = {};
};

struct D3D9Program
{
    D3D9ProgramKind kind = D3D9ProgramKind::Vertex;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::vector<D3D9Instruction> instructions;
};

// Reads a whole stream of `size` bytes (a whole number of tokens). Refuses (false, with `reason` saying
// what and at which token) anything but a vertex or pixel program of shader
// model 2.0, 2.x or 3.0 whose instructions are all known, whose lengths
// agree with their operands, whose parameter tokens name known registers and
// whose stream ends with the end token. Tokens after the end token are
// ignored.
bool ReadD3D9Program(const uint8_t* data, size_t size, D3D9Program& program, std::string& reason);
