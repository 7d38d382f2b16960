/*
 * Encodes shader programs as 32-bit tokens, from operands that are plain values. The factory
 * functions make registers and immediates, and modifiers such as Mask and Swizzle return changed
 * copies, so a shared operand is never altered. For each declaration or instruction, Begin pushes
 * the opcode word, the operands and extra words follow, and End writes the length back into that
 * first word. Finish then stores the total length in the header, so it has to come after the last
 * append.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCTokenWriter.h"

#include <cstring>

namespace
{
// A register's selection until a selector picks one: a whole write mask as a
// destination, the identity swizzle as a source.
constexpr uint32_t kDefaultSelection = 3;
constexpr uint32_t kIdentitySwizzle = 0xE4;
constexpr uint32_t kIndexImmediate = 0;
constexpr uint32_t kIndexImmediatePlusRelative = 3;
constexpr uint32_t kExtendedModifier = 1;

// The selection stays at its default because this function can't tell whether the register will be
// read or written; EncodeDXBCOperand settles that.
DXBCOperand Register(uint32_t type, uint32_t components, std::initializer_list<uint32_t> indices)
{
    DXBCOperand operand;
    operand.type = type;
    operand.components = components;
    operand.selectionMode = kDefaultSelection;
    for (uint32_t index : indices)
        operand.index[operand.indexCount++] = index;
    return operand;
}

// Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Count must be 1 or 4, the two sizes for which the encoder sets component bits.
DXBCOperand Immediate(uint32_t count, const uint32_t* values)
{
    DXBCOperand operand;
    operand.type = kDXBCOperandImmediate32;
    operand.components = count;
    for (uint32_t i = 0; i < count; ++i)
        operand.immediate[i] = values[i];
    return operand;
}

// Operands of an instruction that are written: the rest are read.
size_t DestinationCount(DXBCOpcode opcode)
{
    switch (opcode)
    {
    case DXBCOpcode::If:
    case DXBCOpcode::BreakC:
    case DXBCOpcode::ContinueC:
    case DXBCOpcode::Discard:
    case DXBCOpcode::Break:
    case DXBCOpcode::Continue:
    case DXBCOpcode::Else:
    case DXBCOpcode::EndIf:
    case DXBCOpcode::Loop:
    case DXBCOpcode::EndLoop:
    case DXBCOpcode::Ret:
        return 0;
    case DXBCOpcode::SinCos:
    case DXBCOpcode::UDiv:
    case DXBCOpcode::IMul:
        return 2;
    default:
        return 1;
    }
}
} // namespace

DXBCOperand DXBCOperand::Mask(uint32_t mask) const
{
    DXBCOperand copy = *this;
    copy.selectionMode = 0;
    copy.selection = mask & 0xF;
    return copy;
}

DXBCOperand DXBCOperand::Swizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) const
{
    DXBCOperand copy = *this;
    copy.selectionMode = 1;
    // Two bits per component, x lowest: (0, 1, 2, 2) packs to 0 | 4 | 32 | 128 = 0xA4.
    copy.selection = (x & 3) | (y & 3) << 2 | (z & 3) << 4 | (w & 3) << 6;
    return copy;
}

DXBCOperand DXBCOperand::Select(uint32_t component) const
{
    DXBCOperand copy = *this;
    // Names one component. As a source this is encoded as it stands; as a destination the encoder
    // turns it into a one-bit mask.
    copy.selectionMode = 2;
    copy.selection = component & 3;
    return copy;
}

DXBCOperand DXBCOperand::Negate() const
{
    DXBCOperand copy = *this;
    // Toggles, so negating twice restores the operand. The absolute flag is a separate bit, so
    // both call orders give the negated absolute value.
    copy.modifier ^= 1;
    return copy;
}

DXBCOperand DXBCOperand::Absolute() const
{
    DXBCOperand copy = *this;
    copy.modifier |= 2;
    return copy;
}

DXBCOperand DXBCOperand::Relative(int dimension, uint32_t temp, uint32_t component) const
{
    DXBCOperand copy = *this;
    // Dimensions count from 0. There is one slot for this, so a second call replaces the first.
    copy.relativeDimension = dimension;
    copy.relativeTemp = temp;
    copy.relativeComponent = component & 3;
    return copy;
}

DXBCOperand DXBCTemp(uint32_t reg)
{
    return Register(kDXBCOperandTemp, 4, {reg});
}
DXBCOperand DXBCInput(uint32_t reg)
{
    return Register(kDXBCOperandInput, 4, {reg});
}
DXBCOperand DXBCOutput(uint32_t reg)
{
    return Register(kDXBCOperandOutput, 4, {reg});
}
DXBCOperand DXBCConstant(uint32_t buffer, uint32_t vector)
{
    return Register(kDXBCOperandConstantBuffer, 4, {buffer, vector});
}
DXBCOperand DXBCSamplerRegister(uint32_t reg)
{
    // Zero components keep the encoder from adding a mask or swizzle, which samplers don't take.
    return Register(kDXBCOperandSampler, 0, {reg});
}
DXBCOperand DXBCResourceRegister(uint32_t reg)
{
    return Register(kDXBCOperandResource, 4, {reg});
}
DXBCOperand DXBCUnorderedAccess(uint32_t reg)
{
    return Register(kDXBCOperandUnorderedAccessView, 4, {reg});
}
DXBCOperand DXBCThreadId()
{
    return Register(kDXBCOperandInputThreadId, 4, {});
}
DXBCOperand DXBCNullRegister()
{
    return Register(kDXBCOperandNull, 0, {});
}
DXBCOperand DXBCImmediate(float x)
{
    const uint32_t bits = FloatBits(x);
    return Immediate(1, &bits);
}
DXBCOperand DXBCImmediate(float x, float y, float z, float w)
{
    const uint32_t bits[4] = {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)};
    return Immediate(4, bits);
}
DXBCOperand DXBCImmediateBits(uint32_t x)
{
    return Immediate(1, &x);
}
DXBCOperand DXBCImmediateBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    const uint32_t bits[4] = {x, y, z, w};
    return Immediate(4, bits);
}

// Word order is fixed: the operand token, its modifier word if any, the indices with their
// relative registers, then immediate values. A whole-register destination with one index adds
// 0x1000F2 to its type bits: the index count at bit 20, 2 for four components and the mask 0xF at
// bit 4.
void EncodeDXBCOperand(const DXBCOperand& operand, bool destination, std::vector<uint32_t>& tokens)
{
    uint32_t token = operand.type << 12 | operand.indexCount << 20;
    if (operand.components == 1)
        token |= 1;
    else if (operand.components == 4)
    {
        uint32_t mode = operand.selectionMode;
        uint32_t selection = operand.selection;
        if (mode == kDefaultSelection)
        {
            mode = destination ? 0 : 1;
            selection = destination ? 0xF : kIdentitySwizzle;
        }
        else if (destination && mode == 2)
        {
            // Destinations take masks, so selecting z (2) becomes 1 << 2 = 0x4.
            mode = 0;
            selection = 1u << selection;
        }
        token |= 2 | mode << 2 | selection << 4;
    }
    for (uint32_t d = 0; d < operand.indexCount; ++d)
    {
        const bool relative = operand.relativeDimension == int(d);
        // Each dimension has a three-bit field from bit 22 that says how its index is stored. It
        // must match the words pushed below, or a reader loses its place.
        token |= (relative ? kIndexImmediatePlusRelative : kIndexImmediate) << (22 + 3 * d);
    }
    // Bit 31 announces the extra word, which must come directly after the token. A plain negation
    // encodes as 1 | 1 << 6 = 0x41.
    const bool extended = operand.modifier != 0;
    if (extended)
        token |= 1u << 31;
    tokens.push_back(token);
    if (extended)
        tokens.push_back(kExtendedModifier | operand.modifier << 6);
    for (uint32_t d = 0; d < operand.indexCount; ++d)
    {
        tokens.push_back(operand.index[d]);
        // The register holding the relative part follows its immediate offset. It is a plain temp
        // without a relative index of its own, so the recursion goes one level deep.
        if (operand.relativeDimension == int(d))
            EncodeDXBCOperand(DXBCTemp(operand.relativeTemp).Select(operand.relativeComponent), false, tokens);
    }
    if (operand.type == kDXBCOperandImmediate32)
        tokens.insert(tokens.end(), operand.immediate, operand.immediate + operand.components);
}

DXBCTokenWriter::DXBCTokenWriter(DXBCProgramType type, uint32_t major, uint32_t minor)
{
    // Word 0 is the version, where 5.0 puts 0x50 in the low byte. Word 1 is reserved for the
    // length that Finish fills in.
    m_Tokens.push_back(static_cast<uint32_t>(type) << 16 | (major & 0xF) << 4 | (minor & 0xF));
    m_Tokens.push_back(0);
}

size_t DXBCTokenWriter::Begin(DXBCOpcode opcode, uint32_t controls)
{
    // The mask limits controls to bits 11 to 23, keeping them off the opcode below and the length
    // above. The return value is an index and not a pointer, because later pushes may reallocate
    // the vector.
    m_Tokens.push_back(static_cast<uint32_t>(opcode) | (controls & 0x00FFF800u));
    return m_Tokens.size() - 1;
}

void DXBCTokenWriter::End(size_t start)
{
    // The length counts the opcode word itself. It is ORed in, so each Begin needs exactly one
    // End.
    m_Tokens[start] |= static_cast<uint32_t>(m_Tokens.size() - start) << 24;
}

void DXBCTokenWriter::Instruction(DXBCOpcode opcode, std::initializer_list<DXBCOperand> operands, uint32_t controls)
{
    const size_t start = Begin(opcode, controls);
    const size_t destinations = DestinationCount(opcode);
    size_t i = 0;
    for (const DXBCOperand& operand : operands)
        EncodeDXBCOperand(operand, i++ < destinations, m_Tokens);
    End(start);
    // An attached record also receives the instruction with its operands unencoded. Declarations
    // don't pass through here and are not recorded.
    if (m_Record != nullptr)
        m_Record->push_back({opcode, controls, std::vector<DXBCOperand>(operands)});
}

// The operand is encoded as a destination, so an unset selection becomes a full mask, while an
// explicit swizzle is kept. Extra words come after it and count towards the length.
void DXBCTokenWriter::Declaration(DXBCOpcode opcode, uint32_t controls, const DXBCOperand& operand,
                                  std::initializer_list<uint32_t> extra)
{
    const size_t start = Begin(opcode, controls);
    EncodeDXBCOperand(operand, true, m_Tokens);
    m_Tokens.insert(m_Tokens.end(), extra.begin(), extra.end());
    End(start);
}

void DXBCTokenWriter::DeclareGlobalFlags(uint32_t flags)
{
    End(Begin(DXBCOpcode::DclGlobalFlags, flags));
}

// The second index carries the buffer's size in vectors, not a position in it; bit 11 marks
// dynamic indexing.
void DXBCTokenWriter::DeclareConstantBuffer(uint32_t slot, uint32_t vectors, bool dynamicIndexed)
{
    // The buffer operand reads as cb<slot>[<vectors>].xyzw.
    Declaration(DXBCOpcode::DclConstantBuffer, dynamicIndexed ? 1u << 11 : 0,
                DXBCConstant(slot, vectors).Swizzle(0, 1, 2, 3), {});
}

void DXBCTokenWriter::DeclareSampler(uint32_t slot, bool comparison)
{
    // The flag lands in the mode bits that ReadSamplerDeclaration reads, where 1 means Comparison.
    Declaration(DXBCOpcode::DclSampler, (comparison ? 1u : 0u) << 11, DXBCSamplerRegister(slot), {});
}

namespace
{
// Declarations of resources and unordered-access views name a whole register, so dropping the
// component count leaves out the mask the encoder would add.
DXBCOperand Bare(DXBCOperand operand)
{
    operand.components = 0;
    return operand;
}
} // namespace

// The dimension goes to bit 11 and the return types to the word after the register, the places
// where ReadDXBCResourceSlots looks for them.
void DXBCTokenWriter::DeclareResource(uint32_t slot, DXBCResourceDimension dimension, uint32_t returnType)
{
    Declaration(DXBCOpcode::DclResource, static_cast<uint32_t>(dimension) << 11, Bare(DXBCResourceRegister(slot)),
                {returnType});
}

void DXBCTokenWriter::DeclareTypedUnorderedAccess(uint32_t slot, DXBCResourceDimension dimension, uint32_t returnType)
{
    Declaration(DXBCOpcode::DclUavTyped, static_cast<uint32_t>(dimension) << 11, Bare(DXBCUnorderedAccess(slot)),
                {returnType});
}

void DXBCTokenWriter::DeclareRawResource(uint32_t slot)
{
    Declaration(DXBCOpcode::DclResourceRaw, 0, Bare(DXBCResourceRegister(slot)), {});
}

void DXBCTokenWriter::DeclareStructuredResource(uint32_t slot, uint32_t stride)
{
    // The stride is in bytes and trails the operand; the skinning programs pass 48.
    Declaration(DXBCOpcode::DclResourceStructured, 0, Bare(DXBCResourceRegister(slot)), {stride});
}

void DXBCTokenWriter::DeclareRawUnorderedAccess(uint32_t slot)
{
    Declaration(DXBCOpcode::DclUavRaw, 0, Bare(DXBCUnorderedAccess(slot)), {});
}

void DXBCTokenWriter::DeclareStructuredUnorderedAccess(uint32_t slot, uint32_t stride)
{
    Declaration(DXBCOpcode::DclUavStructured, 0, Bare(DXBCUnorderedAccess(slot)), {stride});
}

void DXBCTokenWriter::DeclareInput(uint32_t reg, uint32_t mask)
{
    Declaration(DXBCOpcode::DclInput, 0, DXBCInput(reg).Mask(mask), {});
}

void DXBCTokenWriter::DeclareThreadIdInput(uint32_t mask)
{
    Declaration(DXBCOpcode::DclInput, 0, DXBCThreadId().Mask(mask), {});
}

// The system value's name is a trailing word, not part of the operand.
void DXBCTokenWriter::DeclareInputSystemValue(uint32_t reg, uint32_t mask, uint32_t name)
{
    Declaration(DXBCOpcode::DclInputSgv, 0, DXBCInput(reg).Mask(mask), {name});
}

void DXBCTokenWriter::DeclarePixelInput(uint32_t reg, uint32_t mask, DXBCInterpolation interpolation)
{
    Declaration(DXBCOpcode::DclInputPs, static_cast<uint32_t>(interpolation) << 11, DXBCInput(reg).Mask(mask), {});
}

void DXBCTokenWriter::DeclarePixelInputSystemValue(uint32_t reg, uint32_t mask, uint32_t name,
                                                   DXBCInterpolation interpolation)
{
    Declaration(DXBCOpcode::DclInputPsSiv, static_cast<uint32_t>(interpolation) << 11, DXBCInput(reg).Mask(mask),
                {name});
}

void DXBCTokenWriter::DeclareOutput(uint32_t reg, uint32_t mask)
{
    Declaration(DXBCOpcode::DclOutput, 0, DXBCOutput(reg).Mask(mask), {});
}

void DXBCTokenWriter::DeclareOutputSystemValue(uint32_t reg, uint32_t mask, uint32_t name)
{
    Declaration(DXBCOpcode::DclOutputSiv, 0, DXBCOutput(reg).Mask(mask), {name});
}

// The count is a bare word without an operand token; a count of 9 makes r0 to r8 available.
void DXBCTokenWriter::DeclareTemps(uint32_t count)
{
    const size_t start = Begin(DXBCOpcode::DclTemps, 0);
    m_Tokens.push_back(count);
    End(start);
}

void DXBCTokenWriter::DeclareThreadGroup(uint32_t x, uint32_t y, uint32_t z)
{
    const size_t start = Begin(DXBCOpcode::DclThreadGroup, 0);
    m_Tokens.insert(m_Tokens.end(), {x, y, z});
    End(start);
}

const std::vector<uint32_t>& DXBCTokenWriter::Finish()
{
    // Counts all words including the two of the header. The value is overwritten, so calling this
    // again after further appends stays correct. The returned reference is to the writer's own
    // vector and is valid only while the writer lives.
    m_Tokens[1] = static_cast<uint32_t>(m_Tokens.size());
    return m_Tokens;
}
