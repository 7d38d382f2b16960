#include "Tools/ShaderWriter/SpirvLoweringModule.h"

// The GLSL.std.450 functions of several instructions each that shader model
// 5.0 has no instruction for: the inverse trigonometric functions, tan,
// determinant and inverse, refract and faceforward.
namespace SpirvLoweringDetail
{
namespace
{
enum : uint32_t
{
    kExtTan = 15,
    kExtAsin = 16,
    kExtAcos = 17,
    kExtAtan = 18,
    kExtAtan2 = 25,
    kExtDeterminant = 33,
    kExtMatrixInverse = 34,
    kExtFaceForward = 70,
    kExtRefract = 72,
};

// atan(a) = a * P(a^2) on [0, 1], the odd minimax polynomial of degree 15
// (error at most 2e-8), its coefficients from the highest power down.
constexpr float kAtanCoefficients[] = {-0.0040540580f, 0.0218612288f, -0.0559098861f, 0.0964200441f,
                                       -0.1390853351f, 0.1994653599f, -0.3332985605f, 0.9999993329f};
constexpr float kHalfPi = 1.57079632679f, kPi = 3.14159265359f;

DXBCOperand Splat(float x)
{
    return DXBCImmediate(x, x, x, x);
}

Source TempSource(uint32_t slot)
{
    Source s;
    s.base = DXBCTemp(slot);
    return s;
}
} // namespace

void Lowering::Atan2(const DXBCOperand& dst, uint32_t n, const Source& yIn, const Source& xIn)
{
    const uint32_t a = Scratch(), s = Scratch(), t = Scratch(), mask = Mask(n);
    // Constants in temps first: the absolute value is a modifier of a
    // register operand.
    Source in[2] = {yIn, xIn};
    for (Source& operand : in)
        if (operand.immediate)
        {
            const uint32_t slot = Scratch();
            Mov(DXBCTemp(slot), n, operand);
            operand = TempSource(slot);
        }
    const Source &y = in[0], &x = in[1];
    auto w = [&](uint32_t slot) { return DXBCTemp(slot).Mask(mask); };
    // a = min(|y|, |x|) / max(|y|, |x|), in [0, 1].
    m_W.Instruction(DXBCOpcode::Max, {w(s), y.Operand().Absolute(), x.Operand().Absolute()});
    m_W.Instruction(DXBCOpcode::Min, {w(t), y.Operand().Absolute(), x.Operand().Absolute()});
    m_W.Instruction(DXBCOpcode::Div, {w(a), DXBCTemp(t), DXBCTemp(s)});
    m_W.Instruction(DXBCOpcode::Mul, {w(s), DXBCTemp(a), DXBCTemp(a)});
    m_W.Instruction(DXBCOpcode::Mad, {w(t), DXBCTemp(s), Splat(kAtanCoefficients[0]), Splat(kAtanCoefficients[1])});
    for (size_t i = 2; i < std::size(kAtanCoefficients); ++i)
        m_W.Instruction(DXBCOpcode::Mad, {w(t), DXBCTemp(t), DXBCTemp(s), Splat(kAtanCoefficients[i])});
    m_W.Instruction(DXBCOpcode::Mul, {w(a), DXBCTemp(t), DXBCTemp(a)});
    // Past the diagonal the angle is measured from the other axis, on the
    // left from the negative x axis; below the x axis it is negative.
    m_W.Instruction(DXBCOpcode::Lt, {w(s), x.Operand().Absolute(), y.Operand().Absolute()});
    m_W.Instruction(DXBCOpcode::Add, {w(t), DXBCTemp(a).Negate(), Splat(kHalfPi)});
    m_W.Instruction(DXBCOpcode::MovC, {w(a), DXBCTemp(s), DXBCTemp(t), DXBCTemp(a)});
    m_W.Instruction(DXBCOpcode::Lt, {w(s), x.Operand(), Splat(0.0f)});
    m_W.Instruction(DXBCOpcode::Add, {w(t), DXBCTemp(a).Negate(), Splat(kPi)});
    m_W.Instruction(DXBCOpcode::MovC, {w(a), DXBCTemp(s), DXBCTemp(t), DXBCTemp(a)});
    m_W.Instruction(DXBCOpcode::Lt, {w(s), y.Operand(), Splat(0.0f)});
    m_W.Instruction(DXBCOpcode::MovC, {dst, DXBCTemp(s), DXBCTemp(a).Negate(), DXBCTemp(a)});
}

// The inverse's rows, divided by the determinant, written as the result's
// columns (rows[i] component j is column j component i).
void Lowering::StoreRowsAsColumns(uint32_t rows, uint32_t result, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(result + j).Mask(1u << i), DXBCTemp(rows + i).Select(j)});
}

// The determinant of the n x n matrix in the temps from `columns` into
// component x of `det`; for n = 3 and 4 the inverse's rows are left in
// `rows` (not yet divided), for n = 2 the caller builds them.
void Lowering::MatrixDeterminant(uint32_t columns, uint32_t n, uint32_t det, uint32_t rows)
{
    auto column = [&](uint32_t i) { return DXBCTemp(columns + i); };
    auto cross = [&](uint32_t into, const DXBCOperand& p, const DXBCOperand& q)
    {
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(into).Mask(7), p.Swizzle(2, 0, 1, 1), q.Swizzle(1, 2, 0, 0)});
        m_W.Instruction(DXBCOpcode::Mad, {DXBCTemp(into).Mask(7), p.Swizzle(1, 2, 0, 0), q.Swizzle(2, 0, 1, 1),
                                          DXBCTemp(into).Negate()});
    };
    if (n == 2)
    {
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(det).Mask(1), column(0).Select(1), column(1).Select(0)});
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(det).Mask(1), column(0).Select(0), column(1).Select(1), DXBCTemp(det).Negate()});
        return;
    }
    if (n == 3)
    {
        cross(rows, column(1), column(2));
        cross(rows + 1, column(2), column(0));
        cross(rows + 2, column(0), column(1));
        m_W.Instruction(DXBCOpcode::Dp3, {DXBCTemp(det).Mask(1), DXBCTemp(rows + 2), column(2)});
        return;
    }
    // Columns a, b, c, d with fourth components x, y, z, w:
    // s = a x b, t = c x d, u = a y - b x, v = c w - d z,
    // det = s . v + t . u.
    const uint32_t s = Scratch(), t = Scratch(), u = Scratch(), v = Scratch();
    const DXBCOperand a = column(0), b = column(1), c = column(2), d = column(3);
    cross(s, a, b);
    cross(t, c, d);
    m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(u).Mask(7), b, a.Select(3)});
    m_W.Instruction(DXBCOpcode::Mad, {DXBCTemp(u).Mask(7), a, b.Select(3), DXBCTemp(u).Negate()});
    m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(v).Mask(7), d, c.Select(3)});
    m_W.Instruction(DXBCOpcode::Mad, {DXBCTemp(v).Mask(7), c, d.Select(3), DXBCTemp(v).Negate()});
    m_W.Instruction(DXBCOpcode::Dp3, {DXBCTemp(det).Mask(1), DXBCTemp(s), DXBCTemp(v)});
    m_W.Instruction(DXBCOpcode::Dp3, {DXBCTemp(det).Mask(2), DXBCTemp(t), DXBCTemp(u)});
    m_W.Instruction(DXBCOpcode::Add, {DXBCTemp(det).Mask(1), DXBCTemp(det).Select(0), DXBCTemp(det).Select(1)});
    // The inverse's rows: (b x v + t y, -b . t), (v x a - t x, a . t),
    // (d x u + s w, -d . s), (u x c - s z, c . s).
    const struct
    {
        uint32_t p;
        bool pIsColumn;
        uint32_t q;
        bool qIsColumn;
        uint32_t add, scale, dotColumn, dotWith;
        bool negate;
    } rowsOf[4] = {{1, true, v, false, t, 1, 1, t, false},
                   {v, false, 0, true, t, 0, 0, t, true},
                   {3, true, u, false, s, 3, 3, s, false},
                   {u, false, 2, true, s, 2, 2, s, true}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const auto& r = rowsOf[i];
        const DXBCOperand p = r.pIsColumn ? column(r.p) : DXBCTemp(r.p);
        const DXBCOperand q = r.qIsColumn ? column(r.q) : DXBCTemp(r.q);
        cross(rows + i, p, q);
        // Rows 0 and 2 add, rows 1 and 3 subtract the scaled vector.
        const DXBCOperand scaled = r.negate ? DXBCTemp(r.add).Negate() : DXBCTemp(r.add);
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(rows + i).Mask(7), scaled, column(r.scale).Select(3), DXBCTemp(rows + i)});
        const DXBCOperand dot = r.negate ? column(r.dotColumn) : column(r.dotColumn).Negate();
        m_W.Instruction(DXBCOpcode::Dp3, {DXBCTemp(rows + i).Mask(8), dot, DXBCTemp(r.dotWith)});
    }
}

bool Lowering::ExtMaths(const Instruction& in)
{
    const uint32_t type = in[0], id = in[1], number = in[3];
    const uint32_t n = Components(type);
    auto arg = [&](uint32_t i) { return Src(in[4 + i]); };
    switch (number)
    {
    case kExtTan:
    {
        const uint32_t s = Scratch(), c = Scratch();
        m_W.Instruction(DXBCOpcode::SinCos, {DXBCTemp(s).Mask(Mask(n)), DXBCTemp(c).Mask(Mask(n)), arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Div, {DXBCTemp(Define(id, type).slot).Mask(Mask(n)), DXBCTemp(s), DXBCTemp(c)});
        return true;
    }
    case kExtAtan:
    case kExtAtan2:
    {
        const Source y = arg(0);
        Source x;
        x.immediate = true;
        std::fill(std::begin(x.bits), std::end(x.bits), 0x3F800000u);
        if (number == kExtAtan2)
            x = arg(1);
        Atan2(DXBCTemp(Define(id, type).slot).Mask(Mask(n)), n, y, x);
        return true;
    }
    case kExtAsin: // atan2(x, sqrt(1 - x^2))
    case kExtAcos: // atan2(sqrt(1 - x^2), x)
    {
        const Source x = arg(0);
        const uint32_t root = Scratch();
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(root).Mask(Mask(n)), x.Operand().Negate(), x.Operand(), Splat(1.0f)});
        m_W.Instruction(DXBCOpcode::Sqrt, {DXBCTemp(root).Mask(Mask(n)), DXBCTemp(root)});
        const DXBCOperand d = DXBCTemp(Define(id, type).slot).Mask(Mask(n));
        if (number == kExtAsin)
            Atan2(d, n, x, TempSource(root));
        else
            Atan2(d, n, TempSource(root), x);
        return true;
    }
    case kExtDeterminant:
    case kExtMatrixInverse:
    {
        const uint32_t matrixType = Get(in[4]).type;
        const Instruction& t = TypeOf(matrixType);
        if (t.op != OpTypeMatrix || Components(t[1]) != t[2])
            Fail("determinant of a matrix that is not square");
        const uint32_t size = t[2], columns = SlotOf(in[4]);
        const uint32_t det = Scratch(), rows = NewTemps(4);
        MatrixDeterminant(columns, size, det, rows);
        if (number == kExtDeterminant)
        {
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(Define(id, type).slot).Mask(1), DXBCTemp(det).Select(0)});
            return true;
        }
        if (size == 2)
        {
            // Rows (d, -b) and (-c, a) of the matrix (a b; c d).
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(rows).Mask(3), DXBCTemp(columns + 1).Swizzle(1, 0, 0, 0)});
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(rows).Mask(2), DXBCTemp(columns + 1).Select(0).Negate()});
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(rows + 1).Mask(1), DXBCTemp(columns).Select(1).Negate()});
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(rows + 1).Mask(2), DXBCTemp(columns).Select(0)});
        }
        for (uint32_t i = 0; i < size; ++i)
            m_W.Instruction(DXBCOpcode::Div,
                            {DXBCTemp(rows + i).Mask(Mask(size)), DXBCTemp(rows + i), DXBCTemp(det).Select(0)});
        StoreRowsAsColumns(rows, Define(id, type).slot, size);
        return true;
    }
    case kExtFaceForward: // dot(Nref, I) < 0 ? N : -N
    {
        const uint32_t s = Scratch();
        m_W.Instruction(n == 1 ? DXBCOpcode::Mul : DotOf(n), {DXBCTemp(s).Mask(1), arg(2).Operand(), arg(1).Operand()});
        m_W.Instruction(DXBCOpcode::Lt, {DXBCTemp(s).Mask(1), DXBCTemp(s).Select(0), Splat(0.0f)});
        m_W.Instruction(DXBCOpcode::MovC, {DXBCTemp(Define(id, type).slot).Mask(Mask(n)), DXBCTemp(s).Select(0),
                                           arg(0).Operand(), arg(0).Operand().Negate()});
        return true;
    }
    case kExtRefract:
    {
        // d = N . I, k = 1 - eta^2 (1 - d^2); k < 0 gives 0, else
        // eta I - (eta d + sqrt(k)) N.
        const Source i = arg(0), normal = arg(1), eta = arg(2).Component(0);
        const uint32_t s = Scratch();
        m_W.Instruction(n == 1 ? DXBCOpcode::Mul : DotOf(n), {DXBCTemp(s).Mask(1), normal.Operand(), i.Operand()});
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(s).Mask(2), DXBCTemp(s).Select(0).Negate(), DXBCTemp(s).Select(0), Splat(1.0f)});
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(s).Mask(4), eta.Operand(), eta.Operand()});
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(s).Mask(2), DXBCTemp(s).Select(2).Negate(), DXBCTemp(s).Select(1), Splat(1.0f)});
        m_W.Instruction(DXBCOpcode::Ge, {DXBCTemp(s).Mask(8), DXBCTemp(s).Select(1), Splat(0.0f)});
        m_W.Instruction(DXBCOpcode::Sqrt, {DXBCTemp(s).Mask(2), DXBCTemp(s).Select(1).Absolute()});
        m_W.Instruction(DXBCOpcode::Mad,
                        {DXBCTemp(s).Mask(2), eta.Operand(), DXBCTemp(s).Select(0), DXBCTemp(s).Select(1)});
        const uint32_t r = Scratch();
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(r).Mask(Mask(n)), normal.Operand(), DXBCTemp(s).Select(1)});
        m_W.Instruction(DXBCOpcode::Mad, {DXBCTemp(r).Mask(Mask(n)), eta.Operand(), i.Operand(), DXBCTemp(r).Negate()});
        m_W.Instruction(DXBCOpcode::And,
                        {DXBCTemp(Define(id, type).slot).Mask(Mask(n)), DXBCTemp(r), DXBCTemp(s).Select(3)});
        return true;
    }
    default:
        return false;
    }
}
} // namespace SpirvLoweringDetail
