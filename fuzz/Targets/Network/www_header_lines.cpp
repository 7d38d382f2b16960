// What the legacy download reads from text it is given: response header
// lines one by one (the input cut at each LF) through the status-line check
// and the content-length read; with the first byte odd, the input is a
// system proxy string and a proxy setting to print instead.

#include <cstdio>
#include <cstring>

#include "Runtime/WebRequest/WWWHeaderLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const String text(reinterpret_cast<const char*>(data + 1), size - 1, kMemWebRequest);
    if ((data[0] & 1) != 0)
    {
        (void)ProxyFromSystemProxyString(text.CStr());
        (void)ProxyTextForLog(text.CStr());
        return 0;
    }
    const char* line = text.CStr();
    const char* const end = line + text.Length();
    while (line < end)
    {
        const char* lineEnd = static_cast<const char*>(memchr(line, '\n', size_t(end - line)));
        if (lineEnd == nullptr)
            lineEnd = end;
        String failure(kMemWebRequest);
        (void)ReadHttpStatusLine(line, lineEnd, failure);
        const String copy(line, size_t(lineEnd - line), kMemWebRequest);
        unsigned long length = 0;
        (void)sscanf(copy.CStr(), "Content-Length:%lu", &length);
        line = lineEnd + 1;
    }
    return 0;
}
