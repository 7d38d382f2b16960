/*
 * Creates, destroys and resolves the textures behind colour and depth render surfaces, and fills
 * their lower mip levels. A surface gets its resource first; if it has a texture ID it also gets a
 * shader view and a texture record, and a mipped colour surface gets one view per level that the
 * chain reads from. GenerateMipChain relies on the order in which those views were stored.
 * Resource states are declared to the submission queue at creation and then tracked through the
 * current context, so each step here must leave a resource in the state the next one expects.
 */
#include <algorithm>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

// Render textures: their resources and views, the resolve of one colour
// surface into another and mip chains drawn level by level.

namespace
{
// Per render-texture format: typeless resource, clear and resolve format,
// render-target view linear and sRGB (0 where unsupported).
struct RenderFormatRow
{
    // Zero here marks the whole row as unsupported, and GetRenderTextureDXGIFormat tests it before
    // reading the other columns.
    int typeless;
    int resolve;
    int linear;
    // Equal to the linear column where the format has no sRGB twin, so asking for sRGB then simply
    // yields the linear view.
    int srgb;
};
// The row number is the engine's render-texture format, so rows cannot be reordered or removed.
// Row 0 reads as resource 27 (R8G8B8A8 typeless), clear, resolve and linear view 28 (UNORM), sRGB
// view 29. In rows that repeat one number the resource has the same format as its views.
constexpr RenderFormatRow kRenderFormats[] = {
    {27, 28, 28, 29}, {44, 20, 45, 45}, {9, 10, 10, 10},  {53, 55, 55, 55}, {85, 85, 85, 85}, {115, 115, 115, 115},
    {86, 86, 86, 86}, {0, 0, 0, 0},     {23, 24, 24, 24}, {0, 0, 0, 0},     {9, 11, 11, 11},  {1, 2, 2, 2},
    {15, 16, 16, 16}, {33, 34, 34, 34}, {39, 41, 41, 41}, {53, 54, 54, 54}, {60, 61, 61, 61}, {1, 4, 4, 4},
    {15, 18, 18, 18}, {39, 43, 43, 43}, {90, 87, 87, 91}, {0, 0, 0, 0},     {26, 26, 26, 26}, {33, 35, 35, 35},
};
constexpr int kRenderFormatCount = int(sizeof(kRenderFormats) / sizeof(kRenderFormats[0]));

constexpr int32_t kFlagMips = 0x2;
constexpr int32_t kFlagSRGB = 0x4;
// Selects 32-bit float depth without stencil, whatever depth format was asked for, and a
// comparison sampler.
constexpr int32_t kFlagFloatDepth = 0x8;
constexpr int32_t kFlagRandomWrite = 0x10;
// Has an effect only together with kFlagMips; both places that test it here require the two bits
// at once.
constexpr int32_t kFlagAutoMips = 0x80;
// The VR device's runtime may make the resource of such a surface.
constexpr int32_t kFlagVR = 0x400;

// These two numbers must agree with IsD3D12DepthOnlyColorSurface, which uses them to recognise a
// colour record that has no resource.
bool IsDepthFormat(int32_t format)
{
    return format == 1 || format == 3;
}

// Levels from the largest side down to 1, both included: 256 x 64 x 1 halves eight times and gives
// 9. The extra 1 in the maximum makes zero or negative sizes count as one level.
int32_t MipCount3D(int32_t width, int32_t height, int32_t depth)
{
    int32_t largest = std::max({width, height, depth, 1});
    int32_t count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// Direct3D has no multisampled cube view, so multisampled cubes and cube arrays are viewed as 2D
// arrays. A 3D texture ignores the flag, in step with the resource creation, which gives volumes
// one sample.
D3D12_SRV_DIMENSION ShaderViewDimension(int32_t dim, bool multisampled)
{
    switch (dim)
    {
    case 2:
        return multisampled ? D3D12_SRV_DIMENSION_TEXTURE2DMS : D3D12_SRV_DIMENSION_TEXTURE2D;
    case 3:
        return D3D12_SRV_DIMENSION_TEXTURE3D;
    case 4:
        return multisampled ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURECUBE;
    case 5:
        return multisampled ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    case 6:
        return multisampled ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
    default:
        break;
    }
    ErrorString("d3d12: Unsupported shader resource view dimension.");
    return D3D12_SRV_DIMENSION_UNKNOWN;
}

// A view takes two neighbouring entries, handle then heap: view 3 is read from entries 6 and 7.
D3D12CpuDescriptor ReadView(const D3D12ColorSurface& surface, size_t index)
{
    D3D12CpuDescriptor view;
    view.handle.ptr = SIZE_T(surface.views[index * 2]);
    view.heap = reinterpret_cast<D3D12CpuDescriptorHeap*>(uintptr_t(surface.views[index * 2 + 1]));
    return view;
}

void FreeViews(D3D12ColorSurface& surface, D3D12CpuDescriptorPool& pool)
{
    for (size_t i = 0; i < surface.views.Size() / 2; ++i)
    {
        D3D12CpuDescriptor view = ReadView(surface, i);
        pool.Free(view);
    }
    // Emptying the list keeps a second call from returning the same descriptors to the pool twice.
    surface.views.Clear();
}

D3D12CpuDescriptor WriteView(D3D12CpuDescriptorPool& pool, ID3D12Resource* resource,
                             const D3D12_SHADER_RESOURCE_VIEW_DESC& desc)
{
    // A null heap means that no descriptor was available. The view is handed back in that state,
    // and the destruction code tests the heap before freeing.
    D3D12CpuDescriptor view = pool.Allocate();
    if (view.heap != nullptr)
        GetD3D12Device()->CreateShaderResourceView(resource, &desc, view.handle);
    return view;
}

// The unordered-access view of a random-write surface, in its linear format:
// all slices of a 3D texture or a 2D array, else the 2D texture.
D3D12CpuDescriptor WriteUnorderedView(D3D12CpuDescriptorPool& pool, ID3D12Resource* resource, DXGI_FORMAT format,
                                      int32_t dimension, int32_t slices)
{
    D3D12_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = format;
    if (dimension == 3)
    {
        desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
        // Mip 0, starting at slice 0; the lower levels are not reachable through this view.
        desc.Texture3D = {0, 0, UINT(slices)};
    }
    else if (dimension == 5)
    {
        desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray = {0, 0, UINT(slices), 0};
    }
    else
        desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    D3D12CpuDescriptor view = pool.Allocate();
    if (view.heap != nullptr)
        GetD3D12Device()->CreateUnorderedAccessView(resource, nullptr, &desc, view.handle);
    return view;
}

// Describes a view that starts at mip 0 and slice 0; callers that want another level or face
// overwrite those fields afterwards. Passing UINT(-1) for mips means all levels from the first one
// down. An unknown dimension leaves the zeroed union as it is.
D3D12_SHADER_RESOURCE_VIEW_DESC ShaderViewDesc(DXGI_FORMAT format, D3D12_SRV_DIMENSION dimension, UINT slices,
                                               UINT mips)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = format;
    desc.ViewDimension = dimension;
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    switch (dimension)
    {
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        desc.Texture2D.MipLevels = mips;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
        desc.Texture2DArray = {0, mips, 0, slices, 0, 0.0f};
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY:
        // Multisampled textures have a single level, so mips is not used.
        desc.Texture2DMSArray = {0, slices};
        break;
    case D3D12_SRV_DIMENSION_TEXTURE3D:
        desc.Texture3D.MipLevels = mips;
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
        desc.TextureCube.MipLevels = mips;
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
        // Counted in cubes, not faces: 12 slices make 2.
        desc.TextureCubeArray = {0, mips, 0, slices / 6, 0.0f};
        break;
    default:
        break;
    }
    return desc;
}
} // namespace

// UNKNOWN covers a number outside the table as well as an unsupported row, so the creation code
// can use this call as its support test.
DXGI_FORMAT GetRenderTextureDXGIFormat(int32_t format, bool srgb)
{
    if (format < 0 || format >= kRenderFormatCount || kRenderFormats[format].typeless == 0)
        return DXGI_FORMAT_UNKNOWN;
    return DXGI_FORMAT(srgb ? kRenderFormats[format].srgb : kRenderFormats[format].linear);
}

DXGI_FORMAT GetRenderTextureResolveFormat(int32_t format)
{
    return format >= 0 && format < kRenderFormatCount ? DXGI_FORMAT(kRenderFormats[format].resolve)
                                                      : DXGI_FORMAT_UNKNOWN;
}

// A depth format is not allowed in a shader view, so the two depth rows of the table cannot be
// used here. Each is replaced by a format that reads the depth values as one normalised channel.
DXGI_FORMAT GetShaderResourceViewFormat(int32_t format, bool srgb)
{
    if (format == 1)
        return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    if (format == 3)
        return DXGI_FORMAT_R16_UNORM;
    return GetRenderTextureDXGIFormat(format, srgb);
}

// Brings a resource that was just created in the COMMON state to its first working state on the
// current context. Without a current device or context nothing is tracked.
void TrackNewResource(ID3D12Resource* resource, D3D12_RESOURCE_STATES state)
{
    GfxDeviceD3D12Base* recorder = GetCurrentD3D12Device();
    if (resource == nullptr || recorder == nullptr || recorder->GetCurrentContext() == nullptr)
        return;
    // The COMMON entry names the state the resource starts from and has to come before the wanted
    // one.
    recorder->GetCurrentContext()->TrackResourceState(resource, D3D12_RESOURCE_STATE_COMMON);
    recorder->GetCurrentContext()->TrackResourceState(resource, state);
}

// Makes a committed texture in default heap memory, names it and declares its state. The caller
// receives the one reference, or null when the allocation fails. A clear value may only be passed
// along with the render-target or depth-stencil flag; Direct3D rejects it for other textures.
ID3D12Resource* CreateRenderTextureResource(int32_t width, int32_t height, int32_t slices, D3D12_RESOURCE_FLAGS flags,
                                            int32_t dim, int32_t samples, const D3D12_CLEAR_VALUE* clear, int32_t mips,
                                            DXGI_FORMAT format)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = dim == 3 ? D3D12_RESOURCE_DIMENSION_TEXTURE3D : D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = UINT64(width);
    desc.Height = UINT(height);
    // One field serves two meanings: the depth of a 3D texture, or the number of array slices, 6
    // for a cube. Zero becomes 1.
    desc.DepthOrArraySize = UINT16(std::max(slices, 1));
    desc.MipLevels = UINT16(mips);
    desc.Format = format;
    // Volumes cannot be multisampled, so the requested count is dropped for them.
    desc.SampleDesc.Count = UINT(dim == 3 ? 1 : std::max(samples, 1));
    desc.Flags = flags;
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    ID3D12Resource* resource = nullptr;
    if (FAILED(GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                         D3D12_RESOURCE_STATE_COMMON, clear, SORVI_IID(ID3D12Resource),
                                                         reinterpret_cast<void**>(&resource))))
        return nullptr;
    if (dim == 3)
        SetDebugNameFormat(resource, "RenderTexture-3D-%dx%dx%d", width, height, slices);
    else
        SetDebugNameFormat(resource, "RenderTexture-2D-%dx%d", width, height);
    // The submission queue learns the creation state before the context tracks any change away
    // from it.
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->GetSubmissionQueue()->RegisterResourceState(resource, D3D12_RESOURCE_STATE_COMMON);
    // The flags decide the first state, depth before colour. A texture with neither flag, such as
    // the scratch chain of GenerateMipChain, starts as a copy destination.
    TrackNewResource(resource, (flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) != 0 ? D3D12_RESOURCE_STATE_DEPTH_WRITE
                               : (flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0
                                   ? D3D12_RESOURCE_STATE_RENDER_TARGET
                                   : D3D12_RESOURCE_STATE_COPY_DEST);
    return resource;
}

namespace
{
// The resource the VR runtime makes for an eye surface (it is given the
// direct queue and the surface, and hands over one reference), known to the
// submission queue as one of ours; null when the runtime makes none.
ID3D12Resource* CreateVREyeResource(RenderSurface& surface)
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    if (vr == nullptr || core == nullptr)
        return nullptr;
    VREyeSurfaceDescription description;
    description.textureId = surface.textureID.m_ID;
    description.width = surface.width;
    description.height = surface.height;
    // Zero depth or samples in the surface stands for one.
    description.slices = std::max(surface.depth, 1);
    description.samples = std::max(surface.samples, 1);
    description.flags = uint32_t(surface.flags);
    bool flag = false;
    ID3D12Resource* resource = nullptr;
    // Refusal and a missing resource are treated alike: the caller then makes an ordinary texture
    // instead.
    if (!vr->CreateEyeSurface(GetD3D12DirectQueue(), &surface, description, &flag, &resource) || resource == nullptr)
        return nullptr;
    core->GetSubmissionQueue()->RegisterResourceState(resource, D3D12_RESOURCE_STATE_COMMON);
    TrackNewResource(resource, D3D12_RESOURCE_STATE_RENDER_TARGET);
    return resource;
}
} // namespace

// Returns false only for a missing surface or an unsupported format. True does not promise a
// resource: a plain depth format gets none, and a failed allocation leaves the pointer null, so
// users of the record test it.
bool GfxDeviceD3D12::CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format)
{
    // The range is tested before the number indexes the capability array.
    if (surface == nullptr || format < 0 || format >= kGraphicsCapsRenderTextureFormatCount ||
        !GetGraphicsCaps().supportsRenderTextureFormat[format] || GetRenderTextureDXGIFormat(format, false) == 0)
        return false;
    auto* color = static_cast<D3D12ColorSurface*>(surface);
    color->engineFormat = format;
    const bool depthFormat = IsDepthFormat(format);
    // A cube has six slices whatever its depth field says.
    const int32_t slices = surface->dim == 4 ? 6 : std::max(surface->depth, 1);
    // With format 1 and no random write the flags stay 0. Both creation branches below are then
    // skipped, and the record only stands beside its depth surface.
    uint32_t flags = depthFormat ? 0 : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if ((surface->flags & kFlagRandomWrite) != 0)
        flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    // Depth counts only for a volume, where it halves along with the other sides. An array keeps
    // all its layers at each level, so 256 x 256 with 512 layers still has 9 levels.
    const int32_t mips = (surface->flags & kFlagMips) != 0 && !depthFormat
                             ? MipCount3D(surface->width, surface->height, surface->dim == 3 ? slices : 1)
                             : 1;
    color->mipCount = uint32_t(mips);
    const DXGI_FORMAT linear = GetRenderTextureDXGIFormat(format, false);
    // The VR runtime goes first; the branch below runs when it made nothing.
    if (color->resource == nullptr && flags != 0 && (surface->flags & kFlagVR) != 0)
        color->resource = CreateVREyeResource(*surface);
    if (color->resource == nullptr && flags != 0)
    {
        // The clear format must be a typed one, as the resource itself may be typeless. The zeroed
        // colour is the value that clears fastest.
        D3D12_CLEAR_VALUE clear = {};
        clear.Format = GetRenderTextureResolveFormat(format);
        color->resource = CreateRenderTextureResource(
            surface->width, surface->height, slices, D3D12_RESOURCE_FLAGS(flags), surface->dim, surface->samples,
            (flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0 ? &clear : nullptr, mips,
            DXGI_FORMAT(kRenderFormats[format].typeless));
    }
    color->format = uint32_t(linear);
    // The first format follows the surface's sRGB flag and the second stays linear. Mip drawing
    // and the unordered view use the linear one.
    color->viewFormats[0] = uint32_t(GetRenderTextureDXGIFormat(format, (surface->flags & kFlagSRGB) != 0));
    color->viewFormats[1] = uint32_t(linear);
    // Without a texture ID nothing samples the surface, so it needs no views and no texture
    // record.
    if (surface->textureID.m_ID == 0 || color->resource == nullptr)
        return true;
    D3D12CpuDescriptorPool& pool = m_TextureManager->GetCpuDescriptorPool();
    const bool multisampled = surface->samples > 1;
    const DXGI_FORMAT viewFormat = GetShaderResourceViewFormat(format, (surface->flags & kFlagSRGB) != 0);
    const D3D12CpuDescriptor view =
        WriteView(pool, color->resource,
                  ShaderViewDesc(viewFormat, ShaderViewDimension(surface->dim, multisampled), UINT(slices), UINT(-1)));
    // Single-mip views of every level but the last, face by face, from which
    // the mip chain draws.
    const int32_t faces = GetMipChainFaceCount(surface);
    const bool layered = surface->dim == 4 || surface->dim == 5;
    // GenerateMipChain computes positions from this order. A cube with 4 levels stores 3 views per
    // face, so face 2, mip 1 is view 2 * 3 + 1 = 7, held in entries 14 and 15. The last level is
    // left out because nothing is drawn from it.
    for (int32_t face = 0; mips > 1 && face < faces; ++face)
        for (int32_t mip = 0; mip < mips - 1; ++mip)
        {
            D3D12_SHADER_RESOURCE_VIEW_DESC desc = ShaderViewDesc(
                linear, layered ? D3D12_SRV_DIMENSION_TEXTURE2DARRAY : D3D12_SRV_DIMENSION_TEXTURE2D, 1, 1);
            // Replaces the first-level, first-slice default with one mip of one face.
            if (layered)
                desc.Texture2DArray = {UINT(mip), 1, UINT(face), 1, 0, 0.0f};
            else
                desc.Texture2D.MostDetailedMip = UINT(mip);
            const D3D12CpuDescriptor level = WriteView(pool, color->resource, desc);
            color->views.PushBack(uint64_t(level.handle.ptr));
            color->views.PushBack(uint64_t(reinterpret_cast<uintptr_t>(level.heap)));
        }
    D3D12TextureRecord* record =
        m_TextureManager->AddTextureRecord(surface->textureID, color->resource, view, D3D12TextureRecord::kCommitted);
    // Links the record back to its surface; DestroyRenderSurfacePlatform removes the record again.
    record->surface = surface;
    if ((surface->flags & kFlagRandomWrite) != 0)
        record->secondView = WriteUnorderedView(pool, color->resource, linear, surface->dim, slices);
    return true;
}

// Makes a single-level 2D depth texture, readable by shaders if the surface has a texture ID.
// Format 0 succeeds without a resource, and a failed allocation also returns true with the pointer
// null.
bool GfxDeviceD3D12::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format)
{
    if (surface == nullptr)
        return false;
    auto* depth = static_cast<D3D12DepthSurface*>(surface);
    depth->engineFormat = format;
    surface->dim = 2;
    const bool floatDepth = (surface->flags & kFlagFloatDepth) != 0;
    // This choice and the two after it pick one format family in three roles: typeless for the
    // resource, depth for rendering and clearing, colour for shader reads. Their tests must stay
    // in the same order, since views need a format of the resource's family. The float flag wins
    // over format 1, which gives 16 bits; other formats get 32-bit depth with stencil.
    const DXGI_FORMAT typeless = floatDepth    ? DXGI_FORMAT_R32_TYPELESS
                                 : format == 1 ? DXGI_FORMAT_R16_TYPELESS
                                               : DXGI_FORMAT_R32G8X24_TYPELESS;
    const DXGI_FORMAT viewFormat = floatDepth    ? DXGI_FORMAT_D32_FLOAT
                                   : format == 1 ? DXGI_FORMAT_D16_UNORM
                                                 : DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    const DXGI_FORMAT shaderFormat = floatDepth    ? DXGI_FORMAT_R32_FLOAT
                                     : format == 1 ? DXGI_FORMAT_R16_UNORM
                                                   : DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS;
    // Stored ahead of the early return, so that a surface without a resource still tells its view
    // format.
    depth->format = uint32_t(viewFormat);
    if (format == 0)
        return true;
    uint32_t flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    // Forbidding shader views lets the driver keep a more compact depth layout, but no view may
    // then be created; the return after the allocation ensures that.
    if (surface->textureID.m_ID == 0)
        flags |= D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE;
    D3D12_CLEAR_VALUE clear = {};
    clear.Format = viewFormat;
    // Depth 0 is the value that clears fastest; clearing to another one remains legal but may be
    // slower.
    clear.DepthStencil = {0.0f, 0};
    depth->resource = CreateRenderTextureResource(surface->width, surface->height, 1, D3D12_RESOURCE_FLAGS(flags), 2,
                                                  surface->samples, &clear, 1, typeless);
    if (surface->textureID.m_ID == 0 || depth->resource == nullptr)
        return true;
    const D3D12CpuDescriptor view = WriteView(
        m_TextureManager->GetCpuDescriptorPool(), depth->resource,
        ShaderViewDesc(shaderFormat,
                       surface->samples > 1 ? D3D12_SRV_DIMENSION_TEXTURE2DMS : D3D12_SRV_DIMENSION_TEXTURE2D, 1, 1));
    D3D12TextureRecord* record =
        m_TextureManager->AddTextureRecord(surface->textureID, depth->resource, view, D3D12TextureRecord::kCommitted);
    record->surface = surface;
    if (floatDepth)
    {
        // The key is changed in a copy and assigned as a whole, which keeps the other sampler
        // settings of the record.
        D3D12SamplerKey key = record->sampler.key;
        key.flags |= D3D12SamplerKey::kComparison;
        record->sampler.Assign(key);
    }
    return true;
}

// Unbinds the surface, frees its views and record, tells the VR runtime, and then gives up the
// resource. Back buffers are left alone. The surface object itself survives with reset fields and
// is freed elsewhere.
void GfxDeviceD3D12::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    auto* depth = static_cast<D3D12DepthSurface*>(surface);
    // The tracker holds bare pointers, so a slot left set would refer to a surface without a
    // resource.
    for (RenderSurface*& bound : m_Tracker.colors)
        if (bound == surface)
            bound = nullptr;
    if (m_Tracker.depthSurface == surface)
        m_Tracker.depthSurface = nullptr;
    if (surface->textureID.m_ID != 0)
        if (D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(surface->textureID))
        {
            // The resource and both views are read out of the record, so this has to happen before
            // the record is removed.
            ForgetUnorderedResource(record->resource);
            for (D3D12CpuDescriptor* view : {&record->view, &record->secondView})
                if (view->heap != nullptr)
                    m_TextureManager->GetCpuDescriptorPool().Free(*view);
            m_TextureManager->RemoveTextureRecord(surface->textureID);
        }
    // The runtime is told while the surface still holds its resource pointer.
    if ((surface->flags & kFlagVR) != 0 && surface->colorSurface != 0)
        if (VRDeviceInterface* vr = GetVRDeviceInterface())
            vr->DestroyEyeSurface(surface);
    // Command lists already recorded may still use the texture, so the reference goes to the frame
    // record instead of being released on the spot.
    if (depth->resource != nullptr && m_CurrentFrame != nullptr)
        m_CurrentFrame->PushRelease(depth->resource);
    depth->resource = nullptr;
    // Depth records have no view list, so the cast is valid only after this test.
    if (surface->colorSurface != 0)
        FreeViews(*static_cast<D3D12ColorSurface*>(surface), m_TextureManager->GetCpuDescriptorPool());
    surface->samples = 1;
    surface->depth = 0;
    surface->dim = 2;
}

// Copies or resolves one colour surface into another of the same kind, format and size. A mismatch
// is reported with a warning and leaves the destination untouched, while a missing resource or
// context ends the call silently.
void GfxDeviceD3D12::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    auto* source = static_cast<D3D12ColorSurface*>(sourceHandle.object);
    auto* destination = static_cast<D3D12ColorSurface*>(destinationHandle.object);
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (source->dim != destination->dim)
    {
        WarningString("RenderTexture: Resolving surfaces of different types.");
        return;
    }
    if (source->engineFormat != destination->engineFormat)
    {
        WarningString("RenderTexture: Resolving surfaces of different formats.");
        return;
    }
    if (source->width != destination->width || source->height != destination->height)
    {
        WarningString("RenderTexture: Resolving surfaces of different sizes.");
        return;
    }
    if (source->resource == nullptr || destination->resource == nullptr || m_CurrentContext == nullptr)
        return;
    ID3D12GraphicsCommandList* list = m_CurrentContext->GetCommandList();
    // With no multisampling on either side there is nothing to average. CopyResource takes all
    // mips and slices, so the destination needs no mip generation afterwards.
    if (source->samples < 2 && destination->samples < 2)
    {
        m_CurrentContext->TrackResourceState(source->resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
        m_CurrentContext->TrackResourceState(destination->resource, D3D12_RESOURCE_STATE_COPY_DEST);
        list->CopyResource(destination->resource, source->resource);
        return;
    }
    m_CurrentContext->TrackResourceState(source->resource, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
    m_CurrentContext->TrackResourceState(destination->resource, D3D12_RESOURCE_STATE_RESOLVE_DEST);
    // vkd3d skips the resolve of a typeless surface in its sRGB format; the
    // UNORM format of the family resolves the same bytes.
    DXGI_FORMAT format = GetRenderTextureResolveFormat(destination->engineFormat);
    if (format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB)
        format = DXGI_FORMAT_R8G8B8A8_UNORM;
    else if (format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB)
        format = DXGI_FORMAT_B8G8R8A8_UNORM;
    // Subresource 0 is the top level of the first slice; this is why the levels below it are drawn
    // anew next.
    list->ResolveSubresource(destination->resource, 0, source->resource, 0, format);
    if ((destination->flags & (kFlagMips | kFlagAutoMips)) == (kFlagMips | kFlagAutoMips))
        GenerateMipChain(*this, destination, -1);
}

// Rebuilds the lower levels of all faces on request, whether or not the automatic flag is set. The
// view list is empty for a surface without a texture ID or with a single level, and then there is
// nothing to draw from.
void GfxDeviceD3D12::GenerateRenderSurfaceMips(RenderSurfaceHandle handle)
{
    auto* color = static_cast<D3D12ColorSurface*>(handle.object);
    if (color == nullptr || color->colorSurface == 0 || (color->flags & kFlagMips) == 0 || color->views.Empty())
        return;
    for (int32_t face = 0; face < GetMipChainFaceCount(color); ++face)
        GenerateMipChain(*this, color, face);
}

// Used both when the per-level views are stored and when they are read, so that the two sides
// agree on the layout. A cube has 6 faces, an array as many as its layers but at least 1, anything
// else 1.
int32_t GetMipChainFaceCount(const RenderSurface* surface)
{
    if (surface->dim == 4)
        return 6;
    return surface->dim == 5 ? std::max(surface->depth, 1) : 1;
}

bool NeedsMipGeneration(const RenderSurface* surface)
{
    return surface != nullptr && surface->colorSurface != 0 &&
           (surface->flags & (kFlagMips | kFlagAutoMips)) == (kFlagMips | kFlagAutoMips);
}

// Draws each level of one face from the level above it, from large to small, since every step
// reads what the previous one wrote. The recorder supplies the context and frame to record into,
// while the blitter and the free record come from the core device. Between steps the whole surface
// is in the render-target state.
void GenerateMipChain(GfxDeviceD3D12Base& recorder, D3D12ColorSurface* surface, int32_t face)
{
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    D3D12GraphicsContext* context = recorder.GetCurrentContext();
    if (core == nullptr || context == nullptr || surface == nullptr || surface->resource == nullptr ||
        surface->views.Empty())
        return;
    const int32_t faces = GetMipChainFaceCount(surface);
    const bool layered = surface->dim == 4 || surface->dim == 5;
    // Values outside the range select the nearest face, so -1 means the first.
    face = std::clamp(face, 0, faces - 1);
    const int32_t count = MipCount3D(surface->width, surface->height, 1);
    // Guards the index arithmetic below. A cube with 4 levels needs 6 * 3 views, which is 36
    // entries.
    if (count < 2 || surface->views.Size() < size_t(faces * (count - 1)) * 2)
        return;
    // The per-level transitions below name this state as their starting point, so it must hold for
    // all subresources first.
    context->TrackResourceState(surface->resource, D3D12_RESOURCE_STATE_RENDER_TARGET);
    ID3D12Device* device = GetD3D12Device();
    // vkd3d reads a one-slice view of a cube or an array as an array, which
    // the 2D blit program cannot sample: their faces go through a 2D scratch
    // chain of their own.
    ID3D12Resource* scratch = nullptr;
    if (layered)
    {
        // No flags are needed, as the scratch is only copied into and sampled. It has as many
        // levels and the same sizes as one face, so level numbers match between the two.
        scratch = CreateRenderTextureResource(surface->width, surface->height, 1, D3D12_RESOURCE_FLAG_NONE, 2, 1,
                                              nullptr, count, DXGI_FORMAT(surface->viewFormats[1]));
        if (scratch == nullptr)
            return;
        context->TrackResourceState(scratch, D3D12_RESOURCE_STATE_COMMON);
        context->TrackResourceState(scratch, D3D12_RESOURCE_STATE_COPY_DEST);
    }
    // The blitter puts the second value on the bottom edge, so v = 1 at the bottom keeps the image
    // upright.
    const float uv[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int32_t d = 1; d < count; ++d)
    {
        D3D12CpuViewHeap* heap =
            context->GetRenderTargetViewHeap(1, *recorder.GetCurrentFrameRecord(), core->GetFreeRecord());
        if (heap == nullptr)
            return;
        // Takes the next unused slot of the heap and counts it as used.
        D3D12_CPU_DESCRIPTOR_HANDLE target = {heap->cpuStart.ptr + SIZE_T(heap->used++) * heap->increment};
        D3D12_RENDER_TARGET_VIEW_DESC desc = {};
        desc.Format = DXGI_FORMAT(surface->viewFormats[1]);
        if (layered)
        {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray = {UINT(d), UINT(face), 1, 0};
        }
        else
        {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
            desc.Texture2D.MipSlice = UINT(d);
        }
        device->CreateRenderTargetView(surface->resource, &desc, target);
        // Subresources count all levels of a face: face 2, level 2 of 4 reads 2 * 4 + 1 = 9. The
        // view list skips the last level, so the same source is view 2 * 3 + 1 = 7 there.
        const UINT below = UINT(face * count + d - 1);
        if (scratch == nullptr)
        {
            // The shader-read state (not the generic read of every reading
            // kind): vkd3d's views expect the shader-read layout.
            context->Transition(surface->resource, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, below);
            const D3D12CpuDescriptor source = ReadView(*surface, size_t(face * (count - 1) + d - 1));
            // The halved sizes stop at 1: a width of 5 gives 2, 1, and then stays 1 while the
            // height still shrinks.
            core->GetBlitter().Blit(*context, *recorder.GetCurrentFrameRecord(), core->GetFreeRecord(), source.handle,
                                    target, desc.Format, uint32_t(std::max(surface->width >> d, 1)),
                                    uint32_t(std::max(surface->height >> d, 1)), uv);
            // Puts the level back so that the surface is again in one state throughout.
            context->Transition(surface->resource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                D3D12_RESOURCE_STATE_RENDER_TARGET, below);
            continue;
        }
        // The level above is copied into the scratch chain, whose level the
        // blit reads as a 2D texture.
        context->Transition(surface->resource, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE,
                            below);
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = surface->resource;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        from.SubresourceIndex = below;
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = scratch;
        to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        to.SubresourceIndex = UINT(d - 1);
        // No source box means the entire level is copied.
        context->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        // Undone before the draw, because the pixels now come from the scratch and the surface is
        // purely a target.
        context->Transition(surface->resource, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET,
                            below);
        context->Transition(scratch, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                            UINT(d - 1));
        D3D12_SHADER_RESOURCE_VIEW_DESC level =
            ShaderViewDesc(DXGI_FORMAT(surface->viewFormats[1]), D3D12_SRV_DIMENSION_TEXTURE2D, 1, 1);
        // The view is narrowed to the level just copied, the only one of the scratch in the
        // shader-read state.
        level.Texture2D.MostDetailedMip = UINT(d - 1);
        core->GetBlitter().BlitView(*context, *recorder.GetCurrentFrameRecord(), core->GetFreeRecord(), scratch, level,
                                    target, desc.Format, uint32_t(std::max(surface->width >> d, 1)),
                                    uint32_t(std::max(surface->height >> d, 1)), uv);
        // Returns the level to the state of the rest of the scratch, so that it stays uniform from
        // one step to the next.
        context->Transition(scratch, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST,
                            UINT(d - 1));
    }
    // The recorded draws still read the scratch when the list executes, so it is released through
    // the frame record rather than here.
    if (scratch != nullptr)
        recorder.GetCurrentFrameRecord()->PushRelease(scratch);
    // The blits bound their own render targets on the list. The recorder must not go on assuming
    // that its earlier targets are bound.
    recorder.InvalidateTargets();
}
