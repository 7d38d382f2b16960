/*
 * Creates, fills, locks and frees the device's vertex and index buffers, and carries them through
 * a device reset. Writes from CreateBuffer, UpdateBuffer and BeginBufferWrite all pass through
 * LockBuffer, which asks the buffer for its lock flags; UnlockBuffer ends them. Around a reset,
 * ReleaseD3D9BuffersForReset must run first and RecreateD3D9BuffersAfterReset afterwards, both
 * walking the device's live list. Buffer objects outlive their native buffers, so d3dBuffer may be
 * null and the code here checks for that.
 */
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Buffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
// Write-only memory must not be read through the locked pointer.
constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
// Any target other than vertex is cast to an index buffer, so callers must check the target and
// the null pointer first.
HRESULT LockNative(D3D9Buffer& buffer, UINT offset, UINT size, void** data, DWORD flags)
{
    if (buffer.GetDesc().target == kVertexTarget)
        return static_cast<IDirect3DVertexBuffer9*>(buffer.d3dBuffer)->Lock(offset, size, data, flags);
    return static_cast<IDirect3DIndexBuffer9*>(buffer.d3dBuffer)->Lock(offset, size, data, flags);
}

HRESULT UnlockNative(D3D9Buffer& buffer)
{
    if (buffer.GetDesc().target == kVertexTarget)
        return static_cast<IDirect3DVertexBuffer9*>(buffer.d3dBuffer)->Unlock();
    return static_cast<IDirect3DIndexBuffer9*>(buffer.d3dBuffer)->Unlock();
}

// Returns null on failure, and then there is nothing to unlock. A non-null result must be paired
// with UnlockBuffer before the buffer is drawn from.
void* LockBuffer(D3D9Buffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr || buffer->d3dBuffer == nullptr)
    {
        PrintfConsole("D3D9: attempt to lock null buffer\n");
        return nullptr;
    }
    const uint32_t target = buffer->GetDesc().target;
    if (target != kVertexTarget && target != kIndexTarget)
        return nullptr;
    void* data = nullptr;
    const HRESULT result =
        LockNative(*buffer, static_cast<UINT>(offset), static_cast<UINT>(size), &data, buffer->LockFlags(offset));
    if (FAILED(result))
    {
        PrintfConsole(target == kVertexTarget ? "D3D9: failed to lock vertex buffer %p of size %i [%s]\n"
                                              : "D3D9: failed to lock index buffer %p of size %i [%s]\n",
                      static_cast<void*>(buffer->d3dBuffer), static_cast<int>(buffer->GetDesc().size),
                      D3D9ErrorText(result));
        return nullptr;
    }
    return data;
}

void UnlockBuffer(D3D9Buffer* buffer)
{
    if (buffer == nullptr || buffer->d3dBuffer == nullptr)
        return;
    const uint32_t target = buffer->GetDesc().target;
    if (target != kVertexTarget && target != kIndexTarget)
        return;
    const HRESULT result = UnlockNative(*buffer);
    if (FAILED(result))
        PrintfConsole("D3D9: failed to unlock buffer %p of size %i [%s]\n", static_cast<void*>(buffer->d3dBuffer),
                      static_cast<int>(buffer->GetDesc().size), D3D9ErrorText(result));
}

// The whole buffer written from `data`.
void WriteWhole(D3D9Buffer* buffer, const void* data)
{
    // Direct3D 9 takes offset 0 with size 0 as the whole buffer. Offset 0 also makes LockFlags
    // choose discard in modes 1 and 2, which suits a full overwrite.
    void* to = LockBuffer(buffer, 0, 0);
    if (to == nullptr)
        return;
    // The source must hold at least the full described size, as no shorter length can be passed.
    memcpy(to, data, buffer->GetDesc().size);
    UnlockBuffer(buffer);
}

// The cast relies on every live buffer of this device being a D3D9Buffer. The next link is read
// after the visit, so a visitor must not delete the buffer it is given.
template <class Visit> void ForEachD3D9Buffer(GfxDevice& device, Visit visit)
{
    for (GfxBuffer* buffer = device.GetFirstLiveBuffer(); buffer != nullptr; buffer = buffer->m_Next)
        visit(*static_cast<D3D9Buffer*>(buffer));
}
} // namespace

void D3D9Buffer::ReleaseNative()
{
    if (d3dBuffer != nullptr)
        d3dBuffer->Release();
    d3dBuffer = nullptr;
}

// Discard hands back fresh storage, so the CPU need not wait for draws still using the old
// contents. No-overwrite promises to leave data in use alone. In mode 2, writes at offsets 0, 256
// and 512 get discard, no-overwrite, no-overwrite: each return to 0 starts a new round, and within
// a round callers must move on to unused ranges.
DWORD D3D9Buffer::LockFlags(size_t offset) const
{
    if (m_Desc.mode == 1)
        return D3DLOCK_DISCARD;
    if (m_Desc.mode == 2)
        return offset == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    // With no flags the lock keeps the old contents, but may wait until the GPU has finished with
    // them.
    return 0;
}

// Overwrites d3dBuffer without releasing it, so none may be held on entry. Managed buffers survive
// a device reset, while default-pool ones must be released before it and made again.
bool D3D9Buffer::CreateNative(IDirect3DDevice9* device)
{
    const DWORD usage = IsDefaultPool() ? kDynamicUsage : 0;
    const D3DPOOL pool = IsDefaultPool() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    // Starting from a failure code sends a null device down the same logging path as a refused
    // creation.
    HRESULT result = D3DERR_INVALIDCALL;
    if (m_Desc.target == kVertexTarget)
    {
        IDirect3DVertexBuffer9* made = nullptr;
        if (device != nullptr)
            result = device->CreateVertexBuffer(m_Desc.size, usage, 0, pool, &made, nullptr);
        d3dBuffer = SUCCEEDED(result) ? made : nullptr;
        if (FAILED(result))
            PrintfConsole("D3D9: failed to create vertex buffer of size %d [%s]\n", static_cast<int>(m_Desc.size),
                          D3D9ErrorText(result));
    }
    else
    {
        IDirect3DIndexBuffer9* made = nullptr;
        // Indices are 16 bits wide, so a 600-byte buffer holds 300 of them.
        if (device != nullptr)
            result = device->CreateIndexBuffer(m_Desc.size, usage, D3DFMT_INDEX16, pool, &made, nullptr);
        d3dBuffer = SUCCEEDED(result) ? made : nullptr;
        if (FAILED(result))
            PrintfConsole("D3D9: failed to create buffer of size %d [%s]\n", static_cast<int>(m_Desc.size),
                          D3D9ErrorText(result));
    }
    return d3dBuffer != nullptr;
}

GfxBuffer* GfxDeviceD3D9::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    if (desc.target != kVertexTarget && desc.target != kIndexTarget)
    {
        ErrorString(FormatString("D3D9 only supports vertex and index buffers, got buffer type %i",
                                 static_cast<int>(desc.target))
                        .CStr());
        return nullptr;
    }
    auto* buffer = new D3D9Buffer(desc);
    if (buffer->CreateNative(GetD3D9Device()) && initialData != nullptr)
        WriteWhole(buffer, initialData);
    // The object is registered and returned even when native creation failed. Its d3dBuffer is
    // then null, updates skip it and locks return null.
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceD3D9::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    auto* object = static_cast<D3D9Buffer*>(buffer);
    if (object == nullptr || object->d3dBuffer == nullptr || data == nullptr)
        return;
    WriteWhole(object, data);
    object->m_ContentsLost = false;
}

void* GfxDeviceD3D9::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return LockBuffer(static_cast<D3D9Buffer*>(buffer), offset, size);
}

void GfxDeviceD3D9::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    auto* object = static_cast<D3D9Buffer*>(buffer);
    UnlockBuffer(object);
    // The caller has now written new data, so the mark set after a reset is cleared.
    if (object != nullptr)
        object->m_ContentsLost = false;
}

void GfxDeviceD3D9::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistering comes before the delete so that the live list never holds a freed buffer.
    UnregisterBuffer(buffer);
    delete static_cast<D3D9Buffer*>(buffer);
}

void* GfxDeviceD3D9::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    auto* object = static_cast<D3D9Buffer*>(buffer);
    return object != nullptr && object->GetDesc().target == kVertexTarget ? object->d3dBuffer : nullptr;
}

void* GfxDeviceD3D9::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    auto* object = static_cast<D3D9Buffer*>(buffer);
    return object != nullptr && object->GetDesc().target == kIndexTarget ? object->d3dBuffer : nullptr;
}

// Direct3D 9 refuses to reset while default-pool resources exist. Only the native buffers go; the
// objects stay registered, so pointers held by callers remain valid.
void ReleaseD3D9BuffersForReset(GfxDevice& device)
{
    ForEachD3D9Buffer(device,
                      [](D3D9Buffer& buffer)
                      {
                          if (buffer.IsDefaultPool())
                              buffer.ReleaseNative();
                      });
}

void RecreateD3D9BuffersAfterReset(GfxDeviceD3D9& device)
{
    // A reset also drops the device's bindings, so the cached ones must not suppress the next
    // sends.
    device.ResetBoundTextures();
    ForEachD3D9Buffer(device,
                      [](D3D9Buffer& buffer)
                      {
                          // A recreated buffer has undefined contents. The mark is set only when
                          // creation succeeds, and stays until UpdateBuffer or EndBufferWrite
                          // clears it.
                          if (buffer.NeedsRecreation() && buffer.CreateNative(GetD3D9Device()))
                              buffer.MarkContentsLost();
                      });
}
