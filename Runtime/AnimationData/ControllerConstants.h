/*
 * Describes a controller as records that each list their own fields in a Transfer template, so one
 * function serves whichever transfer object is passed in. The root leads to layers, state machines
 * and values; a state machine leads to states, any-state transitions and selector states, and
 * their transitions lead to conditions. Counted arrays go through TransferBlobArray together with
 * their count, single targets through TransferBlobPtr. Reading an old StateConstant also runs an
 * upgrade step, which swaps the transfer's blob context for a temporary one and then puts the
 * outer one back.
 */
#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlendTreeConstants.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"

// The compiled state machines of a controller: one constant blob rooted in a
// ControllerConstant. Ids are CRC-32 hashes of names.

struct ConditionConstant
{
    // The event id, threshold and exit time are transferred whatever the mode is, so a condition
    // has the same layout in each mode.
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// Destinations from this value up name selector state (value - 30000).
constexpr uint32_t kSelectorStateEncoding = 30000;
// A destination that resolves to state 0.
constexpr uint32_t kNoDestinationState = 0xFFFFFFFFu;

// Used both for the transitions of one state and for the any-state transitions of a state machine.
struct TransitionConstant
{
    uint32_t m_ConditionCount = 0;
    // Two levels of pointer: the outer one leads to m_ConditionCount inner ones, and each of those
    // leads to one condition. Count and array have to agree, which is why Transfer passes them on
    // in one call.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // Holds one of three things: a plain state index below 30000, a selector state encoded as
    // 30000 plus its index, or kNoDestinationState. For example, 4 is state 4 and 30002 is
    // selector state 2. kNoDestinationState is itself above 30000, so it has to be tested before
    // the selector range, or it would decode to a huge selector index.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    // m_ExitTime is stored even when this is false, so a value there does not by itself mean that
    // an exit time is in use.
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ConditionCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // Closes the run of two bools so that the integer after it starts at an aligned position.
        // A bool added to the run belongs before this call.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

// Carries only a destination and conditions, with no duration, offset or exit time. The
// destination is transferred before the conditions here, whereas TransitionConstant puts its
// conditions first; the order of the calls is the stored order.
struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(transfer, m_ConditionCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

// A selector state has transitions but no blend trees, so it holds nothing to play itself.
struct SelectorStateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_TransitionCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

// Old state data only: the clip ids of a state's leaves and the offset that
// turns a position among them into a clip index. Read into a temporary.
struct LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    // A single pointer level: the ids lie one after another, unlike the condition and transition
    // arrays, whose elements are pointers.
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_IDCount, m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// Old clip ids of the state's leaves become clip indices.
struct StateConstant;
// Changes the state in place. A reference is all that is needed here, so the forward declaration
// is enough, and StateConstant's own Transfer can call the template below.
void UpgradeLeafClipIDs(StateConstant& state, const LeafInfoConstant* leafInfo, uint32_t leafInfoCount);

// Reads an old state's "m_LeafInfoArray" into a temporary blob and converts
// the state's clip ids with it.
template <class TransferFunction> void UpgradeStateLeafInfo(TransferFunction& transfer, StateConstant& state)
{
    // Backs the leaf arrays for the length of this call only, which keeps them out of the
    // controller's blob. Nothing may hold a pointer into them after the function returns.
    ChainedBlockAllocator temporary(256);
    BlobTransferContext context;
    context.allocator = &temporary;
    // The blob context travels in the transfer's user data, so the outer value is saved before it
    // is replaced.
    const intptr_t saved = transfer.GetUserData();
    SetBlobTransferContext(transfer, &context);
    uint32_t count = 0;
    OffsetPtr<LeafInfoConstant> leafInfo;
    TransferBlobArray(transfer, count, leafInfo, "m_LeafInfoArray");
    // Without this, the records that follow in the outer blob would be read through a pointer to
    // the local context after it had gone out of scope.
    transfer.SetUserData(saved);
    // Runs while the temporary allocator is still alive, since leafInfo points into it.
    UpgradeLeafClipIDs(state, leafInfo.Get(), count);
}

struct StateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeIndexCount = 0;
    // Signed indices held by value, kept apart from the trees themselves; the two arrays have
    // separate counts, which need not be equal.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 3 is the current layout. Version 1 data takes both upgrade branches below,
        // version 2 data takes only the leaf one, and version 3 data takes neither.
        transfer.SetVersion(3);
        TransferBlobArray(transfer, m_TransitionCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlobArray(transfer, m_BlendTreeIndexCount, m_BlendTreeConstantIndexArray,
                          "m_BlendTreeConstantIndexArray");
        TransferBlobArray(transfer, m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
        transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
        transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // The condition is a compile-time one, so the upgrade code is not instantiated for other
        // kinds of transfer.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // Discards the offset just read from version 1 data, so this has to come after the
            // field's own Transfer call.
            if (transfer.IsVersionAtMost(1))
                m_CycleOffset = 0.0f;
            // Comes last because the conversion works on the clip ids of this state, whose blend
            // trees must already have been read above.
            if (transfer.IsVersionAtMost(2))
                UpgradeStateLeafInfo(transfer, *this);
        }
    }
};

// Owns no layer data: layers sit in a separate array of the controller and refer to a state
// machine by index, so several layers can name the same one.
struct StateMachineConstant
{
    uint32_t m_StateCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionCount = 0;
    // Same record type as a state's own transitions, held once here instead of being repeated in
    // each state.
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateCount, m_StateConstantArray, "m_StateConstantArray");
        TransferBlobArray(transfer, m_AnyStateTransitionCount, m_AnyStateTransitionConstantArray,
                          "m_AnyStateTransitionConstantArray");
        TransferBlobArray(transfer, m_SelectorStateCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    // Reached through a pointer and transferred with TransferBlobPtr, whereas the body mask above
    // is stored inline in the layer.
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        TransferBlobPtr(transfer, m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        // The cast is part of the stored field name. It looks like leftover code, but a read that
        // matches fields by name would no longer find the value if the string were tidied up.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

// The root of a controller's blob.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    // Single records, so there is no count beside them. The descriptions of the values and their
    // defaults are separate targets, transferred in this order.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
        TransferBlobArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        TransferBlobPtr(transfer, m_Values, "m_Values");
        TransferBlobPtr(transfer, m_DefaultValues, "m_DefaultValues");
    }
};

// The stored names that older data used for these records.
class OldFieldNameTable;
// Adds to a table supplied by the caller; it is taken by reference, so the forward declaration is
// enough.
void AddAnimationFieldRenames(OldFieldNameTable& table);
void RegisterAnimationFieldRenames();
