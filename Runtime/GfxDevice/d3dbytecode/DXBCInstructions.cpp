/*
 * Locates the program chunk of a container and decodes its tokens as little-endian words. The
 * words stay in the caller's buffer, so a DXBCProgramWords is usable only while that buffer lives.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCInstructions.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"

uint32_t ReadDXBCWord(const uint8_t* words, size_t index)
{
    return LoadLE32(words + 4 * index);
}

bool FindDXBCProgramWords(const uint8_t* data, size_t size, DXBCProgramWords& program)
{
    program = {};
    std::vector<DXBCChunk> chunks;
    if (data == nullptr || !ReadDXBCContainer(data, size, chunks))
        return false;
    const DXBCChunk* chunk = FindDXBCChunk(chunks, kDXBCShaderModel5);
    if (chunk == nullptr)
        chunk = FindDXBCChunk(chunks, kDXBCShaderModel4);
    if (chunk == nullptr || chunk->size < 8)
        return false;
    program.words = chunk->data;
    program.version = ReadDXBCWord(chunk->data, 0);
    // Rounds down to whole words, so a 42-byte chunk gives at most 10, whatever length it
    // declares.
    program.count = std::min<uint32_t>(ReadDXBCWord(chunk->data, 1), uint32_t(chunk->size / 4));
    return true;
}

int32_t FindDXBCFirstOperandIndex(const uint8_t* instruction, uint32_t count, uint32_t* operandToken)
{
    // The top bit of a token says that another extends it. With one extended opcode token the
    // operand is word 2, and its index, if nothing extends the operand, is word 3.
    uint32_t at = 1;
    // Extended opcode tokens, then the operand and its extended tokens.
    while (at < count && (ReadDXBCWord(instruction, at - 1) & 0x80000000u) != 0)
        ++at;
    if (at >= count)
        return -1;
    const uint32_t operand = ReadDXBCWord(instruction, at++);
    // Stored before the index is examined, so the caller may get the token even when the result is
    // -1.
    if (operandToken != nullptr)
        *operandToken = operand;
    const uint32_t dimension = (operand >> 20) & 3;
    const uint32_t representation = (operand >> 22) & 7;
    for (uint32_t extended = operand; (extended & 0x80000000u) != 0 && at < count; ++at)
        extended = ReadDXBCWord(instruction, at);
    if (dimension == 0 || representation != 0)
        return -1;
    // A range's id comes before its first register (both immediates).
    if (dimension == 3)
    {
        if (((operand >> 25) & 7) != 0)
            return -1;
        // An immediate id takes one word, so a single step reaches the register.
        ++at;
    }
    return at < count ? int32_t(at) : -1;
}
