/*
 * Keeps compute buffers in a registry keyed by handle, each record pairing a default-heap resource
 * with its shader and unordered views and an optional counter. Creation builds the resources first
 * and the views second, then inserts the record; the other device calls look the record up and
 * return quietly when it is absent. Contents go in through upload memory and a recorded copy, and
 * come back through a readback buffer after a wait for the GPU. Released resources go to the
 * current frame record if there is one.
 */
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"

#include <cstring>
#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

// Compute buffers by handle, with their views and counters.

namespace
{
// Bits of the creation flags: 1 selects raw views, 2 adds a four-byte counter resource.
constexpr uint32_t kRawBuffer = 1;
constexpr uint32_t kCounterBuffer = 2;

// The records hold raw pointers, so erasing an entry frees neither buffers nor descriptors; that
// has to happen first. A std::map keeps its other nodes in place, so a pointer from
// FindComputeBuffer stays valid until its own entry is erased.
std::map<uintptr_t, ComputeBufferRecord>& Registry()
{
    static std::map<uintptr_t, ComputeBufferRecord> registry;
    return registry;
}

uintptr_t Key(ComputeBufferHandle handle)
{
    return reinterpret_cast<uintptr_t>(handle.object);
}

} // namespace

ComputeBufferD3D12::~ComputeBufferD3D12()
{
    Reset();
}

// The resource member must be empty on entry, because it is overwritten without a release; SetData
// calls Reset first for this reason.
bool ComputeBufferD3D12::CreateResource(uint32_t bytes, uint32_t)
{
    D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(bytes, 0, 0);
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    // A zero size takes the failure path without asking the device, since Direct3D 12 has no empty
    // buffers.
    const HRESULT result = bytes == 0 ? E_INVALIDARG
                                      : GetD3D12Device()->CreateCommittedResource(
                                            &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                            nullptr, SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&resource));
    if (FAILED(result))
    {
        PrintfConsole("d3d12: failed to create a compute buffer of size %d [0x%X]\n", int(bytes), unsigned(result));
        // Cleared before Reset, so that Reset has nothing to release after a failed creation.
        resource = nullptr;
        Reset();
        return false;
    }
    SetDebugNameFormat(resource, "ComputeBuffer-%d", int(bytes));
    size = bytes;
    // The registered state must match the initial state given to CreateCommittedResource, or later
    // barriers would start from the wrong state.
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->GetSubmissionQueue()->RegisterResourceState(resource, D3D12_RESOURCE_STATE_GENERIC_READ);
    return true;
}

void ComputeBufferD3D12::SetData(uint32_t bytes, const void* data, uint32_t flags)
{
    // An equal size keeps the same resource, and so the views that name it.
    if (resource == nullptr || size != bytes)
    {
        Reset();
        if (!CreateResource(bytes, flags))
            return;
    }
    GfxDeviceD3D12Base* recorder = GetCurrentD3D12Device();
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    // Null data ends here with the resource created but not filled.
    if (data == nullptr || recorder == nullptr || core == nullptr || recorder->GetCurrentContext() == nullptr)
        return;
    D3D12UploadTarget target(*recorder->GetCurrentContext(), *recorder->GetCurrentFrameRecord(), core->GetFreeRecord());
    D3D12UploadAllocation upload = target.AllocateUpload(bytes, 0);
    if (upload.cpu == nullptr)
        return;
    memcpy(upload.cpu, data, bytes);
    target.CopyBufferRegion(D3D12_RESOURCE_STATE_GENERIC_READ, resource, 0, upload.resource, upload.offset, bytes);
}

void ComputeBufferD3D12::Reset()
{
    if (resource != nullptr)
    {
        GfxDeviceD3D12* core = GetCoreDeviceD3D12();
        // Recorded commands may still use the resource, so its release is deferred when a frame
        // record exists.
        if (core != nullptr && core->GetCurrentFrameRecord() != nullptr)
            core->GetCurrentFrameRecord()->PushRelease(resource);
        else
            resource->Release();
    }
    // Clearing both fields lets Reset run again, as the destructor does after a failed creation.
    resource = nullptr;
    size = 0;
}

ComputeBufferRecord* FindComputeBuffer(ComputeBufferHandle handle)
{
    auto found = Registry().find(Key(handle));
    return found != Registry().end() ? &found->second : nullptr;
}

void InsertComputeBuffer(ComputeBufferHandle handle, const ComputeBufferRecord& record)
{
    // An existing record would be overwritten without being freed, so CreateComputeBuffer checks
    // the handle beforehand.
    Registry()[Key(handle)] = record;
}

void EraseComputeBuffer(ComputeBufferHandle handle)
{
    Registry().erase(Key(handle));
}

void DestroyAllComputeBuffers(D3D12CpuDescriptorPool& pool)
{
    for (auto& [key, record] : Registry())
    {
        // A null heap marks a descriptor that was not allocated, as when the buffer's resource
        // could not be created.
        if (record.shaderView.heap != nullptr)
            pool.Free(record.shaderView);
        if (record.unorderedView.heap != nullptr)
            pool.Free(record.unorderedView);
        delete record.buffer;
        delete record.counter;
    }
    // The map is emptied after the loop, because erasing the current entry inside it would
    // invalidate the iterator.
    Registry().clear();
}

void GfxDeviceD3D12::CreateComputeBuffer(ComputeBufferHandle handle, int32_t count, int32_t stride, uint32_t flags)
{
    // A handle that is already registered keeps its first record; the second request is ignored.
    if (handle.object == nullptr || FindComputeBuffer(handle) != nullptr)
        return;
    ComputeBufferRecord record;
    record.buffer = new ComputeBufferD3D12();
    record.buffer->CreateResource(uint32_t(count) * uint32_t(stride), flags);
    if ((flags & kCounterBuffer) != 0)
    {
        record.counter = new ComputeBufferD3D12();
        const uint32_t zero = 0;
        // SetData creates the four-byte resource as well as recording the zero. It runs before the
        // views are made because the unordered view takes the counter's resource.
        record.counter->SetData(4, &zero, flags);
    }
    const bool raw = (flags & kRawBuffer) != 0;
    // Direct3D 12 wants R32_TYPELESS and a zero stride for raw views, but an unknown format and
    // the real stride for structured ones.
    const DXGI_FORMAT format = raw ? DXGI_FORMAT_R32_TYPELESS : DXGI_FORMAT_UNKNOWN;
    // Raw views count four-byte words: 8 elements of 16 bytes are 128 bytes, so 32 words. A
    // structured view of the same buffer has 8 elements.
    const UINT elements = raw ? UINT(uint32_t(count) * uint32_t(stride) / 4) : UINT(count);
    D3D12CpuDescriptorPool& pool = m_TextureManager->GetCpuDescriptorPool();
    if (record.buffer->resource != nullptr)
    {
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav = {};
        uav.Format = format;
        uav.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        uav.Buffer = {0, elements, raw ? 0u : UINT(stride), 0,
                      raw ? D3D12_BUFFER_UAV_FLAG_RAW : D3D12_BUFFER_UAV_FLAG_NONE};
        record.unorderedView = pool.Allocate();
        if (record.unorderedView.heap != nullptr)
            GetD3D12Device()->CreateUnorderedAccessView(record.buffer->resource,
                                                        record.counter != nullptr ? record.counter->resource : nullptr,
                                                        &uav, record.unorderedView.handle);
        D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
        srv.Format = format;
        srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        srv.Buffer = {0, elements, raw ? 0u : UINT(stride),
                      raw ? D3D12_BUFFER_SRV_FLAG_RAW : D3D12_BUFFER_SRV_FLAG_NONE};
        record.shaderView = pool.Allocate();
        if (record.shaderView.heap != nullptr)
            GetD3D12Device()->CreateShaderResourceView(record.buffer->resource, &srv, record.shaderView.handle);
    }
    // The record is inserted even when the resource could not be created; it then has no views,
    // and users must test the resource for null.
    InsertComputeBuffer(handle, record);
}

void GfxDeviceD3D12::DestroyComputeBuffer(ComputeBufferHandle handle)
{
    ComputeBufferRecord* record = FindComputeBuffer(handle);
    if (record == nullptr)
        return;
    // This needs the resource pointer, so it comes before the delete that gives the resource away.
    if (record->buffer != nullptr)
        ForgetUnorderedResource(record->buffer->resource);
    D3D12CpuDescriptorPool& pool = m_TextureManager->GetCpuDescriptorPool();
    if (record->shaderView.heap != nullptr)
        pool.Free(record->shaderView);
    if (record->unorderedView.heap != nullptr)
        pool.Free(record->unorderedView);
    delete record->buffer;
    delete record->counter;
    EraseComputeBuffer(handle);
}

void GfxDeviceD3D12::SetComputeBufferData(ComputeBufferHandle handle, const void* data, size_t size)
{
    ComputeBufferRecord* record = FindComputeBuffer(handle);
    // Size zero is stopped here because SetData would drop the current resource and then fail to
    // create an empty one.
    if (record != nullptr && record->buffer != nullptr && data != nullptr && size > 0)
        record->buffer->SetData(uint32_t(size), data, 0);
}

void GfxDeviceD3D12::SetComputeBufferCounterValue(ComputeBufferHandle handle, uint32_t value)
{
    ComputeBufferRecord* record = FindComputeBuffer(handle);
    // The size is four bytes each time, so an existing counter resource is kept and the unordered
    // view still names it.
    if (record != nullptr && record->counter != nullptr)
        record->counter->SetData(4, &value, 0);
}

void GfxDeviceD3D12::CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination,
                                            uint32_t offset)
{
    ComputeBufferRecord* from = FindComputeBuffer(source);
    ComputeBufferRecord* to = FindComputeBuffer(destination);
    // The sum is made in 64 bits so that it cannot wrap: 0xFFFFFFFE + 4 would be 2 in 32 bits. For
    // a 16-byte destination, offset 12 passes and 13 is refused.
    if (from == nullptr || to == nullptr || from->counter == nullptr || from->counter->resource == nullptr ||
        to->buffer == nullptr || to->buffer->resource == nullptr || uint64_t(offset) + 4 > to->buffer->size ||
        m_CurrentContext == nullptr)
        return;
    // Both buffers move to copy states for the copy, then back to generic read, the state they
    // were registered with at creation.
    m_CurrentContext->TrackResourceState(from->counter->resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_CurrentContext->TrackResourceState(to->buffer->resource, D3D12_RESOURCE_STATE_COPY_DEST);
    m_CurrentContext->GetCommandList()->CopyBufferRegion(to->buffer->resource, offset, from->counter->resource, 0, 4);
    m_CurrentContext->TrackResourceState(from->counter->resource, D3D12_RESOURCE_STATE_GENERIC_READ);
    m_CurrentContext->TrackResourceState(to->buffer->resource, D3D12_RESOURCE_STATE_GENERIC_READ);
}

void* GfxDeviceD3D12::GetNativeBufferPointer(ComputeBufferHandle handle)
{
    // The caller gets the resource without an added reference, and the pointer goes stale once
    // SetData remakes the buffer at another size.
    ComputeBufferRecord* record = handle.object != nullptr ? FindComputeBuffer(handle) : nullptr;
    return record != nullptr && record->buffer != nullptr ? record->buffer->resource : nullptr;
}

void GfxDeviceD3D12::GetComputeBufferData(ComputeBufferHandle handle, void* destination, size_t size)
{
    ComputeBufferRecord* record = FindComputeBuffer(handle);
    if (destination == nullptr || size == 0 || record == nullptr || record->buffer == nullptr ||
        record->buffer->resource == nullptr || m_CurrentContext == nullptr)
        return;
    const uint32_t bytes = record->buffer->size;
    // The readback buffer has the full size even for a short request, because CopyResource needs
    // both resources to be equally large.
    ID3D12Resource* readback = CreateReadbackBuffer(bytes);
    if (readback == nullptr)
        return;
    m_CurrentContext->TrackResourceState(record->buffer->resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_CurrentContext->GetCommandList()->CopyResource(readback, record->buffer->resource);
    // The copy must have finished on the GPU before the readback memory is mapped, so the calling
    // thread stalls here.
    ExecuteAndWait(m_CurrentContext);
    // Render targets bound on the executed command list do not carry over to the next one, so they
    // are marked for binding again.
    m_Tracker.targetsApplied = false;
    void* mapped = nullptr;
    const D3D12_RANGE range = {0, bytes};
    if (SUCCEEDED(readback->Map(0, &range, &mapped)) && mapped != nullptr)
    {
        // Asking for 100 bytes of a 64-byte buffer copies 64 and leaves the rest of the
        // destination untouched.
        memcpy(destination, mapped, size < bytes ? size : bytes);
        // An empty written range tells Direct3D 12 that the CPU changed nothing.
        const D3D12_RANGE none = {0, 0};
        readback->Unmap(0, &none);
    }
    readback->Release();
}
