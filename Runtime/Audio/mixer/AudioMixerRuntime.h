// A mixer's graph on the kit: one channel group per mixer group arranged as
// the group tree under a muted "MuteGroup", every group's effect chain with
// dry paths beside effects that have a wet level, side-chain buffers from one
// pool, and a gain unit per group. The per-frame step evaluates the
// snapshots, passes on what changed and suspends a silent mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Audio/mixer/MixerSnapshots.h"
#include "Runtime/Audio/mixer/MixerUnits.h"

struct AudioMixerConstant;
struct EffectRegistryEntry;
namespace FMOD
{
class System;
class ChannelGroup;
} // namespace FMOD

struct AudioMixerRuntime
{
    uint32_t groupCount = 0;
    uint32_t effectCount = 0;
    std::unique_ptr<FMOD::ChannelGroup*[]> channelGroups; // index 0 the master
    std::unique_ptr<FMOD::DSP*[]> gainUnits;              // the group's "VUFader", or null
    std::unique_ptr<MixerFaderState[]> faderStates;       // for the group's "EmbeddedFader"
    std::unique_ptr<MixerFaderState[]> levelStates;       // for the group's "VUFader"
    std::unique_ptr<MixerEffectState[]> effectStates;
    std::vector<float> startValues, currentValues, previousValues, blendTarget, exposedValues;
    std::vector<uint8_t> changed;
    std::vector<uint8_t> muted; // per group
    MixerTransitionState transition;
    FMOD::ChannelGroup* muteGroup = nullptr;
    std::vector<float> sideChainPool;
    const AudioMixerConstant* constant = nullptr;
    int sampleRate = 48000;
    // The definitions the mixer's own units are made from.
    EffectRegistryEntry* unitEntries[kMixerUnitKindCount] = {};
};

// Null when the constant has no snapshot or the kit refused the groups.
AudioMixerRuntime* CreateAudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot,
                                           bool enableSuspend);
void DestroyAudioMixerRuntime(AudioMixerRuntime* runtime, FMOD::System* system);
// One frame: advances the transition by deltaTime, passes changed values to
// the kit and suspends or resumes the mixer (threshold: a power ratio).
void UpdateAudioMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, float deltaTime,
                             FMOD::System* system, float suspendThreshold);
void ApplyMixerParameters(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
// Bypasses an effect's unit at zero wet gain or when it or its group is
// bypassed; receives, ducks and faders never, sends only at zero level.
void UpdateEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t effectIndex);
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted);
void AttachMixerToOutput(AudioMixerRuntime& runtime, FMOD::ChannelGroup* target);
void WakeMixerRuntime(AudioMixerRuntime& runtime);
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group);
// A nonzero kit result printed as "FMOD error in <file> line <n>: ...".
void CheckMixerKitResult(int result, const char* file, int line);
