// The job system against oneTBB with the same number of threads doing the
// work: our main queue with N - 1 workers plus the main thread, which runs
// jobs while it waits, against a oneTBB arena of N (N - 1 workers plus the
// main thread). N is one less than half the machine's cores, at most 8 and
// at least 2, or the cores the rest of the machine leaves free when that is
// fewer: on an oversubscribed machine the two sides' waits (spinning,
// yielding, sleeping) meet other programs' threads differently, and the
// ratio followed the machine's load instead of the schedulers; and how
// evenly a split shares the work depends on N, so a quiet run and one beside
// a build taking up to half the cores measure at the same N. The thread
// count is part of each case's name.

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kMostThreads = 8;
constexpr int kGroupJobs = 10000;
constexpr size_t kLoopItems = 1000000;
// The minimum share of one job of the parallel loop.
constexpr int kMinimumItemsPerJob = 1024;
// The finer split of the second loop case: eight jobs per thread of the most.
constexpr int kFineJobs = 64;

// Both sides' thread count, fixed when the cases are registered.
int Threads()
{
    static const int threads = std::clamp(std::min(Bench::OnlineCores() / 2 - 1, Bench::FreeCores()), 2, kMostThreads);
    return threads;
}

// Our main queue: Threads() - 1 workers, started on first use and stopped
// when the program ends.
void EnsureJobSystem()
{
    static const bool started = []
    {
        InitializeJobSystem(Threads());
        Bench::AtEnd(ShutdownJobSystem);
        return true;
    }();
    (void)started;
}

tbb::task_arena& Arena()
{
    static tbb::global_control limit(tbb::global_control::max_allowed_parallelism, Threads());
    static tbb::task_arena arena(Threads());
    return arena;
}

void EmptyJob(void*) {}

// The real work of the loop: one spherical interpolation per item.
struct LoopWork
{
    std::vector<Quaternionf> from, to;
    std::vector<Quaternionf> out = std::vector<Quaternionf>(kLoopItems);

    LoopWork()
    {
        Bench::Random random(31);
        for (int i = 0; i < 1024; ++i)
        {
            from.push_back(Normalize(
                Quaternionf(random.Unit() - 0.5f, random.Unit() - 0.5f, random.Unit() - 0.5f, random.Unit() - 0.5f)));
            to.push_back(Normalize(
                Quaternionf(random.Unit() - 0.5f, random.Unit() - 0.5f, random.Unit() - 0.5f, random.Unit() - 0.5f)));
        }
    }

    void Run(size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i)
            out[i] = Slerp(from[i & 1023], to[(i * 7) & 1023], static_cast<float>(i & 255) * (1.0f / 255.0f));
    }
};

LoopWork& Work()
{
    static LoopWork work;
    return work;
}

struct RangeJobs
{
    BlockRange ranges[kFineJobs > kMaxBlockRanges ? kFineJobs : kMaxBlockRanges];
    LoopWork* work;
};

void RunRange(void* userData, unsigned index)
{
    RangeJobs& jobs = *static_cast<RangeJobs*>(userData);
    const BlockRange& range = jobs.ranges[index];
    jobs.work->Run(static_cast<size_t>(range.startIndex), static_cast<size_t>(range.startIndex + range.rangeSize));
}

void OurEmptyJob(benchmark::State& state)
{
    EnsureJobSystem();
    for (auto _ : state)
    {
        JobGroupHandle fence;
        SubmitJob(fence, EmptyJob, nullptr);
        WaitForJobGroup(fence);
    }
    state.SetItemsProcessed(state.iterations());
}

void TbbEmptyJob(benchmark::State& state)
{
    Arena().execute(
        [&]
        {
            tbb::task_group group;
            for (auto _ : state)
            {
                group.run([] {});
                group.wait();
            }
        });
    state.SetItemsProcessed(state.iterations());
}

void OurJobGroup(benchmark::State& state)
{
    EnsureJobSystem();
    std::vector<JobArrayEntry> jobs(kGroupJobs, JobArrayEntry{EmptyJob, nullptr});
    for (auto _ : state)
    {
        JobGroupHandle fence;
        SubmitJobArray(fence, jobs.data(), kGroupJobs);
        WaitForJobGroup(fence);
    }
    state.SetItemsProcessed(state.iterations() * kGroupJobs);
}

void TbbJobGroup(benchmark::State& state)
{
    Arena().execute(
        [&]
        {
            tbb::task_group group;
            for (auto _ : state)
            {
                for (int i = 0; i < kGroupJobs; ++i)
                    group.run([] {});
                group.wait();
            }
        });
    state.SetItemsProcessed(state.iterations() * kGroupJobs);
}

// The loop split by the engine's job-count rule (at most 16 ranges), or into
// a fixed number of ranges.
void OurParallelFor(benchmark::State& state, int fixedJobs)
{
    EnsureJobSystem();
    RangeJobs jobs;
    jobs.work = &Work();
    const int items = static_cast<int>(kLoopItems);
    const int count = fixedJobs > 0 ? ConfigureBlockRanges(jobs.ranges, items, fixedJobs)
                                    : CalculateJobCountForItems(jobs.ranges, items, kMinimumItemsPerJob);
    for (auto _ : state)
    {
        JobGroupHandle fence;
        SubmitParallelJob(fence, RunRange, &jobs, count, nullptr);
        WaitForJobGroup(fence);
    }
    state.counters["jobs"] = count;
}

void TbbParallelFor(benchmark::State& state)
{
    LoopWork& work = Work();
    Arena().execute(
        [&]
        {
            for (auto _ : state)
            {
                tbb::parallel_for(tbb::blocked_range<size_t>(0, kLoopItems),
                                  [&](const tbb::blocked_range<size_t>& r) { work.Run(r.begin(), r.end()); });
            }
        });
}

// The loop on one thread, reported divided by the thread count: the time a
// perfectly linear speed-up would reach.
void LinearParallelFor(benchmark::State& state)
{
    LoopWork& work = Work();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work.Run(0, kLoopItems);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / Threads());
    }
}

const bool s_Registered = []
{
    const std::string threads = ", " + std::to_string(Threads()) + " threads";
    const std::string empty = "jobs: schedule + complete one empty job" + threads;
    Bench::Register(empty, Bench::kOurs, OurEmptyJob);
    Bench::Register(empty, "oneTBB task_group", TbbEmptyJob, "<= 2.0");

    const std::string group = "jobs: group of 10,000 empty jobs, per job" + threads;
    Bench::Register(group, Bench::kOurs, OurJobGroup);
    Bench::Register(group, "oneTBB task_group", TbbJobGroup, "<= 2.0");

    // 1,000,000 items of about 23 ns each: a loop of over 20 ms on one thread.
    const std::string linear = "linear (serial over " + std::to_string(Threads()) + ")";
    const std::string loop = "jobs: parallel-for 1M items, engine split" + threads;
    Bench::Register(loop, Bench::kOurs, [](benchmark::State& state) { OurParallelFor(state, 0); });
    Bench::Register(loop, "oneTBB parallel_for", TbbParallelFor);
    Bench::Register(loop, linear, LinearParallelFor, "<= 1.1 (90 % of linear)", true);
    const std::string fine = "jobs: parallel-for 1M items, 64 ranges" + threads;
    Bench::Register(fine, Bench::kOurs, [](benchmark::State& state) { OurParallelFor(state, kFineJobs); });
    Bench::Register(fine, "oneTBB parallel_for", TbbParallelFor);
    Bench::Register(fine, linear, LinearParallelFor, "<= 1.1 (90 % of linear)", true);
    // Every case here runs on the worker threads.
    for (const std::string& name : {empty, group, loop, fine})
        Bench::MarkParallel(name);
    return true;
}();
} // namespace
