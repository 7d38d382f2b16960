/*
 * Turns a SPIR-V module into a Direct3D DXBC program, or into a record of the lowered instructions
 * with their signature and textures. Parse sorts the words into tables of types, decorations,
 * globals and functions; LowerBody gives each global a register or an immediate and then walks the
 * entry function with Emit, which rebuilds structured ifs, loops and switches and inlines calls as
 * loops run once. The body is lowered before the declarations are written, because temps,
 * constants and samplers are only known after it. m_LoopDepth, m_Loops, m_OpenSwitches and the
 * call stacks describe the nesting at the point being written and must be pushed and popped in
 * step with it. Fail ends the work from any depth, and the two free functions at the end turn that
 * into an error text.
 */
#include "Tools/ShaderWriter/SpirvLowering.h"

#include "Tools/ShaderWriter/SpirvLoweringModule.h"

namespace SpirvLoweringDetail
{
namespace
{
// Indexed by the vertex input's location, together with the index table below: location 4 is
// TEXCOORD with index 1, location 7 is TANGENT with index 0. Both tables need the same length,
// which is the limit Declare tests locations against.
const char* const kChannelSemantics[] = {"POSITION", "NORMAL",   "COLOR",    "TEXCOORD",
                                         "TEXCOORD", "TEXCOORD", "TEXCOORD", "TANGENT"};
constexpr uint32_t kChannelSemanticIndex[] = {0, 0, 0, 0, 1, 2, 3, 0};

} // namespace

// One pass over the words that fills the tables and writes no tokens. The stored Instructions
// point into m_Code instead of copying it, so m_Code must not be changed or resized while the
// lowering runs.
void Lowering::Parse()
{
    // Five words of header come before the first instruction, and the first of them is SPIR-V's
    // magic number. A module in the other byte order fails here too.
    if (m_Code.size() < 5 || m_Code[0] != 0x07230203)
        Fail("not SPIR-V");
    Function* function = nullptr;
    Block* block = nullptr;
    for (size_t at = 5; at < m_Code.size();)
    {
        // The first word holds the length in its high half and the opcode in its low half:
        // 0x0004002B is opcode 43 (OpConstant) over four words, so count becomes 3 operands. A
        // length of zero would never advance the loop, and one past the end would read outside the
        // code.
        const uint32_t words = m_Code[at] >> 16;
        if (words == 0 || at + words > m_Code.size())
            Fail("truncated code");
        Instruction in{m_Code[at] & 0xFFFF, m_Code.data() + at + 1, words - 1};
        at += words;
        switch (in.op)
        {
        case 11: // OpExtInstImport
            // The name's 12 characters take the three words after the result id.
            if (in.count >= 4 && std::memcmp(in.w + 1, "GLSL.std.450", 12) == 0)
                m_ExtGLSL = in[0];
            break;
        // Operand 0 is the execution model, which is not looked at: the stage comes from m_Vertex.
        case OpEntryPoint:
            m_Entry = in[1];
            break;
        // A decoration without a literal, such as Flat, is stored as 0, so that its presence
        // differs from the ~0u that Declare takes as absent.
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
        // With both pointers cleared, instructions that follow are no longer taken for part of
        // this function.
        case OpFunctionEnd:
            function = nullptr;
            block = nullptr;
            break;
        case OpLabel:
            if (function == nullptr)
                Fail("label outside a function");
            // The order list keeps the blocks as the module lists them; Switch sorts its cases by
            // it, and its first entry is where a function starts.
            block = &function->blocks[in[0]];
            block->label = in[0];
            function->order.push_back(in[0]);
            break;
        default:
            // The type opcodes form one range, ending at 39, the forward pointer, which
            // CheckTypeOperands refuses.
            if (in.op >= OpTypeVoid && in.op <= 39)
            {
                // Vectors and matrix columns fill at most one register.
                if ((in.op == OpTypeVector || in.op == OpTypeMatrix) && (in[2] < 2 || in[2] > 4))
                    Fail("vector or matrix of an unsupported size");
                CheckTypeOperands(in);
                m_Types[in[0]] = in;
            }
            else if (block != nullptr)
            {
                // The merge instruction is kept on the block and not in its body, since Emit needs
                // it only when it reaches the terminator. A merge of 0 means the block declares
                // none.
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
            else if (function == nullptr &&
                     (in.op == OpVariable || (in.op >= OpConstantTrue && in.op <= OpConstantNull) || in.op == OpUndef))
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
    // Constants become immediates or lists of parts; variables become an address, that is a
    // register file and a slot, or a texture binding.
    Value& v = m_Values[id];
    v.type = in[0];
    switch (in.op)
    {
    // True has every bit set, as Direct3D's comparisons give it, so constants and computed
    // conditions can be mixed and tested alike.
    case OpConstantTrue:
    case OpConstantFalse:
        v.kind = Value::Immediate;
        std::fill(v.bits, v.bits + 4, in.op == OpConstantTrue ? ~0u : 0u);
        return;
    // The scalar is repeated in all four components, so that it reads the same through whatever
    // swizzle a source selects.
    case OpConstant:
        v.kind = Value::Immediate;
        std::fill(v.bits, v.bits + 4, in[2]);
        return;
    // An undefined value takes the same path as a null one: a leaf type stays an immediate with
    // the bits its Value started with, a larger type gets a defined value of its own.
    case OpConstantNull:
    case OpUndef:
        if (IsLeaf(in[0]))
            v.kind = Value::Immediate;
        else
            v = Define(id, in[0]);
        return;
    case OpConstantComposite:
        // Operands 0 and 1 are the type and the result id, so components start at 2, and the bound
        // of 6 keeps the writes within the four bits entries. A two-component vector has a count
        // of 4 and fills bits 0 and 1.
        if (Op(in[0]) == OpTypeVector)
        {
            v.kind = Value::Immediate;
            for (uint32_t i = 2; i < in.count && i < 6; ++i)
                v.bits[i - 2] = Get(in[i]).bits[0];
            return;
        }
        // Matrices, arrays and structs keep the ids of their parts instead of flattened bits.
        v.kind = Value::Composite;
        v.parts.assign(in.w + 2, in.w + in.count);
        return;
    default:
        break;
    }
    // OpVariable.
    const Instruction& pointerType = TypeOf(in[0]);
    // A pointer type's operands are its own id, the storage class and then the type pointed to.
    const uint32_t type = pointerType[2];
    const uint32_t storage = in[2];
    v.kind = Value::Address;
    v.pointer.type = type;
    // Textures start at binding 1, because binding 0 belongs to the uniform block. Register slots
    // are the binding less one, so a binding of 0 would wrap around and is refused.
    if (storage == StorageUniformConstant)
    {
        const uint32_t binding = Decoration(id, DecorationBinding);
        uint32_t imageType = type;
        if (Op(imageType) == OpTypeSampledImage)
            imageType = TypeOf(imageType)[1];
        if (Op(imageType) != OpTypeImage || binding == ~0u || binding == 0)
            Fail("unsupported uniform constant");
        const Instruction& image = TypeOf(imageType);
        // Dimension 1 is 2D, 2 is 3D and 3 is a cube. Cube arrays and 1D images match none of the
        // first tests and fail at the last one; what gets past that keeps the Texture2D set at the
        // start.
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
        // The key is the SPIR-V binding; Form and Run subtract one when they hand out slots.
        m_Textures[binding] = dimension;
        return;
    }
    if (storage == StorageUniform)
    {
        // A block without a binding counts as binding 0. It becomes constant buffer 0, which Run
        // declares only if m_UsesConstants is set.
        if (Decoration(id, DecorationBinding, 0) != 0)
            Fail("uniform block other than the globals");
        v.pointer.file = File::Constant;
        m_UsesConstants = true;
        return;
    }
    if (storage == StorageInput || storage == StorageOutput)
    {
        // Inputs are read straight from their registers. Outputs live in temps until the entry
        // function returns, because SPIR-V may read an output back while a DXBC output register
        // can only be written.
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
            // The position takes register 0, which is why the other values passed between the
            // stages start at register 1.
            e = {0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"};
            e.temp = NewTemps(1);
            v.pointer.file = File::Temp;
            v.pointer.slot = e.temp;
            list.push_back(e);
            return;
        }
        if (!IsLeaf(type))
            Fail("interface variable of a composite type");
        e.mask = Mask(Components(type));
        e.componentType = ComponentType(type);
        // Integers cannot be interpolated, so they are flat even without the decoration.
        e.flat = Decoration(id, DecorationFlat) != ~0u || e.componentType != kDXBCComponentFloat;
        const uint32_t location = Decoration(id, DecorationLocation);
        if (builtIn == BuiltInFragCoord && input && !m_Vertex)
        {
            e = {0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"};
            v.pointer.slot = 0;
            m_Values[id].pointer.slot = 0;
            return; // the pixel stage always declares v0
        }
        if (builtIn == BuiltInFragDepth && !input && !m_Vertex)
        {
            // The lowered programs write no depth output: the pixel keeps
            // its rasterised depth, and the stores land in a scratch temp.
            v.pointer.file = File::Temp;
            v.pointer.slot = NewTemps(1);
            return;
        }
        // The two ids sit in registers 8 and 9, just past the eight vertex channels at 0 to 7, and
        // use only the x component.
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
            // A colour output's location is at once its register and its render target number.
            e.reg = location;
            e.name = "SV_Target";
            e.semanticIndex = location;
        }
        else
        {
            // Values passed from the vertex to the pixel stage shift up by one to leave register 0
            // to the position: location 2 is register 3 with the semantic TEXCOORD2. Both stages
            // go through this branch, so their registers and names agree without either knowing
            // the other.
            e.reg = location + 1;
            e.name = "TEXCOORD";
            e.semanticIndex = location;
        }
        v.pointer.slot = e.reg;
        // The element remembers its temp, so that the return in Emit can copy it to the real
        // output register.
        if (!input)
        {
            e.temp = NewTemps(1);
            v.pointer.file = File::Temp;
            v.pointer.slot = e.temp;
        }
        list.push_back(e);
        return;
    }
    // Variables of the remaining storage classes live in temps; matrices, arrays and structs take
    // a run of Slots(type) of them.
    if (!IsLeaf(type) && Op(type) != OpTypeMatrix && Op(type) != OpTypeArray && Op(type) != OpTypeStruct)
        Fail("unsupported variable");
    v.pointer.file = File::Temp;
    v.pointer.slot = NewTemps(Slots(type));
}

// DXBC has no phi, so each block writes, before it branches, the values that phis elsewhere take
// from it. For a phi 9 that takes 5 from block 1 and 7 from block 2, leaving block 2 moves 7 into
// the temp of 9. Those temps must exist by then, so LowerBody and Call define the phis before any
// block is emitted.
void Lowering::PhiMoves(const Function& f, uint32_t from)
{
    for (uint32_t label : f.order)
        for (const Instruction& in : f.blocks.at(label).body)
        {
            if (in.op != OpPhi)
                continue;
            // After the type and the result id the operands come in pairs, a value and the block
            // it comes from.
            for (uint32_t i = 2; i + 1 < in.count; i += 2)
                if (in[i + 1] == from)
                {
                    if (!IsLeaf(in[0]))
                        Fail("phi of a composite");
                    Mov(DXBCTemp(Get(in[1]).slot), Components(in[0]), Src(in[i]));
                }
        }
}

// Every type a type names is declared before it, as the format requires, so
// no type contains itself (the walks over a type's leaves would not end).
void Lowering::CheckTypeOperands(const Instruction& in) const
{
    // A second definition could replace a type that others already name, and so make a type
    // contain itself after all.
    if (m_Types.count(in[0]) != 0)
        Fail("type defined twice");
    const auto declared = [this](uint32_t id)
    {
        const auto found = m_Types.find(id);
        if (found == m_Types.end())
            Fail("type used before its declaration");
        return found->second.op;
    };
    switch (in.op)
    {
    case OpTypeVector:
    {
        const uint32_t component = declared(in[1]);
        if (component != OpTypeFloat && component != OpTypeInt && component != OpTypeBool)
            Fail("vector of a non-scalar type");
        break;
    }
    case OpTypeMatrix:
        if (declared(in[1]) != OpTypeVector)
            Fail("matrix of columns that are not vectors");
        break;
    // Only the element or image type is looked up; an array's length is the id of a constant, not
    // of a type.
    case OpTypeImage:
    case OpTypeSampledImage:
    case OpTypeArray:
    case OpTypeRuntimeArray:
        declared(in[1]);
        break;
    // Operand 1 is the storage class, so the type pointed to is operand 2.
    case OpTypePointer:
        declared(in[2]);
        break;
    case OpTypeStruct:
    case OpTypeFunction:
        for (uint32_t i = 1; i < in.count; ++i)
            declared(in[i]);
        break;
    case OpTypeForwardPointer:
        Fail("forward pointers are not supported");
    default:
        break;
    }
}

// Writes the blocks from start up to, but not including, stop, calling itself for each nested arm,
// case and loop part. A branch to loopMerge is written as a break and one to loopContinue as a
// continue; inside a switch loopMerge is the switch's own merge. The result is true when the last
// path written has already left by a break, continue or return, and false when the caller has to
// close the region. Returned values go to the temps from result on. A stop of 0 matches no label,
// so such a region runs to its return.
bool Lowering::Emit(const Function& f, uint32_t start, uint32_t stop, int depth, uint32_t loopMerge,
                    uint32_t loopContinue, uint32_t result)
{
    // Both limits bound the recursion: depth counts nested constructs within one function, the
    // call stack counts inlined functions.
    if (depth > 64 || m_CallStack.size() > 16)
        Fail("control flow nested too deeply");
    uint32_t current = start;
    // The guard ends a walk around blocks that branch back without a loop merge, which would
    // otherwise go on for ever.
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
        // Inlined calls and continue blocks written at each continue repeat
        // code: a program past any real one's length is refused.
        if (m_W.Tokens().size() > kMaxProgramTokens)
            Fail("program too long");
        const Instruction& t = b.terminator;
        if (b.loop)
        {
            m_W.Instruction(DXBCOpcode::Loop, {});
            ++m_LoopDepth;
            // The header's own condition leaves the loop.
            uint32_t body = 0;
            // The moves come before the conditional break, so that phis in the merge block have
            // their values when the header leaves the loop.
            PhiMoves(f, b.label);
            if (t.op == OpBranch)
                body = t[0];
            else if (t.op == OpBranchConditional && (t[1] == b.merge || t[2] == b.merge))
            {
                // The break tests for nonzero or for zero, depending on which target is the merge.
                // A header that goes to its body when true breaks on zero.
                const bool leaveWhenTrue = t[1] == b.merge;
                m_W.Instruction(DXBCOpcode::BreakC, {Src(t[0]).Component(0).Operand()},
                                leaveWhenTrue ? kDXBCTestNonZero : 0);
                body = leaveWhenTrue ? t[2] : t[1];
            }
            else
                Fail("unsupported loop header");
            // The depth stored here lets Continue see whether a switch has been opened since.
            m_Loops.push_back({b.label, b.continueTarget, b.merge, m_LoopDepth});
            // The body ends at the continue target, and the continue construct then ends at the
            // header, where the end of the loop jumps back by itself. A body that is the continue
            // target is written once, by the second call; a header that is its own continue target
            // makes start equal stop there, and nothing is written.
            if (body != b.continueTarget)
                Emit(f, body, b.continueTarget, depth + 1, b.merge, b.continueTarget, result);
            Emit(f, b.continueTarget, b.label, depth + 1, b.merge, b.label, result);
            m_W.Instruction(DXBCOpcode::EndLoop, {});
            m_Loops.pop_back();
            // The depth must be lowered first: LeaveIfReturned writes its break into whatever
            // encloses this loop.
            --m_LoopDepth;
            LeaveIfReturned();
            current = b.merge;
            continue;
        }
        switch (t.op)
        {
        case OpBranch:
            PhiMoves(f, b.label);
            // Tested before the loop targets, because reaching the region's end needs no jump. At
            // the outer level of a loop body stop is the continue target, and a match there avoids
            // writing a second copy of the continue construct.
            if (t[0] == stop)
                return false;
            if (t[0] == loopMerge)
            {
                m_W.Instruction(DXBCOpcode::Break, {});
                return true;
            }
            if (t[0] == loopContinue)
            {
                Continue(f, depth, result);
                return true;
            }
            // Inside a switch loopMerge is the switch's merge, so a branch to an enclosing loop's
            // merge ends up here. A break would leave only the switch, hence the refusal.
            for (const OpenLoop& loop : m_Loops)
                if (t[0] == loop.merge)
                    Fail("break out of a loop inside a switch");
            current = t[0];
            break;
        case OpBranchConditional:
        {
            // Moved before the test, because an edge straight to the merge block has no block of
            // its own to hold the moves. If the other arm is taken, its own moves overwrite them
            // later.
            PhiMoves(f, b.label);
            const Source condition = Src(t[0]).Component(0);
            if (b.merge == 0)
            {
                // A conditional break: the do-while form of a continue
                // block, or a break out of the loop body.
                if (loopMerge != 0 && (t[1] == loopMerge) != (t[2] == loopMerge))
                {
                    m_W.Instruction(DXBCOpcode::BreakC, {condition.Operand()},
                                    t[1] == loopMerge ? kDXBCTestNonZero : 0);
                    // The target that is not the break is where the code goes on, handled as a
                    // plain branch to it would be.
                    const uint32_t next = t[1] == loopMerge ? t[2] : t[1];
                    if (next == stop)
                        return false;
                    if (next == loopContinue)
                    {
                        Continue(f, depth, result);
                        return true;
                    }
                    current = next;
                    break;
                }
                Fail("conditional branch without a merge");
            }
            // If only the false target has code, the test is inverted instead of writing an empty
            // first arm: yes equal to the merge and no equal to 12 gives an if on zero around
            // block 12. If both targets are the merge, no if is written at all.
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
            // Goes on at the merge even if an arm has left by itself, since the other path may
            // still arrive there.
            current = merge;
            break;
        }
        case OpReturn:
        case OpReturnValue:
        {
            if (m_CallStack.empty())
            {
                // The entry function's return, where the temps standing in for outputs reach their
                // registers. The second move replaces only y: a position of (1, 2, 0, 1) leaves as
                // (1, -2, 0, 1).
                for (const InterfaceElement& e : m_Outputs)
                {
                    m_W.Instruction(DXBCOpcode::Mov, {DXBCOutput(e.reg).Mask(e.mask), DXBCTemp(e.temp)});
                    // Vulkan's clip space has y pointing down: turned back.
                    if (e.systemValue == kDXBCSystemValuePosition)
                        m_W.Instruction(DXBCOpcode::Mov,
                                        {DXBCOutput(e.reg).Mask(0x2), DXBCTemp(e.temp).Select(1).Negate()});
                }
                m_W.Instruction(DXBCOpcode::Ret, {});
                return true;
            }
            // A called function runs inside a loop of its own, which a
            // return leaves; from inside a loop or switch of its own the
            // return is flagged, and each of them left on the way out.
            if (t.op == OpReturnValue)
            {
                // The value is copied one register at a time into the temps that Call defined for
                // the call's result.
                const Value& v = Get(t[0]);
                const uint32_t from = SlotOf(t[0]);
                for (uint32_t i = 0; i < Slots(v.type); ++i)
                    m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(result + i), DXBCTemp(from + i)});
            }
            // Equal depths mean that only the call's own loop is open, and one break is enough to
            // leave it.
            if (m_LoopDepth != m_CallLoopDepth.back())
            {
                // Call reserves a flag as soon as the function has a loop or switch, so its
                // absence here means that the nesting does not fit the function's blocks.
                const uint32_t flag = m_CallReturnFlags.back();
                if (flag == ~0u)
                    Fail("return inside a loop of a called function");
                m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(flag).Mask(1), DXBCImmediateBits(~0u)});
                // vkd3d takes no conditional break inside a switch, and no
                // plain one just before the end of a loop.
                if (!m_OpenSwitches.empty() && m_OpenSwitches.back() == m_LoopDepth)
                    m_W.Instruction(DXBCOpcode::Break, {});
                else
                    m_W.Instruction(DXBCOpcode::BreakC, {DXBCTemp(flag).Select(0)}, kDXBCTestNonZero);
                return true;
            }
            if (depth == 0)
                return false; // the loop's own end leaves it
            m_W.Instruction(DXBCOpcode::Break, {});
            return true;
        }
        case OpSwitch:
            // Moved ahead of the switch, for the paths that go straight from here to the merge
            // block.
            PhiMoves(f, b.label);
            Switch(f, b, depth, loopContinue, result);
            current = b.merge;
            break;
        // The test on a value with all bits set makes the discard unconditional. Returning false
        // lets Call, and Switch after its last case, still write the break that closes their
        // region.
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

// Inlines the function: its whole body is written again at each call, within a loop that exists
// only so that a break can serve as a return. Recursion is refused because the inlining would
// never end.
void Lowering::Call(uint32_t functionId, const Instruction& in, uint32_t resultType, uint32_t result)
{
    const auto found = m_Functions.find(functionId);
    if (found == m_Functions.end() || found->second.order.empty())
        Fail("call of an unknown function");
    for (uint32_t caller : m_CallStack)
        if (caller == functionId)
            Fail("recursion");
    const Function& f = found->second;
    // Parameters become other names for the argument values and no moves are written. The operands
    // before the arguments are the result type, the result id and the function id.
    for (size_t i = 0; i < f.params.size(); ++i)
        m_Values[f.params[i]] = Get(in[3 + uint32_t(i)]);
    for (uint32_t label : f.order)
        for (const Instruction& phi : f.blocks.at(label).body)
            if (phi.op == OpPhi)
                Define(phi[1], phi[0]);
    m_CallStack.push_back(functionId);
    // A function with loops or switches flags a return from inside them.
    uint32_t flag = ~0u;
    for (const auto& [label, block] : f.blocks)
        if ((block.loop || block.terminator.op == OpSwitch) && flag == ~0u)
        {
            // One flag serves the whole function. It is cleared by an instruction at each call,
            // because a call within the caller's loop runs again and would otherwise find the flag
            // still set from the pass before.
            flag = Scratch();
            m_W.Instruction(DXBCOpcode::Mov, {DXBCTemp(flag).Mask(1), DXBCImmediateBits(0)});
        }
    m_CallReturnFlags.push_back(flag);
    // The depth is counted up for the wrapping loop and remembered, so a return can tell whether
    // anything more is open within the function.
    m_CallLoopDepth.push_back(++m_LoopDepth);
    // A void call has no result temps; the 0 only fills the argument.
    const uint32_t resultSlot = Op(resultType) == OpTypeVoid ? 0 : Define(result, resultType).slot;
    m_W.Instruction(DXBCOpcode::Loop, {});
    // An always-true conditional break: vkd3d takes no plain break as the
    // last instruction of a loop.
    if (!Emit(f, f.order[0], 0, 0, 0, 0, resultSlot))
        m_W.Instruction(DXBCOpcode::BreakC, {DXBCImmediateBits(~0u)}, kDXBCTestNonZero);
    m_W.Instruction(DXBCOpcode::EndLoop, {});
    --m_LoopDepth;
    // These stacks drop only after the body is complete, since returns and LeaveIfReturned read
    // their last entries while it is written.
    m_CallLoopDepth.pop_back();
    m_CallReturnFlags.pop_back();
    m_CallStack.pop_back();
}

// Carries a flagged return outwards, one level at a time, after a loop or switch has closed. With
// the call's loop at depth 1 and a return at depth 3, the return leaves level 3, the break written
// after that loop leaves level 2, and the one after the next leaves the call's loop. The entry
// function needs none of this, since its return is a real one.
void Lowering::LeaveIfReturned()
{
    if (!m_CallStack.empty() && m_CallReturnFlags.back() != ~0u && m_LoopDepth >= m_CallLoopDepth.back())
        m_W.Instruction(DXBCOpcode::BreakC, {DXBCTemp(m_CallReturnFlags.back()).Select(0)}, kDXBCTestNonZero);
}

// A continue: the loop's continue construct written here, then back to the
// loop's start.
void Lowering::Continue(const Function& f, int depth, uint32_t result)
{
    // DXBC's continue jumps to the top of the loop and passes over whatever stands at its end. The
    // continue construct, such as the increment of a for loop, is therefore written out before
    // each such jump.
    if (m_Loops.empty())
        Fail("continue outside a loop");
    // A copy and not a reference, because Emit may push further loops below and so move the stored
    // elements.
    const OpenLoop loop = m_Loops.back();
    const auto target = f.blocks.find(loop.continueTarget);
    if (target == f.blocks.end())
        Fail("branch to an unknown block");
    // Inside a switch a break would leave the switch, not the loop.
    if (m_LoopDepth != loop.depth && target->second.terminator.op == OpBranchConditional)
        Fail("continue inside a switch to a conditional continue block");
    // If the header is its own continue target there is nothing to run before the jump.
    if (loop.continueTarget != loop.header)
        Emit(f, loop.continueTarget, loop.header, depth + 1, loop.merge, loop.header, result);
    m_W.Instruction(DXBCOpcode::Continue, {});
}

// A switch: its cases in the order of their blocks, each falling into the
// next unless it breaks.
void Lowering::Switch(const Function& f, const Block& b, int depth, uint32_t loopContinue, uint32_t result)
{
    // The terminator's operands are the selector, the default label and then pairs of a literal
    // and a label.
    const Instruction& t = b.terminator;
    if (b.merge == 0 || b.loop)
        Fail("switch without a selection merge");
    if (ComponentType(Get(t[0]).type) == kDXBCComponentFloat)
        Fail("switch on a float");
    const uint32_t fallback = t[1], merge = b.merge;
    auto position = [&](uint32_t label)
    {
        const auto at = std::find(f.order.begin(), f.order.end(), label);
        if (at == f.order.end())
            Fail("branch to an unknown block");
        return at - f.order.begin();
    };
    // Each target block is listed once, even if several literals or the default lead to it, so its
    // code is written once under all its labels. The merge block is not a case body and stays out.
    std::vector<uint32_t> targets;
    if (fallback != merge)
        targets.push_back(fallback);
    for (uint32_t i = 2; i + 1 < t.count; i += 2)
        if (t[i + 1] != merge && std::find(targets.begin(), targets.end(), t[i + 1]) == targets.end())
            targets.push_back(t[i + 1]);
    // The order matters because a case can fall only into the one written directly after it.
    std::sort(targets.begin(), targets.end(), [&](uint32_t x, uint32_t y) { return position(x) < position(y); });
    m_W.Instruction(DXBCOpcode::Switch, {Src(t[0]).Component(0).Operand()});
    // A switch counts as a level of its own, since a break leaves it just as it leaves a loop. The
    // recorded depth tells a return that the innermost level is a switch.
    m_OpenSwitches.push_back(++m_LoopDepth);
    for (size_t k = 0; k < targets.size(); ++k)
    {
        // With literals 1 and 2 leading to block 20, the default to 30 and the merge at 40, this
        // writes case 1, case 2 and block 20 up to 30, then default and block 30 up to 40.
        for (uint32_t i = 2; i + 1 < t.count; i += 2)
            if (t[i + 1] == targets[k])
                m_W.Instruction(DXBCOpcode::Case, {DXBCImmediateBits(t[i])});
        if (targets[k] == fallback)
            m_W.Instruction(DXBCOpcode::Default, {});
        // A case ends where the next one starts, so falling through needs no code. For the last
        // case the end is the merge itself, where Emit returns false without a break, and the
        // break is added here.
        const uint32_t next = k + 1 < targets.size() ? targets[k + 1] : merge;
        if (!Emit(f, targets[k], next, depth + 1, merge, loopContinue, result) && next == merge)
            m_W.Instruction(DXBCOpcode::Break, {});
    }
    m_W.Instruction(DXBCOpcode::EndSwitch, {});
    m_OpenSwitches.pop_back();
    --m_LoopDepth;
    LeaveIfReturned();
}

// Only the components of the result type are written: a three-component result leaves w of its
// temp alone.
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

// Returns the finished token stream of the body, with its two header tokens but no declarations.
// If record is given, the writer also records the instructions there.
std::vector<uint32_t> Lowering::LowerBody(std::vector<DXBCInstruction>* record)
{
    Parse();
    m_W = DXBCTokenWriter(m_Vertex ? DXBCProgramType::Vertex : DXBCProgramType::Pixel);
    m_W.RecordInto(record);
    // Taken in module order, so that a composite constant finds its components already declared.
    for (const auto& [id, in] : m_Globals)
        Declare(id, in);
    // The pixel stage has the position at register 0 even if the shader does not read it, so that
    // its inputs line up with the vertex outputs.
    if (!m_Vertex)
        m_Inputs.insert(m_Inputs.begin(),
                        InterfaceElement{0, 0xF, kDXBCComponentFloat, 0, kDXBCSystemValuePosition, "SV_Position"});
    auto byRegister = [](const InterfaceElement& a, const InterfaceElement& b) { return a.reg < b.reg; };
    // The body first (it finds the temps and registers), then the declarations before it.
    const Function& main = m_Functions.at(m_Entry);
    if (main.order.empty())
        Fail("entry point without a body");
    // The phis need their temps up front, because PhiMoves may write to one from a block emitted
    // before the phi's own.
    for (uint32_t label : main.order)
        for (const Instruction& phi : main.blocks.at(label).body)
            if (phi.op == OpPhi)
                Define(phi[1], phi[0]);
    Emit(main, main.order[0], 0, 0, 0, 0, 0);
    std::vector<uint32_t> body = m_W.Finish();
    std::stable_sort(m_Inputs.begin(), m_Inputs.end(), byRegister);
    std::stable_sort(m_Outputs.begin(), m_Outputs.end(), byRegister);
    // Detaches the writer from the caller's list.
    m_W.RecordInto(nullptr);
    return body;
}

// The same lowering as Run, but returned as data for a caller that wants no DXBC container. The
// element and texture lists are complete only once LowerBody has returned.
SpirvLoweredForm Lowering::Form()
{
    SpirvLoweredForm out;
    LowerBody(&out.instructions);
    auto elements = [](const std::vector<InterfaceElement>& list, std::vector<SpirvLoweredElement>& to)
    {
        for (const InterfaceElement& e : list)
            to.push_back({e.name, e.semanticIndex, e.reg, e.mask, e.systemValue});
    };
    elements(m_Inputs, out.inputs);
    elements(m_Outputs, out.outputs);
    for (const auto& [binding, dimension] : m_Textures)
        out.textures.push_back({binding - 1, dimension, m_ComparisonSamplers.count(binding - 1) != 0});
    return out;
}

// Declarations go into a writer of their own after the body has been lowered, and the two streams
// are then joined with the declarations in front.
std::vector<uint8_t> Lowering::Run()
{
    const std::vector<uint32_t> body = LowerBody(nullptr);
    DXBCTokenWriter d(m_Vertex ? DXBCProgramType::Vertex : DXBCProgramType::Pixel);
    d.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    // At least one vector is declared, even if the block exists but nothing was read from it.
    if (m_UsesConstants)
        d.DeclareConstantBuffer(0, std::max(m_ConstantVectors, 1u), m_RelativeConstants);
    uint32_t textureCount = 0;
    for (const auto& [binding, dimension] : m_Textures)
    {
        d.DeclareSampler(binding - 1, m_ComparisonSamplers.count(binding - 1) != 0);
        // Slots are the binding less one, so the highest binding is also the number of slots up to
        // the last one used: bindings 1 and 4 take slots 0 and 3, and the count is 4, gaps
        // included.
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
    // Each stream starts with a version token and a length token. The body's pair is dropped and
    // the length of the joined stream written over the first one: 20 tokens of declarations and a
    // body of 102 make 120.
    std::vector<uint32_t> tokens = d.Finish();
    tokens.insert(tokens.end(), body.begin() + 2, body.end());
    tokens[1] = uint32_t(tokens.size());

    auto signature = [](const std::vector<InterfaceElement>& list, bool outputs, std::vector<DXBCSignatureElement>& out)
    {
        for (const InterfaceElement& e : list)
        {
            DXBCSignatureElement s;
            // The signature borrows the characters of the element's name, so m_Inputs and
            // m_Outputs must not change until the blob has been written.
            s.name = e.name.c_str();
            s.semanticIndex = e.semanticIndex;
            s.systemValue = e.systemValue;
            s.componentType = e.componentType;
            s.reg = e.reg;
            s.mask = uint8_t(e.mask);
            // For an input the mask names components that are read, for an output those that are
            // never written: an output mask of 0x7 gives 0x8.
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
} // namespace SpirvLoweringDetail

SpirvLoweredProgram LowerSpirvToDXBC(const std::vector<uint32_t>& spirv, bool vertex)
{
    // Either the blob is filled or the error is: the blob is assigned only once Run has returned.
    // The out_of_range case covers ids that a checked lookup does not find, such as a label
    // missing from a function's blocks. Other exceptions pass through to the caller.
    SpirvLoweredProgram out;
    try
    {
        SpirvLoweringDetail::Lowering lowering(spirv, vertex);
        out.blob = lowering.Run();
    }
    catch (const SpirvLoweringDetail::LoweringError& e)
    {
        out.error = e.what;
    }
    catch (const std::out_of_range&)
    {
        out.error = "malformed code";
    }
    return out;
}

SpirvLoweredForm LowerSpirv(const std::vector<uint32_t>& spirv, bool vertex)
{
    // Fails in the same way as LowerSpirvToDXBC, with the form reset so that an error comes with
    // no partial lists.
    SpirvLoweredForm out;
    try
    {
        SpirvLoweringDetail::Lowering lowering(spirv, vertex);
        out = lowering.Form();
    }
    catch (const SpirvLoweringDetail::LoweringError& e)
    {
        out = {};
        out.error = e.what;
    }
    catch (const std::out_of_range&)
    {
        out = {};
        out.error = "malformed code";
    }
    return out;
}
