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
    {
        operations.push_back(Scenes().LoadSceneAsync(("Queued" + std::to_string(i)).c_str(), -1, true, false));
        ASSERT_NE(operations.back(), nullptr);
    }
    PreloadQueue& queue = GetPreloadQueue();
    // Scripts read the progress while the preload thread writes it: it grows
    // within 0 to 1 (the last object's share and the fixed 0.9 after it may
    // differ in their last bit).
    std::vector<float> progress(kScenes, 0.0f);
    while (queue.IsLoadingAnything())
    {
        for (int i = 0; i < kScenes; ++i)
        {
            const float now = operations[i]->GetProgress();
            EXPECT_GE(now + 1e-6f, progress[i]);
            EXPECT_LE(now, 1.0f);
            progress[i] = now;
        }
        queue.UpdateTimeSlice();
    }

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
