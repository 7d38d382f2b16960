#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Transform.h"

// A hierarchy far deeper than a walk that recursed per level could take on
// the stack of the test's thread.
namespace
{
constexpr int kDepth = 100000;

GameObject* MakeChain(int depth, GameObject*& last)
{
    GameObject* root = MakeGameObject("Link", nullptr, true, false);
    last = root;
    for (int i = 1; i < depth; ++i)
        last = MakeGameObject("Link", last, true, false);
    return root;
}

TEST(DeepHierarchyTest, AChainFarDeeperThanTheStackIsDeactivatedMovedAndDestroyed)
{
    GameObject* last = nullptr;
    GameObject* root = MakeChain(kDepth, last);
    EXPECT_EQ(last->GetTransform()->GetDepth(), kDepth - 1);
    root->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(last->IsActiveInHierarchy());
    EXPECT_FALSE(last->IsInActiveList());
    root->Activate();
    EXPECT_TRUE(last->IsActiveInHierarchy());
    EXPECT_TRUE(last->IsInActiveList());

    // The chain under its own end is a cycle; under another root it
    // moves whole, into that root's tree.
    EXPECT_FALSE(root->GetTransform()->SetParent(last->GetTransform(), false));
    GameObject* holder = MakeGameObject("Holder", nullptr, true, false);
    EXPECT_TRUE(root->GetTransform()->SetParent(holder->GetTransform(), false));
    EXPECT_EQ(holder->GetTransform()->GetHierarchyCount(), kDepth + 1);
    EXPECT_EQ(last->GetTransform()->GetRoot().GetGameObject(), holder);

    const int32_t lastID = last->GetInstanceID();
    DestroyObjectHierarchy(*holder);
    EXPECT_EQ(Object::FindByInstanceID(lastID), nullptr);
}

// Links that join with their world pose kept (`transform.parent = last`)
// convert through their parent's kept values, so a chain of any depth is
// built link by link; each keeps where it was.
TEST(DeepHierarchyTest, AChainBuiltKeepingEachLinksWorldPoseKeepsIt)
{
    GameObject* root = MakeGameObject("Link", nullptr, true, false);
    root->GetTransform()->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    GameObject* last = root;
    for (int i = 1; i < kDepth; ++i)
    {
        GameObject* link = MakeGameObject("Link", nullptr, true, false);
        link->GetTransform()->SetLocalPosition(Vector3f(0, 0.001f * static_cast<float>(i), 0));
        ASSERT_TRUE(link->GetTransform()->SetParent(last->GetTransform(), true));
        last = link;
    }
    EXPECT_EQ(last->GetTransform()->GetDepth(), kDepth - 1);
    // Rounding gathers over 100,000 levels of single precision.
    const Vector3f end = last->GetTransform()->GetPosition();
    EXPECT_NEAR(end.x, 0.0f, 0.05f);
    EXPECT_NEAR(end.y, 0.001f * static_cast<float>(kDepth - 1), 0.05f);
    EXPECT_NEAR(end.z, 0.0f, 0.05f);
    DestroyObjectHierarchy(*root);
}

// A stored hierarchy is checked for loops and gets its tree when its first
// transform wakes, from the transforms' links, at any depth.
TEST(DeepHierarchyTest, AChainLinkedAsLoadingLinksItGetsItsTree)
{
    std::vector<Transform*> links;
    for (int i = 0; i < kDepth; ++i)
    {
        links.push_back(Object::Produce<Transform>());
        links.back()->Reset();
        if (i > 0)
        {
            links[i]->SetParentForLoading(links[i - 1]);
            links[i - 1]->GetChildrenForLoading().PushBack(links[i]);
        }
    }
    for (Transform* link : links)
        link->CheckConsistency();
    EXPECT_EQ(links.back()->GetParent(), links[kDepth - 2]);
    links.back()->EnsureTree();
    EXPECT_EQ(links.front()->GetHierarchyCount(), kDepth);
    EXPECT_EQ(links.front()->GetTree(), links.back()->GetTree());
    EXPECT_EQ(links.back()->GetNodeIndex(), kDepth - 1);
    EXPECT_EQ(links.front()->CountTransforms(), kDepth);
    for (size_t i = links.size(); i-- > 0;)
        DestroyObjectInstance(links[i]);
}
} // namespace

namespace
{
// Links each a step up and a tenth of a turn about z from the last, so that
// a world pose depends on every link above it.
std::vector<GameObject*> MakeLooseLinks(int count)
{
    std::vector<GameObject*> links;
    for (int i = 0; i < count; ++i)
    {
        GameObject* link = MakeGameObject("Link", nullptr, true, false);
        link->GetTransform()->SetLocalPosition(Vector3f(0, 1, 0));
        link->GetTransform()->SetLocalRotation(Quaternionf(0, 0, 0.0784591f, 0.9969173f));
        links.push_back(link);
    }
    return links;
}

void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, const char* what, int link)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what << " of link " << link;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what << " of link " << link;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what << " of link " << link;
}

// A chain joined from its leaf up (each join takes the chain made so far
// under a lone link) is the chain joined from its root down: the same
// parents, depths, order and world poses, in one tree.
TEST(DeepHierarchyTest, AChainJoinedFromItsLeafUpIsTheChainJoinedFromItsRootDown)
{
    constexpr int kLinks = 300;
    std::vector<GameObject*> down = MakeLooseLinks(kLinks);
    std::vector<GameObject*> up = MakeLooseLinks(kLinks);
    for (int i = 1; i < kLinks; ++i)
        ASSERT_TRUE(down[i]->GetTransform()->SetParent(down[i - 1]->GetTransform(), false));
    for (int i = kLinks - 1; i >= 1; --i)
        ASSERT_TRUE(up[i]->GetTransform()->SetParent(up[i - 1]->GetTransform(), false));

    Transform& root = *up[0]->GetTransform();
    EXPECT_EQ(root.GetHierarchyCount(), kLinks);
    EXPECT_EQ(root.CountTransforms(), kLinks);
    for (int i = 0; i < kLinks; ++i)
    {
        Transform& link = *up[i]->GetTransform();
        EXPECT_EQ(link.GetTree(), root.GetTree()) << i;
        EXPECT_EQ(link.GetParent(), i == 0 ? nullptr : up[i - 1]->GetTransform()) << i;
        EXPECT_EQ(link.GetDepth(), i);
        EXPECT_EQ(link.GetLastDescendant(), up.back()->GetTransform()->GetNodeIndex()) << i;
        ExpectNearVector(link.GetPosition(), down[i]->GetTransform()->GetPosition(), "position", i);
    }
    // The list runs down the chain: the node after each link is its child.
    const TransformTree& tree = *root.GetTree();
    for (int i = 0; i + 1 < kLinks; ++i)
        EXPECT_EQ(tree.next[up[i]->GetTransform()->GetNodeIndex()], up[i + 1]->GetTransform()->GetNodeIndex()) << i;

    // Moves afterwards still read the subtrees right: the lower half leaves
    // for a tree of its own and keeps its world pose.
    Transform& middle = *up[kLinks / 2]->GetTransform();
    const Vector3f leafBefore = up.back()->GetTransform()->GetPosition();
    ASSERT_TRUE(middle.SetParent(nullptr, true));
    EXPECT_EQ(root.GetHierarchyCount(), kLinks / 2);
    EXPECT_EQ(middle.GetHierarchyCount(), kLinks - kLinks / 2);
    ExpectNearVector(up.back()->GetTransform()->GetPosition(), leafBefore, "position after the split", kLinks - 1);
    DestroyObjectHierarchy(*up[kLinks / 2]);
    DestroyObjectHierarchy(*up[0]);
    DestroyObjectHierarchy(*down[0]);
}

// A root with a larger hierarchy joins below a node inside a smaller tree
// that goes on after that node's subtree: the smaller tree's nodes come over,
// around the joined hierarchy, and every world pose is kept.
TEST(DeepHierarchyTest, AHierarchyJoiningInsideASmallerTreeKeepsEveryWorldPose)
{
    GameObject* a = MakeGameObject("A", nullptr, true, false);
    GameObject* b = MakeGameObject("B", a, true, false);
    GameObject* b1 = MakeGameObject("B1", b, true, false);
    GameObject* c = MakeGameObject("C", a, true, false);
    a->GetTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    b->GetTransform()->SetLocalPosition(Vector3f(0, 2, 0));
    b->GetTransform()->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    b1->GetTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    c->GetTransform()->SetLocalPosition(Vector3f(0, 0, 3));
    std::vector<GameObject*> joined = MakeLooseLinks(6);
    for (int i = 1; i < 6; ++i)
        ASSERT_TRUE(joined[i]->GetTransform()->SetParent(joined[i / 2]->GetTransform(), false));

    std::vector<GameObject*> all = {a, b, b1, c};
    all.insert(all.end(), joined.begin(), joined.end());
    std::vector<Vector3f> before;
    for (GameObject* object : all)
        before.push_back(object->GetTransform()->GetPosition());
    ASSERT_TRUE(joined[0]->GetTransform()->SetParent(b->GetTransform(), true));

    EXPECT_EQ(a->GetTransform()->GetHierarchyCount(), 10);
    EXPECT_EQ(a->GetTransform()->CountTransforms(), 10);
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i]->GetTransform()->GetTree(), a->GetTransform()->GetTree()) << i;
        ExpectNearVector(all[i]->GetTransform()->GetPosition(), before[i], "position", static_cast<int>(i));
    }
    EXPECT_EQ(joined[0]->GetTransform()->GetParent(), b->GetTransform());
    EXPECT_EQ(joined[5]->GetTransform()->GetParent(), joined[2]->GetTransform());
    // B's subtree now ends with the joined hierarchy; C follows it.
    const TransformTree& tree = *a->GetTransform()->GetTree();
    EXPECT_EQ(tree.next[b->GetTransform()->GetLastDescendant()], c->GetTransform()->GetNodeIndex());
    EXPECT_TRUE(a->GetTransform()->IsAncestorOrSelfOf(*joined[5]->GetTransform()));
    EXPECT_FALSE(c->GetTransform()->IsAncestorOrSelfOf(*joined[5]->GetTransform()));

    // A move inside the tree afterwards reads the joined depths right.
    ASSERT_TRUE(c->GetTransform()->SetParent(joined[5]->GetTransform(), true));
    ExpectNearVector(c->GetTransform()->GetPosition(), before[3], "position of C after its move", 3);
    EXPECT_EQ(tree.next[joined[5]->GetTransform()->GetNodeIndex()], c->GetTransform()->GetNodeIndex());
    DestroyObjectHierarchy(*a);
}
} // namespace
