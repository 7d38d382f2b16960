/*
 * Checks the bookkeeping of a TransformTree: the free list, the classification of scales, the
 * marking of changed systems, and the relinking and copying of node runs. Most of the cases use a
 * six-node tree with spare nodes, in which each node watches two systems and where position and
 * rotation changes each mark one of them. Nodes are linked in pre-order through next and previous,
 * so a subtree is one unbroken run; the tests that move or copy a subtree check that this order,
 * the depths and the counts still fit together afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
// root(0) { a(1) { a1(2), a2(3) }, b(4) { b1(5) } }
const std::vector<int> kShape = {-1, 0, 1, 1, 0, 4};

// Two separate bits of the 32-bit system masks, so that a result shows which kind of change has
// marked a node.
constexpr uint32_t kSystemA = 1u << 3;
constexpr uint32_t kSystemB = 1u << 5;

class TransformTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument adds four spare nodes, and the mask in the middle becomes the interest
        // of each node in use.
        m_Tree = MakeTree(kShape, kSystemA | kSystemB, 4);
        // These masks say which systems a change of each value marks. Scale starts with none, so
        // the test that needs one sets it itself.
        m_Tree->positionSystems = kSystemA;
        m_Tree->rotationSystems = kSystemB;
        m_Tree->scaleSystems = 0;
    }
    void TearDown() override { TransformTree::Destroy(m_Tree); }

    // Copies the marks of the six nodes in use and leaves out the spare ones, so that a test can
    // compare all of them in one expectation.
    std::vector<uint32_t> Changed() const
    {
        return std::vector<uint32_t>(m_Tree->changedSystems, m_Tree->changedSystems + kShape.size());
    }

    TransformTree* m_Tree = nullptr;
};

TEST(TransformTreeCreateTest, AllNodesStartFreeInOneListAndArraysAreAligned)
{
    TransformTree* tree = TransformTree::Create(5);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->capacity, 5);
    EXPECT_EQ(tree->firstFree, 0);
    EXPECT_EQ(tree->GetFreeNodeCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // The free list runs through all nodes: next is 1, 2, 3, 4, -1 and previous is -1, 0, 1,
        // 2, 3.
        EXPECT_EQ(tree->next[i], i < 4 ? i + 1 : -1);
        EXPECT_EQ(tree->previous[i], i - 1);
    }
    EXPECT_EQ(tree->pendingListPosition, TransformTree::kNotPending);
    EXPECT_EQ(tree->changedUnion, 0u);
    // Aligned SSE loads and stores need addresses that are multiples of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree->localTransforms) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree->transforms) % alignof(Transform*), 0u);
    // Header, 48-byte records and the per-node arrays fit the planned block.
    EXPECT_GE(TransformTree::BlockSize(5), sizeof(TransformTree) + 5 * sizeof(TransformLocal));
    EXPECT_GE(reinterpret_cast<char*>(tree) + TransformTree::BlockSize(5), reinterpret_cast<char*>(tree->previous + 5));
    TransformTree::Destroy(tree);
    // Destroy accepts null, and a tree without nodes is not created at all: Create returns null
    // for it.
    TransformTree::Destroy(nullptr);
    EXPECT_EQ(TransformTree::Create(0), nullptr);
}

TEST(TransformScaleKindTest, KindsOfOwnScaleAndCombinedFlags)
{
    struct Case
    {
        Vector3f scale;
        uint8_t kind;
    };
    // Components that differ by 0.00005 count as equal. An odd number of negative components is a
    // mirror and gives the negative kind; two of them amount to a half turn and are non-uniform.
    // -0.0f counts as negative although it does not compare below zero, so the sign bit decides.
    const Case cases[] = {
        {{1, 1, 1}, kNoScaleTransform},
        {{2, 2, 2}, kUniformScaleTransform},
        {{1, 1, 1.00005f}, kNoScaleTransform},
        {{1, 2, 1}, kNonUniformScaleTransform},
        {{-1, 1, 1}, kNegativeScaleTransform},
        {{-1, -1, 1}, kNonUniformScaleTransform},
        {{-1, -1, -1}, kNegativeScaleTransform},
        {{-0.0f, 1, 1}, kNegativeScaleTransform},
        {{2, 2, 2.00005f}, kUniformScaleTransform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformTree::ComputeScaleKindOf(c.scale), c.kind)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;

    // Combined along the chain: two negatives cancel, non-uniform clears uniform.
    TransformTree* tree = MakeTree({-1, 0, 1});
    struct Chain
    {
        uint8_t root, middle, leaf;
        int flags;
    };
    // The first row has two mirrors, which cancel but leave a non-uniform scale; the second has
    // three, so one mirror remains. In the last row the negative flag stands alone, because a
    // mirror is not a uniform scale.
    const Chain chains[] = {
        {kNegativeScaleTransform, kNoScaleTransform, kNegativeScaleTransform, kNonUniformScaleTransform},
        {kNegativeScaleTransform, kNegativeScaleTransform, kNegativeScaleTransform, kNegativeScaleTransform},
        {kUniformScaleTransform, kNoScaleTransform, kUniformScaleTransform, kUniformScaleTransform},
        {kNonUniformScaleTransform, kNoScaleTransform, kUniformScaleTransform, kNonUniformScaleTransform},
        {kUniformScaleTransform, kNoScaleTransform, kNegativeScaleTransform, kNegativeScaleTransform},
    };
    for (const Chain& c : chains)
    {
        // The kinds are written by hand while the scales stay as they were built, so the flags
        // must come from the kinds of the chain.
        tree->scaleKinds[0] = c.root;
        tree->scaleKinds[1] = c.middle;
        tree->scaleKinds[2] = c.leaf;
        EXPECT_EQ(tree->ComputeScaleFlags(2), c.flags);
    }
    TransformTree::Destroy(tree);
}

TEST_F(TransformTreeTest, EqualValuesChangeNothingAndZeroRotationStoresIdentity)
{
    // A new node has position zero, no rotation and unit scale, so each of these calls writes what
    // is already there.
    EXPECT_FALSE(m_Tree->SetLocalPosition(1, Vector3f(0, 0, 0)));
    EXPECT_FALSE(m_Tree->SetLocalRotation(1, Quaternionf(0, 0, 0, 1)));
    EXPECT_FALSE(m_Tree->SetLocalScale(1, Vector3f(1, 1, 1)));
    EXPECT_FALSE(m_Tree->SetLocalTransform(1, Vector3f(), Quaternionf(), Vector3f(1, 1, 1)));
    // A zero quaternion is the identity, so this changes nothing either.
    EXPECT_FALSE(m_Tree->SetLocalRotation(1, Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(Changed(), std::vector<uint32_t>(kShape.size(), 0u));
    EXPECT_EQ(m_Tree->changedUnion, 0u);

    ASSERT_TRUE(m_Tree->SetLocalRotation(2, Quaternionf(0, 0.6f, 0, 0.8f)));
    EXPECT_TRUE(m_Tree->SetLocalRotation(2, Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(m_Tree->GetLocalRotation(2), Quaternionf::Identity());
    // Rotations are stored normalised.
    EXPECT_TRUE(m_Tree->SetLocalRotation(3, Quaternionf(0, 0, 3, 4)));
    // (0, 0, 3, 4) has length 5 and is stored as (0, 0, 0.6, 0.8).
    ExpectSameRotation(m_Tree->GetLocalRotation(3), Quaternionf(0, 0, 0.6f, 0.8f), 1e-7f);
}

TEST_F(TransformTreeTest, SettersMarkTheirSystemsOverTheSubtreeOnly)
{
    m_Tree->interestedSystems[3] = kSystemB; // a2 does not watch A
    ASSERT_TRUE(m_Tree->SetLocalPosition(1, Vector3f(1, 2, 3)));
    // The change reaches nodes 1, 2 and 3, and each mark is masked by the node's own interest,
    // which leaves 0 for node 3.
    EXPECT_EQ(Changed(), (std::vector<uint32_t>{0, kSystemA, kSystemA, 0, 0, 0}));
    EXPECT_EQ(m_Tree->changedUnion, kSystemA);

    // Rotation marks the rotation and the position systems.
    ASSERT_TRUE(m_Tree->SetLocalRotation(4, AxisAngle(Vector3f(0, 1, 0), 0.5f)));
    // Marks add up until somebody clears them: nodes 1 and 2 still carry the position change from
    // before.
    EXPECT_EQ(Changed(), (std::vector<uint32_t>{0, kSystemA, kSystemA, 0, kSystemA | kSystemB, kSystemA | kSystemB}));

    // A scale change recomputes the kind and marks all three masks.
    m_Tree->scaleSystems = 1u << 7;
    m_Tree->interestedSystems[0] |= 1u << 7;
    ASSERT_TRUE(m_Tree->SetLocalScale(0, Vector3f(2, 1, 1)));
    EXPECT_EQ(m_Tree->scaleKinds[0], kNonUniformScaleTransform);
    EXPECT_EQ(m_Tree->changedSystems[0], kSystemA | kSystemB | (1u << 7));
    // The root's scale change reaches node 3 as well, but of the three marked systems it watches
    // just this one.
    EXPECT_EQ(m_Tree->changedSystems[3], kSystemB);

    // Position and rotation together: rotation systems only when the rotation changed.
    for (int i = 0; i < 6; ++i)
        m_Tree->changedSystems[i] = 0;
    // Node 5 already has the identity rotation, so this counts as a position change alone.
    ASSERT_TRUE(m_Tree->SetLocalPositionAndRotation(5, Vector3f(0, 0, 1), Quaternionf::Identity()));
    EXPECT_EQ(m_Tree->changedSystems[5], kSystemA);
}

TEST_F(TransformTreeTest, MovingASubtreeWithinTheTreeKeepsPreOrder)
{
    // Move a (1: a, a1, a2) under b1 (5): unlink, shrink, link after b1's last descendant.
    const int first = 1;
    const int last = m_Tree->GetLastNodeOfSubtree(1);
    EXPECT_EQ(last, 3);
    // The run 1, 2, 3 is taken out as one piece with its inner links intact, which leaves 0, 4, 5.
    m_Tree->UnlinkChain(first, last);
    // Looked up after the unlinking. Node 5 has no children, so the run goes right behind node 5
    // itself.
    const int after = m_Tree->GetLastNodeOfSubtree(5);
    m_Tree->LinkChainAfter(after, first, last);
    // Nodes 2 and 3 still hang under node 1, so one parent entry changes. It has to be set before
    // the rebinding, which takes the new depths from it.
    m_Tree->parents[1] = 5;
    // The moved run's depths follow its new parent; no other node changes.
    m_Tree->RebindTransforms(first, 3);
    EXPECT_EQ(ListOrder(*m_Tree), (std::vector<int>{0, 4, 5, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(m_Tree->depths, m_Tree->depths + 6), (std::vector<int>{0, 3, 4, 4, 1, 2}));
    EXPECT_EQ(m_Tree->GetSubtreeSize(0), 6);
    EXPECT_EQ(m_Tree->GetSubtreeSize(4), 5);
    EXPECT_EQ(m_Tree->GetSubtreeSize(5), 4);
    // The moved run now ends the list, so nothing follows it.
    EXPECT_EQ(m_Tree->GetNodeAfterSubtree(1), -1);
    EXPECT_EQ(m_Tree->previous[1], 5);
    EXPECT_EQ(m_Tree->next[3], -1);
}

TEST_F(TransformTreeTest, CopiesIntoFreeNodesAndFreedChainsAreReused)
{
    // Two nodes in use and five free ones, numbered 2 to 6.
    TransformTree* other = MakeTree({-1, 0}, 0, 5);
    m_Tree->SetLocalPosition(4, Vector3f(7, 0, 0));
    m_Tree->changedSystems[4] = kSystemB;
    m_Tree->hierarchyInterest[4] = 9;

    // Keep mode: interest and hierarchy interest kept, flags masked by interest.
    const TransformChain chain = TransformTree::CopySubtreeToFreeNodes(*m_Tree, 4, *other, kSystemA | 1u, false);
    ASSERT_EQ(chain.first, 2);
    ASSERT_EQ(chain.last, 3);
    // The copy has taken nodes 2 and 3, so node 4 heads the free list.
    EXPECT_EQ(other->firstFree, 4);
    EXPECT_EQ(other->previous[4], -1);
    EXPECT_EQ(other->next[3], -1);
    EXPECT_EQ(other->GetLocalPosition(2).x, 7.0f);
    // Depths count from the root of the copy, although the source node lies one level below its
    // own root.
    EXPECT_EQ(other->depths[2], 0);
    EXPECT_EQ(other->depths[3], 1);
    // The source's mark and the passed flags are joined and then masked by the interest: bit 0 is
    // watched by no one and drops out.
    EXPECT_EQ(other->changedSystems[2], kSystemA | kSystemB);
    EXPECT_EQ(other->interestedSystems[2], kSystemA | kSystemB);
    EXPECT_EQ(other->hierarchyInterest[2], 9u);
    EXPECT_EQ(other->changedUnion, kSystemA | kSystemB);

    // The copy is neither linked into the list nor counted; both are left to the caller.
    other->LinkChainAfter(1, chain.first, chain.last);
    other->AddToNodeCount(2);
    EXPECT_EQ(ListOrder(*other), (std::vector<int>{0, 1, 2, 3}));

    // Returned to the free list, the chain's nodes are handed out first again.
    other->UnlinkChain(2, 3);
    other->AddToNodeCount(-2);
    other->FreeChain(2, 3);
    EXPECT_EQ(other->firstFree, 2);
    // Two returned nodes and the three that were never taken.
    EXPECT_EQ(other->GetFreeNodeCount(), 5);
    EXPECT_EQ(ListOrder(*other), (std::vector<int>{0, 1}));

    // Reset mode: changed = interested = flags, no hierarchy interest.
    const TransformChain again = TransformTree::CopySubtreeToFreeNodes(*m_Tree, 4, *other, kSystemA, true);
    EXPECT_EQ(again.first, 2);
    EXPECT_EQ(other->changedSystems[2], kSystemA);
    EXPECT_EQ(other->interestedSystems[2], kSystemA);
    EXPECT_EQ(other->hierarchyInterest[2], 0u);

    // Not enough free nodes: nothing is taken.
    EXPECT_EQ(TransformTree::CopySubtreeToFreeNodes(*m_Tree, 0, *other, 0, true).first, -1);
    // Five free nodes less the two of the second copy leave three, too few for the six nodes of
    // the whole source tree.
    EXPECT_EQ(other->GetFreeNodeCount(), 3);
    TransformTree::Destroy(other);
}

TEST_F(TransformTreeTest, CopyToNewTreeTakesTheFirstNodes)
{
    TransformTree* fresh = TransformTree::Create(4);
    // Nodes 1, 2 and 3 of the source become 0, 1 and 2. Unlike a copy into free nodes, this one
    // also sets the node count.
    EXPECT_EQ(TransformTree::CopySubtreeToNewTree(*m_Tree, 1, *fresh, 0, false), 3);
    EXPECT_EQ(fresh->firstFree, 3);
    EXPECT_EQ(fresh->previous[3], -1);
    EXPECT_EQ(fresh->next[2], -1);
    EXPECT_EQ(fresh->nodeCount, 3);
    EXPECT_EQ(fresh->GetSubtreeSize(0), 3);
    EXPECT_EQ(fresh->GetFreeNodeCount(), 1);
    TransformTree::Destroy(fresh);

    // A tree of exactly the needed size ends up without a free list.
    TransformTree* exact = TransformTree::Create(3);
    EXPECT_EQ(TransformTree::CopySubtreeToNewTree(*m_Tree, 1, *exact, 0, true), 3);
    EXPECT_EQ(exact->firstFree, -1);
    TransformTree::Destroy(exact);
}
} // namespace
