// The media parsers without the web request layer: a memory source is
// filled from bytes only, never from a download.

#include "Runtime/Media/Video/VideoByteSource.h"

bool VideoMemorySource::Open(const char*, uint64_t, uint64_t)
{
    return false;
}
