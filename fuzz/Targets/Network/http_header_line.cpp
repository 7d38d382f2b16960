// Response header lines as a server sends them, one line or a whole block.

#include "Runtime/WebRequest/HttpHeaderMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpHeaderMap map;
    const char* text = reinterpret_cast<const char*>(data);
    map.ParseHeaderLine(text, size);
    // A repeated line joins its values onto the first.
    map.ParseHeaderLine(text, size);
    for (const HttpHeaderMap::Entry& entry : map.Entries())
        (void)map.Find(entry.first.CStr());
    return 0;
}
