// Video: a 640 x 360 VP8 clip of 60 frames played through the playback
// manager (its four decode threads decode and convert each frame to RGBA in
// the queue; the main thread presents every frame in order), against
// a raw loop over the same bytes: libwebm's parser, libvpx's decoder and the
// same RGBA conversion, on one thread with nothing queued.
//
// The decoders: 300 frames of a 640 x 360 VP8 file through the WebM back
// end's planar decoding against libwebm's parser and libvpx, and 300 frames
// of an MPEG-4 file in MP4 through the Media Foundation layer against
// libavformat and libavcodec; each side copies the three planes of every
// frame out into images of its own, as the playback's planes are filled.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/buffer_reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Media/Video/VideoByteSource.h"
#include "Runtime/Media/Video/VideoMediaKind.h"
#include "Runtime/Media/Video/backends/MediaFoundationDecoder.h"
#include "Runtime/Media/Video/backends/WebMMediaDecoder.h"
#include "Runtime/Media/Video/VideoPlayback.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"
#include "Tools/Media/Mp4TestWriter.h"
#include "Tools/Media/WebMTestWriter.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFrames = 60;

// Six colours of ten frames each, written once to a file the playback opens.
struct Clip
{
    Clip()
    {
        WebMTestFile file;
        file.width = kWidth;
        file.height = kHeight;
        file.frameCount = kFrames;
        file.timeRate = 30.0;
        file.defaultDurationNs = 1000000000ull / 30;
        file.colors.clear();
        const MediaTestColor colours[6] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},
                                           {200, 200, 30}, {30, 200, 200}, {200, 30, 200}};
        for (int i = 0; i < kFrames; ++i)
            file.colors.push_back(colours[i / 10]);
        bytes = WriteWebMTestFile(file);
        path = (std::filesystem::temp_directory_path() / ("sorvi-bench-clip-" + std::to_string(getpid()) + ".webm"))
                   .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~Clip() { std::filesystem::remove(path); }

    std::vector<uint8_t> bytes;
    std::string path;
};

Clip& TheClip()
{
    static Clip clip;
    return clip;
}

// One looping playback kept open across iterations, as a player keeps its
// clip: each iteration presents the next 60 frames in order, each once a
// decode thread has it ready.
void PlayOurs(benchmark::State& state)
{
    Clip& clip = TheClip();
    VideoClipPlayback* playback = VideoPlaybackManager::CreateClipPlayback(
        clip.path.c_str(), 0, clip.bytes.size(), kVideoMediaKindWebM, false, false, nullptr, nullptr, nullptr, nullptr);
    if (playback == nullptr)
        return Bench::Fail(state, "the clip does not open");
    playback->SetLooping(true);
    playback->Play();
    int64_t presented = 0, next = 0;
    for (auto _ : state)
    {
        for (int shown = 0; shown < kFrames;)
        {
            // The frame due at its own time (the clock wraps with the clip).
            playback->SetClock(double(next) / 30.0);
            int64_t frame = -1;
            if (playback->PresentLatest(nullptr, frame) && frame == next)
            {
                next = (next + 1) % kFrames;
                ++shown;
            }
            else
                std::this_thread::yield();
        }
        presented += kFrames;
    }
    VideoPlaybackManager::DestroyPlayback(playback);
    state.SetItemsProcessed(presented);
}

// libvpx on every frame libwebm's parser meets; each picture goes to OnImage.
class RawFrameLoop : public webm::Callback
{
public:
    RawFrameLoop() { vpx_codec_dec_init(&m_Codec, vpx_codec_vp8_dx(), nullptr, 0); }
    ~RawFrameLoop() override { vpx_codec_destroy(&m_Codec); }

    webm::Status OnFrame(const webm::FrameMetadata&, webm::Reader* reader, std::uint64_t* remaining) override
    {
        m_Frame.resize(size_t(*remaining));
        uint64_t got = 0;
        const webm::Status status = reader->Read(m_Frame.size(), m_Frame.data(), &got);
        *remaining -= got;
        if (!status.completed_ok())
            return status;
        if (vpx_codec_decode(&m_Codec, m_Frame.data(), unsigned(m_Frame.size()), nullptr, 0) != VPX_CODEC_OK)
            return webm::Status(webm::Status::kInvalidElementValue);
        vpx_codec_iter_t iterator = nullptr;
        while (vpx_image_t* image = vpx_codec_get_frame(&m_Codec, &iterator))
        {
            OnImage(*image);
            ++frames;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }
    virtual void OnImage(const vpx_image_t& image) = 0;

    int64_t frames = 0;

private:
    vpx_codec_ctx_t m_Codec{};
    std::vector<uint8_t> m_Frame;
};

// Parses the clip, converting each frame as it is met.
class RawDecoder final : public RawFrameLoop
{
public:
    void OnImage(const vpx_image_t& image) override
    {
        YUV420Planes planes;
        planes.y = image.planes[VPX_PLANE_Y];
        planes.yStride = image.stride[VPX_PLANE_Y];
        planes.u = image.planes[VPX_PLANE_U];
        planes.uStride = image.stride[VPX_PLANE_U];
        planes.v = image.planes[VPX_PLANE_V];
        planes.vStride = image.stride[VPX_PLANE_V];
        RGBAOutput output;
        output.width = int(image.d_w);
        output.height = int(image.d_h);
        output.stride = ptrdiff_t(image.d_w) * 4;
        output.pixels = m_Pixels.data();
        ConvertYUV420ToRGBA(planes, output);
    }

private:
    std::vector<uint8_t> m_Pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
};

void PlayRaw(benchmark::State& state)
{
    Clip& clip = TheClip();
    int64_t decoded = 0;
    for (auto _ : state)
    {
        RawDecoder decoder;
        webm::BufferReader reader(clip.bytes);
        webm::WebmParser parser;
        parser.Feed(&decoder, &reader);
        if (decoder.frames != kFrames)
            return Bench::Fail(state, "the raw loop decoded " + std::to_string(decoder.frames) + " frames");
        decoded += decoder.frames;
    }
    state.SetItemsProcessed(decoded);
}

constexpr int kDecodedFrames = 300;

// Six colours of fifty frames each, 640 x 360 at 30 frames a second.
template <class File> File DecoderFile()
{
    File file;
    file.width = kWidth;
    file.height = kHeight;
    file.frameCount = kDecodedFrames;
    file.colors.clear();
    const MediaTestColor colours[6] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},
                                       {200, 200, 30}, {30, 200, 200}, {200, 30, 200}};
    for (int i = 0; i < kDecodedFrames; ++i)
        file.colors.push_back(colours[i / 50]);
    return file;
}

const std::vector<uint8_t>& WebMDecoderBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        WebMTestFile file = DecoderFile<WebMTestFile>();
        file.timeRate = 30.0;
        file.defaultDurationNs = 1000000000ull / 30;
        return WriteWebMTestFile(file);
    }();
    return bytes;
}

const std::vector<uint8_t>& Mp4DecoderBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        Mp4TestFile file = DecoderFile<Mp4TestFile>();
        file.rateNumerator = 30;
        return WriteMp4TestFile(file);
    }();
    return bytes;
}

std::unique_ptr<VideoByteSource> MemorySource(const std::vector<uint8_t>& bytes)
{
    auto source = std::make_unique<VideoMemorySource>();
    if (!source->OpenFromBytes(bytes.data(), bytes.size(), 0, 0))
        return nullptr;
    return source;
}

// The three planes a frame is copied out into.
struct Planes
{
    Image y{kWidth, kHeight, kTexFormatAlpha8};
    Image u{kWidth / 2, kHeight / 2, kTexFormatAlpha8};
    Image v{kWidth / 2, kHeight / 2, kTexFormatAlpha8};
};

void CopyPlane(const uint8_t* from, ptrdiff_t stride, int width, int height, Image& to)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(to.GetRowPtr(row), from + row * stride, size_t(width));
}

// One opened back end kept across iterations, as a playback keeps its
// decoder: each iteration restarts it and decodes every frame's planes.
template <class Decoder> void DecodeOurs(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    Decoder decoder;
    VideoMediaInfo planar;
    planar.SetAlphaLayout(2);
    if (!decoder.OpenSource(MemorySource(bytes), &planar))
        return Bench::Fail(state, "the file does not open");
    Planes planes;
    VideoDecodedFrameInfo info;
    int64_t decoded = 0;
    for (auto _ : state)
    {
        // Past the last frame a back end goes on answering true (the
        // playback stops at the frame count): exactly the file's frames.
        decoder.Restart();
        int frames = 0;
        while (frames < kDecodedFrames && decoder.DecodeNextPlanar(&planes.y, &planes.u, &planes.v, &info) &&
               info.frame == frames)
            ++frames;
        if (frames != kDecodedFrames)
            return Bench::Fail(state, "decoded " + std::to_string(frames) + " frames");
        decoded += frames;
    }
    state.SetItemsProcessed(decoded);
}

// The planes of every frame copied out.
class RawPlanarDecoder final : public RawFrameLoop
{
public:
    void OnImage(const vpx_image_t& image) override
    {
        const int w = int(image.d_w), h = int(image.d_h);
        CopyPlane(image.planes[VPX_PLANE_Y], image.stride[VPX_PLANE_Y], w, h, planes.y);
        CopyPlane(image.planes[VPX_PLANE_U], image.stride[VPX_PLANE_U], w / 2, h / 2, planes.u);
        CopyPlane(image.planes[VPX_PLANE_V], image.stride[VPX_PLANE_V], w / 2, h / 2, planes.v);
    }

    Planes planes;
};

void DecodeWebMRaw(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = WebMDecoderBytes();
    int64_t decoded = 0;
    for (auto _ : state)
    {
        RawPlanarDecoder decoder;
        webm::BufferReader reader(bytes);
        webm::WebmParser parser;
        parser.Feed(&decoder, &reader);
        if (decoder.frames != kDecodedFrames)
            return Bench::Fail(state, "the raw loop decoded " + std::to_string(decoder.frames) + " frames");
        decoded += decoder.frames;
    }
    state.SetItemsProcessed(decoded);
}

// libavformat over the bytes in memory and libavcodec on one thread, kept
// open across iterations and sought back to the start for each.
class RawAVDecoder
{
public:
    explicit RawAVDecoder(const std::vector<uint8_t>& bytes) : m_Bytes(bytes)
    {
        auto* buffer = static_cast<unsigned char*>(av_malloc(32768));
        m_IO = avio_alloc_context(buffer, 32768, 0, this, &RawAVDecoder::Read, nullptr, &RawAVDecoder::Seek);
        m_Format = avformat_alloc_context();
        m_Format->pb = m_IO;
        if (avformat_open_input(&m_Format, nullptr, nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_Format, nullptr) < 0)
            return;
        const AVCodec* codec = nullptr;
        m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_Stream < 0 || codec == nullptr)
            return;
        m_Codec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_Codec, m_Format->streams[m_Stream]->codecpar);
        m_Codec->thread_count = 1;
        if (avcodec_open2(m_Codec, codec, nullptr) < 0)
            return;
        m_Packet = av_packet_alloc();
        m_Frame = av_frame_alloc();
        m_Ready = true;
    }
    ~RawAVDecoder()
    {
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        avformat_close_input(&m_Format);
        if (m_IO != nullptr)
            av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }

    // Every frame from the start; the count decoded, -1 when not open.
    int DecodeAll()
    {
        if (!m_Ready)
            return -1;
        av_seek_frame(m_Format, m_Stream, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_Codec);
        int frames = 0;
        bool draining = false;
        while (true)
        {
            if (!draining)
            {
                if (av_read_frame(m_Format, m_Packet) < 0)
                {
                    draining = true;
                    avcodec_send_packet(m_Codec, nullptr);
                }
                else
                {
                    const bool ours = m_Packet->stream_index == m_Stream;
                    if (ours)
                        avcodec_send_packet(m_Codec, m_Packet);
                    av_packet_unref(m_Packet);
                    if (!ours)
                        continue;
                }
            }
            int result = 0;
            while ((result = avcodec_receive_frame(m_Codec, m_Frame)) == 0)
            {
                const int w = m_Frame->width, h = m_Frame->height;
                CopyPlane(m_Frame->data[0], m_Frame->linesize[0], w, h, m_Planes.y);
                CopyPlane(m_Frame->data[1], m_Frame->linesize[1], w / 2, h / 2, m_Planes.u);
                CopyPlane(m_Frame->data[2], m_Frame->linesize[2], w / 2, h / 2, m_Planes.v);
                ++frames;
            }
            if (result == AVERROR_EOF)
                return frames;
        }
    }

private:
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<RawAVDecoder*>(opaque);
        const size_t left = self->m_Bytes.size() - self->m_Position;
        if (left == 0)
            return AVERROR_EOF;
        const size_t count = std::min(left, size_t(size));
        std::memcpy(buffer, self->m_Bytes.data() + self->m_Position, count);
        self->m_Position += count;
        return int(count);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<RawAVDecoder*>(opaque);
        if ((whence & AVSEEK_SIZE) != 0)
            return int64_t(self->m_Bytes.size());
        const int64_t base = (whence & 3) == SEEK_CUR   ? int64_t(self->m_Position)
                             : (whence & 3) == SEEK_END ? int64_t(self->m_Bytes.size())
                                                        : 0;
        if (base + offset < 0 || base + offset > int64_t(self->m_Bytes.size()))
            return -1;
        self->m_Position = size_t(base + offset);
        return base + offset;
    }

    const std::vector<uint8_t>& m_Bytes;
    size_t m_Position = 0;
    AVIOContext* m_IO = nullptr;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_Stream = -1;
    bool m_Ready = false;
    Planes m_Planes;
};

void DecodeMp4Raw(benchmark::State& state)
{
    RawAVDecoder decoder(Mp4DecoderBytes());
    int64_t decoded = 0;
    for (auto _ : state)
    {
        const int frames = decoder.DecodeAll();
        if (frames != kDecodedFrames)
            return Bench::Fail(state, "the raw loop decoded " + std::to_string(frames) + " frames");
        decoded += frames;
    }
    state.SetItemsProcessed(decoded);
}

const bool s_Registered = []
{
    const char* name = "video: 640 x 360 VP8 clip of 60 frames played";
    Bench::Register(name, Bench::kOurs, PlayOurs);
    Bench::Register(name, "libwebm + libvpx loop", PlayRaw, "<= 1.1");
    Bench::MarkParallel(name);
    const char* webm = "video: 300 frames of a 640 x 360 VP8 file decoded to planes";
    Bench::Register(webm, Bench::kOurs,
                    [](benchmark::State& state) { DecodeOurs<WebMMediaDecoder>(state, WebMDecoderBytes()); });
    Bench::Register(webm, "libwebm + libvpx loop", DecodeWebMRaw, "<= 1.1");
    const char* mp4 = "video: 300 frames of a 640 x 360 MPEG-4 file in MP4 decoded to planes";
    Bench::Register(mp4, Bench::kOurs,
                    [](benchmark::State& state) { DecodeOurs<MediaFoundationDecoder>(state, Mp4DecoderBytes()); });
    Bench::Register(mp4, "libavformat + libavcodec loop", DecodeMp4Raw, "<= 1.1");
    return true;
}();
} // namespace
