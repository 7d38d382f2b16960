/*
 * Builds a small controller and an Animator natively, hands their script wrappers to methods of
 * one managed probe class and compares the text those methods return with the lines expected.
 * SetUp leaves the Animator without a controller, so a test can first look at the bare Animator
 * and then set the controller itself. Run makes the managed call, ExpectLines checks its text, and
 * a LogEntryCapture holds the messages logged meanwhile. The last test needs neither the fixture
 * nor a managed call: it compares a table of binding names with a list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
// The newline pins the match to the end of a line, so an expected text that stops short is not
// found. The start is not pinned: "set 1" would also be found in "reset 1".
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

// A controller with a float, a trigger, an int and a bool; its base layer
// plays Idle and Run, a second layer Idle again. An Animator on a game
// object runs it.
class AnimatorParameterBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp and skips the test body, yet TearDown still runs, which is
        // why the pointers start as null and are checked there before use.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        // Only Idle and Run go into the controller. Sprint stays outside it, for the override test
        // to use as a replacement clip.
        for (const char* name : {"Idle", "Run", "Sprint"})
        {
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName(name);
            clips.push_back(clip);
        }
        ComposedController description;
        description.name = "Walker";
        // The number after each name is the parameter type: 1 float, 9 trigger, 3 int, 4 bool, as
        // the parameter lines in the first test name them. Speed alone gets a default, 0.25; the
        // others read back as 0 or False.
        description.parameters = {{"Speed", 1, 0.25f}, {"Go", 9}, {"Count", 3}, {"Flag", 4}};
        ComposedControllerLayer base;
        // The number beside a state is an index into description.clips, so Run plays clips[1], and
        // Wave on the upper layer shares clips[0] with Idle.
        base.states = {{"Idle", 0}, {"Run", 1}};
        ComposedControllerLayer upper;
        upper.name = "Upper";
        upper.states = {{"Wave", 0}};
        description.layers = {base, upper};
        description.clips = {clips[0], clips[1]};
        controller = BuildAnimatorController(description);
        ASSERT_NE(controller, nullptr);
        controller->OnCreatedOrLoaded(kAwakeModeDefault);

        gameObject = Object::Produce<GameObject>();
        gameObject->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        gameObject->AttachComponent(*transform);
        animator = Object::Produce<Animator>();
        gameObject->AttachComponent(*animator);
        gameObject->Activate();
        animator->OnCreatedOrLoaded(kAwakeModeDefault);
    }
    void TearDown() override
    {
        // The order runs from user to used: the game object takes its Animator along, the pending
        // graph events are then worked off, and only after that do the controller and the clips it
        // refers to go.
        if (gameObject != nullptr)
            DestroyObjectHierarchy(*gameObject);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        if (controller != nullptr)
            DestroyObjectInstance(controller);
        for (AnimationClip* clip : clips)
            DestroyObjectInstance(clip);
    }
    std::string Run(const char* method, std::initializer_list<ScriptingObjectPtr> arguments)
    {
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "AnimatorParameterProbe"),
                                                   method, int(arguments.size())));
        for (ScriptingObjectPtr argument : arguments)
            call.AddObject(argument);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        // A managed exception that gets out fails the test here, so the exception names expected
        // in some lines are texts that the probe itself caught and wrote.
        EXPECT_EQ(exception, nullptr) << method;
        // A null result becomes an empty string, which then fails the comparison in the caller.
        // The copy into std::string is made within this statement, while a temporary holding the
        // UTF-8 text still lives.
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "";
    }
    static void ExpectLines(const std::string& out, const std::vector<const char*>& expected)
    {
        // The order of the lines is not checked, and lines beyond the expected ones are let
        // through. EXPECT keeps going, so one run reports each line that is missing, with the
        // whole output beside it.
        for (const char* line : expected)
            EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    }

    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    GameObject* gameObject = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorParameterBindingTest, AnimatorParametersByHashAndTheParameterList)
{
    {
        LogEntryCapture log;
        EXPECT_EQ(Run("BareAnimator", {GetScriptingWrapper(animator)}), "bare 0 0 False 0 0 False");
        EXPECT_TRUE(log.Messages().empty());
    }
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->EnsureInitialized());
    LogEntryCapture log;
    const std::string out = Run("AnimatorCalls", {GetScriptingWrapper(animator)});
    // The parameter lines show the controller's defaults, 0.25 for Speed and 0 for Count, and not
    // the 2.5 and 7 that the set line reads back.
    ExpectLines(out, {
                         "float 0.25",
                         "set 2.5 7 True",
                         "trigger True",
                         "reset False",
                         "refused 2.5 0 0 False",
                         "damped 0.75",
                         "curve False False False",
                         "count 4 4",
                         "parameter Speed Float 0.25 0 False True",
                         "parameter Go Trigger 0 0 False True",
                         "parameter Count Int 0 0 False True",
                         "parameter Flag Bool 0 0 False True",
                     });
    // The Animator's parameter calls stay silent.
    EXPECT_TRUE(log.Messages().empty());
    animator->SetRuntimeAnimatorController(nullptr);
}

TEST_F(AnimatorParameterBindingTest, AnimatorStatusRecorderAndClipList)
{
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->EnsureInitialized());
    // The hash is printed as a signed 32-bit number: 0xCEE7D1F2 is 3471299058, and less 4294967296
    // that gives -823668238.
    const std::string out = Run("AnimatorStateCalls", {GetScriptingWrapper(animator)});
    // CRC-32 of "Speed" is 0xCEE7D1F2; a list with room keeps its array and
    // goes one version up, a short one gets an array of the clip count.
    ExpectLines(out, {
                         "hash -823668238 0 0",
                         "speed 0 recorder Offline True controlled False",
                         "update UnscaledTime curves False",
                         "recorder Record Playback",
                         "layers 2 hierarchy True warnings False True avatar True bones True True",
                         "list 1 True 1 clip Idle tight 1 1 null NullReferenceException: (null)",
                     });
    animator->SetRuntimeAnimatorController(nullptr);
}

TEST_F(AnimatorParameterBindingTest, AnimatorLayersStatesAndGoToRequests)
{
    {
        LogEntryCapture log;
        // Compared whole, not by line. The text belongs to an Animator without a controller, so
        // this call has to stand before the controller is set.
        EXPECT_EQ(Run("BareLayerCalls", {GetScriptingWrapper(animator)}), "bare 0 -1 False [] 0 False");
    }
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->EnsureInitialized());
    const std::string out = Run("AnimatorLayerCalls", {GetScriptingWrapper(animator)});
    ExpectLines(out, {
                         "layers Upper 1 -1 -1",
                         "has True False True False resolve Run",
                         "current True next 0 0 0 0 False transition 0 False 0",
                         "played True",
                         "fading True True 0.2",
                         "fixed True False",
                         "fixed fade True",
                         "bones False False behaviours True 0",
                         "stats True",
                     });
    animator->SetRuntimeAnimatorController(nullptr);
}

TEST_F(AnimatorParameterBindingTest, MasksAndControllerClipsFromScripts)
{
    LogEntryCapture log;
    const std::string out = Run("AssetCalls", {GetScriptingWrapper(controller), GetScriptingWrapper(animator)});
    // A body part past the last is refused with an error and reads false.
    ExpectLines(out, {
                         "clips 2 Idle Run",
                         "mask head False body True last False",
                         "human 95 0 0",
                     });
    EXPECT_TRUE(out.find("dead NullReferenceException") != std::string::npos) << out;
    // Only the fixed parts of this line are looked for; what stands between them is left open.
    EXPECT_TRUE(out.find("paths ") != std::string::npos && out.find(" 2 Hips/Spine False") != std::string::npos) << out;
    int invalid = 0;
    for (const std::string& message : log.Messages())
        invalid += message == "Invalid BodyPart Index";
    EXPECT_EQ(invalid, 2);
}

TEST_F(AnimatorParameterBindingTest, ControllerPlayablesMadeByScriptsWarnOnFailedCalls)
{
    LogEntryCapture log;
    const std::string out = Run("PlayableCalls", {GetScriptingWrapper(controller)});
    // A null list ends in an ArgumentNullException here, while the Animator's own list call in
    // AnimatorStatusRecorderAndClipList is expected to give a NullReferenceException.
    ExpectLines(out, {
                         "valid True same True",
                         "float 0.25 0.25",
                         "set 3 4 True True",
                         "reset False",
                         "curve False False",
                         "count 4 4 Speed",
                         "behaviours 0 True",
                         "layers 2 Upper 1 -1 1",
                         "weight 0.5 bad 0",
                         "state True next 0 transition False 0",
                         "has True False clips 1 1 0",
                         "list 1 True 1 1 tight 1 1 null ArgumentNullException: Value cannot be null.",
                         "null type NullReferenceException: (null)",
                         "never created ArgumentException: The playable passed as an argument is invalid. To create a "
                         "valid playable, please use the appropriate Create method",
                         "empty 0 0",
                         "blank 0 0 0 0 0 0 0 False index -1",
                         "default graph InvalidOperationException: This PlayableGraph is invalid. To create a valid "
                         "PlayableGraph, please use the CreateGraph method.",
                     });
    auto logged = [&](const std::string& text)
    {
        // Counts messages and not occurrences: a message that holds the text twice still adds one.
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    };
    // Exact counts fail on a warning that is repeated as well as on one that is lost.
    EXPECT_EQ(logged("Parameter 'Hash 42' does not exist."), 2);
    EXPECT_EQ(logged("Parameter type 'Speed' does not match."), 1);
    EXPECT_EQ(logged("Animator has not been initialized."), 1);
    EXPECT_EQ(logged("Invalid Layer Index '5'"), 1);
    EXPECT_EQ(logged("Animator.GotoState: State could not be found"), 1);
}

TEST_F(AnimatorParameterBindingTest, OverrideControllersFromScripts)
{
    animator->SetRuntimeAnimatorController(controller);
    LogEntryCapture log;
    // Sprint is the one clip that the controller does not hold, so a Sprint in the output shows
    // that an override took effect.
    const std::string out = Run("OverrideCalls", {GetScriptingWrapper(controller), GetScriptingWrapper(clips[0]),
                                                  GetScriptingWrapper(clips[1]), GetScriptingWrapper(clips[2]),
                                                  GetScriptingWrapper(animator)});
    ExpectLines(out, {
                         "base True count 2",
                         "unset Run Run Run null",
                         "by name Sprint Sprint Sprint",
                         "cleared Run null",
                         "foreign null null Idle",
                         "original Idle Run null null",
                         "chain True",
                         "nested True",
                         "bare 0 null True",
                         "refused True",
                         "taken True",
                     });
    int nested = 0;
    for (const std::string& message : log.Messages())
        nested += message.find("Cannot nest AnimatorOverrideController 'B' with 'A'.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(nested, 1);
    int refused = 0;
    for (const std::string& message : log.Messages())
        refused +=
            message.find("Could not set Runtime Animator Controller. The controller Bare is an "
                         "AnimatorOverrideController with no AnimatorController to override.") != std::string::npos
                ? 1
                : 0;
    EXPECT_EQ(refused, 1);
    animator->SetRuntimeAnimatorController(nullptr);
}
} // namespace

#include "modules/Animation/AnimationAssetBindings.h"

namespace
{
TEST(AnimationAssetBindingTableTest, TheMaskAndControllerNamesAreRegisteredInOrder)
{
    // The list has to keep the order of the table, since the vectors are compared element by
    // element: a name added, dropped or moved fails the test.
    std::vector<std::string> wanted;
    for (const char* member :
         {"Internal_Create", "GetHumanoidBodyPartActive", "SetHumanoidBodyPartActive", "get_transformCount",
          "set_transformCount", "Internal_AddTransformPath", "Internal_RemoveTransformPath", "GetTransformPath",
          "SetTransformPath", "GetTransformActive", "SetTransformActive", "get_hasFeetIK"})
        wanted.push_back(std::string("SorviEngine.AvatarMask::") + member);
    // This one belongs to another class, so it is added with its full name, after those of the
    // mask.
    wanted.push_back("SorviEngine.RuntimeAnimatorController::get_animationClips");
    std::vector<std::string> names;
    // The table carries no count; the null pointer after the last name ends the loop.
    for (const char* const* name = GetAnimationAssetBindingNames(); *name != nullptr; ++name)
        names.emplace_back(*name);
    EXPECT_EQ(names, wanted);
}
} // namespace
