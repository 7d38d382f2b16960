/*
 * Writes one shader stage, given as lowered DXBC-style instructions, as a Direct3D 9 shader model
 * 3 token stream. WriteD3D9Stage runs a StageWriter, whose passes depend on one another: the scan
 * gathers live ranges, constants and immediates, the allocation turns the ranges into temporaries,
 * the declarations go out, and then the instructions are translated in order. Constants are
 * defined ahead of the body, so an immediate has to be known from the scan by the time an
 * instruction uses it. Whatever cannot be expressed is thrown as a Refusal and comes back as the
 * error text with no tokens.
 */
#include "Tools/ShaderWriter/D3D9Lowering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"

namespace
{
// Thrown from any depth of the translation and caught in WriteD3D9Stage, where it becomes the
// error text; the type is local to this file, so it must not get past that function.
struct Refusal
{
    std::string what;
};

[[noreturn]] void Refuse(const std::string& what)
{
    throw Refusal{what};
}

// Temporaries the writer keeps for itself: two for expansions, one for the
// vertex position (written at the end, after the half-pixel move) or the
// pixel's centre.
constexpr uint32_t kScratch0 = 0, kScratch1 = 1, kPositionTemp = 2, kFirstColumn = 3, kColumns = 3;
// This is r6, which leaves r6 to r31, 26 registers, for the lowered temps. A larger kColumns takes
// registers away from them.
constexpr uint32_t kFirstAllocated = kFirstColumn + kColumns;
// The first def'd register, counted down.
constexpr uint32_t kTopImmediate = 254;
// The integer constant holding the loops' count.
constexpr uint32_t kLoopCountRegister = 0;
// The selection mode DXBCOperand keeps until the writer picks one by position.
constexpr uint32_t kDefaultSelection = 3;

struct UsageName
{
    const char* name;
    uint32_t usage;
};
constexpr UsageName kUsages[] = {
    {"POSITION", kD3D9UsagePosition}, {"NORMAL", kD3D9UsageNormal},   {"COLOR", kD3D9UsageColor},
    {"TEXCOORD", kD3D9UsageTexCoord}, {"TANGENT", kD3D9UsageTangent}, {"BINORMAL", kD3D9UsageBinormal},
};

uint32_t UsageOf(const std::string& name)
{
    for (const UsageName& u : kUsages)
        if (name == u.name)
            return u.usage;
    Refuse("no usage for " + name);
}

// Instructions of the same shape in both models.
struct Direct
{
    DXBCOpcode from;
    D3D9Opcode to;
};
// The operands keep their order, destination first, so an entry fits only where both instructions
// take the same sources in the same order. Emit tries this table before its switch, so an opcode
// listed here never reaches a case there.
constexpr Direct kDirect[] = {
    {DXBCOpcode::Mov, D3D9Opcode::Mov},
    {DXBCOpcode::Add, D3D9Opcode::Add},
    {DXBCOpcode::Mul, D3D9Opcode::Mul},
    {DXBCOpcode::Mad, D3D9Opcode::Mad},
    {DXBCOpcode::Min, D3D9Opcode::Min},
    {DXBCOpcode::Max, D3D9Opcode::Max},
    {DXBCOpcode::Dp3, D3D9Opcode::Dp3},
    {DXBCOpcode::Dp4, D3D9Opcode::Dp4},
    {DXBCOpcode::Frc, D3D9Opcode::Frc},
    {DXBCOpcode::Lt, D3D9Opcode::Slt},
    {DXBCOpcode::Ge, D3D9Opcode::Sge},
    {DXBCOpcode::DerivRtx, D3D9Opcode::Dsx},
    {DXBCOpcode::DerivRty, D3D9Opcode::Dsy},
    // Comparisons give 1.0 or 0.0: "and" with one of them keeps the other
    // operand or zero, "or" of two is their larger.
    {DXBCOpcode::And, D3D9Opcode::Mul},
    {DXBCOpcode::Or, D3D9Opcode::Max},
};

// Reinterprets the word rather than converting it: 0x3F800000 gives 1.0. The true pattern has to
// be caught first, because read as a float it is a NaN.
float FloatOf(uint32_t bits)
{
    // All bits set is the lowering's true: ours is 1.0.
    if (bits == 0xFFFFFFFFu)
        return 1.0f;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Good for one Run: the ranges, immediates and token stream fill up as it goes and nothing resets
// them.
class StageWriter
{
public:
    StageWriter(const SpirvLoweredForm& form, bool vertex, const std::vector<D3D9MatrixRegisters>& matrices)
        : m_Form(form), m_Vertex(vertex), m_Matrices(matrices),
          m_W(vertex ? D3D9ProgramKind::Vertex : D3D9ProgramKind::Pixel)
    {
    }

    D3D9LoweredStage Run()
    {
        Scan();
        Allocate();
        Declare();
        // vPos counts whole pixels, the lowered code reads their centres
        // (as SV_Position and gl_FragCoord give them).
        if (m_ReadsPixelPosition)
            m_W.Instruction(D3D9Opcode::Add, {D3D9Register(kD3D9Temp, kPositionTemp).Mask(3),
                                              D3D9Register(kD3D9Misc, kD3D9MiscPosition), Helper(2)});
        const std::vector<DXBCInstruction>& body = m_Form.instructions;
        for (size_t i = 0; i < body.size(); ++i)
        {
            // Ret writes no return token, it just moves and copies out the vertex position, so an
            // earlier one would let execution fall into the code after it.
            if (body[i].opcode == DXBCOpcode::Ret && i + 1 != body.size())
                Refuse("a return before the end");
            Emit(body[i]);
        }
        D3D9LoweredStage out;
        out.tokens = m_W.Finish();
        out.constantsRead.assign(m_ConstantsRead.begin(), m_ConstantsRead.end());
        out.samplers.assign(m_Samplers.begin(), m_Samplers.end());
        return out;
    }

private:
    using Values = std::array<float, 4>;

    // The live range of every lowered temp, the immediates and the
    // registers read, before anything is written.
    void Scan()
    {
        for (size_t i = 0; i < m_Form.instructions.size(); ++i)
            for (const DXBCOperand& o : m_Form.instructions[i].operands)
            {
                if (o.relativeDimension >= 0)
                    Refuse("relative addressing");
                if (o.type == kDXBCOperandTemp)
                {
                    // The first meeting opens the range at i and later ones move its end: a temp
                    // met at instructions 2 and 7 gets {2, 7}, one met in a single instruction
                    // gets {2, 2}.
                    auto [it, added] = m_Ranges.try_emplace(o.index[0], i, i);
                    it->second.second = i;
                    if (added)
                        m_WrittenFirst[o.index[0]] = WritesOnly(m_Form.instructions[i], o.index[0]);
                }
                else if (o.type == kDXBCOperandImmediate32)
                    ImmediateRegister(o);
                else if (o.type == kDXBCOperandConstantBuffer)
                {
                    if (o.index[0] != 0)
                        Refuse("a constant buffer other than cb0");
                    // Recorded as the lowered code names it, so a read of a matrix column enters
                    // one register here although Column gathers from four. Users of constantsRead
                    // have to look for any register within a matrix's span.
                    m_ConstantsRead.insert(o.index[1]);
                }
                else if (o.type == kDXBCOperandInput && !m_Vertex && IsPixelPosition(o.index[0]))
                    m_ReadsPixelPosition = true;
                else if (o.type == kDXBCOperandIndexableTemp)
                    Refuse("indexable temps");
            }
        // A temp touched inside a loop stays live over all of it: the next
        // iteration may read it again (inner loops first, then outer).
        std::vector<size_t> open;
        // Pairs are pushed as loops close, so an inner loop comes before the one around it, and
        // the outer one meets ranges the inner one has already widened.
        std::vector<std::pair<size_t, size_t>> loops;
        for (size_t i = 0; i < m_Form.instructions.size(); ++i)
        {
            const DXBCOpcode op = m_Form.instructions[i].opcode;
            if (op == DXBCOpcode::Loop)
                open.push_back(i);
            else if (op == DXBCOpcode::EndLoop && !open.empty())
            {
                loops.push_back({open.back(), i});
                open.pop_back();
            }
        }
        // A temp first written inside the loop and not used past it is a
        // value of one iteration (the lowering carries values between
        // iterations in temps written before the loop).
        for (const auto& [begin, end] : loops)
            for (auto& [temp, range] : m_Ranges)
            {
                // With a loop at 3 to 10, a temp of range 4 to 6 that starts with a plain write
                // keeps its range; one that starts with a read may hold the previous iteration's
                // value and is widened to 3 to 10.
                const bool inside = range.first > begin && range.second < end;
                if (inside && m_WrittenFirst[temp])
                    continue;
                // An overlap test, then the union: for a loop at 3 to 10, a range of 1 to 5
                // becomes 1 to 10, so its register is not handed out again before the loop ends.
                if (range.first <= end && range.second >= begin)
                    range = {std::min(range.first, begin), std::max(range.second, end)};
            }
        m_Loops = !loops.empty();
        // 0 and 1 for the expansions below, 0.5 for discards.
        m_Helper = Register({0.0f, 1.0f, 0.5f, 0.0f});
        // m_NextImmediate is the next free register, so the defined ones begin one above it. With
        // c254 and c253 taken it is 252, and a program that reads c253 is refused while c252 still
        // passes.
        if (!m_ConstantsRead.empty() && *m_ConstantsRead.rbegin() >= m_NextImmediate + 1)
            Refuse("the constants reach the defined ones");
    }

    // Whether the instruction writes the temp and reads it nowhere.
    static bool WritesOnly(const DXBCInstruction& in, uint32_t temp)
    {
        // SinCos has two destinations, in operands 0 and 1; elsewhere operand 0 is taken as the
        // one destination. In If, BreakC and Discard operand 0 is the condition, so it counts as a
        // read. A mov t, x gives true, while add t, t, x gives false at its second operand.
        const size_t destinations = in.opcode == DXBCOpcode::SinCos ? 2 : 1;
        bool written = false;
        for (size_t k = 0; k < in.operands.size(); ++k)
        {
            const DXBCOperand& o = in.operands[k];
            if (o.type != kDXBCOperandTemp || o.index[0] != temp)
                continue;
            if (k >= destinations || in.opcode == DXBCOpcode::If || in.opcode == DXBCOpcode::BreakC ||
                in.opcode == DXBCOpcode::Discard)
                return false;
            written = true;
        }
        return written;
    }

    // Linear scan over the live ranges: a register is free again only after
    // the instruction that last reads it, so no instruction's expansion
    // writes a register another of its operands still holds.
    void Allocate()
    {
        std::vector<std::pair<size_t, uint32_t>> byStart; // first, lowered temp
        for (const auto& [temp, range] : m_Ranges)
            byStart.push_back({range.first, temp});
        std::sort(byStart.begin(), byStart.end());
        std::set<uint32_t> free;
        for (uint32_t r = kFirstAllocated; r < kD3D9Temporaries; ++r)
            free.insert(r);
        std::multimap<size_t, uint32_t> active; // last use, register
        for (const auto& [start, temp] : byStart)
        {
            // Strictly less: temps of ranges 2 to 5 and 5 to 9 get r6 and r7, while one of range 6
            // to 9 could take r6 again.
            while (!active.empty() && active.begin()->first < start)
            {
                free.insert(active.begin()->second);
                active.erase(active.begin());
            }
            if (free.empty())
                Refuse("more than " + std::to_string(kD3D9Temporaries) + " temporaries live at once");
            const uint32_t reg = *free.begin();
            free.erase(free.begin());
            m_Temps[temp] = reg;
            active.insert({m_Ranges[temp].second, reg});
        }
    }

    void Declare()
    {
        for (const SpirvLoweredElement& e : m_Form.inputs)
        {
            // In a pixel program a system value gets no semantic declaration; the position comes
            // through vPos instead, declared below.
            if (!m_Vertex && e.systemValue != 0)
                continue;
            if (e.systemValue != 0)
                Refuse("system value input " + e.name);
            m_W.Declare(UsageOf(e.name), e.semanticIndex, InputRegister(e.reg).Mask(e.mask));
        }
        if (m_ReadsPixelPosition)
            m_W.Declare(0, 0, D3D9Register(kD3D9Misc, kD3D9MiscPosition).Mask(3));
        if (m_Vertex)
            for (const SpirvLoweredElement& e : m_Form.outputs)
            {
                const uint32_t usage = e.systemValue != 0 ? kD3D9UsagePosition : UsageOf(e.name);
                if (e.systemValue != 0 && e.systemValue != kDXBCSystemValuePosition)
                    Refuse("system value output " + e.name);
                // The position is declared with the full mask because Ret copies its temporary
                // there whole.
                m_W.Declare(usage, e.systemValue != 0 ? 0 : e.semanticIndex,
                            D3D9Register(kD3D9Output, e.reg).Mask(e.systemValue != 0 ? 0xF : e.mask));
            }
        else
            for (const SpirvLoweredElement& e : m_Form.outputs)
                if (e.name != "SV_Target")
                    Refuse("pixel output " + e.name);
        for (const SpirvLoweredTexture& t : m_Form.textures)
        {
            // A comparison sampler reads the shadow map's depth, compared
            // in the program (SampleC below).
            const uint32_t type = t.dimension == DXBCResourceDimension::Texture2D     ? kD3D9Texture2D
                                  : t.dimension == DXBCResourceDimension::TextureCube ? kD3D9TextureCube
                                  : t.dimension == DXBCResourceDimension::Texture3D   ? kD3D9TextureVolume
                                                                                      : 0u;
            if (type == 0)
                Refuse("a texture of dimension " + std::to_string(uint32_t(t.dimension)));
            // Declared by the texture's slot, while the sampling instructions go by the sampler
            // operand's number, so the two must agree.
            m_W.DeclareSampler(t.slot, type);
            m_Samplers.insert(t.slot);
        }
        // Loops repeat up to 255 times, the most rep counts.
        if (m_Loops)
            m_W.DefineInt(kLoopCountRegister, 255, 0, 0, 0);
        // Definitions are written once, here. A value entered into m_Immediates later would get a
        // register number that nothing in the stream defines.
        for (const auto& [values, reg] : m_Immediates)
            m_W.DefineFloat(reg, values[0], values[1], values[2], values[3]);
    }

    bool IsPixelPosition(uint32_t reg) const
    {
        for (const SpirvLoweredElement& e : m_Form.inputs)
            if (e.reg == reg)
                return e.systemValue == kDXBCSystemValuePosition;
        return false;
    }

    // Pixel inputs: the lowering's register n + 1 holds TEXCOORD n.
    D3D9Operand InputRegister(uint32_t reg) const { return D3D9Register(kD3D9Input, m_Vertex ? reg : reg - 1); }

    bool IsPositionOutput(uint32_t reg) const
    {
        for (const SpirvLoweredElement& e : m_Form.outputs)
            if (e.reg == reg)
                return e.systemValue == kDXBCSystemValuePosition;
        return false;
    }

    // Equal values share one register. New ones count down, the first getting c254 and the next
    // c253, and m_NextImmediate moves only when the value was new. c0 is not handed out: arriving
    // there is a refusal.
    uint32_t Register(const Values& v)
    {
        auto [it, added] = m_Immediates.try_emplace(v, m_NextImmediate);
        if (added)
        {
            if (m_NextImmediate == 0)
                Refuse("too many immediates");
            --m_NextImmediate;
        }
        return it->second;
    }

    uint32_t ImmediateRegister(const DXBCOperand& o)
    {
        // A one-component immediate fills all four floats from its first word, so 0x3F800000
        // becomes {1, 1, 1, 1} and shares a register with a vector of ones. Scan and Source both
        // come through here, which is why they agree on the register.
        Values v;
        for (uint32_t c = 0; c < 4; ++c)
            v[c] = FloatOf(o.immediate[o.components == 1 ? 0 : c]);
        return Register(v);
    }

    // Component 0 is 0.0, 1 is 1.0 and 2 is 0.5. Valid once Scan has set m_Helper.
    D3D9Operand Helper(uint32_t component) const { return D3D9Register(kD3D9Const, m_Helper).Replicate(component); }

    // A float register as the lowered code reads it: a matrix's column is
    // gathered from the rows the device sends, component j of column i being
    // component i of row j.
    D3D9Operand Column(uint32_t reg)
    {
        for (const D3D9MatrixRegisters& m : m_Matrices)
            if (reg >= m.first && reg < m.first + 4 * m.count)
            {
                // Emit resets the counter, so a gathered column lasts for one instruction. Reading
                // the same column twice within it takes two temporaries.
                if (m_NextColumn == kColumns)
                    Refuse("more than three matrix columns read by one instruction");
                // For two matrices from c4, register 9 is at offset 5: the base is c8 and the
                // column 1, so the temporary receives c8.y, c9.y, c10.y and c11.y.
                const uint32_t base = m.first + (reg - m.first) / 4 * 4, column = (reg - m.first) % 4;
                const D3D9Operand gathered = D3D9Register(kD3D9Temp, kFirstColumn + m_NextColumn++);
                for (uint32_t j = 0; j < 4; ++j)
                    m_W.Instruction(D3D9Opcode::Mov,
                                    {gathered.Mask(1u << j), D3D9Register(kD3D9Const, base + j).Replicate(column)});
                return gathered;
            }
        return D3D9Register(kD3D9Const, reg);
    }

    // Calling this may write instructions, since Column emits its moves at once. The operand
    // therefore has to be built before the instruction that uses it is written, as it is when the
    // call stands in the argument list.
    D3D9Operand Source(const DXBCOperand& o)
    {
        D3D9Operand r;
        switch (o.type)
        {
        case kDXBCOperandTemp:
            r = D3D9Register(kD3D9Temp, m_Temps.at(o.index[0]));
            break;
        case kDXBCOperandInput:
            r = !m_Vertex && IsPixelPosition(o.index[0]) ? D3D9Register(kD3D9Temp, kPositionTemp)
                                                         : InputRegister(o.index[0]);
            break;
        case kDXBCOperandConstantBuffer:
            r = Column(o.index[1]);
            break;
        case kDXBCOperandImmediate32:
            r = D3D9Register(kD3D9Const, ImmediateRegister(o));
            break;
        default:
            Refuse("source of register type " + std::to_string(o.type));
        }
        if (o.components == 4 && o.selectionMode == 1)
            r.swizzle = o.selection;
        else if (o.components == 4 && o.selectionMode == 2)
            r = r.Replicate(o.selection);
        else if (o.components == 1)
            r = r.Replicate(0);
        // A masked source reads its components in place (identity swizzle).
        if (o.modifier & 2)
            r = r.Absolute();
        // Negation comes after the absolute value, so both bits together read as -|x|.
        if (o.modifier & 1)
            r = r.Negate();
        return r;
    }

    static uint32_t MaskOf(const DXBCOperand& o)
    {
        // Mode 2 holds a component number, so selection 2 becomes mask 4, which is z; otherwise
        // the selection is used as the mask itself.
        if (o.selectionMode == kDefaultSelection)
            return 0xF;
        return o.selectionMode == 2 ? 1u << o.selection : o.selection;
    }

    D3D9Operand Destination(const DXBCOperand& o, bool saturate)
    {
        // The vertex position goes to a temporary because the half-pixel move has to read it back,
        // and vertex output registers cannot be read. Mask and saturation go on last, so they hold
        // for whichever register was picked.
        D3D9Operand r;
        if (o.type == kDXBCOperandTemp)
            r = D3D9Register(kD3D9Temp, m_Temps.at(o.index[0]));
        else if (o.type == kDXBCOperandOutput && m_Vertex)
            r = IsPositionOutput(o.index[0]) ? D3D9Register(kD3D9Temp, kPositionTemp)
                                             : D3D9Register(kD3D9Output, o.index[0]);
        else if (o.type == kDXBCOperandOutput)
            r = D3D9Register(kD3D9ColorOut, o.index[0]);
        else
            Refuse("destination of register type " + std::to_string(o.type));
        r = r.Mask(MaskOf(o));
        return saturate ? r.Saturate() : r;
    }

    static D3D9Operand Scratch(uint32_t reg, uint32_t mask = 0xF) { return D3D9Register(kD3D9Temp, reg).Mask(mask); }

    // dst = op(src) one component at a time (the scalar instructions read
    // one component), through scratch 0.
    void PerComponent(D3D9Opcode op, const D3D9Operand& dst, const D3D9Operand& src, bool squareRoot = false)
    {
        // The scratch keeps the source whole until its last component is read: with r6.xy =
        // op(r6.yx), writing r6.x directly would spoil the second read. Components outside the
        // mask cost no instructions, and saturation applies in the final move.
        for (uint32_t c = 0; c < 4; ++c)
            if (dst.mask & (1u << c))
            {
                m_W.Instruction(op, {Scratch(kScratch0, 1u << c), src.Replicate(src.SwizzleComponent(c))});
                if (squareRoot) // sqrt x = 1 / rsq x (rsq 0 is infinite, its reciprocal 0)
                    m_W.Instruction(D3D9Opcode::Rcp, {Scratch(kScratch0, 1u << c), Scratch(kScratch0).Replicate(c)});
            }
        m_W.Instruction(D3D9Opcode::Mov, {dst, D3D9Register(kD3D9Temp, kScratch0)});
    }

    // The sampled value through a scratch register, then its components
    // in the order the resource operand selects.
    void Sampled(const DXBCInstruction& in, const D3D9Operand& dst, uint32_t scratch)
    {
        // The resource's swizzle says which sampled component lands where. The move that applies
        // it also brings in the destination's mask and saturation.
        D3D9Operand value = D3D9Register(kD3D9Temp, scratch);
        const DXBCOperand& resource = in.operands[2];
        if (resource.selectionMode == 1)
            value.swizzle = resource.selection;
        else if (resource.selectionMode == 2)
            value = value.Replicate(resource.selection);
        m_W.Instruction(D3D9Opcode::Mov, {dst, value});
    }

    uint32_t Sampler(const DXBCInstruction& in) const { return in.operands[3].index[0]; }

    // Scratch 0 = the texture sampled at the coordinate with the level of
    // detail given (texldl reads it from the coordinate's w).
    void SampleAtLevel(const DXBCInstruction& in, const D3D9Operand& level)
    {
        // The order matters: the coordinate is copied whole, then its w (mask 8) is overwritten
        // with the level. The level must not itself sit in scratch 0, which the first move
        // overwrites; the callers pass a source or a helper constant.
        m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0), Source(in.operands[1])});
        m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0, 8), level});
        m_W.Instruction(D3D9Opcode::TexLdl, {Scratch(kScratch0), D3D9Register(kD3D9Temp, kScratch0),
                                             D3D9Register(kD3D9Sampler, Sampler(in))});
    }

    void Emit(const DXBCInstruction& in)
    {
        m_NextColumn = 0;
        const bool saturate = (in.controls & kDXBCSaturate) != 0;
        const std::vector<DXBCOperand>& o = in.operands;
        for (const Direct& d : kDirect)
            if (d.from == in.opcode)
            {
                // The count includes the destination: 2 is a unary operation, 3 a binary one, and
                // the remaining case takes three sources, as mad does.
                if (o.size() == 2)
                    m_W.Instruction(d.to, {Destination(o[0], saturate), Source(o[1])});
                else if (o.size() == 3)
                    m_W.Instruction(d.to, {Destination(o[0], saturate), Source(o[1]), Source(o[2])});
                else
                    m_W.Instruction(d.to, {Destination(o[0], saturate), Source(o[1]), Source(o[2]), Source(o[3])});
                return;
            }
        switch (in.opcode)
        {
        case DXBCOpcode::Rsq:
            return PerComponent(D3D9Opcode::Rsq, Destination(o[0], saturate), Source(o[1]));
        case DXBCOpcode::Exp:
            return PerComponent(D3D9Opcode::Exp, Destination(o[0], saturate), Source(o[1]));
        case DXBCOpcode::Log:
            return PerComponent(D3D9Opcode::Log, Destination(o[0], saturate), Source(o[1]));
        case DXBCOpcode::Sqrt:
            return PerComponent(D3D9Opcode::Rsq, Destination(o[0], saturate), Source(o[1]), true);
        case DXBCOpcode::Div:
        {
            // a / b = a * (1 / b), the reciprocals in scratch 1.
            const D3D9Operand dst = Destination(o[0], saturate), b = Source(o[2]);
            // The reciprocal is scalar, hence one component at a time. b's own swizzle picks the
            // input, and the results sit in the destination's positions, so the multiply can read
            // scratch 1 unswizzled.
            for (uint32_t c = 0; c < 4; ++c)
                if (dst.mask & (1u << c))
                    m_W.Instruction(D3D9Opcode::Rcp, {Scratch(kScratch1, 1u << c), b.Replicate(b.SwizzleComponent(c))});
            m_W.Instruction(D3D9Opcode::Mul, {dst, Source(o[1]), D3D9Register(kD3D9Temp, kScratch1)});
            return;
        }
        case DXBCOpcode::Dp2:
            // For (1, 2) and (3, 4) the scratch holds 3 and 8, and the add gives 11.
            m_W.Instruction(D3D9Opcode::Mul, {Scratch(kScratch0, 3), Source(o[1]), Source(o[2])});
            m_W.Instruction(D3D9Opcode::Add, {Destination(o[0], saturate), Scratch(kScratch0).Replicate(0),
                                              Scratch(kScratch0).Replicate(1)});
            return;
        case DXBCOpcode::Eq:
        case DXBCOpcode::Ne:
        {
            // a == b when neither is below the other.
            const D3D9Operand dst = Destination(o[0], saturate), a = Source(o[1]), b = Source(o[2]);
            // For 2 and 3 the two sge give 0 and 1, whose product is 0, and the two slt give 1 and
            // 0, whose sum is 1. At most one slt can hold, so the sum stays 0 or 1. Equal operands
            // give 1 * 1 and 0 + 0.
            const bool equal = in.opcode == DXBCOpcode::Eq;
            const D3D9Opcode test = equal ? D3D9Opcode::Sge : D3D9Opcode::Slt;
            m_W.Instruction(test, {Scratch(kScratch0, dst.mask), a, b});
            m_W.Instruction(test, {Scratch(kScratch1, dst.mask), b, a});
            m_W.Instruction(equal ? D3D9Opcode::Mul : D3D9Opcode::Add,
                            {dst, D3D9Register(kD3D9Temp, kScratch0), D3D9Register(kD3D9Temp, kScratch1)});
            return;
        }
        case DXBCOpcode::MovC:
            // c != 0 ? a : b is -|c| >= 0 ? b : a.
            m_W.Instruction(D3D9Opcode::Cmp, {Destination(o[0], saturate), Source(o[1]).Absolute().Negate(),
                                              Source(o[3]), Source(o[2])});
            return;
        case DXBCOpcode::Not:
            // Of a comparison's 1.0 or 0.0: 1 - x.
            m_W.Instruction(D3D9Opcode::Add, {Destination(o[0], saturate), Source(o[1]).Negate(), Helper(1)});
            return;
        case DXBCOpcode::RoundNi:
        case DXBCOpcode::RoundPi:
        {
            // floor x = x - frac x; ceil x = x + frac(-x).
            const bool down = in.opcode == DXBCOpcode::RoundNi;
            const D3D9Operand dst = Destination(o[0], saturate), x = Source(o[1]);
            // For floor of -1.25 the fraction is 0.75, giving -2; for ceil of 1.25 the fraction of
            // -1.25 is again 0.75, giving 2.
            m_W.Instruction(D3D9Opcode::Frc, {Scratch(kScratch0, dst.mask), down ? x : x.Negate()});
            const D3D9Operand f = D3D9Register(kD3D9Temp, kScratch0);
            m_W.Instruction(D3D9Opcode::Add, {dst, x, down ? f.Negate() : f});
            return;
        }
        case DXBCOpcode::SinCos:
        {
            const D3D9Operand x = Source(o[2]);
            const uint32_t mask = MaskOf(o[0].type != kDXBCOperandNull ? o[0] : o[1]);
            for (uint32_t c = 0; c < 4; ++c)
                if (mask & (1u << c))
                {
                    m_W.Instruction(D3D9Opcode::SinCos, {Scratch(kScratch1, 3), x.Replicate(x.SwizzleComponent(c))});
                    m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0, 1u << c), Scratch(kScratch1).Replicate(1)});
                    m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch1, 1u << c), Scratch(kScratch1).Replicate(0)});
                }
            if (o[0].type != kDXBCOperandNull)
                m_W.Instruction(D3D9Opcode::Mov, {Destination(o[0], saturate), D3D9Register(kD3D9Temp, kScratch0)});
            if (o[1].type != kDXBCOperandNull)
                m_W.Instruction(D3D9Opcode::Mov, {Destination(o[1], saturate), D3D9Register(kD3D9Temp, kScratch1)});
            return;
        }
        case DXBCOpcode::If:
            // Conditions are floats here, so the branch compares with the helper's 0: not-equal
            // enters the block for the non-zero test, equal for the zero test. BreakC below
            // chooses in the same way.
            m_W.Instruction(D3D9Opcode::IfC, {Source(o[0]), Helper(0)},
                            (in.controls & kDXBCTestNonZero) ? kD3D9NotEqual : kD3D9Equal);
            return;
        case DXBCOpcode::Else:
            m_W.Instruction(D3D9Opcode::Else, {});
            return;
        case DXBCOpcode::EndIf:
            m_W.Instruction(D3D9Opcode::EndIf, {});
            return;
        case DXBCOpcode::Loop:
            // The count comes from i0, which Declare defines when Scan met a closed loop; a loop
            // that would go on longer ends after 255 passes.
            m_W.Instruction(D3D9Opcode::Rep, {D3D9Register(kD3D9ConstInt, kLoopCountRegister)});
            return;
        case DXBCOpcode::EndLoop:
            m_W.Instruction(D3D9Opcode::EndRep, {});
            return;
        case DXBCOpcode::Break:
            m_W.Instruction(D3D9Opcode::Break, {});
            return;
        case DXBCOpcode::BreakC:
            m_W.Instruction(D3D9Opcode::BreakC, {Source(o[0]), Helper(0)},
                            (in.controls & kDXBCTestNonZero) ? kD3D9NotEqual : kD3D9Equal);
            return;
        case DXBCOpcode::Discard:
        {
            if (m_Vertex)
                Refuse("discard in a vertex program");
            // texkill kills where a component is below zero: -x for "not
            // zero", x - 0.5 for "zero" (of 1.0 or 0.0).
            const D3D9Operand x = Source(o[0]);
            // Non-zero test: 1.0 becomes -1 and kills, 0.0 stays. Zero test: 0.0 becomes -0.5 and
            // kills, 1.0 becomes 0.5 and stays. Both write all four components, so no leftover of
            // an earlier expansion reaches texkill.
            if (in.controls & kDXBCTestNonZero)
                m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0), x.Negate()});
            else
                m_W.Instruction(D3D9Opcode::Add, {Scratch(kScratch0), x, Helper(2).Negate()});
            m_W.Instruction(D3D9Opcode::TexKill, {Scratch(kScratch0)});
            return;
        }
        case DXBCOpcode::Sample:
        case DXBCOpcode::SampleB:
            // The implicit level comes from differences between neighbouring pixels, which a
            // vertex program does not have.
            if (m_Vertex)
                Refuse("an implicit level of detail in a vertex program");
            if (in.opcode == DXBCOpcode::SampleB)
            {
                m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0), Source(o[1])});
                m_W.Instruction(D3D9Opcode::Mov, {Scratch(kScratch0, 8), Source(o[4])});
                m_W.Instruction(
                    D3D9Opcode::TexLd,
                    {Scratch(kScratch0), D3D9Register(kD3D9Temp, kScratch0), D3D9Register(kD3D9Sampler, Sampler(in))},
                    kD3D9TexLdBias);
            }
            else
                m_W.Instruction(D3D9Opcode::TexLd,
                                {Scratch(kScratch0), Source(o[1]), D3D9Register(kD3D9Sampler, Sampler(in))});
            return Sampled(in, Destination(o[0], saturate), kScratch0);
        case DXBCOpcode::SampleL:
            SampleAtLevel(in, Source(o[4]));
            return Sampled(in, Destination(o[0], saturate), kScratch0);
        case DXBCOpcode::SampleD:
            // Operands 4 and 5 are the two gradients. With the coordinate that makes three
            // sources, as many as there are column temporaries.
            m_W.Instruction(D3D9Opcode::TexLdd, {Scratch(kScratch0), Source(o[1]),
                                                 D3D9Register(kD3D9Sampler, Sampler(in)), Source(o[4]), Source(o[5])});
            return Sampled(in, Destination(o[0], saturate), kScratch0);
        case DXBCOpcode::SampleC:
        case DXBCOpcode::SampleCLz:
            // Shader model 3 has no comparison sampler: the depth is read and
            // compared as a less-equal test, 1 where the reference is not
            // behind it, else 0.
            if (m_Vertex)
                Refuse("a comparison in a vertex program");
            if (in.opcode == DXBCOpcode::SampleCLz)
                SampleAtLevel(in, Helper(0));
            else
                m_W.Instruction(D3D9Opcode::TexLd,
                                {Scratch(kScratch0), Source(o[1]), D3D9Register(kD3D9Sampler, Sampler(in))});
            // Depth minus reference, so that cmp's test for >= 0 passes: a depth of 0.6 against
            // 0.5 leaves 0.1 and gives 1, 0.4 leaves -0.1 and gives 0, and equal values give 1.
            m_W.Instruction(D3D9Opcode::Add, {Scratch(kScratch0, 1), D3D9Register(kD3D9Temp, kScratch0).Replicate(0),
                                              Source(o[4]).Negate()});
            m_W.Instruction(D3D9Opcode::Cmp, {Destination(o[0], saturate),
                                              D3D9Register(kD3D9Temp, kScratch0).Replicate(0), Helper(1), Helper(0)});
            return;
        case DXBCOpcode::Ret:
            if (m_Vertex)
            {
                // The half-pixel offset: position.xy += c255.xy * position.w.
                const D3D9Operand p = D3D9Register(kD3D9Temp, kPositionTemp);
                // Scaling by w lets the offset survive the perspective divide: with x 2, w 4 and
                // an offset of 0.25, x becomes 3, and 3 / 4 is 0.75, which is 0.5 + 0.25. The mask
                // leaves z and w alone.
                m_W.Instruction(D3D9Opcode::Mad,
                                {p.Mask(3), D3D9Register(kD3D9Const, kD3D9HalfPixelRegister), p.Replicate(3), p});
                // The body wrote the position to the temporary, so without this copy the declared
                // output would stay unwritten.
                for (const SpirvLoweredElement& e : m_Form.outputs)
                    if (e.systemValue == kDXBCSystemValuePosition)
                        m_W.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, e.reg), p});
            }
            return;
        default:
            Refuse("instruction " + std::to_string(uint32_t(in.opcode)));
        }
    }

    // The form and the matrices are held by reference, so both must outlive the writer.
    const SpirvLoweredForm& m_Form;
    bool m_Vertex;
    const std::vector<D3D9MatrixRegisters>& m_Matrices;
    uint32_t m_NextColumn = 0;
    D3D9TokenWriter m_W;
    std::map<uint32_t, std::pair<size_t, size_t>> m_Ranges; // lowered temp -> first, last instruction
    std::map<uint32_t, uint32_t> m_Temps;                   // lowered temp -> temporary
    std::map<uint32_t, bool> m_WrittenFirst;                // lowered temp -> first met as a destination only
    std::map<Values, uint32_t> m_Immediates;
    uint32_t m_NextImmediate = kTopImmediate;
    uint32_t m_Helper = 0;
    std::set<uint32_t> m_ConstantsRead, m_Samplers;
    bool m_ReadsPixelPosition = false;
    bool m_Loops = false;
};
} // namespace

D3D9LoweredStage WriteD3D9Stage(const SpirvLoweredForm& form, bool vertex,
                                const std::vector<D3D9MatrixRegisters>& matrices)
{
    if (!form.error.empty())
    {
        D3D9LoweredStage out;
        out.error = form.error;
        return out;
    }
    try
    {
        // The stream is built inside the writer, so a refusal part-way discards it and the caller
        // gets an empty token list with the reason.
        return StageWriter(form, vertex, matrices).Run();
    }
    catch (const Refusal& r)
    {
        D3D9LoweredStage out;
        out.error = r.what;
        return out;
    }
}
