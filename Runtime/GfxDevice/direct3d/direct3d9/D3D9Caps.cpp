#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Caps.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Workarounds.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Caps.def"

// The device answers every capability of the record (its list, GfxDeviceD3D9Caps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_D3D9_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

namespace
{
// Video memory the reference device stands for.
constexpr float kReferenceVideoMemoryMB = 128.0f;
// The vertex channels a draw must supply when the pass reads them.
constexpr uint32_t kRequiredVertexChannels = 134;
constexpr int kMaxTexUnits = 16;
constexpr int kMaxSimultaneousTextures = 8;
constexpr int kMaxMRTs = 8;
constexpr int kCopyTextureSupport = 5;
// Render-texture format entries: depth, shadow map, the one every
// Direct3D 9 adapter renders, and one that none does.
constexpr int kDepthRenderTexture = 1;
constexpr int kShadowMapRenderTexture = 3;
constexpr int kAlwaysRenderTexture = 7;
constexpr int kNeverRenderTexture = 9;
// The engine texture formats of the two-channel and one-channel block
// compressions the caps line reports.
constexpr int kBC4TextureFormat = 26;
constexpr int kBC5TextureFormat = 27;

struct FormatCheck
{
    DWORD usage;
    D3DRESOURCETYPE type;
};

constexpr FormatCheck kTextureCheck = {0, D3DRTYPE_TEXTURE};
constexpr FormatCheck kVertexTextureCheck = {D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE};
constexpr FormatCheck kDepthTextureCheck = {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE};
constexpr FormatCheck kRenderTargetSurfaceCheck = {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE};
constexpr FormatCheck kSurfaceCheck = {0, D3DRTYPE_SURFACE};
constexpr FormatCheck kSRGBReadCheck = {D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE};
constexpr FormatCheck kSRGBWriteCheck = {D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE};
constexpr FormatCheck kAutoMipTargetCheck = {D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE};
// The engine formats whose textures must read sRGB for linear rendering.
constexpr int32_t kSRGBReadFormats[] = {3, 4, 5, 8, 10, 11, 12};

HRESULT CheckResult(const FormatCheck& check, D3DFORMAT format)
{
    return GetD3D9()->CheckDeviceFormat(GetD3D9AdapterIndex(), GetD3D9DeviceType(),
                                        GetD3D9DeviceCombos().preferredDisplayFormat, check.usage, check.type, format);
}

bool Check(const FormatCheck& check, D3DFORMAT format)
{
    return SUCCEEDED(CheckResult(check, format));
}

// Linear rendering: every sRGB texture format reads decoded, and the
// 32-bit colour target writes encoded.
bool HasSRGBReadWrite()
{
    for (int32_t format : kSRGBReadFormats)
    {
        const D3D9TextureFormat* row = FindD3D9TextureFormatRow(format);
        if (row == nullptr || row->d3dFormat == D3DFMT_UNKNOWN || !Check(kSRGBReadCheck, row->d3dFormat))
            return false;
    }
    return Check(kSRGBWriteCheck, D3DFMT_A8R8G8B8);
}
} // namespace

namespace
{
// The shader versions and blend caps, the adapter's identity and its memory.
void ReadD3D9IdentityCaps(GraphicsCaps& caps, const D3DCAPS9& d3dCaps, bool reference)
{
    caps.d3d9.vertexShaderVersion = d3dCaps.VertexShaderVersion;
    caps.d3d9.pixelShaderVersion = d3dCaps.PixelShaderVersion;
    caps.d3d9.stencilCaps = d3dCaps.StencilCaps;
    caps.d3d9.srcBlendCaps = d3dCaps.SrcBlendCaps;
    caps.d3d9.destBlendCaps = d3dCaps.DestBlendCaps;

    ReadD3D9AdapterIdentity(caps);
    const char* source = "";
    caps.videoMemoryMB = reference
                             ? kReferenceVideoMemoryMB
                             : static_cast<float>(GetVideoMemoryMB(static_cast<int>(GetD3D9AdapterIndex()), source));
    PrintfConsole("    VRAM:     %i MB (via %s)\n", static_cast<int>(caps.videoMemoryMB), reference ? "" : source);
}

// Presentation, vertex formats, texture sizes and sampling, blending and mips.
void ReadD3D9TextureCaps(GraphicsCaps& caps, const D3DCAPS9& d3dCaps)
{
    const bool one = (d3dCaps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE) != 0;
    caps.d3d9.maxVSyncCount = one ? ((d3dCaps.PresentationIntervals & D3DPRESENT_INTERVAL_TWO) != 0 ? 2 : 1) : 0;
    caps.has16BitFloatVertex =
        (d3dCaps.DeclTypes & D3DDTCAPS_FLOAT16_2) != 0 && (d3dCaps.DeclTypes & D3DDTCAPS_FLOAT16_4) != 0;
    caps.alwaysFalseCapsB = true;
    caps.requiredVertexChannels = kRequiredVertexChannels;
    const int size = static_cast<int>(std::min(d3dCaps.MaxTextureWidth, d3dCaps.MaxTextureHeight));
    caps.maxTextureSize = size;
    caps.maxCubeMapSize = size;
    caps.maxRenderTextureSize = size;
    caps.has3DTexture = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0;
    caps.maxTexUnits = kMaxTexUnits;
    caps.maxSimultaneousTextures =
        std::min(static_cast<int>(d3dCaps.MaxSimultaneousTextures), kMaxSimultaneousTextures);
    caps.d3d9.hasVertexTextures =
        d3dCaps.VertexShaderVersion >= D3DVS_VERSION(3, 0) && Check(kVertexTextureCheck, D3DFMT_R16F);
    caps.hasAnisoFilter = (d3dCaps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0;
    caps.maxAnisotropy = caps.hasAnisoFilter ? static_cast<int>(d3dCaps.MaxAnisotropy) : 1;
    caps.hasMipLevelBias = (d3dCaps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0;
    if ((d3dCaps.TextureCaps & D3DPTEXTURECAPS_POW2) == 0)
        caps.npot = 2;
    else
        caps.npot = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0 ? 1 : 0;
    caps.imageEffectsLevel = caps.npot;
    // Render targets take the sizes textures take.
    caps.npotRenderTextureSupport = caps.npot;
    caps.hasBlendMinMax = (d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    caps.hasInstancing = false;
    caps.hasSeparateAlphaBlend = (d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) != 0;
    caps.hasAutoMipmapGeneration = (d3dCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) != 0;
    caps.hasSRGB = HasSRGBReadWrite();
    // Render textures keep their mips where the adapter makes the lower
    // levels of the default target format itself (D3DOK_NOAUTOGEN: it does
    // not); other levels are rendered into as surfaces of the chain.
    caps.hasRenderToMipmaps = caps.hasAutoMipmapGeneration && CheckResult(kAutoMipTargetCheck, D3DFMT_A8R8G8B8) == S_OK;
}

// The texture, render target, depth and shadow-map formats the adapter has.
void ReadD3D9FormatCaps(GraphicsCaps& caps, const D3DCAPS9& d3dCaps)
{
    for (int32_t format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
    {
        const D3D9TextureFormat* row = FindD3D9TextureFormatRow(format);
        caps.supportsTextureFormat[format] = row != nullptr && Check(kTextureCheck, row->d3dFormat);
    }
    caps.d3d9.hasDF16 = Check(kDepthTextureCheck, kD3D9FourCCDF16);
    caps.d3d9.hasINTZ = Check(kDepthTextureCheck, kD3D9FourCCINTZ);
    constexpr FormatCheck kRenderTargetTextureCheck = {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE};
    // Formats by what the adapter renders into (the depth entry as its R32F
    // target, an entry without a format as the format -1 no adapter has);
    // shadow maps by their depth textures below.
    std::fill(std::begin(caps.supportsRenderTextureFormat), std::end(caps.supportsRenderTextureFormat), false);
    for (int32_t format = 0; format < kD3D9RenderTextureFormatCount; ++format)
    {
        const D3DFORMAT target = GetD3D9RenderTextureFormat(format);
        caps.supportsRenderTextureFormat[format] = format != kShadowMapRenderTexture &&
                                                   format != kAlwaysRenderTexture && format != kNeverRenderTexture &&
                                                   target != D3DFMT_UNKNOWN && Check(kRenderTargetTextureCheck, target);
    }
    caps.supportsRenderTextureFormat[kAlwaysRenderTexture] = true;
    if (caps.d3d9.hasDF16 || caps.d3d9.hasINTZ)
        caps.supportsRenderTextureFormat[kDepthRenderTexture] = true;
    // The engine's render textures and off-screen main surface are render
    // targets of the back buffer's format.
    caps.hasRenderToTexture = Check(kRenderTargetSurfaceCheck, D3DFMT_A8R8G8B8);
    caps.hasRenderToCubemap = true;
    const bool mrtBlending = (d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING) != 0 &&
                             (d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS) != 0;
    caps.maxMRTs = mrtBlending ? std::clamp(static_cast<int>(d3dCaps.NumSimultaneousRTs), 1, kMaxMRTs) : 1;
    caps.d3d9.hasNullRenderTarget = Check(kRenderTargetSurfaceCheck, kD3D9FourCCNULL);
    caps.d3d9.hasRESZ = Check(kRenderTargetSurfaceCheck, kD3D9FourCCRESZ);
    caps.d3d9.hasATOC = Check(kSurfaceCheck, kD3D9FourCCATOC);
    caps.d3d9.isATI = caps.vendorID == 0x1002;
    caps.depthFormatCapsA = caps.d3d9.hasDF16 || caps.d3d9.hasINTZ;
    caps.depthFormatCapsB = caps.d3d9.hasINTZ;
    const bool shadowMaps = Check(kDepthTextureCheck, D3DFMT_D16);
    caps.d3d9.shadowMapFormatCapsA = shadowMaps;
    caps.shadowMapFormatCapsB = shadowMaps;
    caps.supportsRenderTextureFormat[kShadowMapRenderTexture] = shadowMaps;
    caps.d3d9.intzUnsupported = !caps.d3d9.hasINTZ;
    caps.copyTextureSupport = kCopyTextureSupport;
    caps.alwaysTrueCapsC = true;
}

// The driver's workarounds, and what follows from them for depth and shadows.
void ReadD3D9DriverCaps(GraphicsCaps& caps, IDirect3D9* d3d, const D3DCAPS9& d3dCaps)
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    d3d->GetAdapterIdentifier(GetD3D9AdapterIndex(), 0, &identifier);
    ApplyD3D9DriverWorkarounds(caps, static_cast<uint32_t>(caps.vendorID),
                               static_cast<uint64_t>(identifier.DriverVersion), d3dCaps.PixelShaderVersion);
    // Shadows and depth render textures as the adapter (after its
    // workarounds) has them: the D16 shadow map, the DF16 or INTZ depth.
    caps.hasNativeShadowMap = caps.shadowMapFormatCapsB;
    caps.supportsDepthRenderTextures = caps.supportsRenderTextureFormat[kDepthRenderTexture];
    caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, caps.maxTextureSize);
    caps.maxCubeMapSize = std::min(caps.maxCubeMapSize, caps.maxTextureSize);
    // Depth render textures are INTZ or DF16 depth textures sampled directly,
    // where the adapter (and its driver) has them.
    caps.hasNativeDepthTexture = caps.depthFormatCapsA;
    // The camera's depth texture (and with it the deferred paths) is such a
    // depth surface sampled as a texture; without one this device has none.
    caps.supportsDepthTextures = caps.hasNativeDepthTexture && caps.supportsDepthRenderTextures;
    caps.shaderCaps = caps.shaderLevel = d3dCaps.PixelShaderVersion >= D3DPS_VERSION(3, 0) ? 30 : 20;
    PrintfConsole("    Caps:     Shader=%i DepthRT=%i NativeDepth=%i NativeShadow=%i DF16=%i INTZ=%i NULL=%i RESZ=%i "
                  "SlowINTZ=%i ATOC=%i BC4=%i BC5=%i\n",
                  caps.shaderCaps, int(caps.supportsRenderTextureFormat[kDepthRenderTexture]),
                  int(caps.depthFormatCapsA), int(caps.shadowMapFormatCapsB), int(caps.d3d9.hasDF16),
                  int(caps.d3d9.hasINTZ), int(caps.d3d9.hasNullRenderTarget), int(caps.d3d9.hasRESZ),
                  int(caps.d3d9.slowINTZ), int(caps.d3d9.hasATOC), int(caps.supportsTextureFormat[kBC4TextureFormat]),
                  int(caps.supportsTextureFormat[kBC5TextureFormat]));
}
} // namespace

void ReadD3D9Caps(GraphicsCaps& caps)
{
    IDirect3D9* d3d = GetD3D9();
    const bool reference = GetD3D9DeviceType() == D3DDEVTYPE_REF;
    D3DCAPS9 d3dCaps = {};
    d3d->GetDeviceCaps(GetD3D9AdapterIndex(), GetD3D9DeviceType(), &d3dCaps);
    ReadD3D9IdentityCaps(caps, d3dCaps, reference);
    ReadD3D9TextureCaps(caps, d3dCaps);
    ReadD3D9FormatCaps(caps, d3dCaps);
    ReadD3D9DriverCaps(caps, d3d, d3dCaps);
}
