#pragma once

#include <memory>
#include <vector>

#include <vorbis/codec.h>
#include <vpx/vpx_decoder.h>

#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Media/Video/backends/WebMContainer.h"

// One Vorbis audio track of a WebM file and its decoded samples.
struct WebMVorbisTrack
{
    WebMVorbisTrack();
    ~WebMVorbisTrack();
    WebMVorbisTrack(const WebMVorbisTrack&) = delete;
    WebMVorbisTrack& operator=(const WebMVorbisTrack&) = delete;

    // Feeds every frame of the block to synthesis, appending the new PCM.
    void DecodeBlock(WebMStreamReader& reader, const WebMIndex& index, const WebMBlockEntry& block);
    // Synthesis from the start again, without samples.
    void RestartSynthesis();

    uint64_t trackNumber = 0;
    String language;
    bool enabled = false;
    int64_t packetCount = 0;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool synthesisStarted = false;
    int channels = 0;
    int sampleRate = 0;
    DynamicArray<float> samples;
    std::vector<uint8_t> packet;
};

// The decoder of WebM files and video resources: VP8 video (with an optional
// alpha channel in block additions) through libvpx, Vorbis audio through
// libvorbis, over an index of the file built once at the open.
class WebMMediaDecoder : public VideoMediaDecoder
{
public:
    WebMMediaDecoder();
    ~WebMMediaDecoder() override;

    const VideoMediaInfo& GetMediaInfo() const override { return m_Info; }
    void EnableAudioTrack(uint16_t track, bool enabled) override;
    bool DecodeNext(ImageView* image) override { return DecodeNextRGBA(image, nullptr); }
    bool GetAudioSamples(uint16_t track, DynamicArray<float>& buffer) override;
    bool SeekToFrame(int64_t frame) override;
    double GetLength() const override { return double(m_FrameCount) / m_FrameRate; }
    int64_t GetFrameCount() const override { return m_FrameCount; }
    int64_t GetFrameAtTime(double time) const override;
    double GetTimeOfFrame(int64_t frame) const override { return double(frame) / m_FrameRate; }
    bool OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                   const VideoMediaInfo* requested) override;
    bool Close() override;
    bool DecodeNextRGBA(ImageView* image, VideoDecodedFrameInfo* info) override;
    bool DecodeNextPlanar(ImageView* y, ImageView* u, ImageView* v, VideoDecodedFrameInfo* info) override;
    bool SkipFrames(int64_t count) override;
    bool Restart() override;

    // Opens an already opened byte source (the fuzz target and tests).
    bool OpenSource(std::unique_ptr<VideoByteSource> source, const VideoMediaInfo* requested);
    const WebMIndex& GetIndex() const { return m_Index; }

private:
    enum ReadResult
    {
        kFrameRead = 0,
        kEndOfStream = 1,
        kReadError = -1,
    };

    bool OpenContainer(const VideoMediaInfo* requested);
    void CloseContainer();
    void CreateVorbisTrack(const WebMTrackEntry& track);
    void EstimateFrameRate();
    ReadResult ReadVideoFrame();
    // Decodes the frame read last (and its alpha); the decoded picture or null.
    vpx_image_t* DecodeReadFrame(vpx_image_t** alphaImage);
    ReadResult DecodeStep(vpx_image_t** image, vpx_image_t** alphaImage);
    void AdvanceFrame(VideoDecodedFrameInfo* info);
    // Decodes count frames with the audio off and no picture taken; false on a read error.
    bool DecodeWithoutPictures(int64_t count, bool advance);
    void RewindContainer(int64_t block);
    std::vector<bool> DisableAudio();
    void RestoreAudio(const std::vector<bool>& saved);
    bool IsOpen() const { return m_State == kOpenModeRead && m_Ready; }

    VideoMediaInfoOfKind<kVideoMediaKindWebM> m_Info;
    char m_State = 0;
    bool m_Ready = false;
    int64_t m_CurrentFrame = -1;
    double m_CurrentTime = -1.0;
    int64_t m_FrameCount = -1;
    int m_Width = 0;
    int m_Height = 0;
    bool m_SideBySideAlpha = false;
    double m_FrameRate = 0.0;

    WebMStreamReader m_Reader;
    WebMIndex m_Index;
    std::vector<std::unique_ptr<WebMVorbisTrack>> m_AudioTracks;
    uint64_t m_VideoTrack = 0;
    bool m_HasAlpha = false;
    int64_t m_Block = -1; // current block entry; -1 before the first
    uint32_t m_FrameInBlock = 0;
    int64_t m_BlockTimeNs = 0;

    vpx_codec_ctx_t m_Codec{};
    vpx_codec_ctx_t m_AlphaCodec{};
    bool m_CodecReady = false;
    bool m_AlphaCodecReady = false;
    std::vector<uint8_t> m_FrameBuffer;
    std::vector<uint8_t> m_AlphaBuffer;
};
