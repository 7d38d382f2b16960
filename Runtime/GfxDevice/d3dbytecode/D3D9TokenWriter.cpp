/*
 * Builds a Direct3D 9 shader token stream in a vector, and holds the operand and opcode helpers
 * that go with it. An operand starts at D3D9Register and is refined by methods that each return a
 * changed copy, so calls chain without touching the original. The writer's constructor puts down
 * the version token; each instruction is then framed by Begin, which remembers where its token
 * sits, and End, which fills in the length once the parameters are known. Finish closes the stream
 * with the end token.
 */
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
// The same .def list produces the D3D9Opcode enumerators, so a row added there reaches both the
// enum and this table.
const D3D9OpcodeInfo kOpcodes[] = {
#define D3D9_OPCODE(name, value, destinations, leastSources, mostSources)                                              \
    {D3D9Opcode::name, #name, destinations, leastSources, mostSources},
#include "Runtime/GfxDevice/d3dbytecode/D3D9Opcodes.def"
#undef D3D9_OPCODE
};

// The register type is split: bits 0-2 in bits 28-30, bits 3-4 in bits 11-12.
uint32_t RegisterBits(uint32_t type, uint32_t index)
{
    // Sampler 3 has type 10 (binary 01010): the low bits 2 give 0x20000000, the high bits 1 give
    // 0x800, so the token is 0xA0000803. Indices are cut to 11 bits.
    return 0x80000000u | (index & 0x7FF) | ((type >> 3) & 3) << 11 | (type & 7) << 28;
}

constexpr uint32_t kRelativeBit = 1u << 13;
constexpr uint32_t kPredicatedBit = 1u << 28;
} // namespace

D3D9Operand D3D9Operand::Mask(uint32_t writeMask) const
{
    D3D9Operand o = *this;
    // EncodeD3D9Destination shifts the mask into place without trimming it, so the limit to four
    // bits is kept here.
    o.mask = writeMask & 0xF;
    return o;
}

D3D9Operand D3D9Operand::Swizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) const
{
    D3D9Operand o = *this;
    // Components 0, 1, 2, 3 pack to 0 + 4 + 32 + 192 = 0xE4, the identity swizzle.
    o.swizzle = (x & 3) | (y & 3) << 2 | (z & 3) << 4 | (w & 3) << 6;
    return o;
}

D3D9Operand D3D9Operand::Replicate(uint32_t component) const
{
    return Swizzle(component, component, component, component);
}

D3D9Operand D3D9Operand::Negate() const
{
    D3D9Operand o = *this;
    o.modifier = modifier == kD3D9SourceAbsolute ? kD3D9SourceAbsoluteNegate
                 : modifier == kD3D9SourceNegate ? kD3D9SourceNone
                                                 : kD3D9SourceNegate;
    return o;
}

D3D9Operand D3D9Operand::Absolute() const
{
    D3D9Operand o = *this;
    o.modifier = modifier == kD3D9SourceNegate ? kD3D9SourceAbsoluteNegate : kD3D9SourceAbsolute;
    return o;
}

D3D9Operand D3D9Operand::Saturate() const
{
    D3D9Operand o = *this;
    // Result modifiers are separate bits, so this keeps partial precision or centroid. Use it on
    // destinations only: the same value 1 means negate in a source.
    o.modifier |= kD3D9ResultSaturate;
    return o;
}

D3D9Operand D3D9Operand::Relative(uint32_t component, uint32_t addressType) const
{
    D3D9Operand o = *this;
    o.relative = true;
    o.relativeType = addressType;
    o.relativeIndex = 0;
    o.relativeComponent = component & 3;
    return o;
}

D3D9Operand D3D9Register(uint32_t type, uint32_t index)
{
    D3D9Operand o;
    o.type = type;
    o.index = index;
    return o;
}

const D3D9OpcodeInfo* FindD3D9Opcode(uint32_t value)
{
    for (const D3D9OpcodeInfo& info : kOpcodes)
        if (static_cast<uint32_t>(info.opcode) == value)
            return &info;
    return nullptr;
}

uint32_t EncodeD3D9Destination(const D3D9Operand& operand)
{
    return RegisterBits(operand.type, operand.index) | (operand.relative ? kRelativeBit : 0) | operand.mask << 16 |
           (operand.modifier & 0xF) << 20;
}

void EncodeD3D9Source(const D3D9Operand& operand, std::vector<uint32_t>& tokens)
{
    tokens.push_back(RegisterBits(operand.type, operand.index) | (operand.relative ? kRelativeBit : 0) |
                     (operand.swizzle & 0xFF) << 16 | (operand.modifier & 0xF) << 24);
    // Multiplying by 0x55 copies the two-bit component into all four swizzle slots: component 2
    // gives 0xAA.
    if (operand.relative)
        tokens.push_back(RegisterBits(operand.relativeType, operand.relativeIndex) | (operand.relativeComponent * 0x55u)
                                                                                         << 16);
}

D3D9TokenWriter::D3D9TokenWriter(D3D9ProgramKind kind, uint32_t major, uint32_t minor)
{
    m_Tokens.push_back(static_cast<uint32_t>(kind) << 16 | (major & 0xFF) << 8 | (minor & 0xFF));
}

size_t D3D9TokenWriter::Begin(D3D9Opcode opcode, uint32_t controls)
{
    m_Tokens.push_back(static_cast<uint32_t>(opcode) | (controls & 0xFF) << 16);
    // An index is returned, not a pointer, because later pushes may reallocate the vector.
    return m_Tokens.size() - 1;
}

void D3D9TokenWriter::End(size_t start)
{
    // The length leaves out the instruction token itself: a mad with four plain operands gets 4.
    // It is ORed in, so call this once per instruction; four bits hold at most 15, and the mask
    // keeps a longer count out of the predicated flag in bit 28.
    m_Tokens[start] |= static_cast<uint32_t>((m_Tokens.size() - start - 1) & 0xF) << 24;
}

void D3D9TokenWriter::Instruction(D3D9Opcode opcode, std::initializer_list<D3D9Operand> operands, uint32_t controls)
{
    const D3D9OpcodeInfo* info = FindD3D9Opcode(static_cast<uint32_t>(opcode));
    const size_t destinations = info != nullptr ? info->destinations : 0;
    const size_t start = Begin(opcode, controls);
    size_t i = 0;
    for (const D3D9Operand& operand : operands)
    {
        // An opcode without a table row counts as having no destination, so its operands are all
        // encoded as sources.
        if (i++ < destinations)
        {
            m_Tokens.push_back(EncodeD3D9Destination(operand));
            if (operand.relative)
                EncodeD3D9Source(
                    D3D9Register(operand.relativeType, operand.relativeIndex).Replicate(operand.relativeComponent),
                    m_Tokens);
        }
        else
            EncodeD3D9Source(operand, m_Tokens);
    }
    End(start);
}

void D3D9TokenWriter::Predicated(D3D9Opcode opcode, const D3D9Operand& predicate,
                                 std::initializer_list<D3D9Operand> operands)
{
    const size_t start = Begin(opcode, 0);
    m_Tokens[start] |= kPredicatedBit;
    auto it = operands.begin();
    const D3D9OpcodeInfo* info = FindD3D9Opcode(static_cast<uint32_t>(opcode));
    if (info != nullptr && info->destinations != 0 && it != operands.end())
        m_Tokens.push_back(EncodeD3D9Destination(*it++));
    // The predicate sits between the destination and the sources, so a predicated mov has the
    // order destination, predicate, source and a length of 3.
    EncodeD3D9Source(predicate, m_Tokens);
    for (; it != operands.end(); ++it)
        EncodeD3D9Source(*it, m_Tokens);
    End(start);
}

void D3D9TokenWriter::Declare(uint32_t usage, uint32_t usageIndex, const D3D9Operand& reg)
{
    const size_t start = Begin(D3D9Opcode::Dcl, 0);
    // For dcl_texcoord3 this gives 0x80030005.
    m_Tokens.push_back(0x80000000u | (usage & 0x1F) | (usageIndex & 0xF) << 16);
    m_Tokens.push_back(EncodeD3D9Destination(reg));
    End(start);
}

void D3D9TokenWriter::DeclareSampler(uint32_t reg, uint32_t textureType)
{
    const size_t start = Begin(D3D9Opcode::Dcl, 0);
    // A cube texture (3) gives 0x98000000.
    m_Tokens.push_back(0x80000000u | (textureType & 0xF) << 27);
    m_Tokens.push_back(EncodeD3D9Destination(D3D9Register(kD3D9Sampler, reg)));
    End(start);
}

void D3D9TokenWriter::DefineFloat(uint32_t reg, float x, float y, float z, float w)
{
    const size_t start = Begin(D3D9Opcode::Def, 0);
    m_Tokens.push_back(EncodeD3D9Destination(D3D9Register(kD3D9Const, reg)));
    for (float v : {x, y, z, w})
    {
        uint32_t bits;
        // The raw bits are stored, so 1.0 becomes 0x3F800000; literal tokens do not carry the
        // parameter marker in bit 31.
        std::memcpy(&bits, &v, 4);
        m_Tokens.push_back(bits);
    }
    End(start);
}

void D3D9TokenWriter::DefineInt(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w)
{
    const size_t start = Begin(D3D9Opcode::DefI, 0);
    m_Tokens.push_back(EncodeD3D9Destination(D3D9Register(kD3D9ConstInt, reg)));
    for (int32_t v : {x, y, z, w})
        m_Tokens.push_back(static_cast<uint32_t>(v));
    End(start);
}

void D3D9TokenWriter::DefineBool(uint32_t reg, bool value)
{
    const size_t start = Begin(D3D9Opcode::DefB, 0);
    m_Tokens.push_back(EncodeD3D9Destination(D3D9Register(kD3D9ConstBool, reg)));
    m_Tokens.push_back(value ? 1u : 0u);
    End(start);
}

void D3D9TokenWriter::Comment(const std::vector<uint32_t>& tokens)
{
    // Longer input is cut off without notice. Fifteen bits of count fill bits 16-30 and leave bit
    // 31 clear.
    const size_t count = std::min<size_t>(tokens.size(), 0x7FFF);
    m_Tokens.push_back(kD3D9CommentOpcode | static_cast<uint32_t>(count) << 16);
    m_Tokens.insert(m_Tokens.end(), tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(count));
}

const std::vector<uint32_t>& D3D9TokenWriter::Finish()
{
    // The flag lets Finish be called again without a second end token. Anything written afterwards
    // lands behind the end token, where ReadD3D9Program ignores it.
    if (!m_Finished)
        m_Tokens.push_back(kD3D9EndToken);
    m_Finished = true;
    return m_Tokens;
}
