// The audio kit's mixer: 64 voices of decoded Vorbis through the whole voice
// path, against a plain summing loop over the same decoded buffers.

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kVoices = 64;
constexpr int kRate = 48000;
constexpr int kSeconds = 10;
constexpr unsigned kBlock = 1024;
// Volumes change every 100 ms of output.
constexpr int kVolumeInterval = kRate / 10;

// One second of stereo music-like sound, encoded and decoded by the kit.
const std::vector<uint8_t>& OggClip()
{
    // Encoded once, on first use. The fixed seed makes the wave the same in every run.
    static const std::vector<uint8_t> clip = []
    {
        std::vector<float> wave;
        Bench::Random random(80);
        for (int f = 0; f < kRate; ++f)
        {
            const float t = float(f) / float(kRate);
            // Noise lies between -0.5 and 0.5 and is scaled by 0.05, so the peak stays near 0.325
            // and nothing clips. The samples are interleaved, left at 220 Hz and right at 330 Hz.
            const float noise = float(random.Next() % 1000) / 1000.0f - 0.5f;
            wave.push_back(0.3f * std::sin(2.0f * float(M_PI) * 220.0f * t) + 0.05f * noise);
            wave.push_back(0.3f * std::sin(2.0f * float(M_PI) * 330.0f * t) + 0.05f * noise);
        }
        return KitTest::OggVorbis(wave, 2, kRate);
    }();
    return clip;
}

// With the non-realtime output no device sets the pace: each update call mixes one block of kBlock
// frames on the spot. The caller releases the system.
FMOD::System* OfflineSystem()
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD::OUTPUTTYPE_NOSOUND_NRT);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, 0, nullptr);
    return system;
}

// CREATESAMPLE decodes the whole clip at load, so the timed loops mix plain PCM and never decode.
// Looping lets the one-second clip fill the ten seconds. The result is null when creation fails,
// which both callers check.
FMOD::Sound* DecodedClip(FMOD::System* system)
{
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = OggClip().size();
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(OggClip().data()),
                        FMOD::OPENMEMORY | FMOD::CREATESAMPLE | FMOD::LOOP_NORMAL, &ex, &sound);
    return sound;
}

// Both benchmarks take their volumes from here, so they apply the same gains. The range is 0.2 to
// 0.92: voice 3 at step 2 gives 27 % 10 = 7, hence 0.76.
float VoiceVolume(int voice, int step)
{
    return 0.2f + 0.8f * float((voice * 7 + step * 3) % 10) / 10.0f;
}

void MixThroughKit(benchmark::State& state)
{
    FMOD::System* system = OfflineSystem();
    FMOD::Sound* sound = DecodedClip(system);
    if (sound == nullptr)
        return Bench::Fail(state, "the Vorbis clip did not decode");
    std::vector<FMOD::Channel> channels(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        system->playSound(FMOD::CHANNEL_FREE, sound, false, &channels[size_t(v)]);
        // Staggers the voices so that they read different parts of the clip; the last one starts
        // at 63 * 613 = 38,619, still inside its 48,000 frames.
        channels[size_t(v)].setPosition(unsigned(v * 613), FMOD::TIMEUNIT_PCM);
    }
    // Rounds down to 468 whole blocks, 479,232 frames, slightly under ten seconds.
    const int blocks = kRate * kSeconds / int(kBlock);
    for (auto _ : state)
    {
        int nextChange = 0, step = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // Volumes change only at block starts: the change due at frame 4800 comes with block
            // 5, at frame 5120. Since nextChange grows by the interval and not from the current
            // block, the delay does not add up. Starting at 0 sets the volumes before the first
            // block.
            if (b * int(kBlock) >= nextChange)
            {
                for (int v = 0; v < kVoices; ++v)
                    channels[size_t(v)].setVolume(VoiceVolume(v, step));
                ++step;
                nextChange += kVolumeInterval;
            }
            system->update();
        }
    }
    // An item is one frame of one voice, the same count as in MixByLoop, so the two times compare
    // directly.
    state.SetItemsProcessed(state.iterations() * int64_t(blocks) * kBlock * kVoices);
    system->release();
}

void MixByLoop(benchmark::State& state)
{
    FMOD::System* system = OfflineSystem();
    FMOD::Sound* sound = DecodedClip(system);
    if (sound == nullptr)
        return Bench::Fail(state, "the Vorbis clip did not decode");
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    sound->lock(0, uint64_t(1) << 32, &p1, &p2, &l1, &l2);
    // l1 counts bytes: 192,000 bytes are 96,000 samples of 16 bits, or 48,000 stereo frames. The
    // samples are copied because the locked pointers are given back right after.
    std::vector<int16_t> pcm(l1 / 2);
    std::memcpy(pcm.data(), p1, l1);
    sound->unlock(p1, p2, l1, l2);
    const size_t frames = pcm.size() / 2;
    std::vector<size_t> positions(kVoices);
    std::vector<float> out(kBlock * 2);
    const int blocks = kRate * kSeconds / int(kBlock);
    for (auto _ : state)
    {
        for (int v = 0; v < kVoices; ++v)
            positions[size_t(v)] = size_t(v * 613) % frames;
        int nextChange = 0, step = 0;
        std::vector<float> gains(kVoices);
        for (int b = 0; b < blocks; ++b)
        {
            if (b * int(kBlock) >= nextChange)
            {
                // Folding the 1 / 32768 scale of 16-bit samples into the gain leaves a single
                // multiply per sample in the inner loop.
                for (int v = 0; v < kVoices; ++v)
                    gains[size_t(v)] = VoiceVolume(v, step) / 32768.0f;
                ++step;
                nextChange += kVolumeInterval;
            }
            std::fill(out.begin(), out.end(), 0.0f);
            for (int v = 0; v < kVoices; ++v)
            {
                size_t p = positions[size_t(v)];
                const float g = gains[size_t(v)];
                for (unsigned f = 0; f < kBlock; ++f)
                {
                    out[f * 2] += float(pcm[p * 2]) * g;
                    out[f * 2 + 1] += float(pcm[p * 2 + 1]) * g;
                    // The clip loops by a compare at each frame, so a voice may wrap in the middle
                    // of a block. The position is stored afterwards and the next block goes on
                    // from there.
                    if (++p == frames)
                        p = 0;
                }
                positions[size_t(v)] = p;
            }
            // Makes the compiler treat the mixed block as used; otherwise it could drop the
            // summing.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blocks) * kBlock * kVoices);
    system->release();
}

// Registered before main runs. The case is not marked parallel, so the table run pins both sides
// to one core.
const bool s_Registered = []
{
    const char* mix = "audio mix, 64 voices";
    Bench::Register(mix, Bench::kOurs, MixThroughKit);
    Bench::Register(mix, "summing loop", MixByLoop, "<= 2.0");
    return true;
}();
} // namespace
