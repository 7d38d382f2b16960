/*
 * Maps a path's extension to a media kind through one ordered table, which also yields the list of
 * extensions accepted for URLs. Changing a row or its order thus affects both decoder choice and
 * that list.
 */
#include "Runtime/Media/Video/VideoMediaKind.h"

#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
struct KindExtensions
{
    VideoMediaKind kind;
    // Entries not given are null. A row with all six filled has no null at its end, so loops must
    // run over the whole array and skip nulls.
    const char* extensions[6];
};

// Tested in order: "mp4" of the movie kind is never reached.
const KindExtensions kKindTable[] = {
    {kVideoMediaKindMediaFoundation, {"mp4", "avi", "asf", "wmv", nullptr}},
    {kVideoMediaKindMovie, {"mov", "dv", "mp4", "m4v", "mpg", "mpeg"}},
    {kVideoMediaKindOgv, {"ogv", nullptr}},
    {kVideoMediaKindWebM, {"vp8", "webm", "resource", nullptr}},
};
} // namespace

String GetVideoPathExtension(const char* path)
{
    if (path == nullptr)
        return String();
    const char* dot = std::strrchr(path, '.');
    // A slash after the last dot means the dot belongs to a folder name: "clips.v2/intro" has no
    // extension.
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return String();
    return String(dot + 1);
}

VideoMediaKind GetVideoMediaKind(const char* path)
{
    const String extension = GetVideoPathExtension(path);
    // This also covers a path that ends in a dot, such as "clip.".
    if (extension.Empty())
        return kVideoMediaKindUnknown;
    for (const KindExtensions& entry : kKindTable)
        for (const char* candidate : entry.extensions)
            if (candidate != nullptr && CaseInsensitiveCompare(extension.CStr(), candidate) == 0)
                return entry.kind;
    return kVideoMediaKindUnknown;
}

namespace
{
bool IsUrlKind(VideoMediaKind kind)
{
    return kind == kVideoMediaKindMediaFoundation || kind == kVideoMediaKindWebM;
}
} // namespace

bool IsSupportedVideoUrl(const char* url)
{
    return IsUrlKind(GetVideoMediaKind(url));
}

// With the present table this gives "mp4, avi, asf, wmv, vp8, webm, resource".
String GetSupportedVideoUrlExtensions()
{
    String list;
    for (const KindExtensions& entry : kKindTable)
        for (const char* extension : entry.extensions)
            if (IsUrlKind(entry.kind) && extension != nullptr)
            {
                if (!list.Empty())
                    list.Append(", ");
                list.Append(extension);
            }
    return list;
}
