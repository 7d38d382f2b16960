#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Files/LabelledObject.h"

// References.

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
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
    if (m_Ref == other.m_Ref)
        return *this;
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

SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Ref != nullptr ? static_cast<SoundChannelInstance*>(m_Ref->target) : nullptr;
}

SoundChannelInstance* SoundChannel::operator->() const
{
    CheckMainThread("class SoundChannelInstance *__thiscall SoundChannel::operator ->(void) const");
    return GetInstance();
}

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    SoundChannelInstance* instance = NewLabelled<SoundChannelInstance>(kMemAudio, handle, paused);
    return SoundChannel(instance);
}

// The voice.

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Paused(paused), m_SoundHandle(handle)
{
    m_UserData.Set(this);
    m_ChannelsNode.owner = this;
    m_PendingNode.owner = this;
    m_AllNode.owner = this;
    m_Ref = WeakInstanceRef::Create(this);
    if (SoundManager* manager = GetSoundManager())
        manager->GetAllChannels().PushBack(m_AllNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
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
        m_Ref->target = nullptr;
        m_Ref->Release();
        m_Ref = nullptr;
    }
    m_SoundHandle.Release();
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    if (channel == nullptr)
    {
        m_FMODChannel = nullptr;
        return;
    }
    m_ChannelHandle = *channel;
    m_FMODChannel = &m_ChannelHandle;
    CheckFMODResult(m_FMODChannel->setUserData(&m_UserData));
    CheckFMODResult(m_FMODChannel->setCallback(FMODChannelCallback));
    CheckFMODResult(m_FMODChannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    m_Parameters.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_OwnerSource != nullptr)
        m_OwnerSource->RefreshEffectActivity();
}

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!anyDirty || channel == nullptr)
        return;
    anyDirty = false;
    auto take = [this](uint32_t bit)
    {
        const bool was = (dirty & bit) != 0;
        dirty &= ~bit;
        return was;
    };
    if (take(kMute))
        CheckFMODResult(channel->setMute(mute));
    if (take(kCallback))
        CheckFMODResult(channel->setCallback(callback));
    if (take(kLoop))
        channel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF);
    if (take(kPositionPCM))
        CheckFMODResult(channel->setPosition(position_pcm, FMOD::TIMEUNIT_PCM));
    if (take(kPositionMS))
        CheckFMODResult(channel->setPosition(position_ms, FMOD::TIMEUNIT_MS));
    if (take(kGroup))
        CheckFMODResult(channel->setChannelGroup(group));
    if (take(kPriority))
        CheckFMODResult(channel->setPriority(priority));
    if (take(kReverb))
        CheckFMODResult(channel->setReverbProperties(&reverbproperties));
    for (int type : {FMOD::DELAYTYPE_DSPCLOCK_START, FMOD::DELAYTYPE_DSPCLOCK_END, FMOD::DELAYTYPE_DSPCLOCK_PAUSE})
    {
        if (!delayDirty[type])
            continue;
        delayDirty[type] = false;
        CheckFMODResult(channel->setDelay(type, delayhi[type], delaylo[type]));
    }
    if (take(kPan))
        CheckFMODResult(channel->setPan(pan));
    if ((dirty & kPosition) != 0)
    {
        dirty &= ~(kPosition | kVelocity);
        CheckFMODResult(channel->set3DAttributes(&pos, &vel));
    }
    if (take(kOrientation))
        CheckFMODResult(channel->set3DConeOrientation(&orientation));
    if (take(kCone))
        CheckFMODResult(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
    if (take(kDoppler))
        CheckFMODResult(channel->set3DDopplerLevel(dopplerlevel));
    if (take(kMinMax))
        CheckFMODResult(channel->set3DMinMaxDistance(minDist, maxDist));
    if (take(kPanLevel))
        CheckFMODResult(channel->set3DPanLevel(panlevel));
    if (take(kSpread))
        CheckFMODResult(channel->set3DSpread(std::clamp(spread, 0.0f, 360.0f)));
}

// Setters: buffered while unbound, sent at once when bound.

#define SORVI_CHANNEL_SETTER(bit, call)                                                                                \
    if (m_FMODChannel == nullptr)                                                                                      \
    {                                                                                                                  \
        m_Parameters.Mark(bit);                                                                                        \
        return FMOD::OK;                                                                                               \
    }                                                                                                                  \
    m_Parameters.dirty &= ~(bit);                                                                                      \
    {                                                                                                                  \
        const FMOD::RESULT result = (call);                                                                            \
        CheckFMODResultImpl(result, __FILE__, __LINE__, #call);                                                        \
        return result;                                                                                                 \
    }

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
    if (orientation != nullptr)
        m_Parameters.orientation = *orientation;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kOrientation, m_FMODChannel->set3DConeOrientation(&m_Parameters.orientation))
}

FMOD::RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    m_Parameters.dopplerlevel = dopplerlevel;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kDoppler, m_FMODChannel->set3DDopplerLevel(dopplerlevel))
}

FMOD::RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    m_Parameters.minDist = minDistance;
    m_Parameters.maxDist = maxDistance;
    const float minDist = std::max(minDistance, 0.0f);
    const float maxDist = std::max(maxDistance, minDist);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kMinMax, m_FMODChannel->set3DMinMaxDistance(minDist, maxDist))
}

FMOD::RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    m_Parameters.panlevel = level;
    const float panlevel = std::clamp(level, 0.0f, 1.0f);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPanLevel, m_FMODChannel->set3DPanLevel(panlevel))
}

FMOD::RESULT SoundChannelInstance::set3DSpread(float spread)
{
    m_Parameters.spread = spread;
    const float angle = std::clamp(spread, 0.0f, 360.0f);
    SORVI_CHANNEL_SETTER(ParameterBuffer::kSpread, m_FMODChannel->set3DSpread(angle))
}

FMOD::RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    m_Parameters.group = group;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kGroup, m_FMODChannel->setChannelGroup(group))
}

FMOD::RESULT SoundChannelInstance::setDelay(int delaytype, unsigned delayhi, unsigned delaylo)
{
    if (delaytype < FMOD::DELAYTYPE_DSPCLOCK_START || delaytype > FMOD::DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD::ERR_INVALID_PARAM;
    m_Parameters.delayhi[delaytype] = delayhi;
    m_Parameters.delaylo[delaytype] = delaylo;
    if (m_FMODChannel == nullptr)
    {
        m_Parameters.delayDirty[delaytype] = true;
        m_Parameters.anyDirty = true;
        return FMOD::OK;
    }
    m_Parameters.delayDirty[delaytype] = false;
    const FMOD::RESULT result = m_FMODChannel->setDelay(delaytype, delayhi, delaylo);
    CheckFMODResultImpl(result, __FILE__, __LINE__, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
    return result;
}

FMOD::RESULT SoundChannelInstance::setMute(bool mute)
{
    m_Parameters.mute = mute;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kMute, m_FMODChannel->setMute(mute))
}

FMOD::RESULT SoundChannelInstance::setPan(float pan)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::setPan(float)");
    m_Parameters.pan = pan;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPan, m_FMODChannel->setPan(pan))
}

FMOD::RESULT SoundChannelInstance::setPriority(int priority)
{
    m_Parameters.priority = priority;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kPriority, m_FMODChannel->setPriority(priority))
}

FMOD::RESULT SoundChannelInstance::setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* reverbproperties)
{
    if (reverbproperties == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    m_Parameters.reverbproperties.Direct = reverbproperties->Direct;
    m_Parameters.reverbproperties.Room = reverbproperties->Room;
    m_Parameters.reverbproperties.Flags = reverbproperties->Flags;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kReverb, m_FMODChannel->setReverbProperties(reverbproperties))
}

FMOD::RESULT SoundChannelInstance::setCallback(FMOD::CHANNEL_CALLBACK callback)
{
    m_Parameters.callback = callback;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kCallback, m_FMODChannel->setCallback(callback))
}

FMOD::RESULT SoundChannelInstance::SetLoop(bool loop)
{
    m_Parameters.loop = loop;
    SORVI_CHANNEL_SETTER(ParameterBuffer::kLoop, m_FMODChannel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF))
}

// A position the kit is not ready for stays dirty and is retried each frame;
// setting one unit drops a pending position in the other.
FMOD::RESULT SoundChannelInstance::SetPosition(unsigned position, unsigned unit)
{
    const bool pcm = unit == FMOD::TIMEUNIT_PCM;
    const uint32_t bit = pcm ? ParameterBuffer::kPositionPCM : ParameterBuffer::kPositionMS;
    (pcm ? m_Parameters.position_pcm : m_Parameters.position_ms) = position;
    m_Parameters.dirty &= ~(pcm ? ParameterBuffer::kPositionMS : ParameterBuffer::kPositionPCM);
    if (m_FMODChannel == nullptr)
    {
        m_Parameters.Mark(bit);
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->setPosition(position, unit);
    if (result == FMOD::ERR_NOT_READY)
    {
        m_Parameters.Mark(bit);
        return result;
    }
    m_Parameters.dirty &= ~bit;
    CheckFMODResultImpl(result, __FILE__, __LINE__, "result");
    return result;
}

FMOD::RESULT SoundChannelInstance::SetPositionPCM(unsigned position)
{
    return SetPosition(position, FMOD::TIMEUNIT_PCM);
}

FMOD::RESULT SoundChannelInstance::SetPositionMS(unsigned position)
{
    return SetPosition(position, FMOD::TIMEUNIT_MS);
}

#undef SORVI_CHANNEL_SETTER

void SoundChannelInstance::RetryBufferedPositions()
{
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
    if (delaytype < FMOD::DELAYTYPE_DSPCLOCK_START || delaytype > FMOD::DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD::ERR_INVALID_PARAM;
    if (delayhi != nullptr)
        *delayhi = m_Parameters.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Parameters.delaylo[delaytype];
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::get3DConeOrientation(FMOD::VECTOR* orientation) const
{
    if (orientation == nullptr)
        return FMOD::OK;
    *orientation = m_Parameters.orientation;
    return m_FMODChannel != nullptr ? m_FMODChannel->get3DConeOrientation(orientation) : FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* properties) const
{
    if (properties == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *properties = m_Parameters.reverbproperties;
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getReverbProperties(properties);
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD::OK;
    }
    return m_FMODChannel->isPlaying(playing);
}

FMOD::RESULT SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD::OK;
    }
    return m_FMODChannel->isVirtual(isVirtual);
}

FMOD::RESULT SoundChannelInstance::GetPositionPCM(unsigned* position) const
{
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD::TIMEUNIT_PCM);
    *position = m_Parameters.position_pcm;
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::GetPositionMS(unsigned* position) const
{
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD::TIMEUNIT_MS);
    *position = m_Parameters.position_ms;
    return FMOD::OK;
}

// Engine-side values.

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    const float mixVolume = m_SourceVolume * ((m_Flags & kUseOneShotVolume) != 0 ? m_OneShotVolume : 1.0f);
    CheckFMODResult(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    CheckFMODResult(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CheckFMODResult(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    if (m_PendingNode.IsInList())
    {
        if (m_OwnerSource != nullptr)
        {
            AudioSource* source = m_OwnerSource;
            m_OwnerSource = nullptr;
            source->OnChannelEnded(this);
        }
        m_StoppedBeforeStart = true;
    }
    if (m_FMODChannel != nullptr)
    {
        FMOD::Channel* channel = m_FMODChannel;
        // The kit reports the end from inside stop, which deletes this voice.
        channel->stop();
    }
}

FMOD::RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* channel, int type, void*, void*)
{
    CheckMainThread("FMOD_RESULT __stdcall SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *,"
                    "FMOD_CHANNEL_CALLBACKTYPE,void *,void *)");
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData((void**)&userData) != FMOD::OK)
        return FMOD::OK;
    SoundChannelInstance* instance = SoundUserDataGeneric::Resolve<SoundChannelInstance>(userData);
    if (instance == nullptr)
        return FMOD::OK;
    if (type == FMOD::CHANNEL_CALLBACKTYPE_END)
    {
        if (instance->m_OwnerSource != nullptr)
            instance->m_OwnerSource->RefreshEffectActivity();
        CheckFMODResult(channel->setUserData(NULL));
        instance->m_FMODChannel = nullptr;
        SoundHandle::Instance* sound = instance->m_SoundHandle.GetInstance();
        if (sound != nullptr && (sound->m_Mode & FMOD::CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0)
        {
            SampleClip* clip = sound->GetClip();
            if (clip != nullptr && clip->m_Sound.GetInstance() == sound)
                clip->m_Sound.Release();
        }
        DeleteLabelled(instance, kMemAudio);
    }
    else if (type == FMOD::CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_OwnerSource != nullptr)
            instance->m_OwnerSource->RefreshEffectActivity();
    }
    return FMOD::OK;
}

// Stop lists.

SoundChannelStopList::~SoundChannelStopList()
{
    for (SoundChannel& channel : m_Channels)
        if (SoundChannelInstance* instance = channel.GetInstance())
            instance->Stop();
}

void SoundChannelStopList::Add(const SoundChannel& channel)
{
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
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD::OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Resolve<SoundChannelInstance>(userData);
    if (instance == nullptr || instance->m_OwnerSource == nullptr || instance->m_OwnerSource->HasSpatializer())
        return 1.0f;
    return instance->m_OwnerSource->GetAttenuation();
}
