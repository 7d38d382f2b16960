// Mixers for test data and the sample: a readable description compiled into
// the constant a mixer stores, and the mixer, its groups and snapshots made
// as engine objects to add to a serialized file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"

class AudioMixer;
class AudioMixerGroup;
class AudioMixerSnapshot;
class SerializedFileWriter;

struct ComposedMixerGroup
{
    std::string name;
    int32_t parent = -1; // group 0 is the root
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct ComposedMixerEffect
{
    int32_t type = -1;
    uint32_t group = 0;
    uint32_t sendTarget = 0xFFFFFFFFu;
    uint32_t wetLevel = 0xFFFFFFFFu;
    uint32_t previous = 0xFFFFFFFFu;
    bool bypass = false;
    std::vector<uint32_t> parameters;
};

struct ComposedMixerSnapshot
{
    std::string name;
    std::vector<float> values; // one per parameter
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
};

struct ComposedMixer
{
    std::string name;
    std::vector<ComposedMixerGroup> groups;
    std::vector<ComposedMixerEffect> effects;
    std::vector<ComposedMixerSnapshot> snapshots; // the first is the start snapshot
    std::vector<std::string> pluginEffects;
    std::vector<std::pair<std::string, uint32_t>> exposed; // name, parameter index
    uint32_t numSideChainBuffers = 0;
};

// The GUID of group, effect or snapshot (kind 0, 1, 2) number index.
ConstantGUID ComposedMixerGUID(int kind, uint32_t index);
// The constant's binary form.
std::vector<uint8_t> WriteMixerConstant(const ComposedMixer& description);

// The engine objects of a described mixer: the mixer with its constant, the
// groups (children linked, group 0 the master) and the snapshots. The
// objects belong to the caller.
struct ComposedMixerObjects
{
    AudioMixer* mixer = nullptr;
    std::vector<AudioMixerGroup*> groups;
    std::vector<AudioMixerSnapshot*> snapshots;
};
// Null objects (and a message in error) when the constant is refused.
ComposedMixerObjects MakeMixerObjects(const ComposedMixer& description, std::string& error);
void DestroyMixerObjects(ComposedMixerObjects& objects);
// Adds every object to the file with consecutive local ids from nextID.
void AddMixerObjects(SerializedFileWriter& writer, const ComposedMixerObjects& objects, int64_t& nextID);
