/*
 * Runs jobs in order on a single worker. ScheduleJob appends an entry to m_Jobs and submits
 * RunOldest, which takes whatever entry is then at the front; m_Lock guards the list between the
 * two threads.
 */
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"

#include "Runtime/Foundation/Jobs/JobScheduler.h"

namespace
{
constexpr size_t kWorkerStackSize = 0x8000;
constexpr int kBelowNormalPriority = 1;
constexpr int kSchedulerFlags = 2;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
}

bool CloudJobScheduler::Initialize()
{
    if (m_Initialized)
        return false;
    m_Queue = new JobScheduler(1, kWorkerStackSize, -1, kSchedulerFlags, "CloudJobScheduler", "Worker Thread");
    m_Queue->SetPriority(kBelowNormalPriority);
    m_Initialized = true;
    return true;
}

bool CloudJobScheduler::Shutdown()
{
    if (!m_Initialized)
        return false;
    // Cleared ahead of the drain, so ScheduleJob refuses new work while the queued jobs still run.
    m_Initialized = false;
    m_Queue->Shutdown(JobScheduler::kQuitWhenIdle);
    delete m_Queue;
    m_Queue = nullptr;
    // Jobs the worker did not reach (none after a draining stop) are dropped.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Jobs.clear();
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunction function, void* userData)
{
    if (!m_Initialized || function == nullptr)
        return false;
    {
        // The entry has to be in the list before the submit: the worker may start RunOldest at
        // once and would otherwise find nothing.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Jobs.emplace_back(function, userData);
    }
    m_Queue->SubmitGroup(&RunOldest, this, m_Queue->GetDefaultDependency(), 0);
    return true;
}

void CloudJobScheduler::RunOldest(void* scheduler)
{
    CloudJobScheduler& self = *static_cast<CloudJobScheduler*>(scheduler);
    std::pair<JobFunction, void*> job;
    {
        std::lock_guard<std::mutex> lock(self.m_Lock);
        if (self.m_Jobs.empty())
            return;
        job = self.m_Jobs.front();
        self.m_Jobs.pop_front();
    }
    // Called with the lock released, so callers can go on scheduling during a long job.
    job.first(job.second);
}
