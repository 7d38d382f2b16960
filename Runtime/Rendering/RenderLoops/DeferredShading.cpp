/*
 * Draws a camera's opaque objects with deferred shading: one job sorts them, a second picks those
 * that must be drawn forward, and graphics jobs fill the G-buffer with the rest.
 * RenderDeferredShading sets the order: it submits the first two jobs, records the G-buffer, waits
 * for the classification, then runs forward depth, depth resolve, reflections, lighting and the
 * final pass. The jobs share one reference-counted DeferredPassData, which lives until the last
 * holder releases it. In HDR the camera target itself serves as the fourth G-buffer target and
 * collects the light; otherwise a separate light buffer is blitted to the camera target at the
 * end.
 */
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoops/DeferredDepthTextures.h"
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"
#include "Runtime/Rendering/RenderLoops/DeferredReflections.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
constexpr int kRTFormatARGB2101010 = 8;
constexpr int kCameraEventBeforeGBuffer = 4;
constexpr int kCameraEventAfterGBuffer = 5;
constexpr int kCameraEventBeforeFinalPass = 8;
constexpr int kCameraEventAfterFinalPass = 9;
// The fewest objects a G-buffer job takes.
constexpr int32_t kMinGBufferObjectsPerJob = 16;

// Instance IDs rather than pointers: EnsureKeptShaderMaterial looks the material up again on each
// use, so no pointer to a destroyed material is kept between frames. Zero stands for no material
// yet.
int32_t s_DeferredMaterial = 0;
int32_t s_ReflectionsMaterial = 0;

// Null when there is no registry or the registry has no current state; TakeDeferredTemporary turns
// that into a null texture.
CameraStackState* CurrentStackState()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
}

const Texture* BlackCubeTexture()
{
    return GetBuiltinTextureObjects().blackCube;
}

// Resolves the name anew on each call; nothing is cached here.
FastPropertyName PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// Gathers what ClassifyDeferredObject needs into plain values, so that the decision itself touches
// neither the node queue nor the shader. A negative subShader here means the object has no
// deferred subshader and goes to the forward list.
DeferredObjectFacts FactsOf(const DeferredPassData& data, const VisibleObjectEntry& object, const RenderNode& node)
{
    DeferredObjectFacts facts;
    facts.subShader = DeferredSubShaderOf(object, kRenderPathDeferred);
    facts.cameraDistance = object.viewDepth;
    facts.extents = node.nodeData.worldAABB.m_Extent;
    facts.receivesShadows = (node.nodeData.flags & RendererFlags::kReceiveShadows) != 0;
    facts.lightmappedOrProbeLit = IsLightmappedOrProbeLit(node, data.probeContext);
    facts.hasStaticLightmap = node.nodeData.lightmapIndex != kNoLightmapIndex;
    return facts;
}

Vector3f CameraForwardAxis(const RenderPassContext& context)
{
    const Matrix4x4f& view = context.worldToCamera;
    // The camera looks along negative z in view space, so its world-space direction is the third
    // row of the view matrix, negated. An identity matrix gives (0, 0, -1).
    return Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2));
}

struct SortJobData
{
    DeferredPassData* data;
};

// Sorts the pass's own copy of the objects. data.order is not passed along and keeps the sequence
// 0 to n-1 it was filled with, so position i of the order means the i-th sorted object. Readers of
// data.objects must wait for this job.
void SortDeferredObjectsJob(void* userData)
{
    DeferredPassData& data = *static_cast<DeferredPassData*>(userData);
    SortOpaqueObjects(data.objects, *data.context->nodeQueue, data.frontToBack);
}

// Writes the classification, the forward list, the receiver bounds and the receiver flag. Other
// threads may read these once the job's fence has completed.
void ClassifyDeferredObjectsJob(void* userData)
{
    ClassifyDeferredObjects(*static_cast<DeferredPassData*>(userData));
}

// One G-buffer job: its objects [first, end) of the order.
struct GBufferJobRecord : GraphicsJobRecord
{
    // The shader state is copied, so a job can switch keywords without disturbing other jobs or
    // the global state. The added reference keeps the pass data alive even if
    // RenderDeferredShading drops its own reference before this job is done.
    GBufferJobRecord(const ShaderGlobalState& context, DeferredPassData& pass) : passContext(context), data(&pass)
    {
        pass.AddRef();
    }
    ~GBufferJobRecord() override { data->Release(); }
    // The record was made with new and frees itself here; the destructor gives back the reference
    // to the pass data. Nothing may touch the record after this call.
    int32_t Complete() override
    {
        delete this;
        return 0;
    }
    ShaderGlobalState passContext;
    DeferredPassData* data;
    int32_t first = 0;
    int32_t end = 0;
    const DeviceStencilState* stencil = nullptr;
};

// Draws one slice of the sorted objects into the bound G-buffer. It reads the classification, so
// it must run after the classification job; ExecuteAsync receives that fence as its dependency.
// Flag bit 1 of the pass data says that a later pass supplies the reflections, bit 2 that dynamic
// batching is on.
void RenderGBufferJob(GraphicsJobRecord* record, void*)
{
    GBufferJobRecord& job = *static_cast<GBufferJobRecord*>(record);
    DeferredPassData& data = *job.data;
    RenderNodeQueue& queue = *data.context->nodeQueue;
    ShaderGlobalState& passContext = job.passContext;
    // A record may carry its own device to draw with; the global one is the fallback.
    GfxDevice* device = record->device != nullptr ? record->device : GetGfxDevice();
    if (device == nullptr)
        return;
    DrawState state;
    state.Init(passContext, queue, (data.flags & 2u) != 0, true);
    state.InitReflectionProbeState();
    if ((data.flags & 1u) != 0)
    {
        // The reflections come from the deferred reflections pass: both
        // probe slots hold black.
        ReflectionProbeValues black;
        if (const Texture* cube = BlackCubeTexture())
            black.texture[0] = black.texture[1] = int32_t(cube->GetTextureID().m_ID);
        black.hdr[0] = black.hdr[1] = Vector4f(1, 1, 0, 0);
        state.SetReflectionProbeValues(black);
    }
    // Null when the shared culling data has no reflection probes; the draw state then keeps the
    // values from InitReflectionProbeState.
    const ReflectionProbeCullingData* probes =
        data.context->shared != nullptr && data.context->shared->hasReflectionProbes
            ? &data.context->shared->reflectionProbes
            : nullptr;
    // The index i runs over the order. The classification is stored by that same position, while
    // the object itself is reached through order[i].
    for (int32_t i = job.first; i < job.end; ++i)
    {
        const VisibleObjectEntry& object = data.objects[size_t(data.order[size_t(i)])];
        const int32_t subShader = DeferredSubShaderOf(object, kRenderPathDeferred);
        // Both kinds of skipped object are in the forward list already, so drawing them here would
        // shade them twice. Bit 2 marks an object that has a deferred subshader but was still
        // moved to forward.
        if (subShader < 0 || (data.classification[size_t(i)] & 2u) != 0)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // The state is acquired with a reference, which the Release at the end of the loop body
        // gives back; a null result has nothing to release.
        MaterialSharedState* material = AcquireSlotState(node, object.materialIndex);
        if (material == nullptr)
            continue;
        float sh[27];
        GetLightProbeSHOrAmbient(data.probeContext, LightProbeSample(), sh);
        state.SetSHValues(sh);
        // Probes are blended per object only when no deferred reflections pass follows; otherwise
        // the black values set above stay in place for the whole job.
        if ((data.flags & 1u) == 0 && probes != nullptr)
        {
            ReflectionProbeBlendData blend;
            GetReflectionProbeDataForNode(*probes, node, probes->defaultBlend, blend);
            state.SetReflectionProbeValues(ReflectionProbeValuesOf(blend));
        }
        state.SetLODFade(node.lodFade);
        SetPassKeywordsForNode(passContext, node);
        const RuntimeSubShader& sub = object.shader->GetParsedForm()->GetSubShader(subShader);
        // The reference value combines the light layers for the node's layer, whether it has baked
        // or probe light, and whether it lies within shadow distance. The lighting pass gets the
        // same lightLayers table, so both sides must agree on it.
        const uint32_t reference = DeferredObjectStencilReference(data.lightLayers, node.layer,
                                                                  IsLightmappedOrProbeLit(node, data.probeContext),
                                                                  (data.classification[size_t(i)] & 1u) != 0, 0);
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            if (sub.passes[p]->GetPassType() != kPassDeferred)
                continue;
            // The stencil state is the same for the whole G-buffer, but the reference changes from
            // object to object and so is set with each draw.
            device->SetStencilState(job.stencil, int32_t(reference));
            state.DrawNodeNow(passContext, *material, object.shader, sub.passes[p], int(p), object.nodeIndex,
                              object.subMeshIndex, false);
        }
        material->Release();
    }
    passContext.DisableKeyword("INSTANCING_ON");
}

void ClearBound(GfxDevice& device, uint32_t flags, const ColorRGBA& color)
{
    device.Clear(flags, &color, 1.0f, 0);
}

// Takes, clears and binds the G-buffer, then draws the objects in jobs after
// the dependency. Returns the number of targets.
int RenderGBuffer(DeferredPassData& data, RenderTexture* activeTarget, RenderTexture* targets[kGBufferMaxTargets],
                  JobGroupHandle& dependency, const ShaderGlobalState& passContext, ShaderGlobalState& global)
{
    // Not checked for null, because RenderDeferredShading returns early when there is no device.
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *data.context->camera;
    device.SetInvertedWorldWinding(false);
    const DeviceStencilState* stencil = GetDeferredObjectStencil(device);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GBufferLayout layout =
        GetGBufferLayout(caps.supportsRenderTextureFormat[kRTFormatARGB2101010], data.shadowMaskMode, data.hdr);
    static const char* const kName = "Deferred GBuffer";
    RenderTexture* colors[kGBufferMaxTargets] = {};
    int collected = 0;
    for (int t = 0; t < layout.targetCount; ++t)
    {
        // The camera target is recorded in targets but kept out of colors, so the clear to zero
        // below does not wipe it.
        if (layout.cameraTarget[t])
        {
            targets[t] = activeTarget;
            continue;
        }
        targets[t] =
            TakeDeferredTemporary(layout.type[t], -1, -1, 0, layout.colorFormat[t], 0, layout.readWrite[t], kName);
        // The fifth target stays out of colors because it is cleared to another value. A temporary
        // that could not be made is left out too, so collected may be smaller than the layout asks
        // for.
        if (t < 4 && targets[t] != nullptr)
            colors[collected++] = targets[t];
    }
    const RenderSurfaceHandle depth = GetActiveDepthSurface(activeTarget);
    // In HDR the camera target is also a G-buffer target, so the camera's own clear has to come
    // before any object is drawn into it. Without HDR that clear waits for the final pass.
    if (data.hdr)
    {
        RenderTexture::SetActive(activeTarget);
        camera.Clear(false);
    }
    const GBufferClear clear = GetGBufferClear(camera.GetClearFlags(), data.hdr);
    // A clear takes one colour for everything bound, so the target that must start at white is
    // bound and cleared alone, before the others are cleared to zero.
    if (layout.targetCount == 5 && targets[4] != nullptr)
    {
        BindDeferredTargets(1, &targets[4], depth, clear.bindingFlags);
        ClearBound(device, clear.clearFlags, ColorRGBA(1, 1, 1, 1));
    }
    BindDeferredTargets(collected, colors, depth, clear.bindingFlags);
    ClearBound(device, clear.clearFlags, ColorRGBA(0, 0, 0, 0));
    // Binds the full set again if the clear left some target out. Plain HDR has 4 targets but
    // collects 3, so it rebinds; without HDR and without a shadow mask target, 4 equals 4 and the
    // clear's binding stays. These flags are 0, so the second binding does not repeat the clear's
    // binding flags.
    if (layout.targetCount != collected)
    {
        int bound = 0;
        RenderTexture* all[kGBufferMaxTargets] = {};
        for (int t = 0; t < layout.targetCount; ++t)
            if (targets[t] != nullptr)
                all[bound++] = targets[t];
        BindDeferredTargets(bound, all, depth, 0);
    }
    device.SetViewMatrix(&camera.GetWorldToCameraMatrix());
    camera.ExecuteRenderEvent(kCameraEventBeforeGBuffer, global, data.context->eventNodeQueue);

    const int32_t n = int32_t(data.order.Size());
    const int32_t jobs = std::max(1, device.GetGraphicsJobCount(n));
    // The +1 rounds up so that the slices cover all n objects. With n = 100 and 4 jobs the chunk
    // is 26, giving 0-26, 26-52, 52-78 and 78-100. With n = 40 the 11 is raised to 16, giving
    // three slices that end at 16, 32 and 40.
    const int32_t chunk = std::max(kMinGBufferObjectsPerJob, n / jobs + 1);
    DynamicArray<GraphicsJobRecord*> records(kMemTempAlloc);
    // With no objects the second condition still lets one record through, with the empty range 0
    // to 0, so ExecuteAsync gets at least one record.
    for (int32_t start = 0; start < n || records.Empty(); start += chunk)
    {
        GBufferJobRecord* record = new GBufferJobRecord(passContext, data);
        record->first = start;
        record->end = std::min(n, start + chunk);
        record->stencil = stencil;
        records.PushBack(record);
        if (n == 0)
            break;
    }
    // The dependency is the classification fence, so the jobs do not start on half-written flags.
    // The calling thread goes on without waiting for them.
    device.ExecuteAsync(int32_t(records.Size()), &RenderGBufferJob, records.Data(), &data, &dependency);
    camera.ExecuteRenderEvent(kCameraEventAfterGBuffer, global, data.context->eventNodeQueue);
    return layout.targetCount;
}

// Used without HDR, where the lighting went into a separate buffer: clears the camera target and
// blits the light buffer onto it. The camera's before and after events enclose the blit.
void RenderDeferredFinalPass(DeferredPassData& data, Material* material, RenderTexture* target,
                             RenderTexture* lightingBuffer, ShaderGlobalState& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *data.context->camera;
    device.SetInvertedWorldWinding(false);
    RenderTexture::SetActive(target);
    // Wireframe would turn the full-screen blit into lines, so it is switched off here and put
    // back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    SetGlobalFloatProperty(passContext, "_StencilNonBackground", 128.0f);
    camera.Clear(true);
    Texture* light = lightingBuffer;
    // A missing light buffer is replaced by the built-in white texture, so the shader property is
    // set in either case.
    if (light == nullptr)
        light = GetBuiltinTextureObjects().white;
    SetGlobalTextureProperty(passContext, "_LightBuffer", light);
    camera.ExecuteRenderEvent(kCameraEventBeforeFinalPass, passContext, data.context->eventNodeQueue);
    // Pass 1 is why RenderDeferredShading asks for a deferred material with at least 2 passes.
    Graphics::BlitMaterial(passContext, nullptr, target, material, 1, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    camera.ExecuteRenderEvent(kCameraEventAfterFinalPass, passContext, data.context->eventNodeQueue);
    device.SetWireframe(wireframe);
}

} // namespace

// Finds the material from the kept ID, lets EnsureShaderMaterial create or replace it, and stores
// the resulting ID. On failure it returns null and resets the ID to 0, so the next call starts
// afresh.
Material* EnsureKeptShaderMaterial(const PPtr<Shader>& shader, int32_t& keptID, int minPasses)
{
    Material* material = static_cast<Material*>(Object::FindByInstanceID(keptID));
    EnsureShaderMaterial(shader, &material, minPasses);
    keptID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// True for a lightmap index below 0xFFFE, or when the node uses light probes and the scene has
// some. Index 0 passes at once; index 0xFFFE passes only through the probe test, which needs both
// flags.
bool IsLightmappedOrProbeLit(const RenderNode& node, const ProbeSamplingSetup& probes)
{
    if (node.nodeData.lightmapIndex < 0xFFFE)
        return true;
    return (node.nodeData.flags & RendererFlags::kLightProbeMask) != 0 &&
           (probes.flags & ProbeSamplingSetup::kHasProbes) != 0;
}

// Describes the same stencil behaviour for front and back faces. Writes are limited to
// kDeferredStencilWriteMask, so bits outside it survive the object draws. The reference is not
// part of the state; RenderGBufferJob supplies it per object.
const DeviceStencilState* GetDeferredObjectStencil(GfxDevice& device)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = 0xFF;
    desc.writeMask = kDeferredStencilWriteMask;
    desc.frontFunc = desc.backFunc = 8;
    desc.frontPass = desc.backPass = 2;
    return device.CreateStencilState(desc);
}

// Publishes the shadow fade centre and the ambient colour as built-in shader values, and returns
// the fade parameters, which the caller sends as sorvi_LightmapFade and passes on to the lighting.
ShadowFadeParams SetupDeferredFadeAndAmbient(const RenderPassContext& context)
{
    const CameraFrameLighting& lighting = context.lighting;
    const float distance = lighting.shadowDistance;
    // A fade distance of zero or less falls back to the shadow distance: 150 with a fade distance
    // of 0 gives 150 for both.
    const float fadeDistance = lighting.shadowFadeDistance > 0.0f ? lighting.shadowFadeDistance : distance;
    const Vector3f& c = lighting.shadowFadeCenter;
    SetBuiltinVectorValue("sorvi_ShadowFadeCenterAndType",
                          Vector4f(c.x, c.y, c.z, lighting.sphericalShadowFade ? 1.0f : 0.0f));
    if (const RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBA ambient = settings->m_AmbientSkyColor;
        // In this colour space the shaders expect linear values, so the three colour channels are
        // converted; alpha is passed on unchanged.
        if (GetActiveColorSpace() == 1)
        {
            ambient.r = GammaToLinearSpace(ambient.r);
            ambient.g = GammaToLinearSpace(ambient.g);
            ambient.b = GammaToLinearSpace(ambient.b);
        }
        SetBuiltinVectorValue("sorvi_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    }
    return ComputeShadowFadeParams(context.camera->GetFar(), 1.0f, distance, fadeDistance);
}

// Draws at once, in list order, the passes of one type for each object that has a subshader for
// the path and a material. Unlike RenderGBufferJob it sets no stencil, light probe or reflection
// values; a caller that needs them sets them beforehand or in the callback. The keywords of
// passContext are left as the last object set them.
void DrawObjectsPassesOfType(const DynamicArray<VisibleObjectEntry>& objects, RenderNodeQueue& queue, int path,
                             int passType, DrawState& state, ShaderGlobalState& passContext,
                             void (*before)(DrawState& state, const RenderNode& node, void* user), void* user)
{
    for (size_t i = 0; i < objects.Size(); ++i)
    {
        const VisibleObjectEntry& object = objects[i];
        const int32_t sub = DeferredSubShaderOf(object, path);
        if (sub < 0)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        MaterialSharedState* material = AcquireSlotState(node, object.materialIndex);
        if (material == nullptr)
            continue;
        // Runs after the object is known to be drawable and before its LOD fade, keywords and
        // draws, so what it sets in the state applies to this object's passes.
        if (before != nullptr)
            before(state, node, user);
        state.SetLODFade(node.lodFade);
        SetPassKeywordsForNode(passContext, node);
        const RuntimeSubShader& subShader = object.shader->GetParsedForm()->GetSubShader(sub);
        for (size_t p = 0; p < subShader.passes.size(); ++p)
            if (subShader.passes[p]->GetPassType() == passType)
                state.DrawNodeNow(passContext, *material, object.shader, subShader.passes[p], int(p), object.nodeIndex,
                                  object.subMeshIndex, false);
        material->Release();
    }
}

// Shadow mask mode 1 adds a fifth target. In HDR slot 3 is the camera target, and RenderGBuffer
// then takes no temporary for it, so the format chosen for that slot goes unused.
GBufferLayout GetGBufferLayout(bool supportsFormat8, int shadowMaskMode, bool hdr)
{
    GBufferLayout layout;
    layout.targetCount = shadowMaskMode == 1 ? 5 : 4;
    if (supportsFormat8)
        layout.colorFormat[2] = layout.colorFormat[3] = kRTFormatARGB2101010;
    layout.cameraTarget[3] = hdr;
    return layout;
}

// Returns 0 when no light needs a shadow mask, 1 when a fifth render target can hold it, and 2
// when the device has too few targets. With a limit of 4 the result is 2, and
// ClassifyDeferredObject then sends statically lightmapped objects to forward.
int ChooseShadowMaskMode(bool lightsNeedShadowMask, int maxRenderTargets)
{
    if (!lightsNeedShadowMask)
        return 0;
    return maxRenderTargets >= 5 ? 1 : 2;
}

// Changes the default clear for one camera setting, then adds the HDR bit on top. Camera flags 4
// with HDR give clearFlags 1 and bindingFlags 4 | 1 = 5.
GBufferClear GetGBufferClear(uint32_t cameraClearFlags, bool hdr)
{
    GBufferClear clear;
    if (cameraClearFlags == 4)
    {
        clear.clearFlags = 1;
        clear.bindingFlags = 4;
    }
    if (hdr)
        clear.bindingFlags |= 1;
    return clear;
}

DeferredPassData::DeferredPassData() = default;

// Gives back the reference that RenderDeferredShading took on the context when it stored the
// pointer.
DeferredPassData::~DeferredPassData()
{
    if (context != nullptr)
        context->Release();
}

void DeferredPassData::Release()
{
    // Job records release from other threads. The release half publishes a thread's writes before
    // its count drops, and the acquire half lets the last holder see them before it destroys the
    // data.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The object was built with placement new in memory from LabelAlloc, so it is destroyed by
    // hand and freed under the same label; a plain delete would not match.
    this->~DeferredPassData();
    LabelFree(this, kMemTempJobAlloc);
}

// An index already stored in the entry wins. Otherwise the parsed shader is asked, and any path
// but the deferred one counts as prepass. Callers treat a negative result, such as the -1 for a
// missing shader, as not drawable on this path.
int32_t DeferredSubShaderOf(const VisibleObjectEntry& object, int renderingPath)
{
    if (object.subShaderIndex >= 0)
        return object.subShaderIndex;
    const ParsedShader* form = object.shader != nullptr ? object.shader->GetParsedForm() : nullptr;
    if (form == nullptr)
        return -1;
    return form->GetPathSubShader(renderingPath == kRenderPathDeferred ? kPathDeferred : kPathPrepass);
}

// Returns bit 1 for an object within shadow distance and bit 2 for one moved to forward although
// it has a deferred subshader. A near, lightmapped object under a subtractive main light gives 3
// with forward true. A near object without a deferred subshader gives 1 with forward true; bit 2
// is not needed there, since the G-buffer job skips it by its subshader.
uint8_t ClassifyDeferredObject(const DeferredObjectFacts& facts, float shadowDistance, const Vector3f& forwardAxis,
                               bool mainLightSubtractive, int shadowMaskMode, bool& forward, bool& receiver)
{
    uint8_t classification = 0;
    const bool within = PassesShadowDistanceTest(facts.cameraDistance, shadowDistance, facts.extents, forwardAxis);
    if (within)
        classification |= 1u;
    forward = facts.subShader < 0;
    if (!forward &&
        ((facts.lightmappedOrProbeLit && mainLightSubtractive) || (shadowMaskMode == 2 && facts.hasStaticLightmap)))
    {
        forward = true;
        classification |= 2u;
    }
    // Asks whether the forward pass itself will need shadows, so deferred objects never set it.
    receiver = forward && within && facts.receivesShadows;
    return classification;
}

// Runs after the sort, so the forward list receives its objects in sorted order. It appends
// without clearing, and the reserve of n is enough because each object is added at most once.
void ClassifyDeferredObjects(DeferredPassData& data)
{
    const size_t n = data.order.Size();
    data.forwardObjects->Reserve(n);
    data.classification.ResizeUninitialized(n);
    for (size_t i = 0; i < n; ++i)
        data.classification[i] = 0;
    const RenderNodeQueue& queue = *data.context->nodeQueue;
    const Vector3f axis = CameraForwardAxis(*data.context);
    const float limit = data.context->lighting.shadowDistance;
    for (size_t i = 0; i < n; ++i)
    {
        const VisibleObjectEntry& object = data.objects[size_t(data.order[i])];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const DeferredObjectFacts facts = FactsOf(data, object, node);
        bool forward = false, receiver = false;
        data.classification[i] = ClassifyDeferredObject(facts, limit, axis, data.mainLightSubtractive,
                                                        data.shadowMaskMode, forward, receiver);
        const AABB& bounds = node.nodeData.worldAABB;
        // Collects the boxes of shadow receivers within range, deferred and forward alike;
        // BuildDeferredLightList is given the result.
        if ((data.classification[i] & 1u) != 0 && facts.receivesShadows)
        {
            data.receiverBounds.Encapsulate(bounds.GetMin());
            data.receiverBounds.Encapsulate(bounds.GetMax());
        }
        if (forward)
            data.forwardObjects->PushBack(object);
        data.forwardReceivers = data.forwardReceivers || receiver;
    }
}

// Returns null when there is no current stack state, the pool gives nothing, or CreateIfNeeded
// fails to deliver a texture, so callers must test the result.
RenderTexture* TakeDeferredTemporary(int type, int width, int height, int depthFormat, int colorFormat, int poolFlags,
                                     int readWrite, const char* name)
{
    CameraStackState* stack = CurrentStackState();
    if (stack == nullptr)
        return nullptr;
    RenderTexture* texture =
        GetBuiltinTemporaryTexture(*stack, type, width, height, depthFormat, colorFormat, poolFlags, readWrite, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    return texture->CreateIfNeeded();
}

// Prefers the camera's own target and otherwise takes whatever is active in slot 0. Null is a
// valid result: the helpers below then use the back buffer.
RenderTexture* GetDeferredActiveTarget(Camera& camera)
{
    if (RenderTexture* current = camera.GetCurrentTargetTexture())
        return current;
    return RenderTexture::GetActive(0);
}

RenderSurfaceHandle GetActiveDepthSurface(RenderTexture* activeTarget)
{
    if (activeTarget != nullptr)
        return activeTarget->GetDepthSurface();
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetBackBufferDepthSurface() : RenderSurfaceHandle();
}

// A null entry stands for the back buffer's colour surface. At most kGBufferMaxTargets surfaces
// are bound, which keeps the local array within bounds.
void BindDeferredTargets(int count, RenderTexture* const* textures, RenderSurfaceHandle depth, uint32_t flags)
{
    RenderSurfaceHandle colors[kGBufferMaxTargets];
    int bound = 0;
    for (int i = 0; i < count && bound < kGBufferMaxTargets; ++i)
    {
        if (textures[i] != nullptr)
            colors[bound++] = textures[i]->GetColorSurface();
        else if (GfxDevice* device = GetGfxDevice())
            colors[bound++] = device->GetBackBufferColorSurface();
    }
    RenderTexture::SetActiveTargets(bound, colors, depth, textures, 0, -1, 0, flags);
}

void SetGlobalTextureProperty(ShaderGlobalState& state, const char* name, Texture* texture)
{
    state.properties.SetTexture(PropertyId(name), texture);
}

void SetGlobalFloatProperty(ShaderGlobalState& state, const char* name, float value)
{
    state.properties.SetFloat(PropertyId(name), value);
}

// Does nothing when there is no device or the name is not a built-in vector, so a misspelt name
// goes unnoticed.
void SetBuiltinVectorValue(const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (GfxDevice* device = GetGfxDevice(); device != nullptr && FindBuiltinVector(name, &index))
        device->GetBuiltinParamValues().vectors[index] = value;
}

void SetBuiltinMatrixValue(const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (GfxDevice* device = GetGfxDevice(); device != nullptr && FindBuiltinMatrix(name, &index))
        device->GetBuiltinParamValues().matrices[index] = value;
}

// Runs the whole deferred frame for one camera. The outputs are reset before any early return, so
// a failed start leaves null pointers and false. The forward list is filled for the caller to draw
// later.
void RenderDeferredShading(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& opaqueObjects,
                           DynamicArray<VisibleObjectEntry>& forwardObjects, CullResults& cullResults,
                           RenderTexture*& outDepthTarget, RenderTexture*& outDepthNormalsTexture,
                           bool& outDepthTextureMade)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* globalPointer = GetShaderGlobalState();
    outDepthTarget = nullptr;
    outDepthNormalsTexture = nullptr;
    outDepthTextureMade = false;
    if (device == nullptr || globalPointer == nullptr || context.shared == nullptr)
        return;
    ShaderGlobalState& global = *globalPointer;
    // The passes below switch global keywords; this copy restores them at the end.
    const KeywordBitSet savedKeywords = global.keywords;
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    Material* deferredMaterial = EnsureKeptShaderMaterial(
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader, s_DeferredMaterial, 2);
    if (deferredMaterial == nullptr)
        return;
    Camera& camera = *context.camera;

    // Raw job memory, because the data can outlive this call; its last Release destroys and frees
    // it.
    void* memory = LabelAlloc(sizeof(DeferredPassData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    DeferredPassData* data = new (memory) DeferredPassData();
    context.AddRef();
    data->context = &context;
    data->forwardObjects = &forwardObjects;
    const BuildSettings* build = GetBuildSettings();
    // Dynamic batching is left off when graphics jobs are in use.
    if (build != nullptr && build->enableDynamicBatching && !global.graphicsJobs)
        data->flags |= 2u;
    // The sort works on this copy, so the caller's list keeps its order.
    data->objects = opaqueObjects;
    data->order.Reserve(opaqueObjects.Size());
    for (size_t i = 0; i < opaqueObjects.Size(); ++i)
        data->order.PushBack(int32_t(i));
    data->hdr = camera.GetSettings().usingHDR;
    data->frontToBack = SortOpaqueFrontToBack(camera.GetOpaqueSortMode(), false);
    data->probeContext.Init(dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot)),
                            GetRenderSettings());
    const CameraFrameLighting& lighting = context.lighting;
    const ActiveLights& lights = context.shared->lights;
    data->mainLightSubtractive = lights.hasMainLight && lights.Size() > 0 && GetDeferredLightMixedMode(lights[0]) == 1;
    data->shadowMaskMode =
        ChooseShadowMaskMode(lighting.directionalShadowMask || lighting.onscreenShadowMask, GetGraphicsCaps().maxMRTs);

    JobGroupHandle sortFence, classifyFence;
    // What the two jobs read, such as the HDR flag, sort direction, probe setup and shadow mask
    // mode, must be set before this point. The light layer table and flag bit 1 may follow, since
    // only the G-buffer jobs read them, and those start later.
    SubmitJob(sortFence, &SortDeferredObjectsJob, data);
    SubmitJobAfter(classifyFence, &ClassifyDeferredObjectsJob, data, sortFence);

    const ShadowFadeParams fade = SetupDeferredFadeAndAmbient(context);
    RenderTexture* activeTarget = GetDeferredActiveTarget(camera);
    if (activeTarget != nullptr)
        activeTarget->CreateIfNeeded();
    BuildLightLayerStencilTableForLights(data->lightLayers, *context.shared);

    Material* reflectionsMaterial = EnsureKeptShaderMaterial(
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader, s_ReflectionsMaterial, 1);
    // Needs both an enabled mode and a usable material. Once the bit is set, the G-buffer jobs
    // write black reflections, so it must be decided before they are recorded.
    if (settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode != 0 &&
        reflectionsMaterial != nullptr)
        data->flags |= 1u;

    // Must be cleared before RenderGBuffer, because the records copy the global state there. It is
    // set to true again after the lighting.
    global.firstFlag = false;
    const float* f = fade.values;
    // During the G-buffer pass only the first two components carry the fade; the last two are held
    // at 1 until the full values are set before the lighting.
    SetBuiltinVectorValue("sorvi_LightmapFade", Vector4f(f[0], f[1], 1.0f, 1.0f));

    // The jobs copy the global state with the stencil flag cleared.
    RenderTexture* targets[kGBufferMaxTargets] = {};
    // The classification may still be running when RenderGBuffer starts; its fence is handed on so
    // that the draw jobs wait for it while targets are taken and cleared.
    WaitForJobGroup(sortFence);
    const int targetCount = RenderGBuffer(*data, activeTarget, targets, classifyFence, global, global);
    outDepthTarget = targets[0];
    // From here on this thread may read the forward list, the receiver bounds and the receiver
    // flag. Reading them earlier would race with the classification job.
    WaitForJobGroup(classifyFence);

    // Bounds still at their infinite corners hold no receiver and stay as they are. Others grow by
    // 0.01 on each side, so a flat floor at y = 0 becomes a box from -0.01 to 0.01 instead of one
    // without thickness.
    if (data->receiverBounds.m_Min.x != kInfinity && data->receiverBounds.m_Max.x != -kInfinity)
    {
        data->receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        data->receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredLightList lightList;
    BuildDeferredLightList(lightList, *context.shared, &cullResults, context.shadowMapCache, data->receiverBounds);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool directionalShadows = lights.hasMainLight && lights.Size() > 0 && lights[0].type == 1 &&
                                    lights[0].lightData != nullptr && lights[0].lightData->m_Shadows.m_Type != 0;
    // Forward objects were left out of the G-buffer, so their depth is missing. It is added before
    // the depth is resolved, when the main light casts shadows or the camera asks for a depth
    // texture.
    if (caps.supportsRenderTextureFormat[kRTFormatDepth] &&
        (directionalShadows || (camera.GetDepthTextureMode() & 1) != 0))
    {
        RenderForwardObjectsDepth(context, activeTarget, forwardObjects, targets[0],
                                  GetActiveDepthSurface(activeTarget), (camera.GetDepthTextureMode() & 1) != 0);
        if (data->hdr)
        {
            RenderTexture* cameraTarget[1] = {activeTarget};
            BindDeferredTargets(1, cameraTarget, GetActiveDepthSurface(activeTarget), 0);
        }
    }
    Texture* depthTexture = nullptr;
    ResolveDeferredDepth(activeTarget, outDepthTarget, depthTexture, outDepthTextureMade);
    // When no depth texture comes back, the shader properties keep whatever they held before.
    if (caps.supportsRenderTextureFormat[kRTFormatDepth] && depthTexture != nullptr)
    {
        SetGlobalTextureProperty(global, "_CameraDepthTexture", depthTexture);
        SetGlobalTextureProperty(global, "_LastCameraDepthTexture", depthTexture);
    }
    static const char* const kGBufferNames[kGBufferMaxTargets] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                                  "_CameraGBufferTexture2", "_CameraGBufferTexture3",
                                                                  "_CameraGBufferTexture4"};
    // The slot number picks the property name, so the names must stay in target order. A null
    // entry, such as a back buffer used as camera target, is skipped.
    for (int t = 0; t < targetCount; ++t)
        if (targets[t] != nullptr)
            SetGlobalTextureProperty(global, kGBufferNames[t], targets[t]);

    // Reflections are drawn from the G-buffer textures bound above and added to targets[3], the
    // same buffer the lighting uses next. Without a buffer the composite is skipped.
    if ((data->flags & 1u) != 0)
    {
        RenderTexture* reflections =
            RenderDeferredReflections(context, reflectionsMaterial, activeTarget, data->hdr, global);
        if (reflections != nullptr)
            CompositeDeferredReflections(context, reflectionsMaterial, reflections, targets[3], data->hdr, global);
    }

    SetBuiltinVectorValue("sorvi_LightmapFade", Vector4f(f[0], f[1], f[2], f[3]));
    RenderDeferredLighting(context, lightList, activeTarget, targets[3], targets[2], deferredMaterial, f,
                           data->lightLayers, data->hdr, data->forwardReceivers, global);
    global.firstFlag = true;

    // The light is already in the camera target, so no blit is needed. The final pass events still
    // run, so commands attached to them work in HDR as well.
    if (data->hdr)
    {
        camera.ExecuteRenderEvent(kCameraEventBeforeFinalPass, global, context.eventNodeQueue);
        camera.ExecuteRenderEvent(kCameraEventAfterFinalPass, global, context.eventNodeQueue);
    }
    else
        RenderDeferredFinalPass(*data, deferredMaterial, activeTarget, targets[3], global);

    if ((camera.GetDepthTextureMode() & 2) != 0)
        outDepthNormalsTexture = CombineDepthNormals(context, global);
    // The passes above bind other targets, so the camera target is made active again before the
    // stencil clear and for whatever is drawn next.
    RenderTexture::SetActive(activeTarget);
    if (camera.GetClearStencilAfterLightingPass())
        device->Clear(4, nullptr, 1.0f, 0);

    device->SetViewMatrix(&camera.GetWorldToCameraMatrix());
    device->SetInvertedWorldWinding(false);
    SetBuiltinVectorValue("sorvi_WorldTransformParams", Vector4f(0, 0, 0, 1.0f));
    ReleaseDeferredLightList(lightList);
    // Drops this function's own reference; G-buffer records that are still alive hold theirs.
    data->Release();
    global.keywords = savedKeywords;
}
