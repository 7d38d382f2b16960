/*
 * Hands the written shader programs to vkd3d, first through its command-line compiler and then
 * through a real D3D12 device. The device scenarios are DISABLED_ tests, which a normal run leaves
 * out; a visible test starts each one as a child and checks the values it reports. A scenario
 * installs the validation hook, starts D3D12, builds pipelines, draws and reads pixels back, then
 * cleans up and reports the message count. Both scenarios share the pipeline and drawing helpers,
 * so their pixel checks rest on the same picture: shader colour on the left half, blue clear
 * colour on the right.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCSkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/d3dbytecode/Tests/Vkd3dCompile.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
struct NamedProgram
{
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<NamedProgram> BuiltinPrograms()
{
    std::vector<NamedProgram> programs = {{"pass-through vertex", WritePassThroughVertexProgram()},
                                          {"constant colour pixel", WriteConstantColorPixelProgram(1, 0.5f, 0.25f, 1)},
                                          {"blit vertex", WriteBlitVertexProgram()},
                                          {"blit pixel", WriteBlitPixelProgram()}};
    // Format, then bone count. The order has to follow the loops below, as the names are looked up
    // by position.
    static const char* const kSkinningNames[kSkinningProgramCount] = {
        "skinning 0/1", "skinning 0/2", "skinning 0/4", "skinning 1/1", "skinning 1/2", "skinning 1/4",
        "skinning 2/1", "skinning 2/2", "skinning 2/4", "skinning 3/1", "skinning 3/2", "skinning 3/4"};
    for (int format = 0; format < kSkinningFormatCount; ++format)
        for (int variant = 0; variant < kSkinningBoneVariantCount; ++variant)
        {
            // Three bone variants per format give the index: format 2, variant 1 is 3 * 2 + 1 = 7,
            // "skinning 2/2". The plain and the stream-out program share that name, so a failure
            // under it can be either one.
            programs.push_back({kSkinningNames[3 * format + variant], WriteSkinningVertexProgram(format, variant)});
            programs.push_back({kSkinningNames[3 * format + variant], WriteStreamOutSkinningProgram(format, variant)});
        }
    return programs;
}

} // namespace

TEST(DXBCVkd3dTest, Vkd3dCompilesEveryBuiltinProgramToValidSpirv)
{
    // Both tools are needed, one to compile and one to validate, so the test is skipped when
    // either is absent.
    if (!ToolInstalled("/usr/bin/vkd3d-compiler") || !ToolInstalled("/usr/bin/spirv-val"))
        GTEST_SKIP() << "vkd3d-compiler or spirv-val is not installed";
    TemporaryFolder folder("sorvi-dxbc");
    for (const NamedProgram& p : BuiltinPrograms())
    {
        std::string log;
        // EXPECT rather than ASSERT lets the loop go on, so one run lists every program that
        // fails.
        EXPECT_TRUE(CompilesToValidSpirv(folder, p.bytes, log)) << p.name << "\n" << log;
    }
}

namespace
{
// Builds a pipeline for one float4 POSITION stream and one RGBA8 target, and returns the HRESULT
// so that callers can also test for refusal. With kept given, the caller owns the pipeline and
// must release it; on failure it receives null. Without kept, a pipeline that does get created is
// released at once.
HRESULT CreatePipeline(ID3D12RootSignature* signature, const std::vector<uint8_t>& vertex,
                       const std::vector<uint8_t>& pixel, ID3D12PipelineState** kept = nullptr)
{
    const D3D12_INPUT_ELEMENT_DESC position = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    // Zeroing turns off depth, stencil and blending. The fields set below are those for which zero
    // would be invalid or would draw nothing.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = signature;
    desc.VS = {vertex.data(), vertex.size()};
    desc.PS = {pixel.data(), pixel.size()};
    // A zero mask would let the draw run without changing a pixel.
    desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    // A zero mask would discard every sample.
    desc.SampleMask = ~0u;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    // With culling off, the winding of the test triangle does not matter.
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.InputLayout = {&position, 1};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    ID3D12PipelineState* state = nullptr;
    const HRESULT hr = GetD3D12Device()->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                                     reinterpret_cast<void**>(&state));
    if (kept != nullptr)
        *kept = state;
    else if (state != nullptr)
        state->Release();
    return hr;
}

// At 4 bytes per pixel a row is 64 * 4 = 256 bytes, exactly the row pitch alignment D3D12 demands
// for texture copies. Another size could need padded rows, and the single memcpy of the pixels
// would no longer fit.
constexpr UINT kTargetSize = 64;

// Clears a 64x64 target blue, draws one triangle over all of it with the
// viewport on its left half, and gives back the target's pixels.
std::vector<uint32_t> DrawLeftHalf(ID3D12RootSignature* signature, ID3D12PipelineState* state)
{
    ID3D12Device* device = GetD3D12Device();
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = kTargetSize;
    desc.Height = kTargetSize;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    ID3D12Resource* target = nullptr;
    // Created in the render target state, so the clear and the draw need no barrier first.
    device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr,
                                    SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&target));
    const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ID3D12DescriptorHeap* views = nullptr;
    device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&views));
    D3D12_CPU_DESCRIPTOR_HANDLE view;
    views->GetCPUDescriptorHandleForHeapStart(&view);
    device->CreateRenderTargetView(target, nullptr, view);
    // One triangle that covers the whole viewport.
    const float corners[12] = {-1, -1, 0, 1, -1, 3, 0, 1, 3, -1, 0, 1};
    // Buffers on an upload heap have to be in the generic read state.
    ID3D12Resource* vertices =
        CreateD3D12Buffer(D3D12_HEAP_TYPE_UPLOAD, sizeof(corners), D3D12_RESOURCE_STATE_GENERIC_READ);
    void* mapped = nullptr;
    vertices->Map(0, nullptr, &mapped);
    std::memcpy(mapped, corners, sizeof(corners));
    vertices->Unmap(0, nullptr);
    const UINT pitch = kTargetSize * 4;
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(pitch * kTargetSize);

    ID3D12CommandAllocator* allocator = nullptr;
    device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                   reinterpret_cast<void**>(&allocator));
    ID3D12GraphicsCommandList* list = nullptr;
    // The list starts out recording with the pipeline already set, which is why no
    // SetPipelineState follows.
    device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, state, SORVI_IID(ID3D12GraphicsCommandList),
                              reinterpret_cast<void**>(&list));
    const float blue[4] = {0, 0, 1, 1};
    // A clear with no rectangles ignores the viewport and fills the whole target, so the right
    // half is blue whatever the draw does.
    list->ClearRenderTargetView(view, blue, 0, nullptr);
    list->OMSetRenderTargets(1, &view, FALSE, nullptr);
    list->SetGraphicsRootSignature(signature);
    // The stride of 16 bytes is one float4, matching the input layout in CreatePipeline.
    const D3D12_VERTEX_BUFFER_VIEW stream = {vertices->GetGPUVirtualAddress(), sizeof(corners), 16};
    list->IASetVertexBuffers(0, 1, &stream);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D12_VIEWPORT viewport = {0, 0, kTargetSize / 2, kTargetSize, 0, 1};
    // The scissor spans the full target, so it is the viewport alone that keeps the triangle off
    // the right half. It still has to be set, since D3D12 starts with an empty scissor that would
    // reject every pixel.
    const D3D12_RECT scissor = {0, 0, LONG(kTargetSize), LONG(kTargetSize)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->DrawInstanced(3, 1, 0, 0);
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    // The copy may only read the target once it has left the render target state.
    barrier.Transition = {target, 0, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE};
    list->ResourceBarrier(1, &barrier);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = target;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    // A buffer has no texture layout of its own, so the footprint describes the rows to the copy.
    to.PlacedFootprint.Footprint = {DXGI_FORMAT_R8G8B8A8_UNORM, kTargetSize, kTargetSize, 1, pitch};
    list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    GetD3D12DirectQueue()->ExecuteCommandLists(1, lists);
    // The processor must wait here: the readback holds the picture only after the copy has run,
    // and the objects released below must no longer be in use by the queue.
    WaitForD3D12Queue(GetD3D12DirectQueue());

    // Starts as zeros, so a failed Map yields "0 0 0 0", which matches neither expected colour.
    std::vector<uint32_t> pixels(kTargetSize * kTargetSize);
    if (SUCCEEDED(readback->Map(0, nullptr, &mapped)))
    {
        std::memcpy(pixels.data(), mapped, pixels.size() * 4);
        readback->Unmap(0, nullptr);
    }
    // The pipeline state and root signature are not in this list; they stay with the caller.
    for (IUnknown* object : std::initializer_list<IUnknown*>{list, allocator, readback, vertices, views, target})
        object->Release();
    return pixels;
}

// Red is the lowest byte, as R8G8B8A8 reads on a little-endian machine: 0xFF4080FF becomes "255
// 128 64 255".
std::string PixelText(uint32_t rgba)
{
    return std::to_string(rgba & 0xFF) + " " + std::to_string((rgba >> 8) & 0xFF) + " " +
           std::to_string((rgba >> 16) & 0xFF) + " " + std::to_string(rgba >> 24);
}
} // namespace

TEST(DXBCVkd3dChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    // The hook has to be in place before InitializeD3D12 so that messages from device creation are
    // counted too.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    // A root signature of no resources, as the device makes it.
    const uint8_t nothing[16] = {};
    D3D12RootSignatureRecord* root = CreateRootSignatureRecord(nothing);
    ASSERT_NE(root, nullptr);
    // Borrowed from the record, so it is valid only until DestroyRootSignatureRecord.
    ID3D12RootSignature* signature = root->rootSignature;
    const std::vector<uint8_t> vertex = WritePassThroughVertexProgram();
    const std::vector<uint8_t> pixel = WriteConstantColorPixelProgram(1, 0.5f, 0.25f, 1);
    ID3D12PipelineState* state = nullptr;
    ReportGLChildValue("written", static_cast<long long>(CreatePipeline(signature, vertex, pixel, &state)));
    if (state != nullptr)
    {
        const std::vector<uint32_t> pixels = DrawLeftHalf(signature, state);
        // Row 32 is halfway down. Column 10 lies in the left half covered by the viewport, column
        // 50 in the right half beyond x = 32.
        ReportGLChildValue("inside", PixelText(pixels[32 * kTargetSize + 10]));
        ReportGLChildValue("outside", PixelText(pixels[32 * kTargetSize + 50]));
        state->Release();
    }
    // One byte of the pixel program's tokens changed: the checksum no longer holds.
    std::vector<uint8_t> changed = pixel;
    changed[changed.size() - 8] ^= 0x10;
    // No place to keep a pipeline is passed, so one that was created against expectation would be
    // released inside the helper.
    ReportGLChildValue("changed", static_cast<long long>(CreatePipeline(signature, vertex, changed)));
    DestroyRootSignatureRecord(root);
    CleanupD3D12();
    // Read after the cleanup, so that messages raised during teardown count as well.
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
}

TEST(DXBCVkd3dTest, Vkd3dBuildsAPipelineOfWrittenProgramsAndRefusesAChangedByte)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The name must match the child's suite and test exactly, including the DISABLED_ prefix.
    const GLChildResult r = RunGLChildTest("DXBCVkd3dChild.DISABLED_Scenario", D3D12Environment("pipeline"));
    // Stops here if the child failed, since the values read below might never have been reported.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("written"), 0) << r.output;
    // The constant colour inside the viewport, the clear colour beside it.
    EXPECT_EQ(r.Get("inside"), "255 128 64 255");
    // Blue here shows both that the clear reached the whole target and that the viewport held the
    // triangle back.
    EXPECT_EQ(r.Get("outside"), "0 0 255 255");
    // The child widens the HRESULT to a signed 64-bit number, so a failure code arrives negative.
    // Cutting it back to 32 unsigned bits restores the familiar form.
    EXPECT_EQ(static_cast<uint32_t>(r.GetInt("changed")), 0x80070057u) << r.output; // E_INVALIDARG
    EXPECT_EQ(r.Get("validationMessages"), "0") << r.Get("validation");
}

namespace
{
// A vs_3_0 program passing POSITION on with a defined colour as COLOR0, and
// a ps_3_0 program writing that colour, through the translation.
std::vector<uint8_t> TranslatedProgram(bool vertex, uint32_t alphaFunction)
{
    D3D9TokenWriter w(vertex ? D3D9ProgramKind::Vertex : D3D9ProgramKind::Pixel);
    if (vertex)
    {
        w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
        w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
        w.Declare(kD3D9UsageColor, 0, D3D9Register(kD3D9Output, 1));
        // Constant 0 holds the colour, so the draw needs no constant buffer and the root signature
        // can stay empty.
        w.DefineFloat(0, 1, 0.5f, 0.25f, 1);
        w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0), D3D9Register(kD3D9Input, 0)});
        w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 1), D3D9Register(kD3D9Const, 0)});
    }
    else
    {
        // The colour leaves the vertex program in output register 1 and enters here in input
        // register 0, so the two must be joined by usage and index, not by register number.
        w.Declare(kD3D9UsageColor, 0, D3D9Register(kD3D9Input, 0));
        w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Input, 0)});
    }
    // A reference into the writer, which therefore has to outlive the translation.
    const std::vector<uint32_t>& tokens = w.Finish();
    D3D9TranslationOptions options;
    // The alpha test is part of the translated program, as D3D12 pipelines have no such state; 0
    // asks for none.
    options.alphaFunction = alphaFunction;
    options.alphaReference = 0.5f;
    std::vector<uint8_t> container;
    std::string reason;
    TranslateD3D9Program(reinterpret_cast<const uint8_t*>(tokens.data()), tokens.size() * 4, options, container,
                         reason);
    return container;
}
} // namespace

TEST(DXBCVkd3dChild, DISABLED_TranslatedScenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    const uint8_t nothing[16] = {};
    D3D12RootSignatureRecord* root = CreateRootSignatureRecord(nothing);
    ASSERT_NE(root, nullptr);
    // One vertex program without an alpha test serves all three runs; only the pixel program
    // changes.
    const std::vector<uint8_t> vertex = TranslatedProgram(true, 0);
    // Alpha 1 passes "greater" against 0.5 and fails "less".
    const struct
    {
        const char* name;
        uint32_t function;
    } runs[] = {{"untested", 0}, {"greater", 5}, {"less", 2}};
    for (const auto& run : runs)
    {
        ID3D12PipelineState* state = nullptr;
        const HRESULT hr = CreatePipeline(root->rootSignature, vertex, TranslatedProgram(false, run.function), &state);
        // Reported before the null check, so the parent sees the error code even when there is
        // nothing to draw with.
        ReportGLChildValue((std::string(run.name) + "Created").c_str(), static_cast<long long>(hr));
        if (state == nullptr)
            continue;
        const std::vector<uint32_t> pixels = DrawLeftHalf(root->rootSignature, state);
        ReportGLChildValue(run.name, PixelText(pixels[32 * kTargetSize + 10]));
        // Released in each round, before the root signature record is destroyed.
        state->Release();
    }
    DestroyRootSignatureRecord(root);
    CleanupD3D12();
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
}

TEST(DXBCVkd3dTest, TranslatedShaderModel3ProgramsLinkDrawAndAlphaTest)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("DXBCVkd3dChild.DISABLED_TranslatedScenario", D3D12Environment("sm3"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // These names are the child's run names with "Created" appended, and have to change together
    // with its table.
    for (const char* run : {"untestedCreated", "greaterCreated", "lessCreated"})
        EXPECT_EQ(r.GetInt(run), 0) << run << "\n" << r.output;
    // The vertex program's COLOR0 reaches the pixel program's.
    EXPECT_EQ(r.Get("untested"), "255 128 64 255") << r.output;
    // The colour's alpha is 1, and 1 > 0.5 keeps every pixel, so the picture equals the untested
    // one.
    EXPECT_EQ(r.Get("greater"), "255 128 64 255") << r.output;
    // 1 < 0.5 is false, so every pixel of the triangle is discarded and the clear colour remains
    // even inside the viewport.
    EXPECT_EQ(r.Get("less"), "0 0 255 255") << r.output;
}
