// The interface native audio effect plug-ins are written against. A plug-in
// exports
//
//   int SorviGetAudioEffectDefinitions(AudioEffectDefinition*** definitions);
//
// which points *definitions at an array of definition pointers that stay
// valid while the plug-in is loaded and returns their count. The engine
// copies each definition and its parameter definitions whole; plug-in
// callbacks run on the audio mixer thread.
//
// The records are the 64-bit forms of the interface's 32-bit layouts: the
// same fields in the same order with natural alignment and 8-byte pointers,
// which moves every field that follows a pointer:
//
//   AudioEffectDefinition (144 bytes; 104 in the 32-bit form): sizes and
//   versions 0..23, flags 24, name 32, the nine callbacks and the parameter
//   array 64..135 (8 bytes each), reserved 136, padding to 144.
//
//   AudioEffectParameterDefinition (64 bytes; 56): name 0, unit 16,
//   description 32 (8-byte pointer), minimum 40, maximum 44, default 48,
//   display scale 52, display exponent 56, padding to 64.
//
//   AudioEffectState (104 bytes; 80): structure size 0, sample rate 4,
//   current tick 8, previous tick 16, side-chain buffer 24, effect data 32,
//   flags 40, internal 48, spatializer data 56, buffer length 64, host
//   version 68, reserved (zero) 72..103. The structure size field holds
//   sizeof(AudioEffectState).
//
//   AudioEffectSpatializerData (152 bytes; 148): the listener matrix 0, the
//   source matrix 64, four floats 128..143, the distance-attenuation
//   callback 144 (set by the spatializer, null when it has none).
//
// Every callback answers 0 for success; any other value is a failure.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    enum
    {
        kAudioEffectHostVersion = 0x10300,
        // Definition flags.
        kAudioEffectFlagSideChainTarget = 1,
        kAudioEffectFlagSpatializer = 2,
        // State flags.
        kAudioEffectStatePlaying = 1,
        kAudioEffectStatePaused = 2,
        kAudioEffectStateMuted = 4,
        kAudioEffectStateSideChainTarget = 8,
    };

    struct AudioEffectState;
    // The spatializer's own attenuation at a distance, given the engine's;
    // 0 for success.
    typedef int (*AudioEffectDistanceAttenuationCallback)(struct AudioEffectState* state, float distanceIn,
                                                          float attenuationIn, float* attenuationOut);

    typedef struct AudioEffectSpatializerData
    {
        float listenerMatrix[16];
        float sourceMatrix[16];
        // Spatial blend, reverb-zone mix, spread in degrees, stereo pan.
        float values[4];
        AudioEffectDistanceAttenuationCallback distanceAttenuationCallback;
    } AudioEffectSpatializerData;

    typedef struct AudioEffectState
    {
        uint32_t structSize;
        uint32_t sampleRate;
        uint64_t currentTick;
        uint64_t previousTick;
        float* sideChainBuffer;
        void* effectData;
        uint32_t flags;
        void* internal;
        AudioEffectSpatializerData* spatializerData;
        uint32_t dspBufferLength;
        uint32_t hostVersion;
        uint8_t reserved[32];
    } AudioEffectState;

    typedef int (*AudioEffectCreateCallback)(AudioEffectState* state);
    typedef int (*AudioEffectReleaseCallback)(AudioEffectState* state);
    typedef int (*AudioEffectResetCallback)(AudioEffectState* state);
    typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* input, float* output, unsigned int length,
                                              int inChannels, int outChannels);
    typedef int (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned int position);
    typedef int (*AudioEffectSetFloatParameterCallback)(AudioEffectState* state, int index, float value);
    // valueText, when not null, takes a text of at most 15 characters.
    typedef int (*AudioEffectGetFloatParameterCallback)(AudioEffectState* state, int index, float* value,
                                                        char* valueText);
    typedef int (*AudioEffectGetFloatBufferCallback)(AudioEffectState* state, const char* name, float* buffer,
                                                     int count);

    typedef struct AudioEffectParameterDefinition
    {
        char name[16];
        char unit[16];
        const char* description;
        float minimum;
        float maximum;
        float defaultValue;
        float displayScale;
        float displayExponent;
    } AudioEffectParameterDefinition;

    typedef struct AudioEffectDefinition
    {
        uint32_t structSize;
        uint32_t parameterStructSize;
        uint32_t interfaceVersion;
        uint32_t pluginVersion;
        uint32_t channels;
        uint32_t parameterCount;
        uint64_t flags;
        char name[32];
        AudioEffectCreateCallback create;
        AudioEffectReleaseCallback release;
        AudioEffectResetCallback reset;
        AudioEffectProcessCallback process;
        AudioEffectSetPositionCallback setPosition;
        AudioEffectParameterDefinition* parameters;
        AudioEffectSetFloatParameterCallback setFloatParameter;
        AudioEffectGetFloatParameterCallback getFloatParameter;
        AudioEffectGetFloatBufferCallback getFloatBuffer;
        uint32_t reserved;
    } AudioEffectDefinition;

    typedef int (*AudioEffectDefinitionsExport)(AudioEffectDefinition*** definitions);

#ifdef __cplusplus
}

static_assert(sizeof(AudioEffectSpatializerData) == 152 &&
                  offsetof(AudioEffectSpatializerData, distanceAttenuationCallback) == 144,
              "spatializer data layout");
static_assert(sizeof(AudioEffectState) == 104 && offsetof(AudioEffectState, flags) == 40 &&
                  offsetof(AudioEffectState, internal) == 48 && offsetof(AudioEffectState, hostVersion) == 68,
              "effect state layout");
static_assert(sizeof(AudioEffectParameterDefinition) == 64 && offsetof(AudioEffectParameterDefinition, minimum) == 40,
              "parameter definition layout");
static_assert(sizeof(AudioEffectDefinition) == 144 && offsetof(AudioEffectDefinition, create) == 64 &&
                  offsetof(AudioEffectDefinition, reserved) == 136,
              "effect definition layout");
#endif
