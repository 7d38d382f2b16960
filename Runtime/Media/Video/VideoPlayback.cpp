/*
 * Plays one video by decoding ahead into a queue of frame slots and showing the slot that the
 * clock has reached. FinishOpen sizes the queue from the decoder's description; after that, decode
 * threads fill one free slot per DecodeOne call, while Present searches the slots, uploads the
 * picture and gives used slots back. Seeks cross between the threads as an atomic frame number,
 * which SetFrame stores and DoSeek carries out. Sound travels in the slot with its picture and
 * goes to the track's stream only when that picture is shown during playback.
 */
#include "Runtime/Media/Video/VideoPlayback.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoAudioFeed.h"
#include "Runtime/Media/Video/VideoDecodeMaterial.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Textures/NewTexture2D.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureImageData.h"

// ---- base: the audio track table ----

VideoPlayback::~VideoPlayback() = default;

// Track numbers may come in any order: setting track 3 on an empty table grows it to 4 entries,
// and the new ones before it stay disabled and without a stream. Growing can move the entries in
// memory, so it happens under the lock that DecodeOne also takes to read the flags.
void VideoPlayback::SetAudioTrack(uint16_t track, bool enabled, AudioSource* source)
{
    {
        CriticalSection::AutoLock lock(m_AudioLock);
        if (track >= m_AudioTracks.size())
            m_AudioTracks.resize(size_t(track) + 1);
        AudioTrack& entry = m_AudioTracks[track];
        entry.source = source;
        entry.enabled = enabled;
    }
    SetAudioTrackOutput(track);
}

const VideoAudioFeed* VideoPlayback::GetAudioTrackStream(uint16_t track) const
{
    CriticalSection::AutoLock lock(m_AudioLock);
    return track < m_AudioTracks.size() ? m_AudioTracks[track].stream : nullptr;
}

namespace
{
// A live source destroys its own stream; an orphaned stream, or one whose source no longer
// resolves, is freed directly. The caller's pointer is cleared through the reference, so a second
// call returns at the null test.
void FreeStream(PPtr<AudioSource>& sourceReference, VideoAudioFeed*& stream)
{
    if (stream == nullptr)
        return;
    AudioSource* source = sourceReference.Resolve();
    if (source != nullptr && !stream->orphaned)
        source->DestroyVideoAudioFeed(stream);
    else
        AudioSource::FreeVideoAudioFeed(stream);
    stream = nullptr;
}
} // namespace

// Only the stream goes; the entry keeps its source and flag. A later SetAudioTrackOutput finds the
// null pointer and creates a new stream.
void VideoPlayback::ReleaseFinishedAudio()
{
    for (AudioTrack& track : m_AudioTracks)
        if (track.stream != nullptr && track.stream->orphaned)
            FreeStream(track.source, track.stream);
}

void VideoPlayback::ReleaseAllAudio()
{
    for (AudioTrack& track : m_AudioTracks)
        FreeStream(track.source, track.stream);
}

size_t PushVideoAudio(VideoAudioFeed& stream, const float* samples, size_t count, int channels)
{
    if (channels <= 0 || stream.orphaned || stream.ring.data == nullptr)
        return 0;
    VideoAudioRing& ring = stream.ring;
    // The positions are subtracted as unsigned numbers, so the difference stays right when the
    // write position has passed 2^32 and the read position has not yet.
    const uint32_t unread =
        ring.writePosition.load(std::memory_order_relaxed) - ring.readPosition.load(std::memory_order_acquire);
    const size_t frameBytes = size_t(channels) * sizeof(float);
    // Capacity and unread count are in bytes. With a capacity of 4096, 4000 bytes unread and 2
    // channels, 96 bytes are free, which at 8 bytes per frame allows 12 sample frames; the others
    // are not written, and the return value tells the caller so.
    const size_t frames = std::min<size_t>((ring.capacity - unread) / frameBytes, count);
    // The ring splits at its end by bytes: a frame of 3 or 6 channels may
    // straddle it.
    return WriteVideoAudio(ring, samples, frames * size_t(channels)) / size_t(channels);
}

// ---- clip playback ----

VideoClipPlayback::VideoClipPlayback(VideoMediaDecoder* decoder, bool gpuConversion, int capacity,
                                     VideoPlaybackCallback loopPoint, void* loopPointUser)
    : m_Decoder(decoder), m_Capacity(capacity), m_GPUConversion(gpuConversion), m_LoopPointCallback(loopPoint),
      m_LoopPointUser(loopPointUser)
{
}

VideoClipPlayback::~VideoClipPlayback()
{
    // Waits for a decode step that is still inside the playback, since DecodeStep holds this lock
    // for its whole run.
    CriticalSection::AutoLock lock(m_Lock);
    if (m_Decoder != nullptr)
    {
        // Ownership of the decoder follows m_Opened. FinishOpen sets it even when it reports error
        // 8, so a playback given up for that reason still deletes its decoder here.
        if (m_Opened)
            delete m_Decoder;
        else
            m_Decoder->Abort(); // a URL open still running deletes it
        m_Decoder = nullptr;
    }
    ReleaseAllAudio();
    for (Texture2D*& plane : m_PlaneTextures)
        if (plane != nullptr)
        {
            DestroyObjectInstance(plane);
            plane = nullptr;
        }
}

// The rewind is only requested here: the clock keeps its value until a decode thread runs DoSeek,
// and Present shows nothing until then.
void VideoClipPlayback::Stop()
{
    Pause();
    m_Queue.MarkAllFree();
    SetFrame(0, nullptr, nullptr);
}

// The clock itself may have run past the end. With a length of 10 s, a clock of 12.5 s reads as
// 2.5 s while looping and is held to the length otherwise.
double VideoClipPlayback::GetTime() const
{
    const double clock = m_Clock.load();
    if (m_Looping)
        return m_Length > 0.0 ? std::fmod(clock, m_Length) : clock;
    return std::min(clock, m_Length - 0x1p-52);
}

void VideoClipPlayback::SetTime(double time, VideoPlaybackCallback callback, void* user)
{
    // Without a decoder there is no way to turn a time into a frame, so the request is dropped and
    // its callback is not kept.
    if (m_Decoder == nullptr)
        return;
    SetFrame(m_Decoder->GetFrameAtTime(time), callback, user);
}

void VideoClipPlayback::SetFrame(int64_t frame, VideoPlaybackCallback callback, void* user)
{
    // The callback is stored before the frame number, because the number is what sets a decode
    // thread to work. A new request made before the last one finished replaces both its target and
    // its callback.
    m_SeekCallback = callback;
    m_SeekUser = user;
    // The lower limit matters beyond the range itself: a negative value in m_PendingSeekFrame
    // means that no seek is waiting. An unknown or zero frame count leaves frame 0 as the only
    // target.
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(m_FrameCount - 1, 0));
    m_PendingSeekFrame.store(int32_t(uint32_t(frame)), std::memory_order_seq_cst);
}

// Half a queue is enough to start: 8 ready frames out of 16. A queue of one slot needs 1 / 2 = 0
// ready frames, so it counts as prepared as soon as it is opened.
bool VideoClipPlayback::IsPrepared()
{
    return m_Opened && m_Queue.CountReady() >= m_Queue.GetFrameCount() / 2;
}

uint16_t VideoClipPlayback::GetAudioTrackCount() const
{
    return m_Decoder != nullptr && m_Opened ? m_Decoder->GetMediaInfo().GetTrackCount() : 0;
}

String VideoClipPlayback::GetAudioLanguageCode(uint16_t track) const
{
    return m_Decoder != nullptr && m_Opened ? m_Decoder->GetMediaInfo().GetTrackLanguage(track) : String();
}

uint16_t VideoClipPlayback::GetAudioChannelCount(uint16_t track) const
{
    return m_Decoder != nullptr && m_Opened ? uint16_t(m_Decoder->GetMediaInfo().GetTrackChannelCount(track)) : 0;
}

void VideoClipPlayback::FinishOpen()
{
    if (m_Decoder == nullptr)
    {
        m_ErrorCode = 2;
        m_Opened.store(false);
        return;
    }
    const VideoMediaInfo& info = m_Decoder->GetMediaInfo();
    info.GetSize(m_Width, m_Height);
    m_FrameRate = info.GetFrameRate();
    m_Length = m_Decoder->GetLength();
    m_FrameCount = m_Decoder->GetFrameCount();
    m_FrameDuration = m_FrameRate > 0.0 ? 1.0 / m_FrameRate : 0.0;
    // A short clip gets no more slots than it has frames, so 5 frames make 5 slots. The comparison
    // is unsigned, which turns a count of -1 into a very large number and leaves the capacity
    // unchanged.
    m_Capacity = int32_t(std::min<uint32_t>(uint32_t(m_Capacity), uint32_t(m_FrameCount)));
    m_SeparateChroma = m_Decoder->HasSeparateChromaPlanes();
    const VideoMediaKind kind = info.GetMediaKind();
    // Media kind 2 and the unknown kind are decoded to RGBA even if GPU conversion was asked for.
    // This must be settled before the alpha flag and AllocateFrames, which both depend on it.
    m_GPUConversion = m_GPUConversion && kind != kVideoMediaKindUnknown && int(kind) != 2;
    m_HasAlpha = m_GPUConversion && (info.GetAlphaLayout() == 1 || info.GetAlphaLayout() == 3);
    AllocateFrames();
    if (m_GPUConversion && GetVideoDecodeMaterial() == nullptr)
        m_ErrorCode = 8;
    // Set last, because decode threads test this flag before they touch the queue; the sizes and
    // slots must be complete by the time they see it.
    m_Opened.store(true);
}

bool VideoClipPlayback::AllocateFrames()
{
    const int w = int(m_Width), h = int(m_Height);
    // Widths are in bytes, one per Alpha8 pixel. A 1920x1080 picture with alpha gets a luma plane
    // of 3840x1080 and two chroma planes of 1920x540; if both chroma parts share one plane, that
    // plane is 3840x540, as wide as the luma.
    const int lumaWidth = m_HasAlpha ? 2 * w : w;
    const int chromaWidth = m_SeparateChroma ? (m_HasAlpha ? w : w / 2) : lumaWidth;
    const int chromaHeight = h / 2;
    for (int i = 0; i < m_Capacity; ++i)
    {
        VideoFrame* frame = m_Queue.Add();
        if (m_GPUConversion)
        {
            frame->image.Reformat(lumaWidth, h, kTexFormatAlpha8);
            frame->firstChroma.Reformat(chromaWidth, chromaHeight, kTexFormatAlpha8);
            if (m_SeparateChroma)
                frame->secondChroma.Reformat(chromaWidth, chromaHeight, kTexFormatAlpha8);
        }
        else
            frame->image.Reformat(w, h, kTexFormatRGBA32);
        // A slot without memory must not stay in the queue, where a decode thread would take it.
        // An empty picture has no data either, but that is not a failure.
        if (frame->image.GetData() == nullptr && w > 0 && h > 0)
        {
            m_Queue.RemoveLast();
            return false;
        }
    }
    if (!m_GPUConversion)
        return true;
    // The textures have the same sizes as the planes in each slot, so UploadFrame copies without
    // scaling. The third stays null when chroma shares one plane, and UploadFrame passes over it.
    const int sizes[3][2] = {{lumaWidth, h}, {chromaWidth, chromaHeight}, {chromaWidth, chromaHeight}};
    for (int plane = 0; plane < (m_SeparateChroma ? 3 : 2); ++plane)
    {
        Texture2D* texture = NewTexture2D(kAwakeModeCloned, kMemBaseObject);
        texture->InitTexture(sizes[plane][0], sizes[plane][1], kTexFormatAlpha8, 0, 1, 1);
        m_PlaneTextures[plane] = texture;
    }
    return true;
}

void VideoClipPlayback::DoSeek()
{
    const int32_t target = m_PendingSeekFrame.load();
    if (target < 0)
        return;
    const bool paused = m_Paused.exchange(true);
    m_Queue.MarkAllFree();
    // If the decoder refuses the seek, the clock keeps its time, but the seek still counts as done
    // and its callback will run.
    if (m_Decoder != nullptr && m_Decoder->SeekToFrame(target))
        m_Clock.store(m_Decoder->GetTimeOfFrame(target));
    m_Paused.store(paused);
    // Cleared only after the clock is set: Present turns back while a seek is pending, so once it
    // sees none, the new time is already in place.
    m_PendingSeekFrame.store(-1);
    m_SeekDone.store(true);
}

// The exchange takes the request exactly once. DecodeOne raises it after the last frame of a
// looping clip, and the restart then comes before the next frame is decoded.
void VideoClipPlayback::RestartIfWrapped()
{
    if (m_LoopWrap.exchange(false) && m_Decoder != nullptr)
        m_Decoder->Restart();
}

// False means there was nothing to work on (not opened, or no free slot), and the decode thread
// then rests briefly. True is returned even when the decoder gave no frame.
bool VideoClipPlayback::DecodeOne()
{
    if (!m_Opened || m_Decoder == nullptr)
        return false;
    VideoFrame* frame = m_Queue.TakeFree();
    if (frame == nullptr)
        return false;
    VideoDecodedFrameInfo info;
    const bool decoded = m_GPUConversion
                             ? m_Decoder->DecodeNextPlanar(&frame->image, &frame->firstChroma,
                                                           m_SeparateChroma ? &frame->secondChroma : nullptr, &info)
                             : m_Decoder->DecodeNextRGBA(&frame->image, &info);
    if (!decoded)
    {
        // The slot was taken for this frame, so it has to be handed back, or the queue would lose
        // one slot with each failed decode.
        CriticalSection::AutoLock lock(m_Queue.GetLock());
        frame->ready = frame->inUse = false;
        return true;
    }
    const uint16_t trackCount = m_Decoder->GetMediaInfo().GetTrackCount();
    frame->audio.resize(trackCount, DynamicArray<float>(kMemVideo));
    // Held to the end of the function and therefore around the queue's lock below. Code that needs
    // both must take them in this order, or two threads could block each other.
    CriticalSection::AutoLock audioLock(m_AudioLock);
    for (uint16_t track = 0; track < trackCount; ++track)
        if (track < m_AudioTracks.size() && m_AudioTracks[track].enabled)
        {
            frame->audio[track].Clear();
            m_Decoder->GetAudioSamples(track, frame->audio[track]);
        }
    {
        // Number, time and ready flag change together under the lock, so a search never meets a
        // ready slot that still carries the time of its earlier frame.
        CriticalSection::AutoLock lock(m_Queue.GetLock());
        frame->frame = info.frame;
        frame->time = info.presentationTime;
        frame->ready = true;
    }
    if (m_Looping && IsLastFrame(info.frame))
        m_LoopWrap.store(true);
    return true;
}

// With 100 frames, frame 99 gives 99 % 99 = 0 and is the last. Frame 0 would give 0 as well and is
// ruled out first, as is a count of 1, which would divide by zero.
bool VideoClipPlayback::IsLastFrame(int64_t frame) const
{
    return frame != 0 && m_FrameCount > 1 && frame % (m_FrameCount - 1) == 0;
}

// Finds the latest ready frame that is due; the caller holds the queue's lock. The small allowance
// absorbs rounding: at 25 frames per second it is 0.0004 s, so a clock of 0.9997 already finds the
// frame of 1.0.
VideoFrame* VideoClipPlayback::FindFrameAt(double time)
{
    const double limit = time + 0.01 * m_FrameDuration;
    VideoFrame* best = nullptr;
    VideoFrame* frame = m_Queue.GetHead();
    for (int i = 0; i < m_Queue.GetFrameCount(); ++i, frame = frame->next)
    {
        if (!frame->ready)
            continue;
        // Times rise from the head on. A time that does not rise means the walk has reached
        // pictures from after a loop restart, which must wait for their turn.
        if (frame->time > limit || (best != nullptr && frame->time <= best->time))
            break;
        best = frame;
    }
    return best;
}

void VideoClipPlayback::PushFrameAudio(VideoFrame& frame)
{
    const VideoMediaInfo& info = m_Decoder->GetMediaInfo();
    for (uint16_t track = 0; track < info.GetTrackCount() && track < frame.audio.size(); ++track)
    {
        if (track >= m_AudioTracks.size())
            break;
        AudioTrack& entry = m_AudioTracks[track];
        const DynamicArray<float>& samples = frame.audio[track];
        if (!entry.enabled || entry.source.Resolve() == nullptr || samples.Size() == 0 || entry.stream == nullptr ||
            entry.channelCount == 0)
            continue;
        size_t frames = samples.Size() / entry.channelCount;
        // Above normal speed each picture is shown for a shorter time, so only part of its sound
        // fits: at speed 2, 1600 sample frames become 800 and the rest is dropped. At lower speeds
        // everything is pushed.
        if (m_Speed > 1.0f)
            frames = size_t(double(frames) / double(m_Speed));
        PushVideoAudio(*entry.stream, samples.Data(), frames, entry.channelCount);
    }
}

// The planar path draws only into a RenderTexture and the RGBA path only into a Texture2D. A
// target of another type is left as it was, and the result is still true.
bool VideoClipPlayback::UploadFrame(VideoFrame& frame, Texture* texture)
{
    if (m_GPUConversion)
    {
        Image* planes[3] = {&frame.image, &frame.firstChroma, &frame.secondChroma};
        for (int i = 0; i < 3; ++i)
        {
            Texture2D* plane = m_PlaneTextures[i];
            if (plane == nullptr || plane->GetImageData() == nullptr)
                continue;
            ImageView target(plane->GetDataWidth(), plane->GetDataHeight(), plane->GetDataWidth(), kTexFormatAlpha8,
                             plane->GetImageData()->GetData());
            target.BlitImage(*planes[i], kImageBlitConvert);
            plane->UploadTexture();
        }
        VideoPlaneTextures textures;
        textures.luma = m_PlaneTextures[0];
        textures.firstChroma = m_PlaneTextures[1];
        textures.secondChroma = m_PlaneTextures[2];
        textures.separateChroma = m_SeparateChroma;
        textures.alpha = m_HasAlpha;
        textures.kind = m_Decoder->GetMediaInfo().GetMediaKind();
        if (RenderTexture* target = ObjectCast<RenderTexture>(texture))
            ConvertPlanesToTexture(textures, target);
    }
    else if (Texture2D* target = ObjectCast<Texture2D>(texture); target != nullptr && target->GetImageData())
    {
        ImageView pixels(target->GetDataWidth(), target->GetDataHeight(), target->GetDataWidth() * 4, kTexFormatRGBA32,
                         target->GetImageData()->GetData());
        pixels.BlitImage(frame.image, kImageBlitConvert);
        target->UploadTexture();
    }
    return true;
}

bool VideoClipPlayback::Present(Texture* texture, double time, int64_t& frameIndex)
{
    if (IsSeekPending() || !m_Opened)
        return false;
    VideoFrame* frame = nullptr;
    {
        CriticalSection::AutoLock lock(m_Queue.GetLock());
        frame = FindFrameAt(time);
    }
    if (frame == nullptr)
        return false;
    // Too far behind to catch up by decoding: at 25 frames per second, a picture more than 0.2 s
    // late causes a seek to 0.8 s ahead, which gives the decoder time to get there first. The last
    // frame is exempt, since nothing newer follows it.
    if (time > frame->time + 5.0 * m_FrameDuration && !IsLastFrame(frame->frame))
    {
        SetTime(time + 20.0 * m_FrameDuration, nullptr, nullptr);
        return false;
    }
    // The callbacks run last: a script they reach may destroy this playback.
    VideoPlaybackCallback seekCallback = nullptr;
    void* seekUser = nullptr;
    if (m_SeekDone.exchange(false))
    {
        seekCallback = m_SeekCallback;
        seekUser = m_SeekUser;
        // Cleared before the call below, so that a callback which starts another seek can store
        // its own without losing it.
        m_SeekCallback = nullptr;
        m_SeekUser = nullptr;
    }
    // Read once so that sound and release stay paired: a slot whose audio was pushed is also given
    // back, or the next call would push the same samples again. While paused, the slot stays and
    // can be shown repeatedly.
    const bool playing = IsPlaying();
    if (playing)
        PushFrameAudio(*frame);
    UploadFrame(*frame, texture);
    frameIndex = frame->frame;
    // Copied before the release, after which a decode thread may refill the slot with another
    // frame.
    const int64_t presented = frame->frame;
    if (playing)
        m_Queue.ReleaseUpTo(frame);
    bool loopPoint = false;
    if (!IsLastFrame(presented))
        m_AtEnd = false;
    else if (!m_AtEnd)
    {
        // The last frame may be presented many times; m_AtEnd makes the stop, the rewind and the
        // loop callback happen once per arrival. Showing any other frame arms it again.
        if (!m_Looping)
            Pause();
        m_AtEnd = true;
        if (m_Looping)
            m_Clock.store(0.0);
        loopPoint = true;
    }
    VideoPlaybackCallback loopPointCallback = m_LoopPointCallback;
    void* loopPointUser = m_LoopPointUser;
    if (seekCallback != nullptr)
        seekCallback(seekUser);
    if (loopPoint && loopPointCallback != nullptr)
        loopPointCallback(loopPointUser);
    return true;
}

bool VideoClipPlayback::PresentLatest(Texture* texture, int64_t& frame)
{
    return Present(texture, m_Clock.load(), frame);
}

// Shows ready frames one after another without skipping. With the clock at 2.0 s and ready frames
// at 1.00 and 1.04 s, it asks for 1.00 s, so the frame is not taken as late. If the clock has not
// reached the first one yet, nothing is shown.
bool VideoClipPlayback::PresentNext(Texture* texture, int64_t& frame)
{
    double first = 0.0;
    {
        CriticalSection::AutoLock lock(m_Queue.GetLock());
        VideoFrame* slot = m_Queue.GetHead();
        int i = 0;
        for (; i < m_Queue.GetFrameCount() && !slot->ready; ++i)
            slot = slot->next;
        if (i == m_Queue.GetFrameCount())
            return false;
        first = slot->time;
    }
    return Present(texture, std::min(m_Clock.load(), first), frame);
}

void VideoClipPlayback::StepForward()
{
    if (!m_Opened)
        return;
    VideoFrame* due = nullptr;
    {
        CriticalSection::AutoLock lock(m_Queue.GetLock());
        // Looked up before the clock moves, to know which slot the step leaves behind. Releasing
        // it makes room for decoding even while Present, being paused, releases nothing.
        due = FindFrameAt(GetTime());
    }
    m_Clock.store(m_Clock.load() + double(m_Speed) * m_FrameDuration);
    if (due != nullptr && GetTime() > due->time)
        m_Queue.ReleaseUpTo(due);
}

void VideoClipPlayback::SetAudioTrackOutput(uint16_t track)
{
    if (track >= m_AudioTracks.size())
        return;
    AudioTrack& entry = m_AudioTracks[track];
    AudioSource* source = entry.source.Resolve();
    const bool plays = entry.enabled && source != nullptr;
    if (m_Decoder == nullptr)
        return;
    m_Decoder->EnableAudioTrack(track, plays);
    if (!plays)
        return;
    const VideoMediaInfo& info = m_Decoder->GetMediaInfo();
    // PushFrameAudio skips a track whose channel count is 0, so this has to be filled in before
    // sound can flow. A stream that already exists is kept, also across disabling and enabling the
    // track.
    entry.channelCount = uint16_t(info.GetTrackChannelCount(track));
    if (entry.stream == nullptr)
        entry.stream = source->CreateVideoAudioFeed(entry.channelCount, info.GetTrackSampleRate(track));
}
