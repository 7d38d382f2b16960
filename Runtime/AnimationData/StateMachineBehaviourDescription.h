/*
 * Maps a state and layer pair to a start and count, kept beside an array of behaviour indices. The
 * pairs live in a flat array that is written as a map and sorted by key whenever it is read. Find
 * depends on that order, so code that fills the entries by other means must sort them before any
 * lookup.
 */
#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Which state machine behaviours belong to a state of a layer.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = 0;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    bool operator<(const StateKey& other) const
    {
        // State id decides first and layer breaks ties: (5, 1) comes before (5, 2), which comes
        // before (6, 0). The order must agree with operator==, since Find searches with one and
        // confirms with the other.
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const
    {
        return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex;
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// The strings "pair", "first" and "second" name this entry and its fields in the transfer, so
// changing them changes the stored layout.
struct StateBehaviourRangeEntry
{
    StateKey first;
    StateRange second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The ranges, kept sorted by key (stored as a "map").
struct StateBehaviourRanges
{
    // Entries with equal keys are not removed; Find returns the first of them.
    DynamicArray<StateBehaviourRangeEntry> entries{kMemAnimation};
};

// Transfers the wrapper as the array itself, so no extra "entries" level appears in the data.
template <> struct SerializeTraits<StateBehaviourRanges>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(StateBehaviourRanges& data, TransferFunction& transfer);
};

struct StateMachineBehaviourVectorDescription
{
    StateBehaviourRanges m_StateMachineBehaviourRanges;
    DynamicArray<uint32_t> m_StateMachineBehaviourIndices{kMemAnimation};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
    // The range of a state of a layer; null when it has none.
    const StateRange* Find(uint32_t stateID, int32_t layerIndex) const;
    // Pointers returned by Find point into the entries and must not be used after this.
    void Clear();
};

template <class TransferFunction>
void SerializeTraits<StateBehaviourRanges>::Transfer(StateBehaviourRanges& data, TransferFunction& transfer)
{
    // The sort below runs after the array is read in full. Being stable, it keeps entries with
    // equal keys in stored order, so the first one stored is the one Find returns.
    transfer.TransferSTLStyleArray(data.entries, kNoTransferMetaFlags);
    // Lookups are binary searches: stored entries are put in key order.
    if constexpr (TransferFunction::IsReading())
        std::stable_sort(data.entries.begin(), data.entries.end(),
                         [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b)
                         { return a.first < b.first; });
}
