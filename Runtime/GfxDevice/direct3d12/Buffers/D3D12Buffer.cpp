/*
 * Creates one GPU buffer and routes writes to it by mode. Update sends the dynamic modes through
 * Map, memcpy and Unmap, and stages the other modes in upload memory before recording a copy. The
 * constructor makes the resource and then uses Update for the initial contents. The last-use fence
 * value decides whether Map swaps in a new resource, and the written range carries what was mapped
 * from Map to Unmap. Replaced and destroyed resources leave through the current frame record when
 * there is one.
 */
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

namespace
{
bool IsDynamicMode(uint32_t mode)
{
    return mode == 1 || mode == 2;
}

// With a current frame record the release waits there, because commands of that frame may still
// name the resource; without one the reference is dropped at once.
void ReleaseLaterOn(GfxDeviceD3D12& core, ID3D12Resource* resource)
{
    if (resource == nullptr)
        return;
    if (D3D12FrameRecord* frame = core.GetCurrentFrameRecord())
        frame->PushRelease(resource);
    else
        resource->Release();
}
} // namespace

GfxBufferD3D12::GfxBufferD3D12(GfxDeviceD3D12& core, const GfxBufferDesc& desc, const void* initialData)
    : GfxBuffer(desc), m_Core(core)
{
    m_Resource.size = desc.size;
    m_Resource.targetFlags = desc.target;
    m_Resource.mode = static_cast<int32_t>(desc.mode);
    if (CreateBufferResource(m_Resource))
        Update(initialData, true);
}

GfxBufferD3D12::~GfxBufferD3D12()
{
    ReleaseLaterOn(m_Core, m_Resource.resource);
    m_Resource.resource = nullptr;
}

void* GfxBufferD3D12::Map(uint32_t offset, uint32_t size)
{
    if (m_Resource.resource == nullptr)
    {
        PrintfConsole("d3d12: attempting to map a null buffer\n");
        return nullptr;
    }
    // Renaming: the GPU may still read this resource, so writes go to a new one.
    if (m_LastUse > m_Core.GetCompletedFrameValue())
    {
        ReleaseLaterOn(m_Core, m_Resource.resource);
        // Cleared first, so a failed creation cannot leave the pointer that was just given away.
        // The resource changes here, so a binding has to fetch it again after a Map.
        m_Resource.resource = nullptr;
        if (!CreateBufferResource(m_Resource))
            return nullptr;
    }
    const uint32_t whole = m_Desc.size;
    // With a 256-byte buffer, Map(0, 0) and Map(0, 256) both give {0, 256}, while Map(64, 32)
    // gives {64, 96}.
    if (offset != 0 || (size != 0 && size != whole))
        m_Written = {offset, static_cast<SIZE_T>(offset) + size};
    else
        m_Written = {0, whole};
    void* mapped = nullptr;
    const HRESULT result = m_Resource.resource->Map(0, &m_Written, &mapped);
    if (FAILED(result) || mapped == nullptr)
    {
        PrintfConsole("d3d12: failed to map buffer %p of size %i [0x%X].\n", static_cast<void*>(m_Resource.resource),
                      static_cast<int>(whole), static_cast<unsigned>(result));
        // Nothing is mapped: a later Unmap must not unmap.
        m_Written = {0, 0};
        return nullptr;
    }
    // Direct3D 12 returns the start of the resource whatever range is passed, so the offset is
    // added here.
    return static_cast<uint8_t*>(mapped) + offset;
}

void GfxBufferD3D12::Unmap()
{
    // The range is empty after a failed Map or an earlier Unmap, so an extra call does nothing.
    // Update relies on this when its Map fails.
    if (m_Written.Begin < m_Written.End && m_Resource.resource != nullptr)
        m_Resource.resource->Unmap(0, &m_Written);
    m_Written = {0, 0};
}

void GfxBufferD3D12::Update(const void* data, bool copyQueueAllowed)
{
    if (m_Resource.resource == nullptr || data == nullptr)
        return;
    const uint32_t size = m_Desc.size;
    if (IsDynamicMode(m_Desc.mode))
    {
        if (void* mapped = Map(0, 0))
            memcpy(mapped, data, size);
        Unmap();
        return;
    }
    const bool copyQueue = copyQueueAllowed && CurrentThread::IsMainThread() && m_Core.GetUploadContext() != nullptr;
    GfxDeviceD3D12Base* recorder = GetCurrentD3D12Device();
    // A thread with no device, or whose device has no open context, records on the core device
    // instead.
    if (!copyQueue && (recorder == nullptr || recorder->GetCurrentContext() == nullptr))
        recorder = &m_Core;
    D3D12UploadTarget target = copyQueue
                                   ? D3D12UploadTarget(*m_Core.GetUploadContext())
                                   : D3D12UploadTarget(*recorder->GetCurrentContext(),
                                                       *recorder->GetCurrentFrameRecord(), m_Core.GetFreeRecord());
    D3D12UploadAllocation upload = target.AllocateUpload(size, 0);
    if (upload.cpu == nullptr)
        return;
    memcpy(upload.cpu, data, size);
    target.CopyBufferRegion(D3D12_RESOURCE_STATE_COMMON, m_Resource.resource, 0, upload.resource, upload.offset, size);
    // The copy-queue path flushes at once and passes the resulting fence value to the submission
    // queue; the other path leaves the copy in the recorder's context.
    if (copyQueue)
        m_Core.GetSubmissionQueue()->SetCopyFenceValue(m_Core.GetUploadContext()->FlushCopies());
}
