#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Media/MediaTestColor.h"

// Test Ogg movies: Theora frames of flat colours made with libtheoraenc and
// an optional Vorbis tone, interleaved into Ogg pages with libogg.
struct OggTheoraTestFile
{
    using Color = MediaTestColor;

    int width = 64;
    int height = 48;
    int frameCount = 10;
    int framesPerSecond = 25;
    // Each frame's colour; the last entry repeats.
    std::vector<Color> colors{Color{255, 0, 0}};
    // Written as the comment "DURATION=<value>" when not empty.
    std::string durationComment;
    bool video = true;
    int audioChannels = 0;
    int audioSampleRate = 22050;
};

std::vector<uint8_t> WriteOggTheoraTestFile(const OggTheoraTestFile& file);
