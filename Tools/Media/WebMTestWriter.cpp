/*
 * Builds a small WebM file in memory: VP8 frames from libvpx, an optional Vorbis track and the
 * EBML elements around them. The encoders' output is first gathered as one flat list of Block
 * records with times in milliseconds, sorted by time when there is sound. That list is then cut
 * into clusters, and a cue is noted for each cluster before it is appended to the segment. Child
 * elements are completed in their own EbmlWriter before their parent takes them, as EBML stores an
 * element's size ahead of its contents.
 */
#include "Tools/Media/WebMTestWriter.h"

#include <algorithm>
#include <cmath>

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "Tools/Media/EbmlWriter.h"
#include "Tools/Media/VorbisTestEncoder.h"

namespace
{
// Matroska element ids with their length marker left in: the leading zero bits of the first byte
// give the id's length, so 0xAE is one byte, 0x4282 two, 0x2AD7B1 three and 0x1A45DFA3 four.
enum : uint32_t
{
    kEbml = 0x1A45DFA3,
    kDocType = 0x4282,
    kSegment = 0x18538067,
    kInfo = 0x1549A966,
    kTimecodeScale = 0x2AD7B1,
    kDuration = 0x4489,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackType = 0x83,
    kCodecId = 0x86,
    kCodecPrivate = 0x63A2,
    kDefaultDuration = 0x23E383,
    kVideo = 0xE0,
    kPixelWidth = 0xB0,
    kPixelHeight = 0xBA,
    kAudio = 0xE1,
    kSamplingFrequency = 0xB5,
    kChannels = 0x9F,
    kCluster = 0x1F43B675,
    kTimecode = 0xE7,
    kSimpleBlock = 0xA3,
    kBlockGroup = 0xA0,
    kBlock = 0xA1,
    kBlockAdditions = 0x75A1,
    kBlockMore = 0xA6,
    kBlockAddId = 0xEE,
    kBlockAdditional = 0xA5,
    kAlphaMode = 0x53C0,
    kCues = 0x1C53BB6B,
    kCuePoint = 0xBB,
    kCueTime = 0xB3,
    kCueTrackPositions = 0xB7,
    kCueTrack = 0xF7,
    kCueClusterPosition = 0xF1,
};

struct Block
{
    int track;
    int64_t timeMs;
    bool key;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> alpha; // the alpha channel's VP8 frame, as the block's addition 1
};

// VP8 frames of flat colours (BT.601 studio range, as the decoder converts back).
// The plane values of a frame: Y, Cb, Cr.
using PlaneValues = void (*)(const WebMTestFile& file, int frame, int values[3]);

// Runs one whole VP8 encode and returns its frames on track 1, without alpha. It is called once
// for the colours and, if there is alpha, a second time for that. An encoder that cannot be
// configured or opened gives an empty list, so the file then has no video blocks.
std::vector<Block> EncodeVideo(const WebMTestFile& file, PlaneValues planeValues)
{
    std::vector<Block> blocks;
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return blocks;
    config.g_w = unsigned(file.width);
    config.g_h = unsigned(file.height);
    // Ticks of a millisecond, so a packet's pts serves as the block time unchanged.
    config.g_timebase = {1, 1000};
    config.rc_target_bitrate = 400;
    config.g_threads = 1;
    config.kf_max_dist = 12;
    // No lookahead, so a frame's packet can be drained straight after its encode call.
    config.g_lag_in_frames = 0;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return blocks;
    vpx_codec_control(&codec, VP8E_SET_CPUUSED, 16);
    vpx_image_t image;
    vpx_img_alloc(&image, VPX_IMG_FMT_I420, unsigned(file.width), unsigned(file.height), 16);
    // Drains the packets that are ready. Their memory belongs to the encoder and may be reused by
    // the next encode call, so the bytes are copied.
    auto emit = [&]
    {
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator))
            if (packet->kind == VPX_CODEC_CX_FRAME_PKT)
            {
                const uint8_t* data = static_cast<const uint8_t*>(packet->data.frame.buf);
                blocks.push_back(Block{1,
                                       int64_t(packet->data.frame.pts),
                                       (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0,
                                       std::vector<uint8_t>(data, data + packet->data.frame.sz),
                                       {}});
            }
    };
    for (int i = 0; i < file.frameCount; ++i)
    {
        int values[3];
        planeValues(file, i, values);
        for (int plane = 0; plane < 3; ++plane)
        {
            // I420 chroma planes are half size, rounded up: a height of 5 has 3 chroma rows.
            const int rows = plane == 0 ? file.height : (file.height + 1) / 2;
            const int columns = plane == 0 ? file.width : (file.width + 1) / 2;
            for (int row = 0; row < rows; ++row)
                std::fill_n(image.planes[plane] + row * image.stride[plane], columns, uint8_t(values[plane]));
        }
        // Computed from the frame number, not summed, so rounding errors do not build up: at 30
        // frames a second the times are 0, 33, 67, 100.
        const int64_t timeMs = file.firstVideoTimeMs + int64_t(std::llround(i * 1000.0 / file.timeRate));
        const vpx_enc_frame_flags_t flags = i == 0 ? VPX_EFLAG_FORCE_KF : 0;
        vpx_codec_encode(&codec, &image, timeMs, 1, flags, VPX_DL_REALTIME);
        emit();
    }
    // A null image flushes the encoder; what it still holds is drained before the codec is
    // destroyed.
    vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_REALTIME);
    emit();
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);
    return blocks;
}

void ColorValues(const WebMTestFile& file, int frame, int values[3])
{
    // Past the list's end the last colour is used: with two colours, frames 1, 2 and 3 take entry
    // 1. The list must hold at least one.
    StudioRangeYCbCr(file.colors[std::min<size_t>(size_t(frame), file.colors.size() - 1)], values);
}

// The alpha channel's picture: its luma is the alpha.
void AlphaValues(const WebMTestFile& file, int, int values[3])
{
    values[0] = file.alpha;
    values[1] = values[2] = 128;
}

// A block's payload: the track number as a one-byte EBML integer, a signed 16-bit big-endian time
// relative to the cluster, a flags byte and the frame. Video at 1040 ms in a cluster at 1000 ms
// starts with 0x81 0x00 0x28. The relative time must stay within 32767 ms.
std::vector<uint8_t> SimpleBlockBytes(const Block& block, int64_t clusterTimeMs)
{
    const int16_t relative = int16_t(block.timeMs - clusterTimeMs);
    std::vector<uint8_t> out(4 + block.bytes.size());
    out[0] = uint8_t(0x80 | block.track);
    out[1] = uint8_t(uint16_t(relative) >> 8);
    out[2] = uint8_t(relative & 0xFF);
    out[3] = uint8_t(block.key ? 0x80 : 0x00);
    std::copy(block.bytes.begin(), block.bytes.end(), out.begin() + 4);
    return out;
}
} // namespace

std::vector<uint8_t> WriteWebMTestFile(const WebMTestFile& file)
{
    std::vector<Block> blocks = EncodeVideo(file, &ColorValues);
    if (file.alpha >= 0)
    {
        // Both encodes use the same frame count and rate, so frames pair up by index. Just the
        // bytes are kept; the time and key flag are the colour frame's.
        const std::vector<Block> alpha = EncodeVideo(file, &AlphaValues);
        for (size_t i = 0; i < blocks.size() && i < alpha.size(); ++i)
            blocks[i].alpha = alpha[i].bytes;
    }
    std::vector<uint8_t> audioPrivate = file.audioPrivate;
    if (file.audioChannels > 0)
    {
        const double seconds = file.frameCount / file.timeRate;
        const VorbisTestStream vorbis = EncodeVorbisTone(file.audioChannels, file.audioSampleRate, seconds, 440.0f);
        if (audioPrivate.empty())
            audioPrivate = XiphLaceVorbisHeaders(vorbis);
        for (const VorbisTestStream::Packet& packet : vorbis.packets)
        {
            // Granule positions count samples: 1024 at 44100 Hz becomes 23 ms. A negative one is
            // placed at 0.
            const int64_t granule = std::max<int64_t>(packet.granulePosition, 0);
            blocks.push_back(Block{2, granule * 1000 / file.audioSampleRate, true, packet.bytes, {}});
        }
        // The cluster loop needs time order. A stable sort keeps packets of equal time in their
        // encoded order and, as the video was added first, puts a frame ahead of sound at the same
        // time.
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Block& a, const Block& b) { return a.timeMs < b.timeMs; });
    }

    EbmlWriter header;
    header.WriteString(kDocType, "webm");
    EbmlWriter info;
    // Nanoseconds per tick: the duration, cluster and cue times below are therefore in
    // milliseconds.
    info.WriteUnsigned(kTimecodeScale, 1000000);
    info.WriteFloat(kDuration, file.durationMs >= 0.0 ? file.durationMs : file.frameCount * 1000.0 / file.timeRate);
    EbmlWriter tracks;
    {
        EbmlWriter video;
        video.WriteUnsigned(kPixelWidth, uint64_t(file.width));
        video.WriteUnsigned(kPixelHeight, uint64_t(file.height));
        if (file.alpha >= 0)
            video.WriteUnsigned(kAlphaMode, 1);
        EbmlWriter entry;
        entry.WriteUnsigned(kTrackNumber, 1);
        entry.WriteUnsigned(kTrackType, 1);
        entry.WriteString(kCodecId, file.codecId);
        if (file.defaultDurationNs != 0)
            entry.WriteUnsigned(kDefaultDuration, file.defaultDurationNs);
        entry.WriteMaster(kVideo, video);
        tracks.WriteMaster(kTrackEntry, entry);
    }
    if (file.audioChannels > 0)
    {
        EbmlWriter audio;
        audio.WriteFloat(kSamplingFrequency, file.audioSampleRate);
        audio.WriteUnsigned(kChannels, uint64_t(file.audioChannels));
        EbmlWriter entry;
        entry.WriteUnsigned(kTrackNumber, 2);
        entry.WriteUnsigned(kTrackType, 2);
        entry.WriteString(kCodecId, "A_VORBIS");
        entry.WriteBytes(kCodecPrivate, audioPrivate);
        entry.WriteMaster(kAudio, audio);
        tracks.WriteMaster(kTrackEntry, entry);
    }

    EbmlWriter segment;
    segment.WriteMaster(kInfo, info);
    segment.WriteMaster(kTracks, tracks);
    EbmlWriter cues;
    for (size_t first = 0; first < blocks.size();)
    {
        // One cluster per second, starting at a video key frame where one falls.
        const int64_t clusterTime = blocks[first].timeMs;
        // A cluster lasts at least a second and then runs on to the next video key frame: from 0,
        // with key frames at 960 and 1440, it ends before 1440. Sound does not open a new one, so
        // what follows the last cut stays in the last cluster.
        size_t end = first + 1;
        while (end < blocks.size() &&
               !(blocks[end].timeMs >= clusterTime + 1000 && blocks[end].track == 1 && blocks[end].key))
            ++end;
        EbmlWriter cluster;
        cluster.WriteUnsigned(kTimecode, uint64_t(clusterTime));
        for (size_t i = first; i < end; ++i)
        {
            if (blocks[i].alpha.empty())
            {
                cluster.WriteBytes(kSimpleBlock, SimpleBlockBytes(blocks[i], clusterTime));
                continue;
            }
            // A block group: the block and its alpha frame as addition 1.
            std::vector<uint8_t> body = SimpleBlockBytes(blocks[i], clusterTime);
            // The 0x80 key frame flag belongs to SimpleBlock; in a Block that bit is reserved.
            body[3] = 0;
            EbmlWriter more;
            more.WriteUnsigned(kBlockAddId, 1);
            more.WriteBytes(kBlockAdditional, blocks[i].alpha);
            EbmlWriter additions;
            additions.WriteMaster(kBlockMore, more);
            EbmlWriter group;
            group.WriteBytes(kBlock, body);
            group.WriteMaster(kBlockAdditions, additions);
            cluster.WriteMaster(kBlockGroup, group);
        }
        // The cue points at the cluster's first video block, at that block's time.
        int64_t cueTime = clusterTime;
        // Sound may open the cluster, so the first video block is looked up; without one the
        // cluster's own time stands.
        for (size_t i = first; i < end; ++i)
            if (blocks[i].track == 1)
            {
                cueTime = blocks[i].timeMs;
                break;
            }
        EbmlWriter positions;
        positions.WriteUnsigned(kCueTrack, 1);
        // Cluster positions count from the start of the segment's contents, so the size is read
        // before the cluster is appended.
        positions.WriteUnsigned(kCueClusterPosition, segment.Size());
        EbmlWriter point;
        point.WriteUnsigned(kCueTime, uint64_t(cueTime));
        point.WriteMaster(kCueTrackPositions, positions);
        cues.WriteMaster(kCuePoint, point);
        segment.WriteMaster(kCluster, cluster);
        first = end;
    }
    if (file.cues)
        segment.WriteMaster(kCues, cues);

    EbmlWriter out;
    out.WriteMaster(kEbml, header);
    out.WriteMaster(kSegment, segment);
    return out.Bytes();
}
