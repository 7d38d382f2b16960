// Recording: an ALSA capture device read on a record thread into a sample.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstring>

#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

snd_pcm_t* Pcm(Recording* r)
{
    return static_cast<snd_pcm_t*>(r->pcm);
}

// Clamps one float to -1..1 and writes it at p in the sample's format. The bytes written per
// format must agree with BytesPerValue, which RecordLoop uses to step through the data.
void StoreValue(uint8_t* p, int format, float v)
{
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        p[0] = uint8_t(int8_t(v * 127.0f));
        break;
    case SOUND_FORMAT_PCM16:
    {
        // The cast truncates toward zero: 0.5 gives 16383.5 and is stored as 16383.
        const int16_t x = int16_t(v * 32767.0f);
        std::memcpy(p, &x, 2);
        break;
    }
    case SOUND_FORMAT_PCM24:
    {
        const int32_t x = int32_t(v * 8388607.0f);
        p[0] = uint8_t(x);
        p[1] = uint8_t(x >> 8);
        p[2] = uint8_t(x >> 16);
        break;
    }
    case SOUND_FORMAT_PCM32:
    {
        // Computed in double because float rounds 2147483647 up to 2147483648, which would
        // overflow int32_t at full scale.
        const int32_t x = int32_t(double(v) * 2147483647.0);
        std::memcpy(p, &x, 4);
        break;
    }
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// Thread body of one recording: reads blocks from the device and converts them into the sample
// until stopped, full, or the device fails.
void RecordLoop(System::Impl* system, Recording* r)
{
    Sound::Impl& sound = *r->sound;
    const unsigned channels = unsigned(sound.channels);
    const unsigned bpv = BytesPerValue(sound.format);
    std::vector<float> block(256 * channels);
    // Checked once per block, so a stop takes effect after the read in progress returns.
    while (!r->stop.load())
    {
        snd_pcm_sframes_t got = snd_pcm_readi(Pcm(r), block.data(), 256);
        if (got < 0)
        {
            // A recovered overrun goes back to reading; an error ALSA cannot recover ends the
            // recording.
            if (snd_pcm_recover(Pcm(r), int(got), 1) < 0)
                break;
            continue;
        }
        // The "null" device answers at once: pace it at the sample's rate.
        if (snd_pcm_type(Pcm(r)) == SND_PCM_TYPE_NULL)
            std::this_thread::sleep_for(std::chrono::microseconds(int64_t(got) * 1000000 / sound.frequency));
        // Taken after the read and the pacing sleep, so the system is not locked while this thread
        // waits for the device.
        Lock lock(system->lock);
        uint64_t at = r->position.load();
        for (snd_pcm_sframes_t f = 0; f < got; ++f)
        {
            // With 1000 frames, position 900 and 256 frames read, looping fills 900 to 999, then 0
            // to 155, and leaves position 156. Without looping the last 156 frames are dropped and
            // position stays at 1000.
            if (at >= sound.frames)
            {
                if (!r->loop)
                    break;
                at = 0;
            }
            for (unsigned c = 0; c < channels; ++c)
                StoreValue(sound.data.data() + (at * channels + c) * bpv, sound.format,
                           block[size_t(f) * channels + c]);
            ++at;
        }
        r->position = at;
        if (!r->loop && at >= sound.frames)
            break;
    }
    // The entry stays in the recordings list after the thread ends by itself, so its final
    // position can still be queried until Stop removes it.
    r->running = false;
}

Recording* Find(System::Impl& s, int id)
{
    for (auto& r : s.recordings)
        if (r->driver == id)
            return r.get();
    return nullptr;
}

// The order matters: signal, join, close, erase. The thread uses both the handle and the Recording
// until it is joined. Do not call this while holding system.lock: RecordLoop takes it for each
// block, and the join could wait forever.
void Stop(System::Impl& s, int id)
{
    for (auto it = s.recordings.begin(); it != s.recordings.end(); ++it)
        if ((*it)->driver == id)
        {
            (*it)->stop = true;
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            snd_pcm_close(Pcm(it->get()));
            s.recordings.erase(it);
            return;
        }
}
} // namespace

void StopRecordingsInto(System::Impl& system, Sound::Impl* sound)
{
    // Walks backwards because Stop erases the entry, which shifts only those already checked.
    for (size_t i = system.recordings.size(); i-- > 0;)
        if (system.recordings[i]->sound == sound)
            Stop(system, system.recordings[i]->driver);
}

void StopRecordings(System::Impl& system)
{
    while (!system.recordings.empty())
        Stop(system, system.recordings.front()->driver);
}

System::Impl::~Impl()
{
    // The threads use this object and its lock, so they must be joined before its members are
    // destroyed.
    StopRecordings(*this);
}

RESULT System::getRecordNumDrivers(int* numdrivers)
{
    if (numdrivers == nullptr)
        return ERR_INVALID_PARAM;
    std::unique_ptr<char[][256]> names(new char[64][256]);
    *numdrivers = ListRecordDrivers(names.get(), 64);
    return OK;
}

RESULT System::getRecordDriverInfo(int id, char* name, int namelen, GUID* guid)
{
    // The devices are listed afresh on each call, so an id refers to the list as it is now.
    std::unique_ptr<char[][256]> names(new char[64][256]);
    const int count = ListRecordDrivers(names.get(), 64);
    if (id < 0 || id >= count)
        return ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        // Truncates to fit: a namelen of 5 turns "hw:0,0" into "hw:0".
        std::strncpy(name, names[id], size_t(namelen) - 1);
        name[namelen - 1] = 0;
    }
    if (guid != nullptr)
        *guid = DriverGuidFromName(names[id]);
    return OK;
}

RESULT System::getRecordDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency)
{
    int count = 0;
    getRecordNumDrivers(&count);
    if (id < 0 || id >= count)
        return ERR_INVALID_PARAM;
    // Captured floats are converted into any PCM format of the sample.
    if (caps != nullptr)
        *caps = CAPS_FORMAT_PCM8 | CAPS_FORMAT_PCM16 | CAPS_FORMAT_PCM24 | CAPS_FORMAT_PCM32 | CAPS_FORMAT_PCMFLOAT;
    if (minfrequency != nullptr)
        *minfrequency = 8000;
    if (maxfrequency != nullptr)
        *maxfrequency = 192000;
    return OK;
}

RESULT System::recordStart(int id, Sound* sound, bool loop)
{
    Impl& s = *m_Impl;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    if (sound == nullptr || sound->m_Impl->data.empty() || sound->m_Impl->userStream)
        return ERR_INVALID_PARAM;
    std::unique_ptr<char[][256]> names(new char[64][256]);
    const int count = ListRecordDrivers(names.get(), 64);
    if (id < 0 || id >= count)
        return ERR_INVALID_PARAM;
    // Ends an earlier recording on this driver first, which frees the device and keeps one entry
    // per driver. It stays ended even if a step below fails.
    Stop(s, id);
    auto r = std::make_unique<Recording>();
    r->driver = id;
    r->sound = sound->m_Impl;
    r->loop = loop;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, names[id], SND_PCM_STREAM_CAPTURE, 0) < 0)
        return ERR_RECORD;
    r->pcm = pcm;
    // ALSA may resample to the sample's frequency; the latency is 100000 microseconds, a tenth of
    // a second.
    if (snd_pcm_set_params(Pcm(r.get()), SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           unsigned(sound->m_Impl->channels), unsigned(sound->m_Impl->frequency), 1, 100000) < 0)
    {
        // Closed by hand because Stop, which normally closes it, finds only recordings in the
        // list.
        snd_pcm_close(Pcm(r.get()));
        return ERR_RECORD;
    }
    // Set before the thread starts; set later, it could overwrite the false of a thread that had
    // already finished.
    r->running = true;
    // Stays valid after the move below, since the list holds pointers and the Recording itself
    // does not move.
    Recording* raw = r.get();
    r->thread = std::thread([&s, raw] { RecordLoop(&s, raw); });
    s.recordings.push_back(std::move(r));
    return OK;
}

RESULT System::recordStop(int id)
{
    // Does nothing when the driver is not recording, and that still counts as success.
    Stop(*m_Impl, id);
    return OK;
}

RESULT System::getRecordPosition(int id, unsigned int* position)
{
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    Recording* r = Find(*m_Impl, id);
    *position = r != nullptr ? unsigned(r->position.load()) : 0;
    return OK;
}

RESULT System::isRecording(int id, bool* recording)
{
    if (recording == nullptr)
        return ERR_INVALID_PARAM;
    Recording* r = Find(*m_Impl, id);
    *recording = r != nullptr && r->running.load();
    return OK;
}
} // namespace FMOD
