/*
 * Sets the viewport and scissor and makes, fills and frees vertex and index buffers on the
 * Direct3D 11 context. Each rectangle is kept twice: as the caller gave it, for the getters, and
 * as applied, mirrored while the back buffer is colour surface 0. The choice is made during the
 * set call, so the target must be active before its rectangles are set. A buffer's mode picks its
 * usage at creation and its map type at each write, so the mode table and the map function must
 * agree.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

#include "Runtime/GfxDevice/direct3d/d3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/d3d11/GfxDeviceD3D11.h"

namespace
{
// The height rectangles are mirrored against: the back buffer's while it is
// the active colour surface, none (0) for a render texture.
int32_t MirrorHeight(GfxDevice& device)
{
    // Height 0 doubles as the "do not mirror" answer, which both setters test before mirroring.
    const RenderSurface* active = device.GetActiveRenderColorSurface(0).object;
    return active != nullptr && active->backBuffer != 0 ? active->height : 0;
}
} // namespace

// In a target 240 high, y 10 and height 50 give a = 180 and b = 230, so y 180 and height 50. With
// y 200 and height 60, a is -20 and b is 40, which clamps to y 0 and height 40. Taking the smaller
// and larger edge also turns a negative height into a positive one.
RectInt MirrorD3D11Rect(const RectInt& rect, int32_t height)
{
    const int32_t a = height - rect.y - rect.height;
    const int32_t b = height - rect.y;
    RectInt mirrored = rect;
    mirrored.y = std::max(0, std::min(a, b));
    mirrored.height = std::max(0, std::max(a, b) - mirrored.y);
    return mirrored;
}

void GfxDeviceD3D11::SetViewport(const RectInt* rect)
{
    m_Viewport = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedViewport = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    // Both rectangles are recorded before this test, so the getters answer correctly even without
    // a context.
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    const D3D11_VIEWPORT viewport = {float(m_AppliedViewport.x),
                                     float(m_AppliedViewport.y),
                                     float(m_AppliedViewport.width),
                                     float(m_AppliedViewport.height),
                                     0.0f,
                                     1.0f};
    context->RSSetViewports(1, &viewport);
}

void GfxDeviceD3D11::GetViewport(RectInt* outRect)
{
    *outRect = m_Viewport;
}

void GfxDeviceD3D11::SetScissorRect(const RectInt* rect)
{
    m_ScissorEnabled = true;
    m_ScissorRect = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedScissor = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // D3D11_RECT holds edges, not a size: right and bottom are exclusive.
    const D3D11_RECT scissor = {m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.x + m_AppliedScissor.width,
                                m_AppliedScissor.y + m_AppliedScissor.height};
    context->RSSetScissorRects(1, &scissor);
}

void GfxDeviceD3D11::GetScissorRect(RectInt* outRect)
{
    *outRect = m_ScissorRect;
}

void GfxDeviceD3D11::DisableScissor()
{
    // Only the flag changes: Direct3D 11 switches the scissor test through the rasterizer state,
    // not through the context's rectangles.
    m_ScissorEnabled = false;
}

namespace
{
struct BufferModeRow
{
    D3D11_USAGE usage;
    UINT cpuAccess;
    UINT extraBind;
};

// Buffer modes 0 to 3; any other mode is a default buffer.
constexpr BufferModeRow kBufferModes[4] = {
    {D3D11_USAGE_DEFAULT, 0, 0},
    {D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE, 0},
    {D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE, 0},
    {D3D11_USAGE_DEFAULT, 0, D3D11_BIND_STREAM_OUTPUT},
};

const BufferModeRow& ModeRow(uint32_t mode)
{
    return kBufferModes[mode < 4 ? mode : 0];
}

// How a write maps a buffer of a mode: mode 2 appends after the start.
D3D11_MAP WriteMapType(uint32_t mode, size_t offset)
{
    // Discard hands out fresh memory, so the GPU can go on reading the old contents. No-overwrite
    // keeps the contents and obliges the writer to leave alone what queued draws still read.
    if (mode == 1)
        return D3D11_MAP_WRITE_DISCARD;
    if (mode == 2)
        return offset != 0 ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    return D3D11_MAP_WRITE;
}
} // namespace

BufferD3D11::~BufferD3D11()
{
    if (buffer != nullptr)
        buffer->Release();
}

// Returns an object even on failure, with a null layer buffer; the write methods test for that.
GfxBuffer* GfxDeviceD3D11::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    auto* made = new BufferD3D11(desc);
    const BufferModeRow& row = ModeRow(desc.mode);
    // The target bits add up: target 3 binds as both vertex and index buffer.
    UINT bind = row.extraBind;
    if ((desc.target & 1) != 0)
        bind |= D3D11_BIND_VERTEX_BUFFER;
    if ((desc.target & 2) != 0)
        bind |= D3D11_BIND_INDEX_BUFFER;
    const D3D11_BUFFER_DESC bufferDesc = {desc.size, row.usage, bind, row.cpuAccess, 0, 0};
    const D3D11_SUBRESOURCE_DATA data = {initialData, 0, 0};
    ID3D11Device* device = GetD3D11Device();
    const HRESULT result =
        device != nullptr ? device->CreateBuffer(&bufferDesc, initialData != nullptr ? &data : nullptr, &made->buffer)
                          : E_FAIL;
    if (FAILED(result))
    {
        made->buffer = nullptr;
        PrintfConsole("d3d11: failed to create buffer (target 0x%x mode %i size %i) [0x%X]\n", desc.target,
                      static_cast<int>(desc.mode), static_cast<int>(desc.size), static_cast<unsigned>(result));
        return made;
    }
    char name[48];
    const int length =
        snprintf(name, sizeof(name), "Buffer-%d-%d", static_cast<int>(desc.target), static_cast<int>(desc.size));
    made->buffer->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), name);
    return made;
}

void* GfxDeviceD3D11::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object == nullptr || object->buffer == nullptr)
    {
        PrintfConsole("d3d11: attempt to lock null buffer\n");
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    const HRESULT result =
        GetD3D11Context()->Map(object->buffer, 0, WriteMapType(object->GetDesc().mode, offset), 0, &mapped);
    if (FAILED(result))
    {
        PrintfConsole("d3d11: failed to lock buffer %p of size %i [0x%X].\n", static_cast<void*>(object),
                      static_cast<int>(object->GetDesc().size), static_cast<unsigned>(result));
        return nullptr;
    }
    // Map returns the start of the whole buffer, so the offset is added here.
    return static_cast<uint8_t*>(mapped.pData) + offset;
}

void GfxDeviceD3D11::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object != nullptr && object->buffer != nullptr)
        GetD3D11Context()->Unmap(object->buffer, 0);
}

// Offset 0 maps with discard in both accepted modes, so the old contents are lost and `data` must
// supply the full size of the buffer.
void GfxDeviceD3D11::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object == nullptr || object->buffer == nullptr || data == nullptr ||
        (object->GetDesc().mode != 1 && object->GetDesc().mode != 2))
        return;
    void* to = BeginBufferWrite(buffer, 0, 0);
    if (to == nullptr)
        return;
    memcpy(to, data, object->GetDesc().size);
    EndBufferWrite(buffer, object->GetDesc().size);
}

void GfxDeviceD3D11::DeleteBuffer(GfxBuffer* buffer)
{
    // The virtual destructor releases the layer buffer; deleting null does nothing.
    delete buffer;
}
