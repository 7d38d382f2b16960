// Helpers of the kit tests: composed WAV and Ogg data, an offline system and
// a reader of the WAV writer's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Foundation/Registry/Seam.h"

namespace KitTest
{
// A RIFF/WAVE file of 16-bit values (interleaved).
std::vector<uint8_t> Pcm16Wav(const std::vector<int16_t>& values, int channels, int rate);
// An Ogg Vorbis file of the given interleaved floats.
std::vector<uint8_t> OggVorbis(const std::vector<float>& values, int channels, int rate);

// The frames of a WAV file the writer made, as floats (PCM16 or float data).
struct WavFile
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> values;
};
bool ReadWav(const std::string& path, WavFile* out);

// Lists the given drivers instead of ALSA's for the scope's lifetime; a null
// list keeps ALSA's for that direction.
class DriverListOverride final : public FMOD::DriverListerInterface
{
public:
    using List = int (*)(char names[][256], int capacity);
    DriverListOverride(List playback, List record)
        : m_Playback(playback), m_Record(record), m_Install(FMOD::DriverListerSeam(), this)
    {
    }
    int ListPlaybackDrivers(char names[][256], int capacity) override
    {
        return m_Playback != nullptr ? m_Playback(names, capacity) : m_Alsa.ListPlaybackDrivers(names, capacity);
    }
    int ListRecordDrivers(char names[][256], int capacity) override
    {
        return m_Record != nullptr ? m_Record(names, capacity) : m_Alsa.ListRecordDrivers(names, capacity);
    }

private:
    List m_Playback;
    List m_Record;
    FMOD::AlsaDriverLister m_Alsa;
    ScopedSeamInstall<FMOD::DriverListerInterface> m_Install;
};

// An initialised system with a non-real-time output (none, or the WAV
// writer into `path`), 48 kHz stereo, blocks of 1024 frames.
struct OfflineSystem
{
    explicit OfflineSystem(int output = FMOD::OUTPUTTYPE_NOSOUND_NRT, const std::string& path = std::string(),
                           int format = FMOD::SOUND_FORMAT_PCM16, int maxChannels = 32, int softwareChannels = 32,
                           int speakerMode = FMOD::SPEAKERMODE_STEREO);
    ~OfflineSystem();
    FMOD::Sound* MemorySound(const std::vector<uint8_t>& bytes, unsigned mode = FMOD::LOOP_OFF);
    FMOD::System* system = nullptr;
    FMOD::RESULT initResult = FMOD::OK;
    std::string path;
};

// Mixes one block and returns the master group's last block (interleaved).
std::vector<float> MixBlock(FMOD::System* system);

std::string TempPath(const char* name);
} // namespace KitTest
