/*
 * Finds how many slots of each kind a shader needs by walking the declarations in its token stream
 * once and keeping the highest register seen. The answer is all or nothing: a single unreadable
 * declaration discards the partial counts and returns the caller's `all`, since too few slots
 * would leave a register unbound.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ShaderSlots.h"

#include <algorithm>

#include "Runtime/GfxDevice/d3dbytecode/DXBCInstructions.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCTokenWriter.h"

D3D11ShaderSlots ScanD3D11ShaderSlots(const uint8_t* bytecode, size_t length, const D3D11ShaderSlots& all)
{
    DXBCProgramWords program;
    if (!FindDXBCProgramWords(bytecode, length, program))
        return all;
    // Shader model 5.1 declares ranges in register spaces.
    const uint32_t major = (program.version >> 4) & 0xf, minor = program.version & 0xf;
    // The version's low byte holds both numbers: 0x50 is 5.0 and is scanned, 0x51 is 5.1 and is
    // not.
    if (major > 5 || (major == 5 && minor >= 1))
        return all;
    D3D11ShaderSlots found;
    bool readable = true;
    const bool whole = ForEachDXBCInstruction(
        program,
        [&found, &readable](uint32_t opcode, const uint8_t* instruction, uint32_t count)
        {
            uint32_t* kind = nullptr;
            if (opcode == uint32_t(DXBCOpcode::DclConstantBuffer))
                kind = &found.constants;
            else if (opcode == uint32_t(DXBCOpcode::DclResource) || opcode == uint32_t(DXBCOpcode::DclResourceRaw) ||
                     opcode == uint32_t(DXBCOpcode::DclResourceStructured))
                kind = &found.views;
            else if (opcode == uint32_t(DXBCOpcode::DclSampler))
                kind = &found.samplers;
            else if (opcode == uint32_t(DXBCOpcode::DclUavTyped) || opcode == uint32_t(DXBCOpcode::DclUavRaw) ||
                     opcode == uint32_t(DXBCOpcode::DclUavStructured))
                kind = &found.unordered;
            if (kind == nullptr)
                return;
            const int32_t index = FindDXBCFirstOperandIndex(instruction, count);
            if (index < 0)
            {
                // The callback returns nothing, so it cannot end the walk; the flag spoils the
                // result afterwards.
                readable = false;
                return;
            }
            // Register 3 needs 4 slots. 0xffffffff stays as it is, because adding one would wrap
            // to 0.
            const uint32_t reg = ReadDXBCWord(instruction, uint32_t(index));
            *kind = std::max(*kind, reg == 0xffffffffu ? reg : reg + 1);
        });
    return whole && readable ? found : all;
}
