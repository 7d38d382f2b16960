/*
 * Puts a camera's view into the device and the shader globals, and clears and draws its
 * background. SetupRender is the centre: it sets the HDR keyword from the current target, binds
 * that target through BindTarget, sets viewport and matrices, then has SetCameraShaderVariables
 * derive the shader values. The target in m_CurrentTargetTexture must therefore be chosen before
 * it runs. Stereo setup is a separate pair, SetupStereoEyes and EndStereoEyes, which change device
 * mode and keyword together. Clear and RenderSkybox both go by the clear flags and
 * GetSkyboxMaterial.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardFacing.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// Device clear mask bits.
constexpr uint32_t kClearColor = 1, kClearDepth = 2, kClearStencil = 4;
constexpr uint32_t kClearAll = kClearColor | kClearDepth | kClearStencil;
constexpr uint32_t kClearDepthStencil = kClearDepth | kClearStencil;

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Writes straight into the device's table of built-in values; a name that FindBuiltinVector does
// not know is skipped silently. SetMatrix works the same way.
void SetVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, &index))
        device.GetBuiltinParamValues().vectors[index] = value;
}

void SetMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (FindBuiltinMatrix(name, &index))
        device.GetBuiltinParamValues().matrices[index] = value;
}

// The render-texture formats that hold HDR values.
bool IsHDRFormat(int format)
{
    return format == 1 || format == 2 || format == 3 || (format >= 11 && format <= 15) || format == 22;
}

// Elements 3, 7, 11 and 15 are the bottom row of the column-major matrix. An orthographic
// projection has 0, 0, 0, 1 there, while a perspective one has a nonzero m[11] and fails. The
// comparison is exact, without tolerance.
bool IsAffine(const Matrix4x4f& m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// When several stereo flags are set the first test wins: single-pass, then instanced, then
// multiview. Null means no stereo flag is set.
const char* StereoKeyword(uint32_t flags)
{
    if ((flags & kRenderFlagSinglePassStereo) != 0)
        return "SORVI_SINGLE_PASS_STEREO";
    if ((flags & kRenderFlagInstancedStereo) != 0)
        return "STEREO_INSTANCING_ON";
    if ((flags & kRenderFlagMultiviewStereo) != 0)
        return "STEREO_MULTIVIEW_ON";
    return nullptr;
}
} // namespace

CameraMatrices Camera::GetRenderMatrices() const
{
    CameraMatrices m;
    m.worldToCamera = GetWorldToCameraMatrix();
    m.projection = GetProjectionMatrix();
    // The position comes from the inverted view matrix and not from the transform, so it agrees
    // with the view being rendered even if the two differ.
    Matrix4x4f inverse;
    InvertMatrix4x4Full(m.worldToCamera, inverse);
    m.position = inverse.GetPosition();
    return m;
}

void Camera::SetupRenderDefault(ShaderGlobalState& context, uint32_t flags)
{
    SetupRender(context, GetRenderMatrices(), flags);
}

void Camera::SetupCurrent(ShaderGlobalState& context)
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCameraOnly(GetInstanceID());
    SetupRender(context, GetRenderMatrices(), kRenderFlagExplicit | kRenderFlagBindTarget);
}

// Takes its matrices from the caller but near, far, pixel rect and orthographic size from the
// camera itself. The projection flip is read from the device as it stands, and SetupRender calls
// this after the target and projection are set.
void Camera::SetCameraShaderVariables(ShaderGlobalState& context, const CameraMatrices& matrices) const
{
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    SetShaderTimeValues(-1.0);
    const Vector3f& p = matrices.position;
    SetVector(device, "_WorldSpaceCameraPos", Vector4f(p.x, p.y, p.z, 0.0f));

    // Scaling from the left negates the view's z row: a point at view z -5 gets 5 here. Shaders
    // read this flipped form, while the device's own view matrix keeps the unflipped one.
    const Matrix4x4f view = Multiply(ScaleMatrix(1.0f, 1.0f, -1.0f), matrices.worldToCamera);
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4General3D(view, cameraToWorld);
    SetMatrix(device, "sorvi_WorldToCamera", view);
    SetMatrix(device, "sorvi_CameraToWorld", cameraToWorld);
    // Initialised in place: a request queued before the name registry exists
    // keeps the address.
    static FastPropertyName reflection;
    // The comma expression makes Init run once, on the first call, as part of initialising a
    // function static; the bool only carries that.
    static const bool reflectionInitialised = (reflection.Init("_Reflection"), true);
    (void)reflectionInitialised;
    // The scale on the right negates world y before the view applies, so the point (3, 2, 1) lands
    // where the view would put (3, -2, 1).
    if (reflection.IsValid())
        context.properties.SetMatrix(reflection, Multiply(view, ScaleMatrix(1.0f, -1.0f, 1.0f)));

    UpdateCameraClipPlanes(device);

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // A zero near or far plane gives 1 in place of the reciprocal. Near 0.5 and far 100 give (1 or
    // -1, 0.5, 100, 0.01).
    const float invF = (n == 0.0f || f == 0.0f) ? 1.0f : 1.0f / f;
    SetVector(device, "_ProjectionParams", Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, invF));

    const Rectf pixels = GetPixelRect();
    // A 100 by 50 pixel rect gives (100, 50, 1.01, 1.02).
    SetVector(device, "_ScreenParams",
              Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height));

    // The values let a shader turn depth d into distance as a fraction of far with 1 / (x * d +
    // y). For near 1 and far 100 the ratio is 100. Reversed depth gets x 99, y 1: d = 1 at the
    // near plane gives 0.01 and d = 0 gives 1. Normal depth gets x -99, y 100, with the same
    // results at d = 0 and d = 1.
    const float ratio = n != 0.0f ? f / n : 1.0f;
    if (GetGraphicsCaps().usesReverseZ)
        SetVector(device, "_ZBufferParams", Vector4f(ratio - 1.0f, 1.0f, (ratio - 1.0f) / f, 1.0f / f));
    else
        SetVector(device, "_ZBufferParams", Vector4f(1.0f - ratio, ratio, (1.0f - ratio) / f, ratio / f));

    const CameraSettingsRecord& s = m_Settings;
    // Size 5 with aspect 2 gives 10 and 5. The last component is judged from the matrix passed in,
    // not from the camera's orthographic setting, so a replaced projection is described correctly.
    SetVector(
        device, "sorvi_OrthoParams",
        Vector4f(s.orthographicSize * s.aspect, s.orthographicSize, 0.0f, IsAffine(matrices.projection) ? 1.0f : 0.0f));

    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(matrices.projection, inverseProjection);
    SetMatrix(device, "sorvi_CameraProjection", matrices.projection);
    SetMatrix(device, "sorvi_CameraInvProjection", inverseProjection);
    // Index 2 lies beside the eye indices 0 and 1 that SetupStereoEyes fills, so these matrices do
    // not overwrite an eye's.
    device.SetStereoMatrix(2, kStereoMatrixCameraInvProjection, &inverseProjection);
    device.SetStereoMatrix(2, kStereoMatrixWorldToCamera, &view);
    device.SetStereoMatrix(2, kStereoMatrixCameraToWorld, &cameraToWorld);
}

// Without a stereo flag nothing is touched. Otherwise the device mode and the keyword stay on
// until EndStereoEyes runs.
void Camera::SetupStereoEyes(GfxDevice& device, ShaderGlobalState& context, uint32_t flags)
{
    const char* keyword = StereoKeyword(flags);
    if (keyword == nullptr)
        return;
    int mode = GetGraphicsCaps().stereoRenderingKind;
    // Instancing asked for without single-pass overrides the kind from the device caps with 2.
    if ((flags & kRenderFlagSinglePassStereo) == 0 && (flags & kRenderFlagInstancedStereo) != 0)
        mode = 2;
    device.SetSinglePassStereo(mode);
    context.EnableKeyword(keyword);

    const CameraSettingsRecord& s = m_Settings;
    // The eyes form the half-open range from first to end. Target eye 3 gives 0 to 2, both eyes; 1
    // gives 0 to 1; 2 gives 1 to 2. Mirror mode renders eye 0 alone whatever the target eye. With
    // neither bit set and no mirror the range is 1 to 1 and the loop does not run.
    const int first = (s.m_StereoMirrorMode || (s.m_TargetEye & 1) != 0) ? 0 : 1;
    const int end = (!s.m_StereoMirrorMode && (s.m_TargetEye & 2) != 0) ? 2 : 1;
    for (int eye = first; eye < end; ++eye)
    {
        const Matrix4x4f& projection = GetStereoProjectionMatrix(eye);
        const Matrix4x4f& view = GetStereoViewMatrix(eye);
        Matrix4x4f inverse;
        InvertMatrix4x4Full(projection, inverse);
        // Same z flip as in SetCameraShaderVariables. The View entry below takes the unflipped
        // matrix and the WorldToCamera entry the flipped one.
        const Matrix4x4f worldToCamera = Multiply(ScaleMatrix(1.0f, 1.0f, -1.0f), view);
        Matrix4x4f cameraToWorld;
        InvertMatrix4x4General3D(worldToCamera, cameraToWorld);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, &projection);
        device.SetStereoMatrix(eye, kStereoMatrixView, &view);
        device.SetStereoMatrix(eye, kStereoMatrixCameraProjection, &projection);
        device.SetStereoMatrix(eye, kStereoMatrixCameraInvProjection, &inverse);
        device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, &worldToCamera);
        device.SetStereoMatrix(eye, kStereoMatrixCameraToWorld, &cameraToWorld);
        // No VR device gives eye viewports here: each eye keeps the current viewport.
    }
}

// The device's mode decides whether there is anything to undo; the flags only pick the keyword to
// switch off, so they should be those given to SetupStereoEyes.
void Camera::EndStereoEyes(GfxDevice& device, ShaderGlobalState& context, uint32_t flags)
{
    if (!device.GetSinglePassStereo())
        return;
    device.SetSinglePassStereo(0);
    if ((flags & kRenderFlagInstancedStereo) != 0)
        context.DisableKeyword("STEREO_INSTANCING_ON");
    else if ((flags & kRenderFlagMultiviewStereo) != 0)
        context.DisableKeyword("STEREO_MULTIVIEW_ON");
    else
        context.DisableKeyword("SORVI_SINGLE_PASS_STEREO");
}

void Camera::SetupRender(ShaderGlobalState& context, const CameraMatrices& matrices, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The pool's default VR usage follows the flags only during this call and is set back with 0
    // at the end. The device check comes first, so the early return cannot leave it changed.
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool != nullptr)
        pool->SetDefaultVRUsageFromRenderFlags(flags);

    RenderTexture* current = m_CurrentTargetTexture;
    // A null current target counts as not HDR. The keyword is disabled explicitly because the
    // context keeps its keywords from one camera to the next.
    m_Settings.usingHDR = current != nullptr && IsHDRFormat(current->GetColorFormat());
    m_Settings.usingHDR ? context.EnableKeyword("SORVI_HDR_ON") : context.DisableKeyword("SORVI_HDR_ON");

    if ((flags & kRenderFlagBindTarget) != 0)
    {
        // Create comes before BindTarget, which reads the texture's colour and depth surfaces.
        if (current != nullptr)
            current->Create();
        const bool backBuffer = BindTarget();
        // The back buffer is shared by cameras, so the viewport there is the camera's pixel rect;
        // a texture target uses the render rect.
        const RectInt viewport = RectfToRectInt(backBuffer ? GetPixelRect() : GetRenderRect());
        device->SetViewport(&viewport);
    }
    device->SetProjectionMatrix(&matrices.projection);
    device->SetViewMatrix(&matrices.worldToCamera);
    SetCameraShaderVariables(context, matrices);

    const QualitySettings* quality = GetQualitySettings();
    SetBillboardFacingParams(context, *device, quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition,
                             matrices.worldToCamera, matrices.position);
    if (pool != nullptr)
        pool->SetDefaultVRUsageFromRenderFlags(0);
}

// Binds the current target texture if there is one, else the surfaces from the settings, with the
// back buffer standing in for a null first colour or null depth. Returns whether the first colour
// surface is the back buffer's, which SetupRender uses to pick the viewport; false also when there
// is no device.
bool Camera::BindTarget()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    RenderSurfaceHandle colors[8];
    RenderSurfaceHandle depth;
    RenderTexture* textures[8] = {};
    int count = 1;
    if (RenderTexture* current = m_CurrentTargetTexture)
    {
        colors[0] = current->GetColorSurface();
        depth = current->GetDepthSurface();
        textures[0] = current;
    }
    else
    {
        // At least one colour is bound even if the settings count is 0. The count must not exceed
        // 8, the length of the local arrays.
        count = std::max(1, m_Settings.targetColorSurfaceCount);
        for (int i = 0; i < count; ++i)
        {
            colors[i].object = m_Settings.targetColorSurfaces[i];
            textures[i] = m_Settings.targetSurfaceTextures[i];
        }
        if (colors[0].object == nullptr)
            colors[0] = device->GetBackBufferColorSurface();
        depth.object = m_Settings.targetDepthSurface;
        if (depth.object == nullptr)
            depth = device->GetBackBufferDepthSurface();
    }
    const bool involvesTexture = textures[0] != nullptr;
    const int mode = GetStereoRenderingMode();
    // The conditional covers the whole && expression: -1 needs both a texture in the first slot
    // and stereo mode 2 or 3; everything else binds slice 0.
    const int slice = involvesTexture && (mode == 2 || mode == 3) ? -1 : 0;
    RenderTexture::SetActiveTargets(count, colors, depth, textures, 0, -1, slice, 1);
    return colors[0].object == device->GetBackBufferColorSurface().object;
}

// Returns the path the camera can really use, not the one set. -1 defers to the graphics tier
// settings, or to 1 without them. Only 2 and 3 are checked further: a camera set to -1 under a
// tier path of 3 gets 3 if the device has deferred shading and the projection is a plain
// perspective, else 1.
int Camera::GetRenderingPath() const
{
    int path = m_Settings.m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        path = settings != nullptr ? settings->GetTierSettings().renderingPath : 1;
    }
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == 2 ? caps.hasDeferredLighting : caps.hasDeferredShading;
    // A path the device lacks falls back to forward, said once per path.
    static bool s_FallbackSaid[2] = {false, false};
    // path - 2 maps 2 to 0 and 3 to 1; other paths have returned already, so the index stays in
    // range. The flags are static and shared by all cameras.
    if (!supported && !s_FallbackSaid[path - 2])
    {
        s_FallbackSaid[path - 2] = true;
        WarningString(path == 2 ? "The graphics device does not support the deferred lighting (pre-pass) rendering "
                                  "path; cameras render forward."
                                : "The graphics device does not support the deferred shading rendering path; cameras "
                                  "render forward.");
    }
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Elements 2 and 6 are the x and y terms of the depth row; an oblique near plane makes them
    // nonzero. Such a projection, or an orthographic camera, falls back to 1 without a warning.
    const bool plainPerspective = !m_Settings.orthographic && projection[2] == 0.0f && projection[6] == 0.0f;
    return supported && plainPerspective ? path : 1;
}

Material* Camera::GetSkyboxMaterial() const
{
    // The camera's own enabled Skybox with a material, else the scene's.
    GameObject* gameObject = GetGameObject();
    if (Skybox* own = gameObject != nullptr ? gameObject->FindComponent<Skybox>() : nullptr)
        if (own->GetEnabled())
            if (Material* material = own->GetMaterial())
                return material;
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// Keywords are copied into the pass context and back, so changes made by the event's commands last
// after it; properties are shared by pointer and need no copy back. The copies are skipped for an
// event with nothing attached.
void Camera::ExecuteRenderEvent(int event, ShaderGlobalState& context, RenderNodeQueue* queue)
{
    if (m_RenderEvents.Get(event) == nullptr || m_RenderEvents.Get(event)->Empty())
        return;
    ShaderPassContext passContext;
    passContext.keywords = context.keywords;
    passContext.properties = &context.properties;
    m_RenderEvents.Execute(event, 0xFFFFFFFFu, passContext, queue);
    context.keywords = passContext.keywords;
}

void Camera::Clear(bool colorOnly)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const uint32_t flags = m_Settings.m_ClearFlags;
    // Flag 4 clears nothing. Flag 1 clears depth and stencil if a skybox material exists and
    // otherwise acts as a colour clear; 3 clears depth and stencil; other values clear all three.
    if (flags == 4)
        return;
    const bool skybox = GetSkyboxMaterial() != nullptr;
    ColorRGBA color = m_Settings.m_BackGroundColor;
    // The background colour is converted to linear when that colour space is active; alpha is kept
    // as it is.
    if (flags == 1 && skybox)
        color = ColorRGBA(0, 0, 0, 0);
    else if (GetActiveColorSpace() == 1)
        color =
            ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    uint32_t mask = kClearAll;
    // Devices here keep their colour contents between frames, so a skybox
    // clear need not clear colour.
    if (flags == 1 && skybox)
        mask = kClearDepthStencil;
    else if (flags == 3)
        mask = kClearDepthStencil;
    // A full mask of 7 becomes 1. A depth and stencil mask of 6 becomes 0, so nothing is left to
    // clear.
    if (colorOnly)
        mask &= ~kClearDepthStencil;

    const RectInt rect = RectfToRectInt(GetRenderRect());
    const int stereoMode = device->GetSinglePassStereo() ? GetGraphicsCaps().stereoRenderingKind : 0;
    ShaderGlobalState* context = GetShaderGlobalState();
    // Read before the keyword is disabled below, so that it is enabled again only if it was on.
    const bool stereoKeyword = context != nullptr && context->IsKeywordEnabled("SORVI_SINGLE_PASS_STEREO");
    if (stereoMode != 0)
    {
        device->SetSinglePassStereo(0);
        if (stereoKeyword)
            context->DisableKeyword("SORVI_SINGLE_PASS_STEREO");
    }
    // The scissor limits the clear to the camera's render rect, leaving other cameras' parts of a
    // shared target intact. It is off on return, whatever the caller had set.
    device->SetScissorRect(&rect);
    device->Clear(mask, &color, 1.0f, 0);
    device->DisableScissor();
    if (stereoMode != 0)
    {
        device->SetSinglePassStereo(stereoMode);
        if (stereoKeyword)
            context->EnableKeyword("SORVI_SINGLE_PASS_STEREO");
    }
}

// The before and after events run only when a skybox is really drawn; another clear flag or a
// missing material skips them too.
void Camera::RenderSkybox(ShaderGlobalState& context)
{
    if (m_Settings.m_ClearFlags != 1)
        return;
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    ExecuteRenderEvent(kCameraEventBeforeSkybox, context, nullptr);
    DrawSkybox(material, *this);
    ExecuteRenderEvent(kCameraEventAfterSkybox, context, nullptr);
}

std::vector<String> Camera::GetCameraBufferWarnings() const
{
    std::vector<String> warnings;
    const QualitySettings* quality = GetQualitySettings();
    const bool msaaOff = quality == nullptr || quality->GetCurrent().antiAliasing == 0;
    if (msaaOff && m_Settings.m_AllowMSAA)
        warnings.push_back(String("MSAA is requested by the camera but not enabled in quality settings. This camera "
                                  "will render without MSAA buffers. If you want MSAA enable it in the quality "
                                  "settings."));
    // GetRenderingPath gives the path after fallbacks, so a camera set to deferred but rendering
    // forward gets no warning here. The call may itself log the fallback message.
    if (!msaaOff && m_Settings.m_AllowMSAA)
    {
        const int path = GetRenderingPath();
        if (path == 2 || path == 3)
            warnings.push_back(String("Deferred and MultisampleAntiAliasing is not supported. This camera will render "
                                      "without MSAA buffers. Disable Deferred if you want to use MSAA."));
    }
    const int hdrFormat = GetDefaultHDRRenderTextureFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range tests come first because the format is used as an index into the caps table.
    if (hdrFormat < 0 || hdrFormat >= kGraphicsCapsRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[hdrFormat])
        warnings.push_back(String("HDR RenderTexture format is not supported on this platform. This camera will "
                                  "render without HDR buffers."));
    return warnings;
}
