// The media of the composed movie textures and video clips: Ogg movies made
// by our Theora writer, WebM clips by our VP8 writer, both of flat colours.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoMediaKind.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Media/OggTheoraTestWriter.h"
#include "Tools/Media/WebMTestWriter.h"

namespace
{
int FrameCount(const ComposedMovie& movie)
{
    // Rounds to the nearest whole frame, halves upwards: 2.5 seconds at 15 frames per second is
    // 37.5, so 38. The minimum of 1 gives very short movies a frame and keeps the division in
    // FrameColors away from zero.
    return std::max(1, int(std::lround(movie.seconds * float(movie.framesPerSecond))));
}

// Each colour an equal share of the frames, in order.
std::vector<MediaTestColor> FrameColors(const ComposedMovie& movie)
{
    const int frames = FrameCount(movie);
    const size_t shares = movie.colors.size();
    std::vector<MediaTestColor> colors;
    // Integer division picks the share: 10 frames over 3 colours give 4, 3 and 3 frames. With
    // fewer frames than colours some are skipped: 2 frames over 4 colours show the first and
    // third.
    for (int frame = 0; frame < frames; ++frame)
        colors.push_back(movie.colors[std::min(shares - 1, size_t(frame) * shares / size_t(frames))]);
    return colors;
}
} // namespace

std::vector<uint8_t> MakeComposedMovieBytes(const ComposedMovie& movie)
{
    OggTheoraTestFile file;
    file.width = movie.width;
    file.height = movie.height;
    file.framesPerSecond = movie.framesPerSecond;
    file.frameCount = FrameCount(movie);
    file.colors = FrameColors(movie);
    char duration[32];
    // The comment carries the requested seconds, not the length after rounding to frames; %g drops
    // trailing zeros, so 2.5 is written as "2.5".
    std::snprintf(duration, sizeof(duration), "%g", double(movie.seconds));
    file.durationComment = duration;
    file.audioChannels = movie.soundChannels;
    file.audioSampleRate = movie.soundRate;
    return WriteOggTheoraTestFile(file);
}

std::vector<uint8_t> MakeComposedVideoClipBytes(const ComposedMovie& clip)
{
    WebMTestFile file;
    file.width = clip.width;
    file.height = clip.height;
    file.frameCount = FrameCount(clip);
    file.timeRate = double(clip.framesPerSecond);
    // The track states its frame duration, so the frame rate is exact.
    file.defaultDurationNs = uint64_t(1000000000.0 / double(clip.framesPerSecond) + 0.5);
    file.colors = FrameColors(clip);
    return WriteWebMTestFile(file);
}

// Sets only the clip's description; the media stays outside it, so offset and size must locate the
// bytes from MakeComposedVideoClipBytes within the named resource. Pass the same description to
// both, as size, rate and frame count are worked out from it separately.
void FillComposedVideoClip(const ComposedMovie& description, const std::string& resourceName, uint64_t offset,
                           uint64_t size, VideoClip& clip)
{
    clip.SetName(description.name.c_str());
    clip.SetOriginalPath(String((description.name + ".webm").c_str()));
    clip.SetProxySize(uint32_t(description.width), uint32_t(description.height));
    clip.SetPictureSize(uint32_t(description.width), uint32_t(description.height));
    clip.SetFrames(double(description.framesPerSecond), uint64_t(FrameCount(description)));
    clip.SetFormat(kVideoMediaKindWebM);
    StreamedResource resource;
    resource.m_Source = String(resourceName.c_str());
    resource.m_Offset = offset;
    resource.m_Size = size;
    clip.SetExternalResources(resource);
}
