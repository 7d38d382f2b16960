// The mixer's own signal-processing units, run by the native effect host as
// engine-made effect definitions: "Send" copies a group's signal into a
// side-chain buffer, "Receive" mixes one back in, "Duck Volume" compresses
// its input by a side-chain level, and "EmbeddedFader" and "VUFader" apply a
// group's gain with a ramp over each block and measure its level.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioEffectPluginInterface.h"

namespace FMOD
{
class DSP;
class DSPConnection;
} // namespace FMOD

// A group's gain stage. The main thread writes the target gain and flags;
// the unit owns the rest, which the main thread reads for suspending.
struct MixerFaderState
{
    enum : uint32_t
    {
        kApplyGain = 1,
        kMasterLevel = 2, // the master's level state: the master always gets a gain unit
        kDetectLevel = 4, // suspend detection
    };
    std::atomic<float> targetGain{0.0f};
    std::atomic<float> currentGain{0.0f};
    float smoothing = 0.0f;
    std::atomic<float> level{0.0f};
    std::atomic<uint32_t> flags{0};
    // Samples left before the mixer may be suspended; -1 while suspended.
    std::atomic<int32_t> holdOff{0};
};

// One effect of a mixer group. For a send, the wet gain is the send level.
struct MixerEffectState
{
    FMOD::DSP* dsp = nullptr;
    FMOD::DSPConnection* wetConnection = nullptr;
    FMOD::DSPConnection* dryConnection = nullptr;
    std::atomic<float> wetGain{0.0f};
    float previousSendGain = 0.0f;
    float* sideChainBuffer = nullptr;
};

// The duck volume's parameters, in order.
enum DuckVolumeParameter
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttackTime,
    kDuckReleaseTime,
    kDuckMakeUpGain,
    kDuckKnee,
    kDuckSideChainMix,
    kDuckParameterCount
};

// The record a duck volume unit keeps: its mean-square envelope, the gain
// it applied last and its parameters.
struct DuckVolumeState
{
    float envelope;
    float currentGain;
    float parameters[kDuckParameterCount];
};

enum MixerUnitKind
{
    kMixerUnitSend,
    kMixerUnitReceive,
    kMixerUnitDuckVolume,
    kMixerUnitEmbeddedFader,
    kMixerUnitVUFader,
    kMixerUnitKindCount
};

// The definition of a unit kind; the effect data to create its units with
// is the send's MixerEffectState, the fader's MixerFaderState, or nothing.
const AudioEffectDefinition& GetMixerUnitDefinition(MixerUnitKind kind);
