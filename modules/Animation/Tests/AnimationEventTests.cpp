/*
 * Sends animation events through three entry points, a single event, a clip's time range and an
 * Animator's list of ranges, and judges them by what the script handlers append to the shared
 * RecordedCalls list. The fixture builds the receivers and the Animator for each test, and Fire
 * sends a prepared event and returns the calls. Since the list keeps growing, it is cleared before
 * a dispatch whose calls are compared. The remaining tests cover asset messages that drop the
 * Animator's data and settings that scripts read and change.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "modules/Animation/AnimationEventDispatch.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
using Calls = std::vector<std::string>;

// An Animator on the game object of an EventReceiver, a disabled
// OtherReceiver beside it and an enabled one on a child.
class AnimationEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        receiver = world.Add("EventReceiver");
        gameObject = receiver->GetGameObject();
        world.AddTo(*gameObject, "OtherReceiver")->SetEnabled(false);
        MonoBehaviour* child = world.Add("OtherReceiver");
        child->GetTransform()->SetParent(gameObject->GetTransform(), false);
        animator = static_cast<Animator*>(AddComponentUnchecked(*gameObject, TypeOf<Animator>()));
        ASSERT_NE(animator, nullptr);
        // The list is shared, so each test starts by dropping what was recorded before it.
        RecordedCalls().clear();
    }
    void TearDown() override
    {
        // Clips made with Produce are not attached to a game object and need their own
        // destruction. `world` is a member and still exists at this point.
        for (AnimationClip* clip : clips)
            DestroyObjectInstance(clip);
    }

    // Sends one event with fixed contents that can be recognised in the results: "text", 0.5,
    // state path 42 and clip weight 0.75. Only the name and the integer vary. The result is a
    // copy, so clearing the list later does not change it.
    Calls Fire(const char* function, int32_t intParameter = 0)
    {
        RecordedCalls().clear();
        AnimationEvent event;
        event.functionName = function;
        event.data = "text";
        event.floatParameter = 0.5f;
        event.intParameter = intParameter;
        AnimatorStateInfo state;
        state.m_FullPath = 42;
        AnimatorClipInfo clip;
        clip.weight = 0.75f;
        // True is expected even for a name such as "Missing" that no handler answers, so only the
        // recorded list tells whether a handler ran.
        EXPECT_TRUE(FireAnimationEvent(event, *animator, nullptr, &state, &clip));
        // `clip` lives in this stack frame, so the event must not keep a pointer to it after the
        // dispatch.
        EXPECT_EQ(event.animatorClipInfo, nullptr);
        return RecordedCalls();
    }
    // Sets only the time and the name, leaving the other event values at their defaults, and hands
    // the clip to `clips` for TearDown. An empty list gives a clip without events.
    AnimationClip* ClipWithEvents(std::vector<std::pair<float, const char*>> times)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clips.push_back(clip);
        std::vector<AnimationEvent> events(times.size());
        for (size_t i = 0; i < times.size(); ++i)
        {
            events[i].time = times[i].first;
            events[i].functionName = times[i].second;
        }
        clip->SetEvents(events.data(), events.size());
        return clip;
    }

    BehaviourTestWorld world;
    MonoBehaviour* receiver = nullptr;
    GameObject* gameObject = nullptr;
    Animator* animator = nullptr;
    std::vector<AnimationClip*> clips;
};

TEST_F(AnimationEventTest, HandlersReceiveTheParameterTheirSignatureAsksFor)
{
    // The disabled behaviour on the object receives the event; the child's does not.
    EXPECT_EQ(Fire("Plain"), (Calls{"Plain", "Other Plain"}));
    EXPECT_EQ(Fire("WithFloat"), (Calls{"WithFloat 0.5"}));
    EXPECT_EQ(Fire("WithInt", 3), (Calls{"WithInt 3"}));
    EXPECT_EQ(Fire("WithString"), (Calls{"WithString text"}));
    EXPECT_EQ(Fire("WithEnum", 7), (Calls{"WithEnum 7"}));
    // The handler's own name is followed by values read from the event: function name, string and
    // integer 9, and at the end the weight 0.75 and path 42 that Fire supplied.
    EXPECT_EQ(Fire("WithEvent", 9), (Calls{"WithEvent WithEvent text 9 True 0.75 42"}));
    // Fire sets no object reference; the handler is then called with null, not refused.
    EXPECT_EQ(Fire("WithTransform"), (Calls{"WithTransform null"}));
    EXPECT_EQ(Fire("Missing"), Calls{});

    // A handler returning an enumerator runs as a coroutine.
    EXPECT_EQ(Fire("Later"), (Calls{"Later.1"}));
    // The first part ran inside Fire and the rest waits for a frame. The list is not cleared in
    // between, so both entries are present.
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Later.1", "Later.2"}));
}

TEST_F(AnimationEventTest, UnacceptedSignaturesAreReportedPerBehaviour)
{
    for (const char* function : {"TwoParameters", "WithBool"})
    {
        SCOPED_TRACE(function);
        // A new capture for each function keeps the messages of one from being counted for the
        // next.
        LogCapture log;
        EXPECT_EQ(Fire(function), Calls{});
        EXPECT_EQ(log.Count(std::string("Failed to call AnimationEvent ") + function +
                            " of class EventReceiver.\nThe function must have either 0 or 1 parameters and the "
                            "parameter can only be: string, float, int, enum, Object and AnimationEvent."),
                  1u);
    }

    // An object of a class the parameter does not take is refused too.
    LogCapture log;
    AnimationEvent event;
    event.functionName = "WithTransform";
    event.objectReferenceParameter = PPtr<Object>(animator);
    // A refused argument still returns true; the single log message is what shows the refusal. The
    // same event with a Transform is accepted below.
    EXPECT_TRUE(FireAnimationEvent(event, *animator, nullptr, nullptr, nullptr));
    EXPECT_EQ(log.Messages().size(), 1u);
    event.objectReferenceParameter = PPtr<Object>(gameObject->GetTransform());
    RecordedCalls().clear();
    FireAnimationEvent(event, *animator, nullptr, nullptr, nullptr);
    EXPECT_EQ(RecordedCalls(), (Calls{"WithTransform set"}));

    // An inactive object receives nothing.
    gameObject->SetActive(false);
    // This event was accepted just before, so the inactive object is the only reason for false.
    EXPECT_FALSE(FireAnimationEvent(event, *animator, nullptr, nullptr, nullptr));
}

TEST_F(AnimationEventTest, ClipRangesFireTheEventsTheyCover)
{
    AnimationClip* clip = ClipWithEvents({{0.25f, "WithInt"}, {0.5f, "Plain"}, {0.75f, "WithString"}});
    // The clip has no curves, so its stop time comes from its last event.
    ASSERT_EQ(clip->GetRangeStop(), 0.75f);
    struct Case
    {
        float previous;
        float current;
        float direction;
        Calls calls;
    };
    // The start of a range is excluded and its end included: 0 to 0.5 covers the events at 0.25
    // and 0.5, while 0.25 to 0.6 covers only the one at 0.5. Falling times fire in descending
    // order, 0.75 before 0.5, with either sign of direction. A zero direction, even as -0.0, fires
    // nothing, and neither does a range of equal times.
    for (const Case& c : {Case{0.0f, 0.5f, 1.0f, {"WithInt 0", "Plain", "Other Plain"}},
                          Case{0.25f, 0.6f, 1.0f, {"Plain", "Other Plain"}},
                          Case{0.8f, 0.3f, -1.0f, {"WithString ", "Plain", "Other Plain"}},
                          Case{0.8f, 0.3f, 1.0f, {"WithString ", "Plain", "Other Plain"}}, Case{0.0f, 0.5f, -0.0f, {}},
                          Case{0.5f, 0.5f, 1.0f, {}}})
    {
        SCOPED_TRACE(std::to_string(c.previous) + " " + std::to_string(c.current));
        RecordedCalls().clear();
        AnimatorClipEventRange range;
        range.clip = clip;
        range.previousTime = c.previous;
        range.currentTime = c.current;
        range.direction = c.direction;
        FireClipAnimationEvents(*clip, range, *animator);
        EXPECT_EQ(RecordedCalls(), c.calls);
    }

    // A clip of length 0 is one pass: its event at 0 fires once.
    AnimationClip* empty = ClipWithEvents({{0.0f, "Plain"}});
    ASSERT_EQ(empty->GetRangeStop(), 0.0f);
    DynamicArray<AnimatorClipEventRange> ranges(kMemTempAlloc);
    AnimatorClipEventRange range;
    range.clip = empty;
    // Starting below 0 puts the event at 0 inside the range, whose start is excluded.
    range.previousTime = -0.1f;
    range.currentTime = 3.0f;
    ranges.PushBack(range);
    // Only an Animator with its evaluation data fires.
    animator->SetHasTransformHierarchy(false);
    ASSERT_FALSE(animator->IsInitialized());
    RecordedCalls().clear();
    animator->FireAnimationEvents(ranges);
    EXPECT_EQ(RecordedCalls(), Calls{});
    // The list is emptied even when nothing fires, which is why the range is pushed again after
    // Rebuild.
    EXPECT_TRUE(ranges.Empty());
    animator->Rebuild();
    ASSERT_TRUE(animator->IsInitialized());
    ranges.PushBack(range);
    animator->FireAnimationEvents(ranges);
    EXPECT_EQ(RecordedCalls(), (Calls{"Plain", "Other Plain"}));
    // The firing flag must not outlast the dispatch.
    EXPECT_EQ(animator->GetStateFlags() & Animator::kFiringEvents, 0);
}
// The engine's messages about a changed clip, avatar or controller drop the
// runtime data an Animator built from them.
TEST_F(AnimationEventTest, ChangedAssetsClearTheAnimator)
{
    for (const ScriptMessageID* message :
         {&kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar, &kOnDidModifyAnimatorController})
    {
        SCOPED_TRACE(message->GetName());
        // Each message drops the runtime data, so it is rebuilt for every case; otherwise the next
        // message would have nothing to clear.
        animator->Rebuild();
        ASSERT_TRUE(animator->IsInitialized());
        MessagePayload payload = MessagePayload::None();
        GetMessageDispatchTable().DeliverToObject(animator, *message, payload);
        EXPECT_FALSE(animator->IsInitialized());
    }
}
// Scripts read a clip's legacy and human-motion flags and a legacy Animation's
// culling type and physics flag; a missing clip raises NullReferenceException.
TEST_F(AnimationEventTest, ScriptsReadClipAndAnimationSettings)
{
    // Calls a one-argument probe method by name and returns its text. A null argument is passed on
    // as a managed null. The probe reports the NullReferenceException in its text, so no exception
    // may leave Invoke.
    auto call = [](const char* method, Object* argument)
    {
        ManagedCall managed(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "AnimationSettingsProbe"), method, 1));
        managed.AddObject(argument != nullptr ? GetScriptingWrapper(argument) : nullptr);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = managed.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return std::string(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr());
    };
    AnimationClip* clip = ClipWithEvents({});
    EXPECT_EQ(call("ReadClip", clip), "False False");
    EXPECT_EQ(call("ReadClip", nullptr), "NullReferenceException");

    Animation* animation = static_cast<Animation*>(AddComponentUnchecked(*gameObject, TypeOf<Animation>()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(call("ReadAnimation", animation), "AlwaysAnimate False");

    // An Animator without an avatar; the setters reach it.
    animator->SetHasTransformHierarchy(false);
    EXPECT_EQ(call("ReadAnimator", animator), "False False False 1 0 0 True True -1 CullCompletely False");
    // Read from the engine object, which shows that the script's setters changed the Animator and
    // not just the returned text.
    EXPECT_EQ(animator->GetCullingMode(), Animator::kCullCompletely);
    EXPECT_FALSE(animator->GetFireEvents());
    EXPECT_TRUE(animator->IsInitialized());
}
} // namespace
