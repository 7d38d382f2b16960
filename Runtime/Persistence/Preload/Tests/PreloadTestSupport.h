/*
 * Gives the preload tests a hand-moved clock and an operation with scripted steps, so that order
 * and timing can be checked without real loading. The operation's armed steps move the clock by
 * configured amounts, while performing, integrating and destruction are also written to a journal
 * that threads may share. The journal is held by reference and written to by the destructor, so it
 * must outlive the operation.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"

// A clock the tests move by hand, in nanosecond ticks.
class ManualPreloadClock final : public PreloadClockInterface
{
public:
    ManualPreloadClock() : m_Install(PreloadClockSeam(), this) {}

    // The clock runs at 1000000000 ticks per second, so one millisecond is 1000000 ticks and a
    // step of 5 ms adds 5000000.
    static void AdvanceMilliseconds(int64_t ms) { s_Ticks.fetch_add(ms * 1000000, std::memory_order_relaxed); }
    int64_t GetTimeTicks() override { return s_Ticks.load(std::memory_order_relaxed); }
    int64_t GetTicksPerSecond() override { return 1000000000; }

private:
    // Shared by all clock objects and not reset by a new one, so a test can rely on differences
    // between readings but not on a start at zero.
    static inline std::atomic<int64_t> s_Ticks{0};
    ScopedSeamInstall<PreloadClockInterface> m_Install;
};

// An operation whose every step is scripted by the test and recorded in a
// shared journal ("perform:name", "integrate:name", ...).
class ScriptedOperation : public AsyncOperation
{
public:
    struct Journal
    {
        std::mutex mutex;
        std::vector<std::string> entries;
        void Add(const std::string& entry)
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(entry);
        }
        std::vector<std::string> Entries()
        {
            // The copy is made under the lock, so a test can walk the result while another thread
            // still adds entries.
            std::lock_guard<std::mutex> lock(mutex);
            return entries;
        }
    };

    ScriptedOperation(MemoryLabel label, Journal& journal, std::string name)
        : AsyncOperation(label), m_Journal(journal), m_Name(std::move(name))
    {
    }
    ~ScriptedOperation() override { m_Journal.Add("destroy:" + m_Name); }

    void Perform() override
    {
        m_Journal.Add("perform:" + m_Name);
        ManualPreloadClock::AdvanceMilliseconds(performMs);
    }
    bool UpdatePreloading(int32_t budgetMs) override
    {
        if (!armed.load())
            return false;
        lastBudget = budgetMs;
        priorityDuringStep = GetPreloadQueue().GetPriority();
        ManualPreloadClock::AdvanceMilliseconds(stepMs);
        // With 3, the armed steps leave 2, 1 and 0 and the third reports finished. The count then
        // stays at 0, so further steps report finished too.
        return stepsBeforeFinished <= 0 || --stepsBeforeFinished == 0;
    }
    void IntegrateMainThread() override
    {
        m_Journal.Add("integrate:" + m_Name);
        ManualPreloadClock::AdvanceMilliseconds(integrateMs);
    }
    bool GetAllowSceneActivation() const override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool CanProceedWithoutIntegration() override { return canProceed; }
    void ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs) override
    {
        timing = {threadedMs, integrationMs, mainThreadMs, totalMs};
    }

    int64_t performMs = 0;
    int64_t stepMs = 0;
    int64_t integrateMs = 0;
    int stepsBeforeFinished = 0;
    std::atomic<bool> allowActivation{true};
    // Unarmed, main-thread steps do nothing and report "not finished".
    std::atomic<bool> armed{true};
    bool mustComplete = false;
    bool canProceed = true;
    // Stays at -1 until the first armed step, which tells a test whether such a step ran.
    int32_t lastBudget = -1;
    int32_t priorityDuringStep = -1;
    std::vector<float> timing;

private:
    Journal& m_Journal;
    std::string m_Name;
};

// Waits (without a time limit: the test runner's timeout guards a hang)
// until the operation's threaded part has finished.
void WaitForThreadedPart(const AsyncOperation& operation);
