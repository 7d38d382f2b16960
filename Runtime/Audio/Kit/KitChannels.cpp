// Playing sounds and DSP units on voices, and the channels that address them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitDecode.h"
#include "Runtime/Audio/Kit/KitGraph.h"

namespace FMOD
{
// ---------------------------------------------------------------------------
// Playing

namespace
{
// Both play calls end here, with either a sound or a source unit and the other null. The voice is
// filled in and wired into the graph before the channel is written, so a play that fails leaves
// the caller's channel as it was.
RESULT StartVoice(System* system, int channelid, Sound::Impl* sound, DSP* source, bool paused, Channel* channel)
{
    System::Impl& s = *system->m_Impl;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    Lock lock(s.lock);
    // The old voice goes before the search below, so its slot can be taken again when the others
    // are busy. A handle that Find no longer knows frees nothing.
    if (channelid == CHANNEL_REUSE && channel != nullptr && channel->m_System == system)
        if (Voice* old = s.Find(channel->m_Handle))
            s.FreeVoice(int(old - s.voices.data()));
    // A stream feeds one voice: a new play replaces the old one.
    if (sound != nullptr && sound->userStream && sound->playingVoice >= 0)
        s.FreeVoice(sound->playingVoice);
    int index = -1;
    for (size_t i = 0; i < s.voices.size(); ++i)
        if (!s.voices[i].used)
        {
            index = int(i);
            break;
        }
    // No playing voice is pushed out here, whatever its priority: with no free slot the play
    // fails.
    if (index < 0)
        return ERR_CHANNEL_ALLOC;
    Voice& v = s.voices[size_t(index)];
    v.used = true;
    v.sound = sound;
    v.source = source;
    v.paused = paused;
    v.group = s.master->m_Impl;
    // The sound's defaults are copied into the voice, so the channel's setters change this voice
    // alone and leave the sound untouched. A played unit has no defaults and runs at the system's
    // own rate.
    if (sound != nullptr)
    {
        v.frequency = sound->defaultFrequency;
        v.volume = sound->defaultVolume;
        v.pan = sound->defaultPan;
        v.priority = sound->defaultPriority;
        v.mode = sound->mode;
        if (sound->userStream)
            sound->playingVoice = index;
    }
    else
        v.frequency = float(s.sampleRate);
    v.unit = s.NewUnit(DSP_TYPE_UNKNOWN);
    v.unit->m_Impl->voice = index;
    // The mark makes DSP::release and DSP::remove refuse this unit, which belongs to its voice.
    v.unit->m_Impl->kitOwned = true;
    if (source != nullptr)
        Connect(v.unit, source, 1.0f, nullptr);
    // Connect takes the receiving unit first. Audio thus runs from the source unit, if there is
    // one, through the voice's unit and on to the group's input.
    Connect(v.group->input, v.unit, 1.0f, nullptr);
    s.ApplyVoiceGains(v);
    s.SelectVirtualVoices();
    if (channel != nullptr)
    {
        channel->m_System = system;
        // The slot sits in the low 16 bits and the generation above it: slot 5 with generation 3
        // gives 0x00030005. Channel::stop masks with 0xFFFF to get the slot back, so the two
        // layouts must stay the same.
        channel->m_Handle = uint32_t(index) | v.generation << 16;
    }
    return OK;
}
} // namespace

// A sound that failed to open gives ERR_FILE_BAD, while one in some other unfinished state gives
// ERR_NOT_READY, so the caller can tell a lost sound from one to try again.
RESULT System::playSound(int channelid, Sound* sound, bool paused, Channel* channel)
{
    if (sound == nullptr || sound->m_Impl == nullptr)
        return ERR_INVALID_PARAM;
    if (sound->m_Impl->openState == OPENSTATE_ERROR)
        return ERR_FILE_BAD;
    if (sound->m_Impl->openState != OPENSTATE_READY)
        return ERR_NOT_READY;
    return StartVoice(this, channelid, sound->m_Impl, nullptr, paused, channel);
}

// Without a sound the voice has no frames of its own, so Channel::setPosition hands the position
// to the unit.
RESULT System::playDSP(int channelid, DSP* dsp, bool paused, Channel* channel)
{
    if (dsp == nullptr || dsp->m_Impl == nullptr)
        return ERR_INVALID_PARAM;
    return StartVoice(this, channelid, nullptr, dsp, paused, channel);
}

// ---------------------------------------------------------------------------
// Channels

RESULT Channel::stop()
{
    // The callback is copied out of the voice because v is not used again after this block. What
    // the callback does may free the voice, so the code below looks it up afresh by its handle.
    CHANNEL_CALLBACK callback = nullptr;
    {
        KIT_VOICE();
        v->finished = true;
        callback = v->callback;
        // Reports still queued for this handle are dropped, so none of them follows the end report
        // sent below.
        s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                       [this](const PendingCallback& p) { return p.handle == m_Handle; }),
                        s.pending.end());
    }
    // The end report comes before stop returns. Its receiver may free the
    // handle this was called on, so the rest works on a copy.
    Channel self = *this;
    if (callback != nullptr)
        callback(&self, CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    System::Impl& s = *self.m_System->m_Impl;
    Lock lock(s.lock);
    // The callback may already have stopped the channel. Find then gives null and the slot is not
    // freed a second time, nor taken from a new owner.
    if (s.Find(self.m_Handle) != nullptr)
        s.FreeVoice(int(self.m_Handle & 0xFFFF));
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    KIT_VOICE();
    v->paused = paused;
    return OK;
}

RESULT Channel::setVolume(float volume)
{
    // A NaN would pass through std::clamp unchanged, since its comparisons are all false, so bad
    // floats are refused before the clamp.
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    // An out-of-range volume is no error: 1.5 is stored as 1.0 and the call returns OK. The gains
    // are worked out again from the stored value.
    v->volume = std::clamp(volume, 0.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::setFrequency(float frequency)
{
    if (IsBad(frequency))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    // Negative rates become 0, so a voice is not played backwards this way. The ceiling is four
    // times the highest sample rate the decoders accept.
    v->frequency = std::clamp(frequency, 0.0f, float(kMaxFrequency) * 4.0f);
    return OK;
}

RESULT Channel::setPan(float pan)
{
    if (IsBad(pan))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->pan = std::clamp(pan, -1.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::setMute(bool mute)
{
    KIT_VOICE();
    v->mute = mute;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::setPriority(int priority)
{
    // Unlike volume and pan, a priority outside 0 to 256 is refused and the old one stays.
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    KIT_VOICE();
    v->priority = priority;
    return OK;
}

// The position is first turned into a frame number in the sound's own rate and frame size. A
// stream then has its buffers emptied and its source moved, while a sound in memory just gets a
// new read position.
RESULT Channel::setPosition(unsigned int position, unsigned postype)
{
    KIT_VOICE();
    if (v->sound == nullptr)
    {
        // A played unit is told the position.
        DSP::Impl& unit = *v->source->m_Impl;
        if (postype != TIMEUNIT_PCM)
            return ERR_INVALID_PARAM;
        // A unit with no setposition callback accepts the call, and nothing moves.
        return unit.description.setposition != nullptr ? unit.description.setposition(&unit.state, position) : OK;
    }
    Sound::Impl& sound = *v->sound;
    uint64_t frame = 0;
    switch (postype)
    {
    case TIMEUNIT_PCM:
        frame = position;
        break;
    case TIMEUNIT_MS:
        // The product needs 64 bits: 100000 ms at 48000 Hz is 4800000000 before the division, past
        // the 32-bit range. The result is frame 4800000.
        frame = uint64_t(position) * unsigned(sound.frequency) / 1000;
        break;
    case TIMEUNIT_PCMBYTES:
        // Byte offsets round down to a whole frame: with 4-byte frames, byte 10 lands in frame 2.
        frame = sound.FrameBytes() != 0 ? position / sound.FrameBytes() : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    if (sound.userStream)
    {
        // An unbounded stream has no length to hold the frame against, so any frame is passed on
        // to its callback.
        if (!sound.unbounded && frame >= sound.frames)
            return ERR_INVALID_POSITION;
        {
            // streamMutex is taken before ringMutex, and other code that needs both must keep that
            // order. Holding them over the reset and the callback keeps a fill that takes either
            // lock from putting old samples into the emptied ring.
            std::lock_guard<std::mutex> guard(s.streamMutex);
            std::lock_guard<std::mutex> ring(sound.ringMutex);
            // Equal read and write marks mean an empty ring. The failure flag is cleared as well,
            // so an earlier failed read does not hold back the new position.
            sound.ringRead = sound.ringWrite = 0;
            sound.readFailed = false;
            if (sound.pcmSetPosition != nullptr)
                sound.pcmSetPosition(sound.handle, 0, unsigned(frame), TIMEUNIT_PCM);
        }
        // Samples already taken from the ring are old too. With the window empty and position 0,
        // getPosition works out to streamConsumed alone, which is the frame just sought.
        v->window.clear();
        v->streamConsumed = frame;
        v->position = 0;
        // The ring is empty now, so whoever waits to fill it is woken at once.
        s.streamWake.notify_all();
        return OK;
    }
    // The last valid frame is frames - 1, so a sound with no frames refuses even position 0.
    if (frame >= sound.frames)
        return ERR_INVALID_POSITION;
    v->position = double(frame);
    return OK;
}

RESULT Channel::getPosition(unsigned int* position, unsigned postype)
{
    KIT_VOICE();
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    double frame = v->position;
    // streamConsumed counts the frames moved into the window, not those played. With 5000
    // consumed, 2048 stereo values (1024 frames) in the window and position 100.5, the playing
    // frame is 5000 - 1024 + 100.5 = 4076.5, reported as 4076.
    if (v->sound != nullptr && v->sound->userStream)
        frame = double(v->streamConsumed) - double(v->window.size() / unsigned(v->sound->channels)) + v->position;
    // Time is measured at the sound's own rate, not the voice's, so setFrequency does not change
    // what a millisecond means: frame 4410 of a 44100 Hz sound is always 100 ms.
    const int frequency = v->sound != nullptr ? v->sound->frequency : s.sampleRate;
    switch (postype)
    {
    case TIMEUNIT_PCM:
        *position = unsigned(frame);
        break;
    case TIMEUNIT_MS:
        *position = unsigned(frame * 1000.0 / frequency);
        break;
    // The fraction is dropped before the product, so the answer falls on the start of a frame. A
    // voice without a sound counts 4 bytes a frame.
    case TIMEUNIT_PCMBYTES:
        *position = unsigned(uint64_t(frame) * (v->sound ? v->sound->FrameBytes() : 4u));
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    return OK;
}

RESULT Channel::setDelay(int delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_VOICE();
    // The halves join into one 64-bit clock: high 1 and low 2 give 4294967298. A clock of 0
    // removes the delay instead of setting one for time zero.
    const uint64_t clock = uint64_t(delayhi) << 32 | delaylo;
    const bool set = clock != 0;
    switch (delaytype)
    {
    case DELAYTYPE_DSPCLOCK_START:
        v->hasStart = set;
        v->startClock = clock;
        break;
    case DELAYTYPE_DSPCLOCK_END:
        v->hasEnd = set;
        v->endClock = clock;
        break;
    case DELAYTYPE_DSPCLOCK_PAUSE:
        v->hasPause = set;
        v->pauseClock = clock;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    return OK;
}

RESULT Channel::getDelay(int delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_VOICE();
    // A delay that is not set reads back as 0, the same value that clears it in setDelay, so a
    // pair read here can be handed back unchanged.
    uint64_t clock = 0;
    switch (delaytype)
    {
    case DELAYTYPE_DSPCLOCK_START:
        clock = v->hasStart ? v->startClock : 0;
        break;
    case DELAYTYPE_DSPCLOCK_END:
        clock = v->hasEnd ? v->endClock : 0;
        break;
    case DELAYTYPE_DSPCLOCK_PAUSE:
        clock = v->hasPause ? v->pauseClock : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    if (delayhi != nullptr)
        *delayhi = unsigned(clock >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(clock);
    return OK;
}

RESULT Channel::setLoopCount(int loopcount)
{
    KIT_VOICE();
    v->loopCount = loopcount;
    return OK;
}

RESULT Channel::setMode(unsigned mode)
{
    KIT_VOICE();
    // Each group of flags changes only when the call names one of its flags:
    // a loop change keeps the voice 3D.
    const unsigned loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    const unsigned spaceBits = MODE_2D | MODE_3D;
    if ((mode & loopBits) != 0)
        v->mode = (v->mode & ~loopBits) | (mode & loopBits);
    // One space flag replaces the other, so the voice never holds both from this call; if the call
    // names both, 2D wins. Flags outside the two groups are ignored.
    if ((mode & spaceBits) != 0)
        v->mode = (v->mode & ~spaceBits) | ((mode & MODE_2D) != 0 ? unsigned(MODE_2D) : unsigned(MODE_3D));
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    KIT_VOICE();
    ChannelGroup::Impl* target = group != nullptr ? group->m_Impl : s.master->m_Impl;
    // Unlink erases from the unit's own output list, so the loop walks a copy. The old links go
    // before the new one is made, or the voice would be heard through both groups. Its inputs
    // stay, and so a played unit remains attached.
    for (DSPConnection* c : std::vector<DSPConnection*>(v->unit->m_Impl->outputs))
        Unlink(c);
    v->group = target;
    Connect(target->input, v->unit, 1.0f, nullptr);
    return OK;
}

RESULT Channel::setCallback(CHANNEL_CALLBACK callback)
{
    KIT_VOICE();
    v->callback = callback;
    return OK;
}

RESULT Channel::setUserData(void* userdata)
{
    KIT_VOICE();
    v->userData = userdata;
    return OK;
}

RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    KIT_VOICE();
    if ((v->mode & MODE_3D) == 0)
        return ERR_NEEDS_3D;
    // Either pointer may be null, which leaves that value as it was.
    if (pos != nullptr)
    {
        if (IsBad(pos->x) || IsBad(pos->y) || IsBad(pos->z))
            return ERR_INVALID_FLOAT;
        v->position3D = *pos;
    }
    if (vel != nullptr)
    {
        if (IsBad(vel->x) || IsBad(vel->y) || IsBad(vel->z))
            return ERR_INVALID_FLOAT;
        v->velocity3D = *vel;
    }
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    if (IsBad(mindistance) || IsBad(maxdistance))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    // Equal distances are allowed, and so is a minimum of 0; a maximum below the minimum is
    // refused and both old values stay.
    if (mindistance < 0 || maxdistance < mindistance)
        return ERR_INVALID_PARAM;
    v->minDistance = mindistance;
    v->maxDistance = maxdistance;
    return OK;
}

RESULT Channel::set3DPanLevel(float level)
{
    if (IsBad(level))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->panLevel = std::clamp(level, 0.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    if (IsBad(level))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    KIT_VOICE();
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    if (IsBad(orientation->x) || IsBad(orientation->y) || IsBad(orientation->z))
        return ERR_INVALID_FLOAT;
    v->coneOrientation = *orientation;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    if (IsBad(insideconeangle) || IsBad(outsideconeangle) || IsBad(outsidevolume))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    // The rule is 0 <= inside <= outside <= 360, with a volume from 0 to 1. All three are checked
    // before any is stored, so the voice never holds a mixed set: inside 90 with outside 60
    // changes nothing.
    if (insideconeangle < 0 || insideconeangle > outsideconeangle || outsideconeangle > 360 || outsidevolume < 0 ||
        outsidevolume > 1)
        return ERR_INVALID_PARAM;
    v->coneInside = insideconeangle;
    v->coneOutside = outsideconeangle;
    v->coneOutsideVolume = outsidevolume;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    KIT_VOICE();
    if (insideconeangle != nullptr)
        *insideconeangle = v->coneInside;
    if (outsideconeangle != nullptr)
        *outsideconeangle = v->coneOutside;
    if (outsidevolume != nullptr)
        *outsidevolume = v->coneOutsideVolume;
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    if (IsBad(angle))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    if (angle < 0 || angle > 360)
        return ERR_INVALID_PARAM;
    v->spread = angle;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* prop)
{
    KIT_VOICE();
    if (prop == nullptr)
        return ERR_INVALID_PARAM;
    // The whole struct is copied, so the caller need not keep its own.
    v->reverb = *prop;
    return OK;
}

} // namespace FMOD
