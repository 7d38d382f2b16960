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
