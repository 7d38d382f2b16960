#pragma once

#include <cstdint>

#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;
class RenderTexture;

// RenderTextureFormat numbers with special handling.
enum
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 24
};

// DepthBufferFormat: none, 16-bit, 24-bit with stencil.
enum
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2
};

// 7 and 9 become the device's default and default HDR formats.
int ResolveDefaultRenderTextureFormat(int format);
int GetDefaultHDRRenderTextureFormat();

// The current camera as render targets see it; the camera registry fills the
// query at start-up. Without it there is no current camera.
struct CurrentCameraInfo
{
    RectInt pixelRect;
    // The render-texture format of the camera's target for its HDR setting.
    int32_t targetColorFormat = 0;
    // The camera is inside its render call.
    bool rendering = false;
};
using CurrentCameraQuery = bool (*)(CurrentCameraInfo* out);
void SetCurrentCameraQuery(CurrentCameraQuery query);
bool GetCurrentCameraInfo(CurrentCameraInfo* out);

// The render-target record that SetActiveTargets builds and BindTargets binds.
struct RenderTargetBinding
{
    RenderSurfaceHandle color[8];
    RenderSurfaceHandle depth;
    int32_t colorLoad[8] = {};
    int32_t colorStore[8] = {};
    int32_t depthLoad = 0;
    int32_t depthStore = 0;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    bool keepViewport = false;
};

// Flags of SetActive and SetActiveTargets.
enum : uint32_t
{
    kSetActiveKeepViewport = 1,
    kSetActiveResolveAlways = 2,
    kSetActiveColorLoadDontCare = 4,
    kSetActiveDepthLoadDontCare = 8,
    kSetActivePassBit4 = 16,
    kSetActiveSkipResolve = 32
};

// A texture that cameras, command buffers, image effects and scripts render
// into. Its colour, resolve and depth surfaces are made lazily on the device.
// Registered as "RenderTexture", 84.
class RenderTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    size_t GetRuntimeMemorySize() const override;
    void ApplySettings() override;
    int GetDeviceSamplingKind() const override { return m_ShadowSamplingMode; }
    bool IsDepthTexture() const override { return IsDepthRenderTextureFormat(m_ColorFormat); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override;
    int GetDimension() const override { return m_Dimension; }
    int GetVRUsage() const override { return m_VRUsage; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    // Setters: refused (logged with the texture) once the surfaces exist.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool automatic);
    void SetSRGBReadWrite(bool sRGB);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetRandomWrite(bool randomWrite);
    void SetVRUsage(int usage);
    void SetEyeTexture(bool eye);
    void SetDepthSurfaceFlag(bool flag) { m_DepthSurfaceFlag = flag; }
    void SetDiscardOnReuse(bool discard) { m_DiscardOnReuse = discard; }
    // Releases the surfaces first so that texture conversion can change the
    // mip mode of a pooled texture.
    void SetMipMapReleasingSurfaces(bool mipMap);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetAutoGenerateMips() const { return m_AutoGenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetRandomWrite() const { return m_RandomWrite; }
    bool GetEyeTexture() const { return m_EyeTexture; }
    bool IsPowerOfTwo() const;
    DeviceTextureId GetDepthTextureID() const { return m_DepthTextureID; }
    int64_t GetRegisteredBytes() const { return m_RegisteredBytes; }

    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    // The script's colour and depth buffers: the texture is created first.
    RenderSurfaceHandle GetColorBuffer();
    RenderSurfaceHandle GetDepthBuffer();

    // Makes the surfaces when missing; given surfaces are aliased instead of made.
    bool Create(RenderSurfaceHandle existingColor = {}, RenderSurfaceHandle existingDepth = {});
    RenderTexture* CreateIfNeeded() { return Create() ? this : nullptr; }
    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    void Release();
    void DiscardContents(bool color = true, bool depth = true);
    // A null texture means the back buffer's surfaces.
    static void DiscardRenderSurfaces(RenderTexture* texture, bool color, bool depth);
    bool GenerateMips();
    void GrabPixels(int x, int y, int width, int height);
    void ClipGrabRect(int& x, int& y, int& width, int& height) const;
    void* GetNativeDepthBufferPtr() const;
    void SetGlobalShaderProperty(int32_t nameId);
    void SetShadowSamplingMode(int mode);
    void CorrectVerticalTexelSize(bool flipped);
    bool NeedsInvertedProjection() const;
    static bool SupportsStencil(const RenderTexture* texture);
    // Makes the back buffer active and releases every render texture.
    static void ReleaseAll();

    // The active render target.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          uint32_t flags = 0);
    static bool SetActiveTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* const* textures, int mipLevel, int cubeFace, int depthSlice,
                                 uint32_t flags);
    static RenderTexture* GetActive(int index = 0);
    static void BindTargets(const RenderTargetBinding& binding, RenderTexture* const* textures);

private:
    // False (logged with the texture) when the texture is created.
    bool RefuseWhenCreated(const char* what);
    void DestroySurfaces();
    void UpdateTexelSizeAndMips(bool mipMap);
    bool EffectiveMipMap(bool mipMap) const;
    void LinkIntoList();
    void UnlinkFromList();
    bool FitSizeToDevice();

    int m_Width = 256;
    int m_Height = 256;
    int m_AntiAliasing = 1;
    int m_VolumeDepth = 1;
    int m_ColorFormat = 0;
    int m_DepthFormat = kDepthFormat24;
    int m_Dimension = kTexDim2D;
    int m_ShadowSamplingMode = 2;
    int m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_AutoGenerateMips = true;
    bool m_SRGB = false;
    bool m_EyeTexture = false;
    bool m_RandomWrite = false;
    bool m_DiscardOnReuse = false;
    bool m_DepthSurfaceFlag = false;
    bool m_InvertProjection = true;
    bool m_DepthBoundAsTexture = false;
    DeviceTextureId m_DepthTextureID;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_ResolveSurface;
    RenderSurfaceHandle m_DepthSurface;
    int64_t m_RegisteredBytes = 0;
    // AllRenderTexturesList membership.
    RenderTexture* m_ListNext = nullptr;
    RenderTexture* m_ListPrevious = nullptr;
    bool m_Linked = false;
};

// Bytes of a render texture of these fields (before anti-aliasing).
int64_t EstimateRenderTextureBytes(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipMap, bool depthOnly);
// The first texture of AllRenderTexturesList (newest first), for statistics and tests.
RenderTexture* GetFirstRenderTexture();

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_AutoGenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Dimension, "m_Dimension");
    transfer.Transfer(m_VolumeDepth, "m_VolumeDepth");
}
