// GPU skinning on the recording device: one point per vertex through a
// skinning vertex program, which writes the skinned vertex into the output
// buffer through an unordered-access view.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

namespace
{
// Each bone is the first three rows of its matrix.
constexpr uint32_t kBoneBytes = 48;

// The methods below cast GpuSkinningInfo straight to this type without a check, so an info passed
// to them has to come from CreateGpuSkinningInfo. The struct has no destructor that releases
// bones; DeleteGpuSkinningInfo does that.
struct GpuSkinningInfoD3D12 final : GpuSkinningInfo
{
    int32_t GetBoneCount() const override { return boneCount; }

    // Nonzero only while bones points at a buffer of that many bones. It is set after the buffer
    // is created and cleared together with it, so a failed creation reads as zero bones.
    int32_t boneCount = 0;
    // The bone buffer: boneCount bones of the default heap, kept while the
    // count stays the same, read by the skinning draws as a structured buffer.
    ID3D12Resource* bones = nullptr;
};

// Gives up the caller's reference. With a current frame record the release is queued there,
// because recorded commands may still use the resource; without a device or a record it happens at
// once. The caller must drop its pointer afterwards.
void ReleaseOnFrame(ID3D12Resource* resource)
{
    // Callers pass the bones pointer unchecked, and it is null until an update has made a buffer.
    if (resource == nullptr)
        return;
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    if (D3D12FrameRecord* frame = core != nullptr ? core->GetCurrentFrameRecord() : nullptr)
        frame->PushRelease(resource);
    else
        resource->Release();
}

// The channel mask of an interleaved skinning source by its stride:
// position, with a normal, with a normal and a tangent, with a tangent.
uint32_t ChannelMaskOfStride(uint32_t stride)
{
    // Bit 0 is position, bit 1 normal and bit 7 tangent. Stride 40 is 12 + 12 + 16 bytes, which
    // gives 0x83; stride 28 is 12 + 16, which gives 0x81.
    switch (stride)
    {
    case 24:
        return 0x3;
    case 40:
        return 0x83;
    case 28:
        return 0x81;
    default:
        // Any other stride, 12 included, is read as position alone; the remaining bytes of a wider
        // vertex are stepped over.
        return 0x1;
    }
}

// Bytes per vertex of the skin stream by bones per vertex.
uint32_t SkinStride(int32_t bonesPerVertex)
{
    switch (bonesPerVertex)
    {
    case 1:
        return 4;
    case 2:
        return 16;
    case 4:
        return 32;
    default:
        return 1;
    }
}
} // namespace

GpuSkinningInfo* GfxDeviceD3D12Base::CreateGpuSkinningInfo()
{
    return NewLabelled<GpuSkinningInfoD3D12>(kMemGfxDevice);
}

void GfxDeviceD3D12Base::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    // The buffer has to be handed over before the info is deleted, since the info holds the only
    // pointer to it here.
    if (info != nullptr)
        ReleaseOnFrame(static_cast<GpuSkinningInfoD3D12*>(info)->bones);
    DeleteLabelled(info, kMemGfxDevice);
}

// Returns a borrowed pointer with no reference added. It goes stale when an update changes the
// bone count or the info is deleted, so fetch it again rather than keep it.
ID3D12Resource* GetD3D12SkinBoneBuffer(const GpuSkinningInfo* info)
{
    return info != nullptr ? static_cast<const GpuSkinningInfoD3D12*>(info)->bones : nullptr;
}

// Brings the bone buffer up to date for later SkinOnGpu calls: waits for the matrices, resizes the
// buffer if needed, records a copy from upload memory, then lets the source go.
void GfxDeviceD3D12Base::UpdateSkinSourceData(GpuSkinningInfo* info, const SkinSourceData* source)
{
    auto* skinning = static_cast<GpuSkinningInfoD3D12*>(info);
    if (skinning == nullptr || source == nullptr)
        return;
    JobGroupHandle fence = source->matricesFence;
    // The wait must come before the matrices are read below, and also before the source is
    // released at the end.
    WaitForJobGroup(fence);
    // Missing matrices or a count of zero or less become zero bones, which drops the old buffer
    // and makes SkinOnGpu return early.
    const int32_t count = source->boneMatrices != nullptr && source->boneCount > 0 ? source->boneCount : 0;
    const uint32_t bytes = uint32_t(count) * kBoneBytes;
    // A new count makes a new buffer (the old one goes when the frame is done).
    if (count != skinning->boneCount || skinning->bones == nullptr)
    {
        ReleaseOnFrame(skinning->bones);
        skinning->bones = nullptr;
        skinning->boneCount = 0;
        if (count != 0)
        {
            const D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(bytes, 0, 0);
            D3D12_HEAP_PROPERTIES heap = {};
            GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_DEFAULT);
            // If creation fails, boneCount stays 0, so the next update with the same count enters
            // this block and tries again.
            if (FAILED(GetD3D12Device()->CreateCommittedResource(
                    &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, SORVI_IID(ID3D12Resource),
                    reinterpret_cast<void**>(&skinning->bones))))
                skinning->bones = nullptr;
            else
                skinning->boneCount = count;
        }
    }
    // The first three rows of each transposed matrix, through this frame's
    // upload memory.
    D3D12UploadAllocation memory;
    // Without a context, frame or free record nothing is allocated and memory.cpu stays null, so
    // the copy is skipped and the buffer keeps its contents.
    if (skinning->bones != nullptr && m_CurrentContext != nullptr && m_CurrentFrame != nullptr &&
        m_FreeRecord != nullptr)
        AllocateUploadMemory(m_CurrentContext->GetUploadOwner(), *m_CurrentFrame, *m_FreeRecord, memory, bytes, 16);
    if (memory.cpu != nullptr)
    {
        float* rows = reinterpret_cast<float*>(memory.cpu);
        for (int32_t b = 0; b < count; ++b)
        {
            const float* m = source->boneMatrices[b].m_Data;
            // The source keeps its columns one after another and the buffer wants rows. For bone
            // 2, row 1, column 3, m[13] goes to rows[24 + 4 + 3] = rows[31]. The fourth row is
            // never copied, which leaves 12 floats, or 48 bytes, per bone.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    rows[size_t(b) * 12 + size_t(row) * 4 + size_t(column)] = m[column * 4 + row];
        }
        m_CurrentContext->TrackResourceState(skinning->bones, D3D12_RESOURCE_STATE_COPY_DEST);
        m_CurrentContext->GetCommandList()->CopyBufferRegion(skinning->bones, 0, memory.resource, memory.offset, bytes);
        // The skinning draw reads the bones in its vertex program, so the buffer must leave the
        // copy state before that draw.
        m_CurrentContext->TrackResourceState(skinning->bones, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    }
    // Comes last because the loop above reads the source's matrices; after it they live on in
    // upload memory. It runs even when no copy was recorded.
    if (source->release != nullptr)
        source->release(source->owner);
}

// Records one skinning draw from the bones of the last update. Each early return leaves the
// destination as it was. The two unnamed parameters are ignored.
void GfxDeviceD3D12Base::SkinOnGpu(const SkinOnGpuSource* source, GfxBuffer* skinBuffer, GpuSkinningInfo* info,
                                   GfxBuffer* destination, int32_t vertexCount, int32_t, int32_t bonesPerVertex, bool)
{
    auto* skinning = static_cast<GpuSkinningInfoD3D12*>(info);
    auto* vertices = source != nullptr ? static_cast<GfxBufferD3D12*>(source->vertexBuffer) : nullptr;
    auto* skin = static_cast<GfxBufferD3D12*>(skinBuffer);
    auto* output = static_cast<GfxBufferD3D12*>(destination);
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    if (skinning == nullptr || skinning->boneCount == 0 || skinning->bones == nullptr || vertices == nullptr ||
        skin == nullptr || output == nullptr || vertices->GetResource() == nullptr || skin->GetResource() == nullptr ||
        output->GetResource() == nullptr || vertexCount <= 0 || m_CurrentContext == nullptr || core == nullptr ||
        m_CurrentFrame == nullptr || m_FreeRecord == nullptr)
        return;

    // 1-2: the program of the source's channels and bone count, and the
    // declaration of its interleaved channels.
    const uint32_t channels = ChannelMaskOfStride(source->stride);
    const GpuSkinningProgram& program = m_GpuSkinningPrograms.Get(channels, bonesPerVertex);
    // One row per channel: byte 1 is the offset and byte 3 the number of floats, with zero for
    // absent channels. For mask 0x83 the offsets are 0, 12 and 24; for 0x81 the tangent follows
    // position directly at 12.
    uint8_t layout[8][4] = {};
    uint8_t offset = 0;
    for (const auto& [channel, dimension] : {std::pair<int, uint8_t>{0, 3}, {1, 3}, {7, 4}})
        if ((channels & (1u << channel)) != 0)
        {
            layout[channel][1] = offset;
            layout[channel][3] = dimension;
            offset = uint8_t(offset + dimension * 4);
        }
    VertexDeclaration* declaration = core->GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(layout));

    // 3: a state of its own: the program alone, no targets, points, the
    // bones per vertex in the stream-variant bits; one SRV and one UAV.
    uint8_t key[kD3D12LayoutKeySize] = {};
    key[0] = 1;
    key[15] = 1;
    D3D12RootSignatureRecord* root = core->GetRootSignature(key);
    const D3D12ShaderBytecodeRecord code = {program.bytecode, program.size};
    D3D12GraphicsPipelineKey pipelineKey = MakeZeroedPipelineKey();
    pipelineKey.rootSignature = root != nullptr ? root->rootSignature : nullptr;
    pipelineKey.shaders[0] = &code;
    pipelineKey.declaration = reinterpret_cast<VertexDeclarationD3D12*>(declaration);
    pipelineKey.sampleCount = 1;
    pipelineKey.topology = 5;
    pipelineKey.forcedCullMode = -1;
    // The count goes in bits 4 to 6, so 4 bones give 0x40. Different counts thus get different
    // pipeline keys.
    pipelineKey.flags = (uint32_t(bonesPerVertex) & 7u) << 4;
    ID3D12PipelineState* pipeline = root != nullptr ? core->GetGraphicsPipelineState(pipelineKey) : nullptr;
    if (pipeline == nullptr)
        return;

    // 4-5: the views, written straight into this context's shader-visible block.
    D3D12_CPU_DESCRIPTOR_HANDLE cpu[2] = {};
    D3D12_GPU_DESCRIPTOR_HANDLE gpu[2] = {};
    // Both descriptors are taken before this method records anything, so running out leaves the
    // command list untouched.
    if (!m_CurrentContext->TakeDescriptors(0, 1, cpu[0], gpu[0]) ||
        !m_CurrentContext->TakeDescriptors(0, 1, cpu[1], gpu[1]))
        return;
    ID3D12Device* device = GetD3D12Device();
    D3D12_SHADER_RESOURCE_VIEW_DESC bones = {};
    bones.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    // Needed even for a buffer view: the zero left by the initialiser is not the default mapping.
    bones.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    bones.Buffer.FirstElement = 0;
    bones.Buffer.NumElements = UINT(skinning->boneCount);
    bones.Buffer.StructureByteStride = kBoneBytes;
    device->CreateShaderResourceView(skinning->bones, &bones, cpu[0]);
    D3D12_UNORDERED_ACCESS_VIEW_DESC written = {};
    written.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    written.Buffer.NumElements = UINT(vertexCount);
    // The element size comes from the chosen program, so the view matches the vertex it writes.
    // The format stays zero, that is unknown, as a structured view requires.
    written.Buffer.StructureByteStride = program.stride;
    device->CreateUnorderedAccessView(output->GetResource(), nullptr, &written, cpu[1]);

    // 6-8: the draw; what was applied for the engine's draws is set again
    // at the next one.
    ID3D12GraphicsCommandList* list = m_CurrentContext->GetCommandList();
    D3D12GraphicsContext::AppliedState& applied = m_CurrentContext->GetApplied();
    // Compared after the descriptors are taken, against the heap they came from.
    // SetDescriptorHeaps replaces the whole set, so the second heap is passed along too, and the
    // heaps must be set before the tables below.
    if (applied.heaps[0] != m_CurrentContext->GetViewBlock().heap)
    {
        applied.heaps[0] = m_CurrentContext->GetViewBlock().heap;
        ID3D12DescriptorHeap* heaps[2] = {applied.heaps[0], applied.heaps[1]};
        list->SetDescriptorHeaps(heaps[1] != nullptr ? 2 : 1, heaps);
    }
    list->SetGraphicsRootSignature(root->rootSignature);
    list->SetGraphicsRootDescriptorTable(root->resourceTables[0], gpu[0]);
    list->SetGraphicsRootDescriptorTable(root->uavTable, gpu[1]);
    list->SetPipelineState(pipeline);
    // With no targets bound, the draw's only result is what the vertex program writes through the
    // view.
    list->OMSetRenderTargets(0, nullptr, FALSE, nullptr);
    const D3D12_VIEWPORT viewport = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    const D3D12_RECT scissor = {0, 0, 1, 1};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    const uint64_t lastUse = core->GetRecordingFenceValue();
    // Marks the three buffers as in use up to the fence value being recorded. The bone buffer is
    // not a GfxBuffer and relies on ReleaseOnFrame instead.
    for (GfxBufferD3D12* buffer : {vertices, skin, output})
        buffer->SetLastUseFenceValue(lastUse);
    m_CurrentContext->TrackResourceState(vertices->GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
    m_CurrentContext->TrackResourceState(skin->GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
    const D3D12_VERTEX_BUFFER_VIEW streams[2] = {
        {vertices->GetGpuAddress(), UINT(vertices->GetDesc().size), source->stride},
        {skin->GetGpuAddress(), UINT(skin->GetDesc().size), SkinStride(bonesPerVertex)}};
    list->IASetVertexBuffers(0, 2, streams);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
    // The output must be in the unordered-access state for the draw and goes back to a readable
    // one right after, so later draws can fetch the skinned vertices.
    m_CurrentContext->TrackResourceState(output->GetResource(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    // Not indexed, so the program runs once for each of the vertexCount vertices.
    list->DrawInstanced(UINT(vertexCount), 1, 0, 0);
    m_CurrentContext->TrackResourceState(output->GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
    // The calls above went straight to the command list, so the context's record of applied state
    // no longer matches it. Without these two resets the next engine draw could skip setting its
    // pipeline, root signature or targets.
    m_CurrentContext->ForgetAppliedState();
    m_Tracker.targetsApplied = false;
}
