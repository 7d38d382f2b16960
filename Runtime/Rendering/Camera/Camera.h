#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"

class CameraRenderLoop;
class RenderTexture;
class Shader;
class ShadowMapCache;
struct CullResults;
class TypeRegistry;
struct RenderSurface;
struct CameraCullSetup;
struct IntermediateRendererList;
struct SavedRenderState;
class Texture;
using CameraEyeRenderFunction = void (*)(class Camera& camera, CullResults& cullResults, uint32_t flags,
                                         void* userData);

// The viewing parameters of a camera, everything Camera::CopyFrom copies.
struct CameraSettingsRecord
{
    CameraSettingsRecord();
    // The defaults of a new or reset camera.
    void Reset();

    Matrix4x4f worldToCameraMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldToClipMatrix;
    Matrix4x4f nonObliqueProjectionMatrix;
    float fieldOfView = 60.0f;
    Matrix4x4f stereoViewMatrices[2];
    Matrix4x4f stereoProjectionMatrices[2];
    Matrix4x4f stereoWorldToClipMatrices[2];
    Matrix4x4f cullingMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurface* targetColorSurfaces[8] = {};
    int targetColorSurfaceCount = 1;
    RenderSurface* targetDepthSurface = nullptr;
    RenderTexture* targetSurfaceTextures[8] = {};
    int m_TargetDisplay = 0;
    int m_TargetEye = 3;
    PPtr<Shader> replacementShader;
    String replacementTag{kMemString};
    uint32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t eventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f velocity;
    Vector3f lastPosition;
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int m_RenderingPath = -1;
    float layerCullDistances[32] = {};
    float aspect = 1.0f;
    int opaqueSortMode = 0;
    int transparencySortMode = 0;
    Vector3f transparencySortAxis;
    bool implicitTransparencySort = true;
    int depthTextureMode = 0;
    bool dirtyWorldToCamera = true, dirtyProjection = true, dirtyWorldToClip = true, dirtyNonObliqueProjection = true;
    bool implicitWorldToCamera = true, implicitProjection = true, implicitNonObliqueProjection = true,
         implicitStereoView = true, implicitStereoProjection = true, implicitCullingMatrix = true,
         implicitAspect = true, implicitFieldOfView = true;
    bool orthographic = false;
    bool m_OcclusionCulling = true;
    bool layerCullSpherical = false;
    bool m_HDR = true;
    bool usingHDR = false;
    bool m_AllowMSAA = true;
    bool m_ForceIntoRT = false;
    bool clearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int cameraType = 1;
    bool m_StereoMirrorMode = false;
};

// A render callback of a camera, called by the render loops by kind.
struct CameraRenderCallback
{
    void (*function)(class Camera& camera, void* userData) = nullptr;
    void* userData = nullptr;
    int kind = 0;
    bool operator==(const CameraRenderCallback& o) const
    {
        return function == o.function && userData == o.userData && kind == o.kind;
    }
};

// The script side's handle of a render surface: the owning render texture's
// instance id and the surface (null: the back buffer's surface).
struct RenderBuffer
{
    int32_t renderTextureInstanceID = 0;
    RenderSurface* surface = nullptr;
};

// The saved matrices of Camera::SaveMatrices.
struct CameraSavedMatrices
{
    Matrix4x4f worldToCamera, projection, nonObliqueProjection;
    bool implicitWorldToCamera, implicitProjection, implicitNonObliqueProjection;
};

// The matrices a camera renders with.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// Render flags handed from the camera paths into set-up and the render loops.
enum CameraRenderFlags : uint32_t
{
    kRenderFlagExplicit = 0x1,
    kRenderFlagSinglePassStereo = 0x2,
    kRenderFlagBindTarget = 0x4,
    kRenderFlagDontRestoreState = 0x10,
    kRenderFlagReplacementShader = 0x40,
    kRenderFlagInstancedStereo = 0x100,
    kRenderFlagMultiviewStereo = 0x200,
    kRenderFlagAnyStereo = 0x2 | 0x100 | 0x200
};

struct ShaderGlobalState;
class GfxDevice;

// The camera events at which command buffers run.
enum CameraEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20
};

// What a camera render runs as its render loop (camera, rendering path, cull
// results); the default one runs the built-in loop.
class CameraRenderLoopFunction
{
public:
    virtual void Run(Camera& camera, int renderingPath, CullResults* cullResults) = 0;
    virtual ~CameraRenderLoopFunction() = default;
};

// A camera. Requires a Transform. Registered as "Camera", 20.
// While enabled and active it is registered with the camera registry.
class Camera : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kSerializedVersion = 2;

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void OnTransformChanged();

    // The settings record as a whole (render set-up and culling read it).
    const CameraSettingsRecord& GetSettings() const { return m_Settings; }

    // Property operations.
    float GetNear() const { return m_Settings.nearClipPlane; }
    void SetNear(float value);
    float GetFar() const { return m_Settings.farClipPlane; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_Settings.orthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Settings.orthographic; }
    void SetOrthographic(bool value);
    float GetStoredAspect() const { return m_Settings.aspect; }
    void SetAspect(float value);
    float GetFov() const;
    void SetFov(float value);
    void ResetFieldOfView();
    uint32_t GetClearFlags() const { return m_Settings.m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_Settings.m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_Settings.m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_Settings.m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_Settings.m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_Settings.m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_Settings.eventMask; }
    void SetEventMask(uint32_t mask) { m_Settings.eventMask = mask; }
    int GetStoredRenderingPath() const { return m_Settings.m_RenderingPath; }
    void SetRenderingPath(int path) { m_Settings.m_RenderingPath = path; }
    // The path in force: the tier's path for -1 (forward without settings).
    int GetRenderingPath() const;
    bool GetHDR() const { return m_Settings.m_HDR; }
    void SetHDR(bool value) { m_Settings.m_HDR = value; }
    bool GetAllowMSAA() const { return m_Settings.m_AllowMSAA; }
    void SetAllowMSAA(bool value) { m_Settings.m_AllowMSAA = value; }
    bool GetForceIntoRT() const { return m_Settings.m_ForceIntoRT; }
    void SetForceIntoRT(bool value) { m_Settings.m_ForceIntoRT = value; }
    bool GetOcclusionCulling() const { return m_Settings.m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_Settings.m_OcclusionCulling = value; }
    bool GetLayerCullSpherical() const { return m_Settings.layerCullSpherical; }
    void SetLayerCullSpherical(bool value) { m_Settings.layerCullSpherical = value; }
    float GetStereoSeparation() const { return m_Settings.m_StereoSeparation; }
    void SetStereoSeparation(float value) { m_Settings.m_StereoSeparation = value; }
    // The VR device's separation while the eye views are implicit, else the camera's.
    float GetEffectiveStereoSeparation() const;
    float GetStereoConvergence() const { return m_Settings.m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_Settings.m_StereoConvergence = value; }
    int GetCameraType() const { return m_Settings.cameraType; }
    void SetCameraType(int type) { m_Settings.cameraType = type; }
    bool GetStereoMirrorMode() const { return m_Settings.m_StereoMirrorMode; }
    void SetStereoMirrorMode(bool value) { m_Settings.m_StereoMirrorMode = value; }
    int GetTargetEye() const { return m_Settings.m_TargetEye; }
    // True when the camera targets both eyes or neither.
    bool CheckStereoTarget() const
    {
        return ((m_Settings.m_TargetEye & 1) != 0) == ((m_Settings.m_TargetEye & 2) != 0);
    }
    void SetTargetEye(int eye) { m_Settings.m_TargetEye = eye; }
    bool GetClearStencilAfterLightingPass() const { return m_Settings.clearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_Settings.clearStencilAfterLightingPass = value; }
    bool GetUseJitteredProjectionForTransparent() const { return m_UseJitteredProjectionForTransparent; }
    void SetUseJitteredProjectionForTransparent(bool value) { m_UseJitteredProjectionForTransparent = value; }
    const float* GetLayerCullDistances() const { return m_Settings.layerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    int GetTransparencySortMode() const { return m_Settings.transparencySortMode; }
    void SetTransparencySortMode(int mode);
    const Vector3f& GetTransparencySortAxis() const { return m_Settings.transparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis);
    void ResetTransparencySortSettings() { m_Settings.implicitTransparencySort = true; }
    int GetOpaqueSortMode() const { return m_Settings.opaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_Settings.opaqueSortMode = mode; }
    float GetDepth() const { return m_Settings.m_Depth; }
    // Enabled, on a game object active in the hierarchy.
    bool IsEnabledAndActive() const;
    // What the camera registry lists of it: its id, its depth, whether it
    // renders into a texture.
    CameraListEntry GetListEntry() const;
    void SetDepth(float depth);
    // Bit 0 depth, 1 depth and normals, 2 motion vectors (needs bit 0).
    int GetDepthTextureMode() const { return m_Settings.depthTextureMode; }
    void SetDepthTextureMode(int mode);
    int GetTargetDisplay() const { return m_Settings.m_TargetDisplay; }
    void SetTargetDisplay(int display);
    const Rectf& GetNormalizedViewportRect() const { return m_Settings.m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetPixelRect(const Rectf& rect);
    const Vector3f& GetVelocity() const { return m_Settings.velocity; }
    void UpdateVelocity();

    // Targets.
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffersImpl(int count, const RenderBuffer* colors, const RenderBuffer& depth);
    void ApplyTargetBuffers(RenderTexture* texture, int count, RenderSurface* const* surfaces, RenderSurface* depth,
                            RenderTexture* const* textures);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    RenderSurface* const* GetTargetColorSurfaces() const { return m_Settings.targetColorSurfaces; }
    int GetTargetColorSurfaceCount() const { return m_Settings.targetColorSurfaceCount; }
    RenderSurface* GetTargetDepthSurface() const { return m_Settings.targetDepthSurface; }
    RenderTexture* GetFirstTargetBufferTexture() const { return m_Settings.targetSurfaceTextures[0]; }
    static void OnRenderTextureReleased(RenderTexture& texture);
    static void OnRenderSurfaceReleased(RenderSurface* surface, RenderTexture* texture);

    Shader* GetReplacementShader() const;
    const String& GetReplacementTag() const { return m_Settings.replacementTag; }
    void SetReplacementShader(Shader* shader, const char* tag = "");
    void ResetReplacementShader();

    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    void SetCulling(bool value) { m_IsCulling = value; }
    // The one-frame renderers drawn for this camera only; null until the first.
    IntermediateRendererList* GetOwnIntermediateRenderers() const { return m_OwnIntermediateRenderers; }
    void SetOwnIntermediateRenderers(IntermediateRendererList* list) { m_OwnIntermediateRenderers = list; }
    bool IsValid() const;
    void CopyFrom(const Camera& other);

    void AddRenderCallback(void (*function)(Camera&, void*), void* userData, int kind);
    void RemoveRenderCallback(void (*function)(Camera&, void*), void* userData, int kind);
    void InvokeRenderCallbacks(int kind);

    // The built-in render loop state, with the two image-effect lists.
    CameraRenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    bool HasImageEffects() const;
    ShadowMapCache& GetShadowMapCache() const { return *m_ShadowMapCache; }
    RenderEventCommandBuffers& GetRenderEvents() { return m_RenderEvents; }
    // Runs the command buffers of one camera event.
    void ExecuteRenderEvent(int event, ShaderGlobalState& context, RenderNodeQueue* queue);
    RenderTexture* GetDepthTextureTemp() const { return m_DepthTextureTemp; }
    // The camera's built-in render texture of a command-buffer target type:
    // 1 the texture bound as colour target 0, 2 the target texture, 4 the
    // depth-normals texture of the current render; the render loops here
    // register none of the other types, which answer null.
    RenderTexture* GetBuiltinRenderTexture(int type) const;

    // The camera-side steps of a render (main thread); the render itself is
    // the render loops' (CameraRendering).
    void Clear(bool colorOnly = false);
    void RenderSkybox(ShaderGlobalState& context);
    std::vector<String> GetCameraBufferWarnings() const;
    // The state a render keeps on the camera while it runs.
    void SetRendering(bool value) { m_IsRendering = value; }
    void SetDeviceWorldToClipMatrix(const Matrix4x4f& matrix) { m_DeviceWorldToClip = matrix; }
    void SetDepthTextureTemp(RenderTexture* texture) { m_DepthTextureTemp = texture; }
    RenderTexture* GetDepthNormalsTextureTemp() const { return m_DepthNormalsTextureTemp; }
    void SetDepthNormalsTextureTemp(RenderTexture* texture) { m_DepthNormalsTextureTemp = texture; }
    // The skybox material the camera clears to: its enabled Skybox's, else
    // the render settings'.
    class Material* GetSkyboxMaterial() const;

    // Renders on request (CameraExplicitRendering.cpp): a script's render,
    // the per-eye render of a VR-driven camera, the six faces of a cubemap.
    void RenderFromScript(uint32_t flags, Shader* replacementShader, const char* replacementTag);
    void RenderWithCull(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags);
    void RenderWithLoop(CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
                        uint32_t flags);
    void RenderStereo(uint32_t flags, uint32_t cullFlags, CameraEyeRenderFunction render, void* userData);
    bool RenderToCubemap(Texture* target, int faceMask, uint32_t cullWord1, uint32_t cullWord2);
    void SaveRenderState(SavedRenderState& state, ShaderGlobalState& context) const;
    void RestoreRenderState(const SavedRenderState& state, ShaderGlobalState& context);
    static void ClearWithSkybox(bool clearDepth, Camera* camera);

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // Inside a stereo render: the matrix the camera had before its eyes
    // replaced it; else GetWorldToCameraMatrix.
    const Matrix4x4f& GetStereoBaseWorldToCameraMatrix() const
    {
        return m_StereoIntoTexture ? m_StereoBaseWorldToCamera : GetWorldToCameraMatrix();
    }
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    Matrix4x4f CalculateProjection(float nearPlane, float farPlane, float fieldOfView, float aspect) const;
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    Matrix4x4f GetNonObliqueProjectionMatrix(float nearPlane) const;
    const Matrix4x4f& GetStereoViewMatrix(int eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int eye) const;
    const Matrix4x4f& GetStereoWorldToClipMatrix(int eye) const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    void SetStereoViewMatrix(int eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix);
    void ResetStereoViewMatrices() { m_Settings.implicitStereoView = true; }
    void ResetStereoProjectionMatrices() { m_Settings.implicitStereoProjection = true; }
    void SaveMatrices(CameraSavedMatrices& record) const;
    void RestoreMatrices(const CameraSavedMatrices& record);
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    const Matrix4x4f& GetDeviceWorldToClipMatrix() const { return m_DeviceWorldToClip; }

    // Stereo and aspect.
    bool IsStereoEnabled() const;
    int GetStereoRenderingMode() const;
    float GetAspect() const;
    void ResetAspect();

    // Viewport.
    Rectf GetTargetRect() const;
    Rectf GetPixelRect() const;
    RectInt GetScreenViewportRect() const;
    Rectf GetRenderRect() const;

    // Conversions.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    void ScreenPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const;
    void ViewportPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const;
    void CalculateFrustumCorners(const Rectf& viewport, float z, int eye, Vector3f out[4]) const;
    Vector3f ViewportToCameraPoint(const Vector3f& v) const;
    float GetFarPlaneWorldWidth() const;

    // Culling set-up (the planes use F as far distance; farOffset is the far
    // plane's construction offset).
    void CalculateFrustumPlanes(const Matrix4x4f& worldToClip, float farDistance, bool force, Plane planes[6],
                                float& farOffset) const;
    void BuildCullSetup(CameraCullSetup& setup) const;

    // Render set-up.
    CameraMatrices GetRenderMatrices() const;
    void SetupRender(ShaderGlobalState& context, const CameraMatrices& matrices, uint32_t flags);
    void SetupRenderDefault(ShaderGlobalState& context, uint32_t flags);
    void SetupCurrent(ShaderGlobalState& context);
    // True when the bound first colour surface is the back buffer.
    bool BindTarget();
    void SetCameraShaderVariables(ShaderGlobalState& context, const CameraMatrices& matrices) const;
    void SetupStereoEyes(GfxDevice& device, ShaderGlobalState& context, uint32_t flags);
    void EndStereoEyes(GfxDevice& device, ShaderGlobalState& context, uint32_t flags);

    static void RegisterClass(TypeRegistry& registry);
    static void InitializeClass();
    // Every constructed camera, from construction to BeforeDestroy.
    static const DynamicArray<Camera*>& GetConstructedCameras();

private:
    bool IsVRDriven() const;
    void MarkProjectionDirty();
    void ResetAspectIfImplicit();
    bool IsInRegistry() const;

    CameraSettingsRecord m_Settings;
    bool m_IsRendering = false;
    bool m_StereoIntoTexture = false;
    // The world-to-camera matrix the eyes of a stereo render start from (the
    // render sets each eye's own on the camera in turn).
    Matrix4x4f m_StereoBaseWorldToCamera;
    bool m_IsCulling = false;
    bool m_HasExplicitNonJitteredProjection = false;
    bool m_UseJitteredProjectionForTransparent = true;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    DynamicArray<CameraRenderCallback> m_RenderCallbacks;
    CameraRenderLoop* m_RenderLoop = nullptr;
    ShadowMapCache* m_ShadowMapCache = nullptr;
    void LeaveSharedLists();
    // Set once the camera has left the constructed list and the LOD states.
    bool m_LeftSharedLists = false;
    RenderEventCommandBuffers m_RenderEvents{RenderEventCommandBuffers::kCameraEventCount};
    RenderTexture* m_DepthTextureTemp = nullptr;
    RenderTexture* m_DepthNormalsTextureTemp = nullptr;
    Matrix4x4f m_DeviceWorldToClip;
    Matrix4x4f m_NonJitteredProjection;
    IntermediateRendererList* m_OwnIntermediateRenderers = nullptr;
};

// The camera of the first game object tagged "MainCamera" whose camera is
// enabled, or null.
Camera* FindMainCamera();
