/*
 * Scans a program's declarations and records, per register, how each resource, unordered-access
 * view and sampler is declared. ReadDXBCResourceSlots clears the result, finds the program words
 * and visits the instructions with a lambda, which hands sampler declarations to
 * ReadSamplerDeclaration, decodes resource declarations itself and ignores other opcodes. Register
 * numbers come from the input bytes, so each is checked against its table's size before it is used
 * as an index.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"

#include "Runtime/GfxDevice/d3dbytecode/DXBCInstructions.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCTokenWriter.h"

namespace
{
constexpr uint32_t Op(DXBCOpcode opcode)
{
    return uint32_t(opcode);
}
// Return types of typed declarations.
constexpr uint32_t kReturnSignedInteger = 3;
constexpr uint32_t kReturnUnsignedInteger = 4;
constexpr uint32_t kSamplerModes = 3;

// The mode is stored plus one so that 0 can stand for an undeclared register: mode 0 becomes
// Default, 1 Comparison and 2 Mono. A larger mode leaves the slot at None.
void ReadSamplerDeclaration(const uint8_t* instruction, uint32_t count, DXBCResourceSlots& slots)
{
    uint32_t operand = 0;
    const int32_t index = FindDXBCFirstOperandIndex(instruction, count, &operand);
    if (index < 0 || ((operand >> 12) & 0xFF) != kDXBCOperandSampler)
        return;
    const uint32_t reg = ReadDXBCWord(instruction, uint32_t(index));
    const uint32_t mode = (ReadDXBCWord(instruction, 0) >> 11) & 0xF;
    if (reg < DXBCResourceSlots::kSamplers && mode < kSamplerModes)
        slots.samplers[reg] = DXBCSamplerMode(mode + 1);
}
} // namespace

bool ReadDXBCResourceSlots(const uint8_t* data, size_t size, DXBCResourceSlots& slots)
{
    // Cleared before the first return, so a caller that gets false sees empty tables and not the
    // results of an earlier read.
    slots = {};
    DXBCProgramWords program;
    if (!FindDXBCProgramWords(data, size, program))
        return false;
    ForEachDXBCInstruction(
        program,
        [&slots](uint32_t opcode, const uint8_t* instruction, uint32_t count)
        {
            if (opcode == Op(DXBCOpcode::DclSampler))
            {
                ReadSamplerDeclaration(instruction, count, slots);
                return;
            }
            const bool typed = opcode == Op(DXBCOpcode::DclResource) || opcode == Op(DXBCOpcode::DclUavTyped);
            const bool raw = opcode == Op(DXBCOpcode::DclResourceRaw) || opcode == Op(DXBCOpcode::DclUavRaw);
            const bool structured =
                opcode == Op(DXBCOpcode::DclResourceStructured) || opcode == Op(DXBCOpcode::DclUavStructured);
            if (!typed && !raw && !structured)
                return;
            uint32_t operand = 0;
            const int32_t index = FindDXBCFirstOperandIndex(instruction, count, &operand);
            const uint32_t type = (operand >> 12) & 0xFF;
            if (index < 0 || (type != kDXBCOperandResource && type != kDXBCOperandUnorderedAccessView))
                return;
            const bool view = opcode == Op(DXBCOpcode::DclResource) || opcode == Op(DXBCOpcode::DclResourceRaw) ||
                              opcode == Op(DXBCOpcode::DclResourceStructured);
            const uint32_t token = ReadDXBCWord(instruction, 0);
            // Only typed declarations carry a dimension, in bits 11 to 15 of the opcode word; the
            // other two forms get fixed numbers.
            const uint8_t dimension = raw          ? kDXBCRawBuffer
                                      : structured ? kDXBCStructuredBuffer
                                                   : uint8_t((token >> 11) & 0x1F);
            // Typed declarations end with their return types; raw and
            // structured buffers hold words.
            DXBCValueKind kind = typed ? DXBCValueKind::Float : DXBCValueKind::UnsignedInteger;
            // The return types follow the register index, four bits per component with the first
            // lowest: 0x4444 & 0xF = 4 gives UnsignedInteger. Codes other than 3 and 4 count as
            // Float, as does a declaration too short to hold this word.
            if (typed && uint32_t(index) + 1 < count)
            {
                const uint32_t returned = ReadDXBCWord(instruction, uint32_t(index) + 1) & 0xF;
                kind = returned == kReturnUnsignedInteger ? DXBCValueKind::UnsignedInteger
                       : returned == kReturnSignedInteger ? DXBCValueKind::SignedInteger
                                                          : DXBCValueKind::Float;
            }
            // Views and unordered-access registers have tables of different sizes: register 70 is
            // kept as a view but dropped as unordered. If a register is declared twice, the later
            // declaration wins.
            const uint32_t reg = ReadDXBCWord(instruction, uint32_t(index));
            if (view && reg < DXBCResourceSlots::kViews)
            {
                slots.views[reg] = dimension;
                slots.viewKinds[reg] = kind;
            }
            else if (!view && reg < DXBCResourceSlots::kUnordered)
            {
                slots.unordered[reg] = dimension;
                slots.unorderedKinds[reg] = kind;
            }
        });
    return true;
}
