/*
 * Builds a small controller constant in a block allocator and checks the two ways to get a
 * controller memory from it. CreateControllerMemory turns the constant into mutable state with
 * many parts, and CopyBlob packs such a state into one block whose nested arrays all lie inside
 * it. The constant and the memory come from different allocators, so the heap's live count covers
 * the memories alone. Each test releases what it took from the heap and ends by expecting that
 * count to be 0.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// Two layers on two state machines (the second without motion sets) and
// values of each stored type, with type codes 2 and 5 among them.
ControllerConstant* BuildConstant(BlobAllocator& a)
{
    // Each record and array comes from the given allocator, so the constant is valid only while
    // that allocator lives. Callers declare the allocator first and never release the constant by
    // itself.
    ControllerConstant* c = NewRecord<ControllerConstant>(a);
    // NewRecordArray stores the count and the array in the record and returns the first element,
    // so the chained write sets layer 0 and layer 1 needs its own line.
    NewRecordArray(a, c->m_LayerCount, c->m_LayerArray, 2)->m_DefaultWeight = 1.0f;
    c->m_LayerArray[1]->m_DefaultWeight = 0.3f;
    StateMachineConstant* machine = NewRecordArray(a, c->m_StateMachineCount, c->m_StateMachineArray, 2);
    machine->m_DefaultState = 4;
    machine->m_MotionSetCount = 3;
    c->m_StateMachineArray[1]->m_DefaultState = 1;
    ValueArrayConstant* values = NewRecord<ValueArrayConstant>(a);
    c->m_Values.Set(values);
    ValueConstant* layout = NewArray(a, values->m_Count, values->m_ValueArray, 9);
    // Each entry holds an id, a type code and an index into the array of that type. Entry 1, for
    // example, is id 2 and reads float 1, whose default is -2.0.
    layout[0] = {1, kFloatValueType, 0};
    layout[1] = {2, kFloatValueType, 1};
    layout[2] = {3, kIntValueType, 0};
    layout[3] = {4, kBoolValueType, 0};
    // Triggers share the bool storage. The bool entry has index 0 and this one index 1, so the
    // defaults need two bools.
    layout[4] = {5, kTriggerValueType, 1};
    layout[5] = {6, kPositionValueType, 0};
    layout[6] = {7, kQuaternionValueType, 0};
    layout[7] = {8, 2, 5};
    layout[8] = {9, 5, 7};
    ValueArray* defaults = NewRecord<ValueArray>(a);
    c->m_DefaultValues.Set(defaults);
    float* floats = NewArray(a, defaults->m_FloatCount, defaults->m_FloatValues, 2);
    floats[0] = 0.5f;
    floats[1] = -2.0f;
    NewArray(a, defaults->m_IntCount, defaults->m_IntValues, 1)[0] = 12;
    NewArray(a, defaults->m_BoolCount, defaults->m_BoolValues, 2)[1] = true;
    // No quaternion default is given although the layout has a quaternion entry, which lets the
    // first test see what the memory puts there by itself.
    NewArray(a, defaults->m_PositionCount, defaults->m_PositionValues, 1)[0] = float3{1, 2, 3, 0};
    return c;
}

TEST(ControllerMemoryTest, NewMemoryStartsFromTheConstant)
{
    ChainedBlockAllocator blob;
    const ControllerConstant* constant = BuildConstant(blob);
    HeapBlobAllocator heap(kMemTest);
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.3f);
    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    const StateMachineMemory& first = *memory->m_StateMachineMemory[0];
    // The start state is the machine's m_DefaultState, which is 4 here, while -1 marks that no
    // transition is running.
    EXPECT_EQ(first.m_CurrentStateIndex, 4);
    EXPECT_EQ(first.m_TransitionIndex, -1);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first.m_TransitionType, 1);
    ASSERT_EQ(first.m_MotionSetCount, 3u);
    EXPECT_EQ(first.m_MotionSetAutoWeightArray[2], 0.0f);
    // The second machine has a motion set count of 0, so its weight array is null and must not be
    // indexed.
    EXPECT_TRUE(memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray.IsNull());

    // Values start at the defaults; types 2 and 5 have no storage.
    const ValueArray& values = *memory->m_Values;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&values) % 64, 0u);
    EXPECT_EQ(values.m_FloatCount, 2u);
    EXPECT_EQ(values.m_FloatValues[1], -2.0f);
    EXPECT_EQ(values.m_IntValues[0], 12);
    EXPECT_EQ(values.m_BoolCount, 2u);
    EXPECT_TRUE(values.m_BoolValues[1]);
    EXPECT_EQ(values.m_PositionValues[0].y, 2.0f);
    // The count comes from the layout entry, not from the defaults, which hold no quaternion. The
    // slot starts with w = 1 instead of zeros.
    EXPECT_EQ(values.m_QuaternionCount, 1u);
    EXPECT_EQ(values.m_QuaternionValues[0].w, 1.0f);
    // No entry of the layout has a scale type, so that array stays empty and null.
    EXPECT_EQ(values.m_ScaleCount, 0u);
    EXPECT_TRUE(values.m_ScaleValues.IsNull());

    DestroyControllerMemory(memory, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);

    // A constant without layers or state machines gives counts 0 and null arrays.
    ControllerConstant empty;
    ControllerMemory* bare = CreateControllerMemory(empty, heap);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_LayerCount, 0u);
    EXPECT_TRUE(bare->m_LayerWeights.IsNull());
    EXPECT_TRUE(bare->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(bare->m_Values.IsNull());
    DestroyControllerMemory(bare, heap);
    // Destroying null is allowed and leaves the live count as it was.
    DestroyControllerMemory(nullptr, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}

TEST(ControllerMemoryTest, CopyBlobMakesOneSelfContainedBlock)
{
    ChainedBlockAllocator blob;
    const ControllerConstant* constant = BuildConstant(blob);
    HeapBlobAllocator heap(kMemTest);
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ASSERT_NE(memory, nullptr);
    // These values differ from what a new memory holds, so a copy rebuilt from the constant
    // instead of from the live state would fail the checks below.
    memory->m_FirstEval = 2;
    memory->m_InPlayback = true;
    StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    machine.m_NextStateIndex = 3;
    machine.m_TransitionTime = 0.75f;
    machine.m_InTransition = true;
    machine.m_ResetPlayableGraph = true;
    machine.m_MotionSetAutoWeightArray[1] = 0.5f;
    memory->m_Values->m_QuaternionValues[0] = float4{0.1f, 0.2f, 0.3f, 0.9f};

    size_t size = 0;
    ControllerMemory* copy = CopyBlob(*memory, heap, size);
    ASSERT_NE(copy, nullptr);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(copy);
    // The range is half open: begin + size is already outside. CopyBlob has set size by now, and
    // the lambda reads it by reference.
    auto inside = [&](const void* p) { return p >= begin && p < begin + size; };
    EXPECT_EQ(copy->m_FirstEval, 2);
    EXPECT_TRUE(copy->m_InPlayback);
    ASSERT_EQ(copy->m_LayerCount, 2u);
    EXPECT_TRUE(inside(copy->m_LayerWeights.Get()));
    EXPECT_EQ(copy->m_LayerWeights[1], 0.3f);
    ASSERT_EQ(copy->m_StateMachineCount, 2u);
    EXPECT_TRUE(inside(copy->m_StateMachineMemory.Get()));
    for (uint32_t i = 0; i < 2; ++i)
    {
        const StateMachineMemory* original = memory->m_StateMachineMemory[i].Get();
        const StateMachineMemory* copied = copy->m_StateMachineMemory[i].Get();
        ASSERT_TRUE(inside(copied));
        // Every plain field after the auto weights is the same.
        const size_t plain = offsetof(StateMachineMemory, m_CurrentStateIndex);
        // The compared range runs from m_CurrentStateIndex through the first byte of
        // m_ResetPlayableGraph, so it depends on the declaration order of the fields. A field
        // declared after m_ResetPlayableGraph is not compared. The weight array is left out
        // because it has its own place in each memory; its contents are checked after the loop.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(original) + plain,
                              reinterpret_cast<const uint8_t*>(copied) + plain,
                              offsetof(StateMachineMemory, m_ResetPlayableGraph) + 1 - plain),
                  0);
        EXPECT_EQ(copied->m_MotionSetCount, original->m_MotionSetCount);
    }
    EXPECT_TRUE(inside(copy->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray.Get()));
    EXPECT_EQ(copy->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1], 0.5f);
    EXPECT_TRUE(copy->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray.IsNull());
    const ValueArray& values = *copy->m_Values;
    ASSERT_TRUE(inside(&values));
    EXPECT_TRUE(inside(values.m_QuaternionValues.Get()));
    // Positions have four float components and need 16-byte alignment inside the packed block too,
    // whatever arrays come before them.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(values.m_QuaternionValues[0].w, 0.9f);
    EXPECT_EQ(values.m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(values.m_FloatValues[0], 0.5f);
    EXPECT_EQ(values.m_IntValues[0], 12);
    EXPECT_TRUE(values.m_BoolValues[1]);
    // Looks at the last bool, index 1 of 2, because an array can start inside the block and still
    // run past its end.
    EXPECT_TRUE(inside(values.m_BoolValues.Get() + values.m_BoolCount - 1));

    // The copy stays valid when moved as a whole, and a copy of the copy is the same size.
    std::vector<uint8_t> moved(size + 16);
    // Rounds up to the next multiple of 16. An address ending in 8 moves on by 8, and the largest
    // move is 15, which the 16 spare bytes cover.
    uint8_t* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(moved.data()) + 15) & ~uintptr_t(15));
    std::memcpy(at, copy, size);
    const ControllerMemory* relocated = reinterpret_cast<const ControllerMemory*>(at);
    EXPECT_EQ(relocated->m_Values->m_IntValues[0], 12);
    alignas(16) static uint8_t fixedBuffer[4096];
    FixedBufferAllocator fixed(fixedBuffer, sizeof(fixedBuffer));
    size_t again = 0;
    // The source here is itself a packed copy and the target a fixed buffer, so the equal size
    // shows that neither changes the layout.
    ControllerMemory* restored = CopyBlob(*copy, fixed, again);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(again, size);
    EXPECT_EQ(restored->m_StateMachineMemory[0]->m_NextStateIndex, 3);

    // A refusing allocator still reports the size needed.
    FixedBufferAllocator tiny(fixedBuffer, 8);
    size_t needed = 0;
    // Eight bytes cannot hold the block, so the result is null, yet needed is filled in and a
    // caller can use it to provide enough room. The buffer is shared with restored, which is not
    // read after this point.
    EXPECT_EQ(CopyBlob(*memory, tiny, needed), nullptr);
    EXPECT_EQ(needed, size);

    // The nested arrays are part of the block, so one Deallocate frees the whole copy. The
    // original has separately allocated parts and needs DestroyControllerMemory.
    heap.Deallocate(copy); // one block
    DestroyControllerMemory(memory, heap);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}
} // namespace
