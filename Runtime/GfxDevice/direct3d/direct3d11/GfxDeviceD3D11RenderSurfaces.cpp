/*
 * Creates, binds, resolves and destroys the colour and depth surfaces behind render textures, and
 * the depth of the back buffer. Creation makes the texture, its views and an entry under the
 * texture id through which shaders find it. BindRenderTargets picks from those views by key,
 * records the result in m_Bound and m_BoundViews, and generates the mips of surfaces it leaves.
 * Destruction first takes the surface off the pipeline, then drops the entry, then releases the
 * objects. A surface copied by AliasRenderSurface shares its objects and needs
 * RegisterRenderSurfaceTexture to take references on them.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11VRDevice.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Render-surface flag bits.
constexpr int32_t kSurfaceMipMapped = 0x2;
constexpr int32_t kSurfaceSRGB = 0x4;
constexpr int32_t kSurfaceShadowMap = 0x8;
// Leaves out the depth-stencil view of a depth surface when the feature level class is under 5.
constexpr int32_t kSurfaceNoDepthViewBelow11 = 0x20;
// Together with the mip-mapped bit, makes the device fill the lower mips when the surface is left
// or resolved into. Such a surface has target views of mip 0 only.
constexpr int32_t kSurfaceAutoMips = 0x80;
// Dimensions of a surface.
constexpr int32_t kDimension3D = 3;
constexpr int32_t kDimensionCube = 4;
constexpr int32_t kDimensionArray = 5;
constexpr int32_t kDimensionCubeArray = 6;
// Slice value in a view key for the view that spans all layers or slices of a mip; a negative
// depthSlice in a setup selects it.
constexpr uint32_t kAllSlices = 0xFFFF;

// The typeless families of the render-texture formats.
constexpr int32_t kRenderTextureResource[kD3D11RenderTextureFormatCount] = {
    27, 44, 9, 53, 85, 115, 86, -1, 23, -1, 9, 1, 15, 33, 39, 53, 60, 1, 15, 39, 90, -1, 26, 33};

// Resource, depth-stencil view and shader view formats of depth surfaces:
// shadow maps, 16-bit and 24-bit depth, below 10.0 and from 10.0 on.
struct DepthFormats
{
    // Where depth is also sampled, the resource is typeless so that a depth view and a shader view
    // of different formats can both be made on it.
    DXGI_FORMAT resource;
    DXGI_FORMAT depthView;
    DXGI_FORMAT shaderView;
};
// First index: 0 for a shadow map, else the depth format 1 or 2. Second index: 0 below 10.0, 1
// from there on. A 24-bit surface at 10.0 or above thus gets 32-bit float depth with 8 bits of
// stencil.
constexpr DepthFormats kDepthFormats[3][2] = {
    {{DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM},
     {DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT}},
    {{DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_D16_UNORM},
     {DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM}},
    {{DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D24_UNORM_S8_UINT},
     {DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS}},
};

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Takes null, since names are set right after a create call and before its result is checked.
void SetName(ID3D11DeviceChild* object, const String& name)
{
    if (object != nullptr)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
}

void LogSurfaceMessage(const char* text)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeScriptingWarning);
}

// Counts halvings of the largest side down to 1: 256 x 64 gives 256, 128, ... 1, which is 9 mips.
// Sizes of zero still give 1.
UINT MipCount(int32_t width, int32_t height, int32_t depth)
{
    UINT count = 0;
    for (int32_t size = std::max({width, height, depth}); size > 0; size >>= 1)
        ++count;
    return std::max(count, 1u);
}

// Registers a surface's objects under its texture id; the entry shares them
// (no references of its own).
void RegisterSurfaceTexture(const RenderSurface& surface, ID3D11Resource* texture, ID3D11ShaderResourceView* view,
                            int32_t format)
{
    // A surface without a texture id is never sampled by id, so it gets no entry.
    if (surface.textureID.m_ID == 0 || texture == nullptr)
        return;
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    D3D11TextureEntry* entry = GetD3D11TextureEntryPool().Allocate();
    entry->resource = texture;
    entry->view = view;
    entry->format = format;
    // Marks the references as the surface's own, so UnregisterSurfaceTexture frees the entry
    // without releasing anything.
    entry->native = true;
    // A shadow map is sampled with comparison against the stored depth.
    if ((surface.flags & kSurfaceShadowMap) != 0)
        entry->sampler.flags = 2;
    GetGfxResourceIdMap()->Insert(surface.textureID.m_ID, entry);
}

// Drops the entry of a surface's texture id when it is the surface's own.
void UnregisterSurfaceTexture(const RenderSurface& surface, ID3D11Resource* texture)
{
    // The id may have been given to another texture since; comparing the resource keeps that newer
    // entry in place. The surface's texture pointer must therefore still be set when this is
    // called.
    D3D11TextureEntry* entry = FindD3D11TextureEntry(surface.textureID);
    if (entry == nullptr || entry->resource != texture)
        return;
    // A registered copy's entry holds references of its own.
    if (!entry->native)
    {
        // These are the references RegisterRenderSurfaceTexture took for the entry, apart from
        // those the copied surface releases itself.
        SafeRelease(entry->unorderedAccessView);
        SafeRelease(entry->view);
        SafeRelease(entry->resource);
    }
    GetD3D11TextureEntryPool().Free(entry);
    GetGfxResourceIdMap()->Remove(surface.textureID.m_ID);
}

// Releases whatever exists and leaves null pointers and no view keys, so it also serves for a
// surface whose creation stopped halfway.
void ReleaseColorObjects(RenderSurfaceD3D11& surface)
{
    for (auto& [key, view] : surface.targetViews)
        SafeRelease(view);
    surface.targetViews.clear();
    SafeRelease(surface.unorderedAccessView);
    SafeRelease(surface.mipView);
    SafeRelease(surface.view);
    SafeRelease(surface.texture);
}

// Every render-target view of a colour surface, each in its first format
// and again in the linear one under the linear key.
bool MakeTargetViews(ID3D11Device& device, RenderSurfaceD3D11& surface, UINT mips, DXGI_FORMAT first,
                     DXGI_FORMAT linear)
{
    struct ViewSpan
    {
        uint32_t slice;
        uint32_t face;
        UINT firstSlice;
        UINT count;
    };
    // Each mip gets a view of all its layers plus one of each single layer, and each of these in
    // two formats. A cube with one mip has 7 spans and so 14 views.
    for (UINT mip = 0; mip < mips; ++mip)
    {
        std::vector<ViewSpan> spans;
        if (surface.dim == kDimension3D)
        {
            // A volume loses slices with each mip: depth 8 has 2 slices at mip 2, and never fewer
            // than 1.
            const UINT depth = std::max(1u, static_cast<UINT>(surface.depth) >> mip);
            spans.push_back({kAllSlices, 0, 0, depth});
            for (UINT slice = 0; slice < depth; ++slice)
                spans.push_back({slice, 0, slice, 1});
        }
        else if (surface.dim == kDimensionCube)
        {
            // Faces are array layers to the device, but their keys hold slice 0 and the face
            // number, the way BindRenderTargets builds the key for a cube.
            spans.push_back({kAllSlices, 0, 0, 6});
            for (UINT face = 0; face < 6; ++face)
                spans.push_back({0, face, face, 1});
        }
        else if (surface.dim == kDimensionArray || surface.dim == kDimensionCubeArray)
        {
            // For a cube array, depth counts faces and not cubes, so each face is one slice here.
            const auto slices = static_cast<UINT>(surface.depth);
            spans.push_back({kAllSlices, 0, 0, slices});
            for (UINT slice = 0; slice < slices; ++slice)
                spans.push_back({slice, 0, slice, 1});
        }
        else
            spans.push_back({0, 0, 0, 1});
        for (const ViewSpan& span : spans)
            for (const bool linearVariant : {false, true})
            {
                const D3D11_RENDER_TARGET_VIEW_DESC desc = {linearVariant ? linear : first, 0, mip, span.firstSlice,
                                                            span.count};
                ID3D11RenderTargetView* view = nullptr;
                // Views made so far stay in targetViews; the caller releases them with the rest of
                // the surface.
                if (FAILED(device.CreateRenderTargetView(surface.texture, &desc, &view)))
                    return false;
                surface.targetViews.push_back(
                    {MakeD3D11TargetViewKey(span.slice, mip, linearVariant, span.face), view});
            }
    }
    return true;
}

// Gives null for a key without a view, for example a mip above 0 of an automatic-mips surface.
ID3D11RenderTargetView* FindTargetView(const RenderSurfaceD3D11& surface, uint32_t key)
{
    for (const auto& [viewKey, view] : surface.targetViews)
        if (viewKey == key)
            return view;
    return nullptr;
}

// Compares surfaces by pointer and only the colours within colorCount, so leftovers in the unused
// places do not force a bind. The force bit in `extra` is not compared; SetRenderTargets passes it
// on separately.
bool SameBinding(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel ||
        a.cubemapFace != b.cubemapFace || a.depthSlice != b.depthSlice)
        return false;
    for (int32_t i = 0; i < a.colorCount && i < 8; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return true;
}
} // namespace

// -1 stands for no format, both for an index outside the table and for table entries that have
// none.
int32_t GetD3D11RenderTextureResourceFormat(int32_t format)
{
    return format >= 0 && format < kD3D11RenderTextureFormatCount ? kRenderTextureResource[format] : -1;
}

// The sizes must follow the types that AllocRenderSurface creates for the same flag.
int32_t GfxDeviceD3D11::RenderSurfaceStructMemorySize(bool colorSurface)
{
    return static_cast<int32_t>(colorSurface ? sizeof(RenderSurfaceD3D11) : sizeof(DepthSurfaceD3D11));
}

// Starts the record as a plain 2D surface with one sample. Its colorSurface flag tells the rest of
// the device which derived type to cast to, so it has to keep matching the object allocated here.
RenderSurface* GfxDeviceD3D11::AllocRenderSurface(bool colorSurface)
{
    RenderSurface* surface = colorSurface ? static_cast<RenderSurface*>(new RenderSurfaceD3D11())
                                          : static_cast<RenderSurface*>(new DepthSurfaceD3D11());
    surface->colorSurface = colorSurface ? 1 : 0;
    surface->samples = 1;
    surface->dim = 2;
    return surface;
}

// The two back buffer records belong to the engine and are left alone. The others are deleted
// through the type they were allocated with, chosen by colorSurface.
void GfxDeviceD3D11::DeallocRenderSurface(RenderSurface* surface)
{
    if (surface == nullptr || surface == m_BackBufferColor || surface == m_BackBufferDepth)
        return;
    if (surface->colorSurface != 0)
        delete static_cast<RenderSurfaceD3D11*>(surface);
    else
        delete static_cast<DepthSurfaceD3D11*>(surface);
}

// Copies the whole record including its object pointers, without taking references here;
// RegisterRenderSurfaceTexture does that afterwards. A colour and a depth record have different
// types, so a mixed pair is left untouched.
void GfxDeviceD3D11::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The back buffer's records are the engine's own, without device objects.
    if (destination == m_BackBufferColor || destination == m_BackBufferDepth || source == m_BackBufferColor ||
        source == m_BackBufferDepth)
    {
        *destination = *source;
        return;
    }
    if (source->colorSurface != 0 && destination->colorSurface != 0)
        *static_cast<RenderSurfaceD3D11*>(destination) = *static_cast<const RenderSurfaceD3D11*>(source);
    else if (source->colorSurface == 0 && destination->colorSurface == 0)
        *static_cast<DepthSurfaceD3D11*>(destination) = *static_cast<const DepthSurfaceD3D11*>(source);
}

void GfxDeviceD3D11::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    D3DGfxDeviceBase::SetBackBufferColorDepthSurface(color, depth);
    m_ColorSubstitute = color != nullptr && color->backBuffer == 0 && color->colorSurface != 0 ? color : nullptr;
    m_DepthSubstitute = depth != nullptr && depth->backBuffer == 0 && depth->colorSurface == 0 ? depth : nullptr;
    if (m_HasBinding && m_Bound.colorCount > 0 && m_Bound.color[0] == m_BackBufferColor)
        BindBackBuffer();
}

// Makes the texture, its target views, the shader views and the random-write view, then registers
// them under the texture id. If a view fails, all the objects are released and the result is
// false. A surface that needs no bind flag succeeds without a texture.
bool GfxDeviceD3D11::CreateColorRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    auto& surface = *static_cast<RenderSurfaceD3D11*>(record);
    surface.format = format;
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || format < 0 || format >= kD3D11RenderTextureFormatCount ||
        !GetGraphicsCaps().supportsRenderTextureFormat[format])
        return false;
    const D3D11CapsRecord& caps = GetD3D11Caps();
    // Formats 1 and 3 get no render-target binding, no target views and a single mip.
    const bool depthFormat = format == 1 || format == 3;
    UINT bind = depthFormat ? 0u : static_cast<UINT>(D3D11_BIND_RENDER_TARGET);
    if (surface.textureID.m_ID != 0)
        bind |= D3D11_BIND_SHADER_RESOURCE;
    bind |= GetD3D11RandomWriteBindFlag(surface);
    // Nothing would ever bind such a texture, for example format 1 without a texture id or random
    // writes, so none is made and this counts as success.
    if (bind == 0)
        return true;
    const bool below10 = caps.belowLevel10Caps;
    const auto linear = static_cast<DXGI_FORMAT>(GetD3D11RenderTextureDXGIFormat(format, false));
    // `first` is the format drawn with by default: sRGB when the surface asks for it. Below 10.0
    // the resource is created in the linear format itself, so both view formats are linear there.
    const auto first = (surface.flags & kSurfaceSRGB) != 0 && !below10
                           ? static_cast<DXGI_FORMAT>(GetD3D11RenderTextureDXGIFormat(format, true))
                           : linear;
    const auto resourceFormat =
        static_cast<DXGI_FORMAT>(below10 ? static_cast<int32_t>(linear) : GetD3D11RenderTextureResourceFormat(format));
    const bool volume = surface.dim == kDimension3D;
    // Only a volume counts its depth here: an array of 512 layers sized 64 x 64 still has 7 mips,
    // as layers do not shrink.
    UINT mips = (surface.flags & kSurfaceMipMapped) != 0 && !depthFormat
                    ? MipCount(surface.width, surface.height, volume ? surface.depth : 1)
                    : 1;
    // Stays S_OK when the VR call supplies the texture, because both creation branches below run
    // only while surface.texture is null.
    HRESULT result = S_OK;
    // An eye texture of the VR device's runtime, when it makes one.
    if (!RequestD3D11VREyeTexture(*device, surface))
        return false;
    if (surface.texture == nullptr && volume)
    {
        if (GetD3D11Caps().belowLevel10Caps)
            mips = 1;
        const D3D11_TEXTURE3D_DESC desc = {static_cast<UINT>(surface.width),
                                           static_cast<UINT>(surface.height),
                                           static_cast<UINT>(surface.depth),
                                           mips,
                                           resourceFormat,
                                           D3D11_USAGE_DEFAULT,
                                           bind,
                                           0,
                                           mips > 1 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0u};
        result = device->CreateTexture3D(&desc, nullptr, reinterpret_cast<ID3D11Texture3D**>(&surface.texture));
        SetName(surface.texture,
                FormatString("RenderTexture-3D-%dx%dx%d", surface.width, surface.height, surface.depth));
    }
    else if (surface.texture == nullptr)
    {
        const bool cube = surface.dim == kDimensionCube || surface.dim == kDimensionCubeArray;
        // A plain cube has six layers whatever its depth says; arrays and cube arrays take depth
        // as their layer count.
        const UINT layers = surface.dim == kDimensionCube ? 6u
                            : surface.dim == kDimensionArray || surface.dim == kDimensionCubeArray
                                ? static_cast<UINT>(surface.depth)
                                : 1u;
        // The count the device accepts is stored back, since the mips and the view types below and
        // later ResolveColorSurface go by it.
        surface.samples =
            ChooseD3D11RenderTextureSampleCount(*device, linear, surface.samples, surface.width, surface.height);
        // Multisampled textures have one mip.
        if (surface.samples > 1)
            mips = 1;
        const D3D11_TEXTURE2D_DESC desc = {static_cast<UINT>(surface.width),
                                           static_cast<UINT>(surface.height),
                                           mips,
                                           layers,
                                           resourceFormat,
                                           {static_cast<UINT>(surface.samples), 0},
                                           D3D11_USAGE_DEFAULT,
                                           bind,
                                           0,
                                           (cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0u) |
                                               (mips > 1 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0u)};
        result = device->CreateTexture2D(&desc, nullptr, reinterpret_cast<ID3D11Texture2D**>(&surface.texture));
        SetName(surface.texture, FormatString("RenderTexture-2D-%dx%d", surface.width, surface.height));
    }
    if (FAILED(result))
    {
        LogSurfaceMessage(FormatString("D3D11: Failed to create RenderTexture (%d x %d fmt %d aa %i), error 0x%x",
                                       surface.width, surface.height, format, surface.samples,
                                       static_cast<unsigned>(result))
                              .CStr());
        return false;
    }
    // With automatic mips only mip 0 is drawn into and the device fills the others. A 256 x 256
    // surface then needs 2 target views where its 9 mips would take 18.
    const UINT viewMips = (surface.flags & kSurfaceAutoMips) != 0 ? 1u : mips;
    bool made = depthFormat || MakeTargetViews(*device, surface, viewMips, first, linear);
    if (made && surface.textureID.m_ID != 0)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
        desc.Format = static_cast<DXGI_FORMAT>(GetD3D11RenderTextureSRVFormat(format, (surface.flags & 4) != 0));
        const bool multisampled = surface.samples > 1;
        if (volume)
        {
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
            desc.Texture3D = {0, mips};
        }
        else if (surface.dim == kDimensionCube && !multisampled)
        {
            // The cube view is for single-sampled cubes. Direct3D 11 has no multisampled cube
            // view, so such a cube takes the array branch below as six layers.
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
            desc.TextureCube = {0, mips};
        }
        else if (surface.dim == kDimensionCubeArray)
        {
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
            // The view counts cubes where depth counts faces: depth 12 gives 2 cubes.
            desc.TextureCubeArray = {0, mips, 0, static_cast<UINT>(surface.depth) / 6};
        }
        else if (surface.dim == kDimensionArray || surface.dim == kDimensionCube)
        {
            desc.ViewDimension =
                multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray = {0, mips, 0, surface.dim == kDimensionCube ? 6u : static_cast<UINT>(surface.depth)};
        }
        else
        {
            desc.ViewDimension = multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
            desc.Texture2D = {0, mips};
        }
        made = SUCCEEDED(device->CreateShaderResourceView(surface.texture, &desc, &surface.view));
        SetName(surface.view, FormatString("RenderTexture-SRV-%d-color-%dx%d", surface.textureID.m_ID, surface.width,
                                           surface.height));
        if (made && mips > 1)
        {
            // A second, linear view serves GenerateMips. It exists only with more than one mip, so
            // a null mipView tells the other methods that there are no mips to generate.
            desc.Format = linear;
            made = SUCCEEDED(device->CreateShaderResourceView(surface.texture, &desc, &surface.mipView));
            SetName(surface.mipView, FormatString("RenderTexture-SRV-%d-color-%dx%d-mips", surface.textureID.m_ID,
                                                  surface.width, surface.height));
        }
    }
    made = made && MakeD3D11RandomWriteView(*device, surface, linear);
    if (!made)
    {
        // Some views may already exist; they and the texture are released together so that no
        // half-made surface remains.
        ReleaseColorObjects(surface);
        surface.colorSurface = 1;
        return false;
    }
    RegisterSurfaceTexture(surface, surface.texture, surface.view, resourceFormat);
    // Lets CollectRandomWriteViews find the view by texture id when the surface is set as a
    // random-write target.
    if (D3D11TextureEntry* entry = FindD3D11TextureEntry(surface.textureID))
        entry->unorderedAccessView = surface.unorderedAccessView;
    return true;
}

// Makes the depth texture with a depth view, a shader view or both. Every path returns true, so
// the result does not tell whether objects were made; the null pointers of the surface do.
bool GfxDeviceD3D11::CreateDepthRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    auto& surface = *static_cast<DepthSurfaceD3D11*>(record);
    surface.depthFormat = format;
    ID3D11Device* device = GetD3D11Device();
    // Class 3 is feature level 10.0. Below it depth surfaces get no shader view and cubes are not
    // made at all.
    const int featureClass = GetD3D11Caps().featureLevelClass;
    const bool below10 = featureClass < 3;
    if (device == nullptr || format <= 0 || format > 2 || (surface.dim == kDimensionCube && below10))
        return true;
    // Cubes keep their dimension at 10.0 only, arrays always.
    if (!(surface.dim == kDimensionCube && featureClass == 3) && surface.dim != kDimensionArray)
        surface.dim = 2;
    const bool needsDepthView = (surface.flags & kSurfaceNoDepthViewBelow11) == 0 || featureClass >= 5;
    const bool withTexture = surface.textureID.m_ID != 0;
    // Without a texture id the surface is only ever a depth target. With one it is sampled from
    // 10.0 on, and is a depth target only if it needs the view. Flag 0x20 below 10.0 leaves no use
    // at all, and the method ends at the next test.
    UINT bind = withTexture ? (needsDepthView ? static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL) : 0u) |
                                  (!below10 ? static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE) : 0u)
                            : static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL);
    if (bind == 0)
        return true;
    // The shadow-map row wins over the requested depth format: a shadow map of format 2 still
    // takes row 0.
    const DepthFormats& formats = kDepthFormats[(surface.flags & kSurfaceShadowMap) != 0 ? 0 : format][below10 ? 0 : 1];
    // The colour surface's sample count, found the same way without a log.
    UINT samples = static_cast<UINT>(std::max(surface.samples, 1));
    // Halves the count until the device supports it: a request for 8 where 4 is the most supported
    // ends at 4. One sample is always available, so the loop ends there without asking.
    for (UINT levels = 0; samples > 1; samples /= 2)
        if (SUCCEEDED(device->CheckMultisampleQualityLevels(formats.depthView, samples, &levels)) && levels > 0)
            break;
    // Kept so that ResolveDepthIntoTexture compares the counts the textures really have.
    surface.samples = static_cast<int32_t>(samples);
    const UINT layers = surface.dim == kDimensionCube    ? 6u
                        : surface.dim == kDimensionArray ? static_cast<UINT>(surface.depth)
                                                         : 1u;
    const D3D11_TEXTURE2D_DESC desc = {static_cast<UINT>(surface.width),
                                       static_cast<UINT>(surface.height),
                                       1,
                                       layers,
                                       formats.resource,
                                       {samples, 0},
                                       D3D11_USAGE_DEFAULT,
                                       bind,
                                       0,
                                       surface.dim == kDimensionCube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0u};
    if (FAILED(device->CreateTexture2D(&desc, nullptr, reinterpret_cast<ID3D11Texture2D**>(&surface.texture))))
        return true;
    if (needsDepthView)
    {
        // One view covers all layers from 0, so a depth array is bound as a whole.
        const D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc = {formats.depthView, 0, 0, 0, 0, layers};
        device->CreateDepthStencilView(surface.texture, &viewDesc, &surface.depthView);
    }
    if (withTexture && !below10)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = formats.shaderView;
        // Cubes are viewed as an array of six layers too. An array of one layer gets the plain 2D
        // view.
        if (layers > 1)
        {
            viewDesc.ViewDimension =
                samples > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            viewDesc.Texture2DArray = {0, 1, 0, layers};
        }
        else
        {
            viewDesc.ViewDimension = samples > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
            viewDesc.Texture2D = {0, 1};
        }
        device->CreateShaderResourceView(surface.texture, &viewDesc, &surface.view);
        SetName(surface.view, FormatString("RenderTexture-SRV-%d-depth-%dx%d", surface.textureID.m_ID, surface.width,
                                           surface.height));
    }
    RegisterSurfaceTexture(surface, surface.texture, surface.view, formats.resource);
    return true;
}

void GfxDeviceD3D11::DestroyRenderSurfacePlatform(RenderSurface* record)
{
    if (record == nullptr || record->backBuffer != 0)
        return;
    // A surface standing in for the back buffer takes both stand-ins with
    // it; a bound back buffer draws into the swap chain again.
    if (record == m_ColorSubstitute || record == m_DepthSubstitute)
    {
        // Cleared before the rebind, so that BindRenderTargets picks the swap chain's views and
        // not those about to be released.
        m_ColorSubstitute = m_DepthSubstitute = nullptr;
        if (m_HasBinding && m_Bound.colorCount > 0 && m_Bound.color[0] == m_BackBufferColor)
            BindBackBuffer();
    }
    bool bound = false;
    for (int32_t i = 0; m_HasBinding && i < m_Bound.colorCount && i < 8; ++i)
        if (m_Bound.color[i] == record)
        {
            LogMessage("RenderTexture warning: Destroying active render texture. Switching to backbuffer.", 0, __FILE__,
                       __LINE__, kLogModeError);
            bound = true;
        }
    if (m_HasBinding && m_Bound.depth == record)
    {
        LogMessage("RenderTexture warning: Destroying active render texture. Switching to backbuffer.", 0, __FILE__,
                   __LINE__, kLogModeError);
        bound = true;
    }
    // Done while the surface is still whole, because BindRenderTargets reads the previous binding
    // to generate mips. Afterwards m_Bound no longer points at this record.
    if (bound)
        BindBackBuffer();
    UnbindTextureEverywhere(record->textureID);
    if (record->colorSurface != 0)
    {
        auto& surface = *static_cast<RenderSurfaceD3D11*>(record);
        // Comes before the release, as the entry is recognised by surface.texture, which
        // ReleaseColorObjects sets to null.
        UnregisterSurfaceTexture(surface, surface.texture);
        ReleaseD3D11VREyeTexture(surface);
        ReleaseColorObjects(surface);
        return;
    }
    auto& surface = *static_cast<DepthSurfaceD3D11*>(record);
    UnregisterSurfaceTexture(surface, surface.texture);
    SafeRelease(surface.depthView);
    SafeRelease(surface.view);
    SafeRelease(surface.texture);
    surface.depthFormat = 0;
}

void GfxDeviceD3D11::SetRenderTargets(const RenderTargetSetup* setup)
{
    if (setup == nullptr)
        return;
    D3DGfxDeviceBase::SetRenderTargets(setup);
    // Bit 0x10 forces the bind even when the setup equals the current one.
    BindRenderTargets(*setup, (setup->extra[0] & 0x10) != 0);
}

void GfxDeviceD3D11::BindBackBuffer()
{
    RenderTargetSetup setup = {};
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.extra[0] = 0x10;
    SetRenderTargets(&setup);
}

// Translates a setup into views and binds them, with the random-write views behind the colours.
// Skips the work when setup and random writes are unchanged and no force is asked. A surface
// without a matching view binds null in its place.
void GfxDeviceD3D11::BindRenderTargets(const RenderTargetSetup& setup, bool force)
{
    if (!force && !m_RandomWritesChanged && m_HasBinding && SameBinding(setup, m_Bound))
        return;
    // Cleared here because the random-write slots are collected and bound further down in this
    // same call.
    m_RandomWritesChanged = false;
    const int32_t count = std::clamp(setup.colorCount, 0, 8);
    // No stage keeps reading a texture that is drawn into.
    for (int32_t i = 0; i < count; ++i)
        if (setup.color[i] != nullptr && setup.color[i]->backBuffer == 0)
            UnbindTextureEverywhere(setup.color[i]->textureID);
    if (setup.depth != nullptr && setup.depth->backBuffer == 0)
        UnbindTextureEverywhere(setup.depth->textureID);
    // These three form the view key. A negative slice asks for the view of all slices; a face or
    // mip of -1 becomes 0.
    const uint32_t slice = setup.depthSlice < 0 ? kAllSlices : static_cast<uint32_t>(setup.depthSlice);
    const uint32_t face = static_cast<uint32_t>(std::clamp(setup.cubemapFace, 0, 5));
    const uint32_t mip = static_cast<uint32_t>(std::max(setup.mipLevel, 0));
    for (int32_t i = 0; i < 8; ++i)
    {
        RenderSurface* color = i < count ? setup.color[i] : nullptr;
        if (color == nullptr)
            m_BoundViews[i] = nullptr;
        else if (color->backBuffer != 0 && m_ColorSubstitute == nullptr)
            m_BoundViews[i] = GetBackBufferTargetView();
        else
        {
            const auto& surface =
                *static_cast<const RenderSurfaceD3D11*>(color->backBuffer != 0 ? m_ColorSubstitute : color);
            // Plain 2D surfaces and cubes have views keyed with slice 0. Without this a depthSlice
            // of -1 would look for slice 0xFFFF, which a 2D surface lacks and which on a cube
            // means all six faces.
            const uint32_t viewSlice = surface.dim == 2 || surface.dim == kDimensionCube ? 0 : slice;
            m_BoundViews[i] = FindTargetView(surface, MakeD3D11TargetViewKey(viewSlice, mip, false, face));
        }
    }
    RenderSurface* depth = setup.depth;
    if (depth != nullptr && depth->backBuffer != 0 && m_DepthSubstitute != nullptr)
        depth = m_DepthSubstitute;
    m_BoundDepthView = depth == nullptr         ? nullptr
                       : depth->backBuffer != 0 ? m_BackBufferDepthView
                                                : static_cast<const DepthSurfaceD3D11*>(depth)->depthView;
    // Random-write targets take the slots after the colours.
    if (ID3D11DeviceContext* context = GetD3D11Context(); context != nullptr && m_RandomWriteHighest >= count)
    {
        // The output merger numbers colours and random-write views in one range. With 2 colours
        // and highest slot 4, the views start at slot 2 and viewCount is 3; slots 0 and 1 are
        // covered by the colours.
        ID3D11UnorderedAccessView* views[kRandomWriteSlots] = {};
        UINT initialCounts[kRandomWriteSlots];
        // An initial count of all ones keeps the hidden counter of an append or counter buffer as
        // it is, where another value would reset it.
        std::fill(std::begin(initialCounts), std::end(initialCounts), ~0u);
        // No stage keeps reading a texture that draws write either.
        for (int32_t slot = count; slot <= m_RandomWriteHighest; ++slot)
            if (m_RandomWriteTextures[slot] != 0)
                UnbindTextureEverywhere(DeviceTextureId{m_RandomWriteTextures[slot]});
        const UINT viewCount = CollectRandomWriteViews(count, views);
        context->OMSetRenderTargetsAndUnorderedAccessViews(static_cast<UINT>(count), m_BoundViews, m_BoundDepthView,
                                                           static_cast<UINT>(count), viewCount, views, initialCounts);
    }
    else if (context != nullptr)
        context->OMSetRenderTargets(static_cast<UINT>(count), m_BoundViews, m_BoundDepthView);
    // Comes after the new targets are bound, so the surfaces being left are no longer written to,
    // and before m_Bound is overwritten, which still names them.
    if (m_HasBinding)
        GenerateMipsOfLeftSurfaces(m_Bound, setup);
    m_Bound = setup;
    m_HasBinding = true;
}

// Resolves a multisampled colour surface into another, or copies it when both have one sample.
// Pairs that differ in kind, dimension, format or size are refused with a warning.
void GfxDeviceD3D11::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurface* source = sourceHandle.object;
    RenderSurface* destination = destinationHandle.object;
    if (source == nullptr || destination == nullptr)
        return;
    const char* refusal = nullptr;
    // Tested first because the format comparison below casts both records to the colour type,
    // which back buffer and depth records are not.
    if (source->colorSurface == 0 || destination->colorSurface == 0 || source->backBuffer != 0 ||
        destination->backBuffer != 0)
        refusal = "RenderTexture: Resolving non-color surfaces.";
    else if (source->dim != destination->dim)
        refusal = "RenderTexture: Resolving surfaces of different types.";
    else if (static_cast<RenderSurfaceD3D11*>(source)->format != static_cast<RenderSurfaceD3D11*>(destination)->format)
        refusal = "RenderTexture: Resolving surfaces of different formats.";
    else if (source->width != destination->width || source->height != destination->height)
        refusal = "RenderTexture: Resolving surfaces of different sizes.";
    if (refusal != nullptr)
    {
        LogSurfaceMessage(refusal);
        return;
    }
    auto& from = *static_cast<RenderSurfaceD3D11*>(source);
    auto& to = *static_cast<RenderSurfaceD3D11*>(destination);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (from.samples <= 1 && to.samples <= 1)
    {
        if (from.texture != nullptr && to.texture != nullptr)
            context->CopyResource(to.texture, from.texture);
        return;
    }
    if (to.texture == nullptr)
    {
        LogSurfaceMessage("RenderTexture: Resolving a destination texture that is NULL.");
        return;
    }
    if (from.texture == nullptr)
        return;
    // Names the linear typed format, since the textures themselves may be typeless. Only
    // subresource 0 is written, the first mip of the first layer.
    context->ResolveSubresource(to.texture, 0, from.texture, 0,
                                static_cast<DXGI_FORMAT>(GetD3D11RenderTextureDXGIFormat(from.format, false)));
    // Only the first mip has new contents, so a surface with automatic mips has the rest generated
    // from it.
    if ((to.flags & (kSurfaceMipMapped | kSurfaceAutoMips)) == (kSurfaceMipMapped | kSurfaceAutoMips) &&
        to.mipView != nullptr)
        context->GenerateMips(to.mipView);
}

// Copies the depth buffer now bound into the texture of another depth surface. The first handle is
// not used: the source is m_Bound.depth. Whatever cannot be copied is skipped without a log.
void GfxDeviceD3D11::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurface* surface = depthHandle.object;
    RenderSurface* bound = m_HasBinding ? m_Bound.depth : nullptr;
    if (surface == nullptr || bound == nullptr || bound == surface || surface->colorSurface != 0 ||
        bound->colorSurface != 0)
        return;
    const bool fromBackBuffer = bound->backBuffer != 0;
    ID3D11Resource* from = fromBackBuffer ? m_BackBufferDepthTexture : static_cast<DepthSurfaceD3D11*>(bound)->texture;
    // The destination is found through its texture id, so a depth surface without an entry
    // receives nothing.
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(surface->textureID);
    ID3D11Resource* to = entry != nullptr ? entry->resource : nullptr;
    // A whole-resource copy takes only a twin: same size, samples and depth
    // format (the layer would record any other copy as it stands).
    const int32_t fromFormat =
        fromBackBuffer ? m_BackBufferDepthFormat : static_cast<DepthSurfaceD3D11*>(bound)->depthFormat;
    // A sample count of 0 counts as 1, so a record that never had it set still matches a
    // single-sampled one.
    if (from == nullptr || to == nullptr || from == to || bound->width != surface->width ||
        bound->height != surface->height || std::max(bound->samples, 1) != std::max(surface->samples, 1) ||
        fromFormat != static_cast<DepthSurfaceD3D11*>(surface)->depthFormat)
        return;
    GetD3D11Context()->CopyResource(to, from);
}

void GfxDeviceD3D11::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || surface->backBuffer != 0)
        return;
    ID3D11Resource* texture = surface->colorSurface != 0 ? static_cast<RenderSurfaceD3D11*>(surface)->texture
                                                         : static_cast<DepthSurfaceD3D11*>(surface)->texture;
    // The name goes on the texture alone and replaces the one given at creation; the views keep
    // theirs.
    if (texture != nullptr)
        texture->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name)), name);
}

// Makes the back buffer's depth texture and view at the present m_Width and m_Height, releasing
// the earlier pair first, so it can be called again after a size change.
bool GfxDeviceD3D11::MakeBackBufferDepth()
{
    SafeRelease(m_BackBufferDepthView);
    SafeRelease(m_BackBufferDepthTexture);
    // A VR device that renders without depth leaves the back buffer none.
    const int32_t format = D3D11BackBufferDepthFormat();
    m_BackBufferDepthFormat = format;
    // No depth is a valid result here: both pointers stay null and BindRenderTargets then binds a
    // null depth view.
    if (format != 1 && format != 2)
        return true;
    const D3D11_TEXTURE2D_DESC desc = {m_Width,
                                       m_Height,
                                       1,
                                       1,
                                       format == 1 ? DXGI_FORMAT_D16_UNORM : DXGI_FORMAT_D32_FLOAT_S8X24_UINT,
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_DEPTH_STENCIL,
                                       0,
                                       0};
    ID3D11Device* device = GetD3D11Device();
    // The view is tried only once the texture exists. A null description gives it the texture's
    // own typed format.
    return SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &m_BackBufferDepthTexture)) &&
           SUCCEEDED(device->CreateDepthStencilView(m_BackBufferDepthTexture, nullptr, &m_BackBufferDepthView));
}

void GfxDeviceD3D11::GenerateRenderSurfaceMips(RenderSurfaceHandle handle)
{
    RenderSurface* record = handle.object;
    if (record == nullptr || record->colorSurface == 0 || record->backBuffer != 0)
        return;
    auto& surface = *static_cast<RenderSurfaceD3D11*>(record);
    if (surface.mipView != nullptr)
        GetD3D11Context()->GenerateMips(surface.mipView);
}

// Fills the mips of surfaces that were colour targets and no longer are. Going from A and B to B
// alone generates those of A. Both mip bits must be set; a surface in the next setup is skipped,
// as it is still being drawn into.
void GfxDeviceD3D11::GenerateMipsOfLeftSurfaces(const RenderTargetSetup& previous, const RenderTargetSetup& next)
{
    const int32_t count = std::clamp(previous.colorCount, 0, 8);
    const int32_t nextCount = std::clamp(next.colorCount, 0, 8);
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* color = previous.color[i];
        if (color == nullptr || color->backBuffer != 0 || color->colorSurface == 0 ||
            (color->flags & (kSurfaceMipMapped | kSurfaceAutoMips)) != (kSurfaceMipMapped | kSurfaceAutoMips) ||
            std::find(next.color, next.color + nextCount, color) != next.color + nextCount)
            continue;
        if (ID3D11ShaderResourceView* view = static_cast<RenderSurfaceD3D11*>(color)->mipView)
            GetD3D11Context()->GenerateMips(view);
    }
}

namespace
{
// Takes null, since a copied surface may lack some of the views.
void AddReference(IUnknown* object)
{
    if (object != nullptr)
        object->AddRef();
}
} // namespace

// The record is a copy of another surface (AliasRenderSurface) under a
// texture id of its own. Both are destroyed in the end, each releasing its
// objects: the copy takes references of its own on all it shares, and so
// does the texture entry of its id.
void GfxDeviceD3D11::RegisterRenderSurfaceTexture(RenderSurface* record, int32_t)
{
    if (record == nullptr || record->backBuffer != 0 || record == m_BackBufferColor || record == m_BackBufferDepth)
        return;
    ID3D11Resource* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    IUnknown* unorderedAccess = nullptr;
    int32_t format = 0;
    if (record->colorSurface != 0)
    {
        const auto& surface = *static_cast<RenderSurfaceD3D11*>(record);
        texture = surface.texture;
        view = surface.view;
        unorderedAccess = surface.unorderedAccessView;
        AddReference(surface.mipView);
        for (const auto& [key, target] : surface.targetViews)
            AddReference(target);
        // The same choice as at creation: the linear typed format below 10.0, the family's format
        // from there on.
        format = GetD3D11Caps().featureLevelClass < 3 ? GetD3D11RenderTextureDXGIFormat(surface.format, false)
                                                      : GetD3D11RenderTextureResourceFormat(surface.format);
    }
    else
    {
        const auto& surface = *static_cast<DepthSurfaceD3D11*>(record);
        texture = surface.texture;
        view = surface.view;
        AddReference(surface.depthView);
        D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        if (texture != nullptr)
            texture->GetType(&dimension);
        // A depth surface's resource format depends on flags and feature level, so it is read back
        // from the texture itself. Without a 2D texture the description stays zeroed and so does
        // the format.
        D3D11_TEXTURE2D_DESC desc = {};
        if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
            static_cast<ID3D11Texture2D*>(texture)->GetDesc(&desc);
        format = desc.Format;
    }
    // The record's own references, taken before the test for an id: a copy without an id still
    // releases these objects when it is destroyed.
    AddReference(texture);
    AddReference(view);
    AddReference(unorderedAccess);
    if (texture == nullptr || record->textureID.m_ID == 0)
        return;
    // An id that names other objects gives them up first.
    if (D3D11TextureEntry* old = FindD3D11TextureEntry(record->textureID))
    {
        // The id already names this texture, so its entry and the references it holds stay as they
        // are.
        if (old->resource == texture)
            return;
        DeleteTexture(record->textureID);
    }
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    // A second set of references, this time for the entry. The texture thus gains two in all, one
    // released with the record and one with the entry.
    for (IUnknown* object : {static_cast<IUnknown*>(texture), static_cast<IUnknown*>(view), unorderedAccess})
        AddReference(object);
    D3D11TextureEntry* entry = GetD3D11TextureEntryPool().Allocate();
    entry->resource = texture;
    entry->view = view;
    entry->unorderedAccessView = unorderedAccess;
    entry->format = format;
    // Tells UnregisterSurfaceTexture that this entry has references to release, unlike the entry
    // of a surface created here.
    entry->native = false;
    GetGfxResourceIdMap()->Insert(record->textureID.m_ID, entry);
}
