/*
 * Runs two managed probe methods against native animation objects and checks both sides of the
 * script boundary. Each test builds clips and a game object natively, passes their script wrappers
 * to a method of LegacyAnimationProbe, and gets back one string that records what the script saw.
 * That string is compared with expected text, and then the native objects are read directly to
 * confirm that the script's writes reached them. The first test also counts log messages. Both
 * tests need the Mono test runtime to be up before they touch a wrapper.
 */
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Builds a clip whose only curve moves x from 0 at time 0 to 1 at `stop`, so `stop` is also the
// time of its last key. The empty path is the curve's target path. The caller destroys the clip.
AnimationClip* MakeClip(const char* name, float stop, bool legacy)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    Vector3Curve curve;
    curve.path = "";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(stop, Vector3f(1.0f, 0.0f, 0.0f)));
    clip->GetPositionCurves().push_back(curve);
    // The curve was pushed straight into the clip's own list, so the clip has to be told
    // afterwards that its contents changed.
    clip->ClipWasModified();
    return clip;
}

// Requires the newline after the text, so "clips 2" does not match a line that goes on as "clips
// 20". The start is not anchored: the tail of a longer line also matches.
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

// A script drives a legacy Animation with clips Walk ([0, 2], the default) and
// Run through every call of the component and its states.
TEST(LegacyAnimationBindingTest, ScriptsDriveTheComponentAndItsStates)
{
    // An ASSERT, because everything below needs the runtime; an EXPECT would carry on without it.
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    AnimationClip* walk = MakeClip("Walk", 2.0f, true);
    AnimationClip* run = MakeClip("Run", 1.0f, true);
    // Left out of the component's list and not marked legacy. The script receives it as its second
    // argument, and the log check on 'Plain' below depends on that flag.
    AnimationClip* plain = MakeClip("Plain", 1.0f, false);
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    Animation* animation = Object::Produce<Animation>();
    go->AttachComponent(*animation);
    DynamicArray<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.PushBack(PPtr<AnimationClip>(walk));
    clips.PushBack(PPtr<AnimationClip>(run));
    animation->SetClips(clips);
    animation->SetClip(walk);
    go->Activate();

    // Has to exist before the script runs, so that the messages counted below are captured.
    LogEntryCapture log;
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "LegacyAnimationProbe"), "Run", 2));
    call.AddObject(GetScriptingWrapper(animation));
    call.AddObject(GetScriptingWrapper(plain));
    ScriptingExceptionPtr exception = nullptr;
    const std::string out = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(call.Invoke(&exception))).CStr();
    EXPECT_EQ(exception, nullptr);

    // Walk is 2 long, which gives the derived numbers: time 2.5 is 2.5 / 2 = 1.25 normalized, and
    // speed 2 is 2 / 2 = 1 normalized.
    const char* const expected[] = {
        "same True missing True clips 2",
        "default True Walk length 2",
        "time 2.5 normalized 1.25 wrap Loop",
        "time 0.5 speed 2 normalizedSpeed 1",
        "speed 0.5 layer 3 weight 0.5 Additive Stroll True",
        "enabled True playing True",
        "play nope True",
        "queued Walk - Queued Clone playing True unknown True",
        "stopped False False",
        "culling BasedOnRenderers True",
        "settings False True False PingPong",
        "bounds (0.0, 0.0, 0.0) (0.0, 0.0, 0.0)",
        "mix null NullReferenceException: ",
        "remove unknown nothing",
        "add null NullReferenceException: ",
        "out of bounds SorviException: Animation State out of bounds!",
        "negative SorviException: Animation State out of bounds!",
        "added True plain True",
        "removed True stale NullReferenceException: GetRef",
        "default play False stale NullReferenceException: GetRef",
        "null clip NullReferenceException: ",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

    // Counts messages, not occurrences: a message that holds the text twice adds one.
    auto logged = [&](const std::string& text)
    {
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    };
    EXPECT_EQ(logged("The animation state nope could not be played because it couldn't be found!\nPlease attach an "
                     "animation clip with the name 'nope' or call this function only for existing animations."),
              2);
    EXPECT_EQ(logged("RemoveMixingTransform couldn't find transform"), 1);
    EXPECT_EQ(logged("The AnimationClip 'Plain' used by the Animation component"), 1);
    EXPECT_EQ(logged("Default clip could not be found in attached animations list."), 1);
    // The script's last settings, read from the native component instead of through the bindings.
    EXPECT_EQ(animation->GetCullingType(), 0);
    EXPECT_TRUE(animation->GetAnimatePhysics());
    EXPECT_EQ(animation->GetWrapMode(), kWrapPingPong);

    // The component refers to the clips, so its game object goes first.
    DestroyObjectHierarchy(*go);
    for (AnimationClip* clip : {walk, run, plain})
        DestroyObjectInstance(clip);
}
// A script adds events to a clip (same-time events end in reverse insertion
// order) and samples the clip on a game object.
TEST(LegacyAnimationBindingTest, ScriptsAddClipEventsAndSampleClips)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    AnimationClip* clip = MakeClip("Walk", 2.0f, true);
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    go->Activate();

    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "LegacyAnimationProbe"), "ClipCalls", 2));
    call.AddObject(GetScriptingWrapper(clip));
    call.AddObject(GetScriptingWrapper(go));
    ScriptingExceptionPtr exception = nullptr;
    const std::string out = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(call.Invoke(&exception))).CStr();
    EXPECT_EQ(exception, nullptr);
    // x runs from 0 to 1 over the clip, so 0.5 is the halfway value.
    EXPECT_EQ(out, "x 0.5 null go NullReferenceException:  null event NullReferenceException: ");
    const auto& events = clip->GetEvents();
    // Stops the test before the indexing below if an event is missing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0].functionName.CStr(), "Second");
    EXPECT_STREQ(events[1].functionName.CStr(), "First");
    EXPECT_EQ(events[1].intParameter, 7);
    EXPECT_FLOAT_EQ(events[1].time, 0.5f);

    DestroyObjectHierarchy(*go);
    DestroyObjectInstance(clip);
}
} // namespace
