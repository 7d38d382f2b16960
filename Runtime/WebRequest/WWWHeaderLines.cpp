/*
 * Reads status lines and proxy settings with plain C string scans, sharing no state and returning
 * copies of pieces of the input.
 */
#include "Runtime/WebRequest/WWWHeaderLines.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

HttpStatusLine ReadHttpStatusLine(const char* line, const char* end, String& failure)
{
    if (end - line < 4 || strncmp(line, "HTTP", 4) != 0)
        return HttpStatusLine::kNotStatus;
    const char* blank = static_cast<const char*>(memchr(line, ' ', static_cast<size_t>(end - line)));
    if (blank == nullptr || blank + 1 >= end || blank[1] < '0' || blank[1] > '9')
        return HttpStatusLine::kNotStatus;
    const char* status = blank + 1;
    // The code: its leading digits, as many as the line holds.
    long code = 0;
    // Stopping once the code passes 999 keeps a long run of digits from overflowing: "99999" is
    // read as 9999, still a failure.
    for (const char* digit = status; digit < end && *digit >= '0' && *digit <= '9' && code <= 999; ++digit)
        code = code * 10 + (*digit - '0');
    if (code <= 399)
        return HttpStatusLine::kSuccess;
    if (end > status && end[-1] == '\r')
        --end;
    // The text starts at the code, so "HTTP/1.1 404 Not Found" with its CR gives "404 Not Found".
    failure = String(status, static_cast<size_t>(end - status), kMemWebRequest);
    return HttpStatusLine::kFailure;
}

String ProxyFromSystemProxyString(const char* text)
{
    const char* entry = strstr(text, "http=");
    if (entry != nullptr)
        entry += 5;
    else if (strchr(text, '=') == nullptr)
        entry = text;
    else
        return String(kMemWebRequest);
    // "http=a:80;https=b:81" gives "a:80"; without a ";" the entry runs to the end.
    const char* end = strchr(entry, ';');
    return String(entry, end != nullptr ? size_t(end - entry) : strlen(entry), kMemWebRequest);
}

String ProxyTextForLog(const char* proxy)
{
    const char* at = strrchr(proxy, '@');
    if (at == nullptr)
        return String(proxy, kMemWebRequest);
    const char* scheme = strstr(proxy, "://");
    const char* start = scheme != nullptr && scheme < at ? scheme + 3 : proxy;
    String text(proxy, size_t(start - proxy), kMemWebRequest);
    text.Append("***");
    text.Append(at);
    return text;
}
