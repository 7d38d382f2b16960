// Rendering one culled camera: the script hooks around it, the depth
// textures, the built-in render loop, flares, image effects, the GUI layer,
// the camera events and the clean-up; and the cull's shared frame data.

#include "Runtime/Rendering/Lighting/RendererFrameUpdate.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/Effects/FlareLayer.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/ScreenGUI/GUILayer.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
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
// Renders one culled camera from the pre-render hooks to the clean-up. Render guards against
// re-entry, runs the hooks, prepares the frame data, and draws the depth textures, the render
// loop, flares, image effects and GUI layer in that order. The frame data is built once per cull
// result by PrepareSharedRenderData, and the later passes get the same block. Depth textures stay
// attached to the camera until CleanupAfterRendering gives them back to the pool. A scripted
// pipeline may take the camera, in which case the built-in drawing is skipped.
constexpr uint32_t kHideFlagRendering = 0x40;
constexpr int kDepthFormat24 = 2;
constexpr int kColorFormatDepth = 1;
constexpr int kColorFormatARGB32 = 0;
constexpr const char* kSoftParticlesKeyword = "SOFTPARTICLES_ON";
// The device clear mask of colour, depth and stencil.
constexpr uint32_t kClearAll = 1 | 2 | 4;

// The default render loop: the built-in loop with the camera's own state.
class BuiltinRenderLoopFunction final : public CameraRenderLoopFunction
{
public:
    void Run(Camera& camera, int renderingPath, CullResults* cullResults) override
    {
        // A null cull result draws nothing, since the loop needs the results by reference.
        if (cullResults != nullptr)
            DoRenderLoop(camera.GetRenderLoop(), renderingPath, *cullResults, &camera.GetShadowMapCache(), false);
    }
};

// The method is picked by a pointer to a member of the class table, so this one function serves
// both the pre-render and the post-render callback.
void FireManagedCameraCallback(ScriptingMethod CommonScriptingClasses::*field, Camera& camera)
{
    // Each missing piece, from the script runtime to the class table to the method itself, ends
    // the call quietly, so a player without scripts still renders.
    if (!IsMonoLoaded())
        return;
    const CommonScriptingClasses* classes = PeekCommonScriptingClasses();
    if (classes == nullptr || (classes->*field).IsNull())
        return;
    ManagedCall call(classes->*field);
    call.AddObject(GetScriptingWrapper(&camera));
    call.InvokeIgnoringException();
}

// The registry keeps the state as an untyped pointer. The result can be null, so callers test it
// before use.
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
    // Instanced stereo draws both eyes in one go and so needs an array texture; other cameras get
    // a plain 2D one of the same formats.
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

// Takes the pointer by reference and clears it even when there is no pool, so the same variable
// cannot release its texture twice.
void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
    texture = nullptr;
}

// Both names get the same texture, so a shader reading either one samples the pass that was just
// drawn.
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

// Created on the first call and kept for the life of the program, so Render can hold a reference
// to it without owning it.
CameraRenderLoopFunction& GetDefaultCameraRenderLoopFunction()
{
    static BuiltinRenderLoopFunction s_Default;
    return s_Default;
}

// The first call for a cull result builds the block; later ones return it from the test below.
// Render, DoRender and the depth passes can therefore all call this without an agreed order, and
// must not keep the reference longer than the cull result keeps the block.
CameraFrameShared& PrepareSharedRenderData(CullResults& cullResults)
{
    if (cullResults.sharedRenderData != nullptr)
        return *cullResults.sharedRenderData;
    CameraFrameShared* shared = CreateCameraFrameShared();
    if (shared == nullptr)
    {
        // Temporary job memory ran out: the frame's data comes from the heap.
        shared = new CameraFrameShared();
        // The flag records where the block came from, because memory from new cannot be given back
        // to the job allocator.
        shared->fromHeap = true;
    }
    cullResults.sharedRenderData = shared;
    // The node queue is filled first because the probe anchors and the light lists below are
    // computed from it.
    RenderNodeQueue::Prepare(cullResults.output, 0, shared->nodeQueue);
    if (const ReflectionProbeRegistry* probes = GetReflectionProbeRegistry())
    {
        shared->reflectionProbes = probes->GetCullingData();
        shared->hasReflectionProbes = true;
        ComputeReflectionProbeAnchors(shared->nodeQueue);
    }
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        shared->proxyVolumes = volumes->GetRecords();
    // Light culling ran to its end inside the cull; copy its records.
    const ActiveLights& culled = cullResults.activeLights;
    ActiveLights& lights = shared->lights;
    // Every copied record with light data takes a reference of its own, so the frame's lights do
    // not depend on how long the cull's records live.
    for (size_t i = 0; i < culled.Size(); ++i)
    {
        lights.Append() = culled[i];
        if (culled[i].lightData != nullptr)
            culled[i].lightData->AddRef();
    }
    // The loop copies only the records. Totals and flags are copied one by one, so a field added
    // to ActiveLights that the passes read needs a line here as well.
    lights.hasMainLight = culled.hasMainLight;
    lights.numDirLights = culled.numDirLights;
    lights.numOnscreenSpotLights = culled.numOnscreenSpotLights;
    lights.numOnscreenPointLights = culled.numOnscreenPointLights;
    lights.numOffscreenSpotLights = culled.numOffscreenSpotLights;
    lights.numOffscreenPointLights = culled.numOffscreenPointLights;
    lights.hasDirectionalShadowLights = culled.hasDirectionalShadowLights;
    lights.hasDirectionalShadowMask = culled.hasDirectionalShadowMask;
    lights.hasOnscreenShadowMask = culled.hasOnscreenShadowMask;
    // Runs after the copy because the lists are built against the frame's own lights, not the
    // cull's. They are marked complete straight afterwards.
    ScheduleRendererLightLists(cullResults.scene.renderingPath, shared->nodeQueue, lights, GetGraphicsCaps().maxMRTs,
                               shared->lightLists);
    shared->lightLists.complete = true;

    CameraFrameLighting& lighting = shared->lighting;
    // Points into the same shared block, so the lighting record is valid just as long as the block
    // is.
    lighting.lights = &shared->lights;
    lighting.hasMainLight = lights.hasMainLight;
    // The main light, if there is one, is record 0 of the light list; -1 says there is none.
    lighting.mainLightIndex = lights.hasMainLight ? 0 : -1;
    lighting.hasDirectionalShadowLights = lights.hasDirectionalShadowLights;
    lighting.directionalShadowMask = lights.hasDirectionalShadowMask;
    lighting.onscreenShadowMask = lights.hasOnscreenShadowMask;
    // Without shadow cull data these fields keep the values they were constructed with.
    if (cullResults.hasShadowCullData)
    {
        shared->shadowCull = cullResults.shadowCullData;
        shared->hasShadowCull = true;
        lighting.shadowFadeCenter = cullResults.shadowCullData.fadeSphereCenter;
        lighting.sphericalShadowFade = cullResults.shadowCullData.useFadeSphere;
        lighting.shadowDistance = cullResults.shadowCullData.shadowDistance;
    }
    if (const RenderSettings* settings = GetRenderSettings())
        shared->settings.fog = settings->m_Fog;
    return *shared;
}

// A return before SetRendering(true) leaves the camera as it was. Any return after it has to clear
// that flag again, or the camera would be refused at its next render.
void CameraRendering::Render(Camera& camera, CullResults& cullResults, ShaderGlobalState& context,
                             const CameraMatrices* matrices, uint32_t flags, CameraRenderLoopFunction* renderLoop,
                             ScriptedCameraRender scripted)
{
    if (!camera.IsValid() || !cullResults.valid)
        return;
    // A hook run by a render can ask for the same camera again; the flag set below stops that
    // inner call with a warning.
    if (camera.IsRendering())
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            &camera);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The frame is begun only if nobody has done so, so several cameras can share one; it is not
    // ended here.
    if (!device->IsInsideFrame())
        device->BeginFrame();
    camera.SetRendering(true);

    // A render with replacement shaders runs no pre-render hooks, and AfterRender makes the same
    // test for the post-render ones.
    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        // The flag is set only while the hooks run, and a camera that already had it keeps it:
        // flags of 0x01 become 0x41 and go back to 0x01, while 0x41 stays 0x41.
        const bool hadFlag = (camera.GetHideFlags() & kHideFlagRendering) != 0;
        camera.SetHideFlags(camera.GetHideFlags() | kHideFlagRendering);
        if (GameObject* gameObject = camera.GetGameObject())
            gameObject->SendMessage(kOnPreRender);
        FireManagedCameraCallback(&CommonScriptingClasses::Camera_FireOnPreRender, camera);
        if (!hadFlag)
            camera.SetHideFlags(camera.GetHideFlags() & ~kHideFlagRendering);
    }
    // A hook may have changed the camera so that it can no longer render. Only the rendering flag
    // needs undoing, since the frame data has not been prepared yet.
    if (!camera.IsValid())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", &camera);
        camera.SetRendering(false);
        return;
    }
    // Comes after the hooks, so that what scripts changed there reaches the renderers, and before
    // the frame data, whose node queue is made from them.
    UpdateRenderersForRendering();

    PrepareSharedRenderData(cullResults);
    camera.SetCurrentTargetTexture(camera.GetTargetTexture());

    // The explicit matrices are read only by a scriptable pipeline, which
    // sets its cameras up itself.
    (void)matrices;
    CameraRenderLoopFunction& loop = renderLoop != nullptr ? *renderLoop : GetDefaultCameraRenderLoopFunction();
    // The scripted pipeline takes an array of cameras; this pointer's address serves as an array
    // of one. A camera of type 4 is not offered to it.
    Camera* self = &camera;
    // The scripted pipeline, when one is installed and takes the camera.
    const bool taken = scripted != nullptr && camera.GetCameraType() != 4 && scripted(&self, 1);
    // A disabled camera rendered without the explicit flag still draws its scene, but gets no
    // flares, image effects, GUI layer or final event.
    const bool drawsExtras = (flags & kRenderFlagExplicit) != 0 || camera.GetEnabled();
    if (!taken)
    {
        // The depth passes make their own textures the active target and set the camera up for
        // them, so they have to finish before SetupRenderDefault prepares the main drawing.
        RenderDepthTextures(camera, cullResults, context, flags);
        // Within a camera stack the drawing goes to the stack's target instead of the camera's
        // own; the own target is put back after the image effects.
        if (CameraStackState* stack = CurrentStackState())
            camera.SetCurrentTargetTexture(CameraStacks::GetStackTarget(*stack));
        camera.SetupRenderDefault(context, flags);
        DoRender(camera, cullResults, context, flags, loop);
    }
    if (drawsExtras && !taken)
    {
        // AfterRender has ended the stereo eyes by now, so they are set up again for flares and
        // image effects. Flares are left out under a replacement shader, while the effects still
        // run.
        camera.SetupStereoEyes(*device, context, flags);
        if (cullResults.replacementShader == nullptr)
            RenderFlares(camera, cullResults, context, flags);
        RenderImageEffects(camera, context, false);
        camera.EndStereoEyes(*device, context, flags);
    }

    camera.SetCurrentTargetTexture(camera.GetTargetTexture());
    camera.SetRendering(false);
    // The next render's motion vectors start from this view-projection.
    camera.SetDeviceWorldToClipMatrix(GetNonJitteredViewProjection(camera));
    // Unlike flares and image effects, this part also runs for a camera the scripted pipeline has
    // taken.
    if (drawsExtras)
    {
        if (cullResults.replacementShader == nullptr)
        {
            camera.SetupStereoEyes(*device, context, flags);
            RenderGUILayer(camera, context, flags);
            camera.EndStereoEyes(*device, context, flags);
        }
        // The last event gets an empty queue of its own rather than the frame's shared one.
        RenderNodeQueue queue(kMemTempJobAlloc);
        camera.ExecuteRenderEvent(kCameraEventAfterEverything, context, &queue);
    }
    // The jobs have to be done before the clean-up releases the loop context and the textures of
    // this render.
    cullResults.WaitForAllJobs();
    CleanupAfterRendering(camera, &cullResults);
}

void CameraRendering::DoRender(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags,
                               CameraRenderLoopFunction& renderLoop)
{
    // Tested again because the depth passes before this can run camera events.
    if (!camera.IsValid())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The loop context has to exist before the loop runs; CleanupAfterRendering releases it.
    CreateRenderLoopContext(camera, PrepareSharedRenderData(cullResults), camera.GetRenderLoop());
    camera.SetupStereoEyes(*device, context, flags);
    const CameraStackState* stack = CurrentStackState();
    const uint32_t clearFlags = camera.GetClearFlags();
    // Only the first camera of an intermediate or stereo stack with clear flags 3 or 4 takes over
    // the screen's content before drawing. With clear flags 2, or as the second camera of the
    // stack, it skips the grab.
    if (stack != nullptr && (stack->kind == kCameraStackIntermediate || stack->kind == kCameraStackStereo) &&
        stack->currentCamera == stack->firstCamera && (clearFlags == 3 || clearFlags == 4))
        CameraStacks::GrabScreenIntoIntermediate(camera);
    renderLoop.Run(camera, camera.GetRenderingPath(), &cullResults);
    // Also closes the stereo eyes opened above, so the two calls belong together.
    AfterRender(camera, context, flags);
}

// Runs right after the loop while the eyes are still open, so the post-render hooks come before
// flares and image effects.
void CameraRendering::AfterRender(Camera& camera, ShaderGlobalState& context, uint32_t flags)
{
    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        if (GameObject* gameObject = camera.GetGameObject())
            gameObject->SendMessage(kOnPostRender);
        FireManagedCameraCallback(&CommonScriptingClasses::Camera_FireOnPostRender, camera);
    }
    if ((flags & kRenderFlagReplacementShader) == 0)
        if (RealtimeGIInterface* gi = GetRealtimeGIInterface())
            gi->DrawGIDebugVisualisation();
    if (GfxDevice* device = GetGfxDevice())
    {
        camera.EndStereoEyes(*device, context, flags);
        // The loop may leave the winding inverted; resetting it keeps the next drawing from
        // culling the wrong faces.
        device->SetInvertedWorldWinding(false);
    }
    // Shader repairs queued up to here are handled once the loop's drawing is over.
    ProcessQueuedShaderRepairs();
}

// Works out which textures to draw as bits: 1 is the depth texture, 2 the depth-normals one. The
// camera's mode is the start, and the path and shadows then add or remove bits. A deferred camera
// with mode 2 goes to 3 and then to 1, so it draws depth alone.
void CameraRendering::RenderDepthTextures(Camera& camera, CullResults& cullResults, ShaderGlobalState& context,
                                          uint32_t flags)
{
    // The keyword lives in the shared context, so it is switched off first; otherwise an earlier
    // camera's setting would carry over.
    context.DisableKeyword(kSoftParticlesKeyword);
    const QualitySettings* quality = GetQualitySettings();
    const bool softParticles = !camera.GetOrthographic() && quality != nullptr && quality->GetCurrent().softParticles;
    int bits = camera.GetDepthTextureMode();
    const int path = camera.GetRenderingPath();
    const bool deferred = path == 2 || path == 3;
    // On the deferred path the keyword is set here, before the format check below that can end the
    // method early.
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
        // Cascaded directional shadows make a depth texture necessary even if the camera did not
        // ask for one: mode 0 becomes 1. Replacement shader renders are excepted.
        if (cascades && cullResults.replacementShader == nullptr &&
            cullResults.activeLights.hasDirectionalShadowLights && shadows)
            bits |= 1;
    }
    if (deferred)
    {
        if (deferredNativeDepth)
            bits &= ~1;
        // The deferred path never draws the depth-normals texture here, even when the camera asks
        // for it.
        bits &= ~2;
    }
    const bool canRenderDepth = caps.supportsRenderTextureFormat[kColorFormatDepth];
    if (bits == 0 || !canRenderDepth || !camera.IsValid())
        return;
    // Soft particles read the depth texture, so outside the deferred path the keyword is set only
    // when that pass is about to run.
    if (softParticles && (bits & 1) != 0)
        context.EnableKeyword(kSoftParticlesKeyword);
    bool rendered = false;
    if ((bits & 1) != 0)
    {
        RenderDepthTexture(camera, cullResults, context, flags);
        rendered = true;
    }
    if ((bits & 2) != 0)
    {
        RenderDepthNormalsTexture(camera, cullResults, context, flags);
        rendered = true;
    }
    GfxDevice* device = GetGfxDevice();
    // The depth passes leave their own texture active; on the OpenGL devices the camera's current
    // target is bound again here.
    if (rendered && device != nullptr && IsOpenGLFamily(device->GetRenderer()))
        RenderTexture::SetActive(camera.GetCurrentTargetTexture());
}

namespace
{
// One camera depth pass: its texture (the camera keeps it for the render),
// clear colour, events and global names.
struct CameraDepthPassDesc
{
    int colorFormat;
    const char* name;
    ColorRGBA clearColor;
    int beforeEvent, afterEvent;
    const char* globalName;
    const char* lastGlobalName;
    // Member pointers to the camera's slot for this texture let the same render and release code
    // serve both passes.
    RenderTexture* (Camera::*getTexture)() const;
    void (Camera::*setTexture)(RenderTexture*);
};

// The clear colour of 1 matches the depth value of 1.0 that RenderDepthPass clears to.
const CameraDepthPassDesc kDepthPass{kColorFormatDepth,
                                     "Camera DepthTexture",
                                     ColorRGBA(1, 1, 1, 1),
                                     kCameraEventBeforeDepthTexture,
                                     kCameraEventAfterDepthTexture,
                                     "_CameraDepthTexture",
                                     "_LastCameraDepthTexture",
                                     &Camera::GetDepthTextureTemp,
                                     &Camera::SetDepthTextureTemp};
const CameraDepthPassDesc kDepthNormalsPass{kColorFormatARGB32,
                                            "Camera DepthNormalsTexture",
                                            ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f),
                                            kCameraEventBeforeDepthNormalsTexture,
                                            kCameraEventAfterDepthNormalsTexture,
                                            "_CameraDepthNormalsTexture",
                                            "_LastCameraDepthNormalsTexture",
                                            &Camera::GetDepthNormalsTextureTemp,
                                            &Camera::SetDepthNormalsTextureTemp};

// Gives the pass's texture of the camera back to the pool.
void ReleaseDepthPassTexture(Camera& camera, const CameraDepthPassDesc& desc)
{
    // The local pointer comes back null and is stored in the slot, so releasing an empty slot does
    // nothing and calling this twice is harmless.
    RenderTexture* texture = (camera.*desc.getTexture)();
    ReleaseTemporary(texture);
    (camera.*desc.setTexture)(texture);
}

// The frame shared by both depth passes; only the draw call differs. It is a plain function
// pointer, so anything extra it needs travels through drawData.
void RenderDepthPass(Camera& camera, const CameraDepthPassDesc& desc, CullResults& cullResults,
                     ShaderGlobalState& context, uint32_t flags,
                     void (*draw)(CullResults&, CameraFrameShared&, ShaderGlobalState&, void*), void* drawData)
{
    // A texture still in the slot from an earlier pass goes back to the pool first, since the slot
    // is overwritten below.
    ReleaseDepthPassTexture(camera, desc);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The result is stored even when it is null, so the slot never holds a texture that was
    // released. Without a texture the pass ends before its events and leaves the global names
    // untouched.
    RenderTexture* texture = GetDepthPassTexture(desc.colorFormat, flags, desc.name);
    (camera.*desc.setTexture)(texture);
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture);
    device->Clear(kClearAll, &desc.clearColor, 1.0f, 0);
    // Follows the binding and clearing of the texture, so the camera's matrices are set up for
    // this target before the eyes and the first event.
    camera.SetupRender(context, camera.GetRenderMatrices(), 0);
    camera.SetupStereoEyes(*device, context, flags);
    CameraFrameShared& shared = PrepareSharedRenderData(cullResults);
    camera.ExecuteRenderEvent(desc.beforeEvent, context, &shared.loopQueue);
    draw(cullResults, shared, context, drawData);
    camera.EndStereoEyes(*device, context, flags);
    device->SetInvertedWorldWinding(false);
    // The names are bound after the drawing and before the closing event, so command buffers
    // attached to that event can already sample the texture.
    SetGlobalTexturePair(context, desc.globalName, desc.lastGlobalName, texture);
    camera.ExecuteRenderEvent(desc.afterEvent, context, &shared.loopQueue);
}
} // namespace

void CameraRendering::RenderDepthTexture(Camera& camera, CullResults& cullResults, ShaderGlobalState& context,
                                         uint32_t flags)
{
    // The lambda captures nothing, as it must to convert to the function pointer; the replacement
    // shader and tag therefore come from the cull results it is handed.
    auto draw = [](CullResults& results, CameraFrameShared& shared, ShaderGlobalState& passContext, void*)
    {
        ReplacementShaderRecord replacement;
        replacement.shader = results.replacementShader;
        replacement.tagID = results.replacementTagID;
        RenderLoopPassesSeam()->RenderCameraDepthOnly(shared, replacement, false, passContext);
    };
    RenderDepthPass(camera, kDepthPass, cullResults, context, flags, draw, nullptr);
}

void CameraRendering::RenderDepthNormalsTexture(Camera& camera, CullResults& cullResults, ShaderGlobalState& context,
                                                uint32_t flags)
{
    // Looked up before the pass begins: without the shader the method returns with the camera's
    // slot, the events and the global names as they were.
    Shader* shader = GetEnabledBuiltinShader(kBuiltinShaderDepthNormals);
    if (shader == nullptr)
        return;
    // The shader arrives through the untyped pointer because a lambda with captures would not
    // convert to the pass's function pointer.
    auto draw = [](CullResults&, CameraFrameShared& shared, ShaderGlobalState& passContext, void* data) {
        RenderLoopPassesSeam()->RenderCameraDepthNormals(shared, static_cast<Shader*>(data), "RenderType", passContext);
    };
    RenderDepthPass(camera, kDepthNormalsPass, cullResults, context, flags, draw, shader);
}

void CameraRendering::RenderFlares(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    GameObject* gameObject = camera.GetGameObject();
    // Halos are drawn for any camera that gets here, while lens flares also need an enabled flare
    // layer on the camera's own object.
    const FlareLayer* flareLayer = gameObject != nullptr ? gameObject->FindComponent<FlareLayer>() : nullptr;
    const bool showsFlares = flareLayer != nullptr && flareLayer->GetEnabled();
    // Draws for one view. The device's view matrix is set first, and the same matrix goes to halos
    // and flares so that they agree on it.
    const auto draw = [&](const Matrix4x4f& view)
    {
        device->SetViewMatrix(&view);
        GetHaloManager().RenderHalos(cullResults.replacementShader, context, view);
        if (showsFlares)
            FlareManager::Get().RenderFlares(view, context);
    };
    // Each eye is drawn separately with its own view: eyes 0 and 1 select the values 1 and 2, and
    // after the loop 3, which is 1 | 2, is set for the drawing that follows.
    if ((flags & kRenderFlagAnyStereo) != 0)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device->SetStereoActiveEye(eye + 1);
            draw(camera.GetStereoViewMatrix(eye));
        }
        device->SetStereoActiveEye(3);
    }
    else
        draw(camera.GetWorldToCameraMatrix());
}

// The component on the camera only decides whether anything is drawn; the static Render works from
// the camera's pixel rectangle and culling mask. The flags are not read.
void CameraRendering::RenderGUILayer(Camera& camera, ShaderGlobalState& context, uint32_t)
{
    GameObject* gameObject = camera.GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->FindComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled())
        return;
    GUILayer::Render(camera.GetPixelRect(), camera.GetCullingMask(), context);
}

// Gives back what the render borrowed. The cull results may be null, in which case the temporaries
// of the lights' command buffers and of the camera's events are left alone.
void CameraRendering::CleanupAfterRendering(Camera& camera, CullResults* cullResults)
{
    if (cullResults != nullptr)
    {
        for (const ShadowCasterCullRecord& record : cullResults->shadowCasterRecords)
        {
            const size_t index = static_cast<size_t>(record.activeLightIndex);
            // The record's index is signed and is checked for a negative value as well as against
            // the size, so with three lights only 0 to 2 get through and -1 is skipped.
            if (record.activeLightIndex >= 0 && index < cullResults->activeLights.Size())
                if (SharedLightData* light = cullResults->activeLights[index].lightData)
                    light->m_CommandBuffers.ReleaseTemporaries();
        }
        camera.GetRenderEvents().ReleaseTemporaries();
    }
    // The counterpart of CreateRenderLoopContext in DoRender.
    ReleaseRenderLoopContext(camera.GetRenderLoop());
    ReleaseDepthPassTexture(camera, kDepthPass);
    ReleaseDepthPassTexture(camera, kDepthNormalsPass);
    // A stereo camera keeps the temporaries of its shadow map cache beyond this render; any other
    // camera returns them now.
    if (!camera.IsStereoEnabled())
        camera.GetShadowMapCache().ReleaseTemporaries();
}
