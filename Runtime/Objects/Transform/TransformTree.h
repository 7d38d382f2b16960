#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Transform;

// One 16-byte lane group of a node record.
struct alignas(16) TransformVector4
{
    float x, y, z, w;
};

// Local values of one node: position (x, y, z, 0), rotation (x, y, z, w),
// scale (x, y, z, 0).
struct alignas(16) TransformLocal
{
    TransformVector4 position;
    TransformVector4 rotation;
    TransformVector4 scale;
};
static_assert(sizeof(TransformLocal) == 48, "node records are three 16-byte vectors");

// Scale-kind flags of a node's own local scale; combined along a chain by
// TransformTree::ComputeScaleFlags.
enum TransformScaleKind : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleFlag = 4,
    kNegativeScaleTransform = kNonUniformScaleTransform | kOddNegativeScaleFlag,
};

// Flags of the "OnTransformChanged" message.
enum TransformChangeFlags : uint32_t
{
    kTransformPositionChanged = 0x01,
    kTransformRotationChanged = 0x02,
    kTransformScaleChanged = 0x08,
    kTransformChangedThroughAncestor = 0x10,
    kTransformParentChanged = 0x40,
    kTransformChangedByLoadOrLayout = 0x80,
    kTransformChildrenOrderChanged = 0x100,
    // Only these bits are kept in the pending flags of a node.
    kTransformPendingFlagsMask = 0x1F,
    // Bits that FlushPendingMessages passes on from its extra flags.
    kTransformFlushExtraMask = 0x1E0,
};

// The world-to-local values of a node, composed from the root down: a point
// in world space is local · linear + translation below the node, a world
// rotation q is rotation · (q with the sign bits of mirror flipped). Kept, on
// demand, for the moves that keep a world pose, so that a move under a deep
// parent composes one level instead of walking the parent's ancestors.
struct alignas(16) TransformWorldToLocal
{
    Matrix3x3f linear;
    Vector3f translation;
    TransformVector4 rotation;
    TransformVector4 mirror;
    bool valid;
};

// A run of nodes cut out of a list: [first .. last] linked through next.
struct TransformChain
{
    int first;
    int last;
};

// Where a joined tree's nodes went (TransformTree::JoinTreeAbove): own's old
// root, and the two runs of the other tree's nodes around own's hierarchy.
struct TransformJoin
{
    int movedRoot;
    TransformChain before;
    int beforeCount;
    TransformChain after;
    int afterCount;
};

// The storage of one transform hierarchy: every node's local values and
// bookkeeping in parallel arrays of one heap block. Nodes in use form one
// doubly linked list in depth-first pre-order from node 0 (the root), so a
// subtree is its node and the nodes after it that are deeper than it. Each
// node keeps its depth (the root's is 0) rather than its subtree's size: a
// subtree that moves rewrites its own depths, and no ancestor's count, so a
// move costs the moved subtree whatever the depth it moves to. Free nodes
// form a second list through the same links.
//
// Main-thread data; only the change dispatch's collection jobs read and
// clear the changed-system bits while the main thread waits for them.
struct TransformTree
{
    int32_t capacity;
    int32_t firstFree;
    // Nodes in use (in the list from node 0).
    int32_t nodeCount;
    TransformLocal* localTransforms;
    int32_t* parents;
    // Depth of each node below the root (0); rewritten for a moved run by
    // the rebinds.
    int32_t* depths;
    uint32_t* messageBits;
    Transform** transforms;
    uint8_t* pendingMessageFlags;
    // Place in the change dispatch's pending list: -1 not listed, -2 kept by
    // a collection job that is still running.
    int32_t pendingListPosition;
    uint32_t changedUnion;
    // Notes set once something of the tree may need a walk, kept through
    // copies and joins and cleared only with a new tree; while one is clear,
    // its walk of any subtree reaches no one and changes nothing.
    // A game object of the tree may handle a parent-change message.
    bool parentChangeReceivers;
    // A node has had the change message's bit or pending message flags.
    bool changeMessageState;
    // The hierarchy-change slots any node has been interested in.
    uint32_t hierarchyInterestUnion;
    // The last subtree MarkChanged marked (-1: none), and with which systems:
    // each of its nodes still holds those bits where interested. Cleared by
    // whatever clears a changed bit, sets an interest or links nodes in.
    int32_t markedNode;
    uint32_t markedSystems;
    uint32_t positionSystems;
    uint32_t rotationSystems;
    uint32_t scaleSystems;
    uint32_t* changedSystems;
    uint32_t* interestedSystems;
    uint32_t* hierarchyInterest;
    uint8_t* scaleKinds;
    int32_t* next;
    int32_t* previous;
    // capacity entries, made by the first move that keeps a world pose; a
    // change of a node's local values or parent clears its subtree's.
    TransformWorldToLocal* worldToLocal;

    static constexpr int32_t kNotPending = -1;
    static constexpr int32_t kKeptByJob = -2;

    // ---- lifetime and node moves ----

    // A tree whose nodes are all free; null when the block cannot be made.
    static TransformTree* Create(int capacity);
    // Leaves the change dispatch's pending list and frees the block; null is ignored.
    static void Destroy(TransformTree* tree);
    // Bytes of the block for a capacity (header and arrays, each aligned).
    static size_t BlockSize(int capacity);

    // Copies the subtree at sourceNode into the first free nodes of a fresh
    // tree (which must have room); returns the node count.
    static int CopySubtreeToNewTree(const TransformTree& source, int sourceNode, TransformTree& fresh, uint32_t flags,
                                    bool reset);
    // Copies the subtree into free nodes of an existing tree, taken from the
    // head of its free list; the copy is returned as a detached chain
    // ({-1, -1} when the tree lacks the free nodes).
    static TransformChain CopySubtreeToFreeNodes(const TransformTree& source, int sourceNode,
                                                 TransformTree& destination, uint32_t flags, bool reset);
    // The whole of `other` joins `own` above own's root, which hangs below
    // the copy of other's parentNode, after the copy of parentLast (the last
    // node of parentNode's subtree) in list order; other's root takes node 0.
    // The nodes of own's hierarchy stay where they are and keep their depths
    // (only differences of depths are read, so the root's need not be 0), so
    // the join costs other's nodes, not own's. own must have other.nodeCount
    // free nodes (else nothing is done and movedRoot is -1); other is left
    // for the caller to destroy. Returns the runs
    // of other's nodes in own, in list order (the second is {-1, -1} when
    // parentLast ended other's list).
    // Takes over other's notes (its nodes are coming into this tree).
    void TakeNotesOf(const TransformTree& other)
    {
        parentChangeReceivers |= other.parentChangeReceivers;
        changeMessageState |= other.changeMessageState;
        hierarchyInterestUnion |= other.hierarchyInterestUnion;
    }
    static TransformJoin JoinTreeAbove(TransformTree& own, const TransformTree& other, int parentNode, int parentLast);
    void LinkChainAfter(int after, int first, int last);
    void UnlinkChain(int first, int last);
    void FreeChain(int first, int last);
    // Nodes that joined (delta > 0) or left the list from node 0.
    void AddToNodeCount(int delta) { nodeCount += delta; }
    // The subtree at node: its size, its last node in list order and the
    // node after it (-1 at the end); each walks the subtree.
    int GetSubtreeSize(int node) const;
    int GetLastNodeOfSubtree(int node) const;
    int GetNodeAfterSubtree(int node) const;
    int GetFreeNodeCount() const;
    // Whether the free list holds count nodes; walks at most count of them.
    bool HasFreeNodes(int count) const;

    // Tells every transform of the count nodes from firstNode (a subtree in
    // its new place) its (tree, index), rewrites the parents array from the
    // transforms' parent links and the depths from the parents.
    void RebindTransforms(int firstNode, int count);
    // Builds a tree of exactly the hierarchy's size from a root transform.
    static TransformTree* BuildFromTransforms(Transform& root);
    // Writes every node's local values back into its transform's serialized
    // copies, detaches every transform and destroys the tree.
    static void TearDown(TransformTree* tree);

    // ---- local values ----

    Vector3f GetLocalPosition(int node) const;
    Quaternionf GetLocalRotation(int node) const;
    Vector3f GetLocalScale(int node) const;

    // Each stores and returns whether anything changed; changes are marked
    // for the interested change systems of the node's subtree.
    bool SetLocalPosition(int node, const Vector3f& position);
    bool SetLocalRotation(int node, const Quaternionf& rotation);
    bool SetLocalScale(int node, const Vector3f& scale);
    bool SetLocalPositionAndRotation(int node, const Vector3f& position, const Quaternionf& rotation);
    bool SetLocalTransform(int node, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // ---- change marking and scale kinds ----

    void MarkChanged(int node, uint32_t systemMask);
    // Clears changed bits of a node (a change system has taken them).
    void ClearChangedSystems(int node, uint32_t bits)
    {
        changedSystems[node] &= ~bits;
        markedNode = -1;
    }
    void MarkAllSystemsChanged(int node);
    uint8_t ComputeScaleKind(int node) const;
    static uint8_t ComputeScaleKindOf(const Vector3f& scale);
    int ComputeScaleFlags(int node) const;

    // ---- messages ----

    // Delivers "OnTransformChanged" for a change at node to the subtree.
    void SendTransformChanged(int node, uint32_t flags);
    // Delivers the pending flags of the subtree at node.
    void FlushPendingMessages(int node, uint32_t extraFlags);

    // ---- space conversions ----

    Vector3f GetWorldPosition(int node) const;
    Quaternionf GetWorldRotation(int node) const;
    void GetWorldPositionAndRotation(int node, Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationScale(int node) const;
    Matrix3x3f GetWorldScaleMatrix(int node) const;
    Matrix4x4f CalculateLocalToWorld(int node) const;
    Matrix4x4f CalculateWorldToLocal(int node) const;
    Matrix4x4f CalculateLocalToWorldNoScale(int node) const;
    Matrix4x4f CalculateWorldToLocalNoScale(int node) const;
    Vector3f TransformPoint(int node, const Vector3f& point) const;
    Vector3f TransformVector(int node, const Vector3f& vector) const;
    Vector3f TransformDirection(int node, const Vector3f& direction) const;
    Vector3f InverseTransformPoint(int node, const Vector3f& point) const;
    Vector3f InverseTransformVector(int node, const Vector3f& vector) const;
    Vector3f InverseTransformDirection(int node, const Vector3f& direction) const;

    bool SetWorldPosition(int node, const Vector3f& position);
    // Local position and rotation that give the world pose under the node's parent.
    void WorldToLocalPose(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                          Vector3f& localPosition, Quaternionf& localRotation) const;
    bool SetWorldPose(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                      const Matrix3x3f& worldScaleMatrix);
    // SetWorldPose for a node that has just moved: the conversion goes
    // through the parent's kept world-to-local values, composing only the
    // levels whose values are not kept, so that it costs one level however
    // deep the parent. The result may differ from SetWorldPose's in the last
    // bits; without the memory for the values it is SetWorldPose.
    bool SetWorldPoseAfterMove(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                               const Matrix3x3f& worldScaleMatrix);
    // The kept world-to-local values of a node, composed where missing;
    // null without the memory for them.
    const TransformWorldToLocal* GetWorldToLocal(int node);
    void ClearWorldToLocal(int node)
    {
        if (worldToLocal != nullptr)
            worldToLocal[node].valid = false;
    }

    // ---- per-node bits ----

    void AddPendingMessageFlags(int node, uint8_t flags)
    {
        pendingMessageFlags[node] |= flags;
        changeMessageState = true;
    }
    bool GetMessageBit(int node) const { return (messageBits[node >> 5] >> (node & 31)) & 1u; }
    void SetMessageBit(int node, bool on)
    {
        changeMessageState |= on;
        const uint32_t bit = 1u << (node & 31);
        messageBits[node >> 5] = on ? (messageBits[node >> 5] | bit) : (messageBits[node >> 5] & ~bit);
    }
    // Number of nodes in use (0 for an empty tree).
    int GetNodeCount() const { return firstFree == 0 ? 0 : nodeCount; }

private:
    // Takes the head of the free list (which must not be empty) off it.
    int TakeFreeNode();
    static void CopyNode(const TransformTree& source, int from, TransformTree& destination, int to, uint32_t flags,
                         bool reset);
};

// Normalised rotation as the trees store it: q / |q|, or the identity when
// |q|² is at most 1e-30.
Quaternionf NormalizeTransformRotation(const Quaternionf& q);
