// A native audio effect plug-in of the audio tests, built twice: variant 1
// exports "Test Gain" (default gain 0.5), "Test Refuses" (its create fails),
// "Test SideChain" (a side-chain target that adds its side-chain buffer to
// its input) and "Test Spatializer" (which halves the engine's distance
// attenuation); variant 2 exports its own "Test Gain"
// (default gain 2) and "Test Other". Kept as .cc so the test program's
// sources leave it out.
#include <cstring>

#include "Runtime/Audio/AudioEffectPluginInterface.h"

namespace
{
int s_Creates = 0;
int s_Releases = 0;
float s_Gain[64];
int s_NextSlot = 0;

int Create(AudioEffectState* state)
{
    ++s_Creates;
    s_Gain[s_NextSlot] = SORVI_EFFECT_PLUGIN_VARIANT == 1 ? 0.5f : 2.0f;
    state->effectData = &s_Gain[s_NextSlot];
    s_NextSlot = (s_NextSlot + 1) % 64;
    return 0;
}

// The spatializer halves the engine's distance attenuation.
int HalveAttenuation(AudioEffectState*, float, float attenuationIn, float* attenuationOut)
{
    *attenuationOut = attenuationIn * 0.5f;
    return 0;
}

int CreateSpatializer(AudioEffectState* state)
{
    state->spatializerData->distanceAttenuationCallback = &HalveAttenuation;
    return Create(state);
}

int Release(AudioEffectState*)
{
    ++s_Releases;
    return 0;
}

int Refuse(AudioEffectState*)
{
    return 1;
}

int ProcessGain(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const float gain = *static_cast<float*>(state->effectData);
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * gain;
    return 0;
}

int ProcessSideChain(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] + state->sideChainBuffer[i];
    return 0;
}

int SetGain(AudioEffectState* state, int index, float value)
{
    if (index != 0)
        return 1;
    *static_cast<float*>(state->effectData) = value;
    return 0;
}

int GetGain(AudioEffectState* state, int index, float* value, char* text)
{
    if (index != 0)
        return 1;
    if (value != nullptr)
        *value = *static_cast<float*>(state->effectData);
    if (text != nullptr)
        std::strcpy(text, "gain");
    return 0;
}

AudioEffectParameterDefinition s_GainParameter = {
    "Gain", "x", "The gain applied", 0.0f, 4.0f, SORVI_EFFECT_PLUGIN_VARIANT == 1 ? 0.5f : 2.0f, 1.0f, 1.0f};

AudioEffectDefinition Definition(const char* name, uint64_t flags)
{
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.interfaceVersion = kAudioEffectHostVersion;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.create = &Create;
    definition.release = &Release;
    definition.process = &ProcessGain;
    definition.parameters = &s_GainParameter;
    definition.parameterCount = 1;
    definition.setFloatParameter = &SetGain;
    definition.getFloatParameter = &GetGain;
    return definition;
}

AudioEffectDefinition s_Definitions[4];
AudioEffectDefinition* s_List[4];
} // namespace

extern "C" __attribute__((visibility("default"))) int
SorviGetAudioEffectDefinitions(AudioEffectDefinition*** definitions)
{
    int count = 0;
    s_Definitions[count++] = Definition("Test Gain", 0);
#if SORVI_EFFECT_PLUGIN_VARIANT == 1
    s_Definitions[count] = Definition("Test Refuses", 0);
    s_Definitions[count++].create = &Refuse;
    s_Definitions[count] = Definition("Test SideChain", kAudioEffectFlagSideChainTarget);
    s_Definitions[count++].process = &ProcessSideChain;
    s_Definitions[count] = Definition("Test Spatializer", kAudioEffectFlagSpatializer);
    s_Definitions[count++].create = &CreateSpatializer;
#else
    s_Definitions[count++] = Definition("Test Other", 0);
#endif
    for (int i = 0; i < count; ++i)
        s_List[i] = &s_Definitions[i];
    *definitions = s_List;
    return count;
}

// Creates and releases of the plug-in's effects so far.
extern "C" __attribute__((visibility("default"))) int TestEffectCounts(int releases)
{
    return releases != 0 ? s_Releases : s_Creates;
}
