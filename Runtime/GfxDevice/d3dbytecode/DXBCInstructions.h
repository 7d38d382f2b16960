#pragma once

#include <cstddef>
#include <cstdint>

// Reading the instructions of a shader model 4.0/5.0 token stream: the
// program chunk of a container, a walk over its instructions (custom-data
// blocks carry their length in their second word) and the register a
// declaration's first operand names.

struct DXBCProgramWords
{
    const uint8_t* words = nullptr;
    // Words of the program, its declared length bounded by the chunk.
    uint32_t count = 0;
    uint32_t version = 0;
};

// The container's "SHEX" chunk, else its "SHDR" one; false when it has
// neither or the chunk is shorter than its version and length.
bool FindDXBCProgramWords(const uint8_t* data, size_t size, DXBCProgramWords& program);

// Calls visit(opcode, instruction, count) for each instruction after the
// version and length tokens, `instruction` pointing at its opcode token and
// `count` its length in words. False at the first instruction whose length
// is 0 or runs past the program, which is not visited.
template <class Visit> bool ForEachDXBCInstruction(const DXBCProgramWords& program, Visit&& visit);

// The word (inside the instruction) holding the register index its first
// operand names by an immediate, after any extended opcode and operand
// tokens; a three-dimensional index (a shader model 5.1 range) names the
// range first, and its first register follows. -1 when the operand has no
// index, an index that is not an immediate, or does not fit the instruction.
// The operand token goes to `operand` when given.
int32_t FindDXBCFirstOperandIndex(const uint8_t* instruction, uint32_t count, uint32_t* operand = nullptr);

// The little-endian word at a word index.
uint32_t ReadDXBCWord(const uint8_t* words, size_t index);

// ---- Implementation ----------------------------------------------------------

constexpr uint32_t kDXBCCustomDataOpcode = 53;

template <class Visit> bool ForEachDXBCInstruction(const DXBCProgramWords& program, Visit&& visit)
{
    for (uint32_t at = 2; at < program.count;)
    {
        const uint8_t* instruction = program.words + 4 * size_t(at);
        const uint32_t token = ReadDXBCWord(instruction, 0);
        const uint32_t opcode = token & 0x7ff;
        uint32_t count = (token >> 24) & 0x7f;
        if (opcode == kDXBCCustomDataOpcode)
            count = at + 1 < program.count ? ReadDXBCWord(instruction, 1) : 0;
        if (count == 0 || count > program.count - at)
            return false;
        visit(opcode, instruction, count);
        at += count;
    }
    return true;
}
