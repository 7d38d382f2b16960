// Rendering one culled camera: the script hooks around it, the depth
// textures, the built-in render loop, flares, image effects, the GUI layer,
// the camera events and the clean-up; and the camera-side steps the render
// loops call (clearing, the skybox).

#include <cmath>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/Effects/FlareLayer.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/GUILayer.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Lighting/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderRepairQueue.h"

namespace
{
constexpr uint32_t kHideFlagRendering = 0x40;
constexpr int kDepthFormat24 = 2;
constexpr int kColorFormatDepth = 1;
constexpr int kColorFormatARGB32 = 0;
constexpr const char* kSoftParticlesKeyword = "SOFTPARTICLES_ON";
// Device clear mask bits.
constexpr uint32_t kClearColor = 1, kClearDepth = 2, kClearStencil = 4;
constexpr uint32_t kClearAll = kClearColor | kClearDepth | kClearStencil;
constexpr uint32_t kClearDepthStencil = kClearDepth | kClearStencil;

// The default render loop: the built-in loop with the camera's own state.
class BuiltinRenderLoopFunction final : public CameraRenderLoopFunction
{
public:
    void Run(Camera& camera, int renderingPath, CullResults* cullResults) override
    {
        if (cullResults != nullptr)
            DoRenderLoop(camera.GetRenderLoop(), renderingPath, *cullResults, &camera.GetShadowMapCache(), false);
    }
};

void FireManagedCameraCallback(ScriptingMethod CommonScriptingClasses::*field, Camera& camera)
{
    if (!IsMonoLoaded())
        return;
    const CommonScriptingClasses* classes = PeekCommonScriptingClasses();
    if (classes == nullptr || (classes->*field).IsNull())
        return;
    ManagedCall call(classes->*field);
    call.AddObject(GetScriptingWrapper(&camera));
    call.InvokeIgnoringException();
}

CameraStackState* CurrentStackState()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
}

bool IsOpenGLFamily(GraphicsApiKind kind)
{
    return kind == kGfxApiOpenGLES2 || kind == kGfxApiOpenGLES3 || kind == kGfxApiOpenGLCore;
}

// A temporary texture of camera size for a depth pass; null when the pool
// gives none.
RenderTexture* GetDepthPassTexture(int colorFormat, uint32_t flags, const char* name)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    const bool instanced = (flags & kRenderFlagInstancedStereo) != 0;
    RenderTexture* texture =
        instanced ? pool->GetTemporaryDesc(-1, -1, kDepthFormat24, colorFormat, kTempRT2DArray, 2, 0,
                                           pool->GetDefaultVRUsage(), 1)
                  : pool->GetTemporary(-1, -1, kDepthFormat24, colorFormat, 0, 0, pool->GetDefaultVRUsage(), 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    return texture;
}

void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
    texture = nullptr;
}

void SetGlobalTexturePair(ShaderGlobalState& context, const char* name, const char* lastName, RenderTexture* texture)
{
    for (const char* property : {name, lastName})
    {
        FastPropertyName id;
        id.Init(property);
        context.properties.SetTexture(id, texture);
    }
}
} // namespace

CameraRenderLoopFunction& GetDefaultCameraRenderLoopFunction()
{
    static BuiltinRenderLoopFunction s_Default;
    return s_Default;
}

CameraFrameShared& CullResults::PrepareSharedRenderData()
{
    if (sharedRenderData != nullptr)
        return *sharedRenderData;
    CameraFrameShared* shared = CreateCameraFrameShared();
    if (shared == nullptr)
    {
        // Temporary job memory ran out: the frame's data comes from the heap.
        shared = new CameraFrameShared();
        shared->fromHeap = true;
    }
    sharedRenderData = shared;
    RenderNodeQueue::Prepare(output, 0, shared->nodeQueue);
    if (const ReflectionProbeRegistry* probes = GetReflectionProbeRegistry())
    {
        shared->reflectionProbes = probes->GetCullingData();
        shared->hasReflectionProbes = true;
        ComputeReflectionProbeAnchors(shared->nodeQueue);
    }
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        shared->proxyVolumes = volumes->GetRecords();
    // Light culling ran to its end inside the cull; copy its records.
    ActiveLights& lights = shared->lights;
    for (size_t i = 0; i < activeLights.Size(); ++i)
    {
        lights.Append() = activeLights[i];
        if (activeLights[i].lightData != nullptr)
            activeLights[i].lightData->AddRef();
    }
    lights.hasMainLight = activeLights.hasMainLight;
    lights.numDirLights = activeLights.numDirLights;
    lights.numOnscreenSpotLights = activeLights.numOnscreenSpotLights;
    lights.numOnscreenPointLights = activeLights.numOnscreenPointLights;
    lights.numOffscreenSpotLights = activeLights.numOffscreenSpotLights;
    lights.numOffscreenPointLights = activeLights.numOffscreenPointLights;
    lights.hasDirectionalShadowLights = activeLights.hasDirectionalShadowLights;
    lights.hasDirectionalShadowMask = activeLights.hasDirectionalShadowMask;
    lights.hasOnscreenShadowMask = activeLights.hasOnscreenShadowMask;
    ScheduleRendererLightLists(scene.renderingPath, shared->nodeQueue, lights, GetGraphicsCaps().maxMRTs,
                               shared->lightLists);
    shared->lightLists.complete = true;

    CameraFrameLighting& lighting = shared->lighting;
    lighting.lights = &shared->lights;
    lighting.hasMainLight = lights.hasMainLight;
    lighting.mainLightIndex = lights.hasMainLight ? 0 : -1;
    lighting.hasDirectionalShadowLights = lights.hasDirectionalShadowLights;
    lighting.directionalShadowMask = lights.hasDirectionalShadowMask;
    lighting.onscreenShadowMask = lights.hasOnscreenShadowMask;
    if (hasShadowCullData)
    {
        shared->shadowCull = shadowCullData;
        shared->hasShadowCull = true;
        lighting.shadowFadeCenter = shadowCullData.fadeSphereCenter;
        lighting.sphericalShadowFade = shadowCullData.useFadeSphere;
        lighting.shadowDistance = shadowCullData.shadowDistance;
    }
    if (const RenderSettings* settings = GetRenderSettings())
        shared->settings.fog = settings->m_Fog;
    return *shared;
}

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

void Camera::Render(CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
                    uint32_t flags, CameraRenderLoopFunction* renderLoop)
{
    if (!IsValid() || !cullResults.valid)
        return;
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (!device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;

    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        const bool hadFlag = (GetHideFlags() & kHideFlagRendering) != 0;
        SetHideFlags(GetHideFlags() | kHideFlagRendering);
        if (GameObject* gameObject = GetGameObject())
            gameObject->SendMessage(kOnPreRender);
        FireManagedCameraCallback(&CommonScriptingClasses::Camera_FireOnPreRender, *this);
        if (!hadFlag)
            SetHideFlags(GetHideFlags() & ~kHideFlagRendering);
    }
    if (!IsValid())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", this);
        m_IsRendering = false;
        return;
    }
    UpdateRenderersForRendering();

    cullResults.PrepareSharedRenderData();
    m_CurrentTargetTexture = GetTargetTexture();

    // The explicit matrices are read only by a scriptable pipeline, which
    // sets its cameras up itself.
    (void)matrices;
    CameraRenderLoopFunction& loop = renderLoop != nullptr ? *renderLoop : GetDefaultCameraRenderLoopFunction();
    Camera* self = this;
    // The scripted pipeline, when one is installed and takes the camera.
    const bool scripted = m_Settings.cameraType != 4 && ScriptableCameraRenderSeam()->Render(&self, 1);
    const bool drawsExtras = (flags & kRenderFlagExplicit) != 0 || GetEnabled();
    if (!scripted)
    {
        RenderDepthTextures(cullResults, context, flags);
        if (CameraStackState* stack = CurrentStackState())
            m_CurrentTargetTexture = CameraStacks::GetStackTarget(*stack);
        SetupRenderDefault(context, flags);
        DoRender(cullResults, context, flags, loop);
    }
    if (drawsExtras && !scripted)
    {
        SetupStereoEyes(*device, context, flags);
        if (cullResults.replacementShader == nullptr)
            RenderFlares(cullResults, context, flags);
        RenderImageEffects(context, false);
        EndStereoEyes(*device, context, flags);
    }

    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    // The next render's motion vectors start from this view-projection.
    m_DeviceWorldToClip = GetNonJitteredViewProjection(*this);
    if (drawsExtras)
    {
        if (cullResults.replacementShader == nullptr)
        {
            SetupStereoEyes(*device, context, flags);
            RenderGUILayer(context, flags);
            EndStereoEyes(*device, context, flags);
        }
        RenderNodeQueue queue(kMemTempJobAlloc);
        ExecuteRenderEvent(kCameraEventAfterEverything, context, &queue);
    }
    cullResults.WaitForAllJobs();
    CleanupAfterRendering(&cullResults);
}

void Camera::DoRender(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags,
                      CameraRenderLoopFunction& renderLoop)
{
    if (!IsValid())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    CreateRenderLoopContext(*this, cullResults.PrepareSharedRenderData(), *m_RenderLoop);
    SetupStereoEyes(*device, context, flags);
    const CameraStackState* stack = CurrentStackState();
    if (stack != nullptr && (stack->kind == kCameraStackIntermediate || stack->kind == kCameraStackStereo) &&
        stack->currentCamera == stack->firstCamera && (m_Settings.m_ClearFlags == 3 || m_Settings.m_ClearFlags == 4))
        CameraStacks::GrabScreenIntoIntermediate(*this);
    renderLoop.Run(*this, GetRenderingPath(), &cullResults);
    AfterRender(context, flags);
}

void Camera::AfterRender(ShaderGlobalState& context, uint32_t flags)
{
    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        if (GameObject* gameObject = GetGameObject())
            gameObject->SendMessage(kOnPostRender);
        FireManagedCameraCallback(&CommonScriptingClasses::Camera_FireOnPostRender, *this);
    }
    if ((flags & kRenderFlagReplacementShader) == 0)
        if (RealtimeGIInterface* gi = GetRealtimeGIInterface())
            gi->DrawGIDebugVisualisation();
    if (GfxDevice* device = GetGfxDevice())
    {
        EndStereoEyes(*device, context, flags);
        device->SetInvertedWorldWinding(false);
    }
    ProcessQueuedShaderRepairs();
}

void Camera::Clear(bool colorOnly)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const uint32_t flags = m_Settings.m_ClearFlags;
    if (flags == 4)
        return;
    const bool skybox = GetSkyboxMaterial() != nullptr;
    ColorRGBA color = m_Settings.m_BackGroundColor;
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
    if (colorOnly)
        mask &= ~kClearDepthStencil;

    const RectInt rect = RectfToRectInt(GetRenderRect());
    const int stereoMode = device->GetSinglePassStereo() ? GetGraphicsCaps().stereoRenderingKind : 0;
    ShaderGlobalState* context = GetShaderGlobalState();
    const bool stereoKeyword = context != nullptr && context->IsKeywordEnabled("SORVI_SINGLE_PASS_STEREO");
    if (stereoMode != 0)
    {
        device->SetSinglePassStereo(0);
        if (stereoKeyword)
            context->DisableKeyword("SORVI_SINGLE_PASS_STEREO");
    }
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

void Camera::RenderDepthTextures(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    context.DisableKeyword(kSoftParticlesKeyword);
    const QualitySettings* quality = GetQualitySettings();
    const bool softParticles = !m_Settings.orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    int bits = m_Settings.depthTextureMode;
    const int path = GetRenderingPath();
    const bool deferred = path == 2 || path == 3;
    if (softParticles && deferred)
        context.EnableKeyword(kSoftParticlesKeyword);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // No device here gives the deferred path a native depth texture of its own.
    const bool deferredNativeDepth = false;
    if (deferred && !deferredNativeDepth)
        bits |= 1;
    if (!deferred)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        const bool cascades = settings != nullptr && settings->GetTierSettings().useCascadedShadowMaps;
        const bool shadows = quality != nullptr && quality->GetCurrent().shadows != 0;
        if (cascades && cullResults.replacementShader == nullptr &&
            cullResults.activeLights.hasDirectionalShadowLights && shadows)
            bits |= 1;
    }
    if (deferred)
    {
        if (deferredNativeDepth)
            bits &= ~1;
        bits &= ~2;
    }
    const bool canRenderDepth = caps.supportsRenderTextureFormat[kColorFormatDepth];
    if (bits == 0 || !canRenderDepth || !IsValid())
        return;
    if (softParticles && (bits & 1) != 0)
        context.EnableKeyword(kSoftParticlesKeyword);
    bool rendered = false;
    if ((bits & 1) != 0)
    {
        RenderDepthTexture(cullResults, context, flags);
        rendered = true;
    }
    if ((bits & 2) != 0)
    {
        RenderDepthNormalsTexture(cullResults, context, flags);
        rendered = true;
    }
    GfxDevice* device = GetGfxDevice();
    if (rendered && device != nullptr && IsOpenGLFamily(device->GetRenderer()))
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

// One camera depth pass: its texture, clear colour, events and global names.
struct CameraDepthPassDesc
{
    int colorFormat;
    const char* name;
    ColorRGBA clearColor;
    int beforeEvent, afterEvent;
    const char* globalName;
    const char* lastGlobalName;
};

namespace
{
const CameraDepthPassDesc kDepthPass{kColorFormatDepth,
                                     "Camera DepthTexture",
                                     ColorRGBA(1, 1, 1, 1),
                                     kCameraEventBeforeDepthTexture,
                                     kCameraEventAfterDepthTexture,
                                     "_CameraDepthTexture",
                                     "_LastCameraDepthTexture"};
const CameraDepthPassDesc kDepthNormalsPass{kColorFormatARGB32,
                                            "Camera DepthNormalsTexture",
                                            ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f),
                                            kCameraEventBeforeDepthNormalsTexture,
                                            kCameraEventAfterDepthNormalsTexture,
                                            "_CameraDepthNormalsTexture",
                                            "_LastCameraDepthNormalsTexture"};
} // namespace

void Camera::RenderDepthPass(const CameraDepthPassDesc& desc, RenderTexture*& texture, CullResults& cullResults,
                             ShaderGlobalState& context, uint32_t flags,
                             void (*draw)(CullResults&, CameraFrameShared&, ShaderGlobalState&, void*), void* drawData)
{
    ReleaseTemporary(texture);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    texture = GetDepthPassTexture(desc.colorFormat, flags, desc.name);
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture);
    device->Clear(kClearAll, &desc.clearColor, 1.0f, 0);
    SetupRender(context, GetRenderMatrices(), 0);
    SetupStereoEyes(*device, context, flags);
    CameraFrameShared& shared = cullResults.PrepareSharedRenderData();
    ExecuteRenderEvent(desc.beforeEvent, context, &shared.loopQueue);
    draw(cullResults, shared, context, drawData);
    EndStereoEyes(*device, context, flags);
    device->SetInvertedWorldWinding(false);
    SetGlobalTexturePair(context, desc.globalName, desc.lastGlobalName, texture);
    ExecuteRenderEvent(desc.afterEvent, context, &shared.loopQueue);
}

void Camera::RenderDepthTexture(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    auto draw = [](CullResults& results, CameraFrameShared& shared, ShaderGlobalState& passContext, void*)
    {
        ReplacementShaderRecord replacement;
        replacement.shader = results.replacementShader;
        replacement.tagID = results.replacementTagID;
        RenderLoopPassesSeam()->RenderCameraDepthOnly(shared, replacement, false, passContext);
    };
    RenderDepthPass(kDepthPass, m_DepthTextureTemp, cullResults, context, flags, draw, nullptr);
}

void Camera::RenderDepthNormalsTexture(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    Shader* shader = GetEnabledBuiltinShader(kBuiltinShaderDepthNormals);
    if (shader == nullptr)
        return;
    auto draw = [](CullResults&, CameraFrameShared& shared, ShaderGlobalState& passContext, void* data) {
        RenderLoopPassesSeam()->RenderCameraDepthNormals(shared, static_cast<Shader*>(data), "RenderType", passContext);
    };
    RenderDepthPass(kDepthNormalsPass, m_DepthNormalsTextureTemp, cullResults, context, flags, draw, shader);
}

void Camera::RenderFlares(CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    const FlareLayer* flareLayer = gameObject != nullptr ? gameObject->FindComponent<FlareLayer>() : nullptr;
    const bool showsFlares = flareLayer != nullptr && flareLayer->GetEnabled();
    const auto draw = [&](const Matrix4x4f& view)
    {
        device->SetViewMatrix(&view);
        GetHaloManager().RenderHalos(cullResults.replacementShader, context, view);
        if (showsFlares)
            FlareManager::Get().RenderFlares(view, context);
    };
    if ((flags & kRenderFlagAnyStereo) != 0)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device->SetStereoActiveEye(eye + 1);
            draw(GetStereoViewMatrix(eye));
        }
        device->SetStereoActiveEye(3);
    }
    else
        draw(GetWorldToCameraMatrix());
}

void Camera::RenderGUILayer(ShaderGlobalState& context, uint32_t)
{
    GameObject* gameObject = GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->FindComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled())
        return;
    GUILayer::Render(GetPixelRect(), GetCullingMask(), context);
}

void Camera::CleanupAfterRendering(CullResults* cullResults)
{
    if (cullResults != nullptr)
    {
        for (const ShadowCasterCullRecord& record : cullResults->shadowCasterRecords)
        {
            const size_t index = static_cast<size_t>(record.activeLightIndex);
            if (record.activeLightIndex >= 0 && index < cullResults->activeLights.Size())
                if (SharedLightData* light = cullResults->activeLights[index].lightData)
                    light->m_CommandBuffers.ReleaseTemporaries();
        }
        m_RenderEvents.ReleaseTemporaries();
    }
    ReleaseRenderLoopContext(*m_RenderLoop);
    ReleaseTemporary(m_DepthTextureTemp);
    ReleaseTemporary(m_DepthNormalsTextureTemp);
    if (!IsStereoEnabled())
        m_ShadowMapCache->ReleaseTemporaries();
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
    if (!msaaOff && m_Settings.m_AllowMSAA)
    {
        const int path = GetRenderingPath();
        if (path == 2 || path == 3)
            warnings.push_back(String("Deferred and MultisampleAntiAliasing is not supported. This camera will render "
                                      "without MSAA buffers. Disable Deferred if you want to use MSAA."));
    }
    const int hdrFormat = GetDefaultHDRRenderTextureFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (hdrFormat < 0 || hdrFormat >= kGraphicsCapsRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[hdrFormat])
        warnings.push_back(String("HDR RenderTexture format is not supported on this platform. This camera will "
                                  "render without HDR buffers."));
    return warnings;
}
