#pragma once

#include <cstdint>
#include <vector>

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
    bool operator==(const SoundChannel& other) const { return m_Ref == other.m_Ref; }

private:
    WeakInstanceRef* m_Ref = nullptr;
};

// One voice: every setting is kept in a parameter buffer and sent to the kit
// channel once one is bound; afterwards setters reach the kit at once.
class SoundChannelInstance
{
public:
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
        unsigned delayhi[4] = {0, 0, 0, 0};
        unsigned delaylo[4] = {0, 0, 0, 0};
        bool delayDirty[4] = {false, false, false, false};
        float pan = 0;
        unsigned position_pcm = 0, position_ms = 0;
        int priority = 0;
        FMOD::REVERB_CHANNELPROPERTIES reverbproperties{};
        bool mute = false, loop = false;
        uint32_t dirty = 0;
        bool anyDirty = false;

        void Mark(uint32_t bit)
        {
            dirty |= bit;
            anyDirty = true;
        }
        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();

    void SetFMODChannel(FMOD::Channel* channel);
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
    void Stop();
    void ApplyBufferedParameters();
    // Retries a PCM or millisecond position the kit was not ready for.
    void RetryBufferedPositions();

    FMOD::RESULT SetPosition(unsigned position, unsigned unit);
    static FMOD::RESULT FMODChannelCallback(FMOD::Channel* channel, int type, void*, void*);

    bool IsWaiting() const { return m_PendingNode.IsInList(); }

    float m_SourceVolume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_StoppedBeforeStart = false;
    AudioSource* m_OwnerSource = nullptr;
    uint32_t m_Flags = 0; // bit 0: m_UseOneShotVolume

    ParameterBuffer m_Parameters;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    FMOD::Channel m_ChannelHandle;
    SoundHandle m_SoundHandle;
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
    int GetRepeatedCount() const { return m_Repeated; }
    size_t GetCount() const { return m_Channels.size(); }

private:
    std::vector<SoundChannel> m_Channels;
    int m_Repeated = 0;
};

// The kit's 3D rolloff callback: the owner source's own gain unless it has a
// spatializer; 1 otherwise.
float SoundChannelRolloffCallback(FMOD::Channel* channel, float distance);
