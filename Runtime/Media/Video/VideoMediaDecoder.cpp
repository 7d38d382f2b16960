/*
 * Picks a decoder back end by media kind, opens it by path, and supplies the default
 * seek-and-decode steps, which do not decode when the seek fails.
 */
#include "Runtime/Media/Video/VideoMediaDecoder.h"

#include "Runtime/Media/Video/backends/MediaFoundationDecoder.h"
#include "Runtime/Media/Video/backends/WebMMediaDecoder.h"

bool VideoMediaDecoder::SeekToFrameAndDecode(int64_t frame, ImageView* image)
{
    return SeekToFrame(frame) && DecodeNext(image);
}

bool VideoMediaDecoder::SeekToTimeAndDecode(double time, ImageView* image)
{
    return SeekToTime(time) && DecodeNext(image);
}

VideoMediaDecoder* CreateVideoMediaDecoder(VideoMediaKind kind)
{
    switch (kind)
    {
    case kVideoMediaKindMediaFoundation:
        return new MediaFoundationDecoder();
    case kVideoMediaKindWebM:
        return new WebMMediaDecoder();
    default:
        return nullptr;
    }
}

VideoMediaDecoder* OpenVideoMediaByPath(const char* path)
{
    const VideoMediaKind kind = GetVideoMediaKind(path);
    // The movie kind is handled here because the factory answers null for it: "a.mov" gets a Media
    // Foundation decoder, "a.ogv" gets none.
    VideoMediaDecoder* decoder =
        kind == kVideoMediaKindMovie ? new MediaFoundationDecoder() : CreateVideoMediaDecoder(kind);
    if (decoder != nullptr && !decoder->Open(path, VideoMediaDecoder::kOpenModeRead, nullptr))
    {
        // A decoder that fails to open is deleted here; one that is returned belongs to the
        // caller.
        delete decoder;
        decoder = nullptr;
    }
    return decoder;
}
