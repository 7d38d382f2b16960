/*
 * Builds, drives and tears down one mixer's graph of FMOD channel groups and DSP units. Creation
 * allocates the state arrays, makes the groups, hands out side-chain buffers, creates the effect
 * and gain units, wires the dry paths and runs a first update, in that order, since later steps
 * read what earlier ones set up. An update takes parameter values from the snapshot transition
 * into currentValues, marks those that differ from previousValues and passes just these to the
 * kit. The units are given pointers into the runtime's state arrays and buffer pool, so these must
 * keep their place until the units are released.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/MixerMath.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#define CheckMixerKit(call) CheckMixerKitResult(int(call), __FILE__, __LINE__)

namespace
{
// Marks an index that refers to nothing, such as an effect without a send target or a wet level.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Stands for "no value yet": it differs from every finite level, and ApplyExposedParameters skips
// overrides that hold it.
constexpr float kUnset = -std::numeric_limits<float>::infinity();

float LevelSmoothing(int sampleRate)
{
    // Applied once per sample, this factor leaves about 1 percent of a gap after 0.3 seconds. At
    // 48000 Hz that is 14400 samples and a factor of roughly 0.0003. The sample rate must be above
    // zero.
    return 1.0f - FastPow(0.01f, 1.0f / (0.3f * float(sampleRate)));
}

// These four types are built from the runtime's unitEntries. CreateEffects uses the test to keep
// just these bypassed while the graph is still being wired.
bool IsOwnUnit(int32_t type)
{
    return type == EffectConstant::kSend || type == EffectConstant::kReceive || type == EffectConstant::kDuckVolume ||
           type == EffectConstant::kAttenuation;
}

// The name at `index` of a buffer of consecutive terminated strings.
const char* NameAt(const char* buffer, uint32_t size, uint32_t index)
{
    // Walks from terminator to terminator. With "A" and "Bus" in a buffer of 6 bytes, index 1
    // starts at 2 and gives "Bus", while index 2 reaches 6 and gives the empty string. A size of 0
    // never touches the buffer.
    uint32_t at = 0;
    for (uint32_t i = 0; i < index && at < size; ++i)
        at += uint32_t(std::strlen(buffer + at)) + 1;
    return at < size ? buffer + at : "";
}

EffectRegistryEntry* FindPluginEffect(const char* name)
{
    AudioManager* manager = GetAudioManager();
    int count = 0;
    // Without a manager the count stays 0, so the loop never reads the null list. The first entry
    // with a matching name wins.
    EffectRegistryEntry** entries = manager != nullptr ? manager->GetAudioEffectDefinitions(count) : nullptr;
    for (int i = 0; i < count; ++i)
        if (entries[i] != nullptr && entries[i]->record != nullptr && std::strcmp(entries[i]->GetName(), name) == 0)
            return entries[i];
    return nullptr;
}

void AllocateRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, int startSnapshot)
{
    const uint32_t groups = constant.groupCount, effects = constant.effectCount;
    runtime.constant = &constant;
    runtime.groupCount = groups;
    runtime.effectCount = effects;
    // The trailing parentheses set the pointers to null, which lets DestroyAudioMixerRuntime take
    // a runtime whose creation stopped halfway.
    runtime.channelGroups.reset(new FMOD::ChannelGroup*[groups]());
    runtime.gainUnits.reset(new FMOD::DSP*[groups]());
    runtime.faderStates.reset(new MixerFaderState[groups]);
    runtime.levelStates.reset(new MixerFaderState[groups]);
    runtime.effectStates.reset(new MixerEffectState[effects]);
    runtime.muted.assign(groups, 0);
    const uint32_t parameters = GetMixerParameterCount(constant);
    runtime.startValues.assign(parameters, 0.0f);
    runtime.currentValues.assign(parameters, 0.0f);
    // No finite value equals the unset value, so the first update marks these parameters as
    // changed and passes them to the kit.
    runtime.previousValues.assign(parameters, kUnset);
    runtime.blendTarget.assign(parameters, 0.0f);
    runtime.changed.assign(parameters, 0);
    runtime.exposedValues.assign(constant.exposedParameterCount, kUnset);
    MixerTransitionState& transition = runtime.transition;
    transition.parameterCount = parameters;
    // The transition works on the vectors through raw pointers, so startValues, currentValues,
    // blendTarget and exposedValues must not be resized after this.
    transition.startValues = runtime.startValues.data();
    transition.currentValues = runtime.currentValues.data();
    transition.blendTarget = runtime.blendTarget.data();
    transition.exposedCount = constant.exposedParameterCount;
    transition.exposedValues = runtime.exposedValues.data();
    // A finished transition with no duration makes the first update land on the target snapshot at
    // once.
    transition.progress = 1.0f;
    transition.transitionTime = 0.0f;
    transition.blendMode = false;
    // An index outside the range is pulled to the nearest snapshot: 9 with three snapshots becomes
    // 2. The upper bound needs at least one snapshot, which CreateAudioMixerRuntime checks first.
    transition.targetSnapshot = std::clamp(startSnapshot, 0, int(constant.snapshotCount) - 1);
    // The runtime owns these entries, and DestroyAudioMixerRuntime deletes them after the units
    // made from them are released.
    for (int kind = 0; kind < kMixerUnitKindCount; ++kind)
        runtime.unitEntries[kind] = new EffectRegistryEntry(GetMixerUnitDefinition(MixerUnitKind(kind)));
}

FMOD::DSP* CreateOwnUnit(AudioMixerRuntime& runtime, FMOD::System* system, MixerUnitKind kind, void* data,
                         float* sideChain)
{
    return CreatePluginEffectDSP(*runtime.unitEntries[kind], system, data, sideChain);
}

// Cuts the pool into blocks of blockSize floats and gives them to consumers in effect order. With
// 1024 frames and 8 channels a block has 8192 floats, so the third consumer's buffer starts at
// 16384. The pool must not be resized later, since the effect states point into it.
void HandOutSideChainBuffers(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, size_t blockSize)
{
    runtime.sideChainPool.assign(size_t(constant.numSideChainBuffers) * blockSize, 0.0f);
    uint32_t next = 0;
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const int32_t type = constant.effects[i].type;
        bool consumer = type == EffectConstant::kReceive || type == EffectConstant::kDuckVolume;
        if (type >= EffectConstant::kFirstPluginType)
        {
            const EffectRegistryEntry* entry = FindPluginEffect(NameAt(
                constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize, uint32_t(type - 1000)));
            // A plugin effect takes part only if its definition asks for a side chain; one that is
            // not registered gets no buffer.
            consumer = entry != nullptr && (entry->record->definition.flags & kAudioEffectFlagSideChainTarget) != 0;
        }
        // Once the constant's number of buffers is used up, further consumers are given none.
        if (consumer && next < constant.numSideChainBuffers)
            runtime.effectStates[i].sideChainBuffer = runtime.sideChainPool.data() + size_t(next++) * blockSize;
    }
}

FMOD::DSP* CreateEffectUnit(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, FMOD::System* system,
                            uint32_t index)
{
    const EffectConstant& effect = constant.effects[index];
    MixerEffectState& state = runtime.effectStates[index];
    switch (effect.type)
    {
    case EffectConstant::kSend:
    {
        const uint32_t target = effect.sendTargetEffectIndex;
        // A send needs a target that already holds a buffer. HandOutSideChainBuffers has served
        // all effects by now, so the target may come later in the effect list than the send.
        if (target == kNone || target >= constant.effectCount ||
            runtime.effectStates[target].sideChainBuffer == nullptr)
            return nullptr;
        // Sender and target share the same memory; that is the whole link between them, with no
        // kit connection made here.
        state.sideChainBuffer = runtime.effectStates[target].sideChainBuffer;
        return CreateOwnUnit(runtime, system, kMixerUnitSend, &state, state.sideChainBuffer);
    }
    case EffectConstant::kReceive:
        return CreateOwnUnit(runtime, system, kMixerUnitReceive, nullptr, state.sideChainBuffer);
    case EffectConstant::kDuckVolume:
        return CreateOwnUnit(runtime, system, kMixerUnitDuckVolume, nullptr, state.sideChainBuffer);
    case EffectConstant::kAttenuation:
    {
        const uint32_t group = effect.groupConstantIndex;
        MixerFaderState& fader = runtime.faderStates[group];
        fader.smoothing = LevelSmoothing(runtime.sampleRate);
        fader.flags.fetch_or(MixerFaderState::kApplyGain);
        // The group's volume moves from the gain unit to this fader, so that it is not applied
        // twice. The change has to come before CreateAudioMixerRuntime decides which groups get a
        // gain unit.
        runtime.levelStates[group].flags.fetch_and(~uint32_t(MixerFaderState::kApplyGain));
        return CreateOwnUnit(runtime, system, kMixerUnitEmbeddedFader, &fader, nullptr);
    }
    default:
        break;
    }
    FMOD::DSP* dsp = nullptr;
    if (effect.type < EffectConstant::kFirstPluginType)
    {
        // A type of zero or below that no case above caught is created as type 1.
        const int kitType = effect.type > 0 ? effect.type : 1;
        if (system->createDSPByType(kitType, &dsp) != FMOD::OK || dsp == nullptr)
        {
            ErrorString("Could not initialise internal audio effect");
            dsp = nullptr;
        }
        return dsp;
    }
    const char* name = NameAt(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                              uint32_t(effect.type - EffectConstant::kFirstPluginType));
    const EffectRegistryEntry* entry = FindPluginEffect(name);
    if (entry != nullptr)
    {
        dsp = CreatePluginEffectDSP(*entry, system, nullptr, state.sideChainBuffer);
        name = entry->GetName();
    }
    if (dsp == nullptr)
        ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the correct "
                                 "native audio plugin libraries and that the importer settings are set up correctly.",
                                 name));
    return dsp;
}

void CreateEffects(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, FMOD::System* system)
{
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        FMOD::DSP* dsp = CreateEffectUnit(constant, runtime, system, i);
        runtime.effectStates[i].dsp = dsp;
        if (dsp == nullptr)
        {
            // A send yields no unit when it has no usable target, so it is left out of the chain
            // without a message.
            const bool sendWithoutTarget = effect.type == EffectConstant::kSend;
            if (!sendWithoutTarget)
                ErrorString(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target "
                                         "platform does not seem to support it.\n",
                                         effect.type >= EffectConstant::kFirstPluginType ? 0
                                         : effect.type > 0                               ? effect.type
                                                                                         : 1));
            continue;
        }
        // CreateAudioMixerRuntime lifts this bypass once all units and dry paths are in place.
        if (IsOwnUnit(effect.type))
            CheckMixerKit(dsp->setBypass(true));
        CheckMixerKit(runtime.channelGroups[effect.groupConstantIndex]->addDSP(dsp, nullptr));
    }
}

void ConnectDryPaths(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        MixerEffectState& state = runtime.effectStates[i];
        if (state.dsp == nullptr)
            continue;
        // An effect without a wet level keeps this gain of 1, so the zero-gain test in
        // UpdateEffectBypass does not catch it.
        state.wetGain.store(1.0f);
        // These units get no parallel dry path; for them a changed wet level goes into wetGain and
        // the bypass test instead of a connection's mix.
        const bool sideChainUnit = effect.type == EffectConstant::kSend || effect.type == EffectConstant::kReceive ||
                                   effect.type == EffectConstant::kDuckVolume;
        if (sideChainUnit || effect.wetMixLevelIndex == kNone)
            continue;
        FMOD::DSP* feeding = nullptr;
        FMOD::DSP* fed = nullptr;
        // The dry path runs from the unit that feeds this effect straight to the unit it feeds,
        // beside the effect itself. Both neighbours must exist, and the two connections are kept
        // so that ApplyMixerParameters can set their mix.
        CheckMixerKit(state.dsp->getInput(0, &feeding, nullptr));
        CheckMixerKit(state.dsp->getOutput(0, &fed, &state.wetConnection));
        if (feeding != nullptr && fed != nullptr)
            CheckMixerKit(fed->addInput(feeding, &state.dryConnection));
    }
}

// A parameter's value, or the unset value for an index past the arrays.
bool Changed(const AudioMixerRuntime& runtime, uint32_t index)
{
    // An index past the array, kNone included, counts as unchanged, so callers can pass optional
    // indices without testing them first.
    return index < runtime.changed.size() && runtime.changed[index] != 0;
}
} // namespace

void CheckMixerKitResult(int result, const char* file, int line)
{
    if (result != FMOD::OK)
        PrintfConsole("FMOD error in %s line %d: code=%s (%d)\n", file, line, (FMOD::ErrorString)(result), result);
}

AudioMixerRuntime* CreateAudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot,
                                           bool enableSuspend)
{
    // Group 0 is the master and is used without further tests from here on, so a mixer needs at
    // least one group as well as a snapshot.
    if (system == nullptr || constant.snapshotCount == 0 || constant.groupCount == 0)
        return nullptr;
    AudioMixerRuntime* runtime = new AudioMixerRuntime();
    AllocateRuntime(constant, *runtime, startSnapshot);
    CheckMixerKit(system->createChannelGroup("MuteGroup", &runtime->muteGroup));
    // The master group is placed under this muted group below, so the mixer stays silent until
    // AttachMixerToOutput moves it to an output.
    if (runtime->muteGroup != nullptr)
        CheckMixerKit(runtime->muteGroup->setMute(true));
    // These values stand if the kit does not report its format.
    int rate = 48000, channels = 8;
    CheckMixerKit(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    unsigned int blockLength = 0;
    int blockCount = 0;
    CheckMixerKit(system->getDSPBufferSize(&blockLength, &blockCount));
    runtime->sampleRate = rate;
    const char* names = constant.groupNameBuffer.Get();
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // The master flag keeps a gain unit on group 0 even when an attenuation effect has taken
        // over its volume, because the suspend test reads the level in levelStates[0].
        if (g == 0)
        {
            runtime->levelStates[0].smoothing = LevelSmoothing(rate);
            runtime->levelStates[0].flags.fetch_or(MixerFaderState::kMasterLevel);
        }
        runtime->levelStates[g].flags.fetch_or(MixerFaderState::kApplyGain);
        CheckMixerKit(
            system->createChannelGroup(NameAt(names, constant.groupNameBufferSize, g), &runtime->channelGroups[g]));
        // Destroying the partly built runtime also releases the groups made so far.
        if (runtime->channelGroups[g] == nullptr)
        {
            DestroyAudioMixerRuntime(runtime, system);
            return nullptr;
        }
    }
    if (runtime->muteGroup != nullptr)
        CheckMixerKit(runtime->muteGroup->addGroup(runtime->channelGroups[0]));
    // Runs after all groups exist, so a parent may have a higher index than its child. Group 0 is
    // the root and has no parent to look up.
    for (uint32_t g = 1; g < constant.groupCount; ++g)
        CheckMixerKit(
            runtime->channelGroups[constant.groups[g].parentConstantIndex]->addGroup(runtime->channelGroups[g]));
    // Must come before CreateEffects, where units receive their buffer at creation and sends look
    // up their target's.
    HandOutSideChainBuffers(constant, *runtime, size_t(blockLength) * size_t(std::max(channels, 1)));
    CreateEffects(constant, *runtime, system);
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        MixerFaderState& level = runtime->levelStates[g];
        // A group whose volume went to an embedded fader needs no second unit, unless it is the
        // master.
        if ((level.flags.load() & (MixerFaderState::kApplyGain | MixerFaderState::kMasterLevel)) == 0)
            continue;
        FMOD::DSP* unit = CreateOwnUnit(*runtime, system, kMixerUnitVUFader, &level, nullptr);
        runtime->gainUnits[g] = unit;
        if (unit == nullptr)
            continue;
        CheckMixerKit(unit->setBypass(true));
        CheckMixerKit(runtime->channelGroups[g]->addDSP(unit, nullptr));
    }
    // Reads each unit's neighbours, so it has to wait until the last unit has been added; a later
    // addDSP could leave a dry path joining the wrong units.
    ConnectDryPaths(constant, *runtime);
    const SnapshotConstant& first = constant.snapshots[0];
    // The start values come from snapshot 0 even if another one is the target. With progress at 1
    // the first update goes to the target all the same.
    std::copy(first.values.Get(), first.values.Get() + runtime->transition.parameterCount,
              runtime->startValues.begin());
    // Comes before the first update, which may bypass effects again according to their wet gain.
    for (uint32_t i = 0; i < constant.effectCount; ++i)
        if (runtime->effectStates[i].dsp != nullptr)
            CheckMixerKit(runtime->effectStates[i].dsp->setBypass(false));
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (runtime->gainUnits[g] != nullptr)
            CheckMixerKit(runtime->gainUnits[g]->setBypass(false));
    if (enableSuspend)
        runtime->levelStates[0].flags.fetch_or(MixerFaderState::kDetectLevel);
    // With zero transition time this sets the starting values in full. The threshold of 10000 is a
    // power ratio of +40 dB, so with level detection on, a mixer with nothing playing can be
    // suspended right away, provided its hold-off is 0.
    UpdateAudioMixerRuntime(constant, *runtime, 0.0f, system, 10000.0f);
    return runtime;
}

void DestroyAudioMixerRuntime(AudioMixerRuntime* runtime, FMOD::System* system)
{
    if (runtime == nullptr)
        return;
    // Units go first, while the states and buffers they were given still exist; the groups follow,
    // and the runtime's memory is freed last.
    for (uint32_t i = 0; i < runtime->effectCount; ++i)
        if (runtime->effectStates[i].dsp != nullptr)
            CheckMixerKit(runtime->effectStates[i].dsp->release());
    for (uint32_t g = 0; g < runtime->groupCount; ++g)
    {
        if (runtime->gainUnits[g] != nullptr)
            CheckMixerKit(runtime->gainUnits[g]->release());
        if (runtime->channelGroups[g] != nullptr)
            CheckMixerKit(runtime->channelGroups[g]->release());
    }
    if (runtime->muteGroup != nullptr)
        CheckMixerKit(runtime->muteGroup->release());
    // Lets the kit process the releases before the memory behind the units is freed.
    if (system != nullptr)
        CheckMixerKit(system->update());
    for (EffectRegistryEntry* entry : runtime->unitEntries)
        delete entry;
    delete runtime;
}

void UpdateEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t effectIndex)
{
    const EffectConstant& effect = constant.effects[effectIndex];
    const MixerEffectState& state = runtime.effectStates[effectIndex];
    if (state.dsp == nullptr)
        return;
    const float wet = state.wetGain.load();
    // Any one of the three reasons is enough, but the unit type can overrule them: a send at wet
    // gain 0.5 in a bypassed group keeps running, and it stops only when its gain is 0.
    const bool off = wet == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass;
    const bool bypassable = effect.type >= 0 || (effect.type == EffectConstant::kSend && wet == 0.0f);
    const bool bypass = off && bypassable;
    bool current = false;
    CheckMixerKit(state.dsp->getBypass(&current));
    // The kit is called only on a real change of state.
    if (current != bypass)
        CheckMixerKit(state.dsp->setBypass(bypass));
}

void ApplyMixerParameters(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    const float* values = runtime.currentValues.data();
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const GroupConstant& group = constant.groups[g];
        if (Changed(runtime, group.volumeIndex))
        {
            const float gain = MixerDecibelToLinear(values[group.volumeIndex]);
            // Creation leaves the gain flag on one of the two states, and the volume goes to that
            // one. The audibility factor tells the kit about a gain it cannot see, as it is
            // applied inside a unit.
            for (MixerFaderState* state : {&runtime.levelStates[g], &runtime.faderStates[g]})
            {
                if ((state->flags.load() & MixerFaderState::kApplyGain) == 0)
                    continue;
                state->targetGain.store(gain);
                CheckMixerKit(runtime.channelGroups[g]->setAudibilityFactor(gain));
            }
        }
        if (Changed(runtime, group.pitchIndex))
            runtime.channelGroups[g]->setPitch(values[group.pitchIndex]);
    }
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        MixerEffectState& state = runtime.effectStates[i];
        if (state.dsp == nullptr)
            continue;
        if (Changed(runtime, effect.wetMixLevelIndex))
        {
            // At -20 dB the wet gain is about 0.1 and the dry mix about 0.9. At -80 dB or below,
            // wet is exactly 0 and dry is 1, so the input passes by the effect, which is then
            // bypassed.
            const float wet = MixerDecibelToLinear(values[effect.wetMixLevelIndex]);
            state.wetGain.store(wet);
            if (state.wetConnection != nullptr)
                CheckMixerKit(state.wetConnection->setMix(wet));
            // The previous effect's own dry path already carries its share,
            // so this effect's dry path takes the rest of its input.
            if (state.dryConnection != nullptr)
                CheckMixerKit(state.dryConnection->setMix(1.0f - wet));
            // Has to follow the store above, because it reads wetGain back from the state.
            UpdateEffectBypass(constant, runtime, i);
        }
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
        {
            const uint32_t index = effect.parameterIndices[k];
            if (!Changed(runtime, index))
                continue;
            // A value refused as an invalid float is dropped without a message; other failures are
            // printed.
            const FMOD::RESULT result = state.dsp->setParameter(int(k), values[index]);
            if (result != FMOD::OK && result != FMOD::ERR_INVALID_FLOAT)
                CheckMixerKitResult(int(result), __FILE__, __LINE__);
        }
    }
}

// Searches the group's own channels first and then its child groups, depth first, and stops at the
// first hit. A channel or child that cannot be queried counts as not playing.
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        FMOD::Channel channel;
        bool playing = false;
        if (group->getChannel(i, &channel) == FMOD::OK && channel.isPlaying(&playing) == FMOD::OK && playing)
            return true;
    }
    int groups = 0;
    group->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD::OK && IsAnyChannelPlaying(child))
            return true;
    }
    return false;
}

void WakeMixerRuntime(AudioMixerRuntime& runtime)
{
    FMOD::DSP* head = nullptr;
    CheckMixerKit(runtime.channelGroups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    bool active = false;
    CheckMixerKit(head->getActive(&active));
    // An active mixer gets a fresh hold-off equal to the number of samples in one second, which
    // keeps the next update from suspending it. An inactive one keeps the -1 set when it was
    // suspended.
    if (active)
        runtime.levelStates[0].holdOff.store(runtime.sampleRate);
    CheckMixerKit(head->setActive(true));
}

void UpdateAudioMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, float deltaTime,
                             FMOD::System* system, float suspendThreshold)
{
    MixerTransitionState& transition = runtime.transition;
    // Also avoids dividing by zero. With a transition time of 2 seconds, a step of 0.5 adds 0.25,
    // so four such updates finish it.
    if (transition.transitionTime <= 0.0f)
        transition.progress = 1.0f;
    else
        transition.progress = std::min(1.0f, transition.progress + deltaTime / transition.transitionTime);
    EvaluateMixerParameters(transition, constant);
    // Must follow the evaluation, which would otherwise overwrite the exposed overrides.
    ApplyExposedParameters(constant, transition);
    // The comparison includes the overrides, so setting an exposed value is noticed just like a
    // snapshot change.
    for (uint32_t i = 0; i < transition.parameterCount; ++i)
        runtime.changed[i] = runtime.currentValues[i] != runtime.previousValues[i] ? 1 : 0;
    ApplyMixerParameters(constant, runtime);
    // Taken after the values were passed on, so each change is sent once and not again on the next
    // update.
    runtime.previousValues = runtime.currentValues;

    FMOD::DSP* head = nullptr;
    CheckMixerKit(runtime.channelGroups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    MixerFaderState& master = runtime.levelStates[0];
    if (IsAnyChannelPlaying(runtime.channelGroups[0]))
    {
        bool active = false;
        CheckMixerKit(head->getActive(&active));
        if (active)
        {
            // The cached rate is the fallback if the head's own system cannot be asked.
            int rate = runtime.sampleRate;
            FMOD::System* owner = system;
            if (head->getSystemObject(&owner) == FMOD::OK && owner != nullptr)
                CheckMixerKit(owner->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
            master.holdOff.store(rate);
        }
        // Playing channels resume a suspended mixer at once, and the return skips the suspend test
        // below.
        CheckMixerKit(head->setActive(true));
        return;
    }
    // Silence alone is not enough: level detection must be on, the measured level must be under
    // the threshold and the hold-off must have reached 0.
    if ((master.flags.load() & MixerFaderState::kDetectLevel) != 0 && suspendThreshold > master.level.load() &&
        master.holdOff.load() == 0)
    {
        // The value -1 marks the suspension and fails the test for 0, so later updates do not
        // suspend the mixer again.
        master.holdOff.store(-1);
        CheckMixerKit(head->setActive(false));
    }
}

// Records the state and tells the group's plugin effects through a flag in their state. It changes
// no gain and does not reach into child groups.
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted)
{
    runtime.muted[groupIndex] = muted ? 1 : 0;
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        FMOD::DSP* dsp = runtime.effectStates[i].dsp;
        // Types below zero are left out here, as the cast further down holds only for the user
        // data of plugin effects.
        if (effect.groupConstantIndex != groupIndex || effect.type < 0 || dsp == nullptr)
            continue;
        void* userData = nullptr;
        CheckMixerKit(dsp->getUserData(&userData));
        if (userData == nullptr)
            continue;
        AudioEffectState& state = static_cast<EffectInstanceState*>(userData)->view;
        if (muted)
            state.flags |= kAudioEffectStateMuted;
        else
            state.flags &= ~uint32_t(kAudioEffectStateMuted);
    }
}

void AttachMixerToOutput(AudioMixerRuntime& runtime, FMOD::ChannelGroup* target)
{
    // A channel group has one parent, so this takes the master out of the muted group. A null
    // target leaves it where it is.
    if (target != nullptr)
        CheckMixerKit(target->addGroup(runtime.channelGroups[0]));
}
