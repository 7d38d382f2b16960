/*
 * Drives a DelayedCallManager with hand-moved clocks and checks which calls a pass runs, in what
 * order, and when their user data is cleaned up. Schedule passes a TestCall to the manager as user
 * data; RecordCall and RecordCleanup append its name to the shared event log. Pass clears that
 * log, runs one Update and returns what was added. The manager reads time through a seam that
 * copies s_Clock, so a test moves a clock first and then runs a pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

namespace
{
using Calls = std::vector<std::string>;
using Mode = DelayedCallManager::Mode;

// The callbacks are plain functions without access to the fixture, so they reach the log through
// this static. It lives across tests, which is why SetUp empties it.
Calls& Events()
{
    static Calls events;
    return events;
}

// The user data of a test call: its name, what it answers and what it does.
struct TestCall
{
    explicit TestCall(const char* callName) : name(callName) {}
    std::string name;
    int result = 0;
    std::function<void()> action;
};

// The name is logged before the action runs, so whatever the action triggers, such as the cleanup
// of a cancelled record, appears after it. The result tells the manager whether to release the
// user data: 1 leads to the cleanup, 0 does not.
int RecordCall(Object*, void* userData)
{
    TestCall* call = static_cast<TestCall*>(userData);
    Events().push_back(call->name);
    if (call->action)
        call->action();
    return call->result;
}

// Does the same as RecordCall under another address, which lets records be told apart by their
// callback.
int OtherCallback(Object*, void* userData)
{
    return RecordCall(nullptr, userData);
}

// Only logs. The TestCall stays owned by m_Calls, so its name is still readable here and TearDown
// deletes it once.
void RecordCleanup(void* userData)
{
    Events().push_back("cleanup:" + static_cast<TestCall*>(userData)->name);
}

// The two pointers have different types: the record's side is a TestCall, the side given to the
// cancel or lookup is a std::string. Swapping them would misread memory.
bool SameName(void* recordUserData, void* userData)
{
    return static_cast<TestCall*>(recordUserData)->name == *static_cast<std::string*>(userData);
}

// The clocks the manager reads, moved by the tests as the time manager moves
// its own: the current time follows the fixed-step clock inside the
// fixed-step phases and the frame clock otherwise.
struct TestClock
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    int32_t frameCount = 0;
    bool inFixedTimeStep = false;

    void SetFixedTime(double time) { fixedTime = time; }
    void SetFrameTime(double time) { frameTime = time; }
    void SetFrameCount(int32_t count) { frameCount = count; }
    void SetInFixedTimeStep(bool inside) { inFixedTimeStep = inside; }
};
TestClock s_Clock;

struct TestClockReader final : DelayedCallClockInterface
{
    void ReadClock(DelayedCallClock& clock) override
    {
        clock.fixedTime = s_Clock.fixedTime;
        clock.frameTime = s_Clock.frameTime;
        clock.currentTime = s_Clock.inFixedTimeStep ? s_Clock.fixedTime : s_Clock.frameTime;
        clock.frameCount = s_Clock.frameCount;
    }
} s_TestClockReader;

class DelayedCallManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        s_Clock = TestClock();
        m_Elsewhere = Object::Produce<TextAsset>();
        m_Manager = Object::Produce<DelayedCallManager>();
        GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, m_Manager);
        m_Target = Object::Produce<TextAsset>();
    }
    // The manager goes before the TestCalls are deleted, because destroying it runs the cleanups
    // of pending records and those read the names. A test that destroys the manager itself has to
    // null m_Manager.
    void TearDown() override
    {
        DestroyObjectInstance(m_Target);
        if (m_Manager != nullptr)
            DestroyObjectInstance(m_Manager);
        DestroyObjectInstance(m_Elsewhere);
        for (TestCall* call : m_Calls)
            delete call;
    }

    // A target of -1 means m_Target. The returned call is still owned by m_Calls; a test uses it
    // to set the result or action before the pass. A rate of 0 schedules a single run, a positive
    // one repeats.
    TestCall* Schedule(const char* name, float delay, uint32_t mode, float rate = 0.0f, int32_t target = -1)
    {
        m_Calls.push_back(new TestCall(name));
        m_Manager->CallDelayed(&RecordCall, target == -1 ? m_Target->GetInstanceID() : target, delay, m_Calls.back(),
                               rate, &RecordCleanup, mode);
        return m_Calls.back();
    }

    Calls Pass(uint32_t mask)
    {
        Events().clear();
        m_Manager->Update(mask);
        return Events();
    }

    TestClock* m_Time = &s_Clock;
    // As a member it is installed before SetUp creates the manager and removed only after TearDown
    // has destroyed it.
    ScopedSeamInstall<DelayedCallClockInterface> m_Clock{DelayedCallClockSeam(), &s_TestClockReader};
    TextAsset* m_Elsewhere = nullptr;
    DelayedCallManager* m_Manager = nullptr;
    TextAsset* m_Target = nullptr;
    std::vector<TestCall*> m_Calls;
};

TEST_F(DelayedCallManagerTest, CallsScheduledDuringAPassWaitForTheNextPass)
{
    TestCall* first = Schedule("first", 0.0f, Mode::kRunDynamicFrameRate);
    first->result = 1;
    // Both new records are due at once, and the one at -5 even sorts ahead of the running call,
    // yet neither may join this pass.
    first->action = [&]
    {
        Schedule("zero", 0.0f, Mode::kRunDynamicFrameRate);
        Schedule("negative", -5.0f, Mode::kRunDynamicFrameRate);
    };
    Schedule("second", 0.0f, Mode::kRunDynamicFrameRate);

    // Equal due times run in scheduling order; answering 1 hands the user
    // data to the cleanup.
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"first", "cleanup:first", "second"}));
    // The due time decides here, not the scheduling order: -5 comes before 0.
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"negative", "zero"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, ModesChooseTheBaseTimeAndThePasses)
{
    m_Time->SetFixedTime(5.0);
    m_Time->SetFrameTime(6.0);
    Schedule("fixed", 0.0f, Mode::kRunFixedFrameRate);                             // due 5
    Schedule("frame", 0.0f, Mode::kRunDynamicFrameRate);                           // due 6
    Schedule("both", 0.5f, Mode::kRunFixedFrameRate | Mode::kRunDynamicFrameRate); // due 5.5
    Schedule("current", 0.0f, Mode::kEndOfFrame);                                  // due 6 (frame clock)
    // With both rates set the fixed clock is the base, so this is due at 5 - 10 = -5, long past.
    // Only the mask keeps it out of other passes.
    Schedule("start", -10.0f, Mode::kRunFixedFrameRate | Mode::kRunDynamicFrameRate | Mode::kRunStartupFrame);

    // Moved back to lie between the due times: 5 and 5.5 have passed, while the two calls due at 6
    // have not.
    m_Time->SetFrameTime(5.75);
    // A pass runs only the due calls its mask selects.
    EXPECT_EQ(Pass(Mode::kRunStartupFrame), (Calls{"start"}));
    EXPECT_EQ(Pass(Mode::kEndOfFrame), (Calls{}));
    EXPECT_EQ(Pass(Mode::kRunFixedFrameRate | Mode::kRunDynamicFrameRate), (Calls{"fixed", "both"}));
    m_Time->SetFrameTime(6.0);
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate | Mode::kEndOfFrame), (Calls{"frame", "current"}));

    // Inside the fixed-step phases the current time is the fixed-step time.
    m_Time->SetInFixedTimeStep(true);
    Schedule("fixedPhase", 0.25f, Mode::kAfterLoadingCompleted); // due 5.25
    // Nothing runs although the frame clock already reads 6: the current time is the fixed 5,
    // short of 5.25.
    EXPECT_EQ(Pass(Mode::kAfterLoadingCompleted), (Calls{}));
    m_Time->SetFixedTime(5.25);
    EXPECT_EQ(Pass(Mode::kAfterLoadingCompleted), (Calls{"fixedPhase"}));
}

TEST_F(DelayedCallManagerTest, FrameWaitsRunNoEarlierThanTheNextFrame)
{
    m_Time->SetFrameCount(7);
    // Due at once by time, so the frame count alone holds it back: scheduled in frame 7, it runs
    // in frame 8.
    Schedule("wait", 0.0f, Mode::kRunDynamicFrameRate | Mode::kWaitForNextFrame);
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{}));
    m_Time->SetFrameCount(8);
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"wait"}));
}

TEST_F(DelayedCallManagerTest, RepeatingCallsRunAgainWhenTheyStillSortBeforeTheCurrentTime)
{
    Schedule("repeat", 0.0f, Mode::kRunDynamicFrameRate, 0.25f);
    Schedule("other", 0.1f, Mode::kRunDynamicFrameRate);
    m_Time->SetFrameTime(1.0);
    // After running at 0 the repeat (0.25) sorts after "other" (0.1), the
    // record to visit next, and runs again; at 0.5 nothing follows it.
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"repeat", "other", "repeat"}));
    // Missed repeats are not all made up in one pass. The record due at 0.5 runs once and moves on
    // to 0.75, which is also past at time 1.0 but waits for another pass.
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"repeat"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
    // Cancelling a repeating call releases its user data.
    m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &RecordCall, nullptr, nullptr);
    // The cancel was made without a match function, so object and callback alone select the
    // record. The log still starts with the run from the last pass, since only Pass clears it.
    EXPECT_EQ(Events(), (Calls{"repeat", "cleanup:repeat"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, CancellingFromACallbackSkipsTheCancelledRecords)
{
    TestCall* first = Schedule("first", 0.0f, Mode::kRunDynamicFrameRate);
    Schedule("next", 0.0f, Mode::kRunDynamicFrameRate);
    Schedule("keep", 0.0f, Mode::kRunDynamicFrameRate);
    std::string cancelled = "next";
    // Removes the very record the running pass would visit next; the pass has to carry on with
    // "keep".
    first->action = [&]
    { m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &RecordCall, &SameName, &cancelled); };
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"first", "cleanup:next", "keep"}));

    Schedule("a", 1.0f, Mode::kRunDynamicFrameRate);
    // Built by hand because Schedule always passes RecordCall, and this record needs the other
    // callback.
    m_Calls.push_back(new TestCall("b"));
    m_Manager->CallDelayed(&OtherCallback, m_Target->GetInstanceID(), 1.0f, m_Calls.back(), 0.0f, &RecordCleanup,
                           Mode::kRunDynamicFrameRate);
    Schedule("elsewhere", 1.0f, Mode::kRunDynamicFrameRate, 0.0f, m_Elsewhere->GetInstanceID());
    std::string b = "b";
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Target->GetInstanceID(), &OtherCallback, &SameName, &b));
    // The string still holds "next", so object and callback match and only the name does not.
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Target->GetInstanceID(), &OtherCallback, &SameName, &cancelled));
    Events().clear();
    m_Manager->CancelCallDelayedEither(m_Target->GetInstanceID(), &RecordCall, &OtherCallback);
    EXPECT_EQ(Events(), (Calls{"cleanup:a", "cleanup:b"}));
    // "elsewhere" stays: it has the same callback but another target.
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}

TEST_F(DelayedCallManagerTest, CallsOfMissingObjectsAndUndueCallsNeverRun)
{
    TextAsset* doomed = Object::Produce<TextAsset>();
    Schedule("orphan", 0.0f, Mode::kRunDynamicFrameRate, 0.0f, doomed->GetInstanceID());
    DestroyObjectInstance(doomed);
    Schedule("never", std::nanf(""), Mode::kRunDynamicFrameRate);
    Schedule("later", 0.5f, Mode::kRunDynamicFrameRate);
    m_Time->SetFrameTime(1.0);
    // The orphan is dropped with its cleanup; a delay that is not a number
    // never becomes due and holds nothing back.
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{"cleanup:orphan", "later"}));
    // A time this large rules out a due time that is merely far away. The record is still counted
    // below, so it is kept rather than dropped.
    m_Time->SetFrameTime(1e300);
    EXPECT_EQ(Pass(Mode::kRunDynamicFrameRate), (Calls{}));
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}

TEST_F(DelayedCallManagerTest, DelayedDestructionHappensWhenDueOrWhenTheManagerGoes)
{
    TextAsset* timed = Object::Produce<TextAsset>();
    const int32_t timedID = timed->GetInstanceID();
    DestroyObjectDelayed(timed, 2.0f);
    TextAsset* early = Object::Produce<TextAsset>();
    DestroyObjectDelayed(early, 1.0f);
    // The record outlives its object. At time 1.0 it is due, finds nothing to destroy and is
    // dropped, which leaves only the record for "timed", due at 2.0.
    DestroyObjectInstance(early);
    m_Time->SetFrameTime(1.0);
    m_Manager->Update(Mode::kRunDynamicFrameRate);
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);

    TextAsset* pending = Object::Produce<TextAsset>();
    const int32_t pendingID = pending->GetInstanceID();
    DestroyObjectDelayed(pending, 100.0f);
    Schedule("plain", 100.0f, Mode::kRunDynamicFrameRate);
    m_Time->SetFrameTime(2.0);
    // A fixed-rate pass, where the one before was a frame-rate pass: delayed destruction is served
    // by both. A call runs when the time equals its due time, here 2.0.
    m_Manager->Update(Mode::kRunFixedFrameRate);
    EXPECT_EQ(Object::FindByInstanceID(timedID), nullptr);

    // Destroying the manager runs the pending destruction and every cleanup,
    // then empties its slot.
    Events().clear();
    DestroyObjectInstance(m_Manager);
    // Keeps TearDown from destroying the manager a second time.
    m_Manager = nullptr;
    EXPECT_EQ(Object::FindByInstanceID(pendingID), nullptr);
    EXPECT_EQ(Events(), (Calls{"cleanup:plain"}));
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
}
} // namespace
