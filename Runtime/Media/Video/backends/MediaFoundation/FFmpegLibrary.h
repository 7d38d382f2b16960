#pragma once

// FFmpeg, opened on first use as the platform's media libraries are: a game
// that plays nothing through the source-reader layer never maps it (it and the
// libraries it needs are most of what a start would otherwise load).
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct FFmpegLibrary
{
#define SORVI_FFMPEG_ENTRY(library, name) decltype(&::name) name = nullptr;
#include "Runtime/Media/Video/backends/MediaFoundation/FFmpegEntryPoints.def"
#undef SORVI_FFMPEG_ENTRY
};

// The entry points, or null when a library or one of its entry points is
// missing (the reason logged once).
const FFmpegLibrary* GetFFmpegLibrary();
