// The compiled description of a mixer that its run time works from: the
// group tree, the effect chains, every snapshot's parameter values, the
// names of groups, snapshots and plug-in effects, and the exposed
// parameters. Each array is a 32-bit count and a relative pointer; arrays
// that share a count say so.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"

struct GroupConstant
{
    int32_t parentConstantIndex = -1; // -1: the root
    uint32_t volumeIndex = 0xFFFFFFFFu;
    uint32_t pitchIndex = 0xFFFFFFFFu;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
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
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<GUID> groupGUIDs; // groupCount
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<GUID> effectGUIDs; // effectCount
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<GUID> snapshotGUIDs; // snapshotCount
    uint32_t groupNameBufferSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedParameterCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;   // CRC-32 of each name
    OffsetPtr<uint32_t> exposedParameterIndices; // exposedParameterCount
};

// Linear scans, the first match winning; -1 when nothing matches.
int FindGroupIndexByGUID(const AudioMixerConstant& constant, const GUID& guid);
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
