// Video: a 640 x 360 VP8 clip of 60 frames played through the playback
// manager (its four decode threads decode and convert each frame to RGBA in
// the queue; the main thread presents every frame in order), against
// a raw loop over the same bytes: libwebm's parser, libvpx's decoder and the
// same RGBA conversion, on one thread with nothing queued.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/buffer_reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

#include "Runtime/Media/Video/VideoMediaKind.h"
#include "Runtime/Media/Video/VideoPlayback.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"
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

// Parses the clip, decoding and converting each frame as it is met.
class RawDecoder : public webm::Callback
{
public:
    RawDecoder() : m_Pixels(size_t(kWidth) * kHeight * 4)
    {
        vpx_codec_dec_init(&m_Codec, vpx_codec_vp8_dx(), nullptr, 0);
    }
    ~RawDecoder() override { vpx_codec_destroy(&m_Codec); }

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
            YUV420Planes planes;
            planes.y = image->planes[VPX_PLANE_Y];
            planes.yStride = image->stride[VPX_PLANE_Y];
            planes.u = image->planes[VPX_PLANE_U];
            planes.uStride = image->stride[VPX_PLANE_U];
            planes.v = image->planes[VPX_PLANE_V];
            planes.vStride = image->stride[VPX_PLANE_V];
            RGBAOutput output;
            output.width = int(image->d_w);
            output.height = int(image->d_h);
            output.stride = ptrdiff_t(image->d_w) * 4;
            output.pixels = m_Pixels.data();
            ConvertYUV420ToRGBA(planes, output);
            ++frames;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    int64_t frames = 0;

private:
    vpx_codec_ctx_t m_Codec{};
    std::vector<uint8_t> m_Frame;
    std::vector<uint8_t> m_Pixels;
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

const bool s_Registered = []
{
    const char* name = "video: 640 x 360 VP8 clip of 60 frames played";
    Bench::Register(name, Bench::kOurs, PlayOurs);
    Bench::Register(name, "libwebm + libvpx loop", PlayRaw, "<= 1.1");
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
