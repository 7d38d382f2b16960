/*
 * Encodes flat-colour frames with libavcodec and muxes them through custom I/O callbacks into a
 * MemoryOutput. Each frame is sent to the encoder and WritePackets then moves whatever packets are
 * ready to the muxer; a null frame at the end releases the rest. The bytes are copied out after
 * the trailer, because the muxer may go back and patch earlier ones. Setup failures give an empty
 * vector.
 */
#include "Tools/Media/Mp4TestWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
// The muxer writes into a growing buffer it may seek back into.
struct MemoryOutput
{
    std::vector<uint8_t> bytes;
    size_t position = 0;

    // Overwrites in place and grows only past the end: with 100 bytes held, writing 50 at position
    // 80 makes 130. A gap left by seeking beyond the end is filled with zeros.
    static int Write(void* opaque, uint8_t* data, int size)
    {
        auto* out = static_cast<MemoryOutput*>(opaque);
        if (out->position + size_t(size) > out->bytes.size())
            out->bytes.resize(out->position + size_t(size));
        std::memcpy(out->bytes.data() + out->position, data, size_t(size));
        out->position += size_t(size);
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* out = static_cast<MemoryOutput*>(opaque);
        // A size query, which must not move the position.
        if ((whence & AVSEEK_SIZE) != 0)
            return int64_t(out->bytes.size());
        // The force flag is only a hint and would spoil the comparisons below.
        whence &= ~AVSEEK_FORCE;
        const int64_t base = whence == SEEK_CUR   ? int64_t(out->position)
                             : whence == SEEK_END ? int64_t(out->bytes.size())
                                                  : 0;
        if (base + offset < 0)
            return -1;
        out->position = size_t(base + offset);
        return int64_t(out->position);
    }
};

void WritePackets(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet)
{
    while (avcodec_receive_packet(codec, packet) == 0)
    {
        // The muxer may choose its own time base when it writes the header. From 1/25 to 1/12800,
        // for example, timestamp 3 becomes 1536.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's reference and leaves it blank, so the same packet can be
        // received into again.
        av_interleaved_write_frame(format, packet);
    }
}
} // namespace

std::vector<uint8_t> WriteMp4TestFile(const Mp4TestFile& file)
{
    MemoryOutput output;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVFormatContext* format = nullptr;
    if (encoder == nullptr || avformat_alloc_output_context2(&format, nullptr, file.container, nullptr) < 0)
        return {};
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = file.width;
    codec->height = file.height;
    // The inverse of the frame rate, so a frame's pts is simply its index.
    codec->time_base = AVRational{file.rateDenominator, file.rateNumerator};
    codec->framerate = AVRational{file.rateNumerator, file.rateDenominator};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->gop_size = 12;
    codec->bit_rate = 400000;
    codec->thread_count = 1;
    // Such containers store the codec headers once in their own header; the flag has to be set
    // before the encoder is opened.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    std::vector<uint8_t> result;
    if (avcodec_open2(codec, encoder, nullptr) == 0)
    {
        avcodec_parameters_from_context(stream->codecpar, codec);
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(65536));
        format->pb = avio_alloc_context(buffer, 65536, 1, &output, nullptr, &MemoryOutput::Write, &MemoryOutput::Seek);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = file.width;
        frame->height = file.height;
        if (avformat_write_header(format, nullptr) >= 0 && av_frame_get_buffer(frame, 0) == 0)
        {
            for (int i = 0; i < file.frameCount; ++i)
            {
                // The encoder may still hold the previous frame's buffer, in which case this gives
                // the frame a fresh one.
                av_frame_make_writable(frame);
                const Mp4TestFile::Color c = file.colors[std::min<size_t>(size_t(i), file.colors.size() - 1)];
                int values[3];
                StudioRangeYCbCr(c, values);
                for (int p = 0; p < 3; ++p)
                {
                    // 4:2:0 chroma planes cover odd sizes' last row and column too.
                    const int rows = p == 0 ? file.height : (file.height + 1) / 2;
                    const int columns = p == 0 ? file.width : (file.width + 1) / 2;
                    // Filled row by row, as linesize can exceed the visible width.
                    for (int row = 0; row < rows; ++row)
                        std::memset(frame->data[p] + row * frame->linesize[p], values[p], size_t(columns));
                }
                frame->pts = i;
                avcodec_send_frame(codec, frame);
                WritePackets(codec, format, stream, packet);
            }
            avcodec_send_frame(codec, nullptr);
            WritePackets(codec, format, stream, packet);
            av_write_trailer(format);
            avio_flush(format->pb);
            result = output.bytes;
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        // Freed through pb because libavformat may have replaced the buffer allocated above.
        av_freep(&format->pb->buffer);
        avio_context_free(&format->pb);
    }
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return result;
}
