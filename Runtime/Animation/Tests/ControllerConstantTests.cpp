/*
 * Tests how controller records are stored, read back, upgraded from older layouts and refused when
 * invalid. BuildController fills one controller with linked records, and its written bytes are the
 * common input of the round trip and owner tests. Small structs that return the type name of a
 * current record write older layouts, which the type tree reader must then turn into the current
 * form. The last test goes through ControllerBlob, which owns the allocator of its controller and
 * empties it when the data is refused. An allocator must outlive the records made from it.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"

namespace
{
// A controller that holds every record kind: two layers (one masked), a
// state machine with two states, an any-state transition and a selector,
// a 2D blend tree and a 1D one, and values of every stored type.
ControllerConstant* BuildController(BlobAllocator& a)
{
    ControllerConstant* c = NewRecord<ControllerConstant>(a);
    // NewRecordArray makes an array of pointers to records and returns the first record. Later
    // ones are reached through the array, as with m_LayerArray[1] below.
    LayerConstant* layer = NewRecordArray(a, c->m_LayerCount, c->m_LayerArray, 2);
    layer->m_BodyMask = HumanPoseMask{1u << 5, 0, 1u << 3};
    SkeletonMask* mask = NewRecord<SkeletonMask>(a);
    layer->m_SkeletonMask.Set(mask);
    SkeletonMaskElement* elements = NewArray(a, mask->m_Count, mask->m_Data, 2);
    elements[0] = {11, 0.5f};
    elements[1] = {12, 1.0f};
    layer->m_Binding = 77;
    layer->m_LayerBlendingMode = 1;
    layer->m_DefaultWeight = 0.25f;
    layer->m_IKPass = false;
    LayerConstant* synced = c->m_LayerArray[1].Get();
    // This layer shares the one state machine but plays its second motion set.
    synced->m_StateMachineMotionSetIndex = 1;
    synced->m_DefaultWeight = 0.75f;
    synced->m_SyncedLayerAffectsTiming = true;

    StateMachineConstant* machine = NewRecordArray(a, c->m_StateMachineCount, c->m_StateMachineArray, 1);
    machine->m_DefaultState = 1;
    // There is one motion set per layer here; 3 sets for 2 layers is refused by a fault case
    // below.
    machine->m_MotionSetCount = 2;
    StateConstant* state = NewRecordArray(a, machine->m_StateCount, machine->m_StateConstantArray, 2);
    state->m_NameID = 1001;
    state->m_PathID = 1002;
    state->m_FullPathID = 1003;
    state->m_TagID = 1004;
    state->m_SpeedParamID = 1005;
    state->m_Speed = 2.0f;
    state->m_CycleOffset = 0.4f;
    state->m_Loop = true;
    TransitionConstant* transition = NewRecordArray(a, state->m_TransitionCount, state->m_TransitionConstantArray, 1);
    transition->m_DestinationState = 30001; // the second selector
    transition->m_TransitionDuration = 0.3f;
    transition->m_HasExitTime = true;
    transition->m_InterruptionSource = 3;
    transition->m_CanTransitionToSelf = true;
    ConditionConstant* condition =
        NewRecordArray(a, transition->m_ConditionCount, transition->m_ConditionConstantArray, 2);
    condition->m_ConditionMode = 3;
    condition->m_EventID = 500;
    condition->m_EventThreshold = 1.5f;
    // One entry for each of the two motion sets: the first plays tree 0, and -1 means the second
    // has no tree. As the state has one tree, an index of 1 would be invalid.
    int32_t* indices = NewArray(a, state->m_BlendTreeIndexCount, state->m_BlendTreeConstantIndexArray, 2);
    indices[0] = 0;
    indices[1] = -1;
    BlendTreeConstant* tree = NewRecordArray(a, state->m_BlendTreeCount, state->m_BlendTreeConstantArray, 1);
    BlendTreeNodeConstant* root = NewRecordArray(a, tree->m_NodeCount, tree->m_NodeArray, 3);
    root->m_BlendType = kFreeformCartesian2D;
    root->m_BlendEventID = 500;
    root->m_BlendEventYID = 501;
    // Children are given as indices into the node array and must come after their parent. Node 0
    // may name 1 and 2, but a child index of 0 is refused.
    uint32_t* children = NewArray(a, root->m_ChildCount, root->m_ChildIndices, 2);
    children[0] = 1;
    children[1] = 2;
    Blend2dDataConstant* plane = NewRecord<Blend2dDataConstant>(a);
    root->m_Blend2dData.Set(plane);
    Vector2f* positions = NewArray(a, plane->m_ChildCount, plane->m_ChildPositionArray, 2);
    positions[1] = Vector2f(1.0f, -1.0f);
    NewArray(a, plane->m_ChildMagnitudeCount, plane->m_ChildMagnitudeArray, 2)[1] = 1.4f;
    // The pair tables have an entry for each pair of children, so 2 children need 2 * 2 = 4. Index
    // 3 is the last one.
    NewArray(a, plane->m_ChildPairVectorCount, plane->m_ChildPairVectorArray, 4)[3] = Vector2f(2.0f, 3.0f);
    NewArray(a, plane->m_ChildPairAvgMagInvCount, plane->m_ChildPairAvgMagInvArray, 4)[2] = 0.5f;
    // There is one list per child. Child 0 has child 1 as its neighbour, and the second list stays
    // empty, which puts an empty array among the stored data as well.
    MotionNeighborList* lists = NewArray(a, plane->m_ChildNeighborListCount, plane->m_ChildNeighborListArray, 2);
    NewArray(a, lists[0].m_Count, lists[0].m_NeighborArray, 1)[0] = 1;
    // The leaves are nodes 1 and 2, with clips 0 and 1; node 2 is mirrored.
    for (uint32_t leaf = 1; leaf < 3; ++leaf)
    {
        BlendTreeNodeConstant* node = tree->m_NodeArray[leaf].Get();
        node->m_ClipID = leaf - 1;
        node->m_Duration = 1.0f;
        node->m_Mirror = leaf == 2;
    }
    StateConstant* second = machine->m_StateConstantArray[1].Get();
    second->m_WriteDefaultValues = false;
    BlendTreeConstant* line = NewRecordArray(a, second->m_BlendTreeCount, second->m_BlendTreeConstantArray, 1);
    BlendTreeNodeConstant* lineRoot = NewRecordArray(a, line->m_NodeCount, line->m_NodeArray, 1);
    Blend1dDataConstant* thresholds = NewRecord<Blend1dDataConstant>(a);
    lineRoot->m_Blend1dData.Set(thresholds);
    lineRoot->m_ClipID = 0;
    // The same node carries one-dimensional and direct data at once, so a single node takes both
    // record kinds through the readers.
    BlendDirectDataConstant* direct = NewRecord<BlendDirectDataConstant>(a);
    lineRoot->m_BlendDirectData.Set(direct);
    NewArray(a, direct->m_ChildCount, direct->m_ChildBlendEventIDArray, 1)[0] = 9;
    direct->m_NormalizedBlendValues = true;

    TransitionConstant* any =
        NewRecordArray(a, machine->m_AnyStateTransitionCount, machine->m_AnyStateTransitionConstantArray, 1);
    // A transition without a destination is valid; the check on destinations has to let this value
    // pass.
    any->m_DestinationState = kNoDestinationState;
    any->m_OrderedInterruption = false;
    // The second selector keeps its defaults but must exist, since the first state's transition
    // leads to it.
    SelectorStateConstant* selector =
        NewRecordArray(a, machine->m_SelectorStateCount, machine->m_SelectorStateConstantArray, 2);
    selector->m_FullPathID = 4242;
    selector->m_IsEntry = true;
    SelectorTransitionConstant* exit =
        NewRecordArray(a, selector->m_TransitionCount, selector->m_TransitionConstantArray, 1);
    exit->m_Destination = 1;
    NewRecordArray(a, exit->m_ConditionCount, exit->m_ConditionConstantArray, 1)->m_EventID = 600;

    ValueArrayConstant* values = NewRecord<ValueArrayConstant>(a);
    c->m_Values.Set(values);
    ValueConstant* layout = NewArray(a, values->m_Count, values->m_ValueArray, 7);
    const uint32_t types[7] = {kFloatValueType,    kIntValueType,        kBoolValueType, kTriggerValueType,
                               kPositionValueType, kQuaternionValueType, kScaleValueType};
    // The index counts within the storage of a type. Triggers share the bool values, so the bool
    // at 2 has index 0 and the trigger at 3 has index 1; the others are alone in their storage and
    // have 0. The ids run from 500 to 506, and 500 is the float that the condition and the blend
    // tree name.
    for (uint32_t i = 0; i < 7; ++i)
        layout[i] = {500 + i, types[i], i == 3 ? 1u : 0u};
    ValueArray* defaults = NewRecord<ValueArray>(a);
    c->m_DefaultValues.Set(defaults);
    NewArray(a, defaults->m_FloatCount, defaults->m_FloatValues, 1)[0] = 2.5f;
    NewArray(a, defaults->m_IntCount, defaults->m_IntValues, 1)[0] = -7;
    // Two bools, one for the bool value and one for the trigger. Fewer would leave the trigger's
    // index without a default value.
    bool* bools = NewArray(a, defaults->m_BoolCount, defaults->m_BoolValues, 2);
    bools[1] = true;
    NewArray(a, defaults->m_PositionCount, defaults->m_PositionValues, 1)[0] = float3{1.0f, 2.0f, 3.0f, 0.0f};
    NewArray(a, defaults->m_QuaternionCount, defaults->m_QuaternionValues, 1)[0] = float4{0.0f, 0.0f, 0.6f, 0.8f};
    NewArray(a, defaults->m_ScaleCount, defaults->m_ScaleValues, 1)[0] = float3{2.0f, 2.0f, 2.0f, 0.0f};
    return c;
}

// Reads the same controller through four readers and writes each result again. Equal bytes show
// that no stored field was lost or changed, so the checks on single values mainly help to find
// where a reader went wrong.
TEST_F(BlobReadTest, EveryRecordRoundTripsThroughEachReader)
{
    ChainedBlockAllocator source;
    ControllerConstant* controller = BuildController(source);
    ChainedBlockAllocator scratch;
    // Writing also puts empty records where pointers are null and takes them from scratch. The
    // controller may point into scratch afterwards, so scratch must live as long as the controller
    // is used.
    const std::vector<uint8_t> written = WriteBytes(*controller, scratch);
    String reason(kMemTest);
    // Validated after the write, so the empty records that writing added are checked too.
    ASSERT_TRUE(ValidateControllerConstant(*controller, reason)) << reason.CStr();

    for (const int reader : {0, 1, 2, 3})
    {
        SCOPED_TRACE(reader);
        // Readers 0 and 1 use the binary form, 2 and 3 the type tree; the odd ones are big endian.
        const bool bigEndian = reader == 1 || reader == 3;
        ChainedBlockAllocator chain;
        ControllerConstant* read = NewRecord<ControllerConstant>(chain);
        if (reader < 2)
            ASSERT_TRUE(ReadBinary(StoreRecord(*controller, scratch, bigEndian).bytes, *read, chain, bigEndian));
        else
            ASSERT_TRUE(ReadTypeTree(StoreRecord(*controller, scratch, bigEndian), *read, chain, bigEndian));
        // What is read writes the same bytes again, and its pointers lie in its own blob.
        EXPECT_EQ(WriteBytes(*read, chain), written);
        // A pointer outside the blob would show that the reader shared memory with the source or
        // allocated elsewhere.
        EXPECT_TRUE(chain.Contains(read->m_LayerArray.Get()));
        EXPECT_TRUE(chain.Contains(read->m_DefaultValues->m_QuaternionValues.Get()));
        // Positions are stored as 12 bytes each but need 16-byte alignment in memory, so the
        // reader must align the array itself and cannot take over the stored spacing.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(read->m_DefaultValues->m_PositionValues.Get()) % 16, 0u);
        // A few values through the pointers.
        const StateConstant& state = *read->m_StateMachineArray[0]->m_StateConstantArray[0];
        EXPECT_EQ(state.m_Speed, 2.0f);
        EXPECT_EQ(state.m_BlendTreeConstantIndexArray[1], -1);
        const BlendTreeNodeConstant& root = *state.m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(root.m_Blend2dData->m_ChildPairVectorArray[3], Vector2f(2.0f, 3.0f));
        EXPECT_EQ(root.m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0], 1u);
        EXPECT_EQ(read->m_DefaultValues->m_QuaternionValues[0].w, 0.8f);
        EXPECT_EQ(read->m_DefaultValues->m_PositionValues[0].z, 3.0f);
        EXPECT_TRUE(read->m_DefaultValues->m_BoolValues[1]);
        EXPECT_EQ(read->m_LayerArray[0]->m_BodyMask.word2, 1u << 3);
        String readReason(kMemTest);
        EXPECT_TRUE(ValidateControllerConstant(*read, readReason)) << readReason.CStr();
    }
}

// The layout of a stored value array: counts and elements, packed, then aligned.
TEST(ValueArrayLayoutTest, ThreeBoolsWriteTwentySevenBytesAndOnePad)
{
    ChainedBlockAllocator chain;
    ValueArray values;
    bool* bools = NewArray(chain, values.m_BoolCount, values.m_BoolValues, 3);
    bools[0] = true;
    bools[2] = true;
    const std::vector<uint8_t> bytes = WriteBytes(values, chain);
    // Five empty arrays come first, 5 * 4 = 20 bytes of zero counts. Then come the bool count 3
    // and three single bytes, which makes 27, and one byte of padding brings the total to 28.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0};
    EXPECT_EQ(bytes, expected);

    // A float3 is stored as three floats, a float4 as four.
    ValueArray vectors;
    // The fourth component is set to 99 so that it would be noticed if it were stored; the size
    // and the values below leave no room for it.
    NewArray(chain, vectors.m_PositionCount, vectors.m_PositionValues, 1)[0] = float3{1, 2, 3, 99};
    NewArray(chain, vectors.m_QuaternionCount, vectors.m_QuaternionValues, 1)[0] = float4{4, 5, 6, 7};
    const std::vector<uint8_t> vectorBytes = WriteBytes(vectors, chain);
    // The position count and data take 4 + 12 bytes and the quaternion count and data 4 + 16. The
    // four other arrays are empty and add a count each, which makes 52 bytes.
    ASSERT_EQ(vectorBytes.size(), 4u + 12u + 4u + 16u + 4u * 4u);
    float stored[7];
    std::memcpy(&stored[0], vectorBytes.data() + 4, 12);
    // The quaternion starts at 20, after the position count, 12 bytes of position and its own
    // count.
    std::memcpy(&stored[3], vectorBytes.data() + 20, 16);
    EXPECT_EQ(std::vector<float>(stored, stored + 7), (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
}

// Older layouts, written as they were stored.
struct ValueConstantWithoutType
{
    uint32_t m_ID = 5;
    uint32_t m_Index = 2;
    // The reader matches records by this name and fields by theirs, so the struct must use the
    // current names for what it does store.
    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Index, "m_Index");
    }
};
// Holds the array under the current field name, with elements that lack the type field.
struct OldValueLayout
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstantWithoutType> m_ValueArray;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
    }
};

// A field that the data does not have keeps the value the new record was built with, which is 10
// for the type. Id and index come from the data and show that the element itself was read.
TEST_F(BlobReadTest, ValueConstantWithoutTypeKeepsTen)
{
    ChainedBlockAllocator chain;
    OldValueLayout old;
    NewArray(chain, old.m_Count, old.m_ValueArray, 1);
    ValueArrayConstant read;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(old, chain), read, chain));
    ASSERT_EQ(read.m_Count, 1u);
    EXPECT_EQ(read.m_ValueArray[0].m_ID, 5u);
    EXPECT_EQ(read.m_ValueArray[0].m_Type, 10u);
    EXPECT_EQ(read.m_ValueArray[0].m_Index, 2u);
}

// A controller of the oldest layout: layers under their old name.
struct OldLayerController
{
    uint32_t m_HumanLayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_HumanLayerArray;
    static const char* GetTypeString() { return "ControllerConstant"; }
    // Writes nothing but the layer array under its old name. The layers can reach the controller
    // through the rename table alone, and the other fields of the controller stay as built.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_HumanLayerCount, m_HumanLayerArray, "m_HumanLayerArray");
    }
};

// A state of version 1 or 2: "m_ID" for the path, and (version 2) leaf infos.
struct OldState
{
    // Not part of the stored fields: it is handed to SetVersion, so the same data can be stored
    // under different versions and differences in the result come from the reader's handling of
    // the version.
    int version = 2;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_ID = 0;
    float m_CycleOffset = 0.0f;
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<struct DestinationOnly>> m_TransitionConstantArray;

    static const char* GetTypeString() { return "StateConstant"; }
    // Defined further down, after DestinationOnly, whose own Transfer the transition array goes
    // through.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct DestinationOnly
{
    // The one stored field of the transition. The value 4 differs from the fields left out, which
    // must come from the reader's defaults.
    uint32_t m_DestinationState = 4;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DestinationState, "m_DestinationState");
    }
};
template <class TransferFunction> void OldState::Transfer(TransferFunction& transfer)
{
    // The version must be set for the record as a whole, so it comes before the fields.
    transfer.SetVersion(version);
    TransferBlobArray(transfer, m_TransitionCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferBlobArray(transfer, m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    TransferBlobArray(transfer, m_LeafInfoCount, m_LeafInfoArray, "m_LeafInfoArray");
}

TEST_F(BlobReadTest, OldControllerAndStateLayoutsAreUpgraded)
{
    OldFieldNameTable names;
    // The table is filled here and passed to each read below, so this test does not depend on what
    // is registered for the process.
    AddAnimationFieldRenames(names);
    ChainedBlockAllocator chain;

    OldLayerController oldController;
    // The returned record is layer 0; layer 1 keeps its defaults and shows that the count came
    // through as well.
    NewRecordArray(chain, oldController.m_HumanLayerCount, oldController.m_HumanLayerArray, 2)->m_DefaultWeight = 0.5f;
    ControllerConstant controller;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(oldController, chain), controller, chain, false, &names));
    ASSERT_EQ(controller.m_LayerCount, 2u);
    EXPECT_EQ(controller.m_LayerArray[0]->m_DefaultWeight, 0.5f);

    // Leaf infos {A, B} offset 5 and {C} offset 9: leaf B becomes 6, C 9, an unknown id stays.
    const uint32_t A = 0xA0, B = 0xB0, C = 0xC0, unknown = 0xD0;
    OldState old;
    old.m_ID = 321;
    old.m_CycleOffset = 0.3f;
    BlendTreeConstant* tree = NewRecordArray(chain, old.m_BlendTreeCount, old.m_BlendTreeConstantArray, 1);
    // The nodes hold clip ids at this point, not indices. Reading an old state replaces an id
    // found in the leaf infos with the info's offset plus the id's place in its list.
    NewRecordArray(chain, tree->m_NodeCount, tree->m_NodeArray, 3)->m_ClipID = B;
    tree->m_NodeArray[1]->m_ClipID = C;
    tree->m_NodeArray[2]->m_ClipID = unknown;
    LeafInfoConstant* infos = NewArray(chain, old.m_LeafInfoCount, old.m_LeafInfoArray, 2);
    uint32_t* ids = NewArray(chain, infos[0].m_IDCount, infos[0].m_IDArray, 2);
    ids[0] = A;
    ids[1] = B;
    // B is at place 1 in this list, so it becomes 5 + 1 = 6. C is at place 0 in the next list and
    // becomes 9 + 0 = 9.
    infos[0].m_IndexOffset = 5;
    NewArray(chain, infos[1].m_IDCount, infos[1].m_IDArray, 1)[0] = C;
    infos[1].m_IndexOffset = 9;
    NewRecordArray(chain, old.m_TransitionCount, old.m_TransitionConstantArray, 1);

    // Version 3 stores the same fields, leaf infos included, and shows that the conversion depends
    // on the version and not on whether leaf infos are present.
    for (const int version : {1, 2, 3})
    {
        SCOPED_TRACE(version);
        old.version = version;
        // A new state for each version, so no value is left over from the read before.
        StateConstant state;
        ASSERT_TRUE(ReadTypeTree(StoreRecord(old, chain), state, chain, false, &names));
        // The path id is stored as "m_ID" and arrives through the rename table in all three
        // versions.
        EXPECT_EQ(state.m_PathID, 321u);
        // In version 1 the stored cycle offset is dropped and the state has 0; from version 2 on
        // it is kept.
        EXPECT_FLOAT_EQ(state.m_CycleOffset, version == 1 ? 0.0f : 0.3f);
        const BlendTreeConstant& readTree = *state.m_BlendTreeConstantArray[0];
        // Up to version 2 the id B becomes the index 6. Later data is taken to hold final values
        // already, so B stays as it is.
        EXPECT_EQ(readTree.m_NodeArray[0]->m_ClipID, version <= 2 ? 6u : B);
        EXPECT_EQ(readTree.m_NodeArray[1]->m_ClipID, version <= 2 ? 9u : C);
        EXPECT_EQ(readTree.m_NodeArray[2]->m_ClipID, unknown);
        // A transition the reader created keeps its defaults where the data is silent.
        const TransitionConstant& transition = *state.m_TransitionConstantArray[0];
        // The 4 is stored, and the checks after it are on defaults. Reading has to construct the
        // record before it fills it, or these fields would be undefined.
        EXPECT_EQ(transition.m_DestinationState, 4u);
        EXPECT_FLOAT_EQ(transition.m_ExitTime, 0.9f);
        EXPECT_TRUE(transition.m_OrderedInterruption);
        EXPECT_FALSE(transition.m_CanTransitionToSelf);
        // And so does the state.
        EXPECT_EQ(state.m_Speed, 1.0f);
        EXPECT_TRUE(state.m_IKOnFeet);
        EXPECT_TRUE(state.m_WriteDefaultValues);
    }
}

// The area's registration, run as the player runs it, teaches the process's
// table the old names.
TEST_F(BlobReadTest, RegisteredRenamesReachEveryGuidedRead)
{
    OldFieldNameTable::NameSet storage;
    // Asks the table of the process, unlike the test above, which fills a table of its own.
    const OldFieldNameTable::NameSet* names =
        FindOldFieldNames(GetOldFieldNameTable(), "StateConstant", "m_PathID", storage);
    // Stops here on null because the next line follows the pointer.
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->Contains("m_ID"));

    ChainedBlockAllocator chain;
    OldLayerController old;
    NewRecordArray(chain, old.m_HumanLayerCount, old.m_HumanLayerArray, 1)->m_Binding = 9;
    ControllerConstant controller;
    // No table is passed, so the layers arrive only if the read falls back to the table of the
    // process.
    ASSERT_TRUE(ReadTypeTree(StoreRecord(old, chain), controller, chain));
    ASSERT_EQ(controller.m_LayerCount, 1u);
    EXPECT_EQ(controller.m_LayerArray[0]->m_Binding, 9u);
}

// A layer of a layout without the skeleton mask.
struct UnmaskedLayer
{
    uint32_t m_StateMachineIndex = 3;
    float m_DefaultWeight = 0.5f;
    // Takes the name of the current layer, so the reader meets a LayerConstant in which most
    // fields, the skeleton mask among them, are absent.
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    }
};

// Follows a missing record through both forms. The type tree can leave it out, and the pointer
// stays null; the binary form has fixed fields, so writing has to supply an empty record, and
// reading then creates one.
TEST_F(BlobReadTest, MissingRecordsStayNullAndAreWrittenAsDefaults)
{
    ChainedBlockAllocator chain;
    UnmaskedLayer old;
    LayerConstant layer;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(old, chain), layer, chain));
    EXPECT_EQ(layer.m_StateMachineIndex, 3u);
    EXPECT_TRUE(layer.m_SkeletonMask.IsNull());
    // The layer is built with this flag on, and data without the field must not clear it.
    EXPECT_TRUE(layer.m_IKPass);

    // Writing puts an empty mask in its place: the mask is a count 0 after the body mask.
    const std::vector<uint8_t> bytes = WriteBytes(layer, chain);
    // WriteBytes changed the layer itself: the null pointer now leads to an empty mask taken from
    // the allocator passed in. A caller that tests for null before and after writing gets
    // different answers.
    ASSERT_FALSE(layer.m_SkeletonMask.IsNull());
    EXPECT_TRUE(chain.Contains(layer.m_SkeletonMask.Get()));
    EXPECT_EQ(layer.m_SkeletonMask->m_Count, 0u);
    // Two 4-byte values, the 12-byte body mask, the 4-byte mask count and 16 bytes after it make
    // 40.
    ASSERT_EQ(bytes.size(), 4u * 2 + 12u + 4u + 4u * 3 + 4u);
    // Starts at 1, so the 0 below must come from the bytes. The count is at 2 * 4 + 12 = 20.
    uint32_t maskCount = 1;
    std::memcpy(&maskCount, bytes.data() + 20, 4);
    EXPECT_EQ(maskCount, 0u);
    LayerConstant reread;
    ASSERT_TRUE(ReadBinary(bytes, reread, chain));
    ASSERT_FALSE(reread.m_SkeletonMask.IsNull());
    EXPECT_EQ(reread.m_SkeletonMask->m_Count, 0u);

    // A leaf node's three data records likewise.
    BlendTreeNodeConstant leaf;
    const std::vector<uint8_t> leafBytes = WriteBytes(leaf, chain);
    BlendTreeNodeConstant readLeaf;
    ASSERT_TRUE(ReadBinary(leafBytes, readLeaf, chain));
    EXPECT_FALSE(readLeaf.m_Blend1dData.IsNull());
    EXPECT_FALSE(readLeaf.m_Blend2dData.IsNull());
    EXPECT_FALSE(readLeaf.m_BlendDirectData.IsNull());
    // The record exists but its array does not: a count of 0 leaves the array pointer null, so
    // code that reads it must go by the count.
    EXPECT_EQ(readLeaf.m_Blend2dData->m_ChildNeighborListCount, 0u);
    EXPECT_TRUE(readLeaf.m_Blend2dData->m_ChildNeighborListArray.IsNull());
}

// A version-1 node: thresholds at node level, no second parameter.
struct NodeV1
{
    uint32_t m_BlendEventID = 17;
    // Version 1 kept the thresholds as a plain array in the node, and not as a count and pointer
    // in a separate record.
    DynamicArray<float> m_ChildThresholdArray{kMemTest};
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version tells the reader to look for thresholds at node level. The current form has
        // them in the one-dimensional data.
        transfer.SetVersion(1);
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

TEST_F(BlobReadTest, VersionOneNodeThresholdsMoveIntoTheOneDimensionalData)
{
    ChainedBlockAllocator chain;
    NodeV1 old;
    old.m_ChildThresholdArray.PushBack(0.0f);
    old.m_ChildThresholdArray.PushBack(1.0f);
    BlendTreeNodeConstant node;
    ASSERT_TRUE(ReadTypeTree(StoreRecord(old, chain), node, chain));
    EXPECT_EQ(node.m_BlendEventID, 17u);
    // The two ids missing from the data keep 0xFFFFFFFF, the value of a new node. A 0 would be
    // wrong here, since 0 is a usable clip id elsewhere in these tests.
    EXPECT_EQ(node.m_BlendEventYID, 0xFFFFFFFFu);
    EXPECT_EQ(node.m_ClipID, 0xFFFFFFFFu);
    // The pointer is null in a new node, so the upgrade has to create this record before it can
    // move the two thresholds.
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 2u);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    // The upgrade creates just the record it needs; the two-dimensional data stays null.
    EXPECT_TRUE(node.m_Blend2dData.IsNull());
}

// An owner's stored form: the size, then the blob, then nothing more.
struct StoredController
{
    ControllerBlob blob;
    static const char* GetTypeString() { return "AnimatorController"; }
    // The blob writes its fields straight into the owner's record. The name passed here appears in
    // the message when a controller is refused.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { blob.Transfer(transfer, "Walker"); }
};
struct SizeOnly
{
    // A stored size with no controller after it. The owner must not make an empty controller from
    // the size alone.
    uint32_t m_ControllerSize = 64;
    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    }
};

const char* kRefusedPrefix = "The AnimatorController 'Walker' holds an invalid controller";

// Counts messages that begin with the prefix: rfind with position 0 can match at the start alone,
// so text that follows the prefix, such as the reason, does not matter.
size_t CountRefusals(LogCapture& log)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind(kRefusedPrefix, 0) == 0 ? 1 : 0;
    return count;
}

// Covers the owner in four steps: data without a controller, a valid round trip, single faults in
// otherwise valid data, and data that is cut short. A refused controller still exists but has no
// layers and no state machines, so code that loops over its counts does nothing.
TEST_F(BlobReadTest, OwnerReadsReserveTheStoredSizeAndRefuseInvalidBlobs)
{
    ChainedBlockAllocator scratch;
    // A read without "m_Controller" holds no blob.
    {
        SizeOnly old;
        StoredController owner;
        ASSERT_TRUE(ReadTypeTree(StoreRecord(old, scratch), owner, scratch));
        EXPECT_EQ(owner.blob.GetController(), nullptr);
        // The stored 64 is not kept either: without a controller the size reads as 0.
        EXPECT_EQ(owner.blob.GetControllerSize(), 0u);
    }

    // A valid controller round-trips through the owner.
    StoredController source;
    source.blob.SetControllerSize(2048);
    ControllerConstant* built = source.blob.GetOrCreateController();
    ChainedBlockAllocator parts;
    ControllerConstant* full = BuildController(parts);
    const std::vector<uint8_t> fullBytes = WriteBytes(*full, parts);
    // The controller is read into the blob's own allocator and not linked from parts, so the blob
    // owns all that its controller points to.
    ASSERT_TRUE(ReadBinary(fullBytes, *built, source.blob.GetAllocator()));
    for (const int reader : {0, 1, 2, 3})
    {
        SCOPED_TRACE(reader);
        const bool typeTree = reader >= 2, bigEndian = reader % 2 == 1;
        // The capture is made before the read and anew for each reader, so the count covers one
        // read.
        LogCapture log;
        StoredController read;
        const StoredRecord stored = StoreRecord(source, scratch, bigEndian);
        ASSERT_TRUE(typeTree ? ReadTypeTree(stored, read, scratch, bigEndian)
                             : ReadBinary(stored.bytes, read, scratch, bigEndian));
        ASSERT_NE(read.blob.GetController(), nullptr);
        EXPECT_EQ(read.blob.GetController()->m_LayerCount, 2u);
        // The stored size becomes the capacity of the first block, so a controller that fits in it
        // needs no further block.
        EXPECT_EQ(read.blob.GetAllocator().GetBlockCapacity(0), 2048u);
        EXPECT_EQ(CountRefusals(log), 0u);
    }

    // Faults refused with one error: the controller is left without layers.
    struct Fault
    {
        const char* what;
        // A fault gets the blob as well as the controller because the stored size belongs to the
        // blob.
        void (*apply)(ControllerConstant&, ControllerBlob&);
    };
    // Each fault changes one value of a controller that is otherwise valid, often to the first
    // index past the end: default state 2 of two states, or state machine 1 where there is one.
    // The size fault leaves the controller intact, so the stored size of 2^31 bytes is refused for
    // itself.
    const Fault faults[] = {
        {"destination 30007 of two selectors",
         [](ControllerConstant& c, ControllerBlob&)
         {
             StateMachineConstant& m = *c.m_StateMachineArray[0];
             // Selectors are numbered from 30000 in a destination: 30001 names the second of two,
             // so 30007 names none.
             m.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 30007;
         }},
        {"stored size of 2 GiB",
         [](ControllerConstant&, ControllerBlob& blob) { blob.SetControllerSize(0x80000000u); }},
        {"default state", [](ControllerConstant& c, ControllerBlob&) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"layer state machine",
         [](ControllerConstant& c, ControllerBlob&) { c.m_LayerArray[1]->m_StateMachineIndex = 1; }},
        {"selector destination",
         [](ControllerConstant& c, ControllerBlob&) {
             // The machine has two states, so destination 5 names none of them.
             c.m_StateMachineArray[0]->m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 5;
         }},
        {"blend tree index", [](ControllerConstant& c, ControllerBlob&)
         { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[1] = 1; }},
        {"child before its node",
         [](ControllerConstant& c, ControllerBlob&)
         {
             StateConstant& s = *c.m_StateMachineArray[0]->m_StateConstantArray[0];
             // Index 0 is the node itself. A child must come after its node, which also rules out
             // loops in the tree.
             s.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 0;
         }},
        {"neighbour index",
         [](ControllerConstant& c, ControllerBlob&)
         {
             // The node has two children, so neighbour 2 is one past the last.
             StateConstant& s = *c.m_StateMachineArray[0]->m_StateConstantArray[0];
             s.m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_Blend2dData->m_ChildNeighborListArray[0]
                 .m_NeighborArray[0] = 2;
         }},
        {"pair table size",
         [](ControllerConstant& c, ControllerBlob&)
         {
             StateConstant& s = *c.m_StateMachineArray[0]->m_StateConstantArray[0];
             // Two children need 4 pair vectors. With 3, looking up the last pair would read past
             // the table.
             s.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData->m_ChildPairVectorCount = 3;
         }},
        {"motion sets beyond the layers",
         [](ControllerConstant& c, ControllerBlob&) { c.m_StateMachineArray[0]->m_MotionSetCount = 3; }},
        {"value index", [](ControllerConstant& c, ControllerBlob&) { c.m_Values->m_ValueArray[3].m_Index = 2; }},
    };
    for (const Fault& fault : faults)
    {
        SCOPED_TRACE(fault.what);
        StoredController faulty;
        faulty.blob.SetControllerSize(2048);
        ControllerConstant* root = faulty.blob.GetOrCreateController();
        // The valid bytes are read first and the fault is applied afterwards, so what gets stored
        // differs from a good controller in that one place.
        ASSERT_TRUE(ReadBinary(fullBytes, *root, faulty.blob.GetAllocator()));
        fault.apply(*root, faulty.blob);
        // Storing does not refuse the fault; the check belongs to reading, which is why both
        // readers are tried on the same stored record.
        const StoredRecord stored = StoreRecord(faulty, scratch);
        for (const bool typeTree : {false, true})
        {
            LogCapture log;
            StoredController read;
            if (typeTree)
                ReadTypeTree(stored, read, scratch);
            else
                ReadBinary(stored.bytes, read, scratch);
            // Exactly one message: a refusal must be reported, but not repeated for further
            // problems in the same controller.
            EXPECT_EQ(CountRefusals(log), 1u) << typeTree;
            // A refused controller is emptied and not removed, in contrast to data that holds no
            // controller, where the pointer is null.
            ASSERT_NE(read.blob.GetController(), nullptr);
            EXPECT_EQ(read.blob.GetController()->m_LayerCount, 0u);
            EXPECT_EQ(read.blob.GetController()->m_StateMachineCount, 0u);
        }
    }

    // A stored count the data cannot hold: the stream read stops there and
    // the refusal naming the object is the only message.
    {
        StoredController whole;
        whole.blob.SetControllerSize(2048);
        ASSERT_TRUE(ReadBinary(fullBytes, *whole.blob.GetOrCreateController(), whole.blob.GetAllocator()));
        StoredRecord stored = StoreRecord(whole, scratch);
        // "m_ControllerSize" small enough for what is left, then a layer
        // count beyond it, and nothing after.
        const uint32_t size = 16, huge = 0x7FFFFFFF;
        // The size is the first word of the record and the blob follows it directly, beginning
        // with the layer count at byte 4.
        std::memcpy(stored.bytes.data(), &size, sizeof(size));
        std::memcpy(stored.bytes.data() + 4, &huge, sizeof(huge));
        // Cut after the layer count, so the read finds a count of 0x7FFFFFFF and not one byte of
        // layers behind it.
        stored.bytes.resize(8);
        LogCapture log;
        StoredController read;
        ReadBinary(stored.bytes, read, scratch);
        EXPECT_EQ(CountRefusals(log), 1u);
        // The total is checked besides the refusals, so a separate message from the stream about
        // the bad count would fail here.
        EXPECT_EQ(log.Messages().size(), 1u) << (log.Messages().empty() ? "" : log.Messages().back());
        ASSERT_NE(read.blob.GetController(), nullptr);
        // The huge count must not remain in the controller, or a loop over its layers would run
        // through memory that was not read.
        EXPECT_EQ(read.blob.GetController()->m_LayerCount, 0u);
    }
}
} // namespace
