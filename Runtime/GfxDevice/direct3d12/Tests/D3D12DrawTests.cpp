// Programs the composer writes, created, bound and drawn through the Direct3D
// 12 device on lavapipe under the validation layer, the pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GpuProgram.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12SwapChain.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/SpirvLowering.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"
#include "Tools/Shaders/ShaderProgramParameters.h"

namespace
{
// Width and height of the square target. A row of 64 four-byte texels is exactly 256 bytes, the
// row alignment D3D12 asks of texture copies into buffers, so the readback rows need no padding.
// The pitch of 256, the literal 64.0 in the lowering shaders and the sampled pixel positions all
// depend on this size and must change with it.
constexpr int kSize = 64;

// The composer's program pair of the unlit colour shader.
bool UnlitPrograms(D3DProgramPair& pair)
{
    // The device under test is D3D12, but the programs are filed under the D3D11 platform key. The
    // lookup takes the first variant of each stage in the first pass. The pair is written after
    // both stages are found, so a false result leaves it as the caller passed it.
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    AddD3DPrograms(text);
    const ShaderPassText& pass = text.subShaders[0].passes[0];
    const auto vertex = pass.stages[kShaderStageVertex][0].programs.find(kShaderPlatformD3D11);
    const auto pixel = pass.stages[kShaderStageFragment][0].programs.find(kShaderPlatformD3D11);
    if (vertex == pass.stages[kShaderStageVertex][0].programs.end() ||
        pixel == pass.stages[kShaderStageFragment][0].programs.end())
        return false;
    pair.vertex = vertex->second;
    pair.pixel = pixel->second;
    return true;
}

// The packed values of the unlit pixel program: no loose values, "_Color"
// (the first value of "$Globals") and no textures.
std::vector<uint8_t> ColorValues(const GpuProgramParameters& parameters, const float color[4])
{
    // The stream is a run of 32-bit words: a section end, the header and four floats of the
    // colour, a section end and a zero. With one match that is 1 + 1 + 4 + 1 + 1 = 8 words, or 32
    // bytes. If no value has the name, the header and floats are left out and the stream is three
    // words.
    std::vector<uint8_t> stream;
    auto word = [&](uint32_t value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        stream.insert(stream.end(), bytes, bytes + 4);
    };
    word(kPackedValueSectionEnd);
    // Values are matched by numeric id, so the name has to resolve through the same name table
    // that was installed when the parameters were built.
    const int32_t colorId = ResolveShaderPropertyName("_Color");
    // The pixel program must have at least one constant buffer, as the first is read without
    // asking for the count.
    const DynamicArray<ValueParameter>& values = parameters.constantBuffers[0].values;
    for (size_t i = 0; i < values.Size(); ++i)
        if (values[i].nameId == colorId)
        {
            // The header word carries 1 in its upper half and the value's index within the buffer
            // in its lower half: index 2 would give 0x00010002.
            word((1u << 16) | uint32_t(i));
            for (int c = 0; c < 4; ++c)
            {
                // The float's bits are copied unchanged into an integer. A numeric conversion
                // would turn 0.5 into 0.
                uint32_t bits;
                memcpy(&bits, &color[c], 4);
                word(bits);
            }
        }
    word(kPackedValueSectionEnd);
    word(0);
    return stream;
}

// The rows of a kSize x kSize texture (its first subresource, read through
// a footprint of `format`), 256 bytes apart, from the top.
std::vector<uint8_t> ReadTexture(GfxDeviceD3D12& device, ID3D12Resource* texture, DXGI_FORMAT format,
                                 D3D12_RESOURCE_STATES after)
{
    // D3D12 wants the row pitch of a buffer footprint to be a multiple of 256. Two-byte texels
    // fill just the first 128 bytes of each row, four-byte texels fill it whole, so callers step
    // between rows by 256 and not by the texel size times the width.
    const uint32_t pitch = 256;
    std::vector<uint8_t> rows(size_t(pitch) * kSize);
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(rows.size());
    D3D12GraphicsContext* context = device.GetCurrentContext();
    // The transition has to be recorded before the copy that reads the texture. The state the
    // caller wants afterwards is recorded behind the copy, and is skipped when it is the copy
    // source state the texture already has.
    context->TrackResourceState(texture, D3D12_RESOURCE_STATE_COPY_SOURCE);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = texture;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint.Footprint = {format, kSize, kSize, 1, pitch};
    context->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    if (after != D3D12_RESOURCE_STATE_COPY_SOURCE)
        context->TrackResourceState(texture, after);
    // Up to here the copy is only recorded. Finish has to come before Map, or the processor could
    // read the buffer before the GPU has written it.
    device.Finish();
    void* mapped = nullptr;
    const D3D12_RANGE all = {0, rows.size()};
    // If mapping fails the rows keep the zeros they were created with, and the caller's comparison
    // of pixels shows the failure.
    if (SUCCEEDED(readback->Map(0, &all, &mapped)))
    {
        memcpy(rows.data(), mapped, rows.size());
        readback->Unmap(0, nullptr);
    }
    // A command list does not keep the resources it names alive, so the buffer may be released
    // only now that the device has finished the copy.
    readback->Release();
    return rows;
}

// The back buffer's pixels, rows from the top, as RGBA words.
std::vector<uint32_t> ReadBackBuffer(GfxDeviceD3D12& device)
{
    // The buffer is picked by the swap chain's current index, so the pixels have to be read before
    // another present moves on to the next buffer. It is left in the copy source state.
    ID3D12Resource* buffer = device.GetSwapChain()->GetBackBuffer(device.GetSwapChain()->GetCurrentIndex());
    const std::vector<uint8_t> rows =
        ReadTexture(device, buffer, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_STATE_COPY_SOURCE);
    std::vector<uint32_t> pixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        memcpy(&pixels[size_t(y) * kSize], rows.data() + size_t(y) * 256, kSize * 4);
    return pixels;
}

// Eight digits with the highest byte first. Red is the lowest byte of a pixel word, so the text
// reads alpha, blue, green, red: the colour (255, 128, 64, 255) prints as ff4080ff. The 16
// characters hold the eight digits and the terminator.
std::string Hex(uint32_t rgba)
{
    char text[16];
    snprintf(text, sizeof(text), "%08x", rgba);
    return text;
}

// Runs in the child process and checks nothing itself: results are reported under names that the
// parent test compares. One vertex buffer, declaration and stream serve all the draws. The
// triangle always covers the whole of clip space, so the viewport decides which pixels a draw
// colours, and the viewports are laid out so that orange, green, yellow and the blue clear can be
// told apart in a single readback.
void RunDraw(GfxDeviceD3D12& device)
{
    D3DProgramPair pair;
    ReportGLChildValue("composed", UnlitPrograms(pair) ? 1 : 0);
    const GpuProgramMakers& makers = GetGpuProgramMakers();
    GpuProgram* vertex = makers.d3d12(pair.vertex.programType, pair.vertex.code.data(), pair.vertex.code.size());
    GpuProgram* pixel = makers.d3d12(pair.pixel.programType, pair.pixel.code.data(), pair.pixel.code.size());
    GpuProgramParameters* vertexParameters = ParametersOf(pair.vertex);
    GpuProgramParameters* pixelParameters = ParametersOf(pair.pixel);
    ReportGLChildValue("bytecode", static_cast<D3D12GpuProgram*>(vertex)->bytecodeLength != 0 &&
                                           static_cast<D3D12GpuProgram*>(pixel)->bytecodeLength != 0
                                       ? 1
                                       : 0);

    device.ResizeWindowSwapChain(kSize, kSize);
    // A present makes the swap chain's buffers the device's back buffer.
    device.PresentFrame();
    // Fetched after the present above, since that is what ties the surface to the swap chain's
    // buffers. The pointer is used again for the depth cases further down.
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
    const ColorRGBA blue = {0.0f, 0.0f, 1.0f, 1.0f};
    device.Clear(1, &blue, 1.0f, 0);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    device.SetViewMatrix(&identity);
    device.SetProjectionMatrix(&identity);
    // Columns 0 to 31 over the full height. The right half keeps the blue clear until the later
    // draws give it their own viewports.
    const RectInt left = {0, 0, kSize / 2, kSize};
    device.SetViewport(&left);

    const float orange[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const std::vector<uint8_t> values = ColorValues(*pixelParameters, orange);
    // The three arrays are indexed by shader stage: slot 0 stays null, the vertex stage takes slot
    // 1 and the pixel stage slot 2. The vertex stage gets no values. The pixel slot points into a
    // vector, which therefore has to stay alive and unresized while the pointer is in use.
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, vertexParameters, pixelParameters};
    const uint8_t* stageValues[kShaderStageCount] = {nullptr, nullptr, values.data()};
    device.SetShaders(programs, parameters, stageValues);
    // One digit per stage in the order vertex, fragment, geometry, so "110" means the first two
    // are bound and no geometry program is.
    ReportGLChildValue("active", std::to_string(device.IsShaderActive(kShaderStageVertex)) +
                                     std::to_string(device.IsShaderActive(kShaderStageFragment)) +
                                     std::to_string(device.IsShaderActive(kShaderStageGeometry)));

    // One triangle over the whole target (its corners outside it).
    const float corners[9] = {-1.0f, -1.0f, 0.5f, 3.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = 1;
    GfxBuffer* vertices = device.CreateBuffer(desc, corners, 0);
    const uint8_t channels[32] = {0, 0, 0, 3};
    VertexDeclaration* declaration =
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    // The stride is 12 bytes, three floats of position, so the 36 bytes of the corners make three
    // vertices.
    const VertexStreamSource stream = {vertices, 12};
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    // A reference to the live counters, whereas the line after it takes a copy. Subtracting the
    // copy later gives what the draws in between added, whatever was counted before.
    GfxDeviceStats::Counters& stats = device.GetFrameStats().GetCounters();
    const GfxDeviceStats::Counters before = stats;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    // Taken between two identical draws, so that the difference reported below counts just the
    // state the second one applied, which is expected to be 0. Both draws still count, giving "2 2
    // 2" for draw calls, batches and triangles.
    const uint32_t applied = device.GetAppliedStateCount();
    // The same state again records nothing but the draw.
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    ReportGLChildValue("reapplied", device.GetAppliedStateCount() - applied);
    ReportGLChildValue("drawStats", std::to_string(stats.drawCalls - before.drawCalls) + " " +
                                        std::to_string(stats.batches - before.batches) + " " +
                                        std::to_string(stats.triangles - before.triangles));

    // Quads of 6 indices count 2 triangles; three ranges add three draw calls
    // and one batch; an instance count of 0 draws one instance.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 1};
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(indices);
    indexDesc.target = 2;
    GfxBuffer* indexBuffer = device.CreateBuffer(indexDesc, indices, 0);
    // Three ranges over the same six indices in one call: 3 draw calls, 1 batch, 3 x 2 = 6
    // triangles and 3 x 3 = 9 vertices, reported as "3 1 6 9". The orange program and left
    // viewport are still set, so these draws repaint the same pixels and leave the picture
    // unchanged.
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& r : ranges)
    {
        r.topology = 2;
        r.indexCount = 6;
        r.vertexCount = 3;
    }
    const GfxDeviceStats::Counters quadsBefore = stats;
    device.DrawBuffers(indexBuffer, &stream, 1, ranges, 3, declaration, 1);
    ReportGLChildValue("quadStats", std::to_string(stats.drawCalls - quadsBefore.drawCalls) + " " +
                                        std::to_string(stats.batches - quadsBefore.batches) + " " +
                                        std::to_string(stats.triangles - quadsBefore.triangles) + " " +
                                        std::to_string(stats.vertices - quadsBefore.vertices));

    // A chunk of the dynamic geometry buffer (the same triangle) in green on
    // the lower right quarter.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> greenValues = ColorValues(*pixelParameters, green);
    // Only the pixel stage's values change. The programs are set again with them, because the
    // colour reaches the device through SetShaders.
    stageValues[kShaderStageFragment] = greenValues.data();
    device.SetShaders(programs, parameters, stageValues);
    // The engine counts y from the bottom, so this covers columns 32 to 63 and engine rows 0 to
    // 31, which are the buffer's rows 32 to 63 from the top.
    const RectInt lowerRight = {kSize / 2, 0, kSize / 2, kSize / 2};
    device.SetViewport(&lowerRight);
    DynamicGeometryBuffer* geometry = device.GetDynamicGeometryBuffer();
    DynamicGeometryChunkHandle chunk;
    // Asks for three vertices of 12 bytes, the exact size of the corners copied in. The vertices
    // are written first, the chunk is then released with the number really used, and drawn last.
    // If no chunk is handed out nothing is drawn, the area stays blue and the parent's check of
    // the green pixel fails.
    if (geometry != nullptr && geometry->GetChunk(12, 3, 0, 0, &chunk))
    {
        memcpy(chunk.vertexData, corners, sizeof(corners));
        geometry->ReleaseChunk(chunk, 3, 0);
        geometry->DrawChunk(chunk, 1, 1, declaration, nullptr, 0);
    }

    // An indirect draw of the triangle (3 vertices, 1 instance) in yellow on
    // the top right corner.
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> yellowValues = ColorValues(*pixelParameters, yellow);
    stageValues[kShaderStageFragment] = yellowValues.data();
    device.SetShaders(programs, parameters, stageValues);
    // Columns 48 to 63 and engine rows 48 to 63. This leaves a blue gap above the green quarter
    // and beside the yellow corner, where the two "outside" pixels are taken.
    const RectInt corner = {kSize * 3 / 4, kSize * 3 / 4, kSize / 4, kSize / 4};
    device.SetViewport(&corner);
    // The engine's id of a compute buffer is its handle's word.
    constexpr int32_t kArgumentsId = 77;
    // The handle wraps the same number that the indirect draw passes as its buffer id. The two
    // must agree for the draw to find its arguments.
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(kArgumentsId))};
    // The order is that of D3D12's draw arguments: vertices per instance, instances, first vertex,
    // first instance. Four words of 4 bytes match the buffer's 4 elements of 4 bytes, and the draw
    // reads them from offset 0.
    const uint32_t draw[4] = {3, 1, 0, 0};
    device.CreateComputeBuffer(arguments, 4, 4, 0x100);
    device.SetComputeBufferData(arguments, draw, sizeof(draw));
    device.DrawBuffersIndirect(nullptr, &stream, 1, declaration, 1, 0, DeviceBufferId{kArgumentsId}, 0);

    // A geometry program that takes triangles refuses a strip, logged once.
    const std::vector<uint8_t> geometryBlob = WriteDXBCProgramBlob({0, 0, 0, 0, 3}, WritePassThroughVertexProgram());
    GpuProgram* geometryProgram =
        makers.d3d12(20, reinterpret_cast<const char*>(geometryBlob.data()), geometryBlob.size());
    programs[kShaderStageGeometry] = geometryProgram;
    device.SetShaders(programs, parameters, stageValues);
    // The same three vertices with only the topology changed. The draw is issued twice so that the
    // count of refusals (2) can be told from the single log line, and the draw call counter has to
    // stay where it was, hence "2 0".
    DrawBuffersRange strip = range;
    strip.topology = 1;
    const GfxDeviceStats::Counters stripBefore = stats;
    device.DrawBuffers(nullptr, &stream, 1, &strip, 1, declaration, 1);
    device.DrawBuffers(nullptr, &stream, 1, &strip, 1, declaration, 1);
    ReportGLChildValue("rejected", std::to_string(device.GetRejectedTopologyCount()) + " " +
                                       std::to_string(stats.drawCalls - stripBefore.drawCalls));
    programs[kShaderStageGeometry] = nullptr;

    // One readback serves all the draws so far, so they must not overlap one another except where
    // the same colour is painted again.
    const std::vector<uint32_t> pixels = ReadBackBuffer(device);
    // Rows from the top; the engine's y = 32 is row 31 of a 64-row buffer.
    ReportGLChildValue("inside", Hex(pixels[size_t(kSize - 1 - 32) * kSize + 10]));
    // Column 40, engine row 50: right of the orange half, above the green quarter and left of the
    // yellow corner, so the clear colour has to be there.
    ReportGLChildValue("outside", Hex(pixels[size_t(kSize - 1 - 50) * kSize + 40]));
    // Engine row 32 is the first row above the green quarter, which ends at row 31, so this pixel
    // also catches a viewport that is one row too tall.
    ReportGLChildValue("rightHalf", Hex(pixels[size_t(kSize - 1 - 32) * kSize + 50]));
    ReportGLChildValue("indirect", Hex(pixels[size_t(kSize - 1 - 56) * kSize + 56]));
    ReportGLChildValue("chunk", Hex(pixels[size_t(kSize - 1 - 10) * kSize + 50]));

    // The bytecode library's own pass-through vertex and constant-colour
    // pixel programs draw the same triangle on the left half of a blue target.
    GpuProgram* libraryPrograms[kShaderStageCount] = {};
    const std::vector<uint8_t> libraryBlobs[2] = {
        WriteDXBCProgramBlob({}, WritePassThroughVertexProgram()),
        WriteDXBCProgramBlob({}, WriteConstantColorPixelProgram(1.0f, 0.5f, 0.25f, 1.0f))};
    for (int i = 0; i < 2; ++i)
        libraryPrograms[kShaderStageVertex + i] = makers.d3d12(
            i == 0 ? 16 : 18, reinterpret_cast<const char*>(libraryBlobs[i].data()), libraryBlobs[i].size());
    // An empty parameter set, finalized before use and shared by both stages. It lives on the
    // stack, so unlike the parameters of the composed programs it is not deleted at the end.
    GpuProgramParameters noParameters;
    noParameters.Finalize();
    GpuProgramParameters* libraryParameters[kShaderStageCount] = {nullptr, &noParameters, &noParameters};
    const uint8_t* noValues[kShaderStageCount] = {};
    // Wipes the orange, green and yellow of the earlier draws. Without it the left half would
    // already be orange, and a library program that drew nothing would still pass.
    device.Clear(1, &blue, 1.0f, 0);
    device.SetViewport(&left);
    device.SetShaders(libraryPrograms, libraryParameters, noValues);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    const std::vector<uint32_t> libraryPixels = ReadBackBuffer(device);
    ReportGLChildValue("libraryInside", Hex(libraryPixels[size_t(kSize - 1 - 32) * kSize + 10]));
    ReportGLChildValue("libraryOutside", Hex(libraryPixels[size_t(kSize - 1 - 32) * kSize + 50]));

    // A random-write buffer at u1: each pixel of the left half stores
    // x + 1000 at word x; the right half's words stay 0.
    DXBCTokenWriter writer(DXBCProgramType::Pixel);
    // The program is put together token by token: declarations first, then instructions. The slot,
    // input and output declared here have to agree with the signatures below and with the slot the
    // buffer is bound to.
    writer.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    writer.DeclareRawUnorderedAccess(1);
    writer.DeclarePixelInputSystemValue(0, 0x1, kDXBCNamePosition, DXBCInterpolation::LinearNoPerspective);
    writer.DeclareOutput(0, 0xF);
    writer.DeclareTemps(1);
    writer.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCImmediate(1.0f, 0.5f, 0.25f, 1.0f)});
    // The position is at the pixel's centre, so truncating gives the column: 5.5 becomes 5. The
    // column stays in the first component of the temporary.
    writer.Instruction(DXBCOpcode::FToU, {DXBCTemp(0).Mask(0x1), DXBCInput(0).Select(0)});
    // The byte address goes into the second component, as raw stores are addressed in bytes:
    // column 5 gives 5 x 4 = 20, which is word 5.
    writer.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x2), DXBCTemp(0).Select(0), DXBCImmediateBits(2)});
    // This overwrites the column with the value to store, so it has to follow the shift that still
    // needs the column. Column 5 ends as 1005 at byte 20.
    writer.Instruction(DXBCOpcode::IAdd, {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(0), DXBCImmediateBits(1000)});
    writer.Instruction(DXBCOpcode::StoreRaw,
                       {DXBCUnorderedAccess(1).Mask(0x1), DXBCTemp(0).Select(1), DXBCTemp(0).Select(0)});
    writer.Instruction(DXBCOpcode::Ret, {});
    const DXBCSignatureElement positionIn[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0x1}};
    const DXBCSignatureElement targetOut[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};
    // The parts hold pointers to the two signature arrays and to the writer's tokens, so all three
    // must still exist when the program is written out on the next line.
    DXBCProgramParts parts = {positionIn, 1, targetOut, 1, &writer.Finish()};
    const std::vector<uint8_t> writingBlob = WriteDXBCProgramBlob({0, 0, 0, 2, 0}, WriteDXBCProgram(parts));
    libraryPrograms[kShaderStageFragment] =
        makers.d3d12(18, reinterpret_cast<const char*>(writingBlob.data()), writingBlob.size());
    constexpr int32_t kWrittenId = 88;
    const ComputeBufferHandle written = {reinterpret_cast<void*>(uintptr_t(kWrittenId))};
    // One 4-byte word per column, 256 bytes in all. The 64 pixels of a column all store the same
    // value in the same word, so the order in which they run does not matter.
    device.CreateComputeBuffer(written, kSize, 4, 1);
    const std::vector<uint32_t> zeros(kSize, 0);
    // The words of the right half are never stored to, so their expected 0 has to come from this
    // upload.
    device.SetComputeBufferData(written, zeros.data(), zeros.size() * 4);
    // Slot 1 is the slot the pixel program declares. The buffer is bound ahead of the draw and
    // unbound straight after it, and the two queries around this give the "10" at the start of the
    // report.
    device.SetRandomWriteTargetBuffer(1, written);
    const bool bound = device.HasRandomWriteTargets();
    device.SetShaders(libraryPrograms, libraryParameters, noValues);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    device.ClearRandomWriteTargets();
    // Filled with a pattern that is neither 0 nor a stored value, so that a readback which writes
    // nothing cannot pass for the zeros of the right half.
    std::vector<uint32_t> words(kSize, 0xEEEEEEEE);
    device.GetComputeBufferData(written, words.data(), words.size() * 4);
    ReportGLChildValue("randomWrite", std::to_string(bound) + std::to_string(device.HasRandomWriteTargets()) + " " +
                                          std::to_string(words[0]) + " " + std::to_string(words[31]) + " " +
                                          std::to_string(words[32]) + " " + std::to_string(words[63]));
    device.DestroyComputeBuffer(written);

    // Depth is reversed: the engine's 0 is stored as 1, on a 16-bit surface
    // (0xffff) and on a float one (1.0).
    struct DepthCase
    {
        const char* name;
        int32_t format;
        uint32_t flags;
        // The format the copied texels are laid out in: 2 bytes each for the 16-bit case and 4
        // bytes for the float one. It has to agree with the texel size worked out from the format
        // number in the loop.
        DXGI_FORMAT footprint;
    };
    constexpr DepthCase depthCases[] = {{"depth", 1, 0, DXGI_FORMAT_R16_TYPELESS},
                                        {"floatDepth", 2, 0x8, DXGI_FORMAT_R32_TYPELESS}};
    for (const DepthCase& c : depthCases)
    {
        RenderSurfaceHandle depth =
            device.CreateRenderDepthSurface(DeviceTextureId{901}, kSize, kSize, 1, 1, 2, c.format, c.flags);
        // The depth surface is bound together with the colour surface, because the clear and the
        // resolve below act on whatever depth is active.
        SetRenderTargetsFromSurfaces(device, 1, &color, depth.object, 0, -1, -1, 0);
        device.Clear(2, nullptr, 0.0f, 0);
        // The active depth copied into a twin surface: the twin is what is
        // read, so the copy shows too.
        RenderSurfaceHandle twin =
            device.CreateRenderDepthSurface(DeviceTextureId{902}, kSize, kSize, 1, 1, 2, c.format, c.flags);
        device.ResolveDepthIntoTexture({}, twin);
        // Without a resource nothing is reported for this case, and the parent then misses the
        // expected text.
        if (ID3D12Resource* depthResource = GetD3D12SurfaceResource(twin.object))
        {
            const std::vector<uint8_t> rows =
                ReadTexture(device, depthResource, c.footprint, D3D12_RESOURCE_STATE_DEPTH_WRITE);
            const size_t texel = c.format == 1 ? 2 : 4;
            std::string text;
            // Two texels are read as byte offsets: the first one, and row 40, column 50. The
            // second is 10240 + 100 = 10340 with 2-byte texels and 10240 + 200 = 10440 with 4-byte
            // ones. Both should hold the cleared depth.
            for (const size_t at : {size_t(0), 256 * 40 + texel * 50})
            {
                uint16_t unorm = 0;
                float value = 0.0f;
                // Copies just as many bytes as a texel has, into the variable of the matching
                // type. Cleared depth then prints as 65535 or as 1.000000.
                memcpy(texel == 2 ? static_cast<void*>(&unorm) : static_cast<void*>(&value), rows.data() + at, texel);
                text += (text.empty() ? "" : " ") + (texel == 2 ? std::to_string(unorm) : std::to_string(value));
            }
            ReportGLChildValue(c.name, text);
        }
        // The depth surface is taken off the render targets before it is destroyed, so that the
        // device is not left with a target that no longer exists.
        SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
        device.DestroyRenderSurface(&twin);
        device.DestroyRenderSurface(&depth);
    }

    GpuProgram* none[kShaderStageCount] = {};
    // The order of the teardown matters: the programs are unbound first, then the buffers go, then
    // Finish waits for the GPU, and the program objects that the recorded draws used are deleted
    // last.
    device.SetShaders(none, nullptr, nullptr);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indexBuffer);
    device.DestroyComputeBuffer(arguments);
    device.Finish();
    delete vertex;
    delete pixel;
    delete geometryProgram;
    // Slots that were never filled are null, and deleting a null pointer does nothing.
    for (GpuProgram* program : libraryPrograms)
        delete program;
    delete vertexParameters;
    delete pixelParameters;
}
// A buffer's bytes, copied out on the device.
std::vector<float> ReadBuffer(GfxDeviceD3D12& device, GfxBuffer* buffer, uint32_t bytes)
{
    // Works like the texture readback: transition, copy, transition back, Finish, and only then
    // map. The size is expected to be a multiple of 4, as the result is sized in whole floats
    // while the copy uses the byte count.
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(bytes);
    ID3D12Resource* resource = static_cast<GfxBufferD3D12*>(buffer)->GetResource();
    D3D12GraphicsContext* context = device.GetCurrentContext();
    context->TrackResourceState(resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    context->GetCommandList()->CopyBufferRegion(readback, 0, resource, 0, bytes);
    // Puts the buffer back into a state in which it can be read by later work, now that the copy
    // is recorded.
    context->TrackResourceState(resource, D3D12_RESOURCE_STATE_GENERIC_READ);
    device.Finish();
    std::vector<float> values(bytes / 4);
    void* mapped = nullptr;
    const D3D12_RANGE all = {0, bytes};
    readback->Map(0, &all, &mapped);
    memcpy(values.data(), mapped, bytes);
    readback->Unmap(0, nullptr);
    readback->Release();
    return values;
}

// Lets weights and bone indices share one array of integers: 0.5 becomes 0x3F000000, while an
// index such as 1 stays as it is.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Two vertices skinned on the GPU: by one bone that moves them by (1, 2, 3),
// and by two bones (moving by (1, 2, 3) and (3, 2, 1)) weighted half each.
void RunSkinning(GfxDeviceD3D12& device)
{
    struct Case
    {
        const char* name;
        int32_t bonesPerVertex;
        // With one bone a vertex has a single word, its bone index, so two vertices take 8 bytes.
        // With two bones it has two weights as float bits followed by two indices, so two vertices
        // take 32 bytes.
        std::vector<uint32_t> skin;
    };
    const Case cases[] = {
        {"oneBone", 1, {0, 0}},
        {"twoBones", 2, {FloatBits(0.5f), FloatBits(0.5f), 0, 1, FloatBits(0.5f), FloatBits(0.5f), 0, 1}},
    };
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    bones[1].SetTranslate(Vector3f(3.0f, 2.0f, 1.0f));
    // Expected by hand: one bone adds (1, 2, 3), giving (1, 2, 3) and (2, 1, 3.5). Two bones at
    // half weight add the mean of both moves, (2, 2, 2), giving (2, 2, 2) and (3, 1, 2.5). All
    // these numbers are exact in binary, so the parent can compare printed text.
    const float positions[6] = {0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.5f};
    for (const Case& c : cases)
    {
        GfxBufferDesc vertexDesc;
        vertexDesc.size = sizeof(positions);
        vertexDesc.target = 1;
        GfxBuffer* vertices = device.CreateBuffer(vertexDesc, positions, 0);
        GfxBufferDesc skinDesc;
        skinDesc.size = uint32_t(c.skin.size() * 4);
        skinDesc.target = 1;
        GfxBuffer* skin = device.CreateBuffer(skinDesc, c.skin.data(), 0);
        GfxBufferDesc outputDesc;
        outputDesc.size = sizeof(positions);
        outputDesc.target = 1;
        outputDesc.mode = 3;
        // Created without contents, since the skinning fills it. It has the size of the source
        // positions because two vertices of three floats come out.
        GfxBuffer* output = device.CreateBuffer(outputDesc, nullptr, 0);
        GpuSkinningInfo* info = device.CreateGpuSkinningInfo();
        SkinSourceData data;
        // The count equals the bones per vertex, so the one-bone case passes just the first matrix
        // although the pointer leads to both.
        data.boneCount = c.bonesPerVertex;
        data.boneMatrices = bones;
        // The bone matrices have to be in the skinning info before SkinOnGpu, which takes them
        // from there.
        device.UpdateSkinSourceData(info, &data);
        const SkinOnGpuSource source = {vertices, 12};
        device.SkinOnGpu(&source, skin, info, output, 2, c.bonesPerVertex, c.bonesPerVertex, true);
        std::string text = std::to_string(info->GetBoneCount()) + ":";
        // The report begins with the bone count held by the info and goes on with the six output
        // floats, x, y, z of each vertex in turn.
        for (float value : ReadBuffer(device, output, sizeof(positions)))
            text += " " + std::to_string(value);
        ReportGLChildValue(c.name, text);
        device.DeleteGpuSkinningInfo(info);
        for (GfxBuffer* buffer : {vertices, skin, output})
            device.DeleteBuffer(buffer);
        device.Finish();
    }

    // 20 bones, then 21 (a new buffer of 21 x 48 bytes), then 21 again (the same buffer).
    std::vector<Matrix4x4f> many(21);
    for (Matrix4x4f& m : many)
        m.SetIdentity();
    GpuSkinningInfo* info = device.CreateGpuSkinningInfo();
    SkinSourceData data;
    data.boneMatrices = many.data();
    std::string sizes;
    ID3D12Resource* buffers[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        // Each bone takes 48 bytes, three rows of four floats, so the widths are 20 x 48 = 960,
        // then 21 x 48 = 1008 twice. The matrices' values play no part here, only their number
        // does.
        data.boneCount = i == 0 ? 20 : 21;
        device.UpdateSkinSourceData(info, &data);
        buffers[i] = GetD3D12SkinBoneBuffer(info);
        // The width is asked for at once, while this buffer is the current one, because the next
        // update may replace it. Afterwards only the pointers are compared.
        sizes += (buffers[i] != nullptr ? std::to_string(buffers[i]->GetDesc().Width) : "none") + " ";
    }
    ReportGLChildValue("boneBuffers", sizes + (buffers[1] != buffers[0] ? "new " : "same ") +
                                          (buffers[2] == buffers[1] ? "reused" : "remade"));
    device.DeleteGpuSkinningInfo(info);
    device.Finish();
}
} // namespace

// Pixel programs of functions and control flow the lowering writes as
// several instructions, each colouring the pixel from gl_FragCoord, and the
// same colour worked out here (x, y the pixel's centre over the target's
// size, i its column's number).
struct LoweringCase
{
    // Also the start of the report keys. The child draws the body and the parent works out the
    // expected colour from this same table, so both sides build the key from this name and the
    // pixel's column and row.
    const char* name;
    const char* body; // sets vec4 c from vec2 p, int i
    // A plain function pointer, so the lambdas in the table cannot capture anything and have to
    // compute the colour from x, y and i alone.
    std::array<float, 4> (*expected)(float x, float y, int i);
    bool sampled = false; // reads kLoweringTexture through "tex"
};

// A 2 x 2 RGBA32 texture uploaded through the device: red, green on its
// first row, blue, white on its second.
constexpr uint8_t kLoweringTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
// The same id uploads the texture, binds it for the sampled cases and deletes it at the end of the
// run.
constexpr DeviceTextureId kLoweringTexture{4242};
// Texels are stored row by row, four bytes each: column 1, row 0 starts at byte 4 and gives (0, 1,
// 0, 1).
std::array<float, 4> TexelAt(int column, int row)
{
    const uint8_t* t = kLoweringTexels + (row * 2 + column) * 4;
    return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
}

// Put in front of every pixel case, whether or not its body calls them. The first returns from
// inside a loop: a limit of 0.3 stops at k = 5 with 0.3125, while a limit of 0.9375 or more runs
// the loop out and gives 1. The second returns from inside a switch and reaches its last line
// through the default.
const char kLoweringFunctions[] =
    "float firstAbove(float limit) {\n"
    "    for (int k = 0; k < 16; ++k) { if (float(k) * 0.0625 > limit) return float(k) / 16.0; }\n"
    "    return 1.0;\n"
    "}\n"
    "float caseValue(uint k) {\n"
    "    switch (k) { case 0u: return 0.25; case 1u: return 0.5; default: break; }\n"
    "    return 0.75;\n"
    "}\n";

std::array<float, 4> Mat4Inverse(float x, float y)
{
    // Column 0 of the inverse of the matrix with columns (2, x, 0, 0),
    // (0, 1, y, 0), (0, 0, 1, 0), (x, 0, 0, 1), by Gauss-Jordan elimination,
    // scaled into colour as the program scales it.
    double m[4][8] = {};
    // Written column by column as in GLSL, then turned into rows below, with the identity beside
    // them in the right half. The determinant is 2 whatever x and y are, so an inverse exists for
    // each pixel.
    const double columns[4][4] = {{2, x, 0, 0}, {0, 1, y, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            m[r][c] = columns[c][r];
        m[r][4 + r] = 1;
    }
    for (int c = 0; c < 4; ++c)
    {
        // Takes the row with the largest entry in this column, from row c down, as the pivot. This
        // keeps the division below away from zero and limits rounding.
        int pivot = c;
        for (int r = c; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        std::swap(m[c], m[pivot]);
        const double d = m[c][c];
        for (double& v : m[c])
            v /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                // The factor is saved first, because the inner loop overwrites the entry it comes
                // from when k reaches c.
                const double f = m[r][c];
                for (int k = 0; k < 8; ++k)
                    m[r][k] -= f * m[c][k];
            }
    }
    // Once the left half is the identity, the right half is the inverse and its first column is
    // index 4. By hand that column is (1/2, -x/2, xy/2, 0), so the colour is (0.625, 0.5 - x/8,
    // 0.5 + xy/8, 0.5).
    return {float(m[0][4] * 0.25 + 0.5), float(m[1][4] * 0.25 + 0.5), float(m[2][4] * 0.25 + 0.5),
            float(m[3][4] * 0.25 + 0.5)};
}

// The bodies scale and shift their results so that most of the useful range fits an 8-bit colour
// channel, which stores 0 to 1. Each lambda has to apply the same scaling as the GLSL beside it,
// so a change to one side needs the same change to the other.
const LoweringCase kLoweringCases[] = {
    {"trigonometry",
     "c = vec4(tan(p.x) * 0.5, asin(p.x * 2.0 - 1.0) / 3.2 + 0.5, acos(p.y * 2.0 - 1.0) / 3.2, "
     "atan(p.x * 4.0 - 2.0) / 3.2 + 0.5);",
     [](float x, float y, int) -> std::array<float, 4>
     {
         // Dividing by 3.2, slightly more than pi, keeps the inverse functions inside the channel:
         // asin runs from about -1.571 to 1.571 and lands between 0.009 and 0.991.
         return {std::tan(x) * 0.5f, std::asin(x * 2 - 1) / 3.2f + 0.5f, std::acos(y * 2 - 1) / 3.2f,
                 std::atan(x * 4 - 2) / 3.2f + 0.5f};
     }},
    {"atan2",
     "c = vec4(atan(p.y - 0.5, p.x - 0.5) / 6.4 + 0.5, atan(0.5 - p.y, p.x - 0.5) / 6.4 + 0.5, "
     "atan(p.y - 0.5, 0.5 - p.x) / 6.4 + 0.5, 1.0);",
     [](float x, float y, int) -> std::array<float, 4>
     {
         // Flipping the sign of one argument at a time makes the calls fall into different
         // quadrants at the same pixel. The result lies between -pi and pi, so dividing by 6.4 and
         // adding 0.5 keeps it between 0.009 and 0.991.
         return {std::atan2(y - 0.5f, x - 0.5f) / 6.4f + 0.5f, std::atan2(0.5f - y, x - 0.5f) / 6.4f + 0.5f,
                 std::atan2(y - 0.5f, 0.5f - x) / 6.4f + 0.5f, 1.0f};
     }},
    {"determinant",
     "c = vec4(determinant(mat2(p.x, p.y, 0.5, 1.0)) + 0.5, determinant(mat3(1.0, p.x, 0.0, p.y, 1.0, 0.0, 0.25, "
     "0.0, 0.5)), determinant(mat4(1.0, p.x, 0.0, 0.0, 0.0, 1.0, p.y, 0.0, 0.0, 0.0, 0.5, 0.0, p.x, 0.0, 0.0, "
     "1.0)), 1.0);",
     [](float x, float y, int) -> std::array<float, 4>
     {
         // The mat4's last row is (0, 0, 0, 1): its determinant is that of
         // the upper 3 x 3, lower triangular with diagonal 1, 1, 0.5.
         return {x * 1.0f - 0.5f * y + 0.5f, 0.5f * (1 - x * y), 0.5f, 1.0f};
     }},
    {"inverse2and3",
     "mat2 a = inverse(mat2(2.0, p.x, p.y, 1.0)); mat3 b = inverse(mat3(1.0, 0.0, 0.0, p.x, 1.0, 0.0, 0.0, p.y, "
     "2.0)); c = vec4(a[0][1] + 0.5, a[1][1] * 0.5, b[1][0] + 1.0, b[2][2] + b[1][2] + 0.5);",
     [](float x, float y, int) -> std::array<float, 4>
     {
         // a = (2 y; x 1)^-1 = 1 / (2 - x y) (1 -y; -x 2): a[0][1] is row 1
         // of column 0, -x / det. b's columns (1 0 0), (x 1 0), (0 y 2):
         // b^-1 column 1 = (-x, 1, 0) and column 2 = (x y / 2, -y / 2, 1 / 2).
         const float det = 2 - x * y;
         return {-x / det + 0.5f, 2 / det * 0.5f, -x + 1.0f, 0.5f + 0.0f + 0.5f};
     }},
    {"inverse4",
     "c = inverse(mat4(2.0, p.x, 0.0, 0.0, 0.0, 1.0, p.y, 0.0, 0.0, 0.0, 1.0, 0.0, p.x, 0.0, 0.0, "
     "1.0))[0] * 0.25 + 0.5;",
     [](float x, float y, int) { return Mat4Inverse(x, y); }},
    {"refractFaceforward",
     "vec3 n = vec3(0.0, 1.0, 0.0); vec3 d = normalize(vec3(p.x - 0.5, -1.0, 0.0)); "
     "vec3 r = refract(d, n, 0.5 + p.y); vec3 f = faceforward(n, vec3(0.0, p.x - 0.5, 0.0), n); "
     "c = vec4(r.x + 0.5, r.y + 1.0, f.y * 0.25 + 0.5, 1.0);",
     [](float x, float y, int) -> std::array<float, 4>
     {
         // The normal is (0, 1, 0), so its dot product with the direction is simply dy, and the
         // expected ray needs no z. The ratio of indices runs from about 0.5 to 1.5 down the
         // target.
         const float l = std::sqrt((x - 0.5f) * (x - 0.5f) + 1), dx = (x - 0.5f) / l, dy = -1 / l, eta = 0.5f + y;
         const float d = dy, k = 1 - eta * eta * (1 - d * d);
         float rx = 0, ry = 0;
         // GLSL's refract gives the zero vector when k is negative, which the zeros set above
         // stand for.
         if (k >= 0)
         {
             rx = eta * dx;
             ry = eta * dy - (eta * d + std::sqrt(k));
         }
         // The normal is kept when its dot product with the incident vector is negative and turned
         // round otherwise. Left of the middle the channel is therefore 0.75, right of it 0.25.
         const float fy = (x - 0.5f) < 0 ? 1.0f : -1.0f;
         return {rx + 0.5f, ry + 1.0f, fy * 0.25f + 0.5f, 1.0f};
     }},
    {"switch",
     "float v = 0.0; switch (i % 4u) { case 0u: v = 0.1; break; case 1u: v = 0.3; case 2u: v += 0.2; break; "
     "default: v = 0.9; } c = vec4(v, caseValue(i % 3u), 0.0, 1.0);",
     [](float, float, int i) -> std::array<float, 4>
     {
         // Case 1 has no break and runs into case 2, so it gives 0.3 + 0.2 = 0.5. At column 22 the
         // remainders are 2 and 1, so the colour starts 0.2, 0.5; at column 41 they are 1 and 2,
         // which gives 0.5, 0.75.
         const float v = i % 4 == 0 ? 0.1f : i % 4 == 1 ? 0.5f : i % 4 == 2 ? 0.2f : 0.9f;
         return {v, i % 3 == 0 ? 0.25f : i % 3 == 1 ? 0.5f : 0.75f, 0.0f, 1.0f};
     }},
    {"continueAndReturn",
     "float s = 0.0; for (int k = 0; k < 8; ++k) { if ((k & 1) == 1) continue; if (k > int(i % 8u)) continue; "
     "s += 0.125; } "
     "int n = 0; do { ++n; if (n == 2) continue; } while (n < 3); "
     "c = vec4(s, firstAbove(p.x), float(n) * 0.25, 1.0);",
     [](float x, float, int i) -> std::array<float, 4>
     {
         float s = 0;
         // Stepping by two stands for the program's first continue, and the comparison for its
         // second. Column 22 has 22 % 8 = 6, so k = 0, 2, 4 and 6 count and s is 0.5.
         for (int k = 0; k < 8; k += 2)
             if (k <= i % 8)
                 s += 0.125f;
         float above = 1.0f;
         for (int k = 0; k < 16; ++k)
             if (k * 0.0625f > x)
             {
                 above = k / 16.0f;
                 break;
             }
         // The 0.75 is the do loop's count of 3. A continue there still tests the condition, so at
         // n = 2 the loop goes round once more and ends at 3.
         return {s, above, 0.75f, 1.0f};
     }},
    {"localArrayIndex",
     "float a[4] = float[](0.1, 0.2, 0.3, 0.4); vec2 b[3] = vec2[](vec2(0.0), vec2(0.5), vec2(1.0)); "
     "a[(i + 1u) % 4u] = 0.9; b[i % 3u].y = 0.25; "
     "c = vec4(a[i % 4u], a[(i + 1u) % 4u], b[i % 3u].x, b[(i + 1u) % 3u].y);",
     [](float, float, int i) -> std::array<float, 4>
     {
         // One array stands for both components of b, as each vec2 starts with equal ones. The
         // overwritten elements are not the ones read as originals: column 5 writes a[2] and
         // b[2].y, then reads a[1] = 0.2, a[2] = 0.9, b[2].x = 1 and b[0].y = 0.
         const float a[4] = {0.1f, 0.2f, 0.3f, 0.4f}, b[3] = {0.0f, 0.5f, 1.0f};
         return {a[i % 4], 0.9f, b[i % 3], b[(i + 1) % 3]};
     }},
    // Sampled at the texels' centres (any filter gives the texel) and
    // fetched by number: row 0 of the data is v = 0, at the target's top.
    {"sampledTexture", "c = texture(tex, vec2(p.x < 0.5 ? 0.25 : 0.75, p.y < 0.5 ? 0.25 : 0.75));",
     [](float x, float y, int) { return TexelAt(x < 0.5f ? 0 : 1, y < 0.5f ? 0 : 1); }, true},
    {"fetchedTexture", "c = texelFetch(tex, ivec2(p.x < 0.5 ? 1 : 0, p.y < 0.5 ? 1 : 0), 0);",
     [](float x, float y, int) { return TexelAt(x < 0.5f ? 1 : 0, y < 0.5f ? 1 : 0); }, true},
};

// Vertex programs that move the covering triangle: each case sets vec4 q
// from the position p (whose z is 0.5) and draws a constant colour; the
// cases move the left edge to the target's middle, so only the right half is
// drawn.
struct VertexLoweringCase
{
    const char* name;
    // May use p, q and the helper Shift, which the source built around it declares. Here q starts
    // as p with w set to 1.
    const char* body;
};
// Each body adds p.z + 0.5 = 1 to x, by a different form of assignment, and must leave y, z and w
// alone. The corners move from x = -1, 3, -1 to 0, 4, 0, and the triangle still reaches past the
// right and top edges.
const VertexLoweringCase kVertexLoweringCases[] = {
    {"partialSwizzleCompound", "q.xyz -= vec3(-1.0, 0.0, 0.0) * (p.z + 0.5);"},
    {"partialSwizzleCompoundThroughCall", "q.xz += Shift(p).xz;"},
    {"firstComponentCompound", "q.x += p.z + 0.5;"},
    {"wholeAssignment", "q = vec4(q.xyz + vec3(1.0, 0.0, 0.0) * (p.z + 0.5), q.w);"},
};
// The halves and quarters come from rounding to 8 bits: 0.5 x 255 = 127.5 is stored as 128 and
// 0.25 x 255 = 63.75 as 64.
constexpr uint32_t kVertexLoweringColor = 0xFF4080FF; // (255, 128, 64, 255)

// Two columns lie left of the middle and three right of it, and the rows lie on either side of the
// middle. The text expected from the vertex cases is written for this choice and order, so
// changing the list means changing that text.
constexpr int kLoweringColumns[] = {5, 22, 33, 41, 60};
constexpr int kLoweringRows[] = {10, 50};

// Each case's program drawn over the whole target, its pixels reported as
// "name_x_y" = "r g b a".
void RunLowering(GfxDeviceD3D12& device)
{
    device.ResizeWindowSwapChain(kSize, kSize);
    device.PresentFrame();
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
    const RectInt whole = {0, 0, kSize, kSize};
    device.SetViewport(&whole);
    const float corners[9] = {-1.0f, -1.0f, 0.5f, 3.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = 1;
    GfxBuffer* vertices = device.CreateBuffer(desc, corners, 0);
    const uint8_t channels[32] = {0, 0, 0, 3};
    VertexDeclaration* declaration =
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    const VertexStreamSource stream = {vertices, 12};
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    const GpuProgramMakers& makers = GetGpuProgramMakers();
    const std::vector<uint8_t> vertexBlob = WriteDXBCProgramBlob({}, WritePassThroughVertexProgram());
    GpuProgram* vertex = makers.d3d12(16, reinterpret_cast<const char*>(vertexBlob.data()), vertexBlob.size());
    GpuProgramParameters noParameters;
    noParameters.Finalize();
    // Keeps the programs of all the cases until the end of the run, pixel and vertex programs
    // alike.
    std::vector<GpuProgram*> made;
    device.UploadTexture2D(kLoweringTexture, 2, kLoweringTexels, sizeof(kLoweringTexels), 2, 2, 4, 1, 0, 0, 0);
    for (const LoweringCase& c : kLoweringCases)
    {
        // The pixel's position divided by 64 gives p in the range 0 to 1, at pixel centres: column
        // 5 gives 5.5 / 64. Converting the same position to uint drops the half and gives the
        // column number. The texture is declared for just the cases that sample it.
        const std::string source = std::string("#version 450\nlayout(location = 0) out vec4 fragColor;\n") +
                                   (c.sampled ? "layout(binding = 1) uniform sampler2D tex;\n" : "") +
                                   kLoweringFunctions +
                                   "void main() {\n    vec2 p = gl_FragCoord.xy / 64.0;\n    uint i = "
                                   "uint(gl_FragCoord.x);\n    vec4 c;\n    " +
                                   c.body + "\n    fragColor = c;\n}\n";
        std::string error;
        const std::vector<uint32_t> spirv = CompileVulkanGLSL(source, "frag", &error);
        const SpirvLoweredProgram lowered = LowerSpirvToDXBC(spirv, false);
        // An empty blob stands for a failure in either step, so both error texts are joined. The
        // case is reported under its own "_error" key and skipped, and the remaining cases still
        // run.
        if (lowered.blob.empty())
        {
            ReportGLChildValue((std::string(c.name) + "_error").c_str(), error + lowered.error);
            continue;
        }
        GpuProgram* pixel = makers.d3d12(18, reinterpret_cast<const char*>(lowered.blob.data()), lowered.blob.size());
        GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
        GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &noParameters, &noParameters};
        const uint8_t* noValues[kShaderStageCount] = {};
        const ColorRGBA black = {0.0f, 0.0f, 0.0f, 0.0f};
        // Cleared to zero in all four channels, so that a case which draws nothing cannot pass on
        // the colours the case before it left behind.
        device.Clear(1, &black, 1.0f, 0);
        device.SetShaders(programs, parameters, noValues);
        if (c.sampled)
        {
            const GfxTextureBinding binding = {0, 0, kLoweringTexture};
            device.SetTextures(kShaderStageFragment, 1, &binding);
        }
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        const std::vector<uint32_t> pixels = ReadBackBuffer(device);
        for (const int y : kLoweringRows)
            for (const int x : kLoweringColumns)
            {
                // No flip of y here, unlike in RunDraw: the rows run from the top, gl_FragCoord
                // does too, and the parent computes its y from this same row number.
                const uint32_t rgba = pixels[size_t(y) * kSize + size_t(x)];
                ReportGLChildValue((std::string(c.name) + "_" + std::to_string(x) + "_" + std::to_string(y)).c_str(),
                                   std::to_string(rgba & 0xFF) + " " + std::to_string((rgba >> 8) & 0xFF) + " " +
                                       std::to_string((rgba >> 16) & 0xFF) + " " + std::to_string(rgba >> 24));
            }
        device.Finish();
        made.push_back(pixel);
    }
    std::string error;
    // One constant-colour pixel program, compiled and lowered once, serves all the vertex cases.
    // If it fails, each of those cases reports an error instead of drawing.
    const SpirvLoweredProgram colour =
        LowerSpirvToDXBC(CompileVulkanGLSL("#version 450\nlayout(location = 0) out vec4 fragColor;\n"
                                           "void main() { fragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n",
                                           "frag", &error),
                         false);
    GpuProgram* colourPixel =
        colour.blob.empty() ? nullptr
                            : makers.d3d12(18, reinterpret_cast<const char*>(colour.blob.data()), colour.blob.size());
    for (const VertexLoweringCase& c : kVertexLoweringCases)
    {
        const std::string source = std::string("#version 450\nlayout(location = 0) in vec4 p;\n"
                                               "vec4 Shift(vec4 v) { return vec4(v.z + 0.5, 0.0, 0.0, 0.0); }\n"
                                               "void main() {\n    vec4 q = vec4(p.xyz, 1.0);\n    ") +
                                   c.body + "\n    gl_Position = q;\n}\n";
        // The second argument is true for this vertex program and false for the pixel programs
        // above.
        const SpirvLoweredProgram lowered = LowerSpirvToDXBC(CompileVulkanGLSL(source, "vert", &error), true);
        if (lowered.blob.empty() || colourPixel == nullptr)
        {
            ReportGLChildValue((std::string(c.name) + "_error").c_str(), error + lowered.error + colour.error);
            continue;
        }
        GpuProgram* moved = makers.d3d12(16, reinterpret_cast<const char*>(lowered.blob.data()), lowered.blob.size());
        GpuProgram* programs[kShaderStageCount] = {nullptr, moved, colourPixel};
        GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &noParameters, &noParameters};
        const uint8_t* noValues[kShaderStageCount] = {};
        const ColorRGBA black = {0.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(1, &black, 1.0f, 0);
        device.SetShaders(programs, parameters, noValues);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        const std::vector<uint32_t> pixels = ReadBackBuffer(device);
        std::string drawn;
        // One digit per sampled pixel, the columns of the first row followed by those of the
        // second, ten in all. A pixel counts as drawn when it matches the colour exactly.
        for (const int y : kLoweringRows)
            for (const int x : kLoweringColumns)
                drawn += pixels[size_t(y) * kSize + size_t(x)] == kVertexLoweringColor ? '1' : '0';
        ReportGLChildValue((std::string(c.name) + "_drawn").c_str(), drawn);
        device.Finish();
        made.push_back(moved);
    }
    if (colourPixel != nullptr)
        made.push_back(colourPixel);
    // Deleted at the end: a new program at a freed one's address would find
    // the old one's pipeline.
    for (GpuProgram* program : made)
        delete program;
    delete vertex;
    device.DeleteTexture(kLoweringTexture);
    device.DeleteBuffer(vertices);
}

// Googletest passes over a test whose name starts with DISABLED_ unless told otherwise, so this
// body runs in the child processes that the tests below start by name. Everything it finds out
// goes back through reported values, the output and the exit code.
TEST(D3D12DrawChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    // Installed before the device is created, so that creation already goes through the hook. The
    // seams are scoped and are undone when the test body ends.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    BuildBuiltinShaderParamNames();
    NumberedNames names;
    // The names have to be in place before a scenario runs, because building parameters and
    // packing "_Color" both resolve property names.
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    GfxDevice* made = CreateGfxDeviceD3D12();
    ASSERT_NE(made, nullptr);
    auto* device = static_cast<GfxDeviceD3D12*>(made);
    // The variable picks the scenario and must be set, since a std::string cannot be built from a
    // null pointer. Any other value than the two named here runs the draw scenario.
    if (std::string(getenv("SORVI_D3D12_SCENARIO")) == "skinning")
        RunSkinning(*device);
    else if (std::string(getenv("SORVI_D3D12_SCENARIO")) == "lowering")
        RunLowering(*device);
    else
        RunDraw(*device);
    // The destructor is called by hand and the memory given back under its label, in place of a
    // plain delete. This happens while the hook and the names are still installed, so the teardown
    // runs under them as well.
    device->~GfxDeviceD3D12();
    LabelFree(device, kMemGfxDevice);
    ReportGLChildValue("messengers", hook.created);
}

TEST(D3D12DrawTest, TheComposersUnlitProgramsDrawItsColourInsideTheViewport)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The whole scenario runs twice, each time in a fresh child process, once with no extra
    // argument and once with the given mode. Both must give identical results.
    for (const std::string mode : {"", "-force-gfx-direct"})
    {
        SCOPED_TRACE(mode);
        const GLChildResult r = RunGLChildTest("D3D12DrawChild.DISABLED_Scenario", D3D12Environment("draw", mode));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        EXPECT_EQ(r.Get("messengers"), "1");
        EXPECT_EQ(r.Get("composed"), "1");
        EXPECT_EQ(r.Get("bytecode"), "1");
        EXPECT_EQ(r.Get("active"), "110");
        // (255, 128, 64, 255) inside the left half, the blue clear outside it.
        EXPECT_EQ(r.Get("inside"), "ff4080ff") << r.output;
        EXPECT_EQ(r.Get("outside"), "ffff0000");
        EXPECT_EQ(r.Get("rightHalf"), "ffff0000");
        EXPECT_EQ(r.Get("libraryInside"), "ff4080ff");
        EXPECT_EQ(r.Get("libraryOutside"), "ffff0000");
        // Bound, then cleared; the left half's pixels wrote their words.
        EXPECT_EQ(r.Get("randomWrite"), "10 1000 1031 0 0");
        EXPECT_EQ(r.Get("depth"), "65535 65535");
        EXPECT_EQ(r.Get("floatDepth"), "1.000000 1.000000");
        EXPECT_EQ(r.Get("reapplied"), "0");
        EXPECT_EQ(r.Get("drawStats"), "2 2 2");
        EXPECT_EQ(r.Get("quadStats"), "3 1 6 9");
        // The dynamic geometry chunk drawn green on the lower right quarter.
        EXPECT_EQ(r.Get("chunk"), "ff00ff00");
        EXPECT_EQ(r.Get("indirect"), "ff00ffff");
        EXPECT_EQ(r.Get("rejected"), "2 0");
        const std::string message =
            "d3d12: the given primitive topology does not match the topology expected by the geometry shader.";
        // The second search starts one character behind the first match, so it fails if the
        // message was logged twice. If there is no match at all, npos + 1 wraps to 0, the search
        // simply starts over and finds nothing, and only the first check fails.
        const size_t first = r.output.find(message);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(r.output.find(message, first + 1), std::string::npos);
    }
}

TEST(D3D12DrawTest, TranslatedBonesSkinTwoVerticesExactly)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12DrawChild.DISABLED_Scenario", D3D12Environment("skinning"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("oneBone"), "1: 1.000000 2.000000 3.000000 2.000000 1.000000 3.500000") << r.output;
    EXPECT_EQ(r.Get("twoBones"), "2: 2.000000 2.000000 2.000000 3.000000 1.000000 2.500000") << r.output;
    EXPECT_EQ(r.Get("boneBuffers"), "960 1008 1008 new reused");
}

// The lowering's functions of several instructions, switches, continues,
// returns from loops of called functions and computed indices of local
// arrays, and a texture the device uploaded, sampled and fetched, drawn on
// vkd3d: each pixel within one step of the value worked out on the
// processor.
TEST(D3D12DrawTest, LoweredFunctionsAndControlFlowDrawTheirValues)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The child compiles GLSL at run time, so without the compiler there is nothing to draw and
    // the test is skipped before the child starts.
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const GLChildResult r = RunGLChildTest("D3D12DrawChild.DISABLED_Scenario", D3D12Environment("lowering"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    for (const LoweringCase& c : kLoweringCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(r.Has(std::string(c.name) + "_error")) << r.Get(std::string(c.name) + "_error");
        for (const int y : kLoweringRows)
            for (const int x : kLoweringColumns)
            {
                // Half a pixel is added so that the expected value is worked out at the pixel's
                // centre, where gl_FragCoord lies. The column number itself is passed as i.
                const std::array<float, 4> expected = c.expected((x + 0.5f) / kSize, (y + 0.5f) / kSize, x);
                const std::string key = std::string(c.name) + "_" + std::to_string(x) + "_" + std::to_string(y);
                int read[4] = {-1, -1, -1, -1};
                std::sscanf(r.Get(key).c_str(), "%d %d %d %d", &read[0], &read[1], &read[2], &read[3]);
                for (int k = 0; k < 4; ++k)
                {
                    // The colour target clamps to 0 to 1 when it stores a channel, so the expected
                    // value is clamped the same way before it is scaled. The tolerance of 1.01
                    // allows for one step of rounding and small differences in the GPU's
                    // precision.
                    const float want = std::clamp(expected[size_t(k)], 0.0f, 1.0f) * 255.0f;
                    EXPECT_NEAR(read[k], want, 1.01f) << key << " channel " << k << ": " << r.Get(key);
                }
            }
    }
    // The vertex programs keep the components a swizzled assignment
    // leaves: columns 5, 22, 33, 41, 60 of two rows, the right half drawn.
    for (const VertexLoweringCase& c : kVertexLoweringCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(r.Has(std::string(c.name) + "_error")) << r.Get(std::string(c.name) + "_error");
        // Columns 5 and 22 are left of the moved edge and stay clear, 33, 41 and 60 are drawn,
        // which gives 00111 for each of the two rows.
        EXPECT_EQ(r.Get(std::string(c.name) + "_drawn"), "0011100111");
    }
}
