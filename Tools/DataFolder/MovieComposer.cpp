// The Ogg movies of the composed movie textures, made by our Theora writer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Media/OggTheoraTestWriter.h"

std::vector<uint8_t> MakeComposedMovieBytes(const ComposedMovie& movie)
{
    OggTheoraTestFile file;
    file.width = movie.width;
    file.height = movie.height;
    file.framesPerSecond = movie.framesPerSecond;
    file.frameCount = std::max(1, int(std::lround(movie.seconds * float(movie.framesPerSecond))));
    file.colors.clear();
    const size_t shares = movie.colors.size();
    for (int frame = 0; frame < file.frameCount; ++frame)
        file.colors.push_back(movie.colors[std::min(shares - 1, size_t(frame) * shares / size_t(file.frameCount))]);
    char duration[32];
    std::snprintf(duration, sizeof(duration), "%g", double(movie.seconds));
    file.durationComment = duration;
    return WriteOggTheoraTestFile(file);
}
