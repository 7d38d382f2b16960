#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

struct TransformTree;

// Kinds of change a change system can watch.
enum TransformInterestKind : uint32_t
{
    kTransformInterestPosition = 1,
    kTransformInterestRotation = 2,
    kTransformInterestScale = 4,
    // Recorded only; clients read its mask with GetSystemMask.
    kTransformInterestFourth = 8,
};

// A node named by its tree and index.
struct TransformAccess
{
    TransformTree* tree;
    int nodeIndex;
};

// Registry of up to 32 change systems. Every node of every tree carries a
// changed bit and an interested bit per system; changes OR the interested
// bits into the changed bits of the node's subtree, and a system collects
// and clears its bits with GetAndClearChangedTransforms, in jobs over the
// trees of the pending list.
//
// The process-wide instance is made by the Transform class's initialisation
// callback (Create) and destroyed by its cleanup callback (Destroy).
class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 32;
    static constexpr int kItemsPerBatch = 32;

    // (user data, pairs, count); count is at most kItemsPerBatch.
    using BatchCallback = void (*)(void* userData, const TransformAccess* transforms, int count);
    using CompletionCallback = void (*)(void* userData);

    static TransformChangeDispatch* Get() { return s_Instance; }
    // Makes the process-wide instance (with its has-changed system); false
    // when it exists already or memory runs out.
    static bool Create();
    static void Destroy();

    // Lowest free index, its bit added to the masks of the given kinds; -1
    // (with an error) when all 32 are taken.
    int RegisterSystem(uint32_t interestKinds);
    uint32_t GetSystemMask(uint32_t interestKinds) const;
    void SetNodeInterest(TransformTree& tree, int node, int systemIndex, bool on) const;
    bool IsNodeInterested(const TransformTree& tree, int node, int systemIndex) const;
    // Copies the position, rotation and scale masks into a tree.
    void CopySystemMasks(TransformTree& tree) const;

    // Lists the tree when it holds changes for a system other than the
    // has-changed system and is not listed yet.
    void QueueTree(TransformTree& tree);
    // Takes a tree out of the pending list (the last entry moves into its place).
    void RemoveTree(TransformTree& tree);

    // Hands every node whose changed bit for the system is set to the batch
    // callback (on job threads) and clears the bit; then the completion
    // callback runs on the calling thread. Blocks until the jobs finished.
    void GetAndClearChangedTransforms(int systemIndex, BatchCallback batchCallback, void* userData,
                                      CompletionCallback completion, uint32_t reserved = 0);

    uint32_t GetHasChangedMask() const { return m_HasChangedMask; }
    int GetHasChangedSystem() const { return m_HasChangedSystem; }
    size_t GetPendingTreeCount() const { return m_PendingTrees.Size(); }
    TransformTree* GetPendingTree(size_t index) const { return m_PendingTrees[index]; }

    static bool GetHasChanged(const TransformTree& tree, int node);
    static void SetHasChanged(TransformTree& tree, int node, bool value);

    TransformChangeDispatch();

private:
    struct JobHeader;
    struct JobRecord;
    static void CollectJob(void* data);

    static constexpr int kInterestKindCount = 4;

    DynamicArray<TransformTree*> m_PendingTrees;
    // Position, rotation, scale and fourth mask: bit i when system i
    // registered interest kind 1, 2, 4 or 8.
    uint32_t m_KindMasks[kInterestKindCount] = {};
    uint32_t m_UsedSystems = 0;
    uint32_t m_HasChangedMask = 0;
    int m_HasChangedSystem = -1;

    static TransformChangeDispatch* s_Instance;
};
