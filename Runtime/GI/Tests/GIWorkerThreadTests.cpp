/*
 * Tests the threads that carry GI work, from the choice of their number to a full solve driven by
 * HLRTManager. A group is started and given one TaskEntry per thread, and the threads pull items
 * from the shared task until it answers false or the cancellation says stop. RunTaskOnAllThreads
 * has to block until the threads are done with the task, since the tasks live on the caller's
 * stack and their counts are read right after the call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "Runtime/GI/Realtime/EnlightenWorkerGroup.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Tools/GI/GIDataWriter.h"

namespace
{
// Counts the items executed; answers false after itemCount items.
class CountingTask : public Enlighten::ITask
{
public:
    explicit CountingTask(int items) : m_Items(items) {}
    bool ExecuteNextItem(int32_t) override
    {
        // fetch_add returns the old value, so with 100 items the numbers 0 to 99 are handed out
        // once each, whichever thread asks. Threads that draw 100 or more stop, so m_Next runs
        // past m_Items and executed has to be counted apart.
        if (m_Next.fetch_add(1) >= m_Items)
            return false;
        executed.fetch_add(1);
        return true;
    }
    std::atomic<int> executed{0};

private:
    int m_Items;
    std::atomic<int> m_Next{0};
};

class StopAtOnce : public Enlighten::ICancellation
{
public:
    bool ShouldStop() const override { return true; }
};
} // namespace

TEST(GIWorkerConcurrencyTest, ThreadCountFollowsCpuUsage)
{
    // The default checked next applies only while no settings object exists.
    ASSERT_EQ(GetLightmapSettings(), nullptr);
    EXPECT_EQ(GetGIWorkerThreadCount(8), 2); // 25 % without lightmap settings
    // Columns are processors, percent and expected threads. Fractions are cut off, as in 3 * 0.99
    // = 2.97 to 2, and the result stays between 1 and the processor count.
    const int cases[][3] = {{8, 100, 8}, {8, -5, 1}, {8, 0, 1}, {8, 150, 8}, {8, 50, 4}, {1, 25, 1}, {3, 99, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGIWorkerThreadCountForUsage(c[0], c[1]), c[2]) << c[0] << " processors at " << c[1] << " %";
}

TEST(GIWorkerConcurrencyTest, StartingTwiceLeavesThreadCountThreads)
{
    EnlightenWorkerGroup group(3);
    group.Start();
    group.Start();
    // The second Start must add no threads: 3, not 6.
    EXPECT_EQ(group.GetRunningThreadCount(), 3);
    CountingTask task(100);
    Enlighten::TaskEntry entries[3];
    for (int i = 0; i < 3; ++i)
        entries[i] = {&task, nullptr, i};
    group.RunTaskOnAllThreads(entries);
    EXPECT_EQ(task.executed.load(), 100);
    group.Stop();
    EXPECT_EQ(group.GetRunningThreadCount(), 0);
}

// Back-to-back tasks, each as short as it can be: the next task's start
// meets the worker still finishing the last one, and every item of every
// task runs exactly once.
TEST(GIWorkerConcurrencyTest, BackToBackTasksEachRunWhole)
{
    EnlightenWorkerGroup group(3);
    group.Start();
    for (int round = 0; round < 2000; ++round)
    {
        // Zero to three items for three threads, so in three rounds of four at least one thread
        // gets no item.
        CountingTask task(round % 4);
        Enlighten::TaskEntry entries[3] = {{&task, nullptr, 0}, {&task, nullptr, 1}, {&task, nullptr, 2}};
        group.RunTaskOnAllThreads(entries);
        ASSERT_EQ(task.executed.load(), round % 4) << "round " << round;
    }
    group.Stop();
}

TEST(GIWorkerConcurrencyTest, CancelledTaskStillReturns)
{
    EnlightenWorkerGroup group(2);
    group.Start();
    CountingTask task(100);
    StopAtOnce stop;
    Enlighten::TaskEntry entries[2] = {{&task, &stop, 0}, {&task, &stop, 1}};
    group.RunTaskOnAllThreads(entries);
    EXPECT_EQ(task.executed.load(), 2); // one item per thread, then the stop
}

TEST(GIWorkerConcurrencyTest, ManagerSolvesOnWorkersUntilNoWorkIsLeft)
{
    GITestSupport::KitAllocatorScope kit;
    {
        GIDataWriter::Quad floor{}, lamp{};
        const float fc[3] = {0, 0, 0}, fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
        // The edges run y then x, so u x v points down at the floor; the floor's x then y points
        // up.
        const float lc[3] = {0, 0, 1}, lu[3] = {0, 1, 0}, lv[3] = {1, 0, 0};
        std::memcpy(floor.corner, fc, 12), std::memcpy(floor.edgeU, fu, 12), std::memcpy(floor.edgeV, fv, 12);
        std::memcpy(lamp.corner, lc, 12), std::memcpy(lamp.edgeU, lu, 12), std::memcpy(lamp.edgeV, lv, 12);
        floor.outputWidth = floor.outputHeight = 2;
        lamp.emission[0] = lamp.emission[1] = lamp.emission[2] = 1.0f;
        GIDataWriter::SystemFiles files = GIDataWriter::BuildSystem({floor, lamp});
        Geo::MemoryInputStream iws(files.inputWorkspace.data(), files.inputWorkspace.size());
        Geo::MemoryInputStream rsc(files.systemCore.data(), files.systemCore.size());
        Geo::MemoryInputStream caw(files.materialData.data(), files.materialData.size());
        Enlighten::InputWorkspace* workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllBlocks);
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(rsc, 4);
        Enlighten::ClusterAlbedoWorkspaceMaterialData* materials =
            Enlighten::ReadClusterAlbedoWorkspaceMaterialData(caw);

        auto* group = new (LabelAllocAligned(sizeof(EnlightenWorkerGroup), kMemGI, 16, __FILE__, __LINE__))
            EnlightenWorkerGroup(2);
        HLRTManager* manager = HLRTManager::Create({}, group);
        ASSERT_NE(manager, nullptr);
        auto* system = dynamic_cast<AtlasedSystem*>(manager->AddSystem(nullptr, 7, workspace, core, materials));
        ASSERT_NE(system, nullptr);
        EXPECT_TRUE(manager->HasWorkLeft());
        int updates = 0;
        // The cap keeps a system that never settles from hanging the test; the check after the
        // loop then fails.
        while (manager->HasWorkLeft() && updates < 200)
        {
            manager->Update();
            ++updates;
        }
        EXPECT_FALSE(manager->HasWorkLeft());
        EXPECT_FALSE(manager->IsBusy());
        EXPECT_GT(system->GetIrradiance()[0], 0.0f);
        // The manager goes first: it was given the group and the three kit blocks, which the test
        // still has to release itself.
        manager->Release();
        group->Release();
        Enlighten::FreeInputWorkspace(workspace);
        Enlighten::FreeRadSystemCore(core);
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materials);
    }
    EXPECT_EQ(kit.Live(), 0);
}
