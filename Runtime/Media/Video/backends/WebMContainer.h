#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <webm/reader.h>

#include "Runtime/Media/Video/VideoByteSource.h"

// libwebm's reader over a media byte source: the sequential reads of the
// parser and the positioned reads of frame bytes.
class WebMStreamReader : public webm::Reader
{
public:
    bool Open(const char* path, uint64_t offset, uint64_t size);
    // Takes a source that is open already (tests and the fuzz target).
    void Adopt(std::unique_ptr<VideoByteSource> source);
    // 0 when all bytes were read; -1 without source, for a negative position
    // or length, a failed seek or a short read.
    int Read(int64_t position, int64_t length, uint8_t* buffer);
    // -1 without source.
    int Length(int64_t* total, int64_t* available) const;

    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* actuallyRead) override;
    webm::Status Skip(std::uint64_t count, std::uint64_t* actuallySkipped) override;
    std::uint64_t Position() const override { return m_Position; }
    uint64_t GetSize() const { return m_Source ? m_Source->GetSize() : 0; }

private:
    std::unique_ptr<VideoByteSource> m_Source;
    uint64_t m_Position = 0;
};

// One track as the file describes it.
struct WebMTrackEntry
{
    uint64_t number = 0;
    uint64_t type = 0; // 1 video, 2 audio
    std::string codecId;
    std::vector<uint8_t> codecPrivate;
    std::string language;
    uint64_t pixelWidth = 0, pixelHeight = 0;
    uint64_t displayWidth = 0, displayHeight = 0;
    uint64_t alphaMode = 0;
    uint64_t defaultDuration = 0; // ns
    double frameRate = 0.0;
};

struct WebMFrameRange
{
    uint64_t position = 0;
    uint64_t size = 0;
};

// One block: its track, time, frames and block-additional data.
struct WebMBlockEntry
{
    uint64_t track = 0;
    int64_t timeNs = 0;
    uint32_t cluster = 0;
    uint32_t firstFrame = 0;
    uint32_t frameCount = 0;
    std::vector<uint8_t> addition;
};

struct WebMClusterEntry
{
    uint64_t position = 0; // of the cluster element, from the segment's data start
    uint32_t firstBlock = 0;
    uint32_t blockCount = 0;
};

struct WebMCueEntry
{
    int64_t timeNs = 0;
    uint64_t track = 0;
    uint64_t clusterPosition = 0;
};

// The file walked once: tracks, clusters, block positions, block additions
// and cues. Frame bytes stay in the file.
struct WebMIndex
{
    std::vector<WebMTrackEntry> tracks;
    std::vector<WebMClusterEntry> clusters;
    std::vector<WebMBlockEntry> blocks;
    std::vector<WebMFrameRange> frames;
    std::vector<WebMCueEntry> cues;
    uint64_t timecodeScale = 1000000;
    int64_t durationNs = -1;
    bool sawEbmlHeader = false;
    bool sawSegment = false;

    // Walks the reader from its start; false for a file that does not parse,
    // has no segment, or names a frame past its end.
    bool Build(WebMStreamReader& reader);
    // The block of the track at or after the cue for the time (the last cue
    // at or before it, else the first cue); -1 when the track has no cue or
    // there is no such block.
    int64_t FindCueBlock(uint64_t track, int64_t timeNs) const;
};
