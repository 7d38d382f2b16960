/*
 * Builds complete shader containers in memory from signature elements and a token stream, and
 * holds four small built-in programs written token by token. Each built-in program records
 * declarations and instructions in a DXBCTokenWriter, then gives its signatures to Assemble, which
 * appends the closing Ret, finishes the stream and calls WriteDXBCProgram. There the signatures
 * become byte chunks and are joined with the tokens. A register used by the code appears both in a
 * declaration and in a signature element, and the two must agree on number and mask.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"

#include <algorithm>
#include <iterator>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"

std::vector<uint8_t> WriteDXBCProgram(const DXBCProgramParts& parts)
{
    // The chunks below hold pointers into these two vectors, so both have to stay alive until
    // WriteDXBCContainer returns.
    const std::vector<uint8_t> inputs = WriteDXBCSignature(parts.inputs, parts.inputCount);
    const std::vector<uint8_t> outputs = WriteDXBCSignature(parts.outputs, parts.outputCount);
    // Precondition: parts.tokens is not null. An empty stream is accepted and takes the shader
    // model 4 name, since major is then 0.
    const std::vector<uint32_t>& tokens = *parts.tokens;
    // The version token's major number picks the chunk's name.
    const uint32_t major = tokens.empty() ? 0 : (tokens[0] >> 4) & 0xF;
    // A version token whose low byte is 0x50 gives (0x50 >> 4) & 0xF = 5 and so the shader model 5
    // name. Chunk sizes are in bytes, so 10 tokens make 40.
    const DXBCChunk chunks[3] = {
        {kDXBCInputSignature, inputs.data(), static_cast<uint32_t>(inputs.size())},
        {kDXBCOutputSignature, outputs.data(), static_cast<uint32_t>(outputs.size())},
        {major >= 5 ? kDXBCShaderModel5 : kDXBCShaderModel4, reinterpret_cast<const uint8_t*>(tokens.data()),
         static_cast<uint32_t>(tokens.size() * 4)},
    };
    return WriteDXBCContainer(chunks, 3);
}

std::vector<uint8_t> WriteDXBCProgramBlob(const DXBCProgramCounts& counts, const std::vector<uint8_t>& container)
{
    // The order of these bytes is the blob's layout, which puts the container at byte 6.
    const uint8_t head[] = {1,
                            counts.shaderResources,
                            counts.constantBuffers,
                            counts.samplers,
                            counts.unorderedAccess,
                            counts.geometryInput};
    // Sized once and filled: growing a six-byte vector by insert draws a
    // false -Warray-bounds from GCC 12.
    std::vector<uint8_t> blob(sizeof(head) + container.size());
    std::copy(std::begin(head), std::end(head), blob.begin());
    std::copy(container.begin(), container.end(), blob.begin() + sizeof(head));
    return blob;
}

namespace
{
// The last two fields are the mask and the read-write mask. For inputs here the second lists the
// components the code reads; for outputs it lists those left unwritten, so a full float4 output
// has 0 and a two-component one has 0xC.
const DXBCSignatureElement kPosition = {"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0xF};
const DXBCSignatureElement kSvPositionOut = {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0,
                                             0xF,           0};
const DXBCSignatureElement kTarget0 = {"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0};

// Taking the arrays by reference lets the compiler deduce both counts, so they can't drift from
// the tables. Callers must not emit their own Ret. The parts only borrow the caller's arrays and
// the writer's tokens, which outlive the call.
template <size_t In, size_t Out>
std::vector<uint8_t> Assemble(const DXBCSignatureElement (&inputs)[In], const DXBCSignatureElement (&outputs)[Out],
                              DXBCTokenWriter& writer)
{
    writer.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = In;
    parts.outputs = outputs;
    parts.outputCount = Out;
    parts.tokens = &writer.Finish();
    return WriteDXBCProgram(parts);
}
} // namespace

std::vector<uint8_t> WritePassThroughVertexProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareInput(0, 0xF);
    w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCInput(0)});
    const DXBCSignatureElement inputs[] = {kPosition};
    const DXBCSignatureElement outputs[] = {kSvPositionOut};
    return Assemble(inputs, outputs, w);
}

std::vector<uint8_t> WriteConstantColorPixelProgram(float r, float g, float b, float a)
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareOutput(0, 0xF);
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCImmediate(r, g, b, a)});
    // The code declares and reads no input, hence the read mask of 0; the element mirrors the
    // position that the vertex programs here put in register 0.
    const DXBCSignatureElement inputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    const DXBCSignatureElement outputs[] = {kTarget0};
    return Assemble(inputs, outputs, w);
}

std::vector<uint8_t> WriteBlitVertexProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareInput(0, 0xF);
    w.DeclareInput(1, 0x3);
    w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
    w.DeclareOutput(1, 0x3);
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCInput(0)});
    // Only x and y of o1 are written, so the source swizzle repeats y in the two slots that don't
    // matter.
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(1).Mask(0x3), DXBCInput(1).Swizzle(0, 1, 1, 1)});
    const DXBCSignatureElement inputs[] = {kPosition,
                                           {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0x3}};
    const DXBCSignatureElement outputs[] = {kSvPositionOut,
                                            {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0xC}};
    return Assemble(inputs, outputs, w);
}

std::vector<uint8_t> WriteBlitPixelProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareSampler(0);
    w.DeclareResource(0, DXBCResourceDimension::Texture2D);
    // The coordinate sits in v1 because the blit's vertex program writes it to o1; register 0
    // belongs to the position, which this program lists but does not read.
    w.DeclarePixelInput(1, 0x3, DXBCInterpolation::Linear);
    w.DeclareOutput(0, 0xF);
    w.Instruction(DXBCOpcode::Sample,
                  {DXBCOutput(0), DXBCInput(1).Swizzle(0, 1, 1, 1), DXBCResourceRegister(0), DXBCSamplerRegister(0)});
    const DXBCSignatureElement inputs[] = {{"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0},
                                           {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0x3}};
    const DXBCSignatureElement outputs[] = {kTarget0};
    return Assemble(inputs, outputs, w);
}
