/*
 * Writes the DXBC instructions for one SPIR-V instruction at a time. EmitInstruction finds the
 * opcode in a table indexed while compiling, then skips it, hands its operands to Binary or Unary,
 * or calls the handler named in its row. A handler typically resolves operand ids with Src or
 * SlotOf, reserves the result's temps with Define and appends to m_W, which lets later
 * instructions find the result in m_Values. Texture loads and OpImage write no tokens and only
 * copy the recorded value. Extended instructions try two tables first, then ExtMaths, then the
 * switch in ExtInst.
 */
#include <array>

#include "Tools/ShaderWriter/SpirvLoweringModule.h"

// The lowering of single instructions: arithmetic, composites, access
// chains, the extended instructions and sampling.
namespace SpirvLoweringDetail
{
namespace
{
// GLSL.std.450 instructions of one instruction each.
struct ExtOp
{
    uint32_t number;
    DXBCOpcode dxbc;
    uint32_t modifier; // on the first operand
};
// Numbers 29 and 30 are the base-2 functions, which DXBC exp and log compute directly; the natural
// ones need a scale and are written in ExtInst. Numbers 1 and 2 share round_ne, so 2.5 rounds to 2
// for both: GLSL leaves the direction of a half open for the first and asks for even in the
// second. A modifier lets an operation that DXBC has only as an operand modifier be written as a
// mov.
constexpr ExtOp kExtUnary[] = {
    {1, DXBCOpcode::RoundNe, 0}, {2, DXBCOpcode::RoundNe, 0}, {3, DXBCOpcode::RoundZ, 0}, {4, DXBCOpcode::Mov, 2},
    {8, DXBCOpcode::RoundNi, 0}, {9, DXBCOpcode::RoundPi, 0}, {10, DXBCOpcode::Frc, 0},   {29, DXBCOpcode::Exp, 0},
    {30, DXBCOpcode::Log, 0},    {31, DXBCOpcode::Sqrt, 0},   {32, DXBCOpcode::Rsq, 0},
};
constexpr ExtOp kExtBinary[] = {
    {37, DXBCOpcode::Min, 0}, {38, DXBCOpcode::UMin, 0}, {39, DXBCOpcode::IMin, 0},
    {40, DXBCOpcode::Max, 0}, {41, DXBCOpcode::UMax, 0}, {42, DXBCOpcode::IMax, 0},
};

DXBCOperand Neg(const Source& s)
{
    return s.Operand().Negate();
}

} // namespace

// Operands are the result type, the result id, the instruction set, the number within the set and
// then the arguments. The tables are searched before ExtMaths, so a number listed there never
// reaches the later stages.
void Lowering::ExtInst(const Instruction& in)
{
    const uint32_t type = in[0], id = in[1], number = in[3];
    if (in[2] != m_ExtGLSL)
        Fail("unknown extended instruction set");
    const uint32_t n = Components(type);
    auto arg = [&](uint32_t i) { return Src(in[4 + i]); };
    for (const ExtOp& e : kExtUnary)
        if (e.number == number)
        {
            DXBCOperand a = arg(0).Operand();
            a.modifier = e.modifier;
            const Value& v = Define(id, type);
            m_W.Instruction(e.dxbc, {DXBCTemp(v.slot).Mask(Mask(n)), a});
            return;
        }
    for (const ExtOp& e : kExtBinary)
        if (e.number == number)
            return Binary(e.dxbc, type, id, arg(0), arg(1));
    if (ExtMaths(in))
        return;
    const uint32_t s = Scratch();
    const DXBCOperand scratch = DXBCTemp(s).Mask(Mask(n));
    Source scratchSource;
    scratchSource.base = DXBCTemp(s);
    // Each call defines the result again with new temps, so a case must call this once and keep
    // the operand if it needs it twice, as the sine and cosine case does.
    auto dst = [&]() { return DXBCTemp(Define(id, type).slot).Mask(Mask(n)); };
    const uint32_t one = 0x3F800000;
    switch (number)
    {
    case 13: // Sin
    case 14: // Cos
    {
        const DXBCOperand d = dst();
        // One sincos instruction has both results as destinations, and the one not asked for goes
        // to the null register.
        m_W.Instruction(DXBCOpcode::SinCos, {number == 13 ? d : DXBCNullRegister(),
                                             number == 14 ? d : DXBCNullRegister(), arg(0).Operand()});
        return;
    }
    case 11: // Radians
    case 12: // Degrees
        // The factors are pi / 180 and 180 / pi, so 180 degrees become about 3.14159.
        m_W.Instruction(DXBCOpcode::Mul, {dst(), arg(0).Operand(),
                                          DXBCImmediate(number == 11 ? 0.017453292f : 57.29578f).Swizzle(0, 0, 0, 0)});
        return;
    case 6: // FSign: (0 < x) - (x < 0)
    {
        const uint32_t t = Scratch();
        m_W.Instruction(DXBCOpcode::Lt, {scratch, DXBCImmediateBits(0, 0, 0, 0), arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Lt, {DXBCTemp(t).Mask(Mask(n)), arg(0).Operand(), DXBCImmediateBits(0, 0, 0, 0)});
        // A true comparison is all ones, which is -1 as an integer, hence the reversed order of
        // the subtraction. For x = 3 the scratch is -1 and t is 0, giving 0 - (-1) = 1; for x = -2
        // it is -1 - 0 = -1; for 0 both are 0.
        m_W.Instruction(DXBCOpcode::IAdd, {scratch, DXBCTemp(t), DXBCTemp(s).Negate()});
        m_W.Instruction(DXBCOpcode::IToF, {dst(), DXBCTemp(s)});
        return;
    }
    case 26: // Pow
        // Computed as 2^(y * log2 x): pow(2, 3) goes through 1 and 3 to 8. The logarithm of a
        // negative base is not a number, and so is the result, even for a whole exponent.
        m_W.Instruction(DXBCOpcode::Log, {scratch, arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Mul, {scratch, DXBCTemp(s), arg(1).Operand()});
        m_W.Instruction(DXBCOpcode::Exp, {dst(), DXBCTemp(s)});
        return;
    case 27: // Exp
        // DXBC exp is base 2, so the argument is scaled by log2(e), about 1.442695, first.
        m_W.Instruction(DXBCOpcode::Mul,
                        {scratch, arg(0).Operand(), DXBCImmediate(1.442695f, 1.442695f, 1.442695f, 1.442695f)});
        m_W.Instruction(DXBCOpcode::Exp, {dst(), DXBCTemp(s)});
        return;
    case 28: // Log
        m_W.Instruction(DXBCOpcode::Log, {scratch, arg(0).Operand()});
        // The base-2 logarithm times ln 2 is the natural one: for e it is 1.442695 * 0.6931472,
        // about 1.
        m_W.Instruction(DXBCOpcode::Mul,
                        {dst(), DXBCTemp(s), DXBCImmediate(0.6931472f, 0.6931472f, 0.6931472f, 0.6931472f)});
        return;
    case 43: // FClamp
    case 44: // UClamp
    case 45: // SClamp
    {
        const DXBCOpcode maxOp = number == 43 ? DXBCOpcode::Max : number == 44 ? DXBCOpcode::UMax : DXBCOpcode::IMax;
        const DXBCOpcode minOp = number == 43 ? DXBCOpcode::Min : number == 44 ? DXBCOpcode::UMin : DXBCOpcode::IMin;
        // The lower bound is applied first, so the upper bound wins if the two are crossed: 5
        // clamped to low 8 and high 3 becomes 8 and then 3. The opcode must follow the number's
        // type, since the same bits order differently as float, unsigned and signed.
        m_W.Instruction(maxOp, {scratch, arg(0).Operand(), arg(1).Operand()});
        m_W.Instruction(minOp, {dst(), DXBCTemp(s), arg(2).Operand()});
        return;
    }
    case 46: // FMix: a + (b - a) * t
        // With a = 2, b = 6 and t = 0.25 the scratch is 4 and the result 4 * 0.25 + 2 = 3.
        m_W.Instruction(DXBCOpcode::Add, {scratch, arg(1).Operand(), Neg(arg(0))});
        m_W.Instruction(DXBCOpcode::Mad, {dst(), DXBCTemp(s), arg(2).Operand(), arg(0).Operand()});
        return;
    case 48: // Step: x >= edge as 1.0
        m_W.Instruction(DXBCOpcode::Ge, {scratch, arg(1).Operand(), arg(0).Operand()});
        // The comparison leaves all ones or all zeros, and masking the bits of 1.0 with that gives
        // exactly 1.0 or 0.0 without a conversion.
        m_W.Instruction(DXBCOpcode::And, {dst(), DXBCTemp(s), DXBCImmediateBits(one, one, one, one)});
        return;
    case 49: // SmoothStep
    {
        const uint32_t t = Scratch();
        const DXBCOperand tm = DXBCTemp(t).Mask(Mask(n));
        // With edges 2 and 6 and x = 3, t is 4 and the saturated quotient s is 0.25. Then t
        // becomes 3 - 2 * 0.25 = 2.5, s becomes 0.0625 and the result is 0.15625. The factor in t
        // has to be computed before s is squared, since it needs the unsquared value.
        m_W.Instruction(DXBCOpcode::Add, {tm, arg(1).Operand(), Neg(arg(0))});
        m_W.Instruction(DXBCOpcode::Add, {scratch, arg(2).Operand(), Neg(arg(0))});
        m_W.Instruction(DXBCOpcode::Div, {scratch, DXBCTemp(s), DXBCTemp(t)}, kDXBCSaturate);
        m_W.Instruction(DXBCOpcode::Mad, {tm, DXBCTemp(s), DXBCImmediate(-2, -2, -2, -2), DXBCImmediate(3, 3, 3, 3)});
        m_W.Instruction(DXBCOpcode::Mul, {scratch, DXBCTemp(s), DXBCTemp(s)});
        m_W.Instruction(DXBCOpcode::Mul, {dst(), DXBCTemp(s), DXBCTemp(t)});
        return;
    }
    case 50: // Fma
        m_W.Instruction(DXBCOpcode::Mad, {dst(), arg(0).Operand(), arg(1).Operand(), arg(2).Operand()});
        return;
    case 66: // Length
    case 67: // Distance
    {
        // The result is a scalar, so the width of the dot product has to come from the operand's
        // type. For (3, 4) the dot product is 25 and the square root 5.
        const uint32_t m = Components(Get(in[4]).type);
        Source v = arg(0);
        if (number == 67)
        {
            m_W.Instruction(DXBCOpcode::Add, {DXBCTemp(s).Mask(Mask(m)), arg(0).Operand(), Neg(arg(1))});
            v = scratchSource;
        }
        m_W.Instruction(DotOf(m), {DXBCTemp(s).Mask(1), v.Operand(), v.Operand()});
        if (m == 1)
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(s).Mask(1), arg(0).Operand().Absolute()});
        m_W.Instruction(m == 1 ? DXBCOpcode::Mov : DXBCOpcode::Sqrt, {dst(), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        return;
    }
    case 69: // Normalize
        m_W.Instruction(DotOf(n), {DXBCTemp(s).Mask(1), arg(0).Operand(), arg(0).Operand()});
        // The reciprocal square root of the squared length is the scale for the whole vector: (3,
        // 4, 0) has 25, the scale is 0.2 and the result (0.6, 0.8, 0).
        m_W.Instruction(DXBCOpcode::Rsq, {DXBCTemp(s).Mask(1), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        m_W.Instruction(DXBCOpcode::Mul, {dst(), arg(0).Operand(), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        return;
    case 68: // Cross
    {
        const Source a = arg(0), b = arg(1);
        // Reorders the first three components through the swizzle the source already has; the
        // fourth only repeats the third as filler.
        auto sw = [](const Source& x, uint32_t p, uint32_t q, uint32_t r)
        {
            Source y = x;
            y.swizzle[0] = x.swizzle[p];
            y.swizzle[1] = x.swizzle[q];
            y.swizzle[2] = x.swizzle[r];
            y.swizzle[3] = x.swizzle[r];
            return y.Operand();
        };
        // Computes a.yzx * b.zxy - a.zxy * b.yzx, the subtracted product first so that one mad can
        // finish the job. For the x axis crossed with the y axis, component z is 1 * 1 - 0 * 0 =
        // 1.
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(s).Mask(7), sw(a, 2, 0, 1), sw(b, 1, 2, 0)});
        m_W.Instruction(DXBCOpcode::Mad, {dst(), sw(a, 1, 2, 0), sw(b, 2, 0, 1), DXBCTemp(s).Negate()});
        return;
    }
    case 71: // Reflect: i - 2 dot(n, i) n
        m_W.Instruction(DotOf(n), {DXBCTemp(s).Mask(1), arg(1).Operand(), arg(0).Operand()});
        // Adding the dot product to itself doubles it. With i = (1, -1) and n = (0, 1) the dot is
        // -1, doubled -2, and i + 2 * n gives (1, 1).
        m_W.Instruction(DXBCOpcode::Add,
                        {DXBCTemp(s).Mask(1), DXBCTemp(s).Swizzle(0, 0, 0, 0), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        m_W.Instruction(DXBCOpcode::Mad,
                        {dst(), DXBCTemp(s).Swizzle(0, 0, 0, 0).Negate(), arg(1).Operand(), arg(0).Operand()});
        return;
    default:
        Fail("unsupported extended instruction " + std::to_string(number));
    }
}

// Operands after the coordinate vary, so next walks over them: the depth reference if the opcode
// has one, then the mask of image operands, then the values that the mask announces. After the
// mask is read, in[next] is the first such value.
void Lowering::Sample(const Instruction& in)
{
    const uint32_t type = in[0], id = in[1];
    const Value& image = Get(in[2]);
    if (image.kind != Value::Texture)
        Fail("sampling without a texture");
    // A texture and its sampler use the same register number, so one binding serves for both.
    const uint32_t reg = image.binding - 1;
    const DXBCOperand texture = DXBCResourceRegister(reg), sampler = DXBCSamplerRegister(reg);
    const uint32_t n = Components(type);
    Source coord = Src(in[3]);
    uint32_t next = 4;
    Source reference;
    if (in.op == OpImageSampleDrefImplicitLod || in.op == OpImageSampleDrefExplicitLod)
    {
        reference = Src(in[next++]).Component(0);
        // A comparison instruction needs its sampler in comparison mode, so the register is
        // remembered.
        m_ComparisonSamplers.insert(reg);
    }
    const uint32_t operandMask = in.count > next ? in[next++] : 0;
    if (in.op == OpImageSampleProjImplicitLod)
    {
        const uint32_t m = Components(Get(in[3]).type);
        const uint32_t s = Scratch();
        // The projective form divides the coordinates by their last component, so (2, 4, 2)
        // samples at (1, 2). From here on the sample is an ordinary one with one coordinate fewer.
        m_W.Instruction(DXBCOpcode::Div,
                        {DXBCTemp(s).Mask(Mask(m - 1)), coord.Operand(), coord.Component(m - 1).Operand()});
        coord = Source();
        coord.base = DXBCTemp(s);
    }
    const DXBCOperand d = DXBCTemp(Define(id, type).slot).Mask(Mask(n));
    // Orders the texel's components for the result's width; those past it repeat x and are masked
    // out by the destination.
    const DXBCOperand t = texture.Swizzle(0, n > 1 ? 1 : 0, n > 2 ? 2 : 0, n > 3 ? 3 : 0);
    // Only the three lowest bits, for bias, level and gradients, are accepted. Others, such as
    // texel offsets, are refused instead of being dropped, since ignoring them would sample the
    // wrong place.
    if ((operandMask & ~0x7u) != 0)
        Fail("unsupported image operands");
    switch (in.op)
    {
    case OpImageSampleImplicitLod:
    case OpImageSampleProjImplicitLod:
        if (operandMask & 1)
            m_W.Instruction(DXBCOpcode::SampleB,
                            {d, coord.Operand(), t, sampler, Src(in[next]).Component(0).Operand()});
        else if (operandMask == 0)
            m_W.Instruction(DXBCOpcode::Sample, {d, coord.Operand(), t, sampler});
        else
            Fail("unsupported image operands");
        return;
    case OpImageSampleExplicitLod:
        if (operandMask == 2)
            m_W.Instruction(DXBCOpcode::SampleL,
                            {d, coord.Operand(), t, sampler, Src(in[next]).Component(0).Operand()});
        else if (operandMask == 4)
            m_W.Instruction(DXBCOpcode::SampleD,
                            {d, coord.Operand(), t, sampler, Src(in[next]).Operand(), Src(in[next + 1]).Operand()});
        else
            Fail("unsupported image operands");
        return;
    case OpImageSampleDrefImplicitLod:
        if (operandMask != 0)
            Fail("unsupported image operands");
        // A comparison yields a single value, so the texture is read through component x alone.
        m_W.Instruction(DXBCOpcode::SampleC, {d, coord.Operand(), texture.Select(0), sampler, reference.Operand()});
        return;
    case OpImageSampleDrefExplicitLod:
    {
        // The instruction used here samples level 0 and takes no level operand, so the level must
        // be known now to be zero. The bits are compared, so a computed level is refused even if
        // it would turn out to be 0.
        const Value& lod = Get(in[next]);
        if (operandMask != 2 || lod.kind != Value::Immediate || lod.bits[0] != 0)
            Fail("comparison at a level other than 0");
        m_W.Instruction(DXBCOpcode::SampleCLz, {d, coord.Operand(), texture.Select(0), sampler, reference.Operand()});
        return;
    }
    default: // OpImageFetch: the level in the address's last component
    {
        const uint32_t m = Components(Get(in[3]).type);
        if (m > 3)
            Fail("texel fetch with more than three coordinates");
        const uint32_t s = Scratch();
        // The ld instruction takes the texel coordinates and the level in one register, with the
        // level in w. That is why more than three coordinates are refused above. For texel (5, 7)
        // at level 2 the register holds 5 in x, 7 in y and 2 in w.
        Mov(DXBCTemp(s), m, coord);
        // Without a level operand, a source of zero immediate bits stands in, which fetches from
        // level 0.
        const Source lod = operandMask == 2 ? Src(in[next]) : Source{DXBCOperand(), true, {}, {0, 1, 2, 3}};
        Mov(DXBCTemp(s), 1, lod.Component(0), 3);
        m_W.Instruction(DXBCOpcode::Ld, {d, DXBCTemp(s), t});
        return;
    }
    }
}

namespace
{
// How a row of SpirvLoweringInstructions.def writes its instruction.
enum class Written : uint8_t
{
    Nothing,
    Binary,
    BinarySwapped,
    Unary,
    Own,
};

// The dxbc field has a meaning for the Binary, BinarySwapped and Unary rows and emit for the Own
// rows; the macros in EmitInstruction fill the other one with a placeholder.
struct InstructionRow
{
    uint32_t op;
    Written written;
    DXBCOpcode dxbc;
    void (Lowering::*emit)(const Instruction&);
};

// The opcodes of the rows are below this; the index maps each to its row.
constexpr uint32_t kIndexedOpcodes = 512;
using InstructionIndex = std::array<uint8_t, kIndexedOpcodes>; // row + 1, 0 for none

// Runs while compiling, so a lookup costs one array read instead of a search. Row 0 is stored as
// 1, which leaves 0 free for opcodes without a row, and the limit on rows keeps the number within
// a byte.
template <size_t N> constexpr InstructionIndex IndexInstructions(const InstructionRow (&rows)[N])
{
    static_assert(N < 255, "more rows than the index holds");
    InstructionIndex index{};
    for (size_t i = 0; i < N; ++i)
    {
        // Thrown only while compiling: an opcode listed twice or past the
        // index stops the build.
        if (rows[i].op >= kIndexedOpcodes || index[rows[i].op] != 0)
            throw "an instruction listed twice, or an opcode past the index";
        index[rows[i].op] = uint8_t(i + 1);
    }
    return index;
}

uint32_t ResultType(const Instruction& in)
{
    return in.count > 0 ? in[0] : 0;
}
} // namespace

void Lowering::EmitInstruction(const Instruction& in, uint32_t result)
{
    (void)result;
    // The table lives inside the member function because the handlers are private, and their
    // addresses can be taken only where the class grants access.
    static constexpr InstructionRow kRows[] = {
#define SPIRV_LOWERING_BINARY(op, dxbc) {op, Written::Binary, DXBCOpcode::dxbc, nullptr},
#define SPIRV_LOWERING_BINARY_SWAPPED(op, dxbc) {op, Written::BinarySwapped, DXBCOpcode::dxbc, nullptr},
#define SPIRV_LOWERING_UNARY(op, dxbc) {op, Written::Unary, DXBCOpcode::dxbc, nullptr},
#define SPIRV_LOWERING_NOTHING(op) {op, Written::Nothing, DXBCOpcode::Mov, nullptr},
#define SPIRV_LOWERING_OWN(op, handler) {op, Written::Own, DXBCOpcode::Mov, &Lowering::handler},
#include "Tools/ShaderWriter/SpirvLoweringInstructions.def"
    };
    static constexpr InstructionIndex kIndex = IndexInstructions(kRows);
    // The range test has to come first, as the opcode is read from the module and may be larger
    // than the index.
    if (in.op >= kIndexedOpcodes || kIndex[in.op] == 0)
        Fail("unsupported instruction " + std::to_string(in.op));
    const InstructionRow& row = kRows[kIndex[in.op] - 1];
    switch (row.written)
    {
    case Written::Nothing:
        return;
    case Written::Binary:
        return Binary(row.dxbc, in[0], in[1], Src(in[2]), Src(in[3]));
    case Written::BinarySwapped:
        // Exchanging the operands lets one comparison serve two opcodes, since a > b is the same
        // as b < a.
        return Binary(row.dxbc, in[0], in[1], Src(in[3]), Src(in[2]));
    case Written::Unary:
        if (!IsLeaf(in[0]))
        {
            // A copied matrix, array or struct needs no moves: the new id takes over the record of
            // the old one and shares its temps. Conversions have to compute something, so they are
            // limited to scalars and vectors.
            if (in.op != OpCopyObject)
                Fail("conversion of a composite");
            m_Values[in[1]] = Get(in[2]);
            return;
        }
        return Unary(row.dxbc, in[0], in[1], Src(in[2]));
    case Written::Own:
        return (this->*row.emit)(in);
    }
}

void Lowering::EmitVariable(const Instruction& in)
{
    // A fourth operand is an initialiser. It is read through Src, so it must be a scalar or a
    // vector, and the variable must be declared before the move because Declare decides its slot.
    if (in.count > 3)
    {
        Declare(in[1], in);
        const Value& v = Get(in[1]);
        Source init = Src(in[3]);
        Mov(DXBCTemp(v.pointer.slot), Components(v.pointer.type), init);
        return;
    }
    Declare(in[1], in);
}

void Lowering::EmitUndef(const Instruction& in)
{
    // Only reserves registers and writes nothing. Later reads find the id defined but must not
    // count on its contents.
    Define(in[1], ResultType(in));
}

void Lowering::EmitLoad(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& p = Get(in[2]);
    // A texture has no contents to copy to temps, so the loaded id takes over the record, and
    // Sample can find the binding through it.
    if (p.kind == Value::Texture)
    {
        m_Values[in[1]] = p;
        return;
    }
    if (p.kind != Value::Address)
        Fail("load through a value");
    const Pointer pointer = p.pointer;
    const Value& v = Define(in[1], type);
    Transfer(pointer, type, v.slot, true);
}

void Lowering::EmitStore(const Instruction& in)
{
    const Value& p = Get(in[0]);
    if (p.kind != Value::Address)
        Fail("store through a value");
    const Pointer pointer = p.pointer;
    // The pointer's type sets how much is copied. SlotOf puts a constant into temps first, because
    // Transfer copies from registers only.
    Transfer(pointer, pointer.type, SlotOf(in[1]), false);
}

// Folds the indices into one pointer, from the outermost inward. Constant indices only change the
// pointer and write no code; a computed index writes code for its scaling or copying here and is
// applied when the pointer is loaded or stored.
void Lowering::EmitAccessChain(const Instruction& in)
{
    const Value& base = Get(in[2]);
    if (base.kind != Value::Address)
        Fail("access chain through a value");
    Pointer p = base.pointer;
    for (uint32_t i = 3; i < in.count; ++i)
    {
        const Value& index = Get(in[i]);
        if (index.kind == Value::Immediate)
        {
            p = Step(p, p.type, index.bits[0]);
            continue;
        }
        const Instruction& t = TypeOf(p.type);
        // A pointer has room for one computed index, and one inherited from the base pointer
        // counts as well. Struct members and vector components cannot be chosen by a computed
        // index.
        if (p.relative >= 0 || (t.op != OpTypeArray && t.op != OpTypeMatrix) ||
            (p.file != File::Constant && p.file != File::Temp))
            Fail("dynamic index");
        if (p.file == File::Temp)
        {
            // A local array: its elements chosen by comparing the index
            // with each of them (Transfer).
            const uint32_t length = t.op == OpTypeMatrix ? t[2] : ArrayLength(t);
            if (length > kMaxDynamicElements)
                Fail("dynamic index of a local array too long");
            const uint32_t s = Scratch();
            // TransferChosen reads the index from component x of a temp, so it is put there
            // unscaled.
            Mov(DXBCTemp(s), 1, Src(in[i]).Component(0));
            p.relative = int(s);
            p.relativeStride = Slots(t[1]);
            p.relativeCount = length;
            p.type = t[1];
            continue;
        }
        const uint32_t stride = t.op == OpTypeMatrix ? 16 : Decoration(p.type, DecorationArrayStride, 16);
        // The relative index counts whole registers, so an element must start on a register
        // boundary.
        if (stride % 16 != 0)
            Fail("dynamic index of a packed array");
        const uint32_t s = Scratch();
        // Turns the element number into registers: with a stride of 48 bytes, index 2 becomes 2 *
        // 3 = 6. The first destination takes the product's high half, which is dropped.
        m_W.Instruction(DXBCOpcode::IMul, {DXBCNullRegister(), DXBCTemp(s).Mask(1), Src(in[i]).Component(0).Operand(),
                                           DXBCImmediateBits(stride / 16)});
        p.relative = int(s);
        const uint32_t length = t.op == OpTypeMatrix ? t[2] : ArrayLength(t);
        // The index is unknown here, so the whole array counts as reachable. Four elements of 48
        // bytes at byte offset 32 give (32 + 192 + 15) / 16 = 14 registers.
        m_ConstantVectors = std::max(m_ConstantVectors, (p.byteOffset + length * stride + 15) / 16);
        p.type = t[1];
        m_RelativeConstants = true;
    }
    m_Values[in[1]].kind = Value::Address;
    m_Values[in[1]].pointer = p;
}

void Lowering::EmitCompositeExtract(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& c = Get(in[2]);
    uint32_t t = c.type;
    // One component of a constant stays a constant and costs no instruction. It is copied to all
    // four words so that any swizzle reads it.
    if (c.kind == Value::Immediate && in.count == 4)
    {
        Value& v = m_Values[in[1]];
        v = Value();
        v.kind = Value::Immediate;
        v.type = type;
        std::fill(v.bits, v.bits + 4, Get(in[2]).bits[in[3] & 3]);
        return;
    }
    // A default pointer refers to temps, so the composite can be walked by Step and copied by
    // Transfer as if it were a local variable.
    Pointer p;
    p.slot = SlotOf(in[2]);
    for (uint32_t i = 3; i < in.count; ++i)
    {
        p = Step(p, t, in[i]);
        t = p.type;
    }
    const Value& v = Define(in[1], type);
    Transfer(p, type, v.slot, true);
}

void Lowering::EmitCompositeInsert(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t from = SlotOf(in[3]);
    const uint32_t slots = Slots(type);
    const Value& v = Define(in[1], type);
    // The original composite must keep its value, as later instructions may still use its id. The
    // result therefore starts as a full copy and only the addressed part is overwritten.
    for (uint32_t i = 0; i < slots; ++i)
        m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(v.slot + i), DXBCTemp(from + i)});
    Pointer p;
    p.slot = v.slot;
    uint32_t t = type;
    for (uint32_t i = 4; i < in.count; ++i)
    {
        p = Step(p, t, in[i]);
        t = p.type;
    }
    Transfer(p, t, SlotOf(in[2]), false);
}

void Lowering::EmitCompositeConstruct(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& v = Define(in[1], type);
    const uint32_t slot = v.slot;
    if (Op(type) == OpTypeVector)
    {
        uint32_t at = 0;
        // Packs the parts side by side. For a two-component vector followed by two scalars, the
        // parts go to components 0, 2 and 3; the limit of 4 keeps a surplus from running past w.
        for (uint32_t i = 2; i < in.count && at < 4; ++i)
        {
            const uint32_t m = Components(Get(in[i]).type);
            Mov(DXBCTemp(slot), std::min(m, 4 - at), Src(in[i]), at);
            at += m;
        }
        return;
    }
    uint32_t at = slot;
    for (uint32_t i = 2; i < in.count; ++i)
    {
        // For matrices, arrays and structs each part begins on a register of its own, which is the
        // layout Step expects when it looks for a member.
        const uint32_t partType = Get(in[i]).type, from = SlotOf(in[i]);
        for (uint32_t k = 0; k < Slots(partType); ++k)
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(at + k), DXBCTemp(from + k)});
        at += Slots(partType);
    }
}

void Lowering::EmitVectorShuffle(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    // The first comparison also protects the second, whose unsigned subtraction would wrap for
    // fewer than four operands.
    if (in.count < 4 || in.count - 4 > 4)
        Fail("vector shuffle of more than four components");
    const uint32_t first = Components(Get(in[2]).type);
    const Source a = Src(in[2]), b = Src(in[3]);
    const Value& v = Define(in[1], type);
    for (uint32_t i = 4; i < in.count; ++i)
    {
        const uint32_t c = in[i];
        // This index marks a component whose value is undefined, so nothing is written for it.
        if (c == ~0u)
            continue;
        // Indices run through the first vector and on into the second: with three components in
        // the first, index 4 is component 1 of the second. The result has temps of its own, so
        // writing it component by component cannot disturb the sources.
        const Source s = c < first ? a.Component(c) : b.Component(c - first);
        m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(v.slot).Mask(1u << (i - 4)), s.Operand()});
    }
}

// a + -b
void Lowering::EmitSubtract(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& v = Define(in[1], type);
    m_W.Instruction(in.op == OpFSub ? DXBCOpcode::Add : DXBCOpcode::IAdd,
                    {DXBCTemp(v.slot).Mask(Mask(Components(type))), Src(in[2]).Operand(), Neg(Src(in[3]))});
}

void Lowering::EmitFNegate(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& v = Define(in[1], type);
    m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(v.slot).Mask(Mask(Components(type))), Neg(Src(in[2]))});
}

// imul and udiv write two results (the high half and the product, the
// quotient and the remainder); the other goes to the null register.
void Lowering::EmitIntegerProduct(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Source a = Src(in[2]), b = Src(in[3]);
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(Components(type)));
    if (in.op == OpUMod)
        m_W.Instruction(DXBCOpcode::UDiv, {DXBCNullRegister(), d, a.Operand(), b.Operand()});
    else
        m_W.Instruction(in.op == OpIMul ? DXBCOpcode::IMul : DXBCOpcode::UDiv,
                        {in.op == OpIMul ? DXBCNullRegister() : d, in.op == OpIMul ? d : DXBCNullRegister(),
                         a.Operand(), b.Operand()});
}

// a - b * floor(a / b)
void Lowering::EmitFMod(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t n = Components(type), s = Scratch();
    const Source a = Src(in[2]), b = Src(in[3]);
    const DXBCOperand t = DXBCTemp(s).Mask(Mask(n));
    // With a = -1 and b = 3 the quotient is about -0.33, its floor -1, and the result -1 + 3 = 2.
    // Rounding down instead of towards zero is what gives the result the sign of b.
    m_W.Instruction(DXBCOpcode::Div, {t, a.Operand(), b.Operand()});
    m_W.Instruction(DXBCOpcode::RoundNi, {t, DXBCTemp(s)});
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
    m_W.Instruction(DXBCOpcode::Mad, {d, DXBCTemp(s).Negate(), b.Operand(), a.Operand()});
}

void Lowering::EmitSelect(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Source c = Src(in[2]), a = Src(in[3]), b = Src(in[4]);
    if (!IsLeaf(type))
        Fail("select of a composite");
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(Components(type)));
    // The condition is tested component by component, and a scalar one is repeated by Src, so it
    // then selects the whole vector.
    m_W.Instruction(DXBCOpcode::MovC, {d, c.Operand(), a.Operand(), b.Operand()});
}

void Lowering::EmitDot(const Instruction& in)
{
    // The width comes from the operand, as the result is a scalar whichever vectors go in.
    Binary(DotOf(Components(Get(in[2]).type)), ResultType(in), in[1], Src(in[2]), Src(in[3]));
}

void Lowering::EmitAnyAll(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t n = Components(Get(in[2]).type);
    const Source a = Src(in[2]);
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(1);
    // Folds the components into x of the result one by one. Booleans are masks of all zeros or all
    // ones, so bitwise operations give a proper boolean: any of (false, true, false) is 0, then
    // all ones, and stays so.
    m_W.Instruction(DXBCOpcode::Mov, {d, a.Component(0).Operand()});
    for (uint32_t i = 1; i < n; ++i)
        m_W.Instruction(in.op == OpAny ? DXBCOpcode::Or : DXBCOpcode::And,
                        {d, DXBCTemp(Get(in[1]).slot).Swizzle(0, 0, 0, 0), a.Component(i).Operand()});
}

void Lowering::EmitFwidth(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t n = Components(type), s = Scratch();
    m_W.Instruction(DXBCOpcode::DerivRtx, {DXBCTemp(s).Mask(Mask(n)), Src(in[2]).Operand()});
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
    m_W.Instruction(DXBCOpcode::DerivRty, {d, Src(in[2]).Operand()});
    // Adds the absolute values of both derivatives: -0.25 across x and 0.5 across y give 0.75. The
    // result's temp holds the y derivative until this instruction replaces it with the sum.
    m_W.Instruction(DXBCOpcode::Add, {d, DXBCTemp(Get(in[1]).slot).Absolute(), DXBCTemp(s).Absolute()});
}

void Lowering::EmitMatrixTimesScalar(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t columns = TypeOf(type)[2], rows = Components(TypeOf(type)[1]);
    const uint32_t m = SlotOf(in[2]);
    const Source k = Src(in[3]);
    const Value& v = Define(in[1], type);
    // A matrix is one temp per column, so the scalar is applied to each column in turn.
    for (uint32_t i = 0; i < columns; ++i)
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(v.slot + i).Mask(Mask(rows)), DXBCTemp(m + i), k.Operand()});
}

void Lowering::EmitVectorTimesMatrix(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t matrixType = Get(in[3]).type;
    const uint32_t columns = TypeOf(matrixType)[2], rows = Components(TypeOf(matrixType)[1]);
    const Source v = Src(in[2]);
    const uint32_t m = SlotOf(in[3]);
    const Value& r = Define(in[1], type);
    // Component i of the result is the vector's dot product with column i. The matrix is stored by
    // columns, so one dot instruction is enough for each.
    for (uint32_t i = 0; i < columns; ++i)
        m_W.Instruction(DotOf(rows), {DXBCTemp(r.slot).Mask(1u << i), v.Operand(), DXBCTemp(m + i)});
}

void Lowering::EmitTranspose(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t from = Get(in[2]).type;
    const uint32_t columns = TypeOf(from)[2], rows = Components(TypeOf(from)[1]);
    const uint32_t m = SlotOf(in[2]);
    const Value& r = Define(in[1], type);
    for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t k = 0; k < rows; ++k)
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(r.slot + k).Mask(1u << c), DXBCTemp(m + c).Select(k)});
}

void Lowering::EmitOuterProduct(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t columns = TypeOf(type)[2], rows = Components(TypeOf(type)[1]);
    const Source a = Src(in[2]), b = Src(in[3]);
    const Value& r = Define(in[1], type);
    // Column c of the result is the whole first vector scaled by component c of the second, so the
    // second vector's length gives the column count.
    for (uint32_t c = 0; c < columns; ++c)
        m_W.Instruction(DXBCOpcode::Mul,
                        {DXBCTemp(r.slot + c).Mask(Mask(rows)), a.Operand(), b.Component(c).Operand()});
}

// Each result column is the left matrix times a vector.
void Lowering::EmitMatrixProduct(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const uint32_t left = Get(in[2]).type;
    const uint32_t inner = TypeOf(left)[2], rows = Components(TypeOf(left)[1]);
    const uint32_t m = SlotOf(in[2]);
    std::vector<Source> vectors;
    // A vector is treated as a right-hand matrix of one column, so both products share the loop
    // below.
    if (in.op == OpMatrixTimesVector)
        vectors.push_back(Src(in[3]));
    else
    {
        const uint32_t rightColumns = TypeOf(Get(in[3]).type)[2], right = SlotOf(in[3]);
        for (uint32_t c = 0; c < rightColumns; ++c)
        {
            Source s;
            s.base = DXBCTemp(right + c);
            vectors.push_back(s);
        }
    }
    const Value& r = Define(in[1], type);
    for (size_t c = 0; c < vectors.size(); ++c)
    {
        const DXBCOperand d = DXBCTemp(r.slot + uint32_t(c)).Mask(Mask(rows));
        // The product is a sum of the left columns weighted by the vector's components; this mul
        // begins the sum and each mad adds a column. Four columns times a vector take 4
        // instructions, and times a four-column matrix 16. Partial sums are kept in the result's
        // temp, which no operand shares.
        m_W.Instruction(DXBCOpcode::Mul, {d, DXBCTemp(m), vectors[c].Component(0).Operand()});
        for (uint32_t k = 1; k < inner; ++k)
            m_W.Instruction(DXBCOpcode::Mad,
                            {d, DXBCTemp(m + k), vectors[c].Component(k).Operand(), DXBCTemp(r.slot + uint32_t(c))});
    }
}

void Lowering::EmitImage(const Instruction& in)
{
    // Images and sampled images are the same record here, so taking the image out of one only
    // gives it another id.
    m_Values[in[1]] = Get(in[2]);
}

void Lowering::EmitImageSize(const Instruction& in)
{
    const uint32_t type = ResultType(in);
    const Value& image = Get(in[2]);
    if (image.kind != Value::Texture)
        Fail("size of something other than a texture");
    // The query without a level operand asks about level 0.
    const DXBCOperand level = in.op == OpImageQuerySizeLod ? Src(in[3]).Component(0).Operand() : DXBCImmediateBits(0);
    const uint32_t n = Components(type);
    const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
    // Set in the instruction's control bits to get the sizes as unsigned integers; resinfo returns
    // floats by default, whose bits would be misread as integers.
    constexpr uint32_t kReturnUInt = 2u << 11;
    m_W.Instruction(DXBCOpcode::ResInfo, {d, level, DXBCResourceRegister(image.binding - 1)}, kReturnUInt);
}

void Lowering::EmitCall(const Instruction& in)
{
    // The whole instruction goes along because its operands after the function id are the
    // arguments.
    Call(in[2], in, ResultType(in), in[1]);
}
} // namespace SpirvLoweringDetail
