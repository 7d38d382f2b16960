// The audio kit's decoder paths: WAV and Ogg Vorbis data (decoded alone and
// opened as a kit sound, then mixed), and user PCM of any stated layout fed
// through a user stream and a raw sample.
// Input: one selector byte (0 WAV, 1 Ogg, 2 user PCM), then the data. For
// user PCM, three layout bytes (channels, format, rate step) come first.

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/KitDecode.h"

namespace
{
// Runs the decoders and the mixer over arbitrary bytes without a sound card. Encoded input goes
// through its decoder directly, then through a sound opened from memory; other input becomes PCM
// that a stream pulls through a callback. The callback finds its bytes in the shared pointer, size
// and cursor declared here, so these must be set before the stream is created. Each sound path
// makes its own system and releases it at the end.
const uint8_t* g_Pcm = nullptr;
size_t g_PcmSize = 0;
size_t g_PcmAt = 0;

FMOD::RESULT ReadPcm(FMOD::Sound*, void* data, unsigned bytes)
{
    auto* out = static_cast<uint8_t*>(data);
    // The cursor wraps: with 3 source bytes, a request for 8 yields bytes 0 1 2 0 1 2 0 1. An
    // empty source yields zeros, which also avoids a modulo by zero.
    for (unsigned i = 0; i < bytes; ++i)
        out[i] = g_PcmSize == 0 ? 0 : g_Pcm[(g_PcmAt++) % g_PcmSize];
    return FMOD::OK;
}

FMOD::System* NewSystem()
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // Output type and buffer size must be set before init. In this non-realtime mode mixing
    // happens inside update(), so the calls to it, not a clock, move playback on.
    system->setOutput(FMOD::OUTPUTTYPE_NOSOUND_NRT);
    system->setDSPBufferSize(256, 2);
    system->init(8, 0, nullptr);
    return system;
}

void PlayAndMix(FMOD::System* system, FMOD::Sound* sound, float frequency)
{
    FMOD::Channel channel;
    if (system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel) != FMOD::OK)
        return;
    channel.setFrequency(frequency);
    for (int i = 0; i < 3; ++i)
        system->update();
    unsigned position = 0;
    channel.getPosition(&position, FMOD::TIMEUNIT_PCM);
    channel.setPosition(position / 2, FMOD::TIMEUNIT_PCM);
    system->update();
}

void OpenAsSound(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    FMOD::System* system = NewSystem();
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = size;
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data), FMOD::OPENMEMORY | FMOD::CREATESAMPLE, &ex, &sound) ==
        FMOD::OK)
    {
        PlayAndMix(system, sound, 31000.0f);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // The offset and length come from the input's size, not the decoded one. A range running
        // past the sample's end wraps, and the second pointer and length describe the wrapped
        // part.
        if (sound->lock(size / 3, size, &p1, &p2, &l1, &l2) == FMOD::OK)
            sound->unlock(p1, p2, l1, l2);
    }
    system->release();
}

void UserPcm(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const int channels = 1 + data[0] % 8;
    const int format = data[1] % 6;
    // Byte 0 gives 8000 and byte 255 gives 199250; the channels then play at 1.5 and 0.7 times
    // this.
    const int frequency = 8000 + int(data[2]) * 750;
    g_Pcm = data + 3;
    g_PcmSize = size - 3;
    g_PcmAt = 0;
    FMOD::System* system = NewSystem();
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.numchannels = channels;
    ex.format = format;
    ex.defaultfrequency = frequency;
    ex.decodebuffersize = 64;
    ex.length = g_PcmSize;
    ex.pcmreadcallback = ReadPcm;
    FMOD::Sound* sound = nullptr;
    if (system->createSound(nullptr, FMOD::OPENUSER | FMOD::CREATESTREAM, &ex, &sound) == FMOD::OK)
    {
        PlayAndMix(system, sound, float(frequency) * 1.5f);
        sound->release();
    }
    // The same bytes as a raw sample.
    ex.pcmreadcallback = nullptr;
    if (g_PcmSize > 0 && system->createSound(reinterpret_cast<const char*>(g_Pcm),
                                             FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::LOOP_NORMAL | FMOD::CREATESAMPLE,
                                             &ex, &sound) == FMOD::OK)
        PlayAndMix(system, sound, float(frequency) * 0.7f);
    system->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    FMOD::DecodedAudio decoded;
    switch (data[0] % 3)
    {
    case 0:
        (void)FMOD::DecodeWav(body, bodySize, &decoded);
        OpenAsSound(body, bodySize);
        break;
    case 1:
        (void)FMOD::DecodeOggVorbis(body, bodySize, &decoded);
        OpenAsSound(body, bodySize);
        break;
    default:
        UserPcm(body, bodySize);
        break;
    }
    return 0;
}
