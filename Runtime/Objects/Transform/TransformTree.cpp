/*
 * Keeps a hierarchy's nodes in parallel arrays inside one memory block, linked in depth-first
 * order, so a subtree is a node plus the deeper nodes right after it. Unused nodes form a second
 * list through the same next and previous arrays. Structural changes copy nodes, then link, unlink
 * or free whole chains; parents, depths and node counts that a method leaves alone are up to its
 * caller. The setters store local values that differ and mark the node's subtree for the systems
 * interested in it, and scale kinds are kept per node and combined along the parents on request.
 */
#include "Runtime/Objects/Transform/TransformTree.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"

namespace
{
constexpr size_t kBlockAlignment = 16;
constexpr float kScaleKindEpsilon = 0.0001f;

size_t AlignUp(size_t value, size_t alignment)
{
    // Works for powers of two only, as the mask clears the low bits: 21 aligned to 16 gives 36 &
    // ~15 = 32.
    return (value + alignment - 1) & ~(alignment - 1);
}

int MessageWordCount(int capacity)
{
    // One bit per node, rounded up to whole words: 32 nodes need one word, 33 need two.
    return (capacity + 31) / 32;
}

// Offsets of the arrays inside the block, in block order.
struct TreeLayout
{
    size_t localTransforms, parents, depths, messageBits, transforms, pendingFlags, scaleKinds, changedSystems,
        interestedSystems, hierarchyInterest, next, previous, total;

    // Lays the arrays out behind the TransformTree object itself. BlockSize and Create both go
    // through this constructor, so the size allocated and the pointers set cannot disagree; a new
    // per-node array needs its place call here and its pointer in Create.
    explicit TreeLayout(int capacity)
    {
        const size_t n = static_cast<size_t>(capacity);
        size_t at = sizeof(TransformTree);
        auto place = [&at](size_t count, size_t elementSize, size_t alignment)
        {
            // Pads up to the element's alignment, then moves on past the array: from at = 21,
            // three 4-byte elements start at 24 and leave at = 36.
            const size_t offset = AlignUp(at, alignment);
            at = offset + count * elementSize;
            return offset;
        };
        localTransforms = place(n, sizeof(TransformLocal), alignof(TransformLocal));
        parents = place(n, sizeof(int32_t), alignof(int32_t));
        depths = place(n, sizeof(int32_t), alignof(int32_t));
        messageBits = place(static_cast<size_t>(MessageWordCount(capacity)), sizeof(uint32_t), alignof(uint32_t));
        transforms = place(n, sizeof(Transform*), alignof(Transform*));
        pendingFlags = place(n, sizeof(uint8_t), alignof(uint8_t));
        scaleKinds = place(n, sizeof(uint8_t), alignof(uint8_t));
        changedSystems = place(n, sizeof(uint32_t), alignof(uint32_t));
        interestedSystems = place(n, sizeof(uint32_t), alignof(uint32_t));
        hierarchyInterest = place(n, sizeof(uint32_t), alignof(uint32_t));
        next = place(n, sizeof(int32_t), alignof(int32_t));
        previous = place(n, sizeof(int32_t), alignof(int32_t));
        total = AlignUp(at, kBlockAlignment);
    }
};

template <typename T> T* At(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}

bool SameVector3(const TransformVector4& stored, const Vector3f& v)
{
    // An exact comparison, so even the smallest difference counts as a change. 0 and -0 compare
    // equal, and a NaN differs from everything, itself included.
    return stored.x == v.x && stored.y == v.y && stored.z == v.z;
}

bool SameRotation(const TransformVector4& stored, const Quaternionf& q)
{
    return stored.x == q.x && stored.y == q.y && stored.z == q.z && stored.w == q.w;
}

void StoreVector3(TransformVector4& stored, const Vector3f& v)
{
    // The w lane is set to 0 because the four-wide math loads all four floats, and Rotate expects
    // a vector's w to be 0.
    stored = TransformVector4{v.x, v.y, v.z, 0.0f};
}

void StoreRotation(TransformVector4& stored, const Quaternionf& q)
{
    stored = TransformVector4{q.x, q.y, q.z, q.w};
}

bool SignBit(float value)
{
    // Reads the sign bit itself, so -0 counts as negative, which a test against 0 would miss.
    return std::signbit(value);
}
} // namespace

Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    const float lengthSquared = Dot(q, q);
    // A zero or nearly zero quaternion has no direction to keep and becomes the identity; a NaN
    // length fails the comparison and ends there too. (0, 0, 0, 2) has a squared length of 4 and
    // is divided by 2 to give (0, 0, 0, 1).
    if (lengthSquared > 1e-30f)
        return q / std::sqrt(lengthSquared);
    return Quaternionf::Identity();
}

// ---------------------------------------------------------------------------
// Lifetime

size_t TransformTree::BlockSize(int capacity)
{
    return TreeLayout(capacity).total;
}

TransformTree* TransformTree::Create(int capacity)
{
    if (capacity <= 0)
        return nullptr;
    const TreeLayout layout(capacity);
    void* block = LabelAlloc(layout.total, kBlockAlignment, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
    if (!block)
        return nullptr;
    // Gives the arrays that are not filled below their starting state: depth 0, no transform, no
    // interested or changed systems, no pending flags.
    memset(block, 0, layout.total);

    // The tree object heads its own block and its array pointers point into that block, so a
    // bytewise copy elsewhere would still refer to the old one. Growing therefore means creating
    // another tree and copying the nodes.
    TransformTree* tree = new (block) TransformTree();
    tree->capacity = capacity;
    tree->firstFree = 0;
    tree->nodeCount = 0;
    tree->localTransforms = At<TransformLocal>(block, layout.localTransforms);
    tree->parents = At<int32_t>(block, layout.parents);
    tree->depths = At<int32_t>(block, layout.depths);
    tree->messageBits = At<uint32_t>(block, layout.messageBits);
    tree->transforms = At<Transform*>(block, layout.transforms);
    tree->pendingMessageFlags = At<uint8_t>(block, layout.pendingFlags);
    tree->scaleKinds = At<uint8_t>(block, layout.scaleKinds);
    tree->changedSystems = At<uint32_t>(block, layout.changedSystems);
    tree->interestedSystems = At<uint32_t>(block, layout.interestedSystems);
    tree->hierarchyInterest = At<uint32_t>(block, layout.hierarchyInterest);
    tree->next = At<int32_t>(block, layout.next);
    tree->previous = At<int32_t>(block, layout.previous);
    tree->pendingListPosition = kNotPending;
    tree->changedUnion = 0;
    tree->parentChangeReceivers = false;
    tree->changeMessageState = false;
    tree->hierarchyInterestUnion = 0;
    tree->markedNode = -1;
    tree->markedSystems = 0;
    tree->worldToLocal = nullptr;

    // All nodes start on the free list in index order: capacity 3 gives next 1, 2, -1 and previous
    // -1, 0, 1. CopySubtreeToNewTree depends on this order, as it uses the links as they are.
    for (int i = 0; i < capacity; ++i)
    {
        tree->next[i] = i + 1;
        tree->previous[i] = i - 1;
        tree->parents[i] = -1;
    }
    tree->next[capacity - 1] = -1;

    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->CopySystemMasks(*tree);
    return tree;
}

void TransformTree::Destroy(TransformTree* tree)
{
    if (!tree)
        return;
    // The dispatch is told while the tree's memory is still valid.
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->RemoveTree(*tree);
    // worldToLocal is an allocation of its own, so freeing the block would not release it.
    if (tree->worldToLocal != nullptr)
        LabelFree(tree->worldToLocal, kMemDefault);
    tree->~TransformTree();
    LabelFree(tree, kMemDefault);
}

// ---------------------------------------------------------------------------
// Copies and list surgery

void TransformTree::CopyNode(const TransformTree& source, int from, TransformTree& destination, int to, uint32_t flags,
                             bool reset)
{
    // Parent, depth and list links are not copied, because they depend on the node's new place;
    // each caller sets them.
    destination.localTransforms[to] = source.localTransforms[from];
    destination.ClearWorldToLocal(to);
    destination.scaleKinds[to] = source.scaleKinds[from];
    destination.transforms[to] = source.transforms[from];
    destination.SetMessageBit(to, source.GetMessageBit(from));
    // Pending flags do not travel with a copy. JoinTreeAbove, which moves a root inside its own
    // tree, carries them over itself.
    destination.pendingMessageFlags[to] = 0;
    if (reset)
    {
        // With reset the old masks are dropped: the node counts as interested in, and changed for,
        // just the systems in flags.
        destination.changedSystems[to] = flags;
        destination.interestedSystems[to] = flags;
        destination.hierarchyInterest[to] = 0;
    }
    else
    {
        // The new flags pass only where the node is interested, and changes not yet handled are
        // kept: flags 6, interested 3 and changed 8 give (6 & 3) | 8 = 10.
        destination.changedSystems[to] = (flags & source.interestedSystems[from]) | source.changedSystems[from];
        destination.interestedSystems[to] = source.interestedSystems[from];
        destination.hierarchyInterest[to] = source.hierarchyInterest[from];
    }
    destination.changedUnion |= destination.changedSystems[to];
    destination.TakeNotesOf(source);
}

int TransformTree::CopySubtreeToNewTree(const TransformTree& source, int sourceNode, TransformTree& fresh,
                                        uint32_t flags, bool reset)
{
    const int count = source.GetSubtreeSize(sourceNode);
    // A first free node of 0 stands for a tree with no nodes taken yet. Nothing is written before
    // this test, and 0 tells the caller that no copy was made.
    if (count > fresh.capacity || fresh.firstFree != 0)
        return 0;
    // Depths from the copied root (0); a rebind sets them in the new place.
    const int baseDepth = source.depths[sourceNode];
    // Source nodes may be scattered, but their copies land on 0, 1, 2 and so on in list order,
    // which packs the subtree. Parents stay at -1, and the transforms still name their old nodes.
    int from = sourceNode;
    for (int to = 0; to < count; ++to)
    {
        CopyNode(source, from, fresh, to, flags, reset);
        fresh.depths[to] = source.depths[from] - baseDepth;
        from = source.next[from];
    }
    fresh.nodeCount = count;
    // The copy occupies nodes 0..count-1, already linked in order by the
    // fresh free list; cut them off it.
    fresh.next[count - 1] = -1;
    // The first node left over becomes the head of the free list: 3 nodes in a capacity of 8 leave
    // firstFree at 3 with no previous node.
    if (count < fresh.capacity)
    {
        fresh.firstFree = count;
        fresh.previous[count] = -1;
    }
    else
        fresh.firstFree = -1;
    return count;
}

TransformChain TransformTree::CopySubtreeToFreeNodes(const TransformTree& source, int sourceNode,
                                                     TransformTree& destination, uint32_t flags, bool reset)
{
    const int count = source.GetSubtreeSize(sourceNode);
    // Room is checked before the first write, so a chain of -1 means that the destination is
    // untouched.
    if (count <= 0 || !destination.HasFreeNodes(count))
        return TransformChain{-1, -1};
    const int first = destination.firstFree;
    const int baseDepth = source.depths[sourceNode];
    int to = first;
    int last = first;
    int from = sourceNode;
    for (int i = 0; i < count; ++i)
    {
        CopyNode(source, from, destination, to, flags, reset);
        destination.depths[to] = source.depths[from] - baseDepth;
        // After the last copy, to already names the node behind the run, so the end of the run is
        // remembered separately.
        last = to;
        from = source.next[from];
        to = destination.next[to];
    }
    // Cut the run off the free list as a detached chain.
    destination.firstFree = destination.next[last];
    if (destination.firstFree != -1)
        destination.previous[destination.firstFree] = -1;
    destination.next[last] = -1;
    destination.previous[first] = -1;
    // The chain is not in the hierarchy's list yet, and nodeCount does not include it. The caller
    // links it and sets parents and the transforms' nodes.
    return TransformChain{first, last};
}

int TransformTree::TakeFreeNode()
{
    // Needs a free node, since an empty list would index with -1; JoinTreeAbove checks
    // HasFreeNodes beforehand. The node's values and nodeCount are left alone.
    const int node = firstFree;
    firstFree = next[node];
    if (firstFree != -1)
        previous[firstFree] = -1;
    next[node] = -1;
    previous[node] = -1;
    return node;
}

// Brings other's hierarchy into own's block, around own's, so that of own's nodes just the root
// has to move. The nodes needed equal other.nodeCount: one for own's moved root, and one for each
// of other's nodes except its root, which takes node 0. When they are lacking, movedRoot stays -1
// and neither tree has changed. Afterwards other's arrays are as before, but its transforms name
// nodes in own.
TransformJoin TransformTree::JoinTreeAbove(TransformTree& own, const TransformTree& other, int parentNode,
                                           int parentLast)
{
    TransformJoin join{-1, {-1, -1}, 0, {-1, -1}, 0};
    if (!own.HasFreeNodes(other.nodeCount))
        return join;

    // Own's root leaves node 0 for other's root; its children follow it.
    const int root = own.TakeFreeNode();
    CopyNode(own, 0, own, root, 0, false);
    // CopyNode has just cleared these flags, but the root stays in its own tree and must keep what
    // is pending.
    own.pendingMessageFlags[root] = own.pendingMessageFlags[0];
    own.depths[root] = own.depths[0];
    own.next[root] = own.next[0];
    if (own.next[root] != -1)
        own.previous[own.next[root]] = root;
    Transform* rootTransform = own.transforms[root];
    rootTransform->SetTreeNode(&own, root);
    // Other's nodes come around own's hierarchy, not into any of its subtrees.
    if (own.markedNode == 0)
        own.markedNode = root;
    // The children still name node 0 as their parent, which is about to hold other's root.
    for (Transform* child : rootTransform->GetChildren())
        own.parents[child->GetNodeIndex()] = root;
    join.movedRoot = root;

    // Other's nodes in its list order, own's hierarchy spliced in after
    // parentLast; depths shifted so that parentNode sits right above own's root.
    const int shift = own.depths[root] - 1 - other.depths[parentNode];
    int tail = -1;
    bool afterOwn = false;
    for (int from = 0; from != -1; from = other.next[from])
    {
        const int to = from == 0 ? 0 : own.TakeFreeNode();
        CopyNode(other, from, own, to, 0, false);
        // A parent comes before its children, so its transform names its new node already.
        const Transform* parent = other.parents[from] == -1 ? nullptr : other.transforms[other.parents[from]];
        own.parents[to] = parent != nullptr ? parent->GetNodeIndex() : -1;
        own.depths[to] = other.depths[from] + shift;
        own.previous[to] = tail;
        own.next[to] = -1;
        if (tail != -1)
            own.next[tail] = to;
        if (Transform* t = own.transforms[to])
            t->SetTreeNode(&own, to);
        // The nodes copied in are reported as two runs, those ahead of own's hierarchy in the list
        // and those behind it. The second stays at -1 with count 0 when nothing follows
        // parentLast.
        TransformChain& run = afterOwn ? join.after : join.before;
        if (run.first == -1)
            run.first = to;
        run.last = to;
        ++(afterOwn ? join.afterCount : join.beforeCount);
        tail = to;
        if (from != parentLast)
            continue;
        // Own's hierarchy goes here: from its root to the end of own's list.
        own.parents[root] = to;
        own.next[to] = root;
        own.previous[root] = to;
        afterOwn = true;
        // Finding the end of own's hierarchy means walking it, which is done just when more of
        // other's nodes must be linked behind it; otherwise the loop ends here.
        tail = other.next[from] != -1 ? own.GetLastNodeOfSubtree(root) : -1;
    }
    own.nodeCount += other.nodeCount;
    return join;
}

void TransformTree::LinkChainAfter(int after, int first, int last)
{
    // A subtree marked earlier may now contain nodes that were not marked, so MarkChanged must not
    // take its shortcut.
    markedNode = -1;
    // Read before next[after] is overwritten, or the rest of the list would be lost. Putting 5, 6
    // after 1 in the list 0, 1, 2 gives 0, 1, 5, 6, 2.
    const int following = next[after];
    next[after] = first;
    previous[first] = after;
    next[last] = following;
    if (following != -1)
        previous[following] = last;
}

void TransformTree::UnlinkChain(int first, int last)
{
    markedNode = -1;
    const int before = previous[first];
    const int following = next[last];
    // Either neighbour may be missing when the chain lies at an end of the list. The links inside
    // the chain stay, so it can be linked elsewhere or passed to FreeChain.
    if (before != -1)
        next[before] = following;
    if (following != -1)
        previous[following] = before;
    previous[first] = -1;
    next[last] = -1;
}

void TransformTree::FreeChain(int first, int last)
{
    markedNode = -1;
    // The whole chain goes in front of the free list. It must be unlinked from the hierarchy
    // first, because its outer links are overwritten without mending the neighbours. nodeCount is
    // left to the caller.
    next[last] = firstFree;
    if (firstFree != -1)
        previous[firstFree] = last;
    previous[first] = -1;
    firstFree = first;
    // The chain now runs on into the older free nodes, so the loop has to stop at last and not at
    // -1. Local values stay behind, as CopyNode overwrites them when the node is used again.
    for (int node = first;; node = next[node])
    {
        parents[node] = -1;
        depths[node] = 0;
        ClearWorldToLocal(node);
        transforms[node] = nullptr;
        changedSystems[node] = 0;
        interestedSystems[node] = 0;
        hierarchyInterest[node] = 0;
        pendingMessageFlags[node] = 0;
        SetMessageBit(node, false);
        if (node == last)
            break;
    }
}

int TransformTree::GetSubtreeSize(int node) const
{
    // The subtree ends at the first node that is no deeper than its root. With depths 0, 1, 2, 2,
    // 1 in list order, the second node counts the two at depth 2 and stops at the last, giving 3.
    const int depth = depths[node];
    int count = 1;
    for (int n = next[node]; n != -1 && depths[n] > depth; n = next[n])
        ++count;
    return count;
}

int TransformTree::GetLastNodeOfSubtree(int node) const
{
    const int depth = depths[node];
    // A leaf is its own last node.
    int last = node;
    for (int n = next[node]; n != -1 && depths[n] > depth; n = next[n])
        last = n;
    return last;
}

int TransformTree::GetNodeAfterSubtree(int node) const
{
    const int depth = depths[node];
    // Gives -1 when the subtree reaches the end of the list.
    int n = next[node];
    while (n != -1 && depths[n] > depth)
        n = next[n];
    return n;
}

bool TransformTree::HasFreeNodes(int count) const
{
    // Follows at most count links, so it is cheaper than counting the whole free list. A count of
    // 0 is satisfied even by an empty list.
    int node = firstFree;
    for (int found = 0; found < count; ++found, node = next[node])
        if (node == -1)
            return false;
    return true;
}

int TransformTree::GetFreeNodeCount() const
{
    int count = 0;
    for (int node = firstFree; node != -1; node = next[node])
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// Local values

Vector3f TransformTree::GetLocalPosition(int node) const
{
    const TransformVector4& p = localTransforms[node].position;
    return Vector3f(p.x, p.y, p.z);
}

Quaternionf TransformTree::GetLocalRotation(int node) const
{
    const TransformVector4& q = localTransforms[node].rotation;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f TransformTree::GetLocalScale(int node) const
{
    const TransformVector4& s = localTransforms[node].scale;
    return Vector3f(s.x, s.y, s.z);
}

bool TransformTree::SetLocalPosition(int node, const Vector3f& position)
{
    TransformVector4& stored = localTransforms[node].position;
    if (SameVector3(stored, position))
        return false;
    StoreVector3(stored, position);
    // The whole subtree is marked, because moving a node moves everything below it.
    MarkChanged(node, positionSystems);
    return true;
}

bool TransformTree::SetLocalRotation(int node, const Quaternionf& rotation)
{
    // Normalized before the comparison, so a scaled form of the stored rotation can count as
    // unchanged. The negated quaternion is the same rotation but compares as different.
    const Quaternionf q = NormalizeTransformRotation(rotation);
    TransformVector4& stored = localTransforms[node].rotation;
    if (SameRotation(stored, q))
        return false;
    StoreRotation(stored, q);
    // Turning a node also swings its descendants around it, so systems that watch positions are
    // told as well.
    MarkChanged(node, rotationSystems | positionSystems);
    return true;
}

bool TransformTree::SetLocalScale(int node, const Vector3f& scale)
{
    TransformVector4& stored = localTransforms[node].scale;
    if (SameVector3(stored, scale))
        return false;
    StoreVector3(stored, scale);
    // The kept kind has to follow each stored scale, because ComputeScaleFlags reads scaleKinds
    // and not the scale.
    scaleKinds[node] = ComputeScaleKindOf(scale);
    MarkChanged(node, positionSystems | rotationSystems | scaleSystems);
    return true;
}

bool TransformTree::SetLocalPositionAndRotation(int node, const Vector3f& position, const Quaternionf& rotation)
{
    const Quaternionf q = NormalizeTransformRotation(rotation);
    TransformLocal& local = localTransforms[node];
    const bool positionChanged = !SameVector3(local.position, position);
    const bool rotationChanged = !SameRotation(local.rotation, q);
    if (!positionChanged && !rotationChanged)
        return false;
    StoreVector3(local.position, position);
    StoreRotation(local.rotation, q);
    // Position systems are included even if just the rotation differs, as in SetLocalRotation;
    // rotation systems are spared when the rotation is the same.
    MarkChanged(node, positionSystems | (rotationChanged ? rotationSystems : 0));
    return true;
}

bool TransformTree::SetLocalTransform(int node, const Vector3f& position, const Quaternionf& rotation,
                                      const Vector3f& scale)
{
    const Quaternionf q = NormalizeTransformRotation(rotation);
    TransformLocal& local = localTransforms[node];
    const bool positionChanged = !SameVector3(local.position, position);
    const bool rotationChanged = !SameRotation(local.rotation, q);
    const bool scaleChanged = !SameVector3(local.scale, scale);
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    StoreVector3(local.position, position);
    StoreRotation(local.rotation, q);
    StoreVector3(local.scale, scale);
    // A change of any of the three values can move world positions below the node, so position
    // systems are in the mask from the start. A new scale adds rotation and scale systems, which
    // matches SetLocalScale.
    uint32_t mask = positionSystems;
    if (rotationChanged || scaleChanged)
        mask |= rotationSystems;
    if (scaleChanged)
    {
        mask |= scaleSystems;
        scaleKinds[node] = ComputeScaleKindOf(scale);
    }
    MarkChanged(node, mask);
    return true;
}

// ---------------------------------------------------------------------------
// Change marking and scale kinds

void TransformTree::MarkChanged(int node, uint32_t systemMask)
{
    // Marked so already, and no kept world-to-local values to clear: a chain
    // joined from its leaf up marks at each join the subtree it marked at the
    // one before, with one link above it, which is all that is left to mark.
    if (markedNode != -1 && (systemMask & ~markedSystems) == 0 && worldToLocal == nullptr)
    {
        // This shortcut relies on the subtree's links, interest and changed bits being as the last
        // marking left them. The list surgery therefore resets markedNode.
        if (node == markedNode)
            return;
        // With a single child, the node's subtree is the node plus the subtree already marked, so
        // one node remains to be done. A second child would bring in nodes that were not marked.
        if (parents[markedNode] == node && transforms[node] != nullptr && transforms[node]->GetChildrenCount() == 1)
        {
            const uint32_t bits = systemMask & interestedSystems[node];
            changedSystems[node] |= bits;
            changedUnion |= bits;
            markedNode = node;
            // This node received only systemMask, so the record narrows to it: after 7 below and 1
            // here, only 1 holds for the whole subtree.
            markedSystems = systemMask;
            return;
        }
    }
    markedNode = node;
    markedSystems = systemMask;
    uint32_t collected = 0;
    const int depth = depths[node];
    int n = node;
    // The node itself is handled before any depth is compared, so a leaf is marked too. Bits are
    // recorded only for systems interested in the node visited.
    do
    {
        const uint32_t bits = systemMask & interestedSystems[n];
        changedSystems[n] |= bits;
        collected |= bits;
        ClearWorldToLocal(n);
        n = next[n];
    } while (n != -1 && depths[n] > depth);
    // Gathers the bits set anywhere in the subtree, so a reader can rule out a system without
    // visiting the nodes.
    changedUnion |= collected;
}

void TransformTree::MarkAllSystemsChanged(int node)
{
    MarkChanged(node, positionSystems | rotationSystems | scaleSystems);
}

uint8_t TransformTree::ComputeScaleKindOf(const Vector3f& s)
{
    // True for an odd number of negative axes, which mirrors the space: (-1, 1, 1) and (-2, -2,
    // -2) end here. Two negative axes amount to a rotation, so (-1, -1, 1) goes on and is found
    // non-uniform below.
    if (SignBit(s.x) != (SignBit(s.y) != SignBit(s.z)))
        return kNegativeScaleTransform;
    if (std::fabs(s.x - s.y) > kScaleKindEpsilon || std::fabs(s.y - s.z) > kScaleKindEpsilon ||
        std::fabs(s.x - s.z) > kScaleKindEpsilon)
        return kNonUniformScaleTransform;
    // The axes are nearly equal by now, so what is left is whether they differ from 1: (2, 2, 2)
    // is uniform scale, (1, 1, 1) is none.
    if (std::fabs(s.x - 1.0f) > kScaleKindEpsilon && std::fabs(s.y - 1.0f) > kScaleKindEpsilon &&
        std::fabs(s.z - 1.0f) > kScaleKindEpsilon)
        return kUniformScaleTransform;
    return kNoScaleTransform;
}

uint8_t TransformTree::ComputeScaleKind(int node) const
{
    // Works from the stored scale and neither reads nor updates scaleKinds.
    return ComputeScaleKindOf(GetLocalScale(node));
}

int TransformTree::ComputeScaleFlags(int node) const
{
    int flags = scaleKinds[node];
    for (int a = parents[node]; a != -1; a = parents[a])
    {
        const int b = scaleKinds[a];
        // Every flag is joined by OR except the odd-negative one, which is toggled: when both
        // sides have it, the XOR clears it again. Two mirrored levels therefore cancel, and a
        // third mirrors once more.
        flags = (flags | b) ^ (flags & b & kOddNegativeScaleFlag);
    }
    // A uniform scale under or over a non-uniform one is non-uniform as a whole, so the two flags
    // are not returned together.
    if (flags & kNonUniformScaleTransform)
        flags &= ~kUniformScaleTransform;
    return flags;
}
