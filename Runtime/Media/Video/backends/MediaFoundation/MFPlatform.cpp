/*
 * Serves the source reader and byte stream through FFmpeg: bytes go from a VideoByteSource through
 * MFRangeByteStream and the ReadBytes and SeekBytes callbacks to the demuxer, then as packets to a
 * decoder, and leave as converted samples. MFReaderState owns the FFmpeg objects and is shared by
 * the reader's methods. A stream has to be selected and given an output type before ReadSample
 * accepts it. ReadSample pulls packets on demand and queues those of other selected streams,
 * RecycleSample hands memory back for the next sample, and SetCurrentPosition discards what was
 * queued or buffered in the decoders.
 */
#include "Runtime/Media/Video/backends/MediaFoundation/MFPlatform.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

extern "C"
{
#include <libavutil/opt.h>
}

#include "Runtime/Media/Video/backends/MediaFoundation/FFmpegLibrary.h"

#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Only called once a reader exists, which needs the libraries loaded.
const FFmpegLibrary& FF()
{
    return *GetFFmpegLibrary();
}

// Size of the buffer FFmpeg reads through: what it starts with, not a limit, since FFmpeg may swap
// in another one later.
constexpr int kIOBufferBytes = 32768;
// Pictures and channel counts past these are refused before anything is allocated.
constexpr int kMaxPictureSide = 16384;
constexpr int kMaxChannels = 64;
// Packets kept for a selected stream that is not being read.
constexpr size_t kMaxQueuedPackets = 2048;
// One unit is a ten-millionth of a second; av_rescale_q uses this to turn stream times into sample
// times and back.
constexpr AVRational k100ns = {1, 10000000};

// The getters below fill their outputs before this result is known, so an absent attribute still
// writes the field's default (0, or 1:1 for the pixel aspect). Callers have to look at the result
// to tell a real value from a default.
HRESULT Attribute(bool present)
{
    return present ? S_OK : MF_E_ATTRIBUTENOTFOUND;
}

// Adding 15 and clearing the low four bits rounds up to a multiple of 16: 1080 gives 1095, then
// 1088, while 1088 stays 1088.
int AlignUp16(int value)
{
    return (value + 15) & ~15;
}

// Same rounding to a multiple of 128: 854 gives 896 and 1920 stays 1920. Half of the result is a
// multiple of 64, which is what the chroma rows need.
int AlignUp128(int value)
{
    return (value + 127) & ~127;
}
} // namespace

HRESULT MFMediaType::GetFrameSize(uint32_t& w, uint32_t& h) const
{
    w = width;
    h = height;
    return Attribute(hasFrameSize);
}

HRESULT MFMediaType::GetFrameRate(uint32_t& numerator, uint32_t& denominator) const
{
    numerator = frameRateNumerator;
    denominator = frameRateDenominator;
    return Attribute(hasFrameRate);
}

HRESULT MFMediaType::GetPixelAspect(uint32_t& numerator, uint32_t& denominator) const
{
    numerator = aspectNumerator;
    denominator = aspectDenominator;
    return Attribute(hasPixelAspect);
}

HRESULT MFMediaType::GetChannels(uint32_t& count) const
{
    count = channels;
    return Attribute(hasChannels);
}

HRESULT MFMediaType::GetSampleRate(uint32_t& rate) const
{
    rate = sampleRate;
    return Attribute(hasSampleRate);
}

// The new source is opened on the side and moved in only on success, so a failed open leaves an
// earlier source in place.
bool MFRangeByteStream::Open(const char* path, uint64_t offset, uint64_t size)
{
    auto source = std::make_unique<VideoFileSource>();
    if (!source->Open(path, offset, size))
        return false;
    m_Source = std::move(source);
    return true;
}

// Unlike the other queries this one needs no source, only a stream that has not been closed.
HRESULT MFRangeByteStream::GetCapabilities(uint32_t* capabilities) const
{
    if (m_Closed)
        return E_FAIL;
    if (capabilities == nullptr)
        return E_POINTER;
    *capabilities = kCapabilities;
    return S_OK;
}

HRESULT MFRangeByteStream::GetLength(uint64_t* length) const
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    if (length == nullptr)
        return E_POINTER;
    *length = m_Source->GetSize();
    return S_OK;
}

HRESULT MFRangeByteStream::GetCurrentPosition(uint64_t* position) const
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    if (position == nullptr)
        return E_POINTER;
    *position = m_Source->GetPosition();
    return S_OK;
}

// The range check is left to the source: a seek it refuses comes back as E_FAIL.
HRESULT MFRangeByteStream::SetCurrentPosition(uint64_t position)
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    return m_Source->Seek(position) ? S_OK : E_FAIL;
}

// The position just past the last byte counts as the end, so an empty source is at its end from
// the start.
HRESULT MFRangeByteStream::IsEndOfStream(bool* end) const
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    if (end == nullptr)
        return E_POINTER;
    *end = m_Source->GetPosition() >= m_Source->GetSize();
    return S_OK;
}

// A short read succeeds with the smaller count in *read. A read of no bytes is a failure, which
// ReadBytes turns into FFmpeg's end of file.
HRESULT MFRangeByteStream::Read(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    if (buffer == nullptr || read == nullptr)
        return E_POINTER;
    *read = uint32_t(m_Source->Read(count, buffer));
    return *read == 0 ? E_FAIL : S_OK;
}

// Origin 1 counts from the current position and other values from the start. At position 100, an
// offset of -40 leads to 60, and -140 is refused as E_INVALIDARG before the source is touched. The
// new position is reported only on success, and a null pointer for it is accepted.
HRESULT MFRangeByteStream::Seek(int origin, int64_t offset, uint64_t* position)
{
    if (m_Closed || !m_Source)
        return E_FAIL;
    if (origin == 1)
        offset += int64_t(m_Source->GetPosition());
    if (offset < 0)
        return E_INVALIDARG;
    const HRESULT result = SetCurrentPosition(uint64_t(offset));
    if (Succeeded(result) && position != nullptr)
        *position = uint64_t(offset);
    return result;
}

// Closing only sets the flag; the source itself is kept until the stream is destroyed. Reads,
// seeks and queries fail from then on, and so does a second Close.
HRESULT MFRangeByteStream::Close()
{
    if (m_Closed)
        return E_FAIL;
    m_Closed = true;
    return S_OK;
}

// Everything FFmpeg allocated for one reader. The factory fills it step by step, so the destructor
// has to cope with a state where only the first few members are set.
struct MFReaderState
{
    // One entry per container stream, in FFmpeg's order, so that a packet's stream_index can be
    // used directly as an index into streams. The struct has no destructor: its pointers are
    // released by ~MFReaderState, and copying an entry copies the pointers only.
    struct Stream
    {
        AVStream* stream = nullptr;
        // Null when no decoder was found or it failed to open; such a stream can be inspected but
        // not given an output type or read.
        AVCodecContext* codec = nullptr;
        MFMediaType native;
        // Its major type stays kNone until SetCurrentMediaType succeeds, which is how the other
        // methods know that no output format was chosen.
        MFMediaType current;
        bool selected = false;
        // Set once the decoder has been told that no more packets come; only a seek clears it.
        bool draining = false;
        // Packets met while another stream was being read, in file order and owned by the queue.
        std::deque<AVPacket*> queue;
        SwsContext* scaler = nullptr;
        SwrContext* resampler = nullptr;
        // The buffer of a shown picture's sample given back, which the next
        // picture reuses (its padding already filled), and whether it is RGB.
        std::vector<uint8_t> spare;
        bool spareRgb = false;
        // The frame of a picture read in place given back, which the next one reuses.
        AVFrame* spareFrame = nullptr;
    };

    // FFmpeg holds only a raw pointer to this stream as its callback argument, so it has to live
    // as long as io. As a member it is destroyed after the destructor's body has released io.
    std::shared_ptr<MFRangeByteStream> byteStream;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    std::vector<Stream> streams;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool demuxerAtEnd = false;

    // Runs also for a reader whose creation stopped half way, since the factory's early returns
    // destroy the state. FFmpeg's free functions accept null, and the two cases that dereference a
    // pointer are checked first.
    ~MFReaderState()
    {
        for (Stream& s : streams)
        {
            ClearQueue(s);
            FF().avcodec_free_context(&s.codec);
            FF().sws_freeContext(s.scaler);
            FF().swr_free(&s.resampler);
            FF().av_frame_free(&s.spareFrame);
        }
        FF().av_frame_free(&frame);
        FF().av_packet_free(&packet);
        // Goes before the I/O context, because the demuxer still points to it. With custom I/O,
        // closing the input leaves that context to us.
        if (format != nullptr)
            FF().avformat_close_input(&format);
        if (io != nullptr)
        {
            // The buffer is taken from the context and not from the pointer allocated at creation,
            // since FFmpeg may have replaced it. Freeing the context does not free the buffer, so
            // it goes first.
            FF().av_freep(&io->buffer);
            FF().avio_context_free(&io);
        }
    }

    static void ClearQueue(Stream& s)
    {
        for (AVPacket* queued : s.queue)
            FF().av_packet_free(&queued);
        s.queue.clear();
    }

    // FFmpeg's read callback. It must report the end as AVERROR_EOF and not as 0, so a failed
    // read, an empty one and a non-positive size all map to that code.
    static int ReadBytes(void* opaque, uint8_t* buffer, int size)
    {
        uint32_t read = 0;
        auto* stream = static_cast<MFRangeByteStream*>(opaque);
        if (size <= 0 || !Succeeded(stream->Read(buffer, uint32_t(size), &read)) || read == 0)
            return AVERROR_EOF;
        return int(read);
    }

    // FFmpeg's seek callback, returning the new position or -1. With a length of 1000, SEEK_END
    // and an offset of -200 move to 800.
    static int64_t SeekBytes(void* opaque, int64_t offset, int whence)
    {
        auto* stream = static_cast<MFRangeByteStream*>(opaque);
        uint64_t length = 0, position = 0;
        if (!Succeeded(stream->GetLength(&length)))
            return -1;
        // AVSEEK_SIZE asks for the length only and must not move the position, so it is answered
        // before any seek.
        if ((whence & AVSEEK_SIZE) != 0)
            return int64_t(length);
        // AVSEEK_FORCE is a hint that may be combined with the origin; left in, it would make the
        // comparisons below fail.
        whence &= ~AVSEEK_FORCE;
        int64_t target = offset;
        if (whence == SEEK_CUR)
        {
            stream->GetCurrentPosition(&position);
            target += int64_t(position);
        }
        else if (whence == SEEK_END)
            target += int64_t(length);
        if (target < 0 || !Succeeded(stream->SetCurrentPosition(uint64_t(target))))
            return -1;
        return target;
    }

    // Nested opens (external references, playlists) are refused: no byte
    // comes from anywhere but our byte stream.
    static int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
    {
        return AVERROR(EPERM);
    }
};

// Constructor and destructor are defined here because the header only declares MFReaderState, and
// the unique_ptr needs the complete type to create and delete it.
MFSourceReader::MFSourceReader() : m_State(std::make_unique<MFReaderState>()) {}

MFSourceReader::~MFSourceReader() = default;

// Builds the reader in a local and hands it over in the last step: on failure the caller's pointer
// is null and the local's destructor releases whatever was already made.
HRESULT MFSourceReader::CreateFromByteStream(std::shared_ptr<MFRangeByteStream> byteStream,
                                             std::unique_ptr<MFSourceReader>& reader)
{
    reader.reset();
    if (!byteStream || byteStream->IsClosed())
        return E_POINTER;
    // This check has to come before any use of FF(), which dereferences the library pointer
    // without looking.
    if (GetFFmpegLibrary() == nullptr)
        return E_NOTIMPL;
    // FFmpeg's own messages about bad files stay out of the player's output.
    static std::once_flag quiet;
    std::call_once(quiet, [] { FF().av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<MFSourceReader> made(new MFSourceReader());
    MFReaderState& state = *made->m_State;
    state.byteStream = std::move(byteStream);
    uint8_t* buffer = static_cast<uint8_t*>(FF().av_malloc(kIOBufferBytes));
    if (buffer == nullptr)
        return E_FAIL;
    state.io = FF().avio_alloc_context(buffer, kIOBufferBytes, 0, state.byteStream.get(), &MFReaderState::ReadBytes,
                                       nullptr, &MFReaderState::SeekBytes);
    if (state.io == nullptr)
    {
        // No context owns the buffer yet, so the state's destructor could not find it and it is
        // freed here.
        FF().av_free(buffer);
        return E_FAIL;
    }
    // A source that cannot seek reads straight through.
    uint64_t length = 0;
    state.byteStream->GetLength(&length);
    // Seekability is tested by doing it: to the last byte, then back to 0, where the demuxer has
    // to start. An empty or unknown length skips the test.
    if (length > 0 && (!Succeeded(state.byteStream->SetCurrentPosition(length - 1)) ||
                       !Succeeded(state.byteStream->SetCurrentPosition(0))))
        state.io->seekable = 0;
    // The context is allocated by hand so that the I/O context, the flag and the nested-open
    // callback are in place before the open reads its first byte.
    state.format = FF().avformat_alloc_context();
    if (state.format == nullptr)
        return E_FAIL;
    state.format->pb = state.io;
    state.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state.format->io_open = &MFReaderState::RefuseNestedOpen;
    AVDictionary* options = nullptr;
    FF().av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = FF().avformat_open_input(&state.format, "", nullptr, &options);
    FF().av_dict_free(&options);
    if (opened < 0)
    {
        state.format = nullptr; // freed by the failed open
        return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
    }
    // Reads ahead in the file to complete the stream parameters; the sizes, rates and channel
    // counts checked below may be missing until then.
    if (FF().avformat_find_stream_info(state.format, nullptr) < 0)
        return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
    state.frame = FF().av_frame_alloc();
    state.packet = FF().av_packet_alloc();
    if (state.frame == nullptr || state.packet == nullptr)
        return E_FAIL;
    // Streams that are neither usable video nor usable audio also get an entry, with major type
    // kNone, so the indices keep matching FFmpeg's.
    for (unsigned i = 0; i < state.format->nb_streams; ++i)
    {
        MFReaderState::Stream s;
        s.stream = state.format->streams[i];
        const AVCodecParameters* parameters = s.stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && parameters->width > 0 && parameters->height > 0 &&
            parameters->width <= kMaxPictureSide && parameters->height <= kMaxPictureSide)
        {
            s.native.major = MFMajorType::kVideo;
            s.native.hasFrameSize = true;
            s.native.width = uint32_t(parameters->width);
            s.native.height = uint32_t(parameters->height);
            // The average rate is preferred, and the lowest exact rate FFmpeg guessed stands in
            // when there is none.
            const AVRational rate =
                s.stream->avg_frame_rate.num > 0 ? s.stream->avg_frame_rate : s.stream->r_frame_rate;
            s.native.hasFrameRate = rate.num > 0 && rate.den > 0;
            // Clamped before the cast, because a negative value would become a huge unsigned one.
            s.native.frameRateNumerator = uint32_t(std::max(rate.num, 0));
            s.native.frameRateDenominator = uint32_t(std::max(rate.den, 0));
            // The container's aspect ratio wins over the one in the codec parameters. With
            // neither, the type reports the attribute as absent and keeps 1:1.
            const AVRational aspect =
                s.stream->sample_aspect_ratio.num > 0 ? s.stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
            s.native.hasPixelAspect = aspect.num > 0 && aspect.den > 0;
            s.native.aspectNumerator = s.native.hasPixelAspect ? uint32_t(aspect.num) : 1;
            s.native.aspectDenominator = s.native.hasPixelAspect ? uint32_t(aspect.den) : 1;
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->ch_layout.nb_channels > 0 &&
                 parameters->ch_layout.nb_channels <= kMaxChannels && parameters->sample_rate > 0)
        {
            s.native.major = MFMajorType::kAudio;
            s.native.hasChannels = s.native.hasSampleRate = true;
            s.native.channels = uint32_t(parameters->ch_layout.nb_channels);
            s.native.sampleRate = uint32_t(parameters->sample_rate);
        }
        s.native.subtype = MFSubtype::kNative;
        if (s.native.major != MFMajorType::kNone)
            if (const AVCodec* decoder = FF().avcodec_find_decoder(parameters->codec_id))
            {
                s.codec = FF().avcodec_alloc_context3(decoder);
                if (s.codec != nullptr)
                {
                    // One thread keeps decoding inside the calling thread and avoids the extra
                    // frames of delay that frame threading brings.
                    s.codec->thread_count = 1;
                    if (FF().avcodec_parameters_to_context(s.codec, parameters) < 0 ||
                        FF().avcodec_open2(s.codec, decoder, nullptr) < 0)
                        FF().avcodec_free_context(&s.codec);
                }
            }
        // The copy takes over the codec pointer; the local entry goes away without freeing it.
        state.streams.push_back(s);
    }
    reader = std::move(made);
    return S_OK;
}

// An address with "://" has to pass the http check and is read through a download object; anything
// else is treated as a local path. Both end in CreateFromByteStream.
HRESULT MFSourceReader::CreateFromURL(const char* url, std::unique_ptr<MFSourceReader>& reader)
{
    reader.reset();
    if (url == nullptr)
        return E_POINTER;
    auto byteStream = std::make_shared<MFRangeByteStream>();
    if (std::strstr(url, "://") != nullptr)
    {
        if (!IsHttpVideoPath(url))
            return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
        auto download = std::make_unique<VideoMemorySource>();
        if (!download->Open(url, 0, 0))
            return E_FAIL;
        byteStream->Adopt(std::move(download));
    }
    else if (!byteStream->Open(url, 0, 0))
        return E_FAIL;
    return CreateFromByteStream(std::move(byteStream), reader);
}

// Turns a caller's stream number into an index, or -1. kFirstVideoStream is compared first, since
// as a plain number it would just be out of range.
int MFSourceReader::ResolveStream(uint32_t stream) const
{
    const auto& streams = m_State->streams;
    if (stream == kFirstVideoStream)
    {
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i].native.major == MFMajorType::kVideo)
                return int(i);
        return -1;
    }
    return stream < streams.size() ? int(stream) : -1;
}

// There is exactly one native type per stream, so a caller that counts typeIndex up gets
// MF_E_NO_MORE_TYPES at 1.
HRESULT MFSourceReader::GetNativeMediaType(uint32_t stream, uint32_t typeIndex, MFMediaType& type) const
{
    const int index = ResolveStream(stream);
    if (index < 0)
        return MF_E_INVALIDSTREAMNUMBER;
    if (typeIndex > 0)
        return MF_E_NO_MORE_TYPES;
    type = m_State->streams[size_t(index)].native;
    return S_OK;
}

// Before an output format is chosen, the native type is returned instead.
HRESULT MFSourceReader::GetCurrentMediaType(uint32_t stream, MFMediaType& type) const
{
    const int index = ResolveStream(stream);
    if (index < 0)
        return MF_E_INVALIDSTREAMNUMBER;
    const MFReaderState::Stream& s = m_State->streams[size_t(index)];
    type = s.current.major != MFMajorType::kNone ? s.current : s.native;
    return S_OK;
}

// Only the major type and subtype of the request matter. Size, rates and channel count are taken
// from the native type, so a different size in the request has no effect. Video can become RGB32
// or YV12, audio only float.
HRESULT MFSourceReader::SetCurrentMediaType(uint32_t stream, const MFMediaType& type)
{
    const int index = ResolveStream(stream);
    if (index < 0)
        return MF_E_INVALIDSTREAMNUMBER;
    MFReaderState::Stream& s = m_State->streams[size_t(index)];
    const bool video = s.native.major == MFMajorType::kVideo && type.major == MFMajorType::kVideo &&
                       (type.subtype == MFSubtype::kRGB32 || type.subtype == MFSubtype::kYV12);
    const bool audio =
        s.native.major == MFMajorType::kAudio && type.major == MFMajorType::kAudio && type.subtype == MFSubtype::kFloat;
    if ((!video && !audio) || s.codec == nullptr)
        return MF_E_INVALIDMEDIATYPE;
    s.current = s.native;
    s.current.subtype = type.subtype;
    return S_OK;
}

// Streams start unselected. Selection also decides whether ReadSample keeps a stream's packets
// while it reads another one, so packets passed over before the selection are not available
// afterwards.
HRESULT MFSourceReader::SetStreamSelection(uint32_t stream, bool selected)
{
    const int index = ResolveStream(stream);
    if (index < 0)
        return MF_E_INVALIDSTREAMNUMBER;
    m_State->streams[size_t(index)].selected = selected;
    return S_OK;
}

namespace
{
// Rows of a plane copied as they are (a picture already in the asked format).
void CopyRows(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int height)
{
    // Rows are copied one by one because the strides differ; the signed offset also allows a
    // negative source stride.
    for (int row = 0; row < height; ++row)
        std::memcpy(to + ptrdiff_t(row) * toStride, from + ptrdiff_t(row) * fromStride, size_t(width));
}

// A picture already in the asked format is handed out in place: the sample
// takes the decoder's frame (false when no frame can be had for it).
bool KeepPlanes(MFReaderState::Stream& s, AVFrame& frame, MFSample& sample)
{
    // A spare frame has been unreferenced by RecycleSample, as av_frame_move_ref needs: it
    // overwrites the destination without releasing what that held.
    AVFrame* held = s.spareFrame != nullptr ? std::exchange(s.spareFrame, nullptr) : FF().av_frame_alloc();
    if (held == nullptr)
        return false;
    // Moves the references without copying pixels and leaves the decoder's frame blank, so the
    // plane pointers must be read from held from here on.
    FF().av_frame_move_ref(held, &frame);
    sample.picture = held;
    sample.y = {held->data[0], held->linesize[0]};
    sample.u = {held->data[1], held->linesize[1]};
    sample.v = {held->data[2], held->linesize[2]};
    sample.width = held->width;
    sample.height = held->height;
    return true;
}

// Tries three ways, cheapest first: keep the decoder's planes, copy them when no frame could be
// allocated, or run the scaler. Odd sizes go to the scaler because halving rounds down: a width of
// 1919 has 960 chroma columns, but width / 2 gives 959.
bool ConvertVideo(MFReaderState::Stream& s, AVFrame& frame, MFSample& sample)
{
    // The output keeps the size of the chosen type, so a picture whose size changes in mid-stream
    // is scaled to it.
    const int width = int(s.current.width), height = int(s.current.height);
    const bool rgb = s.current.subtype == MFSubtype::kRGB32;
    // A 4:2:0 picture of the asked size needs no scaler: its planes are copied.
    const bool copyPlanes = !rgb && frame.format == AV_PIX_FMT_YUV420P && frame.width == width &&
                            frame.height == height && width % 2 == 0 && height % 2 == 0;
    if (copyPlanes && KeepPlanes(s, frame, sample))
        return true;
    if (!copyPlanes)
    {
        // Returns the same context while sizes and formats stay equal and replaces it when one
        // changes, so the result must be stored back.
        s.scaler =
            FF().sws_getCachedContext(s.scaler, frame.width, frame.height, AVPixelFormat(frame.format), width, height,
                                      rgb ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (s.scaler == nullptr)
            return false;
    }
    // The layout the decoder's copy routines expect: rows of the padded height,
    // their stride read back from the sample's length. The scaler's vector
    // paths write whole groups of pixels past a row's end, so every row (each
    // chroma row too) is padded to 64 bytes: the last row's overrun stays
    // inside the sample.
    const int paddedHeight = AlignUp16(height);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    if (rgb)
    {
        // 1366 pixels become 1376, or 5504 bytes, which is a multiple of 64.
        const int stride = AlignUp16(width) * 4;
        const size_t bytes = size_t(stride) * size_t(paddedHeight);
        if (sample.buffer.size() != bytes || !s.spareRgb)
            sample.buffer.assign(bytes, 0);
        planes[0] = sample.buffer.data();
        strides[0] = stride;
    }
    else
    {
        const int stride = AlignUp128(width);
        const size_t lumaBytes = size_t(stride) * size_t(paddedHeight);
        // Refilled only when the size or the kind of picture changes; otherwise the padding from
        // the last picture is still right and only the picture area is rewritten. At 1920x1080 the
        // stride is 1920 and the padded height 1088: 2088960 luma bytes and 3133440 in all, with V
        // at 2088960 and U at 2611200.
        if (sample.buffer.size() != lumaBytes * 3 / 2 || s.spareRgb)
            sample.buffer.assign(lumaBytes * 3 / 2, 128);
        planes[0] = sample.buffer.data();
        planes[2] = sample.buffer.data() + lumaBytes;                 // V follows Y
        planes[1] = sample.buffer.data() + lumaBytes + lumaBytes / 4; // then U
        strides[0] = stride;
        strides[1] = strides[2] = stride / 2;
    }
    s.spareRgb = rgb;
    if (copyPlanes)
    {
        CopyRows(frame.data[0], frame.linesize[0], planes[0], strides[0], width, height);
        CopyRows(frame.data[1], frame.linesize[1], planes[1], strides[1], width / 2, height / 2);
        CopyRows(frame.data[2], frame.linesize[2], planes[2], strides[2], width / 2, height / 2);
        return true;
    }
    FF().sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return true;
}

// Turns a decoded frame into interleaved float at the type's sample rate. A frame with another
// channel count than the type, or without samples, is refused, and ReadSample drops it.
bool ConvertAudio(MFReaderState::Stream& s, AVFrame& frame, MFSample& sample)
{
    if (frame.ch_layout.nb_channels != int(s.current.channels) || frame.nb_samples <= 0)
        return false;
    // Made on the first frame, when the decoder's real sample format, layout and rate are known;
    // the rate can differ from the container's.
    if (s.resampler == nullptr)
    {
        AVChannelLayout layout;
        FF().av_channel_layout_default(&layout, int(s.current.channels));
        if (FF().swr_alloc_set_opts2(&s.resampler, &layout, AV_SAMPLE_FMT_FLT, int(s.current.sampleRate),
                                     &frame.ch_layout, AVSampleFormat(frame.format), frame.sample_rate, 0,
                                     nullptr) < 0 ||
            FF().swr_init(s.resampler) < 0)
        {
            // Resets the pointer to null, so the next frame tries again instead of using a
            // half-made resampler.
            FF().swr_free(&s.resampler);
            return false;
        }
    }
    // An upper bound that includes samples still held in the resampler. The buffer is sized for it
    // and cut to the real count afterwards: 1024 stereo samples take 1024 * 2 * 4 = 8192 bytes.
    const int capacity = FF().swr_get_out_samples(s.resampler, frame.nb_samples);
    if (capacity <= 0)
        return false;
    sample.buffer.resize(size_t(capacity) * s.current.channels * sizeof(float));
    uint8_t* out[1] = {sample.buffer.data()};
    const int converted = FF().swr_convert(s.resampler, out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                                           frame.nb_samples);
    if (converted < 0)
        return false;
    sample.buffer.resize(size_t(converted) * s.current.channels * sizeof(float));
    return true;
}
} // namespace

// Takes back ownership of the sample. The stream number should be the one it was read from, since
// buffer and frame go to that stream's spares.
void MFSourceReader::RecycleSample(uint32_t streamNumber, std::unique_ptr<MFSample> sample)
{
    const int index = ResolveStream(streamNumber);
    if (index < 0 || !sample)
        return;
    MFReaderState::Stream& s = m_State->streams[size_t(index)];
    // Also right for a picture kept in place: its sample carried the spare buffer along unused,
    // and this returns it.
    s.spare.swap(sample->buffer);
    if (sample->picture != nullptr && s.spareFrame == nullptr)
    {
        // Drops the picture data at once, so the decoder can use that memory again, and keeps only
        // the empty frame. If a spare frame already exists, the sample's destructor frees this
        // one.
        FF().av_frame_unref(sample->picture);
        s.spareFrame = std::exchange(sample->picture, nullptr);
    }
}

MFSample::~MFSample()
{
    if (picture != nullptr)
        FF().av_frame_free(&picture);
}

// Asks the decoder for a frame first and feeds it a packet only when it has none, looping until a
// sample, the end or an error. S_OK with a null sample means the end, so callers need to look at
// flags too.
HRESULT MFSourceReader::ReadSample(uint32_t streamNumber, uint32_t& flags, std::unique_ptr<MFSample>& sample)
{
    flags = 0;
    sample.reset();
    const int index = ResolveStream(streamNumber);
    if (index < 0)
        return MF_E_INVALIDSTREAMNUMBER;
    MFReaderState& state = *m_State;
    MFReaderState::Stream& s = state.streams[size_t(index)];
    // Needs both SetStreamSelection and a successful SetCurrentMediaType beforehand.
    if (!s.selected || s.codec == nullptr || s.current.major == MFMajorType::kNone)
        return E_INVALIDARG;
    for (;;)
    {
        const int received = FF().avcodec_receive_frame(s.codec, state.frame);
        if (received == 0)
        {
            auto made = std::make_unique<MFSample>();
            // The recycled buffer travels with the new sample, and the converters decide whether
            // its size and content still fit.
            made->buffer.swap(s.spare);
            int64_t time = state.frame->best_effort_timestamp;
            if (time == AV_NOPTS_VALUE)
                time = 0;
            // Makes sample times count from the start of the stream. With a time base of 1/90000,
            // a timestamp of 180000 and a start of 90000 leave 90000, which becomes 10000000
            // units, or one second.
            if (s.stream->start_time != AV_NOPTS_VALUE)
                time -= s.stream->start_time;
            made->time = FF().av_rescale_q(time, s.stream->time_base, k100ns);
            const bool converted = s.current.major == MFMajorType::kVideo ? ConvertVideo(s, *state.frame, *made)
                                                                          : ConvertAudio(s, *state.frame, *made);
            FF().av_frame_unref(state.frame);
            if (!converted)
                continue; // a frame that cannot be shown is dropped
            sample = std::move(made);
            return S_OK;
        }
        // The drained decoder has given its last frame. Later calls end here as well until a seek
        // flushes it.
        if (received == AVERROR_EOF)
        {
            flags |= kMFSourceReaderEndOfStream;
            return S_OK;
        }
        if (received != AVERROR(EAGAIN))
        {
            flags |= kMFSourceReaderError;
            return E_FAIL;
        }
        // The decoder wants a packet: a queued one, else the next of the file.
        AVPacket* packet = nullptr;
        if (!s.queue.empty())
        {
            packet = s.queue.front();
            s.queue.pop_front();
        }
        else if (!state.demuxerAtEnd)
        {
            if (FF().av_read_frame(state.format, state.packet) < 0)
            {
                // The flag stops further reads by any stream; the next turn of the loop finds no
                // packet and goes on to drain.
                state.demuxerAtEnd = true;
                continue;
            }
            const int owner = state.packet->stream_index;
            if (owner != index)
            {
                // Packets of unselected streams, or of streams without a decoder, are dropped. The
                // bounds check also covers streams that the demuxer adds after creation, which
                // have no entry.
                if (owner >= 0 && size_t(owner) < state.streams.size() && state.streams[size_t(owner)].selected &&
                    state.streams[size_t(owner)].codec != nullptr)
                {
                    MFReaderState::Stream& other = state.streams[size_t(owner)];
                    // At the limit the oldest packet makes room for the new one, so the queue
                    // never holds more than 2048.
                    if (other.queue.size() >= kMaxQueuedPackets)
                    {
                        FF().av_packet_free(&other.queue.front());
                        other.queue.pop_front();
                    }
                    // The queue needs a reference of its own, because state.packet is released
                    // below and filled again by the next read.
                    other.queue.push_back(FF().av_packet_clone(state.packet));
                }
                FF().av_packet_unref(state.packet);
                continue;
            }
            packet = FF().av_packet_clone(state.packet);
            FF().av_packet_unref(state.packet);
        }
        if (packet == nullptr)
        {
            // Everything was read: drain the decoder once.
            if (!s.draining)
            {
                s.draining = true;
                // A null packet switches the decoder to draining: it returns the frames it still
                // holds back, then AVERROR_EOF.
                FF().avcodec_send_packet(s.codec, nullptr);
                continue;
            }
            flags |= kMFSourceReaderEndOfStream;
            return S_OK;
        }
        // A packet the decoder refuses is that frame lost, not the stream.
        FF().avcodec_send_packet(s.codec, packet);
        // The decoder keeps its own reference to the data, so the packet is freed whether it was
        // accepted or not.
        FF().av_packet_free(&packet);
    }
}

// Moves to a key frame at or before the asked time, so the first samples afterwards can be earlier
// than it. Negative times count as 0. The target is in microseconds: 25000000 units become
// 2500000.
HRESULT MFSourceReader::SetCurrentPosition(int64_t time100ns)
{
    MFReaderState& state = *m_State;
    const int64_t target = FF().av_rescale_q(std::max<int64_t>(time100ns, 0), k100ns, AV_TIME_BASE_Q);
    // Done before anything is cleared, so a failed seek leaves the queues and decoders as they
    // were.
    if (FF().av_seek_frame(state.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        return E_FAIL;
    // All streams are reset, not only the selected ones, because they share one demuxer. Packets
    // or decoder state from the old position would otherwise mix with the new ones, and the flush
    // is also what lets a drained decoder accept packets again.
    for (MFReaderState::Stream& s : state.streams)
    {
        MFReaderState::ClearQueue(s);
        if (s.codec != nullptr)
            FF().avcodec_flush_buffers(s.codec);
        s.draining = false;
    }
    state.demuxerAtEnd = false;
    return S_OK;
}

// FFmpeg gives the duration in microseconds, so 3000000 becomes 30000000. With an unknown duration
// the output is left unwritten.
HRESULT MFSourceReader::GetPresentationDuration(int64_t& duration100ns) const
{
    const AVFormatContext* format = m_State->format;
    if (format->duration == AV_NOPTS_VALUE || format->duration < 0)
        return MF_E_ATTRIBUTENOTFOUND;
    duration100ns = FF().av_rescale_q(format->duration, AV_TIME_BASE_Q, k100ns);
    return S_OK;
}

// Reflects the seek test made at creation, which clears seekable when the source cannot move.
HRESULT MFSourceReader::GetCharacteristics(uint32_t& characteristics) const
{
    const AVIOContext* io = m_State->io;
    characteristics =
        io != nullptr && (io->seekable & AVIO_SEEKABLE_NORMAL) != 0 ? uint32_t(kMFMediaSourceCanSeek) : 0u;
    return S_OK;
}

// Returns static text that must not be freed, and null for codes without an entry, S_OK among
// them, so callers need a fallback.
const char* GetMFResultName(HRESULT result)
{
    switch (result)
    {
    case MF_E_UNSUPPORTED_BYTESTREAM_TYPE:
        return "MF_E_UNSUPPORTED_BYTESTREAM_TYPE";
    case MF_E_NO_MORE_TYPES:
        return "No more types";
    case MF_E_INVALIDSTREAMNUMBER:
        return "The stream number provided was invalid.";
    case MF_E_ATTRIBUTENOTFOUND:
        return "The requested attribute was not found.";
    case MF_E_INVALIDMEDIATYPE:
        return "The data specified for the media type is invalid, inconsistent, or not supported by this object.";
    case E_FAIL:
        return "Unspecified error";
    case E_POINTER:
        return "Invalid pointer";
    case E_INVALIDARG:
        return "The parameter is incorrect.";
    case E_NOTIMPL:
        return "Not implemented";
    default:
        return nullptr;
    }
}
