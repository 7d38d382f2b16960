#pragma once

#include <deque>
#include <mutex>
#include <utility>

class JobScheduler;

// The work queue of the cloud services: what the session container and the
// data dispatcher hand over runs as jobs here.
class CloudJobQueue
{
public:
    using JobFunction = void (*)(void* userData);

    virtual bool Initialize() = 0;
    virtual bool Shutdown() = 0;
    virtual bool ScheduleJob(JobFunction function, void* userData) = 0;
    virtual ~CloudJobQueue() = default;
};

// One worker thread ("Worker Thread" of the queue "CloudJobScheduler") at
// below-normal priority. Jobs run one at a time in the order they were
// scheduled: each submitted job takes the oldest entry of a FIFO of its own,
// so the order holds whatever order the job system starts them in.
class CloudJobScheduler : public CloudJobQueue
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already initialised.
    bool Initialize() override;
    // Runs what is queued, then stops and joins the worker; false when not initialised.
    bool Shutdown() override;
    // False (and nothing runs) while not initialised.
    bool ScheduleJob(JobFunction function, void* userData) override;

    bool IsInitialized() const { return m_Initialized; }

private:
    static void RunOldest(void* scheduler);

    bool m_Initialized = false;
    JobScheduler* m_Queue = nullptr;
    std::mutex m_Lock;
    std::deque<std::pair<JobFunction, void*>> m_Jobs;
};
