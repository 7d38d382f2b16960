/*
 * Finds how many constant-buffer, view and sampler slots a shader needs by walking the
 * declarations in its DXBC tokens. Each count is the highest declared register plus one, not the
 * number of declarations. When the code cannot be followed, the caller's `all` is returned in
 * place of a partial count.
 */
#include "Runtime/GfxDevice/direct3d/platform/d3d11/D3D11ShaderSlots.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCContainer.h"

namespace
{
// The declarations that name a register of each kind (opcode values).
constexpr uint32_t kDclResource = 88, kDclConstantBuffer = 89, kDclSampler = 90, kDclResourceRaw = 161,
                   kDclResourceStructured = 162;
constexpr uint32_t kCustomData = 53;

// The register index of a declaration's first operand, or -1 when it is not
// an immediate inside the instruction's `count` tokens.
int64_t DeclaredRegister(const uint8_t* tokens, uint32_t count)
{
    auto token = [tokens](uint32_t i) { return LoadLE32(tokens + 4 * size_t(i)); };
    uint32_t at = 1;
    // Extended opcode tokens, then the operand and its extended tokens.
    while (at < count && (token(at - 1) & 0x80000000u) != 0)
        ++at;
    if (at >= count)
        return -1;
    const uint32_t operand = token(at++);
    const uint32_t dimension = (operand >> 20) & 3;
    const uint32_t representation = (operand >> 22) & 7;
    for (uint32_t extended = operand; (extended & 0x80000000u) != 0 && at < count; ++at)
        extended = token(at);
    // An operand without an index, or whose first index is not a plain 32-bit immediate, names no
    // register that can be read here.
    if (dimension == 0 || representation != 0 || at >= count)
        return -1;
    // The first index is the register: cb2[4] gives 2. The 64-bit result keeps large values apart
    // from -1.
    return token(at);
}
} // namespace

D3D11ShaderSlots ScanD3D11ShaderSlots(const uint8_t* bytecode, size_t length, const D3D11ShaderSlots& all)
{
    std::vector<DXBCChunk> chunks;
    if (bytecode == nullptr || !ReadDXBCContainer(bytecode, length, chunks))
        return all;
    const DXBCChunk* shader = FindDXBCChunk(chunks, kDXBCShaderModel5);
    if (shader == nullptr)
        shader = FindDXBCChunk(chunks, kDXBCShaderModel4);
    if (shader == nullptr || shader->size < 8)
        return all;
    const uint32_t version = LoadLE32(shader->data);
    // The stored length is capped by the chunk's size, so the walk stays inside its bytes.
    const uint32_t words = std::min<uint32_t>(LoadLE32(shader->data + 4), shader->size / 4);
    // Shader model 5.1 declares ranges in register spaces.
    if (((version >> 4) & 0xf) > 5 || (((version >> 4) & 0xf) == 5 && (version & 0xf) >= 1))
        return all;
    D3D11ShaderSlots found;
    // Tokens 0 and 1 are the version and the length.
    for (uint32_t at = 2; at < words;)
    {
        const uint8_t* instruction = shader->data + 4 * size_t(at);
        const uint32_t opcodeToken = LoadLE32(instruction);
        const uint32_t opcode = opcodeToken & 0x7ff;
        uint32_t count = (opcodeToken >> 24) & 0x7f;
        // Custom data keeps its length in the second token, as it can outgrow the 7-bit field.
        if (opcode == kCustomData)
            count = at + 1 < words ? LoadLE32(instruction + 4) : 0;
        // A length of 0 would never advance, and one past the end would read outside the program.
        if (count == 0 || count > words - at)
            return all;
        uint32_t* kind = nullptr;
        if (opcode == kDclConstantBuffer)
            kind = &found.constants;
        else if (opcode == kDclResource || opcode == kDclResourceRaw || opcode == kDclResourceStructured)
            kind = &found.views;
        else if (opcode == kDclSampler)
            kind = &found.samplers;
        if (kind != nullptr)
        {
            // Registers 0 and 5 give 6 slots, in whatever order they are declared.
            const int64_t index = DeclaredRegister(instruction, count);
            if (index < 0)
                return all;
            *kind = std::max(*kind, uint32_t(std::min<int64_t>(index + 1, 0xffffffffll)));
        }
        at += count;
    }
    return found;
}
