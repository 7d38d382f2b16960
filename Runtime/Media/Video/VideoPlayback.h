#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Media/Video/VideoFrameQueue.h"
#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Objects/PPtr.h"

class AudioSource;
class RenderTexture;
class Texture;
class Texture2D;
class VideoPlaybackManager;
struct VideoAudioFeed;
struct VideoDecodeThread;

// The playback's calls back into its owner (main thread).
using VideoPlaybackCallback = void (*)(void* user);

// One playing video as a video player drives it. The base holds the audio
// track table; VideoClipPlayback is the one implementation.
class VideoPlayback
{
public:
    virtual ~VideoPlayback();

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool CanSetTime() const { return true; }
    virtual double GetTime() const = 0;
    virtual void SetTime(double time, VideoPlaybackCallback callback, void* user) = 0;
    virtual void SetFrame(int64_t frame, VideoPlaybackCallback callback, void* user) = 0;
    virtual bool CanStep() const = 0;
    virtual void StepForward() = 0;
    virtual bool IsLooping() const = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual double GetFrameRate() const = 0;
    virtual float GetLength() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    virtual int32_t GetErrorCode() const = 0;
    virtual bool IsPrepared() = 0;
    virtual bool Present(Texture* texture, double time, int64_t& frame) = 0;
    virtual bool PresentLatest(Texture* texture, int64_t& frame) = 0;
    virtual bool CanSetSkipOnDrop() const { return true; }
    virtual bool PresentNext(Texture* texture, int64_t& frame) { return PresentLatest(texture, frame); }
    virtual float GetPlaybackSpeed() const = 0;
    virtual void SetPlaybackSpeed(float speed) = 0;
    virtual uint16_t GetAudioTrackCount() const = 0;
    virtual String GetAudioLanguageCode(uint16_t track) const = 0;
    virtual uint16_t GetAudioChannelCount(uint16_t track) const = 0;
    virtual bool CanSetDirectAudioVolume() const = 0;
    virtual float GetDirectAudioVolume(uint16_t track) const = 0;
    virtual void SetDirectAudioVolume(uint16_t track, float volume) = 0;
    virtual bool GetDirectAudioMute(uint16_t track) const = 0;
    virtual void SetDirectAudioMute(uint16_t track, bool mute) = 0;
    // Frees the stream of every track whose stream has finished.
    void ReleaseFinishedAudio();
    virtual void SetAudioTrackOutput(uint16_t track) { (void)track; }

    void SetAudioTrack(uint16_t track, bool enabled, AudioSource* source);
    // The stream a track's samples go to; null when it has none.
    const VideoAudioFeed* GetAudioTrackStream(uint16_t track) const;

protected:
    struct AudioTrack
    {
        PPtr<AudioSource> source;
        VideoAudioFeed* stream = nullptr;
        uint16_t channelCount = 0;
        bool enabled = false;
    };
    // Gives every track's stream back to its source (or frees it).
    void ReleaseAllAudio();

    // Guards the table's shape and flags against the decode threads.
    mutable CriticalSection m_AudioLock;
    std::vector<AudioTrack> m_AudioTracks;
};

// Pushes up to count sample frames of interleaved floats to a stream,
// limited to its free space in whole sample frames; the frames written.
size_t PushVideoAudio(VideoAudioFeed& stream, const float* samples, size_t count, int channels);

// A playback over one opened decoder: frames decoded ahead into a queue by
// the manager's decode threads, presented by the clock on the main thread.
class VideoClipPlayback final : public VideoPlayback
{
public:
    static constexpr int kDefaultQueueCapacity = 16;

    // Takes the decoder (may be null).
    VideoClipPlayback(VideoMediaDecoder* decoder, bool gpuConversion, int capacity, VideoPlaybackCallback loopPoint,
                      void* loopPointUser);
    ~VideoClipPlayback() override;

    void Play() override { m_Paused.store(false); }
    void Pause() override { m_Paused.store(true); }
    void Stop() override;
    bool IsPlaying() const override { return !m_Paused.load(); }
    double GetTime() const override;
    void SetTime(double time, VideoPlaybackCallback callback, void* user) override;
    void SetFrame(int64_t frame, VideoPlaybackCallback callback, void* user) override;
    bool CanStep() const override { return true; }
    void StepForward() override;
    bool IsLooping() const override { return m_Looping.load(); }
    void SetLooping(bool looping) override { m_Looping = looping; }
    uint32_t GetWidth() const override { return m_Width; }
    uint32_t GetHeight() const override { return m_Height; }
    double GetFrameRate() const override { return m_FrameRate; }
    float GetLength() const override { return float(m_Length); }
    int64_t GetFrameCount() const override { return int64_t(int32_t(uint32_t(m_FrameCount))); }
    int32_t GetErrorCode() const override { return m_ErrorCode; }
    bool IsPrepared() override;
    bool Present(Texture* texture, double time, int64_t& frame) override;
    bool PresentLatest(Texture* texture, int64_t& frame) override;
    bool PresentNext(Texture* texture, int64_t& frame) override;
    float GetPlaybackSpeed() const override { return m_Speed; }
    void SetPlaybackSpeed(float speed) override { m_Speed = speed; }
    uint16_t GetAudioTrackCount() const override;
    String GetAudioLanguageCode(uint16_t track) const override;
    uint16_t GetAudioChannelCount(uint16_t track) const override;
    bool CanSetDirectAudioVolume() const override { return false; }
    float GetDirectAudioVolume(uint16_t) const override { return 0.0f; }
    void SetDirectAudioVolume(uint16_t, float) override {}
    bool GetDirectAudioMute(uint16_t) const override { return false; }
    void SetDirectAudioMute(uint16_t, bool) override {}
    void SetAudioTrackOutput(uint16_t track) override;

    // Sets the stream up from the decoder's description: sizes, queue, plane
    // textures (main thread).
    void FinishOpen();
    // Decode-thread steps, each under the playback's lock.
    void DoSeek();
    bool DecodeOne();
    void RestartIfWrapped();

    bool IsOpened() const { return m_Opened; }
    VideoMediaDecoder* GetDecoder() const { return m_Decoder; }
    // The URL open: the job gave up (aborted or failed); the decoder is gone.
    void ForgetDecoder() { m_Decoder = nullptr; }
    bool IsSeekPending() const { return m_PendingSeekFrame.load() >= 0; }
    int32_t GetPendingSeekFrame() const { return m_PendingSeekFrame.load(); }
    int CountReadyFrames() { return m_Queue.CountReady(); }
    int GetQueueFrameCount() const { return m_Queue.GetFrameCount(); }
    double GetClock() const { return m_Clock.load(); }
    void SetClock(double clock) { m_Clock.store(clock); }
    void AdvanceClock(double seconds) { m_Clock.store(m_Clock.load() + double(m_Speed) * seconds); }
    bool IsPaused() const { return m_Paused.load(); }
    bool IsFromResourceRange() const { return m_FromResourceRange; }
    void SetFromResourceRange(bool fromRange) { m_FromResourceRange = fromRange; }
    void SetErrorCode(int32_t code) { m_ErrorCode = code; }

    // The manager's bookkeeping (under its lock).
    CriticalSection& GetLock() { return m_Lock; }
    std::atomic<VideoDecodeThread*>& ClaimedBy() { return m_ClaimedBy; }
    float GetPriority() const { return m_Priority; }
    int32_t& RecentPicks() { return m_RecentPicks; }

private:
    VideoFrame* FindFrameAt(double time);
    bool AllocateFrames();
    void PushFrameAudio(VideoFrame& frame);
    bool UploadFrame(VideoFrame& frame, Texture* texture);
    bool IsLastFrame(int64_t frame) const;

    VideoMediaDecoder* m_Decoder = nullptr;
    std::atomic<bool> m_Opened{false};
    std::atomic<VideoDecodeThread*> m_ClaimedBy{nullptr};
    CriticalSection m_Lock;
    std::atomic<int32_t> m_PendingSeekFrame{-1};
    std::atomic<bool> m_LoopWrap{false};
    std::atomic<bool> m_SeekDone{false};
    VideoFrameQueue m_Queue;
    std::atomic<double> m_Clock{0.0};
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    double m_FrameRate = 30.0;
    double m_Length = -1.0;
    int64_t m_FrameCount = -1;
    double m_FrameDuration = 0.0;
    int32_t m_Capacity = kDefaultQueueCapacity;
    float m_Priority = 1.0f;
    int32_t m_RecentPicks = 0;
    Texture2D* m_PlaneTextures[3] = {nullptr, nullptr, nullptr};
    std::atomic<bool> m_Looping{false};
    bool m_GPUConversion = false;
    bool m_HasAlpha = false;
    bool m_SeparateChroma = true;
    bool m_FromResourceRange = false;
    std::atomic<bool> m_Paused{false};
    float m_Speed = 1.0f;
    int32_t m_ErrorCode = 0;
    VideoPlaybackCallback m_LoopPointCallback = nullptr;
    void* m_LoopPointUser = nullptr;
    bool m_AtEnd = false;
    VideoPlaybackCallback m_SeekCallback = nullptr;
    void* m_SeekUser = nullptr;
};
