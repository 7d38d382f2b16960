/*
 * Moves pixels out of the current color target and between textures by recording copy commands on
 * the current graphics context. The two CPU read-backs check the rectangle and the format, then
 * share one routine that resolves a multisampled target, copies into a read-back buffer and waits
 * for the GPU; they put the rows in bottom-up order themselves. The grab into a render texture
 * stays on the GPU, as a plain copy or as a draw. Texture copies look up both records by id,
 * compare format groups, track the two resource states and then record the copy. Code that submits
 * work or disturbs the bound targets clears the tracker's targetsApplied flag.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

// Read-backs of the current render target to the CPU, grabs of it into
// render textures, and copies between textures.

namespace
{
// How a read-back copies the target: the footprint's format, whether its
// bytes are BGRA or half floats, and the format a multisampled target is
// resolved in.
struct CopyFormat
{
    DXGI_FORMAT copy = DXGI_FORMAT_UNKNOWN;
    bool swap = false;
    bool half = false;
    bool srgb = false;
};

// Picks one typed format per family, so typeless and sRGB targets are copied as raw bytes with no
// color conversion. B8G8R8A8_UNORM_SRGB, for example, is copied as B8G8R8A8_UNORM with swap set. A
// format outside the list gives DXGI_FORMAT_UNKNOWN, on which ReadbackImage returns false.
CopyFormat ReadbackCopyFormat(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return {DXGI_FORMAT_R32G32B32A32_FLOAT, false, false, false};
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return {DXGI_FORMAT_R16G16B16A16_FLOAT, false, true, false};
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return {DXGI_FORMAT_R8G8B8A8_UNORM, false, false, false};
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return {DXGI_FORMAT_R8G8B8A8_UNORM, false, false, true};
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        return {DXGI_FORMAT_B8G8R8A8_UNORM, true, false, false};
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        return {DXGI_FORMAT_B8G8R8A8_UNORM, true, false, true};
    default:
        return {};
    }
}

// Empty rectangles fail as well as those that stick out. On a target 100 wide, x = 80 with width
// 20 passes because the end, 100, is exclusive; x = 90 with width 20 ends at 110 and fails.
bool InBounds(int32_t x, int32_t y, int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight)
{
    if (x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= targetWidth && y + height <= targetHeight)
        return true;
    char text[192];
    // The message gives the rectangle as its start and end corners, not as a position and a size.
    snprintf(text, sizeof(text),
             "[d3d12] attempting to ReadPixels outside of RenderTexture bounds! Reading (%i, %i, %i, %i) from (%i, %i)",
             x, y, x + width, y + height, targetWidth, targetHeight);
    ErrorString(text);
    return false;
}

// A record whose resource is null counts as not found, so callers can use the resource without
// another test. The word in `which` tells the user which end of the copy failed.
D3D12TextureRecord* FindCopyable(DeviceTextureId id, const char* which)
{
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(id);
    if (record != nullptr && record->resource != nullptr)
        return record;
    char text[160];
    snprintf(text, sizeof(text),
             "Graphics.CopyTexture could not find %s D3D12 texture object. Maybe it is a RenderTexture that is not "
             "created yet?",
             which);
    ErrorString(text);
    return nullptr;
}
} // namespace

// Makes the single-sample, single-mip texture a multisampled target is resolved into before it can
// be copied or sampled. The caller owns the reference and must release it only once the GPU is
// done with it. Null means an unknown format or a failed allocation.
ID3D12Resource* CreateResolveTexture(int32_t width, int32_t height, int32_t format)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = UINT64(width);
    desc.Height = UINT(height);
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = GetRenderTextureDXGIFormat(format, false);
    desc.SampleDesc.Count = 1;
    D3D12_HEAP_PROPERTIES heap;
    GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_DEFAULT);
    ID3D12Resource* resource = nullptr;
    // The format test comes first and short-circuits, so the device is not asked to create a
    // texture of unknown format. The initial state is RESOLVE_DEST, the one both callers register.
    if (desc.Format == DXGI_FORMAT_UNKNOWN ||
        FAILED(GetD3D12Device()->CreateCommittedResource(
            &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_RESOLVE_DEST, nullptr, SORVI_IID(ID3D12Resource),
            reinterpret_cast<void**>(&resource))))
        return nullptr;
    SetDebugNameFormat(resource, "ResolveTexture-%dx%d", width, height);
    return resource;
}

// Copies the rectangle of the current target into `rows`, in the order the target stores them and
// padded to `pitch` bytes each; flipping and channel order are left to the caller. The caller must
// have checked the rectangle and chosen a copy format that fits the target. It blocks until the
// GPU has finished, and returns false without a target or context, for a resource that is not a 2D
// texture, or when an allocation or the map fails.
bool GfxDeviceD3D12::ReadTarget(int32_t x, int32_t y, int32_t width, int32_t height, const CopyFormatRequest& request,
                                std::vector<uint8_t>& rows, uint32_t& pitch)
{
    auto* target = static_cast<D3D12ColorSurface*>(m_Tracker.colors[0]);
    ID3D12Resource* source = GetD3D12SurfaceResource(target);
    if (source == nullptr || m_CurrentContext == nullptr)
        return false;
    const D3D12_RESOURCE_DESC desc = source->GetDesc();
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D)
        return false;
    ID3D12Resource* resolved = nullptr;
    // A multisampled texture cannot be copied to a buffer directly, so it is first resolved into a
    // temporary texture that takes its place as the source.
    if (desc.SampleDesc.Count > 1)
    {
        const int32_t format = target->engineFormat >= 0 ? target->engineFormat : 0;
        resolved = CreateResolveTexture(int32_t(desc.Width), int32_t(desc.Height), format);
        if (resolved == nullptr)
            return false;
        // Tells the queue the state the texture was created in before the context first tracks it.
        m_SubmissionQueue->RegisterResourceState(resolved, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        m_CurrentContext->TrackResourceState(source, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        m_CurrentContext->TrackResourceState(resolved, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        m_CurrentContext->GetCommandList()->ResolveSubresource(resolved, 0, source, 0, resolved->GetDesc().Format);
        // The resolve has written the texture; it now has to become a copy source for the region
        // copy below.
        m_CurrentContext->TrackResourceState(resolved, D3D12_RESOURCE_STATE_COPY_SOURCE);
        source = resolved;
    }
    else
        m_CurrentContext->TrackResourceState(source, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // Direct3D 12 wants buffer rows aligned to 256 bytes. A row of 100 pixels at 32 bits is 400
    // bytes, and (400 + 255) / 256 * 256 gives 512. Readers must step by this pitch, not by the
    // width.
    pitch = uint32_t((uint64_t(width) * BitsPerPixel(request.copy) / 8 + 255) / 256 * 256);
    const uint64_t bytes = uint64_t(pitch) * uint64_t(height);
    ID3D12Resource* buffer = CreateReadbackBuffer(bytes);
    if (buffer == nullptr)
    {
        if (resolved != nullptr)
            resolved->Release();
        return false;
    }
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = source;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = buffer;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint.Footprint = {request.copy, UINT(width), UINT(height), 1, pitch};
    // With a height of 1080, y = 100 and 200 rows, a top-down target is read from row 1080 - 300 =
    // 780 and a bottom-up one from row 100.
    const UINT targetHeight = UINT(request.height);
    // The rectangle counts its rows from the bottom of the picture.
    const UINT top = request.topDown ? targetHeight - UINT(y + height) : UINT(y);
    const D3D12_BOX box = {UINT(x), top, 0, UINT(x + width), top + UINT(height), 1};
    m_CurrentContext->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, &box);
    // The copy has merely been recorded so far. It must be executed and finished before the buffer
    // is mapped and before the resolve texture is released.
    ExecuteAndWait(m_CurrentContext);
    // The command list has been submitted, so the render targets have to be applied again before
    // further drawing.
    m_Tracker.targetsApplied = false;
    if (resolved != nullptr)
        resolved->Release();
    void* mapped = nullptr;
    // Announces the bytes the CPU is going to read, so that they are made visible to it.
    const D3D12_RANGE range = {0, SIZE_T(bytes)};
    const bool ok = SUCCEEDED(buffer->Map(0, &range, &mapped)) && mapped != nullptr;
    if (ok)
    {
        // Takes a copy of the whole buffer, padding included, because the mapped memory goes away
        // with the buffer.
        rows.assign(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + bytes);
        // An empty range tells the driver that the CPU wrote nothing.
        const D3D12_RANGE none = {0, 0};
        buffer->Unmap(0, &none);
    }
    buffer->Release();
    return ok;
}

// Writes tightly packed RGBA pixels, four bytes each, with the bottom row first. `outPixels` must
// have room for width * height * 4 bytes. Just the 8-bit RGBA and BGRA families are accepted;
// float targets, among others, return false.
bool GfxDeviceD3D12::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels)
{
    RenderSurface* target = m_Tracker.colors[0];
    ID3D12Resource* source = GetD3D12SurfaceResource(target);
    if (source == nullptr || outPixels == nullptr)
        return false;
    const D3D12_RESOURCE_DESC desc = source->GetDesc();
    // Checked as ReadbackImage checks it: nothing is copied outside.
    if (!InBounds(x, y, width, height, int32_t(desc.Width), int32_t(desc.Height)))
        return false;
    const DXGI_FORMAT format = desc.Format;
    CopyFormatRequest request;
    if (format == DXGI_FORMAT_R8G8B8A8_TYPELESS || format == DXGI_FORMAT_R8G8B8A8_UNORM ||
        format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB)
        request.copy = DXGI_FORMAT_R8G8B8A8_UNORM;
    else if (format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_TYPELESS ||
             format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB)
        // B8G8R8A8 render textures are typeless: their family reads the same.
        request.copy = DXGI_FORMAT_B8G8R8A8_UNORM;
    else
        return false;
    request.height = target->height;
    // The back buffer stores its top row first, which both moves the box in ReadTarget and flips
    // the rows below.
    request.topDown = target->backBuffer != 0;
    std::vector<uint8_t> rows;
    uint32_t pitch = 0;
    if (!ReadTarget(x, y, width, height, request, rows, pitch))
        return false;
    const bool swap = request.copy == DXGI_FORMAT_B8G8R8A8_UNORM;
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* in = rows.data() + size_t(row) * pitch;
        // Input steps by the padded pitch, output by width * 4. For three rows from the back
        // buffer, rows 0, 1, 2 land in output rows 2, 1, 0; from a render texture they keep their
        // order.
        uint8_t* out = outPixels + size_t(request.topDown ? height - 1 - row : row) * size_t(width) * 4;
        for (int32_t i = 0; i < width; ++i)
        {
            const uint8_t* p = in + i * 4;
            // BGRA bytes are reordered to RGBA by exchanging the first and third; green and alpha
            // stay in place.
            const uint8_t pixel[4] = {p[swap ? 2 : 0], p[1], p[swap ? 0 : 2], p[3]};
            memcpy(out + i * 4, pixel, 4);
        }
    }
    return true;
}

// Differs from CaptureScreenshot in that it also takes float and half-float targets and hands the
// pixels to CopyReadbackPixelsToImage, which writes them at the given position of the image.
bool GfxDeviceD3D12::ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t destinationX, int32_t destinationY)
{
    RenderSurface* target = m_Tracker.colors[0];
    ID3D12Resource* source = GetD3D12SurfaceResource(target);
    if (source == nullptr || image == nullptr)
        return false;
    const D3D12_RESOURCE_DESC desc = source->GetDesc();
    if (!InBounds(x, y, width, height, int32_t(desc.Width), int32_t(desc.Height)))
        return false;
    const CopyFormat format = ReadbackCopyFormat(desc.Format);
    if (format.copy == DXGI_FORMAT_UNKNOWN)
        return false;
    CopyFormatRequest request;
    request.copy = format.copy;
    request.height = int32_t(desc.Height);
    request.topDown = target->backBuffer != 0;
    std::vector<uint8_t> rows;
    uint32_t pitch = 0;
    if (!ReadTarget(x, y, width, height, request, rows, pitch))
        return false;
    // The image's rows go up from the bottom, as the rectangle's do.
    bool copied = true;
    // Rows go over one by one so that a top-down target can be flipped through the destination
    // row: with destinationY = 10 and four rows, row 0 goes to 13 and row 3 to 10. The first
    // failure ends the loop and returns false, with the earlier rows already written.
    for (int32_t row = 0; row < height && copied; ++row)
        copied =
            CopyReadbackPixelsToImage(*image, destinationX, destinationY + (request.topDown ? height - 1 - row : row),
                                      width, 1, rows.data() + size_t(row) * pitch, pitch, format.swap, format.half);
    return copied;
}

// Records the grab without waiting for the GPU. Equal bits per pixel lead to a region copy at the
// destination's origin; otherwise the rectangle is drawn, stretched over the whole destination. A
// missing surface or context, an empty rectangle or a failed resolve texture leaves the
// destination as it was.
void GfxDeviceD3D12::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                           int32_t width, int32_t height)
{
    auto* destination = static_cast<D3D12ColorSurface*>(color.object);
    auto* target = static_cast<D3D12ColorSurface*>(m_Tracker.colors[0]);
    ID3D12Resource* source = GetD3D12SurfaceResource(target);
    ID3D12Resource* into = GetD3D12SurfaceResource(destination);
    if (source == nullptr || into == nullptr || m_CurrentContext == nullptr || width <= 0 || height <= 0)
        return;
    const D3D12_RESOURCE_DESC from = source->GetDesc();
    const D3D12_RESOURCE_DESC to = into->GetDesc();
    const bool sameSize = BitsPerPixel(from.Format) == BitsPerPixel(to.Format);
    const int32_t format = target->engineFormat >= 0 ? target->engineFormat : 0;
    ID3D12Resource* resolved = nullptr;
    if (from.SampleDesc.Count > 1)
    {
        resolved = CreateResolveTexture(int32_t(from.Width), int32_t(from.Height), format);
        if (resolved == nullptr)
            return;
        m_SubmissionQueue->RegisterResourceState(resolved, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        m_CurrentContext->TrackResourceState(source, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        m_CurrentContext->TrackResourceState(resolved, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        m_CurrentContext->GetCommandList()->ResolveSubresource(resolved, 0, source, 0, resolved->GetDesc().Format);
        // Still in RESOLVE_DEST here; the branch below moves it to the state its copy or draw
        // needs.
        source = resolved;
    }
    // The rectangle's rows count from the bottom of the picture: the back
    // buffer holds its rows from the top, a render texture (drawn with the
    // projection inverted) from the bottom.
    const UINT targetHeight = UINT(target->height);
    const bool fromBackBuffer = target->backBuffer != 0;
    const UINT top = fromBackBuffer ? targetHeight - UINT(y + height) : UINT(y);
    if (sameSize)
    {
        m_CurrentContext->TrackResourceState(into, D3D12_RESOURCE_STATE_COPY_DEST);
        m_CurrentContext->TrackResourceState(source, D3D12_RESOURCE_STATE_COPY_SOURCE);
        D3D12_TEXTURE_COPY_LOCATION src = {};
        src.pResource = source;
        src.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        D3D12_TEXTURE_COPY_LOCATION dst = {};
        dst.pResource = into;
        dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        // The box keeps its size and lands at 0, 0; no scaling takes place on this path.
        const D3D12_BOX box = {UINT(x), top, 0, UINT(x + width), top + UINT(height), 1};
        m_CurrentContext->GetCommandList()->CopyTextureRegion(&dst, 0, 0, 0, &src, &box);
    }
    else
    {
        // A format change draws the rectangle over the whole destination.
        m_CurrentContext->TrackResourceState(source, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        m_CurrentContext->TrackResourceState(into, D3D12_RESOURCE_STATE_RENDER_TARGET);
        D3D12CpuDescriptorPool& pool = m_TextureManager->GetCpuDescriptorPool();
        // A temporary view of the source, needed for this one draw. It goes back to the pool below
        // even when no render target heap could be had.
        D3D12CpuDescriptor view = pool.Allocate();
        D3D12CpuViewHeap* heap = m_CurrentContext->GetRenderTargetViewHeap(1, *m_CurrentFrame, GetFreeRecord());
        if (view.heap != nullptr && heap != nullptr)
        {
            D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
            const DXGI_FORMAT sourceFormat =
                target->engineFormat >= 0 ? GetShaderResourceViewFormat(format, false) : DXGI_FORMAT(target->format);
            // A resolve texture is viewed in its own format. Otherwise the format comes from the
            // engine format, or from the surface's stored DXGI format when the engine format is
            // negative.
            srv.Format = resolved != nullptr ? resolved->GetDesc().Format : sourceFormat;
            srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            srv.Texture2D.MipLevels = 1;
            GetD3D12Device()->CreateShaderResourceView(source, &srv, view.handle);
            // Takes the heap's next unused descriptor and counts it as used; with `used` at 2 the
            // address is the start plus two increments.
            D3D12_CPU_DESCRIPTOR_HANDLE rtv = {heap->cpuStart.ptr + SIZE_T(heap->used++) * heap->increment};
            D3D12_RENDER_TARGET_VIEW_DESC rtvDesc = {};
            rtvDesc.Format = DXGI_FORMAT(destination->viewFormats[1]);
            rtvDesc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
            GetD3D12Device()->CreateRenderTargetView(into, &rtvDesc, rtv);
            const float w = float(from.Width);
            const float h = float(from.Height);
            // The rectangle's rows in the image, as the copy takes them.
            const float first = float(top);
            const float last = float(top + UINT(height));
            // The vertical pair is given last row first. For a 1000 by 500 source with x = 100,
            // width 200, top 50 and height 100, the values are 0.1, 0.3, 0.3, 0.1.
            const float uv[4] = {float(x) / w, last / h, float(x + width) / w, first / h};
            m_Blitter.Blit(*m_CurrentContext, *m_CurrentFrame, GetFreeRecord(), view.handle, rtv, rtvDesc.Format,
                           uint32_t(destination->width), uint32_t(destination->height), uv);
        }
        if (view.heap != nullptr)
            pool.Free(view);
    }
    // The resolve and the read of this texture are just recorded, so its release is handed to the
    // frame. ReadTarget can release at once because it has waited.
    if (resolved != nullptr)
        m_CurrentFrame->PushRelease(resolved);
    // Resource states have changed and the draw used its own render target, so the tracker's
    // targets must be applied again.
    m_Tracker.targetsApplied = false;
}

namespace
{
// The two records of a copy, or null after its message.
bool ValidateCopy(DeviceTextureId source, DeviceTextureId destination, D3D12TextureRecord*& from,
                  D3D12TextureRecord*& to)
{
    // The source is looked up first, so when both ids are bad one message appears, about the
    // source.
    from = FindCopyable(source, "source");
    if (from == nullptr)
        return false;
    to = FindCopyable(destination, "destination");
    if (to == nullptr)
        return false;
    // Format groups are compared, not the formats themselves, so two different formats of one
    // group may be copied into each other.
    const int sourceGroup = GetDXGIBaseFormatGroup(from->resource->GetDesc().Format);
    const int destinationGroup = GetDXGIBaseFormatGroup(to->resource->GetDesc().Format);
    if (sourceGroup == destinationGroup)
        return true;
    char text[160];
    snprintf(text, sizeof(text),
             "Graphics.CopyTexture can only copy between same texture format groups (d3d12 base formats: src=%i "
             "dst=%i)",
             sourceGroup, destinationGroup);
    ErrorString(text);
    return false;
}

// Readies both resources for a copy and returns the context to record it on. Null means there is
// no current context; nothing is tracked then and the callers drop the copy.
D3D12GraphicsContext* CopyContext(GfxDeviceD3D12Base& recorder, D3D12TextureRecord* from, D3D12TextureRecord* to)
{
    D3D12GraphicsContext* context = recorder.GetCurrentContext();
    if (context == nullptr)
        return nullptr;
    context->TrackResourceState(to->resource, D3D12_RESOURCE_STATE_COPY_DEST);
    context->TrackResourceState(from->resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    return context;
}

D3D12_TEXTURE_COPY_LOCATION Subresource(ID3D12Resource* resource, int32_t element, int32_t mip, int32_t mipCount)
{
    D3D12_TEXTURE_COPY_LOCATION location = {};
    location.pResource = resource;
    location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    // Mips of one array element are numbered together: mip 2 of element 3 in a texture with 10
    // mips is 2 + 3 * 10 = 32. The mip count must be the texture's own, or the index names another
    // subresource.
    location.SubresourceIndex = UINT(mip + element * mipCount);
    return location;
}
} // namespace

// Copies every mip and array element at once. CopyResource needs two textures of equal dimensions,
// mip count and array size; the validation covers the format group, so the rest is up to the
// caller.
void GfxDeviceD3D12Base::CopyTexture(DeviceTextureId source, DeviceTextureId destination)
{
    D3D12TextureRecord* from = nullptr;
    D3D12TextureRecord* to = nullptr;
    if (!ValidateCopy(source, destination, from, to))
        return;
    if (D3D12GraphicsContext* context = CopyContext(*this, from, to))
        context->GetCommandList()->CopyResource(to->resource, from->resource);
}

namespace
{
// One subresource into another, at a position, from a box or all of it.
void CopySubresource(GfxDeviceD3D12Base& recorder, DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                     int32_t sourceMipCount, DeviceTextureId destination, int32_t destinationElement,
                     int32_t destinationMip, int32_t destinationMipCount, UINT x, UINT y, const D3D12_BOX* box)
{
    D3D12TextureRecord* from = nullptr;
    D3D12TextureRecord* to = nullptr;
    if (!ValidateCopy(source, destination, from, to))
        return;
    D3D12GraphicsContext* context = CopyContext(recorder, from, to);
    if (context == nullptr)
        return;
    const D3D12_TEXTURE_COPY_LOCATION src = Subresource(from->resource, sourceElement, sourceMip, sourceMipCount);
    const D3D12_TEXTURE_COPY_LOCATION dst =
        Subresource(to->resource, destinationElement, destinationMip, destinationMipCount);
    // A null box means the whole source subresource.
    context->GetCommandList()->CopyTextureRegion(&dst, x, y, 0, &src, box);
}
} // namespace

// One whole mip of one element, written at the destination's origin.
void GfxDeviceD3D12Base::CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                                            int32_t sourceMipCount, DeviceTextureId destination,
                                            int32_t destinationElement, int32_t destinationMip,
                                            int32_t destinationMipCount)
{
    CopySubresource(*this, source, sourceElement, sourceMip, sourceMipCount, destination, destinationElement,
                    destinationMip, destinationMipCount, 0, 0, nullptr);
}

void GfxDeviceD3D12Base::CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                                           int32_t sourceMipCount, int32_t sourceX, int32_t sourceY, int32_t width,
                                           int32_t height, DeviceTextureId destination, int32_t destinationElement,
                                           int32_t destinationMip, int32_t destinationMipCount, int32_t destinationX,
                                           int32_t destinationY)
{
    // Right and bottom edges are exclusive: sourceX = 16 with width 32 gives 16 to 48. Front 0 and
    // back 1 select the single depth slice of a 2D texture.
    const D3D12_BOX box = {UINT(sourceX), UINT(sourceY), 0, UINT(sourceX + width), UINT(sourceY + height), 1};
    CopySubresource(*this, source, sourceElement, sourceMip, sourceMipCount, destination, destinationElement,
                    destinationMip, destinationMipCount, UINT(destinationX), UINT(destinationY), &box);
}
