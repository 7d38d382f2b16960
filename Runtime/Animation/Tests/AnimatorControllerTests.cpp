/*
 * Checks what an AnimatorController keeps when it is stored and read back, and when it builds its
 * clip bindings. Small record types forward to the Transfer of an asset, or write a reduced layout
 * in its place, so that StoreRecord and the two readers can work on them. A controller is
 * composed, stored, read into a fresh object and compared; the binding tests then call
 * OnCreatedOrLoaded, which is the step that builds bindings from the blob. An Avatar goes through
 * the same missing-blob case.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
// Lets the storage helpers treat a controller as a root record: the type string names the root,
// and Transfer passes straight through to the object. It holds a plain pointer and does not own
// the controller.
struct ControllerRecord
{
    AnimatorController* controller;
    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { controller->Transfer(transfer); }
};

// A stored asset of the class that keeps only its name: no blob node.
template <class T> struct NameOnlyLayout
{
    String name{kMemTest};
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "m_Name"); }
};

template <class T> struct AssetRecord
{
    T* asset;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { asset->Transfer(transfer); }
};

// Lists no clips although its states carry clip indices, which is what the test for empty bindings
// needs. The layer keeps its default name, "Base Layer", and the tests look up state paths with
// it.
ComposedController TwoStates()
{
    ComposedController description;
    description.name = "Walker";
    description.parameters = {{"Speed", 1, 0.5f}, {"Go", 9}};
    ComposedControllerLayer layer;
    layer.states = {{"Idle", 0}, {"Run", 1}};
    ComposedControllerTransition go;
    go.from = 0;
    go.to = 1;
    go.conditions = {{"Go", 1}};
    layer.transitions = {go};
    description.layers = {layer};
    // The opposite of the default, which is true for a fresh controller, so a reader that skipped
    // the field would be noticed.
    description.multiThreaded = false;
    return description;
}

// Destroys the controllers when the test scope ends, which also covers the early return of a
// failed ASSERT.
struct ControllerObjects
{
    std::vector<AnimatorController*> made;
    AnimatorController* Add(AnimatorController* controller)
    {
        made.push_back(controller);
        return controller;
    }
    ~ControllerObjects()
    {
        for (AnimatorController* controller : made)
            DestroyObjectInstance(controller);
    }
};

TEST_F(BlobReadTest, ControllerAssetKeepsItsStoredFieldsThroughEveryReader)
{
    ControllerObjects objects;
    AnimatorController* built = objects.Add(BuildAnimatorController(TwoStates()));
    ASSERT_NE(built, nullptr);
    StateMachineBehaviourVectorDescription& behaviours = built->GetBehaviourDescriptionForEdit();
    // Two layers sharing a state id carry different behaviours; stored out of order.
    behaviours.m_StateMachineBehaviourRanges.entries.PushBack({{7, 1}, {1, 1}});
    behaviours.m_StateMachineBehaviourRanges.entries.PushBack({{7, 0}, {0, 1}});
    behaviours.m_StateMachineBehaviourIndices.PushBack(0);
    behaviours.m_StateMachineBehaviourIndices.PushBack(1);

    HeapBlobAllocator heap(kMemTest);
    ControllerRecord source{built};
    const StoredRecord stored = StoreRecord(source, heap);
    EXPECT_EQ(stored.tree.Root().GetNode().version, 5);
    // The same stored bytes go through both readers, each filling its own new controller, so
    // nothing from the first read can hide a gap in the second.
    for (const bool typeTree : {false, true})
    {
        SCOPED_TRACE(typeTree);
        ControllerRecord read{objects.Add(Object::Produce<AnimatorController>())};
        ASSERT_TRUE(typeTree ? ReadTypeTree(stored, read, heap) : ReadBinary(stored.bytes, read, heap));
        AnimatorController& controller = *read.controller;
        EXPECT_STREQ(controller.GetName(), "Walker");
        const ControllerConstant* constant = controller.GetControllerConstant();
        ASSERT_NE(constant, nullptr);
        ASSERT_EQ(constant->m_LayerCount, 1u);
        EXPECT_EQ(constant->m_StateMachineArray[0]->m_StateCount, 2u);
        // Two parameters, Speed and Go. Speed is the only float, so its default of 0.5 sits at
        // index 0 of the float values.
        EXPECT_EQ(constant->m_Values->m_Count, 2u);
        EXPECT_FLOAT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.5f);
        EXPECT_FALSE(controller.GetMultiThreadedStateMachine());
        EXPECT_STREQ(controller.GetStringFromID(ComputeCRC32OfString("Base Layer.Run")).CStr(), "Base Layer.Run");
        // An id without a stored name gives an empty string.
        EXPECT_STREQ(controller.GetStringFromID(12345).CStr(), "");
        const StateRange* first = controller.GetBehaviourVectorDescription().Find(7, 0);
        const StateRange* second = controller.GetBehaviourVectorDescription().Find(7, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->m_StartIndex, 0u);
        EXPECT_EQ(second->m_StartIndex, 1u);
        // State 7 has behaviours on layers 0 and 1 only. The state id alone must not match, so
        // layer 2 finds nothing.
        EXPECT_EQ(controller.GetBehaviourVectorDescription().Find(7, 2), nullptr);
    }
}

TEST(AnimatorControllerTest, LoadingBuildsTheClipBindingsOnceAndAnEmptyAssetHasNone)
{
    ControllerObjects objects;
    AnimatorController* empty = objects.Add(Object::Produce<AnimatorController>());
    empty->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(empty->GetControllerConstant(), nullptr);
    EXPECT_EQ(empty->GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(empty->GetMultiThreadedStateMachine());

    // A blob without clips still builds (empty) bindings, and only once.
    AnimatorController* built = objects.Add(BuildAnimatorController(TwoStates()));
    built->OnCreatedOrLoaded(kAwakeModeDefault);
    const AnimationSetBindings* bindings = built->GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->transformBindingsCount, 0u);
    built->OnCreatedOrLoaded(kAwakeModeDefault);
    // Comparing the pointers shows that the second load call kept the bindings instead of building
    // new ones.
    EXPECT_EQ(built->GetAnimationSetBindings(), bindings);
}

// A controller or avatar read from a tree without its blob node holds no
// blob, and a controller without one builds no bindings.
TEST(AnimatorControllerTest, AnAssetReadWithoutItsBlobNodeHoldsNoBlob)
{
    HeapBlobAllocator heap(kMemTest);
    ControllerObjects objects;
    AnimatorController* controller = objects.Add(Object::Produce<AnimatorController>());
    NameOnlyLayout<AnimatorController> storedController;
    storedController.name = "Bare";
    AssetRecord<AnimatorController> controllerRecord{controller};
    // Only the type-tree reader fits this case: it has the stored layout and can tell that the
    // blob is absent, while the plain binary reader gets nothing but bytes. The read still counts
    // as a success.
    ASSERT_TRUE(ReadTypeTree(StoreRecord(storedController, heap), controllerRecord, heap));
    controller->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_STREQ(controller->GetName(), "Bare");
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);

    Avatar* avatar = Object::Produce<Avatar>();
    NameOnlyLayout<Avatar> storedAvatar;
    AssetRecord<Avatar> avatarRecord{avatar};
    // EXPECT instead of ASSERT, so that a failure still reaches the call below that destroys the
    // avatar, which ControllerObjects does not hold.
    EXPECT_TRUE(ReadTypeTree(StoreRecord(storedAvatar, heap), avatarRecord, heap));
    EXPECT_EQ(avatar->GetAsset(), nullptr);
    DestroyObjectInstance(avatar);
}
} // namespace
