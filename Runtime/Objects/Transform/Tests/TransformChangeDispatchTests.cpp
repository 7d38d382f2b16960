/*
 * Exercises the dispatch that collects changed transforms for registered systems, and the separate
 * one that reports hierarchy events to callbacks. In the main fixture NewTree subscribes nodes to
 * three systems, Move sets their change bits and queues the tree, and GetAndClearChangedTransforms
 * passes one system's changed nodes to Collected::Batch. A tree stays in the pending list while a
 * system other than has-changed still holds bits on it. Both dispatches are shared instances, so
 * they are recreated to get predictable system numbers. The concurrency fixture runs the same
 * collection with the job system up, and its tests do not rely on batch order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
// What a collection handed out, batch by batch.
struct Collected
{
    // Guards batches, because with the job system running several workers may deliver batches at
    // the same time.
    std::mutex mutex;
    // One inner vector per callback, so the tests can check batch sizes as well as contents. The
    // tree pointers are not owned and serve as identities to compare.
    std::vector<std::vector<std::pair<TransformTree*, int>>> batches;
    int completions = 0;

    // Static with a void* self because the dispatch takes a plain function and a user pointer. The
    // entries are copied into a local vector first, so the mutex is held just for the push.
    static void Batch(void* self, const TransformAccess* transforms, int count)
    {
        Collected* c = static_cast<Collected*>(self);
        std::vector<std::pair<TransformTree*, int>> batch;
        for (int i = 0; i < count; ++i)
            batch.emplace_back(transforms[i].tree, transforms[i].nodeIndex);
        std::lock_guard<std::mutex> lock(c->mutex);
        c->batches.push_back(std::move(batch));
    }
    static void Complete(void* self) { ++static_cast<Collected*>(self)->completions; }

    // Takes no lock: call it after GetAndClearChangedTransforms has returned, when no worker is
    // adding batches.
    size_t Total() const
    {
        size_t total = 0;
        for (const auto& b : batches)
            total += b.size();
        return total;
    }
};

// A fresh change dispatch with the has-changed system and two more systems;
// afterwards a fresh one is left in place, as the Transform class makes it.
class TransformChangeDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old instance goes first so that numbering starts over: has-changed gets 0, A gets 1
        // and B gets 2, which the tests below depend on.
        TransformChangeDispatch::Destroy();
        ASSERT_TRUE(TransformChangeDispatch::Create());
        m_Dispatch = TransformChangeDispatch::Get();
        m_SystemA = m_Dispatch->RegisterSystem(kTransformInterestPosition);
        m_SystemB = m_Dispatch->RegisterSystem(kTransformInterestPosition | kTransformInterestRotation);
    }
    void TearDown() override
    {
        // Trees go before the dispatch, since destroying a pending tree edits the dispatch's
        // pending list.
        for (TransformTree* tree : m_Trees)
            TransformTree::Destroy(tree);
        TransformChangeDispatch::Destroy();
        TransformChangeDispatch::Create();
    }

    // A tree whose nodes watch the has-changed system and A and B.
    TransformTree* NewTree(int nodes)
    {
        // Every node but the root hangs directly below node 0: four nodes give {-1, 0, 0, 0}. At
        // least one node is required, because parents[0] is written unconditionally.
        std::vector<int> parents(nodes, 0);
        parents[0] = -1;
        // System numbers are bit positions: A as 1 and B as 2 add 0x2 and 0x4 to the has-changed
        // bit.
        const uint32_t interest = m_Dispatch->GetHasChangedMask() | (1u << m_SystemA) | (1u << m_SystemB);
        TransformTree* tree = MakeTree(parents, interest);
        m_Dispatch->CopySystemMasks(*tree);
        // TearDown destroys whatever is listed here, so a test that destroys a tree itself has to
        // take it out of the list.
        m_Trees.push_back(tree);
        return tree;
    }
    // Adding 1 to x makes each call a real change. The position is set before queueing because
    // QueueTree lists a tree by the change bits it already carries.
    void Move(TransformTree* tree, int node)
    {
        tree->SetLocalPosition(node, tree->GetLocalPosition(node) + Vector3f(1, 0, 0));
        m_Dispatch->QueueTree(*tree);
    }

    TransformChangeDispatch* m_Dispatch = nullptr;
    int m_SystemA = -1;
    int m_SystemB = -1;
    std::vector<TransformTree*> m_Trees;
};

TEST_F(TransformChangeDispatchTest, HasChangedSystemComesFirstAndThe33rdSystemIsRefused)
{
    EXPECT_EQ(m_Dispatch->GetHasChangedSystem(), 0);
    EXPECT_EQ(m_SystemA, 1);
    EXPECT_EQ(m_SystemB, 2);
    // Each mask has one bit per system watching that kind of change. Position is watched by all
    // three systems (1 + 2 + 4 = 7), rotation by has-changed and B (1 + 4 = 5), scale by
    // has-changed alone.
    EXPECT_EQ(m_Dispatch->GetSystemMask(kTransformInterestPosition), 0x7u);
    EXPECT_EQ(m_Dispatch->GetSystemMask(kTransformInterestRotation), 0x5u);
    EXPECT_EQ(m_Dispatch->GetSystemMask(kTransformInterestScale), 0x1u);

    // Numbers 3 to 30 are filled here and 31 just below, which makes 32 systems with the three
    // from SetUp. The last one is alone in watching kTransformInterestFourth, so that mask is
    // exactly the top bit.
    for (int i = 3; i < 31; ++i)
        EXPECT_EQ(m_Dispatch->RegisterSystem(kTransformInterestScale), i);
    EXPECT_EQ(m_Dispatch->RegisterSystem(kTransformInterestFourth), 31);
    EXPECT_EQ(m_Dispatch->GetSystemMask(kTransformInterestFourth), 1u << 31);
    ObjectLogCapture log;
    EXPECT_EQ(m_Dispatch->RegisterSystem(kTransformInterestPosition), -1);
    EXPECT_EQ(log.Count("Only up to 32 systems are supported in TransformChangeDispatch"), 1u);
    // The refused registration must not have added a bit to the mask of the interest it asked for.
    EXPECT_EQ(m_Dispatch->GetSystemMask(kTransformInterestPosition), 0x7u);
}

TEST_F(TransformChangeDispatchTest, NodeInterestAndHasChangedBits)
{
    TransformTree* tree = NewTree(2);
    m_Dispatch->SetNodeInterest(*tree, 1, m_SystemA, false);
    EXPECT_FALSE(m_Dispatch->IsNodeInterested(*tree, 1, m_SystemA));
    // Moving the root marks its child too. Node 1 gets the has-changed bit and B's bit, while A's
    // stays clear because its interest was turned off before the move.
    Move(tree, 0);
    EXPECT_EQ(tree->changedSystems[1], m_Dispatch->GetHasChangedMask() | (1u << m_SystemB));
    EXPECT_TRUE(TransformChangeDispatch::GetHasChanged(*tree, 1));
    // Takes away the has-changed bit alone; B's bit is still pending until its interest is turned
    // off below.
    TransformChangeDispatch::SetHasChanged(*tree, 1, false);
    EXPECT_FALSE(TransformChangeDispatch::GetHasChanged(*tree, 1));
    // Turning interest off also drops a pending change.
    m_Dispatch->SetNodeInterest(*tree, 1, m_SystemB, false);
    EXPECT_EQ(tree->changedSystems[1], 0u);
}

TEST_F(TransformChangeDispatchTest, WithoutPendingTreesOnlyTheCompletionRuns)
{
    TransformTree* tree = NewTree(3);
    // Bits of the has-changed system alone never list a tree.
    TransformChangeDispatch::SetHasChanged(*tree, 1, true);
    m_Dispatch->QueueTree(*tree);
    EXPECT_EQ(m_Dispatch->GetPendingTreeCount(), 0u);

    Collected collected;
    // Complete runs once even with nothing to collect, so a caller can wait for it without
    // checking the pending count first.
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &collected, &Collected::Complete);
    EXPECT_EQ(collected.completions, 1);
    EXPECT_TRUE(collected.batches.empty());
}

TEST_F(TransformChangeDispatchTest, TreesStayPendingUntilEverySystemCollected)
{
    TransformTree* tree = NewTree(3);
    Move(tree, 1);
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), 1u);
    // The position is the tree's index in the pending list, 0 for the first entry.
    EXPECT_EQ(tree->pendingListPosition, 0);
    // Moving the same node again must not list the tree twice.
    Move(tree, 1);
    EXPECT_EQ(m_Dispatch->GetPendingTreeCount(), 1u);

    Collected a;
    // The completion callback is optional. A receives node 1 alone, since the root did not move,
    // and the tree stays listed because B's bit is still set.
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &a, nullptr);
    ASSERT_EQ(a.batches.size(), 1u);
    EXPECT_EQ(a.batches[0], (std::vector<std::pair<TransformTree*, int>>{{tree, 1}}));
    EXPECT_EQ(m_Dispatch->GetPendingTreeCount(), 1u);
    EXPECT_EQ(tree->pendingListPosition, 0);

    // A second collection by A finds nothing more.
    Collected again;
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &again, nullptr);
    EXPECT_TRUE(again.batches.empty());

    Collected b;
    // B takes the last bit that kept the tree pending, so the tree leaves the list and its
    // position goes back to kNotPending.
    m_Dispatch->GetAndClearChangedTransforms(m_SystemB, &Collected::Batch, &b, &Collected::Complete);
    EXPECT_EQ(b.Total(), 1u);
    EXPECT_EQ(b.completions, 1);
    EXPECT_EQ(m_Dispatch->GetPendingTreeCount(), 0u);
    EXPECT_EQ(tree->pendingListPosition, TransformTree::kNotPending);
    // hasChanged is not collected by the other systems.
    EXPECT_TRUE(TransformChangeDispatch::GetHasChanged(*tree, 1));
    EXPECT_FALSE(TransformChangeDispatch::GetHasChanged(*tree, 0));
}

TEST_F(TransformChangeDispatchTest, ChangesGoOutInBatchesOf32)
{
    TransformTree* tree = NewTree(41);
    // The root is left out on purpose: moving it would mark all 41 nodes. The 40 leaves split into
    // 32 + 8, so the last entry of the second batch is node 40.
    for (int node = 1; node <= 40; ++node)
        Move(tree, node);
    Collected collected;
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &collected, nullptr);
    ASSERT_EQ(collected.batches.size(), 2u);
    EXPECT_EQ(collected.batches[0].size(), 32u);
    EXPECT_EQ(collected.batches[1].size(), 8u);
    // In list order.
    EXPECT_EQ(collected.batches[0][0].second, 1);
    EXPECT_EQ(collected.batches[1][7].second, 40);
}

TEST_F(TransformChangeDispatchTest, DestroyingAPendingTreeMovesTheLastIntoItsPlace)
{
    TransformTree* first = NewTree(1);
    TransformTree* second = NewTree(1);
    TransformTree* third = NewTree(1);
    Move(first, 0);
    Move(second, 0);
    Move(third, 0);
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), 3u);
    // The list goes from {first, second, third} to {third, second}. Filling the hole with the last
    // entry moves one tree instead of shifting all later ones, so the order of the list is not
    // kept.
    TransformTree::Destroy(first);
    // The first entry is the tree just destroyed, as NewTree appends in order; left in, TearDown
    // would destroy it again.
    m_Trees.erase(m_Trees.begin());
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), 2u);
    EXPECT_EQ(m_Dispatch->GetPendingTree(0), third);
    EXPECT_EQ(third->pendingListPosition, 0);
    EXPECT_EQ(second->pendingListPosition, 1);
}

// Slot and node list of each callback, in call order. It is global because the callback receives
// just the transforms and their count.
std::vector<std::pair<int, std::vector<int>>> g_HierarchyCalls;
// Set by the test before it dispatches; the callback cannot tell which slot it was called for.
int g_CurrentSlot = 0;

void RecordHierarchyCall(const TransformAccess* transforms, int count)
{
    std::vector<int> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back(transforms[i].nodeIndex);
    g_HierarchyCalls.emplace_back(g_CurrentSlot, nodes);
}

TEST(TransformHierarchyChangeDispatchTest, SlotsAndTheirCandidates)
{
    g_HierarchyCalls.clear();
    TransformHierarchyChangeDispatch::Destroy();
    ASSERT_TRUE(TransformHierarchyChangeDispatch::Create());
    TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get();
    // Interest 0 leaves the slot free: the next registration takes it again.
    EXPECT_EQ(dispatch->RegisterSystem(0, &RecordHierarchyCall), 0);
    EXPECT_EQ(dispatch->RegisterSystem(kTransformHierarchyParentChanged, &RecordHierarchyCall), 0);
    EXPECT_EQ(dispatch->RegisterSystem(kTransformHierarchyChildrenChanged, &RecordHierarchyCall), 1);

    // root(0) { a(1) { a1(2) }, b(3) }
    TransformTree* tree = MakeTree({-1, 0, 1, 0});
    // Slot 0 skips node 1 and slot 1 skips node 2, so the results show both that uninterested
    // nodes are left out and that the walk continues past them.
    for (int node : {0, 2, 3})
        dispatch->SetNodeInterest(*tree, node, 0, true);
    for (int node : {0, 1})
        dispatch->SetNodeInterest(*tree, node, 1, true);

    g_CurrentSlot = 0;
    // Slot 0 registered for one of the two events, which is enough for a call. Node 1 is missing
    // from the result, yet its child 2 is still reached.
    dispatch->DispatchToSubtree(*tree, 0, kTransformHierarchyParentChanged | kTransformHierarchyReallocated);
    ASSERT_EQ(g_HierarchyCalls.size(), 1u);
    EXPECT_EQ(g_HierarchyCalls[0].second, (std::vector<int>{0, 2, 3}));

    g_CurrentSlot = 1;
    // The walk goes from node 2 towards the root, so the nearer ancestor 1 is reported before 0.
    dispatch->DispatchToAncestors(*tree, 2, kTransformHierarchyChildrenChanged);
    ASSERT_EQ(g_HierarchyCalls.size(), 2u);
    EXPECT_EQ(g_HierarchyCalls[1].second, (std::vector<int>{1, 0}));

    // Nobody interested in the event: no call.
    dispatch->DispatchToSubtree(*tree, 1, kTransformHierarchyReallocated);
    EXPECT_EQ(g_HierarchyCalls.size(), 2u);

    // Fills the remaining slots so that the next registration is refused with -1 and one logged
    // message. Null callbacks will do here because no dispatch follows.
    for (int i = 2; i < TransformHierarchyChangeDispatch::kMaxSystems; ++i)
        EXPECT_EQ(dispatch->RegisterSystem(kTransformHierarchyReallocated, nullptr), i);
    ObjectLogCapture log;
    EXPECT_EQ(dispatch->RegisterSystem(kTransformHierarchyReallocated, nullptr), -1);
    EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u);

    TransformTree::Destroy(tree);
    TransformHierarchyChangeDispatch::Destroy();
    TransformHierarchyChangeDispatch::Create();
}

// Collection spread over the main queue's workers: every change comes out
// once, and the kept trees end up contiguous with renumbered places.
class TransformChangeDispatchConcurrencyTest : public TransformChangeDispatchTest
{
protected:
    void SetUp() override
    {
        // The thread is marked as main and the job system started before the base fixture creates
        // the dispatch; TearDown undoes this in reverse.
        CurrentThread::SetAsMainThread();
        InitializeJobSystem(5);
        TransformChangeDispatchTest::SetUp();
    }
    void TearDown() override
    {
        // Trees and dispatch are destroyed while the job system still runs.
        TransformChangeDispatchTest::TearDown();
        ShutdownJobSystem();
    }
};

TEST_F(TransformChangeDispatchConcurrencyTest, JobsCollectEveryChangeAndCompactThePendingList)
{
    constexpr int kTrees = 50;
    std::vector<TransformTree*> trees;
    for (int i = 0; i < kTrees; ++i)
        trees.push_back(NewTree(4));
    for (int i = 0; i < kTrees; ++i)
    {
        // Every third tree also holds a change of leaf 3 that only B watches.
        if (i % 3 == 0)
        {
            // With A's interest off, the rotation leaves no bit for A, and turning interest back
            // on does not bring the change back. The angle starts at 0.1 for i = 0, as a zero
            // rotation would be no change.
            m_Dispatch->SetNodeInterest(*trees[i], 3, m_SystemA, false);
            trees[i]->SetLocalRotation(3, AxisAngle(Vector3f(0, 1, 0), 0.1f * (i + 1)));
            m_Dispatch->SetNodeInterest(*trees[i], 3, m_SystemA, true);
        }
        // Even trees move leaf 1 and odd trees leaf 2, so leaf 3 never shows up in A's result.
        // This call also queues the tree, which the rotation above did not do.
        Move(trees[i], 1 + i % 2);
    }
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), size_t(kTrees));

    Collected a;
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &a, &Collected::Complete);
    EXPECT_EQ(a.completions, 1);
    std::vector<std::pair<TransformTree*, int>> all;
    for (const auto& batch : a.batches)
    {
        EXPECT_LE(batch.size(), 32u);
        all.insert(all.end(), batch.begin(), batch.end());
    }
    // Workers may deliver batches in any order, so both lists are sorted. Comparing them whole
    // catches missing nodes as well as duplicates.
    std::sort(all.begin(), all.end());
    std::vector<std::pair<TransformTree*, int>> expected;
    for (int i = 0; i < kTrees; ++i)
        expected.emplace_back(trees[i], 1 + i % 2);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);

    // Each tree still holds B's bits, so all stay pending, contiguous and renumbered.
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), size_t(kTrees));
    for (size_t i = 0; i < m_Dispatch->GetPendingTreeCount(); ++i)
        EXPECT_EQ(m_Dispatch->GetPendingTree(i)->pendingListPosition, static_cast<int32_t>(i));

    Collected b;
    m_Dispatch->GetAndClearChangedTransforms(m_SystemB, &Collected::Batch, &b, nullptr);
    // B gets the 50 moved leaves plus leaf 3 of trees 0, 3, ... 48: (50 + 2) / 3 = 17 in integer
    // division, so 67 in total.
    EXPECT_EQ(b.Total(), size_t(kTrees + (kTrees + 2) / 3));
    EXPECT_EQ(m_Dispatch->GetPendingTreeCount(), 0u);
    for (TransformTree* tree : trees)
        EXPECT_EQ(tree->pendingListPosition, TransformTree::kNotPending);
}

TEST_F(TransformChangeDispatchConcurrencyTest, TreesKeptByOneSystemCloseTheGaps)
{
    constexpr int kTrees = 40;
    std::vector<TransformTree*> trees;
    for (int i = 0; i < kTrees; ++i)
        trees.push_back(NewTree(2));
    // Trees 3, 10, 17, 24, 31 and 38 end up here, six of the 40.
    std::vector<TransformTree*> kept;
    for (int i = 0; i < kTrees; ++i)
    {
        // B sees the change only on some trees, so only those stay after A collects.
        if (i % 7 != 3)
            m_Dispatch->SetNodeInterest(*trees[i], 1, m_SystemB, false);
        else
            kept.push_back(trees[i]);
        // Interest is settled before the move, so on the other trees B gets no bit. Their
        // has-changed bits remain but do not keep them pending.
        Move(trees[i], 1);
    }
    Collected a;
    m_Dispatch->GetAndClearChangedTransforms(m_SystemA, &Collected::Batch, &a, nullptr);
    EXPECT_EQ(a.Total(), size_t(kTrees));
    ASSERT_EQ(m_Dispatch->GetPendingTreeCount(), kept.size());
    std::vector<TransformTree*> pending;
    for (size_t i = 0; i < m_Dispatch->GetPendingTreeCount(); ++i)
    {
        pending.push_back(m_Dispatch->GetPendingTree(i));
        // The six trees left must occupy places 0 to 5 without holes, each knowing its new place.
        EXPECT_EQ(pending.back()->pendingListPosition, static_cast<int32_t>(i));
    }
    // Which kept tree lands in which place is left open, so the comparison ignores order.
    std::sort(pending.begin(), pending.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(pending, kept);
}
} // namespace
