#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "Runtime/Audio/MovieSound.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;

// The image a movie's pictures go into (ARGB32 rows, width x height).
class MoviePictureTarget
{
public:
    virtual ~MoviePictureTarget();
    virtual uint8_t* GetPictureImage() = 0;
    virtual int GetPictureWidth() const = 0;
    virtual int GetPictureHeight() const = 0;
};

// The bytes of a movie that is still arriving (a download), held still
// between Lock and Unlock.
class MovieByteFeed
{
public:
    virtual ~MovieByteFeed();
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual const uint8_t* GetBytes() const = 0;
    virtual size_t GetByteCount() const = 0;
    virtual bool IsComplete() const = 0;
};

// The decoder and clock of an Ogg movie (Theora video, Vorbis audio) played
// into a video texture's image, its sound through the attached audio clip.
// All on the main thread (the clip's sound reads the queued PCM on the audio
// side).
class MoviePlayback final : public MovieSoundFeed
{
public:
    static constexpr int kAudioBufferBytes = 16384;
    static constexpr size_t kFeedBytes = 4096;

    MoviePlayback();
    ~MoviePlayback() override;
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Reads the stream headers of the movie bytes (kept, not copied); false
    // for a movie whose headers do not parse or end early.
    bool LoadMovieData(const uint8_t* data, size_t size);
    // One frame's step while playing; true when a new picture reached the image.
    bool Update();
    void Play();
    void Pause();
    void Stop();
    void Rewind();
    // Also applied to the channel that plays the sound.
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    bool IsPlaying() const { return m_Playing; }
    bool HasVideo() const { return m_HasVideo; }
    bool HasAudio() const { return m_HasAudio; }
    bool AreHeadersLoaded() const { return m_HeadersLoaded; }
    // The Theora frame size; 0 without video.
    int GetMovieWidth() const { return m_HasVideo ? int(m_TheoraInfo.frame_width) : 0; }
    int GetMovieHeight() const { return m_HasVideo ? int(m_TheoraInfo.frame_height) : 0; }
    // The "DURATION" comment's seconds; -1 without one.
    float GetDuration() const { return m_Duration; }
    // The usable bytes of the audio buffer: whole sample frames of 16-bit samples.
    int GetAudioBufferSize() const { return m_AudioBufferUsable; }
    int GetAudioChannels() const { return m_HasAudio ? m_VorbisInfo.channels : 0; }
    // The Theora target bit rate (500000 when 0) plus the Vorbis nominal (else upper) bit rate.
    int GetBitRate() const;
    void SetTexture(MoviePictureTarget* target) { m_Texture = target; }
    // The bytes of a movie that arrives while it plays (owned by the caller).
    void SetStreamingSource(MovieByteFeed* source) { m_Streaming = source; }
    MovieByteFeed* GetStreamingSource() const { return m_Streaming; }
    // The time of the movie now (seconds since its start).
    double GetMovieTime();

    // The clip that plays the movie's sound (null: silent). The clip's sound
    // is made as the movie loads.
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    int GetMovieAudioChannels() const override { return GetAudioChannels(); }
    int GetMovieAudioFrequency() const override { return m_HasAudio ? int(m_VorbisInfo.rate) : 0; }
    float GetMovieLength() const override { return m_Duration; }
    void SetAudioChannel(const SoundChannel& channel) override;

private:
    void Cleanup();
    bool FeedData();
    void QueuePage(ogg_page& page);
    bool ReadHeaders();
    bool DecodeFrame();
    void ShowPicture();
    void TakeStreamingBytes();
    // Decodes Vorbis into the audio buffer while the sound plays; true when
    // it wants more pages.
    bool DecodeAudio();
    // The sound's side (the clip and its channel).
    bool IsSoundPlaying() const;
    void StopSound();
    void PauseSound(bool pause);
    // Hands the full audio buffer to the clip; false when it takes none.
    bool QueueSound();
    void CreateClipSound();
    static double ClockNow();

    ogg_sync_state m_Sync;
    ogg_stream_state m_TheoraStream;
    ogg_stream_state m_VorbisStream;
    th_info m_TheoraInfo;
    th_comment m_TheoraComment;
    th_setup_info* m_TheoraSetup = nullptr;
    th_dec_ctx* m_TheoraDecoder = nullptr;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisDsp;
    vorbis_block m_VorbisBlock;
    bool m_SyncReady = false;
    bool m_TheoraStreamReady = false;
    bool m_VorbisStreamReady = false;
    bool m_VorbisSynthesis = false;
    int m_TheoraHeaders = 0;
    int m_VorbisHeaders = 0;

    bool m_HasVideo = false;
    bool m_HasAudio = false;
    bool m_HeadersLoaded = false;
    bool m_Started = false;
    bool m_FrameReady = false;
    bool m_AudioBufferFull = false;
    bool m_Playing = false;
    bool m_Loop = false;
    bool m_EndOfData = false;

    const uint8_t* m_Data = nullptr;
    size_t m_DataSize = 0;
    size_t m_ReadPosition = 0;
    std::vector<int16_t> m_AudioBuffer;
    int m_AudioBufferFill = 0; // bytes
    int m_AudioBufferUsable = 0;
    int64_t m_SamplesDecoded = -1;
    double m_FrameTime = 0.0;
    double m_LastAudioTime = 0.0;
    double m_StartTime = 0.0;
    double m_LastMovieTime = 0.0;
    float m_Duration = -1.0f;
    MoviePictureTarget* m_Texture = nullptr;
    MovieByteFeed* m_Streaming = nullptr;
    PPtr<AudioClip> m_AudioClip;
    SoundChannel m_AudioChannel;
};
