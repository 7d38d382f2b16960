/*
 * Turns a Direct3D 9 vertex or pixel program into a shader model 4.0 program in a DXBC container.
 * TranslateD3D9Program parses the tokens into a D3D9Program and gives it to a Translator, which
 * works in passes: Collect gathers inputs, varyings, samplers, literals and colour outputs,
 * Declare writes the declarations from them, and Emit then writes each instruction. Source and
 * Destination map the old registers to their new places for Emit, and Epilog adds the alpha test.
 * Run finally builds the signatures from the same collected maps. A failing step stores its text
 * in the shared reason and stops the translation.
 */
#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"

#include <array>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"

namespace
{
// Temporaries past the program's 32: a0 (as integers), the colour output
// (read by the alpha test before it is written out), two work registers,
// vPos, and one per nested rep/loop (count, aL, step, test).
constexpr uint32_t kProgramTemps = 32;
constexpr uint32_t kAddressTemp = 32;
constexpr uint32_t kColorTemp = 33;
// Scratch for a single instruction: Emit, Compare and Epilog overwrite it freely, so no value may
// be kept here from one instruction to the next. Program registers stop at 31, so no source can
// name it.
constexpr uint32_t kWork = 34;
constexpr uint32_t kWork2 = 35;
constexpr uint32_t kPixelPositionTemp = 36;
constexpr uint32_t kLoopTemp = 37;
constexpr uint32_t kMaxLoopDepth = 4;
// This makes 41 temporaries, numbers 0 to 40. A loop at nesting depth d, counted from 0, owns
// temporary 37 + d.
constexpr uint32_t kTempCount = kLoopTemp + kMaxLoopDepth;
// The bits of 1.0f, used as an AND mask to turn a comparison result into a float.
constexpr uint32_t kOne = 0x3F800000;

// Indexed by the D3D9Usage value, so the order must follow that enum.
const char* const kUsageNames[kD3D9UsageCount] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",     "PSIZE",
                                                  "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                                  "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};

// The fixed varying register of a usage, or -1 for one no varying carries.
int VaryingRegister(uint32_t usage, uint32_t index)
{
    struct Range
    {
        uint32_t usage, count;
        int first;
    };
    // A row holds a usage, how many indices it accepts and its first register. TEXCOORD4 becomes 3
    // + 4 = 7, while TEXCOORD10 is past the count and yields -1. Vertex outputs and pixel inputs
    // both use this table, so two programs translated separately still agree on where each varying
    // lives; changing a row changes both sides.
    static const Range kRanges[] = {{kD3D9UsagePosition, 1, 0}, {kD3D9UsageColor, 2, 1},    {kD3D9UsageTexCoord, 10, 3},
                                    {kD3D9UsageNormal, 1, 13},  {kD3D9UsageTangent, 1, 14}, {kD3D9UsageBinormal, 1, 15},
                                    {kD3D9UsageFog, 1, 16}};
    for (const Range& r : kRanges)
        if (r.usage == usage && index < r.count)
            return r.first + static_cast<int>(index);
    return -1;
}

// What a signature entry needs to know about a register. It serves the varyings, and in
// m_VertexInputUsage the vertex inputs as well.
struct Varying
{
    uint32_t usage = 0;
    uint32_t index = 0;
    uint32_t mask = 0;
    bool centroid = false;
};

// A source with `sel` applied after its own swizzle.
D3D9Operand Swizzled(const D3D9Operand& s, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    // With s as r0.wzyx, asking for (2, 0, 1, 1) picks y, w, z, z from the register, giving
    // r0.ywzz.
    return s.Swizzle(s.SwizzleComponent(x), s.SwizzleComponent(y), s.SwizzleComponent(z), s.SwizzleComponent(w));
}
// The one component a scalar instruction reads (its replicated swizzle).
D3D9Operand Scalar(const D3D9Operand& s)
{
    // A replicated swizzle has the same component in all four slots, so the last one will do.
    // Taking the last also means that texture coordinates with a plain swizzle yield w, which the
    // texld cases rely on.
    return s.Replicate(s.SwizzleComponent(3));
}

DXBCOperand Work(uint32_t mask = 0xF)
{
    return DXBCTemp(kWork).Mask(mask);
}

// Holds the state of one translation. Nothing is reset between runs, so an object serves for a
// single Run, and the program, options and reason are held by reference and must outlive it.
class Translator
{
public:
    Translator(const D3D9Program& program, const D3D9TranslationOptions& options, std::string& reason)
        : m_Program(program), m_Options(options), m_Vertex(program.kind == D3D9ProgramKind::Vertex),
          m_Writer(m_Vertex ? DXBCProgramType::Vertex : DXBCProgramType::Pixel, 4, 0), m_Reason(reason)
    {
    }

    bool Run(std::vector<uint8_t>& container);

private:
    // Returns false so that a caller can store the reason and leave in one statement.
    bool Fail(const std::string& what)
    {
        m_Reason = what;
        return false;
    }
    bool Collect();
    bool NoteOutput(const D3D9Operand& d);
    void Declare();
    bool Source(const D3D9Operand& s, DXBCOperand& out);
    bool Destination(const D3D9Operand& d, DXBCOperand& out, uint32_t& controls);
    bool Emit(const D3D9Instruction& ins);
    bool Compare(uint32_t comparison, const D3D9Operand& a, const D3D9Operand& b);
    void Epilog();
    void Op(DXBCOpcode opcode, std::initializer_list<DXBCOperand> operands, uint32_t controls = 0)
    {
        m_Writer.Instruction(opcode, operands, controls);
    }

    const D3D9Program& m_Program;
    const D3D9TranslationOptions& m_Options;
    bool m_Vertex;
    DXBCTokenWriter m_Writer;
    std::string& m_Reason;

    std::map<uint32_t, uint32_t> m_VertexInputs;           // v n -> mask
    std::map<uint32_t, Varying> m_VertexInputUsage;        // v n -> usage
    // An ordered map, so declarations and signature entries come out in rising register order.
    std::map<int, Varying> m_Varyings;                     // fixed register -> varying
    // A value of -1 marks a declared point size output, which is dropped; a missing key means the
    // register was not declared at all.
    std::map<uint32_t, int> m_VaryingOf;                   // vs_3_0 o n / ps_3_0 v n -> fixed register
    std::map<uint32_t, uint32_t> m_Samplers;               // s n -> texture type
    // Indexed 0 for float, 1 for integer and 2 for boolean, as is m_ReadsConstants.
    std::map<uint32_t, std::array<uint32_t, 4>> m_Defs[3]; // c, i, b literals
    uint32_t m_ColorOutputs = 0;                           // bit n: oC n written
    bool m_PixelPosition = false;
    bool m_ReadsConstants[3] = {};
    uint32_t m_Depth = 0;
    // Its size is the current nesting depth, which also chooses the temporary of the innermost
    // loop.
    std::vector<bool> m_LoopIsLoop; // per open rep/loop: a loop (has aL)
};

// Before vs_3_0, output registers have no declaration, so the varyings are worked out from the
// writes themselves. Registers that are no such output, including the declared o n of vs_3_0,
// return true with nothing recorded.
bool Translator::NoteOutput(const D3D9Operand& d)
{
    int reg = -1;
    uint32_t usage = 0, index = 0;
    if (d.type == kD3D9RasterOut)
    {
        // No varying carries the point size; Destination sends the write to a scratch register.
        if (d.index == kD3D9RasterPointSize)
            return true;
        usage = d.index == kD3D9RasterPosition ? kD3D9UsagePosition : kD3D9UsageFog;
    }
    else if (d.type == kD3D9AttributeOut)
        usage = kD3D9UsageColor, index = d.index;
    else if (d.type == kD3D9Output && m_Program.major < 3)
        usage = kD3D9UsageTexCoord, index = d.index;
    else
        return true;
    reg = VaryingRegister(usage, index);
    if (reg < 0)
        return Fail("output register out of range");
    Varying& v = m_Varyings[reg];
    v.usage = usage;
    v.index = index;
    // Separate writes add up: oT0.xy followed by oT0.zw gives 0x3 | 0xC = 0xF.
    v.mask |= d.mask;
    return true;
}

// A pass of its own, because the declarations come before the code in the new stream, yet the
// output masks, colour outputs and constant files are known only after every instruction has been
// looked at.
bool Translator::Collect()
{
    for (const D3D9Instruction& ins : m_Program.instructions)
    {
        if (ins.predicated)
            return Fail("predicated instructions are not translated");
        const D3D9Operand& d = ins.destination;
        switch (ins.opcode)
        {
        case D3D9Opcode::Dcl:
            if (d.type == kD3D9Sampler)
                m_Samplers[d.index] = ins.textureType;
            else if (m_Vertex && d.type == kD3D9Input)
            {
                m_VertexInputs[d.index] = d.mask;
                m_VertexInputUsage[d.index] = {ins.usage, ins.usageIndex, d.mask, false};
            }
            else if (d.type == kD3D9Input || d.type == kD3D9Output || d.type == kD3D9Address)
            {
                // ps_2_0 declares colours v n and texture coordinates t n
                // without usages; vs_3_0 outputs and ps_3_0 inputs carry them.
                uint32_t usage = ins.usage, index = ins.usageIndex;
                if (!m_Vertex && m_Program.major < 3)
                    usage = d.type == kD3D9Input ? kD3D9UsageColor : kD3D9UsageTexCoord, index = d.index;
                if (m_Vertex && usage == kD3D9UsagePointSize)
                {
                    // The entry tells Destination that the register was declared but has no
                    // varying, so the write is discarded instead of refused.
                    m_VaryingOf[d.index] = -1;
                    break;
                }
                const int reg = VaryingRegister(usage, index);
                // Register 0 is kept for SV_Position in a pixel program, so a POSITION input is
                // refused there.
                if (reg < 0 || (!m_Vertex && reg == 0))
                    return Fail(std::string("no varying carries ") + kUsageNames[usage] + std::to_string(index));
                Varying& v = m_Varyings[reg];
                v = {usage, index, v.mask | d.mask, (d.modifier & kD3D9ResultCentroid) != 0};
                // Source finds t n straight from its number. Entering it here would also let t0
                // and v0 overwrite each other, since both have key 0.
                if (d.type != kD3D9Address)
                    m_VaryingOf[d.index] = reg;
            }
            else if (d.type == kD3D9Misc && d.index == kD3D9MiscPosition)
                m_PixelPosition = true;
            else
                return Fail("declaration of a register the translation does not carry");
            break;
        case D3D9Opcode::Def:
        case D3D9Opcode::DefI:
        case D3D9Opcode::DefB:
        {
            const int file = ins.opcode == D3D9Opcode::Def ? 0 : ins.opcode == D3D9Opcode::DefI ? 1 : 2;
            m_Defs[file][d.index] = {ins.literal[0], ins.literal[1], ins.literal[2], ins.literal[3]};
            break;
        }
        default:
            if (!ins.hasDestination)
                break;
            if (m_Vertex && !NoteOutput(d))
                return false;
            // The mask keeps the bit within the four that are tracked. An index of 4 or more is
            // refused later by Destination.
            if (!m_Vertex && d.type == kD3D9ColorOut)
                m_ColorOutputs |= 1u << (d.index & 3);
            if (!m_Vertex && d.type == kD3D9DepthOut)
                return Fail("depth output is not translated");
        }
    }
    // Only the constant files the program reads from the device are bound.
    for (const D3D9Instruction& ins : m_Program.instructions)
        for (uint32_t i = 0; i < ins.sourceCount; ++i)
        {
            const D3D9Operand& s = ins.sources[i];
            const int file = s.type == kD3D9Const ? 0 : s.type == kD3D9ConstInt ? 1 : s.type == kD3D9ConstBool ? 2 : -1;
            // A relative read counts even if its base register has a literal, because Source
            // ignores literals for relative operands and goes to the buffer.
            if (file >= 0 && (s.relative || m_Defs[file].count(s.index) == 0))
                m_ReadsConstants[file] = true;
        }
    return true;
}

// Must run after Collect, whose maps it reads, and before the first Emit.
void Translator::Declare()
{
    m_Writer.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    // Only the float file passes the extra true, and it is also the only file for which Source
    // accepts relative addressing.
    if (m_ReadsConstants[0])
        m_Writer.DeclareConstantBuffer(kD3D9FloatConstantSlot, kD3D9FloatConstantCount, true);
    if (m_ReadsConstants[1])
        m_Writer.DeclareConstantBuffer(kD3D9IntConstantSlot, kD3D9IntConstantCount);
    if (m_ReadsConstants[2])
        m_Writer.DeclareConstantBuffer(kD3D9BoolConstantSlot, kD3D9BoolConstantCount);
    // A Direct3D 9 sampler is both texture and sampling state, while the new model has them apart.
    // Both get the old sampler number, so s3 becomes sampler 3 and resource 3.
    for (const auto& [reg, type] : m_Samplers)
        m_Writer.DeclareSampler(reg);
    // A texture type other than cube or volume is declared as 2D.
    for (const auto& [reg, type] : m_Samplers)
        m_Writer.DeclareResource(reg, type == kD3D9TextureCube     ? DXBCResourceDimension::TextureCube
                                      : type == kD3D9TextureVolume ? DXBCResourceDimension::Texture3D
                                                                   : DXBCResourceDimension::Texture2D);
    if (m_Vertex)
    {
        for (const auto& [reg, mask] : m_VertexInputs)
            m_Writer.DeclareInput(reg, mask);
        for (const auto& [reg, v] : m_Varyings)
        {
            // The position is declared with all four components whatever the program's own mask,
            // matching the entry that Run puts in the signature.
            if (reg == 0)
                m_Writer.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
            else
                m_Writer.DeclareOutput(reg, v.mask);
        }
    }
    else
    {
        if (m_PixelPosition)
            m_Writer.DeclarePixelInputSystemValue(0, 0x3, kDXBCNamePosition, DXBCInterpolation::LinearNoPerspective);
        for (const auto& [reg, v] : m_Varyings)
            m_Writer.DeclarePixelInput(reg, v.mask,
                                       v.centroid ? DXBCInterpolation::LinearCentroid : DXBCInterpolation::Linear);
        // These are declared in full even when the program writes only some components.
        for (uint32_t n = 0; n < 4; ++n)
            if (m_ColorOutputs & (1u << n))
                m_Writer.DeclareOutput(n, 0xF);
    }
    m_Writer.DeclareTemps(kTempCount);
    // In pixel column 10, SV_Position.x is 10.5 and the temporary receives 10. This is the first
    // real instruction, so it has to follow the declarations.
    if (m_PixelPosition) // vPos counts whole pixels, SV_Position their centres
        Op(DXBCOpcode::Add, {DXBCTemp(kPixelPositionTemp).Mask(3), DXBCInput(0), DXBCImmediate(-0.5f)});
}

// Resolves an operand in one of two ways: a constant with a literal becomes an immediate with
// swizzle and modifier already worked in, and anything else becomes a register that carries them
// along. Use `out` only when this returns true.
bool Translator::Source(const D3D9Operand& s, DXBCOperand& out)
{
    const std::array<uint32_t, 4>* literal = nullptr;
    auto def = [&](int file)
    {
        auto it = m_Defs[file].find(s.index);
        // With relative addressing the register is known only at run time, so its literal cannot
        // be put in beforehand.
        if (it != m_Defs[file].end() && !s.relative)
            literal = &it->second;
    };
    switch (s.type)
    {
    case kD3D9Temp:
        // Keeps the program out of the temporaries from 32 up, which the translation uses for
        // itself.
        if (s.index >= kProgramTemps)
            return Fail("temporary register out of range");
        out = DXBCTemp(s.index);
        break;
    case kD3D9Input:
        if (m_Vertex)
            out = DXBCInput(s.index);
        else
        {
            // Before ps_3_0, v n is simply colour n. In ps_3_0 the usage in the declaration
            // decides, through the map Collect filled.
            const int reg = m_Program.major < 3          ? VaryingRegister(kD3D9UsageColor, s.index)
                            : m_VaryingOf.count(s.index) ? m_VaryingOf[s.index]
                                                         : -1;
            if (reg < 0)
                return Fail("read of an undeclared input");
            out = DXBCInput(static_cast<uint32_t>(reg));
        }
        break;
    case kD3D9Address:
        // This register type is a texture coordinate in pixel programs but a0 in vertex programs,
        // where it holds integers and may only serve as an index.
        if (m_Vertex || VaryingRegister(kD3D9UsageTexCoord, s.index) < 0)
            return Fail("a0 read as a value");
        out = DXBCInput(static_cast<uint32_t>(VaryingRegister(kD3D9UsageTexCoord, s.index)));
        break;
    case kD3D9Const:
        if (s.index >= kD3D9FloatConstantCount)
            return Fail("float constant out of range");
        def(0);
        out = DXBCConstant(kD3D9FloatConstantSlot, s.index);
        break;
    case kD3D9ConstInt:
        if (s.index >= kD3D9IntConstantCount)
            return Fail("integer constant out of range");
        def(1);
        out = DXBCConstant(kD3D9IntConstantSlot, s.index);
        break;
    case kD3D9ConstBool:
        if (s.index >= kD3D9BoolConstantCount)
            return Fail("boolean constant out of range");
        def(2);
        out = DXBCConstant(kD3D9BoolConstantSlot, s.index);
        // A boolean from the buffer is a single value, so one component is selected here and the
        // swizzle further down is skipped.
        if (literal == nullptr)
            out = out.Select(0);
        break;
    case kD3D9Misc:
        if (s.index != kD3D9MiscPosition)
            return Fail("vFace is not translated");
        // Declare fills x and y only.
        out = DXBCTemp(kPixelPositionTemp);
        break;
    default:
        return Fail("source register type " + std::to_string(s.type) + " is not translated");
    }
    if (literal != nullptr)
    {
        uint32_t v[4];
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The order is swizzle, absolute value, then negation. With c5 defined as (1, 2, 3,
            // 4), the source -c5.wzyx starts with 4.0, 0x40800000, and flipping the sign bit gives
            // 0xC0800000, which is -4.0. Integers are negated by subtraction instead: 3 becomes
            // 0xFFFFFFFD.
            v[i] = (*literal)[s.SwizzleComponent(i)];
            if (s.modifier == kD3D9SourceAbsolute || s.modifier == kD3D9SourceAbsoluteNegate)
                v[i] &= 0x7FFFFFFF;
            if (s.modifier == kD3D9SourceNegate || s.modifier == kD3D9SourceAbsoluteNegate)
                v[i] = s.type == kD3D9Const ? v[i] ^ 0x80000000u : 0u - v[i];
        }
        out = DXBCImmediateBits(v[0], v[1], v[2], v[3]);
        return s.modifier <= kD3D9SourceNegate || s.modifier == kD3D9SourceAbsolute ||
                       s.modifier == kD3D9SourceAbsoluteNegate
                   ? true
                   : Fail("source modifier is not translated");
    }
    if (s.relative)
    {
        if (s.type != kD3D9Const)
            return Fail("relative addressing outside the float constants");
        uint32_t temp = kAddressTemp, component = s.relativeComponent;
        if (s.relativeType == kD3D9Loop)
        {
            // aL belongs to the nearest enclosing loop, and a rep has none, so the search moves
            // outwards past reps. With a loop holding two nested reps, depth goes from 3 to 1 and
            // aL is the y component of temporary 37.
            size_t depth = m_LoopIsLoop.size();
            while (depth > 0 && !m_LoopIsLoop[depth - 1])
                --depth;
            if (depth == 0)
                return Fail("aL outside a loop");
            temp = kLoopTemp + static_cast<uint32_t>(depth - 1), component = 1;
        }
        out = out.Relative(1, temp, component);
    }
    if (s.type != kD3D9ConstBool)
        out = out.Swizzle(s.SwizzleComponent(0), s.SwizzleComponent(1), s.SwizzleComponent(2), s.SwizzleComponent(3));
    // The new encoding numbers these 1 for negate, 2 for absolute value and 3 for both, so the old
    // 11 and 12 become 2 and 3.
    switch (s.modifier)
    {
    case kD3D9SourceNone:
        break;
    case kD3D9SourceNegate:
        out.modifier = 1;
        break;
    case kD3D9SourceAbsolute:
        out.modifier = 2;
        break;
    case kD3D9SourceAbsoluteNegate:
        out.modifier = 3;
        break;
    default:
        return Fail("source modifier " + std::to_string(s.modifier) + " is not translated");
    }
    return true;
}

// Finds where a write goes. Temporaries, a0 and colours set `out` directly; the vertex outputs go
// through `reg`, where -1 means nothing was found and -2 means the write is to be thrown away.
bool Translator::Destination(const D3D9Operand& d, DXBCOperand& out, uint32_t& controls)
{
    if (d.relative)
        return Fail("relative destinations are not translated");
    // Saturate is the only result modifier carried over; the partial precision and centroid bits
    // have no effect here.
    controls = (d.modifier & kD3D9ResultSaturate) ? kDXBCSaturate : 0;
    int reg = -1;
    switch (d.type)
    {
    case kD3D9Temp:
        if (d.index >= kProgramTemps)
            return Fail("temporary register out of range");
        out = DXBCTemp(d.index);
        break;
    case kD3D9Address:
        if (!m_Vertex)
            return Fail("write to a texture coordinate");
        // MovA stores integers here, and Source uses them to index the float constants.
        out = DXBCTemp(kAddressTemp);
        break;
    case kD3D9RasterOut:
        reg = d.index == kD3D9RasterPosition ? 0 : d.index == kD3D9RasterFog ? VaryingRegister(kD3D9UsageFog, 0) : -2;
        break;
    case kD3D9AttributeOut:
        reg = VaryingRegister(kD3D9UsageColor, d.index);
        break;
    case kD3D9Output:
        if (m_Program.major < 3)
            reg = VaryingRegister(kD3D9UsageTexCoord, d.index);
        else
            reg = m_VaryingOf.count(d.index) ? (m_VaryingOf[d.index] < 0 ? -2 : m_VaryingOf[d.index]) : -1;
        break;
    case kD3D9ColorOut:
        if (m_Vertex || d.index >= 4)
            return Fail("colour output out of range");
        // Shader outputs cannot be read back in shader model 4.0, so oC0 is held in a temporary
        // until Epilog has tested its alpha. The other colours are not tested and go straight out.
        out = d.index == 0 ? DXBCTemp(kColorTemp) : DXBCOutput(d.index);
        break;
    default:
        return Fail("destination register type " + std::to_string(d.type) + " is not translated");
    }
    if (reg == -2) // point size: written to a register nothing reads
        out = DXBCTemp(kWork2);
    else if (reg >= 0)
        out = DXBCOutput(static_cast<uint32_t>(reg));
    else if (d.type == kD3D9RasterOut || d.type == kD3D9AttributeOut || d.type == kD3D9Output)
        return Fail("write to an undeclared output");
    out = out.Mask(d.mask);
    return true;
}

// Work.x = the comparison of a and b (all bits set when it holds).
bool Translator::Compare(uint32_t comparison, const D3D9Operand& a, const D3D9Operand& b)
{
    DXBCOperand x, y;
    // Only the first component that each swizzle selects takes part, since the result is a single
    // condition.
    if (!Source(a.Replicate(a.SwizzleComponent(0)), x) || !Source(b.Replicate(b.SwizzleComponent(0)), y))
        return false;
    // The float comparisons available are less, equal, greater-equal and not-equal, so the
    // remaining two swap their operands. For ifc_gt r0.x, c1.x the first row is used, and the code
    // tests c1.x < r0.x.
    struct Form
    {
        DXBCOpcode opcode;
        bool swap;
    };
    static const Form kForms[] = {{DXBCOpcode::Lt, true},  {DXBCOpcode::Eq, false}, {DXBCOpcode::Ge, false},
                                  {DXBCOpcode::Lt, false}, {DXBCOpcode::Ne, false}, {DXBCOpcode::Ge, true}};
    // Also guards the table index below, as a comparison of 0 would give -1.
    if (comparison < kD3D9Greater || comparison > kD3D9LessEqual)
        return Fail("unknown comparison");
    const Form& f = kForms[comparison - 1];
    Op(f.opcode, {Work(1), f.swap ? y : x, f.swap ? x : y});
    return true;
}

// Resolves the destination first, then the sources, and writes instructions only when these are
// known. Where several are needed, the partial results go to Work and most cases write `d` last,
// so that a source sharing its register is still intact when read.
bool Translator::Emit(const D3D9Instruction& ins)
{
    const D3D9Operand* s = ins.sources;
    DXBCOperand d, a, b, c;
    uint32_t sat = 0;
    // Collect has already dealt with the declarations and literals. Texkill keeps the register it
    // reads in the destination slot, and Destination would refuse a texture coordinate there.
    if (ins.hasDestination && ins.opcode != D3D9Opcode::Dcl && ins.opcode != D3D9Opcode::Def &&
        ins.opcode != D3D9Opcode::DefI && ins.opcode != D3D9Opcode::DefB && ins.opcode != D3D9Opcode::TexKill &&
        !Destination(ins.destination, d, sat))
        return false;
    const uint32_t mask = ins.destination.mask;
    auto src = [&](size_t i, DXBCOperand& out) { return Source(s[i], out); };
    struct Simple
    {
        D3D9Opcode from;
        DXBCOpcode to;
    };
    static const Simple kSimple[] = {{D3D9Opcode::Mov, DXBCOpcode::Mov},     {D3D9Opcode::Add, DXBCOpcode::Add},
                                     {D3D9Opcode::Mul, DXBCOpcode::Mul},     {D3D9Opcode::Mad, DXBCOpcode::Mad},
                                     {D3D9Opcode::Dp3, DXBCOpcode::Dp3},     {D3D9Opcode::Dp4, DXBCOpcode::Dp4},
                                     {D3D9Opcode::Min, DXBCOpcode::Min},     {D3D9Opcode::Max, DXBCOpcode::Max},
                                     {D3D9Opcode::Frc, DXBCOpcode::Frc},     {D3D9Opcode::Dsx, DXBCOpcode::DerivRtx},
                                     {D3D9Opcode::Dsy, DXBCOpcode::DerivRty}};
    for (const Simple& simple : kSimple)
    {
        if (simple.from != ins.opcode)
            continue;
        // Op returns nothing, so the comma supplies the true. The && makes sure nothing is written
        // if a source could not be resolved.
        if (ins.sourceCount == 1)
            return src(0, a) && (Op(simple.to, {d, a}, sat), true);
        if (ins.sourceCount == 2)
            return src(0, a) && src(1, b) && (Op(simple.to, {d, a, b}, sat), true);
        return src(0, a) && src(1, b) && src(2, c) && (Op(simple.to, {d, a, b, c}, sat), true);
    }
    switch (ins.opcode)
    {
    case D3D9Opcode::Nop:
    case D3D9Opcode::Dcl:
    case D3D9Opcode::Def:
    case D3D9Opcode::DefI:
    case D3D9Opcode::DefB:
    // Nothing is written for ret: Run adds the final one after Epilog, and returning earlier would
    // skip the alpha test and the copy to output 0.
    case D3D9Opcode::Ret:
        return true;
    case D3D9Opcode::Sub:
        // Written as a + (-b); a second source that is already plainly negated returns to its
        // positive form.
        return src(0, a) && Source(s[1].Negate(), b) && (Op(DXBCOpcode::Add, {d, a, b}, sat), true);
    case D3D9Opcode::Abs:
        return Source(s[0].Absolute(), a) && (Op(DXBCOpcode::Mov, {d, a}, sat), true);
    case D3D9Opcode::Rcp:
        // Shader model 4.0 has no reciprocal instruction, so 1 is divided by the source.
        return Source(Scalar(s[0]), a) && (Op(DXBCOpcode::Div, {d, DXBCImmediate(1, 1, 1, 1), a}, sat), true);
    case D3D9Opcode::Rsq:
        return Source(Scalar(s[0]).Absolute(), a) && (Op(DXBCOpcode::Rsq, {d, a}, sat), true);
    case D3D9Opcode::Exp:
    case D3D9Opcode::ExpP:
        return Source(Scalar(s[0]), a) && (Op(DXBCOpcode::Exp, {d, a}, sat), true);
    case D3D9Opcode::Log:
    case D3D9Opcode::LogP:
        return Source(Scalar(s[0]).Absolute(), a) && (Op(DXBCOpcode::Log, {d, a}, sat), true);
    case D3D9Opcode::Pow:
        if (!Source(Scalar(s[0]).Absolute(), a) || !Source(Scalar(s[1]), b))
            return false;
        // Computes 2 to the power of (b * log2 a). For 8 and 2 the steps give 3, 6 and 64.
        // Saturation belongs to the last step only, because clamping the exponent would change the
        // result.
        Op(DXBCOpcode::Log, {Work(1), a});
        Op(DXBCOpcode::Mul, {Work(1), DXBCTemp(kWork).Select(0), b});
        Op(DXBCOpcode::Exp, {d, DXBCTemp(kWork).Swizzle(0, 0, 0, 0)}, sat);
        return true;
    case D3D9Opcode::Slt:
    case D3D9Opcode::Sge:
        if (!src(0, a) || !src(1, b))
            return false;
        // A comparison sets all bits or none, so the AND with the bits of 1.0 leaves exactly 1.0
        // or 0.0. Saturating that would change nothing, so the flag is not passed on.
        Op(ins.opcode == D3D9Opcode::Slt ? DXBCOpcode::Lt : DXBCOpcode::Ge, {Work(mask), a, b});
        Op(DXBCOpcode::And, {d, DXBCTemp(kWork), DXBCImmediateBits(kOne, kOne, kOne, kOne)});
        return true;
    case D3D9Opcode::Lrp: // s0 * (s1 - s2) + s2
        if (!src(0, a) || !src(1, b) || !Source(s[2].Negate(), c))
            return false;
        // s2 is needed with both signs, so `c` is negated for this step and resolved again for the
        // next. With 0.25, 8 and 4, Work is 8 - 4 = 4 and the result is 0.25 * 4 + 4 = 5.
        Op(DXBCOpcode::Add, {Work(mask), b, c});
        if (!src(2, c))
            return false;
        Op(DXBCOpcode::Mad, {d, a, DXBCTemp(kWork), c}, sat);
        return true;
    case D3D9Opcode::Cmp: // s0 >= 0 ? s1 : s2
        if (!src(0, a) || !src(1, b) || !src(2, c))
            return false;
        Op(DXBCOpcode::Ge, {Work(mask), a, DXBCImmediate(0)});
        // Chooses per component: where Work has bits set it takes s1, elsewhere s2.
        Op(DXBCOpcode::MovC, {d, DXBCTemp(kWork), b, c}, sat);
        return true;
    case D3D9Opcode::Dp2Add:
        if (!src(0, a) || !src(1, b) || !Source(Scalar(s[2]), c))
            return false;
        // The dot product is a single number, so it is kept in Work.x and spread over the
        // destination's components by the next swizzle.
        Op(DXBCOpcode::Dp2, {Work(1), a, b});
        Op(DXBCOpcode::Add, {d, DXBCTemp(kWork).Swizzle(0, 0, 0, 0), c}, sat);
        return true;
    case D3D9Opcode::Nrm:
        if (!src(0, a))
            return false;
        // Only xyz count towards the length, but w is scaled too. For (3, 0, 4) the dot product is
        // 25, its reciprocal root 0.2, and xyz become (0.6, 0, 0.8).
        Op(DXBCOpcode::Dp3, {Work(1), a, a});
        Op(DXBCOpcode::Rsq, {Work(1), DXBCTemp(kWork).Select(0)});
        Op(DXBCOpcode::Mul, {d, a, DXBCTemp(kWork).Swizzle(0, 0, 0, 0)}, sat);
        return true;
    case D3D9Opcode::Crs: // s0.yzx * s1.zxy - s0.zxy * s1.yzx
        // The subtracted product is computed first and kept in Work, so that one mad can finish
        // the job. The fourth swizzle entry is only filler, as neither step writes w.
        if (!Source(Swizzled(s[0], 2, 0, 1, 1), a) || !Source(Swizzled(s[1], 1, 2, 0, 0), b))
            return false;
        Op(DXBCOpcode::Mul, {Work(7), a, b});
        if (!Source(Swizzled(s[0], 1, 2, 0, 0), a) || !Source(Swizzled(s[1], 2, 0, 1, 1), b))
            return false;
        Op(DXBCOpcode::Mad, {d.Mask(mask & 7), a, b, DXBCTemp(kWork).Negate()}, sat);
        return true;
    case D3D9Opcode::M4x4:
    case D3D9Opcode::M4x3:
    case D3D9Opcode::M3x4:
    case D3D9Opcode::M3x3:
    case D3D9Opcode::M3x2:
    {
        // The first digit of the name is the length of the dot product and the second the number
        // of rows: m4x3 is three four-component products.
        const bool four = ins.opcode == D3D9Opcode::M4x4 || ins.opcode == D3D9Opcode::M4x3;
        const uint32_t rows = ins.opcode == D3D9Opcode::M4x4 || ins.opcode == D3D9Opcode::M3x4 ? 4
                              : ins.opcode == D3D9Opcode::M3x2                                 ? 2
                                                                                               : 3;
        if (!src(0, a))
            return false;
        for (uint32_t r = 0; r < rows; ++r)
        {
            // The matrix lies in consecutive registers, so row r is at the base index plus r, and
            // each row yields one component. A row whose component is masked out is skipped, so
            // its register is not even resolved.
            if ((mask & (1u << r)) == 0)
                continue;
            D3D9Operand row = s[1];
            row.index += r;
            if (!Source(row, b))
                return false;
            Op(four ? DXBCOpcode::Dp4 : DXBCOpcode::Dp3, {d.Mask(1u << r), a, b}, sat);
        }
        return true;
    }
    case D3D9Opcode::SinCos:
        if (!Source(Scalar(s[0]), a))
            return false;
        // Direct3D 9 puts the cosine in x and the sine in y, while the new instruction takes the
        // sine's destination first. A half that is masked out goes to the null register.
        Op(DXBCOpcode::SinCos,
           {(mask & 2) ? d.Mask(2) : DXBCNullRegister(), (mask & 1) ? d.Mask(1) : DXBCNullRegister(), a}, sat);
        return true;
    case D3D9Opcode::MovA:
        if (!src(0, a))
            return false;
        // Conversion to integer truncates, so the value is rounded first: 2.7 selects index 3, not
        // 2.
        Op(DXBCOpcode::RoundNe, {Work(mask), a});
        Op(DXBCOpcode::FToI, {d, DXBCTemp(kWork)});
        return true;
    case D3D9Opcode::TexLd:
    case D3D9Opcode::TexLdl:
    case D3D9Opcode::TexLdd:
    {
        const uint32_t sampler = s[1].index;
        // The declaration is required because Declare creates the texture and sampler from it.
        if (s[1].type != kD3D9Sampler || m_Samplers.count(sampler) == 0)
            return Fail("texture read from an undeclared sampler");
        if (!src(0, a))
            return false;
        const DXBCOperand t = DXBCResourceRegister(sampler), sp = DXBCSamplerRegister(sampler);
        DXBCOperand w;
        // Depending on the variant, w is the level of detail, the bias or the divisor.
        if (!Source(Scalar(s[0]), w))
            return false;
        if (ins.opcode == D3D9Opcode::TexLdl)
            Op(DXBCOpcode::SampleL, {d, a, t, sp, w}, sat);
        else if (ins.opcode == D3D9Opcode::TexLdd)
            return src(2, b) && src(3, c) && (Op(DXBCOpcode::SampleD, {d, a, t, sp, b, c}, sat), true);
        else if (ins.controls == kD3D9TexLdBias)
            Op(DXBCOpcode::SampleB, {d, a, t, sp, w}, sat);
        else if (ins.controls == kD3D9TexLdProject)
        {
            // All four coordinates are divided, so (2, 4, 0, 2) samples at (1, 2).
            Op(DXBCOpcode::Div, {Work(), a, w});
            Op(DXBCOpcode::Sample, {d, DXBCTemp(kWork), t, sp}, sat);
        }
        else if (m_Vertex)
            return Fail("texld in a vertex program");
        else
            Op(DXBCOpcode::Sample, {d, a, t, sp}, sat);
        return true;
    }
    case D3D9Opcode::TexKill:
    {
        D3D9Operand k = ins.destination;
        // The operand came from the destination slot, and Source would take its result modifier
        // bits for source modifiers.
        k.modifier = 0;
        if (!Source(k, a))
            return false;
        Op(DXBCOpcode::Lt, {Work(k.mask), a, DXBCImmediate(0)});
        // Discard tests one component, so each component in the mask gets its own; the pixel goes
        // if any of them is negative.
        for (uint32_t i = 0; i < 4; ++i)
            if (k.mask & (1u << i))
                Op(DXBCOpcode::Discard, {DXBCTemp(kWork).Select(i)}, kDXBCTestNonZero);
        return true;
    }
    case D3D9Opcode::If:
        return src(0, a) && (Op(DXBCOpcode::If, {a}, kDXBCTestNonZero), true);
    case D3D9Opcode::IfC:
        // Compare leaves its answer in Work.x, which must be used before another instruction
        // overwrites it.
        return Compare(ins.controls, s[0], s[1]) &&
               (Op(DXBCOpcode::If, {DXBCTemp(kWork).Select(0)}, kDXBCTestNonZero), true);
    case D3D9Opcode::Else:
        Op(DXBCOpcode::Else, {});
        return true;
    case D3D9Opcode::EndIf:
        Op(DXBCOpcode::EndIf, {});
        return true;
    case D3D9Opcode::Break:
        Op(DXBCOpcode::Break, {});
        return true;
    case D3D9Opcode::BreakC:
        return Compare(ins.controls, s[0], s[1]) &&
               (Op(DXBCOpcode::BreakC, {DXBCTemp(kWork).Select(0)}, kDXBCTestNonZero), true);
    case D3D9Opcode::Rep:
    case D3D9Opcode::Loop:
    {
        if (m_LoopIsLoop.size() == kMaxLoopDepth)
            return Fail("loops nest too deep");
        const bool loop = ins.opcode == D3D9Opcode::Loop;
        // The integer constant is the second operand of loop, after aL, but the first of rep.
        if (!Source(loop ? s[1] : s[0], a))
            return false;
        const uint32_t temp = kLoopTemp + static_cast<uint32_t>(m_LoopIsLoop.size());
        // The constant is copied because the loop changes it: x counts down, y is aL and z its
        // step. With (3, 10, 2) the body runs three times, with aL at 10, 12 and 14.
        Op(DXBCOpcode::Mov, {DXBCTemp(temp).Mask(7), a});
        m_LoopIsLoop.push_back(loop);
        Op(DXBCOpcode::Loop, {});
        Op(DXBCOpcode::ILt, {DXBCTemp(temp).Mask(8), DXBCImmediateBits(0), DXBCTemp(temp).Select(0)});
        // Without the non-zero flag this leaves when the test is zero, that is once the count is
        // no longer above 0. The test stands at the top, so a count of 0 runs the body not even
        // once.
        Op(DXBCOpcode::BreakC, {DXBCTemp(temp).Select(3)});
        return true;
    }
    case D3D9Opcode::EndRep:
    case D3D9Opcode::EndLoop:
    {
        // The kind must match as well, so a rep cannot be closed by endloop.
        if (m_LoopIsLoop.empty() || m_LoopIsLoop.back() != (ins.opcode == D3D9Opcode::EndLoop))
            return Fail("loop end without its start");
        const uint32_t temp = kLoopTemp + static_cast<uint32_t>(m_LoopIsLoop.size() - 1);
        // Adding 0xFFFFFFFF subtracts 1. The counter and aL are advanced before the jump back, so
        // the test at the top sees the new count.
        Op(DXBCOpcode::IAdd, {DXBCTemp(temp).Mask(1), DXBCTemp(temp).Select(0), DXBCImmediateBits(0xFFFFFFFFu)});
        if (m_LoopIsLoop.back())
            Op(DXBCOpcode::IAdd, {DXBCTemp(temp).Mask(2), DXBCTemp(temp).Select(1), DXBCTemp(temp).Select(2)});
        Op(DXBCOpcode::EndLoop, {});
        m_LoopIsLoop.pop_back();
        return true;
    }
    // The enum and the name table come from one list, so each named opcode has a row to read the
    // name from.
    default:
        return Fail(std::string("instruction ") + FindD3D9Opcode(static_cast<uint32_t>(ins.opcode))->name +
                    " is not translated");
    }
}

// Runs after the program's own code, when the final oC0 is in its temporary. Vertex programs and
// pixel programs that never write oC0 need nothing here.
void Translator::Epilog()
{
    if (m_Vertex || (m_ColorOutputs & 1) == 0)
        return;
    const DXBCOperand alpha = DXBCTemp(kColorTemp).Select(3);
    const DXBCOperand reference = DXBCImmediate(m_Options.alphaReference);
    struct Test
    {
        DXBCOpcode opcode;
        bool swap;
    };
    // less, equal, less-equal, greater, not-equal, greater-equal
    static const Test kTests[] = {{DXBCOpcode::Lt, false}, {DXBCOpcode::Eq, false}, {DXBCOpcode::Ge, true},
                                  {DXBCOpcode::Lt, true},  {DXBCOpcode::Ne, false}, {DXBCOpcode::Ge, false}};
    const uint32_t f = m_Options.alphaFunction;
    // Function 1 lets no pixel pass, so the discard is unconditional. Values outside 1 to 7 add no
    // test.
    if (f == 1)
        Op(DXBCOpcode::Discard, {DXBCImmediateBits(1)}, kDXBCTestNonZero);
    else if (f >= 2 && f <= 7)
    {
        // Function 5, greater, takes row 3 and checks reference < alpha. The discard has no
        // non-zero flag, so the pixel is dropped when the comparison fails.
        const Test& t = kTests[f - 2];
        Op(t.opcode, {Work(1), t.swap ? reference : alpha, t.swap ? alpha : reference});
        Op(DXBCOpcode::Discard, {DXBCTemp(kWork).Select(0)});
    }
    Op(DXBCOpcode::Mov, {DXBCOutput(0), DXBCTemp(kColorTemp)});
}

// The order is fixed: Emit depends on what Collect found, and the final ret must follow Epilog.
// The container is assigned only at the very end, after every check has passed.
bool Translator::Run(std::vector<uint8_t>& container)
{
    if (!Collect())
        return false;
    Declare();
    for (const D3D9Instruction& ins : m_Program.instructions)
        if (!Emit(ins))
            return false;
    // A loop still open here would leave the new program's flow control unbalanced.
    if (!m_LoopIsLoop.empty())
        return Fail("loop without its end");
    Epilog();
    m_Writer.Instruction(DXBCOpcode::Ret, {});

    std::vector<DXBCSignatureElement> inputs, outputs;
    auto varying = [](int reg, const Varying& v, bool output)
    {
        // The last mask of an entry means different things: for an input the components read, for
        // an output those never written. An output with mask 0x3 therefore gets 0xC.
        const uint8_t mask = static_cast<uint8_t>(v.mask);
        return DXBCSignatureElement{kUsageNames[v.usage],
                                    v.index,
                                    kDXBCSystemValueNone,
                                    kDXBCComponentFloat,
                                    static_cast<uint32_t>(reg),
                                    mask,
                                    static_cast<uint8_t>(output ? ~mask & 0xF : mask)};
    };
    if (m_Vertex)
    {
        for (const auto& [reg, v] : m_VertexInputUsage)
            inputs.push_back({kUsageNames[v.usage], v.index, kDXBCSystemValueNone, kDXBCComponentFloat, reg,
                              static_cast<uint8_t>(v.mask), static_cast<uint8_t>(v.mask)});
        for (const auto& [reg, v] : m_Varyings)
            outputs.push_back(reg == 0 ? DXBCSignatureElement{"SV_Position", 0, kDXBCSystemValuePosition,
                                                              kDXBCComponentFloat, 0, 0xF, 0}
                                       : varying(reg, v, true));
    }
    else
    {
        // Listed even if the program does not use vPos, with a read mask of 0, so register 0 is
        // described as the position just as in the vertex output signature.
        inputs.push_back({"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF,
                          static_cast<uint8_t>(m_PixelPosition ? 0x3 : 0)});
        for (const auto& [reg, v] : m_Varyings)
            inputs.push_back(varying(reg, v, false));
        for (uint32_t n = 0; n < 4; ++n)
            if (m_ColorOutputs & (1u << n))
                outputs.push_back({"SV_Target", n, kDXBCSystemValueNone, kDXBCComponentFloat, n, 0xF, 0});
    }
    // The parts only point into the local vectors and the writer's tokens, which must stay alive
    // and unchanged until WriteDXBCProgram returns.
    DXBCProgramParts parts;
    parts.inputs = inputs.data();
    parts.inputCount = inputs.size();
    parts.outputs = outputs.data();
    parts.outputCount = outputs.size();
    parts.tokens = &m_Writer.Finish();
    container = WriteDXBCProgram(parts);
    return true;
}
} // namespace

bool TranslateD3D9Program(const uint8_t* bytes, size_t size, const D3D9TranslationOptions& options,
                          std::vector<uint8_t>& container, std::string& reason)
{
    // Cleared at the start so that a failed read cannot leave an earlier result with the caller.
    container.clear();
    D3D9Program program;
    if (!ReadD3D9Program(bytes, size, program, reason))
        return false;
    Translator translator(program, options, reason);
    if (!translator.Run(container))
    {
        container.clear();
        return false;
    }
    return true;
}
