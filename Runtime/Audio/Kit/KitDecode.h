// Decoders of outside sound data into PCM samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"

namespace FMOD
{
struct DecodedAudio
{
    int type = SOUND_TYPE_UNKNOWN;
    int format = SOUND_FORMAT_NONE;
    int channels = 0;
    int frequency = 0;
    std::vector<uint8_t> data; // interleaved values of `format`
    uint64_t Frames() const;
};

// Most channels a sound may have, and the rate range accepted.
constexpr int kMaxSoundChannels = 8;
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 384000;

// A RIFF/WAVE file: PCM 8/16/24/32-bit or 32-bit float. A truncated or
// corrupt file answers ERR_FILE_BAD, an unsupported encoding ERR_FORMAT.
RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio* out);
// An Ogg Vorbis file, decoded whole to PCM16.
RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio* out);
// Sniffs the data after an FSB attempt: "OggS" and "RIFF"; MPEG and tracker
// data, FSB containers and anything else answer ERR_FORMAT.
RESULT DecodeSoundData(const uint8_t* data, size_t size, int suggestedType, DecodedAudio* out);
} // namespace FMOD
