// What the composer's Direct3D 9 programs compute, run by a small
// interpreter of the instructions the writer emits: the unlit program's
// position from matrices sent a row a register, moved by the half-pixel
// offset in c255, the lit program's colour against its formula, and the
// pixel's place on its target that the built-in screen passes read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
using Vec = std::array<float, 4>;

// The registers of one run: temporaries, inputs, constants and outputs.
struct Machine
{
    // One map for each register type, from register number to value. Looking up a number that was
    // never written adds it with four zeros, so a read never fails; a test that forgets to set a
    // constant sees 0 and not an error.
    std::map<uint32_t, Vec> files[kD3D9RegisterTypeCount];
    // Empty as long as all instructions were known. Run stops at the first one it does not know,
    // so a test has to check this before it trusts an output register.
    std::string fault;

    // Fetches a source operand: first the swizzle picks a component, then the modifier is applied.
    // The result is a copy, so an instruction may write the register it reads.
    Vec Read(const D3D9Operand& s)
    {
        const Vec r = files[s.type][s.index];
        Vec out;
        for (int c = 0; c < 4; ++c)
        {
            float v = r[s.SwizzleComponent(c)];
            // Absolute comes before negate, and the combined modifier passes through both steps:
            // -2 becomes 2 and then -2, and 3 becomes -3.
            if (s.modifier == kD3D9SourceAbsolute || s.modifier == kD3D9SourceAbsoluteNegate)
                v = std::fabs(v);
            if (s.modifier == kD3D9SourceNegate || s.modifier == kD3D9SourceAbsoluteNegate)
                v = -v;
            out[c] = v;
        }
        return out;
    }
    // Stores a result through the write mask. Components outside the mask keep their old value,
    // which programs rely on when they build up a register in several instructions. Saturation
    // clamps to 0 to 1 only what is written.
    void Write(const D3D9Operand& d, const Vec& v)
    {
        Vec& r = files[d.type][d.index];
        for (int c = 0; c < 4; ++c)
            if (d.mask & (1u << c))
                r[c] = (d.modifier & kD3D9ResultSaturate) ? std::clamp(v[c], 0.0f, 1.0f) : v[c];
    }

    // Applies a function to each pair of components. It takes a plain function pointer, so the
    // lambdas passed to it cannot capture anything.
    static Vec Each(const Vec& a, const Vec& b, float (*f)(float, float))
    {
        return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
    }
    // Instructions with a single number as result give it to all four components; the write mask
    // then decides which of them are kept.
    static Vec Splat(float v) { return {v, v, v, v}; }

    // Runs the instructions straight through, with if/else and rep/break.
    void Run(const D3D9Program& program)
    {
        const auto& ins = program.instructions;
        // Constants defined by the program are loaded ahead of the run, wherever they stand. As
        // this happens after the test has set its own, a Def wins over a value the test put in the
        // same register.
        for (const D3D9Instruction& i : ins)
            if (i.opcode == D3D9Opcode::Def)
            {
                Vec v;
                memcpy(v.data(), i.literal, sizeof(v));
                files[kD3D9Const][i.destination.index] = v;
            }
        // Positions of the Rep instructions now open, the innermost last.
        std::vector<size_t> loops;
        for (size_t at = 0; at < ins.size() && fault.empty(); ++at)
        {
            const D3D9Instruction& i = ins[at];
            auto src = [&](int k) { return Read(i.sources[k]); };
            // Moves forward to the matching end of a block and leaves the position on it, so the
            // outer loop goes on with the instruction after it. Depth counts nested blocks: when
            // an outer if is false and its body holds a whole if/else, the inner Else is met at
            // depth 1 and passed over, the inner EndIf brings depth back to 0, and only the outer
            // Else stops the search.
            auto skipTo = [&](std::initializer_list<D3D9Opcode> ends, D3D9Opcode open, D3D9Opcode close)
            {
                int depth = 0;
                for (++at; at < ins.size(); ++at)
                {
                    const D3D9Opcode op = ins[at].opcode;
                    if (op == open)
                        ++depth;
                    else if (depth > 0 && op == close)
                        --depth;
                    else if (depth == 0 && std::find(ends.begin(), ends.end(), op) != ends.end())
                        return;
                }
            };
            // The comparison is carried in the instruction's controls, not in its opcode. Less or
            // equal has no case of its own and is what remains.
            auto compare = [&](float a, float b)
            {
                switch (i.controls)
                {
                case kD3D9Greater:
                    return a > b;
                case kD3D9Equal:
                    return a == b;
                case kD3D9GreaterEqual:
                    return a >= b;
                case kD3D9Less:
                    return a < b;
                case kD3D9NotEqual:
                    return a != b;
                default:
                    return a <= b;
                }
            };
            switch (i.opcode)
            {
            // Nothing to do while running: Def was handled before the loop, and the integer
            // constants of DefI are not needed because Rep does not look at its count.
            case D3D9Opcode::Dcl:
            case D3D9Opcode::Def:
            case D3D9Opcode::DefI:
                break;
            case D3D9Opcode::Mov:
                Write(i.destination, src(0));
                break;
            case D3D9Opcode::Add:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return a + b; }));
                break;
            case D3D9Opcode::Mul:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return a * b; }));
                break;
            case D3D9Opcode::Min:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return std::min(a, b); }));
                break;
            case D3D9Opcode::Max:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return std::max(a, b); }));
                break;
            case D3D9Opcode::Slt:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return a < b ? 1.0f : 0.0f; }));
                break;
            case D3D9Opcode::Sge:
                Write(i.destination, Each(src(0), src(1), [](float a, float b) { return a >= b ? 1.0f : 0.0f; }));
                break;
            case D3D9Opcode::Mad:
            {
                // All three sources are read before the write, since the destination may be one of
                // them.
                const Vec a = src(0), b = src(1), c = src(2);
                Write(i.destination, {a[0] * b[0] + c[0], a[1] * b[1] + c[1], a[2] * b[2] + c[2], a[3] * b[3] + c[3]});
                break;
            }
            case D3D9Opcode::Dp3:
            // The two share their first three products; only Dp4 adds the fourth, which brings in
            // the translation when a matrix row meets a position.
            case D3D9Opcode::Dp4:
            {
                const Vec a = src(0), b = src(1);
                float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                if (i.opcode == D3D9Opcode::Dp4)
                    d += a[3] * b[3];
                Write(i.destination, Splat(d));
                break;
            }
            case D3D9Opcode::Rcp:
                // The scalar instructions take the last component after the swizzle. With a source
                // such as r0.x the swizzle repeats x in all four places, so the last one is the
                // component meant.
                Write(i.destination, Splat(1.0f / src(0)[3]));
                break;
            case D3D9Opcode::Rsq:
                // The root is taken of the absolute value, so a negative source gives a number and
                // not a NaN; Log below does the same.
                Write(i.destination, Splat(1.0f / std::sqrt(std::fabs(src(0)[3]))));
                break;
            case D3D9Opcode::Exp:
                Write(i.destination, Splat(std::exp2(src(0)[3])));
                break;
            case D3D9Opcode::Log:
                Write(i.destination, Splat(std::log2(std::fabs(src(0)[3]))));
                break;
            case D3D9Opcode::Frc:
            {
                const Vec a = src(0);
                // Taking the floor away keeps the result from 0 up even for negative input: -0.25
                // gives 0.75.
                Write(i.destination, {a[0] - std::floor(a[0]), a[1] - std::floor(a[1]), a[2] - std::floor(a[2]),
                                      a[3] - std::floor(a[3])});
                break;
            }
            case D3D9Opcode::Cmp:
            {
                const Vec a = src(0), b = src(1), c = src(2);
                // The choice is made for each component by itself, and zero counts as the first
                // choice: a source of (0, -1, 2, -3) takes b, c, b, c.
                Write(i.destination, {a[0] >= 0 ? b[0] : c[0], a[1] >= 0 ? b[1] : c[1], a[2] >= 0 ? b[2] : c[2],
                                      a[3] >= 0 ? b[3] : c[3]});
                break;
            }
            case D3D9Opcode::IfC:
                // A false condition jumps to the Else or, if there is none, to the EndIf. Stopping
                // on the Else steps past it, so its body runs and the case below is not entered.
                if (!compare(src(0)[0], src(1)[0]))
                    skipTo({D3D9Opcode::Else, D3D9Opcode::EndIf}, D3D9Opcode::IfC, D3D9Opcode::EndIf);
                break;
            case D3D9Opcode::Else:
                // Reached only by running off the end of a true branch, so the else body has to be
                // skipped.
                skipTo({D3D9Opcode::EndIf}, D3D9Opcode::IfC, D3D9Opcode::EndIf);
                break;
            case D3D9Opcode::EndIf:
                break;
            case D3D9Opcode::Rep:
                // The repeat count is not read, so nothing but a break ends a loop here.
                loops.push_back(at);
                break;
            case D3D9Opcode::EndRep:
                // Goes back to the Rep itself; the outer loop's step then lands on the first
                // instruction of the body, so the Rep is not pushed a second time.
                at = loops.back(); // the writer's loops always leave by a break
                break;
            case D3D9Opcode::BreakC:
                // This break leaves only the switch: the condition does not hold and the loop body
                // goes on. Otherwise control falls through to the plain break.
                if (!compare(src(0)[0], src(1)[0]))
                    break;
                [[fallthrough]];
            case D3D9Opcode::Break:
                // The loop is taken off the stack here because the EndRep is stepped over and not
                // run. A nested Rep and its EndRep are passed over together by the depth count.
                loops.pop_back();
                skipTo({D3D9Opcode::EndRep}, D3D9Opcode::Rep, D3D9Opcode::EndRep);
                break;
            default:
                fault = std::string("instruction ") + FindD3D9Opcode(uint32_t(i.opcode))->name;
            }
        }
    }
};

// The returned reference points into the text, which must outlive it. The lookup with at throws
// when the stage has no Direct3D 9 program, where an index operator could not be used on a const
// map.
const ShaderProgramText& D3D9Stage(const ShaderText& text, int stage)
{
    return text.subShaders[0].passes[0].stages[stage][0].programs.at(kShaderPlatformD3D9);
}

// Decodes the program's bytes into instructions. A failure is recorded with the reader's reason
// but does not end the test, so the caller still gets a program.
D3D9Program Read(const ShaderProgramText& p)
{
    D3D9Program program;
    std::string reason;
    EXPECT_TRUE(ReadD3D9Program(reinterpret_cast<const uint8_t*>(p.code.data()), p.code.size(), program, reason))
        << reason;
    return program;
}

// Tests ask for registers by parameter name, so they do not depend on how the writer numbers them.
// An unknown name is recorded as a failure and gives 0; a fatal ASSERT cannot be used in a
// function that returns a value.
int32_t RegisterOf(const ShaderProgramText& p, const char* name)
{
    for (const ShaderParameterText& parameter : p.parameters)
        if (parameter.name == name)
            return parameter.index;
    ADD_FAILURE() << name << " is not a parameter";
    return 0;
}

// A column-major 4x4 matrix sent as the device does: one row a register.
void SendMatrix(Machine& m, uint32_t first, const float (&columns)[16])
{
    // Picks every fourth number to turn columns into rows. For the world matrix below the
    // registers become (2, 0, 0, 5), (0, 3, 0, -1), (0, 0, 1, 0.5) and (0, 0, 0, 1), and a dot
    // product of one with the position gives one component.
    for (uint32_t row = 0; row < 4; ++row)
        m.files[kD3D9Const][first + row] = {columns[row], columns[4 + row], columns[8 + row], columns[12 + row]};
}

// The expected value worked out straight from the columns, without the rows sent to the program,
// so a transposed matrix would show as a difference.
Vec Transform(const float (&columns)[16], const Vec& v)
{
    Vec out{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            out[row] += columns[k * 4 + row] * v[k];
    return out;
}
} // namespace

TEST(D3D9ProgramRunTest, TheUnlitProgramPlacesThroughRowMatricesAndTheHalfPixelOffset)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    AddVulkanPrograms(text);
    const ShaderProgramText& vertex = D3D9Stage(text, kShaderStageVertex);
    const float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, -1, 0.5f, 1}; // scale, then move
    // The last row makes w equal to z + 3, so w is not 1 and the scaling of the half-pixel offset
    // can be seen.
    const float viewProjection[16] = {1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 0.25f, 1, 0, 0, 2, 3};
    Machine m;
    SendMatrix(m, RegisterOf(vertex, "sorvi_ObjectToWorld"), world);
    SendMatrix(m, RegisterOf(vertex, "sorvi_MatrixVP"), viewProjection);
    m.files[kD3D9Const][kD3D9HalfPixelRegister] = {-0.01f, 0.02f, 0, 0};
    // The program has to use 1 in place of the 7; otherwise the translation of 5 in x would count
    // as 35.
    m.files[kD3D9Input][0] = {1, 2, 3, 7}; // w is not read
    m.Run(Read(vertex));
    ASSERT_TRUE(m.fault.empty()) << m.fault;
    // The point goes to (7, 5, 3.5, 1) in the world and to (9.5, 5, 2.875, 6.5) in clip space.
    const Vec clip = Transform(viewProjection, Transform(world, {1, 2, 3, 1}));
    const Vec out = m.files[kD3D9Output][0];
    // The offset is multiplied by w so that it is still the same shift after the division by w.
    // Here x is 9.5 - 0.065 = 9.435 and y is 5 + 0.13 = 5.13, while z and w stay as they were.
    EXPECT_NEAR(out[0], clip[0] - 0.01f * clip[3], 1e-4f);
    EXPECT_NEAR(out[1], clip[1] + 0.02f * clip[3], 1e-4f);
    EXPECT_NEAR(out[2], clip[2], 1e-4f);
    EXPECT_NEAR(out[3], clip[3], 1e-4f);
}

TEST(D3D9ProgramRunTest, TheLitPixelProgramLightsAsItsFormulaSays)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    ShaderText text = MakeLitColorShaderText("Lit");
    AddVulkanPrograms(text);
    const ShaderProgramText& pixel = D3D9Stage(text, kShaderStageFragment);
    const D3D9Program program = Read(pixel);
    // The light from straight above and from below: lit, then ambient only.
    for (float lightY : {1.0f, -1.0f})
    {
        SCOPED_TRACE(lightY);
        // A new machine for each light, so no register of the first run reaches the second.
        Machine m;
        m.files[kD3D9Const][RegisterOf(pixel, "_Color")] = {0.5f, 1.0f, 0.25f, 0.75f};
        // The light has length 4 and the normal below has length 2, yet the diffuse part expected
        // is 1 and not their product 8: only the directions may count.
        m.files[kD3D9Const][RegisterOf(pixel, "_WorldSpaceLightPos0")] = {0, 4 * lightY, 0, 0};
        m.files[kD3D9Const][RegisterOf(pixel, "_LightColor0")] = {0.8f, 0.6f, 0.4f, 1};
        m.files[kD3D9Const][RegisterOf(pixel, "glstate_lightmodel_ambient")] = {0.1f, 0.2f, 0.3f, 1};
        // The varyings: world normal (TEXCOORD0), world position (TEXCOORD1).
        m.files[kD3D9Input][0] = {0, 2, 0, 0};
        m.files[kD3D9Input][1] = {1, 1, 1, 0};
        m.Run(program);
        ASSERT_TRUE(m.fault.empty()) << m.fault;
        const float diffuse = lightY > 0 ? 1.0f : 0.0f;
        const Vec colour = m.files[kD3D9ColorOut][0];
        // From above, the colour is (0.45, 0.8, 0.175); from below only the ambient part is left,
        // (0.05, 0.2, 0.075). Alpha is the material's 0.75 in both, untouched by light.
        EXPECT_NEAR(colour[0], 0.5f * (0.1f + 0.8f * diffuse), 1e-4f);
        EXPECT_NEAR(colour[1], 1.0f * (0.2f + 0.6f * diffuse), 1e-4f);
        EXPECT_NEAR(colour[2], 0.25f * (0.3f + 0.4f * diffuse), 1e-4f);
        EXPECT_NEAR(colour[3], 0.75f, 1e-4f);
    }
}

// vPos counts whole pixels, as Direct3D 9 places pixel centres on integers:
// the screen passes' helper reads the pixel's centre from it, so a texel of
// a screen-sized texture is read at its own centre, rows turned over on the
// screen and kept in a render texture, as on the other devices.
TEST(D3D9ProgramRunTest, TheScreenUVIsThePixelsCentre)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    // Both stages share one source and are told apart by VERTEX and FRAGMENT. The version line
    // must come first, and the helper's text must stand before the main that calls it.
    const std::string text =
        std::string("#version 330\n"
                    "#ifdef VERTEX\n"
                    "in vec4 in_POSITION0;\n"
                    "void main() { gl_Position = in_POSITION0; }\n"
                    "#endif\n"
                    "#ifdef FRAGMENT\n"
                    "uniform vec4 _ScreenParams;\nuniform vec4 _ProjectionParams;\n"
                    "out vec4 fragColor;\n") +
        kDeviceConventionsGLSL +
        "void main() { fragColor = vec4(SorviScreenUV(_ScreenParams, _ProjectionParams), 0, 1); }\n"
        "#endif\n";
    D3DProgramPair pair;
    std::string error;
    ASSERT_TRUE(MakeD3D9Programs(text, pair, &error)) << error;
    const D3D9Program program = Read(pair.pixel);
    struct Case
    {
        float x, y; // vPos
        float flip; // _ProjectionParams.x: below 0 into a render texture
        float u, v; // expected
    };
    // The first two are opposite corners of a 320 by 240 screen. Row 0 is read at 1 - 0.5/240 and
    // row 239 at 1 - 239.5/240 = 0.5/240, so rows are turned over. With the flip at -1, row 101
    // keeps its order and gives 101.5/240.
    const Case cases[] = {{0, 0, 1, 0.5f / 320, 1 - 0.5f / 240},
                          {319, 239, 1, 319.5f / 320, 0.5f / 240},
                          {17, 101, -1, 17.5f / 320, 101.5f / 240}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " flip " << c.flip);
        Machine m;
        m.files[kD3D9Const][RegisterOf(pair.pixel, "_ScreenParams")] = {320, 240, 1 + 1 / 320.0f, 1 + 1 / 240.0f};
        m.files[kD3D9Const][RegisterOf(pair.pixel, "_ProjectionParams")] = {c.flip, 0.3f, 1000, 0.001f};
        // The pixel's position is not an ordinary input; it has its own register among the
        // miscellaneous ones.
        m.files[kD3D9Misc][kD3D9MiscPosition] = {c.x, c.y, 0, 0};
        m.Run(program);
        ASSERT_TRUE(m.fault.empty()) << m.fault;
        const Vec colour = m.files[kD3D9ColorOut][0];
        // Half a pixel is about 0.0016 across and 0.0021 down, far more than this tolerance, so a
        // forgotten half would fail.
        EXPECT_NEAR(colour[0], c.u, 1e-6f);
        EXPECT_NEAR(colour[1], c.v, 1e-6f);
    }
}
