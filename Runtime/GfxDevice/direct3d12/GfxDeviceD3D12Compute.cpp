// The device's compute work: programs, their constant buffers and resources,
// and dispatches with the barriers around them.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Compute.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

namespace
{
// Direct3D 12 wants constant buffer views to start on a 256-byte boundary and to span a multiple
// of 256 bytes. ApplyComputeState uses this value both to place uploads and to round view sizes.
constexpr uint32_t kConstantAlignment = 256;

// Keeps a count one above the highest slot in use, so gaps below it are counted too. With count 2,
// slot 3 gives 4, while slot 1 leaves 2. The result is cast to eight bits, so callers check the
// slot against the table size first.
void RaiseCount(uint8_t& count, uint32_t slot)
{
    if (slot + 1 > count)
        count = uint8_t(slot + 1);
}

// The compute buffer of an id the engine passes as a 32-bit word.
ComputeBufferRecord* FindBufferById(int32_t id)
{
    // The cast through uint32_t stops sign extension: id -1 becomes 0xFFFFFFFF, not a pointer with
    // all 64 bits set.
    return FindComputeBuffer({reinterpret_cast<void*>(uintptr_t(uint32_t(id)))});
}
} // namespace

// Empties views, samplers and UAVs but leaves the constant buffers alone, because these are bound
// by a separate call, UpdateComputeConstantData. SetComputeResources starts with this, so what one
// call binds does not leak into the next.
void D3D12ComputeTables::ResetResources()
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        views[i] = {};
        viewResources[i] = nullptr;
        samplers[i] = {};
    }
    for (uint32_t i = 0; i < 16; ++i)
    {
        unordered[i] = {};
        unorderedResources[i] = nullptr;
    }
    // The counts must drop with the slots, as they shape the layout key and the number of
    // descriptors taken for a dispatch.
    viewCount = samplerCount = unorderedCount = 0;
}

// Uses the same byte layout as the graphics key that SetShaders builds: views at 0, constant
// buffers at 5, samplers at 10, UAVs at 15. Compute fills only the first stage's bytes, which is
// why ApplyComputeState reads resourceTables[0] and samplerTables[0].
void BuildComputeLayoutKey(const D3D12ComputeTables& tables, uint8_t key[16])
{
    memset(key, 0, 16);
    key[0] = tables.viewCount;
    key[5] = tables.constantBufferCount;
    key[10] = tables.samplerCount;
    // The top bit marks a compute layout. SetShaders masks this byte with 0x7F, so a graphics key
    // can't equal a compute key even with the same counts. Two UAVs give 0x82 here and 0x02 there.
    key[15] = uint8_t((tables.unorderedCount & 0x7F) | 0x80);
}

// Copies the bytecode, so the caller's memory isn't needed afterwards. No pipeline is built yet:
// that waits for the first dispatch, when the bound resources decide the root signature. Empty
// code gives a null handle, which the dispatch calls ignore.
ComputeProgramHandle GfxDeviceD3D12::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    ComputeProgramHandle handle = {};
    if (code == nullptr || codeSize == 0)
        return handle;
    auto* program = new D3D12ComputeProgram();
    // Pipeline descriptions point into this vector, and ReleaseComputeProgram finds them by that
    // pointer. The bytes must therefore stay where they are for the program's whole life.
    program->code.assign(code, code + codeSize);
    handle.object = program;
    return handle;
}

// Hands the program to the current frame when there is one, since recorded work may still use its
// pipelines, and otherwise frees it at once. The handle is nulled either way, so a second call
// with the same handle does nothing.
void GfxDeviceD3D12::DestroyComputeProgram(ComputeProgramHandle* program)
{
    if (program == nullptr || program->object == nullptr)
        return;
    if (m_CurrentFrame != nullptr)
        m_CurrentFrame->ReleaseLater(program->object, kD3D12ReleaseComputeProgram);
    else
        ReleaseComputeProgram(program->object);
    program->object = nullptr;
}

void GfxDeviceD3D12::ReleaseComputeProgram(void* object)
{
    // The pointer must come from CreateComputeProgram, as the cast has nothing to check it
    // against. The cache is purged before the delete because the comparison needs the address of
    // the program's code.
    auto* program = static_cast<D3D12ComputeProgram*>(object);
    // Its pipelines name its bytecode, which another program may take next.
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->m_ComputePipelineCache.EraseIf(
            [program](const uint8_t* key)
            {
                // The key is the raw bytes of a pipeline description. It is copied into a local
                // before being read, so nothing is assumed about the alignment of the key.
                D3D12_COMPUTE_PIPELINE_STATE_DESC desc;
                memcpy(&desc, key, sizeof(desc));
                return desc.CS.pShaderBytecode == program->code.data();
            });
    delete program;
}

void GfxDeviceD3D12::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                                  ComputeConstantBufferHandle* outBuffers)
{
    for (int32_t i = 0; i < count && sizes != nullptr && outBuffers != nullptr; ++i)
    {
        auto* buffer = new D3D12ComputeConstantBuffer();
        buffer->size = sizes[i];
        // The CPU copy starts as zeros, so a buffer that is bound before any data arrives reads as
        // zeros.
        buffer->data.assign(sizes[i], 0);
        outBuffers[i].object = buffer;
    }
}

// The objects can be deleted right away, because the GPU reads the upload memory that
// ApplyComputeState filled and not this CPU copy.
void GfxDeviceD3D12::DestroyComputeConstantBuffers(int32_t count, ComputeConstantBufferHandle* buffers)
{
    for (int32_t i = 0; i < count && buffers != nullptr; ++i)
    {
        auto* buffer = static_cast<D3D12ComputeConstantBuffer*>(buffers[i].object);
        if (buffer == nullptr)
            continue;
        // The table holds plain pointers, so each slot that names the buffer is cleared before the
        // delete. Otherwise the next dispatch would read freed memory. The same buffer may sit in
        // several slots, hence no early exit.
        for (D3D12ComputeConstantBuffer*& entry : m_ComputeTables.constantBuffers)
            if (entry == buffer)
                entry = nullptr;
        delete buffer;
        buffers[i].object = nullptr;
    }
}

// Rebinds the whole constant buffer table and stores new data for the buffers marked dirty. All
// slots are emptied first, so a buffer left out of this call is no longer bound. Nothing goes to
// the GPU here: the dirty flag makes the next ApplyComputeState upload the copy.
void GfxDeviceD3D12::UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers,
                                               uint32_t dirtyMask, int32_t dataSize, const uint8_t* data,
                                               const uint32_t* sizes, const uint32_t* offsets,
                                               const int32_t* bindPoints)
{
    // The count isn't lowered along with the slots. An emptied slot below it still takes a
    // descriptor, and ApplyComputeState fills that with the null constant buffer view.
    for (D3D12ComputeConstantBuffer*& entry : m_ComputeTables.constantBuffers)
        entry = nullptr;
    if (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* buffer = static_cast<D3D12ComputeConstantBuffer*>(buffers[i].object);
        const int32_t slot = bindPoints[i];
        if (buffer == nullptr || slot < 0 || uint32_t(slot) >= D3D12ComputeTables::kConstantBufferSlots)
            continue;
        // The mask has 32 bits and the index wraps round, so entry 33 shares bit 1 with entry 1. A
        // clean buffer keeps its earlier data but is still bound below.
        if ((dirtyMask & (1u << (uint32_t(i) % 32))) != 0 && data != nullptr)
        {
            // Never past the buffer nor past the data handed over.
            const uint64_t end = uint64_t(offsets[i]) + sizes[i];
            const uint32_t bytes = std::min(sizes[i], buffer->size);
            // A range that runs past the data is dropped whole, not cut short. With dataSize 100,
            // offset 64 and size 48 the end is 112, so nothing is copied and the buffer keeps its
            // old contents. The 64-bit sum can't wrap.
            if (end <= uint64_t(dataSize > 0 ? dataSize : 0))
            {
                memcpy(buffer->data.data(), data + offsets[i], bytes);
                buffer->dirty = true;
            }
        }
        m_ComputeTables.constantBuffers[slot] = buffer;
        RaiseCount(m_ComputeTables.constantBufferCount, uint32_t(slot));
    }
}

// Records the descriptor handles and resources for the next dispatches without touching the
// command list. The textures, samplers, buffers and UAVs each raise their count even where the
// lookup fails, so the layout follows the slots that were asked for, and ApplyComputeState puts a
// default descriptor in the holes.
void GfxDeviceD3D12::SetComputeResources(int32_t textureCount, const DeviceTextureId* textures,
                                         const int32_t* textureBindPoints, const int32_t*, int32_t bufferCount,
                                         const int32_t* bufferBindPoints, int32_t samplerCount,
                                         const int32_t* samplerIDs, const int32_t* samplerBindPoints, const uint64_t*,
                                         int32_t uavCount, const int32_t* uavIDs, const int32_t* uavBindPoints,
                                         const int32_t*, const int32_t* uavFlags, const uint64_t*)
{
    D3D12ComputeTables& tables = m_ComputeTables;
    tables.ResetResources();
    constexpr uint32_t kSlots = D3D12ComputeTables::kSlots;
    for (int32_t i = 0; i < textureCount && textures != nullptr && textureBindPoints != nullptr; ++i)
    {
        const uint32_t word = uint32_t(textureBindPoints[i]);
        // The word packs two slots: the view in the low half and the sampler in the high half,
        // where 0xFFFF means no sampler. For example, 0x00020005 puts the view in slot 5 and the
        // texture's own sampler in slot 2.
        const uint32_t slot = word & 0xFFFF, samplerSlot = word >> 16;
        if (slot >= kSlots)
            continue;
        RaiseCount(tables.viewCount, slot);
        D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(textures[i]);
        if (record == nullptr || record->resource == nullptr)
            continue;
        tables.views[slot] = record->view.handle;
        tables.viewResources[slot] = record->resource;
        if (samplerSlot != 0xFFFF && samplerSlot < kSlots)
        {
            tables.samplers[samplerSlot] = record->sampler.descriptor.handle;
            RaiseCount(tables.samplerCount, samplerSlot);
        }
    }
    // Built-in samplers: 0-3 point clamp, bilinear clamp, point repeat,
    // bilinear repeat.
    for (int32_t i = 0; i < samplerCount && samplerIDs != nullptr && samplerBindPoints != nullptr; ++i)
    {
        const uint32_t slot = uint32_t(samplerBindPoints[i]);
        if (slot >= kSlots)
            continue;
        RaiseCount(tables.samplerCount, slot);
        // Ids are shifted by one, so id 1 takes predefined entry 2. That is also the entry
        // ApplyComputeState falls back on for an empty sampler slot. Ids outside 0 to 3 leave the
        // slot as it was.
        if (GetSamplerCache() != nullptr && samplerIDs[i] >= 0 && samplerIDs[i] < 4)
            tables.samplers[slot] = GetSamplerCache()->GetPredefined(samplerIDs[i] + 1).descriptor.handle;
    }
    // Read-only buffers are named by their slots only: each keeps the null
    // buffer view.
    for (int32_t i = 0; i < bufferCount && bufferBindPoints != nullptr; ++i)
        if (uint32_t(bufferBindPoints[i]) < kSlots)
        {
            RaiseCount(tables.viewCount, uint32_t(bufferBindPoints[i]));
            tables.views[bufferBindPoints[i]] = g_D3D12NullDescriptors.buffer.handle;
        }
    for (int32_t i = 0; i < uavCount && uavIDs != nullptr && uavBindPoints != nullptr; ++i)
    {
        // A negative word, or flag bit 0, marks a texture's UAV.
        const bool texture = uavBindPoints[i] < 0 || (uavFlags != nullptr && (uavFlags[i] & 1) != 0);
        const uint32_t slot = uint32_t(uavBindPoints[i]) & 0x7FFFFFFF;
        if (slot >= kSlots)
            continue;
        RaiseCount(tables.unorderedCount, slot);
        if (texture)
        {
            D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById({uavIDs[i]});
            if (record != nullptr && record->resource != nullptr && record->secondView.heap != nullptr)
            {
                // Handle and resource are stored as a pair: the handle is copied into the table,
                // and the resource gets the barrier. Setting one without the other would give a
                // view whose resource isn't moved to the UAV state.
                tables.unordered[slot] = record->secondView.handle;
                tables.unorderedResources[slot] = record->resource;
            }
            continue;
        }
        const ComputeBufferRecord* record = FindBufferById(uavIDs[i]);
        if (record != nullptr && record->buffer != nullptr && record->buffer->resource != nullptr &&
            record->unorderedView.heap != nullptr)
        {
            tables.unordered[slot] = record->unorderedView.handle;
            tables.unorderedResources[slot] = record->buffer->resource;
        }
    }
}

// Turns the bound tables into recorded state: root signature, pipeline, descriptors, constant
// uploads and barriers. A false result means something could not be obtained and the caller must
// not dispatch. The tables aren't consumed, so further dispatches reuse the same bindings.
bool GfxDeviceD3D12::ApplyComputeState(const D3D12ComputeProgram& program)
{
    if (m_CurrentContext == nullptr || m_CurrentFrame == nullptr || m_FreeRecord == nullptr)
        return false;
    D3D12ComputeTables& tables = m_ComputeTables;
    uint8_t key[kD3D12LayoutKeySize];
    BuildComputeLayoutKey(tables, key);
    D3D12RootSignatureRecord* root = GetRootSignature(key);
    if (root == nullptr)
        return false;
    D3D12_COMPUTE_PIPELINE_STATE_DESC desc;
    // Clears padding as well as fields. The cache keys on the bytes of this structure, so stray
    // padding would make equal descriptions look different.
    memset(&desc, 0, sizeof(desc));
    desc.pRootSignature = root->rootSignature;
    desc.CS = {program.code.data(), program.code.size()};
    ID3D12PipelineState* pipeline = GetComputePipelineState(desc);
    if (pipeline == nullptr)
        return false;

    D3D12GraphicsContext& context = *m_CurrentContext;
    ID3D12GraphicsCommandList* list = context.GetCommandList();
    ID3D12Device* device = GetD3D12Device();
    D3D12GraphicsContext::AppliedState& applied = context.GetApplied();
    // Constant buffer views follow the shader views in one table. With three views and two
    // constant buffers, the UAV table begins five increments after the start of the run.
    const uint32_t views = tables.viewCount + tables.constantBufferCount;
    const uint32_t unordered = tables.unorderedCount;
    // Views and UAVs in one run, so that both lie in the heap that is set.
    D3D12_CPU_DESCRIPTOR_HANDLE cpu[3] = {};
    D3D12_GPU_DESCRIPTOR_HANDLE gpu[3] = {};
    if ((views + unordered != 0 && !context.TakeDescriptors(0, views + unordered, cpu[0], gpu[0])) ||
        (tables.samplerCount != 0 && !context.TakeDescriptors(1, tables.samplerCount, cpu[1], gpu[1])))
        return false;
    const D3D12_DESCRIPTOR_HEAP_TYPE viewType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    const uint32_t viewIncrement = device->GetDescriptorHandleIncrementSize(viewType);
    cpu[2] = {cpu[0].ptr + SIZE_T(views) * viewIncrement};
    gpu[2] = {gpu[0].ptr + UINT64(views) * viewIncrement};
    // Taking descriptors may have moved the context to another block, so the heaps are compared
    // only after both requests.
    if (applied.heaps[0] != context.GetViewBlock().heap || applied.heaps[1] != context.GetSamplerBlock().heap)
    {
        applied.heaps[0] = context.GetViewBlock().heap;
        applied.heaps[1] = context.GetSamplerBlock().heap;
        ID3D12DescriptorHeap* heaps[2] = {applied.heaps[0], applied.heaps[1]};
        // A block may not have a heap yet. The one that exists then moves to the front and is set
        // alone.
        const UINT heapCount = heaps[0] != nullptr && heaps[1] != nullptr ? 2 : 1;
        if (heaps[0] == nullptr)
            heaps[0] = heaps[1];
        if (heaps[0] != nullptr)
            list->SetDescriptorHeaps(heapCount, heaps);
        // The graphics tables must be set again on the new heaps.
        for (D3D12_GPU_DESCRIPTOR_HANDLE& handle : applied.tableHandles)
            handle = {};
    }

    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    for (uint32_t i = 0; i < tables.viewCount; ++i)
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE at = {cpu[0].ptr + SIZE_T(i) * viewIncrement};
        D3D12_CPU_DESCRIPTOR_HANDLE source = tables.views[i];
        if (source.ptr == 0)
            source = g_D3D12NullDescriptors.texture.handle;
        // Barriers are gathered during the loops and recorded together at the end, which takes one
        // call in place of one for each resource.
        if (tables.viewResources[i] != nullptr)
            context.TrackResourceStateDeferred(tables.viewResources[i], D3D12_RESOURCE_STATE_GENERIC_READ, barriers);
        device->CopyDescriptorsSimple(1, at, source, viewType);
    }
    for (uint32_t i = 0; i < tables.constantBufferCount; ++i)
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE at = {cpu[0].ptr + SIZE_T(tables.viewCount + i) * viewIncrement};
        D3D12ComputeConstantBuffer* buffer = tables.constantBuffers[i];
        if (buffer == nullptr || buffer->size == 0)
        {
            device->CopyDescriptorsSimple(1, at, g_D3D12NullDescriptors.constantBuffer.handle, viewType);
            continue;
        }
        // Rounds up to the next multiple of 256: a 300-byte buffer gives 555 & ~255 = 512, and one
        // of 256 bytes stays 256.
        const uint32_t size = (buffer->size + kConstantAlignment - 1) & ~(kConstantAlignment - 1);
        // A new upload is made only when the data changed or was never uploaded. Fresh memory is
        // taken each time and the old block isn't overwritten, since earlier dispatches may still
        // be reading it.
        if (buffer->dirty || buffer->gpuAddress == 0)
        {
            D3D12UploadAllocation memory;
            AllocateUploadMemory(context.GetUploadOwner(), *m_CurrentFrame, *m_FreeRecord, memory, size,
                                 kConstantAlignment);
            if (memory.cpu == nullptr)
                return false;
            // Zeroes the tail between the buffer's own size and the rounded size, which the view
            // exposes to the shader as well.
            memset(memory.cpu, 0, size);
            memcpy(memory.cpu, buffer->data.data(), buffer->size);
            buffer->gpuAddress = memory.gpu;
            buffer->dirty = false;
        }
        const D3D12_CONSTANT_BUFFER_VIEW_DESC view = {buffer->gpuAddress, size};
        device->CreateConstantBufferView(&view, at);
    }
    const uint32_t samplerIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    for (uint32_t i = 0; i < tables.samplerCount; ++i)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE source = tables.samplers[i];
        if (source.ptr == 0 && GetSamplerCache() != nullptr)
            source = GetSamplerCache()->GetPredefined(2).descriptor.handle;
        device->CopyDescriptorsSimple(1, {cpu[1].ptr + SIZE_T(i) * samplerIncrement}, source,
                                      D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    }
    for (uint32_t i = 0; i < unordered; ++i)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE source = tables.unordered[i];
        if (source.ptr == 0)
            source = g_D3D12NullDescriptors.unorderedAccess.handle;
        if (tables.unorderedResources[i] != nullptr)
            context.TrackResourceStateDeferred(tables.unorderedResources[i], D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                               barriers);
        device->CopyDescriptorsSimple(1, {cpu[2].ptr + SIZE_T(i) * viewIncrement}, source, viewType);
    }

    // Compute has its own root signature and tables on a command list, so the graphics root
    // signature cached in the applied state stays valid. The pipeline slot is shared by both,
    // which is why only that entry is updated.
    list->SetComputeRootSignature(root->rootSignature);
    list->SetPipelineState(pipeline);
    // The next draw sets its own pipeline again.
    applied.pipeline = pipeline;
    if (root->resourceTables[0] != kD3D12NoRootTable && views != 0)
        list->SetComputeRootDescriptorTable(root->resourceTables[0], gpu[0]);
    if (root->samplerTables[0] != kD3D12NoRootTable && tables.samplerCount != 0)
        list->SetComputeRootDescriptorTable(root->samplerTables[0], gpu[1]);
    if (root->uavTable != kD3D12NoRootTable && unordered != 0)
        list->SetComputeRootDescriptorTable(root->uavTable, gpu[2]);
    // Recorded last but still ahead of the dispatch, which the caller issues after this returns.
    if (!barriers.empty())
        context.RecordBarriers(barriers.data(), uint32_t(barriers.size()));
    return true;
}

// Must follow each dispatch. It makes UAV writes visible to later work and then moves the written
// resources back to generic read. It relies on the tables still holding what the dispatch used.
void GfxDeviceD3D12::FinishDispatch()
{
    // What one dispatch writes, the next dispatch or draw reads.
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    // A null resource makes the barrier cover all UAV accesses, so it needn't be repeated for each
    // bound resource.
    barrier.UAV.pResource = nullptr;
    m_CurrentContext->GetCommandList()->ResourceBarrier(1, &barrier);
    // Compute buffers rest in generic read, as everything else expects.
    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    for (uint32_t i = 0; i < m_ComputeTables.unorderedCount; ++i)
        if (ID3D12Resource* resource = m_ComputeTables.unorderedResources[i])
            m_CurrentContext->TrackResourceStateDeferred(resource, D3D12_RESOURCE_STATE_GENERIC_READ, barriers);
    if (!barriers.empty())
        m_CurrentContext->RecordBarriers(barriers.data(), uint32_t(barriers.size()));
    ++m_Dispatches;
}

// ApplyComputeState checks the context before anything else, so the context can be used without a
// further test once it has returned true.
void GfxDeviceD3D12::DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX,
                                            uint32_t threadGroupsY, uint32_t threadGroupsZ)
{
    if (program.object == nullptr || !ApplyComputeState(*static_cast<D3D12ComputeProgram*>(program.object)))
        return;
    m_CurrentContext->GetCommandList()->Dispatch(threadGroupsX, threadGroupsY, threadGroupsZ);
    FinishDispatch();
}

void GfxDeviceD3D12::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferHandle argsBuffer,
                                                    uint32_t argsOffset)
{
    // The arguments are checked before ApplyComputeState in the condition below, so that a bad
    // buffer or offset records nothing. Twelve bytes are the three 32-bit group counts: in a
    // 64-byte buffer the last accepted offset is 52. The 64-bit sum keeps a huge offset from
    // wrapping.
    const ComputeBufferRecord* arguments = FindComputeBuffer(argsBuffer);
    if (program.object == nullptr || arguments == nullptr || arguments->buffer == nullptr ||
        arguments->buffer->resource == nullptr || uint64_t(argsOffset) + 12 > arguments->buffer->size ||
        m_DispatchIndirectSignature == nullptr ||
        !ApplyComputeState(*static_cast<D3D12ComputeProgram*>(program.object)))
        return;
    // Comes after ApplyComputeState, whose own barriers might otherwise put the same buffer into
    // another state before it is read as arguments.
    m_CurrentContext->TrackResourceState(arguments->buffer->resource, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT);
    m_CurrentContext->GetCommandList()->ExecuteIndirect(m_DispatchIndirectSignature, 1, arguments->buffer->resource,
                                                        argsOffset, nullptr, 0);
    FinishDispatch();
}

// Drops all bindings of a resource from both the draw targets and the compute tables, so later
// draws and dispatches use null descriptors in its place. The counts stay as they are, and with
// them the layout. Handle and resource are cleared together because the handle alone decides
// whether a slot counts as bound.
void GfxDeviceD3D12::ForgetUnorderedResource(ID3D12Resource* resource)
{
    if (resource == nullptr)
        return;
    for (int i = 0; i < 8; ++i)
        if (m_Tracker.randomWriteResources[i] == resource)
        {
            m_Tracker.randomWriteViews[i] = {};
            m_Tracker.randomWriteResources[i] = nullptr;
        }
    D3D12ComputeTables& tables = m_ComputeTables;
    for (uint32_t i = 0; i < D3D12ComputeTables::kSlots; ++i)
    {
        if (tables.unorderedResources[i] == resource)
        {
            tables.unordered[i] = {};
            tables.unorderedResources[i] = nullptr;
        }
        if (tables.viewResources[i] == resource)
        {
            tables.views[i] = {};
            tables.viewResources[i] = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Random-write targets of draws

void GfxDeviceD3D12Base::SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture)
{
    // Eight slots are tracked. An index outside them is ignored and leaves the current bindings as
    // they are.
    if (index < 0 || index >= 8)
        return;
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(texture);
    const bool known = record != nullptr && record->resource != nullptr && record->secondView.heap != nullptr;
    m_Tracker.randomWriteTextures[index] = texture.m_ID;
    m_Tracker.randomWriteBuffers[index] = {};
    // An unknown texture, or one without a second view, still takes the slot, but with an empty
    // handle. ApplyRandomWriteTable then writes the null UAV there.
    m_Tracker.randomWriteViews[index] = known ? record->secondView.handle : D3D12_CPU_DESCRIPTOR_HANDLE{};
    m_Tracker.randomWriteResources[index] = known ? record->resource : nullptr;
    m_Tracker.randomWriteBound = true;
}

void GfxDeviceD3D12Base::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle buffer)
{
    if (index < 0 || index >= 8)
        return;
    const ComputeBufferRecord* record = FindComputeBuffer(buffer);
    const bool known = record != nullptr && record->buffer != nullptr && record->buffer->resource != nullptr &&
                       record->unorderedView.heap != nullptr;
    // A slot holds either a texture or a buffer, so setting one kind wipes the id of the other.
    m_Tracker.randomWriteTextures[index] = 0;
    m_Tracker.randomWriteBuffers[index] = buffer;
    m_Tracker.randomWriteViews[index] = known ? record->unorderedView.handle : D3D12_CPU_DESCRIPTOR_HANDLE{};
    m_Tracker.randomWriteResources[index] = known ? record->buffer->resource : nullptr;
    m_Tracker.randomWriteBound = true;
}

void GfxDeviceD3D12Base::ClearRandomWriteTargets()
{
    for (int i = 0; i < 8; ++i)
    {
        m_Tracker.randomWriteTextures[i] = 0;
        m_Tracker.randomWriteBuffers[i] = {};
        m_Tracker.randomWriteViews[i] = {};
        m_Tracker.randomWriteResources[i] = nullptr;
    }
    // The setters raise this flag even for ids they can't resolve, and in these methods only a
    // clear lowers it again.
    m_Tracker.randomWriteBound = false;
}

bool GfxDeviceD3D12Base::HasRandomWriteTargets()
{
    return m_Tracker.randomWriteBound;
}

// Writes the pixel-side UAV table for a draw from the tracked random-write targets. The count
// comes from the programs' layout and not from the targets set, so slots without a target receive
// null views. ApplyDrawState calls it after ApplyStageTables, and a false result cancels the draw.
bool GfxDeviceD3D12Base::ApplyRandomWriteTable(ID3D12GraphicsCommandList* list, const D3D12RootSignatureRecord& root,
                                               bool& recorded)
{
    D3D12GraphicsContext& context = *m_CurrentContext;
    D3D12GraphicsContext::AppliedState& applied = context.GetApplied();
    const uint32_t count = m_Tracker.layoutKey[15] & 0x7F;
    D3D12_CPU_DESCRIPTOR_HANDLE cpu = {};
    D3D12_GPU_DESCRIPTOR_HANDLE gpu = {};
    if (count == 0 || !context.TakeDescriptors(0, count, cpu, gpu))
        return false;
    if (applied.heaps[0] != context.GetViewBlock().heap)
    {
        // A new heap: the stage tables just written lie in the old one.
        applied.heaps[0] = context.GetViewBlock().heap;
        ID3D12DescriptorHeap* heaps[2] = {applied.heaps[0], applied.heaps[1]};
        list->SetDescriptorHeaps(heaps[1] != nullptr ? 2 : 1, heaps);
        // Zero handles tell ApplyStageTables to rebuild each table, even one whose contents
        // haven't changed.
        for (D3D12_GPU_DESCRIPTOR_HANDLE& handle : applied.tableHandles)
            handle = {};
        if (!ApplyStageTables(list, root, recorded))
            return false;
    }
    ID3D12Device* device = GetD3D12Device();
    const D3D12_DESCRIPTOR_HEAP_TYPE type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    const uint32_t increment = device->GetDescriptorHandleIncrementSize(type);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The layout may ask for more than the eight tracked slots; those beyond get the null
        // view.
        D3D12_CPU_DESCRIPTOR_HANDLE source = i < 8 ? m_Tracker.randomWriteViews[i] : D3D12_CPU_DESCRIPTOR_HANDLE{};
        if (source.ptr == 0)
            source = g_D3D12NullDescriptors.unorderedAccess.handle;
        else
            context.TrackResourceState(m_Tracker.randomWriteResources[i], D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        device->CopyDescriptorsSimple(1, {cpu.ptr + SIZE_T(i) * increment}, source, type);
    }
    list->SetGraphicsRootDescriptorTable(root.uavTable, gpu);
    recorded = true;
    return true;
}

// Copies the active depth surface into the one passed in, so the parameter is the destination.
// Nothing happens if they are the same surface, if either is flagged as a color surface or has no
// resource, or if no context is recording.
void GfxDeviceD3D12::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    auto* destination = static_cast<D3D12DepthSurface*>(depth.object);
    auto* active = static_cast<D3D12DepthSurface*>(GetActiveRenderDepthSurface().object);
    if (destination == nullptr || active == nullptr || destination == active || destination->colorSurface != 0 ||
        active->colorSurface != 0 || destination->resource == nullptr || active->resource == nullptr ||
        m_CurrentContext == nullptr)
        return;
    // A whole-resource copy takes only a twin: same size, format and samples.
    const D3D12_RESOURCE_DESC from = active->resource->GetDesc();
    const D3D12_RESOURCE_DESC to = destination->resource->GetDesc();
    if (from.Width != to.Width || from.Height != to.Height || from.Format != to.Format ||
        from.SampleDesc.Count != to.SampleDesc.Count || from.MipLevels != to.MipLevels ||
        from.DepthOrArraySize != to.DepthOrArraySize)
        return;
    // Both states must be in place before the copy is recorded. They are left as they are
    // afterwards, and the next use of either surface asks for its own state.
    m_CurrentContext->TrackResourceState(destination->resource, D3D12_RESOURCE_STATE_COPY_DEST);
    m_CurrentContext->TrackResourceState(active->resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_CurrentContext->GetCommandList()->CopyResource(destination->resource, active->resource);
}
