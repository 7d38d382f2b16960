// The two job pipelines of the scriptable render loop: DrawRenderers (records
// of the visible material slots, filtered, sorted and drawn in ranges) and
// DrawShadows (a light's casters with per-split masks, drawn with their
// shadow-caster pass).

#include "Runtime/Rendering/Scriptable/ScriptableRenderDraw.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr int kItemsPerJob = 256;
constexpr uint32_t kDefaultRecordSortingKey = 0x80008000u;
constexpr uint32_t kNoGroupSortingWord = 0xFFFFF000u;

uint32_t LightmapWord(const RenderNode& node)
{
    // Packs both indices so that one comparison covers them: lightmap 3 and realtime lightmap 2
    // give 0x00020003. Equal words mean that both agree.
    return uint32_t(node.nodeData.lightmapIndex) | (uint32_t(node.nodeData.realtimeLightmapIndex) << 16);
}

// The first pass of the active subshader whose light mode is the tag.
int FindPassWithLightMode(const ParsedShader& form, int32_t tag)
{
    const int sub = form.GetActiveSubShaderIndex();
    // The active index can be out of range, and then there is no pass to offer.
    if (sub < 0 || sub >= form.GetSubShaderCount())
        return -1;
    const RuntimeSubShader& subShader = form.GetSubShader(sub);
    // A pass without a light mode is an "Always" pass.
    static const ShaderTagID s_Always = GetShaderTagID(String("Always"));
    // The first match wins, so the order of passes in the subshader matters when several share a
    // light mode.
    for (size_t p = 0; p < subShader.passes.size(); ++p)
    {
        const ShaderTagMap& tags = subShader.passes[p]->tags;
        auto it = tags.find(kShaderTagLightMode);
        const ShaderTagID lightMode = it != tags.end() ? it->second : s_Always;
        if (lightMode == tag)
            return static_cast<int>(p);
    }
    return -1;
}

bool StaticallyBatched(const RenderNode& node)
{
    // A node outside a static batch has a submesh count of zero.
    return node.nodeData.staticBatch.subMeshCount != 0;
}

// The static-batch tail shared by both comparators; 0 when undecided.
int CompareBatches(const RenderNode& a, const RenderNode& b)
{
    const bool sa = StaticallyBatched(a), sb = StaticallyBatched(b);
    // Batched nodes come before unbatched ones, which keeps them next to each other.
    if (sa != sb)
        return sa ? -1 : 1;
    if (!sa)
        return 0;
    // Equal geometry keys bring nodes of the same geometry together, and the first submesh then
    // puts them in index order.
    if (a.geometryKey != b.geometryKey)
        return a.geometryKey < b.geometryKey ? -1 : 1;
    if (a.nodeData.staticBatch.firstSubMesh != b.nodeData.staticBatch.firstSubMesh)
        return a.nodeData.staticBatch.firstSubMesh < b.nodeData.staticBatch.firstSubMesh ? -1 : 1;
    return 0;
}

template <class T> int Order(T a, T b)
{
    // Needs only less-than from the type and returns -1, 0 or 1, so the comparators can chain keys
    // and stop at the first that differs.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool ComparatorA(const ScriptDrawRecord& x, const ScriptDrawRecord& y, const RenderNode& a, const RenderNode& b,
                 bool nearFirst)
{
    // Each key below is consulted only when all earlier ones tie, so distance decides only within
    // one sorting key and render queue, and the state-grouping keys come last.
    int c = Order(a.nodeData.sortingKey, b.nodeData.sortingKey);
    if (c == 0)
        c = Order(x.entry.renderQueue, y.entry.renderQueue);
    // Sort distances are larger for nearer objects, which is why near-first swaps the arguments.
    // Objects 2 and 5 units away have the values -4 and -25 in the squared mode: near-first puts
    // -4 in front, far-first -25.
    if (c == 0 && x.entry.sortDistance != y.entry.sortDistance)
        c = nearFirst ? Order(y.entry.sortDistance, x.entry.sortDistance)
                      : Order(x.entry.sortDistance, y.entry.sortDistance);
    if (c == 0)
        c = CompareSortingGroups(a.nodeData.sortingGroupWord, b.nodeData.sortingGroupWord);
    if (c == 0)
        c = Order(a.batchOrder, b.batchOrder);
    if (c == 0)
        c = Order(x.entry.materialIndex, y.entry.materialIndex);
    if (c == 0)
        c = Order(LightmapWord(a), LightmapWord(b));
    if (c == 0)
        c = CompareBatches(a, b);
    return c < 0;
}

bool ComparatorB(const ScriptDrawRecord& x, const ScriptDrawRecord& y, const RenderNode& a, const RenderNode& b)
{
    // Leaves out distance, sorting group, batch order and material index, so beyond sorting key
    // and queue the order serves only lightmap and static-batch grouping.
    int c = Order(a.nodeData.sortingKey, b.nodeData.sortingKey);
    if (c == 0)
        c = Order(x.entry.renderQueue, y.entry.renderQueue);
    if (c == 0)
        c = Order(LightmapWord(a), LightmapWord(b));
    if (c == 0)
        c = CompareBatches(a, b);
    return c < 0;
}

void PrepareDrawRenderersJob(void* userData)
{
    DrawRenderersJobData& data = *static_cast<DrawRenderersJobData*>(userData);
    // Records must be complete before they are split, since the ranges are index spans into the
    // sorted array.
    BuildScriptDrawRecords(data.settings, data.shared->nodeQueue, data.records);
    const int count = SplitRenderLoopRanges(static_cast<int>(data.records.size()), data.maxJobCount, data.ranges);
    // The release store publishes the records and ranges written above; a draw job's acquire load
    // of the count then sees them.
    data.jobCount.store(count, std::memory_order_release);
    // Gives up the reference that PrepareDrawRenderers took for this call, so data must not be
    // used afterwards.
    data.Release();
}

// One draw job of a DrawRenderers command: the pass context copy, its index.
struct DrawRenderersJob final : GraphicsJobRecord
{
    // The job keeps its own copy of the global shader state, since drawing changes keywords in it,
    // and holds a reference so the shared data lives as long as the job.
    DrawRenderersJob(DrawRenderersJobData& owner, const ShaderGlobalState& global, int index)
        : data(owner), passContext(global), jobIndex(index)
    {
        data.AddRef();
    }
    ~DrawRenderersJob() override { data.Release(); }
    int32_t Complete() override
    {
        // The record frees itself here, which also drops its reference to the shared data. Nothing
        // may touch it after Complete.
        delete this;
        return 0;
    }
    DrawRenderersJobData& data;
    ShaderGlobalState passContext;
    int jobIndex;
};

void RunDrawRenderersJob(GraphicsJobRecord* record, void*)
{
    DrawRenderersJob& job = *static_cast<DrawRenderersJob*>(record);
    DrawRenderersJobData& data = job.data;
    // One job is queued per possible range before the real number is looked at. With a maximum of
    // 4 and 2 ranges, jobs 2 and 3 leave here, before indexing a range that was not filled.
    if (job.jobIndex >= data.jobCount.load(std::memory_order_acquire))
        return;
    const RenderLoopDrawRange range = data.ranges[job.jobIndex];
    RenderNodeQueue& queue = data.shared->nodeQueue;
    ShaderGlobalState& passContext = job.passContext;
    DrawState state;
    state.Init(passContext, queue, (data.settings.drawSwitches & 1) != 0, (data.settings.drawSwitches & 2) != 0);
    state.InitSHState();
    state.InitReflectionProbeState();
    state.InitProbeVolumeState();
    // The pointer doubles as a switch: it is null unless the settings ask for reflection probes
    // and the frame has them.
    const ReflectionProbeCullingData* reflectionProbes =
        (data.settings.inputs & kDrawInputReflectionProbes) != 0 && data.shared->hasReflectionProbes
            ? &data.shared->reflectionProbes
            : nullptr;
    // Loads the default blend before the first record, which may replace it with values of its
    // own.
    if (reflectionProbes != nullptr)
        state.SetReflectionProbeValues(ReflectionProbeValuesOf(reflectionProbes->defaultBlend));
    // The previous key means nothing until one record has been handled, so this flag forces the
    // first pass setup.
    bool first = true;
    PassStateKey previousKey;
    const ShaderPass* previousPass = nullptr;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
    {
        const ScriptDrawRecord& record = data.records[static_cast<size_t>(i)];
        RenderNode& node = queue.GetNode(record.entry.nodeIndex);
        const PassStateKey key =
            PassStateKey::Of(record.entry.materialKey, record.entry.shader, record.entry.subShaderIndex, node);
        if ((data.settings.inputs & kDrawInputLightmaps) != 0)
            state.SetLightmapTransforms(node);
        if (reflectionProbes != nullptr)
        {
            ReflectionProbeBlendData blend;
            // The blend is worked out again for every record, with the frame's default blend as
            // the fallback argument.
            GetReflectionProbeDataForNode(*reflectionProbes, node, reflectionProbes->defaultBlend, blend);
            state.SetReflectionProbeValues(ReflectionProbeValuesOf(blend));
        }
        if ((data.settings.inputs & kDrawInputProbeVolumes) != 0)
        {
            ProbeVolumeValues volume = ProbeVolumeValuesOf(node.proxyVolumeIndex, data.shared->proxyVolumes);
            // A volume index of -1 means the node uses no volume, and the values are then passed
            // on as disabled.
            volume.enabled = node.proxyVolumeIndex != -1;
            state.SetProbeVolumeValues(volume);
        }
        // A new pass setup is needed when the material, shader or node state behind the key
        // differs, when the pass differs, or when the draw state itself cannot take the node into
        // the pending batch.
        const bool changed = first || !(key == previousKey) || record.pass != previousPass ||
                             state.BreaksBatch(node, uint32_t(node.batchFlags)) != 0;
        if (changed)
        {
            // Pending nodes were gathered under the old pass state, so they have to be drawn
            // before keywords and pass change.
            state.FlushPending();
            SetPassKeywordsForNode(passContext, node);
            // Indices from 0xFFFE upwards do not name a lightmap and leave the matching keyword
            // argument false.
            if ((data.settings.inputs & kDrawInputLightmaps) != 0)
                SetLightmapKeywords(passContext.keywords, node.nodeData.lightmapIndex < 0xFFFE,
                                    node.nodeData.realtimeLightmapIndex < 0xFFFE);
            // Only bits 1 and 2 of the node's batch flags are passed on to the setup.
            state.SetupPass(passContext, *record.materialState, record.entry.shader, record.pass, record.passIndex,
                            uint32_t(node.batchFlags) & 6u, false);
        }
        first = false;
        // Updated even when nothing changed, so the next record is compared with its direct
        // neighbour.
        previousKey = key;
        previousPass = record.pass;
        state.AddNode(DrawBatchEntry{record.entry.nodeIndex, record.entry.subMeshIndex});
    }
    // The loop flushes only on a change, so the last batch is still pending here.
    state.FlushPending();
    state.DisableInstancing(passContext);
}
} // namespace

void ReleaseScriptDrawRecords(std::vector<ScriptDrawRecord>& records)
{
    // Each record owns one reference to its material state. Clearing the array afterwards prevents
    // a second release of the same pointers.
    for (ScriptDrawRecord& record : records)
        if (record.materialState != nullptr)
            record.materialState->Release();
    records.clear();
}

void BuildScriptDrawRecords(const DrawRendererSettings& settings, const RenderNodeQueue& queue,
                            std::vector<ScriptDrawRecord>& out)
{
    // Lets go of what the array held before, so a caller can reuse one array without leaking
    // material references.
    ReleaseScriptDrawRecords(out);
    const Matrix4x4f& view = settings.sorting.worldToCamera;
    for (int32_t n = 0; n < queue.GetMainNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // The layer is checked against 0 to 31 before the shift, because shifting a 32-bit value
        // by more is undefined. A mask of 0x5 lets layers 0 and 2 through.
        if (node.layer < 0 || node.layer > 31 || ((uint32_t(settings.layerMask) >> node.layer) & 1u) == 0)
            continue;
        const Vector3f centre = node.nodeData.worldAABB.m_Center;
        // The third row of the view matrix applied to the box centre gives its view-space z, which
        // is negative in front of the camera.
        const float d =
            view.Get(2, 0) * centre.x + view.Get(2, 1) * centre.y + view.Get(2, 2) * centre.z + view.Get(2, 3);
        const Vector3f delta = centre - settings.sorting.cameraPosition;
        // Mode 1 sorts by depth along the view axis, the others by squared distance to the camera,
        // negated. Both grow towards the viewer, which is what ComparatorA relies on.
        const float distance =
            settings.sorting.distanceMode == 1 ? d : -(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeMaterial& material = node.materials[slot];
            Material* resolved = material.material.Resolve();
            Shader* shader = resolved != nullptr ? resolved->GetShader() : nullptr;
            ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
            // A slot without a material, shader or parsed form is dropped on its own; the node's
            // other slots can still be drawn.
            if (form == nullptr)
                continue;
            // A negative custom queue means that the material does not override the shader's
            // queue.
            const int32_t renderQueue = material.customRenderQueue >= 0
                                            ? material.customRenderQueue
                                            : form->GetSubShaderRenderQueue(form->GetActiveSubShaderIndex());
            // Both ends of the queue range are included.
            if (renderQueue < settings.lowestQueue || renderQueue > settings.highestQueue)
                continue;
            const int pass = FindPassWithLightMode(*form, settings.shaderPassName);
            if (pass < 0)
                continue;
            ScriptDrawRecord record;
            VisibleObjectEntry& e = record.entry;
            e.shader = shader;
            e.materialKey = uint32_t(material.material.GetInstanceID());
            e.nodeIndex = n;
            // Clamped after the filter above, so the filter works on the full value and only the
            // stored copy is limited to 16 bits.
            e.renderQueue = int16_t(std::clamp(renderQueue, -32768, 32767));
            // In a static batch the slots follow the node's first submesh: first submesh 5 and
            // slot 2 give submesh 7.
            e.subMeshIndex = int16_t(node.nodeData.staticBatch.firstSubMesh + slot);
            e.subShaderIndex = -1;
            e.materialIndex = int16_t(slot);
            e.sortDistance = distance;
            // The sign is turned round, so this depth is positive in front of the camera, unlike
            // the sort distance.
            e.viewDepth = -d;
            // The geometry key's low 16 bits sit above the submesh: key 3 and submesh 7 give
            // 0x00030007.
            e.batchKey = (uint32_t(node.geometryKey) << 16) | (uint32_t(e.subMeshIndex) & 0xFFFFu);
            e.sortingKey = kDefaultRecordSortingKey;
            e.sortingGroup = kNoGroupSortingWord;
            // Taken after all filters, so a slot rejected earlier has no reference to give back.
            // From here the reference belongs to the record and is dropped by
            // ReleaseScriptDrawRecords.
            record.materialState = resolved->AcquireSharedMaterialData();
            if (record.materialState == nullptr)
                continue;
            record.pass = form->GetSubShader(form->GetActiveSubShaderIndex()).passes[static_cast<size_t>(pass)];
            record.passIndex = pass;
            out.push_back(record);
        }
    }
    const int mode = settings.sorting.sortMode;
    // Mode 0 keeps the records in node order, and in slot order within a node.
    if (mode == 0)
        return;
    // Mode 3 groups by state, mode 1 draws near to far, and the remaining modes far to near. The
    // sort is not stable, so records that tie on every key can end up in either order.
    std::sort(out.begin(), out.end(),
              [&](const ScriptDrawRecord& x, const ScriptDrawRecord& y)
              {
                  const RenderNode& a = queue.GetNode(x.entry.nodeIndex);
                  const RenderNode& b = queue.GetNode(y.entry.nodeIndex);
                  return mode == 3 ? ComparatorB(x, y, a, b) : ComparatorA(x, y, a, b, mode == 1);
              });
}

void DrawRenderersJobData::Release()
{
    // Acquire-release ordering makes the writes of the other holders visible to whichever thread
    // drops the last reference and does the cleanup.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The material references must be given back by hand, as the record array does not do it when
    // destroyed.
    ReleaseScriptDrawRecords(records);
    if (shared != nullptr)
        shared->Release();
    delete this;
}

DrawRenderersJobData* PrepareDrawRenderers(ScriptableRenderLoop& loop, const DrawRendererSettings& settings)
{
    // The cull results are dereferenced further down, so only those the loop owns may pass.
    if (!loop.OwnsCull(settings.cullResults))
    {
        ErrorString("A valid CullResults must be assigned to DrawRenderers");
        return nullptr;
    }
    CameraFrameShared& shared = PrepareSharedRenderData(*settings.cullResults);
    const int n = shared.nodeQueue.GetMainNodeCount();
    // An empty queue is no error: null without a message means that there is nothing to draw.
    if (n == 0)
        return nullptr;
    DrawRenderersJobData* data = new DrawRenderersJobData();
    data->settings = settings;
    data->shared = &shared;
    // The nodes are read again while drawing, so the frame data is held until the last reference
    // to this job data goes.
    shared.AddRef();
    // Based on the node count because the records do not exist yet; the preparation may then use
    // fewer ranges than this.
    data->maxJobCount = ComputeRenderLoopJobCount(n, kItemsPerJob, GetJobWorkerCount());
    // The records resolve materials by instance id, which only the main
    // thread may do, so the preparation runs here rather than as a job.
    data->AddRef();
    // Ends with a Release that uses up the reference added just above, so the data is still alive
    // when returned to the caller.
    PrepareDrawRenderersJob(data);
    return data;
}

void DispatchDrawRenderers(DrawRenderersJobData& data)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* global = GetShaderGlobalState();
    if (device == nullptr || global == nullptr)
    {
        // Nothing is drawn without a device or global state, but the preparation fence is still
        // waited on before returning.
        WaitForJobGroup(data.prepareFence);
        return;
    }
    std::vector<GraphicsJobRecord*> jobs;
    // Every job copies the global state now, on the calling thread, so later changes to it do not
    // reach queued draws.
    for (int i = 0; i < data.maxJobCount; ++i)
        jobs.push_back(new DrawRenderersJob(data, *global, i));
    device->ExecuteAsync(static_cast<int32_t>(jobs.size()), &RunDrawRenderersJob, jobs.data(), nullptr,
                         &data.prepareFence);
    WaitForJobGroup(data.prepareFence);
}

ShadowGroupData::ShadowGroupData() : queue(kMemTempJobAlloc) {}

ShadowGroupData::~ShadowGroupData()
{
    // Each item owns a material reference taken in BuildShadowCasters, and this is where it is
    // returned.
    for (Item& item : items)
        if (item.materialState != nullptr)
            item.materialState->Release();
}

void ShadowGroupData::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

ShadowGroupData* PrepareShadowGroup(ScriptableRenderLoop& loop, const DrawShadowsSettings* const* commands, int count)
{
    // The first command decides the cull and the light for the whole group; the others add only
    // their split data. The count must therefore be at least 1.
    const DrawShadowsSettings& first = *commands[0];
    CullResults* cull = first.cullResults;
    if (!loop.OwnsCull(cull))
    {
        ErrorString("A valid CullResults must be assigned to DrawShadows");
        return nullptr;
    }
    const size_t light = static_cast<size_t>(first.lightIndex);
    // The sign test comes first and short-circuits, so a negative index does not reach the array.
    const int entry =
        first.lightIndex >= 0 && light < cull->activeLights.Size() ? cull->activeLights[light].shadowEntry : -1;
    if (entry < 0 || static_cast<size_t>(entry) >= cull->shadowCasterRecords.size())
    {
        ErrorString("Light index must be a valid shadow casting light");
        return nullptr;
    }
    const ShadowCasterCullRecord& record = cull->shadowCasterRecords[static_cast<size_t>(entry)];
    size_t casters = 0;
    for (const std::vector<int32_t>& list : record.visibleCasters)
        casters += list.size();
    // The lists are counted before anything is allocated, so this path has nothing to free.
    if (casters == 0)
    {
        ErrorString("No valid shadow casters, use CullResults.GetShadowCasterBounds to determine if there are visible "
                    "shadow caster for the light");
        return nullptr;
    }
    ShadowGroupData* group = new ShadowGroupData();
    // Works on a copy of the cull's output in which the visible lists are replaced by this light's
    // casters; the node queue is then built from casters instead of what the camera sees.
    CullingOutput output = cull->output;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        output.visible[list] = VisibleNodeList();
        // These lists only point into the cull's record and own nothing. Lists past the record's
        // own count stay empty.
        if (list < ShadowCasterCullRecord::kListCount)
            output.visible[list] = {record.visibleCasters[list].data(),
                                    static_cast<int32_t>(record.visibleCasters[list].size())};
    }
    RenderNodeQueue::Prepare(output, 0, group->queue);
    if (const SharedLightData* data = cull->activeLights[light].lightData)
        group->lightLocalToWorld = data->localToWorld;
    // Position i in this array is also bit i of every caster's split mask, so the order of the
    // commands carries meaning.
    for (int i = 0; i < count; ++i)
        group->splits.push_back(commands[i]->splitData);
    BuildShadowCasters(*group);
    return group;
}

void BuildShadowCasters(ShadowGroupData& group)
{
    RenderNodeQueue& queue = group.queue;
    const int splitCount = static_cast<int>(group.splits.size());
    for (int32_t n = 0; n < queue.GetMainNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Items of one caster lie next to each other, so a caster needs only the half-open range
        // from firstItem to endItem.
        const int32_t firstItem = static_cast<int32_t>(group.items.size());
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            Material* material = node.materials[slot].material.Resolve();
            Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
            if (form == nullptr)
                continue;
            const int sub = form->GetActiveSubShaderIndex();
            if (sub < 0 || sub >= form->GetSubShaderCount())
                continue;
            const RuntimeSubShader& subShader = form->GetSubShader(sub);
            ShaderPass* pass = nullptr;
            // Prefers the shadow-caster pass of the active subshader. If its index is missing or
            // out of range, the pass the parsed form offers is used with index 0.
            int passIndex = subShader.shadowCasterIndex;
            if (passIndex >= 0 && static_cast<size_t>(passIndex) < subShader.passes.size())
                pass = subShader.passes[static_cast<size_t>(passIndex)];
            else
            {
                pass = form->GetShadowCasterPass();
                passIndex = 0;
            }
            // A reference is taken only when there is a pass to draw. A non-null state goes
            // straight into an item, whose release falls to the group's destructor.
            MaterialSharedState* state = pass != nullptr ? material->AcquireSharedMaterialData() : nullptr;
            if (state == nullptr)
                continue;
            group.items.push_back({node.nodeData.staticBatch.firstSubMesh + slot, sub, shader, state, pass, passIndex});
        }
        // A node with no drawable slot adds no caster, so each caster has at least one item.
        if (static_cast<int32_t>(group.items.size()) == firstItem)
            continue;
        ShadowGroupData::Caster caster;
        caster.bounds = node.nodeData.worldAABB;
        caster.node = n;
        // Starts with every split enabled, and the tests below only clear bits. Four splits give
        // 0xF; the case of 32 is separate because a 32-bit shift by 32 is undefined.
        caster.splitMask = splitCount >= 32 ? 0xFFFFFFFFu : ((1u << splitCount) - 1u);
        caster.firstItem = firstItem;
        caster.endItem = static_cast<int32_t>(group.items.size());
        group.casters.push_back(caster);
    }
    // The code below reads the first split, so an empty list has to stop here. The masks are then
    // zero.
    if (splitCount == 0)
        return;
    const Matrix4x4f& light = group.lightLocalToWorld;
    const Vector3f right(light.m_Data[0], light.m_Data[1], light.m_Data[2]);
    const Vector3f up(light.m_Data[4], light.m_Data[5], light.m_Data[6]);
    const auto dot = [](const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // The first split decides for the whole group whether spheres are tested. Splits left at their
    // reset radius of negative infinity turn the test off.
    const bool spheres = group.splits[0].cullingSphere.w > 0.0f;
    for (ShadowGroupData::Caster& caster : group.casters)
        for (int i = 0; i < splitCount; ++i)
        {
            const ShadowSplitData& split = group.splits[static_cast<size_t>(i)];
            const uint32_t bit = 1u << i;
            if (spheres)
            {
                const Vector3f centre(split.cullingSphere.x, split.cullingSphere.y, split.cullingSphere.z);
                // Distance is measured only across the light's right and up axes. A caster far up
                // the light's direction can still throw its shadow into the sphere, so its offset
                // along that direction must not exclude it.
                const float dx = dot(caster.bounds.m_Center, right) - dot(centre, right);
                const float dy = dot(caster.bounds.m_Center, up) - dot(centre, up);
                // The box counts as a sphere around its half diagonal: extents (1,2,2) add 3, so a
                // split radius of 10 reaches 13. A caster offset by 12 and 5 is exactly 13 away
                // and stays.
                const float reach =
                    split.cullingSphere.w + std::sqrt(dot(caster.bounds.m_Extent, caster.bounds.m_Extent));
                if (std::sqrt(dx * dx + dy * dy) > reach)
                    caster.splitMask &= ~bit;
            }
            // Applied on top of the sphere test, so a caster has to pass both. The plane count
            // comes from the caller's split data and is capped at 10.
            if (split.planeCount > 0 &&
                !IntersectAABBPlanes(caster.bounds, split.planes, std::min(split.planeCount, 10)))
                caster.splitMask &= ~bit;
        }
}

void SortShadowCasterEntries(const ShadowGroupData& group, int split, std::vector<ShadowCasterEntry>& out)
{
    out.clear();
    // The split has to be below 32 for this shift to be defined.
    const uint32_t bit = 1u << split;
    for (size_t c = 0; c < group.casters.size(); ++c)
    {
        const ShadowGroupData::Caster& caster = group.casters[c];
        if ((caster.splitMask & bit) == 0)
            continue;
        const RenderNode& node = group.queue.GetNode(caster.node);
        const float t = std::clamp(caster.bounds.m_Center.z, 0.0f, 1.0f);
        // The value 2 in bits 6 and 7 of the node flags marks a two-sided caster.
        const bool twoSided = ((node.nodeData.flags >> 6) & 3u) == 2u;
        for (int32_t i = caster.firstItem; i < caster.endItem; ++i)
        {
            const ShadowGroupData::Item& item = group.items[static_cast<size_t>(i)];
            // The address serves only to bring items with the same material state together; which
            // state sorts first is arbitrary. Keeping 31 bits leaves the top bit of the key free.
            const uint64_t stateKey = uint64_t(reinterpret_cast<uintptr_t>(item.materialState)) & 0x7FFFFFFFu;
            ShadowCasterEntry entry;
            // From the top down: bit 63 two-sided, bits 32 to 62 material state, bits 16 to 31
            // geometry, bits 0 to 13 the value t. An example: t = 0.5 is stored as 8191. Material
            // changes therefore cost most and are kept fewest, and two-sided casters come last.
            entry.key = (uint64_t(uint32_t(t * 16383.0f)) & 0x3FFFu) | ((uint64_t(node.geometryKey) & 0xFFFFu) << 16) |
                        (stateKey << 32) | (twoSided ? (uint64_t(1) << 63) : 0);
            entry.caster = static_cast<int32_t>(c);
            entry.item = i;
            out.push_back(entry);
        }
    }
    std::sort(out.begin(), out.end(),
              [](const ShadowCasterEntry& a, const ShadowCasterEntry& b) { return a.key < b.key; });
}

void DrawShadowSplit(ShadowGroupData& group, int split)
{
    if (group.queue.GetMainNodeCount() == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* global = GetShaderGlobalState();
    if (device == nullptr || global == nullptr)
        return;
    std::vector<ShadowCasterEntry> entries;
    SortShadowCasterEntries(group, split, entries);
    // Pass setup changes keywords, so it works on a copy and leaves the global state as it was.
    ShaderGlobalState passContext(*global);
    DrawState state;
    state.Init(passContext, group.queue, false, true);
    // Mirrors the device's forced cull mode, where -1 means none, so the device is called only
    // when the mode changes.
    int forcedCull = -1;
    uint32_t previousHigh = 0;
    bool first = true;
    for (const ShadowCasterEntry& entry : entries)
    {
        const ShadowGroupData::Caster& caster = group.casters[static_cast<size_t>(entry.caster)];
        const ShadowGroupData::Item& item = group.items[static_cast<size_t>(entry.item)];
        RenderNode& node = group.queue.GetNode(caster.node);
        state.SetLODFade(node.lodFade);
        // The upper half of the key holds the two-sided bit and the material state. A change in
        // geometry or t alone does not start a new pass setup; that is left to BreaksBatch.
        const uint32_t high = uint32_t(entry.key >> 32);
        if (first || high != previousHigh || state.BreaksBatch(node, uint32_t(node.batchFlags)) != 0)
        {
            // Must come before the cull mode changes, or casters already gathered would be drawn
            // with the next one's mode.
            state.FlushPending();
            SetPassKeywordsForNode(passContext, node);
            const bool twoSided = ((node.nodeData.flags >> 6) & 3u) == 2u;
            // Two-sided casters force mode 0 and the others leave the choice to the pass. As
            // two-sided ones sort last, the mode switches at most once per split.
            const int cull = twoSided ? 0 : -1;
            if (cull != forcedCull)
            {
                device->SetForceCullMode(cull);
                forcedCull = cull;
            }
            state.SetupPass(passContext, *item.materialState, item.shader, item.pass, item.passIndex,
                            uint32_t(node.batchFlags), false);
        }
        first = false;
        previousHigh = high;
        state.AddNode(DrawBatchEntry{caster.node, item.subMesh});
    }
    // The last batch has to be drawn before the forced cull mode is lifted, or two-sided casters
    // in it would lose that mode.
    state.FlushPending();
    // Restores the unforced mode, which the next split's draw takes as its starting point.
    device->SetForceCullMode(-1);
}
