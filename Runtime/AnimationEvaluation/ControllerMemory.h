/*
 * Declares the mutable state a controller instance carries between evaluations, and the functions
 * that create, copy and free it. The records link to their arrays through offset pointers and
 * describe themselves through Transfer, which lets CopyBlob flatten a whole record into one block.
 * Memory therefore comes in two forms: separate pieces from the Create functions, released by the
 * matching Destroy function, and a single block from CopyBlob, released by one Deallocate. The
 * constants are only read to size and seed the state.
 */
#pragma once

#include <cstring>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/Persistence/Serialize/BlobWrite.h"

// Per-instance state of one state machine of a controller.
struct StateMachineMemory
{
    // Length of the weight array that follows. CreateStateMachineMemory keeps it at 0 whenever
    // that array is null, so a loop up to the count needs no null test.
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    // Set to the machine's default state on creation, whereas the next, exit and interrupted
    // indices start at 0. Since 0 is also a valid state index, those three alone do not tell
    // whether a transition is running.
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    int32_t m_InterruptedStateIndex = 0;
    // Starts at -1, which no array position can equal, unlike the state indices above.
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    // The flags sit together after the wider fields, so no padding falls between them. A four-byte
    // field placed among them would introduce some.
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    // The order here must stay that of the declarations. CopyBlob casts the bytes this produces
    // straight to the struct, so a field left out or moved would shift what is read from all the
    // fields after it. A new member therefore needs a line here at the matching position.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The count goes together with its array, which is why it has no transfer line of its own.
        TransferBlobArray(transfer, m_MotionSetCount, m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray");
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
    }
};

// Per-instance state of a controller: its state machines, layer weights and values.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    // One entry per state machine of the constant, in the same order. An entry is null when the
    // constant has no machine there or its record could not be allocated.
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    // One weight per layer, starting at the layer's m_DefaultWeight, or at 0 where the constant's
    // layer entry is null.
    OffsetPtr<float> m_LayerWeights;
    // A separate block laid out by CreateValueArray. It is null when the controller constant has
    // no value description, so test it before use.
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    // Follows the same rule as StateMachineMemory: declaration order, with nothing left out. The
    // transfers of the pointers carry the nested machine records and the value array along, which
    // makes a copy independent of the original's pieces.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateMachineCount, m_StateMachineMemory, "m_StateMachineMemory");
        TransferBlobArray(transfer, m_LayerCount, m_LayerWeights, "m_LayerWeights");
        TransferBlobPtr(transfer, m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

// A value array laid out by the constant, in one block (alignment 64):
// positions (0, 0, 0, 0), quaternions (0, 0, 0, 1), scales (1, 1, 1, 1),
// floats, ints and bools zero. Null when the allocator refuses.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, BlobAllocator& allocator);
// Copies the values both arrays have room for.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// Accepts null. Meant for an array from CreateValueArray, not for one embedded in a CopyBlob
// block, which has no allocation of its own.
void DestroyValueArray(ValueArray* values, BlobAllocator& allocator);

// The result starts in the constant's default state with one zero weight per motion set. Null only
// when the record itself is refused.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, BlobAllocator& allocator);
// Frees a record whose single array hangs off its first offset pointer.
void DestroyValueBlob(StateMachineMemory* memory, BlobAllocator& allocator);

// Neither the constant nor its default values are referenced afterwards, since weights and values
// are copied in. A non-null result may still lack pieces the allocator refused; their counts are
// then 0 or their pointers null.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, BlobAllocator& allocator);
// Frees a memory made of pieces (not a CopyBlob copy, which is one block).
void DestroyControllerMemory(ControllerMemory* memory, BlobAllocator& allocator);

// Copies a record and everything its offset pointers reach into one block
// of the allocator (alignment 16); size receives the bytes it needs, also
// when the allocator refuses (the result is then null).
template <class T> T* CopyBlob(T& record, BlobAllocator& allocator, size_t& size)
{
    // The size is known only after the record has been written out, so the image is built in a
    // temporary buffer and the allocator is asked once for the exact amount.
    DynamicArray<uint8_t> buffer(kMemDynamicArray);
    {
        // The inner scope ends the writer's life before the buffer is measured and copied.
        BlobWrite blob(buffer, 0, kBlobImageTargetPlatform);
        blob.Transfer(record, "Base");
    }
    size = buffer.Size();
    // Asks for at least one byte, so an empty image does not turn into a zero-size request whose
    // null result would look like a refusal.
    void* block = allocator.Allocate(size != 0 ? size : 1, 16);
    if (block == nullptr)
        return nullptr;
    // A plain byte copy is enough because the links inside the image are offsets, not absolute
    // addresses, and so hold wherever the block lands.
    std::memcpy(block, buffer.Data(), size);
    return static_cast<T*>(block);
}
