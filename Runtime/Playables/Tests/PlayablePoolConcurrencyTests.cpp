#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
// Handle nodes and port records are taken and given back from job threads
// (graph preparation, controller rewiring) while the main thread does the same.
TEST(PlayablePoolConcurrencyTest, ThreadsShareHandleAndPortPools)
{
    PlayableGraphRegistry& registry = *GetPlayableGraphRegistry();
    PlayableHandlePool pool;
    const int inUseBefore = registry.GetPortsInUse(2);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> stale(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    PlayableHandleNode* node = pool.Acquire(&stale);
                    const PlayableHandle handle{node, node->version};
                    PlayablePorts* ports = registry.AcquirePorts(2);
                    ports->inputs.PushBack(PlayablePortEntry{1.0f, nullptr});
                    registry.ReleasePorts(ports);
                    pool.Release(node);
                    // A released node never answers an old handle.
                    stale[size_t(t)] += IsHandleValid(handle) ? 0 : 1;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(stale[size_t(t)], kRounds);
    EXPECT_EQ(registry.GetPortsInUse(2), inUseBefore);
}
} // namespace
