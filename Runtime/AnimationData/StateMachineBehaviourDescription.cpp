/*
 * Looks up the range stored for a state and layer by binary search, and releases both arrays.
 */
#include "Runtime/AnimationData/StateMachineBehaviourDescription.h"

const StateRange* StateMachineBehaviourVectorDescription::Find(uint32_t stateID, int32_t layerIndex) const
{
    const StateKey key{stateID, layerIndex};
    const auto& entries = m_StateMachineBehaviourRanges.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const StateBehaviourRangeEntry& e, const StateKey& k) { return e.first < k; });
    // lower_bound may stop at the end or at the next larger key, so equality is checked before the
    // address is returned.
    return it != entries.end() && it->first == key ? &it->second : nullptr;
}

void StateMachineBehaviourVectorDescription::Clear()
{
    m_StateMachineBehaviourRanges.entries.ClearDealloc();
    m_StateMachineBehaviourIndices.ClearDealloc();
}
