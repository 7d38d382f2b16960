/*
 * Copies textures on the GPU and reads the bound colour target back into CPU memory. Copies go
 * through CopyTextureEntries, which looks both ids up and compares their format groups. Reads go
 * through FindReadSource, which picks the texture behind colour target 0 and first resolves a
 * multisampled one into a small cache of resolve textures. CopyToStaging then copies the wanted
 * region into a CPU-readable texture, which is mapped, converted row by row and released within
 * the same call.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Nulls the pointer as well, so a second call on the same field does nothing.
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

void LogError(const char* text)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError);
}

// How a target format is read back: the staging format and whether the
// pixels come as BGRA or half floats.
struct ReadbackFormat
{
    // Format of the bound texture, the key of the lookup; staging below is the typed format its
    // bits are copied into.
    DXGI_FORMAT target;
    DXGI_FORMAT staging;
    bool bgra;
    bool half;
};
// Typeless, UNORM and sRGB members of a family share one staging format. A copy within a family
// moves the bits unchanged, so pixels of an sRGB target arrive still sRGB encoded.
constexpr ReadbackFormat kReadbackFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_TYPELESS, DXGI_FORMAT_R32G32B32A32_FLOAT, false, false},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, false, false},
    {DXGI_FORMAT_R16G16B16A16_TYPELESS, DXGI_FORMAT_R16G16B16A16_FLOAT, false, true},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, false, true},
    {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM, false, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, false, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM, false, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, true, false},
    {DXGI_FORMAT_B8G8R8A8_TYPELESS, DXGI_FORMAT_B8G8R8A8_UNORM, true, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, DXGI_FORMAT_B8G8R8A8_UNORM, true, false},
};

// Gives null for a format without a row, which makes ReadbackImage return false before any copy is
// recorded.
const ReadbackFormat* FindReadbackFormat(DXGI_FORMAT format)
{
    for (const ReadbackFormat& entry : kReadbackFormats)
        if (entry.target == format)
            return &entry;
    return nullptr;
}

// A CPU-readable texture of a region, filled by a copy from the source.
ID3D11Texture2D* CopyToStaging(ID3D11Texture2D* source, UINT subresource, DXGI_FORMAT format, const D3D11_BOX& box,
                               const char* name)
{
    // The texture has the size of the region, not of the source, with one mip, one layer and one
    // sample. Direct3D 11 allows CPU reads of staging textures, and those take no bind flags.
    const D3D11_TEXTURE2D_DESC desc = {box.right - box.left,
                                       box.bottom - box.top,
                                       1,
                                       1,
                                       format,
                                       {1, 0},
                                       D3D11_USAGE_STAGING,
                                       0,
                                       D3D11_CPU_ACCESS_READ,
                                       0};
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(GetD3D11Device()->CreateTexture2D(&desc, nullptr, &staging)))
        return nullptr;
    // `name` is a format string with two %d places, filled with the width and height of the
    // region.
    const String label = FormatString(name, desc.Width, desc.Height);
    staging->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(label.CStr())), label.CStr());
    // The region lands at (0, 0) whatever its place in the source, so row 0 of the staging texture
    // is row box.top of the source. The source must be single-sampled, as a region of a
    // multisampled texture cannot be copied this way.
    GetD3D11Context()->CopySubresourceRegion(staging, 0, 0, 0, 0, source, subresource, &box);
    // The caller owns the one reference and releases it after reading.
    return staging;
}
} // namespace

// Shared end of the three public copies. With `whole` set the subresources, box and offsets are
// ignored; otherwise one subresource is copied, and a null box means all of it.
void GfxDeviceD3D11::CopyTextureEntries(DeviceTextureId source, DeviceTextureId destination, bool whole,
                                        UINT sourceSubresource, UINT destinationSubresource, const D3D11_BOX* box,
                                        UINT x, UINT y)
{
    const D3D11TextureEntry* from = FindD3D11TextureEntry(source);
    const D3D11TextureEntry* to = FindD3D11TextureEntry(destination);
    if (from == nullptr || from->resource == nullptr)
    {
        LogError("Graphics.CopyTexture could not find source D3D11 texture object. Maybe it is a RenderTexture that "
                 "is not created yet?");
        return;
    }
    if (to == nullptr || to->resource == nullptr)
    {
        LogError("Graphics.CopyTexture could not find destination D3D11 texture object. Maybe it is a RenderTexture "
                 "that is not created yet?");
        return;
    }
    // Direct3D 11 copies bits without conversion and accepts only formats of one family, so the
    // base groups are compared instead of the exact formats: an sRGB and a UNORM texture of the
    // same family pass.
    const int sourceGroup = GetDXGIBaseFormatGroup(static_cast<DXGI_FORMAT>(from->format));
    const int destinationGroup = GetDXGIBaseFormatGroup(static_cast<DXGI_FORMAT>(to->format));
    if (sourceGroup != destinationGroup)
    {
        LogError(FormatString("Graphics.CopyTexture can only copy between same texture format groups (d3d11 base "
                              "formats: src=%i dst=%i)",
                              sourceGroup, destinationGroup)
                     .CStr());
        return;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    if (whole)
        context->CopyResource(to->resource, from->resource);
    else
        context->CopySubresourceRegion(to->resource, destinationSubresource, x, y, 0, from->resource, sourceSubresource,
                                       box);
}

void GfxDeviceD3D11::CopyTexture(DeviceTextureId source, DeviceTextureId destination)
{
    CopyTextureEntries(source, destination, true, 0, 0, nullptr, 0, 0);
}

void GfxDeviceD3D11::CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                                        int32_t sourceMipCount, DeviceTextureId destination, int32_t destinationElement,
                                        int32_t destinationMip, int32_t destinationMipCount)
{
    // Subresources are numbered mip by mip within each array element. Mip 2 of element 3 in a
    // texture of 10 mips is 2 + 3 * 10 = 32. Each side uses its own mip count, as the two textures
    // may differ in it.
    CopyTextureEntries(source, destination, false, static_cast<UINT>(sourceMip + sourceElement * sourceMipCount),
                       static_cast<UINT>(destinationMip + destinationElement * destinationMipCount), nullptr, 0, 0);
}

void GfxDeviceD3D11::CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                                       int32_t sourceMipCount, int32_t sourceX, int32_t sourceY, int32_t width,
                                       int32_t height, DeviceTextureId destination, int32_t destinationElement,
                                       int32_t destinationMip, int32_t destinationMipCount, int32_t destinationX,
                                       int32_t destinationY)
{
    // Negative values must go before the casts to UINT below, where -1 would become 4294967295. An
    // empty region is dropped without a log.
    if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0)
        return;
    // Right, bottom and back are exclusive: x 8 with width 16 spans columns 8 to 23 and gives
    // right = 24. Depth 0 to 1 is the single layer of a 2D texture.
    const D3D11_BOX box = {static_cast<UINT>(sourceX),         static_cast<UINT>(sourceY),          0,
                           static_cast<UINT>(sourceX + width), static_cast<UINT>(sourceY + height), 1};
    CopyTextureEntries(source, destination, false, static_cast<UINT>(sourceMip + sourceElement * sourceMipCount),
                       static_cast<UINT>(destinationMip + destinationElement * destinationMipCount), &box,
                       static_cast<UINT>(destinationX), static_cast<UINT>(destinationY));
}

// Looks for a cached texture of the same size, format and sRGB choice, then for a free entry, and
// last evicts the entry unused for longest. The result belongs to the cache and may be evicted by
// a later request, so use it at once. Gives null when the device refuses the texture or its view.
GfxDeviceD3D11::ResolveTexture* GfxDeviceD3D11::RequestResolveTexture(int32_t width, int32_t height, int32_t format,
                                                                      bool sRGB)
{
    // A running count of requests serves as the clock: the entry handed out is stamped with it,
    // and the lowest stamp marks the oldest use.
    ++m_ResolveUseCounter;
    ResolveTexture* chosen = nullptr;
    for (ResolveTexture& entry : m_ResolveTextures)
        if (entry.width == width && entry.height == height && entry.format == format && entry.sRGB == (sRGB ? 1 : 0))
        {
            entry.lastUse = m_ResolveUseCounter;
            return &entry;
        }
    // Width 0 marks a free entry, the state that ResolveTexture{} and ReleaseResolveTextures
    // leave.
    for (ResolveTexture& entry : m_ResolveTextures)
        if (entry.width == 0)
        {
            chosen = &entry;
            break;
        }
    if (chosen == nullptr)
    {
        // With stamps 7, 3 and 9 the entry stamped 3 is evicted; of equal stamps the first entry
        // wins.
        chosen = &m_ResolveTextures[0];
        for (ResolveTexture& entry : m_ResolveTextures)
            if (entry.lastUse < chosen->lastUse)
                chosen = &entry;
        // The entry is emptied before the new texture is made, so a failure below leaves a free
        // entry and no released pointers.
        SafeRelease(chosen->view);
        SafeRelease(chosen->texture);
        *chosen = ResolveTexture{};
    }
    // From 10.0 on the resource takes its family's format and the view decides between sRGB and
    // linear. Below 10.0 the resource is created in the linear format itself, and its view stays
    // linear too.
    const bool below10 = GetD3D11Caps().belowLevel10Caps;
    const auto resourceFormat = static_cast<DXGI_FORMAT>(below10 ? GetD3D11RenderTextureDXGIFormat(format, false)
                                                                 : GetD3D11RenderTextureResourceFormat(format));
    const D3D11_TEXTURE2D_DESC desc = {static_cast<UINT>(width),
                                       static_cast<UINT>(height),
                                       1,
                                       1,
                                       resourceFormat,
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_SHADER_RESOURCE |
                                           (below10 ? static_cast<UINT>(D3D11_BIND_RENDER_TARGET) : 0u),
                                       0,
                                       0};
    ID3D11Device* device = GetD3D11Device();
    ID3D11Texture2D* texture = nullptr;
    if (device == nullptr || FAILED(device->CreateTexture2D(&desc, nullptr, &texture)))
        return nullptr;
    const String name = FormatString("ResolveTexture2D-%dx%d", width, height);
    texture->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
    viewDesc.Format = static_cast<DXGI_FORMAT>(GetD3D11RenderTextureSRVFormat(format, sRGB && !below10));
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    viewDesc.Texture2D = {0, 1};
    ID3D11ShaderResourceView* view = nullptr;
    if (FAILED(device->CreateShaderResourceView(texture, &viewDesc, &view)))
    {
        // The entry has not been filled yet, so the texture would leak without this release.
        texture->Release();
        return nullptr;
    }
    *chosen = {width, height, format, static_cast<uint8_t>(sRGB ? 1 : 0), texture, view, m_ResolveUseCounter};
    return chosen;
}

void GfxDeviceD3D11::ReleaseResolveTextures()
{
    for (ResolveTexture& entry : m_ResolveTextures)
    {
        SafeRelease(entry.view);
        SafeRelease(entry.texture);
        entry = ResolveTexture{};
    }
}

// Finds the texture, description and subresource to read for colour target 0, false when there is
// none to read. The texture comes back without a reference for the caller: the bound view or the
// resolve cache keeps it alive.
bool GfxDeviceD3D11::FindReadSource(ID3D11Texture2D*& texture, D3D11_TEXTURE2D_DESC& desc, UINT& subresource,
                                    bool resolveSRGB)
{
    RenderSurface* color = m_HasBinding && m_Bound.colorCount > 0 ? m_Bound.color[0] : nullptr;
    if (color == nullptr || m_BoundViews[0] == nullptr)
        return false;
    ID3D11Resource* resource = nullptr;
    m_BoundViews[0]->GetResource(&resource);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    // GetResource added a reference. It can be dropped at once because the bound view holds its
    // own on the texture, which keeps the pointer valid below.
    resource->Release();
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return false;
    texture = static_cast<ID3D11Texture2D*>(resource);
    texture->GetDesc(&desc);
    // Cube faces are array layers: face 2 in a texture of 5 mips starts at subresource 10. A face
    // of -1, as BindBackBuffer sets it, clamps to 0.
    subresource = static_cast<UINT>(std::clamp(m_Bound.cubemapFace, 0, 5)) * desc.MipLevels;
    if (desc.SampleDesc.Count <= 1)
        return true;
    // Multisampled targets are read through a resolve texture.
    const int32_t format = color->backBuffer != 0 ? 0 : static_cast<RenderSurfaceD3D11*>(color)->format;
    // The resolve texture has the full size of the target, so a caller's rectangle means the same
    // pixels in both.
    ResolveTexture* resolve =
        RequestResolveTexture(static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height), format, resolveSRGB);
    if (resolve == nullptr)
        return false;
    // The resolve needs a typed format because the textures themselves may be typeless; it follows
    // the same sRGB choice as the cached texture's view.
    GetD3D11Context()->ResolveSubresource(
        resolve->texture, 0, texture, subresource,
        static_cast<DXGI_FORMAT>(GetD3D11RenderTextureDXGIFormat(format, resolveSRGB)));
    texture = resolve->texture;
    // The description is read again, as the sample count and possibly the format now differ from
    // those of the target. Subresource 0 is the only one a resolve texture has.
    texture->GetDesc(&desc);
    subresource = 0;
    return true;
}

// Copies a rectangle of colour target 0 into an image, converting pixels through
// CopyReadbackPixelsToImage. x, y and the destination count rows from the bottom of the picture.
// False when nothing is bound, the rectangle leaves the target, the format has no readback row or
// a device call fails.
bool GfxDeviceD3D11::ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t destinationX, int32_t destinationY)
{
    if (image == nullptr || image->data == nullptr || width <= 0 || height <= 0)
        return false;
    ID3D11Texture2D* texture = nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    UINT subresource = 0;
    RenderSurface* color = m_HasBinding && m_Bound.colorCount > 0 ? m_Bound.color[0] : nullptr;
    if (color == nullptr || m_BoundViews[0] == nullptr)
        return false;
    ID3D11Resource* bound = nullptr;
    m_BoundViews[0]->GetResource(&bound);
    bound->Release();
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    bound->GetType(&dimension);
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return false;
    // The target's own description is taken first: the bounds, the readback format and the sRGB
    // choice come from it, and FindReadSource may replace `desc` with that of a resolve texture.
    static_cast<ID3D11Texture2D*>(bound)->GetDesc(&desc);
    const auto targetWidth = static_cast<int32_t>(desc.Width);
    const auto targetHeight = static_cast<int32_t>(desc.Height);
    // Reaching the edge exactly is allowed: x 90 with width 10 fits a target 100 wide.
    if (x < 0 || y < 0 || x + width > targetWidth || y + height > targetHeight)
    {
        LogError(FormatString("[d3d11] attempting to ReadPixels outside of RenderTexture bounds! Reading (%i, %i, %i, "
                              "%i) from (%i, %i)",
                              x, y, x + width, y + height, targetWidth, targetHeight)
                     .CStr());
        return false;
    }
    const ReadbackFormat* format = FindReadbackFormat(desc.Format);
    if (format == nullptr)
        return false;
    const bool sRGB = desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB || desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    if (!FindReadSource(texture, desc, subresource, sRGB))
        return false;
    // The back buffer's rows run from the picture's top; a render texture,
    // drawn with the projection inverted, holds them from the bottom as the
    // image and the rectangle do.
    const bool topDown = color->backBuffer != 0;
    // In a back buffer 100 rows high, y 10 and height 20 give top = 100 - 10 - 20 = 70, so rows 70
    // to 89 are copied.
    const int32_t top = topDown ? targetHeight - y - height : y;
    const D3D11_BOX box = {static_cast<UINT>(x),         static_cast<UINT>(top),          0,
                           static_cast<UINT>(x + width), static_cast<UINT>(top + height), 1};
    ID3D11Texture2D* staging = CopyToStaging(texture, subresource, format->staging, box, "Readback-Texture2D-%dx%d");
    if (staging == nullptr)
        return false;
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Map without the do-not-wait flag blocks until the GPU has finished the copy, so the data is
    // complete when it returns.
    bool done = SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
    if (done)
    {
        // One row per call, because RowPitch may be larger than the pixels of a row and because a
        // top-down source is written in reverse: with height 3, rows 0, 1, 2 go to destination
        // rows 2, 1, 0. The first failed row ends the loop, and the texture is still unmapped and
        // released.
        for (int32_t row = 0; row < height && done; ++row)
            done = CopyReadbackPixelsToImage(
                *image, destinationX, destinationY + (topDown ? height - 1 - row : row), width, 1,
                static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(row) * mapped.RowPitch, mapped.RowPitch,
                format->bgra, format->half);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return done;
}

// Writes a rectangle of colour target 0 as tightly packed RGBA bytes, bottom row first; outPixels
// must hold width * height * 4 bytes. A multisampled target is resolved with linear formats.
bool GfxDeviceD3D11::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels)
{
    ID3D11Texture2D* texture = nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    UINT subresource = 0;
    if (outPixels == nullptr || width <= 0 || height <= 0 || !FindReadSource(texture, desc, subresource, false))
        return false;
    // Comparing the base group accepts each member of the RGBA family at once. The BGRA formats
    // are tested one by one below, and anything else is refused, as the loop assumes four bytes a
    // pixel.
    const DXGI_FORMAT family = static_cast<DXGI_FORMAT>(GetDXGIBaseFormatGroup(desc.Format));
    const bool rgba = family == DXGI_FORMAT_R8G8B8A8_TYPELESS;
    if (!rgba && desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM && desc.Format != DXGI_FORMAT_B8G8R8A8_TYPELESS)
        return false;
    // A region reaching past the target reads nothing.
    const auto targetHeight = static_cast<int32_t>(desc.Height);
    if (x < 0 || y < 0 || x + width > static_cast<int32_t>(desc.Width) || y + height > targetHeight)
        return false;
    // y counts from the bottom while texture rows count from the top: in 100 rows, y 10 and height
    // 20 give top 70 and bottom 90.
    const D3D11_BOX box = {static_cast<UINT>(x),         static_cast<UINT>(targetHeight - y - height), 0,
                           static_cast<UINT>(x + width), static_cast<UINT>(targetHeight - y),          1};
    ID3D11Texture2D* staging =
        CopyToStaging(texture, subresource, rgba ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM, box,
                      "CaptureScreenshot-Texture2D-%dx%d");
    if (staging == nullptr)
        return false;
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    const bool done = SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
    if (done)
    {
        for (int32_t row = 0; row < height; ++row)
        {
            const uint8_t* in = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(row) * mapped.RowPitch;
            // Staging row 0 is the top of the region and goes to the last output row, which puts
            // the bottom row at the start of outPixels. Output rows have no padding, unlike the
            // mapped ones.
            uint8_t* out = outPixels + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 4;
            for (int32_t i = 0; i < width; ++i)
            {
                const uint8_t* p = in + i * 4;
                // In BGRA data red is byte 2 and blue byte 0, so the two trade places; green and
                // alpha keep theirs.
                const uint8_t pixel[4] = {p[rgba ? 0 : 2], p[1], p[rgba ? 2 : 0], p[3]};
                memcpy(out + i * 4, pixel, 4);
            }
        }
        context->Unmap(staging, 0);
    }
    staging->Release();
    return done;
}
