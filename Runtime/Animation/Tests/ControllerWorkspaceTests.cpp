/*
 * Checks the buffers that are sized from a controller constant before it is evaluated, and a
 * builder that makes a whole controller around one motion. The fixture assembles trees, states,
 * machines and layers bottom up on a counting heap, and the workspace and request record are then
 * created from the finished constant on the same heap. What a test creates must be destroyed
 * before the fixture goes, because its destructor expects no live block. The last test needs no
 * fixture, since the builder creates every part itself.
 */
#include <gtest/gtest.h>

#include "Runtime/AnimationData/StateMachineRecords.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/SingleMotionController.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// A controller of two layers: the first plays single clips in two motion
// sets, the second has one state without any tree. Built on the heap so
// that every release is checked.
struct ControllerFixture
{
    // Declared first, so it is constructed before the other members and destroyed after them.
    HeapBlobAllocator heap{kMemTest};
    BlendTreeConstant* trees[2] = {};
    StateConstant* states[2] = {};
    StateMachineConstant* machines[2] = {};
    LayerConstant* layers[2] = {};
    ControllerConstant* constant = nullptr;

    // The value layout may be null, which means a controller without parameters. The fixture does
    // not release it, so it stays the caller's.
    explicit ControllerFixture(ValueArrayConstant* values)
    {
        trees[0] = MakeSingleClipBlendTree(0, heap);
        trees[1] = MakeSingleClipBlendTree(1, heap);
        StateDescription clips;
        // The array has one tree for each motion set, so its length must match motionSetCount.
        clips.blendTrees = trees;
        clips.motionSetCount = 2;
        states[0] = CreateStateConstant(clips, heap);
        StateDescription empty;
        states[1] = CreateStateConstant(empty, heap);
        // The machine gets a pointer to a single element of states and a count of 1. The last
        // number is the motion set count: 2 here, matching the two trees of the state, and 1 for
        // the other machine.
        machines[0] = CreateStateMachineConstant(&states[0], 1, 0, nullptr, 0, nullptr, 0, 2, heap);
        machines[1] = CreateStateMachineConstant(&states[1], 1, 0, nullptr, 0, nullptr, 0, 1, heap);
        layers[0] = CreateLayerConstant(0, 0, heap);
        layers[1] = CreateLayerConstant(1, 0, heap);
        constant = CreateControllerConstant(2, layers, 2, machines, values, nullptr, heap);
    }
    ~ControllerFixture()
    {
        // Goes from the outermost part inwards, so that nothing is released while a part that
        // refers to it still exists. The trees come last because the states were built from them.
        DestroyControllerConstant(constant, heap);
        for (int i = 0; i < 2; ++i)
        {
            // Layers go back through a plain Deallocate, while machines, states and trees have
            // destroy functions of their own. trees[i] was filled for both indices, even though
            // the second state uses no tree.
            heap.Deallocate(layers[i]);
            DestroyStateMachineConstant(machines[i], heap);
            DestroyStateConstant(states[i], heap);
            DestroyBlendTreeConstant(trees[i], heap);
        }
        EXPECT_EQ(heap.GetLiveCount(), 0u);
    }
};

TEST(ControllerWorkspaceTest, BuffersFollowTheTreesOfEachStateMachine)
{
    ControllerFixture f(nullptr);
    ASSERT_NE(f.constant, nullptr);
    EXPECT_TRUE(f.layers[0]->m_IKPass);
    // The constant refers to the very machine it was given and holds no copy, which is why the
    // fixture keeps the machines and destroys them itself.
    EXPECT_EQ(f.constant->m_StateMachineArray[1].Get(), f.machines[1]);
    // A single clip tree has one node, so the largest count is 1. The other machine has no tree at
    // all and gives 0. These counts return below as the capacity of the buffers.
    EXPECT_EQ(GetLargestBlendTreeNodeCount(*f.machines[0]), 1u);
    EXPECT_EQ(GetLargestBlendTreeNodeCount(*f.machines[1]), 0u);

    ControllerWorkspace* workspace = CreateControllerWorkspace(*f.constant, f.heap);
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->stateMachineCount, 2u);
    EXPECT_EQ(workspace->triggers, nullptr); // no bool or trigger parameter
    // The machines have 2 and 1 motion sets, and the workspace holds 2 timing weights, not the sum
    // of 3.
    ASSERT_EQ(workspace->motionSetCount, 2u);
    EXPECT_EQ(workspace->motionSetTimingWeights[1], 0.0f);
    const StateMachineWorkspace& clips = *workspace->workspaces[0];
    EXPECT_EQ(clips.capacity, 1u);
    ASSERT_EQ(clips.buffers->count, 2u);
    EXPECT_EQ(clips.buffers->outputs[1]->capacity, 1u);
    EXPECT_EQ(clips.buffers->workspaces[1]->count, 1u);
    const StateMachineWorkspace& none = *workspace->workspaces[1];
    // A state without trees still gets a workspace record for its motion set, but with count 0 and
    // a null weight array. Code that walks the nodes has to go by the count.
    EXPECT_EQ(none.buffers->workspaces[0]->count, 0u);
    EXPECT_EQ(none.buffers->workspaces[0]->nodeWeights, nullptr);
    const StateMachineOutput& output = *workspace->outputs[0];
    EXPECT_EQ(output.currentEventCode, kStateEventNone);
    EXPECT_EQ(output.nextEventCode, kStateEventNone);
    EXPECT_EQ(output.interruptedEventCode, kStateEventNone);
    EXPECT_FALSE(output.ikOnFeet);
    DestroyControllerWorkspace(workspace, f.heap);
    // Both destroy functions accept null.
    DestroyStateMachineWorkspace(nullptr, f.heap);
    DestroyControllerWorkspace(nullptr, f.heap);
}

TEST(ControllerWorkspaceTest, TriggerFlagsAndRequests)
{
    // Declared before the fixture, so the layout is still alive when the fixture's destructor
    // runs.
    ChainedBlockAllocator blob;
    ValueArrayConstant* values = NewRecord<ValueArrayConstant>(blob);
    ValueConstant* entries = NewArray(blob, values->m_Count, values->m_ValueArray, 4);
    entries[0] = {1, kBoolValueType, 0};
    entries[1] = {2, kFloatValueType, 0};
    entries[2] = {3, kTriggerValueType, 1};
    entries[3] = {4, kIntValueType, 0};
    ControllerFixture f(values);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*f.constant, f.heap);
    ASSERT_NE(workspace, nullptr);
    // Only the bool and the trigger entry get a flag, so four parameters give two flags. The float
    // and the int add none.
    ASSERT_EQ(workspace->triggerCount, 2u);
    EXPECT_EQ(workspace->triggers[0], 0);
    EXPECT_EQ(workspace->triggers[1], 0);
    DestroyControllerWorkspace(workspace, f.heap);

    ControllerRequestRecord* requests = CreateControllerRequestRecord(*f.constant, f.heap);
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->weight, 1.0f);
    // There is one request for each layer. Each starts with state ID 0 and offset 0, while the
    // shared weight starts at 1.
    ASSERT_EQ(requests->layerCount, 2u);
    EXPECT_EQ(requests->requests[1].stateID, 0u);
    EXPECT_EQ(requests->requests[1].timeOffset, 0.0f);
    DestroyControllerRequestRecord(requests, f.heap);
}
} // namespace

namespace
{
TEST(SingleMotionControllerTest, OneLoopingStateOverACopiedLayout)
{
    ChainedBlockAllocator blob;
    ValueArrayConstant* layout = NewRecord<ValueArrayConstant>(blob);
    ValueConstant* entries = NewArray(blob, layout->m_Count, layout->m_ValueArray, 2);
    entries[0] = {7, kFloatValueType, 0};
    entries[1] = {8, kBoolValueType, 0};
    HeapBlobAllocator heap(kMemTest);
    {
        // The one ID passed in becomes the name, path and full path ID of the single state.
        ControllerConstant* constant = BuildSingleMotionController(0xABCDu, layout, heap);
        ASSERT_NE(constant, nullptr);
        ASSERT_EQ(constant->m_LayerCount, 1u);
        EXPECT_TRUE(IsFullHumanPoseMask(constant->m_LayerArray[0]->m_BodyMask));
        EXPECT_TRUE(constant->m_LayerArray[0]->m_SkeletonMask.IsNull());
        ASSERT_EQ(constant->m_StateMachineCount, 1u);
        const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
        EXPECT_EQ(machine.m_MotionSetCount, 1u);
        ASSERT_EQ(machine.m_StateCount, 1u);
        const StateConstant& state = *machine.m_StateConstantArray[0];
        EXPECT_EQ(state.m_NameID, 0xABCDu);
        EXPECT_EQ(state.m_PathID, 0xABCDu);
        EXPECT_EQ(state.m_FullPathID, 0xABCDu);
        EXPECT_TRUE(state.m_Loop);
        EXPECT_TRUE(state.m_IKOnFeet);
        EXPECT_EQ(state.m_TransitionCount, 0u);
        const BlendTreeConstant* tree = GetStateBlendTree(state, 0);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->m_NodeArray[0]->m_ClipID, 0u);
        // The layout is copied, so the controller does not depend on the allocator of the
        // original, and destroying it leaves the caller's layout alone.
        ASSERT_NE(constant->m_Values.Get(), layout);
        EXPECT_EQ(constant->m_Values->m_Count, 2u);
        // The default values are sized from the layout: one bool entry gives one bool.
        EXPECT_EQ(constant->m_DefaultValues->m_BoolCount, 1u);

        // The result can be used like any other constant. The single layer has weight 1, so the
        // motion plays in full.
        ControllerMemory* memory = CreateControllerMemory(*constant, heap);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
        DestroyControllerMemory(memory, heap);
        // Releases the controller with all its parts, including the copied layout. The count of 0
        // after the block confirms it.
        DestroySingleMotionController(constant, heap);
        DestroySingleMotionController(nullptr, heap);
    }
    EXPECT_EQ(heap.GetLiveCount(), 0u);
    // Without a layout: an empty one.
    ControllerConstant* bare = BuildSingleMotionController(1, nullptr, heap);
    ASSERT_NE(bare, nullptr);
    // A null layout still gives a value record, with count 0, so m_Values can be read without a
    // null check.
    EXPECT_EQ(bare->m_Values->m_Count, 0u);
    DestroySingleMotionController(bare, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}
} // namespace
