#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Media/MediaTestColor.h"

// Test WebM files: VP8 frames of flat colours made with libvpx's encoder,
// an optional Vorbis tone track, one cluster per second and cues, written by
// our own EBML writer.
struct WebMTestFile
{
    using Color = MediaTestColor;

    int width = 64;
    int height = 48;
    int frameCount = 10;
    // Block times: frame i at firstVideoTimeMs + i / timeRate seconds (an
    // encoder that writes sound may start the video a few milliseconds in).
    double timeRate = 25.0;
    int firstVideoTimeMs = 0;
    // Each frame's colour; the last entry repeats.
    std::vector<Color> colors{Color{255, 0, 0}};
    // Written when not 0.
    uint64_t defaultDurationNs = 0;
    // The segment's duration in milliseconds; negative: the frames' span.
    double durationMs = -1.0;
    std::string codecId = "V_VP8";
    // An alpha channel of this value (a second VP8 stream in block additions); -1 none.
    int alpha = -1;
    bool cues = true;
    // A Vorbis track (2) beside the video (1).
    int audioChannels = 0;
    int audioSampleRate = 44100;
    // Codec private data for the audio track instead of the encoder's headers.
    std::vector<uint8_t> audioPrivate;
};

std::vector<uint8_t> WriteWebMTestFile(const WebMTestFile& file);
