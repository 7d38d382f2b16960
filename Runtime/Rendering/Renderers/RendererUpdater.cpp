/*
 * Recomputes the renderers whose rendering transform changed and copies their world bounds into
 * the scene's array. Each renderer kind is registered with a job and its prepare and finish
 * functions, and is tied to a system of the transform change dispatch. A renderer joins by
 * declaring interest on its transform's node, and changes then show up as bits on that node.
 * UpdateAll handles the changed nodes system by system, while UpdateRenderer takes the same steps
 * for one renderer at once. CreateRendererUpdater has to run before GetRendererUpdater gives an
 * object.
 */
#include "Runtime/Rendering/Renderers/RendererUpdater.h"

#include <new>
#include <utility>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
RendererUpdater* s_Updater = nullptr;

// Change kinds 1, 2, 4 and 8.
constexpr uint32_t kRendererInterest =
    kTransformInterestPosition | kTransformInterestRotation | kTransformInterestScale | kTransformInterestFourth;

// The renderers of one kind whose rendering transform is the given one.
template <uint32_t Kind> void KindTransformJob(void* jobData, const TransformAccess* transforms, int count)
{
    const auto& data = *static_cast<const RendererUpdater::CommonJobData*>(jobData);
    for (int i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].tree->transforms[transforms[i].nodeIndex];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        // A game object may carry several renderers, so all components are looked at. The kind
        // test leaves other kinds to their own systems, and the transform test skips a renderer
        // that is placed by a different transform.
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Renderer* renderer = ObjectCast<Renderer>(gameObject->GetComponentAtIndex(c));
            if (renderer != nullptr && renderer->GetKind() == Kind && renderer->GetRenderingTransform() == transform)
                RendererUpdater::UpdateOneRenderer(*renderer, data);
        }
    }
}

// On false the outputs are left as they were, and callers must stop. The slot is looked up anew at
// each use instead of being kept.
bool GetSlot(Renderer& renderer, TransformTree*& tree, int& node)
{
    Transform* transform = renderer.GetRenderingTransform();
    if (transform == nullptr || transform->GetTree() == nullptr)
        return false;
    tree = transform->GetTree();
    node = transform->GetNodeIndex();
    return true;
}

// Every Renderer kind with the common prepare and finish and a job of its own.
template <uint32_t Kind> void RegisterCommonKind(RendererUpdater& updater)
{
    // Kinds that are not renderers are dropped at compile time. The job is a separate function for
    // each kind, so the sharing test in RegisterKind does not match and each kind gets a system of
    // its own.
    if constexpr (IsRendererKind(Kind))
        updater.RegisterKind(Kind, &KindTransformJob<Kind>, &RendererUpdater::CommonBatchPrepare,
                             &RendererUpdater::CommonSinglePrepare, &RendererUpdater::CommonFinish);
}

template <uint32_t... Kinds>
void RegisterCommonKinds(RendererUpdater& updater, std::integer_sequence<uint32_t, Kinds...>)
{
    (RegisterCommonKind<Kinds>(updater), ...);
}

// Marks a node by hand for one system: system 3 sets bit 8 on the node. The tree's union has to
// carry the same bit, and the tree has to be queued, for the dispatch to learn of the change.
void MarkNodeChanged(TransformChangeDispatch& dispatch, TransformTree& tree, int node, int system)
{
    const uint32_t bit = 1u << system;
    tree.changedSystems[node] |= bit;
    tree.changedUnion |= bit;
    dispatch.QueueTree(tree);
}
} // namespace

void RendererUpdater::RegisterKind(uint32_t kind, TransformJob job, BatchPrepare batchPrepare,
                                   SinglePrepare singlePrepare, Finish finish)
{
    if (kind >= kKindCount)
        return;
    Entry& entry = m_Entries[kind];
    entry.job = job;
    entry.batchPrepare = batchPrepare;
    entry.singlePrepare = singlePrepare;
    entry.finish = finish;
    // A kind with the same job, batch prepare and finish as a registered one borrows its system
    // and is not primary, so UpdateAll does not run that system twice. singlePrepare is not
    // compared, because UpdateRenderer uses each kind's own.
    for (uint32_t k = 0; k < kKindCount; ++k)
    {
        const Entry& other = m_Entries[k];
        if (k != kind && other.systemID >= 0 && other.batchPrepare == batchPrepare && other.job == job &&
            other.finish == finish)
        {
            entry.systemID = other.systemID;
            entry.primary = false;
            return;
        }
    }
    // Without a dispatch the functions are stored but a new kind keeps system -1, which the other
    // methods treat as not taking part.
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    if (dispatch == nullptr)
        return;
    entry.systemID = dispatch->RegisterSystem(kRendererInterest);
    entry.primary = entry.systemID >= 0;
    // Fetched again after each new system, so that MarkDirty covers it.
    m_SystemMask = dispatch->GetSystemMask(kTransformInterestFourth);
}

void RendererUpdater::SetKindCallback(uint32_t kind, KindCallback callback)
{
    if (kind < kKindCount)
        m_Entries[kind].kindCallback = callback;
}

void RendererUpdater::SetInterest(Renderer& renderer, bool interested)
{
    const Entry& entry = m_Entries[renderer.GetKind()];
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    TransformTree* tree = nullptr;
    int node = 0;
    if (entry.systemID < 0 || dispatch == nullptr || !GetSlot(renderer, tree, node))
        return;
    dispatch->SetNodeInterest(*tree, node, entry.systemID, interested);
    // Marked after joining, so the next update computes the renderer even if its transform does
    // not move.
    if (interested)
        MarkNodeChanged(*dispatch, *tree, node, entry.systemID);
}

void RendererUpdater::MarkDirty(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    TransformTree* tree = nullptr;
    int node = 0;
    if (dispatch == nullptr || !GetSlot(renderer, tree, node))
        return;
    // Marks each interested system in the mask, not just that of the renderer's own kind. With a
    // mask of binary 1010, systems 1 and 3 are asked.
    for (int system = 0; system < TransformChangeDispatch::kMaxSystems; ++system)
        if ((m_SystemMask >> system) & 1u && dispatch->IsNodeInterested(*tree, node, system))
            MarkNodeChanged(*dispatch, *tree, node, system);
}

void RendererUpdater::UpdateAll(RendererSet* set)
{
    // The callbacks come before any job and need neither a system nor the dispatch.
    for (const Entry& entry : m_Entries)
        if (entry.kindCallback != nullptr)
            entry.kindCallback(set, m_Stamp);
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    if (dispatch == nullptr)
        return;
    for (const Entry& entry : m_Entries)
    {
        if (!entry.primary || entry.batchPrepare == nullptr || entry.job == nullptr)
            continue;
        void* data = entry.batchPrepare(set, kMemRenderer);
        // Skipping here leaves the system's changes uncollected, so they are still pending at the
        // next update.
        if (data == nullptr)
            continue;
        // The cast binds each prepare function, common or not: its data must begin with a
        // CommonJobData.
        static_cast<CommonJobData*>(data)->stamp = m_Stamp;
        // Collecting also clears the marks, so a change is handled once. The finish function may
        // free the data right afterwards, so the jobs must be done with it when this returns.
        dispatch->GetAndClearChangedTransforms(entry.systemID, entry.job, data, nullptr);
        if (entry.finish != nullptr)
            entry.finish(data, kMemRenderer);
    }
}

void RendererUpdater::UpdateRenderer(Renderer& renderer, RendererSet* set)
{
    const Entry& entry = m_Entries[renderer.GetKind()];
    TransformTree* tree = nullptr;
    int node = 0;
    if (entry.systemID < 0 || entry.singlePrepare == nullptr || entry.job == nullptr || !GetSlot(renderer, tree, node))
        return;
    const uint32_t bit = 1u << entry.systemID;
    // With no pending change for this kind's system there is nothing to recompute. The shift above
    // is valid because negative system numbers have already returned.
    if ((tree->changedSystems[node] & bit) == 0)
        return;
    void* data = entry.singlePrepare(set, renderer, kMemRenderer);
    if (data == nullptr)
        return;
    static_cast<CommonJobData*>(data)->stamp = m_Stamp;
    const TransformAccess access{tree, node};
    entry.job(data, &access, 1);
    // Clears this system's bit alone, so other systems still see the change. KindTransformJob has
    // by then updated the renderers of this kind on the same game object that use this transform,
    // so they lose nothing.
    tree->ClearChangedSystems(node, bit);
    if (entry.finish != nullptr)
        entry.finish(data, kMemRenderer);
}

void* RendererUpdater::CommonBatchPrepare(RendererSet* set, MemoryLabel label)
{
    void* memory = LabelAlloc(sizeof(CommonJobData), alignof(CommonJobData), label, 0, __FILE__, __LINE__);
    // The stamp of 0 is a placeholder that both update methods overwrite before the job runs. A
    // null result makes them skip the job.
    return memory != nullptr ? new (memory) CommonJobData{set, 0} : nullptr;
}

void* RendererUpdater::CommonSinglePrepare(RendererSet* set, Renderer&, MemoryLabel label)
{
    return CommonBatchPrepare(set, label);
}

void RendererUpdater::CommonFinish(void* jobData, MemoryLabel label)
{
    // Plain data needs no destructor call. The label must be the one given to the prepare
    // function; both update methods pass kMemRenderer.
    LabelFree(jobData, label);
}

void RendererUpdater::UpdateOneRenderer(Renderer& renderer, const CommonJobData& data)
{
    // Comes before the copy below, which is to take the refreshed world box.
    renderer.UpdateTransformInfo(data.stamp);
    RendererSet* set = data.set;
    const SceneHandle handle = renderer.GetSceneHandle();
    // A handle outside the set's nodes skips just the copy; the renderer's own transform data is
    // updated all the same.
    if (set != nullptr && handle >= 0 && handle < set->GetNodeCount())
        set->GetBounds()[handle] = renderer.GetNodeData().worldAABB;
}

RendererUpdater* GetRendererUpdater()
{
    return s_Updater;
}

void CreateRendererUpdater()
{
    // A second call keeps the existing updater, with its registered systems and stamp.
    if (s_Updater != nullptr)
        return;
    s_Updater = new RendererUpdater();
    RegisterCommonKinds(*s_Updater, std::make_integer_sequence<uint32_t, kRendererKindCount>());
}

void DestroyRendererUpdater()
{
    delete s_Updater;
    // Cleared so that the accessor gives null again and a later create builds a new updater.
    s_Updater = nullptr;
}
