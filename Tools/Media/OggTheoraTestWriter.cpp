/*
 * Produces a complete Ogg stream in memory from two logical streams, video with serial 1 and audio
 * with serial 2. Packets are queued in their stream and leave as pages through AppendPage, so the
 * order of the flush and pageout calls is the order in the file. Headers come first, then each
 * frame is encoded and followed by the audio due by its end.
 */
#include "Tools/Media/OggTheoraTestWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "Tools/Media/VorbisTestEncoder.h"

namespace
{
// The page points into memory owned by the stream, so it is copied before the next libogg call on
// it.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Forces out partly filled pages, whereas ogg_stream_pageout waits until enough data has gathered.
// It is used where a page has to end.
void FlushAll(ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);
}

void AddComment(th_comment& comment, const std::string& duration)
{
    if (!duration.empty())
    {
        // The library takes non-const char pointers, hence the writable copies.
        std::string value = duration;
        char tag[] = "DURATION";
        th_comment_add_tag(&comment, tag, value.data());
    }
}
} // namespace

std::vector<uint8_t> WriteOggTheoraTestFile(const OggTheoraTestFile& file)
{
    std::vector<uint8_t> out;
    ogg_stream_state video, audio;
    ogg_stream_init(&video, 1);
    ogg_stream_init(&audio, 2);
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 macroblocks, so the frame is rounded up (50 becomes 64, 64 stays)
    // and the picture size below keeps the real dimensions.
    info.frame_width = unsigned((file.width + 15) & ~15);
    info.frame_height = unsigned((file.height + 15) & ~15);
    info.pic_width = unsigned(file.width);
    info.pic_height = unsigned(file.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = unsigned(file.framesPerSecond);
    info.fps_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.quality = 48;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = file.video ? th_encode_alloc(&info) : nullptr;
    th_comment comment;
    th_comment_init(&comment);
    AddComment(comment, file.durationComment);

    // The beginning-of-stream pages (each identification header alone)
    // first, then the other headers, then the data.
    ogg_packet packet;
    ogg_page page;
    int headerCount = 0;
    if (encoder != nullptr)
        while (th_encode_flushheader(encoder, &comment, &packet) > 0)
        {
            ogg_stream_packetin(&video, &packet);
            // Only the identification header is flushed at once; the others wait until the audio
            // stream has begun too.
            if (headerCount++ == 0)
                FlushAll(video, out);
        }
    VorbisTestStream vorbis;
    if (file.audioChannels > 0)
    {
        vorbis = EncodeVorbisTone(file.audioChannels, file.audioSampleRate,
                                  double(file.frameCount) / file.framesPerSecond, 440.0f);
        for (int i = 0; i < 3; ++i)
        {
            ogg_packet header{};
            header.packet = vorbis.headers[i].data();
            header.bytes = long(vorbis.headers[i].size());
            header.b_o_s = i == 0;
            header.packetno = i;
            // libogg copies the packet's bytes, so the temporary header may go away afterwards.
            ogg_stream_packetin(&audio, &header);
            if (i == 0)
                FlushAll(audio, out);
        }
    }
    // Ends the header pages here, since the first data packet has to start on a fresh page.
    FlushAll(video, out);
    FlushAll(audio, out);

    // Frames, with the audio packets interleaved by time.
    size_t audioIndex = 0;
    th_ycbcr_buffer buffer;
    // Halving is exact because the frame size is a multiple of 16.
    const int chromaWidth = int(info.frame_width) / 2, chromaHeight = int(info.frame_height) / 2;
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(info.frame_width * info.frame_height),
                                      std::vector<uint8_t>(size_t(chromaWidth * chromaHeight)),
                                      std::vector<uint8_t>(size_t(chromaWidth * chromaHeight))};
    for (int i = 0; i < file.frameCount && encoder != nullptr; ++i)
    {
        const OggTheoraTestFile::Color c = file.colors[std::min<size_t>(size_t(i), file.colors.size() - 1)];
        int values[3];
        StudioRangeYCbCr(c, values);
        for (int p = 0; p < 3; ++p)
        {
            std::fill(planes[p].begin(), planes[p].end(), uint8_t(values[p]));
            buffer[p].width = p == 0 ? int(info.frame_width) : chromaWidth;
            buffer[p].height = p == 0 ? int(info.frame_height) : chromaHeight;
            buffer[p].stride = buffer[p].width;
            buffer[p].data = planes[p].data();
        }
        th_encode_ycbcr_in(encoder, buffer);
        // The flag on the last frame lets the encoder mark the end of the video stream.
        while (th_encode_packetout(encoder, i == file.frameCount - 1, &packet) > 0)
            ogg_stream_packetin(&video, &packet);
        while (ogg_stream_pageout(&video, &page) != 0)
            AppendPage(out, page);
        const double frameEnd = double(i + 1) / file.framesPerSecond;
        for (; audioIndex < vorbis.packets.size(); ++audioIndex)
        {
            const VorbisTestStream::Packet& source = vorbis.packets[audioIndex];
            // Audio is held back until the frame that covers its end. At 25 frames per second and
            // 22050 Hz, frame 0 ends at 0.04 s: granule position 800 (0.036 s) goes out with it,
            // 1000 (0.045 s) waits.
            if (double(source.granulePosition) / vorbis.sampleRate > frameEnd)
                break;
            ogg_packet audioPacket{};
            audioPacket.packet = const_cast<uint8_t*>(source.bytes.data());
            audioPacket.bytes = long(source.bytes.size());
            audioPacket.granulepos = source.granulePosition;
            // Numbers 0 to 2 went to the headers.
            audioPacket.packetno = long(audioIndex + 3);
            audioPacket.e_o_s = audioIndex + 1 == vorbis.packets.size();
            ogg_stream_packetin(&audio, &audioPacket);
        }
        while (ogg_stream_pageout(&audio, &page) != 0)
            AppendPage(out, page);
    }
    // Pages still partly filled would otherwise be lost.
    FlushAll(video, out);
    FlushAll(audio, out);
    if (encoder != nullptr)
        th_encode_free(encoder);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    return out;
}
