/*
 * Turns culling output into a flat array of render nodes. BeginPrepare sizes the array and splits
 * the visible entries into blocks, one job index each; a job writes nodes into its block's slots
 * and sets aside entries that need the main thread. Compact closes the gaps between blocks, then
 * EndPrepare waits, replays the deferred entries, appends projector nodes and trims the array. The
 * per-kind callback table decides how an entry is added, and FillRenderNode is the default fill. A
 * context returned by BeginPrepare must go to EndPrepare once, which deletes it.
 */
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Scene/RenderNodeFill.h"
#include "Runtime/Rendering/Scene/SceneLighting.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

SORVI_DEFINE_SEAM(SceneLightingSeam, SceneLightingInterface, NullSceneLightingInterface, Rendering, kRequired)

namespace
{
// Must stay a power of two, because SourceKind masks with kKindSlots - 1.
constexpr int kKindSlots = 16;
constexpr int kMaxBlocks = 16;
constexpr int kMinEntriesPerBlock = 128;

// With both add functions set, a kind is added on the jobs. With only a main-thread function its
// entries are deferred to that function; without one they are deferred and go through the source's
// own AddAsRenderNode.
struct KindCallbacks
{
    RenderNodeKindAdd mainThreadAdd;
    RenderNodeKindAdd jobAdd;
    RenderNodeKindCreate create;
    RenderNodeKindDestroy destroy;
};
KindCallbacks s_Kinds[kKindSlots] = {};

// Bump allocation over a paged buffer.
void* AllocateFrom(PagedBuffer& buffer, PageAllocator& pages, size_t size)
{
    // Sizes round up to a multiple of 16, so used stays a multiple of 16 too: 20 becomes 32, 32
    // stays 32.
    size = (size + 15) & ~size_t(15);
    if (buffer.pageAllocator == nullptr)
        buffer.Init(&pages);
    if (buffer.currentPage == nullptr || buffer.used + size > buffer.capacity)
    {
        // A request larger than the first page size gets a page of its own rounded size.
        const size_t pageSize = std::max(size, PagedBuffer::kFirstPageSize);
        if (buffer.Allocate(pageSize) == nullptr)
            return nullptr;
    }
    void* result = buffer.currentPage + buffer.used;
    buffer.used += size;
    return result;
}

uint32_t SourceKind(const SceneNode& node)
{
    return node.source != nullptr ? node.source->GetKind() & (kKindSlots - 1) : 0;
}
} // namespace

// Names an entry by culling list and position in that list's visible indices, so EndPrepare can
// point a list context at it again.
struct DeferredEntry
{
    int32_t list;
    int32_t entry;
};

// A run of visible entries, numbered across all culling lists, and the node slots with the same
// numbers. Blocks don't overlap, so jobs write nodes without a lock; nextNode starts at start and
// must not pass start + count, where the next block's slots begin.
struct RenderNodeBlock
{
    int32_t start = 0;
    int32_t count = 0;
    int32_t nextNode = 0;
    PagedBuffer buffer;
    DynamicArray<DeferredEntry> deferred{kMemTempJobAlloc};
};

struct RenderNodePrepareContext
{
    RenderNodeQueue* queue = nullptr;
    CullingOutput output;
    uint32_t flags = 0;
    void* kindData[kKindSlots] = {};
    RenderNodeBlock blocks[kMaxBlocks];
    int32_t blockCount = 0;
    JobGroupHandle fence;
    int32_t expectedCount = 0;
};

// The steps of a preparation that reach into the queue.
struct RenderNodePrepareSteps
{
    // Leaves cursor, end and nextNode for the caller to set.
    static void PointAtList(RenderNodeListContext& list, RenderNodePrepareContext& context, int index)
    {
        list.visibleIndices = context.output.visible[index].indices;
        list.visibleCount = context.output.visible[index].count;
        list.nodes = context.output.lists[index].nodes;
        list.bounds = context.output.lists[index].bounds;
        list.lodTables = context.output.lodTables;
        list.listIndex = index;
    }

    // Defers the current entry and those after it, up to the first that has no source, is being
    // removed or is of another kind. The cursor must be on an entry with a source, as its kind
    // sets the run.
    static void DeferRun(RenderNodeListContext& list)
    {
        const uint32_t kind = SourceKind(list.CurrentNode());
        while (list.cursor < list.end)
        {
            const SceneNode& node = list.CurrentNode();
            if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending) || SourceKind(node) != kind)
                break;
            DeferRenderNodeEntry(list);
        }
    }

    static void BlockJob(void* data, unsigned index)
    {
        RenderNodePrepareContext& context = *static_cast<RenderNodePrepareContext*>(data);
        RenderNodeBlock& block = context.blocks[index];
        RenderNodeListContext list;
        list.queue = context.queue;
        list.block = &block;
        list.nextNode = block.nextNode;
        list.onJob = true;
        int32_t listStart = 0;
        for (int l = 0; l < kCullingListCount; ++l)
        {
            const int32_t count = context.output.visible[l].count;
            // Cuts the block's range down to this list. For a block of entries 100 to 199 and
            // lists of 150 and 80 entries, the first list gives [100, 150) and the second,
            // starting at 150, gives [0, 50).
            const int32_t from = std::max(block.start - listStart, 0);
            const int32_t to = std::min(block.start + block.count - listStart, count);
            listStart += count;
            if (from >= to)
                continue;
            PointAtList(list, context, l);
            list.cursor = from;
            list.end = to;
            while (list.cursor < list.end)
            {
                const SceneNode& node = list.CurrentNode();
                if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
                {
                    ++list.cursor;
                    continue;
                }
                const uint32_t kind = SourceKind(node);
                // The same pointer goes to every block, so a kind's job function must expect other
                // jobs to use the data at the same time.
                list.kindData = context.kindData[kind];
                const int32_t before = list.cursor;
                if (s_Kinds[kind].mainThreadAdd != nullptr && s_Kinds[kind].jobAdd != nullptr)
                    s_Kinds[kind].jobAdd(list);
                else
                    DeferRun(list);
                if (list.cursor == before)
                    ++list.cursor; // a kind function must move on; never loop
            }
        }
        // Compact derives the number of nodes written from this value. It ran on through all
        // lists, so the block's nodes are contiguous.
        block.nextNode = list.nextNode;
    }

    // Slides each block's nodes down over the slots earlier blocks left unused. If block 0 covers
    // 125 slots and wrote 120 nodes, block 1 moves from 125 to 120. Going in ascending order keeps
    // unmoved nodes from being overwritten, and memmove is needed because source and target can
    // overlap.
    static void Compact(void* data)
    {
        RenderNodePrepareContext& context = *static_cast<RenderNodePrepareContext*>(data);
        RenderNodeQueue& queue = *context.queue;
        int32_t write = 0;
        for (int k = 0; k < context.blockCount; ++k)
        {
            const RenderNodeBlock& block = context.blocks[k];
            const int32_t count = block.nextNode - block.start;
            if (write != block.start && count > 0)
                memmove(&queue.m_Nodes[static_cast<size_t>(write)], &queue.m_Nodes[static_cast<size_t>(block.start)],
                        sizeof(RenderNode) * static_cast<size_t>(count));
            write += count;
        }
        queue.m_MainNodeCount = write;
    }

    // Adds a run of one kind through the sources' virtual function. No list is passed on, so the
    // default fill may load materials and takes the material list from the queue's own pages.
    static void AddGeneric(RenderNodeListContext& list)
    {
        const uint32_t kind = SourceKind(list.CurrentNode());
        while (list.cursor < list.end)
        {
            const SceneNode& node = list.CurrentNode();
            if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
            {
                ++list.cursor;
                continue;
            }
            if (SourceKind(node) != kind)
                break;
            const RenderNodeAddRequest request{node.source, list.CurrentLODFade(), list.nextNode};
            const int32_t added = node.source->AddAsRenderNode(*list.queue, request);
            // On -1 nextNode stays put and the next entry reuses the slot.
            if (added != -1)
                list.nextNode = added + 1;
            ++list.cursor;
        }
    }

    static void AddProjectorNodes(RenderNodeQueue& queue)
    {
        const int32_t n = SceneLightingSeam()->AddProjectorNodes(queue, queue.m_MainNodeCount);
        queue.m_ExtraNodeCount = n - queue.m_MainNodeCount;
    }
};

void* RenderNodeListContext::Allocate(size_t size)
{
    // A list outside a preparation has no block; it takes the queue's own pages.
    return block != nullptr ? AllocateFrom(block->buffer, queue->GetNodeMemory(), size)
                            : queue->AllocateNodeMemory(size);
}

// A kind outside the table is ignored, and a second registration replaces the first. The jobs read
// the table without a lock, and EndPrepare destroys kind data through it, so don't register while
// a preparation is pending.
void RegisterRenderNodeKindCallbacks(uint32_t kind, RenderNodeKindAdd mainThreadAdd, RenderNodeKindAdd jobAdd,
                                     RenderNodeKindCreate create, RenderNodeKindDestroy destroy)
{
    if (kind < kKindSlots)
        s_Kinds[kind] = KindCallbacks{mainThreadAdd, jobAdd, create, destroy};
}

// Needs a block, so it can be called only within a preparation. Moving the cursor here means the
// caller must not advance it for the same entry.
void DeferRenderNodeEntry(RenderNodeListContext& context)
{
    context.block->deferred.PushBack(DeferredEntry{context.listIndex, context.cursor});
    ++context.cursor;
}

// Both 0xFFFE and 0xFFFF count as having no lightmap. A node with lightmap index 3 gets false
// whatever its probe usage.
bool NodeUsesLightProbes(const RenderNode& node, bool probesAllowed, bool proxyVolumesAllowed)
{
    const RendererNodeData& data = node.nodeData;
    const bool usage = (data.flags & RendererFlags::kLightProbeMask) != 0 && probesAllowed;
    const bool proxy = (data.flags & (1u << 13)) != 0 && proxyVolumesAllowed;
    return (usage || proxy) && data.lightmapIndex >= 0xFFFE && data.realtimeLightmapIndex >= 0xFFFE;
}

void SetDeviceWorldMatrix(const RenderNode& node, int32_t transformType)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetWorldMatrixAndType(&node.nodeData.worldMatrix, static_cast<uint32_t>(transformType));
}

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : m_Nodes(label)
{
    m_NodeMemory.Init("RenderNodeQueue", label);
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Must come before the pages are freed, because Clear still reads the material lists stored in
    // them.
    Clear();
    m_NodeMemory.FreeAll();
}

void RenderNodeQueue::Clear()
{
    for (size_t i = 0; i < m_Nodes.Size(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        // The callback runs first, while the node still holds its materials and property sheet.
        if (node.cleanup != nullptr)
            node.cleanup(*this, static_cast<int32_t>(i));
        ReleaseRenderNodeMaterials(node.materials, node.materialCount);
        if (node.nodeData.propertyBlock != nullptr)
            node.nodeData.propertyBlock->Release();
        node.nodeData.propertyBlock = nullptr;
    }
    m_Nodes.ClearDealloc();
    m_MainNodeCount = 0;
    m_ExtraNodeCount = 0;
}

// New slots are zeroed because the resize leaves them raw, and Clear would otherwise act on
// garbage pointers. Zeroing also means the members' default values don't apply: a new node's
// tetrahedron is 0, not -1. Nodes cut off by shrinking get no cleanup or release.
void RenderNodeQueue::ResizeNodes(int32_t count)
{
    const size_t old = m_Nodes.Size();
    m_Nodes.ResizeUninitialized(static_cast<size_t>(std::max(count, 0)));
    if (m_Nodes.Size() > old)
        memset(static_cast<void*>(m_Nodes.Data() + old), 0, sizeof(RenderNode) * (m_Nodes.Size() - old));
}

void* RenderNodeQueue::AllocateNodeMemory(size_t size)
{
    return AllocateFrom(m_LooseBuffer, m_NodeMemory, size);
}

int16_t FindLightProbeProxyVolumeIndex(const RenderNode& node)
{
    return SceneLightingSeam()->FindLightProbeProxyVolumeIndex(node);
}

int32_t RenderNodeQueue::FillRenderNode(const RenderNodeAddRequest& request, RenderNodeListContext* list)
{
    RenderNodeSource* source = request.source;
    if (source == nullptr || request.nodeIndex < 0 || request.nodeIndex >= GetNodeCount())
        return -1;
    RenderNode& node = m_Nodes[static_cast<size_t>(request.nodeIndex)];
    FillRenderNodeBase(*source, request.lodFade, node);
    // A job never loads: a node whose materials are not ready goes back to the main thread.
    const bool onJob = list != nullptr && list->onJob;
    const bool filled = onJob ? FillRenderNodeMaterialsNoLoad(*source, *this, list, node)
                              : FillRenderNodeMaterials(*source, *this, list, node);
    if (!filled)
    {
        // The base fill took a reference on the sheet, so it is dropped here. Zeroing the node
        // afterwards keeps Clear from releasing it again.
        if (node.nodeData.propertyBlock != nullptr)
            node.nodeData.propertyBlock->Release();
        memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        return onJob ? kRenderNodeRetryOnMainThread : -1;
    }
    uint32_t& flags = node.nodeData.flags;
    // Without a proxy volume a proxy-volume renderer uses blended probes.
    node.proxyVolumeIndex = FindLightProbeProxyVolumeIndex(node);
    // Usage 2 becomes 1 here, before the tests below, so that such a node can still reach the cell
    // search.
    if (((flags & RendererFlags::kLightProbeMask) >> RendererFlags::kLightProbeShift) == 2 && node.proxyVolumeIndex < 0)
        flags = (flags & ~RendererFlags::kLightProbeMask) | (1u << RendererFlags::kLightProbeShift);
    // A node lit through a proxy volume keeps its search hint and zero weights;
    // without light probes in the scene the cell search finds none (-1).
    if ((flags & RendererFlags::kLightProbeMask) != 0 && (flags & (1u << 13)) != 0)
        node.lightProbeWeights.tetrahedron = node.nodeData.lightProbeSearchHint;
    else if (((flags & RendererFlags::kLightProbeMask) >> RendererFlags::kLightProbeShift) == 1)
        SceneLightingSeam()->FindLightProbeCell(node);
    return request.nodeIndex;
}

RenderNodePrepareContext* RenderNodeQueue::BeginPrepare(RenderNodeQueue& queue, const CullingOutput& output,
                                                        uint32_t flags, JobGroupHandle* dependsOn)
{
    int32_t total = 0;
    for (const VisibleNodeList& list : output.visible)
        total += std::max(list.count, 0);
    if (total == 0)
        return nullptr;

    // Lives on the heap because the jobs use it after this function returns. The culling output's
    // index and node arrays are read through it, so they must stay valid until EndPrepare.
    RenderNodePrepareContext* context = new RenderNodePrepareContext();
    context->queue = &queue;
    context->output = output;
    context->flags = flags;
    for (int k = 0; k < kKindSlots; ++k)
        if (s_Kinds[k].create != nullptr)
            context->kindData[k] = s_Kinds[k].create();

    int32_t projectors = 0;
    if ((flags & kRenderNodePrepareProjectors) != 0)
        projectors = SceneLightingSeam()->GetProjectorCount();
    // Reserves a slot for each visible entry and projector up front, since the jobs write into the
    // array and it must not be reallocated under them.
    queue.ResizeNodes(total + projectors);

    const int workers = GetJobWorkerCount();
    // With 4 workers and 1000 entries this gives min(10, 8) = 8 jobs of 125 entries. Without
    // workers there is a single block.
    int jobs = workers > 0 ? std::min(2 * workers + 2, (total + kMinEntriesPerBlock - 1) / kMinEntriesPerBlock) : 1;
    jobs = std::clamp(jobs, 1, kMaxBlocks);
    const int32_t perBlock = (total + jobs - 1) / jobs;
    jobs = (total + perBlock - 1) / perBlock;
    context->blockCount = jobs;
    for (int k = 0; k < jobs; ++k)
    {
        RenderNodeBlock& block = context->blocks[k];
        block.start = k * perBlock;
        block.count = std::min(perBlock, total - block.start);
        block.nextNode = block.start;
        block.buffer.Init(&queue.m_NodeMemory);
    }
    context->expectedCount = queue.m_MainNodeCount;
    SubmitParallelJobAfter(context->fence, &RenderNodePrepareSteps::BlockJob, context, jobs,
                           &RenderNodePrepareSteps::Compact, dependsOn != nullptr ? *dependsOn : JobGroupHandle());
    return context;
}

bool RenderNodeQueue::EndPrepare(RenderNodePrepareContext* context)
{
    if (context == nullptr)
        return false;
    // The block jobs and Compact write the deferred lists and the main node count, so neither may
    // be read before this.
    WaitForJobGroup(context->fence);
    RenderNodeQueue& queue = *context->queue;
    int32_t n = queue.m_MainNodeCount;
    for (int k = 0; k < context->blockCount; ++k)
    {
        RenderNodeBlock& block = context->blocks[k];
        // Walking blocks and entries in order makes the result independent of job timing. Deferred
        // nodes land behind all nodes written by jobs, not at their place in the visible list.
        for (const DeferredEntry& entry : block.deferred)
        {
            RenderNodeListContext list;
            list.queue = &queue;
            list.block = &block;
            RenderNodePrepareSteps::PointAtList(list, *context, entry.list);
            list.cursor = entry.entry;
            list.end = entry.entry + 1;
            list.nextNode = n;
            const uint32_t kind = SourceKind(list.CurrentNode());
            list.kindData = context->kindData[kind];
            if (s_Kinds[kind].mainThreadAdd != nullptr)
                s_Kinds[kind].mainThreadAdd(list);
            else
                RenderNodePrepareSteps::AddGeneric(list);
            n = list.nextNode;
        }
    }
    queue.m_MainNodeCount = n;
    queue.m_ExtraNodeCount = 0;
    // Projector nodes start at the main node count, so that count must be final first.
    if ((context->flags & kRenderNodePrepareProjectors) != 0)
        RenderNodePrepareSteps::AddProjectorNodes(queue);
    // The slots cut off are unused or hold bitwise copies of nodes Compact moved down. The moved
    // nodes own those references, so nothing is released here.
    queue.m_Nodes.ResizeUninitialized(static_cast<size_t>(queue.m_MainNodeCount + queue.m_ExtraNodeCount));
    for (int k = 0; k < kKindSlots; ++k)
        if (s_Kinds[k].destroy != nullptr && context->kindData[k] != nullptr)
            s_Kinds[k].destroy(context->kindData[k]);
    const bool changed = queue.m_MainNodeCount + queue.m_ExtraNodeCount != context->expectedCount;
    delete context;
    return changed;
}

void RenderNodeQueue::Prepare(const CullingOutput& output, uint32_t flags, RenderNodeQueue& queue)
{
    // With nothing visible BeginPrepare returns null, which EndPrepare accepts.
    EndPrepare(BeginPrepare(queue, output, flags, nullptr));
}
