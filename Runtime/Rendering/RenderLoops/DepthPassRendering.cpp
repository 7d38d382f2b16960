/*
 * Draws camera depth, or depth with normals, by turning render nodes into sortable entries and
 * drawing slices of them on graphics jobs. A call creates reference-counted loop data, fills its
 * entries from the whole queue or a given object list, hands the sort to a job and gives each draw
 * job its own pass context and range. Depth-only draws use the shadow caster pass and gather
 * neighbouring entries into batches; depth-normals draws run the chosen subshader's passes node by
 * node. Entries must be complete before the sort is submitted, because it works on their raw
 * storage.
 */
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Shaders/ReplacementSubShader.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
constexpr uint32_t kShadowsOnlyBits = 0xC0u;
constexpr int32_t kDepthEntriesPerJob = 256;

// Top 10 bits of the float's bit pattern: a coarse, monotonic depth bucket
// for the positive depths in front of the camera.
uint32_t CoarseDepth(float depth)
{
    uint32_t bits;
    memcpy(&bits, &depth, sizeof(bits));
    // What is left is the sign, the 8 exponent bits and one mantissa bit, so each power of two
    // splits into two buckets: 1.0 gives 254, 1.5 gives 255 and 2.0 gives 256.
    return bits >> 22;
}

// Applies just the third row of the matrix to the centre of the world bounds, which yields the
// view-space z without transforming the whole point.
float ViewDepthOf(const Matrix4x4f& worldToCamera, const RenderNode& node)
{
    const Vector3f& c = node.nodeData.worldAABB.m_Center;
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
           worldToCamera.Get(2, 3);
}

// The slot's own queue wins when it is not negative, then the queue of the parsed shader; the
// material is asked only when there is no parsed form.
int32_t RenderQueueOf(const RenderNodeMaterial& slot, const Material& material)
{
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const Shader* shader = material.GetShader();
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetRenderQueue() : material.GetRenderQueue();
}

// The node's submesh for a material slot: a statically batched node keeps
// to its own submeshes.
int32_t SubMeshOf(const RenderNode& node, int32_t materialIndex)
{
    const StaticBatchInfo& batch = node.nodeData.staticBatch;
    // Slots past the batch's last submesh share that last one: with first submesh 4, a count of 2
    // and slot 3, the index is held at 1 and the result is 5.
    if (batch.subMeshCount != 0)
        materialIndex = std::min(materialIndex, int32_t(batch.subMeshCount) - 1);
    return int32_t(batch.firstSubMesh) + materialIndex;
}

bool HasNegativeScale(const RenderNode& node)
{
    return (node.nodeData.transformType & kOddNegativeScaleFlag) != 0;
}

// The sign as a two-bit number: 0 for no fade, 1 for a positive one and 3 (-1 in two bits) for a
// negative one. The amount of the fade is not part of it.
uint32_t LODFadeSignBits(float fade)
{
    return fade > 0.0f ? 1u : (fade < 0.0f ? 3u : 0u);
}

// Subshader index with the negative-scale and LOD fade bits.
uint32_t SubShaderKey(int32_t subShader, const RenderNode& node)
{
    // Subshader 2 on a mirrored node with fade -0.5 gives 0x2 | 0x8000 | 0x30000 = 0x38002. The
    // depth-only job starts a new batch when this value changes, so nodes of opposite winding
    // never share one.
    return (uint32_t(subShader) & 0x7FFFu) | (HasNegativeScale(node) ? 0x8000u : 0u) |
           (LODFadeSignBits(node.lodFade) << 16);
}

// The keys and fields both entry kinds share. False when the slot is left out.
template <class Entry>
bool FillCommonEntry(const RenderNodeQueue& queue, int32_t nodeIndex, int32_t materialIndex, float viewDepth,
                     const ReplacementShaderRecord& replacement, bool depthOnly, Entry& entry)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    // Entries built from an object list bring their slot index from outside, so it is checked
    // against the node before the array is read.
    if (materialIndex < 0 || materialIndex >= node.materialCount || node.materials == nullptr)
        return false;
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    Material* material = slot.material.Resolve();
    if (material == nullptr)
        return false;
    Shader* own = material->GetShader();
    if (own == nullptr)
        return false;
    // Depth alone leaves out slots behind the last opaque queue; the depth-normals entries pass
    // false for depthOnly and keep them.
    if (depthOnly && RenderQueueOf(slot, *material) > kLastOpaqueRenderQueue)
        return false;
    const int subShader = SelectReplacementSubShader(own, replacement.shader, replacement.tagID, material);
    if (subShader < 0)
        return false;
    // The subshader index belongs to the replacement shader when there is one, else to the
    // material's own, so the count must be checked against that same shader.
    Shader* shader = replacement.shader != nullptr ? replacement.shader : own;
    const ParsedShader* form = shader->GetParsedForm();
    if (form == nullptr || subShader >= form->GetSubShaderCount())
        return false;
    // The depth-only job draws with the shadow caster pass, so a subshader without one would have
    // nothing to draw.
    if (depthOnly && form->GetSubShaderShadowCaster(subShader, nullptr) == nullptr)
        return false;
    // The draw jobs only take the state that is already built.
    if (MaterialSharedState* state = material->AcquireSharedMaterialData())
        state->Release();

    const StaticBatchInfo& batch = node.nodeData.staticBatch;
    const uint32_t meshID = uint32_t(node.geometryKey) & 0xFFFFu;
    const uint32_t materialID = uint32_t(slot.material.GetInstanceID());
    // From the top: 8 bits of the material ID without its lowest bit, 8 bits of the first submesh,
    // 16 bits of the mesh. Material ID 0x246, submesh 5 and mesh 0x0102 give 0x23050102. The
    // fields are cut short, so equal keys do not prove equal materials; the draw job compares the
    // real states.
    entry.key0 = (((materialID >> 1) & 0xFFu) << 24) | ((uint32_t(batch.firstSubMesh) & 0xFFu) << 16) | meshID;
    const uint32_t batchedMesh = batch.subMeshCount != 0 ? (uint32_t(node.geometryKey) & 0x3FFFu) : 0x3FFFu;
    // Subshader in the top 8 bits, then 14 bits of the batched mesh, then the depth bucket, so
    // depth only decides between entries that agree in the rest. Subshader 1, not batched, at
    // depth 1.0 gives 0x01FFFCFE.
    entry.key1 = ((uint32_t(subShader) & 0xFFu) << 24) | (batchedMesh << 10) | (CoarseDepth(viewDepth) & 0x3FFu);
    entry.nodeIndex = nodeIndex;
    entry.subShaderIndex = subShader;
    entry.shader = shader;
    entry.materialIndex = materialIndex;
    return true;
}

void AddDepthOnlyEntry(const RenderNodeQueue& queue, int32_t nodeIndex, int32_t materialIndex, float viewDepth,
                       const ReplacementShaderRecord& replacement, DynamicArray<DepthOnlyEntry>& entries)
{
    DepthOnlyEntry entry;
    if (FillCommonEntry(queue, nodeIndex, materialIndex, viewDepth, replacement, true, entry))
        entries.PushBack(entry);
}

void AddDepthNormalsEntry(const RenderNodeQueue& queue, int32_t nodeIndex, int32_t materialIndex, float viewDepth,
                          const ReplacementShaderRecord& replacement, DynamicArray<DepthNormalsEntry>& entries)
{
    DepthNormalsEntry entry;
    if (!FillCommonEntry(queue, nodeIndex, materialIndex, viewDepth, replacement, false, entry))
        return;
    // These fields are copied out of the node so that the sort job can compare entries without
    // going back to the queue.
    const RenderNode& node = queue.GetNode(nodeIndex);
    entry.lodFade = node.lodFade;
    entry.sortingKey = node.nodeData.sortingKey;
    entry.sortingGroup = node.nodeData.sortingGroupWord;
    entry.batchOrder = node.batchOrder;
    entries.PushBack(entry);
}

template <class Entry, class AddEntry>
void BuildEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                  const DynamicArray<VisibleObjectEntry>* objects, const ReplacementShaderRecord& replacement,
                  DynamicArray<Entry>& entries, AddEntry add)
{
    // A null list means the whole queue. A given list names one slot per object and brings its own
    // sort distance, and the shadows-only test below is not applied to it.
    if (objects != nullptr)
    {
        for (size_t i = 0; i < objects->Size(); ++i)
        {
            const VisibleObjectEntry& object = (*objects)[i];
            // An index outside the queue is dropped, since GetNode is called with it further on.
            if (object.nodeIndex < 0 || object.nodeIndex >= queue.GetNodeCount())
                continue;
            add(queue, object.nodeIndex, object.materialIndex, object.sortDistance, replacement, entries);
        }
        return;
    }
    for (int32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Both bits have to be set for the node to be skipped; one of them alone still draws.
        if ((node.nodeData.flags & kShadowsOnlyBits) == kShadowsOnlyBits)
            continue;
        // The depth is taken once per node and shared by its slots, as they have the same bounds.
        const float viewDepth = ViewDepthOf(worldToCamera, node);
        for (int32_t m = 0; m < node.materialCount; ++m)
            add(queue, n, m, viewDepth, replacement, entries);
    }
}

// One call's data, shared by the call and its draw jobs.
template <class Entry> struct DepthLoopData
{
    // The first reference belongs to the call that creates the data, and RunDepthLoop gives it up;
    // each draw job record adds one more.
    std::atomic<int32_t> refCount{1};
    // The frame data the queue lives in; one reference held.
    CameraFrameShared* shared = nullptr;
    RenderNodeQueue* queue = nullptr;
    DynamicArray<Entry> entries{kMemTempJobAlloc};
    JobGroupHandle sortFence;
    Matrix4x4f worldToCamera;
    int shadowProjection = 1;
    bool dynamicBatching = false;
    bool instancing = true;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // The thread that drops the last reference frees the data, and the acquire-release order
        // lets it see what the other holders wrote before they let go.
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (shared != nullptr)
            shared->Release();
        // The object was built with placement new in labelled memory, so the destructor is called
        // by hand and the block goes back under the same label.
        this->~DepthLoopData();
        LabelFree(this, kMemTempJobAlloc);
    }
};

// One draw job: its own copy of the pass context and a slice of the entries.
template <class Entry> struct DepthDrawJobRecord : GraphicsJobRecord
{
    DepthDrawJobRecord(const ShaderGlobalState& context, DepthLoopData<Entry>* data, int32_t firstEntry,
                       int32_t entryCount)
        : passContext(context), loop(data), first(firstEntry), count(entryCount)
    {
        // Taken while the record is built on the calling thread, so the data is already held for
        // this job when the call gives up its own reference.
        loop->AddRef();
    }
    int32_t Complete() override
    {
        // The record deletes itself here, after which neither it nor its pass context may be
        // touched.
        loop->Release();
        delete this;
        return 0;
    }

    // A copy and not a reference: the job switches keywords on it, and jobs sharing one context
    // would change each other's variants.
    ShaderGlobalState passContext;
    DepthLoopData<Entry>* loop;
    int32_t first;
    int32_t count;
};

struct SortJobData
{
    // Untyped so that both entry kinds can use the record; each sort job casts back to its own
    // kind and must be paired with matching loop data.
    void* entries;
    int32_t first;
    int32_t last;
    int32_t count;
};

void SortDepthEntriesJob(void* userData)
{
    SortJobData* data = static_cast<SortJobData*>(userData);
    DepthOnlyEntry* entries = static_cast<DepthOnlyEntry*>(data->entries);
    // The range is half open, and entries that compare equal can end up in any order because
    // std::sort is not stable. The comparison has to stay a strict ordering, or the sort's
    // behaviour is undefined.
    std::sort(entries + data->first, entries + data->last,
              [](const DepthOnlyEntry& a, const DepthOnlyEntry& b)
              {
                  const uint32_t ka[2] = {a.key0, a.key1};
                  const uint32_t kb[2] = {b.key0, b.key1};
                  return CompareDepthOnlyEntries(ka, kb);
              });
    // The record was allocated for this one run, and the job that used it owns it.
    delete data;
}

void SortDepthNormalsEntriesJob(void* userData)
{
    SortJobData* data = static_cast<SortJobData*>(userData);
    DepthNormalsEntry* entries = static_cast<DepthNormalsEntry*>(data->entries);
    std::sort(entries + data->first, entries + data->last,
              [](const DepthNormalsEntry& a, const DepthNormalsEntry& b) { return CompareDepthNormalsEntries(a, b); });
    delete data;
}

void SetupDepthJobDrawState(DrawState& state, ShaderGlobalState& context, RenderNodeQueue& queue,
                            const Matrix4x4f& worldToCamera, bool dynamicBatching, bool instancing)
{
    // Init has to come first, as the device that takes the view matrix is asked from the state.
    // Each job does this for itself because each has its own DrawState.
    state.Init(context, queue, dynamicBatching, instancing);
    if (GfxDevice* device = state.GetDevice())
        device->SetViewMatrix(&worldToCamera);
}

void DepthOnlyDrawJob(GraphicsJobRecord* record, void*)
{
    auto& job = *static_cast<DepthDrawJobRecord<DepthOnlyEntry>*>(record);
    DepthLoopData<DepthOnlyEntry>& loop = *job.loop;
    RenderNodeQueue& queue = *loop.queue;
    ShaderGlobalState& context = job.passContext;

    DrawState state;
    SetupDepthJobDrawState(state, context, queue, loop.worldToCamera, loop.dynamicBatching, loop.instancing);
    // The shadow caster passes draw camera depth here and not a shadow map, so the bias vector is
    // set to zero where the built-in exists.
    int32_t biasIndex = -1;
    if (FindBuiltinVector("sorvi_LightShadowBias", &biasIndex))
        state.SetVector(biasIndex, Vector4f(0, 0, 0, 0));
    // A directional light with hard shadows.
    context.EnableKeyword("SHADOWS_DEPTH");
    // Both branches set the keyword outright, since the copied context may carry either setting
    // over from the caller.
    if (loop.shadowProjection == 1)
        context.EnableKeyword("SHADOWS_SPLIT_SPHERES");
    else
        context.DisableKeyword("SHADOWS_SPLIT_SPHERES");
    context.DisableKeyword("SHADOWS_SOFT");

    // This job holds one reference to the state in current, from the moment a batch starts until
    // the next one replaces it or the loop ends.
    MaterialSharedState* current = nullptr;
    const Shader* currentShader = nullptr;
    uint32_t currentKey = 0xFFFFFFFFu;
    for (int32_t i = job.first; i < job.first + job.count; ++i)
    {
        const DepthOnlyEntry& entry = loop.entries[size_t(i)];
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        const ParsedShader* form = entry.shader->GetParsedForm();
        if (form == nullptr || entry.subShaderIndex >= form->GetSubShaderCount())
            continue;
        int passIndex = -1;
        ShaderPass* pass = form->GetSubShaderShadowCaster(entry.subShaderIndex, &passIndex);
        if (pass == nullptr)
            continue;
        const uint32_t key = SubShaderKey(entry.subShaderIndex, node);
        state.SetLODFade(node.lodFade);
        const RenderNodeMaterial& slot = node.materials[entry.materialIndex];
        // This looks at the slot's state without taking a reference, just to compare pointers; a
        // run of equal entries thus costs no acquire and release.
        const Material* material = slot.state == nullptr ? slot.material.Resolve() : nullptr;
        const MaterialSharedState* slotState = slot.state != nullptr ? slot.state
                                               : material != nullptr ? material->GetSharedState()
                                                                     : nullptr;
        // A null current never counts as the same, so after a failed acquire the next entry tries
        // again even if it uses the same material.
        const bool sameMaterial = current != nullptr && slotState == current;
        if (!sameMaterial || entry.shader != currentShader || key != currentKey ||
            state.BreaksBatch(node, uint32_t(node.batchFlags)) != 0)
        {
            // The gathered nodes still belong to the old pass and material state, so they are
            // drawn before that state is released and replaced.
            state.FlushPending();
            if (current != nullptr)
                current->Release();
            current = AcquireSlotState(node, entry.materialIndex);
            currentShader = entry.shader;
            currentKey = key;
            if (current == nullptr)
                continue;
            // The node's keywords go into the context before SetupPass receives it, so that they
            // can take part in the setup of the pass.
            SetPassKeywordsForNode(context, node);
            state.SetupPass(context, *current, entry.shader, pass, passIndex, uint32_t(node.batchFlags) & 6u, false);
        }
        if (current == nullptr)
            continue;
        // This only gathers the node. Three entries in a row with the same state, shader and key,
        // and nothing in BreaksBatch to split them, go through one SetupPass and one flush.
        state.AddNode(DrawBatchEntry{entry.nodeIndex, SubMeshOf(node, entry.materialIndex)});
    }
    // The last batch has no following change of state to flush it; without this call its nodes
    // would not be drawn. The release below must stay after it.
    state.FlushPending();
    if (current != nullptr)
        current->Release();
    context.DisableKeyword("INSTANCING_ON");
}

void DepthNormalsDrawJob(GraphicsJobRecord* record, void*)
{
    auto& job = *static_cast<DepthDrawJobRecord<DepthNormalsEntry>*>(record);
    DepthLoopData<DepthNormalsEntry>& loop = *job.loop;
    RenderNodeQueue& queue = *loop.queue;
    ShaderGlobalState& context = job.passContext;

    DrawState state;
    SetupDepthJobDrawState(state, context, queue, loop.worldToCamera, loop.dynamicBatching, true);
    for (int32_t i = job.first; i < job.first + job.count; ++i)
    {
        const DepthNormalsEntry& entry = loop.entries[size_t(i)];
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        const ParsedShader* form = entry.shader->GetParsedForm();
        if (form == nullptr || entry.subShaderIndex >= form->GetSubShaderCount())
            continue;
        // Unlike the depth-only job, this one takes and releases the state for each entry and
        // merges nothing, so no reference is carried from one entry to the next.
        MaterialSharedState* material = AcquireSlotState(node, entry.materialIndex);
        if (material == nullptr)
            continue;
        state.SetLODFade(node.lodFade);
        SetPassKeywordsForNode(context, node);
        const RuntimeSubShader& subShader = form->GetSubShader(entry.subShaderIndex);
        const int32_t subMesh = SubMeshOf(node, entry.materialIndex);
        // The subshader's passes are drawn in order for one node before the next node is begun,
        // and p also serves as the pass index.
        for (size_t p = 0; p < subShader.passes.size(); ++p)
            state.DrawNodeNow(context, *material, entry.shader, subShader.passes[p], int(p), entry.nodeIndex, subMesh,
                              false);
        material->Release();
    }
    context.DisableKeyword("INSTANCING_ON");
}

// Sorts the entries in a job and draws them in slices on the graphics jobs.
template <class Entry>
void RunDepthLoop(DepthLoopData<Entry>* loop, const ShaderGlobalState& passContext, JobFunc sortJob,
                  GraphicsJobFunction drawJob)
{
    // The function takes over the caller's reference to loop and drops it on both ways out, so
    // callers must not use the pointer afterwards.
    const int32_t count = int32_t(loop->entries.Size());
    GfxDevice* device = GetGfxDevice();
    if (count == 0 || device == nullptr)
    {
        loop->Release();
        return;
    }
    // The job gets a raw pointer into the entries and no reference to loop, so nothing may be
    // added to the array from here on.
    SubmitJob(loop->sortFence, sortJob, new SortJobData{loop->entries.Data(), 0, count, count});

    DynamicArray<GraphicsJobRange> ranges(kMemTempAlloc);
    SplitDepthDrawJobs(count, device->GetGraphicsJobCount(count), ranges);
    DynamicArray<GraphicsJobRecord*> records(kMemTempAlloc);
    // The ranges are positions in the sorted array and depend only on the count, so they can be
    // cut while the sort is still running.
    for (size_t i = 0; i < ranges.Size(); ++i)
        records.PushBack(new DepthDrawJobRecord<Entry>(passContext, loop, ranges[i].first, ranges[i].count));
    device->ExecuteAsync(int32_t(records.Size()), drawJob, records.Data(), loop, &loop->sortFence);
    // The wait covers the sort, which holds no reference of its own; draw jobs may still be
    // running afterwards, and their records keep the data alive.
    WaitForJobGroup(loop->sortFence);
    loop->sortFence.Clear();
    loop->Release();
}

template <class Entry>
DepthLoopData<Entry>* CreateLoopData(CameraFrameShared& shared, bool disableBatching,
                                     const ShaderGlobalState& passContext)
{
    // Temporary job memory: the draw jobs may outlive the call.
    void* memory = LabelAlloc(sizeof(DepthLoopData<Entry>), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* loop = new (memory) DepthLoopData<Entry>();
    // Paired with the release in DepthLoopData::Release; the queue pointer below points into
    // shared and is valid only as long as this reference is held.
    shared.AddRef();
    loop->shared = &shared;
    loop->queue = &shared.nodeQueue;
    if (const CameraRegistry* registry = GetCameraRegistry())
        if (const Camera* camera = registry->GetCurrentCamera())
            loop->worldToCamera = camera->GetWorldToCameraMatrix();
    if (const QualitySettings* quality = GetQualitySettings())
        loop->shadowProjection = quality->GetCurrent().shadowProjection;
    const BuildSettings* build = GetBuildSettings();
    // Dynamic batching needs the build setting, a caller that does not forbid it and a context
    // that is not running graphics jobs; without build settings it stays off.
    loop->dynamicBatching =
        build != nullptr && build->enableDynamicBatching && !disableBatching && !passContext.graphicsJobs;
    return loop;
}

void RenderDepthOnly(CameraFrameShared& shared, const DynamicArray<VisibleObjectEntry>* objects,
                     const ReplacementShaderRecord& replacement, bool disableBatching,
                     const ShaderGlobalState& passContext)
{
    // A null list and an empty one differ: null draws the whole queue, empty draws nothing.
    // Leaving here also spares the allocation and the jobs.
    if (shared.nodeQueue.GetNodeCount() == 0 || (objects != nullptr && objects->Empty()))
        return;
    DepthLoopData<DepthOnlyEntry>* loop = CreateLoopData<DepthOnlyEntry>(shared, disableBatching, passContext);
    if (loop == nullptr)
        return;
    BuildDepthOnlyEntries(shared.nodeQueue, loop->worldToCamera, objects, replacement, loop->entries);
    RunDepthLoop(loop, passContext, &SortDepthEntriesJob, &DepthOnlyDrawJob);
}

void RenderDepthNormals(CameraFrameShared& shared, const DynamicArray<VisibleObjectEntry>* objects,
                        Shader* replacementShader, const char* tagName, const ShaderGlobalState& passContext)
{
    if (shared.nodeQueue.GetNodeCount() == 0 || (objects != nullptr && objects->Empty()))
        return;
    ReplacementShaderRecord replacement;
    replacement.shader = replacementShader;
    // A null or empty tag name becomes -1 and is not looked up as a tag.
    replacement.tagID = tagName == nullptr || tagName[0] == '\0' ? -1 : GetShaderTagID(String(tagName));
    DepthLoopData<DepthNormalsEntry>* loop = CreateLoopData<DepthNormalsEntry>(shared, false, passContext);
    if (loop == nullptr)
        return;
    BuildDepthNormalsEntries(shared.nodeQueue, loop->worldToCamera, objects, replacement, loop->entries);
    RunDepthLoop(loop, passContext, &SortDepthNormalsEntriesJob, &DepthNormalsDrawJob);
}
} // namespace

void RenderCameraDepthOnly(CameraFrameShared& shared, const ReplacementShaderRecord& replacement, bool disableBatching,
                           ShaderGlobalState& passContext)
{
    // The null list selects the walk over the whole queue. The context is passed on as const and
    // copied into each job, so the keyword changes of the drawing are made on those copies.
    RenderDepthOnly(shared, nullptr, replacement, disableBatching, passContext);
}

void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                            const ReplacementShaderRecord& replacement, bool disableBatching,
                            ShaderGlobalState& passContext)
{
    // Draws just the slots named in the list, with their sort distances in place of a computed
    // view depth.
    RenderDepthOnly(shared, &objects, replacement, disableBatching, passContext);
}

void RenderCameraDepthNormals(CameraFrameShared& shared, Shader* replacement, const char* tagName,
                              ShaderGlobalState& passContext)
{
    RenderDepthNormals(shared, nullptr, replacement, tagName, passContext);
}

void RenderDepthNormalsObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                               Shader* replacement, const char* tagName, ShaderGlobalState& passContext)
{
    RenderDepthNormals(shared, &objects, replacement, tagName, passContext);
}

void BuildDepthOnlyEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                           const DynamicArray<VisibleObjectEntry>* objects, const ReplacementShaderRecord& replacement,
                           DynamicArray<DepthOnlyEntry>& entries)
{
    // Entries are appended and the array is not cleared first, so a caller that reuses one has to
    // empty it. The order is that of the queue or list; sorting is a separate step.
    BuildEntries(queue, worldToCamera, objects, replacement, entries, &AddDepthOnlyEntry);
}

void BuildDepthNormalsEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                              const DynamicArray<VisibleObjectEntry>* objects,
                              const ReplacementShaderRecord& replacement, DynamicArray<DepthNormalsEntry>& entries)
{
    BuildEntries(queue, worldToCamera, objects, replacement, entries, &AddDepthNormalsEntry);
}

bool CompareDepthNormalsEntries(const DepthNormalsEntry& a, const DepthNormalsEntry& b)
{
    const uint32_t ka[2] = {a.key0, a.key1};
    const uint32_t kb[2] = {b.key0, b.key1};
    // Calls the overload that takes loose values, not itself. The batch order goes in beside the
    // sorting key and the packed keys, so it can separate entries whose keys agree.
    return CompareDepthNormalsEntries(a.sortingKey, ka, a.batchOrder, b.sortingKey, kb, b.batchOrder);
}
