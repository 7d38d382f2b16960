#include "Tools/ShaderWriter/SpirvLowering.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace
{
// The SPIR-V opcodes, storage classes and decorations we read.
enum : uint32_t
{
    OpExtInst = 12,
    OpEntryPoint = 15,
    OpTypeVoid = 19,
    OpTypeBool = 20,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeVector = 23,
    OpTypeMatrix = 24,
    OpTypeImage = 25,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpConstantTrue = 41,
    OpConstantFalse = 42,
    OpConstant = 43,
    OpConstantComposite = 44,
    OpConstantNull = 46,
    OpFunction = 54,
    OpFunctionParameter = 55,
    OpFunctionEnd = 56,
    OpFunctionCall = 57,
    OpVariable = 59,
    OpLoad = 61,
    OpStore = 62,
    OpAccessChain = 65,
    OpDecorate = 71,
    OpMemberDecorate = 72,
    OpVectorShuffle = 79,
    OpCompositeConstruct = 80,
    OpCompositeExtract = 81,
    OpCompositeInsert = 82,
    OpCopyObject = 83,
    OpTranspose = 84,
    OpImage = 100,
    OpImageSampleImplicitLod = 87,
    OpImageSampleExplicitLod = 88,
    OpImageSampleDrefImplicitLod = 89,
    OpImageSampleDrefExplicitLod = 90,
    OpImageSampleProjImplicitLod = 91,
    OpImageFetch = 95,
    OpImageQuerySizeLod = 103,
    OpImageQuerySize = 104,
    OpConvertFToU = 109,
    OpConvertFToS = 110,
    OpConvertSToF = 111,
    OpConvertUToF = 112,
    OpUConvert = 113,
    OpSConvert = 114,
    OpBitcast = 124,
    OpSNegate = 126,
    OpFNegate = 127,
    OpIAdd = 128,
    OpFAdd = 129,
    OpISub = 130,
    OpFSub = 131,
    OpIMul = 132,
    OpFMul = 133,
    OpUDiv = 134,
    OpFDiv = 136,
    OpUMod = 137,
    OpFMod = 141,
    OpVectorTimesScalar = 142,
    OpMatrixTimesScalar = 143,
    OpVectorTimesMatrix = 144,
    OpMatrixTimesVector = 145,
    OpMatrixTimesMatrix = 146,
    OpOuterProduct = 147,
    OpDot = 148,
    OpAny = 154,
    OpAll = 155,
    OpLogicalEqual = 164,
    OpLogicalNotEqual = 165,
    OpLogicalOr = 166,
    OpLogicalAnd = 167,
    OpLogicalNot = 168,
    OpSelect = 169,
    OpIEqual = 170,
    OpINotEqual = 171,
    OpUGreaterThan = 172,
    OpSGreaterThan = 173,
    OpUGreaterThanEqual = 174,
    OpSGreaterThanEqual = 175,
    OpULessThan = 176,
    OpSLessThan = 177,
    OpULessThanEqual = 178,
    OpSLessThanEqual = 179,
    OpFOrdEqual = 180,
    OpFUnordEqual = 181,
    OpFOrdNotEqual = 182,
    OpFUnordNotEqual = 183,
    OpFOrdLessThan = 184,
    OpFUnordLessThan = 185,
    OpFOrdGreaterThan = 186,
    OpFUnordGreaterThan = 187,
    OpFOrdLessThanEqual = 188,
    OpFUnordLessThanEqual = 189,
    OpFOrdGreaterThanEqual = 190,
    OpFUnordGreaterThanEqual = 191,
    OpShiftRightLogical = 194,
    OpShiftRightArithmetic = 195,
    OpShiftLeftLogical = 196,
    OpBitwiseOr = 197,
    OpBitwiseXor = 198,
    OpBitwiseAnd = 199,
    OpNot = 200,
    OpDPdx = 207,
    OpDPdy = 208,
    OpFwidth = 209,
    OpDPdxFine = 210,
    OpDPdyFine = 211,
    OpFwidthFine = 212,
    OpDPdxCoarse = 213,
    OpDPdyCoarse = 214,
    OpFwidthCoarse = 215,
    OpPhi = 245,
    OpLoopMerge = 246,
    OpSelectionMerge = 247,
    OpLabel = 248,
    OpBranch = 249,
    OpBranchConditional = 250,
    OpSwitch = 251,
    OpKill = 252,
    OpReturn = 253,
    OpReturnValue = 254,
    OpUnreachable = 255,
    OpUndef = 1,

    StorageUniformConstant = 0,
    StorageInput = 1,
    StorageUniform = 2,
    StorageOutput = 3,

    DecorationRowMajor = 4,
    DecorationArrayStride = 6,
    DecorationBuiltIn = 11,
    DecorationFlat = 14,
    DecorationLocation = 30,
    DecorationBinding = 33,
    DecorationOffset = 35,

    BuiltInPosition = 0,
    BuiltInFragCoord = 15,
    BuiltInVertexIndex = 42,
    BuiltInInstanceIndex = 43,
};

struct LoweringError
{
    std::string what;
};

[[noreturn]] void Fail(const std::string& what)
{
    throw LoweringError{what};
}

struct Instruction
{
    uint32_t op = 0;
    const uint32_t* w = nullptr; // operands (after the opcode word)
    uint32_t count = 0;
    uint32_t operator[](uint32_t i) const
    {
        if (i >= count)
            Fail("truncated instruction");
        return w[i];
    }
};

struct Block
{
    uint32_t label = 0;
    std::vector<Instruction> body;
    Instruction terminator;
    uint32_t merge = 0, continueTarget = 0;
    bool loop = false;
};

struct Function
{
    std::vector<uint32_t> params;
    std::vector<uint32_t> order;
    std::map<uint32_t, Block> blocks;
};

enum class File
{
    Temp,
    Constant,
    Input,
    Output
};

// Where a pointer points: a register file, a 16-byte slot, the first
// component and, in the constant buffer, a byte offset with an optional
// temp that indexes slots.
struct Pointer
{
    File file = File::Temp;
    uint32_t type = 0;
    uint32_t slot = 0;
    uint32_t component = 0;
    uint32_t byteOffset = 0;
    int relative = -1;
    uint32_t relativeStride = 1;
};

struct Value
{
    enum Kind
    {
        None,
        Temp,
        Immediate,
        Composite, // a constant composite held in `parts`
        Address,
        Texture
    } kind = None;
    uint32_t type = 0;
    uint32_t slot = 0;
    uint32_t bits[4] = {};
    std::vector<uint32_t> parts;
    Pointer pointer;
    uint32_t binding = 0;
};

// A source: the base register (or immediate bits) read through a swizzle.
struct Source
{
    DXBCOperand base;
    bool immediate = false;
    uint32_t bits[4] = {};
    uint32_t swizzle[4] = {0, 1, 2, 3};
    DXBCOperand Operand() const
    {
        if (immediate)
            return DXBCImmediateBits(bits[swizzle[0]], bits[swizzle[1]], bits[swizzle[2]], bits[swizzle[3]]);
        return base.Swizzle(swizzle[0], swizzle[1], swizzle[2], swizzle[3]);
    }
    Source Component(uint32_t c) const
    {
        Source s = *this;
        for (uint32_t& x : s.swizzle)
            x = swizzle[c & 3];
        return s;
    }
    // Component i of this source read at destination component i + shift.
    Source Shifted(uint32_t shift) const
    {
        Source s = *this;
        for (uint32_t i = 0; i < 4; ++i)
            s.swizzle[i] = swizzle[i >= shift ? i - shift : 0];
        return s;
    }
};

const char* const kChannelSemantics[] = {"POSITION", "NORMAL",   "COLOR",    "TEXCOORD",
                                         "TEXCOORD", "TEXCOORD", "TEXCOORD", "TANGENT"};
constexpr uint32_t kChannelSemanticIndex[] = {0, 0, 0, 0, 1, 2, 3, 0};

struct InterfaceElement
{
    uint32_t reg = 0, mask = 0, componentType = kDXBCComponentFloat, semanticIndex = 0, systemValue = 0;
    std::string name;
    bool flat = false;
};

class Lowering
{
public:
    Lowering(const std::vector<uint32_t>& code, bool vertex) : m_Code(code), m_Vertex(vertex) {}
    std::vector<uint8_t> Run();

private:
    // Types.
    uint32_t Op(uint32_t type) const { return TypeOf(type).op; }
    const Instruction& TypeOf(uint32_t id) const
    {
        const auto found = m_Types.find(id);
        if (found == m_Types.end())
            Fail("unknown type");
        return found->second;
    }
    uint32_t Components(uint32_t type) const
    {
        const Instruction& t = TypeOf(type);
        return t.op == OpTypeVector ? t[2] : 1;
    }
    uint32_t ScalarOf(uint32_t type) const
    {
        const Instruction& t = TypeOf(type);
        return t.op == OpTypeVector ? t[1] : type;
    }
    uint32_t ComponentType(uint32_t type) const
    {
        const Instruction& t = TypeOf(ScalarOf(type));
        if (t.op == OpTypeFloat)
            return kDXBCComponentFloat;
        return t.op == OpTypeInt && t[2] == 1 ? kDXBCComponentSInt : kDXBCComponentUInt;
    }
    bool IsLeaf(uint32_t type) const
    {
        const uint32_t op = Op(type);
        return op == OpTypeVector || op == OpTypeFloat || op == OpTypeInt || op == OpTypeBool;
    }
    uint32_t ArrayLength(const Instruction& t) const
    {
        const auto found = m_Values.find(t[2]);
        if (found == m_Values.end() || found->second.kind != Value::Immediate)
            Fail("array length is not a constant");
        return found->second.bits[0];
    }
    uint32_t Slots(uint32_t type) const
    {
        const Instruction& t = TypeOf(type);
        switch (t.op)
        {
        case OpTypeMatrix:
            return t[2];
        case OpTypeArray:
            return ArrayLength(t) * Slots(t[1]);
        case OpTypeStruct:
        {
            uint32_t n = 0;
            for (uint32_t i = 1; i < t.count; ++i)
                n += Slots(t[i]);
            return n;
        }
        default:
            return 1;
        }
    }
    uint32_t Decoration(uint32_t id, uint32_t decoration, uint32_t fallback = ~0u) const
    {
        const auto found = m_Decorations.find({id, decoration});
        return found != m_Decorations.end() ? found->second : fallback;
    }
    uint32_t MemberDecoration(uint32_t type, uint32_t member, uint32_t decoration) const
    {
        const auto found = m_MemberDecorations.find({type, member, decoration});
        return found != m_MemberDecorations.end() ? found->second : ~0u;
    }

    // Values.
    uint32_t NewTemps(uint32_t count)
    {
        const uint32_t first = m_Temps;
        m_Temps += count;
        return first;
    }
    Value& Define(uint32_t id, uint32_t type)
    {
        Value& v = m_Values[id];
        v = Value();
        v.kind = Value::Temp;
        v.type = type;
        v.slot = NewTemps(Slots(type));
        return v;
    }
    const Value& Get(uint32_t id) const
    {
        const auto found = m_Values.find(id);
        if (found == m_Values.end() || found->second.kind == Value::None)
            Fail("value used before its definition");
        return found->second;
    }
    // A leaf value (scalar or vector) as a source; scalars are read across all components.
    Source Src(uint32_t id)
    {
        const Value& v = Get(id);
        Source s;
        if (v.kind == Value::Immediate)
        {
            s.immediate = true;
            std::memcpy(s.bits, v.bits, sizeof s.bits);
        }
        else if (v.kind == Value::Temp)
            s.base = DXBCTemp(v.slot);
        else
            Fail("composite used as a vector");
        if (Components(v.type) == 1)
            return s.Component(0);
        return s;
    }
    // The temps of a value of any type (constants materialised).
    uint32_t SlotOf(uint32_t id)
    {
        const Value& v = Get(id);
        if (v.kind == Value::Temp)
            return v.slot;
        if (v.kind != Value::Immediate && v.kind != Value::Composite)
            Fail("value has no registers");
        const uint32_t type = v.type;
        const uint32_t first = NewTemps(Slots(type));
        StoreConstant(first, id);
        return first;
    }
    void StoreConstant(uint32_t slot, uint32_t id)
    {
        const Value v = Get(id);
        if (v.kind == Value::Immediate)
        {
            Mov(DXBCTemp(slot), Components(v.type), Src(id));
            return;
        }
        for (uint32_t part : v.parts)
        {
            StoreConstant(slot, part);
            slot += Slots(Get(part).type);
        }
    }
    uint32_t Mask(uint32_t components, uint32_t shift = 0) const { return ((1u << components) - 1) << shift; }
    void Mov(DXBCOperand dst, uint32_t components, const Source& src, uint32_t shift = 0)
    {
        m_W.Instruction(DXBCOpcode::Mov, {dst.Mask(Mask(components, shift)), src.Shifted(shift).Operand()});
    }

    // Pointers.
    DXBCOperand Register(const Pointer& p, uint32_t slotOffset) const
    {
        DXBCOperand r;
        switch (p.file)
        {
        case File::Temp:
            r = DXBCTemp(p.slot + slotOffset);
            break;
        case File::Input:
            r = DXBCInput(p.slot + slotOffset);
            break;
        case File::Output:
            r = DXBCOutput(p.slot + slotOffset);
            break;
        case File::Constant:
            r = DXBCConstant(0, p.byteOffset / 16 + slotOffset);
            if (p.relative >= 0)
                r = r.Relative(1, uint32_t(p.relative), 0);
            break;
        }
        return r;
    }
    // Copies between a pointer's target and temps, leaf by leaf.
    void Transfer(const Pointer& p, uint32_t type, uint32_t slot, bool load)
    {
        const Instruction& t = TypeOf(type);
        if (IsLeaf(type))
        {
            const uint32_t n = Components(type);
            const uint32_t component = p.file == File::Constant ? (p.byteOffset % 16) / 4 : p.component;
            if (component + n > 4)
                Fail("vector crosses a register");
            if (p.file == File::Constant)
                m_ConstantVectors = std::max(m_ConstantVectors, p.byteOffset / 16 + 1);
            if (load)
            {
                Source s;
                s.base = Register(p, 0);
                for (uint32_t i = 0; i < 4; ++i)
                    s.swizzle[i] = std::min(component + i, 3u);
                Mov(DXBCTemp(slot), n, s);
            }
            else
            {
                if (p.file == File::Constant || p.file == File::Input)
                    Fail("store to a read-only variable");
                Source s;
                s.base = DXBCTemp(slot);
                Mov(Register(p, 0), n, s, component);
            }
            return;
        }
        for (uint32_t i = 0, count = t.op == OpTypeStruct ? t.count - 1 : Slots(type) / Slots(Element(type, 0)); i < count;
             ++i)
        {
            const uint32_t member = Element(type, i);
            Pointer q = Step(p, type, i);
            Transfer(q, member, slot, load);
            slot += Slots(member);
        }
    }
    uint32_t Element(uint32_t type, uint32_t i) const
    {
        const Instruction& t = TypeOf(type);
        switch (t.op)
        {
        case OpTypeStruct:
            return t[1 + i];
        case OpTypeArray:
        case OpTypeMatrix:
        case OpTypeVector:
            return t[1];
        default:
            Fail("index into a scalar");
        }
    }
    // The pointer to element i of a pointer to `type`.
    Pointer Step(Pointer p, uint32_t type, uint32_t i) const
    {
        const Instruction& t = TypeOf(type);
        p.type = Element(type, i);
        if (t.op == OpTypeVector)
        {
            if (p.file == File::Constant)
                p.byteOffset += 4 * i;
            else
                p.component += i;
            return p;
        }
        if (p.file == File::Constant)
        {
            if (t.op == OpTypeStruct)
            {
                const uint32_t offset = MemberDecoration(type, i, DecorationOffset);
                if (offset == ~0u || MemberDecoration(type, i, DecorationRowMajor) != ~0u)
                    Fail("uniform member without a column-major offset");
                p.byteOffset += offset;
            }
            else
                p.byteOffset += i * (t.op == OpTypeMatrix ? 16 : Decoration(type, DecorationArrayStride, 16));
            return p;
        }
        for (uint32_t k = 0; k < i; ++k)
            p.slot += Slots(Element(type, k));
        return p;
    }

    void Parse();
    void Declare(uint32_t id, const Instruction& in);
    // Emits the blocks from start to stop; true when the path ended in a jump.
    bool Emit(const Function& f, uint32_t start, uint32_t stop, int depth, uint32_t loopMerge, uint32_t loopContinue,
              uint32_t result);
    void EmitInstruction(const Instruction& in, uint32_t result);
    void PhiMoves(const Function& f, uint32_t from);
    void Call(uint32_t functionId, const Instruction& in, uint32_t resultType, uint32_t result);
    void Binary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a, const Source& b);
    void Unary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a);
    void ExtInst(const Instruction& in);
    void Sample(const Instruction& in);
    uint32_t Scratch() { return NewTemps(1); }

    const std::vector<uint32_t>& m_Code;
    bool m_Vertex;
    DXBCTokenWriter m_W{DXBCProgramType::Vertex};
    uint32_t m_Temps = 0;
    uint32_t m_Entry = 0;
    uint32_t m_ExtGLSL = ~0u;
    std::map<uint32_t, Instruction> m_Types;
    std::map<uint32_t, Value> m_Values;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_Decorations;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> m_MemberDecorations;
    std::map<uint32_t, Function> m_Functions;
    std::vector<std::pair<uint32_t, Instruction>> m_Globals;
    std::vector<InterfaceElement> m_Inputs, m_Outputs;
    std::map<uint32_t, DXBCResourceDimension> m_Textures; // binding -> dimension
    std::set<uint32_t> m_ComparisonSamplers;
    bool m_UsesConstants = false, m_RelativeConstants = false;
    uint32_t m_ConstantVectors = 0;
    std::vector<uint32_t> m_CallStack;
    std::vector<int> m_CallLoopDepth;
    int m_LoopDepth = 0;
};

void Lowering::Parse()
{
    if (m_Code.size() < 5 || m_Code[0] != 0x07230203)
        Fail("not SPIR-V");
    Function* function = nullptr;
    Block* block = nullptr;
    for (size_t at = 5; at < m_Code.size();)
    {
        const uint32_t words = m_Code[at] >> 16;
        if (words == 0 || at + words > m_Code.size())
            Fail("truncated code");
        Instruction in{m_Code[at] & 0xFFFF, m_Code.data() + at + 1, words - 1};
        at += words;
        switch (in.op)
        {
        case 11: // OpExtInstImport
            if (std::strncmp(reinterpret_cast<const char*>(in.w + 1), "GLSL.std.450", 12) == 0)
                m_ExtGLSL = in[0];
            break;
        case OpEntryPoint:
            m_Entry = in[1];
            break;
        case OpDecorate:
            m_Decorations[{in[0], in[1]}] = in.count > 2 ? in[2] : 0;
            break;
        case OpMemberDecorate:
            m_MemberDecorations[{in[0], in[1], in[2]}] = in.count > 3 ? in[3] : 0;
            break;
        case OpFunction:
            function = &m_Functions[in[1]];
            break;
        case OpFunctionParameter:
            if (function != nullptr)
                function->params.push_back(in[1]);
            break;
        case OpFunctionEnd:
            function = nullptr;
            block = nullptr;
            break;
        case OpLabel:
            if (function == nullptr)
                Fail("label outside a function");
            block = &function->blocks[in[0]];
            block->label = in[0];
            function->order.push_back(in[0]);
            break;
        default:
            if (in.op >= OpTypeVoid && in.op <= 39)
                m_Types[in[0]] = in;
            else if (block != nullptr)
            {
                if (in.op == OpLoopMerge || in.op == OpSelectionMerge)
                {
                    block->merge = in[0];
                    block->loop = in.op == OpLoopMerge;
                    block->continueTarget = block->loop ? in[1] : 0;
                }
                else if (in.op >= OpBranch && in.op <= OpUnreachable)
                    block->terminator = in;
                else
                    block->body.push_back(in);
            }
            else if (function == nullptr && (in.op == OpVariable || (in.op >= OpConstantTrue && in.op <= OpConstantNull) ||
                                             in.op == OpUndef))
                m_Globals.push_back({in[1], in});
            break;
        }
    }
    if (m_Functions.count(m_Entry) == 0)
        Fail("no entry point");
}

// A module-level constant or variable.
void Lowering::Declare(uint32_t id, const Instruction& in)
{
    Value& v = m_Values[id];
    v.type = in[0];
    switch (in.op)
    {
    case OpConstantTrue:
    case OpConstantFalse:
        v.kind = Value::Immediate;
        std::fill(v.bits, v.bits + 4, in.op == OpConstantTrue ? ~0u : 0u);
        return;
    case OpConstant:
        v.kind = Value::Immediate;
        std::fill(v.bits, v.bits + 4, in[2]);
        return;
    case OpConstantNull:
    case OpUndef:
        if (IsLeaf(in[0]))
            v.kind = Value::Immediate;
        else
            v = Define(id, in[0]);
        return;
    case OpConstantComposite:
        if (Op(in[0]) == OpTypeVector)
        {
            v.kind = Value::Immediate;
            for (uint32_t i = 2; i < in.count && i < 6; ++i)
                v.bits[i - 2] = Get(in[i]).bits[0];
            return;
        }
        v.kind = Value::Composite;
        v.parts.assign(in.w + 2, in.w + in.count);
        return;
    default:
        break;
    }
    // OpVariable.
    const Instruction& pointerType = TypeOf(in[0]);
    const uint32_t type = pointerType[2];
    const uint32_t storage = in[2];
    v.kind = Value::Address;
    v.pointer.type = type;
    if (storage == StorageUniformConstant)
    {
        const uint32_t binding = Decoration(id, DecorationBinding);
        uint32_t imageType = type;
        if (Op(imageType) == OpTypeSampledImage)
            imageType = TypeOf(imageType)[1];
        if (Op(imageType) != OpTypeImage || binding == ~0u || binding == 0)
            Fail("unsupported uniform constant");
        const Instruction& image = TypeOf(imageType);
        const uint32_t dim = image[2], arrayed = image[4];
        DXBCResourceDimension dimension = DXBCResourceDimension::Texture2D;
        if (dim == 1 && arrayed)
            dimension = DXBCResourceDimension::Texture2DArray;
        else if (dim == 2)
            dimension = DXBCResourceDimension::Texture3D;
        else if (dim == 3 && !arrayed)
            dimension = DXBCResourceDimension::TextureCube;
        else if (dim != 1 || image[5] != 0)
            Fail("unsupported texture kind");
        v.kind = Value::Texture;
        v.binding = binding;
        m_Textures[binding] = dimension;
        return;
    }
    if (storage == StorageUniform)
    {
        if (Decoration(id, DecorationBinding, 0) != 0)
            Fail("uniform block other than the globals");
        v.pointer.file = File::Constant;
        m_UsesConstants = true;
        return;
    }
    if (storage == StorageInput || storage == StorageOutput)
    {
        const bool input = storage == StorageInput;
        v.pointer.file = input ? File::Input : File::Output;
        std::vector<InterfaceElement>& list = input ? m_Inputs : m_Outputs;
        InterfaceElement e;
        const uint32_t builtIn = Decoration(id, DecorationBuiltIn);
        if (Op(type) == OpTypeStruct)
        {
            // The vertex stage's gl_PerVertex: member 0 is the position.
            if (input || !m_Vertex || MemberDecoration(type, 0, DecorationBuiltIn) != BuiltInPosition)
                Fail("unsupported interface block");
            v.pointer.slot = 0;
            e = {0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"};
            list.push_back(e);
            return;
        }
        if (!IsLeaf(type))
            Fail("interface variable of a composite type");
        e.mask = Mask(Components(type));
        e.componentType = ComponentType(type);
        e.flat = Decoration(id, DecorationFlat) != ~0u || e.componentType != kDXBCComponentFloat;
        const uint32_t location = Decoration(id, DecorationLocation);
        if (builtIn == BuiltInFragCoord && input && !m_Vertex)
        {
            e = {0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"};
            v.pointer.slot = 0;
            m_Values[id].pointer.slot = 0;
            return; // the pixel stage always declares v0
        }
        if ((builtIn == BuiltInVertexIndex || builtIn == BuiltInInstanceIndex) && input && m_Vertex)
        {
            const bool vertexId = builtIn == BuiltInVertexIndex;
            e.reg = vertexId ? 8 : 9;
            e.mask = 1;
            e.componentType = kDXBCComponentUInt;
            e.systemValue = vertexId ? kDXBCSystemValueVertexId : kDXBCSystemValueInstanceId;
            e.name = vertexId ? "SV_VertexID" : "SV_InstanceID";
        }
        else if (builtIn != ~0u || location == ~0u)
            Fail("unsupported built-in variable");
        else if (m_Vertex && input)
        {
            if (location >= 8)
                Fail("vertex input outside the channels");
            e.reg = location;
            e.name = kChannelSemantics[location];
            e.semanticIndex = kChannelSemanticIndex[location];
        }
        else if (!m_Vertex && !input)
        {
            e.reg = location;
            e.name = "SV_Target";
            e.semanticIndex = location;
        }
        else
        {
            e.reg = location + 1;
            e.name = "TEXCOORD";
            e.semanticIndex = location;
        }
        v.pointer.slot = e.reg;
        list.push_back(e);
        return;
    }
    if (!IsLeaf(type) && Op(type) != OpTypeMatrix && Op(type) != OpTypeArray && Op(type) != OpTypeStruct)
        Fail("unsupported variable");
    v.pointer.file = File::Temp;
    v.pointer.slot = NewTemps(Slots(type));
}

void Lowering::PhiMoves(const Function& f, uint32_t from)
{
    for (uint32_t label : f.order)
        for (const Instruction& in : f.blocks.at(label).body)
        {
            if (in.op != OpPhi)
                continue;
            for (uint32_t i = 2; i + 1 < in.count; i += 2)
                if (in[i + 1] == from)
                {
                    if (!IsLeaf(in[0]))
                        Fail("phi of a composite");
                    Mov(DXBCTemp(Get(in[1]).slot), Components(in[0]), Src(in[i]));
                }
        }
}

bool Lowering::Emit(const Function& f, uint32_t start, uint32_t stop, int depth, uint32_t loopMerge,
                    uint32_t loopContinue, uint32_t result)
{
    uint32_t current = start;
    for (int guard = 0; current != stop; ++guard)
    {
        if (guard > 100000)
            Fail("unstructured control flow");
        const auto found = f.blocks.find(current);
        if (found == f.blocks.end())
            Fail("branch to an unknown block");
        const Block& b = found->second;
        for (const Instruction& in : b.body)
            EmitInstruction(in, result);
        const Instruction& t = b.terminator;
        if (b.loop)
        {
            m_W.Instruction(DXBCOpcode::Loop, {});
            ++m_LoopDepth;
            // The header's own condition leaves the loop.
            uint32_t body = 0;
            PhiMoves(f, b.label);
            if (t.op == OpBranch)
                body = t[0];
            else if (t.op == OpBranchConditional && (t[1] == b.merge || t[2] == b.merge))
            {
                const bool leaveWhenTrue = t[1] == b.merge;
                m_W.Instruction(DXBCOpcode::BreakC, {Src(t[0]).Component(0).Operand()},
                                leaveWhenTrue ? kDXBCTestNonZero : 0);
                body = leaveWhenTrue ? t[2] : t[1];
            }
            else
                Fail("unsupported loop header");
            if (body != b.continueTarget)
                Emit(f, body, b.continueTarget, depth + 1, b.merge, b.continueTarget, result);
            Emit(f, b.continueTarget, b.label, depth + 1, b.merge, b.label, result);
            m_W.Instruction(DXBCOpcode::EndLoop, {});
            --m_LoopDepth;
            current = b.merge;
            continue;
        }
        switch (t.op)
        {
        case OpBranch:
            PhiMoves(f, b.label);
            if (t[0] == stop)
                return false;
            if (t[0] == loopMerge)
            {
                m_W.Instruction(DXBCOpcode::Break, {});
                return true;
            }
            if (t[0] == loopContinue)
                Fail("continue inside a loop body");
            current = t[0];
            break;
        case OpBranchConditional:
        {
            PhiMoves(f, b.label);
            const Source condition = Src(t[0]).Component(0);
            if (b.merge == 0)
            {
                // A conditional break: the do-while form of a continue
                // block, or a break out of the loop body.
                if (loopMerge != 0 && (t[1] == loopMerge) != (t[2] == loopMerge))
                {
                    m_W.Instruction(DXBCOpcode::BreakC, {condition.Operand()}, t[1] == loopMerge ? kDXBCTestNonZero : 0);
                    const uint32_t next = t[1] == loopMerge ? t[2] : t[1];
                    if (next == stop)
                        return false;
                    if (next == loopContinue)
                        Fail("continue inside a loop body");
                    current = next;
                    break;
                }
                Fail("conditional branch without a merge");
            }
            const uint32_t yes = t[1], no = t[2], merge = b.merge;
            if (yes != merge || no != merge)
            {
                const bool thenFirst = yes != merge;
                m_W.Instruction(DXBCOpcode::If, {condition.Operand()}, thenFirst ? kDXBCTestNonZero : 0);
                Emit(f, thenFirst ? yes : no, merge, depth + 1, loopMerge, loopContinue, result);
                if (thenFirst && no != merge)
                {
                    m_W.Instruction(DXBCOpcode::Else, {});
                    Emit(f, no, merge, depth + 1, loopMerge, loopContinue, result);
                }
                m_W.Instruction(DXBCOpcode::EndIf, {});
            }
            current = merge;
            break;
        }
        case OpReturn:
        case OpReturnValue:
        {
            if (m_CallStack.empty())
            {
                m_W.Instruction(DXBCOpcode::Ret, {});
                return true;
            }
            // A called function runs inside a loop of its own, which a
            // return leaves.
            if (m_LoopDepth != m_CallLoopDepth.back())
                Fail("return inside a loop of a called function");
            if (t.op == OpReturnValue)
            {
                const Value& v = Get(t[0]);
                const uint32_t from = SlotOf(t[0]);
                for (uint32_t i = 0; i < Slots(v.type); ++i)
                    m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(result + i), DXBCTemp(from + i)});
            }
            if (depth == 0)
                return false; // the loop's own end leaves it
            m_W.Instruction(DXBCOpcode::Break, {});
            return true;
        }
        case OpKill:
            m_W.Instruction(DXBCOpcode::Discard, {DXBCImmediateBits(~0u)}, kDXBCTestNonZero);
            return false;
        case OpUnreachable:
            return true;
        default:
            Fail("unsupported terminator " + std::to_string(t.op));
        }
    }
    return false;
}

void Lowering::Call(uint32_t functionId, const Instruction& in, uint32_t resultType, uint32_t result)
{
    const auto found = m_Functions.find(functionId);
    if (found == m_Functions.end() || found->second.order.empty())
        Fail("call of an unknown function");
    for (uint32_t caller : m_CallStack)
        if (caller == functionId)
            Fail("recursion");
    const Function& f = found->second;
    for (size_t i = 0; i < f.params.size(); ++i)
        m_Values[f.params[i]] = Get(in[3 + uint32_t(i)]);
    for (uint32_t label : f.order)
        for (const Instruction& phi : f.blocks.at(label).body)
            if (phi.op == OpPhi)
                Define(phi[1], phi[0]);
    m_CallStack.push_back(functionId);
    m_CallLoopDepth.push_back(++m_LoopDepth);
    const uint32_t resultSlot = Op(resultType) == OpTypeVoid ? 0 : Define(result, resultType).slot;
    m_W.Instruction(DXBCOpcode::Loop, {});
    // An always-true conditional break: vkd3d takes no plain break as the
    // last instruction of a loop.
    if (!Emit(f, f.order[0], 0, 0, 0, 0, resultSlot))
        m_W.Instruction(DXBCOpcode::BreakC, {DXBCImmediateBits(~0u)}, kDXBCTestNonZero);
    m_W.Instruction(DXBCOpcode::EndLoop, {});
    --m_LoopDepth;
    m_CallLoopDepth.pop_back();
    m_CallStack.pop_back();
}

void Lowering::Binary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a, const Source& b)
{
    const Value& v = Define(id, type);
    m_W.Instruction(op, {DXBCTemp(v.slot).Mask(Mask(Components(type))), a.Operand(), b.Operand()});
}

void Lowering::Unary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a)
{
    const Value& v = Define(id, type);
    m_W.Instruction(op, {DXBCTemp(v.slot).Mask(Mask(Components(type))), a.Operand()});
}

struct ElementwiseOp
{
    uint32_t spirv;
    DXBCOpcode dxbc;
    bool swap; // the operands in the other order
};

constexpr ElementwiseOp kBinaryOps[] = {
    {OpIAdd, DXBCOpcode::IAdd, false},
    {OpFAdd, DXBCOpcode::Add, false},
    {OpFMul, DXBCOpcode::Mul, false},
    {OpVectorTimesScalar, DXBCOpcode::Mul, false},
    {OpFDiv, DXBCOpcode::Div, false},
    {OpLogicalEqual, DXBCOpcode::IEq, false},
    {OpLogicalNotEqual, DXBCOpcode::INe, false},
    {OpLogicalOr, DXBCOpcode::Or, false},
    {OpLogicalAnd, DXBCOpcode::And, false},
    {OpIEqual, DXBCOpcode::IEq, false},
    {OpINotEqual, DXBCOpcode::INe, false},
    {OpUGreaterThan, DXBCOpcode::ULt, true},
    {OpSGreaterThan, DXBCOpcode::ILt, true},
    {OpUGreaterThanEqual, DXBCOpcode::UGe, false},
    {OpSGreaterThanEqual, DXBCOpcode::IGe, false},
    {OpULessThan, DXBCOpcode::ULt, false},
    {OpSLessThan, DXBCOpcode::ILt, false},
    {OpULessThanEqual, DXBCOpcode::UGe, true},
    {OpSLessThanEqual, DXBCOpcode::IGe, true},
    {OpFOrdEqual, DXBCOpcode::Eq, false},
    {OpFUnordEqual, DXBCOpcode::Eq, false},
    {OpFOrdNotEqual, DXBCOpcode::Ne, false},
    {OpFUnordNotEqual, DXBCOpcode::Ne, false},
    {OpFOrdLessThan, DXBCOpcode::Lt, false},
    {OpFUnordLessThan, DXBCOpcode::Lt, false},
    {OpFOrdGreaterThan, DXBCOpcode::Lt, true},
    {OpFUnordGreaterThan, DXBCOpcode::Lt, true},
    {OpFOrdLessThanEqual, DXBCOpcode::Ge, true},
    {OpFUnordLessThanEqual, DXBCOpcode::Ge, true},
    {OpFOrdGreaterThanEqual, DXBCOpcode::Ge, false},
    {OpFUnordGreaterThanEqual, DXBCOpcode::Ge, false},
    {OpShiftRightLogical, DXBCOpcode::UShr, false},
    {OpShiftRightArithmetic, DXBCOpcode::IShr, false},
    {OpShiftLeftLogical, DXBCOpcode::IShl, false},
    {OpBitwiseOr, DXBCOpcode::Or, false},
    {OpBitwiseXor, DXBCOpcode::Xor, false},
    {OpBitwiseAnd, DXBCOpcode::And, false},
};

constexpr ElementwiseOp kUnaryOps[] = {
    {OpConvertFToU, DXBCOpcode::FToU, false}, {OpConvertFToS, DXBCOpcode::FToI, false},
    {OpConvertSToF, DXBCOpcode::IToF, false}, {OpConvertUToF, DXBCOpcode::UToF, false},
    {OpUConvert, DXBCOpcode::Mov, false},     {OpSConvert, DXBCOpcode::Mov, false},
    {OpBitcast, DXBCOpcode::Mov, false},      {OpCopyObject, DXBCOpcode::Mov, false},
    {OpSNegate, DXBCOpcode::INeg, false},     {OpLogicalNot, DXBCOpcode::Not, false},
    {OpNot, DXBCOpcode::Not, false},          {OpDPdx, DXBCOpcode::DerivRtx, false},
    {OpDPdy, DXBCOpcode::DerivRty, false},    {OpDPdxFine, DXBCOpcode::DerivRtx, false},
    {OpDPdyFine, DXBCOpcode::DerivRty, false}, {OpDPdxCoarse, DXBCOpcode::DerivRtx, false},
    {OpDPdyCoarse, DXBCOpcode::DerivRty, false},
};

// GLSL.std.450 instructions of one instruction each.
struct ExtOp
{
    uint32_t number;
    DXBCOpcode dxbc;
    uint32_t modifier; // on the first operand
};
constexpr ExtOp kExtUnary[] = {
    {1, DXBCOpcode::RoundNe, 0},  {2, DXBCOpcode::RoundNe, 0}, {3, DXBCOpcode::RoundZ, 0},  {4, DXBCOpcode::Mov, 2},
    {8, DXBCOpcode::RoundNi, 0},  {9, DXBCOpcode::RoundPi, 0}, {10, DXBCOpcode::Frc, 0},    {29, DXBCOpcode::Exp, 0},
    {30, DXBCOpcode::Log, 0},     {31, DXBCOpcode::Sqrt, 0},   {32, DXBCOpcode::Rsq, 0},
};
constexpr ExtOp kExtBinary[] = {
    {37, DXBCOpcode::Min, 0},  {38, DXBCOpcode::UMin, 0}, {39, DXBCOpcode::IMin, 0},
    {40, DXBCOpcode::Max, 0},  {41, DXBCOpcode::UMax, 0}, {42, DXBCOpcode::IMax, 0},
};

DXBCOperand Neg(const Source& s)
{
    return s.Operand().Negate();
}

DXBCOpcode DotOf(uint32_t n)
{
    return n == 2 ? DXBCOpcode::Dp2 : n == 3 ? DXBCOpcode::Dp3 : DXBCOpcode::Dp4;
}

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
    const uint32_t s = Scratch();
    const DXBCOperand scratch = DXBCTemp(s).Mask(Mask(n));
    Source scratchSource;
    scratchSource.base = DXBCTemp(s);
    auto dst = [&]() { return DXBCTemp(Define(id, type).slot).Mask(Mask(n)); };
    const uint32_t one = 0x3F800000;
    switch (number)
    {
    case 13: // Sin
    case 14: // Cos
    {
        const DXBCOperand d = dst();
        m_W.Instruction(DXBCOpcode::SinCos,
                        {number == 13 ? d : DXBCNullRegister(), number == 14 ? d : DXBCNullRegister(), arg(0).Operand()});
        return;
    }
    case 11: // Radians
    case 12: // Degrees
        m_W.Instruction(DXBCOpcode::Mul, {dst(), arg(0).Operand(),
                                          DXBCImmediate(number == 11 ? 0.017453292f : 57.29578f).Swizzle(0, 0, 0, 0)});
        return;
    case 6: // FSign: (0 < x) - (x < 0)
    {
        const uint32_t t = Scratch();
        m_W.Instruction(DXBCOpcode::Lt, {scratch, DXBCImmediateBits(0, 0, 0, 0), arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Lt, {DXBCTemp(t).Mask(Mask(n)), arg(0).Operand(), DXBCImmediateBits(0, 0, 0, 0)});
        m_W.Instruction(DXBCOpcode::IAdd, {scratch, DXBCTemp(t), DXBCTemp(s).Negate()});
        m_W.Instruction(DXBCOpcode::IToF, {dst(), DXBCTemp(s)});
        return;
    }
    case 26: // Pow
        m_W.Instruction(DXBCOpcode::Log, {scratch, arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Mul, {scratch, DXBCTemp(s), arg(1).Operand()});
        m_W.Instruction(DXBCOpcode::Exp, {dst(), DXBCTemp(s)});
        return;
    case 27: // Exp
        m_W.Instruction(DXBCOpcode::Mul, {scratch, arg(0).Operand(), DXBCImmediate(1.442695f, 1.442695f, 1.442695f, 1.442695f)});
        m_W.Instruction(DXBCOpcode::Exp, {dst(), DXBCTemp(s)});
        return;
    case 28: // Log
        m_W.Instruction(DXBCOpcode::Log, {scratch, arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Mul, {dst(), DXBCTemp(s), DXBCImmediate(0.6931472f, 0.6931472f, 0.6931472f, 0.6931472f)});
        return;
    case 43: // FClamp
    case 44: // UClamp
    case 45: // SClamp
    {
        const DXBCOpcode maxOp = number == 43 ? DXBCOpcode::Max : number == 44 ? DXBCOpcode::UMax : DXBCOpcode::IMax;
        const DXBCOpcode minOp = number == 43 ? DXBCOpcode::Min : number == 44 ? DXBCOpcode::UMin : DXBCOpcode::IMin;
        m_W.Instruction(maxOp, {scratch, arg(0).Operand(), arg(1).Operand()});
        m_W.Instruction(minOp, {dst(), DXBCTemp(s), arg(2).Operand()});
        return;
    }
    case 46: // FMix: a + (b - a) * t
        m_W.Instruction(DXBCOpcode::Add, {scratch, arg(1).Operand(), Neg(arg(0))});
        m_W.Instruction(DXBCOpcode::Mad, {dst(), DXBCTemp(s), arg(2).Operand(), arg(0).Operand()});
        return;
    case 48: // Step: x >= edge as 1.0
        m_W.Instruction(DXBCOpcode::Ge, {scratch, arg(1).Operand(), arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::And, {dst(), DXBCTemp(s), DXBCImmediateBits(one, one, one, one)});
        return;
    case 49: // SmoothStep
    {
        const uint32_t t = Scratch();
        const DXBCOperand tm = DXBCTemp(t).Mask(Mask(n));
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
        m_W.Instruction(DXBCOpcode::Rsq, {DXBCTemp(s).Mask(1), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        m_W.Instruction(DXBCOpcode::Mul, {dst(), arg(0).Operand(), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        return;
    case 68: // Cross
    {
        const Source a = arg(0), b = arg(1);
        auto sw = [](const Source& x, uint32_t p, uint32_t q, uint32_t r) {
            Source y = x;
            y.swizzle[0] = x.swizzle[p];
            y.swizzle[1] = x.swizzle[q];
            y.swizzle[2] = x.swizzle[r];
            y.swizzle[3] = x.swizzle[r];
            return y.Operand();
        };
        m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(s).Mask(7), sw(a, 2, 0, 1), sw(b, 1, 2, 0)});
        m_W.Instruction(DXBCOpcode::Mad, {dst(), sw(a, 1, 2, 0), sw(b, 2, 0, 1), DXBCTemp(s).Negate()});
        return;
    }
    case 71: // Reflect: i - 2 dot(n, i) n
        m_W.Instruction(DotOf(n), {DXBCTemp(s).Mask(1), arg(1).Operand(), arg(0).Operand()});
        m_W.Instruction(DXBCOpcode::Add, {DXBCTemp(s).Mask(1), DXBCTemp(s).Swizzle(0, 0, 0, 0), DXBCTemp(s).Swizzle(0, 0, 0, 0)});
        m_W.Instruction(DXBCOpcode::Mad, {dst(), DXBCTemp(s).Swizzle(0, 0, 0, 0).Negate(), arg(1).Operand(), arg(0).Operand()});
        return;
    default:
        Fail("unsupported extended instruction " + std::to_string(number));
    }
}

void Lowering::Sample(const Instruction& in)
{
    const uint32_t type = in[0], id = in[1];
    const Value& image = Get(in[2]);
    if (image.kind != Value::Texture)
        Fail("sampling without a texture");
    const uint32_t reg = image.binding - 1;
    const DXBCOperand texture = DXBCResourceRegister(reg), sampler = DXBCSamplerRegister(reg);
    const uint32_t n = Components(type);
    Source coord = Src(in[3]);
    uint32_t next = 4;
    Source reference;
    if (in.op == OpImageSampleDrefImplicitLod || in.op == OpImageSampleDrefExplicitLod)
    {
        reference = Src(in[next++]).Component(0);
        m_ComparisonSamplers.insert(reg);
    }
    const uint32_t operandMask = in.count > next ? in[next++] : 0;
    if (in.op == OpImageSampleProjImplicitLod)
    {
        const uint32_t m = Components(Get(in[3]).type);
        const uint32_t s = Scratch();
        m_W.Instruction(DXBCOpcode::Div, {DXBCTemp(s).Mask(Mask(m - 1)), coord.Operand(), coord.Component(m - 1).Operand()});
        coord = Source();
        coord.base = DXBCTemp(s);
    }
    const DXBCOperand d = DXBCTemp(Define(id, type).slot).Mask(Mask(n));
    const DXBCOperand t = texture.Swizzle(0, n > 1 ? 1 : 0, n > 2 ? 2 : 0, n > 3 ? 3 : 0);
    if ((operandMask & ~0x7u) != 0)
        Fail("unsupported image operands");
    switch (in.op)
    {
    case OpImageSampleImplicitLod:
    case OpImageSampleProjImplicitLod:
        if (operandMask & 1)
            m_W.Instruction(DXBCOpcode::SampleB, {d, coord.Operand(), t, sampler, Src(in[next]).Component(0).Operand()});
        else if (operandMask == 0)
            m_W.Instruction(DXBCOpcode::Sample, {d, coord.Operand(), t, sampler});
        else
            Fail("unsupported image operands");
        return;
    case OpImageSampleExplicitLod:
        if (operandMask == 2)
            m_W.Instruction(DXBCOpcode::SampleL, {d, coord.Operand(), t, sampler, Src(in[next]).Component(0).Operand()});
        else if (operandMask == 4)
            m_W.Instruction(DXBCOpcode::SampleD,
                            {d, coord.Operand(), t, sampler, Src(in[next]).Operand(), Src(in[next + 1]).Operand()});
        else
            Fail("unsupported image operands");
        return;
    case OpImageSampleDrefImplicitLod:
        if (operandMask != 0)
            Fail("unsupported image operands");
        m_W.Instruction(DXBCOpcode::SampleC, {d, coord.Operand(), texture.Select(0), sampler, reference.Operand()});
        return;
    case OpImageSampleDrefExplicitLod:
    {
        const Value& lod = Get(in[next]);
        if (operandMask != 2 || lod.kind != Value::Immediate || lod.bits[0] != 0)
            Fail("comparison at a level other than 0");
        m_W.Instruction(DXBCOpcode::SampleCLz, {d, coord.Operand(), texture.Select(0), sampler, reference.Operand()});
        return;
    }
    default: // OpImageFetch: the level in the component after the coordinates
    {
        const uint32_t m = Components(Get(in[3]).type);
        const uint32_t s = Scratch();
        Mov(DXBCTemp(s), m, coord);
        const Source lod = operandMask == 2 ? Src(in[next]) : Source{DXBCOperand(), true, {}, {0, 1, 2, 3}};
        Mov(DXBCTemp(s), 1, lod.Component(0), m);
        m_W.Instruction(DXBCOpcode::Ld, {d, DXBCTemp(s), t});
        return;
    }
    }
}

void Lowering::EmitInstruction(const Instruction& in, uint32_t result)
{
    (void)result;
    for (const ElementwiseOp& e : kBinaryOps)
        if (e.spirv == in.op)
            return e.swap ? Binary(e.dxbc, in[0], in[1], Src(in[3]), Src(in[2]))
                          : Binary(e.dxbc, in[0], in[1], Src(in[2]), Src(in[3]));
    for (const ElementwiseOp& e : kUnaryOps)
        if (e.spirv == in.op)
        {
            if (!IsLeaf(in[0]))
            {
                if (in.op != OpCopyObject)
                    Fail("conversion of a composite");
                m_Values[in[1]] = Get(in[2]);
                return;
            }
            return Unary(e.dxbc, in[0], in[1], Src(in[2]));
        }
    const uint32_t type = in.count > 0 ? in[0] : 0;
    switch (in.op)
    {
    case OpPhi:
    case 5:   // OpName
    case 8:   // OpLine
    case 317: // OpNoLine
        return;
    case OpVariable:
        if (in.count > 3)
        {
            Declare(in[1], in);
            const Value& v = Get(in[1]);
            Source init = Src(in[3]);
            Mov(DXBCTemp(v.pointer.slot), Components(v.pointer.type), init);
            return;
        }
        return Declare(in[1], in);
    case OpUndef:
        Define(in[1], type);
        return;
    case OpLoad:
    {
        const Value& p = Get(in[2]);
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
        return;
    }
    case OpStore:
    {
        const Value& p = Get(in[0]);
        if (p.kind != Value::Address)
            Fail("store through a value");
        const Pointer pointer = p.pointer;
        Transfer(pointer, pointer.type, SlotOf(in[1]), false);
        return;
    }
    case OpAccessChain:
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
            if (p.file != File::Constant || p.relative >= 0 || (t.op != OpTypeArray && t.op != OpTypeMatrix))
                Fail("dynamic index");
            const uint32_t stride = t.op == OpTypeMatrix ? 16 : Decoration(p.type, DecorationArrayStride, 16);
            if (stride % 16 != 0)
                Fail("dynamic index of a packed array");
            const uint32_t s = Scratch();
            m_W.Instruction(DXBCOpcode::IMul, {DXBCNullRegister(), DXBCTemp(s).Mask(1), Src(in[i]).Component(0).Operand(),
                                               DXBCImmediateBits(stride / 16)});
            p.relative = int(s);
            const uint32_t length = t.op == OpTypeMatrix ? t[2] : ArrayLength(t);
            m_ConstantVectors = std::max(m_ConstantVectors, (p.byteOffset + length * stride + 15) / 16);
            p.type = t[1];
            m_RelativeConstants = true;
        }
        m_Values[in[1]].kind = Value::Address;
        m_Values[in[1]].pointer = p;
        return;
    }
    case OpCompositeExtract:
    {
        const Value& c = Get(in[2]);
        uint32_t t = c.type;
        if (c.kind == Value::Immediate && in.count == 4)
        {
            Value& v = m_Values[in[1]];
            v = Value();
            v.kind = Value::Immediate;
            v.type = type;
            std::fill(v.bits, v.bits + 4, Get(in[2]).bits[in[3] & 3]);
            return;
        }
        Pointer p;
        p.slot = SlotOf(in[2]);
        for (uint32_t i = 3; i < in.count; ++i)
        {
            p = Step(p, t, in[i]);
            t = p.type;
        }
        const Value& v = Define(in[1], type);
        Transfer(p, type, v.slot, true);
        return;
    }
    case OpCompositeInsert:
    {
        const uint32_t from = SlotOf(in[3]);
        const uint32_t slots = Slots(type);
        const Value& v = Define(in[1], type);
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
        return;
    }
    case OpCompositeConstruct:
    {
        const Value& v = Define(in[1], type);
        const uint32_t slot = v.slot;
        if (Op(type) == OpTypeVector)
        {
            uint32_t at = 0;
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
            const uint32_t partType = Get(in[i]).type, from = SlotOf(in[i]);
            for (uint32_t k = 0; k < Slots(partType); ++k)
                m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(at + k), DXBCTemp(from + k)});
            at += Slots(partType);
        }
        return;
    }
    case OpVectorShuffle:
    {
        const uint32_t first = Components(Get(in[2]).type);
        const Source a = Src(in[2]), b = Src(in[3]);
        const Value& v = Define(in[1], type);
        for (uint32_t i = 4; i < in.count; ++i)
        {
            const uint32_t c = in[i];
            if (c == ~0u)
                continue;
            const Source s = c < first ? a.Component(c) : b.Component(c - first);
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(v.slot).Mask(1u << (i - 4)), s.Operand()});
        }
        return;
    }
    case OpFSub:
    {
        const Value& v = Define(in[1], type);
        m_W.Instruction(DXBCOpcode::Add,
                        {DXBCTemp(v.slot).Mask(Mask(Components(type))), Src(in[2]).Operand(), Neg(Src(in[3]))});
        return;
    }
    default:
        break;
    }
    switch (in.op)
    {
    case OpFNegate:
    {
        const Value& v = Define(in[1], type);
        m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(v.slot).Mask(Mask(Components(type))), Neg(Src(in[2]))});
        return;
    }
    case OpISub:
    {
        const Value& v = Define(in[1], type);
        m_W.Instruction(DXBCOpcode::IAdd,
                        {DXBCTemp(v.slot).Mask(Mask(Components(type))), Src(in[2]).Operand(), Neg(Src(in[3]))});
        return;
    }
    case OpIMul:
    case OpUDiv:
    case OpUMod:
    {
        const Source a = Src(in[2]), b = Src(in[3]);
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(Components(type)));
        if (in.op == OpUMod)
            m_W.Instruction(DXBCOpcode::UDiv, {DXBCNullRegister(), d, a.Operand(), b.Operand()});
        else
            m_W.Instruction(in.op == OpIMul ? DXBCOpcode::IMul : DXBCOpcode::UDiv,
                            {in.op == OpIMul ? DXBCNullRegister() : d, in.op == OpIMul ? d : DXBCNullRegister(),
                             a.Operand(), b.Operand()});
        return;
    }
    case OpFMod: // a - b * floor(a / b)
    {
        const uint32_t n = Components(type), s = Scratch();
        const Source a = Src(in[2]), b = Src(in[3]);
        const DXBCOperand t = DXBCTemp(s).Mask(Mask(n));
        m_W.Instruction(DXBCOpcode::Div, {t, a.Operand(), b.Operand()});
        m_W.Instruction(DXBCOpcode::RoundNi, {t, DXBCTemp(s)});
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
        m_W.Instruction(DXBCOpcode::Mad, {d, DXBCTemp(s).Negate(), b.Operand(), a.Operand()});
        return;
    }
    case OpSelect:
    {
        const Source c = Src(in[2]), a = Src(in[3]), b = Src(in[4]);
        if (!IsLeaf(type))
            Fail("select of a composite");
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(Components(type)));
        m_W.Instruction(DXBCOpcode::MovC, {d, c.Operand(), a.Operand(), b.Operand()});
        return;
    }
    case OpDot:
        return Binary(DotOf(Components(Get(in[2]).type)), type, in[1], Src(in[2]), Src(in[3]));
    case OpAny:
    case OpAll:
    {
        const uint32_t n = Components(Get(in[2]).type);
        const Source a = Src(in[2]);
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(1);
        m_W.Instruction(DXBCOpcode::Mov, {d, a.Component(0).Operand()});
        for (uint32_t i = 1; i < n; ++i)
            m_W.Instruction(in.op == OpAny ? DXBCOpcode::Or : DXBCOpcode::And,
                            {d, DXBCTemp(Get(in[1]).slot).Swizzle(0, 0, 0, 0), a.Component(i).Operand()});
        return;
    }
    case OpFwidth:
    case OpFwidthFine:
    case OpFwidthCoarse:
    {
        const uint32_t n = Components(type), s = Scratch();
        m_W.Instruction(DXBCOpcode::DerivRtx, {DXBCTemp(s).Mask(Mask(n)), Src(in[2]).Operand()});
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
        m_W.Instruction(DXBCOpcode::DerivRty, {d, Src(in[2]).Operand()});
        m_W.Instruction(DXBCOpcode::Add, {d, DXBCTemp(Get(in[1]).slot).Absolute(), DXBCTemp(s).Absolute()});
        return;
    }
    case OpMatrixTimesScalar:
    {
        const uint32_t columns = TypeOf(type)[2], rows = Components(TypeOf(type)[1]);
        const uint32_t m = SlotOf(in[2]);
        const Source k = Src(in[3]);
        const Value& v = Define(in[1], type);
        for (uint32_t i = 0; i < columns; ++i)
            m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(v.slot + i).Mask(Mask(rows)), DXBCTemp(m + i), k.Operand()});
        return;
    }
    case OpMatrixTimesVector:
    case OpMatrixTimesMatrix:
    case OpVectorTimesMatrix:
    case OpOuterProduct:
    case OpTranspose:
    {
        if (in.op == OpVectorTimesMatrix)
        {
            const uint32_t matrixType = Get(in[3]).type;
            const uint32_t columns = TypeOf(matrixType)[2], rows = Components(TypeOf(matrixType)[1]);
            const Source v = Src(in[2]);
            const uint32_t m = SlotOf(in[3]);
            const Value& r = Define(in[1], type);
            for (uint32_t i = 0; i < columns; ++i)
                m_W.Instruction(DotOf(rows), {DXBCTemp(r.slot).Mask(1u << i), v.Operand(), DXBCTemp(m + i)});
            return;
        }
        if (in.op == OpTranspose)
        {
            const uint32_t from = Get(in[2]).type;
            const uint32_t columns = TypeOf(from)[2], rows = Components(TypeOf(from)[1]);
            const uint32_t m = SlotOf(in[2]);
            const Value& r = Define(in[1], type);
            for (uint32_t c = 0; c < columns; ++c)
                for (uint32_t k = 0; k < rows; ++k)
                    m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(r.slot + k).Mask(1u << c), DXBCTemp(m + c).Select(k)});
            return;
        }
        if (in.op == OpOuterProduct)
        {
            const uint32_t columns = TypeOf(type)[2], rows = Components(TypeOf(type)[1]);
            const Source a = Src(in[2]), b = Src(in[3]);
            const Value& r = Define(in[1], type);
            for (uint32_t c = 0; c < columns; ++c)
                m_W.Instruction(DXBCOpcode::Mul, {DXBCTemp(r.slot + c).Mask(Mask(rows)), a.Operand(), b.Component(c).Operand()});
            return;
        }
        // Each result column is the left matrix times a vector.
        const uint32_t left = Get(in[2]).type;
        const uint32_t inner = TypeOf(left)[2], rows = Components(TypeOf(left)[1]);
        const uint32_t m = SlotOf(in[2]);
        std::vector<Source> vectors;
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
            m_W.Instruction(DXBCOpcode::Mul, {d, DXBCTemp(m), vectors[c].Component(0).Operand()});
            for (uint32_t k = 1; k < inner; ++k)
                m_W.Instruction(DXBCOpcode::Mad, {d, DXBCTemp(m + k), vectors[c].Component(k).Operand(),
                                                  DXBCTemp(r.slot + uint32_t(c))});
        }
        return;
    }
    case OpExtInst:
        return ExtInst(in);
    case OpImage:
        m_Values[in[1]] = Get(in[2]);
        return;
    case OpImageSampleImplicitLod:
    case OpImageSampleExplicitLod:
    case OpImageSampleDrefImplicitLod:
    case OpImageSampleDrefExplicitLod:
    case OpImageSampleProjImplicitLod:
    case OpImageFetch:
        return Sample(in);
    case OpImageQuerySizeLod:
    case OpImageQuerySize:
    {
        const Value& image = Get(in[2]);
        if (image.kind != Value::Texture)
            Fail("size of something other than a texture");
        const DXBCOperand level = in.op == OpImageQuerySizeLod ? Src(in[3]).Component(0).Operand() : DXBCImmediateBits(0);
        const uint32_t n = Components(type);
        const DXBCOperand d = DXBCTemp(Define(in[1], type).slot).Mask(Mask(n));
        constexpr uint32_t kReturnUInt = 2u << 11;
        m_W.Instruction(DXBCOpcode::ResInfo, {d, level, DXBCResourceRegister(image.binding - 1)}, kReturnUInt);
        return;
    }
    case OpFunctionCall:
        return Call(in[2], in, type, in[1]);
    default:
        Fail("unsupported instruction " + std::to_string(in.op));
    }
}

std::vector<uint8_t> Lowering::Run()
{
    Parse();
    m_W = DXBCTokenWriter(m_Vertex ? DXBCProgramType::Vertex : DXBCProgramType::Pixel);
    for (const auto& [id, in] : m_Globals)
        Declare(id, in);
    if (!m_Vertex)
        m_Inputs.insert(m_Inputs.begin(), InterfaceElement{0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"});
    auto byRegister = [](const InterfaceElement& a, const InterfaceElement& b) { return a.reg < b.reg; };
    // The body first (it finds the temps and registers), then the declarations before it.
    const Function& main = m_Functions.at(m_Entry);
    for (uint32_t label : main.order)
        for (const Instruction& phi : main.blocks.at(label).body)
            if (phi.op == OpPhi)
                Define(phi[1], phi[0]);
    Emit(main, main.order[0], 0, 0, 0, 0, 0);
    const std::vector<uint32_t> body = m_W.Finish();
    std::stable_sort(m_Inputs.begin(), m_Inputs.end(), byRegister);
    std::stable_sort(m_Outputs.begin(), m_Outputs.end(), byRegister);

    DXBCTokenWriter d(m_Vertex ? DXBCProgramType::Vertex : DXBCProgramType::Pixel);
    d.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    if (m_UsesConstants)
        d.DeclareConstantBuffer(0, std::max(m_ConstantVectors, 1u), m_RelativeConstants);
    uint32_t textureCount = 0;
    for (const auto& [binding, dimension] : m_Textures)
    {
        d.DeclareSampler(binding - 1, m_ComparisonSamplers.count(binding - 1) != 0);
        textureCount = std::max(textureCount, binding);
    }
    for (const auto& [binding, dimension] : m_Textures)
        d.DeclareResource(binding - 1, dimension);
    for (const InterfaceElement& e : m_Inputs)
    {
        if (m_Vertex)
        {
            if (e.systemValue != 0)
                d.DeclareInputSystemValue(e.reg, e.mask, e.systemValue);
            else
                d.DeclareInput(e.reg, e.mask);
        }
        else if (e.systemValue == kDXBCSystemValuePosition)
            d.DeclarePixelInputSystemValue(e.reg, e.mask, kDXBCNamePosition, DXBCInterpolation::LinearNoPerspective);
        else
            d.DeclarePixelInput(e.reg, e.mask, e.flat ? DXBCInterpolation::Constant : DXBCInterpolation::Linear);
    }
    for (const InterfaceElement& e : m_Outputs)
    {
        if (e.systemValue == kDXBCSystemValuePosition)
            d.DeclareOutputSystemValue(e.reg, e.mask, kDXBCNamePosition);
        else
            d.DeclareOutput(e.reg, e.mask);
    }
    if (m_Temps != 0)
        d.DeclareTemps(m_Temps);
    std::vector<uint32_t> tokens = d.Finish();
    tokens.insert(tokens.end(), body.begin() + 2, body.end());
    tokens[1] = uint32_t(tokens.size());

    auto signature = [](const std::vector<InterfaceElement>& list, bool outputs, std::vector<DXBCSignatureElement>& out) {
        for (const InterfaceElement& e : list)
        {
            DXBCSignatureElement s;
            s.name = e.name.c_str();
            s.semanticIndex = e.semanticIndex;
            s.systemValue = e.systemValue;
            s.componentType = e.componentType;
            s.reg = e.reg;
            s.mask = uint8_t(e.mask);
            s.readWriteMask = uint8_t(outputs ? (~e.mask & 0xF) : e.mask);
            if (outputs && e.systemValue == kDXBCSystemValuePosition)
                s.readWriteMask = 0;
            out.push_back(s);
        }
    };
    std::vector<DXBCSignatureElement> inputs, outputs;
    signature(m_Inputs, false, inputs);
    signature(m_Outputs, true, outputs);
    DXBCProgramParts parts;
    parts.inputs = inputs.data();
    parts.inputCount = inputs.size();
    parts.outputs = outputs.data();
    parts.outputCount = outputs.size();
    parts.tokens = &tokens;
    DXBCProgramCounts counts;
    counts.shaderResources = uint8_t(textureCount);
    counts.samplers = uint8_t(textureCount);
    counts.constantBuffers = m_UsesConstants ? 1 : 0;
    return WriteDXBCProgramBlob(counts, WriteDXBCProgram(parts));
}
} // namespace

SpirvLoweredProgram LowerSpirvToDXBC(const std::vector<uint32_t>& spirv, bool vertex)
{
    SpirvLoweredProgram out;
    try
    {
        Lowering lowering(spirv, vertex);
        out.blob = lowering.Run();
    }
    catch (const LoweringError& e)
    {
        out.error = e.what;
    }
    catch (const std::out_of_range&)
    {
        out.error = "malformed code";
    }
    return out;
}
