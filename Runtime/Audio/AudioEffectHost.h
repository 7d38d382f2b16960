// The native audio effect host: definitions exported by native plug-ins (and
// the engine's own, such as the master DSP) wrapped as kit DSP descriptions
// whose callbacks forward to the effect, and the units made from them.
#pragma once

#include <atomic>

#include "Runtime/Audio/AudioEffectPluginInterface.h"
#include "Runtime/Audio/Kit/Kit.h"

// A definition as the host keeps it: the kit description built from it, the
// definition's copy (its name is the registry key), copies of its parameter
// definitions and a reference count held by registry entries and by every
// instance state; the record frees itself when the count drops to 0.
struct EffectDefinitionRecord
{
    explicit EffectDefinitionRecord(const AudioEffectDefinition& definition);
    ~EffectDefinitionRecord();
    EffectDefinitionRecord(const EffectDefinitionRecord&) = delete;
    EffectDefinitionRecord& operator=(const EffectDefinitionRecord&) = delete;

    static EffectDefinitionRecord* Create(const AudioEffectDefinition& definition);
    void Retain() { ++referenceCount; }
    void Release();

    FMOD::DSP_DESCRIPTION description{};
    AudioEffectDefinition definition{};
    AudioEffectParameterDefinition* parameters = nullptr;
    int referenceCount = 0;
};

// One registry entry: a counted definition record, or a built-in kit DSP
// type (the record then only names it).
struct EffectRegistryEntry
{
    explicit EffectRegistryEntry(const AudioEffectDefinition& definition, int builtInType = 0);
    ~EffectRegistryEntry();
    EffectRegistryEntry(const EffectRegistryEntry&) = delete;
    EffectRegistryEntry& operator=(const EffectRegistryEntry&) = delete;

    const char* GetName() const { return record != nullptr ? record->definition.name : ""; }

    EffectDefinitionRecord* record = nullptr;
    bool failed = false;
    bool seen = false;
    int builtInType = 0;
};

// The state handed to an effect's callbacks. The plug-in sees `view`; the
// host keeps its record reference and the kit unit behind it.
struct EffectInstanceState
{
    AudioEffectState view;
    EffectDefinitionRecord* record;
    FMOD::DSP* dsp;
};

// A unit of the entry's effect on the kit system, or null when the kit
// cannot make one (the caller skips the effect). `effectData` and
// `sideChainBuffer` go to the effect's state; `spatializerData`, when given,
// receives the state's spatializer block.
FMOD::DSP* CreatePluginEffectDSP(const EffectRegistryEntry& entry, FMOD::System* system, void* effectData,
                                 float* sideChainBuffer, AudioEffectSpatializerData** spatializerData = nullptr);
