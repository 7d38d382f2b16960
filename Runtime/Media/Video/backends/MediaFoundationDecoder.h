#pragma once

#include <memory>
#include <vector>

#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Media/Video/backends/MediaFoundation/MFPlatform.h"

// The decoder of the containers the platform's media framework reads (MP4,
// AVI, ASF, WMV, MOV and the like) through a source reader asked for RGB32
// or YV12 video and float audio. Times are kept in seconds throughout: the
// reader's 100-nanosecond positions are divided by 10^7.
class MediaFoundationDecoder : public VideoMediaDecoder
{
public:
    struct AudioTrack
    {
        int64_t delivered = 0; // float values handed out
        uint16_t streamIndex = 0;
        bool enabled = false;
    };

    MediaFoundationDecoder();
    ~MediaFoundationDecoder() override;

    const VideoMediaInfo& GetMediaInfo() const override { return m_Info; }
    void EnableAudioTrack(uint16_t track, bool enabled) override;
    bool DecodeNext(ImageView* image) override;
    bool GetAudioSamples(uint16_t track, DynamicArray<float>& buffer) override;
    bool SeekToFrame(int64_t frame) override;
    bool SeekToFrameAndDecode(int64_t frame, ImageView* image) override;
    bool SeekToTimeAndDecode(double time, ImageView* image) override;
    double GetLength() const override { return double(m_FrameCount + 1) / m_FrameRate; }
    int64_t GetFrameCount() const override { return m_FrameCount; }
    int64_t GetFrameAtTime(double time) const override { return int64_t(time * m_FrameRate); }
    double GetTimeOfFrame(int64_t frame) const override { return double(frame) / m_FrameRate; }
    bool OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                   const VideoMediaInfo* requested) override;
    bool Close() override;
    bool DecodeNextRGBA(ImageView* image, VideoDecodedFrameInfo* info) override;
    bool DecodeNextPlanar(ImageView* y, ImageView* u, ImageView* v, VideoDecodedFrameInfo* info) override;
    bool SkipFrames(int64_t) override { return false; }
    bool Restart() override { return SeekToFrame(0); }

    // Opens a byte stream over an already open source (tests, the fuzz target).
    bool OpenSource(std::unique_ptr<VideoByteSource> source, const VideoMediaInfo* requested);
    bool AppliesGamma() const { return m_ApplyGamma; }

    // The frame rate of a video type: 30 with a message when it has none.
    static double ReadFrameRate(const MFMediaType& type);
    // The error text of a result code.
    static String FormatError(HRESULT result);
    // The gamma table entry of a byte.
    static uint8_t GetGammaEntry(int value);

private:
    using CopyRoutine = bool (MediaFoundationDecoder::*)(const MFSample& sample, void* target);
    using AcceptTest = bool (MediaFoundationDecoder::*)(const MFSample& sample);

    bool OpenReader(HRESULT result, bool byteRange);
    bool FinishOpen(const VideoMediaInfo* requested);
    bool SetVideoOutputFormat();
    bool InitAudioStreams();
    bool ReadVideoProperties();
    bool GetNextVideoFrameGeneric(CopyRoutine copy, void* target, AcceptTest accept, VideoDecodedFrameInfo* info);
    bool CopyRgb32Frame(const MFSample& sample, void* target);
    bool CopyYv12Planes(const MFSample& sample, void* target);
    bool AcceptSampleNearTarget(const MFSample& sample);
    bool ReadFrameAt(int64_t frame, ImageView* target, VideoDecodedFrameInfo* info);
    bool QueryCanSeek(bool& canSeek) const;
    bool IsReady() const { return m_State == kOpenModeRead && m_Ready && m_Reader != nullptr; }
    bool SideBySideAlpha() const { return m_Info.GetAlphaLayout() == 1 || m_Info.GetAlphaLayout() == 3; }

    VideoMediaInfoOfKind<kVideoMediaKindMediaFoundation> m_Info;
    uint8_t m_State = 255;
    bool m_Ready = false;
    int64_t m_CurrentFrame = 0;
    double m_CurrentTime = 0.0;
    int64_t m_FrameCount = 0;
    double m_FrameRate = 30.0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_ApplyGamma = false;
    std::shared_ptr<MFRangeByteStream> m_ByteStream;
    std::unique_ptr<MFSourceReader> m_Reader;
    std::vector<AudioTrack> m_AudioTracks;
    // The acceptance test's state of a positioned read.
    int64_t m_TargetTime = 0;
    int m_RefusedSamples = 0;
    int64_t m_AcceptedTime = 0;
};
