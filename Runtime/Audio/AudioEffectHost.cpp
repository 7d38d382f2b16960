/*
 * Wraps native effect definitions as FMOD DSP descriptions and makes the units that run them. A
 * registry entry holds a counted record with its own copy of the definition, and a unit made by
 * CreatePluginEffectDSP gets an instance state that takes a further reference, so the record can
 * outlive its entry. The state travels through the description's userdata into the unit, where the
 * callbacks find it again with StateOf and forward to the effect. WrapperCreate may add a
 * spatializer block to the state; WrapperRelease ends the state, the block and the reference
 * together.
 */
#include "Runtime/Audio/AudioEffectHost.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// The instance state behind a kit unit, read from the unit's user data.
FMOD::RESULT StateOf(FMOD::DSP_STATE* dspState, EffectInstanceState** out)
{
    *out = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr)
        return FMOD::ERR_INVALID_HANDLE;
    void* userData = nullptr;
    const FMOD::RESULT result = dspState->instance->getUserData(&userData);
    if (result != FMOD::OK)
        return result;
    *out = static_cast<EffectInstanceState*>(userData);
    // Null user data is what WrapperRelease leaves on the unit, so a callback arriving after it is
    // refused here instead of reaching a freed state.
    return *out != nullptr ? FMOD::OK : FMOD::ERR_INVALID_HANDLE;
}

// An effect's answer as the kit's: nonzero is unsupported.
FMOD::RESULT Answer(int result)
{
    // The effect's own failure code is not passed on: 1 and -5 both become ERR_UNSUPPORTED.
    return result == 0 ? FMOD::OK : FMOD::ERR_UNSUPPORTED;
}

// Flags 0 and 1, the tick, rate and block length from the shared record.
void RefreshFromSharedRecord(AudioEffectState& view)
{
    // `internal` must point at the shared record before a callback runs; CreatePluginEffectDSP
    // sets it ahead of createDSP. The loads are relaxed, so each value is whole but they need not
    // all stem from the same moment.
    const AudioDSPStateRecord& shared = *static_cast<const AudioDSPStateRecord*>(view.internal);
    const uint32_t flags = shared.flags.load(std::memory_order_relaxed);
    // Just the two low bits are replaced; the muted and side-chain bits belong to the view. With
    // view flags 9 (playing, side-chain target) and shared flags 2 (paused), 9 keeps 8 and gains
    // 2, giving 10.
    view.flags = (view.flags & ~uint32_t(kAudioEffectStatePlaying | kAudioEffectStatePaused)) |
                 (flags & uint32_t(kAudioEffectStatePlaying | kAudioEffectStatePaused));
    view.currentTick = shared.dspTick.load(std::memory_order_relaxed);
    view.sampleRate = shared.sampleRate.load(std::memory_order_relaxed);
    view.dspBufferLength = shared.dspBufferLength.load(std::memory_order_relaxed);
}

bool IsSpatializer(const EffectInstanceState& state)
{
    return (state.record->definition.flags & kAudioEffectFlagSpatializer) != 0;
}

// Prepares the view before the effect's create sees it: shared values first, then the spatializer
// block. If the effect refuses, the block stays in the state and CreatePluginEffectDSP frees both
// on its failure path.
FMOD::RESULT WrapperCreate(FMOD::DSP_STATE* dspState)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    RefreshFromSharedRecord(state->view);
    if (IsSpatializer(*state) && state->view.spatializerData == nullptr)
    {
        AudioEffectSpatializerData* data = NewLabelled<AudioEffectSpatializerData>(kMemAudio);
        if (data == nullptr)
            return FMOD::ERR_MEMORY;
        std::memset(data, 0, sizeof(*data));
        // Both matrices start as identity: i * 5 hits elements 0, 5, 10 and 15, the diagonal of a
        // 4x4 matrix. The values and the attenuation callback stay zero from the memset.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        state->view.spatializerData = data;
    }
    const AudioEffectDefinition& definition = state->record->definition;
    if (definition.create != nullptr && definition.create(&state->view) != 0)
        return FMOD::ERR_UNSUPPORTED;
    dspState->plugindata = state;
    return FMOD::OK;
}

// The order matters: the unit is detached first, the effect's release then runs with its view
// still whole, and the block, the record reference and the state go last.
FMOD::RESULT WrapperRelease(FMOD::DSP_STATE* dspState)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    dspState->instance->setUserData(nullptr);
    dspState->plugindata = nullptr;
    const AudioEffectDefinition& definition = state->record->definition;
    const int answer = definition.release != nullptr ? definition.release(&state->view) : 0;
    if (state->view.spatializerData != nullptr)
        DeleteLabelled(state->view.spatializerData, kMemAudio);
    // This may delete the record when its registry entry is already gone. `definition` refers into
    // that record, so it must not be read below; the effect's answer was saved in a local for the
    // same reason.
    state->record->Release();
    DeleteLabelled(state, kMemAudio);
    return Answer(answer);
}

FMOD::RESULT WrapperReset(FMOD::DSP_STATE* dspState)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    const AudioEffectDefinition& definition = state->record->definition;
    // As in the other wrappers, a callback the effect left null counts as success.
    return Answer(definition.reset != nullptr ? definition.reset(&state->view) : 0);
}

FMOD::RESULT WrapperRead(FMOD::DSP_STATE* dspState, float* input, float* output, unsigned int length, int inChannels,
                         int outChannels)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    AudioEffectState& view = state->view;
    RefreshFromSharedRecord(view);
    // A side-chain buffer holds the sender's block only when the sender ran
    // in the block just before this one; otherwise it is stale.
    const bool sideChain = view.sideChainBuffer != nullptr && (view.flags & kAudioEffectStateSideChainTarget) != 0;
    // With 1024-sample blocks and a previous tick of 4096, only a current tick of 5120 keeps the
    // buffer; 6144 means a block was skipped and it is zeroed. The buffer must hold length *
    // inChannels floats, 8192 bytes for 1024 stereo samples.
    if (sideChain && view.currentTick != view.previousTick + length)
        std::memset(view.sideChainBuffer, 0, size_t(length) * size_t(inChannels) * sizeof(float));
    const AudioEffectDefinition& definition = state->record->definition;
    const int answer =
        definition.process != nullptr ? definition.process(&view, input, output, length, inChannels, outChannels) : 0;
    // Moved on only after process, so the effect can compare both ticks during its call.
    view.previousTick = view.currentTick;
    // The block has been consumed, whether or not process succeeded; clearing it keeps the same
    // samples from being heard again in the next one.
    if (sideChain)
        std::memset(view.sideChainBuffer, 0, size_t(length) * size_t(inChannels) * sizeof(float));
    return Answer(answer);
}

FMOD::RESULT WrapperSetPosition(FMOD::DSP_STATE* dspState, unsigned int position)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    const AudioEffectDefinition& definition = state->record->definition;
    return Answer(definition.setPosition != nullptr ? definition.setPosition(&state->view, position) : 0);
}

FMOD::RESULT WrapperSetParameter(FMOD::DSP_STATE* dspState, int index, float value)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    // The index needs no translation, because the record's constructor lists the kit's parameters
    // in the definition's own order.
    const AudioEffectDefinition& definition = state->record->definition;
    return Answer(definition.setFloatParameter != nullptr ? definition.setFloatParameter(&state->view, index, value)
                                                          : 0);
}

FMOD::RESULT WrapperGetParameter(FMOD::DSP_STATE* dspState, int index, float* value, char* valueText)
{
    EffectInstanceState* state = nullptr;
    const FMOD::RESULT result = StateOf(dspState, &state);
    if (result != FMOD::OK)
        return result;
    const AudioEffectDefinition& definition = state->record->definition;
    return Answer(definition.getFloatParameter != nullptr
                      ? definition.getFloatParameter(&state->view, index, value, valueText)
                      : 0);
}

// The precision limits how much of `from` is read as well as what is written, so a 16-byte target
// takes at most 15 characters and a terminator. `size` must be at least 1, or size - 1 wraps
// around.
void CopyText(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%.*s", int(size - 1), from);
}
} // namespace

// Records.

EffectDefinitionRecord::EffectDefinitionRecord(const AudioEffectDefinition& source) : definition(source)
{
    // A plug-in may fill the whole array without a terminator, and this copy is later read as a C
    // string, by GetName among others.
    definition.name[sizeof(definition.name) - 1] = 0;
    CopyText(description.name, sizeof(description.name), definition.name);
    // 0 fixes no channel count; WrapperRead is told the input and output counts on each call.
    description.channels = 0;
    description.create = &WrapperCreate;
    description.release = &WrapperRelease;
    description.reset = &WrapperReset;
    description.read = &WrapperRead;
    description.setposition = &WrapperSetPosition;
    description.setparameter = &WrapperSetParameter;
    description.getparameter = &WrapperGetParameter;
    // A count without an array is treated as no parameters, so the copy below never reads through
    // null.
    const uint32_t count = source.parameters != nullptr ? source.parameterCount : 0;
    definition.parameterCount = count;
    if (count == 0)
    {
        definition.parameters = nullptr;
        return;
    }
    parameters = static_cast<AudioEffectParameterDefinition*>(
        LabelAlloc(sizeof(AudioEffectParameterDefinition) * count, alignof(AudioEffectParameterDefinition), kMemAudio,
                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    description.paramdesc = static_cast<FMOD::DSP_PARAMETERDESC*>(
        LabelAlloc(sizeof(FMOD::DSP_PARAMETERDESC) * count, alignof(FMOD::DSP_PARAMETERDESC), kMemAudio,
                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (parameters == nullptr || description.paramdesc == nullptr)
    {
        // Out of memory: a unit without parameters.
        LabelFree(parameters, kMemAudio);
        LabelFree(description.paramdesc, kMemAudio);
        parameters = nullptr;
        description.paramdesc = nullptr;
        definition.parameterCount = 0;
        definition.parameters = nullptr;
        return;
    }
    std::memcpy(parameters, source.parameters, sizeof(AudioEffectParameterDefinition) * count);
    // The struct copy still pointed at the plug-in's array; from here the definition uses the
    // record's own.
    definition.parameters = parameters;
    // Set only once both arrays exist. The destructor walks paramdesc by this count, so it has to
    // match the entries filled in below.
    description.numparameters = int(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        AudioEffectParameterDefinition& parameter = parameters[i];
        parameter.name[sizeof(parameter.name) - 1] = 0;
        parameter.unit[sizeof(parameter.unit) - 1] = 0;
        FMOD::DSP_PARAMETERDESC& kit = description.paramdesc[i];
        kit.min = parameter.minimum;
        kit.max = parameter.maximum;
        kit.defaultval = parameter.defaultValue;
        CopyText(kit.name, sizeof(kit.name), parameter.name);
        CopyText(kit.label, sizeof(kit.label), parameter.unit);
        kit.description = nullptr;
        if (parameter.description != nullptr)
        {
            // The kit gets its own copy of the text, terminator included: "Gain" takes 5 bytes. If
            // the allocation fails, the parameter merely has no description.
            const size_t size = std::strlen(parameter.description) + 1;
            char* text = static_cast<char*>(
                LabelAlloc(size, 1, kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (text != nullptr)
                std::memcpy(text, parameter.description, size);
            kit.description = text;
        }
    }
}

// The description texts hang off paramdesc, so they are freed before the array that points to
// them.
EffectDefinitionRecord::~EffectDefinitionRecord()
{
    if (description.paramdesc != nullptr)
        for (int i = 0; i < description.numparameters; ++i)
            LabelFree(const_cast<char*>(description.paramdesc[i].description), kMemAudio);
    LabelFree(description.paramdesc, kMemAudio);
    LabelFree(parameters, kMemAudio);
}

// The new record has a count of 0, so whoever receives it must Retain it before any Release. The
// result can be null when memory runs out.
EffectDefinitionRecord* EffectDefinitionRecord::Create(const AudioEffectDefinition& definition)
{
    return NewLabelled<EffectDefinitionRecord>(kMemAudio, definition);
}

// The count is a plain int, so Retain and Release on one record must not run at the same time on
// two threads. After its Release a holder must not touch the record, which may be gone.
void EffectDefinitionRecord::Release()
{
    if (--referenceCount == 0)
        DeleteLabelled(this, kMemAudio);
}

// Registry entries.

EffectRegistryEntry::EffectRegistryEntry(const AudioEffectDefinition& definition, int type)
    : record(EffectDefinitionRecord::Create(definition)), failed(record == nullptr), builtInType(type)
{
    // The entry's reference takes the count from 0 to 1. `failed` can be initialised from `record`
    // above because the header declares `record` first.
    if (record != nullptr)
        record->Retain();
}

EffectRegistryEntry::~EffectRegistryEntry()
{
    if (record != nullptr)
        record->Release();
}

// Units.

FMOD::DSP* CreatePluginEffectDSP(const EffectRegistryEntry& entry, FMOD::System* system, void* effectData,
                                 float* sideChainBuffer, AudioEffectSpatializerData** spatializerData)
{
    // Cleared up front, so the early returns and the built-in types leave the caller with null
    // rather than an old pointer.
    if (spatializerData != nullptr)
        *spatializerData = nullptr;
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    if (entry.builtInType != 0)
        return system->createDSPByType(entry.builtInType, &dsp) == FMOD::OK ? dsp : nullptr;
    EffectDefinitionRecord* record = entry.record;
    if (record == nullptr)
        return nullptr;
    EffectInstanceState* state = NewLabelled<EffectInstanceState>(kMemAudio);
    if (state == nullptr)
        return nullptr;
    // WrapperCreate relies on these zeros: a null spatializerData tells it to allocate the block.
    std::memset(state, 0, sizeof(*state));
    state->view.structSize = sizeof(AudioEffectState);
    state->view.effectData = effectData;
    state->view.sideChainBuffer = sideChainBuffer;
    state->view.internal = &GetAudioDSPStateRecord();
    state->view.hostVersion = kAudioEffectHostVersion;
    // The definition's bit and the state's differ: flag 1 in the definition becomes flag 8 in the
    // state, the one WrapperRead tests.
    if ((record->definition.flags & kAudioEffectFlagSideChainTarget) != 0)
        state->view.flags |= kAudioEffectStateSideChainTarget;
    state->record = record;
    record->Retain();
    // The description is shared by the units of this record, so userdata carries the new state
    // only for the length of this call. Two creations from one record must therefore not overlap.
    record->description.userdata = state;
    const FMOD::RESULT result = system->createDSP(&record->description, &dsp);
    record->description.userdata = nullptr;
    if (result != FMOD::OK || dsp == nullptr)
    {
        // The kit gave no unit, so no release callback will run.
        if (state->view.spatializerData != nullptr)
            DeleteLabelled(state->view.spatializerData, kMemAudio);
        record->Release();
        DeleteLabelled(state, kMemAudio);
        return nullptr;
    }
    state->dsp = dsp;
    // The block was made by WrapperCreate during createDSP and is null for effects that are not
    // spatializers. It stays the state's property, so the caller's pointer ends when the unit is
    // released.
    if (spatializerData != nullptr)
        *spatializerData = state->view.spatializerData;
    return dsp;
}
