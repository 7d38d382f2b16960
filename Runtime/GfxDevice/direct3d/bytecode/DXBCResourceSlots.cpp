/*
 * Reads from a compiled shader which resource and unordered access registers it declares, with the
 * dimension and value kind of each. The container is split into chunks, then the shader model 4 or
 * 5 chunk is walked instruction by instruction, each token giving the step to the next.
 * Declarations fill tables indexed by register, and a register beyond a table is passed over.
 */
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCResourceSlots.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/direct3d/bytecode/DXBCContainer.h"

namespace
{
constexpr uint32_t kCustomData = 53;
constexpr uint32_t kDclResource = 88;
constexpr uint32_t kDclUavTyped = 156;
constexpr uint32_t kDclUavRaw = 157;
constexpr uint32_t kDclUavStructured = 158;
constexpr uint32_t kDclResourceRaw = 161;
constexpr uint32_t kDclResourceStructured = 162;
// Operand types of the declared register.
constexpr uint32_t kOperandResource = 7;
constexpr uint32_t kOperandUnorderedAccess = 30;
// Return types of typed declarations.
constexpr uint32_t kReturnSignedInteger = 3;
constexpr uint32_t kReturnUnsignedInteger = 4;

// Copies the word out, as the bytes need not be aligned for a uint32_t. There is no bounds check
// here, so callers test the index first.
uint32_t Word(const uint8_t* words, size_t index)
{
    uint32_t value = 0;
    memcpy(&value, words + index * 4, 4);
    return value;
}
} // namespace

bool ReadDXBCResourceSlots(const uint8_t* data, size_t size, DXBCResourceSlots& slots)
{
    // Cleared before anything can fail, so a false return leaves no slots of an earlier shader.
    slots = {};
    std::vector<DXBCChunk> chunks;
    if (!ReadDXBCContainer(data, size, chunks))
        return false;
    const DXBCChunk* program = nullptr;
    for (const DXBCChunk& chunk : chunks)
        if (chunk.fourCC == kDXBCShaderModel4 || chunk.fourCC == kDXBCShaderModel5)
            program = &chunk;
    if (program == nullptr || program->size < 8)
        return false;
    // The version and the length in words, then the instructions.
    size_t words = program->size / 4;
    // The declared length counts the two header words and can only shorten the walk: in a chunk of
    // 100 words, 90 stops it at 90, while 120 or 1 leaves it at 100.
    const size_t declared = Word(program->data, 1);
    if (declared >= 2 && declared < words)
        words = declared;
    for (size_t at = 2; at < words;)
    {
        const uint32_t token = Word(program->data, at);
        const uint32_t opcode = token & 0x7FF;
        size_t length = (token >> 24) & 0x7F;
        // Custom data has its length in the following word instead of the token's seven bits.
        if (opcode == kCustomData)
            length = at + 1 < words ? Word(program->data, at + 1) : 0;
        // A zero length would never advance and an overlong one would read past the chunk. The
        // walk ends there, keeps the slots found so far and still returns true.
        if (length == 0 || length > words - at)
            break;
        const bool view = opcode == kDclResource || opcode == kDclResourceRaw || opcode == kDclResourceStructured;
        const bool unordered = opcode == kDclUavTyped || opcode == kDclUavRaw || opcode == kDclUavStructured;
        if ((view || unordered) && length >= 3)
        {
            // The operand names its register by one immediate index (shader
            // model 5.1 ranges: the range id, then its first register).
            const uint32_t operand = Word(program->data, at + 1);
            const uint32_t type = (operand >> 12) & 0xFF;
            const uint32_t dimensions = (operand >> 20) & 0x3;
            const bool extended = (operand & 0x80000000u) != 0;
            // The register follows the token and operand, at + 2, moved on by one for an extended
            // operand token and by one for a range id: at + 4 with both.
            const size_t index = at + 2 + (extended ? 1 : 0) + (dimensions == 3 ? 1 : 0);
            uint8_t dimension = uint8_t((token >> 11) & 0x1F);
            if (opcode == kDclUavRaw || opcode == kDclResourceRaw)
                dimension = kDXBCRawBuffer;
            else if (opcode == kDclUavStructured || opcode == kDclResourceStructured)
                dimension = kDXBCStructuredBuffer;
            if (index < at + length && (type == kOperandResource || type == kOperandUnorderedAccess))
            {
                const uint32_t reg = Word(program->data, index);
                // Typed declarations end with their return types.
                DXBCValueKind kind = DXBCValueKind::Float;
                // Raw and structured declarations carry no return type, so they take the branch
                // below and count as unsigned integers.
                if ((opcode == kDclResource || opcode == kDclUavTyped) && index + 1 < at + length)
                {
                    // The low four bits are the first component's type, which stands for all four.
                    const uint32_t returned = Word(program->data, index + 1) & 0xF;
                    kind = returned == kReturnUnsignedInteger ? DXBCValueKind::UnsignedInteger
                           : returned == kReturnSignedInteger ? DXBCValueKind::SignedInteger
                                                              : DXBCValueKind::Float;
                }
                else if (dimension == kDXBCRawBuffer || dimension == kDXBCStructuredBuffer)
                    kind = DXBCValueKind::UnsignedInteger;
                if (view && reg < DXBCResourceSlots::kViews)
                {
                    slots.views[reg] = dimension;
                    slots.viewKinds[reg] = kind;
                }
                else if (unordered && reg < DXBCResourceSlots::kUnordered)
                {
                    slots.unordered[reg] = dimension;
                    slots.unorderedKinds[reg] = kind;
                }
            }
        }
        at += length;
    }
    return true;
}
