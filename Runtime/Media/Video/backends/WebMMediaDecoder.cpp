/*
 * Decodes VP8 pictures and Vorbis samples by moving one cursor (m_Block, m_FrameInBlock) over the
 * block index built at the open. Both ways to open end in OpenContainer, which picks the tracks,
 * settles the frame rate and starts the codecs; IsOpen holds only once it has succeeded. A decode
 * call goes through DecodeStep: ReadVideoFrame fetches the next video frame and feeds the audio
 * blocks it passes to their tracks, then DecodeReadFrame gives the bytes to libvpx. Samples gather
 * in their track for GetAudioSamples. Seeking, skipping and the rate estimate use the same reads
 * with the audio switched off.
 */
#include "Runtime/Media/Video/backends/WebMMediaDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vpx/vp8dx.h>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Media/Video/VideoPlaneCopy.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"
#include "Runtime/Rendering/Image/Image.h"

WebMVorbisTrack::WebMVorbisTrack()
{
    // Both are set up here so that the destructor can clear them even when the headers were
    // refused; dsp and block stay untouched until synthesis starts.
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
}

WebMVorbisTrack::~WebMVorbisTrack()
{
    if (synthesisStarted)
    {
        // The block goes before the dsp state it was made from, and info goes last because the dsp
        // state points to it.
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

// A failed read or a refused packet drops the rest of the block; samples appended before it stay.
void WebMVorbisTrack::DecodeBlock(WebMStreamReader& reader, const WebMIndex& index, const WebMBlockEntry& entry)
{
    for (uint32_t i = 0; i < entry.frameCount; ++i)
    {
        const WebMFrameRange& frame = index.frames[entry.firstFrame + i];
        packet.resize(frame.size);
        if (reader.Read(int64_t(frame.position), int64_t(frame.size), packet.data()) != 0)
            return;
        ogg_packet op{};
        op.packet = packet.data();
        op.bytes = long(packet.size());
        op.packetno = packetCount++;
        if (vorbis_synthesis(&block, &op) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0)
            return;
        float** pcm = nullptr;
        int count = 0;
        while ((count = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0)
        {
            const size_t start = samples.Size();
            // Samples are interleaved by channel: 576 stereo samples append 1152 floats in the
            // order left, right, left, right.
            samples.Resize(start + size_t(count) * size_t(channels));
            float* out = samples.Data() + start;
            for (int s = 0; s < count; ++s)
                for (int c = 0; c < channels; ++c)
                    *out++ = pcm[c][s];
            // Marks the samples as consumed; without it pcmout would return the same ones again
            // and the loop would not end.
            vorbis_synthesis_read(&dsp, count);
        }
    }
}

// The parsed headers are kept, so decoding can go on without reading the private data again.
void WebMVorbisTrack::RestartSynthesis()
{
    if (synthesisStarted)
        vorbis_synthesis_restart(&dsp);
    samples.Clear();
}

WebMMediaDecoder::WebMMediaDecoder() = default;

WebMMediaDecoder::~WebMMediaDecoder()
{
    Close();
}

// The number is the position among the file's audio tracks, not the container's track number; an
// entry is null when its track could not be set up.
void WebMMediaDecoder::EnableAudioTrack(uint16_t track, bool enabled)
{
    if (track < m_AudioTracks.size() && m_AudioTracks[track])
        m_AudioTracks[track]->enabled = enabled;
}

bool WebMMediaDecoder::GetAudioSamples(uint16_t track, DynamicArray<float>& buffer)
{
    if (!IsOpen() || track >= m_AudioTracks.size() || !m_AudioTracks[track])
        return false;
    DynamicArray<float>& samples = m_AudioTracks[track]->samples;
    // The caller gets everything gathered since the last call, and what its buffer held before is
    // dropped.
    samples.Swap(buffer);
    samples.Clear();
    return true;
}

int64_t WebMMediaDecoder::GetFrameAtTime(double time) const
{
    // The cast truncates, and the added 0.5 / rate lifts times just short of a frame. At 25 fps it
    // is 0.02: 0.9999 s gives 25.0175, so frame 25, while 0.99 s gives 24.77, so frame 24.
    return int64_t(time * m_FrameRate + 0.5 / m_FrameRate);
}

bool WebMMediaDecoder::OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                                 const VideoMediaInfo* requested)
{
    if (mode != kOpenModeRead || path == nullptr)
        return false;
    if (StrNCaseCmp(path, "file://", 7) == 0)
        path += 7;
    // A wrong mode or a null path has returned by now, leaving a file that is already open as it
    // was.
    Close();
    m_Path = path;
    if (!m_Reader.Open(path, offset, size))
        return false;
    return OpenContainer(requested);
}

bool WebMMediaDecoder::OpenSource(std::unique_ptr<VideoByteSource> source, const VideoMediaInfo* requested)
{
    // Has to come before Adopt, because closing an open decoder also drops the reader's source.
    Close();
    m_Reader.Adopt(std::move(source));
    return OpenContainer(requested);
}

bool WebMMediaDecoder::OpenContainer(const VideoMediaInfo* requested)
{
    if (!m_Index.Build(m_Reader))
    {
        // Close does nothing while m_Ready is false, so the early failures release the container
        // directly.
        CloseContainer();
        return false;
    }
    // Points into m_Index.tracks, so it must not be used once CloseContainer has replaced the
    // index. The first video track wins; each audio track gets an entry.
    const WebMTrackEntry* video = nullptr;
    for (const WebMTrackEntry& track : m_Index.tracks)
    {
        if (track.type == 1 && video == nullptr)
            video = &track;
        else if (track.type == 2)
            CreateVorbisTrack(track);
    }
    if (video == nullptr || video->codecId.rfind("V_VP8", 0) != 0 || video->pixelWidth == 0 ||
        video->pixelHeight == 0 || video->pixelWidth > 16384 || video->pixelHeight > 16384)
    {
        CloseContainer();
        return false;
    }
    m_VideoTrack = video->number;
    m_HasAlpha = video->alphaMode != 0;
    m_FrameRate = video->frameRate;
    // The default duration is nanoseconds per frame: 40000000 gives 25 fps.
    if (m_FrameRate <= 0.0 && video->defaultDuration > 0)
        m_FrameRate = 1e9 / double(video->defaultDuration);
    m_Block = -1;
    m_FrameInBlock = 0;
    m_BlockTimeNs = 0;
    m_Ready = true; // the estimate reads frames
    // Written as a negated range so that NaN also leads to the estimate, along with 0 and rates
    // above 120.
    if (!(m_FrameRate > 0.0 && m_FrameRate <= 120.0))
        EstimateFrameRate();

    vpx_codec_dec_cfg_t config{};
    config.threads = 1;
    config.w = unsigned(video->pixelWidth);
    config.h = unsigned(video->pixelHeight);
    m_CodecReady = vpx_codec_dec_init(&m_Codec, vpx_codec_vp8_dx(), &config, 0) == VPX_CODEC_OK;
    // Alpha is a VP8 stream of its own and needs its own decoder, since each one keeps reference
    // frames between calls.
    if (m_CodecReady && m_HasAlpha)
        m_AlphaCodecReady = vpx_codec_dec_init(&m_AlphaCodec, vpx_codec_vp8_dx(), &config, 0) == VPX_CODEC_OK;
    // Close destroys only the codecs whose flag is set, so a failed alpha decoder still releases
    // the colour one.
    if (!m_CodecReady || (m_HasAlpha && !m_AlphaCodecReady))
    {
        m_Ready = true;
        Close();
        return false;
    }

    const uint32_t requestedLayout = requested != nullptr ? requested->GetAlphaLayout() : 0;
    m_SideBySideAlpha = requested != nullptr && (requestedLayout == 1 || requestedLayout == 3);
    m_Width = int(video->pixelWidth);
    m_Height = int(video->pixelHeight);
    // Colour and alpha share one stored picture here, so the reported width is half of it: 1280
    // stored gives 640.
    if (!m_HasAlpha && m_SideBySideAlpha)
        m_Width /= 2;

    // Half a frame is added before the division truncates. At 25 fps, 9.99 s plus 0.02 s gives
    // 250.25, so 250 frames. An unknown duration gives 0 frames, and SeekToFrame then refuses
    // every frame.
    const int64_t halfFrame = m_FrameRate > 0.0 ? int64_t(5e8 / m_FrameRate) : 0;
    const int64_t wholeRate = m_FrameRate > 0.0 ? int64_t(m_FrameRate) : 0;
    m_FrameCount = m_Index.durationNs < 0 ? 0 : (m_Index.durationNs + halfFrame) * wholeRate / 1000000000;

    m_Info = VideoMediaInfoOfKind<kVideoMediaKindWebM>();
    m_Info.SetSize(uint32_t(m_Width), uint32_t(m_Height));
    m_Info.SetFrameRate(float(m_FrameRate));
    const bool aspectKnown = video->displayWidth != 0 && video->displayHeight != 0;
    m_Info.SetPixelAspect(aspectKnown ? float(video->displayWidth) / float(m_Width) : 1.0f,
                          aspectKnown ? float(video->displayHeight) / float(m_Height) : 1.0f);
    m_Info.SetFrameCount(uint64_t(m_FrameCount));
    m_Info.SetAlphaLayout(m_SideBySideAlpha ? requestedLayout : m_HasAlpha ? 1 : 0);
    m_Info.SetTrackCount(uint16_t(m_AudioTracks.size()));
    // Null entries count as tracks but get no channel count, rate or language.
    for (size_t i = 0; i < m_AudioTracks.size(); ++i)
        if (m_AudioTracks[i])
        {
            m_Info.SetTrackChannelCount(uint16_t(i), m_AudioTracks[i]->channels);
            m_Info.SetTrackSampleRate(uint16_t(i), m_AudioTracks[i]->sampleRate);
            m_Info.SetTrackLanguage(uint16_t(i), m_AudioTracks[i]->language);
        }

    // Set last, so IsOpen stays false on every failing path above.
    m_State = kOpenModeRead;
    m_CurrentFrame = 0;
    m_CurrentTime = 0.0;
    return true;
}

// Byte 0 is 2, bytes 1 and 2 are the lengths of the first two headers, and the third header takes
// the rest. With lengths 30 and 60 in 4000 bytes the headers start at 3, 33 and 93, and the last
// has 3907 bytes. A length byte of 255 would continue in the next byte, so it is refused.
void WebMMediaDecoder::CreateVorbisTrack(const WebMTrackEntry& entry)
{
    std::unique_ptr<WebMVorbisTrack> track;
    const std::vector<uint8_t>& data = entry.codecPrivate;
    // Three Xiph-laced headers with one-byte lengths; each length checked
    // against what the private data holds.
    if (entry.codecId.rfind("A_VORBIS", 0) == 0 && data.size() >= 3 && data[0] == 2 && data[1] < 255 && data[2] < 255 &&
        size_t(3) + data[1] + data[2] < data.size())
    {
        track = std::make_unique<WebMVorbisTrack>();
        const size_t sizes[3] = {data[1], data[2], data.size() - 3 - data[1] - data[2]};
        size_t position = 3;
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
        {
            ogg_packet op{};
            op.packet = const_cast<uint8_t*>(data.data() + position);
            op.bytes = long(sizes[i]);
            // libvorbis accepts the identification header only in a packet marked as the beginning
            // of the stream.
            op.b_o_s = i == 0;
            op.packetno = i;
            if (i == 0 && vorbis_synthesis_idheader(&op) != 1)
                ok = false;
            else
                ok = vorbis_synthesis_headerin(&track->info, &track->comment, &op) == 0;
            position += sizes[i];
        }
        ok = ok && track->info.channels > 0 && vorbis_synthesis_init(&track->dsp, &track->info) == 0;
        if (ok)
        {
            vorbis_block_init(&track->dsp, &track->block);
            track->synthesisStarted = true;
            track->trackNumber = entry.number;
            track->language = String(entry.language.c_str());
            track->channels = track->info.channels;
            track->sampleRate = int(track->info.rate);
            // The headers were packets 0 to 2, so audio packets count from 3.
            track->packetCount = 3;
        }
        else
            track.reset();
    }
    // Pushed even when null, so that track numbers keep matching the order of the audio tracks in
    // the file.
    m_AudioTracks.push_back(std::move(track));
}

// ReadVideoFrame passes over the blocks of disabled tracks without reading them. The returned
// flags belong to RestoreAudio, which must follow on every path.
std::vector<bool> WebMMediaDecoder::DisableAudio()
{
    std::vector<bool> saved;
    for (auto& track : m_AudioTracks)
    {
        saved.push_back(track && track->enabled);
        if (track)
            track->enabled = false;
    }
    return saved;
}

void WebMMediaDecoder::RestoreAudio(const std::vector<bool>& saved)
{
    for (size_t i = 0; i < m_AudioTracks.size() && i < saved.size(); ++i)
        if (m_AudioTracks[i])
            m_AudioTracks[i]->enabled = saved[i];
}

// Moves only the read cursor; codecs and audio synthesis keep their state. With -1 the next read
// starts at block 0, otherwise at the given block itself.
void WebMMediaDecoder::RewindContainer(int64_t block)
{
    m_Block = block;
    m_FrameInBlock = 0;
    m_BlockTimeNs = 0;
}

// Counts the frame steps between the first frame with a nonzero time and the last one read,
// stopping after 50 frames or once a time reaches one second. At 25 fps the first timed frame is
// index 1 at 40 ms and the 26th frame, at 1000 ms, ends the loop: 26 - 1 - 1 = 24 steps over 960
// ms give 25.
void WebMMediaDecoder::EstimateFrameRate()
{
    const std::vector<bool> saved = DisableAudio();
    int framesRead = 0;
    int firstTimedIndex = -1;
    int64_t firstTime = 0, lastTime = 0;
    while (framesRead < 50 && ReadVideoFrame() == kFrameRead)
    {
        ++framesRead;
        lastTime = m_BlockTimeNs;
        if (firstTimedIndex < 0 && m_BlockTimeNs != 0)
        {
            firstTimedIndex = framesRead - 1;
            firstTime = m_BlockTimeNs;
        }
        if (m_BlockTimeNs > 999999999)
            break;
    }
    // Too few timed frames leave the rate unknown (0) instead of dividing by nothing.
    const double frames = double(framesRead - firstTimedIndex - 1);
    if (firstTimedIndex >= 0 && lastTime > firstTime && frames > 0.0)
        m_FrameRate = frames * 1e9 / double(lastTime - firstTime);
    else
        m_FrameRate = 0.0;
    // The frames read here were never decoded, so playback has to begin again before the first
    // block.
    RewindContainer(-1);
    for (size_t i = 0; i < m_AudioTracks.size(); ++i)
        if (m_AudioTracks[i] && saved[i])
            m_AudioTracks[i]->RestartSynthesis();
    RestoreAudio(saved);
}

// Reads one video frame, then goes on through the blocks after it until the next video frame or
// the end, so the audio stored between two pictures is decoded along with the first. For blocks V0
// A A V1 the first call returns V0 with both audio blocks decoded and stops at V1.
WebMMediaDecoder::ReadResult WebMMediaDecoder::ReadVideoFrame()
{
    m_FrameBuffer.clear();
    m_AlphaBuffer.clear();
    bool read = false;
    for (;;)
    {
        if (m_Block >= 0 && size_t(m_Block) < m_Index.blocks.size())
        {
            const WebMBlockEntry& block = m_Index.blocks[size_t(m_Block)];
            if (m_FrameInBlock < block.frameCount)
            {
                if (block.track == m_VideoTrack)
                {
                    // This frame belongs to the next call; the cursor stays on it.
                    if (read)
                        return kFrameRead;
                    const WebMFrameRange& frame = m_Index.frames[block.firstFrame + m_FrameInBlock];
                    m_FrameBuffer.resize(frame.size);
                    // The cursor has not moved yet, so a call after an error tries the same frame
                    // again.
                    if (m_Reader.Read(int64_t(frame.position), int64_t(frame.size), m_FrameBuffer.data()) != 0)
                        return kReadError;
                    // Kept apart from the cursor, which may be several blocks further when the
                    // call returns. Frames sharing a block also share its time and addition.
                    m_BlockTimeNs = block.timeNs;
                    m_AlphaBuffer = block.addition;
                    ++m_FrameInBlock;
                    read = true;
                    continue;
                }
                for (auto& track : m_AudioTracks)
                    if (track && track->enabled && track->trackNumber == block.track)
                        track->DecodeBlock(m_Reader, m_Index, block);
                // DecodeBlock takes all frames of a block at once, so the block is finished here,
                // whether or not a track wanted it.
                m_FrameInBlock = block.frameCount;
                continue;
            }
        }
        // The next block entry.
        m_FrameInBlock = 0;
        if (m_Block + 1 >= int64_t(m_Index.blocks.size()))
        {
            // Parks the cursor past the last block. A frame already read is still delivered, and
            // the next call reports the end.
            m_Block = int64_t(m_Index.blocks.size());
            return read ? kFrameRead : kEndOfStream;
        }
        ++m_Block;
    }
}

// The images belong to the codecs and last only until the next decode call on them. If the alpha
// fails to decode, the picture is still returned, without alpha.
vpx_image_t* WebMMediaDecoder::DecodeReadFrame(vpx_image_t** alphaImage)
{
    *alphaImage = nullptr;
    if (vpx_codec_decode(&m_Codec, m_FrameBuffer.data(), unsigned(m_FrameBuffer.size()), nullptr, 0) != VPX_CODEC_OK)
        return nullptr;
    vpx_codec_iter_t iterator = nullptr;
    vpx_image_t* image = vpx_codec_get_frame(&m_Codec, &iterator);
    if (image != nullptr && m_AlphaCodecReady && !m_AlphaBuffer.empty() &&
        vpx_codec_decode(&m_AlphaCodec, m_AlphaBuffer.data(), unsigned(m_AlphaBuffer.size()), nullptr, 0) ==
            VPX_CODEC_OK)
    {
        vpx_codec_iter_t alphaIterator = nullptr;
        *alphaImage = vpx_codec_get_frame(&m_AlphaCodec, &alphaIterator);
    }
    return image;
}

// A frame that libvpx refuses or does not show still gives kFrameRead, with a null image; callers
// must check both.
WebMMediaDecoder::ReadResult WebMMediaDecoder::DecodeStep(vpx_image_t** image, vpx_image_t** alphaImage)
{
    *image = *alphaImage = nullptr;
    const ReadResult result = ReadVideoFrame();
    if (result == kFrameRead)
        *image = DecodeReadFrame(alphaImage);
    return result;
}

void WebMMediaDecoder::AdvanceFrame(VideoDecodedFrameInfo* info)
{
    // Reports the number and time before the step, which are those of the picture just handled.
    if (info != nullptr)
        *info = VideoDecodedFrameInfo{m_CurrentFrame, m_CurrentTime};
    ++m_CurrentFrame;
    m_CurrentTime += 1.0 / m_FrameRate;
}

namespace
{
// A plane of the decoded picture seen from its last row upwards.
VideoPlane FlippedPlane(const vpx_image_t* image, int plane, int width, int height)
{
    // Planes 0 and 3 have full size; the chroma planes are shifted down and rounded up, so a width
    // of 5 with shift 1 gives 3.
    const int shiftX = plane == 0 || plane == 3 ? 0 : int(image->x_chroma_shift);
    const int shiftY = plane == 0 || plane == 3 ? 0 : int(image->y_chroma_shift);
    const int planeWidth = (width + (1 << shiftX) - 1) >> shiftX;
    const int planeHeight = (height + (1 << shiftY) - 1) >> shiftY;
    const ptrdiff_t stride = image->stride[plane];
    // Starts at the last row and steps backwards: 4 rows with stride 64 start at offset 192 and
    // use stride -64.
    return VideoPlane{image->planes[plane] + (planeHeight - 1) * stride, -stride, planeWidth, planeHeight};
}
} // namespace

// At the end of the stream it still advances and returns true, leaving the target as it was.
bool WebMMediaDecoder::DecodeNextRGBA(ImageView* target, VideoDecodedFrameInfo* info)
{
    if (!IsOpen())
        return false;
    vpx_image_t *image = nullptr, *alpha = nullptr;
    const ReadResult result = DecodeStep(&image, &alpha);
    if (result == kReadError)
        return false;
    if (result == kFrameRead)
    {
        if (image == nullptr || image->fmt != VPX_IMG_FMT_I420)
            return false;
        // In the side-by-side case m_Width is half the decoded width, which limits the output to
        // the colour half.
        const int width = std::min<int>(m_Width, int(image->d_w));
        const int height = int(image->d_h);
        const VideoPlane y = FlippedPlane(image, 0, int(image->d_w), height);
        const VideoPlane u = FlippedPlane(image, 1, int(image->d_w), height);
        const VideoPlane v = FlippedPlane(image, 2, int(image->d_w), height);
        YUV420Planes planes{y.data, y.stride, u.data, u.stride, v.data, v.stride};
        if (alpha != nullptr)
        {
            const VideoPlane a = FlippedPlane(alpha, 0, int(alpha->d_w), int(alpha->d_h));
            // The conversion covers width by height pixels, so a smaller alpha picture is left out
            // rather than read past its edge.
            if (int(alpha->d_w) >= width && int(alpha->d_h) >= height)
            {
                planes.alpha = a.data;
                planes.alphaStride = a.stride;
            }
        }
        // A separate alpha stream takes precedence over a requested side-by-side layout.
        planes.sideBySideAlpha = m_SideBySideAlpha && !m_HasAlpha;
        if (target != nullptr)
            ConvertPlanesIntoImage(planes, width, height, *target);
    }
    AdvanceFrame(info);
    return true;
}

bool WebMMediaDecoder::DecodeNextPlanar(ImageView* yImage, ImageView* uImage, ImageView* vImage,
                                        VideoDecodedFrameInfo* info)
{
    if (!IsOpen())
        return false;
    vpx_image_t *image = nullptr, *alpha = nullptr;
    const ReadResult result = DecodeStep(&image, &alpha);
    if (result == kReadError)
        return false;
    // If one of the images is null, the frame is still decoded and counted but nothing is copied.
    if (result == kFrameRead && yImage != nullptr && uImage != nullptr && vImage != nullptr)
    {
        if (image == nullptr)
            return false;
        const int width = std::min<int>(m_Width, int(image->d_w));
        const int height = int(image->d_h);
        VideoPlane y = FlippedPlane(image, 0, int(image->d_w), height);
        y.width = width;
        CopyPlaneInto(y, *yImage, 0);
        // Alpha shares the luma image, placed with the picture width as its offset where luma used
        // 0.
        if (alpha != nullptr)
            CopyPlaneInto(FlippedPlane(alpha, 0, int(alpha->d_w), int(alpha->d_h)), *yImage, width);
        CopyPlaneInto(FlippedPlane(image, 1, width, height), *uImage, 0);
        CopyPlaneInto(FlippedPlane(image, 2, width, height), *vImage, 0);
    }
    AdvanceFrame(info);
    return true;
}

// The frames must go through the codec although no picture is used, since later VP8 frames build
// on earlier ones. Reaching the end of the stream is not an error.
bool WebMMediaDecoder::DecodeWithoutPictures(int64_t count, bool advance)
{
    const std::vector<bool> saved = DisableAudio();
    bool ok = true;
    for (int64_t i = 0; i < count && ok; ++i)
    {
        vpx_image_t *image = nullptr, *alpha = nullptr;
        ok = DecodeStep(&image, &alpha) != kReadError;
        if (ok && advance)
            AdvanceFrame(nullptr);
    }
    RestoreAudio(saved);
    return ok;
}

bool WebMMediaDecoder::SkipFrames(int64_t count)
{
    if (count == 0)
        return true;
    if (!IsOpen())
        return false;
    return DecodeWithoutPictures(count, true);
}

// Starts at the cue's block and decodes up to the target, so that the next decode call delivers
// it. At 25 fps frame 100 is at 4 s; with the cue's block at 3.2 s, the remaining 0.8 s means 20
// frames to decode first.
bool WebMMediaDecoder::SeekToFrame(int64_t frame)
{
    if (!IsOpen() || frame < 0 || frame >= m_FrameCount)
        return false;
    if (frame == m_CurrentFrame)
        return true;
    const int64_t targetNs = int64_t(GetTimeOfFrame(frame) * 1e9);
    const int64_t block = m_Index.FindCueBlock(m_VideoTrack, targetNs);
    // Without a cue for the video track there is no seeking, and the position stays unchanged.
    if (block < 0)
        return false;
    RewindContainer(block);
    const int64_t blockTime = m_Index.blocks[size_t(block)].timeNs;
    // The block can lie after the target when only a later cue exists; the difference then counts
    // as 0. The position is not advanced here because it is set below.
    if (!DecodeWithoutPictures(GetFrameAtTime(double(std::max<int64_t>(targetNs - blockTime, 0)) / 1e9), false))
        return false;
    m_CurrentTime = GetTimeOfFrame(frame);
    m_CurrentFrame = frame;
    return true;
}

// Needs no cues, unlike a seek to frame 0. Samples not yet taken are dropped, while the enabled
// flags stay.
bool WebMMediaDecoder::Restart()
{
    if (!IsOpen())
        return false;
    RewindContainer(-1);
    m_CurrentFrame = 0;
    m_CurrentTime = 0.0;
    for (auto& track : m_AudioTracks)
        if (track)
            track->RestartSynthesis();
    return true;
}

// Also used by opens that fail before m_Ready is set, so it must not rely on the codecs.
void WebMMediaDecoder::CloseContainer()
{
    m_AudioTracks.clear();
    m_Reader.Adopt(nullptr);
    m_Index = WebMIndex();
    m_Block = -1;
    m_FrameInBlock = 0;
}

bool WebMMediaDecoder::Close()
{
    // Makes a repeated Close harmless, including the one from the destructor.
    if (m_Ready)
    {
        if (m_CodecReady)
            vpx_codec_destroy(&m_Codec);
        if (m_AlphaCodecReady)
            vpx_codec_destroy(&m_AlphaCodec);
        m_CodecReady = m_AlphaCodecReady = false;
        CloseContainer();
        m_Info = VideoMediaInfoOfKind<kVideoMediaKindWebM>();
        m_CurrentFrame = 0;
        m_CurrentTime = 0.0;
        m_FrameCount = -1;
        m_Ready = false;
        m_State = 0;
    }
    return true;
}
