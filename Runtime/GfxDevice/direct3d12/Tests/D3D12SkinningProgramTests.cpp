/*
 * Checks the table of GPU skinning programs, then runs two of them on a device and reads back what
 * they wrote. The first tests compare bytecode, strides and the choice by channel mask without a
 * device. For the rest, a child process builds a root signature, and Skin draws points whose
 * vertex program writes skinned vertices to a UAV buffer, which is copied to memory the CPU can
 * read. The child reports the floats as text, and the parent test compares them with hand-computed
 * results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

TEST(D3D12SkinningProgramTest, EachEntryHoldsItsFormatAndBoneProgramWithItsStride)
{
    const GpuSkinningPrograms programs;
    // By format: position 12 bytes, with normal 24, with normal and tangent 40, with tangent alone
    // 28. The tangent takes 16 bytes because it has four floats.
    const uint32_t strides[kSkinningFormatCount] = {12, 24, 40, 28};
    for (int variant = 0; variant < kSkinningBoneVariantCount; ++variant)
        for (int format = 0; format < kSkinningFormatCount; ++format)
        {
            // Entries run by format within each bone variant, four to a variant, so variant 1 with
            // format 3 is entry 7.
            const GpuSkinningProgram& entry = programs.GetEntry(4 * variant + format);
            const std::vector<uint8_t> expected = WriteSkinningVertexProgram(format, variant);
            ASSERT_EQ(entry.size, expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), entry.bytecode));
            EXPECT_EQ(entry.stride, strides[format]);
            EXPECT_TRUE(DXBCChecksumMatches(entry.bytecode, entry.size));
        }
}

TEST(D3D12SkinningProgramTest, ChannelMasksPickTheFormatAndOthersLogAndTakePositionOnly)
{
    const GpuSkinningPrograms programs;
    struct MaskCase
    {
        uint32_t mask;
        int bones;
        int entry;
        size_t logged;
    };
    // One, two and four bones select variants 0, 1 and 2. Mask 131 (0x83) with four bones is
    // format 2 of variant 2, so 4 * 2 + 2 = 10. Mask 5 is unknown: it logs once and takes format 0
    // of the same variant, entry 8. Adding bit 4 to the known 0x83 makes that mask unknown as
    // well.
    const MaskCase cases[] = {
        {1, 1, 0, 0}, {3, 2, 5, 0}, {131, 4, 10, 0}, {129, 2, 7, 0}, {5, 4, 8, 1}, {0x83 | 4, 1, 0, 1},
    };
    for (const MaskCase& c : cases)
    {
        LogCapture log;
        // Compares addresses, so the very entry has to be returned and not one with equal content.
        EXPECT_EQ(&programs.Get(c.mask, c.bones), &programs.GetEntry(c.entry)) << c.mask;
        EXPECT_EQ(log.Count("Unsupported vertex format for GPU skinning."), c.logged) << c.mask;
    }
}

namespace
{
// Upload heap buffers have to be created in the GENERIC_READ state and stay in it, so no barrier
// is needed before the draw reads them. The caller releases the result.
ID3D12Resource* CreateUploadBuffer(const void* data, size_t bytes)
{
    ID3D12Resource* buffer = CreateD3D12Buffer(D3D12_HEAP_TYPE_UPLOAD, bytes, D3D12_RESOURCE_STATE_GENERIC_READ);
    void* mapped = nullptr;
    if (buffer == nullptr || FAILED(buffer->Map(0, nullptr, &mapped)))
        return buffer;
    std::memcpy(mapped, data, bytes);
    buffer->Unmap(0, nullptr);
    return buffer;
}

// Bone records: identity, a translation by (1, 2, 3), a scale by 2.
const float kBones[3][12] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
    {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3},
    {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0},
};

// The two runs below fill this by position, so the order of the fields matters.
struct SkinningRun
{
    int format;
    int variant;
    std::vector<float> vertices; // the vertex stream, the format's channels per vertex
    std::vector<uint32_t> skin;  // the skin stream: weights (as float bits) then indices
    // 4 bytes for a lone bone index, or 32 for four float weights followed by four indices.
    uint32_t skinStride;
};

// Draws one point per vertex with the skinning program and reads its output back.
std::vector<float> Skin(const SkinningRun& run, const D3D12RootSignatureRecord& root)
{
    ID3D12Device* device = GetD3D12Device();
    const uint32_t stride = SkinningOutputStride(run.format);
    const uint32_t vertexStride = stride; // the inputs are the outputs' channels
    // Six floats of format 0 make 24 bytes, and at 12 bytes a vertex that is 2 vertices.
    const uint32_t count = static_cast<uint32_t>(run.vertices.size() * 4 / vertexStride);
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    // Next free byte in stream 0: the tangent lands at 24 after a normal, but at 12 without one.
    uint32_t offset = 12;
    if (SkinningFormatHasNormal(run.format))
    {
        elements.push_back(
            {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offset, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
        offset += 12;
    }
    if (SkinningFormatHasTangent(run.format))
        elements.push_back(
            {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offset, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    if (run.variant == 0)
        elements.push_back({"BONEINDEX", 0, DXGI_FORMAT_R32_UINT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    else
    {
        elements.push_back(
            {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
        elements.push_back(
            {"BLENDINDICES", 0, DXGI_FORMAT_R32G32B32A32_UINT, 1, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    }
    // Has to stay alive until the pipeline is created, as the description holds only a pointer to
    // its bytes.
    const std::vector<uint8_t> program = WriteSkinningVertexProgram(run.format, run.variant);
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = root.rootSignature;
    // The only program in the pipeline: there is no pixel stage and no render target, since the
    // result leaves through the UAV.
    desc.VS = {program.data(), program.size()};
    desc.SampleMask = ~0u;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.InputLayout = {elements.data(), static_cast<UINT>(elements.size())};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
    desc.SampleDesc.Count = 1;
    ID3D12PipelineState* state = nullptr;
    const HRESULT created =
        device->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState), reinterpret_cast<void**>(&state));
    // Reported before the early return, so the parent can see the error code when no pipeline was
    // made.
    ReportGLChildValue("pipeline", static_cast<long long>(created));
    if (state == nullptr)
        return {};

    ID3D12Resource* bones = CreateUploadBuffer(kBones, sizeof(kBones));
    ID3D12Resource* vertices = CreateUploadBuffer(run.vertices.data(), run.vertices.size() * 4);
    ID3D12Resource* skin = CreateUploadBuffer(run.skin.data(), run.skin.size() * 4);
    // A default heap allows the unordered access the program needs but cannot be mapped, hence the
    // separate readback buffer.
    ID3D12Resource* output =
        CreateD3D12Buffer(D3D12_HEAP_TYPE_DEFAULT, count * stride, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                          D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(count * stride);

    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2,
                                           D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ID3D12DescriptorHeap* heap = nullptr;
    device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    // The distance between descriptors depends on the device, so the CPU and GPU handles are both
    // advanced by this value to reach slot 1.
    const UINT increment = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    D3D12_CPU_DESCRIPTOR_HANDLE cpu;
    heap->GetCPUDescriptorHandleForHeapStart(&cpu);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
    srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srv.Buffer.NumElements = 3;
    // One bone is three rows of four floats, 48 bytes, with the translation in the fourth column.
    srv.Buffer.StructureByteStride = 48;
    device->CreateShaderResourceView(bones, &srv, cpu);
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav = {};
    uav.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    uav.Buffer.NumElements = count;
    uav.Buffer.StructureByteStride = stride;
    cpu.ptr += increment;
    device->CreateUnorderedAccessView(output, nullptr, &uav, cpu);

    ID3D12CommandAllocator* allocator = nullptr;
    device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                   reinterpret_cast<void**>(&allocator));
    ID3D12GraphicsCommandList* list = nullptr;
    device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, state, SORVI_IID(ID3D12GraphicsCommandList),
                              reinterpret_cast<void**>(&list));
    list->SetGraphicsRootSignature(root.rootSignature);
    // Has to come before the descriptor tables are set, because their handles point into this
    // heap.
    list->SetDescriptorHeaps(1, &heap);
    D3D12_GPU_DESCRIPTOR_HANDLE gpu;
    heap->GetGPUDescriptorHandleForHeapStart(&gpu);
    list->SetGraphicsRootDescriptorTable(root.resourceTables[0], gpu);
    gpu.ptr += increment;
    list->SetGraphicsRootDescriptorTable(root.uavTable, gpu);
    const D3D12_VERTEX_BUFFER_VIEW streams[2] = {
        {vertices->GetGPUVirtualAddress(), static_cast<UINT>(run.vertices.size() * 4), vertexStride},
        {skin->GetGPUVirtualAddress(), static_cast<UINT>(run.skin.size() * 4), run.skinStride}};
    list->IASetVertexBuffers(0, 2, streams);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
    // No pixel is ever written, so the smallest area is enough.
    const D3D12_VIEWPORT viewport = {0, 0, 1, 1, 0, 1};
    const D3D12_RECT scissor = {0, 0, 1, 1};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->DrawInstanced(count, 1, 0, 0);
    // Makes the program's writes finish and become visible before the copy reads the buffer.
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition = {output, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                          D3D12_RESOURCE_STATE_COPY_SOURCE};
    list->ResourceBarrier(1, &barrier);
    list->CopyBufferRegion(readback, 0, output, 0, count * stride);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    GetD3D12DirectQueue()->ExecuteCommandLists(1, lists);
    // The GPU works on its own time: until this returns, the readback data may be incomplete and
    // none of the objects may be released.
    WaitForD3D12Queue(GetD3D12DirectQueue());

    std::vector<float> result(count * stride / 4);
    void* mapped = nullptr;
    if (SUCCEEDED(readback->Map(0, nullptr, &mapped)))
    {
        std::memcpy(result.data(), mapped, result.size() * 4);
        readback->Unmap(0, nullptr);
    }
    // Covers what this function created; the device and the root signature belong to others and
    // stay.
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{list, allocator, heap, readback, output, skin, vertices, bones, state})
        object->Release();
    return result;
}

// Prints six decimals, and expected values pass through here too, so both sides are rounded alike.
std::string Text(const std::vector<float>& values)
{
    std::string text;
    for (float v : values)
        text += std::to_string(v) + " ";
    return text;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

TEST(D3D12SkinningChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    // The skinning draw's layout: one view in the vertex stage, one UAV.
    const uint8_t key[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    D3D12RootSignatureRecord* root = CreateRootSignatureRecord(key);
    ASSERT_NE(root, nullptr);
    // Position only, one bone each: bone 1 translates the first vertex, bone 0 keeps the second.
    const SkinningRun oneBone = {0, 0, {1, 1, 1, -2, 0.5f, 4}, {1, 0}, 4};
    ReportGLChildValue("oneBone", Text(Skin(oneBone, *root)));
    // Position, normal and tangent, four weights: halves of the translation and
    // the scale, then quarters of all three bones and the identity again.
    const SkinningRun fourBones = {
        2,
        2,
        {1, 1, 1, 0, 1, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1},
        {Bits(0.5f), Bits(0.5f), 0, 0, 1, 2, 0, 0, Bits(0.25f), Bits(0.25f), Bits(0.25f), Bits(0.25f), 0, 1, 2, 0},
        32};
    // First vertex: half of (1, 1, 1) translated, (2, 3, 4), plus half of it scaled, (2, 2, 2),
    // gives (2, 2.5, 3). Its normal ignores the translation and is not normalised: 0.5 * 1 + 0.5 *
    // 2 = 1.5. The second normal gives 0.25 * (1 + 1 + 2 + 1) = 1.25. The tangent's fourth value
    // passes through unchanged.
    ReportGLChildValue("fourBones", Text(Skin(fourBones, *root)));
    DestroyRootSignatureRecord(root);
    CleanupD3D12();
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
    ReportGLChildValue("pointSizeMessages", D3D12ValidationHook::pointSizeMessages.load());
}

TEST(D3D12SkinningProgramTest, TheProgramsWriteSkinnedVerticesOnLavapipe)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12SkinningChild.DISABLED_Scenario", D3D12Environment("skinning"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("pipeline"), "0") << r.output;
    EXPECT_EQ(r.Get("oneBone"), Text({2, 3, 4, -2, 0.5f, 4}));
    EXPECT_EQ(r.Get("fourBones"),
              Text({2, 2.5f, 3, 0, 1.5f, 0, 1.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 1.25f, 0, 0, 0, 0, 1.25f, 1}));
    EXPECT_EQ(r.Get("validationMessages"), "0") << r.Get("validation");
    // One report per point-list pipeline, of vkd3d's translation, none of ours.
    EXPECT_EQ(r.Get("pointSizeMessages"), "2");
}
