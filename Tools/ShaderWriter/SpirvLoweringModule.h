/*
 * Models a SPIR-V module's types, values and pointers as runs of four-component registers and
 * writes the moves between them as DXBC tokens. Slots gives a type's register count, NewTemps
 * reserves that many temps, and m_Values records under each SPIR-V id where its result lives, so
 * an id must be recorded before Get, Src or SlotOf can read it. Pointers are bookkeeping: Step
 * narrows one to a member without writing code, and Transfer later turns it into moves, one scalar
 * or vector leaf at a time. Tokens go through the one writer m_W, so the order of calls is the
 * order of the program.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Tools/ShaderWriter/SpirvLowering.h"

// The lowering of SPIR-V to shader model 5.0 tokens, shared by its sources:
// the module's instructions and blocks, the values the lowering tracks and
// the lowering itself.
namespace SpirvLoweringDetail
{
// The SPIR-V opcodes, storage classes and decorations we read.
enum : uint32_t
{
    // The numbers are those of the SPIR-V specification, because words of the module are compared
    // with them directly. The enum is unscoped with a uint32_t base so that these comparisons need
    // no casts.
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
    OpTypeRuntimeArray = 29,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpTypeFunction = 33,
    OpTypeForwardPointer = 39,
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
    OpName = 5,
    OpLine = 8,
    OpNoLine = 317,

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
    BuiltInFragDepth = 22,
    BuiltInVertexIndex = 42,
    BuiltInInstanceIndex = 43,
};

// The temps a shader model 5.0 program may declare.
constexpr uint32_t kMaxTemps = 4096;
// A local array indexed by a computed index compares the index with each
// element, up to this many.
constexpr uint32_t kMaxDynamicElements = 256;
// The most tokens a lowered program's body may take (4 MiB).
constexpr size_t kMaxProgramTokens = size_t(1) << 20;

// The dot product instruction of n components.
inline DXBCOpcode DotOf(uint32_t n)
{
    return n == 2 ? DXBCOpcode::Dp2 : n == 3 ? DXBCOpcode::Dp3 : DXBCOpcode::Dp4;
}

// Carries the reason out of the lowering as an exception, so that helpers deep inside an
// expression, such as TypeOf or Src, can refuse a module without their callers testing a result.
struct LoweringError
{
    std::string what;
};

// The noreturn attribute matters to callers that end in Fail instead of a return, such as the
// default case of Element.
[[noreturn]] inline void Fail(const std::string& what)
{
    throw LoweringError{what};
}

// A view of one instruction that owns nothing: the words behind w must outlive it. For an
// instruction with a result type, w[0] is that type and w[1] the result id; for a type
// declaration, w[0] is the type's own id and its parameters follow.
struct Instruction
{
    uint32_t op = 0;
    const uint32_t* w = nullptr; // operands (after the opcode word)
    uint32_t count = 0;
    uint32_t operator[](uint32_t i) const
    {
        // Handlers index operands without looking at count first, so this check is what turns a
        // short instruction into an error instead of a read past its words.
        if (i >= count)
            Fail("truncated instruction");
        return w[i];
    }
};

// The terminator is kept apart from the body because it decides which blocks follow rather than
// computing a value. Zero is not a valid SPIR-V id, so a merge or continueTarget of 0 stands for
// none.
struct Block
{
    uint32_t label = 0;
    std::vector<Instruction> body;
    Instruction terminator;
    uint32_t merge = 0, continueTarget = 0;
    bool loop = false;
};

// The map of blocks iterates by label number, which says nothing about their sequence; a sequence
// has to come from the separate list.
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
    uint32_t vectorComponents = 0; // the components of the vector it points into (0 for a whole value)
    uint32_t byteOffset = 0;
    // The temp whose component x holds the computed index, or -1 for none. Its unit depends on the
    // file: for constants it already counts registers, as EmitAccessChain multiplies it by the
    // stride, while for temps it is the element number and TransferChosen applies relativeStride.
    int relative = -1;
    uint32_t relativeStride = 1;
    uint32_t relativeCount = 0; // the elements a temp's relative index chooses from
};

// What the lowering knows about one SPIR-V id. The kind says which fields count: slot for Temp,
// bits for Immediate, parts for Composite, pointer for Address and binding for Texture. An Address
// made by an access chain has its type in pointer.type, not in the type field here.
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
    // One more than the register number: Sample and EmitImageSize subtract 1 to get the texture's
    // register.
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
        // An immediate has no register to swizzle, so the selection is applied to its words. With
        // bits (1, 2, 3, 4) and swizzle (3, 3, 3, 3) the operand holds 4 in each component.
        if (immediate)
            return DXBCImmediateBits(bits[swizzle[0]], bits[swizzle[1]], bits[swizzle[2]], bits[swizzle[3]]);
        return base.Swizzle(swizzle[0], swizzle[1], swizzle[2], swizzle[3]);
    }
    Source Component(uint32_t c) const
    {
        Source s = *this;
        // Selects through the swizzle already present, so selections compose: on a swizzle of (2,
        // 3, 0, 0), component 1 reads register component 3 everywhere.
        for (uint32_t& x : s.swizzle)
            x = swizzle[c & 3];
        return s;
    }
    // Component i of this source read at destination component i + shift.
    Source Shifted(uint32_t shift) const
    {
        Source s = *this;
        // Components below the shift get a filler, which does no harm because the write mask in
        // Mov leaves them out. An identity swizzle shifted by 2 becomes (0, 0, 0, 1), so z and w
        // receive x and y.
        for (uint32_t i = 0; i < 4; ++i)
            s.swizzle[i] = swizzle[i >= shift ? i - shift : 0];
        return s;
    }
};

struct InterfaceElement
{
    uint32_t reg = 0, mask = 0, componentType = kDXBCComponentFloat, semanticIndex = 0, systemValue = 0;
    std::string name;
    bool flat = false;
    // An output's temp, written by the program and copied out at its end
    // (output registers cannot be read).
    uint32_t temp = 0;
};

class Lowering
{
public:
    // The code vector is held by reference, so it must stay alive and unchanged for as long as
    // this object is used.
    Lowering(const std::vector<uint32_t>& code, bool vertex) : m_Code(code), m_Vertex(vertex) {}
    std::vector<uint8_t> Run();
    std::vector<uint32_t> LowerBody(std::vector<DXBCInstruction>* record);
    SpirvLoweredForm Form();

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
        // Operand 2 of OpTypeInt is its signedness. Booleans fall through to unsigned, which suits
        // their form here as masks of all zeros or all ones.
        return t.op == OpTypeInt && t[2] == 1 ? kDXBCComponentSInt : kDXBCComponentUInt;
    }
    // A leaf fits in one register, so a single masked mov can copy it. Everything else is taken
    // apart by Transfer until leaves remain.
    bool IsLeaf(uint32_t type) const
    {
        const uint32_t op = Op(type);
        return op == OpTypeVector || op == OpTypeFloat || op == OpTypeInt || op == OpTypeBool;
    }
    uint32_t ArrayLength(const Instruction& t) const
    {
        // An array type names its length by the id of a constant, not by a number, so that
        // constant must already be in m_Values.
        const auto found = m_Values.find(t[2]);
        if (found == m_Values.end() || found->second.kind != Value::Immediate)
            Fail("array length is not a constant");
        if (found->second.bits[0] > kMaxTemps)
            Fail("array too long");
        return found->second.bits[0];
    }
    // Registers a value of the type takes in temps: one per scalar or vector, one per matrix
    // column, and the sum of the parts for arrays and structs. Nothing is packed, so a struct of
    // two floats takes 2. The nesting limit bounds the recursion for types that contain
    // themselves.
    uint32_t Slots(uint32_t type, int nesting = 0) const
    {
        if (nesting > 16)
            Fail("types nested too deeply");
        const Instruction& t = TypeOf(type);
        switch (t.op)
        {
        case OpTypeMatrix:
            return t[2];
        case OpTypeArray:
            // Clamping to one past the limit lets NewTemps refuse the size while keeping the
            // arithmetic from wrapping: the largest product is 4096 * 4097 = 16781312, well inside
            // 32 bits.
            return std::min(ArrayLength(t) * Slots(t[1], nesting + 1), kMaxTemps + 1);
        case OpTypeStruct:
        {
            uint32_t n = 0;
            for (uint32_t i = 1; i < t.count; ++i)
                n = std::min(n + Slots(t[i], nesting + 1), kMaxTemps + 1);
            return n;
        }
        default:
            return 1;
        }
    }
    uint32_t Decoration(uint32_t id, uint32_t decoration, uint32_t fallback = ~0u) const
    {
        // The default fallback of ~0u means the decoration is absent, so a decoration without an
        // operand can be tested by its presence alone.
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
        // Testing count by itself first keeps the sum from wrapping. The temps returned are
        // consecutive, as values of several registers require, and are not handed back afterwards.
        if (count > kMaxTemps || m_Temps + count > kMaxTemps)
            Fail("too many temps");
        const uint32_t first = m_Temps;
        m_Temps += count;
        return first;
    }
    // Gives the id fresh temps and drops whatever it held before, so a result does not overlap the
    // operands it is computed from. The reference stays good while other ids are added, since
    // std::map does not move its entries, but defining the same id again overwrites what it refers
    // to.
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
        // Indexing m_Values with [] creates an empty entry, so an entry of kind None counts as
        // undefined too.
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
        // Repeating a scalar across the swizzle lets it meet a vector of any width: a vector times
        // a scalar is then one mul.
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
        // A constant gets new temps and new moves on each call, so a caller that needs the
        // registers more than once should keep the returned slot.
        const uint32_t first = NewTemps(Slots(type));
        StoreConstant(first, id);
        return first;
    }
    // Writes a constant in the layout that Slots describes. Leaves become one mov, and a composite
    // writes its parts one after another: for a struct of a vector and a three-column matrix, the
    // vector goes to slot and the columns to slot + 1 to slot + 3.
    void StoreConstant(uint32_t slot, uint32_t id, int nesting = 0)
    {
        if (nesting > 16)
            Fail("constants nested too deeply");
        const Value v = Get(id);
        if (v.kind == Value::Immediate)
        {
            Mov(DXBCTemp(slot), Components(v.type), Src(id));
            return;
        }
        for (uint32_t part : v.parts)
        {
            StoreConstant(slot, part, nesting + 1);
            slot += Slots(Get(part).type);
        }
    }
    // Bit 0 is x and bit 3 is w. Two components shifted by 1 give (4 - 1) << 1 = 6, which writes y
    // and z.
    uint32_t Mask(uint32_t components, uint32_t shift = 0) const { return ((1u << components) - 1) << shift; }
    // Writes the source's first components to the destination starting at component shift. The
    // mask and the swizzle must move together, which is why both are derived from the same shift.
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
            // Sixteen bytes make one constant register, so byte offset 40 lies in register 2;
            // which component it is comes from Transfer.
            r = DXBCConstant(0, p.byteOffset / 16 + slotOffset);
            // Only constants are indexed by the hardware here. A relative pointer into temps is
            // resolved by TransferChosen, which clears up the choice element by element and calls
            // this for plain registers.
            if (p.relative >= 0)
                r = r.Relative(1, uint32_t(p.relative), 0);
            break;
        }
        return r;
    }
    // Copies between a pointer's target and temps, leaf by leaf.
    void Transfer(const Pointer& p, uint32_t type, uint32_t slot, bool load, int nesting = 0)
    {
        if (nesting > 16)
            Fail("types nested too deeply");
        (void)Slots(type); // refuses types nested too deeply
        const Instruction& t = TypeOf(type);
        if (IsLeaf(type))
        {
            const uint32_t n = Components(type);
            // Constants are addressed in bytes and the other files by component: byte offset 20 is
            // register 1, component 1.
            const uint32_t component = p.file == File::Constant ? (p.byteOffset % 16) / 4 : p.component;
            if (component + n > 4)
                Fail("vector crosses a register");
            // Keeps the highest constant register touched, as a count: reading byte offset 20
            // raises it to at least 2. For an array indexed at run time, EmitAccessChain has
            // already counted the whole array.
            if (p.file == File::Constant)
                m_ConstantVectors = std::max(m_ConstantVectors, p.byteOffset / 16 + 1);
            if (p.file == File::Temp && p.relative >= 0)
                return TransferChosen(p, n, slot, load);
            if (load)
            {
                Source s;
                s.base = Register(p, 0);
                // Moves the wanted components down to x onwards. A two-component vector at
                // component 1 reads through (1, 2, 3, 3), and the clamp only affects components
                // that the mask leaves out.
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
                // The first components of a wider vector: the source repeats
                // its last component past them. The devices' translation
                // copies the whole register for a masked move of an
                // unswizzled temp, which would overwrite the vector's other
                // components.
                if (component == 0 && n < p.vectorComponents)
                    for (uint32_t i = n; i < 4; ++i)
                        s.swizzle[i] = n - 1;
                Mov(Register(p, 0), n, s, component);
            }
            return;
        }
        // A struct's operands are its id and then its members, so it has one member fewer than
        // operands. What remains after structs and arrays is taken as a matrix, whose operand 2 is
        // its column count.
        const uint32_t count = t.op == OpTypeStruct ? t.count - 1 : t.op == OpTypeArray ? ArrayLength(t) : t[2];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t member = Element(type, i);
            // The pointer may have gaps between members, as uniform layouts do, while the temps
            // are filled without any. Step therefore follows the source layout and slot advances
            // by the register count alone. A relative index is carried along, so each leaf of a
            // chosen element makes its own choice.
            Pointer q = Step(p, type, i);
            Transfer(q, member, slot, load, nesting + 1);
            slot += Slots(member);
        }
    }
    // A leaf of a local array element chosen by the index in component x
    // of temp `relative`: a load takes each element whose number matches,
    // a store writes only the matching one.
    void TransferChosen(const Pointer& p, uint32_t n, uint32_t slot, bool load)
    {
        // One temp is reused for the comparisons in turn. For 256 elements a load takes 1 + 255 *
        // 2 = 511 instructions per leaf and a store 512.
        const uint32_t match = Scratch();
        for (uint32_t k = 0; k < p.relativeCount; ++k)
        {
            Pointer element = p;
            element.slot += k * p.relativeStride;
            Source value;
            value.base = load ? Register(element, 0) : DXBCTemp(slot);
            for (uint32_t i = 0; i < 4; ++i)
                value.swizzle[i] = load ? std::min(p.component + i, 3u) : (i >= p.component ? i - p.component : 0);
            // Starting from element 0 gives the result a value for any index, so an index out of
            // range loads element 0. A store has no such start and compares element 0 as well, so
            // an index out of range writes nothing.
            if (load && k == 0)
            {
                // Element 0 unless another matches.
                m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(slot).Mask(Mask(n)), value.Operand()});
                continue;
            }
            m_W.Instruction(DXBCOpcode::IEq,
                            {DXBCTemp(match).Mask(1), DXBCTemp(uint32_t(p.relative)).Select(0), DXBCImmediateBits(k)});
            const DXBCOperand into =
                load ? DXBCTemp(slot).Mask(Mask(n)) : Register(element, 0).Mask(Mask(n, p.component));
            // The value written back when the element does not match. A load keeps what earlier
            // elements left in the result, and a store keeps the element's old contents.
            const DXBCOperand kept = load ? DXBCTemp(slot) : Register(element, 0);
            m_W.Instruction(DXBCOpcode::MovC, {into, DXBCTemp(match).Select(0), value.Operand(), kept});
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
        // Runs before any offset is computed, so a scalar is refused here and a struct member past
        // the end fails on the operand check of Instruction.
        p.type = Element(type, i);
        if (t.op == OpTypeVector)
        {
            if (i >= t[2])
                Fail("index past the end");
            // Remembered for Transfer, which has to treat a store to the start of a wider vector
            // differently from a store to a whole one.
            p.vectorComponents = t[2];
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
                // Uniform members sit where their Offset decoration puts them, so the position
                // cannot be worked out from the members before them. Row-major matrices are
                // refused because a column is read as one register.
                const uint32_t offset = MemberDecoration(type, i, DecorationOffset);
                if (offset == ~0u || MemberDecoration(type, i, DecorationRowMajor) != ~0u)
                    Fail("uniform member without a column-major offset");
                p.byteOffset += offset;
            }
            else
                p.byteOffset += i * (t.op == OpTypeMatrix ? 16 : Decoration(type, DecorationArrayStride, 16));
            return p;
        }
        if (t.op == OpTypeStruct)
            for (uint32_t k = 0; k < i; ++k)
                p.slot += Slots(Element(type, k));
        else if (i >= (t.op == OpTypeArray ? ArrayLength(t) : t[2]))
            Fail("index past the end");
        else
            p.slot += i * Slots(p.type);
        return p;
    }

    void Parse();
    void Declare(uint32_t id, const Instruction& in);
    // Emits the blocks from start to stop; true when the path ended in a jump.
    void CheckTypeOperands(const Instruction& in) const;
    bool Emit(const Function& f, uint32_t start, uint32_t stop, int depth, uint32_t loopMerge, uint32_t loopContinue,
              uint32_t result);
    // One instruction of a body, as its row in SpirvLoweringInstructions.def says.
    void EmitInstruction(const Instruction& in, uint32_t result);
    // The instructions written by their own function there.
    void EmitVariable(const Instruction& in);
    void EmitUndef(const Instruction& in);
    void EmitLoad(const Instruction& in);
    void EmitStore(const Instruction& in);
    void EmitAccessChain(const Instruction& in);
    void EmitCompositeExtract(const Instruction& in);
    void EmitCompositeInsert(const Instruction& in);
    void EmitCompositeConstruct(const Instruction& in);
    void EmitVectorShuffle(const Instruction& in);
    void EmitSubtract(const Instruction& in);
    void EmitFNegate(const Instruction& in);
    void EmitIntegerProduct(const Instruction& in);
    void EmitFMod(const Instruction& in);
    void EmitSelect(const Instruction& in);
    void EmitDot(const Instruction& in);
    void EmitAnyAll(const Instruction& in);
    void EmitFwidth(const Instruction& in);
    void EmitMatrixTimesScalar(const Instruction& in);
    void EmitVectorTimesMatrix(const Instruction& in);
    void EmitTranspose(const Instruction& in);
    void EmitOuterProduct(const Instruction& in);
    void EmitMatrixProduct(const Instruction& in);
    void EmitImage(const Instruction& in);
    void EmitImageSize(const Instruction& in);
    void EmitCall(const Instruction& in);
    void PhiMoves(const Function& f, uint32_t from);
    void Call(uint32_t functionId, const Instruction& in, uint32_t resultType, uint32_t result);
    void Continue(const Function& f, int depth, uint32_t result);
    void Switch(const Function& f, const Block& b, int depth, uint32_t loopContinue, uint32_t result);
    void LeaveIfReturned();
    void Binary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a, const Source& b);
    void Unary(DXBCOpcode op, uint32_t type, uint32_t id, const Source& a);
    void ExtInst(const Instruction& in);
    // The functions of several instructions each; false for the others.
    bool ExtMaths(const Instruction& in);
    void Atan2(const DXBCOperand& dst, uint32_t n, const Source& y, const Source& x);
    void MatrixDeterminant(uint32_t columns, uint32_t n, uint32_t det, uint32_t rows);
    void StoreRowsAsColumns(uint32_t rows, uint32_t result, uint32_t n);
    void Sample(const Instruction& in);
    uint32_t Scratch() { return NewTemps(1); }

    const std::vector<uint32_t>& m_Code;
    bool m_Vertex;
    DXBCTokenWriter m_W{DXBCProgramType::Vertex};
    uint32_t m_Temps = 0;
    uint32_t m_Entry = 0;
    // The id of the extended instruction set that ExtInst accepts; it compares the set operand of
    // each instruction with this.
    uint32_t m_ExtGLSL = ~0u;
    std::map<uint32_t, Instruction> m_Types;
    // The state that joins one instruction to the next: each handler reads its operands here by id
    // and records its result here.
    std::map<uint32_t, Value> m_Values;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_Decorations;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> m_MemberDecorations;
    std::map<uint32_t, Function> m_Functions;
    std::vector<std::pair<uint32_t, Instruction>> m_Globals;
    std::vector<InterfaceElement> m_Inputs, m_Outputs;
    std::map<uint32_t, DXBCResourceDimension> m_Textures; // binding -> dimension
    // Registers sampled with a depth reference, collected by Sample as it meets them.
    std::set<uint32_t> m_ComparisonSamplers;
    // The second flag is set when a computed index reaches into the constant buffer, which needs
    // registers addressed relative to a temp.
    bool m_UsesConstants = false, m_RelativeConstants = false;
    // The number of constant registers the body can reach, raised by Transfer and EmitAccessChain
    // as code is written, so it is complete only once the whole body has been.
    uint32_t m_ConstantVectors = 0;
    std::vector<uint32_t> m_CallStack;
    std::vector<int> m_CallLoopDepth;
    std::vector<uint32_t> m_CallReturnFlags; // a temp set by a return from inside a loop, or ~0u
    // The loops open where the code is written, innermost last; `depth` is
    // the loop and switch count inside which their body runs.
    struct OpenLoop
    {
        uint32_t header, continueTarget, merge;
        int depth;
    };
    std::vector<OpenLoop> m_Loops;
    std::vector<int> m_OpenSwitches; // the depth inside each open switch
    int m_LoopDepth = 0;
};

} // namespace SpirvLoweringDetail
