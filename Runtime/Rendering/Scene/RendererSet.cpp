/*
 * Keeps one node per registered renderer in three parallel arrays (record, bounds, visibility
 * byte) that culling reads by index, and tells a source its new handle when its node moves. Nodes
 * bound to occlusion data fill the front, [0, m_StaticCount), at the index of their static object;
 * the others follow in no fixed order. While the culling counter is above zero, AddRenderer
 * refuses and RemoveRenderer only queues, so indices hold still. NotifyVisible merges culling
 * results and reports newly seen sources; EndFrameVisibility later reports lost ones, ages the
 * bytes and runs the queued removals.
 */
#include "Runtime/Rendering/Scene/RendererSet.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Scene/RendererSetServices.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

SORVI_DEFINE_SEAM(RendererSetServicesSeam, RendererSetServicesInterface, NullRendererSetServicesInterface, Rendering,
                  kRequired)

namespace
{
// Built by its deferred start-up row (label Renderer).
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemRenderer);
// The initializer's call does the registering during static initialisation; the int only gives it
// a place to run.
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<RendererSet>(s_Record);
RendererSet::OcclusionSceneSource s_SceneSource = nullptr;

// A node's visibility byte over three frames: first seen 0 -> 1, reported -> 5, end of frame -> 2;
// seen again -> 3, which is not reported, end of frame -> 2; not seen -> still 2, so the end of
// that frame reports it invisible and leaves 0.
constexpr uint8_t kVisibleNow = 1;
constexpr uint8_t kVisiblePreviousFrame = 2;
constexpr uint8_t kNotified = 4;

// Gives the seam's member function the plain function-pointer shape of OcclusionSceneSource, and
// looks the seam up at call time.
bool GatherSceneOcclusion(OcclusionBindingInput& input)
{
    return RendererSetServicesSeam()->GatherSceneOcclusion(input);
}
} // namespace

void IntermediateRendererList::Clear()
{
    for (SceneNode& node : nodes)
        delete node.source;
    nodes.Clear();
    bounds.Clear();
}

void IntermediateRendererList::Add(RenderNodeSource* renderer)
{
    SceneNode node;
    node.source = renderer;
    node.layer = renderer->GetLayer();
    node.staticIndex = -1;
    node.lodMask = 0;
    // The shift leaves the low 24 bits zero, so the node has LOD group 0 and passes every LOD
    // test.
    node.flags = uint32_t(renderer->GetNodeData().flags & RendererFlags::kShadowCastingMask) << 24;
    nodes.PushBack(node);
    bounds.PushBack(renderer->GetNodeData().worldAABB);
}

void IntermediateRendererList::ClearFrom(size_t first)
{
    for (size_t i = first; i < nodes.Size(); ++i)
        delete nodes[i].source;
    if (first < nodes.Size())
    {
        nodes.Resize(first);
        bounds.Resize(first);
    }
}

RendererSet::RendererSet() = default;

RendererSet::~RendererSet()
{
    m_Intermediate.Clear();
    UnloadOcclusionData();
}

void RendererSet::SetOcclusionSceneSource(OcclusionSceneSource source)
{
    // Shared by the whole process and read at the next BuildStaticOccluderMap; null brings back
    // the default source.
    s_SceneSource = source;
}

SceneHandle RendererSet::AddRenderer(Renderer& renderer)
{
    RendererSetServicesInterface& services = RendererSetServicesSeam().Get();
    if (m_CullingInProgress != 0)
    {
        services.RefuseRendererDuringCulling(renderer);
        return kInvalidSceneHandle;
    }
    RenderNodeSource* source = services.GetNodeSource(renderer);
    return source != nullptr ? AppendNode(source, source->GetLayer()) : kInvalidSceneHandle;
}

SceneHandle RendererSet::AppendNode(RenderNodeSource* source, int layer)
{
    // The handle is the index the node is about to get, so it must be taken before the push.
    const SceneHandle handle = static_cast<SceneHandle>(m_Nodes.Size());
    SceneNode node;
    node.source = source;
    node.layer = layer;
    m_Nodes.PushBack(node);
    // The new bounds hold garbage until the caller writes them; only the array lengths are kept
    // equal here.
    m_Bounds.ResizeUninitialized(m_Bounds.Size() + 1);
    m_Visibility.PushBack(0);
    return handle;
}

void RendererSet::SetSourceHandle(RenderNodeSource* source, SceneHandle handle)
{
    if (source != nullptr)
        RendererSetServicesSeam()->SetRendererSceneHandle(*source, handle);
}

void RendererSet::MoveNode(size_t from, size_t to)
{
    m_Nodes[to] = m_Nodes[from];
    m_Bounds[to] = m_Bounds[from];
    m_Visibility[to] = m_Visibility[from];
}

void RendererSet::SwapNodes(size_t a, size_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    // Handles are sent after the swap, so each source hears the index it now occupies. Placeholder
    // nodes have no source and are skipped.
    SetSourceHandle(m_Nodes[a].source, static_cast<SceneHandle>(a));
    SetSourceHandle(m_Nodes[b].source, static_cast<SceneHandle>(b));
}

RenderNodeSource* RendererSet::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Nodes.Size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    const size_t h = static_cast<size_t>(handle);
    RenderNodeSource* source = m_Nodes[h].source;
    if (m_CullingInProgress != 0)
    {
        // The node keeps its slot and its source, so a walk in progress sees no index shift. The
        // caller gets the source back at once, although the node goes only in
        // ProcessPendingRemovals.
        m_PendingRemovals.PushBack(handle);
        m_Nodes[h].flags |= SceneNodeFlags::kRemovalPending;
        return source;
    }
    // A static node's index is its static object's index, so the slot is emptied in place instead
    // of being filled from the end.
    if (handle < m_StaticCount)
    {
        m_Visibility[h] = 0;
        m_Nodes[h].source = nullptr;
        m_Nodes[h].flags &= ~SceneNodeFlags::kRemovalPending;
        return source;
    }
    const size_t last = m_Nodes.Size() - 1;
    // With 5 nodes, removing handle 1 moves node 4 into slot 1 and tells its source the new handle
    // 1. Removing the last node moves nothing.
    if (h != last)
    {
        MoveNode(last, h);
        SetSourceHandle(m_Nodes[h].source, handle);
    }
    m_Nodes.PopBack();
    m_Bounds.PopBack();
    m_Visibility.PopBack();
    return source;
}

void RendererSet::ForgetPendingSource(RenderNodeSource* source)
{
    // Needed because the per-frame callbacks would otherwise call into the destroyed source; they
    // skip nodes whose source is null.
    for (SceneHandle pending : m_PendingRemovals)
    {
        const size_t h = static_cast<size_t>(pending);
        if (h < m_Nodes.Size() && m_Nodes[h].source == source)
            m_Nodes[h].source = nullptr;
    }
}

void RendererSet::ProcessPendingRemovals()
{
    if (m_PendingRemovals.Empty())
        return;
    // Must run with the culling counter at zero, or RemoveRenderer would queue the handles again.
    // With 6 nodes and 2 and 5 pending, 5 is popped first, then node 4 fills slot 2; in rising
    // order node 5 would move to slot 2 and handle 5 would be out of range.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // Largest first: a node moved into a freed slot is never one still pending.
    for (size_t i = m_PendingRemovals.Size(); i > 0; --i)
    {
        const SceneHandle handle = m_PendingRemovals[i - 1];
        if (i < m_PendingRemovals.Size() && m_PendingRemovals[i] == handle)
            continue; // the same handle listed twice
        RemoveRenderer(handle);
    }
    m_PendingRemovals.ClearDealloc();
}

void RendererSet::NotifyVisible(const CullingOutput& output)
{
    const VisibleNodeList& statics = output.visible[kCullingListStatic];
    const VisibleNodeList& dynamics = output.visible[kCullingListDynamic];
    const int32_t count = GetNodeCount();
    for (int32_t i = 0; i < statics.count; ++i)
        if (statics.indices[i] >= 0 && statics.indices[i] < count)
            m_Visibility[static_cast<size_t>(statics.indices[i])] |= kVisibleNow;
    for (int32_t i = 0; i < dynamics.count; ++i)
    {
        // Static indices are node indices already, but dynamic ones count from the end of the
        // static block: index 3 with 10 static nodes is node 13.
        const int32_t node = m_StaticCount + dynamics.indices[i];
        if (dynamics.indices[i] >= 0 && node < count)
            m_Visibility[static_cast<size_t>(node)] |= kVisibleNow;
    }

    // The callbacks may remove renderers; raising the counter turns that into queued removals, so
    // the loop's arrays do not shift.
    SetCullingInProgress(true);
    for (size_t i = 0; i < m_Nodes.Size(); ++i)
    {
        // Only the exact value 1 is new: 3 was visible last frame and 5 was already reported, so
        // several calls in one frame report a node once.
        if (m_Visibility[i] != kVisibleNow)
            continue;
        if (m_Nodes[i].source != nullptr)
            m_Nodes[i].source->RendererBecameVisible();
        m_Visibility[i] |= kNotified;
    }
    SetCullingInProgress(false);
}

void RendererSet::EndFrameVisibility()
{
    SetCullingInProgress(true);
    for (size_t i = 0; i < m_Nodes.Size(); ++i)
    {
        if (m_Visibility[i] == kVisiblePreviousFrame && m_Nodes[i].source != nullptr)
            m_Nodes[i].source->RendererBecameInvisible();
        // Moves this frame's bit to the previous-frame place and drops the other two.
        m_Visibility[i] = static_cast<uint8_t>((m_Visibility[i] & kVisibleNow) << 1);
    }
    SetCullingInProgress(false);
    // Comes after the counter is lowered, since removals are only queued while it is raised.
    ProcessPendingRemovals();
}

void RendererSet::BuildStaticOccluderMap()
{
    // Resets every staticIndex to -1, which the claim check below relies on, and leaves the set
    // unbound if the gathering fails.
    UnloadOcclusionData();
    OcclusionBindingInput input;
    OcclusionSceneSource source = s_SceneSource != nullptr ? s_SceneSource : &GatherSceneOcclusion;
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    if (backend == nullptr || !source(input) || input.data == nullptr)
        return;

    m_OcclusionData = input.data;
    const int staticCount = std::max(0, backend->GetStaticObjectCount(m_OcclusionData));
    const size_t total = input.rendererTable.Size();
    for (int i = 0; i < staticCount; ++i)
    {
        const int t = backend->GetStaticObjectID(m_OcclusionData, i);
        SceneHandle node = kInvalidSceneHandle;
        if (t >= 0 && static_cast<size_t>(t) < total)
        {
            const SceneHandle h =
                RendererSetServicesSeam()->GetRendererSceneHandle(input.rendererTable[static_cast<size_t>(t)]);
            // A node can stand for one static object only; if two objects name the same renderer,
            // the second gets a placeholder.
            if (h >= 0 && h < GetNodeCount() && m_Nodes[static_cast<size_t>(h)].staticIndex == -1)
                node = h;
        }
        // A missing renderer (or a table index outside the table) still gets a
        // slot, so that the static slots cover every static object.
        if (node == kInvalidSceneHandle)
        {
            node = AppendNode(nullptr, 0);
            m_Bounds[static_cast<size_t>(node)] = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
        m_Nodes[static_cast<size_t>(node)].staticIndex = i;
    }
    m_StaticCount = staticCount;

    for (size_t p = 0; p < m_Nodes.Size(); ++p)
    {
        // Each swap puts one node in its final slot, so the loop ends; the static indices are
        // distinct and below the node count. With static indices [1, -1, 0], slot 0 swaps with 1
        // to give [-1, 1, 0], then slot 2 swaps with 0 to give [0, 1, -1].
        while (m_Nodes[p].staticIndex != -1 && static_cast<size_t>(m_Nodes[p].staticIndex) != p)
            SwapNodes(p, static_cast<size_t>(m_Nodes[p].staticIndex));
    }
    m_PortalStates = backend->CreatePortalStateBuffer(m_OcclusionData);
}

void RendererSet::UnloadOcclusionData()
{
    if (m_PortalStates != nullptr)
        LabelFree(m_PortalStates, kMemCulling);
    m_PortalStates = nullptr;
    m_OcclusionData = nullptr;
    // Must be zero before the loop below: RemoveRenderer would treat a low index as static and
    // empty it in place, and the loop would never advance.
    m_StaticCount = 0;
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    for (size_t i = 0; i < m_Nodes.Size();)
    {
        if (m_Nodes[i].source == nullptr && (m_Nodes[i].flags & SceneNodeFlags::kRemovalPending) == 0)
            RemoveRenderer(static_cast<SceneHandle>(i)); // the moved node is examined next
        else
            ++i;
    }
}

void RendererSet::InvalidateOcclusionData()
{
    UnloadOcclusionData();
    // Only raises the flag. Building the map does not lower it; that takes ClearRebuildNeeded.
    m_RebuildNeeded = true;
}

void RendererSet::SetPortalState(int portalIndex, bool open)
{
    // Without bound data there is no portal-state buffer to write.
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    if (backend != nullptr && m_OcclusionData != nullptr)
        backend->SetPortalState(m_OcclusionData, m_PortalStates, portalIndex, open);
}

RendererSet* GetRendererSet()
{
    return GetDeferredStaticInstance<RendererSet>(s_Record);
}

void CreateRendererSet()
{
    CreateDeferredStaticRecord<RendererSet>(&s_Record);
}

void DestroyRendererSet()
{
    DestroyDeferredStaticRecord<RendererSet>(&s_Record);
}

namespace
{
// Early in each frame of a running game: last frame's became-invisible
// reports, then the deferred removals.
void UpdateRendererSetForFrame()
{
    RendererSet* set = GetRendererSet();
    // While the game is not running, this phase leaves visibility bytes and queued removals
    // untouched.
    if (set != nullptr && IsGameRunning())
        set->EndFrameVisibility();
}
} // namespace

void InstallRendererSetPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kRendererSetUpdate, &UpdateRendererSetForFrame);
}
