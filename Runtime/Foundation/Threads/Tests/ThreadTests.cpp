#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>
#include <pthread.h>
#include <sys/resource.h>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
void* ReturnUserDataPlusOne(void* data)
{
    return static_cast<char*>(data) + 1;
}

int NiceOfCallingThread()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadID()));
}

// A thread body that answers questions about itself one at a time, so the
// test observes the running thread without timing assumptions.
struct Probe
{
    Semaphore ask;
    Semaphore answered;
    std::atomic<bool> finish{false};
    int nice = 0;
    char systemName[32] = {};
    ThreadId id = 0;
    Thread* self = nullptr;

    static void* Body(void* p)
    {
        Probe* probe = static_cast<Probe*>(p);
        for (;;)
        {
            probe->ask.WaitForSignal();
            if (probe->finish)
                return nullptr;
            probe->nice = NiceOfCallingThread();
            pthread_getname_np(pthread_self(), probe->systemName, sizeof(probe->systemName));
            probe->id = GetCurrentThreadID();
            probe->answered.Signal();
        }
    }
    void Query()
    {
        ask.Signal();
        answered.WaitForSignal();
    }
    void Stop(Thread& thread)
    {
        finish = true;
        ask.Signal();
        thread.WaitForExit();
    }
};
} // namespace

TEST(ThreadConcurrencyTest, RunPassesUserDataAndJoinClearsRunning)
{
    Probe probe;
    Thread thread;
    EXPECT_EQ(thread.GetThreadId(), 0u);
    ASSERT_TRUE(thread.Run(&Probe::Body, &probe));
    EXPECT_TRUE(thread.IsRunning());
    probe.Query();
    EXPECT_EQ(probe.id, thread.GetThreadId()); // known as soon as Run returns
    EXPECT_NE(probe.id, GetCurrentThreadID());
    EXPECT_FALSE(thread.IsCurrentThread());
    probe.Stop(thread);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadId(), 0u);
}

TEST(ThreadConcurrencyTest, RunIsRefusedWhileThePreviousThreadStillRuns)
{
    Probe probe;
    Thread thread;
    ASSERT_TRUE(thread.Run(&Probe::Body, &probe));
    EXPECT_FALSE(thread.Run(&ReturnUserDataPlusOne, nullptr));
    // Let the body return without joining it: the next Run releases it.
    probe.finish = true;
    probe.ask.Signal();
    while (thread.IsRunning())
        ThreadSleep(0);
    char data[2];
    EXPECT_TRUE(thread.Run(&ReturnUserDataPlusOne, data));
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadConcurrencyTest, NeverStartedThreadJoinsAtOnce)
{
    Thread thread;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled()); // only a running thread is asked to quit
}

// A stack size is what the thread's own frames get: the thread-local blocks
// the system places in the stack come on top of it.
// An owner that destroys its Thread without WaitForExit waits for the entry
// to end instead of leaving it running on the freed object.
TEST(ThreadConcurrencyTest, DestroyingAThreadThatWasNotJoinedJoinsIt)
{
    struct Work
    {
        std::atomic<bool> go{false};
        std::atomic<bool> finished{false};
    } work;
    Thread* thread = new Thread();
    ASSERT_TRUE(thread->Run(
        [](void* data) -> void*
        {
            Work& w = *static_cast<Work*>(data);
            while (!w.go.load())
                ThreadSleep(0.0005);
            ThreadSleep(0.02);
            w.finished.store(true);
            return nullptr;
        },
        &work));
    work.go.store(true);
    delete thread;
    EXPECT_TRUE(work.finished.load());
}

TEST(ThreadConcurrencyTest, AStackSizeIsLeftForTheThreadsOwnFrames)
{
    constexpr size_t kAsked = 64 * 1024;
    Thread thread;
    size_t below = 0;
    ASSERT_TRUE(thread.Run(
        [](void* out) -> void*
        {
            pthread_attr_t attributes;
            void* low = nullptr;
            size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0)
            {
                pthread_attr_getstack(&attributes, &low, &size);
                pthread_attr_destroy(&attributes);
            }
            char here = 0;
            *static_cast<size_t*>(out) = low != nullptr ? size_t(&here - static_cast<char*>(low)) : 0;
            return nullptr;
        },
        &below, kAsked));
    thread.WaitForExit();
    // The frames of the thread's start take a little of it.
    EXPECT_GE(below, kAsked - 4096);
}

TEST(ThreadConcurrencyTest, WaitForExitWithSignalQuitEndsAPollingLoop)
{
    Thread thread;
    thread.Run(
        [](void* t) -> void*
        {
            while (!static_cast<Thread*>(t)->IsQuitSignaled())
                ThreadSleep(0);
            return nullptr;
        },
        &thread);
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadConcurrencyTest, JoiningItselfLogsAndReturns)
{
    LogCapture log;
    Thread thread;
    thread.SetName("Loader");
    thread.Run(
        [](void* t) -> void*
        {
            static_cast<Thread*>(t)->WaitForExit();
            return nullptr;
        },
        &thread);
    thread.WaitForExit();
    std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "***Thread 'Loader' tried to join itself!***");
}

TEST(ThreadConcurrencyTest, SystemNameIsCutTo15CharactersEngineNameKeptWhole)
{
    const char* name = "AsyncReadManagerThread";
    Probe probe;
    Thread thread;
    thread.SetName(name);
    thread.Run(&Probe::Body, &probe);
    probe.Query();
    EXPECT_STREQ(probe.systemName, "AsyncReadManage");
    EXPECT_EQ(thread.GetName(), name);
    probe.Stop(thread);
}

TEST(ThreadConcurrencyTest, StoredPriorityIsAppliedAtStartAndChangesApplyWhileRunning)
{
    const int base = NiceOfCallingThread();
    if (base > 9)
        GTEST_SKIP() << "the process already runs at a very low priority";
    Probe probe;
    Thread thread;
    thread.SetPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), Thread::kBelowNormalPriority);
    thread.Run(&Probe::Body, &probe);
    probe.Query();
    EXPECT_EQ(probe.nice, base + 5);
    // Lowering a running thread's priority needs no privilege.
    thread.SetPriority(Thread::kLowPriority);
    probe.Query();
    EXPECT_EQ(probe.nice, base + 10);
    // Values without a meaning are stored only.
    thread.SetPriority(7);
    probe.Query();
    EXPECT_EQ(probe.nice, base + 10);
    EXPECT_EQ(thread.GetPriority(), 7);
    probe.Stop(thread);
}

TEST(ThreadTest, MainThreadIsTheRecordedOne)
{
    ThreadId saved = MainThreadID.load();
    CurrentThread::SetAsMainThread();
    EXPECT_TRUE(CurrentThread::IsMainThread());
    bool otherIsMain = true;
    Thread thread;
    thread.Run(
        [](void* r) -> void*
        {
            *static_cast<bool*>(r) = CurrentThread::IsMainThread();
            return nullptr;
        },
        &otherIsMain);
    thread.WaitForExit();
    EXPECT_FALSE(otherIsMain);
    MainThreadID.store(saved);
}

TEST(ThreadTest, SleepTruncatesToWholeMilliseconds)
{
    struct Case
    {
        double seconds;
        int64_t ms;
    };
    const Case cases[] = {
        {0.0009, 0}, {0.001, 1},        {static_cast<double>(0.01f), 9}, // the single-precision 0.01 is just below 0.01
        {0.2, 200},  {1.5, 1500},       {0.0, 0},
        {-1.0, 0},   {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreadSleepMilliseconds(c.seconds), c.ms) << c.seconds;
}

namespace
{
std::string SystemNameOfThread(ThreadId id)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/task/%d/comm", static_cast<int>(id));
    char name[32] = {};
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return std::string();
    const size_t read = fread(name, 1, sizeof(name) - 1, file);
    fclose(file);
    std::string text(name, read);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

// Threads started together come up together: once WaitUntilStarted returns
// each has published its own id and system name, before any of them was
// allowed to go on, and one still running refuses a second Start.
TEST(ThreadConcurrencyTest, StartedThreadsAreNamedAndKnownOnceWaitedFor)
{
    constexpr int kCount = 6;
    Probe probes[kCount];
    Thread threads[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        threads[i].SetName("StartedTogether");
        ASSERT_TRUE(threads[i].Start(&Probe::Body, &probes[i]));
    }
    EXPECT_FALSE(threads[0].Start(&ReturnUserDataPlusOne, nullptr));
    for (Thread& thread : threads)
        thread.WaitUntilStarted();
    for (int i = 0; i < kCount; ++i)
    {
        const ThreadId id = threads[i].GetThreadId();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(SystemNameOfThread(id), "StartedTogether");
        for (int j = 0; j < i; ++j)
            EXPECT_NE(threads[j].GetThreadId(), id);
    }
    for (int i = 0; i < kCount; ++i)
    {
        probes[i].Query();
        EXPECT_EQ(probes[i].id, threads[i].GetThreadId());
        probes[i].Stop(threads[i]);
    }
    Thread never;
    never.WaitUntilStarted(); // nothing started: returns at once
    EXPECT_EQ(never.GetThreadId(), 0u);
}
