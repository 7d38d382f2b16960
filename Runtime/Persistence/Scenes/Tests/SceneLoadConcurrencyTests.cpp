#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"

namespace
{
class SceneLoadConcurrencyTest : public SceneTestBase
{
};

// Several loads queued at once: the preload thread reads one scene while the
// main thread integrates the one before it.
TEST_F(SceneLoadConcurrencyTest, QueuedLoadsIntegrateInOrderWhileLaterOnesAreRead)
{
    const int kScenes = 4;
    for (int i = 0; i < kScenes; ++i)
    {
        const std::string name = "Queued" + std::to_string(i);
        AddBuildScene("Assets/" + name + ".sorvi");
        SceneFileBuilder scene;
        GameObject& root = scene.AddGameObject((name + "_Root").c_str());
        for (int child = 0; child < 20; ++child)
            scene.AddGameObject((name + "_Child").c_str(), &root);
        scene.AddObject<RenderSettings>();
        WriteBuildSceneFiles(i, scene);
    }
    std::vector<AsyncOperation*> operations;
    for (int i = 0; i < kScenes; ++i)
        operations.push_back(Scenes().LoadSceneAsync(("Queued" + std::to_string(i)).c_str(), -1, true, false));
    PreloadQueue& queue = GetPreloadQueue();
    while (queue.IsLoadingAnything())
        queue.UpdateTimeSlice();

    for (int i = 0; i < kScenes; ++i)
    {
        ASSERT_NE(operations[i], nullptr);
        EXPECT_TRUE(operations[i]->IsDone());
        operations[i]->Release();
        const std::string name = "Queued" + std::to_string(i);
        SceneRecord* scene = Scenes().GetSceneByName(name.c_str());
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->IsLoaded());
        GameObject* root = FindGameObject((name + "_Root").c_str());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetTransform()->GetScene(), scene);
        EXPECT_EQ(root->GetTransform()->GetChildrenCount(), 20u);
    }
    EXPECT_EQ(Scenes().GetActiveScene(), Scenes().GetSceneByName("Queued0"));
}
} // namespace
