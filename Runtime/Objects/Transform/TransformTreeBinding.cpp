// The parts of a TransformTree that reach its Transform objects: building a
// tree from a hierarchy, rebinding nodes, tearing a tree down and delivering
// "OnTransformChanged".

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/HierarchyWalk.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformTempArray.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
struct MessageRecord
{
    Transform* transform;
    uint32_t flags;
};

bool Contains(const DynamicArray<TransformTree*>& trees, const TransformTree* tree)
{
    for (const TransformTree* t : trees)
    {
        if (t == tree)
            return true;
    }
    return false;
}

bool AnyTransformStillIn(const TransformTree& tree)
{
    for (int i = 0; i < tree.capacity; ++i)
    {
        if (tree.transforms[i] != nullptr && tree.transforms[i]->GetTree() == &tree)
            return true;
    }
    return false;
}

// Fills one node from its transform: the node record of an older tree the
// transform still has, else its serialized values.
void FillNode(TransformTree& tree, Transform& t, int index, int parent, uint32_t hasChangedMask,
              DynamicArray<TransformTree*>& oldTrees)
{
    if (TransformTree* old = t.GetTree())
    {
        const int from = t.GetNodeIndex();
        tree.localTransforms[index] = old->localTransforms[from];
        tree.scaleKinds[index] = old->scaleKinds[from];
        tree.SetMessageBit(index, old->GetMessageBit(from));
        tree.pendingMessageFlags[index] = old->pendingMessageFlags[from];
        tree.changedSystems[index] = old->changedSystems[from];
        tree.interestedSystems[index] = old->interestedSystems[from];
        tree.hierarchyInterest[index] = old->hierarchyInterest[from];
        tree.TakeNotesOf(*old);
        if (!Contains(oldTrees, old))
            oldTrees.PushBack(old);
    }
    else
    {
        const Vector3f& p = t.GetSerializedLocalPosition();
        const Quaternionf& q = t.GetSerializedLocalRotation();
        const Vector3f& s = t.GetSerializedLocalScale();
        tree.localTransforms[index] =
            TransformLocal{{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z, 0.0f}};
        tree.scaleKinds[index] = TransformTree::ComputeScaleKindOf(s);
        const GameObject* object = t.GetGameObject();
        const uint32_t bit = Transform::GetTransformChangedMessageBit();
        tree.SetMessageBit(index, object != nullptr && bit != 0 && (object->GetHandledMessages() & bit) != 0);
        tree.changedSystems[index] = hasChangedMask;
        tree.interestedSystems[index] = hasChangedMask;
        tree.hierarchyInterest[index] = 0;
        if (Transform::HandlesParentChange(object))
            tree.parentChangeReceivers = true;
    }
    tree.changedUnion |= tree.changedSystems[index];
    tree.parents[index] = parent;
    tree.transforms[index] = &t;
    t.SetTreeNode(&tree, index);
}

// Fills the nodes from 0 on with the hierarchy of root in pre-order, each
// with its depth.
void FillFromHierarchy(TransformTree& tree, Transform& root, uint32_t hasChangedMask,
                       DynamicArray<TransformTree*>& oldTrees)
{
    int next = 0;
    DynamicArray<int> open(kMemTempAlloc);
    WalkHierarchy(
        root,
        [&](Transform& t)
        {
            const int index = next++;
            FillNode(tree, t, index, open.Empty() ? -1 : open.Back(), hasChangedMask, oldTrees);
            tree.depths[index] = static_cast<int32_t>(open.Size());
            open.PushBack(index);
        },
        [&](Transform&) { open.PopBack(); });
}
} // namespace

TransformTree* TransformTree::BuildFromTransforms(Transform& root)
{
    const int count = root.CountTransforms();
    TransformTree* tree = Create(count);
    if (tree == nullptr)
        return nullptr;
    // Every node is in use; Create already linked them in order.
    tree->firstFree = -1;
    tree->nodeCount = count;
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    const uint32_t hasChangedMask = dispatch ? dispatch->GetHasChangedMask() : 0u;
    DynamicArray<TransformTree*> oldTrees(kMemTempAlloc);
    FillFromHierarchy(*tree, root, hasChangedMask, oldTrees);
    // Older trees that no transform addresses any more (the root's, at least) go.
    for (TransformTree* old : oldTrees)
    {
        if (!AnyTransformStillIn(*old))
            Destroy(old);
    }
    return tree;
}

void TransformTree::RebindTransforms(int firstNode, int count)
{
    markedNode = -1;
    int node = firstNode;
    for (int i = count; i > 0 && node != -1; --i, node = next[node])
    {
        if (Transform* t = transforms[node])
        {
            t->SetTreeNode(this, node);
            const Transform* parent = t->GetParent();
            parents[node] = node == 0 || parent == nullptr ? -1 : parent->GetNodeIndex();
        }
        // Parents come before their children in the list.
        depths[node] = parents[node] == -1 ? 0 : depths[parents[node]] + 1;
        ClearWorldToLocal(node);
    }
}

void TransformTree::TearDown(TransformTree* tree)
{
    if (tree == nullptr)
        return;
    for (int i = 0; i < tree->capacity; ++i)
    {
        Transform* t = tree->transforms[i];
        if (t == nullptr || t->GetTree() != tree)
            continue;
        t->SyncSerializedFromTree();
        t->SetTreeNode(nullptr, -1);
    }
    Destroy(tree);
}

void TransformTree::SendTransformChanged(int node, uint32_t flags)
{
    // No node with the message's bit and no pending flags to clear.
    if (!changeMessageState)
        return;
    const int count = GetSubtreeSize(node);
    if (count == 1)
    {
        // A leaf (an animated bone, most often): its own flags go out alone,
        // with nothing to carry down or to record.
        const uint32_t sent = flags | pendingMessageFlags[node];
        pendingMessageFlags[node] = 0;
        if (GetMessageBit(node) && transforms[node] != nullptr)
            if (GameObject* object = transforms[node]->GetGameObject())
                object->SendMessage(kOnTransformChanged, MessagePayload::WithInt(static_cast<int32_t>(sent)));
        return;
    }
    pendingMessageFlags[node] |= static_cast<uint8_t>(flags & kTransformPendingFlagsMask);
    // Descendants carry 0x01 and their parent's bits; 0x10 marks flags that
    // come from an ancestor only.
    int n = next[node];
    for (int i = 1; i < count; ++i, n = next[n])
    {
        const uint8_t own = pendingMessageFlags[n];
        const uint8_t inherited = pendingMessageFlags[parents[n]];
        pendingMessageFlags[n] =
            own == 0 ? static_cast<uint8_t>(inherited | 0x11) : static_cast<uint8_t>((own | inherited | 0x11) & 0xEF);
    }

    TransformTempArray<MessageRecord> records(static_cast<size_t>(count));
    int recorded = 0;
    n = node;
    for (int i = 0; i < count; ++i, n = next[n])
    {
        if (records.Data() && GetMessageBit(n) && transforms[n] != nullptr)
            records[recorded++] = MessageRecord{transforms[n], flags | pendingMessageFlags[n]};
        pendingMessageFlags[n] = 0;
    }
    for (int i = 0; i < recorded; ++i)
    {
        if (GameObject* object = records[i].transform->GetGameObject())
            object->SendMessage(kOnTransformChanged, MessagePayload::WithInt(static_cast<int32_t>(records[i].flags)));
    }
}

void TransformTree::FlushPendingMessages(int node, uint32_t extraFlags)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueTree(*this);
    const int end = GetNodeAfterSubtree(node);
    int n = node;
    while (n != end && n != -1)
    {
        const uint8_t pending = pendingMessageFlags[n];
        if (pending == 0)
        {
            n = next[n];
            continue;
        }
        // The call covers the node's whole subtree.
        const int after = GetNodeAfterSubtree(n);
        SendTransformChanged(n, (extraFlags & kTransformFlushExtraMask) | pending);
        n = after;
    }
}
