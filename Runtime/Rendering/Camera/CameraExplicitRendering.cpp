// A camera rendered on request: by a script, per eye for a VR device and into
// the six faces of a cubemap; and the device state these renders save and
// put back.

#include "Runtime/Rendering/Camera/CameraExplicitRendering.h"

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Lighting/RendererFrameUpdate.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

// Three axes per cube face, indexed by face number. In each row the third axis is the cross
// product of the first two, so every face is a pure rotation without mirroring; an edited sign has
// to keep that true.
const float kCubeFaceAxes[6][3][3] = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                                      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                      {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

namespace
{
constexpr const char* kDepthTextureName = "_CameraDepthTexture";
constexpr const char* kDepthNormalsTextureName = "_CameraDepthNormalsTexture";
constexpr int kDepthFormat24Bit = 2;

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// Returns false and leaves out untouched when no global texture of that name is set, so the caller
// must remember the result along with the value.
bool ReadGlobalTexture(const ShaderGlobalState& context, const char* name, TexturePropertyValue& out)
{
    const int32_t entry = context.properties.Find(kShaderPropTexture, PropertyName(name));
    if (entry < 0)
        return false;
    out = context.properties.GetTexture(entry);
    return true;
}

void ReleaseTemporaryTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
}

// Builds the rotation part of a face's view; RenderToCubemap adds the camera's position. The face
// must be 0 to 5, as it is not checked here.
Matrix4x4f FaceRotation(int face)
{
    const float(*axes)[3] = kCubeFaceAxes[face];
    Matrix4x4f rotation;
    rotation.SetAxes(Vector3f(axes[0][0], axes[0][1], axes[0][2]), Vector3f(axes[1][0], axes[1][1], axes[1][2]),
                     Vector3f(axes[2][0], axes[2][1], axes[2][2]));
    return rotation;
}
} // namespace

// A ready-made eye callback with the parameters RenderStereo passes to its render argument. It
// ignores the user data and draws nothing without a global shader state.
void RenderCameraEyeDefault(Camera& camera, CullResults& cullResults, uint32_t flags, void*)
{
    if (ShaderGlobalState* context = GetShaderGlobalState())
        camera.RenderWithCull(cullResults, *context, flags);
}

// Records what a nested render will overwrite, for RestoreRenderState to put back. The target and
// the current camera are kept as instance IDs, with -1 for none, so an object destroyed during the
// render resolves to null later instead of leaving a dangling pointer.
void Camera::SaveRenderState(SavedRenderState& state, ShaderGlobalState& context) const
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        device->GetViewport(&state.viewport);
        device->GetScissorRect(&state.scissorRect);
        state.scissorEnabled = device->IsScissorEnabled();
        state.sRGBWrite = device->GetSRGBWrite();
        state.world = *device->GetWorldMatrix();
        state.view = *device->GetViewMatrix();
        state.projection = *device->GetSourceProjectionMatrix();
    }
    RenderTexture* active = RenderTexture::GetActive();
    state.activeTextureID = active != nullptr ? active->GetInstanceID() : -1;
    if (CameraRegistry* registry = GetCameraRegistry())
    {
        Camera* current = registry->GetCurrentCamera();
        state.cameraID = current != nullptr ? current->GetInstanceID() : -1;
        state.stackState = registry->GetCurrentRenderState();
    }
    state.hasDepthTexture = ReadGlobalTexture(context, kDepthTextureName, state.depthTexture);
    state.hasDepthNormalsTexture = ReadGlobalTexture(context, kDepthNormalsTextureName, state.depthNormalsTexture);
}

// Goes from coarse to fine: the camera's setup first, then the render target, then the exact
// device values. The first two can change viewport and matrices themselves, so the saved values
// must be written last.
void Camera::RestoreRenderState(const SavedRenderState& state, ShaderGlobalState& context)
{
    Camera* camera = state.cameraID != -1 ? PPtr<Camera>::FromInstanceID(state.cameraID).Resolve() : nullptr;
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(camera != nullptr ? camera->GetInstanceID() : 0, state.stackState);
    if (camera != nullptr)
        camera->SetupRender(context, camera->GetRenderMatrices(), 0);
    RenderTexture* active =
        state.activeTextureID != -1 ? PPtr<RenderTexture>::FromInstanceID(state.activeTextureID).Resolve() : nullptr;
    RenderTexture::SetActive(active);
    if (GfxDevice* device = GetGfxDevice())
    {
        device->SetSRGBWrite(state.sRGBWrite);
        device->SetViewport(&state.viewport);
        // The saved rectangle is applied only if scissoring was on, as setting it would otherwise
        // enable a scissor that was off before.
        if (state.scissorEnabled)
            device->SetScissorRect(&state.scissorRect);
        else
            device->DisableScissor();
        device->SetProjectionMatrix(&state.projection);
        device->SetViewMatrix(&state.view);
        device->SetWorldMatrix(&state.world);
        // The clip planes depend on the matrices, so they are refreshed once view and projection
        // are back.
        UpdateCameraClipPlanes(*device);
    }
    if (state.hasDepthTexture)
        context.properties.SetTextureRaw(PropertyName(kDepthTextureName), state.depthTexture);
    if (state.hasDepthNormalsTexture)
        context.properties.SetTextureRaw(PropertyName(kDepthNormalsTextureName), state.depthNormalsTexture);
}

// Hands the loops null in place of matrices; RenderWithLoop is the variant for a caller that
// brings its own.
void Camera::RenderWithCull(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    CameraLoopsSeam()->Render(*this, cullResults, context, nullptr, flags, nullptr);
}

void Camera::RenderWithLoop(CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
                            uint32_t flags)
{
    CameraLoopsSeam()->Render(*this, cullResults, context, matrices, flags, nullptr);
}

// Renders this camera at once, outside the regular frame: save state, cull, draw, put the state
// back. The state is saved before the camera stack is set up, so what comes back is the caller's
// state and not this camera's.
void Camera::RenderFromScript(uint32_t flags, Shader* replacementShader, const char* replacementTag)
{
    ShaderGlobalState* context = GetShaderGlobalState();
    GfxDevice* device = GetGfxDevice();
    if (context == nullptr || device == nullptr)
        return;
    UpdateRenderersForRendering();
    // A type-4 camera is drawn without the interface's canvases.
    if (GetCameraType() != 4)
    {
        RunPlayerLoopHook(PlayerLoopHook::kPlaceCameraCanvases);
        RunPlayerLoopHook(PlayerLoopHook::kWillRenderCanvases);
        GetCameraRenderCallbacks().Invoke(*this);
    }
    SavedRenderState saved;
    if ((flags & kRenderFlagDontRestoreState) == 0)
        SaveRenderState(saved, *context);
    CameraStackState stack;
    stack.InitForCamera(*this);
    ResetAspectIfImplicit();
    CullResults cullResults;
    // The cull is forced, so a disabled camera can be rendered this way. A null tag is passed as
    // an empty one, which the cull treats as no tag.
    CameraCulling::CullWithReplacement(*this, replacementShader, replacementTag != nullptr ? replacementTag : "",
                                       cullResults);
    // The scope is a local, so the frame stays open until the state is restored and the stack's
    // textures are released. On an invalid device those textures still have to be given back.
    GfxFrameScope frame;
    if (!frame.IsDeviceValid())
    {
        stack.ReleaseTextures();
        return;
    }
    flags |= replacementShader != nullptr ? (kRenderFlagReplacementShader | kRenderFlagExplicit) : kRenderFlagExplicit;
    UpdateVelocity();
    CameraLoopsSeam()->Render(*this, cullResults, *context, nullptr, flags, nullptr);
    // Renderers queued for this camera are dropped once drawn, or the next cull would list them
    // again.
    ClearCameraIntermediateRendererList(*this);
    if ((flags & kRenderFlagDontRestoreState) == 0)
        RestoreRenderState(saved, *context);
    stack.ReleaseTextures();
}

void Camera::RenderStereo(uint32_t flags, uint32_t cullFlags, CameraEyeRenderFunction render, void* userData)
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr == nullptr || render == nullptr)
        return;
    CameraSettingsRecord& s = m_Settings;
    const Rectf savedViewport = s.m_NormalizedViewPortRect;
    CameraSavedMatrices savedMatrices;
    SaveMatrices(savedMatrices);
    // Taken before the eye and culling matrices below overwrite the camera's view.
    m_StereoBaseWorldToCamera = GetWorldToCameraMatrix();
    m_StereoIntoTexture = true;

    // Half-open range of eyes: target eye 3 gives 0 to 2, 1 gives 0 to 1, 2 gives 1 to 2, and 0
    // gives an empty range. Mirror mode draws eye 0 alone.
    const int first = (s.m_StereoMirrorMode || (s.m_TargetEye & 1) != 0) ? 0 : 1;
    const int end = (!s.m_StereoMirrorMode && (s.m_TargetEye & 2) != 0) ? 2 : 1;
    // One shared cull serves both eyes only if neither the view nor the projection was set by hand
    // and both eyes are drawn. Mirror mode takes this path as well, with a single eye.
    const bool combined =
        (IsStereoEnabled() && s.implicitStereoView && s.implicitStereoProjection && s.m_TargetEye == 3) ||
        s.m_StereoMirrorMode;

    // A combined cull fills slot 0 alone; otherwise the slot is the eye number, so a camera for
    // eye 2 only uses slot 1.
    CullResults cullResults[2];
    if (combined)
    {
        Matrix4x4f view, projection;
        float separation = 0.0f;
        vr->GetCullingMatrices(*this, view, projection, separation);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        CameraCulling::CullForRegistry(*this, cullResults[0], cullFlags | kCullStereo);
    }
    else
        for (int eye = first; eye < end; ++eye)
        {
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            CameraCullRequest request;
            request.camera = this;
            request.flags = cullFlags | kCullCollectsShadowCasters | (s.m_OcclusionCulling ? kCullUsesOcclusion : 0u);
            CameraCulling::Cull(*this, request, cullResults[eye]);
        }

    UpdateVelocity();
    const int mode = GetStereoRenderingMode();
    // A single render call covers both eyes when they share a cull and the device has a stereo
    // mode; the mode picks the flag that tells the loops. In all other cases each eye is drawn in
    // its own pass.
    if (first == 0 && end == 2 && combined && mode != 0)
    {
        vr->SetupCameraForEye(*this, 0, mode);
        SetWorldToCameraMatrix(GetStereoViewMatrix(0));
        SetProjectionMatrix(GetStereoProjectionMatrix(0));
        const uint32_t modeFlag = mode == 1   ? kRenderFlagSinglePassStereo
                                  : mode == 2 ? kRenderFlagInstancedStereo
                                              : kRenderFlagMultiviewStereo;
        render(*this, cullResults[0], flags | modeFlag, userData);
        vr->EndEye(0);
    }
    else
        for (int eye = first; eye < end; ++eye)
        {
            vr->SetupCameraForEye(*this, eye, 0);
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            render(*this, cullResults[combined ? 0 : eye], flags, userData);
            vr->EndEye(eye);
            // Setting up an eye may change the viewport rectangle, so it is put back before the
            // next eye starts from it.
            SetNormalizedViewportRect(savedViewport);
            ResetAspectIfImplicit();
        }

    ClearCameraIntermediateRendererList(*this);
    RenderSurface* backBuffer[1] = {nullptr};
    // The device view is drawn to the back buffer, so the eye targets are unbound first. The
    // camera's own target is bound again afterwards.
    ApplyTargetBuffers(nullptr, 1, backBuffer, nullptr, nullptr);
    vr->RenderDeviceView(*this);
    m_CurrentTargetTexture = GetTargetTexture();
    BindTarget();
    m_ShadowMapCache->ReleaseTemporaries();

    SetNormalizedViewportRect(savedViewport);
    ResetAspectIfImplicit();
    RestoreMatrices(savedMatrices);
    // The matrices cached from the last eye no longer match the restored ones, so they are marked
    // for recomputing.
    s.dirtyWorldToCamera = s.dirtyProjection = s.dirtyWorldToClip = s.dirtyNonObliqueProjection = true;
    m_StereoIntoTexture = false;
}

// Renders the chosen faces one at a time into a square temporary texture and moves each result
// into the target: read back for a Cubemap, copied on the GPU for a cube render texture. All
// checks come before the camera is touched, so a false return leaves its settings as they were.
bool Camera::RenderToCubemap(Texture* target, int faceMask, uint32_t cullWord1, uint32_t cullWord2)
{
    int colorFormat = ResolveDefaultRenderTextureFormat(7);
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cubeTexture = nullptr;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", this);
            return false;
        }
        const int format = cubemap->GetTextureFormat();
        if (format > 0 && format != kTexFormatARGB32 && format != kTexFormatRGBA32 && format != kTexFormatRGB24)
        {
            ErrorStringObject("Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24", this);
            return false;
        }
    }
    else
    {
        cubeTexture = dynamic_cast<RenderTexture*>(target);
        if (cubeTexture == nullptr)
        {
            ErrorStringObject("A valid Cubemap texture or render texture must be provided", this);
            return false;
        }
        if (cubeTexture->GetDimension() != kTexDimCube)
        {
            ErrorStringObject("Render texture must be a cubemap", this);
            return false;
        }
        // The temporary takes the format of the render texture it will be copied to; a Cubemap
        // keeps the default resolved above.
        colorFormat = cubeTexture->GetColorFormat();
    }
    if (!GetGraphicsCaps().hasRenderToCubemap)
        return false;
    ShaderGlobalState* context = GetShaderGlobalState();
    GfxDevice* device = GetGfxDevice();
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (context == nullptr || device == nullptr || pool == nullptr)
        return false;
    GfxFrameScope frame;
    if (!frame.IsDeviceValid())
        return false;
    UpdateRenderersForRendering();
    // The width serves for both sides, as cube faces are square.
    const int size = target->GetDataWidth();
    const int samples = cubeTexture != nullptr ? cubeTexture->GetAntiAliasing() : 1;
    RenderTexture* temporary =
        pool->GetTemporary(size, size, kDepthFormat24Bit, colorFormat, 0, 0, pool->GetDefaultVRUsage(), samples);
    if (temporary == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", this);
        return false;
    }

    SavedRenderState saved;
    SaveRenderState(saved, *context);
    RenderTexture* rememberedTarget = GetTargetTexture();
    SetTargetTexture(temporary);
    // Set up after the target was switched, so the stack starts from a camera that already points
    // to the temporary.
    CameraStackState stack;
    stack.InitForCamera(*this);

    CameraSettingsRecord& s = m_Settings;
    const CameraFovState fov{s.m_RenderingPath, s.fieldOfView, s.aspect, s.implicitAspect, s.implicitFieldOfView};
    // Six views of 90 degrees with an aspect of 1 meet at their edges and cover every direction
    // exactly once. The implicit flags are cleared so that neither value is derived again during
    // the faces.
    s.fieldOfView = 90.0f;
    s.aspect = 1.0f;
    s.implicitAspect = s.implicitFieldOfView = false;
    s.dirtyProjection = s.dirtyWorldToClip = s.dirtyNonObliqueProjection = true;
    // Paths 1 and 3 are kept and all others are drawn with path 1. The camera's own setting comes
    // back after the loop.
    const int path = GetRenderingPath();
    if (path != 1 && path != 3)
        s.m_RenderingPath = 1;

    // Only the position is used: the faces look along the world axes however the camera is turned.
    Transform* transform = GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f();
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
    device->SetUserBackfaceMode(true);

    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n: a mask of 5 renders faces 0 and 2, and 63 renders all six.
        if ((faceMask & (1 << face)) == 0)
            continue;
        m_CurrentTargetTexture = temporary;
        Matrix4x4f worldToCamera;
        // The world is moved so that the camera sits at the origin, then rotated; the other order
        // would turn the offset as well.
        MultiplyMatrices4x4(FaceRotation(face), translation, worldToCamera);
        SetWorldToCameraMatrix(worldToCamera);
        // Each face needs fresh results, because Cull appends to the message list without emptying
        // it.
        CullResults cullResults;
        CameraCullRequest request;
        request.camera = this;
        request.flags = kCullForced | kCullCollectsShadowCasters | (s.m_OcclusionCulling ? kCullUsesOcclusion : 0u);
        request.customCullingInput[0] = cullWord1;
        request.customCullingInput[1] = cullWord2;
        CameraCulling::Cull(*this, request, cullResults);
        UpdateVelocity();
        RenderWithCull(cullResults, *context, kRenderFlagExplicit | kRenderFlagBindTarget);
        // Cleared per face, so renderers queued while culling one face are not listed again for
        // the next.
        ClearCameraIntermediateRendererList(*this);
        if (cubemap != nullptr)
        {
            // No device here renders into textures upside down.
            RenderTexture::SetActive(temporary);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
        }
        else
        {
            // The face is part of the target selection, so the copy lands in that face of the
            // cube.
            RenderTexture::SetActive(cubeTexture, 0, face);
            Graphics::BlitMaterial(*context, temporary, cubeTexture, GetBuiltinCopyMaterial(false), 0,
                                   kBlitSetMainTexture, face, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        }
    }

    // Undoes the overrides made before the loop. The cached matrices are then marked dirty, since
    // they still describe the last face's 90-degree view.
    s.m_RenderingPath = fov.renderingPath;
    s.fieldOfView = fov.fieldOfView;
    s.aspect = fov.aspect;
    s.implicitAspect = fov.implicitAspect;
    s.implicitFieldOfView = fov.implicitFieldOfView;
    s.dirtyWorldToCamera = s.dirtyProjection = s.dirtyWorldToClip = s.dirtyNonObliqueProjection = true;
    s.implicitWorldToCamera = true;
    // The whole target comes back, surfaces too: no later render may land in
    // the temporary released below.
    SetTargetTexture(rememberedTarget);
    RestoreRenderState(saved, *context);
    device->SetUserBackfaceMode(false);
    ReleaseTemporaryTexture(temporary);
    if (cubemap != nullptr)
    {
        // Done once after the loop, so the faces read back are applied together and not one by
        // one.
        cubemap->SetStoredColorSpace(1);
        cubemap->Apply(false, false);
    }
    stack.ReleaseTextures();
    return true;
}

// Draws the camera's skybox over the current target, and does nothing without a camera, a material
// or a device. It leaves its matrices set on the device, so a caller that needs others must set
// them again.
void Camera::ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Material* material = camera->GetSkyboxMaterial();
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    // Uses the projection without an oblique near plane, which could otherwise cut into the sky.
    const Matrix4x4f projection = camera->GetNonObliqueProjectionMatrix(camera->GetNear());
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&camera->GetWorldToCameraMatrix());
    UpdateCameraClipPlanes(*device);
    // Depth is reset to 1 before the sky is drawn, so the clear does not touch the sky's own
    // pixels afterwards.
    if (clearDepth)
    {
        const ColorRGBA black(0, 0, 0, 0);
        device->Clear(6, &black, 1.0f, 0);
    }
    DrawSkybox(material, *camera);
}
