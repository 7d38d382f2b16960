// The compiled description of a mixer that its run time works from: the
// group tree, the effect chains, every snapshot's parameter values, the
// names of groups, snapshots and plug-in effects, and the exposed
// parameters. Each array is a 32-bit count and a relative pointer; arrays
// that share a count say so.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"

// A GUID as the constant stores it: four 32-bit words.
struct ConstantGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

template <> struct BlobElementTraits<ConstantGUID>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 16;
};
template <> struct BlobElementTraits<char>
{
    static constexpr bool kIsScalar = true;
    static constexpr size_t kMinStoredSize = 1;
};

// Two arrays that share a count are each stored with their own; on reading
// the shared count is the smaller, so neither array is read past its end.
template <class TransferFunction, class A, class B>
void TransferSharedCountArrays(TransferFunction& transfer, uint32_t& count, OffsetPtr<A>& first, const char* firstName,
                               OffsetPtr<B>& second, const char* secondName)
{
    uint32_t firstCount = count, secondCount = count;
    TransferBlobArray(transfer, firstCount, first, firstName);
    TransferBlobArray(transfer, secondCount, second, secondName);
    if constexpr (TransferFunction::IsReading())
        count = std::min(firstCount, secondCount);
}

struct GroupConstant
{
    int32_t parentConstantIndex = -1; // -1: the root
    uint32_t volumeIndex = 0xFFFFFFFFu;
    uint32_t pitchIndex = 0xFFFFFFFFu;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    static const char* GetTypeString() { return "GroupConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
    }
};

struct EffectConstant
{
    enum : int32_t
    {
        kAttenuation = -2,
        kSend = -3,
        kReceive = -4,
        kDuckVolume = -5,
        kFirstPluginType = 1000,
    };
    int32_t type = -1;
    uint32_t groupConstantIndex = 0xFFFFFFFFu;
    uint32_t sendTargetEffectIndex = 0xFFFFFFFFu;
    uint32_t wetMixLevelIndex = 0xFFFFFFFFu;
    uint32_t prevEffectIndex = 0xFFFFFFFFu;
    bool bypass = false;
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        TransferBlobArray(transfer, parameterCount, parameterIndices, "parameterIndices");
    }
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    OffsetPtr<float> values;
    // Not stored: 0 after loading, the linear rule.
    int32_t defaultTransitionType = 0;
    uint32_t transitionCount = 0;
    OffsetPtr<uint32_t> transitionTypes;   // transitionCount
    OffsetPtr<uint32_t> transitionIndices; // transitionCount

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        TransferBlobArray(transfer, valueCount, values, "values");
        TransferSharedCountArrays(transfer, transitionCount, transitionTypes, "transitionTypes", transitionIndices,
                                  "transitionIndices");
    }
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<ConstantGUID> groupGUIDs; // groupCount
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<ConstantGUID> effectGUIDs; // effectCount
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<ConstantGUID> snapshotGUIDs; // snapshotCount
    uint32_t groupNameBufferSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedParameterCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;   // CRC-32 of each name
    OffsetPtr<uint32_t> exposedParameterIndices; // exposedParameterCount

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferSharedCountArrays(transfer, groupCount, groups, "groups", groupGUIDs, "groupGUIDs");
        TransferSharedCountArrays(transfer, effectCount, effects, "effects", effectGUIDs, "effectGUIDs");
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        TransferSharedCountArrays(transfer, snapshotCount, snapshots, "snapshots", snapshotGUIDs, "snapshotGUIDs");
        TransferBlobArray(transfer, groupNameBufferSize, groupNameBuffer, "groupNameBuffer");
        transfer.Align();
        TransferBlobArray(transfer, snapshotNameBufferSize, snapshotNameBuffer, "snapshotNameBuffer");
        transfer.Align();
        TransferBlobArray(transfer, pluginEffectNameBufferSize, pluginEffectNameBuffer, "pluginEffectNameBuffer");
        transfer.Align();
        TransferSharedCountArrays(transfer, exposedParameterCount, exposedParameterNames, "exposedParameterNames",
                                  exposedParameterIndices, "exposedParameterIndices");
    }
};

// Linear scans, the first match winning; -1 when nothing matches.
int FindGroupIndexByGUID(const AudioMixerConstant& constant, const ConstantGUID& guid);
// By the CRC-32 of the name's bytes, so letter case counts.
int FindSnapshotIndexByName(const AudioMixerConstant& constant, const char* name);
int FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name);
// The parameter count: the first snapshot's value count (0 without one).
uint32_t GetMixerParameterCount(const AudioMixerConstant& constant);

// Checks what the run time relies on: group 0 the only root and no cycle
// among the groups; every group, effect, send-target, parameter and plug-in
// name index below its count (or -1 where "none" is allowed); at least one
// snapshot, all with the same value count; name buffers holding a string per
// group and snapshot; arrays present for their counts; receives and ducks
// within numSideChainBuffers. Null when valid, else what is wrong.
const char* ValidateAudioMixerConstant(const AudioMixerConstant& constant);
