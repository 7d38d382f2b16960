/*
 * Steps Animators by hand and checks which script and state behaviour callbacks run, in which
 * order, and what happens when one of them destroys objects or swaps the controller. The invokers
 * and the managed test scripts write into one shared list, RecordedCalls(), so a test clears it,
 * steps a frame and compares what was added. Several tests step one frame ahead of the measured
 * one, because the first update enters the states and sends other messages. Objects that may die
 * are followed by instance id, since their pointers must not be read afterwards.
 */
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/Animation/Animator/AnimatorUtility.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
using Calls = std::vector<std::string>;

// Records the state machine behaviours' calls beside the scripts' calls.
class RecordingInvoker final : public StateMachineBehaviourInvoker
{
public:
    // Accepts any behaviour id, so calls arrive here even for an id with no object behind it,
    // which is what MakeController uses by default.
    bool IsCallable(int32_t) const override { return true; }
    bool Invoke(int32_t, const StateBehaviourCall& call) override
    {
        RecordedCalls().push_back(std::string(call.methodName) + " " + std::to_string(call.layerIndex));
        return false;
    }
};

// A behaviour that destroys the game object of its id in its first
// "OnStateUpdate".
class DestroyingInvoker final : public StateMachineBehaviourInvoker
{
public:
    bool IsCallable(int32_t) const override { return true; }
    bool Invoke(int32_t, const StateBehaviourCall& call) override
    {
        // Recorded before the destroy, so the call that ends the Animator is in the list too.
        RecordedCalls().push_back(call.methodName);
        // Once the target is gone its id finds nothing, and a later call destroys nothing. The
        // destroy happens inside the Animator's own update, which is still running below this
        // call.
        if (std::string(call.methodName) == "OnStateUpdate")
            if (GameObject* doomed = ObjectCast<GameObject>(FindInstanceIDInMap(target)))
                DestroyObjectHierarchy(*doomed);
        return false;
    }
    // An id and not a pointer, so it can still be looked up after the object is destroyed.
    int32_t target = 0;
};

// A clip of 1 s whose motion curve moves 2 units forward.
AnimationClip* MakeWalkClip()
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves(1);
    // The empty path means the Animator's own object. Two units in one second is the rate the
    // tests count with: 0.25 s gives 0.5.
    curves[0] = {"", "MotionT.z", MakeComposedCurve({{0.0f, 0.0f}, {1.0f, 2.0f}})};
    std::string error;
    // The function returns a value, so this has to be EXPECT: ASSERT works only in void functions.
    EXPECT_TRUE(WriteAnimatorClip(*clip, curves, true, error)) << error;
    return clip;
}

// Layers "L0".."L<n-1>" each playing the clip in one state "Stand"; the
// layers in noIK ask for no IK pass. A behaviour stands on each layer's state.
AnimatorController* MakeController(AnimationClip* clip, int layers, std::vector<int> noIK,
                                   int32_t behaviourID = 0x7ff20001, const char* name = "Layers")
{
    ComposedController description;
    description.name = name;
    for (int l = 0; l < layers; ++l)
    {
        ComposedControllerLayer layer;
        layer.name = "L" + std::to_string(l);
        layer.states = {{"Stand", 0}};
        // With three layers and noIK holding 1, layers 0 and 2 keep the pass.
        layer.ikPass = std::find(noIK.begin(), noIK.end(), l) == noIK.end();
        description.layers.push_back(layer);
    }
    description.clips = {clip};
    AnimatorController* controller = BuildAnimatorController(description);
    if (controller == nullptr)
        return nullptr;
    StateMachineBehaviourVectorDescription& behaviours = controller->GetBehaviourDescriptionForEdit();
    for (int l = 0; l < layers; ++l)
    {
        StateBehaviourRangeEntry entry;
        entry.first = StateKey{ComposedStateFullPathID("L" + std::to_string(l), "Stand"), l};
        // The range starts at the size before the push on the next line. Two layers give the
        // indices {0, 0} and the ranges (0, 1) and (1, 1), and both lead to behaviour 0, the
        // single one pushed below. Swapping the two lines would start each range one too far.
        entry.second = StateRange{uint32_t(behaviours.m_StateMachineBehaviourIndices.Size()), 1};
        behaviours.m_StateMachineBehaviourIndices.PushBack(0);
        behaviours.m_StateMachineBehaviourRanges.entries.PushBack(entry);
    }
    // The state ids need not rise with the layers, so the entries are brought into key order once
    // all of them are there.
    std::sort(behaviours.m_StateMachineBehaviourRanges.entries.begin(),
              behaviours.m_StateMachineBehaviourRanges.entries.end(),
              [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b) { return a.first < b.first; });
    // By default a reference that resolves to no object: the recorder gets its calls.
    controller->GetBehavioursForEdit().PushBack(PPtr<MonoBehaviour>::FromInstanceID(behaviourID));
    controller->OnCreatedOrLoaded(kAwakeModeDefault);
    return controller;
}

class AnimatorScriptCallbackTest : public HierarchyFixture
{
protected:
    void TearDown() override
    {
        // Game objects and their Animators go first, then the graphs, and last the clips,
        // controllers and behaviours in m_Assets that those used.
        DestroyTestGameObjects(m_Objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        for (Object* object : m_Assets)
            DestroyObjectInstance(object);
        HierarchyFixture::TearDown();
    }
    // With an avatar the Animator takes it before the recorder is set on
    // its controller playable.
    Animator* AttachAnimator(GameObject& object, AnimatorController* controller, Avatar* avatar = nullptr)
    {
        Animator* animator = static_cast<Animator*>(AddComponentUnchecked(object, TypeOf<Animator>()));
        EXPECT_NE(animator, nullptr);
        animator->SetRuntimeAnimatorController(controller);
        if (avatar != nullptr)
            animator->SetAvatar(avatar);
        // The recorder is set on the playable and not on the Animator. A test that gives the
        // avatar later or optimises the hierarchy has to set it again, as the optimising test
        // does.
        if (AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable())
            playable->SetBehaviourInvoker(&m_Invoker);
        return animator;
    }
    // The fixture forgets the objects a script or the optimising destroyed.
    void ForgetDestroyed(const std::vector<int32_t>& ids)
    {
        // The pointers in m_Objects may already dangle here, so they are not read; the ids must
        // have been taken by ObjectIDs before the step that destroys. What is still found replaces
        // m_Objects, and TearDown then destroys just that.
        std::vector<GameObject*> alive;
        for (size_t i = 0; i < ids.size(); ++i)
            if (GameObject* object = ObjectCast<GameObject>(FindInstanceIDInMap(ids[i])))
                alive.push_back(object);
        m_Objects = alive;
    }
    std::vector<int32_t> ObjectIDs() const
    {
        std::vector<int32_t> ids;
        for (GameObject* object : m_Objects)
            ids.push_back(object->GetInstanceID());
        return ids;
    }
    template <class T> T* Keep(T* asset)
    {
        m_Assets.push_back(asset);
        return asset;
    }

    BehaviourTestWorld world;
    RecordingInvoker m_Invoker;
    // Outlives the graphs that TearDown frees.
    DestroyingInvoker m_Destroyer;
    std::vector<Object*> m_Assets;
};

TEST_F(AnimatorScriptCallbackTest, AnOnAnimatorMoveScriptTakesTheRootMotionOverTheBuiltInOne)
{
    AnimationClip* walk = Keep(MakeWalkClip());
    AnimatorController* controller = Keep(MakeController(walk, 1, {}));
    ASSERT_NE(controller, nullptr);
    GameObject* walker = Make("Walker");
    walker->Activate();
    Animator* animator = AttachAnimator(*walker, controller);
    animator->SetApplyRootMotion(true);

    // Built in: the root walks forward.
    RecordedCalls().clear();
    animator->Update(0.25f);
    EXPECT_NEAR(walker->GetTransform()->GetPosition().z, 0.5f, 1e-4f);
    // The first update enters the state, so there is an enter message and no update message; the
    // next frame has it the other way round.
    EXPECT_EQ(RecordedCalls(), (Calls{"OnStateEnter 0", "OnStateMove 0"}));

    // A script that handles "OnAnimatorMove" moves it up instead, after
    // which the behaviours' move messages come; it sees the root where the
    // built-in motion would have put it.
    world.AddTo(*walker, "RootMotionTaker");
    RecordedCalls().clear();
    animator->Update(0.25f);
    // The root the script reads is 1: the 0.5 already walked and the 0.5 of this frame. The
    // transform does not follow it, so z stays at 0.5 while y rises by 0.5.
    EXPECT_EQ(RecordedCalls(), (Calls{"OnStateUpdate 0", "OnAnimatorMove 0.5 root 1", "OnStateMove 0"}));
    const Vector3f position = walker->GetTransform()->GetPosition();
    EXPECT_NEAR(position.z, 0.5f, 1e-4f);
    EXPECT_NEAR(position.y, 0.5f, 1e-4f);
}

TEST_F(AnimatorScriptCallbackTest, ScriptsReadAGenericAnimatorsRootAndBody)
{
    AnimationClip* walk = Keep(MakeWalkClip());
    AnimatorController* controller = Keep(MakeController(walk, 1, {}));
    GameObject* walker = Make("Walker");
    walker->Activate();
    Animator* animator = AttachAnimator(*walker, controller);
    // The step comes before the script is added, so the script's frame reads values from an
    // Animator that has already run.
    animator->Update(0.1f);
    world.AddTo(*walker, "RootQueries");
    RecordedCalls().clear();
    world.Frame();
    ASSERT_FALSE(RecordedCalls().empty());
    EXPECT_EQ(RecordedCalls()[0], "root 1 body 0000 bodyPosition 000 apply True matching False");
    EXPECT_TRUE(animator->GetApplyRootMotion());
}

TEST_F(AnimatorScriptCallbackTest, EachIKLayerGetsItsRoundOfOnAnimatorIKThenOnStateIK)
{
    AnimationClip* still = Keep(MakeWalkClip());
    AnimatorController* controller = Keep(MakeController(still, 3, {1}));
    ASSERT_NE(controller, nullptr);
    Avatar* avatar = BuildHumanoid();
    GameObject* g = m_ByName.at("G");
    for (GameObject* object : m_Objects)
        object->Activate();
    Animator* animator = AttachAnimator(*g, controller, avatar);
    world.AddTo(*g, "IKRecorder");
    // This step enters the states, so the recorded one below holds no enter messages.
    animator->Update(0.1f);
    ASSERT_TRUE(animator->IsHuman());
    RecordedCalls().clear();
    // This frame gives fourteen calls: three updates, three moves, then two rounds of one script
    // call and three behaviour messages. Layer 1 starts no round, yet its behaviour is told in
    // both. The weight in the text, 0.5 or 2.5, is the layer plus 0.5 and so tells the rounds
    // apart.
    animator->Update(0.1f);
    // Layers 0 and 2 ask for IK: their rounds come in layer order, each
    // script call followed by the behaviours' IK messages of every layer.
    EXPECT_EQ(RecordedCalls(),
              (Calls{"OnStateUpdate 0", "OnStateUpdate 1", "OnStateUpdate 2", "OnStateMove 0", "OnStateMove 1",
                     "OnStateMove 2", "OnAnimatorIK 0 weight 0.5", "OnStateIK 0", "OnStateIK 1", "OnStateIK 2",
                     "OnAnimatorIK 2 weight 2.5", "OnStateIK 0", "OnStateIK 1", "OnStateIK 2"}));
    // The last round's solve used the weight up.
    EXPECT_EQ(animator->GetIKPositionWeight(2), 0.0f);
    // The solve pulled the left hand from its bind place, 0.9 away from the
    // goal the script set, to well within half of that.
    const Vector3f toGoal = T("LeftHand")->GetPosition() - Vector3f(0.1f, 1.2f, 0.3f);
    EXPECT_LT(std::sqrt(toGoal.x * toGoal.x + toGoal.y * toGoal.y + toGoal.z * toGoal.z), 0.45f);
    EXPECT_FALSE(animator->CheckIfInIKPass());
}

TEST_F(AnimatorScriptCallbackTest, AnOptimisedHumanoidsExposedBonesTakeTheSolvedHumanPose)
{
    AnimationClip* still = Keep(MakeWalkClip());
    AnimatorController* controller = Keep(MakeController(still, 1, {}));
    ASSERT_NE(controller, nullptr);
    Avatar* avatar = BuildHumanoid();
    GameObject* g = m_ByName.at("G");
    for (GameObject* object : m_Objects)
        object->Activate();
    std::string path;
    // Walks up from the hand and puts each parent's name in front, stopping below G: for a hand
    // under B under A the path is "A/B/LeftHand".
    for (Transform* t = T("LeftHand"); t != nullptr && t != g->GetTransform(); t = t->GetParent())
        path = path.empty() ? t->GetGameObject()->GetName() : std::string(t->GetGameObject()->GetName()) + "/" + path;
    // Optimising destroys game objects, so the hand is found again by its id and not through the
    // old pointer.
    const int32_t handID = m_ByName.at("LeftHand")->GetInstanceID();
    const std::vector<int32_t> ids = ObjectIDs();
    Animator* animator = AttachAnimator(*g, controller);
    animator->SetAvatar(avatar);
    // The array points into path, which has to stay unchanged until the optimising call returns.
    const char* exposed[] = {path.c_str()};
    AnimatorUtility::OptimizeTransformHierarchy(*g, exposed, 1);
    ForgetDestroyed(ids);
    GameObject* hand = ObjectCast<GameObject>(FindInstanceIDInMap(handID));
    ASSERT_NE(hand, nullptr) << "the exposed bone is kept";
    // The kept hand now hangs directly below G, however deep it was before.
    ASSERT_EQ(hand->GetTransform()->GetParent(), g->GetTransform());
    // The avatar was set and the hierarchy optimised after AttachAnimator, so the recorder is put
    // on the playable the Animator has now.
    if (AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable())
        playable->SetBehaviourInvoker(&m_Invoker);
    world.AddTo(*g, "IKRecorder");
    animator->Update(0.1f);
    ASSERT_TRUE(animator->IsHuman());
    ASSERT_NE(animator->GetSkeletonPose(), nullptr);
    animator->Update(0.1f);
    // The hand starts 0.9 from the goal; the solved human pose, not the
    // avatar's bind pose, places the exposed bone.
    const Vector3f toGoal = hand->GetTransform()->GetPosition() - Vector3f(0.1f, 1.2f, 0.3f);
    EXPECT_LT(std::sqrt(toGoal.x * toGoal.x + toGoal.y * toGoal.y + toGoal.z * toGoal.z), 0.45f);
}

TEST_F(AnimatorScriptCallbackTest, ABehaviourThatDestroysItsAnimatorEndsTheFrameThere)
{
    AnimationClip* walk = Keep(MakeWalkClip());
    // Two layers: the second layer's behaviour would come after the destroy.
    AnimatorController* controller = Keep(MakeController(walk, 2, {}));
    ASSERT_NE(controller, nullptr);
    GameObject* walker = Make("Walker");
    walker->Activate();
    Animator* animator = AttachAnimator(*walker, controller);
    // With the first recorder still set, this enters the states, so that the next frame sends the
    // "OnStateUpdate" that the destroyer waits for.
    animator->Update(0.1f);
    DestroyingInvoker& invoker = m_Destroyer;
    invoker.target = walker->GetInstanceID();
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    animator->GetOwnControllerPlayable()->SetBehaviourInvoker(&invoker);
    // Taken while all objects live; after the update neither walker nor animator may be read.
    const std::vector<int32_t> ids = ObjectIDs();
    RecordedCalls().clear();
    animator->Update(0.1f);
    ForgetDestroyed(ids);
    EXPECT_EQ(FindInstanceIDInMap(invoker.target), nullptr);
    // The one entry is the first layer's: neither the second layer's update nor a move message
    // follows the destroy.
    EXPECT_EQ(RecordedCalls(), (Calls{"OnStateUpdate"}));
}

// A behaviour script that gives its Animator another controller from inside
// its own "OnStateUpdate": the old controller playable sends nothing more
// (the second layer's behaviour is not called) and goes with the graph later;
// the Animator runs the new controller.
TEST_F(AnimatorScriptCallbackTest, ABehaviourThatSwapsItsAnimatorsControllerEndsTheOldControllersMessages)
{
    AnimationClip* walk = Keep(MakeWalkClip());
    // A real script behaviour with no game object; its instance id goes into the first controller,
    // so the calls reach managed code and not a recorder.
    MonoBehaviour* swapper = Keep(Object::Produce<MonoBehaviour>());
    swapper->SetScript(world.Script("ControllerSwapper"));
    ASSERT_NE(swapper->GetInstance(), nullptr);
    AnimatorController* first = Keep(MakeController(walk, 2, {}, swapper->GetInstanceID(), "First"));
    AnimatorController* second = Keep(MakeController(walk, 1, {}, 0x7ff20001, "Second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GameObject* walker = Make("Walker");
    GameObject* other = Make("Other");
    walker->Activate();
    other->Activate();
    // Added without AttachAnimator, which would put the recorder in the way of the script's own
    // calls.
    Animator* animator = static_cast<Animator*>(AddComponentUnchecked(*walker, TypeOf<Animator>()));
    animator->SetRuntimeAnimatorController(first);
    // This Animator holds the second controller and is disabled; the test never steps it.
    AttachAnimator(*other, second)->SetEnabled(false);
    animator->Update(0.1f);
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetController(), first);

    RecordedCalls().clear();
    animator->Update(0.1f);
    // Both texts come from layer 0; an entry for layer 1 would mean that the old playable went on
    // after the swap.
    EXPECT_EQ(RecordedCalls(), (Calls{"update layer 0 of First", "swapped in layer 0 to Second"}));
    EXPECT_EQ(animator->GetRuntimeAnimatorController(), second);
    // The new playable is there as soon as the swapping update returns, without another step.
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetController(), second);
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetLayerCount(), 1);
}

// A script destroys a game object inside an Animator's callback: its own
// Animator's or the other Animator's, which the same driver run holds.
struct DestroyInCallbackCase
{
    const char* script;
    // True when the script destroys G, its own object, false when it destroys Victim.
    bool destroysOwn;
    bool victimFirst; // the other Animator's output comes first in the run
    // The exact record expected once. The test also cuts it before "destroys" to form the text of
    // a later frame that finds no victim.
    const char* call;
};

// A stable text for test names (not the bytes of the pointers).
void PrintTo(const DestroyInCallbackCase& c, std::ostream* os)
{
    *os << c.script << (c.victimFirst ? "VictimFirst" : "DestroyerFirst");
}

class AnimatorDestroyInCallbackTest : public AnimatorScriptCallbackTest,
                                      public ::testing::WithParamInterface<DestroyInCallbackCase>
{
protected:
    // One frame of the driver over both Animators' outputs, as the
    // director runs them.
    void RunFrame(const std::vector<Animator*>& animators, float delta)
    {
        // The outputs are collected before the driver starts, so the list still holds the output
        // of an Animator that a callback destroys during the run.
        DynamicArray<PlayableOutput*> outputs(kMemTest);
        for (Animator* animator : animators)
        {
            PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
            ASSERT_NE(graph, nullptr);
            graph->IncrementFrameCounter();
            // Each graph is prepared on its own with the same delta; the driver then takes all
            // outputs in one call, in the order of the animators passed in.
            graph->PrepareFrame(kEvaluateManual, delta);
            outputs.PushBack(HandleTarget<PlayableOutput>(animator->GetInternalOutput()));
        }
        UpdateAnimatorOutputs(outputs, true, true, false);
    }
};

TEST_P(AnimatorDestroyInCallbackTest, TheDriverSkipsTheDestroyedAnimatorAndRunsTheOther)
{
    const DestroyInCallbackCase& c = GetParam();
    AnimationClip* walk = Keep(MakeWalkClip());
    AnimatorController* controller = Keep(MakeController(walk, 1, {}));
    ASSERT_NE(controller, nullptr);
    Avatar* avatar = BuildHumanoid();
    GameObject* g = m_ByName.at("G");
    GameObject* victim = Make("Victim");
    for (GameObject* object : m_Objects)
        object->Activate();
    Animator* human = AttachAnimator(*g, controller, avatar);
    Animator* walker = AttachAnimator(*victim, controller);
    walker->SetApplyRootMotion(true);
    // Both are stepped before the script is added, so nothing is destroyed ahead of the measured
    // frame.
    human->Update(0.1f);
    walker->Update(0.1f);
    ASSERT_TRUE(human->IsHuman());
    world.AddTo(*g, c.script);

    const int32_t gID = g->GetInstanceID(), victimID = victim->GetInstanceID();
    const int32_t walkerID = walker->GetInstanceID(), humanID = human->GetInstanceID();
    const std::vector<int32_t> ids = ObjectIDs();
    // The step above has already moved the victim, so only the distance from here counts.
    const float victimZ = victim->GetTransform()->GetPosition().z;
    RecordedCalls().clear();
    if (c.victimFirst)
        RunFrame({walker, human}, 0.25f);
    else
        RunFrame({human, walker}, 0.25f);
    ForgetDestroyed(ids);

    const std::vector<std::string>& calls = RecordedCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(c.call)), 1) << c.call;
    EXPECT_EQ(FindInstanceIDInMap(c.destroysOwn ? gID : victimID), nullptr);
    EXPECT_EQ(FindLiveAnimator(c.destroysOwn ? humanID : walkerID), nullptr);
    if (c.destroysOwn)
    {
        // The other Animator still walked its frame.
        ASSERT_EQ(FindLiveAnimator(walkerID), walker);
        // 0.25 s at 2 units a second gives 0.5, whichever Animator came first in the run.
        EXPECT_NEAR(victim->GetTransform()->GetPosition().z - victimZ, 0.5f, 1e-4f);
    }
    else
    {
        // The destroyer runs on: a further frame finds no victim.
        ASSERT_EQ(FindLiveAnimator(humanID), human);
        RecordedCalls().clear();
        RunFrame({human}, 0.25f);
        // From "OnAnimatorIK 0 destroys Victim" this makes "OnAnimatorIK 0 destroys nothing".
        const std::string nothing =
            std::string(c.call).substr(0, std::string(c.call).find("destroys")) + "destroys nothing";
        EXPECT_NE(std::find(RecordedCalls().begin(), RecordedCalls().end(), nothing), RecordedCalls().end()) << nothing;
        EXPECT_FALSE(human->CheckIfInIKPass());
    }
}

// Four scripts, each in both orders, give eight cases, since the victim's output may lie before or
// after the destroyer's. The name, as in "IKSelfDestroyerVictimFirst", is made of letters only and
// differs in each case, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, AnimatorDestroyInCallbackTest,
    ::testing::Values(DestroyInCallbackCase{"MoveSelfDestroyer", true, false, "OnAnimatorMove destroys G"},
                      DestroyInCallbackCase{"MoveSelfDestroyer", true, true, "OnAnimatorMove destroys G"},
                      DestroyInCallbackCase{"MoveVictimDestroyer", false, false, "OnAnimatorMove destroys Victim"},
                      DestroyInCallbackCase{"MoveVictimDestroyer", false, true, "OnAnimatorMove destroys Victim"},
                      DestroyInCallbackCase{"IKSelfDestroyer", true, false, "OnAnimatorIK 0 destroys G"},
                      DestroyInCallbackCase{"IKSelfDestroyer", true, true, "OnAnimatorIK 0 destroys G"},
                      DestroyInCallbackCase{"IKVictimDestroyer", false, false, "OnAnimatorIK 0 destroys Victim"},
                      DestroyInCallbackCase{"IKVictimDestroyer", false, true, "OnAnimatorIK 0 destroys Victim"}),
    [](const ::testing::TestParamInfo<DestroyInCallbackCase>& info)
    { return std::string(info.param.script) + (info.param.victimFirst ? "VictimFirst" : "DestroyerFirst"); });
} // namespace
