/*
 * Feeds a generated sine tone through libvorbis and collects the three headers and the audio
 * packets with their granule positions. If the encoder refuses the settings, the headers and
 * packets stay empty. XiphLaceVorbisHeaders joins the headers of such a stream into one buffer.
 */
#include "Tools/Media/VorbisTestEncoder.h"

#include <algorithm>
#include <cmath>

#include <vorbis/vorbisenc.h>

namespace
{
// Copies the bytes, as the library reuses the packet's memory.
void Take(std::vector<uint8_t>& out, const ogg_packet& packet)
{
    out.assign(packet.packet, packet.packet + packet.bytes);
}
} // namespace

VorbisTestStream EncodeVorbisTone(int channels, int sampleRate, double seconds, float frequency)
{
    VorbisTestStream stream;
    stream.channels = channels;
    stream.sampleRate = sampleRate;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.3f) != 0)
    {
        vorbis_info_clear(&info);
        return stream;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    Take(stream.headers[0], header);
    Take(stream.headers[1], commentHeader);
    Take(stream.headers[2], codeHeader);

    const int total = int(seconds * sampleRate);
    const int chunk = 1024;
    auto drain = [&]
    {
        // Blocks come out only once enough samples are buffered, so a chunk may yield no packets.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                VorbisTestStream::Packet out;
                Take(out.bytes, packet);
                out.granulePosition = packet.granulepos;
                stream.packets.push_back(std::move(out));
            }
        }
    };
    for (int done = 0; done < total; done += chunk)
    {
        // The last chunk may be short: 8820 samples make eight of 1024 and one of 628.
        const int count = std::min(chunk, total - done);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        // The phase uses done + i, so the tone runs on across chunks.
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = 0.5f * std::sin(6.2831853f * frequency * float(done + i) / float(sampleRate));
        vorbis_analysis_wrote(&dsp, count);
        drain();
    }
    // Zero samples signal the end, which releases the remaining blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return stream;
}

// The leading 2 is the packet count less one. Two sizes follow as runs of 255 plus a remainder
// (600 is 255, 255, 90; 255 is 255, 0), and the third is whatever remains.
std::vector<uint8_t> XiphLaceVorbisHeaders(const VorbisTestStream& stream)
{
    std::vector<uint8_t> out{2};
    for (int i = 0; i < 2; ++i)
    {
        size_t size = stream.headers[i].size();
        for (; size >= 255; size -= 255)
            out.push_back(255);
        out.push_back(uint8_t(size));
    }
    for (const auto& header : stream.headers)
        out.insert(out.end(), header.begin(), header.end());
    return out;
}
