/*
 * Owns the clip playbacks, shares a few decode threads among them and moves their clocks. Create
 * opens the media, in the background for http URLs, and lists the playback; each thread then loops
 * through PickNext, which claims a playback, and DecodeStep, which does its work and drops the
 * claim. UpdateClocks adds the elapsed time to the playbacks that run, and these clock values
 * decide which frame is shown. The single instance appears with the first playback and goes with
 * the last, and DestroyPlayback waits for a claim to end before it deletes anything.
 */
#include "Runtime/Media/Video/VideoPlaybackManager.h"

#include "Runtime/Foundation/Files/PathNameUtility.h"

#include <algorithm>
#include <strings.h>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"

VideoPlaybackManager* VideoPlaybackManager::s_Instance = nullptr;

VideoPlaybackSettings& GetVideoPlaybackSettings()
{
    static VideoPlaybackSettings settings;
    return settings;
}

namespace
{
// The clock's time source: real time since start-up; while the time manager
// runs at a fixed capture frame rate, its frame time instead, so that a
// captured video keeps pace with the captured frames however long each took.
double Realtime(bool& captured)
{
    captured = false;
    // A time source from the settings wins over the time manager and never counts as captured.
    if (GetVideoPlaybackSettings().realtime != nullptr)
        return GetVideoPlaybackSettings().realtime();
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return 0.0;
    captured = time->GetCaptureFramerate() > 0;
    return captured ? time->GetFrameTime() : time->GetRealtimeSinceStartup();
}

VideoMediaDecoder* MakeDecoder(VideoMediaKind kind)
{
    auto create = GetVideoPlaybackSettings().createDecoder;
    return create != nullptr ? create(kind) : CreateVideoMediaDecoder(kind);
}

// Compares only the scheme and ignores case, so "HTTP:" matches as well. It decides whether Create
// opens the media at once or in the background.
bool IsHttpUrl(const char* path)
{
    return strncasecmp(path, "https:", 6) == 0 || strncasecmp(path, "http:", 5) == 0;
}

// A URL open in the background. The job owns its reference to the decoder;
// the playback is reached only in the main-thread step, after the abort
// test, so a playback destroyed meanwhile is never touched.
struct UrlOpen
{
    VideoMediaDecoder* decoder = nullptr;
    VideoClipPlayback* playback = nullptr;
    String url;
    bool opened = false;
};
} // namespace

VideoPlaybackManager::~VideoPlaybackManager()
{
    for (VideoDecodeThread* thread : m_Threads)
    {
        // The record and its Thread may be deleted only after the thread has ended, since its loop
        // reads both on every turn. A thread in its idle sleep can hold this up for about 0.1 s.
        thread->thread->WaitForExit(true);
        DeleteLabelled(thread->thread, kMemVideo);
        DeleteLabelled(thread, kMemVideo);
    }
}

VideoPlaybackManager& VideoPlaybackManager::GetOrCreate()
{
    if (s_Instance == nullptr)
    {
        s_Instance = NewLabelled<VideoPlaybackManager>(kMemVideo);
        // Read only when the instance is made: a changed setting takes effect once the last
        // playback is gone and a new instance is created. A negative count becomes 0, and
        // StartThreads then starts none.
        s_Instance->m_ThreadCount = std::max(GetVideoPlaybackSettings().threadCount, 0);
    }
    return *s_Instance;
}

VideoClipPlayback* VideoPlaybackManager::CreateClipPlayback(const char* path, uint64_t offset, uint64_t size,
                                                            int32_t mediaKind, bool gpuConversion, bool splitAlpha,
                                                            VideoPlaybackCallback, void*,
                                                            VideoPlaybackCallback loopPoint, void* player)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    VideoClipPlayback* playback =
        GetOrCreate().Create(path, offset, size, mediaKind, gpuConversion, splitAlpha, loopPoint, player);
    // When the first playback fails to open, the instance made for it is empty and is removed
    // again at once.
    DestroyIfEmpty();
    return playback;
}

VideoClipPlayback* VideoPlaybackManager::CreateUrlPlayback(const char* url, bool gpuConversion, VideoPlaybackCallback,
                                                           void*, VideoPlaybackCallback loopPoint, void* player)
{
    if (url == nullptr || url[0] == '\0')
        return nullptr;
    // A file URL plays its path (any of its spellings for this machine): the
    // decoders take paths and http URLs.
    String path(kMemVideo);
    if (!FileUrlToLocalPath(url, path))
        return nullptr;
    VideoClipPlayback* playback = GetOrCreate().Create(path.CStr(), 0, 0, GetVideoMediaKind(path.CStr()), gpuConversion,
                                                       false, loopPoint, player);
    DestroyIfEmpty();
    return playback;
}

VideoClipPlayback* VideoPlaybackManager::Create(const char* path, uint64_t offset, uint64_t size, int32_t mediaKind,
                                                bool gpuConversion, bool splitAlpha, VideoPlaybackCallback loopPoint,
                                                void* player)
{
    // Held while a local file is opened, so decode threads wait at their next pick until Create is
    // through.
    CriticalSection::AutoLock lock(m_Lock);
    VideoMediaDecoder* decoder = nullptr;
    bool openingInBackground = false;
    // For an unknown kind only the path is passed on; the offset, the size and the alpha layout
    // are used just when the kind is given.
    if (mediaKind == kVideoMediaKindUnknown)
        decoder = OpenVideoMediaByPath(path);
    else if ((decoder = MakeDecoder(VideoMediaKind(mediaKind))) != nullptr)
    {
        if (IsHttpUrl(path))
            openingInBackground = true;
        else
        {
            VideoMediaInfo requested;
            // FinishOpen treats layout 3 as a picture with alpha and layout 2 as one without.
            requested.SetAlphaLayout(splitAlpha ? 3 : 2);
            if (!decoder->OpenRange(path, offset, size, VideoMediaDecoder::kOpenModeRead, &requested))
            {
                delete decoder;
                decoder = nullptr;
            }
        }
    }
    VideoClipPlayback* playback =
        NewLabelled<VideoClipPlayback>(kMemVideo, decoder, gpuConversion, m_DefaultQueueCapacity, loopPoint, player);
    playback->SetFromResourceRange(offset != 0 || size != 0);
    if (decoder == nullptr)
        playback->SetErrorCode(2);
    else if (!openingInBackground)
        playback->FinishOpen();
    // Deleting the playback also takes care of its decoder: after a failed FinishOpen the playback
    // is marked opened, and its destructor deletes the decoder; after a failed open there is none
    // left.
    if (decoder == nullptr || playback->GetErrorCode() != 0)
    {
        DeleteLabelled(playback, kMemVideo);
        return nullptr;
    }
    if (openingInBackground)
    {
        UrlOpen* job = NewLabelled<UrlOpen>(kMemVideo);
        job->decoder = decoder;
        job->playback = playback;
        job->url = path;
        if (BackgroundJobScheduler* background = GetBackgroundJobScheduler())
        {
            JobGroupHandle fence;
            background->SubmitJob(fence, &OpenUrlJob, job, JobGroupHandle());
        }
        else
        {
            // Without a scheduler the URL is opened right here, and the caller waits for it.
            // FinishUrlOpen deletes the job in both cases.
            job->opened = decoder->Open(job->url.CStr(), VideoMediaDecoder::kOpenModeRead, nullptr);
            FinishUrlOpen(job);
        }
    }
    // Threads start with the first playback that opens or begins to open. They cannot pick
    // anything before it is listed, because PickNext needs the lock held here.
    if (m_Threads.empty())
        StartThreads();
    m_Playbacks.push_back(playback);
    // A new playback starts paused, yet its queue still fills: PickNext turns to paused clips when
    // no playing one needs work.
    playback->Pause();
    return playback;
}

void VideoPlaybackManager::DestroyIfEmpty()
{
    if (s_Instance != nullptr && s_Instance->m_Playbacks.empty())
    {
        DeleteLabelled(s_Instance, kMemVideo);
        s_Instance = nullptr;
    }
}

// Runs off the main thread and touches only the job and its decoder. The playback may be destroyed
// during the open, but its destructor then just aborts the decoder, which therefore stays valid
// here.
void VideoPlaybackManager::OpenUrlJob(void* user)
{
    UrlOpen* job = static_cast<UrlOpen*>(user);
    job->opened = job->decoder->Open(job->url.CStr(), VideoMediaDecoder::kOpenModeRead, nullptr);
    if (BackgroundJobScheduler* background = GetBackgroundJobScheduler())
        background->QueueMainThreadCallback(&FinishUrlOpen, job);
}

void VideoPlaybackManager::FinishUrlOpen(void* user)
{
    UrlOpen* job = static_cast<UrlOpen*>(user);
    // Main thread: a playback destroyed meanwhile aborted the decoder and
    // left it to the job.
    if (job->decoder->IsAborted())
        delete job->decoder;
    else if (!job->opened)
    {
        // The pointer must be cleared, or the destructor of the still unopened playback would call
        // Abort on a deleted decoder. The playback was already handed out, so it stays listed,
        // without a decoder and never prepared.
        job->playback->ForgetDecoder();
        delete job->decoder;
    }
    else
        job->playback->FinishOpen();
    DeleteLabelled(job, kMemVideo);
}

void VideoPlaybackManager::StartThreads()
{
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        VideoDecodeThread* decodeThread = NewLabelled<VideoDecodeThread>(kMemVideo);
        decodeThread->thread = NewLabelled<Thread>(kMemVideo);
        // The record must be complete before Run, as the new thread reads its manager and thread
        // fields at once.
        decodeThread->manager = this;
        m_Threads.push_back(decodeThread);
        decodeThread->thread->Run(&DecodeThreadMain, decodeThread);
    }
}

void* VideoPlaybackManager::DecodeThreadMain(void* user)
{
    VideoDecodeThread* self = static_cast<VideoDecodeThread*>(user);
    while (!self->thread->IsQuitSignaled())
    {
        VideoClipPlayback* playback = self->manager->PickNext(self);
        if (playback == nullptr)
        {
            // With nothing to pick, a slot freed now may wait up to 0.1 s. At 25 frames per second
            // that is 2.5 pictures, while a full queue of 16 holds 0.64 s.
            ThreadSleep(0.1);
            continue;
        }
        // The playback was picked but had no work, for instance because its last free slot was
        // gone; the short pause keeps the loop from spinning.
        if (!DecodeStep(*playback))
            ThreadSleep(0.001);
    }
    return nullptr;
}

bool VideoPlaybackManager::DecodeStep(VideoClipPlayback& playback)
{
    bool done;
    {
        CriticalSection::AutoLock lock(playback.GetLock());
        // The seek comes first, so that the frame decoded below already belongs to the new
        // position.
        if (playback.IsSeekPending())
            playback.DoSeek();
        playback.RestartIfWrapped();
        done = playback.DecodeOne();
    }
    // Dropped only after the playback's lock is released. DestroyPlayback waits for this and may
    // then delete the playback together with its lock, so nothing may touch the playback after
    // this store.
    playback.ClaimedBy().store(nullptr);
    return done;
}

// Chooses the playback that most needs a frame. Priority is weighted down by the seconds already
// buffered, and a playback's share of the recent picks is subtracted, so that no clip takes all
// the threads.
VideoClipPlayback* VideoPlaybackManager::PickNext(VideoDecodeThread* thread)
{
    CriticalSection::AutoLock lock(m_Lock);
    struct Candidate
    {
        VideoClipPlayback* playback;
        float priority, buffered, share;
    };
    std::vector<Candidate> candidates;
    // The first pass takes only playing clips; paused ones are considered only if it finds no
    // work.
    for (int pass = 0; pass < 2 && candidates.empty(); ++pass)
        for (VideoClipPlayback* playback : m_Playbacks)
        {
            if (!playback->IsOpened() || playback->ClaimedBy().load() != nullptr ||
                (pass == 0 && !playback->IsPlaying()))
                continue;
            // A pending seek counts as an empty queue. Otherwise a paused clip with all slots
            // ready would be passed over below and never reach its seek.
            const int ready = playback->IsSeekPending() ? 0 : playback->CountReadyFrames();
            if (ready == playback->GetQueueFrameCount())
                continue;
            candidates.push_back({playback, playback->GetPriority(), float(double(ready) / playback->GetFrameRate()),
                                  float(playback->RecentPicks())});
        }
    if (candidates.empty())
        return nullptr;
    float maxBuffered = 0.0f, shareSum = 0.0f, prioritySum = 0.0f;
    for (const Candidate& c : candidates)
    {
        maxBuffered = std::max(maxBuffered, c.buffered);
        shareSum += c.share;
    }
    // At least twice the largest buffer, so the factor below stays between 0.5 and 1 and no
    // priority drops to zero. Two clips of priority 1 with 0.4 s and 0.1 s buffered give k = 2 and
    // weights of 0.8 and 0.95.
    const float k = 2.0f * std::max(maxBuffered, 1.0f);
    for (Candidate& c : candidates)
    {
        // The lower limit of 1 avoids a division by zero while there are no recent picks. Picks of
        // 3 and 1 become shares of 0.75 and 0.25.
        c.share /= std::max(shareSum, 1.0f);
        c.priority = c.priority * (k - c.buffered) / k;
        prioritySum += c.priority;
    }
    VideoClipPlayback* chosen = nullptr;
    float best = -1.0f;
    for (const Candidate& c : candidates)
    {
        // With weights of 0.8 and 0.95 and no recent picks, the scores are about 0.46 and 0.54, so
        // the clip with less buffered wins. Equal scores go to the one listed first.
        const float score = c.priority / prioritySum - c.share;
        if (score > best)
        {
            best = score;
            chosen = c.playback;
        }
    }
    if (chosen == nullptr)
        return nullptr;
    // Claimed while the manager's lock is held, so two threads cannot take the same playback, and
    // DestroyPlayback, which tests the claim under this lock, cannot miss it.
    chosen->ClaimedBy().store(thread);
    if (m_Playbacks.size() > 1)
    {
        // Each entry in the history stands for one count in its playback's RecentPicks. Adding and
        // removing must change both together, or the shares would drift. Old entries leave at the
        // back once the limit for the current number of playbacks is passed.
        m_PickHistory.insert(m_PickHistory.begin(), chosen);
        ++chosen->RecentPicks();
        while (m_PickHistory.size() > kPickHistoryPerPlayback * m_Playbacks.size())
        {
            --m_PickHistory.back()->RecentPicks();
            m_PickHistory.pop_back();
        }
    }
    return chosen;
}

bool VideoPlaybackManager::AnyPlayingAndOpened() const
{
    for (VideoClipPlayback* playback : m_Playbacks)
        if (playback->IsPlaying() && playback->IsOpened())
            return true;
    return false;
}

void VideoPlaybackManager::UpdateClocks()
{
    VideoPlaybackManager* self = s_Instance;
    if (self == nullptr || !(self->AnyPlayingAndOpened() || self->m_ClockPaused))
        return;
    if (self->m_Playbacks.empty())
        self->m_LastClockTime = -1.0;
    else
    {
        bool captured = false;
        const double now = Realtime(captured);
        // A change of time source starts the count again rather than jump.
        const bool restart = self->m_LastClockTime < 0.0 || captured != self->m_LastClockCaptured;
        // A negative m_LastClockTime means that there is no earlier reading. A source that runs
        // backwards adds nothing rather than turning the clocks back.
        const double elapsed = restart ? 0.0 : std::max(0.0, now - self->m_LastClockTime);
        self->m_LastClockTime = now;
        self->m_LastClockCaptured = captured;
        for (VideoClipPlayback* playback : self->m_Playbacks)
        {
            // A requested step moves every playback by one frame duration times its speed, paused
            // ones too, in place of the elapsed time.
            if (self->m_StepRequested)
                playback->StepForward();
            else if (!playback->IsPaused())
                playback->AdvanceClock(elapsed);
        }
    }
    // The request lasts for a single update, so one step is taken however often it was asked for
    // in between.
    self->m_StepRequested = false;
}

// The first call pauses; a further call while paused asks for a single step, which the next
// UpdateClocks carries out.
void VideoPlaybackManager::PauseClock()
{
    VideoPlaybackManager* self = s_Instance;
    if (self == nullptr)
        return;
    if (self->m_ClockPaused)
        self->m_StepRequested = true;
    self->m_ClockPaused = true;
}

void VideoPlaybackManager::ResumeClock()
{
    VideoPlaybackManager* self = s_Instance;
    if (self == nullptr || !self->AnyPlayingAndOpened())
        return;
    // Forgets the last reading, so the time spent paused is not added to the clocks in one jump.
    self->m_LastClockTime = -1.0;
    self->m_ClockPaused = false;
    self->m_StepRequested = false;
}

void VideoPlaybackManager::DestroyPlayback(VideoPlayback* base)
{
    VideoPlaybackManager* self = s_Instance;
    VideoClipPlayback* playback = static_cast<VideoClipPlayback*>(base);
    if (self == nullptr || playback == nullptr)
        return;
    {
        CriticalSection::AutoLock lock(self->m_Lock);
        playback->Stop();
        // A decode thread may still be working on this playback. The lock is let go during each
        // sleep so other threads can go on picking, and one of them may claim the playback again,
        // hence the loop. Once the claim is seen empty with the lock held, no new one can be made
        // before the deletion.
        while (playback->ClaimedBy().load() != nullptr)
        {
            self->m_Lock.Unlock();
            ThreadSleep(0.001);
            self->m_Lock.Lock();
        }
        auto& list = self->m_Playbacks;
        list.erase(std::remove(list.begin(), list.end(), playback), list.end());
        auto& history = self->m_PickHistory;
        // The history holds plain pointers, and PickNext lowers the count of the playback behind
        // its oldest entry, so no entry may outlive the playback.
        history.erase(std::remove(history.begin(), history.end(), playback), history.end());
        DeleteLabelled(playback, kMemVideo);
    }
    // Called after the lock is released: this may delete the manager and its lock, and its
    // destructor waits for threads that may need that lock in PickNext before they reach their
    // quit test.
    DestroyIfEmpty();
}
