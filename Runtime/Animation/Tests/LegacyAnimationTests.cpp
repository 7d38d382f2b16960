/*
 * Drives the legacy Animation component on clips built in memory: they are played, faded, queued,
 * cut, compressed and sampled, and the results are read from states, transforms and component
 * fields. Time is passed in as a global clock value, and a state advances by the difference from
 * its m_LastGlobalTime, so many tests set that field to 0 before the first update. The fixture
 * installs a recording event dispatcher for the length of a test, and keeps lists of the objects
 * it made so that teardown can destroy them.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Animation/Legacy/AnimationStateInterface.h"
#include "Runtime/Animation/Legacy/LegacyAnimationUpdate.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
void RegisterLegacyTargetClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Flare", &Flare::RegisterClass},
                                          {"LensFlare", &LensFlare::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass}});
}
// The constructor runs during static initialization, so the function is handed over before a test
// body needs these types.
const TypeSystemTestRegistration s_Registration(&RegisterLegacyTargetClasses);

// Records the times of the events delivered, and lets a test react to one.
class RecordingDispatch final : public AnimationEventDispatchInterface
{
public:
    // The time is recorded before the handler runs, so an event whose handler changes the state
    // still shows up in the list. The state is dereferenced once a handler is set, so it must not
    // be null then.
    bool FireAnimationEvent(AnimationEvent& event, Component&, AnimationState* state, AnimatorStateInfo*,
                            AnimatorClipInfo*) override
    {
        fired.push_back(event.time);
        if (onEvent)
            onEvent(*state, event);
        return true;
    }
    std::vector<float> fired;
    // While this is empty, events are just recorded. Assigning nullptr returns to that.
    std::function<void(AnimationState&, AnimationEvent&)> onEvent;

public:
    // The rest answers as while nothing is installed.
    void ReleaseStateWrapper(AnimationState& state) override
    {
        AnimationEventDispatchSeam().GetNullImplementation().ReleaseStateWrapper(state);
    }
};

class LegacyAnimationTest : public ::testing::Test
{
protected:
    // Install hands back the dispatcher that was active, and TearDown needs it to restore the
    // shared seam.
    void SetUp() override { m_Previous = AnimationEventDispatchSeam().Install(&m_Dispatch); }
    // The seam is restored first, because m_Dispatch is a member and dies with the fixture. Game
    // objects go before the loose objects, so a component is gone before the clips its states
    // point to.
    void TearDown() override
    {
        AnimationEventDispatchSeam().Install(m_Previous);
        DestroyTestGameObjects(m_Objects);
        for (Object* object : m_Loose)
            DestroyObjectInstance(object);
    }

    // A legacy clip whose range is [start, stop], with events at the times given.
    AnimationClip* MakeClip(const char* name, float start, float stop, std::vector<float> eventTimes = {},
                            bool legacy = true)
    {
        // The clip is put on the loose list at once, so it is destroyed even when a failed
        // assertion ends the test early.
        AnimationClip* clip = Object::Produce<AnimationClip>();
        m_Loose.push_back(clip);
        clip->SetName(name);
        clip->SetLegacy(legacy);
        Vector3Curve curve;
        curve.path = "";
        // x runs linearly from 0 to 1 over the range.
        KeyframeTpl<Vector3f> first(start, Vector3f(0.0f, 0.0f, 0.0f));
        KeyframeTpl<Vector3f> last(stop, Vector3f(1.0f, 0.0f, 0.0f));
        // With start equal to stop the slope would divide by zero and a second key would fall on
        // the same time, so such a clip gets a single key. Otherwise both facing slopes equal the
        // chord, which keeps the curve straight between the keys: for the range [0, 1] the slope
        // is 1 and x equals the time.
        if (stop != start)
            first.outSlope = last.inSlope = Vector3f(1.0f / (stop - start), 0.0f, 0.0f);
        curve.curve.AddKey(first);
        if (stop != start)
            curve.curve.AddKey(last);
        clip->GetPositionCurves().push_back(curve);
        std::vector<AnimationEvent> events(eventTimes.size());
        for (size_t i = 0; i < eventTimes.size(); ++i)
        {
            events[i].time = eventTimes[i];
            events[i].functionName = "OnEvent";
        }
        clip->SetEvents(events.data(), events.size());
        // The curve list was edited through a reference, so the clip has to be told afterwards. It
        // is this call that carries a changed range on to states that already use the clip.
        clip->ClipWasModified();
        return clip;
    }

    // Builds an active game object with a Transform and an Animation. The component belongs to the
    // game object, which goes on m_Objects for teardown, so callers must not destroy it
    // themselves. Tests that read the state list directly call BuildAnimationStates first, while
    // GetState and Play are used without it.
    Animation* MakeAnimation(std::vector<AnimationClip*> clips, int32_t wrapMode = kWrapDefault)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        Animation* animation = Object::Produce<Animation>();
        go->AttachComponent(*animation);
        m_Objects.push_back(go);
        DynamicArray<PPtr<AnimationClip>> list(kMemAnimation);
        for (AnimationClip* clip : clips)
            list.PushBack(PPtr<AnimationClip>(clip));
        animation->SetClips(list);
        animation->SetWrapMode(wrapMode);
        go->Activate();
        return animation;
    }

    // A float curve running linearly from v0 at time 0 to v1 at time 1.
    static void AddFloatCurve(AnimationClip& clip, const char* path, const TypeDescriptor* type, const char* attribute,
                              float v0, float v1)
    {
        FloatCurve curve;
        curve.path = path;
        curve.classID = type;
        curve.attribute = attribute;
        KeyframeTpl<float> first(0.0f, v0), last(1.0f, v1);
        // The keys are one second apart, so the slope is simply the difference of the values: from
        // 0 to 4 it is 4, and the curve reads 1 at time 0.25.
        first.outSlope = last.inSlope = v1 - v0;
        curve.curve.AddKey(first);
        curve.curve.AddKey(last);
        // The clip is not told about the new curve here. A caller that needs that calls
        // ClipWasModified once after its last curve.
        clip.GetFloatCurves().push_back(curve);
    }

    RecordingDispatch m_Dispatch;
    AnimationEventDispatchInterface* m_Previous = nullptr;
    // Game objects go here together with their components. The list below holds objects that no
    // game object owns, mostly clips.
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Loose;
};

TEST(LegacyWrapTimeTest, MapsTimesIntoTheClipRangeByWrapMode)
{
    struct Case
    {
        int32_t mode;
        float time;
        float expected;
    };
    // The range is [0, 2]. Looping removes whole lengths, so 5 becomes 5 - 4 = 1 and -0.5 becomes
    // 1.5, and the very end lands on the start. Ping-pong folds with a period of 4: 4.5 becomes
    // 0.5, and 3 is reflected to 4 - 3 = 1. Once keeps the end time 2 as it is and clamps what
    // lies outside, and default passes the time through even when it is negative.
    const Case cases[] = {
        {kWrapLoop, 5.0f, 1.0f},         {kWrapLoop, -0.5f, 1.5f},    {kWrapLoop, 2.0f, 0.0f},
        {kWrapPingPong, 3.0f, 1.0f},     {kWrapPingPong, 4.5f, 0.5f}, {kWrapPingPong, 1.5f, 1.5f},
        {kWrapOnce, 3.0f, 2.0f},         {kWrapOnce, -1.0f, 0.0f},    {kWrapOnce, 2.0f, 2.0f},
        {kWrapClampForever, 9.0f, 2.0f}, {kWrapDefault, 3.0f, 3.0f},  {kWrapDefault, -3.0f, -3.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.time, 0.0f, 2.0f, c.mode), c.expected) << c.mode << " " << c.time;
    // An empty range maps everything to its start instead of dividing by zero.
    EXPECT_EQ(WrapTime(7.0f, 1.0f, 1.0f, kWrapLoop), 1.0f);
    EXPECT_EQ(WrapTime(7.0f, 1.0f, 1.0f, kWrapPingPong), 1.0f);
    // A cast to int would cut -0.5 to 0. Rounding down gives -1, which is what a negative time
    // needs to wrap upwards.
    EXPECT_EQ(FloorfToInt(-0.5f), -1);
    EXPECT_EQ(FloorfToInt(2.5f), 2);
}

TEST_F(LegacyAnimationTest, FadeRequestsChooseTheirSpeed)
{
    AnimationState state;
    // A fade of length zero has no finite speed, so a fixed very large one takes its place and the
    // state still counts as fading.
    state.FadeTo(1.0f, 0.0f, false);
    EXPECT_EQ(state.m_FadeSpeed, 100000.0f);
    EXPECT_TRUE(state.HasFlag(kStateFading));

    Animation* animation = MakeAnimation({MakeClip("Walk", 0.0f, 1.0f)});
    AnimationState* walk = animation->GetState("Walk");
    ASSERT_NE(walk, nullptr);
    walk->SetEnabled(true, 0.0);
    walk->m_Weight = 0.5f;
    animation->BlendState(walk, 1.0f, 0.5f);
    // The speed is the remaining weight over the length: (1 - 0.5) / 0.5 = 1. Asking for the same
    // fade again changes nothing.
    EXPECT_FLOAT_EQ(walk->m_FadeSpeed, 1.0f);
    animation->BlendState(walk, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(walk->m_FadeSpeed, 1.0f);
    // A faster running fade to the same target is kept; a new target replaces it.
    walk->m_FadeSpeed = 2.0f;
    // By itself this request would give (1 - 0.5) / 2 = 0.25, slower than the 2 already running
    // towards the same target.
    animation->BlendState(walk, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(walk->m_FadeSpeed, 2.0f);
    animation->BlendState(walk, 0.0f, 2.0f);
    // (0 - 0.5) / 2 = -0.25. The sign carries the direction, and the new target wins although its
    // fade is slower.
    EXPECT_FLOAT_EQ(walk->m_FadeSpeed, -0.25f);
    // A target equal to the weight fades at once.
    animation->BlendState(walk, 0.5f, 1.0f);
    // The computed speed would be 0 here, and a fade with that speed would not come to an end.
    EXPECT_EQ(walk->m_FadeSpeed, 100000.0f);
}

TEST_F(LegacyAnimationTest, LoopAdvanceFiresEventsAcrossTheWrap)
{
    Animation* animation = MakeAnimation({MakeClip("Run", 0.0f, 1.0f, {0.25f, 0.75f})}, kWrapLoop);
    AnimationState* run = animation->GetState("Run");
    ASSERT_NE(run, nullptr);
    // The state's clock starts at the 0.0 given here, so the update at 0.6 advances it by 0.6.
    run->SetEnabled(true, 0.0);
    run->SetTime(0.7);
    run->UpdateAnimationState(0.6, *animation);
    // 0.7 + 0.6 = 1.3 passes 0.75, wraps at 1 and then passes 0.25. Events come in the order they
    // are played, not in the order of their times.
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.75f, 0.25f}));
    EXPECT_NEAR(run->m_WrappedTime, 0.3f, 1e-6f);
    // The wrapped time is 0.3, while m_Time keeps counting through the loops.
    EXPECT_NEAR(run->m_Time, 1.3, 1e-6);

    // No elapsed time: nothing fires.
    m_Dispatch.fired.clear();
    // The clock value is the same as in the last update, so the elapsed time is 0.
    run->UpdateAnimationState(0.6, *animation);
    EXPECT_TRUE(m_Dispatch.fired.empty());

    // An event exactly at the range end fires in the first pass, once.
    Animation* other = MakeAnimation({MakeClip("End", 0.0f, 1.0f, {1.0f})}, kWrapLoop);
    AnimationState* end = other->GetState("End");
    // The state is not enabled here. UpdateAnimationState advances it all the same when called
    // directly.
    end->SetTime(0.5);
    end->m_LastGlobalTime = 0.0;
    end->UpdateAnimationState(0.5, *other);
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{1.0f}));
    // 0.5 + 0.5 reaches exactly 1, which looping maps to 0. The event at 1 must be delivered even
    // though the cursor itself never reports that time.
    EXPECT_EQ(end->m_WrappedTime, 0.0f);
}

TEST_F(LegacyAnimationTest, EventHandlersThatChangeTheStateKeepTheirChange)
{
    Animation* animation = MakeAnimation({MakeClip("Run", 0.0f, 1.0f, {0.25f, 0.5f})}, kWrapOnce);
    AnimationState* run = animation->GetState("Run");
    // The advance from 0 to 0.6 would pass both events. At the first one the handler moves the
    // state back to 0.1.
    m_Dispatch.onEvent = [](AnimationState& state, AnimationEvent& event)
    {
        if (event.time == 0.25f)
            state.SetTime(0.1);
    };
    run->m_LastGlobalTime = 0.0;
    run->UpdateAnimationState(0.6, *animation);
    // The rest of the advance is given up after the handler's change: the event at 0.5 is not
    // delivered, and the cursor stays at 0.1 instead of being overwritten with 0.6.
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(run->m_WrappedTime, 0.1f);

    // A handler that sets the speed to 0 pauses the cursor at its event.
    m_Dispatch.fired.clear();
    m_Dispatch.onEvent = [](AnimationState& state, AnimationEvent&) { state.SetSpeed(0.0f); };
    run->SetSpeed(1.0f);
    run->SetTime(0.0);
    run->m_LastGlobalTime = 0.0;
    run->UpdateAnimationState(0.6, *animation);
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.25f}));
    // The cursor rests exactly on the event and not at 0.6, because the time left in the step is
    // dropped once the speed is 0.
    EXPECT_EQ(run->m_WrappedTime, 0.25f);
    // Comparing with the whole mask requires each of its bits to be set, which a test for non-zero
    // would not show.
    EXPECT_EQ(run->m_Flags & kStateCursorMask, static_cast<uint32_t>(kStateCursorMask));
    m_Dispatch.onEvent = nullptr;
    run->SetSpeed(1.0f);
    // Playing on from 0.25 must not deliver the event there a second time, although the cursor
    // still stands on it. The next one to fire is 0.5.
    run->UpdateAnimationState(1.0, *animation);
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.25f, 0.5f}));
}

TEST_F(LegacyAnimationTest, PingPongBounceFiresTheEndEventOnce)
{
    Animation* animation = MakeAnimation({MakeClip("Swing", 0.0f, 1.0f, {0.5f, 1.0f})}, kWrapPingPong);
    AnimationState* swing = animation->GetState("Swing");
    swing->SetTime(0.4);
    swing->m_LastGlobalTime = 0.0;
    swing->UpdateAnimationState(1.2, *animation); // 0.4 -> 1.6, reflected to 0.4
    // The event at 0.5 fires on the way up and again on the way down. The one at 1 lies on the
    // turning point, where the rising pass ends and the falling pass begins, and must still count
    // once.
    EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.5f, 1.0f, 0.5f}));
    EXPECT_NEAR(swing->m_WrappedTime, 0.4f, 1e-6f);
}

TEST_F(LegacyAnimationTest, UnknownWrapModeAndEmptyRanges)
{
    Animation* animation = MakeAnimation({MakeClip("Odd", 0.0f, 1.0f, {0.5f})});
    AnimationState* odd = animation->GetState("Odd");
    // The mode is written to the field directly, so the state meets a value that WrapTime's named
    // modes do not cover. It is reported once, and the time goes on without wrapping.
    odd->m_WrapMode = 3;
    odd->m_LastGlobalTime = 0.0;
    LogCapture log;
    odd->UpdateAnimationState(0.25, *animation);
    EXPECT_EQ(log.Count("Unknown wrapMode"), 1u);
    EXPECT_FLOAT_EQ(odd->m_WrappedTime, 0.25f);
    EXPECT_TRUE(m_Dispatch.fired.empty());

    // All keys at one time: one clamped pass, finite times, the event once.
    for (int32_t mode : {kWrapLoop, kWrapPingPong})
    {
        m_Dispatch.fired.clear();
        // Start and stop are both 0.5, so the clip has one key and a length of 0, which neither
        // looping nor bouncing could divide by.
        Animation* point = MakeAnimation({MakeClip("Point", 0.5f, 0.5f, {0.5f})}, mode);
        AnimationState* state = point->GetState("Point");
        state->m_LastGlobalTime = 0.0;
        // Several updates follow each other so that an event delivered again on a later pass would
        // show up in the list.
        for (double now : {0.3, 0.9, 2.0})
            state->UpdateAnimationState(now, *point);
        EXPECT_TRUE(std::isfinite(state->m_WrappedTime));
        EXPECT_EQ(state->m_WrappedTime, 0.5f);
        EXPECT_EQ(m_Dispatch.fired, (std::vector<float>{0.5f})) << mode;
    }
}

TEST_F(LegacyAnimationTest, PlayCrossFadeAndStopByName)
{
    Animation* animation = MakeAnimation({MakeClip("Walk", 0.0f, 1.0f), MakeClip("Run", 0.0f, 1.0f)});
    LogCapture log;
    // The result is true although no state was started, so a caller cannot use it to detect a
    // missing name. The log message is the sign.
    EXPECT_TRUE(animation->Play("nope", 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "The animation state nope could not be played because it couldn't be found!\n"
                                  "Please attach an animation clip with the name 'nope' or call this function only "
                                  "for existing animations."});
    EXPECT_FALSE(animation->IsPlaying());

    EXPECT_TRUE(animation->Play("Walk", 0));
    AnimationState* walk = animation->GetState("Walk");
    AnimationState* run = animation->GetState("Run");
    EXPECT_TRUE(walk->IsEnabled());
    EXPECT_EQ(walk->m_Weight, 1.0f);

    // A cross-fade fades the other state of the layer out; length 0 stops it.
    animation->CrossFade("Run", 0.5f, 0);
    EXPECT_TRUE(run->HasFlag(kStateFading));
    EXPECT_TRUE(walk->HasFlag(kStateFading | kStateStopWhenFaded));
    // The weight has to fall from 1 to 0 in 0.5 seconds, which gives (0 - 1) / 0.5 = -2. The stop
    // flag has the state end once it gets there.
    EXPECT_FLOAT_EQ(walk->m_FadeSpeed, -2.0f);
    animation->CrossFade("Walk", 0.0f, 0);
    // With length 0 the change takes hold within the call: no update runs between the cross-fade
    // and these checks.
    EXPECT_FALSE(run->IsEnabled());
    EXPECT_EQ(run->m_Weight, 0.0f);
    EXPECT_EQ(walk->m_Weight, 1.0f);

    animation->StopByName("Walk");
    EXPECT_FALSE(animation->IsPlaying());
    // Stopping ends playback but leaves the clip list as it was.
    EXPECT_EQ(animation->GetClipCount(), 2);
}

TEST_F(LegacyAnimationTest, NonLegacyClipsGetNoStateAndTheDefaultClipMustBeListed)
{
    AnimationClip* modern = MakeClip("Modern", 0.0f, 1.0f, {}, false);
    Animation* animation = MakeAnimation({modern});
    LogCapture log;
    // Two messages are expected. The clip is refused a state first, and then the name has no state
    // to play, as with the unknown name in the test above.
    animation->Play("Modern", 0);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0],
              "The AnimationClip 'Modern' used by the Animation component '' must be marked as Legacy.");
    EXPECT_TRUE(animation->GetStateList().Empty());

    Animation* other = MakeAnimation({MakeClip("Walk", 0.0f, 1.0f)});
    // No default clip is set yet. That returns false without a message, which is why the count
    // below is 1 after two failed calls.
    EXPECT_FALSE(other->PlayDefaultAnimation(0));
    other->SetClip(MakeClip("Elsewhere", 0.0f, 1.0f));
    EXPECT_FALSE(other->PlayDefaultAnimation(0));
    EXPECT_EQ(log.Count("Default clip could not be found in attached animations list."), 1u);
}

TEST_F(LegacyAnimationTest, QueuedClonesStartWhenThePlayingStatesEnd)
{
    Animation* animation = MakeAnimation({MakeClip("Walk", 0.0f, 1.0f)}, kWrapOnce);
    animation->Play("Walk", 0);
    AnimationState* walk = animation->GetState("Walk");
    // With the clock aligned to 0 and normal speed, the clip time of Walk equals the value passed
    // to UpdateAnimation.
    walk->m_LastGlobalTime = 0.0;
    // The queue starts a clone, not the state itself, because the source is still playing. The
    // clone becomes due when the time left on the source is no longer than the fade: 1 - 0.5 = 0.5
    // is too much for a fade of 0.3, and 1 - 0.7 = 0.3 is enough.
    AnimationState* clone = animation->CrossFadeQueued("Walk", 0.3f, 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::string(clone->m_Name.CStr()), "Walk - Queued Clone");
    EXPECT_EQ(animation->GetQueue().Size(), 1u);
    EXPECT_FALSE(clone->IsEnabled());

    animation->UpdateAnimation(0.5); // 0.5 remaining: not due
    EXPECT_EQ(animation->GetQueue().Size(), 1u);
    animation->UpdateAnimation(0.7); // 0.3 remaining: due
    EXPECT_TRUE(animation->GetQueue().Empty());
    EXPECT_TRUE(clone->IsEnabled());
    clone->m_LastGlobalTime = 0.7; // no time manager runs here: start the clone at the update's time

    // The source ends; the clone keeps the name playing.
    for (double now = 0.8; now < 1.6; now += 0.1)
        animation->UpdateAnimation(now);
    // Walk plays once and ends at 1. The clone started at 0.7 and runs to about 1.7, so it is
    // still on when the loop above ends.
    EXPECT_FALSE(walk->IsEnabled());
    EXPECT_TRUE(clone->IsEnabled());
    // The clone has a name of its own, yet it counts as playing under the name of its source.
    EXPECT_TRUE(animation->IsPlayingByName("Walk"));

    // Once the clone ends it is destroyed by a later update.
    for (double now = 1.6; now < 3.0; now += 0.1)
        animation->UpdateAnimation(now);
    // What remains is the original state. The pointer to the clone must not be used from here on.
    EXPECT_EQ(animation->GetStateList().Size(), 1u);
    EXPECT_FALSE(animation->IsPlayingByName("Walk"));

    // Queuing behind a looping state never starts.
    animation->SetWrapMode(kWrapLoop);
    animation->Play("Walk", 0);
    // A looping source has no end to wait for, so the request stays in the queue.
    AnimationState* waiting = animation->CrossFadeQueued("Walk", 0.3f, 0, 0);
    for (double now = 3.0; now < 6.0; now += 0.5)
        animation->UpdateAnimation(now);
    // The updates from 3 to 5.5 cover more than two passes of the one-second clip.
    EXPECT_EQ(animation->GetQueue().Size(), 1u);
    EXPECT_FALSE(waiting->IsEnabled());
}

TEST_F(LegacyAnimationTest, StatesSortByLayerThenNameDescending)
{
    Animation* animation =
        MakeAnimation({MakeClip("b", 0.0f, 1.0f), MakeClip("a", 0.0f, 1.0f), MakeClip("a", 0.0f, 1.0f)});
    animation->BuildAnimationStates();
    const DynamicArray<AnimationState*>& states = animation->GetStateList();
    ASSERT_EQ(states.Size(), 3u);
    // The layers are assigned by position, with b first and the two states called a after it. They
    // differ only in layer, which is how the expected order tells them apart.
    states[0]->m_Layer = 1;
    states[1]->m_Layer = 0;
    states[2]->m_Layer = 1;
    // The clone takes layer 1 from its source b. Without the request, the plain writes to m_Layer
    // would not lead to a new sort.
    AnimationState* queued = animation->CrossFadeQueued("b", 0.0f, 0, 0); // marks the order dirty
    ASSERT_NE(queued, nullptr);
    // Sampling sorts the list first. The reference taken above sees the new order.
    animation->SampleInternal();
    std::vector<std::pair<int, std::string>> order;
    for (AnimationState* s : states)
        order.emplace_back(s->m_Layer, s->m_Name.CStr());
    // Higher layers come first. Within layer 1 the names descend, and the longer "b - Queued
    // Clone" compares greater than its own prefix "b".
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{1, "b - Queued Clone"}, {1, "b"}, {1, "a"}, {0, "a"}}));
}

TEST_F(LegacyAnimationTest, UpdateListsKeepJoiningOrder)
{
    LegacyAnimationUpdateLists* lists = GetLegacyAnimationUpdateLists();
    ASSERT_NE(lists, nullptr);
    Animation* first = MakeAnimation({MakeClip("A", 0.0f, 1.0f)});
    first->BuildAnimationStates();
    // A non-null next pointer marks the component as listed. The node is held by reference, so the
    // checks below follow each change.
    Animation::UpdateListNode& node = first->GetUpdateListNode();
    EXPECT_NE(node.next, nullptr);
    first->LeaveUpdateList();
    // Leaving must reset the pointer, since it is what tells a listed component from an unlisted
    // one.
    EXPECT_EQ(node.next, nullptr);
    first->JoinUpdateList();
    EXPECT_NE(node.next, nullptr);
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, LayeredWeightsShareWhatHigherLayersLeave)
{
    AnimationClip* clip = MakeClip("A", 0.0f, 1.0f);
    Animation* animation = MakeAnimation({clip, MakeClip("B", 0.0f, 1.0f), MakeClip("C", 0.0f, 1.0f)});
    animation->BuildAnimationStates();
    animation->RebuildBoundCurves();
    // The three clips animate the same property of the same transform, so they share one bound
    // curve and compete for its weight.
    ASSERT_EQ(animation->GetBoundCurves().Size(), 1u);
    const DynamicArray<AnimationState*>& states = animation->GetStateList();
    struct Case
    {
        int32_t layers[3];
        float weights[3];
        float expected[3];
    };
    // In the first case layer 1 takes 0.3 and leaves 0.7 for layer 0. In the second, two full
    // weights on layer 1 are scaled to 0.5 each and nothing is left below. In the third, a lone
    // 0.3 is raised to 1, because no other state can fill the rest.
    const Case cases[] = {
        {{1, 0, 0}, {0.3f, 1.0f, 0.0f}, {0.3f, 0.7f, 0.0f}},
        {{1, 1, 0}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.0f}},
        {{0, 0, 0}, {0.3f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            states[i]->m_Layer = c.layers[i];
            states[i]->m_Weight = c.weights[i];
            states[i]->SetEnabled(c.weights[i] > 0.0f, 0.0);
        }
        float weights[3];
        // The states are passed in list order without a sort, so the cases above name their layers
        // from high to low.
        ComputeCurveStateWeights(states.Data(), 3, 0, weights);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << i;
    }
}

TEST_F(LegacyAnimationTest, PlayingMovesTheTransformAlongItsCurve)
{
    Animation* animation = MakeAnimation({MakeClip("Slide", 0.0f, 1.0f)}, kWrapLoop);
    // A curve whose path names no transform is dropped.
    AnimationClip* lost = MakeClip("Lost", 0.0f, 1.0f);
    // The path is changed to one that does not exist under the root, so the rebuild further down
    // has nothing to bind the curve to.
    lost->GetPositionCurves()[0].path = "Nowhere";
    animation->Play("Slide", 0);
    animation->GetState("Slide")->m_LastGlobalTime = 0.0;
    animation->UpdateAnimation(0.25);
    Transform* transform = animation->GetTransform();
    // x rises from 0 to 1 over one second, so the local position shows the clip time directly.
    EXPECT_NEAR(transform->GetLocalPosition().x, 0.25f, 1e-5f);
    animation->UpdateAnimation(1.5); // loops to 0.5
    EXPECT_NEAR(transform->GetLocalPosition().x, 0.5f, 1e-5f);
    EXPECT_EQ(animation->GetBoundCurves().Size(), 1u);

    Animation* other = MakeAnimation({lost});
    other->BuildAnimationStates();
    other->RebuildBoundCurves();
    EXPECT_TRUE(other->GetBoundCurves().Empty());
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, StateRecordsReadAndWriteAtMostTheStateCount)
{
    AnimationSyncInterface* sync = GetAnimationSyncInterface();
    ASSERT_NE(sync, nullptr);
    Animation* animation = MakeAnimation({MakeClip("A", 0.0f, 1.0f), MakeClip("B", 0.0f, 1.0f)}, kWrapLoop);
    EXPECT_EQ(sync->GetStateCount(*animation), 2);

    // A record count of 50 for 2 states touches only 2.
    std::vector<AnimationStateRecord> records(50, AnimationStateRecord{true, 0.5f, 2.5f});
    // The time of 2.5 is stored unwrapped, and looping over one second gives the wrapped time 0.5.
    sync->SetStates(*animation, records.data(), 50);
    AnimationState* a = animation->GetState("A");
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_EQ(a->m_Time, 2.5);
    EXPECT_FLOAT_EQ(a->m_WrappedTime, 0.5f);
    // The output is filled with -1 first, so the entry behind the last state shows whether it was
    // written to.
    std::vector<AnimationStateRecord> out(50, AnimationStateRecord{false, -1.0f, -1.0f});
    sync->GetStates(*animation, out.data(), 50);
    EXPECT_TRUE(out[1].enabled);
    EXPECT_EQ(out[1].weight, 0.5f);
    EXPECT_EQ(out[2].weight, -1.0f);

    // Enabling a state that was disabled for 10 s does not jump it.
    a->SetEnabled(false, 0.0);
    const AnimationStateRecord enable{true, 1.0f, 0.25f};
    // The old clock value stands for the long pause. If it were kept on enabling, the next update
    // would advance the state by the whole gap.
    a->m_LastGlobalTime = -10.0;
    sync->SetStates(*animation, &enable, 1);
    // The clock value used for enabling comes from outside the test, so it is read back and the
    // next step is measured from it: 0.25 + 0.1 = 0.35.
    const double enabledAt = a->m_LastGlobalTime;
    EXPECT_GT(enabledAt, -10.0);
    a->UpdateAnimationState(enabledAt + 0.1, *animation);
    EXPECT_NEAR(a->m_Time, 0.35, 1e-6);
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, AddedClipsAreTheClipItselfOrACutCopy)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f);
    walk->SetSampleRate(20.0f);
    Animation* animation = MakeAnimation({});
    animation->AddClip(walk, "Walk");
    ASSERT_EQ(animation->GetClipCount(), 1);
    // Added without a frame range, the clip is listed as it is and not copied.
    EXPECT_EQ(animation->GetClips()[0].Resolve(), walk);

    // Frames 20 -> 10 at 20 per second cut [0.5, 1] into a new clip.
    animation->BuildAnimationStates();
    // The frames may be given in falling order: 10 / 20 = 0.5 and 20 / 20 = 1 are the ends of the
    // cut. The copy starts again at 0, so its range ends at 0.5. States exist already, so adding
    // the clip has to add one for it too.
    animation->AddClip(walk, "Tail", 20, 10, false);
    ASSERT_EQ(animation->GetClipCount(), 2);
    AnimationClip* tail = animation->GetClips()[1].Resolve();
    ASSERT_NE(tail, nullptr);
    EXPECT_NE(tail, walk);
    EXPECT_STREQ(tail->GetName(), "Tail");
    EXPECT_NEAR(tail->GetRange().second, 0.5f, 1e-5f);
    ASSERT_NE(animation->GetState("Tail"), nullptr);
    EXPECT_EQ(animation->GetState("Tail")->m_Clip, tail);

    // The same name again replaces the clip and its state.
    animation->AddClip(walk, "Tail", 0, 10, false);
    // Both counts stay at 2, so the earlier copy and its state were replaced and not kept beside
    // the new ones. The pointer to the first copy is not read again.
    EXPECT_EQ(animation->GetClipCount(), 2);
    EXPECT_EQ(animation->GetStateList().Size(), 2u);
}

// The cut copies are the component's own: released through the checked
// destroy, which keeps (and reports) one that may not be destroyed.
TEST_F(LegacyAnimationTest, ReleasingOwnedObjectsDestroysTheCutCopiesThroughTheCheckedDestroy)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f);
    walk->SetSampleRate(20.0f);
    Animation* animation = MakeAnimation({});
    animation->AddClip(walk, "Walk");
    animation->AddClip(walk, "Head", 0, 10, false);
    animation->AddClip(walk, "Tail", 10, 20, false);
    // The two cuts are owned, while the clip added whole is listed but stays the caller's.
    ASSERT_EQ(animation->GetOwnedObjects().Size(), 2u);
    // Ownership is recorded as instance IDs. A lookup by ID can tell that an object is gone
    // without touching a dangling pointer.
    const int32_t head = animation->GetOwnedObjects()[0];
    Object* tail = Object::FindByInstanceID(animation->GetOwnedObjects()[1]);
    ASSERT_NE(tail, nullptr);
    // The flag makes the checked destroy refuse this copy, while the other one has no such
    // protection.
    tail->SetHideFlags(tail->GetHideFlags() | kDontAllowDestructionHideFlag);

    LogCapture log;
    animation->ReleaseOwnedObjects();
    // The list is emptied even though one copy survived, so the component forgets that copy and
    // will not try it again.
    EXPECT_TRUE(animation->GetOwnedObjects().Empty());
    EXPECT_EQ(Object::FindByInstanceID(head), nullptr);
    EXPECT_NE(Object::FindByInstanceID(walk->GetInstanceID()), nullptr);
    ASSERT_EQ(Object::FindByInstanceID(tail->GetInstanceID()), tail);
    EXPECT_EQ(log.Count("Destroying object \"Tail\" is not allowed at this time."), 1u);
    // Nobody owns the surviving copy now. The flag is cleared and the copy is handed to the
    // fixture, so that teardown can destroy it.
    tail->SetHideFlags(tail->GetHideFlags() & ~kDontAllowDestructionHideFlag);
    m_Loose.push_back(tail);
    // Released once: a second release destroys nothing more.
    animation->ReleaseOwnedObjects();
    EXPECT_EQ(Object::FindByInstanceID(tail->GetInstanceID()), tail);
}

TEST_F(LegacyAnimationTest, SampleAnimationWrapsTheTimeByTheGivenMode)
{
    AnimationClip* clip = MakeClip("Slide", 0.0f, 1.0f);
    // The component has no clips. It is made for its game object and Transform, since
    // SampleAnimation writes to a game object without a state or playback.
    Animation* holder = MakeAnimation({});
    GameObject& go = *holder->GetGameObject();
    SampleAnimation(go, *clip, 2.5f, kWrapLoop);
    // 2.5 loops to 0.5 in the one-second clip, while once clamps it to the end, where x is 1.
    EXPECT_NEAR(go.GetTransform()->GetLocalPosition().x, 0.5f, 1e-5f);
    SampleAnimation(go, *clip, 2.5f, kWrapOnce);
    EXPECT_NEAR(go.GetTransform()->GetLocalPosition().x, 1.0f, 1e-5f);

    // Float curves write their fields; one that binds nothing is skipped.
    LensFlare* flare = Object::Produce<LensFlare>();
    flare->Reset();
    go.AttachComponent(*flare);
    AddFloatCurve(*clip, "", TypeOf<LensFlare>(), "m_Brightness", 0.0f, 4.0f);
    AddFloatCurve(*clip, "Nowhere", TypeOf<LensFlare>(), "m_Brightness", 0.0f, 1.0f);
    SampleAnimation(go, *clip, 2.25f, kWrapLoop);
    // 2.25 loops to 0.25, and brightness rises by 4 per second, which gives 1. The second curve
    // names a missing child and must not disturb the first.
    EXPECT_NEAR(flare->GetBrightness(), 1.0f, 1e-5f);
}

TEST_F(LegacyAnimationTest, EventsAddedAtOneTimeEndInReverseInsertionOrder)
{
    AnimationClip* clip = MakeClip("Walk", 0.0f, 1.0f);
    AnimationEvent first, second, late;
    first.time = second.time = 0.5f;
    first.functionName = "First";
    second.functionName = "Second";
    clip->AddEventInternal(first);
    clip->AddEventInternal(second);
    ASSERT_EQ(clip->GetEvents().size(), 2u);
    // Each new event is placed ahead of those already at its time, so the later call comes first.
    EXPECT_STREQ(clip->GetEvents()[0].functionName.CStr(), "Second");
    EXPECT_STREQ(clip->GetEvents()[1].functionName.CStr(), "First");

    // An event past the end lengthens the clip; its states follow.
    Animation* animation = MakeAnimation({clip});
    // The state is fetched before the event is added, so the checks below see an existing state
    // being updated and not a new one reading the clip.
    AnimationState* state = animation->GetState("Walk");
    late.time = 3.0f;
    clip->AddEventInternal(late);
    // The range grows from [0, 1] to [0, 3] to hold the event, although the curve still ends at 1.
    EXPECT_EQ(clip->GetRange().second, 3.0f);
    EXPECT_EQ(state->m_Stop, 3.0f);
    EXPECT_TRUE(state->HasFlag(kStateClipHasEvents));
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, AdditiveStatesAddTheirChangeFromTheFirstKeyAtMostOnce)
{
    AnimationClip* base = MakeClip("Base", 0.0f, 1.0f);
    AnimationClip* extra = MakeClip("Extra", 0.0f, 1.0f);
    Animation* animation = MakeAnimation({base, extra}, kWrapClampForever);
    animation->Play("Base", 0);
    AnimationState* added = animation->GetState("Extra");
    added->m_BlendMode = 1;
    added->m_Layer = 1;
    added->SetEnabled(true, 0.0);
    added->m_Weight = 1.5f; // acts as 1
    added->SetTime(0.5);
    // The times are set by hand and Sample does not advance the clock, so both states are read
    // exactly where they were put.
    animation->GetState("Base")->SetTime(0.25);
    animation->Sample();
    // Extra adds its change since the first key, 0.5 - 0 = 0.5, on top of the 0.25 from Base.
    // Without the limit on the weight, 1.5 * 0.5 would bring the sum to 1 instead of 0.75.
    EXPECT_NEAR(animation->GetTransform()->GetLocalPosition().x, 0.25f + 0.5f, 1e-5f);
}

TEST(LegacyCurveKeyTest, CombinesThePathAndAttributeHashesWithTheTransformType)
{
    const uint32_t key = ComputeLegacyCurveKey("Arm/Hand", "m_LocalPosition");
    EXPECT_GE(key, 2u);
    EXPECT_NE(key, ComputeLegacyCurveKey("Arm/Hand", "m_LocalRotation"));
    // The parts of a key are joined by XOR. With the same path on both sides of a pair, the path's
    // part and the fixed part cancel, which leaves the difference of the attributes, so it has to
    // be the same for either path.
    EXPECT_EQ(ComputeLegacyCurveKey("", "") ^ ComputeLegacyCurveKey("", "m_LocalScale"),
              ComputeLegacyCurveKey("Arm", "") ^ ComputeLegacyCurveKey("Arm", "m_LocalScale"));
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, CompressingRotationsReportsNegativeTimesOnceAndRoundTrips)
{
    AnimationClip* clip = MakeClip("Turn", 0.0f, 1.0f);
    // Two curves with the same negative key show that the message is given once for the clip and
    // not once per curve.
    for (int i = 0; i < 2; ++i)
    {
        QuaternionCurve rotation;
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(-0.1f, Quaternionf(0, 0, 0, 1)));
        // A quarter turn about y: the sine and cosine of half the angle are both about 0.7071.
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
        clip->GetRotationCurves().push_back(rotation);
    }
    LogCapture log;
    TransferVector<CompressedAnimationCurve> compressed;
    clip->CompressRotationCurves(compressed);
    ASSERT_EQ(compressed.size(), 2u);
    EXPECT_EQ(log.Count("Animation Clip Turn contains negative time keys. This may cause your animation to look "
                        "wrong, as negative time keys are not supported in compressed animation clips!"),
              1u);
    clip->DecompressRotationCurves(compressed);
    // Unpacking replaces the rotation curves. Had it appended to them, there would be 4.
    ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
    // The packed form keeps the keys (negative times are not kept exactly).
    ASSERT_EQ(clip->GetRotationCurves()[1].curve.GetKeyCount(), 2);
    // The tolerance is wide because the packed values are rounded. The second curve is checked, so
    // reading on from the first one is covered too.
    EXPECT_NEAR(clip->GetRotationCurves()[1].curve.GetKeys()[1].value.y, 0.7071068f, 1e-3f);
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, RemovingClipsTakesTheirStatesAndStoppingDropsTheBindings)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f);
    AnimationClip* run = MakeClip("Run", 0.0f, 1.0f);
    Animation* animation = MakeAnimation({walk, run});
    animation->Play("Walk", 0);
    // Sampling creates the bindings, which gives Stop something to drop.
    animation->Sample();
    EXPECT_FALSE(animation->GetBoundCurves().Empty());
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(animation->GetBoundCurves().Empty());
    // Bit 0 of the dirty mask is set after Stop, together with the emptied bindings.
    EXPECT_NE(animation->GetDirtyMask() & 1u, 0u);

    // A clip that is not listed leaves the states alone.
    animation->RemoveClip(MakeClip("Other", 0.0f, 1.0f));
    EXPECT_EQ(animation->GetStateList().Size(), 2u);
    // Removal works by name here and by pointer below. Either way the clip leaves the list and its
    // state goes with it, while the clip object stays with the fixture.
    animation->RemoveClip("Walk");
    EXPECT_EQ(animation->GetClipCount(), 1);
    ASSERT_EQ(animation->GetStateList().Size(), 1u);
    EXPECT_EQ(animation->GetState("Walk"), nullptr);
    animation->RemoveClip(run);
    EXPECT_EQ(animation->GetClipCount(), 0);
    EXPECT_TRUE(animation->GetStateList().Empty());
}
} // namespace

namespace
{
TEST(LegacyMaterialAttributeTest, ParsesIndexPropertyAndComponent)
{
    // The property name registry is shared by the whole process. The test creates it just when it
    // is absent, and at the end destroys it just if it created it.
    const bool ownsNames = !PropertyNameRegistryExists();
    if (ownsNames)
        CreatePropertyNameRegistry();
    FastPropertyName glow;
    glow.Init("_Glow");
    ASSERT_TRUE(glow.IsValid());
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
        int32_t material;
    };
    // A bare property gives kind 10, and a single component gives kind 11 with r or x as 0, y as
    // 1, b as 2 and a or w as 3. Kind 12 covers sx, sy, ox and oy as 0 to 3. A material index
    // needs a dot after its bracket, and without a prefix it is 0. More than one component letter,
    // as in "rgb", binds nothing.
    const Case cases[] = {
        {"_Glow", true, 10, 0, 0},
        {"_Glow.a", true, 11, 3, 0},
        {"[1]._Glow.a", true, 11, 3, 1},
        {"_Glow.w", true, 11, 3, 0},
        {"_Glow.b", true, 11, 2, 0},
        {"_Glow.y", true, 11, 1, 0},
        {"_Glow.r", true, 11, 0, 0},
        {"_Glow.x", true, 11, 0, 0},
        {"_Glow.rgb", false, 0, 0, 0},
        {"_Glow.oy", true, 12, 3, 0},
        {"_Glow.ox", true, 12, 2, 0},
        {"_Glow.sx", true, 12, 0, 0},
        {"_Glow.sy", true, 12, 1, 0},
        {"_Glow.q", false, 0, 0, 0},
        {"[1]_Glow", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        // An index too large for the material count clamps instead of overflowing.
        {"[99999999999]._Glow", true, 10, 0, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        uint32_t word = 0;
        // The start value of -1 is not an expected index, so an output that was not written fails
        // the comparison.
        int32_t material = -1;
        ASSERT_EQ(BindLegacyMaterialAttribute(c.attribute, word, material), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        // The low 4 bits hold the kind, the next 24 the property's index and the top 4 the
        // component. For "_Glow.a" that is 11 at the bottom and 3 at the top.
        EXPECT_EQ(word & 0xFu, c.kind) << c.attribute;
        EXPECT_EQ(word >> 28, c.component) << c.attribute;
        EXPECT_EQ((word >> 4) & 0xFFFFFFu, static_cast<uint32_t>(glow.index)) << c.attribute;
        EXPECT_EQ(material, c.material) << c.attribute;
    }
    if (ownsNames)
        DestroyPropertyNameRegistry();
}

TEST_F(LegacyAnimationTest, FloatCurvesDriveFieldsAndActiveState)
{
    AnimationClip* clip = MakeClip("Fields", 0.0f, 1.0f);
    auto addFloat = [&](const char* path, const TypeDescriptor* type, const char* attribute, float v0, float v1)
    { AddFloatCurve(*clip, path, type, attribute, v0, v1); };
    addFloat("", TypeOf<LensFlare>(), "m_Brightness", 0.0f, 2.0f);
    // The end value is tiny on purpose: it puts the curve at 0.0005 after a quarter of the time
    // and at 0.002 at the end, on either side of the bool's threshold.
    addFloat("", TypeOf<LensFlare>(), "m_Directional", 0.0f, 0.002f);
    addFloat("Child", TypeOf<GameObject>(), "m_IsActive", 1.0f, 0.0f);
    // Neither the field nor the path exists: both are dropped.
    addFloat("", TypeOf<LensFlare>(), "m_Nothing", 0.0f, 1.0f);
    addFloat("Nowhere", TypeOf<LensFlare>(), "m_Brightness", 0.0f, 1.0f);
    clip->ClipWasModified();

    Animation* animation = MakeAnimation({clip}, kWrapClampForever);
    GameObject* go = animation->GetGameObject();
    LensFlare* flare = Object::Produce<LensFlare>();
    flare->Reset();
    go->AttachComponent(*flare);
    // The child is attached before the first update binds the curves, since the path "Child" has
    // to resolve by then.
    GameObject* child = Object::Produce<GameObject>();
    child->Reset();
    child->SetName("Child");
    Transform* childTransform = Object::Produce<Transform>();
    childTransform->Reset();
    child->AttachComponent(*childTransform);
    childTransform->SetParent(animation->GetTransform());
    child->Activate();
    m_Objects.push_back(child); // destroyed before its parent

    animation->Play("Fields", 0);
    AnimationState* state = animation->GetState("Fields");
    state->m_LastGlobalTime = 0.0;
    // One position curve plus brightness, directional and active.
    animation->UpdateAnimation(0.25);
    // Five float curves and one position curve are in the clip, and the two that match nothing
    // leave four.
    ASSERT_EQ(animation->GetBoundCurves().Size(), 4u);
    // The rebuild left each float curve record its key, hashed once.
    for (const FloatCurve& curve : clip->GetFloatCurves())
        EXPECT_EQ(curve.keyHash, ComputeLegacyCurveKey(curve.path.CStr(), curve.attribute.CStr()))
            << curve.attribute.CStr();
    EXPECT_NEAR(flare->GetBrightness(), 0.5f, 1e-5f);
    // 0.0005 is within the dead band of a bool: false.
    EXPECT_FALSE(flare->GetDirectional());
    // The active curve falls from 1 to 0 and reads 0.75 here, which counts as true. At the end it
    // is 0 and switches the child off.
    EXPECT_TRUE(child->IsActiveIgnoringCache());
    animation->UpdateAnimation(1.0);
    EXPECT_NEAR(flare->GetBrightness(), 2.0f, 1e-5f);
    EXPECT_TRUE(flare->GetDirectional());
    EXPECT_FALSE(child->IsActiveIgnoringCache());

    // Destroying a bound target drops the bindings before the next sample.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndex(i) == flare)
            go->DetachComponentAt(i--);
    // The flare was detached just above, so the game object keeps no pointer to the destroyed
    // component.
    DestroyObjectInstance(flare);
    // The clock value repeats, so no time passes and the update just rebuilds and samples. The
    // position and active curves are left.
    animation->UpdateAnimation(1.0);
    EXPECT_EQ(animation->GetBoundCurves().Size(), 2u);
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, RendererCullingFollowsTheRenderersVisibility)
{
    Animation* animation = MakeAnimation({MakeClip("A", 0.0f, 1.0f)});
    animation->BuildAnimationStates();
    GameObject* go = animation->GetGameObject();
    MeshRenderer* renderer = Object::Produce<MeshRenderer>();
    go->AttachComponent(*renderer);
    const Animation::UpdateListNode& node = animation->GetUpdateListNode();
    ASSERT_NE(node.next, nullptr);

    // Stored values 2 and 3 mean BasedOnRenderers; nothing shows it yet.
    animation->SetCullingType(3);
    // The stored value is normalized on the way in, so the getter returns the named constant and
    // not the 3.
    EXPECT_EQ(animation->GetCullingType(), Animation::kCullingBasedOnRenderers);
    ASSERT_EQ(animation->GetRegisteredRenderers().Size(), 1u);
    EXPECT_FALSE(animation->IsVisible());
    // No registered renderer is visible, so the component leaves the update list as soon as the
    // type is set.
    EXPECT_EQ(node.next, nullptr);

    renderer->RendererBecameVisible();
    EXPECT_TRUE(animation->IsVisible());
    // The visibility callback joins the list by itself. No update runs in between, and a component
    // outside the list could not rely on one.
    EXPECT_NE(node.next, nullptr);
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_EQ(node.next, nullptr);

    // Always animating drops the callbacks and joins the list again.
    animation->SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_TRUE(animation->GetRegisteredRenderers().Empty());
    EXPECT_NE(node.next, nullptr);
    // With the registration gone, these two calls no longer reach the component, and it stays
    // listed.
    renderer->RendererBecameVisible();
    renderer->RendererBecameInvisible();
    EXPECT_NE(node.next, nullptr);

    // A renderer that goes away leaves the registered list.
    animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    ASSERT_EQ(animation->GetRegisteredRenderers().Size(), 1u);
    // Detaching moves the later components down one place, so the index steps back to avoid
    // skipping one. At index 0 the unsigned value wraps round, and the loop's increment brings it
    // back to 0.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndex(i) == renderer)
            go->DetachComponentAt(i--);
    DestroyObjectInstance(renderer);
    EXPECT_TRUE(animation->GetRegisteredRenderers().Empty());
    // The last registered renderer is gone, so nothing visible is left to keep the component
    // listed.
    EXPECT_EQ(node.next, nullptr);

    // States built after the type was set still find the visible renderer.
    Animation* late = MakeAnimation({MakeClip("B", 0.0f, 1.0f)});
    late->SetCullingType(Animation::kCullingBasedOnRenderers);
    MeshRenderer* shown = Object::Produce<MeshRenderer>();
    late->GetGameObject()->AttachComponent(*shown);
    // The renderer becomes visible before it is registered, so that callback is missed. Building
    // the states has to read the current visibility, or the component would stay off the list
    // until the next change.
    shown->RendererBecameVisible();
    late->BuildAnimationStates();
    EXPECT_EQ(late->GetRegisteredRenderers().Size(), 1u);
    EXPECT_NE(late->GetUpdateListNode().next, nullptr);
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, MixingTransformsLimitTheStatesTransformCurves)
{
    AnimationClip* clip = MakeClip("Mix", 0.0f, 1.0f);
    for (const char* path : {"Arm", "Arm/Hand"})
    {
        // This is a copy and not a reference, because push_back may move the vector's elements
        // while the new one is being added.
        Vector3Curve curve = clip->GetPositionCurves()[0];
        curve.path = path;
        clip->GetPositionCurves().push_back(curve);
    }
    clip->ClipWasModified();
    Animation* animation = MakeAnimation({clip});
    Transform* root = animation->GetTransform();
    auto addChild = [&](const char* name, Transform* parent)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        transform->SetParent(parent);
        go->Activate();
        m_Objects.push_back(go);
        return transform;
    };
    Transform* arm = addChild("Arm", root);
    Transform* hand = addChild("Hand", arm);
    AnimationState* state = animation->GetState("Mix");
    ASSERT_NE(state, nullptr);
    // Which of root, arm and hand the state animates.
    auto animated = [&]
    {
        animation->RebuildBoundCurves();
        std::vector<bool> result;
        for (Transform* t : {root, arm, hand})
        {
            bool found = false;
            const DynamicArray<Animation::BoundCurve>& bound = animation->GetBoundCurves();
            for (size_t e = 0; e < bound.Size(); ++e)
                found = found || (bound[e].target == t && state->m_CurveSlots[e] != nullptr);
            result.push_back(found);
        }
        return result;
    };
    EXPECT_EQ(animated(), (std::vector<bool>{true, true, true}));
    state->AddMixingTransform(*arm, false);
    // As soon as one transform is listed, those not covered by the list drop out. Without
    // recursion that leaves the arm alone.
    EXPECT_EQ(animated(), (std::vector<bool>{false, true, false}));
    state->AddMixingTransform(*arm, true); // an id already listed keeps its flag
    EXPECT_EQ(animated(), (std::vector<bool>{false, true, false}));
    // Since a second add keeps the old flag, switching to recursion takes a removal followed by a
    // new add.
    state->RemoveMixingTransform(*arm);
    state->AddMixingTransform(*arm, true);
    EXPECT_EQ(animated(), (std::vector<bool>{false, true, true}));

    LogCapture log;
    // The hand is animated through the arm's recursion but is not an entry itself, so there is
    // nothing to remove and the result stays the same.
    state->RemoveMixingTransform(*hand);
    EXPECT_EQ(log.Count("RemoveMixingTransform couldn't find transform 'Hand' in a list of mixing transforms. You can "
                        "only remove transforms that have been added through AddMixingTransform"),
              1u);
    EXPECT_EQ(animated(), (std::vector<bool>{false, true, true}));
}
} // namespace

namespace
{
TEST_F(LegacyAnimationTest, UpToThirtyTwoActiveStatesTakeTheFastPathWithTheSameResult)
{
    // Each state holds the curve still at its own x; equal weights average them.
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
    {
        AnimationClip* clip = MakeClip(("S" + std::to_string(i)).c_str(), 0.0f, 1.0f);
        Vector3Curve& curve = clip->GetPositionCurves()[0];
        // The curve is replaced to get rid of the two keys from MakeClip, which would make x move
        // with time.
        curve.curve = AnimationCurveVec3(kMemAnimation);
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(static_cast<float>(i), 0.0f, 0.0f)));
        clip->ClipWasModified();
        clips.push_back(clip);
    }
    Animation* animation = MakeAnimation(clips);
    animation->BuildAnimationStates();
    struct Case
    {
        int active;
        int32_t cached;
        float x;
    };
    // The mean of 0 to 31 is 15.5 and the mean of 0 to 32 is 16. The 33rd active state exceeds the
    // cache of 32, and the cached count then reads 0. The last case goes back to one state and
    // shows that the cache is used again afterwards.
    for (const Case c : {Case{32, 32, 15.5f}, Case{33, 0, 16.0f}, Case{1, 1, 0.0f}})
    {
        for (AnimationState* state : animation->GetStateList())
        {
            // The number is read from the name after its first letter, because sorting by name
            // does not keep the states in the order of the clips.
            const int index = std::stoi(state->m_Name.CStr() + 1);
            state->m_Weight = 1.0f;
            state->SetEnabled(index < c.active, 0.0);
        }
        animation->Sample();
        EXPECT_EQ(animation->GetActiveStateCount(), c.cached) << c.active;
        EXPECT_NEAR(animation->GetTransform()->GetLocalPosition().x, c.x, 1e-4f) << c.active;
    }
}
} // namespace

namespace
{
// A clip changed while a state plays it reaches that state through what the
// area registration installed.
TEST_F(LegacyAnimationTest, StatesFollowTheirClipsChanges)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f);
    Animation* animation = MakeAnimation({walk});
    animation->BuildAnimationStates();
    // The state is fetched before the clip changes, so a new end can reach it just by being passed
    // on.
    AnimationState* state = animation->GetState("Walk");
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->m_Stop, 1.0f);

    // A key at 2 lies past the old end of 1. The edit goes through a reference, and
    // ClipWasModified is what announces it.
    walk->GetPositionCurves()[0].curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(2.0f, 0.0f, 0.0f)));
    walk->ClipWasModified();
    EXPECT_FLOAT_EQ(state->m_Stop, 2.0f);
}
} // namespace
