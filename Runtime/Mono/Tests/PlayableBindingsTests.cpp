/*
 * Calls methods of a managed probe class and compares the text they return, line by line or whole,
 * with what the playable bindings should report. Each test gets its text through the fixture and
 * ends by running one player loop phase by hand, which applies the graph requests the scripts
 * queued. In the callback test the order counts: a script call posts, the phase delivers, and a
 * later call reads what was heard, so managed state has to live on between the calls.
 */
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// The playable scripts of GameCode.PlayableProbe over the shared runtime.
class PlayableBindingsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test looks up a class without a
    // runtime.
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }

    // An exception that escapes the method fails the test without stopping it. Exceptions a test
    // wants to see must be caught by the script and written into its text.
    static std::string Call(const char* method)
    {
        ManagedCall call(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "PlayableProbe"), method, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    }
    // One match is enough and position is ignored; where order matters the tests compare the whole
    // text instead.
    static bool Has(const std::string& text, const std::string& line) { return CountLines(text, line) > 0; }
    // The player's phase that applies queued graph requests outside play mode.
    static void ApplyQueuedRequests()
    {
        // A failed assertion returns from this helper only: the phase is skipped, but the calling
        // test goes on.
        ASSERT_FALSE(IsPlayModeThisFrame());
        RunPlayerLoopPhase(PlayerLoopPhase::kDirectorEditTimeWork);
    }
};

TEST_F(PlayableBindingsTest, HandlesAreCheckedBeforeUse)
{
    const std::string out = Call("Handles");
    // Handles that were never created and handles whose target was destroyed must give different
    // messages. For playables the exception type differs too, ArgumentException here against
    // InvalidOperationException after destruction.
    EXPECT_TRUE(Has(out, "default time ArgumentException: The playable passed as an argument is invalid. To create a "
                         "valid playable, please use the appropriate Create method"))
        << out;
    EXPECT_TRUE(Has(out, "default graph InvalidOperationException: This PlayableGraph is invalid. To create a valid "
                         "PlayableGraph, please use the CreateGraph method."))
        << out;
    EXPECT_TRUE(Has(out, "graph valid True done False")) << out;
    EXPECT_TRUE(Has(out, "connect True inputs 1 weight 1")) << out;
    // With one input only index 0 exists, so -1 and 1 both give an invalid playable rather than an
    // exception.
    EXPECT_TRUE(Has(out, "missing weight -1 input -1 valid False input 1 valid False input 0 is a True")) << out;
    EXPECT_TRUE(Has(out, "negative weight kept 1")) << out;
    EXPECT_TRUE(Has(out, "count 2 roots 1")) << out;
    EXPECT_TRUE(Has(out, "destroyed valid False count 1")) << out;
    EXPECT_TRUE(Has(out, "destroyed time InvalidOperationException: The playable passed as an argument is invalid. It "
                         "may have been deleted."))
        << out;
    EXPECT_TRUE(Has(out, "outputs 1 weight 0.5 port 0 source True")) << out;
    EXPECT_TRUE(Has(out, "after destroy valid False")) << out;
    EXPECT_TRUE(Has(out, "after destroy play InvalidOperationException: This PlayableGraph is invalid. It may have "
                         "been deleted."))
        << out;
    EXPECT_TRUE(Has(out, "null type NullReferenceException: (null)")) << out;
    ApplyQueuedRequests();
}

TEST_F(PlayableBindingsTest, AnimationPlayablesAndOutputsAreMadeByScripts)
{
    const std::string out = Call("AnimationPlayables");
    EXPECT_TRUE(Has(out, "clip valid True no clip True speed 1 foot IK True inputs fixed True type "
                         "AnimationClipPlayable"))
        << out;
    EXPECT_TRUE(Has(out, "speed 2 remove offset True")) << out;
    EXPECT_TRUE(Has(out, "mixer inputs 3 type AnimationMixerPlayable")) << out;
    EXPECT_TRUE(Has(out, "offset 1,2,3 rotation w 1")) << out;
    EXPECT_TRUE(Has(out, "animation outputs 1 script outputs 0 no target True source True")) << out;
    EXPECT_TRUE(Has(out, "destroyed clip speed InvalidOperationException: The playable passed as an argument is "
                         "invalid. It may have been deleted."))
        << out;
    EXPECT_TRUE(Has(out, "after output destroy 0 valid False")) << out;
    ApplyQueuedRequests();
}

TEST_F(PlayableBindingsTest, ScriptPlayablesHearTheirGraphInPostingOrder)
{
    const std::string created = Call("StartCallbacks");
    // Compared whole, so a start callback delivered before the phase runs would fail here.
    EXPECT_EQ(created, "constructed\ninstance True same True type LoggingPlayable destroyable True\n");
    ApplyQueuedRequests();
    // Played and stopped before the phase ran: start, then stop.
    EXPECT_EQ(Call("ReadCallbacks"), "start\nstate 1\nstate 0\nstop\n");
    // Evaluation reports its callbacks in the text of the same call, with no phase run in between.
    const std::string evaluated = Call("EvaluateCallbacks");
    EXPECT_TRUE(Has(evaluated, "start")) << evaluated;
    EXPECT_TRUE(Has(evaluated, "state 1")) << evaluated;
    EXPECT_TRUE(Has(evaluated, "prepare 0.5 evaluate True weight 1")) << evaluated;
    EXPECT_TRUE(Has(evaluated, "process data")) << evaluated;
    const std::string destroyed = Call("DestroyCallbacks");
    // Nothing is reported yet: stop and destruction are heard only after the next phase.
    EXPECT_EQ(destroyed, "");
    ApplyQueuedRequests();
    // The destruction reports a stop before "OnDestroy".
    EXPECT_EQ(Call("ReadCallbacks"), "state 0\nstop\ndestroyed\n");
}
} // namespace
