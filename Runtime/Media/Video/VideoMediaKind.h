#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The media kind of a path, from its extension; it chooses the decoder back end.
enum VideoMediaKind
{
    kVideoMediaKindMovie = 0, // Media Foundation, only through the open-by-path fallback
    kVideoMediaKindMediaFoundation = 1,
    kVideoMediaKindOgv = 3, // no back end
    kVideoMediaKindWebM = 4,
    kVideoMediaKindUnknown = 6, // the open-by-path fallback
};

// The text after the last "." (none when a "/" follows it), compared ignoring
// ASCII case, first match wins.
VideoMediaKind GetVideoMediaKind(const char* path);
// True for the kinds a video player accepts as a URL (1 and 4).
bool IsSupportedVideoUrl(const char* url);
// The extensions of those kinds, in table order, joined by ", ".
String GetSupportedVideoUrlExtensions();
// The extension of the path as it is written; empty when it has none.
String GetVideoPathExtension(const char* path);
