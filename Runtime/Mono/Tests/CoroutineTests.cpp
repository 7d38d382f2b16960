/*
 * Checks when coroutines, delayed invokes and script messages run, and in what order. A test
 * starts something through CallScript, moves time on with Frame or with a single pass of the
 * delayed-call manager, and compares the list of recorded calls. Starting a coroutine runs its
 * first step at once, so an entry is expected before any frame has passed. Where a coroutine
 * should be gone, the behaviour's coroutine list must be null. Engine messages are captured by a
 * LogCapture that has to exist before the call that logs them.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Behaviours/ScriptMessagesByName.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
using Calls = std::vector<std::string>;

class CoroutineTest : public ::testing::Test
{
protected:
    // The world's constructor has already emptied the recorded calls, so expected lists hold only
    // what the test itself causes.
    void SetUp() override { behaviour = world.Add("Coroutines"); }

    BehaviourTestWorld world;
    MonoBehaviour* behaviour = nullptr;
};

TEST_F(CoroutineTest, YieldNullResumesNextFrameEvenAtTimeScaleZero)
{
    // Game time now stands still while the frame count still rises, so the coroutine can resume
    // only by frame, not by elapsed time.
    world.timeScale = 0.0f;
    CallScript(behaviour, "StartNull");
    EXPECT_EQ(RecordedCalls(), (Calls{"null.1"}));
    // The pass after Update of the frame that started it does not resume it.
    GetDelayedCallManager()->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(RecordedCalls(), (Calls{"null.1"}));
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"null.1", "null.2"}));
}

TEST_F(CoroutineTest, WaitForSecondsCountsGameTime)
{
    // One second of game time at scale 0.5 is two seconds of real time.
    world.timeScale = 0.5f;
    CallScript(behaviour, "StartWait");
    // 19 frames of 0.1 at scale 0.5 give 0.95 seconds of game time, just short of the wait. The
    // two frames after them bring it to about 1.05, so float rounding cannot decide the result.
    for (int i = 0; i < 19; ++i)
        world.Frame(0.1f);
    EXPECT_EQ(RecordedCalls(), (Calls{"wait.1"}));
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_EQ(RecordedCalls(), (Calls{"wait.1", "wait.2"}));
}

TEST_F(CoroutineTest, WaitForEndOfFrameResumesInTheSameFrame)
{
    CallScript(behaviour, "StartEndOfFrame");
    // Runs only the end-of-frame pass, without Frame, so the clock and the frame count have not
    // moved when the coroutine resumes.
    GetDelayedCallManager()->Update(DelayedCallManager::kEndOfFrame);
    EXPECT_EQ(RecordedCalls(), (Calls{"eof.1", "eof.2"}));
}

TEST_F(CoroutineTest, NaNWaitIsReportedAndNeverResumes)
{
    LogCapture log;
    CallScript(behaviour, "StartNaN");
    // 500 seconds of game time pass without a second entry.
    for (int i = 0; i < 5; ++i)
        world.Frame(100.0f);
    EXPECT_EQ(RecordedCalls(), (Calls{"nan.1"}));
    EXPECT_EQ(log.Messages(),
              (Calls{"float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."}));
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    LogCapture log;
    CallScript(behaviour, "StartWaiters");
    EXPECT_EQ(log.Messages(), (Calls{"Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                     "coroutine can wait for another coroutine!"}));
    // The second waiter was refused with the message above, so no second.2 shows up in these
    // frames.
    world.Frame();
    world.Frame();
    world.Frame();
    // The first waiter resumes in the step in which the awaited one finishes.
    EXPECT_EQ(RecordedCalls(), (Calls{"first.1", "second.1", "awaited.done", "first.2"}));
}

TEST_F(CoroutineTest, NestedEnumeratorIsAwaited)
{
    CallScript(behaviour, "StartNested");
    // One frame is enough for both null.2 and outer.2: the outer coroutine goes on in the same
    // frame in which the inner one ends.
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"outer.1", "null.1", "null.2", "outer.2"}));
}

TEST_F(CoroutineTest, CoroutineEndingInItsFirstStepLeavesNothing)
{
    CallScript(behaviour, "StartImmediate");
    EXPECT_EQ(RecordedCalls(), (Calls{"immediate", "no coroutine"}));
    EXPECT_EQ(behaviour->GetCoroutineList(), nullptr);
}

TEST_F(CoroutineTest, ExceptionEndsTheCoroutine)
{
    CallScript(behaviour, "StartThrows");
    // Two frames leave time for a further step, but the one that threw adds no entry and its
    // record is gone from the list.
    world.Frame();
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"throws.1"}));
    EXPECT_EQ(behaviour->GetCoroutineList(), nullptr);
}

TEST_F(CoroutineTest, StopByEnumeratorByNameAndAll)
{
    CallScript(behaviour, "StartKept");
    CallScript(behaviour, "StopKept");
    world.Frame();
    // The single entry comes from the step run at the start; the frame after the stop adds none.
    EXPECT_EQ(RecordedCalls(), (Calls{"loop"}));

    RecordedCalls().clear();
    // Starts two coroutines, each recording once. One survives the stop and records again in the
    // frame: 2 + 1 = 3 entries.
    CallScript(behaviour, "StartNamed");
    CallScript(behaviour, "StopNamed"); // only the most recently started one
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"named", "named", "named"}));

    RecordedCalls().clear();
    CallScript(behaviour, "StartKept");
    CallScript(behaviour, "StopAll");
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"loop"}));
    EXPECT_EQ(behaviour->GetCoroutineList(), nullptr);
}

TEST_F(CoroutineTest, StartByNameConvertsTheArgument)
{
    CallScript(behaviour, "StartWithInt");
    // The recorded text shows that the method received the number as a float.
    EXPECT_EQ(RecordedCalls(), (Calls{"float:3"}));
}

TEST_F(CoroutineTest, InvokeRepeatingRate)
{
    struct Case
    {
        float rate;
        const char* recorded;
    };
    // NaN needs its own case because it compares false with every number, so a plain "less than
    // the limit" test would let it through. Zero is accepted although it lies below the limit the
    // message names.
    const Case cases[] = {
        {-1.0f, "SorviException:Invoke repeat rate has to be larger than 0.00001F)"},
        {std::nanf(""), "SorviException:Invoke repeat rate has to be larger than 0.00001F)"},
        {0.00002f, "scheduled:True"},
        {0.0f, "scheduled:True"},
    };
    for (const Case& c : cases)
    {
        RecordedCalls().clear();
        CallScript(behaviour, "Repeat", c.rate);
        EXPECT_EQ(RecordedCalls(), (Calls{c.recorded})) << c.rate;
        // Keeps a call scheduled for one rate from still being pending when the next rate is
        // tried.
        CallScript(behaviour, "CancelEverything");
    }
}

TEST_F(CoroutineTest, InvokeRunsOnDueAndRepeatsOnWholeMultiples)
{
    CallScript(behaviour, "Repeat", 1.0f);
    // Drops the entry made by scheduling, so that only ticks are counted from here on.
    RecordedCalls().clear();
    world.Frame(0.4f);
    EXPECT_TRUE(RecordedCalls().empty());
    world.Frame(0.3f); // 0.7: due at 0.5
    world.Frame(0.7f); // 1.4: next at 1.5
    // The second tick was due at 1.5, one whole period after 0.5. Counted from the late first run
    // at 0.7 it would be due at 1.7, and this frame at 1.6 would not show it.
    world.Frame(0.2f); // 1.6
    EXPECT_EQ(RecordedCalls(), (Calls{"tick", "tick"}));
    CallScript(behaviour, "CancelTick");
    // Takes the clock from 1.6 to 6.6, past the due times 2.5 to 6.5, so a call that survived the
    // cancel would show up.
    world.Frame(5.0f);
    EXPECT_EQ(RecordedCalls(), (Calls{"tick", "tick"}));

    // A method with parameters is not found; nothing is logged.
    LogCapture log;
    CallScript(behaviour, "InvokeWithParameter");
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"tick", "tick"}));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(CoroutineTest, GetComponent)
{
    CallScript(behaviour, "NullComponent");
    CallScript(behaviour, "OwnComponent");
    CallScript(behaviour, "ByName");
    // The exception for a null type is caught in managed code and recorded as text, in call order
    // with the two successful lookups.
    EXPECT_EQ(RecordedCalls(), (Calls{"ArgumentException:Type cannot be null.", "found self", "found by name"}));
}

TEST_F(CoroutineTest, SendMessage)
{
    LogCapture log;
    CallScript(behaviour, "Send", "Receive");
    CallScript(behaviour, "Send", "NoArgument");
    // No receiver is silent even when one is required.
    CallScript(behaviour, "Send", "NoSuchMethod");
    // Receive gets the value 5, while a method without parameters is still called and the value is
    // dropped.
    EXPECT_EQ(RecordedCalls(), (Calls{"Receive:5", "NoArgument"}));
    EXPECT_TRUE(log.Messages().empty());

    CallScript(behaviour, "Send", "ReceiveTwo");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Failed to call function ReceiveTwo of class Coroutines\nCalling function ReceiveTwo "
                                 "with 1 parameter but the function requires 2.");

    GameObject* gameObject = behaviour->GetGameObject();
    // Every behaviour of the object receives it, in component order; the
    // message goes up to ancestors and down to descendants.
    world.AddTo(*gameObject, "Coroutines");
    MonoBehaviour* child = world.Add("Coroutines");
    child->GetGameObject()->GetTransform()->SetParent(gameObject->GetTransform());
    RecordedCalls().clear();
    // The count keeps adding up over three sends: 2 behaviours on the object itself, then 3 with
    // the child below it, then 3 again from the child upwards, giving 2, 5 and 8.
    EXPECT_TRUE(SendScriptMessage(*gameObject, "NoArgument", nullptr));
    EXPECT_EQ(RecordedCalls().size(), 2u);
    EXPECT_TRUE(BroadcastScriptMessage(*gameObject, "NoArgument", nullptr));
    EXPECT_EQ(RecordedCalls().size(), 5u);
    EXPECT_TRUE(SendScriptMessageUpwards(*child->GetGameObject(), "NoArgument", nullptr));
    EXPECT_EQ(RecordedCalls().size(), 8u);
    gameObject->SetActive(false);
    RecordedCalls().clear();
    // False means that no behaviour received the message; an inactive object takes none, whether
    // sent directly or broadcast.
    EXPECT_FALSE(SendScriptMessage(*gameObject, "NoArgument", nullptr));
    EXPECT_FALSE(BroadcastScriptMessage(*gameObject, "NoArgument", nullptr));
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
TEST(CoroutineWaitTest, StoppedAwaitedCoroutineReleasesItsWaiter)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("Awaiting");
    CallScript(behaviour, "WaitForStopped");
    world.Frame();
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"stopped.1"}));
    // The waiter must leave the list too; nothing would resume it once the coroutine it waits for
    // has been stopped.
    EXPECT_EQ(behaviour->GetCoroutineList(), nullptr);
}

TEST(CoroutineWaitTest, YieldingAFinishedCoroutineContinuesAtOnce)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("Awaiting");
    CallScript(behaviour, "StartFinished");
    // Gives the first coroutine a frame to finish before it is waited for.
    world.Frame();
    CallScript(behaviour, "WaitForFinished");
    // No frame runs after the second call, so a waiter that was suspended could not have recorded
    // its entry yet.
    EXPECT_EQ(RecordedCalls(), (Calls{"finished.1", "finished.2"}));
}
} // namespace
