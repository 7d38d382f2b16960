/*
 * Manages playing voices and the counted handles that refer to them. A SoundChannel holds a shared
 * record whose target is the voice; the voice clears that target when it dies, so handles may
 * outlive it. Setters store their value in the voice's parameter buffer, and either mark it for
 * later or send it at once, depending on whether an FMOD channel is bound. SetFMODChannel binds
 * one, hooks up the callback and sends what was buffered. The voice's life normally ends in
 * FMODChannelCallback, which deletes it when FMOD reports the end, including from inside Stop.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

// References.

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    // A null instance, or one without a record, gives a handle that refers to no voice.
    if (instance != nullptr && instance->m_Ref != nullptr)
    {
        m_Ref = instance->m_Ref;
        m_Ref->Retain();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Ref(other.m_Ref)
{
    if (m_Ref != nullptr)
        m_Ref->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Handles to the same voice share one record, so this covers self-assignment as well as
    // copying between two handles of one voice.
    if (m_Ref == other.m_Ref)
        return *this;
    // Retained before the old record is released, so the new one stays alive whatever that release
    // sets off.
    if (other.m_Ref != nullptr)
        other.m_Ref->Retain();
    if (m_Ref != nullptr)
        m_Ref->Release();
    m_Ref = other.m_Ref;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Ref != nullptr)
        m_Ref->Release();
}

// Gives null for an empty handle and also once the voice has been deleted, because the destructor
// clears the record's target. A pointer taken from here must not be kept across calls that can end
// the voice.
SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Ref != nullptr ? static_cast<SoundChannelInstance*>(m_Ref->target) : nullptr;
}

// The result can be null, so a caller that cannot be sure the voice still lives has to test
// GetInstance first.
SoundChannelInstance* SoundChannel::operator->() const
{
    CheckMainThread("class SoundChannelInstance *__thiscall SoundChannel::operator ->(void) const");
    return GetInstance();
}

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    CheckMainThread("class SoundChannel __cdecl SoundChannel::Create(const class SoundHandle &,bool)");
    // The handle counts the shared record, not the voice: dropping it does not stop or delete the
    // voice. If the allocation gives null, the result is an empty handle.
    SoundChannelInstance* instance = NewLabelled<SoundChannelInstance>(kMemAudio, handle, paused);
    return SoundChannel(instance);
}

// The voice.

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Paused(paused), m_SoundHandle(handle)
{
    // The address of this member is what FMOD later carries as user data, and the callbacks
    // resolve it back to the voice. The voice must therefore stay at one address while it is
    // bound.
    m_UserData.Set(this);
    // Each list node knows its voice, so a walk over a list can get from the node to the voice.
    m_ChannelsNode.owner = this;
    m_PendingNode.owner = this;
    m_AllNode.owner = this;
    m_Ref = WeakInstanceRef::Create(this);
    // Without a sound manager the voice exists but is on no list.
    if (SoundManager* manager = GetSoundManager())
        manager->GetAllChannels().PushBack(m_AllNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The source is told while the voice's members are still intact. The owner is cleared first,
    // so anything the call leads back to sees a voice that is already detached.
    if (m_OwnerSource != nullptr)
    {
        AudioSource* source = m_OwnerSource;
        m_OwnerSource = nullptr;
        source->OnChannelEnded(this);
    }
    m_ChannelsNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_AllNode.RemoveFromList();
    if (m_Ref != nullptr)
    {
        // Other handles may still hold the record. Clearing the target before dropping the voice's
        // own count makes them read null instead of a pointer to freed memory.
        m_Ref->target = nullptr;
        m_Ref->Release();
        m_Ref = nullptr;
    }
    m_SoundHandle.Release();
}

// Binds the voice to a channel or, with null, unbinds it so that setters buffer again.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    CheckMainThread("void __thiscall SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    if (channel == nullptr)
    {
        m_FMODChannel = nullptr;
        return;
    }
    // The channel object is copied into the voice and m_FMODChannel points at that copy, so the
    // caller's object need not outlive the call. A non-null m_FMODChannel is the test for "bound"
    // throughout.
    m_ChannelHandle = *channel;
    m_FMODChannel = &m_ChannelHandle;
    FMOD::Channel* fmodchannel = m_FMODChannel;
    // The user data goes in before the callback, so that a callback can find its voice from the
    // first call on.
    CheckFMODResult(fmodchannel->setUserData(&m_UserData));
    CheckFMODResult(fmodchannel->setCallback(FMODChannelCallback));
    // The channel's own rate is read before anything changes it; UpdatePitch multiplies this
    // value, and reading it after a pitch change would apply the pitch twice.
    CheckFMODResult(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

// While unbound this does nothing and the marks stay for a later bind. After sending, the source
// looks again at which effects need to run.
void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckMainThread("void __thiscall SoundChannelInstance::ApplyBufferedParameters(void)");
    if (m_FMODChannel == nullptr)
        return;
    SendBuffered(*m_FMODChannel);
    if (m_OwnerSource != nullptr)
        m_OwnerSource->RefreshEffectActivity();
}

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // A null channel leaves the buffer and its marks as they are.
    CheckMainThread("void __thiscall SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
    if (channel != nullptr)
        Send(*channel);
}

// Setters: buffered while unbound, sent at once when bound.

#define SORVI_CHANNEL_SETTER(bit, call, text)                                                                          \
    if (m_FMODChannel == nullptr)                                                                                      \
    {                                                                                                                  \
        m_Parameters.Mark(bit);                                                                                        \
        return FMOD::OK;                                                                                               \
    }                                                                                                                  \
    m_Parameters.dirty &= ~(bit);                                                                                      \
    {                                                                                                                  \
        const FMOD::RESULT result = (call);                                                                            \
        CheckFMODResultImpl(result, __FILE__, __LINE__, text);                                                         \
        return result;                                                                                                 \
    }

// Either pointer may be null, which keeps the stored value of that part. Position and velocity
// have separate marks, so this does not go through the setter macro, which handles one bit.
FMOD::RESULT SoundChannelInstance::set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *,const "
                    "FMOD_VECTOR *)");
    if (pos != nullptr)
        m_Parameters.pos = *pos;
    if (vel != nullptr)
        m_Parameters.vel = *vel;
    if (m_FMODChannel == nullptr)
    {
        // Only the parts really given are marked, so an untouched default is not sent at binding.
        if (pos != nullptr)
            m_Parameters.Mark(ParameterBuffer::kPosition);
        if (vel != nullptr)
            m_Parameters.Mark(ParameterBuffer::kVelocity);
        return FMOD::OK;
    }
    m_Parameters.dirty &= ~(ParameterBuffer::kPosition | ParameterBuffer::kVelocity);
    const FMOD::RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    CheckFMODResultImpl(result, __FILE__, __LINE__, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

FMOD::RESULT SoundChannelInstance::set3DConeOrientation(const FMOD::VECTOR* orientation)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    // A null orientation keeps the stored one, and the call below sends the stored copy, so FMOD
    // is never handed the null pointer here.
    if (orientation != nullptr)
        m_Parameters.orientation = *orientation;
    // The macro returns on both paths, so nothing after it would run. Its call expression is
    // evaluated only when a channel is bound. The mark is cleared before the result is known, so a
    // failed call is reported and returned but not retried.
    SORVI_CHANNEL_SETTER(ParameterBuffer::kOrientation, m_FMODChannel->set3DConeOrientation(&m_Parameters.orientation),
                         "m_FMODChannel->set3DConeOrientation(orientation)")
}

FMOD::RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DDopplerLevel(float)");
    m_Parameters.dopplerlevel = dopplerlevel;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kDoppler, m_FMODChannel->set3DDopplerLevel(dopplerlevel),
                         "m_FMODChannel->set3DDopplerLevel(dopplerlevel)")
}

FMOD::RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DMinMaxDistance(float,float)");
    // The buffer keeps the distances as given, and getters or a later send start from those; only
    // the values passed to FMOD are clamped.
    m_Parameters.minDist = minDistance;
    m_Parameters.maxDist = maxDistance;
    const float minDist = ClampedMinDistance(minDistance);
    // The maximum is clamped with the minimum in view, so both distances have to be passed
    // together.
    const float maxDist = ClampedMaxDistance(minDistance, maxDistance);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kMinMax, m_FMODChannel->set3DMinMaxDistance(minDist, maxDist),
                         "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)")
}

FMOD::RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DPanLevel(float)");
    m_Parameters.panlevel = level;
    // As with the distances, the raw level stays in the buffer and the clamped one goes to FMOD.
    const float panlevel = ClampedPanLevel(level);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPanLevel, m_FMODChannel->set3DPanLevel(panlevel),
                         "m_FMODChannel->set3DPanLevel(panlevel)")
}

FMOD::RESULT SoundChannelInstance::set3DSpread(float spread)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::set3DSpread(float)");
    m_Parameters.spread = spread;
    // The clamped angle is used only for the call; m_Parameters.spread keeps what the caller asked
    // for.
    const float angle = ClampedSpread(spread);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kSpread, m_FMODChannel->set3DSpread(angle),
                         "m_FMODChannel->set3DSpread(spread)")
}

FMOD::RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // Only the pointer is kept, so a group set on an unbound voice has to live until the voice is
    // bound and the buffer sent.
    m_Parameters.group = group;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kGroup, m_FMODChannel->setChannelGroup(group),
                         "m_FMODChannel->setChannelGroup(group)")
}

FMOD::RESULT SoundChannelInstance::setDelay(int delaytype, unsigned delayhi, unsigned delaylo)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setDelay(FMOD_DELAYTYPE,unsigned int,unsigned int)");
    // The type is used as an index into the delay arrays, so it is checked before anything is
    // stored; a bad type changes nothing.
    if (delaytype < FMOD::DELAYTYPE_DSPCLOCK_START || delaytype > FMOD::DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD::ERR_INVALID_PARAM;
    m_Parameters.delayhi[delaytype] = delayhi;
    m_Parameters.delaylo[delaytype] = delaylo;
    if (m_FMODChannel == nullptr)
    {
        // Delays have one flag per type instead of a bit in dirty, so anyDirty has to be raised by
        // hand here. Two types set before binding are both kept, each with its own pair of values.
        m_Parameters.delayDirty[delaytype] = true;
        m_Parameters.anyDirty = true;
        return FMOD::OK;
    }
    // Cleared before the call, as in the macro: a failed delay is reported and not sent again.
    m_Parameters.delayDirty[delaytype] = false;
    const FMOD::RESULT result = m_FMODChannel->setDelay(delaytype, delayhi, delaylo);
    CheckFMODResultImpl(result, __FILE__, __LINE__, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
    return result;
}

FMOD::RESULT SoundChannelInstance::setMute(bool mute)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setMute(bool)");
    m_Parameters.mute = mute;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kMute, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)")
}

FMOD::RESULT SoundChannelInstance::setPan(float pan)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setPan(float)");
    m_Parameters.pan = pan;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPan, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)")
}

FMOD::RESULT SoundChannelInstance::setPriority(int priority)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setPriority(int)");
    m_Parameters.priority = priority;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPriority, m_FMODChannel->setPriority(priority),
                         "m_FMODChannel->setPriority(priority)")
}

FMOD::RESULT SoundChannelInstance::setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* reverbproperties)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setReverbProperties(const "
                    "FMOD_REVERB_CHANNELPROPERTIES *)");
    // No record changes nothing here; a bound voice gets the kit's answer.
    if (reverbproperties == nullptr)
        return m_FMODChannel != nullptr ? m_FMODChannel->setReverbProperties(nullptr) : FMOD::OK;
    // The buffer takes over Direct, Room and Flags, while a bound channel is given the caller's
    // record itself.
    m_Parameters.reverbproperties.Direct = reverbproperties->Direct;
    m_Parameters.reverbproperties.Room = reverbproperties->Room;
    m_Parameters.reverbproperties.Flags = reverbproperties->Flags;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kReverb, m_FMODChannel->setReverbProperties(reverbproperties),
                         "m_FMODChannel->setReverbProperties(reverbproperties)")
}

FMOD::RESULT SoundChannelInstance::setCallback(FMOD::CHANNEL_CALLBACK callback)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK)");
    m_Parameters.callback = callback;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kCallback, m_FMODChannel->setCallback(callback),
                         "m_FMODChannel->setCallback(callback)")
}

FMOD::RESULT SoundChannelInstance::SetLoop(bool loop)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::SetLoop(bool)");
    m_Parameters.loop = loop;
    // FMOD has no loop switch of its own here; looping is one of the channel's mode flags, so the
    // bool is turned into a mode.
    SORVI_CHANNEL_SETTER(ParameterBuffer::kLoop, m_FMODChannel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF),
                         "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)")
}

// A position the kit is not ready for stays dirty and is retried each frame;
// setting one unit drops a pending position in the other.
FMOD::RESULT SoundChannelInstance::SetPosition(unsigned position, unsigned unit)
{
    // A unit other than PCM is stored as milliseconds.
    const bool pcm = unit == FMOD::TIMEUNIT_PCM;
    const uint32_t bit = pcm ? ParameterBuffer::kPositionPCM : ParameterBuffer::kPositionMS;
    (pcm ? m_Parameters.position_pcm : m_Parameters.position_ms) = position;
    // Two pending positions would both be sent, and the later seek would win whatever the order of
    // the requests. On an unbound voice, SetPositionPCM(44100) followed by SetPositionMS(500)
    // leaves only the 500 ms pending.
    m_Parameters.dirty &= ~(pcm ? ParameterBuffer::kPositionMS : ParameterBuffer::kPositionPCM);
    if (m_FMODChannel == nullptr)
    {
        m_Parameters.Mark(bit);
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->setPosition(position, unit);
    // Not ready is an expected answer, for example from a stream still opening, so it goes back to
    // the caller without being reported as an error.
    if (result == FMOD::ERR_NOT_READY)
    {
        m_Parameters.Mark(bit);
        return result;
    }
    // Success and every other error end here with the mark cleared, so a position that fails for a
    // different reason is not retried.
    m_Parameters.dirty &= ~bit;
    CheckFMODResultImpl(result, __FILE__, __LINE__, "result");
    return result;
}

FMOD::RESULT SoundChannelInstance::SetPositionPCM(unsigned position)
{
    // The thread check sits in the two public forms, since SetPosition has none of its own.
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::SetPositionPCM(unsigned int)");
    return SetPosition(position, FMOD::TIMEUNIT_PCM);
}

FMOD::RESULT SoundChannelInstance::SetPositionMS(unsigned position)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::SetPositionMS(unsigned int)");
    return SetPosition(position, FMOD::TIMEUNIT_MS);
}

#undef SORVI_CHANNEL_SETTER

// Sends a position that was not ready when it was set. A mark is cleared only on success, so any
// other result leaves it for the next call, and results are not reported, as failing for a while
// is normal. SetPosition keeps at most one of the two marks set.
void SoundChannelInstance::RetryBufferedPositions()
{
    CheckMainThread("void __thiscall SoundChannelInstance::RetryBufferedPositions(void)");
    if (m_FMODChannel == nullptr)
        return;
    if ((m_Parameters.dirty & ParameterBuffer::kPositionPCM) != 0 &&
        m_FMODChannel->setPosition(m_Parameters.position_pcm, FMOD::TIMEUNIT_PCM) == FMOD::OK)
        m_Parameters.dirty &= ~ParameterBuffer::kPositionPCM;
    if ((m_Parameters.dirty & ParameterBuffer::kPositionMS) != 0 &&
        m_FMODChannel->setPosition(m_Parameters.position_ms, FMOD::TIMEUNIT_MS) == FMOD::OK)
        m_Parameters.dirty &= ~ParameterBuffer::kPositionMS;
}

// Getters.

FMOD::RESULT SoundChannelInstance::getDelay(int delaytype, unsigned* delayhi, unsigned* delaylo) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::getDelay(FMOD_DELAYTYPE,unsigned int *,unsigned int "
                    "*)");
    // The same range check as in setDelay, again because the type is an index.
    if (delaytype < FMOD::DELAYTYPE_DSPCLOCK_START || delaytype > FMOD::DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD::ERR_INVALID_PARAM;
    // Answers from the buffer even when bound; setDelay stores there first in both cases. Either
    // output may be null.
    if (delayhi != nullptr)
        *delayhi = m_Parameters.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Parameters.delaylo[delaytype];
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::get3DConeOrientation(FMOD::VECTOR* orientation) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    // A null output is accepted with OK here, whereas getReverbProperties answers it with an
    // error.
    if (orientation == nullptr)
        return FMOD::OK;
    *orientation = m_Parameters.orientation;
    // The buffered value is already in the output, so an unbound voice reports what was last set.
    // A bound channel then writes its own value over it.
    return m_FMODChannel != nullptr ? m_FMODChannel->get3DConeOrientation(orientation) : FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* properties) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *properties = m_Parameters.reverbproperties;
    // The same pattern as for the orientation: the buffered record first, then the channel's
    // answer on top when there is one.
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getReverbProperties(properties);
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::isPlaying(bool *)");
    // A voice without a channel counts as not playing, even if it is still waiting to start. The
    // output pointer must not be null.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD::OK;
    }
    return m_FMODChannel->isPlaying(playing);
}

FMOD::RESULT SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::isVirtual(bool *)");
    // An unbound voice has nothing audible, so it reports itself as virtual, the opposite default
    // to isPlaying.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD::OK;
    }
    return m_FMODChannel->isVirtual(isVirtual);
}

FMOD::RESULT SoundChannelInstance::GetPositionPCM(unsigned* position) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::GetPositionPCM(unsigned int *)");
    // A bound channel knows the real position. Unbound, the answer is the last value set in this
    // same unit, with no conversion: after SetPositionMS(500) alone, the PCM position is
    // unchanged.
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD::TIMEUNIT_PCM);
    *position = m_Parameters.position_pcm;
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::GetPositionMS(unsigned* position) const
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::GetPositionMS(unsigned int *)");
    // The mirror of GetPositionPCM, with the millisecond value as the unbound answer.
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD::TIMEUNIT_MS);
    *position = m_Parameters.position_ms;
    return FMOD::OK;
}

// Engine-side values.

void SoundChannelInstance::UpdateVolume()
{
    CheckMainThread("void __thiscall SoundChannelInstance::UpdateVolume(void)");
    // Nothing is marked while unbound, because the volume is not a buffered parameter: it is
    // worked out anew from GetMixVolume on each call.
    if (m_FMODChannel == nullptr)
        return;
    const float mixVolume = GetMixVolume();
    CheckFMODResult(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    CheckMainThread("void __thiscall SoundChannelInstance::UpdatePitch(void)");
    if (m_FMODChannel == nullptr)
        return;
    // The pitch factors scale the rate read at binding. A base of 44100 Hz with a pitch of 1.5 and
    // a Doppler factor of 1 gives 66150 Hz. Always starting from the base keeps repeated calls
    // from adding up.
    CheckFMODResult(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    CheckMainThread("void __thiscall SoundChannelInstance::UpdatePauseState(void)");
    // While unbound, m_Paused alone holds the state.
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CheckFMODResult(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    CheckMainThread("void __thiscall SoundChannelInstance::Stop(void)");
    // A voice still waiting to start has no end report to rely on, so its source is told here. It
    // is not deleted; the flag records that it was stopped before it began.
    if (m_PendingNode.IsInList())
    {
        if (m_OwnerSource != nullptr)
        {
            AudioSource* source = m_OwnerSource;
            // Clearing the owner also keeps the destructor from telling the source a second time.
            m_OwnerSource = nullptr;
            source->OnChannelEnded(this);
        }
        m_StoppedBeforeStart = true;
    }
    if (m_FMODChannel != nullptr)
    {
        // The kit reports the end from inside stop, which deletes this voice
        // (its handle with it): stop through a copy.
        FMOD::Channel channel = *m_FMODChannel;
        // Once this returns, the voice may be gone, so no member may be touched after it.
        CheckFMODResult(channel.stop());
    }
}

FMOD::RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* channel, int type, void*, void*)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *,"
                    "FMOD_CHANNEL_CALLBACKTYPE,void *,void *)");
    void* userData = nullptr;
    // FMOD passes only the channel, and the voice is found through the user data set in
    // SetFMODChannel. A channel without a live voice is answered with OK and left alone.
    if (channel == nullptr || channel->getUserData((void**)&userData) != FMOD::OK)
        return FMOD::OK;
    SoundChannelInstance* instance = SoundUserDataGeneric::Resolve<SoundChannelInstance>(userData);
    if (instance == nullptr)
        return FMOD::OK;
    if (type == FMOD::CHANNEL_CALLBACKTYPE_END)
    {
        // Done while the owner and the channel are both still set; the deletion below is what
        // finally detaches the source.
        if (instance->m_OwnerSource != nullptr)
            instance->m_OwnerSource->RefreshEffectActivity();
        // The user data points into the voice about to be deleted. Left in place, a later
        // getUserData on this channel would hand out an address that is no longer valid.
        CheckFMODResultAs(channel->setUserData(NULL), "fmodchannel->setUserData(NULL)");
        // Marks the voice unbound before it is deleted, so code reached from the destructor, such
        // as the source's OnChannelEnded, does not call into a channel that has ended.
        instance->m_FMODChannel = nullptr;
        SoundHandle::Instance* sound = instance->m_SoundHandle.GetInstance();
        // For a stream with a resource behind it, the clip lets go of its sound when the voice
        // ends. Sounds that are not streams stay with their clip.
        if (sound != nullptr && (sound->m_Mode & FMOD::CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0)
        {
            SampleClip* clip = sound->GetClip();
            // The clip may have moved on to a different sound since this voice began; only the one
            // this voice played is released.
            if (clip != nullptr && clip->m_Sound.GetInstance() == sound)
                clip->m_Sound.Release();
        }
        // The destructor tells the source, leaves the lists and clears the shared record, so
        // remaining handles read null. The instance must not be used past this line.
        DeleteLabelled(instance, kMemAudio);
    }
    else if (type == FMOD::CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        // The voice has become virtual or audible again and lives on; only the source's effects
        // depend on that change.
        if (instance->m_OwnerSource != nullptr)
            instance->m_OwnerSource->RefreshEffectActivity();
    }
    return FMOD::OK;
}

// Stop lists.

SoundChannelStopList::~SoundChannelStopList()
{
    // Stopping happens when the list is destroyed, not in Add. Each handle is looked up at its
    // turn, because stopping one voice may delete it and set off the end of others; voices already
    // gone are skipped. The list holds handles, so deleting voices does not disturb the loop.
    for (SoundChannel& channel : m_Channels)
        if (SoundChannelInstance* instance = channel.GetInstance())
            instance->Stop();
}

void SoundChannelStopList::Add(const SoundChannel& channel)
{
    // A voice is kept once however often it is added; repeats are only counted. The search is
    // linear, so the cost of adding grows with the list.
    if (std::find(m_Channels.begin(), m_Channels.end(), channel) != m_Channels.end())
    {
        ++m_Repeated;
        return;
    }
    m_Channels.push_back(channel);
}

// Rolloff.

float SoundChannelRolloffCallback(FMOD::Channel* channel, float distance)
{
    (void)distance;
    // The distance FMOD passes is ignored, as the attenuation comes from the source. Each case
    // that cannot supply one returns 1, which leaves the volume as it is.
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD::OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Resolve<SoundChannelInstance>(userData);
    // A source with a spatializer also gets 1, so FMOD applies no distance attenuation of its own
    // to that voice.
    if (instance == nullptr || instance->m_OwnerSource == nullptr || instance->m_OwnerSource->HasSpatializer())
        return 1.0f;
    return instance->m_OwnerSource->GetAttenuation();
}
