/*
 * Holds the settings of a voice and decides when they reach the kit. SoundChannel is the counted
 * reference that callers keep, and SoundChannelInstance is the voice itself, which can exist
 * before the kit has a channel for it. Until then settings gather in a ParameterBuffer, whose
 * marks record which of them are due. SendBuffered hands over that buffer first, then volume,
 * frequency and pause state. The send templates accept any type with the kit channel's setters, so
 * their bodies have to be visible in the header.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"

class AudioSource;

// A counted reference to a voice (or empty): empty again once the voice ended.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& handle, bool paused);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    void Release() { *this = SoundChannel(); }
    // Compares the counted blocks, not the voices behind them. Two empty channels are therefore
    // equal, while a channel that still holds a block differs from one without a block even after
    // its voice has ended.
    bool operator==(const SoundChannel& other) const { return m_Ref == other.m_Ref; }

private:
    WeakInstanceRef* m_Ref = nullptr;
};

// One voice: every setting is kept in a parameter buffer and sent to the kit
// channel once one is bound; afterwards setters reach the kit at once.
class SoundChannelInstance
{
public:
    // What the kit is sent for the buffered 3D settings.
    static float ClampedMinDistance(float minDistance) { return std::max(minDistance, 0.0f); }
    // Keeps the far distance at or beyond the near one. For example, (5, 2) gives 5, and (-3, -1)
    // gives 0 because the near distance is raised to 0 first.
    static float ClampedMaxDistance(float minDistance, float maxDistance)
    {
        return std::max(maxDistance, ClampedMinDistance(minDistance));
    }
    static float ClampedPanLevel(float level) { return std::clamp(level, 0.0f, 1.0f); }
    static float ClampedSpread(float spread) { return std::clamp(spread, 0.0f, 360.0f); }

    // Stores the last value given for each setting next to a mark that says whether the kit still
    // has to receive it. Setting the same value twice before a send costs one kit call, and it
    // carries the later value.
    struct ParameterBuffer
    {
        enum Dirty : uint32_t
        {
            kMute = 1u << 0,
            kCallback = 1u << 1,
            kLoop = 1u << 2,
            kPositionPCM = 1u << 3,
            kPositionMS = 1u << 4,
            kGroup = 1u << 5,
            kPriority = 1u << 6,
            kReverb = 1u << 7,
            kPan = 1u << 8,
            kPosition = 1u << 9,
            kVelocity = 1u << 10,
            kOrientation = 1u << 11,
            kCone = 1u << 12,
            kDoppler = 1u << 13,
            kMinMax = 1u << 14,
            kPanLevel = 1u << 15,
            kSpread = 1u << 16,
        };
        FMOD::VECTOR pos{0, 0, 0}, vel{0, 0, 0};
        FMOD::VECTOR orientation{0, 0, 0};
        float insideconeangle = 0, outsideconeangle = 0, outsidevolume = 0;
        float dopplerlevel = 0, minDist = 0, maxDist = 0, panlevel = 0, spread = 0;
        FMOD::CHANNEL_CALLBACK callback = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        // Delays are indexed by delay type and have marks of their own in delayDirty, outside the
        // dirty mask. Code that sets one of those marks must also set anyDirty, or Send returns
        // before it looks at them.
        unsigned delayhi[4] = {0, 0, 0, 0};
        unsigned delaylo[4] = {0, 0, 0, 0};
        bool delayDirty[4] = {false, false, false, false};
        float pan = 0;
        unsigned position_pcm = 0, position_ms = 0;
        int priority = 0;
        FMOD::REVERB_CHANNELPROPERTIES reverbproperties{};
        bool mute = false, loop = false;
        uint32_t dirty = 0;
        // The gate that Send tests first. It covers both the dirty mask and delayDirty, so it can
        // be true while dirty is 0.
        bool anyDirty = false;

        void Mark(uint32_t bit)
        {
            dirty |= bit;
            anyDirty = true;
        }
        void Apply(FMOD::Channel* channel);
        // Sends every dirty value to `channel` (the kit's channel, or
        // anything with its setters) in the kit's order, clearing the marks.
        template <class Channel> void Send(Channel& channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();

    void SetFMODChannel(FMOD::Channel* channel);
    // Null as long as no kit channel is bound. The sound's destructor relies on this to tell
    // voices it must delete itself from those it can stop through the kit.
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const ParameterBuffer& GetParameters() const { return m_Parameters; }

    FMOD::RESULT set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel);
    FMOD::RESULT set3DConeOrientation(const FMOD::VECTOR* orientation);
    FMOD::RESULT set3DDopplerLevel(float level);
    FMOD::RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD::RESULT set3DPanLevel(float level);
    FMOD::RESULT set3DSpread(float spread);
    FMOD::RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD::RESULT setDelay(int delayType, unsigned delayHi, unsigned delayLo);
    FMOD::RESULT setMute(bool mute);
    FMOD::RESULT setPan(float pan);
    FMOD::RESULT setPriority(int priority);
    FMOD::RESULT setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* properties);
    FMOD::RESULT SetPositionPCM(unsigned position);
    FMOD::RESULT SetPositionMS(unsigned position);
    FMOD::RESULT SetLoop(bool loop);
    FMOD::RESULT setCallback(FMOD::CHANNEL_CALLBACK callback);

    FMOD::RESULT getDelay(int delayType, unsigned* delayHi, unsigned* delayLo) const;
    FMOD::RESULT get3DConeOrientation(FMOD::VECTOR* orientation) const;
    FMOD::RESULT getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* properties) const;
    FMOD::RESULT isPlaying(bool* playing) const;
    FMOD::RESULT isVirtual(bool* isVirtual) const;
    FMOD::RESULT GetPositionPCM(unsigned* position) const;
    FMOD::RESULT GetPositionMS(unsigned* position) const;

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // The buffered values, then volume, pitch and pause, to `channel`.
    template <class Channel> void SendBuffered(Channel& channel);
    void Stop();
    void ApplyBufferedParameters();
    // Retries a PCM or millisecond position the kit was not ready for.
    void RetryBufferedPositions();

    FMOD::RESULT SetPosition(unsigned position, unsigned unit);
    static FMOD::RESULT FMODChannelCallback(FMOD::Channel* channel, int type, void*, void*);

    // True while the voice sits in its sound's pending list, that is, created but not yet started
    // on a kit channel.
    bool IsWaiting() const { return m_PendingNode.IsInList(); }
    // The one-shot factor counts only when bit 0 of m_Flags is set. With a source volume of 0.5
    // and a one-shot volume of 0.4 the result is 0.2 with the bit and 0.5 without it.
    float GetMixVolume() const { return m_SourceVolume * ((m_Flags & 1u) != 0 ? m_OneShotVolume : 1.0f); }
    // The three factors multiply, so a pitch of 2 and a Doppler factor of 0.5 cancel out: a base
    // of 44100 stays 44100.
    float GetFrequency() const { return m_Pitch * m_DopplerPitch * m_BaseFrequency; }

    float m_SourceVolume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    // Tells SoundManager to drop the voice from the pending list instead of starting it. If this
    // holds for all voices waiting on a sound, the sound is disposed when its load completes.
    bool m_StoppedBeforeStart = false;
    AudioSource* m_OwnerSource = nullptr;
    uint32_t m_Flags = 0; // bit 0: m_UseOneShotVolume

    ParameterBuffer m_Parameters;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    FMOD::Channel m_ChannelHandle;
    SoundHandle m_SoundHandle;
    // Membership in the owning sound's voice list, separate from m_PendingNode: a waiting voice is
    // in both lists, and starting it removes it from the pending one alone.
    OwnedListNode<SoundChannelInstance> m_ChannelsNode;
    OwnedListNode<SoundChannelInstance> m_PendingNode;
    OwnedListNode<SoundChannelInstance> m_AllNode;
    WeakInstanceRef* m_Ref = nullptr;
};

constexpr uint32_t kUseOneShotVolume = 1u << 0;

// Channels collected while walking a list, each stopped once when the list
// goes out of scope.
class SoundChannelStopList
{
public:
    ~SoundChannelStopList();
    void Add(const SoundChannel& channel);
    size_t GetCount() const { return m_Channels.size(); }

private:
    // Counted references instead of raw pointers, so an entry whose voice ends during the walk
    // turns empty and does not dangle.
    std::vector<SoundChannel> m_Channels;
    int m_Repeated = 0;
};

// The kit's 3D rolloff callback: the owner source's own gain unless it has a
// spatializer; 1 otherwise.
float SoundChannelRolloffCallback(FMOD::Channel* channel, float distance);

template <class Channel> void SoundChannelInstance::ParameterBuffer::Send(Channel& channel)
{
    // With nothing marked, no kit call is made. The flag is cleared before the values go out, so a
    // later Mark is needed to open the gate again.
    if (!anyDirty)
        return;
    anyDirty = false;
    // Tests and clears a mark in one step, before the kit call is made. A call that fails is
    // reported but stays unmarked, so Send does not repeat it unless something marks the value
    // again.
    auto take = [this](uint32_t bit)
    {
        const bool was = (dirty & bit) != 0;
        dirty &= ~bit;
        return was;
    };
    // The line and text are passed in from each call site, because __LINE__ inside the lambda
    // would name the lambda for every failure.
    auto echo = [](FMOD::RESULT result, int line, const char* text)
    { CheckFMODResultImpl(result, __FILE__, line, text); };
    if (take(kMute))
        echo(channel.setMute(mute), __LINE__, "channel->setMute(mute)");
    if (take(kCallback))
        echo(channel.setCallback(callback), __LINE__, "channel->setCallback(callback)");
    if (take(kLoop))
        channel.setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF);
    if (take(kPositionPCM))
        echo(channel.setPosition(position_pcm, FMOD::TIMEUNIT_PCM), __LINE__,
             "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    // Comes after the PCM position, so if both are marked the millisecond position is applied last
    // and decides where playback starts.
    if (take(kPositionMS))
        echo(channel.setPosition(position_ms, FMOD::TIMEUNIT_MS), __LINE__,
             "channel->setPosition(position_ms, FMOD_TIMEUNIT_MS)");
    if (take(kGroup))
        echo(channel.setChannelGroup(group), __LINE__, "channel->setChannelGroup(group)");
    if (take(kPriority))
        echo(channel.setPriority(priority), __LINE__, "channel->setPriority(priority)");
    if (take(kReverb))
        echo(channel.setReverbProperties(&reverbproperties), __LINE__,
             "channel->setReverbProperties(&reverbproperties)");
    // Indexed by delay type like delayhi and delaylo. The loop below reads the entries for start,
    // end and pause, so the order here must match the values of those constants.
    static const char* const delayTexts[4] = {
        "",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])"};
    for (int type : {FMOD::DELAYTYPE_DSPCLOCK_START, FMOD::DELAYTYPE_DSPCLOCK_END, FMOD::DELAYTYPE_DSPCLOCK_PAUSE})
        if (delayDirty[type])
        {
            delayDirty[type] = false;
            echo(channel.setDelay(type, delayhi[type], delaylo[type]), __LINE__, delayTexts[type]);
        }
    if (take(kPan))
        echo(channel.setPan(pan), __LINE__, "channel->setPan(pan)");
    // A velocity goes only with a position.
    if ((dirty & kPosition) != 0)
    {
        // Both marks go together because one call carries both vectors. A velocity marked without
        // a position keeps its mark in dirty and goes out in a later send that has a position too.
        dirty &= ~(kPosition | kVelocity);
        echo(channel.set3DAttributes(&pos, &vel), __LINE__, "channel->set3DAttributes(&pos, &vel)");
    }
    if (take(kOrientation))
        echo(channel.set3DConeOrientation(&orientation), __LINE__, "channel->set3DConeOrientation(&orientation)");
    if (take(kCone))
        echo(channel.set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume), __LINE__,
             "channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
    if (take(kDoppler))
        echo(channel.set3DDopplerLevel(dopplerlevel), __LINE__, "channel->set3DDopplerLevel(dopplerlevel)");
    // Distances, pan level and spread reach the kit clamped as the setters
    // of a bound channel send them; the buffer keeps them as given.
    if (take(kMinMax))
        echo(channel.set3DMinMaxDistance(ClampedMinDistance(minDist), ClampedMaxDistance(minDist, maxDist)), __LINE__,
             "channel->set3DMinMaxDistance(minDist, maxDist)");
    if (take(kPanLevel))
        echo(channel.set3DPanLevel(ClampedPanLevel(panlevel)), __LINE__, "channel->set3DPanLevel(panlevel)");
    if (take(kSpread))
        echo(channel.set3DSpread(ClampedSpread(spread)), __LINE__, "channel->set3DSpread(spread)");
}

template <class Channel> void SoundChannelInstance::SendBuffered(Channel& channel)
{
    m_Parameters.Send(channel);
    // Volume and frequency are computed from the voice's fields on each send and need no mark, so
    // they go out even when the buffer had nothing due.
    const float mixVolume = GetMixVolume();
    CheckFMODResultImpl(channel.setVolume(mixVolume), __FILE__, __LINE__, "m_FMODChannel->setVolume(mixVolume)");
    CheckFMODResultImpl(channel.setFrequency(GetFrequency()), __FILE__, __LINE__,
                        "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
    // The pause state goes last. A channel that was started paused thus becomes audible only after
    // its volume, frequency and buffered settings have been sent.
    const bool paused = m_Paused;
    CheckFMODResultImpl(channel.setPaused(paused), __FILE__, __LINE__, "m_FMODChannel->setPaused(paused)");
}
