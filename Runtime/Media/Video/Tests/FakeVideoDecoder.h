/*
 * Stands in for a real video back end by producing predictable frames without opening any file.
 * Static fields carry settings into decoders that are built through Create, and carry the last
 * OpenRange arguments back out. Seeking, skipping and restarting only move the next index, and a
 * decode turns that index into pixels, a time and the value of the audio that follows.
 */
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Rendering/Image/Image.h"

// A decoder of a made-up stream: frameCount frames of a small picture at
// 30 frames per second, each frame's pixels holding its index, and
// samplesPerFrame sample frames of audio per track (each sample its frame index).
class FakeVideoDecoder final : public VideoMediaDecoder
{
public:
    // Shared by all instances, so a value set in one test stays until it is set again. The two
    // s_Next values are read once, at construction, while s_SamplesPerFrame is read at each audio
    // request.
    static inline uint64_t s_LastOffset = 0;
    static inline uint64_t s_LastSize = 0;
    static inline std::string s_LastPath;
    static inline int64_t s_NextFrameCount = 10;
    static inline int s_NextTrackChannels = 0;
    static inline int s_SamplesPerFrame = 0;

    FakeVideoDecoder() : m_FrameCount(s_NextFrameCount)
    {
        m_Info.SetSize(4, 2);
        m_Info.SetFrameRate(30.0f);
        m_Info.SetFrameCount(uint64_t(m_FrameCount));
        if (s_NextTrackChannels > 0)
        {
            m_Info.SetTrackCount(1);
            m_Info.SetTrackChannelCount(0, s_NextTrackChannels);
            m_Info.SetTrackSampleRate(0, 48000);
        }
    }
    static VideoMediaDecoder* Create(VideoMediaKind) { return new FakeVideoDecoder(); }

    const VideoMediaInfo& GetMediaInfo() const override { return m_Info; }
    void EnableAudioTrack(uint16_t, bool) override {}
    bool DecodeNext(ImageView*) override { return false; }
    bool GetAudioSamples(uint16_t track, DynamicArray<float>& buffer) override
    {
        const int channels = m_Info.GetTrackChannelCount(track);
        // Appends without clearing the buffer: 3 samples per frame on 2 channels add 6 floats, all
        // 4.0 after frame 4 was decoded.
        for (int i = 0; i < s_SamplesPerFrame * channels; ++i)
            buffer.PushBack(float(m_LastDecoded));
        return true;
    }
    bool SeekToFrame(int64_t frame) override
    {
        m_Next = frame;
        return true;
    }
    double GetLength() const override { return double(m_FrameCount) / 30.0; }
    int64_t GetFrameCount() const override { return m_FrameCount; }
    // The small term keeps a time computed from a frame index from rounding down to the frame
    // before.
    int64_t GetFrameAtTime(double time) const override { return int64_t(std::floor(time * 30.0 + 1e-6)); }
    double GetTimeOfFrame(int64_t frame) const override { return double(frame) / 30.0; }
    bool OpenRange(const char* path, uint64_t offset, uint64_t size, char, const VideoMediaInfo*) override
    {
        s_LastPath = path != nullptr ? path : "";
        s_LastOffset = offset;
        s_LastSize = size;
        return true;
    }
    bool Close() override { return true; }
    bool DecodeNextRGBA(ImageView* image, VideoDecodedFrameInfo* info) override
    {
        // At the end neither the index nor info changes.
        if (m_Next >= m_FrameCount)
            return false;
        // Only the low 8 bits fit a pixel byte, so frame 300 is written as 44. Without an image
        // the frame is still consumed.
        if (image != nullptr && image->GetData() != nullptr)
            std::memset(image->GetData(), int(m_Next & 0xFF), size_t(image->GetRowBytes()) * image->GetHeight());
        info->frame = m_Next;
        info->presentationTime = double(m_Next) / 30.0;
        m_LastDecoded = m_Next++;
        return true;
    }
    bool DecodeNextPlanar(ImageView* y, ImageView*, ImageView*, VideoDecodedFrameInfo* info) override
    {
        // Only the first plane is filled; the other two keep their contents.
        return DecodeNextRGBA(y, info);
    }
    bool SkipFrames(int64_t count) override
    {
        // Not clamped: past the end, the next decode returns false.
        m_Next += count;
        return true;
    }
    bool Restart() override
    {
        m_Next = 0;
        return true;
    }

private:
    VideoMediaInfo m_Info; // kind 6: converted on the CPU, no decode shader needed
    int64_t m_FrameCount;
    int64_t m_Next = 0;
    int64_t m_LastDecoded = 0;
};
