/*
 * Runs one camera's built-in render: it sorts the visible nodes into opaque and transparent lists,
 * draws them in a fixed order of passes and keeps the state those passes share. A render begins
 * with CreateRenderLoopContext, which stores a reference-counted context in the loop; DoRenderLoop
 * then fills that context and draws from it, and ReleaseRenderLoopContext drops the loop's
 * reference. The context in turn holds a reference on the cull's shared data, whose node queues it
 * points into. Forward, depth-only and motion vector draws go through RenderLoopPassesSeam, while
 * the prepass, deferred and depth-normals functions are called directly.
 */
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"

#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"
#include "Runtime/Rendering/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{

// Null when there is no registry or it has no current render state, so callers need a fallback.
CameraStackState* CurrentStackState()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
}

// Used for opaque, forward-only and transparent objects alike; the flags alone tell the pass which
// of these it draws.
void RenderForward(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects, CullResults& results,
                   bool opaque, bool disableDynamicBatching, bool clearCameraTarget, uint32_t renderFlags)
{
    RenderLoopPassesSeam()->RenderForwardObjects(context, objects, results, opaque, disableDynamicBatching,
                                                 clearCameraTarget, renderFlags);
}

// Binds a depth texture's colour surface with the depth surface of the
// camera's current target.
void BindWithCameraDepth(Camera& camera, RenderTexture& texture)
{
    // Sharing the camera's depth surface lets the objects be tested against depth already drawn
    // for the camera. With no target texture the back buffer's depth is used, and with no device
    // either the handle stays default-constructed.
    RenderSurfaceHandle colors[1] = {texture.GetColorSurface()};
    RenderSurfaceHandle depth;
    if (RenderTexture* current = camera.GetCurrentTargetTexture())
        depth = current->GetDepthSurface();
    else if (GfxDevice* device = GetGfxDevice())
        depth = device->GetBackBufferDepthSurface();
    RenderTexture* textures[1] = {&texture};
    RenderTexture::SetActiveTargets(1, colors, depth, textures, 0, -1, 0, 0);
}
} // namespace

bool DeviceSupportsRenderTextures()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture || caps.supportsRenderTextureFormat[kRTFormatARGB32];
}

SORVI_DEFINE_SEAM(RenderLoopPassesSeam, RenderLoopPassesInterface, NullRenderLoopPassesInterface, Rendering, kRequired)

CameraFrameShared* CreateCameraFrameShared()
{
    return NewLabelled<CameraFrameShared>(kMemTempJobAlloc);
}

// fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
// acquire-release order makes writes by earlier holders visible before the data is destroyed. The
// fromHeap flag must match how the data was allocated, because it picks the matching way to free
// it.
void CameraFrameShared::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (fromHeap)
        delete this;
    else
        DeleteLabelled(this, kMemTempJobAlloc);
}

RenderPassContext::RenderPassContext()
{
    worldToCamera.SetIdentity();
}

// Gives back the reference taken in CreateRenderLoopContext. Both queue pointers lead into the
// shared data, so they are valid only as long as the context holds it.
RenderPassContext::~RenderPassContext()
{
    if (shared != nullptr)
        shared->Release();
    opaqueObjects.ClearDealloc();
    transparentObjects.ClearDealloc();
}

void RenderPassContext::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteLabelled(this, kMemTempJobAlloc);
}

// Must run before the object lists are built, since they sort by the position, matrix, mode and
// axis stored here. A camera without a transform leaves cameraPosition as it was.
void RenderPassContext::SetupCameraData(bool skipCallbacks, bool replacementActive)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    if (Transform* transform = camera->GetTransform())
        cameraPosition = transform->GetPosition();
    renderRect = camera->GetRenderRect();
    const GraphicsSettings* settings = GetGraphicsSettings();
    if (camera->GetSettings().implicitTransparencySort && settings != nullptr)
    {
        transparencySortMode = settings->GetTransparencySortMode();
        sortAxis = settings->GetTransparencySortAxis();
    }
    else
    {
        transparencySortMode = camera->GetTransparencySortMode();
        sortAxis = camera->GetTransparencySortAxis();
    }
    // Mode 0 means the projection decides: an orthographic camera gets 2 and a perspective one 1.
    // Later code therefore does not see 0 from here.
    if (transparencySortMode == 0)
        transparencySortMode = camera->GetOrthographic() ? 2 : 1;
    skipQueueCallbacks = skipCallbacks;
    replacementShaderActive = replacementActive;
}

CameraRenderLoop::CameraRenderLoop(Camera& camera)
    : m_Camera(camera), m_OpaqueEffects(kMemRenderer), m_FinalEffects(kMemRenderer)
{
}

// Drops only the loop's own reference; draw jobs that still hold the context keep it alive until
// they finish.
CameraRenderLoop::~CameraRenderLoop()
{
    ReleaseRenderLoopContext(*this);
}

void CameraRenderLoop::AddImageEffect(const ImageEffectEntry& entry)
{
    DynamicArray<ImageEffectEntry>& list = entry.opaque ? m_OpaqueEffects : m_FinalEffects;
    // Walks backwards so that erasing an entry does not shift one that is still to be checked.
    for (size_t i = list.Size(); i-- > 0;)
        if (list[i].component == entry.component && list[i].callback == entry.callback)
            list.Erase(i);
    // Entries of equal order keep the sequence in which they were added. With orders 0, 5, 5 in
    // the list, a new 5 goes to position 3 and a new 3 to position 1; a new -1 matches nothing and
    // goes to the front.
    const int order = GetImageEffectOrder(entry);
    size_t position = 0;
    for (size_t i = 0; i < list.Size(); ++i)
        if (GetImageEffectOrder(list[i]) <= order)
            position = i + 1;
    list.Insert(position, entry);
}

void CameraRenderLoop::RemoveImageEffect(const ImageEffectEntry& entry)
{
    // Only the list named by the flag is searched, so the entry must carry the same opaque value
    // it was added with.
    DynamicArray<ImageEffectEntry>& list = entry.opaque ? m_OpaqueEffects : m_FinalEffects;
    for (size_t i = list.Size(); i-- > 0;)
        if (list[i].component == entry.component && list[i].callback == entry.callback)
            list.Erase(i);
}

void CameraRenderLoop::RemoveImageEffectsOf(const Object* component)
{
    for (DynamicArray<ImageEffectEntry>* list : {&m_OpaqueEffects, &m_FinalEffects})
        for (size_t i = list->Size(); i-- > 0;)
            if ((*list)[i].component == component)
                list->Erase(i);
}

RenderPassContext* CreateRenderLoopContext(Camera& camera, CameraFrameShared& shared, CameraRenderLoop& loop)
{
    // A loop holds one context at a time, so the previous one goes first. If the allocation below
    // fails, the loop is left without a context and DoRenderLoop returns without drawing.
    ReleaseRenderLoopContext(loop);
    RenderPassContext* context = NewLabelled<RenderPassContext>(kMemTempJobAlloc);
    if (context == nullptr)
        return nullptr;
    // Balanced by the release in the context's destructor.
    shared.AddRef();
    context->camera = &camera;
    context->shared = &shared;
    context->nodeQueue = &shared.nodeQueue;
    context->eventNodeQueue = &shared.loopQueue;
    const CameraStackState* stack = CurrentStackState();
    context->stackKind = stack != nullptr ? stack->kind : kCameraStackDirect;
    context->owner = &loop;
    loop.SetContext(context);
    return context;
}

void ReleaseRenderLoopContext(CameraRenderLoop& loop)
{
    // Grab passes copy the screen into textures the device layer owns here,
    // so there are no pooled copies to return.
    if (RenderPassContext* context = loop.GetContext())
    {
        // The loop is unlinked before the reference is dropped, so it never points at a freed
        // context.
        loop.SetContext(nullptr);
        context->Release();
    }
}

void SetupTransparentMatrices(Camera& camera, bool useJitteredProjection)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const Matrix4x4f& projection =
        useJitteredProjection ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix();
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&camera.GetWorldToCameraMatrix());
}

// Bit 1 of the camera's depth texture mode asks for the depth part and bit 2 for the depth-normals
// part. A null depthTarget ends the call for both, even when a depth-normals texture is given.
void RenderObjectsIntoCameraDepthTextures(RenderPassContext& context, RenderTexture* depthTarget,
                                          RenderTexture* depthNormalsTexture,
                                          const DynamicArray<VisibleObjectEntry>& objects, bool depthTextureMade,
                                          bool skipDepth, bool afterForwardOnlyObjects, ShaderGlobalState& passContext)
{
    if (depthTarget == nullptr || objects.Empty())
        return;
    Camera& camera = *context.camera;
    const uint32_t restoreFlags = afterForwardOnlyObjects ? 4u : 36u;
    if (!skipDepth && DeviceSupportsRenderTextures() && (camera.GetDepthTextureMode() & 1) != 0)
    {
        // A depth texture that was already made is bound as its own target; otherwise its colour
        // surface is paired with the camera's depth.
        if (depthTextureMade)
            RenderTexture::SetActive(depthTarget);
        else
            BindWithCameraDepth(camera, *depthTarget);
        RenderLoopPassesSeam()->RenderDepthOnlyObjects(objects, *context.shared, context.noReplacement, false,
                                                       passContext);
        // The pass left another target bound, so the camera's default setup is applied again
        // before anything else draws.
        camera.SetupRenderDefault(passContext, restoreFlags);
    }
    if (depthNormalsTexture == nullptr || (camera.GetDepthTextureMode() & 2) == 0)
        return;
    Shader* shader = GetEnabledBuiltinShader(kBuiltinShaderDepthNormals);
    if (shader == nullptr)
        return;
    BindWithCameraDepth(camera, *depthNormalsTexture);
    RenderDepthNormalsObjects(objects, *context.shared, shader, "RenderType", passContext);
    camera.SetupRenderDefault(passContext, restoreFlags);
}

void RenderForwardOnlyObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects, int path,
                              CullResults& cullResults, bool depthTextureMade, RenderTexture* depthTarget,
                              RenderTexture* depthNormalsTexture)
{
    if (objects.Empty())
        return;
    // The pointer is set only for the deferred path and so also serves as the test for it: fog is
    // off during these draws and gets its saved value back at the end. Other paths leave fog
    // alone.
    RenderSettings* settings = path == kRenderPathDeferred ? GetRenderSettings() : nullptr;
    const bool fog = settings != nullptr && settings->m_Fog;
    if (settings != nullptr)
        settings->SetFog(false);
    RenderForward(context, objects, cullResults, true, true, false, 128);
    // Depth is skipped here, so at most the depth-normals texture receives these objects.
    if (ShaderGlobalState* passContext = GetShaderGlobalState())
        RenderObjectsIntoCameraDepthTextures(context, depthTarget, depthNormalsTexture, objects, depthTextureMade, true,
                                             true, *passContext);
    if (settings != nullptr)
        settings->SetFog(fog);
}

namespace
{
void RenderOpaqueByPath(RenderPassContext& context, int path, CullResults& results, RenderTexture*& depthTarget,
                        RenderTexture*& depthNormals, bool& depthTextureMade)
{
    // Any path other than prepass or deferred is drawn forward. The depth outputs then keep the
    // caller's null values, which later makes the depth texture step for transparent objects
    // return at once.
    if (path != kRenderPathPrepass && path != kRenderPathDeferred)
    {
        RenderForward(context, context.opaqueObjects, results, true, false, true, 0);
        return;
    }
    // The pass collects here the objects it does not draw itself, and they are drawn forward right
    // after it, once its depth outputs are known.
    DynamicArray<VisibleObjectEntry> forwardOnly(kMemTempAlloc);
    const auto pass = path == kRenderPathPrepass ? &RenderLegacyPrepass : &RenderDeferredShading;
    pass(context, context.opaqueObjects, forwardOnly, results, depthTarget, depthNormals, depthTextureMade);
    RenderForwardOnlyObjects(context, forwardOnly, path, results, depthTextureMade, depthTarget, depthNormals);
}
} // namespace

// Needs a context from CreateRenderLoopContext; without one, or without a device or shader state,
// nothing is drawn and no state is changed.
void DoRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache* shadowMapCache,
                  bool skipQueueCallbacks)
{
    RenderPassContext* contextPointer = loop.GetContext();
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* passContext = GetShaderGlobalState();
    if (contextPointer == nullptr || device == nullptr || passContext == nullptr)
        return;
    RenderPassContext& context = *contextPointer;
    Camera& camera = *context.camera;
    CameraFrameShared& shared = PrepareSharedRenderData(cullResults);
    context.lighting = shared.lighting;
    context.shadowCull = shared.shadowCull;
    context.shadowMapCache = shadowMapCache;

    // Read before any pass runs, so the value put back at the end is the one the caller had.
    const bool wireframe = device->GetWireframe();
    const bool replacement = cullResults.replacementShader != nullptr;
    context.SetupCameraData(skipQueueCallbacks, replacement);

    ObjectListInput input;
    input.queue = context.nodeQueue;
    input.cameraPosition = context.cameraPosition;
    input.worldToCamera = context.worldToCamera;
    input.transparencySortMode = context.transparencySortMode;
    input.sortAxis = context.sortAxis;
    input.sortingGroups = shared.sortingGroups;
    input.sortingGroupCount = shared.sortingGroupCount;
    BuildOpaqueAndTransparentLists(input, context.opaqueObjects, context.transparentObjects);

    device->SetSRGBWrite(GetActiveColorSpace() == 1);

    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthTextureMade = false;
    RenderOpaqueByPath(context, renderingPath, cullResults, depthTarget, depthNormals, depthTextureMade);

    // Skybox, motion vectors and opaque image effects come between the two lists, so the opaque
    // effects work on an image that has no transparent objects yet.
    camera.RenderSkybox(*passContext);
    RenderLoopPassesSeam()->RenderMotionVectors(context, cullResults);
    CameraRendering::RenderImageEffects(camera, *passContext, true);

    SetupTransparentMatrices(camera, camera.GetUseJitteredProjectionForTransparent());
    RenderForward(context, context.transparentObjects, cullResults, false, false, false, 0);
    // Uses the targets the opaque step returned, so this has to follow RenderOpaqueByPath.
    RenderObjectsIntoCameraDepthTextures(context, depthTarget, depthNormals, context.transparentObjects,
                                         depthTextureMade, false, false, *passContext);

    // The transparent objects may have been drawn with the non-jittered projection, so the
    // camera's regular matrices are loaded again for whatever draws next.
    device->SetProjectionMatrix(&camera.GetProjectionMatrix());
    device->SetViewMatrix(&camera.GetWorldToCameraMatrix());
    device->SetWireframe(wireframe);
}
