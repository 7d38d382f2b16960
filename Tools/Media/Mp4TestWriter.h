#pragma once

#include <cstdint>
#include <vector>

#include "Tools/Media/MediaTestColor.h"

// Test MPEG-4 part 2 video (frames of flat colours) in an MP4 container,
// made with libavcodec and libavformat into memory.
struct Mp4TestFile
{
    using Color = MediaTestColor;

    int width = 64;
    int height = 48;
    int frameCount = 10;
    int rateNumerator = 25;
    int rateDenominator = 1;
    // Each frame's colour; the last entry repeats.
    std::vector<Color> colors{Color{255, 0, 0}};
    // The container's format name ("mp4"; "avi" and the like work too).
    const char* container = "mp4";
};

std::vector<uint8_t> WriteMp4TestFile(const Mp4TestFile& file);
