#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The sound asset's data: the header of its encoded sound, where the encoded
// bytes lie, and the one sound handle made from them.
class SampleClip : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)

public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;
    void BeforeDestroy() override;

    // 0 while audio is disabled, else the sound's load state.
    virtual int GetLoadState() const;

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int m_LoadType = kDecompressOnLoad;
    SoundHandle m_Sound;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;
    WeakInstanceRef* m_Ref = nullptr;
    OwnedListNode<SampleClip> m_ModifiedNode;
    std::atomic<int> m_PlayCount{0};

protected:
    // Takes the clip out of the kit stream thread's reach: a stream callback
    // finds no clip afterwards, and one reading it is waited for (a script
    // callback's script runs on copies and is not).
    void LeaveStreamer();
};

// The data a download feeds a clip from. The kit's stream thread reads it
// under its lock while the producer adds to it under the same lock.
class AudioDataStream
{
public:
    virtual ~AudioDataStream() = default;
    virtual bool IsDownloadComplete() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetExpectedSize() const = 0;
    // Copies count of the bytes received so far, from position (under the
    // lock; the range lies within the received size).
    virtual void CopyBytes(uint32_t position, void* out, uint32_t count) const = 0;
    virtual uint32_t GetReceivedSize() const = 0;
};

// A data stream of bytes that arrive in parts: a local file or stream read
// in steps, or a download handed on.
class AudioByteStream final : public AudioDataStream
{
public:
    explicit AudioByteStream(uint32_t expectedSize) : m_Expected(expectedSize) {}
    // Adds bytes (beyond the expected size they are dropped); the stream
    // is complete once it holds the expected size.
    void Append(const uint8_t* bytes, size_t count);
    bool IsDownloadComplete() const override;
    void Lock() override { m_Lock.lock(); }
    void Unlock() override { m_Lock.unlock(); }
    uint32_t GetExpectedSize() const override { return m_Expected; }
    void CopyBytes(uint32_t position, void* out, uint32_t count) const override
    {
        std::memcpy(out, m_Bytes.data() + position, count);
    }
    uint32_t GetReceivedSize() const override { return uint32_t(m_Bytes.size()); }

private:
    mutable std::mutex m_Lock;
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Expected;
};

// What a clip fed at run time (a download or a movie) or by scripts keeps.
struct AudioClipLegacyData
{
    int m_SoundType = 0;
    int m_SoundFormat = 0;
    bool m_IsScriptSound = false;
    std::vector<uint8_t> m_Queue; // guarded by the process-wide queue lock
    int m_ScriptLengthSamples = 0;
    bool m_ScriptStream = true;
    AudioDataStream* m_DataStream = nullptr; // owned
    bool m_IsFed = false;
    int m_FeedState = 3;
    bool m_StreamWhileDownloading = false;
    bool m_FedCompressed = false;
    // A script sound's domain and the managed clip's callback methods.
    ScriptingDomainPtr m_ScriptDomain = nullptr;
    ScriptingMethod m_PCMReaderInvoker;
    ScriptingMethod m_PCMSetPositionInvoker;
    class ScriptAudioBufferPool* m_Pool = nullptr; // the audio manager's
    // The movie whose sound the clip plays (not owned).
    class MovieSoundFeed* m_Movie = nullptr;
};

// The kit sound type of a URL's extension (the text after its last '.',
// none when a '/' follows it), compared in lower case; 0 when unknown.
int GetAudioTypeFromExtension(const char* url);
// A type other than unknown (0) and MPEG (13).
bool IsSupportedStreamExtension(const char* fileName);

// The sound asset (class 83): serialization and the sound made on load.
class AudioClip : public SampleClip
{
    SORVI_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}
    ~AudioClip() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // On the loading thread: the clip's kit sound, made now and taken into
    // the sound manager as the clip awakes on the main thread.
    void OnLoadedThreaded() override { CreateSoundOnLoadingThread(); }
    void CreateSoundOnLoadingThread();
    bool HasPendingSound() const { return m_PendingSound != nullptr; }
    // The loading thread's sound goes unused (the kit is closing, or the
    // clip goes before it awoke).
    void DiscardPendingSound();

    unsigned CalculateFMODMode() const;
    // The load type the sound is opened with (short streams load whole,
    // many-channel compressed clips stream).
    int GetEffectiveLoadType() const;
    void LoadSound();
    SoundHandle CreateSound();
    bool ReloadSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    bool IsReadyToPlay() const;
    SoundChannel CreateChannel(bool paused, unsigned startTimeHi = 0, unsigned startTimeLo = 0);

    // The header's values; a legacy clip answers from its sound.
    float GetLength() const;
    int GetSampleCount() const;
    int GetChannelCount() const;
    int GetFrequency() const;
    // The script's load state: 0 unloaded, 1 loading, 2 loaded, 3 failed
    // (a legacy clip is loaded once it is ready to play).
    int GetScriptLoadState() const;
    bool GetData(float* data, unsigned frames, unsigned offset) const;
    bool SetData(const float* data, unsigned frames, unsigned offset);
    // Wraps a sound made elsewhere (a recording) as a legacy clip: the
    // header follows it. False while audio is off.
    bool InitFromFMODSound(SoundHandle::Instance* sound);

    // Legacy clips.
    AudioClipLegacyData& EnsureLegacyData();
    const AudioClipLegacyData* GetLegacyData() const { return m_LegacyData; }
    // The PCM queue of fed clips: below 65536 bytes in all.
    // Turns the clip into a sound whose samples a script's callbacks give
    // (32-bit float frames); false while audio is off.
    bool InitScriptSound(const char* name, int lengthSamples, int channels, int frequency, bool stream);
    void BindScriptCallbacks();
    static FMOD::RESULT ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length);
    static FMOD::RESULT ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subsound, unsigned int position,
                                                     unsigned postype);
    bool QueueAudioData(const void* bytes, unsigned length);
    bool GetQueuedAudioData(void* buffer, unsigned length);
    void ClearQueue();
    // Movie clips: the movie that feeds the clip's sound (null detaches it).
    void SetMoviePlayback(class MovieSoundFeed* movie);
    class MovieSoundFeed* GetMoviePlayback() const;
    // Makes the clip's sound a 16-bit stream of the movie's channels and
    // rate that plays what the movie queues; false while audio is off.
    bool CreateMovieSound();
    static FMOD::RESULT moviepcmread(FMOD::Sound* sound, void* data, unsigned int length);
    // A clip fed by a download: the type from the URL unless given; false
    // (with the reason logged, and given in refusal when asked) for an
    // unknown, MPEG or realtime tracker type.
    bool InitFromStream(AudioDataStream* stream, const char* url, bool streamWhileDownloading, bool compressed,
                        int type, String* refusal = nullptr);
    // A new clip fed by the stream (which it then owns), or null (the stream
    // is destroyed then; refusal, when asked, says why).
    static AudioClip* CreateFromStream(AudioDataStream* stream, const char* url, bool streamWhileDownloading,
                                       bool compressed, int type, String* refusal = nullptr);

    static void RegisterClass(TypeRegistry& registry);

private:
    unsigned HandleFlags(unsigned mode) const;

    SoundHandle::Instance* m_PendingSound = nullptr;
    bool CheckLegacy(const char* signature) const;

    AudioClipLegacyData* m_LegacyData = nullptr;
};

// Whether the audio manager runs with audio disabled (or is missing).
bool IsAudioDisabledNow();
