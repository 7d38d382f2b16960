/*
 * Tests the Animator component, its recorder, and the reading of stored Animator and Animation
 * data. The storage tests write records to bytes or a type tree and read them into new objects,
 * which checks the field layout and the conversion of older versions. The live tests build an
 * Animator on a game object, change its mode, visibility or runtime data, and look at what this
 * does to its playable graph, bound playables and watched renderers. Destroyed graphs are finished
 * off by processing the registry's events, which the fixture does last.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/AnimationPlayables.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"

namespace
{
// Lets the storage helpers write and read a live object: the type name comes from T's class and
// the fields from the object's own Transfer. It holds a plain pointer and does not own the object.
template <class T> struct ObjectRecord
{
    T* object;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

// The older stored forms: the fields the conversions look at.
struct OldAnimatorLayout
{
    int version = 2;
    int32_t updateMode = 0;
    bool animatePhysics = true;
    // The opposite of the Animator's default, so a read that finds this field can be told from one
    // that misses it.
    bool hasTransformHierarchy = false;

    // The name matches the real component's, so the record reads as an Animator with fewer fields,
    // and those left out keep their defaults.
    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(updateMode, "m_UpdateMode");
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        transfer.Transfer(hasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Align();
    }
};

struct OldAnimationLayout
{
    // The test fills this struct with a braced list, so the order of the members matters to it.
    int version = 2;
    bool animateOnlyIfVisible = true;
    bool hasCullingType = false;
    int32_t cullingType = 0;

    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(animateOnlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Align();
        // Without hasCullingType the field is left out altogether, which the reader must tell
        // apart from a stored 0.
        if (hasCullingType)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

class AnimatorComponentTest : public ::testing::Test
{
protected:
    // Game objects go first, then the objects made without one. Graph events come last, so that
    // graphs given up by the Animators just destroyed are dealt with before the next test.
    void TearDown() override
    {
        DestroyTestGameObjects(m_Objects);
        for (Object* object : m_Loose)
            DestroyObjectInstance(object);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
    }

    // An active game object with a Transform and an enabled Animator that
    // has joined its update list.
    Animator* MakeAnimator()
    {
        // The Transform is attached before the Animator, and the object is activated before
        // OnCreatedOrLoaded is called by hand. The tests rely on the Animator being initialised
        // after that call.
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        Animator* animator = Object::Produce<Animator>();
        go->AttachComponent(*animator);
        m_Objects.push_back(go);
        go->Activate();
        animator->OnCreatedOrLoaded(kAwakeModeDefault);
        return animator;
    }
    // Makes an object that has no game object and leaves its destruction to TearDown. A test must
    // not destroy it or hand it to a game object, or it would be destroyed twice.
    template <class T> T* Loose()
    {
        T* object = Object::Produce<T>();
        m_Loose.push_back(object);
        return object;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Loose;
};

TEST_F(AnimatorComponentTest, StoredFieldsDefaultsAndOlderLayouts)
{
    Animator* animator = Loose<Animator>();
    EXPECT_TRUE(animator->GetHasTransformHierarchy());
    EXPECT_TRUE(animator->GetAllowConstantClipSamplingOptimization());
    EXPECT_EQ(animator->GetSpeed(), 1.0f);
    EXPECT_EQ(animator->GetCullingMode(), 0);
    EXPECT_EQ(animator->GetUpdateMode(), 0);
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_EQ(animator->GetDeltaRotation(), Quaternionf(0, 0, 0, 1));

    // The written layout: two references, two ints, two bools, align, two
    // bools, align; the bools are not animatable.
    HeapBlobAllocator heap(kMemTest);
    // Moved away from its default of false, so the read-back below shows that the value came from
    // the bytes.
    animator->SetApplyRootMotion(true);
    ObjectRecord<Animator> record{animator};
    const StoredRecord stored = StoreRecord(record, heap);
    std::vector<std::string> fields;
    for (TypeTreeCursor child = stored.tree.Root().FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        fields.push_back(child.FieldName());
        const bool isBool = std::string(child.TypeName()) == "bool";
        EXPECT_EQ(child.GetNode().metaFlags & 0x800000u, isBool ? 0x800000u : 0u) << child.FieldName();
    }
    // The order counts as well as the names, because the binary read gets the bytes alone and has
    // no names to match.
    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Enabled",
                                               "m_Avatar",
                                               "m_Controller",
                                               "m_CullingMode",
                                               "m_UpdateMode",
                                               "m_ApplyRootMotion",
                                               "m_LinearVelocityBlending",
                                               "m_HasTransformHierarchy",
                                               "m_AllowConstantClipSamplingOptimization"};
    EXPECT_EQ(fields, expected);
    for (TypeTreeCursor child = stored.tree.Root().FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        if (std::string(child.FieldName()) == "m_Controller")
        {
            EXPECT_STREQ(child.TypeName(), "PPtr<RuntimeAnimatorController>");
        }
    // 56 bytes: 12 for the game object reference, 4 for the enabled flag with its padding, 12 for
    // each of the two references, 4 for each int, and 4 for each pair of bools after aligning.
    EXPECT_EQ(stored.bytes.size(), 12u + 4 + 24 + 8 + 4 + 4);
    Animator* read = Loose<Animator>();
    ObjectRecord<Animator> readRecord{read};
    ASSERT_TRUE(ReadBinary(stored.bytes, readRecord, heap));
    EXPECT_TRUE(read->GetApplyRootMotion());

    // Version 2 stored the physics update as a bool; version 3 does not look for it.
    for (int version : {2, 3})
    {
        SCOPED_TRACE(version);
        OldAnimatorLayout old;
        old.version = version;
        Animator* converted = Loose<Animator>();
        ObjectRecord<Animator> convertedRecord{converted};
        ASSERT_TRUE(ReadTypeTree(StoreRecord(old, heap), convertedRecord, heap));
        // The record stores update mode 0 with animatePhysics on. Read as version 2 this becomes
        // mode 1; read as version 3 the stored 0 stands.
        EXPECT_EQ(converted->GetUpdateMode(), version == 2 ? 1 : 0);
        EXPECT_FALSE(converted->GetHasTransformHierarchy());
        // The old layout has no such field, so the default of true must survive the read.
        EXPECT_TRUE(converted->GetAllowConstantClipSamplingOptimization());
    }
}

TEST_F(AnimatorComponentTest, AnimationCullingTypesAreConvertedInEveryReadPath)
{
    HeapBlobAllocator heap(kMemTest);
    struct Case
    {
        int version;
        bool animateOnlyIfVisible;
        bool hasCullingType;
        int32_t cullingType;
        int32_t expected;
    };
    // In version 2 the flag turns into type 1, but a stored culling type wins over it, even a 0.
    // Version 3 ignores the flag, and its stored 2 and 3 both come out as 1.
    for (const Case& c : {Case{2, true, false, 0, 1}, Case{2, true, true, 0, 0}, Case{2, false, false, 0, 0},
                          Case{3, true, false, 0, 0}, Case{3, false, true, 3, 1}, Case{3, false, true, 2, 1}})
    {
        // The trace reads as version, stored type and flag: 330 is version 3 with a stored 3 and
        // the flag off.
        SCOPED_TRACE(c.version * 100 + c.cullingType * 10 + c.animateOnlyIfVisible);
        OldAnimationLayout old{c.version, c.animateOnlyIfVisible, c.hasCullingType, c.cullingType};
        Animation* animation = Loose<Animation>();
        ObjectRecord<Animation> record{animation};
        ASSERT_TRUE(ReadTypeTree(StoreRecord(old, heap), record, heap));
        EXPECT_EQ(animation->GetCullingType(), c.expected);
    }

    // The binary reads normalise a stored 3 as well.
    Animation* animation = Loose<Animation>();
    EXPECT_TRUE(animation->GetPlayAutomatically());
    ObjectRecord<Animation> record{animation};
    std::vector<uint8_t> bytes = WriteBytes(record, heap);
    ASSERT_GE(bytes.size(), 4u);
    // The culling type is the last field, a little-endian int, so its low byte sits four from the
    // end and the value becomes 3. In the swapped record below, the low byte is the very last one.
    bytes[bytes.size() - 4] = 3;
    for (bool swapped : {false, true})
    {
        std::vector<uint8_t> stored = bytes;
        if (swapped)
        {
            StoredRecord tree = StoreRecord(record, heap, true);
            stored = tree.bytes;
            stored[stored.size() - 1] = 3;
        }
        Animation* read = Loose<Animation>();
        ObjectRecord<Animation> readRecord{read};
        ASSERT_TRUE(ReadBinary(stored, readRecord, heap, swapped));
        EXPECT_EQ(read->GetCullingType(), 1);
    }
}

TEST_F(AnimatorComponentTest, ClearingWaitsForTheUpdateAndHierarchyChangesClear)
{
    Animator* animator = MakeAnimator();
    ASSERT_TRUE(animator->IsInitialized());
    {
        // The scope holds the updating flag until the brace closes. Clearing inside it must leave
        // the runtime data in place, since an update in progress works on it.
        Animator::UpdatingScope updating(*animator);
        EXPECT_NE(animator->GetStateFlags() & Animator::kUpdating, 0);
        animator->ClearInternalData();
        EXPECT_TRUE(animator->IsInitialized());
    }
    EXPECT_EQ(animator->GetStateFlags() & Animator::kUpdating, 0);
    // The default is already true, so nothing changes and the data stays. Setting false is a real
    // change and clears it.
    animator->SetHasTransformHierarchy(true);
    EXPECT_TRUE(animator->IsInitialized());
    animator->SetHasTransformHierarchy(false);
    EXPECT_FALSE(animator->IsInitialized());

    // A new script domain drops every Animator's runtime data.
    animator->Rebuild();
    Animator* other = MakeAnimator();
    ASSERT_TRUE(animator->IsInitialized() && other->IsInitialized());
    // The call drops the data of both Animators and does not rebuild it before returning.
    RebindAllAnimators();
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_FALSE(other->IsInitialized());
}

TEST_F(AnimatorComponentTest, WithoutAnAvatarTheQueriesGiveTheirDefaults)
{
    // This Animator is initialised but has no avatar. The scale falls back to 1, the foot heights
    // to 0 and the avatar root to the object's own transform.
    Animator* animator = MakeAnimator();
    EXPECT_FALSE(animator->IsOptimizable());
    EXPECT_FALSE(animator->IsHuman());
    EXPECT_FALSE(animator->HasRootMotion());
    EXPECT_EQ(animator->GetHumanScale(), 1.0f);
    EXPECT_EQ(animator->GetLeftFeetBottomHeight(), 0.0f);
    EXPECT_EQ(animator->GetRightFeetBottomHeight(), 0.0f);
    EXPECT_EQ(animator->GetAvatarRoot(), animator->GetGameObject()->GetTransform());
}

TEST_F(AnimatorComponentTest, TheOwnGraphFollowsTheUpdateModeAndTheUpdateList)
{
    Animator* animator = MakeAnimator();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
    ASSERT_NE(graph, nullptr);
    PlayableOutput* output = HandleTarget<PlayableOutput>(animator->GetInternalOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetNameHash(), 0x2E09C37Cu);
    // The output's name hash is the CRC32 of this exact spelling, so changing one letter would
    // break the match.
    EXPECT_EQ(ComputeCRC32OfString("AnimatorOuput"), 0x2E09C37Cu);
    EXPECT_EQ(static_cast<AnimationPlayableOutput*>(output)->GetTarget(), animator->GetInstanceID());
    // Normal mode gives time mode 1 in group 3. Physics moves the graph to group 0 and keeps time
    // mode 1; unscaled time returns it to group 3 with time mode 2.
    EXPECT_EQ(graph->GetTimeUpdateMode(), 1);
    EXPECT_EQ(graph->GetUpdateGroup(), 3);

    // A rebuild keeps the graph.
    animator->Rebuild();
    EXPECT_EQ(HandleTarget<PlayableGraph>(animator->GetInternalGraph()), graph);

    graph->Play();
    animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    EXPECT_TRUE(graph->IsPlaying());
    EXPECT_EQ(graph->GetUpdateGroup(), 0);
    EXPECT_EQ(graph->GetTimeUpdateMode(), 1);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    EXPECT_EQ(graph->GetUpdateGroup(), 3);
    EXPECT_EQ(graph->GetTimeUpdateMode(), 2);

    // Disabling leaves the update list and stops the graph.
    animator->SetEnabled(false);
    EXPECT_FALSE(graph->IsPlaying());
    // Out of the update list a new mode is stored without touching the graph.
    animator->SetUpdateMode(Animator::kUpdateNormal);
    // Normal mode would give time mode 1, so the 2 left from unscaled time shows that the graph
    // was not touched.
    EXPECT_EQ(graph->GetTimeUpdateMode(), 2);

    // Destruction takes the graph with it.
    const PlayableGraphHandle handle = animator->GetInternalGraph();
    animator->BeforeDestroy();
    EXPECT_FALSE(IsHandleValid(animator->GetInternalGraph()));
    GetPlayableGraphRegistry()->ProcessGraphEvents();
    EXPECT_FALSE(IsHandleValid(handle));
}

TEST_F(AnimatorComponentTest, SpeedPlaybackAndRecordingModes)
{
    struct Case
    {
        int32_t mode;
        float stored;
    };
    // A speed of -1 is raised to 0 offline but kept during playback and recording.
    for (const Case& c : {Case{Animator::kRecorderOffline, 0.0f}, Case{Animator::kRecorderPlayback, -1.0f},
                          Case{Animator::kRecorderRecord, -1.0f}})
    {
        SCOPED_TRACE(c.mode);
        Animator* animator = MakeAnimator();
        if (c.mode == Animator::kRecorderPlayback)
            animator->StartPlayback();
        if (c.mode == Animator::kRecorderRecord)
            animator->StartRecording(0);
        ASSERT_EQ(animator->GetRecorderMode(), c.mode);
        animator->SetSpeed(-1.0f);
        EXPECT_EQ(animator->GetSpeed(), c.stored);
        EXPECT_EQ(animator->GetPlaybackTime(),
                  c.mode == Animator::kRecorderPlayback ? animator->GetPlaybackTime() : -1.0f);
        // Playback cannot start while recording.
        animator->StartPlayback();
        EXPECT_EQ(animator->GetRecorderMode(),
                  c.mode == Animator::kRecorderRecord ? Animator::kRecorderRecord : Animator::kRecorderPlayback);
        // This returns to offline from recording as well as from playback. The negative speed is
        // not kept offline, so -1 becomes 0.
        animator->StopPlayback();
        EXPECT_EQ(animator->GetRecorderMode(), Animator::kRecorderOffline);
        EXPECT_EQ(animator->GetSpeed(), 0.0f);
    }

    // Capture starts after the loop, so the list holds just the message for the request cut from
    // 20000 frames to 10000.
    LogCapture log;
    Animator* animator = MakeAnimator();
    animator->StartRecording(20000);
    EXPECT_EQ(animator->GetRecorder().GetCapacity(), 10000);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Could not allocate requested frameCount for Animator "
                                                       "Recording. 10000 frames where allocated."});
    animator->StopRecording();
    // 0 stands for no limit, not for a ring without room. With nothing recorded yet, the start
    // time is -1.
    animator->StartRecording(0);
    EXPECT_EQ(animator->GetRecorder().GetCapacity(), 0);
    EXPECT_TRUE(animator->GetRecorder().GetFrames().Empty());
    EXPECT_EQ(animator->GetRecorderStartTime(), -1.0f);

    // An Animator that was never built does not record.
    Animator* loose = Loose<Animator>();
    loose->StartRecording(5);
    EXPECT_EQ(loose->GetRecorderMode(), Animator::kRecorderOffline);
}

TEST_F(AnimatorComponentTest, CullingCompletelyPausesTheBoundPlayablesWhileInvisible)
{
    Animator* animator = MakeAnimator();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
    // AdoptPlayable hands the mixer to the graph, so the test does not delete it. Making it the
    // output's source is what adds it to the Animator's bound playables.
    AnimationMixerPlayable* mixer = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(mixer);
    AnimationPlayableOutput* output = HandleTarget<AnimationPlayableOutput>(animator->GetInternalOutput());
    ASSERT_TRUE(output->SetSourcePlayable(mixer));
    ASSERT_EQ(animator->GetBoundPlayables().Size(), 1u);

    // Mode 0 ignores a request to hide, so the call is repeated once culling is on.
    animator->SetVisible(false);
    EXPECT_TRUE(animator->IsVisible());
    animator->SetCullingMode(Animator::kCullCompletely);
    animator->SetVisible(false);
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePaused);
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePlaying);
}

// The renderers below the Animator decide its visibility in culling modes
// 1 and 2: the mode and an added or removed renderer watch them again, and
// their visibility changes reach the Animator.
TEST_F(AnimatorComponentTest, CullingWatchesTheRenderersBelowTheAnimator)
{
    Animator* animator = MakeAnimator();
    GameObject* go = animator->GetGameObject();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
    AnimationMixerPlayable* mixer = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(mixer);
    ASSERT_TRUE(HandleTarget<AnimationPlayableOutput>(animator->GetInternalOutput())->SetSourcePlayable(mixer));

    // A child's renderer joins while nothing culls: nothing is watched.
    GameObject* child = Object::Produce<GameObject>();
    child->Reset();
    Transform* childTransform = Object::Produce<Transform>();
    childTransform->Reset();
    child->AttachComponent(*childTransform);
    // The child has to hang below the Animator's transform for its renderer to be found.
    childTransform->SetParent(animator->GetTransform());
    m_Objects.push_back(child);
    MeshRenderer* below = Object::Produce<MeshRenderer>();
    child->AttachComponent(*below);
    child->Activate();
    MeshRenderer* own = Object::Produce<MeshRenderer>();
    go->AttachComponent(*own);
    // The message is sent by hand and carries the new component. In mode 0 it must not start a
    // watch.
    go->SendMessage(kOnDidAddComponent, MessagePayload::WithObject<Component>(own));
    EXPECT_TRUE(animator->GetCullingRenderers().Empty());
    EXPECT_TRUE(animator->IsVisible());

    // Culling completely: both are watched, none is seen, the mixer pauses
    // until one shows and again when both are hidden.
    animator->SetCullingMode(Animator::kCullCompletely);
    ASSERT_EQ(animator->GetCullingRenderers().Size(), 2u);
    // The Animator's own object comes before its child, although the child's renderer was added
    // earlier.
    EXPECT_EQ(animator->GetCullingRenderers()[0], own->GetInstanceID());
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePaused);
    below->RendererBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePlaying);
    below->RendererBecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePaused);

    // Mode 1 plays at once; a renderer that goes leaves the list.
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    EXPECT_EQ(mixer->GetPlayState(), kPlayablePlaying);
    ASSERT_EQ(animator->GetCullingRenderers().Size(), 2u);
    for (size_t i = 0; i < child->GetComponentCount(); ++i)
        if (child->GetComponentAtIndex(i) == below)
            child->DetachComponentAt(i--);
    // Detached before this, so the child does not keep a pointer to a destroyed component that the
    // teardown would meet again.
    DestroyObjectInstance(below);
    ASSERT_EQ(animator->GetCullingRenderers().Size(), 1u);
    EXPECT_EQ(animator->GetCullingRenderers()[0], own->GetInstanceID());
    own->RendererBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    animator->RemoveCullingRenderer(own);
    EXPECT_TRUE(animator->GetCullingRenderers().Empty());

    // Back to mode 0: visible, and no renderer keeps the callback.
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->GetCullingRenderers().Empty());
    EXPECT_TRUE(animator->IsVisible());
    // own has been visible up to here. If it still reported to the Animator, this call would hide
    // the Animator too.
    own->RendererBecameInvisible();
    EXPECT_TRUE(animator->IsVisible());
}

TEST_F(AnimatorComponentTest, SourcePlayablesAndOutputRecords)
{
    Animator* animator = MakeAnimator();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
    AnimationMixerPlayable* first = new AnimationMixerPlayable(0, false);
    AnimationMixerPlayable* second = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(first);
    graph->AdoptPlayable(second);

    // An empty handle is not added, and neither is one already in the list, so these four calls
    // leave two entries.
    animator->AddSourcePlayable(PlayableHandle{});
    animator->AddSourcePlayable(first->GetHandle());
    animator->AddSourcePlayable(second->GetHandle());
    animator->AddSourcePlayable(first->GetHandle());
    ASSERT_EQ(animator->GetSourcePlayables().Size(), 2u);
    animator->RemoveSourcePlayable(first->GetHandle());
    ASSERT_EQ(animator->GetSourcePlayables().Size(), 1u);
    EXPECT_EQ(animator->GetSourcePlayables()[0], second->GetHandle());

    AnimatorOutputRecord record;
    record.animator = animator;
    record.AddSource(first->GetHandle(), 0.25f);
    record.AddSource(second->GetHandle(), 1.0f);
    ASSERT_EQ(record.sources.Size(), 2u);
    EXPECT_EQ(record.sources[0].playable, first->GetHandle());
    EXPECT_EQ(record.sources[1].weight, 1.0f);
}

TEST_F(AnimatorComponentTest, ClipStatisticsCountTheClipsBelowTheBoundPlayables)
{
    Animator* animator = MakeAnimator();
    PlayableGraph* graph = HandleTarget<PlayableGraph>(animator->GetInternalGraph());
    AnimationMixerPlayable* mixer = new AnimationMixerPlayable(0, false);
    graph->AdoptPlayable(mixer);
    for (int i = 0; i < 2; ++i)
    {
        AnimationClipPlayable* playable = new AnimationClipPlayable();
        graph->AdoptPlayable(playable);
        // The clip is given by instance ID, and the fixture keeps the object alive until TearDown.
        playable->SetClip(Loose<AnimationClip>()->GetInstanceID());
        ASSERT_TRUE(graph->Connect(playable, mixer, 0, -1));
    }
    HandleTarget<AnimationPlayableOutput>(animator->GetInternalOutput())->SetSourcePlayable(mixer);

    // The count starts at the bound mixer and goes down to its two inputs. The clips have no
    // curves, so the curve totals are 0.
    const Animator::ClipStatistics statistics = animator->GetClipStatistics();
    EXPECT_EQ(statistics.clipCount, 2);
    EXPECT_EQ(statistics.stats.totalCurves, 0u);
    // With a total of 0 the shares must print as 0.0%, where a plain division of 0 by 0 would give
    // nan.
    EXPECT_STREQ(animator->GetClipStatisticsText().CStr(),
                 "Clip Count: 2\nCurves Pos: 0 Quat: 0 Euler: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"
                 "Curves Count: 0 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n");

    // Cleared runtime data reports nothing.
    animator->SetHasTransformHierarchy(false);
    EXPECT_EQ(animator->GetClipStatistics().clipCount, 0);
}

// A controller memory of two state machines, for the recorder's copies.
ControllerMemory* BuildControllerMemory(BlobAllocator& blob, HeapBlobAllocator& heap)
{
    // The constant lives in blob and the memory made from it in heap. The caller keeps both
    // allocators alive and gives the result back through DestroyControllerMemory with the same
    // heap.
    ControllerConstant* constant = NewRecord<ControllerConstant>(blob);
    NewRecordArray(blob, constant->m_LayerCount, constant->m_LayerArray, 1);
    NewRecordArray(blob, constant->m_StateMachineCount, constant->m_StateMachineArray, 2);
    return CreateControllerMemory(*constant, heap);
}

TEST(AnimatorRecorderTest, ARingKeepsTheNewestFramesInRingOrder)
{
    LogCapture log;
    AnimatorRecorder recorder(kMemTest);
    AvatarMemory avatarMemory;
    // Start has not been called, so there is no room for a frame. The null controller is not the
    // cause: frames further down are recorded with one.
    recorder.RecordFrame(0.1f, &avatarMemory, nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Could not record Animator. Frame allocation has failed."});
    EXPECT_TRUE(recorder.GetFrames().Empty());

    ChainedBlockAllocator blob;
    HeapBlobAllocator heap(kMemTest);
    ControllerMemory* controller = BuildControllerMemory(blob, heap);
    ASSERT_NE(controller, nullptr);

    // 0.25 is exact in binary, so the summed times can be compared with EXPECT_EQ.
    const float d = 0.25f;
    recorder.Start(3);
    EXPECT_EQ(recorder.GetStartTime(), -1.0f);
    // Frame n gets the time n * d, starting at 0. In a ring of three, frames 3 and 4 overwrite
    // slots 0 and 1, so the oldest one left, frame 2, is in slot 2 and the newest in slot 1.
    for (int i = 0; i < 5; ++i)
        recorder.RecordFrame(d, &avatarMemory, controller);
    ASSERT_EQ(recorder.GetFrames().Size(), 3u);
    EXPECT_EQ(recorder.GetFrames()[2].time, 2 * d);
    EXPECT_EQ(recorder.GetFrames()[0].time, 3 * d);
    EXPECT_EQ(recorder.GetFrames()[1].time, 4 * d);
    EXPECT_EQ(recorder.GetFirst(), 2);
    EXPECT_EQ(recorder.GetLast(), 1);
    EXPECT_EQ(recorder.GetCurrent(), 1);
    EXPECT_EQ(recorder.GetStartTime(), 2 * d);
    EXPECT_EQ(recorder.GetStopTime(), 4 * d);

    // Seeking picks the frame before the first later one, or an end.
    struct Case
    {
        float time;
        int32_t frame;
    };
    // 3.5 * d is 0.875. The first later frame is 1.0 in slot 1, so the one before it, 0.75 in slot
    // 0, is chosen and its own time is returned without blending. 0 lies before the oldest frame
    // and gives slot 2; 10 lies past the newest and gives slot 1.
    for (const Case& c : {Case{0.0f, 2}, Case{3 * d, 0}, Case{3.5f * d, 0}, Case{10.0f, 1}})
    {
        SCOPED_TRACE(c.time);
        const AnimatorRecorder::SeekResult result = recorder.Seek(c.time);
        EXPECT_EQ(recorder.GetCurrent(), c.frame);
        EXPECT_EQ(result.time, recorder.GetFrames()[size_t(c.frame)].time);
        ASSERT_NE(result.controllerMemory, nullptr);
        ASSERT_NE(result.avatarMemory, nullptr);
        ASSERT_EQ(result.controllerMemory->m_StateMachineCount, 2u);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(result.controllerMemory->m_StateMachineMemory[i]->m_ResetPlayableGraph);
    }
    // The reset flag is set on the recorder's copy; the live memory it was recorded from must stay
    // as it was.
    EXPECT_FALSE(controller->m_StateMachineMemory[0]->m_ResetPlayableGraph);

    // Unbounded recorders grow; a large ring request is capped.
    recorder.Start(-3);
    EXPECT_EQ(recorder.GetCapacity(), 0);
    EXPECT_EQ(recorder.Seek(1.0f).time, 0.0f);
    for (int i = 0; i < 4; ++i)
        recorder.RecordFrame(d, &avatarMemory, nullptr);
    EXPECT_EQ(recorder.GetFrames().Size(), 4u);
    // The clock started again at 0, so four frames end at 3 * d, and with no ring the first one
    // stays in slot 0.
    EXPECT_EQ(recorder.GetStopTime(), 3 * d);
    EXPECT_EQ(recorder.GetFirst(), 0);
    recorder.Start(10001);
    EXPECT_EQ(recorder.GetCapacity(), 10000);
    // One message comes from the frame recorded before the first Start and one from this capped
    // request; the recording and seeking in between log nothing.
    EXPECT_EQ(log.Messages().size(), 2u);
    DestroyControllerMemory(controller, heap);
}
} // namespace
