#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Media/Video/VideoPlayback.h"

class Thread;

// How the manager runs: its decode threads (0 leaves decoding to the caller,
// who then drives PickNext, DoSeek and DecodeOne itself), its real-time
// source and how it makes decoders. Tests replace it and put it back.
struct VideoPlaybackSettings
{
    int threadCount = 4;
    double (*realtime)() = nullptr;                                // null: the time manager's real time
    VideoMediaDecoder* (*createDecoder)(VideoMediaKind) = nullptr; // null: CreateVideoMediaDecoder
};
VideoPlaybackSettings& GetVideoPlaybackSettings();

class VideoPlaybackManager;

// One decode thread of the manager.
struct VideoDecodeThread
{
    Thread* thread = nullptr;
    VideoPlaybackManager* manager = nullptr;
};

// All playbacks of the process: it creates and opens them, feeds their
// queues from its decode threads, advances their clocks and destroys them
// while threads may be at work. It exists while any playback does.
class VideoPlaybackManager
{
public:
    static constexpr int kPickHistoryPerPlayback = 60;

    static VideoPlaybackManager* Get() { return s_Instance; }

    static VideoClipPlayback* CreateClipPlayback(const char* path, uint64_t offset, uint64_t size, int32_t mediaKind,
                                                 bool gpuConversion, bool splitAlpha,
                                                 VideoPlaybackCallback errorCallback, void* errorUser,
                                                 VideoPlaybackCallback loopPoint, void* player);
    static VideoClipPlayback* CreateUrlPlayback(const char* url, bool gpuConversion,
                                                VideoPlaybackCallback errorCallback, void* errorUser,
                                                VideoPlaybackCallback loopPoint, void* player);
    // Stops the playback, waits for its decode thread and deletes it; the
    // last one takes the manager (and its threads) with it.
    static void DestroyPlayback(VideoPlayback* playback);

    static void UpdateClocks();
    static void PauseClock();
    static void ResumeClock();

    // The playback a decode thread works on next, claimed for it; null for none.
    VideoClipPlayback* PickNext(VideoDecodeThread* thread);
    // One decode-thread step on a claimed playback; false when nothing was done.
    static bool DecodeStep(VideoClipPlayback& playback);

    size_t GetDecodeThreadCount() const { return m_Threads.size(); }
    const std::vector<VideoClipPlayback*>& GetPickHistory() const { return m_PickHistory; }
    bool IsClockPaused() const { return m_ClockPaused; }
    bool IsStepRequested() const { return m_StepRequested; }

    // Made and freed only through the static operations above.
    VideoPlaybackManager() = default;
    ~VideoPlaybackManager();

private:
    static VideoPlaybackManager& GetOrCreate();
    // The manager lives only while a playback does.
    static void DestroyIfEmpty();
    VideoClipPlayback* Create(const char* path, uint64_t offset, uint64_t size, int32_t mediaKind, bool gpuConversion,
                              bool splitAlpha, VideoPlaybackCallback loopPoint, void* player);
    void StartThreads();
    static void* DecodeThreadMain(void* user);
    static void OpenUrlJob(void* user);
    static void FinishUrlOpen(void* user);
    bool AnyPlayingAndOpened() const;

    static VideoPlaybackManager* s_Instance;

    std::vector<VideoDecodeThread*> m_Threads;
    int m_ThreadCount = 4;
    std::vector<VideoClipPlayback*> m_Playbacks;
    std::vector<VideoClipPlayback*> m_PickHistory;
    CriticalSection m_Lock;
    double m_LastClockTime = -1.0;
    // Whether that time was the time manager's captured frame time.
    bool m_LastClockCaptured = false;
    bool m_ClockPaused = false;
    bool m_StepRequested = false;
    int32_t m_DefaultQueueCapacity = VideoClipPlayback::kDefaultQueueCapacity;
};
