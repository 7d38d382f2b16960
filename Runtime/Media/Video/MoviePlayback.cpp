/*
 * Plays an Ogg movie from bytes in memory: FeedData hands them to libogg in pieces, QueuePage
 * sorts the pages into the Theora and Vorbis streams, and DecodeFrame turns packets into pictures
 * and 16-bit sound. LoadMovieData has to come first, as it reads the headers and makes the
 * decoders. Update then does one step per call, and GetMovieTime decides when a decoded picture is
 * due. Looping and stopping go through Rewind, which loads the same bytes again from the start.
 * The flags m_Started, m_FrameReady and m_AudioBufferFull carry unfinished work from one step to
 * the next.
 */
#include "Runtime/Media/Video/MoviePlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"

namespace
{
// The value of the first "DURATION=" comment, or -1.
float ReadDurationComment(char** comments, const int* lengths, int count)
{
    static const char kTag[] = "DURATION=";
    const int tagLength = int(sizeof kTag - 1);
    for (int i = 0; i < count; ++i)
    {
        if (comments[i] == nullptr || lengths[i] < tagLength || std::strncmp(comments[i], kTag, tagLength) != 0)
            continue;
        // The comment is not terminated inside its length: copy what follows the tag.
        char value[64] = {};
        // At most 63 bytes are copied, so the zeroed array keeps a terminator for sscanf.
        // "DURATION=12.5" has length 13 and a tag of 9, which leaves the 4 bytes "12.5".
        std::memcpy(value, comments[i] + tagLength, size_t(std::min(lengths[i] - tagLength, 63)));
        float duration = -1.0f;
        if (std::sscanf(value, "%f", &duration) == 1)
            return duration;
        // The first matching comment decides: if its value is not a number, later ones are not
        // tried.
        return -1.0f;
    }
    return -1.0f;
}
} // namespace

MoviePlayback::MoviePlayback()
{
    // Only these four structs are valid from the start. The sync, stream, DSP and block structs
    // stay uninitialized until their flags are set, so Cleanup must test the flags before clearing
    // them.
    th_info_init(&m_TheoraInfo);
    th_comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
}

MoviePlayback::~MoviePlayback()
{
    Cleanup();
    th_info_clear(&m_TheoraInfo);
    th_comment_clear(&m_TheoraComment);
    vorbis_info_clear(&m_VorbisInfo);
    vorbis_comment_clear(&m_VorbisComment);
}

MoviePictureTarget::~MoviePictureTarget() = default;
MovieByteFeed::~MovieByteFeed() = default;

// Brings the decoder state back to that of a new object, so it can run before each load, after a
// failed one and in the destructor. m_Playing and m_Loop are left alone, which lets a looping
// movie go on after its reload.
void MoviePlayback::Cleanup()
{
    if (m_TheoraDecoder != nullptr)
        th_decode_free(m_TheoraDecoder);
    m_TheoraDecoder = nullptr;
    if (m_TheoraSetup != nullptr)
        th_setup_free(m_TheoraSetup);
    m_TheoraSetup = nullptr;
    if (m_VorbisSynthesis)
    {
        // The block refers to the DSP state, so it is cleared first.
        vorbis_block_clear(&m_VorbisBlock);
        vorbis_dsp_clear(&m_VorbisDsp);
    }
    m_VorbisSynthesis = false;
    if (m_TheoraStreamReady)
        ogg_stream_clear(&m_TheoraStream);
    if (m_VorbisStreamReady)
        ogg_stream_clear(&m_VorbisStream);
    m_TheoraStreamReady = m_VorbisStreamReady = false;
    if (m_SyncReady)
        ogg_sync_clear(&m_Sync);
    m_SyncReady = false;
    th_info_clear(&m_TheoraInfo);
    th_comment_clear(&m_TheoraComment);
    vorbis_info_clear(&m_VorbisInfo);
    vorbis_comment_clear(&m_VorbisComment);
    // Initialized again at once, because the next load parses into these structs and the
    // destructor clears them once more.
    th_info_init(&m_TheoraInfo);
    th_comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    m_TheoraHeaders = m_VorbisHeaders = 0;
    m_HasVideo = m_HasAudio = m_HeadersLoaded = false;
}

bool MoviePlayback::FeedData()
{
    if (m_Data == nullptr || m_ReadPosition >= m_DataSize)
        return false;
    // The last piece is shorter: 10000 bytes go in as 4096, 4096 and 1808, and the next call
    // returns false. For a movie still arriving, false only means that no more bytes are there
    // yet.
    const size_t count = std::min(kFeedBytes, m_DataSize - m_ReadPosition);
    char* buffer = ogg_sync_buffer(&m_Sync, long(count));
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, m_Data + m_ReadPosition, count);
    ogg_sync_wrote(&m_Sync, long(count));
    m_ReadPosition += count;
    return true;
}

// The page is offered to both streams without looking at its serial number, since
// ogg_stream_pagein refuses a page that belongs to another stream.
void MoviePlayback::QueuePage(ogg_page& page)
{
    if (m_TheoraStreamReady)
        ogg_stream_pagein(&m_TheoraStream, &page);
    if (m_VorbisStreamReady)
        ogg_stream_pagein(&m_VorbisStream, &page);
}

bool MoviePlayback::LoadMovieData(const uint8_t* data, size_t size)
{
    Cleanup();
    if (data == nullptr)
    {
        ErrorString("MoviePlayback::LoadMovieData got NULL!");
        return false;
    }
    ogg_sync_init(&m_Sync);
    m_SyncReady = true;
    m_Data = data;
    m_DataSize = size;
    m_ReadPosition = 0;
    m_HeadersLoaded = true;
    if (!ReadHeaders())
    {
        Cleanup();
        // Cleanup has just reset the flag. It is set again so that callers testing
        // AreHeadersLoaded do not parse the same bad bytes on every call.
        m_HeadersLoaded = true;
        return false;
    }
    if (m_TheoraHeaders > 0)
    {
        m_TheoraDecoder = th_decode_alloc(&m_TheoraInfo, m_TheoraSetup);
        m_HasVideo = m_TheoraDecoder != nullptr;
        if (m_HasVideo)
            m_Duration = ReadDurationComment(m_TheoraComment.user_comments, m_TheoraComment.comment_lengths,
                                             m_TheoraComment.comments);
    }
    // Without a decoder nothing would take packets out of this stream, so it is dropped and
    // QueuePage stops filling it. The Vorbis branch below does the same.
    if (!m_HasVideo && m_TheoraStreamReady)
    {
        ogg_stream_clear(&m_TheoraStream);
        m_TheoraStreamReady = false;
    }
    m_AudioBufferUsable = 0;
    if (m_VorbisHeaders > 0 && vorbis_synthesis_init(&m_VorbisDsp, &m_VorbisInfo) == 0)
    {
        vorbis_block_init(&m_VorbisDsp, &m_VorbisBlock);
        m_VorbisSynthesis = true;
        m_HasAudio = true;
        const float duration = ReadDurationComment(m_VorbisComment.user_comments, m_VorbisComment.comment_lengths,
                                                   m_VorbisComment.comments);
        // The sound's duration replaces the video's only when the Vorbis comments have one.
        if (duration >= 0.0f)
            m_Duration = duration;
        // The usable size is cut to whole sample frames, so a frame is never split between two
        // buffers. Six channels make 12 bytes a frame and 12 * 1365 = 16380 usable bytes; stereo
        // uses all 16384.
        const int frameBytes = m_VorbisInfo.channels > 0 ? m_VorbisInfo.channels * 2 : 4;
        m_AudioBufferUsable = frameBytes * (kAudioBufferBytes / frameBytes);
    }
    else if (m_VorbisStreamReady)
    {
        ogg_stream_clear(&m_VorbisStream);
        m_VorbisStreamReady = false;
    }
    m_AudioBuffer.assign(kAudioBufferBytes / 2, 0);
    m_Started = m_FrameReady = m_AudioBufferFull = m_EndOfData = false;
    m_AudioBufferFill = 0;
    m_SamplesDecoded = -1;
    m_FrameTime = m_LastAudioTime = m_LastMovieTime = 0.0;
    // Done last, when the channel count, rate and length getters already answer for the new movie.
    if (m_HasAudio && m_VorbisInfo.channels >= 1)
        CreateClipSound();
    return m_HasVideo || m_HasAudio;
}

// Works in two passes: the first finds at most one Theora and one Vorbis stream, the second reads
// each one's headers up to the three that both formats have. It also returns true when neither
// stream exists; LoadMovieData then reports failure because there is neither video nor audio.
bool MoviePlayback::ReadHeaders()
{
    ogg_page page;
    ogg_packet packet;
    // The beginning-of-stream pages name the streams.
    bool searching = true;
    while (searching)
    {
        if (!FeedData())
            break;
        while (ogg_sync_pageout(&m_Sync, &page) > 0)
        {
            if (!ogg_page_bos(&page))
            {
                // Beginning-of-stream pages come before all others in Ogg, so the first other page
                // ends the search. It already holds data of a stream and must be queued, or its
                // packets would be lost.
                QueuePage(page);
                searching = false;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            const bool gotPacket = ogg_stream_packetout(&test, &packet) == 1;
            if (gotPacket && m_TheoraHeaders == 0 &&
                th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) > 0)
            {
                // The struct copy hands the stream's buffers over to the member, so test must not
                // be cleared on this path. A stream that is not taken is cleared in the last
                // branch.
                m_TheoraStream = test;
                m_TheoraStreamReady = true;
                m_TheoraHeaders = 1;
            }
            else if (gotPacket && m_VorbisHeaders == 0 &&
                     vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) == 0)
            {
                m_VorbisStream = test;
                m_VorbisStreamReady = true;
                m_VorbisHeaders = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }
    // The remaining headers of each stream.
    while ((m_TheoraHeaders > 0 && m_TheoraHeaders < 3) || (m_VorbisHeaders > 0 && m_VorbisHeaders < 3))
    {
        int result = 0;
        while (m_TheoraHeaders > 0 && m_TheoraHeaders < 3 &&
               (result = ogg_stream_packetout(&m_TheoraStream, &packet)) != 0)
        {
            if (result < 0 || th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) <= 0)
            {
                std::fputs("Error parsing Theora stream headers; corrupt stream?\n", stderr);
                return false;
            }
            ++m_TheoraHeaders;
        }
        while (m_VorbisHeaders > 0 && m_VorbisHeaders < 3 &&
               (result = ogg_stream_packetout(&m_VorbisStream, &packet)) != 0)
        {
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) != 0)
            {
                std::fputs("Error parsing Vorbis stream headers; corrupt stream?\n", stderr);
                return false;
            }
            ++m_VorbisHeaders;
        }
        // Tested before another page is asked for, so that a movie whose data ends right after its
        // last header is not reported as ending early.
        if ((m_TheoraHeaders == 0 || m_TheoraHeaders >= 3) && (m_VorbisHeaders == 0 || m_VorbisHeaders >= 3))
            break;
        if (ogg_sync_pageout(&m_Sync, &page) > 0)
            QueuePage(page);
        else if (!FeedData())
        {
            std::fputs("End of file while searching for codec headers.\n", stderr);
            return false;
        }
    }
    // A picture larger than its frame, or without size, cannot be shown.
    if (m_TheoraHeaders >= 3 && (m_TheoraInfo.frame_width == 0 || m_TheoraInfo.frame_height == 0 ||
                                 m_TheoraInfo.pic_x + m_TheoraInfo.pic_width > m_TheoraInfo.frame_width ||
                                 m_TheoraInfo.pic_y + m_TheoraInfo.pic_height > m_TheoraInfo.frame_height))
        m_TheoraHeaders = 0;
    // With the Theora count back at 0 LoadMovieData makes no video decoder, and the movie can
    // still play as sound alone. A frame width of 320 with pic_x 16 and pic_width 320 is such a
    // case, as 336 exceeds 320.
    return true;
}

double MoviePlayback::ClockNow()
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // While capturing at a fixed frame rate the movie follows the game's time, so that it advances
    // with the captured frames and not with how long they take to make.
    return time->GetCaptureFramerate() > 0 ? time->GetCurTime() : time->GetRealtimeSinceStartup();
}

double MoviePlayback::GetMovieTime()
{
    if (!m_Started)
        return 0.0;
    // With the sound playing the clock is the sound's: the samples decoded,
    // less what the clip's queue can still hold, moved on by the time since
    // the last decode.
    if (IsSoundPlaying() && m_VorbisInfo.rate > 0)
    {
        const double rate = double(m_VorbisInfo.rate);
        const double channels = double(std::max(m_VorbisInfo.channels, 1));
        const double decoded = std::max(double(m_SamplesDecoded) / rate, 0.0);
        // m_LastAudioTime is relative to m_StartTime, so the first two terms give the time since
        // the last decode. The 65536 bytes come to about 0.37 s for 44100 Hz stereo: with 88200
        // samples decoded 0.05 s ago the result is 2.0 + 0.05 - 0.37, about 1.68 s.
        m_LastMovieTime = (ClockNow() - m_StartTime) - m_LastAudioTime + decoded - 65536.0 / (channels * rate * 2.0);
        return m_LastMovieTime;
    }
    // Without, the time since the start, moved at most 0.1 s a step.
    double time = ClockNow() - m_StartTime;
    if (time > m_LastMovieTime + 0.1 || time < m_LastMovieTime)
    {
        // The start is moved so that the clock agrees with the limited time from here on. If the
        // last time was 2.0 and the clock says 5.0, the movie is at 2.1 and continues from there;
        // a long pause or a slow frame therefore does not skip pictures.
        m_StartTime = ClockNow() - (m_LastMovieTime + 0.1);
        time = m_LastMovieTime + 0.1;
    }
    m_LastMovieTime = time;
    return time;
}

// Fills the buffer from samples already synthesized and takes a new packet only when none are
// left. A return of false means either that the buffer is full or that no sound is playing, so the
// caller reads no pages on its behalf.
bool MoviePlayback::DecodeAudio()
{
    if (!m_HasAudio || !m_VorbisSynthesis || !IsSoundPlaying())
        return false;
    const int channels = std::max(m_VorbisInfo.channels, 1);
    const int frameBytes = channels * 2;
    while (!m_AudioBufferFull)
    {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&m_VorbisDsp, &pcm);
        if (available <= 0)
        {
            ogg_packet packet;
            if (ogg_stream_packetout(&m_VorbisStream, &packet) <= 0)
                return true;
            if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&m_VorbisDsp, &m_VorbisBlock);
            // A packet that fails to synthesize is passed over, and one that succeeds may still
            // yield no samples, so the loop asks again.
            continue;
        }
        const int count = std::min(available, (m_AudioBufferUsable - m_AudioBufferFill) / frameBytes);
        int16_t* out = m_AudioBuffer.data() + m_AudioBufferFill / 2;
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < m_VorbisInfo.channels; ++c)
                *out++ = int16_t(std::clamp(std::floor(pcm[c][i] * 32767.0f + 0.5f), -32768.0f, 32767.0f));
        // Only the samples copied are marked as read; the rest come back from the next
        // vorbis_synthesis_pcmout.
        vorbis_synthesis_read(&m_VorbisDsp, count);
        m_AudioBufferFill += count * frameBytes;
        m_AudioBufferFull = m_AudioBufferFill >= m_AudioBufferUsable;
        const int64_t granule = int64_t(m_VorbisDsp.granulepos);
        // The granule position counts up to the end of the synthesized samples, so those not yet
        // copied are taken off: 10000 with 1024 available and 512 copied gives 9488. While the
        // position is unknown (negative) the copied samples are simply added up.
        if (granule >= 0)
            m_SamplesDecoded = granule - available + count;
        else
            m_SamplesDecoded = std::max<int64_t>(m_SamplesDecoded, 0) + count;
        m_LastAudioTime = ClockNow() - m_StartTime;
    }
    return false;
}

int MoviePlayback::GetBitRate() const
{
    // The 500000 also stands in when there is no video, so a movie with only sound at a nominal
    // 128000 gives 628000.
    int rate = m_HasVideo && m_TheoraInfo.target_bitrate != 0 ? m_TheoraInfo.target_bitrate : 500000;
    if (m_HasAudio)
        rate += m_VorbisInfo.bitrate_nominal > 0 ? int(m_VorbisInfo.bitrate_nominal) : int(m_VorbisInfo.bitrate_upper);
    return rate;
}

void MoviePlayback::ShowPicture()
{
    if (m_Texture == nullptr || m_Texture->GetPictureImage() == nullptr || m_TheoraDecoder == nullptr)
        return;
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(m_TheoraDecoder, buffer) != 0)
        return;
    TheoraPlane planes[3];
    // The planes point into the decoder's own memory, so they have to be converted before the next
    // packet is decoded.
    for (int i = 0; i < 3; ++i)
        planes[i] = TheoraPlane{buffer[i].width, buffer[i].height, buffer[i].stride, buffer[i].data};
    ConvertTheoraPicture(m_Texture->GetPictureImage(), m_Texture->GetPictureWidth(), m_Texture->GetPictureHeight(),
                         planes, int(m_TheoraInfo.pic_x), int(m_TheoraInfo.pic_y), int(m_TheoraInfo.pic_width),
                         int(m_TheoraInfo.pic_height));
}

// Each pass tops up the sound and the next picture, reads one page or one piece of bytes if either
// ran short, and then hands over what is due. It repeats while a pass made progress and leaves
// once a picture is shown or nothing more can be done in this step.
bool MoviePlayback::DecodeFrame()
{
    ogg_packet packet;
    ogg_page page;
    for (;;)
    {
        const bool audioWantsData = DecodeAudio();
        // Video: the next frame still to come.
        bool videoStarved = false;
        while (m_HasVideo && !m_FrameReady)
        {
            if (ogg_stream_packetout(&m_TheoraStream, &packet) <= 0)
            {
                videoStarved = true;
                break;
            }
            ogg_int64_t granule = 0;
            const int result = th_decode_packetin(m_TheoraDecoder, &packet, &granule);
            // A packet that fails to decode is skipped, while a duplicate frame counts as a
            // picture with a time of its own.
            if (result != 0 && result != TH_DUPFRAME)
                continue;
            m_FrameTime = th_granule_time(m_TheoraDecoder, granule);
            // A frame whose time has passed is dropped, unless nothing started yet.
            if (!m_Started || m_FrameTime >= GetMovieTime())
                m_FrameReady = true;
        }
        // More pages from what was fed, else more bytes.
        bool fed = false;
        bool dataEnded = false;
        if (audioWantsData || videoStarved)
        {
            if (ogg_sync_pageout(&m_Sync, &page) > 0)
            {
                QueuePage(page);
                fed = true;
            }
            else if (FeedData())
                fed = true;
            else
                dataEnded = true;
        }
        // The clock starts only when the first picture and a full sound buffer are there, so that
        // neither runs ahead of the other. If the data ends before that, it starts anyway, so that
        // what was decoded can still be played.
        if (!m_Started && (((!m_HasVideo || m_FrameReady) && (m_AudioBufferFull || !IsSoundPlaying())) || dataEnded))
        {
            m_Started = true;
            m_StartTime = ClockNow();
            // An audio time taken before this point was measured against the old m_StartTime, so
            // it is reset together with it.
            m_LastMovieTime = m_LastAudioTime = 0.0;
        }
        bool queued = false;
        if (m_Started && m_AudioBufferFull)
        {
            // If the clip takes nothing, the buffer stays full, DecodeAudio adds nothing to it,
            // and the same samples are offered again later.
            if (QueueSound())
            {
                m_AudioBufferFill = 0;
                m_AudioBufferFull = false;
                queued = true;
            }
        }
        if (m_Started && m_FrameReady && GetMovieTime() >= m_FrameTime)
        {
            ShowPicture();
            m_FrameReady = false;
            // The picture counts as used even without an image to draw into, but the caller is
            // told of a new one only if there is an image to upload.
            return m_Texture != nullptr && m_Texture->GetPictureImage() != nullptr;
        }
        if (fed || queued)
            continue;
        // Nothing more this frame; without a picture or sound to come the data has ended.
        if (dataEnded && !m_FrameReady && !m_AudioBufferFull)
            m_EndOfData = true;
        return false;
    }
}

// Pointer and size are fetched anew for each step, while m_ReadPosition stays a plain offset, so
// reading goes on at the same byte after the download's buffer has grown. Call it with the source
// locked.
void MoviePlayback::TakeStreamingBytes()
{
    if (m_Streaming == nullptr)
        return;
    m_Data = m_Streaming->GetBytes();
    m_DataSize = m_Streaming->GetByteCount();
}

bool MoviePlayback::Update()
{
    if ((!m_HasVideo && !m_HasAudio) || !m_Playing)
        return false;
    if (m_Streaming != nullptr)
        m_Streaming->Lock();
    TakeStreamingBytes();
    const bool shown = DecodeFrame();
    // The lock is given back before the end is handled, because Rewind takes it itself.
    if (m_Streaming != nullptr)
        m_Streaming->Unlock();
    const bool atEnd = m_EndOfData && (m_Streaming == nullptr || m_Streaming->IsComplete());
    if (atEnd)
    {
        if (m_Loop)
            Rewind();
        else
        {
            m_Playing = false;
            StopSound();
        }
    }
    return shown;
}

void MoviePlayback::Play()
{
    m_Playing = true;
    PauseSound(false);
}

void MoviePlayback::Pause()
{
    m_Playing = false;
    PauseSound(true);
}

// m_Playing is cleared first, since Rewind keeps the value it finds.
void MoviePlayback::Stop()
{
    m_Playing = false;
    StopSound();
    Rewind();
}

// There is no seeking: the headers are parsed and the decoders made again from the first byte, and
// the clip's sound is created anew as part of the load.
void MoviePlayback::Rewind()
{
    const bool playing = m_Playing;
    if (m_Streaming != nullptr)
        m_Streaming->Lock();
    TakeStreamingBytes();
    const uint8_t* data = m_Data;
    const size_t size = m_DataSize;
    LoadMovieData(data, size);
    if (m_Streaming != nullptr)
        m_Streaming->Unlock();
    m_Playing = playing;
    m_StartTime = ClockNow();
}
