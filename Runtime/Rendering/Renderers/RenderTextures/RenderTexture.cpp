/*
 * Holds the settings of a texture that can be rendered into and the device surfaces made from
 * them. The setters that shape surfaces refuse changes once the texture is created. Create checks
 * the settings against the device, makes the surfaces and registers them with the owner map;
 * DestroySurfaces frees them but keeps the settings, so the texture can be created again.
 * OnCreatedOrLoaded repairs loaded values and links the texture into a global list, which
 * ReleaseAll walks and BeforeDestroy leaves.
 */
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderSurfaceOwnerMap.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Indexed by render texture format, so the entries have to follow the order of the format values.
// The numbers feed the size estimate and play no part in creating surfaces.
constexpr int kColorBytesPerPixel[kRTFormatCount] = {4, 4, 8, 4, 2, 2,  2, 4, 4, 8, 8, 16,
                                                     8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4};
constexpr int kDepthBytesPerPixel[3] = {0, 2, 4};

// Colour-surface creation flags.
constexpr uint32_t kSurfaceMipMaps = 2;
constexpr uint32_t kSurfaceSRGB = 4;
constexpr uint32_t kSurfaceShadowMap = 8;
constexpr uint32_t kSurfaceRandomWrite = 0x10;
constexpr uint32_t kSurfaceDepthFlag = 0x20;
constexpr uint32_t kSurfaceNoTexture = 0x40;
constexpr uint32_t kSurfaceAutoMips = 0x80;
constexpr uint32_t kSurfaceVR = 0x400;
constexpr uint32_t kSurfaceNoDepth = 0x1000;

// Head of a doubly linked list threaded through the textures' own m_ListNext and m_ListPrevious;
// the newest link comes first.
RenderTexture* s_AllRenderTextures = nullptr;
// Until a query is set, GetCurrentCameraInfo returns false without writing to its output.
CurrentCameraQuery s_CurrentCameraQuery = nullptr;

bool IsPowerOfTwoValue(int value)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    // Zero would pass that bit test, hence the check for a positive value.
    return value > 0 && (value & (value - 1)) == 0;
}

int ColorBytesPerPixel(int format)
{
    return format >= 0 && format < kRTFormatCount ? kColorBytesPerPixel[format] : 0;
}

// A colour format that the device renders as a depth texture: no colour surface.
bool IsDepthOnlyFormat(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (format == kRTFormatDepth && caps.hasNativeDepthTexture) ||
           (format == kRTFormatShadowMap && caps.hasNativeShadowMap);
}

uint32_t SampleMask(int deviceFormat, bool sRGB)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An unknown format yields an empty mask, which makes the clamp below fall to one sample.
    if (deviceFormat < 0 || deviceFormat >= kGraphicsCapsRenderTextureFormatCount)
        return 0;
    return sRGB ? caps.renderTextureSampleMaskSRGB[deviceFormat] : caps.renderTextureSampleMask[deviceFormat];
}

int ClampSampleCountToSupported(int samples, int deviceFormat, int depthFormat, bool sRGB)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample)
        return 1;
    const uint32_t colorMask = SampleMask(deviceFormat, sRGB);
    const uint32_t depthMask = depthFormat >= 0 && depthFormat < 3 ? caps.depthSampleMask[depthFormat] : 0;
    // The masks use the sample count itself as the bit number, and colour and depth must both
    // support it. With bits 2 and 4 set in both, a request for 8 fails on bit 8, is halved to 4
    // and stops there. One sample is accepted without a test.
    while (samples > 1 && ((colorMask & (1u << samples)) == 0 || (depthMask & (1u << samples)) == 0))
        samples /= 2;
    return samples;
}
} // namespace

int GetDefaultHDRRenderTextureFormat()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetDefaultFloatRenderTextureFormat() : 0;
}

int ResolveDefaultRenderTextureFormat(int format)
{
    // Without a device the format comes back unchanged, defaults included, so callers still have
    // to check its range before using it as an index.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return format;
    if (format == kRTFormatDefault)
        return device->GetDefaultRenderTextureFormat();
    if (format == kRTFormatDefaultHDR)
        return device->GetDefaultFloatRenderTextureFormat();
    return format;
}

void SetCurrentCameraQuery(CurrentCameraQuery query)
{
    s_CurrentCameraQuery = query;
}

bool GetCurrentCameraInfo(CurrentCameraInfo* out)
{
    return s_CurrentCameraQuery != nullptr && s_CurrentCameraQuery(out);
}

int64_t EstimateRenderTextureBytes(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipMap, bool depthOnly)
{
    // The product is widened to 64 bits first: 16384 x 16384 pixels at 16 bytes each are
    // 4294967296 bytes, too many for 32 bits.
    const int64_t pixels = int64_t(width) * int64_t(height);
    int64_t color = depthOnly ? 0 : pixels * ColorBytesPerPixel(colorFormat);
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        color *= volumeDepth;
    if (dimension == kTexDimCube)
        color *= 6;
    // Each mip level has about a quarter of the pixels of the one above, so a full chain adds
    // roughly a third. For 256 x 256 at 4 bytes, 262144 grows by 87381 to 349525.
    if (mipMap && GetGraphicsCaps().hasRenderToMipmaps)
        color += color / 3;
    const int depthBytes = depthFormat >= 0 && depthFormat < 3 ? kDepthBytesPerPixel[depthFormat] : 0;
    // Depth is counted for one slice and without mips, whatever the dimension.
    return color + pixels * depthBytes;
}

RenderTexture* GetFirstRenderTexture()
{
    return s_AllRenderTextures;
}

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    // The depth id is reserved for the whole life of the object, not per Create, so it stays the
    // same when surfaces are made again. Create decides whether the depth surface really uses it.
    if (GfxDevice* device = GetGfxDevice())
        m_DepthTextureID = device->AllocateTextureID();
}

RenderTexture::~RenderTexture()
{
    if (m_DepthTextureID.m_ID != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_DepthTextureID);
}

void RenderTexture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{84, "RenderTexture"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<RenderTexture>(registry, info);
    // Engine initialisation: the surface owners and the temporary pool.
    RenderSurfaceOwnerMap::Create();
    CreateRenderTexturePool();
}

int RenderTexture::GetDataDepth() const
{
    // For a cube array this is the volume depth as set, with no factor of six.
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray || m_Dimension == kTexDimCubeArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCube ? 6 : 1;
}

bool RenderTexture::IsPowerOfTwo() const
{
    return IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
}

bool RenderTexture::RefuseWhenCreated(const char* what)
{
    // True means the caller must give up its change. Setters that compare with the current value
    // test that first, so setting the same value again on a created texture stays silent.
    if (!IsCreated())
        return false;
    ErrorStringObject(FormatString("Setting %s of already created render texture is not supported!", what), this);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("width"))
        return;
    m_Width = width;
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("height"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_DepthFormat || RefuseWhenCreated("depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    // The default is resolved before the range check, so with a device present the concrete format
    // is stored and later code need not ask again.
    if (format == kRTFormatDefault)
        format = ResolveDefaultRenderTextureFormat(format);
    if (format >= kRTFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format) || m_EyeTexture)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An unsupported request is lowered to false instead of being refused, so callers that need
    // mips have to read the setting back.
    if (!caps.hasRenderToMipmaps || (m_Dimension == kTexDim3D && !caps.hasRenderTo3DMipmaps))
        mipMap = false;
    if (RefuseWhenCreated("mipmap mode"))
        return;
    m_MipMap = mipMap;
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetMipMapReleasingSurfaces(bool mipMap)
{
    // The surfaces have to go first, because SetMipMap refuses to change a created texture.
    Release();
    SetMipMap(mipMap);
}

void RenderTexture::SetAutoGenerateMips(bool automatic)
{
    if (automatic == m_AutoGenerateMips || RefuseWhenCreated("mipmap generation"))
        return;
    m_AutoGenerateMips = automatic;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // The request is reduced to what will be stored before it is compared, so one without effect
    // raises no error on a created texture. The result depends on the colour format at this
    // moment; a later SetColorFormat does not revise it.
    const bool stored = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != GetDefaultHDRRenderTextureFormat();
    if (stored == m_SRGB || RefuseWhenCreated("sRGB mode"))
        return;
    m_SRGB = stored;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(FormatString("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, "
                                       "CubeArray are supported)",
                                       dimension),
                          this);
        return;
    }
    if (dimension == m_Dimension || RefuseWhenCreated("dimension"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth || RefuseWhenCreated("volume depth"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (samples == m_AntiAliasing || RefuseWhenCreated("anti-aliasing"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetRandomWrite(bool randomWrite)
{
    if (randomWrite == m_RandomWrite || RefuseWhenCreated("random write mode"))
        return;
    m_RandomWrite = randomWrite;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage == m_VRUsage || RefuseWhenCreated("VR usage"))
        return;
    m_VRUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eye)
{
    if (eye == m_EyeTexture || RefuseWhenCreated("eye texture"))
        return;
    m_EyeTexture = eye;
}

bool RenderTexture::EffectiveMipMap(bool mipMap) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The answer is returned without changing m_MipMap, so the setting survives on a device that
    // cannot honour it.
    if (!caps.hasRenderToMipmaps || (m_Dimension == kTexDim3D && !caps.hasRenderTo3DMipmaps))
        return false;
    return mipMap;
}

void RenderTexture::UpdateTexelSizeAndMips(bool mipMap)
{
    // The lower bound of 1 avoids a division by zero. A 512 x 256 texture gets 1/512 and 1/256.
    // Both values come out positive, so a flip made by CorrectVerticalTexelSize is lost here and
    // has to be applied again.
    m_TexelSize = Vector2f(1.0f / float(std::max(m_Width, 1)), 1.0f / float(std::max(m_Height, 1)));
    m_MipCount = mipMap ? CalculateMipMapCount3D(std::max(m_Width, 1), std::max(m_Height, 1), 1) : 1;
}

void RenderTexture::LinkIntoList()
{
    // Unlinking first lets this be called again for a texture already in the list; it then moves
    // to the front instead of being linked twice.
    UnlinkFromList();
    m_ListNext = s_AllRenderTextures;
    if (s_AllRenderTextures != nullptr)
        s_AllRenderTextures->m_ListPrevious = this;
    s_AllRenderTextures = this;
    m_Linked = true;
}

void RenderTexture::UnlinkFromList()
{
    // The only texture in the list has null neighbours, just like one outside it, so the pointers
    // alone cannot tell them apart. Without the flag, unlinking an outsider would set the head to
    // null and lose the whole list.
    if (!m_Linked)
        return;
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_AllRenderTextures = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    m_ListNext = m_ListPrevious = nullptr;
    m_Linked = false;
}

void RenderTexture::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Loaded values may be zero or negative, so they are raised to usable ones before the steps
    // below derive anything from them.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, so the height follows the width. This has to come before the
    // power-of-two test below, which reads both.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo() && m_TextureSettings.m_WrapMode == 0) || IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    LinkIntoList();
    UpdateTexelSizeAndMips(m_MipMap);
}

bool RenderTexture::FitSizeToDevice()
{
    GfxDevice* device = GetGfxDevice();
    // The device is used without a null check here; Create tests it before calling.
    if (device->IsTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
        return true;
    // Only power-of-two sizes are shrunk, since halving keeps them powers of two; other sizes
    // fail.
    if (!IsPowerOfTwo())
    {
        ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
        return false;
    }
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    if (maximum < 4)
    {
        ErrorStringObject(FormatString("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maximum),
                          this);
        return false;
    }
    // The members themselves are reduced, so the texture keeps the smaller size afterwards. If
    // widths up to 2048 are supported, 8192 x 16 becomes 4096 x 8 and then 2048 x 4. The floor of
    // 4 on both sides ends the loop.
    while (!device->IsTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (m_Width == 4 && m_Height == 4)
            break;
        m_Width = m_Width / 2 >= 4 ? m_Width / 2 : 4;
        m_Height = m_Height / 2 >= 4 ? m_Height / 2 : 4;
    }
    return true;
}

bool RenderTexture::Create(RenderSurfaceHandle existingColor, RenderSurfaceHandle existingDepth)
{
    // Repeated calls are cheap and succeed, which lets the buffer getters and GrabPixels call
    // Create whenever they need surfaces.
    if (IsCreated())
        return true;
    DestroySurfaces();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed: no graphics device", this);
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo() || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          this);
        return false;
    }
    if (!FitSizeToDevice())
        return false;
    const int format = ResolveDefaultRenderTextureFormat(m_ColorFormat);
    // The caps arrays are indexed by the resolved format, so its range has to be known before they
    // are read.
    const bool formatKnown = format >= 0 && format < kGraphicsCapsRenderTextureFormatCount;
    if (!formatKnown || !caps.supportsRenderTextureFormat[format])
    {
        ErrorStringObject(FormatString("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat), this);
        return false;
    }
    if (m_RandomWrite && !caps.supportsRandomWriteFormat[format])
    {
        ErrorStringObject(
            FormatString("RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat),
            this);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo();
    if (!powerOfTwo && caps.npotRenderTextureSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.has3DTexture || !(caps.supports3DRenderTextures || m_RandomWrite)))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.supports2DArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCubeArray && !caps.supportsCubemapArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", this);
        return false;
    }
    const bool depthOnly = IsDepthOnlyFormat(m_ColorFormat);
    // A depth-only texture keeps its content in the depth surface and so cannot do without a depth
    // format. The setting itself is changed, not just the value used for this creation.
    if (depthOnly && m_DepthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            this);
        m_DepthFormat = kDepthFormat16;
    }
    // Support level 0 was refused above for sizes that are not powers of two. Level 1 creates them
    // without mips, and level 2 or more allows mips. The result is local, so m_MipMap keeps the
    // requested value.
    bool mipMap = EffectiveMipMap(m_MipMap) && (powerOfTwo || caps.npotRenderTextureSupport >= 2);
    int samples = ClampSampleCountToSupported(std::clamp(m_AntiAliasing, 1, 8), format, m_DepthFormat, m_SRGB);
    // Only plain 2D textures keep several samples. This has to be settled before the mip test,
    // because a multisampled texture gives up its mips.
    if (m_Dimension != kTexDim2D)
        samples = 1;
    if (samples > 1)
        mipMap = false;

    // Which surface carries which texture id.
    DeviceTextureId colorId, resolveId, depthId;
    bool needsResolve = false;
    m_DepthBoundAsTexture = false;
    if (depthOnly)
    {
        if (samples == 1)
            depthId = m_TexID;
    }
    else
    {
        // The main texture id belongs on the surface that will be sampled. With 4 samples on a
        // device that cannot sample multisampled surfaces, the resolve surface gets it and the
        // colour surface keeps id 0; otherwise the colour surface gets it directly.
        needsResolve = samples > 1 && !caps.canSampleMultisampledSurfaces;
        (needsResolve ? resolveId : colorId) = m_TexID;
        // Depth gets its own id, and so can be sampled apart from colour, only when the surface is
        // single-sampled, 2D or a 2D array, and the device can bind depth as a texture.
        if ((m_Dimension == kTexDim2D || m_Dimension == kTexDim2DArray) && m_DepthFormat != kDepthFormatNone &&
            samples == 1 && caps.canBindDepthSurfaceAsTexture)
        {
            depthId = m_DepthTextureID;
            m_DepthBoundAsTexture = true;
        }
    }

    uint32_t colorFlags = (mipMap ? kSurfaceMipMaps : 0) | (m_AutoGenerateMips ? kSurfaceAutoMips : 0) |
                          (m_SRGB ? kSurfaceSRGB : 0) | (m_RandomWrite ? kSurfaceRandomWrite : 0) |
                          (m_VRUsage != 0 ? kSurfaceVR : 0);
    // A depth-only texture still gets a colour surface, flagged as having no texture, because the
    // check after creation requires a valid colour handle.
    if ((colorId.m_ID == 0 && samples == 1) || depthOnly)
        colorFlags |= kSurfaceNoTexture;
    if (existingColor.IsValid())
    {
        m_ColorSurface = RenderSurfaceHandle{device->CreateRenderSurfaceCopyWithTexture(colorId, existingColor.object)};
    }
    else
        m_ColorSurface = device->CreateRenderColorSurface(colorId, m_Width, m_Height, samples, m_VolumeDepth,
                                                          m_Dimension, format, colorFlags);
    if (needsResolve)
        m_ResolveSurface = device->CreateRenderColorSurface(resolveId, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                            format, colorFlags);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceShadowMap;
        m_ShadowSamplingMode = 0;
    }
    if (m_DepthSurfaceFlag)
        depthFlags |= kSurfaceDepthFlag;
    if (depthId.m_ID == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceNoTexture;
    // Even without a depth format a depth surface is made and flagged as empty, so the depth
    // handle is valid for a complete texture.
    if (m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceNoDepth;
    if (existingDepth.IsValid())
        m_DepthSurface = RenderSurfaceHandle{device->CreateRenderSurfaceCopyWithTexture(depthId, existingDepth.object)};
    else
        m_DepthSurface = device->CreateRenderDepthSurface(depthId, m_Width, m_Height, samples, m_VolumeDepth,
                                                          m_Dimension, m_DepthFormat, depthFlags);

    // One missing surface undoes the others, so a failed Create leaves no partly built texture
    // behind.
    if (!m_ColorSurface.IsValid() || !m_DepthSurface.IsValid() || (needsResolve && !m_ResolveSurface.IsValid()))
    {
        ErrorStringObject("RenderTexture.Create failed", this);
        DestroySurfaces();
        return false;
    }

    // The amount is remembered so that DestroySurfaces takes off exactly what was added, even if
    // the estimate would come out differently by then.
    m_RegisteredBytes = int64_t(GetRuntimeMemorySize());
    device->AddRenderTextureBytes(m_RegisteredBytes);
    RegisterTextureID(m_TexID, this);
    if (m_DepthBoundAsTexture)
        RegisterTextureID(m_DepthTextureID, this);
    device->SetRenderSurfaceName(m_ColorSurface.object, GetName());
    device->SetRenderSurfaceName(m_DepthSurface.object, GetName());
    RenderSurfaceOwnerMap::Register(m_ColorSurface, this);
    RenderSurfaceOwnerMap::Register(m_DepthSurface, this);
    // ApplySettings reads the stored colour space, so this has to come first. The mip count
    // follows the local mipMap, which can be off while the setting is on.
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    UpdateTexelSizeAndMips(mipMap);
    ApplySettings();
    return true;
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    const int64_t bytes = EstimateRenderTextureBytes(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                                     m_Dimension, m_MipMap, IsDepthOnlyFormat(m_ColorFormat));
    // The factor is the requested sample count and covers depth as well: 524288 bytes at 4 samples
    // are reported as 2097152.
    return size_t(bytes * m_AntiAliasing);
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthBoundAsTexture || m_EyeTexture)
        m_TextureSettings.m_Aniso = 0;
    // Half and float formats fall back to point filtering where the device cannot filter them.
    const int format = ResolveDefaultRenderTextureFormat(m_ColorFormat);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool half = RenderTextureFormatFilteringNeedsHalf(format);
    const bool full = RenderTextureFormatFilteringNeedsFloat(format);
    if ((half && !caps.hasHalfFloatFiltering) || (full && !caps.hasFloatFiltering))
        m_TextureSettings.m_FilterMode = 0;
    // The stored colour space counts only while the active one is 1; otherwise the settings are
    // applied with 0.
    const int colorSpace = GetActiveColorSpace() == 1 ? GetStoredColorSpace() : 0;
    const bool npot = !IsPowerOfTwo();
    m_TextureSettings.Apply(m_TexID, m_Dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode, npot);
    // Sampler settings are applied per texture id, so a depth surface with its own id needs a
    // second call.
    if (m_DepthBoundAsTexture)
        m_TextureSettings.Apply(m_DepthTextureID, m_Dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode, npot);
}

void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetGfxDevice();
    // The owner map is keyed by surface pointer, so entries have to go while the handles still
    // hold those pointers. Later, a lookup could return this texture for a surface that no longer
    // exists. Handles that are not valid are ignored there.
    RenderSurfaceOwnerMap::Unregister(m_ColorSurface);
    RenderSurfaceOwnerMap::Unregister(m_DepthSurface);
    if (device != nullptr)
        device->AddRenderTextureBytes(-m_RegisteredBytes);
    // Zeroing the amount lets this run again, as Create does before making surfaces, without
    // subtracting the same bytes twice.
    m_RegisteredBytes = 0;
    // With no device there is nothing left to destroy the surfaces with, so the handles are only
    // dropped.
    if (device == nullptr)
    {
        m_ColorSurface = m_ResolveSurface = m_DepthSurface = RenderSurfaceHandle{};
        return;
    }
    if (m_ColorSurface.IsValid())
        device->DestroyRenderSurface(&m_ColorSurface);
    if (m_ResolveSurface.IsValid())
        device->DestroyRenderSurface(&m_ResolveSurface);
    if (m_DepthSurface.IsValid())
        device->DestroyRenderSurface(&m_DepthSurface);
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = RenderSurfaceHandle{};
}

void RenderTexture::Release()
{
    // The active texture is unset before its surfaces go, so it does not stay the render target
    // without them.
    if (IsCreated() && GetActive(0) == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        SetActive(nullptr, 0, -1, 0, 0);
    }
    // Cameras that render into the texture or its surfaces go back to the screen.
    CameraAccessSeam()->OnRenderTextureReleased(*this, m_ColorSurface.object, m_DepthSurface.object);
    // This has to follow the camera call, which is passed the surface pointers that are cleared
    // here.
    DestroySurfaces();
}

void RenderTexture::BeforeDestroy()
{
    // Release needs the object intact, since it reports to the cameras and may log with it, so it
    // runs before the base class teardown.
    Release();
    UnlinkFromList();
    UnregisterTextureID(m_DepthTextureID);
    Super::BeforeDestroy();
}

RenderSurfaceHandle RenderTexture::GetColorBuffer()
{
    // Surfaces are made on first use. If that fails the returned handle is not valid, so callers
    // have to check it.
    Create();
    return m_ColorSurface;
}

RenderSurfaceHandle RenderTexture::GetDepthBuffer()
{
    Create();
    return m_DepthSurface;
}

void RenderTexture::DiscardRenderSurfaces(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A null texture stands for the screen, so the back buffer surfaces are discarded instead.
    if (texture == nullptr)
    {
        if (color)
            device->DiscardRenderSurface(device->GetBackBufferColorSurface());
        if (depth)
            device->DiscardRenderSurface(device->GetBackBufferDepthSurface());
        return;
    }
    if (color)
    {
        if (texture->m_ColorSurface.IsValid())
            device->DiscardRenderSurface(texture->m_ColorSurface);
        if (texture->m_ResolveSurface.IsValid())
            device->DiscardRenderSurface(texture->m_ResolveSurface);
    }
    if (depth && texture->m_DepthSurface.IsValid())
        device->DiscardRenderSurface(texture->m_DepthSurface);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (IsCreated())
        DiscardRenderSurfaces(this, color, depth);
}

bool RenderTexture::GenerateMips()
{
    if (!m_ColorSurface.IsValid())
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not "
                          "have a color surface.",
                          this);
        return false;
    }
    if (!m_MipMap)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to "
                          "true).",
                          this);
        return false;
    }
    // Generating by hand is allowed only when automatic generation is off; the mip setting and a
    // valid colour surface were required above.
    if (m_AutoGenerateMips)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated "
                          "automatically (set autoGenerateMips to false to disable that behavior).",
                          this);
        return false;
    }
    if (GfxDevice* device = GetGfxDevice())
        device->GenerateRenderSurfaceMips(m_ColorSurface);
    return true;
}

void RenderTexture::ClipGrabRect(int& x, int& y, int& width, int& height) const
{
    // A negative origin is moved to 0 and the size shrinks by the same amount: x = -10 with width
    // 100 becomes x = 0 with width 90. The size is then limited to that of the texture.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!Create())
        return;
    GfxDevice* device = GetGfxDevice();
    ClipGrabRect(x, y, width, height);
    // When a resolve surface exists it carries the texture id that shaders sample, so the pixels
    // go there and not into the multisampled colour surface.
    const RenderSurfaceHandle target =
        m_AntiAliasing > 1 && m_ResolveSurface.IsValid() ? m_ResolveSurface : m_ColorSurface;
    device->GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
}

void* RenderTexture::GetNativeDepthBufferPtr() const
{
    // Without a separate depth id the main texture pointer is returned; for a single-sampled
    // depth-only texture that id is on the depth surface anyway.
    if (m_DepthBoundAsTexture)
        if (GfxDevice* device = GetGfxDevice())
            return device->GetNativeTexturePointer(m_DepthTextureID);
    return GetNativeTexturePtr();
}

bool RenderTexture::SupportsStencil(const RenderTexture* texture)
{
    // Stencil comes only with depth formats above 16 bits. A null texture asks about the back
    // buffer.
    if (texture != nullptr)
        return texture->m_DepthFormat > kDepthFormat16;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // The back buffers are made with 24-bit depth and stencil.
    return device->GetBackBufferDepthSurface().IsValid();
}

void RenderTexture::SetGlobalShaderProperty(int32_t nameId)
{
    SetGlobalShaderTexture(nameId, this);
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // Unlike the other settings this one may change while surfaces exist, and it is applied at
    // once. Create sets the mode of a shadow map back to 0, so it has to be chosen after creation.
    if (m_ColorFormat != kRTFormatShadowMap || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::CorrectVerticalTexelSize(bool flipped)
{
    if (GetGraphicsCaps().usesOpenGLConventions)
        return;
    // The sign is taken off first, so repeated calls give the same result: -0.01 with flipped set
    // stays -0.01 instead of turning positive.
    const float size = m_TexelSize.y < 0.0f ? -m_TexelSize.y : m_TexelSize.y;
    m_TexelSize.y = flipped ? -size : size;
}

bool RenderTexture::NeedsInvertedProjection() const
{
    // The stored request has no effect under OpenGL conventions, as with the texel size correction
    // above.
    return m_InvertProjection && !GetGraphicsCaps().usesOpenGLConventions;
}

void RenderTexture::ReleaseAll()
{
    // Clearing the active texture first keeps Release from reporting an error for it during the
    // walk.
    SetActive(nullptr, 0, -1, 0, 0);
    // Release frees surfaces but leaves the list links alone, so m_ListNext can still be followed
    // after it.
    for (RenderTexture* texture = s_AllRenderTextures; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}
