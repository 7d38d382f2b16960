// An Ogg movie's bytes through the movie playback: its stream headers, then
// the decoding of its frames (no texture to draw into).

#include "Runtime/Media/Video/MoviePlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MoviePlayback playback;
    if (!playback.LoadMovieData(data, size))
        return 0;
    (void)playback.GetDuration();
    (void)playback.GetBitRate();
    playback.Play();
    for (int i = 0; i < 64 && playback.IsPlaying(); ++i)
        playback.Update();
    return 0;
}
