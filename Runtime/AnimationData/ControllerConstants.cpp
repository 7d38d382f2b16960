/*
 * Upgrades, checks and owns the constant blob of an animator controller. After a read, FinishRead
 * runs ValidateControllerConstant, which walks state machines, then layers, then values, and stops
 * at the first fault with its text in reason. Evaluation can then index the blob's arrays by the
 * numbers checked here. A refused blob is released as a whole and replaced by an empty root, so no
 * part of it stays reachable through the owner. The leaf clip and field rename functions serve
 * data stored in older layouts.
 */
#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/AnimationData/ControllerConstants.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

// Bools and triggers share one array, so both types give the same count. An unknown type gives 0,
// which makes every index into it out of range.
uint32_t GetValueArrayCount(const ValueArray& values, uint32_t type)
{
    switch (type)
    {
    case kFloatValueType:
        return values.m_FloatCount;
    case kIntValueType:
        return values.m_IntCount;
    case kBoolValueType:
    case kTriggerValueType:
        return values.m_BoolCount;
    case kPositionValueType:
        return values.m_PositionCount;
    case kQuaternionValueType:
        return values.m_QuaternionCount;
    case kScaleValueType:
        return values.m_ScaleCount;
    default:
        return 0;
    }
}

// Turns each node's stored clip ID into a position, in place: the ID at place l of a leaf info
// becomes l + m_IndexOffset. With offset 4 and IDs {70, 90}, a node holding 90 gets 5. An ID found
// in no entry stays as it is. Run it once per state, since a second run would take the new
// positions for IDs.
void UpgradeLeafClipIDs(StateConstant& state, const LeafInfoConstant* leafInfo, uint32_t leafInfoCount)
{
    for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
    {
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        if (tree == nullptr)
            continue;
        for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            // Every entry is searched against the old id; the last match wins.
            const uint32_t oldID = node->m_ClipID;
            // The search compares with the saved oldID because m_ClipID may change on the way:
            // once 90 has become 5, a later entry with ID 5 must not match.
            for (uint32_t k = 0; k < leafInfoCount; ++k)
                for (uint32_t l = 0, count = leafInfo[k].m_IDCount; l < count; ++l)
                    if (leafInfo[k].m_IDArray[l] == oldID)
                        node->m_ClipID = l + leafInfo[k].m_IndexOffset;
        }
    }
}

// Each row holds a type, a former field name and the current one; the validator below reads
// m_LayerCount and m_LayerArray, the current names of the first two rows.
void AddAnimationFieldRenames(OldFieldNameTable& table)
{
    table.Add("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    table.Add("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    table.Add("StateConstant", "m_ID", "m_PathID");
    table.Add("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    table.Add("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Without a table this adds nothing and reports nothing, so the table has to exist before the call
// for the renames to take effect.
void RegisterAnimationFieldRenames()
{
    if (OldFieldNameTable* table = GetOldFieldNameTable())
        AddAnimationFieldRenames(*table);
}

namespace
{
// One number space holds both kinds of target: below kSelectorStateEncoding it is a state index,
// from there up a selector index plus that base. With 3 selectors, base + 2 passes and base + 3
// fails. The "no destination" value is tested first, so it passes even in a machine without states
// or selectors.
bool ValidDestination(uint32_t destination, uint32_t stateCount, uint32_t selectorCount)
{
    if (destination == kNoDestinationState)
        return true;
    if (destination < kSelectorStateEncoding)
        return destination < stateCount;
    // The subtraction cannot wrap, because smaller values have already returned.
    return destination - kSelectorStateEncoding < selectorCount;
}

// Always returns false, so a check can set the reason and leave in one statement.
bool Fail(String& reason, const String& text)
{
    reason = text;
    return false;
}

// Checks the child indices of each node, then the data record its blend type reads. Null nodes are
// skipped, and a type outside the three branches gets the child index check alone.
bool ValidateBlendTree(const BlendTreeConstant& tree, String& reason)
{
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
        if (node == nullptr)
            continue;
        // Children stand after their node and inside the array, so the tree holds no cycle.
        for (uint32_t c = 0; c < node->m_ChildCount; ++c)
        {
            // In a tree of 5 nodes, node 2 may name 3 or 4; 2 itself, 1 and 5 are refused.
            const uint32_t child = node->m_ChildIndices[c];
            if (child <= n || child >= tree.m_NodeCount)
                return Fail(reason, FormatString("blend tree node %u has child index %u of %u nodes", n, child,
                                                 tree.m_NodeCount));
        }
        // A leaf blends nothing, so it needs no blend data and its type is not looked at.
        const uint32_t children = node->m_ChildCount;
        if (children == 0)
            continue;
        // The count must equal the node's child count, so a longer table is refused as well as a
        // shorter or missing one.
        if (node->m_BlendType == kSimple1D)
        {
            const Blend1dDataConstant* data = node->m_Blend1dData.Get();
            if (data == nullptr || data->m_ChildCount != children)
                return Fail(reason, FormatString("blend tree node %u has thresholds for fewer than its %u children", n,
                                                 children));
        }
        else if (node->m_BlendType <= kFreeformCartesian2D)
        {
            const Blend2dDataConstant* data = node->m_Blend2dData.Get();
            if (data == nullptr || data->m_ChildCount != children)
                return Fail(reason, FormatString("blend tree node %u has positions for fewer than its %u children", n,
                                                 children));
            // Multiplied in 64 bits, because 65537 children squared would wrap to 131073 in 32
            // bits and let a far too short table pass.
            const uint64_t pairs = uint64_t(children) * children;
            // Each table may be left out, but one that is present must be complete: for 3
            // children, 3 magnitudes, 9 pair vectors, 9 pair averages and 3 neighbour lists.
            if ((data->m_ChildMagnitudeCount != 0 && data->m_ChildMagnitudeCount != children) ||
                (data->m_ChildPairVectorCount != 0 && data->m_ChildPairVectorCount != pairs) ||
                (data->m_ChildPairAvgMagInvCount != 0 && data->m_ChildPairAvgMagInvCount != pairs) ||
                (data->m_ChildNeighborListCount != 0 && data->m_ChildNeighborListCount != children))
                return Fail(
                    reason,
                    FormatString("blend tree node %u has child tables that do not match its %u children", n, children));
            // Neighbours are numbered among this node's children, not among the tree's nodes, so
            // the limit is children and not m_NodeCount.
            for (uint32_t c = 0; c < data->m_ChildNeighborListCount; ++c)
            {
                const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
                for (uint32_t k = 0; k < list.m_Count; ++k)
                    if (list.m_NeighborArray[k] >= children)
                        return Fail(reason, FormatString("blend tree node %u has neighbour %u of %u children", n,
                                                         list.m_NeighborArray[k], children));
            }
        }
        else if (node->m_BlendType == kDirect)
        {
            const BlendDirectDataConstant* data = node->m_BlendDirectData.Get();
            if (data == nullptr || data->m_ChildCount != children)
                return Fail(reason, FormatString("blend tree node %u has parameters for fewer than its %u children", n,
                                                 children));
        }
    }
    return true;
}

// A null transition passes. machineIndex serves only the error text; the limits come from the
// machine itself.
bool ValidateTransition(const TransitionConstant* transition, const StateMachineConstant& machine,
                        uint32_t machineIndex, String& reason)
{
    if (transition == nullptr)
        return true;
    if (!ValidDestination(transition->m_DestinationState, machine.m_StateCount, machine.m_SelectorStateCount))
        return Fail(reason,
                    FormatString("state machine %u has a transition to %u (%u states, %u selectors)", machineIndex,
                                 transition->m_DestinationState, machine.m_StateCount, machine.m_SelectorStateCount));
    return true;
}
} // namespace

// Null records are skipped rather than refused, so code that walks an accepted controller must
// still test its pointers.
bool ValidateControllerConstant(const ControllerConstant& controller, String& reason)
{
    for (uint32_t m = 0; m < controller.m_StateMachineCount; ++m)
    {
        const StateMachineConstant* machine = controller.m_StateMachineArray[m].Get();
        if (machine == nullptr)
            continue;
        // One motion set per layer that plays the state machine.
        if (machine->m_MotionSetCount > controller.m_LayerCount)
            return Fail(reason, FormatString("state machine %u has %u motion sets for %u layers", m,
                                             machine->m_MotionSetCount, controller.m_LayerCount));
        // A machine with states needs a default below their count; one without states must store
        // 0.
        if (machine->m_StateCount != 0 ? machine->m_DefaultState >= machine->m_StateCount
                                       : machine->m_DefaultState != 0)
            return Fail(reason, FormatString("state machine %u has default state %u of %u states", m,
                                             machine->m_DefaultState, machine->m_StateCount));
        for (uint32_t t = 0; t < machine->m_AnyStateTransitionCount; ++t)
            if (!ValidateTransition(machine->m_AnyStateTransitionConstantArray[t].Get(), *machine, m, reason))
                return false;
        for (uint32_t s = 0; s < machine->m_SelectorStateCount; ++s)
        {
            const SelectorStateConstant* selector = machine->m_SelectorStateConstantArray[s].Get();
            // The null test sits in the loop condition, so a null selector simply runs no rounds.
            for (uint32_t t = 0; selector != nullptr && t < selector->m_TransitionCount; ++t)
            {
                const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[t].Get();
                if (transition != nullptr &&
                    !ValidDestination(transition->m_Destination, machine->m_StateCount, machine->m_SelectorStateCount))
                    return Fail(reason, FormatString("state machine %u has a selector transition to %u", m,
                                                     transition->m_Destination));
            }
        }
        for (uint32_t s = 0; s < machine->m_StateCount; ++s)
        {
            const StateConstant* state = machine->m_StateConstantArray[s].Get();
            if (state == nullptr)
                continue;
            for (uint32_t t = 0; t < state->m_TransitionCount; ++t)
                if (!ValidateTransition(state->m_TransitionConstantArray[t].Get(), *machine, m, reason))
                    return false;
            for (uint32_t i = 0; i < state->m_BlendTreeIndexCount; ++i)
            {
                // -1 passes without naming a tree. With 2 trees, 0 and 1 pass too, while 2 and -3
                // fail.
                const int32_t tree = state->m_BlendTreeConstantIndexArray[i];
                if (tree != -1 && (tree < 0 || uint32_t(tree) >= state->m_BlendTreeCount))
                    return Fail(reason, FormatString("state %u of state machine %u has blend tree index %d of %u", s, m,
                                                     tree, state->m_BlendTreeCount));
            }
            // Goes over the tree array itself, so a tree that no index names is checked too.
            for (uint32_t i = 0; i < state->m_BlendTreeCount; ++i)
                if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[i].Get())
                    if (!ValidateBlendTree(*tree, reason))
                        return false;
        }
    }
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const LayerConstant* layer = controller.m_LayerArray[l].Get();
        if (layer == nullptr)
            continue;
        // Has to come before the lookup below, which uses this index on the state machine array.
        if (layer->m_StateMachineIndex >= controller.m_StateMachineCount)
            return Fail(reason, FormatString("layer %u runs state machine %u of %u", l, layer->m_StateMachineIndex,
                                             controller.m_StateMachineCount));
        const StateMachineConstant* machine = controller.m_StateMachineArray[layer->m_StateMachineIndex].Get();
        // A null machine counts as having no motion sets. Index 0 is accepted even then, so a
        // layer on an empty machine can load, but any other index must be below the count.
        const uint32_t motionSets = machine != nullptr ? machine->m_MotionSetCount : 0;
        if (layer->m_StateMachineMotionSetIndex >= motionSets && layer->m_StateMachineMotionSetIndex != 0)
            return Fail(reason, FormatString("layer %u plays motion set %u of %u", l,
                                             layer->m_StateMachineMotionSetIndex, motionSets));
    }
    if (const ValueArrayConstant* values = controller.m_Values.Get())
    {
        const ValueArray* defaults = controller.m_DefaultValues.Get();
        for (uint32_t v = 0; v < values->m_Count; ++v)
        {
            const ValueConstant& value = values->m_ValueArray[v];
            // Types outside this list are passed over; GetValueArrayCount would give 0 for them
            // and every index would fail. A listed type needs the default values to be present.
            const bool stored = value.m_Type == kFloatValueType || value.m_Type == kIntValueType ||
                                value.m_Type == kBoolValueType || value.m_Type == kTriggerValueType ||
                                value.m_Type == kPositionValueType || value.m_Type == kQuaternionValueType ||
                                value.m_Type == kScaleValueType;
            if (stored && (defaults == nullptr || value.m_Index >= GetValueArrayCount(*defaults, value.m_Type)))
                return Fail(reason, FormatString("value %u of type %u has index %u past its array", v, value.m_Type,
                                                 value.m_Index));
        }
    }
    return true;
}

// Returns null when the allocation fails, and a later call then tries again. The root lives in the
// allocator's blocks, so it must not be deleted on its own.
ControllerConstant* ControllerBlob::GetOrCreateController()
{
    if (m_Controller != nullptr)
        return m_Controller;
    void* memory = m_Allocator.Allocate(sizeof(ControllerConstant), alignof(ControllerConstant));
    m_Controller = memory != nullptr ? new (memory) ControllerConstant() : nullptr;
    return m_Controller;
}

void ControllerBlob::Release()
{
    // The root lies in these blocks, so its pointer is cleared with them. A pointer left set would
    // also make the next read skip reserving and creating a root.
    m_Allocator.ReleaseAll();
    m_Controller = nullptr;
    m_ControllerSize = 0;
}

// Ends a read in one of three ways: a valid root is kept, a successful read without a root stays
// empty with no error, and anything else is reported and replaced.
void ControllerBlob::FinishRead(bool ok, const char* objectName)
{
    String reason(kMemAnimation);
    if (!ok)
        reason = "its stored data does not fit the object or could not be allocated";
    else if (m_Controller != nullptr && ValidateControllerConstant(*m_Controller, reason))
        return;
    else if (m_Controller == nullptr)
        return;
    ErrorString(
        FormatString("The AnimatorController '%s' holds an invalid controller (%s); it is loaded without layers.",
                     objectName != nullptr ? objectName : "", reason.CStr()));
    // Release drops the whole blob, including the parts that passed, before the empty root is made
    // from the same allocator. The error is built earlier, while reason still describes the
    // refused data.
    Release();
    GetOrCreateController();
}
