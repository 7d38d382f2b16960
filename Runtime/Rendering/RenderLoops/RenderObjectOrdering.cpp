/*
 * Turns a camera's visible nodes into draw entries, at most one per material slot, orders those
 * entries and their forward passes, and cuts draw items into job ranges. The list building
 * computes the sort keys once and stores them in each entry. The object and pass comparators read
 * those keys, and several also look up node fields through nodeIndex, so the queue must hold the
 * same nodes in the same places until sorting is done. Forward passes can also be sorted by a job,
 * which frees its own data block after reporting completion.
 */
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

#include "Runtime/Rendering/Shaders/ReplacementSubShader.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Both bits must be set for a node to be left out of the lists; one bit alone does not exclude it.
constexpr uint32_t kShadowsOnlyBits = 0xC0u;
// Words from here up have their upper 20 bits all set, which marks a node outside any sorting
// group whatever its low 12 bits hold.
constexpr uint32_t kNoGroupWord = 0xFFFFF000u;

// Keeps the sign and the upper seven exponent bits, so one value spans a factor of four in
// magnitude. Among negative distances a larger magnitude gives a larger byte, so ascending order
// runs from near to far: -4 gives 0xC0 and -100 gives 0xC2.
uint32_t TopByte(float distance)
{
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
    memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// The realtime index fills the high half and so outranks the other index when two words are
// compared.
uint32_t LightmapWord(const RenderNode& node)
{
    return (uint32_t(node.nodeData.realtimeLightmapIndex) << 16) | node.nodeData.lightmapIndex;
}

// A null shader counts as id 0, so entries without a material can still be ordered.
int32_t InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// The materials the lists have met, with their shader and queue: a scene
// shares a few materials among many renderers, and each lookup by instance
// id takes the object table's lock.
class MaterialLookups
{
public:
    struct Entry
    {
        // Id 0 marks an unused slot, and Find never accepts it as a hit.
        int32_t id = 0;
        Material* material = nullptr;
        Shader* shader = nullptr;
        // The queue reported when there is no material to ask.
        int32_t renderQueue = 2000;
    };
    // A direct-mapped cache: each id has one possible slot, and a different id landing there
    // overwrites it. The returned reference is therefore good only until the next Find, and
    // callers must read what they need before then.
    const Entry& Find(const PPtr<Material>& pointer)
    {
        const int32_t id = pointer.GetInstanceID();
        // The multiplication wraps at 32 bits and the top six bits of the product pick the slot,
        // which spreads neighbouring ids: id 1 goes to slot 39 and id 2 to slot 15.
        Entry& entry = m_Entries[(uint32_t(id) * 2654435761u) >> (32 - kBits)];
        if (entry.id == id && id != 0)
            return entry;
        entry.id = id;
        entry.material = pointer.Resolve();
        // The result is stored even when the material does not resolve, so a missing material with
        // a nonzero id is not looked up again while it holds its slot.
        entry.shader = entry.material != nullptr ? entry.material->GetShader() : nullptr;
        entry.renderQueue = entry.material != nullptr ? entry.material->GetRenderQueue() : 2000;
        return entry;
    }

private:
    static constexpr int kBits = 6;
    Entry m_Entries[1 << kBits];
};

// -1 a first, 1 b first, 0 equal.
template <class T> int Lower(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// Mode 1 always sorts by distance, mode 0 does so unless the caller reports no gain, and any other
// value turns it off.
bool SortOpaqueFrontToBack(int opaqueSortMode, bool distanceSortBringsNoGain)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !distanceSortBringsNoGain);
}

// Appends to both lists without clearing them, so the caller must pass empty lists to get this
// camera's objects alone. A null queue leaves them as they were.
void BuildOpaqueAndTransparentLists(const ObjectListInput& input, DynamicArray<VisibleObjectEntry>& opaque,
                                    DynamicArray<VisibleObjectEntry>& transparent)
{
    if (input.queue == nullptr)
        return;
    const RenderNodeQueue& queue = *input.queue;
    const Matrix4x4f& view = input.worldToCamera;
    // Lives for this one call, so a material's queue or shader changed between two builds is
    // picked up by the next one.
    MaterialLookups materials;
    for (int32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const RendererNodeData& data = node.nodeData;
        if ((data.flags & kShadowsOnlyBits) == kShadowsOnlyBits)
            continue;
        Vector3f position = data.worldAABB.m_Center;
        uint32_t sortingKey = data.sortingKey;
        // The upper 20 bits index the group array: word 0x00003005 belongs to group 3.
        const uint32_t group = data.sortingGroupWord >> 12;
        // Widening to 64 bits lets the unsigned index be compared with the signed count without
        // wrapping. A word that names no usable group leaves the node with its own position and
        // key.
        if (group != 0xFFFFFu && int64_t(group) < input.sortingGroupCount && input.sortingGroups != nullptr)
        {
            // Every node of the group takes the same position and key, so all of them get the same
            // distance and the group sorts as a unit against other objects.
            position = input.sortingGroups[group].position;
            sortingKey = input.sortingGroups[group].sortingKey;
        }
        // The third row of the matrix gives the view-space z, which is negative in front of the
        // camera.
        const float viewZ =
            view.Get(2, 0) * position.x + view.Get(2, 1) * position.y + view.Get(2, 2) * position.z + view.Get(2, 3);
        float distance;
        // All three branches keep the rule that larger means nearer. Here a view z of -5 beats
        // -20.
        if (input.transparencySortMode == 2)
            distance = viewZ;
        else if (input.transparencySortMode == 3)
            distance = -(input.sortAxis.x * position.x + input.sortAxis.y * position.y + input.sortAxis.z * position.z);
        else
        {
            const Vector3f d = position - input.cameraPosition;
            // The squared length is negated to keep that rule and avoids a square root: 3 units
            // away gives -9, 10 units away gives -100.
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        const uint32_t hashLow = node.propertyBlockHash[0] & 0xFFFFFu;
        const StaticBatchInfo& batch = data.staticBatch;
        for (int32_t i = 0; i < node.materialCount; ++i)
        {
            const RenderNodeMaterial& slot = node.materials[i];
            const MaterialLookups::Entry& found = materials.Find(slot.material);
            Material* material = found.material;
            VisibleObjectEntry entry;
            entry.shader = found.shader;
            if (input.replacementShader != nullptr)
            {
                // The slot's own shader and material choose the subshader, so this has to run
                // before entry.shader is replaced. A slot without a material gets -1 and is
                // dropped.
                const int sub = material != nullptr ? SelectReplacementSubShader(entry.shader, input.replacementShader,
                                                                                 input.replacementTagID, material)
                                                    : -1;
                if (sub < 0)
                    continue;
                entry.shader = input.replacementShader;
                entry.subShaderIndex = int16_t(sub);
            }
            // The shift leaves the low 12 bits of the material id above 20 bits of hash, so id 5
            // with hash 0xABCDE gives 0x005ABCDE. Slots with the same material and property block
            // thus get equal keys and sort together.
            entry.materialKey = (uint32_t(slot.material.GetInstanceID()) << 20) | hashLow;
            entry.nodeIndex = n;
            // A queue set on the slot wins, then the replacement subshader's queue, then the
            // material's. Negative means not set.
            int32_t renderQueue = slot.customRenderQueue;
            if (renderQueue < 0 && input.replacementShader != nullptr)
            {
                ParsedShader* form = input.replacementShader->GetParsedForm();
                renderQueue = form != nullptr ? form->GetSubShaderRenderQueue(entry.subShaderIndex) : 2000;
            }
            else if (renderQueue < 0)
                renderQueue = found.renderQueue;
            // The clamp keeps the value within int16_t. The choice of list below uses the
            // unclamped queue.
            entry.renderQueue = int16_t(std::clamp(renderQueue, 0, 32767));
            // A batched node with more materials than submeshes draws its last submesh again for
            // the extra ones: with firstSubMesh 10 and two submeshes, slots 0, 1 and 2 give 10, 11
            // and 11.
            const int32_t materialIndex = batch.subMeshCount != 0 ? std::min(i, int32_t(batch.subMeshCount) - 1) : i;
            entry.subMeshIndex = int16_t(batch.firstSubMesh + materialIndex);
            entry.materialIndex = int16_t(i);
            entry.sortDistance = distance;
            entry.viewDepth = -viewZ;
            // The mask stops a negative submesh index from spilling into the mesh half of the key.
            entry.batchKey = (uint32_t(node.geometryKey) << 16) | (uint32_t(entry.subMeshIndex) & 0xFFFFu);
            entry.sortingKey = sortingKey;
            // The whole word is kept, not just the group number, because its low 12 bits order
            // nodes inside one group.
            entry.sortingGroup = data.sortingGroupWord;
            (renderQueue <= kLastOpaqueRenderQueue ? opaque : transparent).PushBack(entry);
        }
    }
}

namespace
{
// What the forward pass orders read of a node, copied out once so that a
// sort does not walk the node records.
struct NodeOrderFacts
{
    // Zero means the node is not statically batched.
    uint16_t staticSubMeshCount;
    uint16_t firstSubMesh;
    int32_t geometryKey;
    uint32_t lightmapWord;
};

NodeOrderFacts FactsOf(const RenderNode& node)
{
    return NodeOrderFacts{node.nodeData.staticBatch.subMeshCount, node.nodeData.staticBatch.firstSubMesh,
                          node.geometryKey, LightmapWord(node)};
}

// Returns whether the pair is decided; result is written only in that case and is true when a goes
// first. Callers must not read result after a false return.
bool CompareStaticBatchFacts(const NodeOrderFacts& a, const NodeOrderFacts& b, uint32_t keyA, uint32_t keyB,
                             bool& result)
{
    const uint16_t ca = a.staticSubMeshCount;
    const uint16_t cb = b.staticSubMeshCount;
    if ((ca != 0) != (cb != 0))
    {
        result = ca != 0;
        return true;
    }
    // Both counts are zero or both nonzero by now, so testing one is enough.
    if (ca == 0)
        return false;
    if (keyA != keyB)
    {
        result = keyA < keyB;
        return true;
    }
    if (a.geometryKey != b.geometryKey)
    {
        // Compared as unsigned, so negative keys come after the positive ones.
        result = uint32_t(a.geometryKey) < uint32_t(b.geometryKey);
        return true;
    }
    if (a.firstSubMesh != b.firstSubMesh)
    {
        result = a.firstSubMesh < b.firstSubMesh;
        return true;
    }
    // Two batched nodes that agree on everything here are left to the caller's later steps, just
    // like two unbatched ones.
    return false;
}
} // namespace

bool CompareStaticBatches(const RenderNode& a, const RenderNode& b, uint32_t keyA, uint32_t keyB, bool& result)
{
    return CompareStaticBatchFacts(FactsOf(a), FactsOf(b), keyA, keyB, result);
}

// Ungrouped words come after every grouped one and tie with each other even when their low bits
// differ: 0xFFFFF001 equals 0xFFFFF0FF, while 0x00003000 goes before both.
int CompareSortingGroups(uint32_t a, uint32_t b)
{
    if (a >= kNoGroupWord && b >= kNoGroupWord)
        return 0;
    return Lower(a, b);
}

// The shared steps of the opaque object orders; batch order (canvas
// batches) is 0 for every node kind drawn here, so its tie-break never decides.
static int CompareOpaqueObjectKeys(const VisibleObjectEntry& a, const VisibleObjectEntry& b, const RenderNode& na,
                                   const RenderNode& nb, bool frontToBack)
{
    if (int c = Lower(a.sortingKey, b.sortingKey))
        return c;
    if (int c = Lower(a.renderQueue, b.renderQueue))
        return c;
    bool batched;
    // Static batching is settled before distance, so batched nodes with different material keys
    // are ordered by key however far apart they are.
    if (CompareStaticBatches(na, nb, a.materialKey, b.materialKey, batched))
        return batched ? -1 : 1;
    // Only the coarse distance is used here. Objects within the same range stay tied, which lets
    // the lightmap and material steps put those sharing state side by side.
    if (frontToBack)
        if (int c = Lower(TopByte(a.sortDistance), TopByte(b.sortDistance)))
            return c;
    if (int c = Lower(LightmapWord(na), LightmapWord(nb)))
        return c;
    if (int c = Lower(a.materialKey, b.materialKey))
        return c;
    // Negated, so the higher batch key goes first.
    if (int c = Lower(a.batchKey, b.batchKey))
        return -c;
    return 0;
}

bool CompareOpaqueObjects(const VisibleObjectEntry& a, const VisibleObjectEntry& b, const RenderNode& na,
                          const RenderNode& nb, bool frontToBack)
{
    if (int c = CompareOpaqueObjectKeys(a, b, na, nb, frontToBack))
        return c < 0;
    if (a.sortDistance == b.sortDistance && na.batchOrder != nb.batchOrder)
        return na.batchOrder > nb.batchOrder;
    // The full distance breaks the remaining ties, nearer first, even when frontToBack is off.
    return a.sortDistance > b.sortDistance;
}

bool CompareOpaqueObjectsDeferred(const VisibleObjectEntry& a, const VisibleObjectEntry& b, const RenderNode& na,
                                  const RenderNode& nb, bool frontToBack)
{
    if (int c = CompareOpaqueObjectKeys(a, b, na, nb, frontToBack))
        return c < 0;
    return a.sortDistance > b.sortDistance;
}

// Ending on the record index gives distinct records a fixed order, which std::sort alone would not
// promise for ties.
bool CompareMotionVectorObjects(const VisibleObjectEntry& a, const VisibleObjectEntry& b, int32_t indexA,
                                int32_t indexB)
{
    if (int c = Lower(a.sortingKey, b.sortingKey))
        return c < 0;
    if (int c = Lower(a.renderQueue, b.renderQueue))
        return c < 0;
    if (int c = Lower(TopByte(a.sortDistance), TopByte(b.sortDistance)))
        return c < 0;
    if (int c = Lower(a.batchKey, b.batchKey))
        return c > 0;
    if (int c = Lower(a.sortDistance, b.sortDistance))
        return c > 0;
    return indexA < indexB;
}

bool CompareDepthNormalsEntries(uint32_t sortingKeyA, const uint32_t a[2], int32_t batchOrderA, uint32_t sortingKeyB,
                                const uint32_t b[2], int32_t batchOrderB)
{
    if (sortingKeyA != sortingKeyB)
        return sortingKeyA < sortingKeyB;
    if (a[0] == b[0] && a[1] == b[1])
        return batchOrderA > batchOrderB;
    return CompareDepthOnlyEntries(a, b);
}

// Acts like comparing one 64-bit number whose high half is the second word: {9, 1} goes before {0,
// 2}.
bool CompareDepthOnlyEntries(const uint32_t a[2], const uint32_t b[2])
{
    if (a[1] != b[1])
        return a[1] < b[1];
    return a[0] < b[0];
}

// The steps both forward pass orders share: first pass, static batches,
// coarse distance, lightmaps, shader, material and pass index.
static int ComparePassBatching(const ForwardPassEntry& a, const ForwardPassEntry& b, const VisibleObjectEntry& oa,
                               const VisibleObjectEntry& ob, const NodeOrderFacts& na, const NodeOrderFacts& nb,
                               bool frontToBack)
{
    // Negated so that entries with the flag set come first. As this precedes every batching step,
    // additional passes follow the first passes of all objects they are still tied with.
    if (int c = Lower(a.flags & kForwardPassFirst, b.flags & kForwardPassFirst))
        return -c;
    bool batched;
    if (CompareStaticBatchFacts(na, nb, oa.materialKey, ob.materialKey, batched))
        return batched ? -1 : 1;
    if (frontToBack)
        if (int c = Lower(TopByte(oa.sortDistance), TopByte(ob.sortDistance)))
            return c;
    if (int c = Lower(na.lightmapWord, nb.lightmapWord))
        return c;
    // Returns at once, so material keys and pass indices are compared only between entries of the
    // same shader.
    if (oa.shader != ob.shader)
        return Lower(InstanceIDOf(oa.shader), InstanceIDOf(ob.shader));
    if (int c = Lower(oa.materialKey, ob.materialKey))
        return c;
    return Lower(a.flags & 0xFFu, b.flags & 0xFFu);
}

// Takes the node facts as arguments so that the keyed sort and the direct comparator share one
// order. Change the order here, not in either caller.
static bool CompareOpaquePasses(const ForwardPassEntry& a, const ForwardPassEntry& b, const NodeOrderFacts& na,
                                const NodeOrderFacts& nb, const ForwardPassSortData& data)
{
    const VisibleObjectEntry& oa = data.objects[a.objectIndex];
    const VisibleObjectEntry& ob = data.objects[b.objectIndex];
    if (int c = Lower(oa.sortingKey, ob.sortingKey))
        return c < 0;
    if (int c = Lower(oa.renderQueue, ob.renderQueue))
        return c < 0;
    if (int c = ComparePassBatching(a, b, oa, ob, na, nb, data.frontToBack))
        return c < 0;
    if (int c = Lower(oa.batchKey, ob.batchKey))
        return c > 0;
    if (int c = Lower(oa.sortDistance, ob.sortDistance))
        return c > 0;
    // Keeps the result repeatable when passes of different objects tie on everything else.
    return a.objectIndex < b.objectIndex;
}

// Goes from pass to object to node; both indices must be valid for the arrays in data.
static NodeOrderFacts FactsOfEntry(const ForwardPassEntry& entry, const ForwardPassSortData& data)
{
    return FactsOf(data.queue->GetNode(data.objects[entry.objectIndex].nodeIndex));
}

bool CompareForwardOpaquePasses(const ForwardPassEntry& a, const ForwardPassEntry& b, const ForwardPassSortData& data)
{
    return CompareOpaquePasses(a, b, FactsOfEntry(a, data), FactsOfEntry(b, data), data);
}

bool CompareForwardTransparentPasses(const ForwardPassEntry& a, const ForwardPassEntry& b,
                                     const ForwardPassSortData& data)
{
    const VisibleObjectEntry& oa = data.objects[a.objectIndex];
    const VisibleObjectEntry& ob = data.objects[b.objectIndex];
    const NodeOrderFacts na = FactsOf(data.queue->GetNode(oa.nodeIndex));
    const NodeOrderFacts nb = FactsOf(data.queue->GetNode(ob.nodeIndex));
    if (int c = Lower(oa.sortingKey, ob.sortingKey))
        return c < 0;
    if (int c = Lower(oa.renderQueue, ob.renderQueue))
        return c < 0;
    // Lower distance first means farther first, the opposite of the opaque orders, because
    // blending needs what lies behind to be drawn already: -100 goes before -9.
    if (int c = Lower(oa.sortDistance, ob.sortDistance))
        return c < 0;
    // Nodes of one group share a distance, so this is where the low bits of their group words
    // decide.
    if (int c = CompareSortingGroups(oa.sortingGroup, ob.sortingGroup))
        return c < 0;
    if (oa.materialKey != ob.materialKey && oa.materialIndex != ob.materialIndex)
        return oa.materialIndex < ob.materialIndex;
    if (int c = ComparePassBatching(a, b, oa, ob, na, nb, data.frontToBack))
        return c < 0;
    return a.objectIndex < b.objectIndex;
}

void SortForwardPasses(ForwardPassEntry* entries, int32_t count, const ForwardPassSortData& data, bool opaque)
{
    if (entries == nullptr || count <= 1)
        return;
    if (opaque)
    {
        // Each entry sorts beside its node's facts; the order is the one
        // CompareForwardOpaquePasses gives.
        struct KeyedEntry
        {
            ForwardPassEntry entry;
            NodeOrderFacts facts;
        };
        DynamicArray<KeyedEntry> keyed(kMemTempAlloc);
        // When the temporary array cannot be had, the entries are sorted in place with a node
        // lookup per comparison. That is slower but gives the same order.
        if (!keyed.Resize(size_t(count)))
        {
            std::sort(entries, entries + count,
                      [&data](const ForwardPassEntry& a, const ForwardPassEntry& b)
                      { return CompareForwardOpaquePasses(a, b, data); });
            return;
        }
        for (int32_t i = 0; i < count; ++i)
            keyed[size_t(i)] = KeyedEntry{entries[i], FactsOfEntry(entries[i], data)};
        std::sort(keyed.Data(), keyed.Data() + count,
                  [&data](const KeyedEntry& a, const KeyedEntry& b)
                  { return CompareOpaquePasses(a.entry, b.entry, a.facts, b.facts, data); });
        for (int32_t i = 0; i < count; ++i)
            entries[i] = keyed[size_t(i)].entry;
    }
    else
        std::sort(entries, entries + count,
                  [&data](const ForwardPassEntry& a, const ForwardPassEntry& b)
                  { return CompareForwardTransparentPasses(a, b, data); });
}

// Copies data but not what it points to: the entries, the object list and the queue must outlive
// the job. Returns null when the allocation fails, and then done is never called, so the caller
// has to handle that case.
ForwardPassSortJobData* CreateForwardPassSortJobData(ForwardPassEntry* entries, int32_t count,
                                                     const ForwardPassSortData& data, void (*done)(void*), void* owner)
{
    void* memory = LabelAlloc(sizeof(ForwardPassSortJobData), alignof(ForwardPassSortJobData), kMemTempJobAlloc, 0,
                              __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) ForwardPassSortJobData{entries, entries + count, count, data, done, owner};
}

// Consumes the job data, so each block may be run once and not touched afterwards. The entries are
// fully sorted before done is called and are not accessed after it.
static void RunForwardPassSortJob(void* jobData, bool opaque)
{
    ForwardPassSortJobData* job = static_cast<ForwardPassSortJobData*>(jobData);
    SortForwardPasses(job->first, job->count, job->data, opaque);
    if (job->done != nullptr)
        job->done(job->owner);
    // The block was filled by placement new, so the destructor is called by hand before the memory
    // goes back under the label it was allocated with.
    job->~ForwardPassSortJobData();
    LabelFree(job, kMemTempJobAlloc);
}

void SortForwardOpaqueJob(void* jobData)
{
    RunForwardPassSortJob(jobData, true);
}

void SortForwardTransparentJob(void* jobData)
{
    RunForwardPassSortJob(jobData, false);
}

// Pass the queue the list was built from, since each nodeIndex is looked up in it.
void SortOpaqueObjects(DynamicArray<VisibleObjectEntry>& list, const RenderNodeQueue& queue, bool frontToBack)
{
    std::sort(
        list.begin(), list.end(),
        [&queue, frontToBack](const VisibleObjectEntry& a, const VisibleObjectEntry& b)
        { return CompareOpaqueObjects(a, b, queue.GetNode(a.nodeIndex), queue.GetNode(b.nodeIndex), frontToBack); });
}

void SplitForwardDrawJobs(int32_t itemCount, int32_t jobCount, bool anyGrabPass, DynamicArray<GraphicsJobRange>& jobs)
{
    jobs.Clear();
    if (itemCount <= 0)
        return;
    // A grab pass forces a single job, which keeps all items in one sequence.
    const int32_t count = anyGrabPass ? 1 : std::max(jobCount, 1);
    // The added 1 rounds up, so there are never more ranges than jobs asked for: 1000 items over 4
    // jobs give 251, 251, 251 and 247. For 300 items over 8 jobs the minimum applies and gives
    // 128, 128 and 44.
    const int32_t perJob = std::max(kMinItemsPerGraphicsJob, itemCount / count + 1);
    for (int32_t first = 0; first < itemCount; first += perJob)
        jobs.PushBack(GraphicsJobRange{first, std::min(perJob, itemCount - first)});
}

void SplitDepthDrawJobs(int32_t itemCount, int32_t jobCount, DynamicArray<GraphicsJobRange>& jobs)
{
    jobs.Clear();
    if (itemCount <= 0)
        return;
    // Each further 256 items allow one more job, and a job count of zero or less counts as one.
    // The result never exceeds itemCount, so no range is empty.
    const int32_t count = std::max(1, std::min(std::max(jobCount, 1), itemCount / 256 + 1));
    const int32_t perJob = itemCount / count;
    for (int32_t j = 0; j < count; ++j)
    {
        const int32_t first = j * perJob;
        // The last range absorbs the remainder of the division: 700 items with 8 jobs allowed give
        // three ranges of 233, 233 and 234.
        jobs.PushBack(GraphicsJobRange{first, j + 1 == count ? itemCount - first : perJob});
    }
}
