#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Media/Video/VideoMediaInfo.h"

class ImageView;

// What a decode step reports of the frame it produced.
struct VideoDecodedFrameInfo
{
    int64_t frame = 0;
    double presentationTime = 0.0;
};

// A media decoder back end as the video playback drives it: open, describe,
// decode frame after frame with their audio, seek and restart. Used by one
// thread at a time; Abort may come from another.
class VideoMediaDecoder
{
public:
    static constexpr char kOpenModeRead = 'r';

    VideoMediaDecoder() = default;
    virtual ~VideoMediaDecoder() = default;
    VideoMediaDecoder(const VideoMediaDecoder&) = delete;
    VideoMediaDecoder& operator=(const VideoMediaDecoder&) = delete;

    virtual const VideoMediaInfo& GetMediaInfo() const = 0;
    virtual void EnableAudioTrack(uint16_t track, bool enabled) = 0;
    virtual bool DecodeNext(ImageView* image) = 0;
    // Moves the decoded frame's interleaved float samples of the track into buffer.
    virtual bool GetAudioSamples(uint16_t track, DynamicArray<float>& buffer) = 0;
    bool SeekToTime(double time) { return SeekToFrame(GetFrameAtTime(time)); }
    virtual bool SeekToFrame(int64_t frame) = 0;
    virtual bool SeekToFrameAndDecode(int64_t frame, ImageView* image);
    virtual bool SeekToTimeAndDecode(double time, ImageView* image);
    virtual double GetLength() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    void GetFrameRange(int64_t& first, int64_t& end) const
    {
        first = 0;
        end = GetFrameCount();
    }
    virtual int64_t GetFrameAtTime(double time) const = 0;
    virtual double GetTimeOfFrame(int64_t frame) const = 0;
    const String& GetPath() const { return m_Path; }

    virtual bool OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                           const VideoMediaInfo* requested) = 0;
    bool Open(const char* path, char mode, const VideoMediaInfo* requested)
    {
        return OpenRange(path, 0, 0, mode, requested);
    }
    virtual bool Close() = 0;
    virtual bool DecodeNextRGBA(ImageView* image, VideoDecodedFrameInfo* info) = 0;
    virtual bool DecodeNextPlanar(ImageView* y, ImageView* u, ImageView* v, VideoDecodedFrameInfo* info) = 0;
    virtual bool SkipFrames(int64_t count) = 0;
    virtual bool Restart() = 0;
    void Abort() { m_Aborted.store(true, std::memory_order_release); }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    // True: chroma comes as two planes.
    virtual bool HasSeparateChromaPlanes() const { return true; }

protected:
    String m_Path;

private:
    std::atomic<bool> m_Aborted{false};
};

// A Media Foundation back end for kind 1, a WebM back end for kind 4,
// nothing for the others.
VideoMediaDecoder* CreateVideoMediaDecoder(VideoMediaKind kind);
// The fallback of kind 6: the path's own kind (0 reaching Media Foundation),
// opened for reading; null when that fails.
VideoMediaDecoder* OpenVideoMediaByPath(const char* path);
