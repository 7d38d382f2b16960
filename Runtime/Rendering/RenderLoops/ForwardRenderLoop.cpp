/*
 * Draws a list of visible objects with their forward or vertex-lit passes, for an opaque or a
 * transparent call. RunForwardCall turns the objects into lighting blocks, shadow receiver marks
 * and pass entries inside a reference-counted ForwardRenderData and starts a sort of the entries.
 * RunForwardObjects makes the shadow maps on the calling thread while that sort may still run,
 * sets up the camera target, and passes slices of the entries to draw jobs that wait for the sort.
 * Entries name their object by index, so sorting moves entries alone, while objects, lighting
 * offsets and receiver marks stay parallel. Nodes past the main and extra ones in the node queue
 * are callbacks, tied to a render queue value and run between draws.
 */
#include "Runtime/Rendering/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Lighting/DrawState/SharedRenderHelpers.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Lighting/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Lighting bits of one object. They go to SetupObjectLights in its settings as well as to
// AppendForwardPassEntries, so renumbering them here alone would change what that function reads.
constexpr uint32_t kLightingLightmapped = 1;
constexpr uint32_t kLightingVertexLit = 2;
constexpr uint32_t kLightingProbes = 4;
constexpr uint32_t kLightingNoAdditional = 8;
constexpr uint32_t kLightingNoLights = 16;
// Exclusive ends of the queue ranges for attached nodes left over after the draws: a node at 2500
// belongs to the opaque call, while one at 2501 is left to the transparent call, which starts at
// that value.
constexpr int32_t kOpaqueQueueEnd = 2501;
constexpr int32_t kTransparentQueueEnd = 5000;
// Cleared together before another light or state is set up; a keyword left on would combine with
// those of the next light.
constexpr ShaderKeyword kLightTypeKeywords[] = {0, 1, 2, 3, 4};

// Bits 0 to 7 of the flags hold the pass index within its subshader and bits 8 to 15 the pass
// type, as packed by AppendForwardPassEntries. Index 3 with type 4 gives 0x403, from which this
// returns 4.
int PassTypeOf(uint32_t flags)
{
    return int((flags >> 8) & 0xFFu);
}

// A culled light whose shadows are drawn this frame.
bool LightCastsShadows(const ActiveLight& light)
{
    return light.shadowsPossible && light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0;
}

bool RequiresSoftVegetation(const ShaderPass& pass)
{
    return (pass.GetPassFlags() & kPassFlagSoftVegetation) != 0;
}

// What the draw jobs compare between consecutive entries: the pass state,
// the pass, the shadow bit and the object's lighting.
struct ForwardStateKey
{
    // The draw job also puts kForwardStateShadowReceiver into its subShader field, so objects that
    // take shadows and objects that don't fall into different batches even when they share a
    // material.
    PassStateKey state;
    const ShaderPass* pass = nullptr;
    // Points into the block store of ForwardRenderData. The pointer holds during the draws because
    // RunForwardCall has added its last block before the draw jobs are created.
    const ForwardLightsBlock* lighting = nullptr;
    bool additional = false;
};

// Compares contents, because objects lit by the same lights can have separate blocks. Lights match
// by address; occlusion and fade may differ by up to 1e-6. The SH values are left out, as the draw
// job writes them per object and not per state.
bool SameLighting(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || std::fabs(a->mainLightOcclusion - b->mainLightOcclusion) > 1e-6f ||
        a->pixelLightCount != b->pixelLightCount || a->vertexLightCount != b->vertexLightCount ||
        std::fabs(a->lastPixelLightFade - b->lastPixelLightFade) > 1e-6f)
        return false;
    // The pixel and vertex counts were found equal above, so the count of one block bounds the
    // walk through both.
    const int count = a->TotalLightCount();
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i] ||
            std::fabs(a->GetOcclusionValues()[i] - b->GetOcclusionValues()[i]) > 1e-6f)
            return false;
    return true;
}

// One draw job: a slice of the sorted entries.
struct ForwardDrawJobData : GraphicsJobRecord
{
    // The job works on its own copy of the global state, so the keywords it sets and clears stay
    // out of the other jobs. It also takes a reference on the shared data, which the destructor
    // gives back.
    ForwardDrawJobData(const ShaderGlobalState& context, ForwardRenderData& forward)
        : passContext(context), data(&forward)
    {
        forward.AddRef();
    }
    ~ForwardDrawJobData() override
    {
        if (data != nullptr)
            data->Release();
    }
    int32_t Complete() override
    {
        // The record ends its own life here and must not be touched afterwards. Its destructor
        // drops the job's reference, and the holder that lets go last frees the ForwardRenderData.
        delete this;
        return 0;
    }

    ShaderGlobalState passContext;
    ForwardRenderData* data;
    // The slice is half open over the sorted entries: first 100 and end 200 cover entries 100 to
    // 199.
    int32_t first = 0;
    int32_t end = 0;
    // The first attached node this job may run and the queue it was reached at.
    int32_t callbackCursor = 0;
    int32_t callbackQueue = 0;
    int32_t queueBegin = 0;
    int32_t queueEnd = kOpaqueQueueEnd;
    // Set on the final slice, which also runs the attached nodes still waiting below queueEnd once
    // its own draws are out.
    bool lastJob = false;
};

// Nodes after the main and projector nodes are attached to queue positions.
int32_t RegularNodeCount(const RenderNodeQueue& queue)
{
    // A sum of zero makes all nodes regular, so such a queue has no attached nodes. The sum is
    // capped at the node count. With 40 main nodes, 5 extra ones and 50 in total, nodes 45 to 49
    // are attached.
    const int32_t regular = queue.GetMainNodeCount() + queue.GetExtraNodeCount();
    return regular > 0 ? std::min(regular, queue.GetNodeCount()) : queue.GetNodeCount();
}

// Null means the cursor has passed the last node, which is what ends the loops that walk it.
const RenderNode* AttachedNode(RenderNodeQueue& queue, int32_t cursor)
{
    return cursor < queue.GetNodeCount() ? &queue.GetNode(cursor) : nullptr;
}

// Instancing is switched off first, because the node's own draw function runs outside the batches
// of DrawState. A node without a draw function draws nothing but still counts as run, so the
// caller sets up its state afresh.
void RunAttachedNode(RenderNodeQueue& queue, int32_t index, DrawState& state, ShaderGlobalState& passContext)
{
    RenderNode& node = queue.GetNode(index);
    state.DisableInstancing(passContext);
    if (node.draw != nullptr)
        node.draw(queue, index, 0, nullptr);
}

// Runs attached nodes from the cursor whose queue is not above (or, with
// below, is below) the limit; answers how many ran.
int32_t RunAttachedNodesUpTo(RenderNodeQueue& queue, int32_t& cursor, int32_t limit, bool below, DrawState& state,
                             ShaderGlobalState& passContext)
{
    // The walk stops at the first node past the limit, so it relies on attached nodes standing in
    // order of rising layer. With layers 2000, 2450 and 2501 and a limit of 2500, two nodes run
    // and the cursor rests on the third; with below set and a limit of 2501 the result is the
    // same.
    int32_t ran = 0;
    while (const RenderNode* node = AttachedNode(queue, cursor))
    {
        if (below ? node->layer >= limit : node->layer > limit)
            break;
        RunAttachedNode(queue, cursor, state, passContext);
        ++cursor;
        ++ran;
    }
    return ran;
}

// Turns off the light type and vertex light keywords. The light properties keep the values written
// last, until the next setup writes its own.
void ClearLightValues(ShaderGlobalState& passContext)
{
    for (ShaderKeyword keyword : kLightTypeKeywords)
        passContext.keywords.Clear(keyword);
    passContext.keywords.Clear(kKeywordVertexLightOn);
}

// A light's shadow receiver values: its record's matrices and fade, its map.
void ApplyForwardShadowReceiver(const ForwardRenderData& data, const ForwardShadowLight& shadow,
                                ShaderGlobalState& passContext, GfxDevice& device)
{
    // Without a camera, the far distance comes from the one stored with the shadow's cull data.
    // The light must be ready, since its record and light data are read here.
    const float cameraFar =
        data.inputs.camera != nullptr ? data.inputs.camera->GetFar() : shadow.record->cull.cameraFar;
    SetShadowReceiverValues(*shadow.record, static_cast<RenderTexture*>(shadow.shadowMap), cameraFar,
                            shadow.light->lightData->m_Shadows.m_Strength, passContext, device);
}

// The shadows a pass draws with: the light's receiver keywords when the
// object takes its shadows and its map is made, none otherwise. The values
// are written again only when another light's were written last.
void UseForwardShadowLight(const ForwardRenderData& data, const ForwardShadowLight* shadow, bool receives,
                           ShaderGlobalState& passContext, GfxDevice& device, const ForwardShadowLight*& applied)
{
    // The last light's keywords go first, so that the early return below leaves the pass drawing
    // without shadows.
    ClearShadowReceiverKeywords(passContext);
    if (!receives || shadow == nullptr || !shadow->ready)
        return;
    // The keywords were cleared above and have to be added for every use, whereas matrices and map
    // stay on the device until another light's replace them. Lights A, A, B in a row, with nothing
    // applied before, add keywords three times but write values twice.
    passContext.keywords |= shadow->receiverKeywords;
    if (applied != shadow)
    {
        ApplyForwardShadowReceiver(data, *shadow, passContext, device);
        applied = shadow;
    }
}

// The shadow light record of a light: the main one or an additional one.
const ForwardShadowLight* FindForwardShadowLight(const ForwardRenderData& data, const ActiveLight* light)
{
    // Lights are compared by address, so the light has to come from the same culled light list the
    // shadow records were built from. The main light is tried first; a null answer makes the pass
    // draw without shadows.
    if (data.mainShadowLight.light == light)
        return &data.mainShadowLight;
    for (const ForwardShadowLight& shadow : data.additionalShadowLights)
        if (shadow.light == light)
            return &shadow;
    return nullptr;
}

LightTextureBinding CookieOf(const ActiveLight& light)
{
    LightTextureBinding binding;
    if (light.hasCookie)
    {
        binding.textureID = light.cookie.textureID;
        binding.dimension = light.cookie.dimension;
    }
    return binding;
}

// The material of consecutive entries and its shared state (taken on first
// use, given back when the material changes or the holder forgets it).
class HeldMaterial
{
public:
    HeldMaterial() = default;
    // A copy would give back the same shared state a second time, since the destructor releases
    // what the holder points to.
    HeldMaterial(const HeldMaterial&) = delete;
    HeldMaterial& operator=(const HeldMaterial&) = delete;
    ~HeldMaterial() { Forget(); }

    // Resolves the pointer when its id differs from the held one. An id of 0 is looked up anew at
    // each call, because 0 is also the value of m_ID while nothing is held. The returned material
    // may be null.
    Material* Use(const PPtr<Material>& pointer)
    {
        const int32_t id = pointer.GetInstanceID();
        if (id == 0 || id != m_ID)
        {
            Forget();
            m_ID = id;
            m_Material = pointer.Resolve();
        }
        return m_Material;
    }
    // Returns null when there is no material or the acquire gives none. m_Acquired records that
    // the acquire was tried, so a null result isn't asked for again at each entry of the run.
    MaterialSharedState* SharedState()
    {
        if (!m_Acquired && m_Material != nullptr)
        {
            m_Shared = m_Material->AcquireSharedMaterialData();
            m_Acquired = true;
        }
        return m_Shared;
    }
    // Needed before anything that may change the material, so that the next Use resolves it and
    // takes its state again. A second call does nothing more, as the pointers are already cleared.
    void Forget()
    {
        if (m_Shared != nullptr)
            m_Shared->Release();
        m_Shared = nullptr;
        m_Acquired = false;
        m_Material = nullptr;
        m_ID = 0;
    }

private:
    int32_t m_ID = 0;
    Material* m_Material = nullptr;
    MaterialSharedState* m_Shared = nullptr;
    bool m_Acquired = false;
};

// Draws one slice of the sorted entries. For an entry it first runs attached nodes once the queue
// rises, then flushes the pending batch if the state differs from the previous entry, then writes
// the per-object values. An additive pass draws its object at once for each usable pixel light;
// another pass is set up when the state changed, and its object joins the batch.
void ForwardDrawJob(GraphicsJobRecord* record, void*)
{
    ForwardDrawJobData& job = *static_cast<ForwardDrawJobData*>(record);
    ForwardRenderData& data = *job.data;
    RenderNodeQueue& queue = *data.inputs.queue;
    ShaderGlobalState& passContext = job.passContext;
    // A record that carries a device draws on that one; otherwise the global device serves.
    GfxDevice* device = record->device != nullptr ? record->device : GetGfxDevice();
    if (device == nullptr)
        return;

    // The scissor state to restore after each light and at the end.
    RectInt scissor{};
    device->GetScissorRect(&scissor);
    const bool scissorWasOn = device->IsScissorEnabled();
    RectInt viewportPixels{};
    device->GetViewport(&viewportPixels);
    const Rectf viewport(float(viewportPixels.x), float(viewportPixels.y), float(viewportPixels.width),
                         float(viewportPixels.height));
    DrawState state;
    state.Init(passContext, queue, (data.flags & kForwardDynamicBatching) != 0, true);
    state.SetRealtimeLightmaps(data.lightmaps != nullptr ? &data.lightmaps->realtime : nullptr);
    // The default node supplies lightmap transforms to start from, because the loop writes them
    // just for lightmapped vertex passes and for base passes with a realtime lightmap. It is built
    // once, and C++ guards that initialisation when several jobs arrive together.
    static const RenderNode s_DefaultNode = []
    {
        RenderNode node{};
        node.nodeData = RendererNodeData();
        return node;
    }();
    state.SetLightmapTransforms(s_DefaultNode);
    state.InitProbeVolumeState();
    state.InitReflectionProbeState();
    // When null, the reflection probe values are left alone for the whole job, both here and per
    // object.
    const ReflectionProbeCullingData* reflectionProbes = data.inputs.reflectionProbes;
    if (reflectionProbes != nullptr)
        state.SetReflectionProbeValues(ReflectionProbeValuesOf(reflectionProbes->defaultBlend));

    const bool skipCallbacks = data.inputs.skipQueueCallbacks;
    int32_t cursor = job.callbackCursor;
    // Attached nodes below the job's start queue belong to earlier jobs.
    while (const RenderNode* node = AttachedNode(queue, cursor))
    {
        if (node->layer >= job.callbackQueue)
            break;
        ++cursor;
    }

    // The target points at the keywords and properties of this job's own context and at the
    // built-in values of its device, so the light setup functions below write there.
    LightPassTarget target;
    target.builtins = &device->GetBuiltinParamValues();
    target.keywords = &passContext.keywords;
    target.properties = &passContext.properties;
    target.view = data.inputs.worldToCamera;
    const LightTextures& textures = data.inputs.lightTextures;

    // Passes other than the base pass get the default (zero) SH.
    static const float kDefaultSH[27] = {};
    // The shadow light whose receiver values the device holds: the main
    // one's were written before the draws.
    const ForwardShadowLight* appliedShadow = data.mainShadowLight.ready ? &data.mainShadowLight : nullptr;
    ForwardStateKey previous;
    bool first = true;
    int32_t currentQueue = job.callbackQueue;
    // The sorted entries come in runs of one material: it is looked up and
    // its shared state taken once a run.
    HeldMaterial held;
    for (int32_t e = job.first; e < job.end; ++e)
    {
        const ForwardPassEntry& entry = data.passEntries[size_t(e)];
        const VisibleObjectEntry& object = data.objects[size_t(entry.objectIndex)];
        RenderNode& node = queue.GetNode(object.nodeIndex);
        const int passType = PassTypeOf(entry.flags);

        if (object.renderQueue > currentQueue)
        {
            // The pending batch belongs to the lower queue and has to reach the device before the
            // attached nodes draw.
            state.FlushPending();
            currentQueue = object.renderQueue;
            // An attached node sets its own pass (and may change materials):
            // the next object sets up its state again.
            if (!skipCallbacks && RunAttachedNodesUpTo(queue, cursor, currentQueue, false, state, passContext) > 0)
            {
                first = true;
                held.Forget();
            }
        }

        Material* material = held.Use(node.materials[object.materialIndex].material);
        // An entry skipped here leaves the previous state untouched, so the next one is compared
        // with the last entry that got past this test.
        if (material == nullptr || entry.pass == nullptr)
            continue;
        // Blocks vary in length with their light counts, so an object's block is found by its
        // stored offset and not by the object's index.
        const ForwardLightsBlock& lighting =
            data.lighting.BlockAt(size_t(data.lightingOffsets[size_t(entry.objectIndex)]));
        const bool receives =
            (data.flags & kForwardShadowsDrawn) != 0 && data.shadowReceivers[size_t(entry.objectIndex)] != 0;
        ForwardStateKey key;
        key.state = PassStateKey::Of(object.materialKey, object.shader, object.subShaderIndex, node);
        if (receives)
            key.state.subShader |= kForwardStateShadowReceiver;
        key.pass = entry.pass;
        key.lighting = &lighting;
        const bool additional = passType == kPassForwardAdd;
        // Two additive entries in a row both count as changed, and so does the entry after one,
        // because the light loop has replaced the pass, keywords and light values. In the run
        // base, base with equal state, additive, base, all but the second are changed.
        const bool changed = first || additional || previous.additional || previous.pass != key.pass ||
                             !(previous.state == key.state) || !SameLighting(previous.lighting, key.lighting);
        key.additional = additional;
        if (changed)
        {
            // Batched objects draw at the flush, with the keywords in force at that moment, so
            // they go out before the keywords are changed for this node.
            state.FlushPending();
            SetPassKeywordsForNode(passContext, node);
        }
        previous = key;
        first = false;

        // The values from here to the probe volumes belong to the object. They are written even
        // when the state is unchanged, and before the object is added to the batch.
        state.SetLODFade(node.lodFade);
        if (passType == kPassVertexLM || passType == kPassVertexLMRGBM ||
            (passType == kPassForwardBase && node.nodeData.realtimeLightmapIndex < 0xFFFE))
            state.SetLightmapTransforms(node);
        state.SetSHValues(passType == kPassForwardBase ? lighting.sh.sh : kDefaultSH);
        if (reflectionProbes != nullptr)
        {
            ReflectionProbeBlendData blend;
            GetReflectionProbeDataForNode(*reflectionProbes, node, reflectionProbes->defaultBlend, blend);
            state.SetReflectionProbeValues(ReflectionProbeValuesOf(blend));
        }
        if (data.inputs.proxyVolumes != nullptr)
            state.SetProbeVolumeValues(ProbeVolumeValuesOf(node.proxyVolumeIndex, *data.inputs.proxyVolumes));

        MaterialSharedState* shared = held.SharedState();
        if (shared == nullptr)
            continue;
        Shader* shader = object.shader != nullptr ? object.shader : shared->shader;
        const int passIndex = int(entry.flags & 0xFFu);
        const bool grab = (entry.flags & kForwardPassGrab) != 0;
        if (additional)
        {
            const ActiveLight* const* lights = lighting.GetLights();
            const float* fades = lighting.GetOcclusionValues();
            // One draw per pixel light: an object with three usable pixel lights draws its
            // additive pass three times. The walk ends at pixelLightCount, though the block can
            // list further lights.
            for (int l = 0; l < lighting.pixelLightCount; ++l)
            {
                const ActiveLight& light = *lights[l];
                if (light.lightData == nullptr)
                    continue;
                float fade = fades[l];
                // The last pixel light alone takes the additional fade. With fades of 1, 1 and 0.5
                // and a lastPixelLightFade of 0.4, the third light is drawn at 0.2.
                if (l + 1 == lighting.pixelLightCount)
                    fade *= lighting.lastPixelLightFade;
                // Two neighbouring lights may differ in type, so the keywords of the one before
                // must go before this one sets its own.
                ClearLightValues(passContext);
                SetupForwardAddLight(*light.lightData, fade, target, CookieOf(light), textures);
                UseForwardShadowLight(data, FindForwardShadowLight(data, &light), receives, passContext, *device,
                                      appliedShadow);
                // A directional light covers the whole viewport and needs no scissor. For the
                // others the rectangle limits the draw to the light's area, and the former scissor
                // returns right after the draw, or the next light would be cut to this one's area.
                const bool scissored = light.type != kLightDirectional;
                if (scissored)
                    SetLightScissorRect(light, false, 0, viewport, false, *device);
                // Drawn at once and not batched, since the keywords and values of this light are
                // replaced in the next turn of the loop.
                state.DrawNodeNow(passContext, *shared, shader, entry.pass, passIndex, object.nodeIndex,
                                  object.subMeshIndex, false, grab);
                if (scissored)
                    SetScissorEnabled(scissorWasOn, scissor, *device);
            }
            // Leaves no light or shadow keyword of the last additive light for the passes that
            // follow.
            ClearLightValues(passContext);
            ClearShadowReceiverKeywords(passContext);
        }
        else
        {
            // The lights, keywords and pass are set up once per state; the
            // objects that follow with the same state join the batch.
            if (changed)
            {
                ClearLightValues(passContext);
                // The main light's shadows belong to the base pass. For other pass types the
                // receives argument is false, and the call merely clears the receiver keywords.
                UseForwardShadowLight(data, &data.mainShadowLight,
                                      passType == kPassForwardBase &&
                                          (key.state.subShader & kForwardStateShadowReceiver) != 0,
                                      passContext, *device, appliedShadow);
                // The base pass gets the object's own lights, and the vertex pass types get the
                // vertex-lit setup. A remaining type, such as kPassAlways, gets an empty block and
                // thus no lights. The range test needs the vertex pass types to be numbered in a
                // row from kPassVertex to kPassVertexLMRGBM.
                if (passType == kPassForwardBase)
                    SetupForwardBaseLights(lighting, target, textures);
                else if (passType >= kPassVertex && passType <= kPassVertexLMRGBM)
                    SetupVertexLitLightsForObject(lighting, target);
                else
                    SetupForwardBaseLights(ForwardLightsBlock(), target, textures);
                SetLightmapKeywords(passContext.keywords, node.nodeData.lightmapIndex < 0xFFFE,
                                    node.nodeData.realtimeLightmapIndex < 0xFFFE);
                // Mask 6 keeps two bits of the node's batch flags: a value of 7 becomes 6. Entries
                // marked kForwardPassLit, which come from lightmapped or probe-lit objects, then
                // lose the regular kind as well.
                uint32_t instancingKind = uint32_t(node.batchFlags) & 6u;
                if ((entry.flags & kForwardPassLit) != 0)
                    instancingKind &= ~kInstancingRegular;
                state.SetupPass(passContext, *shared, shader, entry.pass, passIndex, instancingKind,
                                (entry.flags & kForwardPassSeveral) != 0, grab);
            }
            state.AddNode(DrawBatchEntry{object.nodeIndex, object.subMeshIndex});
        }
    }
    held.Forget();
    state.FlushPending();
    state.DisableInstancing(passContext);
    ClearLightValues(passContext);
    ClearShadowReceiverKeywords(passContext);
    SetScissorEnabled(scissorWasOn, scissor, *device);
    // Attached nodes may lie above the queue of the last object. They run here, after the final
    // flush, up to but not including queueEnd.
    if (job.lastJob && !skipCallbacks)
        RunAttachedNodesUpTo(queue, cursor, job.queueEnd, true, state, passContext);
}

// The attached nodes each job starts from: at the first entry of a job the
// cursor and queue reached so far.
void PrepareForwardDrawJobs(ForwardRenderData& data, ForwardDrawJobData** jobs, int32_t jobCount)
{
    RenderNodeQueue& queue = *data.inputs.queue;
    int32_t cursor = RegularNodeCount(queue);
    int32_t currentQueue = jobCount > 0 ? jobs[0]->queueBegin : 0;
    int32_t job = 0;
    for (int32_t e = 0; e < int32_t(data.passEntries.Size()) && job < jobCount; ++e)
    {
        const VisibleObjectEntry& object = data.objects[size_t(data.passEntries[size_t(e)].objectIndex)];
        if (object.renderQueue > currentQueue && !data.inputs.skipQueueCallbacks)
        {
            currentQueue = object.renderQueue;
            while (const RenderNode* node = AttachedNode(queue, cursor))
            {
                if (node->layer > currentQueue)
                    break;
                ++cursor;
            }
        }
        if (e == jobs[job]->first)
        {
            jobs[job]->callbackCursor = cursor;
            jobs[job]->callbackQueue = currentQueue;
            ++job;
        }
    }
}

// The preparation job: the draw jobs' attached-node cursors once the sort is done.
struct PrepareJobData
{
    // Holds a reference that DrawForwardPassEntries takes for this job and the job gives back at
    // its end.
    ForwardRenderData* data;
    // Borrowed pointers: the draw records delete themselves in Complete. They are still alive here
    // because the draws wait for this job's fence.
    DynamicArray<ForwardDrawJobData*> jobs{kMemTempJobAlloc};
};

// Has to run after the sort, since it walks the entries in their final order, and before the
// draws, which read what it stores in their records. It frees its own data.
void PrepareForwardDrawJobsJob(void* userData)
{
    PrepareJobData* prepare = static_cast<PrepareJobData*>(userData);
    PrepareForwardDrawJobs(*prepare->data, prepare->jobs.Data(), int32_t(prepare->jobs.Size()));
    prepare->data->Release();
    delete prepare;
}

// Splits the entries into draw jobs and gives them to the device. The fences chain the work: the
// sort, then the preparation job if there are both attached nodes and entries, then the draws.
void DrawForwardPassEntries(ForwardRenderData& data, JobGroupHandle sortFence, bool opaque)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* global = data.inputs.passContext != nullptr ? data.inputs.passContext : GetShaderGlobalState();
    if (device == nullptr || global == nullptr)
    {
        // No draw will wait for the sort on this path, so the wait happens here and the sort is
        // finished on return.
        WaitForJobGroupNoClear(sortFence);
        return;
    }
    const int32_t n = int32_t(data.passEntries.Size());
    const bool grab = (data.flags & kForwardGrabPass) != 0;
    // A grab pass depends on what was drawn ahead of it, so a list that contains one is drawn by a
    // single job, in order. A context without graphicsJobs also gets one job.
    const int32_t jobCount = grab ? 1 : (global->graphicsJobs ? device->GetGraphicsJobCount(n) : 1);
    DynamicArray<GraphicsJobRange> ranges(kMemTempAlloc);
    SplitForwardDrawJobs(n, jobCount, grab, ranges);
    RenderNodeQueue& queue = *data.inputs.queue;
    const bool attached = queue.GetNodeCount() > RegularNodeCount(queue);
    if (ranges.Size() == 0)
    {
        // No entries: the attached nodes of the call's queue range still run.
        if (!attached || data.inputs.skipQueueCallbacks)
            return;
        // An empty slice still makes a job. Its entry loop has no turns and, being the last job,
        // it goes straight to the attached nodes of the range: from 2501 to 4999 in a transparent
        // call.
        ranges.PushBack(GraphicsJobRange{0, 0});
    }
    DynamicArray<ForwardDrawJobData*> jobs(kMemTempAlloc);
    for (size_t j = 0; j < ranges.Size(); ++j)
    {
        ForwardDrawJobData* job = new ForwardDrawJobData(*global, data);
        job->first = ranges[j].first;
        job->end = ranges[j].first + ranges[j].count;
        // A transparent job starts at 2501 and therefore passes over the attached nodes of lower
        // layers, which are left to the opaque call.
        job->queueBegin = opaque ? 0 : kOpaqueQueueEnd;
        job->queueEnd = opaque ? kOpaqueQueueEnd : kTransparentQueueEnd;
        // These starting values stand when no preparation job is submitted; otherwise that job
        // overwrites them before the draws begin.
        job->callbackCursor = RegularNodeCount(queue);
        job->callbackQueue = job->queueBegin;
        job->lastJob = j + 1 == ranges.Size();
        jobs.PushBack(job);
    }
    JobGroupHandle drawFence = sortFence;
    if (attached && n > 0)
    {
        PrepareJobData* prepare = new PrepareJobData{&data};
        // The reference must be taken before the job is submitted, because the job may run and
        // release it right away.
        data.AddRef();
        for (ForwardDrawJobData* job : jobs)
            prepare->jobs.PushBack(job);
        JobGroupHandle prepareFence;
        SubmitJobAfter(prepareFence, &PrepareForwardDrawJobsJob, prepare, sortFence);
        drawFence = prepareFence;
    }
    // The pointer array is reinterpreted without adjusting any address, so GraphicsJobRecord has
    // to stay the first base of ForwardDrawJobData. The records aren't freed here; they end in
    // Complete.
    device->ExecuteAsync(int32_t(jobs.Size()), &ForwardDrawJob, reinterpret_cast<GraphicsJobRecord**>(jobs.Data()),
                         nullptr, &drawFence);
}

// Renders a light's shadow map (collected into the screen-space mask for
// a directional light with screen-space cascades); the record is made here
// and the caller releases it. Null record: the light casts no shadow.
RenderTexture* RenderForwardLightShadowMap(ForwardRenderData& data, const ActiveLight& activeLight,
                                           const MinMaxAABB& receiverBounds, ShaderGlobalState& passContext,
                                           LightShadowRenderData*& record, bool& screenSpace)
{
    const ForwardLoopInputs& inputs = data.inputs;
    CullResults& cull = *inputs.cullResults;
    // Cleared first, so that the early return below gives a null record, which the caller reads as
    // no shadow and nothing rendered.
    record = nullptr;
    const int32_t entry = activeLight.shadowEntry;
    if (entry < 0 || size_t(entry) >= cull.shadowCasterRecords.size() || !cull.hasShadowCullData)
        return nullptr;
    // The receiver box grows by 0.01 on each side, so a flat receiver still has some thickness: a
    // plane at y = 0 spans -0.01 to 0.01. The first call moves the minimum alone, so the second
    // still starts from the original maximum.
    MinMaxAABB bounds = receiverBounds;
    bounds.Encapsulate(bounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f));
    bounds.Encapsulate(bounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f));
    record = BeginLightShadows(cull.shadowCullData, activeLight, bounds, cull.shadowCasterRecords[size_t(entry)],
                               cull.output, GetCurrentShadowProjectSettings(), GetGraphicsCaps());
    if (record == nullptr)
        return nullptr;
    // The casters draw with the light's shadow keywords (a point light's
    // casters write distances into its cube).
    const SharedLightData& light = *activeLight.lightData;
    // The context's keywords are kept and put back after the map is drawn, so the casters' shadow
    // keywords reach neither the mask pass nor the caller.
    const KeywordBitSet outside = passContext.keywords;
    ClearShadowReceiverKeywords(passContext);
    // The screen-space argument is false here even for screen-space cascades, since the casters
    // draw into the map itself and the mask is made from it later.
    SetShadowReceiverKeywords(passContext, light.m_Type, light.m_Shadows.m_Type, data.shadowProjection, false,
                              record->softShadowsAllowed);
    RenderTexture* map = RenderShadowMap(*record, passContext, 0);
    passContext.keywords = outside;
    // If the mask can't be made, the plain map is returned and screenSpace stays as it was, so the
    // caller chooses receiver keywords for the texture it really gets.
    if (map != nullptr && record->screenSpaceCascades && record->lightType == kLightDirectional &&
        inputs.camera != nullptr)
        if (RenderTexture* mask =
                CollectScreenSpaceShadows(*inputs.camera, activeLight.lightData, map, record->shadowType,
                                          data.shadowProjection, record->softShadowsAllowed, passContext, 0))
        {
            map = mask;
            screenSpace = true;
        }
    return map;
}

// One shadow light's map: made here, or this frame's from the camera's
// cache; the light keeps its record, map and receiver keywords. True when
// a map was rendered here.
bool MakeForwardLightShadow(ForwardRenderData& data, ForwardShadowLight& shadow, ShaderGlobalState& passContext)
{
    const ForwardLoopInputs& inputs = data.inputs;
    if (shadow.light == nullptr || shadow.light->lightData == nullptr || inputs.cullResults == nullptr)
        return false;
    const CachedShadowMap* cached =
        inputs.shadowMapCache != nullptr ? inputs.shadowMapCache->Find(shadow.light->lightData) : nullptr;
    LightShadowRenderData* record = cached != nullptr ? cached->record : nullptr;
    RenderTexture* map = cached != nullptr ? cached->shadowMap : nullptr;
    bool screenSpace = cached != nullptr && cached->screenSpace;
    // A cache hit counts when it brings its record; a cached map without one is rendered again.
    // For a rendered light, this function holds the record's first reference and gives it back at
    // the end.
    const bool rendered = record == nullptr;
    if (rendered)
    {
        map = RenderForwardLightShadowMap(data, *shadow.light, shadow.receiverBounds, passContext, record, screenSpace);
        if (record == nullptr)
            return false;
    }
    if (map != nullptr)
    {
        const SharedLightData& light = *shadow.light->lightData;
        // The mask pass leaves its own keywords: the receivers' set starts clean.
        ClearShadowReceiverKeywords(passContext);
        const KeywordBitSet before = passContext.keywords;
        SetShadowReceiverKeywords(passContext, light.m_Type, light.m_Shadows.m_Type, data.shadowProjection, screenSpace,
                                  record->softShadowsAllowed);
        // The receiver keywords go to the receivers alone.
        shadow.receiverKeywords = passContext.keywords;
        // Keeps the bits this light added and drops those already set: if the context holds 0b0011
        // and the call makes it 0b0111, 0b0100 remains. UseForwardShadowLight later adds these to
        // whatever the object has set.
        for (int w = 0; w < kMaxShaderKeywords / 32; ++w)
            shadow.receiverKeywords.words[w] &= ~before.words[w];
        passContext.keywords = before;
        shadow.shadowMap = map;
        shadow.worldToShadow = record->worldToShadow[0];
        shadow.screenSpace = screenSpace;
        shadow.record = record;
        // The light's own reference, given back in the destructor of ForwardRenderData. It keeps
        // the record alive for the draws after the release at the end of this function.
        record->AddRef();
        // Reached when a map exists. Without one the light stays unready, and its receivers are
        // drawn without its shadows.
        shadow.ready = true;
        if (rendered && inputs.shadowMapCache != nullptr)
        {
            CachedShadowMap stored;
            stored.light = shadow.light->lightData;
            stored.shadowMap = map;
            for (int i = 0; i < 4; ++i)
                stored.worldToShadow[i] = record->worldToShadow[i];
            stored.temporary = true;
            stored.record = record;
            stored.screenSpace = screenSpace;
            inputs.shadowMapCache->Store(stored);
        }
        else if (rendered)
            if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
                pool->ReleaseTemporary(map);
    }
    // Gives back the reference that came with making the record, also when no map resulted. A
    // record found in the cache isn't released here, because no such reference was taken.
    if (rendered)
        record->Release();
    // True even when the map came out null: the shadow passes may have changed the render target,
    // and the caller binds the camera's again on this answer.
    return rendered;
}

// The shadow maps of the main shadow light and of the additional ones
// (these only while the camera's cache keeps each map for the draws);
// afterwards the camera target is bound again and the main light's
// receiver values are in place.
void RenderForwardShadowMaps(ForwardRenderData& data, ShaderGlobalState& passContext, GfxDevice& device)
{
    bool rendered = MakeForwardLightShadow(data, data.mainShadowLight, passContext);
    // Without a cache a map returns to the pool as soon as it is made, and a second light could be
    // given the same texture, so the main light alone gets one. In the loop the call stands left
    // of the ||, which keeps an earlier true from skipping the remaining lights.
    if (data.inputs.shadowMapCache != nullptr)
        for (ForwardShadowLight& shadow : data.additionalShadowLights)
            rendered = MakeForwardLightShadow(data, shadow, passContext) || rendered;
    if (rendered && data.inputs.camera != nullptr)
        data.inputs.camera->SetupRenderDefault(passContext, data.inputs.renderFlags | kRenderFlagBindTarget);
    // Comes last, since ForwardDrawJob starts from the assumption that the main light's values are
    // the ones in place and doesn't write them again for it.
    if (data.mainShadowLight.ready)
        ApplyForwardShadowReceiver(data, data.mainShadowLight, passContext, device);
}

// Does on the calling thread what has to come before the draws: shadow maps, ambient values, view
// matrix, target, fog and the first event. The closing event follows once the draw jobs have been
// handed over.
void RunForwardObjects(ForwardRenderData& data, JobGroupHandle sortFence, bool disableDynamicBatching,
                       bool clearCameraTarget, bool opaque)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
    {
        WaitForJobGroupNoClear(sortFence);
        return;
    }
    const ForwardLoopInputs& inputs = data.inputs;
    if (ShaderGlobalState* global = inputs.passContext != nullptr ? inputs.passContext : GetShaderGlobalState())
        RenderForwardShadowMaps(data, *global, *device);
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
        settings->SetupAmbient();
    // Set after the shadow maps, which draw from a light's view and may leave another matrix on
    // the device.
    device->SetViewMatrix(&inputs.worldToCamera);
    // Either the callback clears the target, or a render target scope begins on the existing
    // contents. When clearing is asked for without a callback, neither happens.
    if (clearCameraTarget && inputs.clearCameraTarget != nullptr)
        inputs.clearCameraTarget(inputs.user);
    else if (!clearCameraTarget)
        device->BeginRenderTargetScope();
    if (settings != nullptr)
        settings->ApplyFog();
    // Events 10 and 11 enclose the opaque draws, 16 and 17 the transparent ones.
    if (inputs.runCommandBuffers != nullptr)
        inputs.runCommandBuffers(inputs.user, opaque ? 10 : 16);
    ShaderGlobalState* global = inputs.passContext != nullptr ? inputs.passContext : GetShaderGlobalState();
    // Dynamic batching is given up while graphics jobs are on. The flag has to be set before the
    // draw jobs are made, because they read it from the shared data.
    if (inputs.enableDynamicBatching && !disableDynamicBatching && (global == nullptr || !global->graphicsJobs))
        data.flags |= kForwardDynamicBatching;
    DrawForwardPassEntries(data, sortFence, opaque);
    // The draws and attached nodes may have left another view, so the camera's is set again for
    // the commands that follow.
    device->SetViewMatrix(&inputs.worldToCamera);
    if (inputs.runCommandBuffers != nullptr)
        inputs.runCommandBuffers(inputs.user, opaque ? 11 : 17);
}
} // namespace

ForwardRenderData::ForwardRenderData(MemoryLabel label)
    : objects(label), lightingOffsets(label), shadowReceivers(label), passEntries(label), additionalShadowLights(label)
{
    mainShadowLight.worldToShadow.SetIdentity();
}

// Gives back the shadow records, the pass context and the lightmap data. It runs on whichever
// thread drops the last reference, which can be a job's.
ForwardRenderData::~ForwardRenderData()
{
    if (mainShadowLight.record != nullptr)
        mainShadowLight.record->Release();
    for (ForwardShadowLight& shadow : additionalShadowLights)
        if (shadow.record != nullptr)
            shadow.record->Release();
    if (context != nullptr)
        context->Release();
    if (lightmaps != nullptr)
        lightmaps->Release();
}

void ForwardRenderData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means that this caller was the last
    // holder; with two holders it returns 2 and nothing is freed. The acquire-release order makes
    // the other holders' writes visible before the delete.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Works in two steps, since the number of accepted passes must be known before an entry can be
// marked as one of several. It first collects the fitting pass indices, then appends one entry for
// each. Returns how many were added; with 0, the output list is unchanged.
int AppendForwardPassEntries(const std::vector<ShaderPass*>& passes, int32_t objectIndex, uint32_t lightingFlags,
                             bool hasAdditionalLights, bool softVegetation, bool rgbmLightmaps,
                             DynamicArray<ForwardPassEntry>& out, bool& anyGrabPass)
{
    const bool vertexLit = (lightingFlags & kLightingVertexLit) != 0;
    const bool lightmapped = (lightingFlags & kLightingLightmapped) != 0;
    // The pass index has eight bits in the entry flags, so passes from index 256 on aren't looked
    // at and 256 places are enough.
    int accepted[256];
    int count = 0;
    for (size_t p = 0; p < passes.size() && p < 256; ++p)
    {
        const ShaderPass* pass = passes[p];
        if (pass == nullptr || (!softVegetation && RequiresSoftVegetation(*pass)))
            continue;
        const int type = pass->GetPassType();
        bool take;
        // The path decides which pass types fit. A forward object without pixel lights takes
        // kPassAlways and kPassForwardBase; a lightmapped vertex-lit one with rgbmLightmaps false
        // takes kPassAlways and kPassVertexLM. The conditions exclude each other, so an object
        // draws one of the three vertex variants.
        if (!vertexLit)
            take = type == kPassAlways || type == kPassForwardBase || (type == kPassForwardAdd && hasAdditionalLights);
        else
            take = type == kPassAlways || (type == kPassVertex && !lightmapped) ||
                   (type == kPassVertexLM && lightmapped && !rgbmLightmaps) ||
                   (type == kPassVertexLMRGBM && lightmapped && rgbmLightmaps);
        if (take)
            accepted[count++] = int(p);
    }
    for (int i = 0; i < count; ++i)
    {
        ShaderPass* pass = passes[size_t(accepted[i])];
        uint32_t flags = uint32_t(accepted[i]) | (uint32_t(pass->GetPassType()) << 8);
        // First refers to the order in the subshader before sorting. Accepted passes 0, 2 and 3
        // give three entries, of which pass 0 is marked first and all three are marked several.
        if (i == 0)
            flags |= kForwardPassFirst;
        if (count >= 2)
            flags |= kForwardPassSeveral;
        if ((lightingFlags & (kLightingLightmapped | kLightingProbes)) != 0)
            flags |= kForwardPassLit;
        if (pass->GetKind() == kShaderPassGrab)
        {
            flags |= kForwardPassGrab;
            // Raised here but not lowered, so the caller starts it at false and can gather the
            // answer over all its objects.
            anyGrabPass = true;
        }
        out.PushBack(ForwardPassEntry{pass, objectIndex, flags});
    }
    return count;
}

namespace
{
void RunForwardCall(RenderPassContext* context, const ForwardLoopInputs& inputs,
                    const DynamicArray<VisibleObjectEntry>& objects, bool opaque, bool disableDynamicBatching,
                    bool clearCameraTarget)
{
    if (inputs.queue == nullptr)
        return;
    ForwardRenderData* data = new ForwardRenderData(kMemTempJobAlloc);
    if (context != nullptr)
    {
        // Draw jobs can outlast this call and use data reached through the context, so the context
        // stays referenced until the ForwardRenderData is destroyed.
        context->AddRef();
        data->context = context;
    }
    data->inputs = inputs;
    RenderNodeQueue& queue = *inputs.queue;
    // The objects are copied, because the subshader index is rewritten below and the jobs may read
    // the list after the caller's own is gone.
    data->objects.Reserve(objects.Size());
    for (const VisibleObjectEntry& object : objects)
        data->objects.PushBack(object);
    data->lightingOffsets.Resize(objects.Size());
    data->shadowReceivers.Resize(objects.Size());
    // Reserves 144 bytes per object as a first estimate: ten objects reserve 1440. The store may
    // grow past that and move its blocks, which is why offsets are kept and BlockAt is asked again
    // after each addition.
    data->lighting.bytes.reserve(objects.Size() * 144);
    auto* lightmapSettings = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    data->probes.Init(lightmapSettings, GetRenderSettings());
    data->lightmaps = lightmapSettings != nullptr ? lightmapSettings->AcquireRenderData() : nullptr;
    if (const QualitySettings* quality = GetQualitySettings())
        data->shadowProjection = quality->GetCurrent().shadowProjection;

    const bool vertexLitPath = inputs.renderingPath == kRenderPathVertexLit;
    const int pixelLightLimit = vertexLitPath ? 0 : inputs.pixelLightCount;
    // If one of these conditions fails, no object is marked as a receiver, so no shadow light is
    // recorded and no map is made. Transparent and vertex-lit calls end up there.
    const bool shadowsPossible = opaque && !vertexLitPath && inputs.shadowsEnabled && inputs.shadowDistance > 0.0f;
    static const ActiveLights s_NoLights;
    const ActiveLights& lights = inputs.lights != nullptr ? *inputs.lights : s_NoLights;
    bool anyGrab = false;

    for (size_t i = 0; i < data->objects.Size(); ++i)
    {
        VisibleObjectEntry& object = data->objects[i];
        // Starting values for objects skipped below. Such objects add no entries, so the draw jobs
        // don't read block 0 on their behalf.
        data->lightingOffsets[i] = 0;
        data->shadowReceivers[i] = 0;
        if (object.nodeIndex < 0 || object.nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        ParsedShader* form = object.shader != nullptr ? object.shader->GetParsedForm() : nullptr;
        if (form == nullptr || form->GetSubShaderCount() == 0)
            continue;
        uint32_t flags = 0;
        // Indices of 0xFFFE and above stand for no lightmap; 0xFFFD still names one.
        if (node.nodeData.lightmapIndex < 0xFFFE)
            flags |= kLightingLightmapped;
        if (NodeUsesLightProbes(node, true, true))
            flags |= kLightingProbes;
        // A subshader already chosen on the object stands. Otherwise the forward one is tried,
        // except in the vertex-lit path, and failing that the vertex-lit one that suits the
        // object's lightmap state. That fallback marks the object vertex-lit, so it takes vertex
        // passes even in a forward call.
        int subShader = object.subShaderIndex;
        if (subShader < 0 && !vertexLitPath)
            subShader = form->GetPathSubShader(kPathForward);
        if (subShader < 0)
        {
            subShader = form->GetPathSubShader((flags & kLightingLightmapped) != 0 ? kPathVertexLitLightmapped
                                                                                   : kPathVertexLit);
            flags |= kLightingVertexLit;
        }
        else if (vertexLitPath)
            flags |= kLightingVertexLit;
        // No subshader suits the object, so it gets no entries and isn't drawn.
        if (subShader < 0 || subShader >= form->GetSubShaderCount())
            continue;
        // Written back into the copied object, because the draw jobs build their state key from
        // it.
        object.subShaderIndex = int16_t(subShader);
        const RuntimeSubShader& sub = form->GetSubShader(subShader);
        if ((flags & kLightingVertexLit) == 0)
        {
            // Tells SetupObjectLights which kinds of lights the subshader has no passes for.
            // Vertex-lit objects carry neither bit.
            if (!sub.hasLightingPasses)
                flags |= kLightingNoLights;
            if (!sub.hasForwardAdd)
                flags |= kLightingNoAdditional;
        }

        ForwardLightsSettings settings;
        settings.flags = flags;
        settings.pixelLightLimit = pixelLightLimit;
        settings.baseSH = SphericalHarmonicsL2();
        if ((flags & kLightingProbes) != 0)
        {
            // The probes blended at the node's cell, or the ambient probe without probes.
            LightProbeSample sample;
            sample.tetrahedron = node.lightProbeWeights.tetrahedron;
            memcpy(sample.weights, node.lightProbeWeights.weights, sizeof(sample.weights));
            GetLightProbeSHOrAmbient(data->probes, sample, settings.baseSH.sh);
        }
        else
            memcpy(settings.baseSH.sh, data->probes.ambientProbe, sizeof(settings.baseSH.sh));
        ForwardLightsNode lightNode;
        lightNode.worldBounds = node.nodeData.worldAABB;
        lightNode.layer = uint32_t(node.layer);
        lightNode.blendsLightProbes = (flags & kLightingProbes) != 0;
        const LightListEntry* list = nullptr;
        int listCount = 0;
        const RendererLightLists* lists = inputs.lightLists;
        // The lists cover main nodes. Testing index + 1 against the offsets makes sure that the
        // end of the node's range can be read as well as its start.
        if (lists != nullptr && lists->complete && object.nodeIndex < queue.GetMainNodeCount() &&
            size_t(object.nodeIndex) + 1 < lists->offsets.size())
        {
            const int32_t begin = lists->Begin(object.nodeIndex);
            const int32_t end = lists->End(object.nodeIndex);
            // A range that is reversed or runs past the entries is ignored, leaving a null list
            // with a count of 0.
            if (begin >= 0 && end >= begin && size_t(end) <= lists->entries.size())
            {
                list = lists->entries.data() + begin;
                listCount = end - begin;
            }
        }
        const bool refine = lists != nullptr && object.nodeIndex < queue.GetMainNodeCount() &&
                            size_t(object.nodeIndex) + 1 < lists->offsets.size() &&
                            lists->HasOffscreenLight(object.nodeIndex);
        const size_t offset =
            SetupObjectLights(data->lighting, list, listCount, lights, lightNode, refine, settings, 0.0f);
        data->lightingOffsets[i] = int32_t(offset);
        // Without a pixel light the object gets no additive entries, so the draw job has no empty
        // light loops to run.
        const bool hasAdditional = data->lighting.BlockAt(offset).pixelLightCount > 0;
        if (shadowsPossible && (node.nodeData.flags & RendererFlags::kReceiveShadows) != 0 &&
            IsInsideShadowReceiverRegion(node.nodeData.worldAABB, inputs.worldToCamera, inputs.shadowDistance))
        {
            data->shadowReceivers[i] = 1;
            const ActiveLight* mainLight = data->lighting.BlockAt(offset).mainLight;
            if (mainLight != nullptr && LightCastsShadows(*mainLight))
            {
                const AABB& bounds = node.nodeData.worldAABB;
                // The first shadow-casting main light met becomes the call's main shadow light.
                // Objects sharing it widen its bounds, and other main lights go to the additional
                // list. With main lights A, B, A on three objects, A covers the first and third
                // and B is additional.
                if (data->mainShadowLight.light == nullptr)
                    data->mainShadowLight.light = mainLight;
                if (data->mainShadowLight.light == mainLight)
                {
                    data->mainShadowLight.receiverBounds.Encapsulate(bounds.GetMin());
                    data->mainShadowLight.receiverBounds.Encapsulate(bounds.GetMax());
                }
                else
                    AddShadowReceiverToLight(*mainLight, bounds, inputs.worldToCamera, inputs.shadowDistance,
                                             data->additionalShadowLights);
            }
            // Additional lights are gathered when the build has local light shadows and the
            // subshader's additive pass can draw with them; otherwise their maps would be made for
            // nothing.
            if (inputs.localLightShadows && sub.forwardAddShadows)
                AddShadowReceiverToAdditionalLights(data->lighting.BlockAt(offset), data->mainShadowLight.light,
                                                    node.nodeData.worldAABB, inputs.worldToCamera,
                                                    inputs.shadowDistance, data->additionalShadowLights);
        }
        AppendForwardPassEntries(sub.passes, int32_t(i), flags, hasAdditional, inputs.softVegetation, false,
                                 data->passEntries, anyGrab);
    }
    if (anyGrab)
        data->flags |= kForwardGrabPass;
    // Draw jobs ignore the receiver marks unless this flag is set, so marked objects draw without
    // shadows when no light casts any.
    if (data->mainShadowLight.light != nullptr || data->additionalShadowLights.Size() != 0)
        data->flags |= kForwardShadowsDrawn;

    // The sort runs as a job; the draw jobs wait for it.
    const ForwardPassSortData sort{data->objects.Data(), &queue, opaque && inputs.opaqueFrontToBack};
    JobGroupHandle sortFence;
    // The sort job's reference, given back through the callback. If the job data can't be made,
    // the branch below sorts on this thread and releases the reference itself.
    data->AddRef();
    ForwardPassSortJobData* sortJob = CreateForwardPassSortJobData(
        data->passEntries.Data(), int32_t(data->passEntries.Size()), sort,
        [](void* owner) { static_cast<ForwardRenderData*>(owner)->Release(); }, data);
    if (sortJob != nullptr)
        SubmitJob(sortFence, opaque ? &SortForwardOpaqueJob : &SortForwardTransparentJob, sortJob);
    else
    {
        SortForwardPasses(data->passEntries.Data(), int32_t(data->passEntries.Size()), sort, opaque);
        data->Release();
    }
    RunForwardObjects(*data, sortFence, disableDynamicBatching, clearCameraTarget, opaque);
    // Gives up this function's own reference. The jobs hold theirs, so the data lives until the
    // last of them is done.
    data->Release();
}
} // namespace

void RenderForwardObjects(const ForwardLoopInputs& inputs, const DynamicArray<VisibleObjectEntry>& objects, bool opaque,
                          bool disableDynamicBatching, bool clearCameraTarget, uint32_t)
{
    // Passes no context, so no reference is taken on one: whatever the inputs point to must stay
    // alive until the draw jobs have finished.
    RunForwardCall(nullptr, inputs, objects, opaque, disableDynamicBatching, clearCameraTarget);
}

namespace
{
void RunCameraEvent(void* user, int event)
{
    // The user pointer must be the RenderPassContext that RenderForwardObjects stores in the
    // inputs. Without a global state or a camera, the event is skipped.
    RenderPassContext& context = *static_cast<RenderPassContext*>(user);
    if (ShaderGlobalState* global = GetShaderGlobalState(); global != nullptr && context.camera != nullptr)
        context.camera->ExecuteRenderEvent(event, *global, context.eventNodeQueue);
}

void ClearCamera(void* user)
{
    RenderPassContext& context = *static_cast<RenderPassContext*>(user);
    if (context.camera != nullptr)
        context.camera->Clear();
}
} // namespace

// The render flags restore the camera target after shadow maps.
void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                          CullResults& cullResults, bool opaque, bool disableDynamicBatching, bool clearCameraTarget,
                          uint32_t renderFlags)
{
    if (context.nodeQueue == nullptr)
        return;
    ForwardLoopInputs inputs;
    inputs.queue = context.nodeQueue;
    // With shared frame data, the lights, light lists and probe data come from there. Without it
    // the context's own lights serve and the rest stays unset, which the loop treats as absent.
    inputs.lights = context.shared != nullptr ? &context.shared->lights : context.lighting.lights;
    inputs.lightLists = context.shared != nullptr ? &context.shared->lightLists : nullptr;
    if (context.shared != nullptr && context.shared->hasReflectionProbes)
        inputs.reflectionProbes = &context.shared->reflectionProbes;
    if (context.shared != nullptr)
        inputs.proxyVolumes = &context.shared->proxyVolumes;
    inputs.camera = context.camera;
    inputs.worldToCamera = context.worldToCamera;
    inputs.cameraPosition = context.cameraPosition;
    inputs.renderingPath = cullResults.scene.renderingPath;
    inputs.skipQueueCallbacks = context.skipQueueCallbacks;
    if (context.camera != nullptr)
        inputs.opaqueFrontToBack = SortOpaqueFrontToBack(context.camera->GetOpaqueSortMode(), false);
    if (const BuildSettings* build = GetBuildSettings())
        inputs.enableDynamicBatching = build->enableDynamicBatching;
    // Settings objects that don't exist leave the inputs at their defaults, here and in the
    // similar tests around it.
    if (const QualitySettings* quality = GetQualitySettings())
    {
        inputs.pixelLightCount = quality->GetCurrent().pixelLightCount;
        inputs.softVegetation = quality->GetCurrent().softVegetation;
        inputs.shadowDistance = quality->GetShadowDistance();
    }
    if (const RenderSettings* settings = GetRenderSettings())
        if (const Texture2D* cookie = settings->GetSpotCookie())
            inputs.lightTextures.defaultSpot = LightTextureBinding{cookie->GetTextureID(), 2};
    if (const Texture2D* attenuation = GetBuiltinTextureObjects().attenuation)
        inputs.lightTextures.attenuation = LightTextureBinding{attenuation->GetTextureID(), 2};
    inputs.shadowsEnabled = IsShadowRenderingEnabledWithDistance();
    if (const BuildSettings* build = GetBuildSettings())
        inputs.localLightShadows = build->hasLocalLightShadows;
    // Read while the shadow maps are made, which happens before this call returns; the draw jobs
    // don't go back to it.
    inputs.cullResults = &cullResults;
    inputs.shadowMapCache = context.shadowMapCache;
    inputs.renderFlags = renderFlags;
    inputs.passContext = GetShaderGlobalState();
    inputs.runCommandBuffers = &RunCameraEvent;
    inputs.clearCameraTarget = &ClearCamera;
    // Both callbacks cast this pointer back to a RenderPassContext, so the three assignments
    // belong together.
    inputs.user = &context;
    RunForwardCall(&context, inputs, objects, opaque, disableDynamicBatching, clearCameraTarget);
}

bool IsInsideShadowReceiverRegion(const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    const Vector3f& c = bounds.m_Center;
    // View space looks along negative z, so -z is the depth of the centre, and the length of the
    // extent is the radius of a sphere around the box. With extent (3, 4, 0), radius 5, and a
    // shadow distance of 40, a centre at depth 44 passes (39) and one at 46 fails (41). There is
    // no lower limit, so bounds behind the camera pass too.
    const float z = worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
                    worldToCamera.Get(2, 3);
    return -z - Magnitude(bounds.m_Extent) <= shadowDistance;
}

void AddShadowReceiverToLight(const ActiveLight& light, const AABB& bounds, const Matrix4x4f& worldToCamera,
                              float shadowDistance, DynamicArray<ForwardShadowLight>& lights)
{
    for (ForwardShadowLight& shadow : lights)
        if (shadow.light == &light)
        {
            // A light already listed just widens its bounds; its distance was tested when it was
            // added.
            shadow.receiverBounds.Encapsulate(bounds.GetMin());
            shadow.receiverBounds.Encapsulate(bounds.GetMax());
            return;
        }
    // The range is the area size for area lights (the culled light keeps it there).
    if (light.type != kLightDirectional)
    {
        // The nearest depth of the light's sphere decides, with w as its range. At depth 60 with
        // range 15 it begins at 45, so a shadow distance of 40 leaves the light out and its
        // receivers get no shadow from it. Directional lights have no such limit and skip the
        // test.
        const Vector4f& sphere = light.positionAndRange;
        const float z = worldToCamera.Get(2, 0) * sphere.x + worldToCamera.Get(2, 1) * sphere.y +
                        worldToCamera.Get(2, 2) * sphere.z + worldToCamera.Get(2, 3);
        if (-z - sphere.w > shadowDistance)
            return;
    }
    // The new light has neither record nor map yet; MakeForwardLightShadow fills these in and
    // marks it ready. The bounds start from the first receiver's two corners.
    ForwardShadowLight added;
    added.light = &light;
    added.worldToShadow.SetIdentity();
    added.receiverBounds.Encapsulate(bounds.GetMin());
    added.receiverBounds.Encapsulate(bounds.GetMax());
    lights.PushBack(added);
}

void AddShadowReceiverToAdditionalLights(const ForwardLightsBlock& lighting, const ActiveLight* mainShadowLight,
                                         const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance,
                                         DynamicArray<ForwardShadowLight>& lights)
{
    // The main shadow light is passed over because its receivers are gathered separately. The walk
    // ends at pixelLightCount, so lights listed after that get no shadow map through this
    // function.
    const ActiveLight* const* pixelLights = lighting.GetLights();
    for (int i = 0; i < lighting.pixelLightCount; ++i)
        if (pixelLights[i] != nullptr && pixelLights[i] != mainShadowLight && LightCastsShadows(*pixelLights[i]))
            AddShadowReceiverToLight(*pixelLights[i], bounds, worldToCamera, shadowDistance, lights);
}
