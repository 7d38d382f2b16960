/*
 * Runs graphics jobs on several threads and checks what the real device receives once the worker
 * has replayed them. ExecuteAsync gives the jobs devices of their own to record on; their commands
 * must come out in list order, ahead of what the client records afterwards. Finish is the point
 * after which a test may read the real device's log and checksums, since until then the jobs and
 * the worker may still be running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"
#include "Runtime/GfxDevice/Tests/FixedGfxDeviceHost.h"
#include "Runtime/GfxDevice/threaded/Tests/ThreadedTestSupport.h"

namespace
{
struct DrawJob : GraphicsJobRecord
{
    int32_t vertexCount = 0;
    int32_t draws = 1;
    // Points at a flag that another job of the same batch sets; null means the job does not wait.
    std::atomic<bool>* waitFor = nullptr;
    std::atomic<bool>* done = nullptr;
    int32_t Complete() override { return 0; }
};

void RunDrawJob(GraphicsJobRecord* record, void*)
{
    auto* job = static_cast<DrawJob*>(record);
    // The first job finishes last: it waits (bounded) for the second.
    for (int i = 0; job->waitFor != nullptr && !job->waitFor->load() && i < 2000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < job->draws; ++i)
        record->device->DrawNullGeometry(0, job->vertexCount, 1);
    if (job->done != nullptr)
        job->done->store(true);
}

class GfxJobDevicesConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeJobSystem(4);
        m_Host.emplace();
        m_Host->processorCount = 4;
        m_Host->graphicsJobs = true;
        m_Client = MakeClient(kGfxCreateThreaded);
        ASSERT_NE(m_Client, nullptr);
        m_Real = ScopedTestRealDevice::Last();
        // The worker is drained before the log is cleared, because it writes to that log too;
        // clearing earlier would race with it.
        m_Client->Finish();
        m_Real->ClearLog();
    }
    void TearDown() override
    {
        // Teardown reverses the set-up: the device goes while the host and the job system it was
        // created with still exist.
        DeleteGfxDevice(m_Client);
        m_Host.reset();
        ShutdownJobSystem();
    }

    std::optional<FixedGfxDeviceHost> m_Host;
    ScopedTestRealDevice m_Creator;
    ThreadedGfxDevice* m_Client = nullptr;
    TestRealDevice* m_Real = nullptr;
};

TEST_F(GfxJobDevicesConcurrencyTest, JobsFinishingInReverseOrderReplayInListOrder)
{
    std::atomic<bool> secondDone{false};
    DrawJob first;
    first.vertexCount = 100;
    first.waitFor = &secondDone;
    DrawJob second;
    second.vertexCount = 200;
    second.done = &secondDone;
    GraphicsJobRecord* records[2] = {&first, &second};
    m_Client->ExecuteAsync(2, &RunDrawJob, records, nullptr, nullptr);
    m_Client->DrawNullGeometry(0, 300, 1);
    m_Client->Finish();
    // The second job finishes recording first, yet its 200 must follow the 100, and the client's
    // own 300 comes last although the jobs may still have been running when it was recorded.
    const std::vector<std::string> expected = {"DrawNullGeometry(0, 100, 1)", "DrawNullGeometry(0, 200, 1)",
                                               "DrawNullGeometry(0, 300, 1)"};
    std::vector<std::string> draws;
    for (const std::string& line : m_Real->GetLog())
        if (line.rfind("DrawNullGeometry", 0) == 0)
            draws.push_back(line);
    EXPECT_EQ(draws, expected);
    EXPECT_TRUE(secondDone.load());
    EXPECT_EQ(GetGfxJobDeviceCount(), 2);
}

TEST_F(GfxJobDevicesConcurrencyTest, LongJobContinuesInFurtherChunksAndDevicesAreReused)
{
    DrawJob job;
    job.vertexCount = 6;
    job.draws = 30000; // several chunks of 128 KiB
    GraphicsJobRecord* records[1] = {&job};
    for (int round = 0; round < 2; ++round)
    {
        m_Client->ExecuteAsync(1, &RunDrawJob, records, nullptr, nullptr);
        m_Client->Finish(); // the worker has handed the job device back
    }
    // Two rounds of 30000 draws; a draw lost or repeated at a chunk switch would change the sum.
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 60000);
    EXPECT_EQ(GetGfxJobDeviceCount(), 1) << "the second round reuses the first job's device";
    EXPECT_GT(GetCommandChunkPool().GetFreeChunkCount(), 0u) << "chunks the worker left went back to the pool";
}

// Draws and uploads of every size on a job ring while the worker reads it:
// the chunk switches in the middle of the draws and before the uploads keep
// the reader in step.
void RunUploadJob(GraphicsJobRecord* record, void* userData)
{
    const auto* texels = static_cast<const std::vector<uint8_t>*>(userData);
    // 64 KiB and one byte more test both sides of a size limit, 200 KiB is larger than a 128 KiB
    // chunk, and the last size is a full MiB.
    for (size_t size : {size_t{16}, size_t{64 * 1024}, size_t{64 * 1024 + 1}, size_t{200 * 1024}, texels->size()})
    {
        for (int i = 0; i < 3000; ++i)
            record->device->DrawNullGeometry(0, i, 1);
        record->device->UploadTexture2D(DeviceTextureId{1}, 2, texels->data(), size, 4, 4, 4, 1, 0, 0, 0);
    }
}

TEST_F(GfxJobDevicesConcurrencyTest, UploadsOnJobRingsArriveIntact)
{
    std::vector<uint8_t> texels(1024 * 1024);
    // i * 7 alone repeats after 256 bytes; i >> 10 moves the pattern on by one per KiB, so byte 0
    // is 0 and byte 1024 is 1. A piece copied from the neighbouring KiB therefore does not match.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
    DrawJob jobs[2];
    GraphicsJobRecord* records[2] = {&jobs[0], &jobs[1]};
    m_Client->ExecuteAsync(2, &RunUploadJob, records, &texels, nullptr);
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 2 * 5 * 3000);
    // Two jobs with five uploads each. In list order the second job's sizes follow the first's, so
    // checksum 7 belongs to size 7 % 5 = 2, which is 64 KiB + 1.
    ASSERT_EQ(m_Real->checksums.size(), 10u);
    const size_t sizes[5] = {16, 64 * 1024, 64 * 1024 + 1, 200 * 1024, texels.size()};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(m_Real->checksums[i], TestRealDevice::Checksum(texels.data(), sizes[i % 5])) << i;
}

TEST_F(GfxJobDevicesConcurrencyTest, WithoutGraphicsJobsTheBaseRunsTheJobsHere)
{
    // Switched off after the client exists, so the setting has to be read when the jobs are
    // executed; an unchanged device count shows that no job device was made.
    m_Host->graphicsJobs = false;
    DrawJob job;
    job.vertexCount = 9;
    GraphicsJobRecord* records[1] = {&job};
    const int32_t before = GetGfxJobDeviceCount();
    m_Client->ExecuteAsync(1, &RunDrawJob, records, nullptr, nullptr);
    m_Client->Finish();
    EXPECT_EQ(GetGfxJobDeviceCount(), before);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1);
}
} // namespace

// The render loops' job records free themselves in their completion: the
// job's runner lets go of the record before it completes it.
TEST_F(GfxJobDevicesConcurrencyTest, ARecordFreedByItsCompletionIsNotTouchedAfter)
{
    struct SelfFreeing final : GraphicsJobRecord
    {
        std::atomic<int>* released;
        explicit SelfFreeing(std::atomic<int>* counter) : released(counter) {}
        int32_t Complete() override
        {
            // Counts a record only if the runner has already cleared its device pointer. After
            // delete this the runner must not read or write the record again.
            if (device == nullptr)
                released->fetch_add(1);
            delete this;
            return 0;
        }
    };
    std::atomic<int> released{0};
    GraphicsJobRecord* records[2] = {new SelfFreeing(&released), new SelfFreeing(&released)};
    m_Client->ExecuteAsync(
        2, [](GraphicsJobRecord*, void*) {}, records, nullptr, nullptr);
    m_Client->Finish();
    EXPECT_EQ(released.load(), 2);
}
