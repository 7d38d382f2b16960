#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Transform.h"

// A hierarchy far deeper than a walk that recursed per level could take:
// the body runs on a thread with a small stack while the test's thread waits
// for it, so the object model still has one thread at a time.
namespace
{
constexpr int kDepth = 20000;
constexpr size_t kSmallStack = 256 * 1024;

void* RunBody(void* body)
{
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

void OnSmallStack(std::function<void()> body)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(&RunBody, &body, kSmallStack));
    thread.WaitForExit();
}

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
    OnSmallStack(
        []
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
        });
}

// A stored hierarchy gets its tree when its first transform wakes: the tree
// is built from the transforms' links, at any depth.
TEST(DeepHierarchyTest, AChainLinkedAsLoadingLinksItGetsItsTree)
{
    OnSmallStack(
        []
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
            links.back()->EnsureTree();
            EXPECT_EQ(links.front()->GetHierarchyCount(), kDepth);
            EXPECT_EQ(links.front()->GetTree(), links.back()->GetTree());
            EXPECT_EQ(links.back()->GetNodeIndex(), kDepth - 1);
            EXPECT_EQ(links.front()->CountTransforms(), kDepth);
            for (size_t i = links.size(); i-- > 0;)
                DestroyObjectInstance(links[i]);
        });
}
} // namespace
