/*
 * Creates, binds, resolves and destroys the surfaces and textures that Direct3D 9 renders into.
 * SetRenderTargets goes through BindD3D9RenderTargets, which remembers the current binding in
 * s_Bound and skips repeats; the bound depth format is tracked beside it for clears. Records from
 * AllocRenderSurface are listed in s_LiveSurfaces. Before a device reset their native objects are
 * released, and afterwards the same creation methods rebuild them from the sizes, flags and
 * formats the records still hold. Textures are also published under their ids in the texture
 * table, which holds references of its own.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
// Bits tested in a surface's flags.
constexpr int32_t kFlagMipmapped = 0x2;
constexpr int32_t kFlagSRGB = 0x4;
constexpr int32_t kFlagShadowMap = 0x8;
constexpr int32_t kFlagAutoMips = 0x80;
constexpr int32_t kCubeDimension = 4;
constexpr int32_t kMaxColorTargets = 8;

// Render-texture formats as Direct3D 9 formats.
constexpr D3DFORMAT kNone = kD3D9NoRenderTextureFormat;
// Indexed by the engine's format number, so the order of the entries matters. kNone marks formats
// with no Direct3D 9 counterpart, for which creation fails.
constexpr D3DFORMAT kRenderTextureFormats[kD3D9RenderTextureFormatCount] = {
    D3DFMT_A8R8G8B8,
    D3DFMT_R32F,
    D3DFMT_A16B16G16R16F,
    D3DFMT_D16,
    D3DFMT_R5G6B5,
    D3DFMT_A4R4G4B4,
    D3DFMT_A1R5G5B5,
    kNone,
    D3DFMT_A2R10G10B10,
    kNone,
    D3DFMT_A16B16G16R16,
    D3DFMT_A32B32G32R32F,
    D3DFMT_G32R32F,
    D3DFMT_G16R16F,
    D3DFMT_R32F,
    D3DFMT_R16F,
    D3DFMT_L8,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    D3DFMT_G16R16,
};

// What the device binds, so a binding in place is not sent again.
struct BoundTargets
{
    // Kept for comparison only, without references; DestroyRenderSurfacePlatform therefore unbinds
    // a record before it goes away.
    RenderSurface* color[kMaxColorTargets] = {};
    int32_t colorCount = 0;
    RenderSurface* depth = nullptr;
    int32_t mip = 0;
    // -1 means that no cube face was chosen.
    int32_t face = -1;
};
BoundTargets s_Bound;
// Whether a depth-stencil surface is set, and its format (0 with none):
// clears of depth and stencil follow them.
bool s_DepthBound = true;
D3DFORMAT s_BoundDepthFormat = D3DFMT_D16;

// Records the depth surface just set on the device.
void NoteBoundDepth(IDirect3DSurface9* surface)
{
    // Called with the surface just passed to SetDepthStencilSurface; null records that there is no
    // depth buffer.
    s_DepthBound = surface != nullptr;
    D3DSURFACE_DESC desc = {};
    // The fallback that stays in place if GetDesc fails.
    desc.Format = D3DFMT_D16;
    if (surface != nullptr)
        surface->GetDesc(&desc);
    s_BoundDepthFormat = surface != nullptr ? desc.Format : D3DFMT_UNKNOWN;
}
// Every record the device allocated, for the reset that must find their
// default-pool objects released.
std::vector<D3D9RenderSurface*> s_LiveSurfaces;

void LogRenderTextureError(const char* what, HRESULT result)
{
    // Adds Direct3D's text for the result code in brackets after the message.
    const std::string text = std::string(what) + " [" + D3D9ErrorText(result) + "]";
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

void LogWarning(const char* text)
{
    WarningString(text);
}

D3D9RenderSurface& AsD3D9(RenderSurface* surface)
{
    return *static_cast<D3D9RenderSurface*>(surface);
}

// The most samples at or below the asked count the adapter makes for a format.
D3DMULTISAMPLE_TYPE FindSupportedMultiSampleType(int32_t samples, D3DFORMAT format)
{
    IDirect3D9* d3d = GetD3D9();
    // Counts down from the request: asked for 8 where the adapter offers 4 at most, it tries 8, 7,
    // 6 and 5 first and then returns the type for 4. A request of 0 or 1 skips the loop and gives
    // no multisampling.
    for (int32_t count = samples; d3d != nullptr && count > 1; --count)
    {
        const D3DMULTISAMPLE_TYPE type = SampleCountToD3D9(count);
        // Counts that map to no Direct3D type are passed over without asking the adapter.
        if (type != D3DMULTISAMPLE_NONE && SUCCEEDED(d3d->CheckDeviceMultiSampleType(
                                               GetD3D9AdapterIndex(), D3DDEVTYPE_HAL, format, TRUE, type, nullptr)))
            return type;
    }
    return D3DMULTISAMPLE_NONE;
}

// Puts a surface's texture under its id, with a reference of the entry's own;
// an sRGB surface, written encoded, is read decoded.
void RegisterSurfaceTexture(const D3D9RenderSurface& surface)
{
    // Surfaces without an id or a texture have nothing to publish, so creation code can call this
    // unconditionally.
    if (surface.textureID.m_ID == 0 || surface.texture == nullptr)
        return;
    D3D9TextureEntry* entry = FindOrAddD3D9TextureEntry(surface.textureID);
    entry->sRGB = (surface.flags & kFlagSRGB) != 0 ? 1 : 0;
    // If the entry already holds this very texture, releasing first cannot destroy it, since the
    // surface has a reference of its own.
    if (entry->texture != nullptr)
        entry->texture->Release();
    surface.texture->AddRef();
    entry->texture = surface.texture;
}

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    // Clearing the pointer lets a later release or creation see that the object is gone.
    object = nullptr;
}

bool SameBinding(int32_t count, RenderSurface* const* colors, RenderSurface* depth, int32_t mip, int32_t face)
{
    // The counts must agree before the loop below, which compares just the first count colours.
    if (count != s_Bound.colorCount || depth != s_Bound.depth || mip != s_Bound.mip || face != s_Bound.face)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (colors[i] != s_Bound.color[i])
            return false;
    return true;
}

// The Direct3D surface a record renders into at a mip and face, with a
// reference the caller releases.
IDirect3DSurface9* TargetSurface(RenderSurface* record, int32_t mip, int32_t face, bool mainRecord)
{
    // The device's back-buffer records stand for the main surfaces; an
    // extra display's hold their swap chain's surfaces themselves.
    if (mainRecord)
    {
        // The main surfaces come back without a reference for the caller, so one is added here;
        // the caller can then release the result whatever its source.
        IDirect3DSurface9* main = record->colorSurface != 0 ? GetD3D9MainColorSurface() : GetD3D9MainDepthSurface();
        if (main != nullptr)
            main->AddRef();
        return main;
    }
    D3D9RenderSurface& surface = AsD3D9(record);
    // GetCubeMapSurface and GetSurfaceLevel add the caller's reference themselves. The clamp turns
    // a face of -1 into face 0.
    IDirect3DSurface9* target = nullptr;
    if (surface.texture != nullptr && surface.dim == kCubeDimension)
        static_cast<IDirect3DCubeTexture9*>(surface.texture)
            ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(std::clamp(face, 0, 5)), static_cast<UINT>(mip), &target);
    else if (surface.texture != nullptr)
        static_cast<IDirect3DTexture9*>(surface.texture)->GetSurfaceLevel(static_cast<UINT>(mip), &target);
    else if (surface.surface != nullptr)
    {
        // A plain surface has a single level, so mip and face are ignored.
        target = surface.surface;
        target->AddRef();
    }
    // Null when the record has no native object or the level could not be fetched; callers have to
    // test it.
    return target;
}
} // namespace

D3DFORMAT GetD3D9RenderTextureFormat(int32_t format)
{
    // The range is checked before the lookup, so an unknown number reads as an unsupported format.
    return format >= 0 && format < kD3D9RenderTextureFormatCount ? kRenderTextureFormats[format]
                                                                 : kD3D9NoRenderTextureFormat;
}

void ForgetD3D9RenderTargets()
{
    // An empty record makes the next bind of a colour target go to the device instead of being
    // skipped as a repeat.
    s_Bound = {};
    // What is bound now is the main surfaces, or nothing during a reset.
    NoteBoundDepth(GetD3D9MainDepthSurface());
}

bool IsD3D9DepthBound()
{
    return s_DepthBound;
}

D3DFORMAT GetD3D9BoundDepthFormat()
{
    return s_BoundDepthFormat;
}

int32_t GfxDeviceD3D9::RenderSurfaceStructMemorySize(bool)
{
    return static_cast<int32_t>(sizeof(D3D9RenderSurface));
}

RenderSurface* GfxDeviceD3D9::AllocRenderSurface(bool colorSurface)
{
    D3D9RenderSurface* surface = new D3D9RenderSurface();
    // Listed from the start; a record without native objects is passed over by the reset code.
    s_LiveSurfaces.push_back(surface);
    surface->colorSurface = colorSurface ? 1 : 0;
    surface->samples = 1;
    // A new record describes a single-sampled 2D surface until its creator changes that.
    surface->dim = 2;
    return surface;
}

void GfxDeviceD3D9::DeallocRenderSurface(RenderSurface* surface)
{
    // The two back-buffer records belong to the device and are not freed here.
    if (surface == nullptr || surface == m_BackBufferColor || surface == m_BackBufferDepth)
        return;
    // Taken off the list before the delete, or the next reset would walk over a freed record.
    std::erase(s_LiveSurfaces, static_cast<D3D9RenderSurface*>(surface));
    delete static_cast<D3D9RenderSurface*>(surface);
}

// IDirect3DDevice9::Reset fails while default-pool resources exist, so this must run before it.
// RecreateD3D9RenderSurfacesAfterReset is the other half.
void ReleaseD3D9RenderSurfacesForReset()
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    // The device's own bindings go back to the swap chain first.
    IDirect3DSurface9* backBuffer = nullptr;
    // The device holds references to whatever is bound, so its bindings are replaced before the
    // surfaces are released. GetBackBuffer adds a reference, which is dropped once SetRenderTarget
    // has taken its own.
    if (SUCCEEDED(device->GetBackBuffer(0, 0, 0, &backBuffer)))
    {
        device->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
    }
    for (DWORD index = 1; index < 4; ++index)
        device->SetRenderTarget(index, nullptr);
    device->SetDepthStencilSurface(nullptr);
    ForgetD3D9RenderTargets();
    for (D3D9RenderSurface* surface : s_LiveSurfaces)
    {
        // Records that own nothing are not marked, and so nothing is created for them after the
        // reset.
        if (surface->texture == nullptr && surface->surface == nullptr)
            continue;
        surface->remade = true;
        // The texture stays alive while its level surface, the record or the table entry refers to
        // it, so all three references have to go.
        SafeRelease(surface->surface);
        SafeRelease(surface->texture);
        if (D3D9TextureEntry* entry = FindD3D9TextureEntry(surface->textureID))
            SafeRelease(entry->texture);
    }
}

void RecreateD3D9RenderSurfacesAfterReset(GfxDeviceD3D9& device)
{
    for (D3D9RenderSurface* surface : s_LiveSurfaces)
    {
        // Rebuilds what the release step marked. The record's texture pointer is null by now, so a
        // colour surface with a texture id takes the texture path again.
        if (!surface->remade)
            continue;
        surface->remade = false;
        if (surface->colorSurface != 0)
            device.CreateColorRenderSurfacePlatform(surface, surface->format);
        else
            device.CreateDepthRenderSurfacePlatform(surface, surface->format);
    }
}

bool GfxDeviceD3D9::CreateColorRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    D3D9RenderSurface& surface = AsD3D9(record);
    IDirect3DDevice9* device = GetD3D9Device();
    const D3DFORMAT d3dFormat = GetD3D9RenderTextureFormat(format);
    // The format test comes first because it also rejects numbers out of range, which would
    // otherwise index the caps array.
    if (device == nullptr || d3dFormat == kD3D9NoRenderTextureFormat ||
        !GetGraphicsCaps().supportsRenderTextureFormat[format])
        return false;
    // Kept so that the surface can be made again after a reset.
    surface.format = format;
    const UINT width = static_cast<UINT>(surface.width);
    const UINT height = static_cast<UINT>(surface.height);
    // A record without a texture id, or one that already has a texture, gets a plain render
    // target. Only this path can be multisampled.
    if (surface.textureID.m_ID == 0 || surface.texture != nullptr)
    {
        const bool dummy = (surface.flags & kSurfaceCreateNeverUsed) != 0;
        // Direct3D 9 needs a colour target even for depth-only drawing. One marked as never used
        // takes the NULL format where the adapter has it, and an ordinary 32-bit format elsewhere.
        const D3DFORMAT made =
            dummy ? (GetGraphicsCaps().d3d9.hasNullRenderTarget ? kD3D9FourCCNULL : D3DFMT_A8R8G8B8) : d3dFormat;
        // The count is a wish: an unsupported one drops to the next lower count the adapter
        // offers.
        const D3DMULTISAMPLE_TYPE samples =
            dummy ? D3DMULTISAMPLE_NONE : FindSupportedMultiSampleType(surface.samples, d3dFormat);
        const HRESULT result =
            device->CreateRenderTarget(width, height, made, samples, 0, FALSE, &surface.surface, nullptr);
        if (FAILED(result))
        {
            LogRenderTextureError("RenderTexture creation error: CreateRenderTarget failed", result);
            return false;
        }
        RegisterSurfaceTexture(surface);
        return true;
    }
    // Mips only for mipmapped colour: made by the adapter from the first
    // level with automatic generation (one level shown), else the full chain.
    UINT levels = 1;
    DWORD usage = D3DUSAGE_RENDERTARGET;
    // Formats 1 and 3 keep a single level even when mipmaps are requested.
    if ((surface.flags & kFlagMipmapped) != 0 && format != 1 && format != 3 && (surface.flags & kFlagAutoMips) != 0)
        usage |= D3DUSAGE_AUTOGENMIPMAP;
    else if ((surface.flags & kFlagMipmapped) != 0 && format != 1 && format != 3)
        for (UINT largest = std::max(width, height); largest > 1; largest >>= 1)
            ++levels;
    HRESULT result = S_OK;
    if (surface.dim == 2)
    {
        IDirect3DTexture9* texture = nullptr;
        result = device->CreateTexture(width, height, levels, usage, d3dFormat, D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(result))
        {
            LogRenderTextureError("RenderTexture creation error: CreateTexture failed", result);
            return false;
        }
        surface.texture = texture;
        // Level 0 is kept beside the texture, as the surface that ResolveColorSurface copies from
        // and into.
        texture->GetSurfaceLevel(0, &surface.surface);
    }
    else if (surface.dim == kCubeDimension)
    {
        IDirect3DCubeTexture9* texture = nullptr;
        // Cube faces are square, so the width alone gives the edge. No level surface is stored,
        // because the face is chosen at binding time by TargetSurface.
        result = device->CreateCubeTexture(width, levels, usage, d3dFormat, D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(result))
        {
            LogRenderTextureError("RenderTexture creation error: CreateCubeTexture failed", result);
            return false;
        }
        surface.texture = texture;
    }
    else
    {
        // Other dimensions are refused before anything has been created.
        LogMessage("RenderTexture creation error: D3D9 only supports 2D or CUBE textures", 0, __FILE__, __LINE__,
                   kLogModeError);
        return false;
    }
    RegisterSurfaceTexture(surface);
    return true;
}

// Makes a depth texture when the record has a texture id, and otherwise a plain depth-stencil
// surface. The two paths choose their formats differently.
bool GfxDeviceD3D9::CreateDepthRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    D3D9RenderSurface& surface = AsD3D9(record);
    surface.format = format;
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return false;
    const UINT width = static_cast<UINT>(surface.width);
    const UINT height = static_cast<UINT>(surface.height);
    if (surface.textureID.m_ID != 0)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The first match wins: shadow maps take D16, and other depth textures prefer INTZ to
        // DF16, both being vendor formats that allow depth to be sampled. With neither there is no
        // format to use, and the failed creation is logged.
        const D3DFORMAT depthFormat = (surface.flags & kFlagShadowMap) != 0 ? D3DFMT_D16
                                      : caps.d3d9.hasINTZ                   ? kD3D9FourCCINTZ
                                      : caps.d3d9.hasDF16                   ? kD3D9FourCCDF16
                                                                            : D3DFMT_UNKNOWN;
        IDirect3DTexture9* texture = nullptr;
        const HRESULT result = device->CreateTexture(width, height, 1, D3DUSAGE_DEPTHSTENCIL, depthFormat,
                                                     D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(result))
        {
            LogRenderTextureError("RenderTexture creation error: CreateTexture failed", result);
            return false;
        }
        surface.texture = texture;
        // Binding the depth buffer takes a surface and sampling takes the texture, so the record
        // keeps both.
        texture->GetSurfaceLevel(0, &surface.surface);
        RegisterSurfaceTexture(surface);
        return true;
    }
    // Format 0 means no depth buffer: creation succeeds with no native surface, and binding this
    // record later sets a null depth surface.
    if (format == 0)
        return true;
    // Format 1 asks for 16-bit depth; the remaining ones get 24 bits with an 8-bit stencil.
    const D3DFORMAT depthFormat = format == 1 ? D3DFMT_D16 : D3DFMT_D24S8;
    // TRUE is the discard flag: the contents need not survive once another depth surface is set.
    // The sample count is lowered to a supported one, as for colour.
    const HRESULT result = device->CreateDepthStencilSurface(width, height, depthFormat,
                                                             FindSupportedMultiSampleType(surface.samples, depthFormat),
                                                             0, TRUE, &surface.surface, nullptr);
    if (FAILED(result))
    {
        LogRenderTextureError("RenderTexture creation error: CreateDepthStencilSurface failed", result);
        return false;
    }
    return true;
}

void GfxDeviceD3D9::DestroyRenderSurfacePlatform(RenderSurface* record)
{
    // The main back-buffer records stand for swap-chain surfaces and are not destroyed through
    // here.
    if (record == nullptr || record == m_BackBufferColor || record == m_BackBufferDepth)
        return;
    // Destroying a bound surface leaves the back buffer bound.
    bool bound = s_Bound.depth == record;
    // The record may be bound as depth or at any colour index, so the whole current binding is
    // searched.
    for (int32_t i = 0; i < s_Bound.colorCount; ++i)
        bound = bound || s_Bound.color[i] == record;
    if (bound)
    {
        LogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__,
                   __LINE__, kLogModeError);
        RenderSurface* color = m_BackBufferColor;
        // Done before the releases below. Otherwise the device would go on rendering into the
        // surface, and s_Bound would keep a pointer to a record about to be freed.
        BindD3D9RenderTargets(1, &color, m_BackBufferDepth, 0, -1, false);
    }
    D3D9RenderSurface& surface = AsD3D9(record);
    SafeRelease(surface.surface);
    SafeRelease(surface.texture);
    // The table entry holds its own reference from RegisterSurfaceTexture, so the texture has to
    // be deleted by id as well.
    if (surface.textureID.m_ID != 0 && FindD3D9TextureEntry(surface.textureID) != nullptr)
        DeleteTexture(surface.textureID);
}

void GfxDeviceD3D9::SetRenderTargets(const RenderTargetSetup* setup)
{
    if (setup == nullptr)
        return;
    D3DGfxDeviceBase::SetRenderTargets(setup);
    // New targets: the next blend state derives its write mask for them.
    if (BindD3D9RenderTargets(setup->colorCount, setup->color, setup->depth, setup->mipLevel, setup->cubemapFace,
                              (setup->extra[0] & 0x10) != 0))
        m_CurrentBlendState = nullptr;
    // A render texture none of whose targets is sRGB is written linear,
    // whatever sRGB write asks; the back buffer never blocks it.
    bool sRGBTarget = false;
    // One sRGB surface among the colours is enough to allow encoding for the whole set.
    for (int32_t i = 0; i < std::clamp(setup->colorCount, 0, kMaxColorTargets); ++i)
        sRGBTarget = sRGBTarget || (setup->color[i] != nullptr && (setup->color[i]->flags & kFlagSRGB) != 0);
    const bool backBuffer = setup->colorCount > 0 && setup->color[0] != nullptr && setup->color[0]->backBuffer != 0;
    // A linear render texture gives true, and so does a setup without colours; an sRGB texture or
    // a back buffer in slot 0 gives false.
    m_SRGBWriteBlocked = !sRGBTarget && !backBuffer;
    // Applies the last request again under the new rule; without this the state chosen for the
    // previous targets would remain.
    SetSRGBWrite(m_SRGBWriteRequested);
}

// Returns true when bindings were sent, and false when they were in place already or there is no
// device. SetRenderTargets relies on this to decide whether the blend state must be derived again.
// With force, a binding equal to the last one is sent anyway.
bool GfxDeviceD3D9::BindD3D9RenderTargets(int32_t count, RenderSurface* const* colors, RenderSurface* depth,
                                          int32_t mip, int32_t face, bool force)
{
    count = std::clamp(count, 0, kMaxColorTargets);
    IDirect3DDevice9* device = GetD3D9Device();
    if ((!force && SameBinding(count, colors, depth, mip, face)) || device == nullptr)
        return false;
    // Targets past the new count go first (the first target always stays).
    for (int32_t i = std::max(count, 1); i < s_Bound.colorCount; ++i)
        device->SetRenderTarget(static_cast<DWORD>(i), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        if (colors[i] == nullptr)
        {
            // A gap in the array empties that index, except index 0, which keeps its target for
            // the same reason.
            if (i > 0)
                device->SetRenderTarget(static_cast<DWORD>(i), nullptr);
            continue;
        }
        // A texture must not be sampled while it is rendered into, so it is first taken off the
        // samplers.
        if (colors[i]->backBuffer == 0)
            UnbindD3D9TextureFromSamplers(colors[i]->textureID);
        // Only the device's own colour record maps to the main surface; a back buffer of an extra
        // display resolves through its record.
        IDirect3DSurface9* target = TargetSurface(colors[i], mip, face, colors[i] == m_BackBufferColor);
        if (target == nullptr)
        {
            LogRenderTextureError("RenderTexture error: failed to retrieve color surface", D3DERR_INVALIDCALL);
            continue;
        }
        const HRESULT result = device->SetRenderTarget(static_cast<DWORD>(i), target);
        if (FAILED(result))
            LogRenderTextureError("RenderTexture error: failed to set render target", result);
        // The device took its own reference in SetRenderTarget, so the one from TargetSurface can
        // go.
        target->Release();
    }
    // Depth is bound at level 0 whatever mip and face the colours use.
    IDirect3DSurface9* depthSurface =
        depth != nullptr ? TargetSurface(depth, 0, -1, depth == m_BackBufferDepth) : nullptr;
    if (depth != nullptr && depth->backBuffer == 0)
        UnbindD3D9TextureFromSamplers(depth->textureID);
    // A null surface turns the depth buffer off, and a failure is reported only when there was one
    // to set.
    const HRESULT result = device->SetDepthStencilSurface(depthSurface);
    if (FAILED(result) && depthSurface != nullptr)
        LogRenderTextureError("RenderTexture error: failed to set depth stencil", result);
    // Must see the surface before it is released below, since it reads the format from it.
    NoteBoundDepth(depthSurface);
    if (depthSurface != nullptr)
        depthSurface->Release();
    // Reset first, so that colours past the new count are null rather than left over from a larger
    // set.
    s_Bound = {};
    std::copy(colors, colors + count, s_Bound.color);
    s_Bound.colorCount = count;
    s_Bound.depth = depth;
    s_Bound.mip = mip;
    s_Bound.face = face;
    return true;
}

// The bound multisampled depth buffer is written into the depth surface's
// texture through the "RESZ" request: a point drawn with the texture on
// pixel sampler 0, then the request code as the point size.
void GfxDeviceD3D9::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    constexpr auto kPointSize = static_cast<D3DRENDERSTATETYPE>(154);
    constexpr DWORD kResolveRequest = 0x7FA05000;
    IDirect3DDevice9* device = GetD3D9Device();
    RenderSurface* depth = depthHandle.object;
    // Without a texture id there is nothing to resolve into.
    if (device == nullptr || depth == nullptr || depth->textureID.m_ID == 0)
        return;
    // Clears the state first, so that the request code at the end arrives as a change.
    ForceRenderState(kPointSize, 0);
    const GfxTextureBinding binding = {0, 0, depth->textureID};
    SetTextures(kShaderStageFragment, 1, &binding);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // The point is there for its side effect: a draw makes the driver take up the texture on
    // sampler 0 before the request arrives.
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof(point));
    // Must come after the draw, because this write triggers the copy from the bound depth buffer.
    ForceRenderState(kPointSize, kResolveRequest);
}

void GfxDeviceD3D9::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurface* source = sourceHandle.object;
    RenderSurface* destination = destinationHandle.object;
    // Both sides must exist and be colour surfaces; otherwise a warning is logged and nothing is
    // copied.
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        LogWarning("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    D3D9RenderSurface& from = AsD3D9(source);
    D3D9RenderSurface& to = AsD3D9(destination);
    // The tests form one chain, so the first mismatch is logged and the copy is skipped. The
    // checks on size and format let StretchRect copy one to one without filtering, which also
    // resolves a multisampled source. Cube surfaces made by this device stop at the first test,
    // since they store no level surface.
    if (from.surface == nullptr || to.surface == nullptr)
        LogWarning("RenderTexture: Resolving NULL surfaces.");
    else if (from.dim != to.dim)
        LogWarning("RenderTexture: Resolving surfaces of different types.");
    else if (from.format != to.format)
        LogWarning("RenderTexture: Resolving surfaces of different formats.");
    else if (from.width != to.width || from.height != to.height)
        LogWarning("RenderTexture: Resolving surfaces of different sizes.");
    else if (IDirect3DDevice9* device = GetD3D9Device())
        device->StretchRect(from.surface, nullptr, to.surface, nullptr, D3DTEXF_NONE);
}
