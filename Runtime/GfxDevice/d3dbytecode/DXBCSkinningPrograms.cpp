/*
 * Generates vertex programs that skin a vertex, for each mix of vertex format, bone count and
 * output path. WriteSkinningProgram does the work: AssignInputs picks the registers that both the
 * signature and the declarations use, AccumulateBone blends the bone rows, and each transformed
 * value goes out through SkinningSink. The emitted code shares a fixed set of temporaries: r0 the
 * bone indices, r1-r3 the blended rows, r4-r6 scratch, r7 the result and r8.x an element or vertex
 * index. Since r4, r7 and r8 are reused, the order of the emitting calls matters.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCSkinningPrograms.h"

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"

namespace
{
// Input registers: v0 position, then normal and tangent as present, then
// the vertex id, then the skin stream.
struct SkinningInputs
{
    uint32_t normal = 0, tangent = 0, vertexId = 0, weights = 0, indices = 0;
    uint32_t count = 0;
};

// Registers are handed out without gaps. Format 2 with four bones and no stream output gives
// normal 1, tangent 2, vertex id 3, weights 4 and indices 5. An absent input stays 0, which is the
// position's register, so users must repeat the same tests before touching a field.
SkinningInputs AssignInputs(int format, int bones, bool streamOut)
{
    SkinningInputs in;
    uint32_t next = 1;
    if (SkinningFormatHasNormal(format))
        in.normal = next++;
    if (SkinningFormatHasTangent(format))
        in.tangent = next++;
    if (!streamOut)
        in.vertexId = next++;
    if (bones > 1)
        in.weights = next++;
    in.indices = next++;
    in.count = next;
    return in;
}

// One bit per bone: 1, 2 and 4 bones give 0x1, 0x3 and 0xF.
uint8_t BoneMask(int bones)
{
    return static_cast<uint8_t>((1u << bones) - 1);
}

// r1-r3 += weight * the three rows of bone r0.<component> (r4-r6 scratch);
// the first bone stores instead of adding. A single bone has no weight.
// Bones come from a structured buffer of 48-byte records, or (`typed`) a
// float4 buffer of three elements a bone (r8.x the element).
void AccumulateBone(DXBCTokenWriter& w, uint32_t component, bool first, const DXBCOperand* weight, bool typed)
{
    for (uint32_t row = 0; row < 3; ++row)
    {
        // The first bone loads straight into r1-r3, so these never need clearing; later bones load
        // into r4-r6 and are added from there.
        const DXBCOperand target = first ? DXBCTemp(1 + row) : DXBCTemp(4 + row);
        // The typed buffer is addressed by element, 3 * bone + row, so row 2 of bone 5 is element
        // 17. The structured one takes the bone as its record and 16 * row as the byte offset.
        // Using r8.x here is possible because the vertex id occupies it only in the other mode.
        if (typed)
        {
            w.Instruction(DXBCOpcode::IMad, {DXBCTemp(8).Mask(0x1), DXBCTemp(0).Select(component), DXBCImmediateBits(3),
                                             DXBCImmediateBits(row)});
            w.Instruction(DXBCOpcode::Ld, {target, DXBCTemp(8).Swizzle(0, 0, 0, 0), DXBCResourceRegister(0)});
        }
        else
            w.Instruction(DXBCOpcode::LdStructured, {target, DXBCTemp(0).Select(component), DXBCImmediateBits(16 * row),
                                                     DXBCResourceRegister(0)});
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
    // Dp3 leaves out each row's fourth component, so a direction is rotated and scaled but not
    // translated. The swizzles repeat z in the unused slot.
    for (uint32_t row = 0; row < 3; ++row)
        w.Instruction(DXBCOpcode::Dp3, {DXBCTemp(7).Select(row), DXBCTemp(1 + row).Swizzle(0, 1, 2, 2),
                                        DXBCInput(input).Swizzle(0, 1, 2, 2)});
}

// Where a skinned value goes: the structured buffer u0 at the vertex's
// record and byte offset, or the output register for stream output.
struct SkinningSink
{
    bool streamOut;
    // Callers pass both the byte offset and the output register, and one of them goes unused.
    // Without stream output, r8.x must already hold the vertex id.
    void Store(DXBCTokenWriter& w, uint32_t mask, uint32_t offset, uint32_t output, const DXBCOperand& value) const
    {
        if (streamOut)
            w.Instruction(DXBCOpcode::Mov, {DXBCOutput(output).Mask(mask), value});
        else
            w.Instruction(DXBCOpcode::StoreStructured,
                          {DXBCUnorderedAccess(0).Mask(mask), DXBCTemp(8).Select(0), DXBCImmediateBits(offset), value});
    }
};
} // namespace

bool SkinningFormatHasNormal(int format)
{
    return format == 1 || format == 2;
}

bool SkinningFormatHasTangent(int format)
{
    return format == 2 || format == 3;
}

uint32_t SkinningOutputStride(int format)
{
    // Formats 0 to 3 give 12, 24, 40 and 28 bytes. This must match the offsets that
    // WriteSkinningProgram stores at, since it is also the stride declared for u0.
    return 12 + (SkinningFormatHasNormal(format) ? 12 : 0) + (SkinningFormatHasTangent(format) ? 16 : 0);
}

int SkinningBonesPerVertex(int variant)
{
    // Variants other than 0 and 1 all mean four bones.
    return variant == 0 ? 1 : variant == 1 ? 2 : 4;
}

namespace
{
std::vector<uint8_t> WriteSkinningProgram(int format, int variant, bool streamOut)
{
    const SkinningSink sink = {streamOut};
    const int bones = SkinningBonesPerVertex(variant);
    const SkinningInputs in = AssignInputs(format, bones, streamOut);
    // The Direct3D 11 skin stream's indices are signed integers.
    const uint32_t indexType = streamOut ? kDXBCComponentSInt : kDXBCComponentUInt;
    std::vector<DXBCSignatureElement> inputs;
    inputs.push_back({"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0x7, 0x7});
    if (SkinningFormatHasNormal(format))
        inputs.push_back({"NORMAL", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.normal, 0x7, 0x7});
    if (SkinningFormatHasTangent(format))
        inputs.push_back({"TANGENT", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.tangent, 0xF, 0xF});
    if (!streamOut)
        inputs.push_back({"SV_VertexID", 0, kDXBCSystemValueVertexId, kDXBCComponentUInt, in.vertexId, 0x1, 0x1});
    if (bones == 1)
        inputs.push_back({"BONEINDEX", 0, kDXBCSystemValueNone, indexType, in.indices, 0x1, 0x1});
    else
    {
        inputs.push_back({"BLENDWEIGHT", 0, kDXBCSystemValueNone, kDXBCComponentFloat, in.weights, BoneMask(bones),
                          BoneMask(bones)});
        inputs.push_back(
            {"BLENDINDICES", 0, kDXBCSystemValueNone, indexType, in.indices, BoneMask(bones), BoneMask(bones)});
    }

    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    // Both forms describe the same 48 bytes per bone, as three float4 elements or as one record,
    // and must match the load that AccumulateBone emits.
    if (streamOut)
        w.DeclareResource(0, DXBCResourceDimension::Buffer);
    else
        w.DeclareStructuredResource(0, 48);
    if (!streamOut)
        w.DeclareStructuredUnorderedAccess(0, SkinningOutputStride(format));
    w.DeclareInput(0, 0x7);
    if (SkinningFormatHasNormal(format))
        w.DeclareInput(in.normal, 0x7);
    if (SkinningFormatHasTangent(format))
        w.DeclareInput(in.tangent, 0xF);
    if (!streamOut)
        w.DeclareInputSystemValue(in.vertexId, 0x1, kDXBCNameVertexId);
    if (bones > 1)
        w.DeclareInput(in.weights, BoneMask(bones));
    w.DeclareInput(in.indices, BoneMask(bones));
    // Stream output: "POSITION", then "TEXCOORD" 0 the normal and the
    // tangent as the next "TEXCOORD", in consecutive registers.
    std::vector<DXBCSignatureElement> outputs;
    if (streamOut)
    {
        outputs.push_back({"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0x7, 0});
        if (SkinningFormatHasNormal(format))
            outputs.push_back({"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x7, 0});
        // The size is read before the push. After a normal it is 2, giving index 1 in register 2;
        // without one it is 1, giving index 0 in register 1.
        if (SkinningFormatHasTangent(format))
            outputs.push_back({"TEXCOORD", static_cast<uint32_t>(outputs.size() - 1), kDXBCSystemValueNone,
                               kDXBCComponentFloat, static_cast<uint32_t>(outputs.size()), 0xF, 0});
        for (const DXBCSignatureElement& output : outputs)
            w.DeclareOutput(output.reg, output.mask);
    }
    // Covers r0 to r8; raise it if a helper starts using a higher temporary.
    w.DeclareTemps(9);

    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(BoneMask(bones)), DXBCInput(in.indices)});
    // Has to precede the stores, which use r8.x as the record index.
    if (!streamOut)
        w.Instruction(DXBCOpcode::Mov, {DXBCTemp(8).Select(0), DXBCInput(in.vertexId).Select(0)});
    for (int bone = 0; bone < bones; ++bone)
    {
        // With one bone in.weights is 0, so this operand would name the position; passing null
        // keeps it out of the program.
        const DXBCOperand weight = DXBCInput(in.weights).Select(bone);
        AccumulateBone(w, bone, bone == 0, bones == 1 ? nullptr : &weight, streamOut);
    }
    // The position with w = 1 through the three rows.
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(4).Mask(0x7), DXBCInput(0)});
    // The w of 1 makes Dp4 add each row's fourth component, the translation. r4 is free for this
    // only once all bones are accumulated.
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(4).Select(3), DXBCImmediate(1)});
    for (uint32_t row = 0; row < 3; ++row)
        w.Instruction(DXBCOpcode::Dp4, {DXBCTemp(7).Select(row), DXBCTemp(1 + row), DXBCTemp(4)});
    // Emitted before the directions are transformed, because they overwrite r7.
    sink.Store(w, 0x7, 0, 0, DXBCTemp(7).Swizzle(0, 1, 2, 2));
    // Byte offset and output register advance together: the tangent lands at 24 and o2 after a
    // normal, or at 12 and o1 without one.
    uint32_t offset = 12, output = 1;
    if (SkinningFormatHasNormal(format))
    {
        TransformDirection(w, in.normal);
        sink.Store(w, 0x7, offset, output++, DXBCTemp(7).Swizzle(0, 1, 2, 2));
        offset += 12;
    }
    if (SkinningFormatHasTangent(format))
    {
        TransformDirection(w, in.tangent);
        // TransformDirection writes only r7.xyz, so w is copied from the input before all four
        // components are stored.
        w.Instruction(DXBCOpcode::Mov, {DXBCTemp(7).Select(3), DXBCInput(in.tangent).Select(3)});
        sink.Store(w, 0xF, offset, output, DXBCTemp(7));
    }
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs.data();
    parts.inputCount = inputs.size();
    // Without stream output this vector is empty; the count of 0 keeps the signature writer from
    // reading through the pointer.
    parts.outputs = outputs.data();
    parts.outputCount = outputs.size();
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}
} // namespace

std::vector<uint8_t> WriteSkinningVertexProgram(int format, int variant)
{
    return WriteSkinningProgram(format, variant, false);
}

std::vector<uint8_t> WriteStreamOutSkinningProgram(int format, int variant)
{
    return WriteSkinningProgram(format, variant, true);
}
