#pragma once

#include "Runtime/Media/Video/VideoMediaDecoder.h"

// The decoder of the containers the platform's media layer reads (MP4, AVI,
// ASF, WMV, MOV and the like).
class MediaFoundationDecoder : public VideoMediaDecoder
{
public:
    const VideoMediaInfo& GetMediaInfo() const override { return m_Info; }
    void EnableAudioTrack(uint16_t, bool) override {}
    bool DecodeNext(ImageView*) override { return false; }
    bool GetAudioSamples(uint16_t, DynamicArray<float>&) override { return false; }
    bool SeekToFrame(int64_t) override { return false; }
    double GetLength() const override { return 0.0; }
    int64_t GetFrameCount() const override { return 0; }
    int64_t GetFrameAtTime(double) const override { return 0; }
    double GetTimeOfFrame(int64_t) const override { return 0.0; }
    bool OpenRange(const char*, uint64_t, uint64_t, char, const VideoMediaInfo*) override { return false; }
    bool Close() override { return true; }
    bool DecodeNextRGBA(ImageView*, VideoDecodedFrameInfo*) override { return false; }
    bool DecodeNextPlanar(ImageView*, ImageView*, ImageView*, VideoDecodedFrameInfo*) override { return false; }
    bool SkipFrames(int64_t) override { return false; }
    bool Restart() override { return false; }

private:
    VideoMediaInfoOfKind<kVideoMediaKindMediaFoundation> m_Info;
};
