// Decoders of outside sound data into PCM samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/KitMemory.h"

namespace FMOD
{
struct DecodedAudio
{
    int type = SOUND_TYPE_UNKNOWN;
    int format = SOUND_FORMAT_NONE;
    int channels = 0;
    int frequency = 0;
    SampleBytes data; // interleaved values of `format`
    uint64_t Frames() const;
};

// Most channels a sound may have, and the rate range accepted.
constexpr int kMaxSoundChannels = 8;
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 384000;

// Random-access bytes a decoder reads from: a memory block, or a file opened
// through the kit's file callbacks.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Length() const = 0;
    virtual uint64_t Tell() const = 0;
    // Moves to an absolute offset within [0, Length()]; false otherwise.
    virtual bool Seek(uint64_t offset) = 0;
    // Reads up to `bytes`; answers the count read (0 at the end or on error).
    virtual size_t Read(void* buffer, size_t bytes) = 0;
};

class MemoryByteSource final : public ByteSource
{
public:
    MemoryByteSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint64_t Length() const override { return m_Size; }
    uint64_t Tell() const override { return m_At; }
    bool Seek(uint64_t offset) override;
    size_t Read(void* buffer, size_t bytes) override;

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// A RIFF/WAVE file, decoded by libsndfile over virtual I/O on the source:
// PCM 8/16/24/32-bit or 32-bit float. A truncated or corrupt file answers
// ERR_FILE_BAD, an unsupported encoding ERR_FORMAT.
RESULT DecodeWav(ByteSource& source, DecodedAudio* out);
RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio* out);
// An Ogg Vorbis file, decoded whole to PCM16.
RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio* out);
// Sniffs the data after an FSB attempt: "OggS" and "RIFF"; MPEG and tracker
// data, FSB containers and anything else answer ERR_FORMAT.
RESULT DecodeSoundData(const uint8_t* data, size_t size, int suggestedType, DecodedAudio* out);
} // namespace FMOD
