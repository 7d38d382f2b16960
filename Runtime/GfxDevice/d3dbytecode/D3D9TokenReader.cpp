/*
 * Decodes a Direct3D 9 shader token stream into a D3D9Program and checks its structure on the way.
 * The entry function hands whole tokens to a reader, which takes the version token and then loops
 * over comments and instructions until the end token. One cursor is shared by the loop, the
 * instruction decoder and the operand decoder, and each moves it past what it has consumed. The
 * first failure writes the reason with a token index and travels up as false.
 */
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"

#include <cstring>

namespace
{
// Holds the caller's bytes by pointer and the reason by reference, so both must outlive the
// reader.
class TokenReader
{
public:
    TokenReader(const uint8_t* data, size_t count, std::string& reason) : m_Data(data), m_Count(count), m_Reason(reason)
    {
    }

    bool Read(D3D9Program& program);

private:
    uint32_t Token(size_t i) const
    {
        // memcpy allows a stream that is not 4-byte aligned. There is no bounds check here:
        // callers compare the index with the end first.
        uint32_t t;
        std::memcpy(&t, m_Data + 4 * i, 4);
        return t;
    }
    // Returns false so that a caller can fail in one statement. The position counts tokens, not
    // bytes; callers pass m_At - 1 when the cursor has already moved past the offending token.
    bool Fail(size_t at, const char* what)
    {
        m_Reason = std::string(what) + " at token " + std::to_string(at);
        return false;
    }
    // Reads one parameter token at `m_At` (below `end`), and its relative
    // address token when it has one.
    bool Parameter(size_t end, bool destination, D3D9Operand& out);
    bool ReadInstruction(uint32_t token, size_t end, D3D9Instruction& ins);

    const uint8_t* m_Data;
    size_t m_Count;
    std::string& m_Reason;
    size_t m_At = 0;
    bool m_Vertex = true;
    uint32_t m_Major = 0;
};

bool TokenReader::Parameter(size_t end, bool destination, D3D9Operand& out)
{
    if (m_At >= end)
        return Fail(m_At, "instruction ends before its operands");
    const uint32_t t = Token(m_At);
    if ((t & 0x80000000u) == 0)
        return Fail(m_At, "operand token without its parameter bit");
    out = D3D9Operand();
    // The register type is split: bits 28-30 are its low three bits and bits 11-12 its upper two.
    // With 2 in the first field and 1 in the second, the type is 2 + 8 = 10.
    out.type = (t >> 28 & 7) | (t >> 11 & 3) << 3;
    out.index = t & 0x7FF;
    out.relative = (t & (1u << 13)) != 0;
    if (out.type >= kD3D9RegisterTypeCount)
        return Fail(m_At, "unknown register type");
    if (destination)
    {
        out.mask = t >> 16 & 0xF;
        out.modifier = t >> 20 & 0xF;
        if ((t >> 24 & 0xF) != 0)
            return Fail(m_At, "destination with a shift scale");
        if (out.mask == 0)
            return Fail(m_At, "destination with an empty write mask");
    }
    else
    {
        // Kept packed, two bits per component from x upwards: 0xE4 selects x, y, z, w in order.
        out.swizzle = t >> 16 & 0xFF;
        out.modifier = t >> 24 & 0xF;
        if (out.modifier >= kD3D9SourceModifierCount)
            return Fail(m_At, "unknown source modifier");
    }
    // Moves on to the address token, if there is one; the check of a relative destination below
    // therefore reports m_At - 1.
    ++m_At;
    if (!out.relative)
        return true;
    if (destination && !(m_Vertex && m_Major >= 3 && out.type == kD3D9Output))
        return Fail(m_At - 1, "relative destination other than a vs_3_0 output");
    if (m_At >= end)
        return Fail(m_At, "relative operand without its address token");
    const uint32_t r = Token(m_At);
    const uint32_t type = (r >> 28 & 7) | (r >> 11 & 3) << 3;
    // a0 is accepted only in vertex programs, aL in both kinds, and either must have register
    // number 0.
    if ((r & 0x80000000u) == 0 || (type != kD3D9Address && type != kD3D9Loop) ||
        (type == kD3D9Address && (!m_Vertex || (r & 0x7FF) != 0)) || (type == kD3D9Loop && (r & 0x7FF) != 0))
        return Fail(m_At, "relative address is neither a0 nor aL");
    out.relativeType = type;
    out.relativeIndex = 0;
    // Of the address token's swizzle only the lowest component selector is kept: 0 is x, 3 is w.
    out.relativeComponent = r >> 16 & 3;
    ++m_At;
    return true;
}

bool TokenReader::ReadInstruction(uint32_t token, size_t end, D3D9Instruction& ins)
{
    const D3D9OpcodeInfo* info = FindD3D9Opcode(token & 0xFFFF);
    if (info == nullptr)
        return Fail(m_At - 1, "unknown opcode");
    ins.opcode = info->opcode;
    ins.controls = token >> 16 & 0xFF;
    ins.predicated = (token & (1u << 28)) != 0;
    if (info->destinations != 0)
    {
        if (ins.opcode == D3D9Opcode::Dcl)
        {
            // The usage token stands between the instruction token and the destination, so it must
            // be taken before Parameter runs.
            if (m_At >= end)
                return Fail(m_At, "declaration without its usage token");
            const uint32_t usage = Token(m_At++);
            if ((usage & 0x80000000u) == 0)
                return Fail(m_At - 1, "usage token without its parameter bit");
            ins.usage = usage & 0x1F;
            ins.usageIndex = usage >> 16 & 0xF;
            ins.textureType = usage >> 27 & 0xF;
        }
        ins.hasDestination = true;
        if (!Parameter(end, true, ins.destination))
            return false;
        if (ins.opcode == D3D9Opcode::Dcl)
        {
            // Only the destination's register type tells which half of the usage token counts: the
            // texture type for a sampler, the usage for other registers.
            if (ins.destination.type == kD3D9Sampler)
            {
                if (ins.textureType < kD3D9Texture2D || ins.textureType > kD3D9TextureVolume)
                    return Fail(m_At - 1, "sampler of an unknown texture type");
            }
            else if (ins.usage >= kD3D9UsageCount)
                return Fail(m_At - 1, "declaration of an unknown usage");
        }
        const size_t literals = ins.opcode == D3D9Opcode::Def || ins.opcode == D3D9Opcode::DefI ? 4
                                : ins.opcode == D3D9Opcode::DefB                                ? 1
                                                                                                : 0;
        // Parameter never moves the cursor past end, so this subtraction cannot wrap around.
        if (literals != 0 && end - m_At < literals)
            return Fail(m_At, "definition without its values");
        for (size_t i = 0; i < literals; ++i)
            ins.literal[i] = Token(m_At++);
    }
    // The predicate operand follows the destination and precedes the sources, so reading it later
    // would count it as a source.
    if (ins.predicated)
    {
        if (!Parameter(end, false, ins.predicate))
            return false;
        if (ins.predicate.type != kD3D9Predicate)
            return Fail(m_At - 1, "predicate that is not p0");
    }
    // Every token left must belong to a source operand. Success therefore leaves the cursor
    // exactly at end, which Read relies on to find the next instruction.
    while (m_At < end)
    {
        // Tested before the array is indexed, so sourceCount never exceeds the opcode's maximum.
        if (ins.sourceCount == info->mostSources)
            return Fail(m_At, "more operands than the instruction takes");
        if (!Parameter(end, false, ins.sources[ins.sourceCount++]))
            return false;
    }
    if (ins.sourceCount < info->leastSources)
        return Fail(m_At, "fewer operands than the instruction takes");
    return true;
}

bool TokenReader::Read(D3D9Program& program)
{
    program = D3D9Program();
    if (m_Count == 0)
        return Fail(0, "no version token");
    const uint32_t version = Token(0);
    const uint32_t kind = version >> 16;
    if (kind != static_cast<uint32_t>(D3D9ProgramKind::Vertex) && kind != static_cast<uint32_t>(D3D9ProgramKind::Pixel))
        return Fail(0, "neither a vertex nor a pixel program");
    program.kind = static_cast<D3D9ProgramKind>(kind);
    program.major = version >> 8 & 0xFF;
    program.minor = version & 0xFF;
    if (!((program.major == 2 && program.minor <= 1) || (program.major == 3 && program.minor == 0)))
        return Fail(0, "shader model other than 2.0, 2.x or 3.0");
    m_Vertex = program.kind == D3D9ProgramKind::Vertex;
    m_Major = program.major;
    m_At = 1;
    while (m_At < m_Count)
    {
        const uint32_t token = Token(m_At++);
        // Tokens after the end token are not looked at.
        if (token == kD3D9EndToken)
            return true;
        if ((token & 0xFFFF) == kD3D9CommentOpcode)
        {
            const size_t length = token >> 16 & 0x7FFF;
            // Compared with what remains rather than added to the cursor, so the check cannot
            // overflow.
            if (length > m_Count - m_At)
                return Fail(m_At - 1, "comment runs past the stream");
            m_At += length;
            continue;
        }
        // Bits 29-31 must be clear; bit 28 is left out of the mask because it marks a predicated
        // instruction.
        if ((token & 0xE0000000u) != 0)
            return Fail(m_At - 1, "instruction token with reserved bits set");
        // Counts the tokens after this one, 15 at most: 0x02000001 is opcode 1 followed by two
        // operand tokens.
        const size_t length = token >> 24 & 0xF;
        if (length > m_Count - m_At)
            return Fail(m_At - 1, "instruction runs past the stream");
        D3D9Instruction ins;
        if (!ReadInstruction(token, m_At + length, ins))
            return false;
        program.instructions.push_back(ins);
    }
    return Fail(m_Count, "no end token");
}
} // namespace

bool ReadD3D9Program(const uint8_t* data, size_t size, D3D9Program& program, std::string& reason)
{
    reason.clear();
    TokenReader reader(data, size / 4, reason);
    // The reader was given size / 4, rounded down; a 10-byte stream is refused here instead of
    // being read as two tokens.
    if (size % 4 != 0)
    {
        program = D3D9Program();
        reason = "stream of " + std::to_string(size) + " bytes is not whole tokens";
        return false;
    }
    const bool ok = reader.Read(program);
    // Drops the instructions decoded before the failure; the kind and version stay if they had
    // been read.
    if (!ok)
        program.instructions.clear();
    return ok;
}
