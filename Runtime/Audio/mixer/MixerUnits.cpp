/*
 * Runs the mixer's units on blocks of interleaved float samples and hands out, by kind, the static
 * definitions that tie those callbacks to the effect host. Every process callback finds its record
 * or buffer through the effect state, handles frames times channels samples, and still copies
 * input to output when its record or buffer is absent. A send adds into the side-chain buffer that
 * a receive or a duck volume reads from its own effect state. Gains set from outside reach the
 * send and fader through relaxed atomics read once per block, and the gain reached is kept so that
 * the next block's ramp starts there.
 */
#include "Runtime/Audio/mixer/MixerUnits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
void PassThrough(const float* in, float* out, size_t count)
{
    // The host may process in place, and memcpy must not be given overlapping ranges, so equal
    // pointers skip the copy.
    if (in != out)
        std::memcpy(out, in, count * sizeof(float));
}

// The group's own signal goes through unchanged; only the copy added to the side-chain buffer is
// scaled. Adding instead of storing lets several sends feed one buffer.
int SendProcess(AudioEffectState* state, float* in, float* out, unsigned int frames, int channels, int)
{
    const size_t count = size_t(frames) * size_t(channels);
    PassThrough(in, out, count);
    MixerEffectState* effect = static_cast<MixerEffectState*>(state->effectData);
    float* buffer = state->sideChainBuffer;
    // An empty block leaves here too, which keeps the division by count below from dividing by
    // zero and leaves the previous gain for the next real block.
    if (effect == nullptr || buffer == nullptr || count == 0)
        return 0;
    const float wet = effect->wetGain.load(std::memory_order_relaxed);
    const float start = effect->previousSendGain;
    // The ramp advances per interleaved sample, not per frame. Going from 0 to 1 over 2 stereo
    // frames, the step is 0.25 and the gains are 0, 0.25, 0.5 and 0.75; the next block then starts
    // at 1.
    const float step = (wet - start) / float(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] += in[i] * (start + step * float(i));
    effect->previousSendGain = wet;
    return 0;
}

// Adds the side-chain buffer to the input at unit gain. The buffer must hold at least frames times
// channels samples.
int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned int frames, int channels, int)
{
    const size_t count = size_t(frames) * size_t(channels);
    const float* buffer = state->sideChainBuffer;
    if (buffer == nullptr)
    {
        PassThrough(in, out, count);
        return 0;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + buffer[i];
    return 0;
}

// Duck volume.

int DuckCreate(AudioEffectState* state)
{
    DuckVolumeState* duck = NewLabelled<DuckVolumeState>(kMemAudio);
    if (duck == nullptr)
        return 1;
    // Clears the envelope and last gain as well, so detection starts from silence.
    std::memset(duck, 0, sizeof(*duck));
    // The defaults come from the definition's parameter table, so that table is the one place to
    // change them.
    const AudioEffectDefinition& definition = GetMixerUnitDefinition(kMixerUnitDuckVolume);
    for (int i = 0; i < kDuckParameterCount; ++i)
        duck->parameters[i] = definition.parameters[i].defaultValue;
    state->effectData = duck;
    return 0;
}

int DuckRelease(AudioEffectState* state)
{
    DeleteLabelled(static_cast<DuckVolumeState*>(state->effectData), kMemAudio);
    // With the pointer cleared, DuckProcess passes its input through and the other duck callbacks
    // do nothing.
    state->effectData = nullptr;
    return 0;
}

// The factor of a one-pole follower that leaves 1% of a step after the given time, since (1 -
// factor) to the power e is 0.01. For 0.1 s at 96000 samples per second e is 9600 and the factor
// about 0.00048. A time of zero gives 1, which follows at once.
float SmoothingCoefficient(float seconds, float samplesPerSecond)
{
    const float e = seconds * samplesPerSecond;
    return e > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / e) : 1.0f;
}

int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned int frames, int channels, int)
{
    const size_t count = size_t(frames) * size_t(channels);
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr)
    {
        PassThrough(in, out, count);
        return 0;
    }
    const float* p = duck->parameters;
    // One envelope runs over the interleaved samples of all channels, so its rate is the sample
    // rate times the channel count.
    const float perSecond = float(state->sampleRate) * float(channels);
    const float attack = SmoothingCoefficient(p[kDuckAttackTime], perSecond);
    const float release = SmoothingCoefficient(p[kDuckReleaseTime], perSecond);
    const float makeUp = std::pow(10.0f, 0.05f * p[kDuckMakeUpGain]);
    // The reciprocal of the threshold as a power: -10 dB gives 10, so w below reaches 1 when the
    // envelope is 0.1.
    const float threshold = std::pow(10.0f, -0.1f * p[kDuckThreshold]);
    const float knee = p[kDuckKnee];
    const float kneeFactor = std::pow(10.0f, -0.1f * knee);
    // The envelope is a power but the gain an amplitude, hence the half. A ratio of 2 gives -0.25:
    // 20 dB above the threshold w is 100 and the gain 100^-0.25, which is -10 dB.
    const float slope = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    // Chosen so that the knee meets the straight part: at its upper edge d is twice the knee, and
    // d * d * curve equals 0.1 * slope * knee, the exponent of w^slope there. The substitute 1
    // only avoids a division by zero, as a zero knee leaves the curved branch unreachable.
    const float curve = slope * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float mix = p[kDuckSideChainMix];
    const float* sideChain = state->sideChainBuffer;
    float envelope = duck->envelope;
    float gain = duck->currentGain;
    for (size_t i = 0; i < count; ++i)
    {
        // Without a buffer the side signal is silence, so at a mix of 1 the detector hears nothing
        // and only the make-up gain applies.
        const float side = sideChain != nullptr ? sideChain[i] : 0.0f;
        const float v = (side - in[i]) * mix + in[i];
        const float power = v * v + 1e-11f;
        // A rising level uses the attack factor and a falling one the release factor. The tiny
        // constants keep the envelope above zero.
        envelope += (power - envelope) * (envelope < power ? attack : release) + 1e-16f;
        const float w = envelope * threshold;
        gain = makeUp;
        // The knee spans as many decibels below the threshold as above it; with a knee of 10 it
        // covers w from 0.1 to 10. Below that only the make-up gain is applied.
        if (w >= kneeFactor)
        {
            if (w < 1.0f / kneeFactor)
            {
                const float d = 10.0f * std::log10(w) + knee;
                gain = makeUp * std::pow(10.0f, d * d * curve);
            }
            else
                gain = makeUp * std::pow(w, slope);
        }
        out[i] = in[i] * gain;
    }
    duck->envelope = envelope;
    // Kept for the meter only; the next block works its gain out again from the envelope.
    duck->currentGain = gain;
    return 0;
}

// An index out of range is ignored and still answers 0. DuckProcess derives its factors once at
// the start of a block, so a change shows in the next block.
int DuckSetParameter(AudioEffectState* state, int index, float value)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck != nullptr && index >= 0 && index < kDuckParameterCount)
        duck->parameters[index] = value;
    return 0;
}

// A level meter in decibels: the envelope and the gain applied last.
int DuckGetBuffer(AudioEffectState* state, const char*, float* buffer, int count)
{
    const DuckVolumeState* duck = static_cast<const DuckVolumeState*>(state->effectData);
    if (duck == nullptr || buffer == nullptr || count < 2)
        return 0;
    // The envelope is a power and takes a factor of 10, while the gain is an amplitude and takes
    // 20.
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->currentGain);
    return 0;
}

// Group faders.

int FaderProcess(AudioEffectState* state, float* in, float* out, unsigned int frames, int channels, int)
{
    const size_t count = size_t(frames) * size_t(channels);
    MixerFaderState* fader = static_cast<MixerFaderState*>(state->effectData);
    if (fader == nullptr)
    {
        PassThrough(in, out, count);
        return 0;
    }
    const uint32_t flags = fader->flags.load(std::memory_order_relaxed);
    const float target = fader->targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of unit gain takes the plain copy instead of the multiply loop.
    if ((flags & MixerFaderState::kApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        const float current = fader->currentGain.load(std::memory_order_relaxed);
        // The ramp advances per frame, so all channels of a frame share one gain. From 0 to 0.5
        // over 4 frames the gains are 0, 0.125, 0.25 and 0.375, and the next block starts at 0.5.
        const float step = frames != 0 ? (target - current) / float(frames) : 0.0f;
        for (unsigned int j = 0; j < frames; ++j)
        {
            const float gain = current + float(j) * step;
            for (int c = 0; c < channels; ++c)
                out[size_t(j) * size_t(channels) + size_t(c)] = in[size_t(j) * size_t(channels) + size_t(c)] * gain;
        }
        fader->currentGain.store(target, std::memory_order_relaxed);
    }
    else
    {
        PassThrough(in, out, count);
        // Passing at unit gain is applying the target, so a later change
        // ramps from the gain really heard.
        if ((flags & MixerFaderState::kApplyGain) != 0)
            fader->currentGain.store(target, std::memory_order_relaxed);
    }
    if ((flags & MixerFaderState::kDetectLevel) != 0)
    {
        // Measured on the output, so the level includes the fader's gain. It follows the square of
        // the loudest channel in each frame and is therefore a power, not an amplitude.
        float level = fader->level.load(std::memory_order_relaxed);
        for (unsigned int j = 0; j < frames; ++j)
        {
            float loudest = 0.0f;
            for (int c = 0; c < channels; ++c)
                loudest = std::fmax(loudest, std::fabs(out[size_t(j) * size_t(channels) + size_t(c)]));
            level += (loudest * loudest - level) * fader->smoothing + 1e-16f;
        }
        fader->level.store(level, std::memory_order_relaxed);
        const int32_t holdOff = fader->holdOff.load(std::memory_order_relaxed);
        // Counts down by frames and stops at 0: 700 left with blocks of 512 goes to 188, then 0.
        // The test for a positive value leaves the -1 of a suspended mixer alone.
        if (holdOff > 0)
            fader->holdOff.store(holdOff > int32_t(frames) ? holdOff - int32_t(frames) : 0, std::memory_order_relaxed);
    }
    return 0;
}

// Rows must stay in the order of DuckVolumeParameter, because DuckCreate, DuckSetParameter and
// DuckProcess all use that enum's values as indices.
AudioEffectParameterDefinition s_DuckParameters[kDuckParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
     1.0f, 100.0f, 1.0f},
};

// Fills what all units share. A name too long for the definition's array is cut and still
// terminated.
AudioEffectDefinition MakeDefinition(const char* name, uint64_t flags, AudioEffectProcessCallback process)
{
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.interfaceVersion = kAudioEffectHostVersion;
    definition.flags = flags;
    std::snprintf(definition.name, sizeof(definition.name), "%s", name);
    definition.process = process;
    return definition;
}

// The only unit here with create and release callbacks, since it allocates its own record.
AudioEffectDefinition MakeDuckDefinition()
{
    AudioEffectDefinition definition = MakeDefinition("Duck Volume", kAudioEffectFlagSideChainTarget, &DuckProcess);
    definition.create = &DuckCreate;
    definition.release = &DuckRelease;
    definition.setFloatParameter = &DuckSetParameter;
    definition.getFloatBuffer = &DuckGetBuffer;
    definition.parameters = s_DuckParameters;
    definition.parameterCount = kDuckParameterCount;
    return definition;
}

} // namespace

// The table is built on the first call, which C++ makes thread-safe, and the reference stays valid
// until the program ends. The entries must follow the order of MixerUnitKind, and kind must be
// below kMixerUnitKindCount. Both fader kinds share one process function; the flags in their state
// decide what it does.
const AudioEffectDefinition& GetMixerUnitDefinition(MixerUnitKind kind)
{
    static const AudioEffectDefinition definitions[kMixerUnitKindCount] = {
        MakeDefinition("Send", 0, &SendProcess),
        MakeDefinition("Receive", kAudioEffectFlagSideChainTarget, &ReceiveProcess),
        MakeDuckDefinition(),
        MakeDefinition("EmbeddedFader", 0, &FaderProcess),
        MakeDefinition("VUFader", 0, &FaderProcess),
    };
    return definitions[kind];
}
