/*
 * Writes vertex programs that skin a mesh on the GPU: they blend bone matrices by weight,
 * transform the vertex and store it in an unordered access buffer at its vertex id. Input
 * registers are assigned first, then the signature and the declarations are built from that one
 * assignment, then the instructions. The temporaries have fixed roles shared by the helpers: r0
 * bone indices, r1-r3 blended rows, r4-r6 scratch, r7 result, r8 vertex id.
 */
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCSkinningPrograms.h"

#include "Runtime/GfxDevice/direct3d/bytecode/DXBCProgram.h"

namespace
{
// Input registers: v0 position, then normal and tangent as present, then
// the vertex id, then the skin stream.
struct SkinningInputs
{
    uint32_t normal = 0, tangent = 0, vertexId = 0, weights = 0, indices = 0;
    uint32_t count = 0;
};

// Packs the inputs without gaps. Format 2 with four bones gives normal 1, tangent 2, vertex id 3,
// weights 4 and indices 5; format 0 with one bone gives vertex id 1 and indices 2.
SkinningInputs AssignInputs(int format, int bones)
{
    SkinningInputs in;
    uint32_t next = 1;
    if (SkinningFormatHasNormal(format))
        in.normal = next++;
    if (SkinningFormatHasTangent(format))
        in.tangent = next++;
    in.vertexId = next++;
    if (bones > 1)
        in.weights = next++;
    in.indices = next++;
    in.count = next;
    return in;
}

// One bit per bone from x up: 1 gives 0x1, 2 gives 0x3, 4 gives 0xF.
uint8_t BoneMask(int bones)
{
    return static_cast<uint8_t>((1u << bones) - 1);
}

// r1-r3 += weight * the three rows of bone r0.<component> (r4-r6 scratch);
// the first bone stores instead of adding. A single bone has no weight.
void AccumulateBone(DXBCTokenWriter& w, uint32_t component, bool first, const DXBCOperand* weight)
{
    // Rows lie 16 bytes apart, at 0, 16 and 32 of the 48-byte bone matrix.
    for (uint32_t row = 0; row < 3; ++row)
    {
        // The first bone loads straight into r1-r3, so they need no clearing; later bones load
        // into r4-r6 to keep the running sum.
        const DXBCOperand target = first ? DXBCTemp(1 + row) : DXBCTemp(4 + row);
        w.Instruction(DXBCOpcode::LdStructured,
                      {target, DXBCTemp(0).Select(component), DXBCImmediateBits(16 * row), DXBCResourceRegister(0)});
        if (weight == nullptr)
            continue;
        if (first)
            w.Instruction(DXBCOpcode::Mul, {DXBCTemp(1 + row), DXBCTemp(1 + row), *weight});
        else
            w.Instruction(DXBCOpcode::Mad, {DXBCTemp(1 + row), DXBCTemp(4 + row), *weight, DXBCTemp(1 + row)});
    }
}

// Transforms a direction input by the blended rows into r7.xyz.
void TransformDirection(DXBCTokenWriter& w, uint32_t input)
{
    // Dp3 leaves out the fourth column, so a direction is rotated and scaled but not translated.
    // The result is not normalized.
    for (uint32_t row = 0; row < 3; ++row)
        w.Instruction(DXBCOpcode::Dp3, {DXBCTemp(7).Select(row), DXBCTemp(1 + row).Swizzle(0, 1, 2, 2),
                                        DXBCInput(input).Swizzle(0, 1, 2, 2)});
}

// Writes at a byte offset within element r8.x, so r8.x must hold the vertex id before the first
// store.
void Store(DXBCTokenWriter& w, uint32_t mask, uint32_t offset, const DXBCOperand& value)
{
    w.Instruction(DXBCOpcode::StoreStructured,
                  {DXBCUnorderedAccess(0).Mask(mask), DXBCTemp(8).Select(0), DXBCImmediateBits(offset), value});
}
} // namespace

bool SkinningFormatHasNormal(int format)
{
    return format == 1 || format == 2;
}

bool SkinningFormatHasTangent(int format)
{
    return format == 2 || format == 3;
}

// Bytes per skinned vertex: 12, 24, 40 and 28 for formats 0 to 3. It must agree with the offsets
// that WriteSkinningVertexProgram stores at.
uint32_t SkinningOutputStride(int format)
{
    return 12 + (SkinningFormatHasNormal(format) ? 12 : 0) + (SkinningFormatHasTangent(format) ? 16 : 0);
}

int SkinningBonesPerVertex(int variant)
{
    return variant == 0 ? 1 : variant == 1 ? 2 : 4;
}

// The signature and the declarations must list the same registers and masks, so a change to an
// input has to be made in both.
std::vector<uint8_t> WriteSkinningVertexProgram(int format, int variant)
{
    const int bones = SkinningBonesPerVertex(variant);
    const SkinningInputs in = AssignInputs(format, bones);
    std::vector<DXBCSignatureElement> inputs;
    inputs.push_back({"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0x7, 0x7});
    if (SkinningFormatHasNormal(format))
        inputs.push_back({"NORMAL", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.normal, 0x7, 0x7});
    if (SkinningFormatHasTangent(format))
        inputs.push_back({"TANGENT", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.tangent, 0xF, 0xF});
    inputs.push_back({"SV_VertexID", 0, kDXBCSystemValueVertexId, kDXBCComponentUInt, in.vertexId, 0x1, 0x1});
    if (bones == 1)
        inputs.push_back({"BONEINDEX", 0, kDXBCSystemValueNone, kDXBCComponentUInt, in.indices, 0x1, 0x1});
    else
    {
        inputs.push_back({"BLENDWEIGHT", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.weights, BoneMask(bones),
                          BoneMask(bones)});
        inputs.push_back({"BLENDINDICES", 0, kDXBCSystemValueNone, kDXBCComponentUInt, in.indices, BoneMask(bones),
                          BoneMask(bones)});
    }

    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareStructuredResource(0, 48);
    w.DeclareStructuredUnorderedAccess(0, SkinningOutputStride(format));
    w.DeclareInput(0, 0x7);
    if (SkinningFormatHasNormal(format))
        w.DeclareInput(in.normal, 0x7);
    if (SkinningFormatHasTangent(format))
        w.DeclareInput(in.tangent, 0xF);
    w.DeclareInputSystemValue(in.vertexId, 0x1, kDXBCNameVertexId);
    if (bones > 1)
        w.DeclareInput(in.weights, BoneMask(bones));
    w.DeclareInput(in.indices, BoneMask(bones));
    // Covers r0 to r8; a helper using a higher register needs a larger count.
    w.DeclareTemps(9);

    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(BoneMask(bones)), DXBCInput(in.indices)});
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(8).Select(0), DXBCInput(in.vertexId).Select(0)});
    for (int bone = 0; bone < bones; ++bone)
    {
        // With one bone there is no weight register and in.weights is still 0, the position's
        // register, so a null pointer is passed instead of this operand.
        const DXBCOperand weight = DXBCInput(in.weights).Select(bone);
        AccumulateBone(w, bone, bone == 0, bones == 1 ? nullptr : &weight);
    }
    // The position with w = 1 through the three rows.
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(4).Mask(0x7), DXBCInput(0)});
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(4).Select(3), DXBCImmediate(1)});
    // r4 is free for the position only now that the blending, which uses it as scratch, is over.
    for (uint32_t row = 0; row < 3; ++row)
        w.Instruction(DXBCOpcode::Dp4, {DXBCTemp(7).Select(row), DXBCTemp(1 + row), DXBCTemp(4)});
    Store(w, 0x7, 0, DXBCTemp(7).Swizzle(0, 1, 2, 2));
    uint32_t offset = 12;
    if (SkinningFormatHasNormal(format))
    {
        TransformDirection(w, in.normal);
        Store(w, 0x7, offset, DXBCTemp(7).Swizzle(0, 1, 2, 2));
        offset += 12;
    }
    if (SkinningFormatHasTangent(format))
    {
        TransformDirection(w, in.tangent);
        // TransformDirection leaves r7.w alone, so the tangent's own w is copied through
        // unchanged.
        w.Instruction(DXBCOpcode::Mov, {DXBCTemp(7).Select(3), DXBCInput(in.tangent).Select(3)});
        Store(w, 0xF, offset, DXBCTemp(7));
    }
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs.data();
    parts.inputCount = inputs.size();
    // The parts point into inputs and the writer's tokens, so both must live until
    // WriteDXBCProgram returns.
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}
