// The system: outputs, the block mixer, virtual voices and callbacks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <pthread.h>

#include "Runtime/Audio/Kit/KitDecode.h"
#include "Runtime/Audio/Kit/KitGraph.h"
#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
// Runs the sound system: opens an output, mixes fixed-size blocks for it and reports what became
// of the voices. MixBlock pulls the unit graph from the master's head; ProcessUnit recurses
// through the inputs and RenderVoice supplies each voice. A real-time output has a thread that
// calls MixBlock, otherwise update does. The mixer and the API share voices, groups and units
// under the system lock, while due channel callbacks wait in a queue that update empties with the
// lock free. User streams are read on another thread and reach the mixer through a ring.
float ValueAt(const uint8_t* p, int format)
{
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        // The byte is signed, so 0 is silence and the range is -1 to 127/128.
        return float(int8_t(p[0])) * (1.0f / 128.0f);
    case SOUND_FORMAT_PCM16:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return float(v) * (1.0f / 32768.0f);
    }
    case SOUND_FORMAT_PCM24:
    {
        // The three bytes go to the top of a 32-bit word and are shifted back down, which copies
        // the sign into the spare byte. FF FF FF becomes 0xFFFFFF00 and then -1; put together
        // without this it would read as 16777215.
        const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(v) * (1.0f / 8388608.0f);
    }
    case SOUND_FORMAT_PCM32:
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        // A float keeps only 24 significant bits, so the scaling is done in double and rounded
        // once at the end.
        return float(double(v) * (1.0 / 2147483648.0));
    }
    case SOUND_FORMAT_PCMFLOAT:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0.0f;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// System set-up

namespace
{
std::atomic<unsigned> g_DebugLevel{0};
// Systems alive between System_Create and release; Memory_Initialize goes ahead only at 0.
std::atomic<int> g_Systems{0};
} // namespace

RESULT Debug_SetLevel(unsigned level)
{
    g_DebugLevel = level;
    return OK;
}

RESULT Debug_GetLevel(unsigned* level)
{
    if (level == nullptr)
        return ERR_INVALID_PARAM;
    *level = g_DebugLevel.load();
    return OK;
}

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc, MEMORY_REALLOCCALLBACK userrealloc,
                         MEMORY_FREECALLBACK userfree, unsigned memtypeflags)
{
    // The memory callbacks can be set only while no system exists, so they cannot change under one
    // that is alive.
    if (g_Systems.load() != 0)
        return ERR_INITIALIZED;
    // A pool and callbacks at once, or half a set of callbacks, is refused.
    if ((poolmem != nullptr && useralloc != nullptr) || (poolmem != nullptr && poollen <= 0) ||
        ((useralloc != nullptr) != (userfree != nullptr)) || (userrealloc != nullptr && useralloc == nullptr))
        return ERR_INVALID_PARAM;
    SetKitMemoryCallbacks(useralloc, userfree, memtypeflags);
    return OK;
}

RESULT System_Create(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    auto* created = new System;
    created->m_Impl = new System::Impl;
    created->m_Impl->handle = created;
    ++g_Systems;
    *system = created;
    return OK;
}

bool System::Impl::RealTime() const
{
    return output != nullptr && output->RealTime();
}

RESULT System::release()
{
    // close stops the threads that use m_Impl and frees what it holds, so it has to come before
    // the delete. The system then deletes itself, and the pointer given by System_Create is dead
    // afterwards.
    close();
    --g_Systems;
    delete m_Impl;
    delete this;
    return OK;
}

RESULT System::setOutput(int output)
{
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    switch (output)
    {
    case OUTPUTTYPE_AUTODETECT:
    case OUTPUTTYPE_NOSOUND:
    case OUTPUTTYPE_NOSOUND_NRT:
    case OUTPUTTYPE_WAVWRITER_NRT:
    case OUTPUTTYPE_ALSA:
        m_Impl->outputType = output;
        return OK;
    default:
        return ERR_INVALID_PARAM;
    }
}

RESULT System::getOutputFailure(char* text, int length)
{
    if (text == nullptr || length <= 0)
        return ERR_INVALID_PARAM;
    const Impl& s = *m_Impl;
    // The message of the output now open comes first. Otherwise the text kept by init is used,
    // which still gives the reason after a failed init or a fall back to silence.
    const char* failure = s.output != nullptr ? s.output->Failure() : nullptr;
    std::snprintf(text, size_t(length), "%s", failure != nullptr ? failure : s.outputFailure.c_str());
    return OK;
}

RESULT System::getNumDrivers(int* numdrivers)
{
    if (numdrivers == nullptr)
        return ERR_INVALID_PARAM;
    // Only the device types have a list to count. The silent and file outputs are one driver, the
    // single name that getDriverInfo gives for them.
    if (m_Impl->outputType == OUTPUTTYPE_AUTODETECT || m_Impl->outputType == OUTPUTTYPE_ALSA)
        *numdrivers = int(m_Impl->PlaybackDrivers().size());
    else
        *numdrivers = 1;
    return OK;
}

RESULT System::getDriverInfo(int id, char* name, int namelen, GUID* guid)
{
    static const std::vector<std::string> kSilent = {"silent output"};
    const std::vector<std::string>& names =
        m_Impl->outputType == OUTPUTTYPE_AUTODETECT || m_Impl->outputType == OUTPUTTYPE_ALSA ? m_Impl->PlaybackDrivers()
                                                                                             : kSilent;
    if (id < 0 || size_t(id) >= names.size())
        return ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand. A namelen of 4 gives at most three characters.
        std::strncpy(name, names[size_t(id)].c_str(), size_t(namelen) - 1);
        name[namelen - 1] = 0;
    }
    if (guid != nullptr)
        *guid = DriverGuidFromName(names[size_t(id)].c_str());
    return OK;
}

RESULT System::setDriver(int driver)
{
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    if (driver < 0)
        return ERR_INVALID_PARAM;
    m_Impl->driver = driver;
    return OK;
}

RESULT System::getDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency, int* controlpanelspeakermode)
{
    if (id < 0)
        return ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = 0;
    if (minfrequency != nullptr)
        *minfrequency = 8000;
    if (maxfrequency != nullptr)
        *maxfrequency = 192000;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = SPEAKERMODE_STEREO;
    return OK;
}

RESULT System::setSpeakerMode(int speakermode)
{
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    // A mode without a channel count gives 0 and is refused, since init sizes the output block
    // from that count.
    if (SpeakerModeChannels(speakermode) == 0)
        return ERR_INVALID_PARAM;
    m_Impl->speakerMode = speakermode;
    return OK;
}

RESULT System::setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels,
                                 int resamplemethod)
{
    (void)numoutputchannels;
    (void)maxinputchannels;
    (void)resamplemethod;
    // The output is opened with this rate and the mixer works out its steps from it, so it stays
    // fixed from init to close.
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > kMaxFrequency)
        return ERR_INVALID_PARAM;
    if (format != SOUND_FORMAT_PCM16 && format != SOUND_FORMAT_PCMFLOAT)
        return ERR_FORMAT;
    m_Impl->sampleRate = samplerate;
    m_Impl->outputFormat = format;
    return OK;
}

RESULT System::getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                                 int* resamplemethod, int* bits)
{
    if (samplerate != nullptr)
        *samplerate = m_Impl->sampleRate;
    if (format != nullptr)
        *format = m_Impl->outputFormat;
    // The width follows from the speaker mode, because setSoftwareFormat does not use the count it
    // is given.
    if (numoutputchannels != nullptr)
        *numoutputchannels = SpeakerModeChannels(m_Impl->speakerMode);
    if (maxinputchannels != nullptr)
        *maxinputchannels = kMaxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = 1;
    if (bits != nullptr)
        *bits = int(BytesPerValue(m_Impl->outputFormat) * 8);
    return OK;
}

RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    // init sizes the output block from bufferLength and the mixer sizes its work blocks from it on
    // each pass, so the length must not change while the system is open.
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    if (bufferlength < 64 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 32)
        return ERR_INVALID_PARAM;
    m_Impl->bufferLength = bufferlength;
    m_Impl->numBuffers = numbuffers;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    if (bufferlength != nullptr)
        *bufferlength = m_Impl->bufferLength;
    if (numbuffers != nullptr)
        *numbuffers = m_Impl->numBuffers;
    return OK;
}

RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    if (m_Impl->initialized)
        return ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return ERR_INVALID_PARAM;
    // SelectVirtualVoices makes every voice ranked at or beyond this count virtual, so 0 leaves
    // all voices silent.
    m_Impl->softwareChannels = numsoftwarechannels;
    return OK;
}

RESULT System::setStreamBufferSize(unsigned int, unsigned)
{
    // Accepted without effect: createSound sizes a stream's ring from that sound's own
    // decodebuffersize.
    return OK;
}

RESULT System::setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose, FILE_READCALLBACK userread,
                             FILE_SEEKCALLBACK userseek, int)
{
    // OpenFileSource reads these whenever a file is opened, unless the sound brings callbacks of
    // its own. Sounds that are already decoded do not need them any more.
    m_Impl->fileOpen = useropen;
    m_Impl->fileClose = userclose;
    m_Impl->fileRead = userread;
    m_Impl->fileSeek = userseek;
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    m_Impl->systemCallback = callback;
    return OK;
}

RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    // Place3DVoices calls the callback with this same lock held, so once the setter returns the
    // old one is neither running nor called again.
    Lock lock(m_Impl->lock);
    m_Impl->rolloffCallback = callback;
    return OK;
}

RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    if (IsBad(dopplerscale) || IsBad(distancefactor) || IsBad(rolloffscale))
        return ERR_INVALID_FLOAT;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR*, const VECTOR* forward,
                                       const VECTOR* up)
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    auto bad = [](const VECTOR* v) { return v != nullptr && (IsBad(v->x) || IsBad(v->y) || IsBad(v->z)); };
    // The vectors are checked before anything is stored, so a refused call moves nothing. A null
    // vector keeps its last value.
    if (bad(pos) || bad(forward) || bad(up))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->lock);
    if (pos != nullptr)
        m_Impl->listenerPosition = *pos;
    if (forward != nullptr)
        m_Impl->listenerForward = *forward;
    if (up != nullptr)
        m_Impl->listenerUp = *up;
    return OK;
}

RESULT System::init(int maxchannels, unsigned flags, void* extradriverdata)
{
    (void)flags;
    Impl& s = *m_Impl;
    if (s.initialized)
        return ERR_INITIALIZED;
    // A voice's index has to fit the low 16 bits of its handle, with the generation above it; this
    // limit is well inside that.
    if (maxchannels < 0 || maxchannels > 4095)
        return ERR_INVALID_PARAM;
    s.outChannels = SpeakerModeChannels(s.speakerMode);
    switch (s.outputType)
    {
    case OUTPUTTYPE_NOSOUND:
        s.output = CreateSilentOutput(true);
        break;
    case OUTPUTTYPE_NOSOUND_NRT:
        s.output = CreateSilentOutput(false);
        break;
    case OUTPUTTYPE_WAVWRITER_NRT:
        s.output = CreateWavWriterOutput();
        break;
    default:
        s.output = CreateAlsaOutput();
        break;
    }
    RESULT result = s.output->Open(s, extradriverdata);
    // Taken now, because a failed output is replaced or reset just below and getOutputFailure must
    // still be able to tell the reason.
    s.outputFailure = s.output->Failure() != nullptr ? s.output->Failure() : "";
    if (result != OK && s.outputType == OUTPUTTYPE_AUTODETECT)
    {
        // Without a usable sound device the mixer still runs, silently.
        s.outputType = OUTPUTTYPE_NOSOUND;
        // The type was changed along with the output, so the code below neither names this output
        // ALSA nor polls the device list for it.
        s.output = CreateSilentOutput(true);
        result = s.output->Open(s, extradriverdata);
    }
    if (result != OK)
    {
        s.output.reset();
        return result;
    }
    {
        // What the mixer walks is built under the lock and before its thread starts, so no block
        // meets a half-made graph.
        Lock lock(s.lock);
        s.maxChannels = maxchannels;
        s.voices.assign(size_t(maxchannels), Voice{});
        s.clock = 0;
        s.tick = 0;
        s.outputBlock.assign(size_t(s.bufferLength) * unsigned(s.outChannels), 0.0f);
        ChannelGroup* master = nullptr;
        s.initialized = true;
        createChannelGroup("ChannelGroup", &master);
        master->m_Impl->master = true;
        s.master = master;
        // The room unit is not pulled with the graph: MixReverb runs it by hand after the master.
        // Its parameters begin at the defaults, and BlendReverbs sets them for each block.
        s.reverbUnit = s.NewUnit(DSP_TYPE_SFXREVERB);
        s.reverbUnit->m_Impl->parameters = BuiltinDefaults(DSP_TYPE_SFXREVERB);
        s.reverbUnit->m_Impl->kitOwned = true;
        s.reverbRunning = s.reverbHeard = false;
    }
    // A type still at AUTODETECT here means that the device did open. It is pinned to ALSA, the
    // value update tests before it polls the device list.
    if (s.outputType == OUTPUTTYPE_AUTODETECT)
        s.outputType = OUTPUTTYPE_ALSA;
    // The list as it stands now is what update compares later ones with, so the devices present at
    // the start are not reported as a change.
    if (s.outputType == OUTPUTTYPE_ALSA)
        s.driverListHash = DriverListHash(s.PlaybackDrivers());
    s.updatesSinceDriverPoll = 0;
    // The thread comes last, since it mixes at once. An output without real time gets none, and
    // each update mixes a block instead.
    if (s.output->RealTime())
    {
        s.stopMixer = false;
        s.mixer = std::thread(
            [&s]
            {
                // Named so that a running process shows its mixer.
                pthread_setname_np(pthread_self(), "AudioKitMixer");
                // The loop has no wait of its own, so its pace is that of output->Write. The
                // captured reference stays good because close joins the thread before the system
                // goes.
                while (!s.stopMixer.load())
                    s.MixBlock();
            });
    }
    return OK;
}

RESULT System::close()
{
    Impl& s = *m_Impl;
    // Cleared even when the system is not open, so the next question about drivers does not rest
    // on the old list.
    s.playbackDriversListed = false;
    if (!s.initialized)
        return OK;
    if (s.mixer.joinable())
    {
        // The thread is joined before the lock below is taken. MixBlock needs that lock, so
        // waiting for the thread while holding it could last for ever.
        s.stopMixer = true;
        s.mixer.join();
    }
    s.StopStreamer();
    StopRecordings(s);
    {
        Lock lock(s.lock);
        // Voices go first, because FreeVoice deletes the voice's unit and writes to its sound, and
        // both must still exist.
        for (size_t i = 0; i < s.voices.size(); ++i)
            if (s.voices[i].used)
                s.FreeVoice(int(i));
        for (auto& dsp : s.dsps)
        {
            // The unit's release callback gets the state while the impl that holds it still
            // stands.
            if (dsp->m_Impl->description.release != nullptr)
                dsp->m_Impl->description.release(&dsp->m_Impl->state);
            // Each connection is deleted through the unit it feeds. The outputs lists are not
            // walked, so the same connection is not met again from its other end.
            for (DSPConnection* c : dsp->m_Impl->inputs)
                DeleteConnection(c);
            delete dsp->m_Impl;
        }
        s.dsps.clear();
        for (auto& g : s.groups)
            delete g->m_Impl;
        s.groups.clear();
        for (auto& sound : s.sounds)
            delete sound->m_Impl;
        s.sounds.clear();
        for (auto& r : s.reverbs)
            delete r->m_Impl;
        s.reverbs.clear();
        s.voices.clear();
        s.pending.clear();
        s.master = nullptr;
        s.reverbUnit = nullptr;
        s.initialized = false;
    }
    // The output goes last, since the mixer could write to it until its thread was joined.
    s.output.reset();
    return OK;
}

// Refreshes the gains of each playing 3D voice for the listener as it stands now. The lock is held
// all through, also while the rolloff callback runs, so a slow callback holds up the mixer.
void System::Impl::Place3DVoices()
{
    Lock lock(this->lock);
    for (size_t i = 0; i < voices.size(); ++i)
    {
        Voice& v = voices[i];
        if (!v.used || v.finished || (v.mode & MODE_3D) == 0)
            continue;
        if (rolloffCallback != nullptr)
        {
            const float dx = v.position3D.x - listenerPosition.x;
            const float dy = v.position3D.y - listenerPosition.y;
            const float dz = v.position3D.z - listenerPosition.z;
            // The callback gets a Channel that lasts only for the call. Its handle has the slot in
            // the low 16 bits and the generation above: slot 5 in generation 2 is 0x00020005.
            Channel channel;
            channel.m_System = handle;
            channel.m_Handle = uint32_t(i) | v.generation << 16;
            const float gain = rolloffCallback(&channel, std::sqrt(dx * dx + dy * dy + dz * dz));
            // A NaN or infinite answer counts as full volume and others are held to 0 to 1, so a
            // bad value cannot spread through the mix.
            v.rolloff = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
        }
        ApplyVoiceGains(v);
    }
}

RESULT System::update()
{
    Impl& s = *m_Impl;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    // Every 3D voice is placed again before the block is mixed: the
    // engine's rolloff at its distance now, its direction and cone against
    // the listener.
    s.Place3DVoices();
    // Without real time the sound's time is counted in updates: at 1024 frames and 48000 Hz, 100
    // calls make about 2.13 seconds however fast they come.
    if (!s.RealTime())
        s.MixBlock();
    // The device list is compared about once a second of updates.
    if (s.outputType == OUTPUTTYPE_ALSA && ++s.updatesSinceDriverPoll >= 64)
    {
        s.updatesSinceDriverPoll = 0;
        s.playbackDriversListed = false;
    }
    if (s.outputType == OUTPUTTYPE_ALSA && s.systemCallback != nullptr && !s.playbackDriversListed)
    {
        const uint64_t hash = DriverListHash(s.PlaybackDrivers());
        if (hash != s.driverListHash)
        {
            // Stored before the callback runs, so one change is reported once, even if the
            // callback calls update.
            s.driverListHash = hash;
            s.systemCallback(this, SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
        }
    }
    std::vector<PendingCallback> pending;
    std::vector<std::pair<uint32_t, CHANNEL_CALLBACK>> callbacks;
    {
        Lock lock(s.lock);
        // Done under the same lock as the swap, so a voice that changes now is reported by this
        // very update.
        s.SelectVirtualVoices();
        // The queue is taken whole and the lock let go, so the callbacks below run without it and
        // may call back into the kit. What they set off is queued for a later update.
        pending.swap(s.pending);
    }
    for (const PendingCallback& p : pending)
    {
        CHANNEL_CALLBACK callback = nullptr;
        {
            Lock lock(s.lock);
            // Looked up anew for each entry, because an earlier callback may have stopped the
            // voice or given its slot to another. FreeVoice clears such entries from s.pending but
            // cannot reach this local copy.
            Voice* v = s.Find(p.handle);
            if (v == nullptr)
                continue;
            callback = v->callback;
        }
        Channel channel;
        channel.m_System = this;
        channel.m_Handle = p.handle;
        if (callback != nullptr)
        {
            void* data = reinterpret_cast<void*>(intptr_t(p.type == CHANNEL_CALLBACKTYPE_VIRTUALVOICE ? 1 : 0));
            callback(&channel, p.type == 2 ? CHANNEL_CALLBACKTYPE_VIRTUALVOICE : p.type, data, nullptr);
        }
        // An ended voice keeps its slot up to this point, so its handle still works inside the END
        // callback. The second look-up covers a callback that has freed the voice itself.
        if (p.type == CHANNEL_CALLBACKTYPE_END)
        {
            Lock lock(s.lock);
            if (s.Find(p.handle) != nullptr)
                s.FreeVoice(int(p.handle & 0xFFFF));
        }
    }
    return OK;
}

RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    // Read once, so that both halves belong to the same moment. A clock of 4294967301 frames gives
    // hi 1 and lo 5.
    const uint64_t clock = m_Impl->clock.load();
    if (hi != nullptr)
        *hi = unsigned(clock >> 32);
    if (lo != nullptr)
        *lo = unsigned(clock);
    return OK;
}

RESULT System::setUserData(void* userdata)
{
    m_Impl->userData = userdata;
    return OK;
}

// ---------------------------------------------------------------------------
// The mixer

void System::Impl::MixBlock()
{
    // Makes one block in a fixed order. The reverbs are blended first, because RenderVoiceAndSend
    // needs the result to decide whether a voice sends; then the graph is pulled; then the room
    // unit runs, which needs the sends of all voices.
    const unsigned frames = bufferLength;
    DspBuffer block;
    {
        Lock guard(lock);
        if (!initialized || master == nullptr)
            return;
        // A new tick makes the lastTick of every unit stale, so each is due once more.
        ++tick;
        BlendReverbs();
        DSP::Impl* root = master->m_Impl->head->m_Impl;
        ProcessUnit(root);
        // The reverbs' wet signal is part of what the master plays.
        if (MixReverb(root->buffer) && root->groupHead != nullptr)
            root->groupHead->lastBlock = root->buffer;
        outputBlock = root->buffer;
        // From now on ApplyVoiceGains ramps this voice's gain changes instead of jumping, paused
        // voices included.
        for (Voice& v : voices)
            if (v.used)
                v.mixedOnce = true;
        // Moved on after the graph, so that RenderVoice sees the clock of the block's first frame
        // while it works.
        clock.fetch_add(frames);
        // Copied so that Write can run with the lock free; a slow device then does not hold up
        // callers of the kit.
        block = outputBlock;
    }
    if (output != nullptr)
        output->Write(block.data(), frames);
}

void System::Impl::ProcessUnit(DSP::Impl* unit)
{
    const size_t values = size_t(bufferLength) * unsigned(outChannels);
    // A unit that feeds several others is worked out once and its buffer read again by each. The
    // tick is marked before the inputs are pulled, so a loop in the graph ends here instead of
    // recursing for ever.
    if (unit->lastTick == tick)
        return;
    unit->lastTick = tick;
    // Cleared before the test below, so whoever reads an inactive unit gets zeros and not its last
    // block.
    unit->buffer.assign(values, 0.0f);
    // An inactive unit is silent and pulls nothing below it.
    if (!unit->active || unit->inProgress)
        return;
    unit->inProgress = true;
    // A unit played as a voice gathers its inputs in scratch. RenderVoice then writes them to the
    // buffer at the voice's volume, or leaves it silent while the voice is paused or not yet due.
    const bool dspVoice = unit->voice >= 0 && voices[size_t(unit->voice)].source != nullptr;
    DspBuffer& sum = dspVoice ? unit->scratch : unit->buffer;
    if (dspVoice)
        sum.assign(values, 0.0f);
    for (DSPConnection* connection : unit->inputs)
    {
        DSP::Impl* input = connection->m_Input->m_Impl;
        // A sample voice feeding only this unit at full mix renders straight
        // into it.
        if (input->voice >= 0 && connection->m_Mix == 1.0f && input->inputs.empty() && input->outputs.size() == 1 &&
            input->active && input->description.read == nullptr && input->lastTick != tick &&
            voices[size_t(input->voice)].source == nullptr)
        {
            // The input's own buffer is not written on this path. That is sound only because no
            // other unit reads it, which is why the test asks for a single output, and the tick
            // marks the unit as done.
            input->lastTick = tick;
            RenderVoiceAndSend(input->voice, sum.data(), bufferLength);
            continue;
        }
        ProcessUnit(input);
        const float mix = connection->m_Mix;
        for (size_t i = 0; i < values; ++i)
            sum[i] += input->buffer[i] * mix;
    }
    if (unit->voice >= 0)
        RenderVoiceAndSend(unit->voice, unit->buffer.data(), bufferLength);
    // A bypassed unit passes its input on; its inputs are still pulled.
    if (!unit->bypass && unit->description.read != nullptr)
    {
        // The callback gets separate input and output blocks, so the sum is copied to scratch to
        // serve as its input.
        unit->scratch = unit->buffer;
        unit->description.read(&unit->state, unit->scratch.data(), unit->buffer.data(), bufferLength, outChannels,
                               outChannels);
    }
    else if (!unit->bypass && unit->type > DSP_TYPE_MIXER)
        ProcessBuiltinEffect(*unit, unit->buffer.data(), bufferLength, outChannels, sampleRate);
    // The group's gain comes after this unit's effect, and a muted group gives zeros. lastBlock
    // keeps the block as it is after the gain.
    if (unit->groupHead != nullptr)
    {
        ChannelGroup::Impl* group = unit->groupHead;
        const float gain = group->mute ? 0.0f : group->volume;
        if (gain != 1.0f)
            for (float& v : unit->buffer)
                v *= gain;
        group->lastBlock = unit->buffer;
    }
    unit->inProgress = false;
}

namespace
{
// Mixes frames [0, count) of a sample voice into `out` (interleaved,
// `outChannels` wide). Returns false when the sample ended.
template <int Format> float Fetch(const uint8_t* data, uint64_t index)
{
    // The index counts values, not frames: channel c of frame i is i * channels + c. The two
    // formats read here are settled at compile time, and the others go through ValueAt. memcpy
    // allows data at any alignment.
    if constexpr (Format == SOUND_FORMAT_PCM16)
    {
        int16_t v;
        std::memcpy(&v, data + index * 2, 2);
        return float(v) * (1.0f / 32768.0f);
    }
    else if constexpr (Format == SOUND_FORMAT_PCMFLOAT)
    {
        float v;
        std::memcpy(&v, data + index * 4, 4);
        return v;
    }
    else
        return ValueAt(data + index * BytesPerValue(Format), Format);
}

// What MixSample may read of a sample or of a stream's window. RenderVoice makes one for each
// voice and block; the data must stay in place until that block is done.
struct SampleView
{
    const uint8_t* data;
    int channels;
    uint64_t frames;
    uint64_t loopStart, loopEnd; // inclusive end
    bool loop;
    int* loopCount; // wraps left (-1: no end); null for a stream
};

// Frames [0, n) of a mono or stereo voice into stereo at a steady gain; the
// caller keeps every read inside the sample.
template <int Format>
void MixRun(const uint8_t* __restrict data, int ch, double& position, double step, bool whole,
            const float (*gain)[kMaxOutputChannels], float* __restrict out, unsigned n)
{
    // The first index is the source channel and the second the speaker, so g10 takes the right
    // source channel to the left speaker.
    const float g00 = gain[0][0], g01 = gain[0][1], g10 = gain[1][0], g11 = gain[1][1];
    if (whole)
    {
        // With a step of 1 from a whole position each value is fetched once and not interpolated,
        // and the new position is exact.
        uint64_t i = uint64_t(position);
        if (ch == 2 && g01 == 0.0f && g10 == 0.0f)
        {
            // Stereo passed through: left to left, right to right.
            for (unsigned k = 0; k < n; ++k, ++i)
            {
                out[k * 2] += Fetch<Format>(data, i * 2) * g00;
                out[k * 2 + 1] += Fetch<Format>(data, i * 2 + 1) * g11;
            }
        }
        else if (ch == 2)
            for (unsigned k = 0; k < n; ++k, ++i)
            {
                const float s0 = Fetch<Format>(data, i * 2), s1 = Fetch<Format>(data, i * 2 + 1);
                out[k * 2] += s0 * g00 + s1 * g10;
                out[k * 2 + 1] += s0 * g01 + s1 * g11;
            }
        else
            for (unsigned k = 0; k < n; ++k, ++i)
            {
                const float s0 = Fetch<Format>(data, i);
                out[k * 2] += s0 * g00;
                out[k * 2 + 1] += s0 * g01;
            }
        position = double(i);
        return;
    }
    double p = position;
    for (unsigned k = 0; k < n; ++k, p += step)
    {
        const uint64_t i = uint64_t(p);
        // The share of the next frame: position 10.25 takes frame 10 and goes a quarter of the way
        // to frame 11. So frame i + 1 must lie inside the sample too.
        const float t = float(p - double(i));
        if (ch == 2)
        {
            const float a0 = Fetch<Format>(data, i * 2), a1 = Fetch<Format>(data, i * 2 + 1);
            const float s0 = a0 + (Fetch<Format>(data, i * 2 + 2) - a0) * t;
            const float s1 = a1 + (Fetch<Format>(data, i * 2 + 3) - a1) * t;
            out[k * 2] += s0 * g00 + s1 * g10;
            out[k * 2 + 1] += s0 * g01 + s1 * g11;
        }
        else
        {
            const float a0 = Fetch<Format>(data, i);
            const float s0 = a0 + (Fetch<Format>(data, i + 1) - a0) * t;
            out[k * 2] += s0 * g00;
            out[k * 2 + 1] += s0 * g01;
        }
    }
    position = p;
}

template <int Format>
bool MixSample(const SampleView& view, double& position, double step, float* out, unsigned count, int outChannels,
               Voice& v)
{
    // Walks the output frames while position, counted in source frames, grows by step. Steady
    // stretches into stereo go to MixRun; ramps, loop seams, wider layouts and a last frame that
    // needs interpolation take the slower path below. position and v.rampLeft carry over to the
    // next block.
    const int ch = view.channels;
    float srcGain[kMaxInputChannels][kMaxOutputChannels];
    bool loop = view.loop;
    // One past the last frame to play, as loopEnd itself is still heard.
    uint64_t end = loop ? view.loopEnd + 1 : view.frames;
    for (unsigned f = 0; f < count; ++f)
    {
        if (position >= double(end))
        {
            if (!loop)
                return false;
            // The count is of wraps left, so 1 plays the loop twice. The first arrival at the end
            // lowers it to 0 and wraps; the second finds 0 and plays on beyond the loop.
            if (view.loopCount != nullptr && *view.loopCount == 0)
            {
                // The last pass plays on to the end of the sample.
                loop = false;
                end = view.frames;
                // Takes the same output frame again with the new end. At f = 0 the unsigned value
                // wraps, and the loop's ++f brings it back to 0.
                --f;
                continue;
            }
            if (view.loopCount != nullptr && *view.loopCount > 0)
                --*view.loopCount;
            const double span = double(view.loopEnd + 1 - view.loopStart);
            // Keeps the part of the step that went past the end. In a loop over 100 to 199 the
            // span is 100, and position 200.5 becomes 100.5. fmod also covers a step longer than
            // the loop.
            position = double(view.loopStart) + std::fmod(position - double(view.loopStart), span);
        }
        const uint64_t i0 = uint64_t(position);
        const float frac = float(position - double(i0));
        // Runs of frames at a steady gain into stereo: no wrap inside.
        if (v.rampLeft == 0 && outChannels == 2 && ch <= 2)
        {
            // How many frames MixRun may take without a wrap. A run on whole frames may go right
            // up to end, but an interpolating one must stop where frame i + 1 still exists. With
            // end 100, position 97.5 and step 0.5 it is 3: 97.5, 98.0 and 98.5, the last of which
            // reads frames 98 and 99. At 0 the path below does the frame.
            unsigned n = 0;
            if (step == 1.0 && frac == 0.0f)
                n = unsigned(std::min<uint64_t>(count - f, end - i0));
            else if (double(end - 1) > position)
                n = unsigned(std::min<double>(count - f, (double(end - 1) - position) / step));
            if (n > 0)
            {
                MixRun<Format>(view.data, ch, position, step, step == 1.0 && frac == 0.0f, v.gains, out + size_t(f) * 2,
                               n);
                // One less than the run, because the loop's own ++f counts the last frame.
                f += n - 1;
                continue;
            }
        }
        uint64_t i1 = i0 + 1;
        // At the seam of a loop the interpolation reaches over to its first frame. Without a loop
        // the last frame stands for its missing neighbour.
        if (i1 >= end)
            i1 = loop ? view.loopStart : i0;
        const float(*gain)[kMaxOutputChannels] = v.gains;
        if (v.rampLeft > 0)
        {
            // Goes from 1/kVolumeRampFrames on the ramp's first frame to 1 on its last, where
            // rampLeft is 1, so the frame after the ramp has the same gain.
            const float t = float(kVolumeRampFrames - v.rampLeft + 1) / float(kVolumeRampFrames);
            for (int c = 0; c < ch; ++c)
                for (int o = 0; o < outChannels; ++o)
                    srcGain[c][o] = v.rampFrom[c][o] + (v.gains[c][o] - v.rampFrom[c][o]) * t;
            gain = srcGain;
            --v.rampLeft;
        }
        float* frame = out + size_t(f) * unsigned(outChannels);
        for (int c = 0; c < ch; ++c)
        {
            const float s0 = Fetch<Format>(view.data, i0 * unsigned(ch) + unsigned(c));
            const float s =
                frac == 0.0f ? s0 : s0 + (Fetch<Format>(view.data, i1 * unsigned(ch) + unsigned(c)) - s0) * frac;
            for (int o = 0; o < outChannels; ++o)
                frame[o] += s * gain[c][o];
        }
        position += step;
    }
    // Also true when the sample was used up exactly at the end of the block; the next call then
    // finds the end at its first frame.
    return true;
}

using MixFunction = bool (*)(const SampleView&, double&, double, float*, unsigned, int, Voice&);

MixFunction MixFor(int format)
{
    // Picks the MixSample compiled for the format, once for each voice and block. A format not
    // listed is mixed as float.
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        return MixSample<SOUND_FORMAT_PCM8>;
    case SOUND_FORMAT_PCM16:
        return MixSample<SOUND_FORMAT_PCM16>;
    case SOUND_FORMAT_PCM24:
        return MixSample<SOUND_FORMAT_PCM24>;
    case SOUND_FORMAT_PCM32:
        return MixSample<SOUND_FORMAT_PCM32>;
    default:
        return MixSample<SOUND_FORMAT_PCMFLOAT>;
    }
}
} // namespace

// Renders one voice's part of the block. The clock decides in which frames it may sound, and the
// samples come from a played unit, a stream or a sample. The caller must hold the lock. A voice
// that ends is marked through FinishVoice and keeps its slot until update has reported it.
void System::Impl::RenderVoice(int index, float* out, unsigned frames)
{
    Voice& v = voices[size_t(index)];
    if (!v.used || v.finished)
        return;
    const uint64_t now = clock.load();
    float pitch = 1.0f;
    bool groupPaused = false;
    for (ChannelGroup::Impl* g = v.group; g != nullptr; g = g->parent)
    {
        // Pitches multiply up the chain of groups, and a pause anywhere in it holds the voice. A
        // group at pitch 2 inside one at 0.5 plays at normal speed.
        pitch *= g->pitch;
        groupPaused = groupPaused || g->paused;
    }
    if (v.paused || groupPaused)
        return;
    unsigned begin = 0, end = frames;
    if (v.hasStart && v.startClock > now)
    {
        if (v.startClock >= now + frames)
            return;
        // With now at 2048 and 1024 frames, a start at 2148 leaves the first 100 frames untouched.
        // A start at 3072 or later belongs to another block and returned above.
        begin = unsigned(v.startClock - now);
    }
    bool pauseAfter = false, stopAfter = false;
    if (v.hasPause && v.pauseClock < now + frames)
    {
        // A time already past counts as now, so end becomes 0: nothing is rendered, yet the pause
        // still takes hold below. The scheduled end works the same way.
        end = std::min(end, unsigned(std::max(v.pauseClock, now) - now));
        pauseAfter = true;
    }
    if (v.hasEnd && v.endClock < now + frames)
    {
        end = std::min(end, unsigned(std::max(v.endClock, now) - now));
        stopAfter = true;
    }
    if (begin < end)
    {
        const unsigned count = end - begin;
        float* dst = out + size_t(begin) * unsigned(outChannels);
        if (v.source != nullptr)
        {
            // A played unit: its input block, at the voice's volume.
            const float gain = v.mute || v.isVirtual ? 0.0f : v.volume;
            // ProcessUnit summed the unit's inputs into scratch before this call. Both buffers are
            // indexed from the start of the block, so the loop uses out and not dst.
            const DspBuffer& in = v.unit->m_Impl->scratch;
            for (size_t i = size_t(begin) * unsigned(outChannels); i < size_t(end) * unsigned(outChannels); ++i)
                out[i] = in[i] * gain;
        }
        else if (v.sound != nullptr)
        {
            Sound::Impl& sound = *v.sound;
            // Source frames for each output frame: a 22050 Hz voice at pitch 1 in a 44100 Hz mix
            // steps by 0.5.
            const double step = double(v.frequency) * double(pitch) / double(sampleRate);
            if (sound.userStream)
            {
                // Two frames more than the whole part, because interpolation reads one frame
                // ahead. Position 0.25, step 0.5 and 1024 output frames give 512 + 2 = 514.
                const size_t need = size_t(v.position + step * count) + 2;
                const bool more = PullStream(v, need);
                const size_t have = v.window.size() / unsigned(sound.channels);
                SampleView view{
                    reinterpret_cast<const uint8_t*>(v.window.data()), sound.channels, have, 0, 0, false, nullptr};
                float* target = dst;
                std::vector<float> discard;
                if (v.isVirtual)
                {
                    // A virtual stream voice is mixed into a block that is thrown away, so the
                    // stream is used up at its normal rate and the voice keeps its place.
                    discard.assign(size_t(count) * unsigned(outChannels), 0.0f);
                    target = discard.data();
                }
                const bool playing =
                    MixSample<SOUND_FORMAT_PCMFLOAT>(view, v.position, step, target, count, outChannels, v);
                // Drops the frames that were played and keeps the rest for interpolation. At
                // position 512.75 with 514 frames, 512 go, 2 stay and the position becomes 0.75.
                // The limit matters when the position has passed the last frame held.
                const size_t used = std::min(size_t(v.position), have);
                v.window.erase(v.window.begin(), v.window.begin() + ptrdiff_t(used * unsigned(sound.channels)));
                v.position -= double(used);
                // An empty window ends the voice only when the stream itself is over. If more can
                // come this is a gap, and the voice goes on with the next block.
                if (!playing && !more)
                    stopAfter = true;
            }
            else
            {
                // A count of 0 turns looping off for the block, so the last pass runs to the end
                // of the sample and not just to loopEnd.
                const bool loop = (v.mode & LOOP_NORMAL) != 0 && v.loopCount != 0;
                SampleView view{sound.data.data(),
                                sound.channels,
                                sound.frames,
                                sound.loopStart,
                                std::min(sound.loopEnd, sound.frames == 0 ? 0 : sound.frames - 1),
                                loop,
                                &v.loopCount};
                if (sound.frames == 0)
                    stopAfter = true;
                else if (v.isVirtual)
                {
                    // A virtual voice keeps its place in time without mixing.
                    v.position += step * count;
                    const uint64_t stop = loop ? view.loopEnd + 1 : view.frames;
                    if (v.position >= double(stop))
                    {
                        // Folds the position as MixSample does: in a loop over 100 to 199,
                        // position 350 becomes 100 + 250 mod 100 = 150.
                        if (loop)
                            v.position = double(view.loopStart) + std::fmod(v.position - double(view.loopStart),
                                                                            double(view.loopEnd + 1 - view.loopStart));
                        else
                            stopAfter = true;
                    }
                }
                else if (!MixFor(sound.format)(view, v.position, step, dst, count, outChannels, v))
                    stopAfter = true;
            }
        }
    }
    if (pauseAfter)
    {
        // The position is kept for a later resume. The schedule has to be cleared, or its past
        // time would pause the voice again at once.
        v.paused = true;
        v.hasPause = false;
    }
    if (stopAfter)
        FinishVoice(index);
}

namespace
{
float Dot(const VECTOR& a, const VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const VECTOR& v)
{
    return std::sqrt(Dot(v, v));
}

// The unit vector of v, or `fallback` for a zero vector.
VECTOR Unit(const VECTOR& v, const VECTOR& fallback)
{
    const float length = Length(v);
    // Written as a negated test so that a NaN length takes the fallback too.
    if (!(length > 1e-6f))
        return fallback;
    return VECTOR{v.x / length, v.y / length, v.z / length};
}

// Equal-power gains of an emitter at stereo position p (-1 left, 1 right).
void PanGains(float p, float weight, float* left, float* right)
{
    // Maps -1 to 1 onto 0 to a quarter turn. At p = 0 both gains are about 0.707, whose squares
    // add up to 1. The gains are added to what is there, so callers start from zeros and may sum
    // several emitters.
    const float angle = (std::clamp(p, -1.0f, 1.0f) + 1.0f) * float(M_PI) / 4.0f;
    *left += weight * std::cos(angle);
    *right += weight * std::sin(angle);
}
} // namespace

// Describes the voice as the listener hears it: its azimuth (0 ahead, pi/2 to the right), how much
// of its direction lies in the listener's horizontal plane, and the volume left by its cone. It
// reads shared state, so the caller must hold the lock.
System::Impl::Placement System::Impl::PlaceVoice(const Voice& v) const
{
    Placement placement;
    const VECTOR offset{v.position3D.x - listenerPosition.x, v.position3D.y - listenerPosition.y,
                        v.position3D.z - listenerPosition.z};
    const float distance = Length(offset);
    if (!(distance > 1e-6f))
        return placement; // on the listener: centred, no cone
    // Left-handed axes: right = up x forward.
    const VECTOR forward = Unit(listenerForward, VECTOR{0, 0, 1});
    const VECTOR up = Unit(listenerUp, VECTOR{0, 1, 0});
    // The fallback covers an up vector parallel to forward, whose cross product is zero and has no
    // direction.
    const VECTOR right = Unit(VECTOR{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                                     up.x * forward.y - up.y * forward.x},
                              VECTOR{1, 0, 0});
    const float x = Dot(offset, right) / distance;
    const float z = Dot(offset, forward) / distance;
    // A voice straight above has x and z of 0, so this is 0 and TargetGains pans it to the centre.
    placement.horizontal = std::sqrt(x * x + z * z);
    placement.azimuth = placement.horizontal > 1e-6f ? std::atan2(x, z) : 0.0f;
    // The cone: the angle between the voice's orientation and its way to
    // the listener, as a full angle against the cone's angles.
    const float coneLength = Length(v.coneOrientation);
    if (v.coneInside < 360.0f && coneLength > 1e-6f)
    {
        // offset runs from the listener to the voice, so the minus turns it into the way back. A
        // listener 45 degrees off the axis gives a full angle of 90. With angles 60 inside and 120
        // outside and an outside volume of 0.2, the cone gives 1 - 0.8 * 30 / 60 = 0.6.
        const float cosine = -Dot(offset, v.coneOrientation) / (distance * coneLength);
        const float angle = 2.0f * std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / float(M_PI);
        // With the outer angle tested first, the division below runs only for an angle between the
        // two, so its divisor is above 0.
        if (angle >= v.coneOutside)
            placement.cone = v.coneOutsideVolume;
        else if (angle > v.coneInside)
            placement.cone =
                1.0f + (v.coneOutsideVolume - 1.0f) * (angle - v.coneInside) / (v.coneOutside - v.coneInside);
    }
    return placement;
}

// Fills the gain of each source channel into each output from volume, mute, pan and, for a 3D
// voice, its placement. panLevel blends the two parts: 0 gives the 2D one alone, 1 the 3D one
// alone. The voice is not changed here; ApplyVoiceGains decides how the result takes hold.
void System::Impl::TargetGains(const Voice& v, float gains[kMaxInputChannels][kMaxOutputChannels]) const
{
    for (int c = 0; c < kMaxInputChannels; ++c)
        for (int o = 0; o < kMaxOutputChannels; ++o)
            gains[c][o] = 0.0f;
    float volume = v.mute ? 0.0f : v.volume;
    const bool is3D = (v.mode & MODE_3D) != 0;
    const float level = is3D ? v.panLevel : 0.0f;
    const Placement placement = is3D ? PlaceVoice(v) : Placement{};
    // Rolloff and cone count only as far as panLevel: a rolloff of 0.5 at panLevel 0.5 gives 1 -
    // 0.5 * 0.5 = 0.75.
    if (is3D)
        volume *= (1.0f + (v.rolloff - 1.0f) * level) * (1.0f + (placement.cone - 1.0f) * level);
    // A played unit has no sound to ask and is taken to be as wide as the output.
    const int inChannels = std::min(v.sound != nullptr ? v.sound->channels : outChannels, kMaxInputChannels);
    if (outChannels == 1)
    {
        // With a single speaker the channels are averaged, and pan and direction have no effect.
        for (int c = 0; c < inChannels; ++c)
            gains[c][0] = volume / float(inChannels);
        return;
    }
    // The 2D part: a mono voice panned at equal power, other voices
    // channel to channel with the far side turned down.
    if (inChannels == 1)
    {
        PanGains(v.pan, 1.0f - level, &gains[0][0], &gains[0][1]);
    }
    else
    {
        // Only the far side is lowered: pan 0.25 gives left 0.75 and right 1. Channels after the
        // second are not touched by pan.
        const float left = v.pan > 0.0f ? 1.0f - v.pan : 1.0f;
        const float right = v.pan < 0.0f ? 1.0f + v.pan : 1.0f;
        for (int c = 0; c < inChannels && c < outChannels; ++c)
            gains[c][c] = (1.0f - level) * (c == 0 ? left : (c == 1 ? right : 1.0f));
    }
    // The 3D part: the voice's channels are emitters spread evenly over the
    // spread angle around its direction (a mono voice as two halves), each
    // panned by where it falls left or right of the listener.
    if (level > 0.0f)
    {
        const float spread = v.spread * float(M_PI) / 180.0f;
        float pans[kMaxInputChannels][2] = {};
        float sums[2] = {0.0f, 0.0f};
        for (int c = 0; c < inChannels; ++c)
        {
            const int emitters = inChannels == 1 ? 2 : 1;
            for (int e = 0; e < emitters; ++e)
            {
                const int slot = inChannels == 1 ? e : c;
                const int slots = inChannels == 1 ? 2 : inChannels;
                // Spreads the emitters from minus half the spread to plus half. A stereo voice at
                // 60 degrees has them at -30 and +30. There are at least two slots here, so the
                // divisor is not 0.
                const float offset = spread * (float(slot) / float(slots - 1) - 0.5f);
                const float p = std::sin(placement.azimuth + offset) * placement.horizontal;
                PanGains(p, 1.0f / float(emitters), &pans[c][0], &pans[c][1]);
            }
            sums[0] += pans[c][0], sums[1] += pans[c][1];
        }
        // The spread keeps the power: channels that carry the same sound
        // reach the two speakers together with the power the 2D mix gives
        // them (one for a mono voice, one per channel it routes), wherever
        // the emitters fall, so a stereo voice gathered at one point is no
        // louder than in 2D.
        const float flat = inChannels == 1 ? 1.0f : float(std::min(inChannels, outChannels));
        const float power = sums[0] * sums[0] + sums[1] * sums[1];
        // A stereo voice gathered straight ahead has pans of 0.707 throughout, so both sums are
        // 1.414 and the power is 4. With flat 2 the scale is 0.707 and each gain 0.5, so two equal
        // channels reach each speaker at 1, as in 2D. The test avoids dividing by zero.
        const float scale = power > 1e-12f ? level * std::sqrt(flat / power) : 0.0f;
        // The 3D part goes to the first two outputs only and is added to the 2D part already
        // there.
        for (int c = 0; c < inChannels; ++c)
            for (int o = 0; o < 2; ++o)
                gains[c][o] += scale * pans[c][o];
    }
    for (int c = 0; c < inChannels; ++c)
        for (int o = 0; o < outChannels && o < kMaxOutputChannels; ++o)
            gains[c][o] *= volume;
}

// Gives the voice new gains without a click: MixSample moves from rampFrom to gains over
// kVolumeRampFrames frames. The caller must hold the lock, since the mixer reads both tables.
void System::Impl::ApplyVoiceGains(Voice& v)
{
    float target[kMaxInputChannels][kMaxOutputChannels];
    TargetGains(v, target);
    // Unchanged gains leave a running ramp alone. update comes here for every 3D voice, and
    // starting the ramp over each time could keep it from finishing.
    if (std::memcmp(target, v.gains, sizeof(target)) == 0)
        return;
    if (!v.mixedOnce)
    {
        // Before the first mixed block a change applies at once.
        std::memcpy(v.gains, target, sizeof(target));
        v.rampLeft = 0;
        return;
    }
    // The ramp starts where the voice is now.
    const float t = v.rampLeft > 0 ? float(kVolumeRampFrames - v.rampLeft) / float(kVolumeRampFrames) : 1.0f;
    // A ramp cut short goes on from where it was: half way from 0 to 1, rampFrom becomes 0.5. With
    // no ramp running t is 1 and rampFrom becomes the old gains. This has to be done before gains
    // is overwritten.
    for (int c = 0; c < kMaxInputChannels; ++c)
        for (int o = 0; o < kMaxOutputChannels; ++o)
            v.rampFrom[c][o] = v.rampFrom[c][o] + (v.gains[c][o] - v.rampFrom[c][o]) * t;
    std::memcpy(v.gains, target, sizeof(target));
    v.rampLeft = kVolumeRampFrames;
}

// Ranks the voices in use and lets the first softwareChannels of them be heard; the rest turn
// virtual. Only a change is queued for a callback, so a voice that keeps its state is not reported
// again.
void System::Impl::SelectVirtualVoices()
{
    std::vector<int> order;
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].used && !voices[i].finished)
            order.push_back(int(i));
    // An estimate for ranking only: volume, rolloff and the groups count, while pan and cone do
    // not. A paused voice is ranked like the others and can hold a place.
    auto audibility = [this](const Voice& v)
    {
        float a = v.mute ? 0.0f : v.volume;
        if ((v.mode & MODE_3D) != 0)
            a *= 1.0f + (v.rolloff - 1.0f) * v.panLevel;
        for (ChannelGroup::Impl* g = v.group; g != nullptr; g = g->parent)
            a *= g->mute ? 0.0f : g->volume * g->audibility;
        return a;
    };
    // The lower priority number wins, then the louder voice. With two places, voices at priority 0
    // and loudness 0.1, 128 and 0.5, 128 and 0.9 leave the middle one virtual. The stable sort
    // keeps equal voices in slot order, so they do not swap places from one update to the next.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     {
                         const Voice& va = voices[size_t(a)];
                         const Voice& vb = voices[size_t(b)];
                         if (va.priority != vb.priority)
                             return va.priority < vb.priority;
                         return audibility(va) > audibility(vb);
                     });
    for (size_t rank = 0; rank < order.size(); ++rank)
    {
        Voice& v = voices[size_t(order[rank])];
        const bool makeVirtual = int(rank) >= softwareChannels;
        if (makeVirtual != v.isVirtual)
        {
            v.isVirtual = makeVirtual;
            // Type 2 marks a return from virtual (reported as type 1, data 0).
            pending.push_back(
                {uint32_t(order[rank]) | v.generation << 16, makeVirtual ? int(CHANNEL_CALLBACKTYPE_VIRTUALVOICE) : 2});
        }
    }
}

// Marks the voice as ended and queues its END callback, once at most. The slot is not freed here,
// as this runs inside the mix and the callback must still find the voice; update frees it
// afterwards.
void System::Impl::FinishVoice(int index)
{
    Voice& v = voices[size_t(index)];
    if (!v.used || v.finished)
        return;
    v.finished = true;
    pending.push_back({uint32_t(index) | v.generation << 16, CHANNEL_CALLBACKTYPE_END});
}

// Gives the slot back under a new generation, which makes old handles to it fail in Find. The
// caller must hold the lock.
void System::Impl::FreeVoice(int index)
{
    Voice& v = voices[size_t(index)];
    if (!v.used)
        return;
    // Cleared only if the sound still names this slot, so a newer voice of the same sound is not
    // forgotten.
    if (v.sound != nullptr && v.sound->playingVoice == index)
        v.sound->playingVoice = -1;
    if (v.unit != nullptr)
        DeleteUnit(v.unit);
    // Kept aside because the reset below wipes it. The generation has 16 bits in a handle and
    // passes over 0: after 0xFFFF comes 1.
    const uint32_t generation = (v.generation + 1) & 0xFFFF;
    v = Voice{};
    v.generation = generation == 0 ? 1 : generation;
    // Callbacks still queued for this slot are dropped, as the voice they speak of is gone.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [index](const PendingCallback& p) { return int(p.handle & 0xFFFF) == index; }),
                  pending.end());
}

// Gives the voice of a handle, or null when its slot is free or used by a later generation. Handle
// 0x00020005 finds slot 5 only while that slot is in generation 2. The pointer is good only while
// the caller holds the lock.
Voice* System::Impl::Find(uint32_t handle)
{
    const uint32_t index = handle & 0xFFFF;
    if (index >= voices.size())
        return nullptr;
    Voice& v = voices[index];
    return v.used && v.generation == (handle >> 16) ? &v : nullptr;
}

// ---------------------------------------------------------------------------
// User streams

void System::Impl::StartStreamer()
{
    std::lock_guard<std::mutex> guard(streamMutex);
    // One thread serves all streams; a joinable one is already running, so later streams just join
    // its list.
    if (streamer.joinable())
        return;
    // Reset here because StopStreamer leaves it set, and a new thread would otherwise end at once.
    stopStreamer = false;
    streamer = std::thread([this] { StreamLoop(); });
}

// Ends the stream thread and forgets the streams. The flag is set under the mutex, so the loop
// cannot miss it between its test and its wait. The join happens with the mutex free, because the
// loop needs it to get out of that wait.
void System::Impl::StopStreamer()
{
    {
        std::lock_guard<std::mutex> guard(streamMutex);
        stopStreamer = true;
    }
    streamWake.notify_all();
    if (streamer.joinable())
        streamer.join();
    std::lock_guard<std::mutex> guard(streamMutex);
    streams.clear();
}

// Keeps the ring of each user stream filled. streamMutex is held all the time except in the wait,
// also during the read callback, so taking it elsewhere is enough to know that no callback is
// running.
void System::Impl::StreamLoop()
{
    std::vector<uint8_t> block;
    std::unique_lock<std::mutex> guard(streamMutex);
    while (!stopStreamer)
    {
        for (Sound::Impl* s : streams)
        {
            const size_t bytes = size_t(s->decodeFrames) * s->FrameBytes();
            for (;;)
            {
                {
                    std::lock_guard<std::mutex> ring(s->ringMutex);
                    // ringWrite and ringRead only ever grow, so their difference is the number of
                    // bytes unread, and the modulo is applied on access. A 16384-byte ring with
                    // 12288 unread still has room for one block of 4096; with one byte more it has
                    // not.
                    if (s->readFailed || s->ring.size() - (s->ringWrite - s->ringRead) < bytes)
                        break;
                }
                // Zeroed first, so a callback that fills only part of the block leaves zeros in
                // the rest. ringMutex is free during the call, and the mixer can go on draining
                // the ring.
                block.assign(bytes, 0);
                const RESULT result = s->pcmRead(s->handle, block.data(), unsigned(bytes));
                std::lock_guard<std::mutex> ring(s->ringMutex);
                if (result != OK)
                    s->readFailed = true;
                else
                {
                    const size_t capacity = s->ring.size();
                    for (size_t i = 0; i < bytes; ++i)
                        s->ring[(s->ringWrite + i) % capacity] = block[i];
                    s->ringWrite += bytes;
                }
                // Wakes a mix waiting in PullStream, after a failed read too, so that it does not
                // wait for data that will not come.
                s->ringChanged.notify_all();
            }
        }
        // The short wait also works as a poll, so space freed in the ring is noticed even without
        // a wake-up.
        streamWake.wait_for(guard, std::chrono::milliseconds(5));
    }
}

// Moves frames from the sound's ring into the voice's window as floats until framesWanted are
// there. False means that the stream has nothing more to give; true means that more may come, even
// if the window is still short. The read place belongs to the sound and not to the voice, so two
// voices would take frames from each other.
bool System::Impl::PullStream(Voice& v, size_t framesWanted)
{
    Sound::Impl& s = *v.sound;
    const unsigned frameBytes = s.FrameBytes();
    const size_t channels = size_t(s.channels);
    std::unique_lock<std::mutex> ring(s.ringMutex);
    while (v.window.size() / channels < framesWanted)
    {
        // A stream with a length ends once all its frames were taken, whatever else the ring
        // holds.
        if (!s.unbounded && v.streamConsumed >= s.frames)
            return false;
        uint64_t available = (s.ringWrite - s.ringRead) / frameBytes;
        if (available == 0)
        {
            if (s.readFailed)
                return false;
            // The streamer is woken first, so the wait below has something to wait for. wait_for
            // lets go of ringMutex, which the streamer needs to write.
            streamWake.notify_all();
            // A non-real-time mix waits for the stream; a real-time one plays
            // what it has.
            if (RealTime() || !s.ringChanged.wait_for(ring, std::chrono::seconds(2),
                                                      [&] { return s.ringWrite > s.ringRead || s.readFailed; }))
                return true;
            continue;
        }
        uint64_t take = std::min<uint64_t>(available, framesWanted - v.window.size() / channels);
        // Keeps the window from taking frames beyond the stream's length. With 1000 frames, 900
        // consumed and 512 available, 100 are taken.
        if (!s.unbounded)
            take = std::min<uint64_t>(take, s.frames - v.streamConsumed);
        const size_t capacity = s.ring.size();
        uint8_t value[4];
        const unsigned bpv = BytesPerValue(s.format);
        for (uint64_t f = 0; f < take * channels; ++f)
        {
            // A value may lie across the end of the ring, so it is gathered byte by byte before
            // ValueAt reads it in one piece.
            for (unsigned b = 0; b < bpv; ++b)
                value[b] = s.ring[(s.ringRead + b) % capacity];
            s.ringRead += bpv;
            v.window.push_back(ValueAt(value, s.format));
        }
        v.streamConsumed += take;
    }
    // Space was freed, so the streamer is told to fill it without waiting out its pause.
    streamWake.notify_all();
    return s.unbounded || v.streamConsumed < s.frames;
}
} // namespace FMOD
