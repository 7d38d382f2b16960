/*
 * Drives PreloadQueue with scripted operations whose threaded and main-thread parts write to a
 * journal, and checks order, budgets, blocking, waiting and stopping. An operation is made, queued
 * and performed on the thread, then integrated by steps, slices or waits on the test's own thread.
 * Costs are scripted in milliseconds on a manual clock, so budgets and timings compare exactly.
 * The last two tests cover an operation completed without a queue and the conversion of clock
 * ticks.
 */
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Preload/Tests/PreloadTestSupport.h"

namespace
{
using Journal = ScriptedOperation::Journal;

// Owns the creation reference of each operation made, so a test can still inspect an operation
// after the queue has released it.
class PreloadQueueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The queue must go first: this ends its thread and drops its references. Releasing the
        // operations afterwards destroys them while the journal they write to still exists.
        DestroyPreloadQueue();
        for (ScriptedOperation* operation : m_Operations)
            operation->Release();
    }

    // The test keeps the creation reference until the end.
    ScriptedOperation& Make(const std::string& name, int32_t priority = 0)
    {
        ScriptedOperation* operation = NewRefCounted<ScriptedOperation>(kMemTest, journal, name);
        operation->SetPriority(priority);
        m_Operations.push_back(operation);
        return *operation;
    }

    // Starts the thread with a step that the unarmed operations ignore, and
    // waits for every operation's threaded part.
    void RunThreadedParts()
    {
        // Unarmed operations are not integrated by the step that starts the thread, so a test
        // begins with all threaded parts done and no integration. Call this only when every
        // operation made so far is queued, since it waits for each of them.
        for (ScriptedOperation* operation : m_Operations)
            operation->armed = false;
        // Mode 0 permits starting the thread, which is all this step is for.
        GetPreloadQueue().UpdatePreloadingSingleStep(0, 0);
        for (ScriptedOperation* operation : m_Operations)
        {
            WaitForThreadedPart(*operation);
            operation->armed = true;
        }
    }

    // Names in the order their threaded parts ran. Finding the prefix at position 0 selects the
    // entries, and 8 is the length of "perform:".
    std::vector<std::string> Performed()
    {
        std::vector<std::string> performed;
        for (const std::string& entry : journal.Entries())
            if (entry.rfind("perform:", 0) == 0)
                performed.push_back(entry.substr(8));
        return performed;
    }

    // Names in the order of integration; 10 is the length of "integrate:".
    std::vector<std::string> Integrated()
    {
        std::vector<std::string> integrated;
        for (const std::string& entry : journal.Entries())
            if (entry.rfind("integrate:", 0) == 0)
                integrated.push_back(entry.substr(10));
        return integrated;
    }

    ManualPreloadClock clock;
    Journal journal;

private:
    std::vector<ScriptedOperation*> m_Operations;
};
} // namespace

// b and d share priority 2 and b was queued first, then comes c with 1, then a and e with 0 in
// queue order. Integration repeats that start order, not the order of queueing.
TEST_F(PreloadQueueTest, ThreadedPartsRunHighestPriorityFirstThenInQueueOrder)
{
    PreloadQueue& queue = GetPreloadQueue();
    for (auto [name, priority] :
         std::vector<std::pair<std::string, int>>{{"a", 0}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 0}})
        queue.AddToQueue(&Make(name, priority));
    EXPECT_TRUE(queue.IsLoadingAnything());
    RunThreadedParts();
    EXPECT_EQ(Performed(), (std::vector<std::string>{"b", "d", "c", "a", "e"}));

    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(Integrated(), Performed());
    EXPECT_FALSE(queue.IsLoadingAnything());
}

TEST_F(PreloadQueueTest, MainThreadBudgetFollowsTheLoadingPriority)
{
    // Each main-thread step costs 1 ms on the test clock, so a slice
    // completes as many operations as its budget has milliseconds.
    const std::vector<std::pair<int32_t, int32_t>> budgets = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}};
    for (auto [priority, budget] : budgets)
        EXPECT_EQ(PreloadQueue::GetTimeBudgetForPriority(priority), budget) << priority;

    PreloadQueue& queue = GetPreloadQueue();
    EXPECT_EQ(queue.GetPriority(), Thread::kBelowNormalPriority);
    // The four slices complete 2 + 4 + 10 + 50 = 66 operations, so with 70 queued it is the budget
    // that ends each slice, not an empty queue.
    for (int i = 0; i < 70; ++i)
    {
        ScriptedOperation& operation = Make("op" + std::to_string(i));
        operation.stepMs = 1;
        queue.AddToQueue(&operation);
    }
    RunThreadedParts();
    // Still 0 here, because RunThreadedParts integrates nothing.
    size_t completed = Integrated().size();
    for (auto [priority, budget] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 4}, {2, 10}, {4, 50}})
    {
        queue.SetPriority(priority);
        queue.UpdateTimeSlice();
        const size_t now = Integrated().size();
        EXPECT_EQ(now - completed, static_cast<size_t>(budget)) << "priority " << priority;
        completed = now;
    }
}

// The first step sees the full 10 ms and uses 3, so the second is offered 7. It takes 8 and is not
// cut short, but the slice then ends.
TEST_F(PreloadQueueTest, StepsGetTheRemainingBudgetAndSlowStepsEndTheSlice)
{
    PreloadQueue& queue = GetPreloadQueue();
    queue.SetPriority(Thread::kNormalPriority); // 10 ms
    ScriptedOperation& first = Make("first");
    first.stepMs = 3;
    ScriptedOperation& second = Make("second");
    second.stepMs = 8;
    ScriptedOperation& third = Make("third");
    for (ScriptedOperation* operation : {&first, &second, &third})
        queue.AddToQueue(operation);
    RunThreadedParts();

    queue.UpdateTimeSlice();
    EXPECT_EQ(first.lastBudget, 10);
    EXPECT_EQ(second.lastBudget, 7);
    // 11 ms used: the third waits for the next frame.
    EXPECT_EQ(third.lastBudget, -1);
    EXPECT_EQ(Integrated(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(PreloadQueueTest, TimingReportsEachStageInMilliseconds)
{
    PreloadQueue& queue = GetPreloadQueue();
    // The thread is started by an operation of its own first, so that no main
    // thread step runs while the timed one's threaded part moves the clock.
    ScriptedOperation& starter = Make("starter");
    queue.AddToQueue(&starter);
    // Once this loop ends the thread is already running, and the timed operation needs no step to
    // get it started.
    while (!starter.IsDone())
        queue.UpdatePreloadingSingleStep(0, 100);
    ScriptedOperation& operation = Make("timed");
    operation.performMs = 5;
    operation.stepMs = 2;
    operation.stepsBeforeFinished = 3;
    operation.integrateMs = 7;
    queue.AddToQueue(&operation);
    // The 5 ms of the threaded part must be on the clock before main-thread steps add theirs.
    WaitForThreadedPart(operation);
    while (!operation.IsDone())
        queue.UpdatePreloadingSingleStep(0, 100);
    // threaded 5, integration 7, main thread 3 steps x 2, total from the
    // start of the threaded part.
    EXPECT_EQ(operation.timing, (std::vector<float>{5.0f, 7.0f, 6.0f, 18.0f}));
    EXPECT_EQ(operation.GetState(), AsyncOperation::kStateComplete);
}

// An operation that refuses activation stays at the head of the processing list. Threaded parts
// behind it still run, but their integration waits, because integrations keep the start order.
TEST_F(PreloadQueueTest, RefusedActivationBlocksLaterIntegrationsButNotThreadedParts)
{
    PreloadQueue& queue = GetPreloadQueue();
    ScriptedOperation& held = Make("held");
    held.allowActivation = false;
    ScriptedOperation& later = Make("later");
    queue.AddToQueue(&held);
    queue.AddToQueue(&later);
    RunThreadedParts();
    // The later operation is ready, so only the held one in front keeps it from being integrated.
    EXPECT_EQ(later.GetState(), AsyncOperation::kStateThreadedDone);
    for (int frame = 0; frame < 3; ++frame)
        queue.UpdateTimeSlice();
    EXPECT_TRUE(Integrated().empty());
    EXPECT_TRUE(queue.IsLoadingAnything());

    held.SetAllowSceneActivation(true);
    // Allowing activation is enough: the next slice finishes the held operation and goes on to the
    // one behind it.
    queue.UpdateTimeSlice();
    EXPECT_EQ(Integrated(), (std::vector<std::string>{"held", "later"}));
    EXPECT_TRUE(held.IsDone());
    EXPECT_TRUE(later.IsDone());
}

// Activation stays refused throughout; only the mode differs between the step that leaves the
// operation pending and the one that completes it.
TEST_F(PreloadQueueTest, ForcedStepsFinishOperationsThatRefuseActivation)
{
    PreloadQueue& queue = GetPreloadQueue();
    ScriptedOperation& held = Make("held");
    held.allowActivation = false;
    queue.AddToQueue(&held);
    RunThreadedParts();
    EXPECT_FALSE(queue.UpdatePreloadingSingleStep(0, 10));
    EXPECT_TRUE(queue.UpdatePreloadingSingleStep(kPreloadStepForceActivation, 10));
    EXPECT_TRUE(held.IsDone());
}

// Pauses are counted only while the wait has to go round again: one or two steps take none, three
// take one and four take two.
TEST_F(PreloadQueueTest, WaitingForAllTakesAtOnceTheStepAnOperationAsksAfterItsThreadedPart)
{
    // A scene load integrates one main-thread step after its threaded part:
    // with nothing left on the thread, that step must not wait out a pause.
    // (main-thread steps the operation takes, pauses the wait may take)
    const std::pair<int, uint32_t> cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}};
    PreloadQueue& queue = GetPreloadQueue();
    for (auto [steps, pauses] : cases)
    {
        ScriptedOperation& operation = Make("op" + std::to_string(steps));
        operation.stepsBeforeFinished = steps;
        queue.AddToQueue(&operation);
        RunThreadedParts();
        // The counter runs on across the cases, so each one compares the difference.
        const uint32_t before = queue.GetWaitPauseCount();
        queue.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation.IsDone()) << steps;
        EXPECT_EQ(operation.stepsBeforeFinished, 0) << steps;
        EXPECT_EQ(queue.GetWaitPauseCount() - before, pauses) << steps;
    }
    EXPECT_EQ(Integrated(), (std::vector<std::string>{"op1", "op2", "op3", "op4"}));
}

// One operation that must complete turns the slice into a wait for the whole queue. It overrides
// the refused activation and also carries the other operation through its four steps, at low
// priority's expense of a mere 2 ms budget otherwise.
TEST_F(PreloadQueueTest, MustCompleteNextFrameFinishesEverythingAtHighPriority)
{
    PreloadQueue& queue = GetPreloadQueue();
    queue.SetPriority(Thread::kLowPriority);
    ScriptedOperation& urgent = Make("urgent");
    urgent.mustComplete = true;
    urgent.allowActivation = false;
    ScriptedOperation& other = Make("other");
    other.stepsBeforeFinished = 4;
    queue.AddToQueue(&urgent);
    queue.AddToQueue(&other);

    // The thread has not even started: the slice starts it and waits.
    queue.UpdateTimeSlice();
    EXPECT_TRUE(urgent.IsDone());
    EXPECT_TRUE(other.IsDone());
    // The priority is raised only while the queue is being finished; the caller's setting is back
    // when the slice returns.
    EXPECT_EQ(urgent.priorityDuringStep, Thread::kHighPriority);
    // The largest int32_t, so the budget never ends the step.
    EXPECT_EQ(urgent.lastBudget, 0x7fffffff);
    EXPECT_EQ(queue.GetPriority(), Thread::kLowPriority);
    EXPECT_FALSE(queue.IsLoadingAnything());
}

// With canProceed false the thread stops after the first operation, although the second is already
// queued, and goes on only when the main thread has integrated the first.
TEST_F(PreloadQueueTest, OperationThatNeedsIntegrationHoldsTheThread)
{
    PreloadQueue& queue = GetPreloadQueue();
    ScriptedOperation& first = Make("first");
    first.canProceed = false;
    ScriptedOperation& second = Make("second");
    // Keeps the step that starts the thread from integrating the operation and so releasing the
    // thread too early.
    first.armed = false;
    queue.AddToQueue(&first);
    queue.AddToQueue(&second);
    queue.UpdatePreloadingSingleStep(0, 0);
    WaitForThreadedPart(first);
    // The thread now waits for the first one's integration.
    ThreadSleep(0.02);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"first"}));
    first.armed = true;
    EXPECT_TRUE(queue.UpdatePreloadingSingleStep(0, 10));
    WaitForThreadedPart(second);
    // Entry 0 is "perform:first", so the integration comes before anything the second operation
    // writes.
    EXPECT_EQ(journal.Entries()[1], "integrate:first");
    EXPECT_EQ(Performed(), (std::vector<std::string>{"first", "second"}));
    queue.WaitForAllAsyncOperationsToComplete();
}

// The operation stays queued and unperformed; TearDown releases it along with the queue.
TEST_F(PreloadQueueTest, ModeOneDoesNotStartTheThread)
{
    PreloadQueue& queue = GetPreloadQueue();
    queue.AddToQueue(&Make("queued"));
    EXPECT_FALSE(queue.UpdatePreloadingSingleStep(kPreloadStepDoNotStartThread, 10));
    EXPECT_FALSE(queue.IsThreadRunning());
    EXPECT_TRUE(Performed().empty());
}

namespace
{
// Records the coroutine callbacks of an operation; the user data passed with them is the Waiter
// itself.
struct Waiter
{
    std::vector<std::string> events;
    static void Completed(Object* object, void* userData)
    {
        static_cast<Waiter*>(userData)->events.push_back("completed:" + std::to_string(object->GetInstanceID()));
    }
    static void Released(void* userData) { static_cast<Waiter*>(userData)->events.push_back("released"); }
};
} // namespace

TEST_F(PreloadQueueTest, CompletionResumesTheWaiterWithItsObjectOnce)
{
    PreloadQueue& queue = GetPreloadQueue();
    LoadTestThing* owner = Object::Produce<LoadTestThing>();
    Waiter waiter;
    ScriptedOperation& operation = Make("waited");
    operation.SetCoroutineCallback(&Waiter::Completed, owner, &waiter, &Waiter::Released);
    queue.AddToQueue(&operation);
    // One reference is the test's and one the queue's.
    EXPECT_EQ(operation.GetRefCount(), 2);
    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(waiter.events,
              (std::vector<std::string>{"completed:" + std::to_string(owner->GetInstanceID()), "released"}));
    EXPECT_FALSE(operation.HasPendingCompletion());
    // The queue's reference is gone; the test's remains.
    EXPECT_EQ(operation.GetRefCount(), 1);

    // A waiter whose object is gone is not resumed, but its data is released.
    Waiter orphan;
    LoadTestThing* gone = Object::Produce<LoadTestThing>();
    ScriptedOperation& second = Make("orphaned");
    second.SetCoroutineCallback(&Waiter::Completed, gone, &orphan, &Waiter::Released);
    // The owner goes after the callback is set and before the operation completes, so completion
    // has no object left to resume.
    DestroyObjectInstance(gone);
    queue.AddToQueue(&second);
    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(orphan.events, (std::vector<std::string>{"released"}));
    DestroyObjectInstance(owner);
}

// A quit asked while the queue is waited for lets the started operation and
// those that must complete finish, and leaves the others queued, not started
// (the quit releases them); a wait for everything still runs them.
TEST_F(PreloadQueueTest, AQuitAskedDuringAWaitLeavesTheOperationsThatNeedNotComplete)
{
    // The flag is atomic because the preload thread also asks about the quit before it starts an
    // operation.
    struct AskedQuit final : QuitRequestInterface
    {
        bool IsQuitRequested() override { return asked.load(); }
        std::atomic<bool> asked{false};
    } quit;
    ScopedSeamInstall<QuitRequestInterface> install(QuitRequestSeam(), &quit);
    PreloadQueue& queue = GetPreloadQueue();
    ScriptedOperation& started = Make("started");
    queue.AddToQueue(&started);
    RunThreadedParts();
    // Has the higher priority yet is passed over: while a quit is asked, only operations that must
    // complete are candidates.
    ScriptedOperation& later = Make("later", 2);
    ScriptedOperation& urgent = Make("urgent");
    urgent.mustComplete = true;
    // Must precede the queueing: the thread is already running and would otherwise be free to
    // start the later operation.
    quit.asked = true;
    queue.AddToQueue(&later);
    queue.AddToQueue(&urgent);

    queue.WaitForAllAsyncOperationsToComplete(true);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"started", "urgent"}));
    EXPECT_EQ(Integrated(), (std::vector<std::string>{"started", "urgent"}));
    EXPECT_FALSE(later.IsDone());
    EXPECT_TRUE(queue.IsLoadingAnything());
    // Nothing more starts while the quit is asked.
    queue.UpdateTimeSlice();
    ThreadSleep(0.05);
    // Still only "started" and "urgent", after a slice and a pause in which the thread could have
    // acted.
    EXPECT_EQ(Performed().size(), 2u);

    // The quit is still asked, but without leaveForQuit the wait lets the thread start any
    // operation.
    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(later.IsDone());
    EXPECT_FALSE(queue.IsLoadingAnything());
}

// No step was taken, so the thread never started and both operations are still only queued. Stop
// drops the queue's references and frees the waiter's data without resuming it, and the operations
// do not count as done.
TEST_F(PreloadQueueTest, StopReleasesQueuedOperationsWithoutRunningThem)
{
    PreloadQueue& queue = GetPreloadQueue();
    Waiter waiter;
    ScriptedOperation& queued = Make("queued");
    queued.SetCoroutineCallback(&Waiter::Completed, nullptr, &waiter, &Waiter::Released);
    ScriptedOperation& plain = Make("plain");
    queue.AddToQueue(&queued);
    queue.AddToQueue(&plain);
    queue.Stop();
    EXPECT_TRUE(Performed().empty());
    EXPECT_EQ(waiter.events, (std::vector<std::string>{"released"}));
    EXPECT_FALSE(queue.IsLoadingAnything());
    EXPECT_EQ(queued.GetRefCount(), 1);
    EXPECT_EQ(plain.GetRefCount(), 1);
    EXPECT_FALSE(queued.IsDone());
}

// The threaded part is over but nothing is integrated yet; Stop completes that main-thread part
// before it returns.
TEST_F(PreloadQueueTest, StopLetsAStartedOperationFinishFirst)
{
    PreloadQueue& queue = GetPreloadQueue();
    ScriptedOperation& running = Make("running");
    queue.AddToQueue(&running);
    RunThreadedParts();
    queue.Stop();
    EXPECT_TRUE(running.IsDone());
    EXPECT_FALSE(queue.IsThreadRunning());
}

// MarkDone sets the finished state directly and neither performs nor integrates, so the journal
// stays empty until the last release destroys the operation.
TEST(AsyncOperationTest, MarkDoneCompletesWithoutAQueue)
{
    Journal journal;
    ScriptedOperation* operation = NewRefCounted<ScriptedOperation>(kMemTest, journal, "direct");
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->MarkDone();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    operation->Retain();
    operation->Release();
    // Retain and Release cancel out, so the creation reference still keeps the operation alive.
    EXPECT_TRUE(journal.Entries().empty());
    operation->Release();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"destroy:direct"}));
}

TEST(PreloadClockTest, TicksOfAnyFrequencyConvertToNanoseconds)
{
    struct TenMegahertz final : PreloadClockInterface
    {
        int64_t GetTimeTicks() override { return 0; }
        int64_t GetTicksPerSecond() override { return 10000000; }
    };
    {
        TenMegahertz clock;
        const ScopedSeamInstall<PreloadClockInterface> install(PreloadClockSeam(), &clock);
        // At 10 MHz a tick lasts 100 ns, so 15 ticks make 1500.
        EXPECT_EQ(ElapsedNanoseconds(15), 1500);
        // A day of ticks stays exact and does not overflow.
        EXPECT_EQ(ElapsedNanoseconds(int64_t(864000000000)), int64_t(86400) * 1000000000);
    }
    // The test clock is uninstalled at the end of the block, and with the previous one a tick
    // equals a nanosecond.
    EXPECT_EQ(ElapsedNanoseconds(1234), 1234);
}
